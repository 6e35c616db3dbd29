// The GL control's way to the screen: the X drawable of a child window's device context
// under Wine's X11 driver, read and set through the driver's own escape.
#include "iwglcontrol_screen.h"

#include <cstdlib>

namespace glscreen {

namespace {

// The X11 driver's private escape and the two of its codes used here, with their data as
// the driver lays them out: an X drawable is an unsigned long of the driver's side, as
// wide as a pointer of this program's (Wine runs a program with a driver of its bitness).
constexpr int kX11DriverEscape = 6789;
enum X11EscapeCode : int { kSetDrawable = 0, kGetDrawable = 1 };
constexpr int kIncludeInferiors = 1;  // the X subwindow mode of a window's drawing
constexpr ULONG_PTR kUnknown = ~(ULONG_PTR)0;

struct GetDrawableOut {
  int code;
  ULONG_PTR drawable;
  ULONG_PTR glDrawable;
  int pixelFormat;
};

struct SetDrawableIn {
  int code;
  ULONG_PTR drawable;
  int mode;
  RECT dcRect;  // the context's client area in the drawable's pixels
};

// The X drawable of dc; kUnknown when the driver does not answer.
ULONG_PTR DrawableOf(HDC dc) {
  int code = kGetDrawable;
  GetDrawableOut out;
  out.drawable = kUnknown;
  if (::ExtEscape(dc, kX11DriverEscape, sizeof code, reinterpret_cast<LPCSTR>(&code), sizeof out,
                  reinterpret_cast<LPSTR>(&out)) <= 0)
    return kUnknown;
  return out.drawable;
}

// Wine's version string ("8.0"), or null under Windows.
const char* WineVersion() {
  HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  if (!ntdll) return nullptr;
  typedef const char*(__cdecl * VersionFn)();
  VersionFn version =
      reinterpret_cast<VersionFn>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "wine_get_version")));
  return version ? version() : nullptr;
}

// Where the X window of top (whose visible region's box on the screen is box) starts on
// the screen. It covers the window's rectangle, less the frame (caption and borders) that
// Wine leaves to a window manager when it uses one for the window (its "Managed"
// setting): the visible region then stops short of the window's rectangle by that frame.
// The screen's edges cut the visible region too, so the frame is judged on the sides the
// screen does not cut: a form partly past the screen's left or top edge still starts
// where its rectangle does.
POINT XWindowOrigin(HWND top, const RECT& box) {
  RECT window;
  ::GetWindowRect(top, &window);
  RECT frame = {0, 0, 0, 0};
  ::AdjustWindowRectEx(&frame, (DWORD)::GetWindowLongA(top, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), FALSE,
                       (DWORD)::GetWindowLongA(top, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
  const int screenLeft = ::GetSystemMetrics(SM_XVIRTUALSCREEN), screenTop = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int screenRight = screenLeft + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int screenBottom = screenTop + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
  // A side the screen does not cut that stops short by the frame (a side another window
  // covers stops elsewhere and tells nothing).
  auto framed = [](bool cut, long inset, long frameSide) { return !cut && frameSide != 0 && inset == frameSide; };
  const bool managed = framed(box.left <= screenLeft, box.left - window.left, -frame.left) ||
                       framed(box.top <= screenTop, box.top - window.top, -frame.top) ||
                       framed(box.right >= screenRight, window.right - box.right, frame.right) ||
                       framed(box.bottom >= screenBottom, window.bottom - box.bottom, frame.bottom);
  if (!managed) return {window.left, window.top};
  return {window.left - frame.left, window.top - frame.top};
}

}  // namespace

bool DriverEscapeKnown() {
  static const bool known = [] {
    const char* v = WineVersion();
    if (!v) return false;
    long major = std::strtol(v, nullptr, 10);
    return major >= 1 && major <= 8;
  }();
  return known;
}

bool PointAtTopLevel(HWND window, HDC dc) {
  if (!window || !dc || !DriverEscapeKnown()) return false;
  if (DrawableOf(dc) != 0) return false;  // has its drawable, or the driver keeps its own counsel
  HWND top = ::GetAncestor(window, GA_ROOT);
  if (!top || top == window) return false;

  // The top-level window's X window, and the box of the visible region of the whole
  // window, from which where that X window starts is found.
  HDC topDC = ::GetDCEx(top, nullptr, DCX_WINDOW | DCX_CACHE);
  if (!topDC) return false;
  ULONG_PTR xwindow = DrawableOf(topDC);
  HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
  RECT box = {};
  bool placed = rgn && ::GetRandomRgn(topDC, rgn, SYSRGN) == 1 && ::GetRgnBox(rgn, &box) != NULLREGION;
  ::ReleaseDC(top, topDC);
  if (xwindow == 0 || xwindow == kUnknown || !placed) {
    if (rgn) ::DeleteObject(rgn);
    return false;
  }

  RECT client;
  ::GetClientRect(window, &client);
  POINT origin = {0, 0};
  ::ClientToScreen(window, &origin);
  SetDrawableIn in = {};
  in.code = kSetDrawable;
  in.drawable = xwindow;
  in.mode = kIncludeInferiors;
  const POINT start = XWindowOrigin(top, box);
  in.dcRect.left = origin.x - start.x;
  in.dcRect.top = origin.y - start.y;
  in.dcRect.right = in.dcRect.left + client.right;
  in.dcRect.bottom = in.dcRect.top + client.bottom;
  bool set = ::ExtEscape(dc, kX11DriverEscape, sizeof in, reinterpret_cast<LPCSTR>(&in), 0, nullptr) > 0;

  // The driver starts the new drawable unclipped; selecting the clip region again (the
  // same one, or none) hands it the visible region, so that siblings above stay clear.
  if (set) {
    int hasClip = ::GetClipRgn(dc, rgn);
    ::ExtSelectClipRgn(dc, hasClip == 1 ? rgn : nullptr, RGN_COPY);
  }
  ::DeleteObject(rgn);
  return set;
}

}  // namespace glscreen
