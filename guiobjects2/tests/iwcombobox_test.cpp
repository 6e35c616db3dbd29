// "ComboBox" on forms on the X display: the lines dropped down, the styles and the
// window they re-create, Text selecting items, ListIndex during "Change" and Text during
// "Click", the edit selection in each style, blocks and the text unload.
#include <gtest/gtest.h>

#include "controlkit.h"
#include "guiobjects2/iwcombobox.h"

namespace {

using namespace controlkit;

// Evaluates a Basic expression and gives the result as text, so numbers are compared as strings,
// such as "0" or "-1". The default type suits counts and indexes; texts have to be asked for as
// "String".
std::string Value(const std::string& expr, const char* type = "Long") { return RunBasicValue(expr, type); }

TEST(ComboBox, IsPublishedUnderControlWithItsMembers) {
  Published();
  InterObjRep* proto = ObjectStore::find("ComboBox");
  ASSERT_NE(nullptr, proto);
  EXPECT_STREQ("Orvanel.ComboBox", proto->progId());
  EXPECT_EQ(ObjectStore::find("Control"), proto->parent());
  for (const char* f : {"Ctrl3d", "ItemHeight", "ListCount", "ListIndex", "Sorted", "DropHeight", "SelStart",
                        "SelLength", "SelText", "Style", "Text", "AddItem", "Clear", "FindString",
                        "InsertItem", "ItemIndex", "List", "RemoveItem", "TextUnload"})
    EXPECT_NE(nullptr, proto->findField(f)) << f;
  for (const char* e :
       {"Click", "DblClick", "GotFocus", "LostFocus", "KeyDown", "KeyUp", "KeyPress", "DropDown", "Change"})
    EXPECT_NE(nullptr, proto->findEventDef(e)) << e;
  IWForm* f = FormWith("ComboNew", "ComboBox", "C", {});
  ASSERT_NE(nullptr, f);
  // Before the window the object keeps the items for it.
  EXPECT_EQ("0", Value("ComboNew.C.ListCount"));
  // Reading this value performs the call: it adds "a" and returns its index, 0. The ListCount of 1
  // after imShow rests on this line.
  EXPECT_EQ("0", Value("ComboNew.C.AddItem(\"a\")"));
  EXPECT_EQ("8", Value("ComboNew.C.DropHeight"));
  EXPECT_EQ("0", Value("ComboNew.C.Style"));
  f->imShow();
  IWComboBox* c = Embedded<IWComboBox>(f, "C");
  ASSERT_NE(nullptr, c->HWindow);
  char cls[32] = "";
  GetClassNameA(c->HWindow, cls, sizeof cls);
  EXPECT_EQ(0, lstrcmpiA("ComboBox", cls)) << cls;
  // The low two bits hold the kind of combo box: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and
  // CBS_DROPDOWNLIST 3. They are not the Basic numbers: Style 0 gives bits 2, Style 1 gives 1 and
  // Style 2 gives 3.
  EXPECT_EQ((uint32_t)CBS_DROPDOWN, StyleOf(c) & 3);
  EXPECT_EQ("1", Value("ComboNew.C.ListCount"));
  EXPECT_EQ("a", Value("ComboNew.C.List(0)", "String"));
  // The list box's selection mode does not reach the combo box's style.
  uint32_t style = c->Attr.Style;
  RunBasic("ComboNew.C.MultiSelect = 2");
  EXPECT_EQ(style, c->Attr.Style);
  f->imUnload();
}

TEST(ComboBox, DropHeightGivesTheLinesDroppedDown) {
  // A positive DropHeight is a maximum: 8 with 3 items gives 3 lines, with 20 items 8. A negative
  // one is a fixed number of lines whatever the count, so -5 gives 5 even for an empty list. Zero
  // shows every item. An empty list still gets one line when the height is not negative.
  struct Case {
    long dropHeight, count, lines;
  } cases[] = {{8, 3, 3}, {8, 20, 8}, {8, 0, 1}, {-5, 0, 5}, {-5, 3, 5}, {-5, 20, 5}, {0, 20, 20}, {0, 0, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(c.lines, IWComboBox::LinesToDrop(c.dropHeight, c.count)) << c.dropHeight << " " << c.count;
  // On a window: "DropDown" is raised and the window takes the dropped height.
  IWForm* f = FormWith("ComboDrop", "ComboBox", "C", {"DropDown"});
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWComboBox* c = Embedded<IWComboBox>(f, "C");
  // Three items under the default DropHeight of 8 give three lines.
  RunBasic("ComboDrop.C.AddItem \"a\"\nComboDrop.C.AddItem \"b\"\nComboDrop.C.AddItem \"c\"");
  // Index 0 asks for the height of a row in the list, index -1 for that of the field above it; the
  // two may differ, so both are measured.
  int item = (int)SendMessageA(c->HWindow, CB_GETITEMHEIGHT, 0, 0);
  int field = (int)SendMessageA(c->HWindow, CB_GETITEMHEIGHT, (WPARAM)-1, 0);
  ASSERT_GT(item, 0);
  // The field, the lines and 4 pixels more. With a field of 20 and rows of 16 this would be 20 +
  // 48 + 4 = 72, and 104 for the five fixed lines below.
  EXPECT_EQ(field + 3 * item + 4, c->DroppedHeight());
  RunBasic("ComboDrop.C.DropHeight = -5");
  EXPECT_EQ(field + 5 * item + 4, c->DroppedHeight());
  ClearLog(f);
  // Taken before the notification, because the handler resizes the window for the drop and must
  // not let that size reach Attr.
  short y = c->Attr.Y, h = (short)c->Attr.H;
  // The notification is sent to the parent as the control itself would send it: id in the low
  // word, code in the high word, window in lParam. SendMessage returns after the handler has run,
  // so the log can be read at once.
  SendMessageA(GetParent(c->HWindow), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c->HWindow), CBN_DROPDOWN),
               (LPARAM)c->HWindow);
  EXPECT_EQ("DropDown,", Events(f));
  EXPECT_EQ(y, c->Attr.Y);
  EXPECT_EQ(h, (short)c->Attr.H);  // the published geometry stays
  // The moving flag must be down again once the notification has been handled.
  EXPECT_FALSE(c->IsFlagSet(IWWindow::kMoving));
  f->imUnload();
}

TEST(ComboBox, StyleChangesKeepItemsSelectionAndZOrder) {
  // "Setup" is logged along with "Click", so a re-creation that ran the setup event again or
  // reselected the item with a click would show in the log.
  IWForm* f = FormWith("ComboStyle", "ComboBox", "C", {"Setup", "Click"});
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWComboBox* c = Embedded<IWComboBox>(f, "C");
  // Unsorted, "apple" is item 1. Selecting it may raise events, so the log is cleared afterwards.
  RunBasic("ComboStyle.C.AddItem \"pear\"\nComboStyle.C.AddItem \"apple\"\nComboStyle.C.ListIndex = 1");
  ClearLog(f);
  // One assignment, the style bits expected after it and whether it must replace the window. Each
  // step starts from the state the one before it left, so the order matters: assigning the current
  // style again must keep the window.
  struct Step {
    const char* basic;
    uint32_t bits;
    bool remade;
  } steps[] = {
      {"C.Style = 0", CBS_DROPDOWN, false},        {"C.Style = 1", CBS_SIMPLE, true},
      {"C.Style = 2", CBS_DROPDOWNLIST, true},     {"C.Style = 2", CBS_DROPDOWNLIST, false},
      {"C.Sorted = True", CBS_DROPDOWNLIST, true}, {"C.Style = 0", CBS_DROPDOWN, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.basic);
    // Marks the current window. A window created anew does not carry the mark, so finding 0x5A
    // after the step means that the same window is still there.
    SetWindowLongPtrA(c->HWindow, GWLP_USERDATA, 0x5A);
    RunBasic(std::string("ComboStyle.") + s.basic);
    // The handle is read from the object again, since a re-creation replaces it; the checks below
    // need a live window.
    ASSERT_NE(nullptr, c->HWindow);
    EXPECT_EQ(s.bits, StyleOf(c) & 3);
    EXPECT_EQ(s.remade, GetWindowLongPtrA(c->HWindow, GWLP_USERDATA) != 0x5A);
    EXPECT_EQ("2", Value("ComboStyle.C.ListCount"));
    // The selection is followed by its text, since sorting moves "apple" from index 1 to 0.
    EXPECT_EQ("apple", Value("ComboStyle.C.Text", "String"));
    EXPECT_FALSE(c->IsFlagSet(IWWindow::kInSetup));
  }
  EXPECT_EQ("0", Value("ComboStyle.C.ListIndex"));  // sorted: apple first
  // The log was not cleared inside the loop, so this covers all six steps.
  EXPECT_EQ("", Events(f));
  f->imUnload();
}

TEST(ComboBox, TextSelectsAnItemExceptInTheDropdownListStyle) {
  IWForm* f = FormWith("ComboText", "ComboBox", "C", {"Change", "Click"});
  ASSERT_NE(nullptr, f);
  f->imShow();
  RunBasic("ComboText.C.AddItem \"red\"\nComboText.C.AddItem \"green\"");
  ClearLog(f);
  // "green" is item 1, so setting the text also selects it. This raises one "Change" and no
  // "Click".
  RunBasic("ComboText.C.Text = \"green\"");
  EXPECT_EQ("1", Value("ComboText.C.ListIndex"));
  EXPECT_EQ("green", Value("ComboText.C.Text", "String"));
  EXPECT_EQ("Change,", Events(f));
  // No item has this text: the edit part takes it all the same. The log is not cleared in between,
  // so the expected string grows by one "Change," for each real change.
  RunBasic("ComboText.C.Text = \"blue\"");
  EXPECT_EQ("blue", Value("ComboText.C.Text", "String"));
  EXPECT_EQ("Change,Change,", Events(f));
  RunBasic("ComboText.C.Text = \"blue\"");  // the same text: none
  EXPECT_EQ("Change,Change,", Events(f));
  RunBasic("ComboText.C.Style = 2\nComboText.C.ListIndex = 0");
  ClearLog(f);
  // "green" is an item, yet in this style Text cannot select it: the index stays 0, the text stays
  // "red" and no event is raised.
  RunBasic("ComboText.C.Text = \"green\"");
  EXPECT_EQ("0", Value("ComboText.C.ListIndex"));
  EXPECT_EQ("red", Value("ComboText.C.Text", "String"));
  EXPECT_EQ("", Events(f));
  f->imUnload();
}

TEST(ComboBox, ListIndexDuringChangeAndTextDuringClick) {
  // The handlers log the property they read while the event runs, which a check after the event
  // could not see.
  IWForm* f =
      FormWith("ComboGuard", "ComboBox", "C", {},
               "  Sub C_Change()\n    Events = Events & \"Change:\" & C.ListIndex & \",\"\n  End Sub\n"
               "  Sub C_Click()\n    Events = Events & \"Click:\" & C.Text & \",\"\n  End Sub\n");
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWComboBox* c = Embedded<IWComboBox>(f, "C");
  RunBasic("ComboGuard.C.AddItem \"one\"\nComboGuard.C.AddItem \"two\"\nComboGuard.C.ListIndex = 0");
  ClearLog(f);
  HWND parent = GetParent(c->HWindow);
  WPARAM id = (WPARAM)GetDlgCtrlID(c->HWindow);
  // Only the notification is sent; neither the edit text nor the selection changes. The -1 the
  // handler reads therefore comes from the event being in progress, not from a lost selection.
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, CBN_EDITCHANGE), (LPARAM)c->HWindow);
  EXPECT_EQ("Change:-1,", Events(f));
  EXPECT_EQ("0", Value("ComboGuard.C.ListIndex"));  // after it, the selection again
  ClearLog(f);
  // The list moved to "two" while the edit part still shows "one".
  SendMessageA(c->HWindow, CB_SETCURSEL, 1, 0);
  // This has to follow CB_SETCURSEL, which writes "two" into the edit part itself. Without putting
  // "one" back, Text would read "two" from either source and the check would prove nothing.
  SetWindowTextA(c->HWindow, "one");
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)c->HWindow);
  EXPECT_EQ("Click:two,", Events(f));
  // Outside the event Text reads the edit part again, which still holds "one".
  EXPECT_EQ("one", Value("ComboGuard.C.Text", "String"));
  f->imUnload();
}

