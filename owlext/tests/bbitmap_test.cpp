// TBBitmap's sources and drawing: a bitmap file (missing, unnamed, reloaded), a bitmap
// resource of a library loaded as data (its entry point never runs), and images drawn
// into a memory DC and read back by pixels.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "owlext/bbitmap.h"
#include "surfacekit.h"
#include "testkit/testkit.h"
#include "winlib/dc.h"
#include "winlib/dib.h"

namespace {

using surfacekit::Canvas;

const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255),
               kWhite = RGB(255, 255, 255);

std::string BesideTheTest(const char* name) {
  char path[MAX_PATH];
  DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof path);
  std::string dir(path, n);
  return dir.substr(0, dir.find_last_of("\\/") + 1) + name;
}

bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The test library's bitmap: bottom row red, green, blue; top row white, blue, green.
void MakeTiny(TBBitmap& b) {
  b.initImage(3, 2, 8, kBmpModeRgbTable, 4, BI_RGB, 0);
  TDib* d = b.getDib();
  d->SetColor(0, TColor(kRed));
  d->SetColor(1, TColor(kGreen));
  d->SetColor(2, TColor(kBlue));
  d->SetColor(3, TColor(kWhite));
  auto* px = static_cast<uint8_t*>(d->GetBits());
  const uint8_t rows[2][4] = {{0, 1, 2, 0}, {3, 2, 1, 0}};
  std::memcpy(px, rows, sizeof rows);
}

// A w x 1 24-bit file of one colour.
void WriteBar(const std::string& path, int w, COLORREF c) {
  TBBitmap b;
  b.initImage(w, 1, 24, kBmpModeNone, 0, BI_RGB, 0);
  auto* px = static_cast<uint8_t*>(b.getDib()->GetBits());
  for (int x = 0; x < w; ++x) {
    px[3 * x] = GetBValue(c);
    px[3 * x + 1] = GetGValue(c);
    px[3 * x + 2] = GetRValue(c);
  }
  ASSERT_TRUE(b.SaveToFile(path.c_str()));
}

