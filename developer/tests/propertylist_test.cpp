// The property sheet under Xvfb against a test module: the order and kinds of rows,
// opening and closing embedded objects in both columns, values that cannot be read, the
// columns kept in step, refresh reasons, text attributes, notifications, the reference
// icon and the splitter, with real clicks and keys.
#include "developer/propertylist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "developer/objecteditormgr.h"
#include "store/field_data.h"
#include "store/interobjiter.h"
#include "proplistkit.h"
#include "testkit/inputfeed.h"

namespace {

using namespace proplistkit;

class Sheet : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadModule();
    host_ = std::make_unique<THost>();
    host_->Create();
    sheet_ = host_->sheet;
    ::SetForegroundWindow(*host_);
    Pump();
  }
  void TearDown() override {
    host_->Destroy();
    host_.reset();
    Pump();
  }

  // The names of the rows, with their levels as leading dots.
  std::vector<std::string> Rows() const {
    std::vector<std::string> out;
    for (int i = 0; i < sheet_->GetCount(); ++i)
      out.push_back(std::string(sheet_->Row(i)->level, '.') + sheet_->RowName(i));
    return out;
  }
  int IndexOf(const char* name) const {
    for (int i = 0; i < sheet_->GetCount(); ++i)
      if (std::string(sheet_->RowName(i)) == name) return i;
    return -1;
  }
  // Both columns hold the same records in the same order.
  void ExpectColumnsEqual() const {
    ASSERT_EQ(sheet_->NameList().GetCount(), sheet_->ValueList().GetCount());
    for (int i = 0; i < sheet_->NameList().GetCount(); ++i)
      EXPECT_EQ(sheet_->NameList().GetItemData(i), sheet_->ValueList().GetItemData(i)) << i;
  }
  std::string Value(int index) const { return TFieldValList::ValueText(*sheet_->Row(index)).data(); }
  int Icon(int index) const { return sheet_->NameList().ItemIconIndex(THierList::TItem{index, 0}, false); }
  // A real click on the icon (or, with text, the name) of a row of the name column.
  void ClickRow(int index, bool onIcon) {
    TFieldIdList& names = sheet_->NameList();
    TRect row = names.GetItemRect(index);
    int level = sheet_->Row(index)->level;
    int x = onIcon ? level * names.GetIndentWidth() + names.GetIconWidth() / 2
                   : level * names.GetIndentWidth() + names.GetIconWidth() + 8;
    POINT p = ScreenOf(names, x, row.top + row.Height() / 2);
    testkit::MouseTo(p.x, p.y);
    testkit::LeftButton(true);
    testkit::LeftButton(false);
    Pump();
  }

  std::unique_ptr<THost> host_;
  TPropertyList* sheet_ = nullptr;
};

