// IWDropTarget: OLE drag notifications as "DragAndDrop" states, the key narrowing and
// the scroll timing.
#include "guiobjects1/iwdroptarget.h"

#include "dragsettings.h"
#include "guiobjects1/iwdndwindow.h"
#include "guiobjects1/iwxferdata.h"

// The delay is the wait after entering an edge zone, the inset is the depth of the zone in pixels,
// and the interval is the wait between repeats. Both times are in the milliseconds of Clock.
int IWDropTarget::m_nScrollDelay = DragSetting("DragScrollDelay", 50);
int IWDropTarget::m_nScrollInset = DragSetting("DragScrollInset", 11);
int IWDropTarget::m_nScrollInterval = DragSetting("DragScrollInterval", 50);
// The scroll timing reads the time through this pointer, so another tick source can be put in its
// place.
DWORD(WINAPI* IWDropTarget::Clock)() = &::GetTickCount;

IWDropTarget::IWDropTarget(IWDndWindow* owner) : owner_(owner) {}

IWDropTarget::~IWDropTarget() = default;

HRESULT STDMETHODCALLTYPE IWDropTarget::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
    *out = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE IWDropTarget::AddRef() { return (ULONG)::InterlockedIncrement(&refs_); }

ULONG STDMETHODCALLTYPE IWDropTarget::Release() {
  LONG n = ::InterlockedDecrement(&refs_);
  if (n == 0) delete this;
  return (ULONG)n;
}

// OLE may still call a target whose window is gone, so a notification needs an owner, a handle and
// a current registration before it is passed on.
bool IWDropTarget::Live() const { return owner_ && owner_->HWindow && owner_->IsDropRegistered(); }

// The keys only narrow what the source offers and never add to it. With copy and move offered,
// Ctrl leaves copy, Shift leaves move, and both together ask for link and leave nothing.
DWORD IWDropTarget::NarrowEffect(DWORD keys, DWORD offered) {
  const bool ctrl = (keys & MK_CONTROL) != 0, shift = (keys & MK_SHIFT) != 0;
  if (ctrl && shift) return offered & DROPEFFECT_LINK;
  if (ctrl) return offered & DROPEFFECT_COPY;
  if (shift) return offered & DROPEFFECT_MOVE;
  return offered;
}

void IWDropTarget::NewTransfer(IDataObject* data) {
  // Replaces any transfer left from an earlier drag. With null data the new transfer simply stays
  // unfilled.
  current_ = IWDndWindow::NewTransfer(kDragNone);
  if (data)
    if (IWXferData* x = IWXferData::Native(current_.get())) x->InitFromData(data);
}

void IWDropTarget::ApplyKeysAndScroll(DWORD keys, POINTL pt, DWORD* effect) {
  *effect = NarrowEffect(keys, *effect);
  // Added after the narrowing, which would mask the scroll bit out whenever a key is held.
  if (DragScroll(pt)) *effect |= DROPEFFECT_SCROLL;
}

// ---- notifications ----

