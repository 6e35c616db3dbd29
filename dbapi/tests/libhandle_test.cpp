// The handle table on the static build: allocation and reuse, validation and its
// errors, use counts across threads, column numbers (of a statement on the test data
// source too), and connection reservations.
#include "dbapi/jxlib.h"
#include "libcatalog.h"
#include "libhandle.h"
#include "libmessages.h"

#include "dbutil/jxpertask.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace {

int16_t callWith(const std::function<void(lib_task*, lib_thread*)>& work) {
  return libStatusCall(
      0, "handleTest", [](lib_task*) {}, work);
}

lib_task* startedTask() {
  callWith([](lib_task*, lib_thread*) {});
  return static_cast<lib_task*>(mdsGetPerTaskData(PTD_API_TASK));
}

int16_t newConnection(lib_task* t) {
  int16_t h = libAllocHandle(t, LIB_H_CONNECTION);
  libCommitConnection(t, h);
  return h;
}

int16_t newStatement(lib_task* t, int16_t parent) {
  int16_t h = libAllocHandle(t, LIB_H_STATEMENT);
  t->handles[h]->parent = parent;
  libRelease(t->handles[h]);  // the creating call ends
  return h;
}

// The statement validated by a call that ends without releasing it: its record, held, or
// null when the validation failed.
lib_handle* heldStatement(int16_t stmt) {
  lib_handle* r = nullptr;
  const int16_t status = callWith([&](lib_task* task, lib_thread* thread) {
    if (libValidate(task, thread, stmt, LIB_H_STATEMENT, &r)) r = nullptr;
  });
  EXPECT_EQ(status, 0);
  return r;
}

void freeAll(lib_task* t) {
  for (uint16_t h = 1; h < t->slotCount; ++h)
    if (t->handles[h]) libFreeHandle(t, static_cast<int16_t>(h));
}

TEST(Handles, TableGrowsByFiveAndReusesTheLowestFreeHandle) {
  lib_task* t = startedTask();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->slotCount, LIB_FIRST_SLOTS);
  for (int16_t expected = 1; expected <= 5; ++expected) EXPECT_EQ(newConnection(t), expected);
  EXPECT_EQ(t->slotCount, 6);
  EXPECT_EQ(newConnection(t), 6);
  EXPECT_EQ(t->slotCount, 11);
  EXPECT_EQ(t->handles[7], nullptr);

  struct Case {
    int16_t freed;
    uint16_t kind;
  } cases[] = {{2, LIB_H_STATEMENT}, {2, LIB_H_QUERY}, {4, LIB_H_CONNECTION}, {1, LIB_H_STATEMENT}};
  for (const Case& c : cases) {
    lib_handle* before = t->handles[c.freed];
    libFreeHandle(t, c.freed);
    EXPECT_EQ(libAllocHandle(t, c.kind), c.freed) << c.kind;
    EXPECT_EQ(t->handles[c.freed], before);  // the record is reused
    EXPECT_EQ(t->handles[c.freed]->flags & LIB_KIND_BITS, c.kind);
    if (c.kind == LIB_H_CONNECTION) libCommitConnection(t, c.freed);
  }
  freeAll(t);
}

