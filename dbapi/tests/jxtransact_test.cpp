// Transactions through JXLIB.dll's exports on the test data sources: starting, committing
// and rolling back, what the end of a transaction does to the connection's statements,
// the isolation level, and the changes a statement holds back under deferred auto update.
#include "dbapi/jxlib.h"

#include "jxlib_session.h"
#include "libstatement.h"

#include "dbsql/cmgenv.h"
#include "dbsql/cmgtran.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlhstmt.h"

#include "fake_driver.h"
#include "pending_support.h"
#include "pg_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The connection's property bits set and cleared for one scope.
struct Properties {
  Properties(cmg_capabilities* con, uint32_t set, uint32_t clear) : con(con), saved(con->flagsA) {
    con->flagsA = (con->flagsA & ~clear) | set;
  }
  ~Properties() { con->flagsA = saved; }
  cmg_capabilities* con;
  uint32_t saved;
};

const uint32_t kCursorsClose = CMG_A_ROLLBACK_CLOSES | CMG_A_COMMIT_CLOSES;

// The labels of the test's table through a statement of the library, as "a;b;...".
std::string rowsOf(int16_t hdbc, const std::string& table) {
  int16_t h = jxExecSQL(hdbc, ("SELECT label FROM " + table + " ORDER BY id").c_str());
  if (h <= 0) return "<error>";
  std::string out;
  while (jxFetchNext(h) == 0) out += (out.empty() ? "" : ";") + valueOf(h, 1);
  jxEndSQL(h);
  return out;
}

JxStatus insertRow(int16_t hdbc, const std::string& table, int id) {
  std::string text =
      "INSERT INTO " + table + " VALUES(" + std::to_string(id) + ", 'n" + std::to_string(id) + "', NULL)";
  int16_t h = jxExecSQL(hdbc, text.c_str());
  if (h <= 0) return 1;
  return jxEndSQL(h) ? 1 : 0;
}

TEST(Transactions, TheErrorCases) {
  Library lib;
  Connection c;
  EXPECT_EQ(jxCommit(c.hdbc), 4117);
  EXPECT_EQ(jxRollback(c.hdbc), 4117);
  EXPECT_NE(std::string(jxErrMsg())
                .find("You must call jxBeginTran to begin a transaction before you can "
                      "call jxCommit or jxRollback."),
            std::string::npos)
      << jxErrMsg();
  ASSERT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
  EXPECT_NE(c.engine()->transactionMode, 0);
  EXPECT_EQ(jxBeginTran(c.hdbc), 4118);
  // The connection stays open and usable through a refused disconnect.
  EXPECT_EQ(jxDisconnect(c.hdbc), 4118);
  int16_t s = jxExecSQL(c.hdbc, "SELECT id FROM numbered WHERE id = 1");
  ASSERT_GT(s, 0) << jxErrMsg();
  EXPECT_EQ(jxFetchNext(s), 0);
  // Statement handles are no connections.
  for (auto call : {jxBeginTran, jxCommit, jxRollback}) EXPECT_EQ(call(s), 4101);
  EXPECT_EQ(jxSetIsolationLevel(s, 2), 4101);
  EXPECT_EQ(jxEndSQL(s), 0);
  // Another call using the connection meanwhile.
  lib_handle* r = recordOf(c.hdbc);
  libSetUse(r, 1);
  for (auto call : {jxBeginTran, jxCommit, jxRollback}) {
    EXPECT_EQ(call(c.hdbc), 4165);
    EXPECT_NE(std::string(jxErrMsg()).find(std::to_string(c.hdbc)), std::string::npos) << jxErrMsg();
  }
  libSetUse(r, 0);
  EXPECT_NE(c.engine()->transactionMode, 0);
  EXPECT_EQ(jxRollback(c.hdbc), 0) << jxErrMsg();
  EXPECT_EQ(c.engine()->transactionMode, 0);
  EXPECT_EQ(jxRollback(c.hdbc), 4117);
}

TEST(Transactions, TheTraceShowsEachCall) {
  Library lib;
  const char* trace = "dbapi_transact_trace.txt";
  DeleteFileA(trace);
  Connection c;
  int16_t s = jxExecSQL(c.hdbc, "SELECT id FROM numbered WHERE id = 1");
  ASSERT_GT(s, 0) << jxErrMsg();
  const int16_t level = jxGetIsolationLevel(c.hdbc);
  ASSERT_EQ(jxTraceOn(trace), 0);
  EXPECT_EQ(jxBeginTran(c.hdbc), 0);
  EXPECT_EQ(jxCommit(c.hdbc), 0);
  EXPECT_EQ(jxRollback(c.hdbc), 4117);
  EXPECT_EQ(jxSetIsolationLevel(c.hdbc, level), 0) << jxErrMsg();
  EXPECT_EQ(jxRecUndo(s), 4152);
  EXPECT_EQ(jxUndoAll(s), 4155);
  EXPECT_EQ(jxApplyAll(s), 4155);
  EXPECT_EQ(jxTraceOff(), 0);
  const std::string H = std::to_string(c.hdbc), S = std::to_string(s);
  const std::string expected = "jxBeginTran (" + H + ")\r\njxBeginTran returns (0)\r\n" + "jxCommit (" + H +
                               ")\r\njxCommit returns (0)\r\n" + "jxRollback (" + H +
                               ")\r\njxRollback returns (4117)\r\n" + "jxSetIsolationLevel (" + H + ", " +
                               std::to_string(level) + ")\r\njxSetIsolationLevel returns (0)\r\n" +
                               "jxRecUndo (" + S + ")\r\njxRecUndo returns (4152)\r\n" + "jxUndoAll (" + S +
                               ")\r\njxUndoAll returns (4155)\r\n" + "jxApplyAll (" + S +
                               ")\r\njxApplyAll returns (4155)\r\n";
  EXPECT_NE(readAll(trace).find(expected), std::string::npos) << readAll(trace);
  DeleteFileA(trace);
  EXPECT_EQ(jxEndSQL(s), 0);
}

