// A native function for the idle-enabling tests, called from Basic "Enable" handlers
// through Declare: it passes the handler's number to the callback the test installed.
#include <windows.h>

namespace {
void(__stdcall* g_hook)(long) = nullptr;
}

extern "C" __declspec(dllexport) void __stdcall SetEnableHook(void(__stdcall* hook)(long)) { g_hook = hook; }

extern "C" __declspec(dllexport) void __stdcall EnableCalled(long n) {
  if (g_hook) g_hook(n);
}
