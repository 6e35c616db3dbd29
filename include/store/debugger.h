// The interpreter's debugger: stop points (breakpoints and watchpoints), the stop callbacks
// and the suspended state.
//
// Debugger has no window. A developer tool derives from it, overrides the five callbacks
// and attaches it; when a stop point fires (or a Stop statement, or a requested break),
// the interpreter calls stop() with the frame suspended beneath it, and the tool runs a
// nested message loop until the user continues (cont()) or ends the run (by throwing
// TerminateExecution from stop(), which unwinds every frame). One debugger is attached at
// a time. Everything runs on the user-interface thread.
//
// Lines. Stop points and suspendedLine() count lines from 0 at the line after the
// procedure's header (StackFrame::line counts from 1 there: one is the other less 1).
//
// Stop points. A BreakPoint stops when its line is about to run in its procedure. A
// WatchPoint stops when its condition becomes true: it is tested before each statement of
// its procedure (of every procedure when it has none), so it sees what the statement
// before did; what a procedure's last statement does is seen by a procedure's own
// watchpoint as the procedure returns normally (in its frame, at that statement's line;
// an error ending the procedure tests nothing), and by a global one at the next statement
// run anywhere. It fires once on the change from false to true, and again only after it
// was false. Firing, in order:
//   1. the condition, when there is one (a breakpoint stops only when it is true);
//   2. the pass count: the first n hits that get this far pass without stopping;
//   3. the action block runs;
//   4. the disable bit clears the active bit; the delete bit takes the stop point out of
//      the table (it is deleted when the stop callback returns);
//   5. callback 1, stop(the stop point).
// A condition or action that raises an error stops at the stop point all the same, with
// the error as trappedException() and DBG_EXCEPTION_TRAPPED in flags() for the length of
// the stop callback (the pass count and the fire bits are not applied for a condition's
// error). Conditions and actions run in the suspended frame's context: they see its
// arguments and locals by name before the object's members and the globals, and an
// assignment writes the frame's cell (typed code takes the new value when it resumes).
//
// The debugger owns a stop point once it is added; a procedure field's stop points go
// when the field is deleted, and remapping moves them to another field, so no stop point
// ever refers to a field that is gone.
//
// Moving through a run. While suspended, the tool answers a stop with one command; the
// run goes on when the stop callback returns:
//   cont()    Run: on until a stop point, a Stop statement, a break or a trapped error.
//   trace()   Single Step: stop before the next statement run anywhere: the first
//             statement of a procedure the statement calls, else the next statement of
//             the suspended frame, else the statement its caller runs after the return.
//   step()    Procedure Step: stop before the next statement run in the suspended frame
//             (the one executing, wherever up/down have moved the inspection) or in one of
//             its callers. The calls it makes run through (their stop points, Stop
//             statements, breaks and traps still stop them); a recursive call is a call.
//             After the frame's last statement it stops in its caller.
//   animate() DBG_ANIMATE on: stop(null) before every statement; the tool pauses there
//             and returns at once (no nested loop), so the run goes on by itself.
//   pause()   DBG_ANIMATE off and DBG_BREAK_REQUESTED on: stop before the next statement.
// Given before a run (no Basic running), trace() and step() stop at the run's first
// statement and animate() animates it. A step or break given during a run ends with it:
// nothing of it is left for a later run, and the statement hook goes down again. Animate
// mode stays until switched off (setAnimate(false) or pause()).
//
// The stack. While suspended, home(), up(n) and down(n) choose the frame that inspection
// looks at: up towards the callers, down back towards the frame executing, home to it;
// a move past either end stops there. context(), object(), currentStackFrame(),
// suspendedProc() and suspendedLine() follow the chosen frame (a caller's line is that of
// its call), and showExecutionPoint() (callback 3) runs after each move. Frames of
// evaluated blocks count as frames (an execution history lists them).
//
// Exception traps. Errors of the program are offered to the debugger where they are
// raised: in the frame that raised them, still on the stack, with its line current (the
// first frame an error leaves; in typed code's direct calls, the frame the call returns
// the error into). System exceptions are the faults of native code called through a
// Declare that the process guard turns into errors; interpretive exceptions are every
// other StoreException (run-time errors of Basic, Throw, errors of native methods and of
// the store). PauseExecution and TerminateExecution are never trapped. An error is trapped
// when its kind's switch is on, the object running the raising code is not in the
// ignore-exceptions module, and no Catch clause of a Try running now takes it (an error
// the program handles itself is not trapped, however deep the Try). Trapping sets
// DBG_EXCEPTION_TRAPPED and trappedException() (a copy of the error) and calls stop(null).
// When the callback returns, the error goes on as it would have, marked user-handled
// (StoreApplication::HandleException then does not report it again); throwing
// TerminateExecution from the callback ends the run instead. Each error is offered once:
// one that a Catch took and its clause threw on (Throw without a name) is not offered
// again.
//
// DebugEnabler. A debugger set to onlyWhenEnabled sees nothing of a run (no stop points,
// steps, Stop statements, breaks or traps) except what runs inside a DebugEnabler's scope.
//
// The break key. With a debugger attached (and not suspended), a PauseExecution thrown by
// StoreApplication::PollUserBreak becomes a break request: execution stops before the
// next statement (that of the statement that polled, in tree code; of the loop's next
// pass in typed loop code) with stop(null). Without a debugger it ends the run as before.
//
// Commands that do not apply do nothing and answer 0: any command of a debugger not
// attached; cont(), home(), up() and down() while not suspended, or with a count of 0 or
// less; trace() and step() while Basic runs but is not suspended in this debugger; pause()
// with nothing running and animate off.
//
// Cost. The interpreter's statement hook is raised only while something needs it: a
// breakpoint or watchpoint on a procedure (active or not) arms that procedure alone (its frames
// and the calls they make see the hook; other procedures keep their fast form); a global
// watchpoint, a requested break or animate mode, and the rest of a run in which the
// debugger stopped or its stop points changed, need every statement, as do steps. Attached with
// nothing to stop at, the hook stays down; exception traps cost nothing until an error.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "store/ovstore_api.h"

