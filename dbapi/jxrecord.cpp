// The rows of a statement's result written through the engine: a new row started at a
// row number, the changed or new row written, the current row deleted, locked or read
// again, and the current row's state.
#include "dbapi/jxedit.h"

#include "libframe.h"
#include "libhandle.h"
#include "libmessages.h"
#include "libstatement.h"
#include "libtransfer.h"
#include "libwrite.h"

#include "dbsql/cmgpending.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqllock.h"

namespace {

// The checks of every record function: 4133 for a catalogue result set, 4127 for a
// statement without result columns. 0 when the call may go on.
JxStatus checkRecord(const lib_handle* r) {
  if (r->flags & LIB_H_CATALOG) {
    libErrorById(LIBMSG_CATALOG_REFUSED);
    return 1;
  }
  if (libQueryOf(r)->flags & SQLQ_NOT_SELECT) {
    libErrorById(LIBMSG_NOT_SELECT);
    return 1;
  }
  return 0;
}

// 4152 without a current row or while the insert slot is taken.
JxStatus checkOnRow(const lib_handle* r) {
  if (checkRecord(r)) return 1;
  if (r->flags & (LIB_S_NO_ROW | LIB_S_INSERT_SLOT)) {
    libErrorById(LIBMSG_NO_CURRENT_ROW);
    return 1;
  }
  return 0;
}

void newRow(lib_task* task, lib_handle* r, int32_t row) {
  if (checkRecord(r)) return;
  sql_qry* q = libQueryOf(r);
  // The changed row the statement leaves for the new one is written first.
  if (libWriteBeforeMove(task, r)) return;
  libConvertPendingNewRow(r);
  lib_stmt_state* s = libStateOf(q);
  if (row < 1 || static_cast<uint32_t>(row) > s->highestRow + 1) {
    if (JxError* e = libErrorById(LIBMSG_NEW_ROW_OUTSIDE))
      *e << static_cast<long>(row) << static_cast<long>(s->highestRow);
    return;
  }
  if (sqlOpenSlot(q, static_cast<uint32_t>(row))) return;
  r->flags = static_cast<uint16_t>((r->flags & ~(LIB_S_NO_ROW | LIB_S_INSERT_SLOT)) | LIB_S_NEW_ROW);
  s->slotRow = 0;
  ++s->highestRow;
}

void updateRow(lib_task* task, lib_handle* r) {
  if (checkOnRow(r)) return;
  // A failed write keeps the change pending and the flags as they were.
  if (libWriteSteps(task, r, LIB_WRITE_ROW)) return;
  r->flags &= static_cast<uint16_t>(~LIB_S_NEW_ROW);
  // The write settled the row as the database holds it: its values are read from column
  // 1 again. Where a read of the row before had left them, a read of an earlier column
  // was refused and one of the same column went on from the old value's length.
  libStartRowValues(task, r);
  libAfterWrite(task, r);
}

void deleteRow(lib_task* task, lib_handle* r) {
  if (checkOnRow(r)) return;
  sql_qry* q = libQueryOf(r);
  const uint32_t row = libCurrentRow(q);
  const bool neverWritten = (r->flags & LIB_S_NEW_ROW) && (q->flags & SQLQ_INSERT_SLOT);
  if (neverWritten) {
    // Only the engine's slot goes: the database never had the row.
    uint32_t count = 0;
    if (sqlDeleteRecord(q, &count)) return;
  } else if (libWriteSteps(task, r, LIB_WRITE_DELETE)) {
    return;
  }
  // The next jxFetchNext lands on the row that took the deleted row's number.
  r->flags = static_cast<uint16_t>((r->flags & ~LIB_S_NEW_ROW) | LIB_S_INSERT_SLOT);
  lib_stmt_state* s = libStateOf(q);
  s->slotRow = row;
  if (s->highestRow) --s->highestRow;
  if (!neverWritten) libAfterWrite(task, r);
}

// The lock of the current row; *result gets the answer the call returns, or is left
// alone when the call's status is the answer. True when *result was set.
bool lockRow(lib_task* task, lib_handle* r, int16_t* result) {
  if (checkRecord(r)) return false;
  sql_qry* q = libQueryOf(r);
  cmg_capabilities* con = q->connection;
  if (!libInTransaction(con)) {
    libErrorById(LIBMSG_LOCK_NEEDS_TRANSACTION);
    return false;
  }
  if (checkOnRow(r)) return false;
  if (libFreeForWrite(task, r)) return false;
  uint16_t answer = SQLLOCK_FAILED;
  // A busy connection is freed by the other statements reading ahead, except with a zero
  // concurrency; a time-out is the database's answer and is not tried again.
  const bool retryBusy = (q->cursorOptions & SQLCUR_CONCURRENCY_MASK) != 0;
  libRetryWhileBusy(task, r, retryBusy, [&] {
    sqlLockRecord(q, &answer);
    return answer == SQLLOCK_FAILED;
  });
  if (answer == SQLLOCK_FAILED) return false;
  r->flags &= static_cast<uint16_t>(~LIB_S_INSERT_SLOT);
  con->flagsA |= LIB_A_UNCOMMITTED;
  switch (answer) {
    case SQLLOCK_LOCKED:
      *result = JXL_LOCKED;
      return true;
    case SQLLOCK_CHANGED:
      libWarningById(LIBMSG_LOCK_ROW_CHANGED);
      *result = JXL_ROW_CHANGED;
      return true;
    case SQLLOCK_SEVERAL:
      libWarningById(LIBMSG_LOCK_SEVERAL);
      *result = JXL_SEVERAL_LOCKED;
      return true;
    case SQLLOCK_NO_ROW:
      libErrorById(LIBMSG_LOCK_NONE);
      *result = JXL_NOT_LOCKED;
      return true;
    case SQLLOCK_OFF:
      libErrorById(LIBMSG_LOCKING_UNSUPPORTED);
      return false;
    case SQLLOCK_TIMED_OUT:
      // Reported once, never tried again: the row is held by another connection.
      if (JxError* e = libErrorById(LIBMSG_DRIVER_ERROR))
        *e << "[S1T00] The database timed out waiting for the lock on the row.";
      return false;
    default:
      return false;
  }
}

// The current row read again from the database by its keys, its change (or the change
// held back for it) dropped first: a change that cannot be written as it stands (another
// program changed the row) makes way for the row as it is now. A new row not yet written
// has nothing to read (4152).
void rereadRow(lib_task* task, lib_handle* r) {
  if (checkOnRow(r)) return;
  if (r->flags & LIB_S_NEW_ROW) {
    libErrorById(LIBMSG_NO_CURRENT_ROW);
    return;
  }
  sql_qry* q = libQueryOf(r);
  // The re-read is a statement of its own on the connection, as a lock's is.
  if (libFreeForWrite(task, r)) return;
  if (cmgUndoRow(q, libCurrentRow(q)) || sqlRereadCurrentRow(q)) return;
  libStartRowValues(task, r);
}

JxStatus rowState(lib_handle* r, int32_t* value) {
  if (checkRecord(r)) return 1;
  if (r->flags & (LIB_S_NO_ROW | LIB_S_INSERT_SLOT)) {
    *value = JXR_NO_ROW;
    return 0;
  }
  sql_qry* q = libQueryOf(r);
  if (r->flags & LIB_S_NEW_ROW) {
    bool changed = false;
    for (uint16_t i = 0; i < q->columnCount; ++i) changed = changed || (q->columns[i]->flags & SQLC_CHANGED);
    *value = changed ? JXR_NEW_CHANGED : JXR_NEW;
    return 0;
  }
  uint32_t isNew = 0, changed = 0;
  if (sqlRowState(q, libCurrentRow(q), &isNew, &changed)) return 1;
  if (isNew)
    *value = changed ? JXR_NEW_CHANGED : JXR_NEW;
  else
    *value = changed ? JXR_CHANGED : JXR_UNCHANGED;
  return 0;
}

}  // namespace

