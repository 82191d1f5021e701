#!/usr/bin/env bash
# Runs one end-to-end check on its own virtual display and session bus, so
# the real program exposes its windows through the accessibility bus.
# Checks can run side by side, each on a display of its own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
cleanup() {
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# Servers started at the same moment race for one display number, and the
# loser removes the winner's socket on its way out. So the checks start their
# servers one at a time, on a display number drawn at random from far above
# the ones other programs take first, and use a display only once it answers;
# otherwise a new server is started.
exec 9>"${TMPDIR:-/tmp}/veltrin-e2e-xvfb.lock"
flock -w 120 9 || true
started=""
for _attempt in $(seq 10); do
  n=$((100 + RANDOM % 800))
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset 2>"$tmp/xvfb.log" 9>&- &
  xvfb=$!
  export DISPLAY=":$n"
  for _ in $(seq 100); do
    kill -0 "$xvfb" 2>/dev/null || break
    if xdotool getdisplaygeometry >/dev/null 2>&1; then
      started=yes
      break
    fi
    sleep 0.1
  done
  [ -n "$started" ] && break
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
done
flock -u 9
exec 9>&-
[ -n "$started" ] || { echo "FAIL: Xvfb did not start"; cat "$tmp/xvfb.log"; exit 1; }

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset QT_QPA_PLATFORM
status=0
dbus-run-session -- /usr/bin/python3 "$here/e2e.py" "$@" 2> >(grep -vE 'dbus-daemon|SpiRegistry|XDG_RUNTIME' >&2) || status=$?
if [ "$status" -ne 0 ]; then
  kill -0 "$xvfb" 2>/dev/null || echo "the X server on $DISPLAY had ended"
  echo "X server log:"; cat "$tmp/xvfb.log"
fi
exit "$status"
