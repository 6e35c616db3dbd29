// The graphic entities: the base's defaults and distances, the tracking state every
// rubber band shares, and the line, poly-line and shape.
#include "owlext/gdientity.h"

#include <cmath>
#include <cstdlib>

#include "olecls/oclstream.h"
#include "owlext/drawable.h"
#include "owlext/owlexterror.h"
#include "winlib/dc.h"

namespace {

// What one draw selects, put back when it goes: the pen, a brush when given, the raster
// operation. Each draw keeps its own, so nested drawing (a paint during a tracking) puts
// back exactly what it found.
class TSelection {
 public:
  TSelection(TDC& dc, HPEN pen, HBRUSH brush, int rop) : dc_(dc) {
    oldPen_ = ::SelectObject(dc_, pen);
    if (brush) oldBrush_ = ::SelectObject(dc_, brush);
    oldRop_ = dc_.SetROP2(rop);
  }
  ~TSelection() {
    if (oldRop_) dc_.SetROP2(oldRop_);
    if (oldBrush_) ::SelectObject(dc_, oldBrush_);
    if (oldPen_) ::SelectObject(dc_, oldPen_);
  }
  TSelection(const TSelection&) = delete;
  TSelection& operator=(const TSelection&) = delete;

 private:
  TDC& dc_;
  HGDIOBJ oldPen_ = nullptr, oldBrush_ = nullptr;
  int oldRop_ = 0;
};

// Integer square root, truncated, of q (exact for every 64-bit value).
uint64_t Isqrt(uint64_t q) {
  uint64_t d = (uint64_t)std::sqrt((double)q);
  while (d > 0 && d * d > q) --d;
  while ((d + 1) * (d + 1) <= q) ++d;
  return d;
}

int32_t Truncated(uint64_t d) { return d >= (uint64_t)TGdiEntity::kNever ? TGdiEntity::kNever : (int32_t)d; }

TPoint ReadPoint(OCLStream& s) {
  ULONG x = 0, y = 0;
  s.read(&x);
  s.read(&y);
  return TPoint((int32_t)x, (int32_t)y);
}

void WritePoint(OCLStream& s, const TPoint& p) {
  s.write((ULONG)(int32_t)p.x);
  s.write((ULONG)(int32_t)p.y);
}

long g_lines = 0, g_polylines = 0, g_shapes = 0;

}  // namespace

// ---- TGdiEntity ----

TGdiEntity::~TGdiEntity() = default;
void TGdiEntity::draw(TDrawable*) {}
int32_t TGdiEntity::distance(TDrawable*, const TPoint&) { return kNever; }
void TGdiEntity::write(OCLStream&) {}
void TGdiEntity::read(OCLStream&) {}

int32_t TGdiEntity::PointDistance(const TPoint& a, const TPoint& b) {
  // The squares are taken in 64 bits: points a few ten thousand pixels apart would
  // overflow 32.
  const int64_t dx = std::llabs((int64_t)a.x - b.x), dy = std::llabs((int64_t)a.y - b.y);
  if (dx >= kNever || dy >= kNever) return kNever;
  return Truncated(Isqrt((uint64_t)(dx * dx) + (uint64_t)(dy * dy)));
}

int32_t TGdiEntity::SegmentDistance(const TPoint& p, const TPoint& a, const TPoint& b) {
  const long double vx = (long double)b.x - a.x, vy = (long double)b.y - a.y;
  const long double wx = (long double)p.x - a.x, wy = (long double)p.y - a.y;
  const long double dot = wx * vx + wy * vy, length2 = vx * vx + vy * vy;
  if (length2 == 0 || dot <= 0) return PointDistance(p, a);
  if (dot >= length2) return PointDistance(p, b);
  // Beside the segment: the perpendicular, whose square is cross^2 / length^2.
  const long double cross = wx * vy - wy * vx;
  const long double q = cross * cross / length2;
  if (!(q < (long double)kNever * kNever)) return kNever;
  long double d = std::floor(std::sqrt(q));
  while (d > 0 && d * d > q) d -= 1;
  while ((d + 1) * (d + 1) <= q) d += 1;
  return (int32_t)d;
}

// ---- TDynamicGdiEntity ----

void TDynamicGdiEntity::trackErase(TDrawable*) {}

int TDynamicGdiEntity::trackClose(TDrawable* surface) {
  endTrack(surface);
  draw(surface);
  return 0;
}

