#!/usr/bin/env bash
# Compares the two ways of running Basic on random programs: each program of
# scripts/pathfuzz.py runs in basicrun as usual (typed code) and with -tree (every
# statement as its tree), and the two outputs must be the same: results, prints, errors
# and what an error left behind. A program that differs is kept in OUT (default
# /tmp/pathfuzz) with both outputs.
# With --alloc, allocation failures instead: each program is one test (pathfuzz.py
# --case), run as a tree for its result, then as a case of basicrun -check
# -alloc-fail-run on typed code, which fails each allocation of the run in turn and wants
# every failure reported as the error it is (the test's Try lets it go), nothing leaked
# and the next run right. A program that fails is kept in OUT (default /tmp/allocfuzz)
# with basicrun's report.
# Usage: scripts/pathfuzz.sh [--alloc] [COUNT [SEED]] (COUNT programs, default 100, from
# SEED, default the time). Runs on a copy of basicrun, so that a build meanwhile changes
# nothing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export OV_ARCH=${OV_ARCH:-x86_64}
source "$here/wine-env.sh"
mode=compare
if [ "${1:-}" = --alloc ]; then
  mode=alloc
  shift
fi
count=${1:-100}
seed=${2:-$(date +%s)}
if [ $mode = alloc ]; then out=${OUT:-/tmp/allocfuzz}; else out=${OUT:-/tmp/pathfuzz}; fi
bash "$here/build.sh" basicrun >/dev/null
mkdir -p "$out"
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
cp -r "$OV_BUILD_DIR/bin/." "$bin/"
echo "pathfuzz ($mode): $count programs from seed $seed, what fails kept in $out"
# One run of program $1's procedure $2 (further arguments go to basicrun first). A tree
# runs the loops far slower: each side gets its own minute.
run() {
  local f=$1 proc=$2
  shift 2
  timeout 60 "$OV_WINE" "$bin/basicrun.exe" "$@" "$f" "$proc" 2>&1 | tr -d '\r'
  if [ "${PIPESTATUS[0]}" = 124 ]; then echo "(out of time)"; fi
  return 0
}
compare() {
  local s=$1 f="$out/p$1.bas" a b
  python3 "$here/pathfuzz.py" "$s" >"$f"
  a=$(run "$f" Main)
  b=$(run "$f" Main -tree)
  # (A run that Wine failed to start, on a loaded machine, prints nothing: a difference is
  # looked at again before it counts.)
  if [ "$a" != "$b" ] && [[ "$a$b" != *"(out of time)"* ]]; then
    a=$(run "$f" Main)
    b=$(run "$f" Main -tree)
  fi
  if [ "$a" = "$b" ]; then
    rm -f "$f"
  elif [[ "$a$b" == *"(out of time)"* ]]; then
    # A program whose loops the tree could not finish in its minute says nothing.
    rm -f "$f"
    echo "out of time (not compared): seed $s"
  else
    printf '%s\n' "$a" >"$out/p$s.typed"
    printf '%s\n' "$b" >"$out/p$s.tree"
    echo "differs: $f (diff $out/p$s.typed $out/p$s.tree)"
  fi
}
alloc() {
  local s=$1 f="$out/a$1.bas" want report
  python3 "$here/pathfuzz.py" "$s" --case >"$f"
  want=$(run "$f" T0 -tree | sed -n 's/^result: //p')
  # (A test whose loop ran out of time as a tree, or a program that did not start: no case.)
  if [ -z "$want" ]; then
    rm -f "$f"
    return
  fi
  printf "' expect: %s\n" "$want" >>"$f"
  if report=$(set -o pipefail; timeout 600 "$OV_WINE" "$bin/basicrun.exe" -check -alloc-fail-run "$f" 2>&1 | tr -d '\r'); then
    rm -f "$f"
  else
    printf '%s\n' "$report" >"$out/a$s.report"
    echo "fails: $f ($out/a$s.report)"
  fi
}
export -f run compare alloc
export here out bin OV_WINE
seq "$seed" $((seed + count - 1)) | xargs -P "${OV_JOBS:-$(nproc)}" -I{} bash -c "$mode {}"
echo "pathfuzz: done"
