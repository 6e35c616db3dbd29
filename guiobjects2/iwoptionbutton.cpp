// IWOptionButton: the published "OptionButton": its value through a press of its own,
// "Click" only for a button left on, the background, copying.
#include "guiobjects2/iwoptionbutton.h"

#include <utility>
#include <vector>

#include "guiobjects2/dllinstance.h"
#include "guiobjects2/iwcheckbox.h"
#include "store/podefine.h"

Faultp<InterObjRep>* IWOptionButton::PO_Object = nullptr;
const POClassRow& IWOptionButton::PO_Row() { return DllInstance::Row(kOviui2OptionButton); }

// Own entries, then the control's search, then the library radio button's.
DEFINE_RESPONSE_TABLE2(IWOptionButton, IWControl, TRadioButton)
EV_WM_GETDLGCODE, EV_BN_CLICKED(BNClicked), EV_WM_ERASEBKGND, EV_WM_LBUTTONDBLCLK,
    WL_MSG(WM_SETFOCUS, HandleW, EvSetFocus), WL_MSG(WM_KILLFOCUS, HandleW, EvKillFocus), END_RESPONSE_TABLE;

// The library radio button starts the window again as a child without a place, outside
// any group start (so neighbouring option buttons share a group) and automatic.
IWOptionButton::IWOptionButton(IUnknown* outer)
    : POClass(outer), TRadioButton(nullptr, 0, nullptr, 0, 0, 0, 0, nullptr) {
  if (DllInstance::Module()) SetModule(DllInstance::Module());
  Attr.Style |= WS_CLIPSIBLINGS;
  SetFlag(kCtrl3d);
}

IWOptionButton::~IWOptionButton() = default;

void IWOptionButton::PO_DeclareFields(SignatureRep& sig) {
  PO_EnumProperty(sig, "Ctrl3d", "Boolean", &IWWindow::pdSetCtrl3d, &IWWindow::pdGetCtrl3d);
  PO_EnumProperty(sig, "Value", "Boolean", &IWOptionButton::pdSetValue, &IWOptionButton::pdGetValue);
  PO_DeclareControlEvents(sig);
}

void IWOptionButton::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {  // the control's block inside names its own class
    throw ObjectLoadFailed(PO_Row().name);
  }
}

void IWOptionButton::clone(const IInterObj& source) {
  if (dynamic_cast<const IWOptionButton*>(&source)) IWControl::clone(source);
}

// A value set before the window existed is the new window's, without "Click": a button
// set on turns off the others of its group made before it (those made after it start
// off, or on when they were set on later).
void IWOptionButton::SetupWindow() {
  IWControl::SetupWindow();
  int preset = preset_;
  preset_ = kNoPreset;
  if (preset == kPresetOn) {
    TurnOffOthers();
    SetCheck(BF_CHECKED);
  } else if (preset == kPresetOff) {
    SetCheck(BF_UNCHECKED);
  }
}

void IWOptionButton::TurnOffOthers() {
  HWND parent = ::GetParent(HWindow);
  for (HWND h = ::GetNextDlgGroupItem(parent, HWindow, FALSE); h && h != HWindow;
       h = ::GetNextDlgGroupItem(parent, h, FALSE))
    if ((::GetWindowLongA(h, GWL_STYLE) & 0xF) == BS_AUTORADIOBUTTON)
      ::SendMessageA(h, BM_SETCHECK, BST_UNCHECKED, 0);
}

// Before the windows exist the group is what it will be: the option buttons of the same
// container between two controls that start a group (TabGroup), in the order they
// are embedded, which is the order their windows are made in.
void IWOptionButton::PresetOthersOff() {
  InterObjRep* me = storeObj();
  InterObjRep* container = me ? me->embeddedIn() : nullptr;
  if (!container) return;
  int group = 0, mine = -1;
  std::vector<std::pair<int, IWOptionButton*>> buttons;
  for (int i = 0; i < container->numEmbeds(); ++i) {
    InterObjRep* o = container->embed(i);
    IWControl* control = o ? IWControl::Native(o) : nullptr;
    if (!control) continue;
    if (control->pdGetTabGroup()) ++group;
    if (IWOptionButton* b = IWOptionButton::Native(o)) {
      if (b == this) mine = group;
      buttons.push_back({group, b});
    }
  }
  for (const auto& b : buttons)
    if (b.first == mine && b.second != this && b.second->preset_ == kPresetOn) b.second->preset_ = kPresetOff;
}

long IWOptionButton::pdGetValue() {
  if (!HWindow) return preset_ == kPresetOn ? -1 : 0;
  return GetCheck() == BF_CHECKED ? -1 : 0;
}

void IWOptionButton::pdSetValue(long value) {
  long want = value ? -1 : 0;
  if (!HWindow) {
    preset_ = want ? kPresetOn : kPresetOff;
    if (want) PresetOthersOff();
    return;
  }
  if (want == pdGetValue()) return;
  if (!want) {
    SetCheck(BF_UNCHECKED);
    return;
  }
  // A press and release of its own: the system turns the group's others off and
  // reports the click, which raises "Click".
  SendMessage(WM_LBUTTONDOWN, 0, 0);
  SendMessage(WM_LBUTTONUP, 0, 0);
}

uint IWOptionButton::EvGetDlgCode(MSG*) {
  uint code = (uint)DefaultProcessing();
  if (::GetKeyState(VK_MENU) >= 0) code |= DLGC_WANTCHARS;
  return code;
}

// Some window systems report the click of an automatic radio button before (or
// without) turning it on: then it is turned on here, the others of its group off.
void IWOptionButton::BNClicked() {
  TRadioButton::BNClicked();
  if (HWindow && GetCheck() != BF_CHECKED) {
    TurnOffOthers();
    SetCheck(BF_CHECKED);
  }
  if (GetCheck() == BF_CHECKED) NotifyClick();
}

bool IWOptionButton::EvEraseBkgnd(HDC dc) {
  return IWCheckBox::EraseButtonFace(*this, (uint32_t)BkgndColor.GetValue(), dc);
}

// The control's lines keep no state of an option button's own: its value and look follow.
const char* const* IWOptionButton::TextUnloadFields() const {
  static const char* const kNames[] = {"Value", "Ctrl3d", nullptr};
  return kNames;
}
