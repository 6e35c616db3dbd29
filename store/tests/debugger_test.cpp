// The debugger: Basic procedures compiled by the parser and run by the store, with a
// recording debugger that answers each stop (continue, or end the run).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "debugger_kit.h"
#include "parser/ovparse.h"
#include "store/context.h"
#include "store/debugger.h"
#include "store/evalable.h"
#include "store/field_data.h"
#include "store/idstring.h"
#include "store/interobj.h"
#include "store/procfield.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/types.h"
#include "store/valstring.h"
#include "store/value.h"
#include "utils/xexception.h"

namespace {

using namespace debugkit;

// F sums 1..5 in a typed loop. Stop point lines count from 0 at the line after the
// header: the statements are on lines 1 (n = 0), 2 (For), 3 (the sum) and 5 (F = n).
const char* kSum =
    "Function F() As Long\n"
    "  Dim i As Long, n As Long\n"
    "  n = 0\n"
    "  For i = 1 To 5\n"
    "    n = n + i\n"
    "  Next i\n"
    "  F = n\n"
    "End Function\n";

// The same loop over Variants: it runs as trees.
const char* kSumTree =
    "Function F() As Long\n"
    "  Dim i, n\n"
    "  n = 0\n"
    "  For i = 1 To 5\n"
    "    n = n + i\n"
    "  Next i\n"
    "  F = n\n"
    "End Function\n";

// G adds 1 to the member m; F calls it three times.
const char* kCaller =
    "Function F() As Long\n"
    "  Dim i As Long\n"
    "  For i = 1 To 3\n"
    "    G\n"
    "  Next i\n"
    "  F = m\n"
    "End Function\n";
const char* kCallee =
    "Sub G()\n"
    "  m = m + 1\n"
    "End Sub\n";

struct BP {
  const char* proc;
  int line;
  unsigned char flags;
  int pass;
  const char* condition;  // null: none
  const char* action;     // null: none
};

struct WP {
  const char* proc;  // null: global
  const char* condition;
};

struct StopCase {
  const char* name;
  std::vector<const char*> procs;
  std::vector<BP> breaks;
  std::vector<WP> watches;
  std::vector<std::string> watch;  // shown at each stop
  const char* expected;            // the callbacks
  const char* result;              // F's value
  int breaksLeft;                  // breakpoints in the table afterwards
  int activeLeft;                  // of them active
};

BreakPoint* MakeBreak(Obj& o, const BP& b) {
  BreakPoint* bp = new SimpleBreakPoint(b.flags, o.proc(b.proc), b.line);
  if (b.condition) bp = bp->setCondition(ParserGetEvalableExpression(b.condition), b.condition);
  if (b.action) bp->setAction(ParserGetEvalableBlock(b.action), b.action);
  if (b.pass) bp->setPassCount(b.pass);
  return bp;
}

void RunCase(const StopCase& c) {
  SCOPED_TRACE(c.name);
  Obj o({}, {"m"});
  for (const char* p : c.procs) o.rep->addField(Compile(p), nullptr, 0);
  RecordingDebugger d;
  d.watch = c.watch;
  d.attach();
  for (const BP& b : c.breaks) ASSERT_NE(nullptr, d.addBreakpoint(MakeBreak(o, b)));
  for (const WP& w : c.watches)
    ASSERT_NE(nullptr, d.addWatchpoint(new WatchPoint(SPF_ACTIVE, w.proc ? o.proc(w.proc) : nullptr, 0,
                                                      ParserGetEvalableExpression(w.condition), w.condition,
                                                      nullptr, nullptr)));
  EXPECT_EQ(c.result, o.call("F"));
  d.detach();
  EXPECT_EQ(c.expected, Join(d.log));
  EXPECT_TRUE(d.suspendedInside);
  int left = 0, active = 0;
  BreakPointIterator it(d);
  while (BreakPoint* bp = it()) {
    ++left;
    active += bp->isActive() ? 1 : 0;
  }
  EXPECT_EQ(c.breaksLeft, left);
  EXPECT_EQ(c.activeLeft, active);
  EXPECT_FALSE(Debugger::debuggerIsSuspended());
}

TEST_F(DebuggerTest, StopScenarios) {
  const unsigned char A = SPF_ACTIVE;
  // clang-format off
  const StopCase cases[] = {
      {"breakpoint on the first statement", {kSum}, {{"F", 1, A, 0, nullptr, nullptr}}, {}, {"n"},
       "stop F:1 k0 n=0\nnotify 1 F\nended\n", "15", 1, 1},
      {"a line without a statement moves to the next", {kSum}, {{"F", 0, A, 0, nullptr, nullptr}}, {}, {},
       "stop F:1 k0\nnotify 1 F\nended\n", "15", 1, 1},
      {"conditional breakpoint", {kSum}, {{"F", 3, A, 0, "i = 3", nullptr}}, {}, {"i", "n"},
       "stop F:3 k1 i=3 n=3\nnotify 1 F\nended\n", "15", 1, 1},
      {"pass count 3", {kSum}, {{"F", 3, A, 3, nullptr, nullptr}}, {}, {"i"},
       "stop F:3 k0 i=4\nstop F:3 k0 i=5\nnotify 1 F\nended\n", "15", 1, 1},
      {"condition and pass count: the passes count true conditions", {kSum},
       {{"F", 3, A, 1, "i Mod 2 = 1", nullptr}}, {}, {"i"},
       "stop F:3 k1 i=3\nstop F:3 k1 i=5\nnotify 1 F\nended\n", "15", 1, 1},
      {"disable on fire", {kSum}, {{"F", 3, A | SPF_DISABLE_ON_FIRE, 0, nullptr, nullptr}}, {}, {"i"},
       "stop F:3 k0 i=1\nnotify 1 F\nended\n", "15", 1, 0},
      {"delete on fire", {kSum}, {{"F", 3, A | SPF_DELETE_ON_FIRE, 0, nullptr, nullptr}}, {}, {"i"},
       "stop F:3 k0 i=1\nnotify 1 F\nended\n", "15", 0, 0},
      {"an inactive breakpoint", {kSum}, {{"F", 3, 0, 0, nullptr, nullptr}}, {}, {}, "", "15", 1, 0},
      {"an action changes a local, seen after the resume", {kSum}, {{"F", 5, A, 0, nullptr, "n = 100"}}, {},
       {"n"}, "stop F:5 k0 n=100\nnotify 1 F\nended\n", "100", 1, 1},
      {"a condition that raises an error stops with it", {kSum}, {{"F", 3, A, 0, "1 \\ (i - 2) = 5", nullptr}},
       {}, {"i"}, "stop F:3 k1 error i=2\nnotify 1 F\nended\n", "15", 1, 1},
      {"a global watchpoint", {kCaller, kCallee}, {}, {{nullptr, "m = 2"}}, {"m"},
       "stop F:2 k2 m=2\nnotify 1 F\nended\n", "3", 0, 0},
      {"a procedure watchpoint", {kSum}, {}, {{"F", "n > 5"}}, {"i", "n"},
       "stop F:3 k2 i=4 n=6\nnotify 1 F\nended\n", "15", 0, 0},
      {"a breakpoint in the callee", {kCaller, kCallee}, {{"G", 0, A, 0, "m = 1", nullptr}}, {}, {"m"},
       "stop G:0 k1 m=1\nnotify 1 G\nended\n", "3", 1, 1},
  };
  // clang-format on
  for (const StopCase& c : cases) RunCase(c);
}

// A breakpoint in the loop of kSum (typed) or kSumTree (trees): every pass, the locals
// current; an action adding 1 to i changes the loop.
std::string LoopStops(const char* text, const char* action) {
  Obj o({text});
  RecordingDebugger d;
  d.watch = {"i", "n"};
  d.attach();
  BreakPoint* bp = new SimpleBreakPoint(SPF_ACTIVE, o.proc("F"), 3);
  if (action) bp->setAction(ParserGetEvalableBlock(action), action);
  d.addBreakpoint(bp);
  const std::string result = o.call("F");
  d.detach();
  return Join(d.log) + "result " + result;
}

TEST_F(DebuggerTest, ABreakpointInATypedLoopStopsOnEveryPassWithTheLocalsCurrent) {
  const std::string typed = LoopStops(kSum, nullptr);
  EXPECT_EQ(
      "stop F:3 k0 i=1 n=0\nstop F:3 k0 i=2 n=1\nstop F:3 k0 i=3 n=3\nstop F:3 k0 i=4 n=6\n"
      "stop F:3 k0 i=5 n=10\nnotify 1 F\nended\nresult 15",
      typed);
  EXPECT_EQ(typed, LoopStops(kSumTree, nullptr));
  // i = i + 1 before each pass: the passes add 2, 4 and 6.
  const std::string changed = LoopStops(kSum, "i = i + 1");
  EXPECT_EQ("stop F:3 k0 i=2 n=0\nstop F:3 k0 i=4 n=2\nstop F:3 k0 i=6 n=6\nnotify 1 F\nended\nresult 12",
            changed);
  EXPECT_EQ(changed, LoopStops(kSumTree, "i = i + 1"));
}

TEST_F(DebuggerTest, ExpressionsInTheSuspendedContextReadAndWriteTheFrame) {
  Obj o({kSum});
  RecordingDebugger d;
  d.attach();
  d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, o.proc("F"), 5));
  d.atStop = [](RecordingDebugger& dbg, StopPoint*) {
    // Locals before members; a write lands in the frame and F returns it.
    EXPECT_EQ("15", ValueIn(*dbg.context(), "n"));
    EXPECT_EQ("6", ValueIn(*dbg.context(), "i"));
    std::unique_ptr<EvalableBlock> b(ParserGetEvalableBlock("n = n * 2"));
    b->eval(*dbg.context());
    // Outside a frame the names are the object's and the globals': i is unknown there.
    Context plain(dbg.object(), 1);
    EXPECT_EQ("error", ValueIn(plain, "i"));
  };
  EXPECT_EQ("30", o.call("F"));
  d.detach();
}

