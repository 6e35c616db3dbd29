// The overlay window on real windows: its attributes, the hit test, removal, paint order
// read back in pixels, and rubber-band tracking driven by the real mouse (so alone on
// the display): a line from press to release, the cursor and the capture, a press
// without movement, a handler that throws in the loop, the capture taken away.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "owlext/overlay.h"
#include "testkit/inputfeed.h"
#include "testkit/testkit.h"
#include "winlib/applicat.h"
#include "winlib/dc.h"

namespace {

const COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
const int kHostX = 60, kHostY = 60, kLeft = 20, kTop = 20;  // the overlay in the host

void Pump(DWORD ms = 50) {
  DWORD start = GetTickCount();
  testkit::PumpUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000);
}

// A white top-level popup; WM_APP throws from its handler.
class THost : public TWindow {
 public:
  THost() : TWindow(nullptr, "overlay host") {
    Attr.Style = WS_POPUP | WS_VISIBLE;
    Attr.X = kHostX;
    Attr.Y = kHostY;
    Attr.W = 300;
    Attr.H = 220;
    BkgndColor = TColor(kWhite);
  }
  LRESULT Throw(WPARAM, LPARAM) { throw std::runtime_error("handler failed"); }
  DECLARE_RESPONSE_TABLE(THost);
};
DEFINE_RESPONSE_TABLE1(THost, TWindow)
EV_MESSAGE(WM_APP, Throw), END_RESPONSE_TABLE;

// The overlay as an embedding class makes it: a cached client DC, pixels as units. A
// press tracks the entity it is given.
class TTestOverlay : public TOverlay {
 public:
  explicit TTestOverlay(TWindow* parent) : TOverlay(parent, kLeft, kTop, 240, 160) {}
  ~TTestOverlay() override { SetCachedDC(nullptr); }

  TDC* getDC() override {
    if (!CachedDC && HWindow) {
      SetCachedDC(new TClientDC(HWindow));
      configureDC();
    }
    return CachedDC;
  }
  void DrawUnits2Pixels(float x, float y, TPoint& out) override { out = TPoint((int)x, (int)y); }

  void EvLButtonDown(uint, TPoint& point) {
    ++presses;
    if (!toTrack) return;
    try {
      trackObject(toTrack, point);
    } catch (const std::exception& e) {
      caught = e.what();
      captureAtCatch = ::GetCapture();
    }
  }
  COLORREF At(int x, int y) { return ::GetPixel(getDC()->GetHDC(), x, y); }

  TDynamicGdiEntity* toTrack = nullptr;
  int presses = 0;
  std::string caught;
  HWND captureAtCatch = nullptr;
  DECLARE_RESPONSE_TABLE(TTestOverlay);
};
DEFINE_RESPONSE_TABLE1(TTestOverlay, TOverlay)
EV_WM_LBUTTONDOWN, END_RESPONSE_TABLE;

// A line that records what the tracking calls and what it finds while it runs.
class TRecordingLine : public TLine {
 public:
  void trackOpen(TDrawable* s, TPoint& p) override {
    calls += "open ";
    TLine::trackOpen(s, p);
  }
  void trackErase(TDrawable* s) override {
    calls += "erase ";
    TLine::trackErase(s);
  }
  void trackMove(TDrawable* s, TPoint& p) override {
    calls += "move ";
    ++moves;
    cursorDuring = ::GetCursor();
    captureDuring = ::GetCapture();
    TLine::trackMove(s, p);
  }
  int trackClose(TDrawable* s) override {
    calls += "close";
    return TLine::trackClose(s);
  }
  std::string calls;
  int moves = 0;
  HCURSOR cursorDuring = nullptr;
  HWND captureDuring = nullptr;
};

class Overlay : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<THost>();
    overlay_ = new TTestOverlay(host_.get());
    host_->Create();
    ::SetForegroundWindow(host_->HWindow);
    Pump(100);
  }
  void TearDown() override {
    if (::GetCapture()) ::ReleaseCapture();
    host_.reset();  // deletes the overlay with it
  }
  // A screen point of the overlay's client point.
  static POINT Screen(int x, int y) { return POINT{kHostX + kLeft + x, kHostY + kTop + y}; }
  void Repaint() {
    ::RedrawWindow(host_->HWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
  }

  std::unique_ptr<THost> host_;
  TTestOverlay* overlay_ = nullptr;
};

