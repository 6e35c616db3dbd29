// The held-back changes of a query: recording them in its tree, following the changes
// written at once, the view of a row (its values before and after the changes), row
// counts between the view and the fetched result, and freeing the tree.
#include "cmgpending_internal.h"

#include "dbsql/sqllogindex.h"
#include "dbsql/sqlmessages.h"
#include "dbsql/sqlrowlog.h"
#include "dbutil/jxmemory.h"
#include "cmgtran_internal.h"
#include "sqledit_internal.h"
#include "sqlquery_internal.h"

#include <string.h>

namespace {

const uint16_t kHeldBackMessage = SQLMSG_HELD_BACK;

bool held(const CmgChange* c) {
  return c && (c->flags & CMGCHG_PENDING) && !(c->flags & (CMGCHG_DEFERRED | CMGCHG_WRITTEN));
}

bool heldInsert(const CmgEntry& e) {
  return (e.state & CMGROW_INSERTED) && !(e.state & CMGROW_STORED) && held(e.chain);
}

// The tree, made at the first change.
CmgTree* treeFor(sql_qry* q) {
  if (!q->pendingTree) q->pendingTree = new CmgTree;
  return cmgTreeOf(q);
}

// A private copy of a column's value: its value before the edit (prior) or now. A long
// value only partly in the buffer is read whole from the row log.
JxStatus copyValue(sql_qry* q, uint16_t column, bool prior, CmgColumnValue* out) {
  const sql_qry_fld* f = q->columns[column];
  out->column = column;
  out->bytes = nullptr;
  int32_t length = 0;
  const uint8_t* from = nullptr;
  if (prior && f->originalValue) {
    memcpy(&length, f->originalValue, 4);
    from = f->originalValue + 4;
  } else {
    length = f->valueLength;
    from = f->longValue ? f->longValue : f->value;
    if (length > 0 && !f->longValue && static_cast<uint32_t>(length) > f->bufferSize &&
        !(q->flags & SQLQ_LOGGING))
      length = f->bufferSize;
  }
  out->length = length < 0 ? SQL_NULL_DATA : length;
  if (length <= 0) return 0;
  const uint32_t n = static_cast<uint32_t>(length);
  out->bytes = static_cast<uint8_t*>(ramAlloc(n + 1));
  if (!out->bytes) return 1;
  out->bytes[n] = 0;
  // The buffer holds the first 255 bytes of a longer value: the log has the whole.
  if (from == f->value && !f->longValue && (n > f->bufferSize || (n > 255 && (q->flags & SQLQ_LOGGING)))) {
    uint32_t copied = 0;
    if (sqlLogReadLongValue(q, q->currentRow, static_cast<uint16_t>(column + 1), out->bytes, n, &copied)) {
      ramFree(out->bytes);
      out->bytes = nullptr;
      return 1;
    }
    return 0;
  }
  memcpy(out->bytes, from, n);
  return 0;
}

// The columns chosen, copied into a new array.
JxStatus copyColumns(sql_qry* q, bool (*chosen)(const sql_qry_fld*), bool prior, CmgColumnValue** out,
                     uint16_t* count) {
  *out = nullptr;
  *count = 0;
  uint16_t n = 0;
  for (uint16_t i = 0; i < q->columnCount; ++i)
    if (chosen(q->columns[i])) ++n;
  if (!n) return 0;
  CmgColumnValue* values = static_cast<CmgColumnValue*>(ramAllocZ(n * sizeof(CmgColumnValue)));
  if (!values) return 1;
  *out = values;
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    if (!chosen(q->columns[i])) continue;
    if (copyValue(q, i, prior, &values[*count])) return 1;
    ++*count;
  }
  return 0;
}

bool everyColumn(const sql_qry_fld*) { return true; }
bool changedColumn(const sql_qry_fld* f) { return (f->flags & SQLC_CHANGED) != 0; }
bool changedOrKey(const sql_qry_fld* f) { return (f->flags & (SQLC_CHANGED | SQLC_KEY)) != 0; }
bool keyColumn(const sql_qry_fld* f) { return (f->flags & SQLC_KEY) != 0; }
// A value the columns hold whole: a longer one the cursor gives again when asked.
bool heldWhole(const sql_qry_fld* f) {
  return f->longValue || f->valueLength <= static_cast<int32_t>(f->bufferSize);
}

