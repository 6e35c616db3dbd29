// Writing rows through the edit calls against plain ODBC on the same SQLite database
// (a file of its own, synchronous writes off for every loop), in one process:
//   update         prepared once: "UPDATE bench SET label = ? WHERE id = ?" with
//                  SQLBindParameter, then SQLExecute per row;
//   update/prep    the same statement prepared, bound, executed and freed per row: what
//                  the edit's own UPDATE pays for preparing each statement;
//   edit update    a logged query over the rows: sqlXFetch, sqlUpdateColumn of the label,
//                  sqlUpdateRecord per row;
//   insert         "INSERT INTO bench_ins(id,label,amount,note) VALUES(?,?,?,?)" prepared
//                  once, SQLExecute per row;
//   edit insert    sqlOpenSlot, sqlUpdateColumn of id, label and note, sqlUpdateRecord per
//                  row (the edit keeps its prepared INSERT);
//   held update    deferred auto update: sqlXFetch and sqlUpdateColumn of the label per
//                  row (each row held back by the next fetch), then one cmgApplyAll;
//   tx insert      the prepared INSERT in one transaction: autocommit off, SQLExecute per
//                  row, one SQLTransact;
//   tx3 insert     edit insert between cmgStartTransaction(3) and cmgCommit: each row
//                  written at once;
//   tx6 insert     the same in mode 6: each row kept in the journal and written at commit.
// Rows per second and the ratio to the plain loop (aim: inserts within 1.3x).
//
//   write_bench [rows]
#include "bench_table.h"
#include "dbsql/cmgpending.h"
#include "dbsql/cmgtran.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlquery.h"
#include "dbutil/jxpertask.h"

#include <string.h>

namespace {

using bench::seconds;

// Plain UPDATE of every label: prepared once, or (eachRow) prepared and freed per row.
uint32_t plainUpdate(SQLHDBC hdbc, uint32_t n, bool eachRow, const char* prefix) {
  const char* text = "UPDATE bench SET label = ? WHERE id = ?";
  SQLHSTMT h = nullptr;
  char label[21];
  SQLINTEGER id = 0;
  SQLLEN labelLength = SQL_NTS, idLength = 4;
  uint32_t rows = 0;
  for (uint32_t r = 1; r <= n; ++r) {
    if (!h) {
      if (SQLAllocStmt(hdbc, &h) != SQL_SUCCESS || SQLPrepare(h, (SQLCHAR*)text, SQL_NTS) != SQL_SUCCESS)
        break;
      SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, label, sizeof label,
                       &labelLength);
      SQLBindParameter(h, 2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &id, 4, &idLength);
    }
    snprintf(label, sizeof label, "%s %u", prefix, r);
    id = static_cast<SQLINTEGER>(r);
    if (SQLExecute(h) != SQL_SUCCESS) break;
    ++rows;
    if (eachRow) {
      SQLFreeStmt(h, SQL_DROP);
      h = nullptr;
    }
  }
  if (h) SQLFreeStmt(h, SQL_DROP);
  return rows;
}

uint32_t plainInsert(SQLHDBC hdbc, uint32_t first, uint32_t n) {
  SQLHSTMT h = nullptr;
  if (SQLAllocStmt(hdbc, &h) != SQL_SUCCESS) return 0;
  const char* text = "INSERT INTO bench_ins(id,label,amount,note) VALUES(?,?,?,?)";
  SQLINTEGER id = 0;
  char label[21], note[21];
  SQLLEN idLength = 4, labelLength = SQL_NTS, noteLength = SQL_NTS, nullLength = SQL_NULL_DATA;
  uint32_t rows = 0;
  if (SQLPrepare(h, (SQLCHAR*)text, SQL_NTS) == SQL_SUCCESS) {
    SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &id, 4, &idLength);
    SQLBindParameter(h, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, label, sizeof label,
                     &labelLength);
    SQLBindParameter(h, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_NUMERIC, 10, 2, nullptr, 0, &nullLength);
    SQLBindParameter(h, 4, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 200, 0, note, sizeof note, &noteLength);
    for (uint32_t r = 0; r < n; ++r) {
      id = static_cast<SQLINTEGER>(first + r);
      snprintf(label, sizeof label, "plain %u", r);
      snprintf(note, sizeof note, "note %u", r);
      if (SQLExecute(h) != SQL_SUCCESS) break;
      ++rows;
    }
  }
  SQLFreeStmt(h, SQL_DROP);
  return rows;
}

