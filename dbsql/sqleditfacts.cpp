// What a driver does not say of a table's columns, asked of the database: the columns
// it computes itself (generated columns, which an INSERT must leave out) and whether a
// text or bytes column's type was declared with a size. SQLite's driver reports 255 for
// a BLOB or a VARCHAR declared without one, PostgreSQL's 255 for an unsized varchar and
// 8190 for text: only a declared size bounds a value, and a value up to it or of any
// length where none was declared is written whole.
#include "dbsql/sqlhstmt.h"
#include "sqledit_internal.h"
#include "sqlodbc_internal.h"

#include <string.h>

#include <string>

namespace {

// The table's name as its text names it, without the driver's quotes round it (a quote
// doubled inside taken once).
std::string withoutQuotes(const cmg_capabilities* con, const char* name) {
  const char quote = static_cast<char>(con->quoteChar);
  const size_t n = strlen(name);
  if (!quote || n < 2 || name[0] != quote || name[n - 1] != quote) return name;
  std::string out;
  for (size_t i = 1; i + 1 < n; ++i) {
    out += name[i];
    if (name[i] == quote && name[i + 1] == quote) ++i;
  }
  return out;
}

// The profile's query for table t: "%s" the name as written, "%n" without its quotes.
JxStatus factsQuery(sql_qry* q, uint16_t table, SqlEditStatement* st) {
  JxString name;
  if (sqlEditTableName(q, table, &name)) return 1;
  for (const char* p = q->connection->columnFacts; *p; ++p) {
    const bool asWritten = p[0] == '%' && p[1] == 's', bare = p[0] == '%' && p[1] == 'n';
    if (!asWritten && !bare) {
      if (st->append(p, 1)) return 1;
      continue;
    }
    if (st->appendText(asWritten ? name.c_str() : withoutQuotes(q->connection, name.c_str()).c_str())) return 1;
    ++p;
  }
  return 0;
}

// A 0 or 1 of the answer's column n.
bool mark(SQLHSTMT h, SQLUSMALLINT n) {
  SQLINTEGER v = 0;
  SQLLEN got = 0;
  return SQL_SUCCEEDED(SQLGetData(h, n, SQL_C_LONG, &v, sizeof v, &got)) && got != SQL_NULL_DATA && v != 0;
}

// Table t's columns marked from the answer of the profile's query.
void askTable(sql_qry* q, uint16_t table) {
  SqlEditStatement st(q);
  SQLHSTMT h = nullptr;
  if (factsQuery(q, table, &st) || sqlAllocHstmt(q->connection, &h, SQL_HSTMT_ANY)) return;
  {
    SqlLock lock(&q->lock);
    if (SQL_SUCCEEDED(SQLExecDirect(h, (SQLCHAR*)st.text(), SQL_NTS))) {
      char column[256];
      SQLLEN got = 0;
      while (SQL_SUCCEEDED(SQLFetch(h)) &&
             SQL_SUCCEEDED(SQLGetData(h, 1, SQL_C_CHAR, column, sizeof column, &got)) && got >= 0) {
        const bool generated = mark(h, 2), sized = mark(h, 3);
        for (uint16_t i = 0; i < q->columnCount; ++i) {
          sql_qry_fld* f = q->columns[i];
          if (f->tableNumber != table || (f->flags & SQLC_EXPRESSION) || !f->driverName ||
              strcmp(f->driverName, column) != 0)
            continue;
          if (generated) f->flags |= SQLC_GENERATED;
          if (sized) f->flags |= SQLC_SIZED;
        }
      }
    }
    sqlCollectState(q->connection, h, nullptr, 0);  // the driver's messages, dropped
  }
  sqlDropHstmt(q->connection, h, SQL_DROP);
}

}  // namespace

void sqlEditAskColumnFacts(sql_qry* q) {
  if (q->factsAsked || !q->connection || !q->columns) return;
  q->factsAsked = 1;
  if (!q->connection->columnFacts) return;
  SqlDropMessages drop;  // asking fails nothing
  for (uint16_t t = 1; t <= q->tableCount; ++t) askTable(q, t);
}

bool sqlTakesAnyLength(sql_qry* q, const sql_qry_fld* f) {
  if (!f || !(f->flags & (SQLC_CHARACTER | SQLC_BINARY))) return false;
  if (q && q->connection && q->connection->defaultSizes) {
    sqlEditAskColumnFacts(q);
    // Not asked (a database that cannot say): a long type's size is the driver's.
    if (q->connection->columnFacts) return !(f->flags & SQLC_SIZED);
  }
  switch (f->odbcType) {
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_LONGVARBINARY:
      return true;
    default:
      return false;
  }
}
