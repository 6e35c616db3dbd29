// The counted payloads of a ValueCell.
#include "store/valuecell.h"

// Drops or takes one reference on whatever counted payload the cell holds; a null pointer is
// skipped, and any type other than string and object is handled through arr.
void ValueCell::releasePayload() {
  if (type == kTypeString) {
    if (str) str->unrefText();
  } else if (type == kTypeObject) {
    if (obj.counted) obj.counted->unref();
  } else if (arr) {
    arr->unref();
  }
}

void ValueCell::refPayload() const {
  if (type == kTypeString) {
    if (str) str->ref();
  } else if (type == kTypeObject) {
    if (obj.counted) obj.counted->ref();
  } else if (arr) {
    arr->ref();
  }
}
