// The debugger's hook: where stop points fire, and the suspended state around the stop
// callback.
#include <algorithm>
#include <new>

#include "debugger_internal.h"
#include "interp.h"
#include "store/evalable.h"
#include "store/interobj.h"
#include "store/numeric.h"
#include "store/storeexcept.h"
#include "store/value.h"
#include "utils/xexception.h"

namespace {

// Sets a flag for a scope, back to what it was on the way out (also by an exception).
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = saved_; }

 private:
  bool& flag_;
  bool saved_;
};

// Errors of our own evaluations that stop at the stop point instead of ending the run:
// the store's and the parser's errors. The run's own ends (TerminateExecution, a user's
// break) go on unwinding.
bool IsRunEnd(const XException& e) {
  return dynamic_cast<const TerminateExecution*>(&e) || dynamic_cast<const PauseExecution*>(&e);
}

}  // namespace

bool DebuggerRun::sees() const { return !d_.onlyWhenEnabled_ || DebugEnabler::inScope(); }

int DebuggerRun::onlyWhenEnabled() const { return d_.onlyWhenEnabled_ ? 1 : 0; }

void DebuggerRun::statement(StackFrame& frame, int line) {
  DebuggerTables& t = *d_.tables_;
  if (t.busy || !sees()) return;  // our own evaluations, or a run nested in a stop callback
  bool stopped = testWatchpoints(frame);
  if (frame.proc) {
    BreakPoint* bp = d_.findBreakpoint(frame.proc, DebuggerLine(line));
    if (bp && bp->isActive()) stopped = fireBreakpoint(bp, frame) || stopped;
  }
  if (stopped) return;  // (a stop ends a break or step given before it)
  // The statement hook runs for the frame on top: the stack's depth is the frame's.
  const bool stepDone = t.stepDepth > 0 && ExecutionStack::activeFrames() <= t.stepDepth;
  if (stepDone || (d_.flags_ & (Debugger::DBG_BREAK_REQUESTED | Debugger::DBG_ANIMATE)))
    suspend(frame, nullptr, nullptr);
}

int DebuggerRun::stop(StackFrame& frame) {
  // Stop in a nested run, or unseen: PauseExecution ends the run as without a debugger.
  if (d_.tables_->busy || !sees()) return 0;
  suspend(frame, nullptr, nullptr);
  return 1;
}

int DebuggerRun::userBreak(StackFrame&) {
  if (d_.tables_->busy || !sees()) return 0;
  d_.flags_ |= Debugger::DBG_BREAK_REQUESTED;
  d_.tables_->endWithRun |= kEndBreak;
  Rearm(d_);
  return 1;
}

void DebuggerRun::exceptionRaised(StackFrame& frame, StoreException& e) {
  if (e.debugMarks() & StoreException::kDebuggerSeen) return;  // trapped where raised, or not at all
  e.addDebugMarks(StoreException::kDebuggerSeen);
  if (d_.tables_->busy || !sees() || IsRunEnd(e) || e.userHandled(-1)) return;
  const bool system = (e.debugMarks() & StoreException::kRaisedInNative) != 0;
  if (!(system ? d_.trapSystem_ : d_.trapInterpretive_)) return;
  if (d_.ignoreModule_ >= 0 && frame.me && frame.me->module() == d_.ignoreModule_) return;
  if (CatchWillTake(e)) return;  // the program handles it
  suspend(frame, nullptr, std::unique_ptr<XException>(e.Clone()));
  e.userHandled(1);  // shown in the trap's stop: not reported again on its way out
}

// What the procedure's last statement did is seen by its own watchpoints here, in its
// frame (global ones see it at the next statement run anywhere).
void DebuggerRun::procedureReturning(StackFrame& frame) {
  if (d_.tables_->busy || !sees() || !frame.proc) return;
  testWatchpoints(frame, true);
}

void DebuggerRun::procedureLeft(StackFrame& frame) {
  DebuggerTables& t = *d_.tables_;
  auto it = std::find(t.suspendedFrames.begin(), t.suspendedFrames.end(), &frame);
  if (it == t.suspendedFrames.end()) return;
  t.suspendedFrames.erase(it);
  d_.ended_ = frame.proc;
  try {
    d_.notify(Debugger::DBG_NOTIFY_PROCEDURE_ENDED);
  } catch (...) {
    // (called as the frame goes, perhaps while an error unwinds it)
  }
  d_.ended_ = nullptr;
}

void DebuggerRun::runEnded() {
  DebuggerTables& t = *d_.tables_;
  t.suspendedFrames.clear();
  // A step, break or animation given for this run ends with it.
  if (t.endWithRun & kEndBreak) d_.flags_ &= ~Debugger::DBG_BREAK_REQUESTED;
  if (t.endWithRun & kEndAnimate) d_.flags_ &= ~Debugger::DBG_ANIMATE;
  t.endWithRun = 0;
  t.stepDepth = 0;
  const bool ended = t.endPending;
  t.endPending = false;
  t.everyUntilEnd = false;
  Rearm(d_);
  if (ended) d_.executionEnded();
}

