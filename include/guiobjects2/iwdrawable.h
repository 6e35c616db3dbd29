// IWDrawable: the published "Drawable" (prototype parent "Control"), a child window that
// is a drawing surface for Basic code: pen, brush, draw mode and bevel border
// properties, the drawing methods (MoveTo to Pie, in twips, the control having no scale
// of its own), Print at CurrentX and CurrentY, and "Paint", raised after the border is
// drawn, in which code redraws its picture: nothing drawn is kept. The image, the markup
// layer and the picture box derive from it and share its window class "OrvanelDrawable"
// (class style CS_OWNDC).
//
// Outside painting the surface draws on one client DC, made on the first drawing call
// that needs it (configured with the pen, brush and draw mode) and kept until the
// window is cleaned up; hDC reads its handle (read only). The window's background is
// erased with the colours the parent gives a static control. A left press captures the
// mouse; the release raises "Click" when it is over the window.
//
// SetPen and SetBrush copy the description of a Pen or Brush; any other argument,
// Nothing included, is ignored without error. The poly methods refuse a count above
// either array's length with 32712 ("count") and draw nothing.
//
// Stream block (revision 1): the control's block, then the surface's 33 bytes (pen,
// brush, the five border bytes, draw mode). A damaged block or a revision above 1 fails
// with ObjectLoadFailed naming the class being loaded ("Drawable", "PictureBox", ...).
#pragma once

#include "guiobjects1/iwcontrol.h"
#include "guiobjects1/printabledrawable.h"
#include "guiobjects2/oviui2_api.h"
#include "owlext/drawable.h"

class NativeArray;

class OVIUI2_API IWDrawable : public POClass<IWDrawable, IWControl>,
                              public virtual TDrawable,
                              public PrintableDrawable {
 public:
  static constexpr const char* kClassName = "OrvanelDrawable";

  explicit IWDrawable(IUnknown* outer);
  ~IWDrawable() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  POApply PO_Stage(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void PO_Load(IStream* stream) override;
  // From another Drawable (of any class derived from it): the control's settings, then
  // the surface's pen, brush, draw mode and border. Any other source is ignored.
  void clone(const IInterObj& source) override;

  // ---- the window ----
  const char* GetClassName() override { return kClassName; }
  void GetWindowClass(WNDCLASSA& wc) override;
  // Deletes the kept DC, then the window base's cleanup (the drop target is revoked).
  void CleanupWindow() override;
  // The border, then "Paint" (a failing handler is reported, not propagated).
  void Paint(TDC& dc, bool erase, TRect& rect) override;
  bool EvEraseBkgnd(HDC dc);
  void EvSize(uint sizeType, TSize& size);
  void AfterLButtonPress() override;  // captures the mouse
  void LButtonRelease() override;     // releases it
  int ClickOnRelease() override { return 1; }

  // ---- the surface's owner side ----
  void* getObject() override { return storeObj(); }
  // The kept client DC, made and configured on first use; none without a window handle.
  TDC* getDC() override;
  // BackColor when set, else the colour the parent gives a static control.
  uint32_t getBkColor() override;
  void DrawUnits2Pixels(float x, float y, TPoint& out) override { Units2Pixels(x, y, out); }
  void drawableChanged(int redraw) override;
  void drawableCls() override;

  // ---- Print reaches the surface ----
  Printable* printable() override { return this; }
  void Print(short v) override { WPPrint(this, CurrentX, CurrentY, v); }
  void Print(long v) override { WPPrint(this, CurrentX, CurrentY, v); }
  void Print(float v) override { WPPrint(this, CurrentX, CurrentY, v); }
  void Print(double v) override { WPPrint(this, CurrentX, CurrentY, v); }
  void Print(const char* text) override { WPPrint(this, CurrentX, CurrentY, text); }
  void PrintSpace(int n) override { WPPrintSpace(this, CurrentX, CurrentY, n); }
  void PrintTab(int n) override { WPPrintTab(this, CurrentX, CurrentY, n); }
  void PrintSeparator(PrintSepType sep) override { WPPrintSeparator(this, CurrentX, CurrentY, sep); }
  void PrintDone(PrintSepType sep) override { WPPrintDone(this, CurrentX, CurrentY, sep); }

  // ---- Basic members of its own ----
  void imSetPen(InterObj* pen);
  void imSetBrush(InterObj* brush);
  short imTextUnload(const char* indent, ValString* cmds);
  void imPolylineArgs(const NativeArray* x, const NativeArray* y, long count);
  void imPolygonArgs(const NativeArray* x, const NativeArray* y, long count);
  void imPolyBezierArgs(const NativeArray* x, const NativeArray* y, long count);

  static IWDrawable* Native(InterObjRep* obj) { return POClass<IWDrawable, IWControl>::Native(obj); }

  DECLARE_RESPONSE_TABLE(IWDrawable);
};
