// The method editor's debugging commands under Xvfb inside the launcher's loops, driven
// with the real mouse on the tool bar and real keys, the boxes and dialogs answered by
// the test: the gadgets after idle passes, a whole debugging session (a breakpoint set
// with F9, Run, the stop, Single Step into a call, Procedure Step over the next one,
// the stack moves followed by the text, the history, Continue, and a second run ended
// by Terminate), Animate then Pause, Inspect with and without a selection, commands
// whose gadget is off, and an object deleted by its own run.
#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codeeditkit.h"
#include "dbgdialogkit.h"
#include "developer/iobjecteditor.h"
#include "developer/methodeditor.h"
#include "developer/methodenable.h"
#include "developer/stackdialog.h"
#include "devkit.h"
#include "owlext/hinttoolbox.h"
#include "store/context.h"
#include "store/field.h"
#include "store/iinterobj.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "testkit/inputfeed.h"
#include "testkit/testkit.h"
#include "tool/toolframe.h"
#include "winlib/gadget.h"
#include "winlib/listbox.h"

namespace {

using namespace codeeditkit;
using E = TMethodEditor;

// Main's text lines (from 0): 1 Count = 1, 2 and 3 the calls of Helper, 4 the last.
const char* kObjects =
    "Type MdRun\n"
    "  Dim Count As Long\n"
    "  Sub Main()\n"
    "    Count = 1\n"
    "    Helper\n"
    "    Helper\n"
    "    Count = Count + 3\n"
    "  End Sub\n"
    "  Sub Helper()\n"
    "    Inner\n"
    "    Count = Count + 10\n"
    "  End Sub\n"
    "  Sub Inner()\n"
    "    Count = Count + 100\n"
    "  End Sub\n"
    "  Sub Walk()\n"
    "    Dim i As Long\n"
    "    For i = 1 To 60\n"
    "      Count = Count + 1\n"
    "    Next i\n"
    "  End Sub\n"
    "  Sub Stroll()\n"
    "    Count = 0\n"
    "    Walk\n"
    "  End Sub\n"
    "  Sub Takes(ByVal n As Long)\n"
    "    Count = n\n"
    "  End Sub\n"
    "End Type\n"
    "Type MdReaper\n"
    "End Type\n";

// The window, counting the execution points shown.
class TCountingEditor : public TMethodEditor {
 public:
  explicit TCountingEditor(TWindow* parent) : TMethodEditor(parent) {}
  void ShowExecutionPoint(InterObjRep* obj, const char* method, int textLine) override {
    ++points;
    TMethodEditor::ShowExecutionPoint(obj, method, textLine);
  }
  int points = 0;
};

// Steps run from whichever loop pumps once their condition holds, polled by a thread
// timer; a step that waits too long is reported and the session is wound down.
class Script {
 public:
  explicit Script(TCodeEdit& edit) : edit_(edit) { current_ = this; }
  ~Script() {
    if (timer_) ::KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  // label names the step in a failure.
  void When(const char* label, std::function<bool()> ready, std::function<void()> step) {
    label_ = label;
    ready_ = std::move(ready);
    step_ = std::move(step);
    started_ = ::GetTickCount();
    if (!timer_) timer_ = ::SetTimer(nullptr, 0, 15, &Script::Tick);
  }
  // Queues a step to run after the ones queued before it (and after what the step
  // before armed with When).
  void Then(const char* label, std::function<bool()> ready, std::function<void()> step) {
    queue_.push_back({label, std::move(ready), std::move(step)});
    if (!ready_) ArmNext();
  }
  // Ends the loop that the session started in.
  void Finish() {
    ready_ = nullptr;
    queue_.clear();
    ::PostQuitMessage(0);
  }
  std::string failures;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    Script* self = current_;
    if (!self || !self->ready_) return;
    if (self->ready_()) {
      std::function<void()> step = std::move(self->step_);
      self->ready_ = nullptr;
      step();
      if (!self->ready_) self->ArmNext();
      return;
    }
    if (::GetTickCount() - self->started_ < 15000) return;
    self->failures += std::string("timed out at: ") + self->label_ + ";";
    self->queue_.clear();
    // Wind down: a suspended run is stopped, then the session's loop ends.
    if (self->edit_.isSuspended()) {
      self->edit_.RequestStop();
      self->edit_.resume();
      self->When("wind-down", [self] { return !self->edit_.isSuspended(); }, [self] { self->Finish(); });
      return;
    }
    self->Finish();
  }

