// A row as the database keeps it once written: every column of the table written read
// again in the write's transaction, as the fetch reads it, in place of the values put.
// A database may keep a value in another form than it was put in (a time with fewer
// places, a number with fewer decimals), and may change other columns as it writes the
// row (a trigger's counter and time stamp, a generated column, a default): the row then
// holds what the table holds, and the next write of it, whose check compares every
// column with the values the row holds, is written when nobody else changed the row.
#include "dbsql/sqlagg.h"
#include "dbsql/sqlhstmt.h"
#include "dbsql/sqlrowlog.h"
#include "dbutil/jxmemory.h"
#include "sqledit_internal.h"
#include "sqlodbc_internal.h"
#include "sqlrowlog_internal.h"

#include <ctype.h>
#include <string.h>

namespace {

// The first part of a value the fetch reads before it takes a cut value as long; the
// pieces in which the rest is read.
const uint32_t kFirstPart = 255;
const uint32_t kPiece = 8192;

JxStatus driverAnswer(const char* what) {
  JxError* e = sqlErrorById(SQLMSG_DRIVER_ANSWER);
  if (e) *e << "SQLGetData" << what;
  return 1;
}

// One column's value read back: SQL_NULL_DATA or its length, and its bytes (owned,
// whole, with a terminator after them).
struct ReadBack {
  uint16_t column;
  int32_t length;
  uint8_t* bytes;
};

// Room for n bytes and a terminator in *block of *capacity, the bytes kept.
JxStatus grow(uint8_t** block, uint32_t* capacity, uint32_t n) {
  if (n + 1 <= *capacity) return 0;
  void* grown = *block;
  const uint32_t want = n + 1 > *capacity * 2 ? n + 1 : *capacity * 2;
  if (ramResize(&grown, want)) return 1;
  *block = static_cast<uint8_t*>(grown);
  *capacity = want;
  return 0;
}

// What the driver still has of a value it cut after the first part, appended in pieces
// (up to the query's long-value limit when it has one).
JxStatus readRest(sql_qry* q, SQLHSTMT h, SQLUSMALLINT n, SQLSMALLINT cType, uint8_t** block, uint32_t* capacity,
                  int32_t* length) {
  const uint32_t limit = q->longValueLimit;
  for (;;) {
    const uint32_t at = static_cast<uint32_t>(*length);
    uint32_t piece = kPiece;
    if (limit) {
      if (at >= limit) return 0;
      if (piece > limit - at) piece = limit - at;
    }
    if (grow(block, capacity, at + piece + 1)) return 1;
    uint32_t added = 0;
    bool ended = false;
    if (sqlEditNextPiece(q, h, n, cType, *block + at, piece, &added, &ended)) return 1;
    *length += static_cast<int32_t>(added);
    if (ended) return 0;
  }
}

// Result column n of the row h stands on, read as the fetch reads column f (its first
// part in the column's buffer type and size, the rest of a cut long value whole after
// it, a value of up to the first part normalised).
JxStatus readValue(sql_qry* q, SQLHSTMT h, SQLUSMALLINT n, const sql_qry_fld* f, ReadBack* out) {
  const bool wide = (f->layerType == BCV_CHAR || f->layerType == BCV_VARCHAR) && f->length > 255;
  const bool characters = sqlLogReadsCharacters(q);
  const SQLSMALLINT cType = wide ? (characters ? SQL_C_CHAR : SQL_C_BINARY) : f->bindType;
  uint32_t size = wide ? (characters ? 256u : 255u) : f->bufferSize;
  if (size > f->bufferSize) size = f->bufferSize;
  if (!size) return driverAnswer("a column without a buffer");
  const bool text = cType == SQL_C_CHAR;
  uint32_t capacity = (f->bufferSize > size ? f->bufferSize : size) + 1u;
  uint8_t* block = static_cast<uint8_t*>(ramAlloc(capacity));
  if (!block) return 1;
  JxStatus st = [&]() -> JxStatus {
    SQLLEN got = 0;
    SQLRETURN rc;
    {
      SqlLock lock(&q->lock);
      rc = SQLGetData(h, n, cType, block, static_cast<SQLLEN>(size), &got);
    }
    if (rc == SQL_SUCCESS_WITH_INFO) {
      if (sqlLogTruncationOnly(q->connection, h)) return 1;
    } else if (rc != SQL_SUCCESS) {
      sqlCheckHstmt(q->connection, h, rc);
      return 1;
    }
    if (got == SQL_NULL_DATA) {
      out->length = SQL_NULL_DATA;
      return 0;
    }
    const bool bytes = text || cType == SQL_C_BINARY;
    const bool cut = bytes && (got == SQL_NO_TOTAL || (text ? got >= static_cast<SQLLEN>(size)
                                                            : got > static_cast<SQLLEN>(size)));
    if (!cut) {
      if (got < 0) return driverAnswer("a length outside the buffer");
      out->length = static_cast<int32_t>(got);
    } else if (rc != SQL_SUCCESS_WITH_INFO) {
      return driverAnswer("a truncated value");
    } else {
      out->length = static_cast<int32_t>(text ? size - 1 : size);
      // A short buffer keeps what it holds, as the fetch keeps it; a long value is read
      // whole.
      if (size >= kFirstPart + (text ? 1u : 0u) && !(q->longValueLimit && q->longValueLimit < kFirstPart) &&
          readRest(q, h, n, cType, &block, &capacity, &out->length))
        return 1;
    }
    if (out->length <= static_cast<int32_t>(kFirstPart)) {
      if (grow(&block, &capacity, f->bufferSize)) return 1;
      SqlValueSlot slot = sqlColumnSlot(f, block, out->length);
      if (sqlNormaliseValue(&slot)) return 1;
      out->length = slot.length;
    }
    block[out->length] = 0;
    return 0;
  }();
  if (st || out->length < 0)
    ramFree(block);
  else
    out->bytes = block;
  return st;
}

// Which columns of a written row are read again: every column of its table where the
// database is known to give the row as written (cmg_capabilities::readsRowsBack);
// elsewhere the short values written of a type a database may keep in another form (a
// date or time, a number with a fraction): the changed ones of an UPDATE, every one of
// a new row.
enum WrittenRow { WRITTEN_UPDATE, WRITTEN_INSERT };
// A text column of a type the database keeps as text: what is put is what it holds.
bool plainText(const sql_qry_fld* f) {
  if (f->odbcType != SQL_CHAR && f->odbcType != SQL_VARCHAR && f->odbcType != SQL_LONGVARCHAR) return false;
  char name[80] = "";
  for (size_t i = 0; f->typeName && f->typeName[i] && i + 1 < sizeof name; ++i)
    name[i] = static_cast<char>(tolower(static_cast<unsigned char>(f->typeName[i])));
  return strstr(name, "char") || strstr(name, "text");
}

bool readsBack(const sql_qry* q, const sql_qry_fld* f, uint16_t table, WrittenRow row) {
  if (!sqlEditReadsColumn(f, table) || !f->value || f->bufferSize == 0) return false;
  if (q->connection->readsRowsBack) return true;
  // Elsewhere a date or time, a number with a fraction, and a text column of another
  // type (a boolean typed "true" read "1", a jsonb's keys in its own order, an inet with
  // its mask, a decimal typed "1.50" into a column that keeps the real 1.5).
  const bool text = (f->layerType == BCV_CHAR || f->layerType == BCV_VARCHAR) && !(f->flags & SQLC_BINARY);
  const bool kept = f->layerType == BCV_DATETIME || f->layerType == BCV_DECIMAL || f->layerType == BCV_FLOAT ||
                    f->layerType == BCV_DOUBLE || (text && !plainText(f));
  const bool written = row == WRITTEN_INSERT || (f->flags & SQLC_CHANGED);
  return kept && written && !f->longValue && f->valueLength >= 0 && f->valueLength <= static_cast<int32_t>(kFirstPart) &&
         (f->flags & SQLC_UPDATABLE_MASK) != SQLC_ATTR_READONLY;
}

// The answer of a read-back statement.
enum ReadBackAnswer { ROW_READ, NO_ROW, SEVERAL_ROWS };

// "SELECT" table t's columns " FROM" it, then lead and the condition that finds the row.
// The statement's one row read into values (one entry per column read); *answer says
// whether there was one.
class RowReadBack {
 public:
  explicit RowReadBack(sql_qry* query) : q_(query) {}
  ~RowReadBack() { drop(); }
  RowReadBack(const RowReadBack&) = delete;
  RowReadBack& operator=(const RowReadBack&) = delete;

