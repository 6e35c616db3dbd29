// TFieldIdList: the name column of the property sheet. It owns the rows, opens and
// closes embedded objects, draws each name in its kind's text attributes and an icon
// from the developer tools' strip, and hands icon clicks on references to the editors.
#include <cstring>

#include "developer/objecteditormgr.h"
#include "developer/propertylist.h"
#include "owlext/makemask.h"
#include "store/interobj.h"
#include "winlib/dib.h"
#include "winlib/except.h"
#include "winlib/module.h"

namespace {

// The icon strip: 12 by 12 cells, a row per state, a column per row kind.
const int kIconBitmap = 1040;
const unsigned short kIconSize = 12;
const int kIndentWidth = 12;

// The text attribute pair of a row's kind.
PropTextAttr KindAttr(FldKind kind) {
  switch (kind) {
    case kFldReference:
      return kPropTextReference;
    case kFldSimple:
      return kPropTextSimple;
    default:
      return kPropTextEmbedded;
  }
}

}  // namespace

TFieldIdList::TFieldIdList(TPropertyList* sheet, int id, TModule* module)
    : TIconHier(sheet, id, 0, kIconSize, kIconSize, 0, 0, 10, 10, 0, kIndentWidth, module), sheet_(sheet) {
  Attr.Style &= ~uint32_t(LBS_SORT);
  Attr.Style |= LBS_NOINTEGRALHEIGHT;
}

TFieldIdList::~TFieldIdList() {
  ReleaseIcons();
  if (HWindow) FreeRows();
}

void TFieldIdList::SetupWindow() {
  TIconHier::SetupWindow();
  // Without the strip the rows still work, only without icons.
  try {
    TDib strip(GetModule() ? HINSTANCE(*GetModule()) : nullptr, MAKEINTRESOURCEA(kIconBitmap));
    TBitmap* mask = nullptr;
    TBitmap* image = nullptr;
    OwlExtMakeMask(strip, mask, image);
    mask_.reset(mask);
    images_.reset(image);
    imageDC_ = std::make_unique<TMemoryDC>();
    imageDC_->SelectObject(*images_);
    SetIcons(*imageDC_, *mask_);
  } catch (const std::exception&) {
    ReleaseIcons();
  }
}

FldItem* TFieldIdList::Row(int index) const {
  if (!HWindow || index < 0 || index >= GetCount()) return nullptr;
  LPARAM data = GetItemData(index);
  return data == LB_ERR ? nullptr : reinterpret_cast<FldItem*>(data);
}

void TFieldIdList::FreeRows() {
  for (int i = 0, n = GetCount(); i < n; ++i) {
    delete Row(i);
    SetItemData(i, 0);
  }
}

void TFieldIdList::ClearList() {
  FreeRows();
  TIconHier::ClearList();
}

int TFieldIdList::DeleteString(int index) {
  FldItem* row = Row(index);
  if (!row) return LB_ERR;
  SetItemData(index, 0);
  delete row;
  return TIconHier::DeleteString(index);
}

// ---- the tree ----

bool TFieldIdList::ItemHasChildren(const TItem& item) const {
  FldItem* row = Row(item.index);
  return row && row->owner.is() && row->HasChildren();
}

bool TFieldIdList::ItemIsOpen(const TItem& item) const {
  FldItem* row = Row(item.index);
  return row && row->IsOpen();
}

void TFieldIdList::ItemOpen(const TItem& item) { sheet_->OpenRow(item.index); }

void TFieldIdList::ItemClose(const TItem& item) { sheet_->CloseRow(item.index); }

int TFieldIdList::ItemLevel(const TItem& item) const {
  FldItem* row = Row(item.index);
  return row ? row->level : 0;
}

int TFieldIdList::ItemIconIndex(const TItem& item, bool) const {
  FldItem* row = Row(item.index);
  // A row whose object is gone is drawn as a plain one, without asking its field.
  return row && row->owner.is() ? row->Kind() : kFldSimple;
}

RWCString TFieldIdList::ItemText(const TItem& item, tFontSelector& selector, long& colour) const {
  FldItem* row = Row(item.index);
  InterObjRep* owner = row ? row->owner.get() : nullptr;
  if (!owner) return RWCString();
  const PropTextAttr kind = KindAttr(row->Kind());
  selector = styles_[kind];
  colour = colours_[kind];
  const PropTextAttr origin = owner->definesField(row->Name()) ? kPropTextNonInherited : kPropTextInherited;
  selector |= styles_[origin];
  if (colours_[origin] != -1) colour = colours_[origin];
  return RWCString(row->Name());
}

// ---- input ----

void TFieldIdList::ItemAction(const TItem& item) {
  TIconHier::ItemAction(item);
  sheet_->Notify(TPropertyList::kNotifyItemAction);
}

void TFieldIdList::ItemIconLButtonDown(const TItem& item, uint modKeys, TPoint& point) {
  FldItem* row = Row(item.index);
  InterObjRep* owner = row ? row->owner.get() : nullptr;
  if (owner && row->IsReference()) {
    if (InterObjRep* target = row->ReadObject()) ObjectEditorMgr::SendEdit(target);
    return;
  }
  if (owner && row->HasChildren()) {
    OpenOrCloseItem(item);
    sheet_->Notify(TPropertyList::kNotifySelChanged);
    return;
  }
  TIconHier::ItemIconLButtonDown(item, modKeys, point);
}

int TFieldIdList::VKeyToItem(uint key, uint caretIndex) {
  if (key == VK_RIGHT) {
    sheet_->ValueList().SetFocus();
    return 1;
  }
  return TIconHier::VKeyToItem(key, caretIndex);
}

// ---- drawing, and the value column kept in step ----

void TFieldIdList::ODADrawEntire(DRAWITEMSTRUCT& draw) {
  TIconHier::ODADrawEntire(draw);
  sheet_->Follow(*this);
}

void TFieldIdList::ODASelect(DRAWITEMSTRUCT& draw) {
  TIconHier::ODASelect(draw);
  sheet_->Follow(*this);
}
