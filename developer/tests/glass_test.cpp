// The editing glass over a real form under Xvfb, driven by real input: selecting,
// hit testing, bands, move/size drags on the grid, Escape, the keys, the window hook,
// the Z order in edit mode, the XOR figures drawn and erased once, the labels, the
// actors and a WM_QUIT in the middle of a drag. Runs alone on the display.
#include <gtest/gtest.h>

#include "glasskit.h"

namespace {

using namespace glasskit;

// The middle of button i (0-based) in glass coordinates.
TPoint Middle(const EditedForm& e, int i) {
  TRect r = e.Outer(e.buttons[(size_t)i]);
  return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

class Glass : public ::testing::Test {
 protected:
  void SetUp() override {
    e = &Shared();
    ASSERT_NE(nullptr, e->glass);
    SharedGlassSettings() = GlassSettings();
    e->glass->SetGrid(true, 10, 10);
    e->Reset();
  }
  EditedForm* e = nullptr;
};

TEST_F(Glass, SetsUpAboveAndBelowTheControlsWithTheHook) {
  LogGlass* g = e->glass;
  EXPECT_EQ(g, TGlass::Active());
  EXPECT_EQ(g->HWindow, ::GetWindow(e->client->HWindow, GW_CHILD));  // top of the Z order
  EXPECT_EQ(g->Bottom().HWindow, ::GetWindow(g->Bottom().HWindow, GW_HWNDLAST));
  EXPECT_TRUE(::IsWindowVisible(g->Bottom().HWindow));
  EXPECT_EQ(std::string("TOPGLASS"), g->GetWindowText());
  EXPECT_EQ(e->form, g->Frame());
  EXPECT_EQ(0u, g->Mode());
}

TEST_F(Glass, SelectionOperationsAndTheirBadInput) {
  LogGlass* g = e->glass;
  IWWindow* b1 = e->buttons[0];
  IWWindow* b2 = e->buttons[1];
  g->Select(b1);
  g->Select(b2, true);
  ASSERT_EQ(2, g->SelectedCount());
  EXPECT_EQ(b1, g->Selected(0));
  EXPECT_EQ(nullptr, g->Selected(-1));
  EXPECT_EQ(nullptr, g->Selected(2));
  TRect want = e->Outer(b1);
  want.right = e->Outer(b2).right;
  want.Inflate(g->Margin(), g->Margin());
  EXPECT_EQ(want, g->Bounds());
  g->Select(b1, true);  // append toggles
  EXPECT_EQ(1, g->SelectedCount());
  EXPECT_EQ(b2, g->Selected(0));
  g->Select(e->form);  // not a child of the client: ignored
  EXPECT_EQ(b2, g->Selected(0));
  g->Deselect(b1);  // not selected: nothing
  EXPECT_EQ(1, g->SelectedCount());
  g->SelectExactly({b1, e->form, b2});
  EXPECT_EQ(2, g->SelectedCount());
  g->Select(nullptr);
  EXPECT_EQ(0, g->SelectedCount());
  EXPECT_EQ(TRect(), g->Bounds());
  EXPECT_EQ(5, g->reports);
}

TEST_F(Glass, CopyDeleteAndTheObjectUnderAPoint) {
  LogGlass* g = e->glass;
  IWWindow* b = e->buttons[2];
  TPoint m = Middle(*e, 2);
  TPoint screen = e->Screen(m.x, m.y);
  EXPECT_EQ(b->storeObj(), g->GetAsInterObjRep(screen));
  TPoint empty = e->Screen(560, 250);
  EXPECT_EQ(e->form->storeObj(), g->GetAsInterObjRep(empty));
  // A copy replaces the selection with the copies, raised.
  const TRect spareBefore = e->Outer(e->spares[0]);
  g->Select(b);
  g->Copy();
  ASSERT_EQ(1, g->SelectedCount());
  EXPECT_EQ(e->spares[0], g->Selected(0));
  TRect frame = e->Outer(b);
  EXPECT_EQ("duplicate " + LogGlass::Text(frame), g->log.back());
  EXPECT_EQ(e->spares[0]->HWindow, ::GetWindow(g->HWindow, GW_HWNDNEXT));
  // Delete of a window that is not selected does nothing; of a selected one, deselects
  // it first.
  g->Delete(b);
  EXPECT_TRUE(g->removed.empty());
  g->Delete(e->spares[0]);
  ASSERT_EQ(1u, g->removed.size());
  EXPECT_EQ(e->spares[0], g->removed[0]);
  EXPECT_EQ(0, g->SelectedCount());
  g->ApplyRect(e->spares[0], spareBefore);
}

TEST_F(Glass, APressOnEmptyAreaSelectsNothingAndCtrlOnASelectedControlRemovesIt) {
  LogGlass* g = e->glass;
  TPoint m = Middle(*e, 0);
  Click(*e, m.x, m.y);
  ASSERT_EQ(1, g->SelectedCount());
  EXPECT_EQ(e->buttons[0], g->Selected(0));
  TPoint m2 = Middle(*e, 5);
  Click(*e, m2.x, m2.y, true);
  EXPECT_EQ(2, g->SelectedCount());
  Click(*e, m.x, m.y, true);
  ASSERT_EQ(1, g->SelectedCount());
  EXPECT_EQ(e->buttons[5], g->Selected(0));
  Click(*e, 560, 250);  // empty form area
  EXPECT_EQ(0, g->SelectedCount());
  EXPECT_EQ(0u, g->Mode());
  EXPECT_NE(::GetFocus(), e->buttons[0]->HWindow);
}

TEST_F(Glass, BandsSelectByContainingAndByTouching) {
  LogGlass* g = e->glass;
  // From left of B1 to the middle of B6: B1 lies wholly inside, B2, B5 and B6 are touched.
  TPoint to = Middle(*e, 5);
  SharedGlassSettings().hitMode = kRgnContains;
  Drag(*e, TPoint(10, 10), to, true);
  ASSERT_EQ(1, g->SelectedCount());
  EXPECT_EQ(e->buttons[0], g->Selected(0));
  EXPECT_FALSE(g->BandShown());
  SharedGlassSettings().hitMode = kRgnTouches;
  Drag(*e, TPoint(10, 10), to, true);
  EXPECT_EQ(4, g->SelectedCount());
  for (int i : {0, 1, 4, 5})
    EXPECT_NE(g->Selection().end(),
              std::find(g->Selection().begin(), g->Selection().end(), e->buttons[(size_t)i]));
  // A band of area 1 selects nothing: the selection stays as it was.
  Drag(*e, TPoint(560, 250), TPoint(561, 251), true);
  EXPECT_EQ(4, g->SelectedCount());
  EXPECT_EQ(0u, g->Mode());
  g->Select(nullptr);
  Drag(*e, TPoint(560, 250), TPoint(560, 251), true);
  EXPECT_EQ(0, g->SelectedCount());
}

TEST_F(Glass, ADragMovesAControlOnTheGridAndACornerSizesIt) {
  LogGlass* g = e->glass;
  IWWindow* b = e->buttons[6];
  TPoint m = Middle(*e, 6);
  Click(*e, m.x, m.y);
  ASSERT_EQ(b, g->Selected(0));
  const TRect before = e->Outer(b);
  Drag(*e, m, TPoint(m.x + 23, m.y + 17));
  ASSERT_EQ(1u, g->actors.size());
  EXPECT_STREQ("Move/Size", g->actors[0]->Description());
  const TRect after = e->Outer(b);
  EXPECT_EQ(GlassSnap(before.left + 23, 10), after.left);
  EXPECT_EQ(GlassSnap(before.top + 17, 10), after.top);
  EXPECT_EQ(before.Width(), after.Width());
  EXPECT_EQ(before.Height(), after.Height());
  // The object reads its new place back (twips: 15 a pixel).
  EXPECT_FLOAT_EQ(float(after.left * 15), b->pdGetLeft());
  EXPECT_FLOAT_EQ(float(after.top * 15), b->pdGetTop());
  // The bottom-right corner sizes it: the right and bottom edges snap.
  Pump(100);
  TRect bounds = g->Bounds();
  TPoint corner(bounds.right - 2, bounds.bottom - 2);
  ASSERT_EQ(unsigned(kGlassBottomRight), GlassHitCode(bounds, corner, g->Margin()));
  Drag(*e, corner, TPoint(corner.x + 31, corner.y + 12));
  const TRect sized = e->Outer(b);
  EXPECT_EQ(after.TopLeft(), sized.TopLeft());
  EXPECT_EQ(GlassSnap(after.right + 31, 10), sized.right);
  EXPECT_EQ(GlassSnap(after.bottom + 12, 10), sized.bottom);
  // Both actors restore, newest first.
  g->actors[1]->Restore();
  EXPECT_EQ(after, e->Outer(b));
  g->actors[0]->Restore();
  EXPECT_EQ(before, e->Outer(b));
}

TEST_F(Glass, EscapeCancelsADragAndTheNextPressHitTestsAgain) {
  LogGlass* g = e->glass;
  TPoint m = Middle(*e, 2);
  Click(*e, m.x, m.y);
  const TRect before = e->Outer(e->buttons[2]);
  const std::vector<unsigned char> shown = Pixels(*e);
  Drag(*e, m, TPoint(m.x + 40, m.y + 30), false, true);
  EXPECT_TRUE(g->actors.empty());
  EXPECT_EQ(before, e->Outer(e->buttons[2]));
  EXPECT_FALSE(g->OutlinesShown());
  EXPECT_TRUE(g->HandlesShown());
  EXPECT_EQ(0u, g->Mode());
  EXPECT_TRUE(shown == Pixels(*e)) << "a cancelled drag left pixels behind";
  // A band cancelled by Escape leaves the glass idle: the next press selects.
  Drag(*e, TPoint(560, 250), TPoint(500, 200), true, true);
  EXPECT_EQ(0u, g->Mode());
  TPoint m2 = Middle(*e, 3);
  Click(*e, m2.x, m2.y);
  ASSERT_EQ(1, g->SelectedCount());
  EXPECT_EQ(e->buttons[3], g->Selected(0));
  // In creation mode Escape leaves creation mode on.
  g->EnterCreationMode();
  Drag(*e, TPoint(500, 200), TPoint(560, 250), false, true);
  EXPECT_EQ(unsigned(kGlassCreating), g->Mode());
  EXPECT_EQ(g->log.end(), std::find_if(g->log.begin(), g->log.end(),
                                       [](const std::string& s) { return s.rfind("make", 0) == 0; }));
  // A completed creation band makes the control at the snapped band.
  // (the band's far corner snaps at every step, so its end depends on the steps taken).
  Drag(*e, TPoint(503, 201), TPoint(548, 236));
  EXPECT_EQ(0u, g->log.back().rfind("make 500,200,", 0)) << g->log.back();
  EXPECT_EQ(0u, g->Mode());
}

TEST_F(Glass, XorFiguresAreDrawnAndErasedOnce) {
  LogGlass* g = e->glass;
  const std::vector<unsigned char> clean = Pixels(*e);
  g->Select(e->buttons[9]);
  Pump(100);
  EXPECT_TRUE(g->HandlesShown());
  EXPECT_FALSE(clean == Pixels(*e)) << "the handles were not drawn";
  g->Select(e->buttons[9]);  // again: drawn once, not twice
  Pump(100);
  g->Select(e->buttons[10], true);
  Pump(100);
  g->Select(nullptr);
  EXPECT_FALSE(g->HandlesShown());
  EXPECT_TRUE(clean == Pixels(*e)) << "select and deselect left pixels behind";
}

TEST_F(Glass, AClickOrSetFocusOnACoveredControlIsRefusedAndSelectsIt) {
  LogGlass* g = e->glass;
  ::SetFocus(g->HWindow);
  ::SetFocus(e->buttons[4]->HWindow);
  EXPECT_NE(e->buttons[4]->HWindow, ::GetFocus());
  ASSERT_EQ(1, g->SelectedCount());
  EXPECT_EQ(e->buttons[4], g->Selected(0));
  TPoint m = Middle(*e, 8);
  Click(*e, m.x, m.y);
  EXPECT_NE(e->buttons[8]->HWindow, ::GetFocus());
  EXPECT_EQ(e->buttons[8], g->Selected(0));
  const std::string events = Log(e->form);
  EXPECT_EQ(std::string::npos, events.find("Click,"));
}

TEST_F(Glass, ADoubleClickReportsTheControlUnderIt) {
  LogGlass* g = e->glass;
  TPoint m = Middle(*e, 3);
  TPoint s = e->Screen(m.x, m.y);
  testkit::InputFeed feed;
  feed.MoveTo(s.x, s.y).Then([] { testkit::DoubleClick(); });
  feed.Run();
  EXPECT_NE(g->log.end(), std::find(g->log.begin(), g->log.end(), "dblclk control"));
  EXPECT_EQ(e->buttons[3], g->Selected(0));
  EXPECT_EQ(0u, g->Mode());
}

TEST_F(Glass, AControlDestroyedWhileSelectedLeavesTheSelectionQuietly) {
  LogGlass* g = e->glass;
  TWindow* doomed = PlainChild(e->client, 500, 20, 40, 30);
  g->Select(e->buttons[0]);
  g->Select(doomed, true);
  Pump(100);
  const int reports = g->reports;
  delete doomed;
  EXPECT_EQ(1, g->SelectedCount());
  EXPECT_EQ(e->buttons[0], g->Selected(0));
  EXPECT_EQ(reports, g->reports);
  g->Select(nullptr);
}

TEST_F(Glass, AnActorSkipsAControlDestroyedBeforeItsRestore) {
  LogGlass* g = e->glass;
  TWindow* a = PlainChild(e->client, 480, 120, 40, 30);
  TWindow* b = PlainChild(e->client, 530, 150, 40, 30);
  const TRect ra = e->Outer(a), rb = e->Outer(b);
  g->SelectExactly({a, b});
  g->Align(kAlignLeft);
  ASSERT_EQ(1u, g->actors.size());
  EXPECT_STREQ("Alignment", g->actors[0]->Description());
  EXPECT_EQ(ra.left, e->Outer(b).left);
  delete a;
  g->actors[0]->Restore();
  EXPECT_EQ(rb, e->Outer(b));
  EXPECT_EQ(1u, g->actors[0]->Windows().size());
  g->actors[0]->Apply(false);  // redo
  EXPECT_EQ(ra.left, e->Outer(b).left);
  g->actors.clear();
  g->Select(nullptr);
  delete b;
}

TEST_F(Glass, SpacingArrangementAndArraysThroughTheActors) {
  LogGlass* g = e->glass;
  TWindow* w[3] = {PlainChild(e->client, 300, 200, 20, 20), PlainChild(e->client, 340, 205, 30, 20),
                   PlainChild(e->client, 420, 210, 20, 20)};
  g->SelectExactly({w[0], w[1], w[2]});
  const TRect r0 = e->Outer(w[0]), r2 = e->Outer(w[2]);
  g->Spacing(1000, kGlassHorizontal);  // the gaps exceed the frame: no actor
  EXPECT_TRUE(g->actors.empty());
  g->Spacing(10, kGlassHorizontal);
  ASSERT_EQ(1u, g->actors.size());
  EXPECT_STREQ("Horizontal spacing", g->actors[0]->Description());
  const int share = (r2.right - r0.left - 20) / 3;
  EXPECT_EQ(r0.left + share + 10, e->Outer(w[1]).left);
  EXPECT_EQ(share, e->Outer(w[1]).Width());
  g->actors[0]->Restore();
  EXPECT_EQ(r0, e->Outer(w[0]));
  GlassArray a;
  a.rows = 1, a.columns = 2, a.columnGap = 5, a.width = 40, a.height = 20;
  g->ArrangeArray(a);
  ASSERT_EQ(2u, g->actors.size());
  EXPECT_STREQ("Array arrangement", g->actors[1]->Description());
  EXPECT_EQ(r0.left + 45, e->Outer(w[1]).left);
  EXPECT_EQ(r2, e->Outer(w[2]));  // past rows x columns: left alone
  g->actors[1]->Restore();
  g->actors.clear();
  // An array of 1 x 3 from one button; the copies are the spare buttons.
  IWWindow* source = e->buttons[11];
  const TRect sourceBefore = e->Outer(source),
              spareBefore[2] = {e->Outer(e->spares[0]), e->Outer(e->spares[1])};
  g->Select(source);
  g->log.clear();
  a.columns = 3;
  g->CreateArray(a);
  ASSERT_EQ(3, g->SelectedCount());
  EXPECT_EQ(source, g->Selected(0));
  EXPECT_EQ(2, (int)std::count_if(g->log.begin(), g->log.end(),
                                  [](const std::string& s) { return s.rfind("duplicate", 0) == 0; }));
  EXPECT_EQ(sourceBefore.left + 90, e->Outer(g->Selected(2)).left);
  EXPECT_EQ(sourceBefore.top, e->Outer(g->Selected(2)).top);
  EXPECT_EQ(sourceBefore.Width(), e->Outer(g->Selected(2)).Width());
  EXPECT_EQ(source->HWindow, ::GetWindow(g->HWindow, GW_HWNDNEXT));  // raised, the first on top
  g->Delete(nullptr);
  EXPECT_EQ(3u, g->removed.size());
  EXPECT_EQ(0, g->SelectedCount());
  g->ApplyRect(source, sourceBefore);
  g->ApplyRect(e->spares[0], spareBefore[0]);
  g->ApplyRect(e->spares[1], spareBefore[1]);
  delete w[0];
  delete w[1];
  delete w[2];
}

TEST_F(Glass, KeysTabGridAndOrder) {
  LogGlass* g = e->glass;
  ::SetFocus(g->HWindow);
  g->Select(e->buttons[0]);
  testkit::Keystroke(VK_TAB);
  Pump(100);
  EXPECT_EQ(e->buttons[1], g->Selected(0));
  testkit::Keystroke(VK_TAB, false, true);
  Pump(100);
  EXPECT_EQ(e->buttons[0], g->Selected(0));
  // The arrows go through a group: three windows under the glass, the first (top) one
  // starting the group, the button below starting the next.
  TWindow* p[3];
  for (int i = 0; i < 3; ++i) p[i] = PlainChild(e->client, 480 + 25 * i, 20, 20, 20);
  p[2]->SetStyleTo(WS_GROUP, true);
  g->Select(p[2]);
  testkit::Keystroke(VK_RIGHT);
  Pump(100);
  EXPECT_EQ(p[1], g->Selected(0));
  testkit::Keystroke(VK_DOWN);
  Pump(100);
  EXPECT_EQ(p[0], g->Selected(0));
  testkit::Keystroke(VK_LEFT);
  Pump(100);
  EXPECT_EQ(p[1], g->Selected(0));
  EXPECT_EQ("key 37", g->log.back());
  for (TWindow* w : p) delete w;
  g->Select(e->buttons[0]);
  // "," takes 5 off both steps and stops at 5; "." adds 5.
  for (int i = 0; i < 3; ++i) testkit::Keystroke(VK_OEM_COMMA);
  Pump(100);
  EXPECT_EQ(5, SharedGlassSettings().stepX);
  EXPECT_EQ(5, SharedGlassSettings().stepY);
  testkit::Keystroke(VK_OEM_PERIOD);
  Pump(100);
  EXPECT_EQ(10, SharedGlassSettings().stepX);
  testkit::Keystroke('G');
  Pump(100);
  EXPECT_FALSE(SharedGlassSettings().gridOn);
  testkit::Keystroke('G');
  Pump(100);
  EXPECT_TRUE(SharedGlassSettings().gridOn);
  EXPECT_EQ(10, SharedGlassSettings().stepX);
  testkit::Keystroke('S');
  Pump(100);
  EXPECT_TRUE(g->ShowOrder());
  testkit::Keystroke('S');
  Pump(100);
  EXPECT_FALSE(g->ShowOrder());
  // SetGrid with a negative step keeps the old one.
  g->SetGrid(true, -4, 20);
  EXPECT_EQ(10, SharedGlassSettings().stepX);
  EXPECT_EQ(20, SharedGlassSettings().stepY);
}

TEST_F(Glass, CtrlEqualsRaisesUnderTheGlassAndCtrlMinusLowersAboveTheGrid) {
  LogGlass* g = e->glass;
  ::SetFocus(g->HWindow);
  IWWindow* b = e->buttons[7];
  g->Select(b);
  testkit::Keystroke(VK_OEM_PLUS, true);
  Pump(100);
  EXPECT_EQ(b->HWindow, ::GetWindow(g->HWindow, GW_HWNDNEXT));
  EXPECT_EQ(1, b->pdGetZOrder());
  testkit::Keystroke(VK_OEM_MINUS, true);
  Pump(100);
  EXPECT_EQ(b->HWindow, ::GetWindow(g->Bottom().HWindow, GW_HWNDPREV));
  EXPECT_EQ(short(14), b->pdGetZOrder());  // the glasses are not counted
  EXPECT_EQ(g->HWindow, ::GetWindow(e->client->HWindow, GW_CHILD));
  EXPECT_EQ(g->Bottom().HWindow, ::GetWindow(g->HWindow, GW_HWNDLAST));
}

TEST_F(Glass, TabOrderLabelsPastTheHundredthStayInTheirBuffer) {
  LogGlass* g = e->glass;
  std::vector<TWindow*> many;
  for (int i = 0; i < 140; ++i)
    many.push_back(PlainChild(e->client, 300 + (i % 14) * 20, 190 + (i / 14) * 8, 6, 6));
  g->SetShowOrder(true);
  Pump(300);
  // The label of the last window sits at its top-left corner: its box is drawn.
  testkit::Image shot = testkit::Capture(nullptr);
  TPoint corner = g->ClientToScreen(e->Outer(many.back()).TopLeft());
  EXPECT_EQ(RGB(0, 0, 0), shot.Pixel(corner.x, corner.y));
  g->SetShowOrder(false);
  for (TWindow* w : many) delete w;
  Pump(100);
}

bool g_posted = false;
void CALLBACK QuitDuringDrag(HWND, UINT, UINT_PTR, DWORD) {
  if (g_posted) return;
  g_posted = true;
  testkit::MouseTo(200, 200);
  ::PostQuitMessage(7);
}

TEST_F(Glass, AQuitPostedDuringADragEndsTheDragAndTheLoopOutside) {
  LogGlass* g = e->glass;
  TPoint m = Middle(*e, 11);
  Click(*e, m.x, m.y);
  const TRect before = e->Outer(e->buttons[11]);
  TPoint s = e->Screen(m.x, m.y);
  testkit::MouseTo(s.x, s.y);
  Pump(50);
  g_posted = false;
  UINT_PTR t = ::SetTimer(nullptr, 0, 150, QuitDuringDrag);
  testkit::LeftButton(true);
  MSG msg;
  int quitCode = -1;
  DWORD start = ::GetTickCount();
  while (::GetTickCount() - start < 8000) {
    if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      continue;
    }
    if (msg.message == WM_QUIT) {
      quitCode = (int)msg.wParam;
      break;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  ::KillTimer(nullptr, t);
  testkit::LeftButton(false);
  Pump(100);
  EXPECT_TRUE(g_posted);
  EXPECT_EQ(7, quitCode);
  EXPECT_EQ(0u, g->Mode());
  EXPECT_TRUE(g->actors.empty());
  EXPECT_EQ(before, e->Outer(e->buttons[11]));
  EXPECT_NE(g->HWindow, ::GetCapture());
}

}  // namespace
