// Debugging the form demo's click handler from the developer environment sample, as a
// person does it: ovrun.exe runs formdemo.obo with devtools.obo in a scratch folder, its
// boxes answered from here (but those this test reads itself), and this test works the
// windows of that process with real mouse and keys (SendInput): Button1 chosen on the
// glass, "Code", the "Click" event, F9 on a line, "Run", a click on the running button,
// then F8, Shift+F9 and F5 at the stop; and the editor closed before the stop, Terminate
// at the stop, a typed `Stop` statement, "Quit" while suspended. The reduced 32-bit lane keeps the first run: the
// others walk the same windows and calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "launchertest.h"
#include "testkit/formdriver.h"
#include "testkit/inputfeed.h"
#include "testkit/testkit.h"

using namespace launchertest;

namespace {

const char kFormCaption[] = "Orvanel form demo";
const char kStopCaption[] = "Execution suspended.";
const char kInspectCaption[] = "Inspect";
const char kResultsCaption[] = "Inspect results";
// The method editor's lists and its code editor (a multi-line edit control).
const int kIdEvents = 1053;
// The execution point's background in the code editor (its default colour).
const COLORREF kExecutionBack = RGB(0, 128, 0);
const COLORREF kBreakpointBack = RGB(255, 0, 0);

// A press and release at a screen point, through SendInput.
void ClickScreen(POINT p) {
  testkit::MouseTo(p.x, p.y);
  Sleep(60);
  testkit::LeftButton(true);
  Sleep(60);
  testkit::LeftButton(false);
  Sleep(200);
}

// A click dx, dy into window's client area.
void ClickIn(HWND window, int dx, int dy) {
  POINT p = {dx, dy};
  ClientToScreen(window, &p);
  ClickScreen(p);
}

void ClickMiddle(HWND window) {
  RECT r = {};
  GetClientRect(window, &r);
  ClickIn(window, r.right / 2, r.bottom / 2);
}

// Process pid's visible top-level window whose caption starts with prefix (and whose
// class is cls, when given). The callback is stdcall on the 32-bit build: a static
// function.
struct Search {
  DWORD pid;
  const char* prefix;
  const char* cls;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<Search*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner != s->pid || !IsWindowVisible(w)) return TRUE;
  char cls[64] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (s->cls && std::string(cls) != s->cls) return TRUE;
  if (testkit::CaptionOf(w).rfind(s->prefix, 0) != 0) return TRUE;
  s->found = w;
  return FALSE;
}

HWND WaitForWindow(DWORD pid, const char* prefix, const char* cls = nullptr, DWORD timeoutMs = 10000) {
  Search s = {pid, prefix, cls, nullptr};
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(50)) {
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&s));
    if (s.found) return s.found;
  }
  return nullptr;
}

bool WaitUntilGone(HWND window, DWORD timeoutMs = 10000) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(50))
    if (!IsWindow(window) || !IsWindowVisible(window)) return true;
  return false;
}

// The child (at any depth) with control id id, or the first of class cls.
struct ChildSearch {
  int id;
  const char* cls;
  HWND found;
};

BOOL CALLBACK MatchChild(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<ChildSearch*>(p);
  char cls[64] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (s->cls ? lstrcmpiA(cls, s->cls) != 0 : GetDlgCtrlID(w) != s->id) return TRUE;
  s->found = w;
  return FALSE;
}

HWND ChildOf(HWND parent, int id, const char* cls = nullptr) {
  ChildSearch s = {id, cls, nullptr};
  EnumChildWindows(parent, MatchChild, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// The code editor's caret line, counted from 1 as the boxes count (the selection's start
// from EM_GETSEL's answer: no pointers into another process).
int CaretLine(HWND edit) {
  DWORD_PTR sel = 0, line = 0;
  SendMessageTimeoutA(edit, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 2000, &sel);
  SendMessageTimeoutA(edit, EM_LINEFROMCHAR, LOWORD(sel), 0, SMTO_ABORTIFHUNG, 2000, &line);
  return int(line) + 1;
}

bool WaitForCaretLine(HWND edit, int line, DWORD timeoutMs = 5000) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(50))
    if (CaretLine(edit) == line) return true;
  return false;
}

