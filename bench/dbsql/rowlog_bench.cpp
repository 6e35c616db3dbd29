// The row log's speed on rows of a table the bench makes in a SQLite database of its own
// (in the ODBC folder of the Wine prefix, through the "SQLite3" driver), in one process:
//   plain      SQLExecDirect, then SQLFetch and SQLGetData of every column per row: the
//              cost of the driver alone;
//   forward    a logging query positioned on rows 1..n: fetched, normalised, appended
//              to the log and indexed;
//   backward   the same query positioned on rows n..1, read from the log;
//   random     n positions in a seeded random order, read from the log.
// Rows per second for each, and each against the plain loop.
//
//   rowlog_bench [rows]
#include "bench_table.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqlquery.h"
#include "dbsql/sqlrowlog.h"
#include "dbutil/jxpertask.h"

#include <random>
#include <vector>

namespace {

using bench::kSelect;
using bench::seconds;

// The plain driver loop: answers the rows read.
uint32_t plainLoop(SQLHDBC hdbc) {
  SQLHSTMT h = nullptr;
  if (SQLAllocStmt(hdbc, &h) != SQL_SUCCESS) return 0;
  uint32_t rows = 0;
  if (SQLExecDirect(h, (SQLCHAR*)kSelect, SQL_NTS) == SQL_SUCCESS) {
    char text[256];
    SQLINTEGER id = 0;
    SQLLEN got = 0;
    while (SQLFetch(h) == SQL_SUCCESS) {
      SQLGetData(h, 1, SQL_C_LONG, &id, 4, &got);
      SQLGetData(h, 2, SQL_C_CHAR, text, sizeof text, &got);
      SQLGetData(h, 3, SQL_C_CHAR, text, sizeof text, &got);
      SQLGetData(h, 4, SQL_C_CHAR, text, sizeof text, &got);
      ++rows;
    }
  }
  SQLFreeStmt(h, SQL_DROP);
  return rows;
}

void report(const char* name, uint32_t rows, double t, double plain) {
  bench::report(name, rows, t, plain, "plain");
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t n = argc > 1 ? static_cast<uint32_t>(atol(argv[1])) : 100000;
  mdsPerThreadInit();
  JxErrorList errors(nullptr, 1);
  JxErrorKeeper::setErrorList(&errors);
  cmgInfo* env = cmgInit(CMG_API_CALLER);
  cmg_capabilities* con = bench::logonWithTable(env, "rowlog_bench", "rowlog_bench.db", n);
  if (!con) return 1;

  double t = seconds();
  const uint32_t plainRows = plainLoop(con->hdbc);
  const double plain = seconds() - t;
  report("plain", plainRows, plain, plain);

  sql_qry* q = nullptr;
  uint32_t unused = 0;
  if (sqlOpen(con, nullptr, kSelect, SQLOPEN_PARSE, 22, 26, &q) || sqlLogOptions(q, 3) ||
      sqlXExecute(q, &unused) || sqlLogInit(q)) {
    JxError* e = JxErrorKeeper::getLastError();
    fprintf(stderr, "rowlog_bench: the query failed (%s)\n", e ? e->getText() : "");
    return 1;
  }
  bool ok = true;
  t = seconds();
  for (uint32_t r = 1; r <= n && ok; ++r) ok = sqlLogPosition(q, r) == 0 && q->currentRow == r;
  report("forward", n, seconds() - t, plain);
  t = seconds();
  for (uint32_t r = n; r >= 1 && ok; --r) ok = sqlLogPosition(q, r) == 0 && q->currentRow == r;
  report("backward", n, seconds() - t, plain);
  std::vector<uint32_t> order(n);
  std::mt19937 random(20261211);
  for (uint32_t& r : order) r = 1 + random() % n;
  t = seconds();
  for (uint32_t i = 0; i < n && ok; ++i) ok = sqlLogPosition(q, order[i]) == 0 && q->currentRow == order[i];
  report("random", n, seconds() - t, plain);
  if (!ok) {
    JxError* e = JxErrorKeeper::getLastError();
    fprintf(stderr, "rowlog_bench: positioning failed (%s)\n", e ? e->getText() : "");
  }
  sqlFreeQuery(q);
  cmgTerm(env);
  JxErrorKeeper::giveUpErrorList();
  errors.deleteNodes();
  mdsPerThreadTerm();
  return ok ? 0 : 1;
}
