// The search's speed on the rows of the row bench's table (id, label, amount, note) in a
// SQLite database of its own, every row already in the row log of a query ordered by id:
//   where      a plain prepared "SELECT ... WHERE id = ?" executed and its first row
//              fetched, per key: the driver's own index;
//   first      the first sqlSeek for "=" on id of the result: it checks once that the
//              rows stand in the key's order (reading each), then bisects;
//   bisect     the later sqlSeeks for "=" on id, the first sort key (sort position 1): a
//              bisection over the logged rows, then the match;
//   scan       sqlSeek for "=" on amount, no key: a scan from the first row (a twentieth
//              of the searches: each reads half the table on average).
// Searches per second for each, and each against the WHERE loop's time per search.
//
//   seek_bench [rows] [searches]
#include "bench_table.h"
#include "dbsql/sqlcondition.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlquery.h"
#include "dbsql/sqlseek.h"
#include "dbutil/jxpertask.h"

#include <vector>

namespace {

using bench::kSelect;
using bench::seconds;

// The keys searched for: spread over the table, the same for every way.
std::vector<int32_t> keysFor(uint32_t rows, uint32_t searches) {
  std::vector<int32_t> keys;
  uint32_t k = 7;
  for (uint32_t i = 0; i < searches; ++i) {
    k = (k * 1103515245u + 12345u) & 0x7FFFFFFF;
    keys.push_back(static_cast<int32_t>(1 + k % rows));
  }
  return keys;
}

// The prepared WHERE statement: the rows found.
uint32_t whereLoop(SQLHDBC hdbc, const std::vector<int32_t>& keys) {
  SQLHSTMT h = nullptr;
  if (SQLAllocStmt(hdbc, &h) != SQL_SUCCESS) return 0;
  uint32_t found = 0;
  SQLINTEGER key = 0, id = 0;
  SQLLEN keyLength = 4, got = 0;
  if (SQLPrepare(h, (SQLCHAR*)"SELECT id, label, amount, note FROM bench WHERE id = ?", SQL_NTS) == SQL_SUCCESS &&
      SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &key, 4, &keyLength) ==
          SQL_SUCCESS) {
    SQLBindCol(h, 1, SQL_C_LONG, &id, 4, &got);
    for (int32_t k : keys) {
      key = k;
      if (SQLExecute(h) != SQL_SUCCESS) break;
      if (SQLFetch(h) == SQL_SUCCESS && id == k) ++found;
      SQLFreeStmt(h, SQL_CLOSE);
    }
  }
  SQLFreeStmt(h, SQL_DROP);
  return found;
}

// sqlSeek from the first row for each key on column 0 (id, the sort key) or, with
// scan, on column 2 (amount = id * 1.25, not a key; its value as the query holds it).
uint32_t seekLoop(sql_qry* q, const std::vector<int32_t>& keys, bool scan, uint32_t* rowsRead) {
  uint32_t found = 0;
  *rowsRead = 0;
  for (int32_t k : keys) {
    sqlClearCondition(q);
    if (scan) {
      // The amount of row k, read first and set as the condition (not timed apart).
      if (sqlXFetch(q, static_cast<uint32_t>(k))) break;
      const sql_qry_fld* f = q->columns[2];
      std::vector<uint8_t> value(f->value, f->value + f->valueLength);
      if (sqlSetCondition(q, 2, SQLCOND_EQ, value.data(), f->valueLength, 0, SQLCOND_EXACT)) break;
    } else if (sqlSetCondition(q, 0, SQLCOND_EQ, &k, 4, 1, SQLCOND_EXACT)) {
      break;
    }
    uint16_t hit = 0;
    if (sqlSeek(q, SQLSEEK_FIRST, SQLSEEK_FORWARDS, SQLSEEK_BY_POSITIONS, &hit)) break;
    if (hit == SQLSEEK_FOUND && q->currentRow == static_cast<uint32_t>(k)) ++found;
    *rowsRead += sqlSeekRowsRead();
  }
  return found;
}

void report(const char* name, uint32_t searches, double t, double reference) {
  bench::report(name, searches, t, reference, "WHERE");
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t n = argc > 1 ? static_cast<uint32_t>(atol(argv[1])) : 100000;
  const uint32_t searches = argc > 2 ? static_cast<uint32_t>(atol(argv[2])) : 200;
  mdsPerThreadInit();
  JxErrorList errors(nullptr, 1);
  JxErrorKeeper::setErrorList(&errors);
  cmgInfo* env = cmgInit(CMG_API_CALLER);
  cmg_capabilities* con = bench::logonWithTable(env, "seek_bench", "seek_bench.db", n);
  if (!con) return 1;
  const std::vector<int32_t> keys = keysFor(n, searches);

  sql_qry* q = nullptr;
  uint32_t unused = 0;
  if (sqlOpen(con, nullptr, kSelect, SQLOPEN_PARSE, 0, 0, &q) || sqlLogOptions(q, 3) ||
      sqlXExecute(q, &unused) || sqlReadToRowNum(q, 0x7FFFFFFF)) {
    fprintf(stderr, "seek_bench: the query failed (%s)\n", bench::lastError());
    return 1;
  }
  printf("%u rows logged, %u searches\n", q->rowsInLog, searches);

  whereLoop(con->hdbc, keys);  // once unmeasured: the driver warmed
  double t = seconds();
  const uint32_t where = whereLoop(con->hdbc, keys);
  const double reference = seconds() - t;
  report("where", where, reference, reference);
  uint32_t read = 0;
  const std::vector<int32_t> first(keys.begin(), keys.begin() + (searches ? 1 : 0));
  const std::vector<int32_t> later(keys.begin() + first.size(), keys.end());
  t = seconds();
  uint32_t bisected = seekLoop(q, first, false, &read);
  report("first", bisected, seconds() - t, reference / (searches ? searches : 1));
  printf("             (%u rows read)\n", read);
  t = seconds();
  const uint32_t laterFound = seekLoop(q, later, false, &read);
  bisected += laterFound;
  report("bisect", laterFound, seconds() - t,
         reference * later.size() / (searches ? searches : 1));
  printf("             (%.1f rows read per search)\n", later.empty() ? 0.0 : double(read) / later.size());
  const std::vector<int32_t> few(keys.begin(), keys.begin() + (searches / 20 ? searches / 20 : 1));
  const uint32_t fewCount = static_cast<uint32_t>(few.size());
  t = seconds();
  const uint32_t scanned = seekLoop(q, few, true, &read);
  // Against the WHERE loop's time for as many searches.
  report("scan", scanned, seconds() - t, reference * fewCount / (searches ? searches : 1));
  printf("             (%.1f rows read per search)\n", double(read) / fewCount);
  const bool ok = where == searches && bisected == searches && scanned == fewCount;
  if (!ok) fprintf(stderr, "seek_bench: not every key was found (%s)\n", bench::lastError());
  sqlClose(q);
  cmgTerm(env);
  JxErrorKeeper::giveUpErrorList();
  errors.deleteNodes();
  mdsPerThreadTerm();
  return ok ? 0 : 1;
}