// The line (from 1) of the code editor drawn in colour at the lines' start, or 0.
int ColouredLine(HWND edit, COLORREF colour) { return testkit::ColouredLine(edit, colour) + 1; }

bool WaitForColouredLine(HWND edit, COLORREF colour, int line, DWORD timeoutMs = 3000) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(100))
    if (ColouredLine(edit, colour) == line) return true;
  return false;
}

// Chooses entry in the drop-down list combo with real clicks: the list dropped, then the
// entry's row clicked.
bool ChooseInList(DWORD pid, HWND combo, const std::string& entry) {
  DWORD_PTR at = 0, height = 0;
  SendMessageTimeoutA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)entry.c_str(), SMTO_ABORTIFHUNG, 2000, &at);
  if ((LRESULT)at < 0) return false;
  SendMessageTimeoutA(combo, CB_GETITEMHEIGHT, 0, 0, SMTO_ABORTIFHUNG, 2000, &height);
  ClickMiddle(combo);
  HWND dropped = WaitForWindow(pid, "", "ComboLBox", 3000);
  if (!dropped || height == 0) return false;
  DWORD_PTR top = 0;
  SendMessageTimeoutA(dropped, LB_GETTOPINDEX, 0, 0, SMTO_ABORTIFHUNG, 2000, &top);
  ClickIn(dropped, 10, int((at - top) * height + height / 2));
  return WaitUntilGone(dropped, 3000);
}

// Types text as keys: letters (Shift for capitals) and digits.
void Type(const std::string& text) {
  for (char c : text) testkit::Keystroke((WORD)toupper((unsigned char)c), false, isupper((unsigned char)c) != 0);
}

// A box of process pid captioned caption: its text, after Return pressed on it; "" when
// none came.
std::string ReadAndCloseBox(DWORD pid, const char* caption) {
  HWND box = WaitForWindow(pid, caption, "#32770", 5000);
  if (!box) return "";
  Sleep(200);
  HWND text = ChildOf(box, 0xFFFF);  // the box's text
  std::string said = text ? testkit::TextOf(text) : std::string("?");
  SetForegroundWindow(box);
  testkit::Keystroke(VK_RETURN);
  WaitUntilGone(box);
  return said;
}

// Waits until the process has drawn its windows and waits for input.
bool WaitIdle(HWND anyWindow) {
  DWORD pid = 0;
  GetWindowThreadProcessId(anyWindow, &pid);
  HANDLE p = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, pid);
  if (!p) return false;
  DWORD waited = WaitForInputIdle(p, 30000);
  CloseHandle(p);
  Sleep(300);
  return waited == 0;
}

// The scene every run starts from: the windows of the running environment.
struct Scene {
  DWORD pid = 0;
  HWND tools = nullptr, form = nullptr, button = nullptr, methods = nullptr, code = nullptr;
};

// The environment's windows, once it is idle; "" or what is missing.
std::string FindScene(Scene& s) {
  s.tools = testkit::WaitForForm("DevTools", 90000);
  if (!s.tools) return "no DevTools form";
  s.form = testkit::WaitForForm(kFormCaption, 10000);
  if (!s.form) return "no form to edit";
  s.button = testkit::FindButton(s.form, "Click me");
  if (!s.button) return "no Button1";
  GetWindowThreadProcessId(s.tools, &s.pid);
  if (!WaitIdle(s.tools)) return "the program never waited for input";
  s.methods = WaitForWindow(s.pid, "Methods");
  if (!s.methods) return "no method editor at startup";
  s.code = ChildOf(s.methods, 0, "KORVOEDIT");
  if (!s.code) s.code = ChildOf(s.methods, 0, "Edit");
  if (!s.code) return "no code editor";
  return "";
}

