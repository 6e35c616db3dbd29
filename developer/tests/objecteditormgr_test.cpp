// "ObjectEditorMgr" driven from Basic with three Basic editors derived from
// "ObjectEditor" (two enabled, one disabled) that log what they receive: the broadcasts
// and whom they reach, the answers of "DetailedEdit" and "PropertyEdit" (also nested),
// the edit and selected objects, a failing handler, the undo limits and "TextUnload".
#include <gtest/gtest.h>

#include "developer/iobjecteditor.h"
#include "developer/objecteditormgr.h"
#include "devkit.h"
#include "utils/undomanager.h"

namespace {

using namespace devkit;

// EdA answers "PropertyEdit" for T1 with 4 after asking the editors about T2 itself
// (keeping their answer in Inner), and with 1 otherwise. EdE's "Refresh" fails while
// Fail is set.
const char kNestingPropertyEdit[] =
    "  Dim Inner As Long\n"
    "  Function PropertyEdit(obj As Object) As Long\n"
    "    Heard = Heard & \"PropertyEdit(\" & Tags.TagOf(obj) & \"),\"\n"
    "    If Tags.TagOf(obj) = \"T1\" Then\n"
    "      Inner = ObjectEditorMgr.PropertyEdit(T2)\n"
    "      PropertyEdit = 4\n"
    "    Else\n"
    "      PropertyEdit = 1\n"
    "    End If\n"
    "  End Function\n";
// The log entry is written before the division, so a failing call still shows up as heard. With
// Fail = 1 the divisor is 1 - 1 = 0 and the integer division raises an error; with Fail = 0 the
// line does nothing.
const char kFailingRefresh[] =
    "  Dim Fail As Long\n"
    "  Sub Refresh(ByVal reason As RefreshReason)\n"
    "    Heard = Heard & \"Refresh(\" & reason & \"),\"\n"
    "    If Fail Then Heard = Heard & (1 \\ (Fail - Fail))\n"
    "  End Sub\n";
// Unlike the editors' handler, this one takes no argument: the object answers for itself. Answer
// starts at 0, which the manager takes as declining.
const char kOwnDetailedEdit[] =
    "  Dim Answer As Long\n"
    "  Function DetailedEdit() As Long\n"
    "    DetailedEdit = Answer\n"
    "  End Function\n";

// Gives the order of the fields in Logs(), not the order of the visits: EdE is last here although
// the store reaches it first.
const char* const kEditors[] = {"EdA", "EdB", "EdC", "EdE"};

// The objects and the manager live for the whole suite, so what a test changes is still there in
// the next one. SetUp resets just the answers and the logs; a test that touches Enabled, Fail or
// the limits has to put them back itself.
class Manager : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Publish();
    std::string error;
    // EdE is made first: the store visits it before the others.
    bool ok = ReadObjects(
        std::string(TagsType()) + TargetType("T1") + TargetType("T2") +
            TargetType("SelfEdit", kOwnDetailedEdit) + EditorType("EdE", kFailingRefresh, "Refresh") +
            EditorType("EdA", kNestingPropertyEdit, "PropertyEdit") + EditorType("EdB") + EditorType("EdC"),
        &error);
    ASSERT_TRUE(ok) << error;
    // EdC stays disabled throughout, which is why the third field of the expected logs is empty in
    // these tests.
    ASSERT_TRUE(RunBasic("EdC.Enabled = False").ok);
  }
  void SetUp() override {
    ASSERT_NE(nullptr, ObjectStore::find("EdA"));
    // The answers are separate bits, so an OR shows who was asked. EdC's 8 must not turn up: 1 | 2
    // | 0 is 3, while asking the disabled editor as well would give 11.
    ASSERT_TRUE(RunBasic("EdA.Answer = 1\nEdB.Answer = 2\nEdC.Answer = 8\nEdE.Answer = 0").ok);
    for (const char* e : kEditors) TakeLog(e);
    mgr_ = ObjectStore::find("ObjectEditorMgr");
    ASSERT_NE(nullptr, mgr_);
  }
  // Each editor's log, "|" between them, emptied.
  static std::string Logs() {
    // With EdC silent, a broadcast to the others reads "x,|x,||x,": four fields, the third one
    // empty. Reading the logs also clears them, so each expectation covers just what happened
    // since the previous call.
    std::string all;
    for (const char* e : kEditors) all += std::string(e == kEditors[0] ? "" : "|") + TakeLog(e);
    return all;
  }
  static ObjectEditorMgr& Native() { return *ObjectEditorMgr::Native(ObjectStore::find("ObjectEditorMgr")); }
  static void Run(const std::string& statements) {
    BasicOutcome out = RunBasic(statements);
    EXPECT_TRUE(out.ok) << statements << ": " << out.error;
  }
  InterObjRep* mgr_ = nullptr;
};

