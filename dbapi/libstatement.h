// Statements inside the library: the bits of a statement's handle record, the state the
// library keeps in front of the engine's query and each of its column records (sqlOpen's
// caller areas), the statement end worker and the passes over a connection's statements
// around a statement that changes data.
#pragma once

#include "libhandle.h"

#include "dbsql/sqlquery.h"

struct mask_info;

// Bits of a statement's lib_handle::flags besides its kind.
enum LibStatementFlags : uint16_t {
  LIB_S_NO_ROW = 0x0008,        // no current row
  LIB_S_BOUND = 0x0010,         // columns bound by the caller
  LIB_S_BINDING_OPEN = 0x0020,  // set at execution, cleared by the first fetch
  LIB_S_INSERT_SLOT = 0x0100,   // the insert slot is taken
  LIB_S_NEW_ROW = 0x0200        // a new row is pending
};

// Bits of the engine connection's property word (cmg_capabilities::flagsA) that only
// the library sets.
const uint32_t LIB_A_UNCOMMITTED = 0x20;  // changes made in the transaction

// The cursor word's kind in which changes are written while moving on.
const uint16_t LIB_CURSOR_KIND_WRITE = 0x20;
const uint16_t LIB_CURSOR_KIND_STATIC = 0x60;
// The cursor word's release bits; with the value 0x2000 a statement's connection is
// freed (its other statements read to their end) before a change is written.
const uint16_t LIB_CURSOR_RELEASE_MASK = 0x3000;
const uint16_t LIB_CURSOR_RELEASE_READ = 0x2000;
// Reading a result to its end.
const uint32_t LIB_LAST_ROW = 2147483647u;

// The state in front of a statement's query. The bound-column fields belong to the
// transfer of values; they are pointers, so the area is sized from this struct.
struct alignas(8) lib_stmt_state {
  uint32_t highestRow;  // the highest row fetched so far
  uint32_t readOffset;  // within the last column read
  int32_t lastLength;   // of the last value read; -1 none yet
  uint16_t lastColumn;  // last column read; the count of bound columns while binding
  uint16_t spare;
  // The deleted row's number while the insert slot is taken after a delete (the engine
  // has no current row then); 0: the engine's current row counts.
  uint32_t slotRow;
};

// The state in front of each column record of a statement's query: the request of the
// column's value transfer (the caller's bound variable, or the buffer of the current
// value call) and the column's compiled mask.
struct alignas(8) lib_column_state {
  void* destination;
  int32_t* lengthPointer;   // the caller's length variable, or null
  mask_info* mask;          // compiled at the first conversion, kept until the statement ends
  char* maskText;           // a bound column's mask (a heap copy), or null
  int32_t maxLength;        // room in the destination without a terminator
  int32_t requestedLength;  // length word of the requested type; 0: the column's
  int16_t requestedType;    // BcvType; 0: the column's own type
  // 1 while mask was compiled from the text maskText holds (none: the general form), so a
  // transfer given maskText itself reuses it without comparing texts; 0 when maskText changes.
  int16_t maskFromBind;
};

const uint16_t LIB_STMT_AREA = static_cast<uint16_t>(sizeof(lib_stmt_state));
const uint16_t LIB_COLUMN_AREA = static_cast<uint16_t>(sizeof(lib_column_state));

