// "FormEditor" driven from Basic on a real form: its stream block, the property table
// with and without a glass (the values it ignores), starting and ending editing, "Edit",
// the array commands' counts, "TextUnload" read back, and the purge of a glass's undo
// items when editing ends. Runs alone on the display.
#include <gtest/gtest.h>

#include "formeditorkit.h"
#include "guiobjects1/iwscreen.h"
#include "testkit/storekit.h"
#include "winlib/applicat.h"

namespace {

using namespace formedkit;
using storekit::Bytes;

// The class a load failure names, or "" when it loaded.
std::string LoadFailure(IFormEditor& ed, const Bytes& b) {
  try {
    storekit::LoadBytes(ed, b);
    return "";
  } catch (const ObjectLoadFailed& e) {
    return e.arg(0);
  }
}

Bytes Le32(std::initializer_list<int32_t> values) {
  Bytes b;
  for (int32_t v : values)
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  return b;
}

Bytes Block(Bytes head, std::initializer_list<int32_t> values) {
  Bytes tail = Le32(values);
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

bool Changed(IFormEditor* e) { return (e->storeObj()->flags() & InterObjRep::kFlagDirty) != 0; }

void ResetShared() {
  GlassSettings& g = SharedGlassSettings();
  g.gridOn = true, g.stepX = 10, g.stepY = 10, g.hitMode = kRgnTouches;
}

TEST(FormEditorStream, TheBlockTable) {
  EditorForm f("", false);
  ASSERT_NE(nullptr, f.editor);
  ResetShared();
  EXPECT_EQ(Block({1, 1, 1}, {10, 10, 2}), storekit::SaveBytes(*f.editor));
  struct Case {
    Bytes in;
    const char* fails;  // the class named, "" when it loads
    int stepX, stepY, hitMode;
    bool changed;
  };
  const Case kCases[] = {
      {Block({1, 1, 1}, {20, 5, 1}), "", 20, 5, 1, false},
      {Block({1, 1, 1}, {0, 0, 2}), "", 0, 0, 2, false},
      {Block({1, 1, 1}, {-5, 7, 2}), "", 10, 7, 2, true},   // a negative step keeps the current one
      {Block({1, 1, 1}, {15, -1, 2}), "", 15, 10, 2, true},
      {Block({1, 1, 1}, {15, 15, 7}), "", 15, 15, 2, true},  // hit mode 7 too
      {Block({1, 1, 1}, {15, 15, 0}), "", 15, 15, 2, true},
      {Block({0, 1, 1}, {30, 30, 1}), "", 30, 30, 1, true},  // an old block is written again
      {Block({2, 1, 1}, {30, 30, 1}), "FormEditor", 10, 10, 2, false},
      {Block({1, 2, 1}, {30, 30, 1}), "ObjectEditor", 10, 10, 2, false},
      {{1, 1, 1, 30, 0, 0, 0}, "FormEditor", 10, 10, 2, false},  // cut short: nothing taken
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.in));
    ResetShared();
    f.editorObj->setFlag(InterObjRep::kFlagDirty, false);
    EXPECT_EQ(c.fails, LoadFailure(*f.editor, c.in));
    const GlassSettings& g = SharedGlassSettings();
    EXPECT_EQ(c.stepX, g.stepX);
    EXPECT_EQ(c.stepY, g.stepY);
    EXPECT_EQ(c.hitMode, g.hitMode);
    EXPECT_EQ(c.changed, Changed(f.editor));
    EXPECT_EQ(Block({1, 1, 1}, {g.stepX, g.stepY, g.hitMode}), storekit::SaveBytes(*f.editor));
  }
  // The grid's on flag is not stored.
  ResetShared();
  SharedGlassSettings().gridOn = false;
  EXPECT_EQ(Block({1, 1, 1}, {10, 10, 2}), storekit::SaveBytes(*f.editor));
  ResetShared();
}

