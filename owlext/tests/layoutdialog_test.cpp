// The layout dialog: a template dialog whose controls (and two windows without an id) are
// placed by layout metrics, read back at two sizes; the questions it asks; idle time.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "owlext/layoutdialog.h"
#include "winlib/applicat.h"
#include "winlib/button.h"
#include "winlib/listbox.h"
#include "winlib/static.h"

namespace {

// Checks a layout dialog from outside by scripting its questions and recording what comes back.
// The test dialog answers each id it is asked about with metrics and a child window, logging the
// id first, while its two static children log the idle counts that reach them. The tests create
// the dialog, then compare those logs, and the child rectangles at two sizes, with values worked
// out by hand.
class TIdleStatic : public TStatic {
 public:
  TIdleStatic(TWindow* parent, const char* text) : TStatic(parent, 0, text, 0, 0, 10, 10) {}
  bool IdleAction(long idleCount) override {
    idles.push_back(idleCount);
    return true;
  }
  std::vector<long> idles;
};

class TTestDialog : public TLayoutDialog {
 public:
  explicit TTestDialog(bool endless = false) : TLayoutDialog(nullptr, 300), endless_(endless) {
    list = new TListBox(this, 301);
    edit = new TStatic(this, 302);
    ok = new TButton(this, IDOK);
    a = new TIdleStatic(this, "A");
    b = new TIdleStatic(this, "B");
  }

  // Logging comes before the switch, so a question answered with null is recorded too; the tests
  // rely on that closing entry.
  TWindow* GetDlgItemMetrics(int id, TLayoutMetrics& m) override {
    asked.push_back(id);
    switch (id) {
      case 301:  // fills the top, down to 5 above the button
        m.X.Absolute(lmLeft, 10);
        m.Y.Absolute(lmTop, 10);
        m.Width.Set(lmRight, lmLeftOf, lmParent, lmRight, 10);
        m.Height.Set(lmBottom, lmAbove, ok, lmTop, 5);
        return list;
      case IDOK:  // 60 x 20 in the bottom right corner
        m.X.Set(lmRight, lmLeftOf, lmParent, lmRight, 10);
        m.Y.Set(lmBottom, lmAbove, lmParent, lmBottom, 10);
        m.Width.Absolute(lmWidth, 60);
        m.Height.Absolute(lmHeight, 20);
        return ok;
      case 302:  // left of the button, on its line
        m.X.Absolute(lmLeft, 10);
        m.Y.SameAs(ok, lmTop);
        m.Width.LeftOf(ok, 10);
        m.Height.SameAs(ok, lmHeight);
        return edit;
      case -1:
        m.X.Absolute(lmLeft, 5);
        m.Y.Absolute(lmTop, 0);
        m.Width.Absolute(lmWidth, 30);
        m.Height.Absolute(lmHeight, 8);
        return a;
      case -2:
        m.X.RightOf(a, 4);
        m.Y.SameAs(a, lmTop);
        m.Width.Absolute(lmWidth, 20);
        m.Height.Absolute(lmHeight, 8);
        return b;
    }
    // Reached by a negative id only from -3 on, since -1 and -2 return above. Null ends the
    // questions; the endless variant hands back a again, with m untouched.
    return endless_ && id < 0 ? a : nullptr;
  }

  // Gives the child's rectangle in the dialog's client coordinates. A RECT is mapped as two
  // points, its top left and bottom right corners.
  TRect RectOf(TWindow* child) const {
    RECT r;
    ::GetWindowRect(child->HWindow, &r);
    ::MapWindowPoints(nullptr, HWindow, reinterpret_cast<POINT*>(&r), 2);
    return TRect(r);
  }

  TListBox* list;
  TStatic* edit;
  TButton* ok;
  TIdleStatic *a, *b;
  std::vector<int> asked;

 private:
  bool endless_;
};

TEST(LayoutDialog, ChildrenArePlacedByTheirMetricsAtEverySize) {
  TTestDialog dlg;
  ASSERT_TRUE(dlg.Create());
  // Every child's id (the two made in code have 0), then -1, -2 until none.
  std::vector<int> ids(dlg.asked.begin(), dlg.asked.end() - 3);
  // Sorted so that the test does not depend on the order in which the children are asked about.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{0, 0, IDOK, 301, 302}));
  EXPECT_EQ(std::vector<int>(dlg.asked.end() - 3, dlg.asked.end()), (std::vector<int>{-1, -2, -3}));

  for (TSize size : {TSize(400, 300), TSize(300, 200)}) {
    SCOPED_TRACE(size.cx);
    dlg.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    const int w = dlg.GetClientRect().Width(), h = dlg.GetClientRect().Height();
    // The expected rectangles below are built from the client size, which must follow the
    // requested one.
    ASSERT_EQ(w, size.cx);
    EXPECT_EQ(dlg.RectOf(dlg.ok), TRect(w - 70, h - 30, w - 10, h - 10));
    EXPECT_EQ(dlg.RectOf(dlg.list), TRect(10, 10, w - 10, h - 35));
    // The right edge is the button's left, w - 70, less the gap of 10: 320 at width 400.
    EXPECT_EQ(dlg.RectOf(dlg.edit), TRect(10, h - 30, w - 80, h - 10));
    EXPECT_EQ(dlg.RectOf(dlg.a), TRect(5, 0, 35, 8));
    EXPECT_EQ(dlg.RectOf(dlg.b), TRect(39, 0, 59, 8));
  }
  dlg.Destroy();
  EXPECT_NO_THROW(TApplication::ResumeThrow());
}

TEST(LayoutDialog, ADialogThatKeepsAnsweringIsAskedNoMoreThanItHasChildren) {
  TTestDialog dlg(true);
  ASSERT_TRUE(dlg.Create());
  // With the five children made in the constructor, the last question is -5.
  EXPECT_EQ(dlg.asked.back(), -int(dlg.NumChildren()));
  dlg.Destroy();
}

TEST(LayoutDialog, TheFirstIdleCallGoesToTheChildren) {
  TTestDialog dlg;
  ASSERT_TRUE(dlg.Create());
  // False even though both children return true from their own idle action.
  EXPECT_FALSE(dlg.IdleAction(0));
  EXPECT_FALSE(dlg.IdleAction(1));
  EXPECT_FALSE(dlg.IdleAction(2));
  // A single entry of 0 shows that the calls with 1 and 2 never reached the child.
  EXPECT_EQ(dlg.a->idles, std::vector<long>{0});
  EXPECT_EQ(dlg.b->idles, std::vector<long>{0});
  dlg.Destroy();
}

}  // namespace
