// The event definitions dialog: the object's events, choosing one, deleting one.
#include "developer/eventdialog.h"

#include "developer/dllinstance.h"
#include "store/field.h"
#include "store/interobj.h"
#include "store/interobjiter.h"
#include "store/storeapp.h"
#include "store/types.h"
#include "utils/xexception.h"
#include "winlib/listbox.h"

// Lists an object's events as declarations and lets the user pick or delete one. FillList rebuilds
// the list box and names_ together, so a row's index finds its event's name, provided the box
// keeps insertion order. The current choice is kept in name_, and changed_ records that a deletion
// took place.
DEFINE_RESPONSE_TABLE1(TEventDialog, TLayoutDialog)
EV_CHILD_NOTIFY(TEventDialog::IdList, LBN_SELCHANGE, EvListSelChange),
    EV_CHILD_NOTIFY(TEventDialog::IdDelete, BN_CLICKED, CmDelete), END_RESPONSE_TABLE;

namespace {

const char kSourceName[] = "DBGEDIT";

// Boxes of the tools: task-modal with the exclamation icon.
enum : unsigned { kErrorBox = 0x2030 };

}  // namespace

TEventDialog::TEventDialog(TWindow* parent, InterObjRep* obj, TModule* module)
    : TLayoutDialog(parent, ResId, module ? module : DllInstance::Module()), obj_(obj) {
  if (!obj_) utilsAssert("obj.is()", kSourceName, __LINE__);
}

TEventDialog::~TEventDialog() = default;

// With name "Click", parameter text "(n)" and result type "Long" this gives "Click(n) As Long"; an
// empty result type adds nothing.
std::string TEventDialog::Declaration(const EventDef& def) {
  std::string line = std::string(def.name()) + def.paramText();
  const std::string type = ResultType(def);
  if (!type.empty()) line += " As " + type;
  return line;
}

std::string TEventDialog::ResultType(const EventDef& def) {
  // Events declared in Basic keep their value's type apart; a native class's carry
  // theirs in the parameter text.
  if (def.flag() == 0 || def.kind() == 0) return std::string();
  return IdTypeString(unsigned(def.kind())).string();
}

bool TEventDialog::AcceptsMembers(const InterObjRep& obj) {
  return obj.kind() != InterObjRep::kKindClass &&
         !(obj.flags() & (InterObjRep::kFlagClone | InterObjRep::kFlagDestroyed));
}

void TEventDialog::SetupWindow() {
  // Made before the base set-up so that it can be attached to the dialog's control there; the
  // check below relies on its window existing.
  if (!list_) list_ = new TListBox(this, IdList, GetModule());
  TLayoutDialog::SetupWindow();
  if (!list_->HWindow) utilsAssert("eventList", kSourceName, __LINE__);
  FillList();
  if (!AcceptsMembers(*obj_)) {
    for (int id : {int(IdEdit), int(IdDelete)})
      if (HWND button = GetDlgItem(id)) ::EnableWindow(button, FALSE);
  }
}

void TEventDialog::FillList() {
  list_->ClearList();
  names_.clear();
  EventDefIterator it(obj_->signature(), 1);
  while (EventDef* def = it()) {
    list_->AddString(Declaration(*def).c_str());
    names_.push_back(def->name());
  }
  list_->SetSelIndex(0);
  // Selecting a row from code sends no LBN_SELCHANGE, so the choice is recorded by hand. An empty
  // list yields a negative index, which clears name_.
  Remember(list_->GetSelIndex());
}

void TEventDialog::Remember(int index) {
  name_ = index >= 0 && size_t(index) < names_.size() ? names_[size_t(index)] : std::string();
}

void TEventDialog::EvListSelChange() { Remember(list_->GetSelIndex()); }

void TEventDialog::CmDelete() {
  int index = list_->GetSelIndex();
  bool deleted = false;
  if (index >= 0 && size_t(index) < names_.size()) {
    const std::string name = names_[size_t(index)];
    InterObjRep* owner = nullptr;
    // An event found on another object is only reported, since removal must happen at its owner;
    // one not found at all just leads to the refill.
    if (obj_->findEventDef(name.c_str(), &owner) && owner != obj_) {
      std::string text = "The event '" + name + "' is defined by '" + (owner ? owner->name() : "") +
                         "': delete it there.";
      StoreApplication::MessageBox(nullptr, text.c_str(), "Event Definitions", kErrorBox);
    } else if (owner == obj_) {
      obj_->removeEventDef(name.c_str());
      changed_ = deleted = true;
    }
  }
  FillList();
  // Inherited events may still be listed here: only the object's own count decides, and only after
  // a deletion.
  if (deleted && obj_->getLocalEventCount() == 0) CloseWindow(IDCANCEL);
}
