// Changing the rows of a statement's result: new values put into the current row, a new
// row started at a row number, the changed or new row written, the current row deleted
// or locked, the row's state, and the columns that identify a row in the statements the
// engine builds for its writes.
//
// The editing sequence: fetch to a row (or jxRecNew at a row number up to one past the
// highest row fetched), put values, then jxRecUpdate; or jxRecDelete. A changed row is
// also written when the program moves on (jxFetchNext, jxFetchPrev, jxFetchRandom,
// jxRecFind, jxRecNew) unless auto update is deferred (JXA_MODE_2), which holds it back
// for jxApplyAll; a write refused there refuses the move, and the statement stays on the
// row. A new row is written by the move only under JXA_MODE_3; otherwise the move drops
// a new row that jxRecUpdate did not write. A write the database refuses leaves the
// row's changes pending: the program may correct a value and write again. A write
// refused because another program changed the row (4510) is refused again as long as
// the row differs from what the statement read: jxRecReread gives the change up and
// shows the row as it is now, and a new put then starts from it.
#pragma once

#include "dbapi/jxlib_api.h"

#include <stdint.h>

// Answers of jxRecState.
enum JxRowState {
  JXR_FAILED = 0,
  JXR_NEW = 1,         // a new row, no column changed yet
  JXR_UNCHANGED = 2,   // an existing row without changes
  JXR_CHANGED = 3,     // an existing row with changes not yet written
  JXR_NO_ROW = 4,      // no current row (also right after a delete)
  JXR_NEW_CHANGED = 5  // a new row with changed columns
};

// Answers of jxRecLock besides the statuses of a failed call.
enum JxLockResult {
  JXL_LOCKED = 0,
  JXL_NOT_LOCKED = -6,      // no row was locked (4138)
  JXL_SEVERAL_LOCKED = -7,  // the key matched more than one row (4137)
  JXL_ROW_CHANGED = -8      // the row changed since it was fetched (4136)
};

// The length variable of a bound column that jxPutUsingBindColumns reads: this value
// leaves the column alone; -2 (the NULL indicator of a fetch) puts NULL.
#define JX_PUT_SKIP (-9)
#define JX_PUT_NULL (-2)

#ifdef __cplusplus
extern "C" {
#endif

// Makes column (from 1) a key column (on 1) or removes the mark (any other value). 4139
// for a column that cannot be searched; a column searched only approximately is marked
// with the warning 4161.
JXLIB_API int16_t jxRecSetKey(int16_t hstmt, int16_t column, int16_t on);
// 1 for a key column, 0 for another, -1 on failure.
JXLIB_API int16_t jxRecGetKey(int16_t hstmt, int16_t column);

// New values for column (from 1) of the current row. 4152 without a current row, 4131
// for a column that cannot be changed (the reason in the message), 4103 for a column
// outside the result, 4127 on a statement without result columns. No value (or an
// empty text) puts NULL. Text and bytes of any length are kept whole and written whole
// where the database takes them so (SQLite, which keeps any length; PostgreSQL, which
// refuses a value longer than a sized column with its own message at the write; long
// types such as text, bytea, TEXT everywhere); elsewhere a value longer than the
// column's width is cut to it with the warning -1 (jxColTypeAttr's JXCA_CUT_TO_WIDTH
// says which). A number typed plainly (jxPutChar through a general mask) or put as a
// double, into a decimal column whose scale or integer places do not hold all of its
// digits (or a whole number beyond 32 bits into an integer column of a database that
// keeps what it is given), is put whole and written as its digits, for the database to
// keep what its column holds.
JXLIB_API int16_t jxPutChar(int16_t hstmt, int16_t column, const char* mask, const char* text);
JXLIB_API int16_t jxPutBinary(int16_t hstmt, int16_t column, const void* bytes, int32_t length);
JXLIB_API int16_t jxPutDecimal(int16_t hstmt, int16_t column, int16_t precision, int16_t scale,
                               const unsigned char* value);
JXLIB_API int16_t jxPutDouble(int16_t hstmt, int16_t column, double value);
JXLIB_API int16_t jxPutFloat(int16_t hstmt, int16_t column, float value);
JXLIB_API int16_t jxPutInt(int16_t hstmt, int16_t column, int16_t value);
JXLIB_API int16_t jxPutLong(int16_t hstmt, int16_t column, int32_t value);
JXLIB_API int16_t jxPutNull(int16_t hstmt, int16_t column);
// Puts every bound column's variable into the current row, by its length variable
// (JX_PUT_SKIP, JX_PUT_NULL, or the value's length). 4129 before the first row.
JXLIB_API int16_t jxPutUsingBindColumns(int16_t hstmt);

// Starts a new row at row (1 to the highest row fetched + 1; 4147 otherwise).
JXLIB_API int16_t jxRecNew(int16_t hstmt, int32_t row);
// Writes the changed or new row. 4152 without a current row. A changed row is read
// again by its key columns first, and every column the statement reads compared with its
// value as first read: a row another program changed since the read (any column), or
// deleted, is not overwritten (4510, the change kept; what is compared exactly and what
// a driver gives alike: dbapi/README.md). A new row keeps the key the
// database numbered for it (SQLite, PostgreSQL; elsewhere found again by its values).
JXLIB_API int16_t jxRecUpdate(int16_t hstmt);
// Deletes the current row (a new row never written is only dropped), after the same
// check as jxRecUpdate (4510 for a row changed or gone); afterwards the next jxFetchNext
// lands on the row that took its number.
JXLIB_API int16_t jxRecDelete(int16_t hstmt);
// Reads the current row again from the database by its key columns, as a fetch reads it;
// bound columns get the new values. With a row log (JXF_LOG) the log keeps them as the
// row's; without one, a long value (text or bytes the engine does not keep whole) of a
// scrollable cursor is still read from that cursor, as it was fetched. The row's change
// not yet written, or held back for it, is dropped first. 4152 without a current row,
// while the insert slot is taken, or on a new row not yet written; 4510 when the row is
// gone (its change dropped all the same: it could never be written).
JXLIB_API int16_t jxRecReread(int16_t hstmt);
// Locks the current row within a transaction (4145 outside one): a JxLockResult, or the
// status of a failed call (4162 where locking is not supported).
JXLIB_API int16_t jxRecLock(int16_t hstmt);
// The current row's JxRowState.
JXLIB_API int16_t jxRecState(int16_t hstmt);

#ifdef __cplusplus
}
#endif
