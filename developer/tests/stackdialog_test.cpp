// The execution history on the code editor's debugger: empty with nothing running, the
// frames of a run suspended three calls deep with the current one selected, a selection
// that moves the debugger up the stack (the editor shows that method and line), the
// list emptied when the run ends or when a stale line is chosen, one window at a time,
// a window closed by the user shown again, and the class-wide pointer reset when it goes.
#include "developer/stackdialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbgdialogkit.h"
#include "store/debugger.h"
#include "store/value.h"
#include "winlib/listbox.h"

namespace {

using namespace dbgdialogkit;
using codeeditkit::Editor;
using S = TStackDialog;

TEST(StackDialog, TheHistoryOfASuspendedRun) {
  Load();
  devkit::RunBasic("DbgDlg.Total = 0");
  std::unique_ptr<Editor> editor(new Editor);
  TCodeEdit& edit = editor->edit();
  EXPECT_TRUE(edit.isAttached());  // the window made last debugs
  ASSERT_TRUE(edit.ToggleBreakpoint(Proc("Inner"), 1));

  testkit::BoxAnswerer boxes;
  ASSERT_EQ(nullptr, TCodeEdit::HistoryWindow());
  edit.ShowHistory();
  S* history = TCodeEdit::HistoryWindow();
  ASSERT_NE(nullptr, history);
  ASSERT_NE(nullptr, history->HWindow);
  ASSERT_NE(nullptr, history->Parent);
  char caption[64] = "";
  ::GetWindowTextA(history->Parent->HWindow, caption, sizeof caption);
  EXPECT_STREQ("Execution History", caption);
  EXPECT_TRUE(Lines(history->HWindow, S::IdList).empty()) << "nothing runs";
  edit.ShowHistory();
  EXPECT_EQ(history, TCodeEdit::HistoryWindow()) << "one at a time";

  std::vector<std::string> lines, afterMove;
  int selected = -1, selectedAfterMove = -1;
  std::string shownAfterMove;
  codeeditkit::WhenSuspended(edit, [&] {
    lines = Lines(history->HWindow, S::IdList);
    selected = Selection(history->HWindow, S::IdList);
    Select(history->HWindow, S::IdList, 2);  // Outer: two up
    afterMove = Lines(history->HWindow, S::IdList);
    selectedAfterMove = Selection(history->HWindow, S::IdList);
    shownAfterMove = editor->host->shownPoints.back();
    edit.cont();
  });
  // Called from outside Basic: Outer's frame is the outermost.
  codeeditkit::RunInLoop([&] {
    if (Value* v = Load()->evalIMember("Outer", nullptr)) v->unref();
  });
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(0u, lines[0].find("#0 DbgDlg.Inner(")) << lines[0];
  EXPECT_EQ(0u, lines[1].find("#1 DbgDlg.Middle(")) << lines[1];
  EXPECT_EQ(0u, lines[2].find("#2 DbgDlg.Outer")) << lines[2];
  EXPECT_EQ(0, selected);
  EXPECT_EQ(lines, afterMove);
  EXPECT_EQ(2, selectedAfterMove);
  EXPECT_EQ("DbgDlg.Outer:1", shownAfterMove);
  EXPECT_EQ(10, Member("Total"));
  EXPECT_TRUE(Lines(history->HWindow, S::IdList).empty()) << "the run ended";

  // A line chosen while nothing is suspended empties the list.
  history->List()->AddString("#0 left over");
  Select(history->HWindow, S::IdList, 0);
  EXPECT_TRUE(Lines(history->HWindow, S::IdList).empty());

  // The frame goes with its dialog; the pointer with them.
  delete history->Parent;
  EXPECT_EQ(nullptr, TCodeEdit::HistoryWindow());
  editor.reset();
}

TEST(StackDialog, AnEditorThatGoesLeavesTheHistoryEmpty) {
  Load();
  std::unique_ptr<Editor> editor(new Editor);
  editor->edit().ShowHistory();
  S* history = TCodeEdit::HistoryWindow();
  ASSERT_NE(nullptr, history);
  EXPECT_EQ(static_cast<Debugger*>(&editor->edit()), history->GetDebugger());
  editor.reset();
  EXPECT_EQ(history, TCodeEdit::HistoryWindow()) << "the window outlives the editor";
  EXPECT_EQ(nullptr, history->GetDebugger());
  history->Refresh();
  EXPECT_TRUE(Lines(history->HWindow, S::IdList).empty());
  // A new editor takes it over when it shows it.
  std::unique_ptr<Editor> next(new Editor);
  next->edit().ShowHistory();
  EXPECT_EQ(history, TCodeEdit::HistoryWindow());
  EXPECT_EQ(static_cast<Debugger*>(&next->edit()), history->GetDebugger());
  // Closed by the user, it comes back whole at the next show.
  ::SendMessageA(history->Parent->HWindow, WM_CLOSE, 0, 0);
  EXPECT_EQ(nullptr, history->Parent->HWindow);
  next->edit().ShowHistory();
  EXPECT_EQ(history, TCodeEdit::HistoryWindow());
  ASSERT_NE(nullptr, history->Parent->HWindow);
  EXPECT_TRUE(::IsWindowVisible(history->Parent->HWindow));
  EXPECT_TRUE(::IsWindow(history->List()->HWindow));
  EXPECT_EQ(::GetDlgItem(history->HWindow, S::IdList), history->List()->HWindow);
  delete history->Parent;
  EXPECT_EQ(nullptr, TCodeEdit::HistoryWindow());
}

}  // namespace
