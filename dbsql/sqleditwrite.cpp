// Writing an edited row: UPDATE of the changed columns table by table, INSERT of a new
// row (the prepared statement kept for the next one), DELETE of the current row; each
// found by its keys, and the row log, the aggregates and the counts brought up to date.
#include "dbsql/cmgdriver.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlagg.h"
#include "dbsql/sqlhstmt.h"
#include "dbsql/sqllogindex.h"
#include "dbsql/sqlrowlog.h"
#include "dbutil/jxerror.h"
#include "dbutil/jxmemory.h"
#include "cmgpending_internal.h"
#include "sqledit_internal.h"
#include "sqllock_internal.h"
#include "sqlodbc_internal.h"

#include <string.h>

namespace {

bool hasCurrentRow(const sql_qry* q) { return q->currentRow != 0 && q->currentRow != kNoRow; }

JxStatus refuse(unsigned short number) {
  sqlErrorById(number);
  return 1;
}

// A column the driver lets the program write, and the database does not compute itself.
bool writable(const sql_qry_fld* f) {
  return !(f->flags & (SQLC_EXPRESSION | SQLC_GENERATED)) && (f->flags & SQLC_UPDATABLE_MASK) != SQLC_ATTR_READONLY;
}

// A column the database numbers itself that the new row leaves NULL.
bool leftToDatabase(const sql_qry_fld* f) {
  return (f->flags & SQLC_AUTO_INCREMENT) && f->valueLength == SQL_NULL_DATA && !f->longValue;
}

bool logged(const sql_qry* q) { return (q->flags & SQLQ_LOGGING) && q->currentRow <= q->rowsInLog; }

// The private row interface may write the current row: the connection announces it (the
// flag B bit of the write), no pending change is being applied, and the query's cursor
// stands on the row (a scrollable one is moved there; a logged forward-only one only
// stands there on the last row read, when no row was deleted meanwhile).
JxStatus privatePath(sql_qry* q, uint32_t announced, bool* use) {
  *use = false;
  cmg_capabilities* con = q->connection;
  if (!(con->flagsB & announced) || !q->hstmt || (con->transactionMode & 0x1000) || q->tableCount != 1)
    return 0;
  if ((q->flags & SQLQ_LOGGING) && !(q->flags & SQLQ_SCROLLABLE) &&
      (q->currentRow != q->rowsInLog || (q->flags & SQLQ_DRIVER_DELETED)))
    return 0;
  if ((q->flags & SQLQ_SCROLLABLE) && hasCurrentRow(q)) {
    SqlBoundValues values(q);
    if (values.failed()) return 1;
    SQLULEN got = 0;
    SQLUSMALLINT status[1] = {0};
    SqlLock lock(&q->lock);
    const SQLRETURN rc =
        SQLExtendedFetch(q->hstmt, SQL_FETCH_ABSOLUTE, static_cast<SQLLEN>(q->currentRow), &got, status);
    values.restore();
    if (sqlCheckHstmt(con, q->hstmt, rc)) return 1;
  }
  *use = true;
  return 0;
}

// Options 1042 and 1043 for the columns chosen, then the write's own option.
JxStatus privateWrite(sql_qry* q, uint16_t write, SQLULEN writeValue, bool (*chosen)(const sql_qry_fld*)) {
  cmg_capabilities* con = q->connection;
  SqlPrivateRowStart start{write, 0};
  for (uint16_t i = 0; i < q->columnCount && !start.column; ++i)
    if (chosen(q->columns[i])) start.column = static_cast<uint16_t>(i + 1);
  SqlLock lock(&q->lock);
  SQLHSTMT h = q->hstmt;
  if (sqlCheckHstmt(con, h, SQLSetStmtOption(h, SQLPRIV_BEGIN, reinterpret_cast<SQLULEN>(&start)))) return 1;
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    const sql_qry_fld* f = q->columns[i];
    if (!chosen(f)) continue;
    SqlPrivateRowValue v{f->paramType, f->valueLength < 0 ? -1 : f->valueLength,
                         f->longValue ? f->longValue : f->value, static_cast<uint16_t>(i + 1)};
    if (sqlCheckHstmt(con, h, SQLSetStmtOption(h, SQLPRIV_VALUE, reinterpret_cast<SQLULEN>(&v)))) return 1;
  }
  if (write == SQLPRIV_UPDATE) writeValue = reinterpret_cast<SQLULEN>(&start);
  return sqlCheckHstmt(con, h, SQLSetStmtOption(h, write, writeValue)) ? 1 : 0;
}

JxStatus insertStatement(sql_qry* q, cmg_capabilities* con);
JxStatus deleteStatement(sql_qry* q, const SqlFoundRow& found, SQLLEN* rows);
JxStatus afterInsert(sql_qry* q, cmg_capabilities* con, uint32_t row, uint16_t mode, bool held);

bool changedColumn(const sql_qry_fld* f) { return (f->flags & SQLC_CHANGED) && writable(f); }
bool insertedColumn(const sql_qry_fld* f) { return writable(f); }

// Runs a statement made for one write and gives its handle back; *rows gets the driver's
// row count. (The check before it made sure that keys chosen by type hit one row.)
JxStatus runOnce(sql_qry* q, SqlEditStatement* st, SQLLEN* rows) {
  SQLHSTMT h = nullptr;
  if (st->prepare(&h)) return 1;
  const JxStatus result = st->execute(h, rows);
  sqlEditDrop(q, &h);
  return result;
}

