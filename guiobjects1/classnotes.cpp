// What the class reference (docs/classes.md, written by ovclassdoc) says of oviui1's
// classes beyond their members: how a program uses them, which no signature shows.
// ovclassdoc asks POD_ClassNotes for each class it lists.
#include "guiobjects1/oviui1_api.h"
#include "store/popublish.h"

namespace {

// Holds prose for two of the library's classes, one row each: the published class name, then one
// long text that the compiler joins from adjacent string literals. POD_ClassNotes hands this table
// and the requested name to PO_ClassNotes, so notes for a further class need only a further row. A
// line of the text ends only where a literal carries a newline escape, because adjacent literals
// join with nothing between them. Four leading spaces set the sample handlers apart from the
// prose, and backquotes mark code within it.
const POClassNotes kNotes[] = {
    {"RecordSet",
     "Reads and writes rows as a \"Dynaset\" does (see it), and the windows bound to it show its\n"
     "current row. Its own `Fields(\"x\").Value()` is the whole column, every row's value a line;\n"
     "the row the boxes show is `CurrentRecord`: `Data1.CurrentRecord.Fields(\"NAME\").Value()`.\n\n"
     "\"Validate\" (`Sub Data1_Validate(state As Long, save As Long)`) comes before the moves (1 to\n"
     "4, a find 8, setting `CurrentRecordNumber` 9), `AddNew` (5), `UpdateAll` (6) and `Delete`\n"
     "(7), never before `Update`: `Update` writes the bound boxes' edit as it stands, so a\n"
     "\"Validate\" handler cannot refuse what a button calling `Update` writes. Check the boxes in\n"
     "that button's handler:\n\n"
     "    Sub Save_Click()\n"
     "      If NameBox.Text = \"\" Then Exit Sub\n"
     "      Data1.Update\n"
     "    End Sub\n\n"
     "An error `UpdateAll` raises in the application's \"CanClose\" (a row the database refuses, a\n"
     "text file another program changed) is shown in a box, and the application ends all the same:\n"
     "\"Shutdown\" runs, the exit code is -1, and the edits not yet written are lost. To keep the\n"
     "form open with them, catch the error and answer 0:\n\n"
     "    Function CanClose() As Integer\n"
     "      Try\n"
     "        Form1.Data1.UpdateAll\n"
     "        CanClose = True\n"
     "      Catch DatabaseError(text As String)\n"
     "        CanClose = 0\n"
     "      End Try\n"
     "    End Function"},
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
  // The table goes in as an array, with no count beside it and no closing row, so its length can
  // travel only in its type. Letting it decay to a plain pointer on the way would lose where the
  // rows end.
  return PO_ClassNotes(kNotes, className);
}
