// TPropertyEditor: assigning values, adding properties of each kind, deleting, and the
// type choices that ask the hooks (or the window's own dialogs).
#include <cstdlib>
#include <sstream>

#include "developer/executemodal.h"
#include "developer/objecteditormgr.h"
#include "developer/propertyeditor.h"
#include "propertyeditor_internal.h"
#include "developer/selobjdialog.h"
#include "parser/ovparse.h"
#include "parser/parseexcept.h"
#include "store/context.h"
#include "store/enum.h"
#include "store/evalable.h"
#include "store/field.h"
#include "store/field_data.h"
#include "store/idstring.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/value.h"
#include "store/valstring.h"
#include "utils/xexception.h"
#include "winlib/button.h"
#include "winlib/combobox.h"
#include "winlib/static.h"

using propedit::kErrorBox;
using propedit::kQuestionBox;
using propedit::TrimBlanks;

namespace {

// A parser failure as the box the developer sees: a syntax error with its line report
// under syntaxText and syntaxCaption, anything else as otherText and otherCaption.
void ReportParseFailure(const ParserException& e, const char* syntaxText, const char* syntaxCaption,
                        const char* otherText, const char* otherCaption) {
  if (const SyntaxError* syntax = dynamic_cast<const SyntaxError*>(&e)) {
    std::ostringstream text;
    text << syntaxText << "\n\n";
    syntax->printLine(text);
    StoreApplication::MessageBox(nullptr, text.str().c_str(), syntaxCaption, kErrorBox);
    return;
  }
  StoreApplication::MessageBox(nullptr, otherText, otherCaption, kErrorBox);
}

// The index of text among e's entries (by text, without regard to case, else by value
// when text is a number); -1 when it is none of them.
int EntryIndex(const EnumRep& e, const std::string& text) {
  const EnumEntryList& entries = e.entries();
  for (int i = 0; i < entries.entries(); ++i)
    if (_stricmp(entries.at(i).text.c_str(), text.c_str()) == 0) return i;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (!text.empty() && end && *end == 0)
    for (int i = 0; i < entries.entries(); ++i)
      if (entries.at(i).value == value) return i;
  return -1;
}

}  // namespace

// ---- assigning ----

bool TPropertyEditor::ApplyValue(const std::string& typed) {
  if (!propList_->Row()) return false;
  std::string name = EntryName();
  if (name.empty()) return false;
  if (!IsIdentifierValid(name.c_str())) {
    StoreApplication::MessageBox(nullptr, "Invalid property name", "Error", kErrorBox);
    return false;
  }
  InterObjRep* owner = propList_->RowOwner();
  if (!owner) return false;
  Field* f = owner->findField(name.c_str());
  if (f && f->isArrayData()) return false;
  const int type = TypeSel();
  std::string text = type == kItemString ? typed : TrimBlanks(typed);
  if (text.empty()) {
    if (type >= kItemObject)
      text = "Nothing";
    else if (type != kItemString)
      return false;
  }
  try {
    ValuePtr value;
    if (type == kItemString || type == kItemCurrency || type == kItemEnum) {
      // The typed text is only ever that string, whatever quotes, control characters
      // or length it has; the store converts it to the property's type.
      value = new DirectValue<ValString, kTypeString>(ValString(text.data(), text.size()));
    } else {
      std::unique_ptr<EvalableExpr> expr(ParserGetEvalableExpression(text.c_str(), 1));
      if (!expr) {
        StoreApplication::MessageBox(nullptr, "Illegal Expression", "Parsing Error", kErrorBox);
        return false;
      }
      Context context(owner, 1);
      DebugEnabler debugging;
      value.adopt(expr->eval(context));
    }
    if (!value) utilsAssert("(Value*)rhs", __FILE__, __LINE__);
    owner->deepDataMemberSet(name.c_str(), *value);
    ObjectEditorMgr::NoteEdited(owner);
  } catch (const ParserException& e) {
    ReportParseFailure(e, "Illegal Expression:", "Syntax error in property", "Illegal Expression",
                       "Parsing Error");
    return false;
  } catch (StoreException& e) {
    StoreApplication::HandleException(e);
    return false;
  }
  propList_->RepaintValues();
  NotifyChange(kRefreshChangedProperty);
  return true;
}

// ---- adding ----

InterObjRep* TPropertyEditor::NewPropertyOwner() const {
  FldItem* row = propList_->Row();
  if (!row) return target_.get();
  if (row->IsEmbed()) {
    InterObjRep* embedded = row->valueObject.get();
    if (embedded && !row->HasChildren()) return embedded;
  }
  return row->owner.get();
}