TEST(ComboBox, SelTextInEachStyle) {
  IWForm* f = FormWith("ComboSel", "ComboBox", "C", {});
  ASSERT_NE(nullptr, f);
  f->imShow();
  // The two styles that have an edit part, dropdown and simple.
  for (int style : {0, 1}) {
    SCOPED_TRACE(style);
    // Position 6 of "hello world" is the "w", and five characters from there make "world".
    RunBasic("ComboSel.C.Style = " + std::to_string(style) + "\nComboSel.C.Text = \"hello world\"" +
             "\nComboSel.C.SelStart = 6\nComboSel.C.SelLength = 5");
    EXPECT_EQ("6", Value("ComboSel.C.SelStart"));
    EXPECT_EQ("5", Value("ComboSel.C.SelLength"));
    EXPECT_EQ("world", Value("ComboSel.C.SelText", "String"));
    // Replaces the selected "world" and leaves an empty selection behind the new text, at 6 + 5 =
    // 11.
    RunBasic("ComboSel.C.SelText = \"there\"");
    EXPECT_EQ("hello there", Value("ComboSel.C.Text", "String"));
    EXPECT_EQ("11", Value("ComboSel.C.SelStart"));
    EXPECT_EQ("", Value("ComboSel.C.SelText", "String"));
    RunBasic("ComboSel.C.SelStart = 0\nComboSel.C.SelLength = 99");  // past the end: clamped
    EXPECT_EQ("hello there", Value("ComboSel.C.SelText", "String"));
  }
  RunBasic("ComboSel.C.Style = 2\nComboSel.C.AddItem \"x\"\nComboSel.C.ListIndex = 0");
  EXPECT_EQ("", Value("ComboSel.C.SelText", "String"));
  EXPECT_EQ("0", Value("ComboSel.C.SelStart"));
  // Run through CompileAndRun because the assignment is expected to fail, and the outcome carries
  // the error text to check.
  BasicOutcome out = BasicRunner::CompileAndRun("Sub S()\n  ComboSel.C.SelText = \"y\"\nEnd Sub\n", "S");
  EXPECT_FALSE(out.ok);
  EXPECT_NE(std::string::npos, out.error.find("no edit part")) << out.error;
  EXPECT_EQ("x", Value("ComboSel.C.Text", "String"));
  f->imUnload();
}

