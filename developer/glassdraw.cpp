// TGlass and TGlassBottom: the XOR figures (handles, drag outlines, band), the tab-order
// labels, the paints, the grid and its dither brush, the response tables.
#include <cstdio>
#include <memory>

#include "developer/glass.h"
#include "glassutl.h"
#include "winlib/dc.h"
#include "winlib/dib.h"
#include "winlib/gdiobjects.h"

// Draws what the glass shows above a form and the grid beneath it. Handles, drag outlines and the
// rubber band are XOR figures: drawing one a second time over the same pixels removes it. Each
// figure therefore has a shown flag and its own copy of the rectangle or rectangles last drawn, so
// that a hide still finds the old place after bounds_ or track_ has moved. The drag code hides a
// figure, changes the geometry and shows it again. The paint handlers put handles and tab-order
// labels on the glass and grid lines on the bottom window.
DEFINE_RESPONSE_TABLE1(TGlass, TWindow)
EV_WM_ERASEBKGND, EV_WM_PAINT, EV_WM_GETDLGCODE, EV_WM_KEYDOWN, EV_WM_KEYUP, EV_WM_LBUTTONDOWN, EV_WM_MOUSEMOVE,
    EV_WM_LBUTTONDBLCLK, END_RESPONSE_TABLE;

DEFINE_RESPONSE_TABLE1(TGlassBottom, TWindow)
EV_WM_ERASEBKGND, EV_WM_PAINT, END_RESPONSE_TABLE;

namespace {

// An 8 x 8 checkerboard of light and dark grey, the grid's brush while the grid is off.
class TDitherBrush : public TBrush {
 public:
  TDitherBrush() : TBrush(Pattern()) {}

 private:
  static const TDib& Pattern() {
    // Made on the first call and kept for the life of the process.
    static TDib* dib = [] {
      auto* d = new TDib(8, 8, 2);
      d->SetColor(0, TColor(RGB(200, 200, 200)));
      d->SetColor(1, TColor(RGB(128, 128, 128)));
      auto* bits = static_cast<unsigned char*>(d->GetBits());
      // Two colours need one bit a pixel, so a row's eight pixels fill one byte. 0xAA is 10101010
      // and 0x55 is 01010101: each row is the one above shifted by a pixel.
      for (int row = 0; row < 8; ++row) bits[row * 4] = (row & 1) ? 0x55 : 0xAA;  // rows are 4-byte aligned
      return d;
    }();
    return *dib;
  }
};

const TBrush& DitherBrush() {
  static std::unique_ptr<TDitherBrush> brush(new TDitherBrush);
  return *brush;
}

// The four sides of r, thick pixels wide.
void Sides(const TRect& r, int thick, std::vector<TRect>& out) {
  // The top and bottom strips own the corners, because a pixel inverted twice would come back
  // unchanged. A rectangle 40 high with thick 2 gets side strips 36 high; the clamp keeps low
  // rectangles from a negative height.
  const int w = r.Width(), h = std::max(0, r.Height() - 2 * thick);
  out.push_back(TRect(r.left, r.top, r.left + w, r.top + thick));
  out.push_back(TRect(r.left, r.top + thick, r.left + thick, r.top + thick + h));
  out.push_back(TRect(r.right - thick, r.top + thick, r.right, r.top + thick + h));
  out.push_back(TRect(r.left, r.bottom - thick, r.left + w, r.bottom));
}

// PATINVERT XORs the selected brush into the pixels, so the same call with the same brush undoes
// itself.
void Invert(HDC dc, int x, int y, int w, int h) { ::PatBlt(dc, x, y, w, h, PATINVERT); }
void Invert(HDC dc, const TRect& r) { ::PatBlt(dc, r.left, r.top, r.Width(), r.Height(), PATINVERT); }

}  // namespace

void TGlass::GetWindowClass(WNDCLASSA& wc) {
  TWindow::GetWindowClass(wc);
  // Without this style Windows sends no WM_LBUTTONDBLCLK, and EvLButtonDblClk would not run.
  wc.style |= CS_DBLCLKS;
  // With no class brush the default erase fills nothing.
  wc.hbrBackground = nullptr;
}

void TGlassBottom::GetWindowClass(WNDCLASSA& wc) {
  TWindow::GetWindowClass(wc);
  wc.hbrBackground = nullptr;
}

// ---- the XOR figures ----

