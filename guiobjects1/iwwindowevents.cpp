// IWWindow's events (mouse, keys, focus, click) and its data binding: the handlers
// that raise Basic events and the link to a data control.
#include "guiobjects1/iwwindow.h"

#include <cstring>
#include <string>

#include "guiobjects1/idatacontrol.h"
#include "guiobjects1/iwform.h"
#include "store/field.h"
#include "store/poevent.h"
#include "store/storeexcept.h"
#include "store/storeapp.h"
#include "store/valstring.h"
#include "utils/xexception.h"
#include "winlib/applicat.h"

// ---- events ----

namespace {

// Runs an action when the scope ends, also when a handler's failure passes.
template <class F>
class AtExit {
 public:
  explicit AtExit(F f) : f_(f) {}
  // The action runs in a destructor, which is noexcept by default, so it must not let an exception
  // out: that would end the program.
  ~AtExit() { f_(); }
  // A copy of the guard would run the action a second time.
  AtExit(const AtExit&) = delete;
  AtExit& operator=(const AtExit&) = delete;

 private:
  F f_;
};

}  // namespace

short IWWindow::MouseShift(unsigned keyFlags) {
  short s = 0;
  if (keyFlags & MK_SHIFT) s |= kShiftShift;
  if (keyFlags & MK_CONTROL) s |= kShiftControl;
  if (::GetAsyncKeyState(VK_MENU)) s |= kShiftAlt;
  return s;
}

// Key messages carry no MK_ flags, so the state comes from GetKeyState. Its sign bit means "down"
// and its low bit is the toggle state, hence the test for a negative value rather than a nonzero
// one.
short IWWindow::KeyShift() {
  short s = 0;
  if (::GetKeyState(VK_SHIFT) < 0) s |= kShiftShift;
  if (::GetKeyState(VK_CONTROL) < 0) s |= kShiftControl;
  if (::GetKeyState(VK_MENU) < 0) s |= kShiftAlt;
  return s;
}

int IWWindow::evalWindowEventSSFF(const char* name, short a, short b, float x, float y) {
  return PO_RaiseEvent(storeObj(), name, a, b, x, y);
}

// Takes the point in client pixels and hands the handler units. Whether a handler ran is dropped,
// so a mouse handler has no way to stop the caller's further steps.
void IWWindow::NotifyMouse(const char* name, short button, unsigned keyFlags, TPoint& point) {
  float x = 0, y = 0;
  Pixels2Units(point, x, y);
  evalWindowEventSSFF(name, button, MouseShift(keyFlags), x, y);
}

// Returns 1 when the key is to be swallowed and 0 when processing goes on. The handler gets the
// address of the code and may change it: for KeyPress with 97, leaving 97 keeps wParam as it was,
// setting 65 puts 65 in wParam, and setting 0 swallows the key.
int IWWindow::NotifyKey(unsigned message, unsigned key, unsigned& wParam) {
  short code = (short)key;
  const short given = code;
  int ran = 0;
  switch (message) {
    case WM_KEYDOWN:
      ran = PO_RaiseEvent(storeObj(), "KeyDown", &code, KeyShift());
      break;
    case WM_KEYUP:
      ran = PO_RaiseEvent(storeObj(), "KeyUp", &code, KeyShift());
      break;
    case WM_CHAR:
      ran = PO_RaiseEvent(storeObj(), "KeyPress", &code);
      break;
    default:
      utilsAssert("\"ERROR: bad NotifyKey message\" && 0", __FILE__, __LINE__);
      return 0;
  }
  if (!ran || code == given) return 0;
  if (code == 0) return 1;  // swallowed
  // Going through unsigned short stops sign extension: a code of -1 becomes 65535, not a value
  // with all the upper bits set.
  wParam = (unsigned)(unsigned short)code;
  return 0;
}

// Raises the event first, then lets the default processing run with the key the handler left.
// DefaultProcessing takes no argument, so a changed key reaches it through the current event,
// which is touched only if it belongs to this window and this message.
void IWWindow::keyMessage(unsigned message, unsigned key) {
  TCurrentEvent* ev = TApplication::GetCurrentEvent();
  bool mine = ev && ev->Win == this && ev->Message == message;
  unsigned wParam = mine ? (unsigned)ev->Param1 : key;
  if (NotifyKey(message, key, wParam)) return;
  if (mine) ev->Param1 = wParam;
  DefaultProcessing();
}

void IWWindow::EvKeyDown(uint key, uint, uint) { keyMessage(WM_KEYDOWN, key); }
void IWWindow::EvKeyUp(uint key, uint, uint) { keyMessage(WM_KEYUP, key); }
void IWWindow::EvChar(uint key, uint, uint) { keyMessage(WM_CHAR, key); }