TEST(ComboBox, BlocksCarryTheListBoxBlockAndDropHeight) {
  Published();
  // Made without a parent or window, so the block comes from the object's own fields alone.
  Owned<IWComboBox> c(new IWComboBox(nullptr));
  c->pdSetDropHeight(-5);
  c->pdSetStyle(IWComboBox::kSimpleCombo);
  Bytes block = SaveBlock(*c);
  // Room for the four revision bytes at the front and the four bytes of DropHeight at the end,
  // which the next checks index without further tests.
  ASSERT_GT(block.size(), 8u);
  for (size_t at : {0, 1, 2, 3}) EXPECT_EQ(1, block[at]) << at;  // combo, list, control, window
  // -5 as a 32-bit little-endian number, 0xFFFFFFFB with its low byte first. DropHeight is the
  // last thing in the block.
  const Bytes tail = {0xFB, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), block.end() - 4));
  Owned<IWComboBox> copy(new IWComboBox(nullptr));
  LoadBlock(*copy, block);
  EXPECT_EQ(-5, copy->pdGetDropHeight());
  EXPECT_EQ(IWComboBox::kSimpleCombo, copy->pdGetStyle());
  EXPECT_EQ(block, SaveBlock(*copy));
  // Raises one revision at a time, of the combo box, the list box and the control. Whichever level
  // refuses the block, the error must name the class being loaded, "ComboBox". A new object is
  // used each time, so no round depends on what a failed load left behind.
  for (size_t at : {0, 1, 2}) {
    Bytes newer = block;
    newer[at] = 2;
    Owned<IWComboBox> g(new IWComboBox(nullptr));
    try {
      LoadBlock(*g, newer);
      ADD_FAILURE() << "loaded a newer revision at " << at;
    } catch (const ObjectLoadFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("'ComboBox'")) << e.what();
    }
  }
  // Removes half of the four bytes of DropHeight, so everything before it loads and only the last
  // read runs out of data.
  Bytes cut(block.begin(), block.end() - 2);
  Owned<IWComboBox> g(new IWComboBox(nullptr));
  EXPECT_THROW(LoadBlock(*g, cut), ObjectLoadFailed);
}

