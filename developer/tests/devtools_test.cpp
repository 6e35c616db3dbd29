// The developer environment sample end to end, as a person uses it: ovrun.exe runs
// formdemo.obo with devtools.obo in a scratch folder, its boxes answered from here, and
// this test works the windows of that process with real mouse and keys (SendInput): a
// drag on the form editor's glass, undo and redo keys, a new button drawn, "Save" and
// "Quit". The saved formdemo.obo is then read as text and run on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "devtoolskit.h"
#include "launchertest.h"
#include "testkit/formdriver.h"
#include "testkit/inputfeed.h"
#include "testkit/testkit.h"

using namespace devtoolskit;
using namespace launchertest;

namespace {

// ---- the menu editor ----

// The menu editor's tool box: 22-pixel buttons (a 16-pixel glyph in a 3-pixel frame) on a
// line from 6 pixels in, with gaps of 2 or 18 pixels between them, in this order.
enum class MenuTool { InsertItem, InsertSeparator, InsertPopup, RemoveItem, NewPopup, NewBar };

bool PressMenuTool(HWND dialog, MenuTool tool) {
  static const int kLeft[] = {6, 30, 54, 94, 134, 158};
  // The tool box lies over the dialog's top left corner.
  HWND box = ChildWindowFromPointEx(dialog, POINT{4, 4}, CWP_SKIPINVISIBLE);
  if (!box || box == dialog) return false;
  return ClickAt(ScreenPoint(box, kLeft[(int)tool] + 11, 13));
}

// Answers the editors' name prompt captioned title with text, as a person types it.
bool AnswerPrompt(DWORD pid, const std::string& title, const std::string& text) {
  HWND prompt = nullptr;
  for (DWORD start = GetTickCount(); !prompt && GetTickCount() - start < 5000; Sleep(50))
    prompt = TopLevelOf(pid, title);
  HWND field = prompt ? FindWindowExA(prompt, nullptr, "Edit", nullptr) : nullptr;
  if (!field || !TypeInto(field, text)) return false;
  testkit::Keystroke(VK_RETURN);
  for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(50))
    if (!IsWindow(prompt)) return true;
  return false;
}

// The text of a drop-down list's selected entry (the window's own text), without the
// indent of its level in the object tree.
std::string ComboText(HWND combo) {
  std::string text = TextOf(combo);
  return text.substr(std::min(text.size(), text.find_first_not_of(' ')));
}

bool WaitForComboText(HWND combo, const std::string& text, DWORD timeoutMs = 5000) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(50))
    if (ComboText(combo) == text) return true;
  return false;
}

// The editing session: every step that fails ends it with a report of what was seen;
// "ok" when all went as a person would expect.
std::string EditFormDemoSteps();

