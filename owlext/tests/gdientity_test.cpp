// The graphic entities over memory DCs: distances, drawing by shape type, the stream
// blocks (golden bytes, round trips, damaged blocks), rubber-band tracking read back in
// pixels, drawing without a device context, and deletion through the base.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "olecls/oclstream.h"
#include "owlext/gdientity.h"
#include "surfacekit.h"

namespace {

using namespace surfacekit;
typedef std::vector<uint8_t> Bytes;
typedef std::vector<COLORREF> Pixels;

// All canvases in these tests that are compared whole have this size, so the figures' coordinates
// must stay below 120 across and 90 down to be seen.
const int kW = 120, kH = 90;

// Row by row from the top: pixel (x, y) lands at index y * width + x. Two snapshots are equal when
// the canvases have the same size and agree in each pixel.
Pixels Snap(const Canvas& c) {
  Pixels p;
  p.reserve((size_t)c.width() * c.height());
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) p.push_back(c.at(x, y));
  return p;
}

// The length is taken first, then the position goes back to 0, because after a write it stands at
// the end. An empty stream gives an empty vector without a read.
Bytes BytesOf(OCLStream& s) {
  ULONG n = s.size();
  Bytes b(n);
  s.seekTo(0);
  if (n) s.read(b.data(), n);
  return b;
}

// The rewind between write and read is needed: the entity reads from the stream's current
// position. Whatever read throws passes through to the caller, which the tests of damaged blocks
// rely on. Bytes left over after the read go unnoticed.
void Load(TGdiEntity& e, const Bytes& b) {
  OCLStream s;
  if (!b.empty()) s.write(b.data(), (ULONG)b.size());
  s.seekTo(0);
  e.read(s);
}

// Also serves as a comparison of whole entities: two with equal bytes agree in pen, brush and
// points, as far as their type streams them.
Bytes Saved(TGdiEntity& e) {
  OCLStream s;
  e.write(s);
  return BytesOf(s);
}

TLine Line(int x1, int y1, int x2, int y2) {
  TLine l;
  l.Start = TPoint(x1, y1);
  l.End = TPoint(x2, y2);
  return l;
}

// Takes a plain number so that tests can pass types beyond the named ones, such as 6 or 200. The
// corners are stored as given, not sorted, which lets a caller build a reversed shape.
TShape Shape(unsigned type, int x1, int y1, int x2, int y2) {
  TShape s((ShapeType)type);
  s.First = TPoint(x1, y1);
  s.Second = TPoint(x2, y2);
  return s;
}

// ---- distances ----

