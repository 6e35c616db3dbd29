// The watchpoint editor on the code editor's debugger, driven through its controls: an
// empty condition refused, conditions and code set in place that then fire in a real run
// where they should (in their procedure, or anywhere), the scope shown and the procedure
// box hidden or shown by the scope buttons, Delete.
#include "developer/watchpointdialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "dbgdialogkit.h"
#include "developer/executemodal.h"
#include "store/debugger.h"
#include "store/evalable.h"
#include "store/value.h"

namespace {

using namespace dbgdialogkit;
using codeeditkit::Editor;
using W = TWatchpointDialog;

class WatchpointDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    Load();
    devkit::RunBasic("DbgDlg.Count = 0\nDbgDlg.Hits = 0\nDbgDlg.Total = 0");
    editor_.reset(new Editor);
    EXPECT_TRUE(edit().isAttached());  // the window made last debugs
    inLoop_ = edit().AddWatchpoint("Count = 100", Proc("Loop6"));
    global_ = edit().AddWatchpoint("Total = 100", nullptr);
    ASSERT_NE(nullptr, inLoop_);
    ASSERT_NE(nullptr, global_);
  }
  void TearDown() override { editor_.reset(); }
  TCodeEdit& edit() { return editor_->edit(); }
  void Run(testkit::BoxAnswerer& boxes, std::function<void(HWND)> fill) {
    TWatchpointDialog dialog(nullptr, edit());
    boxes.Script(IDOK, [&](HWND box) {
      fill(box);
      return 0;
    });
    EXPECT_EQ(IDOK, ExecuteModal(dialog));
  }

  testkit::BoxAnswerer boxes_;
  std::unique_ptr<Editor> editor_;
  WatchPoint* inLoop_ = nullptr;
  WatchPoint* global_ = nullptr;
};

TEST_F(WatchpointDialog, AnEmptyConditionIsRefused) {
  long live = EvalableExpr::live();
  bool focused = false;
  Run(boxes_, [&](HWND box) {
    testkit::SetItemText(box, W::IdCondition, "");
    testkit::SetItemText(box, W::IdAction, "Hits = 1");
    boxes_.Script(IDOK);
    Press(box, W::IdSet);
    focused = FocusedAndSelected(box, W::IdCondition);
  });
  EXPECT_EQ(std::vector<std::string>{"Illegal Expression"}, Texts(boxes_, "Empty Expression"));
  EXPECT_TRUE(focused);
  EXPECT_STREQ("Count = 100", inLoop_->conditionText());
  EXPECT_STREQ("", inLoop_->actionText());
  EXPECT_EQ(live, EvalableExpr::live());
}

TEST_F(WatchpointDialog, ConditionsSetInPlaceFireWhereTheyShould) {
  std::string caption;
  Run(boxes_, [&](HWND box) {
    char text[64] = "";
    ::GetWindowTextA(box, text, sizeof text);
    caption = text;
    testkit::SetItemText(box, W::IdCondition, "Count = 3");
    testkit::SetItemText(box, W::IdAction, "Hits = Hits + 1");
    Press(box, W::IdSet);
    Select(box, W::IdList, 1);
    testkit::SetItemText(box, W::IdCondition, "Total = 10");
    testkit::SetItemText(box, W::IdAction, "");
    testkit::SetItemText(box, W::IdPassCount, "0");
    Press(box, W::IdSet);
  });
  EXPECT_EQ("Watchpoint editor", caption);
  // In place: the same watchpoints, their scopes kept.
  WatchPointIterator it(edit());
  EXPECT_EQ(inLoop_, it());
  EXPECT_EQ(global_, it());
  EXPECT_STREQ("Count = 3", inLoop_->conditionText());
  EXPECT_STREQ("Hits = Hits + 1", inLoop_->actionText());
  EXPECT_NE(nullptr, inLoop_->action());
  EXPECT_EQ(Proc("Loop6"), inLoop_->procedure());
  EXPECT_EQ(nullptr, global_->procedure());
  EXPECT_EQ(nullptr, global_->action());

  // Inner sets Total to 10 as its last statement: the global watchpoint sees it at the
  // next statement run anywhere (Both's call of Loop6); the loop's own fires inside
  // Loop6 after Count became 3, and its code runs.
  std::vector<std::string> stops;
  std::function<void()> atStop;
  atStop = [&] {
    MethodField* proc = edit().suspendedProc();
    stops.push_back(std::string(proc && proc->name() ? proc->name() : "?") + ":" +
                    std::to_string(Member("Count")) + ":" + std::to_string(Member("Hits")));
    edit().cont();
    codeeditkit::WhenSuspended(edit(), atStop);
  };
  codeeditkit::WhenSuspended(edit(), atStop);
  codeeditkit::RunInLoop([&] {
    if (Value* v = Load()->evalIMember("Both", nullptr)) v->unref();
  });
  ASSERT_EQ(2u, stops.size());
  EXPECT_EQ("Both:0:0", stops[0]);
  EXPECT_EQ("Loop6:3:1", stops[1]);
  std::vector<std::string> texts = Texts(boxes_, "Execution suspended.");
  ASSERT_EQ(2u, texts.size());
  EXPECT_EQ("Watchpoint condition: 'Total = 10' reached.", texts[0]);
  EXPECT_EQ("Watchpoint condition: 'Count = 3' reached.", texts[1]);
}

TEST_F(WatchpointDialog, TheScopeButtonsShowAndHideTheProcedureBox) {
  struct Seen {
    bool procedure, global, boxShown;
    std::string name;
  };
  std::vector<Seen> seen;
  auto look = [&](HWND box) {
    seen.push_back({Checked(box, W::IdProcedure), Checked(box, W::IdGlobal), Visible(box, W::IdProcName),
                    testkit::ItemText(box, W::IdProcName)});
  };
  std::vector<std::string> afterDelete;
  Run(boxes_, [&](HWND box) {
    look(box);  // the loop's: its procedure
    Select(box, W::IdList, 1);
    look(box);  // the global one
    ::CheckRadioButton(box, W::IdGlobal, W::IdProcedure, W::IdProcedure);
    Press(box, W::IdProcedure);
    look(box);
    ::CheckRadioButton(box, W::IdGlobal, W::IdProcedure, W::IdGlobal);
    Press(box, W::IdGlobal);
    look(box);
    // Set does not change the scope.
    ::CheckRadioButton(box, W::IdGlobal, W::IdProcedure, W::IdProcedure);
    Press(box, W::IdSet);
    look(box);
    Press(box, W::IdDelete);
    afterDelete = Lines(box, W::IdList);
  });
  ASSERT_EQ(5u, seen.size());
  EXPECT_TRUE(seen[0].procedure && !seen[0].global && seen[0].boxShown);
  EXPECT_EQ("Loop6", seen[0].name);
  EXPECT_TRUE(!seen[1].procedure && seen[1].global && !seen[1].boxShown);
  EXPECT_TRUE(seen[2].boxShown);
  EXPECT_FALSE(seen[3].boxShown);
  EXPECT_TRUE(!seen[4].procedure && seen[4].global && !seen[4].boxShown);
  EXPECT_EQ(nullptr, global_->procedure());
  ASSERT_EQ(1u, afterDelete.size());
  WatchPointIterator it(edit());
  EXPECT_EQ(inLoop_, it());
  EXPECT_EQ(nullptr, it());
}

}  // namespace
