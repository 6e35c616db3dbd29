// Fetching on real rows of the SQLite DSN: the whole road of a query from opening to
// closing, the fetch's answers by cursor kind (row log, scrollable cursor, forward only),
// reading ahead, the row counts and the search for the number of rows; on the scripted
// driver the private row count and the search over its absolute fetches. Columns bound
// to their buffers against columns read with SQLGetData, on SQLite and PostgreSQL; the
// unbinding before buffers go; the current row kept where the cursor moves away.
#include "dbsql/bcvconvert.h"
#include "dbsql/cmgdriver.h"
#include "dbsql/cmgenv.h"
#include "dbsql/sqlagg.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqllogindex.h"
#include "dbsql/sqlmessages.h"
#include "dbsql/sqlparam.h"
#include "dbsql/sqlquery.h"
#include "dbsql/sqlrowlog.h"
#include "dbutil/jxmemory.h"
#include "fake_driver.h"
#include "pg_support.h"
#include "sql_executed.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

const char* const kSqlite = "DSN=OrvanelTest";

// The road of a query: opened, executed, fetched forward to row 10, back to row 3 (from
// the row log), to its last row, its long text read whole and in pieces, its rows
// counted, and closed.
TEST(Fetch, TheRoadOfAQuery) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  sql_qry* q = nullptr;
  ASSERT_EQ(sqlOpen(l.con, nullptr,
                    "SELECT numbered.id, numbered.label, memos.body FROM numbered, memos "
                    "WHERE memos.id = 1 AND numbered.id <= 25 ORDER BY numbered.id",
                    SQLOPEN_PARSE, 0, 0, &q),
            0)
      << errors.lastText();
  ASSERT_EQ(sqlLogOptions(q, 3), 0);
  uint32_t affected = 0;
  ASSERT_EQ(sqlXExecute(q, &affected), 0) << errors.lastText();
  auto id = [&] {
    int32_t v = 0;
    memcpy(&v, q->columns[0]->value, 4);
    return v;
  };

  ASSERT_EQ(sqlXFetch(q, 10), 0) << errors.lastText();
  EXPECT_EQ(q->currentRow, 10u);
  EXPECT_EQ(id(), 10);
  ASSERT_EQ(sqlXFetch(q, 3), 0) << errors.lastText();
  EXPECT_EQ(id(), 3);
  EXPECT_EQ(q->rowsInLog, 10u);  // row 3 came from the log
  // Beyond the end: the last row becomes current and the count known.
  ASSERT_EQ(sqlXFetch(q, 0xFFFFFFFFu), 0) << errors.lastText();
  EXPECT_EQ(q->currentRow, 25u);
  EXPECT_EQ(id(), 25);
  EXPECT_TRUE(q->flags & SQLQ_COUNT_KNOWN);
  EXPECT_EQ(q->rowCount, 25u);

  // The 1000-byte text of the last row, whole and in pieces of 400 bytes.
  const std::string body = pattern("0123456789", 1000);
  char* whole = nullptr;
  uint16_t length = 0;
  ASSERT_EQ(sqlGetMemo(q, 3, &whole, &length), 0) << errors.lastText();
  EXPECT_EQ(length, 1000);
  EXPECT_TRUE(std::string(whole, length) == body);
  EXPECT_EQ(whole[length], 0);
  ramFree(whole);
  std::string pieces;
  for (uint32_t offset = 0;; offset += 400) {
    char piece[400];
    uint16_t size = sizeof piece;
    const int16_t more = sqlGetSomeMemo(q, 3, piece, &size, offset);
    ASSERT_GE(more, 0) << errors.lastText();
    pieces.append(piece, size);
    if (more == SQLMEMO_LAST) break;
  }
  EXPECT_TRUE(pieces == body);

  uint32_t rows = 0;
  ASSERT_EQ(sqlNumRowsRead(q, &rows), 0);
  EXPECT_EQ(rows, 25u);
  EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
  EXPECT_EQ(l.con->queries, nullptr);
  EXPECT_EQ(errors.numbers(), std::vector<unsigned short>{});
}

// Fetching row 10 of a five-row result, twice: the first time the count is unknown and
// the fetch stops on the last row; the second time it is known. Without a row log or a
// scrollable cursor the second answer is 4530, with position and counts unchanged.
TEST(Fetch, PastTheEndByCursorKind) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  for (Cursor c : {LOGGED, FORWARD, SCROLLABLE}) {
    SCOPED_TRACE(cursorName(c));
    Executed e(l.con, "SELECT id, label FROM numbered WHERE id <= 5 ORDER BY id", c);
    ASSERT_EQ(e.status, 0) << errors.lastText();
    ASSERT_EQ(sqlXFetch(e.q, 10), 0) << errors.lastText();
    EXPECT_EQ(e.q->currentRow, 5u);
    EXPECT_EQ(e.integer(0), 5);
    EXPECT_EQ(e.text(1), "row 5");
    EXPECT_TRUE(e.q->flags & SQLQ_COUNT_KNOWN);
    EXPECT_EQ(e.q->rowCount, 5u);
    errors.clear();
    if (c == FORWARD) {
      EXPECT_EQ(sqlXFetch(e.q, 10), 1);
      EXPECT_EQ(errors.last(), SQLMSG_EOF);
      EXPECT_EQ(errors.lastText(), "EOF. Returned when there is no row to return.");
    } else {
      EXPECT_EQ(sqlXFetch(e.q, 10), 0) << errors.lastText();
    }
    EXPECT_EQ(e.q->currentRow, 5u);
    EXPECT_EQ(e.q->rowsFetched, 5u);
    EXPECT_EQ(e.integer(0), 5);
  }
}

