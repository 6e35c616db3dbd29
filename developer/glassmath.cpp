// The glass's arithmetic (see glassmath.h).
#include "developer/glassmath.h"

namespace {

// The zone of v along [low, high]: 0 outside, 1 and 5 the outer bands of the frame, 2
// and 4 the corner reaches, 3 the middle.
int Zone(int v, int low, int high, int margin, int reach) {
  // Both ends count as inside. With low 0, high 100, margin 7 and reach 19 the zones are 0-7,
  // 8-26, 27-74, 75-93 and 94-100. The high end is tested first and wins where the bands of a
  // small extent overlap.
  if (v < low || v > high) return 0;
  if (v > high - margin) return 5;
  if (v > high - margin - reach) return 4;
  if (v > low + margin + reach) return 3;
  if (v > low + margin) return 2;
  return 1;
}

// Indexed by the vertical zone first and the horizontal zone second, both as Zone returns them.
const unsigned char kHitTable[6][6] = {
    {0, 0, 0, 0, 0, 0},    {0, 3, 3, 2, 6, 6},     {0, 3, 15, 15, 15, 6},
    {0, 1, 15, 15, 15, 4}, {0, 9, 15, 15, 15, 12}, {0, 9, 9, 8, 12, 12},
};

}  // namespace

// An extent of 35 gives 10 and 52 gives 18; from 53 on the reach stays 19. DrawHandles uses the
// same function, which keeps the marks in line with the hit zones.
int GlassCornerReach(int extent) { return extent < 53 ? (extent - 15) / 2 : 19; }

unsigned GlassHitCode(const TRect& bounds, const TPoint& p, int margin) {
  // An all-zero rectangle stands for no frame. Without this test the point 0,0 would fall inside
  // it.
  if (bounds.left == 0 && bounds.top == 0 && bounds.right == 0 && bounds.bottom == 0) return kGlassNone;
  const int cx = GlassCornerReach(bounds.Width()), cy = GlassCornerReach(bounds.Height());
  const int x = Zone(p.x, bounds.left, bounds.right, margin, cx);
  const int y = Zone(p.y, bounds.top, bounds.bottom, margin, cy);
  return kHitTable[y][x];
}

int GlassSnap(int v, int step) {
  // A step of zero would divide by zero below; here it means no snapping.
  if (step <= 0) return v;
  // Adding half a step rounds to the nearest line: with step 8, 11 goes to 8 and 12 goes to 16.
  return (v + step / 2) / step * step;
}

TRect GlassSnapRect(TRect r, unsigned code, int stepX, int stepY) {
  // kGlassMove holds the bits of all four edges, so the whole mask is compared; a single edge code
  // goes on to the tests below.
  if ((code & kGlassMove) == kGlassMove) {
    // A move shifts opposite edges by the same amount, so the size is kept: with step 8, 13 to 50
    // becomes 16 to 53.
    const int dx = GlassSnap(r.left, stepX) - r.left, dy = GlassSnap(r.top, stepY) - r.top;
    r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
    return r;
  }
  if (code & kGlassLeft) r.left = GlassSnap(r.left, stepX);
  if (code & kGlassRight) r.right = GlassSnap(r.right, stepX);
  if (code & kGlassTop) r.top = GlassSnap(r.top, stepY);
  if (code & kGlassBottom) r.bottom = GlassSnap(r.bottom, stepY);
  return r;
}

bool GlassBandHits(const TRect& band, const TRect& r, int hitMode) {
  if (hitMode == kRgnContains)
    return r.left >= band.left && r.right <= band.right && r.top >= band.top && r.bottom <= band.bottom;
  // The comparisons are strict, so rectangles that only share an edge do not touch: a band ending
  // at 50 misses a control starting at 50.
  return band.left < r.right && r.left < band.right && band.top < r.bottom && r.top < band.bottom;
}