// The held-back records of a chain freed from its head down to the first record that is
// not held back; that record is returned.
CmgChange* freeHeld(CmgChange* c) {
  while (held(c)) {
    CmgChange* older = c->older;
    cmgFreeChange(c);
    c = older;
  }
  if (c) c->newer = nullptr;
  return c;
}

// An entry without changes that maps like the rows before it says nothing.
JxStatus redundant(CmgTree* tree, uint32_t key, const CmgEntry& e, bool* out) {
  *out = false;
  if (e.chain || (e.state & CMGROW_INSERTED)) return 0;
  uint32_t at = 0;
  CmgEntry before{};
  unsigned int found = 0;
  if (key > 1 && tree->entryAtOrBefore(key - 1, &at, &before, &found)) return 1;
  const int64_t offset = static_cast<int64_t>(e.baseRow) - key;
  *out = found ? offset == static_cast<int64_t>(before.baseRow) - at : offset == 0;
  return 0;
}


// A written change kept with its values (an insert's every column, an update's changed
// ones, or those chosen) as the newest record of row's chain: the cursor without a row
// log does not see it.
JxStatus keepWritten(sql_qry* q, CmgTree* tree, uint16_t operation, uint32_t row,
                     bool (*chosen)(const sql_qry_fld*) = nullptr) {
  CmgChange* c = static_cast<CmgChange*>(ramAllocZ(sizeof(CmgChange)));
  if (!c) return 1;
  c->query = q;
  c->row = row;
  c->operation = operation;
  // Inside a transaction the record is the transaction's until the commit makes it the
  // row's committed head; a rollback takes it off again.
  const bool open = cmgTransactionMode(q->connection) != 0;
  c->flags = open ? CMGCHG_WRITTEN | CMGCHG_APPLIED : CMGCHG_WRITTEN | CMGCHG_APPLIED | CMGCHG_COMMITTED_HEAD;
  if (!chosen) chosen = operation == CMGOP_INSERT ? everyColumn : changedColumn;
  if (copyColumns(q, chosen, false, &c->values, &c->valueCount)) {
    cmgFreeChange(c);
    return 1;
  }
  if (!c->valueCount) {
    cmgFreeChange(c);
    return 0;
  }
  CmgEntry e{};
  unsigned int found = 0;
  JxStatus st = tree->getData(row, &e, &found);
  if (!st && !found) st = tree->baseRowOf(row, &e.baseRow);
  if (st) {
    cmgFreeChange(c);
    return 1;
  }
  CmgChange* older = found ? e.chain : nullptr;
  c->older = older;
  e.chain = c;
  st = found ? tree->changeData(row, e) : tree->add(row, e);
  if (st) {
    cmgFreeChange(c);
    return 1;
  }
  if (older) {
    older->newer = c;
    if (!open) older->flags &= static_cast<uint16_t>(~CMGCHG_COMMITTED_HEAD);
  }
  return 0;
}

// The base row of the row before position (0 before the first).
JxStatus baseBefore(CmgTree* tree, uint32_t position, uint32_t* base) {
  *base = 0;
  return position > 1 ? tree->baseRowOf(position - 1, base) : 0;
}

}  // namespace

JxStatus cmgCopyValues(sql_qry* q, CmgValueChoice choice, bool prior, CmgColumnValue** out, uint16_t* count) {
  bool (*chosen)(const sql_qry_fld*) = choice == CMGVAL_EVERY     ? everyColumn
                                       : choice == CMGVAL_CHANGED ? changedColumn
                                       : choice == CMGVAL_KEYS    ? keyColumn
                                                                  : changedOrKey;
  if (!copyColumns(q, chosen, prior, out, count)) return 0;
  for (uint16_t i = 0; *out && i < *count; ++i) ramFree((*out)[i].bytes);
  ramFree(*out);
  *out = nullptr;
  *count = 0;
  return 1;
}

