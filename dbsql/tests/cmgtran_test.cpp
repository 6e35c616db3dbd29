// Transactions on the SQLite DSN: starting in each mode and the refusals, changes
// written at once (mode 2) or kept and written at commit (modes 1 and 6), a second
// connection that sees them only after the commit, rollbacks that take back what every
// query shows, the close deferred to the end of the transaction, and a commit whose
// kept changes cannot be written. Each case makes and drops a table of its own.
#include "dbsql/cmgtran.h"
#include "dbsql/cmgpending.h"
#include "dbsql/cmgdriver.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlmessages.h"
#include "pending_support.h"
#include "ram_internal.h"
#include "sql_query_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The DSN's driver over a database file of this process's own: a commit needs every
// other connection's reading to end first, and the suite's other tests read the DSN's
// shared file at the same time, for as long as they like.
class PrivateDatabase {
 public:
  PrivateDatabase() {
    const char* dir = getenv("ODBCSYSINI");  // where the DSNs' files are, a host path
    if (!dir || !*dir) return;
    path_ = std::string(dir) + "/tran-" + std::to_string(GetCurrentProcessId()) + ".db";
    DeleteFileA(hostFile().c_str());
    text_ = "DSN=OrvanelTest;Database=" + path_;
  }
  ~PrivateDatabase() {
    if (!path_.empty()) DeleteFileA(hostFile().c_str());
  }
  const char* connection() const { return text_.c_str(); }

 private:
  std::string hostFile() const { return "Z:" + path_; }
  std::string path_, text_ = "DSN=OrvanelTest";
} g_database;

const char* const kSqlite = g_database.connection();
const char* const kColumns = "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(300)";

bool linked(const cmg_capabilities* con, const sql_qry* q) {
  for (const sql_qry* p = static_cast<const sql_qry*>(con->queries); p; p = p->next)
    if (p == q) return true;
  return false;
}

class TranTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logon.reset(new Logon(kSqlite));
    con = logon->con;
    ASSERT_TRUE(con) << errors.lastText();
    if (inLane()) con->flagsA &= ~CMG_A_SET_PARAM;
  }
  void TearDown() override {
    if (con && con->transactionMode) cmgRollback(con);
    for (sql_qry* q : queries) {
      if (linked(con, q)) {
        EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
      }
    }
  }
  // A query over the table with a row log, read to its end, on row 1.
  sql_qry* open(const std::string& text) {
    sql_qry* q = executedQuery(con, text.c_str(), 3);
    EXPECT_TRUE(q) << errors.lastText();
    if (!q) return nullptr;
    EXPECT_EQ(sqlReadToRowNum(q, 2147483647u), 0) << errors.lastText();
    EXPECT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
    queries.push_back(q);
    return q;
  }
  // The view of a query, "id|name" rows joined by ";", read both ways.
  std::string view(sql_qry* q) {
    uint32_t n = 0;
    if (sqlFinishEdit(q) || sqlNumRowsRead(q, &n)) return "<count " + errors.lastText() + ">";
    return readBothWays(n, [&](uint32_t r) {
      if (sqlXFetch(q, r)) return "<" + errors.lastText() + ">";
      int32_t id = 0;
      if (q->columns[0]->valueLength == 4) memcpy(&id, q->columns[0]->value, 4);
      return std::to_string(id) + "|" + columnText(q, 1);
    });
  }
  JxStatus update(sql_qry* q, uint32_t row, const std::string& name) {
    uint32_t n = 0;
    return sqlXFetch(q, row) || setColumn(q, 1, name) || sqlUpdateRecord(q, &n);
  }
  JxStatus insert(sql_qry* q, uint32_t row, int32_t id, const std::string& name) {
    uint32_t n = 0;
    return sqlOpenSlot(q, row) || setColumn(q, 0, id) || setColumn(q, 1, name) || sqlUpdateRecord(q, &n);
  }
  JxStatus remove(sql_qry* q, uint32_t row) {
    uint32_t n = 0;
    return sqlXFetch(q, row) || sqlDeleteRecord(q, &n);
  }
  std::string stored(const std::string& table) { return peer.rows("SELECT id, name FROM " + table + " ORDER BY id"); }

  ThreadErrors errors;
  std::unique_ptr<Logon> logon;
  cmg_capabilities* con = nullptr;
  std::vector<sql_qry*> queries;
  Peer peer{kSqlite};
};