TEST(BBitmapSource, FileSources) {
  testkit::TestDataDir dir("bbitmap_files");
  TBBitmap unnamed;
  EXPECT_EQ(kBmpFromFile, unnamed.sourceKind());
  EXPECT_EQ(-1, unnamed.resourceId());
  EXPECT_EQ(2, unnamed.flags());
  EXPECT_FALSE(unnamed.ensureBitmap());
  EXPECT_EQ(-1, unnamed.failedFlag());
  EXPECT_EQ(nullptr, unnamed.getDib());

  TBBitmap missing;
  missing.setSource(kBmpFromFile, dir.File("none.bmp").c_str());
  EXPECT_FALSE(missing.ensureBitmap());
  EXPECT_EQ(0, missing.failedFlag());
  Canvas canvas(8, 8);
  std::unique_ptr<TDC> owned(canvas.release());
  TDC& dc = *owned;
  TRect all(0, 0, 8, 8);
  EXPECT_FALSE(missing.draw(dc, all));
  EXPECT_EQ(0, canvas.inked());

  // Not a bitmap file: no image either.
  std::string text = dir.File("text.bmp");
  HANDLE f = ::CreateFileA(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n;
  ::WriteFile(f, "BM not really", 13, &n, nullptr);
  ::CloseHandle(f);
  missing.setSource(kBmpFromFile, text.c_str());
  EXPECT_FALSE(missing.ensureBitmap());

  // A good file loads on first use and again only when the reload flag asks.
  std::string bar = dir.File("bar.bmp");
  WriteBar(bar, 4, kRed);
  TBBitmap file;
  file.setSource(kBmpFromFile, bar.c_str());
  EXPECT_FALSE(file.bitmapValid());
  ASSERT_TRUE(file.ensureBitmap());
  EXPECT_EQ(4, file.pdGetWidth());
  WriteBar(bar, 6, kBlue);
  EXPECT_TRUE(file.ensureBitmap());
  EXPECT_EQ(4, file.pdGetWidth());
  file.setReload(true);
  ASSERT_TRUE(file.ensureBitmap());
  EXPECT_EQ(6, file.pdGetWidth());
  EXPECT_EQ(0, file.reloadFlag());
}

TEST(BBitmapSource, LibraryResourcesAreReadAsData) {
  testkit::TestDataDir dir("bbitmap_library");
  std::string library = BesideTheTest("ovgui2_testbmp.dll");
  ASSERT_TRUE(Exists(library)) << library;
  std::string marker = dir.File("entry-ran");
  ::SetEnvironmentVariableA("OV_TESTBMP_MARKER", marker.c_str());

  TBBitmap b;
  b.setSource(kBmpFromResource, library.c_str(), 0x10007);  // only the low 16 bits count
  EXPECT_FALSE(b.bitmapValid());
  EXPECT_EQ(nullptr, ::GetModuleHandleA("ovgui2_testbmp.dll"));
  ASSERT_TRUE(b.ensureBitmap());
  EXPECT_EQ(3, b.pdGetWidth());
  EXPECT_EQ(2, b.pdGetHeight());
  EXPECT_EQ(8, b.pdGetDepth());
  EXPECT_EQ(4, b.pdGetNumColors());
  EXPECT_EQ(RGB(255, 0, 0), COLORREF(b.getDib()->GetColor(0).Resolved()));
  EXPECT_FALSE(Exists(marker)) << "the library's entry point ran";
  EXPECT_EQ(nullptr, ::GetModuleHandleA("ovgui2_testbmp.dll")) << "the library stayed loaded";

  // Another id, a text file, a missing file, and no name: no image.
  struct Case {
    const char* what;
    std::string path;
    int32_t id;
  };
  std::string text = dir.File("lib.dll");
  HANDLE f = ::CreateFileA(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n;
  ::WriteFile(f, "MZ but nothing more", 19, &n, nullptr);
  ::CloseHandle(f);
  const Case cases[] = {
      {"no such resource", library, 8},
      {"a text file", text, 7},
      {"a missing file", dir.File("none.dll"), 7},
      {"no name", "", 7},
  };
  for (const Case& c : cases) {
    TBBitmap none;
    none.setSource(kBmpFromResource, c.path.c_str(), c.id);
    EXPECT_FALSE(none.ensureBitmap()) << c.what;
  }
  EXPECT_FALSE(Exists(marker));

  // The marker does tell: loading the library for code runs its entry point.
  HMODULE loaded = ::LoadLibraryA(library.c_str());
  ASSERT_NE(nullptr, loaded);
  EXPECT_TRUE(Exists(marker));
  ::FreeLibrary(loaded);
  ::SetEnvironmentVariableA("OV_TESTBMP_MARKER", nullptr);
}

TEST(BBitmapDraw, StretchedWithItsPalette) {
  TBBitmap b;
  MakeTiny(b);
  TScreenDC screen;
  EXPECT_FALSE(b.realizePalette(screen));  // no palette before the first drawing
  Canvas canvas(8, 6);
  std::unique_ptr<TDC> owned(canvas.release());
  TDC& dc = *owned;
  TRect dest(0, 0, 6, 4);
  ASSERT_TRUE(b.draw(dc, dest));
  // Each pixel of the image is a 2 x 2 block; the top row of the image is drawn first.
  const COLORREF want[2][3] = {{kWhite, kBlue, kGreen}, {kRed, kGreen, kBlue}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(want[y / 2][x / 2], canvas.at(x, y)) << x << "," << y;
  EXPECT_EQ(kWhite, canvas.at(6, 0));  // nothing outside the destination
  EXPECT_TRUE(b.realizePalette(screen));
  screen.RestorePalette();
  EXPECT_EQ(COLORONCOLOR, b.stretchMode());
}

TEST(BBitmapDraw, SourceRectanglesCountFromTheTop) {
  TBBitmap b;
  MakeTiny(b);
  struct Case {
    int sx, sy, w, h;
    COLORREF first, second;
  };
  const Case cases[] = {
      {0, 0, 2, 1, kWhite, kBlue},  // the top row
      {1, 1, 2, 1, kGreen, kBlue},  // the bottom row from its second pixel
      {2, 0, 1, 1, kGreen, kWhite},
  };
  for (const Case& c : cases) {
    Canvas canvas(4, 2);
    canvas.fill(RGB(1, 2, 3));
    std::unique_ptr<TDC> owned(canvas.release());
    TDC& dc = *owned;
    TRect dest(0, 0, c.w, c.h);
    TPoint src(c.sx, c.sy);
    TSize size(c.w, c.h);
    ASSERT_TRUE(b.draw(dc, dest, src, size, 1));
    EXPECT_EQ(c.first, canvas.at(0, 0)) << c.sx << "," << c.sy;
    if (c.w > 1) {
      EXPECT_EQ(c.second, canvas.at(1, 0)) << c.sx << "," << c.sy;
    }
    EXPECT_EQ(RGB(1, 2, 3), canvas.at(3, 1));
  }
}

// A 2 x 4 24-bit DIB whose rows from the top are red, green, blue, white, stored
// bottom-up (positive height) or top-down (negative height).
TDib* FourRows(bool topDown) {
  const COLORREF rows[4] = {kRed, kGreen, kBlue, kWhite};
  const int w = 2, h = 4, stride = 8;  // 6 bytes padded to 4
  HGLOBAL g = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + stride * h);
  auto* base = static_cast<uint8_t*>(::GlobalLock(g));
  BITMAPINFOHEADER hdr = {sizeof hdr, w, topDown ? -h : h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(base, &hdr, sizeof hdr);
  for (int y = 0; y < h; ++y) {
    uint8_t* line = base + sizeof hdr + stride * (topDown ? y : h - 1 - y);
    for (int x = 0; x < w; ++x) {
      line[3 * x] = GetBValue(rows[y]);
      line[3 * x + 1] = GetGValue(rows[y]);
      line[3 * x + 2] = GetRValue(rows[y]);
    }
  }
  ::GlobalUnlock(g);
  return new TDib(g, AutoDelete);
}

// A band of rows cut from the image: counted from the top in either row order.
TEST(BBitmapDraw, BandsOfBottomUpAndTopDownImagesCountFromTheTop) {
  const COLORREF rows[4] = {kRed, kGreen, kBlue, kWhite};
  struct Band {
    int top, height;
  } bands[] = {{0, 1}, {1, 2}, {3, 1}, {0, 4}, {2, 2}};
  for (bool topDown : {false, true})
    for (const Band& band : bands) {
      TBBitmap b;
      b.CreateFromDib(FourRows(topDown), 1);
      Canvas canvas(2, 5);
      canvas.fill(RGB(1, 2, 3));
      std::unique_ptr<TDC> owned(canvas.release());
      TRect dest(0, 0, 2, band.height);
      TPoint src(0, band.top);
      TSize size(2, band.height);
      ASSERT_TRUE(b.draw(*owned, dest, src, size, 1));
      for (int y = 0; y < band.height; ++y)
        EXPECT_EQ(rows[band.top + y], canvas.at(1, y))
            << (topDown ? "top-down" : "bottom-up") << " band " << band.top << "+" << band.height << " row " << y;
      EXPECT_EQ(RGB(1, 2, 3), canvas.at(0, band.height));
    }
}

TEST(BBitmapDraw, EmptyRectanglesDrawNothing) {
  TBBitmap b;
  MakeTiny(b);
  Canvas canvas(8, 8);
  std::unique_ptr<TDC> owned(canvas.release());
  TDC& dc = *owned;
  TPoint origin(0, 0);
  TSize whole(3, 2), none(0, 2);
  TRect empties[] = {TRect(0, 0, 0, 5), TRect(2, 2, 6, 2), TRect(4, 4, 2, 6)};
  for (TRect& r : empties) EXPECT_FALSE(b.draw(dc, r, origin, whole));
  TRect dest(0, 0, 8, 8);
  EXPECT_FALSE(b.draw(dc, dest, origin, none));
  EXPECT_EQ(0, canvas.inked());
}

TEST(BBitmapDraw, TheDeviceBitmapCache) {
  TBBitmap b;
  MakeTiny(b);
  EXPECT_FALSE(b.cacheValid(4, 3));
  TScreenDC screen;
  HBITMAP cached = ::CreateCompatibleBitmap(screen, 4, 3);
  b.setCacheBitmap(cached);
  EXPECT_TRUE(b.cacheValid(4, 3));
  EXPECT_FALSE(b.cacheValid(4, 4));
  b.setCached(1);
  EXPECT_EQ(cached, b.cacheBitmap());
  b.setCached(0);
  EXPECT_EQ(nullptr, b.cacheBitmap());
  EXPECT_EQ(0u, ::GetObjectType(cached));  // deleted
  // A new image drops the cache too.
  b.setCacheBitmap(::CreateCompatibleBitmap(screen, 2, 2));
  MakeTiny(b);
  EXPECT_EQ(nullptr, b.cacheBitmap());
}

}  // namespace
