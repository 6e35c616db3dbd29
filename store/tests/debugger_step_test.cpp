// Moving through a run in the debugger: single and procedure steps, animate and pause, the
// stack walk, the execution history's lines, the break key, exception traps and
// DebugEnabler; Basic compiled by the parser, answered by the recording debugger.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "debugger_kit.h"
#include "store/basicexcept.h"

namespace {

using namespace debugkit;

// F calls the function G, which calls the Sub H with its local by reference. Lines count
// from 0 at the line after each header; the Dim lines hold no statement.
const char* kF =
    "Function F() As Long\n"
    "  Dim a As Long\n"
    "  a = 1\n"
    "  a = G(a)\n"
    "  a = a + 10\n"
    "  F = a\n"
    "End Function\n";
const char* kG =
    "Function G(x As Long) As Long\n"
    "  Dim y As Long\n"
    "  y = x * 2\n"
    "  H y\n"
    "  G = y + 1\n"
    "End Function\n";
const char* kH =
    "Sub H(v As Long)\n"
    "  v = v + 100\n"
    "End Sub\n";

// R runs the recursive Fact(3).
const char* kR =
    "Function R() As Long\n"
    "  Dim k As Long\n"
    "  k = Fact(3)\n"
    "  R = k\n"
    "End Function\n";
const char* kFact =
    "Function Fact(n As Long) As Long\n"
    "  If n <= 1 Then\n"
    "    Fact = 1\n"
    "  Else\n"
    "    Fact = n * Fact(n - 1)\n"
    "  End If\n"
    "End Function\n";

// S sums 1..4 in a typed loop.
const char* kS =
    "Function S() As Long\n"
    "  Dim i As Long, n As Long\n"
    "  n = 0\n"
    "  For i = 1 To 4\n"
    "    n = n + i\n"
    "  Next i\n"
    "  S = n\n"
    "End Function\n";

struct StepCase {
  const char* name;
  const char* run;  // the procedure called
  std::vector<std::pair<const char*, int>> breaks;
  bool traceFirst;                   // trace() before the run: stop at its first statement
  std::deque<std::string> commands;  // answers, one per stop (then cont)
  std::vector<std::string> watch;
  const char* expected;
  const char* result;
};

void RunStepCase(const StepCase& c) {
  SCOPED_TRACE(c.name);
  Obj o({kF, kG, kH, kR, kFact, kS});
  RecordingDebugger d;
  d.watch = c.watch;
  d.commands = c.commands;
  d.attach();
  for (const auto& b : c.breaks) {
    ASSERT_NE(nullptr, d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, o.proc(b.first), b.second)));
  }
  if (c.traceFirst) {
    EXPECT_EQ(1, d.trace());
  }
  EXPECT_EQ(c.result, o.call(c.run));
  std::string stops;
  for (const std::string& e : d.log)
    if (e.compare(0, 6, "notify") != 0) stops += e + "\n";
  EXPECT_EQ(c.expected, stops);
  EXPECT_TRUE(d.commands.empty());
  // Nothing of the steps is left for the next run: the hook is down again.
  EXPECT_EQ(0, d.flags() & (Debugger::DBG_BREAK_REQUESTED | Debugger::DBG_ANIMATE));
  EXPECT_EQ(c.breaks.empty() ? HOOK_NO_STATEMENTS : HOOK_ARMED, ExecutionStack::hookScope());
  EXPECT_FALSE(ExecutionStack::hookRaised());
  d.detach();
}

class DebuggerStepTest : public DebuggerTest {};

