// The glass's arithmetic as tables: hit codes with the corner rule, grid snapping, the
// band's hit modes and the actors' geometry. Run in the 32-bit lane too, where x87 and
// SSE truncation must agree.
#include "developer/glassmath.h"

#include <gtest/gtest.h>

#include "developer/glass.h"

namespace {

const int kMargin = 4;

struct HitCase {
  int x, y;
  unsigned code;
};

TEST(GlassMath, CornerReachFollowsTheExtentBelow53AndIs19From53On) {
  EXPECT_EQ(18, GlassCornerReach(52));  // (52 - 15) / 2
  EXPECT_EQ(19, GlassCornerReach(53));
  EXPECT_EQ(19, GlassCornerReach(400));
  EXPECT_EQ(-7, GlassCornerReach(0));  // truncation toward zero: -15 / 2
  EXPECT_EQ(-6, GlassCornerReach(2));
}

TEST(GlassMath, HitCodesOfAFrameOfWidth52) {
  // Bounds 100..152 x 200..252: reach 18, zones split at 104, 122, 130 (= 152-4-18), 148.
  const TRect b(100, 200, 152, 252);
  const HitCase cases[] = {
      {99, 226, 0},   {153, 226, 0},  {126, 199, 0},  {126, 253, 0},  // outside
      {100, 200, 3},  {104, 200, 3},  {105, 200, 3},  {122, 200, 3},  // top band, left corner
      {123, 200, 2},  {130, 200, 2},  {131, 200, 6},  {148, 200, 6},  // top edge, right corner
      {149, 200, 6},  {152, 200, 6},  {100, 205, 3},  {100, 222, 3},  // left band, top corner
      {100, 223, 1},  {100, 230, 1},  {100, 231, 9},  {100, 252, 9},  // left edge, bottom corner
      {105, 205, 15}, {126, 226, 15}, {147, 247, 15}, {152, 226, 4},  // inside: move; right edge
      {152, 205, 6},  {152, 248, 12}, {126, 252, 8},  {110, 252, 9},  // right corner rows, bottom
      {140, 252, 12}, {152, 252, 12},
  };
  for (const HitCase& c : cases)
    EXPECT_EQ(c.code, GlassHitCode(b, TPoint(c.x, c.y), kMargin)) << c.x << "," << c.y;
}

TEST(GlassMath, HitCodesOfAFrameOfWidth53UseTheFixedReach) {
  // Bounds 0..53: reach 19, zones split at 4, 23, 30 (= 53-4-19), 49.
  const TRect b(0, 0, 53, 53);
  const HitCase cases[] = {
      {23, 0, 3}, {24, 0, 2}, {30, 0, 2},   {31, 0, 6},  {49, 0, 6}, {50, 0, 6},   {0, 23, 3},   {0, 24, 1},
      {0, 30, 1}, {0, 31, 9}, {53, 31, 12}, {24, 53, 8}, {5, 5, 15}, {48, 48, 15}, {31, 53, 12}, {54, 0, 0},
  };
  for (const HitCase& c : cases)
    EXPECT_EQ(c.code, GlassHitCode(b, TPoint(c.x, c.y), kMargin)) << c.x << "," << c.y;
}

TEST(GlassMath, NothingSelectedHitsNothing) { EXPECT_EQ(0u, GlassHitCode(TRect(), TPoint(0, 0), kMargin)); }

struct SnapCase {
  unsigned code;
  int step;
  TRect in, out;
};

TEST(GlassMath, SnappingMovesKeepTheSizeAndEdgeCodesSnapTheirEdgesOnly) {
  const TRect r(12, 23, 47, 61);
  const SnapCase cases[] = {
      // A move snaps left and top and carries the right and bottom along.
      {15, 5, r, TRect(10, 25, 45, 63)},
      {15, 10, r, TRect(10, 20, 45, 58)},
      {15, 7, r, TRect(14, 21, 49, 59)},  // (12+3)/7*7 = 14, (23+3)/7*7 = 21
      // Single edges.
      {1, 5, r, TRect(10, 23, 47, 61)},
      {2, 5, r, TRect(12, 25, 47, 61)},
      {4, 5, r, TRect(12, 23, 45, 61)},  // (47+2)/5*5 = 45
      {8, 5, r, TRect(12, 23, 47, 60)},  // (61+2)/5*5 = 60
      {1, 10, r, TRect(10, 23, 47, 61)},
      {2, 10, r, TRect(12, 20, 47, 61)},
      {4, 10, r, TRect(12, 23, 50, 61)},
      {8, 10, r, TRect(12, 23, 47, 60)},
      {1, 7, r, TRect(14, 23, 47, 61)},
      {2, 7, r, TRect(12, 21, 47, 61)},
      {4, 7, r, TRect(12, 23, 49, 61)},  // (47+3)/7*7 = 49
      {8, 7, r, TRect(12, 23, 47, 63)},  // (61+3)/7*7 = 63
      // Corners snap their two edges.
      {12, 10, r, TRect(12, 23, 50, 60)},
      {3, 7, r, TRect(14, 21, 47, 61)},
      // A step of 0 leaves its axis alone.
      {15, 0, r, r},
  };
  for (const SnapCase& c : cases) {
    EXPECT_EQ(c.out, GlassSnapRect(c.in, c.code, c.step, c.step)) << "code " << c.code << " step " << c.step;
  }
  // Steps of the two axes apart.
  EXPECT_EQ(TRect(10, 21, 45, 59), GlassSnapRect(r, 15, 5, 7));
  EXPECT_EQ(0, GlassSnap(-12, 10));  // truncation toward zero: (-12 + 5) / 10 is 0
  EXPECT_EQ(-10, GlassSnap(-16, 10));
}

TEST(GlassMath, BandModesOnOverlappingAndTouchingRectangles) {
  const TRect band(10, 10, 50, 50);
  struct {
    TRect r;
    bool contains, touches;
  } cases[] = {
      {TRect(20, 20, 30, 30), true, true},    // inside
      {TRect(10, 10, 50, 50), true, true},    // the band itself
      {TRect(40, 40, 60, 60), false, true},   // overlapping a corner
      {TRect(0, 20, 11, 30), false, true},    // one pixel over the left side
      {TRect(0, 20, 10, 30), false, false},   // touching the left side from outside
      {TRect(50, 20, 60, 30), false, false},  // touching the right side from outside
      {TRect(20, 0, 30, 10), false, false},   // touching the top
      {TRect(0, 0, 60, 60), false, true},     // around the band
      {TRect(60, 60, 70, 70), false, false},  // apart
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.contains, GlassBandHits(band, c.r, kRgnContains)) << c.r.left << "," << c.r.top;
    EXPECT_EQ(c.touches, GlassBandHits(band, c.r, kRgnTouches)) << c.r.left << "," << c.r.top;
  }
}

