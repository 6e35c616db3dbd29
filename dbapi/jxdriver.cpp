// The ODBC handles behind the library's records, the driver's information through a
// connection, and the adoption of a connection the program opened itself.
#include "dbapi/jxdriver.h"
#include "dbapi/jxerrors.h"

#include "libframe.h"
#include "libhandle.h"
#include "libmessages.h"
#include "libstatement.h"

#include "dbsql/cmgdriveropt.h"
#include "dbsql/cmgenv.h"
#include "dbsql/sqlmessages.h"
#include "dbsql/sqlquery.h"
#include "dbutil/jxmemory.h"

#include <string.h>

namespace {

// The trace shows a handle by the low bits of its value: "%i" its low 16, "%li" its low 32.
long handleBits(const void* handle) {
  return static_cast<long>(static_cast<int32_t>(reinterpret_cast<uintptr_t>(handle) & 0xFFFFFFFFu));
}

// A function answering an ODBC handle: the call line (traceCall), get(task, thread) adding
// its errors, the return line with the handle's low bits and, for status 4, the DBErr line.
template <class Handle, class TraceCall, class Get>
Handle handleCall(unsigned flags, const char* name, TraceCall traceCall, Get get) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  if (libEnter(&task, &thread, flags) || !task || !thread) {
    libExit(task, thread);
    return nullptr;
  }
  if (libTracingCalls(task)) traceCall(task);
  Handle handle = get(task, thread);
  int16_t status = libExit(task, thread);
  if (libTracingCalls(task)) {
    libTraceFormat(task, "%s returns (%i)", name, static_cast<int>(handleBits(handle)));
    if (status == JXS_DRIVER_NATIVE) libTraceDBErr(task, thread, name);
  }
  return handle;
}

// SQLGetInfo of a text item on a validated connection into buffer of size bytes
// (terminator included), emptied first; the errors go to the thread's list.
void infoText(lib_task* task, lib_thread* thread, int16_t hdbc, int16_t infoType, char* buffer, uint32_t size,
              const char* name) {
  if (!buffer || size == 0) {
    if (JxError* e = sqlErrorById(SQLMSG_MISSING_ARGUMENT)) *e << "buffer" << name;
    return;
  }
  buffer[0] = 0;
  lib_handle* record = nullptr;
  if (libValidate(task, thread, hdbc, LIB_H_CONNECTION, &record)) return;
  int16_t length = 0;
  int16_t room = static_cast<int16_t>(size > 0x7FFF ? 0x7FFF : size);
  if (cmgODBCGetInfo(record->engine, static_cast<uint16_t>(infoType), buffer, room, &length)) buffer[0] = 0;
  // A driver that fills the whole buffer may leave it without a terminator.
  buffer[size - 1] = 0;
  libRelease(record);
}

}  // namespace

SQLHENV jxGetODBCHenv() {
  return handleCall<SQLHENV>(
      0, "jxGetODBCHenv", [](lib_task* task) { libTraceFormat(task, "jxGetODBCHenv ()"); },
      [](lib_task* task, lib_thread*) -> SQLHENV { return task->env ? task->env->henv : nullptr; });
}

SQLHDBC jxGetODBCHdbc(int16_t hdbc) {
  return handleCall<SQLHDBC>(
      LIB_NO_TASK, "jxGetODBCHdbc",
      [&](lib_task* task) { libTraceFormat(task, "jxGetODBCHdbc (%i)", static_cast<int>(hdbc)); },
      [&](lib_task* task, lib_thread* thread) -> SQLHDBC {
        lib_handle* record = nullptr;
        if (libValidate(task, thread, hdbc, LIB_H_CONNECTION, &record)) return nullptr;
        SQLHDBC odbc = record->engine ? record->engine->hdbc : nullptr;
        libRelease(record);
        return odbc;
      });
}

SQLHSTMT jxGetODBCHstmt(int16_t hstmt) {
  return handleCall<SQLHSTMT>(
      LIB_NO_TASK, "jxGetODBCHstmt",
      [&](lib_task* task) { libTraceFormat(task, "jxGetODBCHstmt (%i)", static_cast<int>(hstmt)); },
      [&](lib_task* task, lib_thread* thread) -> SQLHSTMT {
        lib_handle* record = nullptr;
        if (libValidate(task, thread, hstmt, LIB_H_STATEMENT, &record)) return nullptr;
        SQLHSTMT odbc = nullptr;
        if (record->flags & LIB_H_CATALOG)
          libErrorById(LIBMSG_CATALOG_REFUSED);
        else if (sql_qry* q = libQueryOf(record))
          odbc = q->hstmt;
        libReleaseStatement(task, record);
        return odbc;
      });
}

