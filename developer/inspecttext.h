// The texts the inspectors ("ObjDebug", "WinDebug") show: addresses and words in lower-case
// hexadecimal after "0x", and store descriptors.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "store/interobj.h"

namespace inspecttext {

// An address at the full width of a pointer: eight digits on the 32-bit build, sixteen on
// the 64-bit one, so that no address is ever cut.
inline std::string Address(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%0*llx", int(sizeof(void*) * 2), (unsigned long long)(uintptr_t)p);
  return text;
}

// A 32-bit word: eight digits.
inline std::string Word(uint32_t w) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", (unsigned long)w);
  return text;
}

// "@mm:iiiiii" of a store descriptor word: module and object index.
inline std::string Descriptor(uint32_t d) {
  char text[16];
  std::snprintf(text, sizeof text, "@%02lx:%06lx", (unsigned long)((d >> InterObjRep::kModuleShift) & 0xFF),
                (unsigned long)(d & InterObjRep::kIndexMask));
  return text;
}

}  // namespace inspecttext
