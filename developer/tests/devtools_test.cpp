// The developer environment sample end to end, as a person uses it: ovrun.exe runs
// formdemo.obo with devtools.obo in a scratch folder, its boxes answered from here, and
// this test works the windows of that process with real mouse and keys (SendInput): a
// drag on the form editor's glass, undo and redo keys, a new button drawn, "Save" and
// "Quit". The saved formdemo.obo is then read as text and run on its own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "launchertest.h"
#include "testkit/formdriver.h"
#include "testkit/inputfeed.h"
#include "testkit/testkit.h"

using namespace launchertest;

namespace {

const char kFormCaption[] = "Orvanel form demo";

// A control's rectangle in its parent's client coordinates.
RECT PlaceOf(HWND control) {
  RECT r = {};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Waits up to timeoutMs until the control's left and top are x and y.
bool WaitForPlace(HWND control, int x, int y, DWORD timeoutMs = 5000) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(50)) {
    RECT r = PlaceOf(control);
    if (r.left == x && r.top == y) return true;
  }
  return false;
}

std::string Where(HWND control) {
  RECT r = PlaceOf(control);
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

// A screen point of the control's client area, dx and dy from its top left.
POINT ScreenPoint(HWND window, int dx, int dy) {
  POINT p = {dx, dy};
  ClientToScreen(window, &p);
  return p;
}

// Presses at from, moves to to in steps and releases: a drag the glass tracks.
bool Drag(POINT from, POINT to) {
  testkit::InputFeed feed;
  feed.MoveTo(from.x, from.y).Press().MoveInSteps(from.x, from.y, to.x, to.y, 6).Release();
  return feed.Run();
}

HWND WaitForButton(HWND form, const std::string& text, DWORD timeoutMs = 5000) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(50))
    if (HWND b = testkit::FindButton(form, text)) return b;
  return nullptr;
}

// Runs ovrun.exe with args in dir, answering its boxes (but those captioned as in
// leave), while drive works its windows from another thread; drive's report goes to seen.
testkit::ProcessOutcome RunDriven(const std::string& args, const std::string& dir,
                                  const std::vector<std::string>& leave,
                                  const std::function<std::string()>& drive, std::string& seen) {
  testkit::ProcessBoxes boxes;
  for (const std::string& l : leave) boxes.Leave(l);
  std::thread driver([&] { seen = drive(); });
  testkit::ProcessOutcome out = boxes.Run("\"" + ProgramFolder() + "\\ovrun.exe\" " + args, 120000, dir.c_str());
  driver.join();
  return out;
}

std::string Artefact(const std::string& name) {
  std::string dir = ProgramFolder() + "\\..\\test-artefacts";
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir + "\\" + name;
}

// Grid steps of the glass, in pixels, at start.
const int kGrid = 10;

// The editing session: every step that fails ends it with a report of what was seen;
// "ok" when all went as a person would expect.
std::string EditFormDemo() {
  HWND tools = testkit::WaitForForm("DevTools", 90000);
  if (!tools) return "no DevTools form";
  HWND form = testkit::WaitForForm(kFormCaption, 10000);
  if (!form) return "no form to edit";
  HWND button1 = testkit::FindButton(form, "Click me");
  if (!button1) return "no Button1";
  Sleep(500);  // the glass is up and painted
  RECT at = PlaceOf(button1);

  // Three grid steps right and two down.
  POINT grab = ScreenPoint(button1, 20, 10);
  POINT drop = {grab.x + 3 * kGrid, grab.y + 2 * kGrid};
  if (!Drag(grab, drop)) return "the drag did not run";
  const int movedX = at.left + 3 * kGrid, movedY = at.top + 2 * kGrid;
  if (!WaitForPlace(button1, movedX, movedY)) return "after the drag Button1 is at " + Where(button1);

  // U takes it back, Shift+U does it again.
  testkit::Keystroke('U');
  if (!WaitForPlace(button1, at.left, at.top)) return "after U Button1 is at " + Where(button1);
  testkit::Keystroke('U', false, true);
  if (!WaitForPlace(button1, movedX, movedY)) return "after Shift+U Button1 is at " + Where(button1);

  // "Button", then a rectangle drawn on the form: a new button named Button2.
  HWND add = testkit::FindButton(tools, "Button");
  if (!add || !testkit::ClickCentre(add)) return "no Button command";
  Sleep(300);
  HWND client = GetParent(button1);
  if (!Drag(ScreenPoint(client, 40, 120), ScreenPoint(client, 150, 150))) return "the second drag did not run";
  HWND button2 = WaitForButton(form, "Button2");
  if (!button2) return "no Button2 after drawing";

  testkit::Screenshot(Artefact("ovdev_devtools_test_editing.png"));

  // "Save", then "Quit".
  HWND save = testkit::FindButton(tools, "Save");
  if (!save || !testkit::ClickCentre(save)) return "no Save command";
  if (!testkit::WaitForCaption(tools, "DevTools: saved")) return "not saved: " + testkit::CaptionOf(tools);
  HWND quit = testkit::FindButton(tools, "Quit");
  if (!quit || !testkit::ClickCentre(quit)) return "no Quit command";
  return "ok";
}

