// The breakpoint editor: the breakpoints' walk, Set through replacements, Delete.
#include "developer/breakpointdialog.h"

#include "store/debugger.h"
#include "store/evalable.h"

namespace {

const TStopPointDialog::Ids kIds = {
    TBreakpointDialog::ResId,       TBreakpointDialog::IdList,          TBreakpointDialog::IdCondition,
    TBreakpointDialog::IdAction,    TBreakpointDialog::IdPassCount,     TBreakpointDialog::IdActive,
    TBreakpointDialog::IdDeleteOnFire, TBreakpointDialog::IdDisableOnFire, TBreakpointDialog::IdSet,
    TBreakpointDialog::IdDelete,    "bpList"};

}  // namespace

TBreakpointDialog::TBreakpointDialog(TWindow* parent, Debugger& debugger, TModule* module)
    : TStopPointDialog(parent, debugger, kIds, module) {}

StopPoint* TBreakpointDialog::StopPointAt(int index) {
  BreakPointIterator it(GetDebugger());
  BreakPoint* bp = it();
  while (bp && index-- > 0) bp = it();
  return bp;
}

void TBreakpointDialog::Apply(StopPoint& sp, Fields& fields) {
  Debugger& debugger = GetDebugger();
  BreakPoint* bp = static_cast<BreakPoint*>(&sp);
  bp->setFlags(fields.flags);
  // Each step works on the breakpoint the one before left in the table; the compiled
  // pieces leave their guards only when a breakpoint takes them.
  auto replace = [&](BreakPoint* now) {
    if (now != bp) debugger.replaceBreakpoint(bp, now);
    bp = now;
  };
  replace(bp->setCondition(fields.condition.release(), fields.conditionText.c_str()));
  replace(bp->setAction(fields.action.release(), fields.actionText.c_str()));
  replace(bp->setPassCount(fields.passCount));
}

void TBreakpointDialog::Remove(StopPoint& sp) {
  BreakPoint& bp = static_cast<BreakPoint&>(sp);
  GetDebugger().removeBreakpoint(bp.procedure(), bp.line());
}
