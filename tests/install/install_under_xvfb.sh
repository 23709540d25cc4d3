#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed tree under Xvfb the way a
# desktop starts it (the menu entry's Exec line): the window appears, Close writes Cordalune.ini
# in the program folder beside the installed executable; with a disc folder given, Play shows that
# disc in the video area first, and the Exec line given the disc's root folder (as a file manager
# passes an inserted disc) plays it, and so do a disc image of it and a loop device holding that
# image. SIGINT and SIGTERM close the program as Close does; a disc
# file that is no disc image or an unknown option is refused before any window; --help and
# --version answer without a display. A read-only program folder (what a system-wide install gives an
# ordinary user) makes the program report the refused write at exit and leave no file.
# Usage: install_under_xvfb.sh [--part PART] BUILD_DIR [VIDEO_TS of a disc whose chapters are solid red or blue]
# --part runs one share of the cases, each on an install and an X server of its own, so that the
# shares run side by side: installed (the layout, Close, signals, refusals, a read-only folder),
# play (Play, and SIGTERM over its message box), open-with (the Exec line on the disc's root),
# image (the Exec line on a disc image) and drive (on a loop device holding that image).
# Without it, all of them.
# Exits 77 (skipped) when Xvfb or the X tools are missing. CMAKE names the cmake to install with.
set -Eeuo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xserver.sh"
[ -n "${TRACE:-}" ] && set -x
share=all
if [ "${1:-}" = --part ]; then
  share=$2
  shift 2
fi
build=$1
disc=${2:-}
case $share in all | installed | play | open-with | image | drive) ;; *) echo "FAIL: unknown part $share" >&2; exit 1 ;; esac
runs() { [ "$share" = all ] || [ "$share" = "$1" ]; }