TEST_F(DebuggerStepTest, SteppingTable) {
  // clang-format off
  const StepCase cases[] = {
      {"trace goes into each call and back", "F", {}, true,
       {"trace", "trace", "trace", "trace", "trace", "trace", "trace"}, {},
       "stop F:1\nstop F:2\nstop G:1\nstop G:2\nstop H:0\nstop G:3\nstop F:3\nstop F:4\nended\n", "113"},
      {"step passes over the call", "F", {}, true, {"step", "step", "step"}, {"a"},
       "stop F:1 a=0\nstop F:2 a=1\nstop F:3 a=103\nstop F:4 a=113\nended\n", "113"},
      {"step at a procedure's last line stops in its caller", "F", {{"G", 3}}, false, {"step", "step"}, {},
       "stop G:3 k0\nstop F:3\nstop F:4\nended\n", "113"},
      {"step out of a Sub by two levels", "F", {{"H", 0}}, false, {"step", "step"}, {},
       "stop H:0 k0\nstop G:3\nstop F:3\nended\n", "113"},
      {"trace into, then step over the rest", "F", {{"F", 2}}, false, {"trace", "step", "step", "step"}, {},
       "stop F:2 k0\nstop G:1\nstop G:2\nstop G:3\nstop F:3\nended\n", "113"},
      {"cont runs to the end", "F", {}, true, {"trace", "cont"}, {}, "stop F:1\nstop F:2\nended\n", "113"},
      {"a breakpoint stops a step over the call it is in", "F", {{"H", 0}}, true, {"step", "step", "step"}, {},
       "stop F:1\nstop F:2\nstop H:0 k0\nstop G:3\nended\n", "113"},
      {"recursion: step passes over the recursive call", "R", {}, true, {"trace", "step", "step"}, {"n"},
       "stop R:1 n=error\nstop Fact:0 n=3\nstop Fact:3 n=3\nstop R:2 n=error\nended\n", "6"},
      {"recursion: a breakpoint stops each level, even during a step", "R", {{"Fact", 0}}, false,
       {"step", "step", "cont"}, {"n"},
       "stop Fact:0 k0 n=3\nstop Fact:3 n=3\nstop Fact:0 k0 n=2\nstop Fact:0 k0 n=1\nended\n", "6"},
      {"recursion: trace goes one level deeper", "R", {}, true, {"trace", "trace", "trace", "trace"}, {"n"},
       "stop R:1 n=error\nstop Fact:0 n=3\nstop Fact:3 n=3\nstop Fact:0 n=2\nstop Fact:3 n=2\nended\n", "6"},
      {"stepping a typed loop: every statement, the locals current", "S", {}, true,
       {"step", "step", "step", "step", "step", "step", "step"}, {"i", "n"},
       "stop S:1 i=0 n=0\nstop S:2 i=0 n=0\nstop S:3 i=1 n=0\nstop S:3 i=2 n=1\nstop S:3 i=3 n=3\n"
       "stop S:3 i=4 n=6\nstop S:5 i=5 n=10\nended\n", "10"},
  };
  // clang-format on
  for (const StepCase& c : cases) RunStepCase(c);
}

TEST_F(DebuggerStepTest, CommandsThatDoNotApplyDoNothing) {
  Obj o({kF, kG, kH});
  RecordingDebugger d;
  // Not attached: nothing.
  EXPECT_EQ(0, d.trace());
  EXPECT_EQ(0, d.animate());
  d.attach();
  // Attached, nothing running: no stack to move on, nothing to continue.
  EXPECT_EQ(0, d.cont());
  EXPECT_EQ(0, d.up(1));
  EXPECT_EQ(0, d.down(1));
  EXPECT_EQ(0, d.home());
  EXPECT_EQ(0, d.pause());
  EXPECT_EQ(0, d.resumed);
  EXPECT_EQ(0, d.shown);
  EXPECT_EQ(HOOK_NO_STATEMENTS, ExecutionStack::hookScope());
  d.detach();
}

// Five statements on the member m.
const char* kFive =
    "Sub Five()\n"
    "  m = 1\n"
    "  m = m + 1\n"
    "  m = m + 1\n"
    "  m = m + 1\n"
    "  m = m + 1\n"
    "End Sub\n";

