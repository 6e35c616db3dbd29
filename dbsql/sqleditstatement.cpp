// The statements of the edit code: text with values as literals or markers, the key
// condition of a table's current row, the rows it matches, and the run of a statement on
// the driver.
#include "dbsql/cmgdriver.h"
#include "dbsql/sqlfrom.h"
#include "dbsql/sqlhstmt.h"
#include "dbsql/sqlrowlog.h"
#include "dbutil/jxmemory.h"
#include "sqledit_internal.h"
#include "sqlodbc_internal.h"

#include <string.h>

namespace {

bool isDecimal(int16_t t) { return t == SQL_NUMERIC || t == SQL_DECIMAL; }

}  // namespace

// markers_ is settled once here, so one statement does not mix the two forms for column values:
// they go out as "?" when the connection can set parameters and does not substitute them, else as
// literals in the text.
SqlEditStatement::SqlEditStatement(sql_qry* q)
    : q_(q),
      con_(q->connection),
      text_{},
      markers_((q->connection->flagsA & CMG_A_SET_PARAM) != 0 && !q->connection->substituteParams),
      params_(nullptr),
      count_(0),
      capacity_(0),
      chain_{},
      owned_(nullptr),
      ownedCount_(0) {}

// Frees the long values fetched from the log, which Param entries point into, and the conversion
// chain used by bind. The statement therefore has to outlive the run of a handle bound from it.
SqlEditStatement::~SqlEditStatement() {
  ramFree(text_.start);
  ramFree(params_);
  sqlConvFree(&chain_);
  for (uint16_t i = 0; i < ownedCount_; ++i) ramFree(owned_[i]);
  ramFree(owned_);
}

JxStatus SqlEditStatement::append(const char* text, uint32_t n) {
  // The extra byte is for the terminator. write stays on that zero, so the next append overwrites
  // it and the text remains one string.
  if (sqlTextReserve(&text_, n + 1)) return 1;
  memcpy(text_.write, text, n);
  text_.write += n;
  *text_.write = 0;
  return 0;
}

JxStatus SqlEditStatement::append(const char* text) {
  return append(text, static_cast<uint32_t>(strlen(text)));
}

// Writes a quoted literal with inner single quotes doubled: O'Neil becomes 'O''Neil'.
JxStatus SqlEditStatement::appendText(const char* text) {
  if (append("'", 1)) return 1;
  for (const char* p = text; *p; ++p)
    if (append(p, 1) || (*p == '\'' && append("'", 1))) return 1;
  return append("'", 1);
}

JxStatus SqlEditStatement::appendName(const sql_qry_fld* f) {
  const char* name = f->selectText ? f->selectText : f->driverName ? f->driverName : "";
  // The part after the last "." outside quotes.
  const char quote = static_cast<char>(con_->quoteChar);
  // With " as the quote character, t."a.b" gives "a.b": the dot inside quotes does not split. A
  // doubled quote flips the state twice and so leaves it as it was. A dot at the very end is not
  // taken as a separator.
  const char* start = name;
  bool quoted = false;
  for (const char* c = name; *c; ++c) {
    if (quote && *c == quote)
      quoted = !quoted;
    else if (*c == '.' && !quoted && c[1])
      start = c + 1;
  }
  return append(start);
}

// originalValue is one block, a 4-byte length followed by the bytes. Without it the column's
// present value serves. The result points into the column, so it holds no longer than that value
// does.
void SqlEditStatement::keyValue(const sql_qry_fld* f, int32_t* length, const uint8_t** data) {
  if (f->originalValue) {
    memcpy(length, f->originalValue, 4);
    *data = f->originalValue + 4;
  } else {
    *length = f->valueLength;
    *data = f->value;
  }
}

