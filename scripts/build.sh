#!/usr/bin/env bash
# Configures and builds everything into $OV_BUILD_DIR with all cores (OV_JOBS for fewer,
# when several work trees build at once); arguments name targets to build instead
# (ov_demo: the product and the demo's helper). OV_TESTS=all or lane32 chooses the tests
# a tree builds (the default: all on x86_64; on i686 the lane's tests only). The compiler's output goes to
# $OV_BUILD_DIR/build.log; warnings and errors are shown, and the log's end when the
# build fails.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
mkdir -p "$OV_BUILD_DIR"
# ccache keys on paths relative to the tree's parent, so sibling work trees share hits.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$OV_ROOT")}
export CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
# Depend mode: on a miss ccache takes the headers from the compiler's own -MD list
# instead of running the preprocessor a second time just to hash its output (a fifth
# of a cold compile's CPU). Hits work as before, through the direct mode's manifests.
export CCACHE_DEPEND=${CCACHE_DEPEND:-1}
# Test sources use a precompiled header (testkit's ovtest_headers); ccache caches such
# compiles only when told that the header's macros and time stamps are not its concern.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
log=$OV_BUILD_DIR/build.log
echo "build: $OV_ARCH into $OV_BUILD_DIR"
# A configure that stopped before generating (no compiler yet, on a new machine) leaves a
# cache whose compiler flags are empty: every later build would then be unoptimised.
# Such a cache is thrown away so that the next configure starts afresh.
if [ -f "$OV_BUILD_DIR/CMakeCache.txt" ] && [ ! -f "$OV_BUILD_DIR/Makefile" ] &&
   [ ! -f "$OV_BUILD_DIR/build.ninja" ]; then
  rm -rf "$OV_BUILD_DIR/CMakeCache.txt" "$OV_BUILD_DIR/CMakeFiles"
fi
# A new tree is made for Ninja where it is installed (install-deps.sh installs it): a warm
# build then costs about 30% less CPU than with recursive make, which checks every
# dependency of a target again for each target and starts a process per depend step.
# OV_GENERATOR=make makes a make tree instead. A tree keeps the generator it was made with.
generator=()
if [ ! -f "$OV_BUILD_DIR/CMakeCache.txt" ] && [ "${OV_GENERATOR:-ninja}" = ninja ] &&
   command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
tests=()
if [ -n "${OV_TESTS:-}" ]; then tests=(-DOV_TESTS="$OV_TESTS"); fi
targets=()
if [ $# -gt 0 ]; then targets=(--target "$@"); fi
if ! { cmake "${generator[@]}" -S "$OV_ROOT" -B "$OV_BUILD_DIR" \
         -DCMAKE_TOOLCHAIN_FILE="$OV_ROOT/cmake/mingw32-toolchain.cmake" -DOV_ARCH="$OV_ARCH" \
         "${tests[@]}" &&
       cmake --build "$OV_BUILD_DIR" -j"${OV_JOBS:-$(nproc)}" "${targets[@]}"; } >"$log" 2>&1; then
  tail -60 "$log"
  echo "build: FAILED (full output in $log)"
  exit 1
fi
grep -E "warning:|error:" "$log" | sort -u | head -40 || true
