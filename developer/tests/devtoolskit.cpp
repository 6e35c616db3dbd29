#include "devtoolskit.h"

#include <algorithm>
#include <cctype>
#include <thread>

#include "launchertest.h"
#include "testkit/formdriver.h"
#include "testkit/inputfeed.h"

using namespace launchertest;

namespace devtoolskit {

const char kFormCaption[] = "Orvanel form demo";

// A control's rectangle in its parent's client coordinates.
RECT PlaceOf(HWND control) {
  RECT r = {};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Waits up to timeoutMs until the control's left and top are x and y.
bool WaitForPlace(HWND control, int x, int y, DWORD timeoutMs) {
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

HWND WaitForButton(HWND form, const std::string& text, DWORD timeoutMs) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(50))
    if (HWND b = testkit::FindButton(form, text)) return b;
  return nullptr;
}

HWND TopLevelOf(DWORD pid, const std::string& prefix) {
  return testkit::FindTopLevelOf(pid, [&](HWND w) {
    return IsWindowVisible(w) && testkit::CaptionOf(w).compare(0, prefix.size(), prefix) == 0;
  });
}

// Waits (up to seconds) until process pid shows a box and the box has been answered;
// only a wait: the boxes themselves are read from the process's outcome.
void AwaitBox(DWORD pid) {
  // A shown dialog box other than the menu editor.
  const std::string editor = "Menu Editor";
  auto box = [&](HWND w) {
    return IsWindowVisible(w) && testkit::ClassOf(w) == "#32770" &&
           testkit::CaptionOf(w).compare(0, editor.size(), editor) != 0;
  };
  HWND found = nullptr;
  for (DWORD start = GetTickCount(); !found && GetTickCount() - start < 3000; Sleep(20))
    found = testkit::FindTopLevelOf(pid, box);
  for (DWORD start = GetTickCount(); found && IsWindow(found) && GetTickCount() - start < 5000;) Sleep(50);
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

bool WaitForTicked(HWND box, DWORD timeoutMs) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(50)) {
    DWORD_PTR state = 0;
    if (SendMessageTimeoutA(box, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &state) && state == BST_CHECKED)
      return true;
  }
  return false;
}

bool WaitForText(HWND window, const std::string& text, DWORD timeoutMs) {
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
// leave; those in answers as given there, the others with their default button), while
// drive works its windows from another thread; drive's report goes to seen.
testkit::ProcessOutcome RunDriven(const std::string& args, const std::string& dir,
                                  const std::vector<std::string>& leave,
                                  const std::function<std::string()>& drive, std::string& seen,
                                  const std::vector<BoxAnswer>& answers) {
  testkit::ProcessBoxes boxes;
  for (const std::string& l : leave) boxes.Leave(l);
  for (const BoxAnswer& a : answers) boxes.Answer(a.prefix, a.id);
  std::thread driver([&] { seen = drive(); });
  testkit::ProcessOutcome out = boxes.Run("\"" + ProgramFolder() + "\\ovrun.exe\" " + args, 120000, dir.c_str());
  driver.join();
  // The driver waited for forms of a program that never ran: the start's error says why.
  if (!out.started) seen = "ovrun.exe did not start (error " + std::to_string(out.startError) + ")";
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

// A failed step ends the environment at once (after a screenshot named artefact), so
// that the run does not wait for Quit.
std::string EndIfFailed(const std::string& seen, const char* artefact) {
  if (seen == "ok") return seen;
  testkit::Screenshot(Artefact(artefact));
  if (HWND tools = testkit::WaitForForm("DevTools", 1000)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(tools, &pid);
    if (HANDLE p = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
      TerminateProcess(p, 0xDEAD);
      CloseHandle(p);
    }
  }
  return seen;
}

// Presses the named command of the running environment; "" when there is none.
bool Press(const std::string& command) {
  HWND tools = testkit::WaitForForm("DevTools", 90000);
  HWND b = tools ? testkit::FindButton(tools, command) : nullptr;
  return b && testkit::ClickCentre(b);
}

Session StartSession(const std::string& buttonCaption) {
  Session s;
  s.tools = testkit::WaitForForm("DevTools", 90000);
  s.form = s.tools ? testkit::WaitForForm(kFormCaption, 10000) : nullptr;
  s.button1 = s.form ? testkit::FindButton(s.form, buttonCaption) : nullptr;
  if (!s.button1) s.error = !s.tools ? "no DevTools form" : !s.form ? "no form to edit" : "no Button1";
  if (s.form) GetWindowThreadProcessId(s.form, &s.pid);
  // The glass is laid while the program starts; once its loop waits for input the glass
  // is up. A fixed pause was too short on a loaded machine (the first drag missed).
  if (HANDLE process = s.pid ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, s.pid) : nullptr) {
    WaitForInputIdle(process, 30000);
    CloseHandle(process);
  }
  Sleep(300);  // and painted
  return s;
}

// Drags the control three grid steps right and two down; "" when it moved right and down
// (the glass snaps its corner to the grid, which need not be where it started).
std::string MoveThreeRightTwoDown(HWND control) {
  RECT at = PlaceOf(control);
  POINT grab = ScreenPoint(control, 20, 10);
  if (!Drag(grab, {grab.x + 3 * kGrid, grab.y + 2 * kGrid})) return "the drag did not run";
  for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(50)) {
    RECT r = PlaceOf(control);
    if (r.left > at.left + 2 * kGrid && r.top > at.top + kGrid) return "";
  }
  return "after the drag at " + Where(control);
}

