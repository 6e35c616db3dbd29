// The GL control's way to the screen under Wine's X11 driver. A child window that has a
// pixel format is left out of its top-level window's window surface, so what GL draws
// reaches the screen only by the copy Wine's SwapBuffers (and glFlush/glFinish) makes
// from the off-screen GL drawable into the X drawable of the window's device context.
// Some builds of that driver (Debian's Wine 8.0) give every child window's device
// context no X drawable at all: the copy then fails unseen and the view stays black on
// the screen, though glReadPixels reads back what was drawn. A top-level window's own
// device context keeps its X window, and so does the screen's.
//
// PointAtTopLevel repairs exactly that state and nothing else: under Windows the driver
// escape is unknown, and under a driver that sets the drawable it finds one there.
#pragma once

#include <windows.h>

namespace glscreen {

// Whether the process runs under a Wine whose X11 driver answers the drawable escape as
// measured (major version 8 and below); false under Windows.
bool DriverEscapeKnown();

// When dc (a device context of window, a child window) has no X drawable while the
// window's top-level window has one, points dc at that X window, at the child's client
// area, with the clipping of dc's visible and clip regions; answers whether it did.
// Wine sets a context's drawable again whenever it recomputes the visible region (after
// BeginPaint, EndPaint, a move), so callers repair just before the buffers are swapped.
bool PointAtTopLevel(HWND window, HDC dc);

}  // namespace glscreen
