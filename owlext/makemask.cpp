// The mask builder: walking the pixels of a palette bitmap into a mask and an image.
#include "owlext/makemask.h"

#include <cstdint>
#include <string>

#include "owlext/owlexterror.h"
#include "utils/xexception.h"
#include "winlib/dc.h"

namespace {

[[noreturn]] void Refuse(const std::string& why) {
  OwlExtRaise(kOwlExtMessage, ("A transparent mask cannot be made from this bitmap: " + why + ".").c_str());
}

// Refuses every source the walk does not handle.
void CheckWalkable(const TDib& src) {
  // This test has to come first, because the next line dereferences the info header.
  if (!src.IsOK()) Refuse("it holds no image");
  const BITMAPINFOHEADER& h = *src.GetInfoHeader();
  int depth = src.BitsPixel();
  if (depth != 1 && depth != 4 && depth != 8)
    Refuse("it has " + std::to_string(depth) + " bits per pixel, and only 1, 4 or 8 can be used");
  if (h.biCompression != BI_RGB) Refuse("its pixels are compressed");
  if (src.Usage() != DIB_RGB_COLORS) Refuse("its colour table holds palette indices instead of colours");
  if (src.NumColors() > 256) Refuse("it has more than 256 colours");
}

}  // namespace

// Splits the image by the palette index of one key pixel: pixels equal to it become mask 0 and
// image index 0, while the others become mask 1 and keep their index. Both results are handed over
// only after the walk, so a refusal leaves the caller's pointers as they were.
void OwlExtMakeMaskDibs(const TDib& src, std::unique_ptr<TDib>& mask, std::unique_ptr<TDib>& image) {
  CheckWalkable(src);
  const int width = src.Width(), height = src.Height(), depth = src.BitsPixel();
  auto maskDib = std::make_unique<TDib>(width, height, 2);
  UTILS_ASSERT(maskDib->BitsPixel() == 1);
  maskDib->SetColor(0, TColor(0, 0, 0));
  maskDib->SetColor(1, TColor(255, 255, 255));
  // A top-down source gives a top-down mask, so that stored row r of both is one row.
  if (src.GetInfoHeader()->biHeight < 0) maskDib->GetInfo()->bmiHeader.biHeight = -height;
  auto copy = std::make_unique<TDib>(src);

  // Stored rows are padded to whole 4-byte units: 9 pixels at 8 bits are 72 bits, giving 12 bytes,
  // while their mask row takes 4.
  const size_t srcStride = ((size_t(width) * depth + 31) / 32) * 4;
  const size_t maskStride = ((size_t(width) + 31) / 32) * 4;
  const int perByte = 8 / depth;
  const unsigned pixelBits = (1u << depth) - 1;
  const auto* s = static_cast<const uint8_t*>(src.GetBits());
  auto* c = static_cast<uint8_t*>(copy->GetBits());
  auto* m = static_cast<uint8_t*>(maskDib->GetBits());
  // The key is the leftmost pixel of the first stored row: bottom left in a bottom-up bitmap, top
  // left in a top-down one.
  const unsigned key = (s[0] >> (8 - depth)) & pixelBits;

  for (int row = 0; row < height; ++row) {
    const uint8_t* srcRow = s + size_t(row) * srcStride;
    uint8_t* copyRow = c + size_t(row) * srcStride;
    uint8_t* maskRow = m + size_t(row) * maskStride;
    for (int x = 0; x < width; ++x) {
      const size_t at = size_t(x / perByte);
      // At depth 4, x = 3 falls in byte 1 with shift 8 - 4 * 2 = 0, the low half; x = 2 gets shift
      // 4.
      const int shift = 8 - depth * (x % perByte + 1);  // most significant pixel first
      if (((srcRow[at] >> shift) & pixelBits) == key)
        copyRow[at] = uint8_t(copyRow[at] & ~(pixelBits << shift));
      else
        maskRow[x / 8] = uint8_t(maskRow[x / 8] | (0x80u >> (x % 8)));
    }
  }
  mask = std::move(maskDib);
  image = std::move(copy);
}

// The caller owns both bitmaps. They are released into the raw pointers only once both exist, so
// an exception on the way leaks neither.
void OwlExtMakeMask(const TDib& src, TBitmap*& mask, TBitmap*& image) {
  std::unique_ptr<TDib> maskDib, copy;
  OwlExtMakeMaskDibs(src, maskDib, copy);
  const int width = src.Width(), height = src.Height();
  auto monochrome = std::make_unique<TBitmap>(width, height, uint8_t(1), uint8_t(1));
  {
    TScreenDC screen;
    ::SetDIBits(screen, *monochrome, 0, UINT(height), maskDib->GetBits(), maskDib->GetInfo(), DIB_RGB_COLORS);
  }
  auto colour = std::make_unique<TBitmap>(*copy);
  mask = monochrome.release();
  image = colour.release();
}
