// "RecordSet" over the test-only database of fakerecordset.dll, on hidden forms whose
// Basic handlers record what happens into the form's Trace: Validate and Reposition
// around the moves, the bound windows' Update and UpdateDataSource, the source's row
// writes and moves ("<write>", "<row n>", "<read>"), a failing write, the group of
// bound windows, destruction, the stream block and copies.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "formkit.h"
#include "guiobjects1/idatacontrol.h"
#include "guiobjects1/iwbutton.h"
#include "store/groups.h"
#include "store/valstring.h"

namespace {

using namespace formkit;

HMODULE Fake() {
  static HMODULE h = [] {
    TestApp();
    ObjectStore::PublishObjectDLL("fakerecordset");
    return GetModuleHandleA("fakerecordset.dll");
  }();
  return h;
}

template <class F>
F Hook(const char* name) {
  F f = reinterpret_cast<F>(GetProcAddress(Fake(), name));
  EXPECT_NE(nullptr, (void*)f) << name;
  return f;
}

// The rows "NAME;CITY" Ann/Oslo, Bob/Rome, Cy/Lima, the first one current.
void FillPeople(InterObjRep* set) {
  Hook<void (*)(InterObjRep*, int)>("fakeRows")(set, 3);
  auto setField = Hook<void (*)(InterObjRep*, const char*, const char*)>("fakeSetField");
  IDataControl* dc = DataControlOf(set);
  const char* rows[3][2] = {{"Ann", "Oslo"}, {"Bob", "Rome"}, {"Cy", "Lima"}};
  for (long r = 2; r >= 0; --r) {
    dc->pdSetCurrentRecordNumber(r);
    setField(set, "NAME", rows[r][0]);
    setField(set, "CITY", rows[r][1]);
  }
}
std::string Field(InterObjRep* set, const char* name) {
  return Hook<const char* (*)(InterObjRep*, const char*)>("fakeField")(set, name);
}
int RowWrites(InterObjRep* set) { return Hook<int (*)(InterObjRep*)>("fakeRowWrites")(set); }
int Bound(InterObjRep* set) { return Hook<int (*)(InterObjRep*)>("fakeBound")(set); }
void FailWrites(InterObjRep* set, bool on) { Hook<void (*)(InterObjRep*, int)>("fakeFailWrites")(set, on); }
void TraceInto(InterObjRep* holder) {
  Hook<void (*)(InterObjRep*, const char*)>("fakeTraceInto")(holder, holder ? "Trace" : nullptr);
}

// A form with the record set RS and the buttons A and B, every handler recording into
// Trace. NewState (when not 0) is what Validate leaves in state, once; ForceSave 1
// leaves save 0, 2 leaves it -1. Boom 1 makes Validate throw, 2 UpdateDataSource.
// Bind(fa, fb) binds A and B to those fields of RS.
const char* kBody =
    "  Dim Trace As String\n"
    "  Dim NewState As Long\n"
    "  Dim ForceSave As Long\n"
    "  Dim Boom As Long\n"
    "  Type RS From RecordSet\n  End Type\n"
    "  Type A From Button\n  End Type\n"
    "  Type B From Button\n  End Type\n"
    "  Sub RS_Validate(state As Long, save As Long)\n"
    "    Trace = Trace & \"V(\" & state & \",\" & save & \")\"\n"
    "    If Boom = 1 Then Throw Oops\n"
    "    If NewState <> 0 Then\n"
    "      state = NewState\n"
    "      NewState = 0\n"
    "    End If\n"
    "    If ForceSave = 1 Then save = 0\n"
    "    If ForceSave = 2 Then save = -1\n"
    "  End Sub\n"
    "  Sub RS_Reposition()\n    Trace = Trace & \"R\"\n  End Sub\n"
    "  Sub A_Update(ByVal value As String)\n"
    "    Trace = Trace & \"Ua[\" & value & \"]\"\n    A.Caption = value\n  End Sub\n"
    "  Sub A_UpdateDataSource(value As String)\n"
    "    Trace = Trace & \"Sa\"\n    If Boom = 2 Then Throw Oops\n    value = A.Caption\n  End Sub\n"
    "  Sub B_Update(ByVal value As String)\n"
    "    Trace = Trace & \"Ub[\" & value & \"]\"\n    B.Caption = value\n  End Sub\n"
    "  Sub B_UpdateDataSource(value As String)\n"
    "    Trace = Trace & \"Sb\"\n    value = B.Caption\n  End Sub\n"
    "  Sub Bind(ByVal fa As String, ByVal fb As String)\n"
    "    A.DataField = fa\n    B.DataField = fb\n"
    "    Set A.DataSource = RS\n    Set B.DataSource = RS\n"
    "  End Sub\n"
    "  Function TryMove() As String\n"
    "    Try\n"
    "      RS.MoveNext\n"
    "      TryMove = \"moved\"\n"
    "    Catch DatabaseError(text As String)\n"
    "      TryMove = \"caught: \" & text\n"
    "    End Try\n"
    "  End Function\n";

struct SetForm {
  explicit SetForm(const std::string& name, bool bind = true) : name(name) {
    Fake();
    form = MakeForm(name, kBody);
    EXPECT_NE(nullptr, form);
    set = form->storeObj()->findEmbed("RS");
    FillPeople(set);
    if (bind) RunBasic(name + ".Bind(\"NAME\", \"CITY\")");
    TraceInto(form->storeObj());
    Clear();
  }
  ~SetForm() {
    TraceInto(nullptr);
    RunBasic(name + ".RS.CurrentRecordNumber = 0");
  }
  void Clear() { RunBasic(name + ".Trace = \"\""); }
  std::string Trace() { return Log("Trace"); }
  std::string Log(const char* member) { return TextOf(form->storeObj()->evalIMember(member, nullptr)); }
  IWButton* button(const char* b) { return Embedded<IWButton>(form, b); }
  std::string caption(const char* b) { return ValString(button(b)->pdGetCaption()).str(); }
  long row() { return DataControlOf(set)->pdGetCurrentRecordNumber(); }