// The UPDATE of table t's changed columns, found as the check found the row; *rows the
// rows it changed.
JxStatus updateTable(sql_qry* q, uint16_t table, const SqlFoundRow& found, SQLLEN* rows) {
  *rows = -2;  // nothing to write
  bool any = false;
  for (uint16_t i = 0; i < q->columnCount && !any; ++i) {
    const sql_qry_fld* f = q->columns[i];
    any = f->tableNumber == table && (f->flags & SQLC_CHANGED) && writable(f);
  }
  if (!any) return 0;
  JxString name;
  if (sqlEditTableName(q, table, &name)) return 1;
  SqlEditStatement st(q);
  if (st.append("UPDATE ") || st.append(name.c_str()) || st.append(" SET ")) return 1;
  bool first = true;
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    const sql_qry_fld* f = q->columns[i];
    if (f->tableNumber != table || !(f->flags & SQLC_CHANGED) || !writable(f)) continue;
    if ((!first && st.append(",")) || st.appendName(f) || st.append(" = ") || st.appendCurrentValue(f))
      return 1;
    first = false;
  }
  bool fallback = false;
  bool held = false;
  if (sqlLockWhere(&st, q, table, &held)) return 1;
  if (!held && sqlEditFoundCondition(&st, q, table, found, &fallback)) return 1;
  if (runOnce(q, &st, rows)) return 1;
  return held && *rows > 0 ? sqlLockAfterWrite(q, table) : 0;
}

bool hasChanges(const sql_qry* q, uint16_t table) {
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    const sql_qry_fld* f = q->columns[i];
    if (f->tableNumber == table && (f->flags & SQLC_CHANGED) && writable(f)) return true;
  }
  return false;
}

// Where the check found each table's row: one entry per table of the query, owned.
class FoundRows {
 public:
  explicit FoundRows(uint16_t tables)
      : rows_(static_cast<SqlFoundRow*>(ramAllocZ(static_cast<uint32_t>(sizeof(SqlFoundRow)) * (tables ? tables : 1)))) {}
  ~FoundRows() { ramFree(rows_); }
  FoundRows(const FoundRows&) = delete;
  FoundRows& operator=(const FoundRows&) = delete;
  bool failed() const { return !rows_; }
  SqlFoundRow& operator[](uint16_t table) { return rows_[table - 1]; }
  const SqlFoundRow* all() const { return rows_; }

 private:
  SqlFoundRow* rows_;
};

// Every table the write changes checked (sqlEditCheckRow): refused (4510) when another
// transaction changed or deleted its row since it was read.
JxStatus checkTables(sql_qry* q, FoundRows* found) {
  if (found->failed()) return 1;
  for (uint16_t t = 1; t <= q->tableCount; ++t)
    if (hasChanges(q, t) && (sqlLockMarkHolds(q, t) || sqlEditCheckRow(q, t, &(*found)[t]))) return 1;
  return 0;
}

// Before a join's row is written table by table, every table that has changes must
// still hold its row: otherwise nothing is written (the table named, then 4510).
JxStatus checkJoinRows(sql_qry* q) {
  for (uint16_t t = 1; t <= q->tableCount; ++t) {
    if (!hasChanges(q, t)) continue;
    JxString name;
    int32_t count = 0;
    if (sqlEditTableName(q, t, &name) || sqlEditCountRows(q, t, name.c_str(), &count)) return 1;
    if (count) continue;
    if (JxError* e = sqlErrorById(SQLMSG_ROW_NOT_IN_TABLE)) *e << name.c_str();
    return refuse(4510);
  }
  return 0;
}

// A join's write failed at table `failed`: the tables before it were written, so their
// new values are what the database holds. They become the prior values the row is found
// by; a retry finds every table's row and writes the same values again where it has.
void settleWrittenTables(sql_qry* q, uint16_t failed) {
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    const sql_qry_fld* f = q->columns[i];
    if (f->tableNumber >= failed || !(f->flags & SQLC_CHANGED) || !writable(f)) continue;
    // A copy that cannot be made leaves the old prior value: the retry then answers
    // 4510 at the check, before anything is written.
    sqlEditTakeAsOriginal(q, i);
  }
}

// Without a row log the columns are all the row has: the values a write put or read back,
// long ones whole in their separate buffers, stay with them; only the marks of the edit
// go (sqlEditClearColumns frees a changed column's separate buffer, which a log holds).
void keepValuesWithoutLog(sql_qry* q) {
  if (q->flags & SQLQ_LOGGING) return;
  for (uint16_t i = 0; i < q->columnCount; ++i) q->columns[i]->flags &= ~SQLC_CHANGED;
}

// A short value the reread can be compared with: not long, not of unknown length.
bool comparable(const sql_qry_fld* f) {
  return !(f->flags & SQLC_CHANGED) && !f->longValue && f->valueLength != SQL_NO_TOTAL && f->valueLength < 256;
}

bool sameAsOriginal(const sql_qry_fld* f) {
  int32_t length = 0;
  memcpy(&length, f->originalValue, 4);
  if (length != f->valueLength) return false;
  if (length <= 0) return true;
  const uint32_t n = static_cast<uint32_t>(length) < f->bufferSize ? static_cast<uint32_t>(length) : f->bufferSize;
  return memcmp(f->originalValue + 4, f->value, n) == 0;
}

