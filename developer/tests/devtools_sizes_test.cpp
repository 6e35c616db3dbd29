// Sizes changed by a person's drags in the developer environment sample: ovrun.exe runs
// devtools.obo over formdemo.obo, whose form holds list boxes with and without a Font
// set by the module (a list box fits its window to whole lines of its font inside its
// place) and combo boxes (whose window is the height of their edit field). Each control is
// selected with a click and one of its handles (right, bottom, corner) dragged 20 pixels
// with the real mouse: press, two moves, release. The saved module is read back after a
// Save with no edit, after the drags, after another Save with no edit, and after a Save
// with no edit in a new session over the saved file: a drag changes only the edges its
// handle moves, and a Save with no edit changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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

enum class Handle { Right, Bottom, Corner };

// A control of the fixture's form, the handle dragged on it, and its place as the module
// sets it (twips; 15 a pixel).
struct Case {
  const char* name;
  const char* cls;
  bool font;  // a Font of size 8 set by the module
  Handle handle;
  long left, top, width, height;
};

// The first row is the list box of the first report: List8 at 1800, 250, 1500, 1000.
const Case kCases[] = {
    {"List8", "ListBox", true, Handle::Right, 1800, 250, 1500, 1000},
    {"ListR", "ListBox", false, Handle::Right, 3900, 250, 1500, 1000},
    {"ComboR", "ComboBox", false, Handle::Right, 6000, 250, 1500, 1000},
    {"Combo8R", "ComboBox", true, Handle::Right, 8100, 250, 1500, 1000},
    {"List8B", "ListBox", true, Handle::Bottom, 1800, 1950, 1500, 1000},
    {"ListB", "ListBox", false, Handle::Bottom, 3900, 1950, 1500, 1000},
    {"ComboB", "ComboBox", false, Handle::Bottom, 6000, 1950, 1500, 1000},
    {"Combo8B", "ComboBox", true, Handle::Bottom, 8100, 1950, 1500, 1000},
    {"List8C", "ListBox", true, Handle::Corner, 1800, 3650, 1500, 1000},
    {"ListC", "ListBox", false, Handle::Corner, 3900, 3650, 1500, 1000},
    {"ComboC", "ComboBox", false, Handle::Corner, 6000, 3650, 1500, 1000},
    {"Combo8C", "ComboBox", true, Handle::Corner, 8100, 3650, 1500, 1000},
};

const char* HandleName(Handle h) { return h == Handle::Right ? "right" : h == Handle::Bottom ? "bottom" : "corner"; }

bool IsList(const Case& c) { return std::string(c.cls) == "ListBox"; }

// formdemo.obo with the cases' controls (and their library) on a larger form, Button1
// below them.
std::string SizesForm(const std::string& demo) {
  std::string text = demo;
  const std::string library = "  ModuleManager.PublishObjectDLL(\"oviui1\")\n";
  text.replace(text.find(library), library.size(), library + "  ModuleManager.PublishObjectDLL(\"oviui2\")\n");
  std::string types = "  Type Small From Font\n  End Type\n";
  for (const Case& c : kCases) types += std::string("  Type ") + c.name + " From " + c.cls + "\n  End Type\n";
  const std::string button = "  Type Button1 From Button\n  End Type\n";
  text.replace(text.find(button), button.size(), button + types);
  const std::string place = "  Form1.Move 1500, 1500, 4500, 3000\n";
  text.replace(text.find(place), place.size(), "  Form1.Move 600, 1500, 10200, 6600\n");
  const std::string buttonPlace = "  Form1.Button1.Move 600, 600, 2400, 600\n";
  text.replace(text.find(buttonPlace), buttonPlace.size(), "  Form1.Button1.Move 600, 5100, 2400, 600\n");
  text += "Begin Code\n  Form1.Small.Size = 8\n";
  for (const Case& c : kCases) {
    const std::string control = std::string("  Form1.") + c.name;
    if (c.font) text += control + ".Font = Form1.Small\n";
    char move[96];
    std::snprintf(move, sizeof move, ".Move %ld, %ld, %ld, %ld\n", c.left, c.top, c.width, c.height);
    text += control + move;
  }
  return text + "End Code\n";
}

// A place in twips, as a Move line of the saved text gives it.
struct Place {
  long left = -1, top = -1, width = -1, height = -1;
  bool operator==(const Place& o) const {
    return left == o.left && top == o.top && width == o.width && height == o.height;
  }
  std::string Text() const {
    return std::to_string(left) + ", " + std::to_string(top) + ", " + std::to_string(width) + ", " +
           std::to_string(height);
  }
};

// The place of control's Move line in a saved text (all -1 when it has none).
Place SavedPlace(const std::string& text, const std::string& control) {
  Place p;
  const std::string block = BlockOf(text, control);
  const size_t move = block.find(".Move(");
  float l, t, w, h;
  if (move != std::string::npos && std::sscanf(block.c_str() + move, ".Move(%f, %f, %f, %f)", &l, &t, &w, &h) == 4)
    p = {std::lround(l), std::lround(t), std::lround(w), std::lround(h)};
  return p;
}

