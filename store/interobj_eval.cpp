// InterObjRep: members, events and evaluation by name.
#include <algorithm>
#include <memory>
#include <string>

#include "interobj_util.h"
#include "store/field.h"
#include "store/field_data.h"
#include "store/groups.h"
#include "store/iinterobj.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/signature.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/value.h"

namespace {

// Takes over an argument list for the length of a call: a list nobody counts goes when
// the call ends; a counted one stays with its holders.
class ArgsHold {
 public:
  explicit ArgsHold(ValueList* l) : l_(l) {
    // A list nobody counts goes from 0 to 1 and is freed on the way back to 0; one with two
    // holders goes from 2 to 3 and back, and stays.
    if (l_) l_->ref();
  }
  ~ArgsHold() {
    if (l_) l_->unref();
  }

 private:
  ValueList* l_;
};

// Brackets a handler's run for the busy watchdog.
class BusySpan {
 public:
  BusySpan() { StoreApplication::SignalBusy(); }
  // Done in the destructor so that the busy state also ends when the handler throws.
  ~BusySpan() { StoreApplication::SignalNotBusy(); }
};

void Annotate(StoreException& e, const InterObjRep* obj, const char* member) {
  // Fills in only what is empty. An exception passing through nested evaluations thus keeps the
  // names from the innermost one, where it arose.
  if (e.objectName().empty() && obj) e.setObjectName(obj->name());
  if (e.memberName().empty() && member) e.setMemberName(member);
}

}  // namespace

// --- members ------------------------------------------------------------------------------

Field* InterObjRep::findField(const char* name) const { return sig_ ? sig_->findField(name) : nullptr; }

int InterObjRep::definesField(const char* name) const { return sig_ && sig_->findOwnField(name) ? 1 : 0; }

// Gives the nearest object on the prototype chain that defines the name itself, beginning with
// this one.
InterObjRep* InterObjRep::findDefiningObject(const char* name) const {
  for (const InterObjRep* o = this; o; o = o->parent_)
    if (o->definesField(name)) return const_cast<InterObjRep*>(o);
  return nullptr;
}

void InterObjRep::addField(Field* field, Value* initial, int flags) {
  // An embedded-object field that comes with a value adopts that object. Without one, an embedded
  // object is made below, unless a module is being loaded.
  if (field && initial && field->isEmbedObjField()) {
    adoptEmbed(static_cast<EmbedObjField*>(field), initial);
    return;
  }
  sig_->addField(field, initial, flags);
  if (field->isEmbedObjField() && !StoreLoadingModule())
    static_cast<EmbedObjField*>(field)->makeEmbedded(*this);
}

void InterObjRep::adoptEmbed(EmbedObjField* field, Value* value) {
  // Frees the field if any check below refuses; the signature takes it over only at addField.
  std::unique_ptr<Field> owned(field);
  ValuePtr hold(value);  // the value is taken over
  const std::string name = field->name();
  InterObj held;
  if (value->type() == kTypeObject) value->get(held);
  InterObjRep* child = held.get();
  if (!child || child->isDestroyed())
    throw StoreException("'" + name + "' can only take a live object as its embedded object.");
  if (child->embeddedIn())
    throw StoreException(std::string("The object '") + child->name() + "' is embedded in '" +
                         child->embeddedIn()->name() + "' already.");
  // Everything addEmbed could refuse is asked first, so that nothing is added on refusal.
  refuseEmbed(child, name.c_str());
  sig_->addField(owned.release(), nullptr, 0);  // a member of that name throws here
  const std::string oldName = child->name_;
  // Renamed before it is embedded, so that the object enters embeds_ under its field's name. If
  // addEmbed throws, the old name comes back and the field is removed again.
  child->name_ = name;
  try {
    addEmbed(child, field);
  } catch (...) {
    child->name_ = oldName;
    sig_->removeField(name.c_str());
    throw;
  }
}