TEST_F(DebuggerTest, TerminateExecutionFromTheStopUnwindsEverything) {
  const long live = InterObjRep::LiveObjects();
  {
    Obj o({kCaller, kCallee}, {"m"});
    RecordingDebugger d;
    d.terminateAt = 2;
    d.attach();
    d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, o.proc("G"), 0));
    EXPECT_THROW(o.call("F"), TerminateExecution);
    EXPECT_EQ(0, ExecutionStack::activeFrames());
    EXPECT_EQ(1, d.ended);
    EXPECT_EQ("stop G:0 k0\nnotify 1 G\nstop G:0 k0\nnotify 1 G\nended\n", Join(d.log));
    EXPECT_EQ("1", o.member("m"));
    // The next run starts afresh.
    d.terminateAt = 0;
    d.log.clear();
    EXPECT_EQ("4", o.call("F"));
    EXPECT_EQ(2, d.ended);
    d.detach();
  }
  EXPECT_EQ(live, InterObjRep::LiveObjects());
}

TEST_F(DebuggerTest, StopStatementSuspendsWithNoStopPoint) {
  Obj o({"Function F() As Long\n  F = 1\n  Stop\n  F = 2\nEnd Function\n"});
  RecordingDebugger d;
  d.attach();
  EXPECT_EQ("2", o.call("F"));
  EXPECT_EQ("stop F:1\nnotify 1 F\nended\n", Join(d.log));
  d.detach();
  // Without a debugger the Stop pauses the run.
  EXPECT_THROW(o.call("F"), PauseExecution);
}

