// TIndentedList: the row records, ordered insertion, the rows kept across a new window,
// the icon strip and the hierarchical list's questions answered from the records.
#include "guiobjects2/indentedlist.h"

#include <string.h>

#include "owlext/makemask.h"
#include "winlib/dib.h"

namespace {

// The order of the ordered insertion: without case first, a tie decided with it.
int CompareTexts(const std::string& a, const std::string& b) {
  int c = ::_stricmp(a.c_str(), b.c_str());
  return c != 0 ? c : ::strcmp(a.c_str(), b.c_str());
}

}  // namespace

TIndentedList::TIndentedList(TWindow* parent, int id, TModule* module)
    : TIconHier(parent, id, 0, 0, 0, 0, 0, 0, 0, 0, kDefaultIndent, module) {}

TIndentedList::~TIndentedList() {
  ReleaseIconBitmaps();
  for (TIndentedRow* r : records_) delete r;
}

// ---- records ----

TIndentedRow* TIndentedList::RecordOf(LPARAM value) const {
  TIndentedRow* r = reinterpret_cast<TIndentedRow*>(value);
  return r && records_.count(r) ? r : nullptr;
}

void TIndentedList::FreeRecord(TIndentedRow* record) {
  if (record && records_.erase(record)) delete record;
}

TIndentedRow* TIndentedList::NewRecord(const char* text, int icon, int level) {
  auto made = std::make_unique<TIndentedRow>();
  made->text = text ? text : "";
  made->icon = int16_t(icon);
  made->level = int16_t(level < 0 ? 0 : level);
  records_.insert(made.get());
  return made.release();
}

TIndentedRow* TIndentedList::Row(int index) const {
  if (!HWindow || index < 0 || index >= GetCount()) return nullptr;
  return RecordOf(GetItemData(index));
}

int TIndentedList::FindRow(const TIndentedRow* record) const {
  if (!HWindow || !record) return -1;
  const int n = GetCount();
  for (int i = 0; i < n; ++i)
    if (GetItemData(i) == reinterpret_cast<LPARAM>(record)) return i;
  return -1;
}

bool TIndentedList::RowIsOpen(int index) const {
  const TIndentedRow* r = Row(index);
  const TIndentedRow* next = r ? Row(index + 1) : nullptr;
  return next && next->level > r->level;
}

int TIndentedList::InsertRow(TIndentedRow* record, int index) {
  if (!HWindow) {
    FreeRecord(record);
    return -1;
  }
  // Without LBS_HASSTRINGS the "string" of an owner-drawn item is its item value.
  int at = int(SendMessage(LB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(record)));
  if (at < 0) FreeRecord(record);
  return at;
}

int TIndentedList::InsertInOrder(TIndentedRow* record, int start) {
  if (start < 0) start = 0;
  const int n = HWindow ? GetCount() : 0;
  int at = start;
  for (; at < n; ++at) {
    const TIndentedRow* r = Row(at);
    if (!r || r->level > record->level) continue;
    if (r->level < record->level) break;
    if (CompareTexts(record->text, r->text) <= 0) break;
  }
  return InsertRow(record, at < n ? at : -1);
}

void TIndentedList::DeleteRow(int index) {
  if (!HWindow || index < 0 || index >= GetCount()) return;
  TIndentedRow* r = Row(index);
  // The value goes first, so that the deletion's notice names no record.
  if (r) SetItemData(index, 0);
  DeleteString(index);
  FreeRecord(r);
}

void TIndentedList::ForgetRows() {
  if (!HWindow) return;
  const int n = GetCount();
  for (int i = 0; i < n; ++i)
    if (TIndentedRow* r = Row(i)) {
      SetItemData(i, 0);
      FreeRecord(r);
    }
}

void TIndentedList::ClearRows() {
  if (!HWindow) return;
  ForgetRows();
  ClearList();
}

void TIndentedList::DeleteItem(DELETEITEMSTRUCT& del) { FreeRecord(RecordOf(LPARAM(del.itemData))); }

// ---- rows across a new window ----

