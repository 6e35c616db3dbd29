// The layouts TBBitmap builds and reads: initImage's rules and the header, table and mask
// room they make; the scan-line, colour-map and bit readers over small hand-made files,
// checked byte for byte against a guard pattern; bit-field images through a file and
// back; TDib refusing damaged blocks it is asked to adopt.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "owlext/bbitmap.h"
#include "owlext/owlexterror.h"
#include "testkit/testkit.h"
#include "winlib/dib.h"
#include "winlib/except.h"
#include "winlib/gdiobjects.h"

namespace {

const uint8_t kGuard = 0xAB;

// A file of the given bytes, opened for reading from its start.
class ByteFile {
 public:
  ByteFile(const testkit::TestDataDir& dir, const char* name, const std::vector<uint8_t>& bytes)
      : path_(dir.File(name)) {
    HANDLE w = ::CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    if (!bytes.empty()) ::WriteFile(w, bytes.data(), DWORD(bytes.size()), &n, nullptr);
    ::CloseHandle(w);
    handle_ = ::CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  ~ByteFile() { ::CloseHandle(handle_); }
  HANDLE handle() const { return handle_; }
  const std::string& path() const { return path_; }
  // Where the next read starts.
  long position() const { return long(::SetFilePointer(handle_, 0, nullptr, FILE_CURRENT)); }

 private:
  std::string path_;
  HANDLE handle_;
};

// The message initImage refused with, or "" when it made the image.
std::string InitMessage(TBBitmap& b, long w, long h, long depth, long type, long n, long comp, long size) {
  try {
    b.initImage(w, h, depth, type, n, comp, size);
    return "";
  } catch (const XException& e) {
    return e.what();
  }
}

std::vector<uint8_t> Pixels(TBBitmap& b) {
  TDib* d = b.getDib();
  auto* p = static_cast<const uint8_t*>(d->GetBits());
  return std::vector<uint8_t>(p, p + d->SizeImage());
}

void FillPixels(TBBitmap& b, uint8_t value) {
  TDib* d = b.getDib();
  std::memset(d->GetBits(), value, d->SizeImage());
}

TEST(BBitmapInitImage, TheFormatRules) {
  struct Case {
    long w, h, depth, type, n, comp, size;
    const char* message;  // "" when the format is made
  };
  const Case cases[] = {
      // good rows
      {8, 2, 8, 2, 0, 0, 0, ""},
      {8, 2, 8, 4, 16, 0, 0, ""},
      {8, 2, 8, 1, 0, 0, 0, ""},
      {4, 4, 1, 4, 0, 0, 0, ""},
      {4, 4, 4, 4, 0, 2, 100, ""},
      {4, 4, 8, 4, 0, 1, 50, ""},
      {5, 3, 16, 3, 0, 3, 0, ""},
      {5, 3, 32, 3, 3, 3, 60, ""},
      {5, 3, 24, 5, 0, 0, 48, ""},
      // compression
      {8, 2, 8, 4, 0, 4, 0, "Invalid bitmap compression type"},
      {8, 2, 8, 4, 0, -1, 0, "Invalid bitmap compression type"},
      {8, 2, 8, 4, 0, 3, 0, "Invalid bitmap compression type"},
      {8, 2, 4, 4, 0, 1, 10, "Invalid bitmap compression type"},
      {8, 2, 24, 5, 0, 1, 10, "Invalid bitmap compression type"},
      // 1-, 4- and 8-bit tables
      {8, 2, 8, 3, 0, 0, 0, "Invalid bitmap colormap Mode."},
      {8, 2, 4, 5, 0, 0, 0, "Invalid bitmap colormap Mode."},
      {8, 2, 1, 4, 3, 0, 0, "Colormap size must not exceed 2^depth for 1/4/8-bit data."},
      // 16 and 32 bits
      {8, 2, 16, 3, 2, 3, 0, "Colormap size must be 3 for 16/32-bit data."},
      {8, 2, 32, 3, 3, 0, 0, "Compression type must be BitFields for 16/32-bit data."},
      // 24 bits
      {8, 2, 24, 4, 0, 0, 0, "Colormap type must be None for 24-bit data."},
      {8, 2, 24, 5, 3, 0, 0, "Colormap size must be 0 for 24-bit data."},
      // depth
      {8, 2, 7, 4, 0, 0, 0, "Depth is invalid, must be one of: 1,4,8,16,24,32"},
      {8, 2, 0, 4, 0, 0, 0, "Depth is invalid, must be one of: 1,4,8,16,24,32"},
      // sizes
      {0, 2, 24, 5, 0, 0, 0, "Bitmap width and height must be at least 1."},
      {8, -1, 24, 5, 0, 0, 0, "Bitmap width and height must be at least 1."},
      {4, 4, 24, 5, 0, 0, 100, "Image size must be height x bytes per scan line for uncompressed data."},
      {4, 4, 8, 4, 0, 1, 0, "Image size must be given for run-length compressed data."},
      // 70000 x 70000 x 4 bytes wraps in 32 bits; refused, never made small
      {70000, 70000, 32, 3, 3, 3, 0, "Bitmap image too large: at most 256 MB of pixel data."},
      {16385, 4096, 32, 3, 0, 3, 0, "Bitmap image too large: at most 256 MB of pixel data."},
  };
  for (const Case& c : cases) {
    TBBitmap b;
    EXPECT_EQ(c.message, InitMessage(b, c.w, c.h, c.depth, c.type, c.n, c.comp, c.size))
        << c.w << "x" << c.h << " depth " << c.depth << " type " << c.type << " n " << c.n << " comp "
        << c.comp;
    if (*c.message) {
      EXPECT_FALSE(b.bitmapValid());
      continue;
    }
    EXPECT_EQ(kBmpFromDib, b.sourceKind());
    EXPECT_EQ(c.w, b.pdGetWidth());
    EXPECT_EQ(c.h, b.pdGetHeight());
    EXPECT_EQ(c.depth, b.pdGetDepth());
    EXPECT_EQ(c.comp, b.pdGetCompression());
    EXPECT_EQ(((c.w * c.depth + 31) / 32) * 4, b.pdGetBytesPerScanline());
    long area = c.comp == 1 || c.comp == 2 ? c.size : b.pdGetBytesPerScanline() * c.h;
    EXPECT_EQ(area, b.pdGetImageSize());
  }
}

TEST(BBitmapInitImage, TablesAndMaskRoom) {
  TBBitmap b;
  // Palette colours: 256 16-bit indices 0 ... 255 in the room of 256 entries.
  b.initImage(8, 2, 8, kBmpModePalColors, 0, BI_RGB, 0);
  TDib* d = b.getDib();
  EXPECT_EQ(kBmpModePalColors, b.pdGetMode());
  EXPECT_EQ(256, b.pdGetNumColors());
  EXPECT_EQ(DIB_PAL_COLORS, d->Usage());
  auto* indices = reinterpret_cast<const WORD*>(d->GetColors());
  for (int i = 0; i < 256; ++i) ASSERT_EQ(i, indices[i]);
  auto offset = [](TDib* dib) {
    return static_cast<const char*>(dib->GetBits()) - reinterpret_cast<const char*>(dib->GetInfo());
  };
  EXPECT_EQ(40 + 256 * 4, offset(d));

  // Palette indices: no table at all.
  b.initImage(8, 2, 8, kBmpModePalIndices, 0, BI_RGB, 0);
  EXPECT_EQ(kBmpModePalIndices, b.pdGetMode());
  EXPECT_EQ(40, offset(b.getDib()));

  // RGB table of 16 entries.
  b.initImage(8, 2, 8, kBmpModeRgbTable, 16, BI_RGB, 0);
  EXPECT_EQ(kBmpModeRgbTable, b.pdGetMode());
  EXPECT_EQ(16, b.pdGetNumColors());
  EXPECT_EQ(40 + 16 * 4, offset(b.getDib()));

  // Bit fields: the three masks after the header, the bits after them, inside the block.
  struct MaskCase {
    long depth;
    uint32_t r, g, bl;
  };
  for (const MaskCase& m : {MaskCase{16, 0x7C00, 0x03E0, 0x001F}, MaskCase{32, 0xFF0000, 0xFF00, 0xFF}}) {
    b.initImage(5, 3, m.depth, kBmpModeBitFields, 0, BI_BITFIELDS, 0);
    d = b.getDib();
    EXPECT_EQ(kBmpModeBitFields, b.pdGetMode());
    EXPECT_EQ(3, b.pdGetNumColors());
    auto* masks = reinterpret_cast<const uint32_t*>(d->GetColors());
    EXPECT_EQ(m.r, masks[0]);
    EXPECT_EQ(m.g, masks[1]);
    EXPECT_EQ(m.bl, masks[2]);
    EXPECT_EQ(40 + 12, offset(d));
    EXPECT_GE(::GlobalSize(d->GetHandle()), size_t(40 + 12 + b.pdGetImageSize()));
  }

  b.initImage(5, 3, 24, kBmpModeNone, 0, BI_RGB, 0);
  EXPECT_EQ(kBmpModeNone, b.pdGetMode());
  EXPECT_EQ(40, offset(b.getDib()));
}

TEST(BBitmapInitImage, ARefusedFormatLeavesTheImageAsItWas) {
  TBBitmap b;
  EXPECT_EQ(kBmpModeNone, b.pdGetMode());
  EXPECT_EQ(0, b.pdGetWidth());
  b.initImage(6, 2, 24, kBmpModeNone, 0, BI_RGB, 0);
  FillPixels(b, 0x5A);
  EXPECT_NE("", InitMessage(b, 4, 4, 24, kBmpModeNone, 3, BI_RGB, 0));
  EXPECT_EQ(6, b.pdGetWidth());
  EXPECT_EQ(std::vector<uint8_t>(size_t(b.pdGetImageSize()), 0x5A), Pixels(b));
}

// ---- scan lines ----

struct SourceFormat {
  int bytesPerPixel;
  uint32_t r, g, b;
};

int Shift(uint32_t mask) { return mask ? __builtin_ctz(mask) : 0; }

// The test image's colour at (x, y), y counted in file rows from 1; components 0..3 so
// that they fit every mask in the table.
void Colour(int x, int y, uint32_t& r, uint32_t& g, uint32_t& b) {
  r = uint32_t(x + y) % 4;
  g = uint32_t(2 * x + y + 1) % 4;
  b = uint32_t(x + 3 * y + 2) % 4;
}

// rows rows of width pixels in the source format, first byte most significant, padded
// to align with the guard byte.
std::vector<uint8_t> SourceRows(const SourceFormat& f, int width, int rows, int align, int firstRow = 1) {
  size_t rowLen = (size_t(width * f.bytesPerPixel) + align - 1) / align * align;
  std::vector<uint8_t> out;
  for (int y = firstRow; y < firstRow + rows; ++y) {
    size_t start = out.size();
    for (int x = 0; x < width; ++x) {
      uint32_t r, g, b;
      Colour(x, y, r, g, b);
      uint32_t v = (r << Shift(f.r)) | (g << Shift(f.g)) | (b << Shift(f.b));
      for (int i = f.bytesPerPixel - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
    }
    out.resize(start + rowLen, kGuard);
  }
  return out;
}

// The DIB's bytes expected after reading file rows [first, first + count) over a guard.
// A source without a blue mask gives blue 0.
std::vector<uint8_t> ExpectedPixels(TBBitmap& bmp, int first, int count, bool flip, bool blue = true) {
  TDib* d = bmp.getDib();
  int width = d->Width(), height = d->Height(), depth = d->BitsPixel();
  size_t stride = size_t(((width * depth + 31) / 32) * 4);
  std::vector<uint8_t> out(d->SizeImage(), kGuard);
  const uint32_t* masks = reinterpret_cast<const uint32_t*>(d->GetColors());
  for (int i = first; i < first + count; ++i) {
    uint8_t* row = &out[stride * size_t(flip ? height - i : i - 1)];
    for (int x = 0; x < width; ++x) {
      uint32_t r, g, b;
      Colour(x, i, r, g, b);
      if (!blue) b = 0;
      if (depth == 24) {
        row[3 * x] = uint8_t(b);
        row[3 * x + 1] = uint8_t(g);
        row[3 * x + 2] = uint8_t(r);
        continue;
      }
      uint32_t p = (r << Shift(masks[0])) | (g << Shift(masks[1])) | (b << Shift(masks[2]));
      int bytes = depth / 8;
      for (int k = 0; k < bytes; ++k) row[bytes * x + k] = uint8_t(p >> (8 * k));
    }
  }
  return out;
}

void MakeTarget(TBBitmap& b, int width, int height, int depth) {
  if (depth == 24)
    b.initImage(width, height, 24, kBmpModeNone, 0, BI_RGB, 0);
  else
    b.initImage(width, height, depth, kBmpModeBitFields, 3, BI_BITFIELDS, 0);
  FillPixels(b, kGuard);
}

TEST(BBitmapScanlines, EverySourceIntoEveryDepthByteForByte) {
  testkit::TestDataDir dir("bbitmap_scan");
  const SourceFormat sources[] = {
      {1, 0x30, 0x0C, 0x03},                    // 8-bit, 2 bits a component
      {2, 0x001F, 0x03E0, 0x7C00},              // 16-bit, blue and red swapped
      {3, 0xFF0000, 0x00FF00, 0x0000FF},        // 24-bit, red first
      {3, 0x0000FF, 0x00FF00, 0xFF0000},        // 24-bit in the DIB's own order
      {4, 0x0000FF00, 0x00FF0000, 0xFF000000},  // 32-bit, alpha last
      {4, 0x00FF0000, 0x0000FF00, 0x00000000},  // 32-bit without blue
  };
  const int width = 3, height = 4;
  int n = 0;
  for (const SourceFormat& f : sources)
    for (int depth : {16, 24, 32})
      for (int align : {1, 2, 4})
        for (int flip : {0, 1}) {
          std::string what = "bpp " + std::to_string(f.bytesPerPixel) + " masks " + std::to_string(f.r) +
                             " into " + std::to_string(depth) + " align " + std::to_string(align) + " flip " +
                             std::to_string(flip);
          ByteFile file(dir, ("s" + std::to_string(n++)).c_str(), SourceRows(f, width, height, align));
          TBBitmap b;
          MakeTarget(b, width, height, depth);
          ASSERT_TRUE(
              b.readRGBScanlines(file.handle(), 1, height, f.bytesPerPixel, f.r, f.g, f.b, align, flip))
              << what;
          EXPECT_EQ(ExpectedPixels(b, 1, height, flip != 0, f.b != 0), Pixels(b)) << what;
        }
}

TEST(BBitmapScanlines, APartOfTheRowsLandsWhereItBelongs) {
  testkit::TestDataDir dir("bbitmap_part");
  SourceFormat f{3, 0xFF0000, 0xFF00, 0xFF};
  for (int flip : {0, 1}) {
    ByteFile file(dir, flip ? "f1" : "f0", SourceRows(f, 3, 2, 4, 2));
    TBBitmap b;
    MakeTarget(b, 3, 4, 32);
    ASSERT_TRUE(b.readRGBScanlines(file.handle(), 2, 2, 3, f.r, f.g, f.b, 4, flip));
    EXPECT_EQ(ExpectedPixels(b, 2, 2, flip != 0), Pixels(b)) << flip;
  }
}

TEST(BBitmapScanlines, RowsOutsideTheImageAndShortFilesChangeNothing) {
  testkit::TestDataDir dir("bbitmap_badrows");
  SourceFormat f{3, 0xFF0000, 0xFF00, 0xFF};
  struct Case {
    long start, count, fileRows;
  };
  const Case cases[] = {
      {0, 1, 4},   // rows count from 1
      {-3, 2, 4},  // before the pixels
      {4, 2, 4},   // past the last row
      {5, 1, 4},   // after the image
      {1, -1, 4},  // a negative count
      {1, 4, 2},   // a file with two rows of the four asked for
      {1, 1, 0},   // an empty file
  };
  for (const Case& c : cases)
    for (int depth : {24, 32}) {
      ByteFile file(dir, "rows", SourceRows(f, 3, int(c.fileRows), 4));
      TBBitmap b;
      MakeTarget(b, 3, 4, depth);
      std::vector<uint8_t> before = Pixels(b);
      EXPECT_FALSE(b.readRGBScanlines(file.handle(), c.start, c.count, 3, f.r, f.g, f.b, 4, 0))
          << c.start << "," << c.count << " from " << c.fileRows;
      EXPECT_EQ(before, Pixels(b)) << c.start << "," << c.count;
    }
  // Palette depths read nothing; a bad pixel width or row alignment is refused.
  ByteFile file(dir, "pal", SourceRows(f, 3, 4, 4));
  TBBitmap pal;
  pal.initImage(3, 4, 8, kBmpModeRgbTable, 0, BI_RGB, 0);
  EXPECT_FALSE(pal.readRGBScanlines(file.handle(), 1, 4, 3, f.r, f.g, f.b, 4, 0));
  EXPECT_EQ(0, file.position());
  TBBitmap b;
  MakeTarget(b, 3, 4, 24);
  EXPECT_FALSE(b.readRGBScanlines(file.handle(), 1, 1, 5, f.r, f.g, f.b, 4, 0));
  EXPECT_FALSE(b.readRGBScanlines(file.handle(), 1, 1, 3, f.r, f.g, f.b, 0, 0));
  TBBitmap none;
  EXPECT_FALSE(none.readRGBScanlines(file.handle(), 1, 1, 3, f.r, f.g, f.b, 4, 0));
}

// ---- colour maps and bits ----

TEST(BBitmapReaders, ColourMapsOfOneToFourBytes) {
  testkit::TestDataDir dir("bbitmap_cmap");
  struct Case {
    int bytes;
    uint32_t r, g, b;
  };
  const Case cases[] = {
      {1, 0xE0, 0x1C, 0x03},
      {2, 0xF800, 0x07E0, 0x001F},
      {3, 0xFF0000, 0x00FF00, 0x0000FF},
      {4, 0xFF000000, 0x00FF0000, 0x0000FF00},
  };
  for (const Case& c : cases) {
    // Six entries into a four-entry table from entry 2: entries 2 and 3 land, the other
    // four are read and dropped; a marker byte follows.
    std::vector<uint8_t> bytes;
    for (uint32_t e = 0; e < 6; ++e) {
      uint32_t v = ((e + 1) << Shift(c.r)) | ((e + 2) << Shift(c.g)) | (e << Shift(c.b));
      for (int i = c.bytes - 1; i >= 0; --i) bytes.push_back(uint8_t(v >> (8 * i)));
    }
    bytes.push_back(0x77);
    ByteFile file(dir, "cmap", bytes);
    TBBitmap b;
    b.initImage(2, 2, 8, kBmpModeRgbTable, 4, BI_RGB, 0);
    RGBQUAD* table = b.getDib()->GetColors();
    std::memset(table, 0xEE, 4 * sizeof(RGBQUAD));
    ASSERT_TRUE(b.readCMap(file.handle(), 2, 6, c.bytes, c.r, c.g, c.b)) << c.bytes;
    EXPECT_EQ(6 * c.bytes, file.position());
    for (int e = 0; e < 2; ++e) {
      EXPECT_EQ(0xEE, table[e].rgbRed) << c.bytes;  // before start: untouched
    }
    for (int e = 0; e < 2; ++e) {
      const RGBQUAD& q = table[2 + e];
      EXPECT_EQ(e + 1, q.rgbRed) << c.bytes;
      EXPECT_EQ(e + 2, q.rgbGreen) << c.bytes;
      EXPECT_EQ(e, q.rgbBlue) << c.bytes;
      EXPECT_EQ(0, q.rgbReserved) << c.bytes;
    }
  }
}

TEST(BBitmapReaders, ColourMapRefusals) {
  testkit::TestDataDir dir("bbitmap_cmapbad");
  ByteFile file(dir, "cmap", std::vector<uint8_t>(64, 0x11));
  TBBitmap none;
  EXPECT_FALSE(none.readCMap(file.handle(), 0, 1, 3, 0xFF0000, 0xFF00, 0xFF));  // nothing under construction
  TBBitmap b;
  b.initImage(2, 2, 8, kBmpModeRgbTable, 4, BI_RGB, 0);
  EXPECT_FALSE(b.readCMap(file.handle(), 0, 1, 0, 0xFF, 0xFF, 0xFF));
  EXPECT_FALSE(b.readCMap(file.handle(), 0, 1, 5, 0xFF, 0xFF, 0xFF));
  EXPECT_FALSE(b.readCMap(file.handle(), -1, 1, 1, 0xFF, 0xFF, 0xFF));
  // A start beyond the table reads the entries and drops them.
  EXPECT_TRUE(b.readCMap(file.handle(), 10, 2, 3, 0xFF0000, 0xFF00, 0xFF));
  EXPECT_EQ(6, file.position());
  // A short file stores nothing.
  RGBQUAD* table = b.getDib()->GetColors();
  std::memset(table, 0, 4 * sizeof(RGBQUAD));
  EXPECT_FALSE(b.readCMap(file.handle(), 0, 100, 1, 0xE0, 0x1C, 0x03));
  EXPECT_EQ(0, table[0].rgbRed);
  // A table of palette colours holds indices, not colours.
  TBBitmap pal;
  pal.initImage(2, 2, 8, kBmpModePalColors, 4, BI_RGB, 0);
  EXPECT_FALSE(pal.readCMap(file.handle(), 0, 1, 1, 0xE0, 0x1C, 0x03));
}

TEST(BBitmapReaders, BitsOnlyInsideThePixelArea) {
  testkit::TestDataDir dir("bbitmap_bits");
  std::vector<uint8_t> bytes(64);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i + 1);
  ByteFile file(dir, "bits", bytes);
  TBBitmap b;
  b.initImage(3, 2, 24, kBmpModeNone, 0, BI_RGB, 0);  // 2 rows of 12 bytes
  FillPixels(b, kGuard);
  EXPECT_FALSE(b.readBits(file.handle(), 20, 5));  // one byte past the area
  EXPECT_FALSE(b.readBits(file.handle(), -1, 2));  // before it
  EXPECT_FALSE(b.readBits(file.handle(), 0, -2));  // a negative count
  EXPECT_EQ(std::vector<uint8_t>(24, kGuard), Pixels(b));
  ASSERT_TRUE(b.readBits(file.handle(), 4, 20));  // up to the last byte
  std::vector<uint8_t> px = Pixels(b);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(i < 4 ? kGuard : uint8_t(i - 3), px[size_t(i)]) << i;
  // A short file changes nothing.
  FillPixels(b, kGuard);
  ByteFile shortFile(dir, "short", std::vector<uint8_t>(10, 0x33));
  EXPECT_FALSE(b.readBits(shortFile.handle(), 0, 24));
  EXPECT_EQ(std::vector<uint8_t>(24, kGuard), Pixels(b));
}

// ---- through a file and back ----

TEST(BBitmapSave, BitFieldImagesReadBackEqual) {
  testkit::TestDataDir dir("bbitmap_save");
  for (long depth : {16L, 32L}) {
    TBBitmap b;
    b.initImage(5, 3, depth, kBmpModeBitFields, 0, BI_BITFIELDS, 0);
    TDib* d = b.getDib();
    auto* px = static_cast<uint8_t*>(d->GetBits());
    for (uint32_t i = 0; i < d->SizeImage(); ++i) px[i] = uint8_t(i * 7 + 3);
    std::string path = dir.File("bf" + std::to_string(depth) + ".bmp");
    ASSERT_TRUE(b.SaveToFile(path.c_str()));
    TDib back(path.c_str());
    EXPECT_EQ(0, std::memcmp(d->GetInfo(), back.GetInfo(), 40 + 12)) << depth;
    EXPECT_EQ(0, std::memcmp(d->GetBits(), back.GetBits(), d->SizeImage())) << depth;
    // And the file source loads the same image.
    TBBitmap file;
    file.setSource(kBmpFromFile, path.c_str());
    ASSERT_TRUE(file.ensureBitmap());
    EXPECT_EQ(depth, file.pdGetDepth());
    EXPECT_EQ(kBmpModeBitFields, file.pdGetMode());
  }
  TBBitmap empty;
  EXPECT_FALSE(empty.SaveToFile(dir.File("none.bmp").c_str()));
}

// ---- TDib adoption ----

HGLOBAL Block(const BITMAPINFOHEADER& h, size_t size) {
  HGLOBAL g = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  std::memcpy(::GlobalLock(g), &h, sizeof h);
  ::GlobalUnlock(g);
  return g;
}

BITMAPINFOHEADER Header(int w, int h, int bits, uint32_t used = 0, uint32_t compression = BI_RGB) {
  BITMAPINFOHEADER hd = {};
  hd.biSize = sizeof hd;
  hd.biWidth = w;
  hd.biHeight = h;
  hd.biPlanes = 1;
  hd.biBitCount = WORD(bits);
  hd.biCompression = compression;
  hd.biClrUsed = used;
  return hd;
}

TEST(BBitmapDibAdoption, DamagedBlocksAreRefusedWhole) {
  struct Case {
    const char* what;
    BITMAPINFOHEADER h;
    size_t size;
  };
  BITMAPINFOHEADER hugeHeader = Header(4, 4, 8);
  hugeHeader.biSize = 100000;
  const Case cases[] = {
      {"colour count beyond 2^depth", Header(4, 4, 8, 0xFFFFFFF0u), 40 + 1024 + 16},
      {"colour table beyond the block", Header(4, 4, 24, 1000000), 40 + 48},
      {"bits beyond the block", Header(4, 4, 8, 4), 40 + 16 + 15},
      {"header size beyond the block", hugeHeader, 40 + 1024 + 16},
      {"no room for the masks", Header(4, 4, 16, 0, BI_BITFIELDS), 40 + 32},
      {"a table without room", Header(4, 4, 8), 40 + 16},
  };
  for (const Case& c : cases) {
    HGLOBAL g = Block(c.h, c.size);
    EXPECT_THROW(TDib dib(g, NoAutoDelete), TXGdi) << c.what;
    ::GlobalFree(g);
  }
  // The same blocks made whole are taken, and a palette holds what the table holds.
  HGLOBAL g = Block(Header(4, 4, 8, 4), 40 + 16 + 16);
  {
    TDib dib(g, NoAutoDelete);
    EXPECT_EQ(4u, dib.NumColors());
    TPalette palette(dib);
    EXPECT_EQ(4u, palette.GetNumEntries());
  }
  ::GlobalFree(g);
  // A palette-index DIB has no table: its palette is the stock one.
  g = Block(Header(4, 4, 8), 40 + 16);
  {
    TDib dib(g, NoAutoDelete, DIB_PAL_INDICES);
    TPalette palette(dib);
    EXPECT_EQ(HPALETTE(::GetStockObject(DEFAULT_PALETTE)), HPALETTE(palette));
  }
  ::GlobalFree(g);
}

TEST(BBitmapDibAdoption, CreateFromDibAdoptsOrCopies) {
  TBBitmap b;
  b.CreateFromDib(new TDib(3, 2, 16), 1);
  EXPECT_EQ(kBmpFromDib, b.sourceKind());
  EXPECT_EQ(3, b.pdGetWidth());
  EXPECT_EQ(4, b.pdGetDepth());
  EXPECT_EQ(kBmpModeRgbTable, b.pdGetMode());
  b.CreateFromDib(new TDib(5, 1, 0), 0);  // copied; the given one is deleted
  EXPECT_EQ(5, b.pdGetWidth());
  EXPECT_EQ(24, b.pdGetDepth());
  b.CreateFromDib(nullptr, 1);  // nothing given: the image stays
  EXPECT_EQ(5, b.pdGetWidth());
  // No readers on a handed-over image: nothing is under construction.
  testkit::TestDataDir dir("bbitmap_adopt");
  ByteFile file(dir, "bits", std::vector<uint8_t>(8, 1));
  EXPECT_FALSE(b.readBits(file.handle(), 0, 1));
  b.destroyImage();
  EXPECT_FALSE(b.bitmapValid());
  EXPECT_EQ(0, b.pdGetWidth());
}

}  // namespace