inline sql_qry* libQueryOf(const lib_handle* r) { return static_cast<sql_qry*>(r->statement); }
inline lib_stmt_state* libStateOf(sql_qry* q) {
  return reinterpret_cast<lib_stmt_state*>(reinterpret_cast<char*>(q) - q->callerSize);
}
inline lib_column_state* libColumnStateOf(sql_qry_fld* f, uint16_t columnCallerSize) {
  return reinterpret_cast<lib_column_state*>(reinterpret_cast<char*>(f) - columnCallerSize);
}
// The current row as the API counts it: 0 before the first row (the engine's "no row
// yet" after an execution).
inline uint32_t libCurrentRow(const sql_qry* q) { return q->currentRow == 0xFFFFFFFFu ? 0 : q->currentRow; }
// The statement's row number: the deleted row's while the insert slot is taken after a
// delete, else the engine's current row.
inline uint32_t libStatementRow(const lib_handle* r) {
  sql_qry* q = static_cast<sql_qry*>(r->statement);
  const uint32_t slot = libStateOf(q)->slotRow;
  return (r->flags & LIB_S_INSERT_SLOT) && slot ? slot : libCurrentRow(q);
}
// A pending new row that the engine does not keep in a deferred edit is converted
// before the statement moves: the row leaves its slot (the engine drops it at its next
// move) and the highest row fetched drops by one.
void libConvertPendingNewRow(lib_handle* r);
// The statement record made for a new query q of the connection parent: no current row,
// binding open, not in use. 0 when no handle can be had (libHandleShort); q is then the
// caller's to close.
int16_t libNewStatement(lib_task* task, int16_t parent, cmg_capabilities* engine, sql_qry* q);
// A changed or new row that the engine writes when the statement moves on.
inline bool libChangePending(const sql_qry* q) {
  return (q->flags & SQLQ_AUTO_UPDATE) && (q->flags & (SQLQ_ROW_CHANGED | SQLQ_INSERT_SLOT));
}
inline bool libInTransaction(const cmg_capabilities* con) { return con && con->transactionMode != 0; }
inline bool libOneStatement(const cmg_capabilities* con) {
  return con && (con->flagsA & CMG_A_ONE_STATEMENT);
}
// A statement of the task's table that is in use and works over an engine query.
inline bool libIsQueryStatement(const lib_handle* r) {
  return r && (r->flags & LIB_H_IN_USE) && (r->flags & LIB_H_STATEMENT) && !(r->flags & LIB_H_CATALOG) &&
         r->statement;
}

// The statement end worker, under the task lock: frees what the library keeps for the
// statement and closes its query (a catalogue result set through the catalogue end
// hook). 0 when the handle may be freed.
JxStatus libEndStatementLocked(lib_task* task, lib_handle* statement);
// Frees what the library keeps for each column of the query's current result (compiled
// masks, bound columns' mask copies).
void libFreeColumnState(sql_qry* q);
// Ends what every in-use statement of the task holds, at the library's end.
void libEndAllStatements(lib_task* task);

// Directions of the fetch worker.
enum LibFetchDirection { LIB_FETCH_NEXT = 1, LIB_FETCH_PREVIOUS = 2, LIB_FETCH_RANDOM = 3 };

// The end of a catalogue result set: closes the engine's list and frees its description.
typedef JxStatus (*LibCatalogEnd)(lib_task* task, lib_handle* statement);
void libSetCatalogEnd(LibCatalogEnd end);
// The fetch of a catalogue result set (direction: LibFetchDirection, row for random).
typedef void (*LibCatalogFetch)(lib_task* task, lib_handle* statement, LibFetchDirection direction,
                                int32_t row);
void libSetCatalogFetch(LibCatalogFetch fetch);
LibCatalogFetch libCatalogFetch();

