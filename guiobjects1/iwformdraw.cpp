// IWForm: the drawing surface on the client window, palette messages, PrintForm and the
// form editor's edit mode with its marks on the sizing frame.
#include <algorithm>
#include <string>
#include <vector>

#include "drawsupport.h"
#include "guiobjects1/dllinstance.h"
#include "guiobjects1/formclient.h"
#include "guiobjects1/iwform.h"
#include "store/field_comp.h"
#include "store/storeexcept.h"
#include "winlib/dc.h"
#include "winlib/printer.h"
#include "winlib/printout.h"

// ---- the drawing surface ----

TDC* IWForm::getDC() {
  // A missing client object is a broken form and asserts. A client without a window yet is an
  // ordinary state and yields null, so callers must test the result.
  if (!ClientWnd) utilsAssert("ClientWnd", __FILE__, __LINE__);
  if (!ClientWnd->HWindow) return nullptr;
  if (!CachedDC) {
    // The context is made once and kept. configureDC runs only here, so a later call refreshes
    // nothing but the background colour.
    SetCachedDC(new TClientDC(ClientWnd->HWindow));
    configureDC();
  } else {
    // BackColor may have changed since (the window layer's setter does not tell).
    CachedDC->SetBkColor(TColor((COLORREF)getBkColor()));
  }
  return CachedDC;
}

// The value 0xFFFFFFFF means that no colour of its own is set. The form then takes the system's
// button face colour, read afresh on each call.
uint32_t IWForm::getBkColor() {
  if (BkgndColor.GetValue() == 0xFFFFFFFFu) return ::GetSysColor(COLOR_BTNFACE);
  return BkgndColor.Resolved();
}

// The change is recorded in any case. The repaint leaves the old background standing, unlike
// drawableCls, which has it erased.
void IWForm::drawableChanged(int repaint) {
  changed();
  if (repaint && HWindow) InvalidateAll(false);
}

void IWForm::drawableCls() {
  if (HWindow) InvalidateAll(true);
}

void IWForm::InvalidateAll(bool erase) {
  TFormClient* client = Client();
  if (!client) utilsAssert("client", __FILE__, __LINE__);
  client->InvalidateAll(erase);
}

// ---- the poly methods ----

void IWForm::drawPolyArrays(PolyKind kind, const NativeArray* x, const NativeArray* y, long count) {
  DrawPolyArrays(*this, kind, x, y, count);
}

void IWForm::imPolylineArgs(const NativeArray* x, const NativeArray* y, long count) {
  drawPolyArrays(kPolyline, x, y, count);
}

void IWForm::imPolygonArgs(const NativeArray* x, const NativeArray* y, long count) {
  drawPolyArrays(kPolygon, x, y, count);
}

void IWForm::imPolyBezierArgs(const NativeArray* x, const NativeArray* y, long count) {
  drawPolyArrays(kPolyBezier, x, y, count);
}

// ---- palette ----

namespace {

// Lists the direct children before anything is sent to them. A child that restacks or destroys
// windows in answer to a message would otherwise upset a walk along the sibling chain.
std::vector<HWND> ChildHandles(TWindow* parent) {
  std::vector<HWND> out;
  if (!parent || !parent->HWindow) return out;
  for (HWND h = ::GetWindow(parent->HWindow, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) out.push_back(h);
  return out;
}

}  // namespace

// Windows sends the palette messages to top-level windows, so the controls learn of them only
// through this relay. The handle of the window that caused the change goes along, so that a child
// can recognise itself.
LRESULT IWForm::EvPaletteChanged(WPARAM changer, LPARAM) {
  for (HWND h : ChildHandles(ClientWnd)) ::SendMessageA(h, WM_PALETTECHANGED, changer, 0);
  return 0;
}

LRESULT IWForm::EvQueryNewPalette(WPARAM, LPARAM) {
  // The first child that answers 1 ends the round, and the children after it are not asked.
  for (HWND h : ChildHandles(ClientWnd))
    if (::SendMessageA(h, WM_QUERYNEWPALETTE, 0, 0) == 1) return TRUE;
  return FALSE;
}

// ---- PrintForm ----

namespace {

// A snapshot of a window (frame included) taken when the printout is made, printed on
// one page at the share of the page that the window has of the screen.
class FormPrintout : public TPrintout {
 public:
  FormPrintout(const char* title, HWND window) : TPrintout(title), shot_(window, true) {
    SetBanding(true);
    width_ = shot_.width;
    height_ = shot_.height;
  }

