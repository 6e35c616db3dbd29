// The statement text of a connection, opening, executing and ending statements, and the
// counts a statement answers.
#include "dbapi/jxstatement.h"

#include "libframe.h"
#include "libhandle.h"
#include "libmessages.h"
#include "libstatement.h"

#include "dbsql/cmgenv.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqlfetch.h"
#include "dbutil/jxmemory.h"

#include <string.h>

namespace {

// The "WorkArounds" value that opens binary columns with a spare byte.
const uint16_t LIB_WA_BINARY_SPARE = 0x0004;
// The one-statement options that free the connection before a statement changing data.
const uint16_t LIB_ONE_FREE_BEFORE_CHANGE = 0x0800 | 0x2000;
// This is one value of the concurrency field, so it is compared after SQLCUR_CONCURRENCY_MASK has
// been applied, not tested as a bit on its own.
const uint16_t LIB_CONCURRENCY_LOCK = 0x0080;

// Each statement that is not a SELECT counts as changing data, whatever it does to the database.
bool changesData(const sql_qry* q) { return (q->flags & SQLQ_NOT_SELECT) != 0; }

// Reads the whole result at once where the cursor or the connection ask for it.
JxStatus readAllWhenAsked(sql_qry* q) {
  cmg_capabilities* con = q->connection;
  bool lockAll = (q->cursorOptions & SQLCUR_CONCURRENCY_MASK) == LIB_CONCURRENCY_LOCK;
  // LIB_A_UNCOMMITTED is set by beforeExecution and cleared when jxCommit or jxRollback ends the
  // transaction, so this reason for reading ahead holds only while such changes are pending.
  bool releaseBusy = (q->cursorOptions & LIB_CURSOR_RELEASE_MASK) == LIB_CURSOR_RELEASE_READ &&
                     (con->flagsA & LIB_A_UNCOMMITTED);
  if (!lockAll && !releaseBusy) return 0;
  if (sqlReadToRowNum(q, LIB_LAST_ROW)) return 1;
  // Set only after the read succeeded; a failed read leaves the query unmarked and fails the
  // execution.
  q->flags |= SQLQ_ALL_READ;
  return 0;
}

// The steps before executing: the before-transaction pass for a statement that changes
// data outside a transaction, and the freeing of the connection that the one-statement
// options ask for (options: the connection's, or the query's cursor word at re-execution).
JxStatus beforeExecution(lib_task* task, sql_qry* q, const lib_handle* self, bool reExecution) {
  cmg_capabilities* con = q->connection;
  if (!libInTransaction(con) && changesData(q) && libBeforeTransactionPass(task, con, self)) return 1;
  if (con->flagsA & CMG_A_ACCESS_CONFLICTS) {
    // A new query takes the connection's options as they are now. A re-executed one goes by its
    // own cursor word, so a later change to the connection does not affect it.
    uint16_t options = reExecution ? q->cursorOptions : cmgGetOneHstmtOptions(con);
    // Both bits must be set: 0x0800 and 0x2000 together make 0x2800, and a word holding just one
    // of them does not free the connection.
    if (changesData(q) && (options & LIB_ONE_FREE_BEFORE_CHANGE) == LIB_ONE_FREE_BEFORE_CHANGE) {
      // The mark outlives this call: SELECTs executed later in the transaction with
      // LIB_CURSOR_RELEASE_READ are then read to the end by readAllWhenAsked.
      if (libInTransaction(con)) con->flagsA |= LIB_A_UNCOMMITTED;
      if (libFreeConnection(task, con, self)) return 1;
    }
  }
  return 0;
}

// The counterpart of beforeExecution, under the same condition. Inside a transaction nothing
// happens here, because the commit or rollback runs its own pass over the statements.
JxStatus afterExecution(lib_task* task, sql_qry* q, const lib_handle* self) {
  cmg_capabilities* con = q->connection;
  if (!libInTransaction(con) && changesData(q)) return libAfterCommitPass(task, con, self);
  return 0;
}

// Executes a new query: 1 on failure (the caller closes the query).
JxStatus executeNew(lib_task* task, sql_qry* q) {
  if (beforeExecution(task, q, nullptr, false)) return 1;
  JxStatus executed = sqlXExecute(q, &q->rowsModified);
  // A SELECT modifies no rows, so its count is set to 0, and reading ahead is part of executing
  // it: a failure there fails the whole execution.
  if (!executed && !changesData(q)) {
    q->rowsModified = 0;
    if (readAllWhenAsked(q)) executed = 1;
  }
  // This pass runs even when the execution failed, and its own failure makes the result 1 as well.
  if (afterExecution(task, q, nullptr)) return 1;
  return executed;
}

// The text to open: the given one, else the connection's statement text; null when
// neither has any. Under the task lock, so that the stored text is not replaced meanwhile.
char* textToOpen(lib_task* task, lib_handle* connection, const char* text) {
  // An empty text counts as none given and falls back to the stored one. The answer is a copy,
  // which the caller frees.
  if (text && text[0]) return ramAllocStr(text);
  LibTaskLock lock(task);
  const char* stored = static_cast<const char*>(connection->owned);
  if (stored && stored[0]) return ramAllocStr(stored);
  return nullptr;
}

// jxExecSQL and jxSQLPrepare.
int16_t openStatement(const char* name, int16_t hdbc, const char* given, bool execute) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  if (libEnter(&task, &thread, LIB_NO_TASK) || !task || !thread) {
    libExit(task, thread);
    return 0;
  }
  int16_t handle = 0;
  lib_handle* connection = nullptr;
  if (libValidate(task, thread, hdbc, LIB_H_CONNECTION, &connection)) {
    libTraceLine(task, "%s (%i, \"%s\")", name, static_cast<int>(hdbc), given ? given : "");
  } else {
    bool memoryShort = false;
    char* text = textToOpen(task, connection, given);
    // A null text has two causes, nothing to open or no memory for the copy. The error list tells
    // them apart, so that a memory error is not followed by a misleading "no statement text".
    if (!text) memoryShort = JxErrorKeeper::getErrorList() && JxErrorKeeper::getErrorList()->hasMemoryError();
    libTraceLine(task, "%s (%i, \"%s\")", name, static_cast<int>(hdbc), text ? text : "");
    cmg_capabilities* con = connection->engine;
    sql_qry* q = nullptr;
    if (!text) {
      if (!memoryShort) libErrorById(LIBMSG_NO_STATEMENT_TEXT);
    } else if (!libOneStatement(con) || libFreeConnection(task, con, nullptr) == 0) {
      // A prepared statement is opened without SQLOPEN_PARSE; jxSQLExecute parses it when it is
      // first executed.
      uint16_t options = execute ? SQLOPEN_PARSE : 0;
      if (task->workArounds & LIB_WA_BINARY_SPARE) options |= SQLOPEN_BINARY_SPARE;
      if (sqlOpen(con, nullptr, text, options, LIB_STMT_AREA, LIB_COLUMN_AREA, &q) == 0 &&
          (!execute || executeNew(task, q) == 0)) {
        // From here the query belongs to the new statement handle. If no handle was made, it is
        // still owned here and is closed below.
        handle = libNewStatement(task, hdbc, connection->engine, q);
      }
      // Covers a failed execution and a failed handle creation, and also an open that failed but
      // still set q.
      if (!handle && q) sqlClose(q);
    }
    ramFree(text);
    libRelease(connection);
  }
  if (handle || execute) {
    libTraceLine(task, "%s returns (%d)", name, static_cast<int>(handle));
    libExit(task, thread);
  } else {
    // A prepare that failed traces its status.
    int16_t status = libExit(task, thread);
    if (libTracingCalls(task)) libTraceReturn(task, thread, name, status);
  }
  return handle;
}

