// The code editor as the store's debugger: Basic run by the store inside the launcher's
// message loop stops at breakpoints, watchpoints and trapped errors; the boxes are
// answered by the test, which continues or stops from inside the nested loop. Animate
// mode, an editor that is closed at a stop (its window gone, or only hidden by its user's
// close), the window's set-up, inspecting values.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codeeditkit.h"
#include "developer/ipropertyeditor.h"
#include "developer/propertyeditor.h"
#include "devkit.h"
#include "parser/ovparse.h"
#include "store/context.h"
#include "store/field.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "testkit/testkit.h"
#include "tool/toolframe.h"

namespace {

using namespace codeeditkit;

// Work's text lines (from 0): 0 the header, 1 and 2 its statements.
const char* kObjects =
    "Type Dbg\n"
    "  Dim Count As Long\n"
    "  Dim z As Long\n"
    "  Sub Work()\n"
    "    Count = Count + 1\n"
    "    Count = Count + 10\n"
    "  End Sub\n"
    "  Sub Loop3()\n"
    "    Dim i As Long\n"
    "    For i = 1 To 3\n"
    "      Count = Count + 1\n"
    "    Next i\n"
    "  End Sub\n"
    "  Function Bad() As Long\n"
    "    Bad = 7 \\ z\n"
    "  End Function\n"
    "End Type\n"
    "Type ReopenEd From ObjectEditor\n"
    "  Dim Heard As String\n"
    "  Sub Edit(obj As Object)\n"
    "    Heard = Heard & \"Edit,\"\n"
    "  End Sub\n"
    "End Type\n";

class CodeEditDebug : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TheApp();
    std::string error;
    ASSERT_TRUE(devkit::ReadObjects(kObjects, &error)) << error;
  }
  void SetUp() override {
    devkit::RunBasic("Dbg.Count = 0");
    devkit::RunBasic("ReopenEd.Heard = \"\"");
    editor_.reset(new Editor);
    EXPECT_TRUE(edit().isAttached());  // the window made last debugs
    dbg_ = ObjectStore::find("Dbg");
    ASSERT_NE(nullptr, dbg_);
  }
  void TearDown() override {
    TheApp().afterPump = nullptr;
    TCodeEdit::SetAnimateDelay(TCodeEdit::kDefaultAnimateDelay);
    editor_.reset();
  }
  TCodeEdit& edit() { return editor_->edit(); }
  Host& host() { return *editor_->host; }
  MethodField* Proc(const char* name) { return dynamic_cast<MethodField*>(dbg_->findField(name)); }
  long Count() { return std::stol(devkit::TextOf(dbg_, "Count")); }
  // Runs Basic inside the launcher's loop; the outcome.
  BasicOutcome Run(const std::string& statements) {
    BasicOutcome out;
    RunInLoop([&] { out = devkit::RunBasic(statements); });
    return out;
  }
  std::vector<std::string> Texts(const char* caption) {
    std::vector<std::string> out;
    for (const testkit::AnsweredBox& b : boxes_.Boxes())
      if (b.caption == caption) out.push_back(b.text);
    return out;
  }

  testkit::BoxAnswerer boxes_;
  std::unique_ptr<Editor> editor_;
  InterObjRep* dbg_ = nullptr;
};

