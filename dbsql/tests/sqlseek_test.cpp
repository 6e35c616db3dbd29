// Searching the rows of queries of the SQLite DSN: the edges (nothing before the first
// row or after the last), a LIKE on the first sort column bisecting to a handful of rows
// read, case-insensitive and set-member matches, a fixed-seed run of starts, directions,
// operators and sort orders against a plain scan of the same rows, the row given back
// when nothing is found (and none on a query that cannot read backwards), and the
// pending edit settled first.
#include "dbsql/sqlcondition.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlmessages.h"
#include "dbsql/sqlseek.h"
#include "dbsql/sqltypemap.h"
#include "pg_support.h"
#include "sql_executed.h"
#include "seek_rows.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

struct SeekFixture : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(l.con) << errors.lastText();
    ASSERT_TRUE(makeSeekRows(l.con)) << errors.lastText();
  }
  ThreadErrors errors;
  Logon l{kSeekDsn};
};

uint16_t seek(sql_qry* q, uint16_t start, uint16_t direction, uint32_t order, JxStatus* st = nullptr) {
  uint16_t found = 0;
  const JxStatus s = sqlSeek(q, start, direction, order, &found);
  if (st) *st = s;
  return found;
}

int32_t idOf(const Executed& e) { return e.integer(C_ID); }

TEST_F(SeekFixture, NothingBeforeTheFirstRowOrAfterTheLast) {
  Executed e(l.con, (std::string(kSeekSelect) + " ORDER BY id").c_str(), LOGGED);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  const int32_t any = 0;
  ASSERT_EQ(sqlSetCondition(e.q, C_QTY, SQLCOND_GE, &any, 4, 0, SQLCOND_EXACT), 0);
  ASSERT_EQ(sqlXFetch(e.q, 0xFFFFFFFFu), 0);
  ASSERT_EQ(e.q->currentRow, kSeekRows);
  EXPECT_EQ(seek(e.q, SQLSEEK_CURRENT, SQLSEEK_FORWARDS, 0), SQLSEEK_NOT_FOUND);
  EXPECT_EQ(e.q->currentRow, kSeekRows);
  EXPECT_EQ(seek(e.q, SQLSEEK_LAST, SQLSEEK_FORWARDS, 4), SQLSEEK_NOT_FOUND);
  EXPECT_EQ(e.q->currentRow, kSeekRows);
  ASSERT_EQ(sqlXFetch(e.q, 1), 0);
  EXPECT_EQ(seek(e.q, SQLSEEK_CURRENT, SQLSEEK_BACKWARDS, 4), SQLSEEK_NOT_FOUND);
  EXPECT_EQ(seek(e.q, SQLSEEK_FIRST, SQLSEEK_BACKWARDS, 0), SQLSEEK_NOT_FOUND);
  EXPECT_EQ(e.q->currentRow, 1u);
  EXPECT_EQ(idOf(e), 1);
  EXPECT_TRUE(errors.numbers().empty()) << errors.lastText();
}

TEST_F(SeekFixture, LikeOnTheFirstSortColumnBisects) {
  Executed e(l.con, (std::string(kSeekSelect) + " ORDER BY 2").c_str(), LOGGED);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  ASSERT_EQ(sqlSetCondition(e.q, C_NAME, SQLCOND_LIKE, "MB%", 3, 1, SQLCOND_EXACT), 0);
  ASSERT_EQ(sqlReadToRowNum(e.q, 0x7FFFFFFF), 0);  // every row logged: only the search reads
  // The first bisection of a result reads every row once: they must stand in the keys'
  // order for it to narrow.
  ASSERT_EQ(seek(e.q, SQLSEEK_FIRST, SQLSEEK_FORWARDS, 4), SQLSEEK_FOUND) << errors.lastText();
  EXPECT_EQ(e.text(C_NAME), "MB038");
  EXPECT_GE(sqlSeekRowsRead(), kSeekRows);
  // Later ones bisect: by the ORDER BY, and by the sort position without one.
  for (uint32_t order : {4u, 2u}) {
    SCOPED_TRACE(order);
    ASSERT_EQ(seek(e.q, SQLSEEK_FIRST, SQLSEEK_FORWARDS, order), SQLSEEK_FOUND) << errors.lastText();
    EXPECT_EQ(e.text(C_NAME), "MB038");
    EXPECT_LE(sqlSeekRowsRead(), 12u);
    // A plain scan reads every row up to it.
    ASSERT_EQ(seek(e.q, SQLSEEK_FIRST, SQLSEEK_FORWARDS, 0), SQLSEEK_FOUND);
    EXPECT_EQ(e.text(C_NAME), "MB038");
    EXPECT_GT(sqlSeekRowsRead(), 100u);
  }
  // A pattern without wildcards bisects as "=".
  ASSERT_EQ(sqlClearCondition(e.q), 0);
  ASSERT_EQ(sqlSetCondition(e.q, C_NAME, SQLCOND_LIKE, "ZC077", 5, 1, SQLCOND_EXACT), 0);
  ASSERT_EQ(seek(e.q, SQLSEEK_LAST, SQLSEEK_BACKWARDS, 4), SQLSEEK_FOUND);
  EXPECT_EQ(e.text(C_NAME), "ZC077");
  EXPECT_LE(sqlSeekRowsRead(), 12u);
}

