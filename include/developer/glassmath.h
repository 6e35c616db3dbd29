// The glass's arithmetic, free of windows: hit codes against the selection frame, grid
// snapping, the band's hit modes and the geometry of the move/size, spacing, alignment
// and array actions. All integer results truncate toward zero; the group scale is
// single precision, so that every build computes the same pixels.
#pragma once

#include <vector>

#include "developer/ovdev_api.h"
#include "winlib/geometry.h"

// Handle codes (edges, corners, move) and the mouse mode bits of a glass.
enum GlassCode : unsigned {
  kGlassNone = 0,
  kGlassLeft = 1,
  kGlassTop = 2,
  kGlassRight = 4,
  kGlassBottom = 8,
  kGlassTopLeft = 3,
  kGlassTopRight = 6,
  kGlassBottomLeft = 9,
  kGlassBottomRight = 12,
  kGlassMove = 15,
  kGlassDragging = 16,  // a move/size drag is under way
  kGlassCreating = 32,  // the next drag draws a new control
  kGlassBanding = 64,   // rubber band
};

// Which windows a band selects: those wholly inside it, or those it touches.
enum GlassHitMode : int { kRgnContains = 1, kRgnTouches = 2 };

enum GlassDirection : int { kGlassHorizontal = 1, kGlassVertical = 2 };

enum GlassAlign : unsigned {
  kAlignLeft = 1,
  kAlignRight = 2,
  kAlignTop = 4,
  kAlignBottom = 8,
  kAlignStretch = 16,
};

// How far a corner reaches along an edge of the given extent.
OVDEV_API int GlassCornerReach(int extent);
// The handle code of point against the frame bounds (0 when bounds is empty).
OVDEV_API unsigned GlassHitCode(const TRect& bounds, const TPoint& point, int margin);

// v to the nearest multiple of step, halves up; a step of 0 or less leaves v alone.
OVDEV_API int GlassSnap(int v, int step);
// The rectangle snapped by code: a move (15) snaps left and top and keeps the size; any
// other code snaps just the edges it names.
OVDEV_API TRect GlassSnapRect(TRect r, unsigned code, int stepX, int stepY);

// Whether a window's outer rectangle r is taken by a band in the given hit mode.
OVDEV_API bool GlassBandHits(const TRect& band, const TRect& r, int hitMode);

// One window: each edge moves as the frame's edge did. A group: scaled in the frame.
OVDEV_API TRect GlassMoveSize(const TRect& r, const TRect& oldFrame, const TRect& newFrame, bool group);

// The size each window gets when count windows share extent with gaps between them.
OVDEV_API int GlassSpacingShare(int extent, int count, int gap);
OVDEV_API TRect GlassSpacingRect(TRect r, const TRect& frame, int index, int share, int gap, int direction);

// Aligns r to the frame by the GlassAlign flags, each step from r's edges on entry.
OVDEV_API TRect GlassAlignRect(const TRect& r, const TRect& frame, unsigned flags);

// The seven values of an array arrangement or creation.
struct GlassArray {
  int rows = 1, columns = 1;
  int rowGap = 0, columnGap = 0;
  int width = 0, height = 0;  // the cell pitch less the gaps; the size too when resize
  bool resize = false;
};

// One cell of an array: the index of the window it takes and its new rectangle.
struct GlassCell {
  int window;
  TRect rect;
};

// Arrangement of windows whose current rectangles are given (window 0 is the anchor):
// the cells in row order, cells past the count skipped; windows past rows x columns get
// no cell.
OVDEV_API std::vector<GlassCell> GlassArrangeCells(const std::vector<TRect>& current, const GlassArray& a);
// Creation from one window: every cell, index = cell number (0 is the window itself).
OVDEV_API std::vector<GlassCell> GlassArrayCells(const TRect& first, const GlassArray& a);
