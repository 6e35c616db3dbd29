// Statement execution on real connections: the SQLite DSN (update counts, queries run
// now and directly, the parse and pending changes at re-execution, the catalogue's result
// sets and a query's table names and row condition), the PostgreSQL DSN (several results)
// and the scripted driver where neither can answer (preparing with one active statement,
// the database switch, the catalogue's name parts). The values that go into statements
// are sqlexec_params_test.cpp's.
#include "dbsql/bcvconvert.h"
#include "dbsql/cmgenv.h"
#include "dbsql/cmgpending.h"
#include "dbsql/sqlcatalog.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqlhstmt.h"
#include "dbsql/sqlmessages.h"
#include "dbsql/sqlparam.h"
#include "dbsql/sqlquery.h"
#include "dbsql/sqlscanner.h"
#include "dbutil/jxmemory.h"
#include "fake_driver.h"
#include "pg_support.h"
#include "sql_test_support.h"
#include "sqlexec_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

// --- execution

TEST(SqlExecute, UpdateCountFlagsAndFailures) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(exec(l.con, "CREATE TEMP TABLE counted(id INTEGER PRIMARY KEY, grp INTEGER)"));
  ASSERT_TRUE(exec(l.con, "INSERT INTO counted VALUES(1, 1), (2, 1), (3, 2), (4, 1)"));
  Query q(l.con, "UPDATE counted SET grp = grp + 10 WHERE grp = ?");
  ASSERT_EQ(q.status, 0);
  const int32_t one = 1, four = 4;
  ASSERT_EQ(sqlBindSetParam(q.q, 0, 0, &one, BCV_LONG, &four, 0), 0);
  q->flags |= SQLQ_COUNT_KNOWN | SQLQ_HANDLES_DROPPED | SQLQ_PARAMS_IN_PLACE;
  q->rowCount = 4;
  uint32_t rows = 0;
  ASSERT_EQ(sqlXExecute(q.q, &rows), 0) << errors.lastText();
  EXPECT_EQ(rows, 3u);
  EXPECT_EQ(q->rowsAffected, 3u);
  EXPECT_TRUE(q->flags & SQLQ_EXECUTED);
  EXPECT_FALSE(q->flags & (SQLQ_COUNT_KNOWN | SQLQ_HANDLES_DROPPED | SQLQ_PARAMS_IN_PLACE));
  EXPECT_EQ(q->rowCount, 0xFFFFFFFFu);
  // Again: nothing left with group 1.
  ASSERT_EQ(sqlXExecute(q.q, &rows), 0) << errors.lastText();
  EXPECT_EQ(rows, 0u);

  // A failed execution closes the cursor: the statement runs again with another value.
  Query ins(l.con, "INSERT INTO counted VALUES(?, 0)");
  int32_t id = 2;
  ASSERT_EQ(sqlBindSetParam(ins.q, 0, 1, &id, BCV_LONG, &four, 0), 0);
  errors.clear();
  EXPECT_EQ(sqlXExecute(ins.q, &rows), 1);
  EXPECT_TRUE(errors.last() == SQLMSG_DRIVER_ERROR || errors.last() == SQLMSG_DRIVER_NATIVE) << errors.last();
  id = 9;
  ASSERT_EQ(sqlXExecute(ins.q, &rows), 0) << errors.lastText();
  EXPECT_EQ(rows, 1u);
  EXPECT_EQ(scalar(l.con, "SELECT count(*) FROM counted"), "5");

  // A query: its columns described after execution, no rows counted.
  Query sel(l.con, "SELECT id, grp FROM counted WHERE id > ?");
  ASSERT_EQ(sqlBindSetParam(sel.q, 0, 0, &one, BCV_LONG, &four, 0), 0);
  ASSERT_EQ(sqlXExecute(sel.q, &rows), 0) << errors.lastText();
  EXPECT_EQ(rows, 0u);
  EXPECT_EQ(sel->columnCount, 2);
  EXPECT_TRUE(sel->flags & SQLQ_SINGLE_TABLE);
  ASSERT_EQ(sqlXExecute(sel.q, &rows), 0) << errors.lastText();  // the cursor closed first
}

