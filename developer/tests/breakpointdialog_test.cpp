// The breakpoint editor on the code editor's debugger, driven through its controls from
// inside the test's box answerer: the list and fields, Set with a condition, pass count
// and code that then stop a real run, the checks that refuse bad fields and keep the
// breakpoint as it was (and lose no compiled expression), long conditions whole, the
// flag boxes, Delete.
#include "developer/breakpointdialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "dbgdialogkit.h"
#include "developer/executemodal.h"
#include "store/debugger.h"
#include "parser/ovparse.h"
#include "store/evalable.h"

namespace {

using namespace dbgdialogkit;
using codeeditkit::Editor;
using B = TBreakpointDialog;

// Each test gets its own editor, attached as the debugger, and a box answerer that drives the
// modal dialogs. Tests place a breakpoint in Loop6, open the dialog through Run and then check
// what stands in the debugger.
class BreakpointDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    Load();
    devkit::RunBasic("DbgDlg.Count = 0\nDbgDlg.Hits = 0");
    editor_.reset(new Editor);
    EXPECT_TRUE(edit().isAttached());  // the window made last debugs
  }
  void TearDown() override { editor_.reset(); }
  TCodeEdit& edit() { return editor_->edit(); }
  // The breakpoint on Loop6's "Count = Count + 1".
  BreakPoint* Place() {
    // ToggleBreakpoint takes the text line, findBreakpoint the debugger's line, hence
    // DebuggerLineOf in Standing. A toggle on a line that already has a breakpoint would take it
    // away, so this needs a clear line.
    EXPECT_TRUE(edit().ToggleBreakpoint(Proc("Loop6"), 3));
    return Standing();
  }
  // Looks the breakpoint up afresh and gives null once it is gone. Tests call it again after a
  // change, since another object may then stand in place of the old one.
  BreakPoint* Standing() { return edit().findBreakpoint(Proc("Loop6"), TCodeEdit::DebuggerLineOf(3)); }
  // Runs the dialog; fill drives it, then "Done".
  void Run(std::function<void(HWND)> fill) { Run(boxes_, fill); }
  // ExecuteModal returns only when the dialog closes, so the script is queued first: the answerer
  // calls fill while the dialog is up. What a test wants to check later, fill must copy out, as
  // the controls are gone afterwards.
  void Run(testkit::BoxAnswerer& boxes, std::function<void(HWND)> fill) {
    TBreakpointDialog dialog(nullptr, edit());
    boxes.Script(IDOK, [&](HWND box) {
      fill(box);
      return 0;
    });
    EXPECT_EQ(IDOK, ExecuteModal(dialog));
  }

  testkit::BoxAnswerer boxes_;
  std::unique_ptr<Editor> editor_;
};

TEST_F(BreakpointDialog, NoStopPointsGiveAnEmptyListAndSetAndDeleteOnlyRefill) {
  std::string caption;
  std::vector<std::string> before, after;
  Run([&](HWND box) {
    char text[64] = "";
    ::GetWindowTextA(box, text, sizeof text);
    caption = text;
    before = Lines(box, B::IdList);
    Select(box, B::IdList, 0);
    Press(box, B::IdSet);
    Press(box, B::IdDelete);
    after = Lines(box, B::IdList);
  });
  EXPECT_EQ("Breakpoint editor", caption);
  EXPECT_TRUE(before.empty());
  EXPECT_TRUE(after.empty());
  EXPECT_EQ(nullptr, BreakPointIterator(edit())());
}

