// IWObjectCombo: the published "ObjectCombo" (prototype parent "ObjectList"): the object
// list on a drop-down list combo box. What the object list lists, and how, runs
// unchanged on the combo box's list; DropHeight sizes the list dropped down as the
// combo box's does (a positive value at most that many rows, a negative one exactly
// that many, 0 all rows), after "DropDown" ran.
//
// Stream block (revision 1): the object list's complete block, then DropHeight (32 bits).
// A damaged block or a revision above 1 fails with ObjectLoadFailed naming "ObjectCombo".
#pragma once

#include "guiobjects2/iwobjectlist.h"
#include "guiobjects2/combolistops.h"

class OVIUI2_API IWObjectCombo : public POClass<IWObjectCombo, IWObjectList>, public TComboBox {
 public:
  static const long kDefaultDropHeight = 8;

  explicit IWObjectCombo(IUnknown* outer);
  ~IWObjectCombo() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  POApply PO_Stage(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void PO_Load(IStream* stream) override;
  // Copies only from another object combo.
  void clone(const IInterObj& source) override;

  uint32_t GetSortMask() const override { return CBS_SORT; }
  const char* GetClassName() override { return TComboBox::GetClassName(); }
  bool Create() override { return IWControl::Create(); }
  int CharToItem(uint key, uint caretIndex) override { return IWControl::CharToItem(key, caretIndex); }
  int VKeyToItem(uint key, uint caretIndex) override { return IWControl::VKeyToItem(key, caretIndex); }
  uint Transfer(void* buffer, TTransferDirection direction) override {
    return TComboBox::Transfer(buffer, direction);
  }
  // The combo box's set-up, then the control's.
  void SetupWindow() override;

  // The list operations: the combo box's messages.
  OV_COMBO_LIST_OPERATIONS

  long pdGetDropHeight() { return dropHeight_; }
  void pdSetDropHeight(long rows);
  // The height the window takes while dropped down: the selection field, the rows, 4.
  int DroppedHeight();

  // Notifications of the combo box.
  void CbnSelChange() { NotifyClick(); }
  void CbnEditChange() { NotifyChange(); }
  void CbnDblClk() { NotifyDblClick(); }
  void CbnDropDown();
  void CbnSetFocus() { NotifyGotFocus(); }
  void CbnKillFocus() { NotifyLostFocus(); }

  static IWObjectCombo* Native(InterObjRep* obj) { return POClass<IWObjectCombo, IWObjectList>::Native(obj); }

  DECLARE_RESPONSE_TABLE(IWObjectCombo);

 private:
  int32_t dropHeight_ = kDefaultDropHeight;
};
