// Allocation, validation and release of handles.
#include "libhandle.h"

#include "libcatalog.h"

#include "libmessages.h"
#include "libstatement.h"

#include "dbutil/jxmemory.h"

#include <string.h>

namespace {

bool isStatementLike(const lib_handle* r) { return (r->flags & (LIB_H_STATEMENT | LIB_H_QUERY)) != 0; }

lib_handle* recordOf(const lib_task* task, int16_t handle) { return libRecordOf(task, handle); }

void addToUse(lib_handle* r, long amount) { libAddUse(r, amount); }

// A table grown out of, kept readable until the task record goes.
struct RetiredTable {
  RetiredTable* next;
  lib_handle** table;
};

// Makes the table hold at least count entries, under the task lock: a larger table (at
// least twice the old one, so that the kept tables stay smaller than the live one) is
// filled and published before the old one is retired. 1 when memory is short.
JxStatus growTable(lib_task* task, uint32_t count) {
  if (count <= task->capacity) return 0;
  uint32_t capacity = task->capacity * 2;
  if (capacity < count) capacity = count;
  if (capacity > 0x8000) capacity = 0x8000;
  auto* table = static_cast<lib_handle**>(ramAllocZ(capacity * sizeof(lib_handle*)));
  if (!table) return 1;
  auto* retired = static_cast<RetiredTable*>(ramAlloc(sizeof(RetiredTable)));
  if (!retired) {
    ramFree(table);
    return 1;
  }
  memcpy(table, task->handles, task->capacity * sizeof(lib_handle*));
  retired->table = task->handles;
  retired->next = static_cast<RetiredTable*>(task->retiredTables);
  task->retiredTables = retired;
  __atomic_store_n(&task->handles, table, __ATOMIC_RELEASE);
  task->capacity = capacity;
  return 0;
}

}  // namespace

lib_handle::lib_handle()
    : flags(0), parent(0), engine(nullptr), owned(nullptr), statement(nullptr), query(nullptr), useCount(0) {}

lib_handle::~lib_handle() {
  ramFree(owned);
  delete query;
}

lib_handle* libRecordOf(const lib_task* task, int16_t handle) {
  // The count before the table: a count read after a growth comes with the grown table.
  uint16_t h = static_cast<uint16_t>(handle);
  if (h == 0 || h >= __atomic_load_n(&task->slotCount, __ATOMIC_ACQUIRE)) return nullptr;
  lib_handle** table = __atomic_load_n(&task->handles, __ATOMIC_ACQUIRE);
  return __atomic_load_n(&table[h], __ATOMIC_ACQUIRE);
}

void libFreeRetiredTables(lib_task* task) {
  auto* retired = static_cast<RetiredTable*>(task->retiredTables);
  task->retiredTables = nullptr;
  while (retired) {
    RetiredTable* next = retired->next;
    ramFree(retired->table);
    ramFree(retired);
    retired = next;
  }
}

int16_t libAllocHandle(lib_task* task, uint16_t kind) {
  LibTaskLock lock(task);
  for (uint32_t h = 1;; ++h) {
    if (h > 0x7FFF) return 0;
    if (h >= task->slotCount) {
      uint32_t count = task->slotCount + LIB_SLOT_GROWTH;
      if (count > 0x8000) count = 0x8000;
      if (growTable(task, count)) return 0;
      __atomic_store_n(&task->slotCount, static_cast<uint16_t>(count), __ATOMIC_RELEASE);
    }
    lib_handle* r = task->handles[h];
    if (!r) {
      r = new lib_handle;
      if (!r) return 0;
      r->useCount = 1;
      __atomic_store_n(&task->handles[h], r, __ATOMIC_RELEASE);
    } else if ((r->flags & LIB_H_IN_USE) || !libTakeIdle(r)) {
      // Taken like a validation takes a statement, so that a lock-free validation of a
      // stale handle (which holds the count for a moment) never shares a new record.
      continue;
    }
    r->parent = 0;
    const uint16_t reserved = (kind & LIB_H_CONNECTION) ? LIB_H_RESERVED : 0;
    __atomic_store_n(&r->flags, static_cast<uint16_t>(kind | LIB_H_IN_USE | reserved), __ATOMIC_RELEASE);
    // A statement or query object stays counted for its creating call; a connection is
    // kept from validation by its reservation.
    if (!(kind & (LIB_H_STATEMENT | LIB_H_QUERY))) libSetUse(r, 0);
    return static_cast<int16_t>(h);
  }
}

void libHandleShort() {
  JxErrorList* list = JxErrorKeeper::getErrorList();
  if (!list || !list->hasMemoryError()) libErrorById(LIBMSG_TOO_MANY_HANDLES);
}

