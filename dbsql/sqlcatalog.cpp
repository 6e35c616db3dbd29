// Catalogue result sets on a connection (the driver's types, one table's columns) and
// the list of a query's tables with their column names built from them.
#include "cmgcatalogue_internal.h"
#include "dbsql/cmgdriver.h"
#include "dbsql/sqlcatalog.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqlfrom.h"
#include "dbsql/sqlhstmt.h"
#include "sqlquery_internal.h"
#include "sqlodbc_internal.h"
#include "dbutil/jxmemory.h"

#include <string.h>

namespace {

// Appends a name to a block of names ended by an empty one.
JxStatus addName(char** block, uint32_t* used, const char* name) {
  const uint32_t n = static_cast<uint32_t>(strlen(name));
  // The two extra bytes hold the name's own terminator and the empty name that ends the block.
  // *used leaves that last zero out, so the next name overwrites it: "ID" makes *used 3 in 4
  // bytes, then "NAME" makes it 8 in 9.
  if (ramResize(reinterpret_cast<void**>(block), *used + n + 2)) return 1;
  memcpy(*block + *used, name, n + 1);
  *used += n + 1;
  (*block)[*used] = 0;
  return 0;
}

// The column names of one table from the catalogue: 0 with *block (null when none).
JxStatus catalogueColumns(cmg_capabilities* con, const char* table, char** block, uint32_t* used) {
  SQLHSTMT h = nullptr;
  if (sqlOpenColumns(con, &h, 0, table)) return 1;
  char name[80];
  SQLLEN length = sizeof name;
  // Column 4 of an SQLColumns result is the column's name. The driver writes into name and length
  // at each fetch, so both must stay in scope until the statement is closed.
  JxStatus st = sqlInfoBindCol(con, h, 4, SQL_C_CHAR, name, &length);
  while (!st) {
    SQLRETURN rc = sqlInfoFetch(con, h);
    if (rc == SQL_NO_DATA_FOUND) break;
    if (!succeeded(rc)) {
      st = 1;
      break;
    }
    name[sizeof name - 1] = 0;
    st = addName(block, used, name);
  }
  // The statement is closed after a failed bind or fetch too. Names collected before a failure
  // stay in *block, which the caller frees.
  if (sqlInfoClose(con, h)) st = 1;
  return st;
}

// The column names of one table from an empty result of "SELECT * ... WHERE 0=1".
JxStatus describedColumns(sql_qry* q, const char* table, char** block, uint32_t* used) {
  cmg_capabilities* con = q->connection;
  if (q->databaseName && sqlUseDatabase(con, q->databaseName)) return 1;
  JxString text;
  if (text.initialize("SELECT * FROM ") || text.concat(table) || text.concat(" WHERE 0=1")) return 1;
  SQLHSTMT h = nullptr;
  if (sqlAllocHstmt(con, &h, SQL_HSTMT_ANY)) return 1;
  // The statement is only prepared, not executed: the column descriptions are all that is needed
  // from it.
  JxStatus st = sqlCheckHstmt(con, h, SQLPrepare(h, (SQLCHAR*)text.c_str(), SQL_NTS)) ? 1 : 0;
  // Columns count from 1 and their number is not asked for; the loop runs until the driver refuses
  // an index.
  for (SQLUSMALLINT c = 1; !st; ++c) {
    char name[256];
    SQLSMALLINT got = 0;
    SQLLEN unused = 0;
    SQLRETURN rc = SQLColAttributes(h, c, SQL_COLUMN_NAME, name, sizeof name, &got, &unused);
    if (!succeeded(rc)) {
      char message[1024];
      // Past the last column: the list is complete.
      if (sqlCollectState(con, h, message, sizeof message) != cmgStateNumber("S1002")) {
        JxError* e = sqlErrorById(SQLMSG_DRIVER_ERROR);
        if (e) *e << message;
        st = 1;
      }
      break;
    }
    name[sizeof name - 1] = 0;
    st = addName(block, used, name);
  }
  if (sqlDropHstmt(con, h, SQL_DROP)) st = 1;
  return st;
}

}  // namespace

