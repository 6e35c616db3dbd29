// IWBitmap: the published "Bitmap": its members, the setters, drawing, pictures and the
// scan-line readers. The stream block, the copy and the text unload are in
// iwbitmap_persist.cpp.
#include "guiobjects1/iwbitmap.h"

#include <cstring>
#include <memory>
#include <string>

#include "guiobjects1/dllinstance.h"
#include "guiobjects1/iwwindow.h"
#include "guiobjects1/iwxferdata.h"
#include "store/podefine.h"
#include "store/storeexcept.h"
#include "store/types.h"
#include "store/valstring.h"
#include "tool/ifile.h"
#include "winlib/dc.h"
#include "winlib/dib.h"
#include "winlib/except.h"

// Publishes a bitmap to Basic on top of bitmap_, which holds the image together with its source
// kind, name, resource id, flags and stretch mode. Setters change that description and those for
// the source also ask for a reload; the image is then fetched at once or when image() is next
// called. Text-resource records and transferred pictures become the image through CreateFromDib.
// For an image built row by row, imInitImage comes first and the three readers then fill it from
// an open file, with scanFile checking the state before each read. Success is reported to Basic as
// -1 and failure as 0.
const char* const IWBitmap::kNotBuiltText = "This API is illegal when bitmap is not created with InitImage.";

Faultp<InterObjRep>* IWBitmap::PO_Object = nullptr;
const POClassRow& IWBitmap::PO_Row() { return DllInstance::Row(kOviui1Bitmap); }

IWBitmap::IWBitmap(IUnknown* outer) : POClass(outer) {}

IWBitmap::~IWBitmap() = default;

