// TImage: crop and scale, painting with the scroll bars, scrolling, the palette.
#include "owlext/image.h"

#include <algorithm>

#include "owlext/bbitmap.h"
#include "winlib/dc.h"

DEFINE_RESPONSE_TABLE1(TImage, TControl)
EV_WM_VSCROLL, EV_WM_HSCROLL, EV_WM_ERASEBKGND, EV_WM_PAINT, EV_WM_SIZE, EV_WM_PALETTECHANGED,
    EV_WM_QUERYNEWPALETTE, END_RESPONSE_TABLE;

namespace {

// The crop extent that a drawing extent shows at scale: truncated, but never below one
// pixel (an empty crop would leave the control blank with no error).
int32_t CropExtent(int extent, float scale) { return std::max<int32_t>(1, int32_t(extent / scale)); }

}  // namespace

TImage::TImage() { setDefaults(); }

TImage::TImage(TWindow* parent, int resourceId, TModule* module) : TControl(parent, resourceId, module) {
  setDefaults();
}

TImage::TImage(TWindow* parent, int id, const char* title, int x, int y, int w, int h, TModule* module)
    : TControl(parent, id, title, x, y, w, h, module) {
  setDefaults();
}

TImage::~TImage() = default;

void TImage::setDefaults() {
  resizeMode_ = kImageFit;
  scrollBarMode_ = kImageScrollAutomatic;
  scaleX_ = scaleY_ = 0;
  crop_ = TImageCrop();
  lastWidth_ = lastHeight_ = -1;
  forceBackground_ = 0;
  autoCrop_ = true;
  hLine_ = vLine_ = kDefaultLineStep;
  hPage_ = vPage_ = kDefaultPageStep;
}

TRect TImage::GetDrawRect() {
  if (HWindow) return GetClientRect();
  return TRect(0, 0, Attr.W, Attr.H);
}

TBBitmap* TImage::GetBitmap() { return nullptr; }

// ---- crop and scale ----

void TImage::initCropRect() {
  TBBitmap* bitmap = GetBitmap();
  if (!bitmap || !bitmap->ensureBitmap()) return;
  crop_.x = crop_.y = 0;
  crop_.w = int32_t(bitmap->pdGetWidth());
  crop_.h = int32_t(bitmap->pdGetHeight());
  computeScale();
}

void TImage::computeScale() {
  const TRect r = GetDrawRect();
  if (crop_.w > 0) scaleX_ = r.Width() > 0 ? float(r.Width()) / crop_.w : 0;
  if (crop_.h > 0) scaleY_ = r.Height() > 0 ? float(r.Height()) / crop_.h : 0;
}

bool TImage::cropAndScaleValid() const { return crop_.w > 0 && crop_.h > 0 && scaleX_ > 0 && scaleY_ > 0; }

void TImage::recomputeCropScale() {
  if (resizeMode_ == kImageFit && autoCrop_ && !cropAndScaleValid()) initCropRect();
  if (resizeMode_ == kImageClip) {
    const TRect r = GetDrawRect();
    if (scaleX_ > 0) crop_.w = CropExtent(r.Width(), scaleX_);
    if (scaleY_ > 0) crop_.h = CropExtent(r.Height(), scaleY_);
  }
  if (resizeMode_ == kImageFit) computeScale();
}

void TImage::setXScale(float scale) {
  if (!(scale > 0)) return;
  scaleX_ = scale;
  crop_.w = CropExtent(GetDrawRect().Width(), scale);
  if (HWindow) Invalidate();
}

void TImage::setYScale(float scale) {
  if (!(scale > 0)) return;
  scaleY_ = scale;
  crop_.h = CropExtent(GetDrawRect().Height(), scale);
  if (HWindow) Invalidate();
}

void TImage::setResizeMode(int32_t mode) {
  resizeMode_ = mode;
  if (mode == kImageClip) autoCrop_ = false;
  computeScale();
  if (HWindow) Invalidate();
}

