// The list interface of the window class library served by the combo box's messages, for
// a class that reaches TListBox through a list class of its own (which the listing code
// calls) and derives from TComboBox as well: each operation goes to TComboBox's.
//
//   class X : public SomeListClass, public TComboBox {
//    public:
//     OV_COMBO_LIST_OPERATIONS
//   };
#pragma once

#include "winlib/combobox.h"

// clang-format off
#define OV_COMBO_LIST_OPERATIONS                                                                            \
  int GetCount() const override { return TComboBox::GetCount(); }                                           \
  int FindString(const char* find, int start = -1) const override { return TComboBox::FindString(find, start); } \
  int FindExactString(const char* find, int start = -1) const override {                                    \
    return TComboBox::FindExactString(find, start);                                                         \
  }                                                                                                         \
  int GetStringLen(int index) const override { return TComboBox::GetStringLen(index); }                     \
  int GetString(char* str, int index) const override { return TComboBox::GetString(str, index); }           \
  using TComboBox::GetString;                                                                               \
  void ClearList() override { TComboBox::ClearList(); }                                                     \
  int AddString(const char* str) override { return TComboBox::AddString(str); }                             \
  int InsertString(const char* str, int index) override { return TComboBox::InsertString(str, index); }     \
  int DeleteString(int index) override { return TComboBox::DeleteString(index); }                           \
  int GetSelIndex() const override { return TComboBox::GetSelIndex(); }                                     \
  int SetSelIndex(int index) override { return TComboBox::SetSelIndex(index); }                             \
  int SetSelString(const char* str, int start = -1) override { return TComboBox::SetSelString(str, start); } \
  int GetSelCount() const override { return TComboBox::GetSelCount(); }                                     \
  LPARAM GetItemData(int index) const override { return TComboBox::GetItemData(index); }                    \
  int SetItemData(int index, LPARAM data) override { return TComboBox::SetItemData(index, data); }          \
  int DirectoryList(uint attrs, const char* spec) override { return TComboBox::DirectoryList(attrs, spec); }
// clang-format on
