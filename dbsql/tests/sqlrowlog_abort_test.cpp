// The abort check of long reads on the SQLite DSN: with the environment's abort check
// on, Escape waiting in the thread's queue ends a read at the next 32nd row with 4507,
// the rows before it read and the row itself not; with the check off the read goes on.
#include "dbsql/cmgenv.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlmessages.h"
#include "dbsql/sqlquery.h"
#include "dbsql/sqlrowlog.h"
#include "sql_query_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

sql_qry* executed(cmg_capabilities* con, uint16_t logMode) {
  return executedQuery(con, "SELECT id, label FROM numbered ORDER BY id", logMode);
}

int32_t id(const sql_qry* q) {
  int32_t v = 0;
  memcpy(&v, q->columns[0]->value, 4);
  return v;
}

void pressEscape() {
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists from here on
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0));
}

void clearQueue() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
}

TEST(AbortCheck, EscapeEndsALongRead) {
  ThreadErrors errors;
  Logon l("DSN=OrvanelTest");
  ASSERT_TRUE(l.con) << errors.lastText();
  EXPECT_EQ(l.env->abortCheck, CMG_ABORT_NEVER);
  struct Case {
    uint16_t logMode;  // 3: with a row log, 1: forward only
    const char* what;
  } cases[] = {{3, "logged"}, {1, "forward only"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool logged = c.logMode == 3;
    // Off: Escape waits unread, the read goes to row 100.
    cmgSetAbortCheck(l.env, CMG_ABORT_NEVER);
    sql_qry* q = executed(l.con, c.logMode);
    ASSERT_TRUE(q) << errors.lastText();
    pressEscape();
    ASSERT_EQ(sqlXFetch(q, 100), 0) << errors.lastText();
    EXPECT_EQ(q->currentRow, 100u);
    EXPECT_EQ(id(q), 100);
    clearQueue();
    EXPECT_EQ(sqlClose(q), 0);

    // On: the read stops before row 32.
    cmgSetAbortCheck(l.env, CMG_ABORT_ASK);
    q = executed(l.con, c.logMode);
    ASSERT_TRUE(q) << errors.lastText();
    pressEscape();
    EXPECT_EQ(sqlXFetch(q, 100), 1);
    EXPECT_EQ(errors.last(), SQLMSG_ABORTED);
    EXPECT_EQ(errors.lastText(), "Operation aborted!");
    EXPECT_EQ(q->currentRow, 31u);
    EXPECT_EQ(id(q), 31);
    if (logged)
      EXPECT_EQ(q->rowsInLog, 31u);
    else
      EXPECT_EQ(q->rowsFetched, 31u);
    // Escape was taken: the read goes on from there.
    errors.clear();
    ASSERT_EQ(sqlXFetch(q, 100), 0) << errors.lastText();
    EXPECT_EQ(id(q), 100);
    // A row that is itself a 32nd row asks too.
    pressEscape();
    EXPECT_EQ(sqlXFetch(q, 128), 1);
    EXPECT_EQ(errors.last(), SQLMSG_ABORTED);
    EXPECT_EQ(q->currentRow, 100u);
    EXPECT_EQ(sqlClose(q), 0);
    errors.clear();
  }
  cmgSetAbortCheck(l.env, CMG_ABORT_NEVER);
}

}  // namespace
