// InterObjRep: identity, hierarchy, embedding, values and end of life.
#include "store/interobj.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "store/field_array.h"
#include "store/iinterobj.h"
#include "store/objectstore.h"
#include "store/signature.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/textload.h"
#include "store/valuecell.h"
#include "store/value.h"
#include "interobj_util.h"
#include "objectstore_modules.h"

// Keeps the graph of stored objects: prototypes through parent_ and children_, embedding through
// container_ and embeds_, and values that are looked up along the prototype chain until one is
// found. Counts hold the graph together: a child counts its prototype, a container its embeds, and
// the condemned list its entries. BeginDestroy only queues an object; DeleteObjects later calls
// Destroy, which cuts the links, drops values and embeds, and leaves the memory to whoever still
// counts the object. Links are changed in an order that takes a new count before an old one is
// given up.
struct InterObjRep::Values {
  struct Slot {
    const DataField* field;
    ValueCell cell;
  };
  std::vector<Slot> cells;
  std::vector<std::pair<const ArrayField*, ArrayData*>> arrays;

  // Owns the ArrayData pointers, and clears each cell by hand, as dropOwnCell does before erasing
  // one.
  ~Values() {
    for (auto& s : cells) s.cell.clear();
    for (auto& a : arrays) delete a.second;
  }
};

namespace {

// Allocated once and not freed, so that an object destroyed while the process exits can still take
// itself out of the set, whatever the order of static destructors.
std::unordered_set<InterObjRep*>& Live() {
  static std::unordered_set<InterObjRep*>* live = new std::unordered_set<InterObjRep*>;
  return *live;
}

std::vector<InterObjRep*>& Condemned() {
  static std::vector<InterObjRep*>* list = new std::vector<InterObjRep*>;
  return *list;
}

// Depth of drops under way: what goes with a dropped object is not announced apart.
int g_dropping = 0;

// Whether the developer tools hear of a change to obj: objects of a module, except
// while a module file is read or the module is unloaded (each told once for all).
bool Announced(const InterObjRep* obj) {
  if (!obj->isStaticObj() || StoreLoadingModule() || g_dropping > 0) return false;
  ModuleRec* r = g_modules[obj->module()];
  return !(r && r->deleting);
}

StoreApplication* Tools() { return StoreApplication::App(); }

}  // namespace

// Counts layout changes. Cells lie by value in a vector, so adding or erasing one can move the
// others and leave an earlier ValueCell pointer dangling. Code that adds or erases cells must
// raise it.
uint32_t g_cellLayout = 0;

// Looks the pointer up without following it, so it may be asked about an object that has already
// been freed.
bool StoreObjectIsLive(InterObjRep* obj) { return Live().count(obj) != 0; }
void StoreLiveObjects(std::vector<InterObjRep*>& out) { out.assign(Live().begin(), Live().end()); }

InterObjRep::InterObjRep(InterObjRep* parent, const char* name, unsigned char module)
    : descriptor_((uint32_t)module << kModuleShift), name_(name ? name : "") {
  sig_ = new SignatureRep(this);
  if (parent) setParent(parent);
  Live().insert(this);
}

InterObjRep::~InterObjRep() {
  // Leaves the live set first, so that anything run by the rest of the destructor sees this object
  // as gone.
  Live().erase(this);
  if (StoreApplication::LastRenamedObject() == this) StoreApplication::SetLastRenamedObject(nullptr);
  if (parent_) {
    // Unlinked before the unref, since giving up our count may free the prototype together with
    // its children_ list.
    parent_->unlinkChild(this);
    parent_->unref();
    parent_ = nullptr;
  }
  for (InterObjRep* c : children_) c->parent_ = nullptr;  // cannot happen: children count us
  ++g_cellLayout;
  delete values_;
  delete sig_;
}

void InterObjRep::setParent(InterObjRep* p) {
  if (p == parent_) return;
  // A prototype chain that returns to this object would make every member search loop.
  for (InterObjRep* q = p; q; q = q->parent_)
    if (q == this)
      throw StoreException(std::string("The object '") + name() +
                           "' cannot be its own prototype, directly or through others.");
  // Nothing has changed up to here: a refused cycle throws with links and counts as they were.
  SignatureRep::BumpGeneration();
  // The new prototype is counted before the old one is released. Moving an object from B to B's
  // own prototype A shows why: B may be the last holder of A, and releasing B first could free A.
  if (p) {
    p->ref();
    p->children_.push_back(this);
  }
  if (parent_) {
    parent_->unlinkChild(this);
    parent_->unref();
  }
  parent_ = p;
}

