// The interpreter and its surroundings: events with by-reference arguments, Declare ...
// Lib calls into kernel32, Print to a printable target, the user-break poll, the
// debugger hook, evaluable blocks.
#include "exec_kit.h"

#include "store/basicexcept.h"
#include "store/cdllfield.h"
#include "store/iinterobj.h"
#include "store/storeapp.h"
#include "olecls/oclstream.h"

#include <memory>

using namespace execkit;

namespace {

// Builds small Basic procedures as trees of nodes, adds them as fields to scratch objects and
// checks what the interpreter returns, changes or reports to its host. A test makes nodes and
// identifiers with a Prog, puts the fields on an Obj and mostly runs them through CallMember.
// TestApp and Tracer play the host: they gather printed items, break polls and debugger events, so
// they have to exist before the call they observe. Further down, a block runs without a procedure
// around it, and fields go through an OCLStream and back.
ExprNode* Add(ExprNode* a, ExprNode* b) { return Bin(BinaryOp::ADD, a, b); }

TEST(ExecNative, EventHandlerChangesByReferenceArguments) {
  Prog p;
  Obj o;
  // Sub Ping(x As Long): x = x * 2  -- the handler of the object's own event "Ping".
  o.add(p.sub("Ping", {p.let("x", Bin(BinaryOp::MUL, p.id("x"), I(2)))}, {}, {ByRef("x", kTypeLong)}));
  long v = 21;
  ValueList* args = new ValueList;
  // The argument refers to v itself, so the handler's assignment to x lands in the C++ local and
  // 21 becomes 42.
  args->ppush(new IndirectValue<long, kTypeLong>(v));
  args->ref();
  EXPECT_NE(0, o.rep->evalIEvent("Ping", args, 1));
  EXPECT_EQ(42, v);
  // Raised from Basic: RaiseEvent Ping(n) changes the local n.
  o.add(p.func(
      "F", kTypeLong,
      {p.let("n", I(5)), new FunctionCallStmt(2, p.call("Ping", {p.id("n")}), 4), p.let("F", p.id("n"))},
      {Var("n", kTypeLong)}));
  // n starts at 5, the raised event doubles it in place, and F returns the changed local.
  EXPECT_EQ("10", CallMember(o.rep, "F").text);
}

TEST(ExecNative, DeclareLibCallsKernel32) {
  Prog p;
  Obj o;
  // With nullptr as the alias, the field's own name is the entry looked up in the library. WinDir
  // below needs an alias because its Basic name is not the exported one.
  CDLLFuncField* len = new CDLLFuncField("lstrlenA", kTypeLong, "kernel32", nullptr);
  len->addArgument(ByVal("s", kTypeString));
  CDLLFuncField* muldiv = new CDLLFuncField("MulDiv", kTypeLong, "kernel32", nullptr);
  for (const char* n : {"a", "b", "c"}) muldiv->addArgument(ByVal(n, kTypeLong));
  CDLLFuncField* ticks = new CDLLFuncField("GetTickCount", kTypeLong, "kernel32", nullptr);
  // By reference: QueryPerformanceCounter fills a 64-bit integer (Currency's raw value).
  CDLLFuncField* qpc = new CDLLFuncField("QueryPerformanceCounter", kTypeLong, "kernel32", nullptr);
  // Currency is 8 bytes wide, as the counter is. A Long would give the DLL only 4 bytes to write
  // into.
  qpc->addArgument(ByRef("count", kTypeCurrency));
  // A ByVal String buffer filled by the DLL; the Alias names the entry.
  CDLLFuncField* windir = new CDLLFuncField("WinDir", kTypeLong, "kernel32", "GetWindowsDirectoryA");
  windir->addArgument(ByVal("buf", kTypeString));
  windir->addArgument(ByVal("size", kTypeLong));
  // The casts give the braced list a single element type; without them the loop could not deduce
  // one from Field's different subclasses.
  for (Field* f : {(Field*)len, (Field*)muldiv, (Field*)ticks, (Field*)qpc, (Field*)windir}) o.add(f);

  EXPECT_EQ(
      "5", CallMember(o.rep, "lstrlenA", {new DirectValue<ValString, kTypeString>(ValString("hello"))}).text);
  // MulDiv multiplies before it divides: 10 * 20 / 4 = 50.
  EXPECT_EQ("50", CallMember(o.rep, "MulDiv",
                             {new DirectValue<long, kTypeLong>(10), new DirectValue<long, kTypeLong>(20),
                              new DirectValue<long, kTypeLong>(4)})
                      .text);
  // The tick count can't be predicted, so the test only asks for some text.
  EXPECT_NE("", CallMember(o.rep, "GetTickCount").text);
  // From Basic: c = 0: r = QueryPerformanceCounter(c): buf = Space(260): k = WinDir(buf, 260)
  // F = (r <> 0) And (c > 0) And (k > 0) And (Len(Left(buf, k)) = k) And (InStr(buf, "\") > 0)
  ExprNode* ok = Bin(BinaryOp::AND, Bin(BinaryOp::NE, p.id("r"), I(0)), Bin(BinaryOp::GT, p.id("c"), I(0)));
  // A comparison gives -1 or 0, and And works on the bits, so ok stays -1 only while all the parts
  // hold. One failed part turns F into 0.
  ok = Bin(BinaryOp::AND, ok, Bin(BinaryOp::GT, p.id("k"), I(0)));
  ok = Bin(BinaryOp::AND, ok, Bin(BinaryOp::GT, new IntrString(1, 0, p.id("buf"), S("\\")), I(0)));
  // The order of the statements matters: buf must already be 260 characters long when WinDir gets
  // it together with the size 260, because the DLL writes into that memory.
  o.add(p.func("F", kTypeLong,
               {p.let("r", p.call("QueryPerformanceCounter", {p.id("c")})),
                p.let("buf", new IntrString(144, 0, I(260))),
                p.let("k", p.call("WinDir", {p.id("buf"), I(260)})), p.let("F", ok)},
               {Var("c", kTypeCurrency), Var("r", kTypeLong), Var("k", kTypeLong), Var("buf", kTypeString)}));
  EXPECT_EQ("-1", CallMember(o.rep, "F").text);

  // Making and adding the field raises nothing, as both happen outside the try block. The entry is
  // looked up when the procedure is called, and the error must name it.
  CDLLProcField* missing = new CDLLProcField("NoSuchEntry", "kernel32", nullptr);
  o.add(missing);
  try {
    CallMember(o.rep, "NoSuchEntry");
    FAIL();
  } catch (StoreException& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("NoSuchEntry"));
  }
}

