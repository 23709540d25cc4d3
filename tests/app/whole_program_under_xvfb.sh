#!/usr/bin/env bash
# Runs the whole-program test binary on an X server of its own (Xvfb), where xdotool's pointer
# events reach the program's windows as a user's would.
# Usage: whole_program_under_xvfb.sh PATH_TO_TEST_BINARY [gtest arguments]
set -Eeuo pipefail
binary=$1
shift
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# -noreset: by default the server resets when its last client leaves and drops whoever connects
# meanwhile, so a program started just after the previous one ended could not connect.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
export SDL_AUDIODRIVER=dummy
"$binary" "$@"
