// The rows a connection's statements stand on, noted before its rollback by the values
// that identify them and found again afterwards.
#include "librollback.h"

#include "libmessages.h"
#include "libtransfer.h"

#include "dbsql/cmgtran.h"
#include "dbsql/sqlfetch.h"
#include "dbutil/jxmemory.h"

#include <string.h>

namespace {

// A value longer than this is not compared: the row is told apart by its other columns.
const int32_t kMostCompared = 255;

// One column's value as noted: its length (negative for NULL) and up to kMostCompared
// bytes of it.
struct NotedValue {
  uint16_t column;
  int32_t length;
  uint8_t bytes[kMostCompared];
};

// The value column f shows now, or had before the live edit changed it: its bytes and
// length; false when it cannot be compared (a long value, or one the buffer cut).
bool valueOf(const sql_qry_fld* f, bool beforeEdit, const uint8_t** bytes, int32_t* length) {
  if (beforeEdit && f->originalValue) {
    memcpy(length, f->originalValue, 4);
    *bytes = f->originalValue + 4;
    if (*length < 0) return true;
    return *length <= kMostCompared;
  }
  *length = f->valueLength;
  *bytes = f->value;
  if (*length < 0) return true;
  return !f->longValue && *length <= kMostCompared && static_cast<uint32_t>(*length) <= f->bufferSize;
}

bool isStatementOf(const lib_handle* r, const cmg_capabilities* con) {
  return libIsQueryStatement(r) && libQueryOf(r)->connection == con && !(libQueryOf(r)->flags & SQLQ_NOT_SELECT);
}

}  // namespace

struct LibRowNotes::Note {
  int16_t handle;
  sql_qry* query;
  uint32_t row;    // 0: none
  uint32_t moves;  // how far the rollback can move it (cmgTransactionMoves)
  uint16_t valueCount;
  NotedValue* values;  // ramAlloc'd, valueCount of them
};

namespace {

// The identity of the row q stands on: the key columns when every one can be compared,
// else every column that can be. False when nothing can be (or memory fails).
bool noteIdentity(sql_qry* q, LibRowNotes::Note* n) {
  if (!q->columns || !q->columnCount || libCurrentRow(q) == 0) return false;
  bool keys = false, keysComparable = true;
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    const sql_qry_fld* f = q->columns[i];
    if (!f || !(f->flags & SQLC_KEY)) continue;
    keys = true;
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    if (!valueOf(f, true, &bytes, &length)) keysComparable = false;
  }
  const bool byKeys = keys && keysComparable;
  n->values = static_cast<NotedValue*>(ramAlloc(q->columnCount * sizeof(NotedValue)));
  if (!n->values) return false;
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    const sql_qry_fld* f = q->columns[i];
    if (!f || (byKeys && !(f->flags & SQLC_KEY))) continue;
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    if (!valueOf(f, true, &bytes, &length)) continue;
    NotedValue& v = n->values[n->valueCount++];
    v.column = i;
    v.length = length;
    if (length > 0) memcpy(v.bytes, bytes, static_cast<uint32_t>(length));
  }
  return n->valueCount != 0;
}

// Whether the row q stands on now holds the noted values.
bool holdsNoted(const sql_qry* q, const LibRowNotes::Note& n) {
  for (uint16_t k = 0; k < n.valueCount; ++k) {
    const NotedValue& v = n.values[k];
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    if (v.column >= q->columnCount || !q->columns[v.column]) return false;
    if (!valueOf(q->columns[v.column], false, &bytes, &length)) return false;
    if ((length < 0) != (v.length < 0)) return false;
    if (length < 0) continue;
    if (length != v.length || (length && memcmp(bytes, v.bytes, static_cast<uint32_t>(length)) != 0)) return false;
  }
  return true;
}

// Makes q stand on row when it can; true when it does.
bool standOn(sql_qry* q, uint32_t row) { return sqlXFetch(q, row) == 0 && libCurrentRow(q) == row; }

