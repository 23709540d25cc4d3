#!/usr/bin/env python3
"""Every GoogleTest case CTest knows runs with the environment the suite gives them.

    case_environment_check.py CTEST BUILD_DIR NAME=VALUE...

Reads the build's test list (`ctest --show-only=json-v1`) and fails, naming them, when a case that
came from a test executable's own list (those carry GoogleTest's skip expression) lacks any of
the NAME=VALUE pairs in its ENVIRONMENT, or when there are no such cases at all.
"""

import json
import subprocess
import sys

SKIP_EXPRESSION = "\\[  SKIPPED \\]"


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    ctest, build, wanted = sys.argv[1], sys.argv[2], sys.argv[3:]
    listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, check=True, stdout=subprocess.PIPE,
                             text=True).stdout
    cases = 0
    lacking = []
    for test in json.loads(listing)["tests"]:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        if SKIP_EXPRESSION not in properties.get("SKIP_REGULAR_EXPRESSION", []):
            continue
        cases += 1
        missing = [pair for pair in wanted if pair not in properties.get("ENVIRONMENT", [])]
        if missing:
            lacking.append(f"{test['name']}: no {', '.join(missing)}")
    if not cases:
        print("no GoogleTest cases found in the test list", file=sys.stderr)
        return 1
    for line in lacking[:20]:
        print(line, file=sys.stderr)
    if lacking:
        print(f"{len(lacking)} of {cases} cases lack the environment", file=sys.stderr)
        return 1
    print(f"{cases} cases, each with {' '.join(wanted)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
