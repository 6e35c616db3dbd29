// TPropertyEditor: the window, its children and layout, keys, showing the target and the
// selected row, the queries and the text attributes. Adding, assigning and deleting are
// in propertyeditoredit.cpp.
#include "developer/propertyeditor.h"

#include <algorithm>

#include "developer/dllinstance.h"
#include "propertyeditor_internal.h"
#include "store/enum.h"
#include "store/idstring.h"
#include "store/field.h"
#include "store/interobj.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/value.h"
#include "store/valstring.h"
#include "utils/xexception.h"
#include "winlib/button.h"
#include "winlib/combobox.h"
#include "winlib/static.h"

// EN_CHANGE also arrives when code sets the name line, so EnNameChange runs during ShowSelected,
// ClearEntry and CmEscape too. Selecting a type from code sends no CBN_SELCHANGE, so the type
// pickers open only on the user's choice.
DEFINE_RESPONSE_TABLE1(TPropertyEditor, TLayoutDialog)
EV_CHILD_NOTIFY(TPropertyEditor::IdEscape, BN_CLICKED, CmEscape),
    EV_CHILD_NOTIFY(TPropertyEditor::IdCheck, BN_CLICKED, CmCheckEntry),
    EV_CHILD_NOTIFY(TPropertyEditor::IdName, EN_CHANGE, EnNameChange),
    EV_CHILD_NOTIFY(TPropertyEditor::IdType, CBN_SELCHANGE, CbnTypeSelChange),
    EV_CHILD_NOTIFY(TPropertyEditor::IdType, CBN_DROPDOWN, CbnTypeDropDown),
    EV_CHILD_NOTIFY(TPropertyEditor::IdType, CBN_CLOSEUP, CbnTypeCloseUp),
    EV_CHILD_NOTIFY(TPropertyEditor::IdList, TPropertyList::kNotifySelChanged, ListSelChange),
    EV_CHILD_NOTIFY(TPropertyEditor::IdList, TPropertyList::kNotifyItemAction, ListValueDblClick),
    EV_CHILD_NOTIFY(TPropertyEditor::IdList, TPropertyList::kNotifyChar, ListValueActivate),
    // The dialog's own Return and Escape commands would end this child window.
    EV_COMMAND(IDOK, CmNothing), EV_COMMAND(IDCANCEL, CmNothing), END_RESPONSE_TABLE;

namespace {

struct TypeRow {
  const char* text;
  unsigned char code;
};
// The position in this table is both the row in the type box and the kItem index, so the order has
// to match those constants. kTypeLong stands here twice: GetTypeIndex takes the first match and
// reports Long for an enumeration, and ShowSelected and SelPropType then look at the field to turn
// that into kItemEnum.
const TypeRow kTypes[TPropertyEditor::kItemCount] = {
    {"Integer", kTypeShort},   {"Long", kTypeLong},         {"String", kTypeString},
    {"Single", kTypeFloat},    {"Double", kTypeDouble},     {"Currency", kTypeCurrency},
    {"Enum...", kTypeLong},    {"Array...", kTypeArrayFlag}, {"Object...", kTypeObject},
};

}  // namespace

using propedit::TrimBlanks;

const char* TPropertyEditor::TypeText(int i) {
  // Indexes outside the table, such as the extra row for a specific object type, get the
  // placeholder here and 0 from TypeCode.
  return i >= 0 && i < kItemCount ? kTypes[i].text : "<specific object type placeholder>";
}
unsigned char TPropertyEditor::TypeCode(int i) { return i >= 0 && i < kItemCount ? kTypes[i].code : 0; }

// Makes the child objects only. SetupWindow checks that their windows exist, fills the type box
// and then shows the target. Without a module the library's own is used.
TPropertyEditor::TPropertyEditor(TWindow* parent, TModule* module, InterObjRep* target)
    : TLayoutDialog(parent, ResId, module ? module : DllInstance::Module()),
      target_(target),
      classObject_(nullptr, tUncountedIndirectReference) {
  TModule* own = GetModule();
  // No text limits: the name rule and the store decide what a text may be.
  nameLine_ = new TEdit(this, IdName, 0, own);
  typeBox_ = new TComboBox(this, IdType, 0, own);
  escButton_ = new TButton(this, IdEscape, own);
  checkButton_ = new TButton(this, IdCheck, own);
  valueBox_ = new TComboBox(this, IdValue, 0, own);
  propList_ = new TPropertyList(this, IdList, target, own);
  BkgndColor = TColor::Sys(COLOR_BTNFACE);
}

