// The property editor window under Xvfb, driven through its controls and real keys, the
// boxes and hooks answered by the test: names, values of each type, new properties of
// each kind, existing names, deleting, the value list, Escape, renaming and destroying
// the shown object.
#include "developer/propertyeditor.h"

#include <gtest/gtest.h>

#include <string>

#include "developer/propertylist.h"
#include "developer/selobjdialog.h"
#include "propeditkit.h"
#include "store/field.h"
#include "store/field_array.h"
#include "store/field_data.h"
#include "store/iinterobj.h"
#include "store/objectstore.h"
#include "store/storeexcept.h"
#include "store/value.h"

namespace {

using namespace propeditkit;
using devkit::BasicValue;
using devkit::RunBasic;

std::string Unique(const char* stem) {
  static int n = 0;
  return std::string(stem) + std::to_string(++n);
}

const char* kBody =
    "  Dim Count As Long\n"
    "  Dim Small As Integer\n"
    "  Dim Title As String\n"
    "  Dim Ratio As Single\n"
    "  Dim Exact As Double\n"
    "  Dim Price As Currency\n"
    "  Dim Link As PeClass\n"
    "  Dim Numbers(3) As Long\n";

TEST(PropertyEditor, NamesAreReadWholeAndCheckedByTheRule) {
  std::string name = Unique("PeNames");
  InterObjRep* obj = NewTarget(name, kBody);
  Sheet s(obj);
  EXPECT_EQ("Properties: " + name, s.Caption());
  EXPECT_FALSE(s.Enabled(TPropertyEditor::IdCheck));

  // Typed with real keys: blanks before and after are accepted.
  s.Type(TPropertyEditor::IdName, "  Padded  ");
  EXPECT_TRUE(s.Enabled(TPropertyEditor::IdCheck));
  s.Key(VK_RETURN);
  EXPECT_NE(nullptr, obj->findField("Padded"));
  EXPECT_GE(s.RowIndex("Padded"), 0);

  // A blank inside: "ok" stays disabled and Return adds nothing.
  s.SetName("");
  s.Type(TPropertyEditor::IdName, "two words");
  EXPECT_FALSE(s.Enabled(TPropertyEditor::IdCheck));
  s.Key(VK_RETURN);
  EXPECT_EQ(nullptr, obj->findField("two"));
  EXPECT_EQ(nullptr, obj->findField("words"));
  EXPECT_EQ(nullptr, obj->findField("two words"));

  // Long names are added whole.
  for (int length : {31, 32, 33, 40, 254}) {
    std::string longName = "N" + std::string(length - 1, 'x');
    s.SetName(longName);
    ASSERT_TRUE(s.Enabled(TPropertyEditor::IdCheck)) << length;
    s.Key(VK_RETURN);
    EXPECT_NE(nullptr, obj->findField(longName.c_str())) << length;
    EXPECT_GE(s.RowIndex(longName.c_str()), 0) << length;
  }
  s.SetName("N" + std::string(254, 'y'));  // past the store's limit
  EXPECT_FALSE(s.Enabled(TPropertyEditor::IdCheck));
  EXPECT_TRUE(Boxes::Get().shown.empty());
}

TEST(PropertyEditor, ApplyValueByType) {
  std::string name = Unique("PeValues");
  InterObjRep* obj = NewTarget(name, kBody);
  Sheet s(obj);
  const std::string longText(10000, 'w');
  struct Case {
    const char* property;
    std::string typed;
    bool done;
    std::string expression;  // read back from Basic
    std::string expected;
    const char* type;
  };
  const Case cases[] = {
      {"Small", " 12 + 3 ", true, name + ".Small", "15", "Integer"},
      {"Count", "70000 * 2", true, name + ".Count", "140000", "Long"},
      {"Count", "", false, name + ".Count", "140000", "Long"},  // empty Long: nothing
      {"Ratio", "1.5", true, name + ".Ratio * 2", "3", "Single"},
      {"Exact", "1 / 4", true, name + ".Exact", "0.25", "Double"},
      {"Title", "say \"hi\"", true, name + ".Title", "say \"hi\"", "String"},
      {"Title", "two \"\" quotes", true, name + ".Title", "two \"\" quotes", "String"},
      {"Title", "\" & Count & \"", true, name + ".Title", "\" & Count & \"", "String"},
      {"Title", longText, true, "Len(" + name + ".Title)", "10000", "Long"},
      {"Title", "", true, "Len(" + name + ".Title)", "0", "Long"},  // empty String: ""
      {"Title", "  kept  ", true, name + ".Title", "  kept  ", "String"},
      {"Price", "12.5", true, name + ".Price * 2", "25", "Currency"},
      {"Link", name, true, name + ".Link.Count", "140000", "Long"},
      {"Link", "", true, "(" + name + ".Link = Nothing)", "-1", "Integer"},  // empty: Nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " <- " + c.typed.substr(0, 40));
    s.SelectRow(c.property);
    ASSERT_EQ(c.property, s.ed->SelPropName());
    s.ed->changes.clear();
    EXPECT_EQ(c.done, s.ed->ApplyValue(c.typed));
    EXPECT_EQ(c.expected, BasicValue(c.expression, c.type));
    EXPECT_EQ(c.done ? 1u : 0u, s.ed->changes.size());
    if (c.done) {
      EXPECT_EQ(kRefreshChangedProperty, s.ed->changes[0]);
    }
  }
  // The whole text comes back, however long.
  RunBasic(name + ".Title = String$(5000, \"q\")");
  s.SelectRow("Title");
  EXPECT_EQ(5002u, s.ed->SelPropString().size());
  EXPECT_TRUE(Boxes::Get().shown.empty());
}

TEST(PropertyEditor, BadValuesAreReportedAndChangeNothing) {
  std::string name = Unique("PeBad");
  InterObjRep* obj = NewTarget(name, kBody);
  RunBasic(name + ".Count = 5");
  Sheet s(obj);
  s.SelectRow("Count");
  EXPECT_FALSE(s.ed->ApplyValue("3 +* 4"));
  ASSERT_EQ(1u, Boxes::Get().shown.size());
  EXPECT_EQ("Syntax error in property", Boxes::Get().shown[0].caption);
  EXPECT_EQ(0u, Boxes::Get().shown[0].text.find("Illegal Expression:\n\n"));
  EXPECT_EQ(0x2030u, Boxes::Get().shown[0].style);
  EXPECT_EQ("5", BasicValue(name + ".Count"));
  // A store failure goes to the store's handler.
  EXPECT_FALSE(s.ed->ApplyValue("NoSuchThing.Here"));
  EXPECT_EQ(1u, devkit::App().reports.size());
  EXPECT_EQ("5", BasicValue(name + ".Count"));
  // An invalid name in the entry line.
  Boxes::Get().Clear();
  s.SetName("bad name");
  EXPECT_FALSE(s.ed->ApplyValue("1"));
  ASSERT_EQ(1u, Boxes::Get().shown.size());
  EXPECT_EQ("Invalid property name", Boxes::Get().shown[0].text);
  EXPECT_EQ("Error", Boxes::Get().shown[0].caption);
  EXPECT_TRUE(s.ed->changes.empty());
}

TEST(PropertyEditor, NewPropertiesOfEveryKind) {
  std::string name = Unique("PeKinds");
  InterObjRep* obj = NewTarget(name, kBody);
  Shade();
  Sheet s(obj);
  // Plain types with a value.
  s.SetName("Age");
  s.ChooseType("Integer");
  s.SetValue("41");
  s.Key(VK_RETURN);
  EXPECT_EQ("41", BasicValue(name + ".Age", "Integer"));
  EXPECT_EQ(kRefreshAddedProperty, s.ed->changes.back());
  s.SetName("Motto");
  s.ChooseType("String");
  s.SetValue("a \"b\"");
  s.Key(VK_RETURN);
  EXPECT_EQ("a \"b\"", BasicValue(name + ".Motto", "String"));
  EXPECT_EQ(TPropertyEditor::kItemString, s.ed->SelPropType());

  // An enumeration the hook names.
  s.ed->enumAnswer = "PeShade";
  s.SetName("Tone");
  s.ChooseType("Enum...");
  EXPECT_EQ(Shade(), s.ed->Enumeration());
  s.SetValue("Dark");
  s.Key(VK_RETURN);
  Field* tone = obj->findField("Tone");
  ASSERT_NE(nullptr, tone);
  EXPECT_EQ(Shade(), tone->enumeration());
  EXPECT_EQ("2", BasicValue(name + ".Tone"));
  EXPECT_EQ(TPropertyEditor::kItemEnum, s.ed->SelPropType());
  EXPECT_EQ("PeShade", s.Text(TPropertyEditor::IdType));
  // No answer: "Boolean".
  s.ed->enumAnswer.clear();
  s.SetName("Flag");
  s.ChooseType("Enum...");
  EXPECT_EQ(EnumRep::find("Boolean"), s.ed->Enumeration());
  s.Key(VK_RETURN);
  ASSERT_NE(nullptr, obj->findField("Flag"));

  // An array through a dimension statement; the proposal is the entry line.
  s.SetName("Grid");
  s.ed->arrayAnswer = "Dim Grid(4) As Long";
  s.ChooseType("Array...");
  ASSERT_EQ(1u, s.ed->proposals.size());
  EXPECT_EQ("Grid", s.ed->proposals[0]);
  ASSERT_NE(nullptr, s.ed->PendingArray());
  EXPECT_FALSE(s.Enabled(TPropertyEditor::IdValue));
  s.Key(VK_RETURN);
  Field* grid = obj->findField("Grid");
  ASSERT_NE(nullptr, grid);
  EXPECT_TRUE(grid->isArrayData());
  EXPECT_EQ(nullptr, s.ed->PendingArray());
  RunBasic(name + ".Grid(4) = 9");
  EXPECT_EQ("9", BasicValue(name + ".Grid(4)"));
  s.SelectRow("Grid");
  EXPECT_TRUE(s.ed->SelPropIsArray());

  // A bad dimension statement: its box, nothing pending, nothing added.
  s.SetName("Broken");
  s.ed->arrayAnswer = "Dim Broken(( As Long";
  s.ChooseType("Array...");
  ASSERT_EQ(1u, Boxes::Get().shown.size());
  EXPECT_EQ("Syntax error in dimension", Boxes::Get().shown[0].caption);
  EXPECT_EQ(0u, Boxes::Get().shown[0].text.find("Syntax error:\n\n"));
  EXPECT_EQ(nullptr, s.ed->PendingArray());
  s.Key(VK_RETURN);
  EXPECT_EQ(nullptr, obj->findField("Broken"));

  // An embedded object of the class the hook answers.
  s.ed->objAnswer = true;
  s.ed->objClass = ObjectStore::find("PeClass");
  s.ed->objReference = 0;
  s.SetName("Inside");
  s.ChooseType("Object...");
  EXPECT_EQ("+ PeClass", s.Text(TPropertyEditor::IdType));
  EXPECT_FALSE(s.Enabled(TPropertyEditor::IdValue));
  s.ed->changes.clear();
  s.Key(VK_RETURN);
  ASSERT_NE(nullptr, obj->findField("Inside"));
  EXPECT_TRUE(obj->findField("Inside")->isEmbedObjField());
  RunBasic(name + ".Inside.Size = 8");
  EXPECT_EQ("8", BasicValue(name + ".Inside.Size"));
  EXPECT_TRUE(s.ed->changes.empty());  // an embedded object tells no one
  s.SelectRow("Inside");
  EXPECT_TRUE(s.ed->SelPropIsEmbed());

  // A reference through the select-object dialog, answered by the test.
  s.ed->objAnswer = false;
  s.SetName("Other");
  {
    testkit::BoxAnswerer answerer;
    answerer.Script(IDOK, [](HWND box) {
      HWND list = ::GetDlgItem(box, TSelObjDialog::IdObjects);
      int at = int(::SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("PeClass")));
      ::SendMessageA(list, LB_SETCURSEL, WPARAM(at), 0);
      ::CheckDlgButton(box, TSelObjDialog::IdByReference, BST_CHECKED);
      return 0;
    });
    s.ChooseType("Object...");
    ASSERT_EQ(1u, answerer.Boxes().size());
  }
  EXPECT_EQ(">> PeClass", s.Text(TPropertyEditor::IdType));
  EXPECT_TRUE(s.Enabled(TPropertyEditor::IdValue));
  s.SetValue(name + ".Inside");
  s.Key(VK_RETURN);
  ASSERT_NE(nullptr, obj->findField("Other"));
  EXPECT_TRUE(obj->findField("Other")->isObjectRef());
  EXPECT_EQ("8", BasicValue(name + ".Other.Size"));
  s.SelectRow("Other");
  EXPECT_EQ(ObjectStore::find("PeClass"), s.ed->SelPropORefType());

