// Graphic entities: lines, freehand poly-lines and shapes that live on a drawing surface
// (TDrawable). Each can be drawn, measured against a point (hit test), written and read,
// and drawn interactively with the mouse as a rubber band. Points are device pixels of the
// surface. The overlay window (TOverlay) keeps a list of them and drives the tracking.
//
// Drawing: every step takes the surface's device context through a DrawableDC; without
// one it draws nothing and raises nothing (distance needs no device context). draw
// selects the entity's pen (and a shape's brush) with the raster operation R2_COPYPEN and
// puts back exactly what it replaced before it returns, so a paint in the middle of a
// tracking leaves the tracking's pen and mode in force.
//
// Tracking, as the overlay calls it: trackOpen once at the press point; for each movement
// trackErase (not before the first) and trackMove; after the release trackErase once more
// if anything moved, then trackClose, whose result 0 ends the tracking. A line and a shape
// draw under R2_XORPEN, so that drawing twice removes the figure; a poly-line draws each
// new segment with R2_COPYPEN and its close draws nothing more. What trackOpen replaced in
// the device context (pen, brush, raster operation) is kept by the entity itself and put
// back by the close.
//
// Distances are truncated Euclidean pixels (2147483647 for "never"): a line measures to
// its nearest point, a poly-line to its nearest vertex, a shape is 0 inside its box (the
// corners in either order, the right and bottom edges excluded) and otherwise measures to
// its first corner. Shape types above 5 draw nothing and are never hit.
//
// Stream blocks (unsigned 32-bit values unless said): pen (style, width, colour), then
//   TLine      start x, start y, end x, end y
//   TPolyline  number of points n, then n pairs x, y
//   TShape     brush (style, colour, hatch); first x, first y, second x, second y; type (a byte)
// A damaged block (a bad pen or brush, a poly-line count the bytes left cannot hold) fails
// with kOwlExtLoadFailed naming the published class ("GdiLine", "GdiPolyline",
// "GdiShape") and leaves the entity as it was; a block cut short fails as the stream does.
#pragma once

#include <cstdint>
#include <vector>

#include "owlext/extpen.h"
#include "owlext/ovgui2_api.h"
#include "winlib/geometry.h"

class OCLStream;
class TDC;
class TDrawable;

class OVGUI2_API TGdiEntity {
 public:
  enum : int32_t { kNever = 2147483647 };  // the distance of what is never hit

  TGdiEntity() = default;
  TGdiEntity(const TGdiEntity&) = default;
  TGdiEntity& operator=(const TGdiEntity&) = default;

  // ---- virtual operations, in slot order ----
  virtual void draw(TDrawable* surface);                             // nothing
  virtual int32_t distance(TDrawable* surface, const TPoint& point);  // kNever
  virtual void write(OCLStream& s);                                  // nothing
  virtual void read(OCLStream& s);                                   // nothing
  // Owners may delete entities through this class.
  virtual ~TGdiEntity();

  // The truncated Euclidean distance between two points, kNever when it does not fit.
  static int32_t PointDistance(const TPoint& a, const TPoint& b);
  // The same from a point to the segment a..b (to a when a and b coincide).
  static int32_t SegmentDistance(const TPoint& p, const TPoint& a, const TPoint& b);
};

class OVGUI2_API TDynamicGdiEntity : public TGdiEntity {
 public:
  TDynamicGdiEntity() = default;
  // Copies and assignments carry no tracking state.
  TDynamicGdiEntity(const TDynamicGdiEntity&) : TGdiEntity() {}
  TDynamicGdiEntity& operator=(const TDynamicGdiEntity&) { return *this; }

  virtual void trackOpen(TDrawable* surface, TPoint& point) = 0;
  virtual void trackErase(TDrawable* surface);  // nothing
  virtual void trackMove(TDrawable* surface, TPoint& point) = 0;
  // The close of a line and a shape: puts back what trackOpen replaced, draws the final
  // figure with draw, answers 0.
  virtual int trackClose(TDrawable* surface);