// The arguments of the "Move" in the reconstruction block of the embedded control
// ("With .Button1" ... "End With  'Form1.Button1"); "" when there is none.
std::string MoveOf(const std::string& text, const std::string& control) {
  size_t begin = text.find("With ." + control + "\n");
  if (begin == std::string::npos) return "";
  size_t end = text.find("End With", begin);
  size_t at = text.find(".Move(", begin);
  if (at == std::string::npos || at > end) return "";
  at += 6;
  return text.substr(at, text.find(')', at) - at);
}

TEST(DevTools, EditingTheFormDemoAndSavingItKeepsEveryChange) {
  testkit::TestDataDir dir("ovdev_devtools");
  for (const char* f : {"formdemo.obo", "devtools.obo"})
    ASSERT_TRUE(CopyFileA((WinePath(OV_SAMPLES_DIR) + "\\" + f).c_str(), dir.File(f).c_str(), FALSE)) << f;
  std::string seen;
  testkit::ProcessOutcome out =
      RunDriven("formdemo.obo devtools.obo -app DevTools", dir.Path(), {"Menu Editor"}, EditFormDemo, seen);
  EXPECT_EQ("ok", seen);
  ASSERT_TRUE(out.finished);
  for (const auto& b : out.boxes) ADD_FAILURE() << "box: " << b.caption << ": " << b.text;

  std::string saved = ReadWholeFile(dir.File("formdemo.obo"));
  EXPECT_NE(std::string::npos, saved.find("Type Button2 From Button")) << saved;
  // Twips exact: three and two grid steps of 15 twips a pixel from 600, 600.
  EXPECT_EQ("1050, 900, 2400, 600", MoveOf(saved, "Button1")) << saved;
  for (const char* tool : {"FormEditor", "ObjectEditor", "PropertyEditor", "MenuEditor", "DevTools", "ovdev"})
    EXPECT_EQ(std::string::npos, saved.find(tool)) << tool << " in\n" << saved;

  // The saved application on its own: Button1 at its new place, a click counts.
  std::string ran;
  out = RunDriven("formdemo.obo -app FormDemo", dir.Path(), {}, [] {
    HWND form = testkit::WaitForForm(kFormCaption, 60000);
    if (!form) return std::string("no form");
    HWND button = testkit::FindButton(form, "Click me");
    if (!button) return std::string("no button");
    std::string where = Where(button);
    testkit::ClickCentre(button);
    testkit::WaitForCaption(form, "Clicked 1");
    std::string caption = testkit::CaptionOf(form);
    testkit::Screenshot(Artefact("ovdev_devtools_test_saved.png"));
    testkit::CloseForm(form);
    return where + "|" + caption;
  }, ran);
  ASSERT_TRUE(out.finished);
  EXPECT_EQ("70,60 160x40|Clicked 1", ran);
  EXPECT_EQ(41u, out.exitCode);
  EXPECT_TRUE(out.boxes.empty());
}

}  // namespace