// The uncommitted-changes mark of a real transaction: set by a change made while the
// connection is freed for it, cleared by the commit.
TEST(Transactions, RowVersionFetchesWaitForTheCommit) {
  Library lib;
  Connection c;
  cmg_capabilities* con = c.engine();
  Table t(con, "jxtransact_versions", "id INTEGER PRIMARY KEY, label TEXT, extra TEXT", 2);
  ASSERT_TRUE(t.ok);
  Properties props(con, CMG_A_ACCESS_CONFLICTS, 0);
  const uint16_t saved = cmgGetOneHstmtOptions(con);
  ASSERT_EQ(cmgSetOneHstmtOptions(con, 0x0800 | 0x2000), 0);
  int16_t s = jxExecSQL(c.hdbc, "SELECT id FROM numbered WHERE id <= 3");
  ASSERT_GT(s, 0) << jxErrMsg();
  queryOf(s)->cursorOptions |= SQLCUR_CONCURRENCY_MASK;
  ASSERT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
  ASSERT_EQ(insertRow(c.hdbc, t.name, 3), 0) << jxErrMsg();
  EXPECT_TRUE(con->flagsA & LIB_A_UNCOMMITTED);
  EXPECT_EQ(jxFetchNext(s), 4153);
  EXPECT_EQ(jxCommit(c.hdbc), 0) << jxErrMsg();
  EXPECT_FALSE(con->flagsA & LIB_A_UNCOMMITTED);
  EXPECT_NE(jxFetchNext(s), 4153);
  EXPECT_EQ(jxEndSQL(s), 0);
  cmgSetOneHstmtOptions(con, saved);
}

TEST(Transactions, SqliteRowsStayOnlyWhenCommitted) {
  Library lib;
  Connection c;
  Table t(c.engine(), "jxtransact_rows", "id INTEGER PRIMARY KEY, label TEXT, extra TEXT", 2);
  ASSERT_TRUE(t.ok);
  ASSERT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
  ASSERT_EQ(insertRow(c.hdbc, t.name, 3), 0) << jxErrMsg();
  EXPECT_EQ(rowsOf(c.hdbc, t.name), "r1;r2;n3");
  EXPECT_EQ(jxRollback(c.hdbc), 0) << jxErrMsg();
  EXPECT_EQ(rowsOf(c.hdbc, t.name), "r1;r2");
  ASSERT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
  ASSERT_EQ(insertRow(c.hdbc, t.name, 4), 0) << jxErrMsg();
  EXPECT_EQ(jxCommit(c.hdbc), 0) << jxErrMsg();
  EXPECT_EQ(c.engine()->transactionMode, 0);
  EXPECT_EQ(rowsOf(c.hdbc, t.name), "r1;r2;n4");
  Peer peer;
  ASSERT_TRUE(peer.ok);
  EXPECT_EQ(peer.rows("SELECT id FROM jxtransact_rows ORDER BY id"), "1;2;4");
}

TEST(Transactions, PostgresShowsRowsToOthersOnlyAfterTheCommit) {
  REQUIRE_POSTGRES();
  Library lib;
  Connection c(POSTGRES_DSN);
  Table t(c.engine(), "jxtransact_pg", "id INTEGER PRIMARY KEY, label TEXT, extra TEXT", 1);
  ASSERT_TRUE(t.ok);
  Peer peer(POSTGRES_DSN);
  ASSERT_TRUE(peer.ok);
  const std::string ids = "SELECT id FROM jxtransact_pg ORDER BY id";
  ASSERT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
  ASSERT_EQ(insertRow(c.hdbc, t.name, 2), 0) << jxErrMsg();
  EXPECT_EQ(peer.rows(ids), "1");
  EXPECT_EQ(jxCommit(c.hdbc), 0) << jxErrMsg();
  EXPECT_EQ(peer.rows(ids), "1;2");
  ASSERT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
  ASSERT_EQ(insertRow(c.hdbc, t.name, 3), 0) << jxErrMsg();
  EXPECT_EQ(rowsOf(c.hdbc, t.name), "r1;n2;n3");
  EXPECT_EQ(peer.rows(ids), "1;2");
  EXPECT_EQ(jxRollback(c.hdbc), 0) << jxErrMsg();
  EXPECT_EQ(peer.rows(ids), "1;2");
  EXPECT_EQ(rowsOf(c.hdbc, t.name), "r1;n2");
}

