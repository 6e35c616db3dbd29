# Sourced: starts a private Xvfb (unless OV_KEEP_DISPLAY=1 and a DISPLAY is set) and a
# persistent wineserver, and stops both when the calling script exits.
# It also starts the PostgreSQL server of the tests (ov_postgres_start) and stops it too.
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
source "$(dirname "${BASH_SOURCE[0]}")/printer-rig.sh"

# The PostgreSQL server of the test data source "OrvanelPostgres" (registered by
# setup-prefix.sh): a cluster in the build tree ($OV_BUILD_DIR/pg/data) listening only on
# a Unix socket in $OV_BUILD_DIR/pg, with a fresh test database "orvanel_test" loaded
# from dbsql/tests/pgfixture.sql at every start. The server refuses to run as root, so
# as root initdb and the server run as the unprivileged user "postgres", which owns the
# folder. Where the server's programs or the driver are missing (the 32-bit lane's
# chroot) nothing is started; OV_POSTGRES (the socket folder) is exported only when the
# server runs, and the tests that need it skip without it, naming why. Under CI, outside
# the lane, the set-up must have the server: OV_POSTGRES_REQUIRED is exported, and a case
# that needs it fails instead (include/testkit/postgres.h). The data are throwaway:
# nothing is synced to disk.
ov_postgres_start() {
  local bin dir=$OV_BUILD_DIR/pg port=${OV_POSTGRES_PORT:-5432}
  if [ -n "${CI:-}" ] && [ "${OV_LANE32:-0}" != 1 ]; then export OV_POSTGRES_REQUIRED=1; fi
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1) || true
  if [ -z "$bin" ] || [ ! -x "$bin/postgres" ] || [ ! -f "$OV_LIBDIR/odbc/psqlodbcw.so" ]; then
    return 0
  fi
  local data=$dir/data as=()
  mkdir -p "$dir"
  if [ "$(id -u)" = 0 ]; then
    as=(runuser -u postgres --)
    chown postgres: "$dir"
  fi
  # A server of this tree left by a session that could not stop it (only when the
  # process of that id really is the server of this data folder).
  if [ -f "$data/postmaster.pid" ]; then
    OV_POSTGRES_PID=$(head -1 "$data/postmaster.pid")
    if tr '\0' ' ' <"/proc/$OV_POSTGRES_PID/cmdline" 2>/dev/null | grep -qF -- "-D $data"; then
      ov_postgres_stop
    fi
    unset OV_POSTGRES_PID
  fi
  if [ ! -f "$data/PG_VERSION" ] &&
     ! "${as[@]}" "$bin/initdb" -D "$data" -U postgres -A trust -E UTF8 --locale=C --no-sync \
       >"$dir/initdb.log" 2>&1; then
    echo "session: initdb failed; the PostgreSQL tests will skip (log: $dir/initdb.log)"
    return 0
  fi
  if ! "${as[@]}" "$bin/pg_ctl" -D "$data" -l "$dir/server.log" -w -t 60 \
       -o "-c listen_addresses='' -c fsync=off -k '$dir' -p $port" start >/dev/null 2>&1; then
    tail -5 "$dir/server.log" 2>/dev/null || true
    echo "session: the PostgreSQL server did not start; its tests will skip (log: $dir/server.log)"
    return 0
  fi
  OV_POSTGRES_PID=$(head -1 "$data/postmaster.pid")
  local psql=("$bin/psql" -h "$dir" -p "$port" -U postgres -qAt -v ON_ERROR_STOP=1)
  if ! { "${psql[@]}" -d postgres -c "DROP DATABASE IF EXISTS orvanel_test" \
           -c "CREATE DATABASE orvanel_test" &&
         "${psql[@]}" -d orvanel_test -f "$OV_ROOT/dbsql/tests/pgfixture.sql"; } >"$dir/fixture.log" 2>&1; then
    cat "$dir/fixture.log"
    echo "session: the PostgreSQL test database could not be made; its tests will skip"
    ov_postgres_stop
    return 0
  fi
  export OV_POSTGRES=$dir
}

# Stops the server by its process id (a fast shutdown; killed after 10 s).
ov_postgres_stop() {
  [ -n "${OV_POSTGRES_PID:-}" ] || return 0
  kill -INT "$OV_POSTGRES_PID" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$OV_POSTGRES_PID" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$OV_POSTGRES_PID" 2>/dev/null; then kill -KILL "$OV_POSTGRES_PID" 2>/dev/null || true; fi
  unset OV_POSTGRES_PID OV_POSTGRES
}

