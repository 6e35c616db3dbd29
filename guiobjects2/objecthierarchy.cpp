// TObjectHierarchy: the row records, opening and closing by level, the ordered insertion,
// the refill, selecting an object through its ancestors, the row texts and the icons.
#include "guiobjects2/objecthierarchy.h"

#include <cstring>
#include <string>

#include "guiobjects2/dllinstance.h"
#include "guiobjects2/objectlist.h"
#include "owlext/makemask.h"
#include "store/groups.h"
#include "store/interobjiter.h"
#include "store/objectstore.h"
#include "winlib/dib.h"
#include "winlib/module.h"

namespace {

// Name order of two rows: without case first, then with it, so that names differing in
// case both go in; 0 only for the same name.
int NameOrder(const std::string& a, const std::string& b) {
  int order = _stricmp(a.c_str(), b.c_str());
  return order ? order : std::strcmp(a.c_str(), b.c_str());
}

}  // namespace

TObjectHierarchy::TObjectHierarchy(TWindow* parent, int id, int x, int y, int w, int h, TModule* module)
    : TIconHier(parent, id, 0, kIconSize, kIconSize, x, y, w, h, 0, kIndentWidth, module) {
  Attr.Style &= ~uint32_t(LBS_SORT | LBS_HASSTRINGS);
  Attr.Style |= LBS_NOINTEGRALHEIGHT;
}

TObjectHierarchy::~TObjectHierarchy() {
  FreeIcons();
  ForgetRows();
}

// ---- settings ----

void TObjectHierarchy::SetShowTo(int flag, bool on) {
  SetShowFlags(uint8_t(on ? (show_ | flag) : (show_ & ~flag)));
}

void TObjectHierarchy::SetRestrictModule(short module) {
  if (TObjectList::IsRestriction(module)) restrict_ = module;
}

// The object list's test on its own flag bits (16, 32, 64 there).
bool TObjectHierarchy::Accepts(InterObjRep* obj) const {
  return TObjectList::AcceptsObject(obj, int(show_) << 4, restrict_);
}

bool TObjectHierarchy::HasListableChildren(InterObjRep* obj) const {
  if (!obj) return false;
  for (InterObjChildIterator children(obj); InterObjRep* child = children();)
    if (Accepts(child)) return true;
  return false;
}

// ---- row records ----

TObjectHierarchy::Row* TObjectHierarchy::RowAt(int index) const {
  if (!HWindow || index < 0 || index >= GetCount()) return nullptr;
  LPARAM data = GetItemData(index);
  if (data == 0 || data == LB_ERR) return nullptr;
  auto* row = reinterpret_cast<Row*>(data);
  return rows_.count(row) ? row : nullptr;
}

InterObjRep* TObjectHierarchy::RowObject(int index) const {
  Row* row = RowAt(index);
  return row ? row->obj.get() : nullptr;
}

int TObjectHierarchy::RowLevel(int index) const {
  Row* row = RowAt(index);
  return row ? row->level : -1;
}

bool TObjectHierarchy::RowIsOpen(int index) const {
  Row* row = RowAt(index);
  return row && (row->flags & kRowOpen);
}

void TObjectHierarchy::DeleteRow(int index) {
  if (Row* row = RowAt(index)) {
    SetItemData(index, 0);
    rows_.erase(row);
    delete row;
  }
  DeleteString(index);
}

void TObjectHierarchy::ForgetRows() {
  for (Row* row : rows_) delete row;
  rows_.clear();
}

// The list box tells its parent of every row it deletes (the parent reflects it here):
// rows deleted by the list box itself (its window going) free their records too.
void TObjectHierarchy::DeleteItem(DELETEITEMSTRUCT& del) {
  auto* row = reinterpret_cast<Row*>(del.itemData);
  if (row && rows_.erase(row)) delete row;
}

void TObjectHierarchy::ClearRows() {
  if (!HWindow) return;
  ClearList();
  ForgetRows();
}

void TObjectHierarchy::CleanupWindow() {
  ForgetRows();  // the rows go with the window
  TIconHier::CleanupWindow();
}

// ---- adding, opening, closing ----

