// The owner-drawn lists under Xvfb: objects filled in embedding order at any depth,
// methods with extension methods once, case-sensitive find, whole long names, and
// entries drawn into a bitmap: bold, grey, selected, the empty list.
#include "developer/ownerdrawcombo.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "devkit.h"
#include "store/iinterobj.h"
#include "store/interobj.h"
#include "winlib/window.h"

namespace {

using namespace devkit;

const std::string kLongName = "Long" + std::string(196, 'n');  // 200 characters

// A native part that offers extension methods, one of them twice and one also a Basic
// method of the object.
class ExtNative : public IInterObj {
 public:
  ExtNative() : IInterObj(nullptr) {}
  void PO_Load(IStream*) override {}
  void PO_Save(IStream*, int) override {}
  // The list mixes "\n" and "\r\n", so a reader that kept the carriage return would see two
  // different names for "Open". "Go" is also a Sub of the Basic object.
  void getExtMethodList(RWCString& out) override { out = "Go\nOpen\nOpen\r\nClose"; }
};

// The events list as the method editor window has it: bold when the object has a
// handler for the event.
class EventList : public TOwnerDrawCombo {
 public:
  using TOwnerDrawCombo::TOwnerDrawCombo;
  InterObjRep* obj = nullptr;
  EntryState EntryStateAt(int index) override {
    EntryState s;
    InterObjRep* where = nullptr;
    // Without an object no entry is bold. The lookup also hands back where the handler was found,
    // which does not matter here.
    s.bold = obj && obj->findEventHandler(NameAt(index).c_str(), &where) != nullptr;
    return s;
  }
};

// A list whose states the test sets.
class StateList : public TOwnerDrawCombo {
 public:
  using TOwnerDrawCombo::TOwnerDrawCombo;
  EntryState state;
  EntryState EntryStateAt(int) override { return state; }
};

// Opens all the types before closing any, so each one lies inside the one before: Nested(2) gives
// L1 holding L2, followed by two "End Type" lines.
std::string Nested(int depth) {
  std::string t;
  for (int i = 1; i <= depth; ++i) t += "Type L" + std::to_string(i) + "\n";
  for (int i = 1; i <= depth; ++i) t += "End Type\n";
  return t;
}

void ReadOnce() {
  // The initialiser of a local static runs on the first call only. The objects stay in the store
  // for the later tests, so the text is read and the native part attached just once.
  static bool done = [] {
    std::string error;
    EXPECT_TRUE(ReadObjects(
        "Type Outer\n  Type Inner\n    Type Deep\n    End Type\n  End Type\n"
        "  Type Other\n  End Type\nEnd Type\n"
        "Type Deep20\n" +
            Nested(20) +
            "End Type\n"
            "Type " +
            kLongName +
            "\n  Type Part\n  End Type\nEnd Type\n"
            "Type Ext\n  Dim Stored As Long\n  Property Size Get GetSize As Long\n"
            "  Sub Go()\n  End Sub\n"
            "  Function GetSize() As Long\n  End Function\nEnd Type\n"
            "Type Evented\n  Event Moved()\n  Event Sized()\n  Sub Moved()\n  End Sub\nEnd Type\n",
        &error))
        << error;
    InterObjRep* ext = ObjectStore::find("Ext");
    EXPECT_NE(nullptr, ext);
    if (ext) ext->attachNative(new ExtNative);
    return true;
  }();
  (void)done;
}

class Combo : public ::testing::Test {
 protected:
  // The combos are built with parent_ as their parent before any window exists; creating the
  // parent creates their windows with it. TearDown deletes only parent_, so the raw pointers are
  // good for one test.
  void SetUp() override {
    ReadOnce();
    parent_.reset(new TWindow(nullptr, "combo parent"));
    parent_->Attr.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    objects_ = new TOwnerDrawCombo(parent_.get(), 101, 0, 0, 300, 200);
    events_ = new EventList(parent_.get(), 102, 0, 30, 300, 200);
    states_ = new StateList(parent_.get(), 103, 0, 60, 300, 200);
    ASSERT_TRUE(parent_->Create());
  }
  void TearDown() override { parent_.reset(); }
  // The brackets make the leading spaces of embedded names visible, and an empty list gives an
  // empty string.
  static std::string Entries(const TOwnerDrawCombo& c) {
    std::string s;
    for (int i = 0; i < c.GetCount(); ++i) s += "[" + c.NameAt(i) + "]";
    return s;
  }

