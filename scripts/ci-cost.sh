#!/usr/bin/env bash
# One CI run, phase by phase, with what each phase cost: install, the x86_64 build, the
# x86_64 tests, the i686 build, the lane's chroot and the lane's tests. At the end a table
# gives each phase's wall time and CPU time (user + system of every process it waited for:
# compilers, linkers, Wine and the programs under test), and, for each test phase, the
# ten test programs that took longest (CTest's own timing, from the phase's
# Testing/Temporary/LastTest.log). scripts/check.sh (and so .ci/run) runs this; the exit
# status is the run's. A failed build stops the run; failed tests do not (the lane still
# runs). OV_COST_PHASES (default: all six) names the phases to run, e.g. "x86_64-tests";
# extra arguments go to ctest in both test phases (e.g. -R ovutil).
#
# Two phases run beside others, as the table says: the suite's tests wait on windows,
# timers and other processes most of the time (on two cores the processors stood idle
# for two thirds of the phase), so the i686 tree builds beside them at the lowest
# priority; and the lane's chroot, made from the network and the disk, beside the builds.
# The total is the run's own wall time, less than the phases' sum.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
phases=${OV_COST_PHASES:-"install i686-build x86_64-build x86_64-tests chroot lane32-tests"}
tops=()
status=0

# Sets cpu_now to the children's user and system seconds so far (bash's own account of
# the processes it waited for). `times` runs in this shell, not in a subshell, which
# would count its own children only.
tfile=$(mktemp)
rows=$(mktemp -d)
trap 'rm -rf "$tfile" "$tfile".* "$rows"' EXIT
children_cpu() {
  local f=$tfile.$BASHPID  # one file a shell: a phase beside others measures itself at once
  times >"$f"
  cpu_now=$(tail -1 "$f" | awk '{
    s = 0
    for (i = 1; i <= NF; i++) { m = $i; sub(/s$/, "", m); split(m, p, "m"); s += p[1] * 60 + p[2] }
    printf "%.1f", s
  }')
  rm -f "$f"
}

# The ten longest tests of the last ctest run in build tree $1: the logs of its sides
# when the run was split (session.sh's ov_ctest_sides), else the tree's own.
slowest_tests() {
  local logs=("$1"/ctest-sides/*/Testing/Temporary/LastTest.log)
  [ -f "${logs[0]}" ] || logs=("$1/Testing/Temporary/LastTest.log")
  [ -f "${logs[0]}" ] || { echo "    (no ${logs[0]})"; return; }
  awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 }
       /^Test time = / && name != "" { printf "%10.1f s  %s\n", $4, name; name = "" }' "${logs[@]}" |
    sort -rn | head -10
}

# phase <name> <note> <command...>: runs it when the name is among $phases, and records
# its cost in its row of the table (a file, so that a phase run in a background subshell
# records it too); note says what it ran beside.
phase() {
  local name=$1 note=$2 t0 c0 rc
  shift 2
  case " $phases " in *" $name "*) ;; *) return 0 ;; esac
  echo "ci-cost: --- $name"
  t0=$(date +%s.%N)
  children_cpu
  c0=$cpu_now
  "$@"
  rc=$?
  children_cpu
  local wall cpu
  wall=$(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.0f", b - a }')
  cpu=$(awk -v a="$c0" -v b="$cpu_now" 'BEGIN { printf "%.0f", b - a }')
  printf '%-14s %8s s %8s s  %s%s\n' "$name" "$wall" "$cpu" "$([ $rc = 0 ] && echo ok || echo "FAILED ($rc)")" \
    "${note:+ ($note)}" >"$rows/$name"
  [ $rc = 0 ] || status=1
  return $rc
}

# beside <name> <note> <command...>: the phase in the background; its process id in beside_pid.
beside() {
  beside_pid=
  case " $phases " in *" $1 "*) ;; *) return 0 ;; esac
  phase "$@" &
  beside_pid=$!
}

# joined <pid>: waits for a phase started by beside; fails, and fails the run, when it did.
joined() {
  [ -n "$1" ] || return 0
  wait "$1" && return 0
  status=1
  return 1
}

ctest_args=("$@")

run() {
  phase install "" bash "$here/install-deps.sh" || return
  # Asked once the install has run: on a new machine the 32-bit Wine comes with it. The
  # lane runs natively where the host runs 32-bit programs, unless OV_LANE32_EMULATE=1
  # (scripts/lane32.sh decides the same way).
  local lane_native=0 chroot_pid= i686_pid=
  if [ "${OV_LANE32_EMULATE:-0}" != 1 ] && /usr/lib/wine/wine --version >/dev/null 2>&1; then
    lane_native=1
  fi
  if [ $lane_native = 0 ]; then
    beside chroot "beside the builds" env OV_LANE32_STAGE=setup bash "$here/lane32.sh"
    chroot_pid=$beside_pid
  fi
  if ! phase x86_64-build "" env OV_ARCH=x86_64 OV_BUILD_DIR="$root/build-x86_64" bash "$here/build.sh"; then
    joined "$chroot_pid"
    return 1
  fi
  beside i686-build "beside the x86_64 tests, at the lowest priority" \
    nice -n 19 env OV_ARCH=i686 OV_BUILD_DIR="$root/build-i686" OV_TESTS=lane32 bash "$here/build.sh"
  i686_pid=$beside_pid
  if phase x86_64-tests "" env OV_ARCH=x86_64 OV_BUILD_DIR="$root/build-x86_64" OV_SKIP_BUILD=1 \
       bash "$here/test.sh" "${ctest_args[@]}"; [[ " $phases " == *" x86_64-tests "* ]]; then
    tops+=("x86_64-tests" "$(slowest_tests "$root/build-x86_64")")
  fi
  joined "$i686_pid" || { joined "$chroot_pid"; return 1; }
  joined "$chroot_pid" || return 1
  if phase lane32-tests "" env OV_BUILD_DIR="$root/build-i686" OV_SKIP_BUILD=1 \
       bash "$here/lane32.sh" "${ctest_args[@]}"; [[ " $phases " == *" lane32-tests "* ]]; then
    tops+=("lane32-tests" "$(slowest_tests "$root/build-i686")")
  fi
}

start=$(date +%s)
children_cpu
c_start=$cpu_now
run
children_cpu
echo
echo "ci-cost: phase           wall        CPU"
for name in install chroot x86_64-build i686-build x86_64-tests lane32-tests; do
  [ -f "$rows/$name" ] && printf '  %s\n' "$(cat "$rows/$name")"
done
awk -v a="$start" -v b="$(date +%s)" -v c="$c_start" -v d="$cpu_now" \
  'BEGIN { printf "  %-14s %8.0f s %8.0f s  (%.1f CPU-minutes)\n", "total", b - a, d - c, (d - c) / 60 }'
for ((i = 0; i < ${#tops[@]}; i += 2)); do
  echo "ci-cost: the ten longest tests of ${tops[i]}"
  echo "${tops[i + 1]}"
done
exit $status
