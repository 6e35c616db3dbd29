// IWDndWindow: the drag-and-drop part of every published window, between the window
// library's TWindow (a virtual base) and IWWindow. It holds the drag mode (the
// "OleDragMode" value: which buttons start a drag, and which keys keep it going), the
// press tracking and its timer, the window's OLE drop target and drop source, and it has
// its own place in the response-table chain: IWWindow's table, then this one, then
// TWindow's.
//
// The drag mode keeps the enumeration's bits: buttons 1 left, 2 right, 16 middle;
// modifiers 4 Shift, 8 Control, 32 Alt.
//
// Press tracking (MouseDown, MouseUp, the move and timer entries): a press of a button
// whose bit is in the drag mode is tracked (the modifier bits are not tested here): the
// press point is kept, the store application is told it is not busy while the button is
// held, and the drag timer (kDragTimerId) runs IWDropSource::m_nDragDelay ms. The drag
// starts when the timer fires or when the pointer leaves the box of
// IWDropSource::m_nDragMinDist pixels around the press point (strictly inside keeps
// waiting): the capture is released, the timer killed, and CallDragStartEvent gets the
// press point (not when the mode is 0). Releasing a mode button first ends the tracking
// with no drag. Every not-busy span a tracked press opens is closed once: by the
// release, by the end of the drag start, or by the window's cleanup.
//
// Drops: SetupWindow locks the drop target (CoLockObjectExternal) and registers it for
// the window (RegisterDragDrop); CleanupWindow, which runs before the handle goes,
// kills the press timer, revokes the registration and unlocks. Files dropped from the
// shell (WM_DROPFILES, for windows that accept them) come one "DragAndDrop" per file
// (state 4) with effect -1 while more follow and 0 on the last; a handler leaving 0
// receives no further files; the drop is finished whatever happens.
//
// CallDragAndDropEvent always gets a point in screen pixels.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <cstdint>

#include "guiobjects1/iwdropsource.h"
#include "guiobjects1/iwdroptarget.h"
#include "guiobjects1/oviui1_api.h"
#include "store/interobj.h"
#include "winlib/window.h"

// "OleDragMode" bits.
enum OleDragBits : uint8_t {
  kDragNone = 0,
  kDragLeft = 1,
  kDragRight = 2,
  kDragShift = 4,
  kDragControl = 8,
  kDragMiddle = 16,
  kDragAlt = 32,
  kDragButtonMask = kDragLeft | kDragRight | kDragMiddle,
  kDragModifierMask = kDragShift | kDragControl | kDragAlt,
};

class OVIUI1_API IWDndWindow : public virtual TWindow {
 public:
  // The buttons of MouseDown and MouseUp.
  enum PressButton : short { kPressLeft = 1, kPressRight = 2, kPressMiddle = 4 };
  enum : UINT_PTR { kDragTimerId = 1 };

  IWDndWindow();
  ~IWDndWindow() override;

  uint8_t DragMode() const { return dragMode_; }
  // A mode outside "OleDragMode" is refused (false) and the mode stays.
  bool SetDragMode(uint8_t mode);
  static bool IsDragMode(long mode);
  // The button part (1, 2 or 16; 0 for none) and the modifier part of a mode.
  static uint8_t DragButton(uint8_t mode) { return uint8_t(mode & kDragButtonMask); }
  static uint8_t DragModifiers(uint8_t mode) { return uint8_t(mode & kDragModifierMask); }

  // The window's drop target (not counted for the caller).
  IWDropTarget* DropTarget() const { return dropTarget_; }
  // Whether the drop target is registered for the window now.
  bool IsDropRegistered() const { return dropWindow_ && dropWindow_ == HWindow; }
  bool IsTracking() const { return tracking_ != 0; }

  void SetupWindow() override;
  void CleanupWindow() override;
  // The drop call for a point in screen pixels: here the effect becomes 0 (no drop).
  virtual int CallDragAndDropEvent(InterObj& xfer, TPoint& screenPoint, short state, unsigned long* effect);
  // A drag starts from the press point (client pixels): nothing here.
  virtual int CallDragStartEvent(TPoint& press);

  // The steps that reach outside the window (the medium builder of a dragged object
  // reference or a dropped file name, the OLE drag, the mouse buttons held down now), in
  // one place so that a test can put doubles there.
  struct DragStartSteps {
    void* (*buildMedium)(STGMEDIUM& medium, unsigned size, const void* source);
    HRESULT(WINAPI* runDrag)(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect);
    DWORD (*heldButtons)();  // the mouse buttons that may be held (IWHeldButtonsSource)
  };
  static DragStartSteps& DragSteps();
  // OLE's drag loop with the source seen through IWHeldButtonsSource (the default runDrag).
  static HRESULT WINAPI RunOleDrag(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect);
  // The default heldButtons: the mouse buttons held down now, the logical ones (a swapped
  // mouse's right button is MK_LBUTTON); all three while a button message waits in this
  // thread's queue (the release the drag loop is yet to take may be among them).
  static DWORD HeldMouseButtons();

  // A new transfer-data object ("XferData", temporary) with the given drag mode; Nothing
  // while no library has published "XferData".
  static InterObj NewTransfer(uint8_t dragMode);

  // The drag detector: button is one of PressButton.
  void MouseDown(short button, unsigned keyFlags, TPoint& point);
  void MouseUp(short button, unsigned keyFlags, TPoint& point);

 protected:
  // The part's own entries: default processing, then the tracking. The published window
  // hides the button and move members with its own, which track through the calls above.
  void EvLButtonDown(uint keyFlags, TPoint& point);
  void EvLButtonUp(uint keyFlags, TPoint& point);
  void EvMButtonDown(uint keyFlags, TPoint& point);
  void EvMButtonUp(uint keyFlags, TPoint& point);
  void EvRButtonDown(uint keyFlags, TPoint& point);
  void EvRButtonUp(uint keyFlags, TPoint& point);
  void EvMouseMove(uint keyFlags, TPoint& point);
  void EvTimer(uint timerId);
  void EvDropFiles(TDropInfo drop);
  // The move part of the tracking (the published window calls it from its own entry).
  void TrackMove(TPoint& point);

  uint8_t dragMode_ = kDragNone;
  // The drop source of the drags this window starts (reads the drag mode).
  IWDropSource dropSource_{dragMode_};

 private:
  // Whether button's bit is in the drag mode.
  bool InMode(short button) const;
  // Ends the tracking (timer killed); the not-busy span stays open.
  void StopTracking();
  // Closes the not-busy span a tracked press opened, if open.
  void EndNotBusy();
  void StartDrag();

  IWDropTarget* dropTarget_;  // one count held
  uint32_t tracking_ = 0;     // 1 from a tracked press until the drag starts or the release
  bool notBusy_ = false;      // a tracked press told the application it is not busy
  bool dropLocked_ = false;
  HWND dropWindow_ = nullptr;  // the handle the target is registered for
  TPoint pressPoint_;

  DECLARE_RESPONSE_TABLE(IWDndWindow);
};