TEST_F(SeekFixture, CaseInsensitiveAndSetMembers) {
  Executed e(l.con, (std::string(kSeekSelect) + " ORDER BY id").c_str(), LOGGED);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  ASSERT_EQ(sqlSetCondition(e.q, C_LABEL, SQLCOND_EQ, "abc", 3, 0, SQLCOND_ANY_CASE), 0);
  std::vector<std::string> seen;
  uint16_t start = SQLSEEK_FIRST;
  while (seek(e.q, start, SQLSEEK_FORWARDS, 4) == SQLSEEK_FOUND && seen.size() < 30) {
    seen.push_back(e.text(C_LABEL));
    start = SQLSEEK_CURRENT;
  }
  ASSERT_EQ(seen.size(), 24u);  // 8 rows each of "ABC", "Abc", "abc"
  for (const char* label : {"abc", "ABC", "Abc"})
    EXPECT_EQ(std::count(seen.begin(), seen.end(), label), 8) << label;

  // Two set members: a row equal to either.
  ASSERT_EQ(sqlClearCondition(e.q), 0);
  const int32_t a = -50, b = 50;
  ASSERT_EQ(sqlSetCondition(e.q, C_QTY, SQLCOND_IN_SET, &a, 4, 0, SQLCOND_EXACT), 0);
  ASSERT_EQ(sqlSetCondition(e.q, C_QTY, SQLCOND_IN_SET, &b, 4, 0, SQLCOND_EXACT), 0);
  std::vector<int32_t> ids, qtys;
  start = SQLSEEK_FIRST;
  while (seek(e.q, start, SQLSEEK_FORWARDS, 0) == SQLSEEK_FOUND && ids.size() < 50) {
    ids.push_back(idOf(e));
    qtys.push_back(e.integer(C_QTY));
    start = SQLSEEK_CURRENT;
  }
  std::vector<int32_t> expected;
  for (int32_t i = 1; i <= static_cast<int32_t>(kSeekRows); ++i) {
    const int32_t qty = (i * 37) % 101 - 50;
    if (qty == a || qty == b) expected.push_back(i);
  }
  EXPECT_EQ(ids, expected);
  EXPECT_NE(std::find(qtys.begin(), qtys.end(), a), qtys.end());
  EXPECT_NE(std::find(qtys.begin(), qtys.end(), b), qtys.end());
}

// One column's values by row, as the query holds them.
std::vector<std::string> columnValues(sql_qry* q, uint16_t column, uint32_t rows) {
  std::vector<std::string> values(rows + 1);
  for (uint32_t r = 1; r <= rows; ++r) {
    EXPECT_EQ(sqlXFetch(q, r), 0);
    const sql_qry_fld* f = q->columns[column];
    values[r] = f->valueLength < 0 ? std::string("\xFF<NULL>", 7)
                                   : std::string(reinterpret_cast<const char*>(f->value),
                                                 std::min<int32_t>(f->valueLength, f->bufferSize));
  }
  return values;
}

bool isNull(const std::string& v) { return v == std::string("\xFF<NULL>", 7); }

