// TPropertyList: the sheet's rows (placing, opening, closing, selecting), the two
// columns kept in step, notifications to the parent and the splitter between the columns.
#include "developer/propertylist.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "developer/dllinstance.h"
#include "store/field.h"
#include "store/field_data.h"
#include "store/interobj.h"
#include "store/interobjiter.h"

// Shows the properties of one store object as two list boxes side by side, names and values, whose
// entries at one index are the same FldItem. SetObject and Refresh empty and refill the sheet
// through InsertFields, AddField and Insert, and OpenRow uses the same path to put an embedded
// object's rows below its own row at a deeper level. A selection made in one column reaches the
// other through Follow, with shared_ holding the position last agreed on, and is then reported to
// the parent window. Rows need the list windows, so an object set earlier waits for SetupWindow.
// The strip between the columns is dragged as an inverted bar and laid out on release.
DEFINE_RESPONSE_TABLE1(TPropertyList, TLayoutWindow)
EV_WM_SETFOCUS, EV_WM_SETCURSOR, EV_WM_LBUTTONDOWN, EV_WM_MOUSEMOVE, EV_WM_LBUTTONUP,
    EV_MESSAGE(WM_CAPTURECHANGED, EvCaptureChanged),
    EV_CHILD_NOTIFY(TPropertyList::IdNameList, LBN_SELCHANGE, NameSelChanged),
    EV_CHILD_NOTIFY(TPropertyList::IdValueList, LBN_SELCHANGE, ValueSelChanged), END_RESPONSE_TABLE;

namespace {

const char kFontFace[] = "MS Sans Serif";
const int kFontHeight = 12;

// Each call makes a new TFont, so the two columns never share one font object.
TFont* SheetFont() { return new TFont(kFontFace, kFontHeight, 0, 0, 0, FW_NORMAL); }

// Names at one level: without regard to case first, then with it.
int CompareNames(const char* a, const char* b) {
  // "Name" and "name" tie in the first comparison and are parted by the second, so 0 means
  // identical spelling. AddField relies on that to recognise a duplicate.
  int c = _stricmp(a, b);
  return c != 0 ? c : std::strcmp(a, b);
}

}  // namespace

TPropertyList::TPropertyList(TWindow* parent, int id, InterObjRep* obj, TModule* module)
    : TLayoutWindow(parent, nullptr, module ? module : DllInstance::Module()),
      shown_(obj, tUncountedIndirectReference) {
  Attr.Id = id;
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP;
  TModule* own = GetModule();
  idList_ = new TFieldIdList(this, IdNameList, own);
  valList_ = new TFieldValList(this, IdValueList, own);
  const TColor face = TColor::Sys(COLOR_BTNFACE);
  BkgndColor = face;
  idList_->BkgndColor = face;
  valList_->BkgndColor = face;
  idList_->UseFont(SheetFont());
  valList_->UseFont(SheetFont());
  // Done after both fonts are set, from the name column's height. Rows pair up by index alone, so
  // unequal heights would put a value beside the wrong name.
  valList_->RaiseItemHeight(idList_->GetItemHeight());
  split_ = ::GetSystemMetrics(SM_CXMIN);
}

TPropertyList::~TPropertyList() {
  if (idList_->HWindow) Empty();
}

// The base call comes first because the height messages and the row inserts need the columns'
// windows. An object passed to the constructor, or set before the window existed, gets its rows
// here.
void TPropertyList::SetupWindow() {
  TLayoutWindow::SetupWindow();
  idList_->SendMessage(LB_SETITEMHEIGHT, 0, idList_->GetItemHeight());
  valList_->SendMessage(LB_SETITEMHEIGHT, 0, valList_->GetItemHeight());
  LayoutColumns();
  if (InterObjRep* obj = shown_.get()) InsertFields(obj, 0, 0);
}

// ---- the shown object ----

void TPropertyList::SetObject(InterObjRep* obj, bool force) {
  // A null object goes on even when shown_ already reads null, so rows left from an object that
  // has gone are still removed.
  if (!force && obj == shown_.get() && obj) return;
  shown_ = obj;
  if (!idList_->HWindow) return;
  // Both columns are drawn once, when filled.
  idList_->SendMessage(WM_SETREDRAW, FALSE);
  valList_->SendMessage(WM_SETREDRAW, FALSE);
  Empty();
  if (obj) InsertFields(obj, 0, 0);
  idList_->SendMessage(WM_SETREDRAW, TRUE);
  valList_->SendMessage(WM_SETREDRAW, TRUE);
  idList_->Invalidate();
  valList_->Invalidate();
}

