// TPropertyEditor: the property editor window (template 1040 of ovdev): an entry row
// above a TPropertyList. The entry row is the name line (1041), the type box (1042), the
// "X" (1043) and "ok" (1044) buttons and the value box (1045); the sheet is control 1046.
//
// The developer selects a property and types its value as a Basic expression
// (ApplyValue), adds a property of any kind by name and type (CmCheckEntry: plain typed,
// an enumeration, an array from a dimension statement, an embedded object, an object
// reference) and deletes the selected property or embedded object (DeleteSelected).
//
// The window never talks to Basic itself: what needs the developer environment goes
// through the hooks below, which the published "PropertyEditor" turns into Basic events
// and into the editor manager's "RefreshOthers" / "ResetOthers".
//
// Texts have no length of their own: a name is read whole and the name rule
// (IsIdentifierValid) decides; a value text may be any length. The String, Currency and
// Enum types take the typed text as a string literal (quotes doubled, control characters
// spelt out), so it is only ever a string and never another expression.
//
// Keys (PreProcessMsg): F1 help; Escape the "X" button; Return the "ok" button; Delete
// in the sheet deletes. Message boxes go through the store application.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "developer/iobjecteditor.h"
#include "developer/ovdev_api.h"
#include "developer/propertylist.h"
#include "owlext/layoutdialog.h"
#include "store/faultp.h"

class EnumRep;
class Field;
class InterObjRep;
class TButton;
class TComboBox;
class TEdit;

class OVDEV_API TPropertyEditor : public TLayoutDialog {
 public:
  enum : int {
    ResId = 1040,
    IdName = 1041,
    IdType = 1042,
    IdEscape = 1043,
    IdCheck = 1044,
    IdValue = 1045,
    IdList = 1046,
  };
  // The type box's items. kTypeSpecific is the tenth item shown while an object-typed
  // property is added or shown: "+ <class>" (embedded) or ">> <class>" (reference).
  enum TypeItem : int {
    kItemInteger,
    kItemLong,
    kItemString,
    kItemSingle,
    kItemDouble,
    kItemCurrency,
    kItemEnum,
    kItemArray,
    kItemObject,
    kItemSpecific,
    kItemCount = kItemSpecific,  // the items always in the box
  };
  enum Flag : uint8_t { kFlagReference = 0x01 };

  // The text of type item i (0-8) and the store's type code it stands for.
  static const char* TypeText(int i);
  static unsigned char TypeCode(int i);

  // module null: ovdev's own. target may be null.
  TPropertyEditor(TWindow* parent, TModule* module, InterObjRep* target);
  ~TPropertyEditor() override;

  void SetupWindow() override;
  TWindow* GetDlgItemMetrics(int id, TLayoutMetrics& metrics) override;
  bool PreProcessMsg(MSG& msg) override;

  // --- operations ---
  virtual void Refresh(RefreshReason reason);
  // Drops the target and empties the window.
  virtual void Clear();
  // Shows obj's properties: the object it is embedded in becomes the target and obj's
  // row is selected. With force false nothing is rebuilt when that is the target already.
  virtual void SetObject(InterObjRep* obj, bool force);

  // --- hooks ---
  // A property of the target was added, deleted or changed.
  virtual void NotifyChange(RefreshReason reason) = 0;
  virtual void NotifyReset(InterObjRep* obj) = 0;
  // Double click on a value; non-zero: handled.
  virtual int OnDblClick() { return 0; }
  // The enumeration of a new property; non-zero: enumName holds its name.
  virtual int OnEnumPick(std::string& /*enumName*/) { return 0; }
  // The type of a new object property; 1: classObject (null: untyped) and isReference
  // hold it; 0: the window asks with its own dialog.
  virtual int OnObjPick(InterObjRep*& /*classObject*/, int& /*isReference*/) { return 0; }
  // A dimension statement (in: a proposal); 1 accepts dimStmt.
  virtual int OnArrayConfig(std::string& /*dimStmt*/) { return 0; }
  virtual void OnHelp() {}

