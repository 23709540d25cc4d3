#!/usr/bin/env bash
# Runs the real program under Xvfb, without a window manager, with openbox, or with openbox and
# a theme whose frames have no side borders (frame extents 0,0,top,bottom):
# - the window opens where the settings file says (outer geometry, frame included) or centred at
#   900 x 675 without one, and a click on Close writes the window's values to Cordalune.ini
#   beside the executable;
# - once placed, the window is the user's: a move and a resize stick, and Close writes them;
# - full screen (a double click on the video area) covers the whole screen, and Escape brings
#   the video area back into the window;
# - the start-up error report for a 2047-character directory comes before the main window, and
#   DirectorySet's before its dialog; these, Play's message boxes and the directory dialog open on
#   the screen and ask for no minimise or maximise button.
# Usage: window_under_xvfb.sh PATH_TO_CORDALUNE none|openbox|openbox-borderless
set -Eeuo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xserver.sh"
exe=$1
wm=${2:-none}
work=$(mktemp -d)
cleanup() {
  # Only jobs still running: the number of one that has ended may already be another process's,
  # such as the X server of a test running alongside.
  for p in $(jobs -pr); do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL ($wm): $*" >&2; exit 1; }

screen_w=1280 screen_h=1024
start_xvfb "$work/" "${screen_w}x${screen_h}" || fail "Xvfb did not start"
unset QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb

# start_openbox_or_fail [ARGS...]: openbox managing windows, or the test fails saying why.
start_openbox_or_fail() {
  start_openbox "$work/wm.log" "$@" && return
  cat "$work/wm.log" "$work/xvfb.log" >&2
  xwininfo -root -tree >&2
  fail "openbox manages no window"
}
case "$wm" in
  none) ;;
  openbox) start_openbox_or_fail ;;
  openbox-borderless)
    # Debian's Clearlooks theme with its border width set to 0, under a name of our own.
    theme="$work/data/themes/Borderless/openbox-3"
    mkdir -p "$theme"
    sed 's/^border\.width:.*/border.width: 0/' /usr/share/themes/Clearlooks/openbox-3/themerc >"$theme/themerc"
    sed 's#<name>Clearlooks</name>#<name>Borderless</name>#' /etc/xdg/openbox/rc.xml >"$work/rc.xml"
    XDG_DATA_HOME="$work/data" start_openbox_or_fail --config-file "$work/rc.xml"
    ;;
  *) fail "unknown window manager choice" ;;
esac

# outer_geometry WINDOW -> "left top width height client_width client_height" of the frame, from
# the client's position and the frame extents the window manager publishes.
outer_geometry() {
  local id=$1 x y w h l=0 r=0 t=0 b=0
  eval "$(xwininfo -id "$id" | awk '/Absolute upper-left X/{print "x="$4} /Absolute upper-left Y/{print "y="$4} /Width:/{print "w="$2} /Height:/{print "h="$2}')"
  local extents
  extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  if [ -n "$extents" ]; then IFS=, read -r l r t b <<<"$extents"; fi
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b)) $w $h"
}

# wait_geometry WINDOW WANT -> the outer geometry (as outer_geometry gives it) once its first four
# values are WANT, or once it has stopped changing for a while (the caller then reports it).
wait_geometry() {
  local id=$1 want=$2 geometry="" previous="" steady=0 left top width height cw ch
  for _ in $(seq 200); do
    geometry=$(outer_geometry "$id")
    read -r left top width height cw ch <<<"$geometry"
    [ "$left $top $width $height" = "$want" ] && break
    if [ "$geometry" = "$previous" ]; then steady=$((steady + 1)); else steady=0; fi
    [ "$steady" -ge 30 ] && break
    previous=$geometry
    sleep 0.1
  done
  echo "$geometry"
}

