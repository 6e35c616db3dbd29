// The method editor's command enabling: the pure rules (MethodCommandEnabling), the
// window's state read for them, the command enablers of the tool bar and the gate that
// drops a command whose gadget the rules turn off.
#include "developer/methodenable.h"

#include "developer/eventdialog.h"
#include "developer/methodeditor.h"
#include "methodeditor_internal.h"
#include "store/field.h"
#include "store/interobj.h"
#include "store/procfield.h"
#include "store/storeexcept.h"
#include "winlib/cmdenabler.h"

namespace {

// Which store facts each command's rule reads: a fact the store could not answer turns
// the command off.
uint32_t FactsOf(int id) {
  switch (id) {
    case TMethodEditor::CmRun:
    case TMethodEditor::CmSingleStep:
    case TMethodEditor::CmProcedureStep:
    case TMethodEditor::CmAnimate:
      return CF_Runnable;
    case TMethodEditor::CmToggleBreakpoint:
      return CF_Shown;
    case TMethodEditor::CmDelete:
      return CF_Shown | CF_MayDelete;
    case TMethodEditor::CmAdd:
      return CF_Accepts;
    case TMethodEditor::CmGotoDefiner:
      return CF_Shown | CF_Definer;
    case TMethodEditor::CmEventDefs:
      return CF_OwnEvents;
    case TMethodEditor::CmOverride:
      return CF_Shown | CF_Definer | CF_Accepts;
    default:
      return 0;
  }
}

bool Decides(int id) {
  return id >= TMethodEditor::CmTerminate && id <= TMethodEditor::CmOverride && id != TMethodEditor::CmCheck &&
         id != 1619;
}

}  // namespace

CommandEnabling MethodCommandEnabling(const MethodCommandState& s, int id) {
  if (!Decides(id)) return CE_Untouched;
  if (!s.hasObject || (s.unknown & FactsOf(id))) return CE_Disabled;
  const bool adding = s.addingState != MT_None;
  // A member with text of its own: a procedure or a procedural property.
  const bool member = s.shownKind == SM_Procedure || s.shownKind == SM_ProcProperty;
  bool on = false;
  switch (id) {
    case TMethodEditor::CmTerminate:
    case TMethodEditor::CmStackUp:
    case TMethodEditor::CmStackDown:
    case TMethodEditor::CmHistory:
    case TMethodEditor::CmStackHome:
      on = s.debugging && !s.animating;
      break;
    case TMethodEditor::CmPause:
      on = s.animating;
      break;
    case TMethodEditor::CmRun:
    case TMethodEditor::CmSingleStep:
    case TMethodEditor::CmProcedureStep:
    case TMethodEditor::CmAnimate: {
      const bool canrun = s.runnable && !s.edited;
      methodedit::Check(!(canrun && s.checkPending && !s.edited),
                        "! (canrun && methodNeedsChecking() && !methodRequiresChecking())", __LINE__);
      on = !s.animating && (s.debugging || canrun);
      break;
    }
    case TMethodEditor::CmToggleBreakpoint:
      on = !s.animating && s.procShown && !s.checkPending;
      break;
    case TMethodEditor::CmBreakpoints:
    case TMethodEditor::CmInspect:
    case TMethodEditor::CmWatchpoint:
      on = !s.animating;
      break;
    case TMethodEditor::CmDelete:
      on = !s.debugging && !s.animating && (adding || (member && s.mayDelete));
      break;
    case TMethodEditor::CmAdd:
      on = !s.edited && !s.debugging && !s.animating && s.addingState != MT_Custom1 &&
           s.addingState != MT_Custom2 && s.addingState != MT_Override && s.acceptsMembers;
      break;
    case TMethodEditor::CmGotoDefiner:
      on = !s.animating && member && s.definedElsewhere;
      break;
    case TMethodEditor::CmEventDefs:
      on = !s.debugging && !s.animating && !s.edited && !adding && s.ownEvents;
      break;
    case TMethodEditor::CmOverride:
      on = !s.edited && !s.debugging && !s.animating && !adding && s.acceptsMembers && member &&
           s.definedElsewhere;
      break;
    default:
      on = false;  // 1615 and 1619 never get here
      break;
  }
  return on ? CE_Enabled : CE_Disabled;
}

