// ObjectEditorMgr: the published "ObjectEditorMgr": the broadcasts to the enabled
// editors, the send operations, the undo limits and the stream block.
#include "developer/objecteditormgr.h"

#include <vector>

#include "developer/dllinstance.h"
#include "developer/iobjecteditor.h"
#include "developer/objectundomanager.h"
#include "reporterrors.h"
#include "store/objectstore.h"
#include "store/podefine.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/value.h"
#include "store/valstring.h"

// Turns calls on the published manager object into calls on the enabled editors. Setting the
// edited or selected object records it and then raises an event on a list of editors gathered for
// that broadcast, while a refresh only passes its reason on. The static Send functions reach the
// same broadcasts by evaluating the manager's member by name. DetailedEdit and PropertyEdit also
// gather an answer, and the undo members work on one history shared by all instances.
Faultp<InterObjRep>* ObjectEditorMgr::PO_Object = nullptr;
const POClassRow& ObjectEditorMgr::PO_Row() { return DllInstance::Row(kOvdevObjectEditorMgr); }

namespace {

ObjectUndoManager* const g_history = &TheObjectUndoManager;

// The editors a broadcast visits: objects derived from "ObjectEditor" with an editor
// behind them, held while the broadcast runs (a handler may destroy any of them).
std::vector<InterObj> Editors() {
  std::vector<InterObj> found;
  InterObjRep* proto = IObjectEditor::PO_GetObject();
  // The callback captures nothing, so the result vector reaches it through the data argument.
  proto->forProgeny(
      [](InterObjRep* obj, void* data) {
        if (obj && obj->canBeTreatedAs(IObjectEditor::PO_GetObject()) && obj->ROCDataPtr(0))
          static_cast<std::vector<InterObj>*>(data)->emplace_back(obj);
      },
      &found);
  return found;
}

// Whether the editor still takes broadcasts (an earlier handler may have disabled it).
bool Enabled(const InterObj& editor) {
  // An object with no native editor counts as disabled, so the broadcasts pass over it.
  IObjectEditor* e = IObjectEditor::Native(editor.get());
  return e && e->enabled();
}

// Runs one editor's part of a broadcast. A Basic error is reported there and the
// broadcast goes on; pausing and stopping execution end it.
template <class F>
void Deliver(F&& deliver) {
  RunReportingErrors(deliver);
}

// Builds a separate list for each event call; the callers here neither reuse nor delete it
// afterwards.
ValueList* ObjectArg(InterObjRep* obj) {
  ValueList* args = new ValueList;
  args->ppush(new DirectValue<InterObj, kTypeObject>(InterObj(obj)));
  return args;
}

// With skip left null the calling editor hears the event too; only ResetOthers names an editor to
// leave out.
void RaiseOnEditors(const char* event, InterObjRep* obj, InterObjRep* skip = nullptr) {
  for (const InterObj& editor : Editors()) {
    if (editor.get() == skip || !Enabled(editor)) continue;
    Deliver([&] { editor->evalIEvent(event, ObjectArg(obj), 1); });
  }
}

void RefreshEditors(long reason, InterObjRep* skip = nullptr) {
  for (const InterObj& editor : Editors()) {
    if (editor.get() == skip || !Enabled(editor)) continue;
    Deliver([&] {
      // Refresh is evaluated as a member of the editor, not raised as an event, and a value it
      // answers is released unread.
      if (Value* v = editor->evalIMember("Refresh", reason, nullptr, InterObjRep::kEvalQuiet)) v->unref();
    });
  }
}

// Evaluates the manager's member name with args (owned by the list).
void Send(const char* name, ValueList& args) {
  InterObjRep* mgr = ObjectEditorMgr::PO_GetObject();
  // Without a manager object the send is dropped, and the caller is not told.
  if (!mgr) return;
  if (Value* v = mgr->evalIMember(name, &args, nullptr, InterObjRep::kEvalQuiet)) v->unref();
}

// Object arguments arrive as a pointer to a reference; a null pointer becomes a null target, which
// the broadcasts pass on as "no object".
InterObjRep* Target(InterObj* ref) { return ref ? ref->get() : nullptr; }

}  // namespace

// Both references are uncounted, so being remembered here as edited or selected does not keep an
// object alive.
ObjectEditorMgr::ObjectEditorMgr(IUnknown* outer)
    : POClass(outer),
      edit_(nullptr, tUncountedIndirectReference),
      selected_(nullptr, tUncountedIndirectReference) {}

ObjectEditorMgr::~ObjectEditorMgr() = default;

