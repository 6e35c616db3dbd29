// Column catalogues into the caller's buffers: the catalogue call under the connection
// lock (kept from the qualifier switch when there is one), the binds and every fetch
// under the statement lock, a failed open leaving no statement behind.
#include "dbsql/cmgcolumns.h"

#include "cmgcatalogue_internal.h"
#include "dbsql/cmgdriver.h"

#include <string.h>

namespace {

// The C type a catalogue column is bound with.
enum ColumnKind : uint8_t { TEXT, SHORT, LONG };

// Entry i gives the kind of result column i + 1, so the order must be that of the catalogue call's
// result set: entry 4 is SHORT, and column 5 is bound as SQL_C_SHORT. checkColumns takes the
// smallest buffer size from the same entry.
const ColumnKind kColumns[CMG_COLUMNS_COLUMNS] = {TEXT, TEXT, TEXT, TEXT, SHORT, TEXT,
                                                 LONG, LONG, SHORT, SHORT, SHORT, TEXT};
const ColumnKind kTypeInfo[CMG_TYPE_INFO_COLUMNS] = {TEXT,  SHORT, LONG,  TEXT,  TEXT,  TEXT, SHORT,
                                                    SHORT, SHORT, SHORT, SHORT, SHORT, TEXT};
const ColumnKind kProcColumns[CMG_PROC_COLUMNS_COLUMNS] = {TEXT, TEXT, TEXT,  TEXT,  SHORT, SHORT, TEXT,
                                                          LONG, LONG, SHORT, SHORT, SHORT, TEXT};

// One catalogue's name for messages and the kinds of its columns.
struct Catalogue {
  // The name of the public function, used as a parameter in its messages.
  const char* where;
  const ColumnKind* kinds;
  uint16_t columns;
};

SQLSMALLINT cTypeOf(ColumnKind kind) {
  return kind == TEXT ? SQL_C_CHAR : kind == SHORT ? SQL_C_SHORT : SQL_C_LONG;
}

// The least buffer size a kind accepts, in bytes. For text it is 1, room for the terminator alone;
// longer values are then cut by the driver.
SQLLEN widthOf(ColumnKind kind) { return kind == TEXT ? 1 : kind == SHORT ? 2 : 4; }

// The caller's row: at most the catalogue's columns, each buffer big enough for its type.
JxStatus checkColumns(const Catalogue& c, const CmgCatalogueColumn* columns, uint16_t count) {
  // Runs before a statement is allocated, so a refusal has nothing to undo. The caller may pass
  // fewer columns than the catalogue has, but not more, since kinds would be read past its end.
  if (!columns || !count) return cmgMissing("column buffers", c.where);
  if (count > c.columns) {
    JxError* e = sqlErrorById(SQLMSG_INVALID_VALUE);
    if (e) *e << "column count" << static_cast<unsigned long>(count);
    return 1;
  }
  for (uint16_t i = 0; i < count; ++i) {
    const CmgCatalogueColumn& col = columns[i];
    // A null buffer means that the caller doesn't want this column. It is left unbound, and the
    // later ones keep their numbers.
    if (!col.buffer) continue;
    if (col.size < widthOf(c.kinds[i])) {
      JxError* e = sqlErrorById(SQLMSG_BUFFER_TOO_SMALL);
      if (e)
        *e << c.where << static_cast<unsigned long>(widthOf(c.kinds[i]))
           << static_cast<unsigned long>(col.size < 0 ? 0 : col.size);
      return 1;
    }
  }
  return 0;
}

// Binds the caller's columns in their order.
JxStatus bindColumns(cmg_capabilities* con, SQLHSTMT h, const Catalogue& c, const CmgCatalogueColumn* columns,
                     uint16_t count) {
  // The whole loop is one guarded call: the locks are taken once, and the first failing bind ends
  // it and has its code reported. The driver keeps the addresses of buffer and length and writes
  // to them at each fetch, so both must outlive the fetches on this statement.
  return cmgCatalogueCall(con, h, [&]() -> SQLRETURN {
    for (uint16_t i = 0; i < count; ++i) {
      const CmgCatalogueColumn& col = columns[i];
      if (!col.buffer) continue;
      // Number columns are bound with the width of their C type, whatever larger size the caller
      // gave: a SHORT with an 8-byte buffer is bound with 2.
      const SQLLEN size = c.kinds[i] == TEXT ? col.size : widthOf(c.kinds[i]);
      SQLRETURN rc = SQLBindCol(h, static_cast<SQLUSMALLINT>(i + 1), cTypeOf(c.kinds[i]), col.buffer, size,
                                col.length);
      if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return rc;
    }
    return SQL_SUCCESS;
  });
}

// The end of a bind: the statement handed out, or dropped on failure.
JxStatus finish(cmg_capabilities* con, SQLHSTMT h, JxStatus status, SQLHSTMT* out) {
  // On failure *out stays null, as checkArguments set it, so the caller has no handle to close.
  if (status) {
    sqlDropHstmt(con, h, SQL_DROP);
    return 1;
  }
  *out = h;
  return 0;
}

// A file's table name loses its extension, unless the driver keeps extensions in its
// names.
void cutExtension(const cmg_capabilities* con, char* table) {
  if (!(con->flagsA & CMG_A_FILE_DRIVER) || cmgKeepsFileExtensions(con)) return;
  // Only the part from the last dot goes: "sales.north.dbf" becomes "sales.north". A name without
  // a dot stays whole.
  char* dot = strrchr(table, '.');
  if (dot) *dot = 0;
}

JxStatus checkArguments(cmg_capabilities* con, SQLHSTMT* out, const char* where) {
  // Cleared before the connection is checked, so that each refusal after this point leaves a null
  // handle behind.
  if (out) *out = nullptr;
  if (!con) return cmgMissing("connection", where);
  if (!out) return cmgMissing("statement handle", where);
  return 0;
}

}  // namespace

