// The Debugger: attaching, the stop point tables, arming, and what the store tells it.
#include "store/debugger.h"

#include <algorithm>

#include "debugger_internal.h"
#include "interp.h"
#include "proccode.h"
#include "store/context.h"
#include "store/procfield.h"
#include "store/storeexcept.h"
#include "utils/xexception.h"

namespace {

// Keeps each debugger's stop points and decides how much of the running code reports to the
// attached one. At most one is attached at a time, recorded in g_attached together with the hook
// on the execution stack. Commands and table changes that affect which statements must be seen
// call DebuggerRun::Rearm, which marks the code of the procedures concerned and sets the hook's
// scope; commands that go on with a run do this before resume(). Notices about deleted and
// compiled procedures go to every living debugger, attached or not, so no table keeps a pointer to
// a deleted procedure.
Debugger* g_attached = nullptr;
bool g_suspendedNow = false;
// Every debugger alive, attached or not: a deleted procedure's stop points go from all.
std::vector<Debugger*> g_debuggers;

template <class T>
typename std::vector<T*>::iterator Find(std::vector<T*>& v, const T* p) {
  return std::find(v.begin(), v.end(), p);
}

// Deletes the stop points of v that belong to field; whether there was one.
template <class T>
bool DeleteOf(std::vector<T*>& v, const MethodField* field) {
  bool found = false;
  for (size_t i = 0; i < v.size();) {
    if (v[i]->procedure() != field) {
      ++i;
      continue;
    }
    delete v[i];
    // The next element moves into place i, so i is not advanced here.
    v.erase(v.begin() + (long)i);
    found = true;
  }
  return found;
}

}  // namespace

void DebuggerSetSuspendedNow(bool on) { g_suspendedNow = on; }

// Null both for a field that is not an InterProcField and for one that has no code yet.
ProcCode* DebuggerCodeOf(MethodField* field) {
  InterProcField* p = dynamic_cast<InterProcField*>(field);
  return p ? p->procCode() : nullptr;
}

// Converts to statement lines and back: line0 5 is asked for as 6, and if the statement is found
// at 8 the answer is 7.
int DebuggerExecutableLine(MethodField* field, int line0) {
  InterProcField* p = dynamic_cast<InterProcField*>(field);
  if (!p || line0 < 0) return -1;
  // Without code there are no lines to search: the answer is kLinePending if a call will compile
  // the text, otherwise -1.
  if (!p->procCode()) return p->compilesWhenCalled() ? kLinePending : -1;
  const int l = p->executableLineAt(StatementLine(line0));
  return l < 0 || DebuggerLine(l) < 0 ? -1 : DebuggerLine(l);
}

void DebuggerProcedureDeleted(MethodField* field) {
  if (!g_debuggers.empty()) DebuggerRun::ProcedureDeleted(field);
}

void DebuggerProcedureCompiled(InterProcField* field) {
  if (!g_debuggers.empty()) DebuggerRun::ProcedureCompiled(field);
}

// --- Debugger ------------------------------------------------------------------------------

Debugger::Debugger() : tables_(new DebuggerTables(*this)) { g_debuggers.push_back(this); }

Debugger::~Debugger() {
  if (g_attached == this) {
    // Destroyed while attached (even while suspended: nothing may throw here).
    ExecutionStack::setHook(nullptr);
    // Cleared before Rearm, which then only disarms the procedures and leaves the hook's scope
    // alone.
    g_attached = nullptr;
    g_suspendedNow = false;
  }
  DebuggerRun::Rearm(*this);  // disarms
  for (BreakPoint* bp : tables_->breaks) delete bp;
  for (WatchPoint* wp : tables_->watches) delete wp;
  delete context_;
  delete trapped_;
  delete tables_;
  g_debuggers.erase(std::find(g_debuggers.begin(), g_debuggers.end(), this));
}

void Debugger::stop(StopPoint*) {}
void Debugger::resume() {}
void Debugger::showExecutionPoint() {}
void Debugger::executionEnded() {}
void Debugger::notify(int) {}

