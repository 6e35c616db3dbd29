// "Debugger" from Basic: the readings without a debugger and writes that change nothing;
// with a test debugger attached, "Available", "Suspended" read by Basic run inside a
// stop, the trap switches for each value written, the ignored module and its range;
// the stream block.
#include "developer/idebugger.h"

#include <gtest/gtest.h>

#include <string>

#include "devkit.h"
#include "store/debugger.h"

namespace {

using namespace devkit;

// Answers each stop by reading "Debugger.Suspended" with Basic run inside it. Where a
// code editor debugs, the probe takes its place for the test and hands it back.
class ProbeDebugger : public Debugger {
 public:
  ProbeDebugger() : owner_(Debugger::getDebugger()) {
    if (owner_)
      owner_->handOver(*this);
    else
      attach();
  }
  ~ProbeDebugger() override {
    if (owner_)
      handOver(*owner_);
    else
      detach();
  }
  void stop(StopPoint*) override {
    ++stops;
    seen = BasicValue("Debugger.Suspended");
  }
  int stops = 0;
  std::string seen;

 private:
  Debugger* owner_;
};

// No debugger for a scope: the attached one (a code editor made at start-up) steps aside.
class NoDebugger {
 public:
  NoDebugger() : was_(Debugger::getDebugger()) {
    if (was_) was_->detach();
  }
  ~NoDebugger() {
    if (was_ && !Debugger::getDebugger()) was_->attach();
  }

 private:
  Debugger* was_;
};

IDebugger* Published() {
  Publish();
  return IDebugger::Native(ObjectStore::find("Debugger"));
}

TEST(PublishedDebugger, WithoutADebuggerReadsFalseAndIgnoresWrites) {
  ASSERT_NE(nullptr, Published());
  NoDebugger none;
  ASSERT_EQ(nullptr, Debugger::getDebugger());
  for (const char* member : {"Available", "Suspended", "TrapSystemExceptions", "TrapInterpretiveExceptions"}) {
    SCOPED_TRACE(member);
    EXPECT_EQ("0", BasicValue(std::string("Debugger.") + member));
  }
  EXPECT_EQ("-1", BasicValue("Debugger.IgnoreExceptionsModule", "Integer"));
  BasicOutcome out = RunBasic(
      "Debugger.TrapSystemExceptions = True\nDebugger.TrapInterpretiveExceptions = 1\n"
      "Debugger.IgnoreExceptionsModule = 3");
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ("0", BasicValue("Debugger.TrapSystemExceptions"));
  EXPECT_EQ("0", BasicValue("Debugger.TrapInterpretiveExceptions"));
  EXPECT_EQ("-1", BasicValue("Debugger.IgnoreExceptionsModule", "Integer"));
  // A debugger attached afterwards finds its switches as they were.
  ProbeDebugger d;
  EXPECT_EQ(0, d.trapSystemExceptions(-99));
  EXPECT_EQ(-1, d.ignoreExceptionsModule());
}

TEST(PublishedDebugger, AvailableOnceACodeEditorIsMadeWithNothingRun) {
  ASSERT_NE(nullptr, Published());
  EXPECT_EQ("-1", BasicValue("Debugger.Available"));
}

TEST(PublishedDebugger, AvailableAndSuspendedInsideAStop) {
  ASSERT_NE(nullptr, Published());
  ProbeDebugger d;
  EXPECT_EQ("-1", BasicValue("Debugger.Available"));
  EXPECT_EQ("0", BasicValue("Debugger.Suspended"));
  BasicOutcome out = RunBasic("Dim a As Long\na = 1\nStop\na = 2");
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ(1, d.stops);
  EXPECT_EQ("-1", d.seen);
  EXPECT_EQ("0", BasicValue("Debugger.Suspended"));
}

// Any non-zero value switches a trap on (1 as well as True), 0 off; the store's own
// reading (-99) agrees with Basic's.
TEST(PublishedDebugger, TrapSwitchesForEachValueWritten) {
  ASSERT_NE(nullptr, Published());
  ProbeDebugger d;
  struct Case {
    const char* written;
    int store;
    const char* read;
  } cases[] = {{"True", 1, "-1"}, {"0", 0, "0"}, {"1", 1, "-1"}, {"False", 0, "0"}, {"-1", 1, "-1"}, {"7", 1, "-1"}};
  for (const char* member : {"TrapSystemExceptions", "TrapInterpretiveExceptions"}) {
    bool system = std::string(member) == "TrapSystemExceptions";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(member) + " = " + c.written);
      BasicOutcome out = RunBasic(std::string("Debugger.") + member + " = " + c.written);
      ASSERT_TRUE(out.ok) << out.error;
      EXPECT_EQ(c.store, system ? d.trapSystemExceptions(-99) : d.trapInterpretiveExceptions(-99));
      EXPECT_EQ(c.read, BasicValue(std::string("Debugger.") + member));
    }
  }
  // Each switch is its own.
  RunBasic("Debugger.TrapSystemExceptions = True\nDebugger.TrapInterpretiveExceptions = False");
  EXPECT_EQ(1, d.trapSystemExceptions(-99));
  EXPECT_EQ(0, d.trapInterpretiveExceptions(-99));
  d.trapSystemExceptions(0);
}

TEST(PublishedDebugger, IgnoreExceptionsModuleWrittenReadAndBounded) {
  ASSERT_NE(nullptr, Published());
  ProbeDebugger d;
  EXPECT_EQ("-1", BasicValue("Debugger.IgnoreExceptionsModule", "Integer"));
  for (int module : {5, 0, 255, -1}) {
    SCOPED_TRACE(module);
    BasicOutcome out = RunBasic("Debugger.IgnoreExceptionsModule = " + std::to_string(module));
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(module, d.ignoreExceptionsModule());
    EXPECT_EQ(std::to_string(module), BasicValue("Debugger.IgnoreExceptionsModule", "Integer"));
  }
  RunBasic("Debugger.IgnoreExceptionsModule = 9");
  for (int bad : {256, -2, 32767}) {
    SCOPED_TRACE(bad);
    BasicOutcome out = RunBasic("Debugger.IgnoreExceptionsModule = " + std::to_string(bad));
    EXPECT_FALSE(out.ok);
    EXPECT_NE(std::string::npos, out.error.find("IgnoreExceptionsModule")) << out.error;
    EXPECT_EQ(9, d.ignoreExceptionsModule()) << "a refused value changes nothing";
  }
  d.setIgnoreExceptionsModule(-1);
}

// The class a load failure names, or "" when it loaded.
std::string LoadFailure(IDebugger& o, const Bytes& b) {
  try {
    LoadBytes(o, b);
    return "";
  } catch (const ObjectLoadFailed& e) {
    return e.arg(0);
  }
}

TEST(PublishedDebugger, StreamBlockIsTheRevisionByte) {
  IDebugger* proto = Published();
  ASSERT_NE(nullptr, proto);
  InterObjRep* obj = storekit::KeptObject(TestModule(), IDebugger::PO_GetObject(), "DebuggerStream");
  IDebugger* d = IDebugger::Native(obj);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ((Bytes{1}), SaveBytes(*d));
  EXPECT_EQ("", LoadFailure(*d, {1}));
  EXPECT_EQ("", LoadFailure(*d, {0}));
  EXPECT_TRUE(obj->flags() & InterObjRep::kFlagDirty) << "revision 0 is saved again";
  EXPECT_EQ("Debugger", LoadFailure(*d, {2}));
  EXPECT_EQ("Debugger", LoadFailure(*d, {}));
  EXPECT_EQ((Bytes{1}), SaveBytes(*d));
}

}  // namespace
