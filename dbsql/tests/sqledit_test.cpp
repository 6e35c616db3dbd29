// Writing rows on the SQLite DSN: updates, inserts and deletes through the edit calls,
// with values as parameter markers and as literals; the key choice and its refusals
// (identical rows, floats, long columns, a row gone under a second connection); the
// row state and the pending-edit flush; sqlUniqueWhere over real rows; re-reads that
// show a trigger's values; and the bad input the calls refuse. Each case makes and
// drops tables of its own.
#include "dbsql/cmgtran.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlmessages.h"
#include "dbsql/sqlquery.h"
#include "dbutil/jxmemory.h"
#include "sql_query_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// A copy of the fixture of the process's own: the writes of a transaction (kept until its
// rollback) and of a second connection never wait for another program's, nor it for them.
const char* const kSqlite = testkit::OwnFixtureDsn();

// Values travel as parameter markers (bound with SQLBindParameter) or as literals in the
// text.
enum Values { MARKERS, LITERALS };

// A table of the test's own, dropped before and after.
struct Table {
  Table(cmg_capabilities* con, const std::string& name, const std::string& columns,
        const std::vector<std::string>& rows = {})
      : con(con), name(name) {
    exec(con, ("DROP TABLE IF EXISTS " + name).c_str());
    ok = exec(con, ("CREATE TABLE " + name + "(" + columns + ")").c_str());
    for (const std::string& r : rows)
      ok = ok && exec(con, ("INSERT INTO " + name + " VALUES(" + r + ")").c_str());
  }
  ~Table() { exec(con, ("DROP TABLE IF EXISTS " + name).c_str()); }
  cmg_capabilities* con;
  std::string name;
  bool ok = false;
};

// A query with a row log, read to its end unless told otherwise (so that SQLite's read
// lock is gone and a second connection may write), standing on row 1.
struct Rows {
  Rows(cmg_capabilities* con, const std::string& text, uint16_t logMode = 3, bool readToEnd = true) {
    q = executedQuery(con, text.c_str(), logMode);
    if (q && logMode == 3 && readToEnd) sqlReadToRowNum(q, 2147483647u);
    if (q) fetched = sqlXFetch(q, 1) == 0;
  }
  ~Rows() {
    if (q) {
      EXPECT_EQ(sqlClose(q), 0);
    }
  }
  std::string text(uint16_t i) const {
    const sql_qry_fld* f = q->columns[i];
    if (f->valueLength < 0) return "NULL";
    return std::string(reinterpret_cast<const char*>(f->value), f->valueLength < 255 ? f->valueLength : 255);
  }
  int32_t integer(uint16_t i) const {
    int32_t v = 0;
    memcpy(&v, q->columns[i]->value, 4);
    return v;
  }
  JxStatus set(uint16_t i, const std::string& v) {
    return sqlUpdateColumn(q, i, v.data(), static_cast<int32_t>(v.size()));
  }
  JxStatus set(uint16_t i, int32_t v) { return sqlUpdateColumn(q, i, &v, 4); }
  JxStatus setNull(uint16_t i) { return sqlUpdateColumn(q, i, nullptr, -1); }
  sql_qry* q = nullptr;
  bool fetched = false;
};

// Four keyed rows of "ed_keyed", of which the query has read only the first: a row
// made past the rows read must wait for the rows before it.
struct FirstOfFour {
  explicit FirstOfFour(cmg_capabilities* con)
      : t(con, "ed_keyed", "id INTEGER PRIMARY KEY, name VARCHAR(20), note VARCHAR(20)",
          {"1, 'one', 'a'", "2, 'two', 'b'", "3, 'three', 'c'", "4, 'four', 'd'"}),
        r(con, "SELECT id, name, note FROM ed_keyed ORDER BY id", 3, false) {}
  ::testing::AssertionResult ready() const {
    if (!t.ok) return ::testing::AssertionFailure() << "the table was not made";
    if (!r.fetched) return ::testing::AssertionFailure() << "the first row was not read";
    if (r.q->rowsInLog != 1u) return ::testing::AssertionFailure() << r.q->rowsInLog << " rows in the log";
    return ::testing::AssertionSuccess();
  }
  Table t;
  Rows r;
};

// Three keyed rows of "ed_keyed", all read by the query.
struct ThreeKeyed {
  explicit ThreeKeyed(cmg_capabilities* con)
      : t(con, "ed_keyed", "id INTEGER PRIMARY KEY, name VARCHAR(20), note VARCHAR(20)",
          {"1, 'one', 'a'", "2, 'two', 'b'", "3, 'three', 'c'"}),
        r(con, "SELECT id, name, note FROM ed_keyed ORDER BY id") {}
  Table t;
  Rows r;
};

// The names (column 1) of rows 1, 2, ... as the query shows them.
void ExpectNames(Rows& r, const std::vector<std::string>& names) {
  for (uint32_t row = 1; row <= names.size(); ++row) {
    ASSERT_EQ(sqlXFetch(r.q, row), 0);
    EXPECT_EQ(r.text(1), names[row - 1]) << row;
  }
}

class EditTest : public ::testing::TestWithParam<Values> {
 protected:
  void SetUp() override {
    logon.reset(new Logon(kSqlite));
    con = logon->con;
    ASSERT_TRUE(con) << errors.lastText();
    if (GetParam() == LITERALS) con->flagsA &= ~CMG_A_SET_PARAM;
  }
  std::string value(const std::string& text) { return scalar(con, text.c_str()); }
  // The join of RefusingJoin written with the refused city: the write fails with the
  // trigger's message, the tables then hold `after` ("name/city") and the edit waits; the
  // trigger dropped, the retry writes both.
  void RefusedThenRetried(Rows& r, const std::string& after) {
    ASSERT_EQ(r.set(1, "ein"), 0);
    ASSERT_EQ(r.set(3, "Nowhere"), 0);
    errors.clear();
    uint32_t count = 0;
    EXPECT_EQ(sqlUpdateRecord(r.q, &count), 1);
    EXPECT_NE(errors.text().find("no such city"), std::string::npos) << errors.text();
    EXPECT_EQ(value("SELECT name || '/' || city FROM ed_left, ed_right"), after);
    EXPECT_TRUE(r.q->flags & SQLQ_ROW_CHANGED);
    ASSERT_TRUE(exec(con, "DROP TRIGGER ed_right_refuses"));
    ASSERT_EQ(sqlUpdateRecord(r.q, &count), 0) << errors.lastText();
    EXPECT_EQ(value("SELECT name || '/' || city FROM ed_left, ed_right"), "ein/Nowhere");
    ASSERT_EQ(sqlXFetch(r.q, 1), 0);
    EXPECT_EQ(r.text(1) + "/" + r.text(3), "ein/Nowhere");
  }

