// Transactions of a connection and its isolation level: starting, committing and rolling
// back, with the connection's statements brought into line at the end; and the changes a
// statement holds back under deferred auto update, undone or applied.
#include "dbapi/jxtransact.h"

#include "libframe.h"
#include "libhandle.h"
#include "libmessages.h"
#include "librollback.h"
#include "libstatement.h"
#include "libtransfer.h"

#include "dbsql/cmgdriveropt.h"
#include "dbsql/cmgenv.h"
#include "dbsql/cmgpending.h"
#include "dbsql/cmgtran.h"
#include "dbsql/sqledit.h"

namespace {

// Statements without result columns are closed at a commit where the driver's commits
// close cursors; at the commit that an isolation change makes, where its commits or its
// rollbacks do.
const uint32_t LIB_COMMIT_MASK = CMG_A_COMMIT_CLOSES;
const uint32_t LIB_ISOLATION_MASK = CMG_A_COMMIT_CLOSES | CMG_A_ROLLBACK_CLOSES;

// A status function that works on a connection alone: the handle validated, refused with
// 4165 while another call uses it, work(connection handle's record) adding its errors.
template <class TraceCall, class Work>
int16_t transactionCall(const char* name, int16_t hdbc, TraceCall traceCall, Work work) {
  return libStatusCall(LIB_NO_TASK, name, traceCall, [&](lib_task* task, lib_thread* thread) {
    lib_handle* record = nullptr;
    if (libValidate(task, thread, hdbc, LIB_H_CONNECTION, &record)) return;
    long users = libConnectionUsers(task, hdbc);
    if (users != 1)
      *libErrorById(LIBMSG_HANDLE_BUSY) << static_cast<long>(hdbc);
    else
      work(task, record);
    libRelease(record);
  });
}

// A connection handle's flag: the transaction open now was not begun by the program.
// The driver stayed in manual commit after the last commit, so whatever ran since is in
// a transaction that only a commit or a rollback ends; jxBeginTran takes it over.
const uint16_t LIB_C_LEFT_OPEN = 0x0400;

uint16_t modeOf(const lib_handle* connection) {
  if (connection->flags & JXT_MODE_MERGED) return CMGTX_MERGED;
  if (connection->flags & JXT_MODE_DEFERRED) return CMGTX_DEFERRED;
  return CMGTX_WRITTEN_ASKED;
}

// The end of a transaction by commit: the statements brought into line, the position
// locks let go, the commit. 1 on failure; a commit the database refuses leaves the
// transaction active.
JxStatus endTransaction(lib_task* task, cmg_capabilities* con, uint32_t mask) {
  if (libEndTransactionPass(task, con, mask)) return 1;
  if (cmgReleasePositionLocks(con)) return 1;
  if (cmgCommit(con)) return 1;
  con->flagsA &= ~LIB_A_UNCOMMITTED;
  return 0;
}

// The rollback leaves every query before its first row: each statement stands on its
// row again afterwards, found by its values (the rows the transaction added or deleted
// before it moved it), so that it shows what the database holds and a put reaches the
// row it names.
JxStatus rollback(lib_task* task, cmg_capabilities* con) {
  if (cmgReleasePositionLocks(con)) return 1;
  LibRowNotes rows;
  rows.take(task, con);
  if (cmgRollback(con)) return 1;
  con->flagsA &= ~LIB_A_UNCOMMITTED;
  const JxStatus st = libEndTransactionPass(task, con, CMG_A_ROLLBACK_CLOSES);
  rows.standAgain(task, con);
  return st;
}

void setIsolation(lib_task* task, cmg_capabilities* con, int16_t level) {
  // Never the program's pending work committed on its behalf.
  if (libInTransaction(con)) {
    libErrorById(LIBMSG_ACTIVE_TRANSACTION);
    return;
  }
  if (cmgStartTransaction(con, CMGTX_WRITTEN_ASKED)) return;
  if (endTransaction(task, con, LIB_ISOLATION_MASK)) {
    // No transaction of the library's own is left open behind the failure.
    if (libInTransaction(con)) rollback(task, con);
    return;
  }
  cmgSetIsolationLevel(con, static_cast<uint16_t>(level));
}

// The checks every pending-change function makes; needDeferred adds 4155. 0 when the
// statement may go on.
JxStatus checkPending(const lib_handle* r, bool needDeferred) {
  if (r->flags & LIB_H_CATALOG) {
    libErrorById(LIBMSG_CATALOG_REFUSED);
    return 1;
  }
  const sql_qry* q = libQueryOf(r);
  if (q->flags & SQLQ_NOT_SELECT) {
    libErrorById(LIBMSG_NOT_SELECT);
    return 1;
  }
  if (needDeferred && !(q->flags & SQLQ_DEFERRED_UPDATE)) {
    libErrorById(LIBMSG_NOT_DEFERRED);
    return 1;
  }
  return 0;
}

void undoRow(lib_handle* r) {
  if (checkPending(r, false)) return;
  if (r->flags & (LIB_S_NO_ROW | LIB_S_INSERT_SLOT)) {
    libErrorById(LIBMSG_NO_CURRENT_ROW);
    return;
  }
  sql_qry* q = libQueryOf(r);
  const uint32_t row = libCurrentRow(q);
  uint32_t newRow = 0, changed = 0;
  if (sqlRowState(q, row, &newRow, &changed) || cmgUndoRow(q, row)) return;
  if (!newRow) return;
  // The undone new row leaves its slot: the next fetch lands on the row after it.
  r->flags = static_cast<uint16_t>((r->flags & ~LIB_S_NEW_ROW) | LIB_S_INSERT_SLOT);
  lib_stmt_state* s = libStateOf(q);
  s->slotRow = 0;
  if (s->highestRow) --s->highestRow;
}

void undoAll(lib_handle* r) {
  if (checkPending(r, true)) return;
  r->flags &= static_cast<uint16_t>(~LIB_S_NEW_ROW);
  cmgUndoAll(libQueryOf(r));
}

void applyAll(lib_task* task, lib_handle* r) {
  if (checkPending(r, true)) return;
  sql_qry* q = libQueryOf(r);
  cmg_capabilities* con = q->connection;
  if (!libInTransaction(con) && libBeforeTransactionPass(task, con, r)) return;
  // Rows written before a refusal or a failure stand: outside a transaction, committed.
  const JxStatus applied = cmgApplyAll(q);
  // The rows written were settled as the database holds them, the current one too: its
  // values are read from column 1 again.
  if (!(r->flags & (LIB_S_BOUND | LIB_S_NO_ROW))) libStartRowValues(task, r);
  if (applied && !q->rowsModified) return;
  if (!libInTransaction(con)) libAfterApplyPass(task, con);
}

template <class Work>
int16_t transactionCall(const char* name, int16_t hdbc, Work work) {
  return transactionCall(
      name, hdbc, [&](lib_task* task) { libTraceLine(task, "%s (%i)", name, static_cast<int>(hdbc)); }, work);
}

}  // namespace

