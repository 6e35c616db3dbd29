// Functions and Subs called from typed loop code: a callee replaced after the call was bound, the
// debugger's view of such calls, errors and the execution stack afterwards.
#include <algorithm>

#include "exec_kit.h"

#include "store/debugger.h"
#include "store/storeapp.h"

using namespace execkit;

namespace {

ExprNode* Plus(ExprNode* a, ExprNode* b) { return Bin(BinaryOp::ADD, a, b); }
ExprNode* Times(ExprNode* a, ExprNode* b) { return Bin(BinaryOp::MUL, a, b); }

// Function F() As Long: For i = 1 To last (2) / s = s + G(i, 1) (3) / Next / F = s (4).
// Slots: 0 F, 1 i, 2 s.
InterFuncField* Caller(Prog& p, ExprNode* last = I(3)) {
  int body = p.block({p.let("s", Plus(p.id("s"), p.call("G", {p.id("i"), I(1)})), 3)});
  return p.func(
      "F", kTypeLong,
      {new ForNext(2, body, p.id("i"), I(1), last, nullptr, 1, FOR_NUMERIC), p.let("F", p.id("s"), 4)},
      {Var("i", kTypeLong), Var("s", kTypeLong)});
}

// Function G(a As Long, b As Long) As Long: G = a op b
InterFuncField* Callee(Prog& p, int op, Field* a, Field* b, unsigned char result = kTypeLong) {
  return p.func("G", result, {p.let("G", Bin(op, p.id("a"), p.id("b")), 1)}, {}, {a, b});
}

// A debugger that counts its stops and goes on at each.
struct Counting : Debugger {
  void stop(StopPoint*) override {
    ++stops;
    cont();
  }
  int stops = 0;
};

struct EntryHook : DebugHook {
  void statement(StackFrame&, int) override {}
  void procedureEntered(StackFrame& f) override { names.push_back(f.procName ? f.procName : ""); }
  std::vector<std::string> names;
};

}  // namespace

TEST(RegCodeCall, ACalleeReplacedAfterTheCallWasBoundIsCalledAsItIsNow) {
  Prog p, q;
  Obj o;
  o.add(Caller(p));
  o.add(Callee(q, BinaryOp::ADD, ByRef("a", kTypeLong), ByRef("b", kTypeLong)));
  EXPECT_EQ("9", CallMember(o.rep, "F").text);  // 2 + 3 + 4
  // The same parameters: the call binds the new Function.
  o.rep->removeField("G");
  Prog r;
  o.add(Callee(r, BinaryOp::MUL, ByRef("a", kTypeLong), ByRef("b", kTypeLong)));
  EXPECT_EQ("6", CallMember(o.rep, "F").text);  // 1 + 2 + 3
  // Other parameters and result: the general path converts (by value, a Double result
  // rounded into s).
  o.rep->removeField("G");
  Prog t;
  o.add(Callee(t, BinaryOp::DIV, ByVal("a", kTypeDouble), ByVal("b", kTypeDouble), kTypeDouble));
  EXPECT_EQ("6", CallMember(o.rep, "F").text);
  // A by-reference Integer parameter given the Long i: written back through the general path.
  o.rep->removeField("G");
  Prog u;
  o.add(u.func("G", kTypeLong, {u.let("a", I(5), 1), u.let("G", I(1), 2)}, {},
               {ByRef("a", kTypeShort), ByRef("b", kTypeLong)}));
  EXPECT_EQ("1", CallMember(o.rep, "F").text);  // i = 5 after the first pass
  // No Function of that name any more: the general path's error, on the caller's line.
  o.rep->removeField("G");
  o.add(Var("G", kTypeLong));
  try {
    CallMember(o.rep, "F");
    FAIL() << "no error";
  } catch (StoreException& e) {
    EXPECT_EQ(3, e.line());
  }
  EXPECT_EQ(nullptr, ExecutionStack::top());
  EXPECT_EQ(0, ExecutionStack::activeFrames());
}