void IWBitmap::PO_DeclareFields(SignatureRep& sig) {
  // The enums are ensured before the methods and properties below, whose declarations refer to
  // them by name.
  PO_EnsureEnum(*this, "BitmapLoadType", {{"ResourceBased", 1}, {"FileBased", 2}, {"MemoryBased", 3}});
  PO_EnsureEnum(*this, "StretchBltModeType",
                {{"BlackOnWhite", 1}, {"WhiteOnBlack", 2}, {"ColorOnColor", 3}, {"Halftone", 4}});
  PO_EnsureEnum(*this, "ColorTableType",
                {{"SystemPalette", 1}, {"LogicalPalette", 2}, {"RGBMask", 3}, {"TrueColor", 4}, {"None", 5}});
  // These values equal the Windows constants BI_RGB, BI_RLE8, BI_RLE4 and BI_BITFIELDS.
  PO_EnsureEnum(*this, "BmpCompressionType", {{"RGB", 0}, {"RLE8", 1}, {"RLE4", 2}, {"Bitfields", 3}});
  iFile::PO_GetObject();  // the readers' argument class must be known to the parser

  PO_Method(sig,
            "Sub InitImage(ByVal width As Long, ByVal height As Long, ByVal depth As Long,ByVal ctabType As "
            "ColorTableType, ByVal ctabEntries As Long, ByVal bType As BmpCompressionType,ByVal bitsToAlloc As "
            "Long)",
            &IWBitmap::imInitImage);
  PO_Method(sig,
            "Function ReadCMap(file as BinaryFile, ByVal startIndex as long,ByVal entries as long, ByVal "
            "entryBytes as long, ByVal rMask as long, ByVal gMask as long, ByVal bMask as long) as long",
            &IWBitmap::imReadCMap);
  PO_Method(sig, "Function ReadBits(file as BinaryFile, ByVal offset as long,ByVal numBytes as long) as long",
            &IWBitmap::imReadBits);
  PO_Method(sig,
            "Function ReadRGBScanlines(file as BinaryFile, ByVal startRow as long,ByVal numRows as long, ByVal "
            "bytesPerPixel as long, ByVal rMask as long, ByVal gMask as long,ByVal bMask as long, ByVal "
            "scanlineByteBoundary as long,ByVal originUL as long) as long",
            &IWBitmap::imReadRGBScanlines);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &IWBitmap::imTextUnload);
  PO_Method(sig, "Function SaveAs(ByVal fileName As String) As Integer", &IWBitmap::imSaveAs);
  PO_Method(sig,
            "Sub Draw(win As Window, ByVal x1 As Single, ByVal y1 As Single, ByVal x2 As Single, ByVal y2 As "
            "Single)",
            &IWBitmap::imDraw);
  PO_Method(sig,
            "Sub DrawClip(win As Window, ByVal x1 As Single, ByVal y1 As Single, ByVal x2 As Single, ByVal y2 As "
            "Single, ByVal cxo As Integer, ByVal cyo As Integer, ByVal cw As Integer, ByVal ch As Integer)",
            &IWBitmap::imDrawClip);
  PO_Method(sig, "Sub SetPicture(d as XferData)", &IWBitmap::imSetPicture);
  PO_Method(sig, "Function GetPicture() as XferData", &IWBitmap::imGetPicture);

  PO_Property(sig, "FileName", kTypeString, &IWBitmap::pdSetFileName, &IWBitmap::pdGetFileName);
  PO_Property(sig, "ResId", kTypeLong, &IWBitmap::pdSetResId, &IWBitmap::pdGetResId);
  PO_EnumProperty(sig, "LoadType", "BitmapLoadType", &IWBitmap::pdSetLoadType, &IWBitmap::pdGetLoadType);
  PO_EnumProperty(sig, "CacheBitmap", "Boolean", &IWBitmap::pdSetCacheBitmap, &IWBitmap::pdGetCacheBitmap);
  PO_EnumProperty(sig, "Persistent", "Boolean", &IWBitmap::pdSetPersistent, &IWBitmap::pdGetPersistent);
  PO_EnumProperty(sig, "StretchBltMode", "StretchBltModeType", &IWBitmap::pdSetStretchBltMode,
                  &IWBitmap::pdGetStretchBltMode);
  // From here on there are no setters: these values come from the image and its state, not from an
  // assignment.
  PO_Property(sig, "Width", kTypeLong, nullptr, &IWBitmap::pdGetWidth);
  PO_Property(sig, "Height", kTypeLong, nullptr, &IWBitmap::pdGetHeight);
  PO_Property(sig, "Depth", kTypeLong, nullptr, &IWBitmap::pdGetDepth);
  PO_Property(sig, "NumColors", kTypeLong, nullptr, &IWBitmap::pdGetNumColors);
  PO_Property(sig, "ImageSize", kTypeLong, nullptr, &IWBitmap::pdGetImageSize);
  PO_Property(sig, "Status", kTypeLong, nullptr, &IWBitmap::pdGetStatus);
  PO_Property(sig, "BytesPerScanline", kTypeLong, nullptr, &IWBitmap::pdGetBytesPerScanline);
  PO_EnumProperty(sig, "Mode", "ColorTableType", nullptr, &IWBitmap::pdGetMode);
  PO_EnumProperty(sig, "Compression", "BmpCompressionType", nullptr, &IWBitmap::pdGetCompression);
}

// ---- the image ----

uint32_t IWBitmap::PackedSize(const TDib& dib) {
  // Relies on header, colour table and bits lying in one block, in that order, because the writers
  // copy this many bytes starting at GetInfo(). With a 40-byte header, 256 colours of 4 bytes and
  // 5000 bytes of bits, the bits start at 1064 and the result is 6064.
  const char* start = reinterpret_cast<const char*>(dib.GetInfo());
  const char* bits = static_cast<const char*>(dib.GetBits());
  return uint32_t(bits - start) + dib.SizeImage();
}

