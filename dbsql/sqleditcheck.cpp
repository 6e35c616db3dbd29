// The check before a stored row is written or deleted: the row read again by its keys,
// in the driver's locking syntax where it has one, and every column of its table compared
// with the value the program first read, read the way the fetch read it (same buffer
// type, same buffer, same normalising): a row nobody changed compares equal whatever form
// the database keeps its values in, and a row another transaction changed in any column,
// or deleted, refuses the write. Keys chosen by type, which a condition may not compare
// exactly, find the row among the candidates and then by the driver's row identifier.
// And the transaction that holds the check and the write together.
#include "dbsql/cmgdriver.h"
#include "dbsql/sqlhstmt.h"
#include "dbsql/sqlrowlog.h"
#include "dbutil/jxmemory.h"
#include "cmgtran_internal.h"
#include "sqllock_internal.h"
#include "sqledit_internal.h"
#include "sqlodbc_internal.h"
#include "sqlrowlog_internal.h"

#include <ctype.h>
#include <string.h>

namespace {

// Pieces in which the rest of a long value is read.
const uint32_t kPiece = 2048;
// The first part of a value the fetch reads before it takes a cut value as long.
const uint32_t kFirstPart = 255;

JxStatus refuse(unsigned short number) {
  sqlErrorById(number);
  return 1;
}

JxStatus badAnswer(const char* what) {
  JxError* e = sqlErrorById(SQLMSG_DRIVER_ANSWER);
  if (e) *e << "SQLGetData" << what;
  return 1;
}

// A value read again: its bytes (owned, grown as needed) and length.
class ReadValue {
 public:
  ReadValue() = default;
  ~ReadValue() { ramFree(bytes_); }
  ReadValue(const ReadValue&) = delete;
  ReadValue& operator=(const ReadValue&) = delete;
  // Room for at least n bytes; the bytes read so far are kept.
  JxStatus reserve(uint32_t n) {
    if (n <= capacity_) return 0;
    void* block = bytes_;
    if (block ? ramResize(&block, n) != 0 : (block = ramAlloc(n)) == nullptr) return 1;
    bytes_ = static_cast<uint8_t*>(block);
    capacity_ = n;
    return 0;
  }
  uint8_t* bytes() { return bytes_; }
  int32_t length = 0;

