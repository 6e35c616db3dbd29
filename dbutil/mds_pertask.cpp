// Per-task slots (no lock: their users serialise themselves) and the per-thread slots.
// Each thread reaches its own JxThreadInfo through a thread-local slot: one read, no
// lock, and a thread that reuses an ended thread's id finds nothing of it. The list of
// registered threads (per-task slot 10) is kept beside, under the library semaphore,
// for the ends that must see every thread.
#include "dbutil/jxpertask.h"

#include "dbutil/jxsemaphore.h"
#include "utl_globals.h"

#include <windows.h>

namespace {

bool validTaskSlot(PerTaskData slot) { return slot >= 0 && slot < PTD_SLOT_COUNT; }
bool validThreadSlot(PerThreadData slot) { return slot >= 0 && slot < PTH_SLOT_COUNT; }

JxThreadInfo* threadList() { return static_cast<JxThreadInfo*>(mdsGetTaskInfo()->slots[PTD_THREAD_LIST]); }

JxThreadInfo* ownInfo() { return static_cast<JxThreadInfo*>(TlsGetValue(mdsGetTaskInfo()->threadSlot)); }
void setOwnInfo(JxThreadInfo* info) { TlsSetValue(mdsGetTaskInfo()->threadSlot, info); }

struct LibraryLock {
  LibraryLock() { utlLibrarySemaphore().lock(); }
  ~LibraryLock() { utlLibrarySemaphore().unlock(); }
};

// Takes a record out of the list and deletes it, with the list head when it empties.
void unlist(JxThreadInfo* t) {
  JxThreadInfo* emptied = nullptr;
  {
    LibraryLock lock;
    JxThreadInfo* head = threadList();
    head->unlink(t);
    if (head->isEmpty()) {
      mdsGetTaskInfo()->slots[PTD_THREAD_LIST] = nullptr;
      emptied = head;
    }
  }
  delete t;
  delete emptied;
}

}  // namespace

JxThreadInfo::JxThreadInfo(uint32_t threadId) : key(threadId), useCount(1) { slots[0] = slots[1] = nullptr; }

JxThreadInfo::~JxThreadInfo() {}

short mdsPerTaskInit() {
  ++mdsGetTaskInfo()->useCount;
  return 1;
}

void mdsPerTaskTerm() { --mdsGetTaskInfo()->useCount; }

short mdsIsTaskInit() { return mdsGetTaskInfo()->useCount != 0 ? 1 : 0; }

void* mdsGetPerTaskData(PerTaskData slot) {
  return validTaskSlot(slot) ? mdsGetTaskInfo()->slots[slot] : nullptr;
}

void** mdsGetPerTaskDataAddress(PerTaskData slot) {
  return validTaskSlot(slot) ? &mdsGetTaskInfo()->slots[slot] : nullptr;
}

void mdsSetPerTaskData(PerTaskData slot, const void* value) {
  if (validTaskSlot(slot)) mdsGetTaskInfo()->slots[slot] = const_cast<void*>(value);
}

// Records are allocated outside the lock: a failing allocation reports through the
// thread's error list, and the list head may have to be made first.
short mdsPerThreadInit() {
  if (JxThreadInfo* t = ownInfo()) {
    ++t->useCount;  // only this thread changes its own record's count
    return 1;
  }
  JxThreadInfo* mine = new JxThreadInfo(bosGetThreadID());
  if (!mine) return 0;
  JxThreadInfo* newHead = nullptr;
  for (;;) {
    {
      LibraryLock lock;
      JxThreadInfo* head = threadList();
      if (!head && newHead) {
        head = newHead;
        newHead = nullptr;
        mdsGetTaskInfo()->slots[PTD_THREAD_LIST] = head;
      }
      if (head) {
        head->append(mine);
        break;
      }
    }
    newHead = new JxThreadInfo(0);
    if (!newHead) {
      delete mine;
      return 0;
    }
  }
  delete newHead;
  setOwnInfo(mine);
  return 1;
}

void mdsPerThreadTerm() {
  JxThreadInfo* t = ownInfo();
  if (!t || --t->useCount > 0) return;
  setOwnInfo(nullptr);
  unlist(t);
}

JxThreadInfo* mdsTakeThreadInfo() {
  JxThreadInfo* t = ownInfo();
  if (t) setOwnInfo(nullptr);
  return t;
}

void mdsReleaseEndedThread(JxThreadInfo* info) {
  if (info) unlist(info);
}

short mdsIsThreadInit() { return ownInfo() ? 1 : 0; }

void* mdsGetPerThreadData(PerThreadData slot) {
  if (!validThreadSlot(slot)) return nullptr;
  JxThreadInfo* t = ownInfo();
  return t ? t->slots[slot] : nullptr;
}

void** mdsGetPerThreadDataAddress(PerThreadData slot) {
  if (!validThreadSlot(slot)) return nullptr;
  JxThreadInfo* t = ownInfo();
  return t ? &t->slots[slot] : nullptr;
}

void mdsSetPerThreadData(PerThreadData slot, const void* value) {
  if (!validThreadSlot(slot)) return;
  JxThreadInfo* t = ownInfo();
  if (!t) {
    if (!mdsPerThreadInit()) return;
    t = ownInfo();
  }
  t->slots[slot] = const_cast<void*>(value);
}

unsigned short countDBLibInits(short flag) {
  intptr_t count = reinterpret_cast<intptr_t>(mdsGetTaskInfo()->slots[PTD_INIT_COUNT]);
  if (flag) {
    mdsGetTaskInfo()->slots[PTD_INIT_COUNT] = reinterpret_cast<void*>(count + 1);
    return static_cast<unsigned short>(count);
  }
  mdsGetTaskInfo()->slots[PTD_INIT_COUNT] = reinterpret_cast<void*>(count - 1);
  return static_cast<unsigned short>(count - 1);
}

uint32_t bosGetProcessID() { return GetCurrentProcessId(); }

uint32_t bosGetThreadID() { return GetCurrentThreadId(); }