TEST_F(Sheet, RowOrderAndKinds) {
  // b, A and a at one level: A, a, b.
  std::vector<Faultp<InterObjRep>> owners;
  for (const char* name : {"b", "A", "a"}) {
    owners.emplace_back(new InterObjRep(nullptr, "PlOrder", 254));
    Field* f = InterDataField::make(name, 2);
    owners.back()->addField(f, nullptr);
    EXPECT_GE(sheet_->AddField(f, owners.back().get(), false, 0, 0), 0) << name;
  }
  EXPECT_EQ((std::vector<std::string>{"A", "a", "b"}), Rows());
  ExpectColumnsEqual();

  // A simple Z, an embedded A, a reference B; each with its icon.
  sheet_->SetObject(Obj("PlGroups"));
  EXPECT_EQ((std::vector<std::string>{"Z", "A", "B"}), Rows());
  ExpectColumnsEqual();
  EXPECT_EQ(kFldSimple, Icon(0));
  EXPECT_EQ(kFldEmbedClosed, Icon(1));
  EXPECT_EQ(kFldReference, Icon(2));
  // The icons drawn: each kind its own picture, on the row's background.
  PaintNow(*sheet_);
  testkit::Image shot = testkit::Capture(sheet_->NameList());
  auto iconPixels = [&](int index) {
    TRect r = sheet_->NameList().GetItemRect(index);
    std::vector<COLORREF> px;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = 0; x < sheet_->NameList().GetIconWidth(); ++x) px.push_back(shot.Pixel(x, y));
    return px;
  };
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  for (int i = 0; i < 3; ++i) {
    std::vector<COLORREF> px = iconPixels(i);
    EXPECT_EQ(face, px.front()) << i;  // the key colour shows the background
    EXPECT_NE(px.end(), std::find_if(px.begin(), px.end(), [&](COLORREF c) { return c != face; })) << i;
  }
  EXPECT_NE(iconPixels(0), iconPixels(1));
  EXPECT_NE(iconPixels(1), iconPixels(2));
  EXPECT_NE(iconPixels(0), iconPixels(2));
  EXPECT_TRUE(sheet_->RowIsEmbed(1));
  EXPECT_EQ(Obj("PlTarget"), sheet_->RowTypeObject(2));
  EXPECT_EQ(nullptr, sheet_->RowTypeObject(0));

  // The whole sheet of an object: simple, array, Basic property, inherited, embedded
  // (the one without fields shows the empty kind), reference.
  sheet_->SetObject(Obj("PlShown"));
  EXPECT_EQ(
      (std::vector<std::string>{"Bad", "Count", "Inherited", "Numbers", "Title", "Hollow", "Outer", "Link"}),
      Rows());
  EXPECT_TRUE(sheet_->RowIsArray(IndexOf("Numbers")));
  EXPECT_EQ(kFldEmbedEmpty, Icon(IndexOf("Hollow")));
  EXPECT_FALSE(sheet_->NameList().ItemHasChildren(THierList::TItem{IndexOf("Hollow"), 0}));
  EXPECT_EQ("7", Value(IndexOf("Count")));
  EXPECT_EQ("3", Value(IndexOf("Inherited")));
  EXPECT_EQ("PlTarget", Value(IndexOf("Link")));
  EXPECT_NE(std::string::npos, Value(IndexOf("Title")).find("hello"));
  EXPECT_NE(std::string::npos, Value(IndexOf("Numbers")).find("Numbers"));

  // External properties come after the data fields, ordered the same way; an object
  // value makes a reference row.
  sheet_->SetObject(Obj("PlExt"));
  EXPECT_EQ((std::vector<std::string>{"Broken", ExtNative::LongName(), "Own", "Speed", "Partner"}), Rows());
  EXPECT_EQ(kFldReference, Icon(4));
  EXPECT_EQ(Obj("PlTarget"), sheet_->RowTypeObject(4));
  EXPECT_EQ("42", Value(3));
}

TEST_F(Sheet, AddingAShownPropertyAddsNoRow) {
  InterObjRep* shown = Obj("PlShown");
  sheet_->SetObject(shown);
  const int count = sheet_->GetCount();
  Field* title = shown->findField("Title");
  // Searched: placed among the owner's rows, found equal, selected when asked.
  EXPECT_EQ(-1, sheet_->AddField(title, shown, true, -1, 0));
  EXPECT_EQ(IndexOf("Title"), sheet_->GetSelIndex());
  EXPECT_EQ(IndexOf("Title"), sheet_->ValueList().GetSelIndex());
  // At a given place: none added, the equal row selected.
  EXPECT_EQ(-1, sheet_->AddField(shown->findField("Count"), shown, true, 0, 0));
  EXPECT_EQ(IndexOf("Count"), sheet_->GetSelIndex());
  EXPECT_EQ(count, sheet_->GetCount());
  ExpectColumnsEqual();
  // Neither a field nor a name; a method.
  EXPECT_EQ(-1, sheet_->AddField(nullptr, shown, false, 0, 0));
  EXPECT_EQ(-1, sheet_->AddField(shown->findField("GetBad"), shown, false, 0, 0));
  EXPECT_EQ(count, sheet_->GetCount());
  // Things not shown: -1 or nothing, no change.
  EXPECT_EQ(-1, sheet_->SelectField(shown, "NoSuch"));
  EXPECT_EQ(-1, sheet_->SelectField(Obj("PlGroups"), "Z"));
  sheet_->SelectObject(Obj("PlTarget"));
  EXPECT_EQ(IndexOf("Count"), sheet_->GetSelIndex());
  EXPECT_EQ(count, sheet_->GetCount());
  sheet_->DeleteRow(count + 3);
  EXPECT_EQ(count, sheet_->GetCount());
  EXPECT_STREQ("", sheet_->RowName(count));
}

