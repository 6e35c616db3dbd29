// The published "Printer" on the rig's PDF printer: pages counted, a document printed and
// read back (pdfinfo, pdftotext, pdftoppm), windows and pictures copied onto the page,
// the page as pictures and on the clipboard, the scale, the text unload, wrong objects
// ignored. Alone on the display: the clipboard is one per display, and the print dialog
// is answered by the test (Setup runs last: after Wine's print dialog has run once, the
// process no longer finds the default printer).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "formkit.h"
#include "guiobjects1/iprinter.h"
#include "guiobjects1/iwfont.h"
#include "guiobjects1/iwxferdata.h"
#include "store/storeexcept.h"
#include "testkit/pdfkit.h"
#include "winlib/dib.h"
#include "xferkit.h"

namespace {

using namespace pdfkit;

iPrinter* ThePrinter() {
  formkit::TestApp();
  return iPrinter::Native(ObjectStore::find("Printer"));
}

// A Printer object of its own (kept for the process).
iPrinter* NewPrinter(const char* name) {
  InterObjRep* proto = ThePrinter() ? iPrinter::PO_GetObject() : nullptr;
  OpenModuleResource open(formkit::TestModule());
  static std::vector<Faultp<InterObjRep>>* kept = new std::vector<Faultp<InterObjRep>>;
  PrimInterObj p(proto, name, 0);
  kept->push_back(p);
  return iPrinter::Native(p.get());
}

// Page page of pdf rasterised at dpi.
Ppm Rasterise(const std::string& pdf, int page, int dpi) {
  const std::string out =
      "/tmp/ovprinter_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(page);
  RunUnix("/usr/bin/pdftoppm", "-singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                   " -r " + std::to_string(dpi) + " " + pdf + " " + out);
  Ppm ppm(ReadFile(DosPath(out + ".ppm")));
  DeleteFileA(DosPath(out + ".ppm").c_str());
  return ppm;
}

// The printer's printable area's corner on the sheet, in device pixels, and its dpi.
struct Device {
  int offsetX = 0, offsetY = 0, dpi = 0;
  Device() {
    HDC h = CreateDCA("WINSPOOL", "PDF", nullptr, nullptr);
    if (!h) return;
    offsetX = GetDeviceCaps(h, PHYSICALOFFSETX);
    offsetY = GetDeviceCaps(h, PHYSICALOFFSETY);
    dpi = GetDeviceCaps(h, LOGPIXELSX);
    DeleteDC(h);
  }
  // A point of the page (twips from the printable corner) on a raster of rdpi.
  int X(double twips, int rdpi) const { return (int)((offsetX + twips / 1440 * dpi) * rdpi / dpi); }
  int Y(double twips, int rdpi) const { return (int)((offsetY + twips / 1440 * dpi) * rdpi / dpi); }
};

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// An enhanced metafile of a green square filling its frame.
HENHMETAFILE GreenSquare() {
  RECT frame = {0, 0, 2540, 2540};
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  RECT r = {0, 0, 96, 96};
  FillRect(dc, &r, green);
  DeleteObject(green);
  return CloseEnhMetaFile(dc);
}

// The DIB of an XferData's picture, or null.
std::unique_ptr<TDib> DibOf(InterObjRep* xf) {
  IWXferData* x = IWXferData::Native(xf);
  if (!x) return nullptr;
  STGMEDIUM m = {};
  std::unique_ptr<TDib> dib(x->GetDib(m));
  if (dib && m.tymed != TYMED_NULL) {
    std::unique_ptr<TDib> copy(new TDib(*dib));
    dib.reset();
    ReleaseStgMedium(&m);
    return copy;
  }
  return dib;
}

COLORREF DibPixel(TDib& dib, int x, int y) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bm = CreateCompatibleBitmap(screen, dib.Width(), dib.Height());
  HGDIOBJ old = SelectObject(mem, bm);
  SetDIBitsToDevice(mem, 0, 0, dib.Width(), dib.Height(), 0, 0, 0, dib.Height(), dib.GetBits(), dib.GetInfo(),
                    DIB_RGB_COLORS);
  COLORREF c = GetPixel(mem, x, y);
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return c;
}

BasicOutcome RunStatements(const std::string& statements) {
  return BasicRunner::CompileAndRun("Sub S()\n" + statements + "\nEnd Sub\n", "S");
}

TEST(Printer, PublishedWithItsPagesCounted) {
  iPrinter* p = ThePrinter();
  ASSERT_NE(nullptr, p);
  EXPECT_STREQ("Orvanel.Printer", p->storeObj()->progId());
  EXPECT_EQ("1", formkit::RunBasicValue("Printer.Page"));
  formkit::RunBasic("  Printer.NewPage\n  Printer.NewPage");
  EXPECT_EQ("3", formkit::RunBasicValue("Printer.Page"));
  formkit::RunBasic("  Printer.EndDoc");
  EXPECT_EQ("1", formkit::RunBasicValue("Printer.Page"));
  // The print DC made for the first drawing keeps the pages NewPage counted before it.
  formkit::RunBasic("  Printer.NewPage\n  Printer.NewPage\n  Printer.LineTo 100, 100");
  EXPECT_EQ("3", formkit::RunBasicValue("Printer.Page"));
  formkit::RunBasic("  Printer.EndDoc");
  EXPECT_EQ("1", formkit::RunBasicValue("Printer.Page"));
  // The page of the rig's printer (A4 at 300 dpi), the multiplication first.
  HDC h = CreateDCA("WINSPOOL", "PDF", nullptr, nullptr);
  ASSERT_NE(nullptr, h) << "no printer PDF";
  const double width = (double)GetDeviceCaps(h, HORZRES) * 1440 / GetDeviceCaps(h, LOGPIXELSX);
  DeleteDC(h);
  EXPECT_FLOAT_EQ((float)width, p->pdGetWidth());
  EXPECT_FLOAT_EQ(4.8f, p->pdGetTwipsPerPixelX());
  EXPECT_EQ("4.8", formkit::RunBasicValue("Printer.TwipsPerPixelY", "String"));
}

TEST(Printer, ADocumentOfTwoPrintedPagesWithShapesAndText) {
  ASSERT_FALSE(PdfDir().empty()) << "no printer rig: OV_PDF_DIR is not set";
  iPrinter* p = ThePrinter();
  ASSERT_NE(nullptr, p);
  const std::string tag = Tag("PrinterDoc");
  p->SetDocumentName(tag);
  formkit::ReadObjects("Type PrinterFont From Font\nEnd Type\n");
  formkit::RunBasic(
      "  PrinterFont.FaceName = \"Arial\"\n  PrinterFont.Size = 24\n"
      "  Printer.Font = PrinterFont\n"
      "  Printer.DrawColor = &HFF\n  Printer.DrawWidth = 20\n"
      "  Printer.MoveTo 1440, 4320\n  Printer.LineTo 4320, 4320\n"
      "  Printer.DrawWidth = 1\n  Printer.DrawColor = 0\n  Printer.FillColor = &HFF0000\n"
      "  Printer.Rectangle 1440, 1440, 2880, 2880\n"
      "  Printer.CurrentX = 1440\n  Printer.CurrentY = 5760\n"
      "  Printer.Print \"PrinterText\"\n  Printer.Cls\n"
      "  Printer.PrintPage\n  Printer.PrintPage\n  Printer.EndDoc");
  EXPECT_FALSE(p->DocumentOpen());
  p->SetDocumentName(iPrinter::kDocumentName);
  const std::string pdf = WaitForPdf(tag);
  ASSERT_FALSE(pdf.empty()) << "no PDF for " << tag << " in " << PdfDir();
  const std::string info = RunUnix("/usr/bin/pdfinfo", pdf);
  EXPECT_EQ("2", PdfInfoField(info, "Pages")) << info;
  const std::string text = RunUnix("/usr/bin/pdftotext", pdf + " -");
  EXPECT_EQ(2, Count(text, "PrinterText")) << text;

  Device d;
  ASSERT_GT(d.dpi, 0);
  const int r = 72;
  for (int page : {1, 2}) {
    SCOPED_TRACE(page);
    Ppm ppm = Rasterise(pdf, page, r);
    ASSERT_GT(ppm.width, 0);
    struct Sample {
      const char* what;
      double x, y;
      COLORREF colour;
    } samples[] = {
        {"the rectangle's inside", 2160, 2160, RGB(0, 0, 255)},
        {"left of the rectangle", 720, 2160, RGB(255, 255, 255)},
        {"below the rectangle", 2160, 3400, RGB(255, 255, 255)},
        {"the thick line", 2880, 4320, RGB(255, 0, 0)},
        {"above the line", 2880, 3900, RGB(255, 255, 255)},
    };
    for (const Sample& s : samples) EXPECT_LE(Diff(s.colour, ppm.At(d.X(s.x, r), d.Y(s.y, r))), 90) << s.what;
  }
}

TEST(Printer, WindowsCopiedAtTheirSizeInInches) {
  ASSERT_FALSE(PdfDir().empty());
  iPrinter* p = ThePrinter();
  IWForm* f = formkit::MakeForm("PrintedOnPage", "  Type Pressed From Button\n  End Type\n");
  ASSERT_NE(nullptr, f);
  f->pdSetBackColor(RGB(255, 0, 0));
  f->imShow();
  f->imMove(0, 0, 4320, 2880);
  formkit::Place(f, "Pressed");
  formkit::Pump(200);
  RECT wr;
  GetWindowRect(f->HWindow, &wr);
  const int w = wr.right - wr.left, h = wr.bottom - wr.top;
  const std::string tag = Tag("PrinterForm");
  p->SetDocumentName(tag);
  formkit::RunBasic(
      "  Printer.CurrentX = 0\n  Printer.CurrentY = 10080\n"
      "  Printer.PrintForm PrintedOnPage.Pressed\n"  // a control: nothing
      "  Printer.CurrentY = 0\n  Printer.PrintForm PrintedOnPage\n"
      "  Printer.CurrentY = 7200\n  Printer.PrintWindow PrintedOnPage.Pressed\n"
      "  Printer.PrintPage\n  Printer.EndDoc");
  p->SetDocumentName(iPrinter::kDocumentName);
  const std::string pdf = WaitForPdf(tag);
  ASSERT_FALSE(pdf.empty());
  // Rasterised at the screen's resolution, the form is as many pixels as on the screen.
  HDC screen = GetDC(nullptr);
  const int sdpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  Ppm ppm = Rasterise(pdf, 1, sdpi);
  ASSERT_GT(ppm.width, 0);
  Device d;
  const int x0 = d.X(0, sdpi), y0 = d.Y(0, sdpi);
  // The client's red shows near the far corner, and the page is white just beyond it.
  EXPECT_LE(Diff(RGB(255, 0, 0), ppm.At(x0 + w - 20, y0 + h - 20)), 90);
  EXPECT_LE(Diff(RGB(255, 255, 255), ppm.At(x0 + w + 6, y0 + h / 2)), 60);
  EXPECT_LE(Diff(RGB(255, 255, 255), ppm.At(x0 + w / 2, y0 + h + 6)), 60);
  // The button, printed by PrintWindow 5 inches down, has its dark edges there; 7 inches
  // down, where PrintForm was given the button, the page is white.
  IWWindow* b = formkit::Embedded<IWWindow>(f, "Pressed");
  ASSERT_NE(nullptr, b);
  RECT br;
  GetWindowRect(b->HWindow, &br);
  auto dark = [&](int top) {
    int n = 0;
    for (int y = top; y < top + (br.bottom - br.top); ++y)
      for (int x = x0; x < x0 + (br.right - br.left); ++x) n += Diff(RGB(255, 255, 255), ppm.At(x, y)) > 150;
    return n;
  };
  EXPECT_GT(dark(d.Y(7200, sdpi)), 20);
  EXPECT_EQ(0, dark(d.Y(10080, sdpi)));
  f->imUnload();
}

TEST(Printer, PicturesOntoThePageAndThePageAsPictures) {
  iPrinter* p = NewPrinter("PicturePrinter");
  ASSERT_NE(nullptr, p);
  HENHMETAFILE square = GreenSquare();
  InterObj picture = IWXferData::MakePicture(square);
  DeleteEnhMetaFile(square);
  ASSERT_TRUE(picture.get());
  // Text only: nothing. A Font object, null: nothing.
  formkit::ReadObjects("Type PictureFont From Font\nEnd Type\n");
  InterObj font(ObjectStore::find("PictureFont"));
  xferkit::Source* text = new xferkit::Source;
  text->offerText(CF_TEXT, "only words");
  PrimInterObj x(IWXferData::PO_GetObject(), (unsigned char)ObjectStore::kTempModule, (tInterObjType)1);
  IWXferData::Native(x.get())->InitFromData(text);
  text->Release();
  InterObj textOnly(x.get());
  p->imPrintPicture(&textOnly);
  p->imPrintSizedPicture(&textOnly, 1000, 1000);
  p->imPrintPicture(&font);
  p->imPrintPicture(nullptr);
  p->imPrintSizedPicture(&font, 100, 100);
  InterObj pic(p->imGetSizedPicture(64, 32));
  std::unique_ptr<TDib> dib = DibOf(pic.get());
  ASSERT_TRUE(dib);
  EXPECT_EQ(64, dib->Width());
  EXPECT_EQ(32, dib->Height());
  EXPECT_LE(Diff(RGB(255, 255, 255), DibPixel(*dib, 32, 16)), 30) << "a page with nothing on it is white";

  p->imPrintPicture(&picture);
  pic = InterObj(p->imGetSizedPicture(64, 32));
  dib = DibOf(pic.get());
  ASSERT_TRUE(dib);
  EXPECT_LE(Diff(RGB(0, 255, 0), DibPixel(*dib, 32, 16)), 60) << "the picture fills the page";

  // GetPicture leaves no metafile behind.
  const long live = iPrinter::LiveMetafiles();
  for (int i = 0; i < 1000; ++i) p->imGetPicture();
  EXPECT_EQ(live, iPrinter::LiveMetafiles());
  IWXferData* made = IWXferData::Native(p->imGetPicture());
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(-1, made->imIndexFromFormat("Enhanced Metafile"));

  // PostClip: an enhanced metafile of the page's frame on the clipboard.
  p->imPostClip();
  EXPECT_EQ(live, iPrinter::LiveMetafiles());
  ASSERT_TRUE(OpenClipboard(nullptr));
  HENHMETAFILE clip = (HENHMETAFILE)GetClipboardData(CF_ENHMETAFILE);
  ENHMETAHEADER header = {};
  if (clip) GetEnhMetaFileHeader(clip, sizeof header, &header);
  CloseClipboard();
  ASSERT_NE(nullptr, clip);
  EXPECT_GT(header.rclFrame.right, 15000);  // hundredths of a millimetre: a whole page wide
  p->imNewPage();
  EXPECT_EQ(live, iPrinter::LiveMetafiles());

  // Sizes outside 1..8192 are refused.
  for (auto size : {std::make_pair(0L, 10L), std::make_pair(10L, 0L), std::make_pair(8193L, 10L),
                    std::make_pair(10L, 8193L), std::make_pair(-5L, -5L)}) {
    try {
      p->imGetSizedPicture(size.first, size.second);
      ADD_FAILURE() << size.first << " x " << size.second << " was taken";
    } catch (const StoreException& e) {
      EXPECT_EQ((unsigned)kMsgInvalidArgument, e.id()) << e.what();
    }
  }
}

TEST(Printer, ScaleSettersAndTheTextUnload) {
  iPrinter* p = NewPrinter("ScalePrinter");
  ASSERT_NE(nullptr, p);
  struct Row {
    long mode;
    long modeAfter;
  } rows[] = {
      {kScaleTwip, kScaleCustom}, {kScaleProportional, kScaleProportional}, {kScaleInch, kScaleCustom}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode);
    p->pdSetScaleMode(r.mode);
    p->pdSetScaleLeft(100);
    EXPECT_EQ(r.modeAfter, p->pdGetScaleMode());
    EXPECT_FLOAT_EQ(100, p->pdGetScaleLeft());
  }
  p->pdSetScaleMode(kScaleTwip);
  ValString text("");
  p->imTextUnload("  ", &text);
  EXPECT_EQ(std::string::npos, text.str().find("ScaleLeft")) << text.str();
  EXPECT_NE(std::string::npos, text.str().find(".ScaleMode = \"Twip\"")) << text.str();
  p->imScale(0, 0, 100, 200);
  EXPECT_EQ(kScaleCustom, p->pdGetScaleMode());
  ValString custom("");
  p->imTextUnload("  ", &custom);
  EXPECT_NE(std::string::npos, custom.str().find(".ScaleWidth = 100")) << custom.str();
  EXPECT_NE(std::string::npos, custom.str().find(".ScaleHeight = 200")) << custom.str();
  // In Custom, 100 units across are the page's width.
  TPoint corner;
  p->DrawUnits2Pixels(100, 200, corner);
  const TSize page = p->PagePixels();
  EXPECT_NEAR(page.cx, corner.x, 1);
  EXPECT_NEAR(page.cy, corner.y, 1);
  // Zero extents: 32712 naming the property, nothing divided by zero.
  for (const char* statement :
       {"  Printer.Scale 0, 0, 0, 10", "  Printer.ScaleMode = 0\n  Printer.ScaleWidth = 0",
        "  Printer.ScaleHeight = 0"}) {
    BasicOutcome out = RunStatements(statement);
    EXPECT_FALSE(out.ok) << statement;
    EXPECT_EQ((unsigned)kMsgInvalidArgument, out.errorId) << statement << ": " << out.error;
    EXPECT_NE(std::string::npos, out.error.find("Scale")) << statement << ": " << out.error;
  }
  formkit::RunBasic("  Printer.ScaleMode = 1");
}

