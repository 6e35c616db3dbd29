// IButtonGadget: enabling in idle time. The application calls the routine whenever its
// queue is empty; each call asks the "Enable" handlers of the live gadgets one at a time,
// from where the last call stopped, and gives way as soon as input waits, so that a
// program with many gadgets stays responsive.
#include <windows.h>

#include <algorithm>
#include <cstddef>

#include "guiobjects1/ibuttongadget.h"
#include "store/debugger.h"
#include "store/storeapp.h"

namespace {

// The position in the live list where the next run starts (0-based).
size_t g_nextIndex = 0;
// A run in progress: an "Enable" handler that pumps messages must not start another.
bool g_running = false;

// Input other than painting waits in this thread's queue.
bool InputWaits() {
  MSG msg;
  return ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_PAINT;
}

struct RunFlag {
  RunFlag() { g_running = true; }
  ~RunFlag() { g_running = false; }
};

}  // namespace

void IButtonGadget::RegisterIdleRoutine() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  StoreApplication::SetIdleCallback(&IButtonGadget::idleCallbackFunc);
}

size_t IButtonGadget::IdleIndex() { return g_nextIndex; }

void IButtonGadget::idleCallbackFunc() {
  if (Debugger::debuggerIsSuspended() || g_running) return;
  RunFlag running;
  const std::vector<IButtonGadget*>& live = LiveGadgets();
  if (g_nextIndex >= live.size()) g_nextIndex = 0;
  // Handlers may destroy gadgets (or whole forms): the list is read again by index after
  // every call, and the run takes at most as many steps as the list had, or has, gadgets.
  const size_t atStart = live.size();
  for (size_t step = 0; step < std::min(atStart, live.size()); ++step) {
    if (InputWaits()) return;
    if (g_nextIndex >= live.size()) g_nextIndex = 0;
    const size_t at = g_nextIndex;
    IButtonGadget* gadget = live[at];
    g_nextIndex = at + 1 < live.size() ? at + 1 : 0;  // a failing handler is not asked first again
    gadget->CommandEnable();
    // Where the gadget is now: gone, the gadget that followed it took its place.
    if (at < live.size() && live[at] == gadget) continue;
    auto found = std::find(live.begin(), live.end(), gadget);
    size_t next = found != live.end() ? (size_t)(found - live.begin()) + 1 : at;
    g_nextIndex = next < live.size() ? next : 0;
  }
}
