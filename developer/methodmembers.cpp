// TMethodEditor: the commands that put new text into the code editor or take members
// away (Add, Override, an event's handler, Switch locale, the event definitions, Go to
// definer, Delete) and when the tool bar offers them. Every change of state goes through
// SetCurrent; only Delete stores anything.
#include <string>

#include "developer/eventdialog.h"
#include "developer/executemodal.h"
#include "developer/iobjecteditor.h"
#include "developer/methodcombos.h"
#include "developer/methodeditor.h"
#include "developer/objecteditormgr.h"
#include "methodeditor_internal.h"
#include "store/field.h"
#include "store/interobj.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/types.h"
#include "utils/rwcstring.h"
#include "winlib/cmdenabler.h"

namespace {

using methodedit::Check;
using methodedit::kQuestionBox;

// The event named by an entry of the event list: the entry up to a "(" when it carries
// its arguments, without blanks around it.
std::string EventOfEntry(const std::string& entry) {
  std::string name = entry.substr(0, entry.find('('));
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

// Where a new handler of obj's event goes: the store looks for "<name>_<event>" in the
// objects that hold obj, then for the event's own name on obj (findEventHandler). A
// named object in a container gets it in the container; any other object its own.
void HandlerPlace(InterObjRep* obj, const std::string& event, InterObjRep*& target, std::string& handler) {
  InterObjRep* holder = obj->handlerContainer();
  if (holder && holder != obj && obj->hasName()) {
    target = holder;
    handler = obj->constructEventName(event.c_str());
    return;
  }
  target = obj;
  handler = event;
}

// The text of a new handler named handler for obj's event: its arguments and the type
// it answers come from obj's event definition, or else from obj's native prototype.
// Answers the caret position.
int HandlerText(std::string& out, InterObjRep* obj, const std::string& event, const std::string& handler) {
  std::string args, type;
  if (EventDef* def = obj->findEventDef(event.c_str())) {
    args = def->paramText();
    type = TEventDialog::ResultType(*def);
  } else {
    RWCString proto;
    int resultType = 0;
    obj->getExtEventProto(event.c_str(), proto, resultType);
    args.assign(proto.data(), proto.length());
    if (resultType != 0) type = IdTypeString(unsigned(resultType)).string();
  }
  return TMethodEditor::BuildProcedureText(out, handler.c_str(), args.empty() ? nullptr : args.c_str(),
                                           type.empty() ? nullptr : type.c_str(), nullptr);
}

void MustSucceed(bool result, int line) { Check(result, "result", line); }

}  // namespace

// ---- adding ----

void TMethodEditor::AddMember() {
  Check(!methodRequiresChecking(), "!methodRequiresChecking()", __LINE__);
  if (isAdding()) lastAddingType_ = addingState_ == MT_Property ? MT_Sub : lastAddingType_ + 1;
  Check(lastAddingType_ > MT_None && lastAddingType_ < MT_Custom1,
        "lastAddingType > MT_None && lastAddingType < MT_Custom1", __LINE__);
  MustSucceed(SetCurrent(currObj_.get(), "", -1, MemberKind(lastAddingType_), 0), __LINE__);
}

void TMethodEditor::OverrideMember() {
  MustSucceed(SetCurrent(currObj_.get(), "", -1, MT_Override, 0), __LINE__);
}

// ---- event handlers ----

void TMethodEditor::EventChosen() {
  InterObjRep* obj = currObj_.get();
  const int at = eventList_->GetSelIndex();
  if (!obj || at < 0) return;
  const std::string event = EventOfEntry(eventList_->NameAt(at));
  if (event.empty()) {
    selectEvent_ = 1;
    Reestablish();
    return;
  }
  InterObjRep* where = nullptr;
  if (MethodField* handler = obj->findEventHandler(event.c_str(), &where)) {
    if (where && SetCurrent(where, handler->name(), -1, MT_None, CanDenyChange)) return;
    selectEvent_ = 1;
    Reestablish();
    return;
  }
  InterObjRep* target = nullptr;
  std::string name;
  HandlerPlace(obj, event, target, name);
  std::string text;
  const int caret = HandlerText(text, obj, event, name);
  // The window's text is replaced only once the user let the shown text go.
  const std::string previous = pendingSource;
  const int previousCaret = pendingCaret, previousIndex = eventIndex_;
  pendingSource = text;
  pendingCaret = caret;
  // The entry stays chosen while the list shows the object whose event it is; a handler
  // made in the container leaves the container's own events unchosen.
  eventIndex_ = target == obj ? at : -1;
  if (SetCurrent(target, "", -1, NextCustomKind(), CanDenyChange)) return;
  pendingSource = previous;
  pendingCaret = previousCaret;
  eventIndex_ = previousIndex;
  selectEvent_ = 1;
  Reestablish();
}

void TMethodEditor::SwitchLocale() {
  InterObjRep* obj = currObj_.get();
  InterObjRep* owner = obj;  // the object whose event the shown handler handles
  std::string event;
  if (!obj || !EventHandlerTarget(owner, event)) return;
  InterObjRep* target = nullptr;
  std::string handler;
  if (owner == obj) {
    // The object's own event: over to the object that holds its handlers.
    target = obj->handlerContainer();
    handler = obj->constructEventName(event.c_str());
  } else {
    // An embedded object's event handled here: over to the embedded object itself.
    target = owner;
    handler = event;
  }
  if (!target) return;
  Field* f = target->findField(handler.c_str());
  if (f && (f->isMethod() || f->isInterProcDataField())) {
    MustSucceed(SetCurrent(target, handler.c_str(), -1, MT_None, 0), __LINE__);
    return;
  }
  // The arguments are those of the object whose event it is, wherever the handler goes.
  pendingCaret = HandlerText(pendingSource, owner, event, handler);
  MustSucceed(SetCurrent(target, "", -1, NextCustomKind(), 0), __LINE__);
}

// ---- event definitions ----

void TMethodEditor::EditEventDefinitions() {
  InterObjRep* obj = currObj_.get();
  if (!obj || !HWindow) return;
  TEventDialog dialog(this, obj);
  const int answer = ExecuteModal(dialog);
  // Definitions the dialog deleted leave the event list stale, whatever the answer.
  if (dialog.Changed()) eventListInvalid_ = 1;
  if (answer == IDOK && !dialog.EventName().empty()) {
    EventDef* def = obj->findEventDef(dialog.EventName().c_str());
    Check(def != nullptr, "eventDef", __LINE__);
    // Checking this text defines the event again.
    pendingSource = "Event " + TEventDialog::Declaration(*def) + "\r\n";
    pendingCaret = 6;
    MustSucceed(SetCurrent(obj, "", -1, NextCustomKind(), 0), __LINE__);
    return;
  }
  if (dialog.Changed()) MustSucceed(SetCurrent(obj, nullptr, -1, MT_None, 0), __LINE__);
}

// ---- the defining object ----

InterObjRep* TMethodEditor::DefiningObject() const {
  InterObjRep* obj = currObj_.get();
  if (!obj || obj->isDestroyed() || methodName_.empty()) return nullptr;
  return obj->findDefiningObject(methodName_.c_str());
}

void TMethodEditor::GotoDefiner() {
  // A member no object defines (a native's compiled method) has nowhere to go.
  InterObjRep* definer = DefiningObject();
  if (!definer) return;
  InterObjRef hold(definer);
  if (SetCurrent(definer, nullptr, CurrentLine(), MT_None, CanDenyChange))
    ObjectEditorMgr::SendResetOthers(EditorObject(), definer);
}

// ---- deleting ----

void TMethodEditor::DeleteMember() {
  InterObjRep* obj = currObj_.get();
  if (!obj) return;
  InterObjRef hold(obj);
  const unsigned style = kQuestionBox | MB_OKCANCEL;
  if (methodRequiresChecking()) {
    if (StoreApplication::MessageBox(nullptr, "Ok to discard edits?", "Discard current edits", style) != IDOK)
      return;
    changed_ = 0;
    reloadSource_ = 1;
    MustSucceed(SetCurrent(obj, nullptr, -1, MT_None, 0), __LINE__);
    return;
  }
  if (isAdding()) {
    MustSucceed(SetCurrent(obj, nullptr, -1, MT_None, 0), __LINE__);
    return;
  }
  if (methodName_.empty()) return;
  Field* f = obj->findField(methodName_.c_str());
  const bool property = f && !f->isMethod();
  const char* question =
      property ? "Ok to delete current procedural property?" : "Ok to delete current method?";
  if (StoreApplication::MessageBox(nullptr, question, "Delete member", style) != IDOK) return;
  try {
    Check(!isAdding(), "!isAdding()", __LINE__);
    // The store tells the editors of a property's going as the removal's last step. The
    // debugger's stop in a handler told of it ends that Basic, not the deletion: the
    // editor still moves on, but tells no one more.
    bool stopped = false;
    try {
      obj->removeField(methodName_.c_str());
    } catch (TerminateExecution&) {
      stopped = true;
    }
    // The entry after the deleted one is shown next; after the last one, the one before.
    const int index = methodList_->GetSelIndex();
    Check(index != CB_ERR, "index != CB_ERR", __LINE__);
    const int next = index + 1 < methodList_->GetCount() ? index + 1 : index - 1;
    const std::string nextName = next >= 0 ? methodList_->NameAt(next) : std::string();
    methodListInvalid_ = 1;
    MustSucceed(SetCurrent(obj, nextName.empty() ? nullptr : nextName.c_str(), -1, MT_None, 0), __LINE__);
    // The other editors drop the deleted property from what they show.
    if (property && !stopped) ObjectEditorMgr::SendRefreshOthers(EditorObject(), kRefreshDeletedProperty);
  } catch (TerminateExecution&) {
    // Stopped in a handler the others ran: the deletion is whole, and no error.
  } catch (StoreException& e) {
    StoreApplication::HandleException(e);
  }
}
