// ObjectEditorMgr: the published "ObjectEditorMgr" (a root class), the switchboard
// between the developer tools. Its prototype, found by name, remembers the object being
// edited and the selected object, broadcasts "Edit", "Selection", "DetailedEdit",
// "PropertyEdit" and "Refresh" to every enabled object editor, lets one editor tell all
// the others, and shows the limits and descriptions of the tools' shared undo history.
//
// Editors reach it through the static Send operations, which evaluate the manager's
// members by name on its prototype: Basic code that redefines "RefreshOthers",
// "ResetOthers" or "Edit" on the prototype ("Type ObjectEditorMgr From ObjectEditorMgr")
// takes the place of the compiled behaviour.
//
// A broadcast visits the enabled editors (objects derived from "ObjectEditor" with a
// native editor behind them) in the store's order. A Basic error in one editor's
// handler is reported once (StoreApplication::HandleException) and the other editors
// still receive the broadcast; the debugger's pause and stop pass through.
// "DetailedEdit" and "PropertyEdit" OR the editors' answers together; each broadcast
// keeps its own answer, so a broadcast started inside a handler leaves the outer one's
// answer alone.
//
// Stream block (revision 1): the revision byte alone. The limits live in the shared
// history and are written only by "TextUnload".
#pragma once

#include "developer/objectundomanager.h"
#include "developer/ovdev_api.h"
#include "store/poclass.h"

class ValString;
class ValStringRep;

class OVDEV_API ObjectEditorMgr : public POClass<ObjectEditorMgr> {
 public:
  explicit ObjectEditorMgr(IUnknown* outer);
  ~ObjectEditorMgr() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);

  // The members of the manager object evaluated by name (options quiet); nothing when
  // the manager's prototype cannot be had.
  static void SendRefreshOthers(InterObjRep* callingEditor, long reason);
  static void SendResetOthers(InterObjRep* callingEditor, InterObjRep* obj);
  static void SendEdit(InterObjRep* obj);

  // The developer tools' one undo history, TheObjectUndoManager.
  static ObjectUndoManager& UndoHistory();
  // The editors' entry points to it: record an edit just done (the history owns it;
  // null is ignored), drop the items of an editing context that ends, undo, redo.
  static void AddUndoItem(ObjectUndoInfo* item);
  static void PurgeUndoItems(const void* context);
  // Undo and redo are edits of the modules whose objects the item changes, and of no
  // other (see ObjectStore::ModuleEdited).
  static void Undo();
  static void Redo();
  // An editor changed obj: its module (that of its outermost container) has unsaved
  // edits from now on.
  static void NoteEdited(InterObjRep* obj);

  // Properties.
  short pdGetUndoLimit();
  void pdSetUndoLimit(short limit);
  short pdGetRedoLimit();
  void pdSetRedoLimit(short limit);
  short pdGetCurUndoIndex();
  ValStringRep* pdGetNextUndoItem();
  ValStringRep* pdGetNextRedoItem();
  InterObjRep* pdGetSelectedObject() { return selected_.get(); }
  void pdSetSelectedObject(InterObjRep* obj);
  InterObjRep* pdGetEditObject() { return edit_.get(); }
  void pdSetEditObject(InterObjRep* obj);

  // Methods.
  void imSelection(InterObj* obj);
  void imEdit(InterObj* obj);
  long imDetailedEdit(InterObj* obj);
  long imPropertyEdit(InterObj* obj);
  void imResetOthers(InterObj* callingEditor, InterObj* obj);
  void imRefresh(long reason);
  void imRefreshOthers(InterObj* callingEditor, long reason);
  short imTextUnload(const char* indent, ValString* cmds);

  static ObjectEditorMgr* Native(InterObjRep* obj) { return POClass<ObjectEditorMgr>::Native(obj); }

 private:
  // The "DetailedEdit" / "PropertyEdit" broadcast named event.
  long askEditors(const char* event, InterObjRep* obj);

  // Weak references: the manager keeps nothing alive, and reads null once the object
  // is gone.
  Faultp<InterObjRep> edit_;
  Faultp<InterObjRep> selected_;
};
