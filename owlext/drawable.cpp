// TDrawable: the drawing state, the cached DC and the Basic drawing methods.
#include "owlext/drawable.h"

#include <cstring>
#include <vector>

#include "olecls/oclstream.h"
#include "owlext/owlexterror.h"
#include "utils/xexception.h"
#include "winlib/dc.h"

// ---- DrawableDC ----

DrawableDC::DrawableDC(TDrawable& surface) : dc_(surface.getDC()), surface_(surface) {}

// Gives back what the constructor got from getDC on every way out of a scope, exceptions included.
// releaseDC is called even when that was null.
DrawableDC::~DrawableDC() { surface_.releaseDC(dc_); }

// Asserts if the surface gave no DC, so the drawing methods test is() first and return quietly.
TDC& DrawableDC::dc() const {
  if (!dc_) utilsAssert("dc", "drawable", __LINE__);
  return *dc_;
}

// ---- TDrawable: state ----

TDrawable::TDrawable() : pen_(*this), brush_(*this) {}

// The cached DC is owned here. It goes before the pen_ and brush_ members are destroyed, while it
// may still have their objects selected.
TDrawable::~TDrawable() {
  delete CachedDC;
  CachedDC = nullptr;
}

// Border changes pass 1; pen, brush and draw mode changes pass 0.
void TDrawable::borderChanged() { drawableChanged(1); }
void* TDrawable::getObject() { return nullptr; }
// With no DC from this default, the drawing methods draw nothing.
TDC* TDrawable::getDC() { return nullptr; }
void TDrawable::releaseDC(TDC*) {}
uint32_t TDrawable::getBkColor() { return 0; }
void TDrawable::drawableChanged(int) {}
void TDrawable::drawableCls() {}

// Converts two points and subtracts them, so that an origin offset cancels out: with an offset of
// 10, 0 maps to 10 and 5 to 15, giving 5. The result is negative where an axis runs backwards.
void TDrawable::DrawUnits2PixelSize(float w, float h, TSize& out) {
  TPoint origin, corner;
  DrawUnits2Pixels(0, 0, origin);
  DrawUnits2Pixels(w, h, corner);
  out = TSize(corner.x - origin.x, corner.y - origin.y);
}

// The cached DC keeps its selections between calls, so it must be handed the new pen at once.
void TDrawable::PenChanged() {
  if (CachedDC) CachedDC->SelectObject(pen_.getPen());
  drawableChanged(0);
}

void TDrawable::BrushChanged() {
  if (CachedDC) CachedDC->SelectObject(brush_.getBrush());
  drawableChanged(0);
}

// Copies the drawing state and position but not CachedDC, which stays with its own surface; two
// owners would delete it twice.
TDrawable& TDrawable::operator=(const TDrawable& o) {
  if (this == &o) return *this;
  if (CachedDC && o.drawMode_ != drawMode_) CachedDC->SetROP2(o.drawMode_);
  drawMode_ = o.drawMode_;
  CurrentX = o.CurrentX;
  CurrentY = o.CurrentY;
  pen_ = o.pen_;
  brush_ = o.brush_;
  TBevelBorder::operator=(o);
  return *this;
}

// Puts the whole drawing state into the cached DC, which must exist. SetCachedDC does not do this
// itself.
void TDrawable::configureDC() {
  if (!CachedDC) utilsAssert("cachedDC", "drawable", __LINE__);
  CachedDC->SelectObject(pen_.getPen());
  CachedDC->SelectObject(brush_.getBrush());
  CachedDC->SetBkColor(TColor((COLORREF)getBkColor()));
  CachedDC->SetROP2(drawMode_);
}

// Takes ownership of dc and deletes the one before it; null just drops the cache. Without the
// early return, passing the current DC again would delete it and keep a dangling pointer.
void TDrawable::SetCachedDC(TDC* dc) {
  if (dc == CachedDC) return;
  delete CachedDC;
  CachedDC = dc;
}

void TDrawable::pdSetDrawMode(long mode) {
  if (!IsDrawMode(mode)) OwlExtRaise(kOwlExtInvalidArgument, "DrawMode");
  // The DC is set even when the mode is the same, but only a real change notifies.
  if (CachedDC) CachedDC->SetROP2((int)mode);
  if (mode == drawMode_) return;
  drawMode_ = (int32_t)mode;
  drawableChanged(0);
}

