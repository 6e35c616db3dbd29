// Real input for GUI tests (see inputfeed.h).
#include "testkit/inputfeed.h"

#include <cstdlib>

#include "testkit/formdriver.h"
#include "testkit/testkit.h"

namespace testkit {

namespace {
// Sends real mouse and keyboard input through SendInput, at once from the free functions or step
// by step from an InputFeed. Run starts a thread timer, and PumpUntil keeps messages moving while
// each Tick takes one step off the queue. Tick is static and finds its feed through g_running, so
// one feed runs at a time.
InputFeed* g_running = nullptr;
}

void MouseTo(int x, int y) {
  const int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
  INPUT in = {};
  in.type = INPUT_MOUSE;
  // Absolute positions run over 65536 units per screen width; half the width is added to round to
  // the nearest. On 1920 pixels, x = 7 gives 239, where plain division gives 238.
  in.mi.dx = LONG((x * 65536 + sw / 2) / sw);
  in.mi.dy = LONG((y * 65536 + sh / 2) / sh);
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  ::SendInput(1, &in, sizeof in);
}

void LeftButton(bool down, bool ctrl) {
  // A press soon after another near the same place would be a double click: wait it out.
  static DWORD lastPress = 0;
  static POINT lastAt = {0, 0};
  if (down) {
    POINT at;
    ::GetCursorPos(&at);
    // With a double-click time of 500 the limit is 530, so a press 200 ms after the last one
    // sleeps 330 ms.
    const DWORD since = ::GetTickCount() - lastPress, limit = ::GetDoubleClickTime() + 30;
    if (lastPress && since < limit && std::abs(at.x - lastAt.x) <= ::GetSystemMetrics(SM_CXDOUBLECLK) &&
        std::abs(at.y - lastAt.y) <= ::GetSystemMetrics(SM_CYDOUBLECLK))
      ::Sleep(limit - since);
    lastPress = ::GetTickCount();
    lastAt = at;
  }
  // Ctrl goes down before the press and up after the release, so it is held through a drag; both
  // calls must pass the same ctrl.
  if (ctrl && down) Key(VK_CONTROL, true);
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  ::SendInput(1, &in, sizeof in);
  if (ctrl && !down) Key(VK_CONTROL, false);
}

void RightButton(bool down) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
  ::SendInput(1, &in, sizeof in);
}

void DoubleClick() {
  // All four events go in one SendInput call, so no other input can fall between them.
  INPUT in[4] = {};
  for (int i = 0; i < 4; ++i) {
    in[i].type = INPUT_MOUSE;
    in[i].mi.dwFlags = (i % 2) ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
  }
  ::SendInput(4, in, sizeof in[0]);
}

void Key(WORD vk, bool down) {
  INPUT in = {};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = (WORD)::MapVirtualKeyA(vk, 0);
  in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  ::SendInput(1, &in, sizeof in);
}

void Keystroke(WORD vk, bool ctrl, bool shift) {
  if (ctrl) Key(VK_CONTROL, true);
  if (shift) Key(VK_SHIFT, true);
  Key(vk, true);
  Key(vk, false);
  if (shift) Key(VK_SHIFT, false);
  if (ctrl) Key(VK_CONTROL, false);
}

bool ChooseFromMenu(HWND form, WORD menuKey, WORD itemKey) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(form, &pid);
  auto menuShown = [pid] {
    return FindTopLevelOf(pid, [](HWND w) { return ::IsWindowVisible(w) && ClassOf(w) == "#32768"; }) !=
           nullptr;
  };
  for (int attempt = 0; attempt < 3; ++attempt) {
    ::SetForegroundWindow(form);
    ::Sleep(200);
    Key(VK_MENU, true);
    Keystroke(menuKey);
    Key(VK_MENU, false);
    for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 5000; ::Sleep(20))
      if (menuShown()) {
        // The item key is sent only once a menu window is visible; earlier it could reach the form
        // as plain typing. If none shows within five seconds, Escape backs out before the next
        // attempt.
        Keystroke(itemKey);
        return true;
      }
    Keystroke(VK_ESCAPE);
  }
  return false;
}

InputFeed::~InputFeed() {
  if (timer_) ::KillTimer(nullptr, timer_);
  if (g_running == this) g_running = nullptr;
}

InputFeed& InputFeed::MoveInSteps(int fromX, int fromY, int x, int y, int n) {
  // Multiplying before dividing makes the last step land exactly on the target: 0 to 10 in 4 steps
  // gives 2, 5, 7, 10.
  for (int i = 1; i <= n; ++i) MoveTo(fromX + (x - fromX) * i / n, fromY + (y - fromY) * i / n);
  return *this;
}

void CALLBACK InputFeed::Tick(HWND, UINT, UINT_PTR, DWORD) {
  InputFeed* feed = g_running;
  if (!feed || feed->steps_.empty()) return;
  std::function<void()> step = std::move(feed->steps_.front());
  // The step leaves the queue before it runs, since it may enter a message loop of its own, such
  // as a drag, where Tick fires again and must find the next step.
  feed->steps_.pop_front();
  step();
}

bool InputFeed::Run(DWORD timeoutMs) {
  g_running = this;
  timer_ = ::SetTimer(nullptr, 0, ms_, Tick);
  const bool done = PumpUntil([this] { return steps_.empty(); }, timeoutMs);
  ::KillTimer(nullptr, timer_);
  timer_ = 0;
  g_running = nullptr;
  // A run cut short may have stopped between press and release, which would leave the button down
  // for whatever follows.
  if (!done) LeftButton(false);
  // Let the last input arrive.
  DWORD start = ::GetTickCount();
  PumpUntil([&] { return ::GetTickCount() - start >= 2 * ms_; }, 4 * ms_ + 1000);
  return done;
}

}  // namespace testkit