TEST(FormEditorStream, TextUnloadWritesTheSixFieldsTheReaderReadsBack) {
  EditorForm f("", false);
  ASSERT_NE(nullptr, f.editor);
  ResetShared();
  f.Basic(f.editorName + ".GridX = 15\n" + f.editorName + ".GridY = 25\n" + f.editorName +
          ".HitMode = 1\n" + f.editorName + ".GridOn = False");
  ValString cmds("");
  EXPECT_EQ(-1, f.editor->imTextUnload("  ", &cmds));
  EXPECT_EQ(
      "  .ShowOrder = False\n  .GridOn = False\n  .GridX = 15\n  .GridY = 25\n  .HitMode = \"RgnContains\"\n"
      "  .Editing = True\n",
      cmds.str());
  EXPECT_EQ("-1", f.Value("TextUnload(\"\", \"\")"));
  ResetShared();
  std::string error;
  ASSERT_TRUE(ReadObjects("Begin Code\nWith " + f.editorName + "\n" + cmds.str() + "End With\nEnd Code\n", &error))
      << error;
  const GlassSettings& g = SharedGlassSettings();
  EXPECT_FALSE(g.gridOn);
  EXPECT_EQ(15, g.stepX);
  EXPECT_EQ(25, g.stepY);
  EXPECT_EQ(kRgnContains, g.hitMode);
  ResetShared();
}

TEST(FormEditorStream, HitModeIsMadeOnceInThePrototypesModule) {
  EditorForm f("", false);
  EnumRep* e = EnumRep::find("HitMode");
  ASSERT_NE(nullptr, e);
  ASSERT_EQ(2, e->entries().entries());
  EXPECT_EQ("RgnContains", e->entries().at(0).text);
  EXPECT_EQ(1, e->entries().at(0).value);
  EXPECT_EQ("RgnTouches", e->entries().at(1).text);
  EXPECT_EQ(2, e->entries().at(1).value);
  EXPECT_EQ(ObjectStore::find("FormEditor")->module(), e->module());
  EXPECT_TRUE(ObjectStore::find("FormEditor")->canBeTreatedAs(ObjectStore::find("ObjectEditor")));
}

// The property table without a glass, then with one.
TEST(FormEditorProperties, WithoutAGlass) {
  EditorForm f("", false);
  ASSERT_NE(nullptr, f.editor);
  ResetShared();
  EXPECT_EQ(nullptr, f.Glass());
  EXPECT_EQ("-1", f.Value("Editing"));
  EXPECT_EQ("0", f.Value("ShowOrder"));
  f.Basic(f.editorName + ".ShowOrder = True");  // ignored without a glass
  EXPECT_EQ("0", f.Value("ShowOrder"));
  f.Basic(f.editorName + ".GridOn = False");
  EXPECT_EQ("0", f.Value("GridOn"));
  EXPECT_FALSE(SharedGlassSettings().gridOn);
  f.Basic(f.editorName + ".GridOn = True");
  struct Case {
    const char* statement;
    int stepX, stepY, hitMode;
  };
  const Case kCases[] = {
      {".GridX = 20", 20, 10, 2}, {".GridY = 30", 20, 30, 2},  {".GridX = -4", 20, 30, 2},
      {".GridY = -1", 20, 30, 2}, {".GridX = 0", 0, 30, 2},    {".HitMode = 1", 0, 30, 1},
      {".HitMode = 3", 0, 30, 1}, {".HitMode = 0", 0, 30, 1},  {".HitMode = 2", 0, 30, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.statement);
    f.Basic(f.editorName + c.statement);
    EXPECT_EQ(std::to_string(c.stepX), f.Value("GridX"));
    EXPECT_EQ(std::to_string(c.stepY), f.Value("GridY"));
    EXPECT_EQ(std::to_string(c.hitMode), f.Value("HitMode"));
  }
  ResetShared();
  EXPECT_EQ("0", f.Value("NumSelected"));
  // The add object: a window is kept (read as Nothing while no glass is up), a
  // non-window is ignored.
  f.Basic(f.editorName + ".AddObject = Button");
  EXPECT_TRUE(IsNothing(f.editorName + ".AddObject"));
  BasicRunner::CompileAndRun("Sub S()\n" + f.editorName + ".AddObject = FEListen\nEnd Sub\n", "S");
  f.Edit();
  ASSERT_NE(nullptr, f.Glass());
  EXPECT_EQ("Button", RunBasicValue(f.editorName + ".AddObject.Name", "String"));
  EXPECT_EQ(unsigned(kGlassCreating), f.Glass()->Mode());
  f.Basic(f.editorName + ".AddObject = Nothing");
  EXPECT_EQ(unsigned(kGlassNone), f.Glass()->Mode());
  EXPECT_TRUE(IsNothing(f.editorName + ".GetSelected(0)"));
}

