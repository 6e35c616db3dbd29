// IWObjectBox: its window — creation, layout, moves and sizes — and its messages: the
// mouse on the gadgets, focus clicks, timers, drag and drop over a gadget.
#include <windows.h>

#include "guiobjects1/ibuttongadget.h"
#include "guiobjects1/iwobjectbox.h"
#include "guiobjects1/iwscreen.h"
#include "guiobjects1/toolframewindow.h"
#include "guiobjects1/nativehold.h"
#include "store/poevent.h"
#include "store/value.h"

// Own entries, then the window's search, then the hint tool box's.
DEFINE_RESPONSE_TABLE2(IWObjectBox, IWWindow, THintToolBox)
EV_WM_LBUTTONDOWN, EV_WM_LBUTTONUP, WL_MSG(WM_MBUTTONDOWN, Mouse, EvMButtonDown),
    WL_MSG(WM_MBUTTONUP, Mouse, EvMButtonUp), EV_WM_RBUTTONDOWN, EV_WM_RBUTTONUP, EV_WM_MOUSEMOVE,
    WL_MSG(WM_MOVE, Move, EvMove), EV_WM_SIZE, EV_WM_TIMER, EV_WM_SETFOCUS, EV_WM_KILLFOCUS,
    EV_WM_LBUTTONDBLCLK, END_RESPONSE_TABLE;

// ---- the window ----

bool IWObjectBox::Create() {
  if (!storeObj()) utilsAssert("storeObj()", __FILE__, __LINE__);
  if (HWindow) return true;
  // An embedded box keeps the size it was given: a plain child window. A floating one
  // takes its gadgets' size as a gadget window.
  bool made = Frame() ? TGadgetWindow::Create() : TWindow::Create();
  if (made && HWindow) PO_RaiseEventNoThrow(storeObj(), "Load");
  return made;
}

void IWObjectBox::SetupWindow() {
  IWWindow::SetupWindow();
  if (!Parent) utilsAssert("Parent", __FILE__, __LINE__);
  if (TToolFrameWindow* frame = Frame()) {
    frame->RefreshAttr();
    left_ = (int32_t)(frame->Attr.X * IWScreen::TwipsPerPixelX());
    top_ = (int32_t)(frame->Attr.Y * IWScreen::TwipsPerPixelY());
    width_ = (int32_t)(frame->Attr.W * IWScreen::TwipsPerPixelX());
    height_ = (int32_t)(frame->Attr.H * IWScreen::TwipsPerPixelY());
  }
  if (NumGadgets()) LayoutSession();
}

void IWObjectBox::CleanupWindow() {
  THintToolBox::CleanupWindow();
  IWWindow::CleanupWindow();
}

void IWObjectBox::LayoutSession() {
  TToolFrameWindow* frame = Frame();
  // A floating bar keeps the size it was given: its frame does not fit it.
  if (frame && HintBoxType == HintBoxBar) frame->ClearFlag(wfShrinkToClient);
  THintToolBox::LayoutSession();
  // A floating tool box takes its gadgets' size, and its frame fits it. An embedded box
  // keeps its size.
  if (!frame || HintBoxType != HintBoxGrid || !HWindow) return;
  TSize want;
  GetDesiredSize(want);
  MoveWindow(0, 0, want.cx, want.cy, true);
  if (Parent && Parent->HWindow) {
    Parent->SetFlag(wfShrinkToClient);
    Parent->SendMessage(WM_SIZE, (WPARAM)HWindow, 0);
  }
}

ScaleRect* IWObjectBox::ContainerScale() {
  if (!isEmbeddedBox()) return nullptr;
  IWWindow* form = ParentForm(this);
  if (!form) utilsAssert("form", __FILE__, __LINE__);
  return form ? form->Scale() : nullptr;
}

void IWObjectBox::EvMove(TPoint& clientOrigin) {
  // A floating box sits at (0, 0) in its frame: its Left and Top are the frame's
  // (FrameMoved).
  if (Frame()) {
    TWindow::EvMove(clientOrigin);
    return;
  }
  IWWindow::EvMove(clientOrigin);
}

void IWObjectBox::EvSize(uint sizeType, TSize& size) {
  THintToolBox::EvSize(sizeType, size);
  // A floating box is as large as its frame.
  TWindow& outer = FrameOrBox();
  if (sizeType == SIZE_RESTORED && !outer.IsFlagSet(kMoving) && outer.HWindow) {
    RECT r;
    ::GetWindowRect(outer.HWindow, &r);
    width_ = (int32_t)((r.right - r.left) * IWScreen::TwipsPerPixelX());
    height_ = (int32_t)((r.bottom - r.top) * IWScreen::TwipsPerPixelY());
  }
  PO_RaiseEventNoThrow(storeObj(), "Resize");
}

bool IWObjectBox::PreProcessMsg(MSG& msg) {
  if (THintToolBox::PreProcessMsg(msg)) return true;
  return IWWindow::PreProcessMsg(msg);
}