TEST_F(Sheet, OpeningAndClosingNestedRows) {
  InterObjRep* shown = Obj("PlShown");
  sheet_->SetObject(shown);
  const int count = sheet_->GetCount();
  // A real click on Outer's icon opens it; notification 6.
  ClickRow(IndexOf("Outer"), true);
  EXPECT_EQ(kFldEmbedOpen, Icon(IndexOf("Outer")));
  EXPECT_EQ((std::vector<std::string>{"Bad", "Count", "Inherited", "Numbers", "Title", "Hollow", "Outer",
                                      ".OuterVal", ".Inner", "Link"}),
            Rows());
  ExpectColumnsEqual();
  ASSERT_FALSE(host_->heard.empty());
  EXPECT_EQ(uint(TPropertyList::kNotifySelChanged), host_->heard.back().code);
  // And Inner, one deeper, by the '+' key.
  sheet_->NameList().SetFocus();
  sheet_->SelectField(sheet_->Row(IndexOf("Inner"))->owner.get(), "Inner");
  testkit::Keystroke(VK_ADD);
  Pump();
  EXPECT_EQ(count + 3, sheet_->GetCount());
  EXPECT_EQ("..InnerVal", Rows()[size_t(IndexOf("Inner") + 1)]);
  ExpectColumnsEqual();
  // The value column never indents or opens.
  for (int i = 0; i < sheet_->GetCount(); ++i) {
    EXPECT_EQ(0, sheet_->ValueList().ItemLevel(THierList::TItem{i, 0}));
    EXPECT_FALSE(sheet_->ValueList().ItemHasChildren(THierList::TItem{i, 0}));
  }
  // Selecting the innermost object from the top: found open.
  sheet_->SelectObject(shown->findEmbed("Outer")->findEmbed("Inner"));
  EXPECT_EQ(IndexOf("Inner"), sheet_->GetSelIndex());
  // Closing Outer takes every row below it away, at any depth, from both columns.
  ClickRow(IndexOf("Outer"), true);
  EXPECT_EQ(count, sheet_->GetCount());
  ExpectColumnsEqual();
  // A click on the empty embedded row's icon opens nothing.
  ClickRow(IndexOf("Hollow"), true);
  EXPECT_EQ(count, sheet_->GetCount());
  // SelectObject opens the rows above a nested object.
  sheet_->SelectObject(shown->findEmbed("Outer")->findEmbed("Inner"));
  EXPECT_EQ(IndexOf("Inner"), sheet_->GetSelIndex());
  EXPECT_EQ(IndexOf("Inner"), sheet_->ValueList().GetSelIndex());
  EXPECT_EQ(count + 2, sheet_->GetCount());
  // Adding a nested object's property by search finds its place under its row.
  Field* innerVal = shown->findEmbed("Outer")->findEmbed("Inner")->findField("InnerVal");
  int at = sheet_->AddField(innerVal, shown->findEmbed("Outer")->findEmbed("Inner"), true, -1, 0);
  EXPECT_EQ(-1, at);  // Inner opened on the way: the property was shown then
  EXPECT_EQ(IndexOf("InnerVal"), sheet_->GetSelIndex());
  ExpectColumnsEqual();
  // DeleteRow closes an open row first.
  sheet_->DeleteRow(IndexOf("Outer"));
  EXPECT_EQ(count - 1, sheet_->GetCount());
  EXPECT_EQ(-1, IndexOf("OuterVal"));
  ExpectColumnsEqual();
}

TEST_F(Sheet, ValuesThatCannotBeReadShowNotAvailable) {
  const size_t boxes = devkit::Boxes().size(), reports = devkit::App().reports.size();
  sheet_->SetObject(Obj("PlShown"));
  PaintNow(*sheet_);
  EXPECT_EQ(TPropertyList::kNotAvailable, Value(IndexOf("Bad")));  // a Basic getter that throws
  sheet_->SetObject(Obj("PlExt"));
  PaintNow(*sheet_);
  EXPECT_EQ(TPropertyList::kNotAvailable, Value(IndexOf("Broken")));  // the store throws
  EXPECT_EQ(boxes, devkit::Boxes().size());
  EXPECT_EQ(reports, devkit::App().reports.size());
}

