// A form shown modally, as a program uses it: ovrun.exe runs a module whose main form's
// button shows a second form with ShowModal and, once it returns, prints with a Print
// that names no object. The test clicks as a person does (real mouse input) and ends the
// modal form by its own button (Hide) and by its close box; each time the text lands on
// the main form, at the position its handler set, and the second form's position stays.
// Alone on the display: real input goes to whatever window is under the pointer.
#include <gtest/gtest.h>

#include <string>

#include "testkit/formdriver.h"
#include "testkit/inputfeed.h"
#include "ovrunkit.h"
#include "testkit/testkit.h"

namespace {

using ovrunkit::CentreOf;

const char kModule[] = R"(' A button that shows a form modally, then prints on its own form.
Begin Code
  ModuleManager.PublishObjectDLL("oviui1")
End Code

Type FirstForm From Form
  Type Go From Button
  End Type
  Dim Runs As Integer

  Sub Go_Click()
    Cls
    SecondForm.ShowModal
    CurrentX = 300
    CurrentY = 1800
    Print "Printed on the first form"
    Runs = Runs + 1
    Caption = "First " & Runs & ": " & CurrentX & " " & CurrentY & " / " & SecondForm.CurrentY
  End Sub
End Type

Type SecondForm From Form
  Type Done From Button
  End Type

  Sub Done_Click()
    Hide
  End Sub
End Type

Type ModalPrint From Application
  Sub Startup()
    MainForm = FirstForm
  End Sub

  Function CanClose() As Integer
    CanClose = True
  End Function
End Type

Begin Code
  FirstForm.Caption = "First"
  FirstForm.Move 1500, 1500, 6000, 4500
  FirstForm.Go.Caption = "Go"
  FirstForm.Go.Move 300, 300, 1500, 500
  SecondForm.Caption = "Second"
  SecondForm.Move 9000, 1500, 4500, 3000
  SecondForm.Done.Caption = "Done"
  SecondForm.Done.Move 300, 300, 1500, 500
End Code
)";

// A press and release of the left button at a point of the screen, through the system's
// input.
void ClickAt(POINT at) {
  testkit::MouseTo(at.x, at.y);
  Sleep(100);
  testkit::LeftButton(true);
  Sleep(50);
  testkit::LeftButton(false);
}

// The point of the form's caption bar that the form itself calls its close box.
bool CloseBoxOf(HWND form, POINT& at) {
  RECT r = {};
  GetWindowRect(form, &r);
  const int y = r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  for (int x = r.right - 2; x > r.left; --x) {
    DWORD_PTR hit = 0;
    if (SendMessageTimeoutA(form, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 2000, &hit) &&
        hit == HTCLOSE) {
      at = {x - 3, y};
      return true;
    }
  }
  return false;
}

// Waits up to 10 s for the form's caption to begin with prefix; the caption it had last.
std::string AwaitCaption(HWND form, const std::string& prefix) {
  std::string seen;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20))
    if ((seen = testkit::CaptionOf(form)).compare(0, prefix.size(), prefix) == 0) break;
  return seen;
}

// The pixels of the band of the client window from (x, y) that differ from its
// background (the colour near its bottom left corner), read from the screen: another
// program's window is read where the screen shows it.
int InkIn(HWND client, int x, int y, int w, int h) {
  POINT origin = {0, 0};
  RECT r = {};
  if (!ClientToScreen(client, &origin) || !GetClientRect(client, &r) || r.right < x + w || r.bottom < y + h)
    return -1;
  testkit::Image img = testkit::Capture();
  if (img.width < origin.x + r.right || img.height < origin.y + r.bottom) return -1;
  const COLORREF paper = img.Pixel(origin.x + 1, origin.y + r.bottom - 2);
  int ink = 0;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i)
      if (img.Pixel(origin.x + i, origin.y + j) != paper) ++ink;
  return ink;
}

// One press of "Go" and the end of the modal form its road takes: "" when the text went
// to the first form and the caption tells so, else what went wrong.
std::string ShowModalThenPrint(HWND first, int run, bool byCloseBox) {
  HWND go = testkit::FindButton(first, "Go");
  if (!go) return "no button Go";
  SetForegroundWindow(first);
  ClickAt(CentreOf(go));
  HWND second = testkit::WaitForForm("Second", 10000);
  if (!second) return "the second form did not show";
  SetForegroundWindow(second);
  POINT at = {};
  if (byCloseBox) {
    if (!CloseBoxOf(second, at)) return "no close box on the second form";
  } else {
    HWND done = testkit::FindButton(second, "Done");
    if (!done) return "no button Done";
    at = CentreOf(done);
  }
  ClickAt(at);
  const std::string prefix = "First " + std::to_string(run) + ":";
  const std::string caption = AwaitCaption(first, prefix);
  if (caption.compare(0, prefix.size(), prefix) != 0) return "the handler did not end: \"" + caption + "\"";
  // CurrentX back at the left edge, CurrentY one line below 1800; the second form's
  // position untouched. (The handler cleared the form first: the text of the run before
  // is gone.)
  int x = -1, y = -1, other = -1;
  if (sscanf(caption.c_str() + prefix.size(), " %d %d / %d", &x, &y, &other) != 3)
    return "caption \"" + caption + "\"";
  if (x != 0 || y <= 1800 || other != 0) return "printed elsewhere: \"" + caption + "\"";
  // The text itself, at (300, 1800) twips: 15 twips to a pixel.
  HWND client = testkit::FindChildOfClass(first, "OrvanelFormClient");
  if (!client) return "no client window";
  // The program's drawing reaches the screen when its window's surface is next flushed.
  int ink = 0;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 5000 && ink < 20; Sleep(50))
    ink = InkIn(client, 20, 120, 120, (y - 1800) / 15);
  if (ink < 20) return "no text on the first form (" + std::to_string(ink) + " pixels)";
  return "";
}

TEST(FormModal, APrintWithoutAnObjectAfterShowModalPrintsOnTheFormWhoseCodeRuns) {
  std::string seen;
  testkit::ProcessOutcome out = ovrunkit::RunDriven(
      "modal.obo", kModule, "ModalPrint", "First",
      [](HWND first, DWORD) {
        struct Road {
          const char* name;
          bool byCloseBox;
        } roads[] = {{"its Done button", false}, {"its close box", true}, {"its Done button again", false}};
        int run = 0;
        for (const Road& road : roads) {
          std::string fault = ShowModalThenPrint(first, ++run, road.byCloseBox);
          if (!fault.empty()) return std::string("second form ended by ") + road.name + ": " + fault;
        }
        testkit::CloseForm(first);
        return std::string();
      },
      &seen, 90000);
  EXPECT_EQ("", seen);
  EXPECT_TRUE(out.started && out.finished);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
}

}  // namespace
