// Holding back the current row's edit, and the held-back changes undone or written.
#include "cmgpending_internal.h"

#include "dbsql/sqlagg.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqllogindex.h"
#include "dbsql/sqlrowlog.h"
#include "dbutil/jxerror.h"
#include "dbutil/jxmemory.h"
#include "sqledit_internal.h"
#include "sqlodbc_internal.h"

#include <string.h>

namespace {

bool editing(const sql_qry* q) { return (q->flags & (SQLQ_ROW_CHANGED | SQLQ_INSERT_SLOT)) != 0; }

bool heldChain(const CmgChange* c) {
  return c && (c->flags & CMGCHG_PENDING) && !(c->flags & (CMGCHG_DEFERRED | CMGCHG_WRITTEN));
}

// Row r loaded from the row log into the buffers (the log shows the view), the break
// levels on its groups, whose weights and aggregates an undo of the row changes. A
// forward-only cursor cannot go back: its current row stays in the buffers.
JxStatus reload(sql_qry* q, uint32_t r) {
  if (r == 0 || r == kNoRow) {
    q->currentRow = 0;
    return 0;
  }
  if (cmgForwardWithoutLog(q)) return 0;
  if (sqlLogPosition(q, r)) return 1;
  return q->parent && q->breakLevels ? sqlLogSyncBreaks(q) : 0;
}

// Row r of a forward-only cursor, which cannot go back to it, put into the columns: the
// row as the database has it (its held-back records' key values) with the held-back
// values over them; a held-back new row from its values alone.
JxStatus putHeldRow(sql_qry* q, uint32_t r) {
  CmgRowMap prior;
  if (cmgMapRow(q, r, CMGMAP_PRIOR, &prior)) return 1;
  const bool inserted = (prior.state & CMGROW_INSERTED) && !(prior.state & CMGROW_STORED);
  JxStatus st = 0;
  for (uint16_t i = 0; i < prior.valueCount && !st && !inserted; ++i)
    st = cmgPutValue(q->columns[prior.values[i]->column], prior.values[i]);
  cmgFreeRowMap(&prior);
  if (!st) st = cmgPutViewValues(q, r, inserted);
  q->currentRow = r;
  return st;
}

// The aggregates that took the current row in see the column's value change.
JxStatus replaceInAggregates(sql_qry* q, uint16_t column, int32_t length, const uint8_t* bytes) {
  const sql_qry_fld* f = q->columns[column];
  if (!f->aggregates || q->rowsAggregated == kNoRow) return 0;
  const int32_t oldLength = f->valueLength > 255 ? 255 : f->valueLength;
  return sqlAggReplaceValue(q, column, f->value, oldLength, bytes, length > 255 ? 255 : length);
}

// A value put back into a column, marked changed so that the log takes it.
JxStatus putValue(sql_qry* q, uint16_t column, int32_t length, const uint8_t* bytes) {
  sql_qry_fld* f = q->columns[column];
  if (replaceInAggregates(q, column, length, bytes)) return 1;
  if (length > 255) {
    if (sqlLogStoreValue(bytes, static_cast<uint32_t>(length), f, q)) return 1;
  } else {
    ramFree(f->longValue);
    f->longValue = nullptr;
    f->valueRecord = 0;
    f->valueLength = length < 0 ? SQL_NULL_DATA : length;
    if (length > 0) {
      const uint32_t n =
          static_cast<uint32_t>(length) < f->bufferSize ? static_cast<uint32_t>(length) : f->bufferSize;
      memcpy(f->value, bytes, n);
      if (n < f->bufferSize) f->value[n] = 0;
    }
  }
  f->flags |= SQLC_CHANGED;
  return 0;
}

}  // namespace

JxStatus cmgPutBackOriginals(sql_qry* q) {
  JxStatus st = 0;
  for (uint16_t i = 0; q->columns && i < q->columnCount; ++i) {
    sql_qry_fld* f = q->columns[i];
    if (!(f->flags & SQLC_CHANGED) || !f->originalValue) continue;
    int32_t length = 0;
    memcpy(&length, f->originalValue, 4);
    if (putValue(q, i, length, f->originalValue + 4)) st = 1;
    // The value is the row's own again; putValue's mark is not an edit.
    f->flags &= ~SQLC_CHANGED;
    ramFree(f->originalValue);
    f->originalValue = nullptr;
  }
  q->flags &= ~SQLQ_ROW_CHANGED;
  return st;
}

