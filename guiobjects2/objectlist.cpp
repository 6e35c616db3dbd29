// TObjectList: the acceptance test, the three listings, the tree's ordered insertion and
// expansion, and rows back to objects.
#include "guiobjects2/objectlist.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "store/interobjiter.h"
#include "store/objectstore.h"
#include "store/signature.h"
#include "store/storeapp.h"

namespace {

// A row's text without its indentation (a cut row may hold fewer blanks than its level).
const char* Unindented(const char* row) {
  while (*row == ' ') ++row;
  return row;
}

}  // namespace

TObjectList::TObjectList() { Init(); }

TObjectList::TObjectList(TWindow* parent, int id, int x, int y, int w, int h, TModule* module)
    : TListBox(parent, id, x, y, w, h, module) {
  Init();
}

TObjectList::~TObjectList() { ForgetRows(); }

void TObjectList::Init() {
  flags_ = ShowStatics | Sorted;
  restrict_ = kAllModules;
  Attr.Style |= LBS_NOINTEGRALHEIGHT;
}

// ---- settings ----

int TObjectList::SetStyle(int style) {
  const int old = GetStyle();
  if (style == old) return 0;
  if (style < Sorted || style > Tree) return 0;
  if (style == Sorted)
    Attr.Style |= GetSortMask();
  else
    Attr.Style &= ~GetSortMask();
  flags_ = uint8_t((flags_ & 0xF0) | style);
  if (!HWindow || (style != Sorted && old != Sorted)) return 0;
  RecreateWindow();
  return 1;
}

void TObjectList::SetShowTo(int flags, int on) {
  if (on)
    flags_ = uint8_t(flags_ | (flags & 0xF0));
  else
    flags_ = uint8_t(flags_ & ~(flags & 0xF0));
}

bool TObjectList::IsRestriction(short module) {
  return module == kAllModules || module == kNoModule ||
         (module >= 0 && module <= ObjectStore::kMaxModule && ObjectStore::ValidIndex((unsigned char)module));
}

void TObjectList::SetRestrictModule(short module) {
  if (IsRestriction(module)) restrict_ = module;
}

void TObjectList::RecreateWindow() { RemakeWindow(0); }