class Context;
class EvalableBlock;
class EvalableExpr;
class InterObjRep;
class MethodField;
class XException;
struct StackFrame;

enum StopPointKind {
  SPK_BREAKPOINT = 0,
  SPK_CONDITIONAL_BREAKPOINT = 1,
  SPK_WATCHPOINT = 2,
};

// The flags byte of a stop point.
enum StopPointFlags : unsigned char {
  SPF_ACTIVE = 1,           // it stops (else it is kept but never fires)
  SPF_DISABLE_ON_FIRE = 2,  // clear SPF_ACTIVE when it fires
  SPF_DELETE_ON_FIRE = 4,   // take it out of the table when it fires
};

// The size of a description buffer (with the terminating zero).
enum { kStopPointDescriptionSize = 80 };

class OVSTORE_API StopPoint {
 public:
  virtual ~StopPoint();
  StopPoint(const StopPoint&) = delete;
  StopPoint& operator=(const StopPoint&) = delete;

  // StopPointKind.
  virtual int kind() const = 0;
  // One line for a list into buf (size bytes with the zero; cut with "..." when longer).
  void description(char* buf, size_t size = kStopPointDescriptionSize) const;

  unsigned char flags() const { return flags_; }
  // Takes effect at once (the debugger reads the bits when the stop point is reached).
  void setFlags(unsigned char flags) { flags_ = flags; }
  bool isActive() const { return (flags_ & SPF_ACTIVE) != 0; }
  // The number of hits let pass before it stops (0: stops at the first).
  int passCount() const { return passCount_; }
  // Hits since it was made or its pass count was set.
  int hits() const { return hits_; }
  // The procedure it belongs to (a watchpoint's may be null: global).
  MethodField* procedure() const { return field_; }
  EvalableExpr* condition() const { return condition_.get(); }
  EvalableBlock* action() const { return action_.get(); }
  const char* conditionText() const { return conditionText_.c_str(); }
  const char* actionText() const { return actionText_.c_str(); }