TEST_F(Manager, RefreshReachesTheEnabledEditorsAndRefreshOthersSkipsTheSender) {
  Run("ObjectEditorMgr.Refresh 4");
  EXPECT_EQ("Refresh(4),|Refresh(4),||Refresh(4),", Logs());
  Run("ObjectEditorMgr.RefreshOthers EdA, \"DeletedObject\"");  // an entry's text
  EXPECT_EQ("|Refresh(2),||Refresh(2),", Logs());
  // The same broadcast from C++: now EdB is the sender and its field is empty. The call below goes
  // through the editor's native part, which names its own editor as the sender, so EdE is left
  // out.
  ObjectEditorMgr::SendRefreshOthers(ObjectStore::find("EdB"), 6);
  EXPECT_EQ("Refresh(6),|||Refresh(6),", Logs());
  IObjectEditor::Native(ObjectStore::find("EdE"))->RefreshOtherEditors(9);
  EXPECT_EQ("Refresh(9),|Refresh(9),||", Logs());
  // The references stay as they were.
  Native().pdSetEditObject(nullptr);
  // Setting the edit object broadcasts Edit(Nothing) too; those entries are thrown away. Both
  // references are now null, so a Refresh that set either one would be noticed below.
  Logs();
  Run("ObjectEditorMgr.Refresh 1");
  EXPECT_EQ(nullptr, Native().pdGetEditObject());
  EXPECT_EQ(nullptr, Native().pdGetSelectedObject());
  Logs();
}

TEST_F(Manager, SelectionLeavesTheEditObjectAndEditChangesBoth) {
  // Edit sets both references, which gives the test a known start whatever an earlier test left in
  // the manager.
  Run("ObjectEditorMgr.Edit T2");
  EXPECT_EQ("Edit(T2),|Edit(T2),||Edit(T2),", Logs());
  Run("ObjectEditorMgr.Selection T1");
  EXPECT_EQ("Selection(T1),|Selection(T1),||Selection(T1),", Logs());
  EXPECT_EQ("T2", BasicValue("Tags.TagOf(ObjectEditorMgr.EditObject)", "String"));
  EXPECT_EQ("T1", BasicValue("Tags.TagOf(ObjectEditorMgr.SelectedObject)", "String"));
  // T1 is already the selected object here, yet Edit is still broadcast and moves the edit object
  // from T2 to T1.
  Run("ObjectEditorMgr.Edit T1");
  EXPECT_EQ("Edit(T1),|Edit(T1),||Edit(T1),", Logs());
  EXPECT_EQ("T1", BasicValue("Tags.TagOf(ObjectEditorMgr.EditObject)", "String"));
  EXPECT_EQ("T1", BasicValue("Tags.TagOf(ObjectEditorMgr.SelectedObject)", "String"));
  // The properties are the same operations.
  Run("Set ObjectEditorMgr.SelectedObject = T2");
  EXPECT_EQ("Selection(T2),|Selection(T2),||Selection(T2),", Logs());
  // The edit object is still the T1 set by the last Edit; assigning SelectedObject did not move
  // it.
  EXPECT_EQ(ObjectStore::find("T1"), Native().pdGetEditObject());
  Run("Set ObjectEditorMgr.EditObject = Nothing");
  EXPECT_EQ("Edit(Nothing),|Edit(Nothing),||Edit(Nothing),", Logs());
  EXPECT_EQ(nullptr, Native().pdGetEditObject());
  EXPECT_EQ(nullptr, Native().pdGetSelectedObject());
  // From the other tools.
  ObjectEditorMgr::SendEdit(ObjectStore::find("T2"));
  EXPECT_EQ("Edit(T2),|Edit(T2),||Edit(T2),", Logs());
  EXPECT_EQ(ObjectStore::find("T2"), Native().pdGetSelectedObject());
}

TEST_F(Manager, ResetOthersSkipsTheCaller) {
  // Two fields are empty for different reasons: EdB is the caller and EdC is disabled. Leaving out
  // the caller does not stop the manager from taking T1 as both its edit and its selected object.
  Run("ObjectEditorMgr.ResetOthers EdB, T1");
  EXPECT_EQ("Edit(T1),|||Edit(T1),", Logs());
  EXPECT_EQ(ObjectStore::find("T1"), Native().pdGetEditObject());
  EXPECT_EQ(ObjectStore::find("T1"), Native().pdGetSelectedObject());
  IObjectEditor::Native(ObjectStore::find("EdA"))->ResetOtherEditors(ObjectStore::find("T2"));
  EXPECT_EQ("|Edit(T2),||Edit(T2),", Logs());
  EXPECT_EQ(ObjectStore::find("T2"), Native().pdGetEditObject());
}

