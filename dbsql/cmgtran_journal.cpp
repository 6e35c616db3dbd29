// The journal of a connection's transaction: the changes that modes 1 and 6 keep
// instead of writing, in the order they were made; recording them (the row log shows
// them at once, the query's tree chains each row's changes) and writing them at commit.
#include "cmgtran_internal.h"

#include "dbsql/sqlagg.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqllogindex.h"
#include "dbsql/sqlrowlog.h"
#include "dbutil/jxmemory.h"
#include "cmgpending_internal.h"
#include "sqledit_internal.h"
#include "sqlodbc_internal.h"

#include <string.h>

#include <algorithm>
#include <functional>

namespace {

CmgJournal* journalOf(const cmg_capabilities* con) { return static_cast<CmgJournal*>(con->journal); }

void freeValues(CmgColumnValue* values, uint16_t count) {
  for (uint16_t i = 0; values && i < count; ++i) ramFree(values[i].bytes);
  ramFree(values);
}

// The last record taken given back (its values are the caller's).
void giveBack(cmg_capabilities* con) {
  CmgJournal* j = journalOf(con);
  if (!j || !j->count) return;
  --j->count;
  memset(&j->blocks[j->count / CMGJ_BLOCK][j->count % CMGJ_BLOCK], 0, sizeof(CmgChange));
}

bool hasKeys(const sql_qry* q, uint16_t table) {
  for (uint16_t i = 0; i < q->columnCount; ++i)
    if (q->columns[i]->tableNumber == table && (q->columns[i]->flags & SQLC_KEY)) return true;
  return false;
}

CmgTree* treeFor(sql_qry* q) {
  if (!q->pendingTree) q->pendingTree = new CmgTree;
  return cmgTreeOf(q);
}

// A chain (newest first) linked again from the records keep() accepts, in their order;
// each other record goes to drop(), which may free it.
template <class Keep, class Drop>
CmgChange* relinkChain(CmgChange* c, Keep keep, Drop drop) {
  CmgChange* head = nullptr;
  CmgChange* tail = nullptr;
  while (c) {
    CmgChange* older = c->older;
    if (keep(c)) {
      c->newer = tail;
      c->older = nullptr;
      if (tail)
        tail->older = c;
      else
        head = c;
      tail = c;
    } else {
      drop(c);
    }
    c = older;
  }
  return head;
}

bool inJournal(const CmgChange* c) { return (c->flags & CMGCHG_JOURNAL) != 0; }

// The records of a chain that are not the journal's (held-back ones, written ones kept
// for the view) freed: the journal's record now stands for the row. The journal's
// records of the chain stay linked, newest first.
CmgChange* keepJournalOnly(CmgChange* c) { return relinkChain(c, inJournal, cmgFreeChange); }

bool notHeld(const CmgChange* c) {
  return !(c->flags & CMGCHG_PENDING) || (c->flags & (CMGCHG_DEFERRED | CMGCHG_WRITTEN));
}

// The chain a kept change goes on top of. The row log shows the row's values, so only
// the journal's records need stay; without a log the values of the written records are
// the view's (an inserted row has no others), and only the held-back records, which the
// kept change stands for, go.
CmgChange* olderOf(const sql_qry* q, CmgChange* c) {
  return cmgViewWithoutLog(q) ? relinkChain(c, notHeld, cmgFreeChange) : keepJournalOnly(c);
}

// Without a row log the tree shows the kept change over the cursor: a new row takes its
// place (behind the view's last row at most) and counts; an update's values are in its
// record; a deleted row leaves the count and the aggregates (chain() takes it out of the
// tree).
JxStatus showWithoutLog(sql_qry* q, uint16_t operation, uint32_t* row) {
  if (operation == CMGOP_DELETE) {
    if (sqlAggRemoveRow(q)) return 1;
    if ((q->flags & SQLQ_COUNT_KNOWN) && q->rowCount && q->rowCount != kNoRow) --q->rowCount;
    q->rowsFetched = *row - 1;
    q->currentRow = 0;
    return 0;
  }
  if (operation != CMGOP_INSERT) return 0;
  if (cmgViewEnd(q, row)) return 1;
  q->currentRow = *row;
  if (q->rowsFetched < *row) q->rowsFetched = *row;
  if (sqlAggAccumulate(q)) return 1;
  if ((q->flags & SQLQ_COUNT_KNOWN) && q->rowCount != kNoRow) ++q->rowCount;
  return 0;
}

// The view of the change: the row log takes the row's new version, a new row or loses
// the row; the counts and the aggregates follow.
JxStatus showChange(sql_qry* q, uint16_t operation, uint32_t* row) {
  if (!(q->flags & SQLQ_LOGGING)) return showWithoutLog(q, operation, row);
  switch (operation) {
    case CMGOP_INSERT:
      if (*row > q->rowsInLog + 1) *row = q->rowsInLog + 1;
      if (sqlLogInsertRow(q, *row)) return 1;
      q->currentRow = *row;
      if (q->rowsFetched < *row) q->rowsFetched = *row;
      return sqlEditTakeInNewRow(q, *row);
    case CMGOP_UPDATE:
      return sqlLogRewriteRow(q, *row);
    default: {
      JxStatus st = sqlAggRemoveRow(q);
      if (sqlLogDeleteRow(q, *row)) st = 1;
      q->rowsFetched = *row - 1;
      q->currentRow = 0;
      return st;
    }
  }
}

// The record linked as the newest of its row's chain in the query's tree; a held-back
// new row (inPlace) keeps its entry, its held-back records folded.
JxStatus chain(sql_qry* q, CmgChange* c, bool inPlace) {
  CmgTree* tree = treeFor(q);
  if (!tree) return 1;
  CmgEntry e{};
  unsigned int found = 0;
  if (c->operation == CMGOP_INSERT && inPlace) {
    if (tree->getData(c->row, &e, &found)) return 1;
    if (found) {
      c->older = keepJournalOnly(e.chain);
      if (c->older) c->older->newer = c;
      e.chain = c;
      e.state = CMGROW_INSERTED;
      return tree->changeData(c->row, e);
    }
  }
  if (c->operation == CMGOP_INSERT) {
    if (c->row > 1 && tree->baseRowOf(c->row - 1, &e.baseRow)) return 1;
    e.chain = c;
    e.state = CMGROW_INSERTED;
    return tree->addAtPos(c->row, e);
  }
  if (tree->getData(c->row, &e, &found)) return 1;
  if (!found && tree->baseRowOf(c->row, &e.baseRow)) return 1;
  // A deleted row's records that are not the journal's go with it.
  CmgChange* older = !found ? nullptr : c->operation == CMGOP_DELETE ? keepJournalOnly(e.chain) : olderOf(q, e.chain);
  c->older = older;
  if (older) older->newer = c;
  e.chain = c;
  if (c->operation == CMGOP_DELETE) {
    // The row leaves the view; its chain stays reachable through the journal. Without a
    // row log the rows behind it must go on mapping to their cursor rows.
    if (!(q->flags & SQLQ_LOGGING)) return cmgRemoveViewRow(tree, c->row);
    unsigned int gone = 0;
    return tree->deleteKeyAtPos(c->row, &gone);
  }
  return found ? tree->changeData(c->row, e) : tree->add(c->row, e);
}

// One value of the merged values: the newest record's that has the column.
const CmgColumnValue* valueOf(const CmgColumnValue* values, uint16_t count, uint16_t column) {
  for (uint16_t i = 0; i < count; ++i)
    if (values[i].column == column) return &values[i];
  return nullptr;
}

JxStatus setOriginal(sql_qry_fld* f, int32_t length, const uint8_t* bytes) {
  const uint32_t n = length > 0 ? static_cast<uint32_t>(length) : 0;
  uint8_t* block = static_cast<uint8_t*>(ramAlloc(n + 5));
  if (!block) return 1;
  memcpy(block, &length, 4);
  if (n) memcpy(block + 4, bytes, n);
  block[4 + n] = 0;
  ramFree(f->originalValue);
  f->originalValue = block;
  return 0;
}

// The value a column had before the run: the oldest record's that keeps it (a column
// the first record did not change is kept by the later one that did).
const CmgColumnValue* priorOf(CmgChange* oldest, CmgChange* newest, uint16_t column) {
  for (CmgChange* c = oldest; c; c = c == newest ? nullptr : c->newer)
    if (const CmgColumnValue* v = valueOf(c->keyValues, c->keyValueCount, column)) return v;
  return nullptr;
}

// The newest value of column in a run (oldest to newest) and the record that holds it;
// null when no record of the run has one.
CmgColumnValue* newestOf(CmgChange* oldest, CmgChange* newest, uint16_t column, CmgChange** holder) {
  for (CmgChange* c = newest; c; c = c == oldest ? nullptr : c->older)
    for (uint16_t i = 0; i < c->valueCount; ++i)
      if (c->values[i].column == column) {
        *holder = c;
        return &c->values[i];
      }
  return nullptr;
}

// The values a commit's writes settled (the database keeps them in another form than
// they were put in, or gave them: a new row's number), each a copy noted with the record
// that put it, for the row logs to show.
class SettledValues {
 public:
  SettledValues() = default;
  ~SettledValues() {
    for (uint32_t n = 0; n < count_; ++n) ramFree(items_[n].value.bytes);
    ramFree(items_);
  }
  SettledValues(const SettledValues&) = delete;
  SettledValues& operator=(const SettledValues&) = delete;
  // A note that cannot be kept (memory) leaves the row log with the value put.
  void note(CmgChange* record, uint16_t column, int32_t length, const uint8_t* bytes) {
    if (count_ == capacity_) {
      const uint32_t capacity = capacity_ ? capacity_ * 2 : 16;
      void* block = items_;
      if (block ? ramResize(&block, capacity * sizeof(Item)) != 0
                : (block = ramAlloc(capacity * sizeof(Item))) == nullptr)
        return;
      items_ = static_cast<Item*>(block);
      capacity_ = capacity;
    }
    Item& item = items_[count_];
    item = Item{record, {column, SQL_NULL_DATA, nullptr}};
    if (length > 0) {
      item.value.bytes = static_cast<uint8_t*>(ramAlloc(static_cast<uint32_t>(length)));
      if (!item.value.bytes) return;
      memcpy(item.value.bytes, bytes, static_cast<size_t>(length));
    }
    item.value.length = length;
    ++count_;
  }
  bool empty() const { return count_ == 0; }
  // Sorted by record, for valuesOf.
  void sort() {
    std::sort(items_, items_ + count_, [](const Item& a, const Item& b) {
      return a.record != b.record ? std::less<const CmgChange*>()(a.record, b.record)
                                  : a.value.column < b.value.column;
    });
  }
  bool any(const sql_qry* q) const {
    for (uint32_t n = 0; n < count_; ++n)
      if (items_[n].record->query == q) return true;
    return false;
  }
  // The values noted for record, each through the call (after sort()).
  template <class Call>
  void valuesOf(const CmgChange* record, Call call) const {
    const Item* at = std::lower_bound(items_, items_ + count_, record, [](const Item& item, const CmgChange* r) {
      return std::less<const CmgChange*>()(item.record, r);
    });
    for (; at != items_ + count_ && at->record == record; ++at) call(at->value);
  }

