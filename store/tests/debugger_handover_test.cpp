// Handing a debugger's stop points, traps and attachment over to another debugger.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "debugger_kit.h"

namespace {

using namespace debugkit;

// F adds 1 to m twice; Z divides by zero (an interpretive error).
const char* kTwice =
    "Function F() As Long\n"
    "  m = m + 1\n"
    "  m = m + 1\n"
    "  F = m\n"
    "End Function\n";
const char* kDivide =
    "Function Z() As Long\n"
    "  Dim z As Long\n"
    "  Z = 7 \\ z\n"
    "End Function\n";

WatchPoint* Watch(MethodField* field, const char* condition) {
  return new WatchPoint(SPF_ACTIVE, field, 0, ParserGetEvalableExpression(condition), condition, nullptr, nullptr);
}

// What a debugger holds, in one line: breakpoints, watchpoints, traps, ignored module.
std::string Holds(const Debugger& d) {
  std::string s;
  BreakPointIterator breaks(d);
  while (BreakPoint* bp = breaks()) s += "b" + std::to_string(bp->line()) + " ";
  WatchPointIterator watches(d);
  while (WatchPoint* wp = watches()) s += std::string("w:") + wp->conditionText() + " ";
  s += "traps " + std::to_string(const_cast<Debugger&>(d).trapSystemExceptions(-99)) +
       std::to_string(const_cast<Debugger&>(d).trapInterpretiveExceptions(-99));
  return s + " ignore " + std::to_string(d.ignoreExceptionsModule());
}

struct HandOverCase {
  const char* name;
  bool fromAttached;
  int toBreakLine;      // a breakpoint to has before the hand-over (-1: none)
  const char* fromHas;  // Holds(from) after
  const char* toHas;    // Holds(to) after
  const char* toLog;    // what to records when F runs (attached by then)
};

TEST_F(DebuggerTest, HandOverMovesStopPointsTrapsAndTheAttachment) {
  const HandOverCase cases[] = {
      {"attached", true, -1, "traps 00 ignore -1", "b0 b1 w:m = 2 traps 11 ignore 7",
       "stop F:0 k0\nstop F:1 k0\nstop F:2 k2\nnotify 1 F\nended\n"},
      {"detached, to attached by hand", false, -1, "traps 00 ignore -1", "b0 b1 w:m = 2 traps 11 ignore 7",
       "stop F:0 k0\nstop F:1 k0\nstop F:2 k2\nnotify 1 F\nended\n"},
      {"to has a breakpoint on the same line", true, 1, "traps 00 ignore -1", "b1 b0 w:m = 2 traps 11 ignore 7",
       "stop F:0 k0\nstop F:1 k0\nstop F:2 k2\nnotify 1 F\nended\n"},
  };
  for (const HandOverCase& c : cases) {
    SCOPED_TRACE(c.name);
    Obj o({kTwice}, {"m"});
    RecordingDebugger from, to;
    if (c.fromAttached) from.attach();
    from.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, o.proc("F"), 0));
    from.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, o.proc("F"), 1));
    from.addWatchpoint(Watch(o.proc("F"), "m = 2"));
    from.trapSystemExceptions(1);
    from.trapInterpretiveExceptions(1);
    from.setIgnoreExceptionsModule(7);
    if (c.toBreakLine >= 0) to.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, o.proc("F"), c.toBreakLine));
    from.handOver(to);
    EXPECT_EQ(c.fromHas, Holds(from));
    EXPECT_EQ(c.toHas, Holds(to));
    EXPECT_FALSE(from.isAttached());
    EXPECT_EQ(c.fromAttached, to.isAttached());
    if (!c.fromAttached) to.attach();
    EXPECT_EQ("2", o.call("F"));
    EXPECT_EQ(c.toLog, Join(to.log));
    EXPECT_EQ("", Join(from.log));  // the old one sees nothing
    to.detach();
  }
}

TEST_F(DebuggerTest, HandedOverTrapsStopInTheNewOwner) {
  Obj o({kDivide});
  RecordingDebugger from, to;
  from.attach();
  from.trapInterpretiveExceptions(1);
  from.handOver(to);
  EXPECT_THROW(o.call("Z"), StoreException);
  EXPECT_EQ("stop Z:1 error\nnotify 1 Z\nended\n", Join(to.log));
  EXPECT_EQ("", Join(from.log));
  to.detach();
}

