#!/usr/bin/env bash
# Runs the desktop session test binary on an X server of its own (Xvfb) and, unless MODE is
# nobus, a private session bus (dbus-run-session), with what MODE puts on that bus:
#   portal       a stand-in desktop portal (its Inhibit)
#   screensaver  a stand-in org.freedesktop.ScreenSaver
#   bare         nothing: the X server has to keep the screen on
#   nobus        no session bus at all
# The stand-in records the calls it gets in $CORDALUNE_SESSION_RECORD; a preloaded logger records
# the program's X screen saver calls in $CORDALUNE_X11_RECORD.
# Usage: session_under_xvfb.sh MODE TEST_BINARY STANDIN LOGGER [gtest arguments]
set -Eeuo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xserver.sh"
mode=$1 binary=$2 standin=$3 logger=$4
shift 4
for tool in "$binary" "$standin" "$logger"; do
  [ -f "$tool" ] || { echo "FAIL: $tool is not built" >&2; exit 1; }
done
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work/" 1280x1024 || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
pids+=("$xvfb")
export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy
export CORDALUNE_SESSION_MODE=$mode
export CORDALUNE_SESSION_RECORD=$work/session.log CORDALUNE_X11_RECORD=$work/x11.log
: > "$CORDALUNE_SESSION_RECORD"
: > "$CORDALUNE_X11_RECORD"
# The logger goes first; a sanitizer build must be told that this is meant.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

if [ "$mode" = nobus ]; then
  unset DBUS_SESSION_BUS_ADDRESS
  LD_PRELOAD="$logger" "$binary" "$@"
  exit
fi

# Inside the private bus: the stand-in first, the test once the stand-in holds its name.
cat > "$work/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
set -Eeuo pipefail
mode=$1 binary=$2 standin=$3 logger=$4
shift 4
if [ "$mode" = portal ] || [ "$mode" = screensaver ]; then
  "$standin" "$mode" "$CORDALUNE_SESSION_RECORD" &
  standin_pid=$!
  trap 'kill $standin_pid 2>/dev/null || true' EXIT
  for _ in $(seq 200); do grep -q '^ready$' "$CORDALUNE_SESSION_RECORD" && break; sleep 0.05; done
  grep -q '^ready$' "$CORDALUNE_SESSION_RECORD" || { echo "FAIL: the stand-in did not start" >&2; exit 1; }
fi
LD_PRELOAD="$logger" "$binary" "$@"
INSIDE
chmod +x "$work/inside.sh"
dbus-run-session -- "$work/inside.sh" "$mode" "$binary" "$standin" "$logger" "$@"