int IWWindow::NotifyClick() { return PO_RaiseEvent(storeObj(), "Click"); }
int IWWindow::NotifyDblClick() { return PO_RaiseEvent(storeObj(), "DblClick"); }
void IWWindow::NotifyGotFocus() { PO_RaiseEventNoThrow(storeObj(), "GotFocus"); }
void IWWindow::NotifyLostFocus() { PO_RaiseEventNoThrow(storeObj(), "LostFocus"); }

void IWWindow::EvSetFocus(HWND) {
  NotifyGotFocus();
  DefaultProcessing();
}

void IWWindow::EvKillFocus(HWND gained) {
  NotifyLostFocus();
  TWindow::EvKillFocus(gained);
}

void IWWindow::EvLButtonDblClk(uint, TPoint&) {
  // The default action comes first here, unlike in the focus handlers, so the DblClick handler
  // runs after it.
  DefaultProcessing();
  NotifyDblClick();
}

void IWWindow::EvMouseMove(uint keyFlags, TPoint& point) {
  TrackMove(point);
  // A mask of the buttons held during the move, so left and right together give both bits. The
  // down and up events pass the single button that changed.
  short button =
      (short)(((keyFlags & MK_LBUTTON) ? kButtonLeft : 0) | ((keyFlags & MK_RBUTTON) ? kButtonRight : 0) |
              ((keyFlags & MK_MBUTTON) ? kButtonMiddle : 0));
  NotifyMouse("MouseMove", button, keyFlags, point);
}

void IWWindow::EvMButtonDown(uint keyFlags, TPoint& point) {
  // The press is recorded and the capture taken before the handler runs, so a release outside the
  // window still arrives at EvMButtonUp, which gives the capture back.
  MouseDown(kPressMiddle, keyFlags, point);
  ::SetCapture(HWindow);
  NotifyMouse("MouseDown", kButtonMiddle, keyFlags, point);
}

void IWWindow::EvMButtonUp(uint keyFlags, TPoint& point) {
  MouseUp(kPressMiddle, keyFlags, point);
  // The capture goes also when the handler fails.
  auto release = [] { ::ReleaseCapture(); };
  AtExit<decltype(release)> guard(release);
  NotifyMouse("MouseUp", kButtonMiddle, keyFlags, point);
}

void IWWindow::EvRButtonDown(uint keyFlags, TPoint& point) {
  MouseDown(kPressRight, keyFlags, point);
  ::SetCapture(HWindow);
  NotifyMouse("MouseDown", kButtonRight, keyFlags, point);
}

void IWWindow::EvRButtonUp(uint keyFlags, TPoint& point) {
  MouseUp(kPressRight, keyFlags, point);
  auto release = [] { ::ReleaseCapture(); };
  AtExit<decltype(release)> guard(release);
  NotifyMouse("MouseUp", kButtonRight, keyFlags, point);
}

void IWWindow::LButtonDown(unsigned keyFlags, TPoint& point) {
  MouseDown(kPressLeft, keyFlags, point);
  AfterLButtonPress();
  NotifyMouse("MouseDown", kButtonLeft, keyFlags, point);
}

void IWWindow::LButtonUp(unsigned keyFlags, TPoint& point) {
  MouseUp(kPressLeft, keyFlags, point);
  // The release slot runs also when a handler fails (it gives back what the press took).
  auto release = [this] { LButtonRelease(); };
  // The guard lives to the end of the function, so LButtonRelease runs after the click test below.
  // That test needs the capture still held.
  AtExit<decltype(release)> guard(release);
  NotifyMouse("MouseUp", kButtonLeft, keyFlags, point);
  // A click needs three things: ClickOnRelease agrees, a window of this thread still has the
  // capture after the MouseUp handler, and the pointer is over this very window. Releasing over a
  // child window or outside gives no Click.
  if (ClickOnRelease() && ::GetCapture()) {
    POINT screen = {point.x, point.y};
    ::ClientToScreen(HWindow, &screen);
    if (::WindowFromPoint(screen) == HWindow) NotifyClick();
  }
}

void IWWindow::AfterLButtonPress() {}
void IWWindow::LButtonRelease() {}
// With 0, LButtonUp raises no Click of its own.
int IWWindow::ClickOnRelease() { return 0; }

// ---- data binding ----

void IWWindow::leaveDataSource() {
  // The data control is reached through dataSource_, so the window must be taken off its list
  // before the reference is cleared.
  if (IDataControl* dc = DataControlOf(dataSource_.get()))
    if (storeObj()) dc->removeControl(InterObj(storeObj()));
  dataSource_.clear();
  currentField_.clear();
}

// Accepts a data control, or an object whose RecordSet member holds one. Anything else, null
// included, leaves target null, and the call then only unbinds the window.
void IWWindow::pdSetDataSource(InterObjRep* source) {
  InterObjRep* target = nullptr;
  if (source) {
    if (DataControlOf(source)) {
      target = source;
    } else {
      int found = 0;
      ValuePtr v;
      v.adopt(source->evalIMember("RecordSet", nullptr, &found, InterObjRep::kEvalQuiet));
      if (found && v && v->type() == kTypeObject) {
        InterObj o;
        v->get(o);
        if (DataControlOf(o.get())) target = o.get();
      }
    }
  }
  leaveDataSource();
  changed();
  bindTo(target);
}

