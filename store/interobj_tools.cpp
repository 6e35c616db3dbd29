// InterObjRep: extension members of the native side and queries of the developer tools.
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "store/iinterobj.h"
#include "store/interobj.h"
#include "store/field_array.h"
#include "store/objectstore.h"
#include "store/signature.h"
#include "store/storeexcept.h"

int InterObjRep::hasExtProperty(const char* name) const {
  return native_ ? native_->hasExtProperty(name) : 0;
}

int InterObjRep::getExtPropertyCount() const { return native_ ? native_->getExtPropertyCount() : 0; }

void InterObjRep::getExtPropertyName(int i, RWCString& out) const {
  if (native_) native_->getExtPropertyName(i, out);
}

void InterObjRep::getExtMethodList(RWCString& out) const {
  if (native_) native_->getExtMethodList(out);
}

void InterObjRep::getExtMethodProto(const char* name, RWCString& proto, int& resultType) const {
  if (native_) native_->getExtMethodProto(name, proto, resultType);
}

void InterObjRep::getExtEventList(RWCString& out) const {
  if (native_) native_->getExtEventList(out);
}

int InterObjRep::getExtEventProto(const char* name, RWCString& proto, int& resultType) const {
  return native_ ? native_->getExtEventProto(name, proto, resultType) : 0;
}

std::string InterObjRep::getPatternName() const {
  if (name_.empty()) {
    for (const InterObjRep* o = parent_; o; o = o->parent_)
      if (o->hasName()) return o->name_;
    return "Object";
  }
  size_t end = name_.size();
  while (end > 0 && isdigit((unsigned char)name_[end - 1])) --end;
  return end ? name_.substr(0, end) : name_;
}

namespace {

// Hexadecimal digits from p up to stop (at least one, at most max); false on anything else.
bool ReadHex(const char*& p, char stop, int max, uint32_t& out) {
  out = 0;
  int n = 0;
  for (; *p && *p != stop; ++p, ++n) {
    if (n == max || !std::isxdigit((unsigned char)*p)) return false;
    const char c = (char)std::tolower((unsigned char)*p);
    out = out * 16 + (uint32_t)(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return n > 0;
}

// The object in the slot an object's descriptor text "@mm:iiiiii" names (module and
// object index in hexadecimal), or null.
InterObjRep* FromDescriptor(const char* text) {
  const char* p = text + 1;
  uint32_t module = 0, index = 0;
  if (!ReadHex(p, ':', 2, module) || *p != ':') return nullptr;
  ++p;
  if (!ReadHex(p, '\0', 6, index)) return nullptr;
  if (module > 0xFF || !ObjectStore::ValidIndex((unsigned char)module)) return nullptr;
  if ((int)index >= ObjectStore::ModuleSlotCount((unsigned char)module)) return nullptr;
  InterObjRep* obj = ObjectStore::ModuleSlot((unsigned char)module, (int)index);
  return obj && !obj->isDestroyed() ? obj : nullptr;
}

// "(1 To 3, 0 To 2)": the bounds of the elements obj reads (its own, else the nearest
// prototype's), else the declared ones.
std::string ArrayBoundsText(const InterObjRep& obj, const ArrayField* f) {
  std::vector<ArrayBound> bounds;
  for (const InterObjRep* o = &obj; o && bounds.empty(); o = o->parent())
    if (ArrayData* a = o->ownArray(f)) bounds = a->bounds();
  if (bounds.empty())
    for (int i = 0; i < f->dimensions(); ++i) bounds.push_back(f->declaredBound(i));
  std::string t = "(";
  for (size_t i = 0; i < bounds.size(); ++i) {
    if (i) t += ", ";
    t += std::to_string(bounds[i].lower) + " To " + std::to_string(bounds[i].upper);
  }
  return t + ")";
}

}  // namespace

InterObjRep* InterObjRep::isAlias(const char* text) {
  if (!text || !*text) return nullptr;
  if (*text == '@') return FromDescriptor(text);
  return ObjectStore::find(text);
}

int InterObjRep::CanResolve() const {
  const unsigned char m = module();
  if (isDestroyed() || !ObjectStore::ValidIndex(m) || ObjectStore::DeletingModule(m))
    throw ProxyResolveFailed(name_.empty() ? fullName().c_str() : name_.c_str());
  return 1;
}

void InterObjRep::printArgs(std::ostream& out, int level) const {
  if (isDestroyed()) return;
  InterObjRep& self = const_cast<InterObjRep&>(*this);
  int up = 0;
  for (SignatureRep* s = sig_; s && up <= level; s = s->parent(), ++up)
    for (SignatureRep* part = s; part; part = part->getCompBase())
      for (int i = 0; i < part->fieldCount(); ++i) {
        Field* f = part->field(i);
        if (!f->isData() || findField(f->name()) != f) continue;  // overridden further down
        if (f->isArrayData()) {
          out << f->name() << " = " << ArrayBoundsText(*this, static_cast<ArrayField*>(f)) << "\n";
          continue;
        }
        // The value as the text unload writes it (".Name = value"); property procedures
        // (which would run code) and fields with nothing to write are left out.
        RWCString line;
        try {
          if (!f->textValue(self, line)) continue;
        } catch (const StoreException& e) {
          out << f->name() << " = <" << e.why() << ">\n";
          continue;
        }
        const char* text = line.data();
        out << (*text == '.' ? text + 1 : text) << "\n";
      }
}

void InterObjRep::PropagateChangeFunction(void (*fn)(InterObjRep*, void*), void* data) {
  fn(this, data);
  std::vector<InterObjRep*> kids(embeds_);
  for (InterObjRep* e : kids) e->PropagateChangeFunction(fn, data);
}

InterObjRep* InterObjRep::handlerContainer() const {
  return container_ ? container_ : const_cast<InterObjRep*>(this);
}

InterObjRep* InterObjRep::listingOwner() const {
  const InterObjRep* o = this;
  while (o->container_) o = o->container_;
  return const_cast<InterObjRep*>(o);
}
