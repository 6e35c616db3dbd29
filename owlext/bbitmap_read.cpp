// TBBitmap: building an empty image of a given format, and the readers that fill it from
// an open file. The numbers come from Basic and the bytes from files, so every size is
// computed in 64 bits and every write is bounded by the DIB's real pixel area.
#include <cstring>
#include <vector>

#include "owlext/bbitmap.h"
#include "owlext/owlexterror.h"
#include "winlib/dib.h"
#include "winlib/except.h"

namespace {

// The masks a 16- or 32-bit DIB without its own uses.
const uint32_t kMasks16[3] = {0x7C00, 0x03E0, 0x001F};
const uint32_t kMasks32[3] = {0xFF0000, 0xFF00, 0xFF};

[[noreturn]] void Refuse(const char* message) { OwlExtRaise(kOwlExtMessage, message); }

int TrailingZeros(uint32_t mask) { return mask ? __builtin_ctz(mask) : 0; }

// One component of a pixel value; a mask of 0 has no component.
inline uint32_t Component(uint32_t value, uint32_t mask, int shift) {
  return mask ? (value & mask) >> shift : 0;
}

// bytes bytes, the first most significant.
inline uint32_t BigEndian(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

// Reads exactly n bytes (in pieces a DWORD can count); false on a short read.
bool ReadExactly(HANDLE file, void* into, uint64_t n) {
  auto* p = static_cast<uint8_t*>(into);
  while (n > 0) {
    DWORD piece = n > 0x40000000u ? 0x40000000u : DWORD(n), got = 0;
    if (!::ReadFile(file, p, piece, &got, nullptr) || got != piece) return false;
    p += got;
    n -= got;
  }
  return true;
}

// The bytes left from the file's position, or -1 when the handle has no size (a pipe).
int64_t BytesLeft(HANDLE file) {
  LARGE_INTEGER size, zero, at;
  zero.QuadPart = 0;
  if (!::GetFileSizeEx(file, &size) || !::SetFilePointerEx(file, zero, &at, FILE_CURRENT)) return -1;
  return size.QuadPart - at.QuadPart;
}

// Which byte of a bytes-long pixel (the first most significant) a mask of one whole byte
// selects, or -1.
int ByteIndex(uint32_t mask, int bytes) {
  for (int k = 0; k < bytes; ++k)
    if (mask == 0xFFu << (8 * (bytes - 1 - k))) return k;
  return -1;
}

struct Masks {
  uint32_t mask[3];
  int shift[3];
  Masks(uint32_t r, uint32_t g, uint32_t b)
      : mask{r, g, b}, shift{TrailingZeros(r), TrailingZeros(g), TrailingZeros(b)} {}
};

}  // namespace

void TBBitmap::initImage(long width, long height, long depth, long colorTableType, long numColors,
                         long compression, long imageSize) {
  // The format's rules, in the order the messages are documented.
  if (compression < BI_RGB || compression > BI_BITFIELDS) Refuse("Invalid bitmap compression type");
  uint16_t usage = DIB_RGB_COLORS;
  uint64_t tableBytes = 0;
  uint32_t colorsUsed = 0;
  switch (depth) {
    case 1:
    case 4:
    case 8: {
      if (colorTableType != kBmpModePalIndices && colorTableType != kBmpModePalColors &&
          colorTableType != kBmpModeRgbTable)
        Refuse("Invalid bitmap colormap Mode.");
      long full = 1L << depth;
      if (numColors < 0 || numColors > full)
        Refuse("Colormap size must not exceed 2^depth for 1/4/8-bit data.");
      colorsUsed = uint32_t(numColors ? numColors : full);
      // Run-length data of the depth it is coded for only.
      if (compression == BI_BITFIELDS || (compression == BI_RLE8 && depth != 8) ||
          (compression == BI_RLE4 && depth != 4))
        Refuse("Invalid bitmap compression type");
      usage = colorTableType == kBmpModePalIndices  ? DIB_PAL_INDICES
              : colorTableType == kBmpModePalColors ? DIB_PAL_COLORS
                                                    : DIB_RGB_COLORS;
      tableBytes = usage == DIB_PAL_INDICES ? 0 : uint64_t(colorsUsed) * sizeof(RGBQUAD);
      break;
    }
    case 16:
    case 32:
      if (numColors != 0 && numColors != 3) Refuse("Colormap size must be 3 for 16/32-bit data.");
      if (compression != BI_BITFIELDS) Refuse("Compression type must be BitFields for 16/32-bit data.");
      tableBytes = 3 * sizeof(DWORD);  // room for the three masks, after the header
      break;
    case 24:
      if (colorTableType != kBmpModeNone) Refuse("Colormap type must be None for 24-bit data.");
      if (numColors != 0) Refuse("Colormap size must be 0 for 24-bit data.");
      if (compression != BI_RGB) Refuse("Invalid bitmap compression type");
      break;
    default:
      Refuse("Depth is invalid, must be one of: 1,4,8,16,24,32");
  }
  if (width < 1 || height < 1) Refuse("Bitmap width and height must be at least 1.");
  uint64_t stride = ((uint64_t(width) * uint64_t(depth) + 31) / 32) * 4;
  uint64_t area;
  if (compression == BI_RLE8 || compression == BI_RLE4) {
    if (imageSize <= 0) Refuse("Image size must be given for run-length compressed data.");
    area = uint64_t(imageSize);
  } else {
    area = stride * uint64_t(height);
    if (imageSize != 0 && uint64_t(imageSize) != area && area <= kMaxImageBytes)
      Refuse("Image size must be height x bytes per scan line for uncompressed data.");
  }
  if (area > kMaxImageBytes) Refuse("Bitmap image too large: at most 256 MB of pixel data.");

  uint64_t total = sizeof(BITMAPINFOHEADER) + tableBytes + area;
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size_t(total));
  if (!block) throw TXOutOfMemory();
  auto* info = static_cast<BITMAPINFO*>(::GlobalLock(block));
  BITMAPINFOHEADER& h = info->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = LONG(width);
  h.biHeight = LONG(height);
  h.biPlanes = 1;
  h.biBitCount = WORD(depth);
  h.biCompression = DWORD(compression);
  h.biSizeImage = DWORD(area);
  h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
  // Bit-field data keeps its masks in place of a table: it counts no colours.
  h.biClrUsed = colorsUsed;
  h.biClrImportant = 0;
  if (depth == 16 || depth == 32)
    std::memcpy(info->bmiColors, depth == 16 ? kMasks16 : kMasks32, 3 * sizeof(DWORD));
  // A palette-colour table holds 16-bit palette indices, as GDI reads it.
  if (usage == DIB_PAL_COLORS) {
    auto* indices = reinterpret_cast<WORD*>(info->bmiColors);
    for (uint32_t i = 0; i < colorsUsed; ++i) indices[i] = WORD(i);
  }
  ::GlobalUnlock(block);
  std::unique_ptr<TDib> dib;
  try {
    dib.reset(new TDib(block, AutoDelete, usage));
  } catch (...) {
    ::GlobalFree(block);
    throw;
  }
  destroyImage();
  image_ = std::move(dib);
  building_ = true;
  RepSyncHandleToDib();
  reload_ = failed_ = 0;
  sourceKind_ = kBmpFromDib;
}

