// Inside the connection manager: the call bracket, lock guards, record helpers and the
// seam through which a new record is connected.
#pragma once

#include "dbsql/cmgenv.h"
#include "dbsql/sqlmessages.h"
#include "sqllockrank_internal.h"

// Brackets an exported operation with the entry and leave hooks.
class CmgCall {
 public:
  explicit CmgCall(cmgInfo* env) : env_(env), refused_(sqlEnterHook(env) != 0) {}
  ~CmgCall() {
    if (!refused_) sqlLeaveHook(env_);
  }
  bool refused() const { return refused_; }

 private:
  cmgInfo* env_;
  bool refused_;
};

class CmgLock {
 public:
  explicit CmgLock(JxSemaphore* s) : s_(s) { sqlRankLock(s_); }
  ~CmgLock() { sqlRankUnlock(s_); }
  CmgLock(const CmgLock&) = delete;
  CmgLock& operator=(const CmgLock&) = delete;

 private:
  JxSemaphore* s_;
};

// Connects a new record (its owner and logon name set) with the connection string and
// the prompt flags: on success its handles, data-source name, user id, flags and option
// defaults are set. JxStatus.
typedef JxStatus (*CmgConnector)(cmg_capabilities* con, const char* connectString, uint16_t promptFlags);
// Installs a connector and answers the one it replaces (null restores the driver's).
CmgConnector cmgSetConnector(CmgConnector connector);
// The driver connection through the driver manager.
JxStatus cmgDriverConnect(cmg_capabilities* con, const char* connectString, uint16_t promptFlags);

// Reads what the manager needs of a connected driver into the record (names, user,
// limits, identifier rules, file pattern, database) and sets the option defaults.
JxStatus cmgDescribeDriver(cmg_capabilities* con, SQLHDBC hdbc, const char* connectString);

// A zeroed record with its locks, owned by env but not in its list; null on failure.
cmg_capabilities* cmgNewRecord(cmgInfo* env);
// Frees everything the record owns, then the record (not unlinked here).
void cmgFreeRecord(cmg_capabilities* con);
// Logs the calling task off; forced (at termination) the record is freed whoever holds
// it and failures of the cache file or the disconnect do not stop it.
JxStatus cmgLogoffRecord(cmg_capabilities* con, bool forced);
// Option defaults of a freshly profiled connection.
void cmgSetOptionDefaults(cmg_capabilities* con);
// The environment's entry for a data source (ignoring case), or null.
const CmgDataSource* cmgFindSource(const cmgInfo* env, const char* name);

// The caller's bit in the holder and current sets.
inline uint64_t cmgTaskBit(const cmgInfo* env) { return uint64_t(1) << (env->taskNumber & 63); }

// "No <what> was given to <where>."; answers 1.
JxStatus cmgMissing(const char* what, const char* where);
// The value of "KEY=" in a connection string (keyword given in upper case, found at the
// start or after a ";", in any case), without blanks round it and without enclosing
// braces. 0 with out empty when absent; 1 when out cannot grow.
JxStatus cmgKeywordValue(const char* text, const char* keyword, JxString* out);
// The display name (information item 1).
JxStatus cmgDisplayName(const cmg_capabilities* con, JxString* out);
// A decimal number between min and max (blanks round it, one sign); false, with no
// message, for anything else.
bool cmgParseNumber(const char* text, long min, long max, long* out);
// A database that retries its busy statements without end (SQLite), or waits for another
// transaction's lock until it ends (PostgreSQL), gets a bound: the data source's
// "JxBusyTimeout" in milliseconds (unset: 5000; 0 leaves the database's own wait),
// unless it already waits less. Each of SQLite's driver's tries waits a part of it (see
// cmgBusyConnectItem). Then a statement that still finds the database or the row held
// fails with the driver's text. JxStatus.
JxStatus cmgBoundBusyWaits(cmg_capabilities* con, SQLHDBC hdbc);
// A driver that tries busy statements again on its own for as long as a connect keyword
// says is connected once more, with the keyword that keeps it within the busy bound
// (cmgBusyConnectItem) added to the string it was connected with or put in place of the
// caller's. A connection the driver prompted for is not given to it: the prompt's answers
// would be lost. completed (size bytes) and *length get the new completed string;
// *connected turns false when the second connect fails. JxStatus.
JxStatus cmgBoundDriverRetries(cmg_capabilities* con, SQLHDBC hdbc, const JxString& connectedWith, char* completed,
                               SQLSMALLINT size, SQLSMALLINT* length, bool* connected);