int TObjectHierarchy::AddObject(InterObjRep* obj, int level, int start) {
  if (!HWindow || !Accepts(obj)) return -1;
  const std::string name = obj->fullName();
  const int count = GetCount();
  int at = -1;
  for (int i = start < 0 ? 0 : start; i < count; ++i) {
    Row* row = RowAt(i);
    InterObjRep* rowObj = row ? row->obj.get() : nullptr;
    if (!rowObj) continue;
    if (row->level < level) {  // the block of this level is over
      at = i;
      break;
    }
    if (row->level > level) continue;
    const int order = NameOrder(name, rowObj->fullName());
    if (order == 0) return -1;  // shown at this level already
    if (order < 0) {
      at = i;
      break;
    }
  }
  return PutRow(obj, level, at);
}

int TObjectHierarchy::PutRow(InterObjRep* obj, int level, int at) {
  auto* row = new Row{0, Faultp<InterObjRep>(obj, tUncountedIndirectReference), short(level)};
  // Rows without strings: the value given is the row's item data.
  const int index = int(SendMessage(LB_INSERTSTRING, WPARAM(at), LPARAM(row)));
  if (index < 0) {
    delete row;
    return -1;
  }
  rows_.insert(row);
  return index;
}

void TObjectHierarchy::PutLevel(const std::vector<TObjectList::NamedObject>& level, int depth, int at) {
  int put = 0;
  for (const TObjectList::NamedObject& o : level)
    if (PutRow(o.obj, depth, at < 0 ? -1 : at + put) >= 0) ++put;
}

// A row with no deeper rows after it (the usual case: closing takes them away) gets
// its children sorted once and put in together; otherwise each is merged in.
void TObjectHierarchy::ItemOpen(const TItem& item) {
  Row* row = RowAt(item.index);
  InterObjRep* obj = row ? row->obj.get() : nullptr;
  if (!obj || !HasListableChildren(obj)) return;
  Row* next = RowAt(item.index + 1);
  if (!next || next->level <= row->level) {
    std::vector<TObjectList::NamedObject> children;
    for (InterObjChildIterator it(obj); InterObjRep* child = it();)
      if (Accepts(child)) children.push_back({child->fullName(), child});
    TObjectList::SortLevel(children);
    PutLevel(children, row->level + 1, item.index + 1);
  } else {
    for (InterObjChildIterator children(obj); InterObjRep* child = children();)
      AddObject(child, row->level + 1, item.index + 1);
  }
  row->flags |= kRowOpen;
}

// Exactly the rows of the subtree go: the following rows deeper than the closed one,
// whatever their objects (a later top row of a group listing may derive from the closed
// row's object and stays; a row whose object went still goes with its subtree).
void TObjectHierarchy::ItemClose(const TItem& item) {
  Row* row = RowAt(item.index);
  if (!row || !(row->flags & kRowOpen)) return;
  row->flags &= uint8_t(~kRowOpen);
  for (;;) {
    Row* next = RowAt(item.index + 1);
    if (!next || next->level <= row->level) break;
    DeleteRow(item.index + 1);
  }
}

bool TObjectHierarchy::ItemHasChildren(const TItem& item) const {
  return HasListableChildren(RowObject(item.index));
}
bool TObjectHierarchy::ItemIsOpen(const TItem& item) const { return RowIsOpen(item.index); }
int TObjectHierarchy::ItemLevel(const TItem& item) const {
  Row* row = RowAt(item.index);
  return row ? row->level : 0;
}

void TObjectHierarchy::ExpandRow(int index) {
  if (RowAt(index)) ItemOpen(ItemAt(index));
}

void TObjectHierarchy::CollapseRow(int index) {
  if (RowAt(index)) ItemClose(ItemAt(index));
}

int TObjectHierarchy::RemoveRow(int index) {
  if (!HWindow || index < 0 || index >= GetCount()) return -1;
  CollapseRow(index);
  DeleteRow(index);
  return GetCount();
}

int TObjectHierarchy::FindRow(InterObjRep* obj) const {
  if (!HWindow || !obj) return -1;
  for (int i = 0, n = GetCount(); i < n; ++i)
    if (RowObject(i) == obj) return i;
  return -1;
}

void TObjectHierarchy::DropGoneRows() {
  if (!HWindow) return;
  for (int i = GetCount() - 1; i >= 0; --i)
    if (!RowObject(i)) DeleteRow(i);
}

// ---- refill and selection ----