std::string EditFormDemo() { return EndIfFailed(EditFormDemoSteps(), "ovdev_devtools_test_failed.png"); }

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

  // "Draw" (the list's first kind, Button), then a rectangle drawn on the form: a new
  // button named Button2.
  HWND add = testkit::FindButton(tools, "Draw");
  if (!add || !testkit::ClickCentre(add)) return "no Draw command";
  Sleep(300);
  HWND client = GetParent(button1);
  if (!Drag(ScreenPoint(client, 40, 120), ScreenPoint(client, 150, 150))) return "the second drag did not run";
  HWND button2 = WaitForButton(form, "Button2");
  if (!button2) return "no Button2 after drawing";
  // U on the form takes the new button back, Shift+U brings it again, as "Undo" and
  // "Redo" do: twice over, without a box.
  for (int round = 0; round < 2; ++round) {
    testkit::Keystroke('U');
    for (DWORD start = GetTickCount(); testkit::FindButton(form, "Button2") && GetTickCount() - start < 5000;)
      Sleep(50);
    if (testkit::FindButton(form, "Button2")) return "after U Button2 is still there";
    testkit::Keystroke('U', false, true);
    button2 = WaitForButton(form, "Button2");
    if (!button2) return "after Shift+U there is no Button2";
  }
  DWORD pid = 0;
  GetWindowThreadProcessId(form, &pid);
  HWND props = TopLevelOf(pid, "Properties:");
  HWND nameLine = props ? ChildById(props, 1041) : nullptr;
  HWND valueBox = props ? ChildById(props, 1045) : nullptr;
  if (!nameLine || !valueBox) return "no property editor";
  if (!WaitForText(nameLine, "Button2")) return "Button2 is not shown selected: " + TextOf(nameLine);

  // Button1 selected; its Caption typed in the property editor, then Return.
  std::string typed = SetProperty(pid, button1, "Button1", "Caption", "Go");
  if (!typed.empty()) return typed;
  if (!WaitForButton(form, "Go")) return "Button1 does not read Go: " + testkit::CaptionOf(button1);

  // "Menu": the menu editor on the form's new menu bar "MainMenu". A new popup "File"
  // from its prompt, an item in it named and captioned "Exit"; then "MainMenu" again and
  // the popup inserted in it by name.
  HWND menus = TopLevelOf(pid, "Menu Editor");
  if (!menus) return "no menu editor";
  HWND menuCombo = ChildById(menus, 10102), menuKind = ChildById(menus, 10101);
  if (!menuCombo || !menuKind) return "no menu combo";
  HWND menu = testkit::FindButton(tools, "Menu");
  if (!menu || !testkit::ClickCentre(menu)) return "no Menu command";
  if (!WaitForComboText(menuCombo, "MainMenu")) return "the menu editor shows " + ComboText(menuCombo);
  if (!WaitForText(menuKind, "MenuBar:")) return "MainMenu is no menu bar: " + TextOf(menuKind);
  if (!PressMenuTool(menus, MenuTool::NewPopup)) return "no click on New popup menu";
  if (!AnswerPrompt(pid, "Create new popup menu", "File")) return "no prompt for the new popup";
  if (!WaitForText(menuKind, "PopupMenu:")) return "File is not edited: " + TextOf(menuKind);
  if (!PressMenuTool(menus, MenuTool::InsertItem)) return "no click on Insert command item";
  HWND itemName = ChildById(menus, 10104), itemCaption = ChildById(menus, 10105);
  if (!itemName || !itemCaption) return "no item fields";
  if (!WaitForText(itemName, "item")) return "no new item selected: " + TextOf(itemName);
  if (!TypeInto(itemName, "Exit") || !TypeInto(itemCaption, "Exit")) return "no click into the item fields";
  if (!WaitForText(itemCaption, "Exit")) return "the item's caption reads " + TextOf(itemCaption);
  if (!testkit::ClickCentre(menu)) return "no second Menu command";
  if (!WaitForText(menuKind, "MenuBar:")) return "MainMenu is not edited again: " + TextOf(menuKind);
  if (!PressMenuTool(menus, MenuTool::InsertPopup)) return "no click on Insert popup menu";
  if (!AnswerPrompt(pid, "Select Popup", "File")) return "no prompt for the popup to insert";
  if (!WaitForText(ChildById(menus, 10103), "Submenu item")) return "File is not inserted";

  // The form's MenuBar set to MainMenu in the property editor: the sheet's first row (a
  // property of Form1 itself) chosen with a click into the sheet and Home, then the name
  // and the value typed.
  HWND names = ChildById(props, 101);
  const int top = (int)SendMessageA(names, LB_GETTOPINDEX, 0, 0);
  const int row = (int)SendMessageA(names, LB_GETCURSEL, 0, 0);
  const int height = (int)SendMessageA(names, LB_GETITEMHEIGHT, 0, 0);
  if (!ClickAt(ScreenPoint(names, 40, (row - top) * height + height / 2))) return "no click into the sheet";
  testkit::Keystroke(VK_HOME);
  for (DWORD start = GetTickCount(); SendMessageA(names, LB_GETCURSEL, 0, 0) != 0 && GetTickCount() - start < 5000;)
    Sleep(50);
  if (SendMessageA(names, LB_GETCURSEL, 0, 0) != 0) return "the sheet's first row is not chosen";
  Sleep(300);
  if (!TypeInto(nameLine, "MenuBar")) return "no click into the name line";
  if (!TypeInto(valueBox, "MainMenu")) return "no click into the value box";
  testkit::Keystroke(VK_RETURN);
  for (DWORD start = GetTickCount(); !GetMenu(form) && GetTickCount() - start < 5000;) Sleep(50);
  if (!GetMenu(form)) return "the form shows no menu bar";

  testkit::Screenshot(Artefact("ovdev_devtools_test_editing.png"));

  // "Save", then "Quit".
  HWND save = testkit::FindButton(tools, "Save");
  if (!save || !testkit::ClickCentre(save)) return "no Save command";
  if (!testkit::WaitForCaption(tools, "DevTools: saved")) return "not saved: " + testkit::CaptionOf(tools);
  HWND quit = testkit::FindButton(tools, "Quit");
  if (!quit || !testkit::ClickCentre(quit)) return "no Quit command";
  return "ok";
}

