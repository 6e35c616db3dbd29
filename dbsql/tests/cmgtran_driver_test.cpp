// Transactions as the driver sees them: on the scripted driver the calls in order
// (autocommit off, SQLTransact, autocommit on), a driver without transactions and the
// driver's errors; on PostgreSQL what a second connection sees before and after the
// commit at two isolation levels, and a commit the database refuses at its end.
#include "dbsql/cmgtran.h"
#include "dbsql/cmgdriveropt.h"
#include "dbsql/cmgenv.h"
#include "dbsql/sqlhstmt.h"
#include "dbsql/sqllock.h"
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

#include <algorithm>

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

// --- the journal, the queries and the connection as the scripted driver sees them

namespace {

// A row of T read again by its key, as a write's check reads it.
const char* const kRowOfTByKey =
    "result SELECT A,B FROM T WHERE\n"
    "columns A:text B:int\n"
    "keyed B\n"
    "row x | 1\n"
    "row y | 2\n";

// A table T of two rows with B as the driver's row identifier, and the writes each
// touching one row unless the case scripts otherwise.
const std::string kRowsOfT = std::string(
                                 "result SELECT A, B FROM T\n"
                                 "columns A:text B:int\n"
                                 "row x | 1\n"
                                 "row y | 2\n"
                                 "result SPECIALCOLUMNS\n"
                                 "columns SCOPE:short COLUMN_NAME:text DATA_TYPE:short\n"
                                 "row 2 | B | 4\n") +
                             kRowOfTByKey;

// The query's rows, "A|B" joined by ";".
std::string viewOfT(sql_qry* q) {
  uint32_t n = 0;
  if (sqlFinishEdit(q) || sqlNumRowsRead(q, &n)) return "<count>";
  std::string out;
  for (uint32_t r = 1; r <= n; ++r) {
    if (sqlXFetch(q, r)) return "<fetch>";
    int32_t b = 0;
    if (q->columns[1]->valueLength == 4) memcpy(&b, q->columns[1]->value, 4);
    out += (out.empty() ? "" : ";") + columnText(q, 0) + "|" + std::to_string(b);
  }
  return out;
}

JxStatus updateA(sql_qry* q, uint32_t row, const std::string& a) {
  uint32_t n = 0;
  return sqlXFetch(q, row) || setColumn(q, 0, a) || sqlUpdateRecord(q, &n);
}

JxStatus insertRow(sql_qry* q, uint32_t row, const std::string& a, int32_t b) {
  uint32_t n = 0;
  return sqlOpenSlot(q, row) || setColumn(q, 0, a) || setColumn(q, 1, b) || sqlUpdateRecord(q, &n);
}

// "dbcN" of the log's last line that holds text.
std::string connectionOf(const FakeDriver& fake, const std::string& text) {
  const std::vector<std::string> lines = fake.logLines(text);
  return lines.empty() ? "<none>" : lines.back().substr(0, lines.back().find(' '));
}

}  // namespace

// The kept changes cannot all be written at commit (the database takes the update and
// refuses the insert): the write's error and 2121 in the list, the database rolled
// back, nothing committed, the transaction still open with its changes until the
// rollback takes them back.
TEST(TranDriver, JournalWriteFailureCommitsNothing) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  FakeDriver fake("tran_write_fails", std::string(kRowsOfT) + "rowcount UPDATE 1\nrowcount INSERT 0\n");
  Logon l(fake.connect());
  ASSERT_NE(l.con, nullptr) << errors.lastText();
  sql_qry* q = executedQuery(l.con, "SELECT A, B FROM T", 3);
  ASSERT_TRUE(q) << errors.lastText();
  ASSERT_EQ(sqlReadToRowNum(q, 2147483647u), 0) << errors.lastText();
  for (uint16_t mode : {uint16_t(1), uint16_t(6)}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(cmgStartTransaction(l.con, mode), 0) << errors.lastText();
    ASSERT_EQ(updateA(q, 1, "changed"), 0) << errors.lastText();
    ASSERT_EQ(insertRow(q, 3, "z", 3), 0) << errors.lastText();
    EXPECT_EQ(viewOfT(q), "changed|1;y|2;z|3");
    const size_t from = fake.log().size();
    errors.clear();
    EXPECT_EQ(cmgCommit(l.con), 1);
    const std::vector<unsigned short> got = errors.numbers();
    ASSERT_GE(got.size(), 2u) << errors.lastText();
    EXPECT_EQ(got.back(), SQLMSG_NOTHING_COMMITTED);
    EXPECT_EQ(std::count(got.begin(), got.end(), 4511), 1) << errors.lastText();  // the refused insert
    EXPECT_EQ(transactionCalls(fake, from), std::vector<std::string>{"SQLTransact rollback"});
    EXPECT_EQ(l.con->transactionMode, mode);
    EXPECT_EQ(viewOfT(q), "changed|1;y|2;z|3");
    ASSERT_EQ(cmgRollback(l.con), 0) << errors.lastText();
    EXPECT_EQ(l.con->transactionMode, 0);
    EXPECT_EQ(viewOfT(q), "x|1;y|2");
    EXPECT_EQ(transactionCalls(fake, from),
              (std::vector<std::string>{"SQLTransact rollback", "SQLTransact rollback",
                                        "SQLSetConnectOption 102 1"}));
  }
  EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
}

