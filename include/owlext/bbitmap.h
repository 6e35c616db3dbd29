// TBBitmap: one device-independent bitmap (a TDib) and where it comes from: a bitmap
// file, a bitmap resource of a library, or a DIB handed over or built here. The image is
// loaded on first use (ensureBitmap) and drawn stretched with its own palette. initImage
// builds an empty DIB of a given format, which the scan-line readers then fill from an
// open file. The published "Bitmap", the image view and the button gadgets' glyphs stand
// on it; the five Rep* operations are the derived classes' hooks, in this slot order.
//
// Everything read here comes from outside (files, libraries, Basic's numbers), so every
// write is bounded by the DIB's real pixel area and every size is computed in 64 bits.
// Refusals of initImage's format go through OwlExtRaise as kOwlExtMessage (an XException
// with the message; the store's error once a publishing library installs its raiser).
// A library named as a resource source is loaded as a data file: none of its code runs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "owlext/ovgui2_api.h"
#include "winlib/geometry.h"

class TDC;
class TDib;
class TPalette;

// Where the image comes from.
enum TBBitmapSource : int32_t {
  kBmpFromResource = 1,  // a bitmap resource of a library (source name, resource id)
  kBmpFromFile = 2,      // a .bmp file (source name); the default
  kBmpFromDib = 3,       // handed over (CreateFromDib) or built (initImage)
};

// Colour-map modes: what Mode reports and initImage's colour-table type takes.
enum TBBitmapMode : int {
  kBmpModePalIndices = 1,  // palette indices, no colour table
  kBmpModePalColors = 2,   // 16-bit palette indices in the table, filled 0, 1, 2 ...
  kBmpModeBitFields = 3,   // three colour masks (16- and 32-bit data)
  kBmpModeRgbTable = 4,    // RGB entries
  kBmpModeNone = 5,        // no table (24-bit data, and no image)
};

class OVGUI2_API TBBitmap {
 public:
  enum : uint32_t {
    kMaxImageBytes = 256u << 20,  // the largest pixel area initImage makes
    kMaxColors = 256,             // the largest colour table below 16 bits
  };

  TBBitmap();
  TBBitmap(const TBBitmap&) = delete;
  TBBitmap& operator=(const TBBitmap&) = delete;

  // The derived classes' hooks, in slot order.
  // Reads the named bitmap file into the image; no image when it cannot be read.
  virtual void RepLoadFileBitmap(const char* fileName);
  // Writes the image as a bitmap file; false when it cannot be written.
  virtual bool RepSaveToFile(const char* fileName);
  virtual void RepDestroyImage();     // before the image goes; nothing here
  virtual void RepSyncHandleToDib();  // after every change of the image; nothing here
  // The drawing step: palette (below 24 bits, as background when forceBackground),
  // stretch mode, then the source rectangle at (src.x, src.y) of size, counted from the
  // top of the image, stretched into dest; the stretch mode is put back.
  virtual void RepDraw(TDC& dc, TRect& dest, TPoint& src, TSize& size, int forceBackground);
  virtual ~TBBitmap();

  // The source (set by the published object).
  void setSource(TBBitmapSource kind, const char* name, int32_t resourceId = -1);
  TBBitmapSource sourceKind() const { return TBBitmapSource(sourceKind_); }
  const std::string& sourceName() const { return sourceName_; }
  int32_t resourceId() const { return resourceId_; }
  void setReload(bool on) { reload_ = on ? 1 : 0; }
  int32_t reloadFlag() const { return reload_; }
  int32_t failedFlag() const { return failed_; }  // -1 after a file load without a name
  uint8_t flags() const { return flags_; }
  void setFlags(uint8_t flags) { flags_ = flags; }
  int stretchMode() const { return stretchMode_; }
  void setStretchMode(int mode) { stretchMode_ = mode; }

