// Record locks: the settings that say how a query locks, the set of lock trees, locking
// the current row (by position on the query's cursor, else by a locking SELECT per
// table), checking it against the database again, and letting the locks go.
#include "dbsql/cmgdriver.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlhstmt.h"
#include "dbutil/jxmemory.h"
#include "sqledit_internal.h"
#include "sqllock_internal.h"
#include "sqlodbc_internal.h"

#include <string.h>

#include <initializer_list>

namespace {

// The driver capability byte's bit that announces locking through option 1045.
const uint8_t kDriverBitOption1045 = 0x04;

// Where each lock setting comes from: a query flag (its lock options, copied from the
// connection at open), a bit of the connection's flag words A or B, or of the driver
// capability byte. A setting holds when any of its sources is set and, for those marked
// `all`, every one of them.
struct SettingSource {
  uint16_t setting;
  uint32_t queryFlags;
  uint32_t flagsA;
  uint32_t flagsB;
  uint8_t driverBits;
  bool all;
};
const SettingSource kSettings[] = {
    // Locking is on with either lock mode of the connection's lock options.
    {SQLLK_ENABLED, SQLQ_LOCK_OPTION1 | SQLQ_LOCK_OPTION2, 0, 0, 0, false},
    // Lock mode 1 compares the row read under the lock with the fetched one.
    {SQLLK_COMPARE, SQLQ_LOCK_OPTION1, 0, 0, 0, false},
    // Lock mode 2 reads the row again once it is locked.
    {SQLLK_REREAD, SQLQ_LOCK_OPTION2, 0, 0, 0, false},
    // The driver profile's locking syntax: "HOLDLOCK" after the table name.
    {SQLLK_HOLDLOCK, 0, 0, CMG_B_HOLDLOCK, 0, false},
    // Locking duration 1: each lock keeps its own statement open until it is let go.
    {SQLLK_ONE_STATEMENT, 0, 0, CMG_B_LOCK_DURATION1, 0, false},
    // Fast special columns: rows are known by the driver's best row identifier.
    {SQLLK_ROW_IDS, 0, CMG_A_FAST_SPECIAL, 0, 0, false},
    // SQLSetParam exists: values go as markers.
    {SQLLK_MARKERS, 0, CMG_A_SET_PARAM, 0, 0, false},
    // Absolute fetches and SQLSetPos: the cursor can be brought to a row and lock it.
    {SQLLK_SET_POS, 0, CMG_A_RANDOM_FETCH, CMG_B_SET_POS, 0, true},
    // Bit 2 of the driver capability byte: the driver locks the row under the cursor
    // when option 1045 is set to its number.
    {SQLLK_OPTION_1045, 0, 0, 0, kDriverBitOption1045, false},
};

bool hasCurrentRow(const sql_qry* q) { return q->currentRow != 0 && q->currentRow != kNoRow; }

uint16_t fail(uint16_t number) {
  sqlErrorById(number);
  return SQLLOCK_FAILED;
}

// The query's cursor brought to (or already standing on) the current row: a scrollable
// cursor moves there (its bound values saved and restored round the move); another one
// stands there when the row is the last one it read.
bool cursorOnRow(const sql_qry* q) {
  if (!q->hstmt || (q->flags & SQLQ_HANDLES_DROPPED)) return false;
  if (q->flags & SQLQ_SCROLLABLE) return true;
  if (q->logCursorAhead) return false;
  const uint32_t last = (q->flags & SQLQ_LOGGING) ? q->rowsInLog : q->rowsFetched;
  return q->currentRow == last;
}

// Locks the row under the query's own cursor; the tree of every table gets the
// all-zero key (the cursor's handle is the query's: the tree keeps none).
uint16_t lockByPosition(sql_qry* q, SqlLockSet* set, uint16_t settings) {
  cmg_capabilities* con = q->connection;
  SQLRETURN rc;
  if (q->flags & SQLQ_SCROLLABLE) {
    SqlBoundValues values(q);
    if (values.failed()) return SQLLOCK_FAILED;
    SQLULEN got = 0;
    SQLUSMALLINT status[1] = {0};
    SqlLock lock(&q->lock);
    rc = SQLExtendedFetch(q->hstmt, SQL_FETCH_ABSOLUTE, static_cast<SQLLEN>(q->currentRow), &got, status);
    values.restore();
    if (rc == SQL_NO_DATA_FOUND) return SQLLOCK_NO_ROW;
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return sqlLockDriverFailure(con, q->hstmt);
  }
  {
    SqlLock lock(&q->lock);
    rc = (settings & SQLLK_OPTION_1045)
             ? SQLSetStmtOption(q->hstmt, SQLLOCK_OPTION_POSITION, static_cast<SQLULEN>(q->currentRow))
             : SQLSetPos(q->hstmt, 1, SQL_POSITION, SQL_LOCK_EXCLUSIVE);
  }
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return sqlLockDriverFailure(con, q->hstmt);
  uint8_t zero[SQLLOCK_MAX_KEY] = {0};
  const void* none = nullptr;
  for (uint16_t t = 1; t <= q->tableCount; ++t) {
    JxTree* tree = nullptr;
    unsigned int found = 0;
    if (set->makeTree(t, sqlLockKeyLength(q, t, settings), &tree) || tree->add(zero, &none, &found) ||
        set->setRowKey(t, zero))
      return SQLLOCK_FAILED;
  }
  return SQLLOCK_LOCKED;
}

// The row is new and never stored: nothing in the database to hold.
JxStatus isNewRow(sql_qry* q, bool* fresh) {
  *fresh = false;
  if (q->flags & SQLQ_INSERT_SLOT) {
    *fresh = true;
    return 0;
  }
  uint32_t newRow = 0, changed = 0;
  if (sqlRowState(q, q->currentRow, &newRow, &changed)) return 1;
  *fresh = newRow != 0;
  return 0;
}

uint16_t lockRow(sql_qry* q) {
  const uint16_t settings = sqlLockSettings(q);
  if (!(settings & SQLLK_ENABLED)) return SQLLOCK_OFF;
  if (!(q->flags & SQLQ_EXECUTED) || !q->columns) return fail(4524);
  if (!hasCurrentRow(q)) return SQLLOCK_NO_ROW;
  SqlLockSet* set = sqlLockSetOf(q);
  if (set && set->lockedRow == q->currentRow) {
    if (set->rowCheckHolds(q)) return SQLLOCK_LOCKED;
    sqlLockDropLostMark(q);
  }
  bool fresh = false;
  if (isNewRow(q, &fresh)) return SQLLOCK_FAILED;
  if (!set) {
    set = SqlLockSet::make();
    if (!set) return SQLLOCK_FAILED;
    q->lockTree = set;
  }
  set->clearRowKeys();
  if (fresh) {
    if (set->takeRowCheck(q)) return SQLLOCK_FAILED;
    set->lockedRow = q->currentRow;
    return SQLLOCK_LOCKED;
  }
  uint16_t answer = SQLLOCK_LOCKED;
  if ((settings & (SQLLK_OPTION_1045 | SQLLK_SET_POS)) && cursorOnRow(q)) {
    answer = lockByPosition(q, set, settings);
  } else {
    bool added[64] = {false};
    for (uint16_t t = 1; t <= q->tableCount && answer <= SQLLOCK_SEVERAL && answer != SQLLOCK_CHANGED; ++t) {
      uint16_t one = SQLLOCK_LOCKED;
      bool made = false;
      if (sqlLockTable(q, set, t, settings, &one, &made)) one = SQLLOCK_FAILED;
      if (t <= 64) added[t - 1] = made;
      if (one != SQLLOCK_LOCKED) answer = one;
    }
    if (answer != SQLLOCK_LOCKED && answer != SQLLOCK_SEVERAL) {
      // Nothing of this attempt stays held.
      for (uint16_t t = 1; t <= q->tableCount && t <= 64; ++t)
        if (added[t - 1]) sqlLockTakeBack(q, set, t);
      set->clearRowKeys();
      return answer;
    }
  }
  if (answer != SQLLOCK_LOCKED && answer != SQLLOCK_SEVERAL) {
    set->clearRowKeys();
    return answer;
  }
  if ((settings & SQLLK_REREAD) && sqlRereadRow(q)) return SQLLOCK_FAILED;
  if (set->takeRowCheck(q)) {
    set->clearRowKeys();
    return SQLLOCK_FAILED;
  }
  set->lockedRow = q->currentRow;
  return answer;
}

}  // namespace

