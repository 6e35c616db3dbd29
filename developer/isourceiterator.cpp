// ISourceIterator: the published "SourceIterator": the member walk, the search and the
// listings.
#include "developer/isourceiterator.h"

#include "developer/dllinstance.h"
#include "developer/eventdialog.h"
#include "developer/imethodeditor.h"
#include "developer/methodfielditerator.h"
#include "store/field.h"
#include "store/interobjiter.h"
#include "store/objectstore.h"
#include "store/podefine.h"
#include "store/signature.h"
#include "store/types.h"
#include "store/valstring.h"

// Steps through the members of one object, searches the current member's source by regular
// expression and lists the object's own properties and events. A caller sets CurObject, calls
// NextMethod until it answers 0, and calls NextHit for each member. Most entry points call
// Validate first, since the object or its members may have gone since the last call. A hit leaves
// HitStart at its own beginning, so the caller must move HitStart past it to find the next one.
Faultp<InterObjRep>* ISourceIterator::PO_Object = nullptr;
const POClassRow& ISourceIterator::PO_Row() { return DllInstance::Row(kOvdevSourceIterator); }

ISourceIterator::ISourceIterator(IUnknown* outer) : POClass(outer), regexp_(""), patternStatus_(0) {
  // The status is taken whenever the expression is set, and imNextHit goes by this kept copy.
  patternStatus_ = regexp_.status();
}

ISourceIterator::~ISourceIterator() = default;

void ISourceIterator::PO_DeclareFields(SignatureRep& sig) {
  PO_Property(sig, "CurObject", kTypeObject, &ISourceIterator::pdSetCurObject, &ISourceIterator::pdGetCurObject);
  PO_Property(sig, "CurMethod", kTypeString, &ISourceIterator::pdSetCurMethod, &ISourceIterator::pdGetCurMethod);
  PO_Property(sig, "HitStart", kTypeLong, &ISourceIterator::pdSetHitStart, &ISourceIterator::pdGetHitStart);
  PO_Property(sig, "HitLine", kTypeLong, nullptr, &ISourceIterator::pdGetHitLine);
  PO_Property(sig, "HitLength", kTypeLong, nullptr, &ISourceIterator::pdGetHitLength);
  PO_Property(sig, "HitLineText", kTypeString, nullptr, &ISourceIterator::pdGetHitLineText);
  PO_Property(sig, "SearchPattern", kTypeString, &ISourceIterator::pdSetSearchPattern,
              &ISourceIterator::pdGetSearchPattern);
  PO_EnumProperty(sig, "RegExpValid", "Boolean", nullptr, &ISourceIterator::pdGetRegExpValid);
  PO_Method(sig, "Function NextMethod() As Integer", &ISourceIterator::imNextMethod);
  PO_Method(sig, "Function NextHit() As Integer", &ISourceIterator::imNextHit);
  PO_Method(sig, "Function GetMethodSource() As String", &ISourceIterator::imGetMethodSource);
  PO_Method(sig, "Function GetPropertyList() As String", &ISourceIterator::imGetPropertyList);
  PO_Method(sig, "Function GetEventList() As String", &ISourceIterator::imGetEventList);
}

// ---- the walk ----

void ISourceIterator::DropWalk() {
  // Forgets the object along with the walk; the hit fields stay as they are.
  obj_.clear();
  walk_.reset();
  walked_ = 0;
  cur_ = nullptr;
  curName_.clear();
}

// cur_ is only compared here, never followed: the field it pointed at may be gone.
void ISourceIterator::Validate() {
  if (!obj_.raw()) return;
  InterObjRep* obj = obj_.get();
  // get() can give null even though raw() did not, so both results are tested.
  if (!obj || obj->isDestroyed()) {
    DropWalk();
    return;
  }
  // If the name now leads to another field or to none, the current member was removed, replaced or
  // hidden, and the whole walk is dropped.
  if (cur_ && obj->findField(curName_.c_str()) != cur_) DropWalk();
}

