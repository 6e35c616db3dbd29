// "FileComboBox" on forms on the X display over a temporary folder tree: its own
// members, the listing on the combo box, Sorted, DropHeight and "DropDown" before the
// sizing, the selection, blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "controlkit.h"
#include "filetree.h"
#include "guiobjects2/iwfilecombobox.h"

namespace {

using namespace controlkit;
using filetree::Quoted;
using filetree::TheTree;

// The result comes back as text whatever the type, so checks compare strings such as "-1"; string
// properties must pass "String".
std::string Value(const std::string& expr, const char* type = "Long") { return RunBasicValue(expr, type); }

// The rows in byte order, each followed by "|".
std::string Rows(IWFileComboBox* c) {
  // Sorting here makes the result independent of the window's order, so it shows which rows are
  // listed but not how Sorted arranges them. '[' comes before the lower-case letters, which puts
  // "[notes].txt" ahead of "a.bas".
  std::vector<std::string> names;
  for (int i = 0, n = c->TComboBox::GetCount(); i < n; ++i) names.push_back(c->TComboBox::GetString(i));
  std::sort(names.begin(), names.end());
  std::string rows;
  for (const std::string& name : names) rows += name + "|";
  return rows;
}

TEST(FileComboBox, IsPublishedUnderControlWithItsOwnMembers) {
  Published();
  InterObjRep* proto = ObjectStore::find("FileComboBox");
  ASSERT_NE(nullptr, proto);
  EXPECT_STREQ("Orvanel.FileComboBox", proto->progId());
  EXPECT_EQ(ObjectStore::find("Control"), proto->parent());
  for (const char* f : {"Ctrl3d", "ItemHeight", "ListCount", "ListIndex", "Sorted", "AddItem", "Clear",
                        "FindString", "InsertItem", "ItemIndex", "List", "RemoveItem", "TextUnload", "Path",
                        "Filter", "ShowDrives", "ShowDirs", "ShowFiles", "SelType", "SelPath", "Refresh",
                        "SelectDrive", "DropHeight"})
    EXPECT_NE(nullptr, proto->findField(f)) << f;
  // The type must not offer these, even though the C++ class converts to IWFileListBox.
  for (const char* f : {"MultiSelect", "Text", "SelCount", "Selected", "SetSelected"})
    EXPECT_EQ(nullptr, proto->findField(f)) << f;
  for (const char* e : {"Click", "DblClick", "GotFocus", "LostFocus", "KeyDown", "KeyUp", "KeyPress", "DropDown"})
    EXPECT_NE(nullptr, proto->findEventDef(e)) << e;
}

TEST(FileComboBox, ListsTheFolderOnASortedDropDownList) {
  ASSERT_TRUE(TheTree().ok());
  IWForm* f = FormWith("FcbList", "FileComboBox", "C", {"Click"});
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWFileComboBox* c = Embedded<IWFileComboBox>(f, "C");
  ASSERT_NE(nullptr, c->HWindow);
  char cls[32] = "";
  GetClassNameA(c->HWindow, cls, sizeof cls);
  EXPECT_EQ(0, lstrcmpiA("ComboBox", cls)) << cls;
  // The low two bits hold the combo box kind as a number, and CBS_DROPDOWNLIST is 3, so both bits
  // are compared together.
  EXPECT_EQ((uint32_t)CBS_DROPDOWNLIST, StyleOf(c) & 3);
  // The set-up asks for the sort style, which the next window has; a Sorted set since
  // stays through the windows made again.
  EXPECT_EQ(-1, c->pdGetSorted());
  // Sorted starts at -1, so beginning with False makes each step a real change, and the last one
  // checks the way back from True.
  struct Step {
    const char* basic;
    uint32_t bit;
  } steps[] = {{"False", 0}, {"True", CBS_SORT}, {"False", 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.basic);
    RunBasic(std::string("FcbList.C.Sorted = ") + s.basic);
    EXPECT_EQ(s.bit, StyleOf(c) & CBS_SORT);
    EXPECT_EQ(s.bit ? "-1" : "0", Value("FcbList.C.Sorted"));
    EXPECT_EQ("[notes].txt|a.bas|b.txt|plain.txt|", Rows(c));
  }
  // The pattern applies to folders too: with ShowDirs on, "*.bas" leaves a.bas alone, and "*"
  // brings back [..], [sub1] and [sub2].
  RunBasic("FcbList.C.Sorted = True\nFcbList.C.ShowDirs = True\nFcbList.C.Filter = \"*.bas\"");
  EXPECT_EQ("a.bas|", Rows(c));
  RunBasic("FcbList.C.Filter = \"*\"");
  EXPECT_EQ("[..]|[notes].txt|[sub1]|[sub2]|a.bas|b.txt|plain.txt|", Rows(c));
  ClearLog(f);
  // ItemIndex finds the row by its text, so the test does not depend on where the sort puts it.
  // Setting ListIndex from the program must raise Click exactly once.
  RunBasic("FcbList.C.ListIndex = FcbList.C.ItemIndex(\"[sub1]\")");
  EXPECT_EQ("Click,", Events(f));
  EXPECT_EQ("[sub1]", Value("FcbList.C.List(FcbList.C.ListIndex)", "String"));
  // SelType is 2 for a folder and 3 for a file. SelPath drops the brackets of a folder's row:
  // "[sub1]" becomes the root plus "\sub1".
  EXPECT_EQ("2", Value("FcbList.C.SelType"));
  EXPECT_EQ(TheTree().Root() + "\\sub1", Value("FcbList.C.SelPath", "String"));
  RunBasic("FcbList.C.ListIndex = FcbList.C.ItemIndex(\"a.bas\")");
  EXPECT_EQ("3", Value("FcbList.C.SelType"));
  EXPECT_EQ(TheTree().Root() + "\\a.bas", Value("FcbList.C.SelPath", "String"));
  f->imUnload();
}

// A DropHeight of 8 drops eight of twenty lines; "DropDown" runs first (its handler's
// DropHeight is the one the sizing uses).
TEST(FileComboBox, DropDownComesBeforeTheSizing) {
  ASSERT_TRUE(TheTree().ok());
  IWForm* f = FormWith("FcbDrop", "FileComboBox", "C", {},
                       "  Dim NextHeight As Long\n  Sub C_DropDown()\n    Events = Events & \"DropDown:\" & "
                       "C.DropHeight & \",\"\n    C.DropHeight = NextHeight\n  End Sub\n");
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWFileComboBox* c = Embedded<IWFileComboBox>(f, "C");
  RunBasic("FcbDrop.C.Path = " + Quoted(TheTree().Sub2()) + "\nFcbDrop.NextHeight = 8");
  EXPECT_EQ("20", Value("FcbDrop.C.ListCount"));
  EXPECT_EQ("8", Value("FcbDrop.C.DropHeight"));
  // Index 0 asks for the height of a row in the list, -1 for that of the closed field; the two may
  // differ, so the expected height adds them separately.
  int item = (int)SendMessageA(c->HWindow, CB_GETITEMHEIGHT, 0, 0);
  int field = (int)SendMessageA(c->HWindow, CB_GETITEMHEIGHT, (WPARAM)-1, 0);
  ASSERT_GT(item, 0);
  EXPECT_EQ(field + 8 * item + 4, c->DroppedHeight());
  // Each before is the height the previous step left. In {8, 3, 3} the handler logs 8, sets 3, and
  // three lines drop; a height of 0 drops all twenty rows.
  struct Step {
    long before, next, lines;
  } steps[] = {{8, 8, 8}, {8, 3, 3}, {3, 0, 20}};
  short y = c->Attr.Y, h = (short)c->Attr.H;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.next);
    ClearLog(f);
    RunBasic("FcbDrop.NextHeight = " + std::to_string(s.next));
    // The parent gets the notification directly, without the list being opened. SendMessageA
    // returns only after it has been handled, so the log and the sizes can be checked at once.
    SendMessageA(GetParent(c->HWindow), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c->HWindow), CBN_DROPDOWN),
                 (LPARAM)c->HWindow);
    EXPECT_EQ("DropDown:" + std::to_string(s.before) + ",", Events(f));
    RECT dropped = {};
    SendMessageA(c->HWindow, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&dropped);
    EXPECT_EQ((int)s.lines * item, dropped.bottom - dropped.top);  // the lines under the field
    EXPECT_EQ(y, c->Attr.Y);
    EXPECT_EQ(h, (short)c->Attr.H);  // the published geometry stays
    EXPECT_FALSE(c->IsFlagSet(IWWindow::kMoving));
  }
  f->imUnload();
}