// Does not undo an earlier binding, so callers run leaveDataSource first. dataSource_ is set
// before the sync because dataControlSync reads it.
void IWWindow::bindTo(InterObjRep* target) {
  IDataControl* dc = DataControlOf(target);
  if (!dc) return;
  dataSource_ = target;
  if (storeObj()) dc->addControl(InterObj(storeObj()));
  dataControlSync();
}

void IWWindow::fixupCopiedDataSource(const InterObj& source) {
  UTILS_ASSERT(source.is());
  leaveDataSource();
  InterObjRep* me = storeObj();
  if (!source.is() || !me || me->isPrototype()) return;
  IWWindow* src = Native(source.get());
  UTILS_ASSERT(src != nullptr);
  if (!src) return;
  // Copied before bindTo, whose sync looks up the field by this name.
  dataField_ = src->dataField_;
  InterObjRep* set = src->dataSource_.get();
  if (!DataControlOf(set)) return;
  InterObjRep* holder = set->embeddedIn();
  // The source's own record set is shared when it is embedded nowhere, sits in another container
  // than the source window, or the source is a prototype.
  if (!holder || holder != source.get()->embeddedIn() || source.get()->isPrototype()) {
    bindTo(set);
    return;
  }
  // The source's container holds the record set under a member: bind to what this
  // window's container holds under the same member (its own copy of the record set).
  const Field* member = set->containingField();
  UTILS_ASSERT(member != nullptr);
  InterObjRep* mine = me->embeddedIn();
  // The fallback: if this window's container has no data control under that member, the copy binds
  // to the source's set.
  InterObjRep* target = set;
  if (member && mine) {
    int found = 0;
    ValuePtr v;
    v.adopt(mine->evalIMember(member->name(), nullptr, &found, InterObjRep::kEvalQuiet));
    if (found && v && v->type() == kTypeObject) {
      InterObj o;
      v->get(o);
      if (DataControlOf(o.get())) target = o.get();
    }
  }
  bindTo(target);
}

ValStringRep* IWWindow::pdGetDataField() { return new ValStringRep(dataField_.c_str()); }

// Null counts as an empty name. The sync can throw DatabaseError for an unknown field, and the new
// name is already stored by then.
void IWWindow::pdSetDataField(const char* name) {
  dataField_ = name ? name : "";
  changed();
  dataControlSync();
}

// Finds the current field again from the data source and the field name, and shows its value at
// once. Without a current field it stays silent if the name is empty, the set reports no fields,
// or the set knows the name; otherwise it throws.
void IWWindow::dataControlSync() {
  IDataControl* dc = DataControlOf(dataSource_.get());
  if (!dc) {
    currentField_.clear();
    return;
  }
  currentField_ = dc->imCurrentField(dataField_.c_str());
  if (currentField_.is()) {
    evalUpdate();
    return;
  }
  // A field name the opened set does not have would show an empty box on every row:
  // said once, when the binding is made or the set opens.
  if (!dataField_.empty() && dc->pdGetFieldCount() > 0 && !dc->imField(dataField_.c_str())) {
    std::string who = storeObj() && storeObj()->hasName() ? storeObj()->fullName() : std::string("A window");
    throw DatabaseError((who + ": DataField \"" + dataField_ + "\" names no field of its record set.").c_str());
  }
}

// Passes the field's value to the Update handler without trailing white space: "Smith  " arrives
// as "Smith", and a value of blanks only as "". Leading blanks stay.
void IWWindow::evalUpdate() {
  iDynaset* field = DynasetOf(currentField_.get());
  if (!field) return;
  ValString value(field->pdGetValue());
  std::string text = value.str();
  while (!text.empty() && std::isspace((unsigned char)text.back())) text.pop_back();
  ValString arg(text);
  PO_RaiseEvent(storeObj(), "Update", &arg);
  // Cleared after the handler, so that showing a fetched value does not count as an edit to be
  // written back.
  dataChanged_ = 0;
}

// Writes an edit back to the current field. Without such a field it returns with dataChanged_
// still set, so the edit stays pending for a later call.
void IWWindow::evalUpdateDataSource() {
  if (!dataChanged_) return;
  iDynaset* field = DynasetOf(currentField_.get());
  if (!field) return;
  ValString value("");
  // A handler that runs decides the stored text through value; if it leaves value alone, "" is
  // stored.
  if (!PO_RaiseEvent(storeObj(), "UpdateDataSource", &value)) {
    // No handler: the window's own text, so that a cleared field is stored as "".
    std::string own = HWindow ? GetWindowText() : std::string(Title ? Title : "");
    value = ValString(own);
  }
  field->pdSetValue(value.isNull() ? "" : value.c_str());
  // Reached only when the store did not throw, so a failed write keeps the change pending.
  dataChanged_ = 0;
}