// The text unload read back (through Basic, as the text reader runs it) into another
// printer gives an equal printer: entry texts of the drawing enumerations, the Font by
// its name, a Custom scale.
TEST(Printer, TheTextUnloadReadsBackIntoAnEqualPrinter) {
  iPrinter* from = NewPrinter("UnloadedPrinter");
  iPrinter* to = NewPrinter("ReadBackPrinter");
  ASSERT_TRUE(from && to);
  ASSERT_TRUE(formkit::ReadObjects("Type UnloadFont From Font\nEnd Type\n"));
  formkit::RunBasic(
      "  UnloadedPrinter.BevelInner = 2\n  UnloadedPrinter.BevelOuter = 3\n"
      "  UnloadedPrinter.BevelWidth = 4\n  UnloadedPrinter.DrawMode = 7\n  UnloadedPrinter.DrawStyle = 6\n"
      "  UnloadedPrinter.FillStyle = 5\n  UnloadedPrinter.DrawColor = &HFF00\n"
      "  UnloadedPrinter.Font = UnloadFont\n  UnloadedPrinter.Scale 10, 20, 310, 420");
  ValString text("");
  from->imTextUnload("  ", &text);
  const std::string lines = text.str();
  for (const char* line :
       {"  .BevelInner = \"Inset\"\n", "  .BevelOuter = \"Raised\"\n", "  .DrawMode = \"Xor Pen\"\n",
        "  .DrawStyle = \"Inside Solid\"\n", "  .FillStyle = \"Downward Diagonal\"\n", "  .Font = UnloadFont\n",
        "  .ScaleMode = \"Custom\"\n", "  .ScaleWidth = 300\n"})
    EXPECT_NE(std::string::npos, lines.find(line)) << line << "in:\n" << lines;
  formkit::RunBasic("  With ReadBackPrinter\n" + lines + "  End With");
  ValString again("");
  to->imTextUnload("  ", &again);
  EXPECT_EQ(lines, again.str());
  EXPECT_EQ(7, to->pdGetDrawMode());
  EXPECT_EQ(6, to->pdGetDrawStyle());
  EXPECT_EQ(5, to->pdGetFillStyle());
  EXPECT_EQ(from->pdGetFont(), to->pdGetFont());
  EXPECT_EQ(kScaleCustom, to->pdGetScaleMode());
  EXPECT_FLOAT_EQ(10, to->pdGetScaleLeft());
  EXPECT_FLOAT_EQ(400, to->pdGetScaleHeight());
}

