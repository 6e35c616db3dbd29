// Evaluation contexts, the execution stack and the debugger hook.
//
// Context: the object an evaluation runs on ("Me"): Context(obj, 1) on an object,
// Context() on none (globals only).
//
// StackFrame: one activation: an evaluable block or expression (FRM_BLOCK), or a Basic
// procedure (FRM_PROCEDURE) or function (FRM_FUNCTION). Frames live on the C++ stack and
// are chained from the newest (ExecutionStack::top) to the oldest; vars[slot] points at
// the cell of an argument or local (for a by-reference argument, at the caller's cell).
//
// Debugger hook: ExecutionStack::setHook(hook) attaches a debugger. Before each statement
// the interpreter tests one global flag; only when a hook is attached (and enabled: always,
// or within a DebugEnabler's scope when the hook asks for that) does it call
// hook->statement(frame, line). Procedure entry and exit are reported as well, so a
// debugger can keep a call history. A hook may throw TerminateExecution to end the run.
// Without a hook, Stop raises PauseExecution. Errors leaving a frame, and a break the
// application's poll raises, are offered to an attached hook as well (exceptionRaised,
// userBreak): these cost nothing until they happen.
//
// The hook's scope (ExecutionStack::setHookScope) says how much of the run it must see:
// every statement (the default), only while a procedure the debugger armed is running
// (its frames and the calls they make), or no statement at all. Outside its scope the flag
// stays down and typed code keeps its fast form; Stop and the end of a run (runEnded, once
// the outermost frame is gone) reach the hook whatever its scope.
//
// While Basic runs, StoreApplication::PollUserBreak is called every few dozen statements
// (the application decides how often it really polls, and may throw PauseExecution).
// A run started from outside Basic (EvalableExpr/EvalableBlock/invoke with no Basic frame
// below) is a busy span: SignalBusy before, SignalNotBusy after.
#pragma once

#include <string>

#include "store/ovstore_api.h"

class InterObjRep;
class InterObj;
struct ValueCell;
class MethodField;
class ExecNode;
class ProcCode;
class StoreException;

struct StackFrame;

class OVSTORE_API Context {
 public:
  Context();
  Context(const InterObj& obj, int flags);
  explicit Context(InterObjRep* obj, int flags = 1);
  // The context of a running (suspended) frame: its object, and names resolve against
  // the frame's arguments and locals before the object's members and the globals; an
  // assignment to one of them writes the frame's cell. The frame must outlive the context.
  explicit Context(StackFrame& frame);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  InterObjRep* object() const { return obj_; }
  int flags() const { return flags_; }
  StackFrame* frame() const { return frame_; }

 private:
  InterObjRep* obj_;  // counted while the context lives
  int flags_;
  StackFrame* frame_ = nullptr;
};

enum FrameKind { FRM_BLOCK = 0, FRM_PROCEDURE = 1, FRM_FUNCTION = 2 };

struct OVSTORE_API StackFrame {
  StackFrame* caller = nullptr;
  int kind = FRM_BLOCK;
  InterObjRep* me = nullptr;       // the current object (may be null)
  MethodField* proc = nullptr;     // the procedure field (null for a block)
  const char* procName = nullptr;  // its name, for messages and the call history
  ProcCode* code = nullptr;        // linked names and blocks
  ValueCell** vars = nullptr;      // slot -> cell
  ValueCell* result = nullptr;     // a function's result cell
  ValueCell* with = nullptr;       // the innermost With object (null: none)
  int line = 0;                    // line of the statement running
  int firstLine = 0;               // line of the procedure header
  const void* pending = nullptr;   // the exception a Catch clause is handling (for Throw)

  // One line for an execution history: what runs, its arguments and the line running,
  // counted from 0 at the line after the header (the debugger's numbering):
  //   Form1.Button1_Click(x = 3, s = "ab") line 4
  // The object's full name is left out when there is none. Strings show at most 16
  // characters in quotes (longer ones end in "..."), objects their name (Nothing for none),
  // arrays "(array)", a by-reference argument its variable's value. An evaluated block or
  // expression reads "<block>" with its object: Form1.<block> line 0.
  std::string lineWithArgs() const;
};

class OVSTORE_API DebugHook {
 public:
  virtual ~DebugHook();
  // Before every statement (line as in StackFrame::line).
  virtual void statement(StackFrame& frame, int line) = 0;
  virtual void procedureEntered(StackFrame& frame);
  // A procedure's last statement has run and it returns normally (not by an error): its
  // frame is still on the stack, as at a statement. It may throw (TerminateExecution).
  virtual void procedureReturning(StackFrame& frame);
  // The frame goes (after procedureReturning, or while an error unwinds it): what is
  // thrown here is dropped.
  virtual void procedureLeft(StackFrame& frame);
  // A Stop statement; answering 0 makes the interpreter raise PauseExecution.
  virtual int stop(StackFrame& frame);
  // Only within a DebugEnabler's scope?
  virtual int onlyWhenEnabled() const;
  // The outermost frame of a run is gone (the execution stack is empty again).
  virtual void runEnded();
  // An error is leaving frame, the frame still on the stack and its line the one that
  // raised it (called for each frame it leaves; the hook looks at it once). It may throw
  // (TerminateExecution) instead of letting e go on.
  virtual void exceptionRaised(StackFrame& frame, StoreException& e);
  // The application's break poll threw PauseExecution while frame ran; answering non-zero
  // takes the break over (the run goes on), 0 lets the PauseExecution end the run.
  virtual int userBreak(StackFrame& frame);
};

// How much of a run the hook sees (ExecutionStack::setHookScope).
enum HookScope {
  HOOK_NO_STATEMENTS = 0,  // Stop and runEnded only
  HOOK_ARMED = 1,          // while a frame of an armed procedure is on the stack
  HOOK_EVERY = 2           // every statement (the default)
};

class OVSTORE_API ExecutionStack {
 public:
  static StackFrame* top();
  static int activeFrames();
  // The newest frame of that kind, or null.
  static StackFrame* activeFrame(int kind);
  static void setHook(DebugHook* hook);
  static DebugHook* hook();
  // The attached hook's scope (HookScope); setting a hook resets it to HOOK_EVERY.
  static void setHookScope(int scope);
  static int hookScope();
  // Whether the statement hook is raised now (statements reach the hook).
  static bool hookRaised();
  // The number of statements run since the process started (for tests and the bench).
  static unsigned long long statements();
  // Whether loops, procedures and expressions are compiled to typed code (on by default).
  // Off, every statement runs as its tree: the two ways of running the same program can be
  // compared. Set it before anything runs (code already compiled keeps running).
  static void setTypedCode(bool on);
  static bool typedCode();
};

// Walks the active frames from the newest: for (ExecutionStackIterator it; it.current(); it.next()).
class OVSTORE_API ExecutionStackIterator {
 public:
  ExecutionStackIterator() : frame_(ExecutionStack::top()) {}
  StackFrame* current() const { return frame_; }
  // Moves n frames towards the oldest; answers the new current frame (null past the end).
  StackFrame* next(int n = 1) {
    while (frame_ && n-- > 0) frame_ = frame_->caller;
    return frame_;
  }

 private:
  StackFrame* frame_;
};

// Enables the debugger hook for the evaluations made while it lives.
class OVSTORE_API DebugEnabler {
 public:
  DebugEnabler();
  ~DebugEnabler();
  DebugEnabler(const DebugEnabler&) = delete;
  DebugEnabler& operator=(const DebugEnabler&) = delete;
  // Whether an enabler lives now.
  static bool inScope();

 private:
  int saved_;
};
