// Undo and Redo in the developer environment sample as a person uses them: ovrun.exe runs
// formdemo.obo with devtools.obo, and this test drags, draws, deletes and sets a caption
// on the form with real mouse and keys, then takes the edits back and does them again by
// U and Shift+U on the form and by the "Undo" and "Redo" commands. The environment keeps
// running whatever the order; what is saved is what the history says; the environment's
// own file is never written, whatever the boxes are answered.
#include <gtest/gtest.h>

#include <functional>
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

// One step of a person at the environment.
enum class Step {
  Move,        // Button1 dragged three grid steps right and two down
  Draw,        // "Draw", then a button drawn below Button1
  Delete,      // Button1 clicked, then the Delete key
  Caption,     // Button1's Caption set to "Go" in the property editor
  UKey,        // U on the form
  ShiftUKey,   // Shift+U on the form
  ShiftUSlow,  // Shift+U with Shift let go before U, as a quick hand does
  UndoButton,  // the "Undo" command
  RedoButton,  // the "Redo" command
};

// The environment's windows and what the driver knows of Button1 (its window changes
// when a deletion is undone: the control is made again).
struct Driver {
  Session s;
  HWND client = nullptr;  // the form's client area, where the controls lie
  std::string caption = "Click me";
  int drawn = 0;

  HWND Button1() const { return testkit::FindButton(s.form, caption); }
  // Unless the form is the active window already (after a drag or a drawing, with the
  // selection as it left it), a click on a free spot of it: the keys go to the glass.
  bool FocusForm() const {
    if (GetForegroundWindow() == s.form) return true;
    RECT r;
    if (!client || !GetClientRect(client, &r)) return false;
    bool clicked = ClickAt(ScreenPoint(client, r.right - 8, r.bottom - 8));
    Sleep(200);
    return clicked;
  }

  std::string Run(Step step) {
    switch (step) {
      case Step::Move: {
        HWND b = Button1();
        if (!b) return "no Button1 to drag";
        return MoveThreeRightTwoDown(b);
      }
      case Step::Draw: {
        if (!PressOn(s.tools, "Draw")) return "no Draw command";
        Sleep(300);
        const int x = 20 + 130 * drawn++;
        const int before = ChildCount(client);
        if (!Drag(ScreenPoint(client, x, 120), ScreenPoint(client, x + 110, 150))) return "the draw did not run";
        for (DWORD start = GetTickCount(); ChildCount(client) == before && GetTickCount() - start < 5000;) Sleep(50);
        if (ChildCount(client) > before) return "";
        testkit::Screenshot(Artefact("ovdev_devtools_undo_draw.png"));
        return "nothing drawn: " + std::to_string(before) + " " + std::to_string(ChildCount(client));
      }
      case Step::Delete: {
        HWND b = Button1();
        if (!b) return "no Button1 to delete";
        if (!ClickAt(ScreenPoint(b, 20, 10))) return "no click on Button1";
        Sleep(300);
        testkit::Keystroke(VK_DELETE);
        for (DWORD start = GetTickCount(); IsWindow(b) && GetTickCount() - start < 5000;) Sleep(50);
        return IsWindow(b) ? "Button1 is still there" : "";
      }
      case Step::Caption: {
        HWND b = Button1();
        if (!b) return "no Button1 to caption";
        std::string e = SetProperty(s.pid, b, "Button1", "Caption", "Go");
        if (!e.empty()) return e;
        caption = "Go";
        return WaitForButton(s.form, "Go") ? "" : "Button1 does not read Go";
      }
      case Step::UKey:
      case Step::ShiftUKey:
      case Step::ShiftUSlow:
        if (!FocusForm()) return "no click on the form";
        if (step == Step::UKey) {
          testkit::Keystroke('U');
        } else if (step == Step::ShiftUKey) {
          testkit::Keystroke('U', false, true);
        } else {
          testkit::Key(VK_SHIFT, true);
          testkit::Key('U', true);
          testkit::Key(VK_SHIFT, false);
          testkit::Key('U', false);
        }
        break;
      case Step::UndoButton:
        if (!PressOn(s.tools, "Undo")) return "no Undo command";
        break;
      case Step::RedoButton:
        if (!PressOn(s.tools, "Redo")) return "no Redo command";
        break;
    }
    Sleep(500);  // the step's windows made, moved or destroyed
    return IsWindow(s.tools) ? "" : "the environment ended";
  }
};

const char* Name(Step step) {
  static const char* const kNames[] = {"move", "draw", "delete", "caption", "U", "Shift+U", "Shift+U (Shift up first)",
                                       "Undo", "Redo"};
  return kNames[(int)step];
}

