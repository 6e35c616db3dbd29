// The splash window and super window.
#include "runtime/splash.h"

#include <memory>
#include <string>

#include "store/objectstore.h"
#include "store/storeexcept.h"
#include "utils/xexception.h"
#include "winlib/applicat.h"
#include "winlib/dib.h"
#include "winlib/framewin.h"
#include "winlib/gdiobjects.h"
#include "winlib/window.h"

namespace {

// Keeps at most one window, held in g_splash, that shows an optional bitmap with a status line
// drawn over it. ShowSplash creates it; until then drawing and sinking do nothing and SplashHandle
// gives null. ShowStatus and WM_PAINT both end in Paint, which draws through a device context held
// for the window's life. System commands arriving at SplashWndProc go through PassOn to the
// application's main window. DestroySplash frees the window, and a later ShowSplash can make
// another.
const char kClassName[] = "OrvanelMain";
const DWORD kStyle = 0x94490008;  // popup, visible, clip siblings, dialog frame, sysmenu, maximize box
enum { kIconId = 101 };

class SplashWin {
 public:
  explicit SplashWin(const char* file);
  ~SplashWin();
  void Paint();
  void DrawStatus(const char* text);

  HWND hwnd = nullptr;
  HDC dc = nullptr;
  RECT client = {};
  int statusTop = 0;
  std::unique_ptr<TDib> dib;
  std::unique_ptr<TBitmap> bitmap;
  // Borrowed from bitmap, which must outlive its use; null means a splash without a picture.
  HBITMAP hbmp = nullptr;
  HDC memDC = nullptr;
  int bmWidth = 0, bmHeight = 0;
};

SplashWin* g_splash = nullptr;
int g_statusLines = 0;
int g_lastCommand = 0;

// The small icon is the class icon itself: the icon holds one 32 x 32 image, so a small
// one would be that image scaled anyway, and a class registered without one has it
// copied and scaled at once (under Wine), at the cost of the first window.
void RegisterSplashClass(HINSTANCE instance) {
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  // The class outlives the window, so a second splash finds it here; registering it again would
  // fail and throw.
  if (GetClassInfoExA(instance, kClassName, &wc)) return;
  // CS_OWNDC gives the window a private DC, so the constructor can set its colours and text mode
  // once and they stay set.
  wc.style = CS_OWNDC | CS_BYTEALIGNCLIENT;
  wc.lpfnWndProc = SplashWndProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconId));
  wc.hIconSm = wc.hIcon;
  wc.hCursor = LoadCursorA(nullptr, IDC_WAIT);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  if (!RegisterClassExA(&wc)) ThrowSystemError(0, nullptr);
}

SplashWin::SplashWin(const char* file) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  RegisterSplashClass(instance);
  if (file && *file) {
    char path[MAX_PATH];
    char* part = nullptr;
    if (ObjectStore::SearchOrvanelPath(file, ".bmp", path, &part)) {
      try {
        dib.reset(new TDib(path));
        bitmap.reset(new TBitmap(*dib));
        hbmp = *bitmap;
        bmWidth = bitmap->Width();
        bmHeight = bitmap->Height();
      } catch (...) {  // an unreadable bitmap: a splash without one
        bitmap.reset();
        dib.reset();
        hbmp = nullptr;
        bmWidth = bmHeight = 0;
      }
    }
  }
  int w = 0, h = 0;
  if (hbmp) {
    // Frame on both sides plus two spare pixels: a 3-pixel frame and a 400-pixel bitmap give 2 * 3
    // + 400 + 2 = 408.
    w = 2 * GetSystemMetrics(SM_CXDLGFRAME) + bmWidth + 2;
    h = 2 * GetSystemMetrics(SM_CYDLGFRAME) + bmHeight + 2;
  }
  TPoint at = TWindow::CalcCenterOnScreen(w, h);
  hwnd =
      CreateWindowExA(0, kClassName, nullptr, kStyle, at.x, at.y, w, h, nullptr, nullptr, instance, nullptr);
  if (!hwnd) ThrowSystemError(0, nullptr);
  dc = GetDC(hwnd);
  if (!dc) ThrowSystemError(0, nullptr);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICA tm;
  if (!GetClientRect(hwnd, &client) || !GetTextMetricsA(dc, &tm)) ThrowSystemError(0, nullptr);
  // Room for one line of text above a 2-pixel margin: a client height of 302 and a text height of
  // 16 give 284.
  statusTop = client.bottom - tm.tmHeight - 2;
  // ShowSplash sets g_splash only after this constructor returns, so a WM_PAINT sent during
  // creation draws nothing; the first picture comes from here.
  Paint();
}