// The log read up to row while every column keeps the new row's value (the fetch takes
// them as the values of an open slot).
JxStatus readUpTo(sql_qry* q, uint32_t row) {
  const uint32_t slot = q->flags & SQLQ_INSERT_SLOT;
  q->flags |= SQLQ_INSERT_SLOT;
  const JxStatus st = sqlReadToRowNum(q, row);
  q->flags = (q->flags & ~SQLQ_INSERT_SLOT) | slot;
  return st;
}

// With "REREADAFTERUPDATE=": the row as the database holds it now (defaults and
// triggers), found by its new key values. The unchanged short columns keep their values
// from before as originals: those the database changed are marked changed, so that the
// update is recorded with them; the others lose the copy again.
JxStatus rereadAfterUpdate(sql_qry* q) {
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    sql_qry_fld* f = q->columns[i];
    ramFree(f->originalValue);
    f->originalValue = nullptr;
    if (comparable(f) && sqlEditTakeAsOriginal(q, i)) return 1;
  }
  const JxStatus st = sqlRereadRow(q);
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    sql_qry_fld* f = q->columns[i];
    if (!f->originalValue || (f->flags & SQLC_CHANGED)) continue;
    if (st || sameAsOriginal(f)) {
      ramFree(f->originalValue);
      f->originalValue = nullptr;
    } else {
      f->flags |= SQLC_CHANGED;
    }
  }
  return st;
}

}  // namespace

JxStatus sqlEditUpdate(sql_qry* q, uint32_t* count) {
  *count = 0;
  if (q->flags & SQLQ_INSERT_SLOT) {
    if (sqlEditInsert(q, q->insertRow, SQLINS_AT)) return 1;
    *count = 1;
    return 0;
  }
  if (!hasCurrentRow(q) || !q->columns) {
    q->flags &= ~SQLQ_ROW_CHANGED;
    return 0;
  }
  if (sqlEditReadOnly(q)) return refuse(4520);
  sqlSeekForgetOrder(q);
  // A row with held-back changes is written with them, found by its keys from before
  // them; a held-back new row is inserted.
  bool heldInsert = false;
  const bool heldBefore = !sqlEditApplying(q) && cmgTreeOf(q);
  if (heldBefore && cmgTakeHeldValues(q, q->currentRow, &heldInsert)) return 1;
  if (heldInsert) {
    if (sqlEditInsert(q, q->currentRow, SQLINS_PENDING)) return 1;
    *count = 1;
    return 0;
  }
  if (sqlEditKeepsPending(q))
    return cmgRecordChange(q->connection, q, SQLCHG_CHANGED_ROW, q->currentRow,
                           heldBefore ? SQLCHG_RECORD | SQLCHG_FROM_PENDING : SQLCHG_RECORD);
  uint32_t total = 1;
  bool wrote = false;
  bool usePrivate = false;
  if (privatePath(q, CMG_B_DRIVER_BIT5, &usePrivate)) return 1;
  if (!usePrivate && q->tableCount > 1 && checkJoinRows(q)) return 1;
  // Each table's row checked, then written, in one transaction; a refusal writes
  // nothing and keeps the edit for a retry once the row is read again.
  SqlWriteTransaction tx(q);
  FoundRows found(q->tableCount);
  if (tx.begin()) return 1;
  if (checkTables(q, &found)) {
    tx.end(false);
    return 1;
  }
  if (usePrivate) {
    if (privateWrite(q, SQLPRIV_UPDATE, 0, changedColumn)) {
      tx.end(true);
      return 1;
    }
    wrote = true;
  }
  for (uint16_t t = 1; t <= q->tableCount && !usePrivate; ++t) {
    SQLLEN rows = 0;
    const JxStatus failed = updateTable(q, t, found[t], &rows);
    if (!failed && rows == -2) continue;
    if (failed || rows == 0) {
      // The row is gone or its keys no longer match: the edit stays for a retry. The
      // tables written before it are taken back with the write's own transaction, and
      // hold their new values in the program's.
      if (!tx.own()) settleWrittenTables(q, t);
      tx.end(true);
      return failed ? 1 : refuse(4510);
    }
    wrote = true;
    if (rows > 0) total *= static_cast<uint32_t>(rows);
  }
  // The row as the tables hold it now, read in the write's transaction, so that nobody
  // else's change is taken for the write's. A key the database changed takes the write
  // back.
  if (wrote && !usePrivate && sqlEditSettleWritten(q, found.all())) {
    if (!tx.own()) settleWrittenTables(q, static_cast<uint16_t>(q->tableCount + 1));
    tx.end(true);
    return 1;
  }
  // Committed before the view takes the change: a commit that fails wrote nothing.
  if (tx.end(false)) return 1;
  *count = wrote ? total : 0;
  // Read back before the recording, which takes the columns the database changed too.
  const bool reread = wrote && (q->connection->flagsB & CMG_B_REREAD_UPDATE);
  const JxStatus readBack = reread ? rereadAfterUpdate(q) : 0;
  if (!sqlEditApplying(q) && cmgRecordChange(q->connection, q, SQLCHG_CHANGED_ROW, q->currentRow,
                                             heldBefore ? SQLCHG_FROM_PENDING : SQLCHG_WRITTEN)) {
    settleWrittenTables(q, static_cast<uint16_t>(q->tableCount + 1));
    return 1;
  }
  if (reread) {
    // The read logs the row's new version itself.
    q->flags &= ~SQLQ_ROW_CHANGED;
    sqlEditForgetJournal(q);
    sqlEditClearColumns(q);
    return readBack;
  }
  // A log that cannot take the new version keeps the edit: writing it again is harmless
  // and brings the log up to date. The database holds the new values, which find the row
  // then.
  if (wrote && logged(q) && sqlLogRewriteRow(q, q->currentRow)) {
    settleWrittenTables(q, static_cast<uint16_t>(q->tableCount + 1));
    return 1;
  }
  sqlEditForgetJournal(q);
  q->flags &= ~SQLQ_ROW_CHANGED;
  keepValuesWithoutLog(q);
  sqlEditClearColumns(q);
  return 0;
}

