// IWFrame: the published "Frame": a group box, its background, copying.
#include "guiobjects2/iwframe.h"

#include "guiobjects2/dllinstance.h"
#include "store/podefine.h"

// Publishes a group box that leaves nearly all its behaviour to IWControl and adds a button style,
// the Ctrl3d property and a rule for its background. The erase handler asks PaintsBackground
// first, so the colour setting and the parent's style decide whether the client area is filled at
// all.
Faultp<InterObjRep>* IWFrame::PO_Object = nullptr;
const POClassRow& IWFrame::PO_Row() { return DllInstance::Row(kOviui2Frame); }

// Own entries, then the control's search, then the library button's.
DEFINE_RESPONSE_TABLE2(IWFrame, IWControl, TButton)
EV_WM_ERASEBKGND, WL_MSG(WM_SETFOCUS, HandleW, EvSetFocus),
    WL_MSG(WM_KILLFOCUS, HandleW, EvKillFocus), END_RESPONSE_TABLE;

IWFrame::IWFrame(IUnknown* outer) : POClass(outer) {
  if (DllInstance::Module()) SetModule(DllInstance::Module());
  SetFlag(kCtrl3d);
  // The low four bits of a button style hold its type, so they are cleared first: a leftover 8
  // or-ed with BS_GROUPBOX (7) would give type 15.
  Attr.Style = (Attr.Style & ~uint32_t(0xF)) | BS_GROUPBOX;
}

IWFrame::~IWFrame() = default;

void IWFrame::PO_DeclareFields(SignatureRep& sig) {
  PO_EnumProperty(sig, "Ctrl3d", "Boolean", &IWWindow::pdSetCtrl3d, &IWWindow::pdGetCtrl3d);
  PO_DeclareFocusAndKeyEvents(sig);
}

void IWFrame::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {  // the control's block inside names its own class
    throw ObjectLoadFailed(PO_Row().name);
  }
}

void IWFrame::clone(const IInterObj& source) {
  if (dynamic_cast<const IWFrame*>(&source)) IWControl::clone(source);
}

void IWFrame::SetupWindow() { IWControl::SetupWindow(); }

bool IWFrame::PaintsBackground() const {
  if ((uint32_t)BkgndColor.GetValue() == kNoBackground) return false;
  HWND parent = HWindow ? ::GetParent(HWindow) : nullptr;
  // A parent with WS_CLIPCHILDREN does not paint beneath its children, so the frame must fill its
  // own area; otherwise the parent's painting serves as background.
  return !parent || (::GetWindowLongA(parent, GWL_STYLE) & WS_CLIPCHILDREN);
}

bool IWFrame::EvEraseBkgnd(HDC dc) {
  if (!PaintsBackground()) return true;
  RECT r;
  ::GetClientRect(HWindow, &r);
  // With ETO_OPAQUE and zero characters the call just fills the rectangle in the background
  // colour. The old colour goes back because the caller owns the context.
  COLORREF old = ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
  ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
  ::SetBkColor(dc, old);
  return true;
}

const char* const* IWFrame::TextUnloadFields() const {
  static const char* const kNames[] = {"Ctrl3d", nullptr};
  return kNames;
}