JxStatus cmgRecordHeld(sql_qry* q, uint16_t operation, uint32_t row) {
  if (row == 0 || row > CMG_MAX_BASE_ROW || !q->columns) {
    JxError* e = sqlErrorById(SQLMSG_INVALID_VALUE);
    if (e) *e << "row number" << static_cast<unsigned long>(row);
    return 1;
  }
  CmgTree* tree = treeFor(q);
  if (!tree) return 1;
  CmgChange* c = static_cast<CmgChange*>(ramAllocZ(sizeof(CmgChange)));
  if (!c) return 1;
  c->query = q;
  c->row = row;
  c->operation = operation;
  c->flags = CMGCHG_PENDING;
  JxStatus st = 0;
  if (operation == CMGOP_INSERT) {
    st = copyColumns(q, everyColumn, false, &c->values, &c->valueCount);
    for (uint16_t i = 0; i < q->columnCount; ++i)
      if (q->columns[i]->flags & SQLC_CHANGED) c->flags |= CMGCHG_INSERT_MODIFIED;
  } else {
    // Every column as first read: the write compares the row with them all.
    st = copyColumns(q, changedColumn, false, &c->values, &c->valueCount);
    if (!st) st = copyColumns(q, everyColumn, true, &c->keyValues, &c->keyValueCount);
  }
  if (st) {
    cmgFreeChange(c);
    return 1;
  }
  CmgEntry e{};
  unsigned int found = 0;
  if (operation == CMGOP_INSERT) {
    if (baseBefore(tree, row, &e.baseRow)) st = 1;
    e.chain = c;
    e.state = CMGROW_INSERTED;
    if (!st) st = tree->addAtPos(row, e);
  } else {
    st = tree->getData(row, &e, &found);
    if (!st) {
      if (found) {
        c->older = e.chain;
        if (e.chain) e.chain->newer = c;
        e.chain = c;
        st = tree->changeData(row, e);
        if (st && c->older) c->older->newer = nullptr;
      } else {
        st = tree->baseRowOf(row, &e.baseRow);
        e.chain = c;
        e.state = 0;
        if (!st) st = tree->add(row, e);
      }
    }
  }
  if (st) cmgFreeChange(c);
  return st;
}

JxStatus cmgRemoveViewRow(CmgTree* tree, uint32_t row) {
  // The row after it keeps its base row when it moves into the place.
  uint32_t nextBase = 0;
  CmgEntry next{};
  unsigned int hasNext = 0;
  if (tree->baseRowOf(row + 1, &nextBase) || tree->getData(row + 1, &next, &hasNext)) return 1;
  unsigned int gone = 0;
  if (tree->deleteKeyAtPos(row, &gone)) return 1;
  if (hasNext) return 0;
  CmgEntry marker{nextBase, nullptr, CMGROW_BY_DELETE};
  bool drop = false;
  if (redundant(tree, row, marker, &drop)) return 1;
  return drop ? 0 : tree->add(row, marker);
}

JxStatus cmgFollowWritten(sql_qry* q, uint16_t operation, uint32_t row, uint16_t kind) {
  if (row == 0 || row > CMG_MAX_BASE_ROW) return 0;
  // Without a row log the tree is the only place of the view: every written change is
  // followed and keeps its values (a static cursor shows neither the row's new values
  // nor its new and deleted rows, and its numbers do not move), so that the next write
  // of the row finds it as written.
  const bool keep = cmgViewWithoutLog(q);
  // A forward-only cursor in a transaction follows its new and deleted rows in the tree
  // too: the tree maps the rows behind them onto the cursor's, which a rollback needs to
  // find the cursor's place again once the rows are back as they were.
  const bool forwardMoved = cmgForwardWithoutLog(q) && operation != CMGOP_UPDATE && q->connection &&
                            cmgTransactionMode(q->connection);
  // A rollback gives such a view back its tree from before the transaction's first
  // change: rows deleted in it come back with their entries as they were.
  if ((forwardMoved || (cmgViewWithoutLog(q) && (keep || cmgTreeOf(q)))) && cmgJournalKeepViewStart(q)) return 1;
  CmgTree* tree = keep || forwardMoved ? treeFor(q) : cmgTreeOf(q);
  if (!tree) return 0;
  CmgEntry e{};
  unsigned int found = 0;
  if (tree->getData(row, &e, &found)) return 1;
  switch (operation) {
    case CMGOP_UPDATE:
      if (found && held(e.chain)) {
        // The entry stays though it may say nothing more: a removed key is only marked
        // in the tree, and the look-back of every later row (written in ascending order
        // by cmgApplyAll) would walk over all the marks before it.
        e.chain = freeHeld(e.chain);
        if (tree->changeData(row, e)) return 1;
      }
      return keep ? keepWritten(q, tree, operation, row) : 0;
    case CMGOP_INSERT: {
      JxStatus st = 0;
      if (found && (kind & SQLCHG_FROM_PENDING) && heldInsert(e)) {
        // The held-back new row is in the database now.
        e.chain = freeHeld(e.chain);
        e.state = CMGROW_INSERTED | CMGROW_BY_DELETE | CMGROW_STORED;
        st = tree->changeData(row, e);
      } else {
        CmgEntry added{};
        st = baseBefore(tree, row, &added.baseRow);
        added.state = CMGROW_INSERTED | CMGROW_BY_DELETE | CMGROW_STORED;
        if (!st) st = tree->addAtPos(row, added);
      }
      return st || !keep ? st : keepWritten(q, tree, operation, row);
    }
    case CMGOP_DELETE: {
      if (cmgRemoveViewRow(tree, row)) return 1;
      if (found) {
        for (CmgChange* c = e.chain; c;) {
          CmgChange* older = c->older;
          cmgFreeChange(c);
          c = older;
        }
      }
      return 0;
    }
    default:
      return 0;
  }
}