// Bad requests answer their message and leave position and counts as they were: a row
// behind a cursor without a log (4518), row 0, a query not executed (4524).
TEST(Fetch, RefusalsLeaveThePosition) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  Executed e(l.con, "SELECT id, label FROM numbered ORDER BY id", FORWARD);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  ASSERT_EQ(sqlXFetch(e.q, 10), 0) << errors.lastText();
  struct Case {
    uint32_t row;
    unsigned short message;
  } cases[] = {{3, 4518}, {1, 4518}, {0, SQLMSG_INVALID_VALUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    errors.clear();
    EXPECT_EQ(sqlXFetch(e.q, c.row), 1);
    EXPECT_EQ(errors.last(), c.message);
    EXPECT_EQ(e.q->currentRow, 10u);
    EXPECT_EQ(e.q->rowsFetched, 10u);
    EXPECT_EQ(e.integer(0), 10);
  }
  errors.clear();
  ASSERT_EQ(sqlXFetch(e.q, 11), 0) << errors.lastText();
  EXPECT_EQ(e.integer(0), 11);

  sql_qry* fresh = nullptr;
  ASSERT_EQ(sqlOpen(l.con, nullptr, "SELECT id FROM numbered", SQLOPEN_PARSE, 0, 0, &fresh), 0);
  EXPECT_EQ(sqlXFetch(fresh, 1), 1);
  EXPECT_EQ(errors.last(), 4524);
  EXPECT_EQ(sqlClose(fresh), 0);
}

// Reading ahead keeps the current row and its edited values; a forward-only query
// without a log cannot, and gives up its cursor: later fetches answer 4532.
TEST(Fetch, ReadAhead) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  for (Cursor c : {LOGGED, SCROLLABLE}) {
    SCOPED_TRACE(cursorName(c));
    Executed e(l.con, "SELECT id, label FROM numbered ORDER BY id", c);
    ASSERT_EQ(e.status, 0) << errors.lastText();
    ASSERT_EQ(sqlXFetch(e.q, 4), 0) << errors.lastText();
    // An edit of the label, not written yet.
    sql_qry_fld* label = e.q->columns[1];
    memcpy(label->value, "edited", 6);
    label->valueLength = 6;
    label->flags |= SQLC_CHANGED;
    e.q->flags |= SQLQ_ROW_CHANGED;
    ASSERT_EQ(sqlReadToRowNum(e.q, 40), 0) << errors.lastText();
    EXPECT_EQ(e.q->currentRow, 4u);
    EXPECT_EQ(e.integer(0), 4);
    EXPECT_EQ(e.text(1), "edited");
    EXPECT_TRUE(label->flags & SQLC_CHANGED);
    EXPECT_TRUE(e.q->flags & SQLQ_ROW_CHANGED);
    if (c == LOGGED) {
      EXPECT_EQ(e.q->rowsInLog, 40u);
    }
  }
  Executed e(l.con, "SELECT id, label FROM numbered ORDER BY id", FORWARD);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  ASSERT_EQ(sqlXFetch(e.q, 4), 0) << errors.lastText();
  ASSERT_EQ(sqlReadToRowNum(e.q, 40), 0) << errors.lastText();
  EXPECT_TRUE(e.q->flags & SQLQ_HANDLES_DROPPED);
  EXPECT_EQ(e.q->hstmt, nullptr);
  EXPECT_EQ(e.integer(0), 4);
  errors.clear();
  EXPECT_EQ(sqlXFetch(e.q, 5), 1);
  EXPECT_EQ(errors.last(), 4532);
  EXPECT_EQ(errors.lastText(),
            "Fetching no longer allowed on this statement, probably due to a previous update or delete.  "
            "Enabling logging will probably fix the error.");
  EXPECT_EQ(e.q->currentRow, 4u);
  // Nothing more to read ahead with.
  EXPECT_EQ(sqlReadToRowNum(e.q, 50), 0);
}

