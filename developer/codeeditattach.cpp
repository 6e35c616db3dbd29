// TCodeEdit as the one debugger of every code editor: the editors alive, the take-over
// by the one brought up last and the hand-over when the attached one goes.
#include <algorithm>
#include <vector>

#include "developer/codeedit.h"
#include "store/context.h"
#include "store/storeexcept.h"

namespace {

// The code editors alive, oldest first.
std::vector<TCodeEdit*> g_editors;
// The editor whose take-over waits for the attached one's run to end (null: none).
TCodeEdit* g_pendingTaker = nullptr;

// The attached debugger as a code editor alive (null: none, or another kind).
TCodeEdit* AttachedEditor() {
  Debugger* attached = Debugger::getDebugger();
  for (TCodeEdit* e : g_editors)
    if (static_cast<Debugger*>(e) == attached) return e;
  return nullptr;
}

}  // namespace

void TCodeEdit::Register(TCodeEdit* edit) { g_editors.push_back(edit); }

void TCodeEdit::Unregister(TCodeEdit* edit) {
  g_editors.erase(std::remove(g_editors.begin(), g_editors.end(), edit), g_editors.end());
  if (g_pendingTaker == edit) g_pendingTaker = nullptr;
}

void TCodeEdit::RepaintEvery() {
  for (TCodeEdit* e : g_editors)
    if (e->HWindow) e->Invalidate();
}

Debugger& TCodeEdit::StopPoints() {
  Debugger* attached = getDebugger();
  return attached ? *attached : *this;
}

void TCodeEdit::TakeOver() {
  if (abandoned_) return;
  if (isAttached()) {
    g_pendingTaker = nullptr;  // brought up after the one waiting: it stays
    return;
  }
  if (!getDebugger()) {
    if (!ExecutionStack::hook()) attach();
    return;
  }
  TCodeEdit* owner = AttachedEditor();
  if (!owner) return;  // a debugger of another kind keeps the store
  try {
    owner->handOver(*this);
    g_pendingTaker = nullptr;
  } catch (const StoreException&) {
    g_pendingTaker = this;  // a run the owner stopped in goes on: after it
  }
}

void TCodeEdit::TakeOverPending() {
  if (!isAttached() || !g_pendingTaker || g_pendingTaker == this) return;
  g_pendingTaker->TakeOver();
}

void TCodeEdit::HandOverToNewest() {
  if (!isAttached() || isSuspended()) return;
  // The one waiting to take over was brought up last; else the newest editor.
  TCodeEdit* to = g_pendingTaker && !g_pendingTaker->abandoned_ ? g_pendingTaker : nullptr;
  for (auto it = g_editors.rbegin(); !to && it != g_editors.rend(); ++it)
    if (!(*it)->abandoned_ && *it != this) to = *it;
  g_pendingTaker = nullptr;
  // This editor is going: a run it stopped in that still goes on is followed by the one
  // taking over from here on, with every stop point and trap setting.
  if (to) handOverLeaving(*to);
}