  // Table t's columns that are read back (readsBack) of the row the condition (appended
  // by where) finds. No statement when none is.
  template <class Where>
  JxStatus read(uint16_t table, WrittenRow row, Where where, ReadBackAnswer* answer) {
    *answer = ROW_READ;
    SqlEditStatement st(q_);
    uint16_t wanted = 0;
    JxString name;
    if (sqlEditTableName(q_, table, &name) || st.append("SELECT ")) return 1;
    for (uint16_t i = 0; i < q_->columnCount; ++i) {
      const sql_qry_fld* f = q_->columns[i];
      if (!readsBack(q_, f, table, row)) continue;
      if ((wanted && st.append(",")) || st.appendName(f)) return 1;
      ++wanted;
    }
    if (!wanted) return 0;
    if (st.append(" FROM ") || st.append(name.c_str()) || where(&st) || reserve(static_cast<uint16_t>(count_ + wanted)))
      return 1;
    SQLHSTMT h = nullptr;
    if (st.prepare(&h)) return 1;
    const uint16_t before = count_;
    *answer = NO_ROW;
    JxStatus result = [&]() -> JxStatus {
      SQLLEN rows = 0;
      if (st.execute(h, &rows)) return 1;
      SQLRETURN rc;
      {
        SqlLock lock(&q_->lock);
        rc = SQLFetch(h);
      }
      if (rc == SQL_NO_DATA_FOUND) return 0;
      if (sqlCheckHstmt(q_->connection, h, rc)) return 1;
      SQLUSMALLINT n = 0;
      for (uint16_t i = 0; i < q_->columnCount; ++i) {
        const sql_qry_fld* f = q_->columns[i];
        if (!readsBack(q_, f, table, row)) continue;
        ReadBack& v = values_[count_];
        v = ReadBack{i, SQL_NULL_DATA, nullptr};
        if (readValue(q_, h, ++n, f, &v)) return 1;
        ++count_;
      }
      {
        SqlLock lock(&q_->lock);
        rc = SQLFetch(h);
      }
      *answer = rc == SQL_NO_DATA_FOUND ? ROW_READ : SEVERAL_ROWS;
      return 0;
    }();
    sqlCollectState(q_->connection, h, nullptr, 0);
    sqlEditDrop(q_, &h);
    if (result || *answer != ROW_READ) forget(before);
    return result;
  }

