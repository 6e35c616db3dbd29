// The edit statements' WHERE through a held row: the lock's own cursor ("CURRENT OF")
// where the database holds positioned locks, or the row identifier it is held under;
// a mark that no longer stands on its row refused; and the lock let go once the write
// changed the row.
#include "dbsql/sqlhstmt.h"
#include "dbsql/sqlmessages.h"
#include "sqledit_internal.h"
#include "sqllock_internal.h"

#include <string.h>

namespace {

const uint32_t kCursorName = 80;

bool allZero(const uint8_t* key, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i)
    if (key[i]) return false;
  return true;
}

// The current row's entry in table t's tree: its key (not all zero) and handle.
bool heldEntry(sql_qry* q, uint16_t table, const uint8_t** key, SQLHSTMT* handle) {
  SqlLockSet* set = sqlLockSetOf(q);
  if (!set || !set->lockedRow || set->lockedRow != q->currentRow) return false;
  JxTree* tree = set->tree(table);
  *key = set->rowKey(table);
  if (!tree || !*key || allZero(*key, tree->getKeyLength())) return false;
  // A key that is a row number must be the current row's: a write through another
  // row's lock would change that row.
  if (!(sqlLockSettings(q) & SQLLK_ROW_IDS)) {
    uint32_t row = 0;
    for (int b = 3; b >= 0; --b) row = (row << 8) | (*key)[b];
    if (row != q->currentRow) return false;
  }
  uint8_t data[sizeof(SQLHSTMT)] = {0};
  unsigned int found = 0;
  if (tree->getData(*key, data, &found) || !found) return false;
  *handle = sqlLockHandleOf(data);
  return true;
}

// The mark no longer stands on the row it locked: nothing is written through it, and
// the mark goes.
JxStatus lockLost(sql_qry* q) {
  sqlLockDropLostMark(q);
  if (JxError* e = sqlErrorById(SQLMSG_LOCK_LOST)) *e << static_cast<unsigned long>(q->currentRow);
  return 1;
}

}  // namespace

namespace {

// The WHERE through the lock when the write goes through it (st null: only whether it
// may, the lost mark refused).
JxStatus whereThroughLock(SqlEditStatement* st, sql_qry* q, uint16_t table, bool* used) {
  *used = false;
  const uint8_t* key = nullptr;
  SQLHSTMT handle = nullptr;
  if (!heldEntry(q, table, &key, &handle)) return 0;
  cmg_capabilities* con = q->connection;
  // The lock's own cursor only where the database holds positioned locks: elsewhere the
  // cursor named may not exist on the server (PostgreSQL's driver reads the locking
  // SELECT without one), and the row, held by the transaction, is written by its keys.
  if ((con->flagsB & CMG_B_LOCK_DURATION1) && (con->flagsB & CMG_B_POSITIONED_LOCKS) && handle) {
    if (!sqlLockSetOf(q)->rowCheckHolds(q)) return lockLost(q);
    *used = true;
    if (!st) return 0;
    char name[kCursorName + 1] = "";
    SQLSMALLINT length = 0;
    SQLRETURN rc;
    {
      SqlLock lock(&q->lock);
      rc = SQLGetCursorName(handle, reinterpret_cast<SQLCHAR*>(name), sizeof name, &length);
    }
    if (sqlCheckHstmt(con, handle, rc)) return 1;
    name[kCursorName] = 0;
    return st->append(" WHERE CURRENT OF ") || st->append(name);
  }
  if (!(sqlLockSettings(q) & SQLLK_ROW_IDS)) return 0;
  const SqlRowId* id = sqlRowIdOf(q, table);
  if (!id) return 1;
  if (!id->length) return 0;
  if (!sqlLockSetOf(q)->rowCheckHolds(q)) return lockLost(q);
  const uint16_t length = id->length < SQLLOCK_MAX_KEY ? id->length : SQLLOCK_MAX_KEY;
  *used = true;
  if (!st) return 0;
  return st->append(" WHERE ") || st->append(id->name) || st->append(" = ") ||
         st->appendBinaryMarker(key, length, id->sqlType);
}

}  // namespace

JxStatus sqlLockWhere(SqlEditStatement* st, sql_qry* q, uint16_t table, bool* used) {
  return whereThroughLock(st, q, table, used);
}

JxStatus sqlLockMarkHolds(sql_qry* q, uint16_t table) {
  bool used = false;
  return whereThroughLock(nullptr, q, table, &used);
}

JxStatus sqlLockAfterWrite(sql_qry* q, uint16_t table) {
  const uint8_t* key = nullptr;
  SQLHSTMT handle = nullptr;
  if (!heldEntry(q, table, &key, &handle)) return 0;
  SqlLockSet* set = sqlLockSetOf(q);
  JxTree* tree = set->tree(table);
  unsigned int found = 0;
  if (handle && sqlDropHstmt(q->connection, handle, SQL_DROP)) return 1;
  // The row stays held, known by no identifier any more.
  uint8_t zero[SQLLOCK_MAX_KEY] = {0};
  const void* none = nullptr;
  if (sqlLockRemove(tree, key) || tree->add(zero, &none, &found)) return 1;
  return set->setRowKey(table, zero);
}