// Attaching again does nothing. Both refusals come before any change, so a throw leaves the
// present debugger or hook in place.
void Debugger::attach() {
  if (g_attached == this) return;
  if (g_attached) throw StoreException("Another debugger is attached already.");
  if (ExecutionStack::hook()) throw StoreException("Another debugger hook is attached already.");
  g_attached = this;
  ExecutionStack::setHook(&tables_->run);
  // Must follow the setting of g_attached: for a debugger that is not attached, Rearm arms
  // nothing.
  DebuggerRun::Rearm(*this);
}

void Debugger::detach() {
  if (g_attached != this) return;
  if (suspended_) throw StoreException("The debugger cannot be detached while execution is suspended in it.");
  ExecutionStack::setHook(nullptr);
  g_attached = nullptr;
  // A run going on is no longer followed: nothing of it is reported later.
  tables_->suspendedFrames.clear();
  tables_->endPending = false;
  tables_->everyUntilEnd = false;
  DebuggerRun::Rearm(*this);
}

// Stricter than handOverLeaving: it also refuses while an end notice is due, since detaching would
// drop that notice.
void Debugger::handOver(Debugger& to) {
  if (&to == this) return;
  if (suspended_ || tables_->endPending)
    throw StoreException("The debugger cannot hand over while a run it stopped in goes on.");
  moveTo(to);
}

void Debugger::handOverLeaving(Debugger& to) {
  if (&to == this) return;
  if (suspended_)
    throw StoreException("The debugger cannot hand over while execution is suspended in it.");
  // Detaching forgets the run this one stopped in; the rest of it runs under to.
  moveTo(to);
}

void Debugger::moveTo(Debugger& to) {
  const bool attached = g_attached == this;
  // detach() disarms this debugger's procedures; Rearm(to) at the end arms them again from the
  // merged tables.
  if (attached) detach();
  DebuggerTables& from = *tables_;
  DebuggerTables& into = *to.tables_;
  // The stop points change owner by pointer. Where to already has a breakpoint on the same
  // procedure and line, its own stays and this one is deleted.
  for (BreakPoint* bp : from.breaks) {
    if (to.findBreakpoint(bp->procedure(), bp->line_))
      delete bp;
    else
      into.breaks.push_back(bp);
  }
  // These pointers now belong to to or are deleted; left here, the destructor would delete them a
  // second time.
  from.breaks.clear();
  into.watches.insert(into.watches.end(), from.watches.begin(), from.watches.end());
  from.watches.clear();
  to.trapSystem_ = trapSystem_;
  to.trapInterpretive_ = trapInterpretive_;
  to.ignoreModule_ = ignoreModule_;
  trapSystem_ = trapInterpretive_ = false;
  ignoreModule_ = -1;
  if (attached) {
    // (to cannot be attached: this one was)
    g_attached = &to;
    ExecutionStack::setHook(&into.run);
  }
  DebuggerRun::Rearm(to);
}

bool Debugger::isAttached() const { return g_attached == this; }
Debugger* Debugger::getDebugger() { return g_attached; }
bool Debugger::debuggerIsSuspended() { return g_suspendedNow; }

InterObjRep* Debugger::object() const { return context_ ? context_->object() : nullptr; }

StackFrame* Debugger::executingFrame() const { return suspended_ ? tables_->executing : nullptr; }

// --- moving through a run --------------------------------------------------------------------

int Debugger::cont() {
  if (!suspended_) return 0;
  // Drops a pending break and step so that the run goes on to the next stop point; DBG_ANIMATE is
  // left as it is.
  flags_ &= ~DBG_BREAK_REQUESTED;
  tables_->stepDepth = 0;
  DebuggerRun::Rearm(*this);
  resume();
  return 1;
}

int Debugger::trace() {
  const bool idle = ExecutionStack::activeFrames() == 0;
  // Usable while suspended, or while no frame is active, when the request waits for the next run.
  // It is refused while code runs unsuspended.
  if (!isAttached() || (!suspended_ && !idle)) return 0;
  flags_ |= DBG_BREAK_REQUESTED;
  tables_->stepDepth = 0;
  // Marks the break request as belonging to this run, so the run's end clears it.
  tables_->endWithRun |= kEndBreak;
  DebuggerRun::Rearm(*this);
  if (suspended_) resume();
  return 1;
}