// A commit the database refuses (a deferred foreign key that does not hold) leaves the
// transaction to the rollback: every further jxCommit answers 2125 until jxRollback, and
// the work done again, right, commits once. On SQLite and PostgreSQL.
TEST(Transactions, ARefusedCommitLeavesTheTransactionForTheRollback) {
  Library lib;
  for (const char* dsn : {"DSN=OrvanelTest", POSTGRES_DSN}) {
    if (std::string(dsn) == POSTGRES_DSN && !PostgresServer::available()) continue;
    SCOPED_TRACE(dsn);
    Connection c(dsn);
    cmg_capabilities* con = c.engine();
    ASSERT_TRUE(con);
    if (std::string(dsn) != POSTGRES_DSN) {
      ASSERT_TRUE(exec(con, "PRAGMA foreign_keys = ON"));
    }
    ASSERT_TRUE(exec(con, "DROP TABLE IF EXISTS jxtransact_child"));
    ASSERT_TRUE(exec(con, "DROP TABLE IF EXISTS jxtransact_parent"));
    ASSERT_TRUE(exec(con, "CREATE TABLE jxtransact_parent(id INTEGER PRIMARY KEY)"));
    ASSERT_TRUE(exec(con,
                     "CREATE TABLE jxtransact_child(id INTEGER, parent INTEGER REFERENCES "
                     "jxtransact_parent(id) DEFERRABLE INITIALLY DEFERRED)"));
    ASSERT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
    int16_t h = jxExecSQL(c.hdbc, "INSERT INTO jxtransact_child VALUES(1, 99)");
    ASSERT_GT(h, 0) << jxErrMsg();
    EXPECT_EQ(jxEndSQL(h), 0);
    EXPECT_NE(jxCommit(c.hdbc), 0);
    EXPECT_STRNE(jxErrMsg(), "");
    EXPECT_NE(con->transactionMode, 0);
    // The database took the transaction back: every further commit answers 2125 until
    // the rollback has taken it back here too.
    for (int again = 0; again < 2; ++again) {
      EXPECT_EQ(jxCommit(c.hdbc), 2125);
      EXPECT_NE(std::string(jxErrMsg()).find("cannot be committed"), std::string::npos) << jxErrMsg();
    }
    EXPECT_EQ(jxRollback(c.hdbc), 0) << jxErrMsg();
    EXPECT_EQ(con->transactionMode, 0);
    Peer peer(dsn);
    EXPECT_EQ(peer.rows("SELECT count(*) FROM jxtransact_child"), "0");
    // The work done again, right this time, commits once.
    ASSERT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
    for (const char* text : {"INSERT INTO jxtransact_parent VALUES(99)", "INSERT INTO jxtransact_child VALUES(1, 99)"}) {
      h = jxExecSQL(c.hdbc, text);
      ASSERT_GT(h, 0) << jxErrMsg();
      EXPECT_EQ(jxEndSQL(h), 0);
    }
    EXPECT_EQ(jxCommit(c.hdbc), 0) << jxErrMsg();
    EXPECT_EQ(peer.rows("SELECT count(*) FROM jxtransact_child"), "1");
    exec(con, "DROP TABLE IF EXISTS jxtransact_child");
    exec(con, "DROP TABLE IF EXISTS jxtransact_parent");
  }
}