// A recording debugger that runs onNotify when a procedure it stopped in ends (the run
// goes on then, not suspended).
class NotifiedDebugger : public RecordingDebugger {
 public:
  std::function<void()> onNotify;
  void notify(int what) override {
    RecordingDebugger::notify(what);
    if (onNotify) onNotify();
  }
};

// G adds 1 to m; F calls it and goes on.
const char* kCallsG =
    "Function F() As Long\n"
    "  G\n"
    "  m = m + 1\n"
    "  F = m\n"
    "End Function\n";
const char* kG =
    "Sub G()\n"
    "  m = m + 1\n"
    "End Sub\n";

struct RefusalCase {
  const char* name;
  bool inStop;  // tried in the stop callback, else when G (stopped in) has ended
};

TEST_F(DebuggerTest, HandOverIsRefusedWhileARunItStoppedInGoesOn) {
  const RefusalCase cases[] = {{"suspended", true}, {"the run goes on after the stop", false}};
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    Obj o({kCallsG, kG}, {"m"});
    NotifiedDebugger from;
    RecordingDebugger to;
    from.attach();
    from.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, o.proc("G"), 0));
    from.trapInterpretiveExceptions(1);
    std::string tried;
    auto tryHandOver = [&]() {
      try {
        from.handOver(to);
        tried += "moved ";
      } catch (const StoreException&) {
        tried += "refused ";
      }
      tried += Debugger::getDebugger() == &from ? "(from) " : "(other) ";
    };
    if (c.inStop)
      from.atStop = [&](RecordingDebugger&, StopPoint*) { tryHandOver(); };
    else
      from.onNotify = tryHandOver;
    EXPECT_EQ("2", o.call("F"));
    EXPECT_EQ("refused (from) ", tried);
    EXPECT_EQ("stop G:0 k0\nnotify 1 G\nended\n", Join(from.log));
    EXPECT_TRUE(from.isAttached());
    EXPECT_EQ("b0 traps 01 ignore -1", Holds(from));
    EXPECT_EQ("traps 00 ignore -1", Holds(to));
    // Once the run is over the hand-over goes through.
    from.handOver(to);
    EXPECT_TRUE(to.isAttached());
    EXPECT_EQ("b0 traps 01 ignore -1", Holds(to));
    to.detach();
  }
}

// A debugger about to go hands over at once while the run it stopped in goes on: the
// rest of the run stops in the new owner; only a suspended one refuses.
TEST_F(DebuggerTest, HandOverLeavingMovesAtOnceWhileTheRunGoesOn) {
  Obj o({kCallsG, kG}, {"m"});
  NotifiedDebugger from;
  RecordingDebugger to;
  from.attach();
  from.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, o.proc("G"), 0));
  from.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, o.proc("F"), 2));
  from.trapInterpretiveExceptions(1);
  std::string tried;
  from.atStop = [&](RecordingDebugger&, StopPoint*) {
    try {
      from.handOverLeaving(to);
      tried += "moved in the stop ";
    } catch (const StoreException&) {
      tried += "refused in the stop ";
    }
  };
  from.onNotify = [&]() {
    from.handOverLeaving(to);
    tried += Debugger::getDebugger() == &to ? "moved (to)" : "moved (other)";
  };
  EXPECT_EQ("2", o.call("F"));
  EXPECT_EQ("refused in the stop moved (to)", tried);
  EXPECT_EQ("stop G:0 k0\nnotify 1 G\n", Join(from.log));  // its run's end is not reported
  EXPECT_EQ("stop F:2 k0\nnotify 1 F\nended\n", Join(to.log));
  EXPECT_EQ("traps 00 ignore -1", Holds(from));
  EXPECT_EQ("b0 b2 traps 01 ignore -1", Holds(to));
  EXPECT_TRUE(to.isAttached());
  to.detach();
}

TEST_F(DebuggerTest, HandOverToItselfDoesNothing) {
  Obj o({kTwice}, {"m"});
  RecordingDebugger d;
  d.attach();
  d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, o.proc("F"), 1));
  d.handOver(d);
  EXPECT_TRUE(d.isAttached());
  EXPECT_EQ("b1 traps 00 ignore -1", Holds(d));
  EXPECT_EQ("2", o.call("F"));
  EXPECT_EQ("stop F:1 k0\nnotify 1 F\nended\n", Join(d.log));
  d.detach();
}

}  // namespace
