// PresetList: the items of a list box or combo box set before its window exists (in a
// text object file's Code block, say), kept in the object and answered as the window
// would answer them, then handed to the window when it is made.
//
// Indexes, return values and failures follow the system list box: -1 for an index that
// names no item; a sorted list places an added item by case-insensitive order; finding
// is case-insensitive, a prefix search starts after its start index and wraps. A
// single-selection list has at most one selected item.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "guiobjects2/oviui2_api.h"
#include "winlib/combobox.h"

// A text selection set before the window exists (a text box's or a combo box's edit
// part): kept, read back clamped to the text to come as the system clamps it, and
// handed to the window when it is made.
struct PresetSelection {
  long start = -1;  // -1: none was set
  long length = 0;

  bool IsSet() const { return start >= 0; }
  void Clear() { start = -1, length = 0; }
  void SetStart(long s) { start = std::max(s, 0L), length = 0; }
  // The new length from the start as it reads within the text.
  void SetLength(long len, long textLength) {
    long s, e;
    Clamp(textLength, s, e);
    start = s, length = std::max(len, 0L);
  }
  void Clamp(long textLength, long& s, long& e) const {
    s = start < 0 ? 0 : std::min(start, textLength);
    e = std::max(s, std::min(s + length, textLength));
  }
};

class OVIUI2_API PresetList {
 public:
  // Whether anything was set (items, a selection, the top item or the edit text).
  bool Empty() const;
  void Reset();

  int Count() const { return int(items_.size()); }
  // The new item's index.
  int Add(const std::string& item, bool sorted);
  // At index (-1: at the end); -1 when index lies beyond the end.
  int Insert(const std::string& item, int index);
  // The items left, or -1 for an index that names no item.
  int Remove(int index);
  void Clear();
  // "" for an index that names no item.
  std::string String(int index) const;
  int FindExact(const std::string& item) const;
  int FindPrefix(const std::string& prefix, int start) const;
  // Item data: -1 and nothing set outside the list.
  long Data(int index) const;
  void SetData(int index, long data);
  // Places the items in sorted order, their data and selection with them.
  void Sort();

  // The selection: the single selection's index (-1: none); for many, each item's flag.
  int Selection() const;
  void Select(int index, bool multiple);  // -1 clears a single selection
  bool Selected(int index) const;
  void SetSelected(int index, bool on);
  int SelectedCount() const;
  // The caret of a multi-selection list (-1: none), and the first item shown.
  int caret = -1;
  int top = -1;

  // A combo box's edit text, when one was set that is not an item.
  bool hasText = false;
  std::string text;

  // The items, their data and selection as the window library transfers them.
  TComboBoxData TransferData() const;

 private:
  struct Item {
    std::string text;
    long data = 0;
    bool selected = false;
  };
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  std::vector<Item> items_;
  bool touched_ = false;
};
