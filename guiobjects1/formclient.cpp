// TFormClient: the form's client window: its class, the input it forwards to the form's
// window layer, and the re-creation marks it leaves on its children.
#include "guiobjects1/formclient.h"

#include "guiobjects1/dllinstance.h"
#include "guiobjects1/iwcontrol.h"
#include "guiobjects1/iwform.h"
#include "store/poevent.h"
#include "winlib/applicat.h"

#include <vector>

// Stands between Windows and the form: mouse, key and colour messages that reach the client window
// are handed to the owning form, which Form finds afresh through Parent at each call. Handlers
// check that result, since the parent may be missing or not a form. The child windows belong to
// their store objects, which shapes both ways of ending: EvDestroy marks them to be created again
// along with this window, while the destructor merely detaches them.
DEFINE_RESPONSE_TABLE1(TFormClient, TWindow)
EV_WM_CLOSE, EV_WM_DESTROY, EV_WM_CTLCOLOR, EV_WM_MOUSEMOVE, EV_WM_ERASEBKGND, EV_WM_KEYDOWN, EV_WM_KEYUP,
    EV_WM_CHAR, EV_WM_CHARTOITEM, EV_WM_VKEYTOITEM, EV_WM_LBUTTONDOWN, EV_WM_RBUTTONDOWN, EV_WM_LBUTTONDBLCLK,
    EV_WM_SIZE, EV_MESSAGE(DM_GETDEFID, EvGetDefId), END_RESPONSE_TABLE;

// The window starts without a parent and the form argument is not kept, so Form answers null until
// the parent is set.
TFormClient::TFormClient(IWForm*) : TWindow(nullptr, nullptr, DllInstance::Module()) {
  Attr.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
}

TFormClient::~TFormClient() {
  // The children's window objects belong to their store objects: their windows go with
  // this one, the objects themselves are only let go of.
  if (HWindow) ::DestroyWindow(HWindow);
  // Collected first, because SetParent takes a child out of the very ring this loop walks. The
  // ring is circular, so the walk ends on meeting the first child again.
  std::vector<TWindow*> children;
  if (TWindow* w = GetFirstChild()) {
    do {
      children.push_back(w);
      w = w->Next();
    } while (w != GetFirstChild());
  }
  for (TWindow* c : children)
    if (dynamic_cast<IWWindow*>(c)) c->SetParent(nullptr);
}

IWForm* TFormClient::Form() const { return dynamic_cast<IWForm*>(Parent); }

void TFormClient::GetWindowClass(WNDCLASSA& wc) {
  TWindow::GetWindowClass(wc);
  // The window keeps one DC for its whole life, so settings made in it last from one drawing to
  // the next.
  wc.style |= CS_OWNDC;
  // Windows takes a system colour as a class brush in the form of its index plus one.
  wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
}

void TFormClient::Paint(TDC& dc, bool, TRect&) {
  IWForm* f = Form();
  if (!f) return;
  // The border comes before the event, so what a Paint handler draws lies over it.
  f->drawBorder(*this, dc);
  PO_RaiseEventNoThrow(f->storeObj(), "Paint");
  // The marks of an embedded form in edit mode lie on this window: drawn again.
  IWForm* edited = f->EditedChild();
  if (edited && edited->Parent == this && edited->IsEditing()) edited->drawEditorMarks();
}

void TFormClient::InvalidateAll(bool erase) {
  if (!HWindow) utilsAssert("HWindow", __FILE__, __LINE__);
  // With WS_CLIPCHILDREN set, the areas under the children would be left out. The style is lifted
  // for the one call and put back only if it was there.
  const bool clip = (GetStyle() & WS_CLIPCHILDREN) != 0;
  if (clip) SetStyleTo(WS_CLIPCHILDREN, false);
  ::InvalidateRect(HWindow, nullptr, TRUE);
  if (clip) SetStyleTo(WS_CLIPCHILDREN, true);
  TWindow* first = GetFirstChild();
  if (!first) return;
  TWindow* w = first;
  do {
    // A nested form with a live client window is handled by recursion, so its own controls are
    // reached too; other controls are invalidated directly. Children that are not an IWWindow are
    // passed over.
    if (IWWindow* iw = dynamic_cast<IWWindow*>(w)) {
      IWForm* form = dynamic_cast<IWForm*>(iw);
      if (form && form->Client() && form->Client()->HWindow)
        form->Client()->InvalidateAll(erase);
      else if (iw->HWindow)
        ::InvalidateRect(iw->HWindow, nullptr, erase);
    }
    w = w->Next();
  } while (w != first);
}

// Answers with the form's store object, so asking the client window amounts to asking the form.
void* TFormClient::GetAsInterObjRep(TPoint&) {
  IWForm* f = Form();
  return f ? f->storeObj() : nullptr;
}

// Left empty on purpose of effect: the default handling of WM_CLOSE would destroy the client
// window apart from its form.
void TFormClient::EvClose() {}