// What the connection takes from the database's own name (SQLite, PostgreSQL): how the
// number it gives a new row's column is read back (numberedKeys, else
// CMG_NUMBERED_UNKNOWN), the pseudo column that identifies a row where the driver names
// no row identifier (pseudoRowId) and the values read as text (readsAsText).
void cmgDbmsTraits(cmg_capabilities* con, SQLHDBC hdbc);
// The connect keyword and value that keep the driver's own tries of a statement within
// the busy bound, for a connection made with the completed string: *keyword null when
// the string already has them, the bound is 0, or the database is not one that needs
// them. JxStatus (2110 for a "JxBusyTimeout" that is no number).
JxStatus cmgBusyConnectItem(SQLHDBC hdbc, const char* completed, const char** keyword, const char** value);
// The flags B of a "jxLockingSyntax": "HOLDLOCK", "FOR UPDATE OF" (none: the column list
// follows), "FOR UPDATE" or "NONE", without case. Unset, the database's own name
// decides (PostgreSQL bare "FOR UPDATE", SQLite "NONE", any other "FOR UPDATE OF");
// any other text fails with a message that names the setting and the text. JxStatus.
JxStatus cmgLockingSyntaxFlags(const cmg_capabilities* con, const char* setting, SQLHDBC hdbc,
                               uint32_t* flags);
// Whether the database behind hdbc holds positioned locks (a row that SQLSetPos locks
// under the cursor, and a locking SELECT's cursor named in "WHERE CURRENT OF"): the data
// source's "JxPositionedLocks" (not 0: yes); unset, the database's own name decides,
// and a database the profile's table does not name has none. A setting that is no
// number fails with 2110. JxStatus.
JxStatus cmgPositionedLocks(const cmg_capabilities* con, SQLHDBC hdbc, bool* hold);
// The driver profile's types and literals freed.
void cmgFreeProfile(cmg_capabilities* con);
// The statement map freed (its handles are not touched).
void sqlFreeStatementMap(cmg_capabilities* con);
// Copies text into a caller's buffer of size bytes; 2109 when it does not fit.
JxStatus cmgCopyOut(const char* what, const char* text, char* buffer, uint32_t size);

// Characters of names under the run-time's current multi-byte code page: the length of
// the character at p (2 for a lead byte and its trail byte, else 1); the first c, or the
// first place part stands, at a character's start (a trail byte never matches); names
// upper-cased in place with double-byte characters left alone.
size_t cmgCharLength(const char* p);
const char* cmgFindChar(const char* text, char c);
const char* cmgFindText(const char* text, const char* part);
void cmgUpperName(char* name);

// The database switch for a caller that holds the connection lock (cmgChangeQualifier
// without the lock's taking and keeping). JxStatus.
JxStatus cmgSwitchDatabaseLocked(cmg_capabilities* con, const char* name);
// Closes every query of the record for its logoff (transaction mode 12292 meanwhile): 0
// when none is left; on a failing close the queries not closed stay with the record and
// the answer is 1, with the former mode back, except that at termination an open
// transaction is left in mode 1.
JxStatus cmgCloseQueries(cmg_capabilities* con, bool terminating);

// Frees the environment's listing cursor (cmgNames, cmgConnections, cmgGetFunctions).
void cmgFreeListing(cmgInfo* env);

// Reports a driver call's result: 0 for success (with information, the driver's
// warnings are added and the environment's CMG_LAST_INFO set), else 1 after the
// driver's errors were added: 4 with the driver's native code, 4535 without one,
// warnings as 4536; the text is the SQLSTATE, ": " and the driver's message.
JxStatus cmgDriverResult(cmgInfo* env, SQLHDBC hdbc, SQLHSTMT hstmt, SQLRETURN rc);