ObjectUndoManager& ObjectEditorMgr::UndoHistory() { return *g_history; }
void ObjectEditorMgr::AddUndoItem(ObjectUndoInfo* item) { g_history->addItem(item); }
void ObjectEditorMgr::PurgeUndoItems(const void* context) { g_history->purge(context); }
// The items note the modules they change themselves (ObjectEditorMgr::NoteEdited): Basic
// that runs meanwhile (a selection report setting a caption of the tools' own form) edits
// no module.
void ObjectEditorMgr::Undo() { g_history->undo(); }

void ObjectEditorMgr::Redo() { g_history->redo(); }

// Climbs to the outermost object before marking: for a control in a frame on a form, the form's
// module is the one marked as edited.
void ObjectEditorMgr::NoteEdited(InterObjRep* obj) {
  if (!obj) return;
  while (obj->embeddedIn()) obj = obj->embeddedIn();
  ObjectStore::MarkModuleEdited(obj->module());
}

void ObjectEditorMgr::PO_DeclareFields(SignatureRep& sig) {
  PO_Property(sig, "UndoLimit", 1, &ObjectEditorMgr::pdSetUndoLimit, &ObjectEditorMgr::pdGetUndoLimit);
  PO_Property(sig, "RedoLimit", 1, &ObjectEditorMgr::pdSetRedoLimit, &ObjectEditorMgr::pdGetRedoLimit);
  PO_Property(sig, "curUndoIndex", 1, nullptr, &ObjectEditorMgr::pdGetCurUndoIndex);
  PO_Property(sig, "NextUndoItem", 6, nullptr, &ObjectEditorMgr::pdGetNextUndoItem);
  PO_Property(sig, "NextRedoItem", 6, nullptr, &ObjectEditorMgr::pdGetNextRedoItem);
  PO_Property(sig, "SelectedObject", 7, &ObjectEditorMgr::pdSetSelectedObject,
              &ObjectEditorMgr::pdGetSelectedObject);
  PO_Property(sig, "EditObject", 7, &ObjectEditorMgr::pdSetEditObject, &ObjectEditorMgr::pdGetEditObject);
  // Each declaration must agree with its C++ method: an Object arrives as InterObj*, a ByVal
  // String as const char*, a by-reference String as ValString*, and RefreshReason as long.
  PO_Method(sig, "Sub Selection(obj As Object)", &ObjectEditorMgr::imSelection);
  PO_Method(sig, "Sub Edit(obj As Object)", &ObjectEditorMgr::imEdit);
  PO_Method(sig, "Function DetailedEdit(obj As Object) As Long", &ObjectEditorMgr::imDetailedEdit);
  PO_Method(sig, "Function PropertyEdit(obj As Object) As Long", &ObjectEditorMgr::imPropertyEdit);
  PO_Method(sig, "Sub ResetOthers(callingEditor As Object, obj As Object)", &ObjectEditorMgr::imResetOthers);
  PO_Method(sig, "Sub Refresh(ByVal reason As RefreshReason)", &ObjectEditorMgr::imRefresh);
  PO_Method(sig, "Sub RefreshOthers(callingEditor As Object, ByVal reason As RefreshReason)",
            &ObjectEditorMgr::imRefreshOthers);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &ObjectEditorMgr::imTextUnload);
}

// ---- send operations ----

void ObjectEditorMgr::SendRefreshOthers(InterObjRep* callingEditor, long reason) {
  ValueList args;
  args.ppush(new DirectValue<InterObj, kTypeObject>(InterObj(callingEditor)));
  args.ppush(new DirectValue<long, kTypeLong>(reason));
  Send("RefreshOthers", args);
}

// Meant for an editor that has already moved to obj, as TMethodEditor::GotoDefiner does: the
// others follow, and the caller gets no second event.
void ObjectEditorMgr::SendResetOthers(InterObjRep* callingEditor, InterObjRep* obj) {
  ValueList args;
  args.ppush(new DirectValue<InterObj, kTypeObject>(InterObj(callingEditor)));
  args.ppush(new DirectValue<InterObj, kTypeObject>(InterObj(obj)));
  Send("ResetOthers", args);
}

void ObjectEditorMgr::SendEdit(InterObjRep* obj) {
  ValueList args;
  args.ppush(new DirectValue<InterObj, kTypeObject>(InterObj(obj)));
  Send("Edit", args);
}

// ---- the undo history ----