// The number of rows of results of 0, 1, 2, 97 and 1000 rows: by a binary search of
// absolute fetches on a scrollable cursor (SQLite's, and the scripted driver's), and
// by the scripted driver's private count; the fetch past the end ends on the last row.
TEST(Fetch, RowCountSearch) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  for (uint32_t n : {0u, 1u, 2u, 97u, 1000u}) {
    SCOPED_TRACE(n);
    const std::string text = "SELECT id FROM thousand WHERE id <= " + std::to_string(n) + " ORDER BY id";
    {
      Executed e(l.con, text.c_str(), SCROLLABLE);
      ASSERT_EQ(e.status, 0) << errors.lastText();
      ASSERT_TRUE(e.q->flags & SQLQ_SCROLLABLE);
      uint32_t count = 12345;
      ASSERT_EQ(sqlResultRowCount(e.q, &count), 0) << errors.lastText();
      EXPECT_EQ(count, n);
      EXPECT_EQ(e.q->rowCount, n);
      EXPECT_TRUE(e.q->flags & SQLQ_COUNT_KNOWN);
    }
    for (Cursor c : {SCROLLABLE, LOGGED, FORWARD}) {
      SCOPED_TRACE(cursorName(c));
      Executed e(l.con, text.c_str(), c);
      ASSERT_EQ(e.status, 0) << errors.lastText();
      ASSERT_EQ(sqlXFetch(e.q, 5000), 0) << errors.lastText();
      EXPECT_EQ(e.q->currentRow, n);
      if (n) {
        EXPECT_EQ(e.integer(0), static_cast<int32_t>(n));
      }
      EXPECT_EQ(e.q->rowCount, n);
      uint32_t read = 0;
      ASSERT_EQ(sqlNumRowsRead(e.q, &read), 0);
      EXPECT_EQ(read, n);
    }
  }
}

std::string scriptOf(uint32_t rows, const char* more) {
  std::string s = more;
  s += "result SELECT\ncolumns a:int\n";
  for (uint32_t i = 1; i <= rows; ++i) s += "row " + std::to_string(i) + "\n";
  return s;
}

TEST(Fetch, RowCountOnTheScriptedDriver) {
  REQUIRE_FAKE_DRIVER();
  for (uint32_t n : {0u, 1u, 2u, 97u, 1000u}) {
    SCOPED_TRACE(n);
    ThreadErrors errors;
    // The private count: capability byte bit 3 (flag B 64).
    {
      FakeDriver fake("fetch_private_count", scriptOf(n, "info 1025 int 0x08000000\n"));
      Logon l(fake.connect());
      ASSERT_TRUE(l.con) << errors.lastText();
      ASSERT_TRUE(l.con->flagsB & CMG_B_DRIVER_BIT3);
      Executed e(l.con, "SELECT a FROM t", FORWARD);
      ASSERT_EQ(e.status, 0) << errors.lastText();
      uint32_t count = 12345;
      ASSERT_EQ(sqlResultRowCount(e.q, &count), 0) << errors.lastText();
      EXPECT_EQ(count, n);
      EXPECT_TRUE(e.q->flags & SQLQ_COUNT_KNOWN);
      EXPECT_EQ(fake.count("SQLGetStmtOption"), 1u);
      // No maximum rows set: no absolute fetch. (The driver manager fetches through
      // SQLExtendedFetch too, going to the next row.)
      EXPECT_EQ(fake.logLines("SQLExtendedFetch").size(), fake.logLines("SQLExtendedFetch stmt").size());
      for (const std::string& line : fake.logLines("SQLExtendedFetch"))
        EXPECT_EQ(line.find(" 5 "), std::string::npos) << line;
      // The rows read so far, from the driver's count too.
      uint32_t read = 0;
      ASSERT_EQ(sqlNumRowsRead(e.q, &read), 0);
      EXPECT_EQ(read, n);
    }
    // With a maximum number of rows, the cursor goes there first.
    {
      FakeDriver fake("fetch_private_max", scriptOf(n, "info 1025 int 0x08000000\n"));
      Logon l(fake.connect());
      ASSERT_TRUE(l.con) << errors.lastText();
      Executed e(l.con, "SELECT a FROM t", FORWARD);
      ASSERT_EQ(e.status, 0) << errors.lastText();
      e.q->maxRows = 50;
      uint32_t count = 0;
      ASSERT_EQ(sqlResultRowCount(e.q, &count), 0) << errors.lastText();
      EXPECT_EQ(count, n);
      std::vector<std::string> fetches;
      for (const std::string& line : fake.logLines("SQLExtendedFetch"))
        if (line.find(" 5 ") != std::string::npos) fetches.push_back(line);
      ASSERT_EQ(fetches.size(), 1u);
      EXPECT_NE(fetches[0].find(" 5 50"), std::string::npos) << fetches[0];
    }
    // Without the private count: the binary search over absolute fetches.
    {
      FakeDriver fake("fetch_search", scriptOf(n, ""));
      Logon l(fake.connect());
      ASSERT_TRUE(l.con) << errors.lastText();
      ASSERT_FALSE(l.con->flagsB & CMG_B_DRIVER_BIT3);
      Executed e(l.con, "SELECT a FROM t", SCROLLABLE);
      ASSERT_EQ(e.status, 0) << errors.lastText();
      ASSERT_TRUE(e.q->flags & SQLQ_SCROLLABLE);
      uint32_t count = 12345;
      ASSERT_EQ(sqlResultRowCount(e.q, &count), 0) << errors.lastText();
      EXPECT_EQ(count, n);
      EXPECT_EQ(fake.count("SQLGetStmtOption"), 0u);
      EXPECT_LE(fake.count("SQLExtendedFetch stmt"), 40u);  // some 31 absolute fetches
      // After row r the search begins past it.
      if (n >= 2) {
        Executed f(l.con, "SELECT a FROM t", SCROLLABLE);
        ASSERT_EQ(sqlXFetch(f.q, 2), 0) << errors.lastText();
        ASSERT_EQ(sqlXFetch(f.q, 100000), 0) << errors.lastText();
        EXPECT_EQ(f.q->currentRow, n);
        EXPECT_EQ(f.integer(0), static_cast<int32_t>(n));
      }
    }
  }
}

