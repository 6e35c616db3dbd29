// The running aggregates of a query's columns: making and removing the nodes, taking
// the current row in (reading forwards) and out again (reading backwards or before an
// edit), replacing an edited value, and reading a node's value.
#include "dbsql/sqlagg.h"

#include "dbsql/bcvconvert.h"
#include "dbsql/bcvkept.h"
#include "dbsql/sqltypemap.h"
#include "dbutil/jxmemory.h"
#include "dbutil/jxstrfunc.h"
#include "sqlagg_internal.h"
#include "sqlquery_internal.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Held in rowsAggregated while no column has an aggregate; accumulating, removing a row and
// replacing a value then return at once. sqlAggCreate brings the count back to 0 through
// sqlAggResetCounts.
const uint32_t kAggregatesOff = 0xFFFFFFFFu;
const uint32_t kTextMax = 255;

SqlAggregate* listOf(const sql_qry_fld* f) { return static_cast<SqlAggregate*>(f->aggregates); }

bool numericColumn(const sql_qry_fld* f) { return (f->flags & SQLC_NUMBER) != 0; }
bool characterColumn(const sql_qry_fld* f) { return (f->flags & SQLC_CHARACTER) != 0; }

// Sums and averages always keep a double, whatever the column.
bool keepsDouble(const sql_qry_fld* f, uint16_t kind) {
  return numericColumn(f) || kind == SQLAGG_SUM || kind == SQLAGG_AVERAGE;
}

// Four bytes of the area are never used for the value, which is why storeOperand's capacity is
// areaSize - 4. A double needs 4 + 8 = 12; a text column of 1000 bytes is cut to 255 and gets 260,
// leaving 256 for the text and its terminator.
uint16_t areaSizeOf(const sql_qry_fld* f, uint16_t kind) {
  if (kind == SQLAGG_COUNT) return 4;
  if (keepsDouble(f, kind)) return 12;
  // The value and its terminator; a text operand holds at most 255 characters, a
  // date/time 26 bytes.
  uint32_t width = f->valueSize;
  if (characterColumn(f) && width > kTextMax) width = kTextMax;
  if (width < BCV_DATETIME_LENGTH) width = BCV_DATETIME_LENGTH;
  if (width > kTextMax) width = kTextMax;
  return static_cast<uint16_t>(width + 5);
}

// A packed decimal of the length word: digits two per byte, high nibble first, the sign
// in the nibble after the last digit (13 negative); an even precision starts in the
// low nibble of the first byte.
double packedToDouble(const uint8_t* p, uint32_t available, int32_t word) {
  BcvDecimalShape s = bcvDecimalShape(word);
  const int precision = s.precision;
  const uint32_t bytes = static_cast<uint32_t>(precision / 2 + 1);
  // Too few bytes for the precision give 0 rather than a read past the value.
  if (bytes > available) return 0;
  double v = 0;
  // With precision 5 and scale 2, the bytes 12 34 5D (hex) start at nibble 0, give the digits
  // 12345 and the sign 13, and so -123.45. With precision 4 the first nibble is skipped, which
  // keeps the sign in the low nibble of the last byte.
  int nibble = (precision % 2 == 0) ? 1 : 0;
  for (int d = 0; d < precision; ++d, ++nibble) {
    uint8_t b = p[nibble / 2];
    int digit = (nibble % 2 == 0) ? (b >> 4) : (b & 0xF);
    v = v * 10 + (digit > 9 ? 9 : digit);
  }
  uint8_t b = p[nibble / 2];
  int sign = (nibble % 2 == 0) ? (b >> 4) : (b & 0xF);
  for (int i = 0; i < s.scale; ++i) v /= 10;
  return sign == 13 ? -v : v;
}

// The length word of a decimal column: the transfer length holds precision and scale.
int32_t decimalWord(const sql_qry_fld* f) {
  // A positive transfer length wins; otherwise the word is made from the column's precision and
  // scale.
  if (f->transferLength > 0) return f->transferLength;
  return bcvDecimalWord(f->precision, f->scale);
}