TEST(FormEditorProperties, WithAGlass) {
  EditorForm f;
  ASSERT_NE(nullptr, f.Glass());
  ResetShared();
  f.Basic(f.editorName + ".ShowOrder = True");
  EXPECT_EQ("-1", f.Value("ShowOrder"));
  EXPECT_TRUE(f.Glass()->ShowOrder());
  f.Basic(f.editorName + ".ShowOrder = False");
  EXPECT_EQ("0", f.Value("ShowOrder"));
  f.Basic(f.editorName + ".GridX = 25\n" + f.editorName + ".GridY = -3\n" + f.editorName + ".GridOn = False");
  EXPECT_EQ(25, SharedGlassSettings().stepX);
  EXPECT_EQ(10, SharedGlassSettings().stepY);
  EXPECT_FALSE(SharedGlassSettings().gridOn);
  ResetShared();
  // Selection through Basic; out-of-range indexes read Nothing.
  f.Basic(f.editorName + ".SelectControl(" + f.formName + ".B2, False)\n" + f.editorName + ".SelectControl(" +
          f.formName + ".B3, True)");
  EXPECT_EQ("2", f.Value("NumSelected"));
  EXPECT_EQ("B2", RunBasicValue(f.editorName + ".GetSelected(0).Name", "String"));
  EXPECT_EQ("B3", RunBasicValue(f.editorName + ".GetSelected(1).Name", "String"));
  for (const char* n : {"-1", "2", "NumSelected"}) {
    SCOPED_TRACE(n);
    std::string index = std::string(n) == "NumSelected" ? f.editorName + ".NumSelected" : n;
    EXPECT_TRUE(IsNothing(f.editorName + ".GetSelected(" + index + ")"));
  }
  // The class prototype, an editor too, does not follow the selection reports: one
  // glass lies over the form.
  IFormEditor* cls = IFormEditor::Native(ObjectStore::find("FormEditor"));
  ASSERT_NE(nullptr, cls);
  EXPECT_EQ(nullptr, cls->Glass());
  EXPECT_EQ(nullptr, cls->CurForm());
  // "Edit" with a control of the current form selects it alone, quietly.
  Heard();
  f.Basic(f.editorName + ".Edit(" + f.formName + ".B1)");
  EXPECT_EQ((std::vector<std::string>{"B1"}), f.SelectedNames());
  EXPECT_EQ("", Heard());
  // Editing off and on: a new glass on the same form.
  FormGlass* first = f.Glass();
  f.Basic(f.editorName + ".Editing = False");
  EXPECT_EQ(nullptr, f.Glass());
  EXPECT_FALSE(f.form->IsEditing());
  EXPECT_EQ(f.obj, f.editor->CurForm());
  f.Basic(f.editorName + ".Editing = True");
  ASSERT_NE(nullptr, f.Glass());
  EXPECT_TRUE(f.form->IsEditing());
  EXPECT_EQ(f.form->Client(), f.Glass()->Form());
  (void)first;
  // CurForm Nothing ends editing and clears it.
  f.Basic(f.editorName + ".CurForm = Nothing");
  EXPECT_EQ(nullptr, f.Glass());
  EXPECT_EQ(nullptr, f.editor->CurForm());
  EXPECT_FALSE(f.form->IsEditing());
  EXPECT_EQ("0", f.Value("NumSelected"));
}