// Touches the list only; the caller gives up the child's count on its prototype.
void InterObjRep::unlinkChild(InterObjRep* c) {
  auto it = std::find(children_.begin(), children_.end(), c);
  if (it != children_.end()) children_.erase(it);
}

void InterObjRep::setDescriptor(unsigned char module, uint32_t index) {
  // The mask keeps an oversized index from spilling into the module bits.
  descriptor_ = ((uint32_t)module << kModuleShift) | (index & kIndexMask);
}

void InterObjRep::setProgId(const char* p, const char* dll) {
  progId_ = p ? p : "";
  dll_ = dll ? dll : "";
}

// --- names ---------------------------------------------------------------------------

std::string InterObjRep::fullName() const {
  // Built from the inside out: Button in Panel in Form goes from "Button" to "Panel.Button" to
  // "Form.Panel.Button".
  std::string full = name_;
  for (const InterObjRep* c = container_; c; c = c->container_) full = c->name_ + "." + full;
  return full;
}

// Nonzero topLevel climbs the containers, zero the prototypes. The text belongs to the object
// found, so it must not be kept past that object's renaming or end.
const char* InterObjRep::rootname(int topLevel) const {
  const InterObjRep* o = this;
  if (topLevel) {
    while (o->container_) o = o->container_;
  } else {
    while (o->parent_) o = o->parent_;
  }
  return o->name_.c_str();
}

// The nearest prototype that names a DLL decides, starting with the object itself; null when none
// does.
const char* InterObjRep::getDefiningDLL() const {
  for (const InterObjRep* o = this; o; o = o->parent_)
    if (!o->dll_.empty()) return o->dll_.c_str();
  return nullptr;
}

// Tries numbers from 1 upward and takes the first gap: with Button1 and Button3 in use, "Button"
// gives Button2. Both embeds and fields block a name. A null or empty pattern counts from Object1.
std::string InterObjRep::uniqueName(const char* pattern) const {
  std::string base = pattern && *pattern ? pattern : "Object";
  for (int n = 1;; ++n) {
    std::string candidate = base + std::to_string(n);
    if (!findEmbed(candidate.c_str()) && !findField(candidate.c_str())) return candidate;
  }
}

void InterObjRep::renameObject(const char* newName) {
  std::string n = newName ? newName : "";
  ++g_cellLayout;
  // A change of letter case alone takes the new spelling at once. The clash check below ignores
  // case and would find this very object.
  if (StrEqualNoCase(n.c_str(), name_.c_str())) {
    name_ = n;
    return;
  }
  if (container_) {
    if (container_->findEmbed(n.c_str())) throw StoreException("The name '" + n + "' is already used.");
    name_ = n;
  } else if (isTopLevel()) {
    if (ObjectStore::find(n.c_str())) throw StoreException("The name '" + n + "' is already used.");
    // Taken out under the old name and entered under the new one, so name_ must change between the
    // two calls.
    ObjectStore::unregisterTopLevel(this);
    name_ = n;
    ObjectStore::registerTopLevel(this);
  } else {
    name_ = n;
  }
  changed();
  StoreApplication::SetLastRenamedObject(this);
  if (StoreApplication* app = Tools()) {
    if (container_)
      app->NotifyEmbedRenamed();
    else
      app->NotifyObjectRenamed();
  }
}

// --- hierarchy ----------------------------------------------------------------------

int InterObjRep::canBeTreatedAs(const InterObjRep* proto) const {
  // An object counts as its own prototype here, so passing the object itself gives 1.
  if (!proto) return 0;
  for (const InterObjRep* o = this; o; o = o->parent_)
    if (o == proto) return 1;
  return 0;
}

int InterObjRep::depth() const {
  int d = 0;
  for (const InterObjRep* o = parent_; o; o = o->parent_) ++d;
  return d;
}

void InterObjRep::forProgeny(void (*fn)(InterObjRep*, void*), void* data) {
  // Walks a copy, because fn may add or remove children. A child that died meanwhile is skipped;
  // fn must leave c itself alive, as its own children are visited next.
  std::vector<InterObjRep*> kids(children_);
  for (InterObjRep* c : kids) {
    if (!StoreObjectIsLive(c)) continue;
    fn(c, data);
    c->forProgeny(fn, data);
  }
}