void TGlass::DrawHandles(bool show, HDC paintDc) {
  // Asking for the state already reached must do nothing: a second XOR would flip the picture
  // against the flag.
  if (handlesShown_ == show || !HWindow) return;
  if (show && selection_.empty()) return;
  if (show) handlesAt_ = bounds_;
  HDC dc = paintDc ? paintDc : ::GetDC(HWindow);
  if (!dc) return;
  const TRect& b = handlesAt_;
  const int L = b.left, T = b.top, R = b.right, B = b.bottom, W = R - L, H = B - T;
  // With margin_ 7, i is 6 and t is 5: an outer line at offset 0, a grey band over offsets 1 to 5
  // and an inner line at 6.
  const int i = margin_ - 1, t = margin_ - 2;
  HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(WHITE_BRUSH));
  Invert(dc, L, T, W, 1);
  Invert(dc, L, T + 1, 1, H - 2);
  Invert(dc, R - 1, T + 1, 1, H - 2);
  Invert(dc, L, B - 1, W, 1);
  Invert(dc, L + i, T + i, W - 2 * i, 1);
  Invert(dc, L + i, T + i + 1, 1, H - 2 - 2 * i);
  Invert(dc, R - 1 - i, T + i + 1, 1, H - 2 - 2 * i);
  Invert(dc, L + i, B - 1 - i, W - 2 * i, 1);
  if (t > 0) {
    ::SelectObject(dc, ::GetStockObject(GRAY_BRUSH));
    Invert(dc, L + 1, T + 1, W - 2, t);
    Invert(dc, L + 1, T + t + 1, t, H - 2 - 2 * t);
    Invert(dc, R - t - 1, T + t + 1, t, H - 2 - 2 * t);
    Invert(dc, L + 1, B - t - 1, W - 2, t);
    // The marks stand where GlassHitCode passes from corner to edge. With a width of 100 and
    // margin_ 7, a is 7 + 19 = 26.
    const int a = margin_ + GlassCornerReach(W), c = margin_ + GlassCornerReach(H);
    ::SelectObject(dc, ::GetStockObject(LTGRAY_BRUSH));
    Invert(dc, L + a, T + 1, 1, t);
    Invert(dc, R - a, T + 1, 1, t);
    Invert(dc, L + a, B - 1 - t, 1, t);
    Invert(dc, R - a, B - 1 - t, 1, t);
    Invert(dc, L + 1, T + c, t, 1);
    Invert(dc, L + 1, B - c, t, 1);
    Invert(dc, R - 1 - t, T + c, t, 1);
    Invert(dc, R - 1 - t, B - c, t, 1);
  }
  ::SelectObject(dc, old);
  // A DC handed in by a paint stays with the caller; only the one fetched here is released.
  if (!paintDc) ::ReleaseDC(HWindow, dc);
  handlesShown_ = show;
}

void TGlass::DrawOutlines(bool show) {
  if (outlinesShown_ == show || !HWindow) return;
  if (show) {
    outlinesAt_.clear();
    // bounds_ and origin_ include the handle frame. Taking margin_ off both gives the rectangles
    // of the controls themselves, which GlassMoveSize compares.
    TRect o = origin_, n = bounds_;
    o.Inflate(-margin_, -margin_);
    n.Inflate(-margin_, -margin_);
    const bool group = selection_.size() > 1;
    for (TWindow* w : selection_)
      if (Alive(w)) Sides(GlassMoveSize(OuterRect(w->HWindow), o, n, group), 2, outlinesAt_);
  }
  HDC dc = ::GetDC(HWindow);
  if (!dc) return;
  // Hiding has to select the brush used for showing, or the XOR leaves traces.
  HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(SharedGlassSettings().gridOn ? WHITE_BRUSH : GRAY_BRUSH));
  for (const TRect& r : outlinesAt_) Invert(dc, r);
  ::SelectObject(dc, old);
  ::ReleaseDC(HWindow, dc);
  outlinesShown_ = show;
}

void TGlass::DrawBand(bool show) {
  if (bandShown_ == show || !HWindow) return;
  if (show) bandAt_ = track_;
  std::vector<TRect> sides;
  // The thickness comes from mode_ on both calls, so BandEnd hides the band before it resets
  // mode_.
  Sides(GlassNormalised(bandAt_), (mode_ & kGlassCreating) ? 2 : 1, sides);
  HDC dc = ::GetDC(HWindow);
  if (!dc) return;
  HBRUSH hatch = ::CreateHatchBrush(HS_FDIAGONAL, RGB(0, 0, 0));
  HGDIOBJ old = ::SelectObject(dc, hatch);
  for (const TRect& r : sides) Invert(dc, r);
  ::SelectObject(dc, old);
  ::DeleteObject(hatch);
  ::ReleaseDC(HWindow, dc);
  bandShown_ = show;
}

