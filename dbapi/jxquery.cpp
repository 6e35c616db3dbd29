// Query objects on a connection: making and freeing them, their connection, the
// parameter count, types and block, and the header length of their file.
#include "dbapi/jxquery.h"

#include "jxquery_call.h"
#include "libmessages.h"

#include "dbsql/cmgenv.h"
#include "dbsql/sqlmessages.h"
#include "dbutil/jxmemory.h"

#include <string.h>

namespace {

// Room for the connection's source name.
const uint32_t kSourceRoom = 1024;

// The query object of a new query on con (statement may be null), or null.
lib_query* makeQuery(int16_t hdbc, cmg_capabilities* con, const char* statement) {
  char source[kSourceRoom];
  // The name is fetched before the object is made, so a failure here leaves nothing to free.
  if (cmgGetInfo(con, CMG_INFO_DISPLAY_NAME, source, sizeof source)) return nullptr;
  lib_query* q = new lib_query(static_cast<uint16_t>(hdbc));
  if (!q) {
    libOutOfMemory();
    return nullptr;
  }
  // The second copy is tried only if the first succeeded. Either failure destroys the object, so
  // the caller gets a complete query or null.
  if (libSetQueryText(&q->statement, statement) || libSetQueryText(&q->source, source)) {
    delete q;
    return nullptr;
  }
  return q;
}

// The block's size, or 0 with 2109 for a block of LIB_QUERY_BLOCK_LIMIT bytes or more.
uint32_t blockSizeWithin(const lib_query* q, const char* name) {
  // The answer 0 stands for a refusal that already has its message, so callers need only test for
  // nonzero. A size equal to the limit is refused as well.
  const uint32_t size = q->blockSize();
  if (size < LIB_QUERY_BLOCK_LIMIT) return size;
  if (JxError* e = libQueryErrorById(SQLMSG_BUFFER_TOO_SMALL))
    *e << name << static_cast<unsigned long>(size) << static_cast<unsigned long>(JX_QRY_PARAMS_SIZE);
  return 0;
}

// The functions that move a parameter block use this call line; it shows neither the handle nor
// the block's address.
void traceName(lib_task* task, const char* name) { libTraceLine(task, "%s", name); }

}  // namespace

// This takes over q in every case: the record holds it on success and it is destroyed on failure,
// so the caller must not touch it after a 0.
int16_t libNewQueryHandle(lib_task* task, int16_t parent, cmg_capabilities* engine, lib_query* q) {
  const int16_t handle = libAllocHandle(task, LIB_H_QUERY);
  if (!handle) {
    libHandleShort();
    delete q;
    return 0;
  }
  // The record is filled in under the task lock, which is held until the return, so other code
  // taking that lock does not see it half set.
  LibTaskLock lock(task);
  lib_handle* r = task->handles[handle];
  r->parent = parent;
  r->engine = engine;
  r->query = q;
  // The use is cleared last, when parent, engine and query are all in place.
  libSetUse(r, 0);
  return handle;
}

// The connection stays validated until the new record has taken its engine pointer, and is
// released on every road after that. The result is 0 for an invalid connection, one without an
// engine, or a query that could not be made.
int16_t jxQryAllocate(int16_t hdbc, const char* statement) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  if (libEnter(&task, &thread, LIB_NO_TASK) || !task || !thread) {
    libExit(task, thread);
    return 0;
  }
  libTraceLine(task, "jxQryAllocate (%i, \"%s\")", static_cast<int>(hdbc), statement);
  int16_t handle = 0;
  lib_handle* connection = nullptr;
  if (libValidate(task, thread, hdbc, LIB_H_CONNECTION, &connection) == 0) {
    if (!connection->engine) {
      libErrorById(LIBMSG_QUERY_NO_HDBC);
    } else if (lib_query* q = makeQuery(hdbc, connection->engine, statement)) {
      handle = libNewQueryHandle(task, hdbc, connection->engine, q);
    }
    libRelease(connection);
  }
  libTraceLine(task, "jxQryAllocate returns (%i)", static_cast<int>(handle));
  libExit(task, thread);
  return handle;
}

int16_t jxQryFree(int16_t hqry) {
  return libStatusCall(
      LIB_NO_TASK, "jxQryFree",
      [&](lib_task* task) { libTraceLine(task, "jxQryFree (%i)", static_cast<int>(hqry)); },
      [&](lib_task* task, lib_thread* thread) {
        lib_handle* r = nullptr;
        if (libValidate(task, thread, hqry, LIB_H_QUERY, &r)) return;
        LibTaskLock lock(task);
        // No release follows, unlike in the other functions, because the handle itself is given up
        // here. The task lock must be held across the call.
        libFreeHandleLocked(task, hqry);
      });
}

