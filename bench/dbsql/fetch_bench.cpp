// The fetch's speed on the rows of a table the bench makes in a SQLite database of its
// own (the row bench's table: id, label, amount, note), in one process:
//   bound      SQLExecDirect, the four columns bound with SQLBindCol, then SQLFetch per
//              row: the cost of the driver alone;
//   getdata    the same rows with SQLFetch and SQLGetData of every column per row;
//   fetch      a forward-only query without a row log, sqlXFetch on rows 1..n: the
//              columns bound at the first fetch, each row's values normalised;
//   fetch+log  the same with the row log: each row also appended and indexed.
// Rows per second for each, and each against the bound loop (aim: the fetch without a
// log at most 1.25x its time).
//
//   fetch_bench [rows]
#include "bench_table.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlquery.h"
#include "dbutil/jxpertask.h"

namespace {

using bench::kSelect;
using bench::seconds;

// The driver loop with the columns bound (bind) or read with SQLGetData: the rows read.
uint32_t driverLoop(SQLHDBC hdbc, bool bind) {
  SQLHSTMT h = nullptr;
  if (SQLAllocStmt(hdbc, &h) != SQL_SUCCESS) return 0;
  uint32_t rows = 0;
  SQLINTEGER id = 0;
  char label[21], amount[16], note[201];
  SQLLEN got[4] = {};
  if (SQLExecDirect(h, (SQLCHAR*)kSelect, SQL_NTS) == SQL_SUCCESS) {
    if (bind) {
      SQLBindCol(h, 1, SQL_C_LONG, &id, 4, &got[0]);
      SQLBindCol(h, 2, SQL_C_CHAR, label, sizeof label, &got[1]);
      SQLBindCol(h, 3, SQL_C_CHAR, amount, sizeof amount, &got[2]);
      SQLBindCol(h, 4, SQL_C_CHAR, note, sizeof note, &got[3]);
    }
    while (SQLFetch(h) == SQL_SUCCESS) {
      if (!bind) {
        SQLGetData(h, 1, SQL_C_LONG, &id, 4, &got[0]);
        SQLGetData(h, 2, SQL_C_CHAR, label, sizeof label, &got[1]);
        SQLGetData(h, 3, SQL_C_CHAR, amount, sizeof amount, &got[2]);
        SQLGetData(h, 4, SQL_C_CHAR, note, sizeof note, &got[3]);
      }
      ++rows;
    }
  }
  SQLFreeStmt(h, SQL_DROP);
  return rows;
}

// sqlXFetch over rows 1..n of a forward-only query with logging mode 1 (off) or 3 (on):
// the rows made current; the bound columns in *bound.
uint32_t queryLoop(cmg_capabilities* con, uint16_t logging, uint32_t n, uint16_t* bound) {
  sql_qry* q = nullptr;
  uint32_t unused = 0;
  if (sqlOpen(con, nullptr, kSelect, SQLOPEN_PARSE, 0, 0, &q) || sqlLogOptions(q, logging) ||
      sqlXExecute(q, &unused)) {
    fprintf(stderr, "fetch_bench: the query failed (%s)\n", bench::lastError());
    sqlFreeQuery(q);
    return 0;
  }
  uint32_t rows = 0;
  for (uint32_t r = 1; r <= n; ++r) {
    if (sqlXFetch(q, r) || q->currentRow != r) break;
    rows = r;
  }
  *bound = q->boundColumns;
  sqlFreeQuery(q);
  return rows;
}

void report(const char* name, uint32_t rows, double t, double reference) {
  bench::report(name, rows, t, reference, "bound");
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t n = argc > 1 ? static_cast<uint32_t>(atol(argv[1])) : 100000;
  mdsPerThreadInit();
  JxErrorList errors(nullptr, 1);
  JxErrorKeeper::setErrorList(&errors);
  cmgInfo* env = cmgInit(CMG_API_CALLER);
  cmg_capabilities* con = bench::logonWithTable(env, "fetch_bench", "fetch_bench.db", n);
  if (!con) return 1;

  // Once unmeasured: the database's pages read and the driver warmed for every loop.
  driverLoop(con->hdbc, true);
  double t = seconds();
  const uint32_t boundRows = driverLoop(con->hdbc, true);
  const double reference = seconds() - t;
  report("bound", boundRows, reference, reference);
  t = seconds();
  const uint32_t readRows = driverLoop(con->hdbc, false);
  report("getdata", readRows, seconds() - t, reference);
  uint16_t bound = 0;
  t = seconds();
  const uint32_t fetched = queryLoop(con, 1, n, &bound);
  report("fetch", fetched, seconds() - t, reference);
  printf("             (%u of 4 columns bound)\n", bound);
  t = seconds();
  const uint32_t logged = queryLoop(con, 3, n, &bound);
  report("fetch+log", logged, seconds() - t, reference);
  const bool ok = boundRows == n && readRows == n && fetched == n && logged == n;
  if (!ok) fprintf(stderr, "fetch_bench: not every row was read (%s)\n", bench::lastError());
  cmgTerm(env);
  JxErrorKeeper::giveUpErrorList();
  errors.deleteNodes();
  mdsPerThreadTerm();
  return ok ? 0 : 1;
}