 protected:
  StopPoint(unsigned char flags, MethodField* field);
  // The text the description shows after the kind's own words.
  virtual std::string describe() const = 0;
  // Takes cond and block over (either may be null).
  void takeCondition(EvalableExpr* cond, const char* text);
  void takeAction(EvalableBlock* block, const char* text);
  void takePassCount(int n);
  // Moves action, pass count and hits to other (for a stop point that takes this one's
  // place).
  void moveInto(StopPoint& other);

 private:
  friend class Debugger;
  friend class DebuggerRun;
  unsigned char flags_;
  int passCount_ = 0;
  int hits_ = 0;
  MethodField* field_;
  std::unique_ptr<EvalableExpr> condition_;
  std::string conditionText_;
  std::unique_ptr<EvalableBlock> action_;
  std::string actionText_;
};

class OVSTORE_API BreakPoint : public StopPoint {
 public:
  ~BreakPoint() override;
  // The line, counted from 0 within the procedure's text.
  int line() const { return line_; }
  // Each of these answers the breakpoint that stands in this one's place: this one,
  // changed, or a new one that took over this one's settings (hand both to
  // Debugger::replaceBreakpoint, which deletes this one). A simple breakpoint given a
  // condition becomes a conditional one, a conditional one given none a simple one. The
  // expression and block are taken over (null: none); the texts are copied.
  virtual BreakPoint* setCondition(EvalableExpr* cond, const char* text) = 0;
  BreakPoint* setAction(EvalableBlock* block, const char* text);
  // A negative count is taken as 0; the hits start again.
  BreakPoint* setPassCount(int n);

 protected:
  BreakPoint(unsigned char flags, MethodField* field, int line);
  std::string describe() const override;

 private:
  friend class Debugger;
  friend class DebuggerRun;
  int line_;
};

class OVSTORE_API SimpleBreakPoint : public BreakPoint {
 public:
  // flags: StopPointFlags; field: the procedure; line: counted from 0.
  SimpleBreakPoint(unsigned char flags, MethodField* field, int line);
  int kind() const override { return SPK_BREAKPOINT; }
  BreakPoint* setCondition(EvalableExpr* cond, const char* text) override;
};

class OVSTORE_API ConditionalBreakPoint : public BreakPoint {
 public:
  // Takes cond over (it must not be null).
  ConditionalBreakPoint(unsigned char flags, MethodField* field, int line, EvalableExpr* cond,
                        const char* text);
  int kind() const override { return SPK_CONDITIONAL_BREAKPOINT; }
  BreakPoint* setCondition(EvalableExpr* cond, const char* text) override;

 protected:
  std::string describe() const override;
};

class OVSTORE_API WatchPoint : public StopPoint {
 public:
  // field: the procedure it watches (null: every procedure). cond and action are taken
  // over; a watchpoint without a condition is refused by Debugger::addWatchpoint.
  WatchPoint(unsigned char flags, MethodField* field, int passCount, EvalableExpr* cond, const char* condText,
             EvalableBlock* action, const char* actionText);
  int kind() const override { return SPK_WATCHPOINT; }
  // These change the watchpoint in place (taking cond or block over).
  void setCondition(EvalableExpr* cond, const char* text);
  void setAction(EvalableBlock* block, const char* text);
  void setPassCount(int n);
  // Whether the condition held when last tested (it fires on the change to true).
  bool wasTrue() const { return wasTrue_; }

 protected:
  std::string describe() const override;

 private:
  friend class DebuggerRun;
  bool wasTrue_ = false;
};

class DebuggerTables;
class DebuggerRun;
template <class T>
class StopPointIterator;

