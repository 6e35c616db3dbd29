// MenuEditor: the published "MenuEditor" (parent "ObjectEditor"): edits a menu bar or a
// popup menu in a modeless dialog (TMenuEditDialog) that previews the menu as its own
// menu bar. Every change goes straight to the menu object; the editor keeps no copy of
// the menu and has no undo.
//
// Members, after ObjectEditor's: "Visible" (Boolean), "Left", "Top", "Width", "Height"
// (Integer, the dialog's place in pixels), "BringToTop", "Edit", "Hide", "Refresh" (does
// nothing), "Show", "Move", "TextUnload" (writes nothing, answers True) and the events
// "Help" (F1 in the dialog) and "SelectPopup" (a popup is to be inserted: the handler
// answers it, sets the caption and sets handled to 1; 2 cancels the insertion).
//
// The geometry follows the window: once the user has moved or sized the dialog the
// properties read its new place, and setting one keeps the other three where they are.
// Before the dialog has a window the values are kept and applied when it is made.
//
// State bits in ObjectEditor's flags byte, above Enabled: they describe the dialog's
// window, so a loaded editor (which has none yet) starts with them clear.
//
// Stream block (revision 1): the revision byte, then ObjectEditor's block; no fields of
// its own. A revision above 1 fails with ObjectLoadFailed naming "MenuEditor".
#pragma once

#include <cstdint>

#include "developer/iobjecteditor.h"

class TMenuEditDialog;
class ValString;

class OVDEV_API MenuEditor : public POClass<MenuEditor, IObjectEditor> {
 public:
  enum StateBit : uint8_t {
    kBarContainer = 0x80,   // the selected item's container is the edited menu bar
    kIgnoreName = 0x40,     // the Name field's next change is the editor's own write
    kIgnoreCaption = 0x20,  // the Caption field's next change is the editor's own write
    kOwnPreview = 0x10,     // the dialog shows a preview bar the editor made
    kStateBits = 0xF0
  };

  explicit MenuEditor(IUnknown* outer);
  ~MenuEditor() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  void PO_Read(OCLStream& s, unsigned revision);

  bool stateBit(StateBit bit) const { return (flags() & bit) != 0; }
  void setStateBit(StateBit bit, bool on) { setFlags(uint8_t(on ? flags() | bit : flags() & ~bit)); }

  // The dialog object (always there; its window exists from the first Show or Edit).
  TMenuEditDialog& Dialog() { return *dialog_; }

  // ---- Basic members ----
  long pdGetVisible();
  void pdSetVisible(long on);
  short pdGetLeft();
  short pdGetTop();
  short pdGetWidth();
  short pdGetHeight();
  void pdSetLeft(short v);
  void pdSetTop(short v);
  void pdSetWidth(short v);
  void pdSetHeight(short v);
  void imBringToTop();
  void imEdit(InterObj* obj);
  void imHide();
  void imRefresh(long reason);
  void imShow();
  void imMove(short x, short y, short width, short height);
  short imTextUnload(const char* indent, ValString* cmds);

  // Edits obj: Nothing, or a "Menu" (anything else is ignored). Makes the window for a
  // menu when there is none.
  void Edit(InterObjRep* obj);
  // Makes the window when there is none (it is made visible).
  void CreateWindowIfNone();

  static MenuEditor* Native(InterObjRep* obj) { return POClass<MenuEditor, IObjectEditor>::Native(obj); }

 private:
  TMenuEditDialog* dialog_;  // owned
};
