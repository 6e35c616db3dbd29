// THierList: fonts, keys, clicks, opening and closing rows, and keeping new rows in view.
// Drawing the rows is in hierlist_draw.cpp.
#include "owlext/hierlist.h"

#include "winlib/except.h"

// Turns a flat owner-drawn list box into a tree whose rows carry a level and can be opened and
// closed. Keys, icon presses and double clicks are translated into calls of ItemOpen and
// ItemClose, which change the rows; the code here only decides which rows to open and then scrolls
// so that the new ones show. A row's descendants are taken to stand directly below it at deeper
// levels, and the walks over the list rely on that order. One row height, raised by fonts and
// icons and never lowered, serves measuring, hit testing and scrolling alike.
DEFINE_RESPONSE_TABLE1(THierList, TListBox)
EV_WM_PAINT, EV_WM_LBUTTONDOWN, EV_LBN_DBLCLK(NotifyDblClick), END_RESPONSE_TABLE;

namespace {

// The list box's style: owner-drawn rows of one height, keys to the parent.
const uint32_t kHierStyle = LBS_OWNERDRAWFIXED | LBS_WANTKEYBOARDINPUT;

// Redrawing is off while rows come and go, and on again however the change ends.
class RedrawOff {
 public:
  explicit RedrawOff(TWindow& list) : list_(list) { list_.SendMessage(WM_SETREDRAW, FALSE); }
  // Being in a destructor, this runs also when opening a row throws; otherwise the list would stay
  // frozen on screen.
  ~RedrawOff() { list_.SendMessage(WM_SETREDRAW, TRUE); }
  RedrawOff(const RedrawOff&) = delete;
  RedrawOff& operator=(const RedrawOff&) = delete;

 private:
  TWindow& list_;
};

}  // namespace

THierList::THierList(TWindow* parent, int id, int x, int y, int w, int h, int marginWidth, int indentWidth,
                     int iconWidth, TModule* module)
    : TListBox(parent, id, x, y, w, h, module) {
  InitList(marginWidth, indentWidth, iconWidth);
  // Only a list created from coordinates gets the style here; one built from a dialog resource
  // keeps the style its template gives.
  Attr.Style |= kHierStyle;
}

THierList::THierList(TWindow* parent, int resourceId, int marginWidth, int indentWidth, int iconWidth,
                     TModule* module)
    : TListBox(parent, resourceId, module) {
  InitList(marginWidth, indentWidth, iconWidth);
}

void THierList::InitList(int marginWidth, int indentWidth, int iconWidth) {
  marginWidth_ = marginWidth;
  indentWidth_ = indentWidth;
  iconWidth_ = iconWidth;
}

THierList::~THierList() = default;

// ---- fonts and sizes ----

void THierList::UseFont(TFont* font) {
  // The bold and italic variants were derived from the old font, so they go with it.
  for (auto& f : fonts_) f.reset();
  // The list takes ownership of the font.
  fonts_[0].reset(font);
  fontHeight_ = 0;
  if (!font) return;
  TScreenDC dc;
  // Text metrics describe the font selected in the DC, so the font is selected just for the
  // measuring and then put back.
  HGDIOBJ old = ::SelectObject(dc, HFONT(*font));
  TEXTMETRICA tm = {};
  if (old && dc.GetTextMetrics(tm)) fontHeight_ = tm.tmHeight;
  if (old) ::SelectObject(dc, old);
  RaiseItemHeight(fontHeight_);
}

// Makes the bold, italic or bold italic variant from the base font on first request and caches it
// under the selector. When a variant cannot be made the base font stands in; null comes back only
// when there is no base font.
TFont* THierList::SelectFont(tFontSelector selector) {
  if (!fonts_[0]) return nullptr;
  // Drops any other bits, so that the selector stays a valid index into fonts_.
  selector &= hfBoldItalic;
  if (!fonts_[selector]) {
    LOGFONTA lf;
    if (!fonts_[0]->GetObject(lf)) return fonts_[0].get();
    if (selector & hfBold) lf.lfWeight = FW_BOLD;
    if (selector & hfItalic) lf.lfItalic = TRUE;
    try {
      fonts_[selector] = std::make_unique<TFont>(lf);
    } catch (const TXGdi&) {
      return fonts_[0].get();
    }
  }
  return fonts_[selector].get();
}

