// Drawings of an application written as text, through ovrun.exe as a program: the first
// run lists a red line, a green oval and a Basic "Arrow" line with a data field on a
// markup layer and saves the module as text; a second run reads them back from the
// text, draws them (pixels on the screen), finds the arrow with its field and saves
// again, writing the same bytes.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "testkit/formdriver.h"
#include "testkit/testkit.h"

namespace {

const char kHead[] =
    "' A form with a markup layer. DrawApp lists three drawings and saves the module;\n"
    "' ShowApp finds them again in the text and saves it once more.\n"
    "Begin Code\n"
    "  ModuleManager.PublishObjectDLL(\"oviui1\")\n"
    "  ModuleManager.PublishObjectDLL(\"oviui2\")\n"
    "End Code\n"
    "\n"
    "Type Form1 From Form\n"
    "  Type L From MarkupLayer\n"
    "  End Type\n"
    "End Type\n"
    "\n"
    "Type Arrow From GdiLine\n"
    "  Dim Head As Long\n"
    "End Type\n"
    "\n";

// An application type whose Startup runs body, then shows Form1; it may always close.
std::string AppType(const char* name, const char* body) {
  return std::string("Type ") + name + " From Application\n  Sub Startup()\n" + body +
         "    MainForm = Form1\n  End Sub\n\n  Function CanClose() As Integer\n    CanClose = True\n"
         "  End Function\nEnd Type\n\n";
}

const char kDrawStartup[] =
    "    Dim ln As New GdiLine\n"
    "    Dim sh As New GdiShape\n"
    "    Dim ar As New Arrow\n"
    "    Dim p As New Pen\n"
    "    Dim b As New Brush\n"
    "    p.Color = &HFF\n"
    "    p.Width = 5\n"
    "    ln.SetPen p\n"
    "    ln.x1 = 10\n"
    "    ln.y1 = 10\n"
    "    ln.x2 = 190\n"
    "    ln.y2 = 10\n"
    "    b.FillColor = &HFF00\n"
    "    sh.SetBrush b\n"
    "    sh.Shape = \"Oval\"\n"
    "    sh.x1 = 40\n"
    "    sh.y1 = 40\n"
    "    sh.x2 = 160\n"
    "    sh.y2 = 110\n"
    "    ar.SetPen p\n"
    "    ar.x1 = 10\n"
    "    ar.y1 = 130\n"
    "    ar.x2 = 190\n"
    "    ar.y2 = 130\n"
    "    ar.Head = 7\n"
    "    Form1.L.AddObject ln\n"
    "    Form1.L.AddObject sh\n"
    "    Form1.L.AddObject ar\n"
    "    Form1.Caption = \"Saved \" & ModuleManager.SaveModule(Form1)\n";

const char kShowStartup[] =
    "    Dim a As Object\n"
    "    Set a = Form1.L.FindObject(100 * Screen.TwipsPerPixelX, 130 * Screen.TwipsPerPixelY)\n"
    "    Form1.Caption = \"Loaded \" & a.Head & \" \" & ModuleManager.SaveModule(Form1)\n";

const char kTail[] =
    "Begin Code\n"
    "  Form1.Caption = \"Starting\"\n"
    "  Form1.Move 1500, 1500, 4500, 3600\n"
    "  Form1.L.Move 0, 0, 3300, 2400\n"
    "End Code\n";

std::string Program() {
  return kHead + AppType("DrawApp", kDrawStartup) + AppType("ShowApp", kShowStartup) + kTail;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The screen's colour at a pixel of the layer.
COLORREF At(HWND layer, int x, int y) {
  POINT p = {x, y};
  ClientToScreen(layer, &p);
  HDC dc = GetDC(nullptr);
  COLORREF c = GetPixel(dc, p.x, p.y);
  ReleaseDC(nullptr, dc);
  return c;
}

const char kRedGreenRed[] = "|0000ff|00ff00|0000ff";  // COLORREF bytes: blue, green, red

// The form's caption, then the colours on the red line, inside the oval and on the
// arrow; the form is closed after. The program paints on its own thread, late on a busy
// machine: the colours are read again after each redraw until they are the drawings'
// (or 10 s have gone, when the last colours read are what the test sees).
std::string Seen(const std::string& caption) {
  HWND form = testkit::WaitForForm(caption, 90000);
  if (!form) return "no form";
  HWND layer = testkit::FindChildOfClass(form, "OrvanelDrawable");
  if (!layer) return "no layer";
  SetForegroundWindow(form);
  char colours[64] = "";
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000;) {
    RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(500);
    snprintf(colours, sizeof colours, "|%06lx|%06lx|%06lx", (unsigned long)At(layer, 100, 10),
             (unsigned long)At(layer, 100, 75), (unsigned long)At(layer, 100, 130));
    if (std::string(colours) == kRedGreenRed) break;
  }
  std::string seen = testkit::CaptionOf(form) + colours;
  testkit::CloseForm(form);
  return seen;
}

// Runs the program's application app, looking at its form while it runs.
testkit::ProcessOutcome RunApp(const testkit::TestDataDir& dir, const char* app, const std::string& caption,
                            std::string& seen) {
  testkit::ProcessBoxes boxes;
  std::thread driver([&] { seen = Seen(caption); });
  testkit::ProcessOutcome out =
      boxes.Run("\"" + testkit::ProgramFolder() + "\\ovrun.exe\" markup.obo -app " + app, 120000, dir.Path().c_str());
  driver.join();
  return out;
}

TEST(MarkupText, DrawingsOfATextApplicationAreDrawnAgainFromItsText) {
  testkit::TestDataDir dir("oviui2_markup_text");
  const std::string path = dir.File("markup.obo");
  std::ofstream(path, std::ios::binary) << Program();

  std::string seen;
  testkit::ProcessOutcome out = RunApp(dir, "DrawApp", "Saved -1", seen);
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
  EXPECT_EQ(std::string("Saved -1") + kRedGreenRed, seen);
  const std::string text = ReadAll(path);
  for (const char* line : {".TextDrawing \"GdiLine\"", ".TextDrawing \"GdiShape\"", ".TextDrawing \"Arrow\""})
    EXPECT_NE(std::string::npos, text.find(line)) << line << " in\n" << text;

  out = RunApp(dir, "ShowApp", "Loaded 7 -1", seen);
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
  EXPECT_EQ(std::string("Loaded 7 -1") + kRedGreenRed, seen);
  EXPECT_EQ(text, ReadAll(path)) << "saved again: the same bytes";
}

}  // namespace
