// TListBox and its transfer data.
#include "winlib/listbox.h"

#include <algorithm>

#include "winlib/dirlisting.h"

// Fills, queries and drives a Windows list box through messages, and moves its contents through a
// TListBoxData. That record keeps row texts and item data in parallel vectors, with the selected
// rows as indices. Transfer with tdSetData empties the control and rebuilds it from the record;
// with tdGetData it brings back the selection alone. GetSelIndex, SetSelIndex, SetSelString and
// GetSelCount first ask IsMultipleSel, because the two kinds of box answer to different messages.
// Failures come back as the control's negative codes, so callers test for a value below zero.
void TListBoxData::AddString(const char* s, bool isSelected) { AddStringItem(s, 0, isSelected); }

void TListBoxData::AddStringItem(const char* s, LPARAM itemData, bool isSelected) {
  // Null text becomes an empty row, so both vectors grow together and share one index.
  Strings.push_back(s ? s : "");
  ItemDatas.push_back(itemData);
  if (isSelected) Select(int(Strings.size()) - 1);
}

// A repeated index is ignored and the order of selection is kept. The index is not range-checked
// here; GetSelString copes with one that has no row.
void TListBoxData::Select(int index) {
  if (std::find(SelIndices.begin(), SelIndices.end(), index) == SelIndices.end()) SelIndices.push_back(index);
}

// Here i counts selections, not rows: with SelIndices {4, 1}, i = 1 gives the text of row 1. A bad
// i or a bad stored row gives an empty string.
std::string TListBoxData::GetSelString(int i) const {
  if (i < 0 || i >= int(SelIndices.size())) return std::string();
  int row = SelIndices[size_t(i)];
  return row >= 0 && row < int(Strings.size()) ? Strings[size_t(row)] : std::string();
}

TListBox::TListBox() = default;

TListBox::TListBox(TWindow* parent, int id, int x, int y, int w, int h, TModule* module) {
  TWindow::Init(parent, nullptr, module);
  InitControl(id, x, y, w, h);
  // LBS_STANDARD includes LBS_SORT, so AddString puts a row at its sorted place, not at the end.
  Attr.Style |= LBS_STANDARD;
  Attr.ExStyle |= WS_EX_CLIENTEDGE;
  SetFlag(wfTransfer);
}

TListBox::TListBox(TWindow* parent, int resourceId, TModule* module) {
  TWindow::Init(parent, nullptr, module);
  InitResource(resourceId);
}

const char* TListBox::GetClassName() { return "LISTBOX"; }

// The buffer holds a TListBoxData* (pointers travel through transfer buffers).
uint TListBox::Transfer(void* buffer, TTransferDirection direction) {
  // Read before the direction is looked at, so buffer must point to a real slot on each call; the
  // pointer in the slot may be null.
  TListBoxData* data = *static_cast<TListBoxData**>(buffer);
  if (data && direction == tdSetData) {
    ClearList();
    for (size_t i = 0; i < data->Strings.size(); ++i) {
      // The control decides the row. In a sorted box, adding "b" and then "a" returns 0 for "a",
      // so the item data must go to row, not to i.
      int row = AddString(data->Strings[i].c_str());
      if (i < data->ItemDatas.size()) SetItemData(row, data->ItemDatas[i]);
    }
    // Selection waits until the rows are in, since the control refuses an index that has no row
    // yet.
    if (IsMultipleSel()) {
      for (int i : data->SelIndices) SetSel(i, true);
    } else if (!data->SelIndices.empty()) {
      SetSelIndex(data->SelIndices.front());
    }
  } else if (data && direction == tdGetData) {
    // Old selections go first because Select only appends; Strings and ItemDatas stay as they
    // were.
    data->ResetSelections();
    if (IsMultipleSel())
      data->SelIndices = GetSelIndexes();
    else if (GetSelIndex() >= 0)
      data->Select(GetSelIndex());
  }
  // The slot holds one pointer, so this is the size even when that pointer is null.
  return sizeof(TListBoxData*);
}