TEST_F(CodeEditDebug, ABreakpointStopsShowsItsLineRepaintsAndContinues) {
  MethodField* work = Proc("Work");
  ASSERT_TRUE(edit().ToggleBreakpoint(work, 1));
  int drawsBefore = 0, drawsInLoop = 0;
  long countAtStop = -1;
  std::string execCells;
  WhenSuspended(edit(), [&] {
    countAtStop = Count();
    EXPECT_EQ(work, edit().SuspendedMethod());
    // A repaint posted now is handled by the nested loop.
    drawsBefore = host().draws;
    edit().Invalidate();
    WhenIdle([&] {
      drawsInLoop = host().draws - drawsBefore;
      // The execution line that holds the breakpoint: the breakpoint's colour before the
      // last leading blank, the next statement's from there.
      DrawRequest r;
      r.text = "  n = 1";
      r.line = 2;
      DrawnLine d = Draw(host(), r);
      for (int i = 0; i < 7; ++i)
        execCells += d.Background(i) == 0x0000FF ? 'B' : d.Background(i) == 0x008000 ? 'E' : '?';
      edit().cont();
    });
  });
  BasicOutcome out = Run("Dbg.Work");
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ(0, countAtStop) << "stopped before the first statement";
  EXPECT_EQ(11, Count());
  EXPECT_GT(drawsInLoop, 0);
  EXPECT_EQ("BEEEEEE", execCells);
  EXPECT_EQ(std::vector<std::string>{"Breakpoint at line 2"}, Texts("Execution suspended."));
  for (const testkit::AnsweredBox& b : boxes_.Boxes())
    if (b.caption == "Execution suspended.") {
      EXPECT_EQ(IDOK, b.answer);
    }
  ASSERT_FALSE(host().shownPoints.empty());
  EXPECT_EQ("Dbg.Work:1", host().shownPoints[0]);
  EXPECT_EQ(1, host().ended);
  EXPECT_FALSE(edit().isSuspended());
  EXPECT_EQ(0, ExecutionStack::activeFrames());
}

TEST_F(CodeEditDebug, ConditionsAndWatchpointsSayWhatStopped) {
  MethodField* work = Proc("Work");
  BreakPoint* bp = edit().addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, work, 1));
  ASSERT_NE(nullptr, bp);
  ASSERT_TRUE(
      edit().replaceBreakpoint(bp, bp->setCondition(ParserGetEvalableExpression("Count > 0"), "Count > 0")));
  WhenSuspended(edit(), [&] { edit().cont(); });
  EXPECT_TRUE(Run("Dbg.Work").ok);
  EXPECT_EQ(std::vector<std::string>{"Breakpoint at line 3\n\n condition: 'Count > 0'"},
            Texts("Execution suspended."));
  ASSERT_TRUE(edit().removeBreakpoint(work, 1));

  // A watchpoint stops at the statement after the one that made it true.
  ASSERT_NE(nullptr, edit().AddWatchpoint("Count = 12", work));
  EXPECT_EQ(nullptr, edit().AddWatchpoint("", work)) << "an empty condition adds nothing";
  std::string cells;
  WhenSuspended(edit(), [&] {
    DrawRequest r;
    r.text = "    Count = Count + 10";
    r.line = 3;
    DrawnLine d = Draw(host(), r);
    cells = d.Background(0) == 0x008000 ? "next statement" : "other";
    edit().cont();
  });
  EXPECT_TRUE(Run("Dbg.Work").ok);
  EXPECT_EQ("next statement", cells);
  std::vector<std::string> texts = Texts("Execution suspended.");
  ASSERT_EQ(2u, texts.size());
  EXPECT_EQ("Watchpoint condition: 'Count = 12' reached.", texts[1]);
  WatchPointIterator it(edit());
  while (WatchPoint* wp = it()) edit().removeWatchpoint(wp);
}

TEST_F(CodeEditDebug, StopEndsTheRunAndUnwinds) {
  ASSERT_TRUE(edit().ToggleBreakpoint(Proc("Work"), 2));
  WhenSuspended(edit(), [&] {
    edit().RequestStop();
    edit().cont();
  });
  BasicOutcome out = Run("Dbg.Work");
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(1, Count()) << "the first statement ran, the second did not";
  EXPECT_FALSE(edit().StopRequested());
  EXPECT_FALSE(edit().isSuspended());
  EXPECT_EQ(0, ExecutionStack::activeFrames());
  EXPECT_EQ(1, host().ended);
}