bool cmgKeepsFileExtensions(const cmg_capabilities* con) {
  if (!con || !(con->flagsA & CMG_A_FILE_DRIVER) || !con->filePattern) return false;
  const char* p = con->filePattern;
  while (*p == ' ') ++p;
  // Only the first pattern of a list separated by "," or ";" counts, without the blanks round it:
  // " *.* ;*.dbf" gives length 3 and true, "*.dbf" gives length 5 and false.
  const size_t n = strcspn(p, ",;");
  size_t len = n;
  while (len && p[len - 1] == ' ') --len;
  return len == 3 && strncmp(p, "*.*", 3) == 0;
}

// rc is set inside the call and carries the driver's own code out, as the guard answers only
// success or failure. The end of the data is passed to the guard as success; otherwise it would be
// reported as an error.
SQLRETURN cmgCatalogueFetch(cmg_capabilities* con, SQLHSTMT hstmt) {
  SQLRETURN rc = SQL_ERROR;
  cmgCatalogueCall(con, hstmt, [&]() -> SQLRETURN {
    rc = SQLFetch(hstmt);
    return rc == SQL_NO_DATA_FOUND ? SQL_SUCCESS : rc;
  });
  return rc;
}

JxStatus cmgColumnsBind(cmg_capabilities* con, SQLHSTMT* out, uint16_t switchQualifier, const char* reference,
                        const CmgCatalogueColumn* columns, uint16_t count) {
  static const Catalogue kCatalogue = {"cmgColumnsBind", kColumns, CMG_COLUMNS_COLUMNS};
  if (checkArguments(con, out, kCatalogue.where)) return 1;
  if (!reference) return cmgMissing("table reference", kCatalogue.where);
  CmgCall call(con->owner);
  if (call.refused()) return 1;
  CmgCatalogueName name;
  // All that can be refused without the driver is checked before sqlAllocHstmt. From the
  // allocation on, each way out goes through finish, which drops the statement on failure.
  if (checkColumns(kCatalogue, columns, count) || name.parse(con, reference)) return 1;
  cutExtension(con, name.table);
  SQLHSTMT h = nullptr;
  if (sqlAllocHstmt(con, &h, SQL_HSTMT_ANY)) return 1;
  auto columnsCall = [&] {
    return SQLColumns(h, name.qualifierOrNull(), SQL_NTS, name.ownerOrNull(), SQL_NTS, name.tableText(), SQL_NTS,
                      nullptr, 0);
  };
  JxStatus st;
  if (switchQualifier && name.qualifier[0] && con->maxQualifierName) {
    // The switch keeps the connection lock for the catalogue call.
    st = cmgChangeQualifier(con, name.qualifier) || cmgCatalogueCallHeld(con, h, columnsCall);
  } else {
    st = cmgCatalogueCall(con, h, columnsCall);
  }
  // Binding takes the locks anew, and only after the catalogue call succeeded.
  if (!st) st = bindColumns(con, h, kCatalogue, columns, count);
  return finish(con, h, st, out);
}