  ThreadErrors errors;
  std::unique_ptr<Logon> logon;
  cmg_capabilities* con = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Values, EditTest, ::testing::Values(MARKERS, LITERALS),
                         [](const ::testing::TestParamInfo<Values>& i) {
                           return std::string(i.param == MARKERS ? "markers" : "literals");
                         });

// --- writes

TEST_P(EditTest, UpdateWritesTheRowAndItsNewVersionInTheLog) {
  ThreeKeyed keyed(con);
  ASSERT_TRUE(keyed.t.ok);
  Rows& r = keyed.r;
  ASSERT_TRUE(r.fetched) << errors.lastText();
  ASSERT_EQ(sqlXFetch(r.q, 2), 0);
  ASSERT_EQ(r.set(1, "deux"), 0);
  ASSERT_EQ(r.setNull(2), 0);
  EXPECT_TRUE(r.q->flags & SQLQ_ROW_CHANGED);
  uint32_t count = 0;
  ASSERT_EQ(sqlUpdateRecord(r.q, &count), 0) << errors.lastText();
  EXPECT_EQ(count, 1u);
  EXPECT_FALSE(r.q->flags & SQLQ_ROW_CHANGED);
  EXPECT_EQ(value("SELECT name FROM ed_keyed WHERE id = 2"), "deux");
  EXPECT_EQ(value("SELECT note FROM ed_keyed WHERE id = 2"), "NULL");
  EXPECT_EQ(value("SELECT name FROM ed_keyed WHERE id = 1"), "one");
  // The log's new version, read forward, backward and by number.
  ASSERT_EQ(sqlXFetch(r.q, 3), 0);
  EXPECT_EQ(r.text(1), "three");
  ASSERT_EQ(sqlXFetch(r.q, 2), 0);
  EXPECT_EQ(r.text(1), "deux");
  EXPECT_EQ(r.text(2), "NULL");
  ASSERT_EQ(sqlXFetch(r.q, 1), 0);
  EXPECT_EQ(r.text(1), "one");
  ASSERT_EQ(sqlXFetch(r.q, 2), 0);
  EXPECT_EQ(r.text(1), "deux");
  for (uint16_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(r.q->columns[i]->flags & SQLC_CHANGED);
    EXPECT_EQ(r.q->columns[i]->originalValue, nullptr);
  }
}

TEST_P(EditTest, WritesOutsideATransactionLeaveNoJournal) {
  Table t(con, "ed_keyed", "id INTEGER PRIMARY KEY, name VARCHAR(20)", {"1, 'one'", "2, 'two'"});
  ASSERT_TRUE(t.ok);
  Rows r(con, "SELECT id, name FROM ed_keyed ORDER BY id");
  ASSERT_TRUE(r.fetched) << errors.lastText();
  // A journal entry per write would fill the journal after some thousand writes.
  for (int32_t n = 0; n < 20; ++n) {
    ASSERT_EQ(r.set(1, "name " + std::to_string(n)), 0);
    uint32_t count = 0;
    ASSERT_EQ(sqlUpdateRecord(r.q, &count), 0) << errors.lastText();
    ASSERT_EQ(r.q->logJournalCount, 0u);
    ASSERT_EQ(sqlOpenSlot(r.q, r.q->rowsInLog + 1), 0);
    ASSERT_EQ(r.set(0, 100 + n), 0);
    ASSERT_EQ(sqlUpdateRecord(r.q, &count), 0) << errors.lastText();
    ASSERT_EQ(r.q->logJournalCount, 0u);
    ASSERT_EQ(sqlDeleteRecord(r.q, &count), 0) << errors.lastText();
    ASSERT_EQ(r.q->logJournalCount, 0u);
    ASSERT_EQ(sqlXFetch(r.q, 1), 0);
  }
  EXPECT_EQ(value("SELECT name FROM ed_keyed WHERE id = 1"), "name 19");
  EXPECT_EQ(value("SELECT COUNT(*) FROM ed_keyed"), "2");
}

TEST_P(EditTest, UpdateOfTheKeyFindsTheRowByItsOldValue) {
  Table t(con, "ed_keyed", "id INTEGER PRIMARY KEY, name VARCHAR(20)", {"1, 'one'", "2, 'two'"});
  ASSERT_TRUE(t.ok);
  Rows r(con, "SELECT id, name FROM ed_keyed ORDER BY id");
  ASSERT_TRUE(r.fetched) << errors.lastText();
  ASSERT_EQ(r.set(0, 10), 0);
  // The condition of the row still names the key it had.
  char* where = nullptr;
  ASSERT_EQ(sqlUniqueWhere(r.q, &where), 0) << errors.lastText();
  EXPECT_STREQ(where, "\"id\" = 1");
  ramFree(where);
  uint32_t count = 0;
  ASSERT_EQ(sqlUpdateRecord(r.q, &count), 0) << errors.lastText();
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(value("SELECT name FROM ed_keyed WHERE id = 10"), "one");
  EXPECT_EQ(value("SELECT COUNT(*) FROM ed_keyed"), "2");
}