void TObjectList::RemakeWindow(int minHeight) {
  HWND after = ::GetWindow(HWindow, GW_HWNDPREV);
  HFONT font = HFONT(SendMessage(WM_GETFONT));
  GetHWndState();
  if (Attr.H < minHeight) Attr.H = minHeight;
  Attr.Style = (Attr.Style & ~GetSortMask()) | (GetStyle() == Sorted ? GetSortMask() : 0);
  Destroy();
  Create();
  if (font) SendMessage(WM_SETFONT, WPARAM(font), TRUE);
  ::SetWindowPos(HWindow, after ? after : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// ---- row references ----

const TObjectList::RowRef* TObjectList::RowRecord(int index) const {
  LPARAM data = GetItemData(index);
  if (data == 0 || data == LB_ERR) return nullptr;
  auto* ref = reinterpret_cast<RowRef*>(data);
  return refs_.count(ref) ? ref : nullptr;  // item data this list did not put there: none
}

InterObjRep* TObjectList::RowObject(int index, bool& found) const {
  const RowRef* ref = RowRecord(index);
  found = ref != nullptr;
  return ref ? ref->obj.get() : nullptr;
}

void TObjectList::FreeRowRef(int index) {
  LPARAM data = GetItemData(index);
  if (data == 0 || data == LB_ERR) return;
  auto* ref = reinterpret_cast<RowRef*>(data);
  if (refs_.erase(ref)) {
    SetItemData(index, 0);
    delete ref;
  }
}

void TObjectList::ForgetRows() {
  for (RowRef* ref : refs_) delete ref;
  refs_.clear();
}

int TObjectList::PutRow(const char* text, int index, InterObjRep* obj, int level) {
  int row = index == -2 ? AddString(text) : InsertString(text, index);
  if (row < 0) return -1;
  auto* ref = new RowRef{Faultp<InterObjRep>(obj, tUncountedIndirectReference), level};
  refs_.insert(ref);
  if (SetItemData(row, LPARAM(ref)) < 0) {  // the row keeps no reference: found by text
    refs_.erase(ref);
    delete ref;
  }
  return row;
}

int TObjectList::RemoveRow(int index, bool subtree) {
  if (!HWindow || index < 0 || index >= GetCount()) return -1;
  if (subtree) {
    char row[kRowBuffer], next[kRowBuffer];
    int level = GetStringAndLevel(index, row, sizeof row);
    for (;;) {
      int deeper = GetStringAndLevel(index + 1, next, sizeof next);
      if (deeper < 0 || deeper <= level) break;
      FreeRowRef(index + 1);
      DeleteString(index + 1);
    }
  }
  FreeRowRef(index);
  return DeleteString(index);
}

void TObjectList::ClearRows() {
  if (!HWindow) return;
  ClearList();
  ForgetRows();
}

void TObjectList::CleanupWindow() {
  ForgetRows();  // the rows go with the window
  TListBox::CleanupWindow();
}

// ---- adding ----

bool TObjectList::AcceptsObject(InterObjRep* obj, int show, short restrict) {
  StoreApplication::CheckBusySignal();
  if (!obj) return false;
  if (restrict != kAllModules && obj->module() != (unsigned char)restrict) return false;
  // Each flag passes its own kind, in this order: a static object (embedded or not), a
  // dynamic one that is neither a class nor a named object, an embedded one.
  const bool isStatic = obj->isStaticObj();
  if (isStatic && (show & ShowStatics)) return true;
  const uint8_t kind = obj->kind();
  if (!isStatic && kind != InterObjRep::kKindClass && kind != InterObjRep::kKindNamed && (show & ShowDynamics))
    return true;
  return obj->isEmbedded() && (show & ShowEmbeds) != 0;
}

bool TObjectList::IsRootObject(InterObjRep* object) {
  return object && object->kind() != InterObjRep::kKindEmbedded &&
         !(object->signature() && object->signature()->parent());
}

int TObjectList::AddObject(InterObjRep* obj) {
  if (!HWindow || !Accepts(obj)) return -1;
  std::string name = obj->fullName();
  if (name.size() >= kRowBuffer) name.resize(kRowBuffer - 1);
  return PutRow(name.c_str(), -2, obj, 0);
}

int TObjectList::InsertObject(InterObjRep* object) {
  if (!object) return -1;
  if (GetStyle() != Tree) return AddObject(object);
  return IsRootObject(object) ? InsertInOrder(object, 0, 0) : -1;
}

int TObjectList::InsertInOrder(InterObjRep* object, int level, int start) {
  if (!HWindow || !Accepts(object)) return -1;
  const int count = GetCount();
  const std::string name = object->fullName();
  char row[kRowBuffer];
  int at = -1;
  for (int i = start < 0 ? 0 : start; i < count; ++i) {
    int rowLevel = GetStringAndLevel(i, row, sizeof row);
    if (rowLevel < level) {  // the parent's block of children is over (or unreadable)
      at = i;
      break;
    }
    if (rowLevel > level) continue;
    const char* text = Unindented(row);
    int order = _stricmp(name.c_str(), text);
    if (order == 0) order = std::strcmp(name.c_str(), text);  // names differing in case both go in
    if (order == 0) return -1;                                // listed at this level already
    if (order < 0) {
      at = i;
      break;
    }
  }
  std::string text(size_t(level < 0 ? 0 : level), ' ');
  text += name;
  if (text.size() >= kRowBuffer) text.resize(kRowBuffer - 1);
  return PutRow(text.c_str(), at, object, level);
}

void TObjectList::SortLevel(std::vector<NamedObject>& level) {
  auto order = [](const NamedObject& a, const NamedObject& b) {
    int o = _stricmp(a.name.c_str(), b.name.c_str());
    return (o ? o : std::strcmp(a.name.c_str(), b.name.c_str())) < 0;
  };
  std::stable_sort(level.begin(), level.end(), order);
  level.erase(std::unique(level.begin(), level.end(),
                          [](const NamedObject& a, const NamedObject& b) { return a.name == b.name; }),
              level.end());
}

std::vector<TObjectList::NamedObject> TObjectList::SortedChildren(InterObjRep* obj) const {
  std::vector<NamedObject> level;
  for (InterObjChildIterator children(obj); InterObjRep* child = children();)
    if (Accepts(child)) level.push_back({child->fullName(), child});
  SortLevel(level);
  return level;
}

// One frame per level instead of recursion, so that a derivation chain of any depth is
// planned.
void TObjectList::PlanSubtree(InterObjRep* obj, int level, std::vector<PlannedRow>& out) const {
  struct Frame {
    std::vector<NamedObject> items;
    size_t next;
    int level;
  };
  std::vector<Frame> frames;
  frames.push_back({SortedChildren(obj), 0, level + 1});
  while (!frames.empty()) {
    if (frames.back().next == frames.back().items.size()) {
      frames.pop_back();
      continue;
    }
    NamedObject& item = frames.back().items[frames.back().next++];
    const int at = frames.back().level;
    out.push_back({std::move(item.name), item.obj, at});
    std::vector<NamedObject> children = SortedChildren(out.back().obj);
    if (!children.empty()) frames.push_back({std::move(children), 0, at + 1});
  }
}

int TObjectList::PutRows(const std::vector<PlannedRow>& rows, int index) {
  int put = 0;
  for (const PlannedRow& r : rows) {
    std::string text(size_t(r.level < 0 ? 0 : r.level), ' ');
    text += r.name;
    if (text.size() >= kRowBuffer) text.resize(kRowBuffer - 1);
    if (PutRow(text.c_str(), index < 0 ? -1 : index + put, r.obj, r.level) >= 0) ++put;
  }
  return put;
}

void TObjectList::FillTree(const std::vector<NamedObject>& tops) {
  std::vector<PlannedRow> rows;
  for (const NamedObject& top : tops) {
    rows.push_back({top.name, top.obj, 0});
    PlanSubtree(top.obj, 0, rows);
  }
  PutRows(rows, -1);
}

// The walk keeps one frame per level being expanded instead of recursing, so that a
// derivation chain of any depth expands. A frame walks the rows of its level. A row with
// no deeper rows after it gets its whole tree planned and put in at once; one that has
// some already gets its children merged in one by one, and then a frame one level deeper
// opens just after it. A row above the frame's level closes the frame, and the frame
// below goes on from that row.
void TObjectList::ExpandLevel(int level, int start, int* end) {
  if (!HWindow) return;
  std::vector<int> frames(1, level);
  char row[kRowBuffer];
  int i = start < 0 ? 0 : start;
  while (!frames.empty()) {
    const int bound = end ? *end : GetCount();
    if (i >= bound) break;
    const int current = frames.back();
    const int rowLevel = GetStringAndLevel(i, row, sizeof row);
    if (rowLevel < current) {
      frames.pop_back();
      continue;
    }
    if (rowLevel > current) {
      ++i;
      continue;
    }
    InterObjRep* obj = GetObjectA(i);
    if (!obj) {
      ++i;
      continue;
    }
    char next[kRowBuffer];
    const bool hasRows = i + 1 < GetCount() && GetStringAndLevel(i + 1, next, sizeof next) > current;
    if (!hasRows) {
      std::vector<PlannedRow> rows;
      PlanSubtree(obj, current, rows);
      const int put = PutRows(rows, i + 1);
      if (end) *end += put;
      i += 1 + put;
      continue;
    }
    int inserted = 0;
    for (InterObjChildIterator children(obj); InterObjRep* child = children();)
      if (InsertInOrder(child, current + 1, i + 1) >= 0) {
        ++inserted;
        if (end) ++*end;
      }
    ++i;
    if (inserted) frames.push_back(current + 1);
  }
}

// ---- refills ----

std::vector<InterObjRep*> TObjectList::StoreObjects() const {
  std::vector<InterObjRep*> out;
  const bool others = (flags_ & (ShowDynamics | ShowEmbeds)) != 0;
  if (restrict_ == kAllModules && !others) {
    for (StaticObjectsIterator it(ObjectStore::kAllModules); InterObjRep* o = it();) out.push_back(o);
    return out;
  }
  if (restrict_ == kAllModules) {
    // Every object of every module, the temporaries of 254 among them: walking 254's
    // statics and dynamics again would list them twice.
    for (AllStoresDescrObjIterator<InterObjRep> it; InterObjRep* o = it();) out.push_back(o);
    return out;
  }
  if (restrict_ != kNoModule) {
    for (DescribedObjectIterator<InterObjRep> it((unsigned char)restrict_); InterObjRep* o = it();)
      out.push_back(o);
    return out;
  }
  if (flags_ & ShowStatics)
    for (StaticObjectsIterator it(ObjectStore::kTempModule); InterObjRep* o = it();) out.push_back(o);
  if (flags_ & ShowDynamics)
    for (DynamicObjectsIterator it(ObjectStore::kTempModule); InterObjRep* o = it();) out.push_back(o);
  return out;
}

void TObjectList::Reset(IndirObjDList* list) {
  if (!HWindow) return;
  ClearRows();
  if (GetStyle() != Tree) {
    if (list) {
      for (IndirectInterObj& r : *list) AddObject(r.get());
    } else {
      for (InterObjRep* o : StoreObjects()) AddObject(o);
    }
    return;
  }
  std::vector<NamedObject> tops;
  if (list) {
    // The list's objects in its order, each with its tree.
    for (IndirectInterObj& r : *list)
      if (InterObjRep* o = r.get())
        if (Accepts(o)) tops.push_back({o->fullName(), o});
  } else {
    // The store's roots, sorted as a level.
    for (InterObjRep* o : StoreObjects())
      if (IsRootObject(o) && Accepts(o)) tops.push_back({o->fullName(), o});
    SortLevel(tops);
  }
  FillTree(tops);
}

void TObjectList::Reset(CountedIndirectInterObjList& list) {
  if (!HWindow) return;
  ClearRows();
  if (GetStyle() != Tree) {
    for (CountedIndirectInterObj& r : list) AddObject(r.get());
    return;
  }
  std::vector<NamedObject> tops;
  for (CountedIndirectInterObj& r : list)
    if (InterObjRep* o = r.get())
      if (Accepts(o)) tops.push_back({o->fullName(), o});
  FillTree(tops);
}

void TObjectList::Reset(InterObjRep* root) {
  if (!HWindow) return;
  ClearRows();
  if (!root) return;
  if (GetStyle() == Tree) {
    if (Accepts(root)) FillTree({{root->fullName(), root}});
    return;
  }
  root->forProgeny([](InterObjRep* o, void* self) { static_cast<TObjectList*>(self)->AddObject(o); }, this);
}

// ---- rows to objects ----

int TObjectList::GetStringAndLevel(int index, char* buffer, unsigned size) const {
  if (!HWindow || index < 0 || !buffer || size == 0) return -1;
  int len = GetStringLen(index);
  if (len < 0 || unsigned(len) + 1 > size) return -1;
  int got = GetString(buffer, index);
  if (got < 0 || unsigned(got) + 1 > size) return -1;
  buffer[got] = '\0';
  if (const RowRef* ref = RowRecord(index)) return ref->level;
  int level = 0;
  while (buffer[level] == ' ') ++level;
  return level;
}

int TObjectList::FindObjectString(const char* name) const {
  if (!HWindow || !name) return -1;
  char row[kRowBuffer];
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    int level = GetStringAndLevel(i, row, sizeof row);
    if (level >= 0 && std::strcmp(Unindented(row), name) == 0) return i;
  }
  return -1;
}

InterObjRep* TObjectList::GetObjectA(int index) const {
  if (!HWindow || index < 0 || index >= GetCount()) return nullptr;
  bool kept;
  InterObjRep* obj = RowObject(index, kept);
  if (kept) return obj;
  char row[kRowBuffer];
  int level = GetStringAndLevel(index, row, sizeof row);
  return level < 0 ? nullptr : ObjectStore::find(Unindented(row));
}

// Rows that keep a reference answer by it; the others by their text.
int TObjectList::FindObjectRow(InterObjRep* obj) const {
  if (!HWindow || !obj) return -1;
  const std::string name = obj->fullName();
  char row[kRowBuffer];
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    bool kept;
    InterObjRep* rowObj = RowObject(i, kept);
    if (kept) {
      if (rowObj == obj) return i;
      continue;
    }
    int level = GetStringAndLevel(i, row, sizeof row);
    if (level >= 0 && name == Unindented(row)) return i;
  }
  return -1;
}

int TObjectList::SetSelObject(const InterObj& object) {
  int index = FindObjectRow(object.get());
  SetSelIndex(index);
  return index;
}
