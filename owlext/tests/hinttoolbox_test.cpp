// The hint tool box on real windows with the real mouse pointer (so alone on the display):
// the hint timing as a table of event sequences run on a test clock, the hint's placement
// and its pixels read back from the screen, the bar layout, and the faults of a hint left
// up (a second hint, a destroyed box, a gadget in another window, a text that throws).
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "owlext/hinttoolbox.h"
#include "testkit/testkit.h"
#include "winlib/applicat.h"
#include "winlib/dc.h"

namespace {

const COLORREF kYellow = RGB(0xFF, 0xFF, 0x99);  // 0x99FFFF
const int kGadget = 24;

// A top-level popup the boxes sit in.
class THost : public TWindow {
 public:
  THost(int x, int y, int w, int h) : TWindow(nullptr, "hint host") {
    Attr.Style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    Attr.X = x;
    Attr.Y = y;
    Attr.W = w;
    Attr.H = h;
  }
};

// A hint gadget of a fixed size.
class TSizedHint : public THintGadget {
 public:
  TSizedHint(int id, const char* text, int w = kGadget, int h = kGadget)
      : THintGadget(0, id, text, Command, true), w_(w), h_(h) {}
  void GetDesiredSize(TSize& s) override { s = TSize(w_, h_); }

 private:
  int w_, h_;
};

// A gadget that makes its text for each hint and counts the texts it gets back.
class TCountingHint : public TSizedHint {
 public:
  explicit TCountingHint(int id) : TSizedHint(id, nullptr) {}
  const char* getHintText(int& owned) override {
    owned = 1;
    ++made;
    char* text = new char[16];
    lstrcpyA(text, "made text");
    return text;
  }
  void ReleaseHintText(const char* text) override {
    ++released;
    THintGadget::ReleaseHintText(text);
  }
  int made = 0, released = 0;
};

// A gadget whose text cannot be had.
class TThrowingHint : public TSizedHint {
 public:
  explicit TThrowingHint(int id) : TSizedHint(id, nullptr) {}
  const char* getHintText(int&) override { throw std::runtime_error("no hint"); }
};

// A plain button gadget of the same size (no hint).
class TSizedButton : public TButtonGadget {
 public:
  explicit TSizedButton(int id) : TButtonGadget(0, id, Command, true) {}
  void GetDesiredSize(TSize& s) override { s = TSize(kGadget, kGadget); }
};

// The timers run on a clock the test advances: each running timer has its next due time.
struct TestClock {
  DWORD now = 0;
  std::map<UINT_PTR, std::pair<DWORD, uint>> timers;  // id -> (due, period)
  std::vector<UINT_PTR> Running() const {
    std::vector<UINT_PTR> ids;
    for (auto& t : timers) ids.push_back(t.first);
    return ids;
  }
};

class TClockedBox : public THintToolBox {
 public:
  TClockedBox(TWindow* parent, TestClock& clock, THintBoxType type = HintBoxGrid, int columns = 3)
      : THintToolBox(parent, type, columns, AsManyAsNeeded, Horizontal), clock_(clock) {}
  // Moves the clock on by ms, firing every timer that falls due on the way, in order.
  void Advance(DWORD ms) {
    const DWORD end = clock_.now + ms;
    for (;;) {
      auto next = clock_.timers.end();
      for (auto it = clock_.timers.begin(); it != clock_.timers.end(); ++it)
        if (it->second.first <= end && (next == clock_.timers.end() || it->second.first < next->second.first))
          next = it;
      if (next == clock_.timers.end()) break;
      clock_.now = next->second.first;
      next->second.first += next->second.second;  // periodic, as the system's timers
      SendMessage(WM_TIMER, next->first);
    }
    clock_.now = end;
  }

 protected:
  void StartHintTimer(UINT_PTR id, uint ms) override { clock_.timers[id] = {clock_.now + ms, ms}; }
  void StopHintTimer(UINT_PTR id) override { clock_.timers.erase(id); }

 private:
  TestClock& clock_;
};

void Pump() {
  testkit::PumpUntil([] { return false; }, 30);
}

// The screen's pixels of a rectangle (screen coordinates), row by row.
std::vector<COLORREF> ScreenPixels(const TRect& r) {
  GdiFlush();
  testkit::Image shot = testkit::Capture(nullptr);
  std::vector<COLORREF> out;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) out.push_back(shot.Pixel(x, y));
  return out;
}