namespace {

// The current row's unwritten edit dropped: a new row never stored leaves the result
// (*dropped), an edited row gets its values back from the log.
JxStatus dropCurrentEdit(sql_qry* q, bool* dropped) {
  *dropped = false;
  if (q->flags & SQLQ_INSERT_SLOT) {
    if (q->rowsFetched) --q->rowsFetched;
    q->currentRow = 0;
    q->flags &= ~(SQLQ_ROW_CHANGED | SQLQ_INSERT_SLOT);
    sqlEditClearColumns(q);
    *dropped = true;
    return 0;
  }
  if (!(q->flags & SQLQ_ROW_CHANGED)) return 0;
  if (cmgForwardWithoutLog(q)) {
    // Nothing to read the row again from: the edited columns get their values back.
    const JxStatus st = cmgPutBackOriginals(q);
    sqlEditClearColumns(q);
    return st;
  }
  // The aggregates took the new values in: they get the old ones back.
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    const sql_qry_fld* f = q->columns[i];
    if (!(f->flags & SQLC_CHANGED) || !f->originalValue) continue;
    int32_t length = 0;
    memcpy(&length, f->originalValue, 4);
    if (replaceInAggregates(q, i, length, f->originalValue + 4)) return 1;
  }
  q->flags &= ~SQLQ_ROW_CHANGED;
  sqlEditClearColumns(q);
  return reload(q, q->currentRow);
}

// The held-back updates of row r taken back: the values from before them logged as the
// row's version, then the records freed.
JxStatus undoHeldUpdate(sql_qry* q, CmgTree* tree, uint32_t r, CmgEntry e) {
  CmgRowMap prior;
  if (cmgMapRow(q, r, CMGMAP_PRIOR, &prior)) return 1;
  JxStatus st = reload(q, r);
  // Without a log the row is read again once the records are gone: only the
  // aggregates take the values back here. A forward-only cursor has in its buffers only
  // its current row, which gets the values back there.
  const bool logged = (q->flags & SQLQ_LOGGING) != 0;
  const bool forward = cmgForwardWithoutLog(q);
  for (uint16_t i = 0; i < prior.valueCount && !st && (!forward || r == q->currentRow); ++i) {
    const CmgColumnValue* v = prior.values[i];
    st = logged || forward ? putValue(q, v->column, v->length, v->bytes)
                           : replaceInAggregates(q, v->column, v->length, v->bytes);
  }
  if (!st && logged) st = sqlLogRewriteRow(q, r);
  cmgFreeRowMap(&prior);
  sqlEditForgetJournal(q);
  sqlEditClearColumns(q);
  if (st) {
    reload(q, r);
    return 1;
  }
  for (CmgChange* c = e.chain; heldChain(c);) {
    CmgChange* older = c->older;
    cmgFreeChange(c);
    c = older;
    e.chain = c;
  }
  if (e.chain) e.chain->newer = nullptr;
  // The entry stays though it may say nothing more: a removed key is only marked in the
  // tree, and the look-back of every later row undone would walk over the marks.
  return tree->changeData(r, e) || (!logged && reload(q, r)) ? 1 : 0;
}

// Row r's held-back changes undone; *removed: the row left the view.
JxStatus undoRow(sql_qry* q, uint32_t r, bool* removed) {
  *removed = false;
  CmgTree* tree = cmgTreeOf(q);
  if (!tree) return 0;
  CmgEntry e{};
  unsigned int found = 0;
  if (tree->getData(r, &e, &found)) return 1;
  if (!found || !heldChain(e.chain)) return 0;
  if ((e.state & CMGROW_INSERTED) && !(e.state & CMGROW_STORED)) {
    // A new row the database never had: it leaves the view and the aggregates.
    if (reload(q, r)) return 1;
    const bool inBuffers = !cmgForwardWithoutLog(q) || r == q->currentRow;
    if (inBuffers && q->rowsAggregated != kNoRow && sqlAggRemoveRow(q)) return 1;
    if (cmgDropHeldInsert(q, r)) return 1;
    *removed = true;
    return 0;
  }
  return undoHeldUpdate(q, tree, r, e);
}

