// "Printer" with no printer to print on: drawing still records on a letter page with the
// screen as reference, Width and Height answer that page, and PrintPage is a Basic error
// that Basic can catch; a printer object looks for the default printer only when first
// used. The user's default printer setting is taken away for the test
// and put back, so the program runs alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "formkit.h"
#include "guiobjects1/iprinter.h"
#include "guiobjects1/iwxferdata.h"
#include "printerkit.h"
#include "winlib/dib.h"

namespace {

using printerkit::DefaultPrinterSetting;

TEST(Printer, WithoutAPrinterDrawingRecordsAndPrintPageIsABasicError) {
  // The spooler reads the system's printers when it is first loaded, and makes one the
  // default when there is none: load it before the setting goes.
  ASSERT_NE(nullptr, LoadLibraryA("winspool.drv"));
  formkit::TestApp();
  DefaultPrinterSetting setting;
  struct Case {
    const char* what;
    const char* name;
    const char* device;  // null: no default printer at all
  } cases[] = {
      {"no default printer", "NoPrinter", nullptr},
      {"a default printer that is gone", "GonePrinter",
       "OrvanelGonePrinter,winspool,CUPS:OrvanelGonePrinter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.device)
      setting.Set(c.device);
    else
      setting.Remove();
    // A printer object used now looks for the default printer now.
    InterObjRep* proto = iPrinter::PO_GetObject();
    OpenModuleResource open(formkit::TestModule());
    PrimInterObj obj(proto, c.name, 0);
    iPrinter* p = iPrinter::Native(obj.get());
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(nullptr, p->getPrintDC());
    const std::string n = c.name;
    EXPECT_EQ("12240", formkit::RunBasicValue(n + ".Width"));
    EXPECT_EQ("15840", formkit::RunBasicValue(n + ".Height"));
    testkit::BoxAnswerer boxes;  // a box would be a fault: answered, and counted
    formkit::RunBasic("  " + n + ".FillColor = &HFF0000\n  " + n + ".Rectangle 0, 0, 2880, 2880");
    BasicOutcome out = BasicRunner::CompileAndRun("Sub S()\n  " + n + ".PrintPage\nEnd Sub\n", "S");
    EXPECT_FALSE(out.ok);
    EXPECT_NE(std::string::npos, out.error.find("PrintPage: there is no printer.")) << out.error;
    out =
        BasicRunner::CompileAndRun("Function F() As String\n  Try\n    " + n +
                                       ".PrintPage\n    F = \"printed\"\n  Catch\n    F = \"caught\"\n  End "
                                       "Try\nEnd Function\n",
                                   "F");
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ("caught", out.result);
    EXPECT_TRUE(boxes.Boxes().empty());
    // The drawing is on the page: a tenth of the letter page, its first two inches blue.
    InterObj pic(p->imGetSizedPicture(85, 110));
    IWXferData* x = IWXferData::Native(pic.get());
    ASSERT_NE(nullptr, x);
    STGMEDIUM m = {};
    std::unique_ptr<TDib> dib(x->GetDib(m));
    ASSERT_TRUE(dib);
    EXPECT_EQ(85, dib->Width());
    // Bottom-up rows: row Height() - 1 - y holds the picture's line y.
    const int stride = (dib->Width() * dib->BitsPixel() + 31) / 32 * 4;
    auto pixel = [&](int px, int py) {
      const uint8_t* row = (const uint8_t*)dib->GetBits() + (size_t)stride * (dib->Height() - 1 - py);
      const int bytes = dib->BitsPixel() / 8;
      return RGB(row[px * bytes + 2], row[px * bytes + 1], row[px * bytes]);
    };
    ASSERT_GE(dib->BitsPixel(), 24);
    EXPECT_EQ(RGB(0, 0, 255), pixel(10, 10));
    EXPECT_EQ(RGB(255, 255, 255), pixel(60, 80));
    dib.reset();
    if (m.tymed != TYMED_NULL) ReleaseStgMedium(&m);
  }
}

// Making a printer object asks the spooler nothing (a program that never prints does not
// wait for it): the default printer is the one set when the object is first used.
TEST(Printer, TheDefaultPrinterIsTheOneSetWhenThePrinterIsFirstUsed) {
  ASSERT_NE(nullptr, LoadLibraryA("winspool.drv"));
  formkit::TestApp();
  DefaultPrinterSetting setting;
  if (!setting.Had()) GTEST_SKIP() << "no default printer on this machine";
  setting.Remove();
  InterObjRep* proto = iPrinter::PO_GetObject();
  OpenModuleResource open(formkit::TestModule());
  PrimInterObj obj(proto, "LaterPrinter", 0);
  iPrinter* p = iPrinter::Native(obj.get());
  ASSERT_NE(nullptr, p);
  setting.Set(setting.Saved());
  EXPECT_NE(nullptr, p->getPrintDC());
}

}  // namespace
