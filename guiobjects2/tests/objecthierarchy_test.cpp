// The object tree on forms against a store the test fills (OhRoot > OhMid > OhLow >
// OhLeaf, OhSide under OhRoot, OhOther alone, dynamic objects under OhSide, a group):
// the refill's top rows, opening without duplicates, icon clicks and the + and - keys
// as real input, a table of closes by level, selecting through ancestors, copying and
// destroying the selected object, gone rows, the icons' pixels, the texts of two trees,
// and the font re-creating the window with the rows kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controlkit.h"
#include "guiobjects1/iwfont.h"
#include "guiobjects2/iwobjecthierarchy.h"
#include "testkit/inputfeed.h"

namespace {

using namespace controlkit;
typedef std::vector<std::string> Rows;

std::string Value(const std::string& expr, const char* type = "Long") { return RunBasicValue(expr, type); }

struct Store {
  std::vector<Faultp<InterObjRep>> dynamics;
  static Store& Get() {
    static Store* s = new Store;
    return *s;
  }

 private:
  Store() {
    Published();
    std::string error;
    EXPECT_TRUE(
        ReadObjects("Type OhRoot\nEnd Type\nType OhMid From OhRoot\nEnd Type\n"
                    "Type OhLow From OhMid\nEnd Type\nType OhLeaf From OhLow\nEnd Type\n"
                    "Type OhSide From OhRoot\nEnd Type\nType OhOther\nEnd Type\n"
                    "Type OhFont From Font\nEnd Type\n"
                    "Type OhGroup From Group\nEnd Type\n"
                    "Begin Code\n  OhGroup.Add(OhRoot)\n  OhGroup.Add(OhSide)\nEnd Code\n",
                    &error))
        << error;
    // Dynamic objects: a child of OhSide, and a child of a dynamic root (which no top
    // row lists).
    dynamics.emplace_back(new InterObjRep(Find("OhSide"), "OhDyn", 254));
    dynamics.emplace_back(new InterObjRep(nullptr, "OhStray", 254));
    dynamics.emplace_back(new InterObjRep(dynamics.back().get(), "OhStrayKid", 254));
  }