  struct Step {
    const char* label;
    std::function<bool()> ready;
    std::function<void()> step;
  };
  void ArmNext() {
    if (queue_.empty()) return;
    Step next = std::move(queue_.front());
    queue_.pop_front();
    When(next.label, std::move(next.ready), std::move(next.step));
  }

  TCodeEdit& edit_;
  std::deque<Step> queue_;
  const char* label_ = "";
  std::function<bool()> ready_;
  std::function<void()> step_;
  DWORD started_ = 0;
  UINT_PTR timer_ = 0;
  static Script* current_;
};
Script* Script::current_ = nullptr;

class MethodDebugCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TheApp();
    std::string error;
    ASSERT_TRUE(devkit::ReadObjects(kObjects, &error)) << error;
    ObjectStore::find("MdReaper")->attachNative(new Reaper);
  }
  void SetUp() override {
    obj_ = ObjectStore::find("MdRun");
    ASSERT_NE(nullptr, obj_);
    devkit::RunBasic("MdRun.Count = 0");
    ed_ = new TCountingEditor(nullptr);
    frame_.reset(new TToolFrame(nullptr, "", ed_, true));
    frame_->Create();
    frame_->MoveWindow(20, 20, 640, 420, true);
    frame_->ShowWindow(SW_SHOWNORMAL);
    ::SetForegroundWindow(frame_->HWindow);
    EXPECT_TRUE(edit().isAttached());  // the window made last debugs
    Pump();
  }
  void TearDown() override {
    TheApp().afterPump = nullptr;
    TCodeEdit::SetAnimateDelay(TCodeEdit::kDefaultAnimateDelay);
    for (MethodField* proc : {Proc("Main"), Proc("Helper"), Proc("Stroll")})
      for (int line = 0; line < 6; ++line) edit().removeBreakpoint(proc, line);
    if (TStackDialog* history = TCodeEdit::HistoryWindow())
      if (history->Parent && history->Parent->HWindow) history->Parent->Destroy();
    frame_->Destroy();
    frame_.reset();
    Pump();
  }

  TCodeEdit& edit() { return *ed_->Edit(); }
  MethodField* Proc(const char* name) { return dynamic_cast<MethodField*>(obj_->findField(name)); }
  long Count() { return std::stol(devkit::TextOf(obj_, "Count")); }
  void Pump(int rounds = 4) {
    for (int i = 0; i < rounds; ++i) {
      TheApp().PumpWaitingMessages();
      ::Sleep(5);
    }
  }
  // Input for the window: it comes to the front with the code editor focused.
  void Front() {
    ::SetForegroundWindow(frame_->HWindow);
    ::SetFocus(edit().HWindow);
  }
  void Key(WORD vk, bool shift = false) {
    Front();
    testkit::Keystroke(vk, false, shift);
  }
  // A real click on the gadget, sent now; the loop that pumps next takes it.
  void Click(int id) {
    Front();
    TGadget* g = ed_->ToolBar()->GadgetWithId(id);
    ASSERT_NE(nullptr, g) << id;
    const TRect& b = g->GetBounds();
    POINT p{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    ::ClientToScreen(ed_->ToolBar()->HWindow, &p);
    testkit::MouseTo(p.x, p.y);
    testkit::LeftButton(true);
    testkit::LeftButton(false);
  }
  // The gadgets of 1601 ... 1622 as the tool bar shows them (E on, D off).
  std::string Gadgets() {
    std::string out;
    for (int id = 1601; id <= 1622; ++id) out += id == 1619 ? '-' : ed_->GadgetEnabled(id) ? 'E' : 'D';
    return out;
  }
  // The same from the rules over the window's state now (the window's own gadgets as
  // they stand).
  std::string Rules() {
    std::string out;
    const MethodCommandState state = ed_->ReadCommandState();
    for (int id = 1601; id <= 1622; ++id) {
      const CommandEnabling answer = MethodCommandEnabling(state, id);
      out += id == 1619                  ? '-'
             : answer == CE_Untouched    ? (ed_->GadgetEnabled(id) ? 'E' : 'D')
             : answer == CE_Enabled      ? 'E'
                                         : 'D';
    }
    return out;
  }
  // The first entry of a dialog's list box ("" when empty).
  static std::string FirstEntry(HWND box, int listId) {
    HWND list = ::GetDlgItem(box, listId);
    char line[200] = "";
    if (::SendMessageA(list, LB_GETCOUNT, 0, 0) > 0) ::SendMessageA(list, LB_GETTEXT, 0, LPARAM(line));
    return line;
  }
  // In the code editor's nested loop (not in a box shown by a stop).
  bool InStop() {
    return edit().isSuspended() && StoreApplication::GetCurrentMessageLoopIndex() == edit().LoopIndex() + 1;
  }
  bool RunOver() { return !edit().isSuspended() && ExecutionStack::activeFrames() == 0; }
  std::vector<std::string> Texts(const char* caption) { return dbgdialogkit::Texts(boxes_, caption); }

  testkit::BoxAnswerer boxes_;
  InterObjRep* obj_ = nullptr;
  TCountingEditor* ed_ = nullptr;
  std::unique_ptr<TToolFrame> frame_;
};