JxStatus SqlEditStatement::appendValue(const sql_qry_fld* f, int32_t length, const uint8_t* data,
                                       bool nullAsMarker) {
  if (length == SQL_NULL_DATA && !(nullAsMarker && markers_)) return append("NULL");
  if (!markers_) {
    const bool text = f->layerType == BCV_CHAR || f->layerType == BCV_VARCHAR;
    // Text or bytes longer than valueSize take the path below; other values, numbers and dates
    // among them, use the column's own literal.
    if (!(length > f->valueSize && (text || f->layerType == BCV_BINARY)))
      return sqlAppendLiteral(&text_, f, length, data, con_);
    // A long value goes whole (the column's literal stops at its buffer's width).
    if (sqlTextReserve(&text_, 2 * static_cast<uint32_t>(length) + 6)) return 1;
    // Text flagged SQLC_BINARY is written as a bytes literal, not as characters.
    const uint16_t type = text && !(f->flags & SQLC_BINARY) ? BCV_VARCHAR : BCV_BINARY;
    if (sqlFormatLiteral(&text_.write, data, type, length, 1, con_)) return 1;
    *text_.write = 0;
    return 0;
  }
  // The entry is added together with its "?", so the nth marker belongs to params_[n - 1]. The
  // data pointer is kept without a copy, and the bytes must stay put until the statement has run.
  if (addParam(Param{f, 0, length, data, 0})) return 1;
  return append("?", 1);
}

// Keeps one more value to bind, the array doubled when full.
JxStatus SqlEditStatement::addParam(const Param& param) {
  if (count_ == capacity_) {
    // Capacity goes 8, 16, 32 and so on. The block may move as it grows, so no address inside it
    // may be handed out before the last value is added.
    const uint16_t grown = static_cast<uint16_t>(capacity_ ? capacity_ * 2 : 8);
    void* block = params_;
    if (ramResize(&block, static_cast<uint32_t>(sizeof(Param)) * grown)) return 1;
    params_ = static_cast<Param*>(block);
    capacity_ = grown;
  }
  params_[count_++] = param;
  return 0;
}

// Puts a marker whatever markers_ says. The null column tells bind to send the bytes as they are,
// under the given SQL type.
JxStatus SqlEditStatement::appendBinaryMarker(const uint8_t* data, int32_t length, int16_t sqlType) {
  if (addParam(Param{nullptr, sqlType, length, data, length})) return 1;
  return append("?", 1);
}

JxStatus SqlEditStatement::appendCurrentValue(const sql_qry_fld* f, bool nullAsMarker) {
  const uint8_t* data = f->value;
  const int32_t length = f->valueLength;
  // f->value holds no more than the first 255 bytes, so a longer value has to come from longValue
  // or from the log.
  if (length > 255) {
    if (f->longValue) {
      data = f->longValue;
    } else {
      // Only the log holds the whole value.
      const uint16_t column = static_cast<uint16_t>([&] {
        // Column numbers for the log start at 1; 0 means the field is not among the query's
        // columns.
        for (uint16_t i = 0; i < q_->columnCount; ++i)
          if (q_->columns[i] == f) return i + 1;
        return 0;
      }());
      uint8_t* whole = static_cast<uint8_t*>(ramAlloc(static_cast<uint32_t>(length)));
      if (!whole) return 1;
      void* list = owned_;
      if (ramResize(&list, static_cast<uint32_t>(sizeof(uint8_t*)) * (ownedCount_ + 1u))) {
        ramFree(whole);
        return 1;
      }
      owned_ = static_cast<uint8_t**>(list);
      // Recorded before the log is read: from here the destructor frees the block, also when the
      // read fails.
      owned_[ownedCount_++] = whole;
      uint32_t copied = 0;
      if (sqlLogReadLongValue(q_, q_->currentRow, column, whole, static_cast<uint32_t>(length), &copied))
        return 1;
      // A short copy is an error, since going on would put a cut value in place of the whole one.
      if (copied != static_cast<uint32_t>(length)) {
        sqlErrorById(SQLMSG_INTERNAL_01);
        return 1;
      }
      data = whole;
    }
  }
  return appendValue(f, length, data, nullAsMarker);
}