// Trailing blanks on either side do not count, so "AB" and "AB  " are equal. takeOut depends on
// this equality too when it decides whether the minimum or maximum has left.
int compareTextTrimmed(const char* a, const char* b) {
  uint32_t la = static_cast<uint32_t>(strlen(a)), lb = static_cast<uint32_t>(strlen(b));
  while (la && a[la - 1] == ' ') --la;
  while (lb && b[lb - 1] == ' ') --lb;
  return static_cast<int16_t>(strCompareIntl(a, la, b, lb));
}

// Stored value against operand: negative, 0 or positive.
int compareValues(const sql_qry_fld* f, const SqlAggregate* n, const SqlAggOperand& op) {
  if (keepsDouble(f, n->kind)) {
    double v;
    memcpy(&v, n->value, sizeof v);
    return v < op.number ? -1 : v > op.number ? 1 : 0;
  }
  if (characterColumn(f))
    return compareTextTrimmed(reinterpret_cast<const char*>(n->value),
                              reinterpret_cast<const char*>(op.bytes));
  // Other values compare as raw bytes over the shorter length; when those agree, the shorter value
  // is the smaller one.
  uint32_t len = op.length < n->valueLength ? op.length : n->valueLength;
  int c = memcmp(n->value, op.bytes, len);
  if (c) return c;
  return n->valueLength < op.length ? -1 : n->valueLength > op.length ? 1 : 0;
}

void storeOperand(const sql_qry_fld* f, SqlAggregate* n, const SqlAggOperand& op) {
  if (keepsDouble(f, n->kind)) {
    memcpy(n->value, &op.number, sizeof op.number);
    n->valueLength = sizeof op.number;
    return;
  }
  uint32_t capacity = n->areaSize - 4u;
  uint32_t len = op.length < capacity ? op.length : capacity;
  memcpy(n->value, op.bytes, len);
  // A text operand's length includes its terminator. When the text fits, this writes a zero over a
  // zero; when it was cut, the last byte kept gives way to the terminator, so the stored value can
  // be read as a string in either case.
  if (characterColumn(f) && len) n->value[len - 1] = 0;
  n->valueLength = static_cast<uint16_t>(len);
}

// The operand of a node: sums and averages of a column that is not numeric take the
// number its text spells (0 when none).
SqlAggOperand operandFor(const sql_qry_fld* f, const SqlAggregate* n, const SqlAggOperand& op) {
  // Counts, minimums and maximums of such columns work on the operand as given. For a sum, the
  // text "12abc" counts as 12, since strtod stops at the first character that does not fit; a
  // column that is neither numeric nor text adds 0.
  if (!keepsDouble(f, n->kind) || numericColumn(f)) return op;
  SqlAggOperand d;
  d.length = sizeof(double);
  d.number = characterColumn(f) ? strtod(reinterpret_cast<const char*>(op.bytes), nullptr) : 0;
  return d;
}

void takeIn(const sql_qry_fld* f, SqlAggregate* n, const SqlAggOperand& given) {
  // The count alone says whether the stored value means anything. The first value in overwrites
  // the area instead of being combined with it, so a reset or a new group only has to set the
  // count to 0.
  const uint32_t before = n->count++;
  if (n->kind == SQLAGG_COUNT) return;
  SqlAggOperand op = operandFor(f, n, given);
  if (before == 0) {
    storeOperand(f, n, op);
    return;
  }
  switch (n->kind) {
    case SQLAGG_SUM:
    case SQLAGG_AVERAGE: {
      double v;
      memcpy(&v, n->value, sizeof v);
      v += op.number;
      memcpy(n->value, &v, sizeof v);
      break;
    }
    case SQLAGG_MIN:
      // Only a strictly smaller value replaces the minimum; an equal one leaves the stored bytes
      // as they are.
      if (compareValues(f, n, op) > 0) storeOperand(f, n, op);
      break;
    case SQLAGG_MAX:
      if (compareValues(f, n, op) < 0) storeOperand(f, n, op);
      break;
  }
}

