// "ListBox" on forms on the X display: the fixed answers before the window exists, the
// list operations in sorted and unsorted lists, the selection and its "Click", the
// multi-select caret, the style properties and the window they re-create, blocks that
// carry no items, the text unload.
#include <gtest/gtest.h>

#include "controlkit.h"
#include "guiobjects2/iwlistbox.h"
#include "store/field.h"

namespace {

using namespace controlkit;

// Exercises the list box control from Basic: expressions and statements run as program text
// against named forms, and their answers come back as text to be compared. Many results are then
// cross-checked in C++ against the object, its window's styles, direct messages and the form's
// event log. Before imShow the object has no window and answers from the list it keeps; afterwards
// the window exists, and a new value for Sorted replaces it, so handles have to be read from
// HWindow again. Steps within a test build on the state the earlier ones left, so their order
// matters.
std::string Value(const std::string& expr, const char* type = "Long") { return RunBasicValue(expr, type); }

TEST(ListBox, IsPublishedUnderControlWithItsMembers) {
  Published();
  InterObjRep* proto = ObjectStore::find("ListBox");
  ASSERT_NE(nullptr, proto);
  EXPECT_STREQ("Orvanel.ListBox", proto->progId());
  EXPECT_EQ(ObjectStore::find("Control"), proto->parent());
  for (const char* f :
       {"Ctrl3d",     "ItemHeight", "ListCount", "ListIndex",   "Sorted",     "AddItem",     "Clear",
        "FindString", "InsertItem", "ItemIndex", "List",        "RemoveItem", "TextUnload",  "MultiSelect",
        "Text",       "SelCount",   "Selected",  "SetSelected", "ItemData",   "SetItemData", "TopIndex"})
    EXPECT_NE(nullptr, proto->findField(f)) << f;
  for (const char* e : {"Click", "DblClick", "GotFocus", "LostFocus", "KeyDown", "KeyUp", "KeyPress"})
    EXPECT_NE(nullptr, proto->findEventDef(e)) << e;
  EnumRep* e = EnumRep::find("MultiSelectOptions");
  ASSERT_NE(nullptr, e);
  // Starts at a value that none of the options has, so a lookup that reports success without
  // writing v fails the comparison below.
  int32_t v = -9;
  // The make_pair in front fixes the element type of the list; the bare braces after it convert to
  // that type and could not be deduced by themselves.
  for (auto c : {std::make_pair("None", 0), {"Standard", 1}, {"Extended", 2}}) {
    EXPECT_TRUE(e->valueOf(c.first, v)) << c.first;
    EXPECT_EQ(c.second, v) << c.first;
  }
}

// Before the form shows, no window: the list kept in the object answers (a new one is
// empty), and what was set is the window's once it is made, without "Click".
TEST(ListBox, KeepsWhatIsSetBeforeItsWindowExists) {
  IWForm* f = FormWith("ListEarly", "ListBox", "L", {"Click"});
  ASSERT_NE(nullptr, f);
  IWListBox* l = Embedded<IWListBox>(f, "L");
  ASSERT_NE(nullptr, l);
  // Precondition of the first half: a window here would mean that the calls below test the
  // window's list and not the one kept in the object.
  ASSERT_EQ(nullptr, l->HWindow);
  // Run from top to bottom, and the last rows change the list. The reads come first, while it is
  // empty; then AddItem makes "a", InsertItem at 0 makes "b,a", and the insert at 5 is refused,
  // which leaves the count at 2.
  const std::pair<const char*, const char*> cases[] = {
      {"ListEarly.L.Ctrl3d", "-1"},
      {"ListEarly.L.ListCount", "0"},
      {"ListEarly.L.ListIndex", "-1"},
      {"ListEarly.L.SelCount", "0"},
      {"ListEarly.L.RemoveItem(0)", "-1"},
      {"ListEarly.L.ItemIndex(\"a\")", "-1"},
      {"ListEarly.L.FindString(\"a\", -1)", "-1"},
      {"ListEarly.L.Selected(0)", "0"},
      {"ListEarly.L.ItemData(0)", "-1"},
      {"ListEarly.L.TopIndex", "-1"},
      {"ListEarly.L.Sorted", "0"},
      {"ListEarly.L.MultiSelect", "0"},
      {"ListEarly.L.AddItem(\"a\")", "0"},
      {"ListEarly.L.InsertItem(\"b\", 0)", "0"},
      {"ListEarly.L.InsertItem(\"c\", 5)", "-1"},  // beyond the end
      {"ListEarly.L.ListCount", "2"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, Value(c.first)) << c.first;
  EXPECT_EQ("", Value("ListEarly.L.Text", "String"));
  // "a" was added at index 0 and pushed to 1 by the insert of "b" in front of it.
  EXPECT_EQ("a", Value("ListEarly.L.List(1)", "String"));
  // The height of a row is 0 as long as there is no window; the same read after imShow must differ
  // from 0.
  EXPECT_EQ("0", Value("ListEarly.L.ItemHeight", "Single"));
  // Clear has to drop "b", "a" and the selection set just before it, so that "x" is the one item
  // the window receives later, at index 0 and selected.
  RunBasic(
      "ListEarly.L.ListIndex = 1\nListEarly.L.SetItemData 0, 5\nListEarly.L.TopIndex = 0\n"
      "ListEarly.L.Clear\nListEarly.L.AddItem \"x\"\nListEarly.L.SetSelected 0, True");
  EXPECT_EQ("x", Value("ListEarly.L.Text", "String"));
  // Both ListIndex and SetSelected moved the selection above, yet without a window neither may log
  // a "Click".
  EXPECT_EQ("", Events(f));
  f->imShow();
  ASSERT_NE(nullptr, l->HWindow);
  EXPECT_EQ("1", Value("ListEarly.L.ListCount"));
  EXPECT_EQ("1", Value("ListEarly.L.SelCount"));
  EXPECT_EQ("x", Value("ListEarly.L.Text", "String"));
  EXPECT_NE("0", Value("ListEarly.L.ItemHeight", "Single"));
  EXPECT_EQ(std::string::npos, Events(f).find("Click,")) << Events(f);
  f->imUnload();
}

// The list's contents after each step, in an unsorted and in a sorted list.
TEST(ListBox, AddRemoveInsertAndClearInSortedAndUnsortedLists) {
  IWForm* f = FormWith("ListOps", "ListBox", "L", {});
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWListBox* l = Embedded<IWListBox>(f, "L");
  ASSERT_NE(nullptr, l->HWindow);
  // Reads the contents back through Basic, with a comma after each item, so an empty list gives ""
  // and "kiwi,fig" cannot be confused with a single longer item.
  auto items = [&] {
    std::string s;
    long n = std::stol(Value("ListOps.L.ListCount"));
    for (long i = 0; i < n; ++i) s += Value("ListOps.L.List(" + std::to_string(i) + ")", "String") + ",";
    return s;
  };
  struct Step {
    // Written without the form's name, which the loop puts in front.
    const char* expr;  // a Long-valued expression run for its effect
    // An empty text means that the answer is not compared at this step; the contents still are.
    const char* result;
    // The contents after this step and the ones before it, as the steps add up. RemoveItem(1)
    // turns "kiwi,pear,apple,fig," into "kiwi,apple,fig," and answers 3, the number of items left.
    const char* unsorted;
    // InsertItem keeps to the index it is given even here, so "kiwi" stays in front of "apple";
    // AddItem is what looks for the sorted place.
    const char* sorted;
  };
  // The results given are those of the unsorted list; sorted adds answer their place.
  const Step steps[] = {
      {"L.AddItem(\"pear\")", "0", "pear,", "pear,"},
      {"L.AddItem(\"apple\")", "1", "pear,apple,", "apple,pear,"},
      {"L.AddItem(\"fig\")", "2", "pear,apple,fig,", "apple,fig,pear,"},
      {"L.InsertItem(\"kiwi\", 0)", "0", "kiwi,pear,apple,fig,", "kiwi,apple,fig,pear,"},
      {"L.ItemIndex(\"fig\")", "", "kiwi,pear,apple,fig,", "kiwi,apple,fig,pear,"},
      {"L.FindString(\"pe\", -1)", "", "kiwi,pear,apple,fig,", "kiwi,apple,fig,pear,"},
      {"L.RemoveItem(1)", "3", "kiwi,apple,fig,", "kiwi,fig,pear,"},
      {"L.RemoveItem(7)", "-1", "kiwi,apple,fig,", "kiwi,fig,pear,"},
      {"L.RemoveItem(-1)", "-1", "kiwi,apple,fig,", "kiwi,fig,pear,"},
  };
  for (bool sorted : {false, true}) {
    SCOPED_TRACE(sorted ? "sorted" : "unsorted");
    // Clear comes after Sorted because the second pass inherits the items of the first, and a
    // change of Sorted keeps them.
    RunBasic(std::string("ListOps.L.Sorted = ") + (sorted ? "True" : "False") + "\nListOps.L.Clear");
    EXPECT_EQ(sorted ? -1 : 0, l->pdGetSorted());
    EXPECT_EQ("", items());
    for (const Step& s : steps) {
      SCOPED_TRACE(s.expr);
      // Evaluated in both passes, whether or not the answer is compared, because evaluating the
      // expression is what changes the list.
      std::string got = Value(std::string("ListOps.") + s.expr);
      // The sorted pass skips the comparison since the places differ: "apple" answers 1 when
      // appended after "pear", but goes to 0 in sorted order.
      if (!sorted && *s.result) {
        EXPECT_EQ(s.result, got);
      }
      EXPECT_EQ(sorted ? s.sorted : s.unsorted, items());
    }
    std::string list = sorted ? "kiwi,fig,pear," : "kiwi,apple,fig,";
    // Turns the text offset of "fig" into its index. In "kiwi,fig,pear," it begins at offset 5,
    // right after one item, so the index is 1; in "kiwi,apple,fig," it begins at 11, so the index
    // is 2.
    EXPECT_EQ(std::to_string(list.find("fig") == 5 ? 1 : 2), Value("ListOps.L.ItemIndex(\"fig\")"));
    EXPECT_EQ("-1", Value("ListOps.L.ItemIndex(\"fi\")"));  // exact only
    // FindString accepts a prefix where ItemIndex does not, and a start of -1 searches from the
    // top of the list.
    EXPECT_EQ(Value("ListOps.L.ItemIndex(\"fig\")"), Value("ListOps.L.FindString(\"fi\", -1)"));
    // Outside the list: empty texts, no reads past it.
    for (const char* at : {"-1", "3", "32767", "-32768"})
      EXPECT_EQ("", Value(std::string("ListOps.L.List(") + at + ")", "String")) << at;
  }
  RunBasic("ListOps.L.Clear");
  EXPECT_EQ("0", Value("ListOps.L.ListCount"));
  f->imUnload();
}

TEST(ListBox, ClickOnlyWhenTheSelectionMovesToAnItem) {
  IWForm* f = FormWith("ListClick", "ListBox", "L", {"Click"});
  ASSERT_NE(nullptr, f);
  f->imShow();
  RunBasic("ListClick.L.AddItem \"a\"\nListClick.L.AddItem \"b\"\nListClick.L.AddItem \"c\"");
  ClearLog(f);
  struct Step {
    // Each statement starts from the selection left by the one before: the second "ListIndex = 1"
    // is silent just because the first already selected that item.
    const char* basic;
    const char* index;
    const char* text;
    const char* selCount;
    const char* log;
  } steps[] = {
      {"L.ListIndex = 1", "1", "b", "1", "Click,"},
      {"L.ListIndex = 1", "1", "b", "1", ""},   // the same item: none
      {"L.ListIndex = -1", "-1", "", "0", ""},  // nothing selected: none
      {"L.ListIndex = 7", "-1", "", "0", ""},   // no such item
      {"L.SetSelected 2, True", "2", "c", "1", "Click,"},
      {"L.SetSelected 1, False", "2", "c", "1", ""},  // not the selection: nothing
      {"L.SetSelected 2, False", "-1", "", "0", ""},
      {"L.ListIndex = 0", "0", "a", "1", "Click,"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.basic);
    // Emptied per step, so the log compared below holds the events of this one statement.
    ClearLog(f);
    RunBasic(std::string("ListClick.") + s.basic);
    EXPECT_EQ(s.index, Value("ListClick.L.ListIndex"));
    EXPECT_EQ(s.text, Value("ListClick.L.Text", "String"));
    EXPECT_EQ(s.selCount, Value("ListClick.L.SelCount"));
    EXPECT_EQ(s.log, Events(f));
  }
  // Basic's True reads as -1 in a Long. The last step left item 0 selected.
  EXPECT_EQ("-1", Value("ListClick.L.Selected(0)"));
  EXPECT_EQ("0", Value("ListClick.L.Selected(1)"));
  // The list's own notification of a changed selection raises "Click".
  IWListBox* l = Embedded<IWListBox>(f, "L");
  ClearLog(f);
  // Imitates what a list box sends its parent when the user picks an item: the control's id in the
  // low word, the notification code in the high word. The selection itself does not change here,
  // so the event has to come from the notification alone.
  SendMessageA(GetParent(l->HWindow), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(l->HWindow), LBN_SELCHANGE),
               (LPARAM)l->HWindow);
  EXPECT_EQ("Click,", Events(f));
  f->imUnload();
}

TEST(ListBox, MultiSelectListsSelectManyAndListIndexIsTheCaret) {
  IWForm* f = FormWith("ListMulti", "ListBox", "L", {"Click"});
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWListBox* l = Embedded<IWListBox>(f, "L");
  for (long option : {1L, 2L}) {
    SCOPED_TRACE(option);
    // MultiSelect is set before Clear because changing it keeps the items; without the Clear the
    // second pass would begin with the four items of the first.
    RunBasic("ListMulti.L.MultiSelect = " + std::to_string(option) +
             "\nListMulti.L.Clear\nListMulti.L.AddItem \"a\"\nListMulti.L.AddItem \"b\"\n"
             "ListMulti.L.AddItem \"c\"\nListMulti.L.AddItem \"d\"");
    EXPECT_EQ(std::to_string(option), Value("ListMulti.L.MultiSelect"));
    // Masks both style bits and compares the whole result, so a window carrying the two at once
    // fails as well as one carrying the wrong one.
    EXPECT_EQ(option == 1 ? (uint32_t)LBS_MULTIPLESEL : (uint32_t)LBS_EXTENDEDSEL,
              StyleOf(l) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
    EXPECT_EQ("0", Value("ListMulti.L.SelCount"));
    // In a single-selection list the second call would take the selection away from item 0; here
    // both must stay selected.
    RunBasic("ListMulti.L.SetSelected 0, True\nListMulti.L.SetSelected 2, True");
    EXPECT_EQ("2", Value("ListMulti.L.SelCount"));
    EXPECT_EQ("-1", Value("ListMulti.L.Selected(2)"));
    EXPECT_EQ("0", Value("ListMulti.L.Selected(1)"));
    // -1 addresses no item (it would mean every item to the list).
    RunBasic("ListMulti.L.SetSelected -1, True");
    EXPECT_EQ("2", Value("ListMulti.L.SelCount"));
    // Had -1 reached the list as "every item", the call with True would have given a count of 4
    // and this one a count of 0.
    RunBasic("ListMulti.L.SetSelected -1, False");
    EXPECT_EQ("2", Value("ListMulti.L.SelCount"));
    // ListIndex moves the caret and selects nothing.
    ClearLog(f);
    RunBasic("ListMulti.L.ListIndex = 3");
    EXPECT_EQ("3", Value("ListMulti.L.ListIndex"));
    EXPECT_EQ("0", Value("ListMulti.L.Selected(3)"));
    EXPECT_EQ("2", Value("ListMulti.L.SelCount"));
    EXPECT_EQ("", Value("ListMulti.L.Text", "String"));  // the caret item is not selected
    // A moved caret raises "Click" in this mode although the selection did not change.
    EXPECT_EQ("Click,", Events(f));
    RunBasic("ListMulti.L.ListIndex = 2");
    // Item 2 was selected above, so with the caret on it Text has something to answer.
    EXPECT_EQ("c", Value("ListMulti.L.Text", "String"));
  }
  // Back to single selection: the items stay.
  RunBasic("ListMulti.L.MultiSelect = 0");
  EXPECT_EQ("0", Value("ListMulti.L.MultiSelect"));
  EXPECT_EQ(0u, StyleOf(l) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
  EXPECT_EQ("4", Value("ListMulti.L.ListCount"));
  f->imUnload();
}

TEST(ListBox, SortedReCreatesTheWindowKeepingItemsSelectionAndZOrder) {
  Published();
  IWForm* f = MakeForm("ListSort",
                       "  Type A From ListBox\n  End Type\n  Type L From ListBox\n  End Type\n"
                       "  Type C From ListBox\n  End Type\n" +
                           ControlLogging("L", {"Setup", "Click"}));
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWListBox* l = Embedded<IWListBox>(f, "L");
  ASSERT_NE(nullptr, l->HWindow);
  // Walks the client window's children from the top of the z-order down and writes their names in
  // that order. The handles are looked up on each call, so the window that replaces L's is still
  // recognized.
  auto order = [&] {
    std::string s;
    for (HWND h = GetWindow(f->Client()->HWindow, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
      for (const char* n : {"A", "L", "C"})
        if (Embedded<IWListBox>(f, n)->HWindow == h) s += n;
    return s;
  };
  std::string start = order();
  // All three lists must be found; otherwise two equally incomplete orders would compare equal at
  // the end.
  ASSERT_EQ(3u, start.size());
  RunBasic(
      "ListSort.L.AddItem \"pear\"\nListSort.L.AddItem \"apple\"\nListSort.L.AddItem \"fig\"\n"
      "ListSort.L.ListIndex = 0");
  ClearLog(f);
  HWND before = l->HWindow;
  // Marks the window itself, as a handle value may be reused for its successor. A new window
  // starts with user data of 0, so the mark tells the two apart.
  SetWindowLongPtrA(before, GWLP_USERDATA, 0x5A);
  // A list box takes its sort style when its window is created, hence the new window; the items
  // and the selection have to be carried over to it.
  RunBasic("ListSort.L.Sorted = True");
  ASSERT_NE(nullptr, l->HWindow);
  EXPECT_NE(0x5A, GetWindowLongPtrA(l->HWindow, GWLP_USERDATA));  // a new window
  EXPECT_TRUE(StyleOf(l) & LBS_SORT);
  EXPECT_EQ("-1", Value("ListSort.L.Sorted"));
  EXPECT_EQ("3", Value("ListSort.L.ListCount"));
  EXPECT_EQ("apple", Value("ListSort.L.List(0)", "String"));
  EXPECT_EQ("fig", Value("ListSort.L.List(1)", "String"));
  EXPECT_EQ("pear", Value("ListSort.L.List(2)", "String"));
  // The selection follows the item and not the index: "pear" was selected at 0 and is now at 2.
  EXPECT_EQ("pear", Value("ListSort.L.Text", "String"));  // the selected item, now last
  EXPECT_EQ(start, order());
  // The flag must not stay set once the replacement window is made.
  EXPECT_FALSE(l->IsFlagSet(IWWindow::kInSetup));
  // The log was emptied after the items and the selection were set, so an entry here could come
  // from the re-creation alone.
  EXPECT_EQ("", Events(f));  // no "Setup", no "Click"
  // The present value: the window stays.
  SetWindowLongPtrA(l->HWindow, GWLP_USERDATA, 0x5A);
  RunBasic("ListSort.L.Sorted = True");
  // The mark survives, so assigning the value already in force did not replace the window.
  EXPECT_EQ(0x5A, GetWindowLongPtrA(l->HWindow, GWLP_USERDATA));
  f->imUnload();
}

TEST(ListBox, BlocksCarryNoItemsAndRejectNewerRevisions) {
  Published();
  IWForm* f = FormWith("ListBlock", "ListBox", "L", {});
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWListBox* l = Embedded<IWListBox>(f, "L");
  RunBasic(
      "ListBlock.L.AddItem \"x\"\nListBlock.L.Sorted = True\nListBlock.L.MultiSelect = 2\n"
      "ListBlock.L.Ctrl3d = False");
  Bytes block = SaveBlock(*l);
  ASSERT_GT(block.size(), 4u);
  // The block opens with three revision bytes, each 1; the loop further down raises them one at a
  // time.
  for (size_t at : {0, 1, 2}) EXPECT_EQ(1, block[at]) << at;
  // Declared before the copy, so it is destroyed after it and the copy's window does not outlive
  // its parent.
  HiddenParent holder;
  Owned<IWListBox> copy(new IWListBox(nullptr));
  LoadBlock(*copy, block);
  // Saving the loaded copy must give the same bytes, which also covers whatever the property
  // checks below do not read.
  EXPECT_EQ(block, SaveBlock(*copy));
  EXPECT_EQ(-1, copy->pdGetSorted());
  EXPECT_EQ(IWListBox::kSelectExtended, copy->pdGetMultiSelect());
  EXPECT_EQ(0, copy->pdGetCtrl3d());
  // The copy belongs to no form, so it needs a parent and a size before Create can make its
  // window.
  copy->SetParent(holder.window());
  copy->Attr.W = copy->Attr.H = 80;
  ASSERT_TRUE(copy->Create());
  EXPECT_EQ(0, copy->pdGetListCount());  // the items were not saved
  // Each revision byte has to be checked by the load itself: just one is raised to 2 while the
  // others stay valid, and a fresh object is used each time.
  for (size_t at : {0, 1, 2}) {
    Bytes newer = block;
    newer[at] = 2;
    Owned<IWListBox> g(new IWListBox(nullptr));
    try {
      LoadBlock(*g, newer);
      // Reached when the load did not throw, which is the failure being looked for.
      ADD_FAILURE() << "loaded a newer revision at " << at;
    } catch (const ObjectLoadFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("'ListBox'")) << e.what();
    }
  }
  // Keeps the three valid revision bytes and nothing after them, so the load gets past the
  // revisions and must then fail for lack of data.
  Bytes cut(block.begin(), block.begin() + 3);
  Owned<IWListBox> g(new IWListBox(nullptr));
  EXPECT_THROW(LoadBlock(*g, cut), ObjectLoadFailed);
  f->imUnload();
}

TEST(ListBox, TextUnloadWritesCtrl3dSortedAndMultiSelect) {
  IWForm* f = FormWith("ListText", "ListBox", "L", {});
  ASSERT_NE(nullptr, f);
  f->imShow();
  RunBasic("ListText.L.AddItem \"item\"\nListText.L.Sorted = True\nListText.L.MultiSelect = 1");
  // TextUnload gives back two things, a result and the text it writes into s. The function joins
  // them as "-1|" followed by the text, so that one run returns both.
  BasicOutcome out = BasicRunner::CompileAndRun(
      "Function F() As String\n  Dim s As String\n  Dim r As Integer\n  r = ListText.L.TextUnload(\"  \", "
      "s)\n"
      "  F = r & \"|\" & s\nEnd Function\n",
      "F");
  ASSERT_TRUE(out.ok) << out.error;
  // The prefix must be at offset 0; the next statement cuts off exactly these three characters.
  ASSERT_EQ(0u, out.result.find("-1|")) << out.result;
  std::string text = out.result.substr(3);
  size_t ctrl3d = text.find("  .Ctrl3d = True\n"), sorted = text.find("  .Sorted = True\n");
  const std::string multi = "  .MultiSelect = \"Standard\"\n";
  EXPECT_NE(std::string::npos, ctrl3d) << text;
  EXPECT_NE(std::string::npos, sorted) << text;
  EXPECT_LT(ctrl3d, sorted) << text;
  // MultiSelect the last line: read back, the list selects as it did.
  EXPECT_EQ(sorted + strlen("  .Sorted = True\n"), text.find(multi)) << text;
  // The position of this line plus its length equals the length of the text, so nothing is written
  // after it.
  EXPECT_EQ(text.size(), text.find(multi) + multi.size()) << text;
  EXPECT_EQ(std::string::npos, text.find("item")) << text;
  f->imUnload();
}

// Selected answers a Boolean and SetSelected takes one: True, False and numbers from
// Basic, in both kinds of list.
TEST(ListBox, SelectedAndSetSelectedAreBooleans) {
  IWForm* f = FormWith("ListBool", "ListBox", "L", {});
  ASSERT_NE(nullptr, f);
  f->imShow();
  InterObjRep* proto = ObjectStore::find("ListBox");
  EXPECT_EQ("(ByVal index As Integer, ByVal sel As Boolean)",
            std::string(static_cast<MethodField*>(proto->findField("SetSelected"))->paramText().data()));
  RunBasic("ListBool.L.AddItem \"a\"\nListBool.L.AddItem \"b\"\nListBool.L.AddItem \"c\"");
  for (long option : {0L, 1L}) {
    SCOPED_TRACE(option);
    RunBasic("ListBool.L.MultiSelect = " + std::to_string(option) + "\nListBool.L.ListIndex = -1");
    struct Step {
      // Pasted into the program as a Basic expression, so the conversion to Boolean is Basic's: -5
      // counts as True, a comparison gives its outcome, and the quoted "True" is a string to be
      // converted.
      const char* sel;  // SetSelected 1's flag
      const char* selected;
    } steps[] = {{"True", "-1"}, {"False", "0"},   {"1", "-1"},       {"0", "0"},
                 {"-5", "-1"},   {"(2 < 1)", "0"}, {"\"True\"", "-1"}};
    for (const Step& s : steps) {
      SCOPED_TRACE(s.sel);
      // Passes the answer through a Boolean variable and also uses it directly in conditions. With
      // item 1 selected the result is "-1,on,0 off"; with it off, "0,0 off". Item 0 must stay off
      // throughout.
      BasicOutcome out = BasicRunner::CompileAndRun(
          std::string("Function F() As String\n  Dim b As Boolean\n  ListBool.L.SetSelected 1, ") + s.sel +
              "\n  b = ListBool.L.Selected(1)\n  F = b\n  If ListBool.L.Selected(1) Then F = F & \",on\"\n"
              "  If Not ListBool.L.Selected(0) Then F = F & \",0 off\"\nEnd Function\n",
          "F");
      ASSERT_TRUE(out.ok) << out.error;
      EXPECT_EQ(std::string(s.selected) + (std::string(s.selected) == "-1" ? ",on" : "") + ",0 off",
                out.result);
    }
  }
  f->imUnload();
}

// Every item keeps a 32-bit value, also through a re-creation that sorts the items;
// TopIndex scrolls the list.
TEST(ListBox, ItemDataAndTopIndex) {
  IWForm* f = FormWith("ListData", "ListBox", "L", {"Click"});
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWListBox* l = Embedded<IWListBox>(f, "L");
  // Keeps the box low enough that the 40 rows do not fit. Row 25 can be the top one just when no
  // more than 15 rows are visible.
  RunBasic("ListData.L.Move 0, 0, 2000, 900");
  // Names run down while the data runs up: i = 0 is "row100" with -2000000, i = 39 is "row61" with
  // 1900000. Sorting therefore has to move the rows, and the values need more than 16 bits and
  // both signs.
  for (int i = 0; i < 40; ++i)
    RunBasic("ListData.L.AddItem \"row" + std::to_string(100 - i) + "\"\nListData.L.SetItemData " +
             std::to_string(i) + ", " + std::to_string(i * 100000 - 2000000));
  const std::pair<const char*, const char*> reads[] = {
      {"ListData.L.ItemData(0)", "-2000000"}, {"ListData.L.ItemData(39)", "1900000"},
      {"ListData.L.ItemData(40)", "-1"},      {"ListData.L.ItemData(-1)", "-1"},
      {"ListData.L.ItemData(32767)", "-1"},   {"ListData.L.TopIndex", "0"},
  };
  for (const auto& r : reads) EXPECT_EQ(r.second, Value(r.first)) << r.first;
  RunBasic("ListData.L.SetItemData 40, 9\nListData.L.SetItemData -1, 9");  // outside: nothing
  EXPECT_EQ("1900000", Value("ListData.L.ItemData(39)"));
  EXPECT_EQ("-2000000", Value("ListData.L.ItemData(0)"));
  // Asks the window itself: item 1 has 1 * 100000 - 2000000. The cast keeps the low 32 bits, as
  // the message result can be wider.
  EXPECT_EQ(-1900000, (int32_t)SendMessageA(l->HWindow, LB_GETITEMDATA, 1, 0));
  // TopIndex: the first row shown, without a Click.
  ClearLog(f);
  RunBasic("ListData.L.TopIndex = 25");
  EXPECT_EQ("25", Value("ListData.L.TopIndex"));
  EXPECT_EQ(25, (int)SendMessageA(l->HWindow, LB_GETTOPINDEX, 0, 0));
  // The last index is 39, so 40 is just past the end and -1 just before the start; both leave the
  // list where it was scrolled to.
  RunBasic("ListData.L.TopIndex = 40\nListData.L.TopIndex = -1");
  EXPECT_EQ("25", Value("ListData.L.TopIndex"));
  EXPECT_EQ("", Events(f));
  // Sorted: "row100" (data -2000000) first, then "row61" (data 1900000), "row62"...
  RunBasic("ListData.L.ListIndex = 39\nListData.L.Sorted = True");
  // Texts sort by character, so "row100" precedes "row61" because '1' comes before '6'.
  EXPECT_EQ("row100", Value("ListData.L.List(0)", "String"));
  EXPECT_EQ("-2000000", Value("ListData.L.ItemData(0)"));
  EXPECT_EQ("row61", Value("ListData.L.List(1)", "String"));
  for (int i = 0; i < 40; ++i) {
    std::string text = Value("ListData.L.List(" + std::to_string(i) + ")", "String");
    // Recovers the index at which the row was added from its name, and with it the data it was
    // given: "row62" gives 38, so 1800000 must still belong to it.
    int row = 100 - std::stoi(text.substr(3));
    EXPECT_EQ(std::to_string(row * 100000 - 2000000), Value("ListData.L.ItemData(" + std::to_string(i) + ")"))
        << text;
  }
  // Item 39 was selected before the sort; the same item is selected after it, although it now
  // stands at index 1.
  EXPECT_EQ("row61", Value("ListData.L.Text", "String"));
  f->imUnload();
}

}  // namespace
