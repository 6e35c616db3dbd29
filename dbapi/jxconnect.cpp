// Opening and closing connections, and the current database.
#include "dbapi/jxconnect.h"

#include "libconnstr.h"
#include "libframe.h"
#include "libhandle.h"
#include "libmessages.h"
#include "libstatement.h"
#include "libtrace.h"

#include "dbapi/jxerrors.h"
#include "dbsql/cmgdriveropt.h"
#include "dbsql/cmgenv.h"
#include "dbutil/jxmemory.h"

#include <string.h>

namespace {

const uint32_t LIB_A_WORK_AROUND_PROPERTY = CMG_A_RANDOM_FETCH;  // the driver property 0x2

// A copy of text without its trailing blanks; null when memory is short.
char* trimmedCopy(const char* text) {
  if (!text) text = "";
  uint32_t length = static_cast<uint32_t>(strlen(text));
  while (length && text[length - 1] == ' ') --length;
  return ramAllocStr(text, length);
}

// What a new connection gets after its logon: the work-around flag, the driver
// manager's tracing when the trace word asks for it, auto update 1. 1 on failure.
JxStatus prepareConnection(lib_task* task, cmg_capabilities* con) {
  if ((con->flagsA & LIB_A_WORK_AROUND_PROPERTY) && (task->workArounds & LIB_WA_CONNECTION_FLAG))
    con->connectionFlags |= CMG_C_WORK_AROUND;
  if ((task->traceWord & LIB_TRACE_DRIVER) && libSwitchDriverTracing(con, 1)) return 1;
  return cmgSetAutoUpdate(con, JXA_IMMEDIATE);
}

// The logon with a reserved handle: the task lock is not held, so that a driver's
// dialog does not hold up the other threads. The connection, or 0.
int16_t connectReserved(lib_task* task, const char* connect) {
  char* copy = trimmedCopy(connect);
  if (!copy) return 0;
  int16_t handle = libReserveConnection(task);
  if (!handle) {
    ramFree(copy);
    return 0;
  }
  cmgInfo* env = task->env;
  char* effective = copy;
  if (env->defaultConnect && env->defaultConnect[0]) {
    effective = libMergeConnect(copy, env->defaultConnect);
    ramFree(copy);
    copy = nullptr;
  }
  cmg_capabilities* con = nullptr;
  if (effective) {
    env->window = GetActiveWindow();
    con = cmgLogon(env, nullptr, effective, libPromptFlags(effective));
    ramFree(effective);
  }
  if (con && prepareConnection(task, con)) {
    // A connection that cannot be prepared is closed again, not left without a handle.
    cmgLogoff(con);
    con = nullptr;
  }
  if (!con) {
    libFreeHandle(task, handle);
    return 0;
  }
  libCommitConnection(task, handle, con);
  return handle;
}

// Ends the connection's statements and query objects; under the task lock.
void endChildren(lib_task* task, int16_t parent) {
  for (uint16_t h = 1; h < task->slotCount; ++h) {
    lib_handle* r = task->handles[h];
    if (!r || !(r->flags & LIB_H_IN_USE) || r->parent != parent) continue;
    if (r->flags & LIB_H_STATEMENT) {
      if (libEndStatementLocked(task, r) == 0) libFreeUnheldLocked(task, static_cast<int16_t>(h));
    } else if (r->flags & LIB_H_QUERY) {
      libFreeUnheldLocked(task, static_cast<int16_t>(h));
    }
  }
}

// The disconnect's work under the task lock: the error number of its guards, or 0.
uint16_t disconnectLocked(lib_task* task, int16_t handle) {
  uint16_t h = static_cast<uint16_t>(handle);
  lib_handle* r = h > 0 && h < task->slotCount ? task->handles[h] : nullptr;
  if (!r || !(r->flags & LIB_H_IN_USE) || (r->flags & LIB_H_RESERVED) || !(r->flags & LIB_H_CONNECTION))
    return LIBMSG_INVALID_HANDLE;
  if (r->engine && r->engine->transactionMode) return LIBMSG_ACTIVE_TRANSACTION;
  // Under the task lock no validation can count the connection in use meanwhile.
  if (libConnectionUsersLocked(task, handle) != 0) return LIBMSG_HANDLE_BUSY;
  ramFree(r->owned);
  r->owned = nullptr;
  endChildren(task, handle);
  // A failed logoff keeps the handle and its connection usable.
  if (!r->engine || cmgLogoff(r->engine) != 1) libFreeHandleLocked(task, handle);
  return 0;
}

}  // namespace

int16_t jxConnect(const char* connect) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  if (libEnter(&task, &thread, 0) || !task || !thread) {
    libExit(task, thread);
    return 0;
  }
  libTraceLine(task, "jxConnect (\"%s\")", connect);
  int16_t handle = connectReserved(task, connect);
  libTraceLine(task, "jxConnect returns (%i)", static_cast<int>(handle));
  libExit(task, thread);
  return handle;
}

int16_t jxDisconnect(int16_t hdbc) {
  return libStatusCall(
      LIB_NO_TASK, "jxDisconnect",
      [&](lib_task* task) { libTraceLine(task, "jxDisconnect (%i)", static_cast<int>(hdbc)); },
      [&](lib_task* task, lib_thread*) {
        uint16_t error;
        {
          LibTaskLock lock(task);
          error = disconnectLocked(task, hdbc);
        }
        if (!error) return;
        JxError* e = libErrorById(error);
        if (error == LIBMSG_HANDLE_BUSY) *e << static_cast<long>(hdbc);
      });
}

int16_t jxSetDB(int16_t hdbc, const char* database) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  if (libEnter(&task, &thread, 0) || !task || !thread) return libExit(task, thread);
  lib_handle* record = nullptr;
  if (libValidate(task, thread, hdbc, LIB_H_CONNECTION, &record) == 0) {
    long users = libConnectionUsers(task, hdbc);
    if (users != 1) {
      *libErrorById(LIBMSG_HANDLE_BUSY) << static_cast<long>(hdbc);
    } else if (!database) {
      cmgSetInfo(record->engine, CMG_INFO_DATABASE, nullptr);
    } else if (char* name = ramAllocStr(database)) {
      cmgSetInfo(record->engine, CMG_INFO_DATABASE, name);
      ramFree(name);
    }
    libRelease(record);
  }
  return libExit(task, thread);
}