TEST_F(DebuggerTest, ReplaceBreakpointChainsEachSetOnTheLastResult) {
  Obj o({kSum});
  RecordingDebugger d;
  d.watch = {"i", "n"};
  d.attach();
  BreakPoint* bp = d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, o.proc("F"), 3));
  ASSERT_NE(nullptr, bp);
  // A condition makes a conditional breakpoint in its place.
  BreakPoint* b1 = bp->setCondition(ParserGetEvalableExpression("i >= 4"), "i >= 4");
  EXPECT_EQ(SPK_CONDITIONAL_BREAKPOINT, b1->kind());
  ASSERT_TRUE(d.replaceBreakpoint(bp, b1));
  BreakPoint* b2 = b1->setAction(ParserGetEvalableBlock("n = n + 100"), "n = n + 100");
  ASSERT_TRUE(d.replaceBreakpoint(b1, b2));
  BreakPoint* b3 = b2->setPassCount(1);
  ASSERT_TRUE(d.replaceBreakpoint(b2, b3));
  // A condition that does not compile: the parser's error, the breakpoint unchanged.
  EXPECT_THROW(ParserGetEvalableExpression("i >= >= 4"), XException);
  EXPECT_EQ(std::string("i >= 4"), b3->conditionText());
  BreakPointIterator it(d);
  EXPECT_EQ(b3, it());
  EXPECT_EQ(nullptr, it());
  char text[kStopPointDescriptionSize];
  b3->description(text);
  EXPECT_EQ("F, line 3, pass 1, do 'n = n + 100' if i >= 4", std::string(text));
  EXPECT_EQ("115", o.call("F"));
  EXPECT_EQ("stop F:3 k1 i=5 n=110\nnotify 1 F\nended\n", Join(d.log));
  // Taking the condition away makes a simple breakpoint that keeps the action.
  BreakPoint* b4 = b3->setCondition(nullptr, "");
  EXPECT_EQ(SPK_BREAKPOINT, b4->kind());
  EXPECT_EQ(std::string("n = n + 100"), b4->actionText());
  ASSERT_TRUE(d.replaceBreakpoint(b3, b4));
  EXPECT_EQ(b4, d.findBreakpoint(o.proc("F"), 3));
  // Replacing what is not in the table changes nothing.
  SimpleBreakPoint loose(SPF_ACTIVE, o.proc("F"), 1);
  EXPECT_FALSE(d.replaceBreakpoint(&loose, b4));
  d.detach();
}

