// IDebug: the published "Debug", an "ObjectEditor" that owns the debug output window.
//
// The window (a TMyShell, the tool library's shell edit window) is made with the object
// and keeps every Print sent to it; its frame, a tool frame captioned "Debug", comes on
// first need ("Show", "BringToTop", "Visible" = True, or "Edit" with an object) at
// 560, 450, 441 x 220. Closing the frame hides it. Basic Print statements without an
// object reach the window through the store's print target: the application looks up
// the static object "Debug" and asks it for its printable part.
//
// Members after the ObjectEditor's:
//   Visible (Boolean), Left, Top, Width, Height (Integer: the frame's recorded place,
//   0 without a frame; a handle's frame follows its window), hWnd (Long, read-only),
//   Sub BringToTop(), Sub Edit(obj), Sub Hide(), Sub Move(x, y, width, height),
//   Sub Refresh(reason): only DeletedObject, RenamedObject, DeletedEmbed, ChangedEmbedId
//   and ModuleUnloaded redraw the window, Sub Show(),
//   Function TextUnload(indent, cmds) As Integer: writes nothing, answers -1,
//   Event Help(): the user asked the window for help.
//
// When the window object was destroyed by other means (its frame deleted), the members
// do nothing and read 0, and Print falls back to the application's default target.
//
// Stream block (revision 1): the revision byte, then the ObjectEditor block.
#pragma once

#include "developer/iobjecteditor.h"
#include "developer/ovdev_api.h"

class InterObj;
class TMyShell;
class TToolFrame;
class ValString;

class OVDEV_API IDebug : public POClass<IDebug, IObjectEditor> {
 public:
  // The frame's first place.
  enum : int { kFirstX = 560, kFirstY = 450, kFirstW = 441, kFirstH = 220 };

  explicit IDebug(IUnknown* outer);
  ~IDebug() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  void destruct() override;
  // The output window's print interface; null without the window object.
  Printable* printable() override;

  // The output window; null once it was destroyed.
  TMyShell* OutputWindow() const { return debugEdit; }
  // The frame around it; null before the first need.
  TToolFrame* Frame() const;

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
  long pdGetHWnd();

  // Methods.
  void imBringToTop();
  void imEdit(InterObj* obj);
  void imHide();
  void imMove(short x, short y, short width, short height);
  void imRefresh(long reason);
  void imShow();
  short imTextUnload(const char* indent, ValString* cmds);

  static IDebug* Native(InterObjRep* obj) { return POClass<IDebug, IObjectEditor>::Native(obj); }

 private:
  friend class TMyShell;
  bool HasHandle() const;
  void MakeFrame();
  void DestroyWindow();
  // A new place of the frame (TToolFrame::Place); nothing without a frame.
  void Place(unsigned which, int x, int y, int w, int h);

  TMyShell* debugEdit;
};