bool WriteWholeFile(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool written = fwrite(text.data(), 1, text.size(), f) == text.size();
  return fclose(f) == 0 && written;
}

// Press finds the environment by its first caption; after "Save" it reads otherwise.
bool PressOn(HWND tools, const std::string& command) {
  HWND b = testkit::FindButton(tools, command);
  return b && testkit::ClickCentre(b);
}

// The child windows of parent (direct ones only).
int ChildCount(HWND parent) {
  int n = 0;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++n;
  return n;
}

// The reconstruction block of an embedded control ("With .Button1" up to its "End
// With"); "" when there is none.
std::string BlockOf(const std::string& text, const std::string& control) {
  size_t begin = text.find("With ." + control + "\n");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find("End With", begin) - begin);
}

namespace {

BOOL CALLBACK FindSelectionLine(HWND w, LPARAM p) {
  if (TextOf(w).rfind("Selected: ", 0) != 0) return TRUE;
  *reinterpret_cast<HWND*>(p) = w;
  return FALSE;
}

}  // namespace

HWND SelectionLine(HWND tools) {
  HWND line = nullptr;
  EnumChildWindows(tools, FindSelectionLine, reinterpret_cast<LPARAM>(&line));
  return line;
}

bool WaitForSelected(HWND tools, std::vector<std::string> names, DWORD timeoutMs) {
  std::sort(names.begin(), names.end());
  HWND line = SelectionLine(tools);
  if (!line) return false;
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(50)) {
    std::string text = TextOf(line).substr(10);
    std::vector<std::string> shown;
    for (size_t from = 0, comma; from < text.size(); from = comma + 2) {
      comma = text.find(", ", from);
      if (comma == std::string::npos) comma = text.size();
      shown.push_back(text.substr(from, comma - from));
    }
    std::sort(shown.begin(), shown.end());
    if (shown == names) return true;
  }
  return false;
}

namespace {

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

}  // namespace

