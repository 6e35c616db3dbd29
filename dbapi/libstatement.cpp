// The statement end worker and the passes over a connection's statements: before and
// after a statement that changes data outside a transaction, and the freeing of a
// connection whose driver allows one active statement.
#include "libstatement.h"

#include "libcatalog.h"
#include "libmessages.h"

#include "dbsql/sqlfetch.h"
#include "dbsql/sqlhstmt.h"
#include "dbsql/sqllock.h"
#include "dbutil/jxmemory.h"

namespace {

LibCatalogEnd g_catalogEnd = libCatalogEnd;
LibCatalogFetch g_catalogFetch = libCatalogFetchRow;

// The buffers the library keeps for the statement's columns: compiled masks and the
// bound columns' mask copies (the caller's bound destinations belong to the caller).
void freeColumnState(sql_qry* q) {
  if (!q->columns || q->columnCallerSize < LIB_COLUMN_AREA) return;
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    if (!q->columns[i]) continue;
    lib_column_state* c = libColumnStateOf(q->columns[i], q->columnCallerSize);
    ramFree(c->mask);
    c->mask = nullptr;
    ramFree(c->maskText);
    c->maskText = nullptr;
    c->maskFromBind = 0;
  }
}

// The caller's bindings of the columns are forgotten (the buffers are the caller's):
// binding starts again from column 1 after the next execution.
void unbindColumns(lib_handle* r) {
  sql_qry* q = libQueryOf(r);
  libStateOf(q)->lastColumn = 0;
  if (q->columns && q->columnCallerSize >= LIB_COLUMN_AREA) {
    for (uint16_t i = 0; i < q->columnCount; ++i) {
      if (!q->columns[i]) continue;
      lib_column_state* c = libColumnStateOf(q->columns[i], q->columnCallerSize);
      c->destination = nullptr;
      c->lengthPointer = nullptr;
    }
  }
  r->flags &= static_cast<uint16_t>(~LIB_S_BOUND);
}

// The other statements of con over engine queries, in handle order, under the task lock.
template <class Visit>
JxStatus forEachOther(lib_task* task, cmg_capabilities* con, const lib_handle* self, Visit visit) {
  for (uint16_t h = 1; h < task->slotCount; ++h) {
    lib_handle* r = task->handles[h];
    if (r == self || !libIsQueryStatement(r) || libQueryOf(r)->connection != con) continue;
    if (visit(static_cast<int16_t>(h), r)) return 1;
  }
  return 0;
}

bool hasColumns(const sql_qry* q) { return !(q->flags & SQLQ_NOT_SELECT); }

uint32_t rowsRead(const lib_handle* r) { return libRowsRead(r); }

// The rows a logged statement keeps when its cursor goes: those its caller read and
// those the log holds besides (read ahead, or to count the result).
uint32_t rowsKept(const lib_handle* r) {
  const uint32_t read = rowsRead(r);
  const uint32_t logged = libQueryOf(r)->rowsInLog;
  return logged > read ? logged : read;
}

// A bound-columns statement made to run again: its bindings forgotten, its result closed
// for re-execution, its handle invalidated.
JxStatus invalidateBound(lib_handle* r) {
  unbindColumns(r);
  // The column records go with the result: their masks go first.
  freeColumnState(libQueryOf(r));
  if (sqlCloseForReExecute(libQueryOf(r))) return 1;
  r->flags |= LIB_H_INVALIDATED;
  return 0;
}

// Marks the statement used on behalf of another: 4165 with its handle when it is in use.
JxStatus takeForPass(int16_t handle, lib_handle* r) {
  bool busy = !libTakeIdle(r);
  if (busy) *libErrorById(LIBMSG_HANDLE_BUSY) << static_cast<long>(handle);
  return busy ? 1 : 0;
}

void releaseFromPass(lib_handle* r) { libSetUse(r, 0); }

}  // namespace

void libFreeColumnState(sql_qry* q) { freeColumnState(q); }

