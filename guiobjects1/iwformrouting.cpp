// IWForm: menu commands and their enabling by name, the menu-derived event names, the
// accelerator chain, message preprocessing (key preview, dialog keys), the default and
// cancel buttons, the menu properties, the popup menu on the right button, the menu
// loop, the control group, and the in-place frame services.
#include <cstring>
#include <string>

#include "guiobjects1/controlgroup.h"
#include "guiobjects1/formclient.h"
#include "guiobjects1/imenubar.h"
#include "guiobjects1/ipopupmenu.h"
#include "guiobjects1/iwbutton.h"
#include "guiobjects1/iwform.h"
#include "store/poevent.h"
#include "store/value.h"
#include "winlib/applicat.h"
#include "winlib/cmdenabler.h"

namespace {

// Whether automatic busy signalling was on when a menu loop began (one value serves
// every form: menu loops do not nest).
int g_autoBusyBeforeMenu = 0;

// These suffixes build both the published event list and the member name looked up when a command
// arrives, so a change here alters both together. An item whose string id is "Open" gives
// "Open_Click" and "Open_Enable".
const char kClickSuffix[] = "_Click";
const char kEnableSuffix[] = "_Enable";

// Appends "<item>_Click" and "<item>_Enable" for each command item of menu, following
// popups into their own menus.
void AppendMenuEvents(HMENU menu, RWCString& out, int depth) {
  // The depth limit ends the recursion should popup menus contain one another, directly or in a
  // circle. Depth starts at 0, so levels 0 to 64 are walked.
  if (!menu || depth > 64) return;
  const int n = ::GetMenuItemCount(menu);
  for (int pos = 0; pos < n; ++pos) {
    const UINT state = ::GetMenuState(menu, (UINT)pos, MF_BYPOSITION);
    // GetMenuState answers -1 for an item it cannot find. With every bit set, that value would
    // pass for a popup below.
    if (state == (UINT)-1) continue;
    // This test has to come before the separator test. For a popup the high byte of state holds
    // its number of items, so a popup of eight items has 0x0800 set, which is the value of
    // MF_SEPARATOR.
    if (state & MF_POPUP) {
      // A submenu whose handle belongs to no iPopupMenu adds nothing to the list.
      if (iPopupMenu* popup = iPopupMenu::find(::GetSubMenu(menu, pos)))
        AppendMenuEvents(popup->handle(), out, depth + 1);
      continue;
    }
    if (state & MF_SEPARATOR) continue;
    const char* item = iMenu::StringId((uint16_t)::GetMenuItemID(menu, pos));
    if (!item || !*item) continue;
    // Each name ends with a newline, which getExtEventProto needs to match whole names.
    out += (std::string(item) + kClickSuffix + "\n" + item + kEnableSuffix + "\n").c_str();
  }
}

// System keys, those pressed with Alt, are not counted, so key preview does not see them.
bool IsKeyMessage(UINT message) { return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR; }

// Whether w is the active in-place object's own window or inside it.
bool InActiveObjectWindow(IOleInPlaceActiveObject* active, HWND w) {
  // False also stands for no active object or one that gives no window; PreProcessMsg then treats
  // a button release as being outside the object.
  HWND own = nullptr;
  if (!active || !w || FAILED(active->GetWindow(&own)) || !own) return false;
  return w == own || ::IsChild(own, w);
}

}  // namespace

// ---- commands ----

Value* IWForm::evalMenuMember(const char* item, const char* suffix, int* found) {
  // The form's store object holds the handlers as members. Without one nothing can be found, which
  // callers see as a null value and, if they passed found, a 0 in it.
  InterObjRep* me = storeObj();
  if (!me) {
    if (found) *found = 0;
    return nullptr;
  }
  const std::string name = std::string(item) + suffix;
  return me->evalIMember(name.c_str(), nullptr, found, InterObjRep::kEvalQuiet);
}

LRESULT IWForm::EvCommand(uint id, HWND hWndCtl, uint notifyCode) {
  // Menu items and accelerators arrive without a control window, and those alone are looked up by
  // string id. A control's notification goes on to the frame window.
  const char* item = hWndCtl ? nullptr : iMenu::StringId(id);
  if (!item || !*item || !storeObj()) return TFrameWindow::EvCommand(id, hWndCtl, notifyCode);
  try {
    ValuePtr result;
    // found is passed as null, so an item without a handler is not told apart: the command counts
    // as handled and does not reach the frame window. The handler's value is adopted so that it is
    // released here.
    result.adopt(evalMenuMember(item, kClickSuffix, nullptr));
  } catch (StoreException& e) {
    StoreApplication::HandleException(e);
  }
  return 0;
}