TEST_F(DebuggerStepTest, AnimateStopsAfterEveryStatementWithoutWaitingAndEndsWithTheRun) {
  Obj o({kFive}, {"m"});
  RecordingDebugger d;
  d.attach();
  int animated = 0;
  d.atStop = [&animated](RecordingDebugger& dbg, StopPoint* sp) {
    EXPECT_EQ(nullptr, sp);
    if (dbg.flags() & Debugger::DBG_ANIMATE) ++animated;
  };
  // The tool pauses in the stop callback and returns: no command, no resume.
  d.commands = {"return", "return", "return", "return", "return"};
  EXPECT_EQ(1, d.animate());
  o.call("Five");
  EXPECT_EQ("5", o.member("m"));
  EXPECT_EQ(5, d.stops);
  EXPECT_EQ(5, animated);
  EXPECT_EQ(0, d.resumed);
  EXPECT_EQ(1, d.ended);
  EXPECT_EQ(0, d.flags() & Debugger::DBG_ANIMATE);
  EXPECT_FALSE(ExecutionStack::hookRaised());

  // Pause during the animation: the next statement stops and waits (flag 1, no animate).
  d.log.clear();
  d.stops = animated = 0;
  d.commands = {"return", "pause", "cont"};
  EXPECT_EQ(1, d.animate());
  o.call("Five");
  EXPECT_EQ("stop Five:0\nstop Five:1\nstop Five:2\nnotify 1 Five\nended\n", Join(d.log));
  EXPECT_EQ(2, animated);
  EXPECT_EQ(1, d.resumed);
  d.detach();
}

TEST_F(DebuggerStepTest, UpDownAndHomeMoveTheInspectedFrameAndItsContext) {
  Obj o({kF, kG, kH});
  RecordingDebugger d;
  d.attach();
  d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, o.proc("H"), 0));
  std::vector<std::string> seen;
  d.atStop = [&seen](RecordingDebugger& dbg, StopPoint*) {
    auto where = [&dbg]() {
      return Name(dbg.suspendedProc()) + ":" + std::to_string(dbg.suspendedLine()) + " " +
             dbg.currentStackFrame()->lineWithArgs();
    };
    StackFrame* h = dbg.executingFrame();
    seen.push_back(where());
    EXPECT_EQ(2, dbg.up(2));  // H -> G -> F
    EXPECT_EQ(1, dbg.shown);
    seen.push_back(where() + " a=" + ValueIn(*dbg.context(), "a"));
    EXPECT_EQ(dbg.object(), dbg.context()->object());
    EXPECT_EQ(0, dbg.up(1));  // F is the outermost: no move, no callback
    EXPECT_EQ(1, dbg.shown);
    EXPECT_EQ(1, dbg.down(1));
    EXPECT_EQ(2, dbg.shown);
    seen.push_back(where() + " y=" + ValueIn(*dbg.context(), "y"));
    EXPECT_EQ(1, dbg.down(5));  // stops at the frame executing
    EXPECT_EQ(3, dbg.shown);
    EXPECT_EQ(h, dbg.currentStackFrame());
    EXPECT_EQ(0, dbg.down(1));
    EXPECT_EQ(0, dbg.up(0));
    EXPECT_EQ(0, dbg.up(-2));
    EXPECT_EQ(2, dbg.up(7));
    EXPECT_EQ(1, dbg.home());
    EXPECT_EQ(5, dbg.shown);
    EXPECT_EQ(h, dbg.currentStackFrame());
    seen.push_back(where() + " v=" + ValueIn(*dbg.context(), "v"));
    // An assignment in a caller's context writes the caller's local.
    EXPECT_EQ(1, dbg.up(1));
    std::unique_ptr<EvalableBlock> b(ParserGetEvalableBlock("y = y + 1000"));
    b->eval(*dbg.context());
    EXPECT_EQ(h, dbg.executingFrame());
  };
  EXPECT_EQ("1113", o.call("F"));
  EXPECT_EQ(
      "H:0 DebugObj.H(v = 2) line 0|F:2 DebugObj.F() line 2 a=1|G:2 DebugObj.G(x = 1) line 2 y=2|"
      "H:0 DebugObj.H(v = 2) line 0 v=2|",
      [&seen] {
        std::string s;
        for (const std::string& x : seen) s += x + "|";
        return s;
      }());
  d.detach();
}