TEST(ComboBox, TextUnloadWritesTheListBoxFieldsThenDropHeightAndStyle) {
  IWForm* f = FormWith("ComboUnload", "ComboBox", "C", {});
  ASSERT_NE(nullptr, f);
  f->imShow();
  RunBasic("ComboUnload.C.DropHeight = 12\nComboUnload.C.Style = 2\nComboUnload.C.AddItem \"item\"");
  // TextUnload hands its text back through the argument s and its success as a number; the
  // function joins both with "|" so that one string carries them out.
  BasicOutcome out = BasicRunner::CompileAndRun(
      "Function F() As String\n  Dim s As String\n  Dim r As Integer\n  r = ComboUnload.C.TextUnload(\"  \", "
      "s)\n"
      "  F = r & \"|\" & s\nEnd Function\n",
      "F");
  ASSERT_TRUE(out.ok) << out.error;
  // The result must begin with "-1|", Basic's True. Those three characters are cut off on the next
  // line.
  ASSERT_EQ(0u, out.result.find("-1|")) << out.result;
  std::string text = out.result.substr(3);
  // Each search starts behind the previous find, so the lines must come in this order, though
  // others may stand between them. The last entry gives no value, so only the place of .Style is
  // checked.
  size_t at = 0;
  for (const char* line :
       {"  .Ctrl3d = True\n", "  .Sorted = False\n", "  .DropHeight = 12\n", "  .Style = "}) {
    size_t found = text.find(line, at);
    EXPECT_NE(std::string::npos, found) << line << " in\n" << text;
    if (found != std::string::npos) at = found + 1;
  }
  // The items themselves are not written.
  EXPECT_EQ(std::string::npos, text.find("item")) << text;
  f->imUnload();
}

