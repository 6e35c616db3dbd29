// Texts derived from a statement: one clause of its parsed form, the condition that
// identifies its current row and the driver's native form of its text; and a syntax
// check of a text on a connection.
//
// The statement functions need a SELECT: 4127 for another statement, 4133 for a catalogue
// result set; a statement prepared but not parsed yet is parsed first. The pointer forms
// answer the thread's result buffer, valid until the thread's next such call, or null
// when the call fails. The Buf forms copy into the caller's buffer, which must hold the
// size named beside them; the Bounded forms take the buffer's size. A text longer than
// the buffer is cut there, with the warning -1; a refused call leaves the empty text.
#pragma once

#include "dbapi/jxlib_api.h"

#include <stdint.h>

// Clause numbers of jxClauseGet, in the order in which the parser keeps a SELECT's
// clauses. Each is the clause's text without its keywords; "" when the statement has
// none.
enum JxClause {
  // The search condition. Before execution: the WHERE condition as written. After it:
  // the join conditions that the engine splits off a query over several tables, then
  // " AND (", the rest of the condition, ")" (either alone when the other is missing).
  JXC_WHERE = 1,
  JXC_GROUP_BY = 2,
  JXC_HAVING = 3,
  JXC_SET_OPERATION = 4,  // from its keyword on: "UNION SELECT ..."
  JXC_ORDER_BY = 5,
  JXC_COMPUTE = 6,
  JXC_OPTIONS = 7,
  JXC_FOR_UPDATE = 8  // "FOR UPDATE", or "FOR UPDATE OF " and the column list
};

// Room the Buf forms need (terminator included).
#define JX_CLAUSE_SIZE 65536
#define JX_UNIQUE_WHERE_SIZE 65001
#define JX_NATIVE_SQL_SIZE 65436

#ifdef __cplusplus
extern "C" {
#endif

// A clause (JxClause) of the statement; 4134 for another number.
JXLIB_API const char* jxClauseGet(int16_t hstmt, int16_t clause);
// The same into buffer of JX_CLAUSE_SIZE bytes, or of size bytes; a status.
JXLIB_API int16_t jxClauseGetBuf(int16_t hstmt, int16_t clause, char* buffer);
JXLIB_API int16_t jxClauseGetBounded(int16_t hstmt, int16_t clause, char* buffer, uint32_t size);

// The condition that selects the current row by its key columns ("FALSE" for a new row
// not stored yet): 4135 before execution or before the first row, 4152 when a fetch
// went past the rows.
JXLIB_API const char* jxUniqueWhereClause(int16_t hstmt);
// The same into buffer of JX_UNIQUE_WHERE_SIZE bytes, or of size bytes; a status.
JXLIB_API int16_t jxUniqueWhereClauseBuf(int16_t hstmt, char* buffer);
JXLIB_API int16_t jxUniqueWhereClauseBounded(int16_t hstmt, char* buffer, uint32_t size);

// The statement's text as the driver would run it (escapes such as "{fn UCASE(x)}"
// translated).
JXLIB_API const char* jxNativeSQL(int16_t hstmt);
// The same into buffer of JX_NATIVE_SQL_SIZE bytes, or of size bytes; a status.
JXLIB_API int16_t jxNativeSQLBuf(int16_t hstmt, char* buffer);
JXLIB_API int16_t jxNativeSQLBounded(int16_t hstmt, char* buffer, uint32_t size);

// Checks text's syntax as the connection's statements are parsed: 0, or the parser's
// error. options is handed to the parser, which reads none at present. Nothing stays
// allocated.
JXLIB_API int16_t jxSQLParse(int16_t hdbc, const char* text, uint16_t options);

#ifdef __cplusplus
}
#endif