  bool Ready() const { return shot_.Ready(); }

  void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) override {
    minPage = maxPage = selFromPage = selToPage = 0;
  }
  // The page range above is all zeros, so this test alone ends the job after one page.
  bool HasPage(int page) override { return page == 1; }

  // Runs once for each band and draws just the part of the snapshot that falls into it. All
  // mapping settings are put back at the end, also when the band misses the page.
  void PrintPage(int, TRect& band, uint) override {
    HDC dc = GetPrintDC() ? GetPrintDC()->GetHDC() : nullptr;
    if (!dc || !shot_.Ready()) return;
    HDC screen = ::GetDC(nullptr);
    const SIZE screenSize = {::GetDeviceCaps(screen, HORZRES), ::GetDeviceCaps(screen, VERTRES)};
    ::ReleaseDC(nullptr, screen);
    // One logical unit becomes one screen pixel, with equal scale both ways. With a screen of 1000
    // x 800 and a page of 2000 x 3200 dots the scale is 2, so a form 500 pixels wide prints 1000
    // dots wide, half the page. The window extent must be set before the viewport extent in this
    // mode.
    const int oldMode = ::SetMapMode(dc, MM_ISOTROPIC);
    SIZE oldWindow, oldViewport;
    ::SetWindowExtEx(dc, screenSize.cx, screenSize.cy, &oldWindow);
    ::SetViewportExtEx(dc, GetPageSize().cx, GetPageSize().cy, &oldViewport);
    // The band in logical units, clipped to the page.
    RECT page = {0, 0, GetPageSize().cx, GetPageSize().cy};
    RECT b = {band.left, band.top, band.right, band.bottom};
    RECT clip;
    if (::IntersectRect(&clip, &b, &page)) {
      POINT corners[2] = {{clip.left, clip.top}, {clip.right, clip.bottom}};
      ::DPtoLP(dc, corners, 2);
      // The extra pixel at the right and bottom covers what rounding in the conversion may cut off
      // between two bands. The limits keep the part inside the picture.
      RECT part = {std::max(0L, (long)corners[0].x), std::max(0L, (long)corners[0].y),
                   std::min((long)width_, (long)corners[1].x + 1),
                   std::min((long)height_, (long)corners[1].y + 1)};
      if (part.right > part.left && part.bottom > part.top) {
        // Source and target have the same size, so the mapping mode does all the scaling. In a
        // picture 300 high, rows 100 to 150 are read from source row 300 - 150 = 150, 50 rows
        // high.
        const int w = part.right - part.left, h = part.bottom - part.top;
        // Source rows count from the bottom of a bottom-up DIB.
        ::StretchDIBits(dc, part.left, part.top, w, h, part.left, height_ - part.bottom, w, h,
                        shot_.bits.data(), &shot_.info, DIB_RGB_COLORS, SRCCOPY);
      }
    }
    ::SetViewportExtEx(dc, oldViewport.cx, oldViewport.cy, nullptr);
    ::SetWindowExtEx(dc, oldWindow.cx, oldWindow.cy, nullptr);
    ::SetMapMode(dc, oldMode);
  }

 private:
  WindowSnapshot shot_;
  int width_ = 0, height_ = 0;
};

}  // namespace

