#!/usr/bin/env bash
# Runs a Windows program in the project's Wine prefix (CTest's emulator).
#
# Under a full parallel suite Wine now and then fails to start a process at all: it exits
# non-zero within a moment having printed nothing, before the program's main ran (every
# test program prints something first). Such a start is tried once more, and said so on
# stderr; a program that ran and failed is never run again.
#
# A watchdog bounds the run: past OV_TEST_LIMIT seconds (set per test by the build, see
# ov_finish_tests), or when a test program printed googletest's closing summary and has
# not ended OV_EXIT_GRACE seconds later (a hang at exit), it prints the program's last
# output lines and every process still running for it (with its threads), then ends
# them all and exits 124. CTest's own timeout comes later and would print nothing.
#
# The program's output goes to a file, printed when the program ends, never through a
# pipe: the first program to use the desktop starts Wine's desktop process (explorer.exe
# /desktop), which inherits its standard output and error and lives on while any other
# program uses the desktop. A pipe stays open as long as that process does, so a test
# that had long finished looked hung under a parallel suite; a file holds nobody up.
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

# Where rounds are reduced (OV_REDUCED_ROUNDS=1, the emulated lane), a test that names
# OV_REDUCED_CASES (a googletest filter, set by its CMakeLists) runs only those cases:
# the rest repeat what they cover on 32 bits and run in the x86_64 suite. The filter is
# added last, so it wins over the command line's; the exclusions of GTEST_FILTER stay.
if [ "${OV_REDUCED_ROUNDS:-0}" = 1 ] && [ -n "${OV_REDUCED_CASES:-}" ]; then
  cases=$OV_REDUCED_CASES
  case "${GTEST_FILTER:-}" in
    *-*) if [[ $cases == *-* ]]; then cases+=":${GTEST_FILTER#*-}"; else cases+="-${GTEST_FILTER#*-}"; fi ;;
  esac
  set -- "$@" "--gtest_filter=$cases"
fi

limit=${OV_TEST_LIMIT:-0}
grace=${OV_EXIT_GRACE:-30}
if [ "${OV_LANE32:-0}" = 1 ]; then grace=$((grace * 3)); fi
out=$(mktemp "${TMPDIR:-/tmp}/ov-wine-run.XXXXXX")
# Every process of the program, Wine's children included (they inherit the environment,
# whatever their parent), carries this tag: the watchdog finds them by it.
tag="$$-$RANDOM$RANDOM"

# The processes whose environment carries this run's tag.
tagged_pids() {
  grep -lzxF "OV_RUN_TAG=$tag" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3
}

# What is still running for this run: each process and its threads (name, state, where
# the kernel has it waiting).
report_running() {
  local pid tid pids
  pids=$(tagged_pids)
  if [ -z "$pids" ]; then
    echo "wine-run: no process of the test is left"
    return
  fi
  echo "wine-run: still running:"
  for pid in $pids; do
    [ -d "/proc/$pid" ] || continue
    echo "  process $pid (parent $(awk '/^PPid:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)):" \
      "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-160)"
    for tid in $(ls "/proc/$pid/task" 2>/dev/null); do
      echo "    thread $tid $(cat "/proc/$pid/task/$tid/comm" 2>/dev/null)" \
        "state $(awk '/^State:/ { print $2 }' "/proc/$pid/task/$tid/status" 2>/dev/null)" \
        "waiting in $(cat "/proc/$pid/task/$tid/wchan" 2>/dev/null || echo '?')"
    done
  done
}

# Background watchdog: ends with 0 when the run is over its limit or hangs at exit, after
# saying which. Killed by the runner when the program ends first.
watchdog() {
  local start=$SECONDS summary_at=
  while sleep 1; do
    if [ "$limit" -gt 0 ] && [ $((SECONDS - start)) -ge "$limit" ]; then
      echo "wine-run: TIMEOUT: $1 still running after $limit s"
      return 0
    fi
    if [ -z "$summary_at" ] && grep -qE '^\[  (PASSED|FAILED)  \] [0-9]+ test' "$out" 2>/dev/null; then
      summary_at=$SECONDS
    fi
    if [ -n "$summary_at" ] && [ $((SECONDS - summary_at)) -ge "$grace" ]; then
      echo "wine-run: HANG AT EXIT: $1 printed its result but has not ended $grace s later"
      return 0
    fi
  done
}

watcher=
finish() {
  [ -n "$watcher" ] && kill "$watcher" 2>/dev/null
  rm -f "$out"
}
trap finish EXIT

for attempt in 1 2; do
  : >"$out"
  start=$SECONDS
  OV_RUN_TAG=$tag "$OV_WINE" "$@" >"$out" 2>&1 &
  pid=$!
  watchdog "${1##*/}" &
  watcher=$!
  wait -n -p ended "$pid" "$watcher"
  rc=$?
  if [ "$ended" = "$watcher" ]; then
    watcher=
    sleep 0.5
    echo "wine-run: its output so far:"
    sed 's/^/  | /' "$out"
    report_running
    # shellcheck disable=SC2046
    kill -KILL $(tagged_pids) 2>/dev/null
    wait "$pid" 2>/dev/null
    exit 124
  fi
  kill "$watcher" 2>/dev/null
  wait "$watcher" 2>/dev/null
  watcher=
  cat "$out"
  # A failure with nothing printed would leave ctest's log empty: the status at least.
  if [ "$rc" -ne 0 ] && [ ! -s "$out" ]; then
    echo "wine-run: ${1##*/} ended with exit $rc after $((SECONDS - start)) s and printed nothing"
  fi
  if [ "$rc" -eq 0 ] || [ -s "$out" ] || [ $((SECONDS - start)) -gt 2 ] || [ "$attempt" -eq 2 ]; then
    exit "$rc"
  fi
  echo "wine-run: $1 ended at once with exit $rc and no output; starting it again" >&2
done
