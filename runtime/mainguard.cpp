// The process guard: OLE, the arithmetic-fault handler and the math-error hook; the
// store's guard takes memory faults.
#include "runtime/mainguard.h"

#include <windows.h>

#include <float.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "store/storeexcept.h"

namespace {

int g_installed = 0;
PVOID g_vectored = nullptr;

// The fault being turned into an exception: written by the handler, read by the
// function the thread resumes in (the same thread, right after).
volatile LONG g_faultSubCode = 0;

int g_mathPending = 0;
char g_mathText[128];
// A raise(SIGFPE) that could not be thrown where it happened, held for the next poll.
volatile LONG g_signalPending = 0;

// The sub-code of a floating-point error raised as a signal by the program.
const int kRaisedSubCode = 140;

// What a raise(SIGFPE) stands for: the math error held, else the raised signal's error.
[[noreturn]] void RaiseSignalledFpe() {
  if (g_mathPending) {
    g_mathPending = 0;
    throw FPException(g_mathText, "MathError");
  }
  throw FPException(FPExceptionIdForCode(kRaisedSubCode), "FPE");
}

// The C library calls this on the thread that raised SIGFPE, inside raise(), after
// putting the default action back (which would end the process): it is installed again
// first. Nothing after the raise may run: the error is thrown out through raise's frames
// where the unwinder can walk them (x86_64); on i686 it cannot, so the thread goes back
// to the native call's frame and throws there, or, outside any native call, the error is
// held for the next poll.
void __cdecl FpeSignalHandler(int) {
  std::signal(SIGFPE, FpeSignalHandler);
  _clearfp();
#if defined(__i386__)
  StoreReturnToNativeCall(&RaiseSignalledFpe);  // returns only outside a native call
  g_signalPending = 1;
#else
  RaiseSignalledFpe();
#endif
}

// The function a faulting thread resumes in. The stack is realigned on entry: the
// faulting code may have been anywhere in its frame.
[[noreturn]] __attribute__((noinline, force_align_arg_pointer)) void RaiseArithmeticFault() {
  int sub = g_faultSubCode;
  if (g_mathPending) {
    g_mathPending = 0;
    throw FPException(g_mathText, "MathError");
  }
  throw FPException(FPExceptionIdForCode(sub), "FPE");
}

// First chance for arithmetic faults: nothing in the program handles them otherwise.
LONG CALLBACK ArithmeticHandler(EXCEPTION_POINTERS* ep) {
  int sub = FaultSubCode(ep->ExceptionRecord->ExceptionCode);
  if (!sub || !g_installed) return EXCEPTION_CONTINUE_SEARCH;
  // A floating-point fault leaves the unit's status flags set: clear them, or the next
  // floating-point instruction faults again.
  _clearfp();
  g_faultSubCode = sub;
  StoreResumeIn(ep->ContextRecord, &RaiseArithmeticFault);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

MainInit::MainInit() {
  if (g_installed++ == 0) {
    g_vectored = AddVectoredExceptionHandler(1, ArithmeticHandler);
    __mingw_setusermatherr(MathErrorHook);
    std::signal(SIGFPE, FpeSignalHandler);
  }
}

MainInit::~MainInit() {
  if (--g_installed == 0) {
    if (g_vectored) RemoveVectoredExceptionHandler(g_vectored);
    g_vectored = nullptr;
    std::signal(SIGFPE, SIG_DFL);
  }
}

bool MainInit::Installed() { return g_installed > 0; }

int FaultSubCode(unsigned long code) {
  switch (code) {
    case EXCEPTION_INT_OVERFLOW:
      return 126;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      return 127;
    case EXCEPTION_FLT_INVALID_OPERATION:
      return 129;
    case EXCEPTION_FLT_DENORMAL_OPERAND:
      return 129;
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
      return 131;
    case EXCEPTION_FLT_OVERFLOW:
      return 132;
    case EXCEPTION_FLT_UNDERFLOW:
      return 133;
    case EXCEPTION_FLT_INEXACT_RESULT:
      return 134;
    case EXCEPTION_FLT_STACK_CHECK:
      return 135;
    default:
      return 0;
  }
}

void FormatMathError(int type, const char* function, char* buffer, size_t size) {
  static const char* const kKinds[] = {"Domain Error: ",
                                       "Singularity: ",
                                       "Overflow: ",
                                       "Underflow: ",
                                       "Total loss of Significance: ",
                                       "Partial loss of Significance: ",
                                       "Stack Overflow: "};
  if (!buffer || size == 0) return;
  if (type >= 1 && type <= 7)
    snprintf(buffer, size, "%s%s", kKinds[type - 1], function ? function : "");
  else
    snprintf(buffer, size, "Math Error");
}

int __cdecl MathErrorHook(struct _exception* e) {
  FormatMathError(e->type, e->name, g_mathText, sizeof g_mathText);
  g_mathPending = 1;
  e->retval = 0.0;
  return 1;
}

int __cdecl MathErrorHookLong(struct _exception* e) { return MathErrorHook(e); }

const char* PendingMathError() { return g_mathPending ? g_mathText : nullptr; }

void ThrowPendingMathError() {
  if (g_signalPending) {
    g_signalPending = 0;
    RaiseSignalledFpe();
  }
  if (!g_mathPending) return;
  g_mathPending = 0;
  throw FPException(g_mathText, "MathError");
}