// Looks at direct embeds only, ignoring case; embeds of embeds are not searched.
InterObjRep* InterObjRep::findEmbed(const char* name) const {
  for (InterObjRep* e : embeds_)
    if (StrEqualNoCase(e->name(), name)) return e;
  return nullptr;
}

void InterObjRep::refuseEmbed(const InterObjRep* child, const char* name) const {
  // Embedding is a tree: no object holds itself, one of its holders, or its own prototype.
  for (const InterObjRep* q = this; q; q = q->container_)
    if (q == child)
      throw StoreException(std::string("The object '") + child->name() +
                           "' cannot be embedded in itself, directly or through others.");
  for (const InterObjRep* q = parent_; q; q = q->parent_)
    if (q == child)
      throw StoreException(std::string("The object '") + child->name() + "' is the prototype of '" +
                           this->name() + "' and cannot be embedded in it.");
  if (name && *name && findEmbed(name))
    throw StoreException(std::string("The name '") + name + "' is already used.");
}

void InterObjRep::addEmbed(InterObjRep* child, const Field* field) {
  UTILS_ASSERT(child);
  if (child->container_ == this) return;
  refuseEmbed(child, child->name());
  // Counted before the old container lets go, since removeEmbed gives up a count that may be the
  // child's last. The refusals come earlier still, so a throw changes nothing.
  child->ref();
  if (child->container_) child->container_->removeEmbed(child);
  if (child->isTopLevel()) ObjectStore::unregisterTopLevel(child);
  ++g_cellLayout;
  embeds_.push_back(child);
  child->container_ = this;
  child->containerField_ = field;
  child->kind_ = kKindEmbedded;
  // A child from another module leaves that one and takes this module's number with index 0. If
  // this object is registered in its module, AddToModule below then enters the child too.
  if (child->module() != module()) {
    ObjectStore::RemoveFromModule(child);
    child->setDescriptor(module(), 0);
  }
  if (isStaticObj() && !child->isStaticObj()) ObjectStore::AddToModule(child, module());
  if (child->native_) child->native_->embedded(this);
  changed();
  if (Announced(this))
    if (StoreApplication* app = Tools()) app->NotifyEmbedAdded();
}

void InterObjRep::removeEmbed(InterObjRep* child) {
  auto it = std::find(embeds_.begin(), embeds_.end(), child);
  if (it == embeds_.end()) return;
  ++g_cellLayout;
  embeds_.erase(it);
  child->container_ = nullptr;
  child->containerField_ = nullptr;
  if (child->kind_ == kKindEmbedded) child->kind_ = kKindPlain;
  if (child->native_) child->native_->unembedded(this);
  // Worked out before the unref. A container being destroyed is neither marked as changed nor
  // announced for each embed it loses.
  bool announce = !isDestroyed() && Announced(this);
  if (!isDestroyed()) changed();
  // Comes after the last use of child, which this may free.
  child->unref();
  if (announce)
    if (StoreApplication* app = Tools()) app->NotifyEmbedRemoved();
}

int InterObjRep::isContainedIn(const InterObjRep* other) const {
  for (const InterObjRep* c = container_; c; c = c->container_)
    if (c == other) return 1;
  return 0;
}

// Takes over the caller's count on native: there is no AddRef here, yet Release is called when it
// is replaced or detached. The back pointer is cleared before that Release, so a native that dies
// in it does not call back into this object.
void InterObjRep::attachNative(IInterObj* native) {
  if (native_ == native) return;
  if (native_) {
    native_->setStoreObj(nullptr);
    native_->Release();
  }
  native_ = native;
  if (native_) native_->setStoreObj(this);
}

// --- values -------------------------------------------------------------------------

const ValueCell* InterObjRep::findCell(const DataField* field) const {
  // The nearest object with a cell of its own wins, so a value set here hides the prototype's;
  // null means that nobody on the chain has one.
  for (const InterObjRep* o = this; o; o = o->parent_)
    if (ValueCell* c = o->ownCell(field)) return c;
  return nullptr;
}

ValueCell* InterObjRep::ownCell(const DataField* field) const {
  if (!values_) return nullptr;
  for (auto& s : values_->cells)
    if (s.field == field) return &s.cell;
  return nullptr;
}

