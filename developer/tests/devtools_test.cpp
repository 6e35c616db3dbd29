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

// The top-level window of process pid whose caption starts with prefix, or null. The
// enumeration callbacks are CALLBACK functions: the 32-bit build calls them stdcall.
struct TopLevelSearch {
  DWORD pid;
  const std::string* prefix;
  HWND found;
};

BOOL CALLBACK MatchTopLevel(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<TopLevelSearch*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner != s->pid || !IsWindowVisible(w)) return TRUE;
  if (testkit::CaptionOf(w).compare(0, s->prefix->size(), *s->prefix) != 0) return TRUE;
  s->found = w;
  return FALSE;
}

HWND TopLevelOf(DWORD pid, const std::string& prefix) {
  TopLevelSearch s = {pid, &prefix, nullptr};
  EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// The child (at any depth) with control id id, or null.
struct ChildSearch {
  int id;
  HWND found;
};

BOOL CALLBACK MatchChildId(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<ChildSearch*>(p);
  if (GetDlgCtrlID(w) != s->id) return TRUE;
  s->found = w;
  return FALSE;
}

HWND ChildById(HWND parent, int id) {
  ChildSearch s = {id, nullptr};
  EnumChildWindows(parent, MatchChildId, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// A press and release at a screen point, as a person clicks.
bool ClickAt(POINT p) {
  testkit::InputFeed feed;
  feed.MoveTo(p.x, p.y).Press().Release();
  return feed.Run();
}

// Keys typed for text (letters, digits, spaces), Shift for capitals.
void Type(const std::string& text) {
  for (char c : text) testkit::Keystroke((WORD)toupper((unsigned char)c), false, isupper((unsigned char)c) != 0);
}

// A control's text: asked of the window itself (WM_GETTEXT), since the window system keeps
// no caption of its own for another process's edit fields.
std::string TextOf(HWND window) {
  char text[256] = "";
  DWORD_PTR n = 0;
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, &n);
  return text;
}

bool WaitForText(HWND window, const std::string& text, DWORD timeoutMs = 5000) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(50))
    if (TextOf(window) == text) return true;
  return false;
}