TEST(FileComboBox, BlocksCarryTheFileListBoxBlockAndDropHeight) {
  Published();
  Owned<IWFileListBox> l(new IWFileListBox(nullptr));
  Owned<IWFileComboBox> c(new IWFileComboBox(nullptr));
  // Both objects get the same settings, so their blocks can differ in size only by what the combo
  // box adds.
  for (IWFileListBox* x : {l.get(), static_cast<IWFileListBox*>(c.get())}) {
    x->pdSetShowDrives(-1);
    x->pdSetPath("c:\\");
  }
  // A negative height is kept as it is, not clamped; it is saved as FB FF FF FF, the low byte
  // first.
  c->pdSetDropHeight(-5);
  Bytes block = SaveBlock(*c);
  for (size_t at : {0, 1, 2, 3, 4}) EXPECT_EQ(1, block[at]) << at;  // combo, file list, list, control, window
  // The file list box's block with the combo box's window settings, then the height.
  Bytes tail = {0x21, 0xC0, 0x00, 0x00, 0xFB, 0xFF, 0xFF, 0xFF};
  // The comparison below starts eight bytes before the end, so a shorter block has to stop the
  // test here.
  ASSERT_GT(block.size(), tail.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), block.end() - 8));
  Bytes list = SaveBlock(*l);
  // The five extra bytes are the combo box's own revision byte and the four bytes of DropHeight.
  EXPECT_EQ(list.size() + 5, block.size());
  Owned<IWFileComboBox> copy(new IWFileComboBox(nullptr));
  LoadBlock(*copy, block);
  EXPECT_EQ(-5, copy->pdGetDropHeight());
  EXPECT_EQ(c->Attributes(), copy->Attributes());
  EXPECT_EQ(block, SaveBlock(*copy));
  Owned<IWFileComboBox> twin(new IWFileComboBox(nullptr));
  twin->clone(*c);
  EXPECT_EQ(-5, twin->pdGetDropHeight());
  EXPECT_EQ("c:\\", ValString(twin->pdGetPath()).str());
  // The height of -5 from the clone before must survive this one.
  twin->clone(*l);  // a file list box: no height to copy
  EXPECT_EQ(-5, twin->pdGetDropHeight());
  // One revision byte is raised at a time on a fresh copy of the block. Whichever level refuses
  // it, the message must name FileComboBox, the type being loaded.
  for (size_t at : {0, 1, 2, 3}) {
    Bytes newer = block;
    newer[at] = 2;
    Owned<IWFileComboBox> g(new IWFileComboBox(nullptr));
    try {
      LoadBlock(*g, newer);
      ADD_FAILURE() << "loaded a newer revision at " << at;
    } catch (const ObjectLoadFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("'FileComboBox'")) << e.what();
    }
  }
  // Two bytes less cuts DropHeight in half, and the load must throw instead of accepting a partial
  // value.
  Bytes cut(block.begin(), block.end() - 2);
  Owned<IWFileComboBox> g(new IWFileComboBox(nullptr));
  EXPECT_THROW(LoadBlock(*g, cut), ObjectLoadFailed);
}

}  // namespace
