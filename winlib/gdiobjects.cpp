// Pens, brushes, fonts, palettes and bitmaps.
#include "winlib/gdiobjects.h"

#include <vector>

#include "winlib/dc.h"
#include "winlib/dib.h"
#include "winlib/except.h"

// Ties a GDI handle to an object that remembers whether to delete it. The derived constructors
// obtain a handle from Win32 and pass it to SetHandle, which has TXGdi::Check look at it before it
// is stored. Handles created here are owned, while the stock palette is not. The bitmap
// constructors that draw or convert borrow a device context and put its former state back.
TGdiObject::TGdiObject(HGDIOBJ handle, TAutoDelete autoDelete)
    : Handle(handle), ShouldDelete(autoDelete == AutoDelete) {
  TXGdi::Check(handle);
}

TGdiObject::~TGdiObject() {
  if (Handle && ShouldDelete) ::DeleteObject(Handle);
}

// Meant for an object that holds no handle yet: one stored earlier is replaced without being
// deleted.
void TGdiObject::SetHandle(HGDIOBJ handle, bool own) {
  TXGdi::Check(handle);
  Handle = handle;
  ShouldDelete = own;
}

TPen::TPen(TColor color, int width, int style) {
  SetHandle(::CreatePen(style, width, color.Resolved()), true);
}
TPen::TPen(const LOGPEN& logPen) { SetHandle(::CreatePenIndirect(&logPen), true); }

TBrush::TBrush(TColor color) { SetHandle(::CreateSolidBrush(color.Resolved()), true); }
TBrush::TBrush(TColor color, int hatchStyle) {
  SetHandle(::CreateHatchBrush(hatchStyle, color.Resolved()), true);
}
TBrush::TBrush(const LOGBRUSH& logBrush) { SetHandle(::CreateBrushIndirect(&logBrush), true); }

TBrush::TBrush(const TDib& dib) {
  // This call reads a packed DIB, with the pixels directly after the header and colour table. The
  // variant that takes a handle is tried only where this one is not implemented; after other
  // failures h stays null and SetHandle checks it.
  HBRUSH h = ::CreateDIBPatternBrushPt(dib.GetInfo(), dib.Usage());
  if (!h && ::GetLastError() == ERROR_CALL_NOT_IMPLEMENTED)
    h = ::CreateDIBPatternBrush(dib.GetHandle(), dib.Usage());
  SetHandle(h, true);
}

TFont::TFont(const LOGFONTA& logFont) { SetHandle(::CreateFontIndirectA(&logFont), true); }

TFont::TFont(const char* facename, int height, int width, int escapement, int orientation, int weight,
             uint8_t pitchAndFamily, uint8_t italic, uint8_t underline, uint8_t strikeout, uint8_t charSet) {
  SetHandle(
      ::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeout, charSet,
                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, pitchAndFamily, facename),
      true);
}

TPalette::TPalette(const LOGPALETTE* logPalette) { SetHandle(::CreatePalette(logPalette), true); }

TPalette::TPalette(const TDib& dib) {
  // The DIB has checked that its table fits its block. A table of palette indices holds
  // no colours to make a palette of.
  uint n = dib.Usage() == DIB_RGB_COLORS ? dib.NumColors() : 0;
  if (n == 0) {
    SetHandle(::GetStockObject(DEFAULT_PALETTE), false);  // true-colour DIB: no table
    return;
  }
  // LOGPALETTE already contains one entry, so the block has room for n + 1. CreatePalette copies
  // the entries, and the block can go when the constructor ends.
  std::vector<char> block(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = WORD(n);
  const RGBQUAD* colors = dib.GetColors();
  for (uint i = 0; i < n; ++i) {
    // RGBQUAD starts with blue and PALETTEENTRY with red, so the fields are copied one by one and
    // not as a block.
    lp->palPalEntry[i].peRed = colors[i].rgbRed;
    lp->palPalEntry[i].peGreen = colors[i].rgbGreen;
    lp->palPalEntry[i].peBlue = colors[i].rgbBlue;
    lp->palPalEntry[i].peFlags = 0;
  }
  SetHandle(::CreatePalette(lp), true);
}

uint TPalette::GetNumEntries() const {
  // For a palette GetObject writes the entry count as a WORD; n stays 0 if the call fails.
  WORD n = 0;
  ::GetObjectA(Handle, sizeof n, &n);
  return n;
}

TBitmap::TBitmap(HINSTANCE instance, const char* resId) { SetHandle(::LoadBitmapA(instance, resId), true); }

TBitmap::TBitmap(int width, int height, uint8_t planes, uint8_t bitCount, const void* bits) {
  SetHandle(::CreateBitmap(width, height, planes, bitCount, bits), true);
}

TBitmap::TBitmap(const TDC& dc, int width, int height) {
  SetHandle(::CreateCompatibleBitmap(dc, width, height), true);
}

TBitmap::TBitmap(const TDib& dib, const TPalette* palette) {
  HDC screen = ::GetDC(nullptr);
  HPALETTE old = nullptr;
  // The palette must be selected and realized before CreateDIBitmap, which matches the DIB's
  // colours through the screen DC.
  if (palette) {
    old = ::SelectPalette(screen, *palette, FALSE);
    ::RealizePalette(screen);
  }
  HBITMAP h =
      ::CreateDIBitmap(screen, dib.GetInfoHeader(), CBM_INIT, dib.GetBits(), dib.GetInfo(), dib.Usage());
  if (palette) ::SelectPalette(screen, old, FALSE);
  ::ReleaseDC(nullptr, screen);
  // The handle is checked last, so a failed conversion still restores the palette and releases the
  // screen DC.
  SetHandle(h, true);
}

TBitmap::TBitmap(HMETAFILE metafile, const TPalette* palette, const TSize& size) {
  TScreenDC screen;
  TMemoryDC mem(screen);
  HBITMAP h = ::CreateCompatibleBitmap(screen, size.cx, size.cy);
  TXGdi::Check(h);
  HGDIOBJ oldBitmap = ::SelectObject(mem, h);
  if (palette) {
    ::SelectPalette(mem, *palette, FALSE);
    ::RealizePalette(mem);
  }
  // A new bitmap has undefined contents, so it is painted white first. This happens before the
  // mapping mode changes, while the rectangle is still in pixels.
  RECT all = {0, 0, size.cx, size.cy};
  ::FillRect(mem, &all, HBRUSH(::GetStockObject(WHITE_BRUSH)));
  ::SetMapMode(mem, MM_ANISOTROPIC);
  ::SetViewportExtEx(mem, size.cx, size.cy, nullptr);
  ::PlayMetaFile(mem, metafile);
  ::SelectObject(mem, oldBitmap);
  // The caller's palette must not stay selected in the memory DC, or it could not be deleted
  // later.
  if (palette) ::SelectPalette(mem, HPALETTE(::GetStockObject(DEFAULT_PALETTE)), FALSE);
  SetHandle(h, true);
}

int TBitmap::Width() const {
  // Zeroed first, so a failed GetObject gives a width of 0; Height and BitsPixel work the same
  // way.
  BITMAP bm = {};
  ::GetObjectA(Handle, sizeof bm, &bm);
  return bm.bmWidth;
}

int TBitmap::Height() const {
  BITMAP bm = {};
  ::GetObjectA(Handle, sizeof bm, &bm);
  return bm.bmHeight;
}

int TBitmap::BitsPixel() const {
  BITMAP bm = {};
  ::GetObjectA(Handle, sizeof bm, &bm);
  return bm.bmBitsPixel;
}