  // Cancelled: back to "Integer", nothing chosen.
  s.SetName("Never");
  {
    testkit::BoxAnswerer answerer;
    answerer.Script(IDCANCEL);
    s.ChooseType("Object...");
  }
  EXPECT_EQ("Integer", s.Text(TPropertyEditor::IdType));
}

// A native side whose external properties are "Speed" and, refused by a conversion
// failure of the store, "Odd".
class TNative : public IInterObj {
 public:
  TNative() : IInterObj(nullptr) {}
  void PO_Load(IStream*) override {}
  void PO_Save(IStream*, int) override {}
  int getExtPropertyCount() override { return 1; }
  void getExtPropertyName(int, RWCString& out) override { out = "Speed"; }
  int hasExtProperty(const char* name) override {
    if (_stricmp(name, "Odd") == 0) throw ConvertFailed("Odd");
    return _stricmp(name, "Speed") == 0;
  }
};

TEST(PropertyEditor, ExistingNamesAndStoreFailures) {
  std::string name = Unique("PeExisting");
  InterObjRep* obj = NewTarget(name, kBody);
  obj->attachNative(new TNative);
  Sheet s(obj);
  // Return on an existing name assigns its value.
  s.SetName("Count");
  s.ChooseType("Long");
  s.SetValue("77");
  s.Key(VK_RETURN);
  EXPECT_EQ("77", BasicValue(name + ".Count"));
  EXPECT_EQ("Count", s.ed->SelPropName());
  EXPECT_TRUE(devkit::App().reports.empty());
  // The property's own type reads the typed text, whatever type the entry row showed
  // before: a String takes it as it stands, not as an expression.
  s.SetName("Title");
  s.ChooseType("Long");
  s.SetValue("Go");
  s.Key(VK_RETURN);
  EXPECT_EQ("Go", BasicValue(name + ".Title", "String"));
  EXPECT_EQ("Title", s.ed->SelPropName());
  EXPECT_EQ("Go", s.Text(TPropertyEditor::IdValue));
  EXPECT_TRUE(devkit::App().reports.empty());
  // An object type on a native name: the store's report.
  devkit::App().reports.clear();
  s.SetName("Speed");
  s.ed->objAnswer = true;
  s.ed->objClass = nullptr;
  s.ed->objReference = 1;
  s.ChooseType("Object...");
  s.Key(VK_RETURN);
  ASSERT_EQ(1u, devkit::App().reports.size());
  EXPECT_NE(std::string::npos, devkit::App().reports[0].find("Cannot set Automation object references"));
  // A conversion failure of the store: reported, nothing made, the window goes on.
  devkit::App().reports.clear();
  s.SetName("Odd");
  s.ChooseType("Long");
  s.Key(VK_RETURN);
  EXPECT_EQ(1u, devkit::App().reports.size());
  EXPECT_EQ(nullptr, obj->findField("Odd"));
  EXPECT_EQ("Odd", s.Text(TPropertyEditor::IdName));
}