# start_program NAME [INI_TEXT] -> sets dir, pid and id (the visible main window).
start_program() {
  local name=$1
  dir="$work/$name"
  mkdir -p "$dir"
  cp "$exe" "$dir/cordalune"
  [ -n "${2:-}" ] && printf '%b' "$2" > "$dir/Cordalune.ini"
  (cd / && exec "$dir/cordalune") >"$dir/out.log" 2>&1 &
  pid=$!
  id=""
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && break
    sleep 0.05
  done
  if [ -z "$id" ]; then
    echo "program output:" >&2; cat "$dir/out.log" >&2
    echo "windows on the display:" >&2; xwininfo -root -tree 2>&1 | grep -E 'Form1|Openbox' >&2
    for w in $(xdotool search --name '^Form1$' 2>/dev/null); do xwininfo -id "$w" | grep -E 'Map State' >&2; xprop -id "$w" WM_STATE _NET_WM_STATE WM_HINTS >&2; done
    ps -o pid,stat,etime,cmd -C openbox >&2 || true
    [ -f "$work/wm.log" ] && { echo "window manager output:" >&2; cat "$work/wm.log" >&2; }
    fail "$name: no window appeared"
  fi
}

# close_and_check NAME LEFT TOP WIDTH HEIGHT [whole]: clicks Close and checks the settings file
# holds that outer geometry (with "whole": is exactly the file a first start writes).
close_and_check() {
  local name=$1 left=$2 top=$3 width=$4 height=$5 cw ch
  read -r _ _ _ _ cw ch <<<"$(outer_geometry "$id")"
  # Close sits 87 px into the right-docked 184 px panel of the 41 px bar at the bottom.
  local bx=$((cw - 1 - 184 + 87 + 40)) by=$((ch - 41 + 5 + 16))
  xdotool mousemove --window "$id" "$bx" "$by" click 1
  for _ in $(seq 400); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$pid" 2>/dev/null && fail "$name: Close did not end the program"
  [ -f "$dir/Cordalune.ini" ] || fail "$name: no Cordalune.ini beside the executable"
  if [ "${6:-}" = whole ]; then
    local expected
    expected=$(printf '[Form]\nFormTop=%s\nFormLeft=%s\nFormWidth=%s\nFormHeight=%s\n[Option]\nDVDDirectory=%s/\n' \
      "$top" "$left" "$width" "$height" "$dir")
    diff <(tr -d '\r' < "$dir/Cordalune.ini") <(echo "$expected") >&2 || fail "$name: settings written differ"
  else
    grep -qx "FormTop=$top" "$dir/Cordalune.ini" && grep -qx "FormLeft=$left" "$dir/Cordalune.ini" &&
      grep -qx "FormWidth=$width" "$dir/Cordalune.ini" && grep -qx "FormHeight=$height" "$dir/Cordalune.ini" ||
      fail "$name: settings written differ from $left,$top ${width}x$height: $(cat "$dir/Cordalune.ini")"
  fi
}

# placement_case NAME LEFT TOP WIDTH HEIGHT [INI_TEXT]: the window opens at that outer geometry
# and Close writes it back.
placement_case() {
  local name=$1 want="$2 $3 $4 $5" left top width height cw ch
  start_program "$name" "${6:-}"
  # Let the window manager frame the window and the program apply the outer geometry.
  read -r left top width height cw ch <<<"$(wait_geometry "$id" "$want")"
  [ "$left $top $width $height" = "$want" ] ||
    fail "$name: window at $left,$top ${width}x$height, expected $2,$3 $4x$5"
  if [ "$wm" != none ] && [ "$ch" -ge "$height" ]; then
    fail "$name: the client area ${cw}x$ch is not smaller than the frame"
  fi
  if [ -z "${6:-}" ]; then close_and_check "$name" "$left" "$top" "$width" "$height" whole
  else close_and_check "$name" "$left" "$top" "$width" "$height"; fi
  echo "ok ($wm): $name at $left,$top ${width}x$height"
}

# wait_client WINDOW X Y W H: until the client area is at X,Y and W x H, or has stopped changing
# for a while; then prints "x y w h" as it is.
wait_client() {
  local id=$1 want="$2 $3 $4 $5" now="" previous="" steady=0
  for _ in $(seq 200); do
    now=$(xwininfo -id "$id" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}')
    [ "$now" = "$want" ] && break
    if [ "$now" = "$previous" ]; then steady=$((steady + 1)); else steady=0; fi
    [ "$steady" -ge 30 ] && break
    previous=$now
    sleep 0.1
  done
  echo "$now"
}