TEST_F(Sheet, LongNamesAreShownAndSelectedWhole) {
  InterObjRep* ext = Obj("PlExt");
  sheet_->SetObject(ext);
  const std::string name = ExtNative::LongName();
  int i = sheet_->SelectField(ext, name.c_str());
  ASSERT_GE(i, 0);
  EXPECT_EQ(name, sheet_->RowName());
  tFontSelector selector = 0;
  long colour = 0;
  EXPECT_EQ(name, std::string(sheet_->NameList().ItemText(THierList::TItem{i, 0}, selector, colour).data()));
}

TEST_F(Sheet, ColumnsKeepTheSameTopRowAndSelection) {
  sheet_->SetObject(Obj("PlShown"));
  ClickRow(IndexOf("Outer"), true);  // more rows than fit? make the columns short
  host_->sheet->MoveWindow(0, 0, 400, 5 * sheet_->NameList().GetItemHeight() + 4, true);
  Pump();
  // A click in the value column selects the same row in the name column.
  TRect row = sheet_->ValueList().GetItemRect(2);
  POINT p = ScreenOf(sheet_->ValueList(), 20, row.top + row.Height() / 2);
  testkit::MouseTo(p.x, p.y);
  testkit::LeftButton(true);
  testkit::LeftButton(false);
  Pump();
  EXPECT_EQ(2, sheet_->ValueList().GetSelIndex());
  EXPECT_EQ(2, sheet_->NameList().GetSelIndex());
  // Keys in the name column scroll and select; the value column follows.
  sheet_->NameList().SetFocus();
  for (int i = 0; i < 6; ++i) testkit::Keystroke(VK_DOWN);
  Pump();
  PaintNow(*sheet_);
  EXPECT_GE(sheet_->NameList().GetSelIndex(), 7);
  EXPECT_EQ(sheet_->NameList().GetSelIndex(), sheet_->ValueList().GetSelIndex());
  EXPECT_GT(sheet_->NameList().GetTopIndex(), 0);
  EXPECT_EQ(sheet_->NameList().GetTopIndex(), sheet_->ValueList().GetTopIndex());
  // Scrolling the value column by its scroll bar moves the name column.
  sheet_->ValueList().SendMessage(WM_VSCROLL, SB_TOP);
  PaintNow(*sheet_);
  EXPECT_EQ(0, sheet_->ValueList().GetTopIndex());
  EXPECT_EQ(0, sheet_->NameList().GetTopIndex());
}

TEST_F(Sheet, RefreshByReason) {
  InterObjRep* shown = Obj("PlShown");
  sheet_->SetObject(shown);
  const int closed = sheet_->GetCount();
  sheet_->SelectObject(shown->findEmbed("Outer"));
  ClickRow(IndexOf("Outer"), true);
  const int open = sheet_->GetCount();
  ASSERT_GT(open, closed);
  for (RefreshReason r : {kRefreshChangedProperty, kRefreshChangedEmbedId, kRefreshAddedMethod,
                          kRefreshAddedObject, kRefreshDeletedMethod, kRefreshChangedMethod}) {
    sheet_->Refresh(r);
    EXPECT_EQ(open, sheet_->GetCount()) << r;
  }
  // A changed value shows after the repaint, open rows staying open.
  ASSERT_TRUE(devkit::RunBasic("PlShown.Count = 11").ok);
  sheet_->Refresh(kRefreshChangedProperty);
  PaintNow(*sheet_);
  EXPECT_EQ("11", Value(IndexOf("Count")));
  ASSERT_TRUE(devkit::RunBasic("PlShown.Count = 7").ok);
  sheet_->Refresh(kRefreshDeletedObject);
  EXPECT_EQ(closed, sheet_->GetCount());
  EXPECT_EQ(kFldEmbedClosed, Icon(IndexOf("Outer")));
  // SetObject of the shown object without force keeps the rows as they are.
  ClickRow(IndexOf("Outer"), true);
  sheet_->SetObject(shown);
  EXPECT_EQ(open, sheet_->GetCount());
  sheet_->Clear();
  EXPECT_EQ(0, sheet_->GetCount());
  EXPECT_EQ(nullptr, sheet_->GetObject());
}

