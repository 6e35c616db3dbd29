// TFieldValList: the value column of the property sheet. It shows the rows the name
// column holds, never indented, each as its value read from the store when drawn.
#include "developer/propertylist.h"
#include "store/field.h"
#include "store/field_array.h"
#include "store/interobj.h"
#include "store/storeexcept.h"
#include "store/value.h"

const char* const TPropertyList::kNotAvailable = "<not available>";

TFieldValList::TFieldValList(TPropertyList* sheet, int id, TModule* module)
    : THierList(sheet, id, 0, 0, 10, 10, 0, 0, 0, module), sheet_(sheet) {
  Attr.Style &= ~uint32_t(LBS_SORT);
  Attr.Style |= LBS_NOINTEGRALHEIGHT;
}

RWCString TFieldValList::ValueText(const FldItem& row) {
  InterObjRep* owner = row.owner.get();
  if (!owner) return TPropertyList::kNotAvailable;
  // A value is read on every paint: whatever the store or a Basic getter raises must
  // end here, as the text, and never reach the paint.
  try {
    if (row.IsEmbed()) {
      InterObjRep* obj = row.valueObject.get();
      return obj ? RWCString(obj->rootname(0)) : RWCString();
    }
    if (row.IsArray())
      if (const ArrayField* array = dynamic_cast<const ArrayField*>(row.field)) return array->formatDecl();
    int found = 0;
    ValuePtr value;
    value.adopt(owner->eval(row.Name(), InterObjRep::kEvalGet, nullptr, nullptr, &found));
    if (!value) return TPropertyList::kNotAvailable;
    if (value->type() == kTypeObject) {
      ValueCell cell;
      cell.init();
      value->getCell(cell);
      std::string name = cell.obj.rep ? cell.obj.rep->fullName() : std::string("Nothing");
      cell.clear();
      return RWCString(name.c_str());
    }
    ValString text;
    if (!value->toText(text)) return TPropertyList::kNotAvailable;
    if (value->type() == kTypeString) return RWCString(MakePrintableString(text.c_str()).c_str());
    return RWCString(text.c_str());
  } catch (const StoreException&) {
    return TPropertyList::kNotAvailable;
  } catch (const std::exception&) {
    return TPropertyList::kNotAvailable;
  }
}

RWCString TFieldValList::ItemText(const TItem& item, tFontSelector& selector, long& colour) const {
  selector = hfNormal;
  colour = -1;
  FldItem* row = sheet_->NameList().Row(item.index);
  return row ? ValueText(*row) : RWCString();
}

void TFieldValList::ItemAction(const TItem&) { sheet_->Notify(TPropertyList::kNotifyItemAction); }

int TFieldValList::CharToItem(uint ch, uint caretIndex) {
  if (int taken = THierList::CharToItem(ch, caretIndex)) return taken;
  if (ch == '\r') return 1;  // Return was the item action already
  sheet_->Notify(TPropertyList::kNotifyChar);
  // The parent usually moves the focus to where the character belongs; posted back to
  // this list it would come round again without end.
  HWND focus = ::GetFocus();
  if (focus && focus != HWindow) ::PostMessageA(focus, WM_CHAR, WPARAM(ch), 1);
  return 1;
}

int TFieldValList::VKeyToItem(uint key, uint caretIndex) {
  if (key == VK_LEFT) {
    sheet_->NameList().SetFocus();
    return 1;
  }
  return THierList::VKeyToItem(key, caretIndex);
}

void TFieldValList::ODADrawEntire(DRAWITEMSTRUCT& draw) {
  THierList::ODADrawEntire(draw);
  sheet_->Follow(*this);
}

void TFieldValList::ODASelect(DRAWITEMSTRUCT& draw) {
  THierList::ODASelect(draw);
  sheet_->Follow(*this);
}
