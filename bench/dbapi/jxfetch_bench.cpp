// What a program sees of the fetch through JXLIB.dll, against plain ODBC on the same
// rows, in one process on the test data source "OrvanelTest":
//   getdata      SQLDriverConnect, SQLExecDirect, SQLFetch and SQLGetData per column;
//   bindcol      the same with the columns bound by SQLBindCol;
//   jx values    jxExecSQL, jxFetchNext, jxValLong/jxValChar per column (against getdata);
//   jx bound     the same with the columns bound by jxBindColLong/jxBindColChar (against
//                bindcol);
// each jx loop forward-only without a row log (the fetch options' choice, jxFetchSetOptions
// with 0, on a connection whose select options ask for forward fetching) and with the row
// log (select options 0x10). The table (integer, VARCHAR(20), NUMERIC(10,2), DATE) is made
// in the data source's database when it is missing or has another number of rows. The
// loops run in three rounds, one after another in each round, so that a busy machine
// disturbs them alike; each loop's best time counts. Every value read is checked, and
// every loop must read the same checksum of values.
//
//   jxfetch_bench [rows] [loop]
// With a loop's short name (getdata, bindcol, values-fwd, bound-fwd, values-log,
// bound-log) only that loop runs, ten times, for a profiler to watch.
//   jxfetch_bench [rows] calls
// What each call of a row costs, apart from the fetch: the first row's columns read over
// and over (200,000 times each, best of three rounds), each jx value call of the values
// loop and SQLGetData of the id, in nanoseconds a call, and the plain loop's SQLGetData
// from the plain loops' difference; jxErr, which reads the last status without entering
// the call frame or taking a statement, is the floor.
// Exit status: 0 all well; 1 a failed read or a differing checksum; 2 a forward-only jx
// loop slower than 1.20 times its plain loop.
#include "dbapi/jxlib.h"

#include <windows.h>

#include <math.h>
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

const char kConnect[] = "DSN=OrvanelTest";
const char kSelect[] = "SELECT id, label, amount, day FROM jxfetch_bench ORDER BY id";
// The select options of the two jx connections: forward fetching with the row log
// (0x10); forward fetching, the set-up's own log choice (0x08) and the dynamic cursor
// kind (0x40), under which jxFetchSetOptions(h, 0) chooses no row log whichever way the
// driver treats cursors at a commit.
const uint32_t kForwardLog = 0x01 | 0x10;
const uint32_t kForwardChoice = 0x01 | 0x08 | 0x40;
// A forward-only jx loop's time, at most, in times its plain loop's.
const double kGoal = 1.20;

double seconds() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// The checksum of one row's values, the same whichever way they were read: the id, the
// label's bytes, the amount in cents and the date as yyyymmdd.
struct Checksum {
  unsigned long long sum = 0;
  uint32_t rows = 0;
  void add(long id, const char* label, const char* amount, const char* day) {
    unsigned long long s = static_cast<unsigned long long>(id);
    for (const char* p = label; *p; ++p) s = s * 31 + static_cast<unsigned char>(*p);
    s += static_cast<unsigned long long>(llround(atof(amount) * 100.0)) * 7;
    unsigned long digits = 0;
    for (const char* p = day; *p; ++p)
      if (*p >= '0' && *p <= '9') digits = digits * 10 + static_cast<unsigned long>(*p - '0');
    sum += s * 1000003ull + digits;
    ++rows;
  }
};

bool run(SQLHDBC dbc, const char* text) {
  SQLHSTMT h = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h))) return false;
  SQLRETURN rc = SQLExecDirect(h, (SQLCHAR*)text, SQL_NTS);
  SQLFreeHandle(SQL_HANDLE_STMT, h);
  return SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
}

long countRows(SQLHDBC dbc) {
  SQLHSTMT h = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h))) return -1;
  SQLINTEGER n = -1;
  SQLLEN got = 0;
  if (!SQL_SUCCEEDED(SQLExecDirect(h, (SQLCHAR*)"SELECT COUNT(*) FROM jxfetch_bench", SQL_NTS)) ||
      !SQL_SUCCEEDED(SQLFetch(h)) || !SQL_SUCCEEDED(SQLGetData(h, 1, SQL_C_SLONG, &n, 0, &got)))
    n = -1;
  SQLFreeHandle(SQL_HANDLE_STMT, h);
  return n;
}