TEST_F(Sheet, ObjectDestroyedWhileShown) {
  std::string error;
  ASSERT_TRUE(
      devkit::ReadObjects("Type PlDoomed\n  Dim Gone As Long\n  Type Part\n    Dim P As Long\n"
                          "  End Type\nEnd Type\n",
                          &error))
      << error;
  InterObjRep* doomed = Obj("PlDoomed");
  ASSERT_NE(nullptr, doomed);
  sheet_->SetObject(doomed);
  ClickRow(IndexOf("Part"), true);
  ASSERT_EQ(3, sheet_->GetCount());
  doomed->Destroy();
  // Painting touches nothing of the object; the next refresh empties the sheet.
  PaintNow(*sheet_);
  EXPECT_EQ(TPropertyList::kNotAvailable, Value(0));
  EXPECT_STREQ("", sheet_->RowName(0));
  sheet_->Refresh(kRefreshChangedProperty);
  PaintNow(*sheet_);
  sheet_->Refresh(kRefreshDeletedObject);
  EXPECT_EQ(0, sheet_->GetCount());
  EXPECT_EQ(nullptr, sheet_->GetObject());
}

TEST_F(Sheet, TextAttributesByKindAndOrigin) {
  sheet_->SetObject(Obj("PlShown"));
  // Defaults: normal, the list's colour.
  for (int a = 0; a < kPropTextAttrCount; ++a) {
    EXPECT_EQ(0, sheet_->GetTextStyle(PropTextAttr(a)));
    EXPECT_EQ(-1, sheet_->GetTextColor(PropTextAttr(a)));
  }
  sheet_->SetTextStyle(kPropTextEmbedded, 0xFE);  // two low bits kept: italic
  EXPECT_EQ(hfItalic, sheet_->GetTextStyle(kPropTextEmbedded));
  sheet_->SetTextStyle(kPropTextReference, hfBold);
  sheet_->SetTextStyle(kPropTextInherited, hfItalic);
  sheet_->SetTextColor(kPropTextSimple, RGB(0, 0, 255));
  sheet_->SetTextColor(kPropTextInherited, RGB(255, 0, 0));
  struct Case {
    const char* row;
    int selector;
    long colour;
  };
  const Case cases[] = {
      {"Count", hfNormal, RGB(0, 0, 255)},      // simple, defined by the object itself
      {"Inherited", hfItalic, RGB(255, 0, 0)},  // simple, inherited: its pair added
      {"Outer", hfItalic, -1},                  // embedded
      {"Link", hfBold, -1},                     // reference
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    tFontSelector selector = -1;
    long colour = 0;
    sheet_->NameList().ItemText(THierList::TItem{IndexOf(c.row), 0}, selector, colour);
    EXPECT_EQ(c.selector, selector);
    EXPECT_EQ(c.colour, colour);
    // The font drawn with: bold and italic as the selector says.
    LOGFONTA lf;
    ASSERT_TRUE(sheet_->NameList().SelectFont(selector)->GetObject(lf));
    EXPECT_EQ((c.selector & hfBold) != 0, lf.lfWeight >= FW_BOLD);
    EXPECT_EQ((c.selector & hfItalic) != 0, lf.lfItalic != 0);
  }
  // The non-inherited pair is added to an own property.
  sheet_->SetTextStyle(kPropTextNonInherited, hfBold);
  sheet_->SetTextColor(kPropTextNonInherited, RGB(0, 128, 0));
  tFontSelector selector = -1;
  long colour = 0;
  sheet_->NameList().ItemText(THierList::TItem{IndexOf("Outer"), 0}, selector, colour);
  EXPECT_EQ(hfBoldItalic, selector);
  EXPECT_EQ(RGB(0, 128, 0), colour);

  // By pixels: the inherited row's text is red, the own simple rows' green.
  PaintNow(*sheet_);
  testkit::Image shot = testkit::Capture(sheet_->NameList());
  auto hasColour = [&](int index, COLORREF want) {
    TRect r = sheet_->NameList().GetItemRect(index);
    for (int y = r.top; y < r.bottom && y < shot.height; ++y)
      for (int x = r.left; x < r.right && x < shot.width; ++x)
        if (shot.Pixel(x, y) == want) return true;
    return false;
  };
  EXPECT_TRUE(hasColour(IndexOf("Inherited"), RGB(255, 0, 0)));
  EXPECT_FALSE(hasColour(IndexOf("Inherited"), RGB(0, 128, 0)));
  EXPECT_TRUE(hasColour(IndexOf("Count"), RGB(0, 128, 0)));
  EXPECT_FALSE(hasColour(IndexOf("Count"), RGB(255, 0, 0)));
}

