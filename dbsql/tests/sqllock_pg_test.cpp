// Record locks that hold on PostgreSQL, in a transaction, on a logged, a forward-only
// and a scrollable cursor: a row locked by the layer keeps a second connection's UPDATE
// of it out (the peer's lock time-out) and lets it
// through after the commit, while other rows stay free; a row the peer holds answers
// the time-out, never a hang; a lock follows its row when rows before it are deleted;
// a locked row written lands in the table (on PostgreSQL by its keys, on the scripted
// driver of a database with positioned locks through the lock's cursor). Skipped where
// the test session started no PostgreSQL server (and the scripted driver is not built).
#include "dbsql/cmgenv.h"
#include "dbsql/cmgtran.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqllock.h"
#include "dbsql/sqlquery.h"
#include "fake_driver.h"
#include "pending_support.h"
#include "pg_support.h"
#include "sql_query_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// --- writes through a lock

namespace {

// What a write through a lock is tried on: PostgreSQL, whose driver reads the locking
// SELECT without a server cursor (the row is written by its keys), and the scripted
// driver of a database whose cursors hold positioned locks (the row is written through
// the lock's cursor).
enum WriteCursor { WRITE_LOGGED, WRITE_SCROLLABLE, WRITE_FORWARD };

struct WriteCase {
  const char* name;
  WriteCursor kind;
  bool renumbers;  // the cursor can go back to delete a row in front of the lock
};

const WriteCase kWriteCases[] = {
    {"with a row log", WRITE_LOGGED, true},
    {"scrollable, without a row log", WRITE_SCROLLABLE, true},
    {"forward only, without a row log", WRITE_FORWARD, false},
};

sql_qry* openWriteCursor(cmg_capabilities* con, const char* text, WriteCursor kind) {
  if (kind == WRITE_LOGGED) return openCursor(con, text, LOGGED);
  if (kind == WRITE_FORWARD) return openCursor(con, text, FORWARD);
  const uint16_t options = con->cursorOptions;
  const uint32_t flagsA = con->flagsA;
  con->flagsA |= CMG_A_RANDOM_FETCH;
  con->cursorOptions = static_cast<uint16_t>((options & ~SQLCUR_MOTION_MASK) | SQLCUR_RANDOM);
  sql_qry* q = executedQuery(con, text, 1);
  con->cursorOptions = options;
  con->flagsA = flagsA;
  if (q && (!(q->flags & SQLQ_SCROLLABLE) || (q->flags & SQLQ_LOGGING))) {
    sqlClose(q);
    return nullptr;
  }
  return q;
}

uint32_t written = 0;

JxStatus edit(sql_qry* q, uint32_t row, uint16_t column, const char* value) {
  if (sqlXFetch(q, row)) return 1;
  return setColumn(q, column, value) || sqlUpdateRecord(q, &written);
}

// The texts of the log's prepared statements that begin with word, and the values sent
// with each statement executed, in order.
std::vector<std::string> preparedTexts(const FakeDriver& fake, const std::string& word) {
  std::vector<std::string> out;
  for (const std::string& line : fake.logLines("SQLPrepare ")) {
    const size_t at = line.find(' ', line.find("stmt"));
    if (at != std::string::npos && line.compare(at + 1, word.size(), word) == 0)
      out.push_back(line.substr(at + 1));
  }
  return out;
}

std::string lastParams(const FakeDriver& fake) {
  const std::vector<std::string> lines = fake.logLines("SQLParams ");
  if (lines.empty()) return "";
  const std::string& line = lines.back();
  return line.substr(line.find(' ', line.find("stmt")) + 1);
}

// "SQL_CURn" of the statement that prepared the locking SELECT.
std::string lockCursor(const FakeDriver& fake) {
  for (const std::string& line : fake.logLines("SQLPrepare ")) {
    if (line.find("FOR UPDATE") == std::string::npos) continue;
    const size_t at = line.find("stmt");
    return "SQL_CUR" + line.substr(at + 4, line.find(' ', at) - at - 4);
  }
  return "";
}

}  // namespace

