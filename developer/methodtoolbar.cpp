// TMethodEditor: the tool bar. Its gadgets in order with their hints, the gadget
// lookups, and the Check gadget's state, which is the window's "check pending". Which
// gadgets are enabled is decided by the command enabling (methodenable.cpp).
#include "developer/methodeditor.h"
#include "developer/methodgadgets.h"
#include "store/interobj.h"
#include "owlext/hinttoolbox.h"
#include "winlib/gadget.h"

namespace {

// The tool bar's gadgets in order; 0 stands for a separator of the given size.
struct ToolButton {
  int id;
  const char* hint;  // null: computed when asked
  int separator;
};
const ToolButton kToolButtons[] = {
    {TMethodEditor::CmDelete, nullptr, 0},
    {TMethodEditor::CmAdd, "Add new method", 0},
    {TMethodEditor::CmOverride, "Override current method", 0},
    {TMethodEditor::CmEventDefs, "Edit event definitions", 0},
    {TMethodEditor::CmCheck, "Check current method", 0},
    {0, nullptr, 12},
    {TMethodEditor::CmPause, "Pause animating method", 0},
    {TMethodEditor::CmTerminate, "Terminate current execution", 0},
    {TMethodEditor::CmRun, "Run", 0},
    {TMethodEditor::CmAnimate, "Animate", 0},
    {TMethodEditor::CmProcedureStep, "Procedure Step", 0},
    {TMethodEditor::CmSingleStep, "Single Step", 0},
    {0, nullptr, 12},
    {TMethodEditor::CmStackUp, "Stack Up", 0},
    {TMethodEditor::CmStackHome, "Stack Home", 0},
    {TMethodEditor::CmStackDown, "Stack Down", 0},
    {TMethodEditor::CmHistory, "Show execution history", 0},
    {0, nullptr, 12},
    {TMethodEditor::CmToggleBreakpoint, "Toggle Breakpoint at current line", 0},
    {TMethodEditor::CmBreakpoints, "Edit list of all Breakpoints", 0},
    {TMethodEditor::CmWatchpoint, "Add Watchpoint", 0},
    {TMethodEditor::CmInspect, "Inspect expression", 0},
    {0, nullptr, 16},
    {0, nullptr, 16},
    {TMethodEditor::CmGotoDefiner, nullptr, 0},
    {TMethodEditor::CmSwitchLocale, "Switch locale for event method definition", 0},
};

}  // namespace

void TMethodEditor::MakeToolBar() {
  // The glyphs are ovdev's resources: the box loads them from the window's module.
  toolBar_ =
      new THintToolBox(this, HintBoxBar, TToolBox::AsManyAsNeeded, 1, TGadgetWindow::Horizontal, GetModule());
  for (const ToolButton& b : kToolButtons) {
    if (!b.id) {
      toolBar_->Insert(*new TSeparatorGadget(b.separator));
      continue;
    }
    // The gadgets whose hint is computed start disabled.
    if (b.id == CmDelete)
      toolBar_->Insert(*new TDeleteGadget(*this));
    else if (b.id == CmGotoDefiner)
      toolBar_->Insert(*new TGotoProtoGadget(*this));
    else
      toolBar_->Insert(*new THintGadget(b.id, b.id, b.hint, TButtonGadget::Command, true));
  }
  EnableGadget(CmCheck, false);
}

TButtonGadget* TMethodEditor::Gadget(int id) const {
  return dynamic_cast<TButtonGadget*>(toolBar_->GadgetWithId(id));
}

bool TMethodEditor::GadgetEnabled(int id) const {
  TButtonGadget* g = Gadget(id);
  return g && g->GetEnabled();
}

void TMethodEditor::EnableGadget(int id, bool enable) {
  if (TButtonGadget* g = Gadget(id)) g->SetEnabled(enable);
}

bool TMethodEditor::methodNeedsChecking() const { return GadgetEnabled(CmCheck); }
