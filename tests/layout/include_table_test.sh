#!/usr/bin/env bash
# scripts/include-table --check on small trees: each row is a tree (file:included header ...)
# and the status the check must give (1 for a circle).
set -u
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# name | expected status | files, each "path>include,include" (an empty include list allowed)
cases=(
  "two folders each way|1|a/x.cpp>b/y.h b/y.h>a/z.h a/z.h>"
  "three folders round|1|a/x.h>b/y.h b/y.h>c/z.h c/z.h>a/x.h"
  "parent and child folder|1|dvd/c.h>dvd/engine/e.h dvd/engine/e.cpp>dvd/err.h dvd/engine/e.h> dvd/err.h>"
  "a chain|0|a/x.cpp>b/y.h b/y.h>c/z.h c/z.h>"
  "header moved below both|0|dvd/c.h>dvd/error/err.h,dvd/engine/e.h dvd/engine/e.cpp>dvd/error/err.h dvd/engine/e.h> dvd/error/err.h>"
  "inside one folder only|0|a/x.cpp>a/y.h a/y.h>a/x.h a/x.h>"
  "a header not in the tree|0|a/x.cpp>b/missing.h b/y.h>a/x.h a/x.h>"
  "a circle through a build folder is not the tree's|0|a/x.cpp>b/y.h b/y.h> build/b/gen.cpp>a/x.h"
)

for row in "${cases[@]}"; do
  IFS='|' read -r name expected files <<<"$row"
  tree="$work/tree"
  rm -rf "$tree"
  mkdir -p "$tree"
  for entry in $files; do
    path=${entry%%>*}
    includes=${entry#*>}
    mkdir -p "$tree/$(dirname "$path")"
    : >"$tree/$path"
    IFS=',' read -ra list <<<"$includes"
    for header in "${list[@]}"; do
      [ -n "$header" ] && printf '#include "%s"\n' "$header" >>"$tree/$path"
    done
  done
  "$check" --check "$tree" >/dev/null 2>"$work/err"
  status=$?
  if [ "$status" != "$expected" ]; then
    echo "FAIL: $name: status $status, expected $expected" >&2
    cat "$work/err" >&2
    failed=1
  fi
done
exit $failed
