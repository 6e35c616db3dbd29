// THierList's rows: their parts, drawing them whole, on selection and focus changes, and
// TIconHier's icons drawn through their mask.
#include <algorithm>

#include "owlext/hierlist.h"

namespace {

const COLORREF kSeparatorGrey = RGB(0x80, 0x80, 0x80);

TRect RowOf(const DRAWITEMSTRUCT& draw) { return TRect(draw.rcItem); }

}  // namespace

// Cuts a row from left to right into margin, indent, icon and text, the text taking the rest. With
// row 0 to 200, margin 4, indent 32 and icon 18, the icon spans 36 to 54 and the text 54 to 200.
// With separator lines the parts stop one pixel short, leaving the bottom line free.
THierList::TRowRects THierList::CalcRects(const TRect& row, int indent) const {
  const int bottom = (listStyle_ & hlsSeparatorLines) ? row.bottom - 1 : row.bottom;
  TRowRects r;
  int x = row.left;
  r.margin = TRect(x, row.top, x + marginWidth_, bottom);
  x += marginWidth_;
  r.indent = TRect(x, row.top, x + indent, bottom);
  x += indent;
  r.icon = TRect(x, row.top, x + iconWidth_, bottom);
  x += iconWidth_;
  r.text = TRect(x, row.top, row.right, bottom);
  return r;
}

// Uses the same CalcRects as the drawing, so the icon area tested on a mouse press is the one on
// screen.
THierList::TRowRects THierList::RowRects(int index) const {
  return CalcRects(GetItemRect(index), ItemLevel(ItemAt(index)) * indentWidth_);
}

COLORREF THierList::RowBackground() const {
  if (BkgndColor.GetValue() == 0xFFFFFFFF || BkgndColor.IsNone()) return ::GetSysColor(COLOR_WINDOW);
  return BkgndColor.Resolved();
}

// Starts at the icon, or at the row's left edge with whole-row selection. In that mode
// ItemDrawText reports the full text cell as its width, so the right edge reaches the row's end.
TRect THierList::FocusRect(const TRowRects& rects, const TRect& row, int textWidth) const {
  const int left = (listStyle_ & hlsWholeRowSelect) ? row.left : rects.icon.left;
  return TRect(left, rects.text.top, rects.text.left + textWidth, rects.text.bottom);
}

// DrawFocusRect inverts, so a second call with the same rectangle removes the first. Callers must
// therefore pass the same text width for taking off as for putting on.
void THierList::DrawFocus(TDC& dc, const TRowRects& rects, const TRect& row, int textWidth) {
  TRect focus = FocusRect(rects, row, textWidth);
  if (focus.right > focus.left && focus.bottom > focus.top) dc.DrawFocusRect(focus);
}

void THierList::ODADrawEntire(DRAWITEMSTRUCT& draw) {
  // Windows sends item -1 for an empty list that has the focus; there is no row to look up.
  if (draw.itemID == UINT(-1)) return;
  TDC dc(draw.hDC);
  const TItem item{int(draw.itemID), LPARAM(draw.itemData)};
  const TRect row = RowOf(draw);
  const bool selected = (draw.itemState & ODS_SELECTED) != 0;
  // The fill comes first, as the parts are drawn over it.
  if (listStyle_ & hlsWholeRowSelect) {
    TBrush fill(TColor(selected ? ::GetSysColor(COLOR_HIGHLIGHT) : RowBackground()));
    dc.FillRect(row, fill);
  }
  const int level = ItemLevel(item);
  const TRowRects rects = CalcRects(row, level * indentWidth_);
  if (marginWidth_ != 0) ItemDrawMargin(item, dc, rects.margin);
  if (rects.indent.Width() != 0) ItemDrawIndent(item, dc, rects.indent, level);
  if (iconWidth_ != 0) ItemDrawIcon(item, dc, rects.icon, selected);
  const int textWidth = ItemDrawText(item, dc, rects.text, selected ? 1 : 0);
  // Drawn after the row fill, which covers this bottom pixel line too.
  if (listStyle_ & hlsSeparatorLines) {
    TPen grey{TColor(kSeparatorGrey)};
    dc.SelectObject(grey);
    dc.MoveTo(row.left, row.bottom - 1);
    dc.LineTo(row.right, row.bottom - 1);
    // The pen must leave the DC before grey is destroyed at the end of this block.
    dc.RestorePen();
  }
  if (draw.itemState & ODS_FOCUS) DrawFocus(dc, rects, row, textWidth);
}

