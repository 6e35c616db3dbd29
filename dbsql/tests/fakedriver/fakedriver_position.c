/* The scripted test driver's positioning calls: SQLSetPos on the row a statement's
 * cursor stands on, and the cursor names that positioned statements ("WHERE CURRENT
 * OF") refer to. */
#include <stdio.h>
#include <string.h>

#include "fakedriver.h"

/* Logged as "SQLSetPos stmtN ROW OPTION LOCK"; scripted as "SQLSetPos". A cursor that
 * stands on no row fails with S1109. */
SQLRETURN SQL_API SQLSetPos(SQLHSTMT handle, SQLSETPOSIROW row, SQLUSMALLINT option, SQLUSMALLINT lock) {
  Stmt* stmt = handle;
  SQLRETURN rc;
  fakeClearMessages(&stmt->messages);
  fakeLogLine(stmt->dbc, "SQLSetPos stmt%d %lu %u %u", stmt->id, (unsigned long)row, (unsigned)option,
              (unsigned)lock);
  rc = fakeOutcome(stmt->dbc, &stmt->messages, "SQLSetPos", SQL_SUCCESS);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return rc;
  if (!stmt->row) {
    fakePushMessage(&stmt->messages, "S1109", 0, "[fake] the cursor stands on no row");
    return SQL_ERROR;
  }
  return rc;
}

/* Every statement's cursor is named "SQL_CURn" after its number. Logged as
 * "SQLGetCursorName stmtN"; scripted as "SQLGetCursorName". */
SQLRETURN SQL_API SQLGetCursorName(SQLHSTMT handle, SQLCHAR* name, SQLSMALLINT size, SQLSMALLINT* length) {
  Stmt* stmt = handle;
  char text[32];
  SQLRETURN rc;
  fakeClearMessages(&stmt->messages);
  fakeLogLine(stmt->dbc, "SQLGetCursorName stmt%d", stmt->id);
  rc = fakeOutcome(stmt->dbc, &stmt->messages, "SQLGetCursorName", SQL_SUCCESS);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return rc;
  snprintf(text, sizeof text, "SQL_CUR%d", stmt->id);
  if (length) *length = (SQLSMALLINT)strlen(text);
  if (name && size > 0) snprintf((char*)name, (size_t)size, "%s", text);
  return rc;
}
