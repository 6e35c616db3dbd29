#!/usr/bin/env bash
# Builds the scripted test driver, libovfakeodbc.so, for the driver manager that will load
# it: build.sh ARCH OUTPUT, ARCH x86_64 (the host's own) or i686 (the i386 driver manager of
# a host that runs 32-bit programs, or of the 32-bit lane's chroot). Rebuilt only when a
# source is newer than OUTPUT. Where it cannot be built, a stale OUTPUT is removed (a driver
# of the wrong word size would fail every connection) and one line says why; the tests that
# need it then skip.
#
# Both builds use the host's unixODBC headers (package unixodbc-dev). They take the size of
# a long from unixodbc.h, which is the host's (8); the i686 build states 4 itself, which is
# what sets SQLLEN and SQLINTEGER as the i386 driver manager has them. The i686 build needs
# a compiler that makes i386 objects (gcc -m32: package gcc-multilib) and links the i386
# installer library that the lane's driver manager loads beside it (libodbcinst.so.2).
set -uo pipefail
arch=${1:?arch}
out=${2:?output}
src=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

newer=
[ -f "$out" ] || newer=1
for f in "$src"/*.c "$src"/*.h; do [ "$f" -nt "$out" ] && newer=1; done
[ -n "$newer" ] || exit 0

cannot() {
  rm -f "$out"
  echo "fakedriver: no $arch build of the scripted test driver ($1); its tests skip"
  exit 0
}

command -v cc >/dev/null || cannot "no C compiler: package gcc"
[ -f /usr/include/sql.h ] || cannot "no unixODBC headers: package unixodbc-dev"
flags=(-shared -fPIC -O1 -Wall)
case "$arch" in
  x86_64) libs=(-lodbcinst) ;;
  i686)
    inst=/usr/lib/i386-linux-gnu/libodbcinst.so.2
    [ -f "$inst" ] || cannot "no $inst: package odbcinst1debian2:i386"
    flags+=(-m32 -DSIZEOF_LONG_INT=4)
    libs=("$inst")
    ;;
  *) cannot "unknown architecture" ;;
esac
mkdir -p "$(dirname "$out")"
if ! cc "${flags[@]}" -o "$out.tmp" "$src"/*.c "${libs[@]}" 2>"$out.err"; then
  rm -f "$out.tmp"
  [ "$arch" = i686 ] && cannot "cc -m32 failed (package gcc-multilib), see $out.err"
  cannot "cc failed, see $out.err"
fi
rm -f "$out.err"
mv "$out.tmp" "$out"