// Writes each call as a short tag, so that one string shows which overload was chosen, with what
// value and in what order. Fractions are cut off: a Double of 2.5 becomes "d2".
class Recorder : public Printable {
 public:
  std::string out;
  void Print(short v) override { out += "s" + std::to_string(v); }
  void Print(long v) override { out += "l" + std::to_string(v); }
  void Print(float v) override { out += "f" + std::to_string((int)v); }
  void Print(double v) override { out += "d" + std::to_string((int)v); }
  void Print(const char* t) override { out += std::string("'") + t + "'"; }
  void PrintSpace(int n) override { out += "sp" + std::to_string(n); }
  void PrintTab(int n) override { out += "tab" + std::to_string(n); }
  void PrintSeparator(PrintSepType s) override {
    // A separator kind other than the two expected ones shows up as "?" and so fails the
    // comparison.
    out += s == PrintSepZone ? "," : s == PrintSepNone ? ";" : "?";
  }
  void PrintDone(PrintSepType s) override {
    out += s == PrintSepEndOfLine ? "|" : ".";
  }  // "." keeps the line
};

// The application of these tests: a print target and a counting user-break poll.
class TestApp : public StoreApplication {
 public:
  Recorder printer;
  long polls = 0;
  // A negative value turns the break off, so tests that don't set it are only counted.
  long breakAfter = -1;
  int busy = 0;
  Printable* FindPrintTarget() override { return &printer; }
  void PollUserBreak() override {
    ++polls;
    if (breakAfter >= 0 && polls > breakAfter) {
      // Disarmed before the throw, so one setting breaks once and code that runs later under the
      // same application is not interrupted.
      breakAfter = -1;
      throw PauseExecution();
    }
  }
  // Counts up and down instead of setting a flag, so nested spans balance and a missing end leaves
  // a nonzero value.
  void SignalBusyV() override { ++busy; }
  void SignalNotBusyV() override { --busy; }
};

