// Record locks on the SQLite DSN and the objects of the library: the answers a driver
// without row locks gives (locking off by the profile or the options, no current row, a
// new row, a locking SELECT forced on it refused with the driver's message and nothing
// kept), sqlLockChange against a second
// connection, and the lock trees of a query through its closes, the hand-over to the
// connection and its release, with the heap's chunk counts back where they started.
#include "dbsql/cmgenv.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlhstmt.h"
#include "dbsql/sqllock.h"
#include "ram_internal.h"
#include "sql_query_support.h"
#include "sql_test_support.h"
#include "sqllock_internal.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

namespace {

const char* const kSqlite = "DSN=OrvanelTest";

// A table of the test's own, dropped before and after.
struct Table {
  Table(cmg_capabilities* con, const std::string& name) : con(con), name(name) {
    exec(con, ("DROP TABLE IF EXISTS " + name).c_str());
    ok = exec(con, ("CREATE TABLE " + name + "(id INTEGER PRIMARY KEY, label VARCHAR(16))").c_str()) &&
         exec(con, ("INSERT INTO " + name + " VALUES(1, 'one')").c_str()) &&
         exec(con, ("INSERT INTO " + name + " VALUES(2, 'two')").c_str());
  }
  ~Table() { exec(con, ("DROP TABLE IF EXISTS " + name).c_str()); }
  cmg_capabilities* con;
  std::string name;
  bool ok = false;
};

// The rows of the table with a row log, read to the end (SQLite's read lock gone),
// standing on row 1.
struct Rows {
  Rows(cmg_capabilities* con, const std::string& table, uint16_t options) {
    cmgSetLockOptions(con, options);
    q = executedQuery(con, ("SELECT id, label FROM " + table + " ORDER BY id").c_str(), 3);
    if (q) fetched = sqlReadToRowNum(q, 2147483647u) == 0 && sqlXFetch(q, 1) == 0;
  }
  ~Rows() {
    if (q) {
      EXPECT_EQ(sqlClose(q), 0);
    }
  }
  std::string label() const {
    const sql_qry_fld* f = q->columns[1];
    return f->valueLength < 0 ? "NULL" : std::string(reinterpret_cast<const char*>(f->value), f->valueLength);
  }
  uint16_t lock() {
    uint16_t code = 99;
    const JxStatus st = sqlLockRecord(q, &code);
    EXPECT_EQ(st, code == SQLLOCK_FAILED ? 1 : 0);
    return code;
  }
  sql_qry* q = nullptr;
  bool fetched = false;
};

struct LockTest : ::testing::Test {
  void SetUp() override {
    before = jxram::chunksInUse();
    logon = new Logon(kSqlite);
    con = logon->con;
    ASSERT_TRUE(con) << errors.lastText();
  }
  void TearDown() override {
    delete logon;
    errors.clear();  // its entries live on the same heap
    EXPECT_EQ(jxram::chunksInUse(), before);
  }
  ThreadErrors errors;
  uint32_t before = 0;
  Logon* logon = nullptr;
  cmg_capabilities* con = nullptr;
};

TEST_F(LockTest, AnswersWithoutRowLocks) {
  Table t(con, "lk_answers");
  ASSERT_TRUE(t.ok);
  {
    Rows off(con, "lk_answers", 0);
    ASSERT_TRUE(off.fetched) << errors.lastText();
    EXPECT_EQ(off.lock(), SQLLOCK_OFF);
    EXPECT_EQ(off.q->lockTree, nullptr);
  }
  Rows r(con, "lk_answers", CMG_LOCK_COMPARE);
  ASSERT_TRUE(r.fetched) << errors.lastText();
  // SQLite locks no rows: locking is off for it, and nothing is sent.
  EXPECT_TRUE(con->flagsB & CMG_B_NO_ROW_LOCKS);
  EXPECT_EQ(r.lock(), SQLLOCK_OFF);
  EXPECT_EQ(r.q->lockTree, nullptr);
  // Told to lock with "FOR UPDATE OF" all the same: the driver's message, nothing held,
  // nothing left over.
  con->flagsB &= ~CMG_B_NO_ROW_LOCKS;
  errors.clear();
  EXPECT_EQ(r.lock(), SQLLOCK_FAILED);
  EXPECT_NE(errors.lastText().find("FOR"), std::string::npos) << errors.lastText();
  EXPECT_EQ(sqlLockCount(r.q, 1), 0u);
  // A new row is locked without asking the database.
  ASSERT_EQ(sqlOpenSlot(r.q, 3), 0) << errors.lastText();
  EXPECT_EQ(r.lock(), SQLLOCK_LOCKED);
  uint32_t count = 0;
  ASSERT_EQ(sqlDeleteRecord(r.q, &count), 0);
  EXPECT_EQ(r.lock(), SQLLOCK_NO_ROW);
  // Not executed.
  sql_qry* fresh = nullptr;
  ASSERT_EQ(sqlOpen(con, nullptr, "SELECT id FROM lk_answers", SQLOPEN_PARSE, 12, 8, &fresh), 0);
  uint16_t code = 0;
  EXPECT_EQ(sqlLockRecord(fresh, &code), 1);
  EXPECT_EQ(code, SQLLOCK_FAILED);
  EXPECT_EQ(errors.last(), 4524);
  EXPECT_EQ(sqlClose(fresh), 0);
}

TEST_F(LockTest, LockChangeAgainstASecondConnection) {
  Table t(con, "lk_change");
  ASSERT_TRUE(t.ok);
  Rows r(con, "lk_change", CMG_LOCK_REREAD);
  ASSERT_TRUE(r.fetched) << errors.lastText();
  Logon other(kSqlite);
  ASSERT_TRUE(other.con);
  ASSERT_TRUE(exec(other.con, "UPDATE lk_change SET label = 'uno' WHERE id = 1"));
  EXPECT_EQ(r.label(), "one");
  EXPECT_EQ(sqlLockChange(r.q), 0) << errors.lastText();
  EXPECT_EQ(r.label(), "uno");
  // An edited value is checked by its fetched value's keys and replaced by the row.
  ASSERT_TRUE(exec(other.con, "DELETE FROM lk_change WHERE id = 1"));
  errors.clear();
  EXPECT_EQ(sqlLockChange(r.q), 1);
  EXPECT_EQ(errors.last(), 4510);
  // A new row answers 0 without reading.
  ASSERT_EQ(sqlOpenSlot(r.q, 3), 0) << errors.lastText();
  EXPECT_EQ(sqlLockChange(r.q), 0);
  uint32_t count = 0;
  ASSERT_EQ(sqlDeleteRecord(r.q, &count), 0);
}

// Trees made by hand on a query: entries with and without a statement, closed, closed
// for re-execution, handed over to a connection that keeps them and released.
JxStatus holdTwoRows(sql_qry* q) {
  SqlLockSet* set = SqlLockSet::make();
  if (!set) return 1;
  q->lockTree = set;
  JxTree* tree = nullptr;
  if (set->makeTree(1, SQLLOCK_MIN_KEY, &tree)) return 1;
  SQLHSTMT kept = nullptr;
  if (sqlAllocHstmt(q->connection, &kept, SQL_HSTMT_ANY)) return 1;
  const uint8_t one[4] = {1, 0, 0, 0}, two[4] = {2, 0, 0, 0};
  const void* none = nullptr;
  unsigned int found = 0;
  if (tree->add(one, &kept, &found) || tree->add(two, &none, &found)) return 1;
  set->lockedRow = 1;
  return set->setRowKey(1, one);
}

TEST_F(LockTest, ClosesLetTheTreesGo) {
  Table t(con, "lk_trees");
  ASSERT_TRUE(t.ok);
  for (int close = 0; close < 2; ++close) {
    SCOPED_TRACE(close ? "close" : "close for re-execution");
    Rows r(con, "lk_trees", CMG_LOCK_COMPARE);
    ASSERT_TRUE(r.fetched) << errors.lastText();
    ASSERT_EQ(holdTwoRows(r.q), 0) << errors.lastText();
    EXPECT_EQ(sqlLockCount(r.q, 1), 2u);
    if (close) {
      EXPECT_EQ(sqlClose(r.q), 0) << errors.lastText();
      r.q = nullptr;
    } else {
      EXPECT_EQ(sqlCloseForReExecute(r.q), 0) << errors.lastText();
      EXPECT_EQ(r.q->lockTree, nullptr);
      EXPECT_EQ(r.q->rowIdInfo, nullptr);
    }
    EXPECT_EQ(con->positionLocks, nullptr);
  }
}

TEST_F(LockTest, HandOverAndRelease) {
  Table t(con, "lk_hand_over");
  ASSERT_TRUE(t.ok);
  const uint16_t mode = con->transactionMode;
  con->transactionMode = 2;
  {
    Rows r(con, "lk_hand_over", CMG_LOCK_COMPARE | CMG_LOCK_KEEP_POSITION);
    ASSERT_TRUE(r.fetched) << errors.lastText();
    ASSERT_EQ(holdTwoRows(r.q), 0) << errors.lastText();
  }
  ASSERT_NE(con->positionLocks, nullptr);
  EXPECT_EQ(static_cast<JxArray*>(con->positionLocks)->getCount(), 1);
  EXPECT_EQ(cmgReleasePositionLocks(con), 0) << errors.lastText();
  EXPECT_EQ(con->positionLocks, nullptr);
  EXPECT_EQ(cmgReleasePositionLocks(con), 0);
  // Handed over again and left for the logoff (the Logon's termination).
  {
    Rows r(con, "lk_hand_over", CMG_LOCK_COMPARE | CMG_LOCK_KEEP_POSITION);
    ASSERT_TRUE(r.fetched) << errors.lastText();
    ASSERT_EQ(holdTwoRows(r.q), 0) << errors.lastText();
  }
  ASSERT_NE(con->positionLocks, nullptr);
  con->transactionMode = mode;
}

}  // namespace
