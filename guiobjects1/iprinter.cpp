// iPrinter: the published "Printer": its members, the print DC and the page DC, pages
// and documents, the scale, Print on the page, the stream block and the text unload.
// Copying windows and pictures onto the page and the page as a picture are in
// iprinter_copy.cpp.
#include "guiobjects1/iprinter.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "drawsupport.h"
#include "guiobjects1/dllinstance.h"
#include "guiobjects1/iwfont.h"
#include "guiobjects1/iwscreen.h"
#include "store/podefine.h"
#include "store/printlayout.h"
#include "store/storeexcept.h"
#include "store/types.h"
#include "store/valstring.h"
#include "winlib/applicat.h"
#include "winlib/dc.h"
#include "winlib/except.h"
#include "winlib/framewin.h"

const char* const iPrinter::kDocumentName = "Orvanel Doc";

Faultp<InterObjRep>* iPrinter::PO_Object = nullptr;
const POClassRow& iPrinter::PO_Row() { return DllInstance::Row(kOviui1Printer); }

namespace {

long g_liveMetafiles = 0;

// The page's recording: an enhanced-metafile DC over a reference device. Closing it
// answers the metafile; one never closed is deleted with its recording.
// On a palette screen the system palette is selected into it (and kept until it closes).
class PageDC : public TDC {
 public:
  PageDC(HDC reference, const RECT& frame) {
    Init(::CreateEnhMetaFileA(reference, nullptr, &frame, nullptr), false);
    HDC screen = ::GetDC(nullptr);
    palette_ = SystemPaletteCopy(screen);
    ::ReleaseDC(nullptr, screen);
    if (palette_) ::SelectPalette(Handle, palette_, FALSE);
  }
  ~PageDC() override {
    if (Handle) ::DeleteEnhMetaFile(Close());
  }
  HENHMETAFILE Close() {
    RestoreObjects();
    if (palette_) ::SelectPalette(Handle, (HPALETTE)::GetStockObject(DEFAULT_PALETTE), FALSE);
    HENHMETAFILE mf = ::CloseEnhMetaFile(Handle);
    Handle = nullptr;
    if (palette_) ::DeleteObject(palette_);
    palette_ = nullptr;
    return mf;
  }

 private:
  HPALETTE palette_ = nullptr;
};

// A drawing state read from a stream before it is taken over.
class DrawingState : public TDrawable {
 public:
  void DrawUnits2Pixels(float, float, TPoint& out) override { out = TPoint(0, 0); }
};

// 1440 / pixels per inch, -1 where the device reports none.
float TwipsPer(int pixelsPerInch) { return pixelsPerInch ? 1440.0f / (float)pixelsPerInch : -1.0f; }

int ScreenCaps(int index) {
  HDC screen = ::GetDC(nullptr);
  const int v = ::GetDeviceCaps(screen, index);
  ::ReleaseDC(nullptr, screen);
  return v;
}

// The letter page in screen pixels (the page without a printer).
TSize LetterPixels() {
  return TSize((int)(ScreenCaps(LOGPIXELSX) * 8.5 + 0.5), (int)(ScreenCaps(LOGPIXELSY) * 11.0 + 0.5));
}

TEXTMETRICA Metrics(TDC& dc) {
  TEXTMETRICA tm;
  std::memset(&tm, 0, sizeof tm);
  dc.GetTextMetrics(tm);
  return tm;
}

}  // namespace

// ---- the printer's dialog step ----

int iPrinter::pPrinter::ExecPrintDialog(TWindow* parent) {
  TPrintDialog::TData& data = GetSetup();
  data.Flags &= ~DWORD(PD_PRINTSETUP | PD_RETURNDEFAULT);
  data.Flags |= PD_RETURNDC;
  int result = TPrinter::ExecPrintDialog(parent);
  if (result != IDOK && data.Error == PDERR_DEFAULTDIFFERENT) {
    data.ClearDevMode();
    data.ClearDevNames();
    result = TPrinter::ExecPrintDialog(parent);
  }
  return result;
}

// ---- construction and members ----

iPrinter::iPrinter(IUnknown* outer)
    : POClass(outer), docName_(kDocumentName) {
  font_.set(nullptr, tIndirectReference);
}

iPrinter::pPrinter& iPrinter::printer() {
  if (!printer_) printer_.reset(new pPrinter(DllInstance::Module()));
  return *printer_;
}

