// Shared by the engine's query tests: a query opened on a connection and executed.
#pragma once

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