// On success the caller owns the statement and ends it with sqlInfoClose; on failure it is dropped
// here and *out stays null.
JxStatus sqlOpenTypeInfo(cmg_capabilities* con, SQLHSTMT* out) {
  if (out) *out = nullptr;
  if (!con || !out) return sqlMissing(con ? "result" : "connection", "sqlOpenTypeInfo");
  SqlQueryCall call(con->owner);
  if (call.refused()) return 1;
  SQLHSTMT h = nullptr;
  if (sqlAllocHstmt(con, &h, SQL_HSTMT_ANY)) return 1;
  if (cmgCatalogueCall(con, h, [&] { return SQLGetTypeInfo(h, SQL_ALL_TYPES); })) {
    sqlDropHstmt(con, h, SQL_DROP);
    return 1;
  }
  *out = h;
  return 0;
}

JxStatus sqlOpenColumns(cmg_capabilities* con, SQLHSTMT* out, short switchDatabase, const char* table) {
  if (out) *out = nullptr;
  if (!con || !out || !table)
    return sqlMissing(!con ? "connection" : !out ? "result" : "table name", "sqlOpenColumns");
  SqlQueryCall call(con->owner);
  if (call.refused()) return 1;
  SQLHSTMT h = nullptr;
  if (sqlAllocHstmt(con, &h, SQL_HSTMT_ANY)) return 1;
  CmgCatalogueName name;
  JxStatus st = 0;
  if (con->flagsA & CMG_A_FILE_DRIVER) {
    // A file's table name is the file name without its extension (dots are not parts).
    name.qualifier[0] = name.owner[0] = 0;
    st = cmgCopyOut("table name", table, name.table, sizeof name.table);
    // The extension is looked for after the last separator only, so a dot in a directory name does
    // not cut the path. "C:\data.v1\ORDERS.DBF" is cut at offset 17 and leaves
    // "C:\data.v1\ORDERS".
    const char* base = table;
    for (const char* p = table; *p; ++p)
      if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
    const char* dot = strrchr(base, '.');
    if (!st && dot) name.table[dot - table] = 0;
  } else {
    st = name.parse(con, table);
  }
  if (!st && con->databaseKind == CMG_DB_SS) con->flagsB |= CMG_B_USE_STATEMENT;
  // The database is switched only when the caller asks for it and the name carries a qualifier;
  // catalogueColumns passes 0 and so leaves it alone.
  if (!st && switchDatabase && name.qualifier[0]) st = sqlUseDatabase(con, name.qualifier);
  if (!st)
    st = cmgCatalogueCall(con, h, [&] {
      return SQLColumns(h, name.qualifierOrNull(), SQL_NTS, name.ownerOrNull(), SQL_NTS, name.tableText(), SQL_NTS,
                        nullptr, 0);
    });
  if (st) {
    sqlDropHstmt(con, h, SQL_DROP);
    return 1;
  }
  *out = h;
  return 0;
}

// *length is used twice: its value on entry is the buffer's size, and its address is bound to
// receive the length of each fetched value. Set it before the call, and read the size from
// elsewhere after a fetch.
JxStatus sqlInfoBindCol(cmg_capabilities* con, SQLHSTMT h, uint16_t column, int16_t cType, void* buffer,
                        SQLLEN* length) {
  if (!con || !h || !length)
    return sqlMissing(!con ? "connection" : !h ? "statement" : "length", "sqlInfoBindCol");
  return cmgCatalogueCall(con, h, [&] { return SQLBindCol(h, column, cType, buffer, *length, length); });
}

// The driver's return code is passed on rather than a JxStatus, so that the caller can tell the
// end of the rows from a failure.
SQLRETURN sqlInfoFetch(cmg_capabilities* con, SQLHSTMT h) {
  if (!con || !h) {
    sqlMissing(con ? "statement" : "connection", "sqlInfoFetch");
    return SQL_ERROR;
  }
  return cmgCatalogueFetch(con, h);
}

JxStatus sqlInfoClose(cmg_capabilities* con, SQLHSTMT h) {
  if (!con || !h) return sqlMissing(con ? "statement" : "connection", "sqlInfoClose");
  return sqlDropHstmt(con, h, SQL_DROP);
}