ValueCell* InterObjRep::ownCellAt(const DataField* field, uint32_t& hint) const {
  if (!values_) return nullptr;
  auto& v = values_->cells;
  // The hint is only a guess at the position and is checked against the field before use. A stale
  // one costs a scan: with hint 2 and the field now at 0, the loop finds it and sets the hint to
  // 0. When the field has no cell, the hint is left alone.
  if (hint < v.size() && v[hint].field == field) return &v[hint].cell;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].field == field) {
      hint = (uint32_t)i;
      return &v[i].cell;
    }
  return nullptr;
}

ValueCell& InterObjRep::makeOwnCellAt(const DataField* field, uint32_t& hint) {
  if (ValueCell* c = ownCellAt(field, hint)) return *c;
  ValueCell& c = makeOwnCell(field);
  // No cell existed, so makeOwnCell appended one: with three cells before, the new one is at 3.
  hint = (uint32_t)values_->cells.size() - 1;
  return c;
}

// The reference holds only until another cell is added to or dropped from this object, as the
// vector may then move its cells.
ValueCell& InterObjRep::makeOwnCell(const DataField* field) {
  if (ValueCell* c = ownCell(field)) return *c;
  if (!values_) values_ = new Values;
  ++g_cellLayout;
  values_->cells.push_back(Values::Slot{field, ValueCell()});
  ValueCell& c = values_->cells.back().cell;
  c.init();
  return c;
}

void InterObjRep::dropOwnCell(const DataField* field) {
  if (!values_) return;
  auto& v = values_->cells;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].field == field) {
      ++g_cellLayout;
      v[i].cell.clear();
      v.erase(v.begin() + (long)i);
      return;
    }
}

ArrayData* InterObjRep::ownArray(const ArrayField* field) const {
  if (!values_) return nullptr;
  for (auto& a : values_->arrays)
    if (a.first == field) return a.second;
  return nullptr;
}

void InterObjRep::setOwnArray(const ArrayField* field, ArrayData* data) {
  if (!values_) values_ = new Values;
  for (auto& a : values_->arrays)
    if (a.first == field) {
      // Takes over data. The array it replaces is deleted, unless it is the same one being set
      // again.
      if (a.second != data) delete a.second;
      a.second = data;
      return;
    }
  values_->arrays.push_back({field, data});
}

// Values of src's own fields go to this object's fields of the same names (a copy has
// fields of its own); values of inherited fields keep their fields.
void InterObjRep::copyValuesFrom(const InterObjRep* src) {
  if (!src->values_) return;
  // Yields null when a field of src's own has no namesake here, and the loops below then skip that
  // value.
  auto target = [&](const Field* f) -> const Field* {
    if (f->signature() != src->sig_) return f;
    return sig_->findOwnField(f->name());
  };
  for (const auto& slot : src->values_->cells)
    if (const Field* f = target(slot.field))
      makeOwnCell(static_cast<const DataField*>(f)).copyFrom(slot.cell);
  // Cloned, because each object's Values deletes its own arrays.
  for (const auto& a : src->values_->arrays)
    if (const Field* f = target(a.first)) setOwnArray(static_cast<const ArrayField*>(f), a.second->clone());
}

// Forgets every value kept for field (on this object and all objects: the field is
// going away).
void StoreForgetField(const Field* field) {
  // Releasing a value can destroy objects (which leave the live set, and may be among the
  // ones still to visit) or create them: walk a snapshot, skip objects gone meanwhile,
  // and release what an object held only after its lists are no longer being walked.
  std::vector<InterObjRep*> objects(Live().begin(), Live().end());
  std::vector<ValueCellVar> cells;
  std::vector<ArrayData*> arrays;
  for (InterObjRep* o : objects) {
    if (!Live().count(o)) continue;
    InterObjRep::Values* v = o->values();
    if (!v) continue;
    for (size_t i = 0; i < v->cells.size();)
      if (v->cells[i].field == field) {
        ++g_cellLayout;
        cells.emplace_back();
        // The value is moved out, so erasing the slot on the next line releases nothing while the
        // list is still being walked.
        cells.back().c.moveFrom(v->cells[i].cell);
        v->cells.erase(v->cells.begin() + (long)i);
      } else {
        ++i;
      }
    for (size_t i = 0; i < v->arrays.size();)
      if (v->arrays[i].first == field) {
        arrays.push_back(v->arrays[i].second);
        v->arrays.erase(v->arrays.begin() + (long)i);
      } else {
        ++i;
      }
    cells.clear();
    for (ArrayData* a : arrays) delete a;
    arrays.clear();
  }
}

