// The options of connections: time-outs, table caching, row limits, locks, auto update,
// isolation level, and the select and one-statement options.
#include "dbapi/jxconnect.h"

#include "libframe.h"
#include "libhandle.h"
#include "libmessages.h"

#include "dbsql/cmgdriveropt.h"
#include "dbsql/cmgenv.h"

namespace {

// The engine's "no value" of time-outs and row limits, which programs read as 0.
const uint32_t ENGINE_NONE = 0xFFFFFFFFu;

// 0xFFFFFFFF comes out as 0 and 30 stays 30, so a caller can't tell "no value" from a stored 0.
int32_t noneAsZero(uint32_t value) { return value == ENGINE_NONE ? 0 : static_cast<int32_t>(value); }

// A status function on a connection: the handle validated, work(connection record) adding
// its errors, the handle released.
template <class TraceCall, class Work>
int16_t connectionCall(const char* name, int16_t hdbc, TraceCall traceCall, Work work) {
  // The lambda returns nothing, so a failure shows only through the errors added while it runs; a
  // result that a cmg setter may give is not looked at here.
  return libStatusCall(LIB_NO_TASK, name, traceCall, [&](lib_task* task, lib_thread* thread) {
    lib_handle* record = nullptr;
    // On a refused handle neither work nor libRelease runs, as no record was handed out.
    if (libValidate(task, thread, hdbc, LIB_H_CONNECTION, &record)) return;
    work(record->engine);
    // A return inside work leaves only work, so this release is still reached;
    // jxSetOneHstmtPerHdbcOptions relies on that for its early return.
    libRelease(record);
  });
}

// A value function on a connection: the call line, the handle validated, get(connection
// record, &value) answering 0 on success, the return line (returnFormat with the value),
// the exit step. failure when the handle is invalid or get fails.
template <class T, class Get>
T connectionValue(const char* callFormat, const char* returnFormat, int16_t hdbc, T failure, Get get) {
  // T must match the conversion in returnFormat, since the value goes to the trace line as it is:
  // long for "%li" and "%ld", int for "%i". The getters therefore ask for long or int and narrow
  // to their own return type afterwards.
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  // The exit step also runs after a failed entry, with whatever pointers libEnter left, possibly
  // null. Nothing is traced on this path.
  if (libEnter(&task, &thread, LIB_NO_TASK) || !task || !thread) {
    libExit(task, thread);
    return failure;
  }
  libTraceLine(task, callFormat, static_cast<int>(hdbc));
  // Starting from failure lets a refused handle fall through to the return line and the exit step
  // with the right answer.
  T value = failure;
  lib_handle* record = nullptr;
  if (libValidate(task, thread, hdbc, LIB_H_CONNECTION, &record) == 0) {
    // The value is set back because get may have written to it before it failed.
    if (get(record->engine, &value)) value = failure;
    libRelease(record);
  }
  libTraceLine(task, returnFormat, value);
  libExit(task, thread);
  return value;
}

// Replaces each group of word by the same group of options when that has a bit set.
uint16_t replaceGroups(uint16_t word, uint32_t options, const uint16_t* groups, int count) {
  // A group without a bit in options keeps its old setting, so options of 0 change nothing and a
  // group can be switched but not emptied. With group 0x0C00, word 0x0D80 and options 0x0400, the
  // group is cleared to leave 0x0180 and the result is 0x0580. Bits of options outside the groups
  // are dropped.
  for (int i = 0; i < count; ++i)
    if (options & groups[i]) word = static_cast<uint16_t>((word & ~groups[i]) | (options & groups[i]));
  return word;
}

// The callers pass the number of groups, 3, by hand; it must change with this table and with
// kOneStatementGroups.
const uint16_t kSelectGroups[] = {JXO_GROUP_A, JXO_GROUP_B, JXO_GROUP_C};
// The one-statement options sit in the cursor word above the select options.
const unsigned kOneStatementShift = 7;
// These masks apply after the shift. In the caller's own options the groups are 0x03, 0x18 and
// 0x60; bit 0x04 becomes 0x0200, which is in no group and is ignored.
const uint16_t kOneStatementGroups[] = {0x0180, 0x0C00, 0x3000};

// A null connection record counts as a driver without these options.
bool oneStatementDriver(const cmg_capabilities* con) { return con && (con->flagsA & CMG_A_ONE_STATEMENT); }

// The trace's "%li" takes a long, "%i" an int.
long traced(int32_t v) { return static_cast<long>(v); }

}  // namespace

// The time-out is kept on the task's environment, not on a connection, so no handle is needed.
int16_t jxSetLoginTimeout(int32_t seconds) {
  return libStatusCall(
      LIB_NO_TASK, "jxSetLoginTimeout",
      [&](lib_task* task) { libTraceLine(task, "jxSetLoginTimeout (%li)", traced(seconds)); },
      [&](lib_task* task, lib_thread*) { cmgSetLoginTimeout(task->env, static_cast<uint32_t>(seconds)); });
}