// The first and last x of the hint colour along row y of the screen (-1 without).
std::pair<int, int> YellowRun(int y) {
  testkit::Image shot = testkit::Capture(nullptr);
  int first = -1, last = -1;
  for (int x = 0; x < shot.width; ++x)
    if (shot.Pixel(x, y) == kYellow) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

// The extent of a text on the screen's device context, as the box measures it.
TSize TextSize(const char* text) {
  TScreenDC screen;
  return screen.GetTextExtent(text);
}

// A box of three hint gadgets and one plain button in one row, in a host at (x, y).
struct Fixture {
  TestClock clock;
  THost host;
  TClockedBox* box;
  TSizedHint *a, *b, *c;
  TSizedButton* plain;
  Fixture(int x = 100, int y = 100, THintBoxType type = HintBoxGrid) : host(x, y, 4 * kGadget + 40, 200) {
    box = new TClockedBox(&host, clock, type, 4);
    box->Insert(*(a = new TSizedHint(1, "Alpha")));
    box->Insert(*(b = new TSizedHint(2, "Beta gadget")));
    box->Insert(*(c = new TSizedHint(3, "")));
    box->Insert(*(plain = new TSizedButton(4)));
    EXPECT_TRUE(host.Create());
    box->LayoutSession();
    Pump();
  }
  ~Fixture() {
    if (host.HWindow) host.Destroy();
    SetCursorPos(0, 0);
    Pump();
  }
  TPoint Centre(const TGadget& g) const {
    const TRect& r = g.GetBounds();
    return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Puts the real pointer over g (its moves reach the box), then reports one more move
  // there with the given keys; the rest starts from now on the clock.
  void MoveOver(const TGadget* g, uint keys = 0) { MoveTo(g ? Centre(*g) : TPoint(-30, -30), keys); }
  void MoveTo(TPoint client, uint keys = 0) {
    TPoint s = box->ClientToScreen(client);
    SetCursorPos(s.x, s.y);
    Pump();
    box->SendMessage(WM_MOUSEMOVE, keys, MAKELPARAM(client.x, client.y));
  }
  void Press(const TGadget& g) {
    TPoint p = Centre(g);
    MSG msg = {box->HWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y)};
    box->PreProcessMsg(msg);
    box->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    box->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  }
  // Which gadget's hint is up, by the hint's place under it ("" for none).
  std::string Shown() const {
    if (!box->HintShown()) return "";
    TRect r = box->GetHintRect();
    for (auto* g : {a, b, c}) {
      TPoint s = box->ClientToScreen(TPoint(Centre(*g).x, 0));
      if (r.left + (r.Width() - 6) / 2 >= s.x - 1 && r.left + (r.Width() - 6) / 2 <= s.x + 1)
        return g == a ? "a" : g == b ? "b" : "c";
    }
    return "?";
  }
};

// ---- the timing table ----

enum Step {
  OverA,
  OverB,
  OverC,
  OverPlain,
  Outside,
  Wait999,
  Wait1,
  Wait1000,
  Wait500,
  PressA,
  ShiftOverB,
  CtrlOverA,
  LeftPoint
};

struct TimingCase {
  const char* name;
  std::vector<Step> steps;
  std::string shown;  // whose hint is up at the end
  bool hintsOn;
  bool showTimer, checkTimer;
};

void RunStep(Fixture& f, Step s) {
  switch (s) {
    case OverA:
      f.MoveOver(f.a);
      break;
    case OverB:
      f.MoveOver(f.b);
      break;
    case OverC:
      f.MoveOver(f.c);
      break;
    case OverPlain:
      f.MoveOver(f.plain);
      break;
    case Outside: {
      TPoint s2 = f.host.ClientToScreen(TPoint(10, 190));
      SetCursorPos(s2.x, s2.y);
      Pump();
      break;
    }
    case Wait999:
      f.box->Advance(999);
      break;
    case Wait1:
      f.box->Advance(1);
      break;
    case Wait1000:
      f.box->Advance(1000);
      break;
    case Wait500:
      f.box->Advance(500);
      break;
    case PressA:
      f.Press(*f.a);
      break;
    case ShiftOverB:
      f.MoveOver(f.b, MK_SHIFT);
      break;
    case CtrlOverA:
      f.MoveOver(f.a, MK_CONTROL);
      break;
    case LeftPoint:
      f.box->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(-99, -99));
      break;
  }
}

