#!/usr/bin/env bash
# The 32-bit lane: runs every test labelled lane32 on the product's i686 build. Extra
# arguments go to ctest, as with test.sh.
#
# A host that runs 32-bit programs runs the label directly with test.sh (unless
# OV_LANE32_EMULATE=1, which emulates there too, as on a host that cannot). Elsewhere the
# genuine PE32 binaries run by emulation: a Debian trixie chroot (Wine 10 in the classic
# layout) whose 32-bit Wine loader is started through qemu-i386. The chroot is made once,
# when missing, in $OV_LANE32_CACHE (default /var/cache/orvanel/lane32, outside the clone
# so that fresh clones reuse it). Each run works in private mount and process namespaces:
# /proc, /dev, /sys, a private /tmp and the source tree (at the same absolute path) are
# mounted into the chroot, Xvfb and a persistent wineserver run inside it, and all of it
# is stopped and unmounted when the run ends, whatever the outcome.
#
# Long fuzz and GUI repetitions run a reduced number of rounds in the lane
# (OV_REDUCED_ROUNDS=1; each case still runs, their 32-bit risk is in the first rounds),
# and a test that names OV_REDUCED_CASES runs only those googletest cases (see
# wine-run.sh); OV_LANE32_FULL=1 runs the full counts and every case. The i686 tree
# builds only what ships and the tests of the label (OV_TESTS=lane32, see CMakeLists.txt).
#
# OV_LANE32_RUN=1: the arguments are a command run in the chroot (OV_ARCH=i686, the lane's
# Wine environment) instead of the tests; it starts its own session. bench/basic/run.sh
# -startup measures the emulated 32-bit start-up so.
#
# Tests that tell hardware faults apart cannot run under qemu: an access violation
# arrives as an illegal instruction, an integer division by zero as an invalid
# floating-point operation. The gtest cases named *HardwareFault*, and the launcher
# guard's case that checks a native division by zero's own code, are left out of the
# emulated lane and run in the x86_64 suite (and in the native 32-bit lane).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache=${OV_LANE32_CACHE:-/var/cache/orvanel/lane32}
root=$cache/root
# The chroot's packages come from the host's own Debian mirror (OV_LANE32_MIRROR overrides).
mirror=${OV_LANE32_MIRROR:-}
# Bump when the package list or the loader wrapper changes: the chroot is completed again.
lane_version=1
pkgs=(
  wine wine64 wine32:i386 libwine:i386 libwine:amd64 qemu-user
  xvfb xauth fonts-wine
  libgl1-mesa-dri:i386 libglx-mesa0:i386 libgl1:i386 libcups2:i386
  libgl1-mesa-dri:amd64 libglx-mesa0:amd64 libgl1:amd64 libcups2:amd64
  unixodbc libodbc2 libodbc2:i386 libodbcinst2:i386 libsqliteodbc libsqliteodbc:i386
  sqlite3 cmake
)
gtest_skip='*HardwareFault*:LauncherGuard.ADivisionByZeroInNativeCodeBecomesFPException'
reduced=1
if [ "${OV_LANE32_FULL:-0}" = 1 ]; then reduced=0; fi

# The host's Debian mirror: the address of the first enabled "deb" source in its apt
# configuration (one-line .list files and deb822 .sources files) whose suite is a release
# itself, not its -security, -updates or -backports companion.
host_mirror() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" {
           i = 2
           if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
           if ($(i + 1) !~ /-/) { print $i; exit }
         }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
         {
           types = uris = suites = ""; enabled = "yes"
           for (l = 1; l <= NF; l++) {
             if ($l ~ /^#/) continue
             split($l, kv, ":[ \t]*")
             key = tolower(kv[1]); value = substr($l, length(kv[1]) + 2)
             sub(/^[ \t]+/, "", value)
             if (key == "types") types = value
             else if (key == "uris") uris = value
             else if (key == "suites") suites = value
             else if (key == "enabled") enabled = tolower(value)
           }
           if (enabled == "no" || (" " types " ") !~ / deb /) next
           n = split(suites, s, /[ \t]+/)
           for (k = 1; k <= n; k++)
             if (s[k] != "" && s[k] !~ /-/) { split(uris, u, /[ \t]+/); print u[1]; exit }
         }' "$f"
  done
}