bool DebuggerRun::fireBreakpoint(BreakPoint* bp, StackFrame& frame) {
  if (EvalableExpr* cond = bp->condition()) {
    std::unique_ptr<XException> error;
    const bool holds = evalCondition(*cond, frame, error);
    if (error) {
      suspend(frame, bp, std::move(error));
      return true;
    }
    if (!holds) return false;
  }
  if (++bp->hits_ <= bp->passCount_) return false;
  actAndStop(bp, frame);
  return true;
}

bool DebuggerRun::testWatchpoints(StackFrame& frame, bool ownOnly) {
  DebuggerTables& t = *d_.tables_;
  if (t.watches.empty()) return false;
  bool stopped = false;
  // The callbacks may change the table: walk a copy, skipping what went.
  const std::vector<WatchPoint*> watches = t.watches;
  for (WatchPoint* wp : watches) {
    if (std::find(t.watches.begin(), t.watches.end(), wp) == t.watches.end()) continue;
    if (!wp->isActive() || !wp->condition() || (wp->procedure() && wp->procedure() != frame.proc) ||
        (ownOnly && !wp->procedure()))
      continue;
    std::unique_ptr<XException> error;
    const bool holds = evalCondition(*wp->condition(), frame, error);
    const bool was = wp->wasTrue_;
    wp->wasTrue_ = holds;
    if (!holds || was) continue;
    stopped = true;
    if (error) {
      suspend(frame, wp, std::move(error));
      continue;
    }
    if (++wp->hits_ <= wp->passCount_) {
      stopped = false;
      continue;
    }
    actAndStop(wp, frame);
  }
  return stopped;
}

bool DebuggerRun::evalCondition(EvalableExpr& cond, StackFrame& frame, std::unique_ptr<XException>& error) {
  FlagScope busy(d_.tables_->busy);
  try {
    Context context(frame);
    Value* v = cond.eval(context);
    ValueCellVar c;
    try {
      v->getCell(c.c);
    } catch (...) {
      v->unref();
      throw;
    }
    v->unref();
    return CellIsTrue(c.c);
  } catch (XException& e) {
    if (IsRunEnd(e)) throw;
    error.reset(e.Clone());
  } catch (const std::bad_alloc&) {
    error.reset(new OutOfMemory());
  }
  return true;
}

void DebuggerRun::actAndStop(StopPoint* sp, StackFrame& frame) {
  DebuggerTables& t = *d_.tables_;
  std::unique_ptr<XException> error;
  if (EvalableBlock* action = sp->action()) {
    FlagScope busy(t.busy);
    try {
      Context context(frame);
      action->eval(context);
    } catch (XException& e) {
      if (IsRunEnd(e)) throw;
      error.reset(e.Clone());
    } catch (const std::bad_alloc&) {
      error.reset(new OutOfMemory());
    }
  }
  // A stop point deleted on firing leaves the table now and lives until the callback is
  // over (the callback is handed it).
  std::unique_ptr<StopPoint> doomed;
  if (sp->flags_ & SPF_DISABLE_ON_FIRE) sp->flags_ &= (unsigned char)~SPF_ACTIVE;
  if (sp->flags_ & SPF_DELETE_ON_FIRE) {
    auto b = std::find(t.breaks.begin(), t.breaks.end(), sp);
    if (b != t.breaks.end()) {
      t.breaks.erase(b);
      doomed.reset(sp);
    }
    auto w = std::find(t.watches.begin(), t.watches.end(), sp);
    if (w != t.watches.end()) {
      t.watches.erase(w);
      doomed.reset(sp);
    }
  }
  suspend(frame, sp, std::move(error));
}

void DebuggerRun::suspend(StackFrame& frame, StopPoint* sp, std::unique_ptr<XException> error) {
  DebuggerTables& t = *d_.tables_;
  FlushHeldRegs();
  if (std::find(t.suspendedFrames.begin(), t.suspendedFrames.end(), &frame) == t.suspendedFrames.end())
    t.suspendedFrames.push_back(&frame);
  t.endPending = true;
  t.everyUntilEnd = true;  // the frames suspended in are told when they end
  Rearm(d_);
  // The stop ends a break or step given before it: the tool's answer sets the next.
  d_.flags_ &= ~Debugger::DBG_BREAK_REQUESTED;
  t.stepDepth = 0;
  struct Restore {
    Debugger& d;
    DebuggerTables& t;
    ~Restore() {
      t.executing = nullptr;
      delete d.context_;
      d.context_ = nullptr;
      d.frame_ = nullptr;
      d.proc_ = nullptr;
      d.line_ = -1;
      d.suspended_ = false;
      delete d.trapped_;
      d.trapped_ = nullptr;
      d.flags_ &= ~Debugger::DBG_EXCEPTION_TRAPPED;
      DebuggerSetSuspendedNow(false);
    }
  };
  FlagScope busy(t.busy);
  Restore restore{d_, t};
  d_.lookAt(&frame, false);
  t.executing = &frame;
  d_.suspended_ = true;
  if (error) {
    d_.trapped_ = error.release();
    d_.flags_ |= Debugger::DBG_EXCEPTION_TRAPPED;
  }
  DebuggerSetSuspendedNow(true);
  d_.stop(sp);
}