// --- the set of trees

SqlLockSet::~SqlLockSet() {
  deleteContents();
  for (uint16_t i = 0; i < keyCount_; ++i) ramFree(keys_[i]);
  ramFree(keys_);
  ramFree(check_);
}

SqlLockSet* SqlLockSet::make() {
  SqlLockSet* set = new SqlLockSet();  // null with the heap's message
  if (!set) return nullptr;
  if (set->setInitialSize(INITIAL_SIZE)) {
    delete set;
    return nullptr;
  }
  return set;
}

JxStatus SqlLockSet::makeTree(uint16_t table, uint16_t keyLength, JxTree** out) {
  *out = tree(table);
  if (*out) return 0;
  while (getCount() < table)
    if (add(nullptr)) return 1;
  if (keyCount_ < table) {
    void* block = keys_;
    if (ramResizeZ(&block, static_cast<uint32_t>(sizeof(uint8_t*)) * table)) return 1;
    keys_ = static_cast<uint8_t**>(block);
    keyCount_ = table;
  }
  // The key of the locked row, and a byte that says whether it is in use.
  // Deletion marks: an entry taken back leaves a mark where a leaf cannot shrink.
  JxTree* t = new JxTree(keyLength, sizeof(SQLHSTMT), nullptr, JxTree::DELETION_MARKS);
  uint8_t* key = static_cast<uint8_t*>(ramAllocZ(keyLength + 1u));
  if (!t || !key) {
    delete t;
    ramFree(key);
    return 1;
  }
  setAt(static_cast<unsigned short>(table - 1), t);
  keys_[table - 1] = key;
  *out = t;
  return 0;
}