// Takes the same steps as connectionValue, written out because there is no connection to validate.
// A failed entry gives 0, the same answer as a time-out of 0.
int32_t jxGetLoginTimeout() {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  if (libEnter(&task, &thread, LIB_NO_TASK) || !task || !thread) {
    libExit(task, thread);
    return 0;
  }
  libTraceLine(task, "jxGetLoginTimeout ()");
  int32_t seconds = static_cast<int32_t>(cmgGetLoginTimeout(task->env));
  libTraceLine(task, "jxGetLoginTimeout returns (%li)", traced(seconds));
  libExit(task, thread);
  return seconds;
}

// The cast turns -1 into 0xFFFFFFFF, the value that noneAsZero reads as 0.
int16_t jxSetQueryTimeout(int16_t hdbc, int32_t seconds) {
  return connectionCall(
      "jxSetQueryTimeout", hdbc,
      [&](lib_task* task) {
        libTraceLine(task, "jxSetQueryTimeout (%i, %li)", static_cast<int>(hdbc), traced(seconds));
      },
      [&](cmg_capabilities* con) { cmgSetQueryTimeout(con, static_cast<uint32_t>(seconds)); });
}

// 0 stands for no time-out as well as for a handle that was refused.
int32_t jxGetQueryTimeout(int16_t hdbc) {
  return traced(connectionValue<long>("jxGetQueryTimeout (%i)", "jxGetQueryTimeout returns (%li)", hdbc, 0,
                                      [](cmg_capabilities* con, long* v) {
                                        *v = noneAsZero(cmgGetQueryTimeout(con));
                                        return JxStatus(0);
                                      }));
}

// The mode reaches the engine as given, with no mapping of unknown values such as jxSetAutoUpdate
// does.
int16_t jxSetTableCaching(int16_t hdbc, int16_t mode) {
  return connectionCall(
      "jxSetTableCaching", hdbc,
      [&](lib_task* task) {
        libTraceLine(task, "jxSetTableCaching (%i, %i)", static_cast<int>(hdbc), static_cast<int>(mode));
      },
      [&](cmg_capabilities* con) { cmgSetTableCaching(con, static_cast<uint16_t>(mode)); });
}

int16_t jxGetTableCaching(int16_t hdbc) {
  return static_cast<int16_t>(connectionValue<int>("jxGetTableCaching (%i)", "jxGetTableCaching returns (%i)",
                                                   hdbc, 0, [](cmg_capabilities* con, int* v) {
                                                     *v = cmgGetTableCaching(con);
                                                     return JxStatus(0);
                                                   }));
}

// The call line shows the handle but not the file name.
int16_t jxSetCacheFileName(int16_t hdbc, const char* file) {
  return connectionCall(
      "jxSetCacheFileName", hdbc,
      [&](lib_task* task) { libTraceLine(task, "jxSetCacheFileName (%i)", static_cast<int>(hdbc)); },
      [&](cmg_capabilities* con) { cmgSetTableCacheFile(con, file); });
}

int16_t jxSetMaxRows(int16_t hdbc, int32_t rows) {
  return connectionCall(
      "jxSetMaxRows", hdbc,
      [&](lib_task* task) {
        libTraceLine(task, "jxSetMaxRows (%i, %li)", static_cast<int>(hdbc), traced(rows));
      },
      [&](cmg_capabilities* con) { cmgSetMaxRows(con, static_cast<uint32_t>(rows)); });
}

// 0 can mean no limit, a refused handle or a failed query of the engine.
int32_t jxGetMaxRows(int16_t hdbc) {
  return traced(connectionValue<long>("jxGetMaxRows (%i)", "jxGetMaxRows returns (%li)", hdbc, 0,
                                      [](cmg_capabilities* con, long* v) {
                                        uint32_t rows = 0;
                                        // Both returns are spelled JxStatus because the lambda's
                                        // return type is deduced and must agree; a nonzero status
                                        // makes connectionValue answer its failure value.
                                        if (cmgGetMaxRows(con, &rows)) return JxStatus(1);
                                        *v = noneAsZero(rows);
                                        return JxStatus(0);
                                      }));
}

// The cast keeps the bit pattern, so options are a set of 16 bits whatever their sign.
int16_t jxSetLockOptions(int16_t hdbc, int16_t options) {
  return connectionCall(
      "jxSetLockOptions", hdbc,
      [&](lib_task* task) {
        libTraceLine(task, "jxSetLockOptions (%i, %i)", static_cast<int>(hdbc), static_cast<int>(options));
      },
      [&](cmg_capabilities* con) { cmgSetLockOptions(con, static_cast<uint16_t>(options)); });
}

int16_t jxGetLockOptions(int16_t hdbc) {
  return static_cast<int16_t>(connectionValue<int>("jxGetLockOptions (%i)", "jxGetLockOptions returns (%i)",
                                                   hdbc, 0, [](cmg_capabilities* con, int* v) {
                                                     *v = cmgGetLockOptions(con);
                                                     return JxStatus(0);
                                                   }));
}