void TPropertyList::Clear() {
  shown_.clear();
  Empty();
}

// Method changes return at once since rows are made from data fields and external properties. A
// changed value only repaints, which keeps the selection and the open rows; the default case
// rebuilds the sheet and loses both. It forces SetObject, which would otherwise return early for
// the same object.
void TPropertyList::Refresh(RefreshReason reason) {
  switch (reason) {
    case kRefreshAddedObject:
    case kRefreshAddedMethod:
    case kRefreshDeletedMethod:
    case kRefreshChangedMethod:
      return;
    case kRefreshChangedProperty:
      RepaintValues();
      return;
    case kRefreshChangedEmbedId:
      if (idList_->HWindow) idList_->Invalidate();
      return;
    default:
      // A shown object that Basic destroyed reads null here: the sheet empties.
      SetObject(shown_.get(), true);
  }
}

void TPropertyList::RepaintValues() {
  if (valList_->HWindow) valList_->Invalidate();
}

// The value column is cleared first, so it never holds a row that the name column has dropped.
// Resetting shared_ keeps positions of the old rows from being compared with the new ones.
void TPropertyList::Empty() {
  if (valList_->HWindow) valList_->ClearList();
  if (idList_->HWindow) idList_->ClearList();
  shared_ = TInStep();
}

// ---- rows ----

int TPropertyList::GetCount() const { return idList_->HWindow ? idList_->GetCount() : 0; }

int TPropertyList::GetSelIndex() const { return idList_->HWindow ? idList_->GetSelIndex() : -1; }

// A negative index stands for the selected row. With no selection the -1 is passed on, and the row
// queries below test the result for null.
FldItem* TPropertyList::Row(int index) const { return idList_->Row(index < 0 ? GetSelIndex() : index); }

// Offers every row at the same index and lets AddField move it down to its sorted place, so the
// order of the iteration doesn't matter. The index must be where the block of that level starts.
// Hidden fields are filtered here, not in AddField.
void TPropertyList::InsertFields(InterObjRep* obj, int index, int level) {
  if (!obj || index < 0 || index > GetCount()) return;
  SignatureFieldIterator fields(obj->signature(), 1);
  while (Field* f = fields())
    if (f->isData() && !f->hasFlag(Field::kHidden)) AddField(f, obj, false, index, level);
  for (int i = 0, n = obj->getExtPropertyCount(); i < n; ++i) {
    RWCString name;
    obj->getExtPropertyName(i, name);
    AddField(nullptr, obj, false, index, level, name);
  }
}

