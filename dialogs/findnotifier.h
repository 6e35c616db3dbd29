// TFindNotifier: the window of a "FindDialog": the system's find dialog whose Find Next
// button raises the Basic event "Find" on the object that owns it.
//
// Its response table holds the button's command (IDOK) and is searched before the
// window library's, so the library's own find handling (the message to the owner)
// never runs. When the window goes (Hide, the user's Cancel or the owner closing) the
// text typed into it is kept in the record, so FindString reads it afterwards. The
// reference to the object is not counted: the object owns this window
// and clears the reference (Forget) before it goes.
#pragma once

#include "winlib/findrepl.h"

class InterObjRep;

class TFindNotifier : public TFindDialog {
 public:
  TFindNotifier(TWindow* parent, TData& data, const char* title, InterObjRep* object);
  void Forget() { object_ = nullptr; }

 protected:
  void CmFindNotify();
  void EvDestroy();

 private:
  InterObjRep* object_;

  DECLARE_RESPONSE_TABLE(TFindNotifier);
};
