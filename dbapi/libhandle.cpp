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

void changeParentUse(const lib_task* task, lib_handle* r, long amount) {
  if (!isStatementLike(r) || r->parent == 0) return;
  if (lib_handle* p = recordOf(task, r->parent)) addToUse(p, amount);
}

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
      __atomic_store_n(&task->handles[h], r, __ATOMIC_RELEASE);
    } else if (r->flags & LIB_H_IN_USE) {
      continue;
    }
    r->flags = static_cast<uint16_t>(kind | LIB_H_IN_USE);
    if (kind & LIB_H_CONNECTION) {
      r->flags |= LIB_H_RESERVED;
      libSetUse(r, 0);
    } else if (kind & (LIB_H_STATEMENT | LIB_H_QUERY)) {
      libSetUse(r, 1);
    }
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
  lib_handle* r = recordOf(task, handle);
  if (!r) return;
  r->flags = 0;
  r->parent = 0;
  r->engine = nullptr;
  r->statement = nullptr;
  ramFree(r->owned);
  r->owned = nullptr;
  delete r->query;
  r->query = nullptr;
  libSetUse(r, 0);
}

JxStatus libValidate(lib_task* task, lib_thread*, int16_t handle, uint16_t kinds, lib_handle** record) {
  *record = nullptr;
  bool skipTxnTest = (kinds & LIB_H_SKIP_TXN_TEST) != 0;
  kinds &= static_cast<uint16_t>(~LIB_H_SKIP_TXN_TEST);
  unsigned short error = 0;
  {
    LibTaskLock lock(task);
    lib_handle* r = recordOf(task, handle);
    // The reservation bit is a connection's; on a statement the same bit is its taken
    // insert slot.
    if (!r || !(r->flags & LIB_H_IN_USE) || ((r->flags & LIB_H_RESERVED) && (r->flags & LIB_H_CONNECTION)) ||
        !(r->flags & kinds & LIB_KIND_BITS)) {
      error = LIBMSG_INVALID_HANDLE;
    } else {
      changeParentUse(task, r, 1);
      // A statement or query object serves one call at a time; a connection many.
      if (isStatementLike(r) && !libTakeIdle(r)) {
        changeParentUse(task, r, -1);
        error = LIBMSG_HANDLE_BUSY;
      } else {
        if (!isStatementLike(r)) addToUse(r, 1);
        if (skipTxnTest || kinds != LIB_H_STATEMENT || (r->flags & LIB_H_CATALOG) ||
            !(r->flags & LIB_H_INVALIDATED)) {
          *record = r;
          return 0;
        }
        libSetUse(r, 0);
        changeParentUse(task, r, -1);
        error = LIBMSG_INVALIDATED;
      }
    }
  }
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
      LibTaskLock lock(task);
      libSetUse(r, 0);
      changeParentUse(task, r, -1);
      *record = nullptr;
      return 1;
    }
    count = q->columnCount;
  }
  if (column >= 1 && column <= count) return 0;
  {
    LibTaskLock lock(task);
    libSetUse(r, 0);
    changeParentUse(task, r, -1);
  }
  *record = nullptr;
  libErrorById(LIBMSG_INVALID_COLUMN);
  return 1;
}

void libRelease(lib_handle* record) {
  if (record) addToUse(record, -1);
}

void libReleaseStatement(lib_task* task, lib_handle* record) {
  if (!record) return;
  libReleaseParent(task, record);
  addToUse(record, -1);
}

// No lock: the parent's record stays where it is while the table grows.
void libReleaseParent(lib_task* task, lib_handle* record) {
  if (record) changeParentUse(task, record, -1);
}
