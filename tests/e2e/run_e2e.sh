#!/usr/bin/env bash
# Runs one end-to-end check on its own virtual display and session bus, so
# the real program exposes its windows through the accessibility bus.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset QT_QPA_PLATFORM
exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
  dbus-run-session -- /usr/bin/python3 "$here/e2e.py" "$@" 2> >(grep -vE 'dbus-daemon|SpiRegistry|XDG_RUNTIME' >&2)