TEST(GdiEntities, DistanceTable) {
  // A surface without a DC: the distances have to come from the stored points alone.
  MemSurface none(nullptr);
  TLine across = Line(10, 10, 110, 10);
  TLine dot = Line(40, 40, 40, 40);
  TPolyline empty, path;
  for (TPoint p : {TPoint(0, 0), TPoint(30, 40), TPoint(100, 0)}) path.Add(p);
  TGdiEntity base;
  struct Case {
    const char* what;
    TGdiEntity* entity;
    TPoint at;
    int32_t want;
  };
  // The index is the shape type, so shapes[6] is the one past the types that can be hit.
  TShape shapes[7] = {Shape(0, 20, 20, 60, 50), Shape(1, 20, 20, 60, 50), Shape(2, 20, 20, 60, 50),
                      Shape(3, 20, 20, 60, 50), Shape(4, 20, 20, 60, 50), Shape(5, 20, 20, 60, 50),
                      Shape(6, 20, 20, 60, 50)};
  // The same box as shapes[0] with its corners swapped: First is now the bottom right one, (60,
  // 50), and the distances from outside are measured from there.
  TShape reversed = Shape(0, 60, 50, 20, 20);
  // Distances are whole numbers. (7, 6) lies 3 and 4 from the line's start, giving 5. (65, 20) is
  // the exact middle of a poly-line segment, yet gives 40, the root of 35² + 20², because vertices
  // count and segments do not. With offsets 30000 and 40000 the sum of squares, 2.5e9, no longer
  // fits 32 signed bits. The last case is about 3.04e9 away, more than int32_t holds, and so
  // yields kNever.
  std::vector<Case> cases = {
      {"the base", &base, TPoint(0, 0), TGdiEntity::kNever},
      {"a line's middle", &across, TPoint(60, 10), 0},
      {"beside a line's middle", &across, TPoint(60, 19), 9},
      {"ten beside a line", &across, TPoint(60, 0), 10},
      {"beyond the start", &across, TPoint(7, 6), 5},
      {"beyond the end", &across, TPoint(116, 18), 10},
      {"on a zero-length line", &dot, TPoint(40, 40), 0},
      {"near a zero-length line", &dot, TPoint(43, 44), 5},
      {"an empty poly-line", &empty, TPoint(0, 0), TGdiEntity::kNever},
      {"a poly-line's nearest vertex", &path, TPoint(33, 44), 5},
      {"a poly-line between vertices", &path, TPoint(65, 20), 40},
      {"a reversed shape inside", &reversed, TPoint(30, 30), 0},
      {"a reversed shape's right edge", &reversed, TPoint(60, 30), 20},
      {"a reversed shape outside", &reversed, TPoint(63, 54), 5},
      {"type 6 inside", &shapes[6], TPoint(30, 30), TGdiEntity::kNever},
      {"type 6 at its corner", &shapes[6], TPoint(20, 20), TGdiEntity::kNever},
      {"far apart", &dot, TPoint(40 + 30000, 40 + 40000), 50000},
      {"as far as can be", &dot, TPoint(-2147483647 - 1, 2147483647), TGdiEntity::kNever},
  };
  // The hit area is the box for all six types, so (59, 49) counts as inside even where an oval
  // leaves that corner blank. The right and bottom edges are outside. From outside, the distance
  // runs to First and not to the nearest edge: (26, 58) is 8 below the box, but 6 and 38 from (20,
  // 20), which gives 38.
  for (unsigned t = 0; t <= 5; ++t) {
    cases.push_back({"inside a shape", &shapes[t], TPoint(59, 49), 0});
    cases.push_back({"a shape's first corner", &shapes[t], TPoint(20, 20), 0});
    cases.push_back({"above and left of a shape", &shapes[t], TPoint(14, 12), 10});
    cases.push_back({"below a shape", &shapes[t], TPoint(26, 58), 38});
    cases.push_back({"a shape's bottom edge", &shapes[t], TPoint(20, 50), 30});
  }
  for (const Case& c : cases) EXPECT_EQ(c.want, c.entity->distance(&none, c.at)) << c.what;
}

// ---- drawing ----

TEST(GdiEntities, ShapesDrawByType) {
  // Each call uses a fresh canvas and the same box and colours, so two snapshots can differ by the
  // type alone. A negative type skips the draw and returns the untouched canvas as the blank
  // reference.
  auto drawn = [](int type) {
    Canvas canvas(kW, kH);
    MemSurface s(&canvas);
    TShape shape = Shape((unsigned)type, 10, 10, 100, 70);
    shape.setPenColor(kRed);
    shape.setBrushColor(kBlue);
    if (type >= 0) shape.draw(&s);
    return Snap(canvas);
  };
  const Pixels rectangle = drawn(0), oval = drawn(2), rounded = drawn(4), blank = drawn(-1);
  EXPECT_NE(blank, rectangle);
  // Types 1, 3 and 5 must match type 0 pixel for pixel. The box is 90 by 60, so a figure forced to
  // equal sides would show up as a difference.
  for (int t : {1, 3, 5}) EXPECT_EQ(rectangle, drawn(t)) << t;
  EXPECT_NE(rectangle, oval);
  EXPECT_NE(rectangle, rounded);
  EXPECT_NE(oval, rounded);
  for (int t : {6, 200}) EXPECT_EQ(blank, drawn(t)) << t;
  // A round rectangle's corner: the 20 x 20 ellipse leaves (11, 11) clear and fills (16, 16).
  Canvas canvas(kW, kH);
  MemSurface s(&canvas);
  TShape r = Shape(4, 10, 10, 100, 70);
  r.setPenColor(kRed);
  r.setBrushColor(kBlue);
  r.draw(&s);
  EXPECT_EQ(kWhite, canvas.at(11, 11));
  EXPECT_EQ(kBlue, canvas.at(16, 16));
  // Halfway down the left edge, away from the rounded corners, the outline lies on the box itself.
  EXPECT_EQ(kRed, canvas.at(10, 40));
}