TEST(Handles, InvalidHandlesGive4101) {
  lib_task* t = startedTask();
  int16_t con = newConnection(t);
  int16_t stmt = newStatement(t, con);
  int16_t freed = newConnection(t);
  libFreeHandle(t, freed);
  int16_t reserved = libAllocHandle(t, LIB_H_CONNECTION);
  struct Case {
    const char* name;
    int16_t handle;
    uint16_t kinds;
  } cases[] = {
      {"zero", 0, LIB_H_CONNECTION},
      {"negative", -1, LIB_H_CONNECTION},
      {"most negative", -32768, LIB_H_STATEMENT},
      {"at the slot count", static_cast<int16_t>(t->slotCount), LIB_H_CONNECTION},
      {"far beyond", 30000, LIB_H_CONNECTION},
      {"statement as connection", stmt, LIB_H_CONNECTION},
      {"connection as statement", con, LIB_H_STATEMENT},
      {"freed", freed, LIB_H_CONNECTION},
      {"logon not ended", reserved, LIB_H_CONNECTION},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(callWith([&](lib_task* task, lib_thread* thread) {
                lib_handle* r = reinterpret_cast<lib_handle*>(1);
                EXPECT_EQ(libValidate(task, thread, c.handle, c.kinds, &r), 1);
                EXPECT_EQ(r, nullptr);
              }),
              JXS_INVALID_HANDLE)
        << c.name;
  }
  EXPECT_EQ(t->handles[con]->useCount, 0);
  EXPECT_EQ(t->handles[stmt]->useCount, 0);
  lib_handle* record = nullptr;
  EXPECT_EQ(blbConvertHstmt(stmt, &record), 0);
  EXPECT_EQ(record, t->handles[stmt]);
  EXPECT_EQ(blbConvertHdbc(stmt, &record), JXS_INVALID_HANDLE);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(blbConvertHdbc(con, &record), 0);
  EXPECT_EQ(record, t->handles[con]);
  EXPECT_EQ(t->handles[con]->useCount, 0);
  freeAll(t);
}

struct Borrow {
  int16_t handle;
  int16_t status;
  std::string text;
};

DWORD WINAPI validateElsewhere(void* p) {
  Borrow* b = static_cast<Borrow*>(p);
  b->status = callWith([&](lib_task* task, lib_thread* thread) {
    lib_handle* r;
    if (libValidate(task, thread, b->handle, LIB_H_STATEMENT, &r) == 0) libReleaseStatement(task, r);
  });
  const char* text = jxErrMsg();
  b->text = text ? text : "";
  return 0;
}

TEST(Handles, StatementInUseOnAnotherThread) {
  lib_task* t = startedTask();
  int16_t con = newConnection(t);
  int16_t stmt = newStatement(t, con);
  lib_handle* mine = heldStatement(stmt);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(libConnectionUsers(t, con), 1);  // the parent counts the use too
  Borrow b = {stmt, 0, ""};
  HANDLE other = CreateThread(nullptr, 0, validateElsewhere, &b, 0, nullptr);
  WaitForSingleObject(other, INFINITE);
  CloseHandle(other);
  EXPECT_EQ(b.status, JXS_HANDLE_BUSY);
  EXPECT_EQ(b.text, "The handle ('" + std::to_string(stmt) + "') is being used by another task.");
  EXPECT_EQ(libConnectionUsers(t, con), 1);  // the refused call took its count back
  libReleaseStatement(t, mine);
  EXPECT_EQ(libConnectionUsers(t, con), 0);
  EXPECT_EQ(t->handles[stmt]->useCount, 0);
  other = CreateThread(nullptr, 0, validateElsewhere, &b, 0, nullptr);
  WaitForSingleObject(other, INFINITE);
  CloseHandle(other);
  EXPECT_EQ(b.status, 0);
  freeAll(t);
}

TEST(Handles, InvalidatedStatement) {
  lib_task* t = startedTask();
  int16_t con = newConnection(t);
  int16_t stmt = newStatement(t, con);
  t->handles[stmt]->flags |= LIB_H_INVALIDATED;
  EXPECT_EQ(callWith([&](lib_task* task, lib_thread* thread) {
              lib_handle* r;
              EXPECT_EQ(libValidate(task, thread, stmt, LIB_H_STATEMENT, &r), 1);
            }),
            JXS_INVALIDATED);
  EXPECT_EQ(t->handles[stmt]->useCount, 0);
  EXPECT_EQ(t->handles[con]->useCount, 0);
  // Skipping the end-of-transaction test accepts it.
  EXPECT_EQ(callWith([&](lib_task* task, lib_thread* thread) {
              lib_handle* r;
              ASSERT_EQ(libValidate(task, thread, stmt, LIB_H_STATEMENT | LIB_H_SKIP_TXN_TEST, &r), 0);
              libReleaseStatement(task, r);
            }),
            0);
  freeAll(t);
}

