#!/usr/bin/env python3
"""Seed corpus for psdemux_fuzz, cut from the authored fixtures' VOBs.

    psdemux_seeds.py FIXTURES_DIR OUT_DIR

Each seed is one sector, or a run of four, of a real VOB: a few of every kind of pack the
fixtures hold (NAV, video, AC-3, MPEG audio, LPCM, subpicture, padding), so that the fuzzer
starts from every branch of the parser.
"""

import os
import sys

import seedfolders

SECTOR = 2048
PER_KIND = 3


def kind_of(sector):
    """The first packet's stream id (and sub-stream byte for private stream 1)."""
    if sector[:4] != b"\x00\x00\x01\xba" or len(sector) < 24:
        return "other"
    at = 14 + (sector[13] & 7)
    if sector[at:at + 3] != b"\x00\x00\x01":
        return "other"
    sid = sector[at + 3]
    if sid == 0xBB:
        return "nav"
    if sid == 0xBD:
        header = sector[at + 8] if at + 8 < len(sector) else 0
        sub_at = at + 9 + header
        return f"bd-{sector[sub_at]:02x}" if sub_at < len(sector) else "bd"
    return f"{sid:02x}"


def main():
    fixtures, out = seedfolders.arguments(__doc__)
    taken = {}
    for name, vob, data in seedfolders.fixture_vobs(fixtures):
        for s in range(len(data) // SECTOR):
            sector = data[s * SECTOR:(s + 1) * SECTOR]
            kind = kind_of(sector)
            if taken.get(kind, 0) >= PER_KIND:
                continue
            taken[kind] = taken.get(kind, 0) + 1
            base = f"{name}-{vob}-{s}-{kind}"
            with open(os.path.join(out, base), "wb") as f:
                f.write(sector)
            with open(os.path.join(out, base + "-run4"), "wb") as f:
                f.write(data[s * SECTOR:(s + 4) * SECTOR])
    print(f"{sum(taken.values()) * 2} seeds: " + ", ".join(f"{k} {v}" for k, v in sorted(taken.items())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
