// IWDndWindow: the drag mode, the press tracking, the drop registration, shell file
// drops and the drag-and-drop part's place in the response chain.
#include "guiobjects1/iwdndwindow.h"

#include <string>

#include "guiobjects1/clipformat.h"
#include "guiobjects1/iwxferdata.h"
#include "guiobjects1/iwxferobj.h"
#include "store/objectstore.h"
#include "store/storeapp.h"
#include "store/value.h"

// Own entries first, then TWindow's. A new row is one line here.
DEFINE_RESPONSE_TABLE1(IWDndWindow, TWindow)
WL_MSG(WM_LBUTTONDOWN, Mouse, EvLButtonDown), WL_MSG(WM_LBUTTONUP, Mouse, EvLButtonUp),
    WL_MSG(WM_MBUTTONDOWN, Mouse, EvMButtonDown), WL_MSG(WM_MBUTTONUP, Mouse, EvMButtonUp),
    WL_MSG(WM_RBUTTONDOWN, Mouse, EvRButtonDown), WL_MSG(WM_RBUTTONUP, Mouse, EvRButtonUp),
    WL_MSG(WM_MOUSEMOVE, Mouse, EvMouseMove), WL_MSG(WM_TIMER, Timer, EvTimer),
    WL_MSG(WM_DROPFILES, DropFiles, EvDropFiles), END_RESPONSE_TABLE;

// The target is created together with the window object, not with its handle, so the same one can
// be registered again for a later handle. The reference held here is released in the destructor.
IWDndWindow::IWDndWindow() : dragMode_(kDragRight), dropTarget_(new IWDropTarget(this)) {}

IWDndWindow::~IWDndWindow() {
  // The window normally went first (its cleanup revoked and unlocked); a drag loop that
  // still holds the target finds it detached.
  if (HWindow && tracking_) ::KillTimer(HWindow, kDragTimerId);
  EndNotBusy();
  if (IsDropRegistered()) ::RevokeDragDrop(HWindow);
  if (dropLocked_) ::CoLockObjectExternal(dropTarget_, FALSE, TRUE);
  dropTarget_->Detach();
  dropTarget_->Release();
}

bool IWDndWindow::IsDragMode(long mode) {
  // The range is checked on the long, before the cast: 0x100 would otherwise become 0 and pass as
  // the valid mode without a drag.
  if (mode < 0 || mode > 0xFF) return false;
  uint8_t m = uint8_t(mode);
  if (m & ~(kDragButtonMask | kDragModifierMask)) return false;
  uint8_t button = DragButton(m);
  if (button == 0) return m == 0;  // modifiers alone start nothing
  // Comparing for equality allows one button only. A mode with both the left and right bits equals
  // none of the three and is refused.
  return button == kDragLeft || button == kDragRight || button == kDragMiddle;
}

bool IWDndWindow::SetDragMode(uint8_t mode) {
  if (!IsDragMode(mode)) return false;
  dragMode_ = mode;
  return true;
}

// ---- registration ----

void IWDndWindow::SetupWindow() {
  TWindow::SetupWindow();
  // The external lock keeps the target alive for OLE independently of other references. The flag
  // stops a second setup from locking twice and records whether there is a lock to undo.
  if (!dropLocked_) dropLocked_ = SUCCEEDED(::CoLockObjectExternal(dropTarget_, TRUE, FALSE));
  // A handle that went without this cleanup (a class that skips it) left nothing to
  // revoke: the new handle is registered all the same.
  if (HWindow && !IsDropRegistered())
    dropWindow_ = SUCCEEDED(::RegisterDragDrop(HWindow, dropTarget_)) ? HWindow : nullptr;
}

void IWDndWindow::CleanupWindow() {
  // The timer and the drop registration both belong to the handle, so they are undone before
  // TWindow::CleanupWindow runs.
  if (tracking_) StopTracking();
  EndNotBusy();
  if (IsDropRegistered()) ::RevokeDragDrop(HWindow);
  dropWindow_ = nullptr;
  if (dropLocked_) {
    // Cleared before the unlock, so that the destructor, or anything the unlock sets off, does not
    // unlock a second time.
    dropLocked_ = false;
    ::CoLockObjectExternal(dropTarget_, FALSE, TRUE);
  }
  TWindow::CleanupWindow();
}

int IWDndWindow::CallDragAndDropEvent(InterObj&, TPoint&, short, unsigned long* effect) {
  // An effect of zero is a refusal. With this default, OLE drags show no drop allowed and
  // EvDropFiles stops after its first file.
  if (effect) *effect = 0;
  return 0;
}