TEST_P(EditTest, InsertsThroughSlotsKeepThePreparedStatement) {
  Table t(con, "ed_keyed", "id INTEGER PRIMARY KEY, name VARCHAR(20), note VARCHAR(20)", {"1, 'one', 'a'"});
  ASSERT_TRUE(t.ok);
  Rows r(con, "SELECT id, name, note FROM ed_keyed ORDER BY id");
  ASSERT_TRUE(r.fetched) << errors.lastText();
  for (int32_t id = 2; id <= 3; ++id) {
    ASSERT_EQ(sqlOpenSlot(r.q, r.q->rowsInLog + 1), 0) << errors.lastText();
    uint32_t isNew = 0, changed = 0;
    ASSERT_EQ(sqlRowState(r.q, r.q->currentRow, &isNew, &changed), 0);
    EXPECT_EQ(isNew, 1u);
    EXPECT_EQ(changed, 0u);
    ASSERT_EQ(r.set(0, id), 0);
    ASSERT_EQ(r.set(1, id == 2 ? "two" : "three"), 0);
    ASSERT_EQ(sqlRowState(r.q, r.q->currentRow, &isNew, &changed), 0);
    EXPECT_EQ(changed, 1u);
    uint32_t count = 0;
    ASSERT_EQ(sqlUpdateRecord(r.q, &count), 0) << errors.lastText();
    EXPECT_EQ(count, 1u);
    EXPECT_FALSE(r.q->flags & SQLQ_INSERT_SLOT);
  }
  EXPECT_EQ(r.q->insertHstmt != nullptr, GetParam() == MARKERS);
  EXPECT_EQ(value("SELECT COUNT(*) FROM ed_keyed"), "3");
  EXPECT_EQ(value("SELECT name || '/' || IFNULL(note, 'NULL') FROM ed_keyed WHERE id = 3"), "three/NULL");
  EXPECT_EQ(r.q->rowsInLog, 3u);
  ASSERT_EQ(sqlXFetch(r.q, 1), 0);
  EXPECT_EQ(r.text(1), "one");
  ASSERT_EQ(sqlXFetch(r.q, 3), 0);
  EXPECT_EQ(r.text(1), "three");
  ASSERT_EQ(sqlXFetch(r.q, 2), 0);
  EXPECT_EQ(r.text(1), "two");
}

// A slot opened past the rows read so far: the rows before it are read first, so that
// the new row takes its place in the log; past the end of the result it goes last.
TEST_P(EditTest, SlotsPastTheRowsReadWaitForThem) {
  FirstOfFour four(con);
  ASSERT_TRUE(four.ready()) << errors.lastText();
  Rows& r = four.r;
  // Keys below the cursor's place, so that the cursor does not meet the new rows again.
  const struct {
    uint32_t slot, row, rowsInLog;
    int32_t id;
    const char* name;
  } kSlots[] = {{3, 3, 3, -1, "minus one"}, {20, 6, 6, -2, "minus two"}};
  for (const auto& c : kSlots) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(sqlOpenSlot(r.q, c.slot), 0) << errors.lastText();
    EXPECT_EQ(r.q->currentRow, c.row);
    ASSERT_EQ(r.set(0, c.id), 0);
    ASSERT_EQ(r.set(1, c.name), 0);
    uint32_t count = 0;
    ASSERT_EQ(sqlUpdateRecord(r.q, &count), 0) << errors.lastText();
    EXPECT_EQ(r.q->rowsInLog, c.rowsInLog);
    ASSERT_EQ(sqlXFetch(r.q, c.row), 0);
    EXPECT_EQ(r.text(1), c.name);
  }
  ASSERT_NO_FATAL_FAILURE(ExpectNames(r, {"one", "two", "minus one", "three", "four", "minus two"}));
  EXPECT_EQ(value("SELECT COUNT(*) FROM ed_keyed"), "6");
}

// sqlInsertRecord at a row past the rows read (no slot): the rows before it are read
// first, and the new row takes its own place, not the end of the log; a row past the
// end of the result goes behind its last row.
TEST_P(EditTest, InsertsPastTheRowsReadWaitForThem) {
  FirstOfFour four(con);
  ASSERT_TRUE(four.ready()) << errors.lastText();
  Rows& r = four.r;
  // Keys below the cursor's place, so that the cursor does not meet the new rows again.
  const struct {
    uint32_t row, at;
    uint16_t mode;
    int32_t id;
    const char* name;
  } kInserts[] = {{3, 4, SQLINS_AFTER, -1, "minus one"}, {20, 6, SQLINS_AT, -2, "minus two"}};
  for (const auto& c : kInserts) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(sqlXFetch(r.q, 1), 0) << errors.lastText();
    ASSERT_EQ(r.set(0, c.id), 0);
    ASSERT_EQ(r.set(1, c.name), 0);
    ASSERT_EQ(sqlInsertRecord(r.q, c.row, c.mode), 0) << errors.lastText();
    EXPECT_EQ(r.q->currentRow, c.at);
    ASSERT_EQ(sqlXFetch(r.q, c.at), 0);
    EXPECT_EQ(r.text(1), c.name);
  }
  ASSERT_NO_FATAL_FAILURE(ExpectNames(r, {"one", "two", "three", "minus one", "four", "minus two"}));
  EXPECT_EQ(sqlXFetch(r.q, 7), 0);
  EXPECT_EQ(r.q->currentRow, 6u);
  EXPECT_EQ(value("SELECT COUNT(*) FROM ed_keyed"), "6");
}

TEST_P(EditTest, DeleteRemovesTheRowFromDatabaseAndLog) {
  Table t(con, "ed_keyed", "id INTEGER PRIMARY KEY, name VARCHAR(20)",
          {"1, 'one'", "2, 'two'", "3, 'three'"});
  ASSERT_TRUE(t.ok);
  Rows r(con, "SELECT id, name FROM ed_keyed ORDER BY id");
  ASSERT_TRUE(r.fetched) << errors.lastText();
  ASSERT_EQ(sqlXFetch(r.q, 2), 0);
  uint32_t count = 0;
  ASSERT_EQ(sqlDeleteRecord(r.q, &count), 0) << errors.lastText();
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(r.q->currentRow, 0u);
  EXPECT_TRUE(r.q->flags & SQLQ_DRIVER_DELETED);
  EXPECT_EQ(value("SELECT COUNT(*) FROM ed_keyed WHERE id = 2"), "0");
  EXPECT_EQ(r.q->rowsInLog, 2u);
  ASSERT_EQ(sqlXFetch(r.q, 2), 0);
  EXPECT_EQ(r.text(1), "three");
}

