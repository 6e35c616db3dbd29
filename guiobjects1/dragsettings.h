// The drag-and-drop settings of WIN.INI's "windows" section, read by the drop source's
// and the drop target's statics when the library loads.
#pragma once

#include <windows.h>

// The value of key, or fallback when the key is missing or negative.
inline int DragSetting(const char* key, int fallback) {
  int v = (int)::GetProfileIntA("windows", key, fallback);
  return v < 0 ? fallback : v;
}
