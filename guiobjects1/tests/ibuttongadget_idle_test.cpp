// Enabling button gadgets in idle time, driven by the test's own idle loop: 100 gadgets
// in three boxes (two on a form, one floating), each with an "Enable" handler that
// reports its number to the test through a Declare'd native function. A run with no
// input asks every gadget once; input waiting stops a run after one gadget and the next
// run goes on from there; nothing runs while the debugger holds execution suspended;
// handlers that fail, close the floating frame or destroy gadgets end the run cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "formkit.h"
#include "guiobjects1/ibuttongadget.h"
#include "guiobjects1/iwobjectbox.h"
#include "guiobjects1/toolframewindow.h"
#include "store/debugger.h"
#include "testkit/inputfeed.h"

namespace {

using namespace formkit;

const int kGadgets = 100;
const int kFirstFloating = 68;  // G68..G100 float; G1..G34 in BoxA, G35..G67 in BoxB

// What the hook does besides recording the call.
enum class Action { kRecord, kPostMessage, kCloseFrame, kNestedRun, kDestroyNext, kDestroySelf, kDestroyStartLater, kDestroyForm };

struct Idle {
  std::vector<long> calls;
  Action action = Action::kRecord;
  std::map<long, IButtonGadget*> gadget;  // number -> gadget
  long start = 0;                         // the first number of the run
  TToolFrameWindow* frame = nullptr;
  size_t nestedCalls = 0;  // calls a run made from inside a handler added
};

Idle& State() {
  static Idle s;
  return s;
}

long NumberOf(IButtonGadget* g) {
  for (auto& [n, p] : State().gadget)
    if (p == g) return n;
  return 0;
}

// Our gadgets' numbers in the order of the live list.
std::vector<long> LiveOrder() {
  std::vector<long> order;
  for (IButtonGadget* g : IButtonGadget::LiveGadgets())
    if (long n = NumberOf(g)) order.push_back(n);
  return order;
}

void DestroyGadget(long n) {
  IButtonGadget* g = State().gadget[n];
  State().gadget.erase(n);
  ASSERT_NE(nullptr, g);
  ASSERT_NE(nullptr, g->storeObj());
  g->storeObj()->Destroy();
}

void __stdcall Hook(long n) {
  Idle& s = State();
  s.calls.push_back(n);
  if (s.calls.size() == 1) s.start = n;
  switch (s.action) {
    case Action::kRecord:
      break;
    case Action::kPostMessage:
      PostThreadMessageA(GetCurrentThreadId(), WM_APP + 7, 0, 0);
      break;
    case Action::kNestedRun:
      if (s.calls.size() == 1) {
        size_t before = s.calls.size();
        IButtonGadget::idleCallbackFunc();
        s.nestedCalls = s.calls.size() - before;
      }
      break;
    case Action::kCloseFrame:
      if (s.calls.size() == 1 && s.frame) SendMessageA(s.frame->HWindow, WM_CLOSE, 0, 0);
      break;
    case Action::kDestroyNext:
      if (s.calls.size() == 1) {
        std::vector<long> order = LiveOrder();
        size_t at = std::find(order.begin(), order.end(), n) - order.begin();
        DestroyGadget(order[(at + 1) % order.size()]);
      }
      break;
    case Action::kDestroySelf:
      if (s.calls.size() == 1) DestroyGadget(n);
      break;
    case Action::kDestroyForm:
      if (n < kFirstFloating && ObjectStore::find("IdleForm")) {
        for (long k = 1; k < kFirstFloating; ++k) s.gadget.erase(k);
        ObjectStore::find("IdleForm")->Destroy();
      }
      break;
    case Action::kDestroyStartLater:
      if (s.calls.size() == 50) DestroyGadget(s.start);
      break;
  }
}

std::string Handlers(int from, int to) {
  std::string text = "    Dim FailAt As Long\n    Declare Sub EnableCalled Lib \"oviui1_idlehook\" (ByVal n As Long)\n";
  for (int i = from; i <= to; ++i) text += "    Type G" + std::to_string(i) + " From ButtonGadget\n    End Type\n";
  for (int i = from; i <= to; ++i) {
    std::string n = std::to_string(i);
    text += "    Function G" + n + "_Enable() As Integer\n      EnableCalled " + n + "\n      If FailAt = " + n +
            " Then Error 5\n      G" + n + "_Enable = -1\n    End Function\n";
  }
  return text;
}

IWObjectBox* FloatingBox() { return IWObjectBox::Native(ObjectStore::find("IdleTools")); }

// The boxes, made and shown once for the program; the mouse is kept away from them.
void MakeBoxes() {
  static bool done = false;
  if (done) return;
  done = true;
  TestApp();
  HMODULE hook = LoadLibraryA("oviui1_idlehook.dll");
  ASSERT_NE(nullptr, hook);
  auto set = reinterpret_cast<void(__stdcall*)(void(__stdcall*)(long))>(GetProcAddress(hook, "SetEnableHook"));
  ASSERT_NE(nullptr, set);
  set(&Hook);
  std::string text = "Type IdleForm From Form\n  Type BoxA From ObjectBox\n" + Handlers(1, 34) +
                     "  End Type\n  Type BoxB From ObjectBox\n" + Handlers(35, kFirstFloating - 1) +
                     "  End Type\nEnd Type\nType IdleTools From ObjectBox\n" + Handlers(kFirstFloating, kGadgets) +
                     "End Type\n";
  std::string error;
  ASSERT_TRUE(ReadObjects(text, &error)) << error;
  InterObjRep* form = ObjectStore::find("IdleForm");
  ASSERT_NE(nullptr, form);
  IWObjectBox* boxes[] = {IWObjectBox::Native(form->findEmbed("BoxA")), IWObjectBox::Native(form->findEmbed("BoxB")),
                          FloatingBox()};
  for (IWObjectBox* b : boxes) {
    ASSERT_NE(nullptr, b);
    for (short p = 1; p <= b->pdGetNumItems(); ++p) {
      IButtonGadget* g = IButtonGadget::Native(b->imAt(p));
      State().gadget[std::stol(ValString(g->pdGetName()).str().substr(1))] = g;
    }
  }
  ASSERT_EQ((size_t)kGadgets, State().gadget.size());
  testkit::MouseTo(GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2);
  RunBasic("  IdleForm.Move 0, 0, 6000, 4000\n  IdleForm.BoxA.Move 0, 0, 5000, 1500\n"
           "  IdleForm.BoxB.Move 0, 1600, 5000, 1500\n  IdleForm.Show\n  IdleTools.Move 6000, 0, 1000, 1000\n"
           "  IdleTools.Show");
  State().frame = FloatingBox()->Frame();
  ASSERT_NE(nullptr, State().frame);
  Pump(100);
}

// Takes everything waiting off the queue, so that a run sees no input.
void Drain() {
  MSG msg;
  for (int i = 0; i < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// One run of the registered idle callback, as the launcher's loop makes it.
void IdleRun() {
  void (*idle)() = protokit::App().idle;
  ASSERT_EQ(&IButtonGadget::idleCallbackFunc, idle);
  idle();
}

std::map<long, int> Counted() {
  std::map<long, int> c;
  for (long n : State().calls) ++c[n];
  return c;
}

void Reset(Action a) {
  State().calls.clear();
  State().action = a;
  State().start = 0;
  Drain();
}

TEST(GadgetIdle, OneRunWithoutInputAsksEveryGadgetOnce) {
  MakeBoxes();
  Reset(Action::kRecord);
  IdleRun();
  std::map<long, int> c = Counted();
  EXPECT_EQ((size_t)kGadgets, c.size());
  for (auto& [n, times] : c) EXPECT_EQ(1, times) << "G" << n;
}

TEST(GadgetIdle, ARunFromInsideAHandlerDoesNothing) {
  MakeBoxes();
  Reset(Action::kNestedRun);
  State().nestedCalls = 99;
  IdleRun();
  EXPECT_EQ(0u, State().nestedCalls);
  std::map<long, int> c = Counted();
  EXPECT_EQ((size_t)kGadgets, c.size());
  for (auto& [n, times] : c) EXPECT_EQ(1, times) << "G" << n;
}

TEST(GadgetIdle, WaitingInputStopsEachRunAfterOneGadgetAndTheNextGoesOn) {
  MakeBoxes();
  Reset(Action::kPostMessage);
  const std::vector<long> order = LiveOrder();
  ASSERT_EQ((size_t)kGadgets, order.size());
  // Input already waiting: nothing is asked.
  PostThreadMessageA(GetCurrentThreadId(), WM_APP + 7, 0, 0);
  IdleRun();
  EXPECT_TRUE(State().calls.empty());
  for (int run = 0; run < kGadgets; ++run) {
    Drain();
    size_t before = State().calls.size();
    IdleRun();
    ASSERT_EQ(before + 1, State().calls.size()) << "run " << run;
  }
  // Round robin from where the first run began: every gadget once, none starved.
  size_t at = std::find(order.begin(), order.end(), State().calls[0]) - order.begin();
  for (int i = 0; i < kGadgets; ++i) EXPECT_EQ(order[(at + i) % order.size()], State().calls[i]) << i;
  Drain();
}

// Runs the idle callback from its stop callback, as a message loop nested in a
// debugger's stop would.
class IdleInStop : public Debugger {
 public:
  void stop(StopPoint*) override {
    ++stops;
    suspended = debuggerIsSuspended();
    Drain();
    before = State().calls.size();
    IdleRun();
    after = State().calls.size();
    cont();
  }
  int stops = 0;
  bool suspended = false;
  size_t before = 0, after = 0;
};

TEST(GadgetIdle, NothingRunsWhileTheDebuggerHoldsExecutionSuspended) {
  MakeBoxes();
  Reset(Action::kPostMessage);
  IdleRun();  // one gadget: the next run's start is known
  ASSERT_EQ(1u, State().calls.size());
  const std::vector<long> order = LiveOrder();
  size_t at = std::find(order.begin(), order.end(), State().calls[0]) - order.begin();
  const size_t saved = IButtonGadget::IdleIndex();
  IdleInStop d;
  d.attach();
  RunBasic("  Stop");
  d.detach();
  ASSERT_EQ(1, d.stops);
  EXPECT_TRUE(d.suspended);
  EXPECT_EQ(d.before, d.after);
  EXPECT_EQ(saved, IButtonGadget::IdleIndex());
  Drain();
  IdleRun();
  ASSERT_EQ(2u, State().calls.size());
  EXPECT_EQ(order[(at + 1) % order.size()], State().calls[1]);
  Drain();
}

struct Boxes {
  static std::vector<std::string>& seen() {
    static std::vector<std::string> v;
    return v;
  }
  static int Record(const char* text, const char* caption, unsigned) {
    seen().push_back(std::string(caption) + "|" + text);
    return IDOK;
  }
};

TEST(GadgetIdle, AFailingHandlerTurnsAutoEnablerOffWithOneBox) {
  MakeBoxes();
  IWObjectBox* box = FloatingBox();
  Reset(Action::kRecord);
  RunBasic("  IdleTools.FailAt = 90");
  Boxes::seen().clear();
  auto previous = StoreApplication::SetMessageBoxHook(&Boxes::Record);
  bool failed = false;
  for (int run = 0; run < 2 && !failed; ++run) {  // the run may begin after G90
    try {
      IdleRun();
    } catch (StoreException& e) {
      failed = true;
      EXPECT_NE(0, e.userHandled(-1));
    }
  }
  StoreApplication::SetMessageBoxHook(previous);
  EXPECT_TRUE(failed);
  EXPECT_EQ(0, box->pdGetAutoEnabler());
  ASSERT_EQ(1u, Boxes::seen().size());
  EXPECT_EQ("Error during Enable event|An exception occurred during Enable event of Gadget: G90\n\n'AutoEnabler' is "
            "being turned off on ObjectBox: IdleTools",
            Boxes::seen()[0]);
  // The next run asks the other boxes only.
  Reset(Action::kRecord);
  IdleRun();
  std::map<long, int> c = Counted();
  EXPECT_EQ((size_t)(kFirstFloating - 1), c.size());
  for (auto& [n, times] : c) EXPECT_LT(n, kFirstFloating);
  RunBasic("  IdleTools.FailAt = 0\n  IdleTools.AutoEnabler = True");
}

TEST(GadgetIdle, ClosingTheFrameInAHandlerSkipsItsGadgets) {
  MakeBoxes();
  IWObjectBox* box = FloatingBox();
  ASSERT_EQ(-1, box->pdGetVisible());
  Reset(Action::kCloseFrame);
  IdleRun();
  EXPECT_EQ(0, box->pdGetVisible());
  EXPECT_NE(nullptr, State().frame->HWindow);  // hidden, not destroyed
  Reset(Action::kRecord);
  IdleRun();
  std::map<long, int> c = Counted();
  EXPECT_EQ((size_t)(kFirstFloating - 1), c.size());
  for (auto& [n, times] : c) EXPECT_LT(n, kFirstFloating);
  box->imShow();
  EXPECT_EQ(-1, box->pdGetVisible());
  Pump(50);
}

// Gadgets destroyed by a handler during a run (the last tests: they take gadgets away).
TEST(GadgetIdle, HandlersDestroyingGadgetsEndTheRun) {
  MakeBoxes();
  struct Case {
    Action action;
    const char* what;
  } cases[] = {{Action::kDestroyNext, "the next gadget"},
               {Action::kDestroySelf, "the starting gadget, itself"},
               {Action::kDestroyStartLater, "the starting gadget, from a later handler"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const size_t live = IButtonGadget::LiveGadgets().size();
    const size_t ours = State().gadget.size();
    Reset(k.action);
    IdleRun();
    EXPECT_EQ(live - 1, IButtonGadget::LiveGadgets().size());
    EXPECT_EQ(ours - 1, State().gadget.size());
    std::map<long, int> c = Counted();
    for (auto& [n, times] : c) EXPECT_EQ(1, times) << "G" << n;
    EXPECT_GE(State().calls.size(), ours - 2);
    // The list is sound afterwards: a run without input asks every gadget left once.
    Reset(Action::kRecord);
    IdleRun();
    c = Counted();
    EXPECT_EQ(State().gadget.size(), c.size());
    for (auto& [n, times] : c) {
      EXPECT_EQ(1, times) << "G" << n;
      EXPECT_TRUE(State().gadget.count(n)) << "G" << n << " was destroyed";
    }
  }
}

// The very last: a handler that takes its whole form, boxes and gadgets, away.
TEST(GadgetIdle, AHandlerDestroyingItsFormEndsTheRun) {
  MakeBoxes();
  Reset(Action::kDestroyForm);
  IdleRun();
  if (ObjectStore::find("IdleForm")) {  // the run began on a floating gadget
    Reset(Action::kDestroyForm);
    IdleRun();
  }
  EXPECT_EQ(nullptr, ObjectStore::find("IdleForm"));
  // The form's gadgets are gone (the prototype's gadget, in no box, stays).
  size_t inBoxes = 0;
  for (IButtonGadget* g : IButtonGadget::LiveGadgets())
    if (g->Box()) {
      ++inBoxes;
      EXPECT_GE(NumberOf(g), kFirstFloating);
    }
  EXPECT_EQ(State().gadget.size(), inBoxes);
  Reset(Action::kRecord);
  IdleRun();
  std::map<long, int> c = Counted();
  EXPECT_EQ(State().gadget.size(), c.size());
  for (auto& [n, times] : c) {
    EXPECT_EQ(1, times) << "G" << n;
    EXPECT_GE(n, kFirstFloating);
  }
}

}  // namespace
