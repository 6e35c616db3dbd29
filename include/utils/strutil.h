// Small functions on NUL-terminated strings, and a fixed-size string buffer.
#pragma once

#include <cstddef>

#include "utils/ovutil_api.h"

// A copy allocated with new[]; null for null.
OVUTIL_API char* strnewdup(const char* s);
// Occurrences of c in s; 0 for null.
OVUTIL_API int strcount(const char* s, int c);
// Copies src into dst, reallocating dst (new[]) only when it is null or shorter than src;
// answers 1 when it reallocated. A null src deletes dst, nulls it and answers 0.
OVUTIL_API int strduplicate(char*& dst, const char* src);
// strcmp where a null string equals an empty one.
OVUTIL_API int smart_strcmp(const char* a, const char* b);
// The length of the UTF-8 byte-order mark (EF BB BF), which many editors write at the
// start of a text file, when the n bytes of text begin with it; else 0.
inline size_t Utf8MarkLength(const char* text, size_t n) {
  return n >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
                 (unsigned char)text[2] == 0xBF
             ? 3
             : 0;
}

// A caller-owned buffer of len + 1 bytes.
class OVUTIL_API FixedStr {
 public:
  FixedStr(char* buf, size_t len) : buf_(buf), len_(len) {}
  // Copies at most len bytes of src (empty for null) and terminates at len; asserts that
  // the buffer and its length are set.
  char* copy(const char* src);
  char* buffer() const { return buf_; }
  size_t length() const { return len_; }

 private:
  char* buf_;
  size_t len_;
};
