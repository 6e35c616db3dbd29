// StrTextString: the text of a text source. Its capacity grows in steps of twice the
// current capacity (at most 16384 bytes at a time), so that appending a file chunk by
// chunk or typing into a text does not copy the whole text for every few bytes, while a
// large text never holds more than 16384 bytes unused.
//
// Policy: initial capacity 256; resize increment twice the capacity, at most 16384 (the
// initial capacity while the capacity is 0); largest waste 16384; a request for n bytes
// gets the initial capacity when that is at least n, else n plus the resize increment.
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
    return c > kLargestStep / 2 ? kLargestStep : 2 * c;
  }
  size_t getMaxWaste() const override { return kLargestStep; }
  size_t adjustCapacity(size_t n) const override {
    size_t initial = getInitialCapacity();
    return initial >= n ? initial : n + getResizeIncrement();
  }
};
