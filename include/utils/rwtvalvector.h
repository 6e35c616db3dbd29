// A vector of n values of T: its length fixed until reshape, every index checked.
// An index out of range throws RWBoundsErr "[INDEX] Index (i) out of range [0->n - 1]"
// before anything changes.
#pragma once

#include <cstddef>
#include <vector>

#include "utils/rwmessage.h"
#include "utils/rwxmsg.h"

template <class T>
class RWTValVector {
 public:
  RWTValVector() = default;
  explicit RWTValVector(size_t n, const T& value = T()) : values_(n, value) {}

  size_t length() const { return values_.size(); }
  T& operator[](size_t i) {
    boundsCheck(i);
    return values_[i];
  }
  const T& operator[](size_t i) const {
    boundsCheck(i);
    return values_[i];
  }
  T& operator()(size_t i) { return (*this)[i]; }
  const T& operator()(size_t i) const { return (*this)[i]; }
  // n values, the first min(old, n) kept, new ones default values.
  void reshape(size_t n) { values_.resize(n); }
  void boundsCheck(size_t i) const {
    if (i >= values_.size())
      throw RWBoundsErr(RWMessage(RWTOOL_INDEX, unsigned(i), unsigned(values_.size() - 1)));
  }

 private:
  std::vector<T> values_;
};