sql_qry* openLogged(cmg_capabilities* con, const char* text) {
  sql_qry* q = nullptr;
  uint32_t unused = 0;
  if (sqlOpen(con, nullptr, text, SQLOPEN_PARSE, 0, 0, &q) || sqlLogOptions(q, 3) ||
      sqlXExecute(q, &unused)) {
    fprintf(stderr, "write_bench: the query failed (%s)\n", bench::lastError());
    sqlFreeQuery(q);
    return nullptr;
  }
  return q;
}

uint32_t editUpdate(cmg_capabilities* con, uint32_t n) {
  sql_qry* q = openLogged(con, "SELECT id, label, amount, note FROM bench ORDER BY id");
  if (!q) return 0;
  uint32_t rows = 0;
  char label[21];
  for (uint32_t r = 1; r <= n; ++r) {
    uint32_t count = 0;
    const int length = snprintf(label, sizeof label, "edit %u", r);
    if (sqlXFetch(q, r) || q->currentRow != r || sqlUpdateColumn(q, 1, label, length) ||
        sqlUpdateRecord(q, &count) || count != 1)
      break;
    ++rows;
  }
  if (rows != n) fprintf(stderr, "write_bench: edit update stopped (%s)\n", bench::lastError());
  sqlFreeQuery(q);
  return rows;
}

// The plain inserts in one transaction.
uint32_t plainTransaction(SQLHDBC hdbc, uint32_t first, uint32_t n) {
  if (SQLSetConnectOption(hdbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF) != SQL_SUCCESS) return 0;
  uint32_t rows = plainInsert(hdbc, first, n);
  if (SQLTransact(nullptr, hdbc, SQL_COMMIT) != SQL_SUCCESS) rows = 0;
  SQLSetConnectOption(hdbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_ON);
  return rows;
}

// Edit inserts, in a transaction of the mode when it is not 0.
uint32_t editInsert(cmg_capabilities* con, uint32_t first, uint32_t n, uint16_t mode = 0) {
  sql_qry* q = openLogged(con, "SELECT id, label, amount, note FROM bench_ins WHERE id >= 0");
  if (!q) return 0;
  if (mode && cmgStartTransaction(con, mode)) {
    fprintf(stderr, "write_bench: no transaction (%s)\n", bench::lastError());
    sqlFreeQuery(q);
    return 0;
  }
  const double start = seconds();
  uint32_t rows = 0;
  char label[21], note[21];
  for (uint32_t r = 0; r < n; ++r) {
    uint32_t count = 0;
    const int32_t id = static_cast<int32_t>(first + r);
    const int labelLength = snprintf(label, sizeof label, "edit %u", r);
    const int noteLength = snprintf(note, sizeof note, "note %u", r);
    if (sqlOpenSlot(q, q->rowsInLog + 1) || sqlUpdateColumn(q, 0, &id, 4) ||
        sqlUpdateColumn(q, 1, label, labelLength) || sqlUpdateColumn(q, 3, note, noteLength) ||
        sqlUpdateRecord(q, &count) || count != 1)
      break;
    ++rows;
  }
  const double edited = seconds() - start;
  if (mode && cmgCommit(con)) rows = 0;
  // Where the time goes: the edits, then the commit (which writes what mode 6 kept).
  if (mode) printf("  (edited in %.3f s, committed in %.3f s)\n", edited, seconds() - start - edited);
  if (rows != n) fprintf(stderr, "write_bench: edit insert stopped (%s)\n", bench::lastError());
  sqlFreeQuery(q);
  return rows;
}

