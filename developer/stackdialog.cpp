// The execution history: the stack's lines, moving the debugger, the one window.
#include "developer/stackdialog.h"

#include <string>

#include "developer/codeedit.h"
#include "developer/dllinstance.h"
#include "store/context.h"
#include "store/debugger.h"
#include "utils/xexception.h"
#include "winlib/listbox.h"

// Lists the execution stack, one numbered line per frame, and moves the debugger to the frame the
// user selects. Refresh rebuilds the lines and records in current_ the frame the debugger is
// looking at and in frames_ the number of lines. EvListSelChange uses both to turn a click into a
// relative move, or empties the list when execution is no longer suspended in a function or
// procedure.
DEFINE_RESPONSE_TABLE1(TStackDialog, TLayoutDialog)
EV_CHILD_NOTIFY(TStackDialog::IdList, LBN_SELCHANGE, EvListSelChange), END_RESPONSE_TABLE;

namespace {
const char kSourceName[] = "DBGEDIT";
}  // namespace

const char* const TStackDialog::kFrameCaption = "Execution History";

TStackDialog::TStackDialog(TWindow* parent, int, Debugger* debugger, TModule* module)
    : TLayoutDialog(parent, ResId, module ? module : DllInstance::Module()), debugger_(debugger) {}

TStackDialog::~TStackDialog() {
  // Another dialog may have been registered since, and its entry must stay.
  if (TCodeEdit::HistoryWindow() == this) TCodeEdit::SetHistoryWindow(nullptr);
}

void TStackDialog::SetupWindow() {
  // Made before the base call, because GetDlgItemMetrics gives no metrics while list_ is null, and
  // only once.
  if (!list_) list_ = new TListBox(this, IdList, GetModule());
  TLayoutDialog::SetupWindow();
  if (!list_->HWindow) utilsAssert("sfList", kSourceName, __LINE__);
  Refresh();
}

bool TStackDialog::PreProcessMsg(MSG& msg) {
  return TDialog::PreProcessMsg(msg) || TLayoutWindow::PreProcessMsg(msg);
}

// The list fills the dialog whatever size the frame gives it.
TWindow* TStackDialog::GetDlgItemMetrics(int id, TLayoutMetrics& metrics) {
  if (id != IdList || !list_) return nullptr;
  metrics.X.Absolute(lmLeft, 0);
  metrics.Y.Absolute(lmTop, 0);
  metrics.Width.Set(lmRight, lmSameAs, lmParent, lmRight, 0);
  metrics.Height.Set(lmBottom, lmSameAs, lmParent, lmBottom, 0);
  return list_;
}

void TStackDialog::Refresh() {
  if (!list_ || !list_->HWindow) return;
  list_->ClearList();
  // Stays -1 if the debugger's frame isn't among the lines; nothing is selected then, and the next
  // click clears the list.
  current_ = -1;
  StackFrame* looked = debugger_ ? debugger_->currentStackFrame() : nullptr;
  int i = 0;
  for (ExecutionStackIterator it; StackFrame* frame = it.current(); it.next(1), ++i) {
    std::string line = "#" + std::to_string(i) + " " + frame->lineWithArgs();
    list_->AddString(line.c_str());
    if (frame == looked) current_ = i;
  }
  frames_ = i;
  list_->SetSelIndex(current_);
}

void TStackDialog::Clear() {
  if (list_ && list_->HWindow) list_->ClearList();
  current_ = -1;
  frames_ = 0;
}

void TStackDialog::EvListSelChange() {
  int selected = list_->GetSelIndex();
  if (selected < 0) return;
  bool running = debugger_ && debugger_->isSuspended() &&
                 (ExecutionStack::activeFrame(FRM_FUNCTION) || ExecutionStack::activeFrame(FRM_PROCEDURE));
  // A line of a run that is over, or a list that no longer matches the stack.
  if (!running || current_ < 0 || selected >= frames_) {
    Clear();
    return;
  }
  int d = selected - current_;
  current_ = selected;
  if (!(current_ >= 0 && current_ < frames_))
    utilsAssert("stackLoc >= 0 && stackLoc < stackSize", kSourceName, __LINE__);
  if (d < 0)
    debugger_->down(-d);
  else if (d > 0)
    debugger_->up(d);
}