TEST(PropertyEditor, DeletingAsksAndSelectsTheNextRow) {
  std::string name = Unique("PeDelete");
  InterObjRep* obj = NewTarget(name, "  Dim Alpha As Long\n  Dim Beta As Long\n  Dim Gamma As Long\n"
                                     "  Type Part\n    Dim Size As Long\n  End Type\n");
  Sheet s(obj);
  auto names = [&] {
    std::string out;
    for (int i = 0; i < s.ed->PropertyList()->GetCount(); ++i) out += std::string(s.ed->PropertyList()->RowName(i)) + ",";
    return out;
  };
  ASSERT_EQ("Alpha,Beta,Gamma,Inherited,Part,", names());
  // No: nothing goes.
  s.SelectRow("Gamma");
  Boxes::Get().answers = {IDNO};
  ::SetFocus(s.ed->PropertyList()->NameList().HWindow);
  s.Key(VK_DELETE);
  ASSERT_EQ(1u, Boxes::Get().shown.size());
  EXPECT_EQ("Ok to delete \"Gamma\" ?", Boxes::Get().shown[0].text);
  EXPECT_EQ("Delete Property", Boxes::Get().shown[0].caption);
  EXPECT_EQ(0x2023u, Boxes::Get().shown[0].style);
  EXPECT_NE(nullptr, obj->findField("Gamma"));
  // Yes: the row goes, the same index is selected.
  Boxes::Get().answers = {IDYES};
  s.Key(VK_DELETE);
  EXPECT_EQ(nullptr, obj->findField("Gamma"));
  EXPECT_EQ("Alpha,Beta,Inherited,Part,", names());
  EXPECT_EQ("Inherited", s.ed->SelPropName());
  EXPECT_EQ(kRefreshDeletedProperty, s.ed->changes.back());
  // An embedded object: its own caption, the rows rebuilt; the last row selects the new last.
  Boxes::Get().Clear();
  s.SelectRow("Part");
  Boxes::Get().answers = {IDYES};
  ::SetFocus(s.ed->PropertyList()->NameList().HWindow);
  s.Key(VK_DELETE);
  ASSERT_EQ(1u, Boxes::Get().shown.size());
  EXPECT_EQ("Delete Embedded Object", Boxes::Get().shown[0].caption);
  EXPECT_EQ(nullptr, obj->findField("Part"));
  EXPECT_EQ("Alpha,Beta,Inherited,", names());
  EXPECT_EQ("Inherited", s.ed->SelPropName());
  // An inherited property cannot go: the store's report, the rows stay.
  devkit::App().reports.clear();
  Boxes::Get().answers = {IDYES};
  s.Key(VK_DELETE);
  EXPECT_EQ(1u, devkit::App().reports.size());
  EXPECT_EQ("Alpha,Beta,Inherited,", names());
}

