// The search over the rows of a query: the key conditions that the rows' order allows
// to bisect on, the check that the rows stand in the comparison's order, the bisection,
// the scan row by row, and the current row given back when nothing is found.
#include "dbsql/sqlseek.h"

#include "dbsql/sqlcondition.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlorderkeys.h"
#include "dbsql/sqltypemap.h"
#include "sqlcondition_internal.h"
#include "sqlquery_internal.h"
#include "dbutil/jxmemory.h"

#include <string.h>

// What the check of the rows' order found for a list of keys: kept with the query from
// the first bisection of a result until an edit or a new result.
struct SqlSeekOrderCheck {
  uint16_t count;  // keys checked
  uint16_t holds;  // the leading keys the rows stand in order of
  uint16_t column[SQLCOND_MAX_SORT_POSITION];
  bool descending[SQLCOND_MAX_SORT_POSITION];
};

namespace {

const uint32_t kToTheEnd = 2147483647u;
// A LIKE pattern's wildcards are looked for in its first characters only.
const int32_t kWildcardReach = 256;
// "You cannot read backwards without a logfile."
const unsigned short kNoBackwards = 4518;

uint32_t g_rowsRead = 0;

// What a key's comparison with a row does to the range.
enum SeekAction : uint8_t {
  ACT_LOW_TO_MIDDLE = 2,
  ACT_HIGH_TO_MIDDLE = 3,
  ACT_HIGH_BELOW = 4,  // the rows from here on (upwards) are past the range
  ACT_LOW_ABOVE = 5    // the rows from here down are before the range
};

// By operator (< <= > >= =), then ascending forwards, ascending backwards, descending
// forwards, descending backwards, then the row value lower, equal, higher.
const uint8_t kActions[5][4][3] = {
    {{3, 4, 4}, {2, 4, 4}, {3, 5, 5}, {2, 5, 5}},  // <
    {{3, 3, 4}, {2, 2, 4}, {3, 3, 5}, {2, 2, 5}},  // <=
    {{5, 5, 3}, {5, 5, 2}, {4, 4, 3}, {4, 4, 2}},  // >
    {{5, 3, 3}, {5, 2, 2}, {4, 3, 3}, {4, 2, 2}},  // >=
    {{5, 3, 4}, {5, 2, 4}, {4, 3, 5}, {4, 2, 5}},  // =
};

// Where NULL stands among a key column's values: as the data source says it sorts them,
// or unknown (a NULL then narrows nothing).
enum KeyNulls : uint8_t { KEY_NULLS_UNKNOWN, KEY_NULLS_LOW, KEY_NULLS_HIGH };

// A key: a condition on one of the leading sort columns, as the bisection uses it.
struct SeekKey {
  uint16_t column;
  uint16_t op;  // SQLCOND_LT to SQLCOND_EQ
  const uint8_t* value;
  int32_t length;
  bool descending;
  uint8_t nulls;  // KeyNulls: where NULL stands among the column's values
};

struct SeekKeys {
  SeekKey key[SQLCOND_MAX_SORT_POSITION];
  uint16_t count = 0;

