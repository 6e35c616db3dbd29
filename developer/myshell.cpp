// TMyShell: the "Debug" object's output window.
#include "developer/myshell.h"

#include "developer/idebug.h"
#include "store/poevent.h"
#include "utils/xexception.h"

TMyShell::TMyShell(IDebug* debug) : myDebug(debug) { UTILS_ASSERT(myDebug); }

// No assertion here: a destructor must not throw, and the constructor never lets the
// pointer be null.
TMyShell::~TMyShell() {
  if (myDebug && myDebug->debugEdit == this) myDebug->debugEdit = nullptr;
}

void TMyShell::HelpRequested() { PO_RaiseEventNoThrow(myDebug->storeObj(), "Help"); }

InterObjRep* TMyShell::OwningObject() { return myDebug->storeObj(); }