# Mounts what the chroot needs. Called inside a private mount namespace, so that the
# mounts vanish with it even when this script is killed.
lane_mount() {
  mount --make-rprivate /
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount --make-rslave "$root/dev"
  mount -t sysfs sysfs "$root/sys"
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
  local d
  for d in "$@"; do
    mkdir -p "$root$d"
    mount --bind "$d" "$root$d"
  done
}

lane_umount() {
  local m
  # Deepest first.
  for m in $(awk -v r="$root" 'index($2, r) == 1 { print $2 }' /proc/self/mounts | sort -r); do
    umount -l "$m" 2>/dev/null || true
  done
}

# Runs a command in the chroot with a clean environment.
lane_chroot() {
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

# Stage run in the namespaces: completes the chroot's packages and the loader wrapper.
lane_complete_chroot() {
  lane_mount
  trap lane_umount EXIT
  local log=$cache/setup.log
  {
    lane_chroot dpkg --add-architecture i386
    lane_chroot apt-get update -qq
    lane_chroot apt-get install -y -qq --no-install-recommends "${pkgs[@]}"
    # The 32-bit loader goes through qemu; -0 keeps argv[0], so that Wine's re-exec of
    # itself and 32-bit child processes come back through this wrapper.
    if ! lane_chroot dpkg-divert --list /usr/lib/wine/wine | grep -q wine.i386; then
      lane_chroot dpkg-divert --local --rename --divert /usr/lib/wine/wine.i386 --add /usr/lib/wine/wine
    fi
    printf '%s\n' '#!/bin/sh' \
      'exec /usr/bin/qemu-i386 -0 /usr/lib/wine/wine /usr/lib/wine/wine.i386 "$@"' \
      >"$root/usr/lib/wine/wine"
    chmod 755 "$root/usr/lib/wine/wine"
    lane_chroot apt-get clean
  } >>"$log" 2>&1 || { tail -30 "$log"; echo "lane32: setting up the chroot FAILED (log: $log)"; exit 1; }
}

# Makes the chroot when missing; quiet when it is there. One maker at a time.
lane_setup() {
  mkdir -p "$cache"
  exec 8>"$cache/lock"
  flock 8
  if [ -f "$root/.orvanel-lane32-$lane_version" ]; then
    exec 8>&-
    return
  fi
  local t0=$SECONDS log=$cache/setup.log
  echo "lane32: making the trixie chroot in $root (a few minutes, once)"
  : >"$log"
  if ! dpkg-query -W -f='${Status}' debootstrap 2>/dev/null | grep -q "install ok installed"; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap \
      >>"$log" 2>&1 || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -qq --no-install-recommends debootstrap >>"$log" 2>&1; }
  fi
  if [ ! -f "$root/.orvanel-debootstrap" ]; then
    [ -n "$mirror" ] || mirror=$(host_mirror | head -1)
    if [ -z "$mirror" ]; then
      echo "lane32: no Debian mirror in the host's apt sources (/etc/apt/sources.list*): set OV_LANE32_MIRROR"
      exit 1
    fi
    echo "lane32: packages from $mirror"
    rm -rf "$root"
    debootstrap --variant=minbase trixie "$root" "$mirror" >>"$log" 2>&1 ||
      { tail -30 "$log"; echo "lane32: debootstrap FAILED (log: $log)"; exit 1; }
    touch "$root/.orvanel-debootstrap"
  fi
  OV_LANE32_STAGE=complete unshare --mount --pid --fork --kill-child bash "$here/lane32.sh"
  rm -f "$root"/.orvanel-lane32-*
  touch "$root/.orvanel-lane32-$lane_version"
  echo "lane32: chroot ready in $((SECONDS - t0)) s, $(du -sh "$root" | cut -f1)"
  exec 8>&-
}