// Handlers of the combo box C that log every mouse and key event with its arguments;
// KeyPress swallows "x" and turns "a" into "B".
const char kMouseAndKeyLog[] =
    "  Sub C_MouseDown(button As Integer, shift As Integer, x As Single, y As Single)\n"
    "    Events = Events & \"Down:\" & button & \":\" & x & \":\" & y & \",\"\n  End Sub\n"
    "  Sub C_MouseUp(button As Integer, shift As Integer, x As Single, y As Single)\n"
    "    Events = Events & \"Up:\" & button & \":\" & x & \":\" & y & \",\"\n  End Sub\n"
    "  Sub C_MouseMove(button As Integer, shift As Integer, x As Single, y As Single)\n"
    "    Events = Events & \"Move:\" & button & \":\" & x & \":\" & y & \",\"\n  End Sub\n"
    "  Sub C_KeyDown(keyCode As Integer, ByVal shift As Integer)\n"
    "    Events = Events & \"KeyDown:\" & keyCode & \",\"\n  End Sub\n"
    "  Sub C_KeyUp(keyCode As Integer, ByVal shift As Integer)\n"
    "    Events = Events & \"KeyUp:\" & keyCode & \",\"\n  End Sub\n"
    "  Sub C_KeyPress(keyAscii As Integer)\n"
    "    Events = Events & \"KeyPress:\" & keyAscii & \",\"\n"
    "    If keyAscii = 120 Then keyAscii = 0\n"
    "    If keyAscii = 97 Then keyAscii = 66\n  End Sub\n";

