#!/usr/bin/env bash
# The one test command: installs what is missing, builds with all cores and runs every
# test under Wine, with a private Xvfb display. Extra arguments go to ctest.
# OV_SKIP_BUILD=1 runs the tests of the trees as they are (scripts/ci-cost.sh times the
# install and the builds as phases of their own).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
skip_build=${OV_SKIP_BUILD:-0}
[ "$skip_build" = 1 ] || bash "$here/install-deps.sh"
# The suite runs on the x86_64 build of the same sources, on every host; the 32-bit
# product is built too, so that it cannot rot, and scripts/lane32.sh runs its tests
# labelled lane32. OV_ARCH=i686 runs the suite on the 32-bit build instead, where the
# host runs 32-bit programs.
export OV_ARCH=${OV_ARCH:-x86_64}
source "$here/wine-env.sh"
if [ "$OV_ARCH" != i686 ]; then
  echo "test: testing an $OV_ARCH build; the 32-bit product is built beside it"
  [ "$skip_build" = 1 ] || OV_ARCH=i686 OV_BUILD_DIR= OV_TESTS=lane32 bash "$here/build.sh"
else
  # The whole suite on the 32-bit build: its tree builds every test, not only the lane's.
  export OV_TESTS=${OV_TESTS:-all}
fi
[ "$skip_build" = 1 ] || bash "$here/build.sh"
bash "$here/setup-prefix.sh"
source "$here/session.sh"
ov_session_start
rm -f "$OV_BUILD_DIR/bin/orvanel.log"
# Every test has a time limit of its own (ov_finish_tests); --timeout bounds one that
# has none.
rc=0
ctest --test-dir "$OV_BUILD_DIR" --output-on-failure --timeout 150 -j"$(nproc)" "$@" || rc=$?
ov_report_skips "$OV_BUILD_DIR/Testing/Temporary/LastTest.log"
exit $rc