// A native method that ends the Basic calling it, as the debugger's stop button ends the
// handler that is running, once it is armed.
class StopperNative : public IInterObj {
 public:
  StopperNative() : IInterObj(nullptr) {}
  void PO_Load(IStream*) override {}
  void PO_Save(IStream*, int) override {}
  Value* eval(const char* name, unsigned char, const ValueList*, int* found) override {
    const bool mine = std::string(name) == "Halt";
    if (found) *found = mine ? 1 : 0;
    if (mine && armed) {
      armed = false;
      throw TerminateExecution();
    }
    return nullptr;
  }
  static bool armed;
};
bool StopperNative::armed = false;

// An editor written in Basic whose "Refresh" calls the stopper: the debugger's stop in a
// handler the store runs as a property goes, or as an embedded object is made, ends that
// handler; no error is shown, and the rows follow the change (the other editors are told
// no more of a deletion).
TEST(PropertyEditor, AStopInAHandlerToldOfTheChangeIsNoError) {
  devkit::Publish();
  static bool made = [] {
    std::string error;
    EXPECT_TRUE(devkit::ReadObjects("Type PeStopper\nEnd Type\n"
                                    "Type PeStopEditor From ObjectEditor\n"
                                    "  Sub Refresh(ByVal reason As RefreshReason)\n"
                                    "    Dim stopper As Object\n"
                                    "    Set stopper = PeStopper\n"
                                    "    stopper.Halt\n"
                                    "  End Sub\n"
                                    "End Type\n",
                                    &error))
        << error;
    if (InterObjRep* stopper = ObjectStore::find("PeStopper")) stopper->attachNative(new StopperNative);
    return true;
  }();
  (void)made;
  InterObjRep* obj = NewTarget(Unique("PeStopped"), "  Dim Alpha As Long\n  Dim Beta As Long\n");
  Sheet s(obj);
  s.SelectRow("Alpha");
  devkit::App().reports.clear();
  Boxes::Get().answers = {IDYES};
  StopperNative::armed = true;
  s.ed->changes.clear();
  ::SetFocus(s.ed->PropertyList()->NameList().HWindow);
  s.Key(VK_DELETE);
  EXPECT_FALSE(StopperNative::armed);  // the handler was told, and stopped
  EXPECT_TRUE(devkit::App().reports.empty()) << devkit::App().reports.front();
  EXPECT_EQ(nullptr, obj->findField("Alpha"));
  EXPECT_EQ(-1, s.RowIndex("Alpha"));
  EXPECT_EQ("Beta", s.ed->SelPropName());
  EXPECT_TRUE(s.ed->changes.empty());  // no more Basic runs for the deletion
  // An embedded object made: the store tells the editors as the making's last step.
  s.ed->objAnswer = true;
  s.ed->objClass = ObjectStore::find("PeClass");
  s.ed->objReference = 0;
  s.SetName("Inside");
  s.ChooseType("Object...");
  StopperNative::armed = true;
  s.Key(VK_RETURN);
  EXPECT_FALSE(StopperNative::armed);
  EXPECT_TRUE(devkit::App().reports.empty()) << devkit::App().reports.front();
  ASSERT_NE(nullptr, obj->findField("Inside"));
  EXPECT_TRUE(obj->findField("Inside")->isEmbedObjField());
  EXPECT_NE(-1, s.RowIndex("Inside"));
  EXPECT_EQ("Inside", s.ed->SelPropName());
  EXPECT_TRUE(s.ed->SelPropIsEmbed());
  StopperNative::armed = false;
  devkit::RunBasic("PeStopEditor.Enabled = False");
}

