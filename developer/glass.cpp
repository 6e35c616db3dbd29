// TGlass: construction, the thread's hook, the selection, the keys and the operations
// that the form editor runs on the selection. The drags are in glassdrag.cpp, the
// drawing in glassdraw.cpp.
#include "developer/glass.h"

#include <algorithm>

#include "glassutl.h"
#include "winlib/applicat.h"
#include "guiobjects1/iwwindow.h"
#include "store/interobj.h"

namespace {

// The glass whose SetupWindow ran last, which is the one CbtProc serves. A hook procedure gets no
// object pointer, so it has to find its glass here. Forget clears it together with g_hook.
TGlass* g_active = nullptr;
HHOOK g_hook = nullptr;

// The system metrics of the outer rectangles, read once.
struct FrameMetrics {
  int cxFrame = ::GetSystemMetrics(SM_CXFRAME), cyFrame = ::GetSystemMetrics(SM_CYFRAME);
  int cxDlg = ::GetSystemMetrics(SM_CXDLGFRAME), cyDlg = ::GetSystemMetrics(SM_CYDLGFRAME);
  int cxBorder = ::GetSystemMetrics(SM_CXBORDER), cyBorder = ::GetSystemMetrics(SM_CYBORDER);
  int cxVScroll = ::GetSystemMetrics(SM_CXVSCROLL), cyHScroll = ::GetSystemMetrics(SM_CYHSCROLL);
};
const FrameMetrics& Metrics() {
  static const FrameMetrics m;
  return m;
}

// Flags for calls that change nothing but the z-order: position and size stay, nothing is redrawn
// and the activation does not move.
const UINT kNoMoveSize = SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE;

// The change functions run by the store on one object of a propagation.
struct PlaceRequest {
  InterObjRep* target;
  TRect rect;
};
// The rectangle is in the client pixels of the form. The comparison with target keeps the change
// to the one object asked for when the propagation offers others. SWP_NOCOPYBITS discards the old
// client picture, so the control is painted afresh at its new place.
void PlaceWindow(InterObjRep* obj, void* data) {
  auto* req = static_cast<PlaceRequest*>(data);
  if (obj != req->target) return;
  IWWindow* win = IWWindow::Native(obj);
  GLASS_ASSERT(win);
  ::SetWindowPos(win->HWindow, nullptr, req->rect.left, req->rect.top, req->rect.Width(), req->rect.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

// Lives on the stack of RaiseOrLower, as PlaceRequest does in ApplyRect, so a change function must
// not keep the pointer after the propagation returns.
struct ZOrderRequest {
  InterObjRep* target;
  short order;
};
void SetZOrder(InterObjRep* obj, void* data) {
  auto* req = static_cast<ZOrderRequest*>(data);
  if (obj != req->target) return;
  if (IWWindow* win = IWWindow::Native(obj)) win->pdSetZOrder(req->order);
}

// The store object of a published window; null for a window of the library alone.
InterObjRep* ObjectOf(TWindow* window) {
  IWWindow* published = dynamic_cast<IWWindow*>(window);
  return published ? published->storeObj() : nullptr;
}

}  // namespace

GlassSettings& SharedGlassSettings() {
  static GlassSettings settings;
  return settings;
}

// The lower of the two glass windows: it lies beneath the controls while TGlass lies above them.
// It is as large as the desktop, so it needs no resizing when the form grows. TGlass::SetupWindow
// creates its window explicitly.
TGlassBottom::TGlassBottom(TWindow* form, TGlass* glass) : TWindow(form, "BOTTOMGLASS"), glass_(glass) {
  Attr.Style = WS_CHILD | WS_CLIPSIBLINGS;
  RECT desk;
  ::GetWindowRect(::GetDesktopWindow(), &desk);
  Attr.X = Attr.Y = 0;
  Attr.W = desk.right - desk.left;
  Attr.H = desk.bottom - desk.top;
  // The glass owns it: the form's child list only lists it.
  SetFlag(wfOwnedElsewhere);
  DisableAutoCreate();
}

// The first window from w up its parents that is not a child window.
static TWindow* TopLevelOf(TWindow* w) {
  for (; w; w = w->GetParentO())
    if (w->HWindow && !(::GetWindowLongA(w->HWindow, GWL_STYLE) & WS_CHILD)) return w;
  return nullptr;
}

namespace {
long g_liveGlasses = 0;
}

// Keeps the glass object in existence while code that may call Release is running. Holds nest:
// with two in force, the end of the inner one leaves the count at 1 and nothing happens. A null
// glass is accepted.
TGlass::Hold::Hold(TGlass* glass) : glass_(glass) {
  if (glass_) ++glass_->holds_;
}

TGlass::Hold::~Hold() {
  // The last hold to end carries out a Release that came meanwhile. The glass goes to
  // TApplication::Condemn rather than being deleted here, because its own methods may still be on
  // the call stack.
  if (glass_ && --glass_->holds_ == 0 && glass_->released_) TApplication::Condemn(glass_);
}

// Ends the use of the glass. The hook goes at once, but the object is deleted here only if nothing
// holds it; otherwise the last Hold sees to it. A null glass or a second call does nothing, so the
// caller must treat its pointer as gone either way.
void TGlass::Release(TGlass* glass) {
  if (!glass || glass->released_) return;
  glass->released_ = true;
  glass->Forget();
  if (glass->holds_ == 0) delete glass;
}

long TGlass::LiveCount() { return g_liveGlasses; }

// Builds the object only; the window comes later and SetupWindow does the rest. Placed at 0,0 in
// the form, the glass shares the form's client coordinates, so points and rectangles pass between
// the two unchanged. The form and its parents should have their windows by now, since TopLevelOf
// skips those without a handle and frame_ may otherwise stay null.
TGlass::TGlass(TWindow* form)
    : TWindow(form, "TOPGLASS"), form_(form), bottom_(form, this), margin_(::GetSystemMetrics(SM_CXFRAME)) {
  ++g_liveGlasses;
  // Its owner deletes it (Release), not the form's window.
  SetFlag(wfOwnedElsewhere);
  Attr.Style = WS_CHILD | WS_VISIBLE;
  Attr.ExStyle = WS_EX_TRANSPARENT;
  RECT desk;
  ::GetWindowRect(::GetDesktopWindow(), &desk);
  Attr.X = Attr.Y = 0;
  Attr.W = desk.right - desk.left;
  Attr.H = desk.bottom - desk.top;
  DisableAutoCreate();
  frame_ = TopLevelOf(form);
}

TGlass::~TGlass() {
  --g_liveGlasses;
  // Takes the glass off the condemned list, so that it is not deleted a second time from there.
  TApplication::Uncondemn(this);
  Forget();
  if (bottom_.HWindow) ::DestroyWindow(bottom_.HWindow);
}

TGlass* TGlass::Active() { return g_active; }

// Safe to repeat, as Release, Destroy, CleanupWindow and the destructor may all reach it for one
// glass. A glass that is no longer the active one leaves the hook alone, because it then serves
// another glass.
void TGlass::Forget() {
  if (g_active == this) {
    g_active = nullptr;
    if (g_hook) ::UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
  }
}

void TGlass::Destroy(int retVal) {
  Forget();
  TWindow::Destroy(retVal);
}

void TGlass::CleanupWindow() {
  Forget();
  TWindow::CleanupWindow();
}

// Sets up the layers: this window above the controls and bottom_ below them. ControlAt and Tab
// rely on that order. The hook is set for the thread that owns the window, and one already in
// place is kept, with g_active simply turned to this glass.
void TGlass::SetupWindow() {
  TWindow::SetupWindow();
  ::SetWindowPos(HWindow, HWND_TOP, 0, 0, 0, 0, kNoMoveSize);
  EnableWindow(true);
  SetFocus();
  bottom_.Create();
  ::SetWindowPos(bottom_.HWindow, HWND_BOTTOM, 0, 0, 0, 0, kNoMoveSize);
  GlassSettings& s = SharedGlassSettings();
  SetGrid(s.gridOn, s.stepX, s.stepY);
  if (!g_hook)
    g_hook = ::SetWindowsHookExA(WH_CBT, CbtProc, nullptr, ::GetWindowThreadProcessId(HWindow, nullptr));
  g_active = this;
}

// Watches the form's controls while they are edited. The tests let through child windows under the
// same top-level frame that are not the glass itself; everything else goes on to the next hook.
LRESULT CALLBACK TGlass::CbtProc(int code, WPARAM wp, LPARAM lp) {
  TGlass* g = g_active;
  if (g && code >= 0 &&
      (code == HCBT_SETFOCUS || code == HCBT_MOVESIZE || code == HCBT_DESTROYWND || code == HCBT_ACTIVATE)) {
    HWND h = (HWND)wp;
    TWindow* w = h ? TWindow::GetWindowPtr(h) : nullptr;
    if (w && !g->IsGlass(h) && g->frame_ && ::GetAncestor(h, GA_ROOT) == g->frame_->HWindow &&
        (::GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) {
      if (code == HCBT_DESTROYWND) {
        // A window being destroyed leaves the selection without a report, so SelectionChanged is
        // not run in the middle of the destruction.
        g->notify_ = false;
        g->Deselect(w);
        g->notify_ = true;
      } else if (code == HCBT_SETFOCUS) {
        g->Select(w, false);
        // A nonzero result makes Windows refuse the focus change: the control is selected instead
        // of receiving the focus.
        return 1;
      }
    }
  }
  return ::CallNextHookEx(g_hook, code, wp, lp);
}

// ---- selection ----

bool TGlass::Alive(TWindow* window) {
  // The last comparison matters when Windows has given the handle to another window: the handle is
  // then valid but leads to a different object.
  return window && window->HWindow && ::IsWindow(window->HWindow) && GetWindowPtr(window->HWindow) == window;
}

// Measures from the client area outwards, in glass coordinates, which are also what ApplyRect
// takes. With a thick frame of 4 pixels and a vertical scroll bar of 17, a client area of 0,0 to
// 100,50 gives -4,-4 to 121,54. One frame style counts at most, the thickest first, so the else
// chain must keep its order.
TRect TGlass::OuterRect(HWND window) const {
  RECT c;
  ::GetClientRect(window, &c);
  ::MapWindowPoints(window, HWindow, (POINT*)&c, 2);
  TRect r(c);
  const FrameMetrics& m = Metrics();
  const LONG style = ::GetWindowLongA(window, GWL_STYLE);
  if (style & WS_THICKFRAME)
    r.Inflate(m.cxFrame, m.cyFrame);
  else if (style & WS_DLGFRAME)
    r.Inflate(m.cxDlg, m.cyDlg);
  else if (style & WS_BORDER)
    r.Inflate(m.cxBorder, m.cyBorder);
  if (style & WS_VSCROLL) r.right += m.cxVScroll;
  if (style & WS_HSCROLL) r.bottom += m.cyHScroll;
  return r;
}

// Joins the rectangles of the living selected windows and widens the result by margin_. With a
// margin of 4, the rectangles 10,10 to 50,30 and 40,20 to 90,60 give 6,6 to 94,64. With no living
// window bounds_ stays empty and gets no margin. Operations that need the bare frame deflate it by
// the same margin.
void TGlass::RecomputeBounds() {
  bounds_ = TRect();
  bool any = false;
  for (TWindow* w : selection_) {
    if (!Alive(w)) continue;
    TRect r = OuterRect(w->HWindow);
    if (!any)
      bounds_ = r;
    else {
      bounds_.left = std::min(bounds_.left, r.left);
      bounds_.top = std::min(bounds_.top, r.top);
      bounds_.right = std::max(bounds_.right, r.right);
      bounds_.bottom = std::max(bounds_.bottom, r.bottom);
    }
    any = true;
  }
  if (any) bounds_.Inflate(margin_, margin_);
}

// Before the selection changes: the figures that depend on it go. A drag under way
// (a window destroyed meanwhile) goes on from the new frame.
void TGlass::ChangingSelection() {
  DrawOutlines(false);
  DrawHandles(false);
}

// Second half of a selection change, paired with ChangingSelection. The bounds come first because
// the drag frame and the repaint use them. The report comes last because it may run Basic, which
// can change the selection again or end the editing. An empty selection is reported as the form
// itself.
void TGlass::SelectionDone() {
  RecomputeBounds();
  if (mode_ & kGlassDragging) {
    track_ = origin_ = bounds_;
    DrawHandles(true);
  }
  if (!selection_.empty() && HWindow) {
    repaintHandles_ = true;
    ::InvalidateRect(HWindow, &bounds_, TRUE);
  }
  if (notify_) SelectionChanged(selection_.empty() ? form_ : selection_.front());
}

// Without append the window replaces the selection, and null empties it. With append it is
// toggled: B added to A and B leaves A. A window that is not a direct child of the form is
// ignored.
void TGlass::Select(TWindow* window, bool append) {
  if (window && window->GetParentO() != form_) return;
  ChangingSelection();
  if (!append) {
    selection_.clear();
    if (window) selection_.push_back(window);
  } else if (window) {
    auto at = std::find(selection_.begin(), selection_.end(), window);
    if (at != selection_.end())
      selection_.erase(at);
    else
      selection_.push_back(window);
  }
  SelectionDone();
}

void TGlass::Deselect(TWindow* window) {
  if (!window || window->GetParentO() != form_) return;
  auto at = std::find(selection_.begin(), selection_.end(), window);
  if (at == selection_.end()) return;
  ChangingSelection();
  // The position is looked up afresh here rather than kept across ChangingSelection, which draws
  // in between.
  selection_.erase(std::find(selection_.begin(), selection_.end(), window));
  SelectionDone();
}

// Replaces the whole selection with one report at the end, where repeated Select calls would
// report at each step. The order given is kept, while nulls, windows of other parents and repeats
// are dropped: A, A, B becomes A, B.
void TGlass::SelectExactly(const std::vector<TWindow*>& windows) {
  ChangingSelection();
  selection_.clear();
  for (TWindow* w : windows)
    if (w && w->GetParentO() == form_ &&
        std::find(selection_.begin(), selection_.end(), w) == selection_.end())
      selection_.push_back(w);
  SelectionDone();
}

TWindow* TGlass::Selected(int n) const {
  return n < 0 || n >= (int)selection_.size() ? nullptr : selection_[(size_t)n];
}

// ---- the form's children under the glass ----

TWindow* TGlass::ControlAt(const TPoint& point) {
  ::SetWindowPos(HWindow, HWND_BOTTOM, 0, 0, 0, 0, kNoMoveSize);
  // The glass covers the form and would itself be the answer, so it is at the bottom for the
  // length of this query and must go back to the top before any return.
  POINT p = {point.x, point.y};
  HWND h = ::ChildWindowFromPoint(form_->HWindow, p);
  ::SetWindowPos(HWindow, HWND_TOP, 0, 0, 0, 0, kNoMoveSize);
  if (!h || IsGlass(h) || h == form_->HWindow) return nullptr;
  return GetWindowPtr(h);
}

void* TGlass::GetAsInterObjRep(TPoint& screenPoint) {
  TPoint p = ScreenToClient(screenPoint);
  TWindow* w = ControlAt(p);
  if (!w) w = form_;
  return w->GetAsInterObjRep(screenPoint);
}

// ---- operations ----

void TGlass::SetGrid(bool on, int stepX, int stepY) {
  // The settings are shared by all glasses. A negative step leaves the old one in place, so the
  // grid can be switched without giving steps. Hiding and showing the bottom window makes it paint
  // the grid anew.
  GlassSettings& s = SharedGlassSettings();
  s.gridOn = on;
  if (stepX >= 0) s.stepX = stepX;
  if (stepY >= 0) s.stepY = stepY;
  if (bottom_.HWindow) {
    ::ShowWindow(bottom_.HWindow, SW_HIDE);
    ::ShowWindow(bottom_.HWindow, SW_SHOW);
  }
}

void TGlass::SetShowOrder(bool show) {
  showOrder_ = show;
  if (frame_ && frame_->HWindow)
    ::RedrawWindow(frame_->HWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
}

void TGlass::EnterCreationMode() {
  ::SetCursor(::LoadCursor(nullptr, IDC_CROSS));
  mode_ = kGlassCreating;
}

void TGlass::LeaveCreationMode() {
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  mode_ = kGlassNone;
}

// Each step runs Basic (the selection's report) that may end the editing: the glass is
// held, and RemoveControl refuses what is left once it ended.
void TGlass::Delete(TWindow* window) {
  Hold hold(this);
  if (window) {
    if (std::find(selection_.begin(), selection_.end(), window) == selection_.end()) return;
    Deselect(window);
    RemoveControl(window);
    return;
  }
  // Works from a copy because the next line empties selection_. The controls are deselected before
  // they are removed; FormGlass::RemoveControl selects again those it could not delete.
  std::vector<TWindow*> copy = selection_;
  SelectExactly({});
  for (TWindow* w : copy) RemoveControl(w);
}

void TGlass::Copy() {
  if (selection_.empty()) return;
  std::vector<TWindow*> copy = selection_;
  // The bare frame of the selection, without the handles' margin. FormGlass puts a copy lower by
  // the frame's height plus the vertical grid step: with a frame 40 high and a step of 5, 45
  // pixels down. The whole group thus moves by the same amount and keeps its layout.
  TRect frame = bounds_;
  frame.Inflate(-margin_, -margin_);
  std::vector<TWindow*> made;
  for (TWindow* w : copy)
    if (TWindow* d = DuplicateControl(w, frame)) made.push_back(d);
  SelectExactly(made);
  Raise();
}

void TGlass::Spacing(int gap, int direction) {
  if (selection_.empty()) return;
  TRect f = bounds_;
  f.Inflate(-margin_, -margin_);
  const int extent = direction == kGlassHorizontal ? f.Width() : f.Height();
  const int share = GlassSpacingShare(extent, (int)selection_.size(), gap);
  // A share of zero or less means there is nothing to lay out, and no undo item is recorded.
  if (share > 0) RecordSpacing(f, share, gap, direction);
}

void TGlass::Align(unsigned flags) {
  if (selection_.empty()) return;
  TRect f = bounds_;
  f.Inflate(-margin_, -margin_);
  RecordAlign(f, flags);
}

void TGlass::ArrangeArray(const GlassArray& array) {
  if (selection_.size() > 1) RecordArrangement(array);
}

void TGlass::CreateArray(const GlassArray& array) {
  if (selection_.size() != 1) return;
  TWindow* first = selection_.front();
  DrawHandles(false);
  std::vector<TWindow*> made;
  // Cell 0 is the selected control itself and the later cells are fresh duplicates.
  // DuplicateControl puts a copy at its own default place, so ApplyRect then moves it into its
  // cell.
  for (const GlassCell& cell : GlassArrayCells(OuterRect(first->HWindow), array)) {
    TWindow* w = first;
    if (cell.window > 0) {
      w = DuplicateControl(first, cell.rect);
      TWindow* newControl = w;
      GLASS_ASSERT(newControl);
    }
    ApplyRect(w, cell.rect);
    made.push_back(w);
  }
  SelectExactly(made);
  Raise();
  RecomputeBounds();
}

void TGlass::RaiseOrLower(bool raise) {
  const int n = (int)selection_.size();
  for (int k = 0; k < n; ++k) {
    // Raising walks the selection from last to first and lowering from first to last: three
    // windows are raised in the order 2, 1, 0.
    TWindow* w = selection_[(size_t)(raise ? n - 1 - k : k)];
    InterObjRep* obj = ObjectOf(w);
    GLASS_ASSERT_AS(obj, "obj.is()");  // a selected window stands for an object
    ZOrderRequest req = {obj, short(raise ? 1 : -1)};
    obj->PropagateChangeFunction(SetZOrder, &req);
  }
}

void TGlass::Raise() { RaiseOrLower(true); }
void TGlass::Lower() { RaiseOrLower(false); }

// Goes through the store object where there is one, so that the move runs as a change function.
// EditFinished gets the window here and null from EndAction; FormGlass ignores the former and
// marks the form edited on the latter, once per action.
void TGlass::ApplyRect(TWindow* win, const TRect& rect) {
  GLASS_ASSERT(GetWindowPtr(win->HWindow) == win);
  repaintHandles_ = true;
  InterObjRep* obj = ObjectOf(win);
  if (obj) {
    PlaceRequest req = {obj, rect};
    obj->PropagateChangeFunction(PlaceWindow, &req);
  } else {
    // A window without an object (none in a form, but a test's plain window) is placed
    // directly.
    ::SetWindowPos(win->HWindow, nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
  }
  EditFinished(win);
}

void TGlass::BeginAction() { DrawHandles(false); }

// Closes what BeginAction opened. The windows have moved by now, so the bounds are taken again
// before the handles are repainted.
void TGlass::EndAction() {
  RecomputeBounds();
  if (HWindow && !selection_.empty()) {
    repaintHandles_ = true;
    ::InvalidateRect(HWindow, &bounds_, TRUE);
  }
  EditFinished(nullptr);
}

// ---- keys ----

void TGlass::Tab(bool previous, bool group) {
  HWND start = nullptr;
  if (!selection_.empty()) {
    start = selection_.front()->HWindow;
  } else {
    // With nothing selected the search starts at the end of the z-order: the window just above the
    // bottom glass when going back, the one just below the top glass when going forward. If that
    // one is a tab stop it is selected directly, otherwise the dialog search goes on from it.
    HWND candidate = previous ? ::GetWindow(bottom_.HWindow, GW_HWNDPREV) : ::GetWindow(HWindow, GW_HWNDNEXT);
    if (candidate && !IsGlass(candidate) && (::GetWindowLongA(candidate, GWL_STYLE) & WS_TABSTOP)) {
      Select(GetWindowPtr(candidate), false);
      return;
    }
    start = candidate;
  }
  HWND next = group ? ::GetNextDlgGroupItem(form_->HWindow, start, previous)
                    : ::GetNextDlgTabItem(form_->HWindow, start, previous);
  // Two tries are enough to step over the two glass windows, should the group search land on them.
  for (int again = 0; group && again < 2 && next && IsGlass(next); ++again)
    next = ::GetNextDlgGroupItem(form_->HWindow, next, previous);
  if (next && !IsGlass(next))
    if (TWindow* w = GetWindowPtr(next)) Select(w, false);
}

void TGlass::EvKeyDown(uint key, uint, uint) {
  // The modifiers must not replace the key remembered in keyDown_. If Ctrl+Plus is typed and Ctrl
  // comes up first, Plus still finds its Ctrl state when it is released.
  if (key == VK_SHIFT || key == VK_CONTROL) return;
  keyDown_ = key;
  keyDownShift_ = ::GetKeyState(VK_SHIFT) < 0;
  keyDownCtrl_ = ::GetKeyState(VK_CONTROL) < 0;
}

// A key acts with the modifiers held when it went down, as the person typed it, or when
// it comes up.
void TGlass::EvKeyUp(uint key, uint, uint) {
  const bool pressed = key == keyDown_;
  if (pressed) keyDown_ = 0;
  const bool shift = ::GetKeyState(VK_SHIFT) < 0 || (pressed && keyDownShift_);
  const bool ctrl = ::GetKeyState(VK_CONTROL) < 0 || (pressed && keyDownCtrl_);
  keyCtrl_ = ctrl;
  GlassSettings& s = SharedGlassSettings();
  Hold hold(this);
  // The handler may return another key than the one released, and the switch acts on what it
  // returns. FormGlass answers 0 when it has no editor, which does nothing here.
  const uint code = KeyReleased(key, shift);
  if (!InUse()) return;  // the handler ended the editing
  switch (code) {
    case VK_TAB:
      Tab(shift, false);
      break;
    case VK_SPACE:
      if (frame_ && frame_->HWindow)
        ::RedrawWindow(frame_->HWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
      break;
    case VK_LEFT:
    case VK_UP:
      Tab(true, true);
      break;
    case VK_RIGHT:
    case VK_DOWN:
      Tab(false, true);
      break;
    case 'G':
      if (s.gridOn)
        SetGrid(false, s.stepX, s.stepY);
      else
        SetGrid(true, s.stepX, s.stepY);
      break;
    case 'S':
      SetShowOrder(!showOrder_);
      break;
    case VK_OEM_PLUS:
      if (ctrl) Raise();
      break;
    case VK_OEM_COMMA:
      // Steps shrink by 5 but not below 5: 12 becomes 7, and 8 becomes 5.
      SetGrid(s.gridOn, std::max(5, s.stepX - 5), std::max(5, s.stepY - 5));
      break;
    case VK_OEM_MINUS:
      if (ctrl) Lower();
      break;
    case VK_OEM_PERIOD:
      SetGrid(s.gridOn, s.stepX + 5, s.stepY + 5);
      break;
    default:
      break;
  }
}
