// The debugger's inner parts shared by its sources, and what the rest of the store tells it.
#pragma once

#include <memory>
#include <vector>

#include "store/context.h"
#include "store/debugger.h"

class InterProcField;
class ProcCode;

// The hook the attached debugger puts on the execution stack: where stop points fire and
// execution is suspended (debugger_run.cpp).
class DebuggerRun : public DebugHook {
 public:
  explicit DebuggerRun(Debugger& debugger) : d_(debugger) {}
  void statement(StackFrame& frame, int line) override;
  void procedureReturning(StackFrame& frame) override;
  void procedureLeft(StackFrame& frame) override;
  int stop(StackFrame& frame) override;
  void runEnded() override;
  void exceptionRaised(StackFrame& frame, StoreException& e) override;
  int userBreak(StackFrame& frame) override;
  int onlyWhenEnabled() const override;

  // Arms the procedures with stop points and sets the hook's scope to what the tables and
  // flags need now (debugger.cpp).
  static void Rearm(Debugger& d);
  // For the store's notices below (debugger.cpp).
  static void ProcedureDeleted(MethodField* field);
  static void ProcedureCompiled(InterProcField* field);

 private:
  bool fireBreakpoint(BreakPoint* bp, StackFrame& frame);
  // ownOnly: only the watchpoints of frame's procedure (as it returns).
  bool testWatchpoints(StackFrame& frame, bool ownOnly = false);
  // Runs the action, applies the fire bits and suspends.
  void actAndStop(StopPoint* sp, StackFrame& frame);
  // The condition's value in frame's context; an error comes back in error (then true).
  bool evalCondition(EvalableExpr& cond, StackFrame& frame, std::unique_ptr<XException>& error);
  // Calls the stop callback with frame suspended.
  void suspend(StackFrame& frame, StopPoint* sp, std::unique_ptr<XException> error);
  // Whether the debugger sees what runs now (onlyWhenEnabled: within a DebugEnabler).
  bool sees() const;

  Debugger& d_;
};

class DebuggerTables {
 public:
  explicit DebuggerTables(Debugger& d) : run(d) {}
  std::vector<BreakPoint*> breaks;
  std::vector<WatchPoint*> watches;
  std::vector<MethodField*> armed;           // fields whose code is armed
  std::vector<StackFrame*> suspendedFrames;  // frames suspended in this run, still running
  bool endPending = false;                   // stopped (or ended) in this run: callback 4 due
  bool everyUntilEnd = false;                // the rest of the run needs every statement
  bool busy = false;                         // in a stop callback or our own evaluations
  StackFrame* executing = nullptr;           // the frame suspended in (while suspended)
  int stepDepth = 0;   // a Procedure Step: stop at a statement this deep or less (0: none)
  int endWithRun = 0;  // EndWithRun: what the commands set for the run that ends
  DebuggerRun run;
};

// What the commands of a run set and its end clears.
enum EndWithRun { kEndBreak = 1, kEndAnimate = 2 };

// The one conversion between the interpreter's statement lines (StackFrame::line, from 1
// at the line after the header) and the debugger's lines (from 0 there).
inline int DebuggerLine(int frameLine) { return frameLine - 1; }
inline int StatementLine(int debuggerLine) { return debuggerLine + 1; }

// The line (from 0) at or after line0 holding a statement of field; -1 when there is
// none, or the field is not a Basic procedure; kLinePending when its text is compiled on
// its first call (the line is placed then).
enum { kLinePending = -2 };
int DebuggerExecutableLine(MethodField* field, int line0);
// The compiled code of a Basic procedure field (null: none).
ProcCode* DebuggerCodeOf(MethodField* field);
// Whether the attached debugger's stop callback runs (debugger.cpp).
void DebuggerSetSuspendedNow(bool on);

// From the store: field is being deleted (its stop points go); field's text was just
// compiled (breakpoints kept for it are placed on lines with statements).
void DebuggerProcedureDeleted(MethodField* field);
void DebuggerProcedureCompiled(InterProcField* field);