TLine Line(int x1, int y1, int x2, int y2, COLORREF colour = kRed) {
  TLine l;
  l.Start = TPoint(x1, y1);
  l.End = TPoint(x2, y2);
  l.setPenColor(colour);
  return l;
}

TEST_F(Overlay, WindowAttributes) {
  HWND w = overlay_->HWindow;
  ASSERT_TRUE(::IsWindow(w));
  EXPECT_EQ(0x50000000u, (uint32_t)::GetWindowLongA(w, GWL_STYLE));
  EXPECT_EQ(0x20u, (uint32_t)::GetWindowLongA(w, GWL_EXSTYLE) & 0x20u);
  EXPECT_EQ("OVERLAY", overlay_->GetWindowText());
  EXPECT_EQ(0, ::GetDlgCtrlID(w));
  EXPECT_EQ(host_->HWindow, ::GetParent(w));
  EXPECT_EQ(TRect(0, 0, 240, 160), overlay_->GetClientRect());
  // The background is never erased.
  EXPECT_EQ(1, ::SendMessageA(w, WM_ERASEBKGND, (WPARAM)overlay_->getDC()->GetHDC(), 0));
  // Moving keeps the z-order and activates nothing.
  HWND above = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, host_->HWindow, nullptr,
                                 nullptr, nullptr);
  ::SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  HWND active = ::GetActiveWindow();
  EXPECT_TRUE(overlay_->MoveWindow(30, 25, 200, 100, true));
  RECT r;
  ::GetWindowRect(w, &r);
  EXPECT_EQ(kHostX + 30, r.left);
  EXPECT_EQ(kHostY + 25, r.top);
  EXPECT_EQ(200, r.right - r.left);
  EXPECT_EQ(above, ::GetWindow(host_->HWindow, GW_CHILD));
  EXPECT_EQ(active, ::GetActiveWindow());
  ::DestroyWindow(above);
}

TEST_F(Overlay, FindObjectBelowTenAndTheEarlierOnATie) {
  TLine a = Line(10, 50, 200, 50), twin = Line(10, 50, 200, 50), closer = Line(10, 60, 200, 60);
  overlay_->addObj(&a);
  EXPECT_EQ(&a, overlay_->findObject(TPoint(100, 59)));   // 9
  EXPECT_EQ(nullptr, overlay_->findObject(TPoint(100, 60)));  // 10
  EXPECT_EQ(nullptr, overlay_->findObject(TPoint(100, 61)));  // 11
  overlay_->addObj(&twin);
  EXPECT_EQ(&a, overlay_->findObject(TPoint(100, 55)));
  overlay_->addObj(&closer);
  EXPECT_EQ(&closer, overlay_->findObject(TPoint(100, 56)));  // 4 against 6
  EXPECT_EQ(&a, overlay_->findObject(TPoint(100, 55)));     // 5 and 5: the first
  TGdiEntity never;
  overlay_->addObj(&never);
  EXPECT_EQ(nullptr, overlay_->findObject(TPoint(0, 150)));
}

TEST_F(Overlay, PaintDrawsInListOrder) {
  TShape red(kShapeRectangle), blue(kShapeRectangle);
  red.First = TPoint(20, 20);
  red.Second = TPoint(120, 100);
  red.setBrushColor(kRed);
  blue.First = TPoint(60, 50);
  blue.Second = TPoint(160, 140);
  blue.setBrushColor(kBlue);
  overlay_->addObj(&red);
  overlay_->addObj(&blue);
  Repaint();
  EXPECT_EQ(kRed, overlay_->At(40, 40));
  EXPECT_EQ(kBlue, overlay_->At(90, 80));  // both: the later one
  EXPECT_EQ(kBlue, overlay_->At(140, 120));
  EXPECT_EQ(kWhite, overlay_->At(200, 30));  // the host shows through
  EXPECT_EQ(R2_COPYPEN, ::GetROP2(overlay_->getDC()->GetHDC()));
}

