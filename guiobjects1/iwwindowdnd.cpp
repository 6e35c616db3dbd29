// IWWindow: the drag-and-drop hooks of the published window: "DragAndDrop" from a
// screen point, "DragStart" from the press point, and the drag of the window's own object
// when no "DragStart" handler runs.
#include <new>

#include "guiobjects1/clipformat.h"
#include "guiobjects1/iwwindow.h"
#include "guiobjects1/iwxferobj.h"
#include "store/poevent.h"

int IWWindow::CallDragDropEvent(TPoint&, const char* name, ValueList* args) {
  InterObjRep* me = storeObj();
  if (!me) {
    delete args;
    return 0;
  }
  return me->evalIEvent(name, args, 1);
}

int IWWindow::CallDragAndDropEvent(InterObj& source, TPoint& screenPoint, short state,
                                   unsigned long* effect) {
  TPoint client = screenPoint;
  if (HWindow) ::ScreenToClient(HWindow, &client);
  float x = 0, y = 0;
  Pixels2Units(client, x, y);
  long e = effect ? (long)*effect : 0;
  int ran = CallDragDropEvent(client, "DragAndDrop", PO_EventArgs(InterObj(source), x, y, (long)state, &e));
  if (effect) *effect = ran ? (unsigned long)e : 0;
  return ran;
}

int IWWindow::CallDragStartEvent(TPoint& press) {
  InterObjRep* me = storeObj();
  if (!me) return 0;
  float x = 0, y = 0;
  Pixels2Units(press, x, y);
  InterObj xfer = NewTransfer(dragMode_);
  int ran = CallDragDropEvent(press, "DragStart", PO_EventArgs(InterObj(xfer), x, y));
  if (!ran) DragOwnObject();
  return ran;
}

void IWWindow::DragOwnObject() {
  InterObjRep* me = storeObj();
  if (!me) return;
  // The medium holds a counted reference to this window's object: made here (one more
  // count), copied byte for byte, and given back here when the medium cannot be made.
  alignas(Faultp<InterObjRep>) unsigned char ref[sizeof(Faultp<InterObjRep>)];
  auto* held = new (ref) Faultp<InterObjRep>(me);
  STGMEDIUM medium = {};
  const FORMATETC& format = ProcessFormat::s_fmt.format;
  if (!DragSteps().buildMedium(medium, sizeof ref, ref)) {
    held->~Faultp();
    if (medium.tymed != TYMED_NULL) ::ReleaseStgMedium(&medium);
    return;
  }
  IWXferObj* data = nullptr;
  try {
    data = new IWXferObj(format, medium, nullptr);  // takes the medium and its count
  } catch (...) {
    IWXferObj::FreeMedium(format, medium);
    throw;
  }
  ::ReleaseCapture();
  DWORD effect = 0;
  DragSteps().runDrag(data, &dropSource_, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
  data->Release();
}