int32_t jxGetODBCInfoLong(int16_t hdbc, int16_t infoType) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  if (libEnter(&task, &thread, LIB_NO_TASK) || !task || !thread) {
    libExit(task, thread);
    return 0;
  }
  libTraceLine(task, "jxGetODBCInfoLong (%i, %i)", static_cast<int>(hdbc), static_cast<int>(infoType));
  int32_t value = 0;
  lib_handle* record = nullptr;
  if (libValidate(task, thread, hdbc, LIB_H_CONNECTION, &record) == 0) {
    int32_t answer = 0;
    int16_t length = 0;
    if (cmgODBCGetInfo(record->engine, static_cast<uint16_t>(infoType), &answer, 4, &length) == 0) {
      if (length == 2) {
        int16_t small;
        memcpy(&small, &answer, sizeof small);
        value = small;
      } else {
        value = answer;
      }
    }
    libRelease(record);
  }
  libTraceLine(task, "jxGetODBCInfoLong returns (%li)", static_cast<long>(value));
  libExit(task, thread);
  return value;
}

int16_t jxGetODBCInfoCharBounded(int16_t hdbc, int16_t infoType, char* buffer, uint32_t size) {
  return libStatusCall(
      LIB_NO_TASK, "jxGetODBCInfoCharBounded",
      [&](lib_task* task) {
        libTraceLine(task, "jxGetODBCInfoCharBounded (%i, %i, %p, %lu)", static_cast<int>(hdbc),
                     static_cast<int>(infoType), buffer, static_cast<unsigned long>(size));
      },
      [&](lib_task* task, lib_thread* thread) {
        infoText(task, thread, hdbc, infoType, buffer, size, "jxGetODBCInfoCharBounded");
      });
}

int16_t jxGetODBCInfoCharBuf(int16_t hdbc, int16_t infoType, char* buffer) {
  return libStatusCall(
      LIB_NO_TASK, "jxGetODBCInfoCharBuf",
      [&](lib_task* task) {
        libTraceLine(task, "jxGetODBCInfoCharBuf (%i, %i, %p)", static_cast<int>(hdbc), static_cast<int>(infoType),
                     buffer);
      },
      [&](lib_task* task, lib_thread* thread) {
        infoText(task, thread, hdbc, infoType, buffer, JX_ODBC_INFO_SIZE, "jxGetODBCInfoCharBuf");
      });
}

const char* jxGetODBCInfoChar(int16_t hdbc, int16_t infoType) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  if (libEnter(&task, &thread, LIB_NO_TASK) || !task || !thread) {
    libExit(task, thread);
    return nullptr;
  }
  libTraceLine(task, "jxGetODBCInfoChar (%i, %i)", static_cast<int>(hdbc), static_cast<int>(infoType));
  // A fresh buffer: a pointer the thread's previous call returned is no longer valid.
  char* fresh = static_cast<char*>(ramAllocZ(JX_ODBC_INFO_SIZE));
  if (fresh) {
    ramFree(thread->result);
    thread->result = fresh;
    thread->resultSize = JX_ODBC_INFO_SIZE;
    infoText(task, thread, hdbc, infoType, fresh, JX_ODBC_INFO_SIZE, "jxGetODBCInfoChar");
  }
  const char* text = libExit(task, thread) == 0 ? fresh : nullptr;
  libTraceLine(task, "jxGetODBCInfoChar returns (\"%s\")", text);
  return text;
}

int16_t jxSetODBCHdbc(SQLHDBC odbcHdbc) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  if (libEnter(&task, &thread, 0) || !task || !thread) {
    libExit(task, thread);
    return 0;
  }
  libTraceLine(task, "jxSetODBCHdbc (%li)", handleBits(odbcHdbc));
  // The handle comes reserved: the driver calls of the adoption run without the task
  // lock, so that other threads go on meanwhile.
  int16_t handle = libReserveConnection(task);
  if (handle) {
    cmgInfo* env = task->env;
    env->window = GetActiveWindow();
    if (cmg_capabilities* con = cmgLogonWithODBCHdbc(env, odbcHdbc)) {
      libCommitConnection(task, handle, con);
    } else {
      libFreeHandle(task, handle);
      handle = 0;
    }
  }
  libExit(task, thread);
  if (libTracingCalls(task)) {
    libTraceFormat(task, "jxSetODBCHdbc returns (%i)", static_cast<int>(handle));
    if (!handle) libTraceDBErr(task, thread, "jxSetODBCHdbc");
  }
  return handle;
}
