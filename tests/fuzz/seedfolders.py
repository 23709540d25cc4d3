"""What the seed scripts share: their command line and the fixtures' disc folders.

    NAME_seeds.py FIXTURES_DIR OUT_DIR
"""

import os
import sys


def arguments(usage):
    """FIXTURES_DIR and OUT_DIR from the command line, OUT_DIR made; with any other number of
    arguments, `usage` on stderr and exit status 2."""
    if len(sys.argv) != 3:
        print(usage, file=sys.stderr)
        sys.exit(2)
    fixtures, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    return fixtures, out


def fixture_vobs(fixtures):
    """(fixture name, VOB file name, its bytes) of every VOB in FIXTURES_DIR/*/VIDEO_TS, both in
    name order."""
    for name in sorted(os.listdir(fixtures)):
        folder = os.path.join(fixtures, name, "VIDEO_TS")
        if not os.path.isdir(folder):
            continue
        for vob in sorted(f for f in os.listdir(folder) if f.upper().endswith(".VOB")):
            with open(os.path.join(folder, vob), "rb") as f:
                yield name, vob, f.read()