TEST_P(EditTest, TwoTablesAreWrittenWithTwoStatements) {
  Table a(con, "ed_left", "id INTEGER PRIMARY KEY, name VARCHAR(20)", {"1, 'one'"});
  Table b(con, "ed_right", "rid INTEGER PRIMARY KEY, city VARCHAR(20)", {"1, 'Oslo'"});
  ASSERT_TRUE(a.ok && b.ok);
  Rows r(con, "SELECT l.id, l.name, r.rid, r.city FROM ed_left l, ed_right r WHERE l.id = r.rid");
  ASSERT_TRUE(r.fetched) << errors.lastText();
  ASSERT_EQ(r.set(1, "uno"), 0);
  ASSERT_EQ(r.set(3, "Bergen"), 0);
  uint32_t count = 0;
  ASSERT_EQ(sqlUpdateRecord(r.q, &count), 0) << errors.lastText();
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(value("SELECT name FROM ed_left"), "uno");
  EXPECT_EQ(value("SELECT city FROM ed_right"), "Bergen");
  // Rows of a join are neither inserted nor deleted.
  EXPECT_EQ(sqlOpenSlot(r.q, 2), 0);
  EXPECT_EQ(sqlUpdateRecord(r.q, &count), 1);
  EXPECT_EQ(errors.last(), 4516);
  ASSERT_EQ(sqlXFetch(r.q, 1), 0);
  EXPECT_EQ(sqlDeleteRecord(r.q, &count), 1);
  EXPECT_EQ(errors.last(), 4515);
  EXPECT_EQ(value("SELECT COUNT(*) FROM ed_left"), "1");
}

// Two tables of one row each, joined; the second refuses the city "Nowhere".
struct RefusingJoin {
  explicit RefusingJoin(cmg_capabilities* con)
      : a(con, "ed_left", "id INTEGER PRIMARY KEY, name VARCHAR(20)", {"1, 'one'"}),
        b(con, "ed_right", "rid INTEGER PRIMARY KEY, city VARCHAR(20)", {"1, 'Oslo'"}),
        trigger(a.ok && b.ok &&
                exec(con,
                     "CREATE TRIGGER ed_right_refuses BEFORE UPDATE ON ed_right WHEN NEW.city = 'Nowhere' "
                     "BEGIN SELECT RAISE(ABORT, 'no such city'); END")),
        r(con, "SELECT l.id, l.name, r.rid, r.city FROM ed_left l, ed_right r WHERE l.id = r.rid") {}
  Table a, b;
  bool trigger;
  Rows r;
};

// A join's row gone from its second table: nothing is written, the table is named and
// the edit waits. A second table that refuses the write after the first took it: the
// first keeps its new values as the row's own, and the retry writes only the rest.
TEST_P(EditTest, JoinHalfFailureAndRetry) {
  // In the program's transaction the first table's write stays; without one the write's
  // own transaction takes it back with the rest (the next case).
  ASSERT_EQ(cmgStartTransaction(con, 3), 0) << errors.lastText();
  RefusingJoin join(con);
  ASSERT_TRUE(join.trigger);
  Rows& r = join.r;
  ASSERT_TRUE(r.fetched) << errors.lastText();
  {
    SCOPED_TRACE("the row gone");
    ASSERT_TRUE(exec(con, "UPDATE ed_right SET rid = 7"));
    ASSERT_EQ(r.set(1, "uno"), 0);
    ASSERT_EQ(r.set(3, "Bergen"), 0);
    errors.clear();
    uint32_t count = 0;
    EXPECT_EQ(sqlUpdateRecord(r.q, &count), 1);
    EXPECT_EQ(errors.last(), 4510);
    const std::vector<unsigned short> got = errors.numbers();
    EXPECT_NE(std::find(got.begin(), got.end(), SQLMSG_ROW_NOT_IN_TABLE), got.end());
    EXPECT_NE(errors.text().find("ed_right"), std::string::npos) << errors.text();
    EXPECT_EQ(value("SELECT name FROM ed_left"), "one");
    EXPECT_TRUE(r.q->flags & SQLQ_ROW_CHANGED);
    ASSERT_TRUE(exec(con, "UPDATE ed_right SET rid = 1"));
    ASSERT_EQ(sqlUpdateRecord(r.q, &count), 0) << errors.lastText();
    EXPECT_EQ(value("SELECT name || '/' || city FROM ed_left, ed_right"), "uno/Bergen");
  }
  {
    SCOPED_TRACE("the second table refuses");
    RefusedThenRetried(r, "ein/Bergen");
  }
  ASSERT_EQ(cmgCommit(con), 0) << errors.lastText();
}

// Without a transaction of the program's, a join's row is written whole or not at all:
// the second table refuses, and the first table's write is taken back with the write's
// own transaction; the edit waits, and the retry writes both.
TEST_P(EditTest, AJoinsRowIsWrittenWholeOrNotAtAll) {
  RefusingJoin join(con);
  ASSERT_TRUE(join.trigger);
  ASSERT_TRUE(join.r.fetched) << errors.lastText();
  RefusedThenRetried(join.r, "one/Oslo");
}