 private:
  uint8_t* bytes_ = nullptr;
  uint32_t capacity_ = 0;
};

// What the driver still has of a value it cut, read as cType in pieces after the bytes v
// holds, up to limit bytes in all (*over when it has more).
JxStatus readRest(sql_qry* q, SQLHSTMT h, SQLUSMALLINT n, SQLSMALLINT cType, uint32_t limit, ReadValue* v,
                  bool* over) {
  for (;;) {
    const uint32_t at = static_cast<uint32_t>(v->length);
    if (at > limit) {
      *over = true;
      return 0;
    }
    if (v->reserve(at + kPiece + 1)) return 1;
    uint32_t added = 0;
    bool ended = false;
    if (sqlEditNextPiece(q, h, n, cType, v->bytes() + at, kPiece, &added, &ended)) return 1;
    v->length += static_cast<int32_t>(added);
    if (ended) return 0;
  }
}

// The value a column was first read with, whole: *whole points at it (a long value the
// row log alone holds is read into *owned).
JxStatus firstValue(sql_qry* q, const sql_qry_fld* f, uint16_t column, int32_t length, const uint8_t* data,
                    uint8_t** owned, const uint8_t** whole) {
  *owned = nullptr;
  *whole = data;
  if (f->originalValue || length <= 0) return 0;
  if (f->longValue) {
    *whole = f->longValue;
    return 0;
  }
  // The buffer holds a value's first part only (kFirstPart): the log holds the whole.
  if (static_cast<uint32_t>(length) <= kFirstPart) return 0;
  uint8_t* block = static_cast<uint8_t*>(ramAlloc(static_cast<uint32_t>(length)));
  if (!block) return 1;
  uint32_t copied = 0;
  if (sqlLogReadLongValue(q, q->currentRow, column, block, static_cast<uint32_t>(length), &copied) ||
      copied != static_cast<uint32_t>(length)) {
    ramFree(block);
    return 1;
  }
  *owned = block;
  *whole = block;
  return 0;
}

// A text column that the check statement h (result column n) finds wider than the query
// read it: the table was made again since (by another connection), and a value put was
// measured against the width it had. The write is refused as for any change; the
// statement read again sees the new width.
bool madeAgainWider(sql_qry* q, SQLHSTMT h, SQLUSMALLINT n, const sql_qry_fld* f) {
  if (f->odbcType != SQL_CHAR && f->odbcType != SQL_VARCHAR) return false;
  SQLCHAR name[128];
  SQLSMALLINT nameLength = 0, type = 0, scale = 0, nullable = 0;
  SQLULEN width = 0;
  SQLRETURN rc;
  {
    SqlLock lock(&q->lock);
    rc = SQLDescribeCol(h, n, name, sizeof name, &nameLength, &type, &width, &scale, &nullable);
  }
  if (!SQL_SUCCEEDED(rc)) {
    sqlCollectState(q->connection, h, nullptr, 0);  // nothing learnt: the values decide
    return false;
  }
  return (type == SQL_CHAR || type == SQL_VARCHAR) && f->precision > 0 && width > static_cast<SQLULEN>(f->precision);
}

// One column of the row h stands on, read as the fetch reads it (the first part in the
// column's buffer type and size, the rest of a cut long value after it, then normalised),
// against the value first read. column: from 1 in the query.
JxStatus compareColumn(sql_qry* q, SQLHSTMT h, SQLUSMALLINT n, uint16_t column, const sql_qry_fld* f,
                       bool* differs) {
  if (madeAgainWider(q, h, n, f)) {
    *differs = true;
    return 0;
  }
  int32_t length = 0;
  const uint8_t* data = nullptr;
  SqlEditStatement::keyValue(f, &length, &data);
  if (length < 0 && length != SQL_NULL_DATA) return 0;  // nothing known to compare with
  // A value the fetch cut at the long-value cap is known only in its first bytes.
  const bool cutBefore = !f->originalValue && (f->flags & SQLC_VALUE_CUT);
  const bool wide = (f->layerType == BCV_CHAR || f->layerType == BCV_VARCHAR) && f->length > 255;
  const bool characters = sqlLogReadsCharacters(q);
  const SQLSMALLINT cType = wide ? (characters ? SQL_C_CHAR : SQL_C_BINARY) : f->bindType;
  uint32_t size = wide ? (characters ? 256u : 255u) : f->bufferSize;
  if (size > f->bufferSize) size = f->bufferSize;
  const bool text = cType == SQL_C_CHAR;
  if (!size) return badAnswer("a column without a buffer");
  ReadValue v;
  if (v.reserve((f->bufferSize > size ? f->bufferSize : size) + 1u)) return 1;
  SQLLEN got = 0;
  SQLRETURN rc;
  {
    SqlLock lock(&q->lock);
    rc = SQLGetData(h, n, cType, v.bytes(), static_cast<SQLLEN>(size), &got);
  }
  if (rc == SQL_SUCCESS_WITH_INFO) {
    if (sqlLogTruncationOnly(q->connection, h)) return 1;
  } else if (rc != SQL_SUCCESS) {
    sqlCheckHstmt(q->connection, h, rc);
    return 1;
  }
  if (got == SQL_NULL_DATA || length == SQL_NULL_DATA) {
    *differs = !(got == SQL_NULL_DATA && length == SQL_NULL_DATA);
    return 0;
  }
  const bool cut = got == SQL_NO_TOTAL || (text ? got >= static_cast<SQLLEN>(size) : got > static_cast<SQLLEN>(size));
  if (!cut) {
    if (got < 0) return badAnswer("a length outside the buffer");
    v.length = static_cast<int32_t>(got);
  } else if (rc != SQL_SUCCESS_WITH_INFO) {
    return badAnswer("a truncated value");
  } else {
    v.length = static_cast<int32_t>(text ? size - 1 : size);
    // A short buffer keeps what it holds, as the fetch kept it. A longer one holds the
    // first part of a value the fetch read whole, unless it kept that part alone (a
    // column bound to its buffer is cut there): the rest is read when the value first
    // read was longer.
    bool over = false;
    const uint32_t limit = cutBefore ? static_cast<uint32_t>(length) : static_cast<uint32_t>(length) + 1;
    if (size >= kFirstPart + (text ? 1u : 0u) && length != v.length && readRest(q, h, n, cType, limit, &v, &over))
      return 1;
  }
  // Normalised as the fetch normalises a value of up to its first part.
  if (v.length >= 0 && v.length <= static_cast<int32_t>(kFirstPart)) {
    if (v.reserve(f->bufferSize + 1u)) return 1;
    SqlValueSlot slot = sqlColumnSlot(f, v.bytes(), v.length);
    if (sqlNormaliseValue(&slot)) {
      // Unreadable now, though it was read before: not the value read.
      JxErrorKeeper::clearLastError();
      *differs = true;
      return 0;
    }
    v.length = slot.length;
  }
  uint8_t* owned = nullptr;
  const uint8_t* whole = nullptr;
  if (firstValue(q, f, column, length, data, &owned, &whole)) return 1;
  if (cutBefore)
    *differs = v.length < length || memcmp(v.bytes(), whole, static_cast<size_t>(length)) != 0;
  else
    *differs = v.length != length || (length > 0 && memcmp(v.bytes(), whole, static_cast<size_t>(length)) != 0);
  ramFree(owned);
  return 0;
}

// " FOR UPDATE" where the database has that syntax; its "HOLDLOCK" goes after the table
// name instead. Elsewhere the row is read without a lock.
JxStatus lockClause(SqlEditStatement* st, const sql_qry* q) {
  return (q->connection->flagsB & CMG_B_FOR_UPDATE) ? st->append(" FOR UPDATE") : 0;
}
JxStatus afterTable(SqlEditStatement* st, const sql_qry* q) {
  return (q->connection->flagsB & CMG_B_HOLDLOCK) ? st->append(" HOLDLOCK") : 0;
}
bool locks(const sql_qry* q) { return (q->connection->flagsB & (CMG_B_FOR_UPDATE | CMG_B_HOLDLOCK)) != 0; }

// The next row of a check statement.
SQLRETURN fetch(sql_qry* q, SQLHSTMT h) {
  SqlLock lock(&q->lock);
  return SQLFetch(h);
}

// What identifies a row of table t whose keys were chosen by type: the driver's row
// identifier when it is one column (SQLite's names its rowid), else the database's pseudo
// column (PostgreSQL's ctid). *has false when there is none. JxStatus.
JxStatus pseudoIdentifier(sql_qry* q, uint16_t table, SqlRowId* out, bool* has) {
  *has = false;
  const SqlRowId* id = sqlRowIdOf(q, table);
  if (!id) return 1;
  if (id->length && !id->several && id->name[0]) {
    *out = *id;
    *has = true;
    return 0;
  }
  const char* pseudo = q->connection->pseudoRowId;
  if (id->length || !pseudo) return 0;  // several columns: none of them alone
  *out = SqlRowId{};
  strncpy(out->name, pseudo, sizeof out->name - 1);
  out->length = static_cast<uint16_t>(strlen(pseudo));
  out->sqlType = SQL_VARCHAR;
  *has = true;
  return 0;
}

// The identifier of the row h stands on (its result column n) as a literal: digits
// bare for a numeric type, else quoted text. false when it cannot be one.
bool identifierLiteral(sql_qry* q, SQLHSTMT h, SQLUSMALLINT n, int16_t sqlType, char* out, size_t size) {
  char text[200] = "";
  SQLLEN got = 0;
  SQLRETURN rc;
  {
    SqlLock lock(&q->lock);
    rc = SQLGetData(h, n, SQL_C_CHAR, text, sizeof text, &got);
  }
  if (rc != SQL_SUCCESS || got < 0 || got >= static_cast<SQLLEN>(sizeof text)) {
    if (rc != SQL_SUCCESS) sqlCollectState(q->connection, h, nullptr, 0);
    return false;
  }
  const bool number = sqlType == SQL_INTEGER || sqlType == SQL_BIGINT || sqlType == SQL_SMALLINT ||
                      sqlType == SQL_TINYINT || sqlType == SQL_NUMERIC || sqlType == SQL_DECIMAL;
  bool digits = text[0] != 0;
  for (const char* c = text; *c && digits; ++c) digits = (*c >= '0' && *c <= '9') || (c == text && *c == '-');
  size_t at = 0;
  if (number && digits) {
    if (strlen(text) >= size) return false;
    strcpy(out, text);
    return true;
  }
  if (size < 3) return false;
  out[at++] = '\'';
  for (const char* c = text; *c; ++c) {
    if (at + 3 >= size) return false;
    out[at++] = *c;
    if (*c == '\'') out[at++] = '\'';
  }
  out[at++] = '\'';
  out[at] = 0;
  return true;
}

// How much of a check statement's answer is read: its first row (the keys are the
// table's own), its first row and how many follow (keys chosen by type without a row
// identifier: more than one would all be written), or every row (each compared, the
// first equal one's identifier kept).
enum CheckRows { FIRST_ROW, FIRST_ROW_COUNTED, EVERY_ROW };

// Runs a check statement: *equal the rows that compare equal with the values first read,
// *rows the rows it found. With EVERY_ROW the identifier (result column idColumn) of the
// first equal row goes to found.
JxStatus runCheck(sql_qry* q, SqlEditStatement* st, uint16_t table, CheckRows read, const SqlRowId* id,
                  SQLUSMALLINT idColumn, SqlFoundRow* found, uint32_t* equal, uint32_t* rows) {
  *equal = *rows = 0;
  SQLHSTMT h = nullptr;
  if (st->prepare(&h)) return 1;
  JxStatus result = [&]() -> JxStatus {
    SQLLEN count = 0;
    if (st->execute(h, &count)) return 1;
    for (;;) {
      const SQLRETURN rc = fetch(q, h);
      if (rc == SQL_NO_DATA_FOUND) return 0;
      if (sqlCheckHstmt(q->connection, h, rc)) return 1;
      ++*rows;
      if (read != EVERY_ROW && *rows > 1) {
        if (read == FIRST_ROW) return 0;
        continue;
      }
      bool differs = false;
      if (sqlEditCompareRow(q, h, table, false, &differs)) return 1;
      if (differs) continue;
      if (read == EVERY_ROW && !*equal &&
          !identifierLiteral(q, h, idColumn, id->sqlType, found->value, sizeof found->value))
        return badAnswer("a row identifier that cannot be written as a value");
      ++*equal;
    }
  }();
  sqlEditDrop(q, &h);
  return result;
}

// The start of a check statement: table t's columns (and the identifier's) from it.
JxStatus selectFrom(SqlEditStatement* st, sql_qry* q, uint16_t table, const char* tableName, const SqlRowId* id) {
  return st->append("SELECT ") || sqlEditAppendColumns(st, q, table) ||
                 (id && (st->append(",") || st->append(id->name))) || st->append(" FROM ") ||
                 st->append(tableName) || afterTable(st, q)
             ? 1
             : 0;
}

// Keys chosen by type with the driver's row identifier: the rows the keys find (all the
// table's when none of them compares equal, since a key's condition may miss its own
// value) are compared, the one equal row's identifier kept, and that row read again by
// it under the lock.
JxStatus checkByIdentifier(sql_qry* q, uint16_t table, const char* tableName, const SqlRowId* id,
                           SqlFoundRow* found) {
  SQLUSMALLINT idColumn = 1;
  for (uint16_t i = 0; i < q->columnCount; ++i)
    if (sqlEditReadsColumn(q->columns[i], table)) ++idColumn;
  uint32_t equal = 0, rows = 0;
  for (int pass = 0; pass < 2 && !equal; ++pass) {
    SqlEditStatement st(q);
    bool fallback = false;
    if (selectFrom(&st, q, table, tableName, id) || (pass == 0 && sqlEditKeyCondition(&st, q, table, &fallback)))
      return 1;
    if (runCheck(q, &st, table, EVERY_ROW, id, idColumn, found, &equal, &rows)) return 1;
  }
  if (!equal) return refuse(4510);
  if (equal > 1) return refuse(4506);
  memcpy(found->name, id->name, sizeof found->name);
  found->name[sizeof found->name - 1] = 0;
  found->byIdentifier = true;
  if (!locks(q)) return 0;
  // Held from here to the end of the write's transaction, and compared once more.
  SqlEditStatement st(q);
  bool unused = false;
  if (selectFrom(&st, q, table, tableName, nullptr) || sqlEditFoundCondition(&st, q, table, *found, &unused) ||
      lockClause(&st, q))
    return 1;
  if (runCheck(q, &st, table, FIRST_ROW, nullptr, 0, nullptr, &equal, &rows)) return 1;
  return equal ? 0 : refuse(4510);
}

}  // namespace

