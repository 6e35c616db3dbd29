// TMethodEditor: the state machine. SetCurrent moves the window to a new object, member
// or kind being added; the lists' choices and the store's refreshes go through it; the
// text loads (ShowSource).
#include <cstring>

#include "developer/iobjecteditor.h"
#include "developer/methodcombos.h"
#include "developer/methodeditor.h"
#include "methodeditor_internal.h"
#include "store/field.h"
#include "store/interobj.h"
#include "store/procfield.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/types.h"
#include "utils/rwcstring.h"
#include "utils/strutil.h"
#include "utils/xexception.h"

namespace {

using methodedit::Check;
using methodedit::DefinesEvent;
using methodedit::ProcedureOf;

// Plain ASCII ranges keep the result independent of the C locale; an accented letter ends a name.
// EventHandlerTarget uses this to find where a handler's name stops.
bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// ---- procedure texts ----

int TMethodEditor::BuildProcedureText(std::string& out, const char* name, const char* args,
                                      const char* returnType, const char* comment) {
  // A null or empty return type makes a Sub. With name "Area", args "(r)" and type "Double" the
  // first line is "Function Area(r) As Double" plus CR LF, 28 characters, so the caret returned is
  // 28.
  const bool function = returnType && *returnType;
  out = function ? "Function " : "Sub ";
  out += name ? name : "";
  // Only null becomes "()"; an empty string would leave the parentheses out. ShowSource therefore
  // passes null for a missing prototype.
  out += args ? args : "()";
  if (function) out += std::string(" As ") + returnType;
  out += "\r\n";
  // Taken before the comment and the End line are added, so it points at the start of the body.
  const int caret = int(out.size());
  if (comment) out += std::string(comment) + "\r\n";
  out += function ? "End Function\r\n" : "End Sub\r\n";
  return caret;
}

const char* TMethodEditor::TemplateOf(MemberKind kind, int* caret) {
  struct Template {
    const char* text;
    int caret;
  };
  // Indexed directly by the enum value, so the rows must stay in the order of MemberKind from
  // MT_None to MT_Property. Each caret is the offset where the name goes: "Declare Sub " is 12
  // characters long, so typing starts at "<name>".
  static const Template kTemplates[] = {
      {"", 0},
      {"Sub \r\nEnd Sub\r\n", 4},
      {"Function  As Integer\r\nEnd Function\r\n", 9},
      {"Declare Sub <name> Lib \"<lib>\" ()\r\n", 12},
      {"Declare Function <name> Lib \"<lib>\" () As Integer\r\n", 17},
      {"Event <name>[(<args>)]\r\n", 6},
      {"Property <name> Get <getName> [Set <setName>] [As <type>]\r\n", 9},
  };
  const Template& t = kind >= MT_None && kind <= MT_Property ? kTemplates[kind] : kTemplates[0];
  if (caret) *caret = t.caret;
  return t.text;
}

// ---- the procedures shown ----

bool TMethodEditor::isDebugging() const { return edit_->isSuspended() != 0; }
bool TMethodEditor::isAnimating() const { return (edit_->flags() & Debugger::DBG_ANIMATE) != 0; }

// The debugger's copy takes precedence over the stored member of the same name. The result is null
// when the name is empty or belongs to something other than a method.
MethodField* TMethodEditor::ShownProcedure() {
  if (debugProc_) return debugProc_;
  return ProcedureOf(currObj_.get(), methodName_);
}

// Tells which procedure a SetCurrent call is asking for. With UseDebuggingProc, obj and name are
// ignored and the suspended copy is meant. Comparing the result with ShownProcedure reveals a
// switch between stored text and running copy even when the name is the same.
MethodField* TMethodEditor::ProcedureFor(InterObjRep* obj, const std::string& name, int flags) const {
  if (flags & UseDebuggingProc) return isDebugging() ? edit_->suspendedProc() : nullptr;
  return ProcedureOf(obj, name);
}

// ---- SetCurrent ----

bool TMethodEditor::SetCurrent(InterObjRep* obj, const char* name, int line, MemberKind kind, int flags) {
  // 1. An object that went away is no object.
  if (obj) {
    try {
      obj->CanResolve();
    } catch (const StoreException&) {
      obj = nullptr;
    }
  }
  InterObjRep* curr = currObj_.get();
  if (curr && curr->isDestroyed()) curr = nullptr;

  // Before the window exists only the state is kept; set-up shows it.
  if (!HWindow) {
    // The mark moves with the object. currObj_ must still hold the old one here, so the assignment
    // comes after.
    if (obj != curr) {
      SetEditorMark(currObj_.get(), false);
      SetEditorMark(obj, true);
    }
    currObj_ = obj;
    InterObjRep* root = obj ? obj->listingOwner() : nullptr;
    rootObj_ = root ? root : obj;
    // A null name with MT_None leaves the member asked for earlier in place; any kind being added
    // clears it.
    if (name || kind != MT_None) methodName_ = name ? name : "";
    addingState_ = kind;
    objectListInvalid_ = methodListInvalid_ = eventListInvalid_ = 1;
    return true;
  }

  // 2. Leaving the text shown asks first.
  const std::string wanted = name ? name : "";
  // True when the text on screen may be replaced. A stale method list counts, because refilling it
  // in step 5 also reloads the source. The last term catches the same name shown from another
  // copy, such as when a stop occurs in the member already displayed.
  const bool changes = obj != curr || (name && smart_strcmp(name, methodName_.c_str()) != 0) ||
                       kind != addingState_ || methodListInvalid_ ||
                       (!wanted.empty() && ProcedureFor(obj, wanted, flags) != ShownProcedure());
  // Asked before any state is altered, so a refusal leaves object, member and text as they were.
  // Without CanDenyChange a refusal is not allowed, which the assertion enforces.
  if (changes && !QueryLeaveEdits((flags & CanDenyChange) != 0)) {
    Check((flags & CanDenyChange) != 0, "flags & CanDenyChange", __LINE__);
    return false;
  }

  // 3. No object: nothing shown.
  if (!obj) {
    SetEditorMark(currObj_.get(), false);
    currObj_ = nullptr;
    rootObj_ = nullptr;
    debugProc_ = nullptr;
    methodName_.clear();
    addingState_ = MT_None;
    changed_ = 0;
    // Left stale so that the next object set here fills them again.
    objectListInvalid_ = methodListInvalid_ = eventListInvalid_ = 1;
    if (HWindow) {
      objectList_->ClearList();
      methodList_->Fill(nullptr);
      eventList_->Fill(nullptr);
      UpdateCaption();
      edit_->SetWindowText("");
      changed_ = 0;
      EnableGadget(CmCheck, false);
      EnableGadget(CmSwitchLocale, false);
      edit_->SendMessage(EM_SETREADONLY, 1);
    }
    return true;
  }

  // 4. Another object.
  if (obj != curr) {
    // Methods and events belong to the object and are always refilled. The object list belongs to
    // the root, so moving between two objects under the same root only changes its selection.
    methodListInvalid_ = selectObject_ = eventListInvalid_ = selectEvent_ = 1;
    InterObjRep* root = obj->listingOwner();
    if (!root) root = obj;
    if (!curr || rootObj_.get() != root) objectListInvalid_ = 1;
    SetEditorMark(currObj_.get(), false);
    currObj_ = obj;
    Check(currObj_.get() != nullptr, "currObj.is()", __LINE__);
    rootObj_ = root;
    SetEditorMark(obj, true);
  }

  // 5. Stale lists are filled again.
  if (objectListInvalid_) {
    objectList_->FillWithObjects(rootObj_.get());
    ++fills_[0];
    objectListInvalid_ = 0;
    selectObject_ = 1;
  }
  if (methodListInvalid_) {
    methodList_->Fill(currObj_.get());
    ++fills_[1];
    methodListInvalid_ = 0;
    // A refill loses the selection, and the member shown may have gone or changed, so the text is
    // loaded again too.
    selectMethod_ = reloadSource_ = 1;
  }
  if (eventListInvalid_) {
    eventList_->Fill(currObj_.get());
    ++fills_[2];
    eventListInvalid_ = 0;
    selectEvent_ = 1;
  }

  // 6, 7. The member: the one asked for, or one picked.
  if (kind == MT_None) {
    // A name the object does not know is taken as no name: the pick below applies.
    const bool known = !wanted.empty() && methodList_->FindByName(wanted) >= 0;
    // Without a new, known name the present member is kept if the list still has it. A pick is
    // made when there is none, when it has vanished, or when an unknown name was asked for: with
    // "Click" and "Load" listed, asking for "Lode" leads to the pick, not to an error.
    if (!name || wanted == methodName_ || !known) {
      if (methodName_.empty() || methodList_->FindByName(methodName_) < 0 || (name && !known)) {
        Check(!methodListInvalid_, "!methodListInvalid", __LINE__);
        const int count = methodList_->GetCount();
        if (count <= 0) {
          methodName_.clear();
        } else {
          selectMethod_ = reloadSource_ = 1;
          // The first entry for which IsOwnEntry holds wins; if there is none, entry 0 is taken.
          int pick = 0;
          for (int i = 0; i < count; ++i)
            if (methodList_->IsOwnEntry(i)) {
              pick = i;
              break;
            }
          methodName_ = methodList_->NameAt(pick);
        }
      }
    } else {
      methodName_ = wanted;
      selectMethod_ = reloadSource_ = 1;
    }
  } else {
    // Only a change of kind asks for new text here. A repeated call with the same kind does not by
    // itself replace what has been typed.
    if (kind != addingState_) {
      methodName_.clear();
      selectMethod_ = reloadSource_ = 1;
    }
    Check(methodName_.empty(), "methodName[0] == 0", __LINE__);
  }

  // 8.
  addingState_ = kind;
  // Either a member is named or one is being added, never both. Neither is acceptable only for an
  // object whose method list is empty.
  Check((isAdding() && methodName_.empty()) || (!isAdding() && !methodName_.empty()) ||
            methodList_->GetCount() == 0,
        "(isAdding() && !methodName[0]) || (!isAdding() && methodName[0]) || !methodList->GetCount()",
        __LINE__);

  // 9. The lists' selections.
  if (selectObject_) {
    objectList_->SelectObject(currObj_.get());
    UpdateCaption();
  }
  if (selectMethod_) {
    // While a member is being added there is no name, and -1 leaves the method list without a
    // selection.
    const int at = methodName_.empty() ? -1 : methodList_->FindByName(methodName_);
    methodList_->SetSelIndex(at);
  }
  // eventIndex_ has a meaning only while one of these two kinds is being added; otherwise the
  // event list is deselected.
  if (kind != MT_Custom1 && kind != MT_Custom2) {
    eventIndex_ = -1;
    selectEvent_ = 1;
  }
  if (selectEvent_) eventList_->SetSelIndex(eventIndex_);
  // The flags are used up here. A caller may set one beforehand to force a list back to the
  // current state, as ObjectChosen and MemberChosen do.
  selectObject_ = selectMethod_ = selectEvent_ = 0;

  // 10. The text.
  if (!methodName_.empty() && ProcedureFor(currObj_.get(), methodName_, flags) != ShownProcedure())
    reloadSource_ = 1;
  if (reloadSource_) {
    ShowSource((flags & UseDebuggingProc) != 0);
    reloadSource_ = 0;
    // Cleared after loading, so fresh text counts as unedited whatever was reported while it was
    // being set.
    changed_ = 0;
    if (!(flags & UseDebuggingProc)) RestoreUnstored();
  }

  // 11. Check: edited text, or a stored procedure that does not compile; never while the
  // debugger is suspended (the text is read-only then).
  bool check = changed_ != 0 && !isDebugging();
  if (!check && !isDebugging() && !methodName_.empty()) {
    MethodField* shown = ShownProcedure();
    // Check is thus offered without any edit for a stored procedure that fails to compile.
    // canDeleteMember serves here, as in step 13, as the test for whether the member may be
    // written.
    check = shown && !shown->compiles() && currObj_->canDeleteMember(methodName_.c_str());
  }
  EnableGadget(CmCheck, check);

  // 12.
  if (line != -1) edit_->GoToLine(line, check);

  // 13. Read-only where nothing may be written.
  const bool readOnly = isDebugging() || (methodName_.empty() && !isAdding()) ||
                        (!methodName_.empty() && !currObj_->canDeleteMember(methodName_.c_str()));
  // A member being added has no name but stays writable, unless the debugger is suspended.
  if (edit_->HWindow) edit_->SendMessage(EM_SETREADONLY, readOnly ? 1 : 0);

  // 14.
  InterObjRep* target = currObj_.get();
  std::string event;
  // EventHandlerTarget may redirect its first argument to an embedded object, so it gets a copy
  // and currObj_ is untouched. Only the yes or no is used here.
  EnableGadget(CmSwitchLocale, EventHandlerTarget(target, event));
  return true;
}

void TMethodEditor::SetEditorMark(InterObjRep* obj, bool on) {
  // Null and destroyed objects are skipped, so callers can pass the old object without testing it.
  if (obj && !obj->isDestroyed()) obj->setFlag(InterObjRep::kFlagEditorMark, on);
}

void TMethodEditor::SetNeedsChecking(int value) {
  // -1 means no news and leaves everything as it was. Any other value sets the edited state and
  // turns Switch locale off until SetCurrent works it out again.
  if (value == -1) return;
  changed_ = value != 0;
  EnableGadget(CmCheck, changed_ != 0 && !isDebugging());
  EnableGadget(CmSwitchLocale, false);
}

void TMethodEditor::ForgetSuspendedProc(MethodField* proc) {
  // Only marks the state: the pointer to the copy is dropped and the method list made stale. The
  // text on screen changes at the next SetCurrent, which DebuggerNotify triggers through
  // Reestablish.
  if (proc && proc == debugProc_) {
    debugProc_ = nullptr;
    methodListInvalid_ = 1;
  }
}

// ---- loading text ----

void TMethodEditor::ShowSource(bool useDebuggingProc) {
  if (!edit_->HWindow) return;
  // A start of -1 removes the selection before the text beneath it is replaced.
  edit_->SendMessage(EM_SETSEL, WPARAM(-1), LPARAM(-1));
  if (methodName_.empty()) {
    debugProc_ = nullptr;
    int caret = 0;
    switch (addingState_) {
      case MT_None:
        edit_->SetWindowText("");
        break;
      case MT_Custom1:
      case MT_Custom2:
        edit_->SetWindowText(pendingSource.c_str());
        edit_->SetSelection(pendingCaret, pendingCaret);
        break;
      case MT_Override:
        break;  // the inherited text stays, to be stored for this object
      default:
        edit_->SetWindowText(TemplateOf(addingState_, &caret));
        edit_->SetSelection(caret, caret);
        break;
    }
    // Focus moves only when there is something to type; showing an object without members does not
    // take it from the list in use.
    if (isAdding()) FocusEditor();
    return;
  }
  Check(!useDebuggingProc || isDebugging(), "!useDebuggingProc || isDebugging()", __LINE__);
  // Set before ShownProcedure is called, which prefers debugProc_. Null brings back the stored
  // member.
  debugProc_ = useDebuggingProc ? edit_->suspendedProc() : nullptr;
  InterObjRep* obj = currObj_.get();
  if (MethodField* proc = ShownProcedure()) {
    // A method without source text falls through to the prototype built at the end.
    if (proc->sourceText()) {
      edit_->SetWindowText(proc->sourceText());
      return;
    }
  }
  Field* f = obj->findField(methodName_.c_str());
  if (f && !f->isMethod()) {
    Check(f->isInterProcDataField() != 0, "f->isInterProcDataField()", __LINE__);
    // The cast relies on the assertion above: a listed member that is not a method must be a data
    // field with a declaration.
    RWCString text = static_cast<DataField*>(f)->declarationText(obj);
    edit_->SetWindowText(text.data());
    return;
  }
  // A compiled method: its prototype, marked as such.
  RWCString proto;
  int resultType = 0;
  obj->getExtMethodProto(methodName_.c_str(), proto, resultType);
  // The field serves as fallback when the object gives no prototype. The cast holds because fields
  // that are not methods have already returned.
  if (proto.length() == 0 && f) proto = static_cast<MethodField*>(f)->paramText();
  std::string typeName;
  if (resultType == 0 && f) resultType = f->typeCode();
  if (resultType != 0) typeName = IdTypeString(unsigned(resultType)).string();
  std::string text;
  // With neither prototype nor type, a member "Reset" reads "Sub Reset()", the comment line, then
  // "End Sub".
  BuildProcedureText(text, methodName_.c_str(), proto.length() ? proto.data() : nullptr,
                     typeName.empty() ? nullptr : typeName.c_str(), "  ' Compiled method");
  edit_->SetWindowText(text.c_str());
}

// On entry obj is the object shown; on success obj and event name the event handled. obj is
// redirected only when the event belongs to an embedded object. event can be filled in even when
// the result is false.
bool TMethodEditor::EventHandlerTarget(InterObjRep*& obj, std::string& event) const {
  event.clear();
  if (!obj) return false;
  std::string name = methodName_;
  if (name.empty() && (addingState_ == MT_Custom1 || addingState_ == MT_Custom2)) {
    // The name is the run of identifier characters after the first blank: "Sub Button1_Click()"
    // has its blank at 3 and yields "Button1_Click".
    const size_t blank = pendingSource.find(' ');
    if (blank != std::string::npos) {
      size_t end = blank + 1;
      while (end < pendingSource.size() && IsIdentChar(pendingSource[end])) ++end;
      name = pendingSource.substr(blank + 1, end - blank - 1);
    }
  }
  if (name.empty()) return false;
  if (DefinesEvent(obj, name)) {
    event = name;
    // The object's own event qualifies only if its handlers live in a different container.
    return obj->handlerContainer() && obj->handlerContainer() != obj;
  }
  // The last underscore splits the name, so an embedded object's name may contain some itself:
  // "My_Button_Click" gives "My_Button" and "Click". A leading underscore alone leaves no object
  // name and is rejected.
  const size_t cut = name.rfind('_');
  if (cut == std::string::npos || cut == 0) return false;
  InterObjRep* embed = obj->findEmbed(name.substr(0, cut).c_str());
  const std::string after = name.substr(cut + 1);
  if (!embed || !DefinesEvent(embed, after)) return false;
  obj = embed;
  event = after;
  return true;
}

// ---- the lists' choices ----

void TMethodEditor::Reestablish() {
  // Flags of 0 rule out a refusal and ask for the stored member, not the debugger's copy.
  const bool result = SetCurrent(currObj_.get(), methodName_.c_str(), -1, addingState_, 0);
  Check(result, "result", __LINE__);
}

void TMethodEditor::ObjectChosen() {
  InterObjRep* chosen = objectList_->ObjectAt(objectList_->GetSelIndex());
  if (chosen && SetCurrent(chosen, nullptr, -1, MT_None, CanDenyChange)) return;
  // The combo box has already moved its selection when this notification arrives. After a refusal,
  // or with no object behind the entry, the flag makes SetCurrent move it back.
  selectObject_ = 1;
  Reestablish();
}

void TMethodEditor::MemberChosen() {
  const int at = methodList_->GetSelIndex();
  if (at < 0) return;
  const std::string chosen = methodList_->NameAt(at);
  Check(!chosen.empty(), "selectedMethod[0]", __LINE__);
  if (SetCurrent(currObj_.get(), chosen.c_str(), -1, MT_None, CanDenyChange)) return;
  // As in ObjectChosen: the member still shown is selected again after a refusal.
  selectMethod_ = 1;
  Reestablish();
}

// ---- the store's changes ----

void TMethodEditor::Refresh(long reason) {
  // Nothing is lost by returning, because SetupWindow marks every list stale and fills them
  // afresh.
  if (!edit_->HWindow) return;
  InterObjRep* curr = currObj_.get();
  if (curr && curr->isDestroyed()) curr = nullptr;
  InterObjRep* root = rootObj_.get();
  if (root && root->isDestroyed()) root = nullptr;
  auto must = [this](InterObjRep* obj, MemberKind kind) {
    // The null name keeps the present member if the list still has it, and otherwise lets
    // SetCurrent pick one.
    const bool result = SetCurrent(obj, nullptr, -1, kind, 0);
    Check(result, "result", __LINE__);
  };
  // The object shown went away: the root is shown (or nothing).
  auto fromRoot = [&] {
    // Edits to an object that is gone have nowhere to be stored, so they are dropped before the
    // move. A null root empties the window.
    changed_ = 0;
    must(root, MT_None);
  };
  switch (reason) {
    case kRefreshDeletedObject:
      if (!curr) fromRoot();
      break;
    case kRefreshRenamedObject:
      if (curr && root && StoreApplication::LastRenamedObject() == root) {
        objectListInvalid_ = 1;
        must(curr, addingState_);
      }
      break;
    case kRefreshDeletedProperty:
      // If the deleted member was the one shown, the refilled list no longer has its name and
      // another is picked.
      methodListInvalid_ = 1;
      must(curr, addingState_);
      break;
    case kRefreshAddedEmbed:
    case kRefreshChangedEmbedId:
      objectListInvalid_ = 1;
      must(curr, addingState_);
      break;
    case kRefreshDeletedEmbed:
      objectListInvalid_ = 1;
      // If the deleted object was the one shown, its root takes its place.
      must(curr ? curr : root, addingState_);
      break;
    case kRefreshResetAll:
      methodListInvalid_ = objectListInvalid_ = 1;
      if (curr || root) {
        must(curr ? curr : root, addingState_);
        break;
      }
      fromRoot();
      break;
    case kRefreshModuleUnloaded:
      if (curr) {
        objectListInvalid_ = 1;
        must(curr, addingState_);
      } else {
        fromRoot();
      }
      break;
    default:
      break;
  }
}

// ---- the code editor's callbacks ----

// Text edited before the stop is asked about with Cancel: "Yes" stores it, a failed check
// or Cancel leaves the window on that text while the stop goes on.
void TMethodEditor::ShowExecutionPoint(InterObjRep* obj, const char* method, int textLine) {
  // Without an object the present one is kept. UseDebuggingProc makes the load take the suspended
  // copy, and textLine is applied once that text is in place.
  SetCurrent(obj ? obj : currObj_.get(), method, textLine, MT_None, UseDebuggingProc | CanDenyChange);
}

void TMethodEditor::ExecutionEnded() {
  if (!debugProc_) return;
  // Cleared before Reestablish, or ShownProcedure would still return the ended copy. The stale
  // list then forces the stored text to be loaded.
  debugProc_ = nullptr;
  methodListInvalid_ = 1;
  if (currObj_.get()) Reestablish();
}