  // The image.
  bool bitmapValid() const { return image_ != nullptr; }
  // Whether the image is the one initImage made (the scan-line readers fill only that).
  bool underConstruction() const { return building_ && image_ != nullptr; }
  // Loads by source kind when the reload flag is set or no image is held; answers
  // bitmapValid.
  bool ensureBitmap();
  TDib* getDib();  // ensureBitmap, then the image (null without one)
  void destroyImage();
  // Takes dib (with its header) as the image: the pointer itself when adopt, else a
  // copy and dib is deleted. Either way the caller gives dib up. The source becomes
  // kBmpFromDib.
  void CreateFromDib(TDib* dib, int adopt);
  bool SaveToFile(const char* fileName);  // RepSaveToFile's answer; false without an image

  // An empty DIB of the given format becomes the image and the image under
  // construction. colorTableType is a TBBitmapMode; numColors 0 means the depth's full
  // table (3 masks for 16/32 bits); imageSize is the pixel area of RLE data and, for
  // RGB and bit-field data, 0 or exactly height x bytes per scan line. Refused formats
  // raise kOwlExtMessage with their message; memory that cannot be had, TXOutOfMemory.
  void initImage(long width, long height, long depth, long colorTableType, long numColors, long compression,
                 long imageSize);

  // The readers fill the image under construction from an open file (a Win32 handle,
  // read from its current position). Each answers false, with the pixels unchanged where
  // it can know before reading, when the request does not fit the image or the file is
  // short.
  // count entries of bytesPerEntry (1-4) bytes, the first byte most significant, split by
  // the masks into the table from start on; entries beyond the table are read and dropped.
  bool readCMap(HANDLE file, long start, long count, long bytesPerEntry, uint32_t redMask, uint32_t greenMask,
                uint32_t blueMask);
  // count bytes into the pixels at offset; offset + count must lie in the pixel area.
  bool readBits(HANDLE file, long offset, long count);
  // rowCount rows of another layout, the first being image row startRow (1-based): file
  // row i lands in DIB row height - i when flip, else i - 1 (DIB rows count from the
  // bottom). A file row is width x bytesPerPixel bytes padded to rowAlign bytes; each
  // pixel is bytesPerPixel bytes, the first most significant, split by the masks (a mask
  // of 0 gives 0). 24-bit DIBs get blue, green, red; 16- and 32-bit DIBs the components
  // moved into place by their own masks. Nothing is read for depths 1, 4 and 8.
  bool readRGBScanlines(HANDLE file, long startRow, long rowCount, long bytesPerPixel, uint32_t redMask,
                        uint32_t greenMask, uint32_t blueMask, long rowAlign, int flip);

  // Properties of the image, 0 without one.
  long pdGetWidth() const;
  long pdGetHeight() const;
  long pdGetDepth() const;
  long pdGetNumColors() const;  // the table's entries; 3 (the masks) for bit-field data
  long pdGetCompression() const;
  long pdGetImageSize() const;
  long pdGetBytesPerScanline() const;
  long pdGetMode() const;  // a TBBitmapMode

  // Drawing: only when ensureBitmap succeeds and dest and size are not empty; answers
  // whether anything was drawn.
  bool draw(TDC& dc, TRect& dest, TPoint& src, TSize& size, int forceBackground = 0);
  bool draw(TDC& dc, TRect& dest);  // the whole image
  bool realizePalette(TDC& dc);     // as foreground; false without a palette

  // The device bitmap a derived class may keep of the drawn image (owned here).
  void setCacheBitmap(HBITMAP bitmap);
  HBITMAP cacheBitmap() const { return cache_; }
  void flushCache();
  bool cacheValid(int width, int height) const;
  void setCached(short on);  // off flushes the cache

 protected:
  TPalette* palette() const { return palette_.get(); }

 private:
  bool loadFileBitmap(const char* fileName);
  bool loadResourceBitmap();
  void dropImage();  // the image and its palette, without the hooks
  TDib* building() const { return building_ ? image_.get() : nullptr; }

  uint8_t flags_ = 2;
  std::string sourceName_;
  int32_t resourceId_ = -1;
  int32_t sourceKind_ = kBmpFromFile;
  int stretchMode_ = COLORONCOLOR;
  HBITMAP cache_ = nullptr;
  int32_t reload_ = 0;
  int32_t failed_ = 0;
  std::unique_ptr<TPalette> palette_;
  std::unique_ptr<TDib> image_;
  bool building_ = false;  // the image is the one initImage made
};
