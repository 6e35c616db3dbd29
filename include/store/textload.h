// TextObjectsLoading: while one lives, the Code blocks of a text object file run. What
// they set is what the file holds, as a stream block of the current revision holds what
// was saved: the objects they set keep the change marks they had (their modules are
// still marked changed, so a file read into an open module is saved with it).
#pragma once

#include "store/ovstore_api.h"

class OVSTORE_API TextObjectsLoading {
 public:
  TextObjectsLoading();
  ~TextObjectsLoading();
  TextObjectsLoading(const TextObjectsLoading&) = delete;
  TextObjectsLoading& operator=(const TextObjectsLoading&) = delete;
  // Whether one lives now.
  static bool Active();
};