HWND ChildById(HWND parent, int id) {
  ChildSearch s = {id, nullptr};
  EnumChildWindows(parent, MatchChildId, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

std::string SetProperty(DWORD pid, HWND control, const std::string& shownAs, const std::string& name,
                        const std::string& value) {
  HWND props = TopLevelOf(pid, "Properties:");
  HWND nameLine = props ? ChildById(props, 1041) : nullptr;
  HWND valueBox = props ? ChildById(props, 1045) : nullptr;
  HWND names = props ? ChildById(props, 101) : nullptr;
  if (!nameLine || !valueBox || !names) return "no property editor";
  if (!ClickAt(ScreenPoint(control, 30, 10))) return "the click on " + shownAs + " did not run";
  if (!WaitForText(nameLine, shownAs)) return shownAs + " is not shown selected: " + TextOf(nameLine);
  // Its row in the sheet opened (a click on its icon) and its first property chosen:
  // new names now go to the control itself.
  int row = (int)SendMessageA(names, LB_GETCURSEL, 0, 0);
  int top = (int)SendMessageA(names, LB_GETTOPINDEX, 0, 0);
  const int height = (int)SendMessageA(names, LB_GETITEMHEIGHT, 0, 0);
  if (row < 0 || height <= 0) return "no row selected in the sheet";
  if (!ClickAt(ScreenPoint(names, 6, (row - top) * height + height / 2))) return "no click on the row's icon";
  Sleep(300);
  top = (int)SendMessageA(names, LB_GETTOPINDEX, 0, 0);
  if (!ClickAt(ScreenPoint(names, 40, (row + 1 - top) * height + height / 2))) return "no click on the first property";
  Sleep(300);
  if (!TypeInto(nameLine, name)) return "no click into the name line";
  if (!TypeInto(valueBox, value)) return "no click into the value box";
  testkit::Keystroke(VK_RETURN);
  return "";
}

namespace {

// The execution point's background in the code editor (its default colour).
const COLORREF kExecutionBack = RGB(0, 128, 0);

// Keeps in *(HWND*)p the first of the windows given that looks like a tool bar: wide, low,
// visible and no list, edit or button control. (A named CALLBACK function: a lambda has
// no stdcall conversion on i686.)
BOOL CALLBACK FindToolBar(HWND w, LPARAM p) {
  RECT r;
  GetWindowRect(w, &r);
  const std::string cls = testkit::ClassOf(w);
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (!IsWindowVisible(w) || width < 200 || height < 16 || height > 48) return TRUE;
  for (const char* not_ : {"ComboBox", "Edit", "KORVOEDIT", "ListBox", "Button", "Static"})
    if (lstrcmpiA(cls.c_str(), not_) == 0) return TRUE;
  *reinterpret_cast<HWND*>(p) = w;
  return FALSE;
}

// The method editor's tool bar: the wide, low window among its descendants that is no
// list or edit control (it lies between the lists and the code).
HWND ToolBarOf(HWND methods) {
  HWND found = nullptr;
  EnumChildWindows(methods, FindToolBar, reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace

HWND CodeEditorOf(DWORD pid) {
  HWND methods = TopLevelOf(pid, "Methods");
  if (!methods) return nullptr;
  for (const char* cls : {"KORVOEDIT", "Edit"})
    if (HWND found = testkit::FindChildOfClass(methods, cls)) return found;
  return nullptr;
}

bool WaitForStop(DWORD pid, DWORD timeoutMs) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(100))
    if (HWND code = CodeEditorOf(pid))
      if (testkit::ColouredLine(code, kExecutionBack) >= 0) return true;
  return false;
}

// The stop button is the tool bar's eighth gadget, after five buttons and a separator.
// The buttons are square (16-pixel glyphs with their edges), the tool bar's margins 6
// pixels across and 2 down.
bool ClickStopButton(DWORD pid) {
  HWND methods = TopLevelOf(pid, "Methods");
  HWND bar = methods ? ToolBarOf(methods) : nullptr;
  if (!bar) return false;
  RECT r;
  GetClientRect(bar, &r);
  const int button = r.bottom - 4, separator = 12;
  return ClickAt(ScreenPoint(bar, 6 + 6 * button + separator + button / 2, r.bottom / 2));
}

bool WaitForStopEnded(DWORD pid, DWORD timeoutMs) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(100))
    if (testkit::ColouredLine(CodeEditorOf(pid), kExecutionBack) < 0) return true;
  return false;
}

// The stop gives the method editor the focus; F5 there goes on.
bool ContinueAtStop(DWORD pid) {
  HWND methods = TopLevelOf(pid, "Methods");
  if (!methods) return false;
  for (DWORD start = GetTickCount(); GetForegroundWindow() != methods && GetTickCount() - start < 3000;) Sleep(50);
  if (GetForegroundWindow() != methods) return false;
  testkit::Keystroke(VK_F5);
  return true;
}

const char kFixtureHead[] =
    "Begin Code\n"
    "  ModuleManager.PublishObjectDLL(\"oviui1\")\n"
    "  ModuleManager.PublishObjectDLL(\"oviui2\")\n"
    "  ModuleManager.PublishObjectDLL(\"ovdev\")\n"
    "End Code\n";

testkit::ProcessOutcome RunWithFixture(const testkit::TestDataDir& dir, const std::string& fixture,
                                       const std::function<std::string(const Session&, HWND, HWND)>& drive,
                                       std::string& seen, const char* artefact) {
  return RunDriven(
      "formdemo.obo devtools.obo " + fixture + " -app DevTools", dir.Path(), {"Menu Editor"},
      [&] {
        return EndIfFailed([&]() -> std::string {
          Session s = StartSession();
          if (!s.error.empty()) return s.error;
          HWND form = testkit::WaitForForm("Stop fixture", 5000);
          if (!form) return "no stop fixture";
          if (std::string e = drive(s, GetParent(s.button1), form); !e.empty()) return e;
          return PressOn(s.tools, "Quit") ? "ok" : "no Quit command";
        }(), artefact);
      },
      seen, {{"DevTools", IDNO}});
}

const char kErrorFixture[] =
    "Begin Code\n"
    "  ModuleManager.PublishObjectDLL(\"oviui1\")\n"
    "End Code\n"
    "Type ErrorFixture From Form\n"
    "  Declare Function FailAssertion Lib \"ovrun_testnative\" () As Long\n"
    "  Type FailButton From Button\n"
    "  End Type\n"
    "  Sub FailButton_Click()\n"
    "    FailAssertion\n"
    "  End Sub\n"
    "End Type\n"
    "Begin Code\n"
    "  ErrorFixture.Caption = \"Error fixture\"\n"
    "  ErrorFixture.Move 1500, 9300, 3000, 1500\n"
    "  ErrorFixture.FailButton.Caption = \"Fail\"\n"
    "  ErrorFixture.FailButton.Move 300, 300, 1500, 450\n"
    "  ErrorFixture.Show\n"
    "End Code\n";

}  // namespace devtoolskit
