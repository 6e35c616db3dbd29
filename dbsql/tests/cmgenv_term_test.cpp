// Queries still open at termination and logoff, on the objects of the library: closed
// before their connection goes (one of them mid-fetch with a long value in its log),
// with the heap's chunk counts back where they started; a close that fails keeps the
// record with its other queries and its mode (termination: mode 1 where a transaction
// was open); a record another task still holds keeps its queries.
#include "dbsql/cmgenv.h"
#include "dbsql/cmgtran.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlmessages.h"
#include "dbsql/sqlquery.h"
#include "dbsql/sqlrowlog.h"
#include "fake_driver.h"
#include "ram_internal.h"
#include "sql_query_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

namespace {

sql_qry* executed(cmg_capabilities* con, const char* text, uint16_t logMode) {
  return executedQuery(con, text, logMode);
}

bool linked(const cmg_capabilities* con, const sql_qry* q) {
  for (const sql_qry* p = static_cast<const sql_qry*>(con->queries); p; p = p->next)
    if (p == q) return true;
  return false;
}

// Two open queries on the SQLite DSN: one logged and read past a long value, one
// forward-only and part read.
void openTwo(cmg_capabilities* con) {
  sql_qry* memos = executed(con, "SELECT id, body FROM memos ORDER BY id", 3);
  ASSERT_TRUE(memos);
  ASSERT_EQ(sqlXFetch(memos, 2), 0);
  ASSERT_GT(memos->rowsInLog, 0u);
  sql_qry* rows = executed(con, "SELECT id, label FROM numbered ORDER BY id", 1);
  ASSERT_TRUE(rows);
  ASSERT_EQ(sqlXFetch(rows, 10), 0);
  ASSERT_TRUE(linked(con, memos) && linked(con, rows));
}

TEST(Termination, ClosesOpenQueriesFirst) {
  ThreadErrors errors;
  const uint32_t before = jxram::chunksInUse();
  cmgInfo* env = cmgInit(CMG_API_CALLER);
  ASSERT_NE(env, nullptr);
  cmg_capabilities* con = cmgLogon(env, nullptr, "DSN=OrvanelTest", 0);
  ASSERT_NE(con, nullptr) << errors.lastText();
  openTwo(con);
  EXPECT_EQ(cmgTerm(env), 0) << errors.lastText();
  EXPECT_EQ(jxram::chunksInUse(), before);
  EXPECT_TRUE(errors.numbers().empty()) << errors.lastText();
}

TEST(Termination, LogoffClosesOpenQueriesFirst) {
  ThreadErrors errors;
  const uint32_t before = jxram::chunksInUse();
  cmgInfo* env = cmgInit(CMG_API_CALLER);
  ASSERT_NE(env, nullptr);
  cmg_capabilities* con = cmgLogon(env, nullptr, "DSN=OrvanelTest", 0);
  ASSERT_NE(con, nullptr) << errors.lastText();
  openTwo(con);
  EXPECT_EQ(cmgLogoff(con), 0) << errors.lastText();
  EXPECT_EQ(env->connections, nullptr);
  EXPECT_EQ(cmgTerm(env), 0);
  EXPECT_EQ(jxram::chunksInUse(), before);
  EXPECT_TRUE(errors.numbers().empty()) << errors.lastText();
}

// A record another task still holds keeps its queries at a plain logoff; the last
// holder's logoff closes them.
TEST(Termination, SharedRecordKeepsItsQueries) {
  ThreadErrors errors;
  const uint32_t before = jxram::chunksInUse();
  cmgInfo* env = cmgInit(CMG_API_CALLER);
  ASSERT_NE(env, nullptr);
  env->taskNumber = 3;
  cmg_capabilities* con = cmgLogon(env, "Shared", "DSN=OrvanelTest", 0);
  ASSERT_NE(con, nullptr) << errors.lastText();
  env->taskNumber = 5;
  ASSERT_EQ(cmgLogon(env, "Shared", "DSN=OrvanelTest", CMG_PROMPT_SHARE), con);
  sql_qry* q = executed(con, "SELECT id, label FROM numbered ORDER BY id", 3);
  ASSERT_TRUE(q) << errors.lastText();
  ASSERT_EQ(sqlXFetch(q, 40), 0);
  EXPECT_EQ(cmgLogoff(con), 0);
  ASSERT_EQ(env->connections, con);
  EXPECT_TRUE(linked(con, q));
  ASSERT_EQ(sqlXFetch(q, 41), 0) << errors.lastText();  // still usable
  env->taskNumber = 3;
  EXPECT_EQ(cmgLogoff(con), 0) << errors.lastText();
  EXPECT_EQ(env->connections, nullptr);
  EXPECT_EQ(cmgTerm(env), 0);
  EXPECT_EQ(jxram::chunksInUse(), before);
  EXPECT_TRUE(errors.numbers().empty()) << errors.lastText();
}

// The scripted driver refuses to drop one query's statement once: the termination or
// logoff stops there with the record still listed and the other query linked. The
// connection keeps its mode, except that termination leaves an open transaction in
// mode 1; the next try closes the rest.
TEST(Termination, FailingCloseKeepsTheRest) {
  REQUIRE_FAKE_DRIVER();
  if (!RefusedDropKeepsTheHandle()) GTEST_SKIP() << "SQLFreeStmt(SQL_DROP) refused frees the handle here";
  struct Case {
    const char* name;
    bool terminate;
    uint16_t mode;  // the transaction open before, 0 none
    uint16_t after;
  } cases[] = {
      {"termination", true, 0, 0},
      {"termination in a transaction", true, 2, 1},
      {"logoff", false, 0, 0},
      {"logoff in a transaction", false, 6, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreadErrors errors;
    FakeDriver fake(std::string("term_close_fails_") + (c.terminate ? "t" : "l") + std::to_string(c.mode),
                    "result SELECT\ncolumns A:int\nrow 1\nrow 2\n"
                    "once SQLFreeStmt:1:refused -1 S1000 0 [fake] the statement cannot be dropped\n");
    cmgInfo* env = cmgInit(CMG_API_CALLER);
    ASSERT_NE(env, nullptr);
    cmg_capabilities* con = cmgLogon(env, nullptr, fake.connect().c_str(), 0);
    ASSERT_NE(con, nullptr) << errors.lastText();
    sql_qry* kept = executed(con, "SELECT A FROM kept", 3);
    ASSERT_TRUE(kept) << errors.lastText();
    sql_qry* failing = executed(con, "SELECT A FROM refused", 3);
    ASSERT_TRUE(failing) << errors.lastText();
    ASSERT_EQ(static_cast<sql_qry*>(con->queries), failing);  // closed first
    if (c.mode) {
      ASSERT_EQ(cmgStartTransaction(con, c.mode), 0) << errors.lastText();
    }
    EXPECT_EQ(c.terminate ? cmgTerm(env) : cmgLogoff(con), 1);
    EXPECT_NE(errors.lastText().find("cannot be dropped"), std::string::npos) << errors.lastText();
    ASSERT_EQ(env->connections, con);
    EXPECT_EQ(con->transactionMode, c.after);
    EXPECT_EQ(static_cast<sql_qry*>(con->queries), kept);
    EXPECT_EQ(kept->next, nullptr);
    EXPECT_EQ(fake.count(" SQLDisconnect"), 0u);
    errors.clear();
    if (!c.terminate) {
      if (c.mode) {
        EXPECT_EQ(cmgRollback(con), 0) << errors.lastText();
      }
      EXPECT_EQ(cmgLogoff(con), 0) << errors.lastText();
    }
    EXPECT_EQ(cmgTerm(env), 0) << errors.lastText();
    EXPECT_EQ(fake.count(" SQLDisconnect"), 1u);
  }
}

}  // namespace
