// "ObjectBox" on no form, on the X display alone: the box floats in its own frame with a
// tiny caption. Show without gadgets makes the frame hidden; Show, Hide, Visible,
// BringToTop and closing the frame; a tool box of six gadgets shrinks its frame to them
// while a bar keeps its size; a real drag of the caption moves Left and Top (twips) and a
// Move from Basic is not fed back; the caption in the frame's title; hints off once the
// mouse has left; the frame's place kept in the stream block.
#include <gtest/gtest.h>

#include <string>

#include "formkit.h"
#include "guiobjects1/ibuttongadget.h"
#include "guiobjects1/iwobjectbox.h"
#include "guiobjects1/iwscreen.h"
#include "guiobjects1/toolframewindow.h"
#include "testkit/inputfeed.h"

namespace {

using namespace formkit;

std::string Gadgets(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    text += "  Type G" + std::to_string(i) + " From ButtonGadget\n";
    if (i == 2) text += "    Function HintText() As String\n      HintText = \"Second\"\n    End Function\n";
    text += "  End Type\n";
  }
  return text;
}

// The floating boxes, read once: a tool box and a bar of six gadgets each, a box
// without gadgets, a loose gadget, a box given a form as its parent, and an empty box
// that a stored block is loaded into.
void Objects() {
  static bool done = false;
  if (done) return;
  done = true;
  TestApp();
  std::string text = "Type FloatTools From ObjectBox\n" + Gadgets(6) + "End Type\n" + "Type FloatBar From ObjectBox\n" +
                     Gadgets(6) + "End Type\n" +
                     "Type Lonely From ObjectBox\nEnd Type\n"
                     "Type Extra From ButtonGadget\nEnd Type\n"
                     "Type Parented From ObjectBox\nEnd Type\n"
                     "Type Reloaded From ObjectBox\nEnd Type\n"
                     "Type FloatHost From Form\nEnd Type\n";
  std::string error;
  ASSERT_TRUE(ReadObjects(text, &error)) << error;
}

IWObjectBox* Box(const char* name) {
  Objects();
  return IWObjectBox::Native(ObjectStore::find(name));
}

long Long(const std::string& expr) { return std::stol(RunBasicValue(expr)); }

bool Visible(HWND h) { return h && IsWindowVisible(h); }

TEST(FloatingObjectBox, ShowHideVisibleBringToTopAndClose) {
  IWObjectBox* box = Box("Lonely");
  ASSERT_NE(nullptr, box);
  RunBasic("  Lonely.Move 1500, 1500, 1500, 1500\n  Lonely.Show");
  TToolFrameWindow* frame = box->Frame();
  ASSERT_NE(nullptr, frame);  // made on Show...
  ASSERT_NE(nullptr, frame->HWindow);
  EXPECT_FALSE(Visible(frame->HWindow));  // ...but without gadgets it stays hidden
  EXPECT_EQ(0, Long("Lonely.Visible"));
  EXPECT_EQ(frame->HWindow, GetParent(box->HWindow));
  // The frame took the box's place: Left and Top are the frame's, in twips.
  TRect placed = frame->GetWindowRect();
  EXPECT_EQ(1500 / IWScreen::TwipsPerPixelX(), placed.left);
  EXPECT_EQ(1500, Long("Lonely.Left"));
  EXPECT_EQ(1500, Long("Lonely.Top"));
  EXPECT_EQ(placed.Width() * IWScreen::TwipsPerPixelX(), Long("Lonely.Width"));
  EXPECT_EQ(0, (int)(GetWindowLongA(frame->HWindow, GWL_STYLE) & WS_CHILD));
  EXPECT_NEAR(GetSystemMetrics(SM_CYCAPTION) * TToolFrameWindow::kCaptionHeight / 100.0, frame->GetCaptionHeight(),
              1.0);
  // One gadget later, Show shows it.
  box->storeObj()->addEmbed(ObjectStore::find("Extra"));
  EXPECT_EQ(1, box->pdGetNumItems());
  RunBasic("  Lonely.Show");
  EXPECT_TRUE(Visible(frame->HWindow));
  EXPECT_EQ(-1, Long("Lonely.Visible"));
  RunBasic("  Lonely.Hide");
  EXPECT_FALSE(Visible(frame->HWindow));
  EXPECT_EQ(0, Long("Lonely.Visible"));
  RunBasic("  Lonely.Visible = True");
  EXPECT_TRUE(Visible(frame->HWindow));
  EXPECT_EQ(frame, box->Frame());  // the same frame all along

  // BringToTop: another box's frame over it, then this one above that.
  IWObjectBox* other = Box("FloatBar");
  RunBasic("  FloatBar.Move 1500, 1500, 3000, 3000\n  FloatBar.Show\n  FloatBar.BringToTop");
  ASSERT_NE(nullptr, other->Frame());
  TRect r = frame->GetWindowRect();
  POINT middle = {r.left + r.Width() / 2, r.bottom - 3};
  Pump(50);
  EXPECT_EQ(other->Frame()->HWindow, GetAncestor(WindowFromPoint(middle), GA_ROOT));
  RunBasic("  Lonely.BringToTop");
  Pump(50);
  EXPECT_EQ(frame->HWindow, GetAncestor(WindowFromPoint(middle), GA_ROOT));

  // Closing the frame hides it; Show brings it back.
  SendMessageA(frame->HWindow, WM_CLOSE, 0, 0);
  ASSERT_NE(nullptr, frame->HWindow);
  EXPECT_FALSE(Visible(frame->HWindow));
  EXPECT_EQ(0, Long("Lonely.Visible"));
  RunBasic("  Lonely.Show");
  EXPECT_TRUE(Visible(frame->HWindow));
  // The frame may be made as small as the user likes.
  MINMAXINFO info = {};
  info.ptMinTrackSize = {50, 50};
  SendMessageA(frame->HWindow, WM_GETMINMAXINFO, 0, (LPARAM)&info);
  EXPECT_EQ(0, info.ptMinTrackSize.x);
  EXPECT_EQ(0, info.ptMinTrackSize.y);
  RunBasic("  Lonely.Hide\n  FloatBar.Hide");
}

