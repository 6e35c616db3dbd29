// What the class reference (docs/classes.md, written by ovclassdoc) says of ovcdlg's
// classes beyond their members: where the file dialogs open, which no signature shows.
// ovclassdoc asks POD_ClassNotes for each class it lists.
#include "dialogs/ovcdlg_api.h"
#include "store/popublish.h"

namespace {

// The system's file dialogs remember, for the program that runs them (ovrun.exe), the
// folder a file was last chosen in, and open there when no folder is asked for; a file
// chosen also makes its folder the process's current folder.
const char kFileDialogFolders[] =
    "Without `InitialDir` the dialog opens in the folder where a file dialog last chose a file,\n"
    "in this run or an earlier one of any application ovrun runs (the system remembers it for\n"
    "the program), not in the application's folder; set `InitialDir` to open in a folder of your\n"
    "choice. A file chosen also makes its folder the current folder: a file named without a\n"
    "folder afterwards (\"people.csv\") is looked for there.\n\n"
    "    Dialog1.InitialDir = \"C:\\letters\"\n"
    "    If Dialog1.Execute() = 1 Then Letter = Dialog1.FileName";

const POClassNotes kNotes[] = {
    {"OpenDialog", kFileDialogFolders},
    {"SaveAsDialog", kFileDialogFolders},
};

}  // namespace

// The notes of the class named className, or null when there are none.
extern "C" OVCDLG_API const char* POD_ClassNotes(const char* className) {
  return PO_ClassNotes(kNotes, className);
}