bool TBBitmap::readCMap(HANDLE file, long start, long count, long bytesPerEntry, uint32_t redMask,
                        uint32_t greenMask, uint32_t blueMask) {
  TDib* dib = building();
  if (!dib || bytesPerEntry < 1 || bytesPerEntry > 4 || dib->Usage() != DIB_RGB_COLORS || start < 0 ||
      count < 0)
    return false;
  // The entries that land are kept aside until the whole run has been read.
  uint32_t tableSize = dib->GetInfoHeader()->biCompression == BI_BITFIELDS ? 0 : dib->NumColors();
  std::vector<RGBQUAD> landed;
  Masks m(redMask, greenMask, blueMask);
  std::vector<uint8_t> chunk;
  const long kChunkEntries = 4096;
  for (long done = 0; done < count;) {
    long n = count - done < kChunkEntries ? count - done : kChunkEntries;
    chunk.resize(size_t(n * bytesPerEntry));
    if (!ReadExactly(file, chunk.data(), chunk.size())) return false;
    for (long i = 0; i < n; ++i) {
      uint64_t index = uint64_t(start) + uint64_t(done + i);
      if (index >= tableSize) continue;  // read and dropped
      uint32_t v = BigEndian(&chunk[size_t(i * bytesPerEntry)], int(bytesPerEntry));
      landed.push_back(RGBQUAD{BYTE(Component(v, m.mask[2], m.shift[2])),
                               BYTE(Component(v, m.mask[1], m.shift[1])),
                               BYTE(Component(v, m.mask[0], m.shift[0])), 0});
    }
    done += n;
  }
  if (!landed.empty()) std::memcpy(&dib->GetColors()[start], landed.data(), landed.size() * sizeof(RGBQUAD));
  return true;
}

bool TBBitmap::readBits(HANDLE file, long offset, long count) {
  TDib* dib = building();
  if (!dib || offset < 0 || count < 0) return false;
  // The real pixel area, not a size the caller once claimed.
  if (uint64_t(offset) + uint64_t(count) > dib->SizeImage()) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  if (!ReadExactly(file, bytes.data(), bytes.size())) return false;
  if (count) std::memcpy(static_cast<uint8_t*>(dib->GetBits()) + offset, bytes.data(), bytes.size());
  return true;
}

