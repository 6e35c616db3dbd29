// TBBitmap: the image's sources, its lifetime, its properties and drawing. Building an
// empty image and reading pixels into it is in bbitmap_read.cpp.
#include "owlext/bbitmap.h"

#include <cstring>
#include <vector>

#include "utils/pefile.h"
#include "winlib/dc.h"
#include "winlib/dib.h"
#include "winlib/except.h"

TBBitmap::TBBitmap() = default;

TBBitmap::~TBBitmap() {
  destroyImage();
  flushCache();
}

// ---- the hooks ----

void TBBitmap::RepLoadFileBitmap(const char* fileName) {
  try {
    image_.reset(new TDib(fileName));
  } catch (const TXGdi&) {
    // Missing or not a bitmap file: no image.
  }
}

bool TBBitmap::RepSaveToFile(const char* fileName) {
  return image_ && fileName && *fileName && image_->WriteFile(fileName);
}

void TBBitmap::RepDestroyImage() {}

void TBBitmap::RepSyncHandleToDib() {}

namespace {

// A copy of dib's header and colour table (or masks) describing a top-down image of
// rows rows.
std::vector<uint8_t> BandHeader(const TDib& dib, int rows) {
  const BITMAPINFOHEADER& h = *dib.GetInfoHeader();
  size_t bytes = h.biSize;
  if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER)) bytes += 3 * sizeof(DWORD);
  bytes += (size_t)dib.NumColors() * (dib.Usage() == DIB_PAL_COLORS ? sizeof(WORD) : sizeof(RGBQUAD));
  std::vector<uint8_t> copy(bytes);
  std::memcpy(copy.data(), dib.GetInfo(), bytes);
  reinterpret_cast<BITMAPINFOHEADER*>(copy.data())->biHeight = -rows;
  reinterpret_cast<BITMAPINFOHEADER*>(copy.data())->biSizeImage = 0;
  return copy;
}

}  // namespace

void TBBitmap::RepDraw(TDC& dc, TRect& dest, TPoint& src, TSize& size, int forceBackground) {
  TDib& dib = *image_;
  if (!palette_ && dib.BitsPixel() < 24) palette_.reset(new TPalette(dib));
  if (palette_) {
    dc.SelectObject(*palette_, forceBackground != 0);
    dc.RealizePalette();
  }
  int before = dc.SetStretchBltMode(stretchMode_);
  HDC attr = dc.GetAttributeHDC();
  int attrBefore = attr != dc.GetHDC() ? ::SetStretchBltMode(attr, stretchMode_) : 0;
  // The caller counts rows from the top; a bottom-up DIB's source rectangle counts from
  // the bottom. A top-down DIB's rows are drawn as a top-down image of just the band, so
  // that no device's idea of its origin matters.
  if (dib.GetInfoHeader()->biHeight < 0 && src.y >= 0 && size.cy > 0 && src.y + size.cy <= dib.Height()) {
    std::vector<uint8_t> band = BandHeader(dib, size.cy);
    const uint32_t stride = ((uint32_t)dib.Width() * dib.BitsPixel() + 31) / 32 * 4;
    const uint8_t* bits = static_cast<const uint8_t*>(dib.GetBits()) + (size_t)stride * src.y;
    dc.StretchDIBits(dest, TRect(TPoint(src.x, 0), size), bits, *reinterpret_cast<BITMAPINFO*>(band.data()),
                     dib.Usage(), SRCCOPY);
  } else {
    TRect from(TPoint(src.x, dib.Height() - src.y - size.cy), size);
    dc.StretchDIBits(dest, from, dib, SRCCOPY);
  }
  if (before) dc.SetStretchBltMode(before);
  if (attrBefore) ::SetStretchBltMode(attr, attrBefore);
  if (palette_) dc.RestorePalette();
}

// ---- source and image ----

void TBBitmap::setSource(TBBitmapSource kind, const char* name, int32_t resourceId) {
  sourceKind_ = kind;
  sourceName_ = name ? name : "";
  resourceId_ = resourceId;
}

bool TBBitmap::ensureBitmap() {
  if (!reload_ && image_) return true;
  switch (sourceKind_) {
    case kBmpFromFile:
      loadFileBitmap(sourceName_.c_str());
      break;
    case kBmpFromResource:
      if (!sourceName_.empty()) loadResourceBitmap();
      break;
    default:  // kBmpFromDib: nothing to load from
      break;
  }
  return bitmapValid();
}

TDib* TBBitmap::getDib() { return ensureBitmap() ? image_.get() : nullptr; }