void InterObjRep::removeField(const char* name) {
  // Own fields only: an inherited member is reported as not found and has to be removed on the
  // object that defines it.
  Field* f = sig_->findOwnField(name);
  if (!f) throw NotFound(name);
  // The editors hear of the embedded object's going once its field is gone too: a list
  // rebuilt on the notice would otherwise keep a row over the field freed next.
  StoreApplication::NotifyBatch batch;
  if (f->isEmbedObjField())
    if (InterObjRep* e = static_cast<EmbedObjField*>(f)->embeddedObject(*this)) e->Destroy();
  sig_->removeField(name);
  batch.End();
}

namespace {

// A detached object and what is embedded in it leave their module: a module keeps only
// what it reaches from its named objects.
void LeaveModule(InterObjRep* obj) {
  // Goes through the embeds first, so the deepest objects leave the module before their holders.
  for (int i = 0; i < obj->numEmbeds(); ++i) LeaveModule(obj->embed(i));
  ObjectStore::RemoveFromModule(obj);
}

}  // namespace

InterObjRef InterObjRep::detachEmbedField(const char* name) {
  // Copied, so that it stays readable even if name points into the field removed below.
  const std::string text = name ? name : "";
  Field* f = sig_ ? sig_->findOwnField(text.c_str()) : nullptr;
  if (!f) {
    // An inherited member gets a message naming its owner, apart from the case where no such
    // member exists.
    if (InterObjRep* owner = findDefiningObject(text.c_str()))
      throw StoreException("'" + text + "' belongs to '" + owner->name() + "' and cannot be removed from '" +
                           this->name() + "'.");
    throw NotFound(text.c_str());
  }
  InterObjRep* e = f->isEmbedObjField() ? static_cast<EmbedObjField*>(f)->embeddedObject(*this) : nullptr;
  if (!e || e->embeddedIn() != this) throw StoreException("'" + text + "' holds no embedded object.");
  // Holds the object across removeEmbed, which gives up the container's count, and hands it on to
  // the caller.
  InterObjRef kept(e);
  StoreApplication::NotifyBatch batch;  // as in removeField: the notice after the field
  removeEmbed(e);
  LeaveModule(e);
  sig_->removeField(text.c_str());
  batch.End();
  return kept;
}

// Records two separate positions, among the signature's fields and among the embeds. Parts that
// are not found keep the defaults of EmbedPlace.
InterObjRep::EmbedPlace InterObjRep::embedPlace(const char* name) const {
  EmbedPlace place;
  Field* f = sig_ ? sig_->findOwnField(name) : nullptr;
  if (!f || !f->isEmbedObjField()) return place;
  for (int i = 0; i < sig_->fieldCount(); ++i)
    if (sig_->field(i) == f) place.field = i;
  InterObjRep* e = static_cast<EmbedObjField*>(f)->embeddedObject(*const_cast<InterObjRep*>(this));
  for (size_t i = 0; e && i < embeds_.size(); ++i)
    if (embeds_[i] == e) place.embed = (int)i;
  return place;
}

void InterObjRep::restoreEmbedPlace(const char* name, const EmbedPlace& place) {
  Field* f = sig_ ? sig_->findOwnField(name) : nullptr;
  if (!f || !f->isEmbedObjField()) return;
  if (place.field >= 0) sig_->moveField(name, place.field);
  InterObjRep* e = static_cast<EmbedObjField*>(f)->embeddedObject(*this);
  auto it = std::find(embeds_.begin(), embeds_.end(), e);
  if (place.embed < 0 || it == embeds_.end()) return;
  ++g_cellLayout;
  embeds_.erase(it);
  // The entry only moves within the list, so no count changes. The position is cut to the list's
  // length after the erase: with three others left, a recorded 5 inserts at 3, the end.
  embeds_.insert(embeds_.begin() + (long)std::min((size_t)place.embed, embeds_.size()), e);
}

void InterObjRep::renameField(const char* oldName, const char* newName) {
  sig_->renameField(oldName, newName);
}