// The first direct child of a window class, compared without regard to case, or null if there is
// none. The handle is good only until the combo box is re-created, so look it up again after a
// style change.
HWND ChildOfClass(HWND parent, const char* cls) {
  for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    char name[32] = "";
    GetClassNameA(h, name, sizeof name);
    if (lstrcmpiA(name, cls) == 0) return h;
  }
  return nullptr;
}

// "x:y" of a point of a child window as the combo box's events give it.
std::string InComboUnits(IWComboBox* c, HWND child, int x, int y) {
  POINT p = {x, y};
  // Moves the point from the child's client area to the combo box's, still in pixels; the units
  // are worked out from there.
  MapWindowPoints(child, c->HWindow, &p, 1);
  float ux = 0, uy = 0;
  c->Pixels2Units(TPoint(p.x, p.y), ux, uy);
  // The numbers go through Basic so that they are written the way the handlers write them;
  // to_string alone would give six decimals and never match.
  return RunBasicValue(std::to_string(ux), "Single") + ":" + RunBasicValue(std::to_string(uy), "Single");
}

// Real mouse and key messages posted into the edit part and the simple style's list
// reach the combo box's events, the points in the combo box's coordinates.
TEST(ComboBox, MouseAndKeysOfItsChildWindowsRaiseItsEvents) {
  IWForm* f = FormWith("ComboKids", "ComboBox", "C", {}, kMouseAndKeyLog);
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWComboBox* c = Embedded<IWComboBox>(f, "C");
  ASSERT_NE(nullptr, c->HWindow);
  RunBasic("ComboKids.C.Move 0, 0, 2400, 1800\nComboKids.C.AddItem \"one\"\nComboKids.C.AddItem \"two\"");
  // The aliases expected for each style: the edit part for dropdown, the edit part and the list
  // for simple, none for the dropdown list. Going back to style 0 at the end checks that aliases
  // are made again after a window that had none.
  struct StyleCase {
    long style;
    size_t aliases;
  } styles[] = {{0, 1}, {1, 2}, {2, 0}, {0, 1}};
  for (const StyleCase& sc : styles) {
    SCOPED_TRACE(sc.style);
    RunBasic("ComboKids.C.Style = " + std::to_string(sc.style));
    // One alias per child window of this window, each wrapping its child.
    ASSERT_EQ(sc.aliases, c->ChildAliases().size());
    for (TWindow* a : c->ChildAliases()) {
      ASSERT_NE(nullptr, a->HWindow);
      EXPECT_EQ(c->HWindow, GetParent(a->HWindow));
      // The child's handle must lead back to the alias, since that is how its messages find the
      // object.
      EXPECT_EQ(a, TWindow::GetWindowPtr(a->HWindow));
    }
  }
  // Looked up only after the loop, as every style change there replaced the window and its
  // children.
  HWND edit = ChildOfClass(c->HWindow, "Edit");
  ASSERT_NE(nullptr, edit);
  // The real pointer, wherever an earlier test left it, would add moves of its own when
  // the window system sends one to the window under it.
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  // Handles whatever moves the jump of the pointer caused before the log is cleared.
  AppPump();
  SetFocus(edit);
  ClearLog(f);
  // The buttons: left, right, middle; then a move with the left button down.
  struct Press {
    UINT down, up;
    WPARAM keys;
    int button;
  } presses[] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, 1},
                 {WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, 2},
                 {WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON, 4}};
  for (const Press& p : presses) {
    SCOPED_TRACE(p.button);
    ClearLog(f);
    // Press and release are at different points, so an event that reported the other one's point
    // would be noticed.
    PostMessageA(edit, p.down, p.keys, MAKELPARAM(5, 3));
    PostMessageA(edit, p.up, 0, MAKELPARAM(7, 4));
    AppPump();
    std::string b = std::to_string(p.button);
    EXPECT_EQ("Down:" + b + ":" + InComboUnits(c, edit, 5, 3) + ",Up:" + b + ":" +
                  InComboUnits(c, edit, 7, 4) + ",",
              Events(f));
  }
  // A press takes the mouse capture in the edit part; the releases must have reached it, or the
  // capture would still be held.
  EXPECT_EQ(nullptr, GetCapture());
  ClearLog(f);
  PostMessageA(edit, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(9, 2));
  AppPump();
  EXPECT_EQ("Move:1:" + InComboUnits(c, edit, 9, 2) + ",", Events(f));
  // Keys: "KeyDown" and "KeyUp" with the code; "KeyPress" may swallow or change the
  // character the edit part gets.
  RunBasic("ComboKids.C.Text = \"\"");
  ClearLog(f);
  PostMessageA(edit, WM_KEYDOWN, VK_HOME, 1);  // a key without a character
  // The two top bits of lParam say that the key was down and is now being released.
  PostMessageA(edit, WM_KEYUP, VK_HOME, 0xC0000001);
  // Posted as characters, so no KeyDown goes with them. "z" (122) passes, "x" (120) is set to 0
  // and dropped, and "a" (97) becomes 66, so the edit part ends up with "zB".
  for (char ch : std::string("zxa")) PostMessageA(edit, WM_CHAR, (WPARAM)ch, 1);
  AppPump();
  EXPECT_EQ("KeyDown:36,KeyUp:36,KeyPress:122,KeyPress:120,KeyPress:97,", Events(f));
  EXPECT_EQ("zB", Value("ComboKids.C.Text", "String"));
  // The simple style's list: a press on its first row selects it and is reported in
  // the combo box's coordinates.
  RunBasic("ComboKids.C.Style = 1\nComboKids.C.ListIndex = -1");
  // The list exists as a child window only since the switch to the simple style above.
  HWND list = ChildOfClass(c->HWindow, "ComboLBox");
  ASSERT_NE(nullptr, list);
  ClearLog(f);
  PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 2));
  PostMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(6, 2));
  AppPump();
  std::string at = InComboUnits(c, list, 6, 2);
  EXPECT_EQ("Down:1:" + at + ",Up:1:" + at + ",", Events(f));
  EXPECT_EQ("0", Value("ComboKids.C.ListIndex"));
  f->imUnload();
  // After the unload no alias may still wrap a window: either the list is empty or its first alias
  // has no handle.
  EXPECT_TRUE(c->ChildAliases().empty() || c->ChildAliases().front()->HWindow == nullptr);
}

