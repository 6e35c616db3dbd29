// A counted COM interface released at the end of a scope, shared by the library's OLE
// container and automation sources (they may be compiled as one unit).
#pragma once

#include <objbase.h>

template <class I>
struct Held {
  I* p = nullptr;
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (p) p->Release();
  }
  I** out() { return &p; }
  void** vout() { return reinterpret_cast<void**>(&p); }
  I* release() {
    I* q = p;
    p = nullptr;
    return q;
  }
};