TEST(PropertyEditor, DeletingTheOnlyRowClearsTheEntry) {
  std::string name = Unique("PeOnly");
  // Its own prototype: no inherited row.
  std::string error;
  ASSERT_TRUE(devkit::ReadObjects("Type " + name + "\n  Dim Lone As Long\nEnd Type\n", &error)) << error;
  InterObjRep* obj = ObjectStore::find(name.c_str());
  Sheet s(obj);
  s.SelectRow("Lone");
  EXPECT_EQ("Lone", s.Text(TPropertyEditor::IdName));
  Boxes::Get().answers = {IDYES};
  ::SetFocus(s.ed->PropertyList()->NameList().HWindow);
  s.Key(VK_DELETE);
  EXPECT_EQ(0, s.ed->PropertyList()->GetCount());
  EXPECT_EQ("", s.Text(TPropertyEditor::IdName));
  EXPECT_FALSE(s.Enabled(TPropertyEditor::IdCheck));
  EXPECT_EQ("", s.ed->SelPropName());
  EXPECT_EQ(-1, s.ed->SelPropType());
}

TEST(PropertyEditor, DoubleClickWrapsAnEnumerationAndEscapeRestores) {
  std::string name = Unique("PeEnum");
  Shade();
  InterObjRep* obj = NewTarget(name, "  Dim Tone As PeShade\n  Dim Count As Long\n");
  ASSERT_TRUE(obj->findField("Tone") && obj->findField("Tone")->isEnumeration());
  RunBasic(name + ".Tone = 1");
  Sheet s(obj);
  s.SelectRow("Tone");
  EXPECT_EQ(TPropertyEditor::kItemEnum, s.ed->SelPropType());
  s.ed->ListValueDblClick();
  EXPECT_EQ("2", BasicValue(name + ".Tone"));
  s.ed->ListValueDblClick();  // from the last entry to the first
  EXPECT_EQ("0", BasicValue(name + ".Tone"));
  // A handler that takes the double click: nothing changes.
  s.ed->dblClickAnswer = 1;
  s.ed->ListValueDblClick();
  EXPECT_EQ("0", BasicValue(name + ".Tone"));

  // Escape after changing the value restores it; a second Escape clears the entry.
  RunBasic(name + ".Count = 12");
  s.SelectRow("Count");
  EXPECT_EQ("12", s.Text(TPropertyEditor::IdValue));
  ::SetFocus(s.Item(TPropertyEditor::IdValue));
  s.SetValue("99");
  s.Key(VK_ESCAPE);
  EXPECT_EQ("12", s.Text(TPropertyEditor::IdValue));
  EXPECT_EQ("Count", s.Text(TPropertyEditor::IdName));
  HWND focus = ::GetFocus(), value = s.Item(TPropertyEditor::IdValue);
  EXPECT_TRUE(focus == value || ::IsChild(value, focus));
  s.Key(VK_ESCAPE);
  EXPECT_EQ("", s.Text(TPropertyEditor::IdName));
  EXPECT_EQ("", s.Text(TPropertyEditor::IdValue));
  EXPECT_EQ("12", BasicValue(name + ".Count"));
}