 private:
  struct Item {
    const CmgChange* record;
    CmgColumnValue value;
  };
  Item* items_ = nullptr;
  uint32_t count_ = 0, capacity_ = 0;
};

// The column holds the value v put into it.
bool holds(const sql_qry_fld* f, const CmgColumnValue* v) {
  const int32_t length = v->length < 0 ? SQL_NULL_DATA : v->length;
  return f->valueLength == length && (length <= 0 || memcmp(f->value, v->bytes, static_cast<size_t>(length)) == 0);
}

// v's bytes replaced with a copy of length bytes; on failure v keeps its own.
void replaceValue(CmgColumnValue* v, int32_t length, const uint8_t* bytes) {
  uint8_t* copy = nullptr;
  if (length > 0) {
    copy = static_cast<uint8_t*>(ramAlloc(static_cast<uint32_t>(length) + 1));
    if (!copy) return;
    memcpy(copy, bytes, static_cast<size_t>(length));
    copy[length] = 0;
  }
  ramFree(v->bytes);
  v->bytes = copy;
  v->length = length;
}

bool sameValue(const CmgColumnValue& a, int32_t length, const uint8_t* bytes) {
  const int32_t own = a.length < 0 ? SQL_NULL_DATA : a.length;
  return own == length && (length <= 0 || memcmp(a.bytes, bytes, static_cast<size_t>(length)) == 0);
}

// The records of the row above a run that read the row as the run left it (up to the
// first that changed the column again) find it by the value the database keeps: their
// values from before them had the value put.
void carryForward(CmgChange* newest, const CmgColumnValue* put, const sql_qry_fld* f) {
  const uint16_t column = put->column;
  const int32_t was = put->length < 0 ? SQL_NULL_DATA : put->length;
  for (CmgChange* r = newest->newer; r; r = r->newer) {
    for (uint16_t i = 0; i < r->keyValueCount; ++i)
      if (r->keyValues[i].column == column && sameValue(r->keyValues[i], was, put->bytes))
        replaceValue(&r->keyValues[i], f->valueLength, f->value);
    if (valueOf(r->values, r->valueCount, column)) return;
  }
}

// After a run was written: the columns hold each value as the database keeps it (or
// gave it: a new row's number). A short value that differs from the one put is noted
// for the row log, the later records of the row find the row by it, and it replaces the
// value put in the record that gave it: the view without a row log shows it, and a
// retry after a failed commit writes the row as the later records know it.
void settleRun(sql_qry* q, CmgChange* oldest, CmgChange* newest, SettledValues* settled) {
  for (uint16_t column = 0; column < q->columnCount; ++column) {
    CmgChange* holder = nullptr;
    CmgColumnValue* put = newestOf(oldest, newest, column, &holder);
    const sql_qry_fld* f = q->columns[column];
    if (!put || put->length > 255 || f->longValue || f->valueLength > 255 || holds(f, put)) continue;
    settled->note(holder, column, f->valueLength, f->value);
    carryForward(newest, put, f);
    replaceValue(put, f->valueLength, f->value);
  }
}

// A run of records of one row, oldest first, written as one change: an insert of the
// newest values, an update of them, or a delete. An update or a delete finds the row by
// the values it had before the run, every column of them (the oldest record's), which
// the write's check compares with the row as it is now. A row inserted and deleted
// again in the run is never written.
JxStatus writeRun(sql_qry* q, CmgChange* oldest, CmgChange* newest, SettledValues* settled) {
  const uint16_t first = oldest->operation, last = newest->operation;
  if (first == CMGOP_INSERT && last == CMGOP_DELETE) return 0;
  sqlEditClearColumns(q);
  const uint16_t operation = last == CMGOP_DELETE ? uint16_t(CMGOP_DELETE) : first;
  JxStatus st = 0;
  if (operation != CMGOP_INSERT) {
    // The row as the database has it: the oldest key values.
    for (uint16_t i = 0; i < oldest->keyValueCount && !st; ++i)
      st = cmgPutValue(q->columns[oldest->keyValues[i].column], &oldest->keyValues[i]);
  }
  if (operation != CMGOP_DELETE) {
    for (uint16_t column = 0; column < q->columnCount && !st; ++column) {
      CmgChange* holder = nullptr;
      const CmgColumnValue* v = newestOf(oldest, newest, column, &holder);
      sql_qry_fld* f = q->columns[column];
      if (!v) {
        if (operation == CMGOP_INSERT) {
          const CmgColumnValue none{column, SQL_NULL_DATA, nullptr};
          st = cmgPutValue(f, &none);
        }
        continue;
      }
      if (operation == CMGOP_UPDATE) {
        // Never the buffer's value when no record keeps one: it is another row's.
        const CmgColumnValue* prior = priorOf(oldest, newest, column);
        st = prior ? setOriginal(f, prior->length, prior->bytes)
                   : setOriginal(f, f->valueLength, f->longValue ? f->longValue : f->value);
        f->flags |= SQLC_CHANGED;
      }
      if (!st) st = cmgPutValue(f, v);
    }
  }
  uint32_t count = 0;
  if (!st) st = sqlEditWriteOnly(q, operation, &count);
  if (!st && operation != CMGOP_DELETE) settleRun(q, oldest, newest, settled);
  sqlEditClearColumns(q);
  return st;
}

// The row log of q shows the values settled: each row whose chain holds a noted record
// gets, as a new version, the noted values that no newer record of its chain changed
// again. newer: a flag per column. A row that cannot take it keeps the value put;
// nothing here fails the commit.
void showSettled(sql_qry* q, const SettledValues& settled, uint8_t* newer) {
  CmgTree* tree = cmgTreeOf(q);
  uint32_t key = 0;
  uint8_t data[CmgTree::ENTRY_SIZE];
  unsigned int found = 0;
  for (JxStatus st = tree->getFirst(&key, data, &found); !st && found; st = tree->getNext(&key, data, &found)) {
    CmgEntry e{};
    CmgTree::unpack(data, &e);
    if (key > q->rowsInLog) continue;
    memset(newer, 0, q->columnCount);
    bool loaded = false, failed = false;
    for (const CmgChange* c = e.chain; c && !failed; c = c->older) {
      settled.valuesOf(c, [&](const CmgColumnValue& v) {
        if (failed || v.column >= q->columnCount || newer[v.column]) return;
        if (!loaded && sqlLogReadRow(q, key)) {
          failed = true;
          return;
        }
        loaded = true;
        if (cmgPutValue(q->columns[v.column], &v)) failed = true;
        q->columns[v.column]->flags |= SQLC_CHANGED;
      });
      for (uint16_t i = 0; i < c->valueCount; ++i)
        if (c->values[i].column < q->columnCount) newer[c->values[i].column] = 1;
    }
    if (!loaded) continue;
    if (!failed) sqlLogRewriteRow(q, key);
    sqlEditClearColumns(q);
  }
}

// Every query with a row log that took part shows the values settled (the log's journal
// keeps the new versions for a rollback, as the transaction's own).
void showSettled(cmg_capabilities* con, SettledValues* settled) {
  if (settled->empty()) return;
  settled->sort();
  SqlDropMessages drop;  // fails nothing
  for (sql_qry* q = static_cast<sql_qry*>(con->queries); q; q = q->next) {
    if (!q->columns || !(q->flags & SQLQ_LOGGING) || (q->flags & SQLQ_CLOSE_DEFERRED) || !cmgTreeOf(q) ||
        !settled->any(q))
      continue;
    uint8_t* newer = static_cast<uint8_t*>(ramAlloc(q->columnCount ? q->columnCount : 1u));
    if (!newer) continue;
    showSettled(q, *settled, newer);
    ramFree(newer);
  }
}

// Every query that took part gets its current row back from the row log, or from the
// cursor and its tree.
void reloadQueries(cmg_capabilities* con) {
  for (sql_qry* q = static_cast<sql_qry*>(con->queries); q; q = q->next) {
    if (cmgViewWithoutLog(q)) {
      // A query whose close waits for the end has no cursor to read from.
      if (q->columns && q->hstmt && cmgTreeOf(q) && q->currentRow && q->currentRow != kNoRow)
        sqlLogPosition(q, q->currentRow);
      continue;
    }
    if (!q->columns || !(q->flags & SQLQ_LOGGING)) continue;
    if (q->currentRow && q->currentRow != kNoRow && q->currentRow <= q->rowsInLog)
      sqlLogPosition(q, q->currentRow);
  }
}

}  // namespace