// ---- the tool bar ----

TEST_F(MethodDebugCommands, TheToolBarCarriesItsGadgetsInOrderWithTheirGlyphs) {
  std::string bar;
  HMODULE ovdev = ::GetModuleHandleA("ovdev.dll");
  ASSERT_NE(nullptr, ovdev);
  std::string missingGlyphs;
  for (TGadget* g = ed_->ToolBar()->FirstGadget(); g; g = g->NextGadget()) {
    if (auto* sep = dynamic_cast<TSeparatorGadget*>(g)) {
      bar += "|" + std::to_string(sep->GetSize()) + "\n";
      continue;
    }
    auto* hint = dynamic_cast<THintGadget*>(g);
    ASSERT_NE(nullptr, hint);
    bar += std::to_string(hint->GetId()) + " " + (hint->HintText ? hint->HintText : "*") + "\n";
    if (hint->GetResId() != hint->GetId() ||
        !::FindResourceA(ovdev, MAKEINTRESOURCEA(hint->GetResId()), MAKEINTRESOURCEA(2)))
      missingGlyphs += std::to_string(hint->GetId()) + " ";
  }
  EXPECT_EQ(
      "1616 *\n1617 Add new method\n1621 Override current method\n1620 Edit event definitions\n"
      "1615 Check current method\n|12\n1602 Pause animating method\n1601 Terminate current execution\n"
      "1603 Run\n1606 Animate\n1605 Procedure Step\n1604 Single Step\n|12\n1611 Stack Up\n"
      "1614 Stack Home\n1612 Stack Down\n1613 Show execution history\n|12\n"
      "1607 Toggle Breakpoint at current line\n1608 Edit list of all Breakpoints\n1610 Add Watchpoint\n"
      "1609 Inspect expression\n|16\n|16\n1618 *\n1622 Switch locale for event method definition\n",
      bar);
  EXPECT_EQ("", missingGlyphs);
  EXPECT_EQ(HintBoxBar, ed_->ToolBar()->HintBoxType);
}

// ---- stop point lists ----