TEST_F(Manager, TheEditorsAnswersAreOredTogether) {
  // 1 from EdA, 2 from EdB and 0 from EdE give 3. For "PropertyEdit" EdA's 1 comes from the Else
  // branch of its own handler, as T2 is not T1.
  EXPECT_EQ("3", BasicValue("ObjectEditorMgr.DetailedEdit(T2)"));
  EXPECT_EQ("DetailedEdit(T2),|DetailedEdit(T2),||DetailedEdit(T2),", Logs());
  EXPECT_EQ("3", BasicValue("ObjectEditorMgr.PropertyEdit(T2)"));
  EXPECT_EQ("PropertyEdit(T2),|PropertyEdit(T2),||PropertyEdit(T2),", Logs());
  Run("EdA.Enabled = False\nEdB.Enabled = False");
  Logs();
  EXPECT_EQ("0", BasicValue("ObjectEditorMgr.DetailedEdit(T2)"));  // EdE answers 0
  // SetUp does not touch Enabled, so without this the later tests would find both editors silent.
  Run("EdA.Enabled = True\nEdB.Enabled = True");
  Logs();
}

TEST_F(Manager, AnObjectThatEditsItselfAsksNoEditor) {
  // 5 shares a bit with the editors' 3, so merging the two would give 7. Getting exactly 5, with
  // empty logs, shows that a nonzero answer from the object ends the question there.
  Run("SelfEdit.Answer = 5");
  EXPECT_EQ("5", BasicValue("ObjectEditorMgr.DetailedEdit(SelfEdit)"));
  EXPECT_EQ("|||", Logs());
  Run("SelfEdit.Answer = 0");  // it declines: the editors are asked
  EXPECT_EQ("3", BasicValue("ObjectEditorMgr.DetailedEdit(SelfEdit)"));
  EXPECT_EQ("DetailedEdit(SelfEdit),|DetailedEdit(SelfEdit),||DetailedEdit(SelfEdit),", Logs());
  EXPECT_EQ("3", BasicValue("ObjectEditorMgr.DetailedEdit(Nothing)"));  // no object: the editors
  EXPECT_EQ("DetailedEdit(Nothing),|DetailedEdit(Nothing),||DetailedEdit(Nothing),", Logs());
}

// EdA's handler asks the editors about T2 (1 | 2) before answering 4 for T1: the outer
// answer is 4 | 2 whatever the inner broadcast did.
TEST_F(Manager, ABroadcastInsideAHandlerLeavesTheOuterAnswer) {
  EXPECT_EQ("6", BasicValue("ObjectEditorMgr.PropertyEdit(T1)"));
  EXPECT_EQ("3", BasicValue("EdA.Inner"));
  // EdE hears T1 first, then EdA hears T1 and asks about T2. That inner round reaches EdE, EdA and
  // EdB before the outer one goes on to EdB, so EdB logs T2 ahead of T1 while EdE logs them the
  // other way round.
  EXPECT_EQ(
      "PropertyEdit(T1),PropertyEdit(T2),|PropertyEdit(T2),PropertyEdit(T1),||PropertyEdit(T1),PropertyEdit("
      "T2),",
      Logs());
}

TEST_F(Manager, AFailingHandlerIsReportedOnceAndTheOthersStillHear) {
  Run("EdE.Fail = 1");
  // Only the difference counts, since earlier tests may have left reports behind.
  size_t reports = App().reports.size();
  Native().imRefresh(7);
  EXPECT_EQ(reports + 1, App().reports.size());
  EXPECT_EQ("Refresh(7),|Refresh(7),||Refresh(7),", Logs());  // EdE failed first
  // Fail outlives the test; left at 1, it would make EdE fail in every later Refresh.
  Run("EdE.Fail = 0");
  Logs();
}