TEST(RegCodeCall, TheDebuggerSeesEveryCallMadeFromTypedCode) {
  Prog p, q;
  Obj o;
  o.add(Caller(p));
  o.add(Callee(q, BinaryOp::ADD, ByVal("a", kTypeLong), ByVal("b", kTypeLong)));
  EXPECT_EQ("9", CallMember(o.rep, "F").text);
  EntryHook hook;
  ExecutionStack::setHook(&hook);
  EXPECT_EQ("9", CallMember(o.rep, "F").text);
  ExecutionStack::setHook(nullptr);
  EXPECT_EQ((std::vector<std::string>{"F", "G", "G", "G"}), hook.names);
}

// A call bound before the debugger armed its callee (a breakpoint set in it) goes through the
// general path, where the breakpoint stops; with the breakpoint gone it stops no more.
TEST(RegCodeCall, ACallBoundBeforeABreakpointInItsCalleeStopsThere) {
  Prog p, q;
  Obj o;
  o.add(Caller(p));
  InterFuncField* g = Callee(q, BinaryOp::ADD, ByRef("a", kTypeLong), ByRef("b", kTypeLong));
  o.add(g);
  EXPECT_EQ("9", CallMember(o.rep, "F").text);  // bound
  Counting d;
  d.attach();
  ASSERT_NE(nullptr, d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, g, 0)));  // G = a + b
  EXPECT_EQ("9", CallMember(o.rep, "F").text);
  EXPECT_EQ(3, d.stops);
  EXPECT_TRUE(d.removeBreakpoint(g, 0));
  EXPECT_EQ("9", CallMember(o.rep, "F").text);
  EXPECT_EQ(3, d.stops);
  d.detach();
}

TEST(RegCodeCall, AnErrorInTheCalleeCarriesItsLineAndLeavesTheStackAsItWas) {
  // G(a, b) = a \ (b - a + 2): a division by zero in the third pass, inside G.
  Prog p, q;
  Obj o;
  o.add(Caller(p));
  o.add(q.func(
      "G", kTypeLong,
      {q.let("G", I(0), 1),
       q.let("G", Bin(BinaryOp::IDIV, q.id("a"), Plus(Bin(BinaryOp::SUB, q.id("b"), q.id("a")), I(2))), 7)},
      {}, {ByVal("a", kTypeLong), ByVal("b", kTypeLong)}));
  try {
    CallMember(o.rep, "F");
    FAIL() << "no error";
  } catch (StoreException& e) {
    EXPECT_EQ(7, e.line());
    EXPECT_EQ("G", e.memberName());
  }
  EXPECT_EQ(nullptr, ExecutionStack::top());
  EXPECT_EQ(0, ExecutionStack::activeFrames());
  // Run again after the error: the same error, nothing left over from the first run.
  EXPECT_THROW(CallMember(o.rep, "F"), StoreException);
  EXPECT_EQ(0, ExecutionStack::activeFrames());
}

TEST(RegCodeCall, ObjectsOfOneClassEachCallTheirOwn) {
  // The prototype's F calls G; two objects of it run the same typed code on themselves.
  Prog p, q;
  Obj proto("Proto");
  proto.add(Var("k", kTypeLong));
  proto.add(Caller(p));
  proto.add(q.func("G", kTypeLong,
                   {q.let("k", Plus(q.id("k"), q.id("b")), 1), q.let("G", Times(q.id("a"), q.id("k")), 2)},
                   {}, {ByVal("a", kTypeLong), ByVal("b", kTypeLong)}));
  InterObjRep* a = new InterObjRep(proto.rep, "A", 254);
  a->ref();
  InterObjRep* b = new InterObjRep(proto.rep, "B", 254);
  b->ref();
  EXPECT_EQ("14", CallMember(a, "F").text);  // 1*1 + 2*2 + 3*3
  EXPECT_EQ("32", CallMember(a, "F").text);  // 1*4 + 2*5 + 3*6
  EXPECT_EQ("14", CallMember(b, "F").text);
  EXPECT_EQ(6, MemberLong(a, "k"));
  EXPECT_EQ(3, MemberLong(b, "k"));
  a->unref();
  b->unref();
}