TRect GlassMoveSize(const TRect& r, const TRect& o, const TRect& n, bool group) {
  // A single control takes each edge's own shift; a group is scaled as a whole instead.
  if (!group)
    return TRect(r.left + n.left - o.left, r.top + n.top - o.top, r.right + n.right - o.right,
                 r.bottom + n.bottom - o.bottom);
  // Sizes here count both end pixels. Scaling a frame of 0 to 99 up to 0 to 199 gives a factor of
  // 2, and a control at 10 to 19 lands on 20 to 39.
  const int ow = o.right - o.left + 1, oh = o.bottom - o.top + 1;
  const float sx = ow == 0 ? 1.0f : float(n.right - n.left + 1) / float(ow);
  const float sy = oh == 0 ? 1.0f : float(n.bottom - n.top + 1) / float(oh);
  const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
  // Each step is stored as a float before it is truncated: x87 and SSE builds agree.
  volatile float fl = float(r.left - o.left) * sx + float(n.left);
  volatile float ft = float(r.top - o.top) * sy + float(n.top);
  TRect out;
  out.left = int(fl);
  out.top = int(ft);
  // Worked out from the truncated left edge, so the fraction dropped there is not added to the
  // width.
  volatile float fr = float(out.left) + float(w) * sx - 1.0f;
  volatile float fb = float(out.top) + float(h) * sy - 1.0f;
  out.right = int(fr);
  out.bottom = int(fb);
  return out;
}

int GlassSpacingShare(int extent, int count, int gap) {
  if (count <= 0) return 0;
  // Extent 100 for three controls with gap 5 gives (100 - 10) / 3 = 30 each; a remainder is
  // dropped.
  return (extent - (count - 1) * gap) / count;
}

TRect GlassSpacingRect(TRect r, const TRect& f, int i, int share, int gap, int direction) {
  if (direction == kGlassHorizontal) {
    // With f.left 10, share 30 and gap 5, control 2 runs from 80 to 110. The other axis keeps its
    // values.
    r.left = f.left + i * (share + gap);
    r.right = r.left + share;
  } else {
    r.top = f.top + i * (share + gap);
    r.bottom = r.top + share;
  }
  return r;
}

TRect GlassAlignRect(const TRect& in, const TRect& f, unsigned flags) {
  TRect r = in;
  const bool stretch = (flags & kAlignStretch) != 0;
  if (flags & kAlignLeft) {
    r.left = f.left;
    // The shift is measured from in, since r.left is already overwritten. For 10 to 30 aligned to
    // 4 the result is 4 to 24, or 4 to 30 when stretching.
    if (!stretch) r.right += f.left - in.left;
  }
  if (flags & kAlignRight) {
    r.right = f.right;
    if (!stretch) r.left += f.right - in.right;
  }
  if (flags & kAlignTop) {
    r.top = f.top;
    if (!stretch) r.bottom += f.top - in.top;
  }
  if (flags & kAlignBottom) {
    r.bottom = f.bottom;
    if (!stretch) r.top += f.bottom - in.bottom;
  }
  return r;
}

namespace {

// Walks the cells row by row from the anchor rectangle. size(index) may change the cell
// size before the cell is placed (an arrangement without resize takes each window's own);
// take(index) says whether the cell is placed at all.
template <class Size, class Take>
std::vector<GlassCell> WalkCells(const TRect& anchor, const GlassArray& a, Size size, Take take) {
  std::vector<GlassCell> cells;
  int cw = a.resize ? a.width : anchor.Width(), ch = a.resize ? a.height : anchor.Height();
  const int x0 = anchor.left;
  TRect r = anchor;
  for (int k = 0; k < a.rows; ++k) {
    for (int j = 0; j < a.columns; ++j) {
      const int index = k * a.columns + j;
      if (take(index)) {
        // Cell 0 is the anchor and keeps the starting size.
        if (index > 0) size(index, cw, ch);
        r.right = r.left + cw;
        r.bottom = r.top + ch;
        cells.push_back({index, r});
      }
      // The step uses a.width and not cw, so columns stay evenly spaced when windows differ in
      // size. A cell not taken still uses up its place.
      r.left += a.width + a.columnGap;
      r.right += a.width + a.columnGap;
    }
    r.left = x0;
    r.right = x0 + cw;
    r.top += a.height + a.rowGap;
    r.bottom += a.height + a.rowGap;
  }
  return cells;
}

}  // namespace

std::vector<GlassCell> GlassArrangeCells(const std::vector<TRect>& current, const GlassArray& a) {
  // The first rectangle serves as the anchor below, so there must be one.
  if (current.empty()) return {};
  const int count = (int)current.size();
  return WalkCells(
      current[0], a,
      [&](int i, int& cw, int& ch) {
        if (!a.resize) cw = current[i].Width(), ch = current[i].Height();
      },
      [&](int i) { return i < count; });
}

std::vector<GlassCell> GlassArrayCells(const TRect& first, const GlassArray& a) {
  // Every cell is placed, the anchor's own included, so the result holds rows times columns
  // entries.
  return WalkCells(
      first, a, [](int, int&, int&) {}, [](int) { return true; });
}
