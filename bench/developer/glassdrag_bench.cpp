// Processor time of the glass's thread while the left button is held still on a
// selected control for two seconds: a drag loop that waits for input uses next to
// nothing. Prints the thread's kernel + user time over the hold and the wall time.
#include <windows.h>

#include <cstdio>

#include "developer/glass.h"
#include "testkit/inputfeed.h"
#include "winlib/applicat.h"

namespace {

// Selects a control through a glass window, presses the left button over it with testkit and pumps
// messages until a timer callback lets the button go. BenchGlass gives the hooks of TGlass bodies
// that do no work, so they add next to nothing to the measured time. Release hands its readings to
// main through globals, and g_wallAtRelease also serves as the flag that ends the message loop.
class BenchGlass : public TGlass {
 public:
  using TGlass::TGlass;
  TWindow* MakeControl(const TRect&) override { return nullptr; }
  void RemoveControl(TWindow*) override {}
  TWindow* DuplicateControl(TWindow*, const TRect&) override { return nullptr; }
  void RecordMoveSize(const TRect&, const TRect&) override {}
  void RecordSpacing(const TRect&, int, int, int) override {}
  void RecordAlign(const TRect&, unsigned) override {}
  void RecordArrangement(const GlassArray&) override {}
  uint KeyReleased(uint key, bool) override { return key; }
  void ControlDoubleClicked(TWindow*, uint, const TPoint&) override {}
  void EditFinished(TWindow*) override {}
  void SelectionChanged(TWindow*) override {}
};

ULONGLONG ThreadTime100ns() {
  FILETIME created, ended, kernel, user;
  ::GetThreadTimes(::GetCurrentThread(), &created, &ended, &kernel, &user);
  // The high half is widened before the shift, since shifting a 32-bit value by 32 bits is
  // undefined.
  auto v = [](const FILETIME& f) { return (ULONGLONG(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
  return v(kernel) + v(user);
}

ULONGLONG g_cpuAtPress = 0, g_cpuAtRelease = 0;
DWORD g_wallAtPress = 0, g_wallAtRelease = 0;

// The timer belongs to no window, so it is killed by the id passed in; this makes it fire once
// instead of every two seconds.
void CALLBACK Release(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  // Both readings are taken before the button goes up, which keeps the work of ending the drag out
  // of the figures.
  g_cpuAtRelease = ThreadTime100ns();
  g_wallAtRelease = ::GetTickCount();
  testkit::LeftButton(false);
}

}  // namespace

int main() {
  TApplication app("glassdrag_bench");
  TWindow frame(nullptr, "glass bench");
  frame.Attr.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  frame.Attr.X = frame.Attr.Y = 0;
  frame.Attr.W = 400, frame.Attr.H = 300;
  frame.Create();
  TWindow* control = new TWindow(&frame, "control");
  control->Attr.Style = WS_CHILD | WS_VISIBLE | WS_BORDER;
  control->Attr.X = 50, control->Attr.Y = 50, control->Attr.W = 100, control->Attr.H = 40;
  control->DisableAutoCreate();
  control->Create();
  BenchGlass* glass = new BenchGlass(&frame);
  glass->Create();
  ::SetForegroundWindow(frame.HWindow);
  glass->Select(control);
  // The middle of the control: 50 + 100 / 2 = 100 across and 50 + 40 / 2 = 70 down.
  TPoint at = glass->ClientToScreen(TPoint(100, 70));
  testkit::MouseTo(at.x, at.y);
  ::Sleep(200);
  ::SetTimer(nullptr, 0, 2000, Release);
  // The timer is already running, but its callback needs a message loop to dispatch it, so these
  // readings are stored before Release can run.
  g_cpuAtPress = ThreadTime100ns();
  g_wallAtPress = ::GetTickCount();
  testkit::LeftButton(true);
  MSG msg;
  while (!g_wallAtRelease && ::GetMessageA(&msg, nullptr, 0, 0)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  // Thread times count units of 100 ns, so 10,000 of them make a millisecond.
  std::printf("button held %lu ms; glass thread processor time %.1f ms\n",
              (unsigned long)(g_wallAtRelease - g_wallAtPress),
              double(g_cpuAtRelease - g_cpuAtPress) / 10000.0);
  return 0;
}
