#!/usr/bin/env python3
"""Seed corpus for subpicture_fuzz: the whole subpicture units of the authored fixtures.

    subpicture_seeds.py FIXTURES_DIR OUT_DIR

Walks every VOB's packs, joins the private-stream-1 payloads of each subpicture stream
(sub-stream 0x20-0x3F) into units by the size in their first two bytes, and writes each
distinct unit once, after a first byte that the fuzz target uses to place a highlight.
"""

import hashlib
import os
import sys

import seedfolders

SECTOR = 2048


def payloads(data):
    """(sub-stream, payload) of every subpicture packet, in order."""
    for s in range(len(data) // SECTOR):
        p = data[s * SECTOR:(s + 1) * SECTOR]
        if p[:4] != b"\x00\x00\x01\xba":
            continue
        at = 14 + (p[13] & 7)
        while at + 6 <= len(p) and p[at:at + 3] == b"\x00\x00\x01":
            sid, length = p[at + 3], int.from_bytes(p[at + 4:at + 6], "big")
            body = p[at + 6:at + 6 + length]
            if sid == 0xBD and len(body) > 3 and (body[0] & 0xC0) == 0x80:
                start = 3 + body[2]
                if start < len(body) and 0x20 <= body[start] <= 0x3F:
                    yield body[start], body[start + 1:]
            at += 6 + length


def main():
    fixtures, out = seedfolders.arguments(__doc__)
    seen = set()
    for name, vob, data in seedfolders.fixture_vobs(fixtures):
        pending = {}
        for stream, chunk in payloads(data):
            unit = pending.get(stream, b"") + chunk
            if len(unit) >= 2 and len(unit) >= int.from_bytes(unit[:2], "big"):
                size = int.from_bytes(unit[:2], "big")
                whole, unit = unit[:size], b""
                digest = hashlib.sha1(whole).hexdigest()[:12]
                if size > 4 and digest not in seen:
                    seen.add(digest)
                    with open(os.path.join(out, f"{name}-{vob}-{stream:02x}-{digest}"), "wb") as f:
                        f.write(bytes([0x35]) + whole)
            pending[stream] = unit
    print(f"{len(seen)} units")
    return 0


if __name__ == "__main__":
    sys.exit(main())
