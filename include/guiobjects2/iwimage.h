// IWImage: the published "Image" (prototype parent "Drawable"): a drawable control that
// shows a published "Bitmap" assigned to Picture. The image view (TImage) and the
// Drawable share the window: the view paints the picture, scrolls it and realises its
// palette inside the bevel border (outer bevel Inset by default), then the Drawable
// draws the border and raises "Paint".
//
// "Fit" (ResizeModeType 0) stretches the crop rectangle (CropXOffset, CropYOffset,
// CropXSize, CropYSize, in image pixels) over the control; "Clip" (1) shows it at
// ScaleX x ScaleY, the crop following the control's size, and turns AutoInitCropRect
// off. With AutoInitCropRect on (in "Fit") the crop is the whole picture, set again
// whenever the picture's size changes. ScrollBars ("ScrollBarType": Never, Always,
// Automatic) pan the crop over the picture.
//
// Refusals keep the old value and raise the store's error: crop and scale are read-only
// while AutoInitCropRect is on; the scales while "Fit"; the crop sizes while "Clip";
// scales not above 0 and crop sizes below 1 are 32712 naming the property. A Picture
// that is not a Bitmap is ignored. The crop is published as Long: pictures wider or
// taller than 32767 pixels read back exactly.
//
// Stream block (revision 1): the revision byte, the Drawable's block, resize mode and
// scroll-bar mode (a byte each), AutoInitCropRect (a byte, 0 or 1), the crop (4 x 32
// bits), the scales (2 x 32-bit float), the Picture reference. A damaged block or a
// revision above 1 fails with ObjectLoadFailed("Image").
#pragma once

#include "guiobjects2/iwdrawable.h"
#include "guiobjects2/oviui2_api.h"
#include "owlext/image.h"

class OVIUI2_API IWImage : public POClass<IWImage, IWDrawable>, public TImage {
 public:
  static const char* const kAutoCropText;
  static const char* const kFitScaleText;
  static const char* const kClipSizeText;

  explicit IWImage(IUnknown* outer);
  ~IWImage() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  POApply PO_Stage(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void PO_Load(IStream* stream) override;
  // From another Image: the Drawable's settings, the Picture, modes, crop and scales.
  void clone(const IInterObj& source) override;
  // A Picture embedded in the source refers to the copy's own embed.
  void construct(const IInterObj& source) override;

  // ---- the image view's hooks ----
  TBBitmap* GetBitmap() override;  // the Picture's bitmap, when it is a Bitmap
  TRect GetDrawRect() override;    // inside the bevel border

  // ---- the window, shared by both bases ----
  // The image view's painting, then the Drawable's border and "Paint".
  void Paint(TDC& dc, bool erase, TRect& rect) override;
  bool EvEraseBkgnd(HDC dc) { return TImage::EvEraseBkgnd(dc); }
  void EvSize(uint sizeType, TSize& size);
  void EvHScroll(uint code, uint pos, HWND ctl) { TImage::EvHScroll(code, pos, ctl); }
  void EvVScroll(uint code, uint pos, HWND ctl) { TImage::EvVScroll(code, pos, ctl); }
  void EvPaletteChanged(HWND changer) { TImage::EvPaletteChanged(changer); }
  bool EvQueryNewPalette() { return TImage::EvQueryNewPalette(); }
  // A border change: crop and scale again, then the object changes and redraws.
  void borderChanged() override;

  // ---- Basic members ----
  InterObjRep* pdGetPicture() { return picture_.get(); }
  void pdSetPicture(InterObjRep* picture);
  long pdGetResizeMode() { return resizeMode(); }
  void pdSetResizeMode(long mode);
  long pdGetScrollBars() { return scrollBarMode(); }
  void pdSetScrollBars(long mode);
  float pdGetScaleX() { return xScale(); }
  void pdSetScaleX(float scale);
  float pdGetScaleY() { return yScale(); }
  void pdSetScaleY(float scale);
  long pdGetCropXOffset() { return crop().x; }
  void pdSetCropXOffset(long offset);
  long pdGetCropYOffset() { return crop().y; }
  void pdSetCropYOffset(long offset);
  long pdGetCropXSize() { return crop().w; }
  void pdSetCropXSize(long size);
  long pdGetCropYSize() { return crop().h; }
  void pdSetCropYSize(long size);
  long pdGetAutoInitCropRect() { return autoCrop() ? -1 : 0; }
  void pdSetAutoInitCropRect(long on);
  void imInitCropRect() { initCropRect(); }
  short imTextUnload(const char* indent, ValString* cmds);

  static IWImage* Native(InterObjRep* obj) { return POClass<IWImage, IWDrawable>::Native(obj); }

 private:
  void checkCropAndScale() const;  // refused while AutoInitCropRect is on
  void setScale(bool x, float scale);
  void setCropOffset(int32_t& field, long value);
  void setCropSize(bool x, long size);
  void redraw();

  Faultp<InterObjRep> picture_;

  DECLARE_RESPONSE_TABLE(IWImage);
};
