// Shared by the transaction tests on the SQLite DSN: a database file of the process's
// own, the fixture with its queries (with a row log, or without one over a static
// scrollable cursor), their views read both ways, edits, and what a second connection
// sees.
#pragma once

#include "dbsql/cmgtran.h"
#include "dbsql/cmgpending.h"
#include "dbsql/cmgdriver.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlfetch.h"
#include "pending_support.h"
#include "sql_query_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

// One per process, shared by the test files of the executable.
inline const char* tranDsn() {
  // A commit needs every other connection's reading to end first, and the suite's other
  // tests read the DSN's shared file at the same time, for as long as they like.
  static testkit::OwnDatabase database("tran");
  return database.Connect();
}

const char* const kColumns = "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(300)";

inline bool linked(const cmg_capabilities* con, const sql_qry* q) {
  for (const sql_qry* p = static_cast<const sql_qry*>(con->queries); p; p = p->next)
    if (p == q) return true;
  return false;
}

class TranTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logon.reset(new Logon(tranDsn()));
    con = logon->con;
    ASSERT_TRUE(con) << errors.lastText();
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
  // A query without a row log over a static scrollable cursor, executed.
  sql_qry* openWithoutLog(const std::string& text) {
    const uint16_t options = con->cursorOptions;
    const uint32_t flagsA = con->flagsA;
    con->flagsA |= CMG_A_RANDOM_FETCH;
    con->cursorOptions = SQLCUR_RANDOM | 0x60;
    sql_qry* q = nullptr;
    const JxStatus st = sqlOpen(con, nullptr, text.c_str(), SQLOPEN_PARSE, 0, 0, &q);
    con->cursorOptions = options;
    con->flagsA = flagsA;
    EXPECT_EQ(st, 0) << errors.lastText();
    if (st) return nullptr;
    queries.push_back(q);
    uint32_t rows = 0;
    EXPECT_EQ(sqlXExecute(q, &rows), 0) << errors.lastText();
    EXPECT_FALSE(q->flags & SQLQ_LOGGING);
    EXPECT_TRUE(q->flags & SQLQ_SCROLLABLE);
    return q;
  }
  // The view of such a query read to its end by fetching past it, then by number both
  // ways.
  std::string viewWithoutLog(sql_qry* q) {
    if (sqlXFetch(q, 2147483647u)) return "<end " + errors.lastText() + ">";
    return readBothWays(q->currentRow, [&](uint32_t r) {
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
  // What a query without a row log shows once the driver closed its cursor at the end
  // of a transaction: its statements are gone and a fetch answers 4532.
  void expectCursorClosed(sql_qry* q) {
    EXPECT_TRUE(q->flags & SQLQ_HANDLES_DROPPED);
    EXPECT_EQ(q->hstmt, nullptr);
    EXPECT_EQ(sqlXFetch(q, 1), 1);
    EXPECT_EQ(errors.last(), 4532);
  }
  std::string stored(const std::string& table) {
    return peer.rows("SELECT id, name FROM " + table + " ORDER BY id");
  }

  ThreadErrors errors;
  std::unique_ptr<Logon> logon;
  cmg_capabilities* con = nullptr;
  std::vector<sql_qry*> queries;
  Peer peer{tranDsn()};
};

const char* const kFour = "1|r1;2|r2;3|r3;4|r4";
