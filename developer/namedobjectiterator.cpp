// The named-object walk of the select-object dialog.
#include "developer/namedobjectiterator.h"

#include "store/interobj.h"
#include "store/signature.h"
#include "utils/xexception.h"

// Walks the static objects and tells, for each, its name, whether it is a clone and whether it is
// a top one. The answers go out through the caller's pointers, which must stay valid for the whole
// walk. Each step that returns 1 overwrites them, and the step that ends the walk leaves them as
// they were.
NamedObjectIterator::NamedObjectIterator(char* buf, unsigned int len, int* pClone, int* isTop)
    : buf_(buf, len), pClone_(pClone), isTop_(isTop) {
  if (!buf) utilsAssert("buf", __FILE__, __LINE__);
  if (!len) utilsAssert("len", __FILE__, __LINE__);
  if (!pClone) utilsAssert("pClone", __FILE__, __LINE__);
  if (!isTop) utilsAssert("isTop", __FILE__, __LINE__);
}

NamedObjectIterator::NamedObjectIterator(int* pClone, int* isTop)
    : buf_(nullptr, 0), pClone_(pClone), isTop_(isTop) {
  if (!pClone) utilsAssert("pClone", __FILE__, __LINE__);
  if (!isTop) utilsAssert("isTop", __FILE__, __LINE__);
}

NamedObjectIterator::~NamedObjectIterator() = default;

int NamedObjectIterator::operator()() {
  InterObjRep* next = StaticObjectsIterator::operator()();
  if (!next) return 0;
  InterObj obj(next);  // held while its name and flags are read
  if (!obj->isStaticObj()) utilsAssert("obj->isStaticObj()", __FILE__, __LINE__);
  name_ = obj->name();
  if (buf_.buffer()) buf_.copy(name_.c_str());
  // A clone never counts as top, even when its signature has no parent; nor does an object without
  // a signature.
  const bool clone = (obj->flags() & InterObjRep::kFlagClone) != 0;
  *pClone_ = clone ? 1 : 0;
  *isTop_ = !clone && obj->signature() && !obj->signature()->parent() ? 1 : 0;
  return 1;
}