JxStatus cmgKeepRowRead(sql_qry* q, uint32_t row) {
  if (!cmgViewWithoutLog(q) || row == 0 || row > CMG_MAX_BASE_ROW) return 0;
  // A rollback gives the view its tree of before the transaction's first change.
  if (cmgJournalKeepViewStart(q)) return 1;
  CmgTree* tree = treeFor(q);
  return tree ? keepWritten(q, tree, CMGOP_UPDATE, row, heldWhole) : 1;
}

bool cmgIsHeldInsert(sql_qry* q, uint32_t row) {
  CmgTree* tree = cmgTreeOf(q);
  if (!tree || row == 0 || row > CMG_MAX_BASE_ROW) return false;
  CmgEntry e{};
  unsigned int found = 0;
  return !tree->getData(row, &e, &found) && found && heldInsert(e);
}

JxStatus cmgMapRow(sql_qry* q, uint32_t row, uint16_t form, CmgRowMap* map) {
  if (!map) return sqlMissing("map", "cmgMapRow");
  memset(map, 0, sizeof(*map));
  if (!q) return sqlMissing("query", "cmgMapRow");
  map->baseRow = map->logRow = row;
  CmgTree* tree = cmgTreeOf(q);
  if (!tree || row == 0 || row > CMG_MAX_BASE_ROW) return 0;
  if (tree->baseRowOf(row, &map->baseRow)) return 1;
  CmgEntry e{};
  unsigned int found = 0;
  if (tree->getData(row, &e, &found)) return 1;
  if (!found) return 0;
  map->state = e.state;
  map->held = held(e.chain);
  const bool whole = form == CMGMAP_VIEW;
  if (form == CMGMAP_NONE || (!map->held && !whole) || !q->columnCount) return 0;
  const CmgColumnValue** slots =
      static_cast<const CmgColumnValue**>(ramAllocZ(q->columnCount * sizeof(CmgColumnValue*)));
  if (!slots) return 1;
  // Newest: the first value met from the head down; prior: the last key value met.
  for (const CmgChange* c = e.chain; whole ? c != nullptr : held(c); c = c->older) {
    const bool prior = form == CMGMAP_PRIOR;
    const CmgColumnValue* list = prior ? c->keyValues : c->values;
    const uint16_t n = prior ? c->keyValueCount : c->valueCount;
    for (uint16_t i = 0; i < n; ++i) {
      const uint16_t column = list[i].column;
      if (column >= q->columnCount) continue;
      if (prior || !slots[column]) slots[column] = &list[i];
    }
  }
  uint16_t kept = 0;
  for (uint16_t i = 0; i < q->columnCount; ++i)
    if (slots[i]) slots[kept++] = slots[i];
  map->values = slots;
  map->valueCount = kept;
  return 0;
}

void cmgFreeRowMap(CmgRowMap* map) {
  if (!map) return;
  ramFree(map->values);
  map->values = nullptr;
  map->valueCount = 0;
}