// Runs formdemo.obo in dir on its own: look's report of the form and its button captioned
// caption, "|", the form's caption after a click on the button (a screenshot named
// artefact then); the form is closed.
std::string ClickInSavedRun(const std::string& dir, const std::string& caption,
                            const std::function<std::string(HWND form, HWND button)>& look, const char* artefact,
                            testkit::ProcessOutcome& out) {
  std::string ran;
  out = RunDriven("formdemo.obo -app FormDemo", dir, {}, [&] {
    HWND form = testkit::WaitForForm(kFormCaption, 60000);
    if (!form) return std::string("no form");
    HWND button = testkit::FindButton(form, caption);
    if (!button) {
      testkit::CloseForm(form);
      return std::string("no button");
    }
    std::string seen = look(form, button);
    testkit::ClickCentre(button);
    testkit::WaitForCaption(form, "Clicked 1");
    seen += "|" + testkit::CaptionOf(form);
    testkit::Screenshot(Artefact(artefact));
    testkit::CloseForm(form);
    return seen;
  }, ran);
  return ran;
}

TEST(DevTools, EditingTheFormDemoAndSavingItKeepsEveryChange) {
  testkit::TestDataDir dir("ovdev_devtools");
  ASSERT_TRUE(CopySamples(dir));
  std::string seen;
  testkit::ProcessOutcome out = RunDriven("formdemo.obo devtools.obo -app DevTools", dir.Path(),
                                          {"Menu Editor", "Create new popup menu", "Select Popup"}, EditFormDemo, seen);
  EXPECT_EQ("ok", seen);
  ASSERT_TRUE(out.finished);
  for (const auto& b : out.boxes) ADD_FAILURE() << "box: " << b.caption << ": " << b.text;

  std::string saved = ReadWholeFile(dir.File("formdemo.obo"));
  EXPECT_NE(std::string::npos, saved.find("Type Button2 From Button")) << saved;
  // Twips exact: three and two grid steps of 15 twips a pixel from 600, 600.
  const std::string button1 = BlockOf(saved, "Button1");
  EXPECT_NE(std::string::npos, button1.find(".Move(1050, 900, 2400, 600)\n")) << saved;
  EXPECT_NE(std::string::npos, button1.find(".Caption = \"Go\"\n")) << saved;
  // The menu bar with its popup and item, and the form's MenuBar naming it.
  for (const char* menuPart :
       {"Type MainMenu From MenuBar", "Type File From PopupMenu", "Exit", "MenuBar = MainMenu"})
    EXPECT_NE(std::string::npos, saved.find(menuPart)) << menuPart << " not in\n" << saved;
  for (const char* tool : {"FormEditor", "ObjectEditor", "PropertyEditor", "MenuEditor", "DevTools", "ovdev"})
    EXPECT_EQ(std::string::npos, saved.find(tool)) << tool << " in\n" << saved;

  // The saved application on its own: Button1 at its new place, a click counts.
  std::string ran = ClickInSavedRun(dir.Path(), "Go", [](HWND form, HWND button) {
    return Where(button) + (GetMenu(form) ? " menu" : " no menu");
  }, "ovdev_devtools_test_saved.png", out);
  ASSERT_TRUE(out.finished);
  EXPECT_EQ("70,60 160x40 menu|Clicked 1", ran);
  EXPECT_EQ(41u, out.exitCode);
  EXPECT_TRUE(out.boxes.empty());
}

}  // namespace

