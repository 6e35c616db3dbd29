// The hierarchical list on a real window: keys typed and clicks made through the system's
// input, opening and closing, the rows kept in view, fonts, and rows read back by pixels.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "hierlistkit.h"
#include "inputkit.h"
#include "owlext/makemask.h"
#include "testkit/testkit.h"
#include "winlib/applicat.h"

namespace {

using namespace hierlistkit;
using inputkit::Input;

const int kRowHeight = 20, kRows = 6, kIcon = 16;

// A list of kRows visible rows of kRowHeight (border 1 + client edge 2 on each side).
struct Fixture {
  THost host{260, 200};
  TTree* list;
  Fixture(int marginWidth = 4, int indentWidth = 12, int iconWidth = kIcon) {
    list = new TTree(&host, 101, 10, 10, 200, kRows * kRowHeight + 6, marginWidth, indentWidth, iconWidth,
                     nullptr);
    list->RaiseItemHeight(kRowHeight);
    list->UseFont(new TFont(HFONT(::GetStockObject(DEFAULT_GUI_FONT))));
    EXPECT_TRUE(host.Create());
    list->Fill();
  }
  int Visible() const { return list->GetClientRect().Height() / kRowHeight; }
  // The middle of a row's icon and of its text (list client coordinates).
  POINT IconOf(int row) const {
    TRect r = list->RowRects(row).icon;
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  POINT TextOf(int row) const {
    TRect r = list->RowRects(row).text;
    return POINT{r.left + 8, (r.top + r.bottom) / 2};
  }
};

typedef std::vector<std::string> Names;

// An exception held back by the window procedure (an assertion, say) fails the test.
void NoHeldException() { EXPECT_NO_THROW(TApplication::ResumeThrow()); }

TEST(HierList, KeysTypedOnTheListOpenCloseAndAct) {
  Fixture f;
  Input input;
  TTree& l = *f.list;
  ASSERT_EQ(f.Visible(), kRows);
  ASSERT_TRUE(Input::Focus(l.HWindow));

  l.SetSelIndex(2);  // t2: c0, whose child is c0a
  ASSERT_TRUE(input.Char('+'));
  EXPECT_EQ(l.Rows(), (Names{"t0", "t1", "t2", "c0", "t3", "t4", "t5", "t6", "t7"}));
  ASSERT_TRUE(input.Char('-'));
  EXPECT_EQ(l.GetCount(), 8);
  ASSERT_TRUE(input.Char('*'));  // t2 and every row below it
  EXPECT_EQ(l.Rows(), (Names{"t0", "t1", "t2", "c0", "c0a", "t3", "t4", "t5", "t6", "t7"}));
  ASSERT_TRUE(input.Char('/'));  // every top row closed, row 0 selected and on top
  EXPECT_EQ(l.GetCount(), 8);
  EXPECT_EQ(l.GetSelIndex(), 0);
  EXPECT_EQ(l.GetTopIndex(), 0);

  l.SetSelIndex(3);
  ASSERT_TRUE(input.Char('^'));  // every row opened, row 0 selected
  EXPECT_EQ(l.GetCount(), 8 + 12 + 3 + 2);
  EXPECT_EQ(l.GetSelIndex(), 0);
  ASSERT_TRUE(input.Char('/'));

  // Enter is the row's action; on a row with children it opens or closes it.
  l.SetSelIndex(5);
  ASSERT_TRUE(input.Key(VK_RETURN));
  EXPECT_EQ(l.actions, 1);
  EXPECT_EQ(l.GetCount(), 11);
  ASSERT_TRUE(input.Key(VK_RETURN));
  EXPECT_EQ(l.GetCount(), 8);

  // The keypad's keys.
  l.SetSelIndex(2);
  ASSERT_TRUE(input.Key(VK_ADD));
  EXPECT_EQ(l.GetCount(), 9);
  ASSERT_TRUE(input.Key(VK_SUBTRACT));
  EXPECT_EQ(l.GetCount(), 8);
  ASSERT_TRUE(input.Key(VK_MULTIPLY));
  EXPECT_EQ(l.GetCount(), 10);
  ASSERT_TRUE(input.Key(VK_DIVIDE));
  EXPECT_EQ(l.GetCount(), 8);

  // Other keys leave the list as it was; arrows still move the selection.
  l.SetSelIndex(2);
  for (char c : {'x', '=', '#'}) ASSERT_TRUE(input.Char(c));
  ASSERT_TRUE(input.Key(VK_INSERT));  // its code is '-', but it is no '-'
  ASSERT_TRUE(input.Key(VK_F5));
  EXPECT_EQ(l.GetCount(), 8);
  EXPECT_EQ(l.GetSelIndex(), 2);
  ASSERT_TRUE(input.Key(VK_DOWN));
  EXPECT_EQ(l.GetSelIndex(), 3);
  NoHeldException();
}

TEST(HierList, TheHooksAnswerWhetherTheyTookTheKey) {
  Fixture f;
  TTree& l = *f.list;
  EXPECT_EQ(l.CharToItem('x', 0), 0);
  EXPECT_EQ(l.VKeyToItem(VK_F5, 0), 0);
  EXPECT_EQ(l.VKeyToItem(VK_INSERT, 2), 0);
  EXPECT_EQ(l.GetCount(), 8);
  EXPECT_NE(l.CharToItem('+', 1), 0);
  EXPECT_EQ(l.GetCount(), 20);
  // The parent turns the answer into the list box's: -2 taken, -1 the list's own.
  EXPECT_EQ(f.host.SendMessage(WM_CHARTOITEM, MAKEWPARAM('-', 1), LPARAM(l.HWindow)), -2);
  EXPECT_EQ(f.host.SendMessage(WM_VKEYTOITEM, MAKEWPARAM(VK_DOWN, 1), LPARAM(l.HWindow)), -1);

  // A double click with no row selected asks nothing about a row.
  l.SetSelIndex(-1);
  l.NotifyDblClick();
  EXPECT_EQ(l.actions, 1);
  EXPECT_EQ(l.GetCount(), 8);

  // An empty list: no row to act on, so no key is taken (caret 0 or -1).
  l.ClearList();
  for (uint caret : {0u, 0xFFFFu, 5u}) {
    EXPECT_EQ(l.VKeyToItem(VK_RETURN, caret), 0);
    EXPECT_EQ(l.VKeyToItem(VK_ADD, caret), 0);
    EXPECT_EQ(l.CharToItem('^', caret), 0);
    EXPECT_EQ(l.CharToItem('/', caret), 0);
  }
  Input input;
  ASSERT_TRUE(Input::Focus(l.HWindow));
  ASSERT_TRUE(input.Char('+'));
  ASSERT_TRUE(input.Key(VK_RETURN));
  EXPECT_EQ(l.GetCount(), 0);
  NoHeldException();
}

TEST(HierList, NewRowsAreBroughtIntoView) {
  Fixture f;
  TTree& l = *f.list;
  ASSERT_EQ(f.Visible(), kRows);
  // t5 (row 5, the last shown) gets 3 children that fit: the list scrolls only until the
  // last child (row 8) is the bottom row.
  l.OpenOrCloseItem(l.ItemAt(5));
  EXPECT_EQ(l.GetCount(), 11);
  EXPECT_EQ(l.GetTopIndex(), 8 - kRows + 1);
  l.OpenOrCloseItem(l.ItemAt(5));
  l.SetTopIndex(0);

  // t1's 12 children do not fit: t1 becomes the top row.
  l.OpenOrCloseItem(l.ItemAt(1));
  EXPECT_EQ(l.GetCount(), 20);
  EXPECT_EQ(l.GetTopIndex(), 1);
  l.OpenOrCloseItem(l.ItemAt(1));

  // Children that are already in view do not scroll the list.
  l.SetTopIndex(0);
  l.OpenOrCloseItem(l.ItemAt(2));
  EXPECT_EQ(l.GetTopIndex(), 0);
  // Nothing added: nothing moves.
  l.SetTopIndex(1);
  l.UpdateTopIndex(l.ItemAt(7), 9, 9);
  EXPECT_EQ(l.GetTopIndex(), 1);
}

TEST(HierList, ClicksOpenAndCloseInTheIconSelectInTheTextAndActTwice) {
  Fixture f;
  Input input;
  TTree& l = *f.list;
  l.SetSelIndex(0);
  // A press in t2's icon opens it and selects it; another closes it.
  ASSERT_TRUE(input.Click(l.HWindow, f.IconOf(2)));
  EXPECT_EQ(l.GetCount(), 9);
  EXPECT_EQ(l.GetSelIndex(), 2);
  EXPECT_EQ(::GetFocus(), l.HWindow);
  ASSERT_TRUE(input.Click(l.HWindow, f.IconOf(2)));
  EXPECT_EQ(l.GetCount(), 8);
  // In the icon of a row without children it is a plain press: the row is selected.
  ASSERT_TRUE(input.Click(l.HWindow, f.IconOf(3)));
  EXPECT_EQ(l.GetSelIndex(), 3);
  EXPECT_EQ(l.GetCount(), 8);
  // In the text it selects and opens nothing.
  ASSERT_TRUE(input.Click(l.HWindow, f.TextOf(4)));
  EXPECT_EQ(l.GetSelIndex(), 4);
  EXPECT_EQ(l.GetCount(), 8);
  EXPECT_EQ(l.actions, 0);
  // A double click on the text is the row's action.
  ASSERT_TRUE(input.Click(l.HWindow, f.TextOf(5), true));
  EXPECT_EQ(l.actions, 1);
  EXPECT_EQ(l.GetSelIndex(), 5);
  EXPECT_EQ(l.GetCount(), 11);
  NoHeldException();
}

TEST(HierList, AClickOnAListWithoutARowHeightIsThePlainListBoxs) {
  THost host(260, 200);
  // No font and no icons: the list's own row height is 0, the system's is used.
  auto* l = new TTree(&host, 102, 10, 10, 200, 150, 0, 12, kIcon, nullptr);
  ASSERT_TRUE(host.Create());
  l->Fill();
  EXPECT_EQ(l->GetItemHeight(), 0);
  const int h = l->GetItemHeight(0);
  ASSERT_GT(h, 0);
  Input input;
  // Row 1 is t1, which has children: a press where its icon would be only selects it.
  ASSERT_TRUE(input.Click(l->HWindow, POINT{kIcon / 2, h + h / 2}));
  EXPECT_EQ(l->GetSelIndex(), 1);
  EXPECT_EQ(l->GetCount(), 8);
  NoHeldException();
}

TEST(HierList, FontVariantsAreMadeOnceFromTheBase) {
  Fixture f;
  TTree& l = *f.list;
  TFont* base = l.SelectFont(hfNormal);
  ASSERT_NE(base, nullptr);
  TFont* boldItalic = l.SelectFont(hfBoldItalic);
  ASSERT_NE(boldItalic, nullptr);
  EXPECT_NE(boldItalic, base);
  EXPECT_EQ(l.SelectFont(hfBoldItalic), boldItalic);
  EXPECT_EQ(l.SelectFont(hfBoldItalic)->GetHandle(), boldItalic->GetHandle());
  LOGFONTA lf;
  ASSERT_TRUE(boldItalic->GetObject(lf));
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_TRUE(lf.lfItalic);
  ASSERT_TRUE(l.SelectFont(hfBold)->GetObject(lf));
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_FALSE(lf.lfItalic);
  EXPECT_GT(l.GetFontHeight(), 0);

  // A new base drops the variants.
  l.UseFont(new TFont("Arial", 30));
  EXPECT_GE(l.GetItemHeight(), l.GetFontHeight());
  EXPECT_GE(l.GetFontHeight(), 28);
  EXPECT_EQ(l.GetItemHeight(0), l.GetItemHeight());  // the window's rows follow
  ASSERT_TRUE(l.SelectFont(hfItalic)->GetObject(lf));
  EXPECT_EQ(lf.lfHeight, 30);

  // A base whose description cannot be read gives itself for every selector.
  HFONT gone = ::CreateFontA(12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  ::DeleteObject(gone);
  TFont* unreadable = new TFont(gone);
  l.UseFont(unreadable);
  EXPECT_EQ(l.SelectFont(hfBold), unreadable);
  EXPECT_EQ(l.SelectFont(hfBoldItalic), unreadable);
  // Without a base there is no font at all.
  l.UseFont(nullptr);
  EXPECT_EQ(l.SelectFont(hfBold), nullptr);
  EXPECT_EQ(l.GetFontHeight(), 0);
}

// A row's pixels as the list shows them.
testkit::Image Shot(TWindow& l) {
  l.Invalidate();
  l.UpdateWindow();
  testkit::PumpUntil([] { return false; }, 50);
  return testkit::Capture(l.HWindow);
}

TEST(HierList, SeparatorLinesAndWholeRowHighlightReadBackByPixels) {
  Fixture f;
  TTree& l = *f.list;
  const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT), window = ::GetSysColor(COLOR_WINDOW);
  l.SetSelIndex(1);
  const TRect r0 = l.GetItemRect(0), r1 = l.GetItemRect(1);
  const int farRight = r1.right - 3;

  testkit::Image plain = Shot(l);
  EXPECT_EQ(plain.Pixel(farRight, r0.bottom - 1), window);
  EXPECT_EQ(plain.Pixel(farRight, r1.top + 2), window);  // only the text is highlighted
  TRect text1 = l.RowRects(1).text;
  EXPECT_EQ(plain.Pixel(text1.left, text1.top + 1), highlight);

  l.SetListStyle(hlsSeparatorLines);
  testkit::Image lines = Shot(l);
  EXPECT_EQ(lines.Pixel(farRight, r0.bottom - 1), RGB(0x80, 0x80, 0x80));
  EXPECT_EQ(lines.Pixel(r0.left, r0.bottom - 1), RGB(0x80, 0x80, 0x80));
  EXPECT_EQ(lines.Pixel(farRight, r0.bottom - 2), window);

  l.SetListStyle(hlsWholeRowSelect);
  testkit::Image whole = Shot(l);
  EXPECT_EQ(whole.Pixel(farRight, r1.top + 2), highlight);
  EXPECT_EQ(whole.Pixel(r1.left, r1.top + 2), highlight);
  EXPECT_EQ(whole.Pixel(farRight, r0.top + 2), window);
  EXPECT_EQ(whole.Pixel(farRight, r1.bottom - 1), highlight);  // no separator line

  // The focused row's focus rectangle starts at the row's left edge (whole-row selection)
  // or at its icon.
  auto dotted = [&](const testkit::Image& shot, int x, COLORREF under = ::GetSysColor(COLOR_HIGHLIGHT)) {
    int n = 0;
    for (int y = r1.top; y < r1.bottom; ++y) n += shot.Pixel(x, y) != under;
    return n;
  };
  ::SetFocus(f.host.HWindow);
  EXPECT_EQ(dotted(Shot(l), r1.left), 0);
  ASSERT_TRUE(Input::Focus(l.HWindow));
  EXPECT_GT(dotted(Shot(l), r1.left), 0);
  l.SetListStyle(0);
  testkit::Image textOnly = Shot(l);
  EXPECT_EQ(textOnly.Pixel(r1.left, r1.top + 2), window);
  EXPECT_GT(dotted(textOnly, l.RowRects(1).icon.left, window), 0);

  // A row's colour draws its text; selected rows use the highlight text colour.
  l.SetListStyle(0);
  l.textColour = RGB(255, 0, 0);
  testkit::Image red = Shot(l);
  int redPixels = 0;
  for (int y = r0.top; y < r0.bottom; ++y)
    for (int x = r0.left; x < r0.right; ++x) redPixels += red.Pixel(x, y) == RGB(255, 0, 0);
  EXPECT_GT(redPixels, 5);
  NoHeldException();
}

TEST(HierList, AnEmptyListPaintsItsBackground) {
  Fixture f;
  TTree& l = *f.list;
  l.ClearList();
  l.SetBkgndColor(TColor(0, 128, 0));
  testkit::Image green = Shot(l);
  EXPECT_EQ(green.Pixel(50, 30), RGB(0, 128, 0));
  l.SetBkgndColor(TColor(COLORREF(TColor::kNone)));
  Shot(l);  // nothing painted, nothing held back
  NoHeldException();
}

// ---- icons ----

class TIconTree : public TTreeOf<TIconHier> {
 public:
  using TTreeOf<TIconHier>::TTreeOf;
  int ItemIconIndex(const TItem& item, bool) const override { return item.index % 2; }
};

// A 4-bit strip of two 4 x 4 icons under a row of 4 pixels (row offset 4): icon 0 a red
// square with a key-coloured (colour 5) border, icon 1 all blue. Colour 0 is black.
std::unique_ptr<TDib> IconStrip() {
  auto dib = std::make_unique<TDib>(8, 8, 16);
  dib->SetColor(0, TColor(0, 0, 0));
  dib->SetColor(1, TColor(255, 0, 0));
  dib->SetColor(2, TColor(0, 0, 255));
  dib->SetColor(5, TColor(0, 255, 0));
  dib->GetInfo()->bmiHeader.biHeight = -8;  // top-down: stored row 0 is the top
  auto* bits = static_cast<uint8_t*>(dib->GetBits());
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      int colour = 5;
      if (y >= 4) colour = x < 4 ? ((x == 0 || x == 3 || y == 4 || y == 7) ? 5 : 1) : 2;
      uint8_t& b = bits[y * 4 + x / 2];
      b = uint8_t(x % 2 ? (b & 0xF0) | colour : (b & 0x0F) | (colour << 4));
    }
  return dib;
}

TEST(IconHier, IconsAreDrawnFromTheStripThroughTheMask) {
  THost host(260, 200);
  auto* l = new TIconTree(&host, 103, (unsigned short)4, (unsigned short)4, (unsigned short)4, 10, 10, 200,
                          150, 2, 12, nullptr);
  EXPECT_EQ(l->GetIconWidth(), 6);
  EXPECT_EQ(l->GetItemHeight(), 6);
  l->RaiseItemHeight(kRowHeight);
  ASSERT_TRUE(host.Create());
  l->Fill();

  std::unique_ptr<TDib> strip = IconStrip();
  TBitmap* mask = nullptr;
  TBitmap* image = nullptr;
  OwlExtMakeMask(*strip, mask, image);
  std::unique_ptr<TBitmap> ownMask(mask), ownImage(image);
  TMemoryDC icons;
  icons.SelectObject(*image);

  // Without icons the cell shows the list's background.
  l->SetSelIndex(1);
  const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT), window = ::GetSysColor(COLOR_WINDOW);
  auto cellOrigin = [&](int row) {
    TRect icon = l->RowRects(row).icon;
    return POINT{icon.left + (icon.Width() - 4) / 2, icon.top + (icon.Height() - 4) / 2};
  };
  testkit::Image none = Shot(*l);
  POINT c0 = cellOrigin(0);
  EXPECT_EQ(none.Pixel(c0.x + 1, c0.y + 1), window);