// ---- tab-order labels ----

std::string TGlass::OrderLabel(bool tabStop, bool group, int counter) {
  char text[16];  // "%2d" of an int never passes eleven characters
  // A tab stop outside a group start with counter 7 gives "T - 7".
  std::snprintf(text, sizeof text, "%c%c-%2d", tabStop ? 'T' : ' ', group ? 'G' : ' ', counter);
  return text;
}

namespace {

struct LabelVisit {
  TGlass* glass;
  HDC dc;
  int counter;
};

BOOL CALLBACK DrawLabel(HWND h, LPARAM data) {
  auto* v = reinterpret_cast<LabelVisit*>(data);
  // The glass and its bottom window are children of the form too. They are passed over before the
  // counter is used, so they take no number.
  if (h == v->glass->HWindow || h == v->glass->Bottom().HWindow) return TRUE;
  const LONG style = ::GetWindowLongA(h, GWL_STYLE);
  const std::string label = TGlass::OrderLabel(style & WS_TABSTOP, style & WS_GROUP, v->counter++);
  const int shown = 5;  // a three-digit counter loses its last digit
  SIZE ext = {0, 0};
  ::GetTextExtentPoint32A(v->dc, label.c_str(), shown, &ext);
  const TRect outer = v->glass->OuterRect(h);
  const TRect box(outer.left, outer.top, outer.left + ext.cx + 5, outer.top + ext.cy + 1);
  ::Rectangle(v->dc, box.left, box.top, box.right, box.bottom);
  // One pixel less at the right and bottom keeps the text off the border that Rectangle has drawn.
  RECT clip = {box.left, box.top, box.right - 1, box.bottom - 1};
  ::ExtTextOutA(v->dc, box.left + 1, box.top + 1, ETO_CLIPPED, &clip, label.c_str(), shown, nullptr);
  return TRUE;
}

}  // namespace

void TGlass::DrawOrderLabels(TDC& dc) {
  LabelVisit visit = {this, dc.GetHDC(), 1};
  ::EnumChildWindows(form_->HWindow, DrawLabel, reinterpret_cast<LPARAM>(&visit));
}

// ---- paints ----

void TGlass::EvPaint() {
  if (!selection_.empty() && repaintHandles_) {
    // Drawn straight to the window and then validated, so that the paint below does not cover that
    // area again. This must come before the paint DC, which takes over the update region.
    DrawHandles(true);
    ::ValidateRect(HWindow, &handlesAt_);
  }
  TPaintDC dc(HWindow);
  if (!selection_.empty() && !repaintHandles_) {
    // What lay under the update region was drawn again: the handles there are gone.
    handlesShown_ = false;
    // The paint DC clips to the update region, so handle pixels outside it, still on the screen,
    // are not inverted a second time.
    DrawHandles(true, dc.GetHDC());
  }
  repaintHandles_ = false;
  if (showOrder_) DrawOrderLabels(dc);
}

void TGlassBottom::EvPaint() {
  TPaintDC dc(HWindow);
  RECT clip;
  ::GetClipBox(dc.GetHDC(), &clip);
  const GlassSettings& s = SharedGlassSettings();
  HGDIOBJ old =
      ::SelectObject(dc.GetHDC(), s.gridOn ? ::GetStockObject(GRAY_BRUSH) : DitherBrush().GetHandle());
  // A step of 0 or less draws nothing on its axis (a bad step must never loop).
  auto first = [](long from, int step) {
    // Rounds up to a multiple of step: from 13 with step 8 gives 16. Lines are counted from 0 and
    // not from the clip edge, so partial paints meet the lines already there.
    long q = from / step;
    if (q * step < from) ++q;
    return q * step;
  };
  if (s.stepX > 0)
    for (long x = first(clip.left, s.stepX); x <= clip.right; x += s.stepX)
      ::PatBlt(dc.GetHDC(), (int)x, clip.top, 1, clip.bottom - clip.top, PATCOPY);
  if (s.stepY > 0)
    for (long y = first(clip.top, s.stepY); y <= clip.bottom; y += s.stepY)
      ::PatBlt(dc.GetHDC(), clip.left, (int)y, clip.right - clip.left, 1, PATCOPY);
  ::SelectObject(dc.GetHDC(), old);
}
