// The edit of the current row before it is written: new column values with the values
// they replace, the slot of a new row, the state of a row, the flush of the pending edit
// that every fetch runs first, and the recorder of changes.
#include "dbsql/bcvkept.h"
#include "dbsql/sqlagg.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlrowlog.h"
#include "dbutil/jxmemory.h"
#include "cmgpending_internal.h"
#include "cmgtran_internal.h"
#include "sqledit_internal.h"
#include "sqllock_internal.h"
#include "sqlodbc_internal.h"

#include <string.h>

namespace {

bool hasCurrentRow(const sql_qry* q) { return q->currentRow != 0 && q->currentRow != kNoRow; }

// The bytes of a value the row log or the driver holds beyond the column's buffer, read
// whole in pieces (a piece says at most 16 bits of length) into block from its fifth byte
// on: size bytes when the value's length is known, else (SQL_NO_TOTAL) as many as come,
// the block grown for them. *read: the bytes read.
JxStatus readWhole(sql_qry* q, uint16_t column, bool known, uint32_t size, uint8_t** block, uint32_t* read) {
  *read = 0;
  uint32_t room = size;
  for (;;) {
    if (*read == room) {
      if (known) return 0;
      // Of unknown length: room for another 64 KB.
      void* grown = *block;
      if (ramResize(&grown, room + 65536u + 5u)) return 1;
      *block = static_cast<uint8_t*>(grown);
      room += 65536u;
    }
    const uint32_t left = room - *read;
    uint16_t got = static_cast<uint16_t>(left > 0xFFFFu ? 0xFFFFu : left);
    const int16_t piece = sqlGetSomeMemo(q, static_cast<uint16_t>(column + 1), *block + 4 + *read, &got, *read);
    if (piece == SQLMEMO_FAILED || piece == SQLMEMO_NULL) {
      if (piece == SQLMEMO_NULL) sqlErrorById(SQLMSG_INTERNAL_01);
      return 1;
    }
    *read += got;
    if (piece != SQLMEMO_MORE || got == 0) return 0;
  }
}

// The value a column holds before its first edit: its length, then its bytes (the whole
// value, however long: read from the row log or the driver when only its first bytes
// are here), so that the write's check compares the whole of it.
JxStatus saveOriginal(sql_qry* q, uint16_t column, sql_qry_fld* f) {
  const int32_t length = f->valueLength;
  const bool known = length != SQL_NO_TOTAL;
  uint32_t size = !known ? 65536u : length > 0 ? static_cast<uint32_t>(length) : 0u;
  uint8_t* block = static_cast<uint8_t*>(ramAlloc(size + 5));
  if (!block) return 1;
  memcpy(block, &length, 4);
  uint32_t read = size;
  if (size) {
    if (known && (f->longValue || size < 256)) {
      const uint8_t* from = f->longValue ? f->longValue : f->value;
      if (!f->longValue && size > f->bufferSize) size = read = f->bufferSize;
      memcpy(block + 4, from, size);
    } else if (readWhole(q, column, known, size, &block, &read)) {
      ramFree(block);
      return 1;
    }
  }
  if (read != size) {
    void* shrunk = block;
    if (ramResize(&shrunk, read + 5)) {
      ramFree(block);
      return 1;
    }
    block = static_cast<uint8_t*>(shrunk);
  }
  block[4 + read] = 0;
  if (!known || (length > 0 && static_cast<uint32_t>(length) > read)) {
    const int32_t corrected = static_cast<int32_t>(read);
    memcpy(block, &corrected, 4);
  }
  f->originalValue = block;
  return 0;
}

// The bytes a column holds now, as the aggregates take them (at most 255).
struct ShortValue {
  int32_t length;
  uint8_t bytes[256];
};
void takeShort(const sql_qry_fld* f, ShortValue* v) {
  v->length = f->valueLength;
  if (v->length > 255) v->length = 255;
  if (v->length > 0) memcpy(v->bytes, f->value, static_cast<uint32_t>(v->length));
}

JxStatus refuse(unsigned short number) {
  sqlErrorById(number);
  return 1;
}

// What the tree holds of row: a new row not yet written, and changes not yet written.
JxStatus heldState(sql_qry* q, uint32_t row, uint32_t* newRow, uint32_t* changed) {
  CmgTree* tree = cmgTreeOf(q);
  if (!tree || row == 0 || row > CMG_MAX_BASE_ROW) return 0;
  CmgEntry e{};
  unsigned int found = 0;
  if (tree->getData(row, &e, &found)) return 1;
  if (!found) return 0;
  if ((e.state & CMGROW_INSERTED) && !(e.state & CMGROW_STORED)) {
    *newRow = 1;
    const CmgChange* c = e.chain;
    if (c && (c->operation == CMGOP_INSERT ? (c->flags & CMGCHG_INSERT_MODIFIED) != 0 : c->valueCount != 0))
      *changed = 1;
    return 0;
  }
  for (const CmgChange* c = e.chain; c && !(c->flags & (CMGCHG_DEFERRED | CMGCHG_WRITTEN)); c = c->older)
    if (c->valueCount) {
      *changed = 1;
      break;
    }
  return 0;
}

}  // namespace