void libCommitConnection(lib_task* task, int16_t handle) {
  LibTaskLock lock(task);
  if (lib_handle* r = recordOf(task, handle)) r->flags &= static_cast<uint16_t>(~LIB_H_RESERVED);
}

int16_t libReserveConnection(lib_task* task) {
  int16_t handle = libAllocHandle(task, LIB_H_CONNECTION);
  if (handle) return handle;
  JxErrorList* list = JxErrorKeeper::getErrorList();
  while (list && list->hasMemoryError()) JxErrorKeeper::clearLastError();
  libErrorById(LIBMSG_TOO_MANY_HANDLES);
  return 0;
}

void libCommitConnection(lib_task* task, int16_t handle, cmg_capabilities* con) {
  LibTaskLock lock(task);
  if (lib_handle* r = recordOf(task, handle)) {
    r->engine = con;
    r->flags &= static_cast<uint16_t>(~LIB_H_RESERVED);
  }
}

void libFreeHandle(lib_task* task, int16_t handle) {
  LibTaskLock lock(task);
  libFreeHandleLocked(task, handle);
}

void libFreeHandleLocked(lib_task* task, int16_t handle) {
  libFreeUnheldLocked(task, handle);
  if (lib_handle* r = recordOf(task, handle)) {
    r->parent = 0;
    libSetUse(r, 0);
  }
}

void libFreeUnheldLocked(lib_task* task, int16_t handle) {
  lib_handle* r = recordOf(task, handle);
  if (!r) return;
  __atomic_store_n(&r->flags, static_cast<uint16_t>(0), __ATOMIC_RELEASE);
  // The parent stays while a holder runs: libConnectionUsers counts the call as its
  // connection's.
  r->engine = nullptr;
  r->statement = nullptr;
  ramFree(r->owned);
  r->owned = nullptr;
  delete r->query;
  r->query = nullptr;
}

namespace {

uint16_t flagsOf(const lib_handle* r) { return __atomic_load_n(&r->flags, __ATOMIC_ACQUIRE); }

// Whether a record with these flags answers a validation for kinds. The reservation bit is
// a connection's; on a statement the same bit is its taken insert slot.
bool answers(uint16_t flags, uint16_t kinds) {
  return (flags & LIB_H_IN_USE) && !((flags & LIB_H_RESERVED) && (flags & LIB_H_CONNECTION)) &&
         (flags & kinds & LIB_KIND_BITS);
}

// What a validation found.
enum class Found { Taken, Invalid, Busy, Invalidated, LockHeld };

// The end-of-transaction test of a taken record: a statement invalidated by the end of a
// transaction gives its count back.
Found afterTake(lib_handle* r, uint16_t flags, uint16_t kinds, bool skipTxnTest) {
  if (skipTxnTest || kinds != LIB_H_STATEMENT || (flags & LIB_H_CATALOG) || !(flags & LIB_H_INVALIDATED))
    return Found::Taken;
  libSetUse(r, 0);
  return Found::Invalidated;
}

// A statement or query object taken without the task lock (the value and fetch calls'
// road). Why this is as safe as the locked road:
// - A connection call that counts its users after this take finds this call among them,
//   as when both took the task lock (jxCommit, jxSetDB, jxDisconnect refuse a busy
//   connection with 4165): libConnectionUsers counts, under the task lock, every held
//   statement whose parent is the connection. The parent is read before the take and
//   again after it (a change undoes the take), and it changes only under the task lock,
//   which the take checks last: a take the counting could miss is one that then finds
//   the lock held and is undone. The take and the lock are sequentially consistent
//   interlocked operations, so the two sides cannot both miss the other. (The
//   connection's own count is therefore no longer raised and lowered by every statement
//   call: two interlocked operations fewer per call on a word all of a connection's
//   statements share.)
// - The statement is taken by compare-exchange (0 to 1), as libAllocHandle takes a free
//   record, and only a holder sets the count back to 0 (libFreeUnheldLocked leaves it): a
//   record taken here is neither handed out nor refilled until this take is given back,
//   and the flags read after the take are the ones its last holder left.
// - The task lock's holders also change statements they do not take (the passes at the
//   end of a transaction, the disconnect ending its statements). A take that finds the
//   lock held is undone and the caller validates under the lock, so a validation falls
//   wholly before or after such a section, as it did when every validation took the lock.
Found takeStatementLike(const lib_task* task, lib_handle* r, uint16_t kinds, bool skipTxnTest) {
  const int16_t parent = __atomic_load_n(&r->parent, __ATOMIC_RELAXED);
  if (!libTakeIdle(r)) return answers(flagsOf(r), kinds) ? Found::Busy : Found::Invalid;
  const uint16_t flags = flagsOf(r);
  if (task->lock.isHeld() || !answers(flags, kinds) || !(flags & (LIB_H_STATEMENT | LIB_H_QUERY)) ||
      __atomic_load_n(&r->parent, __ATOMIC_RELAXED) != parent) {
    const bool held = task->lock.isHeld();
    libSetUse(r, 0);
    // A record freed or refilled between the first look and the take: the locked road
    // says which.
    return held || answers(flags, kinds) ? Found::LockHeld : Found::Invalid;
  }
  return afterTake(r, flags, kinds, skipTxnTest);
}

// Any record under the task lock: connections, and statements whose lock-free take met the
// lock's holder.
Found takeLocked(lib_task* task, int16_t handle, uint16_t kinds, bool skipTxnTest) {
  LibTaskLock lock(task);
  lib_handle* r = recordOf(task, handle);
  if (!r || !answers(r->flags, kinds)) return Found::Invalid;
  // A statement or query object serves one call at a time; a connection many.
  if (isStatementLike(r) && !libTakeIdle(r)) return Found::Busy;
  if (!isStatementLike(r)) addToUse(r, 1);
  return afterTake(r, r->flags, kinds, skipTxnTest);
}

}  // namespace