TEST(FormEditorProperties, EditWithAnotherTopLevelFormSwitchesToIt) {
  EditorForm f;
  ASSERT_NE(nullptr, f.Glass());
  IWForm* other = MakeForm(f.formName + "Other", "  Type C1 From Button\n  End Type\n");
  ASSERT_NE(nullptr, other);
  f.Basic(f.editorName + ".SelectControl(" + f.formName + ".B1, False)");
  f.Basic(f.editorName + ".Edit(" + f.formName + "Other.C1)");  // a control of another form
  EXPECT_EQ(0, f.Glass()->SelectedCount());
  EXPECT_EQ(f.obj, f.editor->CurForm());
  f.Basic(f.editorName + ".Edit(" + f.formName + "Other)");
  ASSERT_NE(nullptr, f.Glass());
  EXPECT_EQ(other->storeObj(), f.editor->CurForm());
  EXPECT_FALSE(f.form->IsEditing());
  EXPECT_TRUE(other->IsEditing());
  EXPECT_EQ(other->Client(), f.Glass()->Form());
  f.Basic(f.editorName + ".Edit(Nothing)");
  EXPECT_EQ(nullptr, f.Glass());
  EXPECT_FALSE(other->IsEditing());
  other->storeObj()->Destroy();
}

// A second form editor that edits nothing follows the first one's selection reports: the
// editor manager hands it the form when the selection empties. It lays no second glass
// over the form the first one edits; once that one has ended, it edits when asked.
TEST(FormEditorProperties, ASecondEditorLaysNoGlassOverAnEditedForm) {
  EditorForm f;
  ASSERT_NE(nullptr, f.Glass());
  std::string error;
  ASSERT_TRUE(ReadObjects("Type FEIdle From FormEditor\nEnd Type\n", &error)) << error;
  IFormEditor* idle = IFormEditor::Native(ObjectStore::find("FEIdle"));
  ASSERT_NE(nullptr, idle);
  TApplication::DeleteCondemned();
  const long live = TGlass::LiveCount();
  f.Basic(f.editorName + ".SelectControl(" + f.formName + ".B1, False)");
  f.Basic(f.editorName + ".SelectControl(" + f.formName + ".B1, True)");  // empty: the form reported
  EXPECT_EQ(f.obj, idle->CurForm());
  EXPECT_EQ(nullptr, idle->Glass());
  EXPECT_EQ(live, TGlass::LiveCount());
  f.Basic("FEIdle.Editing = True\nFEIdle.CurForm = " + f.formName);
  EXPECT_EQ(nullptr, idle->Glass());
  EXPECT_EQ(live, TGlass::LiveCount());
  // The first one's glass still takes the clicks.
  f.Basic(f.editorName + ".SelectControl(" + f.formName + ".B2, False)");
  EXPECT_EQ((std::vector<std::string>{"B2"}), f.SelectedNames());
  f.Basic(f.editorName + ".Editing = False");
  EXPECT_FALSE(f.form->IsEditing());
  f.Basic("FEIdle.Editing = True");
  ASSERT_NE(nullptr, idle->Glass());
  EXPECT_TRUE(f.form->IsEditing());
  f.Basic("FEIdle.CurForm = Nothing\nFEIdle.Enabled = False");
  EXPECT_FALSE(f.form->IsEditing());
  ObjectStore::find("FEIdle")->Destroy();
}

TEST(FormEditorProperties, AFormWithoutAWindowToCoverIsRefusedByName) {
  EditorForm f("", false);
  ASSERT_NE(nullptr, f.editor);
  // A form inside a form never shown has no window yet.
  std::string error;
  ASSERT_TRUE(ReadObjects("Type FEOuter From Form\n  Type Inner From Form\n  End Type\nEnd Type\n", &error))
      << error;
  BasicOutcome out =
      BasicRunner::CompileAndRun("Sub S()\n" + f.editorName + ".CurForm = FEOuter.Inner\nEnd Sub\n", "S");
  EXPECT_FALSE(out.ok);
  EXPECT_NE(std::string::npos, out.error.find("'Inner'")) << out.error;
  EXPECT_EQ(nullptr, f.Glass());
  IWForm* inner = IWForm::Native(ObjectStore::find("FEOuter")->findEmbed("Inner"));
  ASSERT_NE(nullptr, inner);
  EXPECT_FALSE(inner->IsEditing());
  ObjectStore::find("FEOuter")->Destroy();
}