JxStatus sqlEditTakeAsOriginal(sql_qry* q, uint16_t column) {
  sql_qry_fld* f = q->columns[column];
  uint8_t* before = f->originalValue;
  f->originalValue = nullptr;
  if (saveOriginal(q, column, f)) {
    f->originalValue = before;
    return 1;
  }
  ramFree(before);
  return 0;
}

bool sqlEditReadOnly(const sql_qry* q) {
  return (q->flags & (SQLQ_READ_ONLY | SQLQ_ALL_READ_ONLY)) || (q->openOptions & SQLOPEN_READ_ONLY);
}

bool sqlEditApplying(const sql_qry* q) {
  return q->connection && q->connection->transactionMode == SQLLOG_APPLYING;
}

// Runs at every fetch: a column with nothing captured costs no call into the allocator.
void sqlEditClearColumns(sql_qry* q) {
  for (uint16_t i = 0; q->columns && i < q->columnCount; ++i) {
    sql_qry_fld* f = q->columns[i];
    if (!f) continue;
    if (f->flags & SQLC_CHANGED) {
      ramFree(f->longValue);
      f->longValue = nullptr;
      f->flags &= ~SQLC_CHANGED;
    }
    if (f->originalValue) {
      ramFree(f->originalValue);
      f->originalValue = nullptr;
    }
  }
}

void sqlEditForgetJournal(sql_qry* q) {
  if (q->connection && !(q->connection->transactionMode & ~SQLLOG_APPLYING_PENDING)) q->logJournalCount = 0;
}

JxStatus cmgCheckChange(cmg_capabilities* con, sql_qry* q, uint16_t /*operation*/, uint32_t row, uint16_t kind) {
  if (!con || !q) return sqlMissing(con ? "query" : "connection", "cmgRecordChange");
  // The journal being written records nothing again.
  if (con->transactionMode == SQLLOG_APPLYING) return 0;
  // A kept change outside a transaction would never be written: the query's flag that
  // asks for it has no transaction to keep it for. Every other change is shown by the
  // row log, or by the tree over the cursor (later rows mapped onto the cursor's).
  const char* needs = nullptr;
  if ((kind & SQLCHG_RECORD) && !cmgKeepsInJournal(q))
    needs = "a query that keeps its changes pending outside a transaction";
  if (!needs) return 0;
  JxError* e = sqlErrorById(SQLMSG_NOT_PENDING);
  if (e) *e << static_cast<unsigned long>(row) << needs;
  return 1;
}

JxStatus cmgRecordChange(cmg_capabilities* con, sql_qry* q, uint16_t operation, uint32_t row, uint16_t kind) {
  if (cmgCheckChange(con, q, operation, row, kind)) return 1;
  sqlSeekForgetOrder(q);
  if (con->transactionMode == SQLLOG_APPLYING) return 0;
  JxStatus st;
  if (kind & SQLCHG_WAITING)
    st = cmgRecordHeld(q, operation, row);
  else if (kind & SQLCHG_RECORD)
    st = cmgRecordDeferred(q, operation, row, (kind & SQLCHG_FROM_PENDING) != 0);
  else
    st = cmgFollowWritten(q, operation, row, kind);
  // A new or deleted row moves the rows behind it in the view, and the marks of their
  // locks with them (the row log moves them itself). A held-back new row written now
  // has its place already.
  const bool moves =
      operation == SQLCHG_DELETED_ROW || (operation == SQLCHG_NEW_ROW && !(kind & SQLCHG_FROM_PENDING));
  if (!st && moves && !(q->flags & SQLQ_LOGGING)) st = sqlLockRenumber(q, row, operation == SQLCHG_NEW_ROW);
  return st;
}

// Whether changes of the connection's transaction are only recorded.
bool sqlEditKeepsPending(const sql_qry* q) {
  // The bit cmgApplyAll adds while it writes a held-back row does not change the mode.
  const uint16_t mode = q->connection ? cmgTransactionMode(q->connection) : 0;
  return mode == CMGTX_DEFERRED || mode == CMGTX_MERGED ||
         ((q->flags & SQLQ_CHANGES_PENDING) && !sqlEditApplying(q));
}