// The table of n rows, made again when it is missing or holds another number.
bool ensureTable(SQLHDBC dbc, uint32_t n) {
  if (countRows(dbc) == static_cast<long>(n)) return true;
  printf("making the table jxfetch_bench of %u rows\n", n);
  const std::string fill =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n) +
      ") INSERT INTO jxfetch_bench SELECT i, 'row ' || i, i * 1.25, date('2000-01-01', '+' || (i % 9000) || "
      "' days') FROM n";
  return run(dbc, "DROP TABLE IF EXISTS jxfetch_bench") &&
         run(dbc,
             "CREATE TABLE jxfetch_bench(id INTEGER PRIMARY KEY, label VARCHAR(20), amount NUMERIC(10,2), "
             "day DATE)") &&
         run(dbc, fill.c_str()) && countRows(dbc) == static_cast<long>(n);
}

// The plain loop: SQLGetData per column, or the columns bound.
Checksum plainLoop(SQLHDBC dbc, bool bind) {
  Checksum c;
  SQLHSTMT h = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h))) return c;
  SQLINTEGER id = 0;
  char label[21], amount[24], day[24];
  SQLLEN got[4] = {};
  if (SQL_SUCCEEDED(SQLExecDirect(h, (SQLCHAR*)kSelect, SQL_NTS))) {
    if (bind) {
      SQLBindCol(h, 1, SQL_C_SLONG, &id, 0, &got[0]);
      SQLBindCol(h, 2, SQL_C_CHAR, label, sizeof label, &got[1]);
      SQLBindCol(h, 3, SQL_C_CHAR, amount, sizeof amount, &got[2]);
      SQLBindCol(h, 4, SQL_C_CHAR, day, sizeof day, &got[3]);
    }
    while (SQL_SUCCEEDED(SQLFetch(h))) {
      if (!bind) {
        SQLGetData(h, 1, SQL_C_SLONG, &id, 0, &got[0]);
        SQLGetData(h, 2, SQL_C_CHAR, label, sizeof label, &got[1]);
        SQLGetData(h, 3, SQL_C_CHAR, amount, sizeof amount, &got[2]);
        SQLGetData(h, 4, SQL_C_CHAR, day, sizeof day, &got[3]);
      }
      c.add(id, label, amount, day);
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, h);
  return c;
}

// A failed call ends the run: the bench measures nothing when a read goes wrong.
[[noreturn]] void failed(const char* what) {
  fprintf(stderr, "jxfetch_bench: %s failed (%d): %s\n", what, jxErr(), jxErrMsg() ? jxErrMsg() : "");
  exit(1);
}

// A value call's text, which may not be null.
const char* checkedText(const char* text, const char* what) {
  if (!text) failed(what);
  return text;
}

// Copies a value call's text out of the result buffer, which the next call reuses.
void copyText(char* to, size_t room, const char* text, const char* what) {
  strncpy(to, checkedText(text, what), room - 1);
  to[room - 1] = 0;
}

// The jx loop on a connection: values read one by one, or the columns bound; without
// a row log the fetch options choose forward fetching without it.
Checksum jxLoop(int16_t hdbc, bool bind, bool withoutLog) {
  Checksum c;
  int16_t h = jxExecSQL(hdbc, kSelect);
  if (!h) failed("jxExecSQL");
  if (withoutLog && (jxFetchSetOptions(h, 0) || jxFetchGetOptions(h) != 0)) failed("jxFetchSetOptions");
  if (!withoutLog && jxFetchGetOptions(h) != 2) failed("jxFetchGetOptions");
  int32_t id = 0;
  char label[21], amount[24], day[24];
  int32_t lengths[4] = {4, sizeof label, sizeof amount, sizeof day};
  if (bind && (jxBindColLong(h, 1, &id, &lengths[0]) || jxBindColChar(h, 2, label, &lengths[1], "") ||
               jxBindColChar(h, 3, amount, &lengths[2], "") || jxBindColChar(h, 4, day, &lengths[3], "YYYY-MM-DD")))
    failed("jxBindCol");
  int16_t status;
  while ((status = jxFetchNext(h)) == 0) {
    if (bind) {
      for (int32_t length : lengths)
        if (length < 0) failed("a bound column's value");
      c.add(id, label, amount, day);
      continue;
    }
    long value = jxValLong(h, 1);
    if (value == 0 && jxErr() != 0) failed("jxValLong");
    copyText(label, sizeof label, jxValChar(h, 2, nullptr, 20), "jxValChar (label)");
    copyText(amount, sizeof amount, jxValChar(h, 3, nullptr, 0), "jxValChar (amount)");
    c.add(value, label, amount, checkedText(jxValChar(h, 4, "YYYY-MM-DD", 0), "jxValChar (day)"));
  }
  if (status != -5) failed("jxFetchNext");
  jxEndSQL(h);
  return c;
}

