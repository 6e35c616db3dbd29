// VbxPropertyValue<T, n>: a property of a bound VBX control as a store value. It holds
// what was read from the control once; every assignment first converts as the store's
// DirectValue does (or fails as it does) and then writes the stored value straight back
// to the control: a short sign-extended to 32 bits, a long as it is, a float as its
// 32-bit pattern, a string as a pointer to its text. A write the control refuses is a
// Basic error with the library's text naming the property.
#pragma once

#include <cstring>
#include <string>

#include "store/storeexcept.h"
#include "store/value.h"
#include "vbx/vbxloader.h"

namespace vbxbridge {

// The library's text for code, as a Basic error about property `what`.
[[noreturn]] inline void ThrowRefused(VbxLibrary& lib, const char* what, int code) {
  char text[256] = "";
  lib.VBXGetErrorTextBuf(code, text, sizeof text);
  StoreException e(std::string(text[0] ? text : "The VBX control refused the call") + ": '" + what + "'.");
  e.setMemberName(what);
  throw e;
}

// The 32-bit argument VBXSetProp takes for each stored type.
inline LONG_PTR Argument(short v) { return (LONG_PTR)(int32_t)v; }
inline LONG_PTR Argument(long v) { return (LONG_PTR)(int32_t)v; }
inline LONG_PTR Argument(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (LONG_PTR)bits;
}
inline LONG_PTR Argument(const ValString& v) { return (LONG_PTR)v.c_str(); }

}  // namespace vbxbridge

template <class T, unsigned char n>
class VbxPropertyValue : public DirectValue<T, n> {
 public:
  VbxPropertyValue(VbxLibrary& lib, HCTL hctl, int index, int element, const char* name)
      : lib_(lib), hctl_(hctl), index_(index), element_(element), name_(name) {}

  using DirectValue<T, n>::set;
  Value& operator=(Value& src) override {
    ValueCellVar c;
    src.getCell(c);
    this->setCell(c);  // through the matching set(): converted, then written
    return *this;
  }
  void set(short v) override { writeAfter(v); }
  void set(long v) override { writeAfter(v); }
  void set(float v) override { writeAfter(v); }
  void set(double v) override { writeAfter(v); }
  void set(const Currency& v) override { writeAfter(v); }
  void set(const ValString& v) override { writeAfter(v); }

  T& storage() { return this->v_; }
  HCTL hctl() const { return hctl_; }
  int index() const { return index_; }
  int element() const { return element_; }

 private:
  template <class S>
  void writeAfter(const S& s) {
    this->assign(s);
    LONG_PTR arg = vbxbridge::Argument(this->v_);
    // Strings never go through the array call: the library keeps no arrays of them.
    int code = element_ >= 0 && n != kTypeString ? lib_.VBXSetArrayProp(hctl_, index_, element_, arg)
                                                 : lib_.VBXSetProp(hctl_, index_, arg);
    if (code != VBXERR_NONE) vbxbridge::ThrowRefused(lib_, name_.c_str(), code);
  }

  VbxLibrary& lib_;
  HCTL hctl_;
  int32_t index_;
  int32_t element_;  // -1: not an array element
  std::string name_;
};
