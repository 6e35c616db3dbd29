// Find conditions on the columns of a query: setting and freeing them, the order of two
// values of one layer type, and whether the current row satisfies them all.
#include "dbsql/sqlcondition.h"

#include "dbsql/sqlmessages.h"
#include "dbsql/sqltypemap.h"
#include "sqlcondition_internal.h"
#include "sqlquery_internal.h"
#include "dbutil/jxmemory.h"
#include "dbutil/jxstrfunc.h"

#include <windows.h>

#include <string.h>

namespace {

// The sign nibble of a negative packed decimal.
const uint8_t kNegativeSign = 13;
// Date/time values are texts of 26 characters.
const int32_t kDateTimeLength = 26;
// Case-insensitive row values up to this size are upper-cased on the stack.
const uint32_t kStackCopy = 512;

bool isCharacter(uint16_t type) { return type == API_CHAR || type == API_VARCHAR; }

int16_t orderOf(int result) {
  return result < 0 ? SQLORD_LOWER : result > 0 ? SQLORD_HIGHER : SQLORD_EQUAL;
}

uint8_t signOf(const uint8_t* value, int32_t length) {
  return length > 0 ? static_cast<uint8_t>(value[length - 1] & 0x0F) : 0;
}

// Packed decimals of one column: the sign first, then the digits right-aligned (the
// sign nibble masked), the order turned round for two negatives.
int16_t compareDecimals(const uint8_t* a, int32_t la, const uint8_t* b, int32_t lb) {
  const bool aNegative = signOf(a, la) == kNegativeSign;
  const bool bNegative = signOf(b, lb) == kNegativeSign;
  if (aNegative != bNegative) return aNegative ? SQLORD_LOWER : SQLORD_HIGHER;
  const int32_t n = la > lb ? la : lb;
  int result = 0;
  for (int32_t i = 0; i < n && result == 0; ++i) {
    // Byte i counted from the left of the longer value; the shorter is zero on the left.
    const int32_t ia = i - (n - la), ib = i - (n - lb);
    uint8_t x = ia >= 0 ? a[ia] : 0, y = ib >= 0 ? b[ib] : 0;
    if (ia == la - 1) x &= 0xF0;
    if (ib == lb - 1) y &= 0xF0;
    result = x < y ? -1 : x > y ? 1 : 0;
  }
  return orderOf(aNegative ? -result : result);
}

double widened(uint16_t type, const void* v, int32_t length) {
  if (type == API_FLOAT) {
    float f = 0;
    memcpy(&f, v, length >= 4 ? 4 : 0);
    return f;
  }
  double d = 0;
  memcpy(&d, v, length >= 8 ? 8 : 0);
  return d;
}

int32_t integerOf(uint16_t type, const void* v, int32_t length) {
  if (type == API_SHORT) {
    int16_t s = 0;
    memcpy(&s, v, length >= 2 ? 2 : 0);
    return s;
  }
  int32_t l = 0;
  memcpy(&l, v, length >= 4 ? 4 : 0);
  return l;
}

bool holdsByOrder(uint16_t op, int16_t order) {
  switch (op) {
    case SQLCOND_LT:
      return order == SQLORD_LOWER;
    case SQLCOND_LE:
      return order == SQLORD_LOWER || order == SQLORD_EQUAL;
    case SQLCOND_GT:
      return order == SQLORD_HIGHER;
    case SQLCOND_GE:
      return order == SQLORD_HIGHER || order == SQLORD_EQUAL;
    case SQLCOND_EQ:
    case SQLCOND_IN_SET:
      return order == SQLORD_EQUAL;
    case SQLCOND_NE:
      return order == SQLORD_LOWER || order == SQLORD_HIGHER;
  }
  return false;
}

// The column's list, the set made or grown to the query's columns first.
SqlColumnConditions* listOf(sql_qry* q, uint16_t column) {
  SqlConditionSet* set = q->conditions;
  if (!set || set->columnCount < q->columnCount) {
    void* p = set;
    const uint32_t size = static_cast<uint32_t>(sizeof(SqlConditionSet) + sizeof(SqlColumnConditions) * q->columnCount);
    if (p ? ramResizeZ(&p, size) : !(p = ramAllocZ(size))) return nullptr;
    set = q->conditions = static_cast<SqlConditionSet*>(p);
    set->columnCount = q->columnCount;
  }
  return &set->columns[column];
}

// Grows the list by one entry; the new entry is the last.
SqlCondition* appendEntry(SqlColumnConditions* list) {
  void* entries = list->entries;
  const uint32_t size = static_cast<uint32_t>(sizeof(SqlCondition)) * (list->count + 1u);
  if (entries ? ramResize(&entries, size) : !(entries = ramAlloc(size))) return nullptr;
  list->entries = static_cast<SqlCondition*>(entries);
  return &list->entries[list->count++];
}

}  // namespace