void IWForm::EvCommandEnable(TCommandEnabler& enabler) {
  const char* item = iMenu::StringId(enabler.GetId() & 0xFFFF);
  if (!item || !*item || !storeObj()) {
    if (!enabler.Handled()) TFrameWindow::EvCommandEnable(enabler);
    return;
  }
  // An item stays enabled unless its handler says otherwise, so one without an "_Enable" handler
  // can be chosen.
  bool enable = true;
  try {
    int found = 0;
    ValuePtr answer;
    answer.adopt(evalMenuMember(item, kEnableSuffix, &found));
    // The answer is cut to 16 bits before the test: -1 enables and 0 disables, but 65536 also
    // becomes 0 and disables.
    if (found && answer) enable = (short)answer->asLong() != 0;
  } catch (StoreException& e) {
    StoreApplication::HandleException(e);
  }
  enabler.Enable(enable);
}

void IWForm::getExtEventList(RWCString& out) {
  iMenuBar* bar = menuBar_.isNull() ? nullptr : iMenuBar::Native(menuBar_.get());
  if (bar) AppendMenuEvents(bar->handle(), out, 0);
}

int IWForm::getExtEventProto(const char* event, RWCString& proto, int& resultType) {
  if (!event || !*event) return 0;
  RWCString list;
  getExtEventList(list);
  // A newline is put before the list and on both sides of the event, so that a whole line must
  // match: in "\nOpen_Click\nOpen_Enable\n" the event "Open_Click" is found, while "Click" is not.
  const std::string all = std::string("\n") + list.data(), line = std::string("\n") + event + "\n";
  if (all.find(line) == std::string::npos) return 0;
  proto = "()";
  resultType = std::strstr(event, kEnableSuffix) ? kTypeShort : 0;
  return 1;
}

// ---- keys ----

bool IWForm::HandleAccelerator(MSG& msg, bool nested) {
  // The first taker wins: in edit mode the main form, then the active in-place object, this form's
  // own menus, and last the form named by AccelForm. A nested call comes from another form and
  // passes the message on to no further form, so two forms that name each other cannot recurse
  // without end.
  if (msg.message < WM_KEYDOWN || msg.message > WM_SYSDEADCHAR) return false;
  if ((State() & kEditMode) && !nested && !IsFlagSet(wfMainWindow)) {
    TApplication* app = GetApplicationObject();
    IWForm* main = app ? dynamic_cast<IWForm*>(app->GetMainWindow()) : nullptr;
    if (main && main != this && main->HandleAccelerator(msg, true)) return true;
  }
  if (IOleInPlaceActiveObject* active = ActiveObject())
    if (active->TranslateAccelerator(&msg) == S_OK) return true;
  if (TranslateFrameAccelerator(msg)) return true;
  if (nested) return false;
  IWForm* other = accelForm_.isNull() ? nullptr : IWForm::Native(accelForm_.get());
  return other && other != this && other->HandleAccelerator(msg, true);
}

bool IWForm::TranslateFrameAccelerator(MSG& msg) {
  if (!HWindow) return false;
  // The menu bar's table is tried before the popup menu's. A match makes Windows send the command
  // to HWindow with no control window, so it reaches EvCommand just as a menu choice does.
  for (Faultp<InterObjRep>* ref : {&menuBar_, &popupMenu_}) {
    iMenu* menu = ref->isNull() ? nullptr : iMenu::Native(ref->get());
    int count = 0;
    HACCEL table = menu ? menu->GetHAccel(count) : nullptr;
    if (table && ::TranslateAcceleratorA(HWindow, table, &msg)) return true;
  }
  return false;
}