// Answers true when the aggregates must be rebuilt (the removed value was the minimum
// or maximum).
bool takeOut(const sql_qry_fld* f, SqlAggregate* n, const SqlAggOperand& given) {
  // A node that has taken nothing in since the last reset has nothing to give back, and its count
  // must not wrap below 0.
  if (n->count == 0) return false;
  // When the last value leaves, even a minimum or maximum needs no rebuild: the next takeIn stores
  // over it.
  if (--n->count == 0 || n->kind == SQLAGG_COUNT) return false;
  SqlAggOperand op = operandFor(f, n, given);
  switch (n->kind) {
    case SQLAGG_SUM:
    case SQLAGG_AVERAGE: {
      double v;
      memcpy(&v, n->value, sizeof v);
      v -= op.number;
      memcpy(n->value, &v, sizeof v);
      return false;
    }
    default:
      // The node does not know the runner-up, nor whether another row holds the same value. Taking
      // 3 out of the minimum of 3, 3 and 5 therefore asks for a rebuild, although 3 would still be
      // right.
      return compareValues(f, n, op) == 0;
  }
}

bool hasAggregates(const sql_qry* q) {
  for (uint16_t i = 0; q->columns && i < q->columnCount; ++i)
    if (q->columns[i] && q->columns[i]->aggregates) return true;
  return false;
}

void unlinkFromGroup(SqlAggregate* n) {
  if (!n->group) return;
  // The walk holds the address of each link, so the head of the group's list and a later node are
  // taken out the same way. It has to run before the node is freed, and the group must still
  // exist, as its list head may be written.
  for (SqlAggregate** link = reinterpret_cast<SqlAggregate**>(&n->group->groupAggregates); *link;
       link = &(*link)->nextOfGroup)
    if (*link == n) {
      *link = n->nextOfGroup;
      return;
    }
}

sql_qry_fld* fieldAt(sql_qry* q, uint16_t column) {
  // The column counts from 0; one out of range gives null without an error.
  if (!q->columns || column >= q->columnCount) return nullptr;
  return q->columns[column];
}

}  // namespace

void sqlAggResetCounts(sql_qry* q) {
  const bool any = hasAggregates(q);
  for (uint16_t i = 0; q->columns && i < q->columnCount; ++i)
    for (SqlAggregate* n = listOf(q->columns[i]); n; n = n->next) n->count = 0;
  if (any) {
    q->flags &= ~SQLQ_AGGREGATES;
    sql_qry* level = q;
    // Clears this query and up to breakLevels of its parents: with breakLevels 2, the query, its
    // parent and its grandparent.
    for (uint32_t i = 0; level && i <= q->breakLevels; ++i, level = level->parent) level->rowsAggregated = 0;
  } else {
    q->rowsAggregated = kAggregatesOff;
  }
}

// Removes the nodes of one kind, or of every kind, that belong to the given group; a null group
// selects those that belong to none. A column that does not exist counts as success.
JxStatus sqlAggRemoveFromColumn(sql_qry* q, sql_qry* group, uint16_t column, uint16_t kind) {
  sql_qry_fld* f = fieldAt(q, column);
  if (!f) return 0;
  for (SqlAggregate** link = reinterpret_cast<SqlAggregate**>(&f->aggregates); *link;) {
    SqlAggregate* n = *link;
    if (n->group == group && (kind == SQLAGG_EVERY_KIND || n->kind == kind)) {
      *link = n->next;
      unlinkFromGroup(n);
      ramFree(n);
      // sqlAggCreate keeps at most one node per kind and group in a column, so a search for a
      // single kind ends at the first match.
      if (kind != SQLAGG_EVERY_KIND) break;
      continue;
    }
    link = &n->next;
  }
  // With the last node gone, later rows are no longer taken in.
  if (!hasAggregates(q)) q->rowsAggregated = kAggregatesOff;
  return 0;
}

void sqlAggRemoveLevel(sql_qry* q, sql_qry* group) {
  for (uint16_t i = 0; q->columns && i < q->columnCount; ++i)
    sqlAggRemoveFromColumn(q, group, i, SQLAGG_EVERY_KIND);
}

void sqlAggRemoveEvery(sql_qry* q) {
  for (uint16_t i = 0; q->columns && i < q->columnCount; ++i) {
    sql_qry_fld* f = q->columns[i];
    // Each node is taken off the column's head and out of its group's list before it is freed, so
    // the groups must still exist when this runs.
    while (SqlAggregate* n = listOf(f)) {
      f->aggregates = n->next;
      unlinkFromGroup(n);
      ramFree(n);
    }
  }
  q->flags &= ~SQLQ_AGGREGATES;
  q->rowsAggregated = kAggregatesOff;
}