TPropertyEditor::~TPropertyEditor() = default;

void TPropertyEditor::CmNothing() {}

// Fills in the layout of one child and returns it. AsIs keeps the measure the dialog has; the two
// buttons leave the metrics as they came, and an unknown id returns null.
TWindow* TPropertyEditor::GetDlgItemMetrics(int id, TLayoutMetrics& m) {
  switch (id) {
    case IdName:  // right edge 1 left of the centre
      m.X.AsIs(lmLeft);
      m.Y.AsIs(lmTop);
      m.Width.Set(lmRight, lmLeftOf, lmParent, lmCenter, 1);
      m.Height.AsIs(lmHeight);
      return nameLine_;
    case IdType:  // the right half
      m.X.Set(lmLeft, lmRightOf, lmParent, lmCenter, 1);
      m.Y.AsIs(lmTop);
      m.Width.Set(lmRight, lmLeftOf, lmParent, lmRight, 1);
      // A combo box's height includes its dropped list, so this is room for the open list and not
      // the height of the closed box.
      m.Height.Absolute(lmHeight, 90);
      return typeBox_;
    case IdEscape:
      return escButton_;
    case IdCheck:
      return checkButton_;
    case IdValue:  // to the right edge
      m.X.AsIs(lmLeft);
      m.Y.AsIs(lmTop);
      m.Width.Set(lmRight, lmLeftOf, lmParent, lmRight, 1);
      m.Height.Absolute(lmHeight, 120);
      return valueBox_;
    case -1:  // the sheet fills the rest
      m.X.Set(lmLeft, lmRightOf, lmParent, lmLeft, 1);
      // Tied to the check button's bottom edge, so the sheet follows the button instead of a fixed
      // height.
      m.Y.Set(lmTop, lmBelow, checkButton_, lmBottom, 2);
      m.Width.Set(lmRight, lmLeftOf, lmParent, lmRight, 1);
      m.Height.Set(lmBottom, lmAbove, lmParent, lmBottom, 1);
      return propList_;
  }
  return nullptr;
}