// A number of a column whatever form it is kept in: 32-bit, double or text.
double numberOf(const sql_qry_fld* f) {
  if (f->layerType == BCV_LONG) {
    int32_t v = 0;
    memcpy(&v, f->value, 4);
    return v;
  }
  if (f->layerType == BCV_DOUBLE) {
    double v = 0;
    memcpy(&v, f->value, 8);
    return v;
  }
  return atof(std::string(reinterpret_cast<const char*>(f->value), f->valueLength).c_str());
}

double aggregate(sql_qry* q, uint16_t column, uint16_t kind) {
  uint8_t buffer[300] = {};
  int32_t length = 0;
  if (!sqlAggGetValue(q, nullptr, column, kind, buffer, &length)) return -1;
  if (length == 4) {
    int32_t v = 0;
    memcpy(&v, buffer, 4);
    return v;
  }
  double v = 0;
  if (length == 8) memcpy(&v, buffer, 8);
  return v;
}

// Fetching takes each row into the aggregates exactly once, whatever the steps: after
// fetching to the end (back and forth where the cursor allows it) the sum and count of
// a column equal SQLite's SUM and COUNT.
TEST(Fetch, EachRowIsAggregatedOnce) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  double sum = 0, count = 0;
  {
    Executed totals(l.con, "SELECT SUM(amount), COUNT(amount) FROM thousand", LOGGED);
    ASSERT_EQ(totals.status, 0) << errors.lastText();
    ASSERT_EQ(sqlXFetch(totals.q, 1), 0) << errors.lastText();
    sum = numberOf(totals.q->columns[0]);
    count = numberOf(totals.q->columns[1]);
  }
  ASSERT_EQ(count, 1000);
  ASSERT_GT(sum, 0);
  struct Case {
    Cursor cursor;
    std::vector<uint32_t> steps;
  } cases[] = {
      {LOGGED, {10, 3, 1, 500, 200, 499, 501, 1000, 1, 5000}},
      {SCROLLABLE, {10, 3, 1, 500, 200, 1000, 2, 5000}},
      {FORWARD, {1, 2, 10, 11, 500, 999, 5000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(cursorName(c.cursor));
    Executed e(l.con, "SELECT id, amount FROM thousand ORDER BY id", c.cursor);
    ASSERT_EQ(e.status, 0) << errors.lastText();
    ASSERT_EQ(sqlAggCreate(e.q, nullptr, 1, SQLAGG_SUM, 0), 0) << errors.lastText();
    ASSERT_EQ(sqlAggCreate(e.q, nullptr, 1, SQLAGG_COUNT, 0), 0) << errors.lastText();
    for (uint32_t step : c.steps) {
      ASSERT_EQ(sqlXFetch(e.q, step), 0) << step << " " << errors.lastText();
      const uint32_t expected = step < 1000 ? step : 1000;
      EXPECT_EQ(e.q->currentRow, expected);
    }
    EXPECT_EQ(e.q->rowsAggregated, 1000u);
    EXPECT_EQ(aggregate(e.q, 1, SQLAGG_COUNT), count);
    EXPECT_EQ(aggregate(e.q, 1, SQLAGG_SUM), sum);
  }
}

// Every value of the current row as the fetch left it: per column its length and the
// bytes of its buffer (of its separate buffer for a long value kept there).
std::vector<std::string> rowValues(const sql_qry* q) {
  std::vector<std::string> out;
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    const sql_qry_fld* f = q->columns[i];
    std::string v = std::to_string(f->valueLength) + ":";
    if (f->valueLength > 255 && f->longValue)
      v.append(reinterpret_cast<const char*>(f->longValue), f->valueLength);
    else if (f->valueLength > 0)
      v.append(reinterpret_cast<const char*>(f->value),
               f->valueLength < f->bufferSize ? f->valueLength : f->bufferSize);
    out.push_back(v);
  }
  return out;
}

// Turns binding off for one scope.
bool g_bindingOff;
struct BindingOff {
  BindingOff() {
    sqlSetColumnBinding(0);
    g_bindingOff = true;
  }
  ~BindingOff() {
    sqlSetColumnBinding(1);
    g_bindingOff = false;
  }
};
const char* bindingName() { return g_bindingOff ? "read with SQLGetData" : "bound"; }

