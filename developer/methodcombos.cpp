// The method editor window's lists: entry states from the store, the events list's fill.
#include "developer/methodcombos.h"

#include "store/field.h"
#include "store/interobj.h"
#include "store/interobjiter.h"
#include "store/objectstore.h"
#include "utils/rwcstring.h"

// ---- objects ----

TOwnerDrawCombo::EntryState TObjectsCombo::EntryStateAt(int) {
  EntryState s;
  s.bold = true;
  return s;
}

InterObjRep* TObjectsCombo::ObjectAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  InterObjRep* root = ObjectStore::find(NameAt(0).c_str());
  if (!root || root->isDestroyed()) return nullptr;
  return ObjectAtIndex(root, index);
}

std::string TObjectsCombo::FullNameAt(int index) const {
  InterObjRep* obj = ObjectAt(index);
  return obj ? obj->fullName() : std::string();
}

// ---- members ----

TMethodCombo::TMethodCombo(TWindow* owner, int id, int x, int y, int w, int h)
    : TOwnerDrawCombo(owner, id, x, y, w, h), obj_(nullptr, tUncountedIndirectReference) {}

void TMethodCombo::Fill(InterObjRep* obj) {
  obj_ = obj;
  FillWithMethods(obj);
}

bool TMethodCombo::IsOwnEntry(int index) const {
  InterObjRep* obj = obj_.get();
  if (!obj || obj->isDestroyed()) return false;
  const std::string name = NameAt(index);
  return !name.empty() && obj->definesField(name.c_str()) != 0;
}

TOwnerDrawCombo::EntryState TMethodCombo::EntryStateAt(int index) {
  EntryState s;
  InterObjRep* obj = obj_.get();
  if (!obj || obj->isDestroyed()) return s;
  const std::string name = NameAt(index);
  Field* f = obj->findField(name.c_str());
  s.bold = IsOwnEntry(index);
  // A compiled member (a native method, or one the list names from the native's own
  // method list) has no source the window could change.
  s.grey = !f || f->isCompiled();
  return s;
}

// ---- events ----

TEventCombo::TEventCombo(TWindow* owner, int id, int x, int y, int w, int h)
    : TOwnerDrawCombo(owner, id, x, y, w, h), obj_(nullptr, tUncountedIndirectReference) {}

void TEventCombo::Fill(InterObjRep* obj) {
  obj_ = obj;
  ClearList();
  if (!obj) return;
  // The events the object's class and its ancestors define (a Basic "Event" line, a
  // native class's declared events), then those its native object adds; each name once.
  auto add = [this](const std::string& name) {
    if (!name.empty() && FindByName(name) < 0) AddString(name.c_str());
  };
  EventDefIterator defs(obj->signature(), 1);
  while (EventDef* def = defs()) add(def->name());
  RWCString list;
  obj->getExtEventList(list);
  for (const std::string& name : ListedNames(list.data())) add(name);
}

TOwnerDrawCombo::EntryState TEventCombo::EntryStateAt(int index) {
  EntryState s;
  InterObjRep* obj = obj_.get();
  if (!obj || obj->isDestroyed()) return s;
  InterObjRep* where = nullptr;
  s.bold = obj->findEventHandler(NameAt(index).c_str(), &where) != nullptr;
  return s;
}
