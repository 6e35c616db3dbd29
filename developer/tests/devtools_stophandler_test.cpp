// An editor written in Basic whose "Refresh" stops (or fails) while the developer
// environment sample deletes, copies or loads: ovrun.exe runs formdemo.obo with
// devtools.obo and a fixture module, and the test works them with real mouse and keys.
// The debugger's stop button ends the Basic that ran the command, with no box, and what
// the command did stays done; Continue goes on to the caller's next line; an error
// raised by the handler is reported once. A module read stays loaded whatever the
// editors' handlers do after the read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devtoolskit.h"
#include "launchertest.h"
#include "testkit/formdriver.h"
#include "testkit/inputfeed.h"
#include "testkit/testkit.h"

using namespace devtoolskit;
using namespace launchertest;

namespace {

// Beside the environment: an editor whose "Refresh" stops at a `Stop` once "Stop" is
// ticked, or fails (an index out of range) once "Raise" is ticked (each box cleared
// first: the debugger's stop refreshes the editors too); a form whose buttons run the
// commands from Basic, saying in its caption how far their handler got ("Check" lists
// the forms the loads read, "here" or "gone"); and a handler of the sample's form editor
// deleting the control double-clicked, saying so in the same caption.
const std::string kFixture = std::string(kFixtureHead) +
    "Type StopFixture From Form\n"
    "  Dim Loads As Integer\n"
    "  Type StopBox From CheckBox\n"
    "  End Type\n"
    "  Type RaiseBox From CheckBox\n"
    "  End Type\n"
    "  Type DeleteIt From Button\n"
    "  End Type\n"
    "  Type CopyIt From Button\n"
    "  End Type\n"
    "  Type LoadIt From Button\n"
    "  End Type\n"
    "  Type CheckIt From Button\n"
    "  End Type\n"
    "  Sub DeleteIt_Click()\n"
    "    Caption = \"deleting\"\n"
    "    DevFormEditor.DeleteControl Nothing\n"
    "    Caption = \"ran on\"\n"
    "  End Sub\n"
    "  Sub CopyIt_Click()\n"
    "    Caption = \"copying\"\n"
    "    DevFormEditor.CopyControls\n"
    "    Caption = \"ran on\"\n"
    "  End Sub\n"
    "  Sub LoadIt_Click()\n"
    "    Caption = \"loading\"\n"
    "    Loads = Loads + 1\n"
    "    ModuleManager.LoadModule \"loaded\" & Loads & \".obo\"\n"
    "    Caption = \"ran on\"\n"
    "  End Sub\n"
    "  Sub CheckIt_Click()\n"
    "    Dim i As Integer\n"
    "    Dim said As String\n"
    "    said = \"read:\"\n"
    "    For i = 1 To Loads\n"
    "      If ModuleManager.FindObject(\"Loaded\" & i) = Nothing Then\n"
    "        said = said & \" gone\"\n"
    "      Else\n"
    "        said = said & \" here\"\n"
    "      End If\n"
    "    Next i\n"
    "    Caption = said\n"
    "  End Sub\n"
    "End Type\n"
    "Type DevFormEditor From DevFormEditor\n"
    "  Sub DblClick(item As Object, shift As Integer, x As Single, y As Single)\n"
    "    StopFixture.Caption = \"deleting\"\n"
    "    DeleteControl Nothing\n"
    "    StopFixture.Caption = \"ran on\"\n"
    "  End Sub\n"
    "End Type\n"
    "Type StopEditor From ObjectEditor\n"
    "  Sub Refresh(ByVal reason As RefreshReason)\n"
    "    Dim a(2) As Long\n"
    "    If StopFixture.StopBox.Value = 1 Then\n"
    "      StopFixture.StopBox.Value = 0\n"
    "      Stop\n"
    "    End If\n"
    "    If StopFixture.RaiseBox.Value = 1 Then\n"
    "      StopFixture.RaiseBox.Value = 0\n"
    "      a(5) = 1\n"
    "    End If\n"
    "  End Sub\n"
    "End Type\n"
    "Begin Code\n"
    "  StopFixture.Caption = \"Stop fixture\"\n"
    "  StopFixture.Move 1500, 13500, 7500, 1200\n"
    "  StopFixture.StopBox.Caption = \"Stop\"\n"
    "  StopFixture.StopBox.Move 150, 200, 900, 400\n"
    "  StopFixture.RaiseBox.Caption = \"Raise\"\n"
    "  StopFixture.RaiseBox.Move 1100, 200, 900, 400\n"
    "  StopFixture.DeleteIt.Caption = \"Delete it\"\n"
    "  StopFixture.DeleteIt.Move 2100, 200, 1200, 400\n"
    "  StopFixture.CopyIt.Caption = \"Copy it\"\n"
    "  StopFixture.CopyIt.Move 3400, 200, 1200, 400\n"
    "  StopFixture.LoadIt.Caption = \"Load it\"\n"
    "  StopFixture.LoadIt.Move 4700, 200, 1200, 400\n"
    "  StopFixture.CheckIt.Caption = \"Check\"\n"
    "  StopFixture.CheckIt.Move 6000, 200, 1200, 400\n"
    "  StopFixture.Show\n"
    "End Code\n";

// A form module holding a control, read by the fixture's "Load it" (its n-th read).
std::string LoadedModule(int n) {
  const std::string name = "Loaded" + std::to_string(n);
  return "Type " + name + " From Form\n  Type Knob From Button\n  End Type\nEnd Type\n";
}

// What the editor's "Refresh" does when the command tells the editors.
enum class Handler {
  Terminate,  // stops; the debugger's stop button is clicked
  Continue,   // stops; F5 goes on
  Raise,      // raises an error
  None,       // does nothing
};

const char* NameOf(Handler h) {
  switch (h) {
    case Handler::Terminate:
      return "terminate";
    case Handler::Continue:
      return "continue";
    case Handler::Raise:
      return "raise";
    case Handler::None:
      return "none";
  }
  return "?";
}

// Who gives the command.
enum class Road {
  FixtureDelete,  // the fixture's "Delete it": DeleteControl from Basic
  FixtureCopy,    // the fixture's "Copy it": CopyControls from Basic
  FixtureLoad,    // the fixture's "Load it": LoadModule from Basic
  DeleteKey,      // the Delete key on the edited form (the sample's KeyUp handler)
  DoubleClick,    // a double click on a control (the fixture's DblClick handler)
  CopyCommand,    // the sample's "Copy" command
  DrawCommand,    // the sample's "Draw" command, and a control drawn on a free spot
  UndoCommand,    // the sample's "Undo" command
};

struct Round {
  Road road;
  Handler handler;
};

// A real click at the middle of a window.
bool ClickMiddle(HWND w) {
  RECT r;
  if (!w || !GetClientRect(w, &r)) return false;
  return ClickAt(ScreenPoint(w, r.right / 2, r.bottom / 2));
}

struct Driver {
  Session s;
  HWND client = nullptr;   // the edited form's client area
  HWND fixture = nullptr;  // the fixture's form
  HWND drawn = nullptr;    // the control the last "Draw" made