TEST_F(DebuggerTest, DescriptionsAreCutToTheBuffer) {
  Obj o({kSum});
  const std::string cond = "n = 1 Or n = 2 Or n = 3 Or n = 4 Or n = 5 Or n = 6 Or n = 7 Or n = 8 Or n = 9";
  WatchPoint wp(SPF_ACTIVE, nullptr, 0, ParserGetEvalableExpression(cond.c_str()), cond.c_str(), nullptr,
                nullptr);
  char text[kStopPointDescriptionSize];
  wp.description(text);
  EXPECT_EQ(79u, std::string(text).size());
  EXPECT_EQ("...", std::string(text).substr(76));
  char small[8];
  wp.description(small, sizeof small);
  EXPECT_EQ("watc...", std::string(small));
}

TEST_F(DebuggerTest, BadStopPointsAreRefused) {
  Obj o({kSum}, {"m"});
  RecordingDebugger d;
  MethodField* f = o.proc("F");
  EXPECT_EQ(nullptr, d.addBreakpoint(nullptr));
  EXPECT_EQ(nullptr, d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, nullptr, 2)));
  EXPECT_EQ(nullptr, d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, f, -1)));
  EXPECT_EQ(nullptr, d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, f, 6)));  // End Function
  EXPECT_EQ(nullptr, d.addWatchpoint(new WatchPoint(SPF_ACTIVE, f, 0, nullptr, "", nullptr, nullptr)));
  // The Dim line holds no statement: the breakpoint goes to the next line.
  BreakPoint* first = d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, f, 0));
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(1, first->line());
  EXPECT_EQ(first, d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, f, 1)));
  EXPECT_EQ(first, d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, f, 0)));
  EXPECT_EQ(nullptr, d.findBreakpoint(f, 0));
  EXPECT_FALSE(d.removeBreakpoint(f, 0));
  EXPECT_TRUE(d.removeBreakpoint(f, 1));
  EXPECT_EQ(nullptr, d.findBreakpoint(f, 1));
  // Not a Basic procedure: nowhere to stop.
  std::unique_ptr<Field> decl(
      ParserParseDeclare("Declare Function GetTickCount Lib \"kernel32\" () As Long"));
  MethodField* native = dynamic_cast<MethodField*>(decl.get());
  ASSERT_NE(nullptr, native);
  EXPECT_EQ(nullptr, d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, native, 0)));
}

