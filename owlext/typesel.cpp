// Type-ahead selection: the prefix buffer's rules and the two boxes that use them.
#include "owlext/typesel.h"

namespace {

// Characters that extend the buffer: visible ones and the blanks.
bool ExtendsBuffer(uint key) {
  return key == ' ' || key == '\t' || (key > ' ' && key != 0x7F && key <= 0xFF);
}

bool IsBlank(uint key) { return key == ' ' || key == '\t'; }

// The edit field of a drop-down combo: its characters go to the combo's buffer.
class TTypeSelEdit : public TWindow {
 public:
  TTypeSelEdit(HWND edit, TTypeSelCombo& combo) : TWindow(edit), combo_(combo) {}
  void EvChar(uint key, uint repeatCount, uint flags) { combo_.EvChar(key, repeatCount, flags); }

 private:
  TTypeSelCombo& combo_;
  DECLARE_RESPONSE_TABLE(TTypeSelEdit);
};

DEFINE_RESPONSE_TABLE1(TTypeSelEdit, TWindow)
EV_WM_CHAR, END_RESPONSE_TABLE;

}  // namespace

// ---- the buffer ----

void TTypeSelBuffer::TypeChar(uint key) {
  if (ExtendsBuffer(key)) {
    buffer_ += char(key);
    if (box_.FindString(buffer_.data(), -1) >= 0) {
      BufChanged();
      return;
    }
    buffer_.remove(buffer_.length() - 1);
    // A blank that no row continues steps to the next row with the same prefix.
    if (IsBlank(key)) {
      int next = box_.FindString(buffer_.data(), box_.GetSelIndex());
      if (next >= 0) SelectRow(next);
    }
  } else if (key == '\b' && !buffer_.isNull()) {
    buffer_.remove(buffer_.length() - 1);
    BufChanged();
  }
}

void TTypeSelBuffer::SelectForBuffer() {
  if (buffer_.isNull()) {
    SelectRow(0);
    return;
  }
  int row = box_.FindString(buffer_.data(), -1);
  if (row >= 0) SelectRow(row);
}

void TTypeSelBuffer::SelectRow(int index) {
  if (index < 0 || index >= box_.GetCount()) return;
  if (!isCombo_ && box_.IsMultipleSel()) {
    box_.SetSel(-1, false);
    box_.SetSel(index, true);
    box_.SetCaretIndex(index);
  } else {
    box_.SetSelIndex(index);
  }
}

// ---- the list box ----

DEFINE_RESPONSE_TABLE1(TTypeSelList, TListBox)
EV_WM_CHAR, END_RESPONSE_TABLE;

TTypeSelList::TTypeSelList(TWindow* parent, int id, int x, int y, int w, int h, TModule* module)
    : TListBox(parent, id, x, y, w, h, module), TTypeSelBuffer(static_cast<TListBox&>(*this), false) {}

TTypeSelList::TTypeSelList(TWindow* parent, int resourceId, TModule* module)
    : TListBox(parent, resourceId, module), TTypeSelBuffer(static_cast<TListBox&>(*this), false) {}

void TTypeSelList::EvChar(uint key, uint, uint) { TypeChar(key); }

void TTypeSelList::BufChanged() { SelectForBuffer(); }

void TTypeSelList::ClearList() {
  TListBox::ClearList();
  buffer_ = RWCString();
  BufChanged();
}

// ---- the combo box ----

DEFINE_RESPONSE_TABLE1(TTypeSelCombo, TComboBox)
EV_WM_CHAR, END_RESPONSE_TABLE;

TTypeSelCombo::TTypeSelCombo(TWindow* parent, int id, int x, int y, int w, int h, uint32_t style,
                             uint textLimit, TModule* module)
    : TComboBox(parent, id, x, y, w, h, style, textLimit, module),
      TTypeSelBuffer(static_cast<TListBox&>(*this), true) {}

TTypeSelCombo::TTypeSelCombo(TWindow* parent, int resourceId, uint textLimit, TModule* module)
    : TComboBox(parent, resourceId, textLimit, module), TTypeSelBuffer(static_cast<TListBox&>(*this), true) {}

void TTypeSelCombo::SetupWindow() {
  TComboBox::SetupWindow();
  COMBOBOXINFO info = {};
  info.cbSize = sizeof info;
  if (::GetComboBoxInfo(HWindow, &info) && info.hwndItem && info.hwndItem != HWindow &&
      !GetWindowPtr(info.hwndItem))
    new TTypeSelEdit(info.hwndItem, *this);  // a child of this object, deleted with it
}

void TTypeSelCombo::EvChar(uint key, uint, uint) { TypeChar(key); }

// Selecting puts the row's whole text into the edit field: the buffer goes there after.
void TTypeSelCombo::SelectRow(int index) {
  TTypeSelBuffer::SelectRow(index);
  SetWindowText(buffer_.data());
}

void TTypeSelCombo::BufChanged() {
  SetWindowText(buffer_.data());
  SelectForBuffer();
}

void TTypeSelCombo::ClearList() {
  TComboBox::ClearList();
  buffer_ = RWCString();
  BufChanged();
}