  // The values read go into their columns, each marked changed (so that the row log's
  // new version of the row and the view take them); with aggregates on a column of the
  // current row (aggregated), the aggregates follow.
  JxStatus apply(bool aggregated) {
    JxStatus st = 0;
    for (uint16_t k = 0; k < count_; ++k) {
      ReadBack& v = values_[k];
      sql_qry_fld* f = q_->columns[v.column];
      if (aggregated && f->aggregates && q_->rowsAggregated != kNoRow) {
        const int32_t was = f->valueLength > 255 ? 255 : f->valueLength;
        const int32_t now = v.length > 255 ? 255 : v.length;
        if (sqlAggReplaceValue(q_, v.column, f->value, was, v.bytes, now)) st = 1;
      }
      ramFree(f->longValue);
      f->longValue = nullptr;
      f->valueRecord = 0;
      f->flags = (f->flags & ~SQLC_VALUE_CUT) | SQLC_CHANGED;
      f->valueLength = v.length;
      if (v.length <= 0) continue;
      const uint32_t length = static_cast<uint32_t>(v.length);
      uint32_t first = length < kFirstPart ? length : kFirstPart;
      if (first > f->bufferSize) first = f->bufferSize;
      memcpy(f->value, v.bytes, first);
      if (first < f->bufferSize) f->value[first] = 0;
      if (length > kFirstPart) {
        // Whole in the separate buffer, as a value the fetch read whole without a log.
        f->longValue = v.bytes;
        v.bytes = nullptr;
      }
    }
    drop();
    return st;
  }