TEST(SqlExecute, QueryNowAndDirect) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_EQ(sqlXExecDirect(l.con, "CREATE TEMP TABLE direct(a INTEGER)"), 0) << errors.lastText();
  const uint32_t statements = sqlHstmtCount(l.con);
  ASSERT_EQ(sqlXExecDirect(l.con, "INSERT INTO direct VALUES(1)"), 0) << errors.lastText();
  EXPECT_EQ(sqlXExecDirect(l.con, "INSERT INTO nowhere VALUES(1)"), 1);
  EXPECT_TRUE(errors.last() == SQLMSG_DRIVER_ERROR || errors.last() == SQLMSG_DRIVER_NATIVE) << errors.last();
  EXPECT_EQ(sqlHstmtCount(l.con), statements);
  Query q(l.con, "INSERT INTO direct VALUES(?)");
  const int32_t five = 5, four = 4;
  ASSERT_EQ(sqlBindSetParam(q.q, 0, 0, &five, BCV_LONG, &four, 0), 0);
  ASSERT_EQ(sqlQueryNow(q.q, nullptr), 0) << errors.lastText();
  EXPECT_TRUE(q->flags & SQLQ_EXECUTED);
  ASSERT_EQ(sqlQueryNow(q.q, "INSERT INTO direct VALUES(7)"), 0) << errors.lastText();
  ASSERT_EQ(sqlQueryNow(q.q, nullptr), 0) << errors.lastText();  // prepared again
  EXPECT_EQ(scalar(l.con, "SELECT group_concat(a, ',') FROM direct"), "1,5,7,5");
  EXPECT_EQ(sqlQueryNow(q.q, "INSERT INTO nowhere VALUES(1)"), 1);

  // The not-a-query choice from the statement-choice bits.
  struct Case {
    uint16_t bits;
    const char* text;
    short expected;
  } kCases[] = {{0, "UPDATE t SET a = 1", 0},  {0x400, "UPDATE t SET a = 1", 0},
                {0x800, "SELECT a FROM t", 1}, {0xC00, "  select\ta FROM t", 0},
                {0xC00, "SELECTa FROM t", 1},  {0xC00, "DELETE FROM t", 1},
                {0xC00, "SELECT", 1}};
  cmg_capabilities con{};
  for (const Case& c : kCases) {
    con.cursorOptions = c.bits;
    EXPECT_EQ(sqlNotAQuery(&con, c.text), c.expected) << c.bits << " " << c.text;
  }
  // A driver of capability flag 32 takes every statement as not a query once the second
  // choice bit is set; without choice bits, or with the first alone, nothing changes.
  struct DriverCase {
    uint32_t flagsB;
    uint16_t bits;
    const char* text;
    short expected;
  } kDriverCases[] = {
      {CMG_B_DRIVER_BIT4, 0xC00, "SELECT a FROM t", 1},
      {CMG_B_DRIVER_BIT4, 0x800, "SELECT a FROM t", 1},
      {CMG_B_DRIVER_BIT4, 0x400, "UPDATE t SET a = 1", 0},
      {CMG_B_DRIVER_BIT4, 0, "UPDATE t SET a = 1", 0},
      {CMG_B_DRIVER_BIT4 | CMG_B_DRIVER_BIT5 | CMG_B_DRIVER_BIT6, 0xC00, "select a from t", 1},
      {CMG_B_DRIVER_BIT5 | CMG_B_DRIVER_BIT6 | CMG_B_DRIVER_BIT3 | CMG_B_DRIVER_BIT7, 0xC00,
       "select a from t", 0},
      {CMG_B_DRIVER_BIT4, 0xC00 | 0x2100, "SELECT a FROM t", 1},
      {0, 0xC00 | 0x2100, "SELECT a FROM t", 0},
  };
  for (const DriverCase& c : kDriverCases) {
    con.flagsB = c.flagsB;
    con.cursorOptions = c.bits;
    EXPECT_EQ(sqlNotAQuery(&con, c.text), c.expected)
        << std::hex << c.flagsB << " " << c.bits << " " << c.text;
  }
}

// PostgreSQL as a driver of kind 5 that returns several results from one statement.
// A batch of statements goes to the driver as it is (the parser takes one statement).
void markParsed(sql_qry* q) { q->flags |= SQLQ_PARSED; }

struct PostgresSeveral {
  PostgresSeveral() : keys("OrvanelPostgres") {
    keys.set("JxDatabaseDriver", "5");
    keys.set("JxMultipleResults", "1");
  }
  OdbcIniKeys keys;
};