int Debugger::step() {
  if (!isAttached()) return 0;
  if (!suspended_) return trace();  // before a run: its first statement
  int depth = 0;
  // Counts the suspended frame and its callers. Suspended three frames deep, stepDepth is 3:
  // statements of deeper calls are passed over, and a return to depth 2 stops at the next
  // statement there.
  for (StackFrame* f = tables_->executing; f; f = f->caller) ++depth;
  flags_ &= ~DBG_BREAK_REQUESTED;
  tables_->stepDepth = depth;
  tables_->endWithRun |= kEndBreak;
  DebuggerRun::Rearm(*this);
  resume();
  return 1;
}

int Debugger::animate() {
  if (!isAttached()) return 0;
  flags_ |= DBG_ANIMATE;
  tables_->endWithRun |= kEndAnimate;
  DebuggerRun::Rearm(*this);
  if (suspended_) resume();
  return 1;
}

int Debugger::pause() {
  if (!isAttached()) return 0;
  // Refused when there is nothing to pause: not suspended, not animating and no active frame.
  if (!suspended_ && !(flags_ & DBG_ANIMATE) && ExecutionStack::activeFrames() == 0) return 0;
  flags_ &= ~DBG_ANIMATE;
  flags_ |= DBG_BREAK_REQUESTED;
  tables_->endWithRun |= kEndBreak;
  DebuggerRun::Rearm(*this);
  return 1;
}

// Works without being attached and, unlike trace() and pause(), does not mark the request in
// endWithRun.
void Debugger::requestBreak() {
  flags_ |= DBG_BREAK_REQUESTED;
  DebuggerRun::Rearm(*this);
}

void Debugger::setAnimate(bool on) {
  if (on)
    flags_ |= DBG_ANIMATE;
  else
    flags_ &= ~DBG_ANIMATE;
  DebuggerRun::Rearm(*this);
}

// --- the frame inspected ---------------------------------------------------------------------

void Debugger::lookAt(StackFrame* frame, bool show) {
  // Built before the old one is deleted, so if this throws, the frame inspected so far stays in
  // place.
  Context* context = new Context(*frame);
  delete context_;
  context_ = context;
  frame_ = frame;
  proc_ = frame->proc;
  line_ = DebuggerLine(frame->line);
  if (show) showExecutionPoint();
}

int Debugger::home() {
  if (!suspended_ || !tables_->executing) return 0;
  lookAt(tables_->executing, true);
  return 1;
}

// Returns the number of frames moved, which is less than n when the outermost frame is reached. At
// 0 the view is left unchanged.
int Debugger::up(int n) {
  if (!suspended_ || !frame_ || n <= 0) return 0;
  FlushHeldRegs();
  StackFrame* f = frame_;
  int moved = 0;
  while (moved < n && f->caller) {
    f = f->caller;
    ++moved;
  }
  if (moved) lookAt(f, true);
  return moved;
}

int Debugger::down(int n) {
  if (!suspended_ || !frame_ || n <= 0) return 0;
  // The frames from the executing one to the one inspected (not included).
  std::vector<StackFrame*> below;
  // Frames link only to their callers, so the way down is found by walking up from the executing
  // frame.
  for (StackFrame* f = tables_->executing; f && f != frame_; f = f->caller) below.push_back(f);
  const int moved = std::min(n, (int)below.size());
  // With A executing, called by B, called by C, and C inspected, below is {A, B}: down(1) takes
  // below[1], B, and down(5) moves 2 and takes below[0], A.
  if (moved) lookAt(below[below.size() - (size_t)moved], true);
  return moved;
}

// --- exception traps -------------------------------------------------------------------------

int Debugger::trapSystemExceptions(int on) {
  // -99 only asks for the present setting; other values set it.
  if (on != -99) trapSystem_ = on != 0;
  return trapSystem_ ? 1 : 0;
}

int Debugger::trapInterpretiveExceptions(int on) {
  if (on != -99) trapInterpretive_ = on != 0;
  return trapInterpretive_ ? 1 : 0;
}

void Debugger::setOnlyWhenEnabled(bool on) {
  onlyWhenEnabled_ = on;
  DebuggerRun::Rearm(*this);  // the hook's flag follows the enablers now
}

// --- breakpoints ---------------------------------------------------------------------------

BreakPoint* Debugger::findBreakpoint(MethodField* field, int line) const {
  for (BreakPoint* bp : tables_->breaks)
    if (bp->procedure() == field && bp->line_ == line) return bp;
  return nullptr;
}

