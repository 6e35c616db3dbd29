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
// exactly the rows read, and a statement without result columns is closed for
// re-execution on drivers whose cursors do not survive the end.
#pragma once

#include "dbapi/jxlib_api.h"

#include <stdint.h>

// The connection handle's flags that choose the transaction's mode.
enum JxTransactionFlags { JXT_MODE_MERGED = 0x1000, JXT_MODE_DEFERRED = 0x2000 };

#ifdef __cplusplus
extern "C" {
#endif

// Starts a transaction. 4118 while one is active; 4165 while another call uses the
// connection.
JXLIB_API int16_t jxBeginTran(int16_t hdbc);
// Commits the transaction. 4117 without one. When the database refuses the commit the
// transaction stays active and jxRollback ends it. When even the rollback that follows a
// refused commit fails, the next jxCommit rolls back first and then writes every kept
// change again, never only those the refused try had not reached.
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
// Outside a transaction the connection's bound-columns statements are invalidated after.
JXLIB_API int16_t jxApplyAll(int16_t hstmt);

#ifdef __cplusplus
}
#endif