JxStatus sqlEditNextPiece(sql_qry* q, SQLHSTMT h, SQLUSMALLINT n, SQLSMALLINT cType, uint8_t* to, uint32_t piece,
                          uint32_t* added, bool* ended) {
  *added = 0;
  *ended = true;
  SQLLEN got = 0;
  SQLRETURN rc;
  {
    SqlLock lock(&q->lock);
    rc = SQLGetData(h, n, cType, to, static_cast<SQLLEN>(cType == SQL_C_CHAR ? piece + 1 : piece), &got);
  }
  if (rc == SQL_NO_DATA_FOUND) return 0;
  if (rc == SQL_SUCCESS_WITH_INFO) {
    if (sqlLogTruncationOnly(q->connection, h)) return 1;
  } else if (rc != SQL_SUCCESS) {
    sqlCheckHstmt(q->connection, h, rc);
    return 1;
  }
  const bool cut = got == SQL_NO_TOTAL || got > static_cast<SQLLEN>(piece);
  if (!cut && got < 0) return badAnswer("a length outside the buffer");
  *added = cut ? piece : static_cast<uint32_t>(got);
  *ended = rc == SQL_SUCCESS;
  return 0;
}

JxStatus sqlEditAppendColumns(SqlEditStatement* st, const sql_qry* q, uint16_t table) {
  bool first = true;
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    const sql_qry_fld* f = q->columns[i];
    if (!sqlEditReadsColumn(f, table)) continue;
    if ((!first && st->append(",")) || st->appendName(f)) return 1;
    first = false;
  }
  return 0;
}

