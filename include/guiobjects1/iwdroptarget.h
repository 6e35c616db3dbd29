// IWDropTarget: the OLE drop target of a published window. Each OLE notification
// becomes one call of the owner's CallDragAndDropEvent with a state ("OleDropState":
// 0 Enter, 1 Over, 2 Leave, 3 Drop) and the point OLE gives (screen pixels):
//   - DragEnter makes the current transfer, a new "XferData" over the data (its offered
//     formats; a data object whose enumeration fails gives empty lists), Over reuses it,
//     Leave reports (0, 0) and lets it go (a Leave with no drag entered raises nothing),
//     Drop makes a fresh one and lets it go after;
//   - the offered effect is first narrowed by the keys held: Ctrl+Shift link, Ctrl copy,
//     Shift move, none leaves it as offered;
//   - Enter and Over add DROPEFFECT_SCROLL when DragScroll answers true.
//
// Scroll timing (DoDragScroll): the zones are strips m_nScrollInset pixels wide inside
// the edges of the owner's window rectangle (screen coordinates), tested up, down, left,
// right in that order with inclusive bounds. Entering a zone starts the timing; the
// first true answer comes m_nScrollDelay ms later, then one every m_nScrollInterval ms
// while the pointer stays in that zone; another zone starts again, no zone resets. Only
// the answer is given: the window itself is not scrolled here. The clock is Clock
// (GetTickCount), which a test may replace.
//
// The three scroll settings are read once when the library loads from the "windows"
// section of WIN.INI: "DragScrollDelay" (50), "DragScrollInset" (11),
// "DragScrollInterval" (50); a missing or negative value takes the default.
//
// Lifetime: the target is counted on its own (count 1 for its owner, the window's
// drag-and-drop part, which detaches it and lets go when it goes). OLE's registration
// and a drag loop hold it by counts of their own, so a drag still holding it after the
// window or its object went meets a target that answers E_UNEXPECTED and raises
// nothing; the current transfer is let go either way.
#pragma once

#include <windows.h>
#include <ole2.h>

#include "guiobjects1/oviui1_api.h"
#include "store/interobj.h"
#include "winlib/geometry.h"

class IWDndWindow;

class OVIUI1_API IWDropTarget : public IDropTarget {
 public:
  enum tagSCROLLDIR { kScrollNone = 0, kScrollUp = 1, kScrollDown = 2, kScrollRight = 3, kScrollLeft = 4 };

  static int m_nScrollDelay;
  static int m_nScrollInset;
  static int m_nScrollInterval;
  static DWORD(WINAPI* Clock)();

  explicit IWDropTarget(IWDndWindow* owner);
  IWDropTarget(const IWDropTarget&) = delete;
  IWDropTarget& operator=(const IWDropTarget&) = delete;

  // The owner is going: every later notification answers E_UNEXPECTED.
  void Detach() { owner_ = nullptr; }
  LONG Refs() const { return refs_; }
  // Whether a current transfer is held (between DragEnter and DragLeave).
  bool HoldsTransfer() const { return current_.get() != nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL pt, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override;

  // Whether a scroll step is due for a pointer at pt (screen), against the owner's
  // window rectangle; false without a window.
  virtual BOOL DragScroll(POINTL pt);
  BOOL DoDragScroll(TPoint& point, TRect& rect, tagSCROLLDIR& dir);
  // The owner's drop call; without an owner the effect becomes 0.
  virtual int CallDragAndDropEvent(InterObj& xfer, TPoint& point, short state, unsigned long* effect);

  // The offered effect narrowed by the MK_* keys held.
  static DWORD NarrowEffect(DWORD keys, DWORD offered);

 protected:
  virtual ~IWDropTarget();

 private:
  // Whether the owner and its window are there to take a notification.
  bool Live() const;
  // A new current transfer over data (may be null).
  void NewTransfer(IDataObject* data);
  void ApplyKeysAndScroll(DWORD keys, POINTL pt, DWORD* effect);

  IWDndWindow* owner_;
  LONG refs_ = 1;
  InterObj current_;  // the transfer of the drag over the window; null between drags
  DWORD scrollStart_ = 0;
  tagSCROLLDIR scrollDir_ = kScrollNone;
  DWORD nextScroll_ = 0;
};
