// The drag-and-drop enumerations every class of the library that drags or drops
// declares: "OleDragMode" (the drag mode bits of OleDragBits) and "OleDropEffect" (the
// OLE drop effects). Each is made only when the store does not know it yet, in the
// module of self's prototype.
#pragma once

class IInterObj;

void EnsureOleDragMode(const IInterObj& self);
void EnsureOleDropEffect(const IInterObj& self);
