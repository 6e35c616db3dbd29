// The values of a statement's current row: read column by column with the value
// functions, or filled into the caller's own variables at every fetch (bound columns).
//
// Value functions read the columns of a row in increasing order (4106 for a lower column);
// the same column again continues a long value where the last read stopped. They give
// -5 without a current row and 4166 on a statement with bound columns. A NULL value
// gives the warning -2 (jxWarning) and the length -2 (jxDataLen); a value cut to the
// maximum length gives the warning -1 and the length -1. Texts returned as pointers live
// in the thread's result buffer until the thread's next such call.
//
// Masks are format masks; null or empty means "G".
//
// A value its column's type cannot hold whole (a number with more digits than the
// column's decimal keeps, NaN, an integer beyond 32 bits or text kept in a number column, a
// date the calendar text cannot hold) is kept as the text the database gave: "G" gives
// that text, a number mask formats the number it is, and the typed functions convert it
// as they convert text; one that cannot be converted to the type asked for is refused
// with the conversion's message, the column and the row named. A double or float that is
// no number reads "NaN", "Infinity" or "-Infinity".
#pragma once

#include "dbapi/jxlib_api.h"

#include <stddef.h>
#include <stdint.h>

// A maximum length of 0 means this many characters.
#define JX_VALUE_DEFAULT_LENGTH 1000
// Room each column takes in jxValMultiCharBuf's buffer (its text and a separator or the
// terminator).
#define JX_MULTI_COLUMN_SIZE 1001

#ifdef __cplusplus
extern "C" {
#endif

// The column as text (at most maxLength characters; 0: JX_VALUE_DEFAULT_LENGTH, which a
// column that is not text requires, else 4110), copied or formatted through mask. Null
// when there is no value; the empty text for NULL.
JXLIB_API const char* jxValChar(int16_t hstmt, int16_t column, const char* mask, int16_t maxLength);
// The same into buffer, which holds maxLength + 1 bytes (JX_VALUE_DEFAULT_LENGTH + 1 for
// 0). A status.
JXLIB_API int16_t jxValCharBuf(int16_t hstmt, char* buffer, int16_t column, const char* mask, int16_t maxLength);
// Columns first to last as one text through mask (dateMask for date/time columns), the
// first character of separator between two. Null on failure.
JXLIB_API const char* jxValMultiChar(int16_t hstmt, int16_t first, int16_t last, const char* mask,
                                     const char* dateMask, const char* separator);
// The same into buffer, which holds (last - first + 1) * JX_MULTI_COLUMN_SIZE bytes.
JXLIB_API int16_t jxValMultiCharBuf(int16_t hstmt, char* buffer, int16_t first, int16_t last, const char* mask,
                                    const char* dateMask, const char* separator);
// The same into buffer of size bytes: a text that needs more room is refused with 2109
// and leaves the empty text.
JXLIB_API int16_t jxValMultiCharBounded(int16_t hstmt, char* buffer, uint32_t size, int16_t first, int16_t last,
                                        const char* mask, const char* dateMask, const char* separator);

// The column as a number; 0 when there is no value (jxErr and jxWarning tell why).
JXLIB_API int16_t jxValInt(int16_t hstmt, int16_t column);
JXLIB_API int32_t jxValLong(int16_t hstmt, int16_t column);
JXLIB_API float jxValFloat(int16_t hstmt, int16_t column);
JXLIB_API double jxValDouble(int16_t hstmt, int16_t column);
// The column as a packed decimal of precision (1-31) and scale (0 to the precision;
// another scale fails with 3531); null when there is none.
JXLIB_API const unsigned char* jxValDecimal(int16_t hstmt, int16_t column, int16_t precision, int16_t scale);
// The same into buffer, which holds precision / 2 + 1 bytes. A status.
JXLIB_API int16_t jxValDecimalBuf(int16_t hstmt, unsigned char* buffer, int16_t column, int16_t precision,
                                  int16_t scale);
// The length of the last value transferred: bytes, -1 cut, -2 NULL or none; 0 when the
// call fails.
JXLIB_API int32_t jxDataLen(int16_t hstmt);

// Bound columns: after the statement's execution and before its first fetch (4111),
// columns 1, 2, 3 ... in order (4106), every column before the first fetch (4112). The
// length variable holds the variable's room on entry; for a text or date/time column it
// is lowered by one for the terminator. Every fetch then fills the variables and stores
// each value's length (-2 for NULL, the variable unchanged) in its length variable.
//
// Two checks are stricter than the library's first versions, on purpose:
// - after 4106 the count of bound columns stays where it was, for jxBindCol as for the
//   typed forms, so that the right column can still be bound next;
// - the room is checked for the type asked for (a text asked of a number column gets
//   its terminator; a long asked of a text column needs 4 bytes), so that no fetch
//   writes past the variable.
JXLIB_API int16_t jxBindCol(int16_t hstmt, int16_t column, void* address, int32_t* length);
JXLIB_API int16_t jxBindColChar(int16_t hstmt, int16_t column, char* address, int32_t* length, const char* mask);
JXLIB_API int16_t jxBindColInt(int16_t hstmt, int16_t column, int16_t* address, int32_t* length);
JXLIB_API int16_t jxBindColLong(int16_t hstmt, int16_t column, int32_t* address, int32_t* length);
JXLIB_API int16_t jxBindColFloat(int16_t hstmt, int16_t column, float* address, int32_t* length);
JXLIB_API int16_t jxBindColDouble(int16_t hstmt, int16_t column, double* address, int32_t* length);
JXLIB_API int16_t jxBindColDecimal(int16_t hstmt, int16_t column, unsigned char* address, int32_t* length,
                                   int16_t precision, int16_t scale);

#ifdef __cplusplus
}
#endif