int IWDndWindow::CallDragStartEvent(TPoint&) { return 0; }

IWDndWindow::DragStartSteps& IWDndWindow::DragSteps() {
  // One table for the process, returned by reference, so a caller can replace the medium builder,
  // the drag loop or the button reading. RunOleDrag and EvDropFiles look their step up at each
  // use.
  static DragStartSteps steps = {&ClipFormat::CopyToHGlobalMedium, &IWDndWindow::RunOleDrag,
                                 &IWDndWindow::HeldMouseButtons};
  return steps;
}

HRESULT WINAPI IWDndWindow::RunOleDrag(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect) {
  if (!source) return ::DoDragDrop(data, source, allowed, effect);  // OLE refuses it
  // The wrapper can live on the stack because DoDragDrop is synchronous and returns only when the
  // drag loop is over.
  IWHeldButtonsSource held(*source, DragSteps().heldButtons);
  return ::DoDragDrop(data, &held, allowed, effect);
}

DWORD IWDndWindow::HeldMouseButtons() {
  // The high word tells which kinds of message are in the queue now. While a button message is
  // still waiting, the asynchronous key state may already be ahead of what the loop has seen, so
  // the fixed mask is returned instead.
  if (HIWORD(::GetQueueStatus(QS_MOUSEBUTTON))) return IWHeldButtonsSource::kMouseButtons;
  auto down = [](int vk) { return (::GetAsyncKeyState(vk) & 0x8000) != 0; };
  // GetAsyncKeyState reports physical buttons while the MK_ flags are logical ones. With swapped
  // buttons, the physical right button is the one that counts as MK_LBUTTON.
  const bool swapped = ::GetSystemMetrics(SM_SWAPBUTTON) != 0;
  DWORD held = 0;
  if (down(swapped ? VK_RBUTTON : VK_LBUTTON)) held |= MK_LBUTTON;
  if (down(swapped ? VK_LBUTTON : VK_RBUTTON)) held |= MK_RBUTTON;
  if (down(VK_MBUTTON)) held |= MK_MBUTTON;
  return held;
}

InterObj IWDndWindow::NewTransfer(uint8_t dragMode) {
  InterObjRep* proto = ObjectStore::find("XferData");
  // Without an "XferData" prototype the result is an empty reference, so callers must be ready for
  // get() to give null.
  if (!proto || !proto->isPrototype()) return InterObj();
  PrimInterObj xfer(proto, (unsigned char)ObjectStore::kTempModule, (tInterObjType)1);
  // The field is set only for a real drag mode and only if the object has it; transfers made for
  // incoming drops pass kDragNone and skip this.
  if (dragMode && xfer.is() && xfer->findField("DragMode")) {
    ValueList mode;
    mode.ppush(new DirectValue<long, kTypeLong>((long)dragMode));
    xfer->eval("DragMode", InterObjRep::kEvalSet, &mode);
  }
  return InterObj(xfer.get());
}

// ---- press tracking ----

bool IWDndWindow::InMode(short button) const {
  switch (button) {
    case kPressLeft:
      return (dragMode_ & kDragLeft) != 0;
    case kPressRight:
      return (dragMode_ & kDragRight) != 0;
    case kPressMiddle:
      return (dragMode_ & kDragMiddle) != 0;
    default:
      return false;
  }
}

void IWDndWindow::MouseDown(short button, unsigned, TPoint& point) {
  if (!InMode(button)) return;
  tracking_ = 1;
  pressPoint_ = point;
  // Keeps the signals paired: a second press before the release must not signal again, since
  // EndNotBusy answers with a single SignalBusy.
  if (!notBusy_) {
    notBusy_ = true;
    StoreApplication::SignalNotBusy();
  }
  // Holding the button still is enough to start a drag: when this timer fires, EvTimer calls
  // StartDrag without any movement.
  if (HWindow) SetTimer(kDragTimerId, (uint)IWDropSource::m_nDragDelay);
}

void IWDndWindow::MouseUp(short button, unsigned, TPoint&) {
  if (!InMode(button)) return;
  if (tracking_) StopTracking();
  EndNotBusy();
}

void IWDndWindow::TrackMove(TPoint& point) {
  if (!tracking_) return;
  const long d = IWDropSource::m_nDragMinDist;
  const long dx = (long)pressPoint_.x - point.x, dy = (long)pressPoint_.y - point.y;
  // Both axes must stay strictly inside the distance. With a distance of 2, an offset of 1 in x
  // and y is still a click, while 2 on either axis starts the drag. A distance of 0 starts it on
  // the first move message.
  if (-d < dx && dx < d && -d < dy && dy < d) return;
  StartDrag();
}

