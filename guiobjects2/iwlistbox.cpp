// IWListBox: the published "ListBox": the list operations, the selection and its
// "Click", the style properties that re-create the window, the text unload.
#include "guiobjects2/iwlistbox.h"

#include <string>
#include <vector>

#include "guiobjects1/scalerect.h"
#include "guiobjects2/dllinstance.h"
#include "store/podefine.h"
#include "store/valstring.h"
#include "winlib/module.h"

// Publishes a plain list box that can be filled before its window exists. Most operations have two
// paths: with a window they go to the Windows list, without one they work on preset_, which
// answers in its place. SetupWindow moves preset_ into the new window through PutItems, the
// routine that also restores the items after a re-creation. Sorting and selection mode are window
// styles fixed at creation, so changing them goes through ReCreateWithStyle, which carries the
// items across in a TListBoxData.
Faultp<InterObjRep>* IWListBox::PO_Object = nullptr;
const POClassRow& IWListBox::PO_Row() { return DllInstance::Row(kOviui2ListBox); }

// Own entries, then the control's search, then the library list box's.
DEFINE_RESPONSE_TABLE2(IWListBox, IWControl, TListBox)
EV_LBN_SELCHANGE(LbnSelChange), EV_LBN_DBLCLK(LbnDblClk), EV_NOTIFY_AT_CHILD(LBN_SETFOCUS, LbnSetFocus),
    EV_NOTIFY_AT_CHILD(LBN_KILLFOCUS, LbnKillFocus), EV_WM_KEYDOWN, EV_WM_KEYUP, EV_WM_CHAR,
    END_RESPONSE_TABLE;

namespace {

// List-box indexes travel as unsigned 16-bit values: -1 becomes 65535, no item.
WPARAM Index16(short index) { return (WPARAM)(uint16_t)index; }

}  // namespace

// The list notifies its parent (for the reflected notifications), scrolls vertically
// and is a tab stop; unsorted, single selection.
IWListBox::IWListBox(IUnknown* outer) : POClass(outer) {
  Attr.Style |= LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
  Attr.Style &= ~uint32_t(kSorted | kMultiple | kExtended);
  SetFlag(kCtrl3d);
  if (DllInstance::Module()) SetModule(DllInstance::Module());
}

IWListBox::~IWListBox() = default;

void IWListBox::PO_DeclareFields(SignatureRep& sig) {
  // IWIndentedList declares its MultiSelect property with this enum as well, so the names and
  // values are shared.
  PO_EnsureEnum(*this, "MultiSelectOptions", {{"None", 0}, {"Standard", 1}, {"Extended", 2}});
  PO_EnumProperty(sig, "Ctrl3d", "Boolean", &IWWindow::pdSetCtrl3d, &IWWindow::pdGetCtrl3d);
  PO_Property(sig, "ItemHeight", 3, nullptr, &IWListBox::pdGetItemHeight);
  PO_Property(sig, "ListCount", 1, nullptr, &IWListBox::pdGetListCount);
  PO_Property(sig, "ListIndex", 1, &IWListBox::pdSetListIndex, &IWListBox::pdGetListIndex);
  PO_EnumProperty(sig, "Sorted", "Boolean", &IWListBox::pdSetSorted, &IWListBox::pdGetSorted);
  PO_Method(sig, "Function AddItem(ByVal item as String) as Integer", &IWListBox::imAddItem);
  PO_Method(sig, "Sub Clear()", &IWListBox::imClear);
  PO_Method(sig, "Function FindString(ByVal itemPrefix As String, ByVal startIndex As Integer) as Integer",
            &IWListBox::imFindString);
  PO_Method(sig, "Function InsertItem(ByVal item as String, ByVal index as Integer) as Integer",
            &IWListBox::imInsertItem);
  PO_Method(sig, "Function ItemIndex(ByVal item as String) as Integer", &IWListBox::imItemIndex);
  PO_Method(sig, "Function List(ByVal index as Integer) as String", &IWListBox::imList);
  PO_Method(sig, "Function RemoveItem(ByVal index as Integer) as Integer", &IWListBox::imRemoveItem);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &IWListBox::imTextUnload);
  PO_DeclareControlEvents(sig);
  PO_EnumProperty(sig, "MultiSelect", "MultiSelectOptions", &IWListBox::pdSetMultiSelect,
                  &IWListBox::pdGetMultiSelect);
  PO_Property(sig, "Text", 6, nullptr, &IWControl::pdGetText);
  PO_Property(sig, "SelCount", 1, nullptr, &IWListBox::pdGetSelCount);
  PO_Method(sig, "Function Selected(ByVal index as Integer) as Boolean", &IWListBox::imSelected);
  PO_Method(sig, "Sub SetSelected(ByVal index as Integer, ByVal sel As Boolean)", &IWListBox::imSetSelected);
  PO_Method(sig, "Function ItemData(ByVal index as Integer) as Long", &IWListBox::imItemData);
  PO_Method(sig, "Sub SetItemData(ByVal index as Integer, ByVal data as Long)", &IWListBox::imSetItemData);
  PO_Property(sig, "TopIndex", 1, &IWListBox::pdSetTopIndex, &IWListBox::pdGetTopIndex);
}