const char* const kFour = "1|r1;2|r2;3|r3;4|r4";

}  // namespace

// --- starting and the refusals

TEST_F(TranTest, StartStoresTheModeAndRefusesBadInput) {
  struct Case {
    uint16_t asked, stored;
  } cases[] = {{1, 1}, {2, 2}, {3, 2}, {6, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    ASSERT_EQ(cmgStartTransaction(con, c.asked), 0) << errors.lastText();
    EXPECT_EQ(con->transactionMode, c.stored);
    // A second start is refused and the first transaction stays.
    errors.clear();
    EXPECT_EQ(cmgStartTransaction(con, 1), 1);
    EXPECT_EQ(errors.last(), SQLMSG_TRANSACTION_OPEN);
    EXPECT_EQ(con->transactionMode, c.stored);
    ASSERT_EQ(c.asked % 2 ? cmgCommit(con) : cmgRollback(con), 0) << errors.lastText();
    EXPECT_EQ(con->transactionMode, 0);
  }
  for (uint16_t bad : {uint16_t(0), uint16_t(4), uint16_t(5), uint16_t(7), uint16_t(12292)}) {
    errors.clear();
    EXPECT_EQ(cmgStartTransaction(con, bad), 1);
    EXPECT_EQ(errors.last(), SQLMSG_INVALID_VALUE);
    EXPECT_EQ(con->transactionMode, 0);
  }
  // Nothing to end: a clear message, nothing changes.
  for (auto end : {cmgCommit, cmgRollback}) {
    errors.clear();
    EXPECT_EQ(end(con), 1);
    EXPECT_EQ(errors.last(), SQLMSG_NO_TRANSACTION);
    EXPECT_EQ(con->transactionMode, 0);
  }
  EXPECT_EQ(cmgStartTransaction(nullptr, 1), 1);
  EXPECT_EQ(cmgCommit(nullptr), 1);
  EXPECT_EQ(cmgRollback(nullptr), 1);
}

// --- mode 2: written at once

TEST_F(TranTest, WrittenChangesAreSeenOnlyAfterTheCommit) {
  Table t(con, "tx_written", kColumns, 4);
  ASSERT_TRUE(t.ok && peer.ok);
  sql_qry* q = open("SELECT id, name, note FROM tx_written ORDER BY id");
  ASSERT_TRUE(q);
  ASSERT_EQ(cmgStartTransaction(con, 3), 0) << errors.lastText();
  ASSERT_EQ(update(q, 2, "two"), 0) << errors.lastText();
  ASSERT_EQ(insert(q, 5, 5, "five"), 0) << errors.lastText();
  ASSERT_EQ(remove(q, 1), 0) << errors.lastText();
  EXPECT_EQ(view(q), "2|two;3|r3;4|r4;5|five");
  EXPECT_EQ(stored("tx_written"), kFour);
  ASSERT_EQ(cmgCommit(con), 0) << errors.lastText();
  EXPECT_EQ(con->transactionMode, 0);
  EXPECT_EQ(stored("tx_written"), "2|two;3|r3;4|r4;5|five");
  EXPECT_EQ(view(q), "2|two;3|r3;4|r4;5|five");
  // Autocommit is on again: the next change is in at once.
  ASSERT_EQ(update(q, 1, "deux"), 0) << errors.lastText();
  EXPECT_EQ(stored("tx_written"), "2|deux;3|r3;4|r4;5|five");
}

TEST_F(TranTest, RollbackTakesBackWrittenChangesOfEveryQuery) {
  Table t(con, "tx_back", kColumns, 4);
  ASSERT_TRUE(t.ok && peer.ok);
  sql_qry* a = open("SELECT id, name, note FROM tx_back ORDER BY id");
  sql_qry* b = open("SELECT id, name, note FROM tx_back ORDER BY id");
  ASSERT_TRUE(a && b);
  ASSERT_EQ(cmgStartTransaction(con, 2), 0) << errors.lastText();
  ASSERT_EQ(update(a, 3, "three"), 0) << errors.lastText();
  ASSERT_EQ(remove(b, 4), 0) << errors.lastText();
  ASSERT_EQ(insert(b, 1, 7, "seven"), 0) << errors.lastText();
  EXPECT_EQ(view(a), "1|r1;2|r2;3|three;4|r4");
  EXPECT_EQ(view(b), "7|seven;1|r1;2|r2;3|r3");  // b read its rows before a's change
  ASSERT_EQ(cmgRollback(con), 0) << errors.lastText();
  EXPECT_EQ(con->transactionMode, 0);
  EXPECT_EQ(stored("tx_back"), kFour);
  EXPECT_EQ(view(a), kFour);
  EXPECT_EQ(view(b), kFour);
}

// --- modes 1 and 6: kept and written at commit

TEST_F(TranTest, KeptChangesAreWrittenAtCommit) {
  for (uint16_t mode : {uint16_t(1), uint16_t(6)}) {
    SCOPED_TRACE(mode);
    Table t(con, "tx_kept", kColumns, 4);
    ASSERT_TRUE(t.ok && peer.ok);
    sql_qry* q = open("SELECT id, name, note FROM tx_kept ORDER BY id");
    ASSERT_TRUE(q);
    ASSERT_EQ(cmgStartTransaction(con, mode), 0) << errors.lastText();
    // A row changed twice (its key too), a new row, a row deleted, a new row changed
    // and a new row deleted again.
    ASSERT_EQ(update(q, 2, "two"), 0) << errors.lastText();
    uint32_t n = 0;
    ASSERT_EQ(sqlXFetch(q, 2), 0);
    ASSERT_EQ(setColumn(q, 0, 20), 0);
    ASSERT_EQ(setColumn(q, 1, "twenty"), 0);
    ASSERT_EQ(sqlUpdateRecord(q, &n), 0) << errors.lastText();
    ASSERT_EQ(insert(q, 5, 9, "nine"), 0) << errors.lastText();
    ASSERT_EQ(remove(q, 3), 0) << errors.lastText();
    ASSERT_EQ(insert(q, 1, 8, "eight"), 0) << errors.lastText();
    ASSERT_EQ(update(q, 1, "huit"), 0) << errors.lastText();
    ASSERT_EQ(insert(q, 2, 6, "six"), 0) << errors.lastText();
    ASSERT_EQ(remove(q, 2), 0) << errors.lastText();
    const char* const after = "8|huit;1|r1;20|twenty;4|r4;9|nine";
    EXPECT_EQ(view(q), after);
    // Nothing was sent yet.
    EXPECT_EQ(stored("tx_kept"), kFour);
    ASSERT_EQ(cmgCommit(con), 0) << errors.lastText();
    EXPECT_EQ(con->transactionMode, 0);
    EXPECT_EQ(stored("tx_kept"), "1|r1;4|r4;8|huit;9|nine;20|twenty");
    EXPECT_EQ(view(q), after);
    // The rows are the database's now: a later change finds them.
    ASSERT_EQ(update(q, 3, "vingt"), 0) << errors.lastText();
    EXPECT_EQ(stored("tx_kept"), "1|r1;4|r4;8|huit;9|nine;20|vingt");
    EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
    queries.clear();
  }
}

TEST_F(TranTest, RollbackTakesBackKeptChanges) {
  for (uint16_t mode : {uint16_t(1), uint16_t(6)}) {
    SCOPED_TRACE(mode);
    Table t(con, "tx_kept_back", kColumns, 4);
    ASSERT_TRUE(t.ok && peer.ok);
    sql_qry* a = open("SELECT id, name, note FROM tx_kept_back ORDER BY id");
    sql_qry* b = open("SELECT id, name, note FROM tx_kept_back ORDER BY id DESC");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(cmgStartTransaction(con, mode), 0) << errors.lastText();
    ASSERT_EQ(update(a, 1, "one"), 0) << errors.lastText();
    ASSERT_EQ(insert(a, 3, 5, "five"), 0) << errors.lastText();
    ASSERT_EQ(remove(b, 1), 0) << errors.lastText();
    // A row inserted and deleted in the same transaction.
    ASSERT_EQ(insert(b, 2, 6, "six"), 0) << errors.lastText();
    ASSERT_EQ(remove(b, 2), 0) << errors.lastText();
    EXPECT_EQ(view(a), "1|one;2|r2;5|five;3|r3;4|r4");
    EXPECT_EQ(view(b), "3|r3;2|r2;1|r1");
    ASSERT_EQ(cmgRollback(con), 0) << errors.lastText();
    EXPECT_EQ(view(a), kFour);
    EXPECT_EQ(view(b), "4|r4;3|r3;2|r2;1|r1");
    EXPECT_EQ(stored("tx_kept_back"), kFour);
    // The next transaction starts from a clean state.
    ASSERT_EQ(cmgStartTransaction(con, mode), 0) << errors.lastText();
    ASSERT_EQ(update(a, 4, "four"), 0) << errors.lastText();
    ASSERT_EQ(cmgCommit(con), 0) << errors.lastText();
    EXPECT_EQ(stored("tx_kept_back"), "1|r1;2|r2;3|r3;4|four");
    for (sql_qry* q : queries) EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
    queries.clear();
  }
}

// A kept change the database refuses at commit: nothing is committed, the transaction
// stays open with its changes until the rollback takes them back.
TEST_F(TranTest, CommitWhoseWriteFailsCommitsNothing) {
  Table t(con, "tx_refused", kColumns, 4);
  ASSERT_TRUE(t.ok && peer.ok);
  sql_qry* q = open("SELECT id, name, note FROM tx_refused ORDER BY id");
  ASSERT_TRUE(q);
  ASSERT_EQ(cmgStartTransaction(con, 1), 0) << errors.lastText();
  ASSERT_EQ(update(q, 1, "one"), 0) << errors.lastText();
  ASSERT_EQ(insert(q, 5, 2, "two again"), 0) << errors.lastText();  // a key the table has
  errors.clear();
  EXPECT_EQ(cmgCommit(con), 1);
  const std::vector<unsigned short> got = errors.numbers();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got.back(), SQLMSG_NOTHING_COMMITTED);
  EXPECT_TRUE(std::count(got.begin(), got.end(), SQLMSG_DRIVER_ERROR) ||
              std::count(got.begin(), got.end(), SQLMSG_DRIVER_NATIVE))
      << errors.lastText();
  EXPECT_EQ(con->transactionMode, 1);
  EXPECT_EQ(stored("tx_refused"), kFour);
  EXPECT_EQ(view(q), "1|one;2|r2;3|r3;4|r4;2|two again");
  ASSERT_EQ(cmgRollback(con), 0) << errors.lastText();
  EXPECT_EQ(con->transactionMode, 0);
  EXPECT_EQ(view(q), kFour);
  EXPECT_EQ(stored("tx_refused"), kFour);
}

