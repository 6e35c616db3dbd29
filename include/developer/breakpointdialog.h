// TBreakpointDialog: the "Breakpoint editor" (template 1700 of ovdev): the debugger's
// breakpoints, each with its flags, pass count, condition and code to execute.
//
// Set replaces the condition, then the code, then the pass count, each through the
// breakpoint that the step before left standing (a breakpoint may be replaced by another
// kind when it gains or loses its condition), and shows the one that stands at the end.
// An empty condition makes it a plain breakpoint.
#pragma once

#include "developer/stoppointdialog.h"

class OVDEV_API TBreakpointDialog : public TStopPointDialog {
 public:
  enum {
    ResId = 1700,
    IdList = 1701,
    IdCondition = 1702,
    IdAction = 1703,
    IdPassCount = 1704,
    IdActive = 1705,
    IdDeleteOnFire = 1706,
    IdDisableOnFire = 1707,
    IdSet = 1708,
    IdDelete = 1710,
  };

  // module null: ovdev's own.
  TBreakpointDialog(TWindow* parent, Debugger& debugger, TModule* module = nullptr);

 protected:
  StopPoint* StopPointAt(int index) override;
  void Apply(StopPoint& sp, Fields& fields) override;
  void Remove(StopPoint& sp) override;
};
