// Walking a statement's result: the fetch worker behind next, previous and random
// fetches, the fetch options, the row count and the row log's file.
#include "dbapi/jxstatement.h"

#include "libframe.h"
#include "libhandle.h"
#include "libmessages.h"
#include "libstatement.h"
#include "libtransfer.h"
#include "libwrite.h"

#include "dbsql/sqlfetch.h"
#include "dbsql/sqlparam.h"

namespace {

// Row-log modes of jxFetchSetOptions: the log in use, a scrollable cursor, neither.
enum LibLogMode { LIB_MODE_LOG = 1, LIB_MODE_SCROLL = 2, LIB_MODE_NONE = 3 };

const uint16_t LIB_SLOT_FLAGS = LIB_S_INSERT_SLOT | LIB_S_NEW_ROW;

uint16_t cursorKind(const sql_qry* q) { return q->cursorOptions & SQLCUR_KIND_MASK; }
uint16_t concurrency(const sql_qry* q) { return q->cursorOptions & SQLCUR_CONCURRENCY_MASK; }
bool randomEnabled(const sql_qry* q) { return (q->cursorOptions & SQLCUR_RANDOM) != 0; }
bool hasColumns(const sql_qry* q) { return (q->flags & SQLQ_EXECUTED) && !(q->flags & SQLQ_NOT_SELECT); }

// The two slot flags and `slotRow` describe one state, so they are reset together; clearing just
// one would leave a slot row with no flag, or a flag with no row.
void clearSlot(lib_handle* r) {
  r->flags &= static_cast<uint16_t>(~LIB_SLOT_FLAGS);
  libStateOf(libQueryOf(r))->slotRow = 0;
}

// The after-commit pass that closes a move with a pending change outside a transaction:
// false when the move ends here (the pass failed, or the statement was invalidated).
bool afterCommitHolds(lib_task* task, lib_handle* r) {
  if (libAfterCommitPass(task, libQueryOf(r)->connection, r)) return false;
  if (r->flags & LIB_H_INVALIDATED) {
    libErrorById(LIBMSG_INVALIDATED);
    return false;
  }
  return true;
}

// One fetch of a statement over an engine query.
void fetchQuery(lib_task* task, lib_handle* r, LibFetchDirection direction, int32_t row) {
  sql_qry* q = libQueryOf(r);
  cmg_capabilities* con = q->connection;
  lib_stmt_state* s = libStateOf(q);
  if (q->flags & SQLQ_NOT_SELECT) {
    libErrorById(LIBMSG_NOT_SELECT);
    r->flags |= LIB_S_NO_ROW;
    clearSlot(r);
    return;
  }
  // The test needs every concurrency bit set, so a lower concurrency setting may still fetch while
  // the connection has uncommitted changes.
  if (concurrency(q) == SQLCUR_CONCURRENCY_MASK && (con->flagsA & LIB_A_UNCOMMITTED)) {
    libErrorById(LIBMSG_UNCOMMITTED);
    r->flags |= LIB_S_NO_ROW;
    clearSlot(r);
    return;
  }
  // A refused move changes no flag of the statement.
  if (direction != LIB_FETCH_NEXT && !randomEnabled(q)) {
    libErrorById(LIBMSG_NO_RANDOM_FETCH);
    return;
  }
  // A changed row is written before the statement leaves it, or the move is refused.
  if (libWriteBeforeMove(task, r)) return;
  r->flags &= static_cast<uint16_t>(~LIB_S_NO_ROW);
  q->rowsModified = 0;
  if (r->flags & LIB_S_BINDING_OPEN) {
    // When columns are bound, the last one bound must be the result's last column: with 4 columns,
    // stopping at column 3 is refused. The binding stays open after the refusal, so the missing
    // columns can be bound and the fetch repeated. With nothing bound the test is skipped.
    if ((r->flags & LIB_S_BOUND) && s->lastColumn != q->columnCount) {
      libErrorById(LIBMSG_NOT_ALL_BOUND);
      return;
    }
    r->flags &= static_cast<uint16_t>(~LIB_S_BINDING_OPEN);
  }
  // This has to run before `pending` is read, because the conversion can affect what counts as a
  // pending change.
  libConvertPendingNewRow(r);
  const bool pending = libChangePending(q);
  // Kept so that `currentRow` can be put back if the engine fails to write the change during the
  // move.
  const uint32_t remembered = libCurrentRow(q);

  const uint32_t current = libStatementRow(r);
  // Zero means that there is no row to move to. A previous fetch with no current row leaves it at
  // zero.
  uint32_t target = 0;
  bool endOfData = false;
  switch (direction) {
    case LIB_FETCH_NEXT:
      // An insert slot occupies the current position, so the row after it still has that number:
      // from 5 the next fetch reads 5 with a slot and 6 without one.
      target = (r->flags & LIB_S_INSERT_SLOT) ? current : current + 1;
      break;
    case LIB_FETCH_RANDOM:
      // Row numbers are 1-based: 0 and negative numbers name no row.
      target = row > 0 ? static_cast<uint32_t>(row) : 0;
      break;
    case LIB_FETCH_PREVIOUS:
      // Going back from row 1 reports the end of data but keeps the target at 1, so `LIB_S_NO_ROW`
      // is not set and the statement still has its row. From row 4 the target is 3.
      if (current == 1) {
        endOfData = true;
        target = 1;
      } else if (current) {
        target = current - 1;
      }
      break;
  }
  if (target == 0) {
    r->flags |= LIB_S_NO_ROW;
    endOfData = true;
  }
  // With a change pending the end of data is not reported yet: the change is written first, and
  // the message follows the write.
  if (endOfData && !pending) {
    libErrorById(LIBMSG_EOF);
    return;
  }

  // The pending change is written before the statement moves: the connection freed for
  // it first, the passes of a change outside a transaction around it.
  bool passPending = false;
  if (pending) {
    const bool inTransaction = libInTransaction(con);
    if (!inTransaction) {
      // `passPending` records that this pass was made, so that the closing pass after the write is
      // run exactly once on the successful paths.
      if (libBeforeTransactionPass(task, con, r)) return;
      passPending = true;
    }
    if (libFreeForWrite(task, r)) return;
    // Two cases write here explicitly: at the end of data no fetch follows that could carry the
    // write, and a write cursor outside a transaction is written and closed before the fetch.
    // Otherwise `sqlXFetch` writes the change as part of the move.
    if (endOfData || (cursorKind(q) == LIB_CURSOR_KIND_WRITE && !inTransaction)) {
      // A failed write leaves the change pending and the statement where it was.
      if (libWriteChange(task, r, LIB_WRITE_ROW, libRetriesBusy(r))) return;
      r->flags &= static_cast<uint16_t>(~LIB_S_NEW_ROW);
      if (inTransaction) {
        // Inside a transaction this branch is reached just at the end of data; the ordinary move
        // sets the same flag after its fetch.
        con->flagsA |= LIB_A_UNCOMMITTED;
      } else {
        // Cleared before the closing pass, or the check after the fetch would run that pass a
        // second time.
        passPending = false;
        if (!afterCommitHolds(task, r)) return;
      }
      if (endOfData) {
        libErrorById(LIBMSG_EOF);
        return;
      }
    }
  }

  // The engine's write leaves its cursor where it was: the target row is read after it.
  if (sqlXFetch(q, target)) {
    // The engine's flags tell the two failures apart. If the row is still marked as changed or
    // inserted, the write failed and the caller can correct it and try again. If not, the change
    // is already written and it was the read that failed, so the statement loses its row.
    if (pending && (q->flags & (SQLQ_ROW_CHANGED | SQLQ_INSERT_SLOT))) {
      // The change could not be written: it stays pending on the row it belongs to.
      q->currentRow = remembered;
      return;
    }
    r->flags |= LIB_S_NO_ROW;
    clearSlot(r);
    return;
  }
  if (pending && libInTransaction(con)) con->flagsA |= LIB_A_UNCOMMITTED;
  if (passPending && !afterCommitHolds(task, r)) return;
  uint32_t reached = libCurrentRow(q);
  if (reached > s->highestRow) s->highestRow = reached;
  clearSlot(r);
  // The fetch succeeded but ended on another row. A target of 50 that reaches 20 reports the end
  // of data and leaves the statement on a row; one that reaches 0 leaves it without any. In
  // neither case are row values started.
  if (reached != target) {
    if (reached == 0) r->flags |= LIB_S_NO_ROW;
    libErrorById(LIBMSG_EOF);
    return;
  }
  libStartRowValues(task, r);
}

int16_t fetchCall(const char* name, int16_t hstmt, LibFetchDirection direction, int32_t row) {
  return libStatementCall(
      name, hstmt, LIB_H_STATEMENT,
      [&](lib_task* task) {
        if (direction == LIB_FETCH_RANDOM)
          libTraceLine(task, "%s (%i, %li)", name, static_cast<int>(hstmt), static_cast<long>(row));
        else
          libTraceLine(task, "%s (%i)", name, static_cast<int>(hstmt));
      },
      [&](lib_task* task, lib_handle* r) {
        // Catalogue results have no engine query to walk, so they go to the registered catalogue
        // fetch, and are refused when there is none.
        if (!(r->flags & LIB_H_CATALOG)) {
          fetchQuery(task, r, direction, row);
        } else if (LibCatalogFetch fetch = libCatalogFetch()) {
          fetch(task, r, direction, row);
        } else {
          libErrorById(LIBMSG_CATALOG_REFUSED);
        }
      });
}

// The row-log mode jxFetchSetOptions wants for options.
LibLogMode wantedMode(const lib_handle* r, uint32_t options) {
  const sql_qry* q = libQueryOf(r);
  const cmg_capabilities* con = q->connection;
  const bool random = (options & JXF_RANDOM) != 0;
  // The tests below run in order and the first match decides, so an explicit request for the log
  // overrides what the connection and cursor could do.
  if (options & JXF_LOG) return LIB_MODE_LOG;
  if (libOneStatement(con)) {
    if ((con->flagsA & LIB_A_UNCOMMITTED) || cursorKind(q) != LIB_CURSOR_KIND_WRITE ||
        concurrency(q) < SQLCUR_CONCURRENCY_MASK)
      return LIB_MODE_LOG;
  }
  // When a commit or rollback closes cursors, a cursor of another kind than write cannot be relied
  // on for scrolling. A forward fetch on a non-static cursor does without a log; random fetching
  // or a static cursor gets one.
  if ((con->flagsA & (CMG_A_ROLLBACK_CLOSES | CMG_A_COMMIT_CLOSES)) && cursorKind(q) != LIB_CURSOR_KIND_WRITE)
    return !random && cursorKind(q) != LIB_CURSOR_KIND_STATIC ? LIB_MODE_NONE : LIB_MODE_LOG;
  if (random && (con->flagsA & CMG_A_RANDOM_FETCH) && (con->flagsA & CMG_A_COMMIT_CLOSES) &&
      (q->flags & SQLQ_DEFERRED_UPDATE))
    return LIB_MODE_LOG;
  static const LibLogMode table[] = {LIB_MODE_NONE, LIB_MODE_LOG, LIB_MODE_NONE, LIB_MODE_SCROLL};
  // The index adds 1 for random fetching wanted and 2 for a connection that supports it. Random
  // without support gives 1, the log; random with support gives 3, the scrollable cursor; forward
  // gives 0 or 2, neither.
  return table[(random ? 1 : 0) + ((con->flagsA & CMG_A_RANDOM_FETCH) ? 2 : 0)];
}

// A parameter counts as set when it has a value or a bound variable. A statement without
// parameters gives false.
bool paramsUnset(const sql_qry* q) {
  for (uint16_t i = 0; i < q->paramCount; ++i)
    if (!(q->params[i].flags & (SQLP_HAS_VALUE | SQLP_BOUND))) return true;
  return false;
}

void setOptions(lib_handle* r, uint32_t options) {
  if (r->flags & LIB_H_CATALOG) {
    libErrorById(LIBMSG_CATALOG_REFUSED);
    return;
  }
  sql_qry* q = libQueryOf(r);
  if (!(q->flags & SQLQ_EXECUTED)) {
    libErrorById(LIBMSG_NOT_EXECUTED);
    return;
  }
  // The first fetch closes the binding, so options are accepted after execution and before that
  // fetch, with no column bound and the result not yet read to its end.
  if (!(r->flags & LIB_S_BINDING_OPEN) || (r->flags & LIB_S_BOUND) || (q->flags & SQLQ_ALL_READ)) {
    libErrorById(LIBMSG_FETCH_OPTIONS_LATE);
    return;
  }
  LibLogMode inUse = (q->flags & SQLQ_LOGGING)      ? LIB_MODE_LOG
                     : (q->flags & SQLQ_SCROLLABLE) ? LIB_MODE_SCROLL
                                                    : LIB_MODE_NONE;
  LibLogMode wanted = wantedMode(r, options);
  // Saved because the new word is stored before the re-execution, which may be refused or fail;
  // both paths put it back.
  const uint16_t old = q->cursorOptions;
  // All motion and log bits are cleared first, so that exactly one of random or forward and one of
  // row log or log choice is set afterwards.
  uint16_t word = static_cast<uint16_t>(old & ~(SQLCUR_MOTION_MASK | SQLCUR_LOG_CHOICE | SQLCUR_ROW_LOG));
  word |= (options & JXF_RANDOM) ? SQLCUR_RANDOM : SQLCUR_FORWARD;
  word |= (options & JXF_LOG) ? SQLCUR_ROW_LOG : SQLCUR_LOG_CHOICE;
  q->cursorOptions = word;
  // A scrollable cursor has to be opened by executing again, whereas the log can be switched by
  // its flag alone.
  bool reExecute = (inUse == LIB_MODE_LOG || inUse == LIB_MODE_NONE) && wanted == LIB_MODE_SCROLL;
  if (inUse == LIB_MODE_LOG && wanted == LIB_MODE_NONE) q->flags &= ~SQLQ_LOGGING;
  if (inUse != LIB_MODE_LOG && wanted == LIB_MODE_LOG) q->flags |= SQLQ_LOGGING;
  if (!reExecute) return;
  if (paramsUnset(q)) {
    libErrorById(LIBMSG_UNSET_PARAMETERS);
    q->cursorOptions = old;
  } else if (sqlReExecute(q)) {
    q->cursorOptions = old;
  }
}

JxStatus rowCount(lib_handle* r, int32_t* value) {
  if (r->flags & LIB_H_CATALOG) {
    libErrorById(LIBMSG_CATALOG_REFUSED);
    return 1;
  }
  sql_qry* q = libQueryOf(r);
  if (!hasColumns(q)) {
    libErrorById(LIBMSG_NOT_SELECT);
    return 1;
  }
  if (!randomEnabled(q)) {
    libErrorById(LIBMSG_NO_RANDOM_FETCH);
    return 1;
  }
  if (!(q->flags & SQLQ_COUNT_KNOWN)) {
    // Counting may read the whole result up to its last row, which can be slow on a large one. If
    // that still leaves the count unknown, the engine is asked for it directly.
    if (sqlReadToRowNum(q, LIB_LAST_ROW)) return 1;
    if (!(q->flags & SQLQ_COUNT_KNOWN) && sqlResultRowCount(q, &q->rowCount)) return 1;
  }
  uint32_t rows = q->rowCount;
  // A new row is not yet in the engine's count: 10 rows and a new one give 11.
  if (r->flags & LIB_S_NEW_ROW) ++rows;
  *value = static_cast<int32_t>(rows);
  return 0;
}

}  // namespace

