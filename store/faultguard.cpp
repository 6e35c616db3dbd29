// The last-chance handler for memory faults.
#include "store/faultguard.h"

#include <cstdio>

#include "interp.h"
#include "store/context.h"
#include "utils/xexception.h"

namespace {

int g_installed = 0;
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;

enum FaultKind : LONG { kNoFault = 0, kSegmentation = 1, kIllegal = 2 };

// Written by the filter, read by the function the faulting thread resumes in (the same
// thread, right after).
volatile LONG g_faultKind = kNoFault;
volatile LONG g_hardwareFault = 0;
int g_faultLine = -1;
char g_faultProc[128] = "";

[[noreturn]] __attribute__((noinline, force_align_arg_pointer)) void RaiseMemoryFault() {
  if (g_faultKind == kIllegal) utilsAssert("\"Illegal Instruction\" == 0", "SIGHNDL", 75);
  utilsAssert("\"Segmentation Violation\" == 0", "SIGHNDL", 69);
}

// Last chance: system code that probes memory handles its own faults first.
LONG WINAPI MemoryFaultFilter(EXCEPTION_POINTERS* ep) {
  DWORD code = ep->ExceptionRecord->ExceptionCode;
  LONG kind = code == EXCEPTION_ACCESS_VIOLATION      ? kSegmentation
              : code == EXCEPTION_ILLEGAL_INSTRUCTION ? kIllegal
              : code == EXCEPTION_PRIV_INSTRUCTION    ? kIllegal
                                                      : kNoFault;
  if (kind == kNoFault || !g_installed) {
    return g_previousFilter ? g_previousFilter(ep) : EXCEPTION_CONTINUE_SEARCH;
  }
  g_faultKind = kind;
  g_hardwareFault = 1;
  // The faulting thread's own Basic frame (the filter runs on that thread).
  const StackFrame* f = g_frameTop;
  g_faultLine = f ? f->line : -1;
  std::snprintf(g_faultProc, sizeof g_faultProc, "%s", f && f->procName ? f->procName : "");
  StoreResumeIn(ep->ContextRecord, &RaiseMemoryFault);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void StoreResumeIn(CONTEXT* ctx, void (*fn)()) {
#if defined(__x86_64__)
  ctx->Rsp -= sizeof(DWORD64);
  *reinterpret_cast<DWORD64*>(ctx->Rsp) = ctx->Rip;
  ctx->Rip = reinterpret_cast<DWORD64>(fn);
#elif defined(__i386__)
  // The unwinder looks a return address up one byte back (the call before it). The
  // faulting instruction was not a call, so the address one past its first byte makes
  // the lookup land on it, with the frame layout that holds there.
  ctx->Esp -= sizeof(DWORD);
  *reinterpret_cast<DWORD*>(ctx->Esp) = ctx->Eip + 1;
  ctx->Eip = reinterpret_cast<DWORD>(fn);
#else
#error "the fault guard knows i686 and x86_64 only"
#endif
}

StoreFaultGuard::StoreFaultGuard() {
  if (g_installed++ == 0) g_previousFilter = SetUnhandledExceptionFilter(MemoryFaultFilter);
}

StoreFaultGuard::~StoreFaultGuard() {
  if (--g_installed == 0) {
    SetUnhandledExceptionFilter(g_previousFilter);
    g_previousFilter = nullptr;
  }
}

bool StoreFaultGuard::Installed() { return g_installed > 0; }

bool HardwareFaultSeen() { return g_hardwareFault != 0; }

int StoreFaultLine(const char** proc) {
  if (proc) *proc = g_faultProc;
  return g_faultLine;
}