int InterObjRep::canAddMember(const char* name) const {
  if (!name || !*name) return 0;
  // A name is free if nobody on the chain has it, or if it is an inherited method, which may be
  // overridden. Own members and inherited data refuse it.
  return findField(name) == nullptr || (findField(name)->isMethod() && !definesField(name));
}

int InterObjRep::canDeleteMember(const char* name) const {
  Field* f = sig_->findOwnField(name);
  // Inherited members and compiled fields cannot be deleted.
  return f && !f->isCompiled();
}

void InterObjRep::addEventDef(EventDef* def) { sig_->addEventDef(def); }

EventDef* InterObjRep::findEventDef(const char* name, InterObjRep** owner) const {
  SignatureRep* holder = nullptr;
  EventDef* e = sig_->findEventDef(name, &holder);
  // The event may sit in a nested signature, so the loop climbs to the outermost one and reports
  // its object; null when there is none.
  if (owner) {
    while (holder && holder->owner()) holder = holder->owner();
    *owner = holder ? holder->protoObject() : nullptr;
  }
  return e;
}

void InterObjRep::removeEventDef(const char* name) {
  if (!sig_->removeEventDef(name)) throw NotFound(name);
}

int InterObjRep::getLocalEventCount() const { return sig_->eventCount(); }

// --- events -------------------------------------------------------------------------------

std::string InterObjRep::constructEventName(const char* gadget, const char* event) {
  // "OK" and "Click" give "OK_Click"; a null part counts as empty.
  return std::string(gadget ? gadget : "") + "_" + (event ? event : "");
}

MethodField* InterObjRep::findEventHandler(const char* event, InterObjRep** where) const {
  // Containers come first, from the nearest outward, then the object's own method. For Click on a
  // button OK in Panel in Form, the order is OK_Click on Panel, OK_Click on Form, then Click on
  // OK. An unnamed object goes straight to its own method.
  if (hasName()) {
    std::string handler = constructEventName(name(), event);
    for (InterObjRep* c = container_; c; c = c->container_) {
      Field* f = c->findField(handler.c_str());
      if (f && f->isMethod()) {
        if (where) *where = c;
        return static_cast<MethodField*>(f);
      }
    }
  }
  Field* f = findField(event);
  if (f && f->isMethod()) {
    if (where) *where = const_cast<InterObjRep*>(this);
    return static_cast<MethodField*>(f);
  }
  if (where) *where = nullptr;
  return nullptr;
}

namespace {
// Runs the handler m on where with args; the handler's value, or null.
Value* RunHandler(MethodField* m, InterObjRep* where, ValueList* args) {
  Faultp<InterObjRep> keep(where);
  BusySpan busy;
  // A handler removed while it runs is deleted as the run ends: its name is taken now.
  const std::string name = m->name();
  try {
    return m->invoke(*where, args, 0);
  } catch (StoreException& e) {
    Annotate(e, where, name.c_str());
    throw;
  }
}
}  // namespace

int InterObjRep::evalIEvent(const char* event, ValueList* args, int flag) {
  ArgsHold hold(args);
  InterObjRep* where = nullptr;
  MethodField* m = findEventHandler(event, &where);
  // The native object is asked only when flag is set and no handler was found. The object it names
  // is searched for the plain event name, without a gadget prefix.
  if (!m && flag && native_) {
    InterObjRep* w = nullptr;
    if (native_->extFindEventHandler(event, w) && w) {
      Field* f = w->findField(event);
      if (f && f->isMethod()) {
        m = static_cast<MethodField*>(f);
        where = w;
      }
    }
  }
  if (!m) return 0;
  // The handler's value is not wanted here, so its count is given up. The return value says that a
  // handler ran, whatever it answered.
  if (Value* result = RunHandler(m, where, args)) result->unref();
  return 1;
}

int InterObjRep::evalIEvent_NoThrow(const char* event, ValueList* args, int flag) {
  try {
    return evalIEvent(event, args, flag);
  } catch (StoreException& e) {
    StoreApplication::HandleException(e);
    // A failed handler and a missing one both give 0; the failure itself goes to HandleException.
    return 0;
  }
}

