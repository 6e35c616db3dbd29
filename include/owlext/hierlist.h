// THierList: an owner-drawn list box that shows a tree as indented rows. The derived class
// owns the tree: it answers how deep a row is, whether it has children and is open, and
// inserts or removes the children's rows when a row opens or closes. The list draws each
// row as margin, indent, icon and text; opens and closes rows from keys ('+', '-', '*',
// '/', '^', Enter and the keypad's keys), icon clicks and double clicks; keeps newly shown
// children in view; and keeps up to four variants of one font (normal, bold, italic, bold
// italic), made from the base font on first use.
//
// CharToItem and VKeyToItem answer whether they took the key (non-zero) or not (0); the
// parent turns that into the list box's answer (KeyHookAnswer).
#pragma once

#include <memory>

#include "owlext/ovgui2_api.h"
#include "utils/rwcstring.h"
#include "winlib/dc.h"
#include "winlib/listbox.h"

// Font selector bits: the font a row's text is drawn in.
enum THierFontBits : int { hfNormal = 0, hfBold = 1, hfItalic = 2, hfBoldItalic = 3 };
typedef int tFontSelector;

// List style flags.
enum THierListStyle : uint32_t {
  hlsSeparatorLines = 0x1,  // a grey line under each row
  hlsWholeRowSelect = 0x2,  // the selection and focus cover the whole row
};

class OVGUI2_API THierList : public TListBox {
 public:
  // A row: its index and the value stored with it.
  struct TItem {
    int index;
    LPARAM data;
  };

  THierList(TWindow* parent, int id, int x, int y, int w, int h, int marginWidth, int indentWidth,
            int iconWidth, TModule* module = nullptr);
  THierList(TWindow* parent, int resourceId, int marginWidth, int indentWidth, int iconWidth,
            TModule* module = nullptr);
  ~THierList() override;

  // ---- fonts and sizes ----
  // Deletes all four fonts and takes font (owned from now on; null: none) as the base.
  // The font height becomes its text-metric height; the item height rises to it.
  void UseFont(TFont* font);
  // The font of a selector (bit 0 bold, bit 1 italic), made from the base on first use;
  // the base when a variant cannot be made; null without a base font.
  TFont* SelectFont(tFontSelector selector);
  int GetItemHeight() const { return itemHeight_; }
  using TListBox::GetItemHeight;
  // Raises the item height to height when it is smaller (the minimum row height).
  void RaiseItemHeight(int height);
  int GetFontHeight() const { return fontHeight_; }
  int GetMarginWidth() const { return marginWidth_; }
  int GetIndentWidth() const { return indentWidth_; }
  int GetIconWidth() const { return iconWidth_; }
  void SetIndentWidth(int width) { indentWidth_ = width; }
  void SetIconWidth(int width) { iconWidth_ = width; }
  uint32_t GetListStyle() const { return listStyle_; }
  void SetListStyle(uint32_t flags);  // THierListStyle bits; repaints

  // ---- rows ----
  TItem ItemAt(int index) const { return TItem{index, GetItemData(index)}; }
  // Closes the row when open, else opens it, with redrawing off; brings new rows into view.
  void OpenOrCloseItem(const TItem& item);
  // Opens every top-level row and all below it; selects row 0 and makes it the top row.
  void OpenAllItems();
  // Closes every open top-level row; selects row 0, makes it the top row, repaints.
  void CloseAllItems();

  // ---- the list box's hooks ----
  void MeasureItem(MEASUREITEMSTRUCT& measure) override;
  void ODADrawEntire(DRAWITEMSTRUCT& draw) override;
  void ODAFocus(DRAWITEMSTRUCT& draw) override;
  void ODASelect(DRAWITEMSTRUCT& draw) override;
  int CharToItem(uint ch, uint caretIndex) override;
  int VKeyToItem(uint key, uint caretIndex) override;
  TKeyHookAnswer KeyHookAnswer() const override { return khHandledFlag; }

  void EvPaint();
  void EvLButtonDown(uint modKeys, TPoint& point);
  void NotifyDblClick();

  // ---- what the derived class supplies ----
  virtual bool ItemHasChildren(const TItem& item) const = 0;
  virtual bool ItemIsOpen(const TItem& item) const = 0;
  virtual void ItemOpen(const TItem& item) = 0;        // inserts the children's rows after item
  virtual void ItemClose(const TItem& item) = 0;       // removes the rows below item
  virtual int ItemLevel(const TItem& item) const = 0;  // 0 for a top-level row

