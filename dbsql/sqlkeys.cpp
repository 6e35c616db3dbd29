// Which columns find a row of a table again: the driver's best row identifier when it
// names columns of the query, else columns chosen by type; and the current row read
// again from the database by those keys.
#include "dbsql/sqlhstmt.h"
#include "dbsql/sqlrowlog.h"
#include "dbutil/jxmemory.h"
#include "sqledit_internal.h"
#include "sqlodbc_internal.h"

#include <initializer_list>
#include <string.h>

namespace {

// Types whose values compare exactly and fit a condition. Floating-point values are left
// out: an equality on a value read back through a conversion may match nothing.
bool keyType(const sql_qry_fld* f) {
  switch (f->odbcType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
      return f->length > 0 && f->length <= 255;
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_DATE:
    case SQL_TIME:
    case SQL_TIMESTAMP:
      return true;
    default:
      return false;
  }
}

bool neverKey(const sql_qry_fld* f) {
  switch (f->odbcType) {
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
    case SQL_LONGVARCHAR:
    case SQL_LONGVARBINARY:
    case SQL_BINARY:
    case SQL_VARBINARY:
      return true;
    default:
      return (f->flags & SQLC_EXPRESSION) || (f->flags & SQLC_KEYSEARCH_MASK) == SQLC_KEYSEARCH_NO;
  }
}

// The name a column has in its table: its select text without qualifier and quotes, or
// the driver's name of it.
bool sameColumn(const cmg_capabilities* con, const sql_qry_fld* f, const char* name) {
  const char* text = f->selectText ? f->selectText : f->driverName ? f->driverName : "";
  const char quote = static_cast<char>(con->quoteChar);
  const char* start = text;
  bool quoted = false;
  for (const char* c = text; *c; ++c) {
    if (quote && *c == quote)
      quoted = !quoted;
    else if (*c == '.' && !quoted && c[1])
      start = c + 1;
  }
  uint32_t n = static_cast<uint32_t>(strlen(start));
  if (quote && n >= 2 && start[0] == quote && start[n - 1] == quote) {
    ++start;
    n -= 2;
  }
  const uint32_t nameLength = static_cast<uint32_t>(strlen(name));
  return sqlNameEqual(con, start, n, name, nameLength) ||
         (f->driverName &&
          sqlNameEqual(con, f->driverName, static_cast<uint32_t>(strlen(f->driverName)), name, nameLength));
}

// The column names of a catalogue answer about a table (the text of column `column` of
// each row, at most 16): the best row identifier (SQLSpecialColumns) or the primary key
// (SQLPrimaryKeys). A driver that cannot answer gives no names.
enum KeySource { ROW_IDENTIFIER, PRIMARY_KEY };
JxStatus catalogueNames(sql_qry* q, KeySource source, char* qualifier, char* table, char (*names)[129],
                        int* count) {
  *count = 0;
  cmg_capabilities* con = q->connection;
  SQLHSTMT h = nullptr;
  if (sqlAllocHstmt(con, &h, SQL_HSTMT_ANY)) return 1;
  {
    SqlLock lock(&q->lock);
    if (q->queryTimeout) SQLSetStmtOption(h, SQL_QUERY_TIMEOUT, static_cast<SQLULEN>(q->queryTimeout));
    SQLCHAR* qual = qualifier[0] ? (SQLCHAR*)qualifier : nullptr;
    const SQLSMALLINT qualLength = qualifier[0] ? SQL_NTS : 0;
    SQLRETURN rc = source == ROW_IDENTIFIER
                       ? SQLSpecialColumns(h, SQL_BEST_ROWID, qual, qualLength, nullptr, 0, (SQLCHAR*)table,
                                           SQL_NTS, SQL_SCOPE_CURROW, SQL_NO_NULLS)
                       : SQLPrimaryKeys(h, qual, qualLength, nullptr, 0, (SQLCHAR*)table, SQL_NTS);
    const SQLUSMALLINT column = source == ROW_IDENTIFIER ? 2 : 4;
    bool usable = succeeded(rc);
    while (usable && *count < 16) {
      rc = SQLFetch(h);
      if (rc == SQL_NO_DATA_FOUND) break;
      SQLLEN got = 0;
      if (!succeeded(rc) ||
          !succeeded(SQLGetData(h, column, SQL_C_CHAR, names[*count], sizeof names[*count], &got)) ||
          got == SQL_NULL_DATA) {
        usable = false;
        break;
      }
      ++*count;
    }
    if (!usable) {
      // Not an error of the edit: the types decide instead.
      sqlCollectState(con, h, nullptr, 0);
      *count = 0;
    }
  }
  sqlDropHstmt(con, h, SQL_DROP);
  return 0;
}

// The driver's best row identifier of table t, else its primary key: when every column
// named is a column of the query, those columns become the keys (*marked). A driver that
// names none, or a column the query lacks (a pseudo column such as a row number), leaves
// the choice to the types.
JxStatus driverKeys(sql_qry* q, uint16_t table, bool* marked) {
  *marked = false;
  cmg_capabilities* con = q->connection;
  char tableName[260];
  char qualifier[260];
  if (sqlEditCatalogueName(q, table, qualifier, tableName)) return 1;
  char names[16][129];
  for (KeySource source : {ROW_IDENTIFIER, PRIMARY_KEY}) {
    if (source == PRIMARY_KEY && !(con->flagsA & CMG_A_PRIMARY_KEYS)) break;
    int count = 0;
    if (catalogueNames(q, source, qualifier, tableName, names, &count)) return 1;
    bool all = count > 0;
    for (int n = 0; n < count && all; ++n) {
      bool found = false;
      for (uint16_t i = 0; i < q->columnCount && !found; ++i) {
        const sql_qry_fld* f = q->columns[i];
        found = f->tableNumber == table && !(f->flags & SQLC_EXPRESSION) && sameColumn(con, f, names[n]);
      }
      all = found;
    }
    if (!all) continue;
    for (uint16_t i = 0; i < q->columnCount; ++i) {
      sql_qry_fld* f = q->columns[i];
      if (f->tableNumber != table || (f->flags & SQLC_EXPRESSION)) continue;
      for (int n = 0; n < count; ++n)
        if (sameColumn(con, f, names[n])) f->flags |= SQLC_KEY;
    }
    *marked = true;
    return 0;
  }
  return 0;
}

}  // namespace

