#!/usr/bin/env bash
# Runs the real program under a Wayland compositor (weston's headless backend): the window opens
# at the stored size, and when it closes (SIGTERM, as Close does) Cordalune.ini keeps the stored
# position (-1/-1, "centre it", included), which Wayland never lets the program apply, while the
# size is written as the window has it.
# Usage: window_under_weston.sh PATH_TO_CORDALUNE. Exits 77 (skipped) without weston or Qt's
# Wayland plugin.
set -Eeuo pipefail
exe=$1
command -v weston >/dev/null || { echo "SKIP: weston is not installed (scripts/setup installs it)"; exit 77; }

work=$(mktemp -d)
cleanup() {
  for p in $(jobs -pr); do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; for f in "$work"/*.log; do [ -s "$f" ] && { echo "--- $f" >&2; tail -n 40 "$f" >&2; }; done; exit 1; }

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston --backend=headless-backend.so --socket=wayland-test --idle-time=0 >"$work/weston.log" 2>&1 &
for _ in $(seq 200); do [ -S "$XDG_RUNTIME_DIR/wayland-test" ] && break; sleep 0.05; done
[ -S "$XDG_RUNTIME_DIR/wayland-test" ] || fail "weston did not start"

mkdir "$work/program"
cp "$exe" "$work/program/cordalune"

# run_once TOP LEFT: starts the program with that stored position and a 640 x 480 window, closes
# it with SIGTERM once its window is up, and checks what Cordalune.ini holds afterwards.
run_once() {
  local top=$1 left=$2 pid rc ini
  printf '[Form]\nFormTop=%s\nFormLeft=%s\nFormWidth=640\nFormHeight=480\n' "$top" "$left" >"$work/program/Cordalune.ini"
  # A log of this run's own, empty before the program starts: the redirection below happens in
  # the started process, later than the wait that reads the log begins, so a log the run before
  # left would show its window at once, and the SIGTERM would reach a shell not yet the program.
  local log="$work/program.$top.$left.log"
  : >"$log"
  # WAYLAND_DEBUG shows the protocol: the window is up once its toplevel has been configured.
  # In the sanitizer build the leak check is off for this run only: libwayland-client and Qt's
  # Wayland plugin (unloaded before the report, so its frames name no module to suppress) keep
  # allocations until exit. The program's own leaks are checked by every other test.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  WAYLAND_DISPLAY=wayland-test QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=1 SDL_AUDIODRIVER=dummy \
    "$work/program/cordalune" >>"$log" 2>&1 &
  pid=$!
  for _ in $(seq 400); do
    grep -q 'xdg_toplevel@[0-9]*\.configure' "$log" && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended under weston"
    sleep 0.05
  done
  grep -q 'xdg_toplevel@[0-9]*\.configure' "$log" || fail "no window under weston"
  kill -TERM "$pid"
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$pid" 2>/dev/null && fail "SIGTERM did not close the program"
  rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "the program ended with status $rc"

  ini=$(tr -d '\r' <"$work/program/Cordalune.ini")
  grep -qx "FormTop=$top" <<<"$ini" || fail "FormTop $top was rewritten: $ini"
  grep -qx "FormLeft=$left" <<<"$ini" || fail "FormLeft $left was rewritten: $ini"
  grep -qx 'FormWidth=640' <<<"$ini" || fail "the size was not kept: $ini"
  grep -qx 'FormHeight=480' <<<"$ini" || fail "the size was not kept: $ini"
}
run_once 107 201
# Nothing stored: the window is centred where it can be placed; here -1/-1 must stay, not the
# centre Qt was asked for.
run_once -1 -1
echo "ok: under Wayland the stored position stays and the size applies"