namespace {

// G(a, b) = a + b with a loop of its own, which polls:
// For k = 1 To 20 (1) / G = G + 1 (2) / Next / G = G - 20 + a + b (3)
InterFuncField* PollingCallee(Prog& q, const char* g = "G") {
  int body = q.block({q.let(g, Plus(q.id(g), I(1)), 2)});
  return q.func(g, kTypeLong,
                {new ForNext(1, body, q.id("k"), I(1), I(20), nullptr, 1, FOR_NUMERIC),
                 q.let(g, Plus(Plus(Bin(BinaryOp::SUB, q.id(g), I(20)), q.id("a")), q.id("b")), 3)},
                {Var("k", kTypeLong)}, {ByVal("a", kTypeLong), ByVal("b", kTypeLong)});
}

}  // namespace

// The poll, run while F waits in calls of G: reads F's i and s from its cells as a
// debugger would, and once changes s.
class PeekingApp : public StoreApplication {
 public:
  long peeks = 0, wrong = 0;
  void PollUserBreak() override {
    for (ExecutionStackIterator it; it.current(); it.next()) {
      StackFrame* f = it.current();
      if (f == ExecutionStack::top() || !f->procName || std::string(f->procName) != "F") continue;
      // F waits in s = s + G(i, 1), with G(j, 1) = j + 1 added for every pass before.
      const long i = f->vars[1]->l, s = f->vars[2]->l;
      if (s != (i - 1) * i / 2 + (i - 1) + (peeks >= 5 ? 1000 : 0)) ++wrong;
      if (++peeks == 5) f->vars[2]->l += 1000;
    }
  }
};

TEST(RegCodeCall, TheLocalsOfACallerWaitingInACallAreCurrentWhenTheFramesAreLookedAt) {
  // F keeps i and s in registers across its direct calls of G, whose own loop polls.
  Prog p, q;
  Obj o;
  o.add(Caller(p, L(2000)));
  o.add(PollingCallee(q));
  PeekingApp app;
  // The change made through the cells during the call is what F goes on with.
  EXPECT_EQ(std::to_string(2000L * 2001 / 2 + 2000 + 1000), CallMember(o.rep, "F").text);
  EXPECT_GT(app.peeks, 100);
  EXPECT_EQ(0, app.wrong);
}

namespace {

struct LeftHook : DebugHook {
  void statement(StackFrame&, int) override {}
  void procedureEntered(StackFrame& f) override { entered.push_back(f.procName ? f.procName : ""); }
  void procedureLeft(StackFrame& f) override { left.push_back(f.procName ? f.procName : ""); }
  std::vector<std::string> entered, left;
};

// The poll attaches a debugger once, while a direct call of G runs.
class AttachingApp : public StoreApplication {
 public:
  explicit AttachingApp(DebugHook* hook) : hook_(hook) {}
  void PollUserBreak() override {
    if (attached) return;
    attached = true;
    ExecutionStack::setHook(hook_);
  }
  bool attached = false;

 private:
  DebugHook* hook_;
};

}  // namespace

TEST(RegCodeCall, ADebuggerAttachedDuringADirectCallIsToldWhenTheCalleeIsLeft) {
  // As in the test before: G's own loop polls while F waits in its calls of G. Once the
  // hook is set, the G that is running is left through the hook, and F makes its later
  // calls through the general path, which the hook sees entered and left.
  Prog p, q;
  Obj o;
  o.add(Caller(p, L(2000)));
  o.add(PollingCallee(q));
  LeftHook hook;
  AttachingApp app(&hook);
  const std::string result = CallMember(o.rep, "F").text;
  ExecutionStack::setHook(nullptr);
  EXPECT_EQ(std::to_string(2000L * 2001 / 2 + 2000), result);
  ASSERT_TRUE(app.attached);
  ASSERT_FALSE(hook.left.empty());
  EXPECT_EQ("G", hook.left.front());
  EXPECT_EQ("F", hook.left.back());
  // Every G left but the one running when the hook came was entered under the hook.
  EXPECT_EQ(std::count(hook.entered.begin(), hook.entered.end(), "G") + 1,
            std::count(hook.left.begin(), hook.left.end(), "G"));
  EXPECT_EQ(0, ExecutionStack::activeFrames());
}