  std::string name;
  IWForm* form = nullptr;
  InterObjRep* set = nullptr;
};

TEST(RecordSet, FollowsTheRowsWithTwoBoundWindows) {
  SetForm f("Follow");
  EXPECT_EQ("Ann", f.caption("A"));
  EXPECT_EQ("Oslo", f.caption("B"));
  struct Step {
    const char* move;
    const char* name;
    const char* city;
  } steps[] = {{"MoveNext", "Bob", "Rome"}, {"MoveLast", "Cy", "Lima"}, {"MovePrev", "Bob", "Rome"},
               {"MoveFirst", "Ann", "Oslo"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.move);
    RunBasic("Follow.RS." + std::string(s.move));
    EXPECT_EQ(s.name, f.caption("A"));
    EXPECT_EQ(s.city, f.caption("B"));
  }
  // The moves answer the current-record Dynaset.
  EXPECT_EQ("Rome", RunBasicValue("Follow.RS.MoveNext().Fields(\"CITY\").Value()", "String"));
  EXPECT_EQ("Ann", RunBasicValue("Follow.RS.MoveFirst().Fields(\"NAME\").Value()", "String"));
}

TEST(RecordSet, TheOrderOfEventsAroundAMove) {
  {
    SetForm f("Unbound", false);
    RunBasic("Unbound.RS.MoveNext");
    EXPECT_EQ("V(3,0)<row 1>R", f.Trace());
  }
  SetForm f("Dirty");
  RunBasic("Dirty.A.Caption = \"Anna\"\nDirty.A.DataChanged = True");
  RunBasic("Dirty.RS.MoveNext");
  EXPECT_EQ("V(3,-1)Sa<write><row 1>Ua[Bob]Ub[Rome]R", f.Trace());
  EXPECT_EQ(0, f.button("A")->pdGetDataChanged());
  RunBasic("Dirty.RS.MoveFirst");
  EXPECT_EQ("Anna", Field(f.set, "NAME"));  // the edit reached the row before the move
  EXPECT_EQ("Anna", f.caption("A"));
}

// Setting CurrentRecordNumber (a click in a list) is a move like the others: "Validate"
// with state 9 first, so that an edited window is written into the row it was typed in,
// whether the move goes to another row or to the row already current, and a handler can
// refuse the move.
TEST(RecordSet, CurrentRecordNumberIsValidatedAsAMove) {
  SetForm f("ByNumber");
  RunBasic("ByNumber.A.Caption = \"Anna\"\nByNumber.A.DataChanged = True\n"
           "ByNumber.RS.CurrentRecordNumber = 2");
  EXPECT_EQ("V(9,-1)Sa<write><row 2>Ua[Cy]Ub[Lima]R", f.Trace());
  EXPECT_EQ(2, f.row());
  f.Clear();
  RunBasic("ByNumber.B.Caption = \"Lund\"\nByNumber.B.DataChanged = True\n"
           "ByNumber.RS.CurrentRecordNumber = 2");
  EXPECT_EQ("V(9,-1)Sb<write><row 2>Ua[Cy]Ub[Lund]R", f.Trace());
  EXPECT_EQ(0, f.button("B")->pdGetDataChanged());
  f.Clear();
  RunBasic("ByNumber.A.Caption = \"Cyd\"\nByNumber.A.DataChanged = True\nByNumber.NewState = 99\n"
           "ByNumber.RS.CurrentRecordNumber = 1");
  EXPECT_EQ("V(9,-1)", f.Trace());
  EXPECT_EQ(2, f.row());
  EXPECT_EQ(-1, f.button("A")->pdGetDataChanged());
  EXPECT_EQ("Cy", Field(f.set, "NAME"));
  RunBasic("ByNumber.A.DataChanged = False\nByNumber.RS.CurrentRecordNumber = 0");
  EXPECT_EQ("Anna", Field(f.set, "NAME"));
}

TEST(RecordSet, ValidateAnswers) {
  struct Case {
    const char* what;
    long newState;
    long forceSave;
    bool dirty;
    const char* trace;
    long row;    // afterwards, from row 1
    int writes;  // rows written
  } cases[] = {
      {"state 1: the first row instead", 1, 0, false, "V(3,0)V(1,0)<row 0>Ua[Ann]Ub[Oslo]R", 0, 0},
      {"state 4: the last row instead", 4, 0, false, "V(3,0)V(4,0)<row 2>Ua[Cy]Ub[Lima]R", 2, 0},
      {"state 5: nothing", 5, 0, false, "V(3,0)", 1, 0},
      {"state 7: nothing", 7, 0, false, "V(3,0)", 1, 0},
      {"state 99: nothing", 99, 0, false, "V(3,0)", 1, 0},
      {"save 0 with an edit: not written", 0, 1, true, "V(3,-1)<row 2>Ua[Cy]Ub[Lima]R", 2, 0},
      {"save -1 without edit: written", 0, 2, false, "V(3,0)<write><row 2>Ua[Cy]Ub[Lima]R", 2, 1},
  };
  SetForm f("Answers");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunBasic("Answers.RS.CurrentRecordNumber = 1");
    if (c.dirty) RunBasic("Answers.A.Caption = \"Edited\"\nAnswers.A.DataChanged = True");
    RunBasic("Answers.NewState = " + std::to_string(c.newState) +
             "\nAnswers.ForceSave = " + std::to_string(c.forceSave));
    f.Clear();
    int before = RowWrites(f.set);
    RunBasic("Answers.RS.MoveNext");
    RunBasic("Answers.NewState = 0\nAnswers.ForceSave = 0");
    EXPECT_EQ(c.trace, f.Trace());
    EXPECT_EQ(c.row, f.row());
    EXPECT_EQ(c.writes, RowWrites(f.set) - before);
    RunBasic("Answers.A.DataChanged = False");
  }
  RunBasic("Answers.RS.CurrentRecordNumber = 1");
  EXPECT_EQ("Bob", Field(f.set, "NAME"));  // the refused edit never reached the row
}