// The copy is made before the lock is taken and the old text freed, so running out of memory
// leaves the old text in place. A null text clears the stored one.
JxStatus setText(lib_task* task, lib_handle* connection, const char* text) {
  char* copy = nullptr;
  if (text && !(copy = ramAllocStr(text))) return 1;
  LibTaskLock lock(task);
  ramFree(connection->owned);
  connection->owned = copy;
  return 0;
}

// A null text appends nothing, but still stores an empty text where there was none.
JxStatus appendText(lib_task* task, lib_handle* connection, const char* text) {
  if (!text) text = "";
  LibTaskLock lock(task);
  if (!connection->owned) {
    connection->owned = ramAllocStr(text);
    return connection->owned ? 0 : 1;
  }
  uint32_t old = static_cast<uint32_t>(strlen(static_cast<char*>(connection->owned)));
  uint32_t add = static_cast<uint32_t>(strlen(text));
  // The resize works on a local pointer, so connection->owned changes only after it succeeded.
  void* grown = connection->owned;
  if (ramResize(&grown, old + add + 1)) return 1;
  // The terminator is copied along: appending " 1" to "SELECT" resizes to 6 + 2 + 1 = 9 bytes and
  // copies 3 bytes to offset 6.
  memcpy(static_cast<char*>(grown) + old, text, add + 1);
  connection->owned = grown;
  return 0;
}

// The shared frame of jxSetSQL and jxAppendSQL. The work runs only on a validated connection,
// which is released afterwards; its own result is dropped, so a failure reaches the caller only
// through the errors recorded during the call.
template <class Work>
int16_t textCall(const char* format, const char* name, int16_t hdbc, const char* text, Work work) {
  return libStatusCall(
      LIB_NO_TASK, name, [&](lib_task* task) { libTraceLine(task, format, static_cast<int>(hdbc), text); },
      [&](lib_task* task, lib_thread* thread) {
        lib_handle* connection = nullptr;
        if (libValidate(task, thread, hdbc, LIB_H_CONNECTION, &connection)) return;
        work(task, connection);
        libRelease(connection);
      });
}

}  // namespace