// Before the window exists only the creation style can say it: both bars always, or
// none until a paint finds part of the image hidden.
void TImage::setScrollBarMode(int32_t mode) {
  scrollBarMode_ = mode;
  if (!HWindow) {
    if (mode == kImageScrollAlways)
      Attr.Style |= kBothScrollStyles;
    else
      Attr.Style &= ~uint32_t(kBothScrollStyles);
    return;
  }
  if (mode == kImageScrollNever) ::ShowScrollBar(HWindow, SB_BOTH, FALSE);
  if (mode == kImageScrollAlways) ::ShowScrollBar(HWindow, SB_BOTH, TRUE);
  Invalidate();
}

// ---- painting ----

bool TImage::barShown(int bar) const {
  return HWindow && (::GetWindowLongA(HWindow, GWL_STYLE) & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
}

bool TImage::syncBar(int bar, int32_t extent, int32_t position) {
  int& line = bar == SB_HORZ ? hLine_ : vLine_;
  int& page = bar == SB_HORZ ? hPage_ : vPage_;
  bool changed = false;
  if (scrollBarMode_ == kImageScrollAutomatic || extent > 0) {
    const bool shown = barShown(bar);
    int lo = 0, hi = 0;
    if (shown) ::GetScrollRange(HWindow, bar, &lo, &hi);
    if ((shown && (lo != 0 || hi != extent)) || (!shown && extent > 0)) {
      ::SetScrollRange(HWindow, bar, 0, extent, TRUE);
      changed = true;
    }
    line = extent > 20 ? extent / 20 : 1;
    page = extent > 5 ? extent / 5 : 1;
    ::SetScrollPos(HWindow, bar, position, TRUE);
  } else if (scrollBarMode_ == kImageScrollAlways) {  // nothing hidden along it
    int lo = 0, hi = 0;
    ::GetScrollRange(HWindow, bar, &lo, &hi);
    if (lo != 0 || hi != 1) ::SetScrollRange(HWindow, bar, 0, 1, TRUE);
    line = page = 0;
  }
  return changed;
}

void TImage::Paint(TDC& dc, bool erase, TRect& rect) {
  TBBitmap* bitmap = GetBitmap();
  if (!bitmap || !bitmap->ensureBitmap()) {
    if (erase) eraseBackground(dc, rect);
    return;
  }
  const int32_t width = int32_t(bitmap->pdGetWidth()), height = int32_t(bitmap->pdGetHeight());
  if (resizeMode_ == kImageFit && autoCrop_) {
    const bool sized = crop_.w > 0 && crop_.h > 0;
    if (!sized || width != lastWidth_ || height != lastHeight_) {
      initCropRect();
      lastWidth_ = width;
      lastHeight_ = height;
    }
  }
  if (width <= 0 || height <= 0 || !cropAndScaleValid()) {
    if (erase) eraseBackground(dc, rect);
    return;
  }
  // The source origin inside the image. A crop that starts before the image shows the
  // image from its edge, after a blank strip as wide as the part outside; one that
  // starts past the image shows none of it.
  const int32_t ox = std::clamp(crop_.x, 0, width - 1), oy = std::clamp(crop_.y, 0, height - 1);
  const int32_t dx = std::max(0, -crop_.x), dy = std::max(0, -crop_.y);
  auto shown = [&](int32_t& sw, int32_t& sh) {
    sw = crop_.x >= width ? 0 : std::max(0, std::min(width - ox, crop_.w - dx));
    sh = crop_.y >= height ? 0 : std::max(0, std::min(height - oy, crop_.h - dy));
  };
  int32_t sw, sh;
  shown(sw, sh);
  if (scrollBarMode_ != kImageScrollNever && HWindow) {
    const int32_t hidden[2] = {std::max(0, width - crop_.w), std::max(0, height - crop_.h)};
    bool changed = syncBar(SB_HORZ, hidden[0], ox);
    changed = syncBar(SB_VERT, hidden[1], oy) || changed;
    if (changed) {
      recomputeCropScale();
      shown(sw, sh);
    }
  }
  const TRect area = GetDrawRect();
  TRect dest(area.left + int(dx * scaleX_), area.top + int(dy * scaleY_), 0, 0);
  dest.right = dest.left + area.Width() - int((crop_.w - sw) * scaleX_);
  dest.bottom = dest.top + area.Height() - int((crop_.h - sh) * scaleY_);
  if (dest.right < dest.left) dest.right = dest.left;
  if (dest.bottom < dest.top) dest.bottom = dest.top;
  if (erase && !(dest.left <= rect.left && dest.top <= rect.top && dest.right >= rect.right &&
                 dest.bottom >= rect.bottom)) {
    HDC h = dc.GetHDC();
    HRGN saved = ::CreateRectRgn(0, 0, 0, 0);
    const bool hadClip = ::GetClipRgn(h, saved) == 1;
    dc.ExcludeClipRect(dest);
    eraseBackground(dc, rect);
    ::SelectClipRgn(h, hadClip ? saved : nullptr);
    ::DeleteObject(saved);
  }
  if (dest.Width() > 0 && dest.Height() > 0 && sw > 0 && sh > 0) {
    TPoint src(ox, oy);
    TSize size(sw, sh);
    bitmap->draw(dc, dest, src, size, forceBackground_);
  }
  forceBackground_ = 0;
}

void TImage::eraseBackground(TDC& dc, const TRect& rect) {
  HDC h = dc.GetHDC();
  const COLORREF back = ::GetBkColor(h), text = ::GetTextColor(h);
  if (HWindow && ::GetParent(HWindow))
    ::SendMessageA(::GetParent(HWindow), WM_CTLCOLORSTATIC, (WPARAM)h, (LPARAM)HWindow);
  RECT r = rect;
  ::ExtTextOutA(h, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
  ::SetBkColor(h, back);
  ::SetTextColor(h, text);
}

// ---- scrolling ----

// The position moves by the code, is held inside the range, becomes the crop origin
// along the bar, and the window repaints at once. Thumb positions come from the bar
// itself: the message carries only 16 bits of them.
void TImage::scrollBar(int bar, uint code, uint pos) {
  if (!HWindow) return;
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  if (!::GetScrollInfo(HWindow, bar, &si)) return;
  const int line = lineStep(bar), page = pageStep(bar);
  int64_t next = si.nPos;
  switch (code) {
    case SB_LINEUP:
      next -= line;
      break;
    case SB_LINEDOWN:
      next += line;
      break;
    case SB_PAGEUP:
      next -= page;
      break;
    case SB_PAGEDOWN:
      next += page;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      if (line == 0) return;
      // The bar's track position when it agrees with the message's 16 bits (a drag
      // beyond 65535 is still right), else the message's position.
      next = (uint32_t(si.nTrackPos) & 0xFFFF) == (pos & 0xFFFF) ? si.nTrackPos : int64_t(pos & 0xFFFF);
      break;
    case SB_TOP:
      next = 0;
      break;
    case SB_BOTTOM:
      next = si.nMax;
      break;
    default:  // SB_ENDSCROLL
      return;
  }
  if (next < si.nMin) next = 0;
  if (next > si.nMax) next = si.nMax;
  (bar == SB_HORZ ? crop_.x : crop_.y) = int32_t(next);
  ::SetScrollPos(HWindow, bar, int(next), TRUE);
  Invalidate();
  UpdateWindow();
}

void TImage::EvHScroll(uint code, uint pos, HWND) { scrollBar(SB_HORZ, code, pos); }

void TImage::EvVScroll(uint code, uint pos, HWND) { scrollBar(SB_VERT, code, pos); }

// ---- size, background, palette ----

void TImage::EvSize(uint, TSize&) {
  recomputeCropScale();
  Invalidate();
}

bool TImage::EvEraseBkgnd(HDC) { return false; }

void TImage::EvPaletteChanged(HWND) {
  forceBackground_ = 1;
  Invalidate();
}

bool TImage::EvQueryNewPalette() {
  TBBitmap* bitmap = GetBitmap();
  if (!bitmap || !HWindow) return false;
  TWindowDC dc(HWindow);
  return bitmap->realizePalette(dc);
}
