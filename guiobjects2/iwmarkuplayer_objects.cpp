// Whole drawing objects in the markup layer's block: class, own block, data values.
#include "iwmarkuplayer_objects.h"

#include <set>
#include <string>
#include <vector>

#include "guiobjects2/igdiobject.h"
#include "olecls/oclstream.h"
#include "store/field.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/signature.h"
#include "store/storeexcept.h"
#include "store/valuecell.h"
#include "utils/xexception.h"

namespace markup {

namespace {

// Whether a value is one WriteCell keeps.
bool Kept(const ValueCell& c) {
  switch (c.type) {
    case kTypeShort:
    case kTypeLong:
    case kTypeFloat:
    case kTypeDouble:
    case kTypeCurrency:
    case kTypeString:
      return true;
    case kTypeObject:  // Nothing, or an object found again by its name
      return !c.obj.rep || !c.obj.rep->fullName().empty();
    default:
      return false;
  }
}

void WriteCell(OCLStream& s, const ValueCell& c) {
  s.write(UCHAR(c.type));
  switch (c.type) {
    case kTypeShort:
      s.write(USHORT(c.s));
      break;
    case kTypeLong:
      s.write(ULONG(c.l));
      break;
    case kTypeFloat:
      s.write(c.f);
      break;
    case kTypeDouble:
      s.write(c.d);
      break;
    case kTypeCurrency:
      s.write(ULONG(uint64_t(c.cy)));
      s.write(ULONG(uint64_t(c.cy) >> 32));
      break;
    case kTypeString:
      s.write(ULONG(c.textLength()));
      s.write(c.text(), ULONG(c.textLength()));
      break;
    case kTypeObject:
      Faultp<InterObjRep>(c.obj.rep).write(s);
      break;
  }
}

// Reads one value into c (initialised by the caller); false for a type WriteCell never
// writes.
bool ReadCell(OCLStream& s, ValueCell& c, unsigned char m) {
  UCHAR type = 0;
  s.read(&type);
  switch (type) {
    case kTypeShort: {
      USHORT v = 0;
      s.read(&v);
      c.setShort(int16_t(v));
      return true;
    }
    case kTypeLong: {
      ULONG v = 0;
      s.read(&v);
      c.setLong(int32_t(v));
      return true;
    }
    case kTypeFloat: {
      float v = 0;
      s.read(&v);
      c.setFloat(v);
      return true;
    }
    case kTypeDouble: {
      double v = 0;
      s.read(&v);
      c.setDouble(v);
      return true;
    }
    case kTypeCurrency: {
      ULONG low = 0, high = 0;
      s.read(&low);
      s.read(&high);
      Currency v;
      v.raw = int64_t((uint64_t(high) << 32) | low);
      c.setCurrency(v);
      return true;
    }
    case kTypeString: {
      ULONG n = 0;
      s.read(&n);
      s.checkCount(n, 1, "a text");
      std::string text(n, '\0');
      if (n) s.read(&text[0], n);
      c.setString(ValStringRep::Make(text.data(), text.size()));
      return true;
    }
    case kTypeObject: {
      Faultp<InterObjRep> ref;
      ref.read(s, m);
      c.setObject(ref.get());
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

void WriteWhole(OCLStream& s, InterObjRep* obj) {
  s.write(UCHAR(kWholeObject));
  Faultp<InterObjRep>(obj->parent()).write(s);
  obj->ROCDataPtr(0)->PO_Save(s.stream(), 0);
  // The nearest declaration of a name is the one the object's value belongs to.
  std::vector<std::pair<const char*, const ValueCell*>> values;
  std::set<std::string> seen;
  for (SignatureRep* sig = obj->signature(); sig; sig = sig->parent())
    for (int i = 0; i < sig->fieldCount(); ++i) {
      Field* f = sig->field(i);
      if (!f->isData() || f->isArrayData() || !seen.insert(f->name()).second) continue;
      const ValueCell* c = obj->ownCell(static_cast<DataField*>(f));
      if (c && Kept(*c)) values.emplace_back(f->name(), c);
    }
  s.write(ULONG(values.size()));
  for (const auto& v : values) {
    s.write(v.first);
    WriteCell(s, *v.second);
  }
}

Faultp<InterObjRep> ReadWhole(OCLStream& s, unsigned char m, const char* layerClass) {
  Faultp<InterObjRep> made;
  try {
    Faultp<InterObjRep> cls;
    cls.read(s, m);
    if (cls.isNull() || !cls->canBeTreatedAs(IGdiObject::PO_GetObject()))
      throw ObjectLoadFailed(layerClass);
    // Made as the layer's tracking makes one, then placed as AddObject places it.
    made = PrimInterObj(cls.get(), ObjectStore::kTempModule, 1);
    IGdiObject* native = made.get() ? IGdiObject::Native(made.get()) : nullptr;
    if (!native) throw ObjectLoadFailed(layerClass);
    native->PO_Load(s.stream());
    ULONG count = 0;
    s.read(&count);
    s.checkCount(count, 2, "a value count");
    for (ULONG i = 0; i < count; ++i) {
      char* name = nullptr;
      s.read(&name);
      std::string field = name ? name : "";
      delete[] name;
      ValueCell c;
      c.init();
      bool ok = ReadCell(s, c, m);
      Field* f = ok ? made->findField(field.c_str()) : nullptr;
      if (f && f->isData() && !f->isArrayData()) made->makeOwnCell(static_cast<DataField*>(f)).copyFrom(c);
      c.clear();
      if (!ok) throw ObjectLoadFailed(layerClass);
    }
    if (m != ObjectStore::kTempModule) {
      made->convertToComponent(m);
      native->attach(m);
    }
  } catch (const ObjectLoadFailed&) {
    if (made.get()) made->Destroy();
    throw;
  } catch (const XAssert&) {
    if (made.get()) made->Destroy();
    throw;  // a program error stays one
  } catch (const XException&) {  // the store's and the stream's failures
    if (made.get()) made->Destroy();
    throw ObjectLoadFailed(layerClass);
  }
  return made;
}

}  // namespace markup