void libConvertPendingNewRow(lib_handle* r) {
  sql_qry* q = libQueryOf(r);
  if (!(r->flags & LIB_S_NEW_ROW) || (q->flags & (SQLQ_AUTO_UPDATE | SQLQ_DEFERRED_UPDATE))) return;
  r->flags = static_cast<uint16_t>((r->flags & ~LIB_S_NEW_ROW) | LIB_S_INSERT_SLOT);
  lib_stmt_state* s = libStateOf(q);
  s->slotRow = 0;
  if (s->highestRow) --s->highestRow;
}

uint32_t libRowsRead(const lib_handle* r) {
  uint32_t rows = libStateOf(libQueryOf(r))->highestRow;
  if ((r->flags & LIB_S_NEW_ROW) && rows) --rows;
  return rows;
}

void libSetCatalogEnd(LibCatalogEnd end) { g_catalogEnd = end; }
void libSetCatalogFetch(LibCatalogFetch fetch) { g_catalogFetch = fetch; }
LibCatalogFetch libCatalogFetch() { return g_catalogFetch; }

JxStatus libEndStatementLocked(lib_task* task, lib_handle* r) {
  if (r->flags & LIB_H_CATALOG) {
    if (g_catalogEnd && g_catalogEnd(task, r)) return 1;
    r->statement = nullptr;
    return 0;
  }
  if (sql_qry* q = libQueryOf(r)) {
    freeColumnState(q);
    r->statement = nullptr;
    // A close that fails has freed what it could; the handle goes all the same.
    sqlClose(q);
  }
  return 0;
}

void libEndAllStatements(lib_task* task) {
  LibTaskLock lock(task);
  for (uint16_t h = 1; h < task->slotCount; ++h) {
    lib_handle* r = task->handles[h];
    if (!r || !(r->flags & LIB_H_IN_USE) || !(r->flags & LIB_H_STATEMENT)) continue;
    if (libEndStatementLocked(task, r) == 0) libFreeUnheldLocked(task, static_cast<int16_t>(h));
  }
}

JxStatus libBeforeTransactionPass(lib_task* task, cmg_capabilities* con, const lib_handle* self) {
  LibTaskLock lock(task);
  return forEachOther(task, con, self, [&](int16_t, lib_handle* r) -> JxStatus {
    sql_qry* q = libQueryOf(r);
    // The change commits as it is written: where that commit leaves the driver's cursors
    // open, every other statement goes on as it was, its unread rows still to read.
    if (!(con->flagsA & CMG_A_COMMIT_CLOSES)) return 0;
    // Where it closes them, a logged statement keeps the rows its caller read.
    if (q->flags & SQLQ_LOGGING) return sqlCloseTruncate(q, rowsRead(r));
    if (hasColumns(q)) {
      if (q->flags & (SQLQ_ALL_READ | SQLQ_COUNT_KNOWN)) return 0;
      if (sqlReadToRowNum(q, LIB_LAST_ROW)) return 1;
      q->flags |= SQLQ_ALL_READ;
      return 0;
    }
    if (sqlCloseForReExecute(q)) return 1;
    r->flags |= LIB_H_INVALIDATED;
    return 0;
  });
}

JxStatus libAfterCommitPass(lib_task* task, cmg_capabilities* con, const lib_handle* self) {
  LibTaskLock lock(task);
  return forEachOther(task, con, self, [&](int16_t, lib_handle* r) -> JxStatus {
    if (!(r->flags & LIB_S_BOUND)) return 0;
    return invalidateBound(r);
  });
}

JxStatus libAfterApplyPass(lib_task* task, cmg_capabilities* con) {
  LibTaskLock lock(task);
  return forEachOther(task, con, nullptr, [&](int16_t, lib_handle* r) -> JxStatus {
    if (!(r->flags & LIB_S_BOUND)) return 0;
    return invalidateBound(r);
  });
}

