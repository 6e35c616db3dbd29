// Transactions as the driver sees them: on the scripted driver the calls in order
// (autocommit off, SQLTransact, autocommit on), a driver without transactions and the
// driver's errors; on PostgreSQL what a second connection sees before and after the
// commit at two isolation levels, and a commit the database refuses at its end.
#include "dbsql/cmgtran.h"
#include "dbsql/cmgdriveropt.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlmessages.h"
#include "fake_driver.h"
#include "pending_support.h"
#include "pg_support.h"
#include "sql_query_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

// The log's lines about transactions written after `from` bytes, shortened to the call.
std::vector<std::string> transactionCalls(const FakeDriver& fake, size_t from) {
  std::vector<std::string> out;
  const std::string tail = fake.log().substr(from);
  size_t at = 0;
  while (at < tail.size()) {
    size_t end = tail.find('\n', at);
    if (end == std::string::npos) end = tail.size();
    const std::string line = tail.substr(at, end - at);
    for (const char* call : {"SQLTransact", "SQLSetConnectOption 102 "}) {
      const size_t p = line.find(call);
      if (p != std::string::npos) out.push_back(line.substr(p));
    }
    at = end + 1;
  }
  return out;
}

}  // namespace

TEST(TranDriver, CallsInOrder) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  FakeDriver fake("tran_calls", "");
  Logon l(fake.connect());
  ASSERT_NE(l.con, nullptr) << errors.lastText();
  ASSERT_TRUE(l.con->flagsB & CMG_B_TRANSACTIONS);
  size_t from = fake.log().size();
  ASSERT_EQ(cmgStartTransaction(l.con, 3), 0) << errors.lastText();
  EXPECT_EQ(transactionCalls(fake, from), std::vector<std::string>{"SQLSetConnectOption 102 0"});
  ASSERT_EQ(cmgCommit(l.con), 0) << errors.lastText();
  EXPECT_EQ(transactionCalls(fake, from),
            (std::vector<std::string>{"SQLSetConnectOption 102 0", "SQLTransact commit", "SQLSetConnectOption 102 1"}));
  from = fake.log().size();
  ASSERT_EQ(cmgStartTransaction(l.con, 6), 0) << errors.lastText();
  ASSERT_EQ(cmgRollback(l.con), 0) << errors.lastText();
  EXPECT_EQ(transactionCalls(fake, from), (std::vector<std::string>{"SQLSetConnectOption 102 0", "SQLTransact rollback",
                                                                    "SQLSetConnectOption 102 1"}));
  // Refusals send nothing.
  from = fake.log().size();
  EXPECT_EQ(cmgCommit(l.con), 1);
  EXPECT_EQ(cmgRollback(l.con), 1);
  EXPECT_EQ(cmgStartTransaction(l.con, 9), 1);
  EXPECT_TRUE(transactionCalls(fake, from).empty());
}

// Without transactions: the start fails with 2108 and mode 0; a commit (the driver
// committed every statement as it ran) succeeds with the warning 2108 and no call; a
// rollback cannot take anything back from the database and fails with the mode kept.
TEST(TranDriver, DriverWithoutTransactions) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  FakeDriver fake("tran_none", "info 46 short 0\n");
  Logon l(fake.connect());
  ASSERT_NE(l.con, nullptr) << errors.lastText();
  ASSERT_FALSE(l.con->flagsB & CMG_B_TRANSACTIONS);
  const size_t from = fake.log().size();
  EXPECT_EQ(cmgStartTransaction(l.con, 1), 1);
  EXPECT_EQ(errors.last(), SQLMSG_NO_TRANSACTIONS);
  EXPECT_EQ(l.con->transactionMode, 0);

  l.con->transactionMode = 2;  // as a transaction open before the driver lost them
  errors.clear();
  EXPECT_EQ(cmgCommit(l.con), 0);
  EXPECT_EQ(errors.numbers(), std::vector<unsigned short>{SQLMSG_NO_TRANSACTIONS});
  EXPECT_EQ(static_cast<JxError*>(errors.list.first())->getType(), JX_WARNING);
  EXPECT_EQ(l.con->transactionMode, 0);

  l.con->transactionMode = 6;
  errors.clear();
  EXPECT_EQ(cmgRollback(l.con), 1);
  EXPECT_EQ(errors.last(), SQLMSG_NO_TRANSACTIONS);
  EXPECT_EQ(l.con->transactionMode, 6);
  l.con->transactionMode = 0;
  EXPECT_TRUE(transactionCalls(fake, from).empty());
}

// The driver refuses: its message in the list, the former mode kept.
TEST(TranDriver, DriverErrorsKeepTheFormerMode) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  // Transactions are switched on by hand after the logon, which would otherwise commit
  // through the failing calls.
  FakeDriver fake("tran_errors",
                  "info 46 short 0\n"
                  "return SQLTransact -1 S1000 0 [fake] no commit today\n"
                  "return SQLSetConnectOption:102 -1 S1000 0 [fake] autocommit stays\n");
  Logon l(fake.connect());
  ASSERT_NE(l.con, nullptr) << errors.lastText();
  l.con->flagsB |= CMG_B_TRANSACTIONS;
  EXPECT_EQ(cmgStartTransaction(l.con, 2), 1);
  EXPECT_NE(errors.lastText().find("autocommit stays"), std::string::npos) << errors.lastText();
  EXPECT_EQ(l.con->transactionMode, 0);

  for (uint16_t mode : {uint16_t(1), uint16_t(2), uint16_t(6)}) {
    SCOPED_TRACE(mode);
    l.con->transactionMode = mode;
    errors.clear();
    EXPECT_EQ(cmgCommit(l.con), 1);
    EXPECT_NE(errors.lastText().find("no commit today"), std::string::npos) << errors.lastText();
    EXPECT_EQ(l.con->transactionMode, mode);
    errors.clear();
    EXPECT_EQ(cmgRollback(l.con), 1);
    EXPECT_NE(errors.lastText().find("no commit today"), std::string::npos) << errors.lastText();
    EXPECT_EQ(l.con->transactionMode, mode);
  }
  l.con->transactionMode = 0;
  l.con->flagsB &= ~CMG_B_TRANSACTIONS;
}

