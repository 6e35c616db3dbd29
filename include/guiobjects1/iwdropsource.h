// IWDropSource: the OLE drop source of a drag that a window (or a transfer object)
// starts. The drag goes on while any bit of the drag mode is held in OLE's key state
// (1 left, 2 right, 16 middle button, 4 Shift, 8 Control, 32 Alt), so a mode with Shift
// keeps a drag going while Shift alone is held; escape cancels. It lives inside its
// owner and is not counted: the owner outlives every drag it runs.
//
// The press settings of every window's drag detection are process-wide, read once when
// the library loads from the "windows" section of WIN.INI: "DragDelay" (ms a press is
// held before the drag starts by itself, 200) and "DragMinDist" (pixels the pointer may
// move from the press point before the drag starts, 2). A missing or negative value
// takes the default.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <cstdint>

#include "guiobjects1/oviui1_api.h"

// A drop source that lives inside its owner or on the stack: not counted.
class OVIUI1_API IWUncountedDropSource : public IDropSource {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
      *out = static_cast<IDropSource*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

class OVIUI1_API IWDropSource : public IWUncountedDropSource {
 public:
  explicit IWDropSource(const uint8_t& mode) : mode_(mode) {}
  IWDropSource(const IWDropSource&) = delete;
  IWDropSource& operator=(const IWDropSource&) = delete;

  static int m_nDragDelay;
  static int m_nDragMinDist;

  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keyState) override {
    if (escapePressed) return DRAGDROP_S_CANCEL;
    return (keyState & mode_) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  const uint8_t& mode_;
};

// The drop source OLE's drag loop is given for a drag a window or a transfer object
// starts: it passes every call on to the source it wraps, but a mouse button the loop
// holds down counts as released once heldButtons (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)
// no longer names it, and a drag that ends so is cancelled (where that release was made
// is not known: the loop's last point is not it). The loop tells the source the keys of the messages it took; a
// release that went to another program's window (let go outside the program before the
// loop took the mouse) never reaches it, and the drag would go on for ever, every click
// taken by the loop. The loop looks at least every 50 ms: the drag then ends within that
// of the release. heldButtons answers every button while a button message still waits
// for the loop, so that a release on its way is taken where it was made. Lives on the
// stack of one drag; not counted.
class OVIUI1_API IWHeldButtonsSource : public IWUncountedDropSource {
 public:
  IWHeldButtonsSource(IDropSource& inner, DWORD (*heldButtons)()) : inner_(inner), held_(heldButtons) {}
  IWHeldButtonsSource(const IWHeldButtonsSource&) = delete;
  IWHeldButtonsSource& operator=(const IWHeldButtonsSource&) = delete;

  enum : DWORD { kMouseButtons = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON };

  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keyState) override {
    const DWORD lost = keyState & kMouseButtons & ~held_();
    const HRESULT seen = inner_.QueryContinueDrag(escapePressed, keyState & ~lost);
    // Where a release the loop never took was made is not known here: no drop.
    if (lost && seen == DRAGDROP_S_DROP && inner_.QueryContinueDrag(escapePressed, keyState) == S_OK)
      return DRAGDROP_S_CANCEL;
    return seen;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override { return inner_.GiveFeedback(effect); }

 private:
  IDropSource& inner_;
  DWORD (*held_)();
};