void IWDndWindow::StopTracking() {
  tracking_ = 0;
  if (HWindow) KillTimer(kDragTimerId);
}

void IWDndWindow::EndNotBusy() {
  if (!notBusy_) return;
  notBusy_ = false;
  StoreApplication::SignalBusy();
}

void IWDndWindow::StartDrag() {
  ::ReleaseCapture();
  // Tracking ends before the handler is called, because the handler may run a message loop, and a
  // move or timer arriving there would otherwise start a second drag.
  StopTracking();
  // The drag loop takes the release: the span the press opened ends with the start,
  // also when a handler fails.
  struct Close {
    IWDndWindow* w;
    ~Close() { w->EndNotBusy(); }
  } close{this};
  // The handler gets the place of the press, not the place where the distance was exceeded. It is
  // a copy, so a handler changing it leaves pressPoint_ alone.
  TPoint press = pressPoint_;
  // SetDragMode may have turned dragging off since the press; the tracking is then closed without
  // a start event.
  if (dragMode_) CallDragStartEvent(press);
}

// ---- own entries ----

void IWDndWindow::EvLButtonDown(uint keyFlags, TPoint& point) {
  TWindow::EvLButtonDown(keyFlags, point);
  MouseDown(kPressLeft, keyFlags, point);
}

void IWDndWindow::EvLButtonUp(uint keyFlags, TPoint& point) {
  DefaultProcessing();
  MouseUp(kPressLeft, keyFlags, point);
}

void IWDndWindow::EvMButtonDown(uint keyFlags, TPoint& point) {
  DefaultProcessing();
  MouseDown(kPressMiddle, keyFlags, point);
}

void IWDndWindow::EvMButtonUp(uint keyFlags, TPoint& point) {
  DefaultProcessing();
  MouseUp(kPressMiddle, keyFlags, point);
}

void IWDndWindow::EvRButtonDown(uint keyFlags, TPoint& point) {
  DefaultProcessing();
  MouseDown(kPressRight, keyFlags, point);
}

void IWDndWindow::EvRButtonUp(uint keyFlags, TPoint& point) {
  DefaultProcessing();
  MouseUp(kPressRight, keyFlags, point);
}

void IWDndWindow::EvMouseMove(uint, TPoint& point) {
  DefaultProcessing();
  TrackMove(point);
}

void IWDndWindow::EvTimer(uint timerId) {
  TWindow::EvTimer(timerId);
  // KillTimer does not remove a WM_TIMER already posted, so a late one can arrive after the
  // release. The tracking test drops it.
  if (timerId == kDragTimerId && tracking_) StartDrag();
}

// ---- shell file drops ----

void IWDndWindow::EvDropFiles(TDropInfo drop) {
  // DragFinish frees the shell's memory for the drop. Doing it in a destructor covers the early
  // returns in the loop as well.
  struct Finish {
    TDropInfo& d;
    ~Finish() { d.DragFinish(); }
  } finish{drop};
  InterObj xfer = NewTransfer(kDragNone);
  IWXferData* data = IWXferData::Native(xfer.get());
  const uint n = drop.DragQueryFileCount();
  // The shell gives client pixels; the drop call takes screen pixels like OLE's.
  TPoint point(0, 0);
  drop.DragQueryPoint(point);
  if (HWindow) ::ClientToScreen(HWindow, &point);
  // On entry the effect tells the handler whether more files follow: -1 if so, 0 for the last.
  // Three files are passed -1, -1, 0 and a single file 0. The same variable brings back the
  // answer, and zero ends the loop.
  long more = n >= 2 ? -1 : 0;
  for (uint i = 0; i < n; ++i) {
    const std::string name = drop.DragQueryFile(i);
    STGMEDIUM medium = {};
    // The size includes the terminating NUL. A builder that fails may already have filled in part
    // of the medium, which is released before leaving.
    if (!DragSteps().buildMedium(medium, (unsigned)name.size() + 1, name.c_str())) {
      if (medium.tymed != TYMED_NULL) ::ReleaseStgMedium(&medium);
      return;
    }
    IWXferObj* file = new IWXferObj(CfFileName::s_fmt.format, medium, nullptr);
    if (data) data->InitFromData(file);
    // Gives up only the reference that came with new; whatever InitFromData chose to hold keeps
    // its own.
    file->Release();
    unsigned long effect = (unsigned long)more;
    CallDragAndDropEvent(xfer, point, 4, &effect);
    if (effect == 0) return;
    more = i + 2 == n ? 0 : -1;
  }
}