TEST(SqlExecute, SeveralResultsOnPostgres) {
  REQUIRE_POSTGRES();
  ThreadErrors errors;
  PostgresSeveral settings;
  Logon l(POSTGRES_DSN);
  ASSERT_TRUE(l.con) << errors.lastText();
  EXPECT_EQ(l.con->databaseKind, CMG_DB_SS);
  EXPECT_EQ(l.con->severalResults, 1);
  ASSERT_EQ(sqlXExecDirect(l.con, "CREATE TEMP TABLE several(id INTEGER, grp INTEGER)"), 0)
      << errors.lastText();
  ASSERT_EQ(sqlXExecDirect(l.con, "INSERT INTO several VALUES (1, 1), (2, 1), (3, 2)"), 0)
      << errors.lastText();
  {
    Query q(l.con, "UPDATE several SET grp = grp + 1 WHERE grp = 1; UPDATE several SET grp = 0 WHERE id = 3",
            0);
    ASSERT_EQ(q.status, 0);
    markParsed(q.q);
    uint32_t rows = 0;
    ASSERT_EQ(sqlXExecute(q.q, &rows), 0) << errors.lastText();
    EXPECT_EQ(rows, 3u);
  }
  {
    // An update count, then a result set: the loop ends on the result's columns.
    Query q(l.con, "UPDATE several SET grp = 5 WHERE id = 1; SELECT id, grp FROM several ORDER BY id", 0);
    ASSERT_EQ(q.status, 0);
    EXPECT_EQ(sqlXMoreResults(q.q), 1);
    EXPECT_EQ(errors.last(), 4524);
    markParsed(q.q);
    uint32_t rows = 0;
    ASSERT_EQ(sqlXExecute(q.q, &rows), 0) << errors.lastText();
    EXPECT_EQ(rows, 1u);
    EXPECT_EQ(q->columnCount, 2);
    // No further result.
    EXPECT_EQ(sqlXMoreResults(q.q), 1);
    EXPECT_EQ(errors.last(), SQLMSG_EOF);
  }
  {
    // Two result sets: the second described by sqlXMoreResults.
    Query q(l.con, "SELECT id FROM several; SELECT id, grp, id * 2 AS twice FROM several", 0);
    ASSERT_EQ(q.status, 0);
    markParsed(q.q);
    uint32_t rows = 0;
    ASSERT_EQ(sqlXExecute(q.q, &rows), 0) << errors.lastText();
    EXPECT_EQ(q->columnCount, 1);
    ASSERT_EQ(sqlXMoreResults(q.q), 0) << errors.lastText();
    EXPECT_EQ(q->columnCount, 3);
    EXPECT_EQ(sqlXMoreResults(q.q), 1);
    EXPECT_EQ(errors.last(), SQLMSG_EOF);
  }
}

// Fixed-length text of a kind 5 connection is described as variable-length text.
TEST(SqlExecute, KindFiveReadsFixedTextAsVariable) {
  REQUIRE_POSTGRES();
  ThreadErrors errors;
  for (bool kindFive : {false, true}) {
    SCOPED_TRACE(kindFive ? "kind 5" : "kind 19");
    OdbcIniKeys keys("OrvanelPostgres");
    if (kindFive) keys.set("JxDatabaseDriver", "5");
    Logon l(POSTGRES_DSN);
    ASSERT_TRUE(l.con) << errors.lastText();
    Query q(l.con, "SELECT c_char, c_varchar FROM alltypes");
    ASSERT_EQ(sqlSetupColumnInfo(q.q), 0) << errors.lastText();
    EXPECT_EQ(q->columns[0]->odbcType, SQL_CHAR);
    EXPECT_EQ(q->columns[0]->layerType, kindFive ? BCV_VARCHAR : BCV_CHAR);
    EXPECT_EQ(q->columns[1]->layerType, BCV_VARCHAR);
  }
}

// --- execution again: the parse, the pending changes

// The parse serves the first description of the result and is freed then; the WHERE
// split made from it stays with the query through later executions and copies.
TEST(SqlExecute, ParseFreedAfterTheFirstResultKeepsTheSplit) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  Query q(
      l.con,
      "SELECT c.name AS who, o.item FROM customers c, orders o WHERE c.cust_id = o.cust_id AND o.total > ?");
  ASSERT_EQ(q.status, 0) << errors.lastText();
  ASSERT_TRUE(q->parse);
  const int32_t ten = 10, four = 4;
  ASSERT_EQ(sqlBindSetParam(q.q, 0, 0, &ten, BCV_LONG, &four, 0), 0) << errors.lastText();
  uint32_t rows = 0;
  ASSERT_EQ(sqlXExecute(q.q, &rows), 0) << errors.lastText();
  EXPECT_EQ(q->parse, nullptr);
  EXPECT_TRUE(q->flags & SQLQ_PARSED);
  ASSERT_EQ(q->columnCount, 2);
  ASSERT_TRUE(q->joins);
  ASSERT_TRUE(q->restriction);
  const std::string joins = q->joins, restriction = q->restriction;
  EXPECT_NE(joins.find("cust_id"), std::string::npos) << joins;
  EXPECT_NE(restriction.find("total"), std::string::npos) << restriction;
  const std::string alias = q->columns[0]->alias ? q->columns[0]->alias : "";
  EXPECT_EQ(alias, "who");
  for (int again = 0; again < 2; ++again) {
    ASSERT_EQ(sqlXExecute(q.q, &rows), 0) << errors.lastText();
    ASSERT_TRUE(q->joins);
    ASSERT_TRUE(q->restriction);
    EXPECT_EQ(joins, q->joins);
    EXPECT_EQ(restriction, q->restriction);
    EXPECT_EQ(q->columns[0]->alias ? std::string(q->columns[0]->alias) : "", alias);
  }
  // A copy of the executed query runs with the same split.
  sql_qry* copy = nullptr;
  ASSERT_EQ(q->copy(&copy), 0) << errors.lastText();
  ASSERT_EQ(sqlBindSetParam(copy, 0, 0, &ten, BCV_LONG, &four, 0), 0) << errors.lastText();
  EXPECT_EQ(sqlXExecute(copy, &rows), 0) << errors.lastText();
  ASSERT_TRUE(copy->joins);
  EXPECT_EQ(joins, copy->joins);
  ASSERT_TRUE(copy->restriction);
  EXPECT_EQ(restriction, copy->restriction);
  EXPECT_EQ(sqlFreeQuery(copy), 0);
  // A statement without columns frees it too.
  ASSERT_TRUE(exec(l.con, "CREATE TEMP TABLE parsed(a INTEGER)"));
  Query ins(l.con, "INSERT INTO parsed VALUES(1)");
  ASSERT_TRUE(ins->parse);
  ASSERT_EQ(sqlXExecute(ins.q, &rows), 0) << errors.lastText();
  EXPECT_EQ(ins->parse, nullptr);
  ASSERT_EQ(sqlXExecute(ins.q, &rows), 0) << errors.lastText();
  EXPECT_EQ(scalar(l.con, "SELECT count(*) FROM parsed"), "2");
}