const uint8_t* SqlLockSet::rowKey(uint16_t table) const {
  if (!tree(table)) return nullptr;
  const uint8_t* key = table <= keyCount_ ? keys_[table - 1] : nullptr;
  return key && key[tree(table)->getKeyLength()] ? key : nullptr;
}

JxStatus SqlLockSet::setRowKey(uint16_t table, const uint8_t* key) {
  JxTree* t = tree(table);
  if (!t) return 0;
  uint8_t* own = table <= keyCount_ ? keys_[table - 1] : nullptr;
  if (!own) return 0;
  memcpy(own, key, t->getKeyLength());
  own[t->getKeyLength()] = 1;
  return 0;
}

namespace {

// The columns a row check holds: the keys, or every column when none is one.
bool checkedColumn(const sql_qry* q, const sql_qry_fld* f) {
  for (uint16_t i = 0; i < q->columnCount; ++i)
    if (q->columns[i]->flags & SQLC_KEY) return (f->flags & SQLC_KEY) != 0;
  return true;
}

// A column's value as fetched (the original of an edited one), at most its first 255
// bytes, which both the buffer and the original hold.
uint32_t checkedValue(const sql_qry_fld* f, int32_t* length, const uint8_t** data) {
  SqlEditStatement::keyValue(f, length, data);
  uint32_t n = *length > 0 ? static_cast<uint32_t>(*length) : 0;
  if (n > 255) n = 255;
  if (!f->originalValue && n > f->bufferSize) n = f->bufferSize;
  return n;
}

// The row check of q's current row written to out (null: only measured); its length.
uint32_t writeRowCheck(const sql_qry* q, uint8_t* out) {
  uint32_t at = 0;
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    const sql_qry_fld* f = q->columns[i];
    if (!checkedColumn(q, f)) continue;
    int32_t length = 0;
    const uint8_t* data = nullptr;
    const uint32_t n = checkedValue(f, &length, &data);
    if (out) {
      const uint16_t stored = static_cast<uint16_t>(n);
      memcpy(out + at, &i, 2);
      memcpy(out + at + 2, &length, 4);
      memcpy(out + at + 6, &stored, 2);
      if (n) memcpy(out + at + 8, data, n);
    }
    at += 8 + n;
  }
  return at;
}

}  // namespace

JxStatus SqlLockSet::takeRowCheck(const sql_qry* q) {
  ramFree(check_);
  check_ = nullptr;
  checkLength_ = writeRowCheck(q, nullptr);
  check_ = static_cast<uint8_t*>(ramAlloc(checkLength_ ? checkLength_ : 1));
  if (!check_) return 1;
  writeRowCheck(q, check_);
  return 0;
}

bool SqlLockSet::rowCheckHolds(const sql_qry* q) const {
  if (!check_) return false;
  // The columns taken then, whichever are keys now.
  for (uint32_t at = 0; at + 8 <= checkLength_;) {
    uint16_t i = 0, n = 0;
    int32_t length = 0;
    memcpy(&i, check_ + at, 2);
    memcpy(&length, check_ + at + 2, 4);
    memcpy(&n, check_ + at + 6, 2);
    if (i >= q->columnCount || at + 8 + n > checkLength_) return false;
    int32_t nowLength = 0;
    const uint8_t* data = nullptr;
    const uint32_t nowN = checkedValue(q->columns[i], &nowLength, &data);
    if (nowLength != length || nowN != n || (n && memcmp(data, check_ + at + 8, n))) return false;
    at += 8 + n;
  }
  return true;
}