// The base class goes first, since everything after it needs the children's window handles. The
// sheet is then placed behind the value box in the window order, which is also the tab order, so
// Tab goes from the value to the sheet.
void TPropertyEditor::SetupWindow() {
  TLayoutDialog::SetupWindow();
  if (!nameLine_->HWindow) utilsAssert("name", __FILE__, __LINE__);
  if (!typeBox_->HWindow) utilsAssert("type", __FILE__, __LINE__);
  if (!escButton_->HWindow) utilsAssert("esc", __FILE__, __LINE__);
  if (!checkButton_->HWindow) utilsAssert("check", __FILE__, __LINE__);
  if (!valueBox_->HWindow) utilsAssert("value", __FILE__, __LINE__);
  if (!propList_->HWindow) utilsAssert("fields", __FILE__, __LINE__);
  ::SetWindowPos(propList_->HWindow, valueBox_->HWindow, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  nameLine_->SendMessage(WM_SETFONT, WPARAM(::GetStockObject(SYSTEM_FIXED_FONT)), 0);
  // Added in table order, because the rest of the class uses the row number as the type index.
  for (int i = 0; i < kItemCount; ++i) typeBox_->AddString(kTypes[i].text);
  // Forced, because the constructor has already stored the target: without it SetObject would find
  // a root target unchanged and never hand it to the sheet for display.
  SetObject(target_.get(), true);
}

// Sees keys before the dialog does; returning true ends their handling. Escape and Return are used
// up even when their button is disabled, so they never go further as dialog keys.
bool TPropertyEditor::PreProcessMsg(MSG& msg) {
  if (msg.message == WM_KEYDOWN) {
    switch (msg.wParam) {
      case VK_F1:
        OnHelp();
        return true;
      case VK_CANCEL:
      case VK_ESCAPE:
        if (escButton_->HWindow && ::IsWindowEnabled(escButton_->HWindow)) CmEscape();
        return true;
      case VK_RETURN:
        if (checkButton_->HWindow && ::IsWindowEnabled(checkButton_->HWindow)) CmCheckEntry();
        return true;
      case VK_DELETE:
        // Delete removes a property only while the sheet or one of its two lists has the key. In
        // the name and value fields it goes on and edits text.
        if (msg.hwnd == propList_->HWindow || msg.hwnd == propList_->NameList().HWindow ||
            msg.hwnd == propList_->ValueList().HWindow) {
          DeleteSelected();
          return true;
        }
        break;
    }
    // Key presses not used above are offered to the parent before the dialog's own handling.
    if (Parent && Parent->PreProcessMsg(msg)) return true;
  }
  return TLayoutDialog::PreProcessMsg(msg);
}

// ---- the target ----

bool TPropertyEditor::TargetGone() const { return target_.isNull() || target_->isDestroyed(); }

void TPropertyEditor::SetObject(InterObjRep* obj, bool force) {
  if (!obj || obj->isDestroyed()) {
    Clear();
  } else {
    // The target is the outermost container. For C embedded in B embedded in A, the sheet shows A
    // and the row of C is selected.
    InterObjRep* o = obj;
    while (o->embeddedIn()) o = o->embeddedIn();
    // For a target already shown, the sheet is not rebuilt at first, only the embedded object's
    // row is selected. Asking again for the root itself changes neither the rows nor a half-typed
    // entry.
    if (!force && !TargetGone() && o == target_.get()) {
      if (obj != o) {
        propList_->SelectObject(obj);
        FldItem* row = propList_->Row();
        if (!row || row->valueObject.get() != obj) {  // made since the sheet was built
          propList_->SetObject(o, true);
          propList_->SelectObject(obj);
        }
        ShowSelected();
      }
    } else {
      // Set before UpdateCaption, which reads the name from it.
      target_ = o;
      UpdateCaption();
      propList_->SetObject(o, false);
      if (obj != o) propList_->SelectObject(obj);
      o->setFlag(InterObjRep::kFlagEditorMark, true);
      ClearEntry();
    }
  }
  // A minimised window still counts as visible, so this brings it back to normal size, while a
  // hidden parent stays hidden.
  if (Parent && Parent->IsWindowVisible()) Parent->ShowWindow(SW_SHOWNORMAL);
}

void TPropertyEditor::Clear() {
  // The references go first, so that UpdateCaption finds no target and leaves the plain
  // "Properties" title.
  target_ = nullptr;
  classObject_ = nullptr;
  enumeration_ = nullptr;
  propList_->Clear();
  UpdateCaption();
  ClearEntry();
}

void TPropertyEditor::Refresh(RefreshReason reason) {
  if ((reason == kRefreshDeletedObject || reason == kRefreshModuleUnloaded) && TargetGone()) {
    Clear();
    return;
  }
  // Renaming the target itself changes only the caption, which leaves the rows and any typed text
  // alone. The rename of another object goes on to the full refresh below, since a row may show
  // its name.
  if (reason == kRefreshRenamedObject && !TargetGone() &&
      StoreApplication::LastRenamedObject() == target_.get()) {
    UpdateCaption();
    return;
  }
  if (TargetGone()) {
    Clear();  // a target that went some other way is never shown
    return;
  }
  // After this the entry row is loaded again from the selected row, which replaces text typed but
  // not yet entered.
  propList_->Refresh(reason);
  ShowSelected();
}

void TPropertyEditor::UpdateCaption() {
  if (!Parent) return;
  std::string caption = "Properties";
  if (!TargetGone()) caption += std::string(": ") + target_->name();
  Parent->SetCaption(caption.c_str());
}

// ---- the entry row ----

std::string TPropertyEditor::EntryName() const { return TrimBlanks(nameLine_->GetText()); }
std::string TPropertyEditor::ValueText() const { return valueBox_->GetText(); }
int TPropertyEditor::TypeSel() const { return typeBox_->GetSelIndex(); }

void TPropertyEditor::FocusEnabled(TWindow* target, TWindow* alternate) {
  if (!target) utilsAssert("target", __FILE__, __LINE__);
  if (!alternate) utilsAssert("alternate", __FILE__, __LINE__);
  ::SetFocus(::IsWindowEnabled(target->HWindow) ? target->HWindow : alternate->HWindow);
}

void TPropertyEditor::DisableAndFocusAlternate(TWindow* target, TWindow* alternate) {
  if (!target) utilsAssert("target", __FILE__, __LINE__);
  if (!alternate) utilsAssert("alternate", __FILE__, __LINE__);
  // The focus moves before the window is disabled; otherwise the keyboard would stay with a
  // control that takes no input. IsChild is needed because a combo box's focus sits in its inner
  // edit field.
  HWND focus = ::GetFocus();
  if (focus == target->HWindow || ::IsChild(target->HWindow, focus)) ::SetFocus(alternate->HWindow);
  target->EnableWindow(false);
}

void TPropertyEditor::ClearEntry() {
  checkButton_->EnableWindow(false);
  // The change notice this raises finds an empty name, so the check button stays disabled.
  nameLine_->SetText("");
  RemoveSpecificItem();
  RestoreEnumItem();
  // Selected after the two calls above, because taking rows out can drop the selection.
  typeBox_->SetSelIndex(kItemInteger);
  valueBox_->ClearList();
  valueBox_->SetWindowText("");
  valueBox_->EnableWindow(true);
  enumeration_ = nullptr;
  pendingArray_.reset();
}

void TPropertyEditor::SetSpecificItem() {
  // Keeps at most one such row. classObject_ and flags_ have to be set before the call: a class
  // named Widget reads ">> Widget" as a reference and "+ Widget" as an embedded object, and no
  // class reads "Object". The new row lands behind the table's rows, at kItemSpecific.
  RemoveSpecificItem();
  std::string text = (flags_ & kFlagReference) ? ">> " : "+ ";
  text += classObject_.is() ? classObject_->name() : "Object";
  typeBox_->AddString(text.c_str());
}

void TPropertyEditor::RemoveSpecificItem() {
  // With just the table's rows the count equals kItemSpecific and nothing is deleted; one row more
  // is the specific one.
  if (typeBox_->GetCount() > kItemSpecific) typeBox_->DeleteString(kItemSpecific);
}

void TPropertyEditor::RestoreEnumItem() {
  // ShowSelected replaces this row's text with the name of an enumeration; here the general
  // "Enum..." comes back.
  if (typeBox_->GetCount() <= kItemEnum || typeBox_->GetString(kItemEnum) == kTypes[kItemEnum].text) return;
  // Deleting a selected row loses the selection. The row returns at the same position, so the
  // saved index still fits.
  int sel = typeBox_->GetSelIndex();
  typeBox_->DeleteString(kItemEnum);
  typeBox_->InsertString(kTypes[kItemEnum].text, kItemEnum);
  if (sel >= 0) typeBox_->SetSelIndex(sel);
}

// Loads name, type and value of the selected row into the entry row, first undoing what the
// previous row left in the boxes. Without a selected row the entry stays as it is.
void TPropertyEditor::ShowSelected() {
  FldItem* row = propList_->Row();
  if (!row) return;
  const char* name = row->Name();
  nameLine_->SetText(name);
  InterObjRep* owner = row->owner.get();
  valueBox_->ClearList();
  valueBox_->EnableWindow(true);
  enumeration_ = nullptr;
  // An array still waiting to be added belongs to the entry being replaced, so it is dropped here.
  pendingArray_.reset();
  RemoveSpecificItem();
  RestoreEnumItem();
  bool isArray = false;
  int t = GetTypeIndex(owner, name, isArray);
  if (t < 0) {
    // A row whose value cannot be read (a failing getter): its name only.
    typeBox_->SetSelIndex(-1);
    valueBox_->SetWindowText("");
    // Has to follow the name line's SetText, whose change notice can enable the button again.
    checkButton_->EnableWindow(false);
    return;
  }
  Field* f = owner ? owner->findField(name) : nullptr;
  bool isData = f && f->isData();
  // An enumeration's value is a plain Long, so only the field tells the two apart. The type row
  // then shows the enumeration's own name and the value list offers its entries.
  if (t == kItemLong && isData && f->isEnumeration() && f->enumeration()) {
    t = kItemEnum;
    enumeration_ = f->enumeration();
    typeBox_->DeleteString(kItemEnum);
    typeBox_->InsertString(enumeration_->name(), kItemEnum);
    const EnumEntryList& entries = enumeration_->entries();
    for (int i = 0; i < entries.entries(); ++i) valueBox_->AddString(entries.at(i).text.c_str());
  } else if (t == kItemObject || (t == kItemLong && !isData)) {
    classObject_ = propList_->RowTypeObject();
    // The flag has to match the row before SetSpecificItem, which picks the prefix from it.
    flags_ = row->IsReference() ? uint8_t(flags_ | kFlagReference) : uint8_t(flags_ & ~kFlagReference);
    SetSpecificItem();
    t = kItemSpecific;
    // An embedded object has no value to type, so its value box is closed. A reference keeps it
    // open.
    if (!(flags_ & kFlagReference)) DisableAndFocusAlternate(valueBox_, nameLine_);
  }
  typeBox_->SetSelIndex(t);
  // The text in the form a person would type it. CmEscape and CmCheckEntry compare the box with
  // this same form to tell whether anything was changed.
  valueBox_->SetWindowText(EntryValueText(owner, name).c_str());
  valueBox_->SetEditSel(0, -1);
}

void TPropertyEditor::ListSelChange() {
  // With no selection but some rows, the first row is taken; an empty sheet clears the entry
  // instead.
  if (propList_->GetSelIndex() < 0) {
    if (propList_->GetCount() > 0) {
      propList_->SelectRow(0);
      ShowSelected();
    } else {
      ClearEntry();
    }
    return;
  }
  ShowSelected();
}

void TPropertyEditor::ListValueActivate() { FocusEnabled(valueBox_, nameLine_); }

// Steps back one stage per press. With 12 typed over a stored 10, the first press shows 10 again,
// the second empties name and value, and the third reloads the selected row and moves the focus to
// the sheet.
void TPropertyEditor::CmEscape() {
  if (TargetGone()) {
    ClearEntry();
    return;
  }
  std::string name = EntryName();
  if (name.empty()) {
    ListSelChange();
    ::SetFocus(propList_->HWindow);
    return;
  }
  // The name is looked up in the object that owns the selected row, which may be an embedded one;
  // without a row it is the target.
  InterObjRep* obj = propList_->Row() ? propList_->RowOwner() : target_.get();
  if (obj && IsIdentifierValid(name.c_str()) && PropertyExists(obj, name.c_str()) &&
      ValueText() != EntryValueText(obj, name.c_str())) {
    propList_->SelectField(obj, name.c_str());
    ShowSelected();
    // ShowSelected has just set the name, which can enable the button, but the stored value leaves
    // nothing to enter.
    checkButton_->EnableWindow(false);
    FocusEnabled(valueBox_, nameLine_);
    return;
  }
  nameLine_->SetText("");
  valueBox_->SetWindowText("");
  checkButton_->EnableWindow(false);
  ::SetFocus(nameLine_->HWindow);
}

void TPropertyEditor::EnNameChange() {
  std::string name = EntryName();
  if (!name.empty() && IsIdentifierValid(name.c_str())) {
    checkButton_->EnableWindow(true);
    // A prepared array follows the typed name. Its value box stays disabled, because it holds the
    // dimension statement and not a value.
    if (pendingArray_)
      pendingArray_->rename(name.c_str());
    else
      valueBox_->EnableWindow(true);
    return;
  }
  checkButton_->EnableWindow(false);
}

void TPropertyEditor::CbnTypeDropDown() {
  // While the list is open it holds only the table's general types, not the name of an enumeration
  // or class put there for one row.
  RestoreEnumItem();
  RemoveSpecificItem();
}

void TPropertyEditor::CbnTypeCloseUp() {
  // Opening the list can remove the selected specific row. If it closes without a choice, the
  // selected property's type is shown again, or Integer when there is no row.
  if (typeBox_->GetSelIndex() >= 0) return;
  if (propList_->Row())
    ShowSelected();
  else
    typeBox_->SetSelIndex(kItemInteger);
}

// ---- queries ----

std::string TPropertyEditor::SelPropName() const {
  FldItem* row = propList_->Row();
  return row ? row->Name() : "";
}

std::string TPropertyEditor::SelPropString() const {
  FldItem* row = propList_->Row();
  // Reading the value can run a getter, and that code may ask for this string again. The inner
  // request gets an empty string, which ends the recursion.
  if (!row || inSelPropString_) return "";
  inSelPropString_ = true;
  std::string text;
  try {
    text = GetValueText(row->owner.get(), row->Name());
  } catch (...) {
    // The flag is cleared on this path too; left set, it would make later calls return an empty
    // string.
    inSelPropString_ = false;
    throw;
  }
  inSelPropString_ = false;
  return text;
}

InterObjRep* TPropertyEditor::SelPropObject() const { return propList_->RowOwner(); }

InterObjRep* TPropertyEditor::SelPropORefType() const {
  FldItem* row = propList_->Row();
  if (!row) return nullptr;
  bool isArray = false;
  // Only a value of object type has a class to report; for other rows the result is null.
  if (GetTypeIndex(row->owner.get(), row->Name(), isArray) != kItemObject) return nullptr;
  return row->TypeObject();
}

int TPropertyEditor::SelPropType() const {
  FldItem* row = propList_->Row();
  if (!row) return -1;
  InterObjRep* owner = row->owner.get();
  bool isArray = false;
  int t = GetTypeIndex(owner, row->Name(), isArray);
  // Makes the same distinction as ShowSelected: a Long whose data field is an enumeration is
  // reported as kItemEnum. An unreadable value stays -1.
  if (t == kItemLong && owner)
    if (Field* f = owner->findField(row->Name()))
      if (f->isData() && f->isEnumeration()) t = kItemEnum;
  return t;
}

bool TPropertyEditor::SelPropIsEmbed() const { return propList_->Row() && propList_->RowIsEmbed(); }
bool TPropertyEditor::SelPropIsArray() const { return propList_->Row() && propList_->RowIsArray(); }

// ---- text attributes ----

uint8_t TPropertyEditor::GetTextStyle(PropTextAttr a) const { return propList_->GetTextStyle(a); }
long TPropertyEditor::GetTextColor(PropTextAttr a) const { return propList_->GetTextColor(a); }

void TPropertyEditor::SetTextStyle(PropTextAttr a, uint8_t style) {
  propList_->SetTextStyle(a, style);
  propList_->Refresh(kRefreshChangedEmbedId);
}

void TPropertyEditor::SetTextColor(PropTextAttr a, long colour) {
  propList_->SetTextColor(a, colour);
  propList_->Refresh(kRefreshChangedEmbedId);
}

// ---- store helpers ----

bool TPropertyEditor::PropertyExists(InterObjRep* obj, const char* name) {
  if (!obj || !name) return false;
  Field* f = obj->findField(name);
  // A field that is not data, such as a method, does not count as a property, even though its name
  // is taken.
  return (f && f->isData()) || obj->hasExtProperty(name);
}

namespace {

bool HasControlCharacters(const char* text) {
  // Read as unsigned, because characters above 127 could be negative as plain char and would then
  // pass for control characters.
  for (const unsigned char* p = (const unsigned char*)text; p && *p; ++p)
    if (*p < 32 || *p == 127) return true;
  return false;
}

// The member's value as text; a string in printable form (quoted), or, with asTyped and
// nothing in it that a line cannot show, as it stands: what a person types to set it.
std::string ValueTextOf(InterObjRep* obj, const char* name, bool asTyped) {
  if (!obj || !name) return "";
  ValuePtr value;
  int found = 0;
  // Evaluating may run a getter. A store error gives an empty text, so one failing property does
  // not stop the display; other exceptions go on to the caller.
  try {
    value.adopt(obj->eval(name, InterObjRep::kEvalGet, nullptr, nullptr, &found));
  } catch (const StoreException&) {
    return "";
  }
  if (!value || (value->type() & kTypeArrayFlag)) return "";
  ValString text;
  try {
    if (!value->toText(text)) return "";
  } catch (const StoreException&) {
    return "";
  }
  const char* chars = text.c_str() ? text.c_str() : "";
  // Only strings have two forms. The text abc comes back bare for the entry row and quoted
  // otherwise; with a tab in it, it is put in printable form for both. A number reads the same
  // either way.
  if (value->type() != kTypeString) return chars;
  if (asTyped && !HasControlCharacters(chars)) return chars;
  return MakePrintableString(chars);
}

}  // namespace

std::string TPropertyEditor::GetValueText(InterObjRep* obj, const char* name) {
  return ValueTextOf(obj, name, false);
}

std::string TPropertyEditor::EntryValueText(InterObjRep* obj, const char* name) {
  return ValueTextOf(obj, name, true);
}

// Finds the type from the value itself, so it also works for properties without a data field. The
// result is -1 when the object or name is null, the value cannot be read, or its type is not in
// the table.
int TPropertyEditor::GetTypeIndex(InterObjRep* obj, const char* name, bool& isArray) {
  isArray = false;
  if (!obj || !name) return -1;
  ValuePtr value;
  int found = 0;
  try {
    value.adopt(obj->eval(name, InterObjRep::kEvalGet, nullptr, nullptr, &found));
  } catch (const StoreException&) {
    return -1;
  }
  if (!value) return -1;
  int type = value->type();
  // Set before the search, so it is valid even when no table row matches.
  isArray = (type & kTypeArrayFlag) != 0;
  for (int i = 0; i < kItemCount; ++i)
    if (kTypes[i].code == (type & 0x1F)) return i;
  return -1;
}
