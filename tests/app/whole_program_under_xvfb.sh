#!/usr/bin/env bash
# Runs the whole-program test binary on an X server of its own (Xvfb), where xdotool's pointer
# events reach the program's windows as a user's would.
# Usage: whole_program_under_xvfb.sh PATH_TO_TEST_BINARY [gtest arguments]
set -Eeuo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xserver.sh"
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

start_xvfb "$work/" 1280x1024 || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
pids+=("$xvfb")
export QT_QPA_PLATFORM=xcb
export SDL_AUDIODRIVER=dummy
"$binary" "$@"