JxStatus sqlUpdateColumn(sql_qry* q, uint16_t column, const void* bytes, int32_t length) {
  if (!q) return sqlMissing("query", "sqlUpdateColumn");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  if (!q->columns || !(q->flags & SQLQ_EXECUTED)) return refuse(4524);
  if (column >= q->columnCount) {
    JxError* e = sqlErrorById(SQLMSG_INVALID_VALUE);
    if (e) *e << "column number" << static_cast<unsigned long>(column + 1u);
    return 1;
  }
  if (length > 0 && !bytes) return sqlMissing("value", "sqlUpdateColumn");
  if (length < 0) length = SQL_NULL_DATA;
  sql_qry_fld* f = q->columns[column];
  // Text and bytes may be as long as the transfer length; one the driver did not know,
  // and a column that takes any length, bound nothing. A typed value kept as text
  // (bcvkept.h) fits the buffer.
  const bool bytesOrText =
      f->layerType == BCV_CHAR || f->layerType == BCV_VARCHAR || f->layerType == BCV_BINARY || (f->flags & SQLC_BINARY);
  if (length > 0 && length > f->valueSize &&
      !(bytesOrText && (sqlTakesAnyLength(q, f) ||
                        ((f->layerType == BCV_CHAR || f->layerType == BCV_VARCHAR) &&
                         (length <= f->transferLength || f->transferLength <= 0)))) &&
      !(length <= f->bufferSize && bcvKeptText(bytes, length, f->layerType, nullptr, nullptr) != BCV_NOT_KEPT)) {
    JxError* e = sqlErrorById(4538);
    if (e) *e << static_cast<unsigned long>(length) << static_cast<unsigned long>(f->transferLength);
    return 1;
  }
  const bool slot = (q->flags & SQLQ_INSERT_SLOT) != 0;
  const bool current = hasCurrentRow(q) && !slot;
  if (!f->originalValue && !slot && saveOriginal(q, column, f)) return 1;
  const bool aggregates = current && f->aggregates && q->rowsAggregated != kNoRow;
  ShortValue old{};
  if (aggregates) takeShort(f, &old);

  // The new value: whole in the log's keeping when long, else in the buffer.
  if (length > 255) {
    if (sqlLogStoreValue(bytes, static_cast<uint32_t>(length), f, q)) return 1;
  } else {
    ramFree(f->longValue);
    f->longValue = nullptr;
    f->valueRecord = 0;
    f->valueLength = length;
    if (length > 0) {
      const uint32_t n =
          static_cast<uint32_t>(length) < f->bufferSize ? static_cast<uint32_t>(length) : f->bufferSize;
      memcpy(f->value, bytes, n);
      if (f->layerType == BCV_CHAR && !(f->flags & SQLC_BINARY) && n < f->valueSize &&
          f->valueSize <= f->bufferSize) {
        memset(f->value + n, ' ', f->valueSize - n);
        f->valueLength = f->valueSize;
      } else if (n < f->bufferSize) {
        f->value[n] = 0;
      }
    }
  }
  f->flags |= SQLC_CHANGED;
  if (sqlEditApplying(q)) return 0;
  if (!slot) q->flags |= SQLQ_ROW_CHANGED;
  if (aggregates) {
    ShortValue now{};
    takeShort(f, &now);
    if (sqlAggReplaceValue(q, column, old.bytes, old.length, now.bytes, now.length)) return 1;
  }
  return 0;
}

JxStatus sqlFinishEdit(sql_qry* q) {
  if (!q) return sqlMissing("query", "sqlFinishEdit");
  q->rowsModified = 0;
  const bool slot = (q->flags & SQLQ_INSERT_SLOT) != 0;
  const bool changed = (q->flags & SQLQ_ROW_CHANGED) != 0;
  if (q->flags & SQLQ_AUTO_UPDATE) {
    if (slot) {
      if (sqlEditInsert(q, q->insertRow, SQLINS_AT)) return 1;
      q->rowsModified = 1;
    } else if (changed) {
      uint32_t count = 0;
      if (sqlEditUpdate(q, &count)) return 1;
      q->rowsModified = count;
    }
  } else if (q->flags & SQLQ_DEFERRED_UPDATE) {
    if ((slot || changed) && cmgHoldEdit(q)) return 1;
  } else if (slot) {
    // A new row that was never written leaves the result.
    if (q->rowsFetched) --q->rowsFetched;
    q->currentRow = 0;
  } else if (changed && cmgPutBackOriginals(q)) {
    // Dropped: the row shows its own values again, not the edit.
    return 1;
  }
  q->flags &= ~(SQLQ_ROW_CHANGED | SQLQ_INSERT_SLOT);
  sqlEditClearColumns(q);
  return 0;
}