int16_t jxRecNew(int16_t hstmt, int32_t row) {
  return libStatementCall(
      "jxRecNew", hstmt, LIB_H_STATEMENT,
      [&](lib_task* task) {
        libTraceLine(task, "jxRecNew (%i, %li)", static_cast<int>(hstmt), static_cast<long>(row));
      },
      [&](lib_task* task, lib_handle* r) { newRow(task, r, row); });
}

int16_t jxRecUpdate(int16_t hstmt) {
  return libStatementOnlyCall("jxRecUpdate", hstmt,
                              [&](lib_task* task, lib_handle* r) { updateRow(task, r); });
}

int16_t jxRecDelete(int16_t hstmt) {
  return libStatementOnlyCall("jxRecDelete", hstmt,
                              [&](lib_task* task, lib_handle* r) { deleteRow(task, r); });
}

int16_t jxRecReread(int16_t hstmt) {
  return libStatementOnlyCall("jxRecReread", hstmt, [&](lib_task* task, lib_handle* r) { rereadRow(task, r); });
}

int16_t jxRecLock(int16_t hstmt) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  if (libEnter(&task, &thread, LIB_NO_TASK) || !task || !thread) return libExit(task, thread);
  if (libTracingCalls(task)) libTraceFormat(task, "jxRecLock (%i)", static_cast<int>(hstmt));
  int16_t result = 0;
  bool answered = false;
  lib_handle* r = nullptr;
  if (libValidate(task, thread, hstmt, LIB_H_STATEMENT, &r) == 0) {
    answered = lockRow(task, r, &result);
    libReleaseStatement(task, r);
  }
  const int16_t status = libExit(task, thread);
  if (!answered) result = status;
  if (libTracingCalls(task)) libTraceFormat(task, "jxRecLock returns (%i)", static_cast<int>(result));
  return result;
}

int16_t jxRecState(int16_t hstmt) {
  return static_cast<int16_t>(
      libStatementValue("jxRecState", "jxRecState returns (%i)", hstmt, JXR_FAILED,
                        [&](lib_task*, lib_handle* r, int32_t* value) { return rowState(r, value); }));
}
