// IWObjectBox: the published "ObjectBox" (prototype parent "Window"): a tool box of
// "ButtonGadget" objects, on a form or floating on its own. The gadgets' store objects are embedded in the box's;
// the box lays them out as a grid ("ToolBox") or one bar ("ToolBar") through the hint
// tool box of the window extensions, raises the mouse events on the gadget under the
// mouse (x and y in twips from the gadget's corner), and passes a gadget's "Click" and
// "Enable" on to the handler method of the form that holds the box
// ("<gadget>_<event>").
//
// Positions are 1-based in gadget order; a position outside 1..NumItems raises the range
// error 32728 with those bounds. Margins are signed 8-bit: a value outside -128..127 is
// refused with 32712 naming the property. NumRows and NumColumns take effect at the next
// layout (ForceLayout); an embedded box keeps its size.
//
// A box on no form floats: its first Show makes its frame (TToolFrameWindow, hidden while
// the box has no gadgets), and Show, Hide, Visible, BringToTop, Left, Top, Width and
// Height act on the frame, in plain twips. A floating "ToolBox" shrinks its frame to its
// gadgets at each layout; a "ToolBar" keeps the size it is given. A drag of the frame's
// caption moves Left and Top; a Move from Basic keeps the twips it was given. Closing
// the frame hides it. The caption shows in the frame's tiny caption (only in a frame of
// the box's own: a box given another parent keeps it to itself).
//
// Stream block (revision 1): the window block, tile direction and layout style (UCHAR),
// AutoEnabler, rows, columns (ULONG), the four margins (UCHAR, signed), one reference
// per gadget ended by a null reference, the title (string), X, Y, W, H in pixels (ULONG;
// the frame's rectangle for a floating box).
// A reference that is not a "ButtonGadget", a direction or style outside its enumeration
// fails with ObjectLoadFailed("ObjectBox") and nothing is appended.
#pragma once

#include <cstdint>
#include <vector>

#include "guiobjects1/iwwindow.h"
#include "owlext/hinttoolbox.h"

class IButtonGadget;
class TToolFrameWindow;
class Field;
class Value;
class ValueList;