// Where a logged row's record lies and its first bytes, for the message of a row that
// reads back wrong: an offset out of place points at the index, bad bytes at the record.
std::string logPlace(sql_qry* q, uint32_t r) {
  if (!(q->flags & SQLQ_LOGGING)) return "";
  uint32_t offset = 0;
  if (sqlLogIndexGetOffset(q, r, &offset)) return " (no offset in the index)";
  std::string s = " record at " + std::to_string(offset) + " of " + std::to_string(q->rowLog.getEndOffset()) +
                  ", index depth " + std::to_string(q->logDepth) + ":";
  uint8_t bytes[24] = {};
  if (sqlLogReadBytes(q, offset, sizeof bytes, bytes)) return s + " unreadable";
  char hex[4];
  for (uint8_t b : bytes) {
    snprintf(hex, sizeof hex, " %02x", b);
    s += hex;
  }
  return s;
}

// A result read forward to its end, then (where the cursor allows it) backward and by
// number, each row compared with the forward reading.
struct Reading {
  std::vector<std::vector<std::string>> rows;
  uint16_t bound = 0;
};

Reading readAll(cmg_capabilities* con, const char* text, Cursor c, ThreadErrors& errors) {
  SCOPED_TRACE(bindingName());
  Reading out;
  Executed e(con, text, c);
  EXPECT_EQ(e.status, 0) << errors.lastText();
  if (e.status) return out;
  for (uint32_t r = 1;; ++r) {
    EXPECT_EQ(sqlXFetch(e.q, r), 0) << r << " " << errors.lastText();
    if (e.q->currentRow != r) break;
    out.rows.push_back(rowValues(e.q));
  }
  out.bound = e.q->boundColumns;
  if (c == FORWARD) return out;
  const uint32_t n = static_cast<uint32_t>(out.rows.size());
  std::vector<uint32_t> order;
  for (uint32_t r = n; r >= 1; --r) order.push_back(r);
  for (uint32_t r : {n / 2 + 1, 1u, n, 2u})
    if (r >= 1 && r <= n) order.push_back(r);
  for (uint32_t r : order) {
    EXPECT_EQ(sqlXFetch(e.q, r), 0) << r << " " << errors.lastText();
    EXPECT_EQ(e.q->currentRow, r);
    EXPECT_EQ(rowValues(e.q), out.rows[r - 1]) << "row " << r << logPlace(e.q, r);
  }
  return out;
}

// The two ways of reading a row give the same lengths and bytes: every column of the
// fixture's tables, forward, backward and by number, bound and read with SQLGetData, on
// SQLite and (where the session started it) PostgreSQL.
TEST(Binding, BoundAndReadColumnsAgree) {
  struct Source {
    const char* connect;
    bool available;
    std::vector<const char*> texts;
  } sources[] = {
      {kSqlite,
       true,
       {"SELECT * FROM alltypes ORDER BY id", "SELECT * FROM numbered ORDER BY id",
        "SELECT * FROM memos ORDER BY id",
        "SELECT c.cust_id, c.name, c.city, o.order_id, o.item, o.total FROM customers c, orders o "
        "WHERE c.cust_id = o.cust_id ORDER BY o.order_id"}},
      {POSTGRES_DSN,
       PostgresServer::available(),
       {"SELECT * FROM alltypes ORDER BY id", "SELECT * FROM numbered ORDER BY id",
        "SELECT * FROM unkeyed ORDER BY name, qty"}},
  };
  for (const Source& source : sources) {
    if (!source.available) continue;
    SCOPED_TRACE(source.connect);
    ThreadErrors errors;
    Logon l(source.connect);
    ASSERT_TRUE(l.con) << errors.lastText();
    for (const char* text : source.texts) {
      SCOPED_TRACE(text);
      for (Cursor c : {LOGGED, SCROLLABLE, FORWARD}) {
        SCOPED_TRACE(cursorName(c));
        Reading bound = readAll(l.con, text, c, errors);
        Reading read;
        {
          BindingOff off;
          read = readAll(l.con, text, c, errors);
        }
        // A scrollable cursor is read with SQLGetData (see sqlBindColumns).
        if (c == SCROLLABLE)
          EXPECT_EQ(bound.bound, 0);
        else
          EXPECT_GE(bound.bound, 1);
        EXPECT_EQ(read.bound, 0);
        ASSERT_FALSE(read.rows.empty());
        ASSERT_EQ(bound.rows.size(), read.rows.size());
        for (size_t r = 0; r < read.rows.size(); ++r)
          EXPECT_EQ(bound.rows[r], read.rows[r]) << "row " << r + 1;
      }
    }
  }
}

