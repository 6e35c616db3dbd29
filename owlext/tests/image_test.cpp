// TImage on hidden windows: a test owner hands it a TBBitmap whose every pixel says
// where it lies in the image, and its paint goes into a memory DC that is read back by
// pixels. Crop and scale in fit and clip mode, the window's own scroll bars (ranges,
// steps, clamping, images taller than 32767 pixels), a new image against the same one
// shown again, refused scales, a crop before the image's edge erased with the parent's
// static colour, and the palette messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "owlext/bbitmap.h"
#include "owlext/image.h"
#include "surfacekit.h"
#include "testkit/testkit.h"
#include "winlib/dc.h"
#include "winlib/dib.h"

namespace {

using surfacekit::Canvas;

const COLORREF kYellow = RGB(255, 255, 0);  // the parent's colour for a static child

// The colour of image pixel (x, y), counted from the top.
COLORREF At(int x, int y) { return RGB(x & 0xFF, y & 0xFF, ((x >> 8) & 0x0F) << 4 | ((y >> 8) & 0x0F)); }

// A w x h 24-bit image of At's colours.
void MakeImage(TBBitmap& b, int w, int h) {
  b.initImage(w, h, 24, kBmpModeNone, 0, BI_RGB, 0);
  TDib* d = b.getDib();
  ASSERT_NE(nullptr, d);
  auto* px = static_cast<uint8_t*>(d->GetBits());
  const int stride = ((w * 3) + 3) & ~3;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = px + size_t(h - 1 - y) * stride;  // DIB rows count from the bottom
    for (int x = 0; x < w; ++x) {
      const COLORREF c = At(x, y);
      row[3 * x] = GetBValue(c);
      row[3 * x + 1] = GetGValue(c);
      row[3 * x + 2] = GetRValue(c);
    }
  }
}

// A hidden top-level window that gives its static children yellow.
class THost : public TWindow {
 public:
  THost() : TWindow(nullptr, "image host") {
    Attr.Style = WS_POPUP;
    Attr.W = 400;
    Attr.H = 300;
  }
  HBRUSH EvCtlColor(HDC dc, HWND, uint type) {
    if (type != CTLCOLOR_STATIC) return HBRUSH(DefaultProcessing());
    ::SetBkColor(dc, kYellow);
    ++asked;
    return HBRUSH(::GetStockObject(WHITE_BRUSH));
  }
  int asked = 0;
  DECLARE_RESPONSE_TABLE(THost);
};
DEFINE_RESPONSE_TABLE1(THost, TWindow)
EV_WM_CTLCOLOR, END_RESPONSE_TABLE;

// The test owner: shows the bitmap it is given.
class TTestImage : public TImage {
 public:
  TTestImage(TWindow* parent, int w, int h) : TImage(parent, 1, nullptr, 0, 0, w, h) {}
  TBBitmap* GetBitmap() override { return bitmap; }
  TBBitmap* bitmap = nullptr;
};

class ImageView : public ::testing::Test {
 protected:
  void Make(int w, int h, int scrollMode = kImageScrollNever) {
    host_ = std::make_unique<THost>();
    image_ = new TTestImage(host_.get(), w, h);
    image_->setScrollBarMode(scrollMode);
    host_->Create();
    ASSERT_NE(nullptr, image_->HWindow);
  }
  void Show(int w, int h) {
    bitmaps_.emplace_back(new TBBitmap);
    MakeImage(*bitmaps_.back(), w, h);
    image_->bitmap = bitmaps_.back().get();
  }
  // Paints the whole client area, with erasing, into a fresh white canvas, whose DC
  // lives as long as the answer (the DC goes before the canvas's bitmap).
  struct Painted {
    std::unique_ptr<Canvas> canvas;
    std::unique_ptr<TDC> dc;
    COLORREF at(int x, int y) const { return canvas->at(x, y); }
    int inked(COLORREF background) const { return canvas->inked(background); }
  };
  std::unique_ptr<Painted> Paint() {
    TRect client = image_->GetClientRect();
    auto p = std::make_unique<Painted>();
    p->canvas = std::make_unique<Canvas>(std::max(1, client.Width()), std::max(1, client.Height()));
    p->dc.reset(p->canvas->release());
    image_->Paint(*p->dc, true, client);
    return p;
  }
  void TearDown() override { host_.reset(); }