JxStatus cmgTakeHeldValues(sql_qry* q, uint32_t row, bool* isHeldInsert) {
  *isHeldInsert = false;
  CmgRowMap map;
  if (cmgMapRow(q, row, CMGMAP_PRIOR, &map)) return 1;
  if (!map.held) return 0;
  if ((map.state & CMGROW_INSERTED) && !(map.state & CMGROW_STORED)) {
    *isHeldInsert = true;
    cmgFreeRowMap(&map);
    return 0;
  }
  // Every column gets its value as first read (the write's check compares the row with
  // them); only the columns the held-back changes changed are marked changed.
  CmgRowMap newest;
  if (cmgMapRow(q, row, CMGMAP_NEWEST, &newest)) {
    cmgFreeRowMap(&map);
    return 1;
  }
  JxStatus st = 0;
  for (uint16_t i = 0; i < map.valueCount && !st; ++i) {
    const CmgColumnValue* v = map.values[i];
    bool changed = false;
    for (uint16_t k = 0; k < newest.valueCount && !changed; ++k)
      changed = newest.values[k]->column == v->column;
    sql_qry_fld* f = q->columns[v->column];
    const uint32_t n = v->length > 0 ? static_cast<uint32_t>(v->length) : 0;
    uint8_t* block = static_cast<uint8_t*>(ramAlloc(n + 5));
    if (!block) {
      st = 1;
      break;
    }
    memcpy(block, &v->length, 4);
    if (n) memcpy(block + 4, v->bytes, n);
    block[4 + n] = 0;
    ramFree(f->originalValue);
    f->originalValue = block;
    if (changed) f->flags |= SQLC_CHANGED;
  }
  cmgFreeRowMap(&newest);
  cmgFreeRowMap(&map);
  return st;
}

JxStatus cmgDropHeldInsert(sql_qry* q, uint32_t row) {
  CmgTree* tree = cmgTreeOf(q);
  CmgEntry e{};
  unsigned int found = 0;
  if (!tree || tree->getData(row, &e, &found)) return 1;
  if (!found || !heldInsert(e)) return 0;
  const uint32_t journaled = q->logJournalCount;
  if ((q->flags & SQLQ_LOGGING) && row <= q->rowsInLog && sqlLogDeleteRow(q, row)) return 1;
  // Without a log the known count is the view's own.
  if (!(q->flags & SQLQ_LOGGING) && (q->flags & SQLQ_COUNT_KNOWN) && q->rowCount && q->rowCount != 0xFFFFFFFFu)
    --q->rowCount;
  unsigned int gone = 0;
  if (tree->deleteKeyAtPos(row, &gone)) {
    // The log lost the row: a tree that no longer matches it would move other rows.
    // A transaction's earlier changes stay in the log's journal.
    sqlLogJournalReplayTo(q, journaled);
    return 1;
  }
  sqlEditForgetJournal(q);
  for (CmgChange* c = e.chain; c;) {
    CmgChange* older = c->older;
    cmgFreeChange(c);
    c = older;
  }
  if (q->currentRow == row) {
    q->currentRow = 0;
    q->rowsFetched = row - 1;
  } else if (q->currentRow != 0xFFFFFFFFu && q->currentRow > row) {
    --q->currentRow;
    if (q->rowsFetched) --q->rowsFetched;
  } else if (cmgForwardWithoutLog(q) && row <= q->rowsFetched && q->rowsFetched) {
    // A forward-only cursor between two rows (after a delete) has read past this one:
    // its count of rows read is a view count, one less now.
    --q->rowsFetched;
  }
  return 0;
}

JxStatus cmgViewPlace(sql_qry* q, uint32_t row, uint32_t* base, bool* onlyHere) {
  *base = row;
  *onlyHere = false;
  CmgTree* tree = cmgTreeOf(q);
  if (!tree || row == 0 || row > CMG_MAX_BASE_ROW) return 0;
  if (tree->baseRowOf(row, base)) return 1;
  CmgEntry e{};
  unsigned int found = 0;
  if (tree->getData(row, &e, &found)) return 1;
  *onlyHere = found && (e.state & CMGROW_INSERTED);
  return 0;
}

bool cmgViewHasValue(sql_qry* q, uint32_t row, uint16_t column) {
  CmgTree* tree = cmgTreeOf(q);
  if (!tree || row == 0 || row > CMG_MAX_BASE_ROW || column == 0) return false;
  CmgEntry e{};
  unsigned int found = 0;
  if (tree->getData(row, &e, &found) || !found) return false;
  if (e.state & CMGROW_INSERTED) return true;
  for (const CmgChange* c = e.chain; c; c = c->older)
    for (uint16_t i = 0; i < c->valueCount; ++i)
      if (c->values[i].column + 1u == column) return true;
  return false;
}