// The height only grows, so font and icons can be set in either order: with icons needing 18, a
// font 13 high changes nothing. Before the window exists the value is just stored, and MeasureItem
// hands it over later.
void THierList::RaiseItemHeight(int height) {
  if (height <= itemHeight_) return;
  itemHeight_ = height;
  if (HWindow) {
    SendMessage(LB_SETITEMHEIGHT, 0, MAKELPARAM(itemHeight_, 0));
    Invalidate();
  }
}

void THierList::SetListStyle(uint32_t flags) {
  listStyle_ = flags;
  if (HWindow) Invalidate();
}

void THierList::MeasureItem(MEASUREITEMSTRUCT& measure) {
  // Without a height of its own yet the list keeps the system's.
  if (itemHeight_ > 0) measure.itemHeight = UINT(itemHeight_);
}

// ---- opening and closing ----

void THierList::OpenOrCloseItem(const TItem& item) {
  RedrawOff off(*this);
  int oldCount = GetCount();
  if (ItemIsOpen(item))
    ItemClose(item);
  else
    ItemOpen(item);
  UpdateTopIndex(item, oldCount, GetCount());
}

void THierList::ItemOpenAll(const TItem& item) {
  if (!ItemIsOpen(item)) ItemOpen(item);
  const int level = ItemLevel(item);
  // GetCount is read on each pass because ItemOpen adds rows. Those land below row i and are
  // visited next, so the whole subtree opens in one walk.
  for (int i = item.index + 1; i < GetCount(); ++i) {
    TItem row = ItemAt(i);
    // The first row at the item's own level or above ends its subtree.
    if (ItemLevel(row) <= level) break;
    if (ItemHasChildren(row) && !ItemIsOpen(row)) ItemOpen(row);
  }
}

void THierList::OpenAllItems() {
  for (int i = 0; i < GetCount(); ++i) {
    TItem row = ItemAt(i);
    if (ItemLevel(row) == 0 && ItemHasChildren(row)) ItemOpenAll(row);
  }
  SelectRow(0);
  SetTopIndex(0);
}

void THierList::CloseAllItems() {
  for (int i = 0; i < GetCount(); ++i) {
    TItem row = ItemAt(i);
    if (ItemLevel(row) == 0 && ItemIsOpen(row)) ItemClose(row);
  }
  SelectRow(0);
  SetTopIndex(0);
  Invalidate();
}

void THierList::SelectRow(int index) {
  // Also covers SelectRow(0) on an empty list.
  if (index < 0 || index >= GetCount()) return;
  if (IsMultipleSel()) {
    SetSel(index, true);
    SetCaretIndex(index);
  } else {
    SetSelIndex(index);
  }
}

// Scrolls after rows were added below item. With 10 rows visible, top 0, item 7 and 5 added, the
// last new row is 12, the overshoot is 7 + 5 - 0 - 10 + 1 = 3, and rows 3 to 12 show. When the new
// rows cannot all fit beside the item, the item itself becomes the top row. After a closing the
// count has not grown and nothing moves.
void THierList::UpdateTopIndex(const TItem& item, int oldCount, int newCount) {
  if (newCount <= oldCount || itemHeight_ <= 0 || !HWindow) return;
  const int visible = GetClientRect().Height() / itemHeight_;
  const int added = newCount - oldCount;
  const int top = GetTopIndex();
  int newTop = top;
  if (added < visible) {
    int overshoot = item.index + added - top - visible + 1;
    if (overshoot > 0) newTop = top + overshoot;
  } else {
    newTop = item.index;
  }
  if (newTop != top) SetTopIndex(newTop);
}

void THierList::ItemAction(const TItem& item) {
  // The range check also turns away the -1 row that NotifyDblClick passes when nothing is
  // selected.
  if (item.index >= 0 && item.index < GetCount() && ItemHasChildren(item)) OpenOrCloseItem(item);
}

