// The shape of a statement's result: the number of columns and, for each, its name,
// types, width, precision and scale, the place of a date/time value's parts, its
// attributes, alias and expression; and the library's version.
//
// Column numbers run from 1 to jxNumCols (4103 otherwise). Texts returned as pointers
// live in the thread's result buffer until the thread's next such call; a refused call
// leaves the empty text there.
#pragma once

#include "dbapi/jxlib_api.h"

#include <stdint.h>

// Room the exported buffer forms fill at most (terminator included): a longer text is
// cut, with the warning -1.
#define JX_COLUMN_NAME_SIZE 256
#define JX_COLUMN_EXPR_SIZE 1024
// The version text and its room.
#define JX_VERSION_TEXT "2.0.3"
#define JX_VERSION_SIZE 6

// Attributes of jxColTypeAttr.
enum JxColumnAttribute {
  JXCA_UPDATABLE = 1,      // 1 updatable, 0 not, 100 not known
  JXCA_NULLABLE = 2,       // 1 nullable, 0 not, 100 not known
  JXCA_SEARCHABLE = 3,     // 3 any comparison, 1 LIKE only, 2 all but LIKE, 0 none
  JXCA_UNSIGNED = 4,       // 1 for an unsigned number
  JXCA_MONEY = 5,          // 1 for a currency column
  JXCA_AUTO_INCREMENT = 6, // 1 for a column the database numbers itself
  // 1 for text or bytes that a put cuts to the column's width (jxColWidth less the
  // terminator's byte) with the warning -1; 0 where any length goes to the database,
  // which keeps it whole or refuses it with its own message (SQLite, PostgreSQL, and
  // long types everywhere)
  JXCA_CUT_TO_WIDTH = 8
};

#ifdef __cplusplus
extern "C" {
#endif

// The number of result columns; 0 on failure.
JXLIB_API int16_t jxNumCols(int16_t hstmt);
// The column's name (the empty text for a computed column).
JXLIB_API const char* jxColName(int16_t hstmt, int16_t column);
// The same into buffer of JX_COLUMN_NAME_SIZE bytes; a status.
JXLIB_API int16_t jxColNameBuf(int16_t hstmt, char* buffer, int16_t column);
JXLIB_API int16_t jxColNameBounded(int16_t hstmt, char* buffer, uint32_t size, int16_t column);
// The value type code (1 text, 3 decimal, 4 long, 5 integer, 6 single, 7 double, 8
// date/time, 101 binary).
JXLIB_API int16_t jxColType(int16_t hstmt, int16_t column);
// The database type code.
JXLIB_API int16_t jxColDBType(int16_t hstmt, int16_t column);
// The width in characters with room for a terminator.
JXLIB_API int32_t jxColWidth(int16_t hstmt, int16_t column);
// Precision and scale of a decimal column; 4104 and 0 for another type.
JXLIB_API int16_t jxColPrecision(int16_t hstmt, int16_t column);
JXLIB_API int16_t jxColScale(int16_t hstmt, int16_t column);
// Start and end of a date/time column's text; 4104 and 0 for another type.
JXLIB_API int16_t jxColDateStart(int16_t hstmt, int16_t column);
JXLIB_API int16_t jxColDateEnd(int16_t hstmt, int16_t column);
// The database's name of the column's type.
JXLIB_API const char* jxColDBTypeName(int16_t hstmt, int16_t column);
// An attribute (JxColumnAttribute); 0 for other numbers.
JXLIB_API int16_t jxColTypeAttr(int16_t hstmt, int16_t column, int16_t attribute);
// The column's alias (the empty text when it has none) and its expression in the select
// list; the buffer forms fill JX_COLUMN_NAME_SIZE and JX_COLUMN_EXPR_SIZE bytes.
JXLIB_API const char* jxColAlias(int16_t hstmt, int16_t column);
JXLIB_API int16_t jxColAliasBuf(int16_t hstmt, char* buffer, int16_t column);
JXLIB_API int16_t jxColAliasBounded(int16_t hstmt, char* buffer, uint32_t size, int16_t column);
JXLIB_API const char* jxColExpr(int16_t hstmt, int16_t column);
JXLIB_API int16_t jxColExprBuf(int16_t hstmt, char* buffer, int16_t column);
JXLIB_API int16_t jxColExprBounded(int16_t hstmt, char* buffer, uint32_t size, int16_t column);

// JX_VERSION_TEXT; jxVerNumBuf fills JX_VERSION_SIZE bytes.
JXLIB_API const char* jxVerNum();
JXLIB_API int16_t jxVerNumBuf(char* buffer);

#ifdef __cplusplus
}
#endif
