// A procedure removed from its object, or replaced, while a frame of it runs: the frame
// finishes on the code it started with, which lives until the run is over, and later calls
// find the new procedure or none.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "debugger_kit.h"

using namespace debugkit;

namespace {

// Calls act once, at the first statement the hook sees on the given line of procedure proc,
// and notes the live code count at every statement from then on.
struct EditingHook : DebugHook {
  std::string proc;
  int line = 0;
  std::function<void()> act;
  bool done = false;
  std::vector<long> countsAfter;
  std::vector<std::string> seen;
  void statement(StackFrame& frame, int at) override {
    const std::string name = frame.procName ? frame.procName : "";
    seen.push_back(name + ":" + std::to_string(at));
    if (done) countsAfter.push_back(InterProcField::LiveCodeCount());
    if (!done && name == proc && at == line) {
      done = true;
      act();
      countsAfter.push_back(InterProcField::LiveCodeCount());
    }
  }
};

struct HookScope {
  explicit HookScope(DebugHook& h) { ExecutionStack::setHook(&h); }
  ~HookScope() { ExecutionStack::setHook(nullptr); }
};

const char* const kCounting =
    "Function F() As Long\n"  // line 0
    "  Dim i As Long\n"
    "  F = 1\n"
    "  For i = 1 To 3\n"
    "    F = F + 10\n"
    "  Next i\n"
    "  F = F + 100\n"
    "End Function\n";

using ProcFieldLife = DebuggerTest;

// The hook removes the procedure at its first statement: the run goes on to its end on the
// old code, its code is counted alive until the frame has left, and the next call finds no
// procedure of that name.
TEST_F(ProcFieldLife, RemovedWhileRunningFinishesAndIsGoneAfter) {
  Obj o({kCounting});
  EditingHook hook;
  hook.proc = "F";
  hook.line = 2;
  const long before = InterProcField::LiveCodeCount();
  hook.act = [&] { o.rep->removeField("F"); };
  std::string result;
  {
    HookScope scope(hook);
    result = o.call("F");
  }
  EXPECT_EQ("131", result);
  ASSERT_TRUE(hook.done);
  ASSERT_FALSE(hook.countsAfter.empty());
  for (long n : hook.countsAfter) EXPECT_EQ(before, n) << Join(hook.seen);
  EXPECT_EQ(before - 1, InterProcField::LiveCodeCount());
  EXPECT_EQ(nullptr, o.rep->findField("F"));
  EXPECT_THROW(o.call("F"), NotFound);
}

// The hook replaces the procedure (parsed anew, added under the same name) while a caller
// waits on it: the running call ends with the old code's value, the caller's next call runs
// the new text, and the old code goes when the run ends.
TEST_F(ProcFieldLife, ReplacedWhileRunningNextCallRunsTheNewText) {
  Obj o({kCounting,
         "Function G() As Long\n"
         "  G = F() * 1000\n"
         "  G = G + F()\n"
         "End Function\n"});
  EditingHook hook;
  hook.proc = "F";
  hook.line = 4;  // inside the loop
  const long before = InterProcField::LiveCodeCount();
  hook.act = [&] {
    o.rep->removeField("F");
    o.rep->addField(Compile("Function F() As Long\n  F = 7\nEnd Function\n"), nullptr, 0);
  };
  std::string result;
  {
    HookScope scope(hook);
    result = o.call("G");
  }
  EXPECT_EQ("131007", result);
  // Old and new code both alive while the run went on; the old one gone after it.
  for (long n : hook.countsAfter) EXPECT_EQ(before + 1, n);
  EXPECT_EQ(before, InterProcField::LiveCodeCount());
  EXPECT_EQ("7", o.call("F"));
  EXPECT_EQ("7007", o.call("G"));
}

// Removed while not the running frame but one further down the stack: the callee returns
// into it and it finishes its statements.
TEST_F(ProcFieldLife, RemovedWhileWaitingOnACalleeFinishes) {
  Obj o({"Function F() As Long\n"
         "  F = H() + 1\n"
         "  F = F * 2\n"
         "End Function\n",
         "Function H() As Long\n"
         "  H = 20\n"
         "End Function\n"});
  EditingHook hook;
  hook.proc = "H";
  hook.line = 1;
  const long before = InterProcField::LiveCodeCount();
  hook.act = [&] { o.rep->removeField("F"); };
  std::string result;
  {
    HookScope scope(hook);
    result = o.call("F");
  }
  EXPECT_EQ("42", result);
  for (long n : hook.countsAfter) EXPECT_EQ(before, n);
  EXPECT_EQ(before - 1, InterProcField::LiveCodeCount());
  EXPECT_EQ("20", o.call("H"));
}

// Removed while no Basic code runs: deleted at once, as always.
TEST_F(ProcFieldLife, RemovedOutsideARunGoesAtOnce) {
  Obj o({kCounting});
  EXPECT_EQ("131", o.call("F"));
  const long before = InterProcField::LiveCodeCount();
  o.rep->removeField("F");
  EXPECT_EQ(before - 1, InterProcField::LiveCodeCount());
}

}  // namespace