// With automatic update off and no deferred update an edit is dropped at the next fetch:
// the row, fetched again at once or later, shows its own values, the database too.
TEST_P(EditTest, ADroppedEditLeavesTheRowAsItWas) {
  Table t(con, "ed_dropped", "id INTEGER PRIMARY KEY, name VARCHAR(20)", {"1, 'one'", "2, 'two'"});
  ASSERT_TRUE(t.ok);
  for (uint16_t logMode : {uint16_t(3), uint16_t(1)}) {
    SCOPED_TRACE(logMode == 3 ? "row log" : "forward only");
    Rows r(con, "SELECT id, name FROM ed_dropped ORDER BY id", logMode);
    ASSERT_TRUE(r.fetched) << errors.lastText();
    sqlSetAutoUpdate(r.q, 0);
    r.q->flags &= ~SQLQ_DEFERRED_UPDATE;
    ASSERT_EQ(r.set(1, "changed"), 0);
    ASSERT_EQ(sqlXFetch(r.q, 1), 0) << errors.lastText();
    EXPECT_EQ(r.text(1), "one");
    EXPECT_FALSE(r.q->flags & SQLQ_ROW_CHANGED);
    EXPECT_FALSE(r.q->columns[1]->flags & SQLC_CHANGED);
    if (logMode == 3) {
      ASSERT_EQ(sqlXFetch(r.q, 2), 0);
      ASSERT_EQ(sqlXFetch(r.q, 1), 0);
      EXPECT_EQ(r.text(1), "one");
    }
    EXPECT_EQ(value("SELECT name FROM ed_dropped WHERE id = 1"), "one");
  }
}

// --- the key choice and its refusals

TEST_P(EditTest, IdenticalRowsAreRefusedAndStayAsTheyWere) {
  Table t(con, "ed_twins", "a VARCHAR(10), b INTEGER", {"'x', 1", "'x', 1"});
  ASSERT_TRUE(t.ok);
  Rows r(con, "SELECT a, b FROM ed_twins");
  ASSERT_TRUE(r.fetched) << errors.lastText();
  ASSERT_EQ(r.set(1, 2), 0);
  uint32_t count = 0;
  EXPECT_EQ(sqlUpdateRecord(r.q, &count), 1);
  EXPECT_EQ(errors.last(), 4506);
  EXPECT_EQ(value("SELECT COUNT(*) FROM ed_twins WHERE b = 1"), "2");
  // The edit waits for a retry or an undo.
  EXPECT_TRUE(r.q->flags & SQLQ_ROW_CHANGED);
  EXPECT_TRUE(r.q->columns[1]->originalValue);
  EXPECT_EQ(sqlDeleteRecord(r.q, &count), 1);
  EXPECT_EQ(errors.last(), 4506);
  EXPECT_EQ(value("SELECT COUNT(*) FROM ed_twins"), "2");
}

TEST_P(EditTest, KeysAreChosenByTypeWithoutFloatsOrLongColumns) {
  Table t(con, "ed_types", "f REAL, d DOUBLE, s VARCHAR(16), w VARCHAR(300), n INTEGER, b BLOB",
          {"1.5, 2.5, 'abc', 'wide', 7, x'01'"});
  ASSERT_TRUE(t.ok);
  Rows r(con, "SELECT f, d, s, w, n, b FROM ed_types");
  ASSERT_TRUE(r.fetched) << errors.lastText();
  ASSERT_EQ(sqlChooseKeyColumns(r.q, 1), 0) << errors.lastText();
  const bool expected[] = {false, false, true, false, true, false};
  for (uint16_t i = 0; i < 6; ++i) EXPECT_EQ((r.q->columns[i]->flags & SQLC_KEY) != 0, expected[i]) << i;
  const double four = 4.0;
  ASSERT_EQ(sqlUpdateColumn(r.q, 1, &four, 8), 0) << errors.lastText();
  uint32_t count = 0;
  ASSERT_EQ(sqlUpdateRecord(r.q, &count), 0) << errors.lastText();
  EXPECT_EQ(value("SELECT d FROM ed_types"), "4.0");
}

TEST_P(EditTest, TablesWithoutAKeyColumnAreRefused) {
  for (const char* columns : {"b BLOB", "x REAL, y DOUBLE"}) {
    SCOPED_TRACE(columns);
    Table t(con, "ed_nokey", columns, {std::string(columns[0] == 'b' ? "x'0102'" : "1.5, 2.5")});
    ASSERT_TRUE(t.ok);
    Rows r(con, std::string("SELECT * FROM ed_nokey"));
    ASSERT_TRUE(r.fetched) << errors.lastText();
    ASSERT_EQ(r.setNull(0), 0);
    uint32_t count = 0;
    EXPECT_EQ(sqlUpdateRecord(r.q, &count), 1);
    EXPECT_EQ(errors.last(), 4506);
    EXPECT_NE(value("SELECT COUNT(*) FROM ed_nokey WHERE " + std::string(columns[0] == 'b' ? "b" : "x") +
                    " IS NOT NULL"),
              "0");
  }
}

TEST_P(EditTest, ANullKeyIsFoundWithIsNull) {
  Table t(con, "ed_nullkey", "k VARCHAR(10), v TEXT", {"NULL, 'one'", "'a', 'two'"});
  ASSERT_TRUE(t.ok);
  Rows r(con, "SELECT k, v FROM ed_nullkey ORDER BY k");
  ASSERT_TRUE(r.fetched) << errors.lastText();
  ASSERT_EQ(r.text(0), "NULL");
  ASSERT_EQ(r.set(1, "nine"), 0);
  uint32_t count = 0;
  ASSERT_EQ(sqlUpdateRecord(r.q, &count), 0) << errors.lastText();
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(value("SELECT v FROM ed_nullkey WHERE k IS NULL"), "nine");
  EXPECT_EQ(value("SELECT v FROM ed_nullkey WHERE k = 'a'"), "two");
}

TEST_P(EditTest, ARowGoneUnderASecondConnectionFailsWith4510) {
  Table t(con, "ed_keyed", "id INTEGER PRIMARY KEY, name VARCHAR(20)", {"1, 'one'", "2, 'two'"});
  ASSERT_TRUE(t.ok);
  Rows r(con, "SELECT id, name FROM ed_keyed ORDER BY id");
  ASSERT_TRUE(r.fetched) << errors.lastText();
  Logon other(kSqlite);
  ASSERT_TRUE(other.con);
  ASSERT_TRUE(exec(other.con, "DELETE FROM ed_keyed WHERE id = 1"));
  ASSERT_EQ(r.set(1, "uno"), 0);
  uint32_t count = 0;
  EXPECT_EQ(sqlUpdateRecord(r.q, &count), 1);
  EXPECT_EQ(errors.last(), 4510);
  EXPECT_TRUE(r.q->flags & SQLQ_ROW_CHANGED);
  uint32_t isNew = 0, changed = 0;
  ASSERT_EQ(sqlRowState(r.q, 1, &isNew, &changed), 0);
  EXPECT_EQ(changed, 1u);
  EXPECT_EQ(sqlDeleteRecord(r.q, &count), 1);
  EXPECT_EQ(errors.last(), 4510);
}