TEST(HintToolBox, TimingTable) {
  const TimingCase cases[] = {
      {"rest 999 ms shows nothing", {OverA, Wait999}, "", false, true, false},
      {"rest 1000 ms shows the hint", {OverA, Wait999, Wait1}, "a", true, false, true},
      {"with hints on the next gadget shows at once", {OverA, Wait1000, OverB}, "b", true, false, true},
      {"an empty text shows nothing, hints stay on", {OverA, Wait1000, OverC}, "", true, false, true},
      {"back from the empty one", {OverA, Wait1000, OverC, OverA}, "a", true, false, true},
      {"leaving the box: off after the check", {OverA, Wait1000, Outside, Wait500}, "", false, false, false},
      {"still over the box: the check keeps them on",
       {OverA, Wait1000, Wait500, Wait500},
       "a",
       true,
       false,
       true},
      {"a press hides and suppresses", {OverA, Wait1000, PressA}, "", false, false, true},
      {"no hint after a press without a free move",
       {OverA, Wait1000, PressA, Wait1000},
       "",
       false,
       false,
       false},
      {"a free move and another rest bring it back",
       {OverA, Wait1000, PressA, Wait1000, OverA, Wait1000},
       "a",
       true,
       false,
       true},
      {"a shift move starts nothing", {ShiftOverB, Wait1000}, "", false, false, false},
      {"a shift move stops a running rest", {OverA, Wait999, ShiftOverB, Wait1000}, "", false, false, false},
      {"a control move starts nothing", {CtrlOverA, Wait1000}, "", false, false, false},
      {"(-99,-99) keeps a running rest", {OverA, Wait999, LeftPoint, Wait1}, "a", true, false, true},
      {"(-99,-99) starts nothing",
       {OverA, Wait1000, PressA, Wait1000, LeftPoint, Wait1000},
       "",
       false,
       false,
       false},
      {"a plain gadget shows nothing", {OverPlain, Wait1000}, "", false, false, false},
      {"a plain gadget with hints on hides", {OverA, Wait1000, OverPlain}, "", true, false, true},
  };
  for (const TimingCase& tc : cases) {
    Fixture f;
    for (Step s : tc.steps) RunStep(f, s);
    EXPECT_EQ(f.Shown(), tc.shown) << tc.name;
    EXPECT_EQ(f.box->HintsOn(), tc.hintsOn) << tc.name;
    EXPECT_EQ(f.box->GetShowTimer() != 0, tc.showTimer) << tc.name;
    EXPECT_EQ(f.clock.timers.count(THintToolBox::ShowTimerId) != 0, tc.showTimer) << tc.name;
    EXPECT_EQ(f.box->GetCheckTimer() != 0, tc.checkTimer) << tc.name;
    EXPECT_EQ(f.clock.timers.count(THintToolBox::CheckTimerId) != 0, tc.checkTimer) << tc.name;
  }
}

TEST(HintToolBox, RealTimersShowAndCheck) {
  // The same on the system's timers: a rest shows the hint, leaving turns hints off.
  THost host(100, 100, 200, 200);
  auto* box = new THintToolBox(&host, HintBoxGrid, 3);
  auto* a = new TSizedHint(1, "Alpha");
  box->Insert(*a);
  ASSERT_TRUE(host.Create());
  box->LayoutSession();
  TPoint s = box->ClientToScreen(TPoint(kGadget / 2, kGadget / 2));
  SetCursorPos(s.x, s.y);
  Pump();
  box->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(kGadget / 2, kGadget / 2));
  EXPECT_EQ(box->GetShowTimer(), UINT_PTR(THintToolBox::ShowTimerId));
  ASSERT_TRUE(testkit::PumpUntil([&] { return box->HintShown(); }, 3000));
  EXPECT_EQ(box->GetCheckTimer(), UINT_PTR(THintToolBox::CheckTimerId));
  SetCursorPos(5, 5);
  ASSERT_TRUE(testkit::PumpUntil([&] { return !box->HintsOn(); }, 3000));
  EXPECT_FALSE(box->HintShown());
  EXPECT_FALSE(box->KillTimer(THintToolBox::CheckTimerId));  // the check timer is gone
  host.Destroy();
}

