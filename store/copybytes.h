// CopyBytes: memcpy for the few bytes most texts have. The C library's is a call away
// (and slow to reach under Wine). Up to 32 bytes are copied as two overlapping words (or
// halves) read before either is written, as fixed-size copies the compiler makes moves of;
// a byte loop over a short text cost a branch per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline void CopyBytes(char* to, const char* from, size_t n) {
  if (n >= 8) {
    if (n > 32) {
      std::memcpy(to, from, n);
    } else if (n > 16) {
      char head[16], tail[16];
      std::memcpy(head, from, 16);
      std::memcpy(tail, from + n - 16, 16);
      std::memcpy(to, head, 16);
      std::memcpy(to + n - 16, tail, 16);
    } else {
      uint64_t head, tail;
      std::memcpy(&head, from, 8);
      std::memcpy(&tail, from + n - 8, 8);
      std::memcpy(to, &head, 8);
      std::memcpy(to + n - 8, &tail, 8);
    }
  } else if (n >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n) {  // 1 to 3 bytes: the first, the middle and the last
    const char a = from[0], b = from[n / 2], c = from[n - 1];
    to[0] = a;
    to[n / 2] = b;
    to[n - 1] = c;
  }
}
