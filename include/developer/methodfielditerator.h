// MethodFieldIterator: the fields of a signature that carry method code: methods and
// properties made of Basic procedures ("Property ... Get ... Set ..."). Data fields,
// embedded objects and every other kind are passed over. Same order and snapshot as
// the store's SignatureFieldIterator (inherited non-zero: the parents' fields too).
//
//   for (MethodFieldIterator it(obj->signature()); it(); ) use(it.field());
#pragma once

#include "developer/ovdev_api.h"
#include "store/interobjiter.h"

class OVDEV_API MethodFieldIterator : public SignatureFieldIterator {
 public:
  explicit MethodFieldIterator(const SignatureRep* sig, int inherited = 0)
      : SignatureFieldIterator(sig, inherited) {}

  // 1 when on the next method field; 0 at the end.
  int operator()();
  // The field the last call stopped on (null at the end or before the first call).
  Field* field() const { return field_; }

 private:
  Field* field_ = nullptr;
};
