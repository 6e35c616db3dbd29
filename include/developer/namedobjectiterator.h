// NamedObjectIterator: walks the store's static (named) objects, every module by default
// (reset(m) walks module m alone), and reports each one's name with two flags: clone
// (the object was made as a copy of another) and top (not a clone, and its signature has
// no parent: a root object). Clones and derived objects are reported too; filtering is
// the caller's. The walk is a snapshot taken at construction or reset.
//
//   char buf[33]; int clone, top;
//   for (NamedObjectIterator it(buf, 32, &clone, &top); it(); ) ...
//
// The buffer form cuts a longer name to len characters (always terminated); a caller
// that looks the name up again must use name(), which is whole. The caller owns the
// buffer (len + 1 characters) and the two ints; they must outlive the iterator.
#pragma once

#include <string>

#include "developer/ovdev_api.h"
#include "store/interobjiter.h"
#include "utils/strutil.h"

class OVDEV_API NamedObjectIterator : public StaticObjectsIterator {
 public:
  // Asserts ("buf", "len", "pClone", "isTop") that each is set.
  NamedObjectIterator(char* buf, unsigned int len, int* pClone, int* isTop);
  // The full-name form: no buffer, the name is read through name().
  NamedObjectIterator(int* pClone, int* isTop);
  ~NamedObjectIterator();

  // 1 when moved to the next object with the outputs filled; 0 at the end, the outputs
  // left as they were.
  int operator()();

  // The whole name of the object last reported ("" before the first).
  const std::string& name() const { return name_; }

 private:
  FixedStr buf_;
  int* pClone_;
  int* isTop_;
  std::string name_;
};