// Takes ownership of bp even when it fails. Callers must go on with the returned pointer, since bp
// may have been deleted in favour of a breakpoint already on that line.
BreakPoint* Debugger::addBreakpoint(BreakPoint* bp) {
  std::unique_ptr<BreakPoint> own(bp);
  if (!bp || !bp->procedure() || bp->line_ < 0) return nullptr;
  if (Find(tables_->breaks, bp) != tables_->breaks.end()) {
    own.release();  // added already
    return bp;
  }
  const int line = DebuggerExecutableLine(bp->procedure(), bp->line_);
  if (line == -1) return nullptr;
  // A pending breakpoint keeps the line asked for until ProcedureCompiled places it.
  if (line != kLinePending) bp->line_ = line;
  if (BreakPoint* first = findBreakpoint(bp->procedure(), bp->line_)) return first;
  tables_->breaks.push_back(own.release());
  DebuggerRun::Rearm(*this);
  return bp;
}

// line is where the breakpoint was placed: one asked for at 5 and moved to 7 is found only at 7.
bool Debugger::removeBreakpoint(MethodField* field, int line) {
  BreakPoint* bp = findBreakpoint(field, line);
  if (!bp) return false;
  tables_->breaks.erase(Find(tables_->breaks, bp));
  delete bp;
  DebuggerRun::Rearm(*this);
  return true;
}

bool Debugger::replaceBreakpoint(BreakPoint* old, BreakPoint* now) {
  auto it = Find(tables_->breaks, old);
  // On false nothing is deleted and now stays with the caller; on success the table owns now, in
  // old's position.
  if (!now || it == tables_->breaks.end()) return false;
  if (old != now) {
    *it = now;
    delete old;
  }
  DebuggerRun::Rearm(*this);
  return true;
}

// Returns how many breakpoints moved; those that find no place in now are deleted and not counted.
int Debugger::remapBreakpointProcedure(MethodField* old, MethodField* now) {
  if (!old || !now || old == now) return 0;
  int moved = 0;
  std::vector<BreakPoint*>& breaks = tables_->breaks;
  for (size_t i = 0; i < breaks.size();) {
    BreakPoint* bp = breaks[i];
    if (bp->procedure() != old) {
      ++i;
      continue;
    }
    const int line = DebuggerExecutableLine(now, bp->line_);
    const int placed = line == kLinePending ? bp->line_ : line;
    if (line == -1 || findBreakpoint(now, placed)) {
      // Past the new text's last statement, or on a line that has one already.
      breaks.erase(breaks.begin() + (long)i);
      delete bp;
      continue;
    }
    bp->field_ = now;
    bp->line_ = placed;
    ++moved;
    ++i;
  }
  // Disarms old's code, still listed in armed, and arms now's.
  DebuggerRun::Rearm(*this);
  return moved;
}

// --- watchpoints ---------------------------------------------------------------------------

WatchPoint* Debugger::addWatchpoint(WatchPoint* wp) {
  std::unique_ptr<WatchPoint> own(wp);
  if (!wp || !wp->condition()) return nullptr;
  // Added before own lets go, so a failing push_back still frees wp. One listed already is not
  // added twice.
  if (Find(tables_->watches, wp) == tables_->watches.end()) tables_->watches.push_back(wp);
  own.release();
  DebuggerRun::Rearm(*this);
  return wp;
}

bool Debugger::removeWatchpoint(WatchPoint* wp) {
  auto it = Find(tables_->watches, wp);
  if (it == tables_->watches.end()) return false;
  tables_->watches.erase(it);
  delete wp;
  DebuggerRun::Rearm(*this);
  return true;
}

// Watchpoints have no line to place, so none is dropped here.
int Debugger::remapWatchpointProcedure(MethodField* old, MethodField* now) {
  if (!old || !now || old == now) return 0;
  int moved = 0;
  for (WatchPoint* wp : tables_->watches)
    if (wp->procedure() == old) {
      wp->field_ = now;
      ++moved;
    }
  DebuggerRun::Rearm(*this);
  return moved;
}

// --- iterators -----------------------------------------------------------------------------