RefreshReason TPropertyEditor::AddProperty(InterObjRep* owner, const std::string& name, int type) {
  const char* n = name.c_str();
  if (owner->hasExtProperty(n)) {
    if (type >= kItemObject) throw StoreException("Cannot set Automation object references");
    throw MatchingFieldCollision("TPropertyEditor::CmCheckEntry()");
  }
  OpenModuleResource open(owner->module());
  switch (type) {
    case kItemEnum:
      if (!enumeration_) return kRefreshNoReason;
      owner->addField(InterEnumField::make(n, enumeration_, 2), nullptr);
      return kRefreshAddedProperty;
    case kItemArray: {
      if (!pendingArray_) return kRefreshNoReason;
      Field* array = pendingArray_.release();
      array->rename(n);
      valueBox_->SetWindowText("");
      valueBox_->EnableWindow(true);
      owner->addField(array, nullptr);  // dropped by the store when refused
      return kRefreshAddedProperty;
    }
    case kItemObject:
    case kItemSpecific: {
      const char* cls = classObject_.is() ? classObject_->name() : "";
      if (flags_ & kFlagReference) {
        owner->addField(InterObjField::make(n, cls, 2), nullptr);
        return kRefreshAddedProperty;
      }
      owner->addField(EmbedObjField::make(n, cls), nullptr);
      valueBox_->SetWindowText("");
      return kRefreshAddedEmbed;
    }
    default:
      if (type < 0 || type > kItemCurrency) return kRefreshNoReason;
      owner->addField(InterDataField::make(n, TypeCode(type), 2), nullptr);
      return kRefreshAddedProperty;
  }
}

void TPropertyEditor::CmCheckEntry() {
  if (TargetGone()) {
    ClearEntry();
    return;
  }
  InterObjRep* owner = NewPropertyOwner();
  if (!owner) return;
  InterObj keep(owner);  // a hook or handler below may drop it
  const std::string name = EntryName();
  if (!IsIdentifierValid(name.c_str())) return;
  const int type = TypeSel();
  // The existing property of that name: selected, and the value text assigned to it.
  auto assignExisting = [&] {
    const std::string typed = ValueText();
    // Return on the value as it was shown changes nothing and marks nothing edited.
    const bool unchanged = typed == EntryValueText(owner, name.c_str());
    propList_->SelectField(owner, name.c_str());
    // The entry row takes the property's own type, which decides how the typed text is
    // read (a String takes it as it stands); the typed text stays.
    ShowSelected();
    valueBox_->SetWindowText(typed.c_str());
    if (!unchanged) ApplyValue(typed);
  };
  RefreshReason reason = kRefreshNoReason;
  try {
    reason = AddProperty(owner, name, type);
  } catch (TerminateExecution&) {
    // Only an embedded object's making tells the editors, as its last step: the
    // debugger's stop in a handler told of it ends that Basic; the object stands.
    const Field* made = owner->findField(name.c_str());
    if (!made || !made->isEmbedObjField()) return;
    reason = kRefreshAddedEmbed;
  } catch (FieldCollision& e) {
    // The name is taken: when by a property, Return assigns the value to it.
    if (PropertyExists(owner, name.c_str()))
      assignExisting();
    else
      StoreApplication::HandleException(e);
    return;
  } catch (AccessDenied& e) {
    if (owner->findField(name.c_str()) || owner->hasExtProperty(name.c_str()))
      assignExisting();
    else
      StoreApplication::HandleException(e);
    return;
  } catch (UnnamedSignature& e) {
    if (owner->findField(name.c_str()) || owner->hasExtProperty(name.c_str()))
      assignExisting();
    else
      StoreApplication::HandleException(e);
    return;
  } catch (StoreException& e) {  // a conversion failure included: reported, nothing made
    StoreApplication::HandleException(e);
    return;
  }
  if (reason == kRefreshNoReason) return;
  ObjectEditorMgr::NoteEdited(owner);
  Field* field = owner->findField(name.c_str());
  if (!field) utilsAssert("f", __FILE__, __LINE__);
  const std::string value = ValueText();  // before the new row is shown
  propList_->AddField(field, owner, true, -1, -1);
  if (!value.empty()) ApplyValue(value);
  if (reason != kRefreshAddedEmbed) NotifyChange(reason);
  nameLine_->SetText("");
  ::SetFocus(nameLine_->HWindow);
  ShowSelected();
}

// ---- deleting ----