TEST(GdiEntities, DrawLeavesTheContextAsItWas) {
  Canvas canvas(kW, kH);
  MemSurface s(&canvas);
  // A mode other than the default, so that a draw which put back R2_COPYPEN instead of the mode it
  // found would be caught.
  s.pdSetDrawMode(R2_NOTXORPEN);
  HDC dc = canvas.handle();
  // Compared as handles: an equal but newly made pen or brush would not pass.
  HGDIOBJ pen = ::GetCurrentObject(dc, OBJ_PEN), brush = ::GetCurrentObject(dc, OBJ_BRUSH);
  TLine l = Line(5, 5, 60, 5);
  TPolyline p;
  p.Add(TPoint(5, 20));
  p.Add(TPoint(60, 30));
  TShape sh = Shape(2, 5, 40, 60, 80);
  for (TGdiEntity* e : std::initializer_list<TGdiEntity*>{&l, &p, &sh}) {
    e->draw(&s);
    EXPECT_EQ(R2_NOTXORPEN, ::GetROP2(dc));
    EXPECT_EQ(pen, ::GetCurrentObject(dc, OBJ_PEN));
    EXPECT_EQ(brush, ::GetCurrentObject(dc, OBJ_BRUSH));
  }
  // Drawn in copy mode: the white pen shows on a black canvas.
  canvas.fill(kBlack);
  // The surface's own mode would give a different result here: R2_NOTXORPEN with a white pen over
  // black is NOT (white XOR black), which is black, and the line would not show.
  l.draw(&s);
  EXPECT_EQ(kWhite, canvas.at(30, 5));
}

TEST(GdiEntities, WithoutAContextNothingIsDrawnAndNothingRaised) {
  MemSurface none(nullptr);
  TLine l = Line(1, 2, 3, 4);
  TPolyline p;
  p.Add(TPoint(1, 1));
  TShape sh = Shape(0, 1, 1, 9, 9);
  TPoint at(5, 5), to(8, 9);
  for (TDynamicGdiEntity* e : std::initializer_list<TDynamicGdiEntity*>{&l, &p, &sh}) {
    EXPECT_NO_THROW({
      e->draw(&none);
      e->trackOpen(&none, at);
      e->trackMove(&none, to);
      e->trackErase(&none);
      EXPECT_EQ(0, e->trackClose(&none));
    });
    EXPECT_FALSE(e->IsTracking());
  }
  // The data still follows the mouse.
  EXPECT_EQ(TPoint(5, 5), l.Start);
  EXPECT_EQ(TPoint(8, 9), l.End);
  // One point added beforehand, one from the open and one from the move: opening a poly-line's
  // tracking keeps the points it already has.
  EXPECT_EQ(3u, p.Count());
  EXPECT_EQ(TPoint(8, 9), sh.Second);
}

// ---- tracking ----

// Tracks e through open, moves and close as the overlay does; paint (when given) runs
// in the middle.
void Track(TDynamicGdiEntity& e, TDrawable& s, const std::vector<TPoint>& path, void (*paint)(TDrawable&) = nullptr) {
  // The path needs at least one point, since front() of an empty vector is undefined. With exactly
  // one, there is no move and no erase, just open and close.
  TPoint at = path.front();
  e.trackOpen(&s, at);
  bool moved = false;
  for (size_t i = 1; i < path.size(); ++i) {
    // No erase before the first move, because the open has drawn nothing that could be taken away.
    // After that, the previous figure goes before the next one is drawn.
    if (moved) e.trackErase(&s);
    TPoint p = path[i];
    e.trackMove(&s, p);
    moved = true;
    // Runs after a move and before the next erase, so a rubber band is on the canvas at that
    // moment. For a path of four points this is i = 2, the second move.
    if (paint && i == path.size() / 2) paint(s);
  }
  // The last band has to go before the close, which then draws the final figure in the normal
  // mode.
  if (moved) e.trackErase(&s);
  EXPECT_EQ(0, e.trackClose(&s));
}