TEST_F(Sheet, NotificationsReachTheParent) {
  sheet_->SetObject(Obj("PlShown"));
  host_->heard.clear();
  ClickRow(IndexOf("Count"), false);
  ASSERT_EQ(1u, host_->heard.size());
  EXPECT_EQ(int(THost::kSheetId), host_->heard[0].id);
  EXPECT_EQ(uint(TPropertyList::kNotifySelChanged), host_->heard[0].code);
  EXPECT_EQ(sheet_->GetHandle(), host_->heard[0].from);
  EXPECT_EQ(IndexOf("Count"), sheet_->ValueList().GetSelIndex());
  // A double click: the item action (an embedded row opens first).
  host_->heard.clear();
  int outer = IndexOf("Outer");
  const int count = sheet_->GetCount();
  TRect row = sheet_->NameList().GetItemRect(outer);
  POINT p = ScreenOf(sheet_->NameList(), 60, row.top + row.Height() / 2);
  testkit::MouseTo(p.x, p.y);
  testkit::DoubleClick();
  Pump();
  EXPECT_EQ(count + 2, sheet_->GetCount());
  ASSERT_FALSE(host_->heard.empty());
  EXPECT_EQ(uint(TPropertyList::kNotifyItemAction), host_->heard.back().code);
  // Return in the value column: the item action too.
  host_->heard.clear();
  sheet_->ValueList().SetFocus();
  testkit::Keystroke(VK_RETURN);
  Pump();
  EXPECT_EQ((std::vector<uint>{TPropertyList::kNotifyItemAction}), host_->Codes());
  // Right and Left move between the columns.
  sheet_->NameList().SetFocus();
  testkit::Keystroke(VK_RIGHT);
  Pump();
  EXPECT_EQ(sheet_->ValueList().GetHandle(), ::GetFocus());
  testkit::Keystroke(VK_LEFT);
  Pump();
  EXPECT_EQ(sheet_->NameList().GetHandle(), ::GetFocus());
  // A character typed in the value column: 8, then the character reaches the window
  // that has the focus (the parent moved it to its edit).
  host_->heard.clear();
  sheet_->ValueList().SetFocus();
  testkit::Keystroke('Q');
  Pump();
  EXPECT_EQ((std::vector<uint>{TPropertyList::kNotifyChar}), host_->Codes());
  EXPECT_EQ(host_->edit, ::GetFocus());
  char text[16] = "";
  ::GetWindowTextA(host_->edit, text, sizeof text);
  EXPECT_STREQ("q", text);
  // Without the parent moving the focus, the character is not sent round again.
  host_->heard.clear();
  ::SetFocus(sheet_->ValueList());
  sheet_->ValueList().SendMessage(WM_CHAR, 'z', 1);
  Pump();
  EXPECT_LE(host_->heard.size(), 1u);
}

TEST_F(Sheet, IconOfAReferenceEditsItsObject) {
  std::string error;
  static bool made =
      devkit::ReadObjects(std::string(devkit::TagsType()) + devkit::EditorType("PlEditor"), &error);
  ASSERT_TRUE(made) << error;
  devkit::TakeLog("PlEditor");
  sheet_->SetObject(Obj("PlShown"));
  const int count = sheet_->GetCount();
  ClickRow(IndexOf("Link"), true);
  EXPECT_EQ("Edit(PlTarget),", devkit::TakeLog("PlEditor"));
  EXPECT_EQ(count, sheet_->GetCount());
  // A reference holding Nothing asks for nothing.
  ASSERT_TRUE(devkit::RunBasic("PlShown.Link = Nothing").ok);
  ClickRow(IndexOf("Link"), true);
  EXPECT_EQ("", devkit::TakeLog("PlEditor"));
  ASSERT_TRUE(devkit::RunBasic("PlShown.Link = PlTarget").ok);
}