  std::unique_ptr<THost> host_;
  TTestImage* image_ = nullptr;  // deleted with the host
  std::vector<std::unique_ptr<TBBitmap>> bitmaps_;
};

TEST(ImageDefaults, BothConstructors) {
  TTestImage made(nullptr, 10, 10);
  struct TResImage : TImage {
    TResImage() : TImage(nullptr, 7) {}
  } fromResource;
  for (TImage* i : {(TImage*)&made, (TImage*)&fromResource}) {
    EXPECT_EQ(kImageFit, i->resizeMode());
    EXPECT_EQ(kImageScrollAutomatic, i->scrollBarMode());
    EXPECT_EQ(0.0f, i->xScale());
    EXPECT_EQ(0.0f, i->yScale());
    EXPECT_EQ(0, i->crop().x + i->crop().y + i->crop().w + i->crop().h);
    EXPECT_EQ(-1, i->lastImageWidth());
    EXPECT_EQ(-1, i->lastImageHeight());
    EXPECT_FALSE(i->forceBackground());
    EXPECT_TRUE(i->autoCrop());
    for (int bar : {SB_HORZ, SB_VERT}) {
      EXPECT_EQ(1, i->lineStep(bar));
      EXPECT_EQ(5, i->pageStep(bar));
    }
    EXPECT_EQ(nullptr, i->GetBitmap());
  }
  EXPECT_EQ(TRect(0, 0, 10, 10), made.GetDrawRect());  // the creation size before the window
  // Before the window only Always asks for the bars, in the creation style.
  made.setScrollBarMode(kImageScrollAlways);
  EXPECT_EQ(TImage::kBothScrollStyles, made.Attr.Style & 0x00300000u);
  made.setScrollBarMode(kImageScrollNever);
  EXPECT_EQ(0u, made.Attr.Style & 0x00300000u);
  // Clip turns automatic crop off.
  made.setResizeMode(kImageClip);
  EXPECT_FALSE(made.autoCrop());
}

TEST_F(ImageView, NoBitmapErasesWithTheParentsStaticColour) {
  Make(60, 40);
  auto c = Paint();
  EXPECT_EQ(kYellow, c->at(0, 0));
  EXPECT_EQ(kYellow, c->at(59, 39));
  EXPECT_LT(0, host_->asked);
}

