# Sourced by the scripts that author DVD-Video folders (tests/fixtures/author.sh and
# angles/author_angles.sh, scripts/make-sample-disc, bench/make-bench-disc.sh), so that they call
# the tools one way:
#   authoring_begin WHO   the scratch folder $tmp (removed at exit) and the log $log that every
#                         tool writes to, shown only when a step fails (FIXTURE_VERBOSE=1: at exit
#                         too); PAL for dvdauthor and spumux. The caller runs under set -E.
#   run CMD...            a tool, its output into the log
#   encode_mpeg ARGS...   ffmpeg as every disc here is encoded: no prompt, no banner, overwriting
#   add_subpictures XML IN OUT [STREAM]   spumux in DVD mode: IN with XML's subpictures as
#                         stream STREAM (0 unless given), into OUT
#   author_disc XML       dvdauthor into $tmp/disc
#   publish_disc OUT      $tmp/disc/VIDEO_TS moved to OUT/VIDEO_TS, last, so that a failed or
#                         interrupted run never leaves a VIDEO_TS.IFO that looks up to date

authoring_begin() {
  authoring_who=$1
  tmp=$(mktemp -d)
  log=$tmp/log
  : >"$log"
  trap '[[ ${FIXTURE_VERBOSE:-0} == 1 ]] && cat "$log" >&2; rm -rf "$tmp"' EXIT
  trap 'echo "$authoring_who: failed; tool output follows" >&2; cat "$log" >&2' ERR
  export VIDEO_FORMAT=PAL
}

run() { "$@" >>"$log" 2>&1; }

encode_mpeg() { run ffmpeg -nostdin -hide_banner -y "$@"; }

add_subpictures() {
  local xml=$1 in=$2 out=$3
  local stream=()
  [[ $# -ge 4 ]] && stream=(-s "$4")
  spumux -m dvd "${stream[@]}" "$xml" <"$in" >"$out" 2>>"$log"
}

author_disc() { run dvdauthor -o "$tmp/disc" -x "$1"; }

publish_disc() {
  [[ -f $tmp/disc/VIDEO_TS/VIDEO_TS.IFO ]]
  mkdir -p "$1"
  rm -rf "$1/VIDEO_TS"
  mv "$tmp/disc/VIDEO_TS" "$1/VIDEO_TS"
}