template <>
BreakPoint* StopPointIterator<BreakPoint>::operator()() {
  const std::vector<BreakPoint*>& v = debugger_.tables_->breaks;
  // Counting by index keeps the iterator usable when breakpoints are added between calls; the
  // added ones are returned too.
  return next_ < v.size() ? v[next_++] : nullptr;
}

template <>
WatchPoint* StopPointIterator<WatchPoint>::operator()() {
  const std::vector<WatchPoint*>& v = debugger_.tables_->watches;
  return next_ < v.size() ? v[next_++] : nullptr;
}

// --- arming --------------------------------------------------------------------------------

void DebuggerRun::Rearm(Debugger& d) {
  // Takes back all arming and builds it anew from the tables, so callers need not say what changed
  // and repeated calls do no harm.
  DebuggerTables& t = *d.tables_;
  for (MethodField* f : t.armed)
    if (ProcCode* code = DebuggerCodeOf(f)) code->setDebugArmed(false);
  t.armed.clear();
  if (g_attached != &d) return;
  auto arm = [&t](MethodField* f) {
    ProcCode* code = DebuggerCodeOf(f);
    // Several stop points in one procedure arm it once. One without code is passed over until
    // ProcedureCompiled calls Rearm again.
    if (!code || code->debugArmed()) return;
    code->setDebugArmed(true);
    t.armed.push_back(f);
  };
  // A change while Basic runs: frames entered before it are not counted as armed, so the
  // rest of the run sees every statement.
  if (ExecutionStack::activeFrames() > 0) t.everyUntilEnd = true;
  bool every = t.everyUntilEnd || t.stepDepth > 0 ||
               (d.flags_ & (Debugger::DBG_BREAK_REQUESTED | Debugger::DBG_ANIMATE));
  for (BreakPoint* bp : t.breaks) arm(bp->procedure());
  for (WatchPoint* wp : t.watches) {
    // A watchpoint without a procedure can come true anywhere, so it needs every statement.
    if (wp->procedure())
      arm(wp->procedure());
    else
      every = true;
  }
  // With one breakpoint and no run going on, only armed code reports; with empty tables and no
  // flags, no statement does.
  ExecutionStack::setHookScope(every ? HOOK_EVERY : t.armed.empty() ? HOOK_NO_STATEMENTS : HOOK_ARMED);
}

// --- notices from the store ----------------------------------------------------------------

void DebuggerRun::ProcedureDeleted(MethodField* field) {
  for (Debugger* d : g_debuggers) {
    DebuggerTables& t = *d->tables_;
    auto gone = Find(t.armed, field);
    // Taken out before Rearm, which would otherwise go through the pointer of a deleted field.
    if (gone != t.armed.end()) t.armed.erase(gone);  // its code goes with it
    // A single | because both calls must run; || would skip the watchpoints once a breakpoint was
    // deleted.
    const bool changed = DeleteOf(t.breaks, field) | DeleteOf(t.watches, field);
    if (d->proc_ == field) d->proc_ = nullptr;
    if (d->ended_ == field) d->ended_ = nullptr;
    if (changed) Rearm(*d);
  }
}

void DebuggerRun::ProcedureCompiled(InterProcField* field) {
  for (Debugger* d : g_debuggers) {
    DebuggerTables& t = *d->tables_;
    bool changed = false;
    std::vector<BreakPoint*>& breaks = t.breaks;
    for (size_t i = 0; i < breaks.size();) {
      BreakPoint* bp = breaks[i];
      if (bp->procedure() != field) {
        ++i;
        continue;
      }
      changed = true;
      const int line = DebuggerExecutableLine(field, bp->line_);
      BreakPoint* there = line >= 0 ? d->findBreakpoint(field, line) : nullptr;
      // Two pending breakpoints at 4 and 5 may both land on 6: the first moves there, the second
      // finds it and is deleted. Finding bp itself means it already stands on the right line.
      if (line < 0 || (there && there != bp)) {
        breaks.erase(breaks.begin() + (long)i);
        delete bp;
        continue;
      }
      bp->line_ = line;
      ++i;
    }
    // Watchpoints have nothing to place, but their procedure has new code that must be armed.
    for (WatchPoint* wp : t.watches) changed = changed || wp->procedure() == field;
    if (changed) Rearm(*d);
  }
}