iPrinter::~iPrinter() {
  try {
    if (printDC_ && docPage_) printDC_->EndDoc();  // the pages printed so far are not lost
    SetCachedDC(nullptr);                          // the recording goes with its DC, before the font it holds
  } catch (...) {                                  // the object is going: nothing can be told any more
  }
  printerFont_.reset();
  printDC_.reset();
}

void iPrinter::PO_DeclareFields(SignatureRep& sig) {
  PO_DeclareDrawingProperties(sig);
  PO_Property(sig, "Width", kTypeFloat, nullptr, &iPrinter::pdGetWidth);
  PO_Property(sig, "Height", kTypeFloat, nullptr, &iPrinter::pdGetHeight);
  PO_Property(sig, "TwipsPerPixelX", kTypeFloat, nullptr, &iPrinter::pdGetTwipsPerPixelX);
  PO_Property(sig, "TwipsPerPixelY", kTypeFloat, nullptr, &iPrinter::pdGetTwipsPerPixelY);
  PO_Property(sig, "Page", kTypeShort, nullptr, &iPrinter::pdGetPage);
  PO_Property(sig, "Font", kTypeObject, &iPrinter::pdSetFont, &iPrinter::pdGetFont, "Font");
  PO_EnsureEnum(*this, "ScaleMode",
                {{"Custom", 0},
                 {"Twip", 1},
                 {"Point", 2},
                 {"Pixel", 3},
                 {"Character", 4},
                 {"Inch", 5},
                 {"Millimeter", 6},
                 {"Centimeter", 7},
                 {"Proportional", 8}});
  PO_EnumProperty(sig, "ScaleMode", "ScaleMode", &iPrinter::pdSetScaleMode, &iPrinter::pdGetScaleMode);
  PO_Property(sig, "ScaleTop", kTypeFloat, &iPrinter::pdSetScaleTop, &iPrinter::pdGetScaleTop);
  PO_Property(sig, "ScaleLeft", kTypeFloat, &iPrinter::pdSetScaleLeft, &iPrinter::pdGetScaleLeft);
  PO_Property(sig, "ScaleHeight", kTypeFloat, &iPrinter::pdSetScaleHeight, &iPrinter::pdGetScaleHeight);
  PO_Property(sig, "ScaleWidth", kTypeFloat, &iPrinter::pdSetScaleWidth, &iPrinter::pdGetScaleWidth);

  PO_DeclareDrawingMethods(sig, &iPrinter::imPolylineArgs, &iPrinter::imPolygonArgs,
                           &iPrinter::imPolyBezierArgs);
  PO_Method(sig, "Sub Scale(ByVal x1 as Single, ByVal y1 as Single, ByVal x2 as Single, ByVal y2 as Single)",
            &iPrinter::imScale);
  PO_Method(sig, "Sub NewPage()", &iPrinter::imNewPage);
  PO_Method(sig, "Sub PrintPage()", &iPrinter::imPrintPage);
  PO_Method(sig, "Sub EndDoc()", &iPrinter::imEndDoc);
  PO_Method(sig, "Sub Setup()", &iPrinter::imSetUp);
  PO_Method(sig, "Sub PrintForm(f as object)", &iPrinter::imPrintForm);
  PO_Method(sig, "Sub PrintWindow(f as object)", &iPrinter::imPrintWindow);
  PO_Method(sig, "Sub PrintPicture(xf as object)", &iPrinter::imPrintPicture);
  PO_Method(sig, "Sub PrintSizedPicture(xf as object,ByVal x1 as Single, ByVal y1 as Single)",
            &iPrinter::imPrintSizedPicture);
  PO_Method(sig, "Function GetPicture() as XferData", &iPrinter::imGetPicture);
  PO_Method(sig, "Function GetSizedPicture(ByVal x1 as Long, ByVal y1 as Long) as XferData",
            &iPrinter::imGetSizedPicture);
  PO_Method(sig, "Sub PostClip()", &iPrinter::imPostClip);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &iPrinter::imTextUnload);
}

// ---- the print DC and the page DC ----

