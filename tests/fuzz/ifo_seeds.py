#!/usr/bin/env python3
"""Seed corpus for ifo_fuzz, made from the authored fixtures' information files.

    ifo_seeds.py FIXTURES_DIR OUT_DIR

One seed per fixture: four bytes (big-endian) giving the length of its VIDEO_TS.IFO, that file,
then its VTS_01_0.IFO (tests/fuzz/ifocheck.h reads them back into a folder).
"""

import os
import struct
import sys

import seedfolders


def main():
    fixtures, out = seedfolders.arguments(__doc__)
    made = 0
    for root, _dirs, files in sorted(os.walk(fixtures)):
        if "VIDEO_TS.IFO" not in files or "VTS_01_0.IFO" not in files:
            continue
        with open(os.path.join(root, "VIDEO_TS.IFO"), "rb") as f:
            vmg = f.read()
        with open(os.path.join(root, "VTS_01_0.IFO"), "rb") as f:
            vts = f.read()
        folder = os.path.dirname(root) if os.path.basename(root) == "VIDEO_TS" else root
        name = os.path.relpath(folder, fixtures).replace(os.sep, "-")
        with open(os.path.join(out, name), "wb") as f:
            f.write(struct.pack(">I", len(vmg)) + vmg + vts)
        made += 1
    print(f"{made} seeds in {out}")
    return 0 if made else 1


if __name__ == "__main__":
    sys.exit(main())
