// Real input for the list tests: keys and mouse clicks sent through the system's input
// queue (SendInput) to the focused window or the window under the pointer, each call
// pumping this thread's messages until its last release has been taken from the queue.
// Tests using it run alone (RUN_SERIAL): the display's input goes to whichever window has
// the focus.
#pragma once

#include <windows.h>

#include <vector>

#include "testkit/testkit.h"

namespace inputkit {

class Input {
 public:
  Input() {
    current_ = this;
    hook_ = SetWindowsHookExA(WH_GETMESSAGE, Hook, nullptr, GetCurrentThreadId());
  }
  ~Input() {
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Gives window the keyboard focus, its top-level window in front.
  static bool Focus(HWND window) {
    SetForegroundWindow(GetAncestor(window, GA_ROOT));
    SetFocus(window);
    testkit::PumpUntil([&] { return GetFocus() == window; }, 2000);
    return GetFocus() == window;
  }

  // Presses and releases vk (with shift held when asked).
  bool Key(WORD vk, bool shift = false) {
    std::vector<INPUT> in;
    if (shift) in.push_back(KeyInput(VK_SHIFT, false));
    in.push_back(KeyInput(vk, false));
    in.push_back(KeyInput(vk, true));
    if (shift) in.push_back(KeyInput(VK_SHIFT, true));
    return Send(in, shift ? 2 : 1, keyUps_);
  }
  // The key (and shift state) that types ch on the keyboard in use.
  bool Char(char ch) {
    SHORT scan = VkKeyScanA(ch);
    if (scan == -1) return false;
    return Key(WORD(LOBYTE(scan)), (HIBYTE(scan) & 1) != 0);
  }
  bool Text(const char* text) {
    for (; *text; ++text)
      if (!Char(*text)) return false;
    return true;
  }

  // A left click (two for a double click) at a point of window's client area. Clicks
  // follow each other after the double-click time, so that each is a click of its own.
  bool Click(HWND window, POINT client, bool twice = false) {
    const DWORD apart = GetDoubleClickTime() + 50;
    while (GetTickCount() - lastClick_ < apart) testkit::PumpUntil([] { return false; }, 20);
    ClientToScreen(window, &client);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    std::vector<INPUT> in(1);
    in[0].type = INPUT_MOUSE;
    in[0].mi.dx = LONG((client.x * 65536 + sw / 2) / sw);
    in[0].mi.dy = LONG((client.y * 65536 + sh / 2) / sh);
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
      in.push_back(ButtonInput(MOUSEEVENTF_LEFTDOWN));
      in.push_back(ButtonInput(MOUSEEVENTF_LEFTUP));
    }
    bool done = Send(in, twice ? 2 : 1, buttonUps_);
    lastClick_ = GetTickCount();
    return done;
  }

 private:
  static INPUT KeyInput(WORD vk, bool up) {
    INPUT i = {};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    i.ki.wScan = WORD(MapVirtualKeyA(vk, 0 /* MAPVK_VK_TO_VSC */));
    i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return i;
  }
  static INPUT ButtonInput(DWORD flags) {
    INPUT i = {};
    i.type = INPUT_MOUSE;
    i.mi.dwFlags = flags;
    return i;
  }
  bool Send(std::vector<INPUT>& in, int releases, int& counter) {
    const int want = counter + releases;
    if (SendInput(UINT(in.size()), in.data(), sizeof(INPUT)) != in.size()) return false;
    bool done = testkit::PumpUntil([&] { return counter >= want; }, 3000);
    testkit::PumpUntil([] { return false; }, 30);  // what the last release set off
    return done;
  }
  static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION && wp == PM_REMOVE && current_) {
      const MSG* m = reinterpret_cast<const MSG*>(lp);
      if (m->message == WM_KEYUP) ++current_->keyUps_;
      if (m->message == WM_LBUTTONUP) ++current_->buttonUps_;
    }
    return CallNextHookEx(nullptr, code, wp, lp);
  }

  static inline Input* current_ = nullptr;
  HHOOK hook_ = nullptr;
  int keyUps_ = 0, buttonUps_ = 0;
  DWORD lastClick_ = GetTickCount() - 10000;
};

}  // namespace inputkit