// A statement validated on another thread while this one holds the task lock and marks
// it invalidated, as the end of a transaction does: the validation waits for the lock's
// holder, so it meets the mark (4151) instead of taking the statement before it.
TEST(Handles, ValidationWaitsForTheTaskLocksHolder) {
  lib_task* t = startedTask();
  int16_t con = newConnection(t);
  int16_t stmt = newStatement(t, con);
  Borrow b = {stmt, -99, ""};
  HANDLE other = nullptr;
  {
    LibTaskLock lock(t);
    other = CreateThread(nullptr, 0, validateElsewhere, &b, 0, nullptr);
    // Time for the other thread to reach the validation (it must not get past it).
    EXPECT_EQ(WaitForSingleObject(other, 300), static_cast<DWORD>(WAIT_TIMEOUT));
    t->handles[stmt]->flags |= LIB_H_INVALIDATED;
  }
  ASSERT_EQ(WaitForSingleObject(other, 60000), WAIT_OBJECT_0);
  CloseHandle(other);
  EXPECT_EQ(b.status, JXS_INVALIDATED);
  EXPECT_EQ(libUseCount(t->handles[stmt]), 0);
  EXPECT_EQ(libUseCount(t->handles[con]), 0);
  freeAll(t);
}

// A statement ended by a step that did not validate it (a disconnect, a new start) while a
// call holds it: the count stays the holder's, so the record is not handed out again until
// the holder gives it back.
TEST(Handles, AnUnheldFreeLeavesTheHoldersCount) {
  lib_task* t = startedTask();
  int16_t con = newConnection(t);
  int16_t stmt = newStatement(t, con);
  lib_handle* held = heldStatement(stmt);
  ASSERT_NE(held, nullptr);
  {
    LibTaskLock lock(t);
    libFreeUnheldLocked(t, stmt);
  }
  EXPECT_EQ(t->handles[stmt]->flags, 0);
  EXPECT_EQ(libUseCount(t->handles[stmt]), 1);
  int16_t other = libAllocHandle(t, LIB_H_STATEMENT);
  EXPECT_NE(other, stmt);  // the held record is passed over
  libReleaseStatement(t, held);
  EXPECT_EQ(libUseCount(t->handles[stmt]), 0);
  EXPECT_EQ(libUseCount(t->handles[con]), 0);
  EXPECT_EQ(callWith([&](lib_task* task, lib_thread* thread) {
              lib_handle* r = nullptr;
              EXPECT_EQ(libValidate(task, thread, stmt, LIB_H_STATEMENT, &r), 1);
            }),
            JXS_INVALID_HANDLE);
  EXPECT_EQ(libUseCount(t->handles[stmt]), 0);
  EXPECT_EQ(libAllocHandle(t, LIB_H_CONNECTION), stmt);  // given back, it is reused
  libCommitConnection(t, stmt);
  freeAll(t);
}

// Columns 1 to 3 are valid, the others give 4103; the use counts are back at 0.
void expectThreeColumns(lib_task* t, int16_t stmt, int16_t con) {
  struct Case {
    uint16_t column;
    int16_t status;
  } cases[] = {
      {0, JXS_INVALID_COLUMN}, {1, 0}, {3, 0}, {4, JXS_INVALID_COLUMN}, {0xFFFF, JXS_INVALID_COLUMN}};
  for (const Case& c : cases) {
    EXPECT_EQ(callWith([&](lib_task* task, lib_thread* thread) {
                lib_handle* r;
                if (libValidateColumn(task, thread, stmt, c.column, &r) == 0) libReleaseStatement(task, r);
              }),
              c.status)
        << c.column;
    EXPECT_EQ(t->handles[stmt]->useCount, 0) << c.column;
    EXPECT_EQ(t->handles[con]->useCount, 0) << c.column;
  }
}

TEST(Handles, ColumnNumbers) {
  lib_task* t = startedTask();
  int16_t con = newConnection(t);
  int16_t stmt = newStatement(t, con);
  // Only the visible columns have numbers, not the work columns behind them.
  lib_catalog description{};
  description.kind = LIB_CAT_COLUMNS;
  description.columnCount = 5;
  description.visibleCount = 3;
  t->handles[stmt]->flags |= LIB_H_CATALOG_BITS;
  t->handles[stmt]->statement = &description;
  expectThreeColumns(t, stmt, con);
  t->handles[stmt]->statement = nullptr;
  freeAll(t);
}

