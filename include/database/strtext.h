// StrTextString: the text of a text source. Its capacity grows by steps of twice the
// current capacity, so that appending a file chunk by chunk or typing into a text does
// not copy the whole text for every few bytes.
//
// Policy: initial capacity 256; resize increment twice the capacity (the initial
// capacity while the capacity is 0), at most 16384 bytes, or the capacity itself once
// that is larger; largest waste 16384 bytes, or the capacity once that is larger; a
// request for n bytes gets the initial capacity when that is at least n, else n plus the
// resize increment.
//
// The two "once larger" bounds keep a large text growing geometrically: with a fixed
// 16384-byte step (and waste), every few chunks of a file read into a text of many
// megabytes would copy the whole text again, and reading a file would take time
// quadratic in its size.
#pragma once

#include "database/ovdb_api.h"
#include "utils/rwcstring.h"

class OVDB_API StrTextString : public RWCString {
 public:
  static const size_t kInitialCapacity = 256;
  static const size_t kLargestStep = 16384;

  StrTextString() = default;
  using RWCString::operator=;

  size_t getInitialCapacity() const override { return kInitialCapacity; }
  size_t getResizeIncrement() const override {
    size_t c = capacity();
    if (c == 0) return kInitialCapacity;
    size_t cap = c > kLargestStep ? c : kLargestStep;
    return 2 * c < cap ? 2 * c : cap;
  }
  size_t getMaxWaste() const override { return capacity() > kLargestStep ? capacity() : kLargestStep; }
  size_t adjustCapacity(size_t n) const override {
    size_t initial = getInitialCapacity();
    return initial >= n ? initial : n + getResizeIncrement();
  }
};