// A locked row is written where its lock holds: on PostgreSQL by its keys in the
// transaction that holds it (the lock's cursor does not exist on the server), on a
// database with positioned locks through the lock's cursor; the edit is in the table
// after the commit. Row 3 locked and row 1 deleted: the lock follows its row, so the
// edit of the row now third changes that row, and the locked row, now second, is still
// written through its lock. With and without a row log.
TEST(LockReal, AWriteThroughALockLands) {
  const bool postgres = PostgresServer::available();
  const bool fake = FakeDriver::available();
  if (!postgres && !fake) GTEST_SKIP() << "neither PostgreSQL nor the scripted driver is here";
  for (const WriteCase& c : kWriteCases) {
    SCOPED_TRACE(c.name);
    for (bool renumbered : {false, true}) {
      if (renumbered && !c.renumbers) continue;
      SCOPED_TRACE(renumbered ? "row 1 deleted after the lock of row 3" : "lock, edit, update, commit");
      if (postgres) {
        SCOPED_TRACE("PostgreSQL");
        ThreadErrors errors;
        Logon l(POSTGRES_DSN);
        ASSERT_NE(l.con, nullptr) << errors.lastText();
        // The data source's own settings: one statement per lock, no positioned locks.
        EXPECT_TRUE(l.con->flagsB & CMG_B_LOCK_DURATION1);
        EXPECT_FALSE(l.con->flagsB & CMG_B_POSITIONED_LOCKS);
        Table t(l.con, "lk_pg_write", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(300)",
                4);
        ASSERT_TRUE(t.ok) << errors.lastText();
        Peer peer(POSTGRES_DSN);
        ASSERT_TRUE(peer.ok);
        ASSERT_EQ(cmgSetLockOptions(l.con, CMG_LOCK_COMPARE), 0);
        sql_qry* q = openWriteCursor(l.con, "SELECT id, name, note FROM lk_pg_write ORDER BY id", c.kind);
        ASSERT_TRUE(q) << errors.lastText();
        ASSERT_EQ(cmgStartTransaction(l.con, 3), 0) << errors.lastText();
        ASSERT_EQ(sqlXFetch(q, 3), 0) << errors.lastText();
        ASSERT_EQ(lockCurrent(q), SQLLOCK_LOCKED) << errors.lastText();
        if (!renumbered) {
          ASSERT_EQ(setColumn(q, 1, "locked"), 0);
          EXPECT_EQ(sqlUpdateRecord(q, &written), 0) << errors.lastText();
          EXPECT_EQ(written, 1u);
          ASSERT_EQ(cmgCommit(l.con), 0) << errors.lastText();
          EXPECT_EQ(peer.rows("SELECT id, name FROM lk_pg_write ORDER BY id"), "1|r1;2|r2;3|locked;4|r4");
        } else {
          ASSERT_EQ(sqlXFetch(q, 1), 0);
          ASSERT_EQ(sqlDeleteRecord(q, &written), 0) << errors.lastText();
          ASSERT_EQ(sqlXFetch(q, 3), 0) << errors.lastText();
          ASSERT_EQ(columnText(q, 1), "r4");
          EXPECT_EQ(edit(q, 3, 1, "third"), 0) << errors.lastText();
          ASSERT_EQ(sqlXFetch(q, 2), 0) << errors.lastText();
          ASSERT_EQ(columnText(q, 1), "r3");
          EXPECT_EQ(edit(q, 2, 1, "locked"), 0) << errors.lastText();
          ASSERT_EQ(cmgCommit(l.con), 0) << errors.lastText();
          EXPECT_EQ(peer.rows("SELECT id, name FROM lk_pg_write ORDER BY id"), "2|r2;3|locked;4|third");
        }
        EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
      }
      if (fake) {
        SCOPED_TRACE("a driver that accepts positioned updates");
        ThreadErrors errors;
        OdbcIniKeys ini("OrvanelFake");
        ini.set("JxPositionedLocks", "1");
        // No SQLSetPos (68): rows are locked by the locking SELECT, whose cursor holds them.
        FakeDriver driver(std::string("lock_write_") + (renumbered ? "renumbered_" : "") +
                              std::to_string(static_cast<int>(c.kind)),
                          "missing 68\n"
                          "result SELECT A, B FROM T\ncolumns A:text B:int\n"
                          "row a | 1\nrow b | 2\nrow c | 3\nrow d | 4\n"
                          "result SELECT A,B\ncolumns A:text B:int\nkeyed B\n"
                          "row a | 1\nrow b | 2\nrow c | 3\nrow d | 4\n"
                          "result SPECIALCOLUMNS\ncolumns SCOPE:short COLUMN_NAME:text DATA_TYPE:short "
                          "TYPE_NAME:text PRECISION:int LENGTH:int\nrow 2 | B | 4 | INTEGER | 10 | 4\n"
                          "result SELECT COUNT(*)\ncolumns N:int\nrow 1\n"
                          "rowcount UPDATE 1\nrowcount DELETE 1\n");
        Logon l(driver.connect());
        ASSERT_NE(l.con, nullptr) << errors.lastText();
        EXPECT_TRUE(l.con->flagsB & CMG_B_POSITIONED_LOCKS);
        EXPECT_TRUE(l.con->flagsB & CMG_B_LOCK_DURATION1);
        ASSERT_EQ(cmgSetLockOptions(l.con, CMG_LOCK_COMPARE), 0);
        sql_qry* q = openWriteCursor(l.con, "SELECT A, B FROM T", c.kind);
        ASSERT_TRUE(q) << errors.lastText();
        ASSERT_EQ(cmgStartTransaction(l.con, 3), 0) << errors.lastText();
        ASSERT_EQ(sqlXFetch(q, 3), 0) << errors.lastText();
        ASSERT_EQ(lockCurrent(q), SQLLOCK_LOCKED) << errors.lastText();
        const std::string cursor = lockCursor(driver);
        ASSERT_FALSE(cursor.empty()) << driver.log();
        if (!renumbered) {
          ASSERT_EQ(setColumn(q, 0, "z"), 0);
          EXPECT_EQ(sqlUpdateRecord(q, &written), 0) << errors.lastText();
          EXPECT_EQ(preparedTexts(driver, "UPDATE"),
                    std::vector<std::string>{"UPDATE T SET A = ? WHERE CURRENT OF " + cursor});
          EXPECT_EQ(lastParams(driver), "'z'");
        } else {
          ASSERT_EQ(sqlXFetch(q, 1), 0);
          ASSERT_EQ(sqlDeleteRecord(q, &written), 0) << errors.lastText();
          ASSERT_EQ(sqlXFetch(q, 3), 0) << errors.lastText();
          ASSERT_EQ(columnText(q, 0), "d");
          EXPECT_EQ(edit(q, 3, 0, "z"), 0) << errors.lastText();
          // The row now third by its keys, never through the lock of the row before it.
          ASSERT_FALSE(preparedTexts(driver, "UPDATE").empty());
          EXPECT_EQ(preparedTexts(driver, "UPDATE").back(), "UPDATE T SET A = ? WHERE B = ?");
          EXPECT_EQ(lastParams(driver), "'z' 4");
          EXPECT_EQ(edit(q, 2, 0, "w"), 0) << errors.lastText();
          EXPECT_EQ(preparedTexts(driver, "UPDATE").back(), "UPDATE T SET A = ? WHERE CURRENT OF " + cursor);
          EXPECT_EQ(lastParams(driver), "'w'");
        }
        const size_t before = driver.log().size();
        ASSERT_EQ(cmgCommit(l.con), 0) << errors.lastText();
        EXPECT_NE(driver.log().find("SQLTransact commit", before), std::string::npos);
        EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
      }
    }
  }
}
