// Column catalogues of a connection read into buffers of the caller: the columns of a
// table (SQLColumns), the driver's types (SQLGetTypeInfo) and the columns of a procedure
// (SQLProcedureColumns), one row per fetch; and the driver-call guard that the database
// API wraps round its own catalogue calls.
#pragma once

#include "dbsql/sqlengine.h"

// One column's place in the caller's row: the buffer (null: the column is not bound), its
// size in bytes and the length word that the driver fills (the value's length, or
// SQL_NULL_DATA). Text columns are bound as characters with the buffer's size, short
// columns as 2-byte and long columns as 4-byte integers (at least that size).
struct CmgCatalogueColumn {
  void* buffer;
  SQLLEN size;
  SQLLEN* length;
};

// The number of columns of each catalogue, in their ODBC order:
//   columns:           qualifier, owner, table, column name (text); data type (short);
//                      type name (text); precision, length (long); scale, radix,
//                      nullable (short); remarks (text)
//   types:             type name (text); data type (short); precision (long); literal
//                      prefix, literal suffix, create parameters (text); nullable, case
//                      sensitive, searchable, unsigned, money, auto increment (short);
//                      local type name (text)
//   procedure columns: qualifier, owner, procedure, column name (text); column type,
//                      data type (short); type name (text); precision, length (long);
//                      scale, radix, nullable (short); remarks (text)
enum CmgCatalogueColumns : uint16_t {
  CMG_COLUMNS_COLUMNS = 12,
  CMG_TYPE_INFO_COLUMNS = 13,
  CMG_PROC_COLUMNS_COLUMNS = 13
};

// A catalogue call of the database API, run by cmgDriverCallGuard.
typedef SQLRETURN (*CmgDriverCall)(SQLHSTMT hstmt, void* context);

extern "C" {

// The columns of the table that reference names ("qualifier.owner.table", as
// cmgTableNameParse reads it; an empty qualifier or owner goes to the driver as none).
// With switchQualifier, a qualifier given on a connection with qualifiers first becomes
// the connection's current one (cmgChangeQualifier). On a file-based connection the
// table loses its extension. columns holds count entries (at most 12), bound from
// column 1 on. On success *out is the statement to fetch from; on failure no
// statement is left. JxStatus.
JXSQL04_API JxStatus cmgColumnsBind(cmg_capabilities* con, SQLHSTMT* out, uint16_t switchQualifier,
                                    const char* reference, const CmgCatalogueColumn* columns, uint16_t count);
// Every type of the driver; count entries, at most 13.
JXSQL04_API JxStatus cmgTypeInfoBind(cmg_capabilities* con, SQLHSTMT* out, const CmgCatalogueColumn* columns,
                                     uint16_t count);
// The columns of the procedure that reference names; count entries, at most 13.
JXSQL04_API JxStatus cmgProcColBind(cmg_capabilities* con, SQLHSTMT* out, const char* reference,
                                    const CmgCatalogueColumn* columns, uint16_t count);
// The next row into the bound buffers, under the statement lock: SQLFetch's code (0 a
// row, 1 a row with warnings, 100 the end, which adds 4530, else a failure with the
// driver's messages added); -1 without a connection or statement.
JXSQL04_API short cmgColumnsFetch(cmg_capabilities* con, SQLHSTMT hstmt);
// Drops a statement of the three binds; a null statement is no work. JxStatus.
JXSQL04_API JxStatus cmgColumnsClose(cmg_capabilities* con, SQLHSTMT hstmt);

// Runs call(hstmt, context) under the connection lock and its statement lock and
// reports a driver failure (the driver's messages added). JxStatus.
JXSQL04_API JxStatus cmgDriverCallGuard(cmg_capabilities* con, SQLHSTMT hstmt, CmgDriverCall call,
                                        void* context);

}  // extern "C"