namespace {

// The insertion proper; *moved when rows were read, which moves the aggregates' groups.
JxStatus insertAt(sql_qry* q, uint32_t row, uint16_t mode, bool* moved) {
  // A row of the log goes in behind the rows before it, which are read first; a result
  // that ends sooner takes the row at its end.
  if ((q->flags & SQLQ_LOGGING) && mode != SQLINS_PENDING && !sqlEditApplying(q) && row > q->rowsInLog + 1) {
    *moved = true;
    if (readUpTo(q, row - 1)) return 1;
  }
  // The new row joins the groups of the row it goes in front of (of the last row behind
  // it), as a slot's does: rows of the log no group took in yet are taken in first, the
  // new row's values kept.
  const uint32_t before = row <= q->rowsInLog ? row : q->rowsInLog;
  if ((q->flags & SQLQ_LOGGING) && mode != SQLINS_PENDING && !sqlEditApplying(q) && before &&
      sqlEditNotTakenIn(q, before)) {
    *moved = true;
    if (readUpTo(q, before)) return 1;
  }
  cmg_capabilities* con = q->connection;
  // A held-back new row: the row log has it already. Kept in a transaction, it goes into
  // the journal in place of its held-back records.
  const bool held = mode == SQLINS_PENDING && !sqlEditApplying(q) && cmgIsHeldInsert(q, row);
  if (sqlEditKeepsPending(q) && (mode != SQLINS_PENDING || held))
    return cmgRecordChange(con, q, SQLCHG_NEW_ROW, row,
                           held ? SQLCHG_RECORD | SQLCHG_FROM_PENDING : SQLCHG_RECORD);
  // Asked before the write, so that a refusal changes nothing.
  if (!sqlEditApplying(q) && !held && cmgCheckChange(con, q, SQLCHG_NEW_ROW, row, SQLCHG_WRITTEN)) return 1;

  bool usePrivate = false;
  if (mode != SQLINS_PENDING && !sqlEditApplying(q) && (con->flagsB & CMG_B_DRIVER_BIT6) && q->hstmt)
    usePrivate = true;
  if (usePrivate && privateWrite(q, SQLPRIV_INSERT, row, insertedColumn)) return 1;
  if (!usePrivate && insertStatement(q, con)) return 1;
  return afterInsert(q, con, row, mode, held);
}

}  // namespace

JxStatus sqlEditInsert(sql_qry* q, uint32_t row, uint16_t mode) {
  if (sqlEditReadOnly(q)) return refuse(4520);
  sqlSeekForgetOrder(q);
  if (q->tableCount > 1) return refuse(4516);
  if (!(q->flags & SQLQ_EXECUTED) || !q->columns) return refuse(4524);
  if (mode == SQLINS_AFTER) ++row;
  // Values set on a stored row and inserted as a new row: the stored row keeps its values,
  // so the aggregates lose the edit again; a refused insertion keeps the edit, and the
  // aggregates take it back while their groups are still the row's.
  const bool fromStoredRow = mode != SQLINS_PENDING && !sqlEditApplying(q) && (q->flags & SQLQ_ROW_CHANGED) &&
                             !(q->flags & SQLQ_INSERT_SLOT);
  if (fromStoredRow && sqlEditSwapRowSums(q, true)) return 1;
  bool moved = false;
  const JxStatus st = insertAt(q, row, mode, &moved);
  if (st && fromStoredRow && !moved && (q->flags & SQLQ_ROW_CHANGED)) sqlEditSwapRowSums(q, false);
  return st;
}

