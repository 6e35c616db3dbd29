// TWindow's default message handlers and its response table. Handlers without their own
// behaviour pass the message on (DefaultProcessing); messages a parent receives for a
// child (owner draw, list-box keys, scroll bars) are forwarded to the child's object.
#include "winlib/applicat.h"
#include "winlib/control.h"
#include "winlib/dc.h"
#include "winlib/listbox.h"
#include "winlib/window.h"

// Gives a window its standard behaviour for the messages in this table, and system handling for
// the rest. Windows of a predefined class keep the system's painting, erasing and closing, while
// other windows use Paint, BkgndColor and CloseWindow. Messages that the system sends to a parent
// about a child are turned back to the child's object, found by handle or by id. When no such
// object exists, DefaultProcessing takes the message.
DEFINE_RESPONSE_TABLE(TWindow)
EV_WM_PAINT, EV_WM_ERASEBKGND, EV_WM_CLOSE, EV_WM_DESTROY, EV_WM_SETCURSOR, EV_WM_DRAWITEM, EV_WM_MEASUREITEM,
    EV_WM_COMPAREITEM, EV_WM_DELETEITEM, EV_WM_CHARTOITEM, EV_WM_VKEYTOITEM, EV_WM_HSCROLL, EV_WM_VSCROLL,
    END_RESPONSE_TABLE;

namespace {
// The control object of a child window. An object that joins a control base of its own
// with a list box holds two controls, so the plain cast is ambiguous and fails; the list
// box is then the control that owns the rows.
TControl* ControlOf(TWindow* w) {
  if (TControl* c = dynamic_cast<TControl*>(w)) return c;
  return dynamic_cast<TListBox*>(w);
}
// Null when the handle has no object in this process or the object is not a control; callers then
// use the default handling.
TControl* ControlOf(HWND h) { return ControlOf(TWindow::GetWindowPtr(h)); }
}  // namespace

int TWindow::EvCreate(CREATESTRUCTA&) { return int(DefaultProcessing()); }

void TWindow::EvClose() {
  if (IsFlagSet(wfPredefinedClass))
    DefaultProcessing();
  else
    CloseWindow(0);
}

void TWindow::EvDestroy() {
  // Posts the quit message that ends the application's message loop once its main window goes.
  if (IsFlagSet(wfMainWindow)) ::PostQuitMessage(0);
  DefaultProcessing();
}

void TWindow::EvPaint() {
  if (IsFlagSet(wfPredefinedClass)) {
    DefaultProcessing();  // the system class paints itself
    return;
  }
  TPaintDC dc(HWindow);
  TRect rect(dc.Ps.rcPaint);
  Paint(dc, dc.Ps.fErase != 0, rect);
}

bool TWindow::EvEraseBkgnd(HDC dc) {
  // The value 0xFFFFFFFF means that no colour was set, so the system erases with the class brush.
  if (IsFlagSet(wfPredefinedClass) || BkgndColor.GetValue() == 0xFFFFFFFF) return DefaultProcessing() != 0;
  // Returning true reports the background as erased although nothing was drawn, which leaves all
  // the painting to Paint.
  if (BkgndColor.IsNone()) return true;
  // The brush is made on first use and kept until SetBkgndColor or the destructor deletes it.
  if (!bkgndBrush_) bkgndBrush_ = ::CreateSolidBrush(BkgndColor.Resolved());
  RECT r;
  ::GetClientRect(HWindow, &r);
  ::FillRect(dc, &r, bkgndBrush_);
  return true;
}

bool TWindow::EvSetCursor(HWND window, uint hitTest, uint) {
  HCURSOR c = nullptr;
  // The application's cursor goes before the window's own, which applies only in this window's own
  // client area. Borders and child windows without a global cursor get the default.
  if (TApplication* app = GetApplicationObject()) c = app->GetGlobalCursor();
  if (!c && window == HWindow && hitTest == HTCLIENT) c = cursor_;
  if (c) {
    ::SetCursor(c);
    return true;
  }
  return DefaultProcessing() != 0;
}

void TWindow::EvDrawItem(uint, DRAWITEMSTRUCT& draw) {
  // For a menu item hwndItem holds a menu handle, not a window, so it must not be looked up.
  if (draw.CtlType != ODT_MENU)
    if (TControl* c = ControlOf(draw.hwndItem)) {
      c->DrawItem(draw);
      return;
    }
  DefaultProcessing();
}

void TWindow::EvMeasureItem(uint ctlId, MEASUREITEMSTRUCT& measure) {
  if (measure.CtlType != ODT_MENU)
    if (TControl* c = ControlOf(ChildWithId(int(ctlId)))) {
      c->MeasureItem(measure);
      return;
    }
  DefaultProcessing();
}

int TWindow::EvCompareItem(uint, COMPAREITEMSTRUCT& compare) {
  if (TControl* c = ControlOf(compare.hwndItem)) return c->CompareItem(compare);
  return int(DefaultProcessing());
}