// Button1 chosen on the glass, "Code", the "Click" event: the handler shown.
std::string ShowHandler(const Scene& s) {
  ClickIn(s.button, 20, 10);
  Sleep(300);
  HWND code = testkit::FindButton(s.tools, "Code");
  if (!code) return "no Code command";
  ClickMiddle(code);
  HWND events = ChildOf(s.methods, kIdEvents);
  if (!events) return "no event list";
  if (!ChooseInList(s.pid, events, "Click")) return "Click could not be chosen in the event list";
  if (!testkit::WaitForCaption(s.methods, "Methods: Form1", 5000))
    return "the method editor reads " + testkit::CaptionOf(s.methods);
  for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(50))
    if (testkit::TextOf(s.code).find("Sub Button1_Click()") == 0) return "";
  return "the code editor holds " + testkit::TextOf(s.code);
}

// F9 on line of the shown handler (the caret put there by a click into the code, Ctrl+Home
// and Down), then "Run".
std::string BreakAndRun(const Scene& s, int line) {
  ClickIn(s.code, 30, 6);
  testkit::Keystroke(VK_HOME, true);
  for (int i = 1; i < line; ++i) testkit::Keystroke(VK_DOWN);
  if (!WaitForCaretLine(s.code, line)) return "the caret is on line " + std::to_string(CaretLine(s.code));
  testkit::Keystroke(VK_F9);
  if (!WaitForColouredLine(s.code, kBreakpointBack, line))
    return "no breakpoint drawn on line " + std::to_string(line) + " but on " +
           std::to_string(ColouredLine(s.code, kBreakpointBack));
  HWND run = testkit::FindButton(s.tools, "Run");
  if (!run) return "no Run command";
  ClickMiddle(run);
  Sleep(500);
  return "";
}

// Clicks the running form's button and waits for the stop's box; its text.
std::string ClickIntoStop(const Scene& s) {
  ClickMiddle(s.button);
  return ReadAndCloseBox(s.pid, kStopCaption);
}

// Shift+F9, expression typed, Return: the results box's text.
std::string Inspect(const Scene& s, const std::string& expression) {
  testkit::Keystroke(VK_F9, false, true);
  HWND prompt = WaitForWindow(s.pid, kInspectCaption, "#32770", 5000);
  if (!prompt || testkit::CaptionOf(prompt) != kInspectCaption) return "no expression prompt";
  Sleep(200);
  Type(expression);
  testkit::Keystroke(VK_RETURN);
  std::string said = ReadAndCloseBox(s.pid, kResultsCaption);
  // The method editor active again, its keys working at once.
  for (DWORD start = GetTickCount(); GetForegroundWindow() != s.methods && GetTickCount() - start < 3000;) Sleep(50);
  if (GetForegroundWindow() != s.methods) return "after the results the method editor is not active";
  return said;
}

// "Quit" on the DevTools form.
std::string Quit(const Scene& s) {
  HWND quit = testkit::FindButton(s.tools, "Quit");
  if (!quit) return "no Quit command";
  ClickMiddle(quit);
  return "ok";
}

// A failed step: a screenshot, and the process ended so that the run does not wait.
std::string EndIfFailed(const Scene& s, const std::string& seen, const char* artefact) {
  if (seen == "ok") return seen;
  std::string dir = ProgramFolder() + "\\..\\test-artefacts";
  CreateDirectoryA(dir.c_str(), nullptr);
  testkit::Screenshot(dir + "\\" + artefact);
  if (HANDLE p = s.pid ? OpenProcess(PROCESS_TERMINATE, FALSE, s.pid) : nullptr) {
    TerminateProcess(p, 0xDEAD);
    CloseHandle(p);
  }
  return seen;
}

// The steps the runs share: the scene found, the handler shown and a breakpoint put on
// its line 2 with "Run" pressed.
std::string BreakpointOnLineTwo(Scene& s) {
  std::string missing = FindScene(s);
  if (!missing.empty()) return missing;
  if (std::string e = ShowHandler(s); !e.empty()) return e;
  return BreakAndRun(s, 2);
}

// A click on the form's button stops at the breakpoint: the box names it.
std::string ClickStopsAtLineTwo(const Scene& s, const std::string& which = "the stop") {
  std::string said = ClickIntoStop(s);
  return said == "Breakpoint at line 2" ? "" : which + " said '" + said + "'";
}

