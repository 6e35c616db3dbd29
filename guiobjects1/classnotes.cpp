// What the class reference (docs/classes.md, written by ovclassdoc) says of oviui1's
// classes beyond their members: how a program uses them, which no signature shows.
// ovclassdoc asks POD_ClassNotes for each class it lists.
#include "guiobjects1/oviui1_api.h"
#include "store/popublish.h"

namespace {

const POClassNotes kNotes[] = {
    {"XferData",
     "The data of the clipboard and of a drag. A window pressed with its `DragMode` button and\n"
     "moved (or held for the drag delay) raises \"DragStart\" with a new \"XferData\". The handler\n"
     "puts the data into it (`Text`, `FileName`, `ObjectRef`, `SetData`) and starts the drag with\n"
     "its `Drag`, giving the effects it allows; `Drag` returns once the data was dropped, with\n"
     "the effect the target chose, or 0 when the drag was given up. A \"DragStart\" handler that\n"
     "does not call `Drag` drags nothing (a window without the handler drags itself as an\n"
     "object). The window dropped on gets the data as the `source` of its \"DragAndDrop\".\n"
     "`samples/dragdemo.obo` moves list items so."},
};

}  // namespace

// The notes of the class named className, or null when there are none.
extern "C" OVIUI1_API const char* POD_ClassNotes(const char* className) {
  return PO_ClassNotes(kNotes, className);
}