JxStatus libEndTransactionPass(lib_task* task, cmg_capabilities* con, uint32_t mask) {
  LibTaskLock lock(task);
  const bool cursorsClose = (con->flagsA & mask) != 0;
  return forEachOther(task, con, nullptr, [&](int16_t, lib_handle* r) -> JxStatus {
    sql_qry* q = libQueryOf(r);
    if (!hasColumns(q)) {
      if (!cursorsClose) return 0;
      if (sqlCloseForReExecute(q)) return 1;
      r->flags |= LIB_H_INVALIDATED;
      return 0;
    }
    if (sqlFreeLockTree(q)) return 1;
    if (r->flags & LIB_S_BOUND) return invalidateBound(r);
    // The rows read stay reachable in the log, backward and by number: the statement
    // is not invalidated. Where the driver keeps its cursors over the end, so do the
    // rows still to read; where it closes them, fetching past the rows in the log
    // reports the end of the data.
    if (q->flags & SQLQ_LOGGING) return cursorsClose ? sqlCloseTruncate(q, rowsKept(r)) : 0;
    // Kept over the end of the transaction: the query is not read again.
    if (cursorsClose) q->flags |= SQLQ_ALL_READ;
    return 0;
  });
}

int16_t libNewStatement(lib_task* task, int16_t parent, cmg_capabilities* engine, sql_qry* q) {
  const int16_t handle = libAllocHandle(task, LIB_H_STATEMENT);
  if (!handle) {
    libHandleShort();
    return 0;
  }
  LibTaskLock lock(task);
  lib_handle* r = task->handles[handle];
  r->statement = q;
  r->engine = engine;
  r->parent = parent;
  r->flags |= LIB_S_NO_ROW | LIB_S_BINDING_OPEN;
  libSetUse(r, 0);
  libStateOf(q)->lastLength = -1;
  return handle;
}

JxStatus libFreeConnection(lib_task* task, cmg_capabilities* con, const lib_handle* self) {
  LibTaskLock lock(task);
  return forEachOther(task, con, self, [&](int16_t handle, lib_handle* r) -> JxStatus {
    sql_qry* q = libQueryOf(r);
    if (takeForPass(handle, r)) return 1;
    JxStatus st = 0;
    SQLHSTMT* extras[] = {&q->insertHstmt, &q->thirdHstmt};
    for (SQLHSTMT* extra : extras) {
      if (*extra && sqlDropHstmt(con, *extra, SQL_DROP) == 0) *extra = nullptr;
    }
    if (!hasColumns(q)) {
      st = sqlCloseQuery(q);
    } else if ((q->flags & SQLQ_EXECUTED) && !(q->flags & (SQLQ_COUNT_KNOWN | SQLQ_HANDLES_DROPPED))) {
      // A result without a row log cannot be kept: the engine drops its handles and the
      // statement's next fetch reports that the rest of its rows are gone.
      st = sqlReadToRowNum(q, LIB_LAST_ROW);
      if (!st) q->flags |= SQLQ_ALL_READ;
    }
    releaseFromPass(r);
    return st;
  });
}

JxStatus libReadAhead(lib_task* task, cmg_capabilities* con, const lib_handle* self, uint32_t* progress) {
  *progress = 0;
  LibTaskLock lock(task);
  return forEachOther(task, con, self, [&](int16_t handle, lib_handle* r) -> JxStatus {
    sql_qry* q = libQueryOf(r);
    if (!hasColumns(q) || !(q->flags & SQLQ_EXECUTED) ||
        (q->flags & (SQLQ_ALL_READ | SQLQ_COUNT_KNOWN | SQLQ_HANDLES_DROPPED)))
      return 0;
    if (takeForPass(handle, r)) return 1;
    const uint32_t before = q->rowsInLog;
    const uint32_t wanted = before + LIB_READ_AHEAD_ROWS;
    JxStatus st = sqlReadToRowNum(q, wanted);
    if (!st) {
      if (q->rowsInLog > before) *progress += q->rowsInLog - before;
      // A cursor without a log is let go instead of read: that frees the connection too.
      if (q->flags & SQLQ_HANDLES_DROPPED) ++*progress;
      if (q->rowsInLog < wanted) q->flags |= SQLQ_ALL_READ;
    }
    releaseFromPass(r);
    return st;
  });
}