uint16_t cmgTransactionMode(const cmg_capabilities* con) {
  return static_cast<uint16_t>(con->transactionMode & ~SQLLOG_APPLYING_PENDING);
}

bool cmgKeepsInJournal(const sql_qry* q) {
  if (!q->connection) return false;
  const uint16_t mode = q->connection->transactionMode;
  if (mode == SQLLOG_APPLYING) return false;
  const uint16_t open = cmgTransactionMode(q->connection);
  return open == CMGTX_DEFERRED || open == CMGTX_MERGED || (open && (q->flags & SQLQ_CHANGES_PENDING));
}

CmgChange* cmgJournalTake(cmg_capabilities* con) {
  CmgJournal* j = cmgJournalMake(con);
  if (!j) return nullptr;
  const uint32_t block = j->count / CMGJ_BLOCK;
  if (block == j->blockCount) {
    // The array of blocks grows by one pointer per block.
    void* array = j->blocks;
    const uint32_t size = (j->blockCount + 1) * sizeof(CmgChange*);
    if (array ? ramResize(&array, size) != 0 : (array = ramAlloc(size)) == nullptr) return nullptr;
    j->blocks = static_cast<CmgChange**>(array);
    j->blocks[block] = static_cast<CmgChange*>(ramAllocZ(CMGJ_BLOCK * sizeof(CmgChange)));
    if (!j->blocks[block]) return nullptr;
    ++j->blockCount;
  }
  CmgChange* c = &j->blocks[block][j->count % CMGJ_BLOCK];
  ++j->count;
  return c;
}

