#!/usr/bin/env bash
# Runs one end-to-end check on its own virtual display and session bus, so
# the real program exposes its windows through the accessibility bus.
# Xvfb picks a free display itself, so checks can run side by side.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
cleanup() {
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# Servers started at the same moment (checks side by side) race for one
# display number, and the loser removes the winner's socket on its way out:
# servers are started one at a time, and a display is used only once it
# answers, else a new server is started.
exec 9>"${TMPDIR:-/tmp}/veltrin-e2e-xvfb.lock"
flock -w 120 9 || true
started=""
for _attempt in 1 2 3 4 5; do
  : >"$tmp/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" 9>&- &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$tmp/display" ] && break
    sleep 0.1
  done
  if [ -s "$tmp/display" ]; then
    export DISPLAY=":$(head -n1 "$tmp/display")"
    sleep 0.2
    if kill -0 "$xvfb" 2>/dev/null && xdotool getdisplaygeometry >/dev/null 2>&1; then
      started=yes
      break
    fi
  fi
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
done
flock -u 9
exec 9>&-
[ -n "$started" ] || { echo "FAIL: Xvfb did not start"; cat "$tmp/xvfb.log"; exit 1; }

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset QT_QPA_PLATFORM
dbus-run-session -- /usr/bin/python3 "$here/e2e.py" "$@" 2> >(grep -vE 'dbus-daemon|SpiRegistry|XDG_RUNTIME' >&2)
