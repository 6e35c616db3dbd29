#!/usr/bin/env bash
# Compile time against source size: generated files of straight assignments, one-line
# Ifs and many small Functions at 10k, 100k and 1M lines (300,000 Functions for the last
# shape), compiled and run by basicrun.exe; prints the compile time and lines per second
# of each. Compiling must stay linear: the lines per second of one shape should not fall
# with its size by more than the machine's noise.
# Usage: bash bench/basic/scale.sh [build dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/scripts/wine-env.sh"
build=${1:-$OV_BUILD_DIR}
runner=$build/bin/basicrun.exe
[ -f "$runner" ] || { echo "no $runner: build first (bash scripts/build.sh)"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/ov-scale.XXXXXX")
trap 'rm -rf "$work"' EXIT

generate() {  # shape count file
  python3 - "$@" <<'PY'
import sys
shape, n, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
with open(path, "w") as f:
    if shape == "functions":
        for i in range(n):
            f.write("Function F%d() As Long\n  F%d = %d\nEnd Function\n" % (i, i, i))
        f.write("Sub Main()\n  Print F%d()\nEnd Sub\n" % (n - 1))
    else:
        f.write("Sub Main()\n  Dim a As Long\n  a = 0\n")
        for i in range(n):
            f.write("  a = a + %d\n" % (i % 7) if shape == "assignments" else "  If a < %d Then a = a + 1\n" % (i + 1))
        f.write("  Print a\nEnd Sub\n")
PY
}

printf '%-12s %9s %8s %12s %10s\n' shape size lines compile_ms lines/s
for shape in assignments ifs functions; do
  for n in 10000 100000 1000000; do
    [ "$shape" = functions ] && [ "$n" = 1000000 ] && n=300000
    file=$work/$shape$n.bas
    generate "$shape" "$n" "$file"
    lines=$(wc -l <"$file")
    out=$("$OV_WINE" "$runner" -time "$(winepath -w "$file" 2>/dev/null || echo "Z:$file")" 2>&1)
    ms=$(echo "$out" | tr -d '\r' | sed -n 's/^compile_ms: //p')
    [ -n "$ms" ] || { echo "$shape $n failed:"; echo "$out" | tail -5; exit 1; }
    printf '%-12s %9s %8s %12s %10s\n' "$shape" "$n" "$lines" "$ms" "$((lines * 1000 / (ms > 0 ? ms : 1)))"
  done
done