void ISourceIterator::RestartWalk() {
  // Needs obj_ to be set. The generation noted next lets Advance see that signatures have changed
  // since this snapshot.
  walk_.reset(new MethodFieldIterator(obj_->signature(), 1));
  walkGeneration_ = SignatureRep::Generation();
  walked_ = 0;
  cur_ = nullptr;
  curName_.clear();
}

Field* ISourceIterator::Advance() {
  if (!walk_) return nullptr;
  if (SignatureRep::Generation() != walkGeneration_) {
    // The snapshot may hold fields that are gone: take a new one and find the place
    // again, after the current member or after as many members as were passed.
    Field* at = cur_;
    // RestartWalk resets the count, member and name, so they are saved first; the last two are put
    // back at the end.
    int passed = walked_;
    std::string name = curName_;
    RestartWalk();
    bool found = false;
    if (at)
      while ((*walk_)()) {
        ++walked_;
        // Compares addresses and never follows at, which may point to a field that is gone.
        if (walk_->field() == at) {
          found = true;
          break;
        }
      }
    if (!found) {
      // The failed search has used up the walk, so it starts over and goes by count: if five
      // members were passed, five are skipped and the sixth comes next.
      RestartWalk();
      while (walked_ < passed && (*walk_)()) ++walked_;
    }
    cur_ = at;
    curName_ = name;
  }
  if (!(*walk_)()) return nullptr;
  // Counts hidden members too, because the callers filter them out only afterwards.
  ++walked_;
  return walk_->field();
}

void ISourceIterator::ClearHit() {
  hitStart_ = 0;
  hitLength_ = -1;
  // Lines count from 0, so -1 is needed to mean no hit.
  hitLine_ = -1;
  hitLineText_.clear();
}

InterObjRep* ISourceIterator::pdGetCurObject() {
  Validate();
  return obj_.get();
}

void ISourceIterator::pdSetCurObject(InterObjRep* obj) {
  if (!obj) {
    DropWalk();
    return;
  }
  obj_ = obj;
  RestartWalk();
  ClearHit();
}

ValStringRep* ISourceIterator::pdGetCurMethod() {
  Validate();
  return new ValStringRep(cur_ ? curName_ : std::string());
}

// A null text is the empty name, which no member has.
void ISourceIterator::pdSetCurMethod(const char* name) {
  Validate();
  if (!obj_.get()) return;
  const std::string wanted = name ? name : "";
  // Starts from the top, so a member before the present place is found as well.
  RestartWalk();
  ClearHit();
  InterObjRep* obj = obj_.get();
  while (Field* f = Advance()) {
    // A field of the right name still does not count when findField gives another one for that
    // name.
    if (wanted != f->name() || obj->findField(f->name()) != f) continue;
    // The walk now stands just after this member, so NextMethod goes on from here.
    cur_ = f;
    curName_ = f->name();
    return;
  }
  // An unknown name leaves no current member and the walk at its beginning.
  RestartWalk();
}

short ISourceIterator::imNextMethod() {
  Validate();
  if (!obj_.get()) return 0;
  ClearHit();
  InterObjRep* obj = obj_.get();
  while (Field* f = Advance()) {
    if (obj->findField(f->name()) != f) continue;  // hidden by a member of that name found first
    cur_ = f;
    curName_ = f->name();
    return -1;
  }
  // At the end there is no current member, so a search or a source request finds nothing.
  cur_ = nullptr;
  curName_.clear();
  return 0;
}

// ---- the search ----

bool ISourceIterator::MemberSource(std::string& source) const {
  source.clear();
  InterObjRep* obj = obj_.get();
  if (!obj || !cur_) return false;
  // The text comes from the published MethodEditor object, which must exist: its absence is an
  // assertion and not a failed search.
  InterObjRep* found = ObjectStore::find("MethodEditor");
  if (!found) utilsAssert("found", __FILE__, __LINE__);
  IMethodEditor* editor = IMethodEditor::Native(found);
  if (!editor) utilsAssert("iMethodEditor", __FILE__, __LINE__);
  int fromWindow = 0;
  return editor->MemberSource(obj, curName_.c_str(), source, fromWindow);
}