namespace {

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

namespace {

// Runs formdemo.obo in dir on its own: the place of its button captioned caption, "" when
// there is none; the form is closed.
std::string PlaceInSavedRun(const std::string& dir, const std::string& caption, testkit::ProcessOutcome& out) {
  std::string ran;
  out = RunDriven("formdemo.obo -app FormDemo", dir, {}, [&] {
    HWND form = testkit::WaitForForm(kFormCaption, 60000);
    HWND button = form ? testkit::FindButton(form, caption) : nullptr;
    std::string where = button ? Where(button) : "";
    if (form) testkit::CloseForm(form);
    return where;
  }, ran);
  return ran;
}

// A Custom scale whose factor is no power of ten: Button1 moved on the glass and saved
// comes back at the same pixels when the saved file runs on its own.
TEST(DevTools, AMoveInACustomScaleComesBackAtItsPlace) {
  testkit::TestDataDir dir("ovdev_devtools_scale");
  ASSERT_TRUE(CopySamples(dir));
  std::string demo = ReadWholeFile(dir.File("formdemo.obo"));
  const std::string twipsMove = "  Form1.Button1.Move 600, 600, 2400, 600\n";
  size_t at = demo.find(twipsMove);
  ASSERT_NE(std::string::npos, at);
  demo.replace(at, twipsMove.size(), "  Form1.Scale 0, 0, 97, 61\n  Form1.Button1.Move 13, 12, 51, 13\n");
  ASSERT_TRUE(WriteWholeFile(dir.File("formdemo.obo"), demo));

  std::string moved;
  std::string seen;
  testkit::ProcessOutcome out = RunDriven("formdemo.obo devtools.obo -app DevTools", dir.Path(), {"Menu Editor"}, [&] {
    return EndIfFailed([&]() -> std::string {
      Session s = StartSession();
      if (!s.error.empty()) return s.error;
      std::string e = MoveThreeRightTwoDown(s.button1);
      if (!e.empty()) return e;
      moved = Where(s.button1);
      if (!Press("Save")) return "no Save command";
      if (!testkit::WaitForCaption(s.tools, "DevTools: saved")) return "not saved: " + testkit::CaptionOf(s.tools);
      HWND quit = testkit::FindButton(s.tools, "Quit");
      return quit && testkit::ClickCentre(quit) ? "ok" : "no Quit command";
    }(), "ovdev_devtools_scale_failed.png");
  }, seen);
  EXPECT_EQ("ok", seen);
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(out.boxes.empty());
  std::string saved = ReadWholeFile(dir.File("formdemo.obo"));
  EXPECT_NE(std::string::npos, saved.find(".ScaleWidth = 97")) << saved;

  EXPECT_EQ(moved, PlaceInSavedRun(dir.Path(), "Click me", out)) << saved;
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(40u, out.exitCode);
}

// "Save" over a read-only file: the store's message in a box, the file as it was, and
// the environment still running (a later "Quit" ends it).
TEST(DevTools, SavingOverAReadOnlyFileShowsTheStoresMessageAndKeepsTheFile) {
  testkit::TestDataDir dir("ovdev_devtools_readonly");
  ASSERT_TRUE(CopySamples(dir));
  const std::string file = dir.File("formdemo.obo");
  const std::string before = ReadWholeFile(file);
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));
  std::string seen;
  testkit::ProcessOutcome out = RunDriven("formdemo.obo devtools.obo -app DevTools", dir.Path(), {"Menu Editor"}, [&] {
    return EndIfFailed([&]() -> std::string {
      Session s = StartSession();
      if (!s.error.empty()) return s.error;
      std::string e = MoveThreeRightTwoDown(s.button1);
      if (!e.empty()) return e;
      if (!Press("Save")) return "no Save command";
      // The box comes and is answered; the environment then goes on.
      AwaitBox(s.pid);
      if (testkit::CaptionOf(s.tools) != "DevTools") return "after Save the caption is " + testkit::CaptionOf(s.tools);
      // The drag is not saved: Quit asks, and "No" drops it.
      return Press("Quit") ? "ok" : "no Quit command";
    }(), "ovdev_devtools_readonly_failed.png");
  }, seen, {{"DevTools", IDNO}});
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ("ok", seen);
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(0u, out.exitCode);
  ASSERT_EQ(2u, out.boxes.size());
  EXPECT_NE(std::string::npos, out.boxes[0].text.find("The file is read-only.")) << out.boxes[0].text;
  EXPECT_EQ("Save the changes to formdemo.obo?", out.boxes[1].text);
  EXPECT_EQ(before, ReadWholeFile(file));
}

// The edited form closed while it is edited: its glass goes with it and its undo items
// are purged ("Undo" then moves nothing), the environment runs on, and "Edit" lays a new
// glass on the form that edits as before.
TEST(DevTools, ClosingTheEditedFormEndsItsEditingAndEditStartsAgain) {
  testkit::TestDataDir dir("ovdev_devtools_close");
  ASSERT_TRUE(CopySamples(dir));
  std::string seen;
  testkit::ProcessOutcome out = RunDriven("formdemo.obo devtools.obo -app DevTools", dir.Path(), {"Menu Editor"}, [&] {
    return EndIfFailed([&]() -> std::string {
      Session s = StartSession();
      if (!s.error.empty()) return s.error;
      std::string e = MoveThreeRightTwoDown(s.button1);
      if (!e.empty()) return e;
      const std::string moved = Where(s.button1);
      if (!testkit::CloseForm(s.form)) return "the form did not close";
      // The form's window goes, and the glass on it.
      for (DWORD start = GetTickCount(); IsWindow(s.form) && GetTickCount() - start < 5000;) Sleep(50);
      if (IsWindow(s.form)) return "the form's window is still there";
      if (!Press("Undo")) return "no Undo command";
      Sleep(300);
      if (!Press("Edit")) return "no Edit command";
      HWND form = testkit::WaitForForm(kFormCaption, 5000);
      HWND button1 = form ? WaitForButton(form, "Click me") : nullptr;
      if (!button1) return "Edit shows no form";
      Sleep(500);
      if (Where(button1) != moved)
        return "after Undo and Edit Button1 is at " + Where(button1);
      testkit::Keystroke('U');
      Sleep(300);
      if (Where(button1) != moved) return "a purged move was undone: Button1 is at " + Where(button1);
      e = MoveThreeRightTwoDown(button1);
      if (!e.empty()) return "on the new glass: " + e;
      testkit::Keystroke('U');
      for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(50))
        if (Where(button1) == moved) break;
      if (Where(button1) != moved) return "U on the new glass left Button1 at " + Where(button1);
      return Press("Quit") ? "ok" : "no Quit command";
    }(), "ovdev_devtools_close_failed.png");
  }, seen, {{"DevTools", IDNO}});
  EXPECT_EQ("ok", seen);
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(0u, out.exitCode);
  // The moves were never saved: Quit asks once, "No" ends the environment.
  ASSERT_EQ(1u, out.boxes.size());
  EXPECT_EQ("Save the changes to formdemo.obo?", out.boxes[0].text);
}

}  // namespace

