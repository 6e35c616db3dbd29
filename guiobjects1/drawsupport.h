// What the library's drawing surfaces share: their Basic members, the poly methods'
// adapter from Basic arrays, and a window's picture taken as a DIB (PrintForm, the printer's PrintForm and
// PrintWindow).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "owlext/drawable.h"
#include "store/field_comp.h"

class NativeArray;
class SignatureRep;

// The drawing surface's properties (BevelInner to FillStyle), and its methods (MoveTo to
// Pie) with "Event Paint()"; the three poly methods are the surface's own adapters.
void PO_DeclareDrawingProperties(SignatureRep& sig);
void PO_DeclareDrawingMethods(SignatureRep& sig, MemberFn polyline, MemberFn polygon, MemberFn polyBezier);

// Draws a poly method's first count points of the two Single arrays, from their lower
// bounds. A count the call cannot draw, or more than either array holds, is refused
// with 32712 ("count"); an array of several dimensions with 32712 naming it ("x", "y").
void DrawPolyArrays(TDrawable& surface, TDrawable::PolyKind kind, const NativeArray* x, const NativeArray* y,
                    long count);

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