// ---- the window's state ----

MethodCommandState TMethodEditor::ReadCommandState() {
  MethodCommandState s;
  InterObjRep* obj = currObj_.get();
  s.hasObject = obj && !obj->isDestroyed();
  s.debugging = isDebugging();
  s.animating = isAnimating();
  s.edited = methodRequiresChecking();
  s.addingState = addingState_;
  s.checkPending = methodNeedsChecking();
  if (!s.hasObject) return s;
  // Each store question on its own: one that throws leaves only its fact unknown.
  auto ask = [&s](CommandFact fact, auto&& question) {
    try {
      question();
    } catch (const StoreException&) {
      s.unknown |= fact;
    }
  };
  Field* f = nullptr;
  ask(CF_Shown, [&] {
    f = methodName_.empty() ? nullptr : obj->findField(methodName_.c_str());
    s.shownKind = !f                            ? SM_None
                  : f->isMethod()               ? SM_Procedure
                  : f->isInterProcDataField()   ? SM_ProcProperty
                                                : SM_Other;
    s.procShown = ShownProcedure() != nullptr;
  });
  ask(CF_Runnable, [&] {
    MethodField* proc = methodedit::ProcedureOf(obj, methodName_);
    s.runnable = proc && proc->parmCount() == 0 && proc->compiles();
  });
  if (s.unknown & CF_Shown) s.unknown |= CF_Runnable;
  ask(CF_Definer, [&] {
    InterObjRep* definer = f ? DefiningObject() : nullptr;
    s.definedElsewhere = definer && definer != obj;
  });
  ask(CF_OwnEvents, [&] { s.ownEvents = obj->getLocalEventCount() != 0; });
  ask(CF_Accepts, [&] { s.acceptsMembers = TEventDialog::AcceptsMembers(*obj); });
  ask(CF_MayDelete, [&] { s.mayDelete = !methodName_.empty() && obj->canDeleteMember(methodName_.c_str()); });
  return s;
}

bool TMethodEditor::CommandEnabled(int id) {
  switch (MethodCommandEnabling(ReadCommandState(), id)) {
    case CE_Enabled:
      return true;
    case CE_Disabled:
      return false;
    default:
      return GadgetEnabled(id);  // the window's own gadgets: as they stand
  }
}

bool TMethodEditor::MemberCommandEnabled(int id) const {
  switch (id) {
    case CmDelete:
    case CmAdd:
    case CmOverride:
    case CmEventDefs:
    case CmGotoDefiner:
      return const_cast<TMethodEditor*>(this)->CommandEnabled(id);
    default:
      return false;
  }
}

void TMethodEditor::CeCommand(TCommandEnabler& ce) {
  const CommandEnabling answer = MethodCommandEnabling(ReadCommandState(), int(ce.GetId()));
  if (answer != CE_Untouched) ce.Enable(answer == CE_Enabled);
}

LRESULT TMethodEditor::EvCommand(uint id, HWND ctl, uint notifyCode) {
  // A tool bar command whose gadget is off (a key, or a command posted by anyone) does
  // nothing: the enablers of this window (and of a derived one) are asked afresh.
  if (!ctl && int(id) >= CmTerminate && int(id) <= CmSwitchLocale) {
    TCommandEnabler ce(id, HWindow);
    EvCommandEnable(ce);
    const bool enabled = ce.Handled() ? ce.GetEnabled() : GadgetEnabled(int(id));
    if (!enabled) return 0;
  }
  return TLayoutWindow::EvCommand(id, ctl, notifyCode);
}