// A statement over a real query: its columns are described on first need.
TEST(Handles, ColumnNumbersOfAStatement) {
  lib_task* t = startedTask();
  int16_t con = jxConnect("DSN=OrvanelTest");
  ASSERT_GT(con, 0) << jxErrMsg();
  int16_t stmt = jxSQLPrepare(con, "SELECT id, label, amount FROM numbered");
  ASSERT_GT(stmt, 0) << jxErrMsg();
  expectThreeColumns(t, stmt, con);
  EXPECT_EQ(jxEndSQL(stmt), 0);
  EXPECT_EQ(jxDisconnect(con), 0);
}

struct Reservation {
  lib_task* task;
  int16_t statement;
  int16_t connectionStatus;
  int16_t statementStatus;
};

DWORD WINAPI allocateWhileReserved(void* p) {
  Reservation* r = static_cast<Reservation*>(p);
  r->statement = libAllocHandle(r->task, LIB_H_STATEMENT);
  libRelease(r->task->handles[r->statement]);
  r->statementStatus = callWith([&](lib_task* task, lib_thread* thread) {
    lib_handle* h;
    if (libValidate(task, thread, r->statement, LIB_H_STATEMENT, &h) == 0) libReleaseStatement(task, h);
  });
  r->connectionStatus = callWith([&](lib_task* task, lib_thread* thread) {
    lib_handle* h;
    if (libValidate(task, thread, 1, LIB_H_CONNECTION, &h) == 0) libRelease(h);
  });
  return 0;
}

TEST(Handles, ReservedConnectionHoldsNoLock) {
  lib_task* t = startedTask();
  int16_t con = libAllocHandle(t, LIB_H_CONNECTION);  // a logon in progress
  ASSERT_EQ(con, 1);
  Reservation r = {t, 0, -100, -100};
  HANDLE other = CreateThread(nullptr, 0, allocateWhileReserved, &r, 0, nullptr);
  // A deadlock would never end: the guard only keeps the run from hanging.
  ASSERT_EQ(WaitForSingleObject(other, 60000), WAIT_OBJECT_0);
  CloseHandle(other);
  EXPECT_EQ(r.statement, 2);  // the reserved handle is not taken
  EXPECT_EQ(r.statementStatus, 0);
  EXPECT_EQ(r.connectionStatus, JXS_INVALID_HANDLE);
  libCommitConnection(t, con);
  EXPECT_EQ(callWith([&](lib_task* task, lib_thread* thread) {
              lib_handle* h;
              ASSERT_EQ(libValidate(task, thread, con, LIB_H_CONNECTION, &h), 0);
              libRelease(h);
            }),
            0);
  freeAll(t);
}

// Validation and release read the table without the task lock: a reader that holds the
// old table while another thread grows it must still find its records, and every use
// count must come back to 0.
struct Reader {
  lib_task* task;
  int16_t con;
  int16_t stmt;
  volatile LONG stop;
  int failures;
  int rounds;
};

DWORD WINAPI validateUntilStopped(void* p) {
  Reader* r = static_cast<Reader*>(p);
  while (!r->stop || r->rounds < 1000) {
    callWith([&](lib_task* task, lib_thread* thread) {
      lib_handle* record = nullptr;
      if (libValidate(task, thread, r->stmt, LIB_H_STATEMENT, &record) != 0 ||
          record != task->handles[r->stmt]) {
        ++r->failures;
        return;
      }
      libReleaseStatement(task, record);
    });
    ++r->rounds;
  }
  return 0;
}

