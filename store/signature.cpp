// SignatureRep: own fields and events of an object, with the collision rules.
#include "store/signature.h"

#include <algorithm>

#include "interobj_util.h"
#include "interp.h"
#include "store/field.h"
#include "store/interobj.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/value.h"

uint32_t g_generation = 1;

namespace {
// Fields taken out of their signature while Basic code ran: a frame of the procedure, or
// a caller that found the field and is evaluating its arguments, may still use its code.
std::vector<Field*> g_retired;
}  // namespace

void StoreRetireField(Field* field) {
  if (!g_frameTop) {
    delete field;
    return;
  }
  try {
    g_retired.push_back(field);
  } catch (...) {
    // No memory to keep it: leaked rather than freed under a running frame.
  }
}

void StoreFreeRetiredFields() {
  if (g_retired.empty() || g_frameTop) return;
  // Deleting a procedure releases its statics, which may run Basic code that retires
  // fields again: those wait for the next time the stack empties.
  std::vector<Field*> gone;
  gone.swap(g_retired);
  for (Field* f : gone) delete f;
}

uint32_t SignatureRep::Generation() { return g_generation; }
void SignatureRep::BumpGeneration() { ++g_generation; }

SignatureRep::SignatureRep(InterObjRep* obj) : obj_(obj) {}

// Runs when the object is freed: its descendants (which count it) are gone, so no other
// object keeps values for these fields.
SignatureRep::~SignatureRep() {
  BumpGeneration();
  for (Field* f : fields_) delete f;
  for (EventDef* e : events_) delete e;
  delete compBase_;
}

SignatureRep* SignatureRep::parent() const {
  if (owner_) return nullptr;
  InterObjRep* p = obj_ ? obj_->parent() : nullptr;
  return p ? p->signature() : nullptr;
}

SignatureRep* SignatureRep::makeCompBase() {
  if (!compBase_) {
    compBase_ = new SignatureRep(obj_);
    compBase_->owner_ = this;
  }
  return compBase_;
}

namespace {
// Case-insensitive as StrEqualNoCase: only ASCII letters fold.
uint32_t NameHash(const char* s) {
  uint32_t h = 2166136261u;
  for (; s && *s; ++s) {
    unsigned char c = (unsigned char)*s;
    if (c >= 'A' && c <= 'Z') c = (unsigned char)(c + 32);
    h = (h ^ c) * 16777619u;
  }
  return h;
}
}  // namespace

// Linear probing in a power-of-two table kept at most half full.
void SignatureRep::indexInsert(size_t pos) const {
  const size_t mask = index_.size() - 1;
  size_t i = NameHash(fields_[pos]->name()) & mask;
  while (index_[i] >= 0) i = (i + 1) & mask;
  index_[i] = (int32_t)pos;
}

Field* SignatureRep::ownByName(const char* name) const {
  if (fields_.size() < kIndexFrom) {
    for (Field* f : fields_)
      if (StrEqualNoCase(f->name(), name)) return f;
    return nullptr;
  }
  if (index_.empty()) {
    size_t n = 64;
    while (n < fields_.size() * 2) n *= 2;
    index_.assign(n, -1);
    for (size_t i = 0; i < fields_.size(); ++i) indexInsert(i);
  }
  const size_t mask = index_.size() - 1;
  for (size_t i = NameHash(name) & mask; index_[i] >= 0; i = (i + 1) & mask) {
    Field* f = fields_[(size_t)index_[i]];
    if (StrEqualNoCase(f->name(), name)) return f;
  }
  return nullptr;
}

Field* SignatureRep::findOwnField(const char* name) const {
  if (Field* f = ownByName(name)) return f;
  return compBase_ ? compBase_->findOwnField(name) : nullptr;
}

Field* SignatureRep::findField(const char* name) const {
  for (const SignatureRep* s = this; s; s = s->parent())
    if (Field* f = s->findOwnField(name)) return f;
  return nullptr;
}

void SignatureRep::checkCollision(const Field* field, const char* name) const {
  Field* same = ownByName(name);
  if (same && same != field) throw CollisionOnSelf(name);
  if (field->isCompiled()) return;  // compiled members shadow inherited ones
  Field* inherited = compBase_ ? compBase_->findOwnField(name) : nullptr;
  if (!inherited && parent()) inherited = parent()->findField(name);
  if (!inherited || inherited == field) return;
  if (field->isMethod() && inherited->isMethod()) return;  // an override
  if (field->isData() && inherited->isMethod()) throw DataMethodCollision(name);
  if (field->isMethod() && inherited->isData()) throw MethodDataCollision(name);
  if (field->typeCode() == inherited->typeCode() &&
      StrEqualNoCase(field->className(), inherited->className()))
    throw MatchingFieldCollision(name);
  throw CollisionOnParent(name);
}

