// The environment and connection manager: one environment record per user of the
// database library, the data sources of the driver manager, the connection records
// with their sharing between tasks, their options and their information items.
//
// Locks: the environment lock guards the connection list and the environment's
// options; each connection lock guards its record's options and handles. The
// environment lock is always taken before a connection lock.
#pragma once

#include "dbsql/sqlengine.h"

// The lock options of a connection (cmgSetLockOptions). Either lock mode turns record
// locking on for the queries opened afterwards (sqllock.h).
enum CmgLockOptions : uint16_t {
  CMG_LOCK_COMPARE = 0x1,  // mode 1: a row read under its lock must equal the fetched one
  CMG_LOCK_REREAD = 0x2,   // mode 2: a locked row is read again from the database
  // While a transaction is open, the locks of a query that lets them go (closed, or
  // closed for re-execution) are kept by the connection until cmgReleasePositionLocks,
  // which the end of the transaction calls.
  CMG_LOCK_KEEP_POSITION = 0x4
};

// Exported with C names.
extern "C" {

// Environment.
// The new record, or null with the message on the thread's list.
JXSQL04_API cmgInfo* cmgInit(uint16_t callerFlags);
// Closes every connection's queries, logs each connection off (forced) and frees the
// environment. A query that fails to close stops it with 1: its connection keeps
// transaction mode 1 and the queries not yet closed.
JXSQL04_API JxStatus cmgTerm(cmgInfo* env);
JXSQL04_API void cmgSetDllPrefix(cmgInfo* env, const char prefix[2]);
JXSQL04_API void cmgSetLoginTimeout(cmgInfo* env, uint32_t seconds);
JXSQL04_API uint32_t cmgGetLoginTimeout(cmgInfo* env);
// The abort check of long reads (CmgAbortCheck): with CMG_ABORT_ASK the row log asks
// the user-abort test at every 32nd row.
JXSQL04_API void cmgSetAbortCheck(cmgInfo* env, uint16_t check);

// Connections.
// A record shared with another task (prompt flag 1) or a new record connected with the
// connection string (kept whole, however long). logonName null or empty: "LOGN=" of
// the connection string, else none. Null on failure.
JXSQL04_API cmg_capabilities* cmgLogon(cmgInfo* env, const char* logonName, const char* connectString,
                                       uint16_t promptFlags);
// A record around a connection the program opened itself: connection number 1, an
// empty logon name. The handle stays the program's: logoff does not disconnect it.
JXSQL04_API cmg_capabilities* cmgLogonWithODBCHdbc(cmgInfo* env, SQLHDBC hdbc);
// Connects an existing record through the driver.
JXSQL04_API JxStatus cmgConnect(cmg_capabilities* con, const char* connectString, uint16_t promptFlags);
// Clears the calling task's bits; once no task holds the record any more its queries
// are closed and it is disconnected and freed (a query that fails to close keeps the
// record, with its other queries, and answers 1).
JXSQL04_API JxStatus cmgLogoff(cmg_capabilities* con);
JXSQL04_API void cmgSetCurrent(cmgInfo* env, cmg_capabilities* con);
JXSQL04_API cmg_capabilities* cmgGetCurrent(cmgInfo* env);
// The record that the text names (CmgFindMode), or null.
JXSQL04_API cmg_capabilities* cmgConFromString(cmgInfo* env, uint16_t mode, const char* text);

// No connection dialog is offered: each answers 1 with message 2103.
JXSQL04_API JxStatus cmgDlgClearOptions(cmgInfo* env);
JXSQL04_API JxStatus cmgDlgSetOptions(cmgInfo* env, const char* options);
JXSQL04_API JxStatus cmgDlgBox(cmgInfo* env, HWND parent);
JXSQL04_API void cmgProcessEsc(cmg_capabilities* con, uint16_t value);

// Options, under the connection lock.
JXSQL04_API JxStatus cmgSetQueryTimeout(cmg_capabilities* con, uint32_t seconds);
JXSQL04_API uint32_t cmgGetQueryTimeout(cmg_capabilities* con);
JXSQL04_API JxStatus cmgSetMaxRows(cmg_capabilities* con, uint32_t rows);
JXSQL04_API JxStatus cmgGetMaxRows(cmg_capabilities* con, uint32_t* rows);
// The lock options word (CmgLockOptions): queries copy bits 0 and 1 at open.
JXSQL04_API JxStatus cmgSetLockOptions(cmg_capabilities* con, uint16_t options);
JXSQL04_API uint16_t cmgGetLockOptions(cmg_capabilities* con);
// Drops every statement that holds a position lock handed to the connection and frees
// the list (nothing to do without one). JxStatus: 1 when a drop failed; the list then
// stays for another try.
JXSQL04_API JxStatus cmgReleasePositionLocks(cmg_capabilities* con);
JXSQL04_API JxStatus cmgSetAutoUpdate(cmg_capabilities* con, uint16_t autoUpdate);
JXSQL04_API uint16_t cmgGetAutoUpdate(cmg_capabilities* con);
// Bits 0-6 of the cursor options word; the other bits are kept.
JXSQL04_API JxStatus cmgSetCursorOptions(cmg_capabilities* con, uint16_t options);
JXSQL04_API uint16_t cmgGetCursorOptions(cmg_capabilities* con);
// Bits 7-13 of the same word; the other bits are kept.
JXSQL04_API JxStatus cmgSetOneHstmtOptions(cmg_capabilities* con, uint16_t options);
JXSQL04_API uint16_t cmgGetOneHstmtOptions(cmg_capabilities* con);
// CmgTableCaching. Modes 1 and 2 make a cache file when there is none; 3 deletes a
// temporary one.
JXSQL04_API JxStatus cmgSetTableCaching(cmg_capabilities* con, uint16_t mode);
JXSQL04_API uint16_t cmgGetTableCaching(cmg_capabilities* con);
// A named file (opened, or created when missing) or, for null or an empty name, a new
// temporary file.
JXSQL04_API JxStatus cmgSetTableCacheFile(cmg_capabilities* con, const char* name);
// The file name, or an empty text, into buffer (size bytes, terminator included).
JXSQL04_API JxStatus cmgGetTableCacheFile(cmg_capabilities* con, char* buffer, uint32_t size);

// Information items (CmgInfoItem) as text into buffer (size bytes). Items 10 to 13 take
// the caller's name from the buffer and write the result over it. A null connection
// answers as a file driver does.
JXSQL04_API JxStatus cmgGetInfo(cmg_capabilities* con, uint16_t item, char* buffer, uint32_t size);

// Makes name the connection's current database on drivers that switch databases by
// statement (kind CMG_DB_SS marks itself so): "USE " and the name, bare when it is a
// plain name, else between the identifier quotes with those inside doubled (2112 on a
// driver without a quote character), under the statement lock with every query of the
// connection held. Nothing is sent for an empty name or the current one. The
// connection lock is taken: on 0 it stays held for the caller, who releases it
// (con->lock->unlock()); on failure it is released. Null connection: 2107, no lock.
JXSQL04_API JxStatus cmgChangeQualifier(cmg_capabilities* con, const char* name);

// Sets information item 6 (database; file drivers: current drive) or 7 (default owner;
// file drivers: current directory) from text, under the connection lock. Item 6 of a
// driver that switches by statement goes through cmgChangeQualifier; ".." there
// switches back to the database the driver names as current. A driver without owner
// names gets text emptied for item 7. A null connection changes the drive or directory
// only. Any other item, a null text, one too long, or a place that does not exist: a
// message and 1, with database, owners and directory as they were.
JXSQL04_API JxStatus cmgSetInfo(cmg_capabilities* con, uint16_t item, char* text);

// Name comparisons: exact, and ignoring case. Negative, 0 or positive.
JXSQL04_API short cmgCompare(const char* a, const char* b);
JXSQL04_API short cmgCompareCi(const char* a, const char* b);
// The first place in text where the upper-case pattern stands, ignoring the case of the
// text's letters; null when it is not there.
JXSQL04_API const char* cmgFindCi(const char* text, const char* pattern);

}  // extern "C"
