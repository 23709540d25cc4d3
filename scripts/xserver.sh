# Sourced by the scripts that run the program on an X server of their own (the tests under
# tests/app, tests/session and tests/install, scripts/screenshot), so that they start it one way:
#   start_xvfb PREFIX SIZE   Xvfb on a display it picks itself (-displayfd), screen SIZE (such
#                            as 1280x1024), its number written to PREFIXdisplay and its output
#                            to PREFIXxvfb.log; sets xvfb (its pid) and exports DISPLAY. Fails
#                            (status 1) when the server has not said its display within 5 s.
#   start_openbox LOG [ARGS...]  openbox (with ARGS) on $DISPLAY, its output to LOG, once it
#                            manages windows; sets wm_pid (its pid). Fails (status 1) when it manages
#                            none within about 40 s.
# -noreset: by default the server resets when its last client leaves and drops whoever connects
# meanwhile, so a program started just after the previous one ended could not connect.
start_xvfb() {
  local prefix=$1 size=$2 _
  exec 3>"${prefix}display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset >"${prefix}xvfb.log" 2>&1 &
  xvfb=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "${prefix}display" ] && break; sleep 0.05; done
  [ -s "${prefix}display" ] || return 1
  export DISPLAY=":$(head -n1 "${prefix}display")"
}

start_openbox() {
  local log=$1 probe w _ __
  shift
  openbox "$@" >"$log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.05; done
  # openbox announces itself before it manages windows, and a window mapped in between may never
  # be managed (nor shown): map small probe windows until one gets a frame.
  for _ in $(seq 20); do
    xmessage -title wm-probe ready >/dev/null 2>&1 &
    probe=$!
    for __ in $(seq 40); do
      w=$(xdotool search --name '^wm-probe$' 2>/dev/null | head -n1 || true)
      if [ -n "$w" ] && xprop -id "$w" WM_STATE 2>/dev/null | grep -q Normal; then
        kill "$probe" 2>/dev/null || true
        wait "$probe" 2>/dev/null || true
        return 0
      fi
      sleep 0.05
    done
    kill "$probe" 2>/dev/null || true
    wait "$probe" 2>/dev/null || true
  done
  return 1
}
