// UCase and LCase of one byte: the C library's toupper and tolower, with the ASCII bytes
// (nearly all of most texts) mapped here, where the library's is a call away (and slow to
// reach under Wine). The run-time never keeps a locale other than "C" set, so the two agree.
#pragma once

#include <cctype>

inline char UpperByte(char c) {
  const unsigned char u = (unsigned char)c;
  if (u < 0x80) return (char)(u >= 'a' && u <= 'z' ? u - ('a' - 'A') : u);
  return (char)toupper(u);
}

inline char LowerByte(char c) {
  const unsigned char u = (unsigned char)c;
  if (u < 0x80) return (char)(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u);
  return (char)tolower(u);
}
