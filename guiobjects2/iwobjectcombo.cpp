// IWObjectCombo: the published "ObjectCombo": the object list on a combo box, DropHeight
// and the drop-down sizing, the combo box's notifications, the stream block.
#include "guiobjects2/iwobjectcombo.h"

#include "guiobjects2/dllinstance.h"
#include "guiobjects2/iwcombobox.h"
#include "store/poevent.h"
#include "store/podefine.h"

Faultp<InterObjRep>* IWObjectCombo::PO_Object = nullptr;
const POClassRow& IWObjectCombo::PO_Row() { return DllInstance::Row(kOviui2ObjectCombo); }

DEFINE_RESPONSE_TABLE2(IWObjectCombo, IWObjectList, TComboBox)
EV_CBN_SELCHANGE(CbnSelChange), EV_CBN_EDITCHANGE(CbnEditChange), EV_NOTIFY_AT_CHILD(CBN_DBLCLK, CbnDblClk),
    EV_CBN_DROPDOWN(CbnDropDown), EV_NOTIFY_AT_CHILD(CBN_SETFOCUS, CbnSetFocus),
    EV_NOTIFY_AT_CHILD(CBN_KILLFOCUS, CbnKillFocus), END_RESPONSE_TABLE;

// A drop-down list; the object list's default style Sorted is the combo box's sort bit.
IWObjectCombo::IWObjectCombo(IUnknown* outer)
    : POClass(outer), TComboBox(nullptr, 0, 0, 0, 0, 0, CBS_DROPDOWNLIST, 0, nullptr) {
  Attr.Style &= ~uint32_t(0xFFFF | WS_BORDER);
  Attr.Style |= WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT;
  SetFlag(kCtrl3d);
  if (DllInstance::Module()) SetModule(DllInstance::Module());
}

IWObjectCombo::~IWObjectCombo() = default;

void IWObjectCombo::PO_DeclareFields(SignatureRep& sig) {
  PO_Property(sig, "DropHeight", kTypeLong, &IWObjectCombo::pdSetDropHeight, &IWObjectCombo::pdGetDropHeight);
  PO_Event(sig, "Event DropDown()");
}

POApply IWObjectCombo::PO_Stage(OCLStream& s, unsigned) {
  ULONG rows = 0;
  s.read(&rows);
  return [=]() { dropHeight_ = (int32_t)rows; };
}

void IWObjectCombo::PO_Write(OCLStream& s) { s.write((ULONG)(uint32_t)dropHeight_); }

void IWObjectCombo::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {  // the object list's block inside names its own class
    throw ObjectLoadFailed(PO_Row().name);
  }
}

void IWObjectCombo::clone(const IInterObj& source) {
  const IWObjectCombo* from = dynamic_cast<const IWObjectCombo*>(&source);
  if (!from) return;
  CopyListFrom(*from);
  dropHeight_ = from->dropHeight_;
}

void IWObjectCombo::SetupWindow() {
  TComboBox::SetupWindow();
  IWControl::SetupWindow();
}

void IWObjectCombo::pdSetDropHeight(long rows) {
  if (rows == dropHeight_) return;
  dropHeight_ = (int32_t)rows;
  changed();
}

int IWObjectCombo::DroppedHeight() { return IWComboBox::DroppedHeightOf(HWindow, dropHeight_); }

void IWObjectCombo::CbnDropDown() { IWComboBox::DropDown(*this, dropHeight_); }