JxStatus sqlEditCompareRow(sql_qry* q, SQLHSTMT h, uint16_t table, bool skipKeys, bool* differs) {
  *differs = false;
  SQLUSMALLINT n = 0;
  for (uint16_t i = 0; i < q->columnCount && !*differs; ++i) {
    const sql_qry_fld* f = q->columns[i];
    if (!sqlEditReadsColumn(f, table)) continue;
    ++n;
    if (skipKeys && (f->flags & SQLC_KEY)) continue;
    if (compareColumn(q, h, n, static_cast<uint16_t>(i + 1), f, differs)) return 1;
  }
  return 0;
}

JxStatus sqlEditCheckRow(sql_qry* q, uint16_t table, SqlFoundRow* found) {
  *found = SqlFoundRow();
  bool any = false;
  for (uint16_t i = 0; i < q->columnCount && !any; ++i) any = sqlEditReadsColumn(q->columns[i], table);
  if (!any) return 0;  // the row shows nothing of the table
  JxString name;
  if (sqlEditTableName(q, table, &name)) return 1;
  SqlEditStatement st(q);
  bool fallback = false;
  if (selectFrom(&st, q, table, name.c_str(), nullptr) || sqlEditKeyCondition(&st, q, table, &fallback)) return 1;
  if (fallback) {
    SqlRowId id{};
    bool has = false;
    if (pseudoIdentifier(q, table, &id, &has)) return 1;
    if (has) return checkByIdentifier(q, table, name.c_str(), &id, found);
  }
  if (lockClause(&st, q)) return 1;
  uint32_t equal = 0, rows = 0;
  if (runCheck(q, &st, table, fallback ? FIRST_ROW_COUNTED : FIRST_ROW, nullptr, 0, nullptr, &equal, &rows))
    return 1;
  // Keys chosen by type that match several rows would write them all.
  if (fallback && rows > 1) return refuse(4506);
  return equal ? 0 : refuse(4510);
}