// The first entry from position `from` whose newest record is held back.
JxStatus firstHeld(CmgTree* tree, uint32_t from, uint32_t* key, unsigned int* found) {
  uint8_t data[CmgTree::ENTRY_SIZE];
  CmgEntry e{};
  JxStatus st = tree->JxPTree::getData(from, data, found);
  if (!st && !*found)
    st = tree->getNext(key, data, found);
  else
    *key = from;
  for (; !st && *found; st = tree->getNext(key, data, found)) {
    CmgTree::unpack(data, &e);
    if (heldChain(e.chain)) return 0;
  }
  return st;
}

bool hasKeys(const sql_qry* q, uint16_t table) {
  for (uint16_t i = 0; i < q->columnCount; ++i)
    if (q->columns[i]->tableNumber == table && (q->columns[i]->flags & SQLC_KEY)) return true;
  return false;
}

}  // namespace

JxStatus cmgViewEnd(sql_qry* q, uint32_t* row) {
  uint32_t count = q->rowCount;
  if (!(q->flags & SQLQ_COUNT_KNOWN) || count == kNoRow) {
    if (*row <= q->rowsFetched) return 0;
    if (sqlResultRowCount(q, &count)) return 1;
  }
  if (*row > count + 1) *row = count + 1;
  return 0;
}

JxStatus cmgHoldEdit(sql_qry* q) {
  cmg_capabilities* con = q->connection;
  if (q->flags & SQLQ_INSERT_SLOT) {
    uint32_t row = q->insertRow;
    if (cmgCheckChange(con, q, SQLCHG_NEW_ROW, row, SQLCHG_WAITING)) return 1;
    const bool logged = (q->flags & SQLQ_LOGGING) != 0;
    // Inside a transaction the log's journal holds its earlier changes too: a failure
    // takes back this edit's only.
    const uint32_t journaled = q->logJournalCount;
    if (logged) {
      if (row > q->rowsInLog + 1) row = q->rowsInLog + 1;
      if (sqlLogInsertRow(q, row)) return 1;
    } else if (cmgViewEnd(q, &row)) {
      return 1;
    }
    if (cmgRecordChange(con, q, SQLCHG_NEW_ROW, row, SQLCHG_WAITING)) {
      if (logged) sqlLogJournalReplayTo(q, journaled);
      return 1;
    }
    sqlEditForgetJournal(q);
    // The log counted the row; without one the known count is the view's.
    if (!logged && (q->flags & SQLQ_COUNT_KNOWN) && q->rowCount != kNoRow) ++q->rowCount;
    q->currentRow = row;
    if (q->rowsFetched < row) q->rowsFetched = row;
    return logged ? sqlEditTakeInNewRow(q, row) : sqlAggAccumulate(q);
  }
  const uint32_t row = q->currentRow;
  if (cmgCheckChange(con, q, SQLCHG_CHANGED_ROW, row, SQLCHG_WAITING)) return 1;
  // The keys that find the row are kept with the change: chosen once per table (the
  // choice asks the driver's catalogue), as the edit statements do.
  for (uint16_t t = 1; t <= q->tableCount; ++t)
    if (!hasKeys(q, t) && sqlChooseKeyColumns(q, t)) return 1;
  const bool logged = (q->flags & SQLQ_LOGGING) != 0;
  const uint32_t journaled = q->logJournalCount;
  if (logged && sqlLogRewriteRow(q, row)) return 1;
  if (cmgRecordChange(con, q, SQLCHG_CHANGED_ROW, row, SQLCHG_WAITING)) {
    if (logged) sqlLogJournalReplayTo(q, journaled);
    return 1;
  }
  sqlEditForgetJournal(q);
  return 0;
}

JxStatus cmgUndoRow(void* query, uint32_t row) {
  sql_qry* q = static_cast<sql_qry*>(query);
  if (!q) return sqlMissing("query", "cmgUndoRow");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  if (row == 0 || row > CMG_MAX_BASE_ROW || !q->columns) return 0;
  if (row == q->currentRow && editing(q)) {
    bool dropped = false;
    if (dropCurrentEdit(q, &dropped)) return 1;
    if (dropped) return 0;
  } else if (editing(q) && sqlFinishEdit(q)) {
    return 1;
  }
  const uint32_t current = q->currentRow;
  bool removed = false;
  if (undoRow(q, row, &removed)) return 1;
  if (current == row || current == 0 || current == kNoRow) return 0;
  return reload(q, removed && current > row ? current - 1 : current);
}