struct Result {
  double best = 0;
  Checksum check;
};

template <class Loop>
void measure(Result* r, Loop loop) {
  double t = seconds();
  Checksum c = loop();
  t = seconds() - t;
  if (r->check.rows == 0 || t < r->best) r->best = t;
  r->check = c;
}

// The calls mode. Each kind of call on the first row of a fresh statement, the columns in
// increasing order (the jx value calls refuse a column before the last one read).
const int kCallRepeats = 200000;

double timeCalls(const char* what, bool (*call)(int16_t h, SQLHSTMT plain), int16_t h, SQLHSTMT plain) {
  double t = seconds();
  for (int i = 0; i < kCallRepeats; ++i)
    if (!call(h, plain)) failed(what);
  return (seconds() - t) / kCallRepeats * 1e9;
}

void callCosts(SQLHDBC dbc, int16_t forward) {
  struct Call {
    const char* name;
    bool (*call)(int16_t h, SQLHSTMT plain);
    double best;
  } calls[] = {
      {"jxErr", [](int16_t, SQLHSTMT) { return jxErr() == 0; }, 0},
      {"jxValLong (id)", [](int16_t h, SQLHSTMT) { return jxValLong(h, 1) == 1; }, 0},
      {"jxValChar (label)", [](int16_t h, SQLHSTMT) { return jxValChar(h, 2, nullptr, 20) != nullptr; }, 0},
      {"jxValChar (amount)", [](int16_t h, SQLHSTMT) { return jxValChar(h, 3, nullptr, 0) != nullptr; }, 0},
      {"jxValChar (day, mask)", [](int16_t h, SQLHSTMT) { return jxValChar(h, 4, "YYYY-MM-DD", 0) != nullptr; }, 0},
      {"SQLGetData (id)",
       [](int16_t, SQLHSTMT p) {
         SQLINTEGER id = 0;
         SQLLEN got = 0;
         return SQL_SUCCEEDED(SQLGetData(p, 1, SQL_C_SLONG, &id, 0, &got)) && id == 1;
       },
       0},
  };
  for (int round = 0; round < 3; ++round) {
    int16_t h = jxExecSQL(forward, kSelect);
    if (!h || jxFetchSetOptions(h, 0) || jxFetchNext(h) != 0) failed("the calls' statement");
    SQLHSTMT plain = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &plain)) ||
        !SQL_SUCCEEDED(SQLExecDirect(plain, (SQLCHAR*)kSelect, SQL_NTS)) || !SQL_SUCCEEDED(SQLFetch(plain)))
      failed("the plain statement");
    for (Call& c : calls) {
      const double ns = timeCalls(c.name, c.call, h, plain);
      if (round == 0 || ns < c.best) c.best = ns;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, plain);
    jxEndSQL(h);
  }
  // A text is read once a row (a second SQLGetData of it answers SQL_NO_DATA): the plain
  // loop's SQLGetData is timed by the two plain loops' difference, four calls a row.
  Result getdata, bindcol;
  for (int round = 0; round < 3; ++round) {
    measure(&getdata, [&] { return plainLoop(dbc, false); });
    measure(&bindcol, [&] { return plainLoop(dbc, true); });
  }
  printf("%-34s %8s\n", "call", "ns/call");
  for (const Call& c : calls) printf("%-34s %8.1f\n", c.name, c.best);
  if (const uint32_t rows = getdata.check.rows)
    printf("%-34s %8.1f\n", "SQLGetData (getdata - bindcol) / 4", (getdata.best - bindcol.best) / rows / 4 * 1e9);
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t n = argc > 1 ? static_cast<uint32_t>(atol(argv[1])) : 100000;
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)kConnect, SQL_NTS, nullptr, 0, nullptr,
                                      SQL_DRIVER_NOPROMPT))) {
    fprintf(stderr, "jxfetch_bench: no connection to %s (run it in the prefix of scripts/setup-prefix.sh)\n",
            kConnect);
    return 1;
  }
  if (!ensureTable(dbc, n)) {
    fprintf(stderr, "jxfetch_bench: the table could not be made\n");
    return 1;
  }
  int16_t logged = jxConnect(kConnect);
  int16_t forward = jxConnect(kConnect);
  if (!logged || !forward || jxSetSelectOptions(logged, kForwardLog) || jxSetSelectOptions(forward, kForwardChoice))
    failed("jxConnect");
  // Once unmeasured: the database's pages read and the driver warmed for every loop.
  plainLoop(dbc, true);

  // Each jx loop with the plain loop it is measured against (0 getdata, 1 bindcol).
  struct Loop {
    const char* name;
    const char* shortName;
    int plain;
    bool forwardOnly;
    Checksum (*run)(SQLHDBC dbc, int16_t forward, int16_t logged);
    Result result;
  } loops[] = {
      {"getdata", "getdata", 0, false, [](SQLHDBC d, int16_t, int16_t) { return plainLoop(d, false); }},
      {"bindcol", "bindcol", 1, false, [](SQLHDBC d, int16_t, int16_t) { return plainLoop(d, true); }},
      {"jx values fwd", "values-fwd", 0, true, [](SQLHDBC, int16_t f, int16_t) { return jxLoop(f, false, true); }},
      {"jx bound fwd", "bound-fwd", 1, true, [](SQLHDBC, int16_t f, int16_t) { return jxLoop(f, true, true); }},
      {"jx values log", "values-log", 0, false, [](SQLHDBC, int16_t, int16_t l) { return jxLoop(l, false, false); }},
      {"jx bound log", "bound-log", 1, false, [](SQLHDBC, int16_t, int16_t l) { return jxLoop(l, true, false); }},
  };
  if (argc > 2 && strcmp(argv[2], "calls") == 0) {
    callCosts(dbc, forward);
    jxLibTerm();
    return 0;
  }
  if (argc > 2) {
    for (Loop& l : loops) {
      if (strcmp(l.shortName, argv[2]) != 0) continue;
      for (int i = 0; i < 10; ++i) measure(&l.result, [&] { return l.run(dbc, forward, logged); });
      printf("%-14s %8u %9.3f\n", l.name, l.result.check.rows, l.result.best);
      jxLibTerm();
      return 0;
    }
    fprintf(stderr, "jxfetch_bench: no loop named %s\n", argv[2]);
    return 1;
  }
  for (int round = 0; round < 3; ++round)
    for (Loop& l : loops) measure(&l.result, [&] { return l.run(dbc, forward, logged); });
  printf("%-14s %8s %9s %12s %8s %8s  %-16s  %s\n", "loop", "rows", "best s", "rows/s", "against", "ratio",
         "checksum", "goal");
  bool same = true, goalMet = true;
  for (int i = 0; i < 6; ++i) {
    const Result& r = loops[i].result;
    const Loop& plain = loops[loops[i].plain];
    const double ratio = plain.result.best > 0 ? r.best / plain.result.best : 0.0;
    const char* goal = "";
    if (i >= 2) goal = ratio <= kGoal ? "goal 1.20 met" : "goal 1.20 missed";
    printf("%-14s %8u %9.3f %12.0f %8s %7.2fx  %016llx  %s\n", loops[i].name, r.check.rows, r.best,
           r.best > 0 ? r.check.rows / r.best : 0.0, plain.name, ratio, r.check.sum, goal);
    same = same && r.check.rows == n && r.check.sum == loops[0].result.check.sum;
    if (loops[i].forwardOnly && ratio > kGoal) goalMet = false;
  }
  jxDisconnect(forward);
  jxDisconnect(logged);
  jxLibTerm();
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  if (!same) {
    fprintf(stderr, "jxfetch_bench: the loops did not all read the same values\n");
    return 1;
  }
  return goalMet ? 0 : 2;
}