JxStatus sqlEditFoundCondition(SqlEditStatement* st, sql_qry* q, uint16_t table, const SqlFoundRow& found,
                               bool* fallback, const char* lead) {
  *fallback = false;
  if (!found.byIdentifier) return sqlEditKeyCondition(st, q, table, fallback, lead);
  return st->append(lead) || st->append(found.name) || st->append(" = ") || st->append(found.value) ? 1 : 0;
}

// --- messages a step that fails nothing drops

SqlDropMessages::SqlDropMessages()
    : list_(JxErrorKeeper::getErrorList()), mark_(list_ ? list_->getCount() : 0) {}

SqlDropMessages::~SqlDropMessages() {
  while (list_ && (list_->getCount() > mark_ || list_->hasMemoryError())) {
    JxError* e = list_->removeLastError();
    if (!e) break;
    JxError::release(e);
  }
}

// --- the transaction of the check and the write

namespace {

// The program has no transaction open and the connection can hold one of the write's
// own without disturbing its cursors.
bool ownTransaction(const sql_qry* q) {
  const cmg_capabilities* con = q->connection;
  return cmgTransactionMode(con) == 0 && !sqlEditApplying(q) && (con->flagsB & CMG_B_TRANSACTIONS) &&
         !(con->flagsA & (CMG_A_COMMIT_CLOSES | CMG_A_ROLLBACK_CLOSES)) && !sqlSingleStatementMode(con);
}

JxStatus autocommit(cmg_capabilities* con, SQLULEN on) {
  return cmgSetDriverError(con->owner, con->hdbc, nullptr, SQLSetConnectOption(con->hdbc, SQL_AUTOCOMMIT, on)) ? 1
                                                                                                             : 0;
}

}  // namespace

