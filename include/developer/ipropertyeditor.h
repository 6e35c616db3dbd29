// IPropertyEditor: the published "PropertyEditor", an "ObjectEditor" through which the
// developer environment's Basic code opens and drives the property sheet (the window
// TPropertyEditor inside a tool frame), and the Basic enumeration "PropTextStyle"
// ("Normal" 0, "Bold" 1, "Italic" 2, "Bold italic" 3).
//
// The window is made on first need ("Edit" with an object, "Show", "BringToTop") in a
// frame at 4, 100, 240 x 350. Closing the frame hides it: "Visible" then reads False and
// "Show" shows the same window with its object again. The window goes only with the
// editor object (or the library).
//
// Ten text attributes (a style and a colour for simple, embedded, reference, inherited
// and non-inherited rows; styles 0 and colours -1 at start) are the object's own: they
// are kept while no window exists and handed to each window it opens.
//
// The window's requests become Basic events raised on the editor's store object, with
// these declarations and answers:
//   "Event DblClick() As Integer"                  non-zero: handled
//   "Event EnumPick(enumName As String) As Integer"   non-zero: enumName names it
//   "Event ObjPick(asReference As Integer, result As Integer) As Object"
//                                                  result 1: the returned object is the
//                                                  type, asReference how it is held
//   "Event ArrayConfig(dimStmt As String) As Integer" 1: dimStmt is the declaration
//   "Event Help()"
// A handler that sets no answer (or fails: the error is reported once) leaves the window
// to its own behaviour. Changes go to the other editors through the manager's
// "RefreshOthers" and "ResetOthers".
//
// Stream block (revision 2): the revision byte, the ObjectEditor block, then five pairs
// of a style byte and a 32-bit colour in the order above. Revision 1 (no attributes)
// loads the defaults and marks the object changed; a revision above 2 fails with
// ObjectLoadFailed naming "PropertyEditor".
#pragma once

#include <cstdint>

#include "developer/iobjecteditor.h"
#include "developer/ovdev_api.h"
#include "developer/propertylist.h"

class InterObj;
class TMyPropertyEditor;
class TPropertyEditor;
class TToolFrame;
class ValString;
class ValStringRep;

class OVDEV_API IPropertyEditor : public POClass<IPropertyEditor, IObjectEditor> {
 public:
  static const unsigned char kRevision = 2;
  // The frame's first place.
  enum : int { kFirstX = 4, kFirstY = 100, kFirstW = 240, kFirstH = 350 };

  explicit IPropertyEditor(IUnknown* outer);
  ~IPropertyEditor() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void clone(const IInterObj& source) override;
  void destruct() override;

  // The window, null while none is open.
  TPropertyEditor* Window() const;
  TToolFrame* Frame() const { return frame_; }

  // Properties.
  long pdGetVisible();
  void pdSetVisible(long on);
  short pdGetLeft();
  void pdSetLeft(short v);
  short pdGetTop();
  void pdSetTop(short v);
  short pdGetWidth();
  void pdSetWidth(short v);
  short pdGetHeight();
  void pdSetHeight(short v);
  template <PropTextAttr A>
  long pdGetTextStyle() {
    return styles_[A];
  }
  template <PropTextAttr A>
  void pdSetTextStyle(long style) {
    SetTextStyle(A, style);
  }
  template <PropTextAttr A>
  long pdGetTextColor() {
    return colours_[A];
  }
  template <PropTextAttr A>
  void pdSetTextColor(long colour) {
    SetTextColor(A, colour);
  }
  ValStringRep* pdGetSelPropName();
  InterObjRep* pdGetSelPropObject();
  long pdGetSelPropType();
  long pdGetSelPropIsEmbed();
  long pdGetSelPropIsArray();
  ValStringRep* pdGetSelPropString();
  InterObjRep* pdGetSelPropORefType();
  long pdGetHWnd();
  InterObjRep* pdGetCurObject();

  // Methods.
  void imEdit(InterObj* obj);
  void imRefresh(long reason);
  void imMove(short x, short y, short width, short height);
  void imShow();
  void imHide();
  void imBringToTop();
  long imSelPropAssign(const char* expr);
  short imTextUnload(const char* indent, ValString* cmds);

  void SetTextStyle(PropTextAttr a, long style);
  void SetTextColor(PropTextAttr a, long colour);
  uint8_t TextStyle(PropTextAttr a) const { return styles_[a]; }
  long TextColor(PropTextAttr a) const { return colours_[a]; }

  static IPropertyEditor* Native(InterObjRep* obj) { return POClass<IPropertyEditor, IObjectEditor>::Native(obj); }

 private:
  friend class TMyPropertyEditor;
class TPropertyEditor;
  // Opens the window for obj (may be null) when there is none.
  void OpenWindow(InterObjRep* obj);
  void CloseWindow();
  // A new place of the frame (TToolFrame::Place); nothing without a frame.
  void Place(unsigned which, int x, int y, int w, int h);

  TMyPropertyEditor* window_ = nullptr;
  TToolFrame* frame_ = nullptr;
  uint8_t styles_[kPropTextAttrCount] = {};
  long colours_[kPropTextAttrCount] = {-1, -1, -1, -1, -1};
};
