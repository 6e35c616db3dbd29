// Inside the layer: the held-back changes as the edit, fetch and close code use them.
#pragma once

#include "dbsql/cmgpending.h"
#include "dbsql/sqledit.h"

// The query's tree, or null while it holds nothing.
inline CmgTree* cmgTreeOf(const sql_qry* q) { return static_cast<CmgTree*>(q->pendingTree); }

// The query shows its view without a row log: a scrollable cursor, whose rows the tree
// maps, with the values of the changes kept in the chains (written ones too).
inline bool cmgViewWithoutLog(const sql_qry* q) {
  return !(q->flags & SQLQ_LOGGING) && (q->flags & SQLQ_SCROLLABLE);
}
// Without a row log, a new row past the end of the view goes right behind its last row
// (the count is asked for when not yet known).
JxStatus cmgViewEnd(sql_qry* query, uint32_t* row);
// Where view row comes from without a row log: *base the cursor's row, *onlyHere the row
// is held only in the tree (an inserted row) and is not fetched.
JxStatus cmgViewPlace(sql_qry* query, uint32_t row, uint32_t* base, bool* onlyHere);
// The tree's values of row put into the column buffers (every column NULL first when
// whole); a value over 255 bytes gets a buffer of its own.
JxStatus cmgPutViewValues(sql_qry* query, uint32_t row, bool whole);
// One value of a change record into its column (a value over 255 bytes whole in a
// buffer of its own).
JxStatus cmgPutValue(sql_qry_fld* column, const CmgColumnValue* value);
// Whether the tree gives column (1-based) of row its value.
bool cmgViewHasValue(sql_qry* query, uint32_t row, uint16_t column);

// A held-back change of row recorded (kind 32): an update of the changed columns with
// their values before the edit, or a new row with every column. The row log already
// holds the row's new version.
JxStatus cmgRecordHeld(sql_qry* query, uint16_t operation, uint32_t row);
// A change written at once (kind 16) or written from held-back changes (kind 32768)
// followed in the tree: the row's held-back records folded (freed), later rows moved by
// an insertion or a deletion. Nothing to do while the query holds no tree.
JxStatus cmgFollowWritten(sql_qry* query, uint16_t operation, uint32_t row, uint16_t kind);

// View row `row` taken out of the tree: later rows move up by one, and the row behind
// it keeps its base row (an entry is added for it when it had none). The removed
// entry's chain is the caller's.
JxStatus cmgRemoveViewRow(CmgTree* tree, uint32_t row);

// The current row's edit held back (the flush under deferred auto update): its new
// version logged, then recorded; a failure takes the log's change back and leaves the
// edit waiting.
JxStatus cmgHoldEdit(sql_qry* query);
// Before row is written or deleted: its held-back changes give the changed columns their
// values from before the changes as original values (the key condition finds the row
// the database has) and mark them changed. *heldInsert: the row is a held-back new row,
// which the database does not have.
JxStatus cmgTakeHeldValues(sql_qry* query, uint32_t row, bool* heldInsert);
// A held-back new row that is written: 1 when row is one.
bool cmgIsHeldInsert(sql_qry* query, uint32_t row);
// A held-back new row dropped: out of the tree and the row log, the counts lowered.
JxStatus cmgDropHeldInsert(sql_qry* query, uint32_t row);
// Which columns' values a change record keeps.
enum CmgValueChoice { CMGVAL_EVERY, CMGVAL_CHANGED, CMGVAL_CHANGED_OR_KEY, CMGVAL_KEYS };
// Private copies of the chosen columns' values, now or before the edit (prior), in
// column order; nothing is kept on failure.
JxStatus cmgCopyValues(sql_qry* query, CmgValueChoice choice, bool prior, CmgColumnValue** out, uint16_t* count);

// A query without a row log that reads forward only: its rows cannot be read again.
bool cmgForwardWithoutLog(const sql_qry* query);
// The current row's buffers of such a query, kept aside while other rows' values pass
// through its columns (a commit's writes, cmgApplyAll). Keep adds the query to the chain
// *kept (nothing for any other query; 1 when memory is short); put back gives every
// query of the chain its values, edit, current row and count of rows read again and
// frees the chain.
struct CmgRowBuffers;
JxStatus cmgRowBuffersKeep(sql_qry* query, CmgRowBuffers** kept);
void cmgRowBuffersPutBack(CmgRowBuffers* kept);
// The query's current row, kept aside in the chain, read afresh meanwhile (its held-back
// changes given up): the columns' values now replace what was kept, without an edit.
void cmgRowBuffersRetake(CmgRowBuffers* kept, sql_qry* query);

// The tree and its chains freed.
void cmgFreePending(sql_qry* query);

// Row read afresh into the columns (sqlRereadCurrentRow), kept by a view without a row
// log as a written change of every column it holds whole: its cursor still shows the
// row as first read. Nothing for any other query.
JxStatus cmgKeepRowRead(sql_qry* query, uint32_t row);

// The current row's edit dropped where nothing writes or holds it: every changed column
// gets the value it had before the edit back (the aggregates follow), so that the row
// shows as it is. JxStatus.
JxStatus cmgPutBackOriginals(sql_qry* query);