struct Received {
  sql_qry* query = nullptr;
  void* pending = nullptr;
  int calls = 0;
  JxStatus answer = 0;
  uint32_t rowsInLog = 0;
};
Received g_received;

JxStatus receivePending(cmg_capabilities*, sql_qry* q, void* pending) {
  ++g_received.calls;
  g_received.query = q;
  g_received.pending = pending;
  g_received.rowsInLog = q->rowsInLog;
  if (g_received.answer) sqlErrorById(SQLMSG_DRIVER_ERROR);
  return g_received.answer;
}

// The changes pending on a query's rows go to the receiver when the query runs again
// (before its rows are dropped); a refusal fails the execution and keeps them.
TEST(SqlExecute, PendingChangesHandedOverAtReExecution) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  g_received = Received();
  sqlSetPendingReceiver(receivePending);
  struct Restore {
    ~Restore() { sqlSetPendingReceiver(cmgReceivePending); }
  } restore;
  Query q(l.con, "SELECT id, label FROM numbered WHERE id < ?");
  const int32_t five = 5, four = 4;
  ASSERT_EQ(sqlBindSetParam(q.q, 0, 0, &five, BCV_LONG, &four, 0), 0) << errors.lastText();
  int changes = 0;
  q->pendingTree = &changes;
  uint32_t rows = 0;
  // The first execution has no old rows: nothing is handed over.
  ASSERT_EQ(sqlXExecute(q.q, &rows), 0) << errors.lastText();
  EXPECT_EQ(g_received.calls, 0);
  EXPECT_EQ(q->pendingTree, &changes);
  // Again: handed over while the old rows are still counted, then the rows dropped.
  q->rowsInLog = 3;
  q->currentRow = 2;
  ASSERT_EQ(sqlXExecute(q.q, &rows), 0) << errors.lastText();
  EXPECT_EQ(g_received.calls, 1);
  EXPECT_EQ(g_received.query, q.q);
  EXPECT_EQ(g_received.pending, &changes);
  EXPECT_EQ(g_received.rowsInLog, 3u);
  EXPECT_EQ(q->pendingTree, nullptr);
  EXPECT_EQ(q->rowsInLog, 0u);
  EXPECT_EQ(q->currentRow, 0xFFFFFFFFu);
  // Nothing pending: the receiver is not asked.
  ASSERT_EQ(sqlXExecute(q.q, &rows), 0) << errors.lastText();
  EXPECT_EQ(g_received.calls, 1);
  // Refused: the execution fails before anything is dropped, the list stays.
  q->pendingTree = &changes;
  q->rowsInLog = 3;
  g_received.answer = 1;
  errors.clear();
  EXPECT_EQ(sqlXExecute(q.q, &rows), 1);
  EXPECT_EQ(errors.last(), SQLMSG_DRIVER_ERROR);
  EXPECT_EQ(g_received.calls, 2);
  EXPECT_EQ(q->pendingTree, &changes);
  EXPECT_EQ(q->rowsInLog, 3u);
  EXPECT_EQ(sqlReExecute(q.q), 1);
  EXPECT_EQ(q->pendingTree, &changes);
  EXPECT_TRUE(q->hstmt);
  // sqlReExecute hands over the same way.
  g_received.answer = 0;
  ASSERT_EQ(sqlReExecute(q.q), 0) << errors.lastText();
  EXPECT_EQ(g_received.calls, 4);
  EXPECT_EQ(q->pendingTree, nullptr);
  // Without a receiver the list stays with the query.
  sqlSetPendingReceiver(nullptr);
  q->pendingTree = &changes;
  ASSERT_EQ(sqlXExecute(q.q, &rows), 0) << errors.lastText();
  EXPECT_EQ(g_received.calls, 4);
  EXPECT_EQ(q->pendingTree, &changes);
  q->pendingTree = nullptr;
}