void IWListBox::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {  // the control's block inside names its own class
    throw ObjectLoadFailed(PO_Row().name);
  }
}

// A source of another class leaves this object as it was.
void IWListBox::clone(const IInterObj& source) {
  if (dynamic_cast<const IWListBox*>(&source)) IWControl::clone(source);
}

// ---- re-creation ----

void IWListBox::TakeItems(TListBoxData& data) const {
  // Must run while the window still exists. With single selection and nothing selected, current is
  // -1 and matches no row.
  int n = GetCount(), current = GetSelIndex();
  for (int i = 0; i < n; ++i) {
    bool selected = IsMultiSelect() ? ::SendMessageA(HWindow, LB_GETSEL, (WPARAM)i, 0) > 0 : i == current;
    data.AddStringItem(TListBox::GetString(i).c_str(), GetItemData(i), selected);
  }
}

// The items go back one by one (a sorted list places them anew), each tagged with its
// old index in its item data; the tags then give every row its data and selection back.
void IWListBox::PutItems(const TListBoxData& data) {
  ClearList();
  // AddString answers the row where the item landed, so the tag goes to the right one even in a
  // sorted list. Saved "b" with data 7 and "a" get tags 0 and 1; sorted, "a" is row 0 with tag 1
  // and "b" row 1 with tag 0, and the loop below gives 7 back to row 1.
  for (size_t i = 0; i < data.Strings.size(); ++i) SetItemData(AddString(data.Strings[i].c_str()), (LPARAM)i);
  std::vector<bool> selected(data.Strings.size(), false);
  // Selection is turned into one mark per old index, so each row can look itself up by its tag;
  // indexes out of range are skipped.
  for (int at : data.SelIndices)
    if (at >= 0 && (size_t)at < selected.size()) selected[(size_t)at] = true;
  int n = GetCount();
  for (int row = 0; row < n; ++row) {
    size_t old = (size_t)GetItemData(row);
    if (old >= data.Strings.size()) continue;
    // Replaces the tag with the program's own value, or with 0 if fewer data values than strings
    // were saved.
    SetItemData(row, old < data.ItemDatas.size() ? data.ItemDatas[old] : 0);
    if (!selected[old]) continue;
    if (IsMultiSelect())
      ::SendMessageA(HWindow, LB_SETSEL, TRUE, (LPARAM)row);
    else
      SetSelIndex(row);
  }
}

// The items are read before the base destroys the window that holds them. The caller owns the
// result until DoReCreate deletes it; if either step throws, it is deleted here. Null means there
// was no window.
void* IWListBox::DataForReCreate() {
  if (!HWindow) return nullptr;
  TListBoxData* data = new TListBoxData;
  try {
    TakeItems(*data);
    IWWindow::DataForReCreate();  // keeps the Z order, destroys the window
  } catch (...) {
    delete data;
    throw;
  }
  return data;
}

// Deletes the saved items whether or not the creation throws. With null no window is made, but the
// change is still marked.
void IWListBox::DoReCreate(void* arg) {
  TListBoxData* data = static_cast<TListBoxData*>(arg);
  if (data) {
    try {
      IWWindow::DoReCreate(nullptr);
      if (HWindow) PutItems(*data);
    } catch (...) {
      delete data;
      throw;
    }
    delete data;
  }
  changed();
}

// Only bits inside the mask change. The style is altered between the two halves, because a list
// box takes these styles when it is created. Without a window the new style simply waits for the
// first creation.
void IWListBox::ReCreateWithStyle(uint32_t mask, uint32_t bits) {
  WindowFlagScope flag(*this, IWWindow::kInSetup);  // no "Setup" again
  void* data = DataForReCreate();
  Attr.Style = (Attr.Style & ~mask) | (bits & mask);
  DoReCreate(data);
}

// ---- values set before the window exists ----

// The items, data and selection kept while there was no window go into the new one (as
// a re-creation puts them back), then the caret and the first item shown; no "Click".
void IWListBox::ApplyPresets() {
  if (!HWindow || preset_.Empty()) return;
  // The kept values are moved out and preset_ is reset before the window is filled, so the
  // SetupWindow of a later re-creation finds nothing to apply here and leaves the items to
  // DoReCreate.
  PresetList kept = std::move(preset_);
  preset_.Reset();
  PutItems(kept.TransferData());
  if (kept.caret >= 0 && IsMultiSelect()) SendMessage(LB_SETCARETINDEX, (WPARAM)kept.caret, 1);
  // The first item shown is set after the selection and the caret, since both can scroll the list.
  if (kept.top >= 0) SetListTopIndex(kept.top);
  ApplyPresetText(kept);
}

