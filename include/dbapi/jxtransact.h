// Transactions of a connection, its isolation level, and the changes a statement holds
// back while auto update is deferred.
//
// A transaction starts in mode 3 (each change written at once, taken back by the
// rollback). The connection handle's flags 0x1000 and 0x2000 would choose modes 6 and 1
// (changes kept and written at commit); nothing in the library sets them yet.
//
// At the end of a transaction, by commit or rollback, the connection's statements are
// brought into line: a statement with bound columns is invalidated (its next fetch gives
// 4151 until jxSQLExecute runs it again from row 1), a statement with a row log keeps
// the rows read (and, where the driver's cursors survive the end, the rows still to
// read), and a statement without result columns is closed for re-execution on drivers
// whose cursors do not survive the end. After a rollback every other statement stands
// on the row it stood on, with the values the database holds: found again by its key
// columns (else by its values), wherever the rows the transaction added or deleted
// before it had put it, so that a put and jxRecUpdate write that row. One whose row
// cannot be found again (added in the transaction, its key changed in it, or behind a
// forward-only cursor without a row log) has no current row: puts are refused with 4152
// and the next fetch starts again from the first row. A pending new row and every
// change not yet written are gone.
#pragma once

#include "dbapi/jxlib_api.h"

#include <stdint.h>

// The connection handle's flags that choose the transaction's mode.
enum JxTransactionFlags { JXT_MODE_MERGED = 0x1000, JXT_MODE_DEFERRED = 0x2000 };

#ifdef __cplusplus
extern "C" {
#endif

// Starts a transaction. 4118 while one is active (but for the one a commit's driver
// left open, which it takes over); 4165 while another call uses the connection.
JXLIB_API int16_t jxBeginTran(int16_t hdbc);
// Commits the transaction. 4117 without one.
// When the database refuses the commit, it rolls the transaction back and the transaction
// stays active here: a transaction of this library (mode 3, changes written at once)
// then answers every further jxCommit with 2125 until jxRollback has taken its changes
// back from the statements too; after jxRollback the work can be done again. (Modes 6
// and 1, which keep the changes until the commit, would write them all again at the next
// jxCommit; when even the rollback after a refused commit fails, that jxCommit first
// rolls back.)
// Once the database has committed, jxCommit answers 0: a step after the commit that fails
// is told by warnings (jxWarning; jxErrMsg gives 2128, "The transaction was committed",
// and the failures), never as a failure, so a caller that retries failed commits never
// does the work twice. When the driver stays in manual commit after it, a new
// transaction is open (warning 2129): what runs next is in it, and the program's next
// jxBeginTran takes it over (answering 0), so that its jxCommit or jxRollback ends it
// with that work.
JXLIB_API int16_t jxCommit(int16_t hdbc);
// Rolls the transaction back. 4117 without one.
JXLIB_API int16_t jxRollback(int16_t hdbc);
// Sets the ODBC isolation level (SQL_TXN_*). Refused with 4118 while a transaction is
// active: the program's pending work is never committed on its behalf. A level the
// driver refuses gives the driver's message and leaves the level as it was.
JXLIB_API int16_t jxSetIsolationLevel(int16_t hdbc, int16_t level);

// Undoes the held-back change of the current row. 4133 on a catalogue result set, 4127
// on a statement without result columns, 4152 without a current row.
JXLIB_API int16_t jxRecUndo(int16_t hstmt);
// Undoes every held-back change of the statement; 4155 unless auto update is deferred.
JXLIB_API int16_t jxUndoAll(int16_t hstmt);
// Writes every held-back change of the statement; 4155 unless auto update is deferred.
// A row another program changed or deleted since the statement read it is refused: the
// other rows are written, and 4510 reports the refusal once with the refused rows'
// changes still held back (a fetch shows them). The next jxApplyAll gives those changes
// up and reads their rows afresh (as jxRecReread does), then writes the rest. A new row
// is never given up so: a failed insert, as a row the database refuses otherwise, stays
// held back and is reported beside the refusals (each row's messages; the refusal's last,
// so that the status is 4510 when a row was refused as changed), and the rows after it
// are written all the same; it is tried again next time.
// jxNumModRecs answers the rows written. Outside a transaction the connection's
// bound-columns statements are invalidated after any row was written.
JXLIB_API int16_t jxApplyAll(int16_t hstmt);

#ifdef __cplusplus
}
#endif