int TListBox::GetCount() const { return int(SendMessage(LB_GETCOUNT)); }
int TListBox::FindString(const char* find, int start) const {
  return int(SendMessage(LB_FINDSTRING, WPARAM(start), LPARAM(find)));
}
int TListBox::FindExactString(const char* find, int start) const {
  return int(SendMessage(LB_FINDSTRINGEXACT, WPARAM(start), LPARAM(find)));
}
int TListBox::GetStringLen(int index) const { return int(SendMessage(LB_GETTEXTLEN, WPARAM(index))); }
// The caller's buffer must hold GetStringLen(index) + 1 characters, as the control also writes the
// closing NUL.
int TListBox::GetString(char* str, int index) const {
  return int(SendMessage(LB_GETTEXT, WPARAM(index), LPARAM(str)));
}
std::string TListBox::GetString(int index) const {
  int len = GetStringLen(index);
  if (len < 0) return std::string();
  // For "abc" the length is 3, so 4 bytes are reserved for text and NUL, then the string is cut to
  // the 3 characters reported as copied.
  std::string s(size_t(len) + 1, '\0');
  int n = GetString(&s[0], index);
  s.resize(size_t(n > 0 ? n : 0));
  return s;
}
void TListBox::ClearList() { SendMessage(LB_RESETCONTENT); }
int TListBox::AddString(const char* str) { return int(SendMessage(LB_ADDSTRING, 0, LPARAM(str))); }
int TListBox::InsertString(const char* str, int index) {
  return int(SendMessage(LB_INSERTSTRING, WPARAM(index), LPARAM(str)));
}
int TListBox::DeleteString(int index) { return int(SendMessage(LB_DELETESTRING, WPARAM(index))); }

// A multiple-selection box gives an index only when exactly one row is selected; none or several
// give -1. This method and GetSelCount call each other, but on opposite branches, so the calls
// end.
int TListBox::GetSelIndex() const {
  if (!IsMultipleSel()) return int(SendMessage(LB_GETCURSEL));
  return GetSelCount() == 1 ? GetSelIndexes().front() : -1;
}

int TListBox::SetSelIndex(int index) {
  if (!IsMultipleSel()) return int(SendMessage(LB_SETCURSEL, WPARAM(index)));
  // A negative index sends FALSE with -1, which clears the selection of the whole box.
  return int(SendMessage(LB_SETSEL, index >= 0, LPARAM(index)));
}

// LB_SELECTSTRING is for single selection. In the other kind the row is found first and then added
// to the selection, leaving rows already selected as they are.
int TListBox::SetSelString(const char* str, int start) {
  if (!IsMultipleSel()) return int(SendMessage(LB_SELECTSTRING, WPARAM(start), LPARAM(str)));
  int row = FindString(str, start);
  if (row >= 0) SetSel(row, true);
  return row;
}

int TListBox::GetSelCount() const {
  if (!IsMultipleSel()) return GetSelIndex() >= 0 ? 1 : 0;
  return int(SendMessage(LB_GETSELCOUNT));
}

// LB_ERR is -1, so stored data of -1 looks the same as a bad index.
LPARAM TListBox::GetItemData(int index) const { return LPARAM(SendMessage(LB_GETITEMDATA, WPARAM(index))); }
int TListBox::SetItemData(int index, LPARAM data) {
  return int(SendMessage(LB_SETITEMDATA, WPARAM(index), data));
}
// The entries are added as AddString adds a row, through the row operations (a combo
// box's are its own): an unsorted box shows them in the listing's order, a sorted one
// in its own order, the order AddItem keeps in it.
int TListBox::DirectoryList(uint attrs, const char* fileSpec) {
  // Stays LB_ERR when the listing has no entries.
  int last = LB_ERR;
  for (const std::string& entry : DirectoryEntries(attrs, fileSpec)) {
    const int at = AddString(entry.c_str());
    // Rows added before the failure stay in the box.
    if (at < 0) return at;  // no room
    last = at;
  }
  return last;
}

// A single-selection box answers LB_GETSELCOUNT with LB_ERR, which gives an empty vector here.
std::vector<int> TListBox::GetSelIndexes() const {
  int n = int(SendMessage(LB_GETSELCOUNT));
  std::vector<int> rows(size_t(n > 0 ? n : 0));
  if (n > 0) SendMessage(LB_GETSELITEMS, WPARAM(n), LPARAM(rows.data()));
  return rows;
}

int TListBox::SetSel(int index, bool select) { return int(SendMessage(LB_SETSEL, select, LPARAM(index))); }
int TListBox::GetTopIndex() const { return int(SendMessage(LB_GETTOPINDEX)); }
int TListBox::SetTopIndex(int index) { return int(SendMessage(LB_SETTOPINDEX, WPARAM(index))); }
int TListBox::GetCaretIndex() const { return int(SendMessage(LB_GETCARETINDEX)); }
int TListBox::SetCaretIndex(int index, bool partialOk) {
  return int(SendMessage(LB_SETCARETINDEX, WPARAM(index), partialOk));
}
TRect TListBox::GetItemRect(int index) const {
  TRect r;
  // The control writes a RECT through this pointer, so TRect must keep that layout.
  SendMessage(LB_GETITEMRECT, WPARAM(index), LPARAM(&r));
  return r;
}
int TListBox::GetItemHeight(int index) const { return int(SendMessage(LB_GETITEMHEIGHT, WPARAM(index))); }