void IWListBox::SetupWindow() {
  IWControl::SetupWindow();
  ApplyPresets();
}

// ---- properties ----

ValStringRep* IWListBox::pdGetText() const {
  // With multiple selection the caret item counts only if it is selected; otherwise the text is
  // empty. Both paths keep this rule.
  if (!HWindow) {
    int index = IsMultiSelect() ? preset_.caret : preset_.Selection();
    return new ValStringRep(preset_.Selected(index) ? preset_.String(index) : std::string());
  }
  int index = GetSelIndex();
  if (IsMultiSelect()) {
    index = GetCaretIndex();
    if (index < 0 || ::SendMessageA(HWindow, LB_GETSEL, (WPARAM)index, 0) <= 0) index = -1;
  }
  if (index < 0) return new ValStringRep("");
  return new ValStringRep(TListBox::GetString(index));
}

float IWListBox::pdGetItemHeight() { return HWindow ? ItemHeightInScale((float)GetItemHeight(0)) : 0; }

// Turns pixels into the container's units: 30 pixels at 15 per unit give 2. Without a scale, or
// with one of 0, the pixels are returned as they are, which also avoids dividing by zero.
float IWListBox::ItemHeightInScale(float pixels) {
  ScaleRect* scale = ContainerScale();
  if (!scale) return pixels;
  long double perUnit = scale->PixelsPerUnitY();
  // The sign is dropped so that the height comes out positive.
  if (perUnit < 0) perUnit = -perUnit;
  if (perUnit == 0) return pixels;
  return (float)(pixels / perUnit);
}

short IWListBox::pdGetListCount() { return HWindow ? (short)GetCount() : (short)preset_.Count(); }

short IWListBox::pdGetListIndex() {
  if (!HWindow) return (short)(IsMultiSelect() ? preset_.caret : preset_.Selection());
  return (short)(IsMultiSelect() ? GetCaretIndex() : GetSelIndex());
}

// Without a window the choice is stored in preset_. With one, a click is raised only if the index
// moved onto an item: 0 to 3 raises it, 3 to -1 does not.
void IWListBox::pdSetListIndex(short index) {
  if (!HWindow) {
    preset_.Select(index, IsMultiSelect());
    PresetSelectionChanged();
    return;
  }
  short old = pdGetListIndex();
  if (IsMultiSelect())
    SendMessage(LB_SETCARETINDEX, (WPARAM)(int)index, 1);
  else
    SetSelIndex(index);
  short now = pdGetListIndex();
  if (now >= 0 && now != old) NotifyClick();
}

long IWListBox::pdGetSorted() { return (Attr.Style & kSorted) ? -1 : 0; }

// Switching sorting on places the items anew as they are added back; switching it off leaves them
// in the order they had.
void IWListBox::pdSetSorted(long on) {
  if (on == pdGetSorted()) return;
  if (!HWindow && on) preset_.Sort();  // as the window will place them
  ReCreateWithStyle(kSorted, on ? uint32_t(kSorted) : 0u);
}

long IWListBox::pdGetMultiSelect() {
  if (Attr.Style & kMultiple) return kSelectStandard;
  return (Attr.Style & kExtended) ? kSelectExtended : kSelectNone;
}

// Where AllowsMultiSelect says no, the setter does nothing, and imTextUnload leaves the property
// out by the same test. An option that is neither Standard nor Extended gives single selection.
void IWListBox::pdSetMultiSelect(long option) {
  if (!AllowsMultiSelect()) return;
  if (option == pdGetMultiSelect()) return;
  uint32_t bits = option == kSelectStandard   ? uint32_t(kMultiple)
                  : option == kSelectExtended ? uint32_t(kExtended)
                                              : 0u;
  ReCreateWithStyle(kMultiple | kExtended, bits);
}

short IWListBox::pdGetSelCount() {
  if (!HWindow) return (short)(IsMultiSelect() ? preset_.SelectedCount() : preset_.Selection() >= 0 ? 1 : 0);
  if (IsMultiSelect()) return (short)GetSelCount();
  return GetSelIndex() >= 0 ? 1 : 0;
}

// ---- methods ----

short IWListBox::imAddItem(const char* item) {
  // Add is told whether the list sorts, so that it can place the item accordingly before there is
  // a window.
  if (!HWindow) return (short)preset_.Add(item ? item : "", SortsItems());
  return (short)AddString(item ? item : "");
}

void IWListBox::imClear() {
  if (HWindow)
    ClearList();
  else
    preset_.Clear();
}

