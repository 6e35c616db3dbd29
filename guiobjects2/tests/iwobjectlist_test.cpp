// "ObjectList" and "ObjectCombo" on forms, driven from Basic: what is listed by the
// properties, Group and RootObject excluding each other, the style and the window it
// re-creates, the selection and its "Click", the methods' bad input, DropHeight, and the
// blocks (golden tails, round trips, newer revisions refused with each class's name).
#include <gtest/gtest.h>

#include "controlkit.h"
#include "guiobjects2/iwobjectcombo.h"
#include "guiobjects2/iwobjectlist.h"
#include "store/field.h"
#include "store/groups.h"

namespace {

using namespace controlkit;

std::string Value(const std::string& expr, const char* type = "Long") { return RunBasicValue(expr, type); }

// Objects of the test module for the lists: a small tree and a group of two of them.
void MakeObjects() {
  static bool made = [] {
    std::string error;
    EXPECT_TRUE(
        ReadObjects("Type PlRoot\nEnd Type\nType PlLeaf From PlRoot\nEnd Type\n"
                    "Type PlBranch From PlRoot\nEnd Type\nType PlTwig From PlBranch\nEnd Type\n"
                    "Type PlGroup From Group\nEnd Type\n"
                    "Begin Code\n  PlGroup.Add(PlTwig)\n  PlGroup.Add(PlLeaf)\nEnd Code\n",
                    &error))
        << error;
    return true;
  }();
  (void)made;
}

std::string Rows(TObjectList& l) {
  std::string out;
  char row[TObjectList::kRowBuffer];
  for (int i = 0; i < l.GetCount(); ++i)
    if (l.GetStringAndLevel(i, row, sizeof row) >= 0) out += std::string(row) + "|";
  return out;
}

TEST(ObjectList, IsPublishedWithItsMembers) {
  Published();
  InterObjRep* proto = ObjectStore::find("ObjectList");
  ASSERT_NE(nullptr, proto);
  EXPECT_STREQ("Orvanel.ObjectList", proto->progId());
  EXPECT_EQ(ObjectStore::find("Control"), proto->parent());
  for (const char* f : {"Group", "ListCount", "ListIndex", "RestrictToModule", "ShowDynamics", "ShowEmbeds",
                        "ShowStatics", "RootObject", "SelObject", "Style", "Text", "Clear", "AddItem",
                        "ItemIndex", "FindString", "List", "RemoveItem", "Reset"})
    EXPECT_NE(nullptr, proto->findField(f)) << f;
  for (const char* e : {"Click", "DblClick", "GotFocus", "LostFocus", "KeyDown", "KeyUp", "KeyPress"})
    EXPECT_NE(nullptr, proto->findEventDef(e)) << e;
  EnumRep* e = EnumRep::find("ObjectListStyle");
  ASSERT_NE(nullptr, e);
  int32_t v = -9;
  for (auto c : {std::make_pair("Sorted", 0), {"Unsorted", 1}, {"Tree", 2}}) {
    EXPECT_TRUE(e->valueOf(c.first, v)) << c.first;
    EXPECT_EQ(c.second, v) << c.first;
  }
  InterObjRep* combo = ObjectStore::find("ObjectCombo");
  ASSERT_NE(nullptr, combo);
  EXPECT_EQ(proto, combo->parent());
  EXPECT_NE(nullptr, combo->findField("DropHeight"));
  EXPECT_NE(nullptr, combo->findEventDef("DropDown"));
}

TEST(ObjectList, ListsByRootGroupAndStyleFromBasic) {
  MakeObjects();
  IWForm* f = FormWith("OlForm", "ObjectList", "L", {"Click"});
  ASSERT_NE(nullptr, f);
  EXPECT_EQ("-1", Value("OlForm.L.ListCount"));  // no window yet
  EXPECT_EQ("-1", Value("OlForm.L.ListIndex"));
  f->imShow();
  IWObjectList* l = Embedded<IWObjectList>(f, "L");
  ASSERT_NE(nullptr, l);
  RunBasic("OlForm.L.RootObject = PlRoot");
  EXPECT_EQ("PlBranch|PlLeaf|PlTwig|", Rows(*l));
  HWND sorted = l->HWindow;
  RunBasic("OlForm.L.Style = 2");
  EXPECT_NE(sorted, l->HWindow);  // the sort bit needs a new window
  EXPECT_EQ("PlRoot| PlBranch|  PlTwig| PlLeaf|", Rows(*l));
  HWND tree = l->HWindow;
  RunBasic("OlForm.L.Style = 1");
  EXPECT_EQ(tree, l->HWindow);
  EXPECT_EQ("PlLeaf|PlBranch|PlTwig|", Rows(*l));  // the progeny's order
  RunBasic("OlForm.L.Style = 2");

  // The selection: ListIndex and SelObject raise "Click" only on a change.
  ClearLog(f);
  RunBasic("OlForm.L.ListIndex = 2");
  EXPECT_EQ("Click,", Events(f));
  EXPECT_EQ("  PlTwig", Value("OlForm.L.Text", "String"));
  EXPECT_EQ(ObjectStore::find("PlTwig"), l->pdGetSelObject());
  RunBasic("OlForm.L.ListIndex = 2\nOlForm.L.ListIndex = -1");
  EXPECT_EQ("Click,", Events(f));
  RunBasic("OlForm.L.SelObject = PlLeaf");
  EXPECT_EQ("Click,Click,", Events(f));
  EXPECT_EQ("3", Value("OlForm.L.ListIndex"));
  RunBasic("OlForm.L.SelObject = OlForm");  // not listed: the selection goes
  EXPECT_EQ("-1", Value("OlForm.L.ListIndex"));
  EXPECT_EQ("", Value("OlForm.L.Text", "String"));

  // The methods and their bad input.
  EXPECT_EQ("3", Value("OlForm.L.ItemIndex(PlLeaf)"));
  EXPECT_EQ("-1", Value("OlForm.L.ItemIndex(OlForm)"));
  RunBasic("Dim o As Object\nSet o = OlForm.L.List(1)\nOlForm.L.RootObject = o");  // an object from Basic
  EXPECT_EQ(ObjectStore::find("PlBranch"), l->pdGetRootObject());
  RunBasic("OlForm.L.RootObject = PlRoot");
  EXPECT_EQ(nullptr, l->imList(-1));
  EXPECT_EQ(nullptr, l->imList(4));
  EXPECT_EQ("1", Value("OlForm.L.FindString(\" PlB\", -1)"));
  EXPECT_EQ("-1", Value("OlForm.L.FindString(\"Pl\", 40)"));
  EXPECT_EQ("-1", Value("OlForm.L.RemoveItem(-1)"));
  EXPECT_EQ("-1", Value("OlForm.L.RemoveItem(4)"));
  EXPECT_EQ("-1", Value("OlForm.L.AddItem(Nothing)"));
  EXPECT_EQ("2", Value("OlForm.L.RemoveItem(1)"));  // PlBranch with PlTwig
  EXPECT_EQ("PlRoot| PlLeaf|", Rows(*l));
  // AddItem in the tree expands only the new row's subtree.
  EXPECT_EQ("0", Value("OlForm.L.AddItem(PlBranch)"));
  EXPECT_EQ("PlBranch| PlTwig|PlRoot| PlLeaf|", Rows(*l));
  RunBasic("OlForm.L.Clear");
  EXPECT_EQ("0", Value("OlForm.L.ListCount"));

  // Group and RootObject exclude each other; a non-group Group is ignored.
  RunBasic("OlForm.L.Style = 0\nOlForm.L.Group = PlGroup");
  EXPECT_EQ(nullptr, l->pdGetRootObject());
  EXPECT_EQ("PlLeaf|PlTwig|", Rows(*l));
  RunBasic("OlForm.L.Group = PlRoot");
  EXPECT_EQ(ObjectStore::find("PlGroup"), l->pdGetGroup());
  RunBasic("OlForm.L.RootObject = PlBranch");
  EXPECT_EQ(nullptr, l->pdGetGroup());
  EXPECT_EQ("PlTwig|", Rows(*l));
  RunBasic("OlForm.L.Group = PlGroup");
  EXPECT_EQ(nullptr, l->pdGetRootObject());

  // RestrictToModule: a module that is not there is ignored.
  EXPECT_EQ("-1", Value("OlForm.L.RestrictToModule"));
  RunBasic("OlForm.L.RestrictToModule = 300\nOlForm.L.RestrictToModule = -2");
  EXPECT_EQ("-1", Value("OlForm.L.RestrictToModule"));
  RunBasic("OlForm.L.RestrictToModule = 254");
  EXPECT_EQ("254", Value("OlForm.L.RestrictToModule"));
  EXPECT_EQ(0, l->SetStyle(3));
  f->imUnload();
}

TEST(ObjectList, BlocksCarryFlagsAndReferencesAndRejectNewerRevisions) {
  MakeObjects();
  HiddenParent holder;
  Owned<IWObjectList> l(new IWObjectList(nullptr));
  l->SetStyle(TObjectList::Tree);
  l->SetShowTo(TObjectList::ShowEmbeds, 1);
  l->pdSetRootObject(ObjectStore::find("PlBranch"));
  Bytes block = SaveBlock(*l);
  ASSERT_GT(block.size(), 6u);
  for (size_t at : {0, 1, 2}) EXPECT_EQ(1, block[at]) << at;  // list, control, window
  // The tail: the flags byte (Tree | statics | embeds), a null Group (0), RootObject by
  // name (tag 2 with the indirect kind 1 above it, module, length with the NUL, text).
  const std::string name = "PlBranch";
  Bytes tail = {0x52, 0, 0x12, ObjectStore::find("PlBranch")->module(), uint8_t(name.size() + 1), 0, 0, 0};
  tail.insert(tail.end(), name.begin(), name.end());
  tail.push_back(0);
  ASSERT_GT(block.size(), tail.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), block.end() - (long)tail.size()));
  Owned<IWObjectList> copy(new IWObjectList(nullptr));
  LoadBlock(*copy, block);
  EXPECT_EQ(TObjectList::Tree, copy->GetStyle());
  EXPECT_FALSE(copy->Attr.Style & LBS_SORT);  // the window to come lists the tree unsorted
  EXPECT_EQ(-1, copy->pdGetShowEmbeds());
  EXPECT_EQ(ObjectStore::find("PlBranch"), copy->pdGetRootObject());
  EXPECT_EQ(block, SaveBlock(*copy));
  for (size_t at2 : {0, 1, 2}) {
    Bytes newer = block;
    newer[at2] = 2;
    Owned<IWObjectList> g(new IWObjectList(nullptr));
    try {
      LoadBlock(*g, newer);
      ADD_FAILURE() << "loaded a newer revision at " << at2;
    } catch (const ObjectLoadFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("'ObjectList'")) << e.what();
    }
    EXPECT_EQ(TObjectList::Sorted, g->GetStyle());  // the object as it was
  }
  Bytes cut(block.begin(), block.end() - 2);
  Owned<IWObjectList> g(new IWObjectList(nullptr));
  EXPECT_THROW(LoadBlock(*g, cut), ObjectLoadFailed);
  EXPECT_EQ(nullptr, g->pdGetRootObject());
}