// Runs steps in a fresh environment over dir's formdemo.obo, then ends it as end says;
// the driver's report ("ok") goes to seen.
testkit::ProcessOutcome RunSteps(const testkit::TestDataDir& dir, const std::string& args,
                                 const std::vector<Step>& steps, const std::function<std::string(Driver&)>& end,
                                 std::string& seen, const std::vector<BoxAnswer>& answers = {}) {
  return RunDriven(args, dir.Path(), {"Menu Editor"}, [&] {
    return EndIfFailed([&]() -> std::string {
      Driver d;
      d.s = StartSession();
      if (!d.s.error.empty()) return d.s.error;
      d.client = GetParent(d.s.button1);
      for (size_t i = 0; i < steps.size(); ++i) {
        std::string e = d.Run(steps[i]);
        if (!e.empty()) return "step " + std::to_string(i + 1) + " (" + Name(steps[i]) + "): " + e;
      }
      return end(d);
    }(), "ovdev_devtools_undo_failed.png");
  }, seen, answers);
}

// Button1's reconstruction lines as formdemo.obo saves them.
const char kHome[] = ".Move(600, 600, 2400, 600)\n";
const char kMovedOnce[] = ".Move(1050, 900, 2400, 600)\n";
const char kMovedTwice[] = ".Move(1500, 1200, 2400, 600)\n";

using S = Step;

// Every sequence ends with "Save": the text holds what the history says, the environment
// ran on without a box and "Quit" asked nothing.
TEST(DevTools, AnyUndoRedoSequenceKeepsRunning) {
  struct Row {
    const char* name;
    std::vector<Step> steps;
    const char* button1;  // Button1's place saved; null: Button1 deleted
    const char* caption;  // Button1's caption saved
    std::vector<const char*> drawn, notDrawn;
  } rows[] = {
      {"drag, draw, U, U", {S::Move, S::Draw, S::UKey, S::UKey}, kHome, "Click me", {}, {"Button2"}},
      {"drag, draw, Undo, Undo, Redo, Redo",
       {S::Move, S::Draw, S::UndoButton, S::UndoButton, S::RedoButton, S::RedoButton},
       kMovedOnce, "Click me", {"Button2"}, {}},
      {"drag, draw, U, U, Shift+U, Shift+U",
       {S::Move, S::Draw, S::UKey, S::UKey, S::ShiftUKey, S::ShiftUKey}, kMovedOnce, "Click me", {"Button2"}, {}},
      {"drag, U, Shift+U let go first", {S::Move, S::UKey, S::ShiftUSlow}, kMovedOnce, "Click me", {}, {}},
      {"draw, delete, U, U, Shift+U", {S::Draw, S::Delete, S::UKey, S::UKey, S::ShiftUKey}, kHome, "Click me",
       {"Button2"}, {}},
      {"drag, delete, U, U, Redo, Redo",
       {S::Move, S::Delete, S::UKey, S::UKey, S::RedoButton, S::RedoButton}, nullptr, "", {}, {}},
      {"caption, drag, U, Shift+U, Undo", {S::Caption, S::Move, S::UKey, S::ShiftUKey, S::UndoButton}, kHome, "Go",
       {}, {}},
      {"drag, drag, U, draw, Shift+U", {S::Move, S::Move, S::UKey, S::Draw, S::ShiftUKey}, kMovedOnce, "Click me",
       {"Button2"}, {}},
      {"drag, caption, draw, delete, and back and forth past both ends",
       {S::Move, S::Caption, S::Draw, S::Delete, S::UndoButton, S::UKey, S::UndoButton, S::UKey, S::RedoButton,
        S::ShiftUKey, S::RedoButton, S::UKey},
       kMovedOnce, "Go", {"Button2"}, {}},
      {"drag, drag, draw, draw, U U U U, Redo Redo Redo Redo",
       {S::Move, S::Move, S::Draw, S::Draw, S::UKey, S::UKey, S::UKey, S::UKey, S::RedoButton, S::RedoButton,
        S::RedoButton, S::RedoButton},
       kMovedTwice, "Click me", {"Button2", "Button3"}, {}},
  };
  // Reduced rounds (the emulated lane) run the fault's own road and the key order.
  const size_t count = testkit::Rounds(std::size(rows), 4);
  for (size_t r = 0; r < count; ++r) {
    const Row& row = rows[r];
    SCOPED_TRACE(row.name);
    testkit::TestDataDir dir("ovdev_devtools_undo");
    ASSERT_TRUE(CopySamples(dir));
    const std::string tools = ReadWholeFile(dir.File("devtools.obo"));
    std::string seen;
    testkit::ProcessOutcome out = RunSteps(dir, "formdemo.obo devtools.obo -app DevTools", row.steps,
                                           [](Driver& d) -> std::string {
      if (!PressOn(d.s.tools, "Save")) return "no Save command";
      if (!testkit::WaitForCaption(d.s.tools, "DevTools: saved")) return "not saved: " + testkit::CaptionOf(d.s.tools);
      return PressOn(d.s.tools, "Quit") ? "ok" : "no Quit command";
    }, seen);
    EXPECT_EQ("ok", seen);
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(0u, out.exitCode);
    for (const auto& b : out.boxes) ADD_FAILURE() << "box: " << b.caption << ": " << b.text;
    EXPECT_EQ(tools, ReadWholeFile(dir.File("devtools.obo")));
    const std::string saved = ReadWholeFile(dir.File("formdemo.obo"));
    const std::string button1 = BlockOf(saved, "Button1");
    if (row.button1) {
      EXPECT_NE(std::string::npos, button1.find(row.button1)) << saved;
      EXPECT_NE(std::string::npos, button1.find(std::string(".Caption = \"") + row.caption + "\"\n")) << saved;
    } else {
      EXPECT_EQ(std::string::npos, saved.find("Type Button1 From Button")) << saved;
    }
    for (const char* name : row.drawn)
      EXPECT_NE(std::string::npos, saved.find(std::string("  Type ") + name + " From Button\n")) << saved;
    for (const char* name : row.notDrawn) EXPECT_EQ(std::string::npos, saved.find(name)) << saved;
  }
}