// The plain scan of the model: the first row from the start in the direction whose value
// satisfies the condition; 0 for none.
uint32_t modelSeek(const std::vector<std::string>& values, uint16_t type, const SqlCondition& c, uint16_t start,
                   uint16_t direction, uint32_t current) {
  const uint32_t rows = static_cast<uint32_t>(values.size() - 1);
  const bool back = direction & SQLSEEK_BACKWARDS;
  int64_t r = start == SQLSEEK_FIRST ? 1 : start == SQLSEEK_LAST ? rows : current;
  if ((start == SQLSEEK_FIRST && back) || (start == SQLSEEK_LAST && !back)) return 0;
  if (start == SQLSEEK_CURRENT && !(direction & SQLSEEK_INCLUDE_CURRENT)) r += back ? -1 : 1;
  for (; r >= 1 && r <= rows; r += back ? -1 : 1) {
    const std::string& v = values[static_cast<size_t>(r)];
    const bool null = isNull(v);
    if (sqlConditionHolds(type, null ? nullptr : v.data(), null ? -1 : static_cast<int32_t>(v.size()), &c))
      return static_cast<uint32_t>(r);
  }
  return 0;
}

// The action table in all four ways (ascending and descending, forwards and backwards)
// for every operator, on columns of several types, against the plain scan.
TEST_F(SeekFixture, BisectionAgreesWithAPlainScan) {
  struct Sort {
    uint16_t column;
    bool descending;
  };
  const Sort sorts[] = {{C_QTY, false},   {C_QTY, true},    {C_NAME, false}, {C_NAME, true},
                        {C_DBL, true},    {C_PRICE, false}, {C_STAMP, false}, {C_SMALL, true},
                        {C_LABEL, false}, {C_LABEL, true}};
  const char* names[] = {"id", "name", "label", "price", "qty", "small", "ratio", "dbl", "stamp", "code"};
  std::mt19937 random(20261212u);
  int found = 0, missed = 0;
  for (const Sort& s : sorts) {
    const std::string text = std::string(kSeekSelect) + " ORDER BY " + std::to_string(s.column + 1) +
                             (s.descending ? " DESC" : "") + ", id";
    SCOPED_TRACE(text);
    Executed e(l.con, text.c_str(), LOGGED);
    ASSERT_EQ(e.status, 0) << errors.lastText();
    const std::vector<std::string> values = columnValues(e.q, s.column, kSeekRows);
    const uint16_t type = e.q->columns[s.column]->layerType;
    for (int trial = 0; trial < 60; ++trial) {
      const uint16_t op = static_cast<uint16_t>(random() % 5);
      std::string value = values[1 + random() % kSeekRows];
      const uint16_t start = static_cast<uint16_t>(1 + random() % 3);
      const uint16_t direction = static_cast<uint16_t>(random() % 4);
      const uint32_t current = 1 + random() % kSeekRows;
      SqlCondition c{};
      c.op = op;
      c.value = reinterpret_cast<uint8_t*>(&value[0]);
      c.length = static_cast<int32_t>(value.size());
      c.caseFlag = SQLCOND_EXACT;
      const uint32_t expected = modelSeek(values, type, c, start, direction, current);
      ASSERT_EQ(sqlClearCondition(e.q), 0);
      ASSERT_EQ(sqlSetCondition(e.q, s.column, op, value.data(), c.length, 1, SQLCOND_EXACT), 0);
      // By the ORDER BY, by the sort position with the order word's descending bit, and
      // a plain scan.
      for (uint32_t order : {4u, 3u | (s.descending ? 0x80000000u : 0u), 0u}) {
        ASSERT_EQ(sqlXFetch(e.q, current), 0);
        JxStatus st = 0;
        // The sort position's way: the query's ORDER BY out of sight for the search.
        char* orderBy = e.q->orderByText;
        if ((order & 0xFFFF) == SQLSEEK_SORTED) e.q->orderByText = nullptr;
        const uint16_t got = seek(e.q, start, direction, order, &st);
        e.q->orderByText = orderBy;
        ASSERT_EQ(st, 0) << errors.lastText();
        const std::string what = std::string(names[s.column]) + " op " + std::to_string(op) + " start " +
                                 std::to_string(start) + " direction " + std::to_string(direction) +
                                 " current " + std::to_string(current) + " order " + std::to_string(order);
        if (expected) {
          ASSERT_EQ(got, SQLSEEK_FOUND) << what;
          ASSERT_EQ(e.q->currentRow, expected) << what;
        } else {
          ASSERT_EQ(got, SQLSEEK_NOT_FOUND) << what;
          ASSERT_EQ(e.q->currentRow, current) << what;
        }
      }
      (expected ? found : missed)++;
    }
  }
  EXPECT_GT(found, 100);
  EXPECT_GT(missed, 20);
}

