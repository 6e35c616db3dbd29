// The debugger tests' kit: Basic procedures compiled by the parser on a store object, and a
// recording debugger that answers each stop.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

namespace debugkit {

class DebuggerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    IdString::Initialize();
    StoreApplication::HandleExceptions(0);
  }
};

inline std::string Name(const MethodField* f) { return f ? f->name() : "-"; }

inline InterProcField* Compile(const std::string& text) {
  std::string t = text;
  InterProcField* p = nullptr;
  ParserParseProcedure(p, &t[0]);
  return p;
}

// An object with procedures (one text each) and Long data members.
struct Obj {
  explicit Obj(std::initializer_list<const char*> procs, std::initializer_list<const char*> members = {},
               const char* name = "DebugObj")
      : rep(new InterObjRep(nullptr, name, 254)) {
    rep->ref();
    for (const char* m : members) rep->addField(InterDataField::make(m, kTypeLong, 2), nullptr, 0);
    for (const char* p : procs) rep->addField(Compile(p), nullptr, 0);
  }
  ~Obj() { rep->unref(); }
  Obj(const Obj&) = delete;
  Obj& operator=(const Obj&) = delete;
  MethodField* proc(const char* name) { return dynamic_cast<MethodField*>(rep->findField(name)); }
  // Calls name; its value's text ("" for none).
  std::string call(const char* name) {
    ValueList* list = new ValueList;
    list->ref();
    Value* r = nullptr;
    try {
      r = rep->evalIMember(name, list, nullptr, 0);
    } catch (...) {
      list->unref();
      throw;
    }
    list->unref();
    std::string text;
    if (r) {
      ValString t;
      if (r->toText(t)) text = t.c_str();
      r->unref();
    }
    return text;
  }
  std::string member(const char* name) { return call(name); }
  InterObjRep* rep;
};

// The text of an expression's value in a context ("error" when it raised one).
inline std::string ValueIn(Context& context, const std::string& expr) {
  try {
    std::unique_ptr<EvalableExpr> e(ParserGetEvalableExpression(expr.c_str()));
    Value* v = e->eval(context);
    ValString t;
    std::string text = v->toText(t) ? t.c_str() : "?";
    v->unref();
    return text;
  } catch (XException&) {
    return "error";
  }
}

// Records the callbacks; at each stop shows the suspended procedure, line (from 0), the
// stop point's kind and the values of the watched expressions, then answers with the next
// of its commands ("cont", "trace", "step", "animate", "pause", "terminate", "return":
// none), or cont() when none is left.
class RecordingDebugger : public Debugger {
 public:
  std::vector<std::string> log;
  std::vector<std::string> watch;  // expressions shown at each stop
  std::deque<std::string> commands;
  int terminateAt = 0;  // end the run at this stop (1 = the first)
  std::function<void(RecordingDebugger&, StopPoint*)> atStop;
  int stops = 0, ended = 0, resumed = 0, shown = 0;
  bool suspendedInside = true;

  void stop(StopPoint* sp) override {
    ++stops;
    suspendedInside = suspendedInside && debuggerIsSuspended() && isSuspended() && currentStackFrame() &&
                      context() && context()->frame() == currentStackFrame();
    std::string e = "stop " + Name(suspendedProc()) + ":" + std::to_string(suspendedLine());
    if (sp) e += " k" + std::to_string(sp->kind());
    if (flags() & DBG_EXCEPTION_TRAPPED) e += " error";
    for (const std::string& w : watch) e += " " + w + "=" + ValueIn(*context(), w);
    log.push_back(e);
    if (atStop) atStop(*this, sp);
    if (stops == terminateAt) throw TerminateExecution();
    std::string command = "cont";
    if (!commands.empty()) {
      command = commands.front();
      commands.pop_front();
    }
    if (command == "terminate") throw TerminateExecution();
    if (command == "return") return;  // as in animate mode: no command at all
    if (command == "trace")
      trace();
    else if (command == "step")
      step();
    else if (command == "animate")
      animate();
    else if (command == "pause")
      pause();
    else
      cont();
  }
  void resume() override { ++resumed; }
  void showExecutionPoint() override { ++shown; }
  void executionEnded() override {
    ++ended;
    log.push_back("ended");
    EXPECT_EQ(0, ExecutionStack::activeFrames());
    EXPECT_EQ(nullptr, currentStackFrame());
    EXPECT_FALSE(debuggerIsSuspended());
  }
  void notify(int what) override {
    log.push_back("notify " + std::to_string(what) + " " + Name(endedProcedure()));
  }
};

inline std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += x + "\n";
  return s;
}

}  // namespace debugkit