CmgChange* cmgJournalAt(const cmg_capabilities* con, uint32_t n) {
  const CmgJournal* j = journalOf(con);
  if (!j || n >= j->count) return nullptr;
  return &j->blocks[n / CMGJ_BLOCK][n % CMGJ_BLOCK];
}

uint32_t cmgJournalCount(const cmg_capabilities* con) {
  const CmgJournal* j = journalOf(con);
  return j ? j->count : 0;
}

uint32_t cmgTransactionMoves(const sql_qry* q) {
  if (!q || !q->connection || !cmgTransactionMode(q->connection)) return 0;
  // The row log's journal has every row it inserted or removed in the transaction; the
  // connection's, the rows of a view without a log.
  uint32_t moves = 0;
  for (uint32_t n = 0; q->logJournal && n < q->logJournalCount; ++n) {
    const uint8_t kind = q->logJournal[n * SQLLOG_JOURNAL_ENTRY + 8];
    if (kind == SQLLOG_INSERTED || kind == SQLLOG_REMOVED) ++moves;
  }
  const uint32_t count = cmgJournalCount(q->connection);
  for (uint32_t n = 0; n < count; ++n) {
    const CmgChange* c = cmgJournalAt(q->connection, n);
    if (c && c->query == q && c->operation != CMGOP_UPDATE) ++moves;
  }
  return moves;
}

