#!/usr/bin/env bash
# Allocation failures in random programs: each test of scripts/pathfuzz.py (one per
# program) runs as a tree for its result, then as a case of basicrun -check
# -alloc-fail-run on typed code, which fails each allocation of the run in turn and
# wants every failure caught by the test's Try or reported as the error it is, nothing
# leaked and the next run right. A program that fails is kept in OUT (default
# /tmp/allocfuzz) with basicrun's report. Usage: scripts/allocfuzz.sh [COUNT [SEED]].
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export OV_ARCH=${OV_ARCH:-x86_64}
source "$here/wine-env.sh"
count=${1:-50}
seed=${2:-$(date +%s)}
out=${OUT:-/tmp/allocfuzz}
bash "$here/build.sh" basicrun >/dev/null
mkdir -p "$out"
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
cp -r "$OV_BUILD_DIR/bin/." "$bin/"
echo "allocfuzz: $count programs from seed $seed, failures kept in $out"
one() {
  set -o pipefail
  local s=$1 f="$out/a$1.bas" want report
  python3 "$here/pathfuzz.py" "$s" --case >"$f"
  want=$(timeout 60 "$OV_WINE" "$bin/basicrun.exe" -tree "$f" T0 2>&1 | tr -d '\r' | sed -n 's/^result: //p')
  # (A test whose loop ran out of time as a tree, or a program that did not start: no case.)
  if [ -z "$want" ]; then
    rm -f "$f"
    return
  fi
  printf "' expect: %s\n" "$want" >>"$f"
  if report=$(timeout 600 "$OV_WINE" "$bin/basicrun.exe" -check -alloc-fail-run "$f" 2>&1 | tr -d '\r'); then
    rm -f "$f"
  else
    printf '%s\n' "$report" >"$out/a$s.report"
    echo "fails: $f ($out/a$s.report)"
  fi
}
export -f one
export here out bin OV_WINE
seq "$seed" $((seed + count - 1)) | xargs -P "${OV_JOBS:-$(nproc)}" -I{} bash -c 'one {}'
echo "allocfuzz: done"