// ---- placement and pixels ----

TEST(HintToolBox, HintPlacedBelowAndClampedAtBothEdges) {
  const int screenW = GetSystemMetrics(SM_CXSCREEN);
  struct {
    const char* name;
    int hostX;
    const char* text;
  } cases[] = {{"middle", 300, "Beta gadget"},
               {"left edge", 0, "A rather long hint near the left"},
               {"right edge", screenW - (4 * kGadget + 40), "A rather long hint near the right"}};
  for (auto& pc : cases) {
    Fixture f(pc.hostX, 100);
    f.b->HintText = pc.text;
    f.MoveOver(f.b);
    f.box->Advance(1000);
    ASSERT_TRUE(f.box->HintShown()) << pc.name;
    TSize text = TextSize(pc.text);
    TPoint at = f.box->ClientToScreen(TPoint(f.Centre(*f.b).x, f.b->GetBounds().top));
    int left = at.x - text.cx / 2;
    if (left < 10) left = 10;
    if (left + text.cx + 16 > screenW) left = screenW - text.cx - 16;
    TRect want(left, at.y + 36, left + text.cx + 6, at.y + 36 + text.cy + 2);
    EXPECT_EQ(f.box->GetHintRect(), want) << pc.name;
    // On the screen: the black frame, pale yellow one pixel inside it.
    auto run = YellowRun(want.bottom - 2);
    EXPECT_EQ(run.first, want.left + 1) << pc.name;
    EXPECT_EQ(run.second, want.right - 2) << pc.name;
    if (std::string(pc.name) == "left edge") {
      EXPECT_EQ(want.left, 10);
    }
    if (std::string(pc.name) == "right edge") {
      EXPECT_EQ(want.left + text.cx, screenW - 16);
    }
    if (std::string(pc.name) == "middle") testkit::Screenshot("ovgui2_hinttoolbox_hint.png");
  }
}

TEST(HintToolBox, BarHintSitsAboveTheGadget) {
  Fixture f(200, 300, HintBoxBar);
  f.MoveOver(f.a);
  f.box->Advance(1000);
  ASSERT_TRUE(f.box->HintShown());
  TSize text = TextSize("Alpha");
  TPoint top = f.box->ClientToScreen(f.a->GetBounds().TopLeft());
  TRect r = f.box->GetHintRect();
  EXPECT_EQ(r.top, top.y - text.cy - 3);
  EXPECT_EQ(r.bottom, top.y - 1);
  auto run = YellowRun(r.top + 1);
  EXPECT_EQ(run.first, r.left + 1);
  EXPECT_EQ(run.second, r.right - 2);
}

TEST(HintToolBox, HidingPutsTheScreenBackExactly) {
  Fixture f(250, 120);
  f.MoveOver(f.b);
  TPoint at = f.box->ClientToScreen(TPoint(f.Centre(*f.b).x, f.b->GetBounds().top));
  TSize text = TextSize("Beta gadget");
  TRect around(at.x - text.cx, at.y + 30, at.x + text.cx, at.y + 40 + 2 * text.cy);
  std::vector<COLORREF> before = ScreenPixels(around);
  f.box->Advance(1000);
  ASSERT_TRUE(f.box->HintShown());
  EXPECT_NE(ScreenPixels(around), before);
  f.MoveOver(f.plain);  // leaving the gadget hides its hint
  EXPECT_FALSE(f.box->HintShown());
  EXPECT_EQ(ScreenPixels(around), before);

  // A second hint over a shown one replaces it (no program error), then both go.
  f.MoveOver(f.b);
  ASSERT_TRUE(f.box->HintShown());
  f.box->ShowGadgetHint(*f.a);
  f.box->ShowGadgetHint(*f.b);
  EXPECT_EQ(f.Shown(), "b");
  f.box->HideHint();
  EXPECT_EQ(ScreenPixels(around), before);
  EXPECT_NO_THROW(TApplication::ResumeThrow());
}