void TPropertyEditor::DeleteSelected() {
  FldItem* row = propList_->Row();
  if (!row) return;
  const std::string name = row->Name();
  const bool embed = row->IsEmbed();
  InterObj owner(row->owner.get());
  const int index = propList_->GetSelIndex();
  std::string question = "Ok to delete \"" + name + "\" ?";
  if (StoreApplication::MessageBox(nullptr, question.c_str(), embed ? "Delete Embedded Object" : "Delete Property",
                                   kQuestionBox) != IDYES)
    return;
  if (!owner.get()) return;
  // The store tells the editors as the removal's last step: the debugger's stop in a
  // handler told of it ends that Basic, not the deletion, which the rows follow; no one
  // is told more.
  bool stopped = false;
  try {
    owner->removeField(name.c_str());
  } catch (TerminateExecution&) {
    stopped = true;
  } catch (StoreException& e) {
    StoreApplication::HandleException(e);
    return;
  }
  ObjectEditorMgr::NoteEdited(owner.get());
  if (embed)
    propList_->Refresh(kRefreshDeletedEmbed);
  else if (propList_->Row(index) && name == propList_->RowName(index))
    propList_->DeleteRow(index);
  else
    propList_->Refresh(kRefreshDeletedProperty);  // the rows changed meanwhile
  const int count = propList_->GetCount();
  propList_->SelectRow(index < count ? index : count - 1);
  ListSelChange();
  if (!embed && !stopped) NotifyChange(kRefreshDeletedProperty);
}

// ---- the value list ----

void TPropertyEditor::ListValueDblClick() {
  if (OnDblClick()) return;
  if (TypeSel() == kItemEnum && enumeration_) {
    std::string current = TrimBlanks(ValueText());
    const EnumEntryList& entries = enumeration_->entries();
    if (current.empty() || entries.entries() == 0) return;
    int next = (EntryIndex(*enumeration_, current) + 1) % entries.entries();
    std::string text = entries.at(next).text;
    valueBox_->SetWindowText(text.c_str());
    ApplyValue(text);
    return;
  }
  FocusEnabled(valueBox_, nameLine_);
}

// ---- the type choices ----

void TPropertyEditor::CbnTypeSelChange() {
  RemoveSpecificItem();
  valueBox_->EnableWindow(true);
  switch (TypeSel()) {
    case kItemEnum:
      PickEnumeration();
      break;
    case kItemObject:
      PickObjectType();
      break;
    case kItemArray:
      PickArray();
      break;
  }
}

void TPropertyEditor::PickEnumeration() {
  std::string name;
  enumeration_ = OnEnumPick(name) ? EnumRep::find(name.c_str()) : nullptr;
  if (!enumeration_) enumeration_ = EnumRep::find("Boolean");
  valueBox_->ClearList();
  valueBox_->SetWindowText("");
}

void TPropertyEditor::PickObjectType() {
  InterObjRep* cls = nullptr;
  int isReference = 0;
  bool chosen = OnObjPick(cls, isReference) != 0;
  if (!chosen) {
    std::string name;
    int byReference = 0, untyped = 0;
    TSelObjDialog dialog(nullptr, name, &byReference, &untyped, GetModule());
    if (ExecuteModal(dialog) == IDOK) {
      chosen = true;
      cls = untyped ? nullptr : InterObjRep::isAlias(name.c_str());
      isReference = byReference;
    }
  }
  if (!chosen) {
    typeBox_->SetSelIndex(kItemInteger);
    return;
  }
  classObject_ = cls;
  flags_ = isReference ? uint8_t(flags_ | kFlagReference) : uint8_t(flags_ & ~kFlagReference);
  SetSpecificItem();
  typeBox_->SetSelIndex(kItemSpecific);
  if (!isReference) {
    valueBox_->SetWindowText("");
    DisableAndFocusAlternate(valueBox_, typeBox_);
  } else {
    FocusEnabled(valueBox_, typeBox_);
    valueBox_->SetEditSel(0, -1);
  }
}

void TPropertyEditor::PickArray() {
  std::string statement = EntryName();
  if (!IsIdentifierValid(statement.c_str())) statement.clear();
  if (OnArrayConfig(statement) != 1) return;
  try {
    std::unique_ptr<Field> field(ParserParseInterDataField(statement.c_str()));
    if (!field) utilsAssert("(Field*)fp", __FILE__, __LINE__);
    pendingArray_ = std::move(field);
  } catch (const ParserException& e) {
    ReportParseFailure(e, "Syntax error:", "Syntax error in dimension", "Illegal dimension statement.",
                       "Parsing error in dimension");
    return;
  } catch (StoreException& e) {
    StoreApplication::HandleException(e);
    return;
  }
  nameLine_->SetText(pendingArray_->name());
  valueBox_->SetWindowText(statement.c_str());
  valueBox_->SetEditSel(0, -1);
  DisableAndFocusAlternate(valueBox_, typeBox_);
}