// Clicks into an edit (or a combo box's edit), replaces its text by keys, as a person does.
bool TypeInto(HWND field, const std::string& text) {
  RECT r;
  GetWindowRect(field, &r);
  if (!ClickAt({r.left + 6, (r.top + r.bottom) / 2})) return false;
  Sleep(100);
  testkit::Keystroke(VK_END);
  testkit::Keystroke(VK_HOME, false, true);
  Type(text);
  return true;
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

// The two samples copied into the test's folder.
bool CopySamples(const testkit::TestDataDir& dir) {
  for (const char* f : {"formdemo.obo", "devtools.obo"})
    if (!CopyFileA((WinePath(OV_SAMPLES_DIR) + "\\" + f).c_str(), dir.File(f).c_str(), FALSE)) return false;
  return true;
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
std::string EditFormDemoSteps();

// A failed step ends the environment at once, so that the run does not wait for Quit.
std::string EditFormDemo() {
  std::string seen = EditFormDemoSteps();
  if (seen != "ok") {
    testkit::Screenshot(Artefact("ovdev_devtools_test_failed.png"));
    if (HWND tools = testkit::WaitForForm("DevTools", 1000)) {
      DWORD pid = 0;
      GetWindowThreadProcessId(tools, &pid);
      if (HANDLE p = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
        TerminateProcess(p, 0xDEAD);
        CloseHandle(p);
      }
    }
  }
  return seen;
}

std::string EditFormDemoSteps() {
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
  DWORD pid = 0;
  GetWindowThreadProcessId(form, &pid);
  HWND props = TopLevelOf(pid, "Properties:");
  HWND nameLine = props ? ChildById(props, 1041) : nullptr;
  HWND valueBox = props ? ChildById(props, 1045) : nullptr;
  if (!nameLine || !valueBox) return "no property editor";
  if (!WaitForText(nameLine, "Button2")) return "Button2 is not shown selected: " + TextOf(nameLine);

  // Button1 selected; its Caption typed in the property editor, then Return.
  if (!ClickAt(ScreenPoint(button1, 30, 10))) return "the click on Button1 did not run";
  if (!WaitForText(nameLine, "Button1")) return "Button1 is not shown selected: " + TextOf(nameLine);
  // Its row in the sheet opened (a click on it, Return) and its first property selected:
  // new names now go to Button1 itself.
  HWND names = ChildById(props, 101);
  if (!names) return "no name column";
  int row = (int)SendMessageA(names, LB_GETCURSEL, 0, 0);
  int top = (int)SendMessageA(names, LB_GETTOPINDEX, 0, 0);
  int height = (int)SendMessageA(names, LB_GETITEMHEIGHT, 0, 0);
  if (row < 0 || height <= 0) return "no row selected in the sheet";
  if (!ClickAt(ScreenPoint(names, 6, (row - top) * height + height / 2))) return "no click on the row's icon";
  Sleep(300);
  top = (int)SendMessageA(names, LB_GETTOPINDEX, 0, 0);
  if (!ClickAt(ScreenPoint(names, 40, (row + 1 - top) * height + height / 2))) return "no click on the first property";
  Sleep(300);
  if (!TypeInto(nameLine, "Caption")) return "no click into the name line";
  if (!TypeInto(valueBox, "Go")) return "no click into the value box";
  testkit::Keystroke(VK_RETURN);
  if (!WaitForButton(form, "Go")) return "Button1 does not read Go: " + testkit::CaptionOf(button1);

  testkit::Screenshot(Artefact("ovdev_devtools_test_editing.png"));

  // "Save", then "Quit".
  HWND save = testkit::FindButton(tools, "Save");
  if (!save || !testkit::ClickCentre(save)) return "no Save command";
  if (!testkit::WaitForCaption(tools, "DevTools: saved")) return "not saved: " + testkit::CaptionOf(tools);
  HWND quit = testkit::FindButton(tools, "Quit");
  if (!quit || !testkit::ClickCentre(quit)) return "no Quit command";
  return "ok";
}

// The reconstruction block of an embedded control ("With .Button1" up to its "End
// With"); "" when there is none.
std::string BlockOf(const std::string& text, const std::string& control) {
  size_t begin = text.find("With ." + control + "\n");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find("End With", begin) - begin);
}

TEST(DevTools, EditingTheFormDemoAndSavingItKeepsEveryChange) {
  testkit::TestDataDir dir("ovdev_devtools");
  ASSERT_TRUE(CopySamples(dir));
  std::string seen;
  testkit::ProcessOutcome out =
      RunDriven("formdemo.obo devtools.obo -app DevTools", dir.Path(), {"Menu Editor"}, EditFormDemo, seen);
  EXPECT_EQ("ok", seen);
  ASSERT_TRUE(out.finished);
  for (const auto& b : out.boxes) ADD_FAILURE() << "box: " << b.caption << ": " << b.text;

  std::string saved = ReadWholeFile(dir.File("formdemo.obo"));
  EXPECT_NE(std::string::npos, saved.find("Type Button2 From Button")) << saved;
  // Twips exact: three and two grid steps of 15 twips a pixel from 600, 600.
  const std::string button1 = BlockOf(saved, "Button1");
  EXPECT_NE(std::string::npos, button1.find(".Move(1050, 900, 2400, 600)\n")) << saved;
  EXPECT_NE(std::string::npos, button1.find(".Caption = \"Go\"\n")) << saved;
  for (const char* tool : {"FormEditor", "ObjectEditor", "PropertyEditor", "MenuEditor", "DevTools", "ovdev"})
    EXPECT_EQ(std::string::npos, saved.find(tool)) << tool << " in\n" << saved;

  // The saved application on its own: Button1 at its new place, a click counts.
  std::string ran;
  out = RunDriven("formdemo.obo -app FormDemo", dir.Path(), {}, [] {
    HWND form = testkit::WaitForForm(kFormCaption, 60000);
    if (!form) return std::string("no form");
    HWND button = testkit::FindButton(form, "Go");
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

namespace {

// Presses the named command of the running environment; "" when there is none.
bool Press(const std::string& command) {
  HWND tools = testkit::WaitForForm("DevTools", 90000);
  HWND b = tools ? testkit::FindButton(tools, command) : nullptr;
  return b && testkit::ClickCentre(b);
}

// A form name that names nothing, or an object that is no form: a box naming it, then the
// environment runs without a form and quits.
TEST(DevTools, ANameThatIsNoFormIsReportedAndTheEnvironmentRuns) {
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {
      {"NoSuchForm", "There is no object named 'NoSuchForm' to edit."},
      {"FormDemo", "'FormDemo' is not a form, so it cannot be edited."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TestDataDir dir("ovdev_devtools_noform");
    ASSERT_TRUE(CopySamples(dir));
    std::string seen;
    testkit::ProcessOutcome out = RunDriven(std::string("formdemo.obo devtools.obo -app DevTools ") + c.name,
                                            dir.Path(), {"Menu Editor"},
                                            [] { return std::string(Press("Quit") ? "quit" : "no Quit command"); },
                                            seen);
    EXPECT_EQ("quit", seen);
    ASSERT_TRUE(out.finished);
    ASSERT_EQ(1u, out.boxes.size());
    EXPECT_EQ("DevTools", out.boxes[0].caption);
    EXPECT_EQ(c.message, out.boxes[0].text);
  }
}

}  // namespace