TEST_F(CodeEditDebug, ATrappedErrorIsShownAndGoesOnWhenContinued) {
  edit().trapInterpretiveExceptions(1);
  WhenSuspended(edit(), [&] { edit().cont(); });
  BasicOutcome out = Run("Dbg.Bad");
  edit().trapInterpretiveExceptions(0);
  EXPECT_FALSE(out.ok);
  std::vector<std::string> texts = Texts("Exception Trapped");
  ASSERT_EQ(1u, texts.size());
  const std::string tail = "\n\n Hit 'Play' to continue\n Hit 'Stop' to terminate";
  ASSERT_GT(texts[0].size(), tail.size());
  EXPECT_EQ(tail, texts[0].substr(texts[0].size() - tail.size()));
  EXPECT_TRUE(Texts("Execution suspended.").empty()) << "no stop point: no reason box";
}

TEST_F(CodeEditDebug, AnimatePausesEachStatementWithoutBoxesButAtBreakpoints) {
  TCodeEdit::SetAnimateDelay(25);
  edit().setAnimate(true);
  DWORD start = GetTickCount();
  EXPECT_TRUE(Run("Dbg.Loop3").ok);
  DWORD took = GetTickCount() - start;
  EXPECT_EQ(3, Count());
  EXPECT_TRUE(boxes_.Boxes().empty());
  EXPECT_GE(took, 4u * 25u) << "a pause at each statement";
  EXPECT_GE(host().shownPoints.size(), 4u);

  // A breakpoint in the loop still shows its box each time; nothing waits.
  ASSERT_TRUE(edit().ToggleBreakpoint(Proc("Loop3"), 3));
  EXPECT_TRUE(Run("Dbg.Loop3").ok);
  edit().setAnimate(false);
  EXPECT_EQ(6, Count());
  EXPECT_EQ(std::vector<std::string>(3, "Breakpoint at line 4"), Texts("Execution suspended."));
}

TEST_F(CodeEditDebug, AStopWithTheEditorClosedReopensItOrEnds) {
  // The editor's window goes; the manager's "Edit" reaches the Basic editor, and the
  // method editor (here: the pump) opens the window again.
  editor_->frame->Destroy();
  ASSERT_EQ(nullptr, edit().HWindow);
  ASSERT_TRUE(edit().ToggleBreakpoint(Proc("Work"), 1));
  InterObjRep* reopen = ObjectStore::find("ReopenEd");
  TheApp().afterPump = [&] {
    if (devkit::TextOf(reopen, "Heard") == "Edit,") editor_->Open();
  };
  WhenSuspended(edit(), [&] { edit().cont(); });
  BasicOutcome out = Run("Dbg.Work");
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_NE(nullptr, edit().HWindow);
  EXPECT_EQ(std::vector<std::string>{"Breakpoint at line 2"}, Texts("Execution suspended."));
  EXPECT_EQ(11, Count());

  // Nothing opens it: the run ends at the stop, without a box.
  editor_->frame->Destroy();
  devkit::RunBasic("ReopenEd.Heard = \"\"");
  TheApp().afterPump = nullptr;
  out = Run("Dbg.Work");
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(11, Count());
  EXPECT_EQ(1u, Texts("Execution suspended.").size());
  EXPECT_EQ("Edit,", devkit::TextOf(reopen, "Heard"));
  EXPECT_EQ(0, ExecutionStack::activeFrames());
}

// The user's close of a frame that only hides (the method editor's tool frame): the frame
// keeps its handle, so a stop shows it again, the code editor focused on the stopped line.
TEST_F(CodeEditDebug, AStopAfterTheUsersCloseShowsTheHiddenFrameFocused) {
  Host* host = new Host(nullptr);  // the frame's client: it goes with the frame
  std::unique_ptr<TToolFrame> frame(new TToolFrame(nullptr, "Closed code editor", host, true));
  frame->Create();
  frame->ShowWindow(SW_SHOWNORMAL);
  TCodeEdit& closed = *host->edit;
  ASSERT_TRUE(closed.isAttached());  // the window made last debugs
  // The stop points came with the attachment: what earlier tests left goes first.
  ClearStopPoints(closed);
  ASSERT_TRUE(closed.ToggleBreakpoint(Proc("Work"), 1));
  frame->SendMessage(WM_CLOSE);  // the user's close
  ASSERT_NE(nullptr, frame->HWindow);
  ASSERT_FALSE(frame->IsWindowVisible());
  bool visible = false, focused = false;
  WhenSuspended(closed, [&] {
    visible = frame->IsWindowVisible() != FALSE;
    focused = ::GetFocus() == closed.HWindow;
    closed.cont();
  });
  BasicOutcome out = Run("Dbg.Work");
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_TRUE(visible);
  EXPECT_TRUE(focused);
  ASSERT_FALSE(host->shownPoints.empty());
  EXPECT_EQ("Dbg.Work:1", host->shownPoints[0]);
  EXPECT_EQ(std::vector<std::string>{"Breakpoint at line 2"}, Texts("Execution suspended."));
  EXPECT_EQ(11, Count());
  EXPECT_EQ(0, ExecutionStack::activeFrames());
  ClearStopPoints(closed);
  frame.reset();
  EXPECT_TRUE(edit().isAttached());  // the newest code editor left takes over
}

