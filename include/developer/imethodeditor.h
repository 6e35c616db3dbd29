// IMethodEditor: the published "MethodEditor", an "ObjectEditor" through which the
// developer environment's Basic code drives the method editor window (TMethodEditor):
// its colours and the shared animation delay, its frame's place, the object and member
// it shows, the selection of its code editor, and a method suspended in its debugger.
//
// The window object is made with the editor object and owned by it (TMyMethodEditor,
// which ties the window's help key and editor-object query back to it). Its frame, a
// tool frame with no caption of its own, comes on first need ("Show", "BringToTop",
// "SetFocus", "Visible" = True, or "ChangeState" with an object) at 4, 450, 541 x 250
// with the window id 1231. Closing the frame hides it; the frame goes with the object.
//
// Members after the ObjectEditor's, in declaration order:
//   AnimateDelay (Long, shared by every code editor), HighlightSyntax (Boolean, shared),
//   BackColor, ForeColor (Long: colour entries 1 and 0), Visible (Boolean), Left, Top,
//   Width, Height (Integer: the frame's recorded place, which follows the window; 0
//   without a frame), the 24 Clr... colours (entries 6 to 29, FG before BG),
//   CurObject, MethodName (read only), SelStart, SelLength, SelText (the code editor's
//   selection; clamped to the text, nothing without a window), hWnd (read only);
//   Sub Edit(obj), Sub Refresh(reason), Sub Move(x, y, width, height), Sub Show(),
//   Sub Hide(), Sub BringToTop(), Sub SetFocus(), Sub ResetDefaultColors(),
//   Function ChangeState(obj, methodName) As Integer, Sub StopMethod(),
//   Function TextUnload(indent, cmds) As Integer (the 28 settings), Event Help().
//
// "Edit(Nothing)" leaves edited text only as any switch does: it asks, and Cancel keeps
// the window as it was. "ChangeState" with a member the object lacks fails with the
// store's NotFound naming it; after the window object was destroyed by other means it
// fails with a store error, and the other members do nothing and read 0 or "".
//
// Stream block (revision 1): the revision byte, then the ObjectEditor block. The
// settings travel as Basic text through "TextUnload".
#pragma once

#include <string>

#include "developer/iobjecteditor.h"
#include "developer/ovdev_api.h"

class InterObj;
class TMethodEditor;
class TMyMethodEditor;
class TToolFrame;
class ValString;
class ValStringRep;

class OVDEV_API IMethodEditor : public POClass<IMethodEditor, IObjectEditor> {
 public:
  // The frame's first place and its window id.
  enum : int { kFirstX = 4, kFirstY = 450, kFirstW = 541, kFirstH = 250, kFrameId = 1231 };
  // The longest member name the window's names are compared on.
  enum : size_t { kMaxMethodName = 63 };

  explicit IMethodEditor(IUnknown* outer);
  ~IMethodEditor() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  void destruct() override;

  // The window object; null once it was destroyed by other means.
  TMethodEditor* Window() const;
  // The frame around it; null before the first need.
  TToolFrame* Frame() const;

  // The source of obj's member name for a search: the window's current text (unsaved
  // edits included, fromWindow 1) when the window shows that object and member, else
  // the stored source of obj's method of that name (fromWindow 0). False when there is
  // neither.
  bool MemberSource(InterObjRep* obj, const char* name, std::string& source, int& fromWindow) const;

  // Properties.
  long pdGetAnimateDelay();
  void pdSetAnimateDelay(long ms);
  long pdGetHighlightSyntax();
  void pdSetHighlightSyntax(long on);
  template <int Index>
  long pdGetColor() {
    return GetColor(Index);
  }
  template <int Index>
  void pdSetColor(long colour) {
    SetColor(Index, colour);
  }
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
  InterObjRep* pdGetCurObject();
  ValStringRep* pdGetMethodName();
  long pdGetSelStart();
  void pdSetSelStart(long start);
  long pdGetSelLength();
  void pdSetSelLength(long length);
  ValStringRep* pdGetSelText();
  void pdSetSelText(const char* text);
  long pdGetHWnd();

  // Methods.
  void imEdit(InterObj* obj);
  void imRefresh(long reason);
  void imMove(short x, short y, short width, short height);
  void imShow();
  void imHide();
  void imBringToTop();
  void imSetFocus();
  void imResetDefaultColors();
  short imChangeState(InterObj* obj, const char* methodName);
  void imStopMethod();
  short imTextUnload(const char* indent, ValString* cmds);

  long GetColor(int index) const;
  void SetColor(int index, long colour);

  static IMethodEditor* Native(InterObjRep* obj) { return POClass<IMethodEditor, IObjectEditor>::Native(obj); }

 private:
  friend class TMyMethodEditor;
  bool HasHandle() const;
  void MakeFrame();
  // Makes the frame, or shows it when hidden, and lets its code editor take the debugger over.
  void ShowFrame();
  void DestroyWindow();
  // The length of the code editor's text (0 without a window).
  long TextLength() const;
  // A new place of the frame (TToolFrame::Place); nothing without a frame.
  void Place(unsigned which, int x, int y, int w, int h);

  TMyMethodEditor* methEdit;
};