 private:
  JxStatus reserve(uint16_t n) {
    if (n <= capacity_) return 0;
    void* block = values_;
    if (block ? ramResize(&block, n * sizeof(ReadBack)) != 0
              : (block = ramAlloc(n * sizeof(ReadBack))) == nullptr)
      return 1;
    values_ = static_cast<ReadBack*>(block);
    capacity_ = n;
    return 0;
  }
  void forget(uint16_t from) {
    while (count_ > from) ramFree(values_[--count_].bytes);
  }
  void drop() {
    forget(0);
    ramFree(values_);
    values_ = nullptr;
    capacity_ = 0;
  }
  sql_qry* q_;
  ReadBack* values_ = nullptr;
  uint16_t count_ = 0, capacity_ = 0;
};

// Whether a table of the query is written whole by a write of it: a column of it changed.
bool changes(const sql_qry* q, uint16_t table) {
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    const sql_qry_fld* f = q->columns[i];
    if (f->tableNumber == table && (f->flags & SQLC_CHANGED) && !(f->flags & SQLC_EXPRESSION)) return true;
  }
  return false;
}

JxStatus keyChanged(sql_qry* q, uint16_t table) {
  JxString name;
  if (sqlEditTableName(q, table, &name)) return 1;
  if (JxError* e = sqlErrorById(SQLMSG_KEY_CHANGED_BY_DATABASE)) *e << name.c_str();
  return 1;
}

}  // namespace

JxStatus sqlEditSettleWritten(sql_qry* q, const SqlFoundRow* found) {
  RowReadBack back(q);
  for (uint16_t t = 1; t <= q->tableCount; ++t) {
    if (!changes(q, t)) continue;
    const SqlFoundRow& row = found[t - 1];
    // A row found by the database's pseudo column (PostgreSQL's ctid) has another one
    // once written: it keeps the values put.
    if (row.byIdentifier && q->connection->pseudoRowId) continue;
    bool fallback = false;
    ReadBackAnswer answer = NO_ROW;
    const JxStatus st = back.read(
        t, WRITTEN_UPDATE,
        [&](SqlEditStatement* st) {
          return row.byIdentifier ? sqlEditFoundCondition(st, q, t, row, &fallback)
                                  : sqlEditKeyCondition(st, q, t, &fallback, " WHERE ", SQLKEY_CURRENT);
        },
        &answer);
    if (st) return 1;
    // Keys chosen by type may find no row, or several: the values put stay. The table's
    // own keys that find no row of a table read back whole were changed by the database
    // as it wrote the row.
    if (answer == NO_ROW && !fallback && !row.byIdentifier && q->connection->readsRowsBack) return keyChanged(q, t);
  }
  // The journal being written sets its rows from its records: no aggregate took them in.
  return back.apply(!sqlEditApplying(q));
}

void sqlEditSettleInserted(sql_qry* q) {
  SqlDropMessages drop;  // the read fails nothing
  RowReadBack back(q);
  bool fallback = false;
  ReadBackAnswer answer = NO_ROW;
  if (back.read(
          1, WRITTEN_INSERT,
          [&](SqlEditStatement* st) {
            // Keys chosen by type may not find the new row exactly: nothing is read.
            return sqlEditKeyCondition(st, q, 1, &fallback, " WHERE ", SQLKEY_CURRENT) || fallback ? 1 : 0;
          },
          &answer) ||
      answer != ROW_READ)
    return;
  back.apply(false);
}
