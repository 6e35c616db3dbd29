// TSelObjDialog: the modal "Select object" dialog (template 2020 of ovdev). It lists the
// full names of all the store's named objects, clones and derived objects included,
// sorted, with type-ahead selection shown in the prompt line; and asks whether the value
// is to be held by reference and whether the reference is untyped.
//
// The caller owns the result variables; only OK fills them: the chosen name whole (a
// list without a selection leaves it as it was), and the two check boxes.
//
// "Untyped reference" always means a reference naming no object: ticking it checks and
// disables "Reference", disables the list and clears its selection; unticking gives
// "Reference" back the state it had before (remembered for the whole process) and
// enables both again.
//
// Run it through ExecuteModal.
#pragma once

#include <string>

#include "developer/ovdev_api.h"
#include "winlib/dialog.h"

class TStatic;
class TTypeSelList;

class OVDEV_API TSelObjDialog : public TDialog {
 public:
  enum { ResId = 2020, IdPrompt = 2021, IdObjects = 2022, IdByReference = 2023, IdUntypedRef = 2024 };

  // name: in, the name to preselect (the first entry starting with it); out, the chosen
  // name. module null: ovdev's own.
  TSelObjDialog(TWindow* parent, std::string& name, int* pByReference, int* pUntypedRef,
                TModule* module = nullptr);
  ~TSelObjDialog() override;

  void SetupWindow() override;
  void TransferData(TTransferDirection direction) override;
  // Fills the list with every named object's full name and selects the first.
  virtual void FillList();
  void EvUntypedRef();

  // The "Reference" state remembered while "Untyped reference" is ticked (0 at load).
  static int RememberedByReference();

 protected:
  TTypeSelList* ObjectList() const { return objs_; }

 private:
  std::string& name_;
  int* pByReference_;
  int* pUntypedRef_;
  TStatic* prompt_ = nullptr;
  TTypeSelList* objs_ = nullptr;

  DECLARE_RESPONSE_TABLE(TSelObjDialog);
};