short ObjectEditorMgr::pdGetUndoLimit() { return g_history->undoLimit(); }
short ObjectEditorMgr::pdGetRedoLimit() { return g_history->redoLimit(); }
short ObjectEditorMgr::pdGetCurUndoIndex() { return g_history->cursor(); }
ValStringRep* ObjectEditorMgr::pdGetNextUndoItem() {
  return new ValStringRep(g_history->nextUndoDescription());
}
ValStringRep* ObjectEditorMgr::pdGetNextRedoItem() {
  return new ValStringRep(g_history->nextRedoDescription());
}

void ObjectEditorMgr::pdSetUndoLimit(short limit) {
  if (limit < 0) throw StoreException(kMsgInvalidArgument, "UndoLimit");
  g_history->setUndoLimit(limit);  // lowers the redo limit with it
}

void ObjectEditorMgr::pdSetRedoLimit(short limit) {
  // Redo may not exceed undo: with an undo limit of 20, a redo limit of 20 is taken and 21 throws.
  // To raise both, set UndoLimit first.
  if (limit < 0 || limit > g_history->undoLimit()) throw StoreException(kMsgInvalidArgument, "RedoLimit");
  g_history->setRedoLimit(limit);
}

short ObjectEditorMgr::imTextUnload(const char* indent, ValString* cmds) {
  // UndoLimit comes before RedoLimit because the redo setter checks against the current undo
  // limit; set in the other order, a valid pair could be refused.
  static const char* const kNames[] = {"UndoLimit", "RedoLimit", nullptr};
  if (!cmds) return -1;
  if (InterObjRep* me = storeObj()) me->textFieldsUnload(kNames, indent ? indent : "", *cmds);
  return -1;
}

// ---- the broadcasts ----

void ObjectEditorMgr::pdSetEditObject(InterObjRep* obj) {
  // Both objects are recorded before the broadcast, so Basic run by a handler meets the new state.
  // Editing also moves the selection, but only the Edit event is raised for it.
  edit_ = obj;
  selected_ = obj;
  RaiseOnEditors("Edit", obj);
}

void ObjectEditorMgr::pdSetSelectedObject(InterObjRep* obj) {
  // The edited object stays as it was; a selection changes only this one.
  selected_ = obj;
  RaiseOnEditors("Selection", obj);
}

void ObjectEditorMgr::imSelection(InterObj* obj) { pdSetSelectedObject(Target(obj)); }
void ObjectEditorMgr::imEdit(InterObj* obj) { pdSetEditObject(Target(obj)); }

void ObjectEditorMgr::imResetOthers(InterObj* callingEditor, InterObj* obj) {
  InterObjRep* target = Target(obj);
  edit_ = target;
  selected_ = target;
  RaiseOnEditors("Edit", target, Target(callingEditor));
}

void ObjectEditorMgr::imRefresh(long reason) { RefreshEditors(reason); }

void ObjectEditorMgr::imRefreshOthers(InterObj* callingEditor, long reason) {
  RefreshEditors(reason, Target(callingEditor));
}

long ObjectEditorMgr::imDetailedEdit(InterObj* obj) { return askEditors("DetailedEdit", Target(obj)); }
long ObjectEditorMgr::imPropertyEdit(InterObj* obj) { return askEditors("PropertyEdit", Target(obj)); }

// The answer is this broadcast's own: a broadcast started from a handler has its own.
long ObjectEditorMgr::askEditors(const char* event, InterObjRep* obj) {
  long answer = 0;
  if (obj && obj->findField(event)) {
    // The object edits itself when its own member answers non-zero.
    int found = 0;
    // This runs outside Deliver, so an exception that leaves the object's own member goes to the
    // caller and no editor is asked.
    if (Value* v = obj->evalIMember(event, nullptr, &found, InterObjRep::kEvalQuiet)) {
      ValuePtr hold;
      hold.adopt(v);
      answer = v->asLong();
    }
    // A zero answer means the object did not edit itself, and the question goes on to the editors.
    if (answer) return answer;
  }
  // Keeps obj alive through the loop, since a handler may let it go and each turn builds its
  // argument from the raw pointer.
  InterObj keep(obj);
  for (const InterObj& editor : Editors()) {
    if (!Enabled(editor)) continue;
    Deliver([&] {
      Value* result = nullptr;
      if (editor->evalIEvent_Return(event, ObjectArg(obj), result) && result) {
        ValuePtr hold;
        // Adopting the value first releases it even if the conversion to long throws.
        hold.adopt(result);
        // Answers are combined bit by bit: 1 from one editor and 4 from another give 5. A non-zero
        // answer does not end the loop, so later editors are still asked.
        answer |= result->asLong();
      }
    });
  }
  return answer;
}
