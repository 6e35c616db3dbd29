// A connection of a test's own to a data source through ODBC itself, beside the product:
// the other program of the database tests, which makes their tables by plain SQL, changes
// rows behind the product's back and reads the tables back. Header only: a test that
// uses it links odbc32.
#pragma once

#include <windows.h>

#include <sql.h>
#include <sqlext.h>

#include <string>

namespace testkit {

class OdbcPeer {
 public:
  // connect: a connect text, "DSN=OrvanelTest" or "DSN=...;Database=...".
  explicit OdbcPeer(const std::string& connect) {
    SQLAllocEnv(&env_);
    SQLAllocConnect(env_, &dbc_);
    SQLCHAR out[512];
    SQLSMALLINT n = 0;
    ok_ = SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, (SQLCHAR*)connect.c_str(), SQL_NTS, out, sizeof out, &n,
                                         SQL_DRIVER_NOPROMPT));
  }
  ~OdbcPeer() {
    if (ok_) SQLDisconnect(dbc_);
    SQLFreeConnect(dbc_);
    SQLFreeEnv(env_);
  }
  OdbcPeer(const OdbcPeer&) = delete;
  OdbcPeer& operator=(const OdbcPeer&) = delete;

  bool Connected() const { return ok_; }
  SQLHDBC Handle() const { return dbc_; }

  // The statement run: "" when it went through, else the driver's state and message.
  std::string Exec(const std::string& text) {
    SQLHSTMT h = nullptr;
    if (!ok_ || SQLAllocStmt(dbc_, &h) != SQL_SUCCESS) return "no statement";
    std::string failure;
    if (!SQL_SUCCEEDED(SQLExecDirect(h, (SQLCHAR*)text.c_str(), SQL_NTS))) {
      SQLCHAR state[6] = "", message[512] = "";
      SQLINTEGER native = 0;
      SQLSMALLINT length = 0;
      SQLError(env_, dbc_, h, state, &native, message, sizeof message, &length);
      failure = std::string((char*)state) + " " + (char*)message + " (" + text + ")";
    }
    SQLFreeStmt(h, SQL_DROP);
    return failure;
  }

  // The first column of the first row as text: "NULL", "<none>" without a row, "<error>".
  std::string Value(const std::string& text) {
    SQLHSTMT h = nullptr;
    if (!ok_ || SQLAllocStmt(dbc_, &h) != SQL_SUCCESS) return "<error>";
    std::string out = "<error>";
    if (SQL_SUCCEEDED(SQLExecDirect(h, (SQLCHAR*)text.c_str(), SQL_NTS))) {
      if (SQL_SUCCEEDED(SQLFetch(h))) {
        char buffer[256] = "";
        SQLLEN length = 0;
        SQLGetData(h, 1, SQL_C_CHAR, buffer, sizeof buffer, &length);
        out = length == SQL_NULL_DATA ? "NULL" : buffer;
      } else {
        out = "<none>";
      }
    }
    SQLFreeStmt(h, SQL_DROP);
    return out;
  }

 private:
  SQLHENV env_ = nullptr;
  SQLHDBC dbc_ = nullptr;
  bool ok_ = false;
};

}  // namespace testkit