TEST(GlassMath, OneWindowMovesEachEdgeAsTheFrameDid) {
  EXPECT_EQ(TRect(15, 27, 48, 70),
            GlassMoveSize(TRect(10, 20, 40, 60), TRect(10, 20, 40, 60), TRect(15, 27, 48, 70), false));
}

TEST(GlassMath, AGroupIsScaledInSinglePrecision) {
  // Old frame 0..99 (101 wide with the +1), new frame 0..201 (203): sx = 203/101.
  const TRect o(0, 0, 100, 100), n(0, 0, 202, 100);
  const TRect r(10, 10, 30, 20);
  const float sx = 203.0f / 101.0f;
  TRect want;
  want.left = int(10.0f * sx);
  want.top = 10;
  want.right = int(float(want.left) + 21.0f * sx - 1.0f);
  want.bottom = 20;
  EXPECT_EQ(want, GlassMoveSize(r, o, n, true));
  EXPECT_EQ(TRect(20, 10, 61, 20), want);
  // A move of a group keeps the sizes.
  EXPECT_EQ(TRect(15, 13, 35, 23), GlassMoveSize(r, o, TRect(5, 3, 105, 103), true));
}

TEST(GlassMath, AGroupFromAnOldWidthOfMinusOneScalesByOne) {
  // Old width -1 (right one left of left): plus one is 0, so sx is 1.0.
  const TRect o(50, 0, 49, 100), n(60, 0, 100, 100);
  EXPECT_EQ(TRect(70, 10, 80, 20), GlassMoveSize(TRect(60, 10, 70, 20), o, n, true));
  // Likewise on the vertical axis.
  EXPECT_EQ(TRect(10, 65, 20, 75),
            GlassMoveSize(TRect(10, 60, 20, 70), TRect(0, 50, 100, 49), TRect(0, 55, 100, 90), true));
}

TEST(GlassMath, SpacingShareAndRectangles) {
  EXPECT_EQ(30, GlassSpacingShare(100, 3, 5));  // (100 - 10) / 3
  EXPECT_EQ(0, GlassSpacingShare(10, 3, 5));    // the gaps alone fill the frame
  EXPECT_EQ(-2, GlassSpacingShare(10, 3, 8));   // the gaps exceed it: no actor
  EXPECT_EQ(0, GlassSpacingShare(10, 0, 8));
  const TRect f(100, 50, 200, 150);
  EXPECT_EQ(TRect(135, 7, 165, 9), GlassSpacingRect(TRect(1, 7, 2, 9), f, 1, 30, 5, kGlassHorizontal));
  EXPECT_EQ(TRect(1, 120, 2, 150), GlassSpacingRect(TRect(1, 7, 2, 9), f, 2, 30, 5, kGlassVertical));
}

