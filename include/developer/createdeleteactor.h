// The undo items that create and delete a control of a form through its glass. A control
// is an embedded object of the form's store object, held by an embedded-object field of
// the form. An item alternates between two states: the control is in the form, or it is
// taken out alive (detached) and held by the item, with its values, its embedded objects
// and its native window object intact, so that it can be put back.
//
// CreateActor   made for a control just made: puts it into the form at once (not
//               selected). Undo takes it out; redo puts it back and selects it.
// DeleteActor   takes the control out at once. Undo puts it back and selects it; redo takes
//               it out again. Deleting the item while it holds the control destroys the
//               control for good; after an undo the control is the form's and stays.
//
// A control put back takes the places it had when it was taken out: its field among the
// form's fields, its object among the form's embedded objects (the saved text's order)
// and its window among its siblings (the tab order).
//
// Putting a control back tells the history that the window it had when it was taken out
// is replaced by its window now, so that items recorded before act on it.
//
// A refusal of the store (a control inherited from a parent form cannot be taken out; a
// name taken meanwhile by another object) is thrown as its StoreException; the item and
// the control stay as they were, so that the step can be tried again later.
#pragma once

#include <string>

#include "developer/glassactor.h"
#include "developer/objectundomanager.h"
#include "developer/ovdev_api.h"
#include "store/interobj.h"

class OVDEV_API CreateDeleteActor : public ObjectUndoInfo, public GlassActor {
 public:
  ~CreateDeleteActor() override;

  // 0 while the history purges this item's glass.
  int keepOnPurge() override;

  // The control's object: in the form, or detached and held here.
  InterObjRep* Object() const { return embed_.get(); }
  InterObjRep* Host() const { return host_.get(); }
  // The name of the form's field that holds (or held) the control.
  const char* Name() const { return name_.c_str(); }
  // The control's window as it was when last taken out; null before.
  TWindow* Window() const { return window_; }
  bool Detached() const { return detached_; }

 protected:
  CreateDeleteActor(TGlass* glass, InterObjRep* host, InterObjRep* object, const char* name, bool detached);
  // Puts the held object back into the host under name_; selects its window unless
  // noSelect.
  void AddAgain(bool noSelect);
  // Takes the control out of the host and holds it detached.
  void Remove();

 private:
  InterObjRef embed_;
  InterObjRef host_;
  std::string name_;
  std::string className_;  // the class the form's field names for the control
  TWindow* window_ = nullptr;
  bool detached_;
  // The places the control had when last taken out (none before).
  InterObjRep::EmbedPlace place_;
  int zIndex_ = -1;  // among its window's siblings, from the top
};

class OVDEV_API CreateActor : public CreateDeleteActor {
 public:
  // object: a new object not yet in any form; name: its field's name in the host.
  CreateActor(TGlass* glass, InterObjRep* host, InterObjRep* object, const char* name);
  void undo() override { Remove(); }
  void redo(int n) override { AddAgain(n != 0); }
  const char* description() override { return "Create control"; }
};

class OVDEV_API DeleteActor : public CreateDeleteActor {
 public:
  // object: a control embedded in host by a field of host's own.
  DeleteActor(TGlass* glass, InterObjRep* host, InterObjRep* object);
  void undo() override { AddAgain(false); }
  void redo(int) override { Remove(); }
  const char* description() override { return "Delete control"; }
};