TEST(RecordSet, AFailingWriteReachesBasicAndKeepsTheEdit) {
  SetForm f("Failing");
  FailWrites(f.set, true);
  RunBasic("Failing.A.Caption = \"Anm\"\nFailing.A.DataChanged = True");
  EXPECT_EQ("caught: Database error: The row could not be written: the test says no.",
            RunBasicValue("Failing.TryMove()", "String"));
  EXPECT_EQ("V(3,-1)Sa<write failed>", f.Trace());
  EXPECT_EQ(0, f.row());
  EXPECT_EQ("Anm", f.caption("A"));
  EXPECT_EQ(-1, f.button("A")->pdGetDataChanged());
  // Corrected and written once the source takes writes again.
  FailWrites(f.set, false);
  RunBasic("Failing.A.Caption = \"Anna\"");
  f.Clear();
  EXPECT_EQ("moved", RunBasicValue("Failing.TryMove()", "String"));
  EXPECT_EQ("V(3,-1)Sa<write><row 1>Ua[Bob]Ub[Rome]R", f.Trace());
  // Update from Basic reports the failure too.
  FailWrites(f.set, true);
  RunBasic("Failing.A.Caption = \"Bobby\"\nFailing.A.DataChanged = True");
  BasicOutcome out = BasicRunner::RunStatements("Failing.RS.Update");
  EXPECT_FALSE(out.ok);
  EXPECT_NE(std::string::npos, out.error.find("the test says no")) << out.error;
  EXPECT_EQ(-1, f.button("A")->pdGetDataChanged());
  FailWrites(f.set, false);
  RunBasic("Failing.A.DataChanged = False");
}