void cmgJournalFree(cmg_capabilities* con) {
  CmgJournal* j = journalOf(con);
  if (!j) return;
  for (uint32_t n = 0; n < j->count; ++n) {
    CmgChange* c = &j->blocks[n / CMGJ_BLOCK][n % CMGJ_BLOCK];
    freeValues(c->values, c->valueCount);
    freeValues(c->keyValues, c->keyValueCount);
  }
  for (uint32_t b = 0; b < j->blockCount; ++b) ramFree(j->blocks[b]);
  ramFree(j->blocks);
  cmgJournalFreeStartTrees(j);
  ramFree(j);
  con->journal = nullptr;
}

JxStatus cmgRecordDeferred(sql_qry* q, uint16_t operation, uint32_t row, bool fromHeld) {
  cmg_capabilities* con = q->connection;
  if (operation != CMGOP_INSERT) {
    // The keys that find the row at commit are kept with the change.
    for (uint16_t t = 1; t <= q->tableCount; ++t)
      if (!hasKeys(q, t) && sqlChooseKeyColumns(q, t)) return 1;
  }
  CmgChange made{};
  made.query = q;
  made.operation = operation;
  made.flags = CMGCHG_DEFERRED | CMGCHG_JOURNAL;
  JxStatus st = 0;
  switch (operation) {
    case CMGOP_INSERT:
      st = cmgCopyValues(q, CMGVAL_EVERY, false, &made.values, &made.valueCount);
      for (uint16_t i = 0; i < q->columnCount; ++i)
        if (q->columns[i]->flags & SQLC_CHANGED) made.flags |= CMGCHG_INSERT_MODIFIED;
      break;
    // The row as first read, every column of it: the commit finds the row by its keys
    // and compares it with them all before it writes.
    case CMGOP_UPDATE:
      st = cmgCopyValues(q, CMGVAL_CHANGED, false, &made.values, &made.valueCount);
      if (!st) st = cmgCopyValues(q, CMGVAL_EVERY, true, &made.keyValues, &made.keyValueCount);
      break;
    default:
      st = cmgCopyValues(q, CMGVAL_EVERY, true, &made.keyValues, &made.keyValueCount);
      break;
  }
  if (!st && operation == CMGOP_UPDATE && !made.valueCount) {
    freeValues(made.keyValues, made.keyValueCount);
    return 0;
  }
  // Without a row log a rollback gives the view back its tree of before this change.
  if (!st) st = cmgJournalKeepViewStart(q);
  CmgChange* c = st ? nullptr : cmgJournalTake(con);
  if (!c) {
    freeValues(made.values, made.valueCount);
    freeValues(made.keyValues, made.keyValueCount);
    return 1;
  }
  // A held-back new row is in the view and its aggregates already.
  const bool inPlace = fromHeld && operation == CMGOP_INSERT && cmgIsHeldInsert(q, row);
  if (inPlace) {
    q->currentRow = row;
  } else if (showChange(q, operation, &row)) {
    giveBack(con);
    freeValues(made.values, made.valueCount);
    freeValues(made.keyValues, made.keyValueCount);
    return 1;
  }
  made.row = row;
  *c = made;
  // The view has the change; a tree that cannot follow it (memory) leaves the record
  // unchained, written at commit by itself.
  const JxStatus linked = chain(q, c, inPlace);
  // The journal holds a change of the query until the transaction ends: a close waits
  // for the end (the commit writes through the query), which clears the flag.
  q->flags |= SQLQ_CHANGES_PENDING;
  q->flags &= ~(SQLQ_ROW_CHANGED | SQLQ_INSERT_SLOT);
  q->rowsModified = 1;
  sqlEditClearColumns(q);
  return linked;
}