// With index 0 or more, the caller names the start of the block and its level; with a negative
// index the place is searched for by owner. Returns the row's index, or -1 when no row was added,
// which includes a name already present at that level.
int TPropertyList::AddField(Field* field, InterObjRep* owner, bool select, int index, int level,
                            const char* extName) {
  if (!owner || !idList_->HWindow || (field && !field->isData())) return -1;
  if (index < 0) {
    bool placed = GetCount() == 0;
    if (placed) index = level = 0;
    for (int i = 0; !placed && i < GetCount(); ++i) {
      FldItem* row = Row(i);
      InterObjRep* value = row->valueObject.get();
      // The same property of the same object is shown already. (Two embedded objects
      // of one class share their fields: the owner tells their rows apart.)
      if (field && row->field == field && row->owner.get() == owner) {
        if (select) SelectBoth(i);
        return i;
      }
      // Opens each embedded object on the way to the owner. The count is read again on every pass,
      // so the loop walks on into the rows just inserted. If row 3 at level 0 holds the owner
      // itself, the new row's block starts at index 4, level 1.
      if (row->IsEmbed() && value && (value == owner || owner->isContainedIn(value))) {
        OpenRow(i);
        if (value == owner) {
          index = i + 1;
          level = row->level + 1;
          placed = true;
        }
        continue;
      }
      // The first row of the same owner ends the search. A duplicate further down is then met by
      // the name comparison below.
      if (row->owner.get() == owner) {
        index = i;
        level = row->level;
        placed = true;
      }
    }
    if (!placed) return -1;
  }
  if (index > GetCount()) return -1;

  // The unique_ptr owns the row until Insert takes it, so the return for a duplicate name frees
  // it.
  std::unique_ptr<FldItem> made;
  if (field) {
    InterObjRep* value = nullptr;
    if (field->isEmbedObjField()) value = static_cast<EmbedObjField*>(field)->embeddedObject(*owner);
    made = std::make_unique<FldItem>(field, owner, value, uint16_t(level));
  } else if (extName && *extName) {
    made = std::make_unique<ExtFldItem>(extName, owner, nullptr, uint16_t(level));
    // An object value makes a reference to its top-level object.
    InterObjRep* value = made->ReadObject();
    while (value && value->embeddedIn()) value = value->embeddedIn();
    made->valueObject = value;
  } else {
    return -1;
  }

  // Sorts by kind group, then by name, among rows of the same level; a shallower row ends the
  // block. A group 1 row "b" passes a group 0 "z" and a group 1 "a", and stops before a group 1
  // "c".
  const int group = made->KindGroup();
  const int count = GetCount();
  int at = index;
  for (; at < count; ++at) {
    FldItem* row = Row(at);
    if (row->level < level) break;
    if (row->level > level) continue;  // inside an open row
    const int rowGroup = row->KindGroup();
    if (group != rowGroup) {
      if (group < rowGroup) break;
      continue;
    }
    const int c = CompareNames(made->Name(), row->Name());
    if (c < 0) break;
    if (c == 0) {
      if (select) SelectBoth(at);
      return -1;
    }
  }
  return Insert(made.release(), at, select) ? at : -1;
}

// Takes over the row even on failure. If the name column refuses it, no list holds it and it is
// deleted here; after that it leaves through the name column's DeleteString.
bool TPropertyList::Insert(FldItem* row, int index, bool select) {
  const int i1 = int(idList_->SendMessage(LB_INSERTSTRING, WPARAM(index), LPARAM(row)));
  if (i1 < 0) {
    delete row;
    return false;
  }
  const int i2 = int(valList_->SendMessage(LB_INSERTSTRING, WPARAM(index), LPARAM(row)));
  if (i2 != i1) {
    // The columns must hold the same rows: take the half-made row out again.
    if (i2 >= 0) valList_->TListBox::DeleteString(i2);
    idList_->DeleteString(i1);
    return false;
  }
  if (select) SelectBoth(i1);
  return true;
}

// The top index is read back after selecting, because selecting can scroll the name column. With
// shared_ up to date, a later Follow finds nothing to copy. The parent is not notified from here.
void TPropertyList::SelectBoth(int index) {
  idList_->SetSelIndex(index);
  valList_->SetSelIndex(index);
  shared_.sel = idList_->GetSelIndex();
  shared_.top = idList_->GetTopIndex();
  valList_->SetTopIndex(shared_.top);
}

void TPropertyList::OpenRow(int index) {
  FldItem* row = Row(index);
  if (!row || row->IsOpen() || !row->owner.is() || !row->HasChildren()) return;
  InsertFields(row->valueObject.get(), index + 1, row->level + 1);
  row->SetOpen(true);
}

// Removes the rows below as long as they are deeper, so nested open rows go too. With levels 0, 1,
// 2, 1, 0, closing row 0 deletes index 1 three times and stops at the next level 0.
void TPropertyList::CloseRow(int index) {
  FldItem* row = Row(index);
  if (!row || !row->IsOpen()) return;
  row->SetOpen(false);
  while (index + 1 < GetCount() && Row(index + 1)->level > row->level) DeleteBoth(index + 1);
}

void TPropertyList::DeleteBoth(int index) {
  valList_->TListBox::DeleteString(index);
  idList_->DeleteString(index);
}

// Closing comes first: otherwise the children would stay behind and seem to belong to the row
// above.
void TPropertyList::DeleteRow(int index) {
  if (!Row(index)) return;
  CloseRow(index);
  DeleteBoth(index);
}