TEST_F(SeekFixture, NotFoundGivesTheCurrentRowBack) {
  Executed e(l.con, (std::string(kSeekSelect) + " ORDER BY id").c_str(), LOGGED);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  ASSERT_EQ(sqlSetCondition(e.q, C_LABEL, SQLCOND_EQ, "none such", 9, 0, SQLCOND_EXACT), 0);
  ASSERT_EQ(sqlXFetch(e.q, 5), 0);
  EXPECT_EQ(seek(e.q, SQLSEEK_CURRENT, SQLSEEK_FORWARDS, 0), SQLSEEK_NOT_FOUND);
  EXPECT_EQ(e.q->currentRow, 5u);
  EXPECT_EQ(idOf(e), 5);
  EXPECT_EQ(e.text(C_LABEL), "x5");
  EXPECT_TRUE(errors.numbers().empty()) << errors.lastText();
}

// A forward-only query without a row log cannot read the earlier row again: the search
// leaves no current row, and the refusal of that read is no error of the search.
TEST_F(SeekFixture, NotFoundOnAQueryThatCannotReadBackwards) {
  Executed e(l.con, (std::string(kSeekSelect) + " ORDER BY id").c_str(), FORWARD);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  ASSERT_EQ(sqlSetCondition(e.q, C_LABEL, SQLCOND_EQ, "x299", 4, 0, SQLCOND_EXACT), 0);
  ASSERT_EQ(sqlXFetch(e.q, 3), 0);
  EXPECT_EQ(seek(e.q, SQLSEEK_CURRENT, SQLSEEK_FORWARDS, 4), SQLSEEK_FOUND) << errors.lastText();
  EXPECT_EQ(e.q->currentRow, 299u);
  ASSERT_EQ(sqlClearCondition(e.q), 0);
  ASSERT_EQ(sqlSetCondition(e.q, C_LABEL, SQLCOND_EQ, "none such", 9, 0, SQLCOND_EXACT), 0);
  JxStatus st = 1;
  EXPECT_EQ(seek(e.q, SQLSEEK_CURRENT, SQLSEEK_FORWARDS, 4, &st), SQLSEEK_NOT_FOUND);
  EXPECT_EQ(st, 0) << errors.lastText();
  EXPECT_EQ(e.q->currentRow, 0u);
  EXPECT_TRUE(errors.numbers().empty()) << errors.lastText();
  // Backwards on it is a failing read: 4518, not found.
  EXPECT_EQ(seek(e.q, SQLSEEK_LAST, SQLSEEK_BACKWARDS, 0, &st), SQLSEEK_NOT_FOUND);
  EXPECT_EQ(st, 1);
}

TEST_F(SeekFixture, APendingEditIsSettledFirst) {
  Executed e(l.con, "SELECT id, label FROM seek_rows ORDER BY id", LOGGED);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  sqlSetAutoUpdate(e.q, 1);
  ASSERT_EQ(sqlXFetch(e.q, 10), 0);
  ASSERT_EQ(sqlUpdateColumn(e.q, 1, "edited", 6), 0) << errors.lastText();
  ASSERT_EQ(sqlSetCondition(e.q, 0, SQLCOND_EQ, &kSeekRows, 4, 0, SQLCOND_EXACT), 0);
  ASSERT_EQ(seek(e.q, SQLSEEK_FIRST, SQLSEEK_FORWARDS, 0), SQLSEEK_FOUND) << errors.lastText();
  EXPECT_EQ(idOf(e), static_cast<int32_t>(kSeekRows));
  EXPECT_FALSE(e.q->flags & SQLQ_ROW_CHANGED);
  EXPECT_EQ(scalar(l.con, "SELECT label FROM seek_rows WHERE id = 10"), "edited");
}