JxStatus sqlEditCatalogueName(sql_qry* q, uint16_t table, char* qualifier, char* tableName) {
  qualifier[0] = 0;
  JxString name;
  if (sqlEditTableName(q, table, &name)) return 1;
  strncpy(tableName, name.c_str(), 259);
  tableName[259] = 0;
  if (q->connection->flagsA & CMG_A_FILE_DRIVER) {
    // A file's directory is the qualifier, its base name the table.
    char* slash = strrchr(tableName, '\\');
    if (!slash) slash = strrchr(tableName, '/');
    if (slash) {
      *slash = 0;
      strcpy(qualifier, tableName);
      memmove(tableName, slash + 1, strlen(slash + 1) + 1);
    }
  }
  return 0;
}

JxStatus sqlChooseKeyColumns(sql_qry* q, uint16_t table) {
  if (!q) return sqlMissing("query", "sqlChooseKeyColumns");
  if (q->flags & SQLQ_KEYS_GIVEN) return 0;
  for (uint16_t i = 0; i < q->columnCount; ++i)
    if (q->columns[i]->tableNumber == table) q->columns[i]->flags &= ~(SQLC_KEY | SQLC_FALLBACK_KEY);
  bool marked = false;
  if (q->connection && q->fromText && driverKeys(q, table, &marked)) return 1;
  if (marked) return 0;
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    sql_qry_fld* f = q->columns[i];
    if (f->tableNumber != table || neverKey(f)) continue;
    if ((f->flags & SQLC_KEYSEARCH_MASK) == SQLC_KEYSEARCH_YES || keyType(f)) {
      f->flags |= SQLC_KEY | SQLC_FALLBACK_KEY;
      marked = true;
    }
  }
  if (!marked) {
    sqlErrorById(4506);
    return 1;
  }
  return 0;
}

JxStatus sqlRereadRow(sql_qry* q) {
  if (!q->currentRow || q->currentRow == 0xFFFFFFFFu || !q->columns) {
    sqlErrorById(4510);
    return 1;
  }
  SqlEditStatement st(q);
  if (st.append("SELECT ")) return 1;
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    const sql_qry_fld* f = q->columns[i];
    if ((i && st.append(",")) || st.append(f->selectText   ? f->selectText
                                           : f->driverName ? f->driverName
                                                           : ""))
      return 1;
  }
  if (st.append(" FROM ") || st.append(q->fromText ? q->fromText : "")) return 1;
  for (uint16_t t = 1; t <= q->tableCount; ++t) {
    bool fallback = false;
    // Each table's condition: the first after " WHERE ", the others after " AND ".
    if (sqlEditKeyCondition(&st, q, t, &fallback, t == 1 ? " WHERE " : " AND ")) return 1;
  }
  if (q->joins && q->joins[0] && (st.append(" AND (") || st.append(q->joins) || st.append(")"))) return 1;
  SQLHSTMT h = nullptr;
  if (st.prepare(&h)) return 1;
  JxStatus result = [&]() -> JxStatus {
    SQLLEN rows = 0;
    if (st.execute(h, &rows)) return 1;
    SQLRETURN rc;
    {
      SqlLock lock(&q->lock);
      rc = SQLFetch(h);
    }
    if (rc == SQL_NO_DATA_FOUND) {
      sqlErrorById(4510);
      return 1;
    }
    if (sqlCheckHstmt(q->connection, h, rc)) return 1;
    return sqlLogRereadRow(q, q->currentRow, h, 1);
  }();
  sqlEditDrop(q, &h);
  return result;
}
