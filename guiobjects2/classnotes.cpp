// What the class reference (docs/classes.md, written by ovclassdoc) says of oviui2's
// classes beyond their members: how a program makes and fills them, which no signature
// shows. ovclassdoc asks POD_ClassNotes for each class it lists.
#include "guiobjects2/oviui2_api.h"
#include "store/popublish.h"

namespace {

const POClassNotes kNotes[] = {
    {"Automation",
     "An object of an OLE automation server, made through the class itself: `CreateObject` with\n"
     "the server's programmatic identifier; `GetObject` with the name of a file (or of another\n"
     "moniker) for the object it names, or with the identifier and a file name for the server's\n"
     "object loaded from that file (\"\" for the file: its running object, else a new one). Its\n"
     "members are the server's, called by name; a member that returns an object gives another\n"
     "\"Automation\" object.\n\n"
     "    Dim d As Object\n"
     "    Set d = Automation.CreateObject(\"Scripting.Dictionary\")\n"
     "    d.Add \"a\", 1\n\n"
     "A server that is not registered, or a call that fails, raises an `OleException`, which\n"
     "`Try` ... `Catch OleException(text As String)` takes. An \"Ole\" control's `Automate` is its\n"
     "object as one. `samples/autodemo.obo` uses a dictionary."},
    {"Ole",
     "Holds one object of an OLE server registered as making insertable objects: set `Class` to\n"
     "its identifier and `Action` to \"Create Embed\", or `Action` to \"Insert Object\" to let the\n"
     "user choose among the registered ones. The one such server this project builds is the\n"
     "test shape \"Orvanel.TestShape.1\" (`ovoletestshape.dll`, made with the tests beside\n"
     "`ovrun.exe`); register it in the Wine prefix with\n"
     "`(cd \"$OV_BUILD_DIR/bin\" && \"$OV_WINE\" regsvr32 ovoletestshape.dll)` (`regsvr32 /u` removes\n"
     "it). `samples/oledemo.obo` embeds it."},
    {"Vbx",
     "Hosts the class `VBXClassName` of the VBX control file `VBXFileName`, made with the\n"
     "control's window (set both before the form shows); the file is looked for as a library\n"
     "is, in the program's folder first. The hosted control's own properties, events and\n"
     "methods are this control's besides those below. The one control file this project builds\n"
     "is the test file \"OVTEST.VBX\" with the class \"Meter\", made with the tests beside\n"
     "`ovrun.exe`; `samples/vbxdemo.obo` hosts it."},
};

}  // namespace

// The notes of the class named className, or null when there are none.
extern "C" OVIUI2_API const char* POD_ClassNotes(const char* className) {
  return PO_ClassNotes(kNotes, className);
}