// Typing into the edit part and pressing a row of the simple style's list, with real
// messages: "Change" reads ListIndex -1 and "Click" reads the new item as Text.
TEST(ComboBox, TypingAndPressingARowRaiseChangeAndClickUnderTheirGuards) {
  IWForm* f =
      FormWith("ComboReal", "ComboBox", "C", {},
               "  Sub C_Change()\n    Events = Events & \"Change:\" & C.ListIndex & \":\" & C.Text & \",\"\n"
               "  End Sub\n"
               "  Sub C_Click()\n    Events = Events & \"Click:\" & C.ListIndex & \":\" & C.Text & \",\"\n"
               "  End Sub\n");
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWComboBox* c = Embedded<IWComboBox>(f, "C");
  RunBasic(
      "ComboReal.C.Move 0, 0, 2400, 1800\nComboReal.C.Style = 1\nComboReal.C.AddItem \"one\"\n"
      "ComboReal.C.AddItem \"two\"\nComboReal.C.ListIndex = 0");
  // Both children are fetched after Style = 1, which re-created the window.
  HWND edit = ChildOfClass(c->HWindow, "Edit"), list = ChildOfClass(c->HWindow, "ComboLBox");
  ASSERT_NE(nullptr, edit);
  ASSERT_NE(nullptr, list);
  SetFocus(edit);
  // Puts the caret behind the three letters of "one", so the typed "x" makes "onex".
  SendMessageA(edit, EM_SETSEL, 3, 3);
  ClearLog(f);
  PostMessageA(edit, WM_CHAR, 'x', 1);
  AppPump();
  // Item 0 was selected before the typing, yet the handler reads -1, together with the text
  // already changed.
  EXPECT_EQ("Change:-1:onex,", Events(f));
  EXPECT_EQ("onex", Value("ComboReal.C.Text", "String"));
  ClearLog(f);
  int row = (int)SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
  ASSERT_GT(row, 0);
  // The middle of the second row: with rows of 16 pixels y is 24, inside 16 to 31, which is item
  // 1.
  PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, row + row / 2));
  PostMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(5, row + row / 2));
  AppPump();
  EXPECT_EQ("Click:1:two,", Events(f));
  EXPECT_EQ("1", Value("ComboReal.C.ListIndex"));
  EXPECT_EQ("two", Value("ComboReal.C.Text", "String"));
  f->imUnload();
}