# The user moves and resizes the placed window: both stick, and Close writes what the user made.
user_geometry_case() {
  local left top width height cw ch now
  start_program user-geometry '[Form]\nFormTop=100\nFormLeft=150\nFormWidth=800\nFormHeight=600\n'
  read -r left top width height cw ch <<<"$(wait_geometry "$id" "150 100 800 600")"
  [ "$left $top $width $height" = "150 100 800 600" ] || fail "user-geometry: not placed first ($left,$top ${width}x$height)"
  # xdotool moves and sizes the client window.
  xdotool windowmove "$id" 310 230
  now=$(wait_client "$id" 310 230 "$cw" "$ch")
  [ "$now" = "310 230 $cw $ch" ] || fail "user-geometry: the move did not stick: the client is at $now"
  xdotool windowsize "$id" 700 500
  now=$(wait_client "$id" 310 230 700 500)
  [ "$now" = "310 230 700 500" ] || fail "user-geometry: the resize did not stick: the client is at $now"
  read -r left top width height cw ch <<<"$(outer_geometry "$id")"
  # Events reach the program in order: by the time it sees the click on Close it has seen the
  # move and the resize, and would have undone them then if it were going to.
  close_and_check user-geometry "$left" "$top" "$width" "$height"
  echo "ok ($wm): user-geometry moved and resized to $left,$top ${width}x$height"
}

# covering_window -> "yes" when a visible window of the program other than the main window has
# its client area on the whole screen, "no" otherwise.
covering_window() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    [ "$w" = "$id" ] && continue
    xwininfo -id "$w" 2>/dev/null | awk -v sw="$screen_w" -v sh="$screen_h" '
      /Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2}
      END{exit !(x == 0 && y == 0 && w == sw && h == sh)}' && { echo yes; return; }
  done
  echo no
}

# A double click on the video area shows it full screen, over the whole screen; Escape puts it back.
full_screen_case() {
  local left top width height cw ch
  start_program full-screen '[Form]\nFormTop=40\nFormLeft=60\nFormWidth=900\nFormHeight=700\n'
  read -r left top width height cw ch <<<"$(wait_geometry "$id" "60 40 900 700")"
  xdotool mousemove --window "$id" $((cw / 2)) $(((ch - 41) / 2)) click --repeat 2 --delay 80 1
  local covered=no
  for _ in $(seq 200); do
    covered=$(covering_window); [ "$covered" = yes ] && break
    sleep 0.05
  done
  if [ "$covered" != yes ]; then
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do echo "window $w: $(outer_geometry "$w")" >&2; done
    fail "full-screen: no window of the program covers the ${screen_w}x$screen_h screen"
  fi
  # To the window with the keyboard focus, as a user's key press goes.
  xdotool key Escape
  for _ in $(seq 200); do
    covered=$(covering_window); [ "$covered" = no ] && break
    sleep 0.05
  done
  [ "$covered" = no ] || fail "full-screen: Escape did not leave full screen"
  read -r left top width height cw ch <<<"$(outer_geometry "$id")"
  [ "$left $top $width $height" = "60 40 900 700" ] || fail "full-screen: the main window moved: $left,$top ${width}x$height"
  close_and_check full-screen 60 40 900 700
  echo "ok ($wm): full screen covered the screen and Escape left it"
}

# wait_named TITLE -> the id of a visible window with exactly that title, once there is one.
wait_named() {
  local w=""
  for _ in $(seq 400); do
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$w" ] && break
    sleep 0.05
  done
  echo "$w"
}

# no_minimise_or_maximise NAME WINDOW: the window asks for neither button (Motif hints, read by
# most window managers) and, under a window manager, is not offered maximising.
no_minimise_or_maximise() {
  local name=$1 w=$2 hints flags functions decorations
  hints=$(xprop -id "$w" _MOTIF_WM_HINTS | sed -n 's/.*= //p' | tr -d ' ')
  [ -n "$hints" ] || fail "$name: no Motif hints"
  IFS=, read -r flags functions decorations _ <<<"$hints"
  (( (flags & 2) && (decorations & 0x60) == 0 )) || fail "$name: asks for minimise or maximise buttons ($hints)"
  (( (flags & 1) && (functions & 0x18) == 0 )) || fail "$name: asks to be minimised or maximised ($hints)"
  if [ "$wm" != none ] && xprop -id "$w" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE; then
    fail "$name: the window manager offers to maximise it"
  fi
}

# press WINDOW KEY: gives the window the keyboard focus and presses the key, as a user would.
press() {
  xdotool windowfocus "$1" 2>/dev/null || true
  xdotool key "$2"
}

