// The method editor window as the code editor's host while Basic runs inside the
// launcher's loop: a breakpoint in a member that is not shown brings that member into
// view as the debugger's procedure, read-only, on the stopped line; the end of the run
// lets it go again. The boxes are answered by the test.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codeeditkit.h"
#include "developer/methodeditor.h"
#include "devkit.h"
#include "store/context.h"
#include "store/debugger.h"
#include "store/field.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "testkit/formdriver.h"
#include "testkit/inputfeed.h"
#include "testkit/testkit.h"
#include "tool/toolframe.h"
#include "winlib/applicat.h"

namespace {

using namespace codeeditkit;

const char* kObjects =
    "Type MeDbg\n"
    "  Dim Count As Long\n"
    "  Sub Work()\n"
    "    Count = Count + 1\n"
    "    Count = Count + 10\n"
    "  End Sub\n"
    "  Sub Alpha()\n"
    "  End Sub\n"
    "End Type\n";

bool ReadOnly(TCodeEdit& edit) { return (::GetWindowLongA(edit.HWindow, GWL_STYLE) & ES_READONLY) != 0; }

// The test's object, read in by whichever test runs first.
InterObjRep* TheObject() {
  TheApp();
  if (InterObjRep* obj = ObjectStore::find("MeDbg")) return obj;
  std::string error;
  EXPECT_TRUE(devkit::ReadObjects(kObjects, &error)) << error;
  return ObjectStore::find("MeDbg");
}

// The test object's Work.
MethodField* Work() {
  InterObjRep* obj = TheObject();
  return obj ? dynamic_cast<MethodField*>(obj->findField("Work")) : nullptr;
}

// ed in a shown tool frame, its code editor attached.
TToolFrame* OpenAttached(TMethodEditor* ed) {
  TToolFrame* frame = new TToolFrame(nullptr, "", ed, true);
  frame->Create();
  frame->MoveWindow(20, 20, 600, 400, true);
  frame->ShowWindow(SW_SHOWNORMAL);
  EXPECT_TRUE(ed->Edit()->isAttached());  // the window made last debugs
  return frame;
}

TEST(MethodEditorDebug, TheStoppedProcedureIsShownAndLetGoAtTheEnd) {
  TheApp();
  std::string error;
  ASSERT_TRUE(devkit::ReadObjects(kObjects, &error)) << error;
  InterObjRep* obj = ObjectStore::find("MeDbg");
  ASSERT_NE(nullptr, obj);
  MethodField* work = dynamic_cast<MethodField*>(obj->findField("Work"));
  ASSERT_NE(nullptr, work);
  testkit::BoxAnswerer boxes;

  TMethodEditor* ed = new TMethodEditor(nullptr);
  std::unique_ptr<TToolFrame> frame(new TToolFrame(nullptr, "", ed, true));
  frame->Create();
  frame->MoveWindow(20, 20, 600, 400, true);
  frame->ShowWindow(SW_SHOWNORMAL);
  TCodeEdit& edit = *ed->Edit();
  EXPECT_TRUE(edit.isAttached());  // the window made last debugs
  ASSERT_TRUE(ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  ASSERT_TRUE(edit.ToggleBreakpoint(work, 1));

  std::string nameAtStop;
  MethodField* procAtStop = nullptr;
  bool readOnlyAtStop = false, debuggingAtStop = false;
  int lineAtStop = -1;
  WhenSuspended(edit, [&] {
    nameAtStop = ed->MethodName();
    procAtStop = ed->DebugProc();
    readOnlyAtStop = ReadOnly(edit);
    debuggingAtStop = ed->isDebugging();
    lineAtStop = ed->CurrentLine();
    edit.cont();
  });
  BasicOutcome out;
  RunInLoop([&] { out = devkit::RunBasic("MeDbg.Work"); });
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ("Work", nameAtStop);
  EXPECT_EQ(work, procAtStop);
  EXPECT_TRUE(readOnlyAtStop);
  EXPECT_TRUE(debuggingAtStop);
  EXPECT_EQ(1, lineAtStop);
  // The run ended: the stored procedure is shown, writable again.
  EXPECT_EQ(nullptr, ed->DebugProc());
  EXPECT_EQ("Work", ed->MethodName());
  EXPECT_FALSE(ReadOnly(edit));
  EXPECT_NE(std::string::npos, ed->WholeText().find("Count = Count + 10"));

  // A procedure that ends while shown as the debugger's is forgotten.
  ed->ForgetSuspendedProc(work);  // not the debugger's now: nothing changes
  EXPECT_EQ("Work", ed->MethodName());
  edit.ToggleBreakpoint(work, 1);
  frame->Destroy();
}


// ---- two editors, one debugger ----

// Steps run one at a time from the launcher's loop, each once its condition holds; the
// loop ends after the last, or when a step waits longer than 10 s (named in failures).
class Steps {
 public:
  void Add(const char* label, std::function<bool()> ready, std::function<void()> act) {
    steps_.push_back({label, std::move(ready), std::move(act)});
  }
  void Run() {
    started_ = ::GetTickCount();
    Poll();
    TheApp().MessageLoop();
  }
  std::string failures;

 private:
  struct Step {
    const char* label;
    std::function<bool()> ready;
    std::function<void()> act;
  };
  void Poll() {
    WhenIdle([this] {
      if (next_ == steps_.size()) {
        ::PostQuitMessage(0);
        return;
      }
      Step& s = steps_[next_];
      if (s.ready()) {
        ++next_;
        started_ = ::GetTickCount();
        s.act();
      } else if (::GetTickCount() - started_ > 10000) {
        failures += std::string("waited too long for: ") + s.label + "\n";
        ::PostQuitMessage(0);
        return;
      }
      Poll();
    });
  }
  std::vector<Step> steps_;
  size_t next_ = 0;
  DWORD started_ = 0;
};

// The text line (from 0) that edit shows drawn in colour at the lines' start, or -1.
int ColouredLine(TCodeEdit& edit, COLORREF colour) {
  ::UpdateWindow(edit.HWindow);
  return testkit::ColouredLine(edit.HWindow, colour);
}

int CaretLine(TCodeEdit& edit) {
  DWORD sel = 0;
  ::SendMessageA(edit.HWindow, EM_GETSEL, WPARAM(&sel), 0);
  return (int)::SendMessageA(edit.HWindow, EM_LINEFROMCHAR, sel, 0);
}

// Two method editors on Work at once: F9 by real keys in either sets or clears the one
// breakpoint (the debugger's), both draw its red line, and the run stops in the editor
// brought up last, which draws the stopped line while the other does not.
TEST(MethodEditorDebug, TwoEditorsOneDebugger) {
  MethodField* work = Work();
  ASSERT_NE(nullptr, work);
  testkit::BoxAnswerer boxes;
  TMethodEditor* first = new TMethodEditor(nullptr);
  std::unique_ptr<TToolFrame> firstFrame(OpenAttached(first));
  TMethodEditor* second = new TMethodEditor(nullptr);
  std::unique_ptr<TToolFrame> secondFrame(OpenAttached(second));
  secondFrame->MoveWindow(640, 20, 600, 400, true);
  TCodeEdit& a = *first->Edit();
  TCodeEdit& b = *second->Edit();
  ASSERT_TRUE(b.isAttached());
  ASSERT_FALSE(a.isAttached());
  for (TMethodEditor* ed : {first, second}) ASSERT_TRUE(ed->SetCurrent(TheObject(), "Work", -1, MT_None, 0));
  const COLORREF red = TCodeEdit::DefaultColor(kClrEnabledBreakBG);
  const COLORREF stopped = TCodeEdit::DefaultColor(kClrNextStmtBG);

  // After each F9: "<line in a> <line in b> <breakpoint>", taken once the breakpoint has
  // toggled and both editors show what that asks for on the screen: an editor paints at
  // once, but the screen shows its window's new pixels only once Wine has passed them on,
  // which an emulated processor can leave until after the toggle is seen.
  std::vector<std::string> seen;
  std::string lastSeen;
  auto state = [&] {
    return std::to_string(ColouredLine(a, red)) + " " + std::to_string(ColouredLine(b, red)) + " " +
           (b.findBreakpoint(work, 0) ? "set" : "none");
  };
  Steps steps;
  auto f9On = [&](TMethodEditor* ed, TCodeEdit& edit, const char* label, bool sets) {
    steps.Add(label, [=] { return ed->GadgetEnabled(TMethodEditor::CmToggleBreakpoint); }, [&edit] {
      ::SetForegroundWindow(::GetAncestor(edit.HWindow, GA_ROOT));
      ::SetFocus(edit.HWindow);
      testkit::Keystroke(VK_HOME, true);
      testkit::Keystroke(VK_DOWN);
    });
    steps.Add("the caret on line 1", [&edit] { return CaretLine(edit) == 1 && ::GetFocus() == edit.HWindow; },
              [] { testkit::Keystroke(VK_F9); });
    const std::string want = sets ? "1 1 set" : "-1 -1 none";
    steps.Add("the breakpoint toggled and shown", [&state, &lastSeen, want] { return (lastSeen = state()) == want; },
              [&seen, &lastSeen] { seen.push_back(lastSeen); });
  };
  f9On(first, a, "F9 in the first", true);
  f9On(second, b, "F9 in the second", false);
  f9On(second, b, "F9 in the second again", true);
  steps.Run();
  EXPECT_EQ("", steps.failures) << "last seen: " << lastSeen;
  EXPECT_EQ((std::vector<std::string>{"1 1 set", "-1 -1 none", "1 1 set"}), seen);

  // At the stop, what the editors show, looked at again (up to 10 s) until the screen
  // has it, for the same reason.
  const std::string wantAtStop = "second stopped line -1 1";
  std::string atStop;
  DWORD firstLook = 0;
  std::function<void()> lookAtStop = [&] {
    if (!firstLook) firstLook = ::GetTickCount();
    atStop = std::string(a.isSuspended() ? "first " : "") + (b.isSuspended() ? "second " : "") + "stopped line " +
             std::to_string(ColouredLine(a, stopped)) + " " + std::to_string(ColouredLine(b, stopped));
    if (atStop == wantAtStop || ::GetTickCount() - firstLook > 10000)
      b.cont();
    else
      WhenSuspended(b, lookAtStop);
  };
  WhenSuspended(b, lookAtStop);
  BasicOutcome out;
  RunInLoop([&] { out = devkit::RunBasic("MeDbg.Work"); });
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ(wantAtStop, atStop);
  b.ToggleBreakpoint(work, 1);
  secondFrame->Destroy();
  firstFrame->Destroy();
}

TEST(MethodEditorDebug, WhileSuspendedEveryMemberIsReadOnlyAndCheckStaysOff) {
  InterObjRep* obj = TheObject();
  MethodField* work = obj ? dynamic_cast<MethodField*>(obj->findField("Work")) : nullptr;
  ASSERT_NE(nullptr, work);
  testkit::BoxAnswerer boxes;

  TMethodEditor* ed = new TMethodEditor(nullptr);
  std::unique_ptr<TToolFrame> frame(OpenAttached(ed));
  TCodeEdit& edit = *ed->Edit();
  ASSERT_TRUE(ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  ASSERT_TRUE(edit.ToggleBreakpoint(work, 1));

  std::string failures;
  WhenSuspended(edit, [&] {
    for (const char* member : {"Work", "Alpha", "Count"}) {
      ed->SetCurrent(obj, member, -1, MT_None, 0);
      // A change reported by the editor does not offer Check either.
      ed->SetNeedsChecking(1);
      if (!ReadOnly(edit)) failures += std::string(member) + " writable;";
      if (ed->GadgetEnabled(TMethodEditor::CmCheck)) failures += std::string(member) + " Check on;";
      if (ed->CheckMethod(true)) failures += std::string(member) + " stored;";
      ed->SetNeedsChecking(0);
    }
    edit.cont();
  });
  BasicOutcome out;
  RunInLoop([&] { out = devkit::RunBasic("MeDbg.Work"); });
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ("", failures);
  EXPECT_EQ(work, obj->findField("Work"));
  edit.ToggleBreakpoint(work, 1);
  frame->Destroy();
}

TEST(MethodEditorDebug, DestroyedDuringAStopTheRunUnwindsAndNothingFreedIsTouched) {
  InterObjRep* obj = TheObject();
  MethodField* work = obj ? dynamic_cast<MethodField*>(obj->findField("Work")) : nullptr;
  ASSERT_NE(nullptr, work);
  testkit::BoxAnswerer boxes;
  ASSERT_TRUE(devkit::RunBasic("MeDbg.Count = 0").ok);

  TMethodEditor* ed = new TMethodEditor(nullptr);
  TToolFrame* frame = OpenAttached(ed);
  TCodeEdit* edit = ed->Edit();
  ASSERT_TRUE(ed->SetCurrent(obj, "Work", -1, MT_None, 0));
  ASSERT_TRUE(edit->ToggleBreakpoint(work, 1));

  bool stopped = false;
  WhenSuspended(*edit, [&] {
    stopped = true;
    // The object going with its window, as deleting the published editor does.
    delete frame;
  });
  RunInLoop([&] { devkit::RunBasic("MeDbg.Work"); });
  EXPECT_TRUE(stopped);
  // Neither the stopped line nor the next one ran; every frame is gone.
  EXPECT_EQ("0", devkit::BasicValue("MeDbg.Count"));
  EXPECT_EQ(0, ExecutionStack::activeFrames());
  EXPECT_TRUE(::HeapValidate(::GetProcessHeap(), 0, nullptr));
  // The code editor lived through its stop and went afterwards (an idle pass may have
  // deleted it already), handing the debugger and its stop points to the other editor.
  TApplication::DeleteCondemned();
  EXPECT_TRUE(::HeapValidate(::GetProcessHeap(), 0, nullptr));
  TMethodEditor* other = new TMethodEditor(nullptr);
  std::unique_ptr<TToolFrame> otherFrame(OpenAttached(other));
  TCodeEdit& otherEdit = *other->Edit();
  EXPECT_NE(nullptr, otherEdit.findBreakpoint(work, 0));
  MethodField* procAtStop = nullptr;
  WhenSuspended(otherEdit, [&] {
    procAtStop = other->DebugProc();
    otherEdit.cont();
  });
  BasicOutcome later;
  RunInLoop([&] { later = devkit::RunBasic("MeDbg.Work"); });
  EXPECT_TRUE(later.ok) << later.error;
  EXPECT_EQ(work, procAtStop);
  EXPECT_EQ("11", devkit::BasicValue("MeDbg.Count"));
  otherEdit.ToggleBreakpoint(work, 1);
  otherFrame->Destroy();
}

// What ContinueEveryStop does and saw.
struct StopWatch {
  bool on = true;
  TCodeEdit* older = nullptr;
  std::vector<std::string> stops;  // "older" or "other", one a stop
};

// Goes on from every stop of the attached code editor while w->on.
void ContinueEveryStop(std::shared_ptr<StopWatch> w) {
  WhenIdle([w] {
    if (!w->on) return;
    TCodeEdit* e = dynamic_cast<TCodeEdit*>(Debugger::getDebugger());
    if (e && e->isSuspended() && StoreApplication::GetCurrentMessageLoopIndex() == e->LoopIndex() + 1) {
      w->stops.push_back(e == w->older ? "older" : "other");
      e->cont();
    }
    ContinueEveryStop(w);
  });
}

// The editor that debugs, a published one shown from Basic, is deleted by Basic while the
// run it stopped in goes on after F5: the older editor follows the rest of the run and
// keeps every stop point and trap setting.
TEST(MethodEditorDebug, DestroyedFromBasicDuringARunKeepsTheBreakpoints) {
  MethodField* work = Work();
  ASSERT_NE(nullptr, work);
  testkit::BoxAnswerer boxes;
  ASSERT_TRUE(devkit::RunBasic("MeDbg.Count = 0").ok);
  TMethodEditor* older = new TMethodEditor(nullptr);
  std::unique_ptr<TToolFrame> olderFrame(OpenAttached(older));
  TCodeEdit& olderEdit = *older->Edit();
  std::string error;
  ASSERT_TRUE(devkit::ReadObjects("Type MeHost\n"
                                  "  Sub Go()\n"
                                  "    Dim reaper As Object\n"
                                  "    MeDbg.Work\n"
                                  "    Set reaper = MeReaper\n"
                                  "    reaper.Kill\n"
                                  "    MeDbg.Work\n"
                                  "  End Sub\n"
                                  "End Type\n"
                                  "Type MeReaper\n"
                                  "End Type\n"
                                  "Type MeGoing From MethodEditor\n"
                                  "End Type\n",
                                  &error))
      << error;
  ObjectStore::find("MeReaper")->attachNative(new Reaper);
  Reaper::victim = "MeGoing";
  BasicOutcome out = devkit::RunBasic("MeGoing.Show()");
  ASSERT_TRUE(out.ok) << out.error;
  TCodeEdit* newer = dynamic_cast<TCodeEdit*>(Debugger::getDebugger());
  ASSERT_NE(nullptr, newer);
  ASSERT_NE(&olderEdit, newer);  // the window made last debugs
  ASSERT_TRUE(newer->ToggleBreakpoint(work, 1));
  newer->trapInterpretiveExceptions(1);

  auto w = std::make_shared<StopWatch>();
  w->older = &olderEdit;
  ContinueEveryStop(w);
  RunInLoop([&] { out = devkit::RunBasic("MeHost.Go"); });
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ(nullptr, ObjectStore::find("MeGoing"));
  EXPECT_EQ("22", devkit::BasicValue("MeDbg.Count"));
  // The second call of Work, after the newer editor went, stopped in the older one.
  EXPECT_EQ((std::vector<std::string>{"other", "older"}), w->stops);
  TApplication::DeleteCondemned();
  EXPECT_TRUE(::HeapValidate(::GetProcessHeap(), 0, nullptr));
  EXPECT_TRUE(olderEdit.isAttached());
  EXPECT_NE(nullptr, olderEdit.findBreakpoint(work, 0));
  EXPECT_EQ(1, olderEdit.trapInterpretiveExceptions(-99));

  // The next run stops there too.
  ContinueEveryStop(w);
  RunInLoop([&] { out = devkit::RunBasic("MeDbg.Work"); });
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ((std::vector<std::string>{"other", "older", "older"}), w->stops);
  w->on = false;
  olderEdit.ToggleBreakpoint(work, 1);
  olderEdit.trapInterpretiveExceptions(0);
  olderFrame->Destroy();
}

// A published editor deleted by Basic run from its own stop (as a handler of another
// window would while the run waits): the run unwinds, nothing freed is touched (the
// heap-checking row of this program runs it with Wine's heap checks on).
TEST(MethodEditorDebug, DestroyedFromBasicDuringAStopUnwinds) {
  MethodField* work = Work();
  ASSERT_NE(nullptr, work);
  testkit::BoxAnswerer boxes;
  ASSERT_TRUE(devkit::RunBasic("MeDbg.Count = 0").ok);
  std::string error;
  ASSERT_TRUE(devkit::ReadObjects("Type MeStopReaper\nEnd Type\nType MeStopGoing From MethodEditor\nEnd Type\n", &error))
      << error;
  ObjectStore::find("MeStopReaper")->attachNative(new Reaper);
  BasicOutcome out = devkit::RunBasic("MeStopGoing.Show()");
  ASSERT_TRUE(out.ok) << out.error;
  TCodeEdit* edit = dynamic_cast<TCodeEdit*>(Debugger::getDebugger());
  ASSERT_NE(nullptr, edit);
  ASSERT_TRUE(edit->ToggleBreakpoint(work, 1));
  bool stopped = false;
  BasicOutcome killed;
  WhenSuspended(*edit, [&] {
    stopped = true;
    Reaper::victim = "MeStopGoing";
    killed = devkit::RunBasic("Dim r As Object\nSet r = MeStopReaper\nr.Kill");
  });
  RunInLoop([&] { out = devkit::RunBasic("MeDbg.Work"); });
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(killed.ok) << killed.error;
  EXPECT_EQ(nullptr, ObjectStore::find("MeStopGoing"));
  EXPECT_EQ("0", devkit::BasicValue("MeDbg.Count"));  // neither the stopped line nor the next ran
  EXPECT_EQ(0, ExecutionStack::activeFrames());
  EXPECT_TRUE(::HeapValidate(::GetProcessHeap(), 0, nullptr));
  TApplication::DeleteCondemned();
  EXPECT_TRUE(::HeapValidate(::GetProcessHeap(), 0, nullptr));
  // The stop points went to the editor that debugs now, if one is left.
  if (TCodeEdit* now = dynamic_cast<TCodeEdit*>(Debugger::getDebugger())) now->ToggleBreakpoint(work, 1);
}

// A trap switched on by Basic through the published "Debugger" stops in the code editor
// of the method editor on the failing line; switched off, the same error just ends the run.
TEST(MethodEditorDebug, ABasicTrapStopsInTheCodeEditor) {
  ASSERT_NE(nullptr, TheObject());
  testkit::BoxAnswerer boxes;
  std::string error;
  ASSERT_TRUE(devkit::ReadObjects("Type MeTrap\n"
                                  "  Dim Count As Long\n"
                                  "  Sub Divide()\n"
                                  "    Dim z As Long\n"
                                  "    Count = 7 \\ z\n"
                                  "  End Sub\n"
                                  "End Type\n",
                                  &error))
      << error;
  MethodField* divide = dynamic_cast<MethodField*>(ObjectStore::find("MeTrap")->findField("Divide"));
  ASSERT_NE(nullptr, divide);
  TMethodEditor* ed = new TMethodEditor(nullptr);
  std::unique_ptr<TToolFrame> frame(OpenAttached(ed));
  TCodeEdit& edit = *ed->Edit();
  ASSERT_TRUE(ed->SetCurrent(ObjectStore::find("MeDbg"), "Alpha", -1, MT_None, 0));

  struct Case {
    const char* trap;
    int stops;
  } cases[] = {{"True", 1}, {"False", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("Debugger.TrapInterpretiveExceptions = ") + c.trap);
    BasicOutcome out = devkit::RunBasic(std::string("Debugger.TrapInterpretiveExceptions = ") + c.trap);
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(c.stops, edit.trapInterpretiveExceptions(-99));
    int stops = 0;
    bool trapped = false;
    MethodField* procAtStop = nullptr;
    int lineAtStop = -1;
    WhenSuspended(edit, [&] {
      ++stops;
      trapped = (edit.flags() & Debugger::DBG_EXCEPTION_TRAPPED) != 0;
      procAtStop = ed->DebugProc();
      lineAtStop = ed->CurrentLine();
      edit.cont();
    });
    RunInLoop([&] { out = devkit::RunBasic("MeTrap.Divide"); });
    EXPECT_FALSE(out.ok);  // continued, the error ends the run as it would have
    EXPECT_EQ(c.stops, stops);
    if (c.stops) {
      EXPECT_TRUE(trapped);
      EXPECT_EQ(divide, procAtStop);
      EXPECT_EQ(2, lineAtStop);
    }
  }
  frame->Destroy();
}

// Closing the frame only hides it: a stop brings it back, the code editor focused on the
// stopped line, and F5 pressed at once goes on.
TEST(MethodEditorDebug, AStopInAClosedEditorShowsItAndF5GoesOnAtOnce) {
  MethodField* work = Work();
  ASSERT_NE(nullptr, work);
  ASSERT_TRUE(devkit::RunBasic("MeDbg.Count = 0").ok);
  testkit::BoxAnswerer boxes;
  TMethodEditor* ed = new TMethodEditor(nullptr);
  std::unique_ptr<TToolFrame> frame(OpenAttached(ed));
  TCodeEdit& edit = *ed->Edit();
  ASSERT_TRUE(edit.ToggleBreakpoint(work, 1) && ed->SetCurrent(TheObject(), "Alpha", -1, MT_None, 0));
  frame->SendMessage(WM_CLOSE);  // the user's close
  ASSERT_FALSE(frame->IsWindowVisible());

  bool visible = false, focused = false;
  int line = -1, waited = 0;
  std::function<void()> untilGoneOn;
  untilGoneOn = [&] {
    // F5 not taken within about two seconds: go on from here so the test ends.
    if (!edit.isSuspended()) return;
    if (++waited > 200) {
      edit.cont();
      return;
    }
    WhenIdle(untilGoneOn);
  };
  WhenSuspended(edit, [&] {
    visible = frame->IsWindowVisible() != FALSE;
    focused = ::GetFocus() == edit.HWindow;
    line = ed->CurrentLine();
    testkit::Keystroke(VK_F5);
    WhenIdle(untilGoneOn);
  });
  BasicOutcome out;
  RunInLoop([&] { out = devkit::RunBasic("MeDbg.Work"); });
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_TRUE(visible);
  EXPECT_TRUE(focused);
  EXPECT_EQ(1, line);
  EXPECT_LE(waited, 200) << "F5 did not go on";
  EXPECT_EQ("11", devkit::BasicValue("MeDbg.Count"));
  edit.ToggleBreakpoint(work, 1);
  frame->Destroy();
}

// A child of the test object, read in on first use: its methods may not take the name of
// the data member it inherits.
InterObjRep* Kid() {
  if (!TheObject()) return nullptr;
  if (InterObjRep* kid = ObjectStore::find("MeDbgKid")) return kid;
  std::string error;
  EXPECT_TRUE(devkit::ReadObjects("Type MeDbgKid From MeDbg\n  Sub Beta()\n  End Sub\nEnd Type\n", &error)) << error;
  return ObjectStore::find("MeDbgKid");
}

// The stored text of obj's member name.
std::string SourceOf(InterObjRep* obj, const char* name) {
  Field* f = obj ? obj->findField(name) : nullptr;
  return f && f->sourceText() ? f->sourceText() : "";
}

// Alpha's text edited, not stored, when a breakpoint in Work stops: the question on
// leaving it comes with Cancel. Yes stores it (the stop then shows Work); a text that
// does not check is kept, with "Can't save source.", as Cancel keeps it; No drops it.
// A text the parser takes but the store refuses (a method named as the data member the
// child inherits) is reported by the store's own box and kept the same way.
TEST(MethodEditorDebug, TextEditedBeforeAStopIsAskedAboutWithCancel) {
  struct Case {
    const char* name;
    const char* text;
    int answer;
    bool stored;
    const char* shownAtStop;
    std::vector<std::string> captions;
    // The object whose member is edited, found (or made) on the row's turn, and the member.
    InterObjRep* (*object)() = TheObject;
    const char* member = "Alpha";
  } cases[] = {
      {"yes", "Sub Alpha()\r\n  Count = Count + 100\r\nEnd Sub", IDYES, true, "Work",
       {"Method needs checking", "Execution suspended."}},
      {"yes, syntax error", "Sub Alpha()\r\n  Count = = 1\r\nEnd Sub", IDYES, false, "Alpha",
       {"Method needs checking", "Can't save source.", "Execution suspended."}},
      {"no", "Sub Alpha()\r\n  Count = Count + 200\r\nEnd Sub", IDNO, false, "Work",
       {"Method needs checking", "Execution suspended."}},
      {"cancel", "Sub Alpha()\r\n  Count = Count + 300\r\nEnd Sub", IDCANCEL, false, "Alpha",
       {"Method needs checking", "Execution suspended."}},
      {"yes, refused by the store", "Sub Count()\r\n  Beta\r\nEnd Sub", IDYES, false, "Beta",
       {"Method needs checking", "MethodDataCollision", "Can't save source.", "Execution suspended."}, Kid,
       "Beta"},
  };
  MethodField* work = Work();
  ASSERT_NE(nullptr, work);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InterObjRep* obj = c.object();
    ASSERT_NE(nullptr, obj);
    const std::string before = SourceOf(obj, c.member);
    Field* count = obj->findField("Count");
    testkit::BoxAnswerer boxes;
    boxes.Script(c.answer);
    TMethodEditor* ed = new TMethodEditor(nullptr);
    std::unique_ptr<TToolFrame> frame(OpenAttached(ed));
    TCodeEdit& edit = *ed->Edit();
    ASSERT_TRUE(ed->SetCurrent(obj, c.member, -1, MT_None, 0));
    edit.SetWindowText(c.text);
    ed->SetNeedsChecking(1);
    ASSERT_TRUE(edit.ToggleBreakpoint(work, 1));

    std::string shown, text;
    WhenSuspended(edit, [&] {
      shown = ed->MethodName();
      text = ed->WholeText();
      edit.cont();
    });
    BasicOutcome out;
    RunInLoop([&] { out = devkit::RunBasic("MeDbg.Work"); });
    EXPECT_TRUE(out.ok) << out.error;
    EXPECT_EQ(c.shownAtStop, shown);
    std::vector<std::string> captions;
    for (const testkit::AnsweredBox& b : boxes.Boxes()) captions.push_back(b.caption);
    EXPECT_EQ(c.captions, captions);
    const std::string after = SourceOf(obj, c.member);
    // The data member keeps its place whatever the answer.
    EXPECT_EQ(count, obj->findField("Count"));
    if (c.stored) {
      EXPECT_NE(std::string::npos, after.find("Count = Count + 100")) << after;
    } else {
      EXPECT_EQ(before, after);
    }
    // Kept text stays in the window, as it was typed, while the stop goes on.
    if (std::string(c.shownAtStop) == c.member) {
      EXPECT_EQ(c.text, text);
    }
    edit.ToggleBreakpoint(work, 1);
    ed->SetNeedsChecking(0);
    frame->Destroy();
  }
}

// The procedure-ended notification as the method editor takes it, with what it shows
// right afterwards.
class NotedEditor : public TMethodEditor {
 public:
  NotedEditor() : TMethodEditor(nullptr) {}
  std::vector<MethodField*> debugProcAfterEnd;
  void DebuggerNotify(int what) override {
    TMethodEditor::DebuggerNotify(what);
    if (what == Debugger::DBG_NOTIFY_PROCEDURE_ENDED) debugProcAfterEnd.push_back(DebugProc());
  }
};

TEST(MethodEditorDebug, TheShownProcedureEndingIsForgottenAtOnce) {
  InterObjRep* obj = TheObject();
  MethodField* work = obj ? dynamic_cast<MethodField*>(obj->findField("Work")) : nullptr;
  ASSERT_NE(nullptr, work);
  testkit::BoxAnswerer boxes;

  NotedEditor* ed = new NotedEditor;
  std::unique_ptr<TToolFrame> frame(OpenAttached(ed));
  TCodeEdit& edit = *ed->Edit();
  ASSERT_TRUE(ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  ASSERT_TRUE(edit.ToggleBreakpoint(work, 1));

  MethodField* procAtStop = nullptr;
  WhenSuspended(edit, [&] {
    procAtStop = ed->DebugProc();
    edit.cont();
  });
  BasicOutcome out;
  RunInLoop([&] { out = devkit::RunBasic("MeDbg.Work"); });
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ(work, procAtStop);
  // Work returned while its caller ran on: the editor let it go right then.
  ASSERT_EQ(1u, ed->debugProcAfterEnd.size());
  EXPECT_EQ(nullptr, ed->debugProcAfterEnd[0]);
  edit.ToggleBreakpoint(work, 1);
  frame->Destroy();
}

// ---- a handler with parameters, stopped by a real key ----

const char kKeysCaption[] = "Method editor keys";

// A form whose text box's KeyPress handler counts the keys, swallows "q" and turns every
// other letter into its capital; the controls' libraries published from Basic as a
// program does it. Read in once.
InterObjRep* KeyForm() {
  TheApp();
  if (InterObjRep* form = ObjectStore::find("MeKeys")) return form;
  BasicOutcome out = devkit::RunBasic(
      "ModuleManager.PublishObjectDLL(\"oviui1\")\nModuleManager.PublishObjectDLL(\"oviui2\")");
  EXPECT_TRUE(out.ok) << out.error;
  std::string error;
  EXPECT_TRUE(devkit::ReadObjects("Type MeKeys From Form\n"
                                  "  Dim Presses As Long\n"
                                  "  Type Text1 From TextBox\n"
                                  "  End Type\n"
                                  "  Sub Text1_KeyPress(KeyAscii As Integer)\n"
                                  "    Presses = Presses + 1\n"
                                  "    If KeyAscii = 113 Then\n"
                                  "      KeyAscii = 0\n"
                                  "    Else\n"
                                  "      KeyAscii = KeyAscii - 32\n"
                                  "    End If\n"
                                  "  End Sub\n"
                                  "End Type\n",
                                  &error))
      << error;
  return ObjectStore::find("MeKeys");
}

BOOL CALLBACK FindEditChild(HWND w, LPARAM found) {
  char cls[32] = "";
  ::GetClassNameA(w, cls, sizeof cls);
  if (lstrcmpiA(cls, "Edit") != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = w;
  return FALSE;
}

std::string WindowText(HWND w) {
  char text[256] = "";
  ::GetWindowTextA(w, text, sizeof text);
  return text;
}

// A breakpoint on the first line of a text box's KeyPress handler: a key typed into the
// shown form stops there, the method editor showing the handler on that line, where
// Inspect gives the parameter's value, the code of the key. Going on, the handler decides
// what lands in the box: the capital, or nothing for the swallowed key. Run stays off
// for the handler, which cannot start without its argument.
TEST(MethodEditorDebug, AHandlerWithParametersStops) {
  InterObjRep* form = KeyForm();
  ASSERT_NE(nullptr, form);
  MethodField* handler = dynamic_cast<MethodField*>(form->findField("Text1_KeyPress"));
  ASSERT_NE(nullptr, handler);
  testkit::BoxAnswerer boxes;
  TMethodEditor* ed = new TMethodEditor(nullptr);
  std::unique_ptr<TToolFrame> frame(OpenAttached(ed));
  TCodeEdit& edit = *ed->Edit();
  ASSERT_TRUE(ed->SetCurrent(form, "Text1_KeyPress", -1, MT_None, 0));
  EXPECT_FALSE(ed->CommandEnabled(TMethodEditor::CmRun));
  ASSERT_TRUE(edit.ToggleBreakpoint(handler, 1));
  BasicOutcome out = devkit::RunBasic(std::string("MeKeys.Presses = 0\nMeKeys.Caption = \"") + kKeysCaption +
                                      "\"\nMeKeys.Move 9600, 600, 4500, 2400\n"
                                      "MeKeys.Text1.Move 240, 240, 3000, 450\nMeKeys.Show");
  ASSERT_TRUE(out.ok) << out.error;
  HWND window = ::FindWindowA(nullptr, kKeysCaption), box = nullptr;
  ASSERT_NE(nullptr, window);
  ::EnumChildWindows(window, FindEditChild, LPARAM(&box));
  ASSERT_NE(nullptr, box);

  struct Case {
    WORD key;
    const char* inspected;
    const char* landed;  // the box's text afterwards
  } cases[] = {
      {'A', "\"KeyAscii\" = 97", "A"},
      {'Q', "\"KeyAscii\" = 113", "A"},
      {'B', "\"KeyAscii\" = 98", "AB"},
  };
  int presses = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, char(c.key)));
    const size_t before = boxes.Boxes().size();
    std::string name;
    MethodField* procAtStop = nullptr;
    int lineAtStop = -1;
    bool readOnlyAtStop = false;
    WhenSuspended(edit, [&] {
      name = ed->MethodName();
      procAtStop = ed->ShownProcedure();
      lineAtStop = ed->CurrentLine();
      readOnlyAtStop = ReadOnly(edit);
      edit.Inspect("KeyAscii", nullptr);
      edit.cont();
    });
    ++presses;
    RunInLoop([&] {
      ::SetForegroundWindow(window);
      ::SetFocus(box);
      testkit::Keystroke(c.key);
      // The key goes through this loop; the stop's own loop runs inside its dispatch.
      for (int waited = 0; waited < 1000 && devkit::BasicValue("MeKeys.Presses") != std::to_string(presses); ++waited) {
        TheApp().PumpMessages();
        ::Sleep(10);
      }
      TheApp().PumpMessages();
    });
    EXPECT_EQ(std::to_string(presses), devkit::BasicValue("MeKeys.Presses"));
    EXPECT_EQ("Text1_KeyPress", name);
    EXPECT_EQ(handler, procAtStop);
    EXPECT_EQ(1, lineAtStop);
    EXPECT_TRUE(readOnlyAtStop);
    std::vector<std::string> said;
    for (size_t i = before; i < boxes.Boxes().size(); ++i)
      said.push_back(boxes.Boxes()[i].caption + ": " + boxes.Boxes()[i].text);
    EXPECT_EQ((std::vector<std::string>{"Execution suspended.: Breakpoint at line 2",
                                        std::string("Inspect results: ") + c.inspected}),
              said);
    EXPECT_EQ(c.landed, WindowText(box));
  }
  edit.ToggleBreakpoint(handler, 1);
  ASSERT_TRUE(devkit::RunBasic("MeKeys.Hide").ok);
  frame->Destroy();
}

}  // namespace