TEST_F(SeekFixture, BadInput) {
  Executed e(l.con, kSeekSelect, LOGGED);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  ASSERT_EQ(sqlXFetch(e.q, 7), 0);
  struct Case {
    uint16_t start, direction;
  };
  for (Case c : {Case{0, 0}, Case{4, 0}, Case{1, 4}}) {
    errors.clear();
    JxStatus st = 0;
    EXPECT_EQ(seek(e.q, c.start, c.direction, 0, &st), SQLSEEK_NOT_FOUND);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(errors.last(), SQLMSG_INVALID_VALUE);
    EXPECT_EQ(e.q->currentRow, 7u);
  }
  errors.clear();
  EXPECT_EQ(sqlSeek(e.q, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(errors.last(), SQLMSG_MISSING_ARGUMENT);
}

}  // namespace

// A find on a binary column compares bytes and lengths: x'00FF' is neither x'00FF10'
// nor x'00FE', a zero byte included; on SQLite and PostgreSQL.
TEST(SeekBinary, BytesAndLengthsCount) {
  ThreadErrors errors;
  struct Source {
    const char* dsn;
    const char* type;
    const char* rows;
  } sources[] = {
      {kSeekDsn, "BLOB", "(1, x'00FF10'), (2, x'00FF'), (3, x'00FE'), (4, NULL), (5, x'00FF')"},
      {"DSN=OrvanelPostgres", "BYTEA",
       "(1, '\\x00ff10'), (2, '\\x00ff'), (3, '\\x00fe'), (4, NULL), (5, '\\x00ff')"},
  };
  for (const Source& s : sources) {
    SCOPED_TRACE(s.dsn);
    if (strstr(s.dsn, "Postgres") && !PostgresServer::available()) continue;
    Logon l(s.dsn);
    ASSERT_TRUE(l.con) << errors.lastText();
    ASSERT_TRUE(exec(l.con, "DROP TABLE IF EXISTS seek_bytes"));
    ASSERT_TRUE(exec(
        l.con, (std::string("CREATE TABLE seek_bytes(id INTEGER PRIMARY KEY, b ") + s.type + ")").c_str()));
    ASSERT_TRUE(exec(l.con, (std::string("INSERT INTO seek_bytes VALUES") + s.rows).c_str()));
    for (Cursor cursor : {LOGGED, SCROLLABLE}) {
      SCOPED_TRACE(cursorName(cursor));
      Executed e(l.con, "SELECT id, b FROM seek_bytes ORDER BY id", cursor);
      ASSERT_EQ(e.status, 0) << errors.lastText();
      const uint8_t wanted[] = {0x00, 0xFF};
      ASSERT_EQ(sqlSetCondition(e.q, 1, SQLCOND_EQ, wanted, 2, 0, SQLCOND_EXACT), 0);
      std::vector<int32_t> found;
      for (uint16_t start = SQLSEEK_FIRST; seek(e.q, start, SQLSEEK_FORWARDS, 0) == SQLSEEK_FOUND;
           start = SQLSEEK_CURRENT)
        found.push_back(e.integer(0));
      EXPECT_EQ(found, (std::vector<int32_t>{2, 5}));
    }
    EXPECT_TRUE(exec(l.con, "DROP TABLE seek_bytes"));
  }
}

// Text the data source sorts otherwise than the conditions compare it (SQLite by bytes,
// PostgreSQL by its locale), NULLs where each puts them (first, last), ascending and
// descending, on every cursor: each "=" value, NULL too, finds the rows a plain scan
// finds, forwards from the first row and backwards from the last.
TEST(SeekCollation, EveryEqualValueFoundAsByAScan) {
  ThreadErrors errors;
  const char* rows =
      "(1, 'apple', 3), (2, 'Apple', NULL), (3, 'APPLE', 1), (4, 'banana', 2), (5, 'Banana', 3), "
      "(6, 'b', NULL), (7, 'B', 0), (8, '_x', 4), (9, 'Zed', 1), (10, 'zed', 2), (11, NULL, 3), "
      "(12, 'apple', NULL), (13, 'a b', 0), (14, 'ab', 4), (15, NULL, 1), (16, 'Zed', NULL), "
      "(17, 'x10', 2), (18, 'x9', 3), (19, 'x', 0), (20, 'B', 2)";
  for (const char* dsn : {kSeekDsn, "DSN=OrvanelPostgres"}) {
    SCOPED_TRACE(dsn);
    if (strstr(dsn, "Postgres") && !PostgresServer::available()) continue;
    Logon l(dsn);
    ASSERT_TRUE(l.con) << errors.lastText();
    ASSERT_TRUE(exec(l.con, "DROP TABLE IF EXISTS seek_collation"));
    ASSERT_TRUE(exec(l.con, "CREATE TABLE seek_collation(id INTEGER PRIMARY KEY, t VARCHAR(10), n INTEGER)"));
    ASSERT_TRUE(exec(l.con, (std::string("INSERT INTO seek_collation VALUES") + rows).c_str()));
    for (const char* sort : {"t", "t DESC", "n", "n DESC"}) {
      const std::string text = std::string("SELECT id, t, n FROM seek_collation ORDER BY ") + sort + ", id";
      const uint16_t column = sort[0] == 't' ? 1 : 2;
      std::vector<std::string> values;
      uint16_t type = 0;
      {
        Executed all(l.con, text.c_str(), LOGGED);
        ASSERT_EQ(all.status, 0) << errors.lastText();
        values = columnValues(all.q, column, 20);
        type = all.q->columns[column]->layerType;
      }
      std::vector<std::string> distinct(values.begin() + 1, values.end());
      std::sort(distinct.begin(), distinct.end());
      distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
      for (Cursor cursor : {LOGGED, SCROLLABLE, FORWARD}) {
        Executed e(l.con, text.c_str(), cursor);
        ASSERT_EQ(e.status, 0) << errors.lastText();
        for (const std::string& value : distinct) {
          const bool null = isNull(value);
          SCOPED_TRACE(text + " " + cursorName(cursor) + " value '" + (null ? "NULL" : value) + "'");
          SqlCondition c{};
          c.op = SQLCOND_EQ;
          c.caseFlag = SQLCOND_EXACT;
          std::string bytes = value;
          c.value = reinterpret_cast<uint8_t*>(&bytes[0]);
          c.length = null ? -1 : static_cast<int32_t>(value.size());
          std::vector<uint32_t> expected;
          for (uint32_t r = 1; r <= 20; ++r)
            if (modelSeek(values, type, c, SQLSEEK_CURRENT, SQLSEEK_INCLUDE_CURRENT, r) == r) expected.push_back(r);
          ASSERT_FALSE(expected.empty());
          ASSERT_EQ(sqlClearCondition(e.q), 0);
          ASSERT_EQ(sqlSetCondition(e.q, column, SQLCOND_EQ, null ? nullptr : value.data(), c.length, 1,
                                    SQLCOND_EXACT),
                    0);
          if (cursor == FORWARD) {
            // Forwards only, once per execution.
            uint32_t count = 0;
            ASSERT_EQ(sqlXExecute(e.q, &count), 0) << errors.lastText();
          }
          std::vector<uint32_t> found;
          for (uint16_t start = SQLSEEK_FIRST; seek(e.q, start, SQLSEEK_FORWARDS, 4) == SQLSEEK_FOUND && found.size() < 21;
               start = SQLSEEK_CURRENT)
            found.push_back(e.q->currentRow);
          EXPECT_EQ(found, expected) << errors.lastText();
          if (cursor == FORWARD) continue;
          std::vector<uint32_t> back;
          for (uint16_t start = SQLSEEK_LAST; seek(e.q, start, SQLSEEK_BACKWARDS, 4) == SQLSEEK_FOUND && back.size() < 21;
               start = SQLSEEK_CURRENT)
            back.insert(back.begin(), e.q->currentRow);
          EXPECT_EQ(back, expected) << errors.lastText();
        }
      }
    }
    EXPECT_TRUE(exec(l.con, "DROP TABLE seek_collation"));
  }
}