// A write never overwrites what another connection wrote since the row was read: the
// row read again by its key is compared, every column of it, with the values first read.
// A change of the column written or of another column refuses the write with 4510, the
// edit kept for a retry or an undo; a row nobody changed is written.
TEST_P(EditTest, AWriteNeverOverwritesAChangeMadeSinceTheRead) {
  ThreeKeyed keyed(con);
  ASSERT_TRUE(keyed.t.ok);
  Rows& r = keyed.r;
  ASSERT_TRUE(r.fetched) << errors.lastText();
  Logon other(kSqlite);
  ASSERT_TRUE(other.con);
  ASSERT_TRUE(exec(other.con, "UPDATE ed_keyed SET note = 'z' WHERE id = 2"));
  ASSERT_TRUE(exec(other.con, "UPDATE ed_keyed SET name = 'drei' WHERE id = 3"));
  uint32_t count = 0;
  ASSERT_EQ(sqlXFetch(r.q, 2), 0);
  ASSERT_EQ(r.set(1, "dos"), 0);
  EXPECT_EQ(sqlUpdateRecord(r.q, &count), 1);
  EXPECT_EQ(errors.last(), 4510);
  EXPECT_TRUE(r.q->flags & SQLQ_ROW_CHANGED);
  EXPECT_EQ(value("SELECT name || '|' || note FROM ed_keyed WHERE id = 2"), "two|z");
  ASSERT_EQ(sqlXFetch(r.q, 3), 0);
  ASSERT_EQ(r.set(1, "tres"), 0);
  EXPECT_EQ(sqlUpdateRecord(r.q, &count), 1);
  EXPECT_EQ(errors.last(), 4510);
  EXPECT_TRUE(r.q->flags & SQLQ_ROW_CHANGED);
  EXPECT_EQ(value("SELECT name FROM ed_keyed WHERE id = 3"), "drei");
  // A NULL read is checked as NULL.
  ASSERT_TRUE(exec(con, "UPDATE ed_keyed SET note = NULL WHERE id = 1"));
  Rows again(con, "SELECT id, name, note FROM ed_keyed ORDER BY id");
  ASSERT_TRUE(again.fetched) << errors.lastText();
  ASSERT_EQ(again.set(2, "n"), 0);
  ASSERT_EQ(sqlUpdateRecord(again.q, &count), 0) << errors.lastText();
  EXPECT_EQ(value("SELECT note FROM ed_keyed WHERE id = 1"), "n");
}

// --- sqlUniqueWhere over real rows

TEST_P(EditTest, UniqueWhereOfNewStoredAndKeylessRows) {
  Table t(con, "ed_plain", "s VARCHAR(16), f REAL", {"'abc', 1.5"});
  ASSERT_TRUE(t.ok);
  Rows r(con, "SELECT s, f FROM ed_plain");
  ASSERT_TRUE(r.fetched) << errors.lastText();
  char* where = nullptr;
  ASSERT_EQ(sqlUniqueWhere(r.q, &where), 0) << errors.lastText();
  EXPECT_STREQ(where, "\"s\" = 'abc'");
  ramFree(where);
  ASSERT_EQ(sqlOpenSlot(r.q, 2), 0);
  ASSERT_EQ(sqlUniqueWhere(r.q, &where), 0);
  EXPECT_STREQ(where, "FALSE");
  ramFree(where);
}

// --- row state and the flush

TEST_P(EditTest, TheFlushByMode) {
  Table t(con, "ed_keyed", "id INTEGER PRIMARY KEY, name VARCHAR(20)", {"1, 'one'", "2, 'two'"});
  ASSERT_TRUE(t.ok);
  Rows r(con, "SELECT id, name FROM ed_keyed ORDER BY id");
  ASSERT_TRUE(r.fetched) << errors.lastText();
  uint32_t isNew = 9, changed = 9;
  ASSERT_EQ(sqlRowState(r.q, 2, &isNew, &changed), 0);
  EXPECT_EQ(isNew, 0u);
  EXPECT_EQ(changed, 0u);

  // Neither mode: a waiting new row is dropped.
  ASSERT_EQ(sqlOpenSlot(r.q, 3), 0);
  ASSERT_EQ(r.set(0, 3), 0);
  ASSERT_EQ(sqlFinishEdit(r.q), 0);
  EXPECT_EQ(r.q->rowsFetched, 2u);
  EXPECT_EQ(r.q->currentRow, 0u);
  EXPECT_FALSE(r.q->flags & SQLQ_INSERT_SLOT);
  EXPECT_EQ(value("SELECT COUNT(*) FROM ed_keyed"), "2");

  // Auto update: written at once; a fetch writes first.
  sqlSetAutoUpdate(r.q, 1);
  ASSERT_EQ(sqlXFetch(r.q, 1), 0);
  ASSERT_EQ(r.set(1, "uno"), 0);
  ASSERT_EQ(sqlFinishEdit(r.q), 0) << errors.lastText();
  EXPECT_EQ(r.q->rowsModified, 1u);
  EXPECT_EQ(value("SELECT name FROM ed_keyed WHERE id = 1"), "uno");
  ASSERT_EQ(r.set(1, "eins"), 0);
  ASSERT_EQ(sqlXFetch(r.q, 2), 0) << errors.lastText();
  EXPECT_EQ(value("SELECT name FROM ed_keyed WHERE id = 1"), "eins");
  ASSERT_EQ(sqlOpenSlot(r.q, 3), 0);
  ASSERT_EQ(r.set(0, 3), 0);
  ASSERT_EQ(sqlXFetch(r.q, 1), 0) << errors.lastText();
  EXPECT_EQ(value("SELECT COUNT(*) FROM ed_keyed"), "3");

  // A failed write leaves the edit waiting.
  ASSERT_TRUE(exec(con, "DELETE FROM ed_keyed WHERE id = 1"));
  ASSERT_EQ(r.set(1, "gone"), 0);
  EXPECT_EQ(sqlFinishEdit(r.q), 1);
  EXPECT_EQ(errors.last(), 4510);
  EXPECT_TRUE(r.q->flags & SQLQ_ROW_CHANGED);
  EXPECT_EQ(sqlXFetch(r.q, 2), 1);
  EXPECT_EQ(r.q->currentRow, 1u);
}

