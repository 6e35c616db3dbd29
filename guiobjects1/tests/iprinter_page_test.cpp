// Text on a printed page as a program prints it: ovrun.exe runs a module whose "Startup"
// writes lines on the "Printer" with TextOut and with the Print statement, prints the
// page on the rig's PDF printer and ends. The PDF read back (poppler's pdftotext and
// pdffonts) gives every line as it was written, each in the Font set at its size; a
// program that sets no Font still prints readable lines. Alone on the display, as the
// other tests of the rig's printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/pdfkit.h"
#include "testkit/testkit.h"

namespace {

using namespace pdfkit;

const char kLine[] = "Page 1, Orvanel sample line";

// Lines %TAG% marks as this run's; %FONT% are the Font's lines, or none.
const char kModule[] = R"(' Lines on the printer with TextOut and Print, one page.
Begin Code
  ModuleManager.PublishObjectDLL("oviui1")
End Code

Type PageFont From Font
End Type

Type BigFont From Font
End Type

Type PrintApp From Application
  Sub Startup()
%FONT%
    Printer.CurrentX = 1440
    Printer.CurrentY = 1440
    Printer.TextOut "Page 1, Orvanel sample line"
    Printer.CurrentX = 1440
    Printer.CurrentY = 2160
    Printer.TextOut "Page 1, Orvanel sample line"
    Printer.CurrentX = 1440
    Printer.CurrentY = 2880
    Printer.Print "Printed with the Print statement"
    Printer.Print "%TAG%"
%BIG%
    Printer.PrintPage
    Printer.EndDoc
    ExitCode = 7
  End Sub
End Type
)";

// A second Font, twice the size, for the last two lines.
const char kFonts[] = R"(    PageFont.FaceName = "Tahoma"
    PageFont.Size = 14
    PageFont.Bold = False
    Printer.Font = PageFont)";
const char kBigLines[] = R"(    BigFont.FaceName = "Tahoma"
    BigFont.Size = 28
    BigFont.Bold = False
    Printer.Font = BigFont
    Printer.CurrentX = 1440
    Printer.CurrentY = 5760
    Printer.TextOut "Large TextOut"
    Printer.CurrentX = 1440
    Printer.CurrentY = 7200
    Printer.Print "Large Print")";

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// The lines of text, each with its trailing blanks cut; blank lines left out.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line.erase(line.find_last_not_of(" \r\f") + 1);
    line.erase(0, line.find_first_not_of(" \f"));
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// One word of pdftotext's -bbox page: its text and its box, in points.
struct Word {
  std::string text;
  double height;
};

double Attribute(const std::string& tag, const char* name) {
  size_t at = tag.find(std::string(name) + "=\"");
  return at == std::string::npos ? 0 : std::atof(tag.c_str() + at + std::strlen(name) + 2);
}

std::vector<Word> Words(const std::string& bbox) {
  std::vector<Word> out;
  for (size_t at = bbox.find("<word "); at != std::string::npos; at = bbox.find("<word ", at + 1)) {
    size_t close = bbox.find('>', at), end = bbox.find("</word>", at);
    if (close == std::string::npos || end == std::string::npos) break;
    const std::string tag = bbox.substr(at, close - at);
    out.push_back({bbox.substr(close + 1, end - close - 1), Attribute(tag, "yMax") - Attribute(tag, "yMin")});
  }
  return out;
}

// The heights of the words that are text, in the page's order.
std::vector<double> HeightsOf(const std::vector<Word>& words, const std::string& text) {
  std::vector<double> out;
  for (const Word& w : words)
    if (w.text == text) out.push_back(w.height);
  return out;
}

// The names of the PDF's fonts (pdffonts' first column).
std::vector<std::string> Fonts(const std::string& pdf) {
  std::vector<std::string> out;
  std::istringstream in(RunUnix("/usr/bin/pdffonts", pdf));
  std::string line;
  for (int n = 0; std::getline(in, line); ++n)
    if (n >= 2 && !line.empty()) out.push_back(line.substr(0, line.find(' ')));
  return out;
}

