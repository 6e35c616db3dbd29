// The watchpoint editor: the watchpoints' walk, Set in place, Delete, the scope.
#include "developer/watchpointdialog.h"

#include "store/debugger.h"
#include "store/evalable.h"
#include "store/field.h"
#include "utils/xexception.h"
#include "winlib/static.h"

namespace {

// Matched by position to the members of Ids, so the order here must follow that declaration.
const TStopPointDialog::Ids kIds = {
    TWatchpointDialog::ResId,          TWatchpointDialog::IdList,          TWatchpointDialog::IdCondition,
    TWatchpointDialog::IdAction,       TWatchpointDialog::IdPassCount,     TWatchpointDialog::IdActive,
    TWatchpointDialog::IdDeleteOnFire, TWatchpointDialog::IdDisableOnFire, TWatchpointDialog::IdSet,
    TWatchpointDialog::IdDelete,       "wpList"};

}  // namespace

const char* const TWatchpointDialog::kEmptyExpression = "Empty Expression";

TWatchpointDialog::TWatchpointDialog(TWindow* parent, Debugger& debugger, TModule* module)
    : TStopPointDialog(parent, debugger, kIds, module) {}

void TWatchpointDialog::SetupWindow() {
  // Made before the base setup, which gives the child its window; the check below depends on that
  // order. The null test keeps a second setup from making another control.
  if (!procName_) procName_ = new TEdit(this, IdProcName, 0, GetModule());
  TStopPointDialog::SetupWindow();
  if (!procName_->HWindow) utilsAssert("procName", "DBGEDIT", __LINE__);
}

// The scope buttons only show or hide the procedure box; the watchpoint itself is untouched. Other
// commands go to the base.
LRESULT TWatchpointDialog::EvCommand(uint id, HWND ctl, uint notifyCode) {
  if (notifyCode == BN_CLICKED && (id == IdGlobal || id == IdProcedure)) {
    ShowProcName(id == IdProcedure);
    return 0;
  }
  return TStopPointDialog::EvCommand(id, ctl, notifyCode);
}

void TWatchpointDialog::ShowProcName(bool on) {
  if (procName_ && procName_->HWindow) procName_->Show(on ? SW_SHOW : SW_HIDE);
}

// A watchpoint without a procedure is a global one: "Global" is checked and the name box emptied
// and hidden. With no selection the scope controls stay as they were.
void TWatchpointDialog::FillFields() {
  TStopPointDialog::FillFields();
  StopPoint* wp = Selected();
  if (!wp) return;
  MethodField* proc = wp->procedure();
  ::CheckRadioButton(HWindow, IdGlobal, IdProcedure, proc ? IdProcedure : IdGlobal);
  if (procName_ && procName_->HWindow) procName_->SetText(proc && proc->name() ? proc->name() : "");
  ShowProcName(proc != nullptr);
}

// Walks from the start on every call: index 1 takes the first watchpoint, then steps once. An
// index past the end, or an empty list, gives null.
StopPoint* TWatchpointDialog::StopPointAt(int index) {
  WatchPointIterator it(GetDebugger());
  WatchPoint* wp = it();
  while (wp && index-- > 0) wp = it();
  return wp;
}

// The text is not read, as there is nothing in it to judge; true reports the refusal to the
// caller.
bool TWatchpointDialog::RefuseEmptyCondition(const std::string&) {
  Refuse(kIllegalExpression, kEmptyExpression, IdCondition);
  return true;
}

// The cast holds because StopPointAt hands out watchpoints only. The procedure is not written
// here, so Set keeps the scope whatever button is checked.
void TWatchpointDialog::Apply(StopPoint& sp, Fields& fields) {
  WatchPoint& wp = static_cast<WatchPoint&>(sp);
  wp.setFlags(fields.flags);
  wp.setCondition(fields.condition.release(), fields.conditionText.c_str());
  // No code: the action and its text are empty.
  const char* actionText = fields.action ? fields.actionText.c_str() : nullptr;
  // The text had to be picked before this release, which leaves fields.action null.
  wp.setAction(fields.action.release(), actionText);
  wp.setPassCount(fields.passCount);
}

void TWatchpointDialog::Remove(StopPoint& sp) { GetDebugger().removeWatchpoint(static_cast<WatchPoint*>(&sp)); }