TEST_F(DebuggerStepTest, HistoryLinesShowArgumentsShortAndBlocksByName) {
  Obj o({"Sub Show(n As Long, s As String, d As Double, o As Object, t As String)\n"
         "  m = n\n"
         "End Sub\n",
         "Function Outer() As Long\n"
         "  Show 3, \"abcdefghijklmnopqrstuvwxyz\", 1.5, Nothing, \"ab\"\n"
         "  Outer = m\n"
         "End Function\n"},
        {"m"}, "Form1");
  RecordingDebugger d;
  d.attach();
  d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, o.proc("Show"), 0));
  std::vector<std::string> history;
  d.atStop = [&history](RecordingDebugger&, StopPoint*) {
    int i = 0;
    for (ExecutionStackIterator it; it.current(); it.next())
      history.push_back("#" + std::to_string(i++) + " " + it.current()->lineWithArgs());
  };
  // Called from an evaluated block: its frame is the outermost line.
  std::unique_ptr<EvalableBlock> block(ParserGetEvalableBlock("m = 0\nm = Outer()"));
  Context context(o.rep, 1);
  block->eval(context);
  EXPECT_EQ("3", o.member("m"));
  ASSERT_EQ(3u, history.size());
  EXPECT_EQ("#0 Form1.Show(n = 3, s = \"abcdefghijklmnop...\", d = 1.5, o = Nothing, t = \"ab\") line 0",
            history[0]);
  EXPECT_EQ("#1 Form1.Outer() line 0", history[1]);
  EXPECT_EQ("#2 Form1.<block> line 1", history[2]);
  d.detach();
}

// Throws PauseExecution at its first poll, as the break key does.
class BreakingApp : public StoreApplication {
 public:
  void PollUserBreak() override {
    if (polls++ == 0) throw PauseExecution();
  }
  int polls = 0;
};

const char* kLongTyped =
    "Function L() As Long\n"
    "  Dim i As Long, n As Long\n"
    "  For i = 1 To 1000\n"
    "    n = n + 1\n"
    "  Next i\n"
    "  L = n\n"
    "End Function\n";
const char* kLongTree =
    "Function L() As Long\n"
    "  Dim i, n\n"
    "  For i = 1 To 1000\n"
    "    n = n + 1\n"
    "  Next i\n"
    "  L = n\n"
    "End Function\n";

TEST_F(DebuggerStepTest, TheBreakKeySuspendsWithADebuggerAndEndsTheRunWithout) {
  for (const char* text : {kLongTyped, kLongTree}) {
    SCOPED_TRACE(text);
    Obj o({text});
    {
      BreakingApp app;
      EXPECT_THROW(o.call("L"), PauseExecution);
    }
    RecordingDebugger d;
    d.attach();
    d.watch = {"n"};
    {
      BreakingApp app;
      EXPECT_EQ("1000", o.call("L"));
    }
    // One stop in the loop, no stop point; the run went on to its end.
    ASSERT_EQ(1, d.stops) << Join(d.log);
    EXPECT_EQ(0u, d.log[0].find("stop L:2 n=")) << Join(d.log);
    EXPECT_EQ("ended", d.log.back());
    EXPECT_FALSE(ExecutionStack::hookRaised());
    // A debugger that sees only enabled evaluations leaves the break alone.
    d.setOnlyWhenEnabled(true);
    {
      BreakingApp app;
      EXPECT_THROW(o.call("L"), PauseExecution);
    }
    EXPECT_EQ(1, d.stops);
    d.detach();
  }
}

TEST_F(DebuggerStepTest, AStopStatementSuspendsOnlyWhereTheDebuggerLooks) {
  Obj o({"Function F() As Long\n  F = 1\n  Stop\n  F = 2\nEnd Function\n"});
  RecordingDebugger d;
  d.attach();
  d.setOnlyWhenEnabled(true);
  EXPECT_THROW(o.call("F"), PauseExecution);
  EXPECT_EQ(0, d.stops);
  {
    DebugEnabler on;
    EXPECT_EQ("2", o.call("F"));
  }
  EXPECT_EQ("stop F:1\nnotify 1 F\nended\n", Join(d.log));
  d.detach();
}