JxStatus cmgWriteJournal(cmg_capabilities* con, uint16_t mode) {
  // The writes pass every row through the columns; a forward-only query without a log
  // cannot read its current row again, so its buffers are kept aside meanwhile.
  CmgRowBuffers* kept = nullptr;
  for (sql_qry* q = static_cast<sql_qry*>(con->queries); q; q = q->next)
    if (cmgRowBuffersKeep(q, &kept)) {
      cmgRowBuffersPutBack(kept);
      return 1;
    }
  const uint16_t former = con->transactionMode;
  con->transactionMode = SQLLOG_APPLYING;
  JxStatus st = 0;
  SettledValues settled;
  const uint32_t count = cmgJournalCount(con);
  for (uint32_t n = 0; n < count && !st; ++n) {
    CmgChange* c = cmgJournalAt(con, n);
    if (!c->query || (c->flags & CMGCHG_APPLIED)) continue;
    // A row's run ends at its newest kept record: changes held back above it wait for
    // cmgApplyAll and are not written by the commit.
    CmgChange* newest = c;
    if (mode == CMGTX_MERGED)
      while (newest->newer && inJournal(newest->newer)) newest = newest->newer;
    st = writeRun(c->query, c, newest, &settled);
    for (CmgChange* r = c; !st && r; r = r == newest ? nullptr : r->newer) r->flags |= CMGCHG_APPLIED;
  }
  // Also after a failed write: the records hold the settled values now, and a retry
  // writes those.
  con->transactionMode = former;
  showSettled(con, &settled);
  con->transactionMode = SQLLOG_APPLYING;
  reloadQueries(con);
  cmgRowBuffersPutBack(kept);
  con->transactionMode = former;
  return st;
}