// A long column ends the binding: the 70,000 characters still come whole into the log;
// NULLs of bound columns read as -1.
TEST(Binding, LongColumnEndsTheBinding) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  Executed e(l.con, "SELECT id, body FROM memos ORDER BY id", LOGGED);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  ASSERT_EQ(sqlXFetch(e.q, 4), 0) << errors.lastText();
  EXPECT_EQ(e.q->boundColumns, 1);
  EXPECT_EQ(e.integer(0), 4);
  ASSERT_EQ(e.q->columns[1]->valueLength, 70000);
  std::vector<char> body(70000);
  uint32_t copied = 0;
  ASSERT_EQ(sqlLogReadLongValue(e.q, 4, 2, body.data(), 70000, &copied), 0) << errors.lastText();
  EXPECT_EQ(copied, 70000u);
  EXPECT_TRUE(std::string(body.data(), copied) == pattern("abcdefghij", 70000));
  ASSERT_EQ(sqlXFetch(e.q, 2), 0) << errors.lastText();
  EXPECT_EQ(e.integer(0), 2);
  EXPECT_EQ(e.q->columns[1]->valueLength, -1);

  for (Cursor c : {LOGGED, FORWARD, SCROLLABLE}) {
    SCOPED_TRACE(cursorName(c));
    Executed u(l.con, "SELECT name, qty FROM unkeyed WHERE name = 'plum'", c);
    ASSERT_EQ(u.status, 0) << errors.lastText();
    ASSERT_EQ(sqlXFetch(u.q, 1), 0) << errors.lastText();
    EXPECT_EQ(u.q->boundColumns, c == SCROLLABLE ? 0 : 2);
    EXPECT_EQ(u.text(0), "plum");
    EXPECT_EQ(u.q->columns[1]->valueLength, -1);
    if (c != SCROLLABLE) {
      EXPECT_EQ(u.q->columns[1]->boundLength, SQL_NULL_DATA);
    }
  }
  EXPECT_EQ(errors.numbers(), std::vector<unsigned short>{});
}

// The current row with an edit, before and after a move of the cursor away and back:
// the edited column as edited, the others as they were read.
struct EditedRow {
  EditedRow(sql_qry* q, uint16_t column, const char* text) : q(q), column(column) {
    sql_qry_fld* f = q->columns[column];
    const size_t n = strlen(text);
    memcpy(f->value, text, n);
    f->valueLength = static_cast<int32_t>(n);
    f->flags |= SQLC_CHANGED;
    q->flags |= SQLQ_ROW_CHANGED;
    before = rowValues(q);
  }
  void expectKept() const {
    EXPECT_EQ(rowValues(q), before);
    EXPECT_TRUE(q->columns[column]->flags & SQLC_CHANGED);
    EXPECT_TRUE(q->flags & SQLQ_ROW_CHANGED);
  }
  sql_qry* q;
  uint16_t column;
  std::vector<std::string> before;
};

// Reading ahead to row 200 and back leaves the current row, its edit and its unedited
// bound values as they were.
TEST(Binding, ReadAheadKeepsTheRow) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  for (Cursor c : {LOGGED, SCROLLABLE}) {
    SCOPED_TRACE(cursorName(c));
    Executed e(l.con, "SELECT id, label, amount FROM numbered ORDER BY id", c);
    ASSERT_EQ(e.status, 0) << errors.lastText();
    ASSERT_EQ(sqlXFetch(e.q, 7), 0) << errors.lastText();
    ASSERT_EQ(e.q->boundColumns, c == SCROLLABLE ? 0 : 3);
    EditedRow row(e.q, 1, "edited");
    ASSERT_EQ(sqlReadToRowNum(e.q, 200), 0) << errors.lastText();
    EXPECT_EQ(e.q->currentRow, 7u);
    row.expectKept();
    EXPECT_EQ(e.integer(0), 7);
  }
}

std::string rowsScript(const char* columns, uint32_t rows, const char* more = "") {
  std::string s = more;
  s += std::string("result SELECT\ncolumns ") + columns + "\n";
  for (uint32_t i = 1; i <= rows; ++i)
    s += "row " + std::to_string(i) + " | text " + std::to_string(i) + "\n";
  return s;
}

// Index of the first log line holding what, from line from on; -1 when none.
int lineOf(const std::vector<std::string>& lines, const std::string& what, size_t from = 0) {
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i].find(what) != std::string::npos) return static_cast<int>(i);
  return -1;
}