// An empty caption counts as none. The object's name comes next, then the fixed word.
std::string IWForm::PrintJobTitle() {
  if (Title && *Title) return Title;
  InterObjRep* me = storeObj();
  return me && me->hasName() ? std::string(me->name()) : std::string("Form");
}

void IWForm::imPrintForm() {
  if (!ClientWnd) utilsAssert("ClientWnd", __FILE__, __LINE__);
  if (!HWindow) throw StoreException("PrintForm: the form has no window.");
  TPrinter printer(DllInstance::Module());
  if (!printer.HasPrinter()) throw StoreException("PrintForm: there is no printer.");
  const std::string title = PrintJobTitle();
  // The picture is taken here, before Print can open its dialog, so the dialog cannot appear in
  // it.
  FormPrintout printout(title.c_str(), HWindow);
  if (!printout.Ready()) throw StoreException("PrintForm: the form's picture could not be taken.");
  try {
    printer.Print(this, printout, true);
  } catch (const TXOwl& e) {
    throw StoreException(std::string("PrintForm: ") + e.what());
  }
  // Print can also fail without an exception. Only SP_ERROR is reported; any other code returns
  // quietly.
  if (printer.GetError() == SP_ERROR) throw StoreException("PrintForm: the printer failed.");
}

// ---- edit mode ----

void IWForm::BorderMarkRects(const TRect& r, int fx, int fy, int bx, int by, TRect out[12]) {
  // Eight boxes form the corner angles and four the edges between them. For a 200 x 100 area at
  // 0,0 with fx = fy = 4 and bx = by = 18, H is 21 and W is 154: the top left bar covers x 1 to
  // 22, the top edge 23 to 177 and the right bar 178 to 199, leaving one pixel between neighbours.
  const int B = r.bottom - fy + 1, R = r.right - fx + 1, H = fx + bx - 1, V = fy + by - 1;
  const int W = r.right - r.left - 2 * bx - 2 * fx - 2;
  const int G = r.bottom - r.top - 2 * (fy + by + 1);
  struct Box {
    int x, y, w, h;
  } boxes[12] = {
      {r.left + 1, r.top + 1, H, fy - 2},
      {r.left + 1, r.top + 1, fx - 2, V},
      {r.left + 1, B, H, fy - 2},
      {r.left + 1, B - by - 1, fx - 2, V},
      {r.right - fx - bx, r.top + 1, H, fy - 2},
      {R, r.top + 1, fx - 2, V},
      {r.right - fx - bx, B, H, fy - 2},
      {R, B - by - 1, fx - 2, V},
      {r.left + fx + bx + 1, r.top + 1, W, fy - 2},
      {r.left + fx + bx + 1, B, W, fy - 2},
      {r.left + 1, r.top + fy + by + 1, fx - 2, G},
      {R, r.top + fy + by + 1, fx - 2, G},
  };
  for (int i = 0; i < 12; ++i)
    out[i] = TRect(boxes[i].x, boxes[i].y, boxes[i].x + boxes[i].w, boxes[i].y + boxes[i].h);
}

void IWForm::drawBorderMarks(HDC dc, const TRect& r) {
  // Outside edit mode the frame's own colour paints over the marks; an embedded form's
  // marks are taken away by its container's repaint instead (drawEditorMarks).
  if (!IsEditing() && IsEmbedded()) return;
  HBRUSH brush = IsEditing() ? ::CreateSolidBrush(RGB(255, 0, 0)) : ::GetSysColorBrush(COLOR_ACTIVEBORDER);
  // The old brush must be selected back before the red one is deleted. The system brush is shared
  // and is not deleted.
  HGDIOBJ old = ::SelectObject(dc, brush);
  TRect boxes[12];
  BorderMarkRects(r, ::GetSystemMetrics(SM_CXFRAME), ::GetSystemMetrics(SM_CYFRAME),
                  ::GetSystemMetrics(SM_CXSIZE), ::GetSystemMetrics(SM_CYSIZE), boxes);
  // A small form or a thin frame gives boxes of zero or negative size: at a width of 40 with the
  // numbers 4 and 18, W is -6. They are skipped, since PatBlt would paint a negative width to the
  // other side.
  for (const TRect& b : boxes)
    if (b.Width() > 0 && b.Height() > 0) ::PatBlt(dc, b.left, b.top, b.Width(), b.Height(), PATCOPY);
  ::SelectObject(dc, old);
  if (IsEditing()) ::DeleteObject(brush);
}