TEST(PropertyEditor, RenamingAndDestroyingTheShownObject) {
  std::string name = Unique("PeRename");
  InterObjRep* obj = NewTarget(name, kBody);
  Sheet s(obj);
  s.SelectRow("Count");
  int rows = s.ed->PropertyList()->GetCount();
  obj->renameObject((name + "X").c_str());
  StoreApplication::SetLastRenamedObject(obj);
  s.ed->Refresh(kRefreshRenamedObject);
  EXPECT_EQ("Properties: " + name + "X", s.Caption());
  EXPECT_EQ("Count", s.ed->SelPropName());  // only the caption changed
  EXPECT_EQ(rows, s.ed->PropertyList()->GetCount());
  obj->Destroy();
  s.ed->Refresh(kRefreshDeletedObject);
  EXPECT_EQ("Properties", s.Caption());
  EXPECT_EQ(0, s.ed->PropertyList()->GetCount());
  EXPECT_EQ(nullptr, s.ed->Target());
  EXPECT_EQ("", s.Text(TPropertyEditor::IdName));
}

// An object embedded after the sheet was built (a control the form editor just made)
// is shown selected when it is edited, with its name in the entry row.
TEST(PropertyEditor, AnObjectEmbeddedLaterIsShownSelected) {
  std::string name = Unique("PeLater");
  InterObjRep* obj = NewTarget(name, kBody);
  Sheet s(obj);
  int rows = s.ed->PropertyList()->GetCount();
  {
    OpenModuleResource open(obj->module());
    obj->addField(EmbedObjField::make("Extra", "PeClass"), nullptr, 0);
  }
  InterObj extra;
  ASSERT_TRUE(ObjectStore::findEmbed((name + ".Extra").c_str(), extra));
  ASSERT_NE(nullptr, extra.get());
  s.ed->SetObject(extra.get(), false);
  Pump(1);
  EXPECT_EQ(rows + 1, s.ed->PropertyList()->GetCount());
  EXPECT_EQ("Extra", s.ed->SelPropName());
  EXPECT_EQ("Extra", s.Text(TPropertyEditor::IdName));
  EXPECT_EQ(obj, s.ed->Target());
}