JxStatus cmgUndoAll(void* query) {
  sql_qry* q = static_cast<sql_qry*>(query);
  if (!q) return sqlMissing("query", "cmgUndoAll");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  if (!q->columns) return 0;
  bool dropped = false;
  if (dropCurrentEdit(q, &dropped)) return 1;
  CmgTree* tree = cmgTreeOf(q);
  if (!tree) return 0;
  uint32_t current = q->currentRow;
  for (uint32_t from = 1;;) {
    uint32_t key = 0;
    unsigned int found = 0;
    if (firstHeld(tree, from, &key, &found)) return 1;
    if (!found) break;
    bool removed = false;
    if (undoRow(q, key, &removed)) return 1;
    if (removed && current != kNoRow && current > key)
      --current;
    else if (removed && current == key)
      current = 0;
    from = removed ? key : key + 1;
  }
  return reload(q, current);
}

namespace {
JxStatus applyHeld(sql_qry* q, CmgTree* tree, cmg_capabilities* con, CmgRowBuffers* kept);
}  // namespace

JxStatus cmgApplyAll(void* query) {
  sql_qry* q = static_cast<sql_qry*>(query);
  if (!q) return sqlMissing("query", "cmgApplyAll");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  if (cmgTreeOf(q)) cmgTreeOf(q)->appliedRows = 0;
  q->rowsModified = 0;
  if (sqlFinishEdit(q)) return 1;
  CmgTree* tree = cmgTreeOf(q);
  if (!tree) return 0;
  cmg_capabilities* con = q->connection;
  // A forward-only cursor's rows pass through its columns: its current row is kept aside.
  CmgRowBuffers* current = nullptr;
  if (cmgRowBuffersKeep(q, &current)) return 1;
  const JxStatus st = applyHeld(q, tree, con, current);
  cmgRowBuffersPutBack(current);
  return st;
}