namespace {

// The poll, run while G waits in a call of H: G's by-reference parameter a, given the value
// i + 0 by F, is G's own cell and holds F's i.
class ParameterPeekingApp : public StoreApplication {
 public:
  long peeks = 0, wrong = 0;
  void PollUserBreak() override {
    StackFrame *f = nullptr, *g = nullptr;
    for (ExecutionStackIterator it; it.current(); it.next()) {
      StackFrame* x = it.current();
      const std::string name = x->procName ? x->procName : "";
      if (name == "F") f = x;
      if (name == "G") g = x;
    }
    if (!f || !g) return;
    ++peeks;
    if (g->vars[0]->type != kTypeLong || g->vars[0]->l != f->vars[1]->l) ++wrong;
  }
};

}  // namespace

TEST(RegCodeCall, AByReferenceParameterGivenAValueIsCurrentWhenTheFramesAreLookedAt) {
  // F: s = s + G(i + 0, 1); G(a, b) by reference: G = H(a, b) + a, in a register all the
  // while; H (the polling callee, renamed) polls in its loop.
  Prog p, q, r;
  Obj o;
  int body = p.block({p.let("s", Plus(p.id("s"), p.call("G", {Plus(p.id("i"), I(0)), I(1)})), 3)});
  o.add(p.func(
      "F", kTypeLong,
      {new ForNext(2, body, p.id("i"), I(1), L(500), nullptr, 1, FOR_NUMERIC), p.let("F", p.id("s"), 4)},
      {Var("i", kTypeLong), Var("s", kTypeLong)}));
  o.add(q.func("G", kTypeLong, {q.let("G", Plus(q.call("H", {q.id("a"), q.id("b")}), q.id("a")), 1)}, {},
               {ByRef("a", kTypeLong), ByRef("b", kTypeLong)}));
  o.add(PollingCallee(r, "H"));
  ParameterPeekingApp app;
  // H(a, b) = a + b: every pass adds 2 i + 1.
  EXPECT_EQ(std::to_string(500L * 501 + 500), CallMember(o.rep, "F").text);
  EXPECT_GT(app.peeks, 10);
  EXPECT_EQ(0, app.wrong);
}

TEST(RegCodeCall, SubsCalledAsStatementsWriteTheirArgumentsAndAreSeenByTheDebugger) {
  // F: For i = 1 To 3 (2) / G s, i (3) / Next / F = s (4); Sub G(a ByRef, b ByVal): a = a + b * b (7).
  Prog p, q;
  Obj o;
  int body = p.block({new FunctionCallStmt(3, p.call("G", {p.id("s"), p.id("i")}), CALL_PLAIN)});
  o.add(
      p.func("F", kTypeLong,
             {new ForNext(2, body, p.id("i"), I(1), I(3), nullptr, 1, FOR_NUMERIC), p.let("F", p.id("s"), 4)},
             {Var("i", kTypeLong), Var("s", kTypeLong)}));
  o.add(q.sub("G", {q.let("a", Plus(q.id("a"), Times(q.id("b"), q.id("b"))), 7)}, {},
              {ByRef("a", kTypeLong), ByVal("b", kTypeLong)}));
  EXPECT_EQ("14", CallMember(o.rep, "F").text);  // 1 + 4 + 9, written back into s
  EntryHook hook;
  ExecutionStack::setHook(&hook);
  EXPECT_EQ("14", CallMember(o.rep, "F").text);
  ExecutionStack::setHook(nullptr);
  EXPECT_EQ((std::vector<std::string>{"F", "G", "G", "G"}), hook.names);
  // An error in the Sub (a \ (b - 2) in the second pass): the Sub's line, the stack as it was.
  o.rep->removeField("G");
  Prog r;
  o.add(r.sub("G", {r.let("a", Bin(BinaryOp::IDIV, r.id("a"), Bin(BinaryOp::SUB, r.id("b"), I(2))), 7)}, {},
              {ByRef("a", kTypeLong), ByVal("b", kTypeLong)}));
  try {
    CallMember(o.rep, "F");
    FAIL() << "no error";
  } catch (StoreException& e) {
    EXPECT_EQ(7, e.line());
    EXPECT_EQ("G", e.memberName());
  }
  EXPECT_EQ(nullptr, ExecutionStack::top());
  EXPECT_EQ(0, ExecutionStack::activeFrames());
}