TEST(FloatingObjectBox, AToolBoxShrinksToItsGadgetsAndABarKeepsItsSize) {
  IWObjectBox* tools = Box("FloatTools");
  IWObjectBox* bar = Box("FloatBar");
  ASSERT_TRUE(tools && bar);
  RunBasic("  FloatTools.Move 1500, 1500, 6000, 6000\n  FloatTools.Show\n"
           "  FloatBar.LayoutStyle = 1\n  FloatBar.Move 1500, 6000, 4500, 1500\n  FloatBar.Show");
  Pump(50);
  ASSERT_TRUE(tools->Frame() && bar->Frame());
  // Six gadgets in two columns: the frame's client is the box, and the box its gadgets.
  TSize want;
  tools->GetDesiredSize(want);
  TRect client = tools->Frame()->GetClientRect(), boxRect = tools->GetWindowRect();
  EXPECT_EQ(want, client.Size());
  EXPECT_EQ(want, boxRect.Size());
  TRect first = dynamic_cast<IButtonGadget*>(tools->GadgetAt(0))->GetBounds();
  TRect last = dynamic_cast<IButtonGadget*>(tools->GadgetAt(5))->GetBounds();
  EXPECT_EQ(first.top, dynamic_cast<IButtonGadget*>(tools->GadgetAt(1))->GetBounds().top);
  EXPECT_GE(client.Width(), 2 * first.Width());
  EXPECT_LT(client.Width(), 3 * first.Width());
  EXPECT_GE(client.Height(), 3 * first.Height());
  EXPECT_LT(client.Height(), 4 * first.Height());
  EXPECT_LE(last.right, client.right);
  EXPECT_LE(last.bottom, client.bottom);
  TRect frameRect = tools->Frame()->GetWindowRect();
  EXPECT_LT(frameRect.Width(), 6000 / IWScreen::TwipsPerPixelX());
  EXPECT_EQ(frameRect.Width() * IWScreen::TwipsPerPixelX(), tools->twipsWidth());  // Width follows
  // A bar: the size it was given, also after a layout.
  const int w = 4500 / IWScreen::TwipsPerPixelX(), h = 1500 / IWScreen::TwipsPerPixelY();
  EXPECT_EQ(TSize(w, h), bar->Frame()->GetWindowRect().Size());
  RunBasic("  FloatBar.ForceLayout False");
  EXPECT_EQ(TSize(w, h), bar->Frame()->GetWindowRect().Size());
  EXPECT_EQ(bar->Frame()->GetClientRect().Size(), bar->GetWindowRect().Size());
  EXPECT_EQ(4500, Long("FloatBar.Width"));
  // Turned into a tool box, it shrinks too.
  RunBasic("  FloatBar.LayoutStyle = 0");
  EXPECT_EQ(want, bar->Frame()->GetClientRect().Size());
  RunBasic("  FloatBar.Hide\n  FloatTools.Hide");
}