  bool holds(uint16_t column) const {
    for (uint16_t i = 0; i < count; ++i)
      if (key[i].column == column) return true;
    return false;
  }
  // Appends the key unless the list has ended: false ends it (a column that repeats, or
  // a key after one that is not "=").
  bool add(const SeekKey& k) {
    if (count == SQLCOND_MAX_SORT_POSITION || holds(k.column)) return false;
    if (count && key[count - 1].op != SQLCOND_EQ) return false;
    key[count++] = k;
    return true;
  }
};

bool isExact(const SqlCondition& c) { return c.caseFlag != SQLCOND_ANY_CASE; }

bool likeUsable(const SqlCondition& c) {
  return c.length > 0 && c.value[0] != '%' && c.value[0] != '_';
}

// The condition of a column that can serve as its key: an "=" at once, else a LIKE with
// a fixed beginning, else the last "<=" or ">=", else the first "<" or ">". A
// case-insensitive condition never does: the rows are not sorted by its upper case.
const SqlCondition* usableCondition(const SqlColumnConditions* list) {
  const SqlCondition *like = nullptr, *inclusive = nullptr, *strict = nullptr;
  for (uint16_t i = 0; list && i < list->count; ++i) {
    const SqlCondition& c = list->entries[i];
    if (!isExact(c)) continue;
    switch (c.op) {
      case SQLCOND_EQ:
        return &c;
      case SQLCOND_LIKE:
        if (!like && likeUsable(c)) like = &c;
        break;
      case SQLCOND_LE:
      case SQLCOND_GE:
        inclusive = &c;
        break;
      case SQLCOND_LT:
      case SQLCOND_GT:
        if (!strict) strict = &c;
        break;
    }
  }
  return like ? like : inclusive ? inclusive : strict;
}

// The key of a condition; a LIKE becomes "=" on a pattern without wildcards, else ">="
// on the characters before the first. False for a LIKE with nothing before it.
bool keyOf(const SqlCondition& c, uint16_t column, bool descending, SeekKey* k) {
  *k = SeekKey{column, c.op, c.value, c.length, descending, KEY_NULLS_UNKNOWN};
  if (c.op != SQLCOND_LIKE) return true;
  const int32_t reach = c.length < kWildcardReach ? c.length : kWildcardReach;
  int32_t i = 0;
  while (i < reach && c.value[i] != '%' && c.value[i] != '_') ++i;
  if (i == reach) {
    k->op = SQLCOND_EQ;
    return true;
  }
  k->op = SQLCOND_GE;
  k->length = i;
  return i > 0;
}

// Keys by the conditions' sort positions 1, 2, ... while each position has a condition
// that can serve; the order word's bits 31 down to 16 mark the positions descending.
void keysByPosition(const sql_qry* q, uint32_t descendingBits, SeekKeys* keys) {
  for (uint16_t p = 1; p <= SQLCOND_MAX_SORT_POSITION; ++p) {
    bool found = false;
    for (uint16_t i = 0; i < q->columnCount && !found; ++i) {
      const SqlColumnConditions* list = sqlColumnConditions(q, i);
      for (uint16_t k = 0; list && k < list->count && !found; ++k) {
        const SqlCondition& c = list->entries[k];
        if (c.sortPosition != p || !isExact(c) || c.op == SQLCOND_NE || c.op == SQLCOND_NOT_LIKE ||
            c.op == SQLCOND_IN_SET)
          continue;
        if (c.op == SQLCOND_LIKE && !likeUsable(c)) return;
        SeekKey key;
        if (!keyOf(c, i, ((descendingBits >> (32 - p)) & 1) != 0, &key) || !keys->add(key)) return;
        found = true;
      }
    }
    // The rows' order says nothing about a later position once one is missing.
    if (!found) return;
  }
}

// Keys by the ORDER BY's columns in order, while each names a column with a condition
// that can serve.
JxStatus keysByOrderBy(sql_qry* q, SeekKeys* keys) {
  uint16_t* columns = nullptr;
  uint16_t* descending = nullptr;
  uint16_t count = 0;
  if (sqlReadOrderKeys(q, false, nullptr, &columns, &descending, &count)) return 1;
  for (uint16_t i = 0; i < count; ++i) {
    if (columns[i] >= q->columnCount) break;
    const SqlCondition* c = usableCondition(sqlColumnConditions(q, columns[i]));
    SeekKey key;
    if (!c || !keyOf(*c, columns[i], descending[i] != 0, &key) || !keys->add(key)) break;
  }
  sqlFreeOrderKeys(nullptr, columns, descending, count);
  return 0;
}

JxStatus chooseKeys(sql_qry* q, uint32_t order, SeekKeys* keys) {
  const uint16_t how = static_cast<uint16_t>(order & 0xFFFF);
  const bool hasOrderBy = q->orderByText && *q->orderByText;
  if ((how == SQLSEEK_ORDER_BY || how == SQLSEEK_SORTED) && hasOrderBy) return keysByOrderBy(q, keys);
  if (how == SQLSEEK_SORTED) keysByPosition(q, order, keys);
  if (how == SQLSEEK_BY_POSITIONS) keysByPosition(q, 0, keys);
  return 0;
}

// Reads row n; *reached tells whether it exists.
JxStatus readRow(sql_qry* q, uint32_t n, bool* reached) {
  ++g_rowsRead;
  if (sqlFetchRow(q, n)) return 1;
  *reached = q->currentRow == n;
  return 0;
}

// The number of the last row (0 for an empty result), read to the end.
JxStatus lastRow(sql_qry* q, uint32_t* last) {
  if (!(q->flags & SQLQ_COUNT_KNOWN) && sqlFetchRow(q, kToTheEnd)) return 1;
  *last = (q->flags & SQLQ_COUNT_KNOWN) ? q->rowCount : q->currentRow;
  return 0;
}

// Two values of a key's column in the data source's order of NULLs (lengths negative
// for NULL); the values themselves as the find conditions compare them.
int16_t compareForKey(const SeekKey& k, uint16_t type, const void* a, int32_t la, const void* b, int32_t lb) {
  if ((la < 0) != (lb < 0)) {
    if (k.nulls == KEY_NULLS_UNKNOWN) return SQLORD_NONE;
    return (la < 0) == (k.nulls == KEY_NULLS_HIGH) ? SQLORD_HIGHER : SQLORD_LOWER;
  }
  return sqlCompareValues(type, a, la, b, lb);
}

// The action of the current row's keys: the first key it does not equal decides, or
// the last.
uint8_t actionOf(const sql_qry* q, const SeekKeys& keys, bool backwards) {
  for (uint16_t i = 0; i < keys.count; ++i) {
    const SeekKey& k = keys.key[i];
    const sql_qry_fld* f = q->columns[k.column];
    int32_t length = 0;
    const uint8_t* value = sqlConditionRowValue(f, &length);
    // A binary column's keys compare as bytes, in the order the data source sorts them.
    int16_t order = compareForKey(k, sqlConditionType(f), value, length, k.value, k.length > 0 ? k.length : -1);
    if (order == SQLORD_NONE) return ACT_HIGH_TO_MIDDLE;  // no order: nothing to narrow
    if (order == SQLORD_EQUAL && i + 1 < keys.count) continue;
    const int way = (k.descending ? 2 : 0) + (backwards ? 1 : 0);
    return kActions[k.op][way][order];
  }
  return ACT_HIGH_TO_MIDDLE;
}

// Where the data source sorts NULL (SQL_NULL_COLLATION); a driver that does not say is
// taken to sort it low, as the find conditions do.
enum NullPlace : uint8_t { NULLS_HIGH, NULLS_LOW, NULLS_FIRST, NULLS_LAST };

NullPlace nullPlace(const sql_qry* q) {
  const cmg_capabilities* con = q->connection;
  SQLUSMALLINT answer = SQL_NC_LOW;
  if (!con || !con->hdbc || !SQL_SUCCEEDED(SQLGetInfo(con->hdbc, SQL_NULL_COLLATION, &answer, sizeof answer, nullptr)))
    return NULLS_LOW;
  switch (answer) {
    case SQL_NC_HIGH:
      return NULLS_HIGH;
    case SQL_NC_START:
      return NULLS_FIRST;
    case SQL_NC_END:
      return NULLS_LAST;
  }
  return NULLS_LOW;
}

void placeNulls(NullPlace place, SeekKeys* keys) {
  for (uint16_t i = 0; i < keys->count; ++i) {
    SeekKey& k = keys->key[i];
    const bool high =
        place == NULLS_HIGH || (place == NULLS_FIRST && k.descending) || (place == NULLS_LAST && !k.descending);
    k.nulls = high ? KEY_NULLS_HIGH : KEY_NULLS_LOW;
  }
}

// Text may be sorted by the data source otherwise than the find conditions compare it
// (by bytes, by another locale), and a driver may misstate where NULL goes: unchecked,
// only the keys before the first text key or NULL value can stop a scan, and a row's
// NULL never does.
uint16_t keysAlikeEverywhere(const sql_qry* q, const SeekKeys& keys) {
  uint16_t n = 0;
  while (n < keys.count) {
    const uint16_t type = sqlConditionType(q->columns[keys.key[n].column]);
    if (type == API_CHAR || type == API_VARCHAR || keys.key[n].length <= 0) break;
    ++n;
  }
  return n;
}

// The key values of the row before, copied while the next row is read.
class RowBefore {
 public:
  RowBefore() = default;
  RowBefore(const RowBefore&) = delete;
  RowBefore& operator=(const RowBefore&) = delete;
  ~RowBefore() {
    for (uint8_t* b : bytes_) ramFree(b);
  }
  bool keep(uint16_t i, const uint8_t* value, int32_t length) {
    length_[i] = length;
    if (length <= 0) return true;
    const uint32_t n = static_cast<uint32_t>(length);
    if (n > room_[i]) {
      ramFree(bytes_[i]);
      bytes_[i] = static_cast<uint8_t*>(ramAlloc(n));
      room_[i] = bytes_[i] ? n : 0;
      if (!bytes_[i]) return false;
    }
    memcpy(bytes_[i], value, n);
    return true;
  }
  const uint8_t* bytes(uint16_t i) const { return bytes_[i]; }
  int32_t length(uint16_t i) const { return length_[i]; }