void TWindow::EvDeleteItem(uint, DELETEITEMSTRUCT& del) {
  if (TControl* c = ControlOf(del.hwndItem))
    c->DeleteItem(del);
  else
    DefaultProcessing();
}

namespace {
// A list box reads -2 as fully handled, -1 as "do the default action" and 0 or more as the row to
// act on. A control whose hook only says whether it handled the key has its non-zero answer turned
// into -2 and its 0 into -1; other answers pass unchanged.
int ListBoxAnswer(const TControl& c, int answer) {
  if (c.KeyHookAnswer() == TControl::khHandledFlag) return answer ? -2 : -1;
  return answer;
}
}  // namespace

int TWindow::EvCharToItem(uint key, HWND listBox, uint caretIndex) {
  if (TControl* c = ControlOf(listBox)) return ListBoxAnswer(*c, c->CharToItem(key, caretIndex));
  return int(DefaultProcessing());
}

int TWindow::EvVKeyToItem(uint key, HWND listBox, uint caretIndex) {
  if (TControl* c = ControlOf(listBox)) return ListBoxAnswer(*c, c->VKeyToItem(key, caretIndex));
  return int(DefaultProcessing());
}

// Scroll messages of a scroll-bar control go to the control's own table.
void TWindow::EvHScroll(uint code, uint pos, HWND ctl) {
  // The window's own scroll bars send no control handle, so c is null and the default applies. The
  // test against this keeps a window from dispatching the message to itself again.
  TWindow* c = GetWindowPtr(ctl);
  TEventInfo ev(WM_HSCROLL);
  if (c && c != this && c->Find(ev))
    ev.Dispatch(MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(ctl));
  else
    DefaultProcessing();
}

// Works as EvHScroll does: Find fills ev with the control's entry, and Dispatch gets the code and
// position packed back into one WPARAM.
void TWindow::EvVScroll(uint code, uint pos, HWND ctl) {
  TWindow* c = GetWindowPtr(ctl);
  TEventInfo ev(WM_VSCROLL);
  if (c && c != this && c->Find(ev))
    ev.Dispatch(MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(ctl));
  else
    DefaultProcessing();
}

// Handlers whose default is the system's.
void TWindow::EvSize(uint, TSize&) { DefaultProcessing(); }
// TWindow's table names none of the handlers from here on, so a message reaches one through
// another class's table or a direct call. DefaultProcessing takes no arguments, so changing a
// value parameter before calling it does not change what the system sees.
void TWindow::EvMove(TPoint&) { DefaultProcessing(); }
void TWindow::EvWindowPosChanged(WINDOWPOS&) { DefaultProcessing(); }
void TWindow::EvGetMinMaxInfo(MINMAXINFO&) { DefaultProcessing(); }
void TWindow::EvLButtonDown(uint, TPoint&) { DefaultProcessing(); }
void TWindow::EvLButtonUp(uint, TPoint&) { DefaultProcessing(); }
void TWindow::EvLButtonDblClk(uint, TPoint&) { DefaultProcessing(); }
void TWindow::EvRButtonDown(uint, TPoint&) { DefaultProcessing(); }
void TWindow::EvRButtonUp(uint, TPoint&) { DefaultProcessing(); }
void TWindow::EvMouseMove(uint, TPoint&) { DefaultProcessing(); }
void TWindow::EvKeyDown(uint, uint, uint) { DefaultProcessing(); }
void TWindow::EvKeyUp(uint, uint, uint) { DefaultProcessing(); }
void TWindow::EvChar(uint, uint, uint) { DefaultProcessing(); }
void TWindow::EvSysKeyDown(uint, uint, uint) { DefaultProcessing(); }
void TWindow::EvSetFocus(HWND) { DefaultProcessing(); }
void TWindow::EvKillFocus(HWND) { DefaultProcessing(); }
void TWindow::EvTimer(uint) { DefaultProcessing(); }
HBRUSH TWindow::EvCtlColor(HDC, HWND, uint) { return HBRUSH(DefaultProcessing()); }
void TWindow::EvPaletteChanged(HWND) { DefaultProcessing(); }
bool TWindow::EvQueryNewPalette() { return DefaultProcessing() != 0; }
HICON TWindow::EvQueryDragIcon() { return HICON(DefaultProcessing()); }
uint TWindow::EvGetDlgCode(MSG*) { return uint(DefaultProcessing()); }
void TWindow::EvInitMenu(HMENU) { DefaultProcessing(); }
void TWindow::EvInitMenuPopup(HMENU, uint, bool) { DefaultProcessing(); }
void TWindow::EvMenuSelect(uint, uint, HMENU) { DefaultProcessing(); }
void TWindow::EvSysCommand(uint, TPoint&) { DefaultProcessing(); }
void TWindow::EvActivate(uint, bool, HWND) { DefaultProcessing(); }
void TWindow::EvDropFiles(TDropInfo) { DefaultProcessing(); }
