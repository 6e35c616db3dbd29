// TMyShell: the output window of a "Debug" object: the tool library's shell edit window
// answering for its object. Its help request raises "Help" on the object's store
// object (a failing handler is reported, not thrown into the window), and the window's
// owning object is that store object. Destroying the window by any means clears the
// object's pointer to it.
#pragma once

#include "developer/ovdev_api.h"
#include "tool/shelledit.h"

class IDebug;

class OVDEV_API TMyShell : public TShellEdit {
 public:
  // myDebug: the object the window belongs to (never null).
  explicit TMyShell(IDebug* myDebug);
  ~TMyShell() override;

  void HelpRequested() override;
  InterObjRep* OwningObject() override;

  IDebug* Debug() const { return myDebug; }

 private:
  IDebug* myDebug;
};