TEST_P(EditTest, ChangesThatMustBeKeptPendingAreRefused) {
  Table t(con, "ed_keyed", "id INTEGER PRIMARY KEY, name VARCHAR(20)", {"1, 'one'"});
  ASSERT_TRUE(t.ok);
  Rows r(con, "SELECT id, name FROM ed_keyed ORDER BY id");
  ASSERT_TRUE(r.fetched) << errors.lastText();
  uint32_t count = 0;
  r.q->flags |= SQLQ_CHANGES_PENDING;
  ASSERT_EQ(r.set(1, "uno"), 0);
  EXPECT_EQ(sqlUpdateRecord(r.q, &count), 1);
  EXPECT_EQ(errors.last(), SQLMSG_NOT_PENDING);
  EXPECT_NE(errors.lastText().find("keeps its changes pending"), std::string::npos) << errors.lastText();
  EXPECT_EQ(sqlDeleteRecord(r.q, &count), 1);
  EXPECT_EQ(errors.last(), SQLMSG_NOT_PENDING);
  r.q->flags &= ~SQLQ_CHANGES_PENDING;
  // Deferred auto update holds the row back instead; the update writes it with its
  // held-back values.
  r.q->flags |= SQLQ_DEFERRED_UPDATE;
  EXPECT_EQ(sqlFinishEdit(r.q), 0) << errors.lastText();
  EXPECT_FALSE(r.q->flags & SQLQ_ROW_CHANGED);
  EXPECT_EQ(value("SELECT name FROM ed_keyed"), "one");
  r.q->flags &= ~SQLQ_DEFERRED_UPDATE;
  ASSERT_EQ(sqlUpdateRecord(r.q, &count), 0) << errors.lastText();
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(value("SELECT name FROM ed_keyed"), "uno");
  uint32_t fresh = 1, changed = 1;
  ASSERT_EQ(sqlRowState(r.q, 1, &fresh, &changed), 0);
  EXPECT_EQ(changed, 0u);
}

// --- bad input

TEST_P(EditTest, BadInputIsRefusedAndTheRowKept) {
  Table t(con, "ed_bad", "id INTEGER PRIMARY KEY, c CHAR(10), s VARCHAR(10) NOT NULL", {"1, 'abc', 'x'"});
  ASSERT_TRUE(t.ok);
  Rows r(con, "SELECT id, c, s FROM ed_bad");
  ASSERT_TRUE(r.fetched) << errors.lastText();
  const std::string before = r.text(1);
  EXPECT_EQ(r.set(1, std::string(300, 'w')), 1);
  EXPECT_EQ(errors.last(), 4538);
  EXPECT_EQ(r.text(1), before);
  EXPECT_FALSE(r.q->flags & SQLQ_ROW_CHANGED);
  EXPECT_EQ(r.set(3, "x"), 1);
  EXPECT_EQ(errors.last(), SQLMSG_INVALID_VALUE);
  ASSERT_EQ(r.set(1, "ab"), 0);
  EXPECT_EQ(r.text(1).substr(0, 2), "ab");
  // NULL into a NOT NULL column: the driver's message, the edit kept.
  ASSERT_EQ(r.setNull(2), 0);
  uint32_t count = 0;
  EXPECT_EQ(sqlUpdateRecord(r.q, &count), 1);
  EXPECT_NE(errors.lastText().find("NULL"), std::string::npos) << errors.lastText();
  EXPECT_TRUE(r.q->flags & SQLQ_ROW_CHANGED);
  EXPECT_TRUE(r.q->columns[2]->originalValue);
  EXPECT_EQ(value("SELECT s FROM ed_bad"), "x");
  ASSERT_EQ(r.set(2, "y"), 0);
  ASSERT_EQ(sqlUpdateRecord(r.q, &count), 0) << errors.lastText();
  EXPECT_EQ(value("SELECT rtrim(c) || s FROM ed_bad"), "aby");
}

TEST_P(EditTest, ReadOnlyQueriesAndIllegalSlots) {
  Table t(con, "ed_keyed", "id INTEGER PRIMARY KEY, name VARCHAR(20)", {"1, 'one'", "2, 'two'"});
  ASSERT_TRUE(t.ok);
  uint32_t count = 0;
  {
    Rows r(con, "SELECT DISTINCT id, name FROM ed_keyed");
    ASSERT_TRUE(r.fetched) << errors.lastText();
    ASSERT_EQ(r.set(1, "uno"), 0);
    EXPECT_EQ(sqlUpdateRecord(r.q, &count), 1);
    EXPECT_EQ(errors.last(), 4520);
    EXPECT_EQ(sqlDeleteRecord(r.q, &count), 1);
    EXPECT_EQ(errors.last(), 4520);
  }
  {
    // A forward-only cursor without a row log cannot take a row behind it.
    Rows r(con, "SELECT id, name FROM ed_keyed ORDER BY id", 1);
    ASSERT_TRUE(r.fetched) << errors.lastText();
    ASSERT_EQ(sqlXFetch(r.q, 2), 0);
    EXPECT_EQ(sqlOpenSlot(r.q, 1), 1);
    EXPECT_EQ(errors.last(), 4537);
    EXPECT_EQ(sqlOpenSlot(r.q, 0), 1);
    EXPECT_EQ(errors.last(), 4537);
  }
  sql_qry* q = nullptr;
  ASSERT_EQ(sqlOpen(con, nullptr, "SELECT id, name FROM ed_keyed", SQLOPEN_PARSE, 0, 0, &q), 0);
  EXPECT_EQ(sqlOpenSlot(q, 1), 1);
  EXPECT_EQ(errors.last(), 4524);
  EXPECT_EQ(sqlInsertRecord(q, 1, SQLINS_AT), 1);
  EXPECT_EQ(errors.last(), 4524);
  EXPECT_EQ(sqlFreeQuery(q), 0);
}