class OVSTORE_API Debugger {
 public:
  // flags() bits.
  enum Flag {
    DBG_BREAK_REQUESTED = 1,      // stop (with no stop point) before the next statement
    DBG_ANIMATE = 4,              // stop (with no stop point) before every statement
    DBG_EXCEPTION_TRAPPED = 0x20  // trappedException() holds the error the stop is for
  };
  // What notify's integer says.
  enum Notification {
    // A procedure in which execution was suspended has ended (returned or unwound);
    // endedProcedure() names its field during the callback. A tool that keeps the
    // suspended procedure forgets it here.
    DBG_NOTIFY_PROCEDURE_ENDED = 1
  };

  // --- the callbacks, in slot order; the base versions do nothing ---
  // 1. Execution is suspended (isSuspended()): the stop point that fired, or null for a
  // Stop statement, a requested break or animate mode. Execution goes on when it returns;
  // throwing TerminateExecution ends the run.
  virtual void stop(StopPoint* sp);
  // 2. cont() was called (during a suspension: the tool ends its nested loop here).
  virtual void resume();
  // 3. The execution point to show has changed while suspended (not called by the store
  // before stop(): the tool shows the point from stop() itself).
  virtual void showExecutionPoint();
  // 4. A run in which execution was suspended (or which the stop callback ended) has left
  // its outermost frame: called once, with no frame of it left on the stack.
  virtual void executionEnded();
  // 5. Notification (what: Notification).
  virtual void notify(int what);
  virtual ~Debugger();

  Debugger();
  Debugger(const Debugger&) = delete;
  Debugger& operator=(const Debugger&) = delete;

  // Makes this the store's debugger (StoreException when another debugger or hook is
  // attached). Detaching while suspended is a StoreException; detaching an unattached
  // debugger does nothing. A debugger detaches when it is destroyed.
  void attach();
  void detach();
  bool isAttached() const;
  // The attached debugger, or null.
  static Debugger* getDebugger();
  // True only while the attached debugger's stop callback runs.
  static bool debuggerIsSuspended();
  // Moves every stop point (after to's own; a breakpoint on a line to has one already is
  // deleted), both trap switches and the ignore-exceptions module to to, and the
  // attachment with them when this one is attached; this one is left with none. A
  // StoreException, with nothing moved, while this one is suspended or a run it stopped
  // in goes on (its frames still wait for callback 4). To itself: nothing.
  void handOver(Debugger& to);
  // For a debugger about to go while a run it stopped in goes on: hands over as above at
  // once; to follows the rest of the run, whose end neither reports. A StoreException,
  // with nothing moved, only while this one is suspended.
  void handOverLeaving(Debugger& to);

  // --- moving through a run (see above); each answers 1 when it did something ---
  // Continues a suspended execution: clears a break request and a step, calls resume().
  int cont();
  // Single Step and Procedure Step: while suspended, set the step and call resume();
  // with no Basic running, stop at the next run's first statement.
  int trace();
  int step();
  // Animate mode on and, while suspended, resume().
  int animate();
  // Animate mode off; stop before the next statement.
  int pause();
  // Stop before the next statement run (DBG_BREAK_REQUESTED).
  void requestBreak();
  // Animate mode on or off (DBG_ANIMATE).
  void setAnimate(bool on);

  // --- the frame inspected while suspended; each answers the frames moved ---
  int home();
  int up(int n);
  int down(int n);

  // --- exception traps ---
  // -99 only reads the switch; any other value sets it (non-zero on). Answers the setting.
  int trapSystemExceptions(int on);
  int trapInterpretiveExceptions(int on);
  // Errors raised by code of objects of this module are never trapped (-1: none).
  short ignoreExceptionsModule() const { return ignoreModule_; }
  void setIgnoreExceptionsModule(short module) { ignoreModule_ = module; }

  // Whether the debugger sees only what runs inside a DebugEnabler's scope.
  bool onlyWhenEnabled() const { return onlyWhenEnabled_; }
  void setOnlyWhenEnabled(bool on);

