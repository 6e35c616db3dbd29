// The road of one event, end to end: ovrun.exe starts the sample form application (a
// text object file), its main form shows with a button, a click on the button runs the
// button's Basic "Click" handler, which changes the form's caption, and closing the form
// from its system menu asks "CanClose", runs "Shutdown" and ends the process with the
// exit code "Shutdown" set. A screenshot of the form is kept in the build tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "launchertest.h"
#include "testkit/formdriver.h"
#include "testkit/inputfeed.h"
#include "testkit/testkit.h"
#include "winlib/framewin.h"

using namespace launchertest;

namespace {

// The host path of a path on drive Z:, else "".
std::string HostPath(const std::string& windowsPath) {
  if (windowsPath.size() < 3 || (windowsPath[0] != 'Z' && windowsPath[0] != 'z') || windowsPath[1] != ':')
    return "";
  std::string p = windowsPath.substr(2);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

// A screenshot of the whole display by the host's ImageMagick (by full path), through
// Wine's start /unix; true when the file appeared.
bool HostScreenshot(const std::string& windowsFile) {
  std::string host = HostPath(windowsFile);
  if (host.empty() || GetFileAttributesA("Z:\\usr\\bin\\import") == INVALID_FILE_ATTRIBUTES) return false;
  DeleteFileA(windowsFile.c_str());
  std::string line = "start.exe /unix /usr/bin/import -window root \"" + host + "\"";
  STARTUPINFOA si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  WaitForSingleObject(pi.hProcess, 20000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 20000) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(windowsFile.c_str(), GetFileExInfoStandard, &data) && data.nFileSizeLow > 0) {
      Sleep(500);  // let the writer finish
      return true;
    }
    Sleep(100);
  }
  return false;
}

// ovrun.exe running in a folder; stopped at the end if it is still there.
class Launcher {
 public:
  Launcher(const std::string& args, const std::string& dir) {
    std::string line = "\"" + ProgramFolder() + "\\ovrun.exe\" " + args;
    STARTUPINFOA si = {sizeof si};
    started_ =
        CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi_) != 0;
  }
  ~Launcher() {
    if (!started_) return;
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 99);
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
  }
  bool started() const { return started_; }
  bool running() const { return started_ && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
  DWORD pid() const { return pi_.dwProcessId; }
  // The exit code once it ended within timeoutMs; -2 when it did not.
  long waitExit(DWORD timeoutMs) {
    if (!started_ || WaitForSingleObject(pi_.hProcess, timeoutMs) != WAIT_OBJECT_0) return -2;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return (long)code;
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION pi_ = {};
};

// The launcher's super window ("OrvanelMain", hidden once the main form shows) of one
// process: other launchers may run beside this test.
HWND SuperWindowOf(DWORD pid) {
  return testkit::FindTopLevelOf(pid, [](HWND w) { return testkit::ClassOf(w) == "OrvanelMain"; });
}

std::string TitleOf(HWND w) {
  char text[256] = "";
  GetWindowTextA(w, text, sizeof text);
  return text;
}

// Waits up to 5 s for the super window's title.
bool WaitForTitle(HWND w, const std::string& title) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(50))
    if (TitleOf(w) == title) return true;
  return false;
}

// Writes text (without its terminating zero) as the file at path; false when it cannot.
bool WriteTextFile(const std::string& path, const char* text, size_t length) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  WriteFile(h, text, DWORD(length), &n, nullptr);
  CloseHandle(h);
  return n == length;
}

