// What the end-to-end tests of forms share: ovrun.exe runs a program in a test folder
// while another thread finds its form and works it as a person would (boundformkit.h:
// clicks, typed characters, the program's boxes answered; or the real mouse and keys
// below), then the file or table is read back.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "boundformkit.h"
#include "testkit/inputfeed.h"

namespace formrun {

using Form = boundform::BoundForm;

// Waits up to 10 s until the box shows text: "" then, otherwise what it showed.
inline std::string BoxShows(HWND box, const std::string& text) {
  std::string seen;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20))
    if ((seen = testkit::TextOf(box)) == text) return "";
  return "\"" + seen + "\"";
}

// A click of the real left button at a screen point.
inline void ClickAt(POINT p) {
  testkit::MouseTo(p.x, p.y);
  Sleep(20);
  testkit::LeftButton(true);
  testkit::LeftButton(false);
}

// A click of the real left button at the window's centre.
inline void ClickCentre(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  ClickAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// Clicks into the box, selects its text and types text (letters, digits and spaces) over
// it with the real keys; "" once the box shows it.
inline std::string TypeOver(HWND box, const std::string& text) {
  ClickCentre(box);
  testkit::Keystroke(VK_END);
  testkit::Keystroke(VK_HOME, false, true);
  for (char c : text)
    testkit::Keystroke((WORD)std::toupper((unsigned char)c), false, std::isupper((unsigned char)c) != 0);
  std::string seen;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20))
    if ((seen = testkit::TextOf(box)) == text) return "";
  return "the box shows \"" + seen + "\" after typing \"" + text + "\"";
}

// Presses the button captioned caption on form with the real mouse; "" when it was there.
inline std::string PressButton(HWND form, const char* caption) {
  HWND button = testkit::FindButton(form, caption);
  if (!button) return std::string("no button ") + caption;
  ClickCentre(button);
  return "";
}

// Waits up to 10 s until the two boxes show "first|second": "" then.
inline std::string BoxesShow(HWND first, HWND second, const std::string& row) {
  std::string seen;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20))
    if ((seen = testkit::TextOf(first) + "|" + testkit::TextOf(second)) == row) return "";
  return "the boxes show " + seen + ", not " + row;
}

// A running form of another process with its edit boxes, in reading order (top to
// bottom, then left to right).
struct FormWithBoxes {
  DWORD pid = 0;
  HWND form = nullptr;
  std::vector<HWND> boxes;
};

// Waits for the form captioned caption (60 s) and its count edit boxes (10 s), then for the
// program's own loop, and brings the form to the front; "" when found.
inline std::string FindFormWithBoxes(FormWithBoxes& w, const std::string& caption, size_t count) {
  w.form = testkit::WaitForForm(caption, 60000);
  if (!w.form) return "no form \"" + caption + "\" within 60 s";
  GetWindowThreadProcessId(w.form, &w.pid);
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000 && w.boxes.size() != count; Sleep(20))
    w.boxes = boundform::ChildrenOfClass(w.form, "Edit");
  if (w.boxes.size() != count) return "the form has " + std::to_string(w.boxes.size()) + " boxes";
  std::sort(w.boxes.begin(), w.boxes.end(), [](HWND a, HWND b) {
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
  });
  if (HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, w.pid)) {
    WaitForInputIdle(process, 30000);
    CloseHandle(process);
  }
  SetForegroundWindow(w.form);
  return "";
}

// Puts text in place of the box's whole text as a paste does (a lone CR or LF stays one).
inline void Paste(HWND box, const std::string& text) {
  SendMessageTimeoutA(box, EM_SETSEL, 0, -1, SMTO_ABORTIFHUNG, 5000, nullptr);
  SendMessageTimeoutA(box, EM_REPLACESEL, TRUE, (LPARAM)text.c_str(), SMTO_ABORTIFHUNG, 5000, nullptr);
}

// A form program over the text table people.txt: a "RecordSet" Data1 whose database is a
// kind ("DelimitedAscii", "FixedAscii") set up by settings (Basic lines), two boxes bound
// to NAME and CITY (the city's multi-line when asked), and "Save", which writes the file.
// The application app shows the form captioned caption; closing it with the city edited
// asks "Save the changes?" in a box captioned question.
inline std::string TableFormProgram(const std::string& app, const std::string& caption, const std::string& question,
                                    const std::string& kind, const std::string& settings, bool multiLineCity) {
  return R"(Begin Code
  ModuleManager.PublishObjectDLL("oviui1")
  ModuleManager.PublishObjectDLL("oviui2")
End Code

Type Form1 From Form
  Type Data1 From RecordSet
  End Type
  Type NameBox From TextBox
  End Type
  Type CityBox From TextBox
  End Type
  Type SaveAll From Button
  End Type

  Sub SaveAll_Click()
    Data1.UpdateAll
  End Sub
End Type

Type )" + app + R"( From Application
  Declare Function MessageBoxA Lib "user32" (ByVal owner As Long, ByVal text As String, ByVal title As String, ByVal style As Long) As Long

  Sub Startup()
    MainForm = Form1
    Form1.Data1.MoveFirst
  End Sub

  Function CanClose() As Integer
    CanClose = True
    If Form1.CityBox.DataChanged Then
      If MessageBoxA(0, "Save the changes?", ")" + question + R"(", &H2023) = 6 Then Form1.SaveAll_Click
    End If
  End Function
End Type

Begin Code
  Form1.Caption = ")" + caption + R"("
  Form1.Move 1500, 1500, 6000, 3200
  Form1.Data1.DatabaseType = ")" + kind + "\"\n" + settings + R"(
  Form1.Data1.Connect = "people.txt"
  Form1.NameBox.Move 300, 300, 3000, 400
  Form1.NameBox.DataField = "NAME"
  Set Form1.NameBox.DataSource = Form1.Data1
)" + (multiLineCity ? "  Form1.CityBox.MultiLine = True\n  Form1.CityBox.Move 300, 800, 3000, 900\n"
                    : "  Form1.CityBox.Move 300, 800, 3000, 400\n") + R"(  Form1.CityBox.DataField = "CITY"
  Set Form1.CityBox.DataSource = Form1.Data1
  Form1.SaveAll.Caption = "Save"
  Form1.SaveAll.Move 300, 2000, 1200, 500
End Code
)";
}

// Runs "ovrun program -app app" in dir, answering its boxes as boxes says, while drive
// works the form (found by caption and the name box's first text); drive answers "ok"
// or what went wrong, which *seen gets.
inline testkit::ProcessOutcome Run(const std::string& dir, const std::string& program, const std::string& app,
                                   const std::string& caption, const std::string& nameText,
                                   testkit::ProcessBoxes& boxes,
                                   const std::function<std::string(Form&)>& drive, std::string* seen) {
  std::thread driver([&] {
    Form w;
    *seen = boundform::FindBoundForm(w, caption, nameText);
    if (seen->empty()) *seen = drive(w);
    if (*seen == "ok") return;
    testkit::Screenshot(boundform::Artefact(app + "_failed.png"));
    boundform::Terminate(w.pid);
  });
  testkit::ProcessOutcome out = boxes.Run(
      "\"" + testkit::ProgramFolder() + "\\ovrun.exe\" " + program + " -app " + app, 120000, dir.c_str());
  driver.join();
  return out;
}

}  // namespace formrun