// --- change marking and end of life -----------------------------------------------------

void InterObjRep::changed() {
  // Reading a text object file does not make the object itself dirty, but its module is still
  // marked below. Objects of the temporary module mark no module.
  if (!TextObjectsLoading::Active()) flags_ |= kFlagDirty;
  unsigned char m = module();
  if (m == ObjectStore::kTempModule) return;
  ObjectStore::MarkModuleDirty(m);
  if (ObjectStore::EditorChanging()) ObjectStore::MarkModuleEdited(m);
}

void InterObjRep::convertToComponent(unsigned char m) {
  // kAllModules stands here for the module now open; an object already registered there is left
  // untouched.
  if (m == ObjectStore::kAllModules) m = ObjectStore::OpenModule();
  if (isStaticObj() && module() == m) return;
  ObjectStore::RemoveFromModule(this);
  ObjectStore::AddToModule(this, m);
}

void InterObjRep::Destroy() {
  if (isDestroyed()) return;
  ref();  // keeps the memory while the links are cut
  // An embedded object's end is its container's loss (DeletedEmbed, from removeEmbed).
  bool announce = !container_ && Announced(this);
  // Set before any link is cut, so that a Destroy reached again from the steps below returns at
  // once.
  flags_ |= kFlagDestroyed;
  markDropped();  // uncounted references read null from now on
  auto& cond = Condemned();
  for (size_t i = 0; i < cond.size(); ++i)
    if (cond[i] == this) {
      // Withdrawn from the waiting list, along with its count, so that DeleteObjects does not meet
      // it again.
      cond.erase(cond.begin() + (long)i);
      unref();  // the condemned list's count
      break;
    }
  if (container_) container_->removeEmbed(this);
  if (isTopLevel()) ObjectStore::unregisterTopLevel(this);
  drop();
  ObjectStore::RemoveFromModule(this);  // may give up the module table's count
  // The object may be freed here. The notice below therefore uses no member, and announce was
  // settled at the start.
  unref();
  if (announce)
    if (StoreApplication* app = Tools()) app->NotifyObjectDestroyed();
}

void InterObjRep::drop() {
  flags_ |= kFlagDestroyed;
  if (StoreApplication::LastRenamedObject() == this) StoreApplication::SetLastRenamedObject(nullptr);
  if (native_) {
    IInterObj* n = native_;
    // Cleared before any native code runs: if the native is deleted below and its destructor calls
    // attachNative(nullptr), that call finds null already there and returns.
    native_ = nullptr;
    try {
      n->destruct();
    } catch (StoreException& e) {
      // A failure in destruct is reported, not passed on, so the embeds and values below are still
      // released.
      StoreApplication::HandleException(e);
    }
    n->setStoreObj(nullptr);
    n->Release();
  }
  std::vector<InterObjRep*> kids;
  // Swapped out, so that embeds_ is already empty while the children are destroyed.
  kids.swap(embeds_);
  struct Dropping {
    // Counted as a depth because drops nest: an embed's own drop goes from 1 to 2 and back, and
    // notices stay off until the outermost ends. The destructor restores it even if a child's end
    // throws.
    Dropping() { ++g_dropping; }
    ~Dropping() { --g_dropping; }
  } dropping;
  for (InterObjRep* c : kids) {
    // Without a container, the child's Destroy does not call removeEmbed here; the container's
    // count is given up by the unref after it.
    c->container_ = nullptr;
    c->Destroy();
    c->unref();
  }
  ++g_cellLayout;
  delete values_;
  values_ = nullptr;
}

void InterObjRep::BeginDestroy() {
  // The flag keeps an object to a single entry, and so to a single extra count, however often it
  // is condemned.
  if (isDestroyed() || (flags_ & kFlagCondemned)) return;
  flags_ |= kFlagCondemned;
  ref();
  Condemned().push_back(this);
}

void InterObjRep::DeleteObjects() {
  while (!Condemned().empty()) {
    std::vector<InterObjRep*> list;
    // Taken as a batch: objects condemned while it runs go into the fresh list and are met in the
    // next round. The count on each entry keeps its pointer valid even if an earlier one has
    // already destroyed it.
    list.swap(Condemned());
    for (InterObjRep* o : list) {
      o->Destroy();
      o->unref();
    }
  }
}

long InterObjRep::LiveObjects() { return (long)Live().size(); }