namespace {
// A number as the column stores it (unaligned), as a double.
template <typename T>
double storedNumber(const uint8_t* p) {
  T v;
  memcpy(&v, p, sizeof v);
  return static_cast<double>(v);
}
}  // namespace

// Answers 1 with the operand filled in, or 0 when there is no value to take in; a negative length
// means no value. Numeric kinds fill number, the others bytes and length.
short sqlAggColumnValue(const sql_qry_fld* f, const void* value, int32_t length, SqlAggOperand* out) {
  if (!f || !out || length < 0 || !value) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(value);
  memset(out, 0, sizeof *out);
  const char* kept = nullptr;
  int32_t keptLength = 0;
  if (bcvKeptText(value, length, f->layerType, &kept, &keptLength) != BCV_NOT_KEPT) {
    // A value kept as the database's text (bcvkept.h) counts as the number it is; text
    // that is none, and a date that the calendar text cannot hold, count as no value.
    char text[80];
    if (f->layerType == BCV_DATETIME || keptLength <= 0 || keptLength >= static_cast<int32_t>(sizeof text))
      return 0;
    memcpy(text, kept, static_cast<size_t>(keptLength));
    text[keptLength] = 0;
    char* end = nullptr;
    out->number = strtod(text, &end);
    // The whole text must be a number: "12.5" counts, while "12.5 " with a trailing blank leaves
    // strtod short of the end and counts as no value.
    if (end != text + keptLength) return 0;
    out->length = sizeof(double);
    return 1;
  }
  switch (f->layerType) {
    case BCV_CHAR:
    case BCV_VARCHAR: {
      uint32_t n = static_cast<uint32_t>(length) > kTextMax ? kTextMax : static_cast<uint32_t>(length);
      memcpy(out->bytes, p, n);
      // Only the fixed-length type loses its trailing blanks, and only after the cut to 255
      // characters; a varying one keeps them here. An empty text is still a value, with a length
      // of 1 for its terminator.
      if (f->layerType == BCV_CHAR)
        while (n && out->bytes[n - 1] == ' ') --n;
      out->bytes[n] = 0;
      // A zero inside the value ends the text.
      out->length = static_cast<uint16_t>(strlen(reinterpret_cast<const char*>(out->bytes)) + 1);
      return 1;
    }
    case BCV_DECIMAL:
      out->number = packedToDouble(
          p, static_cast<uint32_t>(length) > f->valueSize ? static_cast<uint32_t>(length) : f->valueSize,
          decimalWord(f));
      break;
    case BCV_LONG:
      out->number = storedNumber<int32_t>(p);
      break;
    // These three types are all read as 16-bit integers.
    case BCV_SHORT:
    case API_TINYINT:
    case API_BIT:
      out->number = storedNumber<int16_t>(p);
      break;
    case BCV_FLOAT:
      out->number = storedNumber<float>(p);
      break;
    case BCV_DOUBLE:
      out->number = storedNumber<double>(p);
      break;
    case BCV_DATETIME:
    case BCV_DATE:
    case BCV_TIME:
      // The full BCV_DATETIME_LENGTH bytes are copied whatever the given length, so the caller's
      // buffer must hold that many.
      memcpy(out->bytes, p, BCV_DATETIME_LENGTH);
      out->length = BCV_DATETIME_LENGTH;
      return 1;
    default: {
      uint32_t n = static_cast<uint32_t>(length);
      // The copy is bounded by the given length, the column's size and the 255-byte limit,
      // whichever is smallest.
      if (n > f->valueSize) n = f->valueSize;
      if (n > kTextMax) n = kTextMax;
      memcpy(out->bytes, p, n);
      out->length = static_cast<uint16_t>(n);
      return 1;
    }
  }
  out->length = sizeof(double);  // the numeric kinds
  return 1;
}