TEST_F(DebuggerTest, OneDebuggerAtATimeAndNoDetachWhileSuspended) {
  Obj o({kSum});
  RecordingDebugger d, other;
  EXPECT_EQ(nullptr, Debugger::getDebugger());
  d.attach();
  EXPECT_EQ(&d, Debugger::getDebugger());
  EXPECT_THROW(other.attach(), StoreException);
  EXPECT_FALSE(other.isAttached());
  d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, o.proc("F"), 1));
  bool refused = false;
  d.atStop = [&refused](RecordingDebugger& dbg, StopPoint*) {
    try {
      dbg.detach();
    } catch (StoreException&) {
      refused = true;
    }
  };
  EXPECT_FALSE(Debugger::debuggerIsSuspended());
  EXPECT_EQ("15", o.call("F"));
  EXPECT_TRUE(refused);
  EXPECT_TRUE(d.isAttached());
  EXPECT_FALSE(Debugger::debuggerIsSuspended());
  EXPECT_FALSE(d.isSuspended());
  d.detach();
  EXPECT_EQ(nullptr, Debugger::getDebugger());
  other.attach();
  other.detach();
}

TEST_F(DebuggerTest, RemapKeepsABreakpointOnARecompiledMethodAndDeletionDropsIt) {
  Obj o({kSum});
  RecordingDebugger d;
  d.watch = {"n"};
  d.attach();
  MethodField* old = o.proc("F");
  d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, old, 5));
  d.addWatchpoint(
      new WatchPoint(SPF_ACTIVE, old, 0, ParserGetEvalableExpression("n = 6"), "n = 6", nullptr, nullptr));
  // The method's text changes: a new field takes its place (as the method editor does).
  InterProcField* now = Compile(
      "Function F() As Long\n"
      "  Dim i As Long, n As Long\n"
      "  For i = 1 To 3\n"
      "    n = n + i\n"
      "  Next i\n"
      "\n"
      "  F = n * 10\n"
      "End Function\n");
  EXPECT_EQ(1, d.remapBreakpointProcedure(old, now));
  EXPECT_EQ(1, d.remapWatchpointProcedure(old, now));
  o.rep->removeField("F");  // deletes the old field
  o.rep->addField(now, nullptr, 0);
  BreakPointIterator bi(d);
  BreakPoint* bp = bi();
  ASSERT_NE(nullptr, bp);
  EXPECT_EQ(now, bp->procedure());
  EXPECT_EQ(5, bp->line());
  EXPECT_EQ("60", o.call("F"));
  EXPECT_EQ("stop F:5 k2 n=6\nstop F:5 k0 n=6\nnotify 1 F\nended\n", Join(d.log));
  // Deleting the method drops its stop points.
  o.rep->removeField("F");
  BreakPointIterator after(d);
  EXPECT_EQ(nullptr, after());
  WatchPointIterator wafter(d);
  EXPECT_EQ(nullptr, wafter());
  d.detach();
}

TEST_F(DebuggerTest, AStopPointNeverOutlivesItsProcedureInADetachedDebugger) {
  RecordingDebugger d;  // never attached: its tables still follow the store
  {
    Obj o({kSum});
    d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, o.proc("F"), 3));
    d.addWatchpoint(new WatchPoint(SPF_ACTIVE, o.proc("F"), 0, ParserGetEvalableExpression("n > 1"), "n > 1",
                                   nullptr, nullptr));
  }  // the object and its procedures go
  BreakPointIterator bi(d);
  EXPECT_EQ(nullptr, bi());
  WatchPointIterator wi(d);
  EXPECT_EQ(nullptr, wi());
}