JxStatus SqlEditStatement::prepare(SQLHSTMT* out) {
  *out = nullptr;
  SQLHSTMT h = nullptr;
  // On the primary connection: the one a transaction runs on, and the one whose
  // database sqlUseDatabase switches.
  if (sqlAllocHstmt(con_, &h, SQL_HSTMT_PRIMARY)) return 1;
  // Failures after the allocation meet in one result, so the handle is dropped in one place and
  // *out stays null. On success the caller owns the handle.
  JxStatus st = [&]() -> JxStatus {
    // The switch comes before SQLPrepare because the table names in the text are resolved in the
    // current database.
    if (q_->databaseName && q_->databaseName[0] && sqlUseDatabase(con_, q_->databaseName)) return 1;
    if (q_->queryTimeout &&
        sqlCheckHstmt(con_, h,
                      SQLSetStmtOption(h, SQL_QUERY_TIMEOUT, static_cast<SQLULEN>(q_->queryTimeout))))
      return 1;
    SqlLock lock(&q_->lock);
    return sqlCheckHstmt(con_, h, SQLPrepare(h, (SQLCHAR*)text(), SQL_NTS)) ? 1 : 0;
  }();
  if (st) {
    sqlDropHstmt(con_, h, SQL_DROP);
    return 1;
  }
  *out = h;
  return 0;
}

// Parameters go through SQLBindParameter with their buffer length: through SQLSetParam
// the 32-bit driver stack cut or padded every text and byte value to 8 bytes.
JxStatus SqlEditStatement::bind(SQLHSTMT h) {
  SqlLock lock(&q_->lock);
  for (uint16_t i = 0; i < count_; ++i) {
    // A reference, not a copy: the driver keeps the address of p.indicator and reads it at
    // SQLExecute. Nothing may be appended between bind and the run.
    Param& p = params_[i];
    const sql_qry_fld* f = p.column;
    if (!f) {
      if (sqlCheckHstmt(
              con_, h,
              SQLBindParameter(h, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_BINARY, p.binarySqlType,
                               static_cast<SQLULEN>(p.length), 0, const_cast<uint8_t*>(p.data),
                               static_cast<SQLLEN>(p.length), &p.indicator)))
        return 1;
      continue;
    }
    SqlValueSlot slot{f->layerType,      f->odbcType,
                      f->transferLength, p.length > 0 ? p.length : 0,
                      p.length,          const_cast<uint8_t*>(p.data),
                      f->bindType};
    SqlParamValue v{};
    if (sqlParamColumnValue(&chain_, &slot, &v)) return 1;
    p.indicator = v.data ? static_cast<SQLLEN>(v.length) : SQL_NULL_DATA;
    // Precision is at least 1, and grows to the value's length for text and bytes: 300 bytes for a
    // column of precision 255 are bound with 300. Numbers keep the column's precision.
    SQLULEN precision = f->odbcPrecision > 0 ? static_cast<SQLULEN>(f->odbcPrecision) : 1;
    if (p.length > 0 && static_cast<SQLULEN>(p.length) > precision &&
        (f->flags & (SQLC_CHARACTER | SQLC_BINARY)))
      precision = static_cast<SQLULEN>(p.length);
    const SQLSMALLINT scale = isDecimal(f->odbcType) ? f->scale : 0;
    if (sqlCheckHstmt(con_, h,
                      SQLBindParameter(h, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, v.cType, v.sqlType,
                                       precision, scale, const_cast<void*>(v.data),
                                       v.data ? static_cast<SQLLEN>(v.length) : 0, &p.indicator)))
      return 1;
  }
  return 0;
}

JxStatus SqlEditStatement::execute(SQLHSTMT h, SQLLEN* rows) {
  *rows = 0;
  if (bind(h)) return 1;
  SqlLock lock(&q_->lock);
  SQLRETURN rc = SQLExecute(h);
  // SQL_NO_DATA_FOUND is how a driver may report an UPDATE or DELETE that matched no row; it
  // passes as success and the count tells the caller.
  if (rc != SQL_NO_DATA_FOUND && sqlCheckHstmt(con_, h, rc)) return 1;
  SQLLEN n = 0;
  if (sqlCheckHstmt(con_, h, SQLRowCount(h, &n))) return 1;
  *rows = n;
  return 0;
}

// The caller's handle is cleared first, so a second call does nothing.
void sqlEditDrop(sql_qry* q, SQLHSTMT* h) {
  if (!*h) return;
  SQLHSTMT old = *h;
  *h = nullptr;
  sqlDropHstmt(q->connection, old, SQL_DROP);
}