 private:
  uint8_t* bytes_[SQLCOND_MAX_SORT_POSITION] = {};
  uint32_t room_[SQLCOND_MAX_SORT_POSITION] = {};
  int32_t length_[SQLCOND_MAX_SORT_POSITION] = {};
};

// How many of the leading keys rows 1..last stand in order of: each row against the row
// before it, a later key only among rows equal in the keys before it.
JxStatus keysInOrder(sql_qry* q, const SeekKeys& keys, uint32_t last, uint16_t* holds) {
  *holds = keys.count;
  RowBefore before;
  for (uint32_t r = 1; r <= last && *holds; ++r) {
    bool reached = false;
    if (readRow(q, r, &reached)) return 1;
    if (!reached) break;
    for (uint16_t i = 0; r > 1 && i < *holds; ++i) {
      const SeekKey& k = keys.key[i];
      const sql_qry_fld* f = q->columns[k.column];
      int32_t length = 0;
      const uint8_t* value = sqlConditionRowValue(f, &length);
      const int16_t order = compareForKey(k, sqlConditionType(f), value, length, before.bytes(i), before.length(i));
      if (order == SQLORD_EQUAL) continue;
      if (order == SQLORD_NONE || order == (k.descending ? SQLORD_HIGHER : SQLORD_LOWER)) *holds = i;
      break;
    }
    for (uint16_t i = 0; i < *holds; ++i) {
      int32_t length = 0;
      const uint8_t* value = sqlConditionRowValue(q->columns[keys.key[i].column], &length);
      if (!before.keep(i, value, length)) return 1;
    }
  }
  return 0;
}

// The keys cut to those the rows stand in order of. The check reads every row once per
// result and list of keys; an edit or a new result has it made again.
JxStatus orderedKeys(sql_qry* q, uint32_t last, SeekKeys* keys) {
  if (const SqlSeekOrderCheck* o = q->seekOrder) {
    uint16_t same = 0;
    while (same < o->count && same < keys->count && o->column[same] == keys->key[same].column &&
           o->descending[same] == keys->key[same].descending)
      ++same;
    if (same == keys->count || o->holds < same) {
      if (keys->count > o->holds) keys->count = o->holds;
      return 0;
    }
  }
  uint16_t holds = 0;
  if (keysInOrder(q, *keys, last, &holds)) return 1;
  sqlSeekForgetOrder(q);
  // Without memory for the finding the next search checks again.
  if (SqlSeekOrderCheck* o = static_cast<SqlSeekOrderCheck*>(ramAllocZ(sizeof(SqlSeekOrderCheck)))) {
    o->count = keys->count;
    o->holds = holds;
    for (uint16_t i = 0; i < keys->count; ++i) {
      o->column[i] = keys->key[i].column;
      o->descending[i] = keys->key[i].descending;
    }
    q->seekOrder = o;
  }
  keys->count = holds;
  return 0;
}

// The search itself: *row is the row found or 0.
class Search {
 public:
  Search(sql_qry* q, uint16_t start, uint16_t direction, uint32_t previous)
      : q_(q),
        start_(start),
        backwards_((direction & SQLSEEK_BACKWARDS) != 0),
        include_((direction & SQLSEEK_INCLUDE_CURRENT) != 0),
        previous_(previous) {}