namespace {

bool integerType(const sql_qry_fld* f) {
  return f->odbcType == SQL_INTEGER || f->odbcType == SQL_BIGINT || f->odbcType == SQL_SMALLINT ||
         f->odbcType == SQL_TINYINT;
}

// A column of the new row the INSERT just wrote whose value the database may have given
// (and how to ask it, *query, on the INSERT's connection): a column it numbers itself,
// left out of the INSERT; on SQLite, where the driver names none, an integer column
// written NULL (an INTEGER PRIMARY KEY then holds the row's number), read from the row
// the INSERT made. JxStatus; *asked false when there is nothing to ask.
JxStatus numberedQuery(sql_qry* q, const sql_qry_fld* f, const char* tableName, bool omitted,
                       SqlEditStatement* query, bool* asked) {
  *asked = false;
  switch (q->connection->numberedKeys) {
    case CMG_NUMBERED_ROWID:
      if (!writable(f) || f->valueLength != SQL_NULL_DATA || f->longValue || !integerType(f)) return 0;
      *asked = true;
      return query->append("SELECT ") || query->appendName(f) || query->append(" FROM ") ||
                     query->append(tableName) || query->append(" WHERE _rowid_ = last_insert_rowid()")
                 ? 1
                 : 0;
    case CMG_NUMBERED_SEQUENCE: {
      if (!omitted || !leftToDatabase(f)) return 0;
      *asked = true;
      // The sequence the column owns (serial, identity), else the one its default takes
      // its next value from (a sequence made apart and named in the default). The table
      // name is read as SQL reads names; the column's literally, as the driver gave it.
      const char* column = f->driverName ? f->driverName : "";
      return query->append("SELECT currval(COALESCE(pg_get_serial_sequence(") || query->appendText(tableName) ||
                     query->append(",") || query->appendText(column) ||
                     query->append("),(SELECT substring(pg_get_expr(d.adbin,d.adrelid) from "
                                   "'nextval\\(''([^'']+)''') FROM pg_attrdef d JOIN pg_attribute a ON "
                                   "a.attrelid=d.adrelid AND a.attnum=d.adnum WHERE d.adrelid=") ||
                     query->appendText(tableName) || query->append("::regclass AND a.attname=") ||
                     query->appendText(column) || query->append(")))")
                 ? 1
                 : 0;
    }
    default:
      return 0;
  }
}

// One column of the row h stands on into the column's buffer, as a fetch puts it, and
// marked changed (a new version of a held-back new row's log record takes it); NULL when
// it cannot be read (the driver's and the conversion's messages dropped).
void takeValue(sql_qry* q, SQLHSTMT h, SQLUSMALLINT n, sql_qry_fld* f) {
  SqlLock lock(&q->lock);
  SQLLEN got = SQL_NULL_DATA;
  bool read = SQL_SUCCEEDED(SQLGetData(h, n, f->bindType, f->value, f->bufferSize, &got)) && got >= 0;
  if (read) {
    SqlValueSlot slot = sqlColumnSlot(f, f->value, static_cast<int32_t>(got));
    read = sqlNormaliseValue(&slot) == 0;
    if (read) {
      f->valueLength = slot.length;
      f->flags |= SQLC_CHANGED;
    } else {
      JxErrorKeeper::clearLastError();  // the conversion's message
    }
  }
  if (!read) {
    sqlCollectState(q->connection, h, nullptr, 0);  // the driver's messages, dropped
    f->valueLength = SQL_NULL_DATA;
  }
}

// A column of the new row written NULL, which the database may have given a value
// (numbered it, or given it its default).
bool leftNull(const sql_qry_fld* f) {
  return writable(f) && f->valueLength == SQL_NULL_DATA && !f->longValue && f->value && f->bufferSize > 0;
}

// A value written that finds its row exactly in a condition, whatever the database
// keeps: an integer, or a short text.
bool findsExactly(const sql_qry_fld* f) {
  if (!writable(f) || f->valueLength <= 0 || f->valueLength > 255 || f->longValue || (f->flags & SQLC_BINARY))
    return false;
  return integerType(f) ||
         ((f->odbcType == SQL_CHAR || f->odbcType == SQL_VARCHAR) && f->length > 0 && f->length <= 255);
}

// On a database whose numbers cannot be asked for: the new row found again by the values
// written that compare exactly, and the columns written NULL read from it when exactly
// one row holds those values. Several such rows leave them NULL: a guess could show
// another row's key and send the next edit there. Nothing here fails the insertion.
void findNewRow(sql_qry* q, const char* tableName) {
  SqlDropMessages drop;  // the search fails nothing
  SqlEditStatement st(q);
  bool any = false, condition = false;
  JxStatus failed = st.append("SELECT ");
  for (uint16_t i = 0; i < q->columnCount && !failed; ++i) {
    const sql_qry_fld* f = q->columns[i];
    if (!leftNull(f)) continue;
    failed = (any && st.append(",")) || st.appendName(f) ? 1 : 0;
    any = true;
  }
  if (!any) return;
  if (!failed) failed = st.append(" FROM ") || st.append(tableName) ? 1 : 0;
  for (uint16_t i = 0; i < q->columnCount && !failed; ++i) {
    const sql_qry_fld* f = q->columns[i];
    if (!findsExactly(f)) continue;
    failed = st.append(condition ? " AND " : " WHERE ") || st.appendName(f) || st.append(" = ") ||
                     st.appendCurrentValue(f)
                 ? 1
                 : 0;
    condition = true;
  }
  SQLHSTMT h = nullptr;
  if (failed || !condition || st.prepare(&h)) return;
  SQLLEN rows = 0;
  SQLRETURN rc = SQL_ERROR;
  if (!st.execute(h, &rows)) {
    SqlLock lock(&q->lock);
    rc = SQLFetch(h);
  }
  if (SQL_SUCCEEDED(rc)) {
    // Read into the columns only when no second row follows.
    uint16_t count = 0;
    sql_qry_fld* read[64];
    for (uint16_t i = 0; i < q->columnCount && count < 64; ++i)
      if (leftNull(q->columns[i])) read[count++] = q->columns[i];
    for (uint16_t k = 0; k < count; ++k) takeValue(q, h, static_cast<SQLUSMALLINT>(k + 1), read[k]);
    {
      SqlLock lock(&q->lock);
      rc = SQLFetch(h);
    }
    if (rc != SQL_NO_DATA_FOUND)
      for (uint16_t k = 0; k < count; ++k) read[k]->valueLength = SQL_NULL_DATA;
  }
  sqlCollectState(q->connection, h, nullptr, 0);
  sqlEditDrop(q, &h);
}

// The values the database gave the new row's columns the INSERT left to it (keys it
// numbers), asked on the connection of the INSERT's statement `insert` and put into the
// columns as a fetch would: the row then carries its key into the row log, and later
// writes find it by that key alone. The row is written whatever happens here: a value
// that cannot be read leaves the column NULL and the driver's messages are dropped (a
// caller that took this for a failed insert would insert the row again).
void readNumberedValues(sql_qry* q, SQLHSTMT insert, const char* tableName, bool omitted) {
  cmg_capabilities* con = q->connection;
  if (con->numberedKeys == CMG_NUMBERED_UNKNOWN) {
    findNewRow(q, tableName);
    return;
  }
  // The number is the connection's own (SQLite's last row, PostgreSQL's session): the
  // question goes to the INSERT's connection itself, whichever statement handle the
  // layer would choose.
  SQLHDBC hdbc = nullptr;
  if (sqlLookupHdbc(con, &hdbc, insert)) {
    JxErrorKeeper::clearLastError();
    return;
  }
  if (!hdbc) return;
  SQLHSTMT h = nullptr;
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    sql_qry_fld* f = q->columns[i];
    if (!f->value || f->bufferSize <= 0) continue;
    SqlEditStatement query(q);
    bool asked = false;
    if (numberedQuery(q, f, tableName, omitted, &query, &asked)) {
      JxErrorKeeper::clearLastError();  // memory: the column stays NULL
      continue;
    }
    if (!asked) continue;
    if (!h && !SQL_SUCCEEDED(SQLAllocStmt(hdbc, &h))) return;
    bool fetched = false;
    {
      SqlLock lock(&q->lock);
      fetched = SQL_SUCCEEDED(SQLExecDirect(h, (SQLCHAR*)query.text(), SQL_NTS)) && SQL_SUCCEEDED(SQLFetch(h));
    }
    if (fetched) {
      takeValue(q, h, 1, f);
    } else {
      sqlCollectState(con, h, nullptr, 0);  // the driver's messages, dropped
      f->valueLength = SQL_NULL_DATA;
    }
    SQLFreeStmt(h, SQL_CLOSE);
  }
  if (h) SQLFreeStmt(h, SQL_DROP);
}