// Crop, scale and the destination, by pixels: each image pixel is a block of scale x
// scale device pixels from the destination's corner; what the destination leaves is
// erased yellow.
TEST_F(ImageView, CropAndScaleInFitAndClip) {
  struct Case {
    const char* what;
    int mode, imageW, imageH, winW, winH;
    float setX, setY;  // clip mode's scales
    int cropW, cropH;
    float scaleX, scaleY;
    int destW, destH;  // from (0, 0)
    bool exact;        // whole image pixels per device pixel: the corners can be told
  };
  const Case cases[] = {
      {"fit, enlarged", kImageFit, 40, 20, 80, 60, 0, 0, 40, 20, 2, 3, 80, 60, true},
      {"fit, shrunk", kImageFit, 100, 50, 50, 50, 0, 0, 100, 50, 0.5f, 1, 50, 50, false},
      {"fit, one pixel", kImageFit, 1, 1, 30, 20, 0, 0, 1, 1, 30, 20, 30, 20, true},
      {"clip, image smaller", kImageClip, 40, 20, 80, 60, 2, 1, 40, 60, 2, 1, 80, 20, true},
      {"clip, image larger", kImageClip, 200, 100, 80, 60, 1, 2, 80, 30, 1, 2, 80, 60, true},
      // 7 whole pixels fit; the destination still fills the window.
      {"clip, scale 4", kImageClip, 10, 10, 30, 30, 4, 4, 7, 7, 4, 4, 30, 30, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Make(k.winW, k.winH);
    Show(k.imageW, k.imageH);
    if (k.mode == kImageClip) {
      image_->setResizeMode(kImageClip);
      image_->setXScale(k.setX);
      image_->setYScale(k.setY);
    }
    auto c = Paint();
    EXPECT_EQ(0, image_->crop().x);
    EXPECT_EQ(0, image_->crop().y);
    EXPECT_EQ(k.cropW, image_->crop().w);
    EXPECT_EQ(k.cropH, image_->crop().h);
    EXPECT_FLOAT_EQ(k.scaleX, image_->xScale());
    EXPECT_FLOAT_EQ(k.scaleY, image_->yScale());
    // The centre of each corner pixel's block, and the first pixel outside.
    const int lastX = std::min(k.imageW, k.cropW) - 1, lastY = std::min(k.imageH, k.cropH) - 1;
    auto centre = [](int i, float s) { return int((i + 0.5f) * s); };
    if (k.scaleX >= 1 && k.scaleY >= 1) {  // shrinking drops pixels the system picks
      EXPECT_EQ(At(0, 0), c->at(0, 0));
      EXPECT_EQ(At(lastX, lastY), c->at(k.destW - 1, k.destH - 1));
    }
    if (k.exact) {
      EXPECT_EQ(At(lastX, lastY), c->at(centre(lastX, k.scaleX), centre(lastY, k.scaleY)));
    }
    if (k.destW < k.winW) {
      EXPECT_EQ(kYellow, c->at(k.destW, 0));
    }
    if (k.destH < k.winH) {
      EXPECT_EQ(kYellow, c->at(0, k.destH));
    }
    if (k.destW == k.winW && k.destH == k.winH) {
      EXPECT_EQ(k.winW * k.winH, c->inked(kYellow));  // no strip erased
    }
    host_.reset();
  }
}

TEST_F(ImageView, AutomaticBarsRangesStepsAndClamping) {
  Make(100, 80, kImageScrollAutomatic);
  image_->setResizeMode(kImageClip);
  image_->setXScale(1);
  image_->setYScale(1);
  // An image that fits gets no bar.
  Show(50, 50);
  Paint();
  EXPECT_EQ(0u, ::GetWindowLongA(image_->HWindow, GWL_STYLE) & TImage::kBothScrollStyles);
  // Wider than the window: a horizontal bar over the hidden extent.
  Show(300, 50);
  Paint();
  const HWND w = image_->HWindow;
  EXPECT_NE(0u, ::GetWindowLongA(w, GWL_STYLE) & WS_HSCROLL);
  EXPECT_EQ(0u, ::GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL);
  int lo = -1, hi = -1;
  ::GetScrollRange(w, SB_HORZ, &lo, &hi);
  EXPECT_EQ(0, lo);
  EXPECT_EQ(200, hi);
  EXPECT_EQ(10, image_->lineStep(SB_HORZ));
  EXPECT_EQ(40, image_->pageStep(SB_HORZ));
  // The bar took its height from the client area: the crop follows.
  EXPECT_EQ(image_->GetClientRect().Height(), image_->crop().h);
  struct Step {
    UINT code;
    int pos;
    int want;
  };
  const Step steps[] = {
      {SB_LINEDOWN, 0, 10}, {SB_PAGEDOWN, 0, 50}, {SB_PAGEDOWN, 0, 90},  {SB_PAGEDOWN, 0, 130},
      {SB_PAGEDOWN, 0, 170}, {SB_PAGEDOWN, 0, 200}, {SB_PAGEDOWN, 0, 200}, {SB_LINEUP, 0, 190},
      {SB_TOP, 0, 0},        {SB_LINEUP, 0, 0},     {SB_BOTTOM, 0, 200},   {SB_THUMBTRACK, 77, 77},
      {SB_ENDSCROLL, 0, 77}, {SB_THUMBPOSITION, 120, 120},
  };
  for (const Step& s : steps) {
    ::SendMessageA(w, WM_HSCROLL, MAKEWPARAM(s.code, s.pos), 0);
    EXPECT_EQ(s.want, image_->crop().x) << s.code;
    EXPECT_EQ(s.want, ::GetScrollPos(w, SB_HORZ)) << s.code;
  }
  // The view starts at the crop's origin.
  auto c = Paint();
  EXPECT_EQ(At(120, 0), c->at(0, 0));
  EXPECT_EQ(At(219, 10), c->at(99, 10));
  // Back to an image that fits: the bar goes.
  Show(40, 40);
  image_->crop().x = 0;
  Paint();
  EXPECT_EQ(0u, ::GetWindowLongA(w, GWL_STYLE) & TImage::kBothScrollStyles);
}

TEST_F(ImageView, AlwaysWithNothingHiddenHasRangeOneAndNoSteps) {
  Make(100, 80, kImageScrollAlways);
  EXPECT_EQ(TImage::kBothScrollStyles, ::GetWindowLongA(image_->HWindow, GWL_STYLE) & TImage::kBothScrollStyles);
  Show(20, 20);
  Paint();
  for (int bar : {SB_HORZ, SB_VERT}) {
    int lo = -1, hi = -1;
    ::GetScrollRange(image_->HWindow, bar, &lo, &hi);
    EXPECT_EQ(0, lo);
    EXPECT_EQ(1, hi);
    EXPECT_EQ(0, image_->lineStep(bar));
    EXPECT_EQ(0, image_->pageStep(bar));
  }
  // With no line step the thumb is ignored.
  ::SendMessageA(image_->HWindow, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 1), 0);
  EXPECT_EQ(0, image_->crop().y);
  // Never hides both bars.
  image_->setScrollBarMode(kImageScrollNever);
  EXPECT_EQ(0u, ::GetWindowLongA(image_->HWindow, GWL_STYLE) & TImage::kBothScrollStyles);
}

