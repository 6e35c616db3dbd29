// "IndentedList" on forms on the X display, driven from Basic: the members, the answers
// without a window, ordered insertion, rows that open and close with "Expand" and
// "Collapsed" (handlers that clear the list included), double clicks and keys as posted
// input, the selection in single and multiple mode, re-creation keeping the rows, bare
// rows added with a raw list-box message, and icons, Underline and FullLine in pixels.
#include <gtest/gtest.h>

#include "controlkit.h"
#include "guiobjects1/iwbitmap.h"
#include "guiobjects2/iwindentedlist.h"
#include "winlib/dib.h"

namespace {

using namespace controlkit;

std::string Value(const std::string& expr, const char* type = "Long") { return RunBasicValue(expr, type); }

// The handlers of list L: "Expand" logs and, unless the row's data is 9, inserts two
// children one level deeper; "Collapsed" logs with the rows left; with data 99 either
// handler clears the list instead. Data 7 logs the object's ListCount (the list itself).
const char kHandlers[] =
    "  Sub L_Expand(ByVal itemIndex as Integer, ByVal itemData as Long, itemObj as Object)\n"
    "    Dim lv As Integer\n"
    "    Events = Events & \"Expand \" & itemIndex & \" \" & itemData & \",\"\n"
    "    If itemData = 7 Then Events = Events & \"obj \" & itemObj.ListCount & \",\"\n"
    "    If itemData = 99 Then\n"
    "      L.Clear\n"
    "    ElseIf itemData <> 9 Then\n"
    "      lv = L.ItemLevel(itemIndex) + 1\n"
    "      L.InsertItem \"c2\", 0, lv, itemIndex + 1\n"
    "      L.InsertItem \"c1\", 0, lv, itemIndex + 1\n"
    "    End If\n"
    "  End Sub\n"
    "  Sub L_Collapsed(ByVal itemIndex as Integer, ByVal itemData as Long, itemObj as Object)\n"
    "    Events = Events & \"Collapsed \" & itemIndex & \" \" & L.ListCount & \",\"\n"
    "    If itemData = 99 Then L.Clear\n"
    "  End Sub\n";

IWForm* ListForm(const std::string& name) {
  Published();
  IWForm* f = MakeForm(name, "  Type L From IndentedList\n  End Type\n" + std::string(kHandlers) +
                            ControlLogging("L", {"Click", "DblClick"}));
  // 200 x 120 pixels: room for a few rows and a wide text column.
  if (IWWindow* l = Embedded<IWWindow>(f, "L"))
    l->imMove(0, 0, 200.0f * IWScreen::TwipsPerPixelX(), 120.0f * IWScreen::TwipsPerPixelY());
  return f;
}

// The rows as "text/level" separated by commas.
std::string Rows(const std::string& list) {
  std::string s;
  long n = std::stol(Value(list + ".ListCount"));
  for (long i = 0; i < n; ++i) {
    std::string at = std::to_string(i);
    s += Value(list + ".ItemString(" + at + ")", "String") + "/" + Value(list + ".ItemLevel(" + at + ")") + ",";
  }
  return s;
}

TEST(IndentedList, IsPublishedUnderControlWithItsMembers) {
  Published();
  InterObjRep* proto = ObjectStore::find("IndentedList");
  ASSERT_NE(nullptr, proto);
  EXPECT_STREQ("Orvanel.IndentedList", proto->progId());
  EXPECT_EQ(ObjectStore::find("Control"), proto->parent());
  for (const char* f :
       {"ExpandOnDblClick", "Font",          "IconBitmap",     "IconHeight",       "IconWidth",      "IndentWidth",
        "ListIndex",        "ListCount",     "SelCount",       "Sorted",           "Underline",      "Text",
        "HighlightStyle",   "MultiSelect",   "AddItem",        "InsertItem",       "RemoveItem",     "ExpandItem",
        "CollapseItem",     "SetItemCanExpand", "ItemCanExpand", "ItemIsExpanded", "SetItemObject",  "ItemObject",
        "SetItemData",      "ItemData",      "SetItemString",  "ItemString",       "SetItemIcon",    "ItemIcon",
        "SetItemLevel",     "ItemLevel",     "SetItemTextStyle", "ItemTextStyle",  "SetItemTextColor",
        "ItemTextColor",    "Clear",         "Reset",          "Selected",         "SetSelected",    "TextUnload"})
    EXPECT_NE(nullptr, proto->findField(f)) << f;
  for (const char* e : {"Expand", "Collapsed", "Click", "DblClick", "GotFocus", "LostFocus", "KeyDown", "KeyUp",
                        "KeyPress"})
    EXPECT_NE(nullptr, proto->findEventDef(e)) << e;
  EnumRep* e = EnumRep::find("IndentedListHighlightStyle");
  ASSERT_NE(nullptr, e);
  int32_t v = -9;
  EXPECT_TRUE(e->valueOf("TextOnly", v));
  EXPECT_EQ(0, v);
  EXPECT_TRUE(e->valueOf("FullLine", v));
  EXPECT_EQ(1, v);
}

TEST(IndentedList, AnswersWithoutAWindow) {
  IWForm* f = ListForm("IlEarly");
  ASSERT_NE(nullptr, f);
  IWIndentedList* l = Embedded<IWIndentedList>(f, "L");
  ASSERT_NE(nullptr, l);
  ASSERT_EQ(nullptr, l->HWindow);
  const std::pair<const char*, const char*> cases[] = {
      {"IlEarly.L.ListCount", "-1"},      {"IlEarly.L.ListIndex", "-1"},       {"IlEarly.L.SelCount", "-1"},
      {"IlEarly.L.AddItem(\"a\", 0)", "-1"}, {"IlEarly.L.InsertItem(\"a\", 0, 0, 0)", "-1"},
      {"IlEarly.L.RemoveItem(0)", "-1"},  {"IlEarly.L.ItemData(0)", "-1"},     {"IlEarly.L.ItemIcon(0)", "-1"},
      {"IlEarly.L.ItemLevel(0)", "-1"},   {"IlEarly.L.ItemTextStyle(0)", "-1"}, {"IlEarly.L.ItemTextColor(0)", "-1"},
      {"IlEarly.L.ItemCanExpand(0)", "0"}, {"IlEarly.L.Selected(0)", "0"},     {"IlEarly.L.IndentWidth", "16"},
      {"IlEarly.L.IconWidth", "0"},       {"IlEarly.L.IconHeight", "0"},       {"IlEarly.L.Sorted", "0"},
      {"IlEarly.L.ExpandOnDblClick", "0"}, {"IlEarly.L.MultiSelect", "0"},    {"IlEarly.L.HighlightStyle", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, Value(c.first)) << c.first;
  EXPECT_EQ("", Value("IlEarly.L.Text", "String"));
  EXPECT_EQ("", Value("IlEarly.L.ItemString(0)", "String"));
  // A negative index is refused with or without a window.
  BasicOutcome out = BasicRunner::RunStatements("IlEarly.L.InsertItem \"a\", 0, 0, -1");
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(32712u, out.errorId) << out.error;
  EXPECT_NE(std::string::npos, out.error.find("index")) << out.error;
  f->imUnload();
}

TEST(IndentedList, SortedInsertionPlacesEqualTextsBeforeTheOldRow) {
  IWForm* f = ListForm("IlSort");
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWIndentedList* l = Embedded<IWIndentedList>(f, "L");
  ASSERT_NE(nullptr, l->HWindow);
  RunBasic("IlSort.L.Sorted = True\nIlSort.L.AddItem \"beta\", 0\nIlSort.L.AddItem \"Alpha\", 0\n"
           "IlSort.L.AddItem \"alpha\", 0");
  EXPECT_EQ("Alpha/0,alpha/0,beta/0,", Rows("IlSort.L"));
  // An equal text goes before the old row: the new one carries data 5.
  EXPECT_EQ("1", Value("IlSort.L.AddItem(\"alpha\", 0)"));
  RunBasic("IlSort.L.SetItemData 1, 5");
  EXPECT_EQ("5", Value("IlSort.L.ItemData(1)"));
  EXPECT_EQ("0", Value("IlSort.L.ItemData(2)"));
  // Deeper rows are passed over; a shallower one ends the search from the start row.
  RunBasic("IlSort.L.Clear\nIlSort.L.AddItem \"a\", 0\nIlSort.L.InsertItem \"x\", 0, 1, 1\n"
           "IlSort.L.AddItem \"b\", 0\nIlSort.L.InsertItem \"m\", 0, 1, 1\nIlSort.L.InsertItem \"z\", 0, 1, 1");
  EXPECT_EQ("a/0,m/1,x/1,z/1,b/0,", Rows("IlSort.L"));
  RunBasic("IlSort.L.AddItem \"ab\", 0");
  EXPECT_EQ("a/0,m/1,x/1,z/1,ab/0,b/0,", Rows("IlSort.L"));
  // Sorted off appends and inserts where asked; the rows stay as they are.
  RunBasic("IlSort.L.Sorted = False\nIlSort.L.AddItem \"0\", 0");
  EXPECT_EQ("a/0,m/1,x/1,z/1,ab/0,b/0,0/0,", Rows("IlSort.L"));
  EXPECT_EQ("0", Value("IlSort.L.InsertItem(\"first\", 0, 0, 0)"));
  EXPECT_EQ("-1", Value("IlSort.L.InsertItem(\"far\", 0, 0, 100)"));
  RunBasic("IlSort.L.Sorted = True");
  EXPECT_EQ("first/0,a/0,m/1,x/1,z/1,ab/0,b/0,0/0,", Rows("IlSort.L"));
  f->imUnload();
}

TEST(IndentedList, RowRecordsReadBackAsSet) {
  IWForm* f = ListForm("IlRec");
  ASSERT_NE(nullptr, f);
  f->imShow();
  RunBasic("IlRec.L.AddItem \"one\", 3\nIlRec.L.AddItem \"two\", 1");
  RunBasic("IlRec.L.SetItemData 0, -123456\nIlRec.L.SetItemIcon 0, 4\nIlRec.L.SetItemLevel 0, 2\n"
           "IlRec.L.SetItemTextStyle 0, 7\nIlRec.L.SetItemTextColor 0, &HFF00\nIlRec.L.SetItemString 0, \"uno\"\n"
           "IlRec.L.SetItemCanExpand 0, 1\nIlRec.L.SetItemObject 0, IlRec.L");
  const std::pair<const char*, const char*> cases[] = {
      {"IlRec.L.ItemData(0)", "-123456"}, {"IlRec.L.ItemIcon(0)", "4"},     {"IlRec.L.ItemLevel(0)", "2"},
      {"IlRec.L.ItemTextStyle(0)", "3"},  {"IlRec.L.ItemTextColor(0)", "65280"}, {"IlRec.L.ItemCanExpand(0)", "-1"},
      {"IlRec.L.ItemObject(0).ListCount", "2"}, {"IlRec.L.ItemIcon(1)", "1"}, {"IlRec.L.ItemData(1)", "0"},
      {"IlRec.L.ItemTextColor(1)", "-1"}, {"IlRec.L.ItemCanExpand(1)", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, Value(c.first)) << c.first;
  EXPECT_EQ("uno", Value("IlRec.L.ItemString(0)", "String"));
  // -1 leaves icon and level as they are.
  RunBasic("IlRec.L.SetItemIcon 0, -1\nIlRec.L.SetItemLevel 0, -1");
  EXPECT_EQ("4", Value("IlRec.L.ItemIcon(0)"));
  EXPECT_EQ("2", Value("IlRec.L.ItemLevel(0)"));
  // Outside the list: the fixed answers, and the setters change nothing.
  for (const char* at : {"-1", "2", "32767", "-32768"}) {
    SCOPED_TRACE(at);
    std::string i(at);
    RunBasic("IlRec.L.SetItemData " + i + ", 1\nIlRec.L.SetItemString " + i + ", \"x\"\nIlRec.L.ExpandItem " + i +
             "\nIlRec.L.CollapseItem " + i);
    EXPECT_EQ("-1", Value("IlRec.L.ItemData(" + i + ")"));
    EXPECT_EQ("-1", Value("IlRec.L.ItemLevel(" + i + ")"));
    EXPECT_EQ("", Value("IlRec.L.ItemString(" + i + ")", "String"));
    EXPECT_EQ("-1", Value("IlRec.L.RemoveItem(" + i + ")"));
  }
  // A text of 100,000 characters is kept whole and drawn.
  IWIndentedList* l = Embedded<IWIndentedList>(f, "L");
  l->imSetItemString(1, std::string(100000, 'w').c_str());
  EXPECT_EQ("100000", Value("Len(IlRec.L.ItemString(1))"));
  RedrawWindow(l->HWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ("2", Value("IlRec.L.ListCount"));
  f->imUnload();
}

TEST(IndentedList, ExpandRaisesOnceForAClosedExpandableRow) {
  IWForm* f = ListForm("IlExp");
  ASSERT_NE(nullptr, f);
  f->imShow();
  RunBasic("IlExp.L.AddItem \"top\", 0\nIlExp.L.AddItem \"next\", 0\nIlExp.L.SetItemData 0, 7\n"
           "IlExp.L.SetItemObject 0, IlExp.L");
  ClearLog(f);
  RunBasic("IlExp.L.ExpandItem 0");  // cannot expand: nothing
  EXPECT_EQ("", Events(f));
  RunBasic("IlExp.L.SetItemCanExpand 0, True\nIlExp.L.ExpandItem 0");
  EXPECT_EQ("Expand 0 7,obj 2,", Events(f));
  EXPECT_EQ("top/0,c1/1,c2/1,next/0,", Rows("IlExp.L"));
  EXPECT_EQ("-1", Value("IlExp.L.ItemIsExpanded(0)"));
  ClearLog(f);
  RunBasic("IlExp.L.ExpandItem 0");  // open already: nothing
  EXPECT_EQ("", Events(f));
  // Collapsing deletes exactly the deeper rows after the row, then raises "Collapsed".
  RunBasic("IlExp.L.SetItemCanExpand 1, True\nIlExp.L.SetItemData 1, 1\nIlExp.L.ExpandItem 1");
  EXPECT_EQ("top/0,c1/1,c1/2,c2/2,c2/1,next/0,", Rows("IlExp.L"));
  ClearLog(f);
  RunBasic("IlExp.L.CollapseItem 0");
  EXPECT_EQ("Collapsed 0 2,", Events(f));
  EXPECT_EQ("top/0,next/0,", Rows("IlExp.L"));
  ClearLog(f);
  RunBasic("IlExp.L.CollapseItem 0");  // closed: nothing
  EXPECT_EQ("", Events(f));
  // SetItemCanExpand(i, 0) on an open row collapses it first.
  RunBasic("IlExp.L.ExpandItem 0");
  ClearLog(f);
  RunBasic("IlExp.L.SetItemCanExpand 0, 0");
  EXPECT_EQ("Collapsed 0 2,", Events(f));
  EXPECT_EQ("0", Value("IlExp.L.ItemCanExpand(0)"));
  // RemoveItem of an open row: "Collapsed", then the row goes; the rows left.
  RunBasic("IlExp.L.SetItemCanExpand 0, 1\nIlExp.L.ExpandItem 0");
  ClearLog(f);
  EXPECT_EQ("1", Value("IlExp.L.RemoveItem(0)"));
  EXPECT_EQ("Collapsed 0 2,", Events(f));
  EXPECT_EQ("next/0,", Rows("IlExp.L"));
  f->imUnload();
}

// Handlers that clear the list: nothing else is deleted, nothing freed is read.
TEST(IndentedList, HandlersThatClearTheListStopTheOperation) {
  IWForm* f = ListForm("IlClr");
  ASSERT_NE(nullptr, f);
  f->imShow();
  auto fill = [] {
    RunBasic("IlClr.L.Clear\nIlClr.L.AddItem \"a\", 0\nIlClr.L.AddItem \"b\", 0\nIlClr.L.SetItemCanExpand 0, 1\n"
             "IlClr.L.ExpandItem 0\nIlClr.L.SetItemData 0, 99");
  };
  fill();
  EXPECT_EQ("a/0,c1/1,c2/1,b/0,", Rows("IlClr.L"));
  EXPECT_EQ("0", Value("IlClr.L.RemoveItem(0)"));
  EXPECT_EQ("", Rows("IlClr.L"));
  fill();
  RunBasic("IlClr.L.SetItemCanExpand 0, 0");
  EXPECT_EQ("", Rows("IlClr.L"));
  fill();
  RunBasic("IlClr.L.CollapseItem 0");
  EXPECT_EQ("", Rows("IlClr.L"));
  // "Expand" that clears.
  RunBasic("IlClr.L.AddItem \"a\", 0\nIlClr.L.SetItemCanExpand 0, 1\nIlClr.L.SetItemData 0, 99\nIlClr.L.ExpandItem 0");
  EXPECT_EQ("", Rows("IlClr.L"));
  f->imUnload();
}

// Posted double clicks: with ExpandOnDblClick the row toggles, then "DblClick"; without
// it only "DblClick". Enter acts as a double click; '+' and '-' open and close.
TEST(IndentedList, DoubleClicksAndKeysToggleRows) {
  IWForm* f = ListForm("IlDbl");
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWIndentedList* l = Embedded<IWIndentedList>(f, "L");
  ASSERT_NE(nullptr, l->HWindow);
  RunBasic("IlDbl.L.AddItem \"a\", 0\nIlDbl.L.AddItem \"b\", 0\nIlDbl.L.SetItemCanExpand 0, 1");
  const int h = l->GetItemHeight();
  ASSERT_GT(h, 0);
  const LPARAM at = MAKELPARAM(60, h / 2);  // on the text of row 0
  auto doubleClick = [&] {
    PostMessageA(l->HWindow, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(l->HWindow, WM_LBUTTONUP, 0, at);
    PostMessageA(l->HWindow, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageA(l->HWindow, WM_LBUTTONUP, 0, at);
    AppPump();
  };
  ClearLog(f);
  doubleClick();
  EXPECT_EQ("Click,DblClick,", Events(f));
  EXPECT_EQ("a/0,b/0,", Rows("IlDbl.L"));
  RunBasic("IlDbl.L.ExpandOnDblClick = True");
  ClearLog(f);
  doubleClick();
  // The press on the selected row notifies a selection again: "Click" first.
  EXPECT_EQ("Click,Expand 0 0,DblClick,", Events(f));
  EXPECT_EQ("a/0,c1/1,c2/1,b/0,", Rows("IlDbl.L"));
  ClearLog(f);
  doubleClick();
  EXPECT_EQ("Click,Collapsed 0 2,DblClick,", Events(f));
  EXPECT_EQ("a/0,b/0,", Rows("IlDbl.L"));
  // Keys on the focused list: '+' opens, '-' closes, Enter acts.
  SetFocus(l->HWindow);
  RunBasic("IlDbl.L.ListIndex = 0");
  ClearLog(f);
  PostMessageA(l->HWindow, WM_CHAR, '+', 1);
  AppPump();
  EXPECT_EQ("Expand 0 0,", Events(f));
  ClearLog(f);
  PostMessageA(l->HWindow, WM_CHAR, '-', 1);
  AppPump();
  EXPECT_EQ("Collapsed 0 2,", Events(f));
  ClearLog(f);
  PostMessageA(l->HWindow, WM_KEYDOWN, VK_RETURN, 1);
  AppPump();
  EXPECT_NE(std::string::npos, Events(f).find("Expand 0 0,DblClick,")) << Events(f);
  f->imUnload();
}

TEST(IndentedList, SingleAndMultipleSelection) {
  IWForm* f = ListForm("IlSel");
  ASSERT_NE(nullptr, f);
  f->imShow();
  RunBasic("IlSel.L.AddItem \"a\", 0\nIlSel.L.AddItem \"b\", 0\nIlSel.L.AddItem \"c\", 0");
  struct Step {
    const char* basic;
    const char* index;
    const char* text;
    const char* selCount;
    const char* log;
  } steps[] = {
      {"L.ListIndex = 1", "1", "b", "1", "Click,"},
      {"L.ListIndex = 1", "1", "b", "1", ""},
      {"L.SetSelected 2, False", "1", "b", "1", ""},  // not the selected row: nothing
      {"L.SetSelected 1, False", "-1", "", "0", ""},
      {"L.SetSelected 2, True", "2", "c", "1", "Click,"},
      {"L.ListIndex = 9", "2", "c", "1", ""},  // no such row: nothing changes
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.basic);
    ClearLog(f);
    RunBasic(std::string("IlSel.") + s.basic);
    EXPECT_EQ(s.index, Value("IlSel.L.ListIndex"));
    EXPECT_EQ(s.text, Value("IlSel.L.Text", "String"));
    EXPECT_EQ(s.selCount, Value("IlSel.L.SelCount"));
    EXPECT_EQ(s.log, Events(f));
  }
  IWIndentedList* l = Embedded<IWIndentedList>(f, "L");
  for (long option : {1L, 2L}) {
    SCOPED_TRACE(option);
    RunBasic("IlSel.L.MultiSelect = 0\nIlSel.L.MultiSelect = " + std::to_string(option));
    EXPECT_EQ(std::to_string(option), Value("IlSel.L.MultiSelect"));
    EXPECT_EQ(option == 1 ? (uint32_t)LBS_MULTIPLESEL : (uint32_t)LBS_EXTENDEDSEL,
              StyleOf(l) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
    RunBasic("IlSel.L.SetSelected 0, True\nIlSel.L.SetSelected 2, True\nIlSel.L.SetSelected 1, False");
    EXPECT_EQ("2", Value("IlSel.L.SelCount"));
    EXPECT_EQ("-1", Value("IlSel.L.Selected(0)"));
    EXPECT_EQ("0", Value("IlSel.L.Selected(1)"));
    RunBasic("IlSel.L.ListIndex = 1");
    EXPECT_EQ("1", Value("IlSel.L.ListIndex"));  // the caret
    EXPECT_EQ("2", Value("IlSel.L.SelCount"));
    RunBasic("IlSel.L.SetSelected 0, False\nIlSel.L.SetSelected 2, False");
  }
  f->imUnload();
}

// MultiSelect and Font make a new window: the rows come back with their records and the
// selection, and "Setup" is not raised again.
TEST(IndentedList, ReCreationKeepsTheRowsAndTheSelection) {
  IWForm* f = ListForm("IlRe");
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWIndentedList* l = Embedded<IWIndentedList>(f, "L");
  RunBasic("IlRe.L.AddItem \"a\", 2\nIlRe.L.InsertItem \"b\", 1, 1, 1\nIlRe.L.AddItem \"c\", 0\n"
           "IlRe.L.SetItemData 1, 42\nIlRe.L.SetItemCanExpand 0, 1\nIlRe.L.SetItemTextColor 2, 255\n"
           "IlRe.L.ListIndex = 1");
  HWND before = l->HWindow;
  RunBasic("IlRe.L.MultiSelect = 2");
  EXPECT_NE(before, l->HWindow);
  EXPECT_EQ("a/0,b/1,c/0,", Rows("IlRe.L"));
  EXPECT_EQ("42", Value("IlRe.L.ItemData(1)"));
  EXPECT_EQ("-1", Value("IlRe.L.Selected(1)"));
  EXPECT_EQ("1", Value("IlRe.L.SelCount"));
  RunBasic("IlRe.L.SetSelected 2, True");
  before = l->HWindow;
  ASSERT_TRUE(ReadObjects("Type IlReFont From Font\nEnd Type\n"));
  RunBasic("IlReFont.Size = 14\nIlRe.L.Font = IlReFont");
  EXPECT_NE(before, l->HWindow);
  EXPECT_EQ("a/0,b/1,c/0,", Rows("IlRe.L"));
  EXPECT_EQ("2", Value("IlRe.L.SelCount"));
  EXPECT_EQ("-1", Value("IlRe.L.Selected(2)"));
  EXPECT_EQ("255", Value("IlRe.L.ItemTextColor(2)"));
  EXPECT_EQ("-1", Value("IlRe.L.ItemCanExpand(0)"));
  RunBasic("IlRe.L.MultiSelect = 0");
  EXPECT_EQ("a/0,b/1,c/0,", Rows("IlRe.L"));
  // A value that is no font is ignored: the same window stays.
  before = l->HWindow;
  RunBasic("IlRe.L.Font = IlRe.L");
  EXPECT_EQ(before, l->HWindow);
  f->imUnload();
}

// A row added with a raw list-box message has no record: it counts as absent.
TEST(IndentedList, RowsWithoutARecordAreAbsent) {
  IWForm* f = ListForm("IlRaw");
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWIndentedList* l = Embedded<IWIndentedList>(f, "L");
  RunBasic("IlRaw.L.AddItem \"a\", 0\nIlRaw.L.SetItemCanExpand 0, 1");
  BasicOutcome out = BasicRunner::CompileAndRun(
      "Declare Function SendMessageA Lib \"user32\" (ByVal h As Long, ByVal m As Long, ByVal w As Long, "
      "ByVal l As Long) As Long\n"
      "Function F() As Long\n  F = SendMessageA(IlRaw.L.hWnd, &H180, 0, 0)\nEnd Function\n",
      "F");
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ("1", out.result);
  SendMessageA(l->HWindow, LB_ADDSTRING, 0, (LPARAM)12345);  // a value that is no record
  EXPECT_EQ("3", Value("IlRaw.L.ListCount"));
  for (const char* at : {"1", "2"}) {
    std::string i(at);
    EXPECT_EQ("", Value("IlRaw.L.ItemString(" + i + ")", "String"));
    EXPECT_EQ("-1", Value("IlRaw.L.ItemData(" + i + ")"));
    EXPECT_EQ("-1", Value("IlRaw.L.ItemLevel(" + i + ")"));
  }
  ClearLog(f);
  RunBasic("IlRaw.L.ExpandItem 0\nIlRaw.L.ExpandItem 3\nIlRaw.L.ListIndex = 3");
  EXPECT_EQ("Expand 0 0,Click,", Events(f));
  EXPECT_EQ("a/0,c1/1,c2/1,/-1,/-1,", Rows("IlRaw.L"));
  EXPECT_EQ("", Value("IlRaw.L.Text", "String"));
  RedrawWindow(l->HWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // The children went in after row 0; collapsing row 0 deletes them, not the bare rows.
  RunBasic("IlRaw.L.CollapseItem 0");
  EXPECT_EQ("3", Value("IlRaw.L.ListCount"));
  RunBasic("IlRaw.L.MultiSelect = 1");
  EXPECT_EQ("3", Value("IlRaw.L.ListCount"));
  EXPECT_EQ("a", Value("IlRaw.L.ItemString(0)", "String"));
  EXPECT_EQ("2", Value("IlRaw.L.RemoveItem(1)"));
  RunBasic("IlRaw.L.Clear");
  EXPECT_EQ("0", Value("IlRaw.L.ListCount"));
  EXPECT_EQ(0u, l->RecordCount());
  f->imUnload();
}

// Every record goes with its row: a raw deletion, the window's end, a re-creation.
TEST(IndentedList, RecordsAreFreedWithTheirRows) {
  IWForm* f = ListForm("IlFree");
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWIndentedList* l = Embedded<IWIndentedList>(f, "L");
  RunBasic("IlFree.L.AddItem \"a\", 0\nIlFree.L.AddItem \"b\", 0\nIlFree.L.AddItem \"c\", 0");
  EXPECT_EQ(3u, l->RecordCount());
  SendMessageA(l->HWindow, LB_DELETESTRING, 1, 0);  // the list's own notice frees the record
  EXPECT_EQ(2u, l->RecordCount());
  EXPECT_EQ("a/0,c/0,", Rows("IlFree.L"));
  RunBasic("IlFree.L.MultiSelect = 1");
  EXPECT_EQ(2u, l->RecordCount());
  EXPECT_EQ("a/0,c/0,", Rows("IlFree.L"));
  f->imUnload();
  EXPECT_EQ(nullptr, l->HWindow);
  EXPECT_EQ(0u, l->RecordCount());
}

// ---- pixels ----

const COLORREF kKey = RGB(255, 0, 255);

// An 8-bit strip of two 8 x 8 icons: a key-coloured frame of one pixel around red (icon
// 0) or blue (icon 1).
HGLOBAL IconStrip() {
  const int w = 16, h = 8, stride = 16;
  const size_t header = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, header + size_t(stride) * h);
  auto* base = static_cast<uint8_t*>(GlobalLock(g));
  BITMAPINFOHEADER hdr = {sizeof hdr, w, h, 1, 8, BI_RGB, 0, 0, 0, 3, 0};
  memcpy(base, &hdr, sizeof hdr);
  RGBQUAD* table = reinterpret_cast<RGBQUAD*>(base + sizeof hdr);
  table[0] = {255, 0, 255, 0};  // key (blue, green, red)
  table[1] = {0, 0, 255, 0};    // red
  table[2] = {255, 0, 0, 0};    // blue
  // Header and table of 3 entries, then the bits: the table holds 3 colours only.
  uint8_t* bits = base + sizeof hdr + 3 * sizeof(RGBQUAD);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int cx = x % 8;
      bool frame = cx == 0 || cx == 7 || y == 0 || y == 7;
      bits[y * stride + x] = frame ? 0 : (x < 8 ? 1 : 2);
    }
  GlobalUnlock(g);
  return g;
}

// The list's client area as the list paints it into a memory bitmap (the list box's
// own painting, through the owner-draw messages to the form).
struct Snapshot {
  explicit Snapshot(HWND list) {
    GetClientRect(list, &r);
    HDC screen = GetDC(nullptr);
    mem = CreateCompatibleDC(screen);
    bmp = CreateCompatibleBitmap(screen, r.right, r.bottom);
    ReleaseDC(nullptr, screen);
    old = SelectObject(mem, bmp);
    RECT all = r;
    FillRect(mem, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    SendMessageA(list, WM_PRINTCLIENT, (WPARAM)mem, PRF_CLIENT);
  }
  ~Snapshot() {
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
  }
  COLORREF at(int x, int y) const { return GetPixel(mem, x, y); }
  // Whether any pixel of row y's band (x from x0 to x1) has colour c.
  bool Has(int x0, int x1, int y, COLORREF c) const {
    for (int x = x0; x < x1; ++x)
      if (at(x, y) == c) return true;
    return false;
  }
  RECT r;
  HDC mem;
  HBITMAP bmp;
  HGDIOBJ old;
};

TEST(IndentedList, IconsAreCutFromTheBitmapAndDrawnThroughTheirMask) {
  IWForm* f = ListForm("IlIcon");
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWIndentedList* l = Embedded<IWIndentedList>(f, "L");
  const std::string name = "IlIcons";
  ASSERT_TRUE(ReadObjects("Type IlIcons From Bitmap\nEnd Type\n"));
  IWBitmap* b = IWBitmap::Native(ObjectStore::find("IlIcons"));
  ASSERT_NE(nullptr, b);
  b->bitmap().CreateFromDib(new TDib(IconStrip(), AutoDelete), 1);
  RunBasic("IlIcon.L.AddItem \"red\", 0\nIlIcon.L.AddItem \"blue\", 1\nIlIcon.L.AddItem \"none\", 2\n"
           "IlIcon.L.SetItemLevel 1, 1\nIlIcon.L.IconWidth = 8\nIlIcon.L.IconHeight = 8\n"
           "IlIcon.L.IconBitmap = " + name);
  // Not a Bitmap: ignored.
  RunBasic("IlIcon.L.IconBitmap = IlIcon.L");
  EXPECT_EQ(b->storeObj(), l->pdGetIconBitmap());
  RunBasic("IlIcon.L.ListIndex = -1");
  const int h = l->GetItemHeight();
  ASSERT_GE(h, 10);
  {
    Snapshot s(l->HWindow);
    // Row 0 at level 0: the icon column starts at x 0 (no margin); the cell is centred
    // in the column of 8 pixels: its inside is red, its frame the row's background.
    const int y0 = h / 2, y1 = h + h / 2;
    EXPECT_TRUE(s.Has(0, 8, y0, kRed));
    EXPECT_FALSE(s.Has(0, 40, y0, kKey));
    EXPECT_FALSE(s.Has(0, 40, y0, kBlue));
    // Row 1 one level deeper: blue from x 16 on, nothing blue before.
    EXPECT_TRUE(s.Has(16, 24, y1, kBlue));
    EXPECT_FALSE(s.Has(0, 16, y1, kBlue));
    EXPECT_FALSE(s.Has(0, 40, y1, kKey));
    // Row 2's icon lies past the strip: no icon colour at all.
    const int y2 = 2 * h + h / 2;
    EXPECT_FALSE(s.Has(0, 8, y2, kRed));
    EXPECT_FALSE(s.Has(0, 8, y2, kBlue));
    EXPECT_FALSE(s.Has(0, 8, y2, kKey));
  }
  // Sizes of 0 or larger than the strip draw no icon.
  for (const char* set : {"IlIcon.L.IconWidth = 0", "IlIcon.L.IconWidth = 8\nIlIcon.L.IconHeight = 9",
                          "IlIcon.L.IconHeight = 8\nIlIcon.L.IconWidth = 17"}) {
    SCOPED_TRACE(set);
    RunBasic(set);
    Snapshot s(l->HWindow);
    EXPECT_FALSE(s.Has(0, 24, h / 2, kRed));
  }
  RunBasic("IlIcon.L.IconWidth = 8\nIlIcon.L.IconHeight = 8\nIlIcon.L.IconBitmap = Nothing");
  {
    Snapshot s(l->HWindow);
    EXPECT_FALSE(s.Has(0, 8, h / 2, kRed));
  }
  RunBasic("IlIcon.L.IconBitmap = " + name + "\nIlIcon.L.Reset");
  {
    Snapshot s(l->HWindow);
    EXPECT_TRUE(s.Has(0, 8, h / 2, kRed));
  }
  f->imUnload();
}

TEST(IndentedList, UnderlineAndFullLineShowInTheSelectedRow) {
  IWForm* f = ListForm("IlLook");
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWIndentedList* l = Embedded<IWIndentedList>(f, "L");
  RunBasic("IlLook.L.AddItem \"a\", 0\nIlLook.L.AddItem \"b\", 0\nIlLook.L.ListIndex = 0");
  const int h = l->GetItemHeight();
  RECT r;
  GetClientRect(l->HWindow, &r);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), grey = RGB(0x80, 0x80, 0x80);
  const int farRight = r.right - 3;
  {
    Snapshot s(l->HWindow);
    EXPECT_NE(highlight, s.at(farRight, h / 2));  // text only: the highlight ends with it
    EXPECT_NE(grey, s.at(farRight, h - 1));
  }
  RunBasic("IlLook.L.HighlightStyle = 1\nIlLook.L.Underline = True");
  EXPECT_EQ("1", Value("IlLook.L.HighlightStyle"));
  EXPECT_EQ("-1", Value("IlLook.L.Underline"));
  {
    Snapshot s(l->HWindow);
    EXPECT_EQ(highlight, s.at(farRight, h / 2));  // the whole line
    EXPECT_EQ(highlight, s.at(1, h / 2));
    EXPECT_EQ(grey, s.at(farRight, h - 1));       // the line under each row
    EXPECT_EQ(grey, s.at(farRight, 2 * h - 1));
    EXPECT_NE(highlight, s.at(farRight, h + h / 2));
  }
  f->imUnload();
}

}  // namespace
