// IWControl: the published "Control": tab bits, text, the list-box inset, the place in
// twips after setup and after restored sizes, data-binding methods, text unload.
#include "guiobjects1/iwcontrol.h"

#include <cstring>
#include <string>

#include "guiobjects1/dllinstance.h"
#include "guiobjects1/iwscreen.h"
#include "store/podefine.h"
#include "store/poevent.h"
#include "store/valstring.h"

Faultp<InterObjRep>* IWControl::PO_Object = nullptr;
const POClassRow& IWControl::PO_Row() { return DllInstance::Row(kOviui1Control); }

// Own entries, then the library control's, then the window layer's.
DEFINE_RESPONSE_TABLE2(IWControl, TControl, IWWindow)
EV_WM_MOVE, EV_WM_SIZE, EV_MESSAGE(WM_WINDOWPOSCHANGING, EvWindowPosChanging), EV_MESSAGE(WM_SETFONT, EvSetFont),
    END_RESPONSE_TABLE;

namespace {

// Counts a nesting level for its lifetime.
struct Depth {
  explicit Depth(int& d) : d_(d) { ++d_; }
  ~Depth() { --d_; }
  int& d_;
};

}  // namespace

IWControl::IWControl(IUnknown* outer) : POClass(outer) {
  InitControl(0, 0, 0, 0, 0);
  Attr.Style |= WS_CLIPSIBLINGS;
}

IWControl::~IWControl() {
  if (HWindow && !IsFlagSet(wfAlias)) Destroy(0);
}

void IWControl::PO_DeclareFields(SignatureRep& sig) {
  PO_EnsureEnum(*this, "ControlAlignmentEnum", {{"Left", 0}, {"Right", 1}, {"Center", 2}});
  PO_EnumProperty(sig, "TabStop", "Boolean", &IWControl::pdSetTabStop, &IWControl::pdGetTabStop);
  PO_EnumProperty(sig, "TabGroup", "Boolean", &IWControl::pdSetTabGroup, &IWControl::pdGetTabGroup);
  PO_Method(sig, "Sub Update(ByVal value as String)", &IWControl::imUpdate);
  PO_Method(sig, "Sub UpdateDataSource(value as String)", &IWControl::imUpdateDataSource);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &IWControl::imTextUnload);
}

void PO_DeclareFocusAndKeyEvents(SignatureRep& sig) {
  PO_Event(sig, "Event GotFocus()");
  PO_Event(sig, "Event LostFocus()");
  PO_Event(sig, "Event KeyDown(keyCode As Integer, ByVal shift As Integer)");
  PO_Event(sig, "Event KeyUp(keyCode As Integer, ByVal shift As Integer)");
  PO_Event(sig, "Event KeyPress(keyAscii As Integer)");
}

void PO_DeclareControlEvents(SignatureRep& sig) {
  PO_Event(sig, "Event Click()");
  PO_Event(sig, "Event DblClick()");
  PO_DeclareFocusAndKeyEvents(sig);
}

void IWControl::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {  // the window's block inside names this class
    throw ObjectLoadFailed(PO_Row().name);
  }
}

void IWControl::clone(const IInterObj& source) { IWWindow::clone(source); }

// ---- the control's slots ----

void IWControl::pdSetText(const char* text) {
  if (!HWindow || !text) return;
  ::SetWindowTextA(HWindow, text);
  dataChanged_ = 1;
}

ValStringRep* IWControl::pdGetText() const {
  int n = HWindow ? ::GetWindowTextLengthA(HWindow) : 0;
  if (n <= 0) return new ValStringRep("");
  std::string text((size_t)n + 1, '\0');
  int got = ::GetWindowTextA(HWindow, &text[0], n + 1);
  text.resize((size_t)(got > 0 ? got : 0));  // a text that shrank in between: what was read
  return new ValStringRep(text);
}

bool IWControl::Create() {
  if (HWindow) return true;
  // A list box one pixel in on every side: its border lies on its place's edge.
  windowInset_ = ::lstrcmpiA(GetClassName(), "LISTBOX") == 0 ? 1 : 0;
  place_ = {Attr.X, Attr.Y, Attr.W, Attr.H};
  const LongRect window = InsetRect(place_, windowInset_);
  Attr.X = window.left;
  Attr.Y = window.top;
  Attr.W = window.width;
  Attr.H = window.height;
  try {
    return TWindow::Create();  // SetupWindow puts an inset window's place back
  } catch (...) {
    Attr.X = place_.left, Attr.Y = place_.top, Attr.W = place_.width, Attr.H = place_.height;
    throw;
  }
}

int IWControl::CharToItem(uint, uint) { return 0; }
int IWControl::VKeyToItem(uint, uint) { return 0; }

void IWControl::NotifyChange() {
  dataChanged_ = 1;
  PO_RaiseEventNoThrow(storeObj(), "Change");
}

ScaleRect* IWControl::ContainerScale() {
  IWWindow* form = ParentForm(this);
  return form && form != this ? form->Scale() : nullptr;
}