TEST(GdiEntities, TrackingLeavesOnlyTheFinalFigure) {
  const std::vector<TPoint> path = {TPoint(10, 10), TPoint(30, 25), TPoint(80, 15), TPoint(50, 70), TPoint(95, 60)};
  // Kind 0 is a line; kinds 1, 2 and 3 are shapes of type 0, 2 and 4, the three types that draw
  // differently.
  for (unsigned kind = 0; kind < 4; ++kind) {
    // Called twice per kind, for the reference and the tracked entity, so both have the same pen
    // and brush but share no object.
    auto make = [&]() -> std::unique_ptr<TDynamicGdiEntity> {
      if (kind == 0) {
        auto l = std::make_unique<TLine>();
        l->setPenColor(kRed);
        return l;
      }
      auto sh = std::make_unique<TShape>((ShapeType)(kind == 1 ? 0 : kind == 2 ? 2 : 4));
      sh->setPenColor(kRed);
      sh->setBrushColor(kBlue);
      return sh;
    };
    // Something under the figure, which the rubber band must leave as it was.
    auto background = [](Canvas& c) {
      c.clear();
      TRect band(0, 40, kW, 50);
      TBrush green{TColor(RGB(0, 128, 0))};
      ::FillRect(c.handle(), &band, green);
    };
    Canvas expected(kW, kH), tracked(kW, kH);
    background(expected);
    background(tracked);
    MemSurface se(&expected), st(&tracked);
    // The reference gets just the first and last points of the path and is drawn once. If tracking
    // left a trace of any point between, the two snapshots would differ.
    auto reference = make();
    TPoint first = path.front(), last = path.back();
    // make returns the common base, so the kind decides which cast is valid; the branches must
    // stay in step with those in make.
    if (kind == 0) {
      static_cast<TLine&>(*reference).Start = first;
      static_cast<TLine&>(*reference).End = last;
    } else {
      static_cast<TShape&>(*reference).First = first;
      static_cast<TShape&>(*reference).Second = last;
    }
    reference->draw(&se);
    auto e = make();
    Track(*e, st, path);
    EXPECT_TRUE(Snap(expected) == Snap(tracked)) << "kind " << kind;
    EXPECT_EQ(R2_COPYPEN, ::GetROP2(tracked.handle()));
    EXPECT_FALSE(e->IsTracking());
  }
}

TEST(GdiEntities, RubberBandIsExclusiveOrWhileTracking) {
  Canvas canvas(kW, kH);
  MemSurface s(&canvas);
  TLine l;
  l.setPenColor(kRed);
  TPoint a(10, 10), b(100, 10);
  l.trackOpen(&s, a);
  EXPECT_TRUE(l.IsTracking());
  EXPECT_EQ(R2_XORPEN, ::GetROP2(canvas.handle()));
  EXPECT_EQ(kWhite, canvas.at(50, 10));  // open draws nothing
  l.trackMove(&s, b);
  EXPECT_EQ(RGB(0, 255, 255), canvas.at(50, 10));  // red over white, exclusive-or
  // Exclusive-or with the same pen undoes itself: white 0xFFFFFF XOR red 0x0000FF is 0xFFFF00, and
  // that XOR red is white again.
  l.trackErase(&s);
  EXPECT_EQ(kWhite, canvas.at(50, 10));
  l.trackMove(&s, b);
  l.trackErase(&s);
  l.trackClose(&s);
  EXPECT_EQ(kRed, canvas.at(50, 10));
}