void cmgJournalForgetWrites(cmg_capabilities* con) {
  const uint32_t count = cmgJournalCount(con);
  for (uint32_t n = 0; n < count; ++n) cmgJournalAt(con, n)->flags &= static_cast<uint16_t>(~CMGCHG_APPLIED);
}

namespace {

// One entry's written records settled (see cmgSettleWritten).
JxStatus settleEntry(sql_qry* q, CmgTree* tree, uint32_t at, bool committed) {
  CmgEntry e{};
  unsigned int found = 0;
  if (tree->getData(at, &e, &found)) return 1;
  if (!found) return 0;
  CmgChange* c = e.chain;
  if (committed) {
    // The newest written record becomes the committed head; older ones are not.
    while (c && !(c->flags & CMGCHG_WRITTEN)) c = c->older;
    if (c && !(c->flags & CMGCHG_COMMITTED_HEAD)) {
      c->flags |= CMGCHG_COMMITTED_HEAD;
      for (CmgChange* o = c->older; o; o = o->older)
        o->flags &= static_cast<uint16_t>(~CMGCHG_COMMITTED_HEAD);
    }
    return 0;
  }
  // The transaction's records come off the top of the chain: those written and those
  // kept in the journal (the journal frees them).
  bool changed = false, inserted = false;
  while (c && (inJournal(c) || ((c->flags & CMGCHG_WRITTEN) && !(c->flags & CMGCHG_COMMITTED_HEAD)))) {
    CmgChange* older = c->older;
    inserted = inserted || c->operation == CMGOP_INSERT;
    cmgFreeChange(c);
    c = older;
    changed = true;
  }
  if (!changed) return 0;
  if (c) c->newer = nullptr;
  e.chain = c;
  if (!inserted || c) return tree->changeData(at, e);
  // A row the transaction inserted: out of the view, the known count with it.
  unsigned int gone = 0;
  e.chain = nullptr;
  if (tree->changeData(at, e) || tree->deleteKeyAtPos(at, &gone)) return 1;
  if ((q->flags & SQLQ_COUNT_KNOWN) && q->rowCount && q->rowCount != kNoRow) --q->rowCount;
  return 0;
}

}  // namespace

