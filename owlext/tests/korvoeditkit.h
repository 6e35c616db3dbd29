// Shared by the editor wrapper's tests: the mode the test runs in, a parent window, and a
// recorder of the messages sent to one window.
//
// The test runs twice: as built, beside the editor library, and again as a copy in a
// folder of its own whose copy of "ovkored.dll" is renamed away (KorvoEditFallback runs
// it, with OV_KORVOEDIT_FALLBACK set); there every wrapper works on the "EDIT" class. The
// suites KorvoEditWithLibrary and KorvoEditFallback run only in the first.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "winlib/window.h"

namespace korvoeditkit {

inline bool InFallbackCopy() { return GetEnvironmentVariableA("OV_KORVOEDIT_FALLBACK", nullptr, 0) > 0; }
inline bool WithLibrary() { return !InFallbackCopy(); }
inline const char* ExpectedClass() { return WithLibrary() ? "KORVOEDIT" : "EDIT"; }

class TParent : public TWindow {
 public:
  TParent() : TWindow(nullptr, "editor wrapper test") {
    Attr.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    Attr.X = Attr.Y = 20;
    Attr.W = 420;
    Attr.H = 300;
  }
  LRESULT EvChildInvalid(WPARAM child, LPARAM) {
    invalid.push_back(HWND(child));
    return 0;
  }
  std::vector<HWND> invalid;  // WM_CHILDINVALID as received
  DECLARE_RESPONSE_TABLE(TParent);
};

// Records the numbers of the messages sent to one window from this thread.
class SentMessages {
 public:
  explicit SentMessages(HWND target) : target_(target) {
    current_ = this;
    hook_ = SetWindowsHookExA(WH_CALLWNDPROC, Proc, nullptr, GetCurrentThreadId());
  }
  ~SentMessages() {
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  SentMessages(const SentMessages&) = delete;
  SentMessages& operator=(const SentMessages&) = delete;
  bool Hooked() const { return hook_ != nullptr; }
  // The recorded messages in [first, last], in order.
  std::vector<UINT> Between(UINT first, UINT last) const {
    std::vector<UINT> out;
    for (UINT m : all)
      if (m >= first && m <= last) out.push_back(m);
    return out;
  }
  bool Saw(UINT msg) const { return std::find(all.begin(), all.end(), msg) != all.end(); }
  std::vector<UINT> all;
  std::vector<std::string> blocks;

 private:
  static LRESULT CALLBACK Proc(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION && current_) {
      auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lp);
      if (cwp->hwnd == current_->target_) {
        current_->all.push_back(cwp->message);
        // The search request's 260 bytes, as the control got them.
        if ((cwp->message == 0x922 || cwp->message == 0x923) && cwp->lParam)
          current_->blocks.emplace_back(reinterpret_cast<const char*>(cwp->lParam), 260);
      }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
  }
  static inline SentMessages* current_ = nullptr;
  HWND target_;
  HHOOK hook_ = nullptr;
};

}  // namespace korvoeditkit
