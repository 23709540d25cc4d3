# Sourced by the scripts that run the program on an X server of their own (the tests under
# tests/app, tests/session and tests/install, scripts/screenshot), so that they start it one way:
#   start_xvfb PREFIX SIZE   Xvfb on a display it picks itself (-displayfd), screen SIZE (such
#                            as 1280x1024), its number written to PREFIXdisplay and its output
#                            to PREFIXxvfb.log; sets xvfb (its pid) and exports DISPLAY. Fails
#                            (status 1) when the server has not said its display within 5 s.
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