// PrintSizedPicture of a metafile that one filled rectangle covers, at (1 in, 1 in) and
// 2 x 1 in: the rectangle found by its pixels in the printed PDF, within a pixel.
TEST(Printer, ASizedPictureLandsWhereAndAsLargeAsAsked) {
  ASSERT_FALSE(PdfDir().empty()) << "no printer rig: OV_PDF_DIR is not set";
  iPrinter* p = ThePrinter();
  ASSERT_NE(nullptr, p);
  // The frame (hundredths of a millimetre) is exactly the 200 x 100 pixels filled on the
  // reference device, the screen.
  HDC screen = GetDC(nullptr);
  RECT frame = {0, 0, MulDiv(200, GetDeviceCaps(screen, HORZSIZE) * 100, GetDeviceCaps(screen, HORZRES)),
                MulDiv(100, GetDeviceCaps(screen, VERTSIZE) * 100, GetDeviceCaps(screen, VERTRES))};
  ReleaseDC(nullptr, screen);
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT r = {0, 0, 200, 100};
  FillRect(dc, &r, blue);
  DeleteObject(blue);
  HENHMETAFILE mf = CloseEnhMetaFile(dc);
  InterObj picture = IWXferData::MakePicture(mf);
  DeleteEnhMetaFile(mf);
  ASSERT_TRUE(picture.get());
  const std::string tag = Tag("PrinterSized");
  p->SetDocumentName(tag);
  formkit::RunBasic("  Printer.ScaleMode = 1\n  Printer.CurrentX = 1440\n  Printer.CurrentY = 1440");
  p->imPrintSizedPicture(&picture, 2880, 1440);
  formkit::RunBasic("  Printer.PrintPage\n  Printer.EndDoc");
  p->SetDocumentName(iPrinter::kDocumentName);
  const std::string pdf = WaitForPdf(tag);
  ASSERT_FALSE(pdf.empty()) << "no PDF for " << tag << " in " << PdfDir();
  Device d;
  ASSERT_GT(d.dpi, 0);
  const int dpi = 72;
  Ppm ppm = Rasterise(pdf, 1, dpi);
  ASSERT_GT(ppm.width, 0);
  auto blueAt = [&](int x, int y) { return Diff(RGB(0, 0, 255), ppm.At(x, y)) <= 120; };
  // The blue run across the middle row and down the middle column.
  const int midY = d.Y(2160, dpi), midX = d.X(2880, dpi);
  int left = -1, right = -1, top = -1, bottom = -1;
  for (int x = 0; x < ppm.width; ++x)
    if (blueAt(x, midY)) {
      if (left < 0) left = x;
      right = x + 1;
    }
  for (int y = 0; y < ppm.height; ++y)
    if (blueAt(midX, y)) {
      if (top < 0) top = y;
      bottom = y + 1;
    }
  SCOPED_TRACE(std::to_string(left) + "," + std::to_string(top) + " to " + std::to_string(right) + "," +
               std::to_string(bottom));
  EXPECT_NEAR(d.X(1440, dpi), left, 1);
  EXPECT_NEAR(d.X(4320, dpi), right, 1);
  EXPECT_NEAR(d.Y(1440, dpi), top, 1);
  EXPECT_NEAR(d.Y(2880, dpi), bottom, 1);
}

