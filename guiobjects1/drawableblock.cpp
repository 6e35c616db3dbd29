// DrawableBlock: the surface's part of a block, checked on a scratch surface first.
#include "guiobjects1/drawableblock.h"

#include <objbase.h>

namespace {

// A surface that only reads: it draws nowhere.
class ScratchSurface : public TDrawable {
 public:
  void DrawUnits2Pixels(float x, float y, TPoint& out) override { out = TPoint((int)x, (int)y); }
};

// The bytes as a stream of their own, read from the start.
void ReadInto(TDrawable& surface, const std::vector<unsigned char>& bytes, const char* owner) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) || !stream)
    throw OCLStreamException("DrawableBlock", E_OUTOFMEMORY);
  ULONG n = 0;
  stream->Write(bytes.data(), (ULONG)bytes.size(), &n);
  LARGE_INTEGER zero = {};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  try {
    OCLStream s(stream);
    surface.read(s, owner);
  } catch (...) {
    stream->Release();
    throw;
  }
  stream->Release();
}

}  // namespace

void DrawableBlock::read(OCLStream& s, const char* owner) {
  std::vector<unsigned char> bytes(TDrawable::kStreamBytes);
  s.read(bytes.data(), (ULONG)bytes.size());
  ScratchSurface scratch;
  ReadInto(scratch, bytes, owner);
  bytes_.swap(bytes);
}

void DrawableBlock::applyTo(TDrawable& surface, const char* owner) const { ReadInto(surface, bytes_, owner); }