int16_t jxSetSQL(int16_t hdbc, const char* text) {
  return textCall("jxSetSQL (%i, \"%s\")", "jxSetSQL", hdbc, text,
                  [&](lib_task* task, lib_handle* connection) { setText(task, connection, text); });
}

int16_t jxAppendSQL(int16_t hdbc, const char* text) {
  return textCall("jxAppendSQL (%i, \"%s\")", "jxAppendSQL", hdbc, text,
                  [&](lib_task* task, lib_handle* connection) { appendText(task, connection, text); });
}

int16_t jxExecSQL(int16_t hdbc, const char* text) { return openStatement("jxExecSQL", hdbc, text, true); }

int16_t jxSQLPrepare(int16_t hdbc, const char* text) {
  return openStatement("jxSQLPrepare", hdbc, text, false);
}

// Runs a prepared statement, or runs an executed one again, on the same handle. The statement's
// state is reset only once execution, and any reading ahead, has succeeded.
int16_t jxSQLExecute(int16_t hstmt) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  if (libEnter(&task, &thread, LIB_NO_TASK) || !task || !thread) return libExit(task, thread);
  libTraceLine(task, "jxSQLExecute (%i)", static_cast<int>(hstmt));
  lib_handle* r = nullptr;
  if (libValidate(task, thread, hstmt, LIB_H_STATEMENT | LIB_H_SKIP_TXN_TEST, &r) == 0) {
    if (r->flags & LIB_H_CATALOG) {
      libErrorById(LIBMSG_CATALOG_REFUSED);
    } else {
      sql_qry* q = libQueryOf(r);
      // Parsing happens once; later executions find SQLQ_PARSED set and go straight on.
      if ((q->flags & SQLQ_PARSED) || sqlOpenParse(q) == 0) {
        if (beforeExecution(task, q, r, true) == 0 && sqlXExecute(q, &q->rowsModified) == 0) {
          bool ready = true;
          if (!changesData(q)) {
            q->rowsModified = 0;
            ready = readAllWhenAsked(q) == 0;
          }
          if (ready) {
            r->flags &= static_cast<uint16_t>(~LIB_H_INVALIDATED);
            // The statement stands before its first row again: the value functions refuse to read
            // while LIB_S_NO_ROW is set.
            r->flags |= LIB_S_NO_ROW | LIB_S_BINDING_OPEN;
            lib_stmt_state* s = libStateOf(q);
            s->highestRow = 0;
            s->readOffset = 0;
            s->lastLength = -1;
            afterExecution(task, q, r);
          }
        }
      }
    }
    libReleaseStatement(task, r);
  }
  int16_t status = libExit(task, thread);
  libTraceLine(task, "jxSQLExecute returns (%i)", static_cast<int>(status));
  return status;
}

int16_t jxEndSQL(int16_t hstmt) {
  return libStatusCall(
      LIB_NO_TASK, "jxEndSQL",
      [&](lib_task* task) { libTraceLine(task, "jxEndSQL (%i)", static_cast<int>(hstmt)); },
      [&](lib_task* task, lib_thread* thread) {
        lib_handle* r = nullptr;
        if (libValidate(task, thread, hstmt, LIB_H_STATEMENT | LIB_H_SKIP_TXN_TEST, &r)) return;
        // One lock covers both ending the statement and freeing its handle, as the two Locked
        // functions need.
        LibTaskLock lock(task);
        if (libEndStatementLocked(task, r) == 0) {
          libFreeHandleLocked(task, hstmt);
        } else {
          // The statement could not be ended, so the handle stays and its use mark is cleared;
          // jxEndSQL can be called on it again.
          libSetUse(r, 0);
        }
      });
}

int32_t jxNumModRecs(int16_t hstmt) {
  return libStatementValue("jxNumModRecs", "jxNumModRecs returns (%li)", hstmt, 0,
                           [&](lib_task*, lib_handle* r, int32_t* value) -> JxStatus {
                             if (r->flags & LIB_H_CATALOG) return 1;
                             sql_qry* q = libQueryOf(r);
                             // A zero rowsModified falls back to rowsAffected: 0 and 7 answer 7,
                             // while 3 and 7 answer 3.
                             uint32_t rows = q->rowsModified ? q->rowsModified : q->rowsAffected;
                             *value = static_cast<int32_t>(rows);
                             return 0;
                           });
}

int32_t jxRecNum(int16_t hstmt) {
  return libStatementValue("jxRecNum", "jxRecNum returns (%li)", hstmt, 0,
                           [&](lib_task*, lib_handle* r, int32_t* value) -> JxStatus {
                             sql_qry* q = (r->flags & LIB_H_CATALOG) ? nullptr : libQueryOf(r);
                             if (!q) return 1;
                             uint32_t row = libStatementRow(r);
                             // After jxRecUndo removed a new row, the statement stands in the slot
                             // it left, so the row before it is answered: position 5 gives 4.
                             // Position 0 is kept, since the unsigned count would wrap.
                             if ((r->flags & LIB_S_INSERT_SLOT) && row) --row;
                             *value = static_cast<int32_t>(row);
                             return 0;
                           });
}