TEST(OvrunForm, AClickOnTheButtonRunsItsHandlerAndClosingEndsWithTheExitCode) {
  testkit::TestDataDir dir("ovrun_form");
  ASSERT_TRUE(CopyFileA((WinePath(OV_SAMPLES_DIR) + "\\formdemo.obo").c_str(),
                        dir.File("formdemo.obo").c_str(), FALSE));
  Launcher run("formdemo.obo -app FormDemo", dir.Path());
  ASSERT_TRUE(run.started());

  HWND form = testkit::WaitForForm("Orvanel form demo", 60000);
  ASSERT_NE(nullptr, form) << "no form; the launcher " << (run.running() ? "still runs" : "ended");
  HWND button = testkit::FindButton(form, "Click me");
  ASSERT_NE(nullptr, button);
  HWND client = GetParent(button);
  char cls[64] = "";
  GetClassNameA(client, cls, sizeof cls);
  EXPECT_STREQ("OrvanelFormClient", cls);
  EXPECT_EQ(form, GetParent(client));

  // The main form's caption is the super window's title from the start, and follows it.
  HWND super = SuperWindowOf(run.pid());
  ASSERT_NE(nullptr, super);
  EXPECT_EQ("Orvanel form demo", TitleOf(super));

  ASSERT_TRUE(testkit::ClickCentre(button));
  EXPECT_TRUE(testkit::WaitForCaption(form, "Clicked 1")) << testkit::CaptionOf(form);
  EXPECT_TRUE(WaitForTitle(super, "Clicked 1")) << TitleOf(super);
  ASSERT_TRUE(testkit::ClickCentre(button));
  EXPECT_TRUE(testkit::WaitForCaption(form, "Clicked 2")) << testkit::CaptionOf(form);

  // Moving the main form moves the super window to the same place.
  RECT before;
  ASSERT_TRUE(GetWindowRect(form, &before));
  int x = before.left + 37, y = before.top + 23;
  ASSERT_TRUE(SetWindowPos(form, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
  RECT moved = {};
  for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(50)) {
    GetWindowRect(super, &moved);
    if (moved.left == x && moved.top == y) break;
  }
  EXPECT_EQ(x, moved.left);
  EXPECT_EQ(y, moved.top);

  std::string shot = ProgramFolder() + "\\..\\test-artefacts";
  CreateDirectoryA(shot.c_str(), nullptr);
  shot += "\\ovrun_form_test.png";
  if (!HostScreenshot(shot)) {  // no ImageMagick on this host: the library's own capture
    EXPECT_TRUE(testkit::Screenshot(shot)) << shot;
  }

  ASSERT_TRUE(testkit::CloseForm(form));
  EXPECT_EQ(42, run.waitExit(60000));  // "Shutdown": 40 plus the two clicks
}

// The close button of a form's caption, as the display shows it: the symbol font draws
// a cross there, symmetric both ways. Without that font the same code point comes out
// as the letter "r", which is not.
TEST(OvrunForm, TheCaptionsCloseButtonIsACrossNotALetter) {
  testkit::TestDataDir dir("ovrun_caption");
  ASSERT_TRUE(CopyFileA((WinePath(OV_SAMPLES_DIR) + "\\formdemo.obo").c_str(),
                        dir.File("formdemo.obo").c_str(), FALSE));
  Launcher run("formdemo.obo -app FormDemo", dir.Path());
  ASSERT_TRUE(run.started());
  HWND form = testkit::WaitForForm("Orvanel form demo", 60000);
  ASSERT_NE(nullptr, form);
  SetWindowPos(form, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  RECT w;
  ASSERT_TRUE(GetWindowRect(form, &w));
  int border = GetSystemMetrics(SM_CXFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  int size = GetSystemMetrics(SM_CXSIZE);
  // The close button: the last square of the caption, inside the frame.
  RECT button = {w.right - border - size, w.top + border, w.right - border, w.top + border + caption - 1};
  // The glyph: the dark pixels well inside the button's raised edges, read from the
  // screen again until it shows one (up to 10 s): the frame is drawn by the launcher's
  // process, and reaches the display some time after the window is there.
  int x0 = button.left + 2, x1 = button.right - 3, y0 = button.top + 2, y1 = button.bottom - 3;
  testkit::Image screen;
  std::vector<std::pair<int, int>> dark;
  for (DWORD start = GetTickCount(); dark.size() < 6 && GetTickCount() - start < 10000; Sleep(100)) {
    screen = testkit::Capture(nullptr);
    ASSERT_GT(screen.width, 0);
    dark.clear();
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        COLORREF c = screen.Pixel(x, y);
        if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 300) dark.push_back({x, y});
      }
  }
  std::string shot = ProgramFolder() + "\\..\\test-artefacts";
  CreateDirectoryA(shot.c_str(), nullptr);
  testkit::SavePng(screen, shot + "\\ovrun_caption_test.png");
  ASSERT_GE(dark.size(), 6u) << "no glyph in the close button";
  int left = x1, right = x0, top = y1, bottom = y0;
  for (const auto& p : dark) {
    left = std::min(left, p.first);
    right = std::max(right, p.first);
    top = std::min(top, p.second);
    bottom = std::max(bottom, p.second);
  }
  auto isDark = [&](int x, int y) {
    COLORREF c = screen.Pixel(x, y);
    return GetRValue(c) + GetGValue(c) + GetBValue(c) < 300;
  };
  // A cross: its mirror images left to right and top to bottom are itself.
  size_t mirroredX = 0, mirroredY = 0;
  for (const auto& p : dark) {
    if (isDark(left + right - p.first, p.second)) ++mirroredX;
    if (isDark(p.first, top + bottom - p.second)) ++mirroredY;
  }
  EXPECT_GE(mirroredX * 10, dark.size() * 9) << "not symmetric left to right: a letter";
  EXPECT_GE(mirroredY * 10, dark.size() * 9) << "not symmetric top to bottom: a letter";
  ASSERT_TRUE(testkit::CloseForm(form));
  EXPECT_EQ(40, run.waitExit(60000));
}

TEST(OvrunForm, AnApplicationWithoutAMainFormEndsAfterStartup) {
  // The form library is published, but "Startup" names no main form: the run ends at
  // once with the exit code "Startup" set.
  testkit::TestDataDir dir("ovrun_noform");
  {
    HANDLE h =
        CreateFileA(dir.File("noform.obo").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    const char text[] =
        "Begin Code\r\n  ModuleManager.PublishObjectDLL(\"oviui1\")\r\nEnd Code\r\n"
        "Type Lonely From Form\r\nEnd Type\r\n"
        "Type NoForm From Application\r\n  Sub Startup()\r\n    ExitCode = 17\r\n  End Sub\r\nEnd Type\r\n";
    DWORD n = 0;
    WriteFile(h, text, sizeof text - 1, &n, nullptr);
    CloseHandle(h);
  }
  testkit::ProcessBoxes boxes;
  testkit::ProcessOutcome out =
      boxes.Run("\"" + ProgramFolder() + "\\ovrun.exe\" noform.obo -app NoForm", 60000, dir.Path().c_str());
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
  EXPECT_EQ(17u, out.exitCode);
}

// An application whose main form has a menu "File > Exit" that unloads the form from
// Basic. "CanClose" keeps the application the first time it is asked (the caption says
// "kept") and agrees after that; "Shutdown" sets the exit code from the number of times
// it was asked.
const char kExitMenuApp[] =
    "Begin Code\r\n  ModuleManager.PublishObjectDLL(\"oviui1\")\r\nEnd Code\r\n"
    "Type ExitBar From MenuBar\r\nEnd Type\r\n"
    "Type FilePopup From PopupMenu\r\nEnd Type\r\n"
    "Type Main1 From Form\r\n  Sub Quit_Click()\r\n    UnloadForm\r\n  End Sub\r\nEnd Type\r\n"
    "Type Main From Application\r\n  Dim Asked As Long\r\n"
    "  Sub Startup()\r\n    MainForm = Main1\r\n    ExitCode = 5\r\n  End Sub\r\n"
    "  Function CanClose() As Integer\r\n    Asked = Asked + 1\r\n    If Asked = 1 Then\r\n"
    "      Main1.Caption = \"kept\"\r\n      CanClose = 0\r\n    Else\r\n      CanClose = True\r\n"
    "    End If\r\n  End Function\r\n"
    "  Sub Shutdown()\r\n    ExitCode = 30 + Asked\r\n  End Sub\r\nEnd Type\r\n"
    "Begin Code\r\n  Main1.Caption = \"Exit demo\"\r\n  Main1.Move 1500, 1500, 4500, 3000\r\n"
    "  FilePopup.InsertItem \"Quit\", \"E&xit\", 0\r\n  ExitBar.InsertPopup FilePopup, \"&File\", 0\r\n"
    "  Main1.MenuBar = ExitBar\r\nEnd Code\r\n";

// Presses and releases the left button at a point of the screen, through the system's input.
void ClickAt(int x, int y) {
  testkit::MouseTo(x, y);
  Sleep(100);
  testkit::LeftButton(true);
  Sleep(50);
  testkit::LeftButton(false);
}

struct PopupSearch {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FindPopupMenu(HWND w, LPARAM p) {
  PopupSearch* s = reinterpret_cast<PopupSearch*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  char cls[64] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (owner != s->pid || std::string(cls) != "#32768" || !IsWindowVisible(w)) return TRUE;
  s->found = w;
  return FALSE;
}

// Chooses the first item of the first menu of the form's menu bar with the mouse, as a
// person would: a click on the bar opens the popup, a click on its first row chooses it.
bool ChooseFirstMenuItem(HWND form, DWORD pid) {
  SetForegroundWindow(form);
  Sleep(200);
  POINT client = {0, 0};
  if (!ClientToScreen(form, &client)) return false;
  const int row = GetSystemMetrics(SM_CYMENU);
  ClickAt(client.x + 12, client.y - row / 2 - 1);  // "File" on the bar
  PopupSearch search = {pid, nullptr};
  for (DWORD start = GetTickCount(); !search.found && GetTickCount() - start < 5000; Sleep(50))
    EnumWindows(FindPopupMenu, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return false;
  RECT popup;
  GetWindowRect(search.found, &popup);
  ClickAt(popup.left + 20, popup.top + 3 + row / 2);  // "Exit"
  return true;
}

// Ending from Basic is ending by the close box: "File > Exit" unloading the main form
// asks "CanClose" (a refusal keeps the form and the run), then runs "Shutdown", and the
// process ends with the exit code "Shutdown" set, the same on both roads.
TEST(OvrunForm, UnloadingTheMainFormFromAMenuEndsAsTheCloseBoxDoes) {
  struct Road {
    const char* name;
    std::function<bool(HWND form, DWORD pid)> close;
  };
  const Road roads[] = {
      {"close box", [](HWND form, DWORD) { return testkit::CloseForm(form); }},
      {"File > Exit", ChooseFirstMenuItem},
  };
  std::vector<long> codes;
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    testkit::TestDataDir dir("ovrun_exitmenu");
    {
      HANDLE h = CreateFileA(dir.File("exitmenu.obo").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                             nullptr);
      ASSERT_NE(INVALID_HANDLE_VALUE, h);
      DWORD n = 0;
      WriteFile(h, kExitMenuApp, sizeof kExitMenuApp - 1, &n, nullptr);
      CloseHandle(h);
    }
    Launcher run("exitmenu.obo -app Main", dir.Path());
    ASSERT_TRUE(run.started());
    HWND form = testkit::WaitForForm("Exit demo", 60000);
    ASSERT_NE(nullptr, form) << "no form; the launcher " << (run.running() ? "still runs" : "ended");
    EXPECT_NE(nullptr, GetMenu(form));

    ASSERT_TRUE(road.close(form, run.pid()));
    EXPECT_TRUE(testkit::WaitForCaption(form, "kept")) << testkit::CaptionOf(form);
    Sleep(300);
    EXPECT_TRUE(run.running()) << "a refusal ended the run";
    EXPECT_TRUE(IsWindow(form) && IsWindowVisible(form)) << "a refusal took the form";

    ASSERT_TRUE(road.close(form, run.pid()));
    codes.push_back(run.waitExit(60000));
    EXPECT_EQ(32, codes.back());  // "Shutdown": 30 plus the two questions
  }
  ASSERT_EQ(2u, codes.size());
  EXPECT_EQ(codes[0], codes[1]);
}

// A run-time error's box names the text object file and the failing statement's line
// in it, for the procedure that failed (the innermost one).
TEST(OvrunForm, ARunTimeErrorsBoxNamesTheFileAndItsLine) {
  const char text[] =
      "' line 1\r\n"
      "Type Helper\r\n"                            // 2
      "  Sub Fail()\r\n"                           // 3
      "    Dim n As Integer\r\n"                   // 4
      "    n = 0\r\n"                              // 5
      "    n = 7 \\ n\r\n"                         // 6: the failing statement
      "  End Sub\r\n"                              // 7
      "End Type\r\n"                               // 8
      "Type Broken From Application\r\n"           // 9
      "  Sub Startup()\r\n"                        // 10
      "    Dim d As Integer\r\n"                   // 11
      "    d = 0\r\n"                              // 12
      "    If Arg(1) = \"inner\" Then\r\n"         // 13
      "      Helper.Fail\r\n"                      // 14
      "    End If\r\n"                             // 15
      "    d = 5 \\ d\r\n"                         // 16: the failing statement
      "  End Sub\r\n"
      "End Type\r\n";
  struct Case {
    const char* args;
    const char* where;
  } cases[] = {
      {"outer", "For the object 'Broken' in Startup at line 16 of \"broken.obo\":  "},
      {"inner", "For the object 'Helper' in Fail at line 6 of \"broken.obo\":  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    testkit::TestDataDir dir("ovrun_errorline");
    {
      HANDLE h = CreateFileA(dir.File("broken.obo").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      ASSERT_NE(INVALID_HANDLE_VALUE, h);
      DWORD n = 0;
      WriteFile(h, text, sizeof text - 1, &n, nullptr);
      CloseHandle(h);
    }
    testkit::ProcessBoxes boxes;
    testkit::ProcessOutcome out = boxes.Run(
        "\"" + ProgramFolder() + "\\ovrun.exe\" broken.obo -app Broken " + c.args, 60000, dir.Path().c_str());
    ASSERT_TRUE(out.finished);
    ASSERT_EQ(1u, out.boxes.size());
    EXPECT_EQ(0u, out.boxes[0].text.find(c.where)) << out.boxes[0].caption << ": " << out.boxes[0].text;
  }
}

// The close button of a form's caption clicked with the system's input, as a person does.
bool ClickCloseButton(HWND form, DWORD = 0) {
  SetForegroundWindow(form);
  Sleep(200);
  RECT w;
  if (!GetWindowRect(form, &w)) return false;
  const int border = GetSystemMetrics(SM_CXFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  ClickAt(w.right - border - GetSystemMetrics(SM_CXSIZE) / 2, w.top + border + caption / 2);
  return true;
}

// An application whose "CanClose" and "Shutdown" both unload the main form. "CanClose"
// counts its questions and, run with the argument "keep" (else "agree"), refuses the
// first one; the exit code "Shutdown" sets counts both: 100 + 10 x questions + shutdowns.
const char kUnloadingApp[] =
    "Begin Code\r\n  ModuleManager.PublishObjectDLL(\"oviui1\")\r\nEnd Code\r\n"
    "Type EndBar From MenuBar\r\nEnd Type\r\n"
    "Type EndPopup From PopupMenu\r\nEnd Type\r\n"
    "Type Main1 From Form\r\n  Sub Quit_Click()\r\n    UnloadForm\r\n  End Sub\r\nEnd Type\r\n"
    "Type Main From Application\r\n  Dim Asked As Long\r\n  Dim Shut As Long\r\n  Dim Keep As Long\r\n"
    "  Sub Startup()\r\n    If Arg(1) = \"keep\" Then Keep = 1\r\n    MainForm = Main1\r\n    ExitCode = "
    "5\r\n"
    "  End Sub\r\n"
    "  Function CanClose() As Integer\r\n    Asked = Asked + 1\r\n    Main1.UnloadForm\r\n"
    "    If Asked = Keep Then\r\n      Main1.Caption = \"kept\"\r\n      CanClose = 0\r\n    Else\r\n"
    "      CanClose = True\r\n    End If\r\n  End Function\r\n"
    "  Sub Shutdown()\r\n    Shut = Shut + 1\r\n    Main1.UnloadForm\r\n    ExitCode = 100 + 10 * Asked + "
    "Shut\r\n"
    "  End Sub\r\nEnd Type\r\n"
    "Begin Code\r\n  Main1.Caption = \"Ending demo\"\r\n  Main1.Move 1500, 1500, 4500, 3000\r\n"
    "  EndPopup.InsertItem \"Quit\", \"E&xit\", 0\r\n  EndBar.InsertPopup EndPopup, \"&File\", 0\r\n"
    "  Main1.MenuBar = EndBar\r\nEnd Code\r\n";

// Unloading the main form from "CanClose" and from "Shutdown" while the application
// ends is part of that ending: one question, one "Shutdown", the exit code they set, no
// box, whether the ending came from the close button or from the menu. A refusal after
// such an unload keeps the form and the run, and the next close ends it.
TEST(OvrunForm, UnloadFromCanCloseAndShutdownEndsOnce) {
  struct Road {
    const char* name;
    const char* args;
    std::function<bool(HWND form, DWORD pid)> first;  // the second close is the menu's
    long exitCode;
  };
  const Road roads[] = {
      {"close button", " agree", ClickCloseButton, 111},
      {"File > Exit", " agree", ChooseFirstMenuItem, 111},
      {"kept once, then File > Exit", " keep", ClickCloseButton, 121},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    testkit::TestDataDir dir("ovrun_unloadending");
    ASSERT_TRUE(WriteTextFile(dir.File("ending.obo"), kUnloadingApp, sizeof kUnloadingApp - 1));
    const bool keep = std::string(road.args) == " keep";
    std::string seen;
    testkit::ProcessOutcome out = RunOvrunDriven(
        std::string("ending.obo -app Main") + road.args, dir.Path(),
        [&]() -> std::string {
          HWND form = testkit::WaitForForm("Ending demo", 60000);
          if (!form) return "no form";
          DWORD pid = 0;
          GetWindowThreadProcessId(form, &pid);
          if (!road.first(form, pid)) return "not closed";
          if (!keep) return "closed";
          if (!testkit::WaitForCaption(form, "kept")) return "not asked: " + testkit::CaptionOf(form);
          Sleep(300);
          std::string state = IsWindow(form) && IsWindowVisible(form) ? "kept" : "form gone";
          if (!ChooseFirstMenuItem(form, pid)) return state + ", no menu";
          return state + ", closed";
        },
        seen, 90000);
    ASSERT_TRUE(out.finished) << "the run did not end; " << seen;
    std::string boxes;
    for (const auto& b : out.boxes) boxes += "[" + b.caption + ": " + b.text + "]";
    EXPECT_TRUE(out.boxes.empty()) << boxes;
    EXPECT_EQ(keep ? "kept, closed" : "closed", seen);
    EXPECT_EQ(road.exitCode, long(out.exitCode));
  }
}

// An application whose "CanClose" (run with the argument "ask") or "Shutdown" (with
// "shut") raises an error; "Shutdown" sets the exit code 7 first.
const char kRaisingApp[] =
    "Begin Code\r\n  ModuleManager.PublishObjectDLL(\"oviui1\")\r\nEnd Code\r\n"
    "Type Main1 From Form\r\nEnd Type\r\n"
    "Type Main From Application\r\n"
    "  Sub Startup()\r\n    MainForm = Main1\r\n    ExitCode = 5\r\n  End Sub\r\n"
    "  Function CanClose() As Integer\r\n"
    "    If Arg(1) = \"ask\" Then Throw Oops\r\n    CanClose = True\r\n  End Function\r\n"
    "  Sub Shutdown()\r\n    ExitCode = 7\r\n"
    "    If Arg(1) = \"shut\" Then Throw Oops\r\n  End Sub\r\nEnd Type\r\n"
    "Begin Code\r\n  Main1.Caption = \"Raising demo\"\r\n  Main1.Move 1500, 1500, 4500, 3000\r\nEnd Code\r\n";

// A "CanClose" or "Shutdown" that raises cannot keep the application for ever: one click
// on the close box shows the error once, the close goes on ("Shutdown" runs after a
// failed "CanClose") and the process ends with -1, the exit code of a run-time error.
// An application whose handlers agree ends with the code "Shutdown" set.
TEST(OvrunForm, ARaisingShutdownOrCanCloseStillEnds) {
  struct Case {
    const char* arg;
    size_t boxes;
    unsigned long exitCode;
  } cases[] = {
      {"shut", 1, 0xFFFFFFFFu},
      {"ask", 1, 0xFFFFFFFFu},
      {"agree", 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    testkit::TestDataDir dir("ovrun_raisingend");
    ASSERT_TRUE(WriteTextFile(dir.File("raising.obo"), kRaisingApp, sizeof kRaisingApp - 1));
    std::string seen;
    testkit::ProcessOutcome out = RunOvrunDriven(
        std::string("raising.obo -app Main ") + c.arg, dir.Path(),
        []() -> std::string {
          HWND form = testkit::WaitForForm("Raising demo", 60000);
          if (!form) return "no form";
          return ClickCloseButton(form) ? "closed" : "not closed";
        },
        seen, 60000);
    EXPECT_EQ("closed", seen);
    ASSERT_TRUE(out.finished) << "the run did not end after one close";
    std::string boxes;
    for (const auto& b : out.boxes) boxes += "[" + b.caption + ": " + b.text + "]";
    ASSERT_EQ(c.boxes, out.boxes.size()) << boxes;
    if (c.boxes) {
      EXPECT_NE(std::string::npos, out.boxes[0].text.find("Oops")) << boxes;
      const std::string where = std::string("'Main' in ") + (c.arg == std::string("ask") ? "CanClose" : "Shutdown");
      EXPECT_NE(std::string::npos, out.boxes[0].text.find(where)) << boxes;
    }
    EXPECT_EQ(c.exitCode, (unsigned long)out.exitCode);
  }
}

// A memory fault in a button's "Click" handler, reached by a click of the system's mouse:
// the memory-fault box alone (no program-error box offering a save, no second box), the
// run ends with 1, and nothing is written: the module's text stays byte for byte and no
// side file appears.
TEST(OvrunForm, AMemoryFaultInAClickHandlerShowsOneBoxAndEndsWithOne) {
  const char text[] =
      "Begin Code\r\n  ModuleManager.PublishObjectDLL(\"oviui1\")\r\nEnd Code\r\n"
      "Type FaultForm From Form\r\n"
      "  Declare Sub RtlMoveMemory Lib \"kernel32\" (ByVal dest As Long, ByVal src As Long, ByVal n As "
      "Long)\r\n"
      "  Dim Clicks As Integer\r\n  Type Crash From Button\r\n  End Type\r\n"
      "  Sub Crash_Click()\r\n    Clicks = Clicks + 1\r\n    RtlMoveMemory 0, 0, 100\r\n"
      "    Caption = \"survived\"\r\n  End Sub\r\nEnd Type\r\n"
      "Type Main From Application\r\n  Sub Startup()\r\n    MainForm = FaultForm\r\n    ExitCode = 5\r\n"
      "  End Sub\r\n  Sub Shutdown()\r\n    ExitCode = 6\r\n  End Sub\r\nEnd Type\r\n"
      "Begin Code\r\n  FaultForm.Caption = \"Fault demo\"\r\n  FaultForm.Move 1500, 1500, 4500, 3000\r\n"
      "  FaultForm.Crash.Caption = \"Crash\"\r\n  FaultForm.Crash.Move 300, 300, 1500, 500\r\nEnd Code\r\n";
  testkit::TestDataDir dir("ovrun_clickfault");
  const std::string path = dir.File("fault.obo");
  ASSERT_TRUE(WriteTextFile(path, text, sizeof text - 1));
  const std::string before = ReadWholeFile(path);
  std::string seen;
  testkit::ProcessOutcome out = RunOvrunDriven(
      "fault.obo -app Main", dir.Path(),
      []() -> std::string {
        HWND form = testkit::WaitForForm("Fault demo", 60000);
        if (!form) return "no form";
        HWND button = testkit::FindButton(form, "Crash");
        if (!button) return "no button";
        SetForegroundWindow(form);
        Sleep(200);
        RECT r;
        GetWindowRect(button, &r);
        ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        return "clicked";
      },
      seen, 90000);
  ASSERT_TRUE(out.finished);
  EXPECT_EQ("clicked", seen);
  std::string boxes;
  for (const auto& b : out.boxes) boxes += "[" + b.caption + ": " + b.text + "]";
  ASSERT_EQ(1u, out.boxes.size()) << boxes;
  EXPECT_EQ("Error", out.boxes[0].caption);
  EXPECT_EQ(
      0u, out.boxes[0].text.find("A program error has occurred: the program accessed memory it does not own"))
      << boxes;
  EXPECT_EQ(1u, out.exitCode);
  EXPECT_TRUE(before == ReadWholeFile(path)) << "the module's text changed";
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(dir.File("fault.oro").c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(dir.File("fault.orc").c_str()));
}

// In this process, with the launcher's own loops: a button's handler shows a dialog
// form modally; the dialog's button ends it with ModalResult; the handler goes on with
// the result and the main loop resumes; closing the main form ends the run with the
// application's exit code.
TEST(OvrunForm, AModalFormInsideTheLaunchersLoopGivesItsResultAndTheLoopResumes) {
  testkit::TestDataDir dir("ovrun_modal");
  std::string path = dir.File("modal.obo");
  {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    const char text[] =
        "Begin Code\r\n  ModuleManager.PublishObjectDLL(\"oviui1\")\r\nEnd Code\r\n"
        "Type Dlg From Form\r\n  Type Ok From Button\r\n  End Type\r\n"
        "  Sub Ok_Click()\r\n    ModalResult 5\r\n  End Sub\r\nEnd Type\r\n"
        "Type Main1 From Form\r\n  Dim Depth As Long\r\n  Type Open From Button\r\n  End Type\r\n"
        "  Sub Open_Click()\r\n    Dim r As Long\r\n    r = Dlg.ShowModal()\r\n"
        "    If Dlg.ShownModal Then\r\n      Caption = \"still modal\"\r\n    Else\r\n"
        "      Caption = \"r=\" & r\r\n    End If\r\n  End Sub\r\nEnd Type\r\n"
        "Type Main From Application\r\n  Sub Startup()\r\n    MainForm = Main1\r\n  End Sub\r\n"
        "  Sub Shutdown()\r\n    ExitCode = 23\r\n  End Sub\r\nEnd Type\r\n"
        "Begin Code\r\n  Main1.Caption = \"Main form\"\r\n  Dlg.Caption = \"Dialog\"\r\n"
        "  Main1.Open.Caption = \"Open\"\r\n  Main1.Open.Move 120, 120, 1200, 450\r\n"
        "  Dlg.Ok.Caption = \"Ok\"\r\n  Dlg.Ok.Move 120, 120, 1200, 450\r\nEnd Code\r\n";
    DWORD n = 0;
    WriteFile(h, text, sizeof text - 1, &n, nullptr);
    CloseHandle(h);
  }
  Launch launch({path}, "Main");
  std::vector<std::string> seen;
  std::vector<int> depth;
  {
    std::unique_ptr<TestApp> app(
        new TestApp(1, launch.argv.data(), 0x01000000, launch.modules, &launch.app[0], nullptr));
    app->withFrame = false;
    app->started = [&](TestApp& a) {
      HWND main = testkit::WaitForForm("Main form", 5000);
      ASSERT_NE(nullptr, main);
      EXPECT_EQ(main, a.GetMainWindow()->HWindow);
      PostTask([&, main] {
        depth.push_back(a.GetCurrentMessageLoopIndexV());
        SendMessageA(testkit::FindButton(main, "Open"), BM_CLICK, 0, 0);  // returns after the dialog
        seen.push_back(testkit::CaptionOf(main));
      });
      PostTask([&] {  // runs in the dialog's loop
        depth.push_back(a.GetCurrentMessageLoopIndexV());
        HWND dlg = testkit::WaitForForm("Dialog", 5000);
        if (!dlg) {  // ends the run instead of leaving the handler waiting
          ADD_FAILURE() << "the dialog did not show";
          PostQuitMessage(1);
          return;
        }
        SendMessageA(testkit::FindButton(dlg, "Ok"), BM_CLICK, 0, 0);
      });
      PostTask([&, main] {  // the main loop again
        depth.push_back(a.GetCurrentMessageLoopIndexV());
        PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
      });
    };
    EXPECT_EQ(23, app->Run());
  }
  ASSERT_EQ(3u, depth.size());
  EXPECT_EQ(depth[0] + 1, depth[1]);  // the dialog's loop inside the main one
  EXPECT_EQ(depth[0], depth[2]);      // and the main loop again afterwards
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("r=5", seen[0]);
}

// The indented listing after the line "<!-- mark -->" of docs/writing-applications.md (the
// guide README.md points to for writing an application), without its indent.
std::string GuideListing(const std::string& mark) {
  std::istringstream guide(ReadWholeFile(WinePath(OV_SAMPLES_DIR) + "\\..\\docs\\writing-applications.md"));
  std::string line, listing, blanks;
  bool on = false;
  while (std::getline(guide, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!on) {
      on = line == "<!-- " + mark + " -->";
    } else if (line.empty()) {
      blanks += "\n";
    } else if (line.compare(0, 4, "    ") == 0) {
      listing += blanks + line.substr(4) + "\n";
      blanks.clear();
    } else {
      break;
    }
  }
  return listing;
}

// Opens the form's File menu with Alt+F and chooses the item of the letter (its mnemonic).
bool ChooseFromFileMenu(HWND form, WORD letter) { return testkit::ChooseFromMenu(form, 'F', letter); }

// The guide's menu example as it stands: a menu item's name leads to the form's handler
// named after it. File > Open twice counts in the caption, File > Exit ends the run with
// the count as its exit code.
TEST(OvrunForm, TheReadmesMenuExampleRunsItsHandlers) {
  const std::string listing = GuideListing("menu example");
  ASSERT_NE(std::string::npos, listing.find("Sub OpenItem_Click()")) << listing;
  testkit::TestDataDir dir("ovrun_readmemenu");
  std::ofstream(dir.File("notes.obo"), std::ios::binary) << listing;
  std::string seen;
  testkit::ProcessOutcome out = RunOvrunDriven("notes.obo -app Notes", dir.Path(), [] {
    HWND form = testkit::WaitForForm("Notes", 60000);
    if (!form) return std::string("no form");
    if (!GetMenu(form)) return std::string("no menu bar");
    for (const char* caption : {"Opened 1", "Opened 2"}) {
      if (!ChooseFromFileMenu(form, 'O')) return std::string("no File menu for Open");
      if (!testkit::WaitForCaption(form, caption)) return "caption " + testkit::CaptionOf(form);
    }
    if (!ChooseFromFileMenu(form, 'X')) return std::string("no File menu for Exit");
    return std::string("chosen");
  }, seen);
  ASSERT_TRUE(out.finished);
  EXPECT_EQ("chosen", seen);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
  EXPECT_EQ(2u, out.exitCode);
}

}  // namespace
