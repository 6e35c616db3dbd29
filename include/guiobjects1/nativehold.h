// NativeHold: keeps a native object's memory for a scope. A Basic handler may destroy
// the object it was raised on (a gadget, its box, the form): the store then lets go of
// the native object, which must outlive the member that raised the handler.
#pragma once

#include "store/iinterobj.h"

struct NativeHold {
  explicit NativeHold(IInterObj* o) : o(o) {
    if (o) o->AddRef();
  }
  ~NativeHold() {
    if (o) o->Release();
  }
  NativeHold(const NativeHold&) = delete;
  NativeHold& operator=(const NativeHold&) = delete;
  IInterObj* o;
};
