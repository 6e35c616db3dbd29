// A library with one bitmap resource (id 7) for TBBitmap's resource source. Its entry
// point leaves a marker file (named by OV_TESTBMP_MARKER) whenever it runs, so a test can
// tell that reading the bitmap ran none of the library's code.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    char path[MAX_PATH];
    DWORD n = ::GetEnvironmentVariableA("OV_TESTBMP_MARKER", path, sizeof path);
    if (n > 0 && n < sizeof path) {
      HANDLE f = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      if (f != INVALID_HANDLE_VALUE) ::CloseHandle(f);
    }
  }
  return TRUE;
}