SplashWin::~SplashWin() {
  // The DC goes first because the bitmap is still selected into it, and GDI will not delete a
  // selected bitmap. The bitmap and dib members are freed after this body.
  if (memDC) DeleteDC(memDC);
  if (hwnd) {
    if (dc) ReleaseDC(hwnd, dc);
    DestroyWindow(hwnd);
  }
}

void SplashWin::Paint() {
  if (hbmp) {
    if (!memDC) {
      memDC = CreateCompatibleDC(dc);
      SelectObject(memDC, hbmp);
    }
    BitBlt(dc, 0, 0, bmWidth, bmHeight, memDC, 0, 0, SRCCOPY);
  } else {
    // With no characters to draw, ETO_OPAQUE just fills the client area with the background
    // colour, even in transparent text mode.
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
  }
}

void SplashWin::DrawStatus(const char* text) {
  // Text is drawn transparently, so the old line must be painted over first; a null text just
  // clears it.
  Paint();
  if (text) TextOutA(dc, 2, statusTop, text, lstrlenA(text));
}

// Passes a system command on to the main window once, until another comes between.
void PassOn(int received, int command) {
  if (g_lastCommand != received) {
    TApplication* app = GetApplicationObject();
    TFrameWindow* main = app ? app->GetMainWindow() : nullptr;
    if (main && main->HWindow) SendMessageA(main->HWindow, WM_SYSCOMMAND, command, 0);
  }
  g_lastCommand = received;
}

}  // namespace

void ShowSplash(const char* file, int statusLines) {
  // With a splash already up, file is ignored and just the status switch changes.
  if (!g_splash) g_splash = new SplashWin(file);
  g_statusLines = statusLines;
}

void ShowStatus(const char* text) {
  if (g_splash && g_statusLines) g_splash->DrawStatus(text);
}

void SetSplashStatus(int on) { g_statusLines = on; }

void SinkSplash() {
  // SWP_NOSIZE is not given, so the zero width and height apply as well; the window and its handle
  // remain.
  if (g_splash) SetWindowPos(g_splash->hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE);
}

HWND SplashHandle() { return g_splash ? g_splash->hwnd : nullptr; }

bool SplashHasBitmap(int* width, int* height) {
  if (width) *width = g_splash ? g_splash->bmWidth : 0;
  if (height) *height = g_splash ? g_splash->bmHeight : 0;
  return g_splash && g_splash->hbmp;
}

void DestroySplash() {
  // Must run on the thread that created the window, since DestroyWindow fails on another.
  delete g_splash;
  g_splash = nullptr;
  g_lastCommand = 0;
}

extern "C" LRESULT CALLBACK SplashWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SYSCOMMAND:
      // The system uses the low four bits itself: 0xF122 is masked to 0xF120, SC_RESTORE.
      switch (wp & 0xFFF0) {
        case SC_MINIMIZE:
          PassOn(SC_MINIMIZE, SC_MINIMIZE);
          break;
        case SC_RESTORE:
          PassOn(SC_RESTORE, SC_RESTORE);
          break;
        case SC_MAXIMIZE:
          PassOn(SC_MAXIMIZE, SC_RESTORE);
          // Returning here keeps the splash itself from maximizing, while minimize and restore go
          // on to the default handling and act on it too.
          return 0;
        case SC_CLOSE:
          PassOn(SC_CLOSE, SC_CLOSE);
          return 0;
      }
      break;
    case WM_INITMENU: {
      HMENU menu = GetSystemMenu(hwnd, FALSE);
      EnableMenuItem(menu, SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED);
      EnableMenuItem(menu, SC_MOVE, MF_BYCOMMAND | MF_GRAYED);
      EnableMenuItem(menu, SC_SIZE, MF_BYCOMMAND | MF_GRAYED);
      bool iconic = IsIconic(hwnd);
      EnableMenuItem(menu, SC_MINIMIZE, MF_BYCOMMAND | (iconic ? MF_GRAYED : MF_ENABLED));
      EnableMenuItem(menu, SC_RESTORE, MF_BYCOMMAND | (iconic ? MF_ENABLED : MF_GRAYED));
      break;
    }
    case WM_PAINT:
      if (g_splash && g_splash->hwnd == hwnd) g_splash->Paint();
      // DefWindowProcA then validates the update region; returning 0 instead would keep WM_PAINT
      // coming.
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}