  // --- the entry row ---
  // Assigns text to the selected property as its value (a Basic expression); true when
  // done. Failures are reported with a box (or the store's handler) and change nothing.
  bool ApplyValue(const std::string& text);
  // Adds the property the entry row describes ("ok", Return).
  void CmCheckEntry();
  // Asks, then deletes the selected property or embedded object (Delete).
  void DeleteSelected();
  void CmEscape();
  void EnNameChange();
  void CbnTypeSelChange();
  void CbnTypeDropDown();
  void CbnTypeCloseUp();
  void ListSelChange();
  void ListValueDblClick();
  void ListValueActivate();
  // Shows the selected row in the entry row.
  void ShowSelected();

  // --- queries of the selected row (none: empty text, null, -1 or false) ---
  std::string SelPropName() const;
  std::string SelPropString() const;
  InterObjRep* SelPropObject() const;
  InterObjRep* SelPropORefType() const;
  int SelPropType() const;
  bool SelPropIsEmbed() const;
  bool SelPropIsArray() const;

  // The sheet's text attributes; setting one repaints the names.
  uint8_t GetTextStyle(PropTextAttr a) const;
  void SetTextStyle(PropTextAttr a, uint8_t style);
  long GetTextColor(PropTextAttr a) const;
  void SetTextColor(PropTextAttr a, long colour);

  InterObjRep* Target() const { return target_.get(); }
  TPropertyList* PropertyList() const { return propList_; }
  TEdit* NameLine() const { return nameLine_; }
  TComboBox* TypeBox() const { return typeBox_; }
  TComboBox* ValueBox() const { return valueBox_; }
  TButton* CheckButton() const { return checkButton_; }
  TButton* EscapeButton() const { return escButton_; }
  EnumRep* Enumeration() const { return enumeration_; }
  const Field* PendingArray() const { return pendingArray_.get(); }
  // "Properties" or "Properties: <name>" on the parent frame.
  void UpdateCaption();

  // --- helpers of the entry row (public for the published object and the tests) ---
  // Whether obj has a data member name or an external property name.
  static bool PropertyExists(InterObjRep* obj, const char* name);
  // The value of obj's member name as text ("" for arrays and for values without text;
  // strings in printable form, as the sheet's value column shows them).
  static std::string GetValueText(InterObjRep* obj, const char* name);
  // The same as the value box shows it: a string as it stands, unless it holds characters
  // a line cannot show (then in printable form). Return on it unchanged assigns nothing.
  static std::string EntryValueText(InterObjRep* obj, const char* name);
  // The type item of obj's member name (0-8, never 7), -1 when none; isArray is set from
  // the value's array flag.
  static int GetTypeIndex(InterObjRep* obj, const char* name, bool& isArray);

 private:
  // The target is null or was destroyed.
  bool TargetGone() const;
  void CmNothing();
  void ClearEntry();
  std::string EntryName() const;  // the entry line, blanks trimmed
  std::string ValueText() const;
  int TypeSel() const;
  void SetSpecificItem();  // item 9 from classObject_ and the reference flag
  void RemoveSpecificItem();
  void RestoreEnumItem();
  void FocusEnabled(TWindow* target, TWindow* alternate);
  void DisableAndFocusAlternate(TWindow* target, TWindow* alternate);
  // The object a new property goes to; null: none.
  InterObjRep* NewPropertyOwner() const;
  // CmCheckEntry's store part: makes and adds the field; answers the refresh reason, or
  // kRefreshNoReason when nothing was added.
  RefreshReason AddProperty(InterObjRep* owner, const std::string& name, int type);
  void PickEnumeration();
  void PickObjectType();
  void PickArray();

  uint8_t flags_ = 0;
  Faultp<InterObjRep> target_;
  TEdit* nameLine_ = nullptr;
  TComboBox* typeBox_ = nullptr;
  TButton* escButton_ = nullptr;
  TButton* checkButton_ = nullptr;
  TComboBox* valueBox_ = nullptr;
  TPropertyList* propList_ = nullptr;
  EnumRep* enumeration_ = nullptr;
  Faultp<InterObjRep> classObject_;  // uncounted
  std::unique_ptr<Field> pendingArray_;
  mutable bool inSelPropString_ = false;

  DECLARE_RESPONSE_TABLE(TPropertyEditor);
};
