// What the glass's sources share inside ovdev.
#pragma once

#include <algorithm>

#include "utils/xexception.h"
#include "winlib/geometry.h"

// The glass's assertions name its own source.
#define GLASS_ASSERT(cond) ((cond) ? (void)0 : utilsAssert(#cond, "glassutl", __LINE__))
// The same, naming the condition as the text given.
#define GLASS_ASSERT_AS(cond, text) ((cond) ? (void)0 : utilsAssert(text, "glassutl", __LINE__))

// r with left <= right and top <= bottom (a band dragged up or left is reversed).
inline TRect GlassNormalised(const TRect& r) {
  return TRect(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom));
}
