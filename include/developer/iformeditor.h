// IFormEditor: the published "FormEditor" (derived from "ObjectEditor") through which
// Basic code of the developer environment edits a live form. It picks the current form,
// turns editing on and off, sets the shared grid and the band's hit mode, chooses the
// kind of control the next drawn rectangle makes ("AddObject"), and runs the editing
// commands on the selection of its glass (a FormGlass laid over the form while editing
// is on).
//
// Events: "DblClick" (the object under the mouse, or the form; shift 1 Shift, 2 Ctrl,
// 4 Alt; x, y in the form's units) and "KeyUp" (the key code by reference, then U or
// Ctrl+Z undoes, with Shift redoes, and the glass acts on the key the handler left).
// A Basic error in either handler is reported once and the glass goes on.
//
// The current form and the add object are weak references: they read Nothing once
// their object is gone. The grid and the hit mode are the values every glass shares.
//
// Stream block (revision 1): the revision byte, the ObjectEditor part, then grid step
// X, grid step Y and hit mode (32 bits each). A negative step or a hit mode other than
// 1 and 2 is refused as the properties refuse it: the shared value stays and the
// object is marked changed, so that it is written back sound.
#pragma once

#include <cstdint>

#include "developer/iobjecteditor.h"
#include "developer/ovdev_api.h"
#include "winlib/geometry.h"

class FormGlass;
class ValString;
class TWindow;

class OVDEV_API IFormEditor : public POClass<IFormEditor, IObjectEditor> {
 public:
  explicit IFormEditor(IUnknown* outer);
  ~IFormEditor() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);

  // ---- properties ----
  long pdGetShowOrder();
  void pdSetShowOrder(long on);
  long pdGetGridOn();
  void pdSetGridOn(long on);
  long pdGetGridX();
  void pdSetGridX(long step);
  long pdGetGridY();
  void pdSetGridY(long step);
  long pdGetHitMode();
  void pdSetHitMode(long mode);
  long pdGetEditing() { return editing_ ? -1 : 0; }
  void pdSetEditing(long on);
  InterObjRep* pdGetCurForm() { return curForm_.get(); }
  void pdSetCurForm(InterObjRep* form);
  short pdGetNumSelected();
  InterObjRep* pdGetAddObject();
  void pdSetAddObject(InterObjRep* obj);

  // ---- methods ----
  void imEdit(InterObj* obj);
  void imRefresh(long reason);
  void imAlign(long flags);
  void imAlignHorizontally(short dist);
  void imAlignVertically(short dist);
  void imCopyControls();
  void imDeleteControl(InterObj* control);
  void imArrangeArray(short rows, short cols, short rowSpace, short colSpace, short width, short height,
                      short resize);
  void imCreateArray(short rows, short cols, short rowSpace, short colSpace, short width, short height,
                     short resize);
  InterObjRep* imGetSelected(short num);
  void imSelectControl(InterObj* control, long append);
  void imUndo();
  void imRedo();
  void imRaise();
  void imLower();
  short imTextUnload(const char* indent, ValString* cmds);

  // ---- what the glass asks and tells ----
  InterObjRep* CurForm() const { return curForm_.get(); }
  FormGlass* Glass() const { return glass_; }
  // The template of the next control; null afterwards (the glass leaves creation mode).
  InterObjRep* TakeAddObject();
  // Raises "KeyUp", undoes on U and Ctrl+Z and redoes on Shift+U and Ctrl+Shift+Z (as the
  // editor manager's Undo and Redo: a refusal of the store is reported); the key the
  // glass then acts on. shift and ctrl: as the glass saw them for this key.
  unsigned KeyReleased(unsigned key, bool shift, bool ctrl);
  // Raises "DblClick" for item (null: the current form); point in glass pixels.
  void DoubleClicked(InterObjRep* item, unsigned keyFlags, const TPoint& point);
  // The selection became obj: the other editors are told.
  void SelectionReported(InterObjRep* obj);
  // An action of the glass is complete: the other editors refresh.
  void ActionDone();
  // glass is going away: its undo items are purged and, when it is this editor's (or
  // its closed one), it is forgotten.
  void GlassGone(FormGlass* glass);
  // glass's window went with the form's: when it is this editor's, its items go, the
  // form leaves edit mode and the glass object is kept until the editor next needs none.
  void GlassWindowGone(FormGlass* glass);

  static IFormEditor* Native(InterObjRep* obj) { return POClass<IFormEditor, IObjectEditor>::Native(obj); }

 private:
  // Edits form (null: the current one again, when no glass is up).
  void editForm(InterObjRep* form);
  // Ends editing of the current form: the glass's items go, then the glass.
  void endEditing();
  // Lets go of glass (the editor's own): disowned, its window destroyed when asked, then
  // released (TGlass::Release).
  static void ReleaseGlass(FormGlass* glass, bool destroyWindow);
  // Runs an editing command of the glass inside a notification batch; a store error
  // is reported and does not leave; pausing and stopping execution do.
  template <class F>
  void batched(F&& command);

  Faultp<InterObjRep> curForm_;
  Faultp<InterObjRep> addObject_;
  FormGlass* glass_ = nullptr;  // owned: let go through ReleaseGlass
  bool editing_ = true;
};