// --- the close deferred to the end of the transaction

TEST_F(TranTest, CloseWaitsForTheEndOfTheTransaction) {
  Table t(con, "tx_close", kColumns, 4);
  ASSERT_TRUE(t.ok && peer.ok);
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    const uint32_t before = jxram::chunksInUse();
    sql_qry* q = open("SELECT id, name, note FROM tx_close ORDER BY id");
    ASSERT_TRUE(q);
    ASSERT_EQ(cmgStartTransaction(con, 6), 0) << errors.lastText();
    ASSERT_EQ(update(q, 2, commit ? "two" : "deux"), 0) << errors.lastText();
    ASSERT_EQ(sqlClose(q), 0) << errors.lastText();
    EXPECT_TRUE(linked(con, q));
    EXPECT_TRUE(q->flags & SQLQ_CLOSE_DEFERRED);
    EXPECT_EQ(q->hstmt, nullptr);
    for (auto close : {sqlClose, sqlCloseForReExecute, sqlCloseQuery}) {
      EXPECT_EQ(close(q), 0);
      EXPECT_TRUE(linked(con, q));
    }
    ASSERT_EQ(commit ? cmgCommit(con) : cmgRollback(con), 0) << errors.lastText();
    EXPECT_FALSE(linked(con, q));
    queries.clear();
    EXPECT_EQ(stored("tx_close"), "1|r1;2|two;3|r3;4|r4");
    EXPECT_EQ(jxram::chunksInUse(), before);
  }
}

