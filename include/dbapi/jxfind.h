// Searching the rows of an executed SELECT without new SQL: conditions set on columns,
// then the next or previous row that satisfies all of them, from the first row, the last
// row or the current row.
//
// Every function refuses a catalogue result set (4133), a statement not yet executed
// (4144) and one that is not a SELECT (4127). A condition value is converted to the
// column's type when its own type differs (a text through the caller's mask); the whole
// value is compared, never a part of it. Conditions stay until jxRecClearConditions or
// the end of the statement.
//
// Trace: each call traces its entry line with its arguments ("jxRecFind [Start: Begin,
// Direction: Next] (%i)" with the statement handle for a search) and its status under its
// bare name; jxRecFind traces "jxRecFind returns (%li)" with the row found.
#pragma once

#include "dbapi/jxlib_api.h"

#include <stdint.h>

// Operators of a condition.
enum JxFindOperator {
  JXOP_LESS = 1,
  JXOP_LESS_EQUAL = 2,
  JXOP_GREATER = 3,
  JXOP_GREATER_EQUAL = 4,
  JXOP_EQUAL = 5,
  JXOP_NOT_EQUAL = 6,
  JXOP_LIKE = 7,  // "%" any run of characters, "_" one character
  JXOP_NOT_LIKE = 8,
  JXOP_IN_SET = 9  // an "=" that holds when any set member of the column holds
};

// Where jxRecFind starts.
enum JxFindStart { JXFIND_BEGIN = 1, JXFIND_END = 2, JXFIND_CURRENT = 3 };

// Bits of jxRecFind's direction: none searches forwards from the row after the start.
enum JxFindDirection {
  JXFIND_NEXT = 0,
  JXFIND_BACK = 1,  // backwards
  JXFIND_SKIP = 2   // the start row itself is not looked at
};

// The case flag of jxRecSetConditionChar: 0 ignores case (character columns only).
enum JxFindCase { JXFIND_ANY_CASE = 0, JXFIND_EXACT = 1 };

#ifdef __cplusplus
extern "C" {
#endif

// Removes every condition of the statement.
JXLIB_API int16_t jxRecClearConditions(int16_t hstmt);

// A condition on column (from 1): the column's value compared by op (JxFindOperator)
// with the value given. LIKE and NOT LIKE need a character column and a text (4102);
// 4103 for a column outside the result; 4134 for an operator outside 1 to 9. A value
// that does not convert to the column's type is refused with the conversion's message
// and the conditions stay as they were.
//
// text: not null (a NULL condition is jxRecSetConditionNull's; an empty text is NULL,
// as it is to the put functions), converted through mask (null or "": the general mask)
// when the column is not character; caseFlag JxFindCase. The call line of
// jxRecSetConditionBinary shows the bytes in hexadecimal (at most 40) and the length
// as a 32-bit number.
JXLIB_API int16_t jxRecSetConditionChar(int16_t hstmt, int16_t column, int16_t op, const char* text,
                                        const char* mask, int16_t caseFlag);
JXLIB_API int16_t jxRecSetConditionBinary(int16_t hstmt, int16_t column, int16_t op, const void* bytes,
                                          int32_t length);
// A packed decimal of precision and scale.
JXLIB_API int16_t jxRecSetConditionDecimal(int16_t hstmt, int16_t column, int16_t op,
                                           const unsigned char* value, int16_t precision, int16_t scale);
JXLIB_API int16_t jxRecSetConditionDouble(int16_t hstmt, int16_t column, int16_t op, double value);
JXLIB_API int16_t jxRecSetConditionFloat(int16_t hstmt, int16_t column, int16_t op, float value);
JXLIB_API int16_t jxRecSetConditionLong(int16_t hstmt, int16_t column, int16_t op, int32_t value);
JXLIB_API int16_t jxRecSetConditionInt(int16_t hstmt, int16_t column, int16_t op, int16_t value);
// A condition on NULL: "=" holds for a NULL value, "<>" for any other.
JXLIB_API int16_t jxRecSetConditionNull(int16_t hstmt, int16_t column, int16_t op);

// Moves to the next (or, with JXFIND_BACK, previous) row from start (JxFindStart) that
// satisfies every condition; direction holds JxFindDirection bits. The row found becomes
// the current row and fills the bound columns; the result is its number. 0 when no row
// matches: the status for jxErr is then 0 when the search merely found nothing, and no
// row is current afterwards unless the insert slot was taken. 4134 for a start outside 1 to 3 or a direction above 3; 4112
// while columns are still being bound and not all are.
JXLIB_API int32_t jxRecFind(int16_t hstmt, int16_t start, int16_t direction);

#ifdef __cplusplus
}
#endif