namespace {

// The log's lines written after `from` bytes that hold text.
size_t linesAfter(const FakeDriver& fake, size_t from, const std::string& text) {
  const std::string tail = fake.log().substr(from);
  size_t n = 0;
  for (size_t at = tail.find(text); at != std::string::npos; at = tail.find(text, at + 1)) ++n;
  return n;
}

// A transaction of a mode on the scripted driver, with two kept changes of T: row 1's A
// changed and the row z|3 inserted. answers: the script's lines for the commit.
struct TwoKeptChanges {
  TwoKeptChanges(const std::string& name, uint16_t mode, const char* answers)
      : fake(name,
             std::string(kRowsOfT) + "info 46 short 0\nrowcount UPDATE 1\nrowcount INSERT 1\n" + answers),
        l(fake.connect()) {
    if (!l.con) return;
    // Transactions are switched on by hand after the logon, whose profile would otherwise
    // commit through the refusal.
    l.con->flagsB |= CMG_B_TRANSACTIONS;
    q = executedQuery(l.con, "SELECT A, B FROM T", 3);
    ok = q && sqlReadToRowNum(q, 2147483647u) == 0 && cmgStartTransaction(l.con, mode) == 0 &&
         updateA(q, 1, "changed") == 0 && insertRow(q, 3, "z", 3) == 0;
  }
  ~TwoKeptChanges() {
    if (q) {
      EXPECT_EQ(sqlClose(q), 0);
    }
  }
  FakeDriver fake;
  Logon l;
  sql_qry* q = nullptr;
  bool ok = false;
};

// A retried commit of modes 1 and 6 that succeeded: both kept changes went to the
// database again (their values are sent anew), with these transaction calls.
void expectBothSentAgain(const TwoKeptChanges& t, size_t from, const std::vector<std::string>& calls) {
  EXPECT_GE(linesAfter(t.fake, from, "'changed'"), 1u) << t.fake.log().substr(from);
  EXPECT_GE(linesAfter(t.fake, from, "'z'"), 1u) << t.fake.log().substr(from);
  EXPECT_EQ(transactionCalls(t.fake, from), calls);
  EXPECT_EQ(t.l.con->transactionMode, 0);
  EXPECT_EQ(viewOfT(t.q), "changed|1;y|2;z|3");
}

}  // namespace

// The driver refuses the first commit: the database rolled back, 2121 after the
// driver's message, the mode kept. Modes 1 and 6 send every kept change again at the
// retry (the log shows the values sent anew); mode 2 wrote its changes at once and the database lost them, so
// commits are refused (2125, nothing sent) until cmgRollback takes them back from the view too.
TEST(TranRetry, ScriptedCommitRefusedOnce) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  for (uint16_t mode : {uint16_t(1), uint16_t(2), uint16_t(6)}) {
    SCOPED_TRACE(mode);
    TwoKeptChanges t("tran_retry_" + std::to_string(mode), mode,
                     "once SQLTransact -1 40001 0 [fake] could not serialize\n");
    ASSERT_TRUE(t.ok) << errors.lastText();
    FakeDriver& fake = t.fake;
    cmg_capabilities* con = t.l.con;
    size_t from = fake.log().size();
    errors.clear();
    EXPECT_EQ(cmgCommit(con), 1);
    ASSERT_FALSE(errors.numbers().empty());
    EXPECT_EQ(errors.numbers().back(), SQLMSG_NOTHING_COMMITTED);
    EXPECT_NE(errors.text().find("could not serialize"), std::string::npos) << errors.text();
    EXPECT_EQ(
        transactionCalls(fake, from),
        (std::vector<std::string>{"SQLTransact commit", "SQLTransact scripted -1", "SQLTransact rollback"}));
    EXPECT_EQ(con->transactionMode, mode);
    EXPECT_EQ(viewOfT(t.q), "changed|1;y|2;z|3");
    from = fake.log().size();
    errors.clear();
    if (mode == CMGTX_WRITTEN) {
      EXPECT_EQ(cmgCommit(con), 1);
      EXPECT_EQ(errors.numbers(), std::vector<unsigned short>{SQLMSG_ROLLBACK_FIRST});
      EXPECT_EQ(fake.log().size(), from) << fake.log().substr(from);
      ASSERT_EQ(cmgRollback(con), 0) << errors.lastText();
      EXPECT_EQ(viewOfT(t.q), "x|1;y|2");
      // A new transaction commits as any other.
      ASSERT_EQ(cmgStartTransaction(con, mode), 0) << errors.lastText();
      EXPECT_EQ(cmgCommit(con), 0) << errors.lastText();
    } else {
      ASSERT_EQ(cmgCommit(con), 0) << errors.lastText();
      expectBothSentAgain(t, from, {"SQLTransact commit", "SQLSetConnectOption 102 1"});
    }
  }
}