bool TBBitmap::readRGBScanlines(HANDLE file, long startRow, long rowCount, long bytesPerPixel,
                                uint32_t redMask, uint32_t greenMask, uint32_t blueMask, long rowAlign,
                                int flip) {
  TDib* dib = building();
  if (!dib) return false;
  const BITMAPINFOHEADER& h = *dib->GetInfoHeader();
  int depth = h.biBitCount;
  if (depth <= 8 || h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) return false;
  if (bytesPerPixel < 1 || bytesPerPixel > 4 || rowAlign < 1 || rowAlign > 4096) return false;
  int64_t height = dib->Height(), width = dib->Width();
  if (rowCount < 0 || startRow < 1 || int64_t(startRow) + rowCount - 1 > height) return false;
  if (rowCount == 0) return true;
  uint64_t fileRow = (uint64_t(width) * uint64_t(bytesPerPixel) + uint64_t(rowAlign) - 1) /
                     uint64_t(rowAlign) * uint64_t(rowAlign);
  uint64_t dibRow = ((uint64_t(width) * uint64_t(depth) + 31) / 32) * 4;
  // A file too short for the request is refused before a pixel changes.
  int64_t left = BytesLeft(file);
  if (left >= 0 && uint64_t(left) < fileRow * uint64_t(rowCount)) return false;
  auto* pixels = static_cast<uint8_t*>(dib->GetBits());
  auto rowAt = [&](int64_t i) { return pixels + dibRow * uint64_t(flip ? height - i : i - 1); };

  // Rows already in the DIB's own layout are read straight into place.
  if (depth == 24 && bytesPerPixel == 3 && redMask == 0xFF && greenMask == 0xFF00 && blueMask == 0xFF0000 &&
      fileRow == dibRow) {
    if (!flip) return ReadExactly(file, rowAt(startRow), dibRow * uint64_t(rowCount));
    for (int64_t i = startRow; i < startRow + rowCount; ++i)
      if (!ReadExactly(file, rowAt(i), dibRow)) return false;
    return true;
  }

  // Whole-byte components into a 24-bit DIB are a byte shuffle.
  int red = ByteIndex(redMask, int(bytesPerPixel)), green = ByteIndex(greenMask, int(bytesPerPixel)),
      blue = ByteIndex(blueMask, int(bytesPerPixel));
  if (depth == 24 && red >= 0 && green >= 0 && blue >= 0) {
    std::vector<uint8_t> row(static_cast<size_t>(fileRow));
    for (int64_t i = startRow; i < startRow + rowCount; ++i) {
      if (!ReadExactly(file, row.data(), fileRow)) return false;
      uint8_t* out = rowAt(i);
      const uint8_t* in = row.data();
      for (int64_t x = 0; x < width; ++x, in += bytesPerPixel, out += 3) {
        out[0] = in[blue];
        out[1] = in[green];
        out[2] = in[red];
      }
    }
    return true;
  }

  Masks from(redMask, greenMask, blueMask);
  const uint32_t* own = depth == 16 ? kMasks16 : kMasks32;
  if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER))
    own = reinterpret_cast<const uint32_t*>(dib->GetColors());
  Masks to(own[0], own[1], own[2]);
  std::vector<uint8_t> row(static_cast<size_t>(fileRow));
  int bpp = int(bytesPerPixel);
  for (int64_t i = startRow; i < startRow + rowCount; ++i) {
    if (!ReadExactly(file, row.data(), fileRow)) return false;
    uint8_t* out = rowAt(i);
    const uint8_t* in = row.data();
    for (int64_t x = 0; x < width; ++x, in += bpp) {
      uint32_t v = BigEndian(in, bpp);
      uint32_t r = Component(v, from.mask[0], from.shift[0]), g = Component(v, from.mask[1], from.shift[1]),
               b = Component(v, from.mask[2], from.shift[2]);
      if (depth == 24) {
        out[0] = uint8_t(b);
        out[1] = uint8_t(g);
        out[2] = uint8_t(r);
        out += 3;
        continue;
      }
      uint32_t p = ((r << to.shift[0]) & to.mask[0]) | ((g << to.shift[1]) & to.mask[1]) |
                   ((b << to.shift[2]) & to.mask[2]);
      out[0] = uint8_t(p);
      out[1] = uint8_t(p >> 8);
      if (depth == 32) {
        out[2] = uint8_t(p >> 16);
        out[3] = uint8_t(p >> 24);
        out += 4;
      } else {
        out += 2;
      }
    }
  }
  return true;
}