void TDynamicGdiEntity::beginTrack(TDC& dc, HPEN pen, HBRUSH brush, int rop) {
  // A tracking still open on another context is ended there first: that context gets
  // its own pen, brush and mode back instead of keeping the exclusive-or ones.
  if (trackDC_ && trackDC_ != dc.GetHDC()) {
    HDC other = trackDC_;
    const DWORD kind = ::GetObjectType(other);
    if (kind == OBJ_DC || kind == OBJ_MEMDC || kind == OBJ_METADC || kind == OBJ_ENHMETADC) restoreOn(other);
    forgetTrack();
  }
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  HGDIOBJ oldBrush = brush ? ::SelectObject(dc, brush) : nullptr;
  const int oldRop = dc.SetROP2(rop);
  // A tracking opened again on the same context keeps what the first one replaced.
  if (trackDC_ == dc.GetHDC()) return;
  trackDC_ = dc.GetHDC();
  savedPen_ = oldPen;
  savedBrush_ = oldBrush;
  savedRop_ = oldRop;
}

void TDynamicGdiEntity::endTrack(TDrawable* surface) {
  if (!trackDC_) return;
  DrawableDC dc(*surface);
  if (dc.is() && dc->GetHDC() == trackDC_) restoreOn(dc.dc());
  forgetTrack();
}

void TDynamicGdiEntity::restoreOn(HDC dc) {
  if (savedRop_) ::SetROP2(dc, savedRop_);
  if (savedBrush_) ::SelectObject(dc, savedBrush_);
  if (savedPen_) ::SelectObject(dc, savedPen_);
}

void TDynamicGdiEntity::forgetTrack() {
  trackDC_ = nullptr;
  savedPen_ = savedBrush_ = nullptr;
  savedRop_ = 0;
}

// ---- TLine ----

TLine::TLine() : Start(0, 0), End(0, 0) { ++g_lines; }
TLine::TLine(const TLine& o) : TDynamicGdiEntity(o), TPenUser(), Start(o.Start), End(o.End) {
  setPen(o);
  ++g_lines;
}
TLine::~TLine() { --g_lines; }
long TLine::Live() { return g_lines; }

TLine& TLine::operator=(const TLine& o) {
  if (this == &o) return *this;
  Start = o.Start;
  End = o.End;
  setPen(o);
  return *this;
}

void TLine::figure(TDC& dc) {
  dc.MoveTo(Start);
  dc.LineTo(End);
}

void TLine::draw(TDrawable* surface) {
  DrawableDC dc(*surface);
  if (!dc.is()) return;
  TSelection selection(dc, getPen(), nullptr, R2_COPYPEN);
  figure(dc);
}

int32_t TLine::distance(TDrawable*, const TPoint& point) { return SegmentDistance(point, Start, End); }

void TLine::write(OCLStream& s) {
  TPenUser::write(s);
  WritePoint(s, Start);
  WritePoint(s, End);
}

void TLine::read(OCLStream& s) {
  TExtPen pen;
  pen.read(s, "GdiLine");
  const TPoint start = ReadPoint(s), end = ReadPoint(s);
  setValues(pen, false);
  Start = start;
  End = end;
}

void TLine::trackOpen(TDrawable* surface, TPoint& point) {
  Start = End = point;
  DrawableDC dc(*surface);
  if (dc.is()) beginTrack(dc, getPen(), nullptr, R2_XORPEN);
}

void TLine::trackErase(TDrawable* surface) {
  DrawableDC dc(*surface);
  if (dc.is()) figure(dc);
}

void TLine::trackMove(TDrawable* surface, TPoint& point) {
  End = point;
  DrawableDC dc(*surface);
  if (dc.is()) figure(dc);
}

// ---- TPolyline ----

TPolyline::TPolyline() { ++g_polylines; }
TPolyline::TPolyline(const TPolyline& o) : TDynamicGdiEntity(o), TPenUser(), points_(o.points_) {
  setPen(o);
  ++g_polylines;
}
TPolyline::~TPolyline() { --g_polylines; }
long TPolyline::Live() { return g_polylines; }

TPolyline& TPolyline::operator=(const TPolyline& o) {
  if (this == &o) return *this;
  points_ = o.points_;
  setPen(o);
  return *this;
}

void TPolyline::draw(TDrawable* surface) {
  if (points_.empty()) return;
  DrawableDC dc(*surface);
  if (!dc.is()) return;
  TSelection selection(dc, getPen(), nullptr, R2_COPYPEN);
  dc->Polyline(points_.data(), (int)points_.size());
}

int32_t TPolyline::distance(TDrawable*, const TPoint& point) {
  int32_t best = kNever;
  for (const TPoint& p : points_) {
    const int32_t d = PointDistance(point, p);
    if (d < best) best = d;
  }
  return best;
}

void TPolyline::write(OCLStream& s) {
  TPenUser::write(s);
  s.write((ULONG)points_.size());
  for (const TPoint& p : points_) WritePoint(s, p);
}

