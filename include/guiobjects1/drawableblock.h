// DrawableBlock: a drawing surface's part of a stream block (pen, brush, border, draw
// mode), read and checked apart from the surface, given to it later.
//
// A published class whose block holds a surface's part stages it: read() takes the bytes
// and refuses them as TDrawable::read would, changing no surface; applyTo() then gives
// them to the surface (no failure left to meet).
#pragma once

#include <vector>

#include "guiobjects1/oviui1_api.h"
#include "olecls/oclstream.h"
#include "owlext/drawable.h"

class OVIUI1_API DrawableBlock {
 public:
  // owner names the class in a load failure.
  void read(OCLStream& s, const char* owner);
  void applyTo(TDrawable& surface, const char* owner) const;

 private:
  std::vector<unsigned char> bytes_;
};
