// StrTextString: the text of a text source. Its capacity doubles as it grows, so that
// appending a file chunk by chunk or editing a large text does not copy the whole text
// for every few bytes.
#pragma once

#include "database/ovdb_api.h"
#include "utils/rwcstring.h"

class OVDB_API StrTextString : public RWCString {
 public:
  StrTextString() = default;
  using RWCString::operator=;

  size_t adjustCapacity(size_t n) const override {
    size_t c = capacity() < 64 ? 64 : capacity();
    while (c < n) c *= 2;
    return c;
  }
  // Room left over is kept: the text grows into it.
  size_t getMaxWaste() const override { return (size_t)-1; }
};
