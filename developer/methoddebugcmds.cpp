// TMethodEditor: the debugging commands of the tool bar. They act on the store's
// Debugger that the code editor is: while it is suspended, Run, the steps and Animate
// move the suspended execution on; otherwise they start the shown method (RunMethod),
// whose stops run the code editor's nested loop inside this command.
#include <memory>
#include <string>

#include "developer/breakpointdialog.h"
#include "developer/executemodal.h"
#include "developer/iobjecteditor.h"
#include "developer/methodeditor.h"
#include "developer/objecteditormgr.h"
#include "developer/watchpointdialog.h"
#include "methodeditor_internal.h"
#include "store/context.h"
#include "store/interobj.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/value.h"
#include "utils/xexception.h"
#include "winlib/dialog.h"

namespace {

using methodedit::Check;
using methodedit::kErrorBox;

// The expression prompt: the input dialog with no limit of its own, whose whole entry is
// read back on OK (a fixed buffer would cut a long expression and evaluate another).
class TExpressionPrompt : public TInputDialog {
 public:
  TExpressionPrompt(TWindow* parent, std::string& text)
      : TInputDialog(parent, "Inspect", "Enter expression", nullptr, 0), text_(text) {}
  void TransferData(TTransferDirection direction) override {
    if (direction == tdGetData) {
      HWND edit = ::GetDlgItem(HWindow, IdEdit);
      std::string entry(size_t(::GetWindowTextLengthA(edit)) + 1, '\0');
      entry.resize(size_t(::GetWindowTextA(edit, &entry[0], int(entry.size()))));
      text_ = entry;
    }
    TInputDialog::TransferData(direction);
  }

 private:
  std::string& text_;
};

}  // namespace

// ---- running and stepping ----

void TMethodEditor::RunMethod(RunMode mode) {
  Check(!methodName_.empty(), "methodName[0]", __LINE__);
  InterObjRep* obj = currObj_.get();
  if (!obj) return;
  debugObj_ = obj;  // uncounted: null once the run deletes the object
  const std::string name = methodName_;
  // The editor that starts a run debugs it (unless a debugger of another kind is attached).
  edit_->TakeOver();
  switch (mode) {
    case RunSingleStep:
      edit_->trace();  // stops at the first statement
      break;
    case RunAnimate:
      edit_->animate();
      IdleAction(0);  // Pause goes on before the run starts
      break;
    case RunPlain:
      break;
  }
  ValuePtr result;  // held while the rest runs; released (asserting "count>0") at the end
  try {
    result.adopt(obj->evalIMember(name.c_str(), nullptr, nullptr, InterObjRep::kEvalQuiet));
  } catch (TerminateExecution&) {
    // Stopped from here: the run is over, unless it was nested in another one.
    if (ExecutionStack::activeFrames() != 0) throw;
  } catch (StoreException& e) {
    StoreApplication::HandleException(e);  // a trapped error was shown already
  }
  ObjectEditorMgr::SendRefreshOthers(EditorObject(), kRefreshChangedProperty);
  InterObjRep* still = debugObj_.get();
  if (still && methodedit::ProcedureOf(still, name)) {
    if (SetCurrent(still, name.c_str(), -1, MT_None, CanDenyChange))
      ObjectEditorMgr::SendResetOthers(EditorObject(), still);
  }
}

void TMethodEditor::RunPressed() {
  if (isDebugging())
    edit_->cont();
  else
    RunMethod(RunPlain);
}

void TMethodEditor::SingleStepPressed() {
  if (isDebugging())
    edit_->trace();
  else
    RunMethod(RunSingleStep);
}

void TMethodEditor::ProcedureStepPressed() {
  if (isDebugging())
    edit_->step();
  else
    RunMethod(RunSingleStep);
}

void TMethodEditor::AnimatePressed() {
  if (!isDebugging()) {
    RunMethod(RunAnimate);
    return;
  }
  edit_->animate();
  IdleAction(0);  // the tool bar shows Pause before the run goes on
}

void TMethodEditor::PausePressed() {
  Check(isAnimating(), "edit->isAnimating()", __LINE__);
  edit_->pause();  // animate off, stop before the next statement
}

void TMethodEditor::TerminatePressed() {
  if (!isDebugging()) return;
  edit_->RequestStop();
  edit_->resume();  // the nested loop returns and the stop unwinds the run
  debugObj_ = nullptr;
}

// ---- the stack and the history ----

void TMethodEditor::StackUpPressed() {
  if (isDebugging()) edit_->up(1);
}

void TMethodEditor::StackDownPressed() {
  if (isDebugging()) edit_->down(1);
}

void TMethodEditor::StackHomePressed() {
  if (isDebugging()) edit_->home();
}

void TMethodEditor::HistoryPressed() { edit_->ShowHistory(); }

// ---- stop points ----

void TMethodEditor::ToggleBreakpointPressed() {
  MethodField* proc = ShownProcedure();
  Check(proc != nullptr, "getProcField()", __LINE__);
  edit_->ToggleBreakpoint(proc, CurrentLine() < 0 ? 0 : CurrentLine());
}

void TMethodEditor::BreakpointsPressed() {
  TBreakpointDialog dialog(this, edit_->StopPoints());
  ExecuteModal(dialog);
  if (edit_->HWindow) edit_->Invalidate();
}

void TMethodEditor::WatchpointPressed() {
  const std::string condition = SelectedText();
  try {
    edit_->AddWatchpoint(condition.c_str(), ShownProcedure());
  } catch (const XAssert&) {
    throw;
  } catch (const XException& e) {
    // The parser's message; the list is shown all the same.
    StoreApplication::MessageBox(nullptr, e.what(), "Add Watchpoint", kErrorBox);
  }
  TWatchpointDialog dialog(this, edit_->StopPoints());
  ExecuteModal(dialog);
  if (edit_->HWindow) edit_->Invalidate();
}

void TMethodEditor::InspectPressed() {
  std::string expression = SelectedText();
  if (expression.empty()) {
    TExpressionPrompt prompt(this, expression);
    if (ExecuteModal(prompt) != IDOK || expression.empty()) return;
  }
  try {
    if (isDebugging()) {
      edit_->Inspect(expression.c_str(), nullptr);  // the suspended frame's context
    } else if (InterObjRep* obj = currObj_.get()) {
      Context context(obj, 1);
      edit_->Inspect(expression.c_str(), &context);
    }
  } catch (const XAssert&) {
    throw;
  } catch (const XException& e) {
    StoreApplication::MessageBox(nullptr, e.what(), "Inspect results", kErrorBox);
  }
  // The results box has no owner: at a stop, its end leaves no window active, and the
  // debugging keys must work at once.
  if (isDebugging()) edit_->TakeFocus();
}
