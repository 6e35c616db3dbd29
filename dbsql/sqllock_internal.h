// Inside the record locks: the query's set of lock trees, its row-identifier table, and
// what the edit statements and the closes ask of them.
#pragma once

#include "dbsql/sqllock.h"
#include "dbutil/jxarray.h"
#include "dbutil/jxtree.h"

class SqlEditStatement;

// The smallest key of a lock tree, and the longest row identifier a table may have.
const uint16_t SQLLOCK_MIN_KEY = 4;
const uint16_t SQLLOCK_MAX_KEY = 256;

// One tree per table of the query (element t - 1, null until the table's first lock),
// and what the row marked locked is held under in each of them. Deleting the set frees
// the trees; the handles in them are the owner's business (sqlFreeLockTree drops them).
class SqlLockSet : public JxArray {
 public:
  enum { INITIAL_SIZE = 5 };
  ~SqlLockSet() override;
  static SqlLockSet* make();

  JxTree* tree(uint16_t table) const {
    return table >= 1 && table <= getCount() ? static_cast<JxTree*>(at(table - 1)) : nullptr;
  }
  // The table's tree, made with the key length on first use.
  JxStatus makeTree(uint16_t table, uint16_t keyLength, JxTree** out);
  // The key the locked row is held under in table's tree (its key length), or null.
  const uint8_t* rowKey(uint16_t table) const;
  JxStatus setRowKey(uint16_t table, const uint8_t* key);
  void clearRowKeys();
  // Moves the trees out (for the connection's list): the set keeps none.
  JxTree* takeTree(uint16_t index);

  // What the marked row is known by, taken when it is locked: its key columns' values
  // as fetched (every column's when none is a key). A mark whose row number now names
  // another row (rows inserted or deleted in front of it that the mark did not follow)
  // no longer matches. JxStatus.
  JxStatus takeRowCheck(const sql_qry* query);
  bool rowCheckHolds(const sql_qry* query) const;

  uint32_t lockedRow = 0;  // the row marked locked; 0 none

 private:
  SqlLockSet() = default;
  uint8_t** keys_ = nullptr;  // per table: key length + 1 bytes, the last one "in use"
  uint16_t keyCount_ = 0;
  uint8_t* check_ = nullptr;  // the row check: per column its index, length and bytes
  uint32_t checkLength_ = 0;
};

inline SqlLockSet* sqlLockSetOf(const sql_qry* q) { return static_cast<SqlLockSet*>(q->lockTree); }

// A tree's data: the handle, pointer-sized on every build.
inline SQLHSTMT sqlLockHandleOf(const void* data) {
  SQLHSTMT h;
  memcpy(&h, data, sizeof h);
  return h;
}

// The answer of a failed driver call on h: a lock time-out ("S1T00") is an answer of its
// own (no message), anything else SQLLOCK_FAILED with the driver's message.
uint16_t sqlLockDriverFailure(cmg_capabilities* con, SQLHSTMT h);

// The row-identifier table: one entry per table of the FROM clause, looked up on first
// use with SQLSpecialColumns. length 0: the table has none.
struct SqlRowId {
  char name[129];
  uint16_t length;
  int16_t sqlType;
  uint8_t looked;
  uint8_t several;  // the identifier is more than one column (name is the first's)
};
// Table t's entry (looked up when it was not yet). Null on failure.
const SqlRowId* sqlRowIdOf(sql_qry* query, uint16_t table);
void sqlFreeRowIds(sql_qry* query);
// The key length of table t's tree under the settings.
uint16_t sqlLockKeyLength(sql_qry* query, uint16_t table, uint16_t settings);

// The locking SELECT of table t for the current row (sqllock_select.cpp): *answer a
// SqlLockAnswer; on SQLLOCK_LOCKED or SQLLOCK_SEVERAL the row is in the table's tree and
// its key in the set. *added: a new entry was made (a failure later takes it back).
JxStatus sqlLockTable(sql_qry* query, SqlLockSet* set, uint16_t table, uint16_t settings, uint16_t* answer,
                      bool* added);
// Takes an entry made by this attempt back, dropping its handle.
void sqlLockTakeBack(sql_qry* query, SqlLockSet* set, uint16_t table);
// The mark of the locked row no longer stands on its row (SqlLockSet::rowCheckHolds):
// the entries it held are let go (their statements dropped) and the mark cleared.
void sqlLockDropLostMark(sql_qry* query);

// The edit statements' WHERE through a lock (sqllock_write.cpp): when the current row is
// held for table t by an identifier that is not all zero, " WHERE CURRENT OF " the lock
// cursor (one statement per lock) or " WHERE " identifier " = ?" (row identifiers); *used
// tells which. After such a write changed the row, sqlLockAfterWrite lets the lock's
// statement go and keeps the row under an all-zero key.
JxStatus sqlLockWhere(SqlEditStatement* statement, sql_qry* query, uint16_t table, bool* used);
// 2131 when the write of table t would go through a lock whose mark no longer stands on
// its row (what sqlLockWhere refuses), asked before the write's check of the row.
JxStatus sqlLockMarkHolds(sql_qry* query, uint16_t table);
JxStatus sqlLockAfterWrite(sql_qry* query, uint16_t table);

// The view's rows renumbered: a row inserted at `row` (the rows from it move up one) or
// the row deleted there (the rows behind it move down one). The mark of the locked row
// and the trees keyed by row numbers follow their rows; the deleted row's mark and entry
// go. On failure the mark is cleared, so that no write goes through it. JxStatus.
JxStatus sqlLockRenumber(sql_qry* query, uint32_t row, bool inserted);
// The query shows other rows (executed again): the mark of the locked row cleared, and
// the entries kept under row numbers, which now name other rows, let go with their
// statements. The locks held by row identifier stay. JxStatus.
JxStatus sqlLockForgetRows(sql_qry* query);

// The closes: the trees handed to the connection when it keeps position locks, else
// freed with their statements. JxStatus.
JxStatus sqlLockLetGo(sql_qry* query);
// The hand-over: the trees move to the connection's list (under its lock) when it keeps
// position locks, else they are freed (their statements dropped). The set is deleted
// either way on success; on failure it stays with the caller.
JxStatus cmgHandOverLocks(cmg_capabilities* con, SqlLockSet* set, const sql_qry* owner);
// The connection keeps the position locks of its queries until its transaction ends.
bool cmgKeepsPositionLocks(const cmg_capabilities* con);
// The connection's list released without the entry hooks (the logoff's step).
JxStatus cmgReleaseLocksOf(cmg_capabilities* con);
// An entry removed from a tree: its handle cleared first, since a walk still passes the
// marks that removed entries leave. JxStatus.
JxStatus sqlLockRemove(JxTree* tree, const uint8_t* key);
// Drops every handle of a tree other than the owner's own; failures stop it. JxStatus.
JxStatus sqlLockDropHandles(cmg_capabilities* con, JxTree* tree, const sql_qry* owner);
