// iPrinter: windows and pictures copied onto the page, and the page so far as a picture
// or on the clipboard.
#include <memory>
#include <string>

#include "drawsupport.h"
#include "guiobjects1/iprinter.h"
#include "guiobjects1/iwform.h"
#include "guiobjects1/iwwindow.h"
#include "guiobjects1/iwxferdata.h"
#include "store/storeexcept.h"
#include "winlib/dc.h"
#include "winlib/dib.h"
#include "winlib/except.h"

namespace {

// The published window behind a Basic argument, with a window handle, or null.
HWND HandleOf(IWWindow* w) { return w && w->HWindow ? w->HWindow : nullptr; }

}  // namespace

// ---- windows ----

void iPrinter::printWindowAt(HWND window, bool whole) {
  // The window is captured before getDC is called, so one that yields no snapshot leaves the
  // page's context unasked for.
  WindowSnapshot shot(window, whole);
  if (!shot.Ready()) return;
  TDC* dc = getDC();
  if (!dc) return;
  TPoint at;
  DrawUnits2Pixels(CurrentX, CurrentY, at);
  // A window prints at its size on the screen, in inches: the page's logical units are
  // the screen's pixels. Multiplied first: 96 / 300 alone is 0 in integers.
  const TSize page = PagePixels();
  const int screenDpi = [] {
    HDC screen = ::GetDC(nullptr);
    const int v = ::GetDeviceCaps(screen, LOGPIXELSX);
    ::ReleaseDC(nullptr, screen);
    return v;
  }();
  const int pageDpi = dc->GetDeviceCaps(LOGPIXELSX);
  if (screenDpi <= 0 || pageDpi <= 0 || page.cx <= 0 || page.cy <= 0) return;
  // The page's extent in screen pixels. A page 2400 pixels wide at 300 dpi gives 2400 * 96 / 300 =
  // 768 on a 96 dpi screen, so a window 96 pixels wide covers 300 page pixels, one inch on both.
  // The long long keeps the product from overflowing.
  const SIZE extent = {(LONG)((long long)page.cx * screenDpi / pageDpi),
                       (LONG)((long long)page.cy * screenDpi / pageDpi)};
  if (extent.cx <= 0 || extent.cy <= 0) return;
  // The mode comes first, because GDI ignores extents set under a fixed mode such as MM_TEXT. In
  // the isotropic mode the window extent must also precede the viewport extent, which GDI adjusts
  // to keep both axes at one scale.
  const int oldMode = ::SetMapMode(*dc, MM_ISOTROPIC);
  SIZE oldWindow, oldViewport;
  ::SetWindowExtEx(*dc, extent.cx, extent.cy, &oldWindow);
  ::SetViewportExtEx(*dc, page.cx, page.cy, &oldViewport);
  // The position was worked out in device pixels, but StretchDIBits now takes logical units, so it
  // is converted under the new mapping.
  POINT p = {at.x, at.y};
  ::DPtoLP(*dc, &p, 1);
  ::StretchDIBits(*dc, p.x, p.y, shot.width, shot.height, 0, 0, shot.width, shot.height, shot.bits.data(),
                  &shot.info, DIB_RGB_COLORS, SRCCOPY);
  ::SetViewportExtEx(*dc, oldViewport.cx, oldViewport.cy, nullptr);
  ::SetWindowExtEx(*dc, oldWindow.cx, oldWindow.cy, nullptr);
  ::SetMapMode(*dc, oldMode);
}

void iPrinter::imPrintForm(InterObj* f) {
  if (!f || !f->get()) return;
  if (HWND h = HandleOf(IWForm::Native(f->get()))) printWindowAt(h, true);
}

void iPrinter::imPrintWindow(InterObj* w) {
  if (!w || !w->get()) return;
  if (HWND h = HandleOf(IWWindow::Native(w->get()))) printWindowAt(h, false);
}

// ---- pictures onto the page ----

void iPrinter::playPicture(InterObj* xf, const RECT& r) {
  IWXferData* data = xf && xf->get() ? IWXferData::Native(xf->get()) : nullptr;
  IDataObject* source = data ? data->GetDataObject() : nullptr;
  if (!source) return;
  // Nothing but an enhanced metafile is asked for. A source that cannot supply one fails GetData,
  // and the page stays as it was.
  FORMATETC format = {CF_ENHMETAFILE, nullptr, DVASPECT_CONTENT, -1, TYMED_ENHMF};
  STGMEDIUM medium = {};
  if (FAILED(source->GetData(&format, &medium))) return;
  // The release below stands outside both tests, so a medium once obtained is given back even when
  // there is no context to play it on.
  if (medium.tymed == TYMED_ENHMF && medium.hEnhMetaFile)
    if (TDC* dc = getDC()) {
      ::PlayEnhMetaFile(*dc, medium.hEnhMetaFile, &r);
      configureDC();  // the surface's pen, brush and mode as before
    }
  ::ReleaseStgMedium(&medium);
}