TEST_F(MethodDebugCommands, TheBreakpointListAndAWatchpointOnTheSelection) {
  MethodField* helper = Proc("Helper");
  ASSERT_TRUE(ed_->SetCurrent(obj_, "Helper", 2, MT_None, 0));
  ed_->IdleAction(0);
  Key(VK_F9);
  Pump();
  ASSERT_NE(nullptr, edit().findBreakpoint(helper, 1));
  // The list shows it; the test closes the dialog.
  std::string listed;
  boxes_.Script(IDCANCEL, [&](HWND box) {
    listed = FirstEntry(box, 1701);
    return 0;
  });
  Click(E::CmBreakpoints);
  for (int i = 0; i < 100 && boxes_.Boxes().empty(); ++i) Pump(1);
  Pump();
  ASSERT_EQ(1u, boxes_.Boxes().size());
  EXPECT_NE(std::string::npos, listed.find("Helper")) << listed;
  // A watchpoint on the selected text, owned by the shown procedure, then its list.
  const std::string text = ed_->WholeText();
  const size_t at = text.find("Count + 10");
  ASSERT_NE(std::string::npos, at);
  ed_->SetSelection(int(at), int(at + 10));
  std::string watched;
  boxes_.Script(IDCANCEL, [&](HWND box) {
    watched = FirstEntry(box, 1751);
    return 0;
  });
  ed_->IdleAction(0);
  Click(E::CmWatchpoint);
  for (int i = 0; i < 100 && boxes_.Boxes().size() < 2; ++i) Pump(1);
  Pump();
  ASSERT_EQ(2u, boxes_.Boxes().size());
  WatchPointIterator it(edit());
  WatchPoint* wp = it();
  ASSERT_NE(nullptr, wp);
  EXPECT_STREQ("Count + 10", wp->conditionText());
  EXPECT_EQ(helper, wp->procedure());
  EXPECT_NE(std::string::npos, watched.find("Count + 10")) << watched;
  edit().removeWatchpoint(wp);
}

// ---- the gadgets after idle passes ----