// Serves both gaining and losing the focus, since drawing the rectangle inverts it. The text is
// only measured (selected is -1) and not drawn again.
void THierList::ODAFocus(DRAWITEMSTRUCT& draw) {
  if (draw.itemID == UINT(-1)) return;
  TDC dc(draw.hDC);
  const TItem item{int(draw.itemID), LPARAM(draw.itemData)};
  const TRect row = RowOf(draw);
  const TRowRects rects = CalcRects(row, ItemLevel(item) * indentWidth_);
  DrawFocus(dc, rects, row, ItemDrawText(item, dc, rects.text, -1));
}

void THierList::ODASelect(DRAWITEMSTRUCT& draw) {
  if (draw.itemID == UINT(-1)) return;
  // With whole-row selection the background of margin and indent changes as well, so the row is
  // drawn anew.
  if (listStyle_ & hlsWholeRowSelect) {
    ODADrawEntire(draw);
    return;
  }
  TDC dc(draw.hDC);
  const TItem item{int(draw.itemID), LPARAM(draw.itemData)};
  const TRect row = RowOf(draw);
  const bool selected = (draw.itemState & ODS_SELECTED) != 0;
  const TRowRects rects = CalcRects(row, ItemLevel(item) * indentWidth_);
  // The focus rectangle is drawn by inversion: take it off before the icon and text are
  // drawn again and put it back after, so that it never shows half.
  const bool focused = (draw.itemState & ODS_FOCUS) != 0;
  // Measures without drawing, to get the width of the rectangle now on screen.
  const int measured = focused ? ItemDrawText(item, dc, rects.text, -1) : 0;
  if (focused) DrawFocus(dc, rects, row, measured);
  if (iconWidth_ != 0) ItemDrawIcon(item, dc, rects.icon, selected);
  const int textWidth = ItemDrawText(item, dc, rects.text, selected ? 1 : 0);
  if (focused) DrawFocus(dc, rects, row, textWidth);
}

void THierList::ItemDrawMargin(const TItem&, TDC&, const TRect&) {}
void THierList::ItemDrawIndent(const TItem&, TDC&, const TRect&, int) {}
void THierList::ItemDrawIcon(const TItem&, TDC&, const TRect&, bool) {}

RWCString THierList::ItemText(const TItem&, tFontSelector&, long&) const { return RWCString(); }

// Draws the text and returns its width for the focus rectangle. A selected of 1 or 0 picks the
// highlight or normal colours, and -1 only measures. The font and colours found in the DC are put
// back before returning.
int THierList::ItemDrawText(const TItem& item, TDC& dc, const TRect& rect, int selected) {
  tFontSelector selector = hfNormal;
  long colour = -1;
  const RWCString text = ItemText(item, selector, colour);
  int width = 0;
  if (!text.isNull()) {
    HGDIOBJ oldFont = nullptr;
    if (TFont* font = SelectFont(selector)) oldFont = ::SelectObject(dc, HFONT(*font));
    // The extra 4 pixels leave room around the text, which starts one pixel in: text 60 wide
    // counts as 64.
    width = dc.GetTextExtent(text.data(), int(text.length())).cx + 4;
    if (selected >= 0) {
      COLORREF back, fore;
      if (selected) {
        back = ::GetSysColor(COLOR_HIGHLIGHT);
        fore = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
      } else {
        back = RowBackground();
        // A colour of -1 means that ItemText chose none. A selected row ignores the row's own
        // colour, so the text stays readable on the highlight.
        fore = colour == -1 ? ::GetSysColor(COLOR_WINDOWTEXT) : TColor(COLORREF(colour)).Resolved();
      }
      const COLORREF oldBack = ::SetBkColor(dc, back), oldFore = ::SetTextColor(dc, fore);
      // Background and clipping end at the cell's right edge, however long the text is.
      TRect opaque(rect.left, rect.top, std::min(int(rect.left) + width, int(rect.right)), rect.bottom);
      // Centres by the base font's height: in an 18-pixel row with a font 13 high, 18 / 2 - 13 / 2
      // = 3 pixels from the top.
      const int y = rect.top + rect.Height() / 2 - fontHeight_ / 2;
      dc.ExtTextOut(rect.left + 1, y, ETO_OPAQUE | ETO_CLIPPED, &opaque, text.data(), int(text.length()));
      ::SetBkColor(dc, oldBack);
      ::SetTextColor(dc, oldFore);
    }
    if (oldFont) ::SelectObject(dc, oldFont);
  }
  // With whole-row selection the cell width is returned even for an empty text, so the focus
  // rectangle still spans the row.
  return (listStyle_ & hlsWholeRowSelect) ? rect.Width() : width;
}

