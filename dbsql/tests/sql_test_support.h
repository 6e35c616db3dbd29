// Shared by the engine's tests: an error list installed on the calling thread for one
// scope, and the texts of its entries; a database file of a test's own; a logon to a data
// source for one scope.
#pragma once

#include "dbsql/cmgenv.h"
#include "dbutil/jxerror.h"
#include "dbutil/jxpertask.h"
#include "testkit/owndatabase.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

// Runs text on the connection's own handle; the first column of the first row as text
// ("NULL" for NULL, "" without a row), read whole in pieces.
inline std::string scalar(cmg_capabilities* con, const char* text) {
  SQLHSTMT h = nullptr;
  if (SQLAllocStmt(con->hdbc, &h) != SQL_SUCCESS) return "<no statement>";
  std::string out;
  SQLRETURN rc = SQLExecDirect(h, (SQLCHAR*)text, SQL_NTS);
  SQLSMALLINT columns = 0;
  if ((rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) && SQLNumResultCols(h, &columns) == SQL_SUCCESS &&
      columns == 0) {
    SQLFreeStmt(h, SQL_DROP);
    return "";
  }
  if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) rc = SQLFetch(h);
  if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
    for (;;) {
      char piece[64];
      SQLLEN got = 0;
      rc = SQLGetData(h, 1, SQL_C_CHAR, piece, sizeof piece, &got);
      if (rc == SQL_NO_DATA_FOUND) break;
      if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
        out = "<error>";
        break;
      }
      if (got == SQL_NULL_DATA) {
        out = "NULL";
        break;
      }
      out += piece;
      if (rc == SQL_SUCCESS) break;
    }
  } else if (rc != SQL_NO_DATA_FOUND) {
    out = "<error>";
  }
  SQLFreeStmt(h, SQL_DROP);
  return out;
}

inline bool exec(cmg_capabilities* con, const char* text) { return scalar(con, text) != "<error>"; }

struct ThreadErrors {
  explicit ThreadErrors(int keepAll = 1) : list(nullptr, keepAll) {
    mdsPerThreadInit();
    JxErrorKeeper::setErrorList(&list);
  }
  ~ThreadErrors() {
    JxErrorKeeper::giveUpErrorList();
    list.deleteNodes();
    mdsPerThreadTerm();
  }
  ThreadErrors(const ThreadErrors&) = delete;
  ThreadErrors& operator=(const ThreadErrors&) = delete;

  std::vector<unsigned short> numbers() const {
    std::vector<unsigned short> out;
    for (JxNode* n = list.first(); n; n = list.after(n)) out.push_back(static_cast<JxError*>(n)->getNumber());
    return out;
  }
  unsigned short last() const { return JxErrorKeeper::getLastErrorNumber(); }
  std::string lastText() const {
    JxError* e = JxErrorKeeper::getLastError();
    return e ? e->getText() : "";
  }
  // Every message's text, one a line.
  std::string text() const {
    std::string out;
    for (JxNode* n = list.first(); n; n = list.after(n))
      out += static_cast<JxError*>(n)->getText() + std::string("\n");
    return out;
  }
  void clear() { list.deleteNodes(); }

  JxErrorList list;
};

// An environment and one connection for one scope (con is null when the logon failed);
// the environment ends with the scope.
struct Logon {
  explicit Logon(const std::string& connect) : env(cmgInit(CMG_API_CALLER)) {
    if (env) con = cmgLogon(env, nullptr, connect.c_str(), 0);
  }
  ~Logon() {
    if (env) {
      EXPECT_EQ(cmgTerm(env), 0);
    }
  }
  cmgInfo* env;
  cmg_capabilities* con = nullptr;
};