long TDrawable::pdGethDC() {
  // Taking the DC first lets getDC fill CachedDC before it is read. The result is the cached DC's
  // handle, or 0 if there is still none.
  DrawableDC dc(*this);
  return CachedDC ? (long)(LONG_PTR)CachedDC->GetHDC() : 0;
}

// ---- TDrawable: drawing ----

void TDrawable::imMoveTo(float x, float y) {
  CurrentX = x;
  CurrentY = y;
}

// The current position is kept here in drawing units, not in the DC, so each line starts with its
// own MoveTo.
void TDrawable::imLineTo(float x, float y) {
  {
    DrawableDC dc(*this);
    if (dc.is()) {
      TPoint from, to;
      DrawUnits2Pixels(CurrentX, CurrentY, from);
      DrawUnits2Pixels(x, y, to);
      dc->MoveTo(from);
      dc->LineTo(to);
    }
  }
  // The position advances even when there was no DC to draw on, so a chain of lines continues from
  // the right point.
  CurrentX = x;
  CurrentY = y;
}

void TDrawable::imCls() {
  CurrentX = 0;
  CurrentY = 0;
  drawableCls();
}

// Text starts at the current position and does not move it.
void TDrawable::imTextOut(const char* text) {
  // Basic's null string arrives as a null pointer: it has nothing to draw.
  if (!text || !*text) return;
  DrawableDC dc(*this);
  if (!dc.is()) return;
  TPoint at;
  DrawUnits2Pixels(CurrentX, CurrentY, at);
  drawText(dc, at, text, (int)std::strlen(text));
}

void TDrawable::drawText(TDC& dc, const TPoint& at, const char* text, int length) {
  dc.ExtTextOut(at.x, at.y, 0, nullptr, text, length);
}

namespace {

TRect RectOf(const TPoint& a, const TPoint& b) { return TRect(a.x, a.y, b.x, b.y); }

}  // namespace

void TDrawable::imRectangle(float x1, float y1, float x2, float y2) {
  DrawableDC dc(*this);
  if (!dc.is()) return;
  TPoint a, b;
  DrawUnits2Pixels(x1, y1, a);
  DrawUnits2Pixels(x2, y2, b);
  dc->Rectangle(RectOf(a, b));
}

void TDrawable::imEllipse(float x1, float y1, float x2, float y2) {
  DrawableDC dc(*this);
  if (!dc.is()) return;
  TPoint a, b;
  DrawUnits2Pixels(x1, y1, a);
  DrawUnits2Pixels(x2, y2, b);
  dc->Ellipse(RectOf(a, b));
}

void TDrawable::imRoundRect(float x1, float y1, float x2, float y2, float x3, float y3) {
  DrawableDC dc(*this);
  if (!dc.is()) return;
  TPoint a, b;
  TSize corner;
  DrawUnits2Pixels(x1, y1, a);
  DrawUnits2Pixels(x2, y2, b);
  // The corner is an extent, not a position, so it is converted without the origin.
  DrawUnits2PixelSize(x3, y3, corner);
  dc->RoundRect(RectOf(a, b), corner);
}

long TDrawable::MinPolyCount(PolyKind kind) { return kind == kPolyBezier ? 4 : 2; }

// A Bezier run is a start point plus three points for each curve: 4, 7 and 10 are accepted, 5 and
// 6 are not. The other kinds need at least 2.
bool TDrawable::IsPolyCount(PolyKind kind, long count) {
  if (count < MinPolyCount(kind)) return false;
  return kind != kPolyBezier || (count - 1) % 3 == 0;
}

