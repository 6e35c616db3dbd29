// OwnData: the data objects this process made, by address. Object references (the
// process format) are plain addresses with a count taken; they are read, copied or
// freed only when they come from one of these. Any other data object (a drop or the
// clipboard of another program, which may register a format of our name) could name
// any address, so its references are neither offered, copied nor freed.
#pragma once

#include <windows.h>
#include <ole2.h>

namespace OwnData {

// Entered by each data object of ours at construction, left at destruction.
void Enter(const IDataObject* data);
void Leave(const IDataObject* data);
// Whether data is one of ours and alive.
bool Holds(const IDataObject* data);

// Whether format is the process's object-reference format.
bool IsReference(const FORMATETC& format);
// Whether data of format may be taken from source: anything but a reference, and a
// reference only from one of ours.
bool MayTake(const IDataObject* source, const FORMATETC& format);

}  // namespace OwnData