JxStatus cmgTypeInfoBind(cmg_capabilities* con, SQLHSTMT* out, const CmgCatalogueColumn* columns,
                         uint16_t count) {
  static const Catalogue kCatalogue = {"cmgTypeInfoBind", kTypeInfo, CMG_TYPE_INFO_COLUMNS};
  if (checkArguments(con, out, kCatalogue.where)) return 1;
  CmgCall call(con->owner);
  if (call.refused()) return 1;
  if (checkColumns(kCatalogue, columns, count)) return 1;
  SQLHSTMT h = nullptr;
  if (sqlAllocHstmt(con, &h, SQL_HSTMT_ANY)) return 1;
  JxStatus st = cmgCatalogueCall(con, h, [&] { return SQLGetTypeInfo(h, SQL_ALL_TYPES); });
  if (!st) st = bindColumns(con, h, kCatalogue, columns, count);
  return finish(con, h, st, out);
}

// Works as cmgColumnsBind does, but without a qualifier switch, and the procedure name is passed
// on with any extension it has.
JxStatus cmgProcColBind(cmg_capabilities* con, SQLHSTMT* out, const char* reference,
                        const CmgCatalogueColumn* columns, uint16_t count) {
  static const Catalogue kCatalogue = {"cmgProcColBind", kProcColumns, CMG_PROC_COLUMNS_COLUMNS};
  if (checkArguments(con, out, kCatalogue.where)) return 1;
  if (!reference) return cmgMissing("procedure reference", kCatalogue.where);
  CmgCall call(con->owner);
  if (call.refused()) return 1;
  CmgCatalogueName name;
  if (checkColumns(kCatalogue, columns, count) || name.parse(con, reference)) return 1;
  SQLHSTMT h = nullptr;
  if (sqlAllocHstmt(con, &h, SQL_HSTMT_ANY)) return 1;
  JxStatus st = cmgCatalogueCall(con, h, [&] {
    return SQLProcedureColumns(h, name.qualifierOrNull(), SQL_NTS, name.ownerOrNull(), SQL_NTS, name.tableText(),
                               SQL_NTS, nullptr, 0);
  });
  if (!st) st = bindColumns(con, h, kCatalogue, columns, count);
  return finish(con, h, st, out);
}

// Answers an ODBC return code, not a JxStatus: 0 or 1 for a row, 100 at the end, -1 for a missing
// argument or a refused call. The fetched values are in the buffers given at the bind.
short cmgColumnsFetch(cmg_capabilities* con, SQLHSTMT hstmt) {
  if (!con || !hstmt) {
    cmgMissing(con ? "statement handle" : "connection", "cmgColumnsFetch");
    return -1;
  }
  CmgCall call(con->owner);
  if (call.refused()) return -1;
  const SQLRETURN rc = cmgCatalogueFetch(con, hstmt);
  // cmgCatalogueFetch is silent at the end of the data, so the message for it is added here.
  if (rc == SQL_NO_DATA_FOUND) sqlErrorById(SQLMSG_EOF);
  return static_cast<short>(rc);
}

JxStatus cmgColumnsClose(cmg_capabilities* con, SQLHSTMT hstmt) {
  // A null statement is accepted even without a connection, so a handle left null by a failed bind
  // can be closed without a test.
  if (!hstmt) return 0;
  if (!con) return cmgMissing("connection", "cmgColumnsClose");
  CmgCall call(con->owner);
  if (call.refused()) return 1;
  return sqlDropHstmt(con, hstmt, SQL_DROP);
}

JxStatus cmgDriverCallGuard(cmg_capabilities* con, SQLHSTMT hstmt, CmgDriverCall driverCall, void* context) {
  if (!con || !hstmt || !driverCall)
    return cmgMissing(!con ? "connection" : !hstmt ? "statement handle" : "driver call", "cmgDriverCallGuard");
  CmgCall call(con->owner);
  if (call.refused()) return 1;
  // driverCall runs with the connection and statement locks held and must answer an ODBC return
  // code. Unlike in cmgCatalogueFetch, SQL_NO_DATA_FOUND is not turned into success before the
  // statement check.
  return cmgCatalogueCall(con, hstmt, [&] { return driverCall(hstmt, context); });
}
