#!/usr/bin/env bash
# Creates the project's Wine prefix once, applies its settings, and the ODBC driver entries (in
# unixODBC's odbcinst.ini and in the list of Wine's ODBC installer) and the test
# DSNs "OrvanelTest" and "OrvanelFiles" over SQLite databases in the build tree, and
# "OrvanelFake" over the scripted test driver (dbsql/tests/fakedriver), built here with the
# host's C compiler when it and unixODBC's headers are there (for the 32-bit lane's chroot,
# by scripts/lane32.sh on the host). Idempotent.
# "OrvanelPostgres" names the PostgreSQL server that scripts/session.sh starts.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "setup-prefix: creating Wine prefix $WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  "$OV_WINE" wineboot -i >/dev/null 2>&1
  "$WINESERVER" -w
fi

# Settings of the prefix, applied once per version of this list.
stamp="$WINEPREFIX/.orvanel-settings-3"
if [ ! -f "$stamp" ]; then
  reg() { "$OV_WINE" reg "$@" >/dev/null 2>&1 || true; }
  # A crashing test must end, not wait in the debugger for a person.
  reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f
  reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
  # Xvfb runs no window manager: unmanaged windows spare the 2 s wait Wine makes for a
  # manager to acknowledge each hidden or destroyed top-level window.
  reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
  # Newer Wine's odbc32 lists a unixODBC DSN only when the registry maps it to its driver.
  reg add 'HKCU\Software\ODBC\ODBC.INI\ODBC Data Sources' /v OrvanelTest /d SQLite3 /f
  reg add 'HKCU\Software\ODBC\ODBC.INI\ODBC Data Sources' /v OrvanelFiles /d 'Orvanel Files (*.ovd,*.ovx;*.ovz)' /f
  "$WINESERVER" -w
  touch "$stamp"
fi

# The classic look, for the first window of every program (applied once per version of
# this block): with a visual style active, each process maps and reads the 7.5 MB style
# file when it first uses the display (about 8 ms of every windowed start). (The X input
# method stays on: it costs about 7 ms more, but composed and dead keys need it.)
stamp_startup="$WINEPREFIX/.orvanel-settings-startup-1"
if [ ! -f "$stamp_startup" ]; then
  "$OV_WINE" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager' \
    /v ThemeActive /d 0 /f >/dev/null 2>&1 || true
  "$WINESERVER" -w
  touch "$stamp_startup"
fi

# The symbol font Wine draws the caption buttons with (minimize, maximize, close): the
# loader does not find Wine's own copy here, and without it the buttons show the
# letters "0", "1" and "r". Put in the prefix's font folder and registered, once.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [ ! -f "$fonts/marlett.ttf" ]; then
  for dir in /usr/share/wine/fonts /usr/lib/wine/fonts /opt/wine/share/wine/fonts; do
    if [ -f "$dir/marlett.ttf" ]; then
      mkdir -p "$fonts"
      cp "$dir/marlett.ttf" "$fonts/marlett.ttf"
      "$OV_WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' \
        /v 'Marlett (TrueType)' /d marlett.ttf /f >/dev/null 2>&1 || true
      "$WINESERVER" -w
      break
    fi
  done
fi

# A data source added after the prefix's first settings, put in its list once (newer Wine's
# odbc32 finds a DSN's driver through that list): map_source NAME DRIVER STAMP.
map_source() {
  local stamp="$WINEPREFIX/.orvanel-settings-$3"
  [ -f "$stamp" ] && return 0
  "$OV_WINE" reg add 'HKCU\Software\ODBC\ODBC.INI\ODBC Data Sources' /v "$1" /d "$2" /f >/dev/null 2>&1 || true
  "$WINESERVER" -w
  touch "$stamp"
}
map_source OrvanelPostgres 'PostgreSQL Unicode' postgres-1

driver=$OV_LIBDIR/odbc/libsqlite3odbc.so
# PostgreSQL's driver; the data source "OrvanelPostgres" reaches the server that the test
# session (scripts/session.sh) starts on a Unix socket in $OV_BUILD_DIR/pg.
pg_driver=$OV_LIBDIR/odbc/psqlodbcw.so
# The driver manager reports a data source's driver name as its description: the
# second entry's name carries the file pattern that marks a file driver.
files_driver='Orvanel Files (*.ovd,*.ovx;*.ovz)'
mkdir -p "$ODBCSYSINI"
# The scripted test driver: a native shared object of the host (the driver manager loads
# drivers as such), built for the driver manager of $OV_ARCH when its sources are newer
# (dbsql/tests/fakedriver/build.sh; where it cannot be built its tests skip). The 32-bit
# lane's chroot has no compiler: scripts/lane32.sh builds it on the host before entering.
fake_so=$ODBCSYSINI/libovfakeodbc.so
if [ "${OV_LANE32:-0}" != 1 ]; then
  bash "$OV_ROOT/dbsql/tests/fakedriver/build.sh" "$OV_ARCH" "$fake_so"
