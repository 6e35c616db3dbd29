// IWinDebug: the published "WinDebug" (a root class), with which Basic code reads the
// insides of one window object: the addresses of its published part (IWWindow) and its
// library window (TWindow), its handle, its parent, children and siblings, and its
// creation attributes.
//
//   Window          Window: the inspected object; Nothing or a window object is taken
//                   (and the inspector marked changed), any other object is ignored
//   WinIWWindow, WinTWindow, WinHWindow          String: addresses and the handle
//   ParentTWindow, ParentHWindow                 String (0 without a parent)
//   NumChildren     Long: the library window's child count
//   FirstChild, LastChild, NextSibling           String: library windows (0 for none);
//                   the child list keeps the last child, whose next sibling is the first
//   Attr_Style, Attr_ExStyle                     String: the creation styles (8 digits)
//   Attr_X, Attr_Y, Attr_W, Attr_H, Attr_Id      Long
// Addresses and handles read "0x" and the pointer's full width in lower-case hexadecimal
// (eight digits on the 32-bit build); without a window they read 0, the numbers 0.
//
// The window is held without a count: once its object is destroyed the inspector reads
// as without a window. A clone copies the window; the store's embedding of the inspector
// into a window object makes that the window.
//
// Stream block (revision 1): the revision byte alone (the window is not stored).
#pragma once

#include "developer/ovdev_api.h"
#include "store/poclass.h"

class IWWindow;
class TWindow;
class ValStringRep;

class OVDEV_API IWinDebug : public POClass<IWinDebug> {
 public:
  explicit IWinDebug(IUnknown* outer);
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  void clone(const IInterObj& source) override;
  void embedded(InterObjRep* container) override;

  InterObjRep* pdGetWindow() { return window_.get(); }
  void pdSetWindow(InterObjRep* obj);
  ValStringRep* pdGetWinIWWindow();
  ValStringRep* pdGetWinTWindow();
  ValStringRep* pdGetWinHWindow();
  ValStringRep* pdGetParentTWindow();
  ValStringRep* pdGetParentHWindow();
  long pdGetNumChildren();
  ValStringRep* pdGetFirstChild();
  ValStringRep* pdGetLastChild();
  ValStringRep* pdGetNextSibling();
  ValStringRep* pdGetAttrStyle();
  ValStringRep* pdGetAttrExStyle();
  long pdGetAttrX();
  long pdGetAttrY();
  long pdGetAttrW();
  long pdGetAttrH();
  long pdGetAttrId();

  static IWinDebug* Native(InterObjRep* obj) { return POClass<IWinDebug>::Native(obj); }

 private:
  // The published window and its library window; null without a window.
  IWWindow* Inspected() const;
  TWindow* Part() const;

  Faultp<InterObjRep> window_;  // uncounted: null once the window's object is destroyed
};
