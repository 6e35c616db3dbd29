// Catalogue result sets: what a data source holds, listed as a statement whose rows the
// program reads with the ordinary fetch, value and bind functions. Each function answers
// a new statement handle, or 0 on failure (the errors on the thread's list).
//
// Rows are read forward only: jxFetchPrev and jxFetchRandom give 4133 and leave the
// statement without a current row. Values are read in increasing column order (4106
// otherwise); the same column again continues a text where the last read stopped. A
// non-zero maximum length on an integer column gives 4110; a NULL value gives -2 and no
// value. Columns are bound 1, 2, 3 ... before the first fetch, each once; binding some
// but not all columns makes every fetch fail with 4112. jxEndSQL ends the listing.
#pragma once

#include "dbapi/jxlib_api.h"

#include <stdint.h>

// Listings of jxSources.
#define JX_SOURCES_ALL 1        // every data source of the driver manager
#define JX_SOURCES_CONNECTED 2  // only those with a connection open in this task

// Kinds of jxTables (the kinds of the table picker), and the bit that keeps rows
// without a table name.
#define JX_TABLES_TABLE 1
#define JX_TABLES_VIEW 2
#define JX_TABLES_PROCEDURE 4
#define JX_TABLES_SYSTEM 8
#define JX_TABLES_SYNONYM 16
#define JX_TABLES_QUALIFIER 128
#define JX_TABLES_KEEP_UNNAMED 0x4000

#ifdef __cplusplus
extern "C" {
#endif

// The data sources: "Source", "Extension" (the "*.ext" pattern of a file data source),
// "HDBC" (the handle of this task's connection to it, or 0) and "Remarks". The statement
// belongs to no connection.
JXLIB_API int16_t jxSources(int16_t listing);
// The databases of the connection: "Database", "Remarks". None for a file data source.
JXLIB_API int16_t jxDatabases(int16_t hdbc);
// The tables whose qualifier, owner and name match the patterns ("*" or "%" any text;
// null or empty: all, the owner then being the connection's user where the driver has
// owners) and whose kind is among types: "Table_Qualifier", "Table_Owner", "Table",
// "Type", "Remarks".
JXLIB_API int16_t jxTables(int16_t hdbc, const char* qualifier, const char* owner, const char* name,
                           int16_t types);
// The columns of a table ("table", "owner.table" or "qualifier.owner.table"); 12 columns
// from "Table_Qualifier" to "Remarks".
JXLIB_API int16_t jxColumns(int16_t hdbc, const char* table);
// The parameters and result columns of a procedure; 12 columns from "Proc_Qualifier"
// to "Remarks".
JXLIB_API int16_t jxProcedureColumns(int16_t hdbc, const char* procedure);
// The data types of the driver; 16 columns from "Type_Name" to "Local_Type_Name".
JXLIB_API int16_t jxTypeInfo(int16_t hdbc);

#ifdef __cplusplus
}
#endif