JxStatus libValidate(lib_task* task, lib_thread*, int16_t handle, uint16_t kinds, lib_handle** record) {
  *record = nullptr;
  bool skipTxnTest = (kinds & LIB_H_SKIP_TXN_TEST) != 0;
  kinds &= static_cast<uint16_t>(~LIB_H_SKIP_TXN_TEST);
  lib_handle* r = recordOf(task, handle);
  Found found = r ? Found::LockHeld : Found::Invalid;
  if (r && !task->lock.isHeld()) {
    // One read of the flags decides a refusal: each change of them is a single store.
    const uint16_t flags = flagsOf(r);
    if (!answers(flags, kinds))
      found = Found::Invalid;
    else if (flags & (LIB_H_STATEMENT | LIB_H_QUERY))
      found = takeStatementLike(task, r, kinds, skipTxnTest);
  }
  if (found == Found::LockHeld) found = takeLocked(task, handle, kinds, skipTxnTest);
  if (found == Found::Taken) {
    *record = recordOf(task, handle);
    return 0;
  }
  const unsigned short error = found == Found::Busy          ? LIBMSG_HANDLE_BUSY
                               : found == Found::Invalidated ? LIBMSG_INVALIDATED
                                                             : LIBMSG_INVALID_HANDLE;
  JxError* e = libErrorById(error);
  if (error == LIBMSG_HANDLE_BUSY) *e << static_cast<long>(handle);
  return 1;
}

JxStatus libValidateColumn(lib_task* task, lib_thread* thread, int16_t handle, uint16_t column,
                           lib_handle** record) {
  if (libValidate(task, thread, handle, LIB_H_STATEMENT, record)) return 1;
  lib_handle* r = *record;
  uint16_t count = 0;
  if ((r->flags & LIB_H_CATALOG) && r->statement) {
    count = libCatalogOf(r)->visibleCount;
  } else if (sql_qry* q = libQueryOf(r)) {
    if (!q->columns && sqlSetupColumnInfo(q)) {
      libSetUse(r, 0);
      *record = nullptr;
      return 1;
    }
    count = q->columnCount;
  }
  if (column >= 1 && column <= count) return 0;
  libSetUse(r, 0);
  *record = nullptr;
  libErrorById(LIBMSG_INVALID_COLUMN);
  return 1;
}

void libRelease(lib_handle* record) {
  if (record) addToUse(record, -1);
}

void libReleaseStatement(lib_task*, lib_handle* record) {
  if (!record) return;
  // A statement or query object is held by one call alone: its count goes back to 0 by a
  // plain store (the other calls only compare-exchange it from 0).
  libSetUse(record, 0);
}

long libConnectionUsers(lib_task* task, int16_t connection) {
  LibTaskLock lock(task);
  return libConnectionUsersLocked(task, connection);
}

long libConnectionUsersLocked(const lib_task* task, int16_t connection) {
  const lib_handle* c = recordOf(task, connection);
  if (!c || connection <= 0) return 0;
  long users = libUseCount(c);
  // Parents change only under the task lock. A statement ended by a step that did not hold
  // it keeps its parent and its holder's count (libFreeUnheldLocked), and is counted.
  for (uint16_t h = 1; h < task->slotCount; ++h) {
    const lib_handle* r = task->handles[h];
    if (r && r != c && r->parent == connection && __atomic_load_n(&r->useCount, __ATOMIC_SEQ_CST) != 0) ++users;
  }
  return users;
}