# on_screen NAME WINDOW: the window's frame lies on the screen.
on_screen() {
  local left top width height cw ch
  read -r left top width height cw ch <<<"$(outer_geometry "$2")"
  (( left >= 0 && top >= 0 && left + width <= screen_w && top + height <= screen_h )) ||
    fail "$1: at $left,$top ${width}x$height, not on the ${screen_w}x$screen_h screen"
}

# The real boxes and dialog: a directory of 2047 characters that does not exist gives the
# start-up error report; Play shows the path, then "No Directory"; DirectorySet reports the
# missing directory again and opens the dialog.
dialogs_case() {
  local long box left top width height cw ch
  long="/media/$(head -c 2030 /dev/zero | tr '\0' x)/VIDEO_TS/"
  [ ${#long} -eq 2047 ] || fail "dialogs: the path is ${#long} characters long"
  dir="$work/dialogs"
  mkdir -p "$dir"
  cp "$exe" "$dir/cordalune"
  printf '[Form]\nFormTop=60\nFormLeft=80\nFormWidth=800\nFormHeight=600\n[Option]\nDVDDirectory=%s\n' "$long" >"$dir/Cordalune.ini"
  (cd / && exec "$dir/cordalune") >"$dir/out.log" 2>&1 &
  pid=$!
  box=$(wait_named cordalune)
  [ -n "$box" ] || fail "dialogs: no start-up error report"
  [ -z "$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null || true)" ] ||
    fail "dialogs: the main window was shown before the start-up error report"
  on_screen "dialogs: the start-up error report" "$box"
  no_minimise_or_maximise "dialogs: the start-up error report" "$box"
  press "$box" Return
  id=$(wait_named Form1)
  [ -n "$id" ] || fail "dialogs: no main window after the error report"
  read -r left top width height cw ch <<<"$(wait_geometry "$id" "80 60 800 600")"
  xdotool mousemove --window "$id" $((16 + 40)) $((ch - 41 + 5 + 16)) click 1
  for what in "the path" "No Directory"; do
    box=$(wait_named cordalune)
    [ -n "$box" ] || fail "dialogs: no message box for $what"
    on_screen "dialogs: $what" "$box"
    no_minimise_or_maximise "dialogs: $what" "$box"
    press "$box" Return
    for _ in $(seq 200); do xwininfo -id "$box" 2>/dev/null | grep -q IsViewable || break; sleep 0.05; done
  done
  xdotool mousemove --window "$id" $((300 + 40)) $((ch - 41 + 5 + 16)) click 1
  # The dialog cannot move its list to the missing directory: the error report comes first.
  box=$(wait_named cordalune)
  [ -n "$box" ] || fail "dialogs: DirectorySet reported no error for the missing directory"
  [ -z "$(xdotool search --onlyvisible --name '^Form2$' 2>/dev/null || true)" ] ||
    fail "dialogs: the directory dialog was shown before its error report"
  on_screen "dialogs: DirectorySet's error report" "$box"
  press "$box" Return
  box=$(wait_named Form2)
  [ -n "$box" ] || fail "dialogs: DirectorySet opened no dialog"
  on_screen "dialogs: the directory dialog" "$box"
  no_minimise_or_maximise "dialogs: the directory dialog" "$box"
  press "$box" Escape
  for _ in $(seq 200); do xwininfo -id "$box" 2>/dev/null | grep -q IsViewable || break; sleep 0.05; done
  close_and_check dialogs "$left" "$top" "$width" "$height"
  echo "ok ($wm): error report, message boxes and the directory dialog on the screen, without minimise or maximise"
}

# No settings file: 900 x 675 centred on the 1280 x 1024 screen.
placement_case first-start $(((screen_w - 900) / 2)) $(((screen_h - 675) / 2)) 900 675
# Stored placement used as stored.
placement_case stored 150 100 800 600 '[Form]\nFormTop=100\nFormLeft=150\nFormWidth=800\nFormHeight=600\n'
# -1/-1 centres; an odd difference truncates.
placement_case centred $(((screen_w - 701) / 2)) $(((screen_h - 501) / 2)) 701 501 '[Form]\nFormTop=-1\nFormLeft=-1\nFormWidth=701\nFormHeight=501\n'
user_geometry_case
full_screen_case
dialogs_case