// ---- TIconHier ----

TIconHier::TIconHier(TWindow* parent, int id, unsigned short rowOffset, unsigned short iconWidth,
                     unsigned short iconHeight, int x, int y, int w, int h, int marginWidth, int indentWidth,
                     TModule* module)
    : THierList(parent, id, x, y, w, h, marginWidth, indentWidth, iconWidth + 2, module),
      rowOffset_(rowOffset),
      cellWidth_(iconWidth),
      cellHeight_(iconHeight) {
  // Two pixels more than the icon, as with the width passed to the base, leave one free pixel on
  // each side.
  RaiseItemHeight(iconHeight + 2);
}

// Both are kept as plain pointers and not owned: they must outlive the list or be dropped with
// ReleaseIcons first. The mask must not stay selected in another DC, since ItemDrawIcon selects it
// into its own each time.
void TIconHier::SetIcons(TMemoryDC& images, TBitmap& mask) {
  images_ = &images;
  mask_ = &mask;
  if (HWindow) Invalidate();
}

void TIconHier::ReleaseIcons() {
  images_ = nullptr;
  mask_ = nullptr;
}

void TIconHier::ItemDrawIcon(const TItem& item, TDC& dc, const TRect& rect, bool selected) {
  // Without icons the cell is left as it is, not even filled.
  if (!HasIcons()) return;
  const COLORREF back = selected ? ::GetSysColor(COLOR_HIGHLIGHT) : RowBackground();
  TBrush fill{TColor(back)};
  dc.FillRect(rect, fill);
  // Centres the icon: a 16-pixel icon in an 18-pixel cell starts one pixel in.
  const TPoint at(rect.left + (rect.Width() - cellWidth_) / 2, rect.top + (rect.Height() - cellHeight_) / 2);
  const TRect box(at.x, at.y, at.x + cellWidth_, at.y + cellHeight_);
  // The icons lie side by side in one strip: with cells 16 wide, index 3 starts at x 48. Mask and
  // images share this offset, so their layouts must match.
  const TPoint source(ItemIconIndex(item, selected) * cellWidth_, rowOffset_);
  // The mask's white (the icon) becomes black, its black (the key) the row's colour; the
  // icons, black where the key was, are then laid over it by OR.
  {
    TMemoryDC maskDC(dc);
    maskDC.SelectObject(*mask_);
    // When a monochrome bitmap is copied to a colour DC, its 1 bits take the background colour and
    // its 0 bits the text colour. That is why the row's colour is set as text colour here.
    const COLORREF oldBack = ::SetBkColor(dc, PALETTEINDEX(0)), oldFore = ::SetTextColor(dc, back);
    dc.BitBlt(box, maskDC, source, SRCCOPY);
    ::SetBkColor(dc, oldBack);
    ::SetTextColor(dc, oldFore);
  }
  // Under the icon the cell is now black, and OR with black gives the icon's own colours. Around
  // it the strip is black and the row's colour stays.
  dc.BitBlt(box, *images_, source, SRCPAINT);
}