namespace {

// The status of a write refused because another program changed or deleted the row
// since it was read: no write of the change can pass as it stands.
const unsigned short kChangedSinceRead = 4510;

bool refusedChain(const CmgChange* c) {
  for (; heldChain(c); c = c->older)
    if (c->flags & CMGCHG_REFUSED) return true;
  return false;
}

// Row r's held-back records marked refused, or the mark taken off.
JxStatus markRefused(CmgTree* tree, uint32_t r, bool refused) {
  CmgEntry e{};
  unsigned int found = 0;
  if (tree->getData(r, &e, &found)) return 1;
  for (CmgChange* c = found ? e.chain : nullptr; heldChain(c); c = c->older)
    c->flags = static_cast<uint16_t>(refused ? c->flags | CMGCHG_REFUSED : c->flags & ~CMGCHG_REFUSED);
  return 0;
}

// Whether the step that failed after the thread's list held `before` entries was refused
// as changed by another: the errors it added are that refusal alone.
bool refusedByOther(const JxErrorList* list, uint32_t before) {
  if (!list || list->hasMemoryError()) return false;
  bool refusal = false;
  uint32_t at = 0;
  for (const JxNode* n = list->first(); n; n = list->after(n)) {
    const JxError* e = static_cast<const JxError*>(n);
    if (at++ < before || e->isWarning()) continue;
    if (e->getNumber() != kChangedSinceRead) return false;
    refusal = true;
  }
  return refusal;
}

// The entries the step added to the list taken out: into aside (in order) or released.
void takeErrors(JxErrorList* list, uint32_t before, JxErrorList* aside) {
  while (list->getCount() > before) {
    JxError* e = static_cast<JxError*>(list->removeLastNode());
    if (aside)
      aside->insert(e);
    else
      JxError::release(e);
  }
}

// Row r, refused at the last cmgApplyAll, which reported it: its held-back changes given
// up and the row read afresh, as jxRecReread reads it (a row gone keeps the values read).
// A forward-only cursor's current row kept aside takes the row so read.
JxStatus giveUp(sql_qry* q, uint32_t r, CmgRowBuffers* kept) {
  bool removed = false;
  if (undoRow(q, r, &removed)) return 1;
  JxErrorList* list = JxErrorKeeper::getErrorList();
  const uint32_t before = list ? list->getCount() : 0;
  if (sqlRereadCurrentRow(q)) {
    if (!refusedByOther(list, before)) return 1;
    takeErrors(list, before, nullptr);
  }
  cmgRowBuffersRetake(kept, q);
  return 0;
}

// The marks of the refusals made by an apply that a failure then stopped before `from`:
// they were not reported, so the next apply tries those rows again. Every held-back row
// before it that had a mark before the apply was given up by it.
void forgetRefusals(CmgTree* tree, uint32_t from) {
  for (uint32_t at = 1;;) {
    uint32_t key = 0;
    unsigned int found = 0;
    if (firstHeld(tree, at, &key, &found) || !found || key >= from || markRefused(tree, key, false)) return;
    at = key + 1;
  }
}

JxStatus applyHeld(sql_qry* q, CmgTree* tree, cmg_capabilities* con, CmgRowBuffers* kept) {
  const bool forward = cmgForwardWithoutLog(q);
  uint32_t total = 0;
  // Rows that could not be written keep their changes and are reported once every other
  // row is written: the first refusal's messages (a row another program changed), and
  // every other row's own (a new row the database refuses, say), each row named by them.
  JxErrorList refusal(nullptr, 1);
  JxErrorList failures(nullptr, 1);
  bool refused = false, failed = false;
  JxStatus st = 0;
  uint32_t from = 1;
  for (;; from = from + 1) {
    uint32_t key = 0;
    unsigned int found = 0;
    CmgEntry e{};
    if (firstHeld(tree, from, &key, &found) || (found && tree->getData(key, &e, &found))) {
      st = 1;
      break;
    }
    if (!found) break;
    from = key;
    if (forward ? putHeldRow(q, key) : reload(q, key)) {
      st = 1;
      break;
    }
    if (q->currentRow != key) {
      sqlErrorById(SQLMSG_INTERNAL_00);
      st = 1;
      break;
    }
    if (refusedChain(e.chain)) {
      if (giveUp(q, key, kept)) {
        st = 1;
        break;
      }
      continue;
    }
    JxErrorList* list = JxErrorKeeper::getErrorList();
    const uint32_t before = list ? list->getCount() : 0;
    // Written by the update path, which takes the held-back values itself.
    con->transactionMode |= SQLLOG_APPLYING_PENDING;
    uint32_t count = 0;
    const JxStatus written = sqlEditUpdate(q, &count);
    con->transactionMode &= static_cast<uint16_t>(~SQLLOG_APPLYING_PENDING);
    if (!written) {
      total += count;
      continue;
    }
    // Memory that ran short fails the apply itself.
    if (!list || list->hasMemoryError()) {
      st = 1;
      break;
    }
    // A row another program changed is marked, given up by the next apply; a new row is
    // never given up, nor a row the database refused otherwise: they stay held back as
    // they were and are tried again by the next apply.
    const bool byOther = refusedByOther(list, before) && !cmgIsHeldInsert(q, key);
    takeErrors(list, before, byOther ? (refused ? nullptr : &refusal) : &failures);
    // The row stays held back as it was; its values come from the log again.
    q->flags &= ~SQLQ_ROW_CHANGED;
    sqlEditClearColumns(q);
    reload(q, key);
    if (byOther && markRefused(tree, key, true)) {
      st = 1;
      break;
    }
    (byOther ? refused : failed) = true;
  }
  q->rowsModified = total;
  if (st) {
    forgetRefusals(tree, from);
    return 1;
  }
  tree->appliedRows = total;
  if (!refused && !failed) return 0;
  // The refusal last, so that the call's status says a row was refused when one was.
  while (JxNode* n = failures.removeFirstNode()) JxErrorKeeper::addError(static_cast<JxError*>(n));
  while (JxNode* n = refusal.removeFirstNode()) JxErrorKeeper::addError(static_cast<JxError*>(n));
  return 1;
}

}  // namespace
