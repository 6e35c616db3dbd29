// TToolFrameWindow: the floating frame of an object box.
#include "guiobjects1/toolframewindow.h"

#include "guiobjects1/iwobjectbox.h"
#include "utils/xexception.h"

// Keeps a floating frame and the object box inside it in step. Each move stores the window's
// rectangle in Attr and passes the new corner to the box, unless kMoving is set. Closing hides the
// window unless it is the main one.
DEFINE_RESPONSE_TABLE1(TToolFrameWindow, TFloatingFrame)
EV_WM_GETMINMAXINFO, EV_WM_CLOSE, EV_WM_MOVE, EV_WM_WINDOWPOSCHANGED, END_RESPONSE_TABLE;

TToolFrameWindow::TToolFrameWindow(TWindow* parent, const char* title, IWObjectBox* box)
    : TFloatingFrame(parent, title, box, true, kCaptionHeight, true) {
  Attr.Style &= ~(uint32_t)WS_VISIBLE;  // the box shows it
}

IWObjectBox* TToolFrameWindow::Box() const { return dynamic_cast<IWObjectBox*>(ClientWnd); }

void TToolFrameWindow::ReleaseBox() {
  TWindow* box = SetClientWindow(nullptr);
  // A box that already has another parent keeps it.
  if (box && box->Parent == this) box->SetParent(nullptr);
}

void TToolFrameWindow::RefreshAttr() {
  if (!HWindow) return;
  TRect r = GetWindowRect();
  Attr.X = r.left;
  Attr.Y = r.top;
  Attr.W = r.Width();
  Attr.H = r.Height();
}

LRESULT TToolFrameWindow::EvCommand(uint id, HWND hWndCtl, uint notifyCode) {
  LRESULT result = 0;
  return DoCommand(id, hWndCtl, notifyCode, result) ? result : 0;
}

void TToolFrameWindow::EvGetMinMaxInfo(MINMAXINFO& info) {
  DefaultProcessing();
  // Set after the default processing, which would otherwise have the last word on the minimum.
  info.ptMinTrackSize.x = 0;
  info.ptMinTrackSize.y = 0;
}

void TToolFrameWindow::EvClose() {
  if (IsFlagSet(wfMainWindow)) {
    TWindow::EvClose();
    return;
  }
  if (CanClose()) ShowWindow(SW_HIDE);
}

void TToolFrameWindow::EvMove(TPoint& clientOrigin) {
  TWindow::EvMove(clientOrigin);
  RefreshAttr();
  if (IsFlagSet(IWWindow::kMoving) || !ClientWnd) return;
  IWObjectBox* box = Box();
  if (!box) utilsAssert("objbox", __FILE__, __LINE__);
  box->FrameMoved(Attr.X, Attr.Y);
}

void TToolFrameWindow::EvWindowPosChanged(WINDOWPOS& pos) {
  TWindow::EvWindowPosChanged(pos);
  // Cleared last: default handling of WM_WINDOWPOSCHANGED is what sends WM_MOVE, and EvMove must
  // still see the flag then.
  ClearFlag(IWWindow::kMoving);
}