bool IWForm::PreProcessMsg(MSG& msg) {
  if (HandleAccelerator(msg, false)) return true;
  // A button released elsewhere on the form ends the in-place object's activation; one
  // released inside the object's window is the object's own.
  if ((msg.message == WM_LBUTTONUP || msg.message == WM_MBUTTONUP || msg.message == WM_RBUTTONUP) &&
      !InActiveObjectWindow(ActiveObject(), msg.hwnd))
    DeactivateInPlaceObject();
  // Accelerators have had their turn by now; key preview and dialog keys see just what the base
  // class leaves over.
  if (IWWindow::PreProcessMsg(msg)) return true;
  HWND client = ClientWnd ? ClientWnd->HWindow : nullptr;
  // Preview is for keys on their way to a window other than the form's own two.
  if (IsFlagSet(kKeyPreview) && IsKeyMessage(msg.message) && msg.hwnd != HWindow && msg.hwnd != client) {
    unsigned key = (unsigned)msg.wParam;
    try {
      if (NotifyKey(msg.message, key, key)) return true;  // swallowed
    } catch (StoreException& e) {
      StoreApplication::HandleException(e);
    }
    // The key is written back so that a change made during the notification reaches the target
    // control.
    msg.wParam = key;
  }
  if (msg.message == WM_CHAR && msg.hwnd == client) return false;
  HWND dialog = nullptr;
  // Dialog keys work within the client window of the form that holds the target, so Tab in an
  // embedded form moves among that form's controls. A window unknown to the window library falls
  // back on its parent.
  if (TWindow* target = GetWindowPtr(msg.hwnd)) {
    IWForm* owner = dynamic_cast<IWForm*>(ParentForm(target));
    if (!owner && target == ClientWnd) owner = this;
    if (owner && owner->ClientWnd) dialog = owner->ClientWnd->HWindow;
  } else {
    dialog = ::GetParent(msg.hwnd);
  }
  return dialog && ::IsDialogMessageA(dialog, &msg);
}

void IWForm::pdSetKeyPreview(long on) {
  if (on)
    SetFlag(kKeyPreview);
  else
    ClearFlag(kKeyPreview);
  changed();
}

// ---- default and cancel buttons ----

void IWForm::SetDefBtn(InterObjRep* button, int id) {
  // The role is held by the child id itself, not by a field. A null button just takes the role
  // from its holder; one that sits on another form is ignored.
  IWButton* next = nullptr;
  if (button) {
    next = IWButton::Native(button);
    if (!next || ParentForm(next) != static_cast<IWWindow*>(this)) return;
  }
  if (!ClientWnd) return;
  // The holder gets a fresh id before the new button takes this one, since two children with the
  // same id would make ChildWithId ambiguous. Choosing the present holder again gives it the id
  // back.
  if (IWButton* holder = dynamic_cast<IWButton*>(ClientWnd->ChildWithId(id)))
    holder->SetSpecialID(nextChildId());
  if (next) next->SetSpecialID(id);
}

InterObjRep* IWForm::GetDefBtn(int id) {
  IWButton* b = ClientWnd ? dynamic_cast<IWButton*>(ClientWnd->ChildWithId(id)) : nullptr;
  return b ? b->storeObj() : nullptr;
}

// ---- menu properties ----

InterObjRep* IWForm::pdGetMenuBar() { return menuBar_.isNull() ? nullptr : menuBar_.get(); }

void IWForm::pdSetMenuBar(InterObjRep* bar) {
  InterObjRep* me = storeObj();
  if (me && me->isPrototype()) return;
  iMenuBar* next = bar ? iMenuBar::Native(bar) : nullptr;
  if (bar && !next) return;
  // The old bar is reached through menuBar_, so it must drop this form before the reference is
  // replaced. A bar of the wrong class has been turned away above, leaving the current one in
  // place.
  if (iMenuBar* old = menuBar_.isNull() ? nullptr : iMenuBar::Native(menuBar_.get())) old->RemoveForm(me);
  RemoveMenuBar();
  menuBar_.set(bar, tIndirectReference);
  showMenuBar();
  if (next && me) next->AddFormA(me);
  changed();
}

void IWForm::showMenuBar() {
  if (!HWindow || IsEmbedded()) return;
  iMenuBar* bar = menuBar_.isNull() ? nullptr : iMenuBar::Native(menuBar_.get());
  if (bar) ::SetMenu(HWindow, bar->GetHMenu());
}

void IWForm::RemoveMenuBar() {
  // Windows destroys a menu that is still attached when its window goes. SetMenu with null
  // detaches the menu without destroying it.
  if (HWindow && ::GetMenu(HWindow)) ::SetMenu(HWindow, nullptr);
}

InterObjRep* IWForm::pdGetPopupMenu() { return popupMenu_.isNull() ? nullptr : popupMenu_.get(); }