void IWBitmap::makeDibFromHandle(void* hGlobal) {
  HGLOBAL block = static_cast<HGLOBAL>(hGlobal);
  // Takes the block over whatever happens: AutoDelete hands it to the DIB, and if the constructor
  // throws it is freed here. A caller must therefore not free it after an exception.
  TDib* dib = nullptr;
  try {
    dib = new TDib(block, AutoDelete);
  } catch (...) {
    ::GlobalFree(block);
    throw;
  }
  // CreateFromDib makes the source a memory image; the kind set by Basic stays.
  TBBitmapSource kind = bitmap_.sourceKind();
  std::string name = bitmap_.sourceName();
  int32_t id = bitmap_.resourceId();
  bitmap_.CreateFromDib(dib, 1);
  bitmap_.setSource(kind, name.c_str(), id);
}

// ---- setters ----

void IWBitmap::pdSetFileName(const char* name) {
  std::string given = name ? name : "";
  if (given != bitmap_.sourceName()) {
    bitmap_.setSource(bitmap_.sourceKind(), given.c_str(), bitmap_.resourceId());
    changed();
  }
  // Set even when the name is the same, so assigning it again asks for a fresh load. With another
  // source kind the name is just kept.
  bitmap_.setReload(true);
  if (bitmap_.sourceKind() == kBmpFromFile) bitmap_.ensureBitmap();
}

void IWBitmap::pdSetResId(long id) {
  if (id != bitmap_.resourceId()) {
    changed();
    bitmap_.setSource(bitmap_.sourceKind(), bitmap_.sourceName().c_str(), int32_t(id));
  }
  bitmap_.setReload(true);
  if (bitmap_.sourceKind() == kBmpFromResource) {
    // For a memory image, FileName and ResId name a text-resource record, and it is this setter
    // that reads it. FileName must therefore be assigned first, the order in which imTextUnload
    // writes them. The old image is dropped beforehand, so a record that cannot be read leaves
    // none.
    bitmap_.ensureBitmap();
  } else if (bitmap_.sourceKind() == kBmpFromDib && !bitmap_.sourceName().empty()) {
    bitmap_.destroyImage();
    readTextResource();
  }
}

// The record is checked whole (header, colour table and bits against its length) when
// the copy becomes the image: a damaged side file gives no image and a store error.
void IWBitmap::readTextResource() {
  const std::string file = bitmap_.sourceName();
  const long id = bitmap_.resourceId();
  long length = 0;
  std::unique_ptr<char[]> data(
      static_cast<char*>(StoreApplication::ReadTextResource(file.c_str(), id, length, kResourceKind)));
  auto refuse = [&]() {
    throw StoreException("Bitmap: text resource " + std::to_string(id) + " of \"" + file +
                         "\" does not hold a bitmap.");
  };
  // refuse always throws, so below this line there is data and the length is positive, which the
  // casts to size_t depend on.
  if (!data || length <= 0) refuse();
  // The record is copied into a global block because makeDibFromHandle takes over an HGLOBAL, not
  // an array from new.
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, size_t(length));
  void* p = block ? ::GlobalLock(block) : nullptr;
  if (!p) {
    if (block) ::GlobalFree(block);
    throw TXOutOfMemory();
  }
  std::memcpy(p, data.get(), size_t(length));
  ::GlobalUnlock(block);
  // Frees the first copy early, so that a large record is not held twice while the DIB is made.
  data.reset();
  try {
    // No GlobalFree is needed on failure, as makeDibFromHandle has done it. A TXGdi becomes the
    // store error that names the record; other exceptions pass through unchanged.
    makeDibFromHandle(block);
  } catch (const TXGdi&) {
    refuse();
  }
}

void IWBitmap::pdSetLoadType(long kind) {
  // This range check is also what makes the cast to TBBitmapSource below valid.
  if (kind < kResourceBased || kind > kMemoryBased) throw StoreException(kMsgInvalidArgument, "LoadType");
  if (kind == bitmap_.sourceKind()) return;
  bitmap_.setSource(TBBitmapSource(kind), bitmap_.sourceName().c_str(), bitmap_.resourceId());
  changed();
  // Nothing is loaded yet, so LoadType can be assigned before FileName and ResId, as the text
  // unload does.
  bitmap_.setReload(true);
}