// ovrun runs the module; the PDF of the page it printed (Unix path), or "" when none
// came. tag is printed on the page: the new "Orvanel Doc" that holds it is this run's.
std::string PrintThroughOvrun(const std::string& module, const std::string& tag,
                              testkit::ProcessOutcome& out) {
  testkit::TestDataDir dir("printer_page");
  {
    std::ofstream f(dir.File("page.obo"), std::ios::binary);
    f << module;
  }
  const std::vector<std::string> before = PdfsTagged("Orvanel_Doc");
  testkit::ProcessBoxes boxes;
  out = boxes.Run("\"" + testkit::ProgramFolder() + "\\ovrun.exe\" page.obo -app PrintApp", 60000,
                  dir.Path().c_str());
  if (!out.finished) return "";
  for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(200)) {
    for (const std::string& pdf : PdfsTagged("Orvanel_Doc")) {
      if (std::find(before.begin(), before.end(), pdf) != before.end()) continue;
      DWORD code = 1;
      RunUnix("/usr/bin/pdfinfo", pdf, &code);
      if (code == 0 && RunUnix("/usr/bin/pdftotext", pdf + " -").find(tag) != std::string::npos) return pdf;
    }
  }
  return "";
}

TEST(PrinterPage, TextReadsBack) {
  ASSERT_FALSE(PdfDir().empty()) << "no printer rig: OV_PDF_DIR is not set";
  struct Case {
    const char* what;
    bool withFont;
  } cases[] = {{"the Font set", true}, {"no Font", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string tag = Tag("PageTag");
    std::string module = Replace(kModule, "%TAG%", tag);
    module = Replace(module, "%FONT%", c.withFont ? kFonts : "");
    module = Replace(module, "%BIG%", c.withFont ? kBigLines : "");
    testkit::ProcessOutcome out;
    const std::string pdf = PrintThroughOvrun(module, tag, out);
    ASSERT_TRUE(out.started && out.finished);
    EXPECT_EQ(7u, out.exitCode);
    EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
    ASSERT_FALSE(pdf.empty()) << "no page with " << tag << " in " << PdfDir();

    // Every line as written, in the order printed: the letters of a line on one spot
    // come back one to a line.
    std::vector<std::string> want = {kLine, kLine, "Printed with the Print statement", tag};
    if (c.withFont) want.insert(want.end(), {"Large TextOut", "Large Print"});
    const std::string text = RunUnix("/usr/bin/pdftotext", "-layout " + pdf + " -");
    EXPECT_EQ(want, Lines(text)) << text;

    // One font for all of them: TextOut's lines are in the font Print's are.
    const std::vector<std::string> fonts = Fonts(pdf);
    EXPECT_EQ(1u, fonts.size()) << RunUnix("/usr/bin/pdffonts", pdf);
    const std::vector<Word> words = Words(RunUnix("/usr/bin/pdftotext", "-bbox " + pdf + " -"));
    // Both lines of TextOut and the line of Print, word for word as tall.
    const std::vector<double> sample = HeightsOf(words, "Orvanel"), printed = HeightsOf(words, "Printed");
    ASSERT_EQ(2u, sample.size());
    ASSERT_EQ(1u, printed.size());
    EXPECT_GT(printed[0], 0);
    EXPECT_NEAR(printed[0], sample[0], 0.01);
    EXPECT_NEAR(printed[0], sample[1], 0.01);
    if (!c.withFont) continue;
    // The size set is the size of the letters: a word's box is the font's ascent and
    // descent, about its size (0.97 of it for the face the rig prints), not the smaller
    // letters of a font whose cell is that size.
    EXPECT_EQ(std::string::npos, fonts[0].find("Bold")) << fonts[0];
    EXPECT_NEAR(14 * 0.97, printed[0], 14 * 0.05);
    const std::vector<double> large = HeightsOf(words, "Large");
    ASSERT_EQ(2u, large.size());
    EXPECT_NEAR(28 * 0.97, large[0], 28 * 0.05);
    EXPECT_NEAR(large[0], large[1], 0.01);
  }
}

}  // namespace