// Every label changed with the rows held back, then written by one cmgApplyAll.
uint32_t heldUpdate(cmg_capabilities* con, uint32_t n) {
  sql_qry* q = openLogged(con, "SELECT id, label, amount, note FROM bench ORDER BY id");
  if (!q) return 0;
  q->flags = (q->flags & ~SQLQ_AUTO_UPDATE) | SQLQ_DEFERRED_UPDATE;
  const double start = seconds();
  uint32_t rows = 0;
  char label[21];
  for (uint32_t r = 1; r <= n; ++r) {
    const int length = snprintf(label, sizeof label, "held %u", r);
    if (sqlXFetch(q, r) || q->currentRow != r || sqlUpdateColumn(q, 1, label, length)) break;
    ++rows;
  }
  const double held = seconds() - start;
  uint32_t written = 0;
  if (rows != n || cmgApplyAll(q) || cmgAppliedRows(q, &written) || written != n) {
    fprintf(stderr, "write_bench: held update stopped (%s)\n", bench::lastError());
    rows = 0;
  }
  // Where the time goes: holding the rows back, then writing them.
  printf("  (held back in %.3f s, written in %.3f s)\n", held, seconds() - start - held);
  sqlClose(q);
  return rows;
}

void report(const char* name, uint32_t rows, double t, double reference, const char* against) {
  bench::report(name, rows, t, reference, against);
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t n = argc > 1 ? static_cast<uint32_t>(atol(argv[1])) : 20000;
  mdsPerThreadInit();
  JxErrorList errors(nullptr, 1);
  JxErrorKeeper::setErrorList(&errors);
  cmgInfo* env = cmgInit(CMG_API_CALLER);
  cmg_capabilities* con = bench::logonWithTable(env, "write_bench", "write_bench.db", n);
  if (!con) return 1;
  if (!bench::run(con->hdbc, "PRAGMA synchronous = OFF") ||
      !bench::run(con->hdbc, "DROP TABLE IF EXISTS bench_ins") ||
      !bench::run(con->hdbc,
                  "CREATE TABLE bench_ins(id INTEGER PRIMARY KEY, label VARCHAR(20), amount NUMERIC(10,2), "
                  "note VARCHAR(200))")) {
    fprintf(stderr, "write_bench: the insert table could not be made\n");
    return 1;
  }

  double t = seconds();
  const uint32_t updated = plainUpdate(con->hdbc, n, false, "plain");
  const double updateTime = seconds() - t;
  report("update", updated, updateTime, updateTime, "update");
  t = seconds();
  const uint32_t preparedEach = plainUpdate(con->hdbc, n, true, "prep");
  report("update/prep", preparedEach, seconds() - t, updateTime, "update");
  t = seconds();
  const uint32_t edited = editUpdate(con, n);
  report("edit update", edited, seconds() - t, updateTime, "update");
  t = seconds();
  const uint32_t held = heldUpdate(con, n);
  report("held update", held, seconds() - t, updateTime, "update");

  t = seconds();
  const uint32_t inserted = plainInsert(con->hdbc, 1, n);
  const double insertTime = seconds() - t;
  report("insert", inserted, insertTime, insertTime, "insert");
  t = seconds();
  const uint32_t editInserted = editInsert(con, n + 1, n);
  report("edit insert", editInserted, seconds() - t, insertTime, "insert");

  t = seconds();
  const uint32_t tranInserted = plainTransaction(con->hdbc, 2 * n + 1, n);
  const double tranTime = seconds() - t;
  report("tx insert", tranInserted, tranTime, tranTime, "tx insert");
  t = seconds();
  const uint32_t mode3 = editInsert(con, 3 * n + 1, n, 3);
  report("tx3 insert", mode3, seconds() - t, tranTime, "tx insert");
  t = seconds();
  const uint32_t mode6 = editInsert(con, 4 * n + 1, n, 6);
  report("tx6 insert", mode6, seconds() - t, tranTime, "tx insert");

  const bool ok = updated == n && preparedEach == n && edited == n && held == n && inserted == n &&
                  editInserted == n && tranInserted == n && mode3 == n && mode6 == n;
  cmgTerm(env);
  JxErrorKeeper::giveUpErrorList();
  errors.deleteNodes();
  mdsPerThreadTerm();
  return ok ? 0 : 1;
}
