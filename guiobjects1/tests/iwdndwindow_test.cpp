// Drags by the right button between two list boxes, as a person makes them: ovrun.exe
// runs a module whose form has two list boxes (the left one in the default drag mode,
// "RightMouse") and a check box; the test presses the right button on the left list,
// moves to the right one and lets go, again and again with the timing varied around the
// drag delay, and after every drag clicks the check box: the form answers each time, and
// every drag that started ended. The drag sample is moved the same way. Alone on the
// display: real input goes to whatever window is under the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testkit/formdriver.h"
#include "testkit/inputfeed.h"
#include "ovrunkit.h"
#include "testkit/testkit.h"

namespace {

using ovrunkit::CentreOf;

const char kModule[] = R"(' Items dragged by the right button from one list to the other.
Begin Code
  ModuleManager.PublishObjectDLL("oviui1")
  ModuleManager.PublishObjectDLL("oviui2")
End Code

Type DragForm From Form
  Type Source From ListBox
  End Type
  Type Target From ListBox
  End Type
  Type Answer From CheckBox
  End Type
  Dim Drops As Integer
  Dim Clicks As Integer

  Sub Target_DragAndDrop(source As XferData, x As Single, y As Single, state As OleDropState, effect As OleDropEffect)
    If state = 3 Then
      Drops = Drops + 1
      Target.AddItem "Dropped " & Drops
    End If
  End Sub

  Sub Answer_Click()
    Clicks = Clicks + 1
    Caption = "Drops " & Drops & ", clicks " & Clicks
  End Sub
End Type

Type ListDrag From Application
  Sub Startup()
    MainForm = DragForm
  End Sub

  Function CanClose() As Integer
    CanClose = True
  End Function
End Type

Begin Code
  DragForm.Caption = "List drag"
  DragForm.Move 1500, 1500, 7500, 4500
  DragForm.Source.Move 300, 300, 2700, 2400
  DragForm.Target.Move 3600, 300, 2700, 2400
  DragForm.Answer.Caption = "Answer"
  DragForm.Answer.Move 300, 3000, 2700, 400
  DragForm.Source.AddItem "One"
  DragForm.Source.AddItem "Two"
  DragForm.Source.AddItem "Three"
End Code
)";

BOOL CALLBACK CollectListBox(HWND w, LPARAM p) {
  if (testkit::ClassOf(w) == "ListBox") reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
  return TRUE;
}

// Waits up to timeoutMs for the form's caption to be text; the caption it had last.
std::string AwaitCaption(HWND form, const std::string& text, DWORD timeoutMs) {
  std::string seen;
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(20))
    if ((seen = testkit::CaptionOf(form)) == text) break;
  return seen;
}

// One drag by the right button from a to b: held still for holdMs, moved in steps, let go.
void RightDrag(POINT a, POINT b, DWORD holdMs, int steps, DWORD stepMs) {
  testkit::MouseTo(a.x, a.y);
  Sleep(60);
  testkit::RightButton(true);
  Sleep(holdMs);
  for (int i = 1; i <= steps; ++i) {
    testkit::MouseTo(a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps);
    Sleep(stepMs);
  }
  testkit::RightButton(false);
}

// What holds the capture in the program's thread of form: the class of its window, or "none".
std::string CaptureOf(HWND form) {
  GUITHREADINFO gti = {sizeof gti};
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &gti) || !gti.hwndCapture) return "none";
  return testkit::ClassOf(gti.hwndCapture);
}

