#!/usr/bin/env python3
"""Makes the damaged-disc corpus from the authored fixtures.

    make_damaged.py FIXTURES_DIR OUT_DIR [SEED]

FIXTURES_DIR holds NAME/VIDEO_TS for the authored folders (plain, basic); every case becomes
OUT_DIR/CASE/VIDEO_TS. The damage is random but drawn from SEED, so a failing case can be made
again byte for byte; OUT_DIR/manifest.txt says what each case got (sector numbers, offsets).
OUT_DIR/stamp is written last, so a half-made corpus is never taken for a whole one.

A VOB that is a FIFO is not made here: anything that walks the build tree (grep -r, an indexer)
would block on it. The test makes that one in a temporary directory.
"""

import os
import random
import shutil
import stat
import sys

SECTOR = 2048


def sectors(path):
    return os.path.getsize(path) // SECTOR


def copy_fixture(fixtures, name, out, case):
    target = os.path.join(out, case, "VIDEO_TS")
    shutil.copytree(os.path.join(fixtures, name, "VIDEO_TS"), target)
    return target


def truncate(path, size):
    with open(path, "r+b") as f:
        f.truncate(size)


def flip_bits(path, sector_numbers, flips_per_sector, rng, first_byte=0):
    """Flips `flips_per_sector` random bits in each sector named, from `first_byte` of it on."""
    with open(path, "r+b") as f:
        for s in sector_numbers:
            f.seek(s * SECTOR)
            data = bytearray(f.read(SECTOR))
            for _ in range(flips_per_sector):
                at = rng.randrange(first_byte, len(data))
                data[at] ^= 1 << rng.randrange(8)
            f.seek(s * SECTOR)
            f.write(data)