// The driver lets go of the bound buffers before they are described again or freed for
// another execution; the next fetch binds the new buffers.
TEST(Binding, UnboundBeforeTheBuffersGo) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  FakeDriver fake("fetch_unbind", rowsScript("a:int b:text", 5));
  Logon l(fake.connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  Executed e(l.con, "SELECT a, b FROM t", LOGGED);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  ASSERT_EQ(sqlXFetch(e.q, 2), 0) << errors.lastText();
  ASSERT_EQ(e.q->boundColumns, 2);

  // Described again: unbound first, bound to the new buffers at the next fetch.
  size_t seen = fake.logLines("SQLFreeStmt").size();
  ASSERT_EQ(sqlAllocateRecordBuf(e.q), 0) << errors.lastText();
  EXPECT_EQ(e.q->boundColumns, 65535);
  std::vector<std::string> frees = fake.logLines("SQLFreeStmt");
  ASSERT_EQ(frees.size(), seen + 1) << fake.log();
  EXPECT_EQ(frees.back().substr(frees.back().rfind(' ')), " 2");
  ASSERT_EQ(sqlXFetch(e.q, 3), 0) << errors.lastText();
  EXPECT_EQ(e.q->boundColumns, 2);
  EXPECT_EQ(e.integer(0), 3);
  EXPECT_EQ(e.text(1), "text 3");

  // Closed for another execution: SQL_UNBIND (2) before the statement is dropped (1).
  seen = frees.size();
  const std::string statement = frees.back().substr(0, frees.back().rfind(' '));
  ASSERT_EQ(sqlCloseForReExecute(e.q), 0) << errors.lastText();
  frees = fake.logLines("SQLFreeStmt");
  const int unbind = lineOf(frees, statement + " 2", seen);
  const int drop = lineOf(frees, statement + " 1", seen);
  ASSERT_GE(unbind, 0) << fake.log();
  ASSERT_GE(drop, 0) << fake.log();
  EXPECT_LT(unbind, drop) << fake.log();

  uint32_t rows = 0;
  ASSERT_EQ(sqlXExecute(e.q, &rows), 0) << errors.lastText();
  ASSERT_EQ(sqlXFetch(e.q, 4), 0) << errors.lastText();
  EXPECT_EQ(e.q->boundColumns, 2);
  EXPECT_EQ(e.integer(0), 4);
  EXPECT_EQ(e.text(1), "text 4");
  ASSERT_EQ(sqlXFetch(e.q, 1), 0) << errors.lastText();
  EXPECT_EQ(e.integer(0), 1);
  EXPECT_EQ(e.text(1), "text 1");
}

// Bad answers of the driver: a bound length past the buffer (a value longer than the
// first part a buffer keeps, without the fetch's warning) fails the row with 2114 and
// leaves the counters; a column the driver will not bind is read with SQLGetData, and
// so are the ones after it.
TEST(Binding, DriverAnswersAtBinding) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  {
    FakeDriver fake("fetch_bound_length", "result SELECT\ncolumns a:int b:12:5\nrow 1 | abc\nrow 2 | " +
                                              std::string(300, 'x') + "\n");
    Logon l(fake.connect());
    ASSERT_TRUE(l.con) << errors.lastText();
    for (Cursor c : {LOGGED, FORWARD}) {
      SCOPED_TRACE(cursorName(c));
      Executed e(l.con, "SELECT a, b FROM t", c);
      ASSERT_EQ(e.status, 0) << errors.lastText();
      ASSERT_EQ(sqlXFetch(e.q, 1), 0) << errors.lastText();
      ASSERT_EQ(e.q->boundColumns, 2);
      EXPECT_EQ(e.text(1), "abc");
      errors.clear();
      EXPECT_EQ(sqlXFetch(e.q, 2), 1);
      EXPECT_EQ(errors.last(), SQLMSG_DRIVER_ANSWER) << errors.lastText();
      EXPECT_EQ(e.q->rowsFetched, 1u);
      EXPECT_EQ(e.q->currentRow, 1u);
      EXPECT_EQ(e.q->rowsInLog, c == LOGGED ? 1u : 0u);
    }
  }
  errors.clear();
  // Column 12: the logon's own binding of the type table stops at column 11.
  std::string script = "result SELECT\ncolumns";
  for (int c = 1; c <= 13; ++c) script += c == 12 ? " c12:text" : " c" + std::to_string(c) + ":int";
  script += "\nreturn SQLBindCol:12 -1 S1000 0 [fake] no binding here\n";
  for (int r = 1; r <= 3; ++r) {
    script += "row";
    for (int c = 1; c <= 13; ++c)
      script += (c > 1 ? " | " : " ") + (c == 12 ? "text " + std::to_string(r) : std::to_string(r * 100 + c));
    script += "\n";
  }
  FakeDriver fake("fetch_bind_refused", script);
  Logon l(fake.connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  Executed e(l.con, "SELECT * FROM t", LOGGED);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  ASSERT_EQ(sqlXFetch(e.q, 3), 0) << errors.lastText();
  EXPECT_EQ(e.q->boundColumns, 11);
  EXPECT_EQ(e.integer(0), 301);
  EXPECT_EQ(e.integer(10), 311);
  EXPECT_EQ(e.text(11), "text 3");
  EXPECT_EQ(e.integer(12), 313);
  ASSERT_EQ(sqlXFetch(e.q, 2), 0) << errors.lastText();
  EXPECT_EQ(e.text(11), "text 2");
  EXPECT_EQ(e.integer(12), 213);
}

