// Long values of the SQLite DSN's memos table (1000 bytes, NULL, a short text, 70000
// bytes) read whole and in pieces from the row log, from a scrollable cursor and from a
// forward-only cursor's column; the long-value limit; an edited value; an offset past
// the value refused with the position kept; the current row's bound values kept while
// the cursor goes back to the row for its long value (SQLite and PostgreSQL).
#include "dbsql/cmgdriver.h"
#include "dbsql/cmgenv.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlmessages.h"
#include "dbsql/sqlquery.h"
#include "dbutil/jxmemory.h"
#include "pg_support.h"
#include "sql_executed.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

const char* const kSqlite = "DSN=OrvanelTest";

// The memos table's rows.
struct Memos : Executed {
  Memos(cmg_capabilities* con, Cursor cursor)
      : Executed(con, "SELECT id, body FROM memos ORDER BY id", cursor) {}
};

// Every piece of column 2 from offset 0 with a buffer of size bytes: the codes, the
// sizes and the bytes.
struct Pieces {
  std::vector<int16_t> codes;
  std::vector<uint16_t> sizes;
  std::string bytes;
};

Pieces readPieces(sql_qry* q, uint16_t size) {
  Pieces p;
  std::vector<char> buffer(size);
  for (uint32_t offset = 0; p.codes.size() < 1000;) {
    uint16_t length = size;
    const int16_t code = sqlGetSomeMemo(q, 2, buffer.data(), &length, offset);
    p.codes.push_back(code);
    if (code == SQLMEMO_FAILED || code == SQLMEMO_NULL) break;
    p.sizes.push_back(length);
    p.bytes.append(buffer.data(), length);
    offset += length;
    if (code == SQLMEMO_LAST) break;
  }
  return p;
}

TEST(Memo, PiecesOfAThousandBytes) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  const std::string body = pattern("0123456789", 1000);
  for (Cursor c : {LOGGED, SCROLLABLE, FORWARD}) {
    SCOPED_TRACE(cursorName(c));
    Memos m(l.con, c);
    ASSERT_EQ(m.status, 0) << errors.lastText();
    ASSERT_EQ(sqlXFetch(m.q, 1), 0) << errors.lastText();
    Pieces p = readPieces(m.q, 400);
    EXPECT_EQ(p.codes, (std::vector<int16_t>{1, 1, 0}));
    EXPECT_EQ(p.sizes, (std::vector<uint16_t>{400, 400, 200}));
    EXPECT_TRUE(p.bytes == body);
    // Whole.
    char* whole = nullptr;
    uint16_t length = 0;
    ASSERT_EQ(sqlGetMemo(m.q, 2, &whole, &length), 0) << errors.lastText();
    EXPECT_EQ(length, 1000);
    EXPECT_TRUE(std::string(whole, length) == body);
    EXPECT_EQ(whole[1000], 0);
    ramFree(whole);
    EXPECT_EQ(errors.numbers(), std::vector<unsigned short>{});
  }
}

TEST(Memo, NullAndShortValues) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  for (Cursor c : {LOGGED, SCROLLABLE, FORWARD}) {
    SCOPED_TRACE(cursorName(c));
    Memos m(l.con, c);
    ASSERT_EQ(m.status, 0) << errors.lastText();
    ASSERT_EQ(sqlXFetch(m.q, 2), 0) << errors.lastText();
    char buffer[8] = "xxxxxxx";
    uint16_t length = sizeof buffer;
    const int16_t code = sqlGetSomeMemo(m.q, 2, buffer, &length, 0);
    // The driver's own NULL answer is the end of an empty value.
    EXPECT_EQ(code, c == SCROLLABLE ? SQLMEMO_LAST : SQLMEMO_NULL);
    EXPECT_EQ(length, 0);
    char* whole = nullptr;
    ASSERT_EQ(sqlGetMemo(m.q, 2, &whole, &length), 0) << errors.lastText();
    EXPECT_STREQ(whole, "");
    EXPECT_EQ(length, 0);
    ramFree(whole);
    // A short text in pieces smaller than it.
    ASSERT_EQ(sqlXFetch(m.q, 3), 0) << errors.lastText();
    Pieces p = readPieces(m.q, 5);
    EXPECT_EQ(p.codes, (std::vector<int16_t>{1, 1, 0}));
    EXPECT_EQ(p.bytes, "a short memo");
  }
}

