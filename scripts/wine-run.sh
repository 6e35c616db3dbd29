#!/usr/bin/env bash
# Runs a Windows program in the project's Wine prefix (CTest's emulator).
#
# Under a full parallel suite Wine now and then fails to start a process at all: it exits
# non-zero within a moment having printed nothing, before the program's main ran (every
# test program prints something first). Such a start is tried once more, and said so on
# stderr; a program that ran and failed is never run again.
#
# The program's output goes to a file, printed when the program ends, never through a
# pipe: the first program to use the desktop starts Wine's desktop process (explorer.exe
# /desktop), which inherits its standard error and lives on while any other program
# uses the desktop. A pipe stays open as long as that process does, so a test that had
# long finished looked hung under a parallel suite; a file holds nobody up.
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

out=$(mktemp "${TMPDIR:-/tmp}/ov-wine-run.XXXXXX")
trap 'rm -f "$out"' EXIT
for attempt in 1 2; do
  : >"$out"
  start=$SECONDS
  set +e
  "$OV_WINE" "$@" >"$out" 2>&1
  rc=$?
  cat "$out"
  set -e
  if [ "$rc" -eq 0 ] || [ -s "$out" ] || [ $((SECONDS - start)) -gt 2 ] || [ "$attempt" -eq 2 ]; then
    exit "$rc"
  fi
  echo "wine-run: $1 ended at once with exit $rc and no output; starting it again" >&2
done