TEST_F(Overlay, DeleteObjectTakesItOutOfTheListAndOffTheScreen) {
  auto* doomed = new TLine(Line(10, 40, 200, 40));
  TLine kept = Line(10, 100, 200, 100, kBlue);
  overlay_->addObj(doomed);
  overlay_->addObj(&kept);
  overlay_->addObj(doomed);  // listed twice
  Repaint();
  EXPECT_EQ(kRed, overlay_->At(100, 40));
  overlay_->deleteObject(doomed);
  delete doomed;  // its owner frees it: nothing may use it now
  EXPECT_EQ(1u, overlay_->Objects().size());
  Pump(100);  // the repaint that deleteObject asked for
  EXPECT_EQ(kWhite, overlay_->At(100, 40));
  EXPECT_EQ(kBlue, overlay_->At(100, 100));
  EXPECT_EQ(nullptr, overlay_->findObject(TPoint(100, 40)));
  EXPECT_EQ(&kept, overlay_->findObject(TPoint(100, 100)));
  Repaint();
  EXPECT_EQ(kWhite, overlay_->At(100, 40));
  // Removing what is not listed changes nothing.
  TLine stranger;
  overlay_->deleteObject(&stranger);
  EXPECT_EQ(1u, overlay_->Objects().size());
}

// ---- tracking with the real mouse ----

TEST_F(Overlay, TrackObjectDrawsALineFromPressToRelease) {
  TRecordingLine line;
  line.setPenColor(kRed);
  overlay_->toTrack = &line;
  const POINT from = Screen(30, 30), to = Screen(150, 100);
  testkit::InputFeed feed;
  feed.MoveTo(from.x, from.y).Press().MoveInSteps(from.x, from.y, Screen(200, 20).x, Screen(200, 20).y, 4);
  feed.MoveInSteps(Screen(200, 20).x, Screen(200, 20).y, to.x, to.y, 4).Release();
  ASSERT_TRUE(feed.Run());
  Pump(100);
  EXPECT_EQ(1, overlay_->presses);
  EXPECT_EQ(TPoint(30, 30), line.Start);
  EXPECT_EQ(TPoint(150, 100), line.End);
  EXPECT_EQ(0u, line.calls.find("open move "));
  EXPECT_NE(std::string::npos, line.calls.find("move erase move"));
  EXPECT_EQ(line.calls.size() - 11, line.calls.rfind("erase close"));
  // The cross during, the capture held; the arrow after, the capture released.
  EXPECT_EQ(::LoadCursorA(nullptr, IDC_CROSS), line.cursorDuring);
  EXPECT_EQ(overlay_->HWindow, line.captureDuring);
  EXPECT_EQ(::LoadCursorA(nullptr, IDC_ARROW), overlay_->GetCursorHandle());
  EXPECT_EQ(nullptr, ::GetCapture());
  EXPECT_FALSE(overlay_->IsTracking());
  // Only the final line is on the screen: the rubber band's other positions are gone.
  EXPECT_EQ(kRed, overlay_->At(90, 65));
  EXPECT_EQ(kWhite, overlay_->At(115, 25));  // on the way to (200, 20)
  EXPECT_EQ(kWhite, overlay_->At(102, 45));  // to (175, 60), on the way back down
  EXPECT_EQ(R2_COPYPEN, ::GetROP2(overlay_->getDC()->GetHDC()));
}

TEST_F(Overlay, APressWithoutMovementOnlyOpensAndCloses) {
  TRecordingLine line;
  overlay_->toTrack = &line;
  const POINT at = Screen(80, 80);
  testkit::InputFeed feed;
  feed.MoveTo(at.x, at.y).Then([] {}).Press().Then([] {}).Release();
  ASSERT_TRUE(feed.Run());
  Pump(100);
  EXPECT_EQ("open close", line.calls);
  EXPECT_EQ(TPoint(80, 80), line.Start);
  EXPECT_EQ(TPoint(80, 80), line.End);
  EXPECT_EQ(nullptr, ::GetCapture());
}

// The processor time of this process so far, in milliseconds.
double CpuMs() {
  FILETIME created, exited, kernel, user;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto ms = [](const FILETIME& f) { return (double)(((uint64_t)f.dwHighDateTime << 32) | f.dwLowDateTime) / 1e4; };
  return ms(kernel) + ms(user);
}