HRESULT STDMETHODCALLTYPE IWDropTarget::DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  if (!Live()) {
    current_ = InterObj();
    *effect = DROPEFFECT_NONE;
    return E_UNEXPECTED;
  }
  NewTransfer(data);
  ApplyKeysAndScroll(keys, pt, effect);
  InterObj xfer = current_;  // held for the call: a handler may end the drag's transfer
  TPoint at(pt.x, pt.y);
  unsigned long e = *effect;
  // The state numbers are 0 for enter, 1 for over, 2 for leave and 3 for drop; the window itself
  // uses 4 for shell files. The handler's effect goes back to OLE as it stands.
  CallDragAndDropEvent(xfer, at, 0, &e);
  *effect = (DWORD)e;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE IWDropTarget::DragOver(DWORD keys, POINTL pt, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  if (!Live()) {
    *effect = DROPEFFECT_NONE;
    return E_UNEXPECTED;
  }
  ApplyKeysAndScroll(keys, pt, effect);
  InterObj xfer = current_;
  TPoint at(pt.x, pt.y);
  unsigned long e = *effect;
  CallDragAndDropEvent(xfer, at, 1, &e);
  *effect = (DWORD)e;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE IWDropTarget::DragLeave() {
  InterObj xfer = current_;
  // The transfer and the scroll timing are let go before the Live test, so nothing of the drag
  // remains even if the window has gone.
  current_ = InterObj();
  scrollStart_ = nextScroll_ = 0;
  scrollDir_ = kScrollNone;
  if (!Live()) return E_UNEXPECTED;
  if (!xfer.get()) return S_OK;  // no drag entered: nothing to leave
  TPoint at(0, 0);
  // A leave has no effect to report, but the handler still gets a valid pointer to write to.
  unsigned long scratch = 0;
  CallDragAndDropEvent(xfer, at, 2, &scratch);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE IWDropTarget::Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) {
  scrollStart_ = nextScroll_ = 0;
  scrollDir_ = kScrollNone;
  if (!effect) {
    current_ = InterObj();
    return E_INVALIDARG;
  }
  if (!Live()) {
    current_ = InterObj();
    *effect = DROPEFFECT_NONE;
    return E_UNEXPECTED;
  }
  // The drop is filled from its own data object instead of reusing the transfer made on enter.
  // Scrolling plays no part, so only the keys narrow the effect.
  NewTransfer(data);
  InterObj xfer = current_;
  current_ = InterObj();  // let go after the call, however it ends
  *effect = NarrowEffect(keys, *effect);
  TPoint at(pt.x, pt.y);
  unsigned long e = *effect;
  CallDragAndDropEvent(xfer, at, 3, &e);
  *effect = (DWORD)e;
  return S_OK;
}

int IWDropTarget::CallDragAndDropEvent(InterObj& xfer, TPoint& point, short state, unsigned long* effect) {
  // A detached target has no owner; it answers with no effect instead of calling into a destroyed
  // window.
  if (!owner_) {
    if (effect) *effect = 0;
    return 0;
  }
  return owner_->CallDragAndDropEvent(xfer, point, state, effect);
}

// ---- scrolling ----

BOOL IWDropTarget::DragScroll(POINTL pt) {
  if (!owner_ || !owner_->HWindow) return FALSE;
  TRect rect;
  // The window rectangle is in screen pixels, as is the point OLE passes, so the two compare
  // without conversion.
  if (!::GetWindowRect(owner_->HWindow, &rect)) return FALSE;
  TPoint point(pt.x, pt.y);
  tagSCROLLDIR dir = kScrollNone;
  return DoDragScroll(point, rect, dir);
}

BOOL IWDropTarget::DoDragScroll(TPoint& point, TRect& rect, tagSCROLLDIR& dir) {
  dir = kScrollNone;
  const DWORD now = Clock();
  const long inset = m_nScrollInset, x = point.x, y = point.y;
  // Top and bottom are tested before left and right, so a corner scrolls vertically. The bounds
  // are inclusive: with top at 100 and an inset of 11, y from 100 to 111 scrolls up.
  if (rect.top <= y && y <= rect.top + inset)
    dir = kScrollUp;
  else if (rect.bottom - inset <= y && y <= rect.bottom)
    dir = kScrollDown;
  else if (rect.left <= x && x <= rect.left + inset)
    dir = kScrollLeft;
  else if (rect.right - inset <= x && x <= rect.right)
    dir = kScrollRight;

  // A nonzero start means a zone is being timed. Leaving the zones clears it, so coming back waits
  // the full delay again.
  if (scrollStart_ != 0) {
    if (dir == kScrollNone) {
      scrollStart_ = nextScroll_ = 0;
      scrollDir_ = kScrollNone;
      return FALSE;
    }
    if (dir == scrollDir_) {
      if (now == 0 || now < nextScroll_) return FALSE;
      // With delay and interval both 50, a zone entered at tick 1000 is due at 1050: a call at
      // 1040 gives FALSE, one at 1060 gives TRUE and sets the next to 1110.
      nextScroll_ = now + (DWORD)m_nScrollInterval;
      return TRUE;
    }
  } else if (dir == kScrollNone) {
    return FALSE;
  }
  // A zone entered, or another zone: the timing starts again.
  scrollStart_ = now;
  nextScroll_ = now + (DWORD)m_nScrollDelay;
  scrollDir_ = dir;
  return FALSE;
}