  std::unique_ptr<TWindow> parent_;
  TOwnerDrawCombo* objects_ = nullptr;
  EventList* events_ = nullptr;
  StateList* states_ = nullptr;
};

TEST_F(Combo, MadeOwnerDrawnWithTheNormalFontsHeight) {
  const DWORD style = DWORD(::GetWindowLongA(objects_->HWindow, GWL_STYLE));
  // Checks that all bits of kStyle are present and allows others, since the window may carry more
  // styles than were asked for.
  EXPECT_EQ(DWORD(TOwnerDrawCombo::kStyle), style & DWORD(TOwnerDrawCombo::kStyle));
  LOGFONTA normal = {}, bold = {};
  ASSERT_TRUE(::GetObjectA(TOwnerDrawCombo::NormalFont(), sizeof normal, &normal));
  ASSERT_TRUE(::GetObjectA(TOwnerDrawCombo::BoldFont(), sizeof bold, &bold));
  EXPECT_STREQ("Arial", normal.lfFaceName);
  EXPECT_EQ(16, normal.lfHeight);
  EXPECT_EQ(400, normal.lfWeight);
  EXPECT_EQ(700, bold.lfWeight);
  EXPECT_EQ(1, bold.lfCharSet);
  MEASUREITEMSTRUCT m = {};
  objects_->MeasureItem(m);
  EXPECT_GT(m.itemHeight, 10u);
  // The control must use the height MeasureItem reports, or entries would be clipped or spaced
  // wrongly.
  EXPECT_EQ(int(m.itemHeight), int(::SendMessageA(objects_->HWindow, CB_GETITEMHEIGHT, 0, 0)));
}

TEST_F(Combo, ObjectsFollowTheirContainersTwoSpacesIn) {
  objects_->FillWithObjects(ObjectStore::find("Outer"));
  // The indent does not grow with the depth: Deep lies inside Inner but gets the same two spaces.
  // The order is depth first, so Deep comes before Other.
  EXPECT_EQ("[Outer][  Inner][  Deep][  Other]", Entries(*objects_));
  objects_->FillWithObjects(ObjectStore::find("Deep20"));
  std::string want = "[Deep20]";
  for (int i = 1; i <= 20; ++i) want += "[  L" + std::to_string(i) + "]";
  EXPECT_EQ(want, Entries(*objects_));
  // Selecting the deepest: found by walking the root's embedded objects.
  InterObjRep* deepest = ObjectStore::find("Deep20");
  // Goes down one level per step, L1 to L20, and stops at the first name not found, which the
  // assertion below then catches.
  for (int i = 1; i <= 20 && deepest; ++i) deepest = deepest->findEmbed(("L" + std::to_string(i)).c_str());
  ASSERT_NE(nullptr, deepest);
  EXPECT_TRUE(objects_->SelectObject(deepest));
  EXPECT_EQ("  L20", objects_->SelectedName());
  EXPECT_TRUE(objects_->SelectObject(ObjectStore::find("Deep20")));
  EXPECT_EQ(0, objects_->GetSelIndex());
  // Not embedded in the root: the selection stays.
  EXPECT_FALSE(objects_->SelectObject(ObjectStore::find("Outer")));
  EXPECT_EQ(0, objects_->GetSelIndex());
}

TEST_F(Combo, ALongNameIsListedAndSelectedWhole) {
  InterObjRep* obj = ObjectStore::find(kLongName.c_str());
  ASSERT_NE(nullptr, obj);
  objects_->FillWithObjects(obj);
  EXPECT_EQ(kLongName, objects_->NameAt(0));
  EXPECT_EQ(0, objects_->SelectByName(kLongName));
  EXPECT_EQ(kLongName, objects_->SelectedName());
  EXPECT_TRUE(objects_->SelectObject(obj->findEmbed("Part")));
  EXPECT_EQ("  Part", objects_->SelectedName());
  // The first 127 characters are a true prefix of the entry and still must not match.
  // CB_FINDSTRING would accept such a prefix, so the search has to compare whole names.
  EXPECT_EQ(-1, objects_->FindByName(kLongName.substr(0, 127)));
}

TEST_F(Combo, MethodsWithExtensionMethodsOnce) {
  objects_->FillWithMethods(ObjectStore::find("Ext"));
  // "Go" comes from both the Basic code and the native part, and "Open" twice from the latter, yet
  // each is listed once. The property Size is listed beside GetSize; the variable Stored is not.
  EXPECT_EQ("[Close][GetSize][Go][Open][Size]", Entries(*objects_));
  objects_->FillWithMethods(ObjectStore::find("Outer"));
  // An object without methods must also clear what the previous fill left.
  EXPECT_EQ("", Entries(*objects_));
}

TEST_F(Combo, FindByNameKeepsCase) {
  // Three of the names differ in case alone. CB_FINDSTRINGEXACT ignores case and could return any
  // one of them, so the loop below reads back the text at the index found.
  for (const char* name : {"go", "GO", "Go", "gone"}) objects_->AddString(name);
  for (const char* name : {"Go", "go", "GO", "gone"}) {
    int at = objects_->FindByName(name);
    ASSERT_GE(at, 0) << name;
    EXPECT_EQ(name, objects_->NameAt(at));
    EXPECT_EQ(at, objects_->SelectByName(name));
    EXPECT_EQ(name, objects_->SelectedName());
  }
  EXPECT_EQ(-1, objects_->FindByName("gO"));
  EXPECT_EQ(-1, objects_->SelectByName("gO"));
  // A failed selection leaves the last one, made by the loop, in place.
  EXPECT_EQ("gone", objects_->SelectedName());
}

// Entry index drawn into a white 200 x 20 bitmap with itemState; the pixels.
struct Drawn {
  std::vector<COLORREF> pixels;
  int Count(COLORREF c) const {
    int n = 0;
    for (COLORREF p : pixels) n += p == c;
    return n;
  }
  int NotCount(COLORREF c) const { return int(pixels.size()) - Count(c); }
};

// Calls DrawItem directly with a structure filled in as Windows would do it, so the result does
// not depend on what is on the screen. For the empty list, index -1 becomes the itemID UINT(-1).
Drawn Draw(TOwnerDrawCombo& combo, int index, UINT itemState) {
  const int w = 200, h = 20;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  // A negative height stores the rows from the top down. At 32 bits a pixel there is no padding
  // between rows, so the loop below can walk w * h pixels in one run.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = ::CreateCompatibleDC(nullptr);
  HBITMAP bmp = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // The previous bitmap is kept because a bitmap cannot be deleted while it is selected into a
  // device context.
  HGDIOBJ old = ::SelectObject(dc, bmp);
  RECT all = {0, 0, w, h};
  ::FillRect(dc, &all, HBRUSH(::GetStockObject(WHITE_BRUSH)));
  HGDIOBJ fontBefore = ::GetCurrentObject(dc, OBJ_FONT);
  DRAWITEMSTRUCT d = {};
  d.CtlType = ODT_COMBOBOX;
  d.itemID = UINT(index);
  d.itemAction = ODA_DRAWENTIRE;
  d.itemState = itemState;
  d.hwndItem = combo.HWindow;
  d.hDC = dc;
  d.rcItem = all;
  combo.DrawItem(d);
  EXPECT_EQ(fontBefore, ::GetCurrentObject(dc, OBJ_FONT));  // put back
  ::GdiFlush();
  Drawn out;
  const auto* p = static_cast<const unsigned char*>(bits);
  // The bytes of a pixel lie in the order blue, green, red, so they are swapped into RGB(). The
  // flush above makes sure that pending drawing has reached the bits.
  for (int i = 0; i < w * h; ++i) out.pixels.push_back(RGB(p[4 * i + 2], p[4 * i + 1], p[4 * i]));
  ::SelectObject(dc, old);
  ::DeleteObject(bmp);
  ::DeleteDC(dc);
  return out;
}

COLORREF Sys(int index) { return ::GetSysColor(index) & 0xFFFFFF; }

TEST_F(Combo, AnEventWithAHandlerIsDrawnBold) {
  events_->obj = ObjectStore::find("Evented");
  ASSERT_NE(nullptr, events_->obj);
  events_->AddString("Moved");
  events_->AddString("Sized");
  EXPECT_TRUE(events_->EntryStateAt(events_->FindByName("Moved")).bold);
  EXPECT_FALSE(events_->EntryStateAt(events_->FindByName("Sized")).bold);
  // The same text drawn bold and normal: bold lays more ink.
  states_->AddString("Moved");
  states_->state = {};
  int normalInk = Draw(*states_, 0, 0).Count(Sys(COLOR_WINDOWTEXT));
  int boldInk = Draw(*events_, events_->FindByName("Moved"), 0).Count(Sys(COLOR_WINDOWTEXT));
  EXPECT_GT(normalInk, 0);
  // Asks for over a fifth more text pixels: with 100 in the normal face, bold needs at least 121.
  // The check above keeps a blank drawing from passing as normal ink.
  EXPECT_GT(boldInk, normalInk + normalInk / 5);
}

TEST_F(Combo, GreySelectedFocusAndTheEmptyList) {
  states_->AddString("Member");
  // Not bold, but grey. The text must then appear in the grey text colour on the ordinary window
  // background.
  states_->state = {false, true};
  Drawn grey = Draw(*states_, 0, 0);
  EXPECT_GT(grey.Count(Sys(COLOR_GRAYTEXT)), 0);
  EXPECT_GT(grey.Count(Sys(COLOR_WINDOW)), 0);
  states_->state = {};
  Drawn selected = Draw(*states_, 0, ODS_SELECTED);
  // More than 2000 of the 4000 pixels: the highlight has to fill the entry, not just frame it.
  EXPECT_GT(selected.Count(Sys(COLOR_HIGHLIGHT)), 200 * 20 / 2);
  EXPECT_GT(selected.Count(Sys(COLOR_HIGHLIGHTTEXT)), 0);
  // The empty list: nothing, or the focus rectangle alone when selected.
  Drawn none = Draw(*states_, -1, 0);
  EXPECT_EQ(0, none.NotCount(RGB(255, 255, 255)));
  Drawn focus = Draw(*states_, -1, ODS_SELECTED);
  EXPECT_GT(focus.NotCount(RGB(255, 255, 255)), 0);
  EXPECT_LT(focus.NotCount(RGB(255, 255, 255)), 200 * 20 / 2);  // a dotted frame, no fill
}

}  // namespace