// Undo and Redo, by keys and by the commands, while the environment's selection line
// (Basic of devtools.obo) changes with each step; then the program-error box: devtools.obo
// stays byte for byte what it was after every answer, "Yes" saves formdemo.obo as the
// history left it (a drawn Button2 kept, Button1's move taken back), "No" and "Cancel"
// (then "Quit" and "No") leave it. With nothing to undo or redo, many presses show no box
// and mark nothing: "Quit" asks nothing.
TEST(DevTools, UndoNeverMarksTheEnvironment) {
  const std::vector<Step> undoRedo = {S::Draw,       S::Move,       S::UKey,      S::ShiftUKey,
                                      S::UndoButton, S::RedoButton, S::UndoButton};
  std::vector<Step> nothingToUndo;
  for (int i = 0; i < 4; ++i)
    nothingToUndo.insert(nothingToUndo.end(), {S::UKey, S::ShiftUKey, S::UndoButton, S::RedoButton});
  struct Case {
    const char* name;
    const std::vector<Step>& steps;
    std::vector<BoxAnswer> answers;  // none: "Quit" with no program error
    bool saved;
  } cases[] = {
      {"Yes", undoRedo, {{"Error", IDYES}}, true},
      {"No", undoRedo, {{"Error", IDNO}}, false},
      {"Cancel, then Quit and No", undoRedo, {{"Error", IDCANCEL}, {"DevTools", IDNO}}, false},
      {"nothing to undo, then Quit", nothingToUndo, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TestDataDir dir("ovdev_devtools_undomark");
    ASSERT_TRUE(CopySamples(dir));
    ASSERT_TRUE(WriteWholeFile(dir.File("errorfix.obo"), kErrorFixture));
    const std::string demo = ReadWholeFile(dir.File("formdemo.obo")), tools = ReadWholeFile(dir.File("devtools.obo"));
    const bool fail = !c.answers.empty(), cancel = fail && c.answers[0].id == IDCANCEL;
    std::string seen;
    testkit::ProcessOutcome out = RunSteps(dir, "formdemo.obo devtools.obo errorfix.obo -app DevTools", c.steps,
                                           [&](Driver& d) -> std::string {
      if (!fail) return PressOn(d.s.tools, "Quit") ? "ok" : "no Quit command";
      HWND fixture = testkit::WaitForForm("Error fixture", 5000);
      HWND button = fixture ? testkit::FindButton(fixture, "Fail") : nullptr;
      if (!button) return "no fixture";
      if (!ClickAt(ScreenPoint(button, 10, 10))) return "no click on Fail";
      if (!cancel) return "ok";
      AwaitBox(d.s.pid);
      Sleep(300);
      if (!IsWindow(d.s.tools)) return "Cancel ended the environment";
      return PressOn(d.s.tools, "Quit") ? "ok" : "no Quit command";
    }, seen, c.answers);
    EXPECT_EQ("ok", seen);
    ASSERT_TRUE(out.finished);
    ASSERT_EQ(c.answers.size(), out.boxes.size());
    if (fail) {
      EXPECT_EQ(0u, out.boxes[0].caption.find("Error ")) << out.boxes[0].caption;
    }
    if (cancel) {
      EXPECT_EQ("Save the changes to formdemo.obo?", out.boxes[1].text);
    }
    EXPECT_EQ(tools, ReadWholeFile(dir.File("devtools.obo")));
    EXPECT_EQ(kErrorFixture, ReadWholeFile(dir.File("errorfix.obo")));
    const std::string saved = ReadWholeFile(dir.File("formdemo.obo"));
    if (!c.saved) {
      EXPECT_EQ(demo, saved);
      continue;
    }
    EXPECT_NE(std::string::npos, saved.find("  Type Button2 From Button\n")) << saved;
    EXPECT_NE(std::string::npos, BlockOf(saved, "Button1").find(kHome)) << saved;
  }
}

// A module beside the environment: an editor written in Basic whose "Refresh" stops at a
// `Stop` once the box on its small form is ticked, as a developer stops a handler to look
// at it (the box cleared first: the debugger's stop refreshes the editors too).
const std::string kStopEditor = std::string(kFixtureHead) +
    "Type StopFixture From Form\n"
    "  Type StopBox From CheckBox\n"
    "  End Type\n"
    "End Type\n"
    "Type StopEditor From ObjectEditor\n"
    "  Sub Refresh(ByVal reason As RefreshReason)\n"
    "    If StopFixture.StopBox.Value = 1 Then\n"
    "      StopFixture.StopBox.Value = 0\n"
    "      Stop\n"
    "    End If\n"
    "  End Sub\n"
    "End Type\n"
    "Begin Code\n"
    "  StopFixture.Caption = \"Stop fixture\"\n"
    "  StopFixture.Move 1500, 9300, 3000, 1200\n"
    "  StopFixture.StopBox.Caption = \"Stop\"\n"
    "  StopFixture.StopBox.Move 300, 200, 1500, 400\n"
    "  StopFixture.Show\n"
    "End Code\n";

// An editor written in Basic stops in its "Refresh" while the environment tells the
// editors of the control an Undo took away (Undo of a Draw): the debugger shows the stop.
// Its stop button ends that handler and the environment runs on; a second stop of the
// same kind, then "Quit" and "No" to the save question, ends it normally.
TEST(DevTools, AStoppedEditorHandlerNeverAbortsTheEnvironment) {
  testkit::TestDataDir dir("ovdev_devtools_stoppedit");
  ASSERT_TRUE(CopySamples(dir));
  ASSERT_TRUE(WriteWholeFile(dir.File("stopedit.obo"), kStopEditor));
  const std::string demo = ReadWholeFile(dir.File("formdemo.obo"));
  std::string seen;
  testkit::ProcessOutcome out = RunWithFixture(
      dir, "stopedit.obo",
      [&](const Session& session, HWND client, HWND fixture) -> std::string {
        Driver d;
        d.s = session;
        d.client = client;
        HWND box = testkit::FindButton(fixture, "Stop");
        if (!box) return "no stop box";
        for (int round = 1; round <= 2; ++round) {
          const std::string when = "round " + std::to_string(round) + ": ";
          const int controls = ChildCount(d.client);
          if (std::string e = d.Run(Step::Draw); !e.empty()) return when + "draw: " + e;
          if (!ClickAt(ScreenPoint(box, 8, 8))) return when + "no click on the box";
          // Undo is pressed by a posted click, which would overtake the real one.
          if (!WaitForTicked(box)) return when + "the box was not ticked";
          if (!PressOn(d.s.tools, "Undo")) return when + "no Undo command";
          if (!WaitForStop(d.s.pid)) return when + "no stop shown in the debugger";
          if (!IsWindow(d.s.tools)) return when + "the environment ended at the stop";
          if (round == 2) break;
          if (!ClickStopButton(d.s.pid)) return when + "no stop button";
          // The handler ends: no line keeps the execution colour, the environment runs.
          if (!WaitForStopEnded(d.s.pid)) return when + "the stop button left the stop";
          Sleep(500);
          if (!IsWindow(d.s.tools)) return when + "the stop button ended the environment";
          if (ChildCount(d.client) != controls) return when + "the drawn control is still there";
        }
        return "";
      },
      seen, "ovdev_devtools_stoppedit_failed.png");
  EXPECT_EQ("ok", seen);
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(0u, out.exitCode);
  std::string boxes;
  for (const auto& b : out.boxes) boxes += "[" + b.caption + ": " + b.text + "]";
  ASSERT_EQ(1u, out.boxes.size()) << boxes;
  EXPECT_EQ("Save the changes to formdemo.obo?", out.boxes[0].text);
  EXPECT_EQ(demo, ReadWholeFile(dir.File("formdemo.obo")));
}

}  // namespace
