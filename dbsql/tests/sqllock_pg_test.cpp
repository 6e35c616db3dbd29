// Record locks that hold on PostgreSQL, in a transaction, on a logged, a forward-only
// and a scrollable cursor: a row locked by the layer keeps a second connection's UPDATE
// of it out (the peer's lock time-out) and lets it
// through after the commit, while other rows stay free; a row the peer holds answers
// the time-out, never a hang; a lock follows its row when rows before it are deleted.
// Skipped where the test session started no PostgreSQL server.
#include "dbsql/cmgenv.h"
#include "dbsql/cmgtran.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqllock.h"
#include "pending_support.h"
#include "pg_support.h"
#include "sql_query_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The peer's statements wait for a held row this long before they give up.
const char* const kPeerWaits = "SET lock_timeout = '700ms'";

// A failed statement answers "<error>"; one without a result the empty text.
bool peerWrites(Peer& peer, const std::string& text) { return peer.rows(text) != "<error>"; }

uint16_t lockCurrent(sql_qry* q) {
  uint16_t code = 99;
  sqlLockRecord(q, &code);
  return code;
}

}  // namespace

namespace {

// The cursors a lock is taken on: a query with a row log read to its end, a
// forward-only one without a log and a static scrollable one without a log.
enum CursorKind { LOGGED, FORWARD, SCROLLABLE };

struct CursorCase {
  const char* name;
  CursorKind kind;
};

const CursorCase kCursors[] = {{"logged", LOGGED}, {"forward only", FORWARD}, {"scrollable", SCROLLABLE}};

sql_qry* openCursor(cmg_capabilities* con, const std::string& text, CursorKind kind) {
  if (kind == SCROLLABLE) return scrollableQuery(con, text.c_str());
  sql_qry* q = executedQuery(con, text.c_str(), kind == LOGGED ? 3 : 1);
  if (q && kind == LOGGED && sqlReadToRowNum(q, 2147483647u)) {
    sqlClose(q);
    return nullptr;
  }
  return q;
}

}  // namespace

TEST(LockReal, HeldUntilTheCommit) {
  REQUIRE_POSTGRES();
  ThreadErrors errors;
  Logon l(POSTGRES_DSN);
  ASSERT_NE(l.con, nullptr) << errors.lastText();
  EXPECT_TRUE(l.con->flagsB & CMG_B_FOR_UPDATE);
  Peer peer(POSTGRES_DSN);
  ASSERT_TRUE(peer.ok);
  ASSERT_TRUE(peerWrites(peer, kPeerWaits));
  ASSERT_EQ(cmgSetLockOptions(l.con, CMG_LOCK_COMPARE), 0);
  for (const CursorCase& c : kCursors) {
    SCOPED_TRACE(c.name);
    Table t(l.con, "lk_pg_real", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(300)", 3);
    ASSERT_TRUE(t.ok) << errors.lastText();
    sql_qry* q = openCursor(l.con, "SELECT id, name, note FROM lk_pg_real ORDER BY id", c.kind);
    ASSERT_TRUE(q) << errors.lastText();
    ASSERT_EQ(cmgStartTransaction(l.con, 3), 0) << errors.lastText();
    ASSERT_EQ(sqlXFetch(q, 2), 0) << errors.lastText();
    ASSERT_EQ(q->currentRow, 2u);
    ASSERT_EQ(lockCurrent(q), SQLLOCK_LOCKED) << errors.lastText();
    EXPECT_FALSE(peerWrites(peer, "UPDATE lk_pg_real SET note = 'peer' WHERE id = 2"));
    EXPECT_TRUE(peerWrites(peer, "UPDATE lk_pg_real SET note = 'peer' WHERE id = 3"));
    ASSERT_EQ(cmgCommit(l.con), 0) << errors.lastText();
    EXPECT_TRUE(peerWrites(peer, "UPDATE lk_pg_real SET note = 'peer' WHERE id = 2"));
    EXPECT_EQ(peer.rows("SELECT id, note FROM lk_pg_real ORDER BY id"), "1|NULL;2|peer;3|peer");
    EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
  }
}

// The peer holds row 1 in its own transaction: the lock gives up after the query
// time-out with answer 5.
TEST(LockReal, ARowThePeerHoldsTimesOut) {
  REQUIRE_POSTGRES();
  ThreadErrors errors;
  Logon l(POSTGRES_DSN);
  ASSERT_NE(l.con, nullptr) << errors.lastText();
  Table t(l.con, "lk_pg_held", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(300)", 2);
  ASSERT_TRUE(t.ok) << errors.lastText();
  Peer peer(POSTGRES_DSN);
  ASSERT_TRUE(peer.ok);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectOption(peer.dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF)));
  ASSERT_EQ(peer.rows("SELECT id FROM lk_pg_held WHERE id = 1 FOR UPDATE"), "1");
  ASSERT_EQ(cmgSetLockOptions(l.con, CMG_LOCK_COMPARE), 0);
  ASSERT_EQ(cmgSetQueryTimeout(l.con, 1), 0);
  sql_qry* q = executedQuery(l.con, "SELECT id, name, note FROM lk_pg_held ORDER BY id", 3);
  ASSERT_TRUE(q) << errors.lastText();
  ASSERT_EQ(sqlReadToRowNum(q, 2147483647u), 0) << errors.lastText();
  ASSERT_EQ(cmgStartTransaction(l.con, 3), 0) << errors.lastText();
  ASSERT_EQ(sqlXFetch(q, 1), 0);
  EXPECT_EQ(lockCurrent(q), SQLLOCK_TIMED_OUT) << errors.lastText();
  ASSERT_EQ(sqlXFetch(q, 2), 0);
  EXPECT_EQ(lockCurrent(q), SQLLOCK_LOCKED) << errors.lastText();
  EXPECT_EQ(cmgRollback(l.con), 0) << errors.lastText();
  SQLTransact(peer.env, peer.dbc, SQL_ROLLBACK);
  EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
}