// The INSERT of the column values: prepared once and kept with markers.
JxStatus insertStatement(sql_qry* q, cmg_capabilities* con) {
  JxString name;
  if (sqlEditTableName(q, 1, &name)) return 1;
  sqlEditAskColumnFacts(q);
  SqlEditStatement st(q);
  // A column the database numbers itself, left NULL, is left out: the database gives
  // it its number (a NULL sent would be refused by a serial or identity column). The
  // statement of fewer columns is not kept.
  uint16_t given = 0, numbered = 0;
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    const sql_qry_fld* f = q->columns[i];
    if (!writable(f)) continue;
    ++(leftToDatabase(f) ? numbered : given);
  }
  const bool omit = numbered && given;
  // With markers the statement is kept for the next insertion, unless a commit would
  // close it and no transaction is open; NULLs then travel as values too.
  const bool keep =
      !omit && st.markers() && (con->transactionMode != 0 || !(con->flagsA & CMG_A_COMMIT_CLOSES));
  if (st.append("INSERT INTO ") || st.append(name.c_str()) || st.append("(")) return 1;
  bool first = true;
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    const sql_qry_fld* f = q->columns[i];
    if (!writable(f) || (omit && leftToDatabase(f))) continue;
    if ((!first && st.append(",")) || st.appendName(f)) return 1;
    first = false;
  }
  if (st.append(")VALUES(")) return 1;
  first = true;
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    const sql_qry_fld* f = q->columns[i];
    if (!writable(f) || (omit && leftToDatabase(f))) continue;
    if ((!first && st.append(",")) || st.appendCurrentValue(f, keep)) return 1;
    first = false;
  }
  if (st.append(")")) return 1;

  SQLHSTMT h = nullptr;
  if (keep && q->insertHstmt && q->insertParamCount == st.paramCount()) {
    h = q->insertHstmt;
  } else {
    sqlEditDrop(q, &q->insertHstmt);
    q->insertParamCount = 0;
    if (st.prepare(&h)) return 1;
    if (keep) {
      q->insertHstmt = h;
      q->insertParamCount = st.paramCount();
    }
  }
  SQLLEN rows = 0;
  JxStatus result = st.execute(h, &rows);
  if (!result && rows != 1 && rows != -1) result = refuse(4511);
  if (!result) readNumberedValues(q, h, name.c_str(), omit);
  // The row, its log and a later write of it see the values as the database keeps them.
  if (!result) sqlEditSettleInserted(q);
  if (!keep) sqlEditDrop(q, &h);
  return result;
}

// The DELETE of the current row of the first table, found by its lock or its keys.
JxStatus deleteStatement(sql_qry* q, const SqlFoundRow& found, SQLLEN* rows) {
  JxString name;
  if (sqlEditTableName(q, 1, &name)) return 1;
  SqlEditStatement st(q);
  bool fallback = false;
  bool held = false;
  if (st.append("DELETE FROM ") || st.append(name.c_str()) || sqlLockWhere(&st, q, 1, &held) ||
      (!held && sqlEditFoundCondition(&st, q, 1, found, &fallback)))
    return 1;
  if (runOnce(q, &st, rows)) return 1;
  return held && *rows > 0 ? sqlLockAfterWrite(q, 1) : 0;
}