ov_session_stop() {
  ov_postgres_stop
  ov_printer_stop
  ov_serial_display_stop
  "$WINESERVER" -k >/dev/null 2>&1 || true
  "$WINESERVER" -w >/dev/null 2>&1 || true
  if [ -n "${OV_XVFB_PID:-}" ]; then
    kill "$OV_XVFB_PID" 2>/dev/null || true
    wait "$OV_XVFB_PID" 2>/dev/null || true
  fi
}

# Starts a private Xvfb on a free display; sets ov_xvfb_pid and ov_xvfb_display.
ov_xvfb_start() {
  local fdfile
  fdfile=$(mktemp)
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$fdfile" >/dev/null 2>&1 &
  ov_xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.1; done
  ov_xvfb_display=":$(tr -dc 0-9 <"$fdfile")"
  rm -f "$fdfile"
}

# The second display of ov_ctest_sides, for the tests that must run alone on one: its
# own Xvfb, and a prefix of its own ($WINEPREFIX-serial, copied afresh from the
# session's, with its own persistent wineserver), so that the foreground window, the
# clipboard and the input of those tests are theirs while the other tests run on the
# first display. Wine's system folders are hard links (nothing writes them); the
# registry, the Windows folder's settings files and the user folders are copies. Sets
# OV_SERIAL_DISPLAY and OV_SERIAL_PREFIX; ov_session_stop stops both.
ov_serial_display_start() {
  local from=$WINEPREFIX to=$WINEPREFIX-serial big d
  big=(drive_c/windows/system32 drive_c/windows/syswow64 drive_c/windows/winsxs)
  WINEPREFIX=$to "$WINESERVER" -k >/dev/null 2>&1 || true
  rm -rf "$to"
  mkdir -p "$to"
  tar -C "$from" "${big[@]/#/--exclude=./}" -cf - . | tar -C "$to" -xf - || return 1
  for d in "${big[@]}"; do
    if [ -d "$from/$d" ]; then cp -al "$from/$d" "$to/$d" || return 1; fi
  done
  ov_xvfb_start
  OV_SERIAL_XVFB_PID=$ov_xvfb_pid
  OV_SERIAL_DISPLAY=$ov_xvfb_display
  OV_SERIAL_PREFIX=$to
  WINEPREFIX=$to "$WINESERVER" -p
  DISPLAY=$OV_SERIAL_DISPLAY WINEPREFIX=$to "$OV_WINE" cmd.exe /c exit >/dev/null 2>&1 || true
}

ov_serial_display_stop() {
  [ -n "${OV_SERIAL_PREFIX:-}" ] || return 0
  WINEPREFIX=$OV_SERIAL_PREFIX "$WINESERVER" -k >/dev/null 2>&1 || true
  WINEPREFIX=$OV_SERIAL_PREFIX "$WINESERVER" -w >/dev/null 2>&1 || true
  if [ -n "${OV_SERIAL_XVFB_PID:-}" ]; then
    kill "$OV_SERIAL_XVFB_PID" 2>/dev/null || true
    wait "$OV_SERIAL_XVFB_PID" 2>/dev/null || true
  fi
  unset OV_SERIAL_PREFIX OV_SERIAL_DISPLAY OV_SERIAL_XVFB_PID
}

ov_session_start() {
  if [ "${OV_KEEP_DISPLAY:-0}" != 1 ] || [ -z "${DISPLAY:-}" ]; then
    # Xvfb picks a free display itself, so parallel sessions never collide.
    ov_xvfb_start
    OV_XVFB_PID=$ov_xvfb_pid
    export DISPLAY=$ov_xvfb_display
  fi
  trap ov_session_stop EXIT
  # Ended by a signal, the script still runs its exit trap.
  trap 'exit 130' INT
  trap 'exit 143' TERM
  ov_printer_start
  # A persistent wineserver makes each Wine process start in tens of milliseconds.
  "$WINESERVER" -p
  "$OV_WINE" cmd.exe /c exit >/dev/null 2>&1 || true
  ov_postgres_start
}