// 70000 bytes: whole in pieces from the log and from the scrollable cursor; sqlGetMemo
// gives at most the long-value limit, 65535 bytes without one.
TEST(Memo, LongerThan64K) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  const std::string body = pattern("abcdefghij", 70000);
  for (Cursor c : {LOGGED, SCROLLABLE}) {
    SCOPED_TRACE(cursorName(c));
    Memos m(l.con, c);
    ASSERT_EQ(m.status, 0) << errors.lastText();
    ASSERT_EQ(sqlXFetch(m.q, 4), 0) << errors.lastText();
    Pieces p = readPieces(m.q, 30000);
    EXPECT_EQ(p.codes, (std::vector<int16_t>{1, 1, 0}));
    EXPECT_EQ(p.sizes, (std::vector<uint16_t>{30000, 30000, 10000}));
    EXPECT_TRUE(p.bytes == body);
    for (uint16_t limit : {uint16_t(0), uint16_t(1000), uint16_t(100)}) {
      SCOPED_TRACE(limit);
      m.q->longValueLimit = limit;
      const uint32_t expected = limit ? limit : 65535;
      char* whole = nullptr;
      uint16_t length = 0;
      ASSERT_EQ(sqlGetMemo(m.q, 2, &whole, &length), 0) << errors.lastText();
      EXPECT_EQ(length, expected);
      EXPECT_TRUE(std::string(whole, length) == body.substr(0, expected));
      EXPECT_EQ(whole[length], 0);
      ramFree(whole);
    }
    m.q->longValueLimit = 0;
  }
  // Without a log the column keeps what the row log's limit for unlogged values allows;
  // the piece that ends there says that the value was cut, and a read past it is empty.
  Memos m(l.con, FORWARD);
  ASSERT_EQ(m.status, 0) << errors.lastText();
  ASSERT_EQ(sqlXFetch(m.q, 4), 0) << errors.lastText();
  Pieces p = readPieces(m.q, 40000);
  EXPECT_EQ(p.codes, (std::vector<int16_t>{1, 2, 0}));
  EXPECT_EQ(p.sizes, (std::vector<uint16_t>{40000, 25435, 0}));
  EXPECT_TRUE(p.bytes == body.substr(0, 65435));
}

// An offset past the end of the value (2104); an edited value comes from the column; a
// column number outside the result (4522). Position and counts stay.
TEST(Memo, RefusalsAndEditedValues) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  for (Cursor c : {LOGGED, FORWARD}) {
    SCOPED_TRACE(cursorName(c));
    Memos m(l.con, c);
    ASSERT_EQ(m.status, 0) << errors.lastText();
    ASSERT_EQ(sqlXFetch(m.q, 1), 0) << errors.lastText();
    char buffer[16] = "untouched";
    uint16_t length = sizeof buffer;
    EXPECT_EQ(sqlGetSomeMemo(m.q, 2, buffer, &length, 1000), SQLMEMO_LAST);  // at the end
    EXPECT_EQ(length, 0);
    length = sizeof buffer;
    errors.clear();
    EXPECT_EQ(sqlGetSomeMemo(m.q, 2, buffer, &length, 1001), SQLMEMO_FAILED);
    EXPECT_EQ(errors.last(), SQLMSG_INVALID_VALUE);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(sqlGetSomeMemo(m.q, 3, buffer, &length, 0), SQLMEMO_FAILED);
    EXPECT_EQ(errors.last(), 4522);
    char* whole = nullptr;
    EXPECT_EQ(sqlGetMemo(m.q, 0, &whole, &length), 1);
    EXPECT_EQ(whole, nullptr);
    EXPECT_EQ(m.q->currentRow, 1u);
    EXPECT_EQ(m.q->rowsFetched, 1u);
    // An edited value.
    sql_qry_fld* body = m.q->columns[1];
    ramFree(body->longValue);
    body->longValue = nullptr;
    memcpy(body->value, "new text", 8);
    body->valueLength = 8;
    body->flags |= SQLC_CHANGED;
    ASSERT_EQ(sqlGetMemo(m.q, 2, &whole, &length), 0) << errors.lastText();
    EXPECT_STREQ(whole, "new text");
    ramFree(whole);
    length = 3;
    EXPECT_EQ(sqlGetSomeMemo(m.q, 2, buffer, &length, 4), SQLMEMO_MORE);
    EXPECT_EQ(std::string(buffer, length), "tex");
  }
}