TEST(ExecNative, PrintItemsAndSeparators) {
  TestApp app;
  Prog p;
  NodeList<PrintItem> items;
  items.append(new PrintItem(I(1), 3, PrintSepZone));
  items.append(new PrintItem(S("a"), 3, PrintSepNone));
  // The item's second argument chooses its form: 3 prints the value, 2 makes it a tab to that
  // column. The separator left out here comes out as ";".
  items.append(new PrintItem(I(4), 2));
  items.append(new PrintItem(D(2.5), 3));
  NodeList<PrintItem> none;
  NodeList<PrintItem> trailing;  // Print "z",
  trailing.append(new PrintItem(S("z"), 3, PrintSepZone));
  Obj o;
  o.add(
      p.sub("P", {new Print(1, nullptr, PrintSepEndOfLine, items), new Print(2, nullptr, PrintSepNone, none),
                  new Print(3, nullptr, PrintSepZone, trailing)}));
  CallMember(o.rep, "P");
  // The first Print gives everything up to "|". The empty one gives only ".", and the last gives
  // "'z'." with no ",", since its trailing zone is seen only by PrintDone.
  EXPECT_EQ("s1,'a';tab4;d2;|.'z'.", app.printer.out);
}

TEST(ExecNative, PollUserBreakStopsAnEndlessLoopAndBusySpans) {
  TestApp app;
  Prog p;
  Obj o;
  int body = p.block({p.let("i", Add(p.id("i"), I(1)))});
  // The null condition leaves the loop without an end of its own, so only the break poll can stop
  // it.
  o.add(p.sub("Spin", {new DoLoop(1, 7, body, nullptr)}, {Var("i", kTypeLong)}));
  app.breakAfter = 1000;
  EXPECT_THROW(CallMember(o.rep, "Spin"), PauseExecution);
  // The poll is counted before the check, so the throw comes at poll 1001.
  EXPECT_GT(app.polls, 1000);
  EXPECT_EQ(0, app.busy);  // every busy span ended
  // Stop without a debugger pauses too; Basic Catch does not catch it.
  Prog q;
  int t = q.block({new StopStmt(2)});
  int c = q.block({});
  NodeList<CatchClause> all;
  // A clause with nullptr for its filter is the widest catch Basic has; the pause must get past
  // even this one.
  all.append(new CatchClause(nullptr, c));
  o.add(q.sub("S", {new TryBlock(1, 3, t, all)}));
  // breakAfter is back at -1 by now, so this pause can only come from the Stop statement.
  EXPECT_THROW(CallMember(o.rep, "S"), PauseExecution);
}

class Tracer : public DebugHook {
 public:
  std::vector<int> lines;
  std::vector<std::string> calls;
  int stops = 0;
  int depthAt7 = 0;
  void statement(StackFrame&, int line) override {
    lines.push_back(line);
    if (line == 7)
      for (ExecutionStackIterator it; it.current(); it.next()) ++depthAt7;
  }
  void procedureEntered(StackFrame& f) override { calls.push_back(f.procName); }
  int stop(StackFrame&) override { return ++stops; }
};

TEST(ExecNative, DebuggerHookSeesEveryStatementAndCall) {
  Prog p;
  Obj o;
  o.add(p.sub("Inner", {p.let("y", I(1), 7)}, {Var("y", kTypeLong)}));
  o.add(p.sub("Outer",
              {p.let("x", I(1), 1), new FunctionCallStmt(2, p.call("Inner", {}), 2), new StopStmt(3)},
              {Var("x", kTypeLong)}));
  Tracer t;
  // The hook is a plain pointer to a local. It must be reset before t goes out of scope, and the
  // last call of this test relies on the reset too.
  ExecutionStack::setHook(&t);
  // With a hook set, Stop goes to Tracer::stop and execution carries on; without one it would
  // throw PauseExecution out of this call.
  CallMember(o.rep, "Outer");
  ExecutionStack::setHook(nullptr);
  EXPECT_EQ((std::vector<int>{1, 2, 7, 3}), t.lines);
  EXPECT_EQ((std::vector<std::string>{"Outer", "Inner"}), t.calls);
  EXPECT_EQ(1, t.stops);
  EXPECT_EQ(2, t.depthAt7);  // Inner called from Outer
  EXPECT_EQ(0, ExecutionStack::activeFrames());
  CallMember(o.rep, "Inner");  // no hook: nothing recorded
  EXPECT_EQ(4u, t.lines.size());
}

