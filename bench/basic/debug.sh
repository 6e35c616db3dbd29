#!/usr/bin/env bash
# What an attached debugger costs: the Basic programs of ours/ run by basicrun.exe under
# Wine detached, then with `-debug attach` (no stop points), `-debug idle` (a breakpoint
# in a procedure that never runs) and `-debug false:HOT` (a breakpoint whose condition is
# never true on the first statement of the hot procedure: Fib for the fib programs, Add2
# for calls, else Main), and `-debug traps` (no stop points, both exception traps on).
# Prints each mode's best run in ms and its ratio to the detached run. attach, idle and
# traps should stay within noise of the detached run.
# Usage: bash bench/basic/debug.sh [-n RUNS] [build dir] [program...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=5
if [ "${1:-}" = -n ]; then runs=$2; shift 2; fi
source "$root/scripts/wine-env.sh"
build=${1:-$OV_BUILD_DIR}
[ $# -gt 0 ] && shift
runner=$build/bin/basicrun.exe
[ -f "$runner" ] || { echo "no $runner: build first (bash scripts/build.sh)"; exit 1; }
bash "$root/scripts/setup-prefix.sh" >/dev/null
source "$root/scripts/session.sh"
ov_session_start >/dev/null
trap 'ov_session_stop' EXIT

programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(fib30 calls formod dblloop intloop floatloop sieve mefield strings sort3000)
field() { sed -n "s/^$1[: ]*//p" | tr -d '\r' | head -1; }
best() { tr ' ' '\n' | grep . | sort -n | head -1; }

printf '%-10s %9s %9s %6s %9s %6s %9s %6s %9s %6s\n' program detached attach ratio idle ratio false ratio traps ratio
for name in "${programs[@]}"; do
  case $name in fib*) hot=Fib ;; calls) hot=Add2 ;; *) hot=Main ;; esac
  modes=(none attach idle "false:$hot" traps)
  declare -A ms=()
  for ((run = 1; run <= runs; run++)); do
    for m in "${modes[@]}"; do
      if [ "$m" = none ]; then args=(); else args=(-debug "$m"); fi
      out=$("$OV_WINE" "$runner" -time "${args[@]}" "$here/ours/$name.bas" Main 2>&1 || true)
      ms[$m]="${ms[$m]:-} $(echo "$out" | field elapsed_ms)"
    done
  done
  d=$(echo "${ms[none]}" | best)
  line=$(printf '%-10s %9s' "$name" "$d")
  for m in attach idle "false:$hot" traps; do
    t=$(echo "${ms[$m]}" | best)
    line="$line $(awk -v t="$t" -v d="$d" 'BEGIN { if (d < 0.1) d = 0.1; printf "%9s %6.2f", t, t / d }')"
  done
  echo "$line"
  unset ms
done
