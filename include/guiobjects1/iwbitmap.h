// IWBitmap: the published "Bitmap" (a root class): one device-independent image kept by
// a TBBitmap, from a bitmap file, a library's bitmap resource, or memory (built row by
// row from a "BinaryFile", or taken from an "XferData"). Basic draws it into any
// published window, saves it as a .bmp file and exchanges it as a picture.
//
// The image loads on first need (drawing, SaveAs, GetPicture, a size getter), and at once
// when FileName is set on a FileBased bitmap or ResId on a ResourceBased one. ResId of a
// MemoryBased bitmap with a FileName reads the image from that text-resource file
// (record kind kResourceKind), the way a text object file brings a memory image back.
//
// Refusals: LoadType outside 1..3 is error 32712 naming "LoadType"; the scan-line
// readers before InitImage raise the store error kNotBuiltText; a text resource that
// does not hold a whole DIB raises a store error and leaves no image.
//
// Stream block (revision 1), fixed-width in both builds:
//   UCHAR  revision
//   ULONG  LoadType (1..3)
//   UCHAR  flags (bit 0 CacheBitmap, bit 1 Persistent)
//   ULONG  StretchBltMode
//   string FileName (a typed-stream string; empty when not Persistent)
//   ULONG  ResId (0 when not Persistent)
// and, for a Persistent MemoryBased bitmap:
//   ULONG  marker 99
//   ULONG  n, the packed DIB's size (0: no image)
//   n bytes, the packed DIB (header, colour table, bits)
// A block that cannot be right (a kind or flag no writer makes, a size past the end of
// the stream, a DIB that does not fit its size) fails with ObjectLoadFailed("Bitmap")
// and the object keeps what it had.
#pragma once

#include <windows.h>

#include <cstdint>

#include "guiobjects1/oviui1_api.h"
#include "owlext/bbitmap.h"
#include "winlib/geometry.h"
#include "store/poclass.h"

class TDib;
class ValString;
class ValStringRep;

class OVIUI1_API IWBitmap : public POClass<IWBitmap> {
 public:
  // "BitmapLoadType"
  enum LoadType : int32_t { kResourceBased = 1, kFileBased = 2, kMemoryBased = 3 };
  enum FlagBits : uint8_t { kCacheBit = 1, kPersistentBit = 2 };
  enum : uint32_t {
    kBlockMarker = 99,   // the stream's marker before a memory image
    kResourceKind = 99,  // the text-resource kind of a memory image
  };
  static const char* const kNotBuiltText;

  explicit IWBitmap(IUnknown* outer);
  ~IWBitmap() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();
  void PO_DeclareFields(SignatureRep& sig);
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  // Copies the source and the flags; a memory image is copied, others reload.
  void clone(const IInterObj& source) override;

  // Makes the packed DIB in the movable block hGlobal the image (taken over; freed when
  // it is not a whole DIB, and the TDib error thrown). The source kind stays.
  void makeDibFromHandle(void* hGlobal);

  // ---- methods ----
  void imInitImage(long width, long height, long depth, long ctabType, long ctabEntries, long bType,
                   long bitsToAlloc);
  long imReadCMap(InterObj* file, long startIndex, long entries, long entryBytes, long rMask, long gMask,
                  long bMask);
  long imReadBits(InterObj* file, long offset, long numBytes);
  long imReadRGBScanlines(InterObj* file, long startRow, long numRows, long bytesPerPixel, long rMask,
                          long gMask, long bMask, long scanlineByteBoundary, long originUL);
  short imTextUnload(const char* indent, ValString* cmds);
  short imSaveAs(const char* fileName);
  void imDraw(InterObj* win, float x1, float y1, float x2, float y2);
  void imDrawClip(InterObj* win, float x1, float y1, float x2, float y2, short cxo, short cyo, short cw,
                  short ch);
  void imSetPicture(InterObj* d);
  InterObjRep* imGetPicture();

  // ---- properties ----
  ValStringRep* pdGetFileName();
  void pdSetFileName(const char* name);
  long pdGetResId() { return bitmap_.resourceId(); }
  void pdSetResId(long id);
  long pdGetLoadType() { return bitmap_.sourceKind(); }
  void pdSetLoadType(long kind);
  long pdGetCacheBitmap() { return (bitmap_.flags() & kCacheBit) ? -1 : 0; }
  void pdSetCacheBitmap(long on);
  long pdGetPersistent() { return persistent() ? -1 : 0; }
  void pdSetPersistent(long on);
  long pdGetStretchBltMode() { return bitmap_.stretchMode(); }
  void pdSetStretchBltMode(long mode);
  long pdGetWidth();
  long pdGetHeight();
  long pdGetDepth();
  long pdGetNumColors();
  long pdGetImageSize();
  long pdGetStatus() { return bitmap_.failedFlag(); }
  long pdGetBytesPerScanline();
  long pdGetMode();
  long pdGetCompression();

  TBBitmap& bitmap() { return bitmap_; }
  const TBBitmap& bitmap() const { return bitmap_; }
  bool persistent() const { return (bitmap_.flags() & kPersistentBit) != 0; }
  // The packed DIB's bytes: header, colour table and bits.
  static uint32_t PackedSize(const TDib& dib);
  static IWBitmap* Native(InterObjRep* obj) { return POClass<IWBitmap>::Native(obj); }

 private:
  // The image of the moment (ensureBitmap first), or null.
  TDib* image() { return bitmap_.getDib(); }
  // The "BinaryFile" argument's open handle, or null; raises kNotBuiltText before
  // InitImage.
  HANDLE scanFile(InterObj* file);
  // Reads text resource ResId of FileName into the image (MemoryBased).
  void readTextResource();
  void setFlag(uint8_t bit, bool on);
  // Stretches the source rectangle onto (x1, y1)-(x2, y2) of a published window, in its
  // units; nothing for another object.
  void drawOn(InterObj* win, float x1, float y1, float x2, float y2, TPoint src, TSize size);

  TBBitmap bitmap_;
  InterObj made_;  // the last picture answered to Basic
};
