// The glass's geometric actions as undo items of the shared history on a real form:
// descriptions, undo and redo to the pixel, and the purge of one glass's items when it
// goes while another glass's stay.
#include <gtest/gtest.h>

#include <functional>

#include "historyglass.h"

namespace {

using namespace historykit;

class GlassUndo : public ::testing::Test {
 protected:
  void SetUp() override {
    PublishOvdev();
    ClearHistory();
    f.reset(new HistoryForm);
    ASSERT_NE(nullptr, f->glass);
    SharedGlassSettings() = GlassSettings();
  }
  void TearDown() override {
    f.reset();
    ClearHistory();
  }
  std::vector<TRect> Rects() const {
    std::vector<TRect> out;
    for (int i = 0; i < 3; ++i) out.push_back(f->Outer(f->Button(i)));
    return out;
  }
  void SelectAll() { f->glass->SelectExactly({f->Button(0), f->Button(1), f->Button(2)}); }
  std::unique_ptr<HistoryForm> f;
};

TEST_F(GlassUndo, MovesOfOneAndOfThreeControlsAreDescribedAndUndone) {
  HistoryGlass* g = f->glass;
  const std::vector<TRect> start = Rects();
  g->Select(f->Button(0));
  TRect to = start[0];
  to.Offset(10, 30);
  g->RecordMoveSize(start[0], to);
  EXPECT_EQ("Move/Size", NextUndo());
  SelectAll();
  const std::vector<TRect> one = Rects();
  TRect frame(one[0].left, one[0].top, one[2].right, one[2].bottom);
  TRect bigger = frame;
  bigger.right += 60;
  g->RecordMoveSize(frame, bigger);
  EXPECT_EQ("Group Move/Size", NextUndo());
  const std::vector<TRect> both = Rects();
  EXPECT_NE(one, both);
  ObjectEditorMgr::Undo();
  EXPECT_EQ(one, Rects());
  EXPECT_EQ("Group Move/Size", NextRedo());
  ObjectEditorMgr::Undo();
  EXPECT_EQ(start, Rects());
  ObjectEditorMgr::Redo();
  ObjectEditorMgr::Redo();
  EXPECT_EQ(both, Rects());
  EXPECT_EQ(3, g->SelectedCount());  // a redo selects its windows
}

TEST_F(GlassUndo, SpacingAlignmentAndArrangementUndoAndRedoToThePixel) {
  HistoryGlass* g = f->glass;
  struct Step {
    const char* description;
    std::function<void()> act;
  };
  GlassArray a;
  a.rows = 2, a.columns = 2, a.rowGap = 5, a.columnGap = 5, a.width = 60, a.height = 25;
  const Step steps[] = {
      {"Horizontal spacing", [&] { g->Spacing(4, kGlassHorizontal); }},
      {"Vertical spacing", [&] { g->Spacing(4, kGlassVertical); }},
      {"Alignment", [&] { g->Align(kAlignTop); }},
      {"Array arrangement", [&] { g->ArrangeArray(a); }},
  };
  for (const Step& s : steps) {
    SelectAll();
    const std::vector<TRect> before = Rects();
    const int cursor = Cursor();
    s.act();
    ASSERT_EQ(cursor + 1, Cursor()) << s.description;
    EXPECT_EQ(s.description, NextUndo());
    const std::vector<TRect> after = Rects();
    EXPECT_NE(before, after) << s.description;
    ObjectEditorMgr::Undo();
    EXPECT_EQ(before, Rects()) << s.description;
    ObjectEditorMgr::Redo();
    EXPECT_EQ(after, Rects()) << s.description;
  }
}

TEST_F(GlassUndo, AGlassThatGoesTakesItsItemsAndTheCursorMovesDownByThoseBelowIt) {
  HistoryForm other;
  ASSERT_NE(nullptr, other.glass);
  auto move = [](HistoryForm& form, int dy) {
    IWWindow* b = form.Button(0);
    form.glass->Select(b);
    TRect r = form.Outer(b), to = r;
    to.Offset(0, dy);
    form.glass->RecordMoveSize(r, to);
  };
  InterObjRef deleted(f->Button(2)->storeObj());
  f->glass->Select(f->Button(2));
  f->glass->Delete(f->Button(2));  // 0: f, a deletion
  move(other, 10);                 // 1: other
  move(*f, 10);                    // 2: f
  move(other, 10);                 // 3: other
  move(*f, 10);                    // 4: f
  ObjectEditorMgr::Undo();
  ObjectEditorMgr::Undo();  // cursor 3: items 3 and 4 on the redo side
  ASSERT_EQ(3, Cursor());
  const TRect otherNow = other.Outer(other.Button(0));
  f->End();  // the glass goes: items 0, 2 and 4 with it; 0 and 2 lay below the cursor
  ObjectUndoManager& h = ObjectEditorMgr::UndoHistory();
  EXPECT_EQ(2u, h.entries());
  EXPECT_EQ(1, Cursor());
  // The deleted control went with its item (the form does not reach it).
  EXPECT_TRUE(deleted->isDestroyed());
  f.reset();
  // What is left belongs to the other form and acts on it.
  ObjectEditorMgr::Redo();
  TRect expect = otherNow;
  expect.Offset(0, 10);
  EXPECT_EQ(expect, other.Outer(other.Button(0)));
  EXPECT_EQ("None", NextRedo());
}

}  // namespace
