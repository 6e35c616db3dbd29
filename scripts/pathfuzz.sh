#!/usr/bin/env bash
# Compares the two ways of running Basic on random programs: each program of
# scripts/pathfuzz.py runs in basicrun as usual (typed code) and with -tree (every
# statement as its tree), and the two outputs must be the same: results, prints, errors
# and what an error left behind. A program that differs is kept in OUT (default
# /tmp/pathfuzz) with both outputs. Usage: scripts/pathfuzz.sh [COUNT [SEED]] (COUNT
# programs, default 100, from SEED, default the time). Runs on a copy of basicrun, so
# that a build meanwhile changes nothing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export OV_ARCH=${OV_ARCH:-x86_64}
source "$here/wine-env.sh"
count=${1:-100}
seed=${2:-$(date +%s)}
out=${OUT:-/tmp/pathfuzz}
bash "$here/build.sh" basicrun >/dev/null
mkdir -p "$out"
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
cp -r "$OV_BUILD_DIR/bin/." "$bin/"
echo "pathfuzz: $count programs from seed $seed, differences kept in $out"
# One run of program $1's Main (further arguments go to basicrun first). A tree runs the
# loops far slower: each side gets its own minute.
run() {
  local f=$1
  shift
  timeout 60 "$OV_WINE" "$bin/basicrun.exe" "$@" "$f" Main 2>&1 | tr -d '\r' || true
}
one() {
  local s=$1 f="$out/p$1.bas" a b
  python3 "$here/pathfuzz.py" "$s" >"$f"
  a=$(run "$f")
  b=$(run "$f" -tree)
  # (A run that Wine failed to start, on a loaded machine, prints nothing: a difference is
  # looked at again before it counts.)
  if [ "$a" != "$b" ]; then
    a=$(run "$f")
    b=$(run "$f" -tree)
  fi
  if [ "$a" = "$b" ]; then
    rm -f "$f"
  else
    printf '%s\n' "$a" >"$out/p$s.typed"
    printf '%s\n' "$b" >"$out/p$s.tree"
    echo "differs: $f (diff $out/p$s.typed $out/p$s.tree)"
  fi
}
export -f run one
export here out bin OV_WINE
seq "$seed" $((seed + count - 1)) | xargs -P "${OV_JOBS:-$(nproc)}" -I{} bash -c 'one {}'
echo "pathfuzz: done"
