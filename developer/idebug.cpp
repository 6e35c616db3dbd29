// IDebug: the published "Debug": its output window and the frame around it, members,
// print target and stream block.
#include "developer/idebug.h"

#include "developer/dllinstance.h"
#include "developer/myshell.h"
#include "store/podefine.h"
#include "store/storeexcept.h"
#include "store/types.h"
#include "tool/toolframe.h"

// Publishes a debug output window to Basic and manages its life. The TMyShell object exists from
// construction, but its window and the TToolFrame around it are made only when imShow, or imEdit
// with a real object, reaches MakeFrame. HasHandle tells these two states apart, and Frame finds
// the frame through the shell's Parent, so no second pointer is kept. Position and size go through
// Place to the frame. After DestroyWindow debugEdit is null, and the methods that need the window
// return early.
Faultp<InterObjRep>* IDebug::PO_Object = nullptr;
const POClassRow& IDebug::PO_Row() { return DllInstance::Row(kOvdevDebug); }

// debugEdit is null while the TMyShell constructor runs with this object in hand; a call back from
// there would find no window instead of a stray pointer.
IDebug::IDebug(IUnknown* outer) : POClass(outer), debugEdit(nullptr) { debugEdit = new TMyShell(this); }

IDebug::~IDebug() { DestroyWindow(); }

// Calling this before the destructor is fine: the second DestroyWindow finds debugEdit null and
// returns.
void IDebug::destruct() { DestroyWindow(); }

void IDebug::PO_DeclareFields(SignatureRep& sig) {
  PO_EnumProperty(sig, "Visible", "Boolean", &IDebug::pdSetVisible, &IDebug::pdGetVisible);
  PO_Property(sig, "Left", kTypeShort, &IDebug::pdSetLeft, &IDebug::pdGetLeft);
  PO_Property(sig, "Top", kTypeShort, &IDebug::pdSetTop, &IDebug::pdGetTop);
  PO_Property(sig, "Width", kTypeShort, &IDebug::pdSetWidth, &IDebug::pdGetWidth);
  PO_Property(sig, "Height", kTypeShort, &IDebug::pdSetHeight, &IDebug::pdGetHeight);
  // Declared without a setter, as the handle can only be read.
  PO_Property(sig, "hWnd", kTypeLong, nullptr, &IDebug::pdGetHWnd);
  PO_Method(sig, "Sub BringToTop()", &IDebug::imBringToTop);
  PO_Method(sig, "Sub Edit(obj as Object)", &IDebug::imEdit);
  PO_Method(sig, "Sub Hide()", &IDebug::imHide);
  PO_Method(sig,
            "Sub Move(ByVal x As integer, ByVal y As integer, ByVal width As integer, ByVal height As integer)",
            &IDebug::imMove);
  PO_Method(sig, "Sub Refresh(ByVal reason As RefreshReason)", &IDebug::imRefresh);
  PO_Method(sig, "Sub Show()", &IDebug::imShow);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer", &IDebug::imTextUnload);
  PO_Event(sig, "Event Help()");
}

Printable* IDebug::printable() { return debugEdit; }

// ---- the window and its frame ----

TToolFrame* IDebug::Frame() const { return debugEdit ? dynamic_cast<TToolFrame*>(debugEdit->Parent) : nullptr; }

bool IDebug::HasHandle() const { return debugEdit && debugEdit->HWindow; }

void IDebug::MakeFrame() {
  TToolFrame* frame = Frame();
  // An existing frame is used again, so a new try after a failed Create does not wrap the shell
  // twice.
  if (!frame) frame = new TToolFrame(nullptr, "Debug", debugEdit, false, DllInstance::Module());
  try {
    frame->Create();
  } catch (const std::exception&) {
    // Whatever standard exception Create throws reaches the caller as this one message.
    throw StoreException("The debug output window could not be made.");
  }
  frame->MoveWindow(kFirstX, kFirstY, kFirstW, kFirstH, true);
  frame->ShowWindow(SW_SHOWNORMAL);
}