namespace {

// A value of the tree into its column: a value over 255 bytes whole in a buffer of its
// own (terminated), its first bytes in the column's buffer.
JxStatus putViewValue(sql_qry_fld* f, const CmgColumnValue* v) {
  ramFree(f->longValue);
  f->longValue = nullptr;
  f->valueRecord = 0;
  f->valueLength = v->length < 0 ? SQL_NULL_DATA : v->length;
  if (v->length <= 0 || !v->bytes) return 0;
  const uint32_t length = static_cast<uint32_t>(v->length);
  if (length > 255) {
    uint8_t* whole = static_cast<uint8_t*>(ramAlloc(length + 1));
    if (!whole) return 1;
    memcpy(whole, v->bytes, length);
    whole[length] = 0;
    f->longValue = whole;
  }
  uint32_t n = length < f->bufferSize ? length : f->bufferSize;
  if (length > 255 && n > 255) n = 255;
  memcpy(f->value, v->bytes, n);
  if (n < f->bufferSize) f->value[n] = 0;
  return 0;
}

}  // namespace

JxStatus cmgPutValue(sql_qry_fld* f, const CmgColumnValue* v) { return putViewValue(f, v); }

JxStatus cmgPutViewValues(sql_qry* q, uint32_t row, bool whole) {
  if (whole) {
    for (uint16_t i = 0; i < q->columnCount; ++i) {
      sql_qry_fld* f = q->columns[i];
      ramFree(f->longValue);
      f->longValue = nullptr;
      f->valueRecord = 0;
      f->valueLength = SQL_NULL_DATA;
    }
  }
  CmgRowMap map;
  if (cmgMapRow(q, row, CMGMAP_VIEW, &map)) return 1;
  JxStatus st = 0;
  for (uint16_t i = 0; i < map.valueCount && !st; ++i)
    st = putViewValue(q->columns[map.values[i]->column], map.values[i]);
  cmgFreeRowMap(&map);
  return st;
}

void cmgFreePending(sql_qry* q) {
  cmgFreeTree(cmgTreeOf(q));
  q->pendingTree = nullptr;
  cmgJournalDropStartTree(q);
}

JxStatus cmgMapNumRecs(void* query, uint16_t direction, uint32_t* count) {
  sql_qry* q = static_cast<sql_qry*>(query);
  if (!q || !count) return sqlMissing(q ? "count" : "query", "cmgMapNumRecs");
  CmgTree* tree = cmgTreeOf(q);
  if (!tree) return 0;
  uint32_t key = 0;
  uint8_t data[CmgTree::ENTRY_SIZE];
  unsigned int found = 0;
  if (tree->getLast(&key, data, &found)) return 1;
  if (!found) return 0;
  CmgEntry e{};
  CmgTree::unpack(data, &e);
  const int64_t offset = static_cast<int64_t>(e.baseRow) - key;
  const int64_t mapped = static_cast<int64_t>(*count) + (direction ? offset : -offset);
  *count = mapped < 0 ? 0 : mapped > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(mapped);
  return 0;
}

JxStatus cmgAppliedRows(void* query, uint32_t* count) {
  sql_qry* q = static_cast<sql_qry*>(query);
  if (count) *count = 0;
  if (!q || !count) return sqlMissing(q ? "count" : "query", "cmgAppliedRows");
  if (cmgTreeOf(q)) *count = cmgTreeOf(q)->appliedRows;
  return 0;
}

JxStatus cmgReceivePending(cmg_capabilities*, sql_qry* q, void* pending) {
  CmgTree* tree = static_cast<CmgTree*>(pending);
  if (!q || !tree) return 0;
  uint32_t waiting = 0, key = 0;
  uint8_t data[CmgTree::ENTRY_SIZE];
  unsigned int found = 0;
  JxStatus st = tree->getFirst(&key, data, &found);
  for (; !st && found; st = tree->getNext(&key, data, &found)) {
    CmgEntry e{};
    CmgTree::unpack(data, &e);
    if (held(e.chain)) ++waiting;
  }
  if (st) return 1;
  if (waiting) {
    // The rows the program held back would be lost with the old rows.
    JxError* e = sqlErrorById(kHeldBackMessage);
    if (e) *e << static_cast<unsigned long>(waiting);
    return 1;
  }
  // Changes kept for a transaction's commit stay with the journal; the old rows of the
  // start are gone.
  cmgJournalKeepFreeTree(tree);
  cmgJournalDropStartTree(q);
  return 0;
}