TEST(ListDrag, RightButtonDragsAgainAndAgainLeaveTheFormAnswering) {
  std::string seen;
  testkit::ProcessOutcome out = ovrunkit::RunDriven(
      "listdrag.obo", kModule, "ListDrag", "List drag",
      [](HWND form, DWORD pid) -> std::string {
        std::vector<HWND> lists;
        EnumChildWindows(form, CollectListBox, reinterpret_cast<LPARAM>(&lists));
        std::sort(lists.begin(), lists.end(), [](HWND x, HWND y) { return CentreOf(x).x < CentreOf(y).x; });
        HWND answer = testkit::FindButton(form, "Answer");
        if (lists.size() != 2 || !answer) return "the form's windows are not all there";
        SetForegroundWindow(form);
        RECT frame;
        GetWindowRect(form, &frame);
        const POINT source = CentreOf(lists[0]), target = CentreOf(lists[1]), box = CentreOf(answer);
        // Left of the form: a flick's path crosses no list. Moved in steps of no delay, it
        // can be let go before the drag loop has taken the steps in; over the right list a
        // drop could then land where no person lets go.
        const POINT outside = {frame.left - 60, (frame.top + frame.bottom) / 2};
        // Every other drag goes to the right list and drops there; the others are flicks let
        // go outside the program at once, whose release can reach another program's window
        // before the drag has the mouse. The press is held from well before the drag delay
        // (200 ms) to well after it: the drag starts by the move or by the delay's timer.
        const DWORD holds[] = {0, 30, 120, 180, 200, 220, 260, 400};
        const int rounds = testkit::Rounds(48, 16);
        int drops = 0;
        for (int i = 0; i < rounds; ++i) {
          const bool flick = i % 2 != 0;
          const DWORD hold = holds[(i / 2) % 8];
          if (flick)
            RightDrag(source, outside, hold, 1 + (i / 16) % 2 * 4, 0);
          else
            RightDrag(source, target, hold, 1 + (i / 16) % 3 * 4, 15 + (i / 2) % 3 * 15);
          if (!flick) ++drops;
          Sleep(50);
          testkit::MouseTo(box.x, box.y);
          Sleep(60);
          testkit::LeftButton(true);
          Sleep(40);
          testkit::LeftButton(false);
          const std::string want = "Drops " + std::to_string(drops) + ", clicks " + std::to_string(i + 1);
          const std::string caption = AwaitCaption(form, want, 10000);
          if (caption != want) {
            const std::string fault = "after drag " + std::to_string(i + 1) +
                                      (flick ? " (a flick outside" : " (to the right list") + ", held " +
                                      std::to_string(hold) + " ms) the caption reads \"" + caption +
                                      "\", not \"" + want + "\", the capture: " + CaptureOf(form);
            if (HANDLE p = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
              TerminateProcess(p, 0xDEAD);
              CloseHandle(p);
            }
            return fault;
          }
        }
        testkit::CloseForm(form);
        return std::string();
      },
      &seen, 300000);
  EXPECT_EQ("", seen);
  EXPECT_TRUE(out.started && out.finished);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
}

// samples/dragdemo.obo as its comment tells: an item clicked in the left list and dragged
// by the right button to the right one moves there; closing the form ends the run with the
// number of items moved.
TEST(ListDrag, TheDragSampleMovesTheItemDraggedToTheOtherList) {
  std::string module;
  {
    std::ifstream in(testkit::WinePath(OV_SAMPLES_DIR) + "\\dragdemo.obo", std::ios::binary);
    module.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(module.empty());
  std::string seen;
  testkit::ProcessOutcome out = ovrunkit::RunDriven(
      "dragdemo.obo", module, "DragDemo", "Drag an item",
      [](HWND form, DWORD) -> std::string {
        std::vector<HWND> lists;
        EnumChildWindows(form, CollectListBox, reinterpret_cast<LPARAM>(&lists));
        std::sort(lists.begin(), lists.end(), [](HWND x, HWND y) { return CentreOf(x).x < CentreOf(y).x; });
        if (lists.size() != 2) return "the form's lists are not there";
        SetForegroundWindow(form);
        RECT source;
        GetWindowRect(lists[0], &source);
        const POINT first = {(source.left + source.right) / 2, source.top + 8};  // "One"
        testkit::MouseTo(first.x, first.y);
        Sleep(60);
        testkit::LeftButton(true);
        Sleep(40);
        testkit::LeftButton(false);
        Sleep(200);
        RightDrag(first, CentreOf(lists[1]), 0, 8, 30);
        const std::string caption = AwaitCaption(form, "Moved 1", 10000);
        if (caption != "Moved 1") return "after the drag the caption reads \"" + caption + "\"";
        testkit::CloseForm(form);
        return std::string();
      },
      &seen);
  EXPECT_EQ("", seen);
  ASSERT_TRUE(out.started && out.finished);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
  EXPECT_EQ(1u, out.exitCode);
}

}  // namespace