// The frame takes its client with it; a window never framed goes alone. Either way the
// window's destructor clears debugEdit.
void IDebug::DestroyWindow() {
  if (!debugEdit) return;
  if (TWindow* frame = debugEdit->Parent)
    delete frame;
  else
    delete debugEdit;
  debugEdit = nullptr;
}

void IDebug::Place(unsigned which, int x, int y, int w, int h) {
  // which says which of the four numbers count, so the single setters pass 0 for the rest. With no
  // frame the request is dropped.
  if (TToolFrame* frame = Frame()) frame->Place(which, x, y, w, h);
}

// ---- properties ----

long IDebug::pdGetVisible() { return HasHandle() && debugEdit->IsWindowVisible() ? -1 : 0; }

void IDebug::pdSetVisible(long on) {
  if (on)
    imShow();
  else
    imHide();
}

// The four getters answer 0 while there is no frame, so 0 may also mean that nothing has been made
// yet.
short IDebug::pdGetLeft() { return Frame() ? short(Frame()->Attr.X) : 0; }
short IDebug::pdGetTop() { return Frame() ? short(Frame()->Attr.Y) : 0; }
short IDebug::pdGetWidth() { return Frame() ? short(Frame()->Attr.W) : 0; }
short IDebug::pdGetHeight() { return Frame() ? short(Frame()->Attr.H) : 0; }
void IDebug::pdSetLeft(short v) { Place(TToolFrame::kPlaceX, v, 0, 0, 0); }
void IDebug::pdSetTop(short v) { Place(TToolFrame::kPlaceY, 0, v, 0, 0); }
void IDebug::pdSetWidth(short v) { Place(TToolFrame::kPlaceW, 0, 0, v, 0); }
void IDebug::pdSetHeight(short v) { Place(TToolFrame::kPlaceH, 0, 0, 0, v); }

long IDebug::pdGetHWnd() {
  TToolFrame* frame = Frame();
  // This is the handle of the frame, not of the output window inside it.
  return frame && frame->HWindow ? long(reinterpret_cast<LONG_PTR>(frame->HWindow)) : 0;
}

// ---- methods ----

void IDebug::imBringToTop() {
  if (!debugEdit) return;
  // Shown first, because this may be what creates the frame looked up on the next line.
  imShow();
  TToolFrame* frame = Frame();
  if (frame && frame->HWindow) ::BringWindowToTop(frame->HWindow);
}

void IDebug::imEdit(InterObj* obj) {
  if (!debugEdit) return;
  bool object = obj && !obj->isNull();
  if (!HasHandle()) {
    // No window is made just to show nothing.
    if (!object) return;
    MakeFrame();
  }
  // With a window present, a null or empty object resets the shell to an empty reference, which
  // drops the object it showed before.
  debugEdit->Reset(object ? *obj : InterObj());
}

void IDebug::imHide() {
  TToolFrame* frame = Frame();
  // Hiding does not create a frame, unlike showing.
  if (frame && frame->HWindow) frame->ShowWindow(SW_HIDE);
}

void IDebug::imMove(short x, short y, short width, short height) {
  Place(TToolFrame::kPlaceAll, x, y, width, height);
}

void IDebug::imRefresh(long reason) {
  if (!HasHandle()) return;
  // Only reasons by which an object, embed or module goes away or changes its name or id lead to a
  // refresh; other broadcasts are ignored.
  switch (reason) {
    case kRefreshDeletedObject:
    case kRefreshRenamedObject:
    case kRefreshDeletedEmbed:
    case kRefreshChangedEmbedId:
    case kRefreshModuleUnloaded:
      debugEdit->Refresh();
      break;
    default:
      break;
  }
}

void IDebug::imShow() {
  if (!debugEdit) return;
  if (!HasHandle()) {
    MakeFrame();  // shows it
    return;
  }
  // The frame is shown, not the shell, since the frame is the outer window.
  if (TToolFrame* frame = Frame()) frame->ShowWindow(SW_SHOWNORMAL);
}

short IDebug::imTextUnload(const char*, ValString*) { return -1; }