// At a stop: the method editor active, its caret on line, so that keys work at once.
std::string EditorActiveOnLine(const Scene& s, int line, const std::string& when) {
  for (DWORD start = GetTickCount(); GetForegroundWindow() != s.methods && GetTickCount() - start < 3000;) Sleep(50);
  if (GetForegroundWindow() != s.methods) return when + " the method editor is not active";
  if (!WaitForCaretLine(s.code, line)) return when + " the caret is on line " + std::to_string(CaretLine(s.code));
  return "";
}

// F5 runs the handler to its end: the form's caption says so; then "Quit".
std::string GoOnAndQuit(const Scene& s) {
  testkit::Keystroke(VK_F5);
  if (!testkit::WaitForCaption(s.form, "Clicked 1", 5000)) return "after F5 the form reads " + testkit::CaptionOf(s.form);
  return Quit(s);
}

// Run 1: a breakpoint on the handler's line 2 stops the click there; F8 goes to line 3,
// Shift+F9 shows the counter, F5 ends the handler; Quit ends the program.
std::string BreakStepInspectGoOn(Scene& s) {
  if (std::string e = BreakpointOnLineTwo(s); !e.empty()) return e;
  if (std::string e = ClickStopsAtLineTwo(s); !e.empty()) return e;
  if (!WaitForCaretLine(s.code, 2)) return "at the stop the caret is on line " + std::to_string(CaretLine(s.code));
  if (!WaitForColouredLine(s.code, kExecutionBack, 2))
    return "the execution colour is on line " + std::to_string(ColouredLine(s.code, kExecutionBack));
  testkit::Keystroke(VK_F8);
  if (!WaitForCaretLine(s.code, 3)) return "after F8 the caret is on line " + std::to_string(CaretLine(s.code));
  std::string said = Inspect(s, "Clicks");
  if (said != "\"Clicks\" = 1") return "Inspect said '" + said + "'";
  return GoOnAndQuit(s);
}

// A real click on window's close box (found by asking the window where its caption's
// close button is).
bool ClickCloseBox(HWND window) {
  RECT r = {};
  GetWindowRect(window, &r);
  for (int y = r.top + 2; y < r.top + 40; y += 2)
    for (int x = r.right - 2; x > r.right - 80; x -= 2) {
      DWORD_PTR hit = 0;
      SendMessageTimeoutA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 2000, &hit);
      if (hit == HTCLOSE) {
        ClickScreen({x, y});
        return true;
      }
    }
  return false;
}

// Run 2: the method editor closed by its close box before the run; the stop brings it
// back, active, so that F5 goes on at once.
std::string ClosedEditorComesBack(Scene& s) {
  if (std::string e = BreakpointOnLineTwo(s); !e.empty()) return e;
  if (!ClickCloseBox(s.methods)) return "the method editor has no close box";
  if (!WaitUntilGone(s.methods)) return "the method editor did not close";
  if (std::string e = ClickStopsAtLineTwo(s); !e.empty()) return e;
  if (!IsWindowVisible(s.methods)) return "the stop did not show the method editor";
  if (std::string e = EditorActiveOnLine(s, 2, "at the stop"); !e.empty()) return e;
  return GoOnAndQuit(s);
}

// Run 3: Terminate at the stop ends the handler there (the caption stays); the next click
// stops again, and F5 then runs it whole. The tool bar's Terminate gadget sends the
// editor this command (it has no key).
std::string TerminateAtTheStop(Scene& s) {
  const WPARAM kTerminate = 1601;
  if (std::string e = BreakpointOnLineTwo(s); !e.empty()) return e;
  if (std::string e = ClickStopsAtLineTwo(s); !e.empty()) return e;
  PostMessageA(s.methods, WM_COMMAND, kTerminate, 0);
  // The run is over: no line keeps the execution colour.
  bool ended = false;
  for (DWORD start = GetTickCount(); !ended && GetTickCount() - start < 5000; Sleep(100))
    ended = ColouredLine(s.code, kExecutionBack) == 0;
  if (!ended) return "after Terminate line " + std::to_string(ColouredLine(s.code, kExecutionBack)) + " is still executing";
  if (testkit::CaptionOf(s.form) != kFormCaption) return "after Terminate the form reads " + testkit::CaptionOf(s.form);
  if (std::string e = ClickStopsAtLineTwo(s, "the second click's stop"); !e.empty()) return e;
  if (std::string e = EditorActiveOnLine(s, 2, "at the second stop"); !e.empty()) return e;
  return GoOnAndQuit(s);
}