// A Basic method and a compiled one of the same name on a class's own signature: the
// compiled one lives in the compiled base part, so that the Basic one (found first)
// redefines it whichever came first (a text module adds the Basic one after the class
// defined its members; a module file's prototype has it before). Answers whether field
// went into the base part.
bool SignatureRep::separateRedefinition(Field* field) {
  if (owner_ || !field->isMethod()) return false;
  Field* same = ownByName(field->name());
  if (!same || !same->isMethod() || same->isCompiled() == field->isCompiled()) return false;
  bool made = !compBase_;
  SignatureRep* base = makeCompBase();
  if (made) base->setCompFieldsDefined(compDefined_);
  Field* compiled = field->isCompiled() ? field : same;
  if (compiled == same) {
    fields_.erase(std::find(fields_.begin(), fields_.end(), same));
    dropIndex();
  }
  compiled->sig_ = base;
  base->fields_.insert(base->fields_.begin(), compiled);  // before a base class's own
  base->dropIndex();
  BumpGeneration();
  return compiled == field;
}

void SignatureRep::addField(Field* field, Value* value, int) {
  UTILS_ASSERT(field);
  ValuePtr hold(value);  // the value is taken over
  try {
    if (separateRedefinition(field)) return;
    checkCollision(field, field->name());
  } catch (...) {
    delete field;
    throw;
  }
  field->sig_ = this;
  fields_.push_back(field);
  if (!index_.empty()) {
    if (fields_.size() * 2 > index_.size())
      dropIndex();  // rebuilt larger on the next lookup
    else
      indexInsert(fields_.size() - 1);
  }
  BumpGeneration();
  if (value && obj_ && field->isData()) {
    try {
      static_cast<DataField*>(field)->set(*obj_, *value);
    } catch (...) {
      // A value the field cannot take refuses the field: nothing stays added.
      fields_.pop_back();
      dropIndex();
      BumpGeneration();
      StoreForgetField(field);
      delete field;
      throw;
    }
  }
  if (obj_ && !obj_->isDestroyed()) obj_->changed();
}

bool SignatureRep::removeField(const char* name) {
  Field* named = ownByName(name);
  for (size_t i = 0; named && i < fields_.size(); ++i)
    if (fields_[i] == named) {
      Field* f = fields_[i];
      fields_.erase(fields_.begin() + (long)i);
      dropIndex();
      BumpGeneration();
      StoreForgetField(f);
      bool property = f->isData() && !f->isEmbedObjField();
      StoreRetireField(f);
      if (obj_ && !obj_->isDestroyed()) {
        obj_->changed();
        if (property)
          if (StoreApplication* app = StoreApplication::App()) app->NotifyPropertyRemoved();
      }
      return true;
    }
  return false;
}

bool SignatureRep::moveField(const char* name, int index) {
  Field* named = ownByName(name);
  auto it = std::find(fields_.begin(), fields_.end(), named);
  if (!named || it == fields_.end()) return false;
  fields_.erase(it);
  const size_t at = index < 0 ? 0 : std::min((size_t)index, fields_.size());
  fields_.insert(fields_.begin() + (long)at, named);
  dropIndex();
  BumpGeneration();
  return true;
}

void SignatureRep::renameField(const char* oldName, const char* newName) {
  Field* f = ownByName(oldName);
  if (!f) throw NotFound(oldName);
  checkCollision(f, newName);
  f->rename(newName);
  dropIndex();
  BumpGeneration();
  if (obj_) obj_->changed();
}

void SignatureRep::addEventDef(EventDef* def) {
  UTILS_ASSERT(def);
  if (findOwnEventDef(def->name())) {
    std::string n = def->name();
    delete def;
    throw CollisionOnSelf(n.c_str());
  }
  def->sig_ = this;
  events_.push_back(def);
  if (obj_) obj_->changed();
}

EventDef* SignatureRep::findOwnEventDef(const char* name) const {
  for (EventDef* e : events_)
    if (StrEqualNoCase(e->name(), name)) return e;
  return compBase_ ? compBase_->findOwnEventDef(name) : nullptr;
}

EventDef* SignatureRep::findEventDef(const char* name, SignatureRep** owner) const {
  for (const SignatureRep* s = this; s; s = s->parent())
    if (EventDef* e = s->findOwnEventDef(name)) {
      if (owner) *owner = e->signature();
      return e;
    }
  if (owner) *owner = nullptr;
  return nullptr;
}

bool SignatureRep::removeEventDef(const char* name) {
  for (size_t i = 0; i < events_.size(); ++i)
    if (StrEqualNoCase(events_[i]->name(), name)) {
      delete events_[i];
      events_.erase(events_.begin() + (long)i);
      if (obj_) obj_->changed();
      return true;
    }
  return false;
}