TEST(GdiEntities, PolylineTracksFreehandAndItsCloseDrawsNothingMore) {
  Canvas canvas(kW, kH);
  MemSurface s(&canvas);
  TPolyline p;
  p.setPenColor(kRed);
  const std::vector<TPoint> path = {TPoint(10, 10), TPoint(60, 10), TPoint(60, 60), TPoint(100, 80)};
  TPoint at = path.front();
  p.trackOpen(&s, at);
  // Unlike Track, this also erases before the first move, which a poly-line allows because its
  // erase does nothing.
  for (size_t i = 1; i < path.size(); ++i) {
    p.trackErase(&s);  // nothing: every segment stays
    TPoint q = path[i];
    p.trackMove(&s, q);
  }
  const Pixels beforeClose = Snap(canvas);
  EXPECT_EQ(0, p.trackClose(&s));
  EXPECT_EQ(beforeClose, Snap(canvas));
  // The open stores the first point and each of the three moves adds one, in order; the close adds
  // none.
  EXPECT_EQ(path, p.Points());
  EXPECT_EQ(kRed, canvas.at(30, 10));
  EXPECT_EQ(kRed, canvas.at(60, 30));
  EXPECT_EQ(R2_COPYPEN, ::GetROP2(canvas.handle()));
  // The same points drawn at once make the same picture.
  Canvas again(kW, kH);
  MemSurface s2(&again);
  p.draw(&s2);
  EXPECT_EQ(beforeClose, Snap(again));
}

TEST(GdiEntities, APaintDuringTrackingKeepsTheTrackingsModeAndThenTheSurfaces) {
  // Two modes, so that the value put back at the end is shown to be the surface's and not a fixed
  // R2_COPYPEN.
  for (int mode : {R2_COPYPEN, R2_MASKPEN}) {
    Canvas canvas(kW, kH);
    MemSurface s(&canvas);
    s.pdSetDrawMode(mode);
    HDC dc = canvas.handle();
    HGDIOBJ pen = ::GetCurrentObject(dc, OBJ_PEN), brush = ::GetCurrentObject(dc, OBJ_BRUSH);
    TShape sh(kShapeRectangle);
    sh.setPenColor(kRed);
    // Static because Track takes a plain function pointer: the lambda may not capture, but it can
    // reach a static. The initialiser runs just once, hence the separate reset for each mode.
    static int during = 0;
    during = 0;
    Track(sh, s, {TPoint(5, 5), TPoint(40, 40), TPoint(50, 45), TPoint(60, 50)}, [](TDrawable& d) {
      TLine l = Line(0, 80, 100, 80);
      TPolyline p;
      p.Add(TPoint(0, 85));
      p.Add(TPoint(100, 85));
      TShape o = Shape(2, 70, 5, 110, 30);
      l.draw(&d);
      p.draw(&d);
      o.draw(&d);
      during = ::GetROP2(static_cast<MemSurface&>(d).GetCachedDC()->GetHDC());
    });
    EXPECT_EQ(R2_XORPEN, during) << "the tracking's mode stays for its erase";
    EXPECT_EQ(mode, ::GetROP2(dc));
    EXPECT_EQ(pen, ::GetCurrentObject(dc, OBJ_PEN));
    EXPECT_EQ(brush, ::GetCurrentObject(dc, OBJ_BRUSH));
    // The rubber band was erased with the tracking's own pen: only the final rectangle.
    EXPECT_EQ(kRed, canvas.at(5, 30));
    // With the second corner at (40, 40) the band's right edge ran along x = 39, as GDI leaves out
    // the right and bottom edges. White here means that this earlier band is gone.
    EXPECT_EQ(kWhite, canvas.at(39, 10));
  }
}

// ---- streams ----

