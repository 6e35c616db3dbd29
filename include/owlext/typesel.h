// Type-ahead selection: list and combo boxes in which typing selects. Each typed character
// extends a prefix buffer and the first row starting with the buffer is selected; a
// character that no row continues is taken off again (a blank then steps to the next row
// with the same prefix); backspace shortens the buffer. The buffer lasts until the list is
// cleared or shortened: a pause in typing starts nothing new.
#pragma once

#include "owlext/ovgui2_api.h"
#include "utils/rwcstring.h"
#include "winlib/combobox.h"
#include "winlib/listbox.h"

// The prefix buffer and its rules, shared by both boxes (which are its TListBox).
class OVGUI2_API TTypeSelBuffer {
 public:
  const RWCString& GetBuffer() const { return buffer_; }

 protected:
  TTypeSelBuffer(TListBox& box, bool isCombo) : box_(box), isCombo_(isCombo) {}
  virtual ~TTypeSelBuffer() = default;
  // A typed character; every character is taken (none reaches the box's own handling).
  void TypeChar(uint key);
  // Selects the first row starting with the buffer, row 0 for an empty buffer.
  void SelectForBuffer();
  virtual void SelectRow(int index);
  virtual void BufChanged() = 0;

  RWCString buffer_;

 private:
  TListBox& box_;
  bool isCombo_;
};

class OVGUI2_API TTypeSelList : public TListBox, public TTypeSelBuffer {
 public:
  TTypeSelList(TWindow* parent, int id, int x, int y, int w, int h, TModule* module = nullptr);
  TTypeSelList(TWindow* parent, int resourceId, TModule* module = nullptr);

  void EvChar(uint key, uint repeatCount, uint flags);
  // Empties the list and the buffer.
  void ClearList() override;

 protected:
  void BufChanged() override;

  DECLARE_RESPONSE_TABLE(TTypeSelList);
};

// The combo box shows the buffer in its edit field. Typing reaches it in the edit field
// of a drop-down combo as well as in a drop-down list.
class OVGUI2_API TTypeSelCombo : public TComboBox, public TTypeSelBuffer {
 public:
  TTypeSelCombo(TWindow* parent, int id, int x, int y, int w, int h, uint32_t style, uint textLimit = 0,
                TModule* module = nullptr);
  TTypeSelCombo(TWindow* parent, int resourceId, uint textLimit = 0, TModule* module = nullptr);

  void SetupWindow() override;
  void EvChar(uint key, uint repeatCount, uint flags);
  void ClearList() override;

 protected:
  // Both show the buffer in the edit field (selecting a row puts the row's text there).
  void SelectRow(int index) override;
  void BufChanged() override;

  DECLARE_RESPONSE_TABLE(TTypeSelCombo);
};