// The scripted driver commits, then refuses to switch auto-commit back on: the work is
// in the database, so jxCommit answers success and tells the refusal as warnings. A
// caller that retries a failed commit (jxRollback, the work again, jxCommit) sends the
// UPDATE once. The driver stays in manual commit, so a transaction stays open until the
// next commit, which the driver lets return to auto-commit; the program begins its next
// transaction as usual, and that takes over the open one.
TEST(Transactions, ACommitMadeIsNeverReportedAsFailed) {
  REQUIRE_FAKE_DRIVER();
  Library lib;
  // Auto-commit is switched off and on again once while the connection is profiled, then
  // off by jxBeginTran: the fourth switch is the one after the commit.
  FakeDriver fake("jxtransact_committed",
                  "rowcount UPDATE 1\nnth 4 SQLSetConnectOption:102 -1 S1000 0 [fake] auto-commit stays off\n");
  Connection c(fake.connect(), 0);
  ASSERT_GT(c.hdbc, 0);
  ASSERT_EQ(fake.count("SQLSetConnectOption 102 "), 2u);
  auto work = [&] {
    const int16_t h = jxExecSQL(c.hdbc, "UPDATE T SET A = A + 1");
    return h > 0 && jxEndSQL(h) == 0;
  };
  const size_t commits = fake.count("SQLTransact commit");  // the profile's own among them
  ASSERT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
  ASSERT_TRUE(work()) << jxErrMsg();
  const size_t sent = fake.count("UPDATE T SET");
  ASSERT_GT(sent, 0u);
  int16_t status = jxCommit(c.hdbc);
  const std::string told = jxErrMsg();
  const int16_t warning = jxWarning();
  if (status != 0) {
    // What a caller does with a failed commit.
    jxRollback(c.hdbc);
    if (jxBeginTran(c.hdbc) == 0 && work()) jxCommit(c.hdbc);
  }
  EXPECT_EQ(status, 0) << told;
  EXPECT_NE(warning, 0);
  EXPECT_NE(told.find("The transaction was committed"), std::string::npos) << told;
  EXPECT_NE(told.find("auto-commit stays off"), std::string::npos) << told;
  EXPECT_EQ(fake.count("UPDATE T SET"), sent) << fake.log();
  EXPECT_EQ(fake.count("SQLTransact commit"), commits + 1) << fake.log();
  // The driver kept manual commit: a transaction is open, which the program's next
  // jxBeginTran takes over; then it is the program's, and only its end closes it.
  EXPECT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
  EXPECT_EQ(jxBeginTran(c.hdbc), 4118);
  ASSERT_TRUE(work()) << jxErrMsg();
  EXPECT_EQ(jxCommit(c.hdbc), 0) << jxErrMsg();
  EXPECT_EQ(jxWarning(), 0);
  EXPECT_EQ(fake.count("SQLTransact commit"), commits + 2);
  const std::string last = fake.logLines("SQLSetConnectOption 102 ").back();
  EXPECT_EQ(last.substr(last.find("SQLSetConnectOption")), "SQLSetConnectOption 102 1");
  EXPECT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
  EXPECT_EQ(jxRollback(c.hdbc), 0) << jxErrMsg();
}

// A row written in a transaction that was rolled back, then written again through the
// statement that wrote it: after the rollback the statement stands on its row with the
// values the table holds, and the second write lands (in a transaction of its own that
// commits, or outside one), whether the program puts at once, reads the row again or
// moves away and back first. A walk of the logged statement then finds every row. The
// table is read back by a connection of the test's own.
TEST(Rollback, AWriteAfterItLandsInTheTable) {
  enum Between { kNothing, kSameRow, kAwayAndBack };
  struct Case {
    const char* name;
    bool logged;  // random fetching with the row log (a Dynaset's statement); else a scrollable cursor
    Between between;
    bool again;  // the second write in a transaction of its own
  };
  const Case cases[] = {
      {"logged", true, kNothing, true},
      {"logged, no transaction", true, kNothing, false},
      {"logged, read again", true, kSameRow, true},
      {"logged, away and back", true, kAwayAndBack, false},
      {"scrollable", false, kNothing, true},
      {"scrollable, away and back", false, kAwayAndBack, false},
  };
  Library lib;
  for (const char* dsn : {"DSN=OrvanelTest", POSTGRES_DSN}) {
    if (std::string(dsn) == POSTGRES_DSN && !PostgresServer::available()) continue;
    Connection c(dsn);
    ASSERT_GT(c.hdbc, 0) << dsn;
    Peer peer(dsn);
    ASSERT_TRUE(peer.ok) << dsn;
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(dsn) + ", " + k.name);
      Table t(c.engine(), "jxtransact_again", "id INTEGER PRIMARY KEY, label TEXT, extra TEXT", 3);
      ASSERT_TRUE(t.ok);
      const std::string labels = "SELECT label FROM jxtransact_again ORDER BY id";
      int16_t h = jxExecSQL(c.hdbc, "SELECT id, label, extra FROM jxtransact_again ORDER BY id");
      ASSERT_GT(h, 0) << jxErrMsg();
      if (k.logged) {
        ASSERT_EQ(jxFetchSetOptions(h, JXF_RANDOM | JXF_LOG), 0) << jxErrMsg();
      }
      ASSERT_EQ(jxFetchRandom(h, 2), 0) << jxErrMsg();
      ASSERT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
      ASSERT_EQ(jxPutChar(h, 2, "", "taken back"), 0) << jxErrMsg();
      ASSERT_EQ(jxRecUpdate(h), 0) << jxErrMsg();
      ASSERT_EQ(jxRollback(c.hdbc), 0) << jxErrMsg();
      EXPECT_EQ(peer.rows(labels), "r1;r2;r3");
      // The statement stands on its row, as the table holds it.
      EXPECT_EQ(jxRecNum(h), 2);
      EXPECT_EQ(valueOf(h, 2), "r2");
      EXPECT_EQ(jxRecState(h), JXR_UNCHANGED);
      if (k.between == kAwayAndBack) {
        ASSERT_EQ(jxFetchRandom(h, 1), 0) << jxErrMsg();
        EXPECT_EQ(valueOf(h, 2), "r1");
      }
      if (k.between != kNothing) {
        ASSERT_EQ(jxFetchRandom(h, 2), 0) << jxErrMsg();
        EXPECT_EQ(valueOf(h, 2), "r2");
      }
      if (k.again) {
        ASSERT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
      }
      ASSERT_EQ(jxPutChar(h, 2, "", "kept"), 0) << jxErrMsg();
      ASSERT_EQ(jxRecUpdate(h), 0) << jxErrMsg();
      EXPECT_EQ(jxNumModRecs(h), 1);
      if (k.again) {
        EXPECT_EQ(jxCommit(c.hdbc), 0) << jxErrMsg();
      }
      EXPECT_EQ(peer.rows(labels), "r1;kept;r3");
      if (k.logged) {
        std::string walked;
        for (int32_t row = 1; jxFetchRandom(h, row) == 0; ++row)
          walked += (row > 1 ? ";" : "") + valueOf(h, 2);
        EXPECT_EQ(walked, "r1;kept;r3");
      }
      EXPECT_EQ(jxEndSQL(h), 0);
    }
  }
}