JxStatus sqlConditionInvalid(const char* what, unsigned long value) {
  JxError* e = sqlErrorById(SQLMSG_INVALID_VALUE);
  if (e) *e << what << value;
  return 1;
}

uint16_t sqlConditionType(const sql_qry_fld* f) {
  return (f->flags & SQLC_BINARY) ? static_cast<uint16_t>(API_BINARY) : f->layerType;
}

const uint8_t* sqlConditionRowValue(const sql_qry_fld* f, int32_t* length) {
  *length = f->valueLength < 0 ? -1 : f->valueLength;
  if (*length < 0) return nullptr;
  if (f->longValue && (f->flags & SQLC_CHANGED)) return f->longValue;
  if (f->bufferSize && *length > f->bufferSize) *length = f->bufferSize;
  return f->value;
}

const SqlColumnConditions* sqlColumnConditions(const sql_qry* q, uint16_t column) {
  const SqlConditionSet* set = q ? q->conditions : nullptr;
  if (!set || column >= set->columnCount || column >= q->columnCount || !set->columns[column].count) return nullptr;
  return &set->columns[column];
}

JxStatus sqlFreeConditions(sql_qry* q) {
  if (!q) return 1;
  SqlConditionSet* set = q->conditions;
  for (uint16_t i = 0; set && i < set->columnCount; ++i) {
    SqlColumnConditions& list = set->columns[i];
    for (uint16_t k = 0; k < list.count; ++k) ramFree(list.entries[k].value);
    ramFree(list.entries);
  }
  ramFree(set);
  q->conditions = nullptr;
  return 0;
}

JxStatus sqlClearCondition(sql_qry* q) {
  if (!q) return sqlMissing("query", "sqlClearCondition");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  return sqlFreeConditions(q);
}

JxStatus sqlSetCondition(sql_qry* q, uint16_t column, uint16_t op, const void* value, int32_t length,
                         uint16_t sortPosition, uint16_t caseFlag) {
  if (!q) return sqlMissing("query", "sqlSetCondition");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  if (!q->columns || column >= q->columnCount) {
    JxError* e = sqlErrorById(4522);
    if (e) *e << static_cast<unsigned long>(column);
    return 1;
  }
  if (op > SQLCOND_IN_SET) return sqlConditionInvalid("condition operator", op);
  sql_qry_fld* f = q->columns[column];
  if (caseFlag == SQLCOND_ANY_CASE && !isCharacter(f->layerType)) {
    sqlErrorById(4523);
    return 1;
  }
  // The value's own copy, a fixed-width character value padded to the width its fetched
  // values are padded to (binary values are fetched unpadded, so their conditions stay
  // as given).
  uint8_t* copy = nullptr;
  if (value && length > 0) {
    int32_t size = length;
    if (f->layerType == API_CHAR && !(f->flags & SQLC_BINARY) && f->valueSize > length) size = f->valueSize;
    copy = static_cast<uint8_t*>(ramAlloc(static_cast<uint32_t>(size) + 1));
    if (!copy) return 1;
    memcpy(copy, value, static_cast<size_t>(length));
    memset(copy + length, ' ', static_cast<size_t>(size - length));
    copy[size] = 0;
    length = size;
    if (caseFlag == SQLCOND_ANY_CASE) CharUpperBuffA(reinterpret_cast<char*>(copy), static_cast<DWORD>(size));
  } else {
    length = -1;
  }
  SqlColumnConditions* list = listOf(q, column);
  SqlCondition* c = list ? appendEntry(list) : nullptr;
  if (!c) {
    ramFree(copy);
    return 1;
  }
  c->op = op;
  c->value = copy;
  c->length = length;
  c->sortPosition = sortPosition;
  c->caseFlag = caseFlag;
  return 0;
}