// Row 3 locked, row 1 deleted: the edit of the new row 3 changes only that row, held by
// its keys, with and without row identifiers.
TEST(LockRenumbered, Postgres) {
  REQUIRE_POSTGRES();
  for (bool rowIds : {false, true}) {
    SCOPED_TRACE(rowIds ? "row identifiers" : "row numbers");
    ThreadErrors errors;
    Logon l(POSTGRES_DSN);
    ASSERT_NE(l.con, nullptr) << errors.lastText();
    if (rowIds)
      l.con->flagsA |= CMG_A_FAST_SPECIAL;
    else
      l.con->flagsA &= ~CMG_A_FAST_SPECIAL;
    Table t(l.con, "lk_pg_renumber", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(300)", 4);
    ASSERT_TRUE(t.ok) << errors.lastText();
    Peer peer(POSTGRES_DSN);
    ASSERT_TRUE(peer.ok);
    ASSERT_EQ(cmgSetLockOptions(l.con, CMG_LOCK_COMPARE), 0);
    sql_qry* q = executedQuery(l.con, "SELECT id, name, note FROM lk_pg_renumber ORDER BY id", 3);
    ASSERT_TRUE(q) << errors.lastText();
    ASSERT_EQ(sqlReadToRowNum(q, 2147483647u), 0) << errors.lastText();
    ASSERT_EQ(cmgStartTransaction(l.con, 3), 0) << errors.lastText();
    ASSERT_EQ(sqlXFetch(q, 3), 0);
    ASSERT_EQ(lockCurrent(q), SQLLOCK_LOCKED) << errors.lastText();
    uint32_t n = 0;
    ASSERT_EQ(sqlXFetch(q, 1), 0);
    ASSERT_EQ(sqlDeleteRecord(q, &n), 0) << errors.lastText();
    ASSERT_EQ(sqlXFetch(q, 3), 0);
    ASSERT_EQ(columnText(q, 1), "r4");
    ASSERT_EQ(setColumn(q, 1, "new"), 0);
    ASSERT_EQ(sqlUpdateRecord(q, &n), 0) << errors.lastText();
    ASSERT_EQ(cmgCommit(l.con), 0) << errors.lastText();
    EXPECT_EQ(peer.rows("SELECT id, name FROM lk_pg_renumber ORDER BY id"), "2|r2;3|r3;4|new");
    EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
  }
}