TEST(GlassMath, AlignmentStepsUseTheEntryEdges) {
  const TRect f(10, 20, 110, 120), r(30, 40, 60, 70);
  EXPECT_EQ(TRect(10, 40, 40, 70), GlassAlignRect(r, f, kAlignLeft));
  EXPECT_EQ(TRect(80, 40, 110, 70), GlassAlignRect(r, f, kAlignRight));
  EXPECT_EQ(TRect(30, 20, 60, 50), GlassAlignRect(r, f, kAlignTop));
  EXPECT_EQ(TRect(30, 90, 60, 120), GlassAlignRect(r, f, kAlignBottom));
  // Left then right without stretch: the second step moves left by 110 - 60 (the right
  // edge on entry), so the window ends wider than it was.
  EXPECT_EQ(TRect(60, 40, 110, 70), GlassAlignRect(r, f, kAlignLeft | kAlignRight));
  EXPECT_EQ(TRect(10, 40, 110, 70), GlassAlignRect(r, f, kAlignLeft | kAlignRight | kAlignStretch));
  EXPECT_EQ(TRect(10, 20, 110, 120), GlassAlignRect(r, f, 1 | 2 | 4 | 8 | 16));
}

TEST(GlassMath, FiveWindowsIntoTwoByTwoLeaveTheFifth) {
  std::vector<TRect> current = {TRect(10, 10, 40, 30), TRect(100, 100, 120, 110), TRect(5, 5, 15, 15),
                                TRect(0, 0, 50, 50), TRect(300, 300, 310, 310)};
  GlassArray a;
  a.rows = 2, a.columns = 2, a.rowGap = 5, a.columnGap = 6, a.width = 30, a.height = 20;
  std::vector<GlassCell> cells = GlassArrangeCells(current, a);
  ASSERT_EQ(4u, cells.size());
  // Without resize each window keeps its own size, placed on a pitch of 36 x 25.
  EXPECT_EQ(0, cells[0].window);
  EXPECT_EQ(TRect(10, 10, 40, 30), cells[0].rect);
  EXPECT_EQ(TRect(46, 10, 66, 20), cells[1].rect);
  EXPECT_EQ(TRect(10, 35, 20, 45), cells[2].rect);
  EXPECT_EQ(TRect(46, 35, 96, 85), cells[3].rect);
  for (const GlassCell& c : cells) EXPECT_NE(4, c.window);
  // Fewer windows than cells: the cells past the count are skipped.
  current.resize(3);
  EXPECT_EQ(3u, GlassArrangeCells(current, a).size());
}

TEST(GlassMath, ATwoByThreeArraysRectangles) {
  GlassArray a;
  a.rows = 2, a.columns = 3, a.rowGap = 4, a.columnGap = 8, a.width = 50, a.height = 20;
  std::vector<GlassCell> cells = GlassArrayCells(TRect(10, 10, 40, 25), a);
  ASSERT_EQ(6u, cells.size());
  const TRect want[6] = {TRect(10, 10, 40, 25), TRect(68, 10, 98, 25), TRect(126, 10, 156, 25),
                         TRect(10, 34, 40, 49), TRect(68, 34, 98, 49), TRect(126, 34, 156, 49)};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(i, cells[(size_t)i].window);
    EXPECT_EQ(want[i], cells[(size_t)i].rect) << i;
  }
  // With resize every cell takes the width and height given.
  a.resize = true;
  cells = GlassArrayCells(TRect(10, 10, 40, 25), a);
  EXPECT_EQ(TRect(68, 34, 118, 54), cells[4].rect);
}

TEST(GlassMath, LabelsHoldTheWholeTextAndShowFiveCharacters) {
  EXPECT_EQ("TG- 9", TGlass::OrderLabel(true, true, 9));
  EXPECT_EQ("  -10", TGlass::OrderLabel(false, false, 10));
  EXPECT_EQ("T -99", TGlass::OrderLabel(true, false, 99));
  EXPECT_EQ("T -150", TGlass::OrderLabel(true, false, 150));
  EXPECT_EQ("T -15", TGlass::OrderLabel(true, false, 150).substr(0, 5));
  EXPECT_EQ(" G--2147483648", TGlass::OrderLabel(false, true, -2147483647 - 1));
}

}  // namespace