// Positions beyond 16 bits: the bottom of a 70000-pixel-tall image, and a thumb there.
TEST_F(ImageView, TallImagesScrollToTheirBottom) {
  Make(60, 100, kImageScrollAutomatic);
  image_->setResizeMode(kImageClip);
  image_->setXScale(1);
  image_->setYScale(1);
  Show(4, 70000);
  Paint();
  const HWND w = image_->HWindow;
  const int extent = 70000 - image_->crop().h;
  int lo = -1, hi = -1;
  ::GetScrollRange(w, SB_VERT, &lo, &hi);
  EXPECT_EQ(extent, hi);
  ::SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
  EXPECT_EQ(extent, image_->crop().y);
  auto c = Paint();
  EXPECT_EQ(At(0, 69999), c->at(0, image_->crop().h - 1));
  EXPECT_EQ(At(3, extent), c->at(3, 0));
  // A thumb at 40000 (the message carries its low 16 bits only).
  ::SetScrollPos(w, SB_VERT, 40000, FALSE);
  ::SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40000 & 0xFFFF), 0);
  EXPECT_EQ(40000, image_->crop().y);
  ::SetScrollPos(w, SB_VERT, 66000, FALSE);
  ::SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 66000 & 0xFFFF), 0);
  EXPECT_EQ(66000, image_->crop().y);
  c = Paint();
  EXPECT_EQ(At(1, 66000), c->at(1, 0));
  ::SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  EXPECT_EQ(66000 + extent / 20, image_->crop().y);
  ::SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
  EXPECT_EQ(extent, image_->crop().y);
}

TEST_F(ImageView, FitResetsForANewImageAndKeepsTheCropForTheSameOne) {
  Make(80, 40);
  Show(40, 20);
  Paint();
  EXPECT_EQ(40, image_->lastImageWidth());
  EXPECT_EQ(20, image_->lastImageHeight());
  // The user's crop: ten by ten from (5, 5).
  image_->crop() = TImageCrop{5, 5, 10, 10};
  image_->computeScale();
  auto c = Paint();
  EXPECT_EQ(10, image_->crop().w);
  EXPECT_FLOAT_EQ(8.0f, image_->xScale());
  EXPECT_FLOAT_EQ(4.0f, image_->yScale());
  EXPECT_EQ(At(5, 5), c->at(3, 1));
  EXPECT_EQ(At(14, 14), c->at(79, 39));
  // Another bitmap of the same size keeps it too.
  Show(40, 20);
  Paint();
  EXPECT_EQ(5, image_->crop().x);
  EXPECT_EQ(10, image_->crop().w);
  // A larger one: the whole image, scaled again.
  Show(160, 80);
  c = Paint();
  EXPECT_EQ(0, image_->crop().x);
  EXPECT_EQ(160, image_->crop().w);
  EXPECT_EQ(80, image_->crop().h);
  EXPECT_FLOAT_EQ(0.5f, image_->xScale());
  EXPECT_EQ(160, image_->lastImageWidth());
  // A resize rescales the fit.
  image_->MoveWindow(0, 0, 160, 80);
  EXPECT_FLOAT_EQ(1.0f, image_->xScale());
  EXPECT_FLOAT_EQ(1.0f, image_->yScale());
  c = Paint();
  EXPECT_EQ(At(100, 70), c->at(100, 70));
}