void IWControl::SetupWindow() {
  // An inset window's place is the one asked for, not the window the system made of it
  // (inset, fitted to whole lines).
  if (windowInset_) Attr.X = place_.left, Attr.Y = place_.top, Attr.W = place_.width, Attr.H = place_.height;
  IWWindow::SetupWindow();  // the library's setup (the children) first, then "Setup"
  double tx = IWScreen::TwipsPerPixelX(), ty = IWScreen::TwipsPerPixelY();
  left_ = TwipsAt(left_, Attr.X, tx);
  width_ = TwipsAt(width_, Attr.W, tx);
  top_ = TwipsAt(top_, Attr.Y, ty);
  height_ = TwipsAt(height_, Attr.H, ty);
}

void IWControl::EvMove(TPoint& clientOrigin) { IWWindow::EvMove(clientOrigin); }

void IWControl::EvSize(uint sizeType, TSize& size) {
  // What the change under way asked, taken once: the window has that size now, before the
  // system fits it (a list box to whole lines, a combo box to its field) in the default
  // processing, whose own sizes come back here nested.
  SizeAsked asked = {false, 0, 0, 0, 0};
  if (!sizing_ && HWindow) {
    asked = asked_;
    asked_.valid = false;
    RECT now;
    ::GetWindowRect(HWindow, &now);
    if (asked.width != now.right - now.left || asked.height != now.bottom - now.top) asked.valid = false;
  }
  {
    Depth nested(sizing_);
    TWindow::EvSize(sizeType, size);
  }
  if (sizing_ || fitting_ || sizeType != SIZE_RESTORED || IsFlagSet(kMoving) || !HWindow) return;
  RECT r;
  ::GetWindowRect(HWindow, &r);
  const long w = r.right - r.left + 2 * windowInset_, h = r.bottom - r.top + 2 * windowInset_;
  const double tx = IWScreen::TwipsPerPixelX(), ty = IWScreen::TwipsPerPixelY();
  // The place's height stays when the change kept the window's height (a drag of a side),
  // and when the window is what the system makes of a list box's place (whole lines).
  if ((asked.valid && asked.height == asked.oldHeight) || (windowInset_ && FittedToLines(h))) {
    const long width = TwipsAt(width_, w, tx);
    if (width == width_) return;
    Attr.W = w;
    width_ = width;
    changed();
    return;
  }
  Attr.W = w;
  Attr.H = h;
  width_ = TwipsAt(width_, w, tx);
  height_ = TwipsAt(height_, h, ty);
  changed();
}

LRESULT IWControl::EvWindowPosChanging(WPARAM, LPARAM pos) {
  const WINDOWPOS* p = reinterpret_cast<const WINDOWPOS*>(pos);
  if (!sizing_ && HWindow && p && !(p->flags & SWP_NOSIZE)) {
    RECT r;
    ::GetWindowRect(HWindow, &r);
    asked_ = {true, r.right - r.left, r.bottom - r.top, p->cx, p->cy};
  }
  return DefaultProcessing();
}

LRESULT IWControl::EvSetFont(WPARAM, LPARAM) {
  LRESULT result = DefaultProcessing();
  FitToPlace();
  return result;
}

void IWControl::FitToPlace() {
  if (!HWindow || !windowInset_ || (::GetWindowLongA(HWindow, GWL_STYLE) & LBS_NOINTEGRALHEIGHT)) return;
  // The system fits a list box to whole lines only when it is sized: the lines of the font
  // it had when it was made (a font the module set comes after) would stay.
  const LongRect window = InsetRect(LongRect{Attr.X, Attr.Y, Attr.W, Attr.H}, windowInset_);
  const bool was = fitting_;
  fitting_ = true;
  ::SetWindowPos(HWindow, nullptr, 0, 0, window.width, window.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  fitting_ = was;
}

bool IWControl::FittedToLines(long h) const {
  const double ty = IWScreen::TwipsPerPixelY();
  if (ty <= 0 || TwipsAt(height_, h, ty) == height_) return true;
  if (::GetWindowLongA(HWindow, GWL_STYLE) & LBS_NOINTEGRALHEIGHT) return false;
  const long line = (long)::SendMessageA(HWindow, LB_GETITEMHEIGHT, 0, 0);
  if (line <= 0) return false;
  // The place's pixels as a load (truncated) or a move (rounded) made them.
  for (long asked : {(long)(height_ / ty), (long)(height_ / ty + 0.5)})
    if (h <= asked && h > asked - line) return true;
  return false;
}

// ---- properties and methods ----

long IWControl::pdGetTabStop() { return (GetStyle() & WS_TABSTOP) ? -1 : 0; }

void IWControl::pdSetTabStop(long on) {
  SetStyleTo(WS_TABSTOP, on != 0);
  changed();
}

long IWControl::pdGetTabGroup() { return (GetStyle() & WS_GROUP) ? -1 : 0; }

void IWControl::pdSetTabGroup(long on) {
  SetStyleTo(WS_GROUP, on != 0);
  changed();
}

void IWControl::imUpdate(const char* value) { pdSetText(value); }

void IWControl::imUpdateDataSource(ValString* value) {
  if (value) *value = ValString(pdGetText());
}

short IWControl::imTextUnload(const char* indent, ValString* cmds) {
  static const char* const kNames[] = {"Visible", "TabStop", "TabGroup", nullptr};
  if (!cmds) return -1;
  IWWindow::imTextUnload(indent, cmds);
  if (InterObjRep* me = storeObj()) {
    me->textFieldsUnload(kNames, indent ? indent : "", *cmds);
    me->textFieldsUnload(TextUnloadFields(), indent ? indent : "", *cmds);
  }
  return -1;
}