TEST(ExecNative, EvalableBlockRunsOnItsContextObject) {
  Prog p;
  Obj o;
  o.add(InterDataField::make("Total", kTypeLong, 2));
  // Dim k: For k = 1 To 4: Total = Total + k: Next
  int body = p.block({p.let("Total", Add(p.id("Total"), p.id("k")))});
  // The loop names its body by block number, so the body is made first and the loop becomes block
  // 1, the one evaluated below.
  p.block({new ForNext(1, body, p.id("k"), I(1), I(4), nullptr, 0, FOR_NUMERIC)}, {Var("k", kTypeLong)});
  DeadSource dead;
  EvalableBlock b(p.ids, p.blocks, dead);
  p.reset();
  Context ctx(o.rep, 1);
  b.eval(ctx, 1);
  // One run adds 1 + 2 + 3 + 4 = 10. Total lives in the object and not in the block, so the second
  // run continues from 10 and ends at 20.
  b.eval(ctx, 1);
  EXPECT_EQ(20, MemberLong(o.rep, "Total"));
}

}  // namespace

namespace {

TEST(ExecNative, FieldsOfBasicAndDeclaresAreSavedWithModules) {
  Prog p;
  InterProcField* sub = p.sub("Hello", {p.let("x", I(1))}, {Var("x", kTypeLong)}, {ByVal("n", kTypeShort)});
  // The text has no Dim for x, unlike the tree above, so the procedure compiled from it assigns to
  // a member x of its object.
  sub->setSourceText("Sub Hello(ByVal n As Integer)\r\n  x = 1\r\nEnd Sub\r\n");
  CDLLFuncField* dll = new CDLLFuncField("MulDiv", kTypeLong, "kernel32", nullptr);
  for (const char* n : {"a", "b", "c"}) dll->addArgument(ByVal(n, kTypeLong));
  InterProcDataField* prop = InterProcDataField::make("P", kTypeString, "", "SetP", "GetP");
  OCLStream s;
  for (Field* f : {(Field*)sub, (Field*)dll, (Field*)prop}) Field::WriteField(*f, s);
  // Fields carry on from the stream's position, so they are read from the start and in the order
  // written: sub, dll, prop. The static casts below depend on that order.
  s.seekTo(0);
  Obj o;
  std::unique_ptr<Field> subBack(Field::ReadField(s));
  Field* dllBack = Field::ReadField(s);
  std::unique_ptr<Field> propBack(Field::ReadField(s));
  // The object takes over the field, which is why dllBack is a raw pointer while the other two are
  // held by unique_ptr.
  o.add(dllBack);
  EXPECT_EQ("12", CallMember(o.rep, "MulDiv",
                             {new DirectValue<long, kTypeLong>(3), new DirectValue<long, kTypeLong>(8),
                              new DirectValue<long, kTypeLong>(2)})
                      .text);
  InterProcField* sb = static_cast<InterProcField*>(subBack.get());
  // Reading alone compiles nothing, so this has to be checked before the call to Hello.
  EXPECT_EQ(0, sb->compiles());
  EXPECT_STREQ("Hello", sb->name());
  EXPECT_EQ(sub->sourceText(), std::string(sb->sourceText()));
  ASSERT_EQ(1, sb->parmCount());
  EXPECT_EQ(kTypeShort, sb->argument(0)->typeCode());
  EXPECT_TRUE(sb->argument(0)->hasFlag(Field::kByValue));
  InterProcDataField* pb = static_cast<InterProcDataField*>(propBack.get());
  EXPECT_STREQ("SetP", pb->setterName());
  EXPECT_STREQ("GetP", pb->getterName());
  EXPECT_EQ(kTypeString, pb->typeCode());
  // Read back, the procedure compiles its text through the parser library when called.
  Obj holder;
  holder.add(subBack.release());
  // Gives the assignment in the compiled text a place to land, where the test can read it.
  holder.add(InterDataField::make("x", kTypeLong, 2));
  CallMember(holder.rep, "Hello", {new DirectValue<short, kTypeShort>(5)});
  EXPECT_EQ(1, MemberLong(holder.rep, "x"));
  // The three originals were only written and never added to an object, so the test frees them
  // itself.
  delete sub;
  delete dll;
  delete prop;
}

}  // namespace