 public:
  static InterObjRep* Find(const char* name) { return ObjectStore::find(name); }
};

// "level:text" of the rows whose text starts with "Oh" (the store has other roots).
Rows Ours(const IWObjectHierarchy& t) {
  Rows out;
  for (int i = 0; i < t.GetCount(); ++i) {
    std::string text = t.RowText(i).data();
    if (text.rfind("Oh", 0) == 0 || text.empty()) out.push_back(std::to_string(t.RowLevel(i)) + ":" + text);
  }
  return out;
}

int IndexOf(const IWObjectHierarchy& t, const char* name, int level = -1) {
  for (int i = 0; i < t.GetCount(); ++i)
    if (t.RowText(i) == name && (level < 0 || t.RowLevel(i) == level)) return i;
  return -1;
}

struct Tree {
  IWForm* form = nullptr;
  IWObjectHierarchy* t = nullptr;
  std::string path;
  Tree(const std::string& formName, const std::string& more = "") {
    Store::Get();
    form = FormWith(formName, "ObjectHierarchy", "T", {"Click", "DblClick"}, more);
    EXPECT_NE(nullptr, form);
    if (!form) return;
    form->imShow();
    form->imMove(0, 0, 6000, 6000);
    t = Embedded<IWObjectHierarchy>(form, "T");
    EXPECT_NE(nullptr, t);
    if (t) t->imMove(100, 100, 4500, 5000);
    path = formName + ".T";
    ::SetForegroundWindow(form->HWindow);
    AppPump();
  }
  ~Tree() {
    if (form) form->imUnload();
  }
  // Screen point of the middle of a row's icon (or its text with onText).
  POINT At(int index, bool onText = false) const {
    TRect r = t->GetItemRect(index);
    int x =
        t->RowLevel(index) * t->GetIndentWidth() + (onText ? t->GetIconWidth() + 10 : t->GetIconWidth() / 2);
    POINT p{x, (r.top + r.bottom) / 2};
    ::ClientToScreen(t->HWindow, &p);
    return p;
  }
  void ClickIcon(int index) {
    POINT p = At(index);
    testkit::MouseTo(p.x, p.y);
    testkit::LeftButton(true);
    testkit::LeftButton(false);
    AppPump(120);
  }
};

TEST(ObjectHierarchy, ResetShowsTopStaticRootsAndOpensWithoutDuplicates) {
  Tree tr("OhForm1");
  ASSERT_NE(nullptr, tr.t);
  IWObjectHierarchy& t = *tr.t;
  RunBasic(tr.path + ".Reset");
  EXPECT_EQ((Rows{"0:OhOther", "0:OhRoot"}), Ours(t));
  const int count = t.GetCount();
  for (int i = 0; i < count; ++i) EXPECT_FALSE(t.RowIsOpen(i)) << i;
  // Dynamics add no top rows (OhStray is a dynamic root): only children once rows open.
  RunBasic(tr.path + ".ShowDynamics = True");
  EXPECT_EQ(count, t.GetCount());
  int root = IndexOf(t, "OhRoot");
  RunBasic(tr.path + ".ExpandItem(" + std::to_string(root) + ")");
  RunBasic(tr.path + ".ExpandItem(" + std::to_string(root) + ")");
  EXPECT_EQ((Rows{"0:OhOther", "0:OhRoot", "1:OhMid", "1:OhSide"}), Ours(t));
  RunBasic(tr.path + ".ExpandItem(" + std::to_string(IndexOf(t, "OhSide")) + ")");
  EXPECT_EQ((Rows{"0:OhOther", "0:OhRoot", "1:OhMid", "1:OhSide", "2:OhDyn"}), Ours(t));
  // Bounds: -1 and the count do nothing.
  const Rows before = Ours(t);
  const std::string n = std::to_string(t.GetCount());
  RunBasic(tr.path + ".ExpandItem(-1)\n" + tr.path + ".CollapseItem(" + n + ")\n" + tr.path + ".ExpandItem(" +
           n + ")\n" + tr.path + ".CollapseItem(-1)");
  EXPECT_EQ(before, Ours(t));
  EXPECT_EQ("-1", Value(tr.path + ".RemoveItem(-1)"));
  EXPECT_EQ("-1", Value(tr.path + ".RemoveItem(" + n + ")"));
  EXPECT_EQ(before, Ours(t));
  // The texts of a static and of a dynamic row.
  RunBasic(tr.path + ".ListIndex = " + std::to_string(IndexOf(t, "OhDyn")));
  EXPECT_EQ("OhDyn", Value(tr.path + ".Text", "String"));
  RunBasic(tr.path + ".ListIndex = " + std::to_string(IndexOf(t, "OhMid")));
  EXPECT_EQ("OhMid", Value(tr.path + ".Text", "String"));
  // RemoveItem takes the row's subtree with it.
  const std::string left = std::to_string(t.GetCount() - 4);
  EXPECT_EQ(left, Value(tr.path + ".RemoveItem(" + std::to_string(root) + ")"));
  EXPECT_EQ((Rows{"0:OhOther"}), Ours(t));
}

TEST(ObjectHierarchy, IconClicksAndKeysOpenAndClose) {
  Tree tr("OhForm2");
  ASSERT_NE(nullptr, tr.t);
  IWObjectHierarchy& t = *tr.t;
  RunBasic(tr.path + ".RootObject = OhRoot");
  ASSERT_EQ((Rows{"0:OhRoot"}), Ours(t));
  tr.ClickIcon(0);
  EXPECT_EQ((Rows{"0:OhRoot", "1:OhMid", "1:OhSide"}), Ours(t));
  tr.ClickIcon(1);
  EXPECT_EQ((Rows{"0:OhRoot", "1:OhMid", "2:OhLow", "1:OhSide"}), Ours(t));
  tr.ClickIcon(0);
  EXPECT_EQ((Rows{"0:OhRoot"}), Ours(t));
  // A click on the text selects ("Click"); + and - open and close the selected row.
  ClearLog(tr.form);
  POINT p = tr.At(0, true);
  testkit::MouseTo(p.x, p.y);
  testkit::LeftButton(true);
  testkit::LeftButton(false);
  AppPump(120);
  EXPECT_EQ(0, t.GetSelIndex());
  EXPECT_EQ("Click,", Events(tr.form));
  testkit::Keystroke(VK_ADD);
  AppPump(120);
  EXPECT_EQ((Rows{"0:OhRoot", "1:OhMid", "1:OhSide"}), Ours(t));
  testkit::Keystroke(VK_SUBTRACT);
  AppPump(120);
  EXPECT_EQ((Rows{"0:OhRoot"}), Ours(t));
  // A double click on the text opens the row and raises "DblClick".
  ClearLog(tr.form);
  testkit::DoubleClick();
  AppPump(120);
  EXPECT_EQ((Rows{"0:OhRoot", "1:OhMid", "1:OhSide"}), Ours(t));
  EXPECT_NE(std::string::npos, Events(tr.form).find("DblClick,")) << Events(tr.form);
}

// Each case opens rows by name (at their level), then closes one: exactly the closed
// row's subtree goes. The Group lists OhRoot and OhSide as top rows; OhSide derives from
// OhRoot, so a close by derivation would take the later top row as well.
TEST(ObjectHierarchy, CloseRemovesExactlyTheSubtree) {
  Tree tr("OhForm3");
  ASSERT_NE(nullptr, tr.t);
  IWObjectHierarchy& t = *tr.t;
  struct Step {
    const char* name;
    int level;
  };
  struct Case {
    std::vector<Step> open;
    Step close;
    Rows want;
  } cases[] = {
      {{{"OhRoot", 0}}, {"OhRoot", 0}, {"0:OhRoot", "0:OhSide"}},
      {{{"OhRoot", 0}, {"OhMid", 1}}, {"OhRoot", 0}, {"0:OhRoot", "0:OhSide"}},
      {{{"OhRoot", 0}, {"OhMid", 1}, {"OhLow", 2}},
       {"OhMid", 1},
       {"0:OhRoot", "1:OhMid", "1:OhSide", "0:OhSide"}},
      {{{"OhRoot", 0}, {"OhSide", 0}}, {"OhRoot", 0}, {"0:OhRoot", "0:OhSide", "1:OhDyn"}},
      {{{"OhSide", 0}, {"OhRoot", 0}}, {"OhSide", 0}, {"0:OhRoot", "1:OhMid", "1:OhSide", "0:OhSide"}},
  };
  RunBasic(tr.path + ".ShowDynamics = True\n" + tr.path + ".Group = OhGroup");
  for (const Case& c : cases) {
    RunBasic(tr.path + ".Reset");
    ASSERT_EQ((Rows{"0:OhRoot", "0:OhSide"}), Ours(t));
    for (const Step& s : c.open) t.ExpandRow(IndexOf(t, s.name, s.level));
    int at = IndexOf(t, c.close.name, c.close.level);
    RunBasic(tr.path + ".CollapseItem(" + std::to_string(at) + ")");
    EXPECT_EQ(c.want, Ours(t)) << c.close.name;
    EXPECT_FALSE(t.RowIsOpen(at));
  }
}

TEST(ObjectHierarchy, SelObjectOpensTheAncestorsWithoutClick) {
  Tree tr("OhForm4");
  ASSERT_NE(nullptr, tr.t);
  IWObjectHierarchy& t = *tr.t;
  RunBasic(tr.path + ".ShowDynamics = True\n" + tr.path + ".Reset");
  ClearLog(tr.form);
  RunBasic(tr.path + ".SelObject = OhLow");
  EXPECT_EQ((Rows{"0:OhOther", "0:OhRoot", "1:OhMid", "2:OhLow", "1:OhSide"}), Ours(t));
  EXPECT_EQ(Store::Find("OhLow"), t.pdGetSelObject());
  EXPECT_EQ("OhLow", Value(tr.path + ".Text", "String"));
  EXPECT_EQ("", Events(tr.form));
  // An object no listed row leads to: the selection stays; Nothing clears it.
  RunBasic(tr.path + ".RootObject = OhMid\n" + tr.path + ".SelObject = OhLow");
  EXPECT_EQ((Rows{"0:OhMid", "1:OhLow"}), Ours(t));
  t.pdSetSelObject(Store::Find("OhSide"));
  EXPECT_EQ(1, t.GetSelIndex());
  RunBasic(tr.path + ".RootObject = Nothing");
  RunBasic(tr.path + ".SelObject = OhLeaf");
  EXPECT_EQ(Store::Find("OhLeaf"), t.pdGetSelObject());
  const int leaf = t.GetSelIndex();
  EXPECT_GT(leaf, 0);
  ASSERT_TRUE(t.Accepts(Store::Get().dynamics.back().get()));
  t.pdSetSelObject(Store::Get().dynamics.back().get());
  EXPECT_EQ(leaf, t.GetSelIndex());
  RunBasic(tr.path + ".SelObject = Nothing");
  EXPECT_EQ(-1, t.GetSelIndex());
  EXPECT_EQ("", Value(tr.path + ".Text", "String"));
  EXPECT_EQ("", Events(tr.form));
}

BasicOutcome Try(const std::string& statements) {
  return BasicRunner::CompileAndRun("Sub S()\n" + statements + "\nEnd Sub\n", "S");
}

TEST(ObjectHierarchy, CopyAndDestroyTheSelectedObject) {
  Tree tr("OhForm5");
  ASSERT_NE(nullptr, tr.t);
  IWObjectHierarchy& t = *tr.t;
  RunBasic(tr.path + ".Reset\n" + tr.path + ".SelObject = OhLeaf");
  // A leaf's copy shows under it, selected.
  RunBasic(tr.path + ".CopySelectedObject(\"OhLeafCopy\")");
  InterObjRep* copy = Store::Find("OhLeafCopy");
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(Store::Find("OhLeaf"), copy->parent());
  EXPECT_EQ(copy, t.pdGetSelObject());
  EXPECT_EQ((Rows{"0:OhOther", "0:OhRoot", "1:OhMid", "2:OhLow", "3:OhLeaf", "4:OhLeafCopy", "1:OhSide"}),
            Ours(t));
  // A closed row with children: it opens and shows the copy among them.
  RunBasic(tr.path + ".SelObject = OhMid\n" + tr.path + ".CollapseItem(" +
           std::to_string(IndexOf(t, "OhMid")) + ")\n" + tr.path + ".CopySelectedObject(\"OhMidCopy\")");
  EXPECT_EQ((Rows{"0:OhOther", "0:OhRoot", "1:OhMid", "2:OhLow", "2:OhMidCopy", "1:OhSide"}), Ours(t));
  EXPECT_EQ(Store::Find("OhMidCopy"), t.pdGetSelObject());

  // Refused: a name in use, an empty name, nothing selected. Nothing changes.
  const Rows before = Ours(t);
  struct Bad {
    std::string statements, mentions;
  } bad[] = {
      {tr.path + ".CopySelectedObject(\"OhRoot\")", "OhRoot"},
      {tr.path + ".CopySelectedObject(\"\")", "OhMidCopy"},
      {tr.path + ".ListIndex = -1\n" + tr.path + ".CopySelectedObject(\"OhNone\")", "selected"},
  };
  for (const Bad& b : bad) {
    BasicOutcome out = Try(b.statements);
    EXPECT_FALSE(out.ok) << b.statements;
    EXPECT_NE(std::string::npos, out.error.find(b.mentions)) << out.error;
    EXPECT_EQ(before, Ours(t));
  }
  EXPECT_EQ(nullptr, Store::Find("OhNone"));

  // Destroying the last row selects the new last row.
  RunBasic(tr.path + ".RootObject = OhMid\n" + tr.path + ".ExpandItem(0)");
  ASSERT_EQ((Rows{"0:OhMid", "1:OhLow", "1:OhMidCopy"}), Ours(t));
  InterObjRep* last = Store::Find("OhMidCopy");
  RunBasic(tr.path + ".ListIndex = 2\n" + tr.path + ".DestroySelectedObject");
  EXPECT_EQ((Rows{"0:OhMid", "1:OhLow"}), Ours(t));
  EXPECT_EQ(1, t.GetSelIndex());
  EXPECT_TRUE(last->flags() & (InterObjRep::kFlagCondemned | InterObjRep::kFlagDestroyed));
  // DestroySelectedObject with nothing selected does nothing.
  RunBasic(tr.path + ".ListIndex = -1\n" + tr.path + ".DestroySelectedObject");
  EXPECT_EQ(2, t.GetCount());
}

TEST(ObjectHierarchy, CopyUnderAnEmbeddedTopRowIsRefused) {
  Tree tr("OhForm6");
  ASSERT_NE(nullptr, tr.t);
  IWObjectHierarchy& t = *tr.t;
  RunBasic(tr.path + ".ShowEmbeds = True\n" + tr.path + ".RootObject = " + tr.path + "\n" + tr.path +
           ".ListIndex = 0");
  ASSERT_EQ(1, t.GetCount());
  EXPECT_EQ(InterObjRep::kKindEmbedded, t.RowObject(0)->kind());
  EXPECT_EQ(TObjectHierarchy::IconNone, t.ItemIconIndex(t.ItemAt(0), false));
  BasicOutcome out = Try(tr.path + ".CopySelectedObject(\"OhEmbedCopy\")");
  EXPECT_FALSE(out.ok);
  EXPECT_NE(std::string::npos, out.error.find("OhForm6.T")) << out.error;
  EXPECT_EQ(nullptr, Store::Find("OhEmbedCopy"));
  EXPECT_EQ(1, t.GetCount());
}

TEST(ObjectHierarchy, GoneObjectsShowEmptyUntilRefresh) {
  Tree tr("OhForm7");
  ASSERT_NE(nullptr, tr.t);
  IWObjectHierarchy& t = *tr.t;
  Faultp<InterObjRep> gone(new InterObjRep(Store::Find("OhSide"), "OhGone", 254));
  RunBasic(tr.path + ".ShowDynamics = True\n" + tr.path + ".RootObject = OhSide\n" + tr.path +
           ".ExpandItem(0)");
  ASSERT_EQ((Rows{"0:OhSide", "1:OhDyn", "1:OhGone"}), Ours(t));
  gone->BeginDestroy();
  gone.clear();
  InterObjRep::DeleteObjects();
  EXPECT_EQ((Rows{"0:OhSide", "1:OhDyn", "1:"}), Ours(t));
  EXPECT_EQ(TObjectHierarchy::IconNone, t.ItemIconIndex(t.ItemAt(2), false));
  RunBasic(tr.path + ".Refresh");
  EXPECT_EQ((Rows{"0:OhSide", "1:OhDyn"}), Ours(t));
}

// Each icon kind at the middle of its cell in its own colour, the key colour showing the
// row's background at the cell's corner.
TEST(ObjectHierarchy, IconsAreDrawnFromTheLibrarysBitmapWithTheirMasks) {
  Tree tr("OhForm8");
  ASSERT_NE(nullptr, tr.t);
  IWObjectHierarchy& t = *tr.t;
  t.pdSetBackColor(0x80C0FF);  // orange-ish, no icon colour
  RunBasic(tr.path + ".ShowDynamics = True\n" + tr.path + ".ShowEmbeds = True\n" + tr.path + ".Clear");
  RunBasic("Dim i As Integer\ni = " + tr.path + ".AddItem(OhRoot)\ni = " + tr.path +
           ".AddItem(OhSide)\ni = " + tr.path + ".AddItem(OhOther)\ni = " + tr.path + ".AddItem(" + tr.path +
           ")");
  t.ExpandRow(IndexOf(t, "OhRoot", 0));
  RunBasic(tr.path + ".ListIndex = -1");
  struct Want {
    int row, icon;
    COLORREF colour;
  } want[] = {
      {IndexOf(t, "OhRoot", 0), TObjectHierarchy::IconOpen, RGB(0, 255, 0)},
      {IndexOf(t, "OhSide", 0), TObjectHierarchy::IconClosed, RGB(255, 255, 0)},
      {IndexOf(t, "OhOther", 0), TObjectHierarchy::IconLeaf, RGB(0, 0, 255)},
      {t.FindRow(Store::Find("OhForm8.T")), TObjectHierarchy::IconNone, RGB(255, 0, 0)},
  };
  ::RedrawWindow(t.HWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  AppPump();
  testkit::Image shot = testkit::Capture(t.HWindow);
  for (const Want& w : want) {
    ASSERT_GE(w.row, 0);
    EXPECT_EQ(w.icon, t.ItemIconIndex(t.ItemAt(w.row), false)) << w.row;
    TRect r = t.GetItemRect(w.row);
    const int left = t.RowLevel(w.row) * t.GetIndentWidth() + (t.GetIconWidth() - 16) / 2;
    const int top = r.top + (r.Height() - 16) / 2;
    const COLORREF back = shot.Pixel(r.right - 3, r.top + 1);
    EXPECT_EQ(0x80C0FFu, back) << w.row;
    EXPECT_EQ(w.colour, shot.Pixel(left + 4, top + 9)) << w.row;
    EXPECT_EQ(back, shot.Pixel(left, top)) << w.row;                  // the key colour
    EXPECT_EQ(RGB(0, 0, 0), shot.Pixel(left + 3, top + 2)) << w.row;  // the outline
  }
  // A palette change loads them again.
  ::SendMessageA(t.HWindow, WM_PALETTECHANGED, 0, 0);
  ::RedrawWindow(t.HWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  AppPump();
  testkit::Image again = testkit::Capture(t.HWindow);
  EXPECT_EQ(shot.rgb, again.rgb);
}

TEST(ObjectHierarchy, TwoTreesKeepTheirTextsAndFontKeepsTheRows) {
  Tree tr("OhForm9", "  Type U From ObjectHierarchy\n  End Type\n");
  ASSERT_NE(nullptr, tr.t);
  IWObjectHierarchy& t = *tr.t;
  IWObjectHierarchy* u = Embedded<IWObjectHierarchy>(tr.form, "U");
  ASSERT_NE(nullptr, u);
  u->imMove(4700, 100, 1200, 2000);
  RunBasic(tr.path + ".RootObject = OhRoot\nOhForm9.U.RootObject = OhOther");
  tFontSelector sel = 0;
  long colour = -1;
  RWCString a = t.ItemText(t.ItemAt(0), sel, colour);
  RWCString b = u->ItemText(u->ItemAt(0), sel, colour);
  EXPECT_EQ("OhRoot", std::string(a.data()));
  EXPECT_EQ("OhOther", std::string(b.data()));
  RunBasic(tr.path + ".ListIndex = 0\nOhForm9.U.ListIndex = 0");
  EXPECT_EQ("OhRoot", Value(tr.path + ".Text", "String"));
  EXPECT_EQ("OhOther", Value("OhForm9.U.Text", "String"));

  // The font: a new window, the rows refilled closed, the selected object selected.
  RunBasic(tr.path + ".RootObject = Nothing\n" + tr.path + ".SelObject = OhLow");
  const Rows tops = {"0:OhOther", "0:OhRoot"};
  const HWND old = t.HWindow;
  RunBasic("OhFont.Size = 20\n" + tr.path + ".Font = OhFont");
  EXPECT_NE(old, t.HWindow);
  EXPECT_EQ(Store::Find("OhFont"), t.pdGetFont());
  EXPECT_EQ(Store::Find("OhLow"), t.pdGetSelObject());
  EXPECT_EQ((Rows{"0:OhOther", "0:OhRoot", "1:OhMid", "2:OhLow", "1:OhSide"}), Ours(t));
  EXPECT_GE(t.GetItemHeight(), 20);
  EXPECT_EQ(t.GetItemHeight(), (int)::SendMessageA(t.HWindow, LB_GETITEMHEIGHT, 0, 0));
  RunBasic(tr.path + ".Reset");
  EXPECT_EQ(tops, Ours(t));
  // Not a font: ignored.
  RunBasic(tr.path + ".Font = OhRoot");
  EXPECT_EQ(Store::Find("OhFont"), t.pdGetFont());
}

}  // namespace
