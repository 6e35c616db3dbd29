// StrTextString's capacity policy: the values of its hooks, and a text grown chunk by
// chunk to megabytes that is copied only a few dozen times.
#include <gtest/gtest.h>

#include <string>

#include "database/strtext.h"

namespace {

// A text with exactly capacity c (c 0: the empty text).
StrTextString WithCapacity(size_t c) {
  StrTextString t;
  if (c) t.capacity(c);
  return t;
}

TEST(StrTextString, CapacityPolicy) {
  struct Case {
    size_t capacity, increment, waste;
  } cases[] = {
      {0, 256, 16384},           {100, 200, 16384},         {8192, 16384, 16384},
      {12000, 16384, 16384},     {16384, 16384, 16384},     {40000, 40000, 40000},
      {1u << 20, 1u << 20, 1u << 20},
  };
  for (const Case& c : cases) {
    StrTextString t = WithCapacity(c.capacity);
    EXPECT_EQ(c.capacity, t.capacity());
    EXPECT_EQ(256u, t.getInitialCapacity());
    EXPECT_EQ(c.increment, t.getResizeIncrement()) << c.capacity;
    EXPECT_EQ(c.waste, t.getMaxWaste()) << c.capacity;
  }
  // A request is met by the initial capacity while that suffices, else by n plus the
  // increment.
  StrTextString small = WithCapacity(100);
  EXPECT_EQ(256u, small.adjustCapacity(200));
  EXPECT_EQ(257u + 200u, small.adjustCapacity(257));
  StrTextString large = WithCapacity(40000);
  EXPECT_EQ(50000u + 40000u, large.adjustCapacity(50000));
}

TEST(StrTextString, ChunksOfAFileAreCopiedAFewTimesOnly) {
  StrTextString t;
  const std::string chunk(5000, 'x');
  const char* last = nullptr;
  int copies = 0;
  for (int i = 0; i < 2000; ++i) {  // 10 MB
    t.append(chunk.data(), chunk.size());
    if (t.data() != last) ++copies;
    last = t.data();
  }
  EXPECT_EQ(10000000u, t.length());
  EXPECT_LE(copies, 40);
  // Shrinking edits keep the room of a large text.
  const char* before = t.data();
  t.remove(5000000);
  t.append("y");
  EXPECT_EQ(before, t.data());
}

}  // namespace
