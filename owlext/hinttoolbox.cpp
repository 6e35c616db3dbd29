// THintToolBox and THintGadget: the hint timers, the hint drawn on the screen over saved
// pixels, and the bar layout.
#include "owlext/hinttoolbox.h"

#include <cstring>

#include "winlib/dc.h"

// Shows a hint for the gadget under a resting mouse by painting it straight onto the screen. A
// mouse move arms the show timer; when it fires, TurnHintsOn checks what lies under the cursor,
// sets hintsOn_ and arms the check timer, which ends the mode once the cursor is over another
// window. While hintsOn_ holds, the gadgets' MouseEnter and MouseLeave swap hints at once, without
// the delay. A non-null saved_ means a hint is up: it holds the covered pixels, and hintRect_ says
// where HideHint must put them back. In bar mode the layout methods go past TToolBox to
// TGadgetWindow.
DEFINE_RESPONSE_TABLE1(THintToolBox, TToolBox)
EV_WM_MOUSEMOVE, EV_WM_TIMER, EV_WM_SETFOCUS, EV_MESSAGE(WM_SHOWWINDOW, EvShowWindow), END_RESPONSE_TABLE;

namespace {

const uint kButtonKeys = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON;
const uint kModifierKeys = MK_SHIFT | MK_CONTROL;
// A move reported at this coordinate stands for the mouse having left (the object box
// sends it); it neither stops nor starts the show timer.
const int kLeftPoint = -99;

// A hint text the gadget made for the occasion goes back to it however showing it ends.
struct HintText {
  explicit HintText(THintGadget& gadget) : gadget(gadget) {}
  ~HintText() {
    if (owned && text) gadget.ReleaseHintText(text);
  }
  // A copy would release the same owned text twice.
  HintText(const HintText&) = delete;
  HintText& operator=(const HintText&) = delete;
  THintGadget& gadget;
  const char* text = nullptr;
  int owned = 0;
};

}  // namespace

// ---- THintGadget ----

THintGadget::THintGadget(int glyphResId, int id, const char* hintText, TType type, bool enabled, TState state,
                         bool repeat)
    : TButtonGadget(glyphResId, id, type, enabled, state, repeat), HintText(hintText) {}

// Hands out the gadget's own string, so owned stays 0 and the HintText guard does not pass it to
// delete[].
const char* THintGadget::getHintText(int& owned) {
  owned = 0;
  return HintText;
}

// Text returned with owned set must come from new char[] to match this delete[].
void THintGadget::ReleaseHintText(const char* text) { delete[] text; }

void THintGadget::FocusNotify(HWND) {}

// Null when the gadget sits in some other kind of window; it then behaves as a plain button
// gadget.
THintToolBox* THintGadget::GetHintBox() const { return dynamic_cast<THintToolBox*>(Window); }

void THintGadget::MouseEnter(uint modKeys, TPoint& point) {
  TButtonGadget::MouseEnter(modKeys, point);
  THintToolBox* box = GetHintBox();
  if (box && box->HintsOn()) box->ShowGadgetHint(*this);
}

void THintGadget::MouseLeave(uint modKeys, TPoint& point) {
  TButtonGadget::MouseLeave(modKeys, point);
  THintToolBox* box = GetHintBox();
  if (box && box->HintsOn()) box->HideHint();
}

// ---- THintToolBox: construction ----

THintToolBox::THintToolBox(TWindow* parent, THintBoxType type, int numColumns, int numRows,
                           TTileDirection direction, TModule* module)
    : HintBoxType(type) {
  TWindow::Init(parent, nullptr, module);
  InitGadgetWindow(direction);
  InitToolBox(numColumns, numRows);
  if (type == HintBoxBar)
    Margins = direction == Horizontal ? TMargins(TMargins::Pixels, 6, 6, 2, 2)
                                      : TMargins(TMargins::Pixels, 2, 2, 6, 6);
}

// TWindow's destructor destroys the handle after this class is gone, so CleanupWindow
// would no longer reach this one: stop everything here.
THintToolBox::~THintToolBox() { StopHints(); }

void THintToolBox::CleanupWindow() {
  StopHints();
  TToolBox::CleanupWindow();
}

LRESULT THintToolBox::EvShowWindow(WPARAM show, LPARAM) {
  // The hint is not part of this window, so hiding the window would leave it on the screen.
  if (!show) StopHints();
  return DefaultProcessing();
}

// May be called repeatedly: each step does nothing once its state is cleared.
void THintToolBox::StopHints() {
  HideHint();
  hintsOn_ = false;
  hintWindow_ = nullptr;
  StopShowTimer();
  StopCheckTimer();
}

