// Shared by the engine's query tests: a query opened on a connection and executed.
#pragma once

#include "dbsql/cmgenv.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlquery.h"
#include "dbsql/sqlrowlog.h"

// The query of text, parsed, with a row log (logMode 3) or without (1), executed; null
// (with the messages on the thread's list) when any step fails.
inline sql_qry* executedQuery(cmg_capabilities* con, const char* text, uint16_t logMode) {
  sql_qry* q = nullptr;
  uint32_t rows = 0;
  if (sqlOpen(con, nullptr, text, SQLOPEN_PARSE, 12, 8, &q)) return nullptr;
  if (sqlLogOptions(q, logMode) || sqlXExecute(q, &rows)) {
    sqlClose(q);
    return nullptr;
  }
  return q;
}

// The query of text without a row log over a static scrollable cursor, executed; null
// when any step fails or the driver gives no scrollable cursor.
inline sql_qry* scrollableQuery(cmg_capabilities* con, const char* text) {
  const uint16_t options = con->cursorOptions;
  const uint32_t flagsA = con->flagsA;
  con->flagsA |= CMG_A_RANDOM_FETCH;
  con->cursorOptions = SQLCUR_RANDOM | 0x60;
  sql_qry* q = nullptr;
  const JxStatus st = sqlOpen(con, nullptr, text, SQLOPEN_PARSE, 0, 0, &q);
  con->cursorOptions = options;
  con->flagsA = flagsA;
  if (st) return nullptr;
  uint32_t rows = 0;
  if (sqlXExecute(q, &rows) || (q->flags & SQLQ_LOGGING) || !(q->flags & SQLQ_SCROLLABLE)) {
    sqlClose(q);
    return nullptr;
  }
  return q;
}