TEST(HintToolBox, DestroyedOrHiddenBoxTakesItsHintAndTimers) {
  for (int hide = 0; hide < 2; ++hide) {
    auto f = std::make_unique<Fixture>(250, 120);
    f->MoveOver(f->a);
    TPoint at = f->box->ClientToScreen(TPoint(f->Centre(*f->a).x, f->a->GetBounds().top));
    TRect around(at.x - 60, at.y + 30, at.x + 60, at.y + 70);
    f->box->Advance(1000);
    ASSERT_TRUE(f->box->HintShown());
    // The host's own pixels under the hint are only those outside it: compare the part
    // of the screen below the host, where the hint overhangs nothing of ours.
    if (hide) {
      f->box->ShowWindow(SW_HIDE);
      EXPECT_FALSE(f->box->HintShown());
      EXPECT_FALSE(f->box->HintsOn());
      EXPECT_TRUE(f->clock.timers.empty());
    } else {
      f->host.Destroy();
      EXPECT_TRUE(f->clock.timers.empty());
    }
    std::vector<COLORREF> shown = ScreenPixels(around);
    bool anyYellow = false;
    for (COLORREF c : shown) anyYellow |= c == kYellow;
    EXPECT_FALSE(anyYellow) << (hide ? "hidden" : "destroyed");
  }
}

TEST(HintToolBox, OwnedTextIsReleasedOnceAndAThrowingTextShowsNothing) {
  TestClock clock;
  THost host(150, 150, 200, 200);
  auto* box = new TClockedBox(&host, clock, HintBoxGrid, 3);
  auto* counting = new TCountingHint(1);
  auto* throwing = new TThrowingHint(2);
  box->Insert(*counting);
  box->Insert(*throwing);
  ASSERT_TRUE(host.Create());
  box->LayoutSession();
  auto over = [&](TGadget& g) {
    TPoint c((g.GetBounds().left + g.GetBounds().right) / 2, kGadget / 2);
    TPoint s = box->ClientToScreen(c);
    SetCursorPos(s.x, s.y);
    Pump();
    box->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y));
  };
  over(*counting);
  box->Advance(1000);
  EXPECT_TRUE(box->HintShown());
  EXPECT_EQ(counting->made, 1);
  EXPECT_EQ(counting->released, 1);

  // The throwing gadget: the shown hint goes first, then the exception comes out of the
  // handler as any handler's would.
  over(*throwing);
  EXPECT_FALSE(box->HintShown());
  EXPECT_THROW(TApplication::ResumeThrow(), std::runtime_error);
  over(*counting);
  EXPECT_EQ(counting->made, 2);
  EXPECT_EQ(counting->released, 2);
  host.Destroy();
  SetCursorPos(0, 0);
}

TEST(HintToolBox, HintGadgetInAPlainGadgetWindowIsAButton) {
  THost host(150, 150, 200, 200);
  auto* gw = new TGadgetWindow(&host, TGadgetWindow::Horizontal);
  auto* g = new TSizedHint(1, "Alpha");
  gw->Insert(*g);
  ASSERT_TRUE(host.Create());
  gw->LayoutSession();
  EXPECT_EQ(g->GetHintBox(), nullptr);
  TPoint c(kGadget / 2, kGadget / 2);
  gw->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y));
  EXPECT_EQ(gw->GetGadgetAtMouse(), g);
  gw->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(150, 150));
  EXPECT_EQ(gw->GetGadgetAtMouse(), nullptr);
  testkit::PumpUntil([] { return false; }, 1200);
  EXPECT_NO_THROW(TApplication::ResumeThrow());
  host.Destroy();
}

// ---- layout ----

