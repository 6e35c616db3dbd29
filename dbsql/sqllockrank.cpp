// The test build's check of the lock order (see sqllockrank_internal.h): the ranks of
// the locks made, and per thread the ranked locks it holds.
#include "sqllockrank_internal.h"

#ifdef OV_LOCK_RANKS

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <unordered_map>

namespace {

const char* nameOf(SqlLockRank rank) {
  switch (rank) {
    case SQLRANK_CONNECTION:
      return "connection";
    case SQLRANK_STATEMENT:
      return "statement";
    default:
      return "query";
  }
}

void abortOnFault(SqlLockRank held, SqlLockRank taken) {
  fprintf(stderr, "lock order broken: the %s lock taken while this thread holds a %s lock\n", nameOf(taken),
          nameOf(held));
  fflush(stderr);
  abort();
}

SqlRankFault g_fault = abortOnFault;

// The ranks by lock, under a critical section of their own (made on first use).
struct Ranks {
  Ranks() { InitializeCriticalSection(&section); }
  CRITICAL_SECTION section;
  std::unordered_map<const JxSemaphore*, SqlLockRank> byLock;
};

Ranks& ranks() {
  static Ranks r;
  return r;
}

bool rankOf(const JxSemaphore* lock, SqlLockRank* rank) {
  Ranks& r = ranks();
  EnterCriticalSection(&r.section);
  auto it = r.byLock.find(lock);
  const bool known = it != r.byLock.end();
  if (known) *rank = it->second;
  LeaveCriticalSection(&r.section);
  return known;
}

// The ranked locks this thread holds, in the order taken.
const int kMaxHeld = 256;
struct Held {
  const JxSemaphore* lock;
  SqlLockRank rank;
};
thread_local Held t_held[kMaxHeld];
thread_local int t_count = 0;

}  // namespace

void sqlRankRegister(const JxSemaphore* lock, SqlLockRank rank) {
  if (!lock) return;
  Ranks& r = ranks();
  EnterCriticalSection(&r.section);
  r.byLock[lock] = rank;
  LeaveCriticalSection(&r.section);
}

void sqlRankForget(const JxSemaphore* lock) {
  Ranks& r = ranks();
  EnterCriticalSection(&r.section);
  r.byLock.erase(lock);
  LeaveCriticalSection(&r.section);
}

void sqlRankLock(JxSemaphore* lock) {
  SqlLockRank rank;
  if (rankOf(lock, &rank)) {
    for (int i = 0; i < t_count; ++i)
      if (t_held[i].rank > rank) {
        g_fault(t_held[i].rank, rank);
        break;
      }
    if (t_count < kMaxHeld) t_held[t_count++] = Held{lock, rank};
  }
  lock->lock();
}

void sqlRankUnlock(JxSemaphore* lock) {
  lock->unlock();
  // The newest record of the lock goes (locks need not be released in order).
  for (int i = t_count - 1; i >= 0; --i)
    if (t_held[i].lock == lock) {
      for (int j = i; j + 1 < t_count; ++j) t_held[j] = t_held[j + 1];
      --t_count;
      break;
    }
}

SqlRankFault sqlRankSetFault(SqlRankFault fault) {
  SqlRankFault old = g_fault;
  g_fault = fault ? fault : abortOnFault;
  return old;
}

#endif