namespace {

// The declarations and comments formdemo.obo gains for the unedited save: each line
// stands in the saved text, a comment right above the line it came before.
const char* const kCommentedLines[] = {
    "  ' How many clicks so far.\n  Static Clicks As Long  ' shown in the caption\n",
    "  Rem The most the caption counts.\n  Global Const Limit = 10\n",
    "  ' Counts a click.\n  Sub Button1_Click()\n",
    "  ' Not called.\n  Private Static Sub Spare()\n    ' Its own Dim.\n    Dim n As Long\n  End Sub\n",
};

// "Save" with no edit at all, through ovrun: formdemo.obo keeps exactly its own objects,
// values, declarations as written and comments (no Type block of a library's class, no
// library line it did not have), "Quit" asks nothing; saved again, the text is byte for
// byte the first save's.
TEST(DevTools, AnUneditedSaveKeepsTheModuleAndASecondSaveIsTheSame) {
  testkit::TestDataDir dir("ovdev_devtools_unedited");
  ASSERT_TRUE(CopySamples(dir));
  std::string demo = ReadWholeFile(dir.File("formdemo.obo"));
  const std::string form = "Type Form1 From Form\n", click = "  Sub Button1_Click()\n";
  ASSERT_NE(std::string::npos, demo.find(form + "  Dim Clicks As Long\n"));
  demo.replace(demo.find(form), form.size() + std::strlen("  Dim Clicks As Long\n"),
               form + kCommentedLines[0] + kCommentedLines[1]);
  ASSERT_NE(std::string::npos, demo.find(click));
  demo.replace(demo.find(click), click.size(), kCommentedLines[2]);
  demo.insert(demo.find("End Type\n", demo.find(kCommentedLines[2])), kCommentedLines[3]);
  ASSERT_TRUE(WriteWholeFile(dir.File("formdemo.obo"), demo));
  const std::string original = ReadWholeFile(dir.File("formdemo.obo"));
  std::string saves[2];
  for (std::string& saved : saves) {
    std::string seen;
    testkit::ProcessOutcome out = RunDriven("formdemo.obo devtools.obo -app DevTools", dir.Path(), {"Menu Editor"}, [&] {
      return EndIfFailed([&]() -> std::string {
        Session s = StartSession();
        if (!s.error.empty()) return s.error;
        if (!Press("Save")) return "no Save command";
        if (!testkit::WaitForCaption(s.tools, "DevTools: saved")) return "not saved: " + testkit::CaptionOf(s.tools);
        HWND quit = testkit::FindButton(s.tools, "Quit");
        return quit && testkit::ClickCentre(quit) ? "ok" : "no Quit command";
      }(), "ovdev_devtools_unedited_failed.png");
    }, seen);
    EXPECT_EQ("ok", seen);
    ASSERT_TRUE(out.finished);
    for (const auto& b : out.boxes) ADD_FAILURE() << "box: " << b.caption << ": " << b.text;
    saved = ReadWholeFile(dir.File("formdemo.obo"));
  }
  const std::string& first = saves[0];
  // The header, as the file had it, first.
  EXPECT_EQ(original.substr(0, original.find("Begin Code")), first.substr(0, original.find("Begin Code")));
  EXPECT_NE(std::string::npos, first.find("  ModuleManager.PublishObjectDLL(\"oviui1\")\n")) << first;
  for (const char* absent : {"Type Form From Form", "Type Button From Button", "Type Screen From Screen",
                             "\"ovitool\"", "\"ovdb\"", "\"ovstore\""})
    EXPECT_EQ(std::string::npos, first.find(absent)) << absent << " in\n" << first;
  for (const char* lines : kCommentedLines) EXPECT_NE(std::string::npos, first.find(lines)) << lines << " not in\n" << first;
  for (const char* kept : {"Type Form1 From Form\n", "  Type Button1 From Button\n",
                           "Type FormDemo From Application\n", "    ExitCode = 40 + Form1.Clicks\n",
                           ".Caption = \"Click me\"\n"})
    EXPECT_NE(std::string::npos, first.find(kept)) << kept << " not in\n" << first;
  EXPECT_EQ(first, saves[1]);
}

}  // namespace

