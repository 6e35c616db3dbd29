// Find conditions on the columns of a query: each column keeps its own list, grown by
// one entry per condition, with its own copy of the value. A row matches when every
// condition holds, where the set members of a column (SQLCOND_IN_SET) hold as a group
// when any one of them equals the row's value. The search over the rows is sqlseek.h's.
//
// Every JxStatus answer is 0 on success and 1 on failure with the message in the calling
// thread's error list; a refused condition leaves the conditions set before as they were.
#pragma once

#include "dbsql/sqlquery.h"

// Operators of a condition.
enum SqlConditionOp : uint16_t {
  SQLCOND_LT = 0,
  SQLCOND_LE = 1,
  SQLCOND_GT = 2,
  SQLCOND_GE = 3,
  SQLCOND_EQ = 4,
  SQLCOND_NE = 5,
  SQLCOND_LIKE = 6,  // "%" any run, "_" one character
  SQLCOND_NOT_LIKE = 7,
  SQLCOND_IN_SET = 8  // an "=" that holds with any other set member of the column
};

// The case flag: a case-insensitive condition keeps its value upper-cased and is held
// against an upper-cased copy of the row's value (character columns only).
enum SqlConditionCase : uint16_t { SQLCOND_ANY_CASE = 0, SQLCOND_EXACT = 1 };

// A row value against a condition value: first lower, equal, first higher; or no order
// for a value type outside 1 to 8 and API_BINARY (every condition on it fails).
enum SqlValueOrder : int16_t { SQLORD_NONE = -1, SQLORD_LOWER = 0, SQLORD_EQUAL = 1, SQLORD_HIGHER = 2 };

// One condition: 14 bytes on the 32-bit build. A length of 0 or less is NULL (no value).
#pragma pack(push, 2)
struct SqlCondition {
  uint16_t op;  // SqlConditionOp
  uint8_t* value;
  int32_t length;
  uint16_t sortPosition;  // 1 to 16: the column's place in the rows' order; 0 none
  uint16_t caseFlag;      // SqlConditionCase
};
#pragma pack(pop)
static_assert(sizeof(SqlCondition) == 10 + sizeof(void*), "a condition is 14 bytes on the 32-bit build");

// The conditions of one column, grown by one entry per condition.
struct SqlColumnConditions {
  SqlCondition* entries;
  uint16_t count;
};

// The query's conditions: one list per column, made at the first condition.
struct SqlConditionSet {
  uint16_t columnCount;
  SqlColumnConditions columns[1];  // columnCount of them
};

// The most sort positions the seek's order word can mark descending (bits 31 down to 16).
const uint16_t SQLCOND_MAX_SORT_POSITION = 16;

extern "C" {

// A condition on column (0-based) with its own copy of the value (length bytes; 0 or
// less, or no value: NULL). A value for a fixed-width character column shorter than the
// column is padded with blanks to its width. 4522 for a column past the count, 4523 for
// a case-insensitive condition on a column that is not character, 2104 for an operator
// outside 0 to 8.
JXSQL04_API JxStatus sqlSetCondition(sql_qry* query, uint16_t column, uint16_t op, const void* value,
                                     int32_t length, uint16_t sortPosition, uint16_t caseFlag);
// Every condition of every column goes.
JXSQL04_API JxStatus sqlClearCondition(sql_qry* query);
// The same without the entry and leave hooks, for the closes; 1 only for a null query.
JXSQL04_API JxStatus sqlFreeConditions(sql_qry* query);

// A value of layer type (1 to 8, or API_BINARY: bytes in order, a zero byte too) against
// another; a negative length is NULL, which is lower than every value and equal to NULL.
// SqlValueOrder.
JXSQL04_API int16_t sqlCompareValues(uint16_t type, const void* a, int32_t aLength, const void* b,
                                     int32_t bLength);
// Whether a row value (a negative length is NULL) satisfies the condition, the set
// member as "=". A case-insensitive condition is held against an upper-cased copy. 1 or 0;
// -1 when memory for the copy fails (the message in the error list).
JXSQL04_API int16_t sqlConditionHolds(uint16_t type, const void* value, int32_t length,
                                      const SqlCondition* condition);
// The conditions of column (0-based); null when it has none.
JXSQL04_API const SqlColumnConditions* sqlColumnConditions(const sql_qry* query, uint16_t column);
// Whether the query's current row satisfies every condition: 1 or 0; -1 on failure.
JXSQL04_API int16_t sqlRowMatches(sql_qry* query);

}  // extern "C"