# ov_report_skips <LastTest.log>...: lists the googletest cases a ctest run skipped, each
# with its reason (a case that needs what the session lacks, such as the PostgreSQL
# server, skips and says so), which ctest itself counts as passed.
ov_report_skips() {
  local f found=()
  for f in "$@"; do [ -f "$f" ] && found+=("$f"); done
  [ ${#found[@]} -gt 0 ] || return 0
  # A skip prints "<file>:<line>: Skipped" and its message on the next line; the kit's
  # messages begin with the case's name.
  awk '/: Skipped$/ { if ((getline reason) > 0 && !seen[reason]++) print "skipped: " reason }' \
    "${found[@]}" | sort
}

# ov_ctest_sides <jobs> [ctest selection...]: runs the selected tests of $OV_BUILD_DIR as
# three ctest runs side by side, then a fourth (scripts/ctest-sides.cmake says which test
# goes where): the display's tests (labelled gui, and those tied to them by a lock or a
# fixture), whose real-input tests run alone among them; beside them the plain tests,
# which open no window; beside both, on a second display with a prefix of its own
# (ov_serial_display_start), the gui tests that must run alone, one after another, some
# of them on the first display once its own tests are done; then the tests that must run
# with nothing else at all. A test that runs alone on a display
# so no longer holds every other test up.
# Each run keeps its own log: Testing/ of $OV_BUILD_DIR/ctest-sides/<side>
# (scripts/ci-cost.sh reads them). The exit status is non-zero when any run failed.
ov_ctest_sides() {
  local jobs=$1 dir=$OV_BUILD_DIR/ctest-sides side
  shift
  mkdir -p "$dir"
  ctest --test-dir "$OV_BUILD_DIR" "$@" --show-only=json-v1 >"$dir/tests.json" &&
    cmake -DSECOND_DISPLAY="${OV_SECOND_DISPLAY:-1}" -DJSON="$dir/tests.json" -DOUT="$dir" -P "$OV_ROOT/scripts/ctest-sides.cmake" >/dev/null || return 1
  # A side's folder reads the tree's tests (subdirs takes a full path) and keeps its
  # own Testing/ (the log and the cost data that orders its next run).
  for side in display serial late plain alone; do
    mkdir -p "$dir/$side"
    printf 'subdirs("%s")\n' "$OV_BUILD_DIR" >"$dir/$side/CTestTestfile.cmake"
    rm -f "$dir/$side/Testing/Temporary/LastTest.log"
    : >"$dir/$side/output.log"
  done
  local rc=0 pids=()
  if [ -s "$dir/serial.tests" ] && ! ov_serial_display_start; then
    echo "ctest-sides: the second display could not be made"
    return 1
  fi
  # The plain side gets half the cores: its tests end early and the display's are slowed
  # by every process beside them. The serial side, one test at a time, is the longest
  # chain: it runs ahead of the others for the processor (a niceness of -5 where that is
  # allowed; lowering the others' instead starved them on a machine shared with other
  # work, past their time limits).
  ( r=0
    ov_ctest_side display "$jobs" 0 "$@" || r=1
    ov_ctest_side late 1 -5 "$@" || r=1
    exit $r ) &
  pids+=($!)
  ov_ctest_side plain $(( (jobs + 1) / 2 )) 0 "$@" &
  pids+=($!)
  if [ -n "${OV_SERIAL_PREFIX:-}" ]; then
    DISPLAY=$OV_SERIAL_DISPLAY OV_WINEPREFIX=$OV_SERIAL_PREFIX WINEPREFIX=$OV_SERIAL_PREFIX \
      ov_ctest_side serial 1 -5 "$@" &
    pids+=($!)
  fi
  local pid
  for pid in "${pids[@]}"; do wait "$pid" || rc=1; done
  ov_serial_display_stop
  ov_ctest_side alone 1 0 "$@" || rc=1
  ov_report_skips "$dir"/{display,serial,late,plain,alone}/Testing/Temporary/LastTest.log
  # The runs' counts in one closing line.
  awk '/tests failed out of/ { failed += $4; all += $NF }
       END { printf "ctest-sides: %d passed, %d failed\n", all - failed, failed }' \
    "$dir"/{display,serial,late,plain,alone}/output.log
  return $rc
}

# One side of ov_ctest_sides (ov_ctest_side <side> <jobs> <niceness> [ctest selection...]):
# its tests, output prefixed with the side's name.
ov_ctest_side() {
  local side=$1 jobs=$2 niceness=$3 dir=$OV_BUILD_DIR/ctest-sides
  shift 3
  local expr
  expr=$(cat "$dir/$side.tests")
  if [ -z "$expr" ]; then
    echo "$side: no test"
    return 0
  fi
  nice -n "$niceness" ctest --test-dir "$dir/$side" "$@" -R "$expr" --output-on-failure -j"$jobs" 2>&1 |
    tee "$dir/$side/output.log" | sed -u "s/^/$side: /"
  return "${PIPESTATUS[0]}"
}