void IWBitmap::setFlag(uint8_t bit, bool on) {
  uint8_t flags = on ? uint8_t(bitmap_.flags() | bit) : uint8_t(bitmap_.flags() & ~bit);
  // Assigning the value a flag already has does not mark the object as changed.
  if (flags == bitmap_.flags()) return;
  bitmap_.setFlags(flags);
  changed();
}

void IWBitmap::pdSetCacheBitmap(long on) {
  setFlag(kCacheBit, on != 0);
  // Called on every assignment, even when the flag stayed the same. The flag is what PO_Write
  // stores; Basic's True, -1, is passed on as 1.
  bitmap_.setCached(short(on != 0));
}

// Only a bitmap that is now persistent counts as changed.
void IWBitmap::pdSetPersistent(long on) {
  // setFlag is not used because it marks any real change: here turning the flag on marks the
  // object even if it was on already, and turning it off does not.
  uint8_t flags = on ? uint8_t(bitmap_.flags() | kPersistentBit) : uint8_t(bitmap_.flags() & ~kPersistentBit);
  bitmap_.setFlags(flags);
  if (on) changed();
}

void IWBitmap::pdSetStretchBltMode(long mode) {
  if (mode == bitmap_.stretchMode()) return;
  changed();
  bitmap_.setStretchMode(int(mode));
}

// ---- getters ----

ValStringRep* IWBitmap::pdGetFileName() { return new ValStringRep(bitmap_.sourceName()); }

// image() comes first in these getters because it may have to load the bitmap; without an image
// the answer is 0.
long IWBitmap::pdGetWidth() { return image() ? bitmap_.pdGetWidth() : 0; }
long IWBitmap::pdGetHeight() { return image() ? bitmap_.pdGetHeight() : 0; }
long IWBitmap::pdGetDepth() { return image() ? bitmap_.pdGetDepth() : 0; }
long IWBitmap::pdGetNumColors() { return image() ? bitmap_.pdGetNumColors() : 0; }
long IWBitmap::pdGetImageSize() { return image() ? bitmap_.pdGetImageSize() : 0; }
long IWBitmap::pdGetBytesPerScanline() { return image() ? bitmap_.pdGetBytesPerScanline() : 0; }
long IWBitmap::pdGetMode() {
  // Called for its effect alone. The mode is read even without an image, since 0 is not a member
  // of ColorTableType.
  image();
  return bitmap_.pdGetMode();
}
long IWBitmap::pdGetCompression() { return image() ? bitmap_.pdGetCompression() : 0; }

// ---- building row by row ----

void IWBitmap::imInitImage(long width, long height, long depth, long ctabType, long ctabEntries, long bType,
                           long bitsToAlloc) {
  // If initImage throws, changed() is not reached and the object is not marked.
  bitmap_.initImage(width, height, depth, ctabType, ctabEntries, bType, bitsToAlloc);
  changed();
}

HANDLE IWBitmap::scanFile(InterObj* file) {
  // The state is tested before the file, so calling a reader too early is an error even with a bad
  // file argument, while a missing, foreign or closed file just makes the reader return 0.
  if (!bitmap_.underConstruction()) throw StoreException(std::string(kNotBuiltText));
  InterObjRep* obj = file ? file->get() : nullptr;
  // The object is asked for its class before its data pointer is cast, so an object of another
  // class ends as null.
  iFile* f = obj && obj->canBeTreatedAs(iFile::PO_GetObject()) ? dynamic_cast<iFile*>(obj->ROCDataPtr(0)) : nullptr;
  if (!f || !f->pdGetIsOpen()) return nullptr;
  return f->pdGetHandle();
}

long IWBitmap::imReadCMap(InterObj* file, long startIndex, long entries, long entryBytes, long rMask, long gMask,
                          long bMask) {
  HANDLE h = scanFile(file);
  if (!h) return 0;
  // Basic's Long is signed: a mask of &HFF000000 arrives as -16777216, and the cast restores its
  // bit pattern.
  return bitmap_.readCMap(h, startIndex, entries, entryBytes, uint32_t(rMask), uint32_t(gMask), uint32_t(bMask))
             ? -1
             : 0;
}