  JxStatus run(const SeekKeys& chosen, uint32_t* row) {
    *row = 0;
    // Nothing lies before the first row or after the last.
    if ((start_ == SQLSEEK_FIRST && backwards_) || (start_ == SQLSEEK_LAST && !backwards_)) return 0;
    SeekKeys keys = chosen;
    keys_ = &keys;
    if (!keys.count) return scanned(row);
    // Rows that can be read again are checked to stand in the keys' order; a scan that
    // cannot go back keeps only keys that compare as the data source sorts.
    if (q_->flags & (SQLQ_LOGGING | SQLQ_ALL_READ)) {
      placeNulls(nullPlace(q_), &keys);
      uint32_t last = 0;
      if (lastRow(q_, &last) || orderedKeys(q_, last, &keys)) return 1;
      if (keys.count) return bisected(row);
    } else {
      keys.count = keysAlikeEverywhere(q_, keys);
    }
    return scanned(row);
  }

 private:
  // Without keys: from the first row looked at, one row at a time in the direction.
  JxStatus scanned(uint32_t* row) {
    uint32_t low = 1, high = kToTheEnd, first = 1;
    if (start_ == SQLSEEK_LAST) {
      if (lastRow(q_, &high)) return 1;
      first = high;
    } else if (start_ == SQLSEEK_CURRENT) {
      if (include_)
        first = previous_;
      else if (backwards_)
        first = previous_ > 1 ? previous_ - 1 : 0;
      else
        first = previous_ + 1;
    }
    if (first == 0) return 0;
    return scan(first, low, high, row);
  }