TEST_F(MethodDebugCommands, TheGadgetsFollowTheStateOnIdle) {
  struct Case {
    const char* state;
    std::function<void()> enter;
    const char* gadgets;
  };
  const Case cases[] = {
      {"no object", [&] { ASSERT_TRUE(ed_->SetCurrent(nullptr, nullptr, -1, MT_None, 0)); },
       "DDDDDDDDDDDDDDDDDD-DDD"},
      {"a runnable method", [&] { ASSERT_TRUE(ed_->SetCurrent(obj_, "Main", -1, MT_None, 0)); },
       "DDEEEEEEEEDDDDDEED-DDD"},
      {"a method with parameters", [&] { ASSERT_TRUE(ed_->SetCurrent(obj_, "Takes", -1, MT_None, 0)); },
       "DDDDDDEEEEDDDDDEED-DDD"},
      {"edited text", [&] {
         ASSERT_TRUE(ed_->SetCurrent(obj_, "Main", -1, MT_None, 0));
         ed_->SetSelection(0, 0);
         Key(VK_END);
         Key(VK_SPACE);
         Pump();
       },
       "DDDDDDDEEEDDDDEEDD-DDD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    c.enter();
    ed_->IdleAction(0);
    EXPECT_EQ(c.gadgets, Gadgets());
    EXPECT_EQ(Rules(), Gadgets());
  }
  // Checked again, Run comes back.
  ASSERT_TRUE(ed_->CheckMethod(false));
  ed_->IdleAction(0);
  EXPECT_TRUE(ed_->GadgetEnabled(E::CmRun));
  EXPECT_NE(std::string::npos, std::string(Proc("Main")->sourceText()).find("Sub Main() \r\n"));
}

// ---- a whole session ----

TEST_F(MethodDebugCommands, ADebuggingSessionThroughTheToolBar) {
  MethodField* main = Proc("Main");
  MethodField* helper = Proc("Helper");
  ASSERT_TRUE(ed_->SetCurrent(obj_, "Main", 2, MT_None, 0));
  Script s(edit());
  std::vector<std::string> seen;  // "member:line" at each point
  std::string atStop, whileDebugging, history;
  long countAfterFirst = -1, countAtTerminate = -1;
  auto point = [&] { return ed_->MethodName() + ":" + std::to_string(ed_->CurrentLine()); };

  auto stopped = [&](int n) { return [this, n] { return InStop() && ed_->points == n; }; };
  auto offered = [&](int id) { return [this, id] { return ed_->GadgetEnabled(id); }; };

  // 1. F9 on Main's first call of Helper, then Run.
  s.Then("breakpoint key", offered(E::CmToggleBreakpoint), [&] { Key(VK_F9); });
  s.Then("Run offered", [&] { return edit().findBreakpoint(main, 1) && ed_->GadgetEnabled(E::CmRun); },
         [&] { Click(E::CmRun); });
  // 2. The breakpoint's stop: the debugging gadgets on, the member commands off.
  s.Then("breakpoint stop", [&] { return stopped(1)() && ed_->GadgetEnabled(E::CmStackUp); }, [&] {
    seen.push_back(point());
    atStop = std::to_string(Count());
    whileDebugging = Gadgets() + "/" + Rules();
    // 3. Single Step into Helper, Procedure Step over Inner.
    Key(VK_F8);
  });
  s.Then("single step", stopped(2), [&] {
    seen.push_back(point());
    EXPECT_EQ(helper, ed_->DebugProc());
    Key(VK_F8, true);
  });
  s.Then("procedure step", stopped(3), [&] { seen.push_back(point() + "=" + std::to_string(Count())); });
  // 4. Up to Main, down again, up and home: the text follows.
  s.Then("stack up offered", offered(E::CmStackUp), [&] { Click(E::CmStackUp); });
  s.Then("stack up", stopped(4), [&] {
    seen.push_back(point());
    Click(E::CmStackDown);
  });
  s.Then("stack down", stopped(5), [&] {
    seen.push_back(point());
    Click(E::CmStackUp);
  });
  s.Then("up again", stopped(6), [&] {
    seen.push_back(point());
    Click(E::CmStackHome);
  });
  s.Then("home", stopped(7), [&] {
    seen.push_back(point());
    // 5. The history lists the frames.
    Click(E::CmHistory);
  });
  s.Then("history",
         [&] {
           TStackDialog* h = TCodeEdit::HistoryWindow();
           return h && h->HWindow && h->Frames() >= 2;
         },
         [&] {
           TStackDialog* h = TCodeEdit::HistoryWindow();
           for (int i = 0; i < h->List()->GetCount(); ++i) history += h->List()->GetString(i) + "|";
           // 6. Continue.
           Key(VK_F5);
         });
  s.Then("first run over", [&] { return RunOver(); }, [&] {
    countAfterFirst = Count();
    seen.push_back("after " + ed_->MethodName());
  });
  // 7. Again, ended by Terminate.
  s.Then("Run again", offered(E::CmRun), [&] { Click(E::CmRun); });
  s.Then("second stop", [&] { return stopped(8)() && ed_->GadgetEnabled(E::CmTerminate); },
         [&] { Click(E::CmTerminate); });
  s.Then("terminated", [&] { return RunOver(); }, [&] {
    countAtTerminate = Count();
    s.Finish();
  });
  TheApp().MessageLoop();

  EXPECT_EQ("", s.failures);
  EXPECT_EQ("1", atStop);
  EXPECT_EQ("EDEEEEEEEEEEEEDDDD-DDD/EDEEEEEEEEEEEEDDDD-DDD", whileDebugging);
  const std::vector<std::string> expected = {"Main:2",   "Helper:1", "Helper:2=101", "Main:2", "Helper:2",
                                             "Main:2",   "Helper:2", "after Main"};
  EXPECT_EQ(expected, seen);
  EXPECT_NE(std::string::npos, history.find("Helper")) << history;
  EXPECT_NE(std::string::npos, history.find("Main")) << history;
  EXPECT_EQ(224, countAfterFirst);
  EXPECT_EQ(1, countAtTerminate);
  EXPECT_EQ(0, ExecutionStack::activeFrames());
  EXPECT_EQ(nullptr, ed_->DebugObject());
  EXPECT_EQ(2u, Texts("Execution suspended.").size());
  // Back to the stored text, writable.
  EXPECT_EQ(nullptr, ed_->DebugProc());
  EXPECT_EQ("Main", ed_->MethodName());
}

// ---- Animate, then Pause ----

TEST_F(MethodDebugCommands, AnimateThenPauseStopsAtTheNextStatementAndWaits) {
  ASSERT_TRUE(ed_->SetCurrent(obj_, "Walk", -1, MT_None, 0));
  TCodeEdit::SetAnimateDelay(20);
  Script s(edit());
  int pumps = 0;
  bool pauseOnAtStart = false, clicked = false;
  long atPause = -1, later = -1, atEnd = -1;
  std::string pausedGadgets, inspected;
  // Each animated statement pumps: a few in, Pause is pressed with the mouse.
  TheApp().afterPump = [&] {
    if (!(edit().flags() & Debugger::DBG_ANIMATE)) return;
    if (++pumps == 1) pauseOnAtStart = ed_->GadgetEnabled(E::CmPause);
    if (pumps == 5 && !clicked) {
      clicked = true;
      Click(E::CmPause);
    }
  };
  s.When("Animate offered", [&] { return ed_->GadgetEnabled(E::CmAnimate); }, [&] {
    Click(E::CmAnimate);
    s.When("paused", [&] { return InStop() && ed_->GadgetEnabled(E::CmTerminate); }, [&] {
      atPause = Count();
      pausedGadgets = Gadgets();
      // The loop's local, inspected in the suspended frame.
      const std::string text = ed_->WholeText();
      const size_t local = text.find("Dim i") + 4;
      ed_->SetSelection(int(local), int(local + 1));
      Key(VK_F9, true);
      const DWORD from = ::GetTickCount();
      s.When("waiting", [&, from] { return ::GetTickCount() - from > 300 && !Texts("Inspect results").empty(); }, [&] {
        later = Count();
        inspected = Texts("Inspect results")[0];
        Click(E::CmTerminate);
        s.When("terminated", [&] { return RunOver(); }, [&] {
          atEnd = Count();
          s.Finish();
        });
      });
    });
  });
  TheApp().MessageLoop();
  TheApp().afterPump = nullptr;

  EXPECT_EQ("", s.failures);
  EXPECT_TRUE(pauseOnAtStart);
  EXPECT_GT(atPause, 0);
  EXPECT_LT(atPause, 60);
  EXPECT_EQ(atPause, later);  // it waits
  EXPECT_EQ(atPause, atEnd);
  EXPECT_EQ('D', pausedGadgets[1]) << pausedGadgets;  // Pause off, the rest back
  EXPECT_EQ('E', pausedGadgets[0]) << pausedGadgets;
  EXPECT_EQ('E', pausedGadgets[3]) << pausedGadgets;
  EXPECT_FALSE(edit().flags() & Debugger::DBG_ANIMATE);
  // i is the pass the loop was in: Count counts the passes done.
  EXPECT_TRUE(inspected == "\"i\" = " + std::to_string(atPause) || inspected == "\"i\" = " + std::to_string(atPause + 1))
      << inspected;
  EXPECT_EQ(0, ExecutionStack::activeFrames());
}

TEST_F(MethodDebugCommands, AnimateFromAStopGoesOnAnimatingUntilPaused) {
  ASSERT_TRUE(edit().ToggleBreakpoint(Proc("Stroll"), 1));
  ASSERT_TRUE(ed_->SetCurrent(obj_, "Stroll", -1, MT_None, 0));
  TCodeEdit::SetAnimateDelay(20);
  Script s(edit());
  int pumps = 0;
  bool pauseOn = false, othersOff = true;
  long atPause = -1;
  TheApp().afterPump = [&] {
    if (!(edit().flags() & Debugger::DBG_ANIMATE)) return;
    // The tool bar was brought up to date when Animate was pressed: no idle pass runs
    // while animating.
    if (++pumps == 1) {
      pauseOn = ed_->GadgetEnabled(E::CmPause);
      for (int id : {E::CmRun, E::CmSingleStep, E::CmTerminate, E::CmStackUp, E::CmInspect})
        if (ed_->GadgetEnabled(id)) othersOff = false;
    }
    if (pumps == 5) Click(E::CmPause);
  };
  s.When("Run offered", [&] { return ed_->GadgetEnabled(E::CmRun); }, [&] {
    Click(E::CmRun);
    s.When("breakpoint stop", [&] { return InStop() && ed_->GadgetEnabled(E::CmAnimate) && ed_->points == 1; },
           [&] {
             Click(E::CmAnimate);
             s.When("paused", [&] { return InStop() && ed_->points > 5 && ed_->GadgetEnabled(E::CmTerminate); },
                    [&] {
                      atPause = Count();
                      Click(E::CmTerminate);
                      s.When("terminated", [&] { return RunOver(); }, [&] { s.Finish(); });
                    });
           });
  });
  TheApp().MessageLoop();
  TheApp().afterPump = nullptr;
  EXPECT_EQ("", s.failures);
  EXPECT_TRUE(pauseOn);
  EXPECT_TRUE(othersOff);
  EXPECT_GE(pumps, 5);
  EXPECT_GE(atPause, 0);
  EXPECT_LT(atPause, 60);
  EXPECT_EQ(atPause, Count());
  EXPECT_EQ(0, ExecutionStack::activeFrames());
}

// ---- Inspect ----

TEST_F(MethodDebugCommands, InspectTakesTheSelectionOrTheWholeTypedExpression) {
  devkit::RunBasic("MdRun.Count = 5");
  ASSERT_TRUE(ed_->SetCurrent(obj_, "Main", -1, MT_None, 0));
  ed_->IdleAction(0);
  ASSERT_TRUE(ed_->GadgetEnabled(E::CmInspect));
  // The selection: no prompt.
  const std::string text = ed_->WholeText();
  const size_t at = text.find("Count");
  ed_->SetSelection(int(at), int(at + 5));
  Key(VK_F9, true);
  Pump(10);
  ASSERT_EQ(1u, boxes_.Boxes().size());
  EXPECT_EQ("Inspect results", boxes_.Boxes()[0].caption);
  EXPECT_NE(std::string::npos, boxes_.Boxes()[0].text.find("= 5")) << boxes_.Boxes()[0].text;

  // No selection: the prompt, 120 characters typed with real keys and Enter; 60 ones
  // summed (cut at 79 characters it would be 40).
  std::string typed = "1";
  while (typed.size() < 119) typed += "+1";
  typed += " ";
  ASSERT_EQ(120u, typed.size());
  ed_->SetSelection(0, 0);
  std::string title, prompt;
  boxes_.Script(testkit::BoxAnswerer::LeaveOpen, [&](HWND box) {
    char caption[64] = "";
    ::GetWindowTextA(box, caption, sizeof caption);
    title = caption;
    prompt = testkit::ItemText(box, TInputDialog::IdPrompt);
    ::SetFocus(::GetDlgItem(box, TInputDialog::IdEdit));
    for (char c : typed) {
      SHORT vk = ::VkKeyScanA(c);
      testkit::Keystroke(LOBYTE(vk), false, (HIBYTE(vk) & 1) != 0);
    }
    testkit::Keystroke(VK_RETURN);
    return 0;
  });
  Key(VK_F9, true);
  for (int i = 0; i < 200 && Texts("Inspect results").size() < 2; ++i) Pump(1);
  EXPECT_EQ("Inspect", title);
  EXPECT_EQ("Enter expression", prompt);
  const std::vector<std::string> results = Texts("Inspect results");
  ASSERT_EQ(2u, results.size());
  EXPECT_NE(std::string::npos, results[1].find("= 60")) << results[1];

  // An entry that does not compile: the parser's message, nothing else.
  boxes_.Script(IDOK, [](HWND box) {
    testkit::SetItemText(box, TInputDialog::IdEdit, "1 +* (");
    return 0;
  });
  const size_t before = boxes_.Boxes().size();
  Key(VK_F9, true);
  for (int i = 0; i < 100 && boxes_.Boxes().size() < before + 2; ++i) Pump(1);
  ASSERT_EQ(before + 2, boxes_.Boxes().size());
  EXPECT_EQ("Inspect results", boxes_.Boxes().back().caption);
  EXPECT_EQ(std::string::npos, boxes_.Boxes().back().text.find(" = ")) << boxes_.Boxes().back().text;
  EXPECT_EQ(5, Count());
}

// ---- commands whose gadget is off ----

TEST_F(MethodDebugCommands, CommandsWhoseGadgetIsOffDoNothing) {
  ASSERT_TRUE(ed_->SetCurrent(obj_, "Takes", -1, MT_None, 0));
  ed_->IdleAction(0);
  ASSERT_FALSE(ed_->GadgetEnabled(E::CmRun));
  Key(VK_F5);
  Key(VK_F8);
  Pump();
  // Posted by anyone: Run, the steps, Animate, Pause (not animating), Terminate and the
  // stack (not debugging), Add over edited text.
  for (int id : {E::CmRun, E::CmSingleStep, E::CmProcedureStep, E::CmAnimate, E::CmPause, E::CmTerminate,
                 E::CmStackUp, E::CmHistory})
    ::PostMessageA(ed_->HWindow, WM_COMMAND, WPARAM(id), 0);
  Pump();
  EXPECT_EQ(0, Count());
  EXPECT_FALSE(TCodeEdit::HistoryWindow() && TCodeEdit::HistoryWindow()->HWindow);
  ASSERT_TRUE(ed_->SetCurrent(obj_, "Main", -1, MT_None, 0));
  ed_->SetSelection(0, 0);
  Key(VK_END);
  Key('Y');
  Pump();
  ASSERT_TRUE(ed_->methodRequiresChecking());
  ::PostMessageA(ed_->HWindow, WM_COMMAND, WPARAM(E::CmAdd), 0);
  ::PostMessageA(ed_->HWindow, WM_COMMAND, WPARAM(E::CmRun), 0);
  Pump();
  EXPECT_EQ(MT_None, ed_->AddingState());
  EXPECT_EQ(0, Count());
  EXPECT_TRUE(boxes_.Boxes().empty());
  // Discard the edit.
  ed_->SetNeedsChecking(0);
}

// ---- an object deleted by its own run ----

TEST_F(MethodDebugCommands, AnObjectDeletedByItsOwnRunIsLeftWhereTheRunLeftIt) {
  std::string error;
  ASSERT_TRUE(devkit::ReadObjects("Type MdDoomed\n"
                                  "  Sub Main()\n"
                                  "    Dim reaper As Object\n"
                                  "    Set reaper = MdReaper\n"
                                  "    reaper.Kill\n"
                                  "  End Sub\n"
                                  "End Type\n",
                                  &error))
      << error;
  InterObjRep* doomed = ObjectStore::find("MdDoomed");
  ASSERT_NE(nullptr, doomed);
  Reaper::victim = "MdDoomed";
  ASSERT_TRUE(ed_->SetCurrent(doomed, "Main", -1, MT_None, 0));
  const int fills = ed_->FillCount(E::IdMethods);
  Script s(edit());
  s.When("Run offered", [&] { return ed_->GadgetEnabled(E::CmRun); }, [&] {
    Click(E::CmRun);
    s.When("run over", [&] { return RunOver() && !ObjectStore::find("MdDoomed"); }, [&] { s.Finish(); });
  });
  TheApp().MessageLoop();
  EXPECT_EQ("", s.failures);
  EXPECT_EQ(nullptr, ObjectStore::find("MdDoomed"));
  EXPECT_EQ(nullptr, ed_->DebugObject());
  EXPECT_EQ(fills, ed_->FillCount(E::IdMethods));  // not shown again
  EXPECT_TRUE(Texts("Execution suspended.").empty());
  // The window goes on: the next idle pass offers nothing on the deleted object.
  ed_->IdleAction(0);
  EXPECT_FALSE(ed_->GadgetEnabled(E::CmRun));
  ed_->Refresh(kRefreshDeletedObject);
}

}  // namespace
