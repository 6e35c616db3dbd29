// The process-wide reps of the texts of at most one byte (ValStringRep::Shared), reached
// inline by the library's own hot paths.
#pragma once

#include <cstddef>

#include "store/valstring.h"

// Index: the byte; 256: the empty text. Filled when the library loads.
extern ValStringRep* g_sharedTexts[257];

inline ValStringRep* SharedText(const char* bytes, size_t length) {
  return g_sharedTexts[!bytes || length == 0 ? 256 : (unsigned char)bytes[0]];
}