// The noted row, looked for from its old number outward as far as the rows the
// transaction added and deleted can have moved it: the log's journal counts them; a view
// without a log is searched as far as the rows the statement has read besides. 0 when
// not found.
uint32_t findNoted(sql_qry* q, const lib_stmt_state* s, const LibRowNotes::Note& n) {
  uint32_t span = n.moves;
  if (!(q->flags & SQLQ_LOGGING) && s->highestRow > span) span = s->highestRow;
  for (uint32_t d = 0; d <= span; ++d) {
    if (d < n.row && standOn(q, n.row - d) && holdsNoted(q, n)) return n.row - d;
    if (d && standOn(q, n.row + d) && holdsNoted(q, n)) return n.row + d;
  }
  return 0;
}

}  // namespace

LibRowNotes::~LibRowNotes() {
  for (uint32_t i = 0; i < count_; ++i) ramFree(notes_[i].values);
  ramFree(notes_);
}

void LibRowNotes::take(lib_task* task, cmg_capabilities* con) {
  LibTaskLock lock(task);
  uint32_t wanted = 0;
  for (uint16_t h = 1; h < task->slotCount; ++h)
    if (isStatementOf(task->handles[h], con)) ++wanted;
  if (!wanted) return;
  const uint32_t keep = libErrorCount();
  notes_ = static_cast<Note*>(ramAllocZ(wanted * sizeof(Note)));
  if (!notes_) {
    // Without notes every statement is left without a current row: nothing is lost.
    libTakeBackErrors(keep);
    return;
  }
  for (uint16_t h = 1; h < task->slotCount && count_ < wanted; ++h) {
    lib_handle* r = task->handles[h];
    if (!isStatementOf(r, con)) continue;
    Note& n = notes_[count_++];
    n.handle = static_cast<int16_t>(h);
    n.query = libQueryOf(r);
    const bool onRow = !(r->flags & (LIB_S_NO_ROW | LIB_S_INSERT_SLOT | LIB_S_NEW_ROW | LIB_H_INVALIDATED));
    if (onRow && noteIdentity(n.query, &n)) n.row = libCurrentRow(n.query);
    n.moves = cmgTransactionMoves(n.query);
  }
  libTakeBackErrors(keep);
}

void LibRowNotes::standAgain(lib_task* task, cmg_capabilities* con) {
  LibTaskLock lock(task);
  for (uint16_t h = 1; h < task->slotCount; ++h) {
    lib_handle* r = task->handles[h];
    if (!isStatementOf(r, con)) continue;
    sql_qry* q = libQueryOf(r);
    lib_stmt_state* s = libStateOf(q);
    // The engine dropped the slot of a new row never written.
    if (r->flags & LIB_S_NEW_ROW) {
      r->flags &= static_cast<uint16_t>(~LIB_S_NEW_ROW);
      if (s->highestRow) --s->highestRow;
    }
    r->flags = static_cast<uint16_t>((r->flags & ~LIB_S_INSERT_SLOT) | LIB_S_NO_ROW);
    s->slotRow = 0;
    const Note* n = nullptr;
    for (uint32_t i = 0; i < count_ && !n; ++i)
      if (notes_[i].handle == static_cast<int16_t>(h) && notes_[i].query == q) n = &notes_[i];
    if (!n || !n->row || (r->flags & LIB_H_INVALIDATED) || !(q->flags & (SQLQ_LOGGING | SQLQ_SCROLLABLE))) continue;
    // The rollback succeeded whatever these reads answer: a row that cannot be found
    // leaves the statement without one, and says nothing.
    const uint32_t keep = libErrorCount();
    const uint32_t found = findNoted(q, s, *n);
    libTakeBackErrors(keep);
    if (!found) {
      // Not standing on a row that looked like it: the next fetch starts again.
      q->currentRow = 0;
      continue;
    }
    r->flags &= static_cast<uint16_t>(~LIB_S_NO_ROW);
    if (found > s->highestRow) s->highestRow = found;
    libStartRowValues(task, r);
  }
}