TEST(ObjectCombo, DropHeightTreeAndClick) {
  MakeObjects();
  IWForm* f = FormWith("OcForm", "ObjectCombo", "C", {"Click", "DropDown"});
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWObjectCombo* c = Embedded<IWObjectCombo>(f, "C");
  ASSERT_NE(nullptr, c);
  EXPECT_EQ("8", Value("OcForm.C.DropHeight"));
  RunBasic("OcForm.C.Style = 2\nOcForm.C.RootObject = PlRoot");
  EXPECT_EQ("PlRoot| PlBranch|  PlTwig| PlLeaf|", Rows(*c));
  EXPECT_FALSE(GetWindowLongA(c->HWindow, GWL_STYLE) & CBS_SORT);
  int item = (int)SendMessageA(c->HWindow, CB_GETITEMHEIGHT, 0, 0);
  int field = (int)SendMessageA(c->HWindow, CB_GETITEMHEIGHT, (WPARAM)-1, 0);
  struct {
    long dropHeight, rows;
  } cases[] = {{0, 4}, {-3, 3}, {20, 4}, {2, 2}, {-6, 6}};
  for (auto& dc : cases) {
    c->pdSetDropHeight(dc.dropHeight);
    EXPECT_EQ(field + dc.rows * item + 4, c->DroppedHeight()) << dc.dropHeight;
  }
  // Setting the value it has does not mark the object changed.
  InterObjRep* me = c->storeObj();
  me->setFlag(InterObjRep::kFlagDirty, false);
  c->pdSetDropHeight(-6);
  EXPECT_FALSE(me->flags() & InterObjRep::kFlagDirty);
  c->pdSetDropHeight(5);
  EXPECT_TRUE(me->flags() & InterObjRep::kFlagDirty);

  ClearLog(f);
  SendMessageA(GetParent(c->HWindow), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c->HWindow), CBN_DROPDOWN),
               (LPARAM)c->HWindow);
  EXPECT_EQ("DropDown,", Events(f));
  RunBasic("OcForm.C.SelObject = PlTwig");
  EXPECT_EQ("DropDown,Click,", Events(f));
  EXPECT_EQ("2", Value("OcForm.C.ListIndex"));
  EXPECT_EQ("  PlTwig", Value("OcForm.C.Text", "String"));
  f->imUnload();
}

TEST(ObjectCombo, BlocksCarryTheListBlockAndDropHeight) {
  Published();
  Owned<IWObjectCombo> c(new IWObjectCombo(nullptr));
  c->pdSetDropHeight(-5);
  Bytes block = SaveBlock(*c);
  for (size_t at : {0, 1, 2, 3}) EXPECT_EQ(1, block[at]) << at;  // combo, list, control, window
  const Bytes tail = {0x10, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF};       // flags, two null references, -5
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), block.end() - (long)tail.size()));
  Owned<IWObjectCombo> copy(new IWObjectCombo(nullptr));
  LoadBlock(*copy, block);
  EXPECT_EQ(-5, copy->pdGetDropHeight());
  EXPECT_EQ(block, SaveBlock(*copy));
  for (size_t at : {0, 1}) {
    Bytes newer = block;
    newer[at] = 2;
    Owned<IWObjectCombo> g(new IWObjectCombo(nullptr));
    try {
      LoadBlock(*g, newer);
      ADD_FAILURE() << "loaded a newer revision at " << at;
    } catch (const ObjectLoadFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("'ObjectCombo'")) << e.what();
    }
  }
}

}  // namespace
