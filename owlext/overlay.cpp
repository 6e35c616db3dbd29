// TOverlay: the entity list, painting, the hit test and the rubber-band tracking loop.
#include "owlext/overlay.h"

#include <algorithm>
#include <exception>

#include "winlib/applicat.h"
#include "winlib/dc.h"

DEFINE_RESPONSE_TABLE1(TOverlay, TControl)
EV_WM_ERASEBKGND, EV_WM_PAINT, EV_MESSAGE(WM_CAPTURECHANGED, EvCaptureChanged),
    EV_MESSAGE(WM_CANCELMODE, EvCancelMode), END_RESPONSE_TABLE;

namespace {

const char* const kCross = MAKEINTRESOURCEA(32515);  // IDC_CROSS
const char* const kArrow = MAKEINTRESOURCEA(32512);  // IDC_ARROW

}  // namespace

TOverlay::TOverlay(TWindow* parent, int x, int y, int w, int h)
    : TControl(parent, 0, "OVERLAY", x, y, w, h) {
  Attr.Style = WS_CHILD | WS_VISIBLE;
  Attr.ExStyle = WS_EX_TRANSPARENT;
}

TOverlay::~TOverlay() { objects_.clear(); }

// ---- the list ----

void TOverlay::addObj(TGdiEntity* entity) { objects_.push_back(entity); }

void TOverlay::deleteObject(TGdiEntity* entity) {
  const size_t before = objects_.size();
  objects_.erase(std::remove(objects_.begin(), objects_.end(), entity), objects_.end());
  if (objects_.size() == before || !HWindow) return;
  // The overlay paints nothing of its own: what lies below must be painted again under
  // it before the remaining entities are drawn over it.
  HWND below = ::GetParent(HWindow);
  if (below) {
    RECT r;
    ::GetWindowRect(HWindow, &r);
    ::MapWindowPoints(nullptr, below, reinterpret_cast<POINT*>(&r), 2);
    ::RedrawWindow(below, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  } else {
    ::InvalidateRect(HWindow, nullptr, TRUE);
  }
}

TGdiEntity* TOverlay::findObject(const TPoint& point) {
  TGdiEntity* best = nullptr;
  int32_t bestDistance = kHitDistance;
  // By index: an entity's distance may run code that changes the list.
  for (size_t i = 0; i < objects_.size(); ++i) {
    TGdiEntity* entity = objects_[i];
    const int32_t d = entity->distance(this, point);
    if (d < bestDistance) {
      best = entity;
      bestDistance = d;
    }
  }
  return best;
}

void TOverlay::Paint(TDC&, bool, TRect&) {
  for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->draw(this);
}

bool TOverlay::MoveWindow(int x, int y, int w, int h, bool) {
  if (!HWindow) return TWindow::MoveWindow(x, y, w, h);
  return ::SetWindowPos(HWindow, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS) != FALSE;
}

// ---- handlers ----

bool TOverlay::EvEraseBkgnd(HDC) { return true; }

LRESULT TOverlay::EvCaptureChanged(WPARAM, LPARAM) {
  if (tracking_) captureLost_ = true;
  return DefaultProcessing();
}

LRESULT TOverlay::EvCancelMode(WPARAM, LPARAM) {
  if (tracking_) captureLost_ = true;
  return DefaultProcessing();
}

// ---- tracking ----

void TOverlay::trackObject(TDynamicGdiEntity* entity, const TPoint& point) {
  TPoint at = point;
  while (trackPass(entity, at) != 0 && !abandoned_) {
  }
}

int TOverlay::trackPass(TDynamicGdiEntity* entity, TPoint& point) {
  entity->trackOpen(this, point);

  SetCursor(nullptr, kCross);
  const bool captured = HWindow != nullptr;
  if (captured) {
    ::SetCapture(HWindow);
    ::SetCursor(GetCursorHandle());  // all mouse input is ours now, wherever the pointer is
  }
  const bool heldDown = (::GetKeyState(VK_LBUTTON) & 0x8000) != 0;
  tracking_ = true;
  captureLost_ = false;
  abandoned_ = false;

  TPoint last = point;
  bool moved = false;
  for (bool done = !captured; !done;) {
    MSG msg;
    if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // A sent message (the capture taken away) may have arrived while looking.
      if (captureLost_ || ::GetCapture() != HWindow) {
        abandoned_ = true;
        break;
      }
      ::WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(int(msg.wParam));  // for the loops outside
      abandoned_ = true;
      break;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);

    TPoint at(msg.pt.x, msg.pt.y);
    ::ScreenToClient(HWindow, &at);
    if (at != last) {
      try {
        if (moved) entity->trackErase(this);
        entity->trackMove(this, at);
      } catch (...) {
        // The entity cannot go on: the pass ends and the failure is rethrown after it.
        TApplication::SuspendThrow(std::current_exception());
        abandoned_ = true;
        done = true;
      }
      last = at;
      moved = true;
    }
    if (msg.message == WM_LBUTTONUP || (msg.message == WM_MOUSEMOVE && !(msg.wParam & MK_LBUTTON))) done = true;
    if (!done && (captureLost_ || ::GetCapture() != HWindow || (heldDown && !(::GetKeyState(VK_LBUTTON) & 0x8000)))) {
      abandoned_ = true;
      done = true;
    }
  }

  tracking_ = false;
  if (HWindow && ::GetCapture() == HWindow) ::ReleaseCapture();
  SetCursor(nullptr, kArrow);

  point = last;
  if (TApplication::HasSuspendedThrow()) {
    // The pass failed: the entity still closes, so that the device context gets its pen
    // and raster operation back; the first failure is the one that goes on.
    abandoned_ = true;
    try {
      if (moved) entity->trackErase(this);
      entity->trackClose(this);
    } catch (...) {
      TApplication::SuspendThrow(std::current_exception());
    }
    TApplication::ResumeThrow();
  }
  if (moved) entity->trackErase(this);
  return entity->trackClose(this);
}