// The search for the row count moves the cursor over the result: the current row, its
// edit and its other values come back as they were.
TEST(Binding, RowCountSearchKeepsTheRow) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  FakeDriver fake("fetch_search_keeps", rowsScript("a:int b:text", 40));
  Logon l(fake.connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  Executed e(l.con, "SELECT a, b FROM t", SCROLLABLE);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  ASSERT_TRUE(e.q->flags & SQLQ_SCROLLABLE);
  ASSERT_EQ(sqlXFetch(e.q, 3), 0) << errors.lastText();
  EditedRow row(e.q, 1, "edited");
  uint32_t count = 0;
  ASSERT_EQ(sqlResultRowCount(e.q, &count), 0) << errors.lastText();
  EXPECT_EQ(count, 40u);
  EXPECT_GT(fake.count("SQLExtendedFetch stmt"), 3u);
  row.expectKept();
  EXPECT_EQ(e.integer(0), 3);
  EXPECT_EQ(e.q->currentRow, 3u);
}

// A column that cannot be read after an absolute fetch leaves the counters; the row is
// read again by the next fetch.
TEST(Binding, FailedReadOnTheAbsolutePathReadsAgain) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  FakeDriver fake(
      "fetch_absolute_failed",
      rowsScript("a:int b:12:1000", 5, "once SQLGetData:2 -1 S1000 0 [fake] the column could not be read\n"));
  Logon l(fake.connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  Executed e(l.con, "SELECT a, b FROM t", SCROLLABLE);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  const uint32_t current = e.q->currentRow;
  EXPECT_EQ(sqlXFetch(e.q, 2), 1);
  EXPECT_NE(errors.lastText().find("the column could not be read"), std::string::npos) << errors.lastText();
  EXPECT_EQ(e.q->rowsFetched, 0u);
  EXPECT_EQ(e.q->currentRow, current);
  EXPECT_FALSE(e.q->flags & SQLQ_COUNT_KNOWN);
  errors.clear();
  ASSERT_EQ(sqlXFetch(e.q, 2), 0) << errors.lastText();
  EXPECT_EQ(e.integer(0), 2);
  EXPECT_EQ(e.text(1), "text 2");
  ASSERT_EQ(sqlXFetch(e.q, 1), 0) << errors.lastText();
  EXPECT_EQ(e.integer(0), 1);
  EXPECT_EQ(e.text(1), "text 1");
  EXPECT_GE(fake.count("SQLExtendedFetch stmt"), 3u);
}

// The program's logging choice outlives execution again: switched off, rows are not
// logged after sqlXExecute (reading back answers 4518); switched on for a scrollable
// cursor, rows read after sqlReExecute come back from the log.
TEST(Logging, ChoiceKeptAcrossExecution) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  {
    Executed e(l.con, "SELECT id, label FROM numbered WHERE id <= 20 ORDER BY id", FORWARD);
    ASSERT_EQ(e.status, 0) << errors.lastText();
    ASSERT_FALSE(e.q->flags & SQLQ_LOGGING);
    ASSERT_FALSE(e.q->flags & SQLQ_SCROLLABLE);
    // To the end: the statement handle goes, so the next execution sets up a new one.
    ASSERT_EQ(sqlXFetch(e.q, 100), 0) << errors.lastText();
    uint32_t rows = 0;
    ASSERT_EQ(sqlXExecute(e.q, &rows), 0) << errors.lastText();
    EXPECT_FALSE(e.q->flags & SQLQ_LOGGING);
    EXPECT_FALSE(e.q->flags & SQLQ_SCROLLABLE);
    ASSERT_EQ(sqlXFetch(e.q, 5), 0) << errors.lastText();
    EXPECT_EQ(e.integer(0), 5);
    EXPECT_EQ(e.q->rowsInLog, 0u);
    errors.clear();
    EXPECT_EQ(sqlXFetch(e.q, 2), 1);
    EXPECT_EQ(errors.last(), 4518);
    ASSERT_EQ(sqlReExecute(e.q), 0) << errors.lastText();
    EXPECT_FALSE(e.q->flags & SQLQ_LOGGING);
  }
  errors.clear();
  Executed e(l.con, "SELECT id, label FROM numbered WHERE id <= 20 ORDER BY id", SCROLLABLE);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  ASSERT_TRUE(e.q->flags & SQLQ_SCROLLABLE);
  ASSERT_FALSE(e.q->flags & SQLQ_LOGGING);
  ASSERT_EQ(sqlLogOptions(e.q, 3), 0);
  ASSERT_EQ(sqlReExecute(e.q), 0) << errors.lastText();
  EXPECT_TRUE(e.q->flags & SQLQ_LOGGING);
  ASSERT_EQ(sqlXFetch(e.q, 12), 0) << errors.lastText();
  EXPECT_EQ(e.q->rowsInLog, 12u);
  for (uint32_t r = 11; r >= 1; --r) {
    ASSERT_EQ(sqlXFetch(e.q, r), 0) << r << " " << errors.lastText();
    EXPECT_EQ(e.integer(0), static_cast<int32_t>(r));
    EXPECT_EQ(e.text(1), "row " + std::to_string(r));
  }
  EXPECT_EQ(e.q->rowsInLog, 12u);  // every row read back came from the log
}

}  // namespace