TEST_P(EditTest, LongValuesAreWrittenWholeAndLiteralsStopAt65000Bytes) {
  Table t(con, "ed_long", "id INTEGER PRIMARY KEY, a TEXT, b TEXT", {"1, 'short', 'short'"});
  ASSERT_TRUE(t.ok);
  Rows r(con, "SELECT id, a, b FROM ed_long");
  ASSERT_TRUE(r.fetched) << errors.lastText();
  ASSERT_EQ(r.set(1, std::string(3000, 'q')), 0) << errors.lastText();
  uint32_t count = 0;
  ASSERT_EQ(sqlUpdateRecord(r.q, &count), 0) << errors.lastText();
  EXPECT_EQ(value("SELECT length(a) || substr(a, 2999) FROM ed_long"), "3000qq");
  ASSERT_EQ(r.set(1, std::string(34000, '\'')), 0);
  ASSERT_EQ(r.set(2, std::string(34000, 'b')), 0);
  const JxStatus st = sqlUpdateRecord(r.q, &count);
  if (GetParam() == LITERALS) {
    EXPECT_EQ(st, 1);
    EXPECT_EQ(errors.last(), 4531);
    EXPECT_TRUE(r.q->flags & SQLQ_ROW_CHANGED);
    EXPECT_EQ(value("SELECT length(a) FROM ed_long"), "3000");
  } else {
    EXPECT_EQ(st, 0) << errors.lastText();
    EXPECT_EQ(value("SELECT length(a) + length(b) FROM ed_long"), "68000");
  }
}

// --- re-reads

TEST_P(EditTest, RereadsShowWhatTheDatabaseMadeOfTheRow) {
  Table t(con, "ed_reread", "id INTEGER PRIMARY KEY, name VARCHAR(20), hits INTEGER DEFAULT 0");
  ASSERT_TRUE(t.ok);
  ASSERT_TRUE(exec(con,
                   "CREATE TRIGGER ed_reread_ins AFTER INSERT ON ed_reread BEGIN "
                   "UPDATE ed_reread SET hits = 100 WHERE id = NEW.id; END"));
  ASSERT_TRUE(exec(con,
                   "CREATE TRIGGER ed_reread_upd AFTER UPDATE OF name ON ed_reread BEGIN "
                   "UPDATE ed_reread SET hits = hits + 1 WHERE id = NEW.id; END"));
  ASSERT_TRUE(exec(con, "INSERT INTO ed_reread(id, name) VALUES(1, 'one')"));
  Logon rereading(std::string(kSqlite) + ";REREADAFTERINSERT=1;REREADAFTERUPDATE=1");
  ASSERT_TRUE(rereading.con) << errors.lastText();
  if (GetParam() == LITERALS) rereading.con->flagsA &= ~CMG_A_SET_PARAM;
  Rows r(rereading.con, "SELECT id, name, hits FROM ed_reread ORDER BY id");
  ASSERT_TRUE(r.fetched) << errors.lastText();
  EXPECT_EQ(r.integer(2), 100);
  ASSERT_EQ(r.set(1, "uno"), 0);
  uint32_t count = 0;
  ASSERT_EQ(sqlUpdateRecord(r.q, &count), 0) << errors.lastText();
  EXPECT_EQ(r.integer(2), 101);
  ASSERT_EQ(sqlOpenSlot(r.q, 2), 0);
  ASSERT_EQ(r.set(0, 2), 0);
  ASSERT_EQ(r.set(1, "two"), 0);
  ASSERT_EQ(r.set(2, 7), 0);
  ASSERT_EQ(sqlUpdateRecord(r.q, &count), 0) << errors.lastText();
  EXPECT_EQ(r.integer(2), 100);
  // The re-read rows are the log's rows.
  ASSERT_EQ(sqlXFetch(r.q, 1), 0);
  EXPECT_EQ(r.integer(2), 101);
  EXPECT_EQ(r.text(1), "uno");
  ASSERT_EQ(sqlXFetch(r.q, 2), 0);
  EXPECT_EQ(r.integer(2), 100);
  // A row that is gone cannot be read again.
  ASSERT_TRUE(exec(con, "DELETE FROM ed_reread WHERE id = 2"));
  EXPECT_EQ(sqlRereadCurrentRow(r.q), 1);
  EXPECT_EQ(errors.last(), 4510);
}

// A key the database gives a new row (an INTEGER PRIMARY KEY left NULL) is not known to
// the re-read after the insertion: the insertion still succeeds, and the row is there.
TEST_P(EditTest, ARowWhoseKeyTheDatabaseGaveIsStillInserted) {
  Table t(con, "ed_autokey", "id INTEGER PRIMARY KEY, name VARCHAR(20)", {"1, 'one'"});
  ASSERT_TRUE(t.ok);
  Logon rereading(std::string(kSqlite) + ";REREADAFTERINSERT=1");
  ASSERT_TRUE(rereading.con) << errors.lastText();
  if (GetParam() == LITERALS) rereading.con->flagsA &= ~CMG_A_SET_PARAM;
  Rows r(rereading.con, "SELECT id, name FROM ed_autokey ORDER BY id");
  ASSERT_TRUE(r.fetched) << errors.lastText();
  ASSERT_EQ(sqlOpenSlot(r.q, 2), 0) << errors.lastText();
  ASSERT_EQ(r.set(1, "two"), 0);
  uint32_t count = 0;
  EXPECT_EQ(sqlUpdateRecord(r.q, &count), 0) << errors.lastText();
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(value("SELECT COUNT(*) FROM ed_autokey WHERE name = 'two' AND id IS NOT NULL"), "1");
}

}  // namespace