  JxStatus bisected(uint32_t* row) {
    uint32_t last = 0;
    if (lastRow(q_, &last)) return 1;
    uint32_t low = 1, high = last;
    if (start_ == SQLSEEK_CURRENT) {
      if (backwards_)
        high = include_ ? previous_ : previous_ - (previous_ ? 1 : 0);
      else
        low = include_ && previous_ ? previous_ : previous_ + 1;
    }
    uint32_t before1 = 0, before2 = 0;
    while (low <= high && high > 0) {
      const uint32_t middle = low + (high - low) / 2;
      if (middle == before1 || middle == before2) break;
      before2 = before1;
      before1 = middle;
      bool reached = false;
      if (readRow(q_, middle, &reached)) return 1;
      if (!reached) return 0;
      switch (actionOf(q_, *keys_, backwards_)) {
        case ACT_LOW_TO_MIDDLE:
          low = middle;
          break;
        case ACT_HIGH_TO_MIDDLE:
          high = middle;
          break;
        case ACT_HIGH_BELOW:
          high = middle - 1;
          break;
        case ACT_LOW_ABOVE:
          low = middle + 1;
          break;
      }
    }
    if (backwards_) {
      if (high == 0 || high > last) return 0;
      return scan(high, 1, high, row);
    }
    if (low > last) return 0;
    return scan(low, low, last, row);
  }

  // Rows from first in the direction while within low..high; with keys, a row past the
  // keys' range moves the bound the scan stops at.
  JxStatus scan(uint32_t first, uint32_t low, uint32_t high, uint32_t* row) {
    for (uint32_t r = first; r >= low && r <= high && r != 0;) {
      bool reached = false;
      if (readRow(q_, r, &reached)) return 1;
      if (!reached) return 0;
      const int16_t match = sqlRowMatches(q_);
      if (match < 0) return 1;
      if (match) {
        *row = r;
        return 0;
      }
      if (keys_->count) {
        const uint8_t action = actionOf(q_, *keys_, backwards_);
        if (action == ACT_HIGH_BELOW) high = r;
        if (action == ACT_LOW_ABOVE) low = r;
        if ((backwards_ && action == ACT_LOW_ABOVE) || (!backwards_ && action == ACT_HIGH_BELOW)) return 0;
      }
      if (backwards_)
        --r;
      else
        ++r;
    }
    return 0;
  }

  sql_qry* q_;
  uint16_t start_;
  bool backwards_;
  bool include_;
  uint32_t previous_;
  const SeekKeys* keys_ = nullptr;
};

// The row that was current before the search, read again. A query that cannot read
// backwards cannot give it back: then no row is current, and its refusal is no error of
// the search.
void giveBack(sql_qry* q, uint32_t previous) {
  if (previous == 0) {
    q->currentRow = 0;
    return;
  }
  if (q->currentRow == previous) return;
  JxErrorList* list = JxErrorKeeper::getErrorList();
  if (sqlFetchRow(q, previous) && JxErrorKeeper::getLastErrorNumber() == kNoBackwards && list)
    JxError::release(list->removeLastError());
  if (q->currentRow != previous) q->currentRow = 0;
}

}  // namespace

uint32_t sqlSeekRowsRead(void) { return g_rowsRead; }

void sqlSeekForgetOrder(sql_qry* q) {
  if (!q || !q->seekOrder) return;
  ramFree(q->seekOrder);
  q->seekOrder = nullptr;
}

JxStatus sqlSeek(sql_qry* q, uint16_t start, uint16_t direction, uint32_t order, uint16_t* found) {
  if (found) *found = SQLSEEK_NOT_FOUND;
  if (!q || !found) return sqlMissing(q ? "result" : "query", "sqlSeek");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  g_rowsRead = 0;
  if (start < SQLSEEK_FIRST || start > SQLSEEK_CURRENT) return sqlConditionInvalid("search start", start);
  if (direction & ~(SQLSEEK_BACKWARDS | SQLSEEK_INCLUDE_CURRENT)) return sqlConditionInvalid("search direction", direction);
  if (!(q->flags & SQLQ_EXECUTED) || !q->columns) {
    sqlErrorById(4524);
    return 1;
  }
  // The pending edit is settled and the saved fetched values go, as before every fetch.
  if (sqlFinishEdit(q)) return 1;
  const uint32_t previous = q->currentRow;
  SeekKeys keys;
  uint32_t row = 0;
  JxStatus st = chooseKeys(q, order, &keys);
  if (!st) st = Search(q, start, direction, previous).run(keys, &row);
  if (!st && row) {
    *found = SQLSEEK_FOUND;
    return 0;
  }
  giveBack(q, previous);
  return st;
}