void iPrinter::imPrintPicture(InterObj* xf) {
  const TSize page = PagePixels();
  // Playing fits the picture to this rectangle, so it fills the page whatever its own proportions.
  RECT r = {0, 0, page.cx, page.cy};
  playPicture(xf, r);
}

void iPrinter::imPrintSizedPicture(InterObj* xf, float w, float h) {
  TPoint at;
  DrawUnits2Pixels(CurrentX, CurrentY, at);
  TSize size;
  DrawUnits2PixelSize(w, h, size);
  RECT r = {at.x, at.y, at.x + size.cx, at.y + size.cy};
  playPicture(xf, r);
}

// ---- the page as a picture ----

InterObjRep* iPrinter::imGetPicture() {
  HENHMETAFILE mf = RePlay();
  if (!mf) return nullptr;
  // The caller gets a bare pointer out of made_. imGetSizedPicture assigns the same member, so the
  // two methods share one holder.
  made_ = IWXferData::MakePicture(mf);
  DeleteMetafile(mf);  // the picture keeps its own copy
  return made_.get();
}

InterObjRep* iPrinter::imGetSizedPicture(long w, long h) {
  if (w < 1 || w > kMaxPictureSide) throw StoreException(kMsgInvalidArgument, "x1");
  if (h < 1 || h > kMaxPictureSide) throw StoreException(kMsgInvalidArgument, "y1");
  TMemoryDC memory;
  HDC screen = ::GetDC(nullptr);
  // Made to match the screen, not the memory context: a new memory context holds a monochrome
  // bitmap, and a match for that would lose the colours.
  HBITMAP handle = ::CreateCompatibleBitmap(screen, (int)w, (int)h);
  HPALETTE palette = SystemPaletteCopy(screen);
  ::ReleaseDC(nullptr, screen);
  if (!handle) throw StoreException("GetSizedPicture: the picture could not be made.");
  TBitmap picture(handle, AutoDelete);
  memory.SelectObject(picture);
  if (palette) {
    ::SelectPalette(memory, palette, FALSE);
    ::RealizePalette(memory);
  }
  ::SelectObject(memory, ::GetStockObject(WHITE_BRUSH));
  ::PatBlt(memory, 0, 0, (int)w, (int)h, PATCOPY);
  Play(memory, TSize((int)w, (int)h));
  // The bitmap leaves the memory context before the DIB is made from it, since GDI wants a bitmap
  // unselected when its bits are read.
  memory.RestoreBitmap();
  std::unique_ptr<TDib> dib;
  // A TXGdi is held back here so that the palette is still freed below; the empty dib then raises
  // the StoreException.
  try {
    // NoAutoDelete leaves the palette to the DeleteObject below, and the wrapper is gone by then
    // because its scope ends with the try block.
    std::unique_ptr<TPalette> system(palette ? new TPalette(palette, NoAutoDelete) : nullptr);
    dib.reset(new TDib(picture, system.get()));
  } catch (const TXGdi&) {
  }
  // The stock palette takes its place first, as a palette should not be deleted while a context
  // has it selected.
  if (palette) {
    ::SelectPalette(memory, (HPALETTE)::GetStockObject(DEFAULT_PALETTE), FALSE);
    ::DeleteObject(palette);
  }
  if (!dib) throw StoreException("GetSizedPicture: the picture could not be made.");
  made_ = IWXferData::MakePicture(*dib);
  return made_.get();
}

void iPrinter::imPostClip() {
  HENHMETAFILE mf = RePlay();
  if (!mf) return;
  // The clipboard owns what it is given: a copy goes there, the recording's own is
  // deleted as every other.
  HENHMETAFILE copy = ::CopyEnhMetaFileA(mf, nullptr);
  DeleteMetafile(mf);
  if (!copy) throw StoreException("PostClip: the picture could not be copied.");
  if (!::OpenClipboard(nullptr)) {
    ::DeleteEnhMetaFile(copy);
    throw StoreException("PostClip: the clipboard is in use.");
  }
  ::EmptyClipboard();
  // From a successful call on, the copy belongs to the system and must not be deleted here. The
  // clipboard is closed before the result is tested, so a refusal does not keep it locked to other
  // programs.
  const bool placed = ::SetClipboardData(CF_ENHMETAFILE, copy) != nullptr;
  ::CloseClipboard();
  if (!placed) {
    ::DeleteEnhMetaFile(copy);
    throw StoreException("PostClip: the clipboard refused the picture.");
  }
}
