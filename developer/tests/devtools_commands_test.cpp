// The developer environment sample's editing commands as a person uses them: ovrun.exe runs
// devtools.obo over a form of three buttons, each row of the table selects controls with
// real clicks (Ctrl+click adds, a band drawn on the form), gives one command by its button
// on the DevTools form or by a key on the glass, checks the form as shown, saves and quits.
// The saved file is then read back: every control shown is written with the place it was
// shown at, in the order the form holds them, and nothing deleted is left in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "devtoolskit.h"
#include "launchertest.h"
#include "testkit/formdriver.h"
#include "testkit/inputfeed.h"

using namespace devtoolskit;
using namespace launchertest;

namespace {

// formdemo.obo with two more buttons on a larger form (pixels: Button1 40,40 160x40,
// Button2 260,100 100x30, Button3 120,180 120x50; 15 twips a pixel).
std::string ThreeButtonForm(const std::string& demo) {
  std::string text = demo;
  const std::string types = "  Type Button1 From Button\n  End Type\n";
  text.replace(text.find(types), types.size(),
               types + "  Type Button2 From Button\n  End Type\n  Type Button3 From Button\n  End Type\n");
  const std::string place = "  Form1.Move 1500, 1500, 4500, 3000\n";
  text.replace(text.find(place), place.size(), "  Form1.Move 1500, 1500, 6750, 5250\n");
  text += "Begin Code\n"
          "  Form1.Button2.Caption = \"Two\"\n"
          "  Form1.Button2.Move 3900, 1500, 1500, 450\n"
          "  Form1.Button3.Caption = \"Three\"\n"
          "  Form1.Button3.Move 1800, 2700, 1800, 750\n"
          "End Code\n";
  return text;
}

// A control as the form shows it: its caption and its place in the form's client area.
struct Shown {
  std::string caption;
  RECT r;
};

// The form's controls in the form's order (the window system's child order, which is
// the tab order), the glass left out.
std::vector<Shown> ControlsOf(HWND client) {
  std::vector<Shown> out;
  for (HWND c = GetWindow(client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[32] = "";
    GetClassNameA(c, cls, sizeof cls);
    if (std::string(cls) != "Button") continue;
    out.push_back({testkit::CaptionOf(c), PlaceOf(c)});
  }
  return out;
}

std::string Describe(const std::vector<Shown>& controls) {
  std::string s;
  for (const Shown& c : controls)
    s += c.caption + "@" + std::to_string(c.r.left) + "," + std::to_string(c.r.top) + " " +
         std::to_string(c.r.right - c.r.left) + "x" + std::to_string(c.r.bottom - c.r.top) + "; ";
  return s;
}

// What a row of the table has to work with while the environment runs.
struct Live {
  Session s;
  const testkit::TestDataDir* dir = nullptr;
  std::string* firstSave = nullptr;  // a save made by the row before its check
  HWND client = nullptr;  // the edited form's client window, the controls' parent
  // The shown control captioned caption (the first one), or null.
  HWND Control(const std::string& caption) const {
    for (HWND c = GetWindow(client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (testkit::CaptionOf(c) == caption) return c;
    return nullptr;
  }
};

// The fixture's controls' names, by caption.
std::string NameOf(const std::string& caption) {
  static const std::map<std::string, std::string> kNames = {
      {"Click me", "Button1"}, {"Two", "Button2"}, {"Three", "Button3"}};
  auto at = kNames.find(caption);
  return at == kNames.end() ? caption : at->second;
}

// Waits until the DevTools form's selection line names the controls captioned captions.
bool WaitForSelection(const Live& live, const std::vector<std::string>& captions) {
  std::vector<std::string> names;
  for (const std::string& c : captions) names.push_back(NameOf(c));
  return WaitForSelected(live.s.tools, names);
}

// Clicks on the controls captioned captions, Ctrl held from the second on (it joins the
// selection), each click's selection awaited as the DevTools form names it.
bool PickAll(const Live& live, const std::vector<std::string>& captions) {
  for (size_t i = 0; i < captions.size(); ++i) {
    HWND c = live.Control(captions[i]);
    if (!c) return false;
    const bool add = i > 0;
    POINT p = ScreenPoint(c, 8, 8);
    testkit::InputFeed feed;
    feed.MoveTo(p.x, p.y).Press(add).Release(add);
    if (!feed.Run() || !WaitForSelection(live, {captions.begin(), captions.begin() + i + 1})) return false;
  }
  return true;
}

bool Pick(const Live& live, const std::string& caption) { return PickAll(live, {caption}); }

BOOL CALLBACK CollectEdit(HWND w, LPARAM p) {
  char cls[32] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (_stricmp(cls, "Edit") == 0) reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
  return TRUE;
}

// Types the counts into the rows and columns fields of the DevTools form (its two edit
// fields, top first); "" when both show them.
std::string TypeCounts(HWND tools, const std::string& rows, const std::string& cols) {
  std::vector<HWND> edits;
  EnumChildWindows(tools, CollectEdit, reinterpret_cast<LPARAM>(&edits));
  if (edits.size() != 2) return std::to_string(edits.size()) + " edit fields";
  std::sort(edits.begin(), edits.end(), [](HWND a, HWND b) { return PlaceOf(a).top < PlaceOf(b).top; });
  // The DevTools form is not the active window yet: the first click may only activate it.
  RECT r;
  GetWindowRect(edits[0], &r);
  ClickAt({r.left + 6, (r.top + r.bottom) / 2});
  for (DWORD start = GetTickCount(); GetForegroundWindow() != tools && GetTickCount() - start < 5000;) Sleep(50);
  if (!TypeInto(edits[0], rows) || !WaitForText(edits[0], rows)) return "Rows shows " + TextOf(edits[0]);
  if (!TypeInto(edits[1], cols) || !WaitForText(edits[1], cols)) return "Columns shows " + TextOf(edits[1]);
  return "";
}

// Waits until the form shows count controls.
bool WaitForCount(const Live& live, size_t count) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(50))
    if (ControlsOf(live.client).size() == count) return true;
  return false;
}

// The shown controls captioned caption, in the form's order.
std::vector<RECT> PlacesOf(const std::vector<Shown>& controls, const std::string& caption) {
  std::vector<RECT> out;
  for (const Shown& c : controls)
    if (c.caption == caption) out.push_back(c.r);
  return out;
}

RECT PlaceOf(const std::vector<Shown>& controls, const std::string& caption) {
  std::vector<RECT> p = PlacesOf(controls, caption);
  return p.empty() ? RECT{-1, -1, -1, -1} : p[0];
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// A drag of a band from one client point of the form to another.
bool Band(const Live& live, POINT from, POINT to) {
  return Drag(ScreenPoint(live.client, from.x, from.y), ScreenPoint(live.client, to.x, to.y));
}

// The places the fixture gives the three buttons.
const RECT kOne = {40, 40, 200, 80}, kTwo = {260, 100, 360, 130}, kThree = {120, 180, 240, 230};

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }

// Cell k of the array that "Array 2 x 3" makes of Two: row k / 3, column k % 3, a grid
// step apart; cell 0 is Two itself.
RECT ArrayCell(int k) {
  const int dx = (k % 3) * (Width(kTwo) + kGrid), dy = (k / 3) * (Height(kTwo) + kGrid);
  return {kTwo.left + dx, kTwo.top + dy, kTwo.right + dx, kTwo.bottom + dy};
}

// A row: act selects and commands ("" when every step went), then check judges the form
// as shown after it ("" when right). The form is read from this process while the
// program may still be running the command, and the first read that passes is compared
// with the saved file: a check must fail on every state the command passes through (its
// places and its order), not only on the state before it. A row with a message expects
// one box saying it and the form unchanged. A row run alone has its saved file run on its
// own afterwards.
struct Row {
  const char* name;
  std::function<std::string(Live&)> act;
  std::function<std::string(const std::vector<Shown>&)> check;
  const char* message = nullptr;
  bool runAlone = false;
};

std::string Expect(bool ok, const std::string& what, const std::vector<Shown>& controls) {
  return ok ? "" : what + ": " + Describe(controls);
}

// The three buttons as the fixture has them, in its order (a control an undo brings back
// takes its place in the order a moment after its window is made).
std::string Unchanged(const std::vector<Shown>& c) {
  return Expect(c.size() == 3 && Same(PlaceOf(c, "Click me"), kOne) && Same(PlaceOf(c, "Two"), kTwo) &&
                    Same(PlaceOf(c, "Three"), kThree) && c[0].caption == "Click me" && c[2].caption == "Three",
                "not as the fixture has them", c);
}

std::string DeleteThen(Live& live, const std::vector<std::string>& pick, const std::function<bool()>& command,
                       size_t left) {
  if (!PickAll(live, pick)) return "could not pick the controls";
  if (!command()) return "no command";
  return WaitForCount(live, left) ? "" : "not deleted: " + Describe(ControlsOf(live.client));
}

// Saves through the "Save" command and reads the file back.
std::string SaveAndRead(const Live& live, const testkit::TestDataDir& dir, std::string& text) {
  SetWindowTextA(live.s.tools, "DevTools");
  if (!PressOn(live.s.tools, "Save")) return "no Save command";
  if (!testkit::WaitForCaption(live.s.tools, "DevTools: saved")) return "not saved";
  text = ReadWholeFile(dir.File("formdemo.obo"));
  return "";
}

// The reconstruction blocks of the form's controls in the saved text, in the order their
// "ZOrder" gives: each control's caption and place (in pixels, from its twips).
std::vector<Shown> SavedControls(const std::string& text) {
  std::vector<std::pair<int, Shown>> found;
  for (size_t at = text.find("  With ."); at != std::string::npos; at = text.find("  With .", at + 1)) {
    const size_t end = text.find("End With", at);
    const std::string block = text.substr(at, end - at);
    Shown c;
    const size_t cap = block.find(".Caption = \"");
    if (cap == std::string::npos) continue;
    c.caption = block.substr(cap + 12, block.find('"', cap + 12) - cap - 12);
    int x = 0, y = 0, w = 0, h = 0;
    const size_t move = block.find(".Move(");
    if (move == std::string::npos || sscanf(block.c_str() + move, ".Move(%d, %d, %d, %d)", &x, &y, &w, &h) != 4)
      continue;
    c.r = {x / 15, y / 15, (x + w) / 15, (y + h) / 15};
    int z = 0;
    const size_t order = block.find(".ZOrder = ");
    if (order != std::string::npos) z = atoi(block.c_str() + order + 10);
    found.push_back({z, c});
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Shown> out;
  for (const auto& f : found) out.push_back(f.second);
  return out;
}

// Runs the saved formdemo.obo in dir on its own: its controls as its form shows them once
// their number stays the same for half a second, in the form's (tab) order.
std::vector<Shown> ShownInSavedRun(const std::string& dir, testkit::ProcessOutcome& out) {
  std::vector<Shown> shown;
  std::string seen;
  out = RunDriven("formdemo.obo -app FormDemo", dir, {}, [&] {
    HWND form = testkit::WaitForForm(kFormCaption, 60000);
    HWND any = form ? testkit::FindChildOfClass(form, "Button") : nullptr;
    if (any) {
      size_t count = 0;
      for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(500)) {
        shown = ControlsOf(GetParent(any));
        if (shown.size() == count) break;
        count = shown.size();
      }
    }
    if (form) testkit::CloseForm(form);
    return std::string(any ? "ok" : "no control");
  }, seen);
  return shown;
}

// Presses the DevTools form's button captioned command.
bool Press(Live& l, const char* command) { return PressOn(l.s.tools, command); }

// The table of commands, each row in a process of its own.
const std::vector<Row>& CommandRows() {
  using S = std::vector<Shown>;
  static const std::vector<Row> rows = {
      {"Delete key",
       [](Live& l) -> std::string { return DeleteThen(l, {"Two"}, [] { testkit::Keystroke(VK_DELETE); return true; }, 2); },
       [](const S& c) {
         return Expect(PlacesOf(c, "Two").empty() && Same(PlaceOf(c, "Click me"), kOne) &&
                           Same(PlaceOf(c, "Three"), kThree),
                       "Two is not the one deleted", c);
       },
       nullptr, true},
      {"Delete command, two controls",
       [](Live& l) -> std::string { return DeleteThen(l, {"Click me", "Three"}, [&] { return Press(l, "Delete"); }, 1); },
       [](const S& c) { return Expect(c.size() == 1 && Same(PlaceOf(c, "Two"), kTwo), "Two is not left", c); }},
      {"Delete key, then U",
       [](Live& l) -> std::string {
         std::string e = SaveAndRead(l, *l.dir, *l.firstSave);
         if (!e.empty()) return e;
         e = DeleteThen(l, {"Three"}, [] { testkit::Keystroke(VK_DELETE); return true; }, 2);
         if (!e.empty()) return e;
         testkit::Keystroke('U');
         return WaitForCount(l, 3) ? "" : "U did not bring Three back";
       },
       Unchanged},
      {"Copy",
       [](Live& l) -> std::string {
         if (!Pick(l, "Two") || !Press(l, "Copy")) return std::string("no Copy");
         return WaitForCount(l, 4) ? "" : "no copy made";
       },
       [](const S& c) {
         // The copy goes on top of the order, Two keeps its place.
         std::vector<RECT> two = PlacesOf(c, "Two");
         return Expect(c.size() == 4 && two.size() == 2 && Width(two[0]) == Width(kTwo) &&
                           Height(two[0]) == Height(kTwo) && !Same(two[0], kTwo) && Same(two[1], kTwo) &&
                           c[0].caption == "Two" && Same(PlaceOf(c, "Click me"), kOne) &&
                           c[3].caption == "Three",
                       "no copy of Two's size on top of the order", c);
       },
       nullptr, true},
      {"Left",
       [](Live& l) -> std::string { return PickAll(l, {"Click me", "Two", "Three"}) && Press(l, "Left") ? "" : "no Left"; },
       [](const S& c) {
         RECT a = PlaceOf(c, "Click me"), b = PlaceOf(c, "Two"), d = PlaceOf(c, "Three");
         return Expect(a.left == 40 && b.left == 40 && d.left == 40 && Width(b) == Width(kTwo) && b.top == kTwo.top,
                       "not aligned left at 40", c);
       }},
      {"Right, stretched",
       [](Live& l) -> std::string {
         if (!Press(l, "Stretch")) return "no Stretch box";
         return PickAll(l, {"Click me", "Two"}) && Press(l, "Right") ? "" : "no Right";
       },
       [](const S& c) {
         RECT a = PlaceOf(c, "Click me"), b = PlaceOf(c, "Two");
         return Expect(a.right == kTwo.right && b.right == kTwo.right && a.left == kOne.left && b.left == kTwo.left,
                       "not stretched to Two's right edge", c);
       }},
      {"Top",
       [](Live& l) -> std::string { return PickAll(l, {"Two", "Three"}) && Press(l, "Top") ? "" : "no Top"; },
       [](const S& c) {
         RECT b = PlaceOf(c, "Two"), d = PlaceOf(c, "Three");
         return Expect(b.top == kTwo.top && d.top == kTwo.top && Height(d) == Height(kThree), "not aligned to the top",
                       c);
       }},
      {"Bottom",
       [](Live& l) -> std::string { return PickAll(l, {"Click me", "Two"}) && Press(l, "Bottom") ? "" : "no Bottom"; },
       [](const S& c) {
         RECT a = PlaceOf(c, "Click me"), b = PlaceOf(c, "Two");
         return Expect(a.bottom == kTwo.bottom && b.bottom == kTwo.bottom && Height(a) == Height(kOne),
                       "not aligned to the bottom", c);
       }},
      {"H space",
       [](Live& l) -> std::string { return PickAll(l, {"Click me", "Three", "Two"}) && Press(l, "H space") ? "" : "no H space"; },
       [](const S& c) {
         RECT a = PlaceOf(c, "Click me"), d = PlaceOf(c, "Three"), b = PlaceOf(c, "Two");
         return Expect(a.left == kOne.left && Width(a) == Width(d) && Width(d) == Width(b) &&
                           d.left - a.left == b.left - d.left && d.left - a.right == kGrid && b.top == kTwo.top,
                       "not spaced across", c);
       }},
      {"V space",
       [](Live& l) -> std::string { return PickAll(l, {"Click me", "Two", "Three"}) && Press(l, "V space") ? "" : "no V space"; },
       [](const S& c) {
         RECT a = PlaceOf(c, "Click me"), b = PlaceOf(c, "Two"), d = PlaceOf(c, "Three");
         return Expect(a.top == kOne.top && Height(a) == Height(b) && Height(b) == Height(d) &&
                           b.top - a.top == d.top - b.top && b.top - a.bottom == kGrid && b.left == kTwo.left,
                       "not spaced down", c);
       }},
      {"Array 2 x 3",
       [](Live& l) -> std::string {
         std::string e = TypeCounts(l.s.tools, "2", "3");
         if (!e.empty() || !Pick(l, "Two") || !Press(l, "Array")) return "no Array: " + e;
         return WaitForCount(l, 8) ? "" : "no array made";
       },
       [](const S& c) {
         // The cells are placed one by one and raised last, Two's own cell first: until then the form
         // shows the new cells in the order they were made, so the check names the order
         // too (a form read while the command still runs must not pass).
         bool cells = c.size() == 8 && c[6].caption == "Click me" && c[7].caption == "Three";
         for (int k = 0; cells && k < 6; ++k) cells = c[k].caption == "Two" && Same(c[k].r, ArrayCell(k));
         return Expect(cells, "not six cells of Two in two rows of three, raised in cell order", c);
       },
       nullptr, true},
      {"Arrange 1 x 3",
       [](Live& l) -> std::string {
         std::string e = TypeCounts(l.s.tools, "1", "3");
         return e.empty() && PickAll(l, {"Click me", "Two", "Three"}) && Press(l, "Arrange") ? "" : "no Arrange: " + e;
       },
       [](const S& c) {
         RECT a = PlaceOf(c, "Click me"), b = PlaceOf(c, "Two"), d = PlaceOf(c, "Three");
         return Expect(a.top == kOne.top && b.top == kOne.top && d.top == kOne.top &&
                           b.left == kOne.left + Width(kOne) + kGrid && d.left == b.left + Width(kOne) + kGrid &&
                           Width(b) == Width(kTwo) && Width(d) == Width(kThree),
                       "not in one row of three cells", c);
       }},
      {"Lower Click me",
       [](Live& l) -> std::string { return Pick(l, "Click me") && Press(l, "Order") && Press(l, "Lower") ? "" : "no Lower"; },
       [](const S& c) {
         return Expect(c.size() == 3 && c[1].caption == "Three" && c[2].caption == "Click me",
                       "Click me is not last in the order", c);
       },
       nullptr, true},
      {"Raise Three",
       [](Live& l) -> std::string { return Pick(l, "Three") && Press(l, "Raise") ? "" : "no Raise"; },
       [](const S& c) {
         return Expect(c.size() == 3 && c[0].caption == "Three" && c[2].caption == "Two",
                       "Three is not first in the order", c);
       },
       nullptr, true},
      {"Band touching",
       [](Live& l) -> std::string {
         if (!Band(l, {15, 15}, {280, 120})) return std::string("no band");
         if (!WaitForSelection(l, {"Click me", "Two"})) return std::string("the band did not take two");
         testkit::Keystroke(VK_DELETE);
         return WaitForCount(l, 1) ? "" : "not deleted";
       },
       [](const S& c) { return Expect(c.size() == 1 && Same(PlaceOf(c, "Three"), kThree), "Three is not left", c); },
       nullptr, true},
      {"Band inside",
       [](Live& l) -> std::string {
         if (!Press(l, "Band: touch") || !WaitForButton(l.s.tools, "Band: inside")) return std::string("no Band");
         if (!Band(l, {15, 15}, {280, 120})) return std::string("no band");
         if (!WaitForSelection(l, {"Click me"})) return std::string("the band did not take one");
         testkit::Keystroke(VK_DELETE);
         return WaitForCount(l, 2) ? "" : "not deleted";
       },
       [](const S& c) {
         return Expect(c.size() == 2 && PlacesOf(c, "Click me").empty(), "Click me is not the one deleted", c);
       }},
      {"Rows not a number",
       [](Live& l) -> std::string {
         std::string e = TypeCounts(l.s.tools, "x", "2");
         return e.empty() && Pick(l, "Two") && Press(l, "Array") ? "" : "no Array: " + e;
       },
       Unchanged, "Rows must be a whole number from 1 to 1000."},
      {"Rows 0",
       [](Live& l) -> std::string {
         std::string e = TypeCounts(l.s.tools, "0", "2");
         return e.empty() && Pick(l, "Two") && Press(l, "Arrange") ? "" : "no Arrange: " + e;
       },
       Unchanged, "Rows must be a whole number from 1 to 1000."},
      {"Columns 1001",
       [](Live& l) -> std::string {
         std::string e = TypeCounts(l.s.tools, "2", "1001");
         return e.empty() && Pick(l, "Two") && Press(l, "Array") ? "" : "no Array: " + e;
       },
       Unchanged, "Columns must be a whole number from 1 to 1000."},
  };
  return rows;
}

const Row& RowNamed(const std::string& name) {
  const std::vector<Row>& rows = CommandRows();
  return *std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return name == r.name; });
}