const Bytes kLineBlock = {
    0x01, 0,    0,    0,    0x02, 0,    0,    0,    0x33, 0x22, 0x11, 0,  // pen: style, width, colour
    0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0,    0,    0,                          // start -1, 2
    0x2C, 0x01, 0,    0,    0x28, 0,    0,    0,                          // end 300, 40
};
// Numbers are little-endian, four bytes each. The count stands at offset 12, after the pen, and
// each point takes 8 bytes, so the block is 16 + 2 * 8 = 32 bytes long.
const Bytes kPolylineBlock = {
    0, 0, 0, 0, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0,  // pen
    0x02, 0, 0, 0,                                   // two points
    0x05, 0, 0, 0, 0x06, 0, 0, 0,                    // 5, 6
    0xF9, 0xFF, 0xFF, 0xFF, 0x08, 0, 0, 0,           // -7, 8
};
// The pen takes offsets 0 to 11, the brush 12 to 23 (style, colour, hatch), the corners 24 to 39,
// and the type is a single byte at 40. The damage cases below address bytes by these offsets.
const Bytes kShapeBlock = {
    0x02, 0, 0, 0, 0x03, 0, 0, 0, 0x00, 0x00, 0xFF, 0,  // pen: dot, 3, red
    0x02, 0, 0, 0, 0x66, 0x55, 0x44, 0, 0x04, 0, 0, 0,  // brush: hatched, colour, hatch 4
    0x0A, 0, 0, 0, 0x14, 0, 0, 0,                       // first 10, 20
    0x1E, 0, 0, 0, 0x28, 0, 0, 0,                       // second 30, 40
    0x04,                                               // round rectangle
};

TEST(GdiEntitiesStream, GoldenBytes) {
  TLine l = Line(-1, 2, 300, 40);
  l.setPenStyle(PS_DASH);
  l.setPenWidth(2);
  l.setPenColor(0x112233);
  EXPECT_EQ(kLineBlock, Saved(l));
  TPolyline p;
  p.Add(TPoint(5, 6));
  p.Add(TPoint(-7, 8));
  EXPECT_EQ(kPolylineBlock, Saved(p));
  TShape s = Shape(4, 10, 20, 30, 40);
  s.setPenStyle(PS_DOT);
  s.setPenWidth(3);
  s.setPenColor(0xFF0000);
  // Fill style 6 is stored as two values, BS_HATCHED (2) and hatch 4: the hatched fill styles are
  // the hatch number plus 2.
  s.setBrushFillStyle(6);
  s.setBrushColor(0x445566);
  EXPECT_EQ(kShapeBlock, Saved(s));
  // New entities: a white solid pen one pixel wide (and a white solid brush).
  TPolyline fresh;
  EXPECT_EQ(Bytes({0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}), Saved(fresh));
}

TEST(GdiEntitiesStream, RoundTrips) {
  TLine l;
  Load(l, kLineBlock);
  EXPECT_EQ(TPoint(-1, 2), l.Start);
  EXPECT_EQ(TPoint(300, 40), l.End);
  EXPECT_EQ((uint32_t)PS_DASH, l.getPenStyle());
  EXPECT_EQ(kLineBlock, Saved(l));
  TPolyline p;
  // Three points beforehand against two in the block: a load that appended, or overwrote without
  // shortening, would be noticed.
  p.Add(TPoint(1, 1));
  p.Add(TPoint(2, 2));
  p.Add(TPoint(3, 3));
  Load(p, kPolylineBlock);
  EXPECT_EQ(std::vector<TPoint>({TPoint(5, 6), TPoint(-7, 8)}), p.Points());
  EXPECT_EQ(kPolylineBlock, Saved(p));
  TShape s;
  Load(s, kShapeBlock);
  EXPECT_EQ(kShapeRoundRect, s.Type);
  EXPECT_EQ(6, s.getBrushFillStyle());
  EXPECT_EQ(TPoint(30, 40), s.Second);
  EXPECT_EQ(kShapeBlock, Saved(s));
  // A poly-line of many points, and an empty one.
  TPolyline big, back;
  for (int i = 0; i < 1000; ++i) big.Add(TPoint(i, -i));
  Load(back, Saved(big));
  EXPECT_EQ(big.Points(), back.Points());
  TPolyline none;
  // back still holds the 1000 points from the load before, so a count of 0 has to empty it.
  Load(back, Saved(none));
  EXPECT_EQ(0u, back.Count());
  // A shape type above 5 is kept, never drawn and never hit.
  Bytes odd = kShapeBlock;
  odd.back() = 9;
  Load(s, odd);
  EXPECT_EQ(9, s.Type);
  MemSurface none2(nullptr);
  // (20, 30) is inside the box from (10, 20) to (30, 40) and would give 0 for types 0 to 5.
  EXPECT_EQ(TGdiEntity::kNever, s.distance(&none2, TPoint(20, 30)));
  EXPECT_EQ(odd, Saved(s));
}

