// White-box, on the test build of JXSQL04 (OV_LOCK_RANKS): the lock-order check itself
// (a lock taken below one held is caught, the layer's order is not), then a database
// switch on one thread against failing edits on another, on the SQLite DSN, with the
// check watching every lock both threads take.
#include "dbsql/cmgenv.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlmessages.h"
#include "dbsql/sqlquery.h"
#include "cmgenv_internal.h"
#include "sql_query_support.h"
#include "sql_test_support.h"
#include "sqledit_internal.h"
#include "sqlquery_internal.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

namespace {

const char* const kSqlite = "DSN=OrvanelTest";

volatile LONG g_faults = 0;
volatile LONG g_lastHeld = 0;
volatile LONG g_lastTaken = 0;

void countFault(SqlLockRank held, SqlLockRank taken) {
  InterlockedIncrement(&g_faults);
  InterlockedExchange(&g_lastHeld, held);
  InterlockedExchange(&g_lastTaken, taken);
}

// Faults counted instead of aborting while the fixture lives.
class LockRank : public ::testing::Test {
 protected:
  void SetUp() override {
    g_faults = 0;
    former = sqlRankSetFault(countFault);
    logon.reset(new Logon(kSqlite));
    ASSERT_TRUE(logon->con) << errors.lastText();
    con = logon->con;
  }
  void TearDown() override {
    if (q) {
      EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
    }
    if (con) exec(con, "DROP TABLE IF EXISTS lr_rows");
    logon.reset();
    sqlRankSetFault(former);
  }

  ThreadErrors errors;
  SqlRankFault former = nullptr;
  std::unique_ptr<Logon> logon;
  cmg_capabilities* con = nullptr;
  sql_qry* q = nullptr;
};

TEST_F(LockRank, ALockTakenBelowOneHeldIsCaught) {
  q = executedQuery(con, "SELECT 1", 3);
  ASSERT_TRUE(q) << errors.lastText();
  {
    // The layer's order, and several query locks at once.
    CmgLock connection(con->lock);
    CmgLock statements(con->statementLock);
    SqlLock query(&q->lock);
  }
  EXPECT_EQ(g_faults, 0);
  {
    SqlLock query(&q->lock);
    CmgLock connection(con->lock);
  }
  EXPECT_EQ(g_faults, 1);
  EXPECT_EQ(g_lastHeld, SQLRANK_QUERY);
  EXPECT_EQ(g_lastTaken, SQLRANK_CONNECTION);
  {
    CmgLock statements(con->statementLock);
    CmgLock connection(con->lock);
  }
  EXPECT_EQ(g_faults, 2);
  EXPECT_EQ(g_lastHeld, SQLRANK_STATEMENT);
  // Released, nothing is held any more.
  {
    CmgLock connection(con->lock);
  }
  EXPECT_EQ(g_faults, 2);
}

const int kRounds = 40;

// Switches of the database, each holding the statement lock and every query's lock;
// the driver refuses the "USE " statement, so each switch fails after taking them.
DWORD WINAPI switchLoop(void* p) {
  cmg_capabilities* con = static_cast<cmg_capabilities*>(p);
  ThreadErrors errors;
  for (int round = 0; round < kRounds; ++round) sqlUseDatabase(con, round % 2 ? "lr_a" : "lr_b");
  return 0;
}

struct Edits {
  sql_qry* q;
  int refused = 0;
};

// Updates of a row the table no longer has: each fails (4510) with the query's lock
// held round its statements, and the edit stays for another try.
DWORD WINAPI editLoop(void* p) {
  Edits* e = static_cast<Edits*>(p);
  ThreadErrors errors;
  for (int round = 0; round < kRounds; ++round) {
    int32_t v = round;
    uint32_t count = 0;
    if (sqlUpdateColumn(e->q, 0, &v, 4) == 0 && sqlUpdateRecord(e->q, &count) != 0 && errors.last() == 4510)
      ++e->refused;
  }
  return 0;
}

TEST_F(LockRank, SwitchAgainstFailingEditsOnTwoThreads) {
  ASSERT_TRUE(exec(con, "DROP TABLE IF EXISTS lr_rows"));
  ASSERT_TRUE(exec(con, "CREATE TABLE lr_rows(id INTEGER PRIMARY KEY, amount INTEGER)"));
  ASSERT_TRUE(exec(con, "INSERT INTO lr_rows VALUES(1, 10)"));
  q = executedQuery(con, "SELECT amount, id FROM lr_rows", 3);
  ASSERT_TRUE(q) << errors.lastText();
  ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
  ASSERT_TRUE(exec(con, "DELETE FROM lr_rows"));
  // Switches go through "USE " on this connection.
  con->flagsB |= CMG_B_USE_STATEMENT;
  Edits edits{q};
  HANDLE threads[2] = {CreateThread(nullptr, 0, switchLoop, con, 0, nullptr),
                       CreateThread(nullptr, 0, editLoop, &edits, 0, nullptr)};
  ASSERT_TRUE(threads[0] && threads[1]);
  if (WaitForMultipleObjects(2, threads, TRUE, 60000) != WAIT_OBJECT_0) {
    fprintf(stderr, "LockRank.SwitchAgainstFailingEditsOnTwoThreads: deadlock\n");
    fflush(stderr);
    _exit(3);
  }
  CloseHandle(threads[0]);
  CloseHandle(threads[1]);
  con->flagsB &= ~CMG_B_USE_STATEMENT;
  EXPECT_EQ(g_faults, 0) << "held " << g_lastHeld << ", taken " << g_lastTaken;
  EXPECT_EQ(edits.refused, kRounds);
  // The edit is still there for a retry; dropped, the query closes cleanly.
  sqlEditClearColumns(q);
  q->flags &= ~SQLQ_ROW_CHANGED;
}

}  // namespace