void IWForm::pdSetPopupMenu(InterObjRep* popup) {
  if (popup && !iPopupMenu::Native(popup)) return;
  popupMenu_.set(popup, tIndirectReference);
  changed();
}

InterObjRep* IWForm::pdGetAccelForm() { return accelForm_.isNull() ? nullptr : accelForm_.get(); }

void IWForm::pdSetAccelForm(InterObjRep* form) {
  if (form && !IWForm::Native(form)) return;
  // The reference is uncounted: naming a form here does not keep it alive, so users of accelForm_
  // test isNull first.
  accelForm_.set(form, tUncountedIndirectReference);
  changed();
}

InterObjRep* IWForm::pdGetControls() {
  // The group is made on first request. If that fails, controls_ stays null and the next call
  // tries again.
  if (controls_.isNull()) {
    PrimInterObj group(ControlGroup::PO_GetObject(), (unsigned char)ObjectStore::kTempModule,
                       (tInterObjType)1);
    ControlGroup* native = group.is() ? ControlGroup::Native(group.get()) : nullptr;
    if (!native) return nullptr;
    native->SetForm(this);
    controls_.set(group.get(), tIndirectReference);
  }
  return controls_.get();
}

// ---- the popup menu and the menu loop ----

bool IWForm::TrackPopup(TPoint& point) {
  if (popupMenu_.isNull()) return false;
  iPopupMenu* popup = iPopupMenu::Native(popupMenu_.get());
  if (!popup) utilsAssert("isAPopupMenu(popupMenu)", __FILE__, __LINE__);
  HMENU menu = popup->GetHMenu();
  // The point is relative to the client window, while TrackPopupMenu wants screen coordinates:
  // with the client's corner at (100, 200), the point (10, 5) becomes (110, 205). HWindow receives
  // the chosen command.
  POINT at = {point.x, point.y};
  if (ClientWnd && ClientWnd->HWindow) ::ClientToScreen(ClientWnd->HWindow, &at);
  if (menu && HWindow) ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, HWindow, nullptr);
  // True means that a popup menu is set, even if it had no handle to show.
  return true;
}

LRESULT IWForm::EvEnterMenuLoop(WPARAM, LPARAM) {
  // The state is kept so that leaving the loop turns busy signalling on again only if it was on
  // before.
  g_autoBusyBeforeMenu = StoreApplication::AutoBusyEnabled();
  if (g_autoBusyBeforeMenu) StoreApplication::App()->EnableAutoBusy(0);
  return DefaultProcessing();
}

LRESULT IWForm::EvExitMenuLoop(WPARAM, LPARAM) {
  if (g_autoBusyBeforeMenu) StoreApplication::App()->EnableAutoBusy(1);
  return DefaultProcessing();
}

// ---- in-place frame services ----

// Menu handles travel through Basic as 32-bit values (handles are 32-bit significant).
void IWForm::CallInsertMenuEvent(short group, HMENU* menu, long* subMenuIndex, long* subMenuCount) {
  if (!menu || !subMenuIndex || !subMenuCount) return;
  // The event works on a copy of the handle, which goes back to the caller after a normal return.
  // After a store exception the caller's handle is null instead, set before the report because
  // that may throw again.
  long handle = (long)(LONG_PTR)*menu;
  try {
    PO_RaiseEvent(storeObj(), "InPlaceMenu", group, &handle, subMenuIndex, subMenuCount);
  } catch (StoreException& e) {
    *menu = nullptr;
    StoreApplication::HandleException(e);  // rethrows when the store does not report
    return;
  }
  *menu = (HMENU)(LONG_PTR)handle;
}

HWND IWForm::FrameClientWindow() { return ClientWnd ? ClientWnd->HWindow : nullptr; }

HRESULT IWForm::GetOleFrameInfo(IOleInPlaceFrame** frame, OLEINPLACEFRAMEINFO* info) {
  if (!frame || !info) return E_POINTER;
  *frame = FrameInterface();
  HWND window = nullptr;
  (*frame)->GetWindow(&window);
  info->cb = sizeof *info;
  info->fMDIApp = FALSE;
  info->hwndFrame = window;
  iMenuBar* bar = menuBar_.isNull() ? nullptr : iMenuBar::Native(menuBar_.get());
  int count = 0;
  info->haccel = bar ? bar->GetHAccel(count) : nullptr;
  // The count is passed on only together with a table; without one both members are zero.
  info->cAccelEntries = info->haccel ? (UINT)count : 0;
  return S_OK;
}
