#!/usr/bin/env bash
# The real program ended from outside, under an X server of its own (Xvfb):
# - SIGHUP (the terminal it was started from closed) closes it as Close does: exit status 0 and
#   the settings written;
# - the X server going away (a session ending) still leaves the settings written, once, before
#   the program ends;
# - started under nohup (SIGHUP ignored), a hangup leaves it running.
# Usage: quit_under_xvfb.sh PATH_TO_CORDALUNE
set -Eeuo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xserver.sh"
exe=$1
work=$(mktemp -d)
cleanup() {
  for p in $(jobs -pr); do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; for f in "$work"/*/out.log; do [ -s "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }; done; exit 1; }

# own_xvfb NAME -> sets xvfb (its pid) and DISPLAY.
own_xvfb() { start_xvfb "$work/$1." 1024x768 || fail "$1: Xvfb did not start"; }

# start_program NAME [nohup] -> sets dir and pid, once the main window is visible.
start_program() {
  dir="$work/$1"
  mkdir -p "$dir"
  cp "$exe" "$dir/cordalune"
  printf '[Form]\nFormTop=40\nFormLeft=50\nFormWidth=700\nFormHeight=500\n; kept\n' >"$dir/Cordalune.ini"
  if [ "${2:-}" = nohup ]; then
    (cd / && exec nohup "$dir/cordalune") >"$dir/out.log" 2>&1 &
  else
    (cd / && exec "$dir/cordalune") >"$dir/out.log" 2>&1 &
  fi
  pid=$!
  for _ in $(seq 600); do
    xdotool search --onlyvisible --name '^Form1$' >/dev/null 2>&1 && return
    sleep 0.05
  done
  fail "$1: no window appeared"
}

# wait_exit NAME -> sets rc to the exit status of $pid once it has ended (fails after 20 s).
wait_exit() {
  for _ in $(seq 400); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$pid" 2>/dev/null && fail "$1: the program is still running"
  rc=0
  wait "$pid" || rc=$?
}

# settings_written NAME: the window's values and the folder are in the file, the user's line kept.
settings_written() {
  local ini="$dir/Cordalune.ini"
  grep -qx "DVDDirectory=$dir/" "$ini" && grep -qx 'FormWidth=700' "$ini" && grep -qx '; kept' "$ini" ||
    fail "$1: the settings were not written: $(cat "$ini")"
  [ "$(grep -c '^DVDDirectory=' "$ini")" -eq 1 ] || fail "$1: DVDDirectory written more than once: $(cat "$ini")"
}

export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy
own_xvfb main

start_program sighup
kill -HUP "$pid"
wait_exit sighup
[ "$rc" -eq 0 ] || fail "sighup: the program ended with status $rc"
settings_written sighup
echo "ok: SIGHUP closes the program as Close does, settings written"

start_program nohup nohup
kill -HUP "$pid"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "nohup: a hangup ended a program started under nohup"
kill -TERM "$pid"
wait_exit nohup
[ "$rc" -eq 0 ] || fail "nohup: SIGTERM afterwards ended it with status $rc"
settings_written nohup
echo "ok: under nohup a hangup leaves the program running"

# A display of its own, so that killing it leaves the first one alone.
own_xvfb lost
start_program display-lost
kill -KILL "$xvfb"
wait_exit display-lost
[ "$rc" -ne 0 ] || fail "display-lost: the program ended with status 0 without its display"
grep -q 'X11 connection broke' "$dir/out.log" || fail "display-lost: ended another way (status $rc)"
settings_written display-lost
echo "ok: the display going away still writes the settings (status $rc)"