void* IWObjectBox::GetAsInterObjRep(TPoint& screenPoint) {
  TPoint p = screenPoint;
  if (HWindow) ::ScreenToClient(HWindow, &p);
  if (auto* g = dynamic_cast<IButtonGadget*>(GadgetFromPoint(p))) {
    if (!g->storeObj()) utilsAssert("bGadget->getMe()", __FILE__, __LINE__);
    return g->storeObj();
  }
  return storeObj();
}

bool IWObjectBox::IdleAction(long idleCount) {
  // The hint box learns that the mouse left while no move reached the box.
  if (idleCount == 0 && GetGadgetAtMouse() && HWindow) {
    POINT cursor;
    ::GetCursorPos(&cursor);
    if (::WindowFromPoint(cursor) != HWindow) SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(-99, -99));
  }
  return false;
}

// ---- the mouse on the gadgets ----

void IWObjectBox::evalGadgetMouseEvent(const char* name, uint keys, TPoint& point) {
  IButtonGadget* g = gadgetFromPoint(point);
  if (!g || !g->GetEnabled() || !g->storeObj()) return;
  short button = (short)(((keys & MK_LBUTTON) ? kButtonLeft : 0) | ((keys & MK_RBUTTON) ? kButtonRight : 0) |
                         ((keys & MK_MBUTTON) ? kButtonMiddle : 0));
  TPoint rel(point.x - g->GetBounds().left, point.y - g->GetBounds().top);
  float x = 0, y = 0;
  Pixels2Units(rel, x, y);
  Value* result = nullptr;
  evalGadgetEvent(*g, name, PO_EventArgs(button, MouseShift(keys), x, y), result, 0);
  if (result) result->unref();
}

// The "Enable" and "MouseDown" handlers may destroy the gadget pressed, the box or its
// form: the box and the gadget are held for the press, which stops once either lost its
// object (or the box its window).
void IWObjectBox::EvLButtonDown(uint keys, TPoint& point) {
  NativeHold holdBox(this);
  IButtonGadget* g = gadgetFromPoint(point);
  NativeHold holdGadget(g);
  auto gone = [&] { return !storeObj() || !HWindow || (g && !g->storeObj()); };
  if (autoEnabler_ && g) g->CommandEnable();
  if (gone()) return;
  evalGadgetMouseEvent("MouseDown", keys, point);
  if (gone()) return;
  MouseDown(kPressLeft, keys, point);
  if (gone()) return;
  THintToolBox::EvLButtonDown(keys, point);
}

void IWObjectBox::EvLButtonUp(uint keys, TPoint& point) {
  focusClick_ = 0;
  evalGadgetMouseEvent("MouseUp", keys, point);
  MouseUp(kPressLeft, keys, point);
  THintToolBox::EvLButtonUp(keys, point);
}

void IWObjectBox::EvMButtonDown(uint keys, TPoint& point) {
  evalGadgetMouseEvent("MouseDown", keys, point);
  IWWindow::EvMButtonDown(keys, point);
}

void IWObjectBox::EvMButtonUp(uint keys, TPoint& point) {
  focusClick_ = 0;
  evalGadgetMouseEvent("MouseUp", keys, point);
  IWWindow::EvMButtonUp(keys, point);
}

void IWObjectBox::EvRButtonDown(uint keys, TPoint& point) {
  evalGadgetMouseEvent("MouseDown", keys, point);
  IWWindow::EvRButtonDown(keys, point);
}

void IWObjectBox::EvRButtonUp(uint keys, TPoint& point) {
  focusClick_ = 0;
  evalGadgetMouseEvent("MouseUp", keys, point);
  IWWindow::EvRButtonUp(keys, point);
}

void IWObjectBox::EvMouseMove(uint keys, TPoint& point) {
  THintToolBox::EvMouseMove(keys, point);
  if (point.x == -99 || point.y == -99) return;
  evalGadgetMouseEvent("MouseMove", keys, point);
  IWWindow::EvMouseMove(keys, point);
}

void IWObjectBox::EvTimer(uint timerId) {
  THintToolBox::EvTimer(timerId);
  IWDndWindow::EvTimer(timerId);
}

void IWObjectBox::EvSetFocus(HWND lost) {
  focusClick_ = 1;
  THintToolBox::EvSetFocus(lost);
  IWWindow::EvSetFocus(lost);
}

void IWObjectBox::EvKillFocus(HWND gained) { IWWindow::EvKillFocus(gained); }

void IWObjectBox::EvLButtonDblClk(uint, TPoint& point) {
  if (focusClick_) {
    focusClick_ = 0;
    return;
  }
  IButtonGadget* g = gadgetFromPoint(point);
  if (!g || !g->GetEnabled()) return;
  Value* result = nullptr;
  evalGadgetEvent(*g, "DblClick", nullptr, result, 0);
  if (result) result->unref();
}

int IWObjectBox::CallDragDropEvent(TPoint& point, const char* name, ValueList* args) {
  if (IButtonGadget* g = gadgetFromPoint(point)) {
    Value* result = nullptr;
    int ran = evalGadgetEvent(*g, name, args, result, 0);
    if (result) result->unref();
    return ran;
  }
  return IWWindow::CallDragDropEvent(point, name, args);
}