bool hasNullKey(const sql_qry* q) {
  for (uint16_t i = 0; i < q->columnCount; ++i)
    if ((q->columns[i]->flags & SQLC_KEY) && q->columns[i]->valueLength < 0) return true;
  return false;
}

// The row log, the counts and the aggregates after an insertion, and its re-read.
JxStatus afterInsert(sql_qry* q, cmg_capabilities* con, uint32_t row, uint16_t mode, bool held) {
  q->flags &= ~(SQLQ_ROW_CHANGED | SQLQ_INSERT_SLOT);
  JxStatus out = 0;
  if (held) {
    // Logged and counted when it was held back; the key the database gave it now joins
    // it in the log.
    q->currentRow = row;
    if ((q->flags & SQLQ_LOGGING) && sqlLogRewriteRow(q, row)) out = 1;
    if (!out && cmgRecordChange(con, q, SQLCHG_NEW_ROW, row, SQLCHG_FROM_PENDING)) out = 1;
  } else if (!sqlEditApplying(q)) {
    if (q->flags & SQLQ_LOGGING) {
      if (row > q->rowsInLog + 1) row = q->rowsInLog + 1;
      if (sqlLogInsertRow(q, row)) out = 1;
      q->currentRow = row;
      if (q->rowsFetched < row) q->rowsFetched = row;
    } else if (mode != SQLINS_PENDING) {
      // Over a scrollable cursor the new row takes its place in the view, behind its
      // last row at most.
      if (cmgViewWithoutLog(q)) {
        if (cmgViewEnd(q, &row)) out = 1;
        q->currentRow = row;
        if (q->rowsFetched < row) q->rowsFetched = row;
      }
      if ((q->flags & SQLQ_COUNT_KNOWN) && q->rowCount != kNoRow) ++q->rowCount;
    }
    const bool logged = (q->flags & SQLQ_LOGGING) != 0;
    if (!out && (logged ? sqlEditTakeInNewRow(q, row) : sqlAggAccumulate(q))) out = 1;
    if (!out && cmgRecordChange(con, q, SQLCHG_NEW_ROW, row, SQLCHG_WRITTEN)) out = 1;
  }
  if (!out && (con->flagsB & CMG_B_REREAD_INSERT) && hasCurrentRow(q)) {
    for (uint16_t i = 0; i < q->columnCount; ++i) {
      ramFree(q->columns[i]->originalValue);
      q->columns[i]->originalValue = nullptr;
    }
    out = sqlRereadRow(q);
    // A key the database gave the new row (a key column written as NULL and numbered by
    // the database) is not known here, so the re-read finds nothing: the row itself was
    // written, and the insertion stands.
    if (out && JxErrorKeeper::getLastErrorNumber() == 4510 && hasNullKey(q)) {
      JxErrorKeeper::clearLastError();
      out = 0;
    }
  }
  sqlEditForgetJournal(q);
  keepValuesWithoutLog(q);
  sqlEditClearColumns(q);
  return out;
}

}  // namespace

JxStatus sqlEditTakeInNewRow(sql_qry* q, uint32_t row) {
  if (q->parent && q->breakLevels) {
    // The levels' weights do not count the new row yet: its row number is the row it
    // went in front of.
    q->currentRow = row;
    if (sqlLogSyncBreaks(q)) return 1;
    // A level that holds no group yet starts one at every level, as the first fetch does;
    // otherwise the row joins the groups found and only the nearest level counts it.
    const bool first = q->parent->totalWeight == 0;
    q->currentBreak = first ? 0 : q->breakLevels;
    if (first && sqlLogAddBreakPlaceholders(q)) return 1;
    const uint32_t levels = static_cast<uint32_t>(q->breakLevels) - q->currentBreak + 1;
    sql_qry* level = q->parent;
    for (uint32_t i = 0; level && i < levels; ++i, level = level->parent)
      if (sqlLogIndexAddWeight(level)) return 1;
  }
  return sqlAggAccumulate(q);
}

JxStatus sqlUpdateRecord(sql_qry* q, uint32_t* count) {
  if (count) *count = 0;
  if (!q || !count) return sqlMissing(q ? "count" : "query", "sqlUpdateRecord");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  const JxStatus st = sqlEditUpdate(q, count);
  q->rowsModified = *count;
  return st;
}

JxStatus sqlInsertRecord(sql_qry* q, uint32_t row, uint16_t mode) {
  if (!q) return sqlMissing("query", "sqlInsertRecord");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  if (mode != SQLINS_AT && mode != SQLINS_AFTER && mode != SQLINS_PENDING) {
    JxError* e = sqlErrorById(SQLMSG_INVALID_VALUE);
    if (e) *e << "insertion mode" << static_cast<unsigned long>(mode);
    return 1;
  }
  return sqlEditInsert(q, row, mode);
}