// The checks against forms as the program shows them on the way through a command (read
// from another process, any of them can be the one seen): only the last may pass. Array
// makes each cell on top of the order and raises the cells last; an undone delete makes
// the control on top and then puts it back in its place.
TEST(DevToolsCommands, ChecksFailOnTheStatesACommandPassesThrough) {
  const auto cell = [](int k) { return Shown{"Two", ArrayCell(k)}; };
  const Shown one{"Click me", kOne}, two{"Two", kTwo}, three{"Three", kThree};
  struct Case {
    const char* row;
    const char* state;
    std::vector<Shown> shown;
    bool passes;
  };
  const Case cases[] = {
      {"Array 2 x 3", "cells made", {cell(5), cell(4), cell(3), cell(2), cell(1), one, two, three}, false},
      {"Array 2 x 3", "half raised", {cell(3), cell(4), cell(5), cell(2), cell(1), one, two, three}, false},
      {"Array 2 x 3", "but Two raised", {cell(1), cell(2), cell(3), cell(4), cell(5), one, two, three}, false},
      {"Array 2 x 3", "done", {two, cell(1), cell(2), cell(3), cell(4), cell(5), one, three}, true},
      {"Delete key, then U", "Three made again", {three, one, two}, false},
      {"Delete key, then U", "done", {one, two, three}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + ", " + c.state);
    EXPECT_EQ(c.passes, RowNamed(c.row).check(c.shown).empty()) << Describe(c.shown);
  }
}