TEST(Printer, WrongObjectsAreIgnored) {
  iPrinter* p = NewPrinter("PickyPrinter");
  ASSERT_NE(nullptr, p);
  InterObjRep* window = formkit::NewWindow("NotAFont");
  p->pdSetFont(nullptr);
  p->pdSetFont(window);
  EXPECT_EQ(nullptr, p->pdGetFont());
  ASSERT_TRUE(formkit::ReadObjects("Type KeptFont From Font\nEnd Type\n"));
  InterObjRep* font = ObjectStore::find("KeptFont");
  p->pdSetFont(font);
  p->pdSetFont(window);
  EXPECT_EQ(font, p->pdGetFont());
  InterObj w(window);
  p->imPrintPicture(&w);
  p->imPrintSizedPicture(&w, 10, 10);
  p->imPrintForm(&w);  // no form (and no window handle)
  p->imPrintWindow(nullptr);
  p->imPrintForm(nullptr);
}

// The PDFs of documents named "Orvanel Doc" (cups-pdf names a file after its job's title).
std::vector<std::string> PlainDocuments() {
  std::vector<std::string> found = PdfsTagged("Orvanel_Doc");
  std::sort(found.begin(), found.end());
  return found;
}

// The child's part of the test below, run only in the child process it starts: a page
// printed, Setup (the dialog answered OK by the parent), another page printed.
TEST(Printer, DISABLED_PrintsAroundSetup) {
  iPrinter* p = ThePrinter();
  ASSERT_NE(nullptr, p);
  ASSERT_TRUE(formkit::ReadObjects("Type ChildFont From Font\nEnd Type\n"));
  formkit::RunBasic("  ChildFont.FaceName = \"Arial\"\n  ChildFont.Size = 24\n  Printer.Font = ChildFont");
  formkit::RunBasic("  Printer.CurrentX = 1440\n  Printer.CurrentY = 1440\n  Printer.Print \"BeforeSetup\"\n"
                    "  Printer.PrintPage");
  ASSERT_TRUE(p->DocumentOpen());
  const HDC first = p->getPrintDC() ? p->getPrintDC()->GetHDC() : nullptr;
  ASSERT_NE(nullptr, first);
  formkit::RunBasic("  Printer.Setup");
  EXPECT_FALSE(p->DocumentOpen()) << "Setup ended the document";
  ASSERT_NE(nullptr, p->getPrintDC());
  EXPECT_NE(first, p->getPrintDC()->GetHDC()) << "the print DC is the one the dialog chose";
  formkit::RunBasic("  Printer.CurrentX = 1440\n  Printer.CurrentY = 1440\n  Printer.Print \"AfterSetup\"\n"
                    "  Printer.PrintPage\n  Printer.EndDoc");
}

