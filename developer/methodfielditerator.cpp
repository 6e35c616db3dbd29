// The method walk of the method lists and the source iterator.
#include "developer/methodfielditerator.h"

#include "store/field.h"

int MethodFieldIterator::operator()() {
  while ((field_ = SignatureFieldIterator::operator()()) != nullptr)
    if (field_->isMethod() || field_->isInterProcDataField()) return 1;
  return 0;
}