// The row the statement stood on was inserted in the transaction: the rollback takes it
// away, and the statement has no current row, so that a put and a write are refused
// with a message instead of reported done. The next move reads the rows the table has.
TEST(Rollback, ARowItTookAwayLeavesNothingToWrite) {
  Library lib;
  Connection c;
  Table t(c.engine(), "jxtransact_gone", "id INTEGER PRIMARY KEY, label TEXT, extra TEXT", 2);
  ASSERT_TRUE(t.ok);
  int16_t h = jxExecSQL(c.hdbc, "SELECT id, label, extra FROM jxtransact_gone ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxFetchSetOptions(h, JXF_RANDOM | JXF_LOG), 0) << jxErrMsg();
  ASSERT_EQ(jxFetchRandom(h, 2), 0) << jxErrMsg();
  ASSERT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
  ASSERT_EQ(jxRecNew(h, 3), 0) << jxErrMsg();
  ASSERT_EQ(jxPutLong(h, 1, 3), 0) << jxErrMsg();
  ASSERT_EQ(jxPutChar(h, 2, "", "n3"), 0) << jxErrMsg();
  ASSERT_EQ(jxRecUpdate(h), 0) << jxErrMsg();
  EXPECT_EQ(rowsOf(c.hdbc, t.name), "r1;r2;n3");
  ASSERT_EQ(jxRollback(c.hdbc), 0) << jxErrMsg();
  EXPECT_EQ(jxRecState(h), JXR_NO_ROW);
  EXPECT_EQ(jxPutChar(h, 2, "", "lost"), 4152);
  EXPECT_EQ(jxRecUpdate(h), 4152);
  EXPECT_EQ(jxFetchRandom(h, 1), 0) << jxErrMsg();
  EXPECT_EQ(valueOf(h, 2), "r1");
  EXPECT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  EXPECT_EQ(valueOf(h, 2), "r2");
  EXPECT_EQ(jxFetchNext(h), -5);
  EXPECT_EQ(jxEndSQL(h), 0);
  EXPECT_EQ(rowsOf(c.hdbc, t.name), "r1;r2");
}

// The end of a transaction, by commit and by rollback, on a driver whose cursors survive
// it and on one whose cursors do not.
TEST(EndOfTransaction, StatementsAreBroughtIntoLine) {
  for (bool commit : {true, false}) {
    for (bool closes : {false, true}) {
      SCOPED_TRACE(std::string(commit ? "commit" : "rollback") +
                   (closes ? ", cursors close" : ", cursors kept"));
      Library lib;
      Connection c("DSN=OrvanelTest", 0);
      cmg_capabilities* con = c.engine();
      Properties props(con, closes ? kCursorsClose : 0, kCursorsClose);
      // Bound columns.
      int16_t bound = jxExecSQL(c.hdbc, "SELECT id FROM numbered WHERE id <= 5 ORDER BY id");
      ASSERT_GT(bound, 0) << jxErrMsg();
      int32_t id = 0, length = 4;
      ASSERT_EQ(jxBindColLong(bound, 1, &id, &length), 0) << jxErrMsg();
      ASSERT_EQ(jxFetchNext(bound), 0);
      ASSERT_EQ(jxFetchNext(bound), 0);
      // A row log.
      int16_t logged = jxExecSQL(c.hdbc, "SELECT id, label FROM numbered ORDER BY id");
      ASSERT_GT(logged, 0) << jxErrMsg();
      ASSERT_EQ(jxFetchSetOptions(logged, JXF_RANDOM | JXF_LOG), 0) << jxErrMsg();
      for (int i = 0; i < 5; ++i) ASSERT_EQ(jxFetchNext(logged), 0);
      // No result columns.
      int16_t update = jxExecSQL(c.hdbc, "UPDATE numbered SET amount = amount WHERE id = 1");
      ASSERT_GT(update, 0) << jxErrMsg();

      ASSERT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
      ASSERT_EQ(commit ? jxCommit(c.hdbc) : jxRollback(c.hdbc), 0) << jxErrMsg();
      EXPECT_EQ(con->transactionMode, 0);

      EXPECT_EQ(jxFetchNext(bound), 4151);
      EXPECT_EQ(jxSQLExecute(bound), 0) << jxErrMsg();
      length = 4;
      ASSERT_EQ(jxBindColLong(bound, 1, &id, &length), 0) << jxErrMsg();
      EXPECT_EQ(jxFetchNext(bound), 0) << jxErrMsg();
      EXPECT_EQ(id, 1);

      EXPECT_EQ(jxFetchRandom(logged, 5), 0) << jxErrMsg();
      EXPECT_EQ(valueOf(logged, 2), "row 5");
      EXPECT_EQ(jxFetchPrev(logged), 0) << jxErrMsg();
      EXPECT_EQ(valueOf(logged, 2), "row 4");
      // The rows not read yet: still to read where the cursor survived the UPDATE's commit
      // and the end, else gone with it.
      if (closes) {
        EXPECT_EQ(jxFetchRandom(logged, 6), -5);
        EXPECT_EQ(jxFetchRandom(logged, 5), 0) << jxErrMsg();
        EXPECT_EQ(jxFetchNext(logged), -5);
      } else {
        EXPECT_EQ(jxFetchRandom(logged, 6), 0) << jxErrMsg();
        EXPECT_EQ(valueOf(logged, 2), "row 6");
      }

      EXPECT_EQ((recordOf(update)->flags & LIB_H_INVALIDATED) != 0, closes);
      EXPECT_EQ(jxEndSQL(update), 0);
      EXPECT_EQ(jxEndSQL(logged), 0);
      EXPECT_EQ(jxEndSQL(bound), 0);
    }
  }
}

TEST(EndOfTransaction, AStatementEndedWithChangesPendingIsClosedByTheCommit) {
  Library lib;
  Connection c("DSN=OrvanelTest", 0);
  cmg_capabilities* con = c.engine();
  Table t(con, "jxtransact_ended", "id INTEGER PRIMARY KEY, label TEXT, extra TEXT", 3);
  ASSERT_TRUE(t.ok);
  ASSERT_EQ(jxSetAutoUpdate(c.hdbc, JXA_MODE_2), 0) << jxErrMsg();
  uint32_t before = sqlHstmtCount(con);
  // The handle's flag that keeps the transaction's changes for the commit.
  recordOf(c.hdbc)->flags |= JXT_MODE_DEFERRED;
  ASSERT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
  recordOf(c.hdbc)->flags &= ~JXT_MODE_DEFERRED;
  EXPECT_EQ(con->transactionMode, CMGTX_DEFERRED);
  int16_t h = jxExecSQL(c.hdbc, "SELECT id, label, extra FROM jxtransact_ended ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxFetchSetOptions(h, JXF_RANDOM | JXF_LOG), 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(h), 0);
  sql_qry* q = queryOf(h);
  {
    ThreadErrors errors;
    ASSERT_EQ(setColumn(q, 1, std::string("changed")), 0) << errors.lastText();
  }
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  EXPECT_EQ(jxEndSQL(h), 0) << jxErrMsg();
  ASSERT_NE(con->queries, nullptr);
  EXPECT_TRUE(static_cast<sql_qry*>(con->queries)->flags & SQLQ_CLOSE_DEFERRED);
  EXPECT_EQ(jxCommit(c.hdbc), 0) << jxErrMsg();
  EXPECT_EQ(con->queries, nullptr);
  EXPECT_EQ(sqlHstmtCount(con), before);
  // Changes held back and never applied go with the statement.
  EXPECT_EQ(rowsOf(c.hdbc, t.name), "r1;r2;r3");
}

// The scripted driver whose cursors survive the end of a transaction, and one whose
// cursors are closed by it.
std::string scriptedDriver(bool cursorsClose) {
  std::string script = "result SELECT\ncolumns ID:int LABEL:text\nrow 1 | one\nrow 2 | two\nrow 3 | three\n";
  if (cursorsClose) script += "info 23 short 0\ninfo 24 short 0\n";
  return script;
}

TEST(EndOfTransaction, TheScriptedDriversCommitsAndRollbacks) {
  REQUIRE_FAKE_DRIVER();
  for (bool commit : {true, false}) {
    for (bool closes : {false, true}) {
      SCOPED_TRACE(std::string(commit ? "commit" : "rollback") +
                   (closes ? ", cursors close" : ", cursors kept"));
      Library lib;
      FakeDriver fake(closes ? "jxtransact_closes" : "jxtransact_keeps", scriptedDriver(closes));
      Connection c(fake.connect(), 0);
      cmg_capabilities* con = c.engine();
      EXPECT_EQ((con->flagsA & kCursorsClose) == kCursorsClose, closes);
      int16_t bound = jxExecSQL(c.hdbc, "SELECT ID, LABEL FROM T");
      ASSERT_GT(bound, 0) << jxErrMsg();
      int32_t id = 0, idLength = 4, labelLength = 20;
      char label[20];
      ASSERT_EQ(jxBindColLong(bound, 1, &id, &idLength), 0) << jxErrMsg();
      ASSERT_EQ(jxBindColChar(bound, 2, label, &labelLength, ""), 0) << jxErrMsg();
      ASSERT_EQ(jxFetchNext(bound), 0) << jxErrMsg();
      int16_t logged = jxExecSQL(c.hdbc, "SELECT ID, LABEL FROM T");
      ASSERT_GT(logged, 0) << jxErrMsg();
      ASSERT_EQ(jxFetchSetOptions(logged, JXF_RANDOM | JXF_LOG), 0) << jxErrMsg();
      ASSERT_EQ(jxFetchNext(logged), 0) << jxErrMsg();
      ASSERT_EQ(jxFetchNext(logged), 0) << jxErrMsg();
      const char* ended = commit ? "SQLTransact commit" : "SQLTransact rollback";
      const size_t endsBefore = fake.count(ended);
      ASSERT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
      ASSERT_EQ(commit ? jxCommit(c.hdbc) : jxRollback(c.hdbc), 0) << jxErrMsg();
      EXPECT_EQ(fake.count(ended), endsBefore + 1);
      EXPECT_EQ(jxFetchNext(bound), 4151);
      ASSERT_EQ(jxSQLExecute(bound), 0) << jxErrMsg();
      idLength = 4;
      labelLength = 20;
      ASSERT_EQ(jxBindColLong(bound, 1, &id, &idLength), 0) << jxErrMsg();
      ASSERT_EQ(jxBindColChar(bound, 2, label, &labelLength, ""), 0) << jxErrMsg();
      EXPECT_EQ(jxFetchNext(bound), 0) << jxErrMsg();
      EXPECT_STREQ(label, "one");
      EXPECT_EQ(jxFetchRandom(logged, 2), 0) << jxErrMsg();
      EXPECT_EQ(valueOf(logged, 2), "two");
      EXPECT_EQ(jxFetchPrev(logged), 0) << jxErrMsg();
      EXPECT_EQ(valueOf(logged, 2), "one");
      // The row not read yet: read where the cursor survives the end, else gone with it.
      if (closes) {
        EXPECT_EQ(jxFetchRandom(logged, 3), -5);
      } else {
        EXPECT_EQ(jxFetchRandom(logged, 3), 0) << jxErrMsg();
        EXPECT_EQ(valueOf(logged, 2), "three");
      }
      EXPECT_EQ(jxEndSQL(logged), 0);
      EXPECT_EQ(jxEndSQL(bound), 0);
    }
  }
}

TEST(Isolation, ALevelTheScriptedDriverRefusesGivesItsMessage) {
  REQUIRE_FAKE_DRIVER();
  Library lib;
  FakeDriver fake("jxtransact_isolation",
                  "return SQLSetConnectOption:108 -1 S1009 77 Isolation level not supported here\n");
  Connection c(fake.connect(), 0);
  EXPECT_NE(jxSetIsolationLevel(c.hdbc, 8), 0);
  EXPECT_NE(std::string(jxErrMsg()).find("Isolation level not supported here"), std::string::npos)
      << jxErrMsg();
  EXPECT_EQ(c.engine()->transactionMode, 0);
}

TEST(Isolation, PostgresLevelsAreSetOutsideATransactionOnly) {
  REQUIRE_POSTGRES();
  Library lib;
  Connection c(POSTGRES_DSN);
  const int16_t kSerializable = 8, kReadCommitted = 2;
  EXPECT_EQ(jxSetIsolationLevel(c.hdbc, kSerializable), 0) << jxErrMsg();
  EXPECT_EQ(jxGetIsolationLevel(c.hdbc), kSerializable);
  EXPECT_EQ(c.engine()->transactionMode, 0);
  Table t(c.engine(), "jxtransact_iso", "id INTEGER PRIMARY KEY, label TEXT, extra TEXT", 1);
  ASSERT_TRUE(t.ok);
  Peer peer(POSTGRES_DSN);
  ASSERT_TRUE(peer.ok);
  ASSERT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
  ASSERT_EQ(insertRow(c.hdbc, t.name, 2), 0) << jxErrMsg();
  // Within a transaction the change is refused and nothing is committed behind the
  // program's back.
  EXPECT_EQ(jxSetIsolationLevel(c.hdbc, kReadCommitted), 4118);
  EXPECT_EQ(jxGetIsolationLevel(c.hdbc), kSerializable);
  EXPECT_EQ(peer.rows("SELECT id FROM jxtransact_iso ORDER BY id"), "1");
  EXPECT_NE(c.engine()->transactionMode, 0);
  EXPECT_EQ(jxRollback(c.hdbc), 0) << jxErrMsg();
  EXPECT_EQ(peer.rows("SELECT id FROM jxtransact_iso ORDER BY id"), "1");
  EXPECT_EQ(jxSetIsolationLevel(c.hdbc, kReadCommitted), 0) << jxErrMsg();
  EXPECT_EQ(jxGetIsolationLevel(c.hdbc), kReadCommitted);
}

TEST(Isolation, ALevelTheDriverRefusesLeavesNoTransaction) {
  Library lib;
  Connection c;
  int16_t before = jxGetIsolationLevel(c.hdbc);
  int16_t supported = jxGetSupportedIsolationLevels(c.hdbc);
  // A level no driver knows.
  const int16_t kUnknown = 0x4000;
  ASSERT_FALSE(supported & kUnknown);
  EXPECT_NE(jxSetIsolationLevel(c.hdbc, kUnknown), 0);
  EXPECT_STRNE(jxErrMsg(), "");
  EXPECT_EQ(c.engine()->transactionMode, 0);
  EXPECT_EQ(jxGetIsolationLevel(c.hdbc), before);
}

// Held-back changes under deferred auto update on SQLite.
struct Deferred {
  Deferred()
      : c("DSN=OrvanelTest", 0),
        t(c.engine(), "jxtransact_held", "id INTEGER PRIMARY KEY, label TEXT, extra TEXT", 4) {
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(jxSetAutoUpdate(c.hdbc, JXA_MODE_2), 0) << jxErrMsg();
    h = jxExecSQL(c.hdbc, "SELECT id, label, extra FROM jxtransact_held ORDER BY id");
    EXPECT_GT(h, 0) << jxErrMsg();
    EXPECT_EQ(jxFetchSetOptions(h, JXF_RANDOM | JXF_LOG), 0) << jxErrMsg();
  }
  ~Deferred() { jxEndSQL(h); }
  // Changes the label of row (fetched forward from the current row) and moves on.
  void change(int32_t row, const std::string& label) {
    ASSERT_EQ(jxFetchRandom(h, row), 0) << jxErrMsg();
    ThreadErrors errors;
    ASSERT_EQ(setColumn(queryOf(h), 1, label), 0) << errors.lastText();
  }
  Library lib;
  Connection c;
  Table t;
  int16_t h = 0;
};

TEST(Pending, RecUndoBringsTheCurrentRowBack) {
  Deferred d;
  ASSERT_TRUE(queryOf(d.h)->flags & SQLQ_DEFERRED_UPDATE);
  d.change(2, "two");
  d.change(3, "three");
  EXPECT_EQ(jxRecUndo(d.h), 0) << jxErrMsg();
  EXPECT_EQ(jxFetchRandom(d.h, 3), 0) << jxErrMsg();
  EXPECT_EQ(valueOf(d.h, 2), "r3");
  EXPECT_EQ(jxFetchRandom(d.h, 2), 0) << jxErrMsg();
  EXPECT_EQ(valueOf(d.h, 2), "two");
  EXPECT_EQ(jxUndoAll(d.h), 0) << jxErrMsg();
  EXPECT_EQ(jxFetchRandom(d.h, 2), 0) << jxErrMsg();
  EXPECT_EQ(valueOf(d.h, 2), "r2");
  Peer peer;
  EXPECT_EQ(peer.rows("SELECT label FROM jxtransact_held ORDER BY id"), "r1;r2;r3;r4");
}

TEST(Pending, ApplyAllWritesEveryRowAndInvalidatesBoundStatements) {
  Deferred d;
  int16_t bound = jxExecSQL(d.c.hdbc, "SELECT id FROM numbered WHERE id <= 3");
  ASSERT_GT(bound, 0) << jxErrMsg();
  int32_t id = 0, length = 4;
  ASSERT_EQ(jxBindColLong(bound, 1, &id, &length), 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(bound), 0);
  d.change(1, "one");
  d.change(4, "four");
  EXPECT_EQ(jxApplyAll(d.h), 0) << jxErrMsg();
  Peer peer;
  EXPECT_EQ(peer.rows("SELECT label FROM jxtransact_held ORDER BY id"), "one;r2;r3;four");
  EXPECT_EQ(jxFetchNext(bound), 4151);
  EXPECT_EQ(jxEndSQL(bound), 0);
}

TEST(Pending, TheRefusals) {
  Library lib;
  Connection c;
  int16_t immediate = jxExecSQL(c.hdbc, "SELECT id FROM numbered WHERE id <= 3");
  ASSERT_GT(immediate, 0) << jxErrMsg();
  EXPECT_EQ(jxUndoAll(immediate), 4155);
  EXPECT_EQ(jxApplyAll(immediate), 4155);
  EXPECT_NE(std::string(jxErrMsg()).find("Operation only allowed with deferred auto-update."),
            std::string::npos)
      << jxErrMsg();
  // No current row yet.
  EXPECT_EQ(jxRecUndo(immediate), 4152);
  EXPECT_EQ(jxEndSQL(immediate), 0);
  int16_t update = jxExecSQL(c.hdbc, "UPDATE numbered SET amount = amount WHERE id = 1");
  ASSERT_GT(update, 0) << jxErrMsg();
  for (auto call : {jxRecUndo, jxUndoAll, jxApplyAll}) EXPECT_EQ(call(update), 4127);
  EXPECT_EQ(jxEndSQL(update), 0);
  int16_t tables = jxTables(c.hdbc, nullptr, nullptr, nullptr, 0);
  ASSERT_GT(tables, 0) << jxErrMsg();
  for (auto call : {jxRecUndo, jxUndoAll, jxApplyAll}) EXPECT_EQ(call(tables), 4133);
  EXPECT_EQ(jxEndSQL(tables), 0);
  for (auto call : {jxRecUndo, jxUndoAll, jxApplyAll}) EXPECT_EQ(call(c.hdbc), 4101);
}

}  // namespace