TEST(GdiEntitiesStream, DamagedBlocksAreRefusedAndChangeNothing) {
  struct Case {
    const char* what;
    int kind;  // 0 line, 1 poly-line, 2 shape
    size_t offset;
    uint8_t value;
    const char* name;
  };
  // Each case changes an intact block at one offset. Offset 7 is the top byte of the pen width:
  // 0x80 there makes it negative. Count 3 asks for 24 bytes where 16 follow. The huge count is
  // 0x40000002: times 8 that is 0x200000010, which cut to 32 bits is 16, exactly the bytes
  // present, so a size check in 32 bits would let it through.
  const Case cases[] = {
      {"line pen style 7", 0, 0, 7, "GdiLine"},
      {"line pen width negative", 0, 7, 0x80, "GdiLine"},
      {"poly-line pen style 9", 1, 0, 9, "GdiPolyline"},
      {"poly-line count 3 over two points", 1, 12, 3, "GdiPolyline"},
      {"poly-line count huge", 1, 15, 0x40, "GdiPolyline"},
      {"poly-line count all ones", 1, 14, 0xFF, "GdiPolyline"},
      {"shape brush style 3", 2, 12, 3, "GdiShape"},
      {"shape hatch 6", 2, 20, 6, "GdiShape"},
  };
  for (const Case& c : cases) {
    TLine l = Line(1, 2, 3, 4);
    TPolyline p;
    p.Add(TPoint(9, 9));
    TShape s = Shape(2, 1, 2, 3, 4);
    // Taken before the load, so that a refused block can be shown to have left points, pen and
    // brush as they were.
    const Bytes before[3] = {Saved(l), Saved(p), Saved(s)};
    TGdiEntity* target[3] = {&l, &p, &s};
    Bytes b = c.kind == 0 ? kLineBlock : c.kind == 1 ? kPolylineBlock : kShapeBlock;
    // The table holds one byte per case; a count of all ones needs the other three set as well.
    if (c.kind == 1 && c.offset == 14) b[12] = b[13] = b[15] = 0xFF;
    b[c.offset] = c.value;
    ExpectRefused([&] { Load(*target[c.kind], b); }, kOwlExtLoadFailed, c.name);
    EXPECT_EQ(before[c.kind], Saved(*target[c.kind])) << c.what;
  }
  // Cut short: the stream's own failure, the entity unchanged.
  for (size_t n : {0, 11, 13, 27}) {
    TLine l = Line(1, 2, 3, 4);
    const Bytes before = Saved(l);
    // The whole block is 28 bytes. The lengths end it before the pen, inside the pen, inside the
    // start point and one byte short of the end, so even a nearly complete read may not alter the
    // line.
    EXPECT_THROW(Load(l, Bytes(kLineBlock.begin(), kLineBlock.begin() + n)), OCLStreamException) << n;
    EXPECT_EQ(before, Saved(l));
  }
  for (size_t n : {20, 27, 31}) {
    TPolyline p;
    p.Add(TPoint(9, 9));
    const Bytes before = Saved(p);
    // The count still says two points, 16 bytes, but 4, 11 or 15 follow it. Any exception will do
    // here; what matters is that the point (9, 9) survives.
    EXPECT_ANY_THROW(Load(p, Bytes(kPolylineBlock.begin(), kPolylineBlock.begin() + n))) << n;
    EXPECT_EQ(before, Saved(p));
  }
  TShape s = Shape(2, 1, 2, 3, 4);
  const Bytes before = Saved(s);
  // Just the type byte is lost. Pen, brush and both corners could be read, so they must not reach
  // the shape until the last byte has been read too.
  EXPECT_THROW(Load(s, Bytes(kShapeBlock.begin(), kShapeBlock.end() - 1)), OCLStreamException);
  EXPECT_EQ(before, Saved(s));
}

// ---- assignment and lifetime ----