void TIndentedList::TakeRows(SavedRows& saved) {
  if (!HWindow) return;
  const int n = GetCount();
  const bool multiple = IsMultipleSel();
  const int current = multiple ? -1 : GetSelIndex();
  for (int i = 0; i < n; ++i) {
    TIndentedRow* r = Row(i);
    saved.records.push_back(r);
    if (multiple ? SendMessage(LB_GETSEL, WPARAM(i)) > 0 : i == current) saved.selected.push_back(i);
    if (r) SetItemData(i, 0);  // the window's end frees nothing of them
  }
  saved.caret = multiple ? GetCaretIndex() : current;
  saved.top = GetTopIndex();
}

void TIndentedList::PutRows(const SavedRows& saved) {
  if (!HWindow) return;
  for (TIndentedRow* r : saved.records) {
    // A bare row stays a bare row; a record the list no longer knows is not put back.
    TIndentedRow* kept = r && records_.count(r) ? r : nullptr;
    if (SendMessage(LB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(kept)) < 0) FreeRecord(kept);
  }
  const bool multiple = IsMultipleSel();
  for (int i : saved.selected) {
    if (multiple)
      SetSel(i, true);
    else
      SetSelIndex(i);
  }
  if (multiple && saved.caret >= 0) SetCaretIndex(saved.caret, true);
  if (saved.top >= 0) SetTopIndex(saved.top);
}

// ---- icons ----

void TIndentedList::SetIconCellSize(unsigned short width, unsigned short height) {
  SetCellSize(width, height);
  SetIconWidth(width);
  if (HWindow) Invalidate();
}

void TIndentedList::ReleaseIconBitmaps() {
  ReleaseIcons();
  if (iconDC_) iconDC_->RestoreBitmap();
  strip_.reset();
  mask_.reset();
  iconDC_.reset();
  stripWidth_ = stripHeight_ = 0;
}

void TIndentedList::LoadIcons(const TDib* picture) {
  ReleaseIconBitmaps();
  if (picture) {
    TBitmap *mask = nullptr, *strip = nullptr;
    OwlExtMakeMask(*picture, mask, strip);  // a refusal leaves both null and raises
    mask_.reset(mask);
    strip_.reset(strip);
    iconDC_ = std::make_unique<TMemoryDC>();
    iconDC_->SelectObject(*strip_);
    stripWidth_ = picture->Width();
    stripHeight_ = picture->Height();
    SetIcons(*iconDC_, *mask_);
  }
  if (HWindow) Invalidate();
}

void TIndentedList::ItemDrawIcon(const TItem& item, TDC& dc, const TRect& rect, bool selected) {
  const int w = GetCellWidth(), h = GetCellHeight(), icon = ItemIconIndex(item, selected);
  // Only a cell wholly inside the strip is drawn: nothing is read past it.
  if (w <= 0 || h <= 0 || icon < 0 || h > stripHeight_ || (long long)(icon + 1) * w > stripWidth_) return;
  TIconHier::ItemDrawIcon(item, dc, rect, selected);
}

// ---- the hierarchical list's questions ----

bool TIndentedList::ItemHasChildren(const TItem& item) const {
  const TIndentedRow* r = RecordOf(item.data);
  return r && r->canExpand();
}

bool TIndentedList::ItemIsOpen(const TItem& item) const { return RowIsOpen(item.index); }

int TIndentedList::ItemLevel(const TItem& item) const {
  const TIndentedRow* r = RecordOf(item.data);
  return r ? r->level : 0;
}

RWCString TIndentedList::ItemText(const TItem& item, tFontSelector& selector, long& colour) const {
  const TIndentedRow* r = RecordOf(item.data);
  if (!r) return RWCString();
  selector = r->textStyle & TIndentedRow::kTextStyleMask;
  colour = r->colour;
  return RWCString(r->text.c_str());
}

int TIndentedList::ItemIconIndex(const TItem& item, bool) const {
  const TIndentedRow* r = RecordOf(item.data);
  return r ? r->icon : -1;
}
