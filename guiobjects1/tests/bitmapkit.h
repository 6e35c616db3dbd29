// What the "Bitmap" tests share: named objects of any published class in the test
// module, DIBs of known pixels, stream blocks in memory.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "guiobjects1/iwbitmap.h"
#include "iwwindow_kit.h"
#include "tool/ifile.h"
#include "winlib/dib.h"

namespace bitmapkit {

using namespace windowkit;

// A named object of class cls in the test module (kept for the process); the name gets a
// number of its own.
inline InterObjRep* NewObject(const char* cls, const char* stem, std::string* name = nullptr) {
  WindowPrototype();
  if (std::string(cls) == "BinaryFile") iFile::PO_GetObject();
  static int n = 0;
  std::string unique = std::string(stem) + std::to_string(++n);
  InterObjRep* proto = ObjectStore::find(cls);
  EXPECT_NE(nullptr, proto) << cls;
  if (!proto) return nullptr;
  OpenModuleResource open(TestModule());
  static std::vector<Faultp<InterObjRep>>* kept = new std::vector<Faultp<InterObjRep>>;
  PrimInterObj o(proto, unique.c_str(), 0);
  kept->push_back(o);
  if (name) *name = unique;
  return o.get();
}

inline IWBitmap* NewBitmap(const char* stem, std::string* name = nullptr) {
  return IWBitmap::Native(NewObject("Bitmap", stem, name));
}

// A packed 24-bit DIB of w x h whose pixel (x, y), y from the top, is colour(x, y).
inline HGLOBAL MakeDib(int w, int h, std::function<COLORREF(int, int)> colour) {
  const int stride = (w * 3 + 3) / 4 * 4;
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + size_t(stride) * h);
  auto* base = static_cast<uint8_t*>(GlobalLock(g));
  BITMAPINFOHEADER hdr = {sizeof hdr, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(base, &hdr, sizeof hdr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = colour(x, y);
      uint8_t* p = base + sizeof hdr + size_t(h - 1 - y) * stride + size_t(x) * 3;
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
  GlobalUnlock(g);
  return g;
}

// The packed bytes of a DIB.
inline Bytes Packed(const TDib& dib) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(dib.GetInfo());
  return Bytes(p, p + IWBitmap::PackedSize(dib));
}

// Gives b the image (a memory image).
inline void Give(IWBitmap* b, HGLOBAL packed) { b->bitmap().CreateFromDib(new TDib(packed, AutoDelete), 1); }

inline Bytes SaveBytes(IInterObj& o) { return SaveBlock(o); }

// Loads b; answers where the load left the stream. The store's error passes through.
inline ULONG LoadBytes(IInterObj& o, const Bytes& b) { return LoadBlock(o, b); }

inline std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

inline std::string TempFile(const char* stem) {
  char dir[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, dir);
  static int n = 0;
  return std::string(dir) + "bitmap_" + std::to_string(GetCurrentProcessId()) + "_" + stem +
         std::to_string(++n);
}

}  // namespace bitmapkit