TEST_F(BreakpointDialog, ConditionPassCountAndCodeStopARealRun) {
  ASSERT_NE(nullptr, Place());
  std::string passShown, lineShown;
  int selected = -1;
  Run([&](HWND box) {
    selected = Selection(box, B::IdList);
    testkit::SetItemText(box, B::IdCondition, "Count Mod 2 = 0");
    testkit::SetItemText(box, B::IdPassCount, "2");
    testkit::SetItemText(box, B::IdAction, "Hits = Hits + 1");
    Press(box, B::IdSet);
    passShown = testkit::ItemText(box, B::IdPassCount);
    lineShown = Lines(box, B::IdList).at(0);
  });
  EXPECT_EQ(0, selected);
  EXPECT_EQ("     2", passShown) << "filled again as %6d";
  BreakPoint* bp = Standing();
  ASSERT_NE(nullptr, bp);
  EXPECT_EQ(SPK_CONDITIONAL_BREAKPOINT, bp->kind());
  EXPECT_STREQ("Count Mod 2 = 0", bp->conditionText());
  EXPECT_STREQ("Hits = Hits + 1", bp->actionText());
  EXPECT_EQ(2, bp->passCount());
  char description[kStopPointDescriptionSize];
  bp->description(description);
  EXPECT_EQ(description, lineShown);

  // Count before the statement runs: 0..5; the condition holds at 0, 2 and 4, the first
  // two pass: the stop comes at 4, after the code ran once.
  long countAtStop = -1, hitsAtStop = -1;
  int stops = 0;
  std::function<void()> atStop = [&] {
    ++stops;
    countAtStop = Member("Count");
    hitsAtStop = Member("Hits");
    edit().cont();
  };
  // Registered first, because RunInLoop returns only after the whole run, stop included, is over.
  codeeditkit::WhenSuspended(edit(), atStop);
  BasicOutcome out;
  codeeditkit::RunInLoop([&] { out = devkit::RunBasic("DbgDlg.Loop6"); });
  EXPECT_TRUE(out.ok) << out.error;
  // After the stop at 4 only Count = 5 is left, and 5 Mod 2 is 1, so there is no second stop.
  EXPECT_EQ(1, stops);
  EXPECT_EQ(4, countAtStop);
  EXPECT_EQ(1, hitsAtStop);
  EXPECT_EQ(6, Member("Count"));
  // The code ran at the stop only: had it run on the two passed hits too, at 0 and 2, Hits would
  // be 3.
  EXPECT_EQ(1, Member("Hits"));
}

TEST_F(BreakpointDialog, BadFieldsAreRefusedAndChangeNothing) {
  BreakPoint* bp = Place();
  ASSERT_NE(nullptr, bp);
  // The condition and the pass count of 3 differ from those in every case below, so a field taken
  // over by mistake shows.
  ASSERT_TRUE(edit().replaceBreakpoint(bp, bp->setCondition(ParserGetEvalableExpression("Count > 0"), "Count > 0")));
  bp = Standing();
  ASSERT_TRUE(edit().replaceBreakpoint(bp, bp->setPassCount(3)));
  bp = Standing();
  struct Case {
    const char* what;
    const char* condition;
    const char* action;
    const char* passCount;
    const char* caption;  // of the box
    const char* text;     // its text ("" any)
    int focused;          // the box that gets the focus
  };
  // From the second case on, a good condition comes with the bad field, so an expression may
  // already be compiled when Set refuses, and it has to be freed. 99999999999 does not fit a
  // 32-bit count.
  const Case cases[] = {
      {"a syntax error in the condition", "Count >", "", "1", "Parsing Error", "Illegal Expression", B::IdCondition},
      {"a failing action after a good condition", "Count > 1", "Hits = ", "1", "Parsing Error", "",
       B::IdAction},
      {"a negative pass count", "Count > 1", "Hits = 1", "-5", "Pass Count", "", B::IdPassCount},
      {"a pass count past the range", "Count > 1", "", "99999999999", "Pass Count", "", B::IdPassCount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Counted before the dialog exists and compared after it is destroyed, so an expression that
    // Set compiled and did not release shows as a difference.
    long live = EvalableExpr::live();
    bool focused = false;
    testkit::BoxAnswerer boxes;
    Run(boxes, [&](HWND box) {
      testkit::SetItemText(box, B::IdCondition, c.condition);
      testkit::SetItemText(box, B::IdAction, c.action);
      testkit::SetItemText(box, B::IdPassCount, c.passCount);
      ::CheckDlgButton(box, B::IdDisableOnFire, BST_CHECKED);
      // Queued before Set is pressed, because the refusing box is modal and comes up inside Press.
      boxes.Script(IDOK);  // the box that refuses
      Press(box, B::IdSet);
      focused = FocusedAndSelected(box, c.focused);
    });
    std::vector<std::string> texts = Texts(boxes, c.caption);
    ASSERT_EQ(1u, texts.size());
    if (*c.text) {
      EXPECT_EQ(c.text, texts[0]);
    }
    EXPECT_FALSE(texts[0].empty());
    EXPECT_TRUE(focused);
    // Compares the pointer: even an equal copy put in its place would fail.
    EXPECT_EQ(bp, Standing()) << "the same breakpoint stands";
    EXPECT_STREQ("Count > 0", bp->conditionText());
    EXPECT_STREQ("", bp->actionText());
    EXPECT_EQ(3, bp->passCount());
    // IdDisableOnFire was ticked above, so flags applied before the refusal would show here as an
    // extra bit.
    EXPECT_EQ(SPF_ACTIVE, bp->flags());
    EXPECT_EQ(live, EvalableExpr::live()) << "no compiled expression lost";
  }
}

TEST_F(BreakpointDialog, PassCountsAsScannedAndLongConditionsWhole) {
  ASSERT_NE(nullptr, Place());
  // Each term carries the length reached so far, so no two are alike. The text grows 9, 22, 36 and
  // so on to 196 and then 211, the first length of at least 200; c500 goes on from there to 505.
  std::string c200 = "Count = 0";
  while (c200.size() < 200) c200 += " Or Count = " + std::to_string(c200.size());
  std::string c500 = c200;
  while (c500.size() < 500) c500 += " Or Hits = " + std::to_string(c500.size());
  struct Case {
    std::string condition;
    const char* passCount;
    int count;
  };
  // Reading skips leading blanks and stops at the first character that is no digit: "12abc" gives
  // 12, and text without a number gives 0 instead of a refusal.
  const Case cases[] = {
      {"", "abc", 0}, {"", "", 0}, {"", "  7", 7}, {"", "12abc", 12}, {c200, "1", 1}, {c500, "+4", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.passCount) + " / " + std::to_string(c.condition.size()));
    std::string line;
    Run([&](HWND box) {
      testkit::SetItemText(box, B::IdCondition, c.condition.c_str());
      testkit::SetItemText(box, B::IdPassCount, c.passCount);
      Press(box, B::IdSet);
      line = Lines(box, B::IdList).at(0);
    });
    BreakPoint* bp = Standing();
    ASSERT_NE(nullptr, bp);
    EXPECT_EQ(c.condition, bp->conditionText());
    EXPECT_EQ(c.condition.empty() ? SPK_BREAKPOINT : SPK_CONDITIONAL_BREAKPOINT, bp->kind());
    EXPECT_EQ(c.count, bp->passCount());
    // The description has a fixed size, terminator included, so the list line stays below it even
    // for the 505 characters that conditionText keeps whole.
    EXPECT_LT(line.size(), size_t(kStopPointDescriptionSize));
  }
  EXPECT_EQ(6u, boxes_.Boxes().size()) << "no box but the dialogs";
}

