// What the library's drawing surfaces share: the public drawing members and poly adapter
// (guiobjects1/drawsupport.h), and a window's picture taken as a DIB (PrintForm, the
// printer's PrintForm and PrintWindow).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "guiobjects1/drawsupport.h"

// A window's picture as the screen shows it: the whole window (frame included) or its
// client area, both of the window rectangle's size, as a bottom-up 32-bit DIB taken
// through the system palette on a palette screen. Empty when it could not be taken.
struct WindowSnapshot {
  WindowSnapshot(HWND window, bool wholeWindow);
  bool Ready() const { return !bits.empty(); }

  int width = 0, height = 0;
  BITMAPINFO info = {};
  std::vector<uint32_t> bits;
};

// A palette of the system palette's entries for a palette screen, else null; the caller
// deletes it.
HPALETTE SystemPaletteCopy(HDC screen);