// The driver refuses the commit and then the rollback that should take the transaction
// back: what the database holds of it is not known. The retry rolls back first and
// then, in modes 1 and 6, sends every kept change again (none counts as written from
// the failed try); mode 2 has nothing to send them from and refuses until cmgRollback.
TEST(CmgTran, RetryAfterAFailedRollbackWritesEverything) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  for (uint16_t mode : {uint16_t(1), uint16_t(6), uint16_t(2)}) {
    SCOPED_TRACE(mode);
    TwoKeptChanges t("tran_rollback_fails_" + std::to_string(mode), mode,
                     "nth 1 SQLTransact -1 40001 0 [fake] could not serialize\n"
                     "nth 2 SQLTransact -1 08S01 0 [fake] communication link failure\n");
    ASSERT_TRUE(t.ok) << errors.lastText();
    cmg_capabilities* con = t.l.con;
    size_t from = t.fake.log().size();
    errors.clear();
    EXPECT_EQ(cmgCommit(con), 1);
    EXPECT_NE(errors.text().find("communication link failure"), std::string::npos) << errors.text();
    EXPECT_EQ(transactionCalls(t.fake, from),
              (std::vector<std::string>{"SQLTransact commit", "SQLTransact scripted -1",
                                        "SQLTransact rollback", "SQLTransact scripted -1"}));
    EXPECT_EQ(con->transactionMode, mode);
    EXPECT_EQ(viewOfT(t.q), "changed|1;y|2;z|3");
    from = t.fake.log().size();
    errors.clear();
    if (mode == CMGTX_WRITTEN) {
      EXPECT_EQ(cmgCommit(con), 1);
      EXPECT_EQ(errors.numbers(), std::vector<unsigned short>{SQLMSG_ROLLBACK_FIRST});
      EXPECT_EQ(transactionCalls(t.fake, from), std::vector<std::string>{"SQLTransact rollback"});
      EXPECT_EQ(linesAfter(t.fake, from, "'changed'"), 0u) << t.fake.log().substr(from);
      ASSERT_EQ(cmgRollback(con), 0) << errors.lastText();
      EXPECT_EQ(viewOfT(t.q), "x|1;y|2");
    } else {
      ASSERT_EQ(cmgCommit(con), 0) << errors.lastText();
      expectBothSentAgain(t, from, {"SQLTransact rollback", "SQLTransact commit", "SQLSetConnectOption 102 1"});
    }
  }
}