TEST(Handles, ReadableWhileAnotherThreadGrowsTheTable) {
  lib_task* t = startedTask();
  ASSERT_NE(t, nullptr);
  Reader reader = {t, newConnection(t), 0, 0, 0, 0};
  reader.stmt = newStatement(t, reader.con);
  lib_handle* const stmtRecord = t->handles[reader.stmt];
  HANDLE other = CreateThread(nullptr, 0, validateUntilStopped, &reader, 0, nullptr);
  std::vector<int16_t> grown;
  for (int i = 0; i < 600; ++i) {
    int16_t h = newConnection(t);
    ASSERT_GT(h, 0);
    grown.push_back(h);
  }
  InterlockedExchange(&reader.stop, 1);
  ASSERT_EQ(WaitForSingleObject(other, 60000), WAIT_OBJECT_0);
  CloseHandle(other);
  EXPECT_EQ(reader.failures, 0);
  EXPECT_GE(t->slotCount, 600);
  EXPECT_EQ(t->handles[reader.stmt], stmtRecord);  // the record moved with the table
  EXPECT_EQ(libUseCount(t->handles[reader.stmt]), 0);
  EXPECT_EQ(libUseCount(t->handles[reader.con]), 0);
  EXPECT_NE(t->retiredTables, nullptr);
  freeAll(t);
  // The kept tables go with the task record (the other thread's record was reaped).
  jxLibTerm();
  EXPECT_EQ(mdsGetPerTaskData(PTD_API_TASK), nullptr);
}

// A call on a statement that another thread keeps ending (as a disconnect does) and making
// again: each validation that passes holds a record nobody else holds (the maker's new
// statement among them), and the counts are back at 0 at the end.
struct Churn {
  lib_task* task;
  volatile int16_t stmt;
  volatile LONG stop;
  volatile LONG holding;  // 1 while the validating thread holds its record
  lib_handle* held;
  int taken;
  volatile LONG attempts;
};

DWORD WINAPI validateWhileChurned(void* p) {
  Churn* c = static_cast<Churn*>(p);
  while (!c->stop) {
    callWith([&](lib_task* task, lib_thread* thread) {
      lib_handle* record = nullptr;
      InterlockedIncrement(&c->attempts);
      if (libValidate(task, thread, c->stmt, LIB_H_STATEMENT, &record) != 0) return;
      c->held = record;
      InterlockedExchange(&c->holding, 1);
      ++c->taken;
      InterlockedExchange(&c->holding, 0);
      libReleaseStatement(task, record);
    });
  }
  return 0;
}

TEST(Handles, ValidationsRaceWithEndsAndNewStatements) {
  lib_task* t = startedTask();
  int16_t con = newConnection(t);
  Churn churn = {t, newStatement(t, con), 0, 0, nullptr, 0, 0};
  HANDLE other = CreateThread(nullptr, 0, validateWhileChurned, &churn, 0, nullptr);
  int sharedRecords = 0;
  // Until the other thread has tried often enough (it starts late), and at most a bound.
  for (int round = 0; round < 4000000 && (round < 200000 || churn.attempts < 200000); ++round) {
    if (round % 64 == 0) Sleep(0);
    {
      LibTaskLock lock(t);
      libFreeUnheldLocked(t, churn.stmt);
    }
    // The maker holds what it allocates: never the record the other thread holds.
    int16_t made = libAllocHandle(t, LIB_H_STATEMENT);
    if (made <= 0) {
      ADD_FAILURE() << "no handle in round " << round;
      break;
    }
    if (InterlockedCompareExchange(&churn.holding, 0, 0) && churn.held == t->handles[made]) ++sharedRecords;
    {
      // As libNewStatement: the parent is set under the task lock, which a validation on
      // the locked road holds while it counts the parent and takes it back.
      LibTaskLock lock(t);
      t->handles[made]->parent = con;
      libSetUse(t->handles[made], 0);  // the making call ends
    }
    // Handles the other thread kept from reuse are freed for good.
    for (uint16_t h = 1; h < t->slotCount; ++h) {
      if (h != made && t->handles[h] && (t->handles[h]->flags & LIB_H_STATEMENT) &&
          libUseCount(t->handles[h]) == 0) {
        LibTaskLock lock(t);
        libFreeUnheldLocked(t, static_cast<int16_t>(h));
      }
    }
    churn.stmt = made;
  }
  InterlockedExchange(&churn.stop, 1);
  ASSERT_EQ(WaitForSingleObject(other, 60000), WAIT_OBJECT_0);
  CloseHandle(other);
  EXPECT_EQ(sharedRecords, 0);
  EXPECT_GT(churn.taken, 0);
  for (uint16_t h = 1; h < t->slotCount; ++h) {
    if (t->handles[h]) {
      EXPECT_EQ(libUseCount(t->handles[h]), 0) << h;
    }
  }
  freeAll(t);
}