namespace {

// How the person asks the environment to end: its "Quit" command, or the close box of
// its window.
enum class CloseBy { Quit, CloseBox };

// Clicks the close box of a top-level window: the window itself says which point of its
// caption row is the box (WM_NCHITTEST), scanned from the right.
bool ClickCloseBox(HWND window) {
  RECT r;
  if (!GetWindowRect(window, &r)) return false;
  const int y = r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  for (int x = r.right - 1; x > r.left; --x) {
    DWORD_PTR hit = 0;
    SendMessageTimeoutA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 2000, &hit);
    if (hit == HTCLOSE) return ClickAt({x - 4, y});
  }
  return false;
}

// What an ending left of formdemo.obo in dir: the original text, or a save in which
// Button1 stands where it was moved (seen by running the file alone).
enum class File { AsItWas, Saved };

void ExpectFileLeft(File file, const testkit::TestDataDir& dir, const std::string& original, const std::string& moved) {
  const std::string saved = ReadWholeFile(dir.File("formdemo.obo"));
  if (file == File::AsItWas) {
    EXPECT_EQ(original, saved);
    return;
  }
  EXPECT_NE(original, saved);
  testkit::ProcessOutcome out;
  EXPECT_EQ(moved, PlaceInSavedRun(dir.Path(), "Click me", out)) << saved;
}

bool AskToEnd(CloseBy by, HWND tools) { return by == CloseBy::Quit ? PressOn(tools, "Quit") : ClickCloseBox(tools); }

// Edits not saved are asked about, however the person ends the environment: "Cancel"
// keeps it running with the glass up (a drag still moves Button1) and asks again next
// time, "No" leaves the file as it was, "Yes" saves the edits. Without edits, or after a
// "Save", nothing is asked.
TEST(DevTools, EndingWithUnsavedEditsAsksAndDoesWhatTheAnswerSays) {
  struct Case {
    const char* name;
    CloseBy by;
    bool edit;
    bool saveFirst;
    std::vector<int> answers;  // the question's answers, in order; all but the last Cancel
    File file;
  } cases[] = {
      {"Quit, Cancel then No", CloseBy::Quit, true, false, {IDCANCEL, IDNO}, File::AsItWas},
      {"Quit after Save", CloseBy::Quit, true, true, {}, File::Saved},
      {"close box, Cancel then Yes", CloseBy::CloseBox, true, false, {IDCANCEL, IDYES}, File::Saved},
      {"Quit, No", CloseBy::Quit, true, false, {IDNO}, File::AsItWas},
      {"Quit, Yes", CloseBy::Quit, true, false, {IDYES}, File::Saved},
      {"close box, No", CloseBy::CloseBox, true, false, {IDNO}, File::AsItWas},
      {"close box, Yes", CloseBy::CloseBox, true, false, {IDYES}, File::Saved},
      {"Quit without edits", CloseBy::Quit, false, false, {}, File::AsItWas},
      {"close box without edits", CloseBy::CloseBox, false, false, {}, File::AsItWas},
      {"close box after Save", CloseBy::CloseBox, true, true, {}, File::Saved},
  };
  // The first three rows take both roads, each answer and a Save; reduced rounds (the
  // emulated lane) run only those, a process each. The last of them ends by the close
  // box, as the full table does: in the lane the next test failed after a Quit row.
  const size_t rows = testkit::Rounds(std::size(cases), 3);
  for (size_t row = 0; row < rows; ++row) {
    const Case& c = cases[row];
    SCOPED_TRACE(c.name);
    testkit::TestDataDir dir("ovdev_devtools_ending");
    ASSERT_TRUE(CopySamples(dir));
    const std::string original = ReadWholeFile(dir.File("formdemo.obo"));
    std::vector<BoxAnswer> answers;
    for (int id : c.answers) answers.push_back({"DevTools", id});
    std::string moved, seen;
    testkit::ProcessOutcome out = RunDriven("formdemo.obo devtools.obo -app DevTools", dir.Path(), {"Menu Editor"}, [&] {
      return EndIfFailed([&]() -> std::string {
        Session s = StartSession();
        if (!s.error.empty()) return s.error;
        if (c.edit) {
          std::string e = MoveThreeRightTwoDown(s.button1);
          if (!e.empty()) return e;
        }
        if (c.saveFirst) {
          if (!Press("Save")) return "no Save command";
          if (!testkit::WaitForCaption(s.tools, "DevTools: saved")) return "not saved: " + testkit::CaptionOf(s.tools);
        }
        for (size_t cancel = 1; cancel < c.answers.size(); ++cancel) {
          if (!AskToEnd(c.by, s.tools)) return "could not ask to end";
          AwaitBox(s.pid);
          Sleep(300);
          if (!IsWindow(s.tools) || !IsWindowVisible(s.form)) return "Cancel ended the environment";
          std::string e = MoveThreeRightTwoDown(s.button1);
          if (!e.empty()) return "after Cancel: " + e;
        }
        moved = Where(s.button1);
        return AskToEnd(c.by, s.tools) ? "ok" : "could not ask to end";
      }(), "ovdev_devtools_ending_failed.png");
    }, seen, answers);
    EXPECT_EQ("ok", seen);
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(0u, out.exitCode);
    ASSERT_EQ(c.answers.size(), out.boxes.size());
    for (const auto& b : out.boxes) {
      EXPECT_EQ("DevTools", b.caption);
      EXPECT_EQ("Save the changes to formdemo.obo?", b.text);
    }
    ExpectFileLeft(c.file, dir, original, moved);
  }
}

}  // namespace