bool TBBitmap::loadFileBitmap(const char* fileName) {
  destroyImage();
  if (!fileName || !*fileName) {
    failed_ = -1;
    return false;
  }
  RepLoadFileBitmap(fileName);
  if (image_) {
    reload_ = 0;
    RepSyncHandleToDib();
  }
  return bitmapValid();
}

// The library is checked as a PE image first and then loaded as a data file only: the
// name comes from a module file or from Basic, and showing a bitmap must not run the
// library's entry point.
bool TBBitmap::loadResourceBitmap() {
  try {
    PEFile pe;
    pe.OpenReadOnly(sourceName_.c_str());
    pe.Close();
  } catch (const XException&) {
    return bitmapValid();
  }
  HMODULE library = ::LoadLibraryExA(sourceName_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!library) return bitmapValid();
  destroyImage();
  try {
    image_.reset(new TDib(library, MAKEINTRESOURCEA(uint16_t(resourceId_))));
    reload_ = failed_ = 0;
  } catch (const TXGdi&) {
    // No such bitmap resource, or a damaged one: no image.
  }
  RepSyncHandleToDib();
  ::FreeLibrary(library);
  return bitmapValid();
}

void TBBitmap::destroyImage() {
  if (image_) {
    flushCache();
    RepDestroyImage();
    image_.reset();
    building_ = false;
    reload_ = failed_ = 0;
  }
  palette_.reset();
}

void TBBitmap::CreateFromDib(TDib* dib, int adopt) {
  std::unique_ptr<TDib> given(dib);
  if (!given || !given->IsOK()) return;
  destroyImage();
  image_.reset(adopt ? given.release() : new TDib(*given));
  building_ = false;
  RepSyncHandleToDib();
  if (image_) {
    reload_ = failed_ = 0;
    sourceKind_ = kBmpFromDib;
  }
}

bool TBBitmap::SaveToFile(const char* fileName) { return image_ ? RepSaveToFile(fileName) : false; }

// ---- properties ----

long TBBitmap::pdGetWidth() const { return image_ ? image_->Width() : 0; }

long TBBitmap::pdGetHeight() const { return image_ ? image_->Height() : 0; }

long TBBitmap::pdGetDepth() const { return image_ ? image_->BitsPixel() : 0; }

long TBBitmap::pdGetNumColors() const {
  if (!image_) return 0;
  if (image_->GetInfoHeader()->biCompression == BI_BITFIELDS) return 3;
  return long(image_->NumColors());
}

long TBBitmap::pdGetCompression() const { return image_ ? long(image_->GetInfoHeader()->biCompression) : 0; }

long TBBitmap::pdGetImageSize() const { return image_ ? long(image_->SizeImage()) : 0; }

long TBBitmap::pdGetBytesPerScanline() const {
  if (!image_) return 0;
  return long(((int64_t(image_->BitsPixel()) * image_->Width() + 31) / 32) * 4);
}

long TBBitmap::pdGetMode() const {
  if (!image_) return kBmpModeNone;
  switch (image_->BitsPixel()) {
    case 16:
    case 32:
      return kBmpModeBitFields;
    case 24:
      return kBmpModeNone;
    default:
      break;
  }
  switch (image_->Usage()) {
    case DIB_PAL_COLORS:
      return kBmpModePalColors;
    case DIB_PAL_INDICES:
      return kBmpModePalIndices;
    default:
      return kBmpModeRgbTable;
  }
}

// ---- drawing ----

bool TBBitmap::draw(TDC& dc, TRect& dest, TPoint& src, TSize& size, int forceBackground) {
  if (!ensureBitmap() || dest.Width() <= 0 || dest.Height() <= 0 || size.cx <= 0 || size.cy <= 0)
    return false;
  RepDraw(dc, dest, src, size, forceBackground);
  return true;
}

bool TBBitmap::draw(TDC& dc, TRect& dest) {
  if (!ensureBitmap()) return false;
  TPoint origin(0, 0);
  TSize whole = image_->Size();
  return draw(dc, dest, origin, whole, 0);
}

bool TBBitmap::realizePalette(TDC& dc) {
  if (!palette_) return false;
  dc.SelectObject(*palette_, false);
  dc.RealizePalette();
  return true;
}

// ---- the device-bitmap cache ----

void TBBitmap::setCacheBitmap(HBITMAP bitmap) {
  if (bitmap == cache_) return;
  flushCache();
  cache_ = bitmap;
}

void TBBitmap::flushCache() {
  if (cache_) ::DeleteObject(cache_);
  cache_ = nullptr;
}

bool TBBitmap::cacheValid(int width, int height) const {
  BITMAP bm = {};
  return cache_ && ::GetObjectA(cache_, sizeof bm, &bm) && bm.bmWidth == width && bm.bmHeight == height;
}

void TBBitmap::setCached(short on) {
  if (!on) flushCache();
}