namespace {

// Function F() As String: For i = 1 To 3 (2) / s = s & G(i) (3) / Next / F = s (4).
InterFuncField* TextCaller(Prog& p) {
  int body = p.block({p.let("s", Bin(BinaryOp::CAT, p.id("s"), p.call("G", {p.id("i")})), 3)});
  return p.func(
      "F", kTypeString,
      {new ForNext(2, body, p.id("i"), I(1), I(3), nullptr, 1, FOR_NUMERIC), p.let("F", p.id("s"), 4)},
      {Var("i", kTypeLong), Var("s", kTypeString)});
}

// Function G(n) As String: G = open & n & close (line 7), compiled in place of its calls.
InterFuncField* Around(Prog& q, const char* open, const char* close, unsigned char type = kTypeLong) {
  return q.func("G", kTypeString,
                {q.let("G", Bin(BinaryOp::CAT, Bin(BinaryOp::CAT, S(open), q.id("n")), S(close)), 7)}, {},
                {ByVal("n", type)});
}

}  // namespace

TEST(RegCodeCall, AStringFunctionCompiledInPlaceIsCalledAsItIsNow) {
  Prog p, q;
  Obj o;
  o.add(TextCaller(p));
  o.add(Around(q, "<", ">"));
  EXPECT_EQ("<1><2><3>", CallMember(o.rep, "F").text);
  // Another body of the same signature, one that is not a single concatenation, and another
  // parameter type: each as it is now.
  o.rep->removeField("G");
  Prog r;
  o.add(Around(r, "[", "]"));
  EXPECT_EQ("[1][2][3]", CallMember(o.rep, "F").text);
  o.rep->removeField("G");
  Prog t;
  o.add(t.func("G", kTypeString,
               {t.let("G", Bin(BinaryOp::CAT, S("("), t.id("n")), 7),
                t.let("G", Bin(BinaryOp::CAT, t.id("G"), S(")")), 8)},
               {}, {ByVal("n", kTypeLong)}));
  EXPECT_EQ("(1)(2)(3)", CallMember(o.rep, "F").text);
  o.rep->removeField("G");
  Prog u;
  o.add(Around(u, "{", "}", kTypeDouble));
  EXPECT_EQ("{1}{2}{3}", CallMember(o.rep, "F").text);
  // The debugger sees every call, and a breakpoint in the body stops at each.
  EntryHook hook;
  ExecutionStack::setHook(&hook);
  EXPECT_EQ("{1}{2}{3}", CallMember(o.rep, "F").text);
  ExecutionStack::setHook(nullptr);
  EXPECT_EQ((std::vector<std::string>{"F", "G", "G", "G"}), hook.names);
  InterProcField* g = static_cast<InterProcField*>(o.rep->findField("G"));
  Counting d;
  d.attach();
  ASSERT_NE(nullptr, d.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, g, 6)));
  EXPECT_EQ("{1}{2}{3}", CallMember(o.rep, "F").text);
  EXPECT_EQ(3, d.stops);
  EXPECT_TRUE(d.removeBreakpoint(g, 6));
  EXPECT_EQ("{1}{2}{3}", CallMember(o.rep, "F").text);
  EXPECT_EQ(3, d.stops);
  d.detach();
  EXPECT_EQ(0, ExecutionStack::activeFrames());
}

TEST(RegCodeCall, ObjectsOfOneClassEachRunTheirOwnStringFunctionCompiledInPlace) {
  // The prototype's F reads G(i) as a text; A has a G of its own, B the prototype's.
  Prog p, q, r;
  Obj proto("Proto");
  proto.add(TextCaller(p));
  proto.add(Around(q, "<", ">"));
  InterObjRep* a = new InterObjRep(proto.rep, "A", 254);
  a->ref();
  a->addField(Around(r, "[", "]"), nullptr, 0);
  InterObjRep* b = new InterObjRep(proto.rep, "B", 254);
  b->ref();
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ("[1][2][3]", CallMember(a, "F").text);
    EXPECT_EQ("<1><2><3>", CallMember(b, "F").text);
  }
  a->unref();
  b->unref();
}