# Stage run in the namespaces: mounts the tree and runs the lane inside the chroot.
lane_enter() {
  local dirs=("$OV_ROOT")
  case "$OV_BUILD_DIR/" in "$OV_ROOT"/*) ;; *) dirs+=("$OV_BUILD_DIR") ;; esac
  # A git worktree keeps its repository elsewhere; the tests do not need it.
  lane_mount "${dirs[@]}"
  trap lane_umount EXIT
  lane_chroot OV_BUILD_DIR="$OV_BUILD_DIR" OV_LANE32_STAGE=chroot CI="${CI:-}" OV_LANE32_RUN="${OV_LANE32_RUN:-}" \
    OV_LANE32_JOBS="${OV_LANE32_JOBS:-}" OV_SECOND_DISPLAY="${OV_SECOND_DISPLAY:-}" \
    OV_REDUCED_ROUNDS="$reduced" GTEST_FILTER="-$gtest_skip" bash "$OV_ROOT/scripts/lane32.sh" "$@"
}

# Stage run in the chroot: the prefix, the display, the wineserver, ctest.
lane_test() {
  export OV_ARCH=i686 OV_LANE32=1
  source "$here/wine-env.sh"
  if [ "${OV_LANE32_RUN:-}" = 1 ]; then
    cd "$OV_ROOT"
    "$@"
    return $?
  fi
  bash "$here/setup-prefix.sh"
  source "$here/session.sh"
  ov_session_start
  rm -f "$OV_BUILD_DIR/bin/orvanel.log"
  # One test per core: an emulated test keeps about one core busy. The whole lane runs
  # its display's tests beside the others (ov_ctest_sides), so that a test alone on the
  # display leaves the other cores to them; a chosen set (extra arguments) runs in one
  # ctest.
  local jobs=${OV_LANE32_JOBS:-$(nproc)}
  if [ $# = 0 ]; then
    ov_ctest_sides "$jobs" -L lane32 --timeout 400
  else
    local rc=0
    ctest --test-dir "$OV_BUILD_DIR" -L lane32 --output-on-failure --timeout 400 -j"$jobs" "$@" || rc=$?
    ov_report_skips "$OV_BUILD_DIR/Testing/Temporary/LastTest.log"
    return $rc
  fi
}

case "${OV_LANE32_STAGE:-}" in
  setup) lane_setup; exit 0 ;;
  complete) lane_complete_chroot; exit 0 ;;
  enter) lane_enter "$@"; exit $? ;;
  chroot) lane_test "$@"; exit $? ;;
esac

if [ "${OV_LANE32_EMULATE:-0}" != 1 ] && /usr/lib/wine/wine --version >/dev/null 2>&1; then
  [ "${OV_LANE32_RUN:-}" = 1 ] && OV_ARCH=i686 exec "$@"
  # This host runs 32-bit programs: the same label, directly.
  OV_ARCH=i686 OV_TESTS=lane32 OV_REDUCED_ROUNDS=$reduced exec bash "$here/test.sh" -L lane32 "$@"
fi
export OV_ARCH=i686
source "$here/wine-env.sh"
# OV_SKIP_BUILD=1: the tree as it is (scripts/ci-cost.sh times the builds on their own).
if [ "${OV_SKIP_BUILD:-0}" != 1 ]; then
  bash "$here/install-deps.sh"
  OV_TESTS=lane32 bash "$here/build.sh"
fi
lane_setup
# The scripted test driver for the chroot's i386 driver manager, built here with the host's
# compiler (gcc -m32, from install-deps.sh): the chroot has none. It goes where the lane's
# ODBC folder is (ODBCSYSINI of wine-env.sh under OV_LANE32=1).
bash "$OV_ROOT/dbsql/tests/fakedriver/build.sh" i686 "$OV_BUILD_DIR/odbc-lane32/libovfakeodbc.so"
OV_LANE32_STAGE=enter exec unshare --mount --pid --fork --kill-child bash "$here/lane32.sh" "$@"