TEST_F(Manager, TheUndoLimits) {
  // The history is shared by the whole process. The first checks expect it empty with both limits
  // at 5, so other tests have to leave it that way.
  UndoManager& history = ObjectEditorMgr::UndoHistory();
  EXPECT_EQ("5", BasicValue("ObjectEditorMgr.UndoLimit"));
  EXPECT_EQ("5", BasicValue("ObjectEditorMgr.RedoLimit"));
  EXPECT_EQ("0", BasicValue("ObjectEditorMgr.curUndoIndex"));
  EXPECT_EQ("None", BasicValue("ObjectEditorMgr.NextUndoItem", "String"));
  EXPECT_EQ("None", BasicValue("ObjectEditorMgr.NextRedoItem", "String"));
  struct Case {
    const char* statement;
    const char* error;  // "" when accepted
    short undo, redo;   // the history's limits afterwards
  };
  // The rows build on each other, so their order matters. The redo limit may not exceed the undo
  // limit: 6 is refused while the undo limit is 5, but 7 is accepted once that is 7. Raising the
  // undo limit leaves the redo limit alone (7, 2).
  const Case kCases[] = {
      {"ObjectEditorMgr.RedoLimit = 6", "Invalid value for 'RedoLimit'.", 5, 5},
      {"ObjectEditorMgr.UndoLimit = -1", "Invalid value for 'UndoLimit'.", 5, 5},
      {"ObjectEditorMgr.RedoLimit = -1", "Invalid value for 'RedoLimit'.", 5, 5},
      {"ObjectEditorMgr.RedoLimit = 2", "", 5, 2},
      {"ObjectEditorMgr.UndoLimit = 7", "", 7, 2},
      {"ObjectEditorMgr.RedoLimit = 7", "", 7, 7},
      {"ObjectEditorMgr.UndoLimit = 3", "", 3, 3},  // lowers the redo limit with it
      {"ObjectEditorMgr.UndoLimit = 5\nObjectEditorMgr.RedoLimit = 5", "", 5, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.statement);
    BasicOutcome out = RunBasic(c.statement);
    EXPECT_EQ(!*c.error, out.ok);
    if (*c.error) {
      EXPECT_NE(std::string::npos, out.error.find(c.error)) << out.error;
    }
    EXPECT_EQ(c.undo, history.undoLimit());
    EXPECT_EQ(c.redo, history.redoLimit());
  }
  // The descriptions and cursor follow the history.
  struct Step : UndoInfo {
    void undo() override {}
    void redo(int) override {}
    const char* description() override { return "Move"; }
  };
  // The history owns the step from here on, so the test does not delete it. The cursor goes from 0
  // to 1, and undoing moves it back to 0, which turns the same step into the next redo item.
  history.addItem(new Step);
  EXPECT_EQ("1", BasicValue("ObjectEditorMgr.curUndoIndex"));
  EXPECT_EQ("Move", BasicValue("ObjectEditorMgr.NextUndoItem", "String"));
  history.undo();
  EXPECT_EQ("0", BasicValue("ObjectEditorMgr.curUndoIndex"));
  EXPECT_EQ("Move", BasicValue("ObjectEditorMgr.NextRedoItem", "String"));
  Run("ObjectEditorMgr.RedoLimit = 0");  // drops the step
  EXPECT_EQ("None", BasicValue("ObjectEditorMgr.NextRedoItem", "String"));
  Run("ObjectEditorMgr.RedoLimit = 5");
}

TEST_F(Manager, TextUnloadWritesTheLimitsTheReaderReadsBack) {
  Run("ObjectEditorMgr.UndoLimit = 4\nObjectEditorMgr.RedoLimit = 2");
  ValString cmds("");
  EXPECT_EQ(-1, Native().imTextUnload("  ", &cmds));
  // The undo limit has to come first. Read back over limits of 5, a saved pair of 7 and 7 would
  // otherwise have its redo limit refused.
  EXPECT_EQ("  .UndoLimit = 4\n  .RedoLimit = 2\n", cmds.str());
  EXPECT_EQ("-1", BasicValue("ObjectEditorMgr.TextUnload(\"\", \"\")"));
  // Moves the limits away from the saved values, so that the 4 and 2 found afterwards can only
  // come from the text. The lines begin with a dot and therefore need the With block around them.
  Run("ObjectEditorMgr.UndoLimit = 5\nObjectEditorMgr.RedoLimit = 5");
  std::string error;
  ASSERT_TRUE(ReadObjects("Begin Code\nWith ObjectEditorMgr\n" + cmds.str() + "End With\nEnd Code\n", &error))
      << error;
  EXPECT_EQ(4, ObjectEditorMgr::UndoHistory().undoLimit());
  EXPECT_EQ(2, ObjectEditorMgr::UndoHistory().redoLimit());
  Run("ObjectEditorMgr.UndoLimit = 5\nObjectEditorMgr.RedoLimit = 5");
}

}  // namespace