JxStatus sqlAggCreate(sql_qry* q, sql_qry* group, uint16_t column, uint16_t kind, uint8_t flag) {
  if (!q) return sqlMissing("query", "sqlAggCreate");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  // The column counts from 0 here and in the node, but sqlColumnOf is passed a number that counts
  // from 1.
  sql_qry_fld* f = sqlColumnOf(q, static_cast<uint16_t>(column + 1));
  if (!f) return 1;
  if (kind > SQLAGG_AVERAGE) {
    if (JxError* e = sqlErrorById(SQLMSG_INVALID_VALUE))
      *e << "aggregate kind" << static_cast<unsigned long>(kind);
    return 1;
  }
  for (SqlAggregate* n = listOf(f); n; n = n->next)
    if (n->kind == kind && n->group == group) {
      // Asking again for an existing aggregate only changes its flag; its count and value go on.
      n->flag = flag;
      return 0;
    }
  const uint16_t area = areaSizeOf(f, kind);
  // One zeroed block holds the node and, from its value member on, the area sized for this column
  // and kind.
  SqlAggregate* n =
      static_cast<SqlAggregate*>(ramAllocZ(static_cast<uint32_t>(offsetof(SqlAggregate, value)) + area));
  if (!n) return 1;
  n->group = group;
  n->kind = kind;
  n->flag = flag;
  n->areaSize = area;
  n->column = column;
  n->next = listOf(f);
  f->aggregates = n;
  if (group) {
    // A node of a group is in two lists, the column's and the group's, and must leave both before
    // it is freed.
    n->nextOfGroup = static_cast<SqlAggregate*>(group->groupAggregates);
    group->groupAggregates = n;
  }
  // Every aggregate of the query starts again, so that old and new nodes cover the same rows. The
  // node has to be linked by now: with no node in sight, the reset would switch aggregates off.
  sqlAggResetCounts(q);
  return 0;
}

JxStatus sqlAggDelete(sql_qry* q, sql_qry* group, uint16_t column, uint16_t kind) {
  if (!q) return 0;
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  return sqlAggRemoveFromColumn(q, group, column, kind);
}

JxStatus sqlAggReset(sql_qry* q) {
  if (!q) return sqlMissing("query", "sqlAggReset");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  sqlAggResetCounts(q);
  return 0;
}

JxStatus sqlAggAccumulate(sql_qry* q) {
  if (!q) return sqlMissing("query", "sqlAggAccumulate");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  if (q->rowsAggregated == kAggregatesOff) return 0;
  q->flags |= SQLQ_AGGREGATES;
  for (uint16_t i = 0; q->columns && i < q->columnCount; ++i) {
    sql_qry_fld* f = q->columns[i];
    if (!f->aggregates) continue;
    SqlAggOperand op;
    // The operand is worked out once and shared by the column's nodes.
    const short present = sqlAggColumnValue(f, f->value, f->valueLength, &op);
    // With currentBreak 1, nodes of levels 2 and up start again while level 1 goes on; a node
    // without a group is never restarted by a break. The restart happens even if this row has no
    // value.
    for (SqlAggregate* n = listOf(f); n; n = n->next) {
      // The levels below the one that did not break start a new group.
      if (n->group && sqlBreakLevelNumber(n->group) > q->currentBreak) n->count = 0;
      // A row without a value enters no node, so SQLAGG_COUNT counts values, while rowsAggregated
      // counts rows.
      if (present) takeIn(f, n, op);
    }
  }
  ++q->rowsAggregated;
  return 0;
}

// Takes the values now in the columns out again, so it must run while they are still the ones that
// were taken in.
JxStatus sqlAggRemoveRow(sql_qry* q) {
  if (!q) return sqlMissing("query", "sqlAggRemoveRow");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  if (q->rowsAggregated == kAggregatesOff) return 0;
  q->flags |= SQLQ_AGGREGATES;
  bool rebuild = false;
  for (uint16_t i = 0; q->columns && i < q->columnCount; ++i) {
    sql_qry_fld* f = q->columns[i];
    if (!f->aggregates) continue;
    SqlAggOperand op;
    // Such a row was not counted on the way in either.
    if (!sqlAggColumnValue(f, f->value, f->valueLength, &op)) continue;
    for (SqlAggregate* n = listOf(f); n; n = n->next)
      if (takeOut(f, n, op)) rebuild = true;
  }
  if (rebuild) {
    // The minimum or maximum left: everything is taken in again as rows are read.
    sqlAggResetCounts(q);
    return 0;
  }
  // Going below 0 would wrap to 0xFFFFFFFF, which is kAggregatesOff, and switch the aggregates
  // off.
  if (q->rowsAggregated) --q->rowsAggregated;
  return 0;
}