// The journal's blocks hold 1024 records each: a transaction that fills more than one.
TEST_F(TranTest, KeptChangesFillSeveralBlocks) {
  Table t(con, "tx_many", kColumns, 0);
  ASSERT_TRUE(t.ok && peer.ok);
  sql_qry* q = executedQuery(con, "SELECT id, name, note FROM tx_many ORDER BY id", 3);
  ASSERT_TRUE(q) << errors.lastText();
  queries.push_back(q);
  ASSERT_EQ(cmgStartTransaction(con, 6), 0) << errors.lastText();
  const int32_t rows = 2100;
  for (int32_t i = 1; i <= rows; ++i) ASSERT_EQ(insert(q, i, i, "n" + std::to_string(i)), 0) << errors.lastText();
  EXPECT_EQ(peer.rows("SELECT COUNT(*) FROM tx_many"), "0");
  ASSERT_EQ(cmgCommit(con), 0) << errors.lastText();
  EXPECT_EQ(peer.rows("SELECT COUNT(*), MIN(id), MAX(id) FROM tx_many"), "2100|1|2100");
}

// --- allocation failures

// Keeping a change and committing with every allocation failing in turn: a failed keep
// leaves the row as it was and nothing allocated; a failed commit leaves the database
// without any of the changes and the transaction open, and the next commit writes them.
TEST_F(TranTest, AllocationFailuresLeaveNothingHalfDone) {
  Table t(con, "tx_alloc", kColumns, 4);
  ASSERT_TRUE(t.ok && peer.ok);
  sql_qry* q = open("SELECT id, name, note FROM tx_alloc ORDER BY id");
  ASSERT_TRUE(q);
  ASSERT_EQ(sqlChooseKeyColumns(q, 1), 0) << errors.lastText();
  ASSERT_EQ(cmgStartTransaction(con, 6), 0) << errors.lastText();
  // The first kept change makes the journal and the tree, which stay.
  ASSERT_EQ(update(q, 1, "one"), 0) << errors.lastText();
  int failures = 0;
  bool kept = false;
  for (int skip = 0; skip < 200 && !kept; ++skip) {
    ASSERT_EQ(sqlXFetch(q, 2), 0) << errors.lastText();
    ASSERT_EQ(setColumn(q, 1, "two"), 0);
    ASSERT_EQ(setColumn(q, 2, std::string(280, 'n')), 0);
    const uint32_t before = jxram::chunksInUse();
    uint32_t n = 0;
    jxram::failHeapAllocs(skip, 1);
    const JxStatus st = sqlUpdateRecord(q, &n);
    jxram::failHeapAllocs(0, 0);
    if (!st) {
      kept = true;
      break;
    }
    ++failures;
    errors.clear();
    ASSERT_LE(jxram::chunksInUse(), before) << "skip " << skip;
    ASSERT_EQ(cmgUndoRow(q, 2), 0) << errors.lastText();
    ASSERT_EQ(view(q), "1|one;2|r2;3|r3;4|r4") << "skip " << skip;
  }
  ASSERT_TRUE(kept) << errors.lastText();
  EXPECT_GE(failures, 2);
  ASSERT_EQ(view(q), "1|one;2|two;3|r3;4|r4");

  failures = 0;
  bool committed = false;
  for (int skip = 0; skip < 400 && !committed; ++skip) {
    jxram::failHeapAllocs(skip, 1);
    const JxStatus st = cmgCommit(con);
    jxram::failHeapAllocs(0, 0);
    // A failure after the database committed (a query not told) ends the transaction.
    if (!st || con->transactionMode == 0) {
      committed = true;
      break;
    }
    ++failures;
    errors.clear();
    ASSERT_EQ(con->transactionMode, 6) << "skip " << skip;
    ASSERT_EQ(stored("tx_alloc"), kFour) << "skip " << skip;
  }
  ASSERT_TRUE(committed) << errors.lastText();
  EXPECT_GE(failures, 1);
  EXPECT_EQ(con->transactionMode, 0);
  EXPECT_EQ(stored("tx_alloc"), "1|one;2|two;3|r3;4|r4");
  EXPECT_EQ(view(q), "1|one;2|two;3|r3;4|r4");
}