// Every query of the connection is told of the end: the statements the driver closes at
// commit (or at rollback) are dropped, the rows it locked are let go, and after a
// rollback it has no current row.
TEST(TranDriver, EveryQueryIsToldOfTheEnd) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  FakeDriver fake("tran_told", std::string(kRowsOfT) +
                                   "result SELECT A,B\ncolumns A:text B:int\nrow x | 1\n"
                                   "rowcount UPDATE 1\n" + kRowOfTByKey);
  Logon l(fake.connect());
  ASSERT_NE(l.con, nullptr) << errors.lastText();
  l.con->flagsB &= ~(CMG_B_SET_POS | CMG_B_LOCK_DURATION1 | CMG_B_LOCK_DURATION2 | CMG_B_HOLDLOCK);
  l.con->flagsA &= ~CMG_A_RANDOM_FETCH;
  cmgSetLockOptions(l.con, CMG_LOCK_COMPARE);
  struct Case {
    const char* name;
    uint32_t closes;  // what the driver closes
    bool commit;
    bool dropped;
  } cases[] = {
      {"commit closes", CMG_A_COMMIT_CLOSES, true, true},
      {"commit keeps", CMG_A_ROLLBACK_CLOSES, true, false},
      {"rollback closes", CMG_A_ROLLBACK_CLOSES, false, true},
      {"rollback keeps", CMG_A_COMMIT_CLOSES, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    l.con->flagsA = (l.con->flagsA & ~(CMG_A_COMMIT_CLOSES | CMG_A_ROLLBACK_CLOSES)) | c.closes;
    sql_qry* a = executedQuery(l.con, "SELECT A, B FROM T", 3);
    sql_qry* b = executedQuery(l.con, "SELECT A, B FROM T", 3);
    ASSERT_TRUE(a && b) << errors.lastText();
    // Both read their two rows into the log without reaching the end: the cursors stay.
    for (sql_qry* q : {a, b}) {
      ASSERT_EQ(sqlXFetch(q, 2), 0) << errors.lastText();
      ASSERT_NE(q->hstmt, nullptr);
    }
    ASSERT_EQ(cmgStartTransaction(l.con, c.commit ? 3 : 6), 0) << errors.lastText();
    ASSERT_EQ(sqlXFetch(a, 1), 0) << errors.lastText();
    uint16_t code = 0;
    ASSERT_EQ(sqlLockRecord(a, &code), 0) << errors.lastText();
    ASSERT_EQ(code, SQLLOCK_LOCKED);
    ASSERT_EQ(sqlLockCount(a, 1), 1u);
    ASSERT_EQ(updateA(b, 2, "deux"), 0) << errors.lastText();
    ASSERT_EQ(c.commit ? cmgCommit(l.con) : cmgRollback(l.con), 0) << errors.lastText();
    EXPECT_EQ(sqlLockCount(a, 1), 0u);
    for (sql_qry* q : {a, b}) {
      EXPECT_EQ(q->hstmt == nullptr, c.dropped);
      if (!c.commit) {
        EXPECT_EQ(q->currentRow, 0u);
      }
      // The rows read stay in the row log either way.
      std::string rows;
      for (uint32_t r = 1; r <= 2; ++r) {
        EXPECT_EQ(sqlXFetch(q, r), 0) << errors.lastText();
        rows += (r > 1 ? ";" : "") + columnText(q, 0);
      }
      EXPECT_EQ(rows, c.commit && q == b ? "x;deux" : "x;y");
    }
    EXPECT_EQ(sqlClose(a), 0) << errors.lastText();
    EXPECT_EQ(sqlClose(b), 0) << errors.lastText();
  }
}