// In the window the search begins after the start item and wraps round to the top; -1 searches
// from the first item.
short IWListBox::imFindString(const char* prefix, short start) {
  if (!HWindow) return (short)preset_.FindPrefix(prefix ? prefix : "", start);
  return (short)FindString(prefix ? prefix : "", start);
}

// Windows puts an inserted string exactly at the index, even in a sorted list, and takes -1 as the
// end.
short IWListBox::imInsertItem(const char* item, short index) {
  if (!HWindow) return (short)preset_.Insert(item ? item : "", index);
  return (short)InsertString(item ? item : "", index);
}

// -1 makes the search cover the whole list from its first item.
short IWListBox::imItemIndex(const char* item) {
  if (!HWindow) return (short)preset_.FindExact(item ? item : "");
  return (short)FindExactString(item ? item : "", -1);
}

ValStringRep* IWListBox::imList(short index) {
  if (!HWindow) return new ValStringRep(preset_.String(index));
  if (index < 0) return new ValStringRep("");
  // The length is asked first and the buffer gets one more character for the terminator: "abc"
  // needs 4 and is cut back to 3. A count outside 1 to n leaves the text empty.
  int n = GetStringLen(index);
  if (n <= 0) return new ValStringRep("");
  std::string text((size_t)n + 1, '\0');
  int got = GetString(&text[0], index);
  text.resize((size_t)(got > 0 && got <= n ? got : 0));
  return new ValStringRep(text);
}

// In the window -1 becomes 65535, which names no item, so the deletion fails and the list stays as
// it is.
short IWListBox::imRemoveItem(short index) {
  if (!HWindow) return (short)preset_.Remove(index);
  return (short)DeleteString((int)(uint16_t)index);
}

// Ctrl3d and Sorted, then MultiSelect where the class has it: a list read back with one
// selection only would change what the program does with it.
short IWListBox::imTextUnload(const char* indent, ValString* cmds) {
  static const char* const kNames[] = {"Ctrl3d", "Sorted", nullptr};
  static const char* const kSelection[] = {"MultiSelect", nullptr};
  if (!cmds) return -1;
  IWControl::imTextUnload(indent, cmds);
  InterObjRep* me = storeObj();
  if (!me) return -1;
  me->textFieldsUnload(kNames, indent ? indent : "", *cmds);
  if (AllowsMultiSelect()) me->textFieldsUnload(kSelection, indent ? indent : "", *cmds);
  return -1;
}

long IWListBox::imSelected(short index) {
  if (!HWindow) return preset_.Selected(index) ? -1 : 0;
  if (IsMultiSelect()) return SendMessage(LB_GETSEL, Index16(index), 0) > 0 ? -1 : 0;
  // Without the test for a negative index, -1 would count as selected whenever nothing is.
  return index >= 0 && index == GetSelIndex() ? -1 : 0;
}

// Multiple selection marks the item directly and raises no click, while single selection goes
// through pdSetListIndex. Clearing affects only the item that is selected now, so clearing another
// one keeps the selection.
void IWListBox::imSetSelected(short index, long sel) {
  if (!HWindow && IsMultiSelect()) {
    preset_.SetSelected(index, sel != 0);
    return;
  }
  if (IsMultiSelect()) {
    // As -1 would address every item in LB_SETSEL, the index is sent as 16 bits: 65535 selects
    // nothing.
    SendMessage(LB_SETSEL, (WPARAM)(sel ? TRUE : FALSE), (LPARAM)(uint16_t)index);
    return;
  }
  if (sel)
    pdSetListIndex(index);
  else if (index == (HWindow ? GetSelIndex() : preset_.Selection()))
    pdSetListIndex(-1);
}

long IWListBox::imItemData(short index) {
  if (!HWindow) return preset_.Data(index);
  if (index < 0 || index >= GetCount()) return -1;
  // Narrowing to 32 bits and widening again keeps the sign where the stored value is wider: -5
  // comes back as -5.
  return (long)(int32_t)GetItemData(index);
}

void IWListBox::imSetItemData(short index, long data) {
  if (!HWindow) {
    preset_.SetData(index, data);
    return;
  }
  if (index < 0 || index >= GetCount()) return;
  SetItemData(index, (LPARAM)(int32_t)data);
}

short IWListBox::pdGetTopIndex() { return HWindow ? (short)ListTopIndex() : (short)preset_.top; }

// An index outside the items is ignored on both paths. Before the window exists the value is only
// kept, and ApplyPresets hands it on.
void IWListBox::pdSetTopIndex(short index) {
  if (!HWindow) {
    if (index >= 0 && index < preset_.Count()) preset_.top = index;
    return;
  }
  if (index < 0 || index >= GetCount()) return;
  SetListTopIndex(index);
}