int16_t jxFetchNext(int16_t hstmt) { return fetchCall("jxFetchNext", hstmt, LIB_FETCH_NEXT, 0); }
int16_t jxFetchPrev(int16_t hstmt) { return fetchCall("jxFetchPrev", hstmt, LIB_FETCH_PREVIOUS, 0); }
int16_t jxFetchRandom(int16_t hstmt, int32_t row) {
  return fetchCall("jxFetchRandom", hstmt, LIB_FETCH_RANDOM, row);
}

int16_t jxFetchSetOptions(int16_t hstmt, uint32_t options) {
  return libStatementCall(
      "jxFetchSetOptions", hstmt, LIB_H_STATEMENT,
      [&](lib_task* task) {
        libTraceLine(task, "jxFetchSetOptions (%i, %li)", static_cast<int>(hstmt),
                     static_cast<long>(options));
      },
      [&](lib_task*, lib_handle* r) { setOptions(r, options); });
}

int32_t jxFetchGetOptions(int16_t hstmt) {
  // A failed call returns -1, which differs from 0, the answer when neither option is set. The
  // value is rebuilt from the cursor word, so it shows the options chosen, not whether a log is in
  // use.
  return libStatementValue("jxFetchGetOptions", "jxFetchGetOptions returns (%ld)", hstmt, -1,
                           [&](lib_task*, lib_handle* r, int32_t* value) -> JxStatus {
                             if (r->flags & LIB_H_CATALOG) {
                               libErrorById(LIBMSG_CATALOG_REFUSED);
                               return 1;
                             }
                             const sql_qry* q = libQueryOf(r);
                             *value = ((q->cursorOptions & SQLCUR_ROW_LOG) ? JXF_LOG : 0) |
                                      (randomEnabled(q) ? JXF_RANDOM : 0);
                             return 0;
                           });
}

int32_t jxFetchNumRecs(int16_t hstmt) {
  // A failure returns 0, the same as an empty result, so callers tell them apart by the error
  // state.
  return libStatementValue("jxFetchNumRecs", "jxFetchNumRecs returns (%li)", hstmt, 0,
                           [&](lib_task*, lib_handle* r, int32_t* value) { return rowCount(r, value); });
}

int16_t jxFetchLogClose(int16_t hstmt) {
  return libStatementCall(
      "jxFetchLogClose", hstmt, LIB_H_STATEMENT,
      [&](lib_task* task) { libTraceLine(task, "jxFetchLogClose (%i)", static_cast<int>(hstmt)); },
      [&](lib_task*, lib_handle* r) {
        // Unlike the other fetch calls, this one accepts a catalogue result and does nothing,
        // without an error.
        if (r->flags & LIB_H_CATALOG) return;
        sql_qry* q = libQueryOf(r);
        // The log reopens its files by name at its next access.
        if (q->flags & SQLQ_LOGGING) q->rowLog.tmpLoseFocus();
      });
}
