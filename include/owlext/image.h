// TImage: a control window that shows part of a bitmap (a TBBitmap) scaled into its
// drawing rectangle. A crop rectangle in image pixels selects the part; a horizontal
// and a vertical scale (device pixels per image pixel) size it.
//
// In fit mode the scale follows the window (drawing size / crop size); with automatic
// crop on, the crop follows the whole image, and is set again whenever a paint finds an
// image of another size than the last one seen. In clip mode the scale is fixed and the
// crop size follows the window (drawing size / scale); choosing clip turns automatic
// crop off. The window's own scroll bars pan the crop over the image: never, always, or
// automatically when part of the image is hidden. The bitmap's palette is realised when
// it is drawn and when the window is asked to.
//
// A derived class says what to show (GetBitmap, none here) and where (GetDrawRect, the
// client rectangle here). Scroll positions are 32 bits: thumb positions are read back
// with GetScrollInfo, so images taller or wider than 32767 pixels scroll to their end.
// A scale that is not above 0 is ignored; a crop size derived from a scale is at least
// one pixel.
#pragma once

#include <cstdint>

#include "owlext/ovgui2_api.h"
#include "winlib/control.h"

class TBBitmap;
class TDC;

enum TImageResizeMode : int32_t {
  kImageFit = 0,   // the scale follows the window
  kImageClip = 1,  // the scale is fixed; the crop follows the window
};

enum TImageScrollBarMode : int32_t {
  kImageScrollNever = 0,
  kImageScrollAlways = 1,
  kImageScrollAutomatic = 2,  // a bar while part of the image is hidden along it
};

// The part of the image shown, in image pixels.
struct TImageCrop {
  int32_t x = 0, y = 0, w = 0, h = 0;
};

class OVGUI2_API TImage : public TControl {
 public:
  enum : uint32_t { kBothScrollStyles = WS_HSCROLL | WS_VSCROLL };  // 0x00300000
  enum { kDefaultLineStep = 1, kDefaultPageStep = 5 };

  TImage(TWindow* parent, int resourceId, TModule* module = nullptr);
  TImage(TWindow* parent, int id, const char* title, int x, int y, int w, int h, TModule* module = nullptr);

  // ---- virtual operations, in slot order ----
  ~TImage() override;
  void Paint(TDC& dc, bool erase, TRect& rect) override;
  virtual TRect GetDrawRect();      // the client rectangle (the creation size before the window)
  virtual TBBitmap* GetBitmap();    // the bitmap to show: none here
  // Find comes with the response table.

  // ---- crop and scale ----
  // With a bitmap that loads: the crop becomes the whole image, then computeScale.
  void initCropRect();
  // Fit: each scale = drawing size / crop size (while the crop size is above 0).
  void computeScale();
  bool cropAndScaleValid() const;
  // After the drawing rectangle changed: the crop (clip mode) or the scale (fit mode).
  void recomputeCropScale();
  // Values not above 0 are ignored; otherwise the crop size follows the scale.
  void setXScale(float scale);
  void setYScale(float scale);
  void setResizeMode(int32_t mode);
  void setScrollBarMode(int32_t mode);

  int32_t resizeMode() const { return resizeMode_; }
  int32_t scrollBarMode() const { return scrollBarMode_; }
  float xScale() const { return scaleX_; }
  float yScale() const { return scaleY_; }
  const TImageCrop& crop() const { return crop_; }
  TImageCrop& crop() { return crop_; }  // stored as given; the caller repaints
  void setScales(float x, float y) { scaleX_ = x, scaleY_ = y; }
  bool autoCrop() const { return autoCrop_; }
  void setAutoCrop(bool on) { autoCrop_ = on; }
  // The size of the image the crop was last set for; -1, -1 before any.
  int32_t lastImageWidth() const { return lastWidth_; }
  int32_t lastImageHeight() const { return lastHeight_; }
  void forgetImageSize() { lastWidth_ = lastHeight_ = -1; }
  bool forceBackground() const { return forceBackground_ != 0; }
  int lineStep(int bar) const { return bar == SB_HORZ ? hLine_ : vLine_; }
  int pageStep(int bar) const { return bar == SB_HORZ ? hPage_ : vPage_; }

  // ---- messages ----
  void EvHScroll(uint code, uint pos, HWND ctl);
  void EvVScroll(uint code, uint pos, HWND ctl);
  void EvSize(uint sizeType, TSize& size);
  bool EvEraseBkgnd(HDC dc);  // erases nothing: Paint does
  void EvPaletteChanged(HWND changer);
  bool EvQueryNewPalette();

  // The parent's static-control colour for this window (the parent sets it on dc) over
  // rect; dc's colours are put back afterwards.
  void eraseBackground(TDC& dc, const TRect& rect);

 protected:
  TImage();  // for classes that build the window base themselves

 private:
  void setDefaults();
  // Sets one bar's range, steps and position for the hidden extent; answers whether the
  // range changed.
  bool syncBar(int bar, int32_t extent, int32_t position);
  void scrollBar(int bar, uint code, uint pos);
  bool barShown(int bar) const;

  int32_t resizeMode_ = kImageFit;
  int32_t scrollBarMode_ = kImageScrollAutomatic;
  float scaleX_ = 0, scaleY_ = 0;
  TImageCrop crop_;
  int32_t lastWidth_ = -1, lastHeight_ = -1;
  int32_t forceBackground_ = 0;
  bool autoCrop_ = true;
  int hLine_ = kDefaultLineStep, hPage_ = kDefaultPageStep;
  int vLine_ = kDefaultLineStep, vPage_ = kDefaultPageStep;

  DECLARE_RESPONSE_TABLE(TImage);
};