int16_t jxSetAutoUpdate(int16_t hdbc, int16_t mode) {
  return connectionCall(
      "jxSetAutoUpdate", hdbc,
      [&](lib_task* task) {
        libTraceLine(task, "jxSetAutoUpdate (%i, %i)", static_cast<int>(hdbc), static_cast<int>(mode));
      },
      [&](cmg_capabilities* con) {
        // An unknown mode is not refused: it switches auto update off just as JXA_OFF does, and no
        // error is added here.
        bool known = mode == JXA_IMMEDIATE || mode == JXA_MODE_2 || mode == JXA_MODE_3;
        cmgSetAutoUpdate(con, known ? static_cast<uint16_t>(mode) : static_cast<uint16_t>(JXA_OFF));
      });
}

int16_t jxGetAutoUpdate(int16_t hdbc) {
  return static_cast<int16_t>(connectionValue<int>("jxGetAutoUpdate (%i)", "jxGetAutoUpdate returns (%i)",
                                                   hdbc, 0, [](cmg_capabilities* con, int* v) {
                                                     *v = cmgGetAutoUpdate(con);
                                                     return JxStatus(0);
                                                   }));
}

// Failure gives 0, so a level of 0 from the engine looks the same to the caller.
int16_t jxGetIsolationLevel(int16_t hdbc) {
  return static_cast<int16_t>(connectionValue<int>("jxGetIsolationLevel (%i)",
                                                   "jxGetIsolationLevel returns (%i)", hdbc, 0,
                                                   [](cmg_capabilities* con, int* v) {
                                                     uint16_t level = 0;
                                                     if (cmgGetIsolationLevel(con, &level))
                                                       return JxStatus(1);
                                                     *v = static_cast<int16_t>(level);
                                                     return JxStatus(0);
                                                   }));
}

// The mask is narrowed to 16 signed bits before it is traced, so the return line and the caller
// see the same number: 0x8001 gives -32767 in both.
int16_t jxGetSupportedIsolationLevels(int16_t hdbc) {
  return static_cast<int16_t>(connectionValue<int>("jxGetSupportedIsolationLevels (%i)",
                                                   "jxGetSupportedIsolationLevels returns (%i)", hdbc, 0,
                                                   [](cmg_capabilities* con, int* v) {
                                                     uint16_t mask = 0;
                                                     if (cmgGetSupportedIsolationLevels(con, &mask))
                                                       return JxStatus(1);
                                                     *v = static_cast<int16_t>(mask);
                                                     return JxStatus(0);
                                                   }));
}

int16_t jxSetSelectOptions(int16_t hdbc, uint32_t options) {
  return connectionCall(
      "jxSetSelectOptions", hdbc,
      [&](lib_task* task) {
        libTraceLine(task, "jxSetSelectOptions (%i, %li)", static_cast<int>(hdbc),
                     static_cast<long>(options));
      },
      [&](cmg_capabilities* con) {
        // The current word is read first and merged, because it also carries bits outside the
        // select groups, which must survive the write.
        uint16_t word = cmgGetCursorOptions(con);
        cmgSetCursorOptions(con, replaceGroups(word, options, kSelectGroups, 3));
      });
}

// Failure is -1 here, since 0 is a valid answer when no option bit is set.
int32_t jxGetSelectOptions(int16_t hdbc) {
  return traced(connectionValue<long>("jxGetSelectOptions (%i)", "jxGetSelectOptions returns (%ld)", hdbc, -1,
                                      [](cmg_capabilities* con, long* v) {
                                        *v = cmgGetCursorOptions(con) & CMG_CURSOR_BITS;
                                        return JxStatus(0);
                                      }));
}

int16_t jxSetOneHstmtPerHdbcOptions(int16_t hdbc, uint32_t options) {
  return connectionCall(
      "jxSetOneHstmtPerHdbcOptions", hdbc,
      [&](lib_task* task) {
        libTraceLine(task, "jxSetOneHstmtPerHdbcOptions (%i, %li)", static_cast<int>(hdbc),
                     static_cast<long>(options));
      },
      [&](cmg_capabilities* con) {
        // For other drivers the call changes nothing and adds no error, and the getter answers 0.
        if (!oneStatementDriver(con)) return;
        // Options 0x09 shift to 0x0480: group 0x0180 becomes 0x0080, group 0x0C00 becomes 0x0400,
        // and group 0x3000 keeps what it had.
        uint16_t word = cmgGetOneHstmtOptions(con);
        cmgSetOneHstmtOptions(con,
                              replaceGroups(word, options << kOneStatementShift, kOneStatementGroups, 3));
      });
}

// Undoes the setter's shift, so the caller gets its own bit positions back: 0x0480 in the masked
// word reads as 0x09. A refused handle gives -1, which keeps it apart from the 0 of a driver
// without these options.
int32_t jxGetOneHstmtPerHdbcOptions(int16_t hdbc) {
  return traced(connectionValue<long>(
      "jxGetOneHstmtPerHdbcOptions (%i)", "jxGetOneHstmtPerHdbcOptions returns (%ld)", hdbc, -1,
      [](cmg_capabilities* con, long* v) {
        *v = oneStatementDriver(con) ? (cmgGetOneHstmtOptions(con) & CMG_ONE_HSTMT_BITS) >> kOneStatementShift
                                     : 0;
        return JxStatus(0);
      }));
}