// Who counts as a user of a connection: the calls holding its own record and those
// holding one of its statements or query objects, even one ended meanwhile by a step that
// did not hold it; not another connection's statement, nor a statement no call holds.
TEST(Handles, ConnectionUsersAreTheCallsHoldingItOrItsStatements) {
  lib_task* t = startedTask();
  int16_t con = newConnection(t);
  int16_t otherCon = newConnection(t);
  int16_t idle = newStatement(t, con);
  int16_t stmt = newStatement(t, con);
  int16_t foreign = newStatement(t, otherCon);
  EXPECT_EQ(libConnectionUsers(t, con), 0);
  lib_handle* held = heldStatement(stmt);
  lib_handle* heldForeign = heldStatement(foreign);
  ASSERT_NE(held, nullptr);
  ASSERT_NE(heldForeign, nullptr);
  struct Case {
    const char* name;
    std::function<void()> step;
    long users, otherUsers;
  } cases[] = {
      {"a statement held", [] {}, 1, 1},
      {"the connection's own record held too", [&] { libAddUse(t->handles[con], 1); }, 2, 1},
      {"its own record given back", [&] { libAddUse(t->handles[con], -1); }, 1, 1},
      {"the held statement ended by a step that did not hold it",
       [&] {
         LibTaskLock lock(t);
         libFreeUnheldLocked(t, stmt);
       },
       1, 1},
      {"its holder gives it back", [&] { libReleaseStatement(t, held); }, 0, 1},
      {"the other connection's statement given back", [&] { libReleaseStatement(t, heldForeign); }, 0, 0},
  };
  for (const Case& c : cases) {
    c.step();
    EXPECT_EQ(libConnectionUsers(t, con), c.users) << c.name;
    EXPECT_EQ(libConnectionUsers(t, otherCon), c.otherUsers) << c.name;
    LibTaskLock lock(t);
    EXPECT_EQ(libConnectionUsersLocked(t, con), c.users) << c.name;
  }
  EXPECT_EQ(libUseCount(t->handles[idle]), 0);
  EXPECT_EQ(libConnectionUsers(t, 0), 0);
  EXPECT_EQ(libConnectionUsers(t, 30000), 0);
  freeAll(t);
}

// A statement call on another thread against a connection call counting users under the
// task lock: while the call is inside (seen so before and after the count) the count
// finds it; and a call not counted cannot get inside while the lock is held (its take
// then meets the lock and waits), so it is never seen inside after a count of none.
TEST(Handles, ConnectionUsersSeeStatementCallsOnOtherThreads) {
  lib_task* t = startedTask();
  int16_t con = newConnection(t);
  // The validating thread of the race above, on a statement no one ends.
  Churn k = {t, newStatement(t, con), 0, 0, nullptr, 0, 0};
  HANDLE other = CreateThread(nullptr, 0, validateWhileChurned, &k, 0, nullptr);
  long missed = 0, takenUnderTheLock = 0, seenInside = 0;
  for (int round = 0; round < 4000000 && (round < 100000 || seenInside < 1000); ++round) {
    LibTaskLock lock(t);
    const long before = InterlockedCompareExchange(&k.holding, 0, 0);
    const long users = libConnectionUsersLocked(t, con);
    const long after = InterlockedCompareExchange(&k.holding, 0, 0);
    if (before && after) {
      ++seenInside;
      if (users != 1) ++missed;
    }
    if (users == 0 && after) ++takenUnderTheLock;
  }
  InterlockedExchange(&k.stop, 1);
  ASSERT_EQ(WaitForSingleObject(other, 60000), WAIT_OBJECT_0);
  CloseHandle(other);
  EXPECT_EQ(missed, 0);
  EXPECT_EQ(takenUnderTheLock, 0);
  EXPECT_GT(k.taken, 0);
  EXPECT_EQ(libConnectionUsers(t, con), 0);
  freeAll(t);
}

}  // namespace
