// TToolFrame: the developer tools' frame; its attributes follow the window.
#include "tool/toolframe.h"

DEFINE_RESPONSE_TABLE1(TToolFrame, TFrameWindow)
EV_WM_MOVE, EV_WM_SIZE, EV_WM_CLOSE, EV_WM_SETFOCUS, END_RESPONSE_TABLE;

TToolFrame::TToolFrame(TWindow* parent, const char* title, TWindow* client, bool shrinkToClient,
                       TModule* module)
    : TFrameWindow(parent, title, client, shrinkToClient, module), FocusClient(1) {}

void TToolFrame::SyncAttr() {
  // A minimised or maximised window's rectangle is not its normal placement, so Attr keeps the
  // last normal one. Without a window, Attr keeps the values it was given.
  if (!HWindow || !::IsWindow(HWindow) || ::IsIconic(HWindow) || ::IsZoomed(HWindow)) return;
  RECT r;
  if (!::GetWindowRect(HWindow, &r)) return;
  Attr.X = r.left;
  Attr.Y = r.top;
  Attr.W = r.right - r.left;
  Attr.H = r.bottom - r.top;
}

// Coordinates whose bit is missing from which are taken from the current placement. With only
// kPlaceX and x = 90, a window at 40,50 sized 300 by 200 goes to 90,50 with its size unchanged.
void TToolFrame::Place(unsigned which, int x, int y, int w, int h) {
  SyncAttr();
  if (!(which & kPlaceX)) x = Attr.X;
  if (!(which & kPlaceY)) y = Attr.Y;
  if (!(which & kPlaceW)) w = Attr.W;
  if (!(which & kPlaceH)) h = Attr.H;
  // Before creation there is nothing to move, so the place is stored in Attr.
  if (!HWindow) {
    Attr.X = x;
    Attr.Y = y;
    Attr.W = w;
    Attr.H = h;
    return;
  }
  // The new place is recorded by EvMove and EvSize as the window moves.
  SetWindowPos(HWND_TOP, x, y, w, h, SWP_NOCOPYBITS);
}

void TToolFrame::SetupWindow() {
  TFrameWindow::SetupWindow();  // shrinks to the client first
  SyncAttr();
}

void TToolFrame::EvMove(TPoint& clientOrigin) {
  TFrameWindow::EvMove(clientOrigin);
  SyncAttr();
}

void TToolFrame::EvSize(uint sizeType, TSize& size) {
  TFrameWindow::EvSize(sizeType, size);
  SyncAttr();
}

// Doesn't call the base handler, so the window and its client survive; clearing WS_VISIBLE keeps
// the recorded style in step with the hidden window.
void TToolFrame::EvClose() {
  ShowWindow(SW_HIDE);
  Attr.Style &= ~WS_VISIBLE;
}

void TToolFrame::EvSetFocus(HWND lostFocus) {
  if (FocusClient && ClientWnd && ClientWnd->HWindow) {
    ::SetFocus(ClientWnd->HWindow);
    return;
  }
  TFrameWindow::EvSetFocus(lostFocus);
}