TPrintDC* iPrinter::getPrintDC() {
  if (printDC_) return printDC_.get();
  TPrintDialog::TData& data = printer().GetSetup();
  if (data.Flags & PD_RETURNDC)
    if (HDC h = data.TransferDC()) printDC_.reset(new TPrintDC(h));
  if (!printDC_ && data.HasDevice()) {
    std::unique_ptr<char[]> devMode(reinterpret_cast<char*>(data.CopyDevMode()));
    HDC h = ::CreateDCA(data.GetDriverName().c_str(), data.GetDeviceName().c_str(),
                        data.GetOutputName().c_str(), reinterpret_cast<DEVMODEA*>(devMode.get()));
    if (!h)  // some drivers refuse the port as output name
      h = ::CreateDCA(data.GetDriverName().c_str(), data.GetDeviceName().c_str(), nullptr,
                      reinterpret_cast<DEVMODEA*>(devMode.get()));
    if (h) printDC_.reset(new TPrintDC(h));
  }
  if (printDC_) {
    scale_.SetDeviceTwips(TwipsPer(printDC_->GetDeviceCaps(LOGPIXELSX)),
                          TwipsPer(printDC_->GetDeviceCaps(LOGPIXELSY)));
  } else {
    scale_.SetDeviceTwips(TwipsPer(ScreenCaps(LOGPIXELSX)), TwipsPer(ScreenCaps(LOGPIXELSY)));
  }
  const TSize page = PagePixels();
  scale_.SetPixelWidth(page.cx);
  scale_.SetPixelHeight(page.cy);
  // A new DC has no document open. The page number stays: pages counted before the
  // printer was first needed are still counted.
  docPage_ = 0;
  return printDC_.get();
}

TSize iPrinter::PagePixels() {
  if (printDC_) return TSize(printDC_->GetDeviceCaps(HORZRES), printDC_->GetDeviceCaps(VERTRES));
  return LetterPixels();
}

TDC* iPrinter::getDC() {
  if (TDC* dc = GetCachedDC()) return dc;
  TPrintDC* print = getPrintDC();
  std::unique_ptr<PageDC> page;
  try {
    if (print) {
      RECT frame = {0, 0, print->GetDeviceCaps(HORZSIZE) * 100, print->GetDeviceCaps(VERTSIZE) * 100};
      page.reset(new PageDC(*print, frame));
    } else {
      RECT frame = {0, 0, kLetterFrameX, kLetterFrameY};
      page.reset(new PageDC(nullptr, frame));
    }
  } catch (const TXGdi&) {
    return nullptr;  // no recording can be made: nothing is drawn
  }
  printerFont_.reset();  // made again for the new DC
  SetCachedDC(page.release());
  configureDC();
  return GetCachedDC();
}

uint32_t iPrinter::getBkColor() {
  TDC* dc = GetCachedDC();
  return dc ? (uint32_t)::GetBkColor(*dc) : 0xFFFFFFu;
}

void iPrinter::DrawUnits2Pixels(float x, float y, TPoint& out) {
  out.x = (int)(scale_.PixelsPerUnitX() * (x - scale_.ScaleLeft) + 0.5);
  out.y = (int)(scale_.PixelsPerUnitY() * (y - scale_.ScaleTop) + 0.5);
}

int iPrinter::pageCaps(int index) {
  TDC* dc = getDC();
  return dc ? dc->GetDeviceCaps(index) : ScreenCaps(index);
}

HENHMETAFILE iPrinter::CloseMfDC() {
  TDC* dc = GetCachedDC();
  if (!dc) return nullptr;
  HENHMETAFILE mf = static_cast<PageDC*>(dc)->Close();
  SetCachedDC(nullptr);
  if (mf) ++g_liveMetafiles;
  return mf;
}

void iPrinter::DeleteMetafile(HENHMETAFILE mf) {
  if (!mf) return;
  ::DeleteEnhMetaFile(mf);
  --g_liveMetafiles;
}

long iPrinter::LiveMetafiles() { return g_liveMetafiles; }

HENHMETAFILE iPrinter::RePlay() {
  getDC();  // an empty page is a recording too
  HENHMETAFILE mf = CloseMfDC();
  const TSize page = PagePixels();
  if (TDC* dc = getDC()) {
    RECT r = {0, 0, page.cx, page.cy};
    if (mf) ::PlayEnhMetaFile(*dc, mf, &r);
    configureDC();  // playing leaves the DC as it was; the surface's state goes on
  }
  return mf;
}

void iPrinter::Play(TDC& dc, const TSize& size) {
  HENHMETAFILE mf = RePlay();
  if (!mf) return;
  RECT r = {0, 0, size.cx, size.cy};
  ::PlayEnhMetaFile(dc, mf, &r);
  DeleteMetafile(mf);
}

// ---- pages and documents ----

