#!/usr/bin/env bash
# The real program, under an X server of its own (Xvfb), started the ways a closed terminal or a
# careless launcher leaves its standard streams, then playing a disc (which writes log lines):
# - standard error closed (`2>&-`), or all three closed: the window comes, the disc plays, a
#   quit signal closes it with status 0 and the settings written;
# - standard output and error a pipe whose reader has gone (a pager that quit): the same, and
#   the disc reader killed in the disc's menu (its crash is logged) leaves the window up, Play starts a
#   new reader, and the settings are written at the end.
# Usage: closed_streams_under_xvfb.sh PATH_TO_CORDALUNE DISC_FOLDER
set -Eeuo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xserver.sh"
exe=$1
disc=$2
reader="$(dirname "$exe")/cordalune-reader"
work=$(mktemp -d)
cleanup() {
  for p in $(jobs -pr); do kill -KILL "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# wait_named NAME -> the id of the visible window of that name (empty after 15 s).
wait_named() {
  local w
  for _ in $(seq 300); do
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) && [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.05
  done
}
press() { xdotool windowfocus "$1" 2>/dev/null || true; xdotool key "$2"; }

# reader_of PID -> the disc reader process started by PID (empty after 15 s).
reader_of() {
  local r
  for _ in $(seq 300); do
    r=$(pgrep -P "$1" -x cordalune-reade 2>/dev/null | head -n1) && [ -n "$r" ] && { echo "$r"; return; }
    sleep 0.05
  done
}

# prepare NAME -> sets dir: a program folder with its reader and settings.
prepare() {
  dir="$work/$1"
  mkdir -p "$dir"
  cp "$exe" "$dir/cordalune"
  cp "$reader" "$dir/cordalune-reader"
  printf '[Form]\nFormTop=40\nFormLeft=50\nFormWidth=700\nFormHeight=500\n; kept\n' >"$dir/Cordalune.ini"
}

# plays NAME: the path's box is answered and a disc reader runs for the program ($pid).
plays() {
  local box
  box=$(wait_named cordalune)
  [ -n "$box" ] || fail "$1: no window (or no Play box) appeared; the program is $(ps -o stat= -p "$pid" || echo gone)"
  press "$box" Return
  kid=$(reader_of "$pid")
  [ -n "$kid" ] || fail "$1: no disc reader was started; the program is $(ps -o stat= -p "$pid" || echo gone)"
}

# ends_well NAME: SIGTERM closes the program with status 0 and the settings written.
ends_well() {
  local rc=0 ini="$dir/Cordalune.ini"
  kill -0 "$pid" 2>/dev/null || { wait "$pid" || rc=$?; fail "$1: the program had ended (status $rc)"; }
  kill -TERM "$pid"
  for _ in $(seq 400); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$pid" 2>/dev/null && fail "$1: SIGTERM did not end the program"
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "$1: the program ended with status $rc"
  grep -qx "DVDDirectory=$disc/VIDEO_TS/" "$ini" && grep -qx 'FormWidth=700' "$ini" && grep -qx '; kept' "$ini" ||
    fail "$1: the settings were not written: $(cat "$ini")"
}

export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy
start_xvfb "$work/" 1024x768 || fail "Xvfb did not start"

prepare stderr-closed
(cd / && exec "$dir/cordalune" "$disc" >"$dir/out.log" 2>&-) &
pid=$!
plays stderr-closed
ends_well stderr-closed
echo "ok: started with standard error closed, it plays and closes as Close does"

prepare all-closed
(cd / && exec "$dir/cordalune" "$disc" <&- >&- 2>&-) &
pid=$!
plays all-closed
ends_well all-closed
echo "ok: started with all three streams closed, it plays and closes as Close does"

prepare pipe-gone
mkfifo "$work/pipe"
# This shell holds the pipe's only read end while the program opens it, then lets go.
exec 5<>"$work/pipe"
(cd / && exec "$dir/cordalune" "$disc" >"$work/pipe" 2>&1 5<&-) &
pid=$!
sleep 0.2
exec 5<&-
plays pipe-gone
# The disc's menu is up by now (basic starts there); the reader goes down under it.
sleep 2
kill -KILL "$kid"
for _ in $(seq 200); do kill -0 "$kid" 2>/dev/null || break; sleep 0.05; done
main=$(wait_named Form1)
[ -n "$main" ] || fail "pipe-gone: the window went with the disc reader (the program is $(ps -o stat= -p "$pid" || echo gone))"
read -r ch < <(xwininfo -id "$main" | awk '/Height:/ {print $2}')
old=$kid
xdotool mousemove --window "$main" $((16 + 40)) $((ch - 41 + 5 + 16)) click 1
plays pipe-gone-again
[ "$kid" != "$old" ] || fail "pipe-gone: Play after the reader's crash started no new reader"
ends_well pipe-gone
echo "ok: into a pipe whose reader has gone, it plays, outlives its reader's crash, plays again and closes"
