// A value cell in a stream: a type byte, then the value (a count and the bytes of a
// string, a reference of an object). Data fields, array elements, module data and the
// drawing objects a markup layer writes whole all use this one layout.
#pragma once

#include "store/ovstore_api.h"

class OCLStream;
struct ValueCell;

// Writes c; a type with no value of its own (an array) writes its type byte only.
OVSTORE_API void WriteCell(OCLStream& s, const ValueCell& c);

// Reads one cell into c (initialised by the caller), object references within module.
// A type byte no writer makes throws the store's "Stream data is damaged" error.
OVSTORE_API void ReadCell(OCLStream& s, ValueCell& c, unsigned char module);