fi
map_source OrvanelFake 'Orvanel Fake' fake-1
mkdir -p "$ODBCSYSINI/fake"
cat > "$ODBCSYSINI/odbcinst.ini" <<EOT
[SQLite3]
Description=SQLite3 ODBC Driver
Driver=$driver
Setup=$driver
UsageCount=1

[$files_driver]
Description=SQLite3 ODBC Driver over Orvanel data files
Driver=$driver
Setup=$driver
UsageCount=1

[Orvanel Fake]
Description=Orvanel scripted test driver
Driver=$fake_so
UsageCount=1

[PostgreSQL Unicode]
Description=PostgreSQL ODBC driver (Unicode)
Driver=$pg_driver
UsageCount=1
EOT
# Wine's ODBC installer lists the drivers (SQLGetInstalledDrivers) from the registry,
# the value names of HKLM\Software\ODBC\ODBCINST.INI\ODBC Drivers, not from the
# driver manager's odbcinst.ini: the same names go there, in the 64-bit and the 32-bit
# view, applied again whenever the list changes.
mapfile -t drivers < <(sed -n 's/^\[\(.*\)\]$/\1/p' "$ODBCSYSINI/odbcinst.ini")
stamp_drivers="$WINEPREFIX/.orvanel-drivers-$(printf '%s\n' "${drivers[@]}" | md5sum | cut -c1-12)"
if [ ! -f "$stamp_drivers" ]; then
  regfile=$(mktemp --suffix=.reg)
  {
    printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\ODBC\\ODBCINST.INI\\ODBC Drivers]\r\n'
    for d in "${drivers[@]}"; do printf '"%s"="Installed"\r\n' "$d"; done
  } > "$regfile"
  for view in 64 32; do "$OV_WINE" reg import "Z:$regfile" /reg:$view >/dev/null 2>&1 || true; done
  "$WINESERVER" -w
  rm -f "$regfile" "$WINEPREFIX"/.orvanel-drivers-*
  touch "$stamp_drivers"
fi
# SQLite's busy wait in milliseconds. Tests running side by side write the same file, and
# under emulation one test's transaction can outlast 2 s; the engine's own bound (5 s
# unless a source's JxBusyTimeout says otherwise) caps it.
sqlite_wait=2000
if [ "${OV_LANE32:-0}" = 1 ]; then sqlite_wait=5000; fi
cat > "$ODBCSYSINI/odbc.ini" <<EOT
[OrvanelTest]
Description=Orvanel test database
Driver=SQLite3
Database=$ODBCSYSINI/test.db
Timeout=$sqlite_wait

[OrvanelFiles]
Description=Orvanel data files (*.ovd,*.ovx;*.ovz)
Driver=$files_driver
Database=$ODBCSYSINI/files.ovd

[OrvanelFake]
Description=Orvanel scripted test driver
Driver=Orvanel Fake
Log=$ODBCSYSINI/fake/OrvanelFake.log

[OrvanelPostgres]
Description=Orvanel PostgreSQL test database
Driver=PostgreSQL Unicode
Servername=$OV_BUILD_DIR/pg
Port=${OV_POSTGRES_PORT:-5432}
Database=orvanel_test
Username=postgres
EOT
# test.db: the table rig of the platform test and the database track's fixture.
fixture=$OV_ROOT/dbsql/tests/fixture.sql
rm -f "$ODBCSYSINI"/test.db "$ODBCSYSINI"/test.db-wal "$ODBCSYSINI"/test.db-shm "$ODBCSYSINI/files.ovd" \
  "$ODBCSYSINI/fixture.db"
sqlite3 "$ODBCSYSINI/test.db" \
  "CREATE TABLE rig(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO rig VALUES(1,'hello');"
sqlite3 "$ODBCSYSINI/test.db" < "$fixture"
# Write-ahead logging: tests running side by side share this file, and in the default
# journal mode one test's open cursor holds every other test's commit back until it ends
# (a slow emulated run turned that into "database is locked"). Writers still exclude
# each other, within the data source's Timeout.
sqlite3 "$ODBCSYSINI/test.db" "PRAGMA journal_mode=WAL;" >/dev/null
# The same tables untouched, which no test writes: a test program that writes for long,
# or must not wait for another's write, copies it to a file of its own
# (include/testkit/owndatabase.h). Such copies a crashed run left behind go here too.
rm -f "$ODBCSYSINI"/own-*.db "$ODBCSYSINI"/own-*.db-*
cp "$ODBCSYSINI/test.db" "$ODBCSYSINI/fixture.db"
sqlite3 "$ODBCSYSINI/files.ovd" < "$fixture"
