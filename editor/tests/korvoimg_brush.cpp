// A stand-in image library for the picture tests: its entry answers a handle that is no
// bitmap (a brush), which the editor control must refuse.
#include <windows.h>

extern "C" __declspec(dllexport) HBITMAP WINAPI OPENPICTUREFILE(HWND) {
  return reinterpret_cast<HBITMAP>(CreateSolidBrush(RGB(0, 128, 0)));
}