// An error raised by a handler stops the operation where it was raised: no write, no
// move, the edit still marked.
TEST(RecordSet, AHandlersErrorStopsTheOperation) {
  SetForm f("Raising");
  for (int boom : {1, 2}) {
    SCOPED_TRACE(boom);
    RunBasic("Raising.A.Caption = \"Edited\"\nRaising.A.DataChanged = True\nRaising.Boom = " +
             std::to_string(boom));
    f.Clear();
    int before = RowWrites(f.set);
    BasicOutcome out = BasicRunner::RunStatements("Raising.RS.MoveNext");
    RunBasic("Raising.Boom = 0");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(boom == 1 ? "V(3,-1)" : "V(3,-1)Sa", f.Trace());
    EXPECT_EQ(0, f.row());
    EXPECT_EQ(before, RowWrites(f.set));
    EXPECT_EQ("Ann", Field(f.set, "NAME"));
    EXPECT_EQ(-1, f.button("A")->pdGetDataChanged());
  }
  RunBasic("Raising.A.DataChanged = False");
}

// Refresh shows the rows read again, so that the next edit goes into the row shown.
TEST(RecordSet, RefreshAndRebindingResynchronise) {
  SetForm f("Reread");
  RunBasic("Reread.RS.MoveNext");
  f.Clear();
  RunBasic("Reread.RS.Refresh");
  EXPECT_EQ("<read><row 0>Ua[Ann]Ub[Oslo]", f.Trace());
  EXPECT_EQ("Ann", f.caption("A"));
  f.Clear();
  // Reading the rows anew leaves the current row: validated as a move (nothing edited).
  RunBasic("Reread.RS.RecordSource = \"people\"");
  EXPECT_EQ("V(10,0)<read><row 0>Ua[Ann]Ub[Oslo]", f.Trace());
  f.Clear();
  RunBasic("Dim db As Object\nSet db = Reread.RS.Database\nSet Reread.RS.Database = Nothing\n"
           "Set Reread.RS.Database = db");
  EXPECT_EQ("V(10,0)<read><row 0>Ua[Ann]Ub[Oslo]", f.Trace());
}

