// The switch of a connection's current database: "USE " and the name, sent on the
// primary connection of drivers that switch databases by statement. Every switch of the
// layer goes through here: the program's own (cmgChangeQualifier, sqlUseDatabase),
// information item 6, and the extra connections of single-statement drivers.
#include "cmgenv_internal.h"
#include "dbsql/cmgdriver.h"
#include "sqlquery_internal.h"

#include "dbutil/jxmemory.h"
#include "sqllockrank_internal.h"

#include <string.h>

namespace {

// "USE " and the name: bare when it is a plain name, else between the driver's
// identifier quotes with those inside doubled. A name already between quotes counts as
// valid to the identifier rules; it is quoted again, since its inside is not checked.
JxStatus useStatement(const cmg_capabilities* con, const char* name, JxString* text) {
  if (text->initialize("USE ")) return 1;
  const char quote = static_cast<char>(con->quoteChar);
  if (cmgIsValidName(con, name, 0) && !(quote && name[0] == quote)) return text->concat(name);
  if (!quote) {
    JxError* e = sqlErrorById(SQLMSG_CANNOT_QUOTE);
    if (e) *e << name;
    return 1;
  }
  if (text->concat(quote)) return 1;
  // A trail byte that equals the quote is part of its character, not a quote.
  for (const char* c = name; *c;) {
    const size_t n = cmgCharLength(c);
    if ((n == 1 && *c == quote && text->concat(quote)) || text->concat(c, static_cast<uint32_t>(n))) return 1;
    c += n;
  }
  return text->concat(quote);
}

// One statement on the primary connection, checked and dropped.
JxStatus runOnPrimary(cmg_capabilities* con, const JxString& text) {
  cmgInfo* env = con->owner;
  SQLHSTMT h = nullptr;
  if (cmgSetDriverError(env, con->hdbc, nullptr, SQLAllocStmt(con->hdbc, &h))) return 1;
  SQLRETURN rc = SQLExecDirect(h, (SQLCHAR*)text.c_str(), static_cast<SQLINTEGER>(text.getLength()));
  JxStatus st = cmgSetDriverError(env, con->hdbc, h, rc) ? 1 : 0;
  SQLFreeStmt(h, SQL_DROP);
  return st;
}

}  // namespace

JxStatus cmgSwitchDatabaseLocked(cmg_capabilities* con, const char* name) {
  if (con->databaseKind == CMG_DB_SS) con->flagsB |= CMG_B_USE_STATEMENT;
  if (!name || !name[0] || !(con->flagsB & CMG_B_USE_STATEMENT)) return 0;
  if (con->databaseName && strcmp(con->databaseName, name) == 0) return 0;
  if (!con->hdbc) return cmgMissing("connection handle", "cmgChangeQualifier");
  JxString text;
  if (useStatement(con, name, &text)) return 1;
  char* remembered = ramAllocStr(name);
  if (!remembered) return 1;
  // The statement lock keeps catalogue calls out; every query of the connection is held
  // so that none of them runs a statement while the database changes under it. The
  // queries are released in chain order while the connection lock keeps the chain.
  JxStatus st;
  {
    CmgLock statements(con->statementLock);
    for (sql_qry* q = static_cast<sql_qry*>(con->queries); q; q = q->next) sqlRankLock(&q->lock);
    st = runOnPrimary(con, text);
    for (sql_qry* q = static_cast<sql_qry*>(con->queries); q; q = q->next) sqlRankUnlock(&q->lock);
  }
  if (st) {
    ramFree(remembered);
    return 1;
  }
  ramFree(con->databaseName);
  con->databaseName = remembered;
  return 0;
}

JxStatus cmgChangeQualifier(cmg_capabilities* con, const char* name) {
  if (!con) return cmgMissing("connection", "cmgChangeQualifier");
  CmgCall call(con->owner);
  if (call.refused()) return 1;
  sqlRankLock(con->lock);
  if (cmgSwitchDatabaseLocked(con, name)) {
    sqlRankUnlock(con->lock);
    return 1;
  }
  return 0;
}
