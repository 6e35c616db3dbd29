// The handle table: programs hold connections, statements and query objects as small
// positive 16-bit numbers, each the index of a lib_handle record in the task record's
// table. Records are reused, never freed, until the task record goes.
#pragma once

#include "libframe.h"

struct cmg_capabilities;

// Bits of lib_handle::flags: the kind, "in use" and the states of a statement.
enum LibHandleFlags : uint16_t {
  LIB_H_IN_USE = 0x0001,
  LIB_H_STATEMENT = 0x0002,
  LIB_H_CONNECTION = 0x0004,
  LIB_H_CATALOG_BITS = 0x0008 | 0x0020 | 0x0040,
  LIB_H_CATALOG = 0x0040,   // a catalogue result set built by the library
  LIB_H_RESERVED = 0x0100,  // a connection handle whose logon has not ended yet
  LIB_H_QUERY = 0x0800,
  LIB_H_SKIP_TXN_TEST = 0x4000,  // in a kinds mask: no end-of-transaction test
  LIB_H_INVALIDATED = 0x8000     // invalidated at the end of a transaction
};

const uint16_t LIB_KIND_BITS = LIB_H_STATEMENT | LIB_H_CONNECTION | LIB_H_QUERY;
const uint16_t LIB_SLOT_GROWTH = 5;

// The description of a catalogue result set the library builds itself (libcatalog.h).
struct lib_catalog;

struct lib_handle : public JxObject {
  lib_handle();
  ~lib_handle() override;

  uint16_t flags;            // LibHandleFlags
  int16_t parent;            // connection handle of a statement or query object
  cmg_capabilities* engine;  // the engine's connection record
  void* owned;               // freed when the connection ends
  void* statement;           // the engine's query record, or a lib_catalog
  JxObject* query;           // a query object
  // Calls using the handle now; changed by the libUse functions below (interlocked),
  // read with libUseCount. A statement's or query object's calls count on that record
  // alone, not on its connection's: libConnectionUsers adds them up for the calls that
  // need a connection to themselves.
  long useCount;
};

// Use counts, without a lock.
inline void libAddUse(lib_handle* r, long amount) { __atomic_add_fetch(&r->useCount, amount, __ATOMIC_ACQ_REL); }
inline long libUseCount(const lib_handle* r) { return __atomic_load_n(&r->useCount, __ATOMIC_ACQUIRE); }
inline void libSetUse(lib_handle* r, long count) { __atomic_store_n(&r->useCount, count, __ATOMIC_RELEASE); }
// Counts an idle handle in use (0 to 1); false when it is in use already.
// Sequentially consistent, as the task lock's interlocked operations are: a take followed
// by a look at the lock, and the lock taken followed by a look at the counts, cannot both
// miss the other (libhandle.cpp, takeStatementLike).
inline bool libTakeIdle(lib_handle* r) {
  long idle = 0;
  return __atomic_compare_exchange_n(&r->useCount, &idle, 1, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}
// The record of a handle in the table, or null; no lock (see lib_task::handles).
lib_handle* libRecordOf(const lib_task* task, int16_t handle);
// Frees the tables the handle table grew out of (the task record's end).
void libFreeRetiredTables(lib_task* task);

// A new handle of kind, 0 on failure. A statement or query object comes counted in
// use by the creating call. A connection comes reserved: no other allocation takes it
// and no validation accepts it until libCommitConnection (or libFreeHandle) ends the
// reservation; the task lock is not held meanwhile.
int16_t libAllocHandle(lib_task* task, uint16_t kind);
// Why no handle could be had: -3 when memory ran short for the table's growth, else 4100
// (the table is full).
void libHandleShort();
// Ends a connection's reservation: the handle becomes valid.
void libCommitConnection(lib_task* task, int16_t handle);
// A reserved connection handle for a logon, or 0 with 4100 on the thread's list (a full
// table, or memory short for its growth, which is reported as the same).
int16_t libReserveConnection(lib_task* task);
// Stores the engine's connection record in a reserved handle and ends the reservation.
void libCommitConnection(lib_task* task, int16_t handle, cmg_capabilities* con);
// Gives the handle back (its record stays for reuse); the Locked form expects the task
// lock held.
void libFreeHandle(lib_task* task, int16_t handle);
void libFreeHandleLocked(lib_task* task, int16_t handle);
// As libFreeHandleLocked for a handle its caller has not validated (the statements a
// disconnect or a new start ends): the use count is left to whoever holds it, a call
// running on another thread or a lock-free validation about to give it back, so that
// only a holder ever sets a statement's count back to 0.
void libFreeUnheldLocked(lib_task* task, int16_t handle);

// 0 when the handle is in use and of one of kinds (LIB_H_SKIP_TXN_TEST may be added);
// it is then counted in use: release it with libRelease...
// 1 with 4101, 4165 or 4151 on the thread's list. A statement or query object is taken
// without the task lock while no one holds that lock (libhandle.cpp says why that is
// safe); connections, and statements while the lock is held, are validated under it.
JxStatus libValidate(lib_task* task, lib_thread* thread, int16_t handle, uint16_t kinds, lib_handle** record);
// As libValidate for a statement, then the column: 1 to the column count. 4103
// otherwise, with the statement's use count set to 0.
JxStatus libValidateColumn(lib_task* task, lib_thread* thread, int16_t handle, uint16_t column,
                           lib_handle** record);
void libRelease(lib_handle* record);
void libReleaseStatement(lib_task* task, lib_handle* record);
// The calls using a connection now: those counted on its own record and every statement
// or query object of it held by a call (one ended meanwhile by a step that did not hold it
// included, as its holder still runs). The Locked form expects the task lock held.
long libConnectionUsers(lib_task* task, int16_t connection);
long libConnectionUsersLocked(const lib_task* task, int16_t connection);