// twips kept when pixels is what they give (truncated or rounded), else pixels' twips:
// how a control stores a size the window took.
long TwipsOf(long twips, long pixels) {
  const double at = twips / 15.0;
  return (long)at == pixels || (long)(at + 0.5) == pixels ? twips : pixels * 15;
}

FILETIME WrittenAt(const std::string& path) {
  FILETIME t = {};
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) t = data.ftLastWriteTime;
  return t;
}

// "Save" pressed, the file awaited until it is written again; its text then, or "" in
// error (with why).
std::string SaveAndRead(HWND tools, const std::string& path, std::string& error) {
  const FILETIME before = WrittenAt(path);
  if (!PressOn(tools, "Save")) {
    error = "no Save command";
    return "";
  }
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(100)) {
    const FILETIME now = WrittenAt(path);
    if (CompareFileTime(&now, &before) != 0) {
      Sleep(300);  // written through a temporary file: the copy is in place
      return ReadWholeFile(path);
    }
  }
  error = "the module was not written: " + testkit::CaptionOf(tools);
  return "";
}

// The window of the case's control: the child of the form's client area of its class
// nearest its place (a list box's window lies a pixel inside).
HWND WindowOf(HWND client, const Case& c) {
  HWND best = nullptr;
  long bestDistance = 6;
  for (HWND w = GetWindow(client, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (lstrcmpiA(testkit::ClassOf(w).c_str(), c.cls) != 0) continue;
    const RECT r = PlaceOf(w);
    const long d = std::labs(r.left - c.left / 15) + std::labs(r.top - c.top / 15);
    if (d < bestDistance) best = w, bestDistance = d;
  }
  return best;
}

// A press on the handle, two moves 10 and 20 pixels on, a release.
bool DragHandle(POINT from, int dx, int dy) {
  testkit::InputFeed feed;
  feed.MoveTo(from.x, from.y).Press().MoveTo(from.x + dx / 2, from.y + dy / 2).MoveTo(from.x + dx, from.y + dy).Release();
  return feed.Run();
}

// What a drag left: the control's window before and after it (client coordinates) and,
// for a list box, its line's height.
struct Dragged {
  RECT before, after;
  long line;
};

// Selects the case's control with a click and drags its handle 20 pixels; "" or what
// went wrong.
std::string DragOne(const Session& s, HWND client, const Case& c, Dragged& out) {
  HWND w = WindowOf(client, c);
  if (!w) return std::string("no window of ") + c.name;
  RECT screen;
  GetWindowRect(w, &screen);
  out.before = PlaceOf(w);
  out.line = IsList(c) ? (long)SendMessageA(w, LB_GETITEMHEIGHT, 0, 0) : 0;
  if (!ClickAt({(screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2})) return "no click";
  if (!WaitForSelected(s.tools, {c.name})) return std::string(c.name) + " is not selected: " + TextOf(SelectionLine(s.tools));
  Sleep(200);  // the handles drawn
  // The handles lie in the glass's margin (the frame's width) around the selection.
  const int half = GetSystemMetrics(SM_CXFRAME) / 2;
  const int midX = (screen.left + screen.right) / 2, midY = (screen.top + screen.bottom) / 2;
  POINT grab = {midX, midY};
  int dx = 0, dy = 0;
  if (c.handle != Handle::Bottom) grab.x = screen.right + half, dx = 20;
  if (c.handle != Handle::Right) grab.y = screen.bottom + half, dy = 20;
  if (!DragHandle(grab, dx, dy)) return "the drag did not run";
  // Awaited until the window changed; a combo box's window keeps its height.
  for (DWORD start = GetTickCount(); GetTickCount() - start < 3000; Sleep(50)) {
    out.after = PlaceOf(w);
    if (!EqualRect(&out.after, &out.before)) break;
  }
  if (EqualRect(&out.after, &out.before) && c.handle != Handle::Bottom) return std::string(c.name) + " did not change";
  return "";
}

// Whether a list box's place height (twips) gives a window of windowHeight pixels: the
// place's pixels (truncated or rounded) less at most a line, as the system fits it.
bool GivesWindow(long twips, long windowHeight, long line) {
  for (long place : {(long)(twips / 15.0), (long)(twips / 15.0 + 0.5)})
    if (windowHeight + 2 <= place && windowHeight + 2 > place - line) return true;
  return false;
}

// What the saved text should hold for each case after its drag, from the place an
// unedited save wrote (a combo box's height is its window's) and the window after the
// drag. The edges the handle does not move keep their twips; a list box's height stays
// while its window is what the height gives.
Place Expected(const Case& c, const Place& unedited, const Dragged& d) {
  const int inset = IsList(c) ? 1 : 0;
  const long width = d.after.right - d.after.left, height = d.after.bottom - d.after.top;
  Place p = unedited;
  if (c.handle != Handle::Bottom) p.width = TwipsOf(unedited.width, width + 2 * inset);
  if (c.handle != Handle::Right && !(IsList(c) && GivesWindow(unedited.height, height, d.line)))
    p.height = TwipsOf(unedited.height, height + 2 * inset);
  return p;
}

TEST(DevToolsSizes, EachHandleMovesOnlyItsEdgesAndAnUneditedSaveKeepsThePlaces) {
  testkit::TestDataDir dir("ovdev_devtools_sizes");
  ASSERT_TRUE(CopySamples(dir));
  const std::string file = dir.File("formdemo.obo");
  ASSERT_TRUE(WriteWholeFile(file, SizesForm(ReadWholeFile(file))));
  std::string unedited, edited, editedAgain;
  std::vector<Dragged> drags(std::size(kCases));
  std::string seen;
  testkit::ProcessOutcome out = RunDriven("formdemo.obo devtools.obo -app DevTools", dir.Path(), {"Menu Editor"}, [&] {
    return EndIfFailed([&]() -> std::string {
      Session s = StartSession();
      if (!s.error.empty()) return s.error;
      HWND client = GetParent(s.button1);
      std::string error;
      unedited = SaveAndRead(s.tools, file, error);
      if (!error.empty()) return "first save: " + error;
      for (size_t i = 0; i < std::size(kCases); ++i) {
        error = DragOne(s, client, kCases[i], drags[i]);
        if (!error.empty()) return std::string(kCases[i].name) + " (" + HandleName(kCases[i].handle) + "): " + error;
      }
      testkit::Screenshot(Artefact("ovdev_devtools_sizes.png"));
      edited = SaveAndRead(s.tools, file, error);
      if (!error.empty()) return "save after the drags: " + error;
      editedAgain = SaveAndRead(s.tools, file, error);
      if (!error.empty()) return "save with no edit after the drags: " + error;
      return PressOn(s.tools, "Quit") ? "ok" : "no Quit command";
    }(), "ovdev_devtools_sizes_failed.png");
  }, seen);
  for (const auto& b : out.boxes) ADD_FAILURE() << "box: " << b.caption << ": " << b.text;
  ASSERT_EQ("ok", seen) << "exit code " << out.exitCode;
  ASSERT_TRUE(out.finished);

  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(std::string(c.name) + ", " + HandleName(c.handle) + " handle");
    const Place module = {c.left, c.top, c.width, c.height};
    const Place first = SavedPlace(unedited, c.name);
    // A list box's place is the module's; a shown combo box's height is its window's.
    if (IsList(c)) {
      EXPECT_EQ(module.Text(), first.Text()) << "an unedited save changed the place";
    } else {
      EXPECT_EQ(Place({c.left, c.top, c.width, first.height}).Text(), first.Text());
    }
    if (c.font) {
      EXPECT_NE(std::string::npos, BlockOf(unedited, c.name).find(".Font = ")) << BlockOf(unedited, c.name);
    }
    // A list box shows whole lines of its own font (the module's, set after the window
    // was made) inside its place.
    if (IsList(c)) {
      EXPECT_TRUE(GivesWindow(c.height, drags[i].before.bottom - drags[i].before.top, drags[i].line))
          << "window " << drags[i].before.bottom - drags[i].before.top << " high, lines of " << drags[i].line;
    }
    const Place after = SavedPlace(edited, c.name);
    EXPECT_EQ(Expected(c, first, drags[i]).Text(), after.Text()) << "window before " << drags[i].before.right -
        drags[i].before.left << "x" << drags[i].before.bottom - drags[i].before.top << ", after "
        << drags[i].after.right - drags[i].after.left << "x" << drags[i].after.bottom - drags[i].after.top;
    if (c.handle != Handle::Bottom) {
      EXPECT_GT(after.width, first.width) << "the drag widened nothing";
    }
  }
  EXPECT_EQ(edited, editedAgain) << "a save with no edit changed the module";

  // The saved module in a new session: the font set as it loads, a Save with no edit.
  std::string reloaded;
  testkit::ProcessOutcome again = RunDriven("formdemo.obo devtools.obo -app DevTools", dir.Path(), {"Menu Editor"}, [&] {
    return EndIfFailed([&]() -> std::string {
      Session s = StartSession();
      if (!s.error.empty()) return s.error;
      std::string error;
      reloaded = SaveAndRead(s.tools, file, error);
      if (!error.empty()) return error;
      return PressOn(s.tools, "Quit") ? "ok" : "no Quit command";
    }(), "ovdev_devtools_sizes_reloaded_failed.png");
  }, seen);
  for (const auto& b : again.boxes) ADD_FAILURE() << "box: " << b.caption << ": " << b.text;
  ASSERT_EQ("ok", seen) << "exit code " << again.exitCode;
  ASSERT_TRUE(again.finished);
  for (const Case& c : kCases)
    EXPECT_EQ(SavedPlace(edited, c.name).Text(), SavedPlace(reloaded, c.name).Text()) << c.name << " reloaded";
  EXPECT_EQ(edited, reloaded) << "a save with no edit in a new session changed the module";
}

}  // namespace