// On a driver with one active statement per connection the transaction has a
// connection of its own: the query's open cursor stays on the connection it had, the
// edits run where autocommit was switched off, and the end gives the connection back
// as the spare.
TEST(TranDriver, OneStatementDriverGetsAConnectionForTheTransaction) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  FakeDriver fake("tran_one_statement",
                  std::string("info 1 short 1\nonestatement\n") + kRowsOfT + "rowcount UPDATE 1\nrowcount INSERT 1\n");
  Logon l(fake.connect());
  ASSERT_NE(l.con, nullptr) << errors.lastText();
  ASSERT_TRUE(sqlSingleStatementMode(l.con));
  sql_qry* q = executedQuery(l.con, "SELECT A, B FROM T", 3);
  ASSERT_TRUE(q) << errors.lastText();
  ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();  // its cursor stays open
  const std::string cursor = connectionOf(fake, "SQLExecute");
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    ASSERT_EQ(cmgStartTransaction(l.con, 3), 0) << errors.lastText();
    const std::string tx = connectionOf(fake, "SQLSetConnectOption 102 0");
    EXPECT_NE(tx, cursor);
    ASSERT_EQ(updateA(q, 1, commit ? "un" : "one"), 0) << errors.lastText();
    EXPECT_EQ(connectionOf(fake, "SQLPrepare"), tx) << fake.log();
    ASSERT_EQ(commit ? cmgCommit(l.con) : cmgRollback(l.con), 0) << errors.lastText();
    EXPECT_EQ(connectionOf(fake, "SQLTransact"), tx);
    EXPECT_EQ(connectionOf(fake, "SQLSetConnectOption 102 1"), tx);
    EXPECT_EQ(l.con->spareHdbc, l.con->hdbc);
  }
  EXPECT_EQ(fake.count(" refused: "), 0u) << fake.log();
  EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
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
    for (uint16_t mode : {uint16_t(1), uint16_t(3), uint16_t(6)}) {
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

// A constraint checked at the commit refuses it: the driver's message, then 2121, the
// former mode, and the rollback that follows restores the view and the database.
TEST(TranPostgres, DeferredConstraintFailsTheCommit) {
  REQUIRE_POSTGRES();
  ThreadErrors errors;
  Logon l(POSTGRES_DSN);
  ASSERT_NE(l.con, nullptr) << errors.lastText();
  Peer peer(POSTGRES_DSN);
  ASSERT_TRUE(peer.ok);
  for (uint16_t mode : {uint16_t(2), uint16_t(1), uint16_t(6)}) {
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
    EXPECT_NE(errors.text().find("tx_pg_late_name"), std::string::npos) << errors.text();
    EXPECT_EQ(errors.last(), SQLMSG_NOTHING_COMMITTED);
    EXPECT_EQ(l.con->transactionMode, mode);
    ASSERT_EQ(cmgRollback(l.con), 0) << errors.lastText();
    EXPECT_EQ(l.con->transactionMode, 0);
    EXPECT_EQ(pgView(q), "1|r1;2|r2;3|r3");
    EXPECT_EQ(peer.rows("SELECT id, name FROM tx_pg_late ORDER BY id"), "1|r1;2|r2;3|r3");
    EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
  }
}

// A deferred foreign key to a parent nobody has yet refuses the commit; the peer adds
// the parent; the retry commits every change in modes 1 and 6, and is refused in mode 2
// (whose insert the database took back) until cmgRollback.
TEST(TranRetry, PostgresParentAddedBetween) {
  REQUIRE_POSTGRES();
  ThreadErrors errors;
  Logon l(POSTGRES_DSN);
  ASSERT_NE(l.con, nullptr) << errors.lastText();
  Peer peer(POSTGRES_DSN);
  ASSERT_TRUE(peer.ok);
  for (uint16_t mode : {uint16_t(1), uint16_t(2), uint16_t(6)}) {
    SCOPED_TRACE(mode);
    Table parent(l.con, "tx_pg_parent",
                 "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL UNIQUE, note VARCHAR(300)", 0);
    Table child(l.con, "tx_pg_child",
                "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(300), "
                "CONSTRAINT tx_pg_child_parent FOREIGN KEY (note) REFERENCES tx_pg_parent(name) "
                "DEFERRABLE INITIALLY DEFERRED",
                3);
    ASSERT_TRUE(parent.ok && child.ok) << errors.lastText();
    sql_qry* q = executedQuery(l.con, "SELECT id, name, note FROM tx_pg_child ORDER BY id", 3);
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
    ASSERT_EQ(setColumn(q, 2, "p9"), 0);
    ASSERT_EQ(sqlUpdateRecord(q, &n), 0) << errors.lastText();
    errors.clear();
    EXPECT_EQ(cmgCommit(l.con), 1);
    EXPECT_NE(errors.text().find("tx_pg_child_parent"), std::string::npos) << errors.text();
    ASSERT_FALSE(errors.numbers().empty());
    EXPECT_EQ(errors.numbers().back(), SQLMSG_NOTHING_COMMITTED);
    EXPECT_EQ(l.con->transactionMode, mode);
    EXPECT_EQ(peer.rows("SELECT id, name FROM tx_pg_child ORDER BY id"), "1|r1;2|r2;3|r3");
    peer.rows("INSERT INTO tx_pg_parent VALUES(9, 'p9', NULL)");
    errors.clear();
    if (mode == CMGTX_WRITTEN) {
      EXPECT_EQ(cmgCommit(l.con), 1);
      EXPECT_EQ(errors.numbers(), std::vector<unsigned short>{SQLMSG_ROLLBACK_FIRST});
      ASSERT_EQ(cmgRollback(l.con), 0) << errors.lastText();
      EXPECT_EQ(pgView(q), "1|r1;2|r2;3|r3");
      EXPECT_EQ(peer.rows("SELECT id, name FROM tx_pg_child ORDER BY id"), "1|r1;2|r2;3|r3");
    } else {
      ASSERT_EQ(cmgCommit(l.con), 0) << errors.lastText();
      EXPECT_EQ(l.con->transactionMode, 0);
      EXPECT_EQ(pgView(q), "1|r1;2|two;3|r3;4|four");
      EXPECT_EQ(peer.rows("SELECT id, name, note FROM tx_pg_child ORDER BY id"),
                "1|r1|NULL;2|two|NULL;3|r3|NULL;4|four|p9");
    }
    EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
  }
}