// A row whose value cannot be read (its getter fails) shows its name and no type; it
// never stops the window.
TEST(PropertyEditor, AnUnreadableRowIsShownByName) {
  std::string name = Unique("PeUnreadable");
  InterObjRep* obj = NewTarget(name, "  Dim Count As Long\n  Property Bad Get GetBad As Long\n"
                                     "  Function GetBad() As Long\n    Throw Oops\n  End Function\n");
  Sheet s(obj);
  s.SelectRow("Bad");
  EXPECT_EQ("Bad", s.Text(TPropertyEditor::IdName));
  EXPECT_EQ("", s.Text(TPropertyEditor::IdValue));
  EXPECT_EQ(-1, s.ed->SelPropType());
  EXPECT_EQ("", s.ed->SelPropString());
  s.SelectRow("Count");
  EXPECT_EQ(TPropertyEditor::kItemLong, s.ed->SelPropType());
  EXPECT_EQ("Long", s.Text(TPropertyEditor::IdType));
}

}  // namespace

namespace {

// A real click in the middle of a row's name or value.
void ClickRow(Sheet& s, int index, bool onValue) {
  TPropertyList* sheet = s.ed->PropertyList();
  TListBox& column = onValue ? static_cast<TListBox&>(sheet->ValueList()) : sheet->NameList();
  TRect row = column.GetItemRect(index);
  POINT p = {onValue ? row.left + 10 : row.right - 10, row.top + row.Height() / 2};
  ::ClientToScreen(column.HWindow, &p);
  testkit::MouseTo(p.x, p.y);
  testkit::LeftButton(true);
  testkit::LeftButton(false);
  Pump();
}

// A click on a row of each kind, on its name or on its value, selects it and shows it in
// the entry row; clicks alone assign nothing. Return on a String's value as shown keeps
// it byte for byte (no quotes added) and marks nothing; a String typed without quotes is
// the text it shows.
TEST(PropertyEditor, AClickSelectsARowOfEachKindAndAnUnchangedValueStays) {
  std::string name = Unique("PeClicks");
  InterObjRep* obj = NewTarget(name, std::string(kBody) + "  Type Part From PeClass\n  End Type\n");
  RunBasic(name + ".Title = \"Click me\"");
  RunBasic(name + ".Count = 7");
  Sheet s(obj);
  s.ed->changes.clear();
  const char* rows[] = {"Count", "Small", "Title", "Ratio", "Exact", "Price", "Link", "Numbers", "Part", "Inherited"};
  for (bool onValue : {false, true}) {
    for (const char* row : rows) {
      SCOPED_TRACE(std::string(row) + (onValue ? " (value)" : " (name)"));
      const int index = s.RowIndex(row);
      ASSERT_GE(index, 0);
      // Away first, so that each click is a change of selection.
      s.ed->PropertyList()->SelectRow(index == 0 ? 1 : 0);
      ClickRow(s, index, onValue);
      EXPECT_EQ(index, s.ed->PropertyList()->GetSelIndex());
      EXPECT_EQ(row, s.ed->SelPropName());
      EXPECT_EQ(row, s.Text(TPropertyEditor::IdName));
    }
  }
  EXPECT_TRUE(s.ed->changes.empty());
  EXPECT_EQ("Click me", BasicValue(name + ".Title", "String"));
  EXPECT_EQ("7", BasicValue(name + ".Count"));

  // Return on the values as shown: nothing assigned, nothing changed.
  struct Shown {
    const char* row;
    const char* text;
  } shown[] = {{"Title", "Click me"}, {"Count", "7"}};
  for (const Shown& c : shown) {
    SCOPED_TRACE(c.row);
    ClickRow(s, s.RowIndex(c.row), false);
    EXPECT_EQ(c.text, s.Text(TPropertyEditor::IdValue));
    ::SetFocus(s.Item(TPropertyEditor::IdValue));
    s.Key(VK_RETURN);
    EXPECT_EQ(c.text, s.Text(TPropertyEditor::IdValue));
  }
  EXPECT_EQ("Click me", BasicValue(name + ".Title", "String"));
  EXPECT_EQ("7", BasicValue(name + ".Count"));
  EXPECT_TRUE(s.ed->changes.empty());

  // A new text typed without quotes is that text.
  ClickRow(s, s.RowIndex("Title"), true);
  s.SetValue("");
  s.Type(TPropertyEditor::IdValue, "Go on");
  s.Key(VK_RETURN);
  EXPECT_EQ("Go on", BasicValue(name + ".Title", "String"));
  EXPECT_EQ(1u, s.ed->changes.size());
  EXPECT_TRUE(Boxes::Get().shown.empty());
}

}  // namespace
