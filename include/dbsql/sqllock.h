// Record locks: before a row of a query is changed the caller may have the database hold
// it for this connection, either by a positioned lock on the query's own cursor or by a
// locking SELECT that reads the row again by its keys. Which rows are held is kept in one
// lock tree per table of the query (a JxTree: key the table's row identifier, at least 4
// bytes, or the row number where the table has none; data the statement handle that
// holds the row, or null). A key of all zero bytes stands for a row held by position.
//
// When a query lets its locks go (closed, or closed for re-execution), a connection that
// keeps position locks until the end of its transaction takes its trees over
// (cmgReleasePositionLocks in cmgenv.h lets them go); otherwise they are freed.
#pragma once

#include "dbsql/sqlquery.h"

// The answer of sqlLockRecord.
enum SqlLockAnswer : uint16_t {
  SQLLOCK_CHANGED = 0,    // the query compares on lock and the row differs: not locked
  SQLLOCK_LOCKED = 1,     // locked, already locked, or a new row
  SQLLOCK_SEVERAL = 2,    // locked, but the key matched more than one row
  SQLLOCK_NO_ROW = 3,     // no current row, or the row no longer exists
  SQLLOCK_FAILED = 4,     // failure: the message is in the thread's error list
  SQLLOCK_TIMED_OUT = 5,  // the database reported a lock time-out ("S1T00")
  SQLLOCK_OFF = 6         // locking is not enabled for the query
};

// The lock settings of a query, from its connection and its lock options (sqlLockSettings;
// the table that maps them is in sqllock.cpp).
enum SqlLockSetting : uint16_t {
  SQLLK_ENABLED = 0x1,        // locking is on
  SQLLK_HOLDLOCK = 0x2,       // "HOLDLOCK" syntax; otherwise "FOR UPDATE OF"
  SQLLK_OPTION_1045 = 0x4,    // the driver locks the cursor's row through option 1045
  SQLLK_ONE_STATEMENT = 0x8,  // one statement per lock: the tree keeps the locking handle
  SQLLK_ROW_IDS = 0x10,       // rows carry the driver's best row identifier
  SQLLK_MARKERS = 0x20,       // values go as "?" markers instead of literals
  SQLLK_SET_POS = 0x40,       // the driver has extended fetch and SQLSetPos
  SQLLK_COMPARE = 0x80,       // the row read under the lock must equal the fetched one
  SQLLK_REREAD = 0x100        // the row is read again once it is locked
};

// The private statement option with which a driver locks the row (its number the value)
// under the cursor.
const SQLUSMALLINT SQLLOCK_OPTION_POSITION = 1045;

extern "C" {

JXSQL04_API uint16_t sqlLockSettings(const sql_qry* query);
// Locks the current row; *code gets a SqlLockAnswer. JxStatus: 1 exactly when the answer
// is SQLLOCK_FAILED. A failed attempt keeps nothing it made; the rows locked before stay.
JXSQL04_API JxStatus sqlLockRecord(sql_qry* query, uint16_t* code);
// The current row checked against the database: 0 for a new row; otherwise the row is
// read again by its keys (0, or 1 with 4510 when it is gone).
JXSQL04_API uint16_t sqlLockChange(sql_qry* query);
// Lets every row go: the statements kept for them are dropped (never the query's own) and
// the trees freed. JxStatus: 1 when a statement could not be dropped (the trees stay for
// another try).
JXSQL04_API JxStatus sqlFreeLockTree(sql_qry* query);
// Rows held in the tree of table (from 1); 0 without one.
JXSQL04_API uint32_t sqlLockCount(sql_qry* query, uint16_t table);
// The statement handle held for key (keyLength bytes, the tree's own length; shorter
// keys are padded with zero bytes) in the tree of table. *found 0 when it is not held.
JXSQL04_API JxStatus sqlLockEntry(sql_qry* query, uint16_t table, const void* key, uint16_t keyLength,
                                  SQLHSTMT* handle, unsigned int* found);

}  // extern "C"