TEST(FloatingObjectBox, DraggingTheCaptionMovesLeftAndTopAndAMoveIsNotFedBack) {
  IWObjectBox* box = Box("FloatTools");
  ASSERT_NE(nullptr, box);
  RunBasic("  FloatTools.Move 3000, 3000, 1500, 1500\n  FloatTools.Show");
  TToolFrameWindow* frame = box->Frame();
  ASSERT_NE(nullptr, frame);
  SetForegroundWindow(frame->HWindow);
  Pump(50);
  TRect start = frame->GetWindowRect();
  EXPECT_EQ(start.left * IWScreen::TwipsPerPixelX(), Long("FloatTools.Left"));
  const int b = frame->GetFrameWidth(), ch = frame->GetCaptionHeight();
  TPoint grab(start.left + b + 4, start.top + b + ch / 2);
  ASSERT_EQ(LRESULT(HTCAPTION), frame->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(grab.x, grab.y)));
  testkit::MouseTo(grab.x, grab.y);
  Pump(50);
  POINT from, to;
  GetCursorPos(&from);
  testkit::InputFeed feed(60);
  feed.Press().MoveInSteps(grab.x, grab.y, grab.x + 60, grab.y + 40, 4).Then([&] { GetCursorPos(&to); }).Release();
  ASSERT_TRUE(feed.Run(8000));
  ASSERT_NE(to.x, from.x);
  TPoint want(start.left + (to.x - from.x), start.top + (to.y - from.y));
  EXPECT_TRUE(testkit::PumpUntil([&] { return frame->GetWindowRect().TopLeft() == want; }, 5000));
  EXPECT_EQ(want.x * IWScreen::TwipsPerPixelX(), Long("FloatTools.Left"));
  EXPECT_EQ(want.y * IWScreen::TwipsPerPixelY(), Long("FloatTools.Top"));
  EXPECT_EQ(start.Size(), frame->GetWindowRect().Size());
  // A Move from Basic: Left and Top are what was set, not what the frame's move
  // message would make of its pixels.
  RunBasic("  FloatTools.Left = 1507\n  FloatTools.Top = 2011");
  Pump(50);
  EXPECT_EQ(1507, Long("FloatTools.Left"));
  EXPECT_EQ(2011, Long("FloatTools.Top"));
  TRect moved = frame->GetWindowRect();
  EXPECT_NEAR(1507.0 / IWScreen::TwipsPerPixelX(), moved.left, 1.0);
  EXPECT_NEAR(2011.0 / IWScreen::TwipsPerPixelY(), moved.top, 1.0);
  EXPECT_FALSE(frame->IsFlagSet(IWWindow::kMoving));
  // Negative sizes are refused; nothing moves.
  BasicOutcome out = BasicRunner::CompileAndRun("Sub S()\n  FloatTools.Move 0, 0, -15, 300\nEnd Sub\n", "S");
  EXPECT_FALSE(out.ok);
  EXPECT_NE(std::string::npos, out.error.find("Width")) << out.error;
  EXPECT_EQ(moved, frame->GetWindowRect());
}

TEST(FloatingObjectBox, TheCaptionShowsInTheFrameAndAFormParentTakesItQuietly) {
  IWObjectBox* box = Box("FloatTools");
  RunBasic("  FloatTools.Show\n  FloatTools.Caption = \"Drawing tools\"");
  ASSERT_NE(nullptr, box->Frame());
  char title[64] = "";
  GetWindowTextA(box->Frame()->HWindow, title, sizeof title);
  EXPECT_STREQ("Drawing tools", title);
  EXPECT_EQ("Drawing tools", RunBasicValue("FloatTools.Caption", "String"));
  // A box whose parent is a form has no frame to show it in: the box keeps it.
  IWObjectBox* parented = Box("Parented");
  IWForm* form = IWForm::Native(ObjectStore::find("FloatHost"));
  ASSERT_TRUE(parented && form);
  parented->SetParentWindow(form);
  ASSERT_NE(nullptr, parented->Parent);
  RunBasic("  Parented.Caption = \"On a form\"");
  EXPECT_EQ("On a form", RunBasicValue("Parented.Caption", "String"));
  EXPECT_EQ(nullptr, parented->Frame());
  // A Move in any state stores the values.
  RunBasic("  Parented.Move 150, 300, 450, 600");
  EXPECT_EQ(150, Long("Parented.Left"));
  EXPECT_EQ(600, Long("Parented.Height"));
  RunBasic("  FloatTools.Hide");
}