// Looks only at rows now in the sheet and opens none. The name must match in case as well.
int TPropertyList::SelectField(InterObjRep* owner, const char* name) {
  if (!owner || !name) return -1;
  for (int i = 0; i < GetCount(); ++i) {
    FldItem* row = Row(i);
    if (row->owner.get() == owner && std::strcmp(row->Name(), name) == 0) {
      SelectBoth(i);
      return i;
    }
  }
  return -1;
}

// Opens each row whose object contains the target, and the loop then reaches the inserted rows,
// working from outer to inner objects. If no embedded row matches, the selection stays as it was.
void TPropertyList::SelectObject(InterObjRep* obj) {
  if (!obj) return;
  for (int i = 0; i < GetCount(); ++i) {
    FldItem* row = Row(i);
    InterObjRep* value = row->valueObject.get();
    if (!row->IsEmbed() || !value) continue;
    if (value == obj) {
      SelectBoth(i);
      TRect rect = idList_->GetItemRect(i);
      TRect client = idList_->GetClientRect();
      if (rect.top < client.top || rect.bottom > client.bottom) {
        idList_->SetTopIndex(i);
        valList_->SetTopIndex(i);
        // Read back rather than set to i, since a list box can't scroll its last rows all the way
        // to the top.
        shared_.top = idList_->GetTopIndex();
      }
      return;
    }
    if (obj->isContainedIn(value)) OpenRow(i);
  }
}

// ---- row queries ----

const char* TPropertyList::RowName(int index) const {
  // A row can remain after its owner has gone, so the owner is tested before the row is asked for
  // its name. The queries below do the same.
  FldItem* row = Row(index);
  return row && row->owner.is() ? row->Name() : "";
}

InterObjRep* TPropertyList::RowOwner(int index) const {
  FldItem* row = Row(index);
  return row ? row->owner.get() : nullptr;
}

Field* TPropertyList::RowField(int index) const {
  FldItem* row = Row(index);
  return row && row->owner.is() ? row->field : nullptr;
}

bool TPropertyList::RowIsEmbed(int index) const {
  FldItem* row = Row(index);
  return row && row->owner.is() && row->IsEmbed();
}

bool TPropertyList::RowIsArray(int index) const {
  FldItem* row = Row(index);
  return row && row->owner.is() && row->IsArray();
}

InterObjRep* TPropertyList::RowTypeObject(int index) const {
  FldItem* row = Row(index);
  return row && row->owner.is() && row->IsReference() ? row->TypeObject() : nullptr;
}

void TPropertyList::SetTextStyle(PropTextAttr a, uint8_t style) {
  idList_->SetTextStyle(a, style);
  if (idList_->HWindow) idList_->Invalidate();
}

void TPropertyList::SetTextColor(PropTextAttr a, long colour) {
  idList_->SetTextColor(a, colour);
  if (idList_->HWindow) idList_->Invalidate();
}

// ---- the columns in step, notifications ----

void TPropertyList::Follow(const THierList& from) {
  // The following_ flags stop a column that is being moved from leading in turn. If names scroll
  // from 0 to 5 while shared_.top is 0, 5 is recorded first and then given to the values; when
  // that column next leads, 5 equals 5 and nothing moves.
  const bool fromNames = &from == idList_;
  THierList& to = fromNames ? static_cast<THierList&>(*valList_) : *idList_;
  bool& toFollowing = fromNames ? valList_->following_ : idList_->following_;
  if ((fromNames ? idList_->following_ : valList_->following_) || !from.HWindow || !to.HWindow) return;
  // Only a column that moved since the columns were last in step leads: the other one,
  // drawing before its own move is painted, must not pull it back.
  toFollowing = true;
  const int top = from.GetTopIndex();
  if (top != shared_.top) {
    shared_.top = top;
    if (to.GetTopIndex() != top) to.SetTopIndex(top);
  }
  const int sel = from.GetSelIndex();
  if (sel != shared_.sel) {
    shared_.sel = sel;
    if (to.GetSelIndex() != sel) to.SetSelIndex(sel);
  }
  toFollowing = false;
}

void TPropertyList::NameSelChanged() {
  Follow(*idList_);
  Notify(kNotifySelChanged);
}