// Run 4: a `Stop` statement typed as the handler's first line (the method checked with
// Ctrl+S) suspends there without a box; F5 goes on.
std::string StopStatementSuspends(Scene& s) {
  std::string missing = FindScene(s);
  if (!missing.empty()) return missing;
  if (std::string e = ShowHandler(s); !e.empty()) return e;
  ClickIn(s.code, 30, 6);
  testkit::Keystroke(VK_HOME, true);
  testkit::Keystroke(VK_DOWN);
  if (!WaitForCaretLine(s.code, 2)) return "the caret is on line " + std::to_string(CaretLine(s.code));
  Type("Stop");
  testkit::Keystroke(VK_RETURN);
  testkit::Keystroke('S', true);
  Sleep(500);
  HWND run = testkit::FindButton(s.tools, "Run");
  if (!run) return "no Run command";
  ClickMiddle(run);
  Sleep(500);
  ClickMiddle(s.button);
  if (!WaitForColouredLine(s.code, kExecutionBack, 2, 5000))
    return "the execution colour is on line " + std::to_string(ColouredLine(s.code, kExecutionBack));
  if (WaitForWindow(s.pid, kStopCaption, "#32770", 1000)) return "the Stop statement showed a box";
  if (testkit::CaptionOf(s.form) != kFormCaption) return "at the Stop the form reads " + testkit::CaptionOf(s.form);
  return GoOnAndQuit(s);
}

// Run 5: "Quit" while the handler is suspended: the run is abandoned and the program ends
// normally.
std::string QuitWhileSuspended(Scene& s) {
  if (std::string e = BreakpointOnLineTwo(s); !e.empty()) return e;
  if (std::string e = ClickStopsAtLineTwo(s); !e.empty()) return e;
  return Quit(s);
}

struct DebugRun {
  const char* name;
  std::string (*drive)(Scene&);
};

const DebugRun kRuns[] = {
    {"break_step_inspect_go_on", BreakStepInspectGoOn},
    {"closed_editor_comes_back", ClosedEditorComesBack},
    {"terminate_at_the_stop", TerminateAtTheStop},
    {"stop_statement_suspends", StopStatementSuspends},
    {"quit_while_suspended", QuitWhileSuspended},
};

class DevToolsDebug : public ::testing::TestWithParam<DebugRun> {};

TEST_P(DevToolsDebug, ARunAsAPersonDebugsIt) {
  const DebugRun& run = GetParam();
  testkit::TestDataDir dir("ovdev_devtoolsdebug");
  for (const char* f : {"formdemo.obo", "devtools.obo"})
    ASSERT_TRUE(CopyFileA((WinePath(OV_SAMPLES_DIR) + "\\" + f).c_str(), dir.File(f).c_str(), FALSE)) << f;

  testkit::ProcessBoxes boxes;
  // The menu editor (a modeless dialog) stays; the stop's and the inspection's boxes are
  // read and answered by the runs.
  for (const char* mine : {"Menu Editor", kStopCaption, kInspectCaption}) boxes.Leave(mine);
  std::string seen;
  Scene scene;
  std::thread driver([&] {
    seen = EndIfFailed(scene, run.drive(scene), (std::string("ovdev_devtoolsdebug_") + run.name + ".png").c_str());
  });
  testkit::ProcessOutcome out =
      boxes.Run("\"" + ProgramFolder() + "\\ovrun.exe\" formdemo.obo devtools.obo -app DevTools", 120000,
                dir.Path().c_str());
  driver.join();
  ASSERT_TRUE(out.started);
  EXPECT_EQ("ok", seen);
  EXPECT_TRUE(out.finished);
  EXPECT_EQ(0u, out.exitCode);
  for (const testkit::AnsweredBox& b : out.boxes) ADD_FAILURE() << "a box: " << b.caption << ": " << b.text;
}

INSTANTIATE_TEST_SUITE_P(Runs, DevToolsDebug, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<DebugRun>& info) { return std::string(info.param.name); });

}  // namespace