// ItemData and TopIndex of the combo box reach its own list.
TEST(ComboBox, ItemDataAndTopIndex) {
  IWForm* f = FormWith("ComboData", "ComboBox", "C", {});
  ASSERT_NE(nullptr, f);
  // Without a window there is no list to ask, and both properties answer -1.
  EXPECT_EQ("-1", Value("ComboData.C.ItemData(0)"));
  EXPECT_EQ("-1", Value("ComboData.C.TopIndex"));
  f->imShow();
  IWComboBox* c = Embedded<IWComboBox>(f, "C");
  RunBasic("ComboData.C.Style = 1\nComboData.C.Move 0, 0, 2000, 900");
  // The names run from item100 to item129, all of one length, so text order equals number order.
  // The data runs from -70000 to -41000 in steps of 1000: too large for 16 bits, and never the -1
  // that stands for no such item.
  for (int i = 0; i < 30; ++i)
    RunBasic("ComboData.C.AddItem \"item" + std::to_string(100 + i) + "\"\nComboData.C.SetItemData " +
             std::to_string(i) + ", " + std::to_string(1000 * i - 70000));
  EXPECT_EQ("-70000", Value("ComboData.C.ItemData(0)"));
  EXPECT_EQ("-41000", Value("ComboData.C.ItemData(29)"));
  EXPECT_EQ("-1", Value("ComboData.C.ItemData(30)"));
  // The low 32 bits are taken with their sign, so the comparison holds however the upper half of a
  // 64-bit result was filled. Item 1 holds 1000 - 70000 = -69000.
  EXPECT_EQ((LRESULT)-69000, (LRESULT)(int32_t)SendMessageA(c->HWindow, CB_GETITEMDATA, 1, 0));
  EXPECT_EQ("0", Value("ComboData.C.TopIndex"));

  // Item 12 can be on top only while at most 18 of the 30 rows fit, which is why the control was
  // made low.
  RunBasic("ComboData.C.TopIndex = 12");
  EXPECT_EQ("12", Value("ComboData.C.TopIndex"));
  EXPECT_EQ(12, (int)SendMessageA(ChildOfClass(c->HWindow, "ComboLBox"), LB_GETTOPINDEX, 0, 0));
  RunBasic("ComboData.C.TopIndex = 99");  // no such item: nothing
  EXPECT_EQ("12", Value("ComboData.C.TopIndex"));
  // A sorted re-creation keeps every item's data with its item.
  RunBasic(
      "ComboData.C.SetItemData 0, 5\nComboData.C.InsertItem \"aaa\", 3\nComboData.C.SetItemData 3, 77\n"
      "ComboData.C.Sorted = True");
  // Sorting moves "aaa" from index 3 to 0 with its 77, and "item100" from 0 to 1 with its 5. Data
  // that stayed with the index instead would show here.
  EXPECT_EQ("aaa", Value("ComboData.C.List(0)", "String"));
  EXPECT_EQ("77", Value("ComboData.C.ItemData(0)"));
  EXPECT_EQ("item100", Value("ComboData.C.List(1)", "String"));
  EXPECT_EQ("5", Value("ComboData.C.ItemData(1)"));
  f->imUnload();
}

}  // namespace
