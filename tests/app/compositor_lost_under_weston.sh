#!/usr/bin/env bash
# The real program under a Wayland compositor (weston's headless backend) that goes away while
# the window is up (the session ending, the compositor crashing): Qt's Wayland plugin ends the
# program at once, and the settings must be written first, as when the X server goes away.
# Usage: compositor_lost_under_weston.sh PATH_TO_CORDALUNE. Exits 77 (skipped) without weston.
set -Eeuo pipefail
exe=$1
command -v weston >/dev/null || { echo "SKIP: weston is not installed (scripts/setup installs it)"; exit 77; }

work=$(mktemp -d)
cleanup() {
  for p in $(jobs -pr); do kill -KILL "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; for f in "$work"/*.log; do [ -s "$f" ] && { echo "--- $f" >&2; grep -v '^\[' "$f" | tail -n 20 >&2; }; done; exit 1; }

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston --backend=headless-backend.so --socket=wayland-lost --idle-time=0 >"$work/weston.log" 2>&1 &
weston=$!
for _ in $(seq 200); do [ -S "$XDG_RUNTIME_DIR/wayland-lost" ] && break; sleep 0.05; done
[ -S "$XDG_RUNTIME_DIR/wayland-lost" ] || fail "weston did not start"

mkdir "$work/program"
cp "$exe" "$work/program/cordalune"
printf '[Form]\nFormTop=40\nFormLeft=50\nFormWidth=640\nFormHeight=480\n; kept\n' >"$work/program/Cordalune.ini"
# As in window_under_weston.sh: WAYLAND_DEBUG tells when the window is up; no leak check here.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
WAYLAND_DISPLAY=wayland-lost QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=1 SDL_AUDIODRIVER=dummy \
  "$work/program/cordalune" >"$work/program.log" 2>&1 &
pid=$!
for _ in $(seq 400); do
  grep -q 'xdg_toplevel@[0-9]*\.configure' "$work/program.log" && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended under weston"
  sleep 0.05
done
grep -q 'xdg_toplevel@[0-9]*\.configure' "$work/program.log" || fail "no window under weston"

kill -KILL "$weston"
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "the program outlived its compositor by 10 s"
rc=0
wait "$pid" || rc=$?
grep -q 'The Wayland connection' "$work/program.log" || fail "the program ended another way (status $rc)"
ini=$(tr -d '\r' <"$work/program/Cordalune.ini")
grep -qx "DVDDirectory=$work/program/" <<<"$ini" && grep -qx 'FormWidth=640' <<<"$ini" && grep -qx '; kept' <<<"$ini" ||
  fail "the settings were not written: $ini"
[ "$(grep -c '^DVDDirectory=' <<<"$ini")" -eq 1 ] || fail "DVDDirectory written more than once: $ini"
echo "ok: the compositor going away still writes the settings (status $rc)"
