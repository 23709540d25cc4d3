#!/usr/bin/env python3
"""Cuts the NAV packs of the authored fixtures' VOBs into navpack_fuzz seeds: the first few
NAV packs of every VOB (menus and titles, a still's and a playing VOBU's), one file each.

    navpack_seeds.py BUILD/fixtures OUTDIR
"""
import pathlib
import sys

SECTOR = 2048
PER_VOB = 4


def is_nav_pack(sector: bytes) -> bool:
    return (sector[0:4] == b"\x00\x00\x01\xba" and sector[0x26:0x2A] == b"\x00\x00\x01\xbf"
            and sector[0x2C] == 0 and sector[0x400:0x404] == b"\x00\x00\x01\xbf" and sector[0x406] == 1)


def main() -> int:
    fixtures, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    count = 0
    for vob in sorted(fixtures.glob("*/VIDEO_TS/*.VOB")):
        found = 0
        with vob.open("rb") as f:
            while found < PER_VOB:
                sector = f.read(SECTOR)
                if len(sector) < SECTOR:
                    break
                if is_nav_pack(sector):
                    name = f"{vob.parent.parent.name}-{vob.stem}-{found}"
                    (out / name).write_bytes(sector)
                    found += 1
                    count += 1
    print(f"{count} NAV packs into {out}")
    return 0 if count else 1


if __name__ == "__main__":
    sys.exit(main())
