// StoreFaultGuard: the last-chance handler for memory faults in a process that runs Basic.
// An access violation or illegal instruction that nothing else handles (a native call
// given a bad pointer, say) becomes an assertion failure (XAssert) that says what happened:
// "The native call 'Name' accessed memory it does not own" or "... ran an invalid
// instruction" ("The program ..." outside a native call), thrown from the faulting frame as if the
// faulting instruction had called a function that throws: the statement that made the
// call ends with that error and its line, and the process is marked as damaged
// (HardwareFaultSeen). The launcher's process guard and basicrun install it.
//
// A C++ exception must not be thrown from inside the system's exception dispatch, so the
// handler only records the fault and resumes the faulting thread in a small function that
// throws (StoreResumeIn, which other handlers of the process use as well).
#pragma once

#include <windows.h>

#include "store/dyncall.h"
#include "store/ovstore_api.h"

class OVSTORE_API StoreFaultGuard {
 public:
  StoreFaultGuard();
  ~StoreFaultGuard();
  StoreFaultGuard(const StoreFaultGuard&) = delete;
  StoreFaultGuard& operator=(const StoreFaultGuard&) = delete;

  // True while a guard exists.
  static bool Installed();
};

// True once an access violation or illegal instruction reached the guard.
OVSTORE_API bool HardwareFaultSeen();

// Where Basic was when the last fault came: the line of the running statement, counted as
// a StoreException's line() (from the procedure), and the procedure's name (into proc,
// "" for none); -1 when no Basic code ran.
OVSTORE_API int StoreFaultLine(const char** proc);

// Makes the thread of ctx continue in fn as if the faulting instruction had called it (fn
// must realign the stack on entry: the faulting code may have been anywhere in its frame).
OVSTORE_API void StoreResumeIn(CONTEXT* ctx, void (*fn)());

// Calls a native function (DynCallStdcall) so that a memory fault inside it comes back to
// this frame before anything is thrown. The 32-bit unwinder cannot walk through frames
// of code without unwind tables (the system's copying routines, any foreign DLL): a
// fault there resumes the thread at this call instead of in the faulting frame, and the
// guard's error is thrown from here. Elsewhere it is a plain call.
// name is the call's Basic name, for the fault's text (null: unnamed).
OVSTORE_API DynValue StoreCallNative(const void* fn, const DynArgs& args, DynKind result,
                                     const char* name = nullptr);

// For a handler the C library calls in the middle of native code (a signal's): on i686,
// when a StoreCallNative call is running on this thread, goes back to its frame, which
// then calls raise (a function that throws); it does not return then. Elsewhere, or with
// no such call, it answers false and the caller holds what happened.
OVSTORE_API bool StoreReturnToNativeCall(void (*raise)());