void iPrinter::imNewPage() {
  if (GetCachedDC()) DeleteMetafile(CloseMfDC());
  CurrentX = CurrentY = 0;
  lineHeight_ = 0;
  ++page_;
  changed();
}

void iPrinter::imPrintPage() {
  TPrintDC* print = getPrintDC();
  if (!print) throw StoreException("PrintPage: there is no printer.");
  if (!docPage_) {
    DOCINFOA info = {};
    info.cbSize = sizeof info;
    info.lpszDocName = docName_.c_str();
    if (print->StartDoc(info) <= 0) throw StoreException("PrintPage: the printer failed.");
    docPage_ = page_ > 0 ? page_ : 1;
  }
  print->StartPage();
  Play(*print, PagePixels());
  print->EndPage();
}

void iPrinter::imEndDoc() {
  if (printDC_ && docPage_) printDC_->EndDoc();
  imNewPage();
  docPage_ = 0;
  page_ = 1;
}

void iPrinter::dropPrintDC() {
  if (printDC_ && docPage_) printDC_->EndDoc();
  docPage_ = 0;
  printDC_.reset();
}

void iPrinter::imSetUp() {
  imEndDoc();
  // The main window owns the dialog when there is one; a program without one (only a
  // "Startup") gets the dialog without an owner, as the common dialogs do.
  TWindow* owner = nullptr;
  if (TApplication* app = GetApplicationObject()) owner = app->GetMainWindow();
  int result = IDCANCEL;
  try {
    result = printer().ExecPrintDialog(owner);
  } catch (const TXOwl& e) {
    throw StoreException(std::string("Setup: ") + e.what());
  }
  (void)result;  // cancelled: the printer stays as it was
  dropPrintDC();
  changed();
}

// ---- the printer font and Print ----

void iPrinter::dropPrinterFont() {
  if (TDC* dc = GetCachedDC()) dc->RestoreFont();
  printerFont_.reset();
}

void iPrinter::pdSetFont(InterObjRep* font) {
  if (font && !IWFont::Native(font)) return;
  font_ = font;
  dropPrinterFont();
  changed();
}