  // ---- what it may replace ----
  // Opens item and every closed row with children below it (rows inserted on the way too).
  virtual void ItemOpenAll(const TItem& item);
  virtual void ItemDrawMargin(const TItem& item, TDC& dc, const TRect& rect);
  virtual void ItemDrawIndent(const TItem& item, TDC& dc, const TRect& rect, int level);
  virtual void ItemDrawIcon(const TItem& item, TDC& dc, const TRect& rect, bool selected);
  // Draws the text (selected 1 or 0) or only measures it (-1); answers the drawn width.
  virtual int ItemDrawText(const TItem& item, TDC& dc, const TRect& rect, int selected);
  // Enter or a double click: opens or closes a row with children.
  virtual void ItemAction(const TItem& item);
  // A press in the row's icon: opens or closes a row with children, else the list box's
  // own press.
  virtual void ItemIconLButtonDown(const TItem& item, uint modKeys, TPoint& point);
  // The row's text, font selector and colour (-1: the system's window-text colour); an
  // empty text draws nothing.
  virtual RWCString ItemText(const TItem& item, tFontSelector& selector, long& colour) const;

 protected:
  // The four parts of a row: margin, indent (level x indent width), icon and text.
  struct TRowRects {
    TRect margin, indent, icon, text;
  };
  TRowRects CalcRects(const TRect& row, int indent) const;
  TRowRects RowRects(int index) const;  // of a row as the list shows it
  // After rows were added below item: scrolls so that they show (the item itself becomes
  // the top row when they do not fit).
  void UpdateTopIndex(const TItem& item, int oldCount, int newCount);
  // The background of a row that is not selected: the window's, else the system's.
  COLORREF RowBackground() const;
  // Selects one row: added to the selection of a multiple-selection list.
  void SelectRow(int index);

  int marginWidth_, indentWidth_, iconWidth_;
  int itemHeight_ = 0;
  int fontHeight_ = 0;
  uint32_t listStyle_ = 0;

 private:
  enum TKeyAct { kaNone, kaAction, kaOpenAll, kaOpen, kaClose, kaCloseAll, kaOpenEvery };
  bool ActOnKey(TKeyAct act, uint caretIndex);
  TRect FocusRect(const TRowRects& rects, const TRect& row, int textWidth) const;
  void DrawFocus(TDC& dc, const TRowRects& rects, const TRect& row, int textWidth);
  void InitList(int marginWidth, int indentWidth, int iconWidth);

  std::unique_ptr<TFont> fonts_[4];

  DECLARE_RESPONSE_TABLE(THierList);
};

// THierList with icons from a strip: each row's icon is cell (index x icon width, row
// offset) of a colour strip in a memory DC, drawn through a monochrome mask (as made by
// OwlExtMakeMask) so that its key colour shows the row's background.
class OVGUI2_API TIconHier : public THierList {
 public:
  // The icon column is iconWidth + 2 wide; the item height rises to iconHeight + 2.
  TIconHier(TWindow* parent, int id, unsigned short rowOffset, unsigned short iconWidth,
            unsigned short iconHeight, int x, int y, int w, int h, int marginWidth, int indentWidth,
            TModule* module = nullptr);

  // The caller keeps owning both; they must live until ReleaseIcons or the list goes.
  void SetIcons(TMemoryDC& images, TBitmap& mask);
  void ReleaseIcons();
  bool HasIcons() const { return images_ && mask_; }
  // The strip's cell size (the icon column keeps its width; SetIconWidth changes it).
  void SetCellSize(unsigned short width, unsigned short height) {
    cellWidth_ = width;
    cellHeight_ = height;
  }
  int GetCellWidth() const { return cellWidth_; }
  int GetCellHeight() const { return cellHeight_; }

  // The strip cell of a row.
  virtual int ItemIconIndex(const TItem& item, bool selected) const = 0;
  void ItemDrawIcon(const TItem& item, TDC& dc, const TRect& rect, bool selected) override;

 private:
  int rowOffset_, cellWidth_, cellHeight_;
  TMemoryDC* images_ = nullptr;
  TBitmap* mask_ = nullptr;
};