void TFormClient::EvDestroy() {
  // WM_DESTROY reaches a parent before its children's windows are destroyed, so HWindow still
  // shows which of them exist. A child that had no window is not marked and will not appear by
  // itself later.
  if (TWindow* w = GetFirstChild()) {
    do {
      if (w->HWindow) w->SetFlag(wfAutoCreate);
      w = w->Next();
    } while (w != GetFirstChild());
  }
  IWWindow::RememberChildOrder(this);  // made again, the controls take this order back
  if (IWForm* f = Form()) f->DropDrawableDC();  // the surface's DC was this window's
  TWindow::EvDestroy();
}

HBRUSH TFormClient::EvCtlColor(HDC dc, HWND child, uint ctlType) {
  if (IWForm* f = Form()) return f->EvCtlColor(dc, child, ctlType);
  return TWindow::EvCtlColor(dc, child, ctlType);
}

void TFormClient::EvMouseMove(uint keyFlags, TPoint& point) {
  if (IWForm* f = Form()) f->EvMouseMove(keyFlags, point);
}

bool TFormClient::EvEraseBkgnd(HDC dc) {
  IWForm* f = Form();
  // The brush is cached, so when the form's colour has changed the old one is deleted and cleared
  // before the base class erases with it.
  if (f && f->BkgndColor.GetValue() != BkgndColor.GetValue()) {
    BkgndColor = f->BkgndColor;
    if (bkgndBrush_) ::DeleteObject(bkgndBrush_);
    bkgndBrush_ = nullptr;
  }
  return TWindow::EvEraseBkgnd(dc);
}

void TFormClient::EvKeyDown(uint key, uint repeatCount, uint flags) {
  if (IWForm* f = Form()) f->EvKeyDown(key, repeatCount, flags);
}

void TFormClient::EvKeyUp(uint key, uint repeatCount, uint flags) {
  if (IWForm* f = Form()) f->EvKeyUp(key, repeatCount, flags);
}

void TFormClient::EvChar(uint key, uint repeatCount, uint flags) {
  if (IWForm* f = Form()) f->EvChar(key, repeatCount, flags);
}

int TFormClient::EvCharToItem(uint key, HWND listBox, uint caretIndex) {
  // To the list box, -2 means that the key has been dealt with and -1 asks for its default action,
  // which is also the answer for a list box that is not one of our controls.
  if (IWControl* c = dynamic_cast<IWControl*>(GetWindowPtr(listBox)))
    return c->CharToItem(key, caretIndex) ? -2 : -1;
  return -1;
}

int TFormClient::EvVKeyToItem(uint key, HWND listBox, uint caretIndex) {
  if (IWControl* c = dynamic_cast<IWControl*>(GetWindowPtr(listBox)))
    return c->VKeyToItem(key, caretIndex) ? -2 : -1;
  return -1;
}

void TFormClient::EvLButtonDown(uint keyFlags, TPoint& point) {
  if (IWForm* f = Form()) f->LButtonDown(keyFlags, point);
}

void TFormClient::EvRButtonDown(uint keyFlags, TPoint& point) {
  IWForm* f = Form();
  // A popup menu has the first claim on the press; the form sees it only when TrackPopup reports
  // none.
  if (f && !f->TrackPopup(point)) f->EvRButtonDown(keyFlags, point);
}

LRESULT TFormClient::EvCommand(uint id, HWND hWndCtl, uint notifyCode) {
  // Enter and Esc also arrive as IDOK and IDCANCEL, and then the handle need not be the button's.
  // If it differs from the window of the child with that id, the command is sent on as a click of
  // that child, or dropped when the child has no window or is disabled. For example, IDCANCEL with
  // a null handle becomes a click of an enabled Cancel button.
  if ((id == IDOK || id == IDCANCEL) && notifyCode == BN_CLICKED) {
    TWindow* button = ChildWithId((int)id);
    HWND target = button ? button->HWindow : nullptr;
    if (hWndCtl != target) {
      if (!target || !::IsWindowEnabled(target)) return 0;
      return TWindow::EvCommand(id, target, BN_CLICKED);
    }
  }
  return TWindow::EvCommand(id, hWndCtl, notifyCode);
}

// The dialog keyboard handling asks this to learn which button Enter presses: IDOK if a child with
// that id has a window, otherwise 0 for no default button.
LRESULT TFormClient::EvGetDefId(WPARAM, LPARAM) {
  TWindow* button = ChildWithId(IDOK);
  return button && button->HWindow ? MAKELRESULT(IDOK, DC_HASDEFID) : 0;
}

void TFormClient::EvLButtonDblClk(uint, TPoint&) {
  if (IWForm* f = Form()) f->NotifyDblClick();
}

void TFormClient::EvSize(uint sizeType, TSize& size) {
  // The form deals with its border before the base class handles the new size.
  if (IWForm* f = Form()) f->damageBorder(*this, sizeType, size);
  TWindow::EvSize(sizeType, size);
}