void SqlLockSet::clearRowKeys() {
  lockedRow = 0;
  ramFree(check_);
  check_ = nullptr;
  checkLength_ = 0;
  for (uint16_t i = 0; i < keyCount_; ++i) {
    uint8_t* key = keys_[i];
    JxTree* t = tree(static_cast<uint16_t>(i + 1));
    if (key && t) key[t->getKeyLength()] = 0;
  }
}

JxTree* SqlLockSet::takeTree(uint16_t index) {
  JxTree* t = static_cast<JxTree*>(at(index));
  setAt(index, nullptr);
  return t;
}

// --- settings and lookups

uint16_t sqlLockDriverFailure(cmg_capabilities* con, SQLHSTMT h) {
  char text[1024];
  // The time-outs: ODBC's own, and PostgreSQL's lock and statement time-outs.
  const int32_t state = sqlCollectState(con, h, text, sizeof text);
  for (const char* timeOut : {"S1T00", "55P03", "57014"})
    if (state == cmgStateNumber(timeOut)) return SQLLOCK_TIMED_OUT;
  JxError* e = sqlErrorById(SQLMSG_DRIVER_ERROR);
  if (e) *e << text;
  return SQLLOCK_FAILED;
}

uint16_t sqlLockSettings(const sql_qry* q) {
  if (!q || !q->connection) return 0;
  const cmg_capabilities* con = q->connection;
  // A database without row locks: locking is off, whatever the query asks.
  if (con->flagsB & CMG_B_NO_ROW_LOCKS) return 0;
  uint16_t settings = 0;
  for (const SettingSource& s : kSettings) {
    const bool any = (q->flags & s.queryFlags) || (con->flagsA & s.flagsA) || (con->flagsB & s.flagsB) ||
                     (con->driverBits & s.driverBits);
    const bool every = (!s.queryFlags || (q->flags & s.queryFlags)) &&
                       (!s.flagsA || (con->flagsA & s.flagsA)) && (!s.flagsB || (con->flagsB & s.flagsB)) &&
                       (!s.driverBits || (con->driverBits & s.driverBits));
    if (s.all ? every : any) settings |= s.setting;
  }
  // Values go as markers only where the edit statements write them so.
  if (con->substituteParams) settings &= static_cast<uint16_t>(~SQLLK_MARKERS);
  return settings;
}

uint16_t sqlLockKeyLength(sql_qry* q, uint16_t table, uint16_t settings) {
  if (!(settings & SQLLK_ROW_IDS)) return SQLLOCK_MIN_KEY;
  const SqlRowId* id = sqlRowIdOf(q, table);
  if (!id || id->length < SQLLOCK_MIN_KEY) return SQLLOCK_MIN_KEY;
  return id->length > SQLLOCK_MAX_KEY ? SQLLOCK_MAX_KEY : id->length;
}

JxStatus sqlLockRecord(sql_qry* q, uint16_t* code) {
  if (code) *code = SQLLOCK_FAILED;
  if (!q || !code) return sqlMissing(q ? "answer" : "query", "sqlLockRecord");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  *code = lockRow(q);
  return *code == SQLLOCK_FAILED ? 1 : 0;
}

uint16_t sqlLockChange(sql_qry* q) {
  if (!q) return sqlMissing("query", "sqlLockChange");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  if (!hasCurrentRow(q)) {
    sqlErrorById(4510);
    return 1;
  }
  bool fresh = false;
  if (isNewRow(q, &fresh)) return 1;
  if (fresh) return 0;
  // The keys are the fetched values (an edited column's original value), as the
  // re-read takes them.
  return sqlRereadRow(q);
}

void sqlLockDropLostMark(sql_qry* q) {
  SqlLockSet* set = sqlLockSetOf(q);
  if (!set) return;
  // What the mark held under its keys (a row number now showing another row) is the
  // lost row's: let go, so that the row is locked anew by its own.
  for (uint16_t t = 1; t <= q->tableCount; ++t) sqlLockTakeBack(q, set, t);
  set->clearRowKeys();
}