TEST_F(Sheet, SplitterDrag) {
  sheet_->SetObject(Obj("PlShown"));
  PaintNow(*sheet_);
  int low = 0, high = 0;
  sheet_->SplitLimits(low, high);
  auto split = [&] { return int(sheet_->NameList().GetWindowRect().Width()); };
  const int start = split();
  ASSERT_GT(start, low);
  ASSERT_LT(start, high);
  // The cursor over the gap (one pixel: the absolute input's rounding is measured and
  // made up for first).
  const POINT g = ScreenOf(*sheet_, start, 50);
  const struct { int x, y; } gap = {int(g.x), int(g.y)};
  testkit::MouseTo(gap.x, gap.y);
  Pump();
  POINT at;
  ::GetCursorPos(&at);
  const int dx = int(gap.x - at.x), dy = int(gap.y - at.y);
  auto to = [&](int x, int y) { testkit::MouseTo(x + dx, y + dy); };
  to(gap.x, gap.y);
  Pump();
  ::GetCursorPos(&at);
  ASSERT_EQ(gap.x, int(at.x));
  EXPECT_EQ(::LoadCursorA(nullptr, IDC_SIZEWE), ::GetCursor());
  testkit::Image before = testkit::Capture(*sheet_);
  // A drag that comes back to where it started leaves the sheet as it was: the bar
  // leaves no trace.
  testkit::InputFeed there;
  there.Press();
  for (int x : {gap.x + 20, gap.x + 40, gap.x + 60, gap.x + 30, gap.x}) there.Then([=] { to(x, gap.y); });
  there.Release();
  ASSERT_TRUE(there.Run());
  PaintNow(*sheet_);
  EXPECT_EQ(start, split());
  testkit::Image after = testkit::Capture(*sheet_);
  EXPECT_EQ(before.rgb, after.rgb);
  // The capture taken away mid-drag: the bar goes, the border stays.
  testkit::InputFeed lost;
  lost.Press();
  lost.Then([=] { to(gap.x + 50, gap.y); });
  lost.Then([] { ::ReleaseCapture(); });
  lost.Then([=] { to(gap.x + 80, gap.y); });
  lost.Release();
  ASSERT_TRUE(lost.Run());
  PaintNow(*sheet_);
  EXPECT_EQ(start, split());
  EXPECT_EQ(before.rgb, testkit::Capture(*sheet_).rgb);
  // Dragged past the right edge: stops at the upper limit; past the left, the lower.
  to(gap.x, gap.y);
  Pump();
  testkit::InputFeed right;
  right.Press();
  for (int x : {gap.x + 100, gap.x + 400, gap.x + 1000}) right.Then([=] { to(x, gap.y); });
  right.Release();
  ASSERT_TRUE(right.Run());
  Pump();
  EXPECT_EQ(high, split());
  // The emulated 32-bit lane's Wine loses the press of the next drag, which starts on
  // the bar where the last one left it at the upper limit: the sheet never sees it and
  // the bar stays there. Every step before runs in the lane too.
  if (sizeof(void*) == 4)
    GTEST_SKIP() << "emulated 32-bit lane: a press on the bar at the upper split limit never reaches the sheet";
  const POINT n = ScreenOf(*sheet_, split(), 50);
  const struct { int x, y; } now = {int(n.x), int(n.y)};
  to(now.x, now.y);
  Pump();
  testkit::InputFeed back;
  back.Press();
  for (int x : {now.x - 100, now.x - 300, now.x - 1000}) back.Then([=] { to(x, now.y); });
  back.Release();
  ASSERT_TRUE(back.Run());
  Pump();
  EXPECT_EQ(low, split());
  // The value column starts one pixel right of the names and reaches the right edge.
  TRect names = sheet_->NameList().GetWindowRect(), values = sheet_->ValueList().GetWindowRect();
  EXPECT_EQ(names.right + 1, values.left);
  EXPECT_EQ(sheet_->GetWindowRect().right, values.right);
}

}  // namespace
