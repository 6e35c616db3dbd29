// TGlass: the left-press logic and its drags (the rubber band and move/size), the
// cursor by handle code, the double click.
#include <algorithm>

#include "developer/glass.h"
#include "glassutl.h"
#include "winlib/applicat.h"

namespace {

TRect Shrunk(TRect r, int by) { return r.Inflate(-by, -by); }

// The snapped rectangle when the grid is on; code picks the edges.
TRect Snapped(const TRect& r, unsigned code) {
  const GlassSettings& s = SharedGlassSettings();
  return s.gridOn ? GlassSnapRect(r, code, s.stepX, s.stepY) : r;
}

}  // namespace

void TGlass::EvMouseMove(uint, TPoint& point) {
  if (mode_ & (kGlassDragging | kGlassBanding)) {
    DefaultProcessing();
    return;
  }
  const char* cursor = IDC_ARROW;
  switch (GlassHitCode(bounds_, point, margin_)) {
    case kGlassMove:
      cursor = IDC_SIZEALL;
      break;
    case kGlassLeft:
    case kGlassRight:
      cursor = IDC_SIZEWE;
      break;
    case kGlassTop:
    case kGlassBottom:
      cursor = IDC_SIZENS;
      break;
    case kGlassTopLeft:
    case kGlassBottomRight:
      cursor = IDC_SIZENWSE;
      break;
    case kGlassTopRight:
    case kGlassBottomLeft:
      cursor = IDC_SIZENESW;
      break;
    default:
      break;
  }
  if (mode_ & kGlassCreating) cursor = IDC_CROSS;
  ::SetCursor(::LoadCursor(nullptr, cursor));
}

void TGlass::EvLButtonDblClk(uint keys, TPoint& point) {
  Hold hold(this);
  ControlDoubleClicked(ControlAt(point), keys, point);
}

void TGlass::EvLButtonDown(uint keys, TPoint& point) {
  Hold hold(this);
  const bool ctrl = (keys & MK_CONTROL) != 0;
  if (mode_ == kGlassNone) {
    mode_ = GlassHitCode(bounds_, point, margin_);
    if (ctrl || mode_ == kGlassNone) {
      TWindow* control = ControlAt(point);
      if (control || !ctrl) {
        Select(control, ctrl);  // the selection report may end the editing
        if (!InUse()) return;
        mode_ = GlassHitCode(bounds_, point, margin_);
      }
      if ((ctrl && !control) || mode_ == kGlassNone) mode_ = kGlassBanding;
    }
  }
  if (mode_ == kGlassNone) return;
  ::SetCapture(HWindow);
  const bool band = (mode_ & (kGlassCreating | kGlassBanding)) != 0;
  if (band) {
    BandStart(point);
  } else {
    lastPoint_ = point;
    mode_ |= kGlassDragging;
    track_ = origin_ = bounds_;
  }
  const HWND self = HWindow;
  const bool finished = RunDrag();
  if (!InUse()) {  // ended meanwhile: the drag ends cancelled, with nothing recorded
    if (self && ::GetCapture() == self) ::ReleaseCapture();
    TApplication::ResumeThrow();
    return;
  }
  if (band)
    BandEnd(!finished);
  else
    MoveSizeEnd(!finished);
  if (::GetCapture() == self) ::ReleaseCapture();
  TApplication::ResumeThrow();
}

// The drag's own message loop. It sleeps until input comes (the button may be held
// still for long) and ends on the release, on a move without the button, on Escape
// (cancelled), on a lost capture (cancelled) and on WM_QUIT (cancelled; the quit is
// posted again for the loop outside).
bool TGlass::RunDrag() {
  const HWND self = HWindow;
  for (;;) {
    MSG msg;
    if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!::IsWindow(self) || ::GetCapture() != self) return false;
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 250, QS_ALLINPUT);
      continue;
    }
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage((int)msg.wParam);
      return false;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
    if (!::IsWindow(self)) return false;
    if (msg.message == WM_KEYUP && msg.wParam == VK_ESCAPE) return false;
    if (msg.message == WM_LBUTTONUP) return true;
    if (msg.message == WM_MOUSEMOVE && !(msg.wParam & MK_LBUTTON)) return true;
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
      POINT p = msg.pt;
      ::ScreenToClient(self, &p);
      if (mode_ & (kGlassCreating | kGlassBanding))
        BandStep(TPoint(p.x, p.y));
      else if (mode_ & kGlassDragging)
        MoveSizeStep(TPoint(p.x, p.y));
    }
  }
}