// ---- keys ----

int THierList::CharToItem(uint ch, uint caretIndex) {
  TKeyAct act = kaNone;
  switch (ch) {
    case '*':
      act = kaOpenAll;
      break;
    case '+':
      act = kaOpen;
      break;
    case '-':
      act = kaClose;
      break;
    case '/':
      act = kaCloseAll;
      break;
    case '^':
      act = kaOpenEvery;
      break;
  }
  return ActOnKey(act, caretIndex);
}

// Only keys proper: a character code that is also a key code ('-' is the Insert key's)
// reaches the list through CharToItem.
int THierList::VKeyToItem(uint key, uint caretIndex) {
  TKeyAct act = kaNone;
  switch (key) {
    case VK_RETURN:
      act = kaAction;
      break;
    case VK_MULTIPLY:
      act = kaOpenAll;
      break;
    case VK_ADD:
      act = kaOpen;
      break;
    case VK_SUBTRACT:
      act = kaClose;
      break;
    case VK_DIVIDE:
      act = kaCloseAll;
      break;
  }
  return ActOnKey(act, caretIndex);
}

bool THierList::ActOnKey(TKeyAct act, uint caretIndex) {
  if (act == kaNone) return false;
  const int oldCount = GetCount();
  // The caret of an empty list (0 or -1) names no row: the key is not the list's.
  if (oldCount <= 0 || caretIndex >= uint(oldCount)) return false;
  TItem item = ItemAt(int(caretIndex));
  RedrawOff off(*this);
  switch (act) {
    case kaAction:
      ItemAction(item);
      break;
    case kaOpenAll:
      if (ItemHasChildren(item)) ItemOpenAll(item);
      break;
    case kaOpen:
      // Unlike kaAction this is no toggle: on an open row it does nothing.
      if (ItemHasChildren(item) && !ItemIsOpen(item)) ItemOpen(item);
      break;
    case kaClose:
      if (ItemHasChildren(item) && ItemIsOpen(item)) ItemClose(item);
      break;
    case kaCloseAll:
      CloseAllItems();
      break;
    case kaOpenEvery:
      OpenAllItems();
      break;
    case kaNone:
      break;
  }
  UpdateTopIndex(item, oldCount, GetCount());
  return true;
}

// ---- mouse ----

void THierList::EvLButtonDown(uint modKeys, TPoint& point) {
  // Without a row height yet (no font, no icons) the press is the list box's own.
  if (itemHeight_ > 0 && point.y >= 0) {
    // Height 18, top row 5 and y 40 give 40 / 18 + 5 = row 7. In a short list this can lie past
    // the last row, hence the count check before RowRects.
    const int row = point.y / itemHeight_ + GetTopIndex();
    if (row < GetCount() && RowRects(row).icon.Contains(point)) {
      // The press is not passed on to the list box first, so focus and selection are set by hand.
      SetFocus();
      SelectRow(row);
      ItemIconLButtonDown(ItemAt(row), modKeys, point);
      return;
    }
  }
  DefaultProcessing();
}

void THierList::ItemIconLButtonDown(const TItem& item, uint, TPoint&) {
  if (ItemHasChildren(item))
    OpenOrCloseItem(item);
  else
    DefaultProcessing();
}

void THierList::NotifyDblClick() {
  // A multiple-selection list has no single selected row, so the caret row stands for the one
  // clicked.
  const int row = IsMultipleSel() ? GetCaretIndex() : GetSelIndex();
  ItemAction(TItem{row, row >= 0 ? GetItemData(row) : LPARAM(-1)});
}

// ---- painting an empty list ----

void THierList::EvPaint() {
  if (GetCount() > 0) {
    DefaultProcessing();
    return;
  }
  // Made before the early return because BeginPaint validates the update region; without it
  // Windows would keep sending WM_PAINT.
  TPaintDC dc(HWindow);
  const uint32_t bk = BkgndColor.GetValue();
  if (bk == 0xFFFFFFFF || BkgndColor.IsNone()) return;
  TBrush brush(BkgndColor);
  dc.FillRect(TRect(dc.Ps.rcPaint), brush);
}