// A new RecordSource, Database or Connect reads the rows anew: the current row is left
// as by a move, "Validate" with state 10 first, so that an edited window is written into
// the row it was typed in (a detail set whose RecordSource its master's Reposition sets)
// and a handler can refuse; refused, the set keeps its rows and the window its edit.
TEST(RecordSet, ANewRecordSourceIsValidatedAsLeavingTheRow) {
  struct Case {
    const char* what;
    const char* set;  // the Basic line, "<set>" standing for the record set
    long newState;
    const char* trace;
    const char* name;  // the first row's NAME afterwards
    long changed;      // window A's DataChanged afterwards
  } cases[] = {
      {"RecordSource", "<set>.RecordSource = \"people\"", 0, "V(10,-1)Sa<write><read><row 0>Ua[Anna]Ub[Oslo]",
       "Anna", 0},
      {"Database", "Dim db As Object\nSet db = <set>.Database\nSet <set>.Database = Nothing\nSet <set>.Database = db",
       0, "V(10,-1)Sa<write><read><row 0>Ua[Anna]Ub[Oslo]", "Anna", 0},
      {"RecordSource refused", "<set>.RecordSource = \"people\"", 99, "V(10,-1)", "Ann", -1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string form = "NewRows" + std::to_string(++n);
    SetForm f(form);
    RunBasic(form + ".A.Caption = \"Anna\"\n" + form + ".A.DataChanged = True\n" + form +
             ".NewState = " + std::to_string(c.newState));
    f.Clear();
    std::string line = c.set;
    for (size_t at; (at = line.find("<set>")) != std::string::npos;) line.replace(at, 5, form + ".RS");
    RunBasic(line);
    EXPECT_EQ(c.trace, f.Trace());
    EXPECT_EQ(c.name, Field(f.set, "NAME"));
    EXPECT_EQ(c.changed, f.button("A")->pdGetDataChanged());
    RunBasic(form + ".NewState = 0\n" + form + ".A.DataChanged = False");
  }
}

// Delete writes no edit, whatever Validate's save says, and shows the row that took the
// deleted one's place; the next edit lands there.
TEST(RecordSet, DeleteUpdatesTheWindows) {
  SetForm f("Deleting");
  RunBasic("Deleting.A.Caption = \"Anna\"\nDeleting.A.DataChanged = True");
  int before = RowWrites(f.set);
  RunBasic("Deleting.RS.Delete");
  EXPECT_EQ("V(7,-1)<delete 0>Ua[Bob]Ub[Rome]R", f.Trace());
  EXPECT_EQ(before, RowWrites(f.set));
  EXPECT_EQ(0, f.row());
  EXPECT_EQ(0, f.button("A")->pdGetDataChanged());
  EXPECT_EQ("Bob", f.caption("A"));
  RunBasic("Deleting.B.Caption = \"Bath\"\nDeleting.B.DataChanged = True\nDeleting.RS.Update");
  EXPECT_EQ("Bob", Field(f.set, "NAME"));
  EXPECT_EQ("Bath", Field(f.set, "CITY"));
  // The walk's MoveNext shows that row's successor, not the one after it.
  RunBasic("Deleting.RS.Delete");
  f.Clear();
  RunBasic("Deleting.RS.MoveNext");
  EXPECT_EQ("V(3,0)<row 0>Ua[Cy]Ub[Lima]R", f.Trace());
  // A Validate that changes state 7 cancels the Delete.
  f.Clear();
  RunBasic("Deleting.NewState = 99\nDeleting.RS.Delete");
  EXPECT_EQ("V(7,0)", f.Trace());
  EXPECT_EQ("Cy", Field(f.set, "NAME"));
}

// Past the last row an edit has no row to go into: Update refuses it and keeps it, and a
// move from there writes nothing.
TEST(RecordSet, AnEditWithNoCurrentRowIsRefused) {
  SetForm f("NoRow");
  RunBasic("NoRow.RS.MoveLast\nNoRow.RS.MoveNext");
  RunBasic("NoRow.A.Caption = \"Dora\"\nNoRow.A.DataChanged = True");
  int before = RowWrites(f.set);
  BasicOutcome out = BasicRunner::RunStatements("NoRow.RS.Update");
  EXPECT_FALSE(out.ok);
  EXPECT_NE(std::string::npos, out.error.find("There is no current row.")) << out.error;
  EXPECT_EQ("Dora", f.caption("A"));
  EXPECT_EQ(-1, f.button("A")->pdGetDataChanged());
  f.Clear();
  RunBasic("NoRow.RS.MovePrev");
  EXPECT_EQ("V(2,-1)<row 2>Ua[Cy]Ub[Lima]R", f.Trace());
  EXPECT_EQ(before, RowWrites(f.set));
  EXPECT_EQ("Cy", Field(f.set, "NAME"));
}

// The windows' "Update" hands its text by reference: a handler declared so runs, and
// what it does to the text stays in the window's side.
TEST(RecordSet, UpdateHandlersByReferenceRun) {
  Fake();
  IWForm* form = MakeForm("ByRef",
                          "  Dim Seen As String\n"
                          "  Type RS From RecordSet\n  End Type\n"
                          "  Type A From Button\n  End Type\n"
                          "  Sub A_Update(value As String)\n"
                          "    Seen = Seen & \"[\" & value & \"]\"\n    value = \"changed\"\n  End Sub\n");
  ASSERT_NE(nullptr, form);
  InterObjRep* set = form->storeObj()->findEmbed("RS");
  FillPeople(set);
  RunBasic("ByRef.A.DataField = \"NAME\"\nSet ByRef.A.DataSource = ByRef.RS\nByRef.RS.MoveNext");
  EXPECT_EQ("[Ann][Bob]", TextOf(form->storeObj()->evalIMember("Seen", nullptr)));
  EXPECT_EQ("Bob", Field(set, "NAME"));
}

TEST(RecordSet, BindingCases) {
  SetForm f("Cases", false);
  EXPECT_EQ(nullptr, DataControlOf(f.set)->pdGetControls());
  // Two windows on one field both get Update.
  RunBasic("Cases.Bind(\"NAME\", \"NAME\")");
  EXPECT_EQ("Ua[Ann]Ub[Ann]", f.Trace());
  EXPECT_EQ("2", RunBasicValue("Cases.RS.Controls.Count"));
  EXPECT_EQ("Ann", RunBasicValue("Cases.RS.Controls.Item(0).Caption", "String"));
  EXPECT_EQ(f.form->storeObj()->findEmbed("A"), iGroup::Native(DataControlOf(f.set)->pdGetControls())->imItem(0));
  f.Clear();
  RunBasic("Cases.RS.MoveNext");
  EXPECT_EQ("V(3,0)<row 1>Ua[Bob]Ub[Bob]R", f.Trace());
  // A field name that names no field: said once, when it is set; the window stays
  // bound and is told nothing on the moves.
  BasicOutcome named = BasicRunner::RunStatements("Cases.B.DataField = \"NOSUCH\"");
  EXPECT_FALSE(named.ok);
  EXPECT_NE(std::string::npos, named.error.find("NOSUCH")) << named.error;
  f.Clear();
  RunBasic("Cases.RS.MoveNext");
  EXPECT_EQ("V(3,0)<row 2>Ua[Cy]R", f.Trace());
  EXPECT_EQ(2, Bound(f.set));
  RunBasic("Set Cases.A.DataSource = Nothing");
  EXPECT_EQ("1", RunBasicValue("Cases.RS.Controls.Count"));
  EXPECT_EQ(f.form->storeObj()->findEmbed("B"), iGroup::Native(DataControlOf(f.set)->pdGetControls())->imItem(0));
  RunBasic("Set Cases.B.DataSource = Nothing");
  EXPECT_EQ(0, Bound(f.set));
}

TEST(RecordSet, BadBindings) {
  SetForm f("Bad", false);
  IDataControl* dc = DataControlOf(f.set);
  // Not a window, and Nothing: ignored.
  dc->addControl(InterObj(f.set));
  dc->addControl(InterObj());
  EXPECT_EQ(0, Bound(f.set));
  // Bound twice through DataSource: listed once.
  RunBasic("Bad.Bind(\"NAME\", \"CITY\")\nSet Bad.A.DataSource = Bad.RS");
  EXPECT_EQ(2, Bound(f.set));
  // 1,000 rounds of binding and unbinding leave the group empty.
  IWButton* a = f.button("A");
  for (int i = 0; i < 1000; ++i) {
    a->pdSetDataSource(f.set);
    a->pdSetDataSource(nullptr);
  }
  RunBasic("Set Bad.B.DataSource = Nothing");
  EXPECT_EQ(0, Bound(f.set));
  // A window destroyed while bound is walked no more, and its entry goes.
  InterObjRep* w = NewWindow("BadLoose");
  IWWindow::Native(w)->pdSetDataField("NAME");
  IWWindow::Native(w)->pdSetDataSource(f.set);
  EXPECT_EQ(1, Bound(f.set));
  w->Destroy();
  f.Clear();
  RunBasic("Bad.RS.MoveNext");
  EXPECT_EQ("V(3,0)<row 1>R", f.Trace());
  EXPECT_EQ(0, Bound(f.set));
  // Something that is no window, handed to the group from Basic: refused naming
  // Controls, nothing added; the moves go on as before.
  RunBasic("Bad.Bind(\"NAME\", \"CITY\")");
  for (const char* what : {"Bad.RS", "Nothing", "Bad.RS.Controls"}) {
    SCOPED_TRACE(what);
    BasicOutcome refused = BasicRunner::RunStatements(std::string("Bad.RS.Controls.Add ") + what);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(std::string::npos, refused.error.find("Controls.Add")) << refused.error;
    EXPECT_EQ(2, Bound(f.set));
  }
  f.Clear();
  BasicOutcome out = BasicRunner::RunStatements("Bad.RS.MoveNext");
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ("V(3,0)<row 2>Ua[Cy]Ub[Lima]R", f.Trace());
  EXPECT_EQ(2, Bound(f.set));
  // A window added through Basic is walked like one bound through DataSource.
  InterObjRep* extra = NewWindow("BadExtra");
  IWWindow::Native(extra)->pdSetDataField("NAME");
  RunBasic("Bad.RS.Controls.Add BadExtra");
  EXPECT_EQ(3, Bound(f.set));
  // A group holding a non-window that did not come through Add (a stored group, say):
  // walked over and dropped.
  iGroup::Native(DataControlOf(f.set)->pdGetControls())->add(f.set);
  EXPECT_EQ(4, Bound(f.set));
  f.Clear();
  out = BasicRunner::RunStatements("Bad.RS.MovePrev");
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ("V(2,0)<row 1>Ua[Bob]Ub[Rome]R", f.Trace());
  EXPECT_EQ(3, Bound(f.set));
  iGroup::Native(DataControlOf(f.set)->pdGetControls())->members().clear();
  RunBasic("Set Bad.A.DataSource = Nothing\nSet Bad.B.DataSource = Nothing");
}

// A DataField naming no field of the opened set gives one DatabaseError naming the
// window and the field, when the binding is made; the moves then go on without it.
TEST(RecordSet, ADataFieldNamingNoFieldIsReported) {
  SetForm f("Typo", false);
  BasicOutcome out = BasicRunner::RunStatements("Typo.Bind(\"Nmae\", \"CITY\")");
  EXPECT_FALSE(out.ok);
  EXPECT_NE(std::string::npos, out.error.find("Database error")) << out.error;
  EXPECT_NE(std::string::npos, out.error.find("Typo.A")) << out.error;
  EXPECT_NE(std::string::npos, out.error.find("\"Nmae\"")) << out.error;
  RunBasic("Set Typo.B.DataSource = Typo.RS");
  f.Clear();
  out = BasicRunner::RunStatements("Typo.RS.MoveNext");
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ("V(3,0)<row 1>Ub[Rome]R", f.Trace());
  // Corrected, the window follows the rows.
  RunBasic("Typo.A.DataField = \"NAME\"");
  EXPECT_EQ("Bob", f.caption("A"));
}

TEST(RecordSet, DestroyingTheRecordSetUnbindsEveryWindow) {
  Fake();
  InterObjRep* set = nullptr;
  {
    OpenModuleResource open(TestModule());
    PrimInterObj r(ObjectStore::find("RecordSet"), "Doomed", 0);
    set = r.get();
    FillPeople(set);
    InterObjRep* w1 = NewWindow("DoomedW1");
    InterObjRep* w2 = NewWindow("DoomedW2");
    for (InterObjRep* w : {w1, w2}) {
      IWWindow::Native(w)->pdSetDataField("NAME");
      IWWindow::Native(w)->pdSetDataSource(set);
    }
    EXPECT_EQ(2, Bound(set));
    set->Destroy();
    for (InterObjRep* w : {w1, w2}) {
      EXPECT_EQ(nullptr, IWWindow::Native(w)->pdGetDataSource());
    }
  }
}

TEST(RecordSet, CopiesStartWithoutBoundWindows) {
  SetForm f("Original");
  EXPECT_EQ(2, Bound(f.set));
  OpenModuleResource open(TestModule());
  Faultp<InterObjRep> copy = f.form->storeObj()->copy("OriginalCopy", TestModule());
  ASSERT_TRUE(copy.is());
  InterObjRep* copySet = copy->findEmbed("RS");
  ASSERT_NE(nullptr, copySet);
  ASSERT_NE(f.set, copySet);
  // The copied windows bind to the copy's record set; the original keeps its own.
  EXPECT_EQ(copySet, IWWindow::Native(copy->findEmbed("A"))->pdGetDataSource());
  EXPECT_EQ(2, Bound(copySet));
  EXPECT_EQ(2, Bound(f.set));
  // A record set copied alone has none.
  PrimInterObj alone(f.set, "RSCopy", 1);
  EXPECT_EQ(0, Bound(alone.get()));
  EXPECT_TRUE(DataControlOf(alone.get())->pdGetDatabase() == DataControlOf(f.set)->pdGetDatabase());
  copy->Destroy();
  EXPECT_EQ(2, Bound(f.set));
}

}  // namespace
