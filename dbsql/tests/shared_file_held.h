// What a test program running beside another does to the test DSN's shared file when it
// writes in a transaction: its connection holds the file's write lock for a scope. A
// test whose writes go to a file of its own (testkit/owndatabase.h) goes on meanwhile;
// one on the shared file would wait the busy wait out and fail ("database is locked").
#pragma once

#include <windows.h>

#include <sql.h>
#include <sqlext.h>

#include <string>

class SharedFileHeld {
 public:
  SharedFileHeld() {
    SQLAllocEnv(&env_);
    SQLAllocConnect(env_, &dbc_);
    if (!connect(dbc_, "DSN=OrvanelTest")) return;
    connected_ = true;
    // The driver begins a transaction at the first statement; the update takes the
    // write lock (the fixture's table rig has the row) and keeps it until the rollback.
    SQLSetConnectOption(dbc_, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF);
    held = run(dbc_, "UPDATE rig SET name = name WHERE id = 1");
  }
  ~SharedFileHeld() {
    if (connected_) {
      SQLTransact(env_, dbc_, SQL_ROLLBACK);
      SQLDisconnect(dbc_);
    }
    SQLFreeConnect(dbc_);
    SQLFreeEnv(env_);
  }
  SharedFileHeld(const SharedFileHeld&) = delete;
  SharedFileHeld& operator=(const SharedFileHeld&) = delete;

  // Whether a write to the shared file is refused now: asked of a connection of its own
  // that waits a millisecond at most, so that the question costs no busy wait.
  bool refusesWrites() const {
    HDBC probe = SQL_NULL_HDBC;
    SQLAllocConnect(env_, &probe);
    bool refused = false;
    if (connect(probe, "DSN=OrvanelTest;Timeout=1")) {
      refused = !run(probe, "UPDATE rig SET name = name WHERE id = 1");
      SQLDisconnect(probe);
    }
    SQLFreeConnect(probe);
    return refused;
  }

  bool held = false;

 private:
  static bool connect(HDBC dbc, const char* text) {
    SQLCHAR out[512];
    SQLSMALLINT n = 0;
    return SQL_SUCCEEDED(
        SQLDriverConnect(dbc, nullptr, (SQLCHAR*)text, SQL_NTS, out, sizeof out, &n, SQL_DRIVER_NOPROMPT));
  }
  static bool run(HDBC dbc, const char* text) {
    HSTMT h = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocStmt(dbc, &h))) return false;
    const bool ok = SQL_SUCCEEDED(SQLExecDirect(h, (SQLCHAR*)text, SQL_NTS));
    SQLFreeStmt(h, SQL_DROP);
    return ok;
  }

  HENV env_ = SQL_NULL_HENV;
  HDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
};