TEST_F(BreakpointDialog, FlagBoxesAndDelete) {
  ASSERT_NE(nullptr, Place());
  ASSERT_TRUE(edit().ToggleBreakpoint(Proc("Inner"), 1));
  bool activeShown = false;
  std::vector<std::string> afterDelete;
  Run([&](HWND box) {
    activeShown = Checked(box, B::IdActive);
    ::CheckDlgButton(box, B::IdDeleteOnFire, BST_CHECKED);
    ::CheckDlgButton(box, B::IdDisableOnFire, BST_CHECKED);
    Press(box, B::IdSet);
  });
  EXPECT_TRUE(activeShown);
  BreakPoint* bp = Standing();
  ASSERT_NE(nullptr, bp);
  EXPECT_EQ(SPF_ACTIVE | SPF_DELETE_ON_FIRE | SPF_DISABLE_ON_FIRE, bp->flags());

  // Set leaves the first breakpoint inactive with disable-on-fire, the opposite of the second in
  // both boxes, so stale fields after Delete can't pass for the second's.
  bool fieldsOfSecond = false;
  Run([&](HWND box) {
    ::CheckDlgButton(box, B::IdActive, BST_UNCHECKED);
    ::CheckDlgButton(box, B::IdDeleteOnFire, BST_UNCHECKED);
    Press(box, B::IdSet);
    // Delete the first: the second is listed and shown.
    Select(box, B::IdList, 0);
    Press(box, B::IdDelete);
    afterDelete = Lines(box, B::IdList);
    fieldsOfSecond = Checked(box, B::IdActive) && !Checked(box, B::IdDisableOnFire);
  });
  EXPECT_EQ(nullptr, Standing());
  ASSERT_EQ(1u, afterDelete.size());
  EXPECT_NE(std::string::npos, afterDelete[0].find("Inner")) << afterDelete[0];
  EXPECT_TRUE(fieldsOfSecond);
  edit().removeBreakpoint(Proc("Inner"), 0);
}

}  // namespace