// --- preparing on a driver with one active statement

// A query that may be edited by keys of several columns has the key columns of each of
// its tables chosen when it is prepared, while the connection is still free.
TEST(SqlPrepare, OneStatementDriverChoosesRowIdentifiers) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(exec(l.con, "CREATE TEMP TABLE blobs(id INTEGER, b BLOB)"));
  const uint32_t oneStatement = CMG_A_ONE_STATEMENT | CMG_A_ONE_CONNECTION;
  struct Case {
    bool oneStatementDriver;
    const char* keyText;
    bool readOnly;
    bool chosen;
  } kCases[] = {
      {true, "cust_id,order_id", false, true},
      {true, "cust_id", false, false},
      {true, nullptr, false, false},
      {true, "cust_id,order_id", true, false},
      {false, "cust_id,order_id", false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.oneStatementDriver << " " << (c.keyText ? c.keyText : "-") << " "
                                    << c.readOnly);
    Query q(l.con,
            "SELECT c.cust_id, c.name, o.order_id, o.item FROM customers c, orders o WHERE c.cust_id = "
            "o.cust_id");
    ASSERT_EQ(sqlSetupColumnInfo(q.q), 0) << errors.lastText();
    ASSERT_EQ(q->tableCount, 2);
    for (uint16_t i = 0; i < q->columnCount; ++i) q->columns[i]->flags &= ~SQLC_KEY;
    if (c.keyText) q->keyText = ramAllocStr(c.keyText);
    if (c.readOnly) q->flags |= SQLQ_READ_ONLY;
    if (c.oneStatementDriver) l.con->flagsA |= oneStatement;
    q->flags &= ~SQLQ_PREPARED;
    EXPECT_EQ(sqlXPrepare(q.q), 0) << errors.lastText();
    l.con->flagsA &= ~oneStatement;
    EXPECT_TRUE(q->flags & SQLQ_PREPARED);
    // The tables' primary keys are chosen, the other columns not.
    for (uint16_t i = 0; i < q->columnCount; ++i) {
      const std::string name = q->columns[i]->driverName ? q->columns[i]->driverName : "?";
      SCOPED_TRACE(name);
      EXPECT_EQ((q->columns[i]->flags & SQLC_KEY) != 0,
                c.chosen && (name == "cust_id" || name == "order_id"));
    }
    // Prepared on the driver: it runs.
    uint32_t rows = 0;
    EXPECT_EQ(sqlXExecute(q.q, &rows), 0) << errors.lastText();
  }
  // Given keys are kept as they are.
  {
    Query q(l.con, "SELECT cust_id, name FROM customers");
    ASSERT_EQ(sqlSetupColumnInfo(q.q), 0) << errors.lastText();
    q->columns[0]->flags &= ~SQLC_KEY;
    q->columns[1]->flags |= SQLC_KEY;
    q->flags = (q->flags | SQLQ_KEYS_GIVEN) & ~SQLQ_PREPARED;
    q->keyText = ramAllocStr("name,city");
    l.con->flagsA |= oneStatement;
    EXPECT_EQ(sqlXPrepare(q.q), 0) << errors.lastText();
    l.con->flagsA &= ~oneStatement;
    EXPECT_FALSE(q->columns[0]->flags & SQLC_KEY);
    EXPECT_TRUE(q->columns[1]->flags & SQLC_KEY);
  }
  // A table with no column usable as a key: 4506, and the query stays unprepared.
  {
    Query q(l.con, "SELECT b FROM blobs");
    ASSERT_EQ(sqlSetupColumnInfo(q.q), 0) << errors.lastText();
    q->flags &= ~SQLQ_PREPARED;
    q->keyText = ramAllocStr("id,b");
    l.con->flagsA |= oneStatement;
    errors.clear();
    EXPECT_EQ(sqlXPrepare(q.q), 1);
    l.con->flagsA &= ~oneStatement;
    EXPECT_EQ(errors.last(), 4506);
    EXPECT_FALSE(q->flags & SQLQ_PREPARED);
  }
  // Before its columns are described there is nothing to choose from.
  {
    Query q(l.con, "SELECT cust_id, name FROM customers");
    q->keyText = ramAllocStr("cust_id,name");
    l.con->flagsA |= oneStatement;
    EXPECT_EQ(sqlXPrepare(q.q), 0) << errors.lastText();
    l.con->flagsA &= ~oneStatement;
    EXPECT_EQ(q->columnCount, 0);
  }
}

// --- catalogue failures

