// "PropertyEditor" driven from Basic under Xvfb: before a window, the attributes reaching
// the window, the frame's place and its close, the selection queries and "SelPropAssign",
// the pick events answered by Basic handlers (and their fallbacks), the stream block at
// revisions 1, 2 and 3, copies and "TextUnload".
#include "developer/ipropertyeditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "propeditkit.h"
#include "store/field.h"

namespace {

using namespace propeditkit;
using devkit::BasicValue;
using devkit::RunBasic;
using storekit::Bytes;

// The counter is shared by all stems and lasts for the process, so types defined by different
// tests never get the same name: "PeSheet1" may be followed by "PeShown2".
std::string Unique(const char* stem) {
  static int n = 0;
  return std::string(stem) + std::to_string(++n);
}

// A Basic sheet class derived from "PropertyEditor" with body as its members.
IPropertyEditor* NewSheet(const std::string& name, const std::string& body = "") {
  // The body is put directly before "End Type", so it must end with a line break. A failed read is
  // reported but does not stop the function, so callers that use the result check it for null
  // first.
  App();
  std::string error;
  EXPECT_TRUE(devkit::ReadObjects("Type " + name + " From PropertyEditor\n" + body + "End Type\n", &error))
      << error;
  return IPropertyEditor::Native(ObjectStore::find(name.c_str()));
}

TPropertyEditor* WindowOf(IPropertyEditor* ed) { return ed->Window(); }

TEST(PublishedPropertyEditor, BeforeAnyWindow) {
  std::string name = Unique("PeSheet");
  IPropertyEditor* ed = NewSheet(name);
  ASSERT_NE(nullptr, ed);
  // Without a window the readings have fixed answers: 0 for the place and the handle, -1 for the
  // property type, an empty name and Nothing for the object. The colour of -1 and the style of 0
  // are the attributes' defaults, as the stream test shows.
  EXPECT_EQ("0", BasicValue(name + ".Visible"));
  EXPECT_EQ("0", BasicValue(name + ".Left", "Integer"));
  EXPECT_EQ("0", BasicValue(name + ".Width", "Integer"));
  EXPECT_EQ("-1", BasicValue(name + ".SelPropType"));
  EXPECT_EQ("0", BasicValue(name + ".hWnd"));
  EXPECT_EQ("", BasicValue(name + ".SelPropName", "String"));
  EXPECT_EQ("-1", BasicValue("(" + name + ".CurObject = Nothing)", "Integer"));
  EXPECT_EQ("0", BasicValue(name + ".SelPropAssign(\"1\")", "Integer"));
  EXPECT_EQ("-1", BasicValue(name + ".SimplePropTextColor"));
  EXPECT_EQ("0", BasicValue(name + ".InheritedPropTextStyle"));
  // These calls must neither raise an error nor create a window. The value given to Left is
  // dropped: it reads 0 again below.
  BasicOutcome out = RunBasic(name + ".Edit(Nothing)\n" + name + ".Hide()\n" + name + ".Refresh(13)\n" +
                              name + ".Left = 300");
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ(nullptr, ed->Window());
  EXPECT_EQ("0", BasicValue(name + ".Left", "Integer"));
  // The attributes are the object's own.
  out = RunBasic(name + ".ReferencePropTextStyle = \"Bold italic\"\n" + name + ".ReferencePropTextColor = 255");
  EXPECT_TRUE(out.ok) << out.error;
  // A style may be written as text and reads back as a number. Style 1 draws bold in the next
  // test, and the two words together give 3.
  EXPECT_EQ("3", BasicValue(name + ".ReferencePropTextStyle"));
  EXPECT_EQ("255", BasicValue(name + ".ReferencePropTextColor"));
  // The attributes belong to the stored object, so changing one marks it as needing to be saved,
  // even with no window.
  EXPECT_TRUE(ed->storeObj()->flags() & InterObjRep::kFlagDirty);
}

TEST(PublishedPropertyEditor, AttributesReachTheWindowAndTheFramePlaces) {
  std::string name = Unique("PeShown");
  IPropertyEditor* ed = NewSheet(name);
  InterObjRep* target = NewTarget(Unique("PeShownT"), "  Dim Count As Long\n  Type Part\n    Dim Size As Long\n  End Type\n");
  // The style is set before the window exists, so the window has to take it over when it is
  // created. GetTextStyle checks that below.
  BasicOutcome out = RunBasic(name + ".EmbedPropTextStyle = 1\n" + name + ".Show()");
  ASSERT_TRUE(out.ok) << out.error;
  ASSERT_NE(nullptr, ed->Window());
  // Window messages are worked off before the frame is read; the same is done after the later
  // changes to it.
  Pump();
  EXPECT_EQ("-1", BasicValue(name + ".Visible"));
  // The place a frame gets when none was asked for: 4, 100, 240 by 350.
  EXPECT_EQ("4", BasicValue(name + ".Left", "Integer"));
  EXPECT_EQ("100", BasicValue(name + ".Top", "Integer"));
  EXPECT_EQ("240", BasicValue(name + ".Width", "Integer"));
  EXPECT_EQ("350", BasicValue(name + ".Height", "Integer"));
  EXPECT_NE("0", BasicValue(name + ".hWnd"));
  TPropertyEditor* w = WindowOf(ed);
  EXPECT_EQ(1, w->GetTextStyle(kPropTextEmbedded));
  // The embedded row is drawn bold.
  RunBasic(name + ".Edit(" + std::string(target->name()) + ")");
  Pump();
  EXPECT_EQ(target, w->Target());
  TFieldIdList& names = w->PropertyList()->NameList();
  int part = -1;
  // The row is looked up by name, so the test does not depend on the order in which the list shows
  // the members. part stays -1 if the row is missing.
  for (int i = 0; i < w->PropertyList()->GetCount(); ++i)
    if (std::string(w->PropertyList()->RowName(i)) == "Part") part = i;
  ASSERT_GE(part, 0);
  tFontSelector selector = hfNormal;
  long colour = 0;
  names.ItemText(THierList::TItem{part, 0}, selector, colour);
  // Only the bold bit is tested, so other bits in the selector do not matter.
  EXPECT_EQ(hfBold, selector & hfBold);

  // The frame's place, set and read back.
  out = RunBasic(name + ".Move(30, 40, 260, 300)");
  ASSERT_TRUE(out.ok) << out.error;
  Pump();
  EXPECT_EQ("30", BasicValue(name + ".Left", "Integer"));
  EXPECT_EQ("40", BasicValue(name + ".Top", "Integer"));
  EXPECT_EQ("260", BasicValue(name + ".Width", "Integer"));
  EXPECT_EQ("300", BasicValue(name + ".Height", "Integer"));
  // Setting one side must leave the others alone: Top still reads the 40 given to Move.
  RunBasic(name + ".Left = 50\n" + name + ".Height = 280");
  Pump();
  EXPECT_EQ("50", BasicValue(name + ".Left", "Integer"));
  EXPECT_EQ("40", BasicValue(name + ".Top", "Integer"));
  EXPECT_EQ("280", BasicValue(name + ".Height", "Integer"));

  // Closing the frame hides it; "Show" shows the same window with its object.
  TPropertyEditor* before = ed->Window();
  ::SendMessageA(ed->Frame()->HWindow, WM_CLOSE, 0, 0);
  Pump();
  // Closing only hides the frame. The same window, still with its target, comes back when Visible
  // is set.
  EXPECT_EQ("0", BasicValue(name + ".Visible"));
  RunBasic(name + ".Visible = True");
  Pump();
  EXPECT_EQ("-1", BasicValue(name + ".Visible"));
  EXPECT_EQ(before, ed->Window());
  EXPECT_EQ(target, WindowOf(ed)->Target());
  RunBasic(name + ".Hide()");
  EXPECT_EQ("0", BasicValue(name + ".Visible"));
  RunBasic(name + ".BringToTop()");
  EXPECT_EQ(before, ed->Window());
  // The window goes with the editor object.
  HWND frame = ed->Frame()->HWindow;
  // The handle was fetched first, because ed must not be used once its object is destroyed.
  // IsWindow needs nothing but the handle.
  ed->storeObj()->Destroy();
  Pump();
  EXPECT_FALSE(::IsWindow(frame));
}

TEST(PublishedPropertyEditor, SelectionQueriesAndAssigning) {
  std::string name = Unique("PeQuery");
  std::string t = Unique("PeQueryT");
  IPropertyEditor* ed = NewSheet(name);
  // One member for each case: Title can be assigned, Link is a reference with a type, and Fixed
  // has a getter but no setter.
  InterObjRep* target = NewTarget(t, "  Dim Title As String\n  Dim Link As PeClass\n"
                                     "  Property Fixed Get GetFixed As Long\n"
                                     "  Function GetFixed() As Long\n    GetFixed = 5\n  End Function\n");
  ASSERT_TRUE(RunBasic(name + ".Edit(" + t + ")").ok);
  Pump();
  TPropertyEditor* w = WindowOf(ed);
  ASSERT_NE(nullptr, w);
  // Each selection in this test takes two calls: SelectField picks the row, then ListSelChange
  // lets the window take it up before the queries are made.
  w->PropertyList()->SelectField(target, "Title");
  w->ListSelChange();
  EXPECT_EQ("Title", BasicValue(name + ".SelPropName", "String"));
  EXPECT_EQ("2", BasicValue(name + ".SelPropType"));
  EXPECT_EQ("0", BasicValue(name + ".SelPropIsEmbed"));
  EXPECT_EQ("-1", BasicValue("(" + name + ".SelPropObject = " + t + ")", "Integer"));
  // Static, so the logging editor is defined once even if the test is repeated in one process.
  static bool logger = devkit::ReadObjects(devkit::TagsType() + devkit::EditorType("PeLogger"));
  ASSERT_TRUE(logger);
  // Taking the log empties it, so what is read after the assignment comes from the assignment
  // alone.
  devkit::TakeLog("PeLogger");
  // The Basic literal doubles its quotes, so the argument is the bare text say "hi". That is what
  // Title then holds, while SelPropString gives it back as a literal, with outer quotes and
  // doubled inner ones.
  EXPECT_EQ("-1", BasicValue(name + ".SelPropAssign(\"say \"\"hi\"\"\")", "Integer"));
  // 6 is ChangedProperty in the RefreshReason enumeration.
  EXPECT_EQ("Refresh(6),", devkit::TakeLog("PeLogger"));  // the others told through the manager
  EXPECT_EQ("say \"hi\"", BasicValue(t + ".Title", "String"));
  EXPECT_EQ("\"say \"\"hi\"\"\"", BasicValue(name + ".SelPropString", "String"));
  // A read-only property: the store's report, False, nothing changed.
  w->PropertyList()->SelectField(target, "Fixed");
  w->ListSelChange();
  ASSERT_EQ("Fixed", w->SelPropName());
  // Emptied first, so that the single report counted below belongs to this assignment.
  devkit::App().reports.clear();
  EXPECT_EQ("0", BasicValue(name + ".SelPropAssign(\"9\")", "Integer"));
  EXPECT_EQ(1u, devkit::App().reports.size());
  // The getter still answers 5, so the refused value went nowhere.
  EXPECT_EQ("5", BasicValue(t + ".Fixed"));
  // A reference's type.
  w->PropertyList()->SelectField(target, "Link");
  w->ListSelChange();
  EXPECT_EQ("-1", BasicValue("(" + name + ".SelPropORefType = PeClass)", "Integer"));
  // Destroying the shown object clears the sheet.
  target->Destroy();
  // 2 is DeletedObject in RefreshReason. target is not touched any more after its Destroy.
  RunBasic(name + ".Refresh(2)");
  EXPECT_EQ("-1", BasicValue("(" + name + ".CurObject = Nothing)", "Integer"));
}

// Mode lets one type play several answers without being defined again: 0 leaves ObjPick
// unanswered, 1 returns the class with both arguments set, 2 returns it but leaves result alone,
// and 3 makes DblClick fail. Answers travel back through the arguments as well: ArrayConfig gets
// "Cells" and turns it into "Dim Cells(2) As String". Heard records which events arrived.
const char* kHandlers =
    "  Dim Mode As Integer\n"
    "  Dim Heard As String\n"
    "  Function ObjPick(asReference As Integer, result As Integer) As Object\n"
    "    Heard = Heard & \"ObjPick,\"\n"
    "    If Mode = 1 Then\n"
    "      asReference = 1\n"
    "      result = 1\n"
    "      ObjPick = PeClass\n"
    "    End If\n"
    "    If Mode = 2 Then\n"
    "      ObjPick = PeClass\n"
    "    End If\n"
    "  End Function\n"
    "  Function EnumPick(enumName As String) As Integer\n"
    "    enumName = \"PeShade\"\n"
    "    EnumPick = 1\n"
    "  End Function\n"
    "  Function ArrayConfig(dimStmt As String) As Integer\n"
    "    dimStmt = \"Dim \" & dimStmt & \"(2) As String\"\n"
    "    ArrayConfig = 1\n"
    "  End Function\n"
    "  Sub Help()\n"
    "    Heard = Heard & \"Help,\"\n"
    "  End Sub\n"
    "  Function DblClick() As Integer\n"
    "    If Mode = 3 Then\n"
    "      Throw Oops\n"
    "    End If\n"
    "    DblClick = 0\n"
    "  End Function\n";

TEST(PublishedPropertyEditor, PickEventsAnsweredInBasic) {
  std::string name = Unique("PePick");
  std::string t = Unique("PePickT");
  // Called before the sheet is used, as EnumPick answers with this enumeration's name.
  Shade();
  IPropertyEditor* ed = NewSheet(name, kHandlers);
  InterObjRep* target = NewTarget(t, "  Dim Count As Long\n");
  ASSERT_TRUE(RunBasic(name + ".Edit(" + t + ")").ok);
  Pump();
  TPropertyEditor* w = WindowOf(ed);
  ASSERT_NE(nullptr, w);
  HWND box = w->HWindow;
  // Selecting a type is what raises the pick event; the pump then works off the messages that
  // follow.
  auto choose = [&](const char* type) {
    EXPECT_TRUE(testkit::SelectItem(box, TPropertyEditor::IdType, type));
    Pump();
  };
  // A handler that sets no result: the window's own dialog (cancelled by the test).
  testkit::SetItemText(box, TPropertyEditor::IdName, "Thing");
  {
    // The answerer lives only for this block, so its count covers one dialog. The answer is
    // scripted before choose, since the dialog comes up during that call.
    testkit::BoxAnswerer answerer;
    answerer.Script(IDCANCEL);
    choose("Object...");
    EXPECT_EQ(1u, answerer.Boxes().size());
  }
  // After a cancelled dialog the type is Integer, not the entry that opened it.
  EXPECT_EQ("Integer", testkit::ItemText(box, TPropertyEditor::IdType));
  // A result of 0 with an object: the dialog still.
  RunBasic(name + ".Mode = 2");
  {
    testkit::BoxAnswerer answerer;
    answerer.Script(IDCANCEL);
    choose("Object...");
    EXPECT_EQ(1u, answerer.Boxes().size());
  }
  // Result 1: the returned class, held by reference; no dialog.
  RunBasic(name + ".Mode = 1");
  // No answerer is set up here, as the handler's result must keep the dialog from appearing.
  choose("Object...");
  EXPECT_EQ(">> PeClass", testkit::ItemText(box, TPropertyEditor::IdType));
  testkit::SetItemText(box, TPropertyEditor::IdName, "Thing");
  w->CmCheckEntry();
  ASSERT_NE(nullptr, target->findField("Thing"));
  // The handler set asReference to 1, so the new member is a reference and not an embedded object.
  EXPECT_TRUE(target->findField("Thing")->isObjectRef());
  // Three choices, three events: the handler was asked first even in the two cases that ended in
  // the dialog.
  EXPECT_EQ("ObjPick,ObjPick,ObjPick,", BasicValue(name + ".Heard", "String"));
  // The enumeration and the dimension statement come from the handlers.
  testkit::SetItemText(box, TPropertyEditor::IdName, "Tone");
  choose("Enum...");
  // The enumeration is found by the name the handler wrote into its argument.
  EXPECT_EQ(Shade(), w->Enumeration());
  w->CmCheckEntry();
  ASSERT_NE(nullptr, target->findField("Tone"));
  EXPECT_EQ(Shade(), target->findField("Tone")->enumeration());
  testkit::SetItemText(box, TPropertyEditor::IdName, "Cells");
  choose("Array...");
  ASSERT_NE(nullptr, w->PendingArray());
  // The dimension statement is already parsed here, but the member is not in the target until
  // CmCheckEntry.
  EXPECT_STREQ("Cells", w->PendingArray()->name());
  w->CmCheckEntry();
  ASSERT_NE(nullptr, target->findField("Cells"));
  EXPECT_TRUE(target->findField("Cells")->isArrayData());
  // F1 in the window raises "Help".
  RunBasic(name + ".Heard = \"\"");
  ::SetForegroundWindow(ed->Frame()->HWindow);
  ::SetFocus(::GetDlgItem(box, TPropertyEditor::IdName));
  // The focus change has to be worked off before the key is sent, as F1 goes to the control that
  // has the focus.
  Pump();
  testkit::Keystroke(VK_F1);
  Pump();
  EXPECT_EQ("Help,", BasicValue(name + ".Heard", "String"));
  // A failing handler: reported once, and the window does what it does itself.
  RunBasic(name + ".Mode = 3");
  // Emptied so that exactly one report can be expected from the failing handler.
  devkit::App().reports.clear();
  w->PropertyList()->SelectField(target, "Count");
  w->ListSelChange();
  w->ListValueDblClick();
  EXPECT_EQ(1u, devkit::App().reports.size());
  HWND focus = ::GetFocus(), value = ::GetDlgItem(box, TPropertyEditor::IdValue);
  // The window's own answer to the double click is to move to the value field. The focus may be on
  // that control or on a child window inside it.
  EXPECT_TRUE(focus == value || ::IsChild(value, focus));
}

TEST(PublishedPropertyEditor, StreamRevisionsCopiesAndText) {
  std::string name = Unique("PeStream");
  IPropertyEditor* ed = NewSheet(name);
  ASSERT_NE(nullptr, ed);
  // The revision byte 2, the ObjectEditor block {1, 1}, then five pairs of a style byte and a
  // colour in four bytes, lowest first. Four bytes of 0xFF are the colour -1. That makes 3 + 5 * 5
  // = 28 bytes.
  const Bytes defaults = {2, 1, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                          0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(defaults, storekit::SaveBytes(*ed));
  RunBasic(name + ".SimplePropTextStyle = 2\n" + name + ".NonInheritedPropTextColor = &H10203");
  // Simple is the first pair and non-inherited the last: the style 2 follows the first three
  // bytes, and 0x10203 ends the block as 3, 2, 1, 0.
  const Bytes set = {2, 1, 1, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                     0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 3, 2, 1, 0};
  EXPECT_EQ(set, storekit::SaveBytes(*ed));
  // Loaded back into another editor.
  IPropertyEditor* other = NewSheet(Unique("PeStream"));
  storekit::LoadBytes(*other, set);
  EXPECT_EQ(2, other->TextStyle(kPropTextSimple));
  EXPECT_EQ(0x10203, other->TextColor(kPropTextNonInherited));
  // Revision 1: the defaults, and changed so that it is saved again.
  IPropertyEditor* old = NewSheet(Unique("PeStream"));
  // The flag is cleared first, so that finding it set afterwards proves the load did it.
  old->storeObj()->setFlag(InterObjRep::kFlagDirty, false);
  // A block of this revision ends after the editor part, so the styles and colours have nothing to
  // be read from.
  storekit::LoadBytes(*old, {1, 1, 1});
  EXPECT_EQ(0, old->TextStyle(kPropTextSimple));
  EXPECT_EQ(-1, old->TextColor(kPropTextNonInherited));
  EXPECT_TRUE(old->storeObj()->flags() & InterObjRep::kFlagDirty);
  EXPECT_EQ(defaults, storekit::SaveBytes(*old));
  // Revision 3 fails, naming the class.
  try {
    storekit::LoadBytes(*other, {3, 1, 1});
    FAIL() << "revision 3 loaded";
  } catch (const ObjectLoadFailed& e) {
    // The class named is PropertyEditor and not ObjectEditor, so it is the outer revision byte
    // that is refused.
    EXPECT_EQ("PropertyEditor", e.arg(0));
  }
  // A copy has the attributes.
  Faultp<InterObjRep> copy = ed->storeObj()->copy("", devkit::TestModule());
  IPropertyEditor* copied = IPropertyEditor::Native(copy.get());
  ASSERT_NE(nullptr, copied);
  EXPECT_EQ(2, copied->TextStyle(kPropTextSimple));
  EXPECT_EQ(0x10203, copied->TextColor(kPropTextNonInherited));
  // The text form: the ten attributes, which read back.
  ValString cmds("");
  // The text is added to cmds, each line starting with the indent passed here, and -1 reports
  // success.
  EXPECT_EQ(-1, ed->imTextUnload("  ", &cmds));
  std::string text = cmds.str();
  EXPECT_EQ(0u, text.find("  .SimplePropTextStyle = "));
  // The colour is written in decimal: 0x10203 is 65536 + 512 + 3 = 66051.
  EXPECT_NE(std::string::npos, text.find("  .NonInheritedPropTextColor = 66051\n"));
  // Five styles and five colours, one line each.
  EXPECT_EQ(10, std::count(text.begin(), text.end(), '\n'));
  std::string error;
  // The lines start with a dot, so they need a With block around them. They are applied to old,
  // which still holds the defaults from its revision 1 load, so the values checked below can only
  // come from the text.
  ASSERT_TRUE(devkit::ReadObjects("Begin Code\nWith " + old->storeObj()->fullName() + "\n" + text +
                                  "End With\nEnd Code\n", &error))
      << error;
  EXPECT_EQ(2, old->TextStyle(kPropTextSimple));
  EXPECT_EQ(0x10203, old->TextColor(kPropTextNonInherited));
}

}  // namespace