TEST(GdiEntities, AssignmentCopiesPointsTypePenAndBrush) {
  TShape a = Shape(5, 1, 2, 3, 4), b;
  a.setPenColor(kRed);
  a.setBrushFillStyle(3);
  b = a;
  EXPECT_EQ(Saved(a), Saved(b));
  TPolyline p, q;
  p.Add(TPoint(1, 2));
  p.setPenWidth(4);
  // The target starts with more points than the source, so assignment has to replace them and not
  // add to them.
  q.Add(TPoint(7, 7));
  q.Add(TPoint(8, 8));
  q = p;
  EXPECT_EQ(Saved(p), Saved(q));
  TLine l = Line(1, 2, 3, 4), m;
  l.setPenStyle(PS_DASHDOT);
  m = l;
  EXPECT_EQ(Saved(l), Saved(m));
}

TEST(GdiEntities, DeletedThroughTheBaseTheyFreeEverything) {
  // The live counts are compared with these starting values and not with 0, so entities alive
  // elsewhere do not disturb the test.
  const long lines = TLine::Live(), polys = TPolyline::Live(), shapes = TShape::Live();
  {
    Canvas canvas(kW, kH);
    MemSurface s(&canvas);
    std::vector<TGdiEntity*> owned;
    for (int i = 0; i < 20; ++i) {
      TLine* l = new TLine;
      TPolyline* p = new TPolyline;
      for (int k = 0; k < 100; ++k) p->Add(TPoint(k, i));
      TShape* sh = new TShape(kShapeOval);
      // Made pens and brushes, so that there is something to free.
      l->draw(&s);
      p->draw(&s);
      sh->draw(&s);
      owned.insert(owned.end(), {l, p, sh});
    }
    EXPECT_EQ(lines + 20, TLine::Live());
    EXPECT_EQ(polys + 20, TPolyline::Live());
    EXPECT_EQ(shapes + 20, TShape::Live());
    // Deleting through TGdiEntity* depends on a virtual destructor in the base; without one the
    // behaviour would be undefined and the derived counts could not be relied on.
    for (TGdiEntity* e : owned) delete e;
  }
  EXPECT_EQ(lines, TLine::Live());
  EXPECT_EQ(polys, TPolyline::Live());
  EXPECT_EQ(shapes, TShape::Live());
}

// An entity whose tracking opens on a second context before the first was closed: the
// first gets back its own pen, brush and mode, and the second's close restores it too.
TEST(GdiEntities, TrackingOnASecondContextLeavesTheFirstAsBefore) {
  Canvas a(kW, kH), b(kW, kH);
  MemSurface sa(&a), sb(&b);
  // What a tracking may change in a DC, with pen and brush compared by handle. Pixels are not part
  // of it, so the band left on the first canvas does not matter here.
  struct State {
    int rop;
    HGDIOBJ pen, brush;
    bool operator==(const State& o) const { return rop == o.rop && pen == o.pen && brush == o.brush; }
  };
  auto now = [](HDC dc) {
    return State{::GetROP2(dc), ::GetCurrentObject(dc, OBJ_PEN), ::GetCurrentObject(dc, OBJ_BRUSH)};
  };
  const State beforeA = now(a.handle()), beforeB = now(b.handle());
  TShape sh(kShapeRectangle);
  sh.setPenColor(kRed);
  TPoint at(10, 10), to(40, 30);
  sh.trackOpen(&sa, at);
  sh.trackMove(&sa, to);
  EXPECT_EQ(R2_XORPEN, ::GetROP2(a.handle()));
  // Opened on the second surface with no close on the first: the entity itself has to give the
  // first DC its state back before it takes the second.
  sh.trackOpen(&sb, at);
  EXPECT_TRUE(now(a.handle()) == beforeA) << "the first context keeps no tracking state";
  EXPECT_EQ(R2_XORPEN, ::GetROP2(b.handle()));
  sh.trackMove(&sb, to);
  sh.trackClose(&sb);
  EXPECT_TRUE(now(b.handle()) == beforeB);
  // Checked again after the close, which must restore the second DC without touching the first
  // once more.
  EXPECT_TRUE(now(a.handle()) == beforeA);
  EXPECT_FALSE(sh.IsTracking());
}

}  // namespace