namespace {

// One control of each standard kind, chosen in the environment's list by a click and
// arrow keys, "Draw" pressed and a rectangle drawn on the form: each comes under the
// next name its kind allows, "Save" writes them all into formdemo.obo, "Quit" asks
// nothing. The saved application then runs alone with every control and counts a click.
TEST(DevTools, EveryStandardControlIsDrawnAndSaved) {
  struct Kind {
    const char* cls;
    const char* name;  // the new control's name
  } kinds[] = {{"Button", "Button2"},     {"Label", "Label1"},       {"TextBox", "TextBox1"},
               {"CheckBox", "CheckBox1"}, {"OptionButton", "OptionButton1"}, {"ListBox", "ListBox1"},
               {"ComboBox", "ComboBox1"}, {"ScrollBar", "ScrollBar1"}, {"Frame", "Frame1"},
               {"PictureBox", "PictureBox1"}};
  testkit::TestDataDir dir("ovdev_devtools_kinds");
  ASSERT_TRUE(CopySamples(dir));
  std::string seen;
  testkit::ProcessOutcome out = RunDriven("formdemo.obo devtools.obo -app DevTools", dir.Path(), {"Menu Editor"}, [&] {
    return EndIfFailed([&]() -> std::string {
      Session s = StartSession();
      if (!s.error.empty()) return s.error;
      HWND list = testkit::FindChildOfClass(s.tools, "ListBox");
      if (!list) return "no list of kinds";
      const int itemHeight = (int)SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
      HWND client = GetParent(s.button1);
      int index = 0;
      for (const Kind& k : kinds) {
        // The first row clicked, then Down to the kind. The DevTools form is not the
        // active window after a drawing: the first click may only activate it.
        SendMessageA(list, LB_SETTOPINDEX, 0, 0);
        Sleep(100);
        for (int click = 0; click < 2; ++click, Sleep(200))
          if (!ClickAt(ScreenPoint(list, 10, itemHeight / 2))) return "no click on the list";
        // Each Down waited for: keys pressed at once may overtake the list's own moves.
        for (int i = 0; i < index; ++i) {
          testkit::Keystroke(VK_DOWN);
          for (DWORD start = GetTickCount();
               (int)SendMessageA(list, LB_GETCURSEL, 0, 0) != i + 1 && GetTickCount() - start < 2000;)
            Sleep(20);
        }
        Sleep(200);
        if ((int)SendMessageA(list, LB_GETCURSEL, 0, 0) != index) return std::string("the list does not show ") + k.cls;
        if (!Press("Draw")) return "no Draw command";
        Sleep(300);
        const int before = ChildCount(client);
        // Two rows of five cells below Button1.
        const int x = 8 + (index % 5) * 56, y = 96 + (index / 5) * 36;
        if (!Drag(ScreenPoint(client, x, y), ScreenPoint(client, x + 48, y + 28)))
          return std::string("no drag for ") + k.cls;
        for (DWORD start = GetTickCount(); ChildCount(client) == before && GetTickCount() - start < 5000;) Sleep(50);
        if (ChildCount(client) == before) return std::string("no ") + k.cls + " drawn";
        ++index;
      }
      testkit::Screenshot(Artefact("ovdev_devtools_kinds.png"));
      if (!Press("Save")) return "no Save command";
      if (!testkit::WaitForCaption(s.tools, "DevTools: saved")) return "not saved: " + testkit::CaptionOf(s.tools);
      return PressOn(s.tools, "Quit") ? "ok" : "no Quit command";
    }(), "ovdev_devtools_kinds_failed.png");
  }, seen);
  EXPECT_EQ("ok", seen);
  ASSERT_TRUE(out.finished);
  for (const auto& b : out.boxes) ADD_FAILURE() << "box: " << b.caption << ": " << b.text;
  const std::string saved = ReadWholeFile(dir.File("formdemo.obo"));
  for (const Kind& k : kinds) {
    const std::string type = std::string("  Type ") + k.name + " From " + k.cls + "\n";
    EXPECT_NE(std::string::npos, saved.find(type)) << type << " not in\n" << saved;
    EXPECT_NE("", BlockOf(saved, k.name)) << k.name << " has no values in\n" << saved;
  }

  // The saved application alone: Button1 and the ten new controls, a click counted.
  std::string ran = ClickInSavedRun(dir.Path(), "Click me", [](HWND, HWND button) {
    return std::to_string(ChildCount(GetParent(button)));
  }, "ovdev_devtools_kinds_saved.png", out);
  ASSERT_TRUE(out.finished);
  EXPECT_EQ("11|Clicked 1", ran) << saved;
  EXPECT_EQ(41u, out.exitCode);
  for (const auto& b : out.boxes) ADD_FAILURE() << "box: " << b.caption << ": " << b.text;
}

}  // namespace

