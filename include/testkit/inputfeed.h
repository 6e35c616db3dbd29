// Real mouse and key input for GUI tests, through SendInput. A drag cannot be sent at
// once: the program under test runs a loop of its own inside the dispatch of the press
// (a system move loop, an editor's drag loop), so InputFeed sends one step per timer tick
// and the steps reach that loop one by one (such loops dispatch timers).
#pragma once

#include <windows.h>

#include <deque>
#include <functional>

namespace testkit {

// Input sent now: the mouse to a screen point, the left button, a key. A press that
// would make a double click with the one before (near it, within the double-click time)
// waits until it no longer would.
void MouseTo(int x, int y);
// With ctrl, Ctrl goes down just before the press and up just after the release (the
// window system may forget a Ctrl held across pointer moves).
void LeftButton(bool down, bool ctrl = false);
// The right button, down or up where the mouse is.
void RightButton(bool down);
void Key(WORD vk, bool down);
// Two presses and releases at once: a double click where the mouse is.
void DoubleClick();
// A key pressed and released, with Ctrl and Shift held around it as asked.
void Keystroke(WORD vk, bool ctrl = false, bool shift = false);
// Chooses an item of the form's menu bar by its mnemonics, as a person would: Alt with
// menuKey opens the menu and, once a menu of the form's process shows, itemKey chooses
// the item. On a loaded display the form may lose the foreground or the menu may take its
// time: the keys are sent again (after Escape) until the menu shows, at most three times;
// false when it never did.
bool ChooseFromMenu(HWND form, WORD menuKey, WORD itemKey);

// Steps run one per tick of a thread timer, in order. One feed runs at a time.
class InputFeed {
 public:
  explicit InputFeed(UINT msPerStep = 40) : ms_(msPerStep) {}
  ~InputFeed();
  InputFeed(const InputFeed&) = delete;
  InputFeed& operator=(const InputFeed&) = delete;

  InputFeed& Then(std::function<void()> step) {
    steps_.push_back(std::move(step));
    return *this;
  }
  InputFeed& MoveTo(int x, int y) {
    return Then([=] { MouseTo(x, y); });
  }
  InputFeed& Press(bool ctrl = false) {
    return Then([=] { LeftButton(true, ctrl); });
  }
  InputFeed& Release(bool ctrl = false) {
    return Then([=] { LeftButton(false, ctrl); });
  }
  // Moves from the current step's end to (x, y) in n even steps.
  InputFeed& MoveInSteps(int fromX, int fromY, int x, int y, int n);

  // Starts the timer and pumps this thread's messages until every step has run and the
  // input has been taken, or timeoutMs passes (false). Should the feed stop early, the
  // left button is released so that no drag is left waiting for it.
  bool Run(DWORD timeoutMs = 10000);

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  UINT ms_;
  UINT_PTR timer_ = 0;
  std::deque<std::function<void()>> steps_;
};

}  // namespace testkit
