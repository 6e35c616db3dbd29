// Native functions for the launcher's tests, called from Basic through Declare.
#include <windows.h>

#include <csignal>
#include <cstdio>

#include "utils/xexception.h"

namespace {
LONG g_calls = 0;
}

// a / b: a divisor of 0 faults (integer division by zero) in this native frame.
extern "C" __declspec(dllexport) int __stdcall DivideBy(int a, int b) {
  volatile int divisor = b;
  return a / divisor;
}

// Raises SIGFPE through the C library, as native code that reports a floating-point
// error that way does; counts a call after it (which must never run).
extern "C" __declspec(dllexport) int __stdcall RaiseFpe() {
  std::raise(SIGFPE);
  InterlockedIncrement(&g_calls);
  return 1;
}

// Fails one of the product's own assertions (XAssert), as a library that finds its data
// broken does: the launcher's program-error box follows.
extern "C" __declspec(dllexport) int __stdcall FailAssertion() { utilsAssert("\"broken\" == 0", __FILE__, __LINE__); }

// Counts the calls (a Basic handler's way of saying it ran).
extern "C" __declspec(dllexport) void __stdcall CountCall() { InterlockedIncrement(&g_calls); }
extern "C" __declspec(dllexport) int __stdcall CallCount() { return int(g_calls); }

// A C stream left open, as a library that logs through the C run-time might keep one:
// its buffer holds everything written until the stream is flushed.
namespace {
FILE* g_stream = nullptr;
char g_detachNote[MAX_PATH] = "";
}  // namespace

extern "C" __declspec(dllexport) int __stdcall OpenStream(const char* path) {
  g_stream = fopen(path, "wb");
  if (g_stream) setvbuf(g_stream, nullptr, _IOFBF, 1 << 16);
  return g_stream != nullptr;
}
extern "C" __declspec(dllexport) void __stdcall WriteStream(const char* text) {
  if (g_stream) fputs(text, g_stream);
}

// Names a file that the library writes when the process ends normally (the detach
// notification of a process that exits rather than being terminated). The library is
// pinned, so that freeing it with its module does not detach it before that.
extern "C" __declspec(dllexport) void __stdcall NoteProcessDetach(const char* path) {
  lstrcpynA(g_detachNote, path, MAX_PATH);
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<const char*>(&NoteProcessDetach), &self);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved && g_detachNote[0]) {
    HANDLE h = CreateFileA(g_detachNote, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      DWORD n = 0;
      WriteFile(h, "detached", 8, &n, nullptr);
      CloseHandle(h);
    }
  }
  return TRUE;
}
