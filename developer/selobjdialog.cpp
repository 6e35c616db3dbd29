// The "Select object" dialog.
#include "developer/selobjdialog.h"

#include "developer/dllinstance.h"
#include "developer/namedobjectiterator.h"
#include "owlext/typesel.h"
#include "utils/xexception.h"
#include "winlib/static.h"

// Lets the user pick a named object, or an untyped reference instead, and hands the answer back
// through the caller's variables. SetupWindow wraps the template's controls, fills the list from
// NamedObjectIterator and then loads the caller's values; TransferData with tdGetData writes the
// choices back. Ticking the untyped box forces the by-reference box on and disables it together
// with the list.
DEFINE_RESPONSE_TABLE1(TSelObjDialog, TDialog)
EV_CHILD_NOTIFY(TSelObjDialog::IdUntypedRef, BN_CLICKED, EvUntypedRef), END_RESPONSE_TABLE;

namespace {

// The "Reference" state from before "Untyped reference" was ticked, for every dialog.
int rememberedByReference = 0;

// The object list, showing what has been typed so far in the prompt line.
class TObjectList : public TTypeSelList {
 public:
  TObjectList(TWindow* parent, int id, TStatic& prompt, TModule* module)
      : TTypeSelList(parent, id, module), prompt_(prompt) {}

 protected:
  void BufChanged() override {
    TTypeSelList::BufChanged();
    if (prompt_.HWindow) prompt_.SetText(GetBuffer().data());
  }

 private:
  TStatic& prompt_;
};

bool Checked(TWindow& dialog, int id) { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void Check(TWindow& dialog, int id, bool on) {
  ::CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

}  // namespace

TSelObjDialog::TSelObjDialog(TWindow* parent, std::string& name, int* pByReference, int* pUntypedRef,
                             TModule* module)
    : TDialog(parent, ResId, module ? module : DllInstance::Module()),
      name_(name),
      pByReference_(pByReference),
      pUntypedRef_(pUntypedRef) {
  // TransferData reads and writes through both pointers without testing them.
  if (!pByReference_) utilsAssert("pByReference", __FILE__, __LINE__);
  if (!pUntypedRef_) utilsAssert("pUntypedRef", __FILE__, __LINE__);
}

TSelObjDialog::~TSelObjDialog() = default;

int TSelObjDialog::RememberedByReference() { return rememberedByReference; }

void TSelObjDialog::SetupWindow() {
  TDialog::SetupWindow();
  // The prompt must exist before the list, which keeps a reference to it and writes the typed text
  // there.
  prompt_ = new TStatic(this, IdPrompt, 0, GetModule());
  objs_ = new TObjectList(this, IdObjects, *prompt_, GetModule());
  CreateChildren();  // both over the template's controls
  FillList();
  TransferData(tdSetData);
}

void TSelObjDialog::FillList() {
  objs_->ClearList();
  int clone = 0, top = 0;
  // Full names: a name is never cut, so the caller finds the very object chosen.
  for (NamedObjectIterator it(&clone, &top); it();) objs_->AddString(it.name().c_str());
  objs_->SetSelIndex(0);
}

void TSelObjDialog::TransferData(TTransferDirection direction) {
  if (direction == tdSetData) {
    // An empty name leaves the first line selected, as FillList set it.
    if (objs_ && objs_->HWindow && !name_.empty()) objs_->SetSelString(name_.c_str(), -1);
    Check(*this, IdByReference, *pByReference_ != 0);
    Check(*this, IdUntypedRef, *pUntypedRef_ != 0);
  } else if (direction == tdGetData) {
    if (objs_ && objs_->HWindow) {
      const int sel = objs_->GetSelIndex();
      // Without a selection the caller's name stays unchanged.
      if (sel >= 0) name_ = objs_->GetString(sel);
    }
    *pByReference_ = Checked(*this, IdByReference) ? 1 : 0;
    *pUntypedRef_ = Checked(*this, IdUntypedRef) ? 1 : 0;
  }
}

void TSelObjDialog::EvUntypedRef() {
  const bool untyped = Checked(*this, IdUntypedRef);
  // Read before the box is overwritten. With by-reference off, ticking untyped turns it on and
  // remembers 0; unticking puts the 0 back.
  const bool byRef = Checked(*this, IdByReference);
  Check(*this, IdByReference, untyped ? true : rememberedByReference != 0);
  rememberedByReference = byRef ? 1 : 0;
  HWND byRefWindow = ::GetDlgItem(*this, IdByReference);
  if (!byRefWindow) utilsAssert("hWndByRef", __FILE__, __LINE__);
  ::EnableWindow(byRefWindow, !untyped);
  if (!objs_ || !objs_->HWindow) utilsAssert("objs", __FILE__, __LINE__);
  ::EnableWindow(*objs_, !untyped);
  // Clearing the selection makes tdGetData leave the name alone. Unticking enables the list again
  // but selects nothing.
  if (untyped) objs_->SetSelIndex(-1);
}