// Follow must run before Notify: GetSelIndex reads the name column, so a parent asking from its
// handler would otherwise get the old row after a click on a value.
void TPropertyList::ValueSelChanged() {
  Follow(*valList_);
  Notify(kNotifySelChanged);
}

void TPropertyList::Notify(TNotify code) {
  HWND parent = HWindow ? ::GetParent(HWindow) : nullptr;
  if (parent) ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(Attr.Id, code), LPARAM(HWindow));
}

void TPropertyList::EvSetFocus(HWND) {
  if (idList_->HWindow) idList_->SetFocus();
}

// ---- the splitter ----

void TPropertyList::SplitLimits(int& low, int& high) const {
  // Keeps two scroll bar widths free on either side. With a width of 17 and a client area of 200
  // the range is 34 to 166; at 50 the right limit would be 16, so it is raised to 34 and low never
  // exceeds high.
  low = 2 * ::GetSystemMetrics(SM_CXVSCROLL);
  high = std::max(low, int(GetClientRect().Width()) - low);
}

int TPropertyList::ClampSplit(int x) const {
  int low, high;
  SplitLimits(low, high);
  return std::min(std::max(x, low), high);
}

// Names get the fixed width split_ and values the rest, so resizing the sheet changes only the
// value column. The gap of 1 between them belongs to the sheet itself, where the pointer can grab
// the splitter.
void TPropertyList::LayoutColumns() {
  TLayoutMetrics names;
  names.X.Absolute(lmLeft, 0);
  names.Y.Absolute(lmTop, 0);
  names.Width.Absolute(lmWidth, split_);
  names.Height.SameAs(lmParent, lmHeight);
  SetChildLayoutMetrics(*idList_, names);
  TLayoutMetrics values;
  values.X.RightOf(idList_, 1);
  values.Y.Absolute(lmTop, 0);
  values.Width.Set(lmRight, lmSameAs, lmParent, lmRight, 0);
  values.Height.SameAs(lmParent, lmHeight);
  SetChildLayoutMetrics(*valList_, values);
  if (HWindow) Layout();
}

bool TPropertyList::EvSetCursor(HWND window, uint hitTest, uint) {
  // The message also comes up from the columns with their own handle, and those keep their normal
  // cursor.
  if (window == HWindow && hitTest == HTCLIENT) {
    ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEWE));
    return true;
  }
  return DefaultProcessing() != 0;
}

void TPropertyList::DrawBar(int x) {
  // Over the columns too: the sheet does not clip its children.
  HDC dc = ::GetDCEx(HWindow, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
  // Inverting twice restores the pixels, so every bar drawn must be drawn once more at the same x
  // to vanish.
  if (!dc) return;
  const TRect client = GetClientRect();
  ::PatBlt(dc, x - 1, 0, 3, client.Height(), DSTINVERT);
  ::ReleaseDC(HWindow, dc);
}

void TPropertyList::EvLButtonDown(uint, TPoint& point) {
  ::SetCapture(HWindow);
  // Capture is already set, so moves and the release arrive here even when the pointer is over a
  // column or outside the sheet.
  dragging_ = true;
  barX_ = ClampSplit(point.x);
  DrawBar(barX_);
}

void TPropertyList::EvMouseMove(uint, TPoint& point) {
  if (!dragging_) return;
  const int x = ClampSplit(point.x);
  if (x == barX_) return;
  DrawBar(barX_);
  barX_ = x;
  DrawBar(barX_);
}

void TPropertyList::EndDrag() {
  if (!dragging_) return;
  // Cleared before drawing so that a second call does nothing. A normal release gets here twice,
  // by way of EvCaptureChanged and directly, and a second inversion would bring the bar back.
  dragging_ = false;
  DrawBar(barX_);
  barX_ = -1;
}

LRESULT TPropertyList::EvCaptureChanged(WPARAM, LPARAM) {
  // Capture taken away mid-drag (another window, a box): the bar goes, the border stays.
  EndDrag();
  return 0;
}

void TPropertyList::EvLButtonUp(uint, TPoint&) {
  if (!dragging_) return;
  // Saved first, because ReleaseCapture sends WM_CAPTURECHANGED at once and EndDrag then sets
  // barX_ to -1.
  const int x = barX_;
  ::ReleaseCapture();
  EndDrag();
  split_ = x;
  LayoutColumns();
}
