// The library entry of JXLIB: a thread that ends gives up its record.
#include "libframe.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_THREAD_DETACH) libThreadDetach();
  return TRUE;
}