TEST(SqlCatalog, TypeInfoFailureDropsTheHandle) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  // The profile reads the types at logon; afterwards a statement with an open result
  // keeps the driver of one active statement busy, so the type listing is refused.
  FakeDriver failing("typeinfobusy", "onestatement\nresult SELECT\ncolumns A:int\nrow 1\n");
  Logon l(failing.connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  SQLHSTMT busy = nullptr;
  ASSERT_EQ(SQLAllocStmt(l.con->hdbc, &busy), SQL_SUCCESS);
  ASSERT_EQ(SQLExecDirect(busy, (SQLCHAR*)"SELECT A", SQL_NTS), SQL_SUCCESS);
  const uint32_t before = sqlHstmtCount(l.con);
  const size_t frees = failing.count("SQLFreeStmt");
  SQLHSTMT h = reinterpret_cast<SQLHSTMT>(1);
  errors.clear();
  EXPECT_EQ(sqlOpenTypeInfo(l.con, &h), 1);
  EXPECT_EQ(h, nullptr);
  EXPECT_NE(errors.lastText().find("busy"), std::string::npos) << errors.lastText();
  EXPECT_EQ(sqlHstmtCount(l.con), before);
  EXPECT_EQ(failing.count("SQLFreeStmt"), frees + 1);
  SQLFreeStmt(busy, SQL_DROP);
}

// --- the database switch, on the scripted driver (neither real driver has "USE")