// ---- timers ----

void THintToolBox::StartHintTimer(UINT_PTR id, uint ms) {
  if (HWindow) SetTimer(id, ms);
}

void THintToolBox::StopHintTimer(UINT_PTR id) {
  if (HWindow) KillTimer(id);
}

void THintToolBox::StopShowTimer() {
  if (!showTimer_) return;
  showTimer_ = 0;
  StopHintTimer(ShowTimerId);
}

void THintToolBox::StopCheckTimer() {
  if (!checkTimer_) return;
  checkTimer_ = 0;
  StopHintTimer(CheckTimerId);
}

// ---- the state machine ----

void THintToolBox::EvMouseMove(uint modKeys, TPoint& point) {
  // A button press suppresses hints until a move arrives with no button down; Shift or Control
  // does not prolong that.
  if (!(modKeys & kButtonKeys)) suppressed_ = false;
  if (point.x != kLeftPoint && point.y != kLeftPoint) {
    // Each real move restarts the delay, so the timer fires only after the mouse has rested for
    // ShowDelay.
    StopShowTimer();
    if (!hintsOn_ && !(modKeys & (kButtonKeys | kModifierKeys))) {
      showTimer_ = ShowTimerId;
      StartHintTimer(ShowTimerId, ShowDelay);
    }
  }
  TToolBox::EvMouseMove(modKeys, point);
}

void THintToolBox::EvTimer(uint timerId) {
  if (timerId == ShowTimerId) {
    // A window timer keeps firing until killed; stopping it here makes it a single shot.
    StopShowTimer();
    TurnHintsOn();
  } else if (timerId == CheckTimerId) {
    POINT cursor;
    ::GetCursorPos(&cursor);
    // The painted hint is no window, so WindowFromPoint sees through it. After a click hintsOn_ is
    // already false, and the next tick falls through to stop this timer.
    if (hintsOn_ && ::WindowFromPoint(cursor) == hintWindow_) return;
    StopCheckTimer();
    TurnHintsOff();
  } else {
    TToolBox::EvTimer(timerId);
  }
}

void THintToolBox::TurnHintsOn() {
  // A show timer armed before a click can still fire; suppressed_ makes it harmless.
  if (!HWindow || suppressed_) return;
  POINT cursor;
  ::GetCursorPos(&cursor);
  HWND under = ::WindowFromPoint(cursor);
  if (under != HWindow) return;
  auto* gadget = dynamic_cast<THintGadget*>(GadgetFromPoint(ScreenToClient(TPoint(cursor.x, cursor.y))));
  if (!gadget) return;
  // Must be set before ShowGadgetHint, which shows nothing while hints are off.
  hintsOn_ = true;
  StopCheckTimer();
  checkTimer_ = CheckTimerId;
  StartHintTimer(CheckTimerId, CheckInterval);
  hintWindow_ = under;
  ShowGadgetHint(*gadget);
}

void THintToolBox::TurnHintsOff() {
  hintsOn_ = false;
  hintWindow_ = nullptr;
  HideHint();
}

// Runs before the click is dispatched, so the saved pixels go back before the button repaints
// itself. The message is still passed on.
bool THintToolBox::PreProcessMsg(MSG& msg) {
  if (HWindow && msg.hwnd == HWindow) switch (msg.message) {
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDBLCLK:
      case WM_MBUTTONDBLCLK:
        suppressed_ = true;
        TurnHintsOff();
        break;
    }
  return TToolBox::PreProcessMsg(msg);
}

void THintToolBox::EvSetFocus(HWND lostFocus) {
  for (TGadget* g = FirstGadget(); g; g = NextGadget(*g))
    if (auto* hint = dynamic_cast<THintGadget*>(g)) hint->FocusNotify(lostFocus);
}

// ---- showing and hiding ----

void THintToolBox::ShowGadgetHint(THintGadget& gadget) {
  // A gadget entered before the last one was left (fast moves, capture changes) finds
  // the last hint still up: take it away before asking for the new text, so that a text
  // that throws leaves the screen as it was.
  HideHint();
  if (!hintsOn_ || gadget.GetHintBox() != this) return;
  HintText text(gadget);
  text.text = gadget.getHintText(text.owned);
  const TRect& b = gadget.GetBounds();
  // The anchor is the middle of the gadget's top edge in client coordinates: bounds from 10 to 34
  // give x = 22.
  ShowHint(TPoint((b.left + b.right) / 2, b.top), text.text);
}

