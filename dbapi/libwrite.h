// Writing a statement's pending row change through the engine, shared by the record
// functions and the fetch worker: the connection freed for the write, the write tried
// again while the connection is busy with another statement, and the passes after it.
#pragma once

#include "libmessages.h"
#include "libstatement.h"

#include "dbsql/cmgdriver.h"

// What a write does with the current row.
enum LibWriteKind { LIB_WRITE_ROW = 1, LIB_WRITE_DELETE = 2 };

// The most times a busy write is tried again, each after a read-ahead that read rows.
const int LIB_MOST_BUSY_RETRIES = 8;

// Frees the connection of r's query for a write: from its other statements when the
// driver allows one active statement; in a transaction with access conflicts and value
// concurrency, also by reading them (or this query) to their end. 1 on failure.
JxStatus libFreeForWrite(lib_task* task, lib_handle* r);
// True when the failure just reported on the thread is a connection busy with another
// statement's results. ODBC 2 has no SQLSTATE of its own for it: drivers answer the
// general error "S1000" with a text that says so.
bool libConnectionBusy();
// Runs attempt() (true when it failed) until it succeeds. A failure on a connection busy
// with another statement makes the other statements read ahead, and attempt runs again
// only while they read rows and at most LIB_MOST_BUSY_RETRIES times; with retryBusy
// false not at all. The busy answers of earlier tries are taken back. 1 on failure.
template <class Attempt>
JxStatus libRetryWhileBusy(lib_task* task, lib_handle* r, bool retryBusy, Attempt attempt) {
  const uint32_t keep = libErrorCount();
  for (int retries = 0;; ++retries) {
    cmgTakeLastDriverState();
    if (!attempt()) {
      libTakeBackErrors(keep);
      return 0;
    }
    if (!retryBusy || retries >= LIB_MOST_BUSY_RETRIES || !libConnectionBusy()) return 1;
    uint32_t progress = 0;
    if (libReadAhead(task, libQueryOf(r)->connection, r, &progress)) return 1;
    // Nothing was read: the connection is busy for another reason, and trying again
    // would give the same answer.
    if (!progress) return 1;
    libTakeBackErrors(keep);
  }
}
// Writes the pending new or changed row (LIB_WRITE_ROW) or deletes the current row. A
// busy connection makes the other statements read ahead and the write is tried again,
// only while the read-ahead read rows and at most LIB_MOST_BUSY_RETRIES times; with
// retryBusy false not at all. A failed write keeps the change pending and its message
// on the list; the busy answers of earlier tries are taken back. 1 on failure.
JxStatus libWriteChange(lib_task* task, lib_handle* r, LibWriteKind kind, bool retryBusy);
// Whether a busy write of r's query may be tried again: not with a zero concurrency in
// a transaction.
bool libRetriesBusy(const lib_handle* r);
// Steps 1 to 3 of a write: the before-transaction pass outside a transaction, the
// connection freed, the write. 1 on failure.
JxStatus libWriteSteps(lib_task* task, lib_handle* r, LibWriteKind kind);
// After a successful write: in a transaction the connection is marked as having
// uncommitted changes; outside one the after-commit pass runs. 1 on failure.
JxStatus libAfterWrite(lib_task* task, lib_handle* r);
// Before the statement moves on (a fetch, a find, a new row): a changed row that the
// engine would drop at the move (auto update neither on nor deferred) is written as
// jxRecUpdate writes it. 1 when the write failed: the move is refused, the change
// stays pending with its message, and the statement stays on its row.
JxStatus libWriteBeforeMove(lib_task* task, lib_handle* r);