// 0 is the answer for an invalid handle, and also for a query opened from a file, which has no
// connection until jxQrySetHdbc gives it one.
int16_t jxQryGetHdbc(int16_t hqry) {
  return libQueryResult<int16_t>(
      hqry, LIB_NO_TASK, LIB_H_QUERY, 0,
      [&](lib_task* task) { libTraceLine(task, "jxQryGetHdbc (%i)", static_cast<int>(hqry)); },
      [&](lib_task*, lib_thread*, lib_handle* r) {
        return static_cast<int16_t>(libQueryObjectOf(r)->connection);
      },
      [&](lib_task* task, int16_t h) { libTraceLine(task, "jxQryGetHdbc returns (%i)", static_cast<int>(h)); });
}

int16_t jxQrySetHdbc(int16_t hqry, int16_t hdbc) {
  return libStatusCall(
      LIB_NO_TASK, "jxQrySetHdbc",
      [&](lib_task* task) {
        libTraceLine(task, "jxQrySetHdbc (%i, %i)", static_cast<int>(hqry), static_cast<int>(hdbc));
      },
      [&](lib_task* task, lib_thread* thread) {
        lib_handle* r = nullptr;
        // Two handles are taken in turn, the query and then the connection. A failure on the first
        // has nothing to release; a failure on the second must still release the query.
        if (libValidate(task, thread, hqry, LIB_H_QUERY, &r)) return;
        lib_handle* connection = nullptr;
        if (libValidate(task, thread, hdbc, LIB_H_CONNECTION, &connection) == 0) {
          lib_query* q = libQueryObjectOf(r);
          // A connection without an engine record is accepted here, unlike in jxQryAllocate; the
          // source is then set from null.
          const char* source = connection->engine ? connection->engine->sourceName : nullptr;
          // The source first: when it cannot be copied the query stays on its connection.
          if (libSetQueryText(&q->source, source) == 0) {
            {
              // The connection number is kept in the object and in the record, next to the engine
              // pointer. All three change under one lock so that they keep naming the same
              // connection.
              LibTaskLock lock(task);
              q->connection = static_cast<uint16_t>(hdbc);
              r->engine = connection->engine;
              r->parent = hdbc;
            }
            // Both handles are released here on success. An invalid connection or a failed copy
            // goes on to the release of the query at the end instead.
            libRelease(connection);
            libRelease(r);
            return;
          }
          libRelease(connection);
        }
        libReleaseStatement(task, r);
      });
}

// Failure is -1, since 0 is a true count for a query without parameters.
int16_t jxQryGetNumParams(int16_t hqry) {
  return libQueryResult<int16_t>(
      hqry, LIB_NO_TASK, LIB_H_QUERY, -1,
      [&](lib_task* task) { libTraceLine(task, "jxQryGetNumParams (%i)", static_cast<int>(hqry)); },
      [&](lib_task*, lib_thread*, lib_handle* r) {
        return static_cast<int16_t>(libQueryObjectOf(r)->paramCount);
      },
      [&](lib_task* task, int16_t n) {
        libTraceLine(task, "jxQryGetNumParams returns (%i)", static_cast<int>(n));
      });
}

int16_t jxQrySetNumParams(int16_t hqry, int16_t count) {
  return libQueryCall(
      "jxQrySetNumParams", hqry,
      [&](lib_task* task) {
        libTraceLine(task, "jxQrySetNumParams (%i, %i)", static_cast<int>(hqry), static_cast<int>(count));
      },
      [&](lib_task*, lib_thread*, lib_handle*, lib_query* q) { q->setParamCount(count); });
}

// This reports what the last read or save left in the object; the file itself is not opened.
int32_t jxQryGetFileOffset(int16_t hqry) {
  return libQueryResult<int32_t>(
      hqry, LIB_NO_TASK, LIB_H_QUERY, -1,
      [&](lib_task* task) { libTraceLine(task, "jxQryGetFileOffset (%i)", static_cast<int>(hqry)); },
      [&](lib_task*, lib_thread*, lib_handle* r) { return libQueryObjectOf(r)->headerLength; },
      [&](lib_task* task, int32_t n) {
        libTraceLine(task, "jxQryGetFileOffset returns (%li)", static_cast<long>(n));
      });
}

