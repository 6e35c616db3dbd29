#!/usr/bin/env bash
# Every test, as CI runs them (.ci/run calls this): installs what is missing, builds the
# i686 and x86_64 trees, runs the whole suite on the x86_64 build under Wine, then the
# tests labelled lane32 on the 32-bit build (emulated where the host runs no 32-bit code),
# and ends with the table of what each phase cost (scripts/ci-cost.sh). Failed tests do
# not stop the run; the exit status says whether everything passed.
#
#   bash scripts/check.sh                 # everything
#   bash scripts/check.sh -R ovutil       # extra arguments go to ctest on both sides
#
# One side alone: `bash scripts/test.sh` (the suite) or `bash scripts/lane32.sh` (the lane).
set -euo pipefail
exec bash "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/ci-cost.sh" "$@"