namespace {

// After a real drag of Button1, the program-error box: "Yes" saves the edited module and
// ends, "No" ends and leaves the file as it was, "Cancel" runs on (Quit then asks, "No").
// The modules only run (the environment's, the fixture's) are never written.
TEST(DevTools, EndingThroughTheProgramErrorBoxSavesOnlyOnYes) {
  struct Case {
    const char* name;
    std::vector<BoxAnswer> answers;
    File file;
  } cases[] = {
      {"Yes", {{"Error", IDYES}}, File::Saved},
      {"No", {{"Error", IDNO}}, File::AsItWas},
      {"Cancel, then Quit and No", {{"Error", IDCANCEL}, {"DevTools", IDNO}}, File::AsItWas},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TestDataDir dir("ovdev_devtools_error");
    ASSERT_TRUE(CopySamples(dir));
    ASSERT_TRUE(WriteWholeFile(dir.File("errorfix.obo"), kErrorFixture));
    const std::string demo = ReadWholeFile(dir.File("formdemo.obo")), tools = ReadWholeFile(dir.File("devtools.obo"));
    const bool cancel = c.answers[0].id == IDCANCEL;
    std::string moved, seen;
    testkit::ProcessOutcome out = RunDriven("formdemo.obo devtools.obo errorfix.obo -app DevTools", dir.Path(),
                                            {"Menu Editor"}, [&] {
      return EndIfFailed([&]() -> std::string {
        Session s = StartSession();
        if (!s.error.empty()) return s.error;
        std::string e = MoveThreeRightTwoDown(s.button1);
        if (!e.empty()) return e;
        moved = Where(s.button1);
        HWND fixture = testkit::WaitForForm("Error fixture", 5000);
        HWND fail = fixture ? testkit::FindButton(fixture, "Fail") : nullptr;
        if (!fail) return "no fixture";
        if (!ClickAt(ScreenPoint(fail, 10, 10))) return "no click on Fail";
        if (!cancel) return "ok";
        AwaitBox(s.pid);
        Sleep(300);
        if (!IsWindow(s.tools)) return "Cancel ended the environment";
        return PressOn(s.tools, "Quit") ? "ok" : "no Quit command";
      }(), "ovdev_devtools_error_failed.png");
    }, seen, c.answers);
    EXPECT_EQ("ok", seen);
    ASSERT_TRUE(out.finished);
    ASSERT_EQ(c.answers.size(), out.boxes.size());
    EXPECT_EQ(0u, out.boxes[0].caption.find("Error ")) << out.boxes[0].caption;
    EXPECT_NE(std::string::npos, out.boxes[0].text.find("Yes = save & exit")) << out.boxes[0].text;
    EXPECT_EQ(tools, ReadWholeFile(dir.File("devtools.obo")));
    EXPECT_EQ(kErrorFixture, ReadWholeFile(dir.File("errorfix.obo")));
    ExpectFileLeft(c.file, dir, demo, moved);
  }
}

}  // namespace