JxStatus cmgSettleWritten(sql_qry* q, bool committed) {
  CmgTree* tree = cmgTreeOf(q);
  if (!tree || !cmgViewWithoutLog(q)) return 0;
  // The positions first, then settled from the last to the first: a row taken out
  // moves none of those still to come.
  uint32_t count = 0, key = 0;
  uint8_t data[CmgTree::ENTRY_SIZE];
  unsigned int found = 0;
  JxStatus st = tree->getFirst(&key, data, &found);
  for (; !st && found; st = tree->getNext(&key, data, &found)) ++count;
  if (st || !count) return st;
  uint32_t* keys = static_cast<uint32_t*>(ramAlloc(count * sizeof(uint32_t)));
  if (!keys) return 1;
  uint32_t n = 0;
  st = tree->getFirst(&key, data, &found);
  for (; !st && found && n < count; st = tree->getNext(&key, data, &found)) keys[n++] = key;
  while (!st && n) st = settleEntry(q, tree, keys[--n], committed);
  ramFree(keys);
  return st;
}

JxStatus cmgCommitCopies(sql_qry* q) {
  CmgTree* tree = cmgTreeOf(q);
  if (!tree || !cmgViewWithoutLog(q)) return 0;
  uint32_t key = 0;
  uint8_t data[CmgTree::ENTRY_SIZE];
  unsigned int found = 0;
  JxStatus st = tree->getFirst(&key, data, &found);
  for (; !st && found; st = tree->getNext(&key, data, &found)) {
    CmgEntry e{};
    CmgTree::unpack(data, &e);
    bool copied = false, inserted = false;
    for (CmgChange* c = e.chain; c && !st; c = c->older) {
      if (!inJournal(c)) continue;
      CmgChange* n = cmgCopyChange(c);
      if (!n) {
        st = 1;
        break;
      }
      // The copy stands in the journal record's place, which the journal frees.
      n->flags = static_cast<uint16_t>((c->flags & CMGCHG_INSERT_MODIFIED) | CMGCHG_WRITTEN | CMGCHG_APPLIED);
      n->newer = c->newer;
      n->older = c->older;
      if (c->newer)
        c->newer->older = n;
      else
        e.chain = n;
      if (c->older) c->older->newer = n;
      copied = true;
      inserted = inserted || c->operation == CMGOP_INSERT;
      c = n;
    }
    if (!copied) continue;
    // A row inserted in the transaction is in the database now.
    if (inserted) e.state = CMGROW_INSERTED | CMGROW_BY_DELETE | CMGROW_STORED;
    if (tree->changeData(key, e)) st = 1;
  }
  return st;
}

void cmgJournalKeepFreeTree(CmgTree* tree) {
  if (!tree) return;
  uint32_t key = 0;
  uint8_t data[CmgTree::ENTRY_SIZE];
  unsigned int found = 0;
  for (JxStatus st = tree->getFirst(&key, data, &found); !st && found;
       st = tree->getNext(&key, data, &found)) {
    CmgEntry e{};
    CmgTree::unpack(data, &e);
    relinkChain(e.chain, inJournal, cmgFreeChange);
  }
  delete tree;
}

JxStatus cmgUnlinkJournal(sql_qry* q, bool committed) {
  CmgTree* tree = cmgTreeOf(q);
  if (!tree) return 0;
  uint32_t key = 0;
  uint8_t data[CmgTree::ENTRY_SIZE];
  unsigned int found = 0;
  JxStatus st = tree->getFirst(&key, data, &found);
  for (; !st && found; st = tree->getNext(&key, data, &found)) {
    CmgEntry e{};
    CmgTree::unpack(data, &e);
    bool inserted = false, touched = false;
    CmgChange* head = relinkChain(
        e.chain, [](const CmgChange* c) { return !inJournal(c); },
        [&](CmgChange* c) {
          touched = true;
          inserted = inserted || c->operation == CMGOP_INSERT;
        });
    if (!touched) continue;
    e.chain = head;
    // A row inserted in the transaction is in the database now.
    if (committed && inserted) e.state = CMGROW_INSERTED | CMGROW_BY_DELETE | CMGROW_STORED;
    st = tree->changeData(key, e);
  }
  return st;
}