void TDrawable::drawPoly(PolyKind kind, const TSingleArray& x, const TSingleArray& y, long count) {
  // The count is Basic's: it may be anything, and the arrays must hold that many.
  if (!IsPolyCount(kind, count)) OwlExtRaise(kOwlExtInvalidArgument, "count");
  // Both checks come before the DC is taken, so a bad count raises even on a surface that has no
  // DC.
  if (!x.data || !y.data || count > x.count || count > y.count) OwlExtRaise(kOwlExtInvalidArgument, "count");
  DrawableDC dc(*this);
  if (!dc.is()) return;
  std::vector<TPoint> points((size_t)count);
  for (long i = 0; i < count; ++i) DrawUnits2Pixels(x.data[i], y.data[i], points[(size_t)i]);
  switch (kind) {
    case kPolyline:
      dc->Polyline(points.data(), (int)count);
      break;
    case kPolygon:
      dc->Polygon(points.data(), (int)count);
      break;
    case kPolyBezier:
      dc->PolyBezier(points.data(), (int)count);
      break;
  }
}

void TDrawable::imPolyline(const TSingleArray& x, const TSingleArray& y, long count) {
  drawPoly(kPolyline, x, y, count);
}

void TDrawable::imPolygon(const TSingleArray& x, const TSingleArray& y, long count) {
  drawPoly(kPolygon, x, y, count);
}

void TDrawable::imPolyBezier(const TSingleArray& x, const TSingleArray& y, long count) {
  drawPoly(kPolyBezier, x, y, count);
}

void TDrawable::imAngleArc(float x, float y, float radius, float startAngle, float sweepAngle) {
  if (radius < 0) OwlExtRaise(kOwlExtInvalidArgument, "radius");
  DrawableDC dc(*this);
  if (!dc.is()) return;
  TPoint centre;
  TSize r;
  DrawUnits2Pixels(x, y, centre);
  DrawUnits2PixelSize(radius, radius, r);
  // The horizontal extent alone sets the radius. Its sign is dropped because a reversed x axis
  // makes it negative and AngleArc takes an unsigned radius. CurrentX and CurrentY stay as they
  // were.
  dc->AngleArc(centre, (uint)(r.cx < 0 ? -r.cx : r.cx), startAngle, sweepAngle);
}

// The first two points bound the ellipse. The last two only give the directions from its centre
// where the arc starts and ends, so they need not lie on the curve.
void TDrawable::drawArc(ArcKind kind, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                        float y4) {
  DrawableDC dc(*this);
  if (!dc.is()) return;
  TPoint a, b, start, end;
  DrawUnits2Pixels(x1, y1, a);
  DrawUnits2Pixels(x2, y2, b);
  DrawUnits2Pixels(x3, y3, start);
  DrawUnits2Pixels(x4, y4, end);
  switch (kind) {
    case kArc:
      dc->Arc(RectOf(a, b), start, end);
      break;
    case kChord:
      dc->Chord(RectOf(a, b), start, end);
      break;
    case kPie:
      dc->Pie(RectOf(a, b), start, end);
      break;
  }
}

void TDrawable::imArc(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
  drawArc(kArc, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TDrawable::imChord(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
  drawArc(kChord, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TDrawable::imPie(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
  drawArc(kPie, x1, y1, x2, y2, x3, y3, x4, y4);
}

// ---- TDrawable: stream block ----

void TDrawable::write(OCLStream& s) const {
  // Pen, brush, border, then draw mode: read takes them back in this same order.
  pen_.write(s);
  brush_.write(s);
  TBevelBorder::write(s);
  s.write((ULONG)drawMode_);
}

void TDrawable::read(OCLStream& s, const char* owner) {
  // Everything is read and checked before anything changes.
  TExtPen pen;
  TExtBrush brush;
  TBevelBorder border;
  ULONG mode = 0;
  pen.read(s, owner);
  brush.read(s, owner);
  border.read(s, owner);
  s.read(&mode);
  // The mode was written as an unsigned 32-bit value; the cast through int32_t restores its sign
  // before the check.
  if (!IsDrawMode((long)(int32_t)mode)) OwlExtRaise(kOwlExtLoadFailed, owner);
  // A loaded block does not notify; a cached DC lets go of the old pen and brush before
  // they are deleted and takes the new ones.
  if (CachedDC) {
    CachedDC->RestorePen();
    CachedDC->RestoreBrush();
  }
  pen_.setValues(pen, false);
  brush_.setValues(brush, false);
  TBevelBorder::operator=(border);
  drawMode_ = (int32_t)mode;
  // This must follow the assignments above, since configureDC selects from pen_, brush_ and
  // drawMode_ and would otherwise put the old values back.
  if (CachedDC) configureDC();
}
