// The markup layer's listed objects written whole: in its block, a drawing object a
// reference could not find again (an unnamed one outside the save of its module) goes
// as its class, its own block and the values of its Basic data fields, and comes back
// as a new object; a text module's lines carry the same body under the class's name.
#pragma once

#include "store/faultp.h"

class InterObjRep;
class OCLStream;

namespace markup {

// The byte that opens a whole object in the layer's list; the store's references open
// with 0, 1 or 2.
constexpr unsigned char kWholeObject = 0x80;

// Writes kWholeObject, a reference to obj's class, obj's own block and its data values
// (numbers, strings and objects the store can find by name; arrays are not kept).
void WriteWhole(OCLStream& s, InterObjRep* obj);

// Reads what WriteWhole wrote after its first byte: a new object of the class in module
// m (a component there, like an added one). Anything but a drawing object class, or a
// block that cannot be read, throws ObjectLoadFailed naming layerClass and leaves no
// object made.
Faultp<InterObjRep> ReadWhole(OCLStream& s, unsigned char m, const char* layerClass);

// What WriteWhole writes after the class: obj's own block and its data values.
void WriteBody(OCLStream& s, InterObjRep* obj);

// Reads what WriteBody wrote into a new object of class cls, as ReadWhole does.
Faultp<InterObjRep> ReadBody(OCLStream& s, InterObjRep* cls, unsigned char m, const char* layerClass);

// Whether cls is a drawing object class (GdiObject or one derived from it).
bool IsDrawingClass(InterObjRep* cls);

}  // namespace markup