// ---- the rubber band ----

void TGlass::BandStart(const TPoint& p) {
  lastPoint_ = p;
  track_ = TRect(p.x, p.y, p.x, p.y);
  if (mode_ & kGlassCreating) {
    TRect s = Snapped(track_, kGlassTopLeft);
    track_ = TRect(s.left, s.top, s.left, s.top);
  }
}

void TGlass::BandStep(const TPoint& p) {
  if (p == lastPoint_) return;
  DrawBand(false);
  track_.right += p.x - lastPoint_.x;
  track_.bottom += p.y - lastPoint_.y;
  lastPoint_ = p;
  if (mode_ & kGlassCreating) track_ = Snapped(track_, kGlassBottomRight);
  DrawBand(true);
}

namespace {

struct BandVisit {
  TGlass* glass;
  TRect band;
  int hitMode;
  std::vector<TWindow*> found;
};

BOOL CALLBACK CollectInBand(HWND h, LPARAM data) {
  auto* v = reinterpret_cast<BandVisit*>(data);
  if (h == v->glass->HWindow || h == v->glass->Bottom().HWindow) return TRUE;
  TWindow* w = TWindow::GetWindowPtr(h);
  if (w && GlassBandHits(v->band, v->glass->OuterRect(h), v->hitMode)) v->found.push_back(w);
  return TRUE;
}

}  // namespace

void TGlass::BandEnd(bool cancel) {
  DrawBand(false);
  const bool creating = (mode_ & kGlassCreating) != 0;
  if (!cancel) {
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    track_ = GlassNormalised(track_);
    if (track_.Width() * track_.Height() > 1) {
      if (!creating) {
        BandVisit visit = {this, track_, SharedGlassSettings().hitMode, {}};
        ::EnumChildWindows(form_->HWindow, CollectInBand, reinterpret_cast<LPARAM>(&visit));
        SelectExactly(visit.found);  // keeps the form's own children only
      } else if (TWindow* made = MakeControl(track_)) {
        if (!InUse()) return;
        Select(made, false);
        if (!InUse()) return;
        Raise();
      }
    }
  }
  track_ = TRect();
  // Creation mode lasts until the editor leaves it: a band cancelled by Escape leaves
  // the glass ready for the next creation, a band of selection leaves it idle.
  mode_ = creating && cancel ? unsigned(kGlassCreating) : unsigned(kGlassNone);
}

// ---- move and size ----

void TGlass::MoveSizeStep(const TPoint& p) {
  if (p == lastPoint_) return;
  const int dx = p.x - lastPoint_.x, dy = p.y - lastPoint_.y;
  const unsigned code = mode_ & kGlassMove;
  if (code == kGlassMove) {
    track_.Offset(dx, dy);
  } else {
    if (code & kGlassLeft) track_.left += dx;
    if (code & kGlassRight) track_.right += dx;
    if (code & kGlassTop) track_.top += dy;
    if (code & kGlassBottom) track_.bottom += dy;
  }
  lastPoint_ = p;
  TRect snapped = Snapped(Shrunk(track_, margin_), code);
  snapped.Inflate(margin_, margin_);
  DrawOutlines(false);
  DrawHandles(false);
  bounds_ = snapped;
  DrawHandles(true);
  DrawOutlines(true);
}

void TGlass::MoveSizeEnd(bool cancel) {
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  mode_ = kGlassNone;
  if (bounds_ == origin_ || selection_.empty()) {
    DrawOutlines(false);
    return;
  }
  DrawOutlines(false);
  if (!cancel) {
    RecordMoveSize(Shrunk(origin_, margin_), Shrunk(bounds_, margin_));
  } else {
    DrawHandles(false);
    bounds_ = origin_;
    DrawHandles(true);
  }
}