void IWForm::drawEditorMarks() {
  if (!HWindow) return;
  if (!IsEmbedded()) {
    HDC dc = ::GetWindowDC(HWindow);
    if (!dc) return;
    // A window DC has its origin at the window's top left corner, so only the size is used.
    TRect r = GetWindowRect();
    drawBorderMarks(dc, TRect(0, 0, r.Width(), r.Height()));
    ::ReleaseDC(HWindow, dc);
    return;
  }
  HWND container = ::GetParent(HWindow);
  if (!container) return;
  RECT w;
  ::GetWindowRect(HWindow, &w);
  POINT corners[2] = {{w.left, w.top}, {w.right, w.bottom}};
  ::MapWindowPoints(nullptr, container, corners, 2);
  // The marks of an embedded form lie around it on the container. A form at 100,50 to 300,200 with
  // a frame size of 4 gives 96,46 to 304,204.
  RECT r = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  ::InflateRect(&r, ::GetSystemMetrics(SM_CXFRAME), ::GetSystemMetrics(SM_CYFRAME));
  if (!IsEditing()) {
    ::InvalidateRect(container, &r, TRUE);
    return;
  }
  HDC dc = ::GetDC(container);
  if (!dc) return;
  drawBorderMarks(dc, TRect(r.left, r.top, r.right, r.bottom));
  ::ReleaseDC(container, dc);
}

TWindow* IWForm::BeginEdit() {
  // Showing comes first because the marks need a window, and the edit bit must be set before they
  // are drawn, as the drawing asks IsEditing.
  imShow();
  state_ |= kEditMode;
  setFormFlags(uint8_t(formFlags() | kFormEditing));
  if (IsEmbedded())
    if (IWForm* host = dynamic_cast<IWForm*>(ParentForm(this)))
      if (host != this) host->editedChild_ = this;
  drawEditorMarks();
  DeactivateInPlaceObject();
  // Without this style, drawing on the client is no longer cut out where the controls lie. EndEdit
  // sets it again.
  if (ClientWnd) ClientWnd->SetStyleTo(WS_CLIPCHILDREN, false);
  return ClientWnd;
}

void IWForm::EndEdit() {
  if (!IsEditing()) return;
  if (ClientWnd) ClientWnd->SetStyleTo(WS_CLIPCHILDREN, true);
  // Cleared before drawEditorMarks, which then removes the marks instead of painting them red.
  state_ &= (uint8_t)~kEditMode;
  setFormFlags(uint8_t(formFlags() & ~kFormEditing));
  if (IsEmbedded()) {
    IWForm* host = dynamic_cast<IWForm*>(ParentForm(this));
    if (!host || host == this) return;  // the containing form has gone: nothing to draw on
    // Another child may have begun editing since, and its entry must stay.
    if (host->editedChild_ == this) host->editedChild_ = nullptr;
  }
  drawEditorMarks();
}

LRESULT IWForm::EvNCPaint(WPARAM, LPARAM) {
  // The default handling paints the frame and would cover the marks, so they are drawn after it.
  const LRESULT result = DefaultProcessing();
  if (IsEditing()) drawEditorMarks();
  return result;
}

LRESULT IWForm::EvNCActivate(WPARAM, LPARAM) {
  // Activation repaints the caption and frame too, so the marks are renewed here as well.
  const LRESULT result = DefaultProcessing();
  if (IsEditing()) drawEditorMarks();
  return result;
}
