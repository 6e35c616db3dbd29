// IWBitmap: the stream block, the copy and the text unload (the block's layout is in
// iwbitmap.h).
#include <cstring>
#include <memory>
#include <string>

#include "guiobjects1/iwbitmap.h"
#include "store/storeexcept.h"
#include "store/valstring.h"
#include "winlib/dib.h"
#include "winlib/except.h"

namespace {

[[noreturn]] void Damaged() { throw ObjectLoadFailed("Bitmap"); }

// A movable block of size bytes read from s, made into a whole DIB, or the load error.
// The size is checked against the bytes left before anything is allocated.
std::unique_ptr<TDib> ReadDib(OCLStream& s, ULONG size) {
  if (size > s.left()) Damaged();
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, size);
  void* p = block ? ::GlobalLock(block) : nullptr;
  if (!p) {
    if (block) ::GlobalFree(block);
    throw TXOutOfMemory();
  }
  try {
    s.read(p, size);
  } catch (...) {
    ::GlobalUnlock(block);
    ::GlobalFree(block);
    throw;
  }
  ::GlobalUnlock(block);
  std::unique_ptr<TDib> dib;
  try {
    dib.reset(new TDib(block, AutoDelete));
  } catch (const TXGdi&) {
    ::GlobalFree(block);
    Damaged();
  }
  // The header's own account of the block must not ask for more than was stored.
  if (IWBitmap::PackedSize(*dib) > size) Damaged();
  return dib;
}

}  // namespace

void IWBitmap::PO_Write(OCLStream& s) {
  const bool keep = persistent();
  s.write(ULONG(bitmap_.sourceKind()));
  s.write(UCHAR(bitmap_.flags()));
  s.write(ULONG(bitmap_.stretchMode()));
  s.write(keep ? bitmap_.sourceName().c_str() : "");
  s.write(keep ? ULONG(bitmap_.resourceId()) : ULONG(0));
  if (!keep || bitmap_.sourceKind() != kBmpFromDib) return;
  s.write(ULONG(kBlockMarker));
  TDib* dib = image();
  if (!dib) {
    s.write(ULONG(0));
    return;
  }
  ULONG size = PackedSize(*dib);
  s.write(size);
  s.write(dib->GetInfo(), size);
}

// Everything is read and checked before the object changes.
void IWBitmap::PO_Read(OCLStream& s, unsigned) {
  ULONG kind = 0, mode = 0, id = 0;
  UCHAR flags = 0;
  char* name = nullptr;
  s.read(&kind);
  s.read(&flags);
  s.read(&mode);
  s.read(&name);
  std::string fileName = name ? name : "";
  delete[] name;
  s.read(&id);
  if (kind < kResourceBased || kind > kMemoryBased || (flags & ~(kCacheBit | kPersistentBit))) Damaged();

  std::unique_ptr<TDib> dib;
  if (kind == kMemoryBased && (flags & kPersistentBit)) {
    ULONG marker = 0, size = 0;
    s.read(&marker);
    s.read(&size);
    if (size > 0 && marker == kBlockMarker) {
      dib = ReadDib(s, size);
    } else if (size > 0) {  // a block of another kind: passed over
      if (size > s.left()) Damaged();
      s.seekForward(size);
    }
  }

  bitmap_.destroyImage();
  bitmap_.setFlags(flags);
  bitmap_.setStretchMode(int(int32_t(mode)));
  if (dib) bitmap_.CreateFromDib(dib.release(), 1);
  bitmap_.setSource(TBBitmapSource(kind), fileName.c_str(), int32_t(id));
  // Other sources load on first need.
  bitmap_.setReload(!bitmap_.bitmapValid());
}

void IWBitmap::clone(const IInterObj& source) {
  const IWBitmap* src = dynamic_cast<const IWBitmap*>(&source);
  if (!src) return;
  const TBBitmap& from = src->bitmap_;
  bitmap_.destroyImage();
  bitmap_.setFlags(from.flags());
  bitmap_.setStretchMode(from.stretchMode());
  IWBitmap* s = const_cast<IWBitmap*>(src);
  if (from.sourceKind() == kBmpFromDib && from.bitmapValid())
    if (TDib* dib = s->bitmap_.getDib()) bitmap_.CreateFromDib(new TDib(*dib), 1);
  bitmap_.setSource(from.sourceKind(), from.sourceName().c_str(), from.resourceId());
  bitmap_.setReload(!bitmap_.bitmapValid());
}

// A memory image goes into the text-resource file being written; FileName and ResId
// then name that record. Both are set here directly: the ResId setter would drop the
// image and read it back from a file that is still being written.
short IWBitmap::imTextUnload(const char* indent, ValString* cmds) {
  static const char* const kFixed[] = {"CacheBitmap", "Persistent", "StretchBltMode", "LoadType", nullptr};
  static const char* const kFile[] = {"FileName", nullptr};
  static const char* const kSource[] = {"FileName", "ResId", nullptr};
  if (!cmds) return -1;
  InterObjRep* me = storeObj();
  if (!me) return -1;
  const char* in = indent ? indent : "";
  me->textFieldsUnload(kFixed, in, *cmds);
  if (!persistent()) return -1;
  switch (bitmap_.sourceKind()) {
    case kBmpFromResource:
      me->textFieldsUnload(kSource, in, *cmds);
      break;
    case kBmpFromFile:
      me->textFieldsUnload(kFile, in, *cmds);
      break;
    case kBmpFromDib: {
      TDib* dib = image();
      if (!dib) break;
      const char* file = StoreApplication::GetTextResourceFile();
      if (!file || !*file) break;
      int id = StoreApplication::WriteTextResource(dib->GetInfo(), long(PackedSize(*dib)), int(kResourceKind));
      if (id == -1) break;
      bitmap_.setSource(kBmpFromDib, file, int32_t(id));
      me->textFieldsUnload(kSource, in, *cmds);
      break;
    }
    default:
      break;
  }
  return -1;
}
