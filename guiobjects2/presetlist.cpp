// PresetList: list items set before the window exists, answered as a list box would.
#include "guiobjects2/presetlist.h"

#include <windows.h>

#include <algorithm>

namespace {

// Keeps an ordered list of text items, each with a number and a selected flag, and answers by
// zero-based index, with -1 for nothing found. Add, Insert, Clear and Select also set touched_,
// which Empty reads next to the items, caret, top and text. TransferData copies the items and the
// text out in one structure. Text comparisons ignore case.
bool Less(const std::string& a, const std::string& b) { return ::lstrcmpiA(a.c_str(), b.c_str()) < 0; }

bool StartsWith(const std::string& s, const std::string& prefix) {
  // The size test comes first because the comparison reads prefix.size() characters of s.
  return s.size() >= prefix.size() &&
         ::CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, s.c_str(), int(prefix.size()),
                          prefix.c_str(), int(prefix.size())) == CSTR_EQUAL;
}

}  // namespace

// After Clear this is still false, since touched_ stays set; Reset is what makes it true again.
bool PresetList::Empty() const { return !touched_ && items_.empty() && caret < 0 && top < 0 && !hasText; }

void PresetList::Reset() {
  items_.clear();
  caret = top = -1;
  hasText = false;
  text.clear();
  touched_ = false;
}

int PresetList::Add(const std::string& item, bool sorted) {
  touched_ = true;
  auto at = items_.end();
  // The search needs items already in Less order; an item equal to others goes after them.
  if (sorted)
    at = std::upper_bound(items_.begin(), items_.end(), item,
                          [](const std::string& a, const Item& b) { return Less(a, b.text); });
  Item it;
  it.text = item;
  auto placed = items_.insert(at, it);  // begin() only after: the insert may move the items
  return int(placed - items_.begin());
}

int PresetList::Insert(const std::string& item, int index) {
  // -1 appends and Count() is also accepted; a refused index leaves touched_ as it was.
  if (index < -1 || index > Count()) return -1;
  touched_ = true;
  if (index == -1) index = Count();
  Item it;
  it.text = item;
  items_.insert(items_.begin() + index, it);
  return index;
}

int PresetList::Remove(int index) {
  if (!Valid(index)) return -1;
  items_.erase(items_.begin() + index);
  // With three items and caret 2, removing one gives caret 1; removing the last item gives -1.
  if (caret >= Count()) caret = Count() - 1;
  return Count();
}

void PresetList::Clear() {
  touched_ = true;
  items_.clear();
  caret = top = -1;
}

std::string PresetList::String(int index) const { return Valid(index) ? items_[size_t(index)].text : ""; }

int PresetList::FindExact(const std::string& item) const {
  for (int i = 0; i < Count(); ++i)
    if (::lstrcmpiA(items_[size_t(i)].text.c_str(), item.c_str()) == 0) return i;
  return -1;
}

int PresetList::FindPrefix(const std::string& prefix, int start) const {
  int n = Count();
  if (n == 0) return -1;
  // The search begins after start and wraps, so start itself is tried last: with n = 3 and start =
  // 2, from is 3 and the order is 0, 1, 2.
  int from = start < 0 || start >= n ? 0 : start + 1;
  for (int k = 0; k < n; ++k) {
    int i = (from + k) % n;
    if (StartsWith(items_[size_t(i)].text, prefix)) return i;
  }
  return -1;
}

long PresetList::Data(int index) const { return Valid(index) ? items_[size_t(index)].data : -1; }

void PresetList::SetData(int index, long data) {
  if (Valid(index)) items_[size_t(index)].data = data;
}

void PresetList::Sort() {
  std::stable_sort(items_.begin(), items_.end(),
                   [](const Item& a, const Item& b) { return Less(a.text, b.text); });
}

int PresetList::Selection() const {
  for (int i = 0; i < Count(); ++i)
    if (items_[size_t(i)].selected) return i;
  return -1;
}

void PresetList::Select(int index, bool multiple) {
  touched_ = true;
  // With multiple set only the caret moves, and the selected flags stay.
  if (multiple) {
    caret = Valid(index) ? index : caret;
    return;
  }
  // An invalid index such as -1 therefore clears the selection.
  for (Item& it : items_) it.selected = false;
  if (Valid(index)) items_[size_t(index)].selected = true;
}

bool PresetList::Selected(int index) const { return Valid(index) && items_[size_t(index)].selected; }

void PresetList::SetSelected(int index, bool on) {
  if (Valid(index)) items_[size_t(index)].selected = on;
}

int PresetList::SelectedCount() const {
  return int(std::count_if(items_.begin(), items_.end(), [](const Item& it) { return it.selected; }));
}

TComboBoxData PresetList::TransferData() const {
  TComboBoxData data;
  for (const Item& it : items_) data.AddStringItem(it.text.c_str(), (LPARAM)it.data, it.selected);
  // Selection takes the separate text, not the selected item's; the flags travel with the items.
  data.Selection = text;
  return data;
}