TEST_F(ImageView, ScalesNotAboveZeroAreIgnoredAndCropsKeepOnePixel) {
  Make(80, 60);
  Show(40, 30);
  image_->setResizeMode(kImageClip);
  image_->setXScale(2);
  image_->setYScale(3);
  EXPECT_EQ(40, image_->crop().w);
  EXPECT_EQ(20, image_->crop().h);
  for (float bad : {0.0f, -1.0f, -0.001f, std::nanf("")}) {
    image_->setXScale(bad);
    image_->setYScale(bad);
    EXPECT_FLOAT_EQ(2.0f, image_->xScale()) << bad;
    EXPECT_FLOAT_EQ(3.0f, image_->yScale()) << bad;
    EXPECT_EQ(40, image_->crop().w);
    EXPECT_EQ(20, image_->crop().h);
  }
  // A scale past the window's size still shows one image pixel, filling the window.
  image_->setXScale(1000);
  image_->setYScale(1000);
  EXPECT_EQ(1, image_->crop().w);
  EXPECT_EQ(1, image_->crop().h);
  EXPECT_TRUE(image_->cropAndScaleValid());
  auto c = Paint();
  EXPECT_EQ(At(0, 0), c->at(40, 30));
  EXPECT_EQ(At(0, 0), c->at(79, 59));
}

// A crop starting left of (and above) the image: a strip of the parent's colour as wide
// as the part outside, then the image from its edge up to the crop's right end.
TEST_F(ImageView, ACropBeforeTheImageLeavesAnErasedStrip) {
  Make(80, 60);
  Show(100, 100);
  image_->setResizeMode(kImageClip);
  image_->setXScale(2);
  image_->setYScale(2);
  image_->crop().x = -10;
  image_->crop().y = -5;
  auto c = Paint();
  for (int x : {0, 10, 19}) EXPECT_EQ(kYellow, c->at(x, 30)) << x;
  for (int y : {0, 9}) EXPECT_EQ(kYellow, c->at(40, y)) << y;
  EXPECT_EQ(At(0, 0), c->at(20, 10));
  EXPECT_EQ(At(0, 0), c->at(21, 11));
  EXPECT_EQ(At(1, 1), c->at(22, 12));
  EXPECT_EQ(At(29, 24), c->at(79, 59));  // the crop's last column and row
  // A crop wholly past the image shows none of it.
  image_->crop().x = 100;
  c = Paint();
  EXPECT_EQ(kYellow, c->at(40, 30));
}

TEST_F(ImageView, PaletteMessages) {
  Make(40, 40);
  EXPECT_EQ(0, ::SendMessageA(image_->HWindow, WM_QUERYNEWPALETTE, 0, 0));  // no bitmap
  bitmaps_.emplace_back(new TBBitmap);
  TBBitmap& b = *bitmaps_.back();
  b.initImage(2, 2, 8, kBmpModeRgbTable, 2, BI_RGB, 0);
  b.getDib()->SetColor(0, TColor(RGB(255, 0, 0)));
  b.getDib()->SetColor(1, TColor(RGB(0, 0, 255)));
  std::memset(b.getDib()->GetBits(), 1, 8);
  image_->bitmap = &b;
  auto c = Paint();  // the first drawing makes the palette
  EXPECT_EQ(RGB(0, 0, 255), c->at(10, 10));
  EXPECT_NE(0, ::SendMessageA(image_->HWindow, WM_QUERYNEWPALETTE, 0, 0));
  ::SendMessageA(image_->HWindow, WM_PALETTECHANGED, (WPARAM)host_->HWindow, 0);
  EXPECT_TRUE(image_->forceBackground());
  Paint();
  EXPECT_FALSE(image_->forceBackground());
  // The window erases nothing itself: its paint does.
  HDC dc = ::GetDC(image_->HWindow);
  EXPECT_EQ(0, ::SendMessageA(image_->HWindow, WM_ERASEBKGND, (WPARAM)dc, 0));
  ::ReleaseDC(image_->HWindow, dc);
}

}  // namespace