int16_t sqlCompareValues(uint16_t type, const void* a, int32_t la, const void* b, int32_t lb) {
  if (la < 0 || lb < 0) return la < 0 && lb < 0 ? SQLORD_EQUAL : la < 0 ? SQLORD_LOWER : SQLORD_HIGHER;
  switch (type) {
    case API_CHAR:
    case API_VARCHAR:
      return orderOf(strCompareIntl(static_cast<const char*>(a), static_cast<uint32_t>(la),
                                    static_cast<const char*>(b), static_cast<uint32_t>(lb)));
    case API_DECIMAL:
      return compareDecimals(static_cast<const uint8_t*>(a), la, static_cast<const uint8_t*>(b), lb);
    case API_LONG:
    case API_SHORT: {
      const int32_t x = integerOf(type, a, la), y = integerOf(type, b, lb);
      return orderOf(x < y ? -1 : x > y ? 1 : 0);
    }
    case API_FLOAT:
    case API_DOUBLE: {
      const double x = widened(type, a, la), y = widened(type, b, lb);
      return orderOf(floatCompare(&x, &y));
    }
    case API_DATETIME: {
      const int32_t n = kDateTimeLength < la ? kDateTimeLength : la;
      const int32_t m = kDateTimeLength < lb ? kDateTimeLength : lb;
      int result = memcmp(a, b, static_cast<size_t>(n < m ? n : m));
      if (result == 0) result = n - m;
      return orderOf(result);
    }
    case API_BINARY: {
      // Every byte counts, a zero too; of two values equal as far as the shorter goes
      // the shorter is lower.
      const int32_t n = la < lb ? la : lb;
      int result = n > 0 ? memcmp(a, b, static_cast<size_t>(n)) : 0;
      if (result == 0) result = la < lb ? -1 : la > lb ? 1 : 0;
      return orderOf(result);
    }
  }
  return SQLORD_NONE;
}

int16_t sqlConditionHolds(uint16_t type, const void* value, int32_t length, const SqlCondition* c) {
  if ((type < API_CHAR || type > API_DATETIME) && type != API_BINARY) return 0;
  // A case-insensitive condition sees the row's value upper-cased, as its own value is.
  char stack[kStackCopy];
  char* upper = nullptr;
  if (c->caseFlag == SQLCOND_ANY_CASE && length > 0) {
    upper = static_cast<uint32_t>(length) <= kStackCopy ? stack
                                                       : static_cast<char*>(ramAlloc(static_cast<uint32_t>(length)));
    if (!upper) return -1;
    memcpy(upper, value, static_cast<size_t>(length));
    CharUpperBuffA(upper, static_cast<DWORD>(length));
    value = upper;
  }
  int16_t holds;
  if (c->op == SQLCOND_LIKE || c->op == SQLCOND_NOT_LIKE) {
    // A NULL on either side is no match.
    const bool like = length >= 0 && c->length > 0 &&
                      strLike(static_cast<const char*>(value), static_cast<uint32_t>(length),
                              reinterpret_cast<const char*>(c->value), static_cast<uint32_t>(c->length), '%', '_',
                              0, 1) != 0;
    holds = (c->op == SQLCOND_LIKE) == like;
  } else {
    const int16_t order = sqlCompareValues(type, value, length, c->value, c->length > 0 ? c->length : -1);
    holds = order != SQLORD_NONE && holdsByOrder(c->op, order);
  }
  if (upper != stack) ramFree(upper);
  return holds;
}

int16_t sqlRowMatches(sql_qry* q) {
  for (uint16_t i = 0; q->columns && i < q->columnCount; ++i) {
    const SqlColumnConditions* list = sqlColumnConditions(q, i);
    if (!list) continue;
    const sql_qry_fld* f = q->columns[i];
    int32_t length = 0;
    const uint8_t* value = sqlConditionRowValue(f, &length);
    bool inSet = false, setMatched = false;
    for (uint16_t k = 0; k < list->count; ++k) {
      const SqlCondition& c = list->entries[k];
      const bool member = c.op == SQLCOND_IN_SET;
      // Once one set member matched, the others are not looked at.
      if (member && setMatched) continue;
      const int16_t holds = sqlConditionHolds(sqlConditionType(f), value, length, &c);
      if (holds < 0) return -1;
      if (member) {
        inSet = true;
        setMatched = holds != 0;
      } else if (!holds) {
        return 0;
      }
    }
    if (inSet && !setMatched) return 0;
  }
  return 1;
}