int InterObjRep::evalIEvent_Return(const char* event, ValueList* args, Value*& result) {
  result = nullptr;
  ArgsHold hold(args);
  InterObjRep* where = nullptr;
  MethodField* m = findEventHandler(event, &where);
  if (!m) return 0;
  // The caller takes over this value and its count. It may be null although 1 is returned, when
  // the handler gave no value.
  result = RunHandler(m, where, args);
  return 1;
}

// --- evaluation by name -------------------------------------------------------------------

Value* InterObjRep::evalIMember(const char* name, const ValueList* args, int* found, int flags) {
  Faultp<InterObjRep> keep(this);
  Field* f = findField(name);
  if (f) {
    if (found) *found = 1;
    try {
      if (f->isMethod())
        return static_cast<MethodField*>(f)->invoke(*this, const_cast<ValueList*>(args), flags);
      return f->evaluate(*this, args);
    } catch (StoreException& e) {
      Annotate(e, this, name);
      throw;
    }
  }
  // The native object answers only for names the signature does not know, so a field hides a
  // native member of the same name.
  if (!(flags & kEvalNoExt) && native_) {
    int fnd = 0;
    Value* v = native_->eval(name, kEvalCall, args, &fnd);
    if (fnd) {
      if (found) *found = 1;
      return v;
    }
  }
  if (found) *found = 0;
  // A miss stays silent if the caller passed found or asked for quiet; otherwise it throws
  // NotFound.
  if (found || (flags & kEvalQuiet)) return nullptr;
  NotFound e(name);
  Annotate(e, this, name);
  throw e;
}

Value* InterObjRep::evalIMember(const char* name, long arg, int* found, int flags) {
  ValueList* l = new ValueList;
  // Held before the argument is pushed, so the list is released on return and on a throw alike.
  ArgsHold hold(l);
  l->ppush(new DirectValue<long, kTypeLong>(arg));
  return evalIMember(name, l, found, flags);
}

Value* InterObjRep::eval(const char* name, unsigned char kind, const ValueList* args, SignatureRep* sig,
                         int* found) {
  Faultp<InterObjRep> keep(this);
  // A given sig replaces the usual lookup, while the member found still runs on this object.
  Field* f = sig ? sig->findField(name) : findField(name);
  if (!f) {
    int fnd = 0;
    // Unlike evalIMember, a miss here does not throw: null comes back, and only found tells it
    // from a null value.
    Value* v = native_ ? native_->eval(name, kind, args, &fnd) : nullptr;
    if (found) *found = fnd;
    return v;
  }
  if (found) *found = 1;
  try {
    if (kind == kEvalSet) {
      // The nearest access list on the prototype chain decides alone, and those further up are not
      // asked. With none on the chain, the assignment goes ahead.
      for (const InterObjRep* o = this; o; o = o->parent_)
        if (o->acl_) {
          if (!o->acl_->allows(this, f, 1)) throw AccessDenied(name);
          break;
        }
      if (!args || args->entries() == 0)
        throw StoreException(std::string("No value to assign to '") + name + "'.");
      int n = args->entries();
      ValueList idx;
      // The last argument is the value and those before it are indexes: (2, 5, "x") assigns "x" at
      // 2, 5, and a single argument leaves idx empty.
      for (int i = 0; i + 1 < n; ++i) idx.ppush((*args)[i]);
      f->assign(*this, &idx, *(*args)[n - 1]);
      return nullptr;
    }
    if (f->isMethod()) return static_cast<MethodField*>(f)->invoke(*this, const_cast<ValueList*>(args), 0);
    return f->evaluate(*this, args);
  } catch (StoreException& e) {
    Annotate(e, this, name);
    throw;
  }
}

void InterObjRep::deepDataMemberSet(const char* name, const Value& v) {
  Field* f = findField(name);
  // The field may be inherited, but it must hold data; a method of that name counts as not found.
  if (!f || !f->isData()) throw NotFound(name);
  static_cast<DataField*>(f)->set(*this, v);
}