  HWND Fixture(const char* caption) const { return testkit::FindButton(fixture, caption); }

  // A control of the edited form that the form shows, or null.
  HWND Shown() const {
    RECT area;
    GetClientRect(client, &area);
    for (HWND c = GetWindow(client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (testkit::ClassOf(c) == "Button" && PlaceOf(c).top + 8 < area.bottom) return c;
    return nullptr;
  }

  // One control of the edited form selected alone, by a click on it.
  std::string SelectOne() const {
    HWND control = Shown();
    if (!control) return "no control left to select";
    if (!ClickAt(ScreenPoint(control, 8, 8))) return "no click on the control";
    Sleep(300);
    return "";
  }

  // The fixture's caption once it reads expected, else as it reads after 5 s.
  std::string CaptionOnceItReads(const std::string& expected) const {
    for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(50))
      if (testkit::CaptionOf(fixture) == expected) break;
    return testkit::CaptionOf(fixture);
  }

  std::string Give(Road road) const {
    switch (road) {
      case Road::FixtureDelete:
        return ClickMiddle(Fixture("Delete it")) ? "" : "no \"Delete it\"";
      case Road::FixtureCopy:
        return ClickMiddle(Fixture("Copy it")) ? "" : "no \"Copy it\"";
      case Road::FixtureLoad:
        return ClickMiddle(Fixture("Load it")) ? "" : "no \"Load it\"";
      case Road::DeleteKey:
        testkit::Keystroke(VK_DELETE);
        return "";
      case Road::DoubleClick: {
        HWND control = Shown();
        if (!control) return "no control to double-click";
        const POINT p = ScreenPoint(control, 8, 8);
        testkit::MouseTo(p.x, p.y);
        testkit::DoubleClick();
        return "";
      }
      case Road::CopyCommand:
        return ClickMiddle(testkit::FindButton(s.tools, "Copy")) ? "" : "no Copy command";
      case Road::DrawCommand: {
        if (!ClickMiddle(testkit::FindButton(s.tools, "Draw"))) return "no Draw command";
        Sleep(300);
        RECT area;
        GetClientRect(client, &area);
        return Drag(ScreenPoint(client, area.right - 80, 10), ScreenPoint(client, area.right - 10, 40))
                   ? ""
                   : "the draw did not run";
      }
      case Road::UndoCommand:
        return ClickMiddle(testkit::FindButton(s.tools, "Undo")) ? "" : "no Undo command";
    }
    return "no road";
  }

  // One round: the handler armed, the command given, the stop answered; then what the
  // caller's caption says and how many controls the form has.
  std::string Run(const Round& r, const std::string& expectedCaption) {
    const bool onForm = r.road != Road::FixtureLoad;
    const bool byFixture = r.road == Road::FixtureDelete || r.road == Road::FixtureCopy ||
                           r.road == Road::FixtureLoad || r.road == Road::DoubleClick;
    const bool onSelection =
        onForm && r.road != Road::DrawCommand && r.road != Road::UndoCommand && r.road != Road::DoubleClick;
    const int before = ChildCount(client);
    std::vector<HWND> had;
    for (HWND c = GetWindow(client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) had.push_back(c);
    if (r.handler != Handler::None) {
      HWND box = Fixture(r.handler == Handler::Raise ? "Raise" : "Stop");
      if (!ClickMiddle(box)) return "no check box";
      if (!WaitForTicked(box)) return "the check box was not ticked";
    }
    // After the box: the Delete key goes to the form that has the focus.
    if (onSelection)
      if (std::string e = SelectOne(); !e.empty()) return e;
    if (std::string e = Give(r.road); !e.empty()) return e;
    if (r.handler == Handler::Raise) {
      AwaitBox(s.pid);
    } else if (r.handler != Handler::None) {
      if (!WaitForStop(s.pid)) return "no stop shown in the debugger";
      if (r.handler == Handler::Terminate ? !ClickStopButton(s.pid) : !ContinueAtStop(s.pid))
        return "the stop could not be answered";
      if (!WaitForStopEnded(s.pid)) return "the stop stayed";
    }
    // The form's controls as the command left them (a stop comes after its change).
    for (DWORD start = GetTickCount(); onForm && ChildCount(client) == before && GetTickCount() - start < 3000;)
      Sleep(50);
    if (!IsWindow(s.tools)) return "the environment ended";
    const std::string said = byFixture ? CaptionOnceItReads(expectedCaption) : "";
    std::string shown = said;
    if (onForm) {
      const int after = ChildCount(client);
      const int change = after - before;
      shown += std::string(said.empty() ? "" : ", ") + (change > 0 ? "+" : "") + std::to_string(change);
    }
    if (r.road == Road::DrawCommand)
      for (HWND c = GetWindow(client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (std::find(had.begin(), had.end(), c) == had.end()) drawn = c;
    // Undo takes away the step recorded last: the drawn control, when its step was.
    if (r.road == Road::UndoCommand)
      shown += IsWindow(drawn) && IsWindowVisible(drawn) && GetParent(drawn) == client ? ", the drawn one stays"
                                                                                       : ", the drawn one gone";
    return shown;
  }

  // Resets the caption, so that the next round reads its own.
  bool Reset() const { return SetWindowTextA(fixture, "Stop fixture") != 0; }
};

std::string BoxesOf(const testkit::ProcessOutcome& out) {
  std::string boxes;
  for (const auto& b : out.boxes) boxes += "[" + b.caption + ": " + b.text + "]";
  return boxes;
}

struct Expected {
  Round round;
  std::string shown;  // the caller's caption, and the change of the form's controls
};

// Runs the rounds in one environment, then "Quit" and "No"; the rounds' reports.
// checked: what "Check" is expected to say at the end ("" for no check).
std::vector<std::string> RunRounds(const testkit::TestDataDir& dir, const std::vector<Expected>& rounds,
                                   const std::string& checked, testkit::ProcessOutcome& out, std::string& seen) {
  std::vector<std::string> shown;
  out = RunWithFixture(
      dir, "stopfix.obo",
      [&](const Session& session, HWND client, HWND fixture) -> std::string {
        Driver d;
        d.s = session;
        d.client = client;
        d.fixture = fixture;
        for (const Expected& e : rounds) {
          if (!d.Reset()) return "the fixture's caption was not reset";
          shown.push_back(d.Run(e.round, e.shown.substr(0, e.shown.find(','))));
          if (shown.back() != e.shown)
            testkit::Screenshot(Artefact(std::string(dir.Path().substr(dir.Path().find_last_of("\\/") + 1)) +
                                         "_round" + std::to_string(shown.size()) + ".png"));
        }
        if (!checked.empty()) {
          HWND check = d.Fixture("Check");
          d.Reset();
          ClickMiddle(check);
          shown.push_back(d.CaptionOnceItReads(checked));
        }
        return "";
      },
      seen, "ovdev_devtools_stophandler_failed.png");
  return shown;
}

// DeleteControl and CopyControls run from Basic (a button's and the form editor's KeyUp
// and DblClick handlers), and by the sample's Copy command: the stop button ends the caller where it called (the deletion or copy stays
// done) and shows no box; Continue runs it on; a raised error is reported once, and the
// caller runs on. A control drawn with the stop button pressed stands, recorded for Undo.
TEST(DevTools, AStoppedEditorHandlerEndsTheDeleteOrCopyThatRanIt) {
  testkit::TestDataDir dir("ovdev_devtools_stopdelete");
  ASSERT_TRUE(CopySamples(dir));
  ASSERT_TRUE(WriteWholeFile(dir.File("stopfix.obo"), kFixture));
  // A taller form: it shows the copies, which go below their sources.
  std::string demo = ReadWholeFile(dir.File("formdemo.obo"));
  const std::string place = "  Form1.Move 1500, 1500, 4500, 3000\n";
  ASSERT_NE(std::string::npos, demo.find(place));
  demo.replace(demo.find(place), place.size(), "  Form1.Move 1500, 1500, 4500, 4800\n");
  ASSERT_TRUE(WriteWholeFile(dir.File("formdemo.obo"), demo));
  const std::vector<Expected> rounds = {
      {{Road::FixtureCopy, Handler::Terminate}, "copying, +1"},
      {{Road::FixtureCopy, Handler::Continue}, "ran on, +1"},
      {{Road::FixtureCopy, Handler::Raise}, "ran on, +1"},
      {{Road::CopyCommand, Handler::Terminate}, "+1"},
      // A control drawn: it stands, and Undo takes it away (the step was recorded).
      {{Road::DrawCommand, Handler::Terminate}, "+1"},
      {{Road::UndoCommand, Handler::None}, "-1, the drawn one gone"},
      {{Road::FixtureDelete, Handler::Terminate}, "deleting, -1"},
      {{Road::FixtureDelete, Handler::Continue}, "ran on, -1"},
      {{Road::FixtureDelete, Handler::Raise}, "ran on, -1"},
      {{Road::DeleteKey, Handler::Terminate}, "-1"},
      {{Road::DoubleClick, Handler::Terminate}, "deleting, -1"},
  };
  std::string seen;
  testkit::ProcessOutcome out;
  const std::vector<std::string> shown = RunRounds(dir, rounds, "", out, seen);
  EXPECT_EQ("ok", seen);
  for (size_t i = 0; i < rounds.size(); ++i) {
    SCOPED_TRACE("round " + std::to_string(i + 1) + " (" + NameOf(rounds[i].round.handler) + ")");
    ASSERT_LT(i, shown.size());
    EXPECT_EQ(rounds[i].shown, shown[i]);
  }
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(0u, out.exitCode);
  // One box for each raised error, naming it; the save question; nothing else.
  ASSERT_EQ(3u, out.boxes.size()) << BoxesOf(out);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(std::string::npos, out.boxes[i].caption.find("Terminate")) << BoxesOf(out);
    EXPECT_NE(std::string::npos, out.boxes[i].text.find("Refresh")) << BoxesOf(out);
  }
  EXPECT_EQ("Save the changes to formdemo.obo?", out.boxes[2].text);
  EXPECT_EQ(demo, ReadWholeFile(dir.File("formdemo.obo")));
}

// LoadModule of a form module holding a control, run from Basic: whatever the editors'
// handler does after the read (stopped and ended, stopped and continued, failing), the
// module stays loaded. The stop button ends the caller with no box; Continue runs it on;
// a raised error is reported once, and the caller runs on.
TEST(DevTools, AStoppedEditorHandlerLeavesTheModuleLoaded) {
  testkit::TestDataDir dir("ovdev_devtools_stopload");
  ASSERT_TRUE(CopySamples(dir));
  ASSERT_TRUE(WriteWholeFile(dir.File("stopfix.obo"), kFixture));
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(WriteWholeFile(dir.File("loaded" + std::to_string(n) + ".obo"), LoadedModule(n)));
  const std::vector<Expected> rounds = {
      {{Road::FixtureLoad, Handler::Terminate}, "loading"},
      {{Road::FixtureLoad, Handler::Continue}, "ran on"},
      {{Road::FixtureLoad, Handler::Raise}, "ran on"},
  };
  std::string seen;
  testkit::ProcessOutcome out;
  const std::string checked = "read: here here here";
  const std::vector<std::string> shown = RunRounds(dir, rounds, checked, out, seen);
  EXPECT_EQ("ok", seen);
  ASSERT_EQ(rounds.size() + 1, shown.size());
  for (size_t i = 0; i < rounds.size(); ++i) {
    SCOPED_TRACE("round " + std::to_string(i + 1) + " (" + NameOf(rounds[i].round.handler) + ")");
    EXPECT_EQ(rounds[i].shown, shown[i]);
  }
  EXPECT_EQ(checked, shown.back());
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(0u, out.exitCode);
  // The raised error's box, and nothing else: the modules read are no edits.
  ASSERT_EQ(1u, out.boxes.size()) << BoxesOf(out);
  EXPECT_NE(std::string::npos, out.boxes[0].text.find("Refresh")) << BoxesOf(out);
  for (int n = 1; n <= 3; ++n)
    EXPECT_EQ(LoadedModule(n), ReadWholeFile(dir.File("loaded" + std::to_string(n) + ".obo")));
}

}  // namespace
