// "Control" on the X display: its signature, the list-box inset, the tab bits, the
// text with and without a window, sizes stored in twips, the data-binding methods, the
// text unload and damaged blocks.
#include <gtest/gtest.h>

#include "formkit.h"
#include "guiobjects1/iwscreen.h"
#include "winlib/listbox.h"

namespace {

using namespace formkit;

// A control over the window library's list box (the published list box comes later).
class TestList : public IWControl, public TListBox {
 public:
  // The null argument stands for the store object: the tests drive the control directly, so
  // nothing from the object store backs it.
  TestList() : IWControl(nullptr) {}
  // The overrides choose between the two bases. The class name comes from TListBox, so the window
  // made is a real list box, while Create and the item searches go through IWControl. Sending
  // Create to the list box instead would bypass the code whose inset is tested below.
  const char* GetClassName() override { return TListBox::GetClassName(); }
  bool Create() override { return IWControl::Create(); }
  int CharToItem(uint k, uint c) override { return IWControl::CharToItem(k, c); }
  int VKeyToItem(uint k, uint c) override { return IWControl::VKeyToItem(k, c); }
  bool Find(TEventInfo& ev, TEqualOperator eq) override { return IWControl::Find(ev, eq); }
};

// A plain control (its class is the library's "OvWindow") without a store object.
class TestControl : public IWControl {
 public:
  TestControl() : IWControl(nullptr) {}
};

// GetWindowRect answers in screen coordinates, and a null source window tells MapWindowPoints just
// that. The count of 2 treats the RECT as its two corner points, so both are moved into the
// parent's client area, where they can be compared with Attr.
RECT RectInParent(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  MapWindowPoints(nullptr, GetParent(h), (POINT*)&r, 2);
  return r;
}

TEST(Control, IsPublishedUnderWindowWithItsMembers) {
  TestApp();
  InterObjRep* proto = ObjectStore::find("Control");
  ASSERT_NE(nullptr, proto);
  EXPECT_STREQ("Orvanel.Control", proto->progId());
  EXPECT_EQ(ObjectStore::find("Window"), proto->parent());
  // The loop variable is streamed into the failure message, so a missing member is reported by its
  // name.
  for (const char* m : {"TabStop", "TabGroup", "Update", "UpdateDataSource", "TextUnload", "Caption"})
    EXPECT_NE(nullptr, proto->findField(m)) << m;
  EXPECT_NE(nullptr, EnumRep::find("ControlAlignmentEnum"));
}

TEST(Control, AListBoxIsMadeOnePixelInsideItsRectangle) {
  TestApp();
  HiddenParent holder;
  // The made rectangle is the one asked for, less a pixel on each side: x 5 and width 10 give a
  // left of 5 + 1 = 6 and a right of 5 + 10 - 1 = 14. For the 1 by 1 case that sum would put the
  // right edge at 5, left of 6, so the size stops at zero and the expected rectangle is the empty
  // one at 6, 6.
  struct Case {
    int x, y, w, h;
    RECT made;
  } cases[] = {
      {5, 5, 10, 10, {6, 6, 14, 14}},
      {5, 5, 1, 1, {6, 6, 6, 6}},
      {0, 0, 40, 30, {1, 1, 39, 29}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    Owned<TestList> list(new TestList);
    list->Attr.Style |= LBS_NOINTEGRALHEIGHT;  // no rounding to whole rows
    list->SetParent(holder.window());
    // The place has to be in Attr before Create, which makes the window from it.
    list->Attr.X = c.x;
    list->Attr.Y = c.y;
    list->Attr.W = c.w;
    list->Attr.H = c.h;
    ASSERT_TRUE(list->Create());
    RECT r = RectInParent(list->HWindow);
    EXPECT_EQ(c.made.left, r.left);
    EXPECT_EQ(c.made.top, r.top);
    EXPECT_EQ(c.made.right, r.right);
    EXPECT_EQ(c.made.bottom, r.bottom);
    // The geometry in twips and the attributes are the place asked for: the inset is
    // the window's alone.
    EXPECT_EQ(c.w * IWScreen::TwipsPerPixelX(), list->twipsWidth());
    // These checks would fail if the inset were written back: for the first case the left edge has
    // to be 5 pixels in twips, not 6. A stored inset would move the control by another pixel each
    // time it was made again.
    EXPECT_EQ(c.x * IWScreen::TwipsPerPixelX(), list->twipsLeft());
    EXPECT_EQ(c.h * IWScreen::TwipsPerPixelY(), list->twipsHeight());
    EXPECT_EQ(c.y * IWScreen::TwipsPerPixelY(), list->twipsTop());
    EXPECT_EQ(c.w, list->Attr.W);
    EXPECT_EQ(c.x, list->Attr.X);
  }
}

// The counterpart of the list box test: without the inset the edges are simply 5 + 10 = 15 and 7 +
// 12 = 19.
TEST(Control, AnotherClassIsMadeWhereAsked) {
  TestApp();
  HiddenParent holder;
  Owned<TestControl> c(new TestControl);
  c->SetParent(holder.window());
  c->Attr.X = 5;
  c->Attr.Y = 7;
  c->Attr.W = 10;
  c->Attr.H = 12;
  ASSERT_TRUE(c->Create());
  RECT r = RectInParent(c->HWindow);
  EXPECT_EQ(5, r.left);
  EXPECT_EQ(7, r.top);
  EXPECT_EQ(15, r.right);
  EXPECT_EQ(19, r.bottom);
  // The test never asks for WS_CLIPSIBLINGS, so the bit has to come from the control's own
  // creation.
  EXPECT_TRUE(GetWindowLongA(c->HWindow, GWL_STYLE) & WS_CLIPSIBLINGS);
}

TEST(Control, TabStopAndTabGroupAreTheStyleBits) {
  TestApp();
  HiddenParent holder;
  // Pointers to members let one body check both properties. Each row pairs a setter and getter
  // with the style bit they must work on, so a swapped bit shows up in the row's name.
  struct Bit {
    const char* name;
    uint32_t bit;
    void (IWControl::*set)(long);
    long (IWControl::*get)();
  } bits[] = {{"TabStop", WS_TABSTOP, &IWControl::pdSetTabStop, &IWControl::pdGetTabStop},
              {"TabGroup", WS_GROUP, &IWControl::pdSetTabGroup, &IWControl::pdGetTabGroup}};
  // Without a window there is no live style to change, so the bit has to be kept in the
  // attributes; with one, the window's style must follow as well. Both rounds expect the same
  // answers.
  for (bool live : {false, true}) {
    for (const Bit& b : bits) {
      SCOPED_TRACE(std::string(b.name) + (live ? " live" : " no window"));
      Owned<TestControl> c(new TestControl);
      c->SetParent(holder.window());
      if (live) {
        ASSERT_TRUE(c->Create());
      }
      ((*c).*b.set)(0);
      EXPECT_EQ(0, ((*c).*b.get)());
      EXPECT_EQ(0u, c->GetStyle() & b.bit);
      ((*c).*b.set)(-1);
      // True is -1, as in Basic, and not the value of the style bit.
      EXPECT_EQ(-1, ((*c).*b.get)());
      EXPECT_EQ(b.bit, c->GetStyle() & b.bit);
      EXPECT_EQ(b.bit, c->Attr.Style & b.bit);
      ((*c).*b.set)(0);
      // The first clearing may have found the bit already off; this one proves that a bit that was
      // set is taken away again.
      EXPECT_EQ(0, ((*c).*b.get)());
      EXPECT_EQ(0u, c->GetStyle() & b.bit);
    }
  }
}

TEST(Control, TextNeedsAWindowAndMarksTheDataChanged) {
  TestApp();
  HiddenParent holder;
  Owned<TestControl> c(new TestControl);
  c->SetParent(holder.window());
  // Text set before Create is dropped, not kept for later: it leaves DataChanged at 0, and the
  // window made afterwards still has an empty text.
  c->pdSetText("lost");
  EXPECT_EQ(0, c->pdGetDataChanged());
  ValString before(c->pdGetText());
  EXPECT_EQ("", before.str());
  ASSERT_TRUE(c->Create());
  EXPECT_EQ("", ValString(c->pdGetText()).str());
  // Null is ignored even with a window: the change mark stays at 0, so the -1 further down can
  // only come from the text "kept".
  c->pdSetText(nullptr);
  EXPECT_EQ(0, c->pdGetDataChanged());
  c->pdSetText("kept");
  EXPECT_EQ(-1, c->pdGetDataChanged());
  EXPECT_EQ("kept", ValString(c->pdGetText()).str());
  EXPECT_EQ("kept", c->GetWindowText());
  // The binding methods: Update shows a value, UpdateDataSource gives the text back.
  c->imUpdate("from the record");
  EXPECT_EQ("from the record", c->GetWindowText());
  // The value starts as "x" to show that UpdateDataSource replaces what was there.
  ValString back("x");
  c->imUpdateDataSource(&back);
  EXPECT_EQ("from the record", back.str());
}

TEST(Control, RestoredSizesNotMadeByTheWindowLayerAreStoredInTwips) {
  TestApp();
  HiddenParent holder;
  Owned<TestControl> c(new TestControl);
  c->SetParent(holder.window());
  c->Attr.W = 20;
  c->Attr.H = 10;
  ASSERT_TRUE(c->Create());
  const int tx = IWScreen::TwipsPerPixelX(), ty = IWScreen::TwipsPerPixelY();
  ::MoveWindow(c->HWindow, 0, 0, 30, 40, FALSE);  // a size from outside: stored
  // MoveWindow sends WM_SIZE before it returns, so the stored size can be read at once. With 15
  // twips to a pixel, for example, 30 pixels would be kept as 450.
  EXPECT_EQ(30 * tx, c->twipsWidth());
  EXPECT_EQ(40 * ty, c->twipsHeight());
  c->SetFlag(IWWindow::kMoving);  // the window layer's own change: not taken back
  ::MoveWindow(c->HWindow, 0, 0, 50, 60, FALSE);
  c->ClearFlag(IWWindow::kMoving);
  // The window is now 50 wide while the stored width still stands for 30. This difference is what
  // lets the messages below show whether they were stored.
  EXPECT_EQ(30 * tx, c->twipsWidth());
  for (WPARAM type : {SIZE_MAXIMIZED, SIZE_MINIMIZED}) {  // other size types keep it
    SendMessageA(c->HWindow, WM_SIZE, type, MAKELPARAM(50, 60));
    EXPECT_EQ(30 * tx, c->twipsWidth());
    EXPECT_EQ(40 * ty, c->twipsHeight());
  }
  // The same 50 by 60 that was ignored twice is now taken, since the type is SIZE_RESTORED and
  // kMoving is clear. The width travels in the low word and the height in the high word.
  SendMessageA(c->HWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(50, 60));
  EXPECT_EQ(50 * tx, c->twipsWidth());
  EXPECT_EQ(60 * ty, c->twipsHeight());
}

TEST(Control, TextUnloadWritesTheWindowThenVisibleTabStopTabGroup) {
  ASSERT_TRUE(ReadObjects("Type UnloadHost From Form\n  Type Ctl From Control\n  End Type\nEnd Type\n"));
  // Both properties are set to True first, so that the unload has lines for them to write.
  RunBasic("UnloadHost.Ctl.TabStop = True\nUnloadHost.Ctl.Visible = True");
  BasicOutcome out = BasicRunner::CompileAndRun(
      "Function F() As String\n  Dim s As String\n  Dim r As Integer\n  r = UnloadHost.Ctl.TextUnload(\"  "
      "\", s)\n"
      "  F = r & \"|\" & s\nEnd Function\n",
      "F");
  ASSERT_TRUE(out.ok) << out.error;
  const std::string& t = out.result;
  // The Basic function joins the result of TextUnload and the text with a bar, so "-1|" at
  // position 0 means that TextUnload returned True.
  EXPECT_EQ(0u, t.find("-1|")) << t;
  size_t move = t.find(".Move("), visible = t.find(".Visible"), stop = t.find(".TabStop"),
         group = t.find(".TabGroup");
  // These must stop the test: npos is the largest size_t, so a missing ".TabGroup" would otherwise
  // pass the order check below as if it came last.
  ASSERT_NE(std::string::npos, move) << t;
  ASSERT_NE(std::string::npos, visible) << t;
  ASSERT_NE(std::string::npos, stop) << t;
  ASSERT_NE(std::string::npos, group) << t;
  EXPECT_LT(move, visible);
  EXPECT_LT(visible, stop);
  EXPECT_LT(stop, group);
}

TEST(Control, ADamagedOrNewerBlockFailsNamingControl) {
  TestApp();
  Owned<TestControl> good(new TestControl);
  good->pdSetCaption("Stored");
  Bytes block = SaveBlock(*good);
  ASSERT_GT(block.size(), 4u);
  EXPECT_EQ(1, block[0]);  // the control's revision, then the window's block
  EXPECT_EQ(1, block[1]);
  // Three broken copies of one good block: a control revision of 2 where 1 is current, a block
  // that ends after six bytes, and a window revision of 9 behind a valid control revision. In the
  // last one the fault lies in the window's part, yet the error must still name the control.
  Bytes newer = block;
  newer[0] = 2;
  Bytes cut(block.begin(), block.begin() + 6);
  Bytes innerNewer = block;
  innerNewer[1] = 9;
  for (const Bytes* b : {&newer, &cut, &innerNewer}) {
    Owned<TestControl> c(new TestControl);
    try {
      LoadBlock(*c, *b);
      // Reached only when the load did not throw. An exception of another type is not caught here
      // and fails the test too.
      ADD_FAILURE() << "loaded";
    } catch (const ObjectLoadFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("'Control'")) << e.what();
    }
  }
  // The unchanged block loads into a new control, which shows that the failures above come from
  // the changes made to the copies.
  Owned<TestControl> copy(new TestControl);
  LoadBlock(*copy, block);
  EXPECT_EQ("Stored", ValString(copy->pdGetCaption()).str());
}

}  // namespace