// The passes over the statements of a connection around a statement that changes data
// outside a transaction, whose commit follows at once. Before it, where the driver's
// commits close its cursors, a logged statement is cut to the rows read and another read
// to its end (or closed); elsewhere every statement goes on as it was. 1 on failure (the
// engine's errors on the list). Under the task lock taken by the passes themselves; self
// is skipped.
JxStatus libBeforeTransactionPass(lib_task* task, cmg_capabilities* con, const lib_handle* self);
JxStatus libAfterCommitPass(lib_task* task, cmg_capabilities* con, const lib_handle* self);
// The end of a transaction on con, in two halves around the engine's commit or
// rollback: each statement's lock tree freed, bound-columns statements unbound, closed
// for re-execution and invalidated, row-log statements cut to the rows read, others
// kept over the end; when mask shares a bit with the property word, statements without
// result columns are closed for re-execution and invalidated. 1 on failure.
JxStatus libEndTransactionPass(lib_task* task, cmg_capabilities* con, uint32_t mask);
// The after-apply pass: every bound-columns statement of con (self included) unbound,
// closed for re-execution and invalidated.
JxStatus libAfterApplyPass(lib_task* task, cmg_capabilities* con);
// Rows the caller has read, one less while a new row is pending in its slot.
uint32_t libRowsRead(const lib_handle* r);
// Frees a connection whose driver allows one active statement from its other
// statements: each is read to its end into its row log. 4165 (with that statement's
// handle) when one of them is in use; 1 on failure.
JxStatus libFreeConnection(lib_task* task, cmg_capabilities* con, const lib_handle* self);

// Rows each other statement reads ahead to free a busy connection.
const uint32_t LIB_READ_AHEAD_ROWS = 50;
// Reading ahead: every other statement of con that returns columns and has rows left
// to read reads LIB_READ_AHEAD_ROWS more into its row log (a statement that stops short
// is marked all-rows-read). *progress gets the rows read (a cursor let go counts one):
// 0 means that the connection was not freed of anything. 4165 with the handle of a
// statement in use; 1 on failure.
JxStatus libReadAhead(lib_task* task, cmg_capabilities* con, const lib_handle* self, uint32_t* progress);

// A status function on a statement: the handle validated with kinds (LIB_H_STATEMENT,
// perhaps with LIB_H_SKIP_TXN_TEST), work(task, record) adding its errors, the statement
// and its connection released.
template <class TraceCall, class Work>
int16_t libStatementCall(const char* name, int16_t hstmt, uint16_t kinds, TraceCall traceCall, Work work) {
  return libStatusCall(LIB_NO_TASK, name, traceCall, [&](lib_task* task, lib_thread* thread) {
    lib_handle* record = nullptr;
    if (libValidate(task, thread, hstmt, kinds, &record)) return;
    work(task, record);
    libReleaseStatement(task, record);
  });
}

// A status function whose only argument is the statement: its call line "<name> (%i)".
template <class Work>
int16_t libStatementOnlyCall(const char* name, int16_t hstmt, Work work) {
  return libStatementCall(
      name, hstmt, LIB_H_STATEMENT,
      [&](lib_task* task) { libTraceLine(task, "%s (%i)", name, static_cast<int>(hstmt)); }, work);
}

// A value function on a statement: the call line written by traceCall(task), the handle
// validated, get(task, record, &value) answering 0 on success, the return line
// (returnFormat with the value), the exit step. failure when the handle is invalid or
// get fails.
template <class TraceCall, class Get>
int32_t libStatementValueCall(const char* returnFormat, int16_t hstmt, int32_t failure, TraceCall traceCall,
                              Get get) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  if (libEnter(&task, &thread, LIB_NO_TASK) || !task || !thread) {
    libExit(task, thread);
    return failure;
  }
  if (libTracingCalls(task)) traceCall(task);
  int32_t value = failure;
  lib_handle* record = nullptr;
  if (libValidate(task, thread, hstmt, LIB_H_STATEMENT, &record) == 0) {
    if (get(task, record, &value)) value = failure;
    libReleaseStatement(task, record);
  }
  if (libTracingCalls(task)) libTraceFormat(task, returnFormat, static_cast<long>(value));
  libExit(task, thread);
  return value;
}

// libStatementValueCall with the call line "<name> (%i)".
template <class Get>
int32_t libStatementValue(const char* name, const char* returnFormat, int16_t hstmt, int32_t failure,
                          Get get) {
  return libStatementValueCall(
      returnFormat, hstmt, failure,
      [&](lib_task* task) { libTraceFormat(task, "%s (%i)", name, static_cast<int>(hstmt)); }, get);
}