TEST_F(CodeEditDebug, TheWindowsSetUpLinesAndChanges) {
  EXPECT_EQ(TCodeEdit::kStyleBits, edit().Attr.Style & TCodeEdit::kStyleBits);
  LOGFONTA lf = {};
  HFONT font = HFONT(edit().SendMessage(WM_GETFONT));
  ASSERT_NE(nullptr, font);
  GetObjectA(font, sizeof lf, &lf);
  EXPECT_STREQ("Fixedsys", lf.lfFaceName);
  EXPECT_EQ(16, lf.lfHeight);
  EXPECT_EQ(400, lf.lfWeight);
  EXPECT_EQ(2, int(edit().SendMessage(KE_GET_OPTION, 0, LPARAM("TabIncrement"))));
  EXPECT_EQ(1, int(edit().SendMessage(KE_GET_OPTION, 0, LPARAM("GoFreeSpace"))));
  edit().SetWindowText("Sub A()\r\n  x = 1\r\n  x = 2\r\nEnd Sub");
  edit().GoToLine(2, false);
  long s = 0, e = 0;
  edit().GetSelection(s, e);
  EXPECT_EQ(2, edit().GetLineFromPos(s));
  int changed = host().changed;
  edit().SendMessage(KE_TYPE_CHAR, 'y', 0);
  EXPECT_NE(std::string::npos, edit().GetWindowText().find('y'));
  EXPECT_GT(host().changed, changed) << "typing tells the method editor";
  // The real control asks the host to draw its lines.
  host().draws = 0;
  edit().Invalidate();
  edit().UpdateWindow();
  EXPECT_GE(host().draws, 4);
}

TEST_F(CodeEditDebug, InspectShowsValuesOrHandsObjectsToThePropertyEditor) {
  Context here(dbg_);
  devkit::RunBasic("Dbg.Count = 2");
  edit().Inspect("Count + 1", &here);
  edit().Inspect("", &here);
  edit().Inspect("Count \\ z", &here);
  edit().Inspect("Count +", &here);
  std::vector<std::string> texts = Texts("Inspect results");
  ASSERT_EQ(4u, texts.size());
  EXPECT_EQ("\"Count + 1\" = 3", texts[0]);
  EXPECT_EQ("Expression invalid.", texts[1]);
  EXPECT_EQ("\"Count \\ z\" = <not available>", texts[2]);
  EXPECT_FALSE(texts[3].empty()) << "the parser's message";
  EXPECT_EQ(2, Count()) << "nothing changed";

  // An object goes to the published "PropertyEditor" (found by name), which shows it.
  size_t boxes = boxes_.Boxes().size();
  edit().Inspect("Me", &here);
  EXPECT_EQ(boxes, boxes_.Boxes().size());
  IPropertyEditor* sheet = IPropertyEditor::Native(ObjectStore::find("PropertyEditor"));
  ASSERT_NE(nullptr, sheet);
  ASSERT_NE(nullptr, sheet->Window());
  EXPECT_EQ(ObjectStore::find("Dbg"), sheet->Window()->Target());
  EXPECT_EQ(-1, sheet->pdGetVisible());
  sheet->imHide();
}

}  // namespace