void iPrinter::selectPrinterFont(TDC& dc) {
  if (!printerFont_) {
    LOGFONTA lf;
    std::memset(&lf, 0, sizeof lf);
    if (IWFont* font = font_.isNull() ? nullptr : IWFont::Native(font_.get())) {
      font->DescribeFont(lf);
      // The character height, as the Font's own height is: the size set is the size
      // of the letters, not of their cell.
      const float twips = pdGetTwipsPerPixelY();
      if (twips > 0) lf.lfHeight = -(LONG)(font->pdGetSize() * 20 / twips + 0.5);
    } else {
      // The system font as the screen shows it, as tall on the page as there.
      ::GetObjectA(::GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
      lf.lfHeight = ::MulDiv(lf.lfHeight, dc.GetDeviceCaps(LOGPIXELSY), ScreenCaps(LOGPIXELSY));
      lf.lfWidth = 0;
    }
    try {
      printerFont_.reset(new TFont(lf));
    } catch (const TXGdi&) {
      return;  // the DC's font stays
    }
  }
  dc.SelectObject(*printerFont_);
}

void iPrinter::drawText(TDC& dc, const TPoint& at, const char* text, int length) {
  selectPrinterFont(dc);
  TDrawable::drawText(dc, at, text, length);
}

float iPrinter::distanceToUnitsX(int pixels) const {
  const long double k = scale_.PixelsPerUnitX();
  return k != 0 ? (float)(pixels / k) : 0.0f;
}

float iPrinter::distanceToUnitsY(int pixels) const {
  const long double k = scale_.PixelsPerUnitY();
  return k != 0 ? (float)(pixels / k) : 0.0f;
}

void iPrinter::newLine(int fontHeight) {
  CurrentY += distanceToUnitsY(lineHeight_ ? lineHeight_ : fontHeight);
  lineHeight_ = 0;
}

void iPrinter::Print(const char* text) {
  if (!text) text = "";
  TDC* dc = getDC();
  if (!dc) return;
  selectPrinterFont(*dc);
  const int n = (int)std::strlen(text);
  SIZE extent = {0, 0};
  ::GetTextExtentPoint32A(*dc, text, n, &extent);
  if (n == 0) extent.cy = Metrics(*dc).tmHeight;  // an empty text still has a line's height
  TPoint at;
  DrawUnits2Pixels(CurrentX, CurrentY, at);
  TRect box(at.x, at.y, at.x + extent.cx, at.y + extent.cy);
  dc->ExtTextOut(at.x, at.y, ETO_OPAQUE | ETO_CLIPPED, &box, text, n);
  CurrentX += distanceToUnitsX(extent.cx);
  if (extent.cy > lineHeight_) lineHeight_ = extent.cy;
}

void iPrinter::Print(short v) { Print(PrintLayout::Text(v).c_str()); }
void iPrinter::Print(long v) { Print(PrintLayout::Text(v).c_str()); }
void iPrinter::Print(float v) { Print(PrintLayout::Text(v).c_str()); }
void iPrinter::Print(double v) { Print(PrintLayout::Text(v).c_str()); }

void iPrinter::PrintSpace(int n) {
  if (n > 0) Print(std::string((size_t)n, ' ').c_str());
}

void iPrinter::PrintTab(int n) {
  TDC* dc = getDC();
  if (!dc) return;
  selectPrinterFont(*dc);
  const TEXTMETRICA tm = Metrics(*dc);
  const float target = scale_.ScaleLeft + distanceToUnitsX(PrintLayout::TabTarget(n, tm.tmAveCharWidth));
  if (target < CurrentX) newLine(tm.tmHeight);
  CurrentX = target;
}

void iPrinter::PrintSeparator(PrintSepType sep) {
  if (sep != PrintSepZone) return;
  TDC* dc = getDC();
  if (!dc) return;
  selectPrinterFont(*dc);
  const TEXTMETRICA tm = Metrics(*dc);
  TPoint at;
  DrawUnits2Pixels(CurrentX, CurrentY, at);
  CurrentX += distanceToUnitsX(PrintLayout::ZoneAdvance(at.x > 0 ? at.x : 0, tm.tmAveCharWidth));
}

void iPrinter::PrintDone(PrintSepType sep) {
  if (sep != PrintSepEndOfLine) {
    PrintSeparator(sep);
    return;
  }
  int fontHeight = lineHeight_;
  if (!fontHeight) {
    TDC* dc = getDC();
    if (!dc) return;
    selectPrinterFont(*dc);
    fontHeight = Metrics(*dc).tmHeight;
  }
  CurrentX = scale_.ScaleLeft;
  newLine(fontHeight);
}

// ---- sizes ----

float iPrinter::pdGetWidth() {
  if (!getPrintDC()) return (float)(kLetterFrameX * 1440.0 / 2540.0);
  const int dpi = pageCaps(LOGPIXELSX);
  return dpi ? (float)((double)pageCaps(HORZRES) * 1440 / dpi) : -1.0f;
}

float iPrinter::pdGetHeight() {
  if (!getPrintDC()) return (float)(kLetterFrameY * 1440.0 / 2540.0);
  const int dpi = pageCaps(LOGPIXELSY);
  return dpi ? (float)((double)pageCaps(VERTRES) * 1440 / dpi) : -1.0f;
}

float iPrinter::pdGetTwipsPerPixelX() { return TwipsPer(pageCaps(LOGPIXELSX)); }
float iPrinter::pdGetTwipsPerPixelY() { return TwipsPer(pageCaps(LOGPIXELSY)); }

// ---- scale ----

void iPrinter::ScalerOnChange(int& width, int& height) {
  getPrintDC();
  const TSize page = PagePixels();
  width = page.cx;
  height = page.cy;
  changed();
}

void iPrinter::pdSetScaleMode(long mode) {
  int w = 0, h = 0;
  ScalerOnChange(w, h);
  scale_.SetScaleMode((int)mode, w, h);
}

// The page's pixel size is read (and the scale brought up to it) before a value is
// stored, so that the value set is the value kept.
void iPrinter::scaleCoordinateSet(float UnitRect::*member, float v) {
  int w = 0, h = 0;
  ScalerOnChange(w, h);
  UnitRect r = {scale_.ScaleLeft, scale_.ScaleTop, scale_.ScaleWidth, scale_.ScaleHeight};
  r.*member = v;
  setScaleRect(r, w, h);
}

void iPrinter::setScaleRect(const UnitRect& r, int w, int h) {
  scale_.ScaleLeft = r.left;
  scale_.ScaleTop = r.top;
  scale_.ScaleWidth = r.width;
  scale_.ScaleHeight = r.height;
  if (scale_.mode() != kScaleProportional) scale_.SetScaleMode(kScaleCustom, w, h);
}

void iPrinter::pdSetScaleLeft(float v) { scaleCoordinateSet(&UnitRect::left, v); }
void iPrinter::pdSetScaleTop(float v) { scaleCoordinateSet(&UnitRect::top, v); }

void iPrinter::pdSetScaleWidth(float v) {
  if (v == 0) throw StoreException(kMsgInvalidArgument, "ScaleWidth");
  scaleCoordinateSet(&UnitRect::width, v);
}

void iPrinter::pdSetScaleHeight(float v) {
  if (v == 0) throw StoreException(kMsgInvalidArgument, "ScaleHeight");
  scaleCoordinateSet(&UnitRect::height, v);
}

void iPrinter::imScale(float x1, float y1, float x2, float y2) {
  if (x2 == x1) throw StoreException(kMsgInvalidArgument, "ScaleWidth");
  if (y2 == y1) throw StoreException(kMsgInvalidArgument, "ScaleHeight");
  int w = 0, h = 0;
  ScalerOnChange(w, h);
  setScaleRect({x1, y1, x2 - x1, y2 - y1}, w, h);
}

// ---- the poly methods ----

void iPrinter::imPolylineArgs(const NativeArray* x, const NativeArray* y, long count) {
  DrawPolyArrays(*this, kPolyline, x, y, count);
}

void iPrinter::imPolygonArgs(const NativeArray* x, const NativeArray* y, long count) {
  DrawPolyArrays(*this, kPolygon, x, y, count);
}

void iPrinter::imPolyBezierArgs(const NativeArray* x, const NativeArray* y, long count) {
  DrawPolyArrays(*this, kPolyBezier, x, y, count);
}

// ---- copying, stream, text ----

void iPrinter::clone(const IInterObj& source) {
  const iPrinter* src = dynamic_cast<const iPrinter*>(&source);
  if (!src) return;
  TDrawable::operator=(*src);
  scale_ = src->scale_;
  font_ = src->font_;
  dropPrinterFont();
}

void iPrinter::attach(unsigned char) {
  // A font that has gone since the reference was taken counts as none.
  if (font_.raw() && font_.isNull()) font_.clear();
}

void iPrinter::PO_Read(OCLStream& s, unsigned) {
  const char* const kClass = "Printer";
  const unsigned char module = storeObj() ? storeObj()->module() : (unsigned char)ObjectStore::kTempModule;
  // Nothing of the printer changes until the whole block was read.
  DrawingState drawing;
  drawing.read(s, kClass);
  Faultp<InterObjRep> font;
  try {
    font.read(s, module);
  } catch (const StoreException&) {
    throw ObjectLoadFailed(kClass);
  }
  ScaleRect scale(scale_.deviceTwipsX(), scale_.deviceTwipsY());
  scale.Read(s, kClass);
  if (font.is() && !IWFont::Native(font.get())) font.clear();
  TDrawable::operator=(drawing);
  font_ = font;
  scale_ = scale;
  dropPrinterFont();
}

void iPrinter::PO_Write(OCLStream& s) {
  TDrawable::write(s);
  font_.write(s);
  scale_.Write(s);
}

short iPrinter::imTextUnload(const char* indent, ValString* cmds) {
  if (!cmds) return -1;
  if (!indent) indent = "";
  InterObjRep* me = storeObj();
  if (!me) return -1;
  // The store writes each field in the form the text reader takes back: enumerated
  // values by their entry text, the Font by its object's name.
  static const char* const kFields[] = {"BevelInner", "BevelOuter", "BevelWidth", "BorderWidth", "Outlined",
                                        "CurrentX",   "CurrentY",   "DrawColor",  "DrawWidth",   "FillColor",
                                        "DrawMode",   "DrawStyle",  "FillStyle",  "Font",        "ScaleMode",
                                        nullptr};
  me->textFieldsUnload(kFields, indent, *cmds);
  if (scale_.mode() == kScaleCustom) {
    // Every digit a single needs, so that the scale read back is the scale written.
    const std::pair<const char*, float> lines[] = {{"ScaleLeft", scale_.ScaleLeft},
                                                   {"ScaleTop", scale_.ScaleTop},
                                                   {"ScaleWidth", scale_.ScaleWidth},
                                                   {"ScaleHeight", scale_.ScaleHeight}};
    for (const auto& l : lines)
      *cmds =
          ValString(cmds->str() + indent + "." + l.first + " = " + ScaleRect::SingleText(l.second) + "\n");
  }
  return -1;
}