JxStatus sqlEditTableName(sql_qry* q, uint16_t table, JxString* name) {
  SqlFrom from;
  char* fromText = q->fromText;
  if (!fromText) {
    sqlErrorById(4520);
    return 1;
  }
  if (from.initialize(q->connection, &fromText, SQLFROM_COPY)) return 1;
  // Tables count from 1. Each call replaces name with the next table's, so for table 2 the second
  // call leaves the wanted one.
  for (uint16_t t = 1; t <= table; ++t)
    if (from.nextTable(name, nullptr)) return 1;
  if (!name->getLength()) {
    sqlErrorById(4520);
    return 1;
  }
  return 0;
}

// Builds the condition from the columns flagged SQLC_KEY. When the first pass finds none it can
// use, key columns are chosen and a second pass tries again; if that fails too, the result is an
// error, so no statement runs without a condition.
JxStatus sqlEditKeyCondition(SqlEditStatement* st, sql_qry* q, uint16_t table, bool* fallback,
                             const char* lead, SqlKeyValues values) {
  *fallback = false;
  if (st->append(lead)) return 1;
  for (int pass = 0; pass < 2; ++pass) {
    bool found = false;
    for (uint16_t i = 0; i < q->columnCount; ++i) {
      const sql_qry_fld* f = q->columns[i];
      if (f->tableNumber != table || !(f->flags & SQLC_KEY)) continue;
      int32_t length = 0;
      const uint8_t* data = nullptr;
      if (values == SQLKEY_CURRENT) {
        length = f->valueLength;
        data = f->value;
      } else {
        // After an edit of a key column the database still holds the old key, which this value
        // finds.
        SqlEditStatement::keyValue(f, &length, &data);
      }
      // A value of unknown length cannot be compared.
      if (length < 0 && length != SQL_NULL_DATA) continue;
      if (found && st->append(" AND ")) return 1;
      found = true;
      // Tells the caller that the keys were chosen rather than known, so the condition may match
      // several rows or none.
      if (f->flags & SQLC_FALLBACK_KEY) *fallback = true;
      if (st->appendName(f)) return 1;
      if (length == SQL_NULL_DATA) {
        // In SQL "= NULL" is not true for any row, so a null key needs its own test.
        if (st->append(" IS NULL")) return 1;
      } else if (st->append(" = ") || st->appendValue(f, length, data)) {
        return 1;
      }
    }
    if (found) return 0;
    if (pass == 1) break;
    // Reached with nothing but the lead appended, so the second pass can continue the same text.
    if (sqlChooseKeyColumns(q, table)) return 1;
  }
  sqlErrorById(4506);
  return 1;
}

JxStatus sqlEditCountRows(sql_qry* q, uint16_t table, const char* tableName, int32_t* count) {
  *count = 0;
  SqlEditStatement st(q);
  bool fallback = false;
  if (st.append("SELECT COUNT(*) FROM ") || st.append(tableName) ||
      sqlEditKeyCondition(&st, q, table, &fallback))
    return 1;
  SQLHSTMT h = nullptr;
  if (st.prepare(&h)) return 1;
  JxStatus result = [&]() -> JxStatus {
    SQLLEN rows = 0;
    if (st.execute(h, &rows)) return 1;
    // Taken after execute has released its own lock, and released when the lambda returns, before
    // the handle is dropped.
    SqlLock lock(&q->lock);
    SQLRETURN rc = SQLFetch(h);
    if (!succeeded(rc)) {
      if (rc != SQL_NO_DATA_FOUND) sqlCheckHstmt(q->connection, h, rc);
      // No row in the answer counts as success with *count left at 0.
      return rc == SQL_NO_DATA_FOUND ? 0 : 1;
    }
    SQLINTEGER n = 0;
    SQLLEN got = 0;
    if (sqlCheckHstmt(q->connection, h, SQLGetData(h, 1, SQL_C_LONG, &n, sizeof n, &got))) return 1;
    *count = got == SQL_NULL_DATA ? 0 : static_cast<int32_t>(n);
    return 0;
  }();
  sqlEditDrop(q, &h);
  return result;
}