TEST_F(Overlay, TheLoopWaitsWhileTheMouseIsHeldStill) {
  TRecordingLine line;
  overlay_->toTrack = &line;
  const POINT from = Screen(40, 40);
  double before = 0, after = 0;
  testkit::InputFeed feed;
  feed.MoveTo(from.x, from.y).Press().MoveTo(from.x + 20, from.y + 10);
  feed.Then([&] { before = CpuMs(); });
  for (int i = 0; i < 10; ++i) feed.Then([] {});  // about 400 ms held still
  feed.Then([&] { after = CpuMs(); }).Release();
  ASSERT_TRUE(feed.Run());
  Pump(100);
  EXPECT_EQ(1, line.moves);
  // A loop that polled without waiting would take the whole time.
  EXPECT_LT(after - before, 100.0);
}

TEST_F(Overlay, AnExceptionInTheLoopReachesTheCallerAfterIt) {
  TRecordingLine line;
  line.setPenColor(kRed);
  overlay_->toTrack = &line;
  const POINT from = Screen(20, 120), to = Screen(120, 120);
  HWND host = host_->HWindow;
  testkit::InputFeed feed;
  feed.MoveTo(from.x, from.y).Press().MoveInSteps(from.x, from.y, Screen(70, 120).x, from.y, 2);
  feed.Then([host] { ::PostMessageA(host, WM_APP, 0, 0); });
  feed.MoveInSteps(Screen(70, 120).x, from.y, to.x, to.y, 2).Release();
  ASSERT_TRUE(feed.Run());
  Pump(100);
  EXPECT_EQ("handler failed", overlay_->caught);
  EXPECT_EQ(nullptr, overlay_->captureAtCatch);
  EXPECT_FALSE(TApplication::HasSuspendedThrow());
  EXPECT_EQ(::LoadCursorA(nullptr, IDC_ARROW), overlay_->GetCursorHandle());
  // The entity closed all the same: the context has its mode back.
  EXPECT_FALSE(line.IsTracking());
  EXPECT_EQ(R2_COPYPEN, ::GetROP2(overlay_->getDC()->GetHDC()));
  EXPECT_NE(std::string::npos, line.calls.find("close"));
}

TEST_F(Overlay, LosingTheCaptureEndsTheTracking) {
  THost other;
  other.Attr.X = 400;
  other.Create();
  HWND otherWindow = other.HWindow, overlayWindow = overlay_->HWindow;
  struct Case {
    const char* what;
    std::function<void()> take;
  };
  const Case cases[] = {
      {"another window captures the mouse", [otherWindow] { ::SetCapture(otherWindow); }},
      {"the mode is cancelled", [overlayWindow] { ::SendMessageA(overlayWindow, WM_CANCELMODE, 0, 0); }},
  };
  for (const Case& c : cases) {
    TRecordingLine line;
    overlay_->toTrack = &line;
    const POINT from = Screen(20, 20);
    int movesAtLoss = -1;
    testkit::InputFeed feed;
    feed.MoveTo(from.x, from.y).Press().MoveInSteps(from.x, from.y, Screen(60, 60).x, Screen(60, 60).y, 3);
    feed.Then([&] {
      movesAtLoss = line.moves;
      c.take();
    });
    feed.MoveInSteps(Screen(60, 60).x, Screen(60, 60).y, Screen(150, 60).x, Screen(150, 60).y, 3).Release();
    ASSERT_TRUE(feed.Run()) << c.what;
    Pump(100);
    EXPECT_GT(movesAtLoss, 0) << c.what;
    EXPECT_EQ(movesAtLoss, line.moves) << c.what;  // the moves after it were not tracked
    EXPECT_EQ(TPoint(60, 60), line.End) << c.what;
    EXPECT_FALSE(line.IsTracking()) << c.what;
    EXPECT_EQ(::LoadCursorA(nullptr, IDC_ARROW), overlay_->GetCursorHandle()) << c.what;
    EXPECT_NE(overlayWindow, ::GetCapture()) << c.what;
    ::ReleaseCapture();
    overlay_->toTrack = nullptr;
  }
}

}  // namespace
