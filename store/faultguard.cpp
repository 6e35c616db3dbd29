// The last-chance handler for memory faults.
#include "store/faultguard.h"

#include <cstdio>
#include <cstring>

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

// The Basic name of the native call running on this thread ("": unnamed; null: none).
thread_local const char* t_nativeName = nullptr;

// The fault's error says what happened, and in which native call when one ran.
[[noreturn]] __attribute__((noinline, force_align_arg_pointer)) void RaiseMemoryFault() {
  static thread_local char text[256];
  const bool illegal = g_faultKind == kIllegal;
  const char* what = illegal ? "ran an invalid instruction" : "accessed memory it does not own";
  if (t_nativeName && *t_nativeName)
    std::snprintf(text, sizeof text, "The native call '%s' %s", t_nativeName, what);
  else if (t_nativeName)
    std::snprintf(text, sizeof text, "The native call %s", what);
  else
    std::snprintf(text, sizeof text, "The program %s", what);
  utilsAssert(text, "SIGHNDL", illegal ? 75 : 69);
}

// Names the native call for the fault's text while it runs.
struct NativeName {
  explicit NativeName(const char* name) : outer(t_nativeName) { t_nativeName = name ? name : ""; }
  ~NativeName() { t_nativeName = outer; }
  const char* outer;
};

#if defined(__i386__)
// The innermost native call of this thread that a fault may come back to.
struct NativeCallMark {
  void* jump[5];  // __builtin_setjmp's buffer
  NativeCallMark* outer;
};
thread_local NativeCallMark* t_nativeCall = nullptr;
// What the frame of the native call throws once a jump comes back to it (null: the
// memory fault's error).
thread_local void (*t_raiseAtMark)() = nullptr;

[[noreturn]] __attribute__((noinline, force_align_arg_pointer)) void ReturnToNativeCall() {
  __builtin_longjmp(t_nativeCall->jump, 1);
}

// Whether the 32-bit unwinder can walk out of the code at address: only code built with
// DWARF unwind tables, which the modules that take the shared unwinder (libgcc_s) have;
// the system's DLLs and foreign ones do not. (The tables' section name is too long for
// the mapped section headers, so the imports tell.)
bool UnwindsFrom(DWORD address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(address), &module))
    return false;
  auto* base = reinterpret_cast<const BYTE*>(module);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return false;
  for (auto* imp = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp)
    if (!_strnicmp(reinterpret_cast<const char*>(base + imp->Name), "libgcc_s", 8)) return true;
  return false;
}
#endif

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
#if defined(__i386__)
  if (t_nativeCall && !UnwindsFrom(ep->ContextRecord->Eip)) {
    StoreResumeIn(ep->ContextRecord, &ReturnToNativeCall);
    return EXCEPTION_CONTINUE_EXECUTION;
  }
#endif
  StoreResumeIn(ep->ContextRecord, &RaiseMemoryFault);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

#if defined(__i386__)
namespace {

// The frame a fault comes back to: __builtin_setjmp makes the compiler keep nothing in
// registers across it, so the frame is whole when the jump lands.
__attribute__((noinline)) bool CallUnderMark(NativeCallMark& mark, const void* fn, const DynArgs& args,
                                             DynKind result, DynValue& out) {
  if (__builtin_setjmp(mark.jump)) return false;
  t_nativeCall = &mark;
  out = DynCallStdcall(fn, args, result);
  return true;
}

}  // namespace
#endif

DynValue StoreCallNative(const void* fn, const DynArgs& args, DynKind result, const char* name) {
  NativeName named(name);
#if defined(__i386__)
  NativeCallMark mark{};
  mark.outer = t_nativeCall;
  struct Restore {
    NativeCallMark& mark;
    ~Restore() { t_nativeCall = mark.outer; }
  } restore{mark};
  DynValue out{};
  if (!CallUnderMark(mark, fn, args, result, out)) {
    t_nativeCall = mark.outer;
    void (*raise)() = t_raiseAtMark;
    t_raiseAtMark = nullptr;
    if (raise) raise();
    RaiseMemoryFault();
  }
  return out;
#else
  return DynCallStdcall(fn, args, result);
#endif
}

bool StoreReturnToNativeCall(void (*raise)()) {
#if defined(__i386__)
  if (!t_nativeCall) return false;
  t_raiseAtMark = raise;
  ReturnToNativeCall();
#else
  (void)raise;
  return false;
#endif
}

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