class OVIUI1_API IWObjectBox : public POClass<IWObjectBox, IWWindow>, public THintToolBox {
 public:
  explicit IWObjectBox(IUnknown* outer);
  ~IWObjectBox() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  POApply PO_Stage(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void PO_Load(IStream* stream) override;
  void clone(const IInterObj& source) override;
  // After a copy: the copied gadgets take the source's gadget order (they were embedded
  // in the order their objects were made).
  void construct(const IInterObj& source) override;
  void attach(unsigned char module) override;

  // ---- gadgets joining and leaving (their store objects' embedding) ----
  void GadgetEmbedded(IButtonGadget& gadget);
  void GadgetUnembedded(IButtonGadget& gadget);

  // ---- what the gadgets call ----
  // Raises name on the gadget's object and, with alsoForm, calls the holding form's
  // handler method for the gadget; result gets the last handler's value. Non-zero when
  // a handler ran.
  int evalGadgetEvent(IButtonGadget& gadget, const char* name, ValueList* args, Value*& result, int alsoForm);
  // The holding form's handler method for a gadget's event (container: the form), or
  // null.
  Field* findExtGadgetEvent(IButtonGadget& gadget, const char* name, InterObjRep*& container);
  void Activate(THintGadget& gadget);  // "Activate" on the box with the gadget
  short moveGadget(InterObj& gadget, short position);
  bool isEmbeddedBox() const;
  THintGadget* findGadgetPos(short position);
  short findGadgetObj(THintGadget* gadget);
  IButtonGadget* gadgetFromPoint(const TPoint& point);

  // ---- floating (a box on no form) ----
  // The frame the box floats in, or null (a box on a form, or one never shown).
  TToolFrameWindow* Frame() const;
  // The frame when the box floats in one, else the box: what moves, sizes and shows.
  TWindow& FrameOrBox();
  // The frame moved to (x, y) pixels on the screen: Left and Top follow in twips.
  void FrameMoved(int x, int y);

  // ---- properties ----
  // A floating box also shows its caption in its frame's tiny caption.
  void pdSetCaption(const char* caption) override;
  long pdGetVisible();
  void pdSetVisible(long on);
  long pdGetAutoEnabler() { return autoEnabler_; }
  void pdSetAutoEnabler(long on);
  short pdGetNumColumns() { return (short)NumColumns; }
  void pdSetNumColumns(short n);
  short pdGetNumRows() { return (short)NumRows; }
  void pdSetNumRows(short n);
  short pdGetNumItems() { return (short)NumGadgets(); }
  long pdGetTileDirection() { return (long)Direction; }
  void pdSetTileDirection(long direction);
  long pdGetLayoutStyle() { return (long)HintBoxType; }
  void pdSetLayoutStyle(long style);
  short pdGetMarginLeft() { return Margins.Left; }
  short pdGetMarginRight() { return Margins.Right; }
  short pdGetMarginTop() { return Margins.Top; }
  short pdGetMarginBottom() { return Margins.Bottom; }
  void pdSetMarginLeft(short v);
  void pdSetMarginRight(short v);
  void pdSetMarginTop(short v);
  void pdSetMarginBottom(short v);

  // ---- methods ----
  void imShow();
  void imHide();
  void imBringToTop();
  void imForceLayout(long refreshBitmaps);
  short imFind(InterObj* obj);
  // The position of obj's gadget, 0 when obj is no button gadget of this box.
  short positionOf(InterObjRep* obj);
  InterObjRep* imAt(short position);
  InterObjRep* imAtPoint(float x, float y);
  short imTextUnload(const char* indent, ValString* cmds);

  // ---- window slots ----
  void imMove(float left, float top, float width, float height) override;
  bool PreProcessMsg(MSG& msg) override;
  ScaleRect* ContainerScale() override;
  void* GetAsInterObjRep(TPoint& point) override;
  void SetupWindow() override;
  void CleanupWindow() override;
  int CallDragDropEvent(TPoint& point, const char* name, ValueList* args) override;
  bool IdleAction(long idleCount) override;
  void LayoutSession() override;
  bool Create() override;
  const char* GetClassName() override { return TGadgetWindow::GetClassName(); }
  void Paint(TDC& dc, bool erase, TRect& rect) override { TGadgetWindow::Paint(dc, erase, rect); }

  // ---- messages ----
  void EvLButtonDown(uint keys, TPoint& point);
  void EvLButtonUp(uint keys, TPoint& point);
  void EvMButtonDown(uint keys, TPoint& point);
  void EvMButtonUp(uint keys, TPoint& point);
  void EvRButtonDown(uint keys, TPoint& point);
  void EvRButtonUp(uint keys, TPoint& point);
  void EvMouseMove(uint keys, TPoint& point);
  void EvMove(TPoint& clientOrigin);
  void EvSize(uint sizeType, TSize& size);
  void EvTimer(uint timerId);
  void EvSetFocus(HWND lost);
  // The window's own: "LostFocus" is raised as on every control.
  void EvKillFocus(HWND gained);
  void EvLButtonDblClk(uint keys, TPoint& point);

  long FocusClick() const { return focusClick_; }
  static IWObjectBox* Native(InterObjRep* obj) { return POClass<IWObjectBox, IWWindow>::Native(obj); }

  DECLARE_RESPONSE_TABLE(IWObjectBox);

 private:
  // Raises a mouse event on the gadget under point (nothing over none or a disabled
  // one) with x and y in twips from the gadget's corner.
  void evalGadgetMouseEvent(const char* name, uint keys, TPoint& point);
  void setMargin(int8_t TMargins::*side, short value, const char* property);
  void markChanged();
  // The frame of the first Show of a floating box: takes the box's place and size, and
  // the box sits at (0, 0) in it. Made hidden.
  void createFrame();
  void destroyFrame();
  // The form whose store object holds the box's, when the box is embedded and has a
  // parent window; null otherwise.
  InterObjRep* handlerForm() const;

  // The gadget order a stream gave while its gadgets' objects were not made yet (a module
  // loads the box before what is embedded in it): each gadget takes its place as it joins.
  void applyStreamOrder();
  std::vector<Faultp<InterObjRep>> streamOrder_;

  long autoEnabler_ = -1;
  long focusClick_ = 0;
};