TEST(SqlUseDatabase, SwitchQuotesAndRefuses) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  OdbcIniKeys keys("OrvanelFake");
  keys.set("JxDatabaseDriver", "5");
  FakeDriver fake("usedb", "");
  Logon l(fake.connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_STREQ(l.con->databaseName, "main");
  struct Case {
    const char* name;
    JxStatus status;
    const char* sent;  // null: nothing sent
  } kCases[] = {
      {"", 0, nullptr},
      {nullptr, 0, nullptr},
      {"main", 0, nullptr},
      {"SALES", 0, "USE SALES"},
      {"SALES", 0, nullptr},          // now the current one
      {"sales", 0, "USE \"sales\""},  // lower case is not plain on this driver
      {"my db", 0, "USE \"my db\""},
      {"\"a\"; DROP TABLE t; \"b\"", 0, "USE \"\"\"a\"\"; DROP TABLE t; \"\"b\"\"\""},
      {"x\"; DROP TABLE t; --", 0, "USE \"x\"\"; DROP TABLE t; --\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name ? c.name : "(none)");
    const size_t before = fake.count("SQLExecDirect");
    EXPECT_EQ(sqlUseDatabase(l.con, c.name), c.status) << errors.lastText();
    std::vector<std::string> lines = fake.logLines("SQLExecDirect");
    if (!c.sent) {
      EXPECT_EQ(lines.size(), before);
    } else {
      ASSERT_EQ(lines.size(), before + 1);
      EXPECT_EQ(lines.back().substr(lines.back().size() - strlen(c.sent)), c.sent);
      EXPECT_STREQ(l.con->databaseName, c.name);
    }
  }
  // Without a quote character a name that needs quotes is refused before anything is sent.
  l.con->quoteChar = 0;
  const size_t before = fake.count("SQLExecDirect");
  EXPECT_EQ(sqlUseDatabase(l.con, "my db"), 1);
  EXPECT_EQ(errors.last(), SQLMSG_CANNOT_QUOTE);
  EXPECT_EQ(fake.count("SQLExecDirect"), before);
  EXPECT_STREQ(l.con->databaseName, "x\"; DROP TABLE t; --");
  // A driver of another kind without the switch: nothing.
  l.con->databaseKind = CMG_DB_OTHER;
  l.con->flagsB &= ~CMG_B_USE_STATEMENT;
  EXPECT_EQ(sqlUseDatabase(l.con, "other"), 0);
  EXPECT_EQ(fake.count("SQLExecDirect"), before);
}

// --- catalogue result sets

TEST(SqlCatalog, TypeInfoRows) {
  ThreadErrors errors;
  std::vector<std::string> dsns = {kSqlite};
  if (PostgresServer::available()) dsns.push_back(POSTGRES_DSN);
  for (const std::string& dsn : dsns) {
    SCOPED_TRACE(dsn);
    Logon l(dsn);
    ASSERT_TRUE(l.con) << errors.lastText();
    const uint32_t statements = sqlHstmtCount(l.con);
    SQLHSTMT h = nullptr;
    ASSERT_EQ(sqlOpenTypeInfo(l.con, &h), 0) << errors.lastText();
    ASSERT_TRUE(h);
    char name[128];
    SQLLEN length = sizeof name;
    int16_t type = 0;
    SQLLEN typeLength = sizeof type;
    ASSERT_EQ(sqlInfoBindCol(l.con, h, 1, SQL_C_CHAR, name, &length), 0) << errors.lastText();
    ASSERT_EQ(sqlInfoBindCol(l.con, h, 2, SQL_C_SHORT, &type, &typeLength), 0) << errors.lastText();
    int rows = 0;
    bool integer = false, varchar = false;
    SQLRETURN rc;
    while ((rc = sqlInfoFetch(l.con, h)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
      ++rows;
      integer |= type == SQL_INTEGER;
      varchar |= type == SQL_VARCHAR && length > 0;
    }
    EXPECT_EQ(rc, SQL_NO_DATA_FOUND);
    EXPECT_GT(rows, 5);
    EXPECT_TRUE(integer);
    EXPECT_TRUE(varchar);
    EXPECT_EQ(sqlInfoClose(l.con, h), 0);
    EXPECT_EQ(sqlHstmtCount(l.con), statements);
  }
}

TEST(SqlCatalog, ColumnsOnSqlite) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  SQLHSTMT h = nullptr;
  ASSERT_EQ(sqlOpenColumns(l.con, &h, 0, "numbered"), 0) << errors.lastText();
  char name[80];
  SQLLEN length = sizeof name;
  ASSERT_EQ(sqlInfoBindCol(l.con, h, 4, SQL_C_CHAR, name, &length), 0);
  std::string names;
  while (sqlInfoFetch(l.con, h) == SQL_SUCCESS) names += std::string(name) + " ";
  EXPECT_EQ(names, "id label amount ");
  EXPECT_EQ(sqlInfoClose(l.con, h), 0);
  // The handle is dropped on a failure.
  const uint32_t statements = sqlHstmtCount(l.con);
  EXPECT_EQ(sqlOpenColumns(l.con, &h, 0, "a.b.c.d"), 1);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(sqlHstmtCount(l.con), statements);
}

TEST(SqlCatalog, ColumnsPassOnlyTheGivenParts) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  FakeDriver fake("columns", "return SQLColumns:x -1 S1000 0 never\n");
  Logon l(fake.connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  struct Case {
    const char* table;
    bool files;
    const char* logged;
  } kCases[] = {
      {"orders", false, "- - orders -"},
      {"sales.orders", false, "- sales orders -"},
      {"db.sales.orders", false, "db sales orders -"},
      {"\"my.db\".sales.\"a \"\"b\"\"\"", false, "my.db sales a \"b\" -"},
      {"orders.csv", true, "- - orders -"},
      {"data.v2/orders.csv", true, "- - data.v2/orders -"},
      {"noext", true, "- - noext -"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.table);
    if (c.files)
      l.con->flagsA |= CMG_A_FILE_DRIVER;
    else
      l.con->flagsA &= ~CMG_A_FILE_DRIVER;
    SQLHSTMT h = nullptr;
    ASSERT_EQ(sqlOpenColumns(l.con, &h, 0, c.table), 0) << errors.lastText();
    EXPECT_EQ(sqlInfoClose(l.con, h), 0);
    std::vector<std::string> lines = fake.logLines("SQLColumns");
    ASSERT_FALSE(lines.empty());
    const std::string& last = lines.back();
    EXPECT_EQ(last.substr(last.size() - strlen(c.logged)), c.logged) << last;
  }
  // Asked to, a kind 5 connection switches to the database part first (quoted by the
  // connection's rules); a bare table name switches nothing.
  l.con->flagsA &= ~CMG_A_FILE_DRIVER;
  l.con->databaseKind = CMG_DB_SS;
  SQLHSTMT s = nullptr;
  ASSERT_EQ(sqlOpenColumns(l.con, &s, 1, "orders"), 0) << errors.lastText();
  EXPECT_EQ(sqlInfoClose(l.con, s), 0);
  EXPECT_EQ(fake.count("SQLExecDirect"), 0u);
  ASSERT_EQ(sqlOpenColumns(l.con, &s, 1, "ARCHIVE.sales.orders"), 0) << errors.lastText();
  EXPECT_EQ(sqlInfoClose(l.con, s), 0);
  std::vector<std::string> use = fake.logLines("SQLExecDirect");
  ASSERT_EQ(use.size(), 1u);
  EXPECT_EQ(use[0].substr(use[0].size() - 11), "USE ARCHIVE");
  EXPECT_STREQ(l.con->databaseName, "ARCHIVE");
  // A driver failure drops the handle.
  const uint32_t statements = sqlHstmtCount(l.con);
  FakeDriver failing("columnsfail", "return SQLColumns -1 S1000 0 refused\n");
  Logon f(failing.connect());
  ASSERT_TRUE(f.con) << errors.lastText();
  const uint32_t before = sqlHstmtCount(f.con);
  const size_t frees = failing.count("SQLFreeStmt");
  SQLHSTMT h = nullptr;
  EXPECT_EQ(sqlOpenColumns(f.con, &h, 0, "orders"), 1);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(sqlHstmtCount(f.con), before);
  EXPECT_EQ(failing.count("SQLFreeStmt"), frees + 1);

  EXPECT_EQ(sqlHstmtCount(l.con), statements);
}

// --- names of a query's tables

TEST(SqlNames, OneAndTwoTablesCachedAndTheFallback) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  auto columns = [](const SqlTableEntry& e) {
    std::string out;
    for (const char* c = e.columns; *c; c += strlen(c) + 1) out += std::string(c) + " ";
    return out;
  };
  for (bool catalogue : {true, false}) {
    SCOPED_TRACE(catalogue ? "catalogue" : "described");
    if (catalogue)
      l.con->flagsB &= ~CMG_B_NO_SQL_COLUMNS;
    else
      l.con->flagsB |= CMG_B_NO_SQL_COLUMNS;
    {
      Query q(l.con, "SELECT * FROM numbered");
      SqlTableList* list = nullptr;
      ASSERT_EQ(sqlNames(q.q, &list), 0) << errors.lastText();
      ASSERT_EQ(list->count, 1);
      EXPECT_STREQ(list->entries[0].name, "numbered");
      EXPECT_EQ(list->entries[0].alias, nullptr);
      EXPECT_EQ(columns(list->entries[0]), "id label amount ");
      SqlTableList* again = nullptr;
      ASSERT_EQ(sqlNames(q.q, &again), 0);
      EXPECT_EQ(again, list);
    }
    {
      Query q(l.con, "SELECT c.name, o.item FROM customers c, orders o WHERE c.cust_id = o.cust_id");
      SqlTableList* list = nullptr;
      ASSERT_EQ(sqlNames(q.q, &list), 0) << errors.lastText();
      ASSERT_EQ(list->count, 2);
      EXPECT_STREQ(list->entries[0].name, "customers");
      EXPECT_STREQ(list->entries[0].alias, "c");
      EXPECT_EQ(columns(list->entries[0]), "cust_id name city ");
      EXPECT_STREQ(list->entries[1].name, "orders");
      EXPECT_STREQ(list->entries[1].alias, "o");
      EXPECT_NE(columns(list->entries[1]).find("order_id cust_id "), std::string::npos);
    }
    {
      Query q(l.con, "DELETE FROM numbered WHERE id = 0");
      SqlTableList* list = nullptr;
      ASSERT_EQ(sqlNames(q.q, &list), 0);
      EXPECT_EQ(list->count, 0);
    }
  }
  {
    // A table the driver does not know fails, with nothing kept.
    Query q(l.con, "SELECT * FROM missing_table");
    SqlTableList* list = nullptr;
    EXPECT_EQ(sqlNames(q.q, &list), 1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(q->names, nullptr);
  }
}

// --- the condition of the current row, with values the test puts into the buffers

TEST(SqlUniqueWhere, KeyTermsOverTwoTables) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  Query q(l.con,
          "SELECT c.cust_id, c.name, o.order_id FROM customers c, orders o WHERE c.cust_id = o.cust_id");
  ASSERT_EQ(sqlSetupColumnInfo(q.q), 0) << errors.lastText();
  ASSERT_EQ(q->tableCount, 2);
  sql_qry_fld* id = q->columns[0];
  sql_qry_fld* name = q->columns[1];
  sql_qry_fld* order = q->columns[2];
  for (sql_qry_fld* f : {id, name, order}) f->flags &= ~SQLC_KEY;
  id->flags |= SQLC_KEY;
  name->flags |= SQLC_KEY;
  order->flags |= SQLC_KEY;
  const int32_t seven = 7, twelve = 12;
  memcpy(id->value, &seven, 4);
  id->valueLength = 4;
  memcpy(name->value, "O'Brien", 7);
  name->valueLength = 7;
  memcpy(order->value, &twelve, 4);
  order->valueLength = 4;
  char* text = nullptr;
  ASSERT_EQ(sqlUniqueWhere(q.q, &text), 0) << errors.lastText();
  const std::string quote(1, static_cast<char>(l.con->quoteChar));
  EXPECT_EQ(std::string(text), "customers." + quote + "cust_id" + quote + " = 7 AND customers." + quote +
                                   "name" + quote + " = 'O''Brien' AND orders." + quote + "order_id" + quote +
                                   " = 12");
  ramFree(text);
  // A NULL key value: IS NULL, never "= NULL".
  name->valueLength = SQL_NULL_DATA;
  ASSERT_EQ(sqlUniqueWhere(q.q, &text), 0) << errors.lastText();
  EXPECT_NE(std::string(text).find("name" + quote + " IS NULL AND"), std::string::npos) << text;
  EXPECT_EQ(std::string(text).find("= NULL"), std::string::npos);
  ramFree(text);
}

}  // namespace