// Centres the box's text on at.x: a 60 by 13 text at x = 100 gives left 70, and a box 66 wide and
// 15 high. The extra 6 and 2 match the text offset of 3 and 1 used in ShowHint.
TRect THintToolBox::PlaceHint(const TPoint& at, const TSize& text) const {
  int left = at.x - text.cx / 2;
  int top = HintBoxType == HintBoxBar ? at.y - text.cy - BarRise : at.y + GridDrop;
  if (left < MinLeft) left = MinLeft;
  int rightEdge = ::GetSystemMetrics(SM_CXSCREEN);
  // Applied last, so the right limit wins over MinLeft when a text is too wide for both.
  if (left + text.cx + RightGap > rightEdge) left = rightEdge - text.cx - RightGap;
  return TRect(left, top, left + text.cx + 6, top + text.cy + 2);
}

void THintToolBox::ShowHint(const TPoint& point, const char* text) {
  // An old hint must go first, or its pixels would be saved as background and its bitmap lost.
  HideHint();
  if (!hintsOn_ || !HWindow || !text || !*text) return;
  TScreenDC screen;
  TSize extent = screen.GetTextExtent(text);
  TRect box = PlaceHint(ClientToScreen(point), extent);

  HDC dc = screen;
  HDC mem = ::CreateCompatibleDC(dc);
  HBITMAP saved = ::CreateCompatibleBitmap(dc, box.Width(), box.Height());
  if (!mem || !saved) {
    if (saved) ::DeleteObject(saved);
    if (mem) ::DeleteDC(mem);
    return;  // no room to keep the pixels: no hint rather than one that stays
  }
  // The bitmap has to be deselected again before HideHint can select it into another DC.
  HGDIOBJ old = ::SelectObject(mem, saved);
  ::BitBlt(mem, 0, 0, box.Width(), box.Height(), dc, box.left, box.top, SRCCOPY);
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
  // From here HideHint owns the bitmap and deletes it.
  saved_ = saved;
  hintRect_ = box;

  ::Rectangle(dc, box.left, box.top, box.right, box.bottom);
  COLORREF oldText = ::SetTextColor(dc, RGB(0, 0, 0));
  COLORREF oldBack = ::SetBkColor(dc, COLORREF(HintColor));
  // Inset by one pixel so that the opaque fill leaves the frame intact.
  RECT inside = {box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
  ::ExtTextOutA(dc, box.left + 3, box.top + 1, ETO_OPAQUE | ETO_CLIPPED, &inside, text, UINT(strlen(text)),
                nullptr);
  ::SetTextColor(dc, oldText);
  ::SetBkColor(dc, oldBack);
  ::GdiFlush();
}

void THintToolBox::HideHint() {
  if (!saved_) return;
  HBITMAP saved = saved_;
  saved_ = nullptr;
  TScreenDC screen;
  HDC dc = screen;
  if (HDC mem = ::CreateCompatibleDC(dc)) {
    HGDIOBJ old = ::SelectObject(mem, saved);
    ::BitBlt(dc, hintRect_.left, hintRect_.top, hintRect_.Width(), hintRect_.Height(), mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
  }
  ::DeleteObject(saved);
  ::GdiFlush();
}

// ---- layout ----

void THintToolBox::GetDesiredSize(TSize& size) {
  if (HintBoxType == HintBoxBar)
    TGadgetWindow::GetDesiredSize(size);
  else
    TToolBox::GetDesiredSize(size);
}

TRect THintToolBox::TileGadgets() {
  return HintBoxType == HintBoxBar ? TGadgetWindow::TileGadgets() : TToolBox::TileGadgets();
}

void THintToolBox::PositionGadget(TGadget* previous, TGadget* next, TPoint& origin) {
  if (HintBoxType != HintBoxBar) {
    TToolBox::PositionGadget(previous, next, origin);
    return;
  }
  const bool horizontal = Direction == Horizontal;
  // Two plain borders side by side overlap by one border width and look like a single line: with a
  // 1 pixel border an origin of 50 becomes 49.
  if (previous && previous->GetBorderStyle() == TGadget::Plain && next->GetBorderStyle() == TGadget::Plain) {
    if (horizontal)
      origin.x -= ::GetSystemMetrics(SM_CXBORDER);
    else
      origin.y -= ::GetSystemMetrics(SM_CYBORDER);
  }
  // The extra gap runs along the tiling direction, comes on top of any overlap, and applies to the
  // first gadget too.
  if (auto* hint = dynamic_cast<THintGadget*>(next)) (horizontal ? origin.x : origin.y) += hint->ExtraOffset;
}