TEST(FloatingObjectBox, TheMouseLeavingTheBoxTurnsItsHintOff) {
  IWObjectBox* box = Box("FloatTools");
  RunBasic("  FloatTools.Show\n  FloatTools.BringToTop");
  TToolFrameWindow* frame = box->Frame();
  ASSERT_NE(nullptr, frame);
  SetForegroundWindow(frame->HWindow);
  Pump(50);
  TRect g = dynamic_cast<IButtonGadget*>(box->GadgetAt(1))->GetBounds();
  TPoint on = box->ClientToScreen(TPoint((g.left + g.right) / 2, (g.top + g.bottom) / 2));
  testkit::MouseTo(on.x - 2, on.y);
  Pump(30);
  testkit::MouseTo(on.x, on.y);
  ASSERT_TRUE(testkit::PumpUntil([&] { return box->HintShown(); }, 5000));
  ASSERT_NE(nullptr, box->GetGadgetAtMouse());
  TRect r = frame->GetWindowRect();
  testkit::MouseTo(r.right + 150, r.bottom + 150);
  Pump(20);
  // The application's idle time reaches the box through its frame.
  frame->IdleAction(0);
  EXPECT_EQ(nullptr, box->GetGadgetAtMouse());
  EXPECT_FALSE(box->HintShown());
  RunBasic("  FloatTools.Hide");
}

TEST(FloatingObjectBox, AFrameWhoseWindowWentTakesMovesAndComesBackOnShow) {
  IWObjectBox* box = Box("FloatBar");
  RunBasic("  FloatBar.Show");
  TToolFrameWindow* frame = box->Frame();
  ASSERT_NE(nullptr, frame);
  ASSERT_NE(nullptr, frame->HWindow);
  // Its window goes (as with its owner's), the frame object stays.
  DestroyWindow(frame->HWindow);
  ASSERT_EQ(nullptr, frame->HWindow);
  ASSERT_EQ(nullptr, box->HWindow);
  EXPECT_EQ(frame, box->Frame());
  RunBasic("  FloatBar.Move 1200, 900, 3000, 1200\n  FloatBar.Caption = \"Away\"");
  EXPECT_EQ(1200, Long("FloatBar.Left"));
  EXPECT_EQ(900, Long("FloatBar.Top"));
  EXPECT_EQ(0, Long("FloatBar.Visible"));
  EXPECT_EQ(1200 / IWScreen::TwipsPerPixelX(), frame->Attr.X);
  BasicOutcome out = BasicRunner::CompileAndRun("Sub S()\n  FloatBar.Height = -1\nEnd Sub\n", "S");
  EXPECT_FALSE(out.ok);
  EXPECT_NE(std::string::npos, out.error.find("Height")) << out.error;
  // Show makes the window again where the frame was told to be.
  RunBasic("  FloatBar.Show");
  ASSERT_NE(nullptr, frame->HWindow);
  EXPECT_TRUE(Visible(frame->HWindow));
  EXPECT_EQ(TPoint(1200 / IWScreen::TwipsPerPixelX(), 900 / IWScreen::TwipsPerPixelY()),
            frame->GetWindowRect().TopLeft());
  char title[32] = "";
  GetWindowTextA(frame->HWindow, title, sizeof title);
  EXPECT_STREQ("Away", title);
  EXPECT_EQ(frame->HWindow, GetParent(box->HWindow));
  RunBasic("  FloatBar.Hide");
}

// Last: loading the block takes FloatTools's gadgets into the box it is loaded into.
TEST(FloatingObjectBox, TheStreamKeepsTheFramesPlaceAndSize) {
  IWObjectBox* box = Box("FloatTools");
  RunBasic("  FloatTools.Show\n  FloatTools.Move 2250, 3000, 1500, 1500\n  FloatTools.ForceLayout False");
  TToolFrameWindow* frame = box->Frame();
  ASSERT_NE(nullptr, frame);
  // The user drags it elsewhere (the move reaches the frame as from the system).
  SetWindowPos(frame->HWindow, nullptr, 333, 222, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump(30);
  EXPECT_EQ(333 * IWScreen::TwipsPerPixelX(), Long("FloatTools.Left"));
  TRect at = frame->GetWindowRect();
  Bytes block = SaveBlock(*box);
  ASSERT_GE(block.size(), 16u);
  auto tail = [&](int i) {
    size_t o = block.size() - 16 + 4 * i;
    return (int32_t)(block[o] | block[o + 1] << 8 | block[o + 2] << 16 | (uint32_t)block[o + 3] << 24);
  };
  EXPECT_EQ(at.left, tail(0));
  EXPECT_EQ(at.top, tail(1));
  EXPECT_EQ(at.Width(), tail(2));
  EXPECT_EQ(at.Height(), tail(3));
  RunBasic("  FloatTools.Hide");
  IWObjectBox* back = Box("Reloaded");
  ASSERT_NE(nullptr, back);
  LoadBlock(*back, block);
  EXPECT_EQ(6, back->pdGetNumItems());
  RunBasic("  Reloaded.Show");
  ASSERT_NE(nullptr, back->Frame());
  EXPECT_EQ(at, back->Frame()->GetWindowRect());
  EXPECT_TRUE(Visible(back->Frame()->HWindow));
  RunBasic("  Reloaded.Hide");
}

}  // namespace