JxStatus sqlLockRemove(JxTree* tree, const uint8_t* key) {
  const void* none = nullptr;
  unsigned int found = 0;
  return tree->changeData(key, &none) || tree->deleteKey(key, &found) ? 1 : 0;
}

JxStatus sqlLockDropHandles(cmg_capabilities* con, JxTree* tree, const sql_qry* owner) {
  JxTreeIterator it;
  if (it.initialize(tree)) return 1;
  uint8_t key[SQLLOCK_MAX_KEY];
  uint8_t data[sizeof(SQLHSTMT)];
  unsigned int found = 0;
  if (tree->getFirst(key, data, &found, &it)) return 1;
  while (found) {
    SQLHSTMT h = sqlLockHandleOf(data);
    const bool own = owner && (h == owner->hstmt || h == owner->insertHstmt || h == owner->thirdHstmt);
    if (h && !own) {
      if (sqlDropHstmt(con, h, SQL_DROP)) return 1;
      // Dropped: a second try must not drop it again.
      const void* none = nullptr;
      if (tree->changeData(key, &none)) return 1;
    }
    if (tree->getNext(key, data, &found, &it)) return 1;
  }
  return 0;
}

JxStatus sqlFreeLockTree(sql_qry* q) {
  if (!q) return sqlMissing("query", "sqlFreeLockTree");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  SqlLockSet* set = sqlLockSetOf(q);
  if (!set) return 0;
  for (uint16_t t = 1; t <= set->getCount(); ++t)
    if (set->tree(t) && sqlLockDropHandles(q->connection, set->tree(t), q)) return 1;
  delete set;
  q->lockTree = nullptr;
  return 0;
}

JxStatus sqlLockLetGo(sql_qry* q) {
  SqlLockSet* set = sqlLockSetOf(q);
  if (!set) {
    sqlFreeRowIds(q);
    return 0;
  }
  set->clearRowKeys();
  if (cmgHandOverLocks(q->connection, set, q)) return 1;
  q->lockTree = nullptr;
  sqlFreeRowIds(q);
  return 0;
}

uint32_t sqlLockCount(sql_qry* q, uint16_t table) {
  SqlLockSet* set = q ? sqlLockSetOf(q) : nullptr;
  JxTree* tree = set ? set->tree(table) : nullptr;
  return tree ? tree->getKeyCount() : 0;
}

JxStatus sqlLockEntry(sql_qry* q, uint16_t table, const void* key, uint16_t keyLength, SQLHSTMT* handle,
                      unsigned int* found) {
  if (handle) *handle = nullptr;
  if (found) *found = 0;
  if (!q || !key || !found) return sqlMissing(q ? "key" : "query", "sqlLockEntry");
  SqlLockSet* set = sqlLockSetOf(q);
  JxTree* tree = set ? set->tree(table) : nullptr;
  if (!tree) return 0;
  uint8_t padded[SQLLOCK_MAX_KEY] = {0};
  memcpy(padded, key, keyLength < tree->getKeyLength() ? keyLength : tree->getKeyLength());
  uint8_t data[sizeof(SQLHSTMT)] = {0};
  if (tree->getData(padded, data, found)) return 1;
  if (*found && handle) *handle = sqlLockHandleOf(data);
  return 0;
}

// --- rows renumbered under the locks