TEST_F(DebuggerTest, ABreakpointOnAProcedureCompiledOnItsFirstCallFires) {
  Obj o({}, {"m"});
  InterProcField* g = new InterProcField("G", "Sub G()\n  m = 5\n\n  m = m + 1\nEnd Sub\n");
  g->compileWhenCalled();
  o.rep->addField(g, nullptr, 0);
  RecordingDebugger d;
  d.watch = {"m"};
  d.attach();
  // Kept on its line until the text compiles, then placed on the next statement.
  BreakPoint* bp = d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, g, 1));
  ASSERT_NE(nullptr, bp);
  EXPECT_EQ(1, bp->line());
  o.call("G");
  EXPECT_EQ(2, bp->line());
  EXPECT_EQ("stop G:2 k0 m=5\nnotify 1 G\nended\n", Join(d.log));
  EXPECT_EQ("6", o.member("m"));
  d.detach();
}

// Reads whether the statement hook is up while Basic runs (at the poll).
class HookWatchingApp : public StoreApplication {
 public:
  void PollUserBreak() override {
    ++polls;
    if (ExecutionStack::hookRaised()) ++raised;
  }
  long polls = 0, raised = 0;
};

TEST_F(DebuggerTest, TheHookIsRaisedOnlyForTheProceduresThatNeedIt) {
  const char* hot =
      "Function F() As Long\n"
      "  Dim i As Long, n As Long\n"
      "  For i = 1 To 2000\n"
      "    n = n + i\n"
      "  Next i\n"
      "  F = n\n"
      "End Function\n";
  Obj o({hot, kCallee}, {"m"});
  RecordingDebugger d;
  d.attach();
  auto run = [&o](long& raised) {
    HookWatchingApp app;
    EXPECT_EQ("2001000", o.call("F"));
    EXPECT_GT(app.polls, 0);
    raised = app.raised;
  };
  long raised = -1;
  // Attached with nothing to stop at.
  EXPECT_EQ(HOOK_NO_STATEMENTS, ExecutionStack::hookScope());
  run(raised);
  EXPECT_EQ(0, raised);
  // A breakpoint in a procedure that does not run.
  d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, o.proc("G"), 0));
  EXPECT_EQ(HOOK_ARMED, ExecutionStack::hookScope());
  run(raised);
  EXPECT_EQ(0, raised);
  // A breakpoint that never holds in the running procedure.
  BreakPoint* bp = d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, o.proc("F"), 2));
  d.replaceBreakpoint(bp, bp->setCondition(ParserGetEvalableExpression("i < 0"), "i < 0"));
  run(raised);
  EXPECT_GT(raised, 0);
  EXPECT_EQ("", Join(d.log));
  // A global watchpoint needs every statement.
  d.removeBreakpoint(o.proc("F"), 2);
  d.addWatchpoint(new WatchPoint(SPF_ACTIVE, nullptr, 0, ParserGetEvalableExpression("m < 0"), "m < 0",
                                 nullptr, nullptr));
  EXPECT_EQ(HOOK_EVERY, ExecutionStack::hookScope());
  d.detach();
  EXPECT_FALSE(ExecutionStack::hookRaised());
}

TEST_F(DebuggerTest, ARequestedBreakStopsAtTheNextStatement) {
  Obj o({kSum});
  RecordingDebugger d;
  d.attach();
  d.requestBreak();
  EXPECT_EQ("15", o.call("F"));
  EXPECT_EQ("stop F:1\nnotify 1 F\nended\n", Join(d.log));
  EXPECT_EQ(0, d.flags() & Debugger::DBG_BREAK_REQUESTED);
  EXPECT_EQ(HOOK_NO_STATEMENTS, ExecutionStack::hookScope());
  d.detach();
}

TEST_F(DebuggerTest, AnimateStopsBeforeEveryStatementUntilItIsSwitchedOff) {
  Obj o({kSum});
  RecordingDebugger d;
  d.attach();
  d.setAnimate(true);
  EXPECT_EQ("15", o.call("F"));
  // n = 0, For, five passes of the sum, F = n.
  EXPECT_EQ(
      "stop F:1\nstop F:2\nstop F:3\nstop F:3\nstop F:3\nstop F:3\nstop F:3\nstop F:5\nnotify 1 F\nended\n",
      Join(d.log));
  // Switched off from the stop callback: the run goes on without stopping.
  d.log.clear();
  d.atStop = [](RecordingDebugger& dbg, StopPoint*) { dbg.setAnimate(false); };
  EXPECT_EQ("15", o.call("F"));
  EXPECT_EQ("stop F:1\nnotify 1 F\nended\n", Join(d.log));
  d.detach();
}