void TPolyline::read(OCLStream& s) {
  TExtPen pen;
  pen.read(s, "GdiPolyline");
  ULONG count = 0;
  s.read(&count);
  // A damaged count must not size anything: each point takes 8 bytes of what is left.
  if (count > s.left() / 8) OwlExtRaise(kOwlExtLoadFailed, "GdiPolyline");
  std::vector<TPoint> points(count);
  for (TPoint& p : points) p = ReadPoint(s);
  setValues(pen, false);
  points_.swap(points);
}

void TPolyline::trackOpen(TDrawable* surface, TPoint& point) {
  points_.push_back(point);
  DrawableDC dc(*surface);
  if (dc.is()) beginTrack(dc, getPen(), nullptr, R2_COPYPEN);
}

void TPolyline::trackMove(TDrawable* surface, TPoint& point) {
  // Each segment starts at the last point, not at the context's position, which a paint
  // in between may have moved.
  const TPoint from = points_.empty() ? point : points_.back();
  points_.push_back(point);
  DrawableDC dc(*surface);
  if (!dc.is()) return;
  dc->MoveTo(from);
  dc->LineTo(point);
}

int TPolyline::trackClose(TDrawable* surface) {
  endTrack(surface);
  return 0;
}

// ---- TShape ----

TShape::TShape(ShapeType type) : First(0, 0), Second(0, 0), Type(type) { ++g_shapes; }
TShape::TShape(const TShape& o)
    : TDynamicGdiEntity(o), TPenUser(), TBrushUser(), First(o.First), Second(o.Second), Type(o.Type) {
  setPen(o);
  setBrush(o);
  ++g_shapes;
}
TShape::~TShape() { --g_shapes; }
long TShape::Live() { return g_shapes; }

TShape& TShape::operator=(const TShape& o) {
  if (this == &o) return *this;
  First = o.First;
  Second = o.Second;
  Type = o.Type;
  setPen(o);
  setBrush(o);
  return *this;
}

void TShape::figure(TDC& dc) {
  const TRect box(First.x, First.y, Second.x, Second.y);
  switch (Type) {
    case kShapeOval:
      dc.Ellipse(box);
      break;
    case kShapeRoundRect:
      dc.RoundRect(box, TSize(kCorner, kCorner));
      break;
    case kShapeRectangle:
    case kShapeSquare:
    case kShapeCircle:
    case kShapeRoundSquare:
      dc.Rectangle(box);
      break;
    default:
      break;  // not a shape: nothing
  }
}

void TShape::draw(TDrawable* surface) {
  if (!IsDrawn(Type)) return;
  DrawableDC dc(*surface);
  if (!dc.is()) return;
  TSelection selection(dc, getPen(), getBrush(), R2_COPYPEN);
  figure(dc);
}

int32_t TShape::distance(TDrawable*, const TPoint& point) {
  if (!IsDrawn(Type)) return kNever;
  // The corners may come in any order (a shape drawn up and to the left): the box is
  // taken between them, its right and bottom edges outside.
  const int32_t left = First.x < Second.x ? First.x : Second.x, right = First.x < Second.x ? Second.x : First.x;
  const int32_t top = First.y < Second.y ? First.y : Second.y, bottom = First.y < Second.y ? Second.y : First.y;
  if (point.x >= left && point.x < right && point.y >= top && point.y < bottom) return 0;
  return PointDistance(point, First);
}

void TShape::write(OCLStream& s) {
  TPenUser::write(s);
  TBrushUser::write(s);
  WritePoint(s, First);
  WritePoint(s, Second);
  s.write((UCHAR)Type);
}

void TShape::read(OCLStream& s) {
  TExtPen pen;
  TExtBrush brush;
  pen.read(s, "GdiShape");
  brush.read(s, "GdiShape");
  const TPoint first = ReadPoint(s), second = ReadPoint(s);
  UCHAR type = 0;
  s.read(&type);
  TPenUser::setValues(pen, false);
  TBrushUser::setValues(brush, false);
  First = first;
  Second = second;
  Type = type;
}

void TShape::trackOpen(TDrawable* surface, TPoint& point) {
  First = Second = point;
  DrawableDC dc(*surface);
  if (dc.is()) beginTrack(dc, getPen(), getBrush(), R2_XORPEN);
}

void TShape::trackErase(TDrawable* surface) {
  if (!IsDrawn(Type)) return;
  DrawableDC dc(*surface);
  if (dc.is()) figure(dc);
}

void TShape::trackMove(TDrawable* surface, TPoint& point) {
  Second = point;
  if (!IsDrawn(Type)) return;
  DrawableDC dc(*surface);
  if (dc.is()) figure(dc);
}