def nav_sectors(path):
    """Sector numbers of the NAV packs: a pack header followed by the system header 00 00 01 BB."""
    found = []
    with open(path, "rb") as f:
        s = 0
        while True:
            data = f.read(SECTOR)
            if len(data) < SECTOR:
                break
            if data[:4] == b"\x00\x00\x01\xba" and data[14:18] == b"\x00\x00\x01\xbb":
                found.append(s)
            s += 1
    return found


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    fixtures, out = sys.argv[1], sys.argv[2]
    seed = int(sys.argv[3]) if len(sys.argv) == 4 else 20261220
    rng = random.Random(seed)

    if os.path.exists(out):
        # Cases may hold unreadable files; make them removable first.
        for root, dirs, files in os.walk(out):
            for n in dirs + files:
                p = os.path.join(root, n)
                if not os.path.islink(p):
                    os.chmod(p, 0o755)
        shutil.rmtree(out)
    os.makedirs(out)
    manifest = []

    def note(case, text):
        manifest.append(f"{case}: {text}")

    # --- VOBs cut short, as by a copy that stopped or a disc read that gave up.
    d = copy_fixture(fixtures, "plain", out, "vob-cut-at-sector")
    vob = os.path.join(d, "VTS_01_1.VOB")
    n = sectors(vob)
    cut = rng.randrange(n // 4, 3 * n // 4)
    truncate(vob, cut * SECTOR)
    note("vob-cut-at-sector", f"VTS_01_1.VOB cut to {cut} of {n} sectors")

    d = copy_fixture(fixtures, "plain", out, "vob-cut-mid-sector")
    vob = os.path.join(d, "VTS_01_1.VOB")
    cut = rng.randrange(n // 4, 3 * n // 4) * SECTOR + rng.randrange(1, SECTOR)
    truncate(vob, cut)
    note("vob-cut-mid-sector", f"VTS_01_1.VOB cut to {cut} bytes ({cut / SECTOR:.2f} sectors)")

    d = copy_fixture(fixtures, "plain", out, "vob-cut-in-first-sector")
    vob = os.path.join(d, "VTS_01_1.VOB")
    cut = rng.randrange(1, SECTOR)
    truncate(vob, cut)
    note("vob-cut-in-first-sector", f"VTS_01_1.VOB cut to {cut} bytes")

    # --- Bit rot: random bits of random sectors, then only the NAV packs, which steer libdvdnav.
    d = copy_fixture(fixtures, "basic", out, "vob-bit-flips")
    vob = os.path.join(d, "VTS_01_1.VOB")
    n = sectors(vob)
    chosen = sorted(rng.sample(range(n), max(1, n // 25)))
    flip_bits(vob, chosen, 16, rng)
    note("vob-bit-flips", f"VTS_01_1.VOB: 16 bits flipped in each of {len(chosen)} of {n} sectors: {chosen}")

    d = copy_fixture(fixtures, "plain", out, "vob-nav-flips")
    vob = os.path.join(d, "VTS_01_1.VOB")
    navs = nav_sectors(vob)
    chosen = sorted(rng.sample(navs, max(1, len(navs) // 3)))
    # Past the pack and system headers: the PCI and DSI, sector pointers and all.
    flip_bits(vob, chosen, 24, rng, first_byte=0x26)
    note("vob-nav-flips", f"VTS_01_1.VOB: 24 bits flipped in {len(chosen)} of {len(navs)} NAV packs: {chosen}")

    d = copy_fixture(fixtures, "plain", out, "vob-zeroed-run")
    vob = os.path.join(d, "VTS_01_1.VOB")
    n = sectors(vob)
    first = rng.randrange(1, n // 2)
    count = rng.randrange(8, 40)
    with open(vob, "r+b") as f:
        f.seek(first * SECTOR)
        f.write(bytes(count * SECTOR))
    note("vob-zeroed-run", f"VTS_01_1.VOB: sectors {first}..{first + count - 1} zeroed (a ripper's unreadable area)")

    # --- The VMG's IFO. Each keeps its BUP unless the name says otherwise.
    d = copy_fixture(fixtures, "plain", out, "vmg-ifo-zeroed")
    ifo = os.path.join(d, "VIDEO_TS.IFO")
    with open(ifo, "r+b") as f:
        f.write(bytes(os.path.getsize(ifo)))
    note("vmg-ifo-zeroed", "VIDEO_TS.IFO all zero bytes, VIDEO_TS.BUP intact")

    d = copy_fixture(fixtures, "plain", out, "vmg-ifo-truncated")
    cut = rng.randrange(16, 512)
    truncate(os.path.join(d, "VIDEO_TS.IFO"), cut)
    note("vmg-ifo-truncated", f"VIDEO_TS.IFO cut to {cut} bytes, VIDEO_TS.BUP intact")

    d = copy_fixture(fixtures, "plain", out, "vmg-ifo-missing")
    os.remove(os.path.join(d, "VIDEO_TS.IFO"))
    note("vmg-ifo-missing", "VIDEO_TS.IFO removed, VIDEO_TS.BUP intact")

    d = copy_fixture(fixtures, "plain", out, "vmg-ifo-and-bup-zeroed")
    for name in ("VIDEO_TS.IFO", "VIDEO_TS.BUP"):
        p = os.path.join(d, name)
        with open(p, "r+b") as f:
            f.write(bytes(os.path.getsize(p)))
    note("vmg-ifo-and-bup-zeroed", "VIDEO_TS.IFO and VIDEO_TS.BUP all zero bytes")

    # --- A title set's IFO.
    d = copy_fixture(fixtures, "basic", out, "vts-ifo-missing")
    os.remove(os.path.join(d, "VTS_01_0.IFO"))
    note("vts-ifo-missing", "VTS_01_0.IFO removed, VTS_01_0.BUP intact")

    d = copy_fixture(fixtures, "basic", out, "vts2-ifo-and-bup-missing")
    os.remove(os.path.join(d, "VTS_02_0.IFO"))
    os.remove(os.path.join(d, "VTS_02_0.BUP"))
    note("vts2-ifo-and-bup-missing", "VTS_02_0.IFO and VTS_02_0.BUP removed (title 2 unplayable)")

    # --- VOBs that cannot be read at all.
    d = copy_fixture(fixtures, "plain", out, "vob-no-permission")
    os.chmod(os.path.join(d, "VTS_01_1.VOB"), 0)
    note("vob-no-permission", "VTS_01_1.VOB mode 000 (readable anyway when run as root)")

    d = copy_fixture(fixtures, "plain", out, "vob-is-directory")
    vob = os.path.join(d, "VTS_01_1.VOB")
    os.remove(vob)
    os.mkdir(vob)
    note("vob-is-directory", "VTS_01_1.VOB is a directory (unreadable even as root)")

    d = copy_fixture(fixtures, "plain", out, "vob-empty")
    truncate(os.path.join(d, "VTS_01_1.VOB"), 0)
    note("vob-empty", "VTS_01_1.VOB is an empty file")

    d = copy_fixture(fixtures, "basic", out, "menu-vob-empty")
    truncate(os.path.join(d, "VIDEO_TS.VOB"), 0)
    note("menu-vob-empty", "VIDEO_TS.VOB (the title menu first play jumps to) is an empty file")

    # --- Not a disc at all.
    d = os.path.join(out, "video-ts-no-dvd-files", "VIDEO_TS")
    os.makedirs(d)
    with open(os.path.join(d, "readme.txt"), "w") as f:
        f.write("not a disc\n")
    note("video-ts-no-dvd-files", "a VIDEO_TS directory holding only readme.txt")

    with open(os.path.join(out, "manifest.txt"), "w") as f:
        f.write(f"seed {seed}\n")
        f.write("\n".join(manifest) + "\n")
    with open(os.path.join(out, "stamp"), "w") as f:
        f.write(f"{seed}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
