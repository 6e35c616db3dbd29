// TObjectCombo: the object list in a combo box. The listing of TObjectList (styles, show
// flags, restriction, refills, the tree, rows back to objects) runs unchanged on the
// combo box's list: the list interface goes to the combo box's messages, and Sorted sets
// the combo box's sort bit (CBS_SORT). The developer tools use it as an object picker,
// also on the combo box of a dialog template.
#pragma once

#include "guiobjects2/objectlist.h"
#include "guiobjects2/combolistops.h"

class OVIUI2_API TObjectCombo : public TObjectList, public TComboBox {
 public:
  // A child drop-down list combo box with the given geometry.
  TObjectCombo(TWindow* parent, int id, int x, int y, int w, int h, TModule* module = nullptr);
  // The combo box of a dialog template (its style comes from the template).
  TObjectCombo(TWindow* parent, int resourceId, TModule* module = nullptr);

  uint32_t GetSortMask() const override { return CBS_SORT; }

  const char* GetClassName() override { return TComboBox::GetClassName(); }
  bool Find(TEventInfo& ev, TEqualOperator eq = nullptr) override { return TComboBox::Find(ev, eq); }
  void SetupWindow() override { TComboBox::SetupWindow(); }
  void CleanupWindow() override { TObjectList::CleanupWindow(); }
  uint Transfer(void* buffer, TTransferDirection direction) override {
    return TComboBox::Transfer(buffer, direction);
  }
  int CharToItem(uint key, uint caretIndex) override { return TComboBox::CharToItem(key, caretIndex); }
  int VKeyToItem(uint key, uint caretIndex) override { return TComboBox::VKeyToItem(key, caretIndex); }

  // The list operations: the combo box's messages.
  OV_COMBO_LIST_OPERATIONS

 protected:
  // The new window takes the height of the dropped list, not of the closed box.
  void RecreateWindow() override;
};