// A page printed, Setup answered OK, another page printed, in a child run of this
// program (after Wine's print dialog has run, a process no longer finds the default
// printer): Setup ended the first document and dropped the print DC, and the next page
// went to the printer chosen, as a document of its own.
TEST(Printer, SetupAnsweredOkPrintsTheNextPageOnTheChosenPrinter) {
  ASSERT_FALSE(PdfDir().empty()) << "no printer rig: OV_PDF_DIR is not set";
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  const std::vector<std::string> before = PlainDocuments();
  testkit::ProcessBoxes boxes;
  boxes.Answer("Print", IDOK);
  testkit::ProcessOutcome out = boxes.Run(std::string("\"") + self +
                                              "\" --gtest_also_run_disabled_tests"
                                              " --gtest_filter=Printer.DISABLED_PrintsAroundSetup",
                                          90000);
  ASSERT_TRUE(out.started && out.finished);
  EXPECT_EQ(0u, out.exitCode) << "the child's checks";
  ASSERT_EQ(1u, out.boxes.size()) << "the print dialog, answered OK";
  // Two new documents, one page each: the page before Setup and the page after it.
  std::vector<std::string> made;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(200)) {
    made.clear();
    for (const std::string& f : PlainDocuments())
      if (std::find(before.begin(), before.end(), f) == before.end()) made.push_back(f);
    DWORD code = 1;
    if (made.size() >= 2 && (RunUnix("/usr/bin/pdfinfo", made[0], &code), code == 0) &&
        (RunUnix("/usr/bin/pdfinfo", made[1], &code), code == 0))
      break;
  }
  ASSERT_EQ(2u, made.size());
  std::string texts;
  for (const std::string& pdf : made) {
    EXPECT_EQ("1", PdfInfoField(RunUnix("/usr/bin/pdfinfo", pdf), "Pages")) << pdf;
    const std::string text = RunUnix("/usr/bin/pdftotext", pdf + " -");
    EXPECT_EQ(1, Count(text, "BeforeSetup") + Count(text, "AfterSetup")) << pdf << ": " << text;
    texts += text;
  }
  EXPECT_EQ(1, Count(texts, "BeforeSetup")) << texts;
  EXPECT_EQ(1, Count(texts, "AfterSetup")) << texts;
}

// Last: Wine's print dialog, once run, leaves the process without a default printer.
TEST(Printer, SetupWithoutAMainWindowShowsTheDialog) {
  iPrinter* p = ThePrinter();
  ASSERT_NE(nullptr, p);
  TApplication& app = formkit::TestApp();
  ASSERT_EQ(nullptr, app.GetMainWindow());
  testkit::BoxAnswerer boxes;
  boxes.Script(IDCANCEL);
  formkit::RunBasic("  Printer.Setup");
  EXPECT_EQ(1u, boxes.Boxes().size());
  EXPECT_EQ("1", formkit::RunBasicValue("Printer.Page"));
}

}  // namespace