namespace {

// Table t's tree keys its rows by their numbers (no row identifier to hold them by).
bool keyedByNumber(sql_qry* q, uint16_t table, uint16_t settings) {
  if (!(settings & SQLLK_ROW_IDS)) return true;
  const SqlRowId* id = sqlRowIdOf(q, table);
  return id && !id->length;
}

uint32_t rowOfKey(const uint8_t* key) {
  uint32_t row = 0;
  for (int b = 3; b >= 0; --b) row = (row << 8) | key[b];
  return row;
}

void keyOfRow(uint32_t row, uint8_t* key) {
  for (int b = 0; b < 4; ++b) key[b] = static_cast<uint8_t>(row >> (8 * b));
}

// The row numbers a tree holds, all but the positioned lock's 0, ascending. Null with
// *count 0 when there are none; null with *count 1 when memory fails.
uint32_t* heldRows(JxTree* tree, uint32_t* count) {
  *count = 0;
  uint32_t n = tree->getKeyCount();
  uint32_t* rows = n ? static_cast<uint32_t*>(ramAlloc(n * sizeof(uint32_t))) : nullptr;
  if (n && !rows) {
    *count = 1;
    return nullptr;
  }
  uint8_t key[SQLLOCK_MAX_KEY];
  uint8_t data[sizeof(SQLHSTMT)];
  unsigned int found = 0;
  uint32_t got = 0;
  JxTreeIterator it;
  JxStatus st = it.initialize(tree) || tree->getFirst(key, data, &found, &it);
  for (; !st && found && got < n; st = tree->getNext(key, data, &found, &it))
    if (const uint32_t row = rowOfKey(key)) rows[got++] = row;
  // The keys are in byte order; the moves below go by number.
  for (uint32_t i = 1; i < got; ++i)
    for (uint32_t j = i; j && rows[j - 1] > rows[j]; --j) {
      const uint32_t t = rows[j];
      rows[j] = rows[j - 1];
      rows[j - 1] = t;
    }
  if (st) {
    ramFree(rows);
    *count = 1;
    return nullptr;
  }
  *count = got;
  return rows;
}

// A tree keyed by row numbers follows the view: a deleted row's entry goes (its
// statement dropped), the rows behind it move by one. Moves go away from the free key,
// so none lands on an entry still to move.
JxStatus renumberTree(cmg_capabilities* con, JxTree* tree, uint32_t row, bool inserted) {
  uint32_t count = 0;
  uint32_t* rows = heldRows(tree, &count);
  if (!rows) return count ? 1 : 0;
  JxStatus st = 0;
  for (uint32_t i = 0; i < count && !st; ++i) {
    const uint32_t at = inserted ? rows[count - 1 - i] : rows[i];
    if (at < row) continue;
    uint8_t key[SQLLOCK_MAX_KEY] = {0}, moved[SQLLOCK_MAX_KEY] = {0};
    keyOfRow(at, key);
    if (!inserted && at == row) {
      uint8_t data[sizeof(SQLHSTMT)] = {0};
      unsigned int found = 0;
      st = tree->getData(key, data, &found);
      const SQLHSTMT h = found ? sqlLockHandleOf(data) : nullptr;
      if (!st && found) st = sqlLockRemove(tree, key);
      if (!st && h) st = sqlDropHstmt(con, h, SQL_DROP);
      continue;
    }
    keyOfRow(inserted ? at + 1 : at - 1, moved);
    st = tree->changeKey(key, moved);
  }
  ramFree(rows);
  return st;
}

}  // namespace

JxStatus sqlLockRenumber(sql_qry* q, uint32_t row, bool inserted) {
  SqlLockSet* set = sqlLockSetOf(q);
  if (!set || !row) return 0;
  uint32_t locked = set->lockedRow;
  if (locked && !inserted && locked == row) {
    set->clearRowKeys();
    locked = 0;
  } else if (locked && locked >= row + (inserted ? 0 : 1)) {
    locked = inserted ? locked + 1 : locked - 1;
  }
  const uint16_t settings = sqlLockSettings(q);
  JxStatus st = 0;
  for (uint16_t t = 1; t <= set->getCount() && !st; ++t) {
    JxTree* tree = set->tree(t);
    if (!tree || !keyedByNumber(q, t, settings)) continue;
    st = renumberTree(q->connection, tree, row, inserted);
    // The mark's key follows its row; a positioned lock (all zero) has none to move.
    const uint8_t* key = set->rowKey(t);
    if (!st && locked && key && rowOfKey(key)) {
      uint8_t moved[SQLLOCK_MAX_KEY] = {0};
      keyOfRow(locked, moved);
      st = set->setRowKey(t, moved);
    }
  }
  if (st) {
    // Nothing may write through a mark that lost its row.
    set->clearRowKeys();
    return 1;
  }
  set->lockedRow = locked;
  return 0;
}

JxStatus sqlLockForgetRows(sql_qry* q) {
  SqlLockSet* set = sqlLockSetOf(q);
  if (!set) return 0;
  set->clearRowKeys();
  const uint16_t settings = sqlLockSettings(q);
  JxStatus st = 0;
  for (uint16_t t = 1; t <= set->getCount(); ++t) {
    JxTree* tree = set->tree(t);
    if (!tree || !keyedByNumber(q, t, settings)) continue;
    uint32_t count = 0;
    uint32_t* rows = heldRows(tree, &count);
    if (!rows && count) st = 1;
    // Each goes as a deleted row would; the numbers left move past the first.
    for (uint32_t i = count; i > 0; --i)
      if (renumberTree(q->connection, tree, rows[i - 1], false)) st = 1;
    ramFree(rows);
  }
  return st;
}