int16_t jxBeginTran(int16_t hdbc) {
  return transactionCall("jxBeginTran", hdbc, [&](lib_task*, lib_handle* record) {
    if (record->flags & LIB_C_LEFT_OPEN) {
      // The transaction the driver left open becomes the program's, in the mode it has.
      record->flags &= static_cast<uint16_t>(~LIB_C_LEFT_OPEN);
      return;
    }
    if (libInTransaction(record->engine))
      libErrorById(LIBMSG_ACTIVE_TRANSACTION);
    else
      cmgStartTransaction(record->engine, modeOf(record));
  });
}

int16_t jxCommit(int16_t hdbc) {
  return transactionCall("jxCommit", hdbc, [&](lib_task* task, lib_handle* record) {
    if (!libInTransaction(record->engine)) {
      libErrorById(LIBMSG_NO_TRANSACTION);
      return;
    }
    record->flags &= static_cast<uint16_t>(~LIB_C_LEFT_OPEN);
    // Committed, and still in a transaction: the driver stayed in manual commit.
    if (endTransaction(task, record->engine, LIB_COMMIT_MASK) == 0 && libInTransaction(record->engine))
      record->flags |= LIB_C_LEFT_OPEN;
  });
}

int16_t jxRollback(int16_t hdbc) {
  return transactionCall("jxRollback", hdbc, [&](lib_task* task, lib_handle* record) {
    if (!libInTransaction(record->engine)) {
      libErrorById(LIBMSG_NO_TRANSACTION);
      return;
    }
    // A transaction the rollback fails to end is the program's to end.
    record->flags &= static_cast<uint16_t>(~LIB_C_LEFT_OPEN);
    rollback(task, record->engine);
  });
}

int16_t jxSetIsolationLevel(int16_t hdbc, int16_t level) {
  return transactionCall(
      "jxSetIsolationLevel", hdbc,
      [&](lib_task* task) {
        libTraceLine(task, "jxSetIsolationLevel (%i, %i)", static_cast<int>(hdbc), static_cast<int>(level));
      },
      [&](lib_task* task, lib_handle* record) { setIsolation(task, record->engine, level); });
}

int16_t jxRecUndo(int16_t hstmt) {
  return libStatementOnlyCall("jxRecUndo", hstmt, [&](lib_task*, lib_handle* r) { undoRow(r); });
}

int16_t jxUndoAll(int16_t hstmt) {
  return libStatementOnlyCall("jxUndoAll", hstmt, [&](lib_task*, lib_handle* r) { undoAll(r); });
}

int16_t jxApplyAll(int16_t hstmt) {
  return libStatementOnlyCall("jxApplyAll", hstmt, [&](lib_task* task, lib_handle* r) { applyAll(task, r); });
}