void ISourceIterator::pdSetHitStart(long start) {
  if (start == hitStart_) return;
  // ClearHit sets the start to 0, so the new value has to be stored after it.
  ClearHit();
  hitStart_ = start;
}

ValStringRep* ISourceIterator::pdGetHitLineText() { return new ValStringRep(hitLineText_); }

ValStringRep* ISourceIterator::pdGetSearchPattern() { return new ValStringRep(pattern_.data(), pattern_.length()); }

void ISourceIterator::pdSetSearchPattern(const char* text) {
  pattern_ = RWCString(text ? text : "");
  regexp_ = pattern_;
  patternStatus_ = regexp_.status();
  ClearHit();
}

short ISourceIterator::imNextHit() {
  Validate();
  if (!obj_.get() || !cur_) return 0;
  std::string source;
  if (!MemberSource(source) || pattern_.isNull() || patternStatus_ != RWCRegexp::OK) return 0;
  // Cleared by hand and not by ClearHit, which would lose the start the search needs.
  hitLength_ = -1;
  hitLine_ = -1;
  hitLineText_.clear();
  // A start equal to the length is allowed and searches an empty rest.
  if (hitStart_ < 0 || size_t(hitStart_) > source.size()) return 0;
  const RWCString text(source.data(), source.size());
  size_t length = 0;
  const size_t at = regexp_.index(text, &length, size_t(hitStart_));
  // An empty match, as x* can give, counts as no hit.
  if (at == RW_NPOS || length == 0) return 0;
  hitStart_ = long(at);
  hitLength_ = long(length);
  long line = 0;
  size_t lineStart = 0;
  for (size_t i = 0; i < at; ++i)
    if (source[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  hitLine_ = line;
  size_t lineEnd = source.find('\n', at);
  if (lineEnd == std::string::npos)
    lineEnd = source.size();
  else if (lineEnd > lineStart && source[lineEnd - 1] == '\r')
    --lineEnd;
  hitLineText_ = source.substr(lineStart, lineEnd - lineStart);
  return -1;
}

ValStringRep* ISourceIterator::imGetMethodSource() {
  Validate();
  std::string source;
  // A failure leaves source empty, so the answer is then an empty text.
  MemberSource(source);
  return new ValStringRep(source);
}

// ---- the listings ----

ValStringRep* ISourceIterator::imGetPropertyList() {
  Validate();
  std::string list;
  InterObjRep* obj = obj_.get();
  // For a clone the list stays empty.
  if (obj && !(obj->flags() & InterObjRep::kFlagClone)) {
    SignatureRep* own = obj->signature();
    for (SignatureFieldIterator it(own); Field* f = it();) {
      // Inherited fields are skipped one by one, so own fields may come anywhere in the iteration.
      if (!f->isData() || f->signature() != own) continue;
      RWCString text = static_cast<DataField*>(f)->declarationText(obj);
      list.append(text.data(), text.length());
      list += "\r\n";
    }
  }
  return new ValStringRep(list);
}

ValStringRep* ISourceIterator::imGetEventList() {
  Validate();
  std::string list;
  InterObjRep* obj = obj_.get();
  if (obj && !(obj->flags() & InterObjRep::kFlagClone)) {
    SignatureRep* own = obj->signature();
    for (EventDefIterator it(own, 1); EventDef* e = it();) {
      // Stops at the first event of another signature, which relies on the iterator giving the
      // object's own events first.
      if (e->signature() != own) break;
      // The event dialog's line: an event with a value ends in " As <type>".
      list += "Event " + TEventDialog::Declaration(*e) + "\r\n";
    }
  }
  return new ValStringRep(list);
}