  // --- the suspended state ---
  int flags() const { return flags_; }
  // The context of the suspended frame (null when not suspended): conditions, actions and
  // inspected expressions evaluated in it see the frame's locals.
  Context* context() const { return context_; }
  InterObjRep* object() const;
  StackFrame* currentStackFrame() const { return frame_; }
  MethodField* suspendedProc() const { return proc_; }
  // Counted from 0 (-1 when not suspended).
  int suspendedLine() const { return line_; }
  // The frame executing while suspended (currentStackFrame() is the one inspected).
  StackFrame* executingFrame() const;
  bool isSuspended() const { return suspended_; }
  // The error the stop is for (DBG_EXCEPTION_TRAPPED), else null.
  const XException* trappedException() const { return trapped_; }
  // The procedure notify(DBG_NOTIFY_PROCEDURE_ENDED) is about (null otherwise).
  MethodField* endedProcedure() const { return ended_; }

  // --- breakpoints; lines counted from 0 ---
  // The breakpoint on field at line, or null.
  BreakPoint* findBreakpoint(MethodField* field, int line) const;
  // Adds bp (taken over whatever happens). A line without a statement moves to the next
  // one that has one. Answers the breakpoint that now stands there: bp, or the one that
  // was there first (bp is then deleted); null when refused (no field, a negative line, a
  // line past the procedure's last statement, a field that is not a Basic procedure:
  // bp is deleted). A procedure not compiled yet keeps the line until it compiles.
  BreakPoint* addBreakpoint(BreakPoint* bp);
  // Removes and deletes the breakpoint on field at line; false when there is none.
  bool removeBreakpoint(MethodField* field, int line);
  // Puts now in old's place and deletes old (nothing when they are the same). False, with
  // nothing changed, when old is not in the table or now is null.
  bool replaceBreakpoint(BreakPoint* old, BreakPoint* now);
  // Moves the breakpoints of old to now, each to its line or the next one with a
  // statement (one past now's last statement is deleted). Answers how many moved.
  int remapBreakpointProcedure(MethodField* old, MethodField* now);

  // --- watchpoints ---
  // Adds wp (taken over); null when it has no condition (wp is deleted).
  WatchPoint* addWatchpoint(WatchPoint* wp);
  // Removes and deletes wp; false when it is not in the table.
  bool removeWatchpoint(WatchPoint* wp);
  int remapWatchpointProcedure(MethodField* old, MethodField* now);

 private:
  friend class DebuggerRun;
  template <class T>
  friend class StopPointIterator;
  DebuggerTables* tables_;
  int flags_ = 0;
  Context* context_ = nullptr;
  StackFrame* frame_ = nullptr;
  MethodField* proc_ = nullptr;
  int line_ = -1;
  bool suspended_ = false;
  XException* trapped_ = nullptr;
  MethodField* ended_ = nullptr;
  bool trapSystem_ = false;
  bool trapInterpretive_ = false;
  short ignoreModule_ = -1;
  bool onlyWhenEnabled_ = false;

  // Makes frame the one inspected; callback 3 when show.
  void lookAt(StackFrame* frame, bool show);
  // The hand-over itself, once it is allowed.
  void moveTo(Debugger& to);
};

// Walks a debugger's breakpoints or watchpoints in the order they were added:
// BreakPointIterator it(debugger); while (BreakPoint* bp = it()) ...
template <class T>
class StopPointIterator {
 public:
  explicit StopPointIterator(const Debugger& debugger) : debugger_(debugger) {}
  T* operator()();
  void reset() { next_ = 0; }

 private:
  const Debugger& debugger_;
  size_t next_ = 0;
};
template <>
OVSTORE_API BreakPoint* StopPointIterator<BreakPoint>::operator()();
template <>
OVSTORE_API WatchPoint* StopPointIterator<WatchPoint>::operator()();
typedef StopPointIterator<BreakPoint> BreakPointIterator;
typedef StopPointIterator<WatchPoint> WatchPointIterator;