JxStatus sqlDeleteRecord(sql_qry* q, uint32_t* count) {
  if (count) *count = 0;
  if (!q || !count) return sqlMissing(q ? "count" : "query", "sqlDeleteRecord");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  if (q->flags & SQLQ_INSERT_SLOT) {
    // A new row never written: it only leaves the result.
    if (q->rowsFetched) --q->rowsFetched;
    q->currentRow = 0;
    q->flags &= ~(SQLQ_ROW_CHANGED | SQLQ_INSERT_SLOT);
    sqlEditClearColumns(q);
    return 0;
  }
  if (!hasCurrentRow(q) || !q->columns) return 0;
  if (sqlEditReadOnly(q)) return refuse(4520);
  if (q->tableCount > 1) return refuse(4515);
  sqlSeekForgetOrder(q);
  cmg_capabilities* con = q->connection;
  // A row with held-back changes is found by its keys from before them; a held-back new
  // row only leaves the view.
  bool heldInsert = false;
  if (!sqlEditApplying(q) && cmgTreeOf(q) && cmgTakeHeldValues(q, q->currentRow, &heldInsert)) return 1;
  if (heldInsert) {
    if (q->rowsAggregated != kNoRow && sqlAggRemoveRow(q)) return 1;
    const uint32_t row = q->currentRow;
    if (cmgDropHeldInsert(q, row)) return 1;
    *count = 1;
    q->rowsModified = 0;
    q->flags &= ~SQLQ_ROW_CHANGED;
    sqlEditClearColumns(q);
    q->rowsFetched = row - 1;
    q->currentRow = 0;
    return 0;
  }
  if (sqlEditKeepsPending(q)) {
    // Kept for the commit: the one row it will delete counts.
    if (cmgRecordChange(con, q, SQLCHG_DELETED_ROW, q->currentRow, SQLCHG_RECORD)) return 1;
    *count = 1;
    return 0;
  }
  if (!sqlEditApplying(q) && cmgCheckChange(con, q, SQLCHG_DELETED_ROW, q->currentRow, SQLCHG_WRITTEN))
    return 1;

  SQLLEN rows = 0;
  bool usePrivate = false;
  if (privatePath(q, CMG_B_DRIVER_BIT7, &usePrivate)) return 1;
  // Checked, then deleted, in one transaction: a row another transaction changed since
  // it was read is not deleted.
  SqlWriteTransaction tx(q);
  SqlFoundRow found;
  if (tx.begin()) return 1;
  if (sqlLockMarkHolds(q, 1) || sqlEditCheckRow(q, 1, &found)) {
    tx.end(false);
    return 1;
  }
  JxStatus failed = 0;
  if (usePrivate) {
    SqlLock lock(&q->lock);
    failed = sqlCheckHstmt(con, q->hstmt, SQLSetStmtOption(q->hstmt, SQLPRIV_DELETE, q->currentRow)) ? 1 : 0;
    rows = 1;
  } else {
    failed = deleteStatement(q, found, &rows);
  }
  if (failed || rows == 0) {
    tx.end(true);
    return failed ? 1 : refuse(4510);
  }
  if (tx.end(false)) return 1;
  *count = rows > 0 ? static_cast<uint32_t>(rows) : 1;
  q->rowsModified = *count;
  q->flags |= SQLQ_DRIVER_DELETED;

  JxStatus out = sqlAggRemoveRow(q);
  if (logged(q)) {
    if (sqlLogDeleteRow(q, q->currentRow)) out = 1;
  } else if ((q->flags & SQLQ_COUNT_KNOWN) && q->rowCount && q->rowCount != kNoRow) {
    --q->rowCount;
  }
  // The database no longer has the row: its held-back changes go with it.
  if (!sqlEditApplying(q) && cmgRecordChange(con, q, SQLCHG_DELETED_ROW, q->currentRow, SQLCHG_WRITTEN))
    out = 1;
  sqlEditForgetJournal(q);
  q->flags &= ~SQLQ_ROW_CHANGED;
  sqlEditClearColumns(q);
  q->rowsFetched = q->currentRow - 1;
  q->currentRow = 0;
  return out;
}

JxStatus sqlEditWriteOnly(sql_qry* q, uint16_t operation, uint32_t* count) {
  *count = 0;
  SQLLEN rows = 0;
  // The commit's writes run in the program's transaction: held from the first check.
  if (operation != SQLCHG_NEW_ROW && sqlEditHoldDatabase(q)) return 1;
  switch (operation) {
    case SQLCHG_NEW_ROW:
      if (insertStatement(q, q->connection)) return 1;
      *count = 1;
      return 0;
    case SQLCHG_DELETED_ROW: {
      SqlFoundRow found;
      if (sqlLockMarkHolds(q, 1) || sqlEditCheckRow(q, 1, &found) || deleteStatement(q, found, &rows)) return 1;
      if (rows == 0) return refuse(4510);
      *count = rows > 0 ? static_cast<uint32_t>(rows) : 1;
      return 0;
    }
    default: {
      uint32_t total = 1;
      bool wrote = false;
      FoundRows found(q->tableCount);
      if (checkTables(q, &found)) return 1;
      for (uint16_t t = 1; t <= q->tableCount; ++t) {
        if (updateTable(q, t, found[t], &rows)) return 1;
        if (rows == -2) continue;
        if (rows == 0) return refuse(4510);
        wrote = true;
        if (rows > 0) total *= static_cast<uint32_t>(rows);
      }
      if (wrote && sqlEditSettleWritten(q, found.all())) return 1;
      *count = wrote ? total : 0;
      return 0;
    }
  }
}