TEST_F(DebuggerStepTest, ADebuggerAskingForEnablersSeesOnlyTheEnabledEvaluation) {
  Obj o({kFive}, {"m"});
  RecordingDebugger d;
  d.attach();
  d.setOnlyWhenEnabled(true);
  d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, o.proc("Five"), 2));
  o.call("Five");  // not enabled: unseen
  EXPECT_EQ(0, d.stops);
  {
    DebugEnabler on;
    EXPECT_TRUE(DebugEnabler::inScope());
    o.call("Five");
  }
  EXPECT_FALSE(DebugEnabler::inScope());
  o.call("Five");
  EXPECT_EQ("stop Five:2 k0\nnotify 1 Five\nended\n", Join(d.log));
  // A debugger that does not ask sees every run.
  d.setOnlyWhenEnabled(false);
  o.call("Five");
  EXPECT_EQ(2, d.stops);
  d.detach();
}

// --- exception traps ------------------------------------------------------------------------

// Counts the errors the application is asked to report.
class ReportingApp : public StoreApplication {
 public:
  int ReportStoreError(StoreException&) override {
    ++reported;
    return 0;
  }
  int reported = 0;
};

enum Source { kBasicDivision, kNativeMethod, kDeclaredFault };

// A method implemented in C++ that fails.
class NativeFail : public MethodField {
 public:
  NativeFail() : MethodField("NativeFail", kTypeLong) {}
  Value* invoke(InterObjRep&, ValueList*, int) override { throw StoreException("Native method failed."); }
};

// The raising procedure P (its statement on line 1), called by Q; Q catches when asked.
std::string RaisingText(Source source) {
  switch (source) {
    case kBasicDivision:
      return "Function P() As Long\n  Dim z As Long\n  P = 7 \\ z\nEnd Function\n";
    case kNativeMethod:
      return "Function P() As Long\n  Dim z As Long\n  P = NativeFail()\nEnd Function\n";
    default:
      return "Function P() As Long\n  Dim z As Long\n  P = FaultyDivide(7, z)\nEnd Function\n";
  }
}
const char* kCallerPlain = "Function Q() As Long\n  Q = P()\nEnd Function\n";
const char* kCallerCatching =
    "Function Q() As Long\n  Try\n    Q = P()\n  Catch\n    Q = -1\n  End Try\nEnd Function\n";

struct TrapCase {
  Source source;
  bool system;      // switch the system traps on (else the interpretive ones)
  bool ignored;     // the object's module is the ignored one
  bool caught;      // Q catches
  const char* how;  // the answer at the stop: "cont" or "terminate"
};

// Runs Q; answers what happened: "trapped P:1 <text> | <outcome>".
std::string RunTrap(const TrapCase& c) {
  Obj o({RaisingText(c.source).c_str(), c.caught ? kCallerCatching : kCallerPlain});
  o.rep->addField(new NativeFail, nullptr, 0);
  std::unique_ptr<Field> decl(ParserParseDeclare(
      "Declare Function FaultyDivide Lib \"ovstore_testfault\" (ByVal a As Long, ByVal b As Long) As Long"));
  o.rep->addField(decl.release(), nullptr, 0);
  RecordingDebugger d;
  d.attach();
  EXPECT_EQ(c.system ? 1 : 0, d.trapSystemExceptions(c.system ? 1 : 0));
  EXPECT_EQ(c.system ? 0 : 1, d.trapInterpretiveExceptions(c.system ? 0 : 1));
  d.setIgnoreExceptionsModule(c.ignored ? 254 : 7);
  d.commands = {c.how};
  std::string trapped;
  d.atStop = [&trapped](RecordingDebugger& dbg, StopPoint* sp) {
    EXPECT_EQ(nullptr, sp);
    ASSERT_TRUE(dbg.flags() & Debugger::DBG_EXCEPTION_TRAPPED);
    ASSERT_NE(nullptr, dbg.trappedException());
    trapped = "trapped " + Name(dbg.suspendedProc()) + ":" + std::to_string(dbg.suspendedLine()) + " " +
              dbg.trappedException()->what() + " | ";
  };
  std::string outcome;
  ReportingApp app;
  const int handling = StoreApplication::HandleExceptions(1);
  try {
    outcome = "result " + o.call("Q");
  } catch (TerminateExecution&) {
    outcome = "terminated";
  } catch (StoreException& e) {
    // As an entry from Basic does: report it unless the user was shown it.
    StoreApplication::HandleException(e);
    outcome = std::string(e.what()) + " reported " + std::to_string(app.reported);
  }
  StoreApplication::HandleExceptions(handling);
  EXPECT_EQ(0, d.flags() & Debugger::DBG_EXCEPTION_TRAPPED);
  d.detach();
  return trapped + outcome;
}

