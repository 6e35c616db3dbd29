// TFindNotifier: the find dialog's Find Next as the event "Find".
#include "findnotifier.h"

#include "dialogs/ifinddialog.h"
#include "store/poevent.h"

DEFINE_RESPONSE_TABLE1(TFindNotifier, TFindDialog)
EV_COMMAND(IDOK, CmFindNotify), EV_WM_DESTROY, END_RESPONSE_TABLE;

// The window is its object's: it must not go with the owner's window object.
TFindNotifier::TFindNotifier(TWindow* parent, TData& data, const char* title, InterObjRep* object)
    : TFindDialog(parent, data, 0, title, nullptr), object_(object) {
  SetFlag(wfOwnedElsewhere);
}

void TFindNotifier::CmFindNotify() { PO_RaiseEvent(object_, "Find"); }

// WM_DESTROY reaches the dialog before its controls go: the edit still holds the text.
void TFindNotifier::EvDestroy() {
  if (HWND edit = ::GetDlgItem(HWindow, kFiEditFindWhat)) {
    char text[256] = "";
    ::GetWindowTextA(edit, text, sizeof text);
    Data.SetFindWhat(text);
  }
  TFindDialog::EvDestroy();
}
