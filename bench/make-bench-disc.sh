#!/usr/bin/env bash
# Authors the benchmark disc: make-bench-disc.sh OUTDIR [SECONDS [PICTURE]] -> OUTDIR/VIDEO_TS.
#
# One PAL title as heavy as a real disc gets: 60 s of 720x576 interlaced-coded MPEG-2 at about
# 8.5 Mbit/s (the format allows 9.8; the mux must stay under 10.08 with the sound) and AC-3 5.1
# at 448 kb/s, chapters every 10 s. The picture is a moving test pattern under per-frame noise so
# the encoder cannot save bits on it: the decoder gets the load of a grainy film, not of a still.
# SECONDS (default 60) makes a shorter title of the same kind: the sanitizer test suite plays a
# few seconds of it. PICTURE `zoom` gives a second disc of the same kind with other content (a
# slow zoom into the Mandelbrot set, its edges detailed, under finer noise), for figures that
# should not hold for one picture only.
#
# Cached: a folder authored by this same script is left alone (the stamp holds the hash of the
# script and of the authoring library it sources).
# About 10 s to author, about 65 MB; never committed.
set -Eeuo pipefail

if [[ $# -lt 1 || $# -gt 3 || ! ${2:-60} =~ ^[1-9][0-9]*$ || ! ${3:-pattern} =~ ^(pattern|zoom)$ ]]; then
  echo "usage: $0 OUTDIR [SECONDS [pattern|zoom]]" >&2
  exit 2
fi
out=$1
length=${2:-60}
picture=${3:-pattern}
self=$(readlink -f "$0")
library=$(dirname "$self")/../scripts/authoring.sh
hash="$(cat "$self" "$library" | sha256sum | cut -d' ' -f1) $length $picture"
stamp=$out/.bench-disc-stamp

if [[ -f $out/VIDEO_TS/VIDEO_TS.IFO && -f $stamp && $(<"$stamp") == "$hash" ]]; then
  echo "$out/VIDEO_TS (cached)"
  exit 0
fi

for tool in ffmpeg dvdauthor; do
  command -v "$tool" >/dev/null || { echo "make-bench-disc.sh: $tool is not installed" >&2; exit 1; }
done

source "$library"
authoring_begin make-bench-disc.sh
readonly SECONDS_LONG=$length CHAPTER_EVERY=10

# Six distinct tones, one per channel, so a channel mix-up is audible when checking by ear.
tones="0.3*sin(440*2*PI*t)|0.3*sin(550*2*PI*t)|0.3*sin(660*2*PI*t)|0.2*sin(60*2*PI*t)"
tones+="|0.3*sin(770*2*PI*t)|0.3*sin(880*2*PI*t)"

# -flags +ilme+ildct with top field first: coded as interlaced like broadcast-sourced PAL discs,
# so a player that deinterlaces does so on this title. GOPs of 12 with two B pictures between
# references, as PAL discs are mastered (FFmpeg's default has no B pictures, which decode
# differently). -minrate 0 keeps the rate variable.
if [[ $picture == zoom ]]; then
  source="mandelbrot=s=720x576:r=25:start_scale=3:end_scale=0.05:end_pts=$((SECONDS_LONG * 25)),noise=alls=12:allf=t+u"
  source+=",trim=duration=$SECONDS_LONG"
else
  source="testsrc2=s=720x576:r=25:d=$SECONDS_LONG,noise=alls=24:allf=t+u"
fi
encode_mpeg \
  -f lavfi -i "$source" \
  -f lavfi -i "aevalsrc=$tones:c=5.1:s=48000:d=$SECONDS_LONG" \
  -map 0:v -map 1:a -target pal-dvd -aspect 16:9 \
  -b:v 8500k -maxrate 9000k -minrate 0 -bufsize 1835k -g 12 -bf 2 \
  -flags +ilme+ildct -top 1 -field_order tt \
  -c:a ac3 -b:a 448k -ac 6 -t "$SECONDS_LONG" "$tmp/t1.mpg"

chapters=0
for ((s = CHAPTER_EVERY; s < SECONDS_LONG; s += CHAPTER_EVERY)); do
  chapters+=",$s"
done

cat >"$tmp/dvd.xml" <<XML
<dvdauthor>
  <vmgm><fpc>jump title 1;</fpc></vmgm>
  <titleset><titles>
    <video format="pal" aspect="16:9"/>
    <audio lang="en"/>
    <pgc><vob file="$tmp/t1.mpg" chapters="$chapters"/></pgc>
  </titles></titleset>
</dvdauthor>
XML
author_disc "$tmp/dvd.xml"
# Moved into place last, so an interrupted run never looks like a cached folder.
rm -f "$stamp"
publish_disc "$out"
echo "$hash" >"$stamp"
echo "$out/VIDEO_TS"
