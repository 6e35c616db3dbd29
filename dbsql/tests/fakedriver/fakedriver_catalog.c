/* The scripted test driver's catalogue calls for indexes and procedure columns: each
 * logs its name arguments and answers a canned result of the script. */
#include "fakedriver.h"

#include <string.h>

/* Logged as "SQLStatistics stmtN QUALIFIER OWNER TABLE UNIQUE ACCURACY"; the rows are
 * the canned result "STATISTICS". */
SQLRETURN SQL_API SQLStatistics(SQLHSTMT handle, SQLCHAR* q, SQLSMALLINT ql, SQLCHAR* o, SQLSMALLINT ol,
                                SQLCHAR* t, SQLSMALLINT tl, SQLUSMALLINT unique, SQLUSMALLINT accuracy) {
  Stmt* stmt = handle;
  char qc[256], oc[256], tc[256];
  fakeLogLine(stmt->dbc, "SQLStatistics stmt%d %s %s %s %u %u", stmt->id, fakeNamePart(q, ql, qc, sizeof qc),
              fakeNamePart(o, ol, oc, sizeof oc), fakeNamePart(t, tl, tc, sizeof tc), (unsigned)unique,
              (unsigned)accuracy);
  return fakeOpenResult(stmt, "SQLStatistics", "STATISTICS");
}

/* Logged as "SQLProcedureColumns stmtN QUALIFIER OWNER PROCEDURE COLUMN"; the rows are
 * the canned result "PROCEDURECOLUMNS". */
SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT handle, SQLCHAR* q, SQLSMALLINT ql, SQLCHAR* o, SQLSMALLINT ol,
                                      SQLCHAR* p, SQLSMALLINT pl, SQLCHAR* c, SQLSMALLINT cl) {
  Stmt* stmt = handle;
  char qc[256], oc[256], pc[256], cc[256];
  fakeLogLine(stmt->dbc, "SQLProcedureColumns stmt%d %s %s %s %s", stmt->id, fakeNamePart(q, ql, qc, sizeof qc),
              fakeNamePart(o, ol, oc, sizeof oc), fakeNamePart(p, pl, pc, sizeof pc),
              fakeNamePart(c, cl, cc, sizeof cc));
  return fakeOpenResult(stmt, "SQLProcedureColumns", "PROCEDURECOLUMNS");
}

/* Logged as "SQLTables stmtN QUALIFIER OWNER TABLE TYPES"; the rows are the canned result
 * "TABLES" (the qualifier form, qualifier "%" with the rest empty, answers "QUALIFIERS"). */
SQLRETURN SQL_API SQLTables(SQLHSTMT handle, SQLCHAR* q, SQLSMALLINT ql, SQLCHAR* o, SQLSMALLINT ol, SQLCHAR* t,
                            SQLSMALLINT tl, SQLCHAR* y, SQLSMALLINT yl) {
  Stmt* stmt = handle;
  char qc[256], oc[256], tc[256], yc[256];
  const char* qualifier = fakeNamePart(q, ql, qc, sizeof qc);
  fakeLogLine(stmt->dbc, "SQLTables stmt%d %s %s %s %s", stmt->id, qualifier, fakeNamePart(o, ol, oc, sizeof oc),
              fakeNamePart(t, tl, tc, sizeof tc), fakeNamePart(y, yl, yc, sizeof yc));
  return fakeOpenResult(stmt, "SQLTables", strcmp(qualifier, "%") == 0 ? "QUALIFIERS" : "TABLES");
}