// The list is built once and kept in q->names; later calls hand out the same pointer, so the
// caller must not free it. A failed build leaves q->names null and the next call starts again.
JxStatus sqlNames(sql_qry* q, SqlTableList** out) {
  if (out) *out = nullptr;
  if (!q || !out) return sqlMissing(q ? "result" : "query", "sqlNames");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  if (q->names) {
    *out = q->names;
    return 0;
  }
  cmg_capabilities* con = q->connection;
  // Where the connection allows one statement, the query's own must go before the catalogue can
  // open another. The handle and the prepared flag are cleared first, so the query keeps no stale
  // handle even if the drop fails.
  if ((con->flagsA & CMG_A_ONE_STATEMENT) && q->hstmt) {
    SQLHSTMT h = q->hstmt;
    q->hstmt = nullptr;
    q->flags &= ~SQLQ_PREPARED;
    if (sqlDropHstmt(con, h, SQL_DROP)) return 1;
  }
  if (sqlEnsureParsed(q)) return 1;
  SqlTableList* list = static_cast<SqlTableList*>(ramAllocZ(sizeof(SqlTableList)));
  if (!list) return 1;
  // list is captured by reference because ramResizeZ may move it; the block freed is then the
  // current one.
  auto fail = [&]() -> JxStatus {
    sqlFreeTableList(list);
    return 1;
  };
  // Without a FROM text, or for a statement that is not a SELECT, the list stays empty and is
  // still kept as the result.
  if (q->fromText && !(q->flags & SQLQ_NOT_SELECT)) {
    SqlFrom from;
    char* fromText = q->fromText;
    if (from.initialize(con, &fromText, SQLFROM_COPY)) return fail();
    JxString name, alias;
    for (uint16_t count = 0;;) {
      if (from.nextTable(&name, &alias)) return fail();
      if (!name.getLength()) break;
      uint32_t size = static_cast<uint32_t>(sizeof(SqlTableList) + sizeof(SqlTableEntry) * (count + 1u));
      if (ramResizeZ(reinterpret_cast<void**>(&list), size)) return fail();
      SqlTableEntry& e = list->entries[count];
      e = SqlTableEntry{};
      // The entry is zeroed and counted before its strings are allocated, so a failure midway
      // hands sqlFreeTableList a list that includes the partly filled entry.
      list->count = ++count;
      const char* table = name.c_str();
      JxString base;
      if (con->flagsA & CMG_A_FILE_DRIVER) {
        // A file's table: its base name, quoted when it is not a plain name.
        const char* b = table;
        for (const char* p = table; *p; ++p)
          if (*p == '\\' || *p == '/' || *p == ':') b = p + 1;
        const char quote = static_cast<char>(con->quoteChar);
        bool plain = cmgIsValidName(con, b, 0) || !quote;
        if (base.initialize("") || (!plain && base.concat(quote)) || base.concat(b) ||
            (!plain && base.concat(quote)))
          return fail();
        // table now points into base, which is why base is declared outside this branch.
        table = base.c_str();
      }
      e.name = ramAllocStr(table);
      if (!e.name) return fail();
      if (alias.getLength() && !(e.alias = ramAllocStr(alias.c_str()))) return fail();
      char* block = nullptr;
      uint32_t used = 0;
      // A catalogue error fails the whole call; only a skipped catalogue or one that returns no
      // columns leads to the prepared SELECT below. Until it is stored in the entry, block belongs
      // to this loop and is freed by hand.
      if (!(con->flagsB & CMG_B_NO_SQL_COLUMNS) && catalogueColumns(con, e.name, &block, &used)) {
        ramFree(block);
        return fail();
      }
      if (!block && describedColumns(q, e.name, &block, &used)) {
        ramFree(block);
        return fail();
      }
      // Two zero bytes make an empty list of names, so columns is not null even for a table
      // without any.
      if (!block && !(block = static_cast<char*>(ramAllocZ(2)))) return fail();
      e.columns = block;
    }
  }
  q->names = list;
  *out = list;
  return 0;
}
