// The undo items that create and delete controls (see createdeleteactor.h).
#include "developer/createdeleteactor.h"

#include <windows.h>

#include "developer/glass.h"
#include "developer/objecteditormgr.h"
#include "developer/undoglassactor.h"  // PurgingGlass
#include "guiobjects1/iwwindow.h"
#include "store/field_data.h"
#include "store/objectstore.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/value.h"
#include "utils/xexception.h"

namespace {

const char kSource[] = "IFORMED2";

IWWindow* WindowOf(InterObjRep* obj) { return obj ? IWWindow::Native(obj) : nullptr; }

// A window's place among its siblings, counted from the top of their order.
int SiblingIndex(HWND window) {
  int index = 0;
  for (HWND w = ::GetWindow(window, GW_HWNDFIRST); w && w != window; w = ::GetWindow(w, GW_HWNDNEXT)) ++index;
  return index;
}

// Puts the window at index among its siblings (counted as SiblingIndex counts).
void PutAtSiblingIndex(HWND window, int index) {
  HWND after = HWND_TOP;
  int seen = 0;
  for (HWND w = ::GetWindow(window, GW_HWNDFIRST); w && seen < index; w = ::GetWindow(w, GW_HWNDNEXT)) {
    if (w == window) continue;
    after = w;
    ++seen;
  }
  ::SetWindowPos(window, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace

CreateDeleteActor::CreateDeleteActor(TGlass* glass, InterObjRep* host, InterObjRep* object, const char* name,
                                     bool detached)
    : GlassActor(glass), embed_(object), host_(host), name_(name ? name : ""), detached_(detached) {
  // A new control's field names the template it was made from.
  if (object && object->parent()) className_ = object->parent()->name();
}

CreateDeleteActor::~CreateDeleteActor() {
  // A control taken out and never put back goes with the item.
  if (detached_ && embed_.get() && !embed_->embeddedIn()) embed_->Destroy();
}

int CreateDeleteActor::keepOnPurge() { return PurgingGlass(*this, glass_) ? 0 : 1; }

void CreateDeleteActor::AddAgain(bool noSelect) {
  if (!host_.get()) utilsAssert("host.is()", kSource, __LINE__);
  if (!embed_.get() || !detached_) return;
  if (host_->isDestroyed()) throw StoreException("The form of this control has been unloaded.");
  EmbedObjField* field = nullptr;
  {
    OpenModuleResource open(host_->module());
    field = EmbedObjField::make(name_.c_str(), className_.c_str());
  }
  if (!field) utilsAssert("(DataField*)f", kSource, __LINE__);
  // The editors hear of the control once this item knows it is back: what their
  // handlers throw then leaves the item whole.
  StoreApplication::NotifyBatch batch;
  // Adopts the held object as one step; on a refusal nothing is added and the object
  // stays detached here.
  host_->addField(field, new DirectValue<InterObj, kTypeObject>(InterObj(embed_.get())), 0);
  detached_ = false;
  ObjectEditorMgr::NoteEdited(host_.get());
  host_->restoreEmbedPlace(name_.c_str(), place_);
  IWWindow* newWindow = WindowOf(embed_.get());
  if (!newWindow) utilsAssert("isAWindow(embed)", kSource, __LINE__);
  if (zIndex_ >= 0 && newWindow->HWindow) PutAtSiblingIndex(newWindow->HWindow, zIndex_);
  if (window_) (manager() ? manager() : &TheObjectUndoManager)->replaceObject(window_, newWindow);
  batch.End();
  // Last: the selection's report runs Basic, which may end the editing.
  if (!noSelect) glass_->Select(newWindow);
}

void CreateDeleteActor::Remove() {
  if (!host_.get()) utilsAssert("host.is()", kSource, __LINE__);
  if (!embed_.get() || detached_) return;
  if (host_->isDestroyed()) throw StoreException("The form of this control has been unloaded.");
  IWWindow* oldWindow = WindowOf(embed_.get());
  if (!oldWindow) utilsAssert("isAWindow(embed)", kSource, __LINE__);
  const Field* field = embed_->containingField();
  if (!field || embed_->embeddedIn() != host_.get()) field = host_->findField(embed_->name());
  if (!field) throw NotFound(embed_->name());
  const std::string name = field->name();
  const std::string className = field->className();
  // Out of the selection while the window is still the form's child. The selection's
  // report runs Basic, which may end the editing, unload the form or take the control:
  // then nothing is taken out, and the refusal says why.
  {
    TGlass::Hold hold(glass_);
    glass_->Deselect(oldWindow);
    if (!glass_->InUse()) throw StoreException("The editing of the form ended: '" + name + "' was not deleted.");
  }
  if (!host_.get() || host_->isDestroyed()) throw StoreException("The form of this control has been unloaded.");
  if (!embed_.get() || embed_->isDestroyed() || embed_->embeddedIn() != host_.get() ||
      WindowOf(embed_.get()) != oldWindow)
    throw StoreException("'" + name + "' is no longer on its form: it was not deleted.");
  const InterObjRep::EmbedPlace place = host_->embedPlace(name.c_str());
  const int zIndex = oldWindow->HWindow ? SiblingIndex(oldWindow->HWindow) : -1;
  // An inherited control is refused here, with the form unchanged. The editors hear of
  // the removal once this item holds the control.
  StoreApplication::NotifyBatch batch;
  InterObjRef detached = host_->detachEmbedField(name.c_str());
  place_ = place;
  zIndex_ = zIndex;
  window_ = oldWindow;
  name_ = name;
  className_ = className;
  embed_ = detached;
  detached_ = true;
  ObjectEditorMgr::NoteEdited(host_.get());
  batch.End();
}

CreateActor::CreateActor(TGlass* glass, InterObjRep* host, InterObjRep* object, const char* name)
    : CreateDeleteActor(glass, host, object, name, true) {
  redo(1);
}

DeleteActor::DeleteActor(TGlass* glass, InterObjRep* host, InterObjRep* object)
    : CreateDeleteActor(glass, host, object, object ? object->name() : "", false) {
  redo(1);
}