int16_t jxQryGetParamType(int16_t hqry, int16_t n) {
  return libQueryResult<int16_t>(
      hqry, LIB_NO_TASK, LIB_H_QUERY, -1,
      [&](lib_task* task) {
        libTraceLine(task, "jxQryGetParamType (%i, %i)", static_cast<int>(hqry), static_cast<int>(n));
      },
      [&](lib_task*, lib_thread*, lib_handle* r) -> int16_t {
        // A number without a parameter gives -1, the same answer as an invalid handle, so the
        // result alone does not tell the two apart.
        lib_query_param* p = libQueryObjectOf(r)->param(n);
        return p ? static_cast<int16_t>(p->type) : int16_t{-1};
      },
      [&](lib_task* task, int16_t type) {
        libTraceLine(task, "jxQryGetParamType returns (%i)", static_cast<int>(type));
      });
}

int16_t jxQrySetParamType(int16_t hqry, int16_t n, int16_t type) {
  return libQueryCall(
      "jxQrySetParamType", hqry,
      [&](lib_task* task) {
        libTraceLine(task, "jxQrySetParamType (%i, %i, %i)", static_cast<int>(hqry), static_cast<int>(n),
                     static_cast<int>(type));
      },
      [&](lib_task*, lib_thread*, lib_handle*, lib_query* q) {
        lib_query_param* p = q->param(n);
        if (!p) return;
        // Both ends of the range are allowed, and a refused type leaves the old one in place.
        // Types read from a file are kept without this test, so jxQryGetParamType can answer one
        // that could not be set here.
        if (type < JXQ_TYPE_FIRST || type > JXQ_TYPE_LAST) {
          *libErrorById(LIBMSG_TYPE_OUT_OF_RANGE) << static_cast<long>(type);
          return;
        }
        p->type = static_cast<uint16_t>(type);
      });
}

// The text returned lies in the calling thread's result buffer, so the caller must not free it and
// should copy it if it is to be kept beyond a later call that uses the same buffer.
const char* jxQryGetParams(int16_t hqry) {
  return libQueryResult<const char*>(
      hqry, LIB_NO_TASK, LIB_H_QUERY, nullptr, [&](lib_task* task) { traceName(task, "jxQryGetParams"); },
      [&](lib_task*, lib_thread* thread, lib_handle* r) -> const char* {
        const lib_query* q = libQueryObjectOf(r);
        const uint32_t size = blockSizeWithin(q, "jxQryGetParams");
        if (!size) return nullptr;
        if (libReserveResult(thread, size)) {
          libOutOfMemory();
          return nullptr;
        }
        // writeBlock is given no size, so the room must have been reserved for the size measured
        // above.
        q->writeBlock(thread->result);
        return thread->result;
      },
      [&](lib_task* task, const char* block) { libTraceLine(task, "jxQryGetParams returns (\"%s\")", block); });
}

int16_t jxQryGetParamsBuf(int16_t hqry, char* buffer) {
  return libQueryCall(
      "jxQryGetParamsBuf", hqry, [&](lib_task* task) { traceName(task, "jxQryGetParamsBuf"); },
      [&](lib_task*, lib_thread*, lib_handle*, lib_query* q) {
        // The null test comes first, because writeBlock writes straight to the address it is
        // given.
        if (!buffer) {
          if (JxError* e = libQueryErrorById(SQLMSG_MISSING_ARGUMENT))
            *e << "buffer"
               << "jxQryGetParamsBuf";
          return;
        }
        // Within JX_QRY_PARAMS_SIZE, the room the header names.
        if (blockSizeWithin(q, "jxQryGetParamsBuf")) q->writeBlock(buffer);
      });
}

int16_t jxQrySetParams(int16_t hqry, const char* block) {
  return libQueryCall(
      "jxQrySetParams", hqry, [&](lib_task* task) { traceName(task, "jxQrySetParams"); },
      [&](lib_task*, lib_thread*, lib_handle*, lib_query* q) {
        if (!block) {
          if (JxError* e = libQueryErrorById(SQLMSG_MISSING_ARGUMENT))
            *e << "parameter block"
               << "jxQrySetParams";
          return;
        }
        // The caller gives no count, so the highest 16-bit number stands where readQuery passes
        // the count from the file. The last argument is also the opposite of readQuery's, which
        // keeps the types as they are.
        q->readBlock(block, 0xFFFF, true);
      });
}