// --- PostgreSQL

namespace {

std::string pgView(sql_qry* q) {
  uint32_t n = 0;
  if (sqlNumRowsRead(q, &n)) return "<count>";
  std::string out;
  for (uint32_t r = 1; r <= n; ++r) {
    if (sqlXFetch(q, r)) return "<fetch>";
    int32_t id = 0;
    memcpy(&id, q->columns[0]->value, 4);
    out += (out.empty() ? "" : ";") + std::to_string(id) + "|" + columnText(q, 1);
  }
  return out;
}

}  // namespace

TEST(TranPostgres, InvisibleUntilCommit) {
  REQUIRE_POSTGRES();
  ThreadErrors errors;
  Logon l(POSTGRES_DSN);
  ASSERT_NE(l.con, nullptr) << errors.lastText();
  Peer peer(POSTGRES_DSN);
  ASSERT_TRUE(peer.ok);
  for (uint16_t level : {uint16_t(SQL_TXN_READ_COMMITTED), uint16_t(SQL_TXN_SERIALIZABLE)}) {
    for (uint16_t mode : {uint16_t(2), uint16_t(6)}) {
      SCOPED_TRACE(std::to_string(level) + " / mode " + std::to_string(mode));
      ASSERT_EQ(cmgSetIsolationLevel(l.con, level), 0) << errors.lastText();
      Table t(l.con, "tx_pg_seen", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(300)", 3);
      ASSERT_TRUE(t.ok) << errors.lastText();
      sql_qry* q = executedQuery(l.con, "SELECT id, name, note FROM tx_pg_seen ORDER BY id", 3);
      ASSERT_TRUE(q) << errors.lastText();
      ASSERT_EQ(sqlReadToRowNum(q, 2147483647u), 0) << errors.lastText();
      ASSERT_EQ(cmgStartTransaction(l.con, mode), 0) << errors.lastText();
      uint32_t n = 0;
      ASSERT_EQ(sqlXFetch(q, 2), 0);
      ASSERT_EQ(setColumn(q, 1, "two"), 0);
      ASSERT_EQ(sqlUpdateRecord(q, &n), 0) << errors.lastText();
      ASSERT_EQ(sqlOpenSlot(q, 4), 0);
      ASSERT_EQ(setColumn(q, 0, 4), 0);
      ASSERT_EQ(setColumn(q, 1, "four"), 0);
      ASSERT_EQ(sqlUpdateRecord(q, &n), 0) << errors.lastText();
      EXPECT_EQ(peer.rows("SELECT id, name FROM tx_pg_seen ORDER BY id"), "1|r1;2|r2;3|r3");
      ASSERT_EQ(cmgCommit(l.con), 0) << errors.lastText();
      EXPECT_EQ(peer.rows("SELECT id, name FROM tx_pg_seen ORDER BY id"), "1|r1;2|two;3|r3;4|four");
      EXPECT_EQ(pgView(q), "1|r1;2|two;3|r3;4|four");
      EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
    }
  }
}

// A constraint checked at the commit refuses it: the driver's message, the former mode,
// and the rollback that follows restores the view and the database.
TEST(TranPostgres, DeferredConstraintFailsTheCommit) {
  REQUIRE_POSTGRES();
  ThreadErrors errors;
  Logon l(POSTGRES_DSN);
  ASSERT_NE(l.con, nullptr) << errors.lastText();
  Peer peer(POSTGRES_DSN);
  ASSERT_TRUE(peer.ok);
  for (uint16_t mode : {uint16_t(2), uint16_t(1)}) {
    SCOPED_TRACE(mode);
    Table t(l.con, "tx_pg_late",
            "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(300), "
            "CONSTRAINT tx_pg_late_name UNIQUE (name) DEFERRABLE INITIALLY DEFERRED",
            3);
    ASSERT_TRUE(t.ok) << errors.lastText();
    sql_qry* q = executedQuery(l.con, "SELECT id, name, note FROM tx_pg_late ORDER BY id", 3);
    ASSERT_TRUE(q) << errors.lastText();
    ASSERT_EQ(sqlReadToRowNum(q, 2147483647u), 0) << errors.lastText();
    ASSERT_EQ(cmgStartTransaction(l.con, mode), 0) << errors.lastText();
    uint32_t n = 0;
    ASSERT_EQ(sqlXFetch(q, 2), 0);
    ASSERT_EQ(setColumn(q, 1, "r1"), 0);  // the same name as row 1: checked at the end
    ASSERT_EQ(sqlUpdateRecord(q, &n), 0) << errors.lastText();
    EXPECT_EQ(pgView(q), "1|r1;2|r1;3|r3");
    errors.clear();
    EXPECT_EQ(cmgCommit(l.con), 1);
    EXPECT_NE(errors.lastText().find("tx_pg_late_name"), std::string::npos) << errors.lastText();
    EXPECT_EQ(l.con->transactionMode, mode);
    ASSERT_EQ(cmgRollback(l.con), 0) << errors.lastText();
    EXPECT_EQ(l.con->transactionMode, 0);
    EXPECT_EQ(pgView(q), "1|r1;2|r2;3|r3");
    EXPECT_EQ(peer.rows("SELECT id, name FROM tx_pg_late ORDER BY id"), "1|r1;2|r2;3|r3");
    EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
  }
}