TEST_F(DebuggerStepTest, TrapTable) {
  const std::string division = "Integer division by zero.";
  const std::string native = "Native method failed.";
  struct Row {
    TrapCase c;
    std::string expected;
  };
  // clang-format off
  const Row rows[] = {
      // Each source with its own switch on: trapped in P at line 1, reported once.
      {{kBasicDivision, false, false, false, "cont"}, "trapped P:1 " + division + " | " + division + " reported 0"},
      {{kNativeMethod, false, false, false, "cont"}, "trapped P:1 " + native + " | " + native + " reported 0"},
      {{kDeclaredFault, true, false, false, "cont"}, "trapped P:1 " + division + " | " + division + " reported 0"},
      // The other kind's switch on only: not trapped, reported by the application.
      {{kBasicDivision, true, false, false, "cont"}, division + " reported 1"},
      {{kNativeMethod, true, false, false, "cont"}, native + " reported 1"},
      {{kDeclaredFault, false, false, false, "cont"}, division + " reported 1"},
      // From the ignored module: never trapped.
      {{kBasicDivision, false, true, false, "cont"}, division + " reported 1"},
      {{kNativeMethod, false, true, false, "cont"}, native + " reported 1"},
      {{kDeclaredFault, true, true, false, "cont"}, division + " reported 1"},
      // A Catch of the caller takes it: the program handles it, nothing trapped.
      {{kBasicDivision, false, false, true, "cont"}, "result -1"},
      {{kNativeMethod, false, false, true, "cont"}, "result -1"},
      {{kDeclaredFault, true, false, true, "cont"}, "result -1"},
      // Stop at the trap ends the run.
      {{kBasicDivision, false, false, false, "terminate"}, "trapped P:1 " + division + " | terminated"},
      {{kNativeMethod, false, false, false, "terminate"}, "trapped P:1 " + native + " | terminated"},
      {{kDeclaredFault, true, false, false, "terminate"}, "trapped P:1 " + division + " | terminated"},
  };
  // clang-format on
  int i = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(i++);
    EXPECT_EQ(r.expected, RunTrap(r.c));
  }
}

TEST_F(DebuggerStepTest, TrapSwitchesReadWithMinus99AndTakeNonZeroAsOn) {
  RecordingDebugger d;
  EXPECT_EQ(0, d.trapSystemExceptions(-99));
  EXPECT_EQ(1, d.trapSystemExceptions(5));
  EXPECT_EQ(1, d.trapSystemExceptions(-99));
  EXPECT_EQ(1, d.trapSystemExceptions(-1));
  EXPECT_EQ(0, d.trapSystemExceptions(0));
  EXPECT_EQ(0, d.trapInterpretiveExceptions(-99));
  EXPECT_EQ(1, d.trapInterpretiveExceptions(1));
  EXPECT_EQ(0, d.trapSystemExceptions(-99));
  EXPECT_EQ(-1, d.ignoreExceptionsModule());
}

TEST_F(DebuggerStepTest, AnErrorCaughtInItsOwnFrameIsNotTrappedAndOneUncaughtIsTrappedOnce) {
  // The Catch in P's own frame takes the error; the rethrow from the Catch clause goes on
  // to Q, which does not catch: trapped once, at the Throw.
  Obj o(
      {"Function P() As Long\n"
       "  Dim z As Long\n"
       "  Try\n"
       "    P = 7 \\ z\n"
       "  Catch\n"
       "    P = -1\n"
       "  End Try\n"
       "  Throw Again\n"
       "End Function\n",
       kCallerPlain});
  RecordingDebugger d;
  d.attach();
  d.trapInterpretiveExceptions(1);
  EXPECT_THROW(o.call("Q"), BasicException);
  EXPECT_EQ("stop P:6 error\nnotify 1 P\nended\n", Join(d.log));
  d.detach();
}

}  // namespace