TEST(FormEditorArrays, RefusedCountsMakeNothing) {
  EditorForm f;
  ASSERT_NE(nullptr, f.Glass());
  f.Basic(f.editorName + ".SelectControl(" + f.formName + ".B1, False)");
  const int before = Cursor();
  for (const char* args : {"0, 3", "2, 0", "-1, 2"}) {
    SCOPED_TRACE(args);
    f.Basic(f.editorName + ".CreateArray(" + args + ", 5, 5, 80, 30, 0)");
    EXPECT_EQ(before, Cursor());
    EXPECT_EQ(nullptr, f.obj->findEmbed("B4"));
  }
  BasicOutcome out = BasicRunner::CompileAndRun(
      "Sub S()\n" + f.editorName + ".CreateArray(40, 26, 5, 5, 80, 30, 0)\nEnd Sub\n", "S");
  EXPECT_FALSE(out.ok);
  EXPECT_NE(std::string::npos, out.error.find("Invalid value for 'rows'.")) << out.error;
  EXPECT_EQ(before, Cursor());
  EXPECT_EQ(nullptr, f.obj->findEmbed("B4"));
  out = BasicRunner::CompileAndRun("Sub S()\n" + f.editorName + ".ArrangeArray(1001, 1, 5, 5, 80, 30, 0)\nEnd Sub\n",
                                   "S");
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(before, Cursor());
}

TEST(FormEditorPurge, EndingEditingPurgesItsItemsOnly) {
  EditorForm a;
  ASSERT_NE(nullptr, a.Glass());
  a.Basic(a.editorName + ".SelectControl(" + a.formName + ".B1, False)\n" + a.editorName + ".Align(4)");
  // The other editor's form and item.
  EditorForm b;
  ASSERT_NE(nullptr, b.Glass());
  b.Basic(b.editorName + ".SelectControl(" + b.formName + ".B1, False)\n" + b.editorName + ".SelectControl(" +
          b.formName + ".B2, True)\n" + b.editorName + ".Align(4)");
  EXPECT_EQ(2, Cursor());
  EXPECT_EQ("Alignment", NextUndo());
  b.Basic(b.editorName + ".Editing = False");
  EXPECT_EQ(1, Cursor());
  EXPECT_EQ("Alignment", NextUndo());
  a.Basic(a.editorName + ".Editing = False");
  EXPECT_EQ(0, Cursor());
}

// A failing "KeyUp" or "DblClick" handler is reported once a time; the glass goes on.
TEST(FormEditorEvents, AFailingHandlerIsReportedOnceAndTheGlassGoesOn) {
  EditorForm f;
  ASSERT_NE(nullptr, f.Glass());
  f.Basic(f.editorName + ".Fail = 1");
  const size_t reports = App().reports.size();
  EXPECT_EQ(unsigned('Q'), f.Glass()->KeyReleased('Q', false));
  EXPECT_EQ(reports + 1, App().reports.size());
  f.Glass()->ControlDoubleClicked(nullptr, 0, TPoint(10, 10));
  EXPECT_EQ(reports + 2, App().reports.size());
  f.Basic(f.editorName + ".Fail = 0");
  f.Log();
  f.Glass()->ControlDoubleClicked(f.Control("B1"), MK_SHIFT, TPoint(30, 30));
  const int tx = IWScreen::TwipsPerPixelX(), ty = IWScreen::TwipsPerPixelY();
  EXPECT_EQ("DblClick(B1,1," + std::to_string(30 * tx) + "," + std::to_string(30 * ty) + "),", f.Log());
  f.Glass()->ControlDoubleClicked(nullptr, 0, TPoint(10, 20));
  EXPECT_EQ("DblClick(" + f.formName + ",0," + std::to_string(10 * tx) + "," + std::to_string(20 * ty) + "),",
            f.Log());
  EXPECT_EQ(reports + 2, App().reports.size());
}

