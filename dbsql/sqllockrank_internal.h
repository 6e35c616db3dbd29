// The order the layer's locks are taken in: the connection lock, then the statement lock,
// then query locks. In a test build (OV_LOCK_RANKS) every ranked lock records its rank
// while a thread holds it, and taking a lock of lower rank than one the thread holds
// fails loudly, so that a path that would deadlock against another thread's shows on
// one thread. Elsewhere these are the plain lock calls.
#pragma once

#include "dbutil/jxsemaphore.h"

#include <stdint.h>

enum SqlLockRank : uint8_t {
  SQLRANK_CONNECTION = 1,
  SQLRANK_STATEMENT = 2,
  SQLRANK_QUERY = 3
};

#ifdef OV_LOCK_RANKS
// The lock's rank known from now on (made) or no longer (freed).
void sqlRankRegister(const JxSemaphore* lock, SqlLockRank rank);
void sqlRankForget(const JxSemaphore* lock);
// Checked and recorded, then taken; released, then no longer recorded.
void sqlRankLock(JxSemaphore* lock);
void sqlRankUnlock(JxSemaphore* lock);
// What a taking out of order does: the default prints both locks and aborts; a test
// may count instead. Answers the former handler.
typedef void (*SqlRankFault)(SqlLockRank held, SqlLockRank taken);
SqlRankFault sqlRankSetFault(SqlRankFault fault);
#else
inline void sqlRankRegister(const JxSemaphore*, SqlLockRank) {}
inline void sqlRankForget(const JxSemaphore*) {}
inline void sqlRankLock(JxSemaphore* lock) { lock->lock(); }
inline void sqlRankUnlock(JxSemaphore* lock) { lock->unlock(); }
#endif
