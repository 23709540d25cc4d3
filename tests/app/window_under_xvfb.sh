#!/usr/bin/env bash
# Runs the real program under Xvfb (optionally with openbox as window manager): the window opens
# where the settings file says (outer geometry, frame included) or centred at 900 x 675 without
# one, and a click on Close writes the window's values to Cordalune.ini beside the executable.
# Usage: window_under_xvfb.sh PATH_TO_CORDALUNE none|openbox
set -Eeuo pipefail
exe=$1
wm=${2:-none}
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL ($wm): $*" >&2; exit 1; }

# A display of our own; -displayfd tells us which number it took.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
unset QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb

if [ "$wm" = openbox ]; then
  openbox >"$work/wm.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.05; done
fi

# outer_geometry WINDOW -> "left top width height" of the frame, from the client's position and
# the frame extents the window manager publishes.
outer_geometry() {
  local id=$1 x y w h l=0 r=0 t=0 b=0
  eval "$(xwininfo -id "$id" | awk '/Absolute upper-left X/{print "x="$4} /Absolute upper-left Y/{print "y="$4} /Width:/{print "w="$2} /Height:/{print "h="$2}')"
  local extents
  extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  if [ -n "$extents" ]; then IFS=, read -r l r t b <<<"$extents"; fi
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b)) $w $h"
}

run_case() {
  local name=$1 expect_left=$2 expect_top=$3 expect_w=$4 expect_h=$5
  local dir="$work/$name"
  mkdir -p "$dir"
  cp "$exe" "$dir/cordalune"
  [ -n "${6:-}" ] && printf '%b' "$6" > "$dir/Cordalune.ini"
  (cd / && exec "$dir/cordalune") >"$dir/out.log" 2>&1 &
  local pid=$!
  pids+=($pid)
  local id=""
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
    fail "$name: no window appeared"
  fi
  # Let the window manager frame the window and Qt re-apply the outer geometry: poll until it is
  # where it should be, or until it has stopped changing for a while (then report what it is).
  local geometry="" previous="" steady=0
  for _ in $(seq 200); do
    geometry=$(outer_geometry "$id")
    read -r left top width height cw ch <<<"$geometry"
    [ "$left $top $width $height" = "$expect_left $expect_top $expect_w $expect_h" ] && break
    if [ "$geometry" = "$previous" ]; then steady=$((steady + 1)); else steady=0; fi
    [ "$steady" -ge 30 ] && break
    previous=$geometry
    sleep 0.1
  done
  read -r left top width height cw ch <<<"$geometry"
  [ "$left $top $width $height" = "$expect_left $expect_top $expect_w $expect_h" ] ||
    fail "$name: window at $left,$top ${width}x$height, expected $expect_left,$expect_top ${expect_w}x$expect_h"
  if [ "$wm" = openbox ] && [ "$cw" -ge "$width" ]; then
    fail "$name: the client area ${cw}x$ch is not smaller than the frame"
  fi

  # Close sits 87 px into the right-docked 184 px panel of the 41 px bar at the bottom.
  local bx=$((cw - 1 - 184 + 87 + 40)) by=$((ch - 41 + 1 + 5 + 16))
  xdotool mousemove --window "$id" "$bx" "$by" click 1
  for _ in $(seq 400); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$pid" 2>/dev/null && fail "$name: Close did not end the program"
  [ -f "$dir/Cordalune.ini" ] || fail "$name: no Cordalune.ini beside the executable"
  local expected
  expected=$(printf '[Form]\nFormTop=%s\nFormLeft=%s\nFormWidth=%s\nFormHeight=%s\n[Option]\nDVDDirectory=%s/\n' \
    "$top" "$left" "$width" "$height" "$dir")
  if [ -z "${6:-}" ]; then
    diff <(tr -d '\r' < "$dir/Cordalune.ini") <(echo "$expected") >&2 || fail "$name: settings written differ"
  else
    grep -qx "FormTop=$top" "$dir/Cordalune.ini" && grep -qx "FormLeft=$left" "$dir/Cordalune.ini" &&
      grep -qx "FormWidth=$width" "$dir/Cordalune.ini" && grep -qx "FormHeight=$height" "$dir/Cordalune.ini" ||
      fail "$name: settings written differ: $(cat "$dir/Cordalune.ini")"
  fi
  echo "ok ($wm): $name at $left,$top ${width}x$height"
}

# No settings file: 900 x 675 centred on the 1280 x 1024 screen.
run_case first-start $(((1280 - 900) / 2)) $(((1024 - 675) / 2)) 900 675
# Stored placement used as stored.
run_case stored 150 100 800 600 '[Form]\nFormTop=100\nFormLeft=150\nFormWidth=800\nFormHeight=600\n'
# -1/-1 centres; an odd difference truncates.
run_case centred $(((1280 - 701) / 2)) $(((1024 - 501) / 2)) 701 501 '[Form]\nFormTop=-1\nFormLeft=-1\nFormWidth=701\nFormHeight=501\n'