JxStatus sqlAggReplaceValue(sql_qry* q, uint16_t column, const void* oldValue, int32_t oldLength,
                            const void* newValue, int32_t newLength) {
  if (!q) return sqlMissing("query", "sqlAggReplaceValue");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  sql_qry_fld* f = fieldAt(q, column);
  if (!f || !f->aggregates) return 0;
  // Only a row already taken in needs correcting. With 5 rows aggregated, an edit of row 7 changes
  // nothing here; its new value is taken in when that row is accumulated.
  if (q->rowsAggregated == kAggregatesOff || q->currentRow == 0 || q->currentRow > q->rowsAggregated)
    return 0;
  SqlAggOperand oldOp, newOp;
  const short hadOld = sqlAggColumnValue(f, oldValue, oldLength, &oldOp);
  const short hasNew = sqlAggColumnValue(f, newValue, newLength, &newOp);
  for (SqlAggregate* n = listOf(f); n; n = n->next) {
    // If the old value was the minimum or maximum, all counts are reset and the new value is not
    // taken in here, even if it would be the new extreme.
    if (hadOld && takeOut(f, n, oldOp)) {
      sqlAggResetCounts(q);
      return 0;
    }
    // A value edited to none is only taken out, and none edited to a value only taken in. The
    // number of rows aggregated stays the same.
    if (hasNew && q->rowsAggregated != 0) takeIn(f, n, newOp);
  }
  return 0;
}

// Answers 1 when the aggregate exists, with a length of -1 if it has no value, and 0 when it does
// not exist or the call cannot be served. The buffer's size is not passed in, so the caller must
// provide enough room for the kind and column.
short sqlAggGetValue(sql_qry* q, sql_qry* level, uint16_t column, uint16_t kind, void* buffer,
                     int32_t* length) {
  if (!q || !buffer || !length) {
    sqlMissing(!q ? "query" : !buffer ? "buffer" : "length", "sqlAggGetValue");
    return 0;
  }
  SqlQueryCall call(q);
  if (call.refused()) return 0;
  sql_qry_fld* f = fieldAt(q, column);
  if (!f) return 0;
  SqlAggregate* n = listOf(f);
  while (n && !(n->kind == kind && n->group == level)) n = n->next;
  if (!n) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  // Handled before the test for an empty node, so a count of nothing reads as 0 and not as no
  // value.
  if (kind == SQLAGG_COUNT) {
    memcpy(out, &n->count, 4);
    *length = 4;
    return 1;
  }
  // This also keeps the average below from dividing by 0.
  if (n->count == 0) {
    *length = -1;
    return 1;
  }
  if (kind == SQLAGG_AVERAGE) {
    double v;
    memcpy(&v, n->value, sizeof v);
    // The node keeps the sum and divides only when read, so values can still be added and taken
    // out exactly like a sum's: 2, 3 and 7 are kept as 12 and read as 12 / 3 = 4.
    v /= n->count;
    memcpy(out, &v, sizeof v);
    *length = sizeof v;
    return 1;
  }
  if (keepsDouble(f, kind)) {
    memcpy(out, n->value, sizeof(double));
    *length = sizeof(double);
    return 1;
  }
  if (characterColumn(f)) {
    uint32_t len = static_cast<uint32_t>(strlen(reinterpret_cast<const char*>(n->value)));
    // The terminator is copied but left out of the length, so the buffer needs one byte more than
    // the length reported.
    memcpy(out, n->value, len + 1);
    *length = static_cast<int32_t>(len);
    return 1;
  }
  // A date/time whose first byte is 255 is reported as no value.
  if ((f->flags & SQLC_DATETIME) && n->value[0] > 254) {
    *length = -1;
    return 1;
  }
  memcpy(out, n->value, n->valueLength);
  *length = n->valueLength;
  return 1;
}