TEST(DevToolsCommands, EachCommandActsOnTheSelectionAndItsResultIsSaved) {
  const std::vector<Row>& rows = CommandRows();
  // Reduced rounds (the emulated 32-bit lane, ~8 s a row there) walk one row of each kind
  // of command, so that each way the sample calls the form editor runs once: the Delete
  // key's handler, its Undo key, Copy, an alignment (a flag given by value), a spacing,
  // Array and Arrange (the count boxes given by reference), the order's property and
  // Lower, the band's hit mode, a refused count's box. The other rows repeat those calls
  // with other controls or flags; x86_64 and OV_LANE32_FULL=1 walk them all.
  const std::set<std::string> kLaneRows = {"Delete key", "Delete key, then U", "Copy", "Left", "H space",
                                           "Array 2 x 3", "Arrange 1 x 3", "Lower Click me", "Band inside",
                                           "Rows not a number"};
  for (const std::string& name : kLaneRows)
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return name == r.name; })) << name;
  const bool reduced = testkit::Rounds(0, 1) == 1;
  for (const Row& row : rows) {
    if (reduced && !kLaneRows.count(row.name)) continue;
    SCOPED_TRACE(row.name);
    testkit::TestDataDir dir("ovdev_devtools_commands");
    ASSERT_TRUE(CopySamples(dir));
    ASSERT_TRUE(WriteWholeFile(dir.File("formdemo.obo"), ThreeButtonForm(ReadWholeFile(dir.File("formdemo.obo")))));
    std::vector<Shown> shown;
    std::string seen, saved, firstSave;
    WriteWholeFile(Artefact("ovdev_devtools_commands_" + std::to_string(&row - rows.data()) + ".obo"), "");
    testkit::ProcessOutcome out = RunDriven("formdemo.obo devtools.obo -app DevTools", dir.Path(), {"Menu Editor"}, [&] {
      return EndIfFailed([&]() -> std::string {
        Live live;
        live.s = StartSession();
        if (!live.s.error.empty()) return live.s.error;
        live.client = GetParent(live.s.button1);
        live.dir = &dir;
        live.firstSave = &firstSave;
        std::string e = row.act(live);
        if (!e.empty()) return e;
        if (row.message) AwaitBox(live.s.pid);
        // The command runs in the program as its messages arrive: its result is awaited
        // (on a loaded machine a fixed pause was too short).
        for (DWORD start = GetTickCount();; Sleep(100)) {
          shown = ControlsOf(live.client);
          e = row.check(shown);
          if (e.empty() || GetTickCount() - start > 5000) break;
        }
        if (!e.empty()) return e;
        testkit::Screenshot(
            Artefact(std::string("ovdev_devtools_commands_") + std::to_string(&row - rows.data()) + ".png"));
        e = SaveAndRead(live, dir, saved);
        if (!e.empty()) return e;
        return PressOn(live.s.tools, "Quit") ? "ok" : "no Quit command";
      }(), ("ovdev_devtools_commands_failed_" + std::to_string(&row - rows.data()) + ".png").c_str());
    }, seen);
    EXPECT_EQ("ok", seen);
    ASSERT_TRUE(out.finished);
    if (row.message) {
      ASSERT_EQ(1u, out.boxes.size());
      EXPECT_EQ("DevTools", out.boxes[0].caption);
      EXPECT_EQ(row.message, out.boxes[0].text);
    } else {
      for (const auto& b : out.boxes) ADD_FAILURE() << "box: " << b.caption << ": " << b.text;
    }
    WriteWholeFile(Artefact("ovdev_devtools_commands_" + std::to_string(&row - rows.data()) + ".obo"), saved);
    // An edit taken back is saved as the file was before it.
    if (!firstSave.empty()) {
      EXPECT_EQ(firstSave, saved);
    }
    // The saved form read back: the controls as shown, in the form's order.
    EXPECT_EQ(Describe(shown), Describe(SavedControls(saved))) << saved;
    for (const char* gone : {"Click me", "Two", "Three"})
      if (PlacesOf(shown, gone).empty()) {
        EXPECT_EQ(std::string::npos, saved.find(std::string("\"") + gone + "\"")) << saved;
      }
    if (row.runAlone) {
      // Run alone, the form shows the controls as edited, in the order edited.
      EXPECT_EQ(Describe(shown), Describe(ShownInSavedRun(dir.Path(), out))) << saved;
      EXPECT_TRUE(out.finished);
      EXPECT_EQ(40u, out.exitCode);
    }
  }
}

}  // namespace