for tool in Xvfb xdotool xwininfo xprop import python3 flock; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/setup installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
chmod 755 "$work" # the read-only case runs as another user when we are root
cleanup() {
  # Only jobs still running: the number of one that has ended may already be another process's,
  # such as the X server of a test running alongside.
  for p in $(jobs -pr); do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "${loop:-}" ] && losetup --detach "$loop" 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; for f in "$work"/*.log; do [ -s "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }; done; exit 1; }

# A prefix with a space and shell metacharacters: the launcher and the Exec line must quote them.
prefix="$work/home of \$user's \"tree\""
programdir="$prefix/opt/cordalune"
entry="$prefix/share/applications/cordalune.desktop"
# The install stages the launcher and the menu entry for its prefix in the build folder: the
# shares running side by side take turns at it.
flock "$build/CMakeFiles/install_under_xvfb.lock" "${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed"

# --- the installed layout ---
if runs installed; then
for f in bin/cordalune opt/cordalune/cordalune opt/cordalune/cordalune-reader; do
  [ -x "$prefix/$f" ] || fail "$f is not installed as an executable"
done
[ -f "$entry" ] || fail "no menu entry"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" >"$work/validate.log" 2>&1 || fail "desktop-file-validate rejects the menu entry"
fi
grep -qx 'Categories=AudioVideo;Player;Video;' "$entry" || fail "Categories differ"
grep -qx 'Icon=cordalune' "$entry" || fail "Icon differs"
# The AppStream metainfo and the man page.
metainfo=$(ls "$prefix"/share/metainfo/*.metainfo.xml 2>/dev/null | head -n1 || true)
[ -n "$metainfo" ] || fail "no AppStream metainfo under share/metainfo"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 || fail "appstreamcli rejects the metainfo"
fi
for part in '<binary>cordalune</binary>' '<mediatype>application/x-iso9660-image</mediatype>' \
  '<launchable type="desktop-id">cordalune.desktop</launchable>' '<content_rating' '/docs/screenshot.png</image>'; do
  grep -qF "$part" "$metainfo" || fail "the metainfo lacks $part"
done
manpage="$prefix/share/man/man1/cordalune.1"
[ -f "$manpage" ] || fail "no man page under share/man/man1"
if command -v man >/dev/null; then
  MANWIDTH=100 man --warnings -l "$manpage" >"$work/man.txt" 2>"$work/man.log" || fail "man cannot show the man page"
  [ ! -s "$work/man.log" ] || fail "man warns about the man page"
  for part in SYNOPSIS --help --version /dev/sr0 PageDown Cordalune.ini QT_QPA_PLATFORM; do
    grep -qF -- "$part" "$work/man.txt" || fail "the man page does not mention $part"
  done
fi
echo "ok: the AppStream metainfo validates and the man page reads"

python3 - "$prefix/share/icons/hicolor" <<'PY' || fail "icons"
import struct, sys
root = sys.argv[1]
for size in (16, 32, 48, 64, 128, 256):
    path = f"{root}/{size}x{size}/apps/cordalune.png"
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path} is not a PNG")
    w, h = struct.unpack(">II", head[16:24])
    if (w, h) != (size, size):
        sys.exit(f"{path} is {w}x{h}")
with open(f"{root}/scalable/apps/cordalune.svg") as f:
    if "<svg" not in f.read():
        sys.exit("the scalable icon is not an SVG")
PY
fi

# The Exec line, read as the desktop entry rules say: string escapes, then quoting, then field
# codes: %f becomes the file given (what a file manager hands over, the mount point for an
# inserted disc) or goes when there is none, %% is a %. exec_argv [FILE]
exec_argv() {
  python3 - "$entry" "$@" <<'PY'
import sys
files = sys.argv[2:]
line = next(l for l in open(sys.argv[1], encoding="utf-8").read().splitlines() if l.startswith("Exec="))
value, raw, i = "", line[5:], 0
while i < len(raw):
    if raw[i] == "\\" and i + 1 < len(raw):
        value += {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(raw[i + 1], "\\" + raw[i + 1])
        i += 2
    else:
        value += raw[i]
        i += 1
args, arg, quoted, i, started = [], "", False, 0, False
while i < len(value):
    c = value[i]
    if quoted and c == "\\" and i + 1 < len(value) and value[i + 1] in '"`$\\':
        arg += value[i + 1]; i += 2; continue
    if c == '"':
        quoted, started = not quoted, True
    elif c == " " and not quoted:
        if started: args.append(arg)
        arg, started = "", False
    else:
        arg += c; started = True
    i += 1
if started: args.append(arg)
for a in args:
    if a == "%f":
        for f in files:
            sys.stdout.write(f + "\0")
        continue
    if "%" in a.replace("%%", ""):
        sys.exit(f"a field code other than %f in Exec: {a}")
    sys.stdout.write(a.replace("%%", "%") + "\0")
PY
}
mapfile -d '' command < <(exec_argv) || fail "cannot read the Exec line"
if [ "${#command[@]}" -ne 1 ] || [ "${command[0]}" != "$prefix/bin/cordalune" ]; then
  fail "Exec runs '${command[*]}', not the launcher $prefix/bin/cordalune"
fi
mapfile -d '' with_file < <(exec_argv "/media/some disc") || fail "cannot read the Exec line"
if [ "${#with_file[@]}" -ne 2 ] || [ "${with_file[1]}" != "/media/some disc" ]; then
  fail "Exec does not pass the file it is given: '${with_file[*]}'"
fi

# --- a display of our own ---
start_xvfb "$work/" 1280x1024 || fail "Xvfb did not start"
export QT_QPA_PLATFORM=xcb

wait_window() { # wait_window TITLE -> the id of a visible window with that exact title
  local id=""
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}
wait_exit() { # wait_exit PID: true once the process is gone
  for _ in $(seq 200); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done
  return 1
}
exit_status() { # exit_status PID: the exit status of a process that has ended
  local rc=0
  wait "$1" || rc=$?
  echo "$rc"
}
# Return on a message box: its OK takes the press, the box and perhaps the program end before the
# release arrives, which xdotool reports as an error; what the press did is checked afterwards.
# xdotool then never sends the release, and the server (which keeps its state from one program to
# the next) would repeat the held key into the next program's message box: release it anyway.
press_return() {
  xdotool key --window "$1" Return 2>/dev/null || true
  xdotool keyup Return
}
client_size() { xwininfo -id "$1" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}'; }
main_window() { # main_window -> the id of the main window once its size has settled
  local id size previous=""
  id=$(wait_window Form1) || return 1
  for _ in $(seq 50); do
    size=$(client_size "$id")
    [ "$size" = "$previous" ] && break
    previous=$size
    sleep 0.1
  done
  echo "$id"
}
# The bar is 41 px high at the bottom; Play sits at x 16..97 and Close 87 px into the 184 px
# panel docked at its right, both 32 px high from y 5.
click_play() { local w h; read -r w h < <(client_size "$1"); xdotool mousemove --window "$1" $((16 + 40)) $((h - 41 + 5 + 16)) click 1; }
click_close() { local w h; read -r w h < <(client_size "$1"); xdotool mousemove --window "$1" $((w - 1 - 184 + 87 + 40)) $((h - 41 + 5 + 16)) click 1; }

# start NAME [runner...]: starts the Exec line from / as a desktop would; sets $pid.
# start_with NAME FILE: the same with FILE for %f, as a file manager's "open with" does.
start() {
  local name=$1
  shift
  (cd / && exec "$@" "${command[@]}") >"$work/$name.log" 2>&1 &
  pid=$!
}
start_with() {
  local name=$1 argv
  mapfile -d '' argv < <(exec_argv "$2")
  (cd / && exec "${argv[@]}") </dev/null >"$work/$name.log" 2>&1 &
  pid=$!
}

# disc_shown WINDOW: waits until the video area (above the bar) shows the fixture's red or blue;
# prints the share of those colours.
disc_shown() {
  local id=$1 w h seen=""
  read -r w h < <(client_size "$id")
  for _ in $(seq 100); do
    import -silent -window "$id" -depth 8 "$work/shot.ppm" 2>>"$work/import.log" || true
    seen=$(python3 - "$work/shot.ppm" $((h - 41)) <<'PY' || true
import sys
data = open(sys.argv[1], "rb").read()
parts, pos = [], 0
while len(parts) < 4:  # magic, width, height, maxval
    while data[pos:pos + 1].isspace(): pos += 1
    end = pos
    while not data[end:end + 1].isspace(): end += 1
    parts.append(data[pos:end]); pos = end
pos += 1
if parts[0] != b"P6" or parts[3] != b"255":
    sys.exit("not an 8-bit PPM")
width, height, area = int(parts[1]), int(parts[2]), min(int(sys.argv[2]), int(parts[2]))
pixels = data[pos:pos + width * area * 3]
hits = sum(1 for i in range(0, len(pixels), 3 * 7)
           if (pixels[i] > 150 and pixels[i + 1] < 90 and pixels[i + 2] < 90)
           or (pixels[i + 2] > 150 and pixels[i] < 90 and pixels[i + 1] < 90))
print(f"{hits / max(1, len(pixels) // (3 * 7)):.2f}")
PY
)
    python3 -c "import sys; sys.exit(0 if float('${seen:-0}') >= 0.25 else 1)" && { echo "$seen"; return 0; }
    sleep 0.1
  done
  echo "${seen:-none}"
  return 1
}

# --- per-user install: the settings file is written beside the installed executable ---
if runs installed; then
start per-user
id=$(main_window) || fail "per-user: no window appeared"
# The menu entry's StartupWMClass lets a desktop tie the window to the entry.
xprop -id "$id" WM_CLASS | grep -q '"cordalune"' || fail "per-user: WM_CLASS is $(xprop -id "$id" WM_CLASS)"
click_close "$id"
wait_exit "$pid" || fail "per-user: Close did not end the program"
[ -f "$programdir/Cordalune.ini" ] || fail "per-user: no Cordalune.ini in the program folder"
grep -qx "DVDDirectory=$programdir/" <(tr -d '\r' <"$programdir/Cordalune.ini") ||
  fail "per-user: DVDDirectory is not the program folder: $(cat "$programdir/Cordalune.ini")"
for stray in "$prefix/bin/Cordalune.ini" /Cordalune.ini; do
  [ ! -e "$stray" ] || fail "per-user: settings written to $stray"
done
echo "ok: per-user install starts from its menu entry and keeps Cordalune.ini in $programdir"
fi

# --- Play on a disc folder: the message box with the path, then the disc's picture ---
if [ -n "$disc" ] && runs play; then
  printf '[Option]\nDVDDirectory=%s/\n' "$disc" >"$programdir/Cordalune.ini"
  start play
  id=$(main_window) || fail "play: no window appeared"
  click_play "$id"
  box=$(wait_window cordalune) || fail "play: Play showed no message box with the directory"
  press_return "$box"
  # The disc is read by the reader process installed beside the program. Looked for while the
  # disc plays: the fixture's six seconds can be over by the time a loaded machine has taken the
  # screenshots below, and the reader ends with the disc.
  for _ in $(seq 100); do
    readers=$(ps -o args= --ppid "$pid" || true)
    grep -qF "$programdir/cordalune-reader " <<<"$readers" && break
    sleep 0.05
  done
  seen=$(disc_shown "$id") || fail "play: the video area never showed the disc (share of red or blue: $seen)"
  grep -qF "$programdir/cordalune-reader " <<<"$readers" || fail "play: the disc is not read by $programdir/cordalune-reader (children: $readers)"
  # The build's own sound-only SDL, where it made one, is installed beside the program and is the
  # one loaded (by now: it loads while the box is up), not the system's.
  if [ -f "$build/libSDL2-2.0.so.0" ]; then
    [ -f "$programdir/libSDL2-2.0.so.0" ] || fail "play: the build's own SDL is not installed beside the program"
    sdl=$(grep -F 'libSDL2' "/proc/$pid/maps" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; print }' | sort -u || true)
    grep -qF "$(readlink -f "$programdir")/libSDL2-2.0.so.0" <<<"$sdl" || fail "play: the program loaded another SDL than the one beside it: ${sdl:-none}"
  fi
  click_close "$id"
  wait_exit "$pid" || fail "play: Close did not end the program"
  grep -qx "DVDDirectory=$disc/" <(tr -d '\r' <"$programdir/Cordalune.ini") ||
    fail "play: the disc folder was not kept: $(cat "$programdir/Cordalune.ini")"
  echo "ok: Play shows the disc in the video area (share of its colours: $seen), read by the installed cordalune-reader"
fi

# --- SIGINT before any Play (Ctrl+C in a terminal): closes as Close does, settings written ---
if runs installed; then
rm -f "$programdir/Cordalune.ini"
start sigint
id=$(main_window) || fail "sigint: no window appeared"
kill -INT "$pid"
wait_exit "$pid" || fail "sigint: SIGINT did not end the program"
rc=$(exit_status "$pid")
[ "$rc" -eq 0 ] || fail "sigint: the program ended with status $rc"
grep -qx "DVDDirectory=$programdir/" <(tr -d '\r' <"$programdir/Cordalune.ini" 2>/dev/null) ||
  fail "sigint: the settings were not written"
echo "ok: SIGINT before Play closes the program and writes the settings"
fi

if [ -n "$disc" ]; then
  root=$(dirname "$disc")
  if runs open-with; then
  # --- the Exec line with a disc's root folder (what a file manager passes for an inserted
  # disc): Play's message box names its VIDEO_TS, the disc plays; then SIGTERM (a logout) closes
  # the program as Close does, the folder kept ---
  rm -f "$programdir/Cordalune.ini"
  start_with open-with "$root"
  id=$(main_window) || fail "open-with: no window appeared"
  box=$(wait_window cordalune) || fail "open-with: no message box with the directory"
  press_return "$box"
  seen=$(disc_shown "$id") || fail "open-with: the video area never showed the disc (share of red or blue: $seen)"
  kill -TERM "$pid"
  wait_exit "$pid" || fail "open-with: SIGTERM did not end the playing program"
  rc=$(exit_status "$pid")
  [ "$rc" -eq 0 ] || fail "open-with: after SIGTERM the program ended with status $rc"
  grep -qx "DVDDirectory=$disc/" <(tr -d '\r' <"$programdir/Cordalune.ini" 2>/dev/null) ||
    fail "open-with: the disc folder was not kept: $(cat "$programdir/Cordalune.ini" 2>/dev/null)"
  echo "ok: the Exec line with the disc's root plays it (share of its colours: $seen); SIGTERM closes it cleanly"
  fi

  # --- the Exec line with a disc image and with a loop device holding it (a drive): each plays
  # as it is, and is what the settings keep ---
  if { runs image || runs drive; } && command -v genisoimage >/dev/null; then
    image="$work/disc image.iso"
    genisoimage -quiet -dvd-video -o "$image" "$root" 2>"$work/genisoimage.log" || fail "genisoimage failed"
    discs=() loop=""
    if runs image; then discs+=("$image"); fi
    if runs drive; then
      loop=$(losetup --find --show --read-only "$image" 2>/dev/null || true)
      if [ -n "$loop" ]; then
        discs+=("$loop")
      elif [ "$share" = drive ]; then
        echo "SKIP: no loop device here"
        exit 77
      else
        echo "note: no loop device here; the drive case is left out"
      fi
    fi
    for whole in "${discs[@]}"; do
      rm -f "$programdir/Cordalune.ini"
      start_with whole-disc "$whole"
      id=$(main_window) || fail "whole disc $whole: no window appeared"
      box=$(wait_window cordalune) || fail "whole disc $whole: no message box with its name"
      press_return "$box"
      seen=$(disc_shown "$id") || fail "whole disc $whole: the video area never showed the disc (share of red or blue: $seen)"
      kill -TERM "$pid"
      wait_exit "$pid" || fail "whole disc $whole: SIGTERM did not end the program"
      grep -qxF "DVDDirectory=$whole" <(tr -d '\r' <"$programdir/Cordalune.ini" 2>/dev/null) ||
        fail "whole disc $whole: not kept: $(cat "$programdir/Cordalune.ini" 2>/dev/null)"
      echo "ok: the Exec line with $whole plays it (share of its colours: $seen)"
    done
    if [ -n "$loop" ]; then losetup --detach "$loop" && loop=""; fi
  elif [ "$share" = image ] || [ "$share" = drive ]; then
    echo "SKIP: genisoimage is not installed (scripts/setup installs it)"
    exit 77
  elif runs image; then
    echo "note: genisoimage is not installed; the disc image cases are left out"
  fi

  if runs play; then
  # --- SIGTERM while Play's message box is open: the box's own event loop must not keep the
  # program alive ---
  rm -f "$programdir/Cordalune.ini"
  start_with modal "$root"
  wait_window cordalune >/dev/null || fail "modal: no message box with the directory"
  kill -TERM "$pid"
  wait_exit "$pid" || fail "modal: SIGTERM did not end the program while its message box was open"
  rc=$(exit_status "$pid")
  [ "$rc" -eq 0 ] || fail "modal: after SIGTERM the program ended with status $rc"
  grep -qx "DVDDirectory=$disc/" <(tr -d '\r' <"$programdir/Cordalune.ini" 2>/dev/null) ||
    fail "modal: the settings were not written"
  echo "ok: SIGTERM with a message box open closes the program and writes the settings"
  fi
fi

if ! runs installed; then
  exit 0
fi

# --- what is no disc: a message and a non-zero exit before the main window. Started as the
# desktop starts it, with no terminal at either end, the message also comes as a message box ---
touch "$work/film.iso" # named as an image, but it holds no file system
for arg in "$work/film.iso" "--no-such-option"; do
  start_with refused "$arg"
  box=$(wait_window cordalune) || fail "refused: '$arg' showed no message box"
  [ -z "$(xdotool search --name '^Form1$' 2>/dev/null || true)" ] || fail "refused: '$arg' opened the main window"
  press_return "$box"
  wait_exit "$pid" || fail "refused: '$arg' left the program running"
  rc=$(exit_status "$pid")
  [ "$rc" -ne 0 ] || fail "refused: '$arg' ended with status 0"
  case $arg in
    *.iso) grep -q "$work/film.iso is neither a folder nor a disc image" "$work/refused.log" || fail "refused: no message for the empty image: $(cat "$work/refused.log")" ;;
    *) grep -q "unknown option" "$work/refused.log" || fail "refused: no message for '$arg': $(cat "$work/refused.log")" ;;
  esac
done
echo "ok: a file that is no disc image and an unknown option are refused with a message before any window"

# --- --help and --version: standard output, status 0, no display needed ---
for arg in --help --version; do
  out=$(env -u DISPLAY QT_QPA_PLATFORM= "$prefix/bin/cordalune" "$arg" 2>"$work/info.log") || fail "$arg ended with a non-zero status"
  case $arg in
    --help) grep -q "^usage: cordalune" <<<"$out" || fail "--help printed: $out" ;;
    --version) grep -qx "Cordalune [0-9][0-9.]*" <<<"$out" || fail "--version printed: $out" ;;
  esac
done
echo "ok: --help and --version answer on standard output without a display"

# --- a program folder the user cannot write (a system-wide install): reported at exit ---
rm -f "$programdir/Cordalune.ini"
chmod -R a-w "$programdir"
runner=()
if [ "$(id -u)" -eq 0 ]; then
  # Root writes anywhere; the ordinary user of a system-wide install is played by nobody.
  command -v setpriv >/dev/null || { echo "ok (read-only case skipped: no setpriv to leave root)"; exit 0; }
  runner=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work" XDG_RUNTIME_DIR=)
fi
start read-only "${runner[@]}"
id=$(main_window) || fail "read-only: no window appeared"
click_close "$id"
box=$(wait_window cordalune) || fail "read-only: the refused settings write was not reported"
press_return "$box"
wait_exit "$pid" || fail "read-only: the program did not end after the report"
[ ! -e "$programdir/Cordalune.ini" ] || fail "read-only: a settings file appeared in the read-only folder"
echo "ok: a read-only program folder gets the refused write reported at exit"
