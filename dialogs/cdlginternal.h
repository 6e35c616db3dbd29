// What ovcdlg's classes share and do not publish.
#pragma once

// Basic's Boolean: -1 true, 0 false.
inline long BasicBool(bool on) { return on ? -1 : 0; }

// A string read from a stream, freed at the end of scope: a block is read whole into
// these before the object takes anything, so a damaged block leaves it as it was.
struct CdlgStreamText {
  char* text = nullptr;
  CdlgStreamText() = default;
  CdlgStreamText(const CdlgStreamText&) = delete;
  CdlgStreamText& operator=(const CdlgStreamText&) = delete;
  ~CdlgStreamText() { delete[] text; }
};
