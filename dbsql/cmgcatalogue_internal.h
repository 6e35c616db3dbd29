// Inside the catalogue code of the connection manager: the guard round one driver call
// on a catalogue statement, and the parts of a table or procedure reference made ready
// for a catalogue call.
#pragma once

#include "dbsql/cmgtablename.h"
#include "dbsql/sqlhstmt.h"
#include "cmgenv_internal.h"
#include "sqllockrank_internal.h"

// Runs call() (answering an ODBC return code) under the connection lock, which the
// caller already holds, and the statement lock within it (the order of the database
// switch), reports its result through the statement-level check and releases both.
// 0 when the call counts as successful.
template <class F>
JxStatus cmgCatalogueCallHeld(cmg_capabilities* con, SQLHSTMT hstmt, F call) {
  int failed;
  {
    CmgLock statements(con->statementLock);
    failed = sqlCheckHstmtLocked(con, hstmt, call());
  }
  sqlRankUnlock(con->lock);
  return failed ? 1 : 0;
}

// The same, taking the connection lock first.
template <class F>
JxStatus cmgCatalogueCall(cmg_capabilities* con, SQLHSTMT hstmt, F call) {
  sqlRankLock(con->lock);
  return cmgCatalogueCallHeld(con, hstmt, call);
}

// Whether a file-based connection's driver keeps the files' extensions in its table
// names: its data-file pattern is "*.*", so that a name carries its own extension and
// none can be put back. The picker writes names and the column catalogue takes them by
// this one rule.
bool cmgKeepsFileExtensions(const cmg_capabilities* con);

// SQLFetch on a catalogue statement under both locks: its code (100 at the end, with no
// message), the driver's messages added for a failure.
SQLRETURN cmgCatalogueFetch(cmg_capabilities* con, SQLHSTMT hstmt);

// A reference split for a catalogue call: the parts that are empty go to the driver as
// null.
struct CmgCatalogueName {
  char qualifier[256];
  char owner[256];
  char table[256];
  uint16_t quoting;

  // Parses reference (one reference; text after a "," is refused). JxStatus.
  JxStatus parse(cmg_capabilities* con, const char* reference);
  SQLCHAR* qualifierOrNull() { return orNull(qualifier); }
  SQLCHAR* ownerOrNull() { return orNull(owner); }
  SQLCHAR* tableText() { return reinterpret_cast<SQLCHAR*>(table); }

 private:
  static SQLCHAR* orNull(char* part) { return part[0] ? reinterpret_cast<SQLCHAR*>(part) : nullptr; }
};
