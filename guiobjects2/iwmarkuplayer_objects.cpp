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
#include "store/valuecell_stream.h"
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

}  // namespace

void WriteWhole(OCLStream& s, InterObjRep* obj) {
  s.write(UCHAR(kWholeObject));
  Faultp<InterObjRep>(obj->parent()).write(s);
  WriteBody(s, obj);
}

void WriteBody(OCLStream& s, InterObjRep* obj) {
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
  Faultp<InterObjRep> cls;
  try {
    cls.read(s, m);
  } catch (const XAssert&) {
    throw;
  } catch (const XException&) {
    throw ObjectLoadFailed(layerClass);
  }
  return ReadBody(s, cls.get(), m, layerClass);
}

Faultp<InterObjRep> ReadBody(OCLStream& s, InterObjRep* cls, unsigned char m, const char* layerClass) {
  Faultp<InterObjRep> made;
  try {
    if (!IsDrawingClass(cls)) throw ObjectLoadFailed(layerClass);
    // Made as the layer's tracking makes one, then placed as AddObject places it.
    made = PrimInterObj(cls, ObjectStore::kTempModule, 1);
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
      ValueCellVar c;
      ReadCell(s, c.c, m);
      Field* f = made->findField(field.c_str());
      if (f && f->isData() && !f->isArrayData()) made->makeOwnCell(static_cast<DataField*>(f)).copyFrom(c.c);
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

bool IsDrawingClass(InterObjRep* cls) {
  return cls && cls->canBeTreatedAs(IGdiObject::PO_GetObject());
}

}  // namespace markup