TEST(HintToolBox, BarLayoutMarginsOverlapsAndOffsets) {
  const int cx = GetSystemMetrics(SM_CXBORDER), cy = GetSystemMetrics(SM_CYBORDER);
  struct {
    TGadgetWindow::TTileDirection dir;
    int left, top;
  } dirs[] = {{TGadgetWindow::Horizontal, 6, 2}, {TGadgetWindow::Vertical, 2, 6}};
  for (auto& d : dirs) {
    THost host(100, 100, 300, 300);
    auto* box = new THintToolBox(&host, HintBoxBar, 2, TToolBox::AsManyAsNeeded, d.dir);
    auto* g1 = new TSizedHint(1, "one");
    auto* g2 = new TSizedHint(2, "two");
    auto* g3 = new TSizedHint(3, "three");
    auto* g4 = new TSizedHint(4, "four");
    for (auto* g : {g1, g2, g3, g4}) box->Insert(*g);
    g1->SetBorderStyle(TGadget::Plain);
    g2->SetBorderStyle(TGadget::Plain);  // overlaps g1
    g4->ExtraOffset = 5;                 // moved along by 5
    ASSERT_TRUE(host.Create());
    box->LayoutSession();
    const TMargins& m = box->GetMargins();
    EXPECT_EQ(m.Left, d.dir == TGadgetWindow::Horizontal ? 6 : 2);
    EXPECT_EQ(m.Top, d.dir == TGadgetWindow::Horizontal ? 2 : 6);
    EXPECT_EQ(g1->GetBounds().TopLeft(), TPoint(d.left, d.top));
    if (d.dir == TGadgetWindow::Horizontal) {
      EXPECT_EQ(g2->GetBounds().left, g1->GetBounds().right - cx);
      EXPECT_EQ(g3->GetBounds().left, g2->GetBounds().right);
      EXPECT_EQ(g4->GetBounds().left, g3->GetBounds().right + 5);
    } else {
      EXPECT_EQ(g2->GetBounds().top, g1->GetBounds().bottom - cy);
      EXPECT_EQ(g3->GetBounds().top, g2->GetBounds().bottom);
      EXPECT_EQ(g4->GetBounds().top, g3->GetBounds().bottom + 5);
    }
    // The desired size is the line's: the overlap and the offset counted.
    TSize want;
    box->GetDesiredSize(want);
    TRect client = box->GetClientRect();
    if (d.dir == TGadgetWindow::Horizontal)
      EXPECT_EQ(client.Width(), 6 + 4 * kGadget - cx + 5 + 6);
    else
      EXPECT_EQ(client.Height(), 6 + 4 * kGadget - cy + 5 + 6);
    host.Destroy();
  }
}

TEST(HintToolBox, GridTypeLaysOutAsTheToolBox) {
  THost host(100, 100, 300, 300);
  auto* box = new THintToolBox(&host, HintBoxGrid, 2);
  auto* tool = new TToolBox(&host, 2);
  for (int i = 0; i < 5; ++i) {
    box->Insert(*new TSizedHint(i, "x", kGadget + i, kGadget));
    tool->Insert(*new TSizedHint(i, "x", kGadget + i, kGadget));
  }
  box->GadgetAt(1)->SetBorderStyle(TGadget::Plain);
  box->GadgetAt(2)->SetBorderStyle(TGadget::Plain);
  ASSERT_TRUE(host.Create());
  box->LayoutSession();
  tool->LayoutSession();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(box->GadgetAt(i)->GetBounds(), tool->GadgetAt(i)->GetBounds()) << i;
  TSize a, b;
  box->GetDesiredSize(a);
  tool->GetDesiredSize(b);
  EXPECT_EQ(a, b);

  // The type is a field: switching it lays the same gadgets out as a bar.
  box->HintBoxType = HintBoxBar;
  box->LayoutSession();
  EXPECT_EQ(box->GadgetAt(1)->GetBounds().top, box->GadgetAt(0)->GetBounds().top);
  host.Destroy();
}

TEST(HintToolBox, FocusReachesEveryHintGadget) {
  struct TFocusHint : TSizedHint {
    using TSizedHint::TSizedHint;
    void FocusNotify(HWND) override { ++focused; }
    int focused = 0;
  };
  THost host(100, 100, 200, 200);
  auto* box = new THintToolBox(&host, HintBoxGrid, 2);
  auto* f1 = new TFocusHint(1, "a");
  auto* f2 = new TFocusHint(2, "b");
  box->Insert(*f1);
  box->Insert(*new TSizedButton(3));
  box->Insert(*f2);
  ASSERT_TRUE(host.Create());
  box->SendMessage(WM_SETFOCUS, 0);
  EXPECT_EQ(f1->focused, 1);
  EXPECT_EQ(f2->focused, 1);
  host.Destroy();
}

}  // namespace
