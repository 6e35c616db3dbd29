// IWFileComboBox: the published "FileComboBox" (prototype parent "Control"): the file
// list box's listing on a sorted drop-down list combo box. It declares its members
// itself: the list box's list members without the multi-selection ones, the file list
// box's, DropHeight and "DropDown". DropHeight sizes the list dropped down as the combo
// box's does, after "DropDown" ran.
//
// Stream block (revision 1): the file list box's complete block, then DropHeight (32
// bits). A damaged block or a revision above 1 fails with ObjectLoadFailed naming
// "FileComboBox".
#pragma once

#include "guiobjects2/combolistops.h"
#include "guiobjects2/iwfilelistbox.h"

class OVIUI2_API IWFileComboBox : public POClass<IWFileComboBox, IWFileListBox>, public TComboBox {
 public:
  static const long kDefaultDropHeight = 8;

  explicit IWFileComboBox(IUnknown* outer);
  ~IWFileComboBox() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  POApply PO_Stage(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void PO_Load(IStream* stream) override;
  // The file list box's copy; DropHeight too from another file combo box.
  void clone(const IInterObj& source) override;

  // ---- slots of the window base, the control and the list ----
  ValStringRep* pdGetText() const override;
  bool IsMultiSelect() const override { return false; }
  bool SortsItems() const override { return (Attr.Style & CBS_SORT) != 0; }
  bool AllowsMultiSelect() const override { return false; }
  const char* GetClassName() override { return TComboBox::GetClassName(); }
  bool Create() override { return IWControl::Create(); }
  int CharToItem(uint key, uint caretIndex) override { return IWControl::CharToItem(key, caretIndex); }
  int VKeyToItem(uint key, uint caretIndex) override { return IWControl::VKeyToItem(key, caretIndex); }
  uint Transfer(void* buffer, TTransferDirection direction) override {
    return TComboBox::Transfer(buffer, direction);
  }
  // The combo box's set-up, then the file list box's.
  void SetupWindow() override;

  // The list operations: the combo box's messages.
  OV_COMBO_LIST_OPERATIONS

  // ---- properties ----
  float pdGetItemHeight();
  long pdGetSorted() { return (Attr.Style & CBS_SORT) ? -1 : 0; }
  void pdSetSorted(long on);
  long pdGetDropHeight() { return dropHeight_; }
  void pdSetDropHeight(long lines);
  // The height the window takes while dropped down: the selection field, the lines, 4.
  int DroppedHeight();

  // Notifications of the combo box.
  void CbnSelChange() { NotifyClick(); }
  void CbnDblClk() { NotifyDblClick(); }
  void CbnDropDown();
  void CbnSetFocus() { NotifyGotFocus(); }
  void CbnKillFocus() { NotifyLostFocus(); }

  static IWFileComboBox* Native(InterObjRep* obj) { return POClass<IWFileComboBox, IWFileListBox>::Native(obj); }

  DECLARE_RESPONSE_TABLE(IWFileComboBox);

 private:
  int32_t dropHeight_ = kDefaultDropHeight;
};
