// Shared by the tests of held-back changes: a second connection that sees what was
// written, a table of the test's own, and the current row's columns read and set.
#pragma once

#include "dbsql/cmgenv.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlquery.h"
#include "sql_test_support.h"
#include "testkit/testkit.h"

#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

// A connection of its own to the same database, to see what was written.
struct Peer {
  explicit Peer(const char* dsn = "DSN=OrvanelTest") {
    SQLAllocEnv(&env);
    SQLAllocConnect(env, &dbc);
    SQLCHAR out[512];
    SQLSMALLINT n = 0;
    ok = SQL_SUCCEEDED(
        SQLDriverConnect(dbc, nullptr, (SQLCHAR*)dsn, SQL_NTS, out, sizeof out, &n, SQL_DRIVER_NOPROMPT));
  }
  ~Peer() {
    if (ok) SQLDisconnect(dbc);
    SQLFreeConnect(dbc);
    SQLFreeEnv(env);
  }
  // The rows of text as "a|b|..." lines joined by ";".
  std::string rows(const std::string& text) {
    SQLHSTMT h = nullptr;
    if (SQLAllocStmt(dbc, &h) != SQL_SUCCESS) return "<no statement>";
    std::string out;
    if (!SQL_SUCCEEDED(SQLExecDirect(h, (SQLCHAR*)text.c_str(), SQL_NTS))) {
      SQLFreeStmt(h, SQL_DROP);
      return "<error>";
    }
    SQLSMALLINT columns = 0;
    SQLNumResultCols(h, &columns);
    while (SQL_SUCCEEDED(SQLFetch(h))) {
      if (!out.empty()) out += ";";
      for (SQLSMALLINT c = 1; c <= columns; ++c) {
        char buffer[600];
        SQLLEN length = 0;
        SQLGetData(h, c, SQL_C_CHAR, buffer, sizeof buffer, &length);
        if (c > 1) out += "|";
        out += length == SQL_NULL_DATA ? std::string("NULL") : std::string(buffer);
      }
    }
    SQLFreeStmt(h, SQL_DROP);
    return out;
  }
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
  bool ok = false;
};

// A table of the test's own, dropped before and after.
struct Table {
  Table(cmg_capabilities* con, const std::string& name, const std::string& columns, int rows)
      : con(con), name(name) {
    exec(con, ("DROP TABLE IF EXISTS " + name).c_str());
    ok = exec(con, ("CREATE TABLE " + name + "(" + columns + ")").c_str());
    for (int i = 1; i <= rows && ok; ++i)
      ok = exec(con, ("INSERT INTO " + name + " VALUES(" + std::to_string(i) + ", 'r" + std::to_string(i) +
                      "', NULL)")
                         .c_str());
  }
  ~Table() { exec(con, ("DROP TABLE IF EXISTS " + name).c_str()); }
  cmg_capabilities* con;
  std::string name;
  bool ok = false;
};

// Column i of the query's current row as text: "NULL", or at most its first 255 bytes.
inline std::string columnText(const sql_qry* q, uint16_t i) {
  const sql_qry_fld* f = q->columns[i];
  if (f->valueLength < 0) return "NULL";
  return std::string(reinterpret_cast<const char*>(f->value), f->valueLength < 255 ? f->valueLength : 255);
}

// Sets column i of the query's current row to a text or a 32-bit integer.
inline JxStatus setColumn(sql_qry* q, uint16_t i, const std::string& v) {
  return sqlUpdateColumn(q, i, v.data(), static_cast<int32_t>(v.size()));
}
inline JxStatus setColumn(sql_qry* q, uint16_t i, int32_t v) { return sqlUpdateColumn(q, i, &v, 4); }

// Rows 1..n as row(r) gives them, read forward and then backward (which must agree),
// joined by ";".
template <class RowText>
std::string readBothWays(uint32_t n, RowText row) {
  std::vector<std::string> forward, backward;
  for (uint32_t r = 1; r <= n; ++r) forward.push_back(row(r));
  for (uint32_t r = n; r >= 1; --r) backward.insert(backward.begin(), row(r));
  EXPECT_EQ(forward, backward);
  std::string out;
  for (const std::string& s : forward) out += (out.empty() ? "" : ";") + s;
  return out;
}

// Row r's marks: whether it is new and whether it was changed.
inline std::pair<uint32_t, uint32_t> rowState(sql_qry* q, uint32_t r, ThreadErrors& errors) {
  uint32_t fresh = 9, changed = 9;
  EXPECT_EQ(sqlRowState(q, r, &fresh, &changed), 0) << errors.lastText();
  return {fresh, changed};
}
