// The mask builder: DIB layouts of 1, 4 and 8 bits walked into mask and image bytes (the
// key from the first stored pixel, odd widths, padding left alone, top-down rows), the
// device bitmaps made from them, and every source the walk cannot handle refused with a
// message, never an assertion.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "owlext/makemask.h"
#include "owlext/owlexterror.h"
#include "winlib/dc.h"

namespace {

typedef std::vector<std::vector<uint8_t>> Rows;  // stored rows, padding included

// A DIB of the given depth whose stored rows are rows; colour i of the table is
// (i * 40 % 256, 255 - i, i * 7 % 256), colour 0 black.
std::unique_ptr<TDib> MakeDib(int depth, int width, const Rows& rows, bool topDown = false) {
  const int colours = 1 << depth;
  auto dib = std::make_unique<TDib>(width, int(rows.size()), colours);
  EXPECT_EQ(dib->BitsPixel(), depth);
  for (int i = 1; i < colours; ++i) dib->SetColor(i, TColor(i * 40 % 256, 255 - i, i * 7 % 256));
  dib->SetColor(0, TColor(0, 0, 0));
  if (topDown) dib->GetInfo()->bmiHeader.biHeight = -int(rows.size());
  auto* bits = static_cast<uint8_t*>(dib->GetBits());
  for (const auto& row : rows) {
    std::memcpy(bits, row.data(), row.size());
    bits += row.size();
  }
  return dib;
}

Rows RowsOf(const TDib& dib, size_t stride) {
  Rows out;
  auto* bits = static_cast<const uint8_t*>(dib.GetBits());
  for (int r = 0; r < dib.Height(); ++r) out.emplace_back(bits + r * stride, bits + (r + 1) * stride);
  return out;
}

struct Case {
  const char* name;
  int depth, width;
  Rows source, mask, image;
};

const Case kCases[] = {
    // Key 1: the 1-bit image is all 0 afterwards; the second byte holds pixels 8 and 9.
    {"1-bit, width 10",
     1,
     10,
     {{0xB0, 0x40, 0, 0}, {0x0F, 0xC0, 0, 0}},
     {{0x4F, 0x80, 0, 0}, {0xF0, 0x00, 0, 0}},
     {{0x00, 0x00, 0, 0}, {0x00, 0x00, 0, 0}}},
    // Key 3; the low half of byte 2 is padding (a key value there stays).
    {"4-bit, odd width 5",
     4,
     5,
     {{0x31, 0x32, 0x33, 0x00}, {0x03, 0xF3, 0x70, 0x00}},
     {{0x50, 0, 0, 0}, {0xA8, 0, 0, 0}},
     {{0x01, 0x02, 0x03, 0x00}, {0x00, 0xF0, 0x70, 0x00}}},
    {"8-bit, width 3",
     8,
     3,
     {{7, 200, 7, 0x55}, {255, 7, 1, 0}},
     {{0x40, 0, 0, 0}, {0xA0, 0, 0, 0}},
     {{0, 200, 0, 0x55}, {255, 0, 1, 0}}},
    // The mask's rows are two 32-bit words long here.
    {"8-bit, width 33",
     8,
     33,
     {{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
       9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 1, 0, 0, 0}},
     {{0, 0, 0, 0, 0x80, 0, 0, 0}},
     {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}}},
    // Every pixel in the key colour: an all-black mask and an image in colour 0.
    {"4-bit, all key",
     4,
     3,
     {{0x55, 0x50, 0, 0}, {0x55, 0x50, 0, 0}, {0x55, 0x50, 0, 0}},
     {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
     {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
};

TEST(MakeMask, TheWalkGivesTheMaskAndImageBytes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto src = MakeDib(c.depth, c.width, c.source);
    std::unique_ptr<TDib> mask, image;
    OwlExtMakeMaskDibs(*src, mask, image);
    ASSERT_TRUE(mask && image);
    EXPECT_EQ(mask->BitsPixel(), 1);
    EXPECT_EQ(mask->Width(), c.width);
    EXPECT_EQ(mask->Height(), int(c.source.size()));
    EXPECT_EQ(mask->GetColor(0).GetValue(), RGB(0, 0, 0));
    EXPECT_EQ(mask->GetColor(1).GetValue(), RGB(255, 255, 255));
    EXPECT_EQ(RowsOf(*mask, c.mask[0].size()), c.mask);
    EXPECT_EQ(RowsOf(*image, c.source[0].size()), c.image);
    // The image keeps the source's header and colours.
    EXPECT_EQ(image->BitsPixel(), c.depth);
    EXPECT_EQ(image->GetColor(1).GetValue(), src->GetColor(1).GetValue());
    // The source is left as it was.
    EXPECT_EQ(RowsOf(*src, c.source[0].size()), c.source);
  }
}

TEST(MakeMask, ATopDownSourceGivesATopDownMask) {
  auto src = MakeDib(4, 2, {{0x12, 0, 0, 0}, {0x21, 0, 0, 0}}, true);
  std::unique_ptr<TDib> mask, image;
  OwlExtMakeMaskDibs(*src, mask, image);
  EXPECT_EQ(mask->GetInfoHeader()->biHeight, -2);
  EXPECT_EQ(RowsOf(*mask, 4), (Rows{{0x40, 0, 0, 0}, {0x80, 0, 0, 0}}));
  EXPECT_EQ(RowsOf(*image, 4), (Rows{{0x02, 0, 0, 0}, {0x20, 0, 0, 0}}));
}

TEST(MakeMask, TheDeviceBitmapsHoldTheMaskAndTheImage) {
  const Case& c = kCases[1];  // 4-bit, width 5, key 3
  auto src = MakeDib(c.depth, c.width, c.source);
  TBitmap* mask = nullptr;
  TBitmap* image = nullptr;
  OwlExtMakeMask(*src, mask, image);
  std::unique_ptr<TBitmap> ownMask(mask), ownImage(image);
  ASSERT_TRUE(mask && image);
  EXPECT_EQ(mask->Size(), TSize(5, 2));
  EXPECT_EQ(mask->BitsPixel(), 1);
  EXPECT_EQ(image->Size(), TSize(5, 2));

  // The mask read back as a 1-bit DIB: the same rows.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colours[2];
  } info = {};
  info.h.biSize = sizeof info.h;
  info.h.biWidth = 5;
  info.h.biHeight = 2;
  info.h.biPlanes = 1;
  info.h.biBitCount = 1;
  uint8_t bits[8] = {};
  TScreenDC screen;
  ASSERT_EQ(::GetDIBits(screen, *mask, 0, 2, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 2);
  EXPECT_EQ(bits[0], 0x50);
  EXPECT_EQ(bits[4], 0xA8);

  // The image's pixels: key pixels in colour 0 (black), the others in their own colour.
  TMemoryDC dc(screen);
  dc.SelectObject(*image);
  for (int stored = 0; stored < 2; ++stored)
    for (int x = 0; x < 5; ++x) {
      const int at = (c.source[stored][x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
      const COLORREF want = at == 3 ? RGB(0, 0, 0) : src->GetColor(at).GetValue();
      EXPECT_EQ(COLORREF(dc.GetPixel(x, 1 - stored)), want) << "stored row " << stored << ", x " << x;
    }
  dc.RestoreBitmap();
}

// A packed DIB made by hand, for the layouts TDib's own constructors do not make.
std::unique_ptr<TDib> PackedDib(int depth, uint32_t compression, uint32_t sizeImage = 0) {
  const int width = 4, height = 2;
  const size_t stride = ((size_t(width) * depth + 31) / 32) * 4;
  const size_t table = depth <= 8 ? (size_t(1) << depth) * sizeof(RGBQUAD) : 0;
  const size_t image = sizeImage ? sizeImage : stride * height;
  HGLOBAL g = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + table + image);
  auto* h = static_cast<BITMAPINFOHEADER*>(::GlobalLock(g));
  h->biSize = sizeof *h;
  h->biWidth = width;
  h->biHeight = height;
  h->biPlanes = 1;
  h->biBitCount = WORD(depth);
  h->biCompression = compression;
  h->biSizeImage = sizeImage;
  ::GlobalUnlock(g);
  return std::make_unique<TDib>(g, AutoDelete);
}

TEST(MakeMask, SourcesTheWalkCannotHandleAreRefusedWithAMessage) {
  struct Refused {
    const char* name;
    std::unique_ptr<TDib> dib;
    const char* reason;
  };
  Refused cases[] = {
      {"24-bit", std::make_unique<TDib>(4, 2, 0), "24 bits per pixel"},
      {"16-bit", PackedDib(16, BI_RGB), "16 bits per pixel"},
      {"32-bit", PackedDib(32, BI_RGB), "32 bits per pixel"},
      {"palette-relative table", std::make_unique<TDib>(4, 2, 16, DIB_PAL_COLORS), "palette indices"},
      {"palette indices, no table", std::make_unique<TDib>(4, 2, 256, DIB_PAL_INDICES), "palette indices"},
      {"run-length 8-bit", PackedDib(8, BI_RLE8, 2), "compressed"},
  };
  for (Refused& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.dib->IsOK());
    TBitmap* mask = reinterpret_cast<TBitmap*>(1);
    TBitmap* image = reinterpret_cast<TBitmap*>(2);
    try {
      OwlExtMakeMask(*c.dib, mask, image);
      ADD_FAILURE() << "not refused";
    } catch (const TXOwlExt& e) {
      EXPECT_EQ(e.kind(), kOwlExtMessage);
      EXPECT_NE(std::string(e.what()).find("A transparent mask cannot be made"), std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    // Nothing was handed out.
    EXPECT_EQ(mask, reinterpret_cast<TBitmap*>(1));
    EXPECT_EQ(image, reinterpret_cast<TBitmap*>(2));
  }
}

// The publishing library's raiser gets the refusal (and turns it into a Basic error).
TEST(MakeMask, ARefusalGoesThroughTheInstalledRaiser) {
  static std::string seen;
  OwlExtRaiser before = OwlExtSetRaiser([](OwlExtErrorKind, const char* name) {
    seen = name;
    throw std::runtime_error("raised");
  });
  TDib deep(4, 2, 0);
  TBitmap* mask = nullptr;
  TBitmap* image = nullptr;
  EXPECT_THROW(OwlExtMakeMask(deep, mask, image), std::runtime_error);
  OwlExtSetRaiser(before);
  EXPECT_NE(seen.find("24 bits per pixel"), std::string::npos) << seen;
}

}  // namespace