SqlWriteTransaction::~SqlWriteTransaction() {
  if (open_) end(true);
}

JxStatus sqlEditHoldDatabase(sql_qry* q) {
  if (!(q->connection->flagsB & CMG_B_NO_ROW_LOCKS)) return 0;
  JxString name;
  SqlEditStatement st(q);
  if (sqlEditTableName(q, 1, &name) || st.append("DELETE FROM ") || st.append(name.c_str()) ||
      st.append(" WHERE 1 = 0"))
    return 1;
  SQLHSTMT h = nullptr;
  if (st.prepare(&h)) return 1;
  SQLLEN rows = 0;
  const JxStatus result = st.execute(h, &rows);
  sqlEditDrop(q, &h);
  return result;
}

JxStatus SqlWriteTransaction::begin() {
  if (open_) return 0;
  if (!ownTransaction(q_)) {
    // In the program's transaction: held from here to its end.
    return cmgTransactionMode(q_->connection) && (q_->connection->flagsB & CMG_B_TRANSACTIONS)
               ? sqlEditHoldDatabase(q_)
               : 0;
  }
  if (autocommit(q_->connection, SQL_AUTOCOMMIT_OFF)) return 1;
  open_ = true;
  if (!sqlEditHoldDatabase(q_)) return 0;
  end(true);
  return 1;
}

JxStatus SqlWriteTransaction::end(bool takeBack) {
  if (!open_) return 0;
  open_ = false;
  cmg_capabilities* con = q_->connection;
  JxStatus st = cmgSetDriverError(con->owner, con->hdbc, nullptr,
                                  SQLTransact(con->owner->henv, con->hdbc, takeBack ? SQL_ROLLBACK : SQL_COMMIT))
                    ? 1
                    : 0;
  // A failed commit leaves the write undone: taken back, so that the driver holds no
  // half-ended transaction when it goes back to auto-commit.
  if (st && !takeBack) SQLTransact(con->owner->henv, con->hdbc, SQL_ROLLBACK);
  if (autocommit(con, SQL_AUTOCOMMIT_ON)) st = 1;
  return st;
}