// A procedure's own watchpoint and the procedure's last statement: seen as the procedure
// returns normally, in its frame at that statement's line, once; typed code (Long locals),
// trees (Variants) and a typed caller's direct call alike. An error ending the procedure
// tests nothing; Terminate at that stop unwinds the whole run.
const char* kLastTyped =
    "Function F() As Long\n"
    "  Dim n As Long\n"
    "  n = 2\n"
    "  F = n\n"
    "  n = n * 3\n"
    "End Function\n";
const char* kLastTree =
    "Function F() As Long\n"
    "  Dim n\n"
    "  n = 2\n"
    "  F = n\n"
    "  n = n * 3\n"
    "End Function\n";
const char* kLastCaller =
    "Function H() As Long\n"
    "  Dim k As Long\n"
    "  k = F()\n"
    "  H = k + 1\n"
    "End Function\n";
// F's last statement calls G, which sets F's n through its argument and then fails.
const char* kLastFails =
    "Function F() As Long\n"
    "  Dim n As Long\n"
    "  n = 2\n"
    "  G n\n"
    "End Function\n";
const char* kSetsAndFails =
    "Sub G(x As Long)\n"
    "  x = 6\n"
    "  x = x \\ 0\n"
    "End Sub\n";

TEST_F(DebuggerTest, AProceduresOwnWatchpointSeesItsLastStatementAsItReturns) {
  struct Case {
    const char* name;
    std::vector<const char*> procs;
    const char* call;
    const char* condition;  // F's watchpoint
    bool terminate;         // end the run at the first stop
    const char* expected;
    const char* result;  // "error": the call raised one; "terminated": the run was ended
  } cases[] = {
      {"typed", {kLastTyped}, "F", "n = 6", false, "stop F:3 k2 n=6\nnotify 1 F\nended\n", "2"},
      {"tree", {kLastTree}, "F", "n = 6", false, "stop F:3 k2 n=6\nnotify 1 F\nended\n", "2"},
      {"a typed caller's direct call", {kLastTyped, kLastCaller}, "H", "n = 6", false,
       "stop F:3 k2 n=6\nnotify 1 F\nended\n", "3"},
      {"true before the last statement: once", {kLastTyped}, "F", "n > 1", false,
       "stop F:2 k2 n=2\nnotify 1 F\nended\n", "2"},
      {"true before, tree", {kLastTree}, "F", "n > 1", false, "stop F:2 k2 n=2\nnotify 1 F\nended\n", "2"},
      {"never true", {kLastTyped}, "F", "n = 7", false, "", "2"},
      {"an error ends it", {kLastFails, kSetsAndFails}, "F", "n = 6", false, "", "error"},
      {"Terminate at the stop", {kLastTyped, kLastCaller}, "H", "n = 6", true,
       "stop F:3 k2 n=6\nnotify 1 F\nended\n", "terminated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Obj o({});
    for (const char* p : c.procs) o.rep->addField(Compile(p), nullptr, 0);
    RecordingDebugger d;
    d.watch = {"n"};
    d.terminateAt = c.terminate ? 1 : 0;
    d.attach();
    ASSERT_NE(nullptr, d.addWatchpoint(new WatchPoint(SPF_ACTIVE, o.proc("F"), 0,
                                                      ParserGetEvalableExpression(c.condition), c.condition,
                                                      nullptr, nullptr)));
    std::string result;
    try {
      result = o.call(c.call);
    } catch (TerminateExecution&) {
      result = "terminated";
    } catch (XException&) {
      result = "error";
    }
    EXPECT_EQ(0, ExecutionStack::activeFrames());
    d.detach();
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.expected, Join(d.log));
    EXPECT_TRUE(d.suspendedInside);
    EXPECT_FALSE(Debugger::debuggerIsSuspended());
  }
}

}  // namespace