// The form goes while it is edited: the editor forgets it and its glass, nothing fails.
TEST(FormEditorLife, TheEditedFormDestroyed) {
  EditorForm f;
  ASSERT_NE(nullptr, f.Glass());
  f.Basic(f.editorName + ".SelectControl(" + f.formName + ".B1, False)\n" + f.editorName + ".Align(4)");
  EXPECT_EQ(1, Cursor());
  f.obj->Destroy();
  Pump(50);
  EXPECT_TRUE(IsNothing(f.editorName + ".CurForm"));
  EXPECT_EQ("0", f.Value("NumSelected"));
  f.Basic(f.editorName + ".CurForm = Nothing");
  EXPECT_EQ(nullptr, f.Glass());
  EXPECT_EQ(0, Cursor());
}

}  // namespace

namespace {

// An editor whose "KeyUp" and "DblClick" handlers end its editing (or, with ending
// "Unload", unload its form), on the fixture's form (whose own editor never edits it).
struct EndingEditor {
  std::string name;
  IFormEditor* editor = nullptr;
  explicit EndingEditor(const EditorForm& f, const std::string& ending = "CurForm = Nothing") {
    static int n = 0;
    name = "FEEnder" + std::to_string(++n);
    std::string error;
    EXPECT_TRUE(ReadObjects("Type " + name +
                                " From FormEditor\n"
                                "  Sub KeyUp(keyCode As Integer, ByVal shift As Integer)\n    " + ending + "\n"
                                "  End Sub\n"
                                "  Function DblClick(item As Object, shift As Integer, x As Single, y As Single) As "
                                "Integer\n    " + ending + "\n  End Function\nEnd Type\n",
                            &error))
        << error;
    editor = IFormEditor::Native(ObjectStore::find(name.c_str()));
    RunBasic(name + ".CurForm = " + f.formName);
    ::SetForegroundWindow(f.form->HWindow);
    Pump(100);
  }
  ~EndingEditor() { RunBasic(name + ".Enabled = False"); }
};

// An editor of the manager's broadcasts that ends the given form editor's editing when it
// is handed an object (the form editor's selection report), once armed.
void MakeReportEnder() {
  static bool made = [] {
    std::string error;
    bool ok = ReadObjects("Type FEReportEnder From ObjectEditor\n  Dim Target As Object\n  Dim Armed As Integer\n"
                          "  Sub Edit(obj As Object)\n    If Armed Then\n      Armed = 0\n"
                          "      Target.CurForm = Nothing\n    End If\n  End Sub\nEnd Type\n",
                          &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }();
  (void)made;
}

// Basic run from inside a glass handler ends the editing: the handler does nothing more
// with the glass, which goes once the handler is done, with its undo items. The keys'
// handler ends it by letting go of the form or by unloading the form; the key may have
// Ctrl with it.
TEST(FormEditorLife, AHandlerThatEndsTheEditingFreesTheGlassAfterIt) {
  struct Key {
    WORD vk;
    bool ctrl;
  } keys[] = {{VK_TAB, false}, {VK_SPACE, false}, {VK_LEFT, false},      {VK_UP, false},
              {VK_RIGHT, false}, {VK_DOWN, false}, {'G', false},         {'S', false},
              {VK_OEM_COMMA, false}, {VK_OEM_PERIOD, false}, {'U', false}, {VK_OEM_PLUS, true},
              {VK_OEM_MINUS, true}, {'Z', true}};
  for (bool unload : {false, true})
    for (const Key& key : keys) {
      SCOPED_TRACE(std::to_string(key.vk) + (key.ctrl ? " with Ctrl" : "") + (unload ? ", form unloaded" : ""));
      EditorForm f("", false);
      EndingEditor e(f, unload ? f.formName + ".UnloadForm" : "CurForm = Nothing");
      ASSERT_NE(nullptr, e.editor);
      ASSERT_NE(nullptr, e.editor->Glass());
      RunBasic(e.name + ".SelectControl(" + f.formName + ".B1, False)\n" + e.name + ".Align(4)");
      EXPECT_EQ(1, Cursor());
      TApplication::DeleteCondemned();  // glasses let go of before
      const long live = TGlass::LiveCount();
      KeyOn(key.vk, key.ctrl);
      EXPECT_EQ(nullptr, e.editor->Glass());
      EXPECT_EQ(0, Cursor());
      TApplication::DeleteCondemned();
      EXPECT_EQ(live - 1, TGlass::LiveCount());
      EXPECT_FALSE(f.form->IsEditing());
      if (unload) {
        EXPECT_EQ(nullptr, f.form->HWindow);
      }
    }
  {  // a double click
    EditorForm f("", false);
    EndingEditor e(f);
    ASSERT_NE(nullptr, e.editor->Glass());
    TApplication::DeleteCondemned();
    const long live = TGlass::LiveCount();
    ::SendMessageA(e.editor->Glass()->HWindow, WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(nullptr, e.editor->Glass());
    TApplication::DeleteCondemned();
    EXPECT_EQ(live - 1, TGlass::LiveCount());
  }
}

// The selection's report ends the editing: on a click that selects a control, at the
// press that starts a drag of it (the drag ends cancelled, the control where it was), and
// while the prototype box of a deletion is up (the deletion, answered Yes, is refused in
// a box and the control stays).
TEST(FormEditorLife, AReportThatEndsTheEditingFreesTheGlassAfterIt) {
  MakeReportEnder();
  enum class Road { Click, Drag, PrototypeBox };
  for (Road road : {Road::Click, Road::Drag, Road::PrototypeBox}) {
    SCOPED_TRACE((int)road);
    EditorForm f;
    ASSERT_NE(nullptr, f.Glass());
    RunBasic("FEReportEnder.Enabled = True\nSet FEReportEnder.Target = " + f.editorName);
    f.Basic(f.editorName + ".SelectControl(" + f.formName + ".B3, False)\n" + f.editorName + ".Align(4)");
    EXPECT_EQ(1, Cursor());
    const TRect b1 = f.Placed("B1");
    TApplication::DeleteCondemned();
    const long live = TGlass::LiveCount();
    Boxes().clear();
    if (road == Road::PrototypeBox) {
      f.obj->findEmbed("B1")->setFlag(InterObjRep::kFlagPrototype, true);
      f.Basic(f.editorName + ".SelectControl(" + f.formName + ".B1, False)");
      WhileNextBox() = [] { RunBasic("FEReportEnder.Armed = 1\nFEReportEnder.Edit Nothing"); };
      Answers().assign({IDYES});
      const size_t reports = App().reports.size();
      f.Basic(f.editorName + ".DeleteControl(Nothing)");
      ASSERT_EQ(1u, Boxes().size());
      EXPECT_EQ("Destroy Prototype", Boxes()[0].caption);
      ASSERT_EQ(reports + 1, App().reports.size());
      EXPECT_EQ("The editing of the form ended: 'B1' was not deleted.", App().reports.back());
    } else {
      RunBasic("FEReportEnder.Armed = 1");
      if (road == Road::Click)
        ClickAt(f, b1.left + 10, b1.top + 10);
      else
        DragOn(f, TPoint(b1.left + 10, b1.top + 10), TPoint(b1.left + 60, b1.top + 50));
      EXPECT_TRUE(Boxes().empty());
    }
    EXPECT_EQ("0", RunBasicValue("FEReportEnder.Armed", "Long"));
    EXPECT_EQ(nullptr, f.Glass());
    EXPECT_EQ(0, Cursor());
    TApplication::DeleteCondemned();
    EXPECT_EQ(live - 1, TGlass::LiveCount());
    EXPECT_FALSE(f.form->IsEditing());
    EXPECT_NE(nullptr, f.obj->findEmbed("B1"));
    EXPECT_EQ(b1, f.Placed("B1"));
    RunBasic("FEReportEnder.Enabled = False");
  }
}

}  // namespace