  l->SetIcons(icons, *mask);
  ASSERT_TRUE(l->HasIcons());
  testkit::Image shot = Shot(*l);
  // Row 0 (icon 0, not selected): red inside, the key-coloured border shows the window.
  EXPECT_EQ(shot.Pixel(c0.x + 1, c0.y + 1), RGB(255, 0, 0));
  EXPECT_EQ(shot.Pixel(c0.x + 2, c0.y + 2), RGB(255, 0, 0));
  EXPECT_EQ(shot.Pixel(c0.x, c0.y), window);
  EXPECT_EQ(shot.Pixel(c0.x + 3, c0.y + 1), window);
  // The rest of the column is the row's background too.
  EXPECT_EQ(shot.Pixel(c0.x - 1, c0.y - 1), window);
  // Row 1 (icon 1, selected): all blue over the highlight.
  POINT c1 = cellOrigin(1);
  EXPECT_EQ(shot.Pixel(c1.x, c1.y), RGB(0, 0, 255));
  EXPECT_EQ(shot.Pixel(c1.x + 3, c1.y + 3), RGB(0, 0, 255));
  EXPECT_EQ(shot.Pixel(c1.x - 1, c1.y - 1), highlight);
  // Row 2 (icon 0, selected): the border shows the highlight.
  l->SetSelIndex(2);
  testkit::Image sel = Shot(*l);
  POINT c2 = cellOrigin(2);
  EXPECT_EQ(sel.Pixel(c2.x, c2.y), highlight);
  EXPECT_EQ(sel.Pixel(c2.x + 1, c2.y + 2), RGB(255, 0, 0));

  l->ReleaseIcons();
  EXPECT_FALSE(l->HasIcons());
  Shot(*l);
  icons.RestoreBitmap();
  NoHeldException();
}

}  // namespace
