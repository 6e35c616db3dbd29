// What ovcdlg's classes share and do not publish.
#pragma once

#include <cstdint>

#include "olecls/oclstream.h"

// Basic's Boolean: -1 true, 0 false.
inline long BasicBool(bool on) { return on ? -1 : 0; }

// A flag word's bit set or cleared.
inline void CdlgSetFlag(uint32_t& flags, uint32_t bit, bool on) {
  if (on)
    flags |= bit;
  else
    flags &= ~bit;
}

// A string read from a stream, freed at the end of scope: a block is read whole into
// these before the object takes anything, so a damaged block leaves it as it was.
struct CdlgStreamText {
  char* text = nullptr;
  CdlgStreamText() = default;
  CdlgStreamText(const CdlgStreamText&) = delete;
  CdlgStreamText& operator=(const CdlgStreamText&) = delete;
  ~CdlgStreamText() { delete[] text; }
};

// The block the colour, font and find dialogs start with: the flags word, then the
// title (written with WriteFlagsAndTitle).
struct CdlgFlagsAndTitle {
  ULONG flags = 0;
  CdlgStreamText title;
  void read(OCLStream& s) {
    s.read(&flags);
    s.read(&title.text);
  }
};

inline void CdlgWriteFlagsAndTitle(OCLStream& s, uint32_t flags, const char* title) {
  s.write((ULONG)flags);
  s.write(title);
}