long IWBitmap::imReadBits(InterObj* file, long offset, long numBytes) {
  HANDLE h = scanFile(file);
  if (!h) return 0;
  return bitmap_.readBits(h, offset, numBytes) ? -1 : 0;
}

long IWBitmap::imReadRGBScanlines(InterObj* file, long startRow, long numRows, long bytesPerPixel, long rMask,
                                  long gMask, long bMask, long scanlineByteBoundary, long originUL) {
  HANDLE h = scanFile(file);
  if (!h) return 0;
  // Any non-zero originUL counts as 1, so Basic's True, -1, works as well.
  return bitmap_.readRGBScanlines(h, startRow, numRows, bytesPerPixel, uint32_t(rMask), uint32_t(gMask),
                                  uint32_t(bMask), scanlineByteBoundary, originUL ? 1 : 0)
             ? -1
             : 0;
}

// ---- saving and drawing ----

short IWBitmap::imSaveAs(const char* fileName) {
  if (!image()) return 0;
  return bitmap_.SaveToFile(fileName) ? -1 : 0;
}

void IWBitmap::imDraw(InterObj* win, float x1, float y1, float x2, float y2) {
  if (!image()) return;
  // The whole bitmap is the source, so its size is read after image() has had the chance to load
  // it.
  drawOn(win, x1, y1, x2, y2, TPoint(0, 0), TSize(bitmap_.pdGetWidth(), bitmap_.pdGetHeight()));
}

void IWBitmap::imDrawClip(InterObj* win, float x1, float y1, float x2, float y2, short cxo, short cyo, short cw,
                          short ch) {
  // The clip values are passed on unscaled, while the four coordinates are in the window's units
  // and drawOn converts them.
  drawOn(win, x1, y1, x2, y2, TPoint(cxo, cyo), TSize(cw, ch));
}

void IWBitmap::drawOn(InterObj* win, float x1, float y1, float x2, float y2, TPoint src, TSize size) {
  IWWindow* w = win ? IWWindow::Native(win->get()) : nullptr;
  if (!w) return;
  TPoint from, to;
  w->Units2Pixels(x1, y1, from);
  // The second point is converted as a corner, not as a width and height, so the picture is
  // stretched between the two points.
  w->Units2Pixels(x2, y2, to);
  TWindow* target = w->WindowPart();  // a form's client window
  // The handle is also checked with the system, as a stored one can outlive its window.
  if (!target || !target->HWindow || !::IsWindow(target->HWindow)) return;
  TClientDC dc(target->HWindow);
  TRect dest(from.x, from.y, to.x, to.y);
  bitmap_.draw(dc, dest, src, size, 0);
}

// ---- pictures ----

InterObjRep* IWBitmap::imGetPicture() {
  TDib* dib = image();
  if (!dib) return nullptr;
  made_ = IWXferData::MakePicture(*dib);
  return made_.get();
}

void IWBitmap::imSetPicture(InterObj* d) {
  // A null argument clears the image, whereas transfer data without a DIB leaves the present one
  // in place.
  if (!d || !d->get()) {
    bitmap_.destroyImage();
    return;
  }
  IWXferData* x = IWXferData::Native(d->get());
  if (!x) return;
  STGMEDIUM medium = {};
  TDib* dib = x->GetDib(medium);
  if (!dib) {
    // GetDib can fail after the medium was filled, and what it holds must still be released.
    if (medium.tymed != TYMED_NULL) ::ReleaseStgMedium(&medium);
    return;
  }
  // Without a release owner the DIB holds the handle itself (the medium was emptied);
  // with one it only reads it, so a copy is kept and the medium given back.
  bool adopt = medium.tymed == TYMED_NULL;
  changed();
  bitmap_.CreateFromDib(dib, adopt ? 1 : 0);
  // Released after CreateFromDib, not before, because the DIB reads the medium's memory while it
  // is being copied.
  if (!adopt) ::ReleaseStgMedium(&medium);
}