void TObjectHierarchy::Fill(InterObjRep* root, InterObjRep* group) {
  if (!HWindow) return;
  ClearRows();
  // The top rows sorted once and put in together.
  std::vector<TObjectList::NamedObject> tops;
  auto take = [&](InterObjRep* o) {
    if (o && Accepts(o)) tops.push_back({o->fullName(), o});
  };
  if (root) {
    take(root);
  } else if (iGroup* g = group && group->canBeTreatedAs(iGroup::PO_GetObject())
                             ? dynamic_cast<iGroup*>(group->ROCDataPtr(0))
                             : nullptr) {
    for (CountedIndirectInterObj& member : g->members()) take(member.get());
  } else {
    for (StaticObjectsIterator it(ObjectStore::kAllModules); InterObjRep* o = it();)
      if (TObjectList::IsRootObject(o)) take(o);
  }
  TObjectList::SortLevel(tops);
  PutLevel(tops, 0, -1);
  Invalidate();
}

// The top row the target derives from is opened afresh, then each row on the way down
// to the target; a row that no longer leads to it ends the walk on the top row.
int TObjectHierarchy::SelectObject(InterObjRep* target) {
  if (!HWindow) return -1;
  if (!target || !Accepts(target)) {
    SetSelIndex(-1);
    return -1;
  }
  int top = -1;
  for (int i = 0, n = GetCount(); i < n && top < 0; ++i)
    if (InterObjRep* o = RowObject(i)) top = target->canBeTreatedAs(o) ? i : -1;
  if (top < 0) return GetSelIndex();
  if (RowObject(top) != target) {
    const int topLevel = RowLevel(top);
    ItemClose(ItemAt(top));
    ItemOpen(ItemAt(top));
    int current = top;
    for (;;) {
      int found = -1;
      for (int i = current + 1, n = GetCount(); i < n; ++i) {
        Row* row = RowAt(i);
        if (!row || row->level <= topLevel) break;  // past the top row's subtree
        InterObjRep* o = row->obj.get();
        if (o && target->canBeTreatedAs(o)) {
          found = i;
          break;
        }
      }
      if (found < 0) break;
      current = found;
      if (RowObject(found) == target) break;
      ItemOpen(ItemAt(found));
    }
    if (RowObject(current) != target) current = top;
    top = current;
  }
  SetSelIndex(top);
  return top;
}

// ---- texts and icons ----

RWCString TObjectHierarchy::RowText(int index) const {
  InterObjRep* obj = RowObject(index);
  if (!obj) return RWCString();
  if (obj->isStaticObj()) return RWCString(obj->name());
  return RWCString(obj->fullName().c_str());
}

RWCString TObjectHierarchy::ItemText(const TItem& item, tFontSelector&, long&) const {
  return RowText(item.index);
}

int TObjectHierarchy::ItemIconIndex(const TItem& item, bool) const {
  Row* row = RowAt(item.index);
  InterObjRep* obj = row ? row->obj.get() : nullptr;
  if (!obj || obj->kind() == InterObjRep::kKindEmbedded) return IconNone;
  if (!HasListableChildren(obj)) return IconLeaf;
  return (row->flags & kRowOpen) ? IconOpen : IconClosed;
}

void TObjectHierarchy::SetupWindow() {
  TIconHier::SetupWindow();
  SetupTree();
}

void TObjectHierarchy::SetupTree() {
  SendMessage(LB_SETITEMHEIGHT, 0, MAKELPARAM(GetItemHeight(), 0));
  if (!icons_) LoadIcons();
}

// The memory DC goes before the bitmap it holds.
void TObjectHierarchy::FreeIcons() {
  ReleaseIcons();
  iconDC_.reset();
  icons_.reset();
  mask_.reset();
}

void TObjectHierarchy::LoadIcons() {
  FreeIcons();
  TModule* module = DllInstance::Module();
  if (!module) return;
  try {
    TDib strip(HINSTANCE(*module), MAKEINTRESOURCEA(kIconResource));
    TBitmap* mask = nullptr;
    TBitmap* icons = nullptr;
    OwlExtMakeMask(strip, mask, icons);
    mask_.reset(mask);
    icons_.reset(icons);
    if (!mask_ || !icons_) return;
    iconDC_ = std::make_unique<TMemoryDC>();
    iconDC_->SelectObject(*icons_);
    SetIcons(*iconDC_, *mask_);
  } catch (const std::exception&) {
    FreeIcons();
  }
}

void TObjectHierarchy::EvPaletteChanged(HWND) {
  LoadIcons();
  if (HWindow) Invalidate();
}