JxStatus sqlRowState(sql_qry* q, uint32_t row, uint32_t* newRow, uint32_t* changed) {
  if (newRow) *newRow = 0;
  if (changed) *changed = 0;
  if (!q || !newRow || !changed) return sqlMissing(q ? "result" : "query", "sqlRowState");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  if (row == q->currentRow && (q->flags & SQLQ_INSERT_SLOT)) {
    *newRow = 1;
  } else {
    if (heldState(q, row, newRow, changed)) return 1;
    if (*changed || row != q->currentRow || row == 0) return 0;
  }
  for (uint16_t i = 0; q->columns && i < q->columnCount; ++i)
    if (q->columns[i]->flags & SQLC_CHANGED) *changed = 1;
  return 0;
}

JxStatus sqlEditSwapRowSums(sql_qry* q, bool toOriginals) {
  if (!hasCurrentRow(q) || (q->flags & SQLQ_INSERT_SLOT) || q->rowsAggregated == kNoRow) return 0;
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    const sql_qry_fld* f = q->columns[i];
    if (!(f->flags & SQLC_CHANGED) || !f->aggregates || !f->originalValue) continue;
    ShortValue now{};
    takeShort(f, &now);
    int32_t length = 0;
    memcpy(&length, f->originalValue, 4);
    if (length > 255) length = 255;
    const uint8_t* original = f->originalValue + 4;
    const JxStatus st = toOriginals ? sqlAggReplaceValue(q, i, now.bytes, now.length, original, length)
                                    : sqlAggReplaceValue(q, i, original, length, now.bytes, now.length);
    if (st) return 1;
  }
  return 0;
}

bool sqlEditNotTakenIn(const sql_qry* q, uint32_t n) {
  return (q->parent && q->parent->totalWeight < n) || (q->rowsAggregated != kNoRow && q->rowsAggregated < n);
}

JxStatus sqlOpenSlot(sql_qry* q, uint32_t row) {
  if (!q) return sqlMissing("query", "sqlOpenSlot");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  const bool random = (q->flags & (SQLQ_LOGGING | SQLQ_SCROLLABLE)) != 0;
  if (row == 0 || (!random && row <= q->rowsFetched) ||
      ((q->flags & SQLQ_COUNT_KNOWN) && q->rowCount != kNoRow && row > q->rowCount + 1)) {
    JxError* e = sqlErrorById(4537);
    if (e) *e << static_cast<unsigned long>(row) << static_cast<unsigned long>(q->rowsFetched);
    return 1;
  }
  if (!(q->flags & SQLQ_EXECUTED) || !q->columns) return refuse(4524);
  if (sqlEditReadOnly(q)) return refuse(4520);
  if (sqlFinishEdit(q)) return 1;
  // The rows before the slot are read first (with their aggregates and breaks): a row of
  // the log goes in behind them, and a forward-only cursor's rows passed over would never
  // be read, as the slot takes the next row number. A result that ends sooner takes the
  // row at its end.
  const uint32_t* read = (q->flags & SQLQ_LOGGING) ? &q->rowsInLog : !random ? &q->rowsFetched : nullptr;
  if (read && row > *read + 1) {
    if (sqlFetchRow(q, row - 1)) return 1;
    if (row > *read + 1) row = *read + 1;
  }
  // The new row joins the groups of the row it goes in front of (of the last row behind
  // it): a row of the log no group or aggregate took in yet is taken in first, with
  // those before it, else the new row would join the last group taken in and count
  // where a row of the log is still to count.
  const uint32_t before = row <= q->rowsInLog ? row : q->rowsInLog;
  if ((q->flags & SQLQ_LOGGING) && before && sqlEditNotTakenIn(q, before) && sqlFetchRow(q, before)) return 1;
  q->insertRow = row;
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    sql_qry_fld* f = q->columns[i];
    f->flags &= ~SQLC_CHANGED;
    ramFree(f->originalValue);
    f->originalValue = nullptr;
    // Break columns keep the value of their group.
    if (f->breakRecord) continue;
    f->valueLength = SQL_NULL_DATA;
    ramFree(f->longValue);
    f->longValue = nullptr;
    f->valueRecord = 0;
  }
  q->rowsFetched = q->currentRow = row;
  q->flags |= SQLQ_INSERT_SLOT;
  return 0;
}

JxStatus sqlRereadCurrentRow(sql_qry* q) {
  if (!q) return sqlMissing("query", "sqlRereadCurrentRow");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  if (!(q->flags & SQLQ_EXECUTED) || !q->columns) return refuse(4524);
  if (sqlFinishEdit(q) || sqlRereadRow(q)) return 1;
  // Outside a transaction the log's journal serves one edit: the re-read is one.
  sqlEditForgetJournal(q);
  // A scrollable cursor without a log would show the row as it first read it.
  return cmgKeepRowRead(q, q->currentRow);
}