  bool IsTracking() const { return trackDC_ != nullptr; }

 protected:
  // Selects pen (and brush, when given) into dc with raster operation rop, keeping what
  // they replace for endTrack. A tracking still open is ended first.
  void beginTrack(TDC& dc, HPEN pen, HBRUSH brush, int rop);
  // Puts back what beginTrack replaced, when surface still draws on the same context.
  void endTrack(TDrawable* surface);

 private:
  // Puts what beginTrack replaced back into dc; forgets the tracking's context.
  void restoreOn(HDC dc);
  void forgetTrack();

  HDC trackDC_ = nullptr;
  HGDIOBJ savedPen_ = nullptr;
  HGDIOBJ savedBrush_ = nullptr;
  int savedRop_ = 0;
};

class OVGUI2_API TLine : public TDynamicGdiEntity, public TPenUser {
 public:
  TLine();
  TLine(const TLine& other);
  ~TLine() override;
  TLine& operator=(const TLine& other);

  void draw(TDrawable* surface) override;
  int32_t distance(TDrawable* surface, const TPoint& point) override;
  void write(OCLStream& s) override;
  void read(OCLStream& s) override;
  void trackOpen(TDrawable* surface, TPoint& point) override;
  void trackErase(TDrawable* surface) override;
  void trackMove(TDrawable* surface, TPoint& point) override;

  static long Live();  // lines in existence

  TPoint Start, End;  // x1, y1, x2, y2: four 32-bit values in a row

 private:
  void figure(TDC& dc);
};

class OVGUI2_API TPolyline : public TDynamicGdiEntity, public TPenUser {
 public:
  TPolyline();
  TPolyline(const TPolyline& other);
  ~TPolyline() override;
  TPolyline& operator=(const TPolyline& other);

  void draw(TDrawable* surface) override;
  int32_t distance(TDrawable* surface, const TPoint& point) override;  // nearest vertex
  void write(OCLStream& s) override;
  void read(OCLStream& s) override;
  void trackOpen(TDrawable* surface, TPoint& point) override;  // first point
  void trackMove(TDrawable* surface, TPoint& point) override;  // a segment and a point more
  int trackClose(TDrawable* surface) override;                 // draws nothing more

  static long Live();

  const std::vector<TPoint>& Points() const { return points_; }
  size_t Count() const { return points_.size(); }
  void Add(const TPoint& p) { points_.push_back(p); }
  void Clear() { points_.clear(); }
  void Reserve(size_t n) { points_.reserve(n); }

 private:
  std::vector<TPoint> points_;
};

// Shape types, in the order of the published shape enumeration.
enum ShapeType : uint8_t {
  kShapeRectangle = 0,
  kShapeSquare = 1,
  kShapeOval = 2,
  kShapeCircle = 3,
  kShapeRoundRect = 4,
  kShapeRoundSquare = 5,
};

class OVGUI2_API TShape : public TDynamicGdiEntity, public TPenUser, public TBrushUser {
 public:
  enum { kCorner = 20 };  // the corner ellipse of a rounded shape, pixels each way

  explicit TShape(ShapeType type = kShapeRectangle);
  TShape(const TShape& other);
  ~TShape() override;
  TShape& operator=(const TShape& other);

  void draw(TDrawable* surface) override;
  int32_t distance(TDrawable* surface, const TPoint& point) override;
  void write(OCLStream& s) override;
  void read(OCLStream& s) override;
  void trackOpen(TDrawable* surface, TPoint& point) override;
  void trackErase(TDrawable* surface) override;
  void trackMove(TDrawable* surface, TPoint& point) override;

  static long Live();
  // Whether a shape of type t is drawn (and can be hit): 0..5.
  static bool IsDrawn(unsigned t) { return t <= kShapeRoundSquare; }

  TPoint First, Second;  // x1, y1, x2, y2: four 32-bit values in a row
  uint8_t Type;          // a ShapeType; other values read from a stream draw nothing

 private:
  void figure(TDC& dc);
};