// The bound values of a row: length and buffer bytes per bound column.
std::vector<std::string> boundValues(const sql_qry* q) {
  std::vector<std::string> out;
  const uint16_t n = q->boundColumns == 65535 ? 0 : q->boundColumns;
  for (uint16_t i = 0; i < n; ++i) {
    const sql_qry_fld* f = q->columns[i];
    std::string v = std::to_string(f->valueLength) + ":";
    v.append(reinterpret_cast<const char*>(f->value), f->bufferSize);
    out.push_back(v);
  }
  return out;
}

// Without a log on a scrollable cursor, a long value is read again from the driver with
// the cursor put back on the row: the fetch that does it writes the row's raw values
// into the bound buffers, and the row's values (normalised, and the edited one) must
// come back as they were.
TEST(Memo, DriverReadKeepsTheBoundValues) {
  struct Source {
    const char* connect;
    bool available;
    const char* text;
    uint32_t row;
    std::string value;
  } sources[] = {
      {kSqlite, true, "SELECT id, c_char, c_numeric, c_date, c_text FROM alltypes ORDER BY id", 1,
       "some text"},
      {POSTGRES_DSN, PostgresServer::available(),
       "SELECT id, c_char, c_numeric, c_date, c_text FROM alltypes ORDER BY id", 1, "some text"},
  };
  for (const Source& source : sources) {
    if (!source.available) continue;
    SCOPED_TRACE(source.connect);
    ThreadErrors errors;
    Logon l(source.connect);
    ASSERT_TRUE(l.con) << errors.lastText();
    for (bool edited : {false, true}) {
      SCOPED_TRACE(edited ? "edited" : "as read");
      Executed e(l.con, source.text, SCROLLABLE);
      ASSERT_EQ(e.status, 0) << errors.lastText();
      ASSERT_TRUE(e.q->flags & SQLQ_SCROLLABLE);
      ASSERT_EQ(sqlXFetch(e.q, source.row), 0) << errors.lastText();
      if (edited) {
        sql_qry_fld* f = e.q->columns[1];
        memcpy(f->value, "edited    ", 10);
        f->valueLength = 10;
        f->flags |= SQLC_CHANGED;
        e.q->flags |= SQLQ_ROW_CHANGED;
      }
      const std::vector<std::string> before = boundValues(e.q);
      char piece[64] = {};
      uint16_t length = sizeof piece;
      EXPECT_EQ(sqlGetSomeMemo(e.q, 5, piece, &length, 0), SQLMEMO_LAST) << errors.lastText();
      EXPECT_EQ(std::string(piece, length), source.value);
      EXPECT_EQ(boundValues(e.q), before);
      char* whole = nullptr;
      ASSERT_EQ(sqlGetMemo(e.q, 5, &whole, &length), 0) << errors.lastText();
      EXPECT_EQ(std::string(whole, length), source.value);
      ramFree(whole);
      EXPECT_EQ(boundValues(e.q), before);
      EXPECT_EQ(e.q->currentRow, source.row);
      EXPECT_EQ(e.integer(0), static_cast<int32_t>(source.row));
      EXPECT_EQ(edited, (e.q->columns[1]->flags & SQLC_CHANGED) != 0);
    }
  }
}

}  // namespace
