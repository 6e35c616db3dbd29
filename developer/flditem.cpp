// The property sheet's rows: their kind queries over the store's field and objects.
#include "developer/flditem.h"

#include "store/field.h"
#include "store/interobj.h"
#include "store/interobjiter.h"
#include "store/storeexcept.h"
#include "store/value.h"

namespace {

// Whether opening obj would show anything: a data field the tools list, or an external
// property.
bool HasRows(InterObjRep* obj) {
  if (!obj) return false;
  SignatureFieldIterator fields(obj->signature(), 1);
  while (Field* f = fields())
    if (f->isData() && !f->hasFlag(Field::kHidden)) return true;
  return obj->getExtPropertyCount() > 0;
}

}  // namespace

FldItem::FldItem(Field* f, InterObjRep* o, InterObjRep* value, uint16_t lvl)
    : field(f),
      owner(o, tUncountedIndirectReference),
      valueObject(value, tUncountedIndirectReference),
      level(lvl) {}

FldItem::~FldItem() = default;

bool FldItem::IsEmbed() const { return field && field->isEmbedObjField(); }
bool FldItem::IsArray() const { return field && field->isArrayData(); }
// The store types an embedded object's field as an object too: only a field that holds
// no object of its own is a reference.
bool FldItem::IsReference() const { return field && field->isObjectRef() && !field->isEmbedObjField(); }

InterObjRep* FldItem::TypeObject() const {
  return field && field->isData() ? static_cast<DataField*>(field)->TypeObj() : nullptr;
}

const char* FldItem::Name() const { return field ? field->name() : ""; }

InterObjRep* FldItem::ReadObject() const {
  InterObjRep* o = owner.get();
  if (!o) return nullptr;
  try {
    int found = 0;
    ValuePtr value;
    value.adopt(o->eval(Name(), InterObjRep::kEvalGet, nullptr, nullptr, &found));
    if (!value || value->type() != kTypeObject) return nullptr;
    ValueCell cell;
    cell.init();
    value->getCell(cell);
    InterObjRep* obj = cell.obj.rep;
    cell.clear();
    return obj;
  } catch (const StoreException&) {
    return nullptr;
  }
}

bool FldItem::HasChildren() const { return IsEmbed() && HasRows(valueObject.get()); }

FldKind FldItem::Kind() const {
  if (IsReference()) return kFldReference;
  if (!IsEmbed()) return kFldSimple;
  if (!HasChildren()) return kFldEmbedEmpty;
  return IsOpen() ? kFldEmbedOpen : kFldEmbedClosed;
}

int FldItem::KindGroup() const {
  switch (Kind()) {
    case kFldSimple:
      return 0;
    case kFldReference:
      return 2;
    default:
      return 1;
  }
}

ExtFldItem::ExtFldItem(const char* n, InterObjRep* o, InterObjRep* value, uint16_t lvl)
    : FldItem(nullptr, o, value, lvl), name(n ? n : "") {}

bool ExtFldItem::IsReference() const { return valueObject.is(); }

InterObjRep* ExtFldItem::TypeObject() const { return valueObject.get(); }
