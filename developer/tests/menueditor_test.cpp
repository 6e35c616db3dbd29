// The menu editor under Xvfb: its stream block, the dialog and its tool box, the preview
// of bars and popups, selection by real menu messages and by pointing, the insertion
// rules, the fields writing through to the menu objects (read back from Basic, and a form
// still calling "<item>_Click"), "SelectPopup", the name prompts and their boxes, and
// the geometry after a real drag. Prompts and boxes are answered by the test.
#include "developer/menueditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "developer/menueditdialog.h"
#include "devkit.h"
#include "guiobjects1/imenu.h"
#include "guiobjects1/imenubar.h"
#include "guiobjects1/ipopupmenu.h"
#include "owlext/hinttoolbox.h"
#include "testkit/inputfeed.h"
#include "testkit/testkit.h"
#include "winlib/dialog.h"

namespace {

using namespace devkit;
using D = TMenuEditDialog;

// The editor "MeEd" logs "Help" and answers "SelectPopup" as its fields say.
const char kEditorType[] =
    "Type MeEd From MenuEditor\n"
    "  Dim Helped As Long\n"
    "  Dim Asked As Long\n"
    "  Dim AskedFor As String\n"
    "  Dim Target As Object\n"
    "  Dim AnswerHandled As Integer\n"
    "  Dim AnswerCaption As String\n"
    "  Dim Answer As Object\n"
    "  Function TryUnload() As String\n"
    "    Dim s As String\n"
    "    Dim r As Integer\n"
    "    s = \"kept\"\n"
    "    r = TextUnload(\"  \", s)\n"
    "    TryUnload = r & \"|\" & s\n"
    "  End Function\n"
    "  Sub Help()\n"
    "    Helped = Helped + 1\n"
    "  End Sub\n"
    "  Function SelectPopup(container As Menu, caption As String, handled As Integer) As PopupMenu\n"
    "    Asked = Asked + 1\n"
    "    If container = Target Then\n"
    "      AskedFor = \"target\"\n"
    "    Else\n"
    "      AskedFor = \"other\"\n"
    "    End If\n"
    "    caption = AnswerCaption\n"
    "    handled = AnswerHandled\n"
    "    If Answer = Nothing Then\n"
    "    Else\n"
    "      Set SelectPopup = Answer\n"
    "    End If\n"
    "  End Function\n"
    "End Type\n";

void Prepare() {
  static bool done = [] {
    Publish();
    BasicOutcome out = RunBasic("ModuleManager.PublishObjectDLL(\"oviui1\")");
    EXPECT_TRUE(out.ok) << out.error;
    std::string error;
    EXPECT_TRUE(ReadObjects(kEditorType, &error)) << error;
    return true;
  }();
  (void)done;
}

MenuEditor* Ed() {
  Prepare();
  return MenuEditor::Native(ObjectStore::find("MeEd"));
}
D& Dlg() { return Ed()->Dialog(); }
HWND Box() { return Dlg().HWindow; }

// A new menu object of class cls ("PopupMenu", "MenuBar") with command items named by
// names ("-" a separator).
template <class T = iMenu>
T* NewMenu(const char* cls, const std::string& name, std::initializer_list<const char*> items = {}) {
  Prepare();
  InterObjRep* obj = storekit::KeptObject(TestModule(), ObjectStore::find(cls), name.c_str());
  iMenu* m = iMenu::Native(obj);
  EXPECT_NE(nullptr, m) << name;
  for (const char* item : items) {
    if (std::string(item) == "-")
      iPopupMenu::Native(obj)->imInsertSeparator(-1);
    else
      m->imInsertItem(item, (std::string("Cap ") + item).c_str(), -1);
  }
  return dynamic_cast<T*>(m);
}
std::string Unique(const char* stem) {
  static int n = 0;
  return stem + std::to_string(++n);
}

void Edit(iMenu* m) {
  InterObj obj(m ? m->storeObj() : nullptr);
  Ed()->imEdit(&obj);
  ASSERT_NE(nullptr, Box());
}

std::string Text(int id) {
  char text[512] = "";
  ::GetDlgItemTextA(Box(), id, text, sizeof text);
  return text;
}
bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(Box(), id)) != 0; }
int ComboSel(int id) { return int(::SendDlgItemMessageA(Box(), id, CB_GETCURSEL, 0, 0)); }
int ComboCount(int id) { return int(::SendDlgItemMessageA(Box(), id, CB_GETCOUNT, 0, 0)); }
std::string ComboSelText(int id) {
  int sel = ComboSel(id);
  char text[512] = "";
  if (sel >= 0) ::SendDlgItemMessageA(Box(), id, CB_GETLBTEXT, WPARAM(sel), LPARAM(text));
  return text;
}
bool GadgetEnabled(int id) {
  Dlg().IdleAction(0);
  TGadget* g = Dlg().ToolBox()->GadgetWithId(id);
  return g && g->GetEnabled();
}

// A real WM_MENUSELECT for the item at pos of menu, as the system sends it.
void Point(HMENU menu, int pos) {
  UINT state = ::GetMenuState(menu, UINT(pos), MF_BYPOSITION);
  UINT id = ::GetSubMenu(menu, pos) ? UINT(pos) : (state & MF_SEPARATOR) ? UINT(pos) : ::GetMenuItemID(menu, pos);
  // A submenu's state has its item count in the high byte.
  UINT flags = ::GetSubMenu(menu, pos) ? (state & 0xFF) | MF_POPUP : state & 0xFFFF;
  ::SendMessageA(Box(), WM_MENUSELECT, MAKEWPARAM(id, flags), LPARAM(menu));
}
void Command(int id) { ::SendMessageA(Box(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }
void Notify(int id, int code) {
  ::SendMessageA(Box(), WM_COMMAND, MAKEWPARAM(id, code), LPARAM(::GetDlgItem(Box(), id)));
}
void PickCombo(int id, int index) {
  ::SendDlgItemMessageA(Box(), id, CB_SETCURSEL, WPARAM(index), 0);
  Notify(id, CBN_SELCHANGE);
}
void Pump() {
  testkit::PumpUntil([] { return false; }, 50);
}

std::string Str(ValStringRep* rep) { return ValString(rep).str(); }

// The menu's items as "name:caption" joined by "|" ("-" a separator, "P<name>" a popup).
std::string Shape(iMenu* m) {
  std::string s;
  HMENU h = m->GetHMenu();
  for (int pos = 0; pos < ::GetMenuItemCount(h); ++pos) {
    if (pos) s += "|";
    if (HMENU sub = ::GetSubMenu(h, pos)) {
      iPopupMenu* p = iPopupMenu::find(sub);
      s += "P" + std::string(p ? p->storeObj()->name() : "?") + ":" + Str(m->imCaptAt(short(pos)));
    } else if (m->StateAt(pos) & MF_SEPARATOR) {
      s += "-";
    } else {
      s += Str(m->imNameAt(short(pos))) + ":" + Str(m->imCaptAt(short(pos)));
    }
  }
  return s;
}

// Answers the name prompts (the input dialogs) as they open, in order: fill may type into
// the prompt and answers the button to press (IDOK, IDCANCEL). The menu editor's own
// dialog, activated again when a prompt closes, is left alone (a general box answerer
// would take it for a box).
class PromptAnswerer {
 public:
  struct Seen {
    std::string title, prompt;
  };
  PromptAnswerer() : hook_(::SetWindowsHookExA(WH_CBT, &PromptAnswerer::Cbt, nullptr, ::GetCurrentThreadId())) {
    current_ = this;
  }
  ~PromptAnswerer() {
    ::UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  void Answer(std::function<int(HWND)> fill) { script_.push_back(std::move(fill)); }
  // Types text and presses OK.
  void Type(const std::string& text) {
    Answer([text](HWND box) {
      testkit::SetItemText(box, TInputDialog::IdEdit, text.c_str());
      return IDOK;
    });
  }
  std::vector<Seen> seen;

 private:
  static LRESULT CALLBACK Cbt(int code, WPARAM wp, LPARAM lp) {
    PromptAnswerer* self = current_;
    HWND w = HWND(wp);
    if (self && code == HCBT_ACTIVATE && ::GetDlgItem(w, TInputDialog::IdEdit) &&
        std::find(self->prompts_.begin(), self->prompts_.end(), w) == self->prompts_.end()) {
      self->prompts_.push_back(w);
      ::SetTimer(w, 0x7E58, 20, &PromptAnswerer::Fill);  // once the prompt is whole
    }
    return ::CallNextHookEx(self ? self->hook_ : nullptr, code, wp, lp);
  }
  static void CALLBACK Fill(HWND box, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(box, id);
    PromptAnswerer* self = current_;
    if (!self) return;
    char title[128] = "";
    ::GetWindowTextA(box, title, sizeof title);
    self->seen.push_back({title, testkit::ItemText(box, TInputDialog::IdPrompt)});
    int answer = IDCANCEL;
    if (!self->script_.empty()) {
      answer = self->script_.front()(box);
      self->script_.pop_front();
    }
    ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
  }
  static PromptAnswerer* current_;
  HHOOK hook_;
  std::deque<std::function<int(HWND)>> script_;
  std::vector<HWND> prompts_;
};
PromptAnswerer* PromptAnswerer::current_ = nullptr;

// ---- the stream and the plain members ----

TEST(MenuEditorStream, NewEditorRevisionsAndStateBits) {
  MenuEditor* ed = MenuEditor::Native(storekit::KeptObject(TestModule(), (Prepare(), MenuEditor::PO_GetObject()), "StreamMe"));
  ASSERT_NE(nullptr, ed);
  EXPECT_EQ((Bytes{1, 1, 1}), SaveBytes(*ed));
  try {
    LoadBytes(*ed, {2, 1, 1});
    ADD_FAILURE() << "revision 2 loaded";
  } catch (const ObjectLoadFailed& e) {
    EXPECT_EQ("MenuEditor", std::string(e.arg(0)));
  }
  // The window's state bits do not outlive it: a loaded editor has no window.
  LoadBytes(*ed, {1, 1, 0xF0});
  EXPECT_EQ((Bytes{1, 1, 0}), SaveBytes(*ed));
  LoadBytes(*ed, {1, 1, 0xF1});
  EXPECT_EQ((Bytes{1, 1, 1}), SaveBytes(*ed));
  EXPECT_EQ(nullptr, ed->Dialog().HWindow);
}

TEST(MenuEditorMembers, TextUnloadWritesNothingAndRefreshDoesNothing) {
  Prepare();
  EXPECT_EQ("-1|kept", BasicValue("MeEd.TryUnload()", "String"));
  BasicOutcome out = RunBasic("MeEd.Refresh(13)");
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ(nullptr, Ed()->Dialog().HWindow);  // neither made the window
}

// ---- the dialog ----

TEST(MenuEditorDialog, ShowMakesTheDialogWithItsToolBox) {
  Prepare();
  BasicOutcome out = RunBasic("MeEd.Show");
  ASSERT_TRUE(out.ok) << out.error;
  ASSERT_NE(nullptr, Box());
  EXPECT_EQ("-1", BasicValue("MeEd.Visible"));
  char caption[64] = "";
  ::GetWindowTextA(Box(), caption, sizeof caption);
  EXPECT_STREQ("Menu Editor", caption);
  // The template's menu: one grey entry.
  HMENU saved = Dlg().SavedMenu();
  ASSERT_NE(nullptr, saved);
  EXPECT_EQ(saved, ::GetMenu(Box()));
  char entry[32] = "";
  ::GetMenuStringA(saved, 0, entry, sizeof entry, MF_BYPOSITION);
  EXPECT_STREQ("<no items>", entry);
  EXPECT_TRUE(::GetMenuState(saved, 0, MF_BYPOSITION) & MF_GRAYED);
  // The accelerator keys, then "(custom)".
  EXPECT_EQ(127, ComboCount(D::IdAccelerator));
  // The tool box: six hint buttons in order, separators between them.
  THintToolBox* tools = Dlg().ToolBox();
  ASSERT_NE(nullptr, tools);
  ASSERT_NE(nullptr, tools->HWindow);
  const int order[] = {D::CmInsertItem, D::CmInsertSeparator, D::CmInsertPopup,
                       D::CmRemoveItem, D::CmNewPopup,        D::CmNewBar};
  const char* hints[] = {"Insert command item", "Insert separator", "Insert popup menu",
                         "Remove item",         "New popup menu",   "New menu bar"};
  int n = 0;
  for (TGadget* g = tools->FirstGadget(); g; g = g->NextGadget())
    if (auto* h = dynamic_cast<THintGadget*>(g)) {
      ASSERT_LT(n, 6);
      EXPECT_EQ(order[n], h->GetId());
      EXPECT_STREQ(hints[n], h->HintText);
      ++n;
    }
  EXPECT_EQ(6, n);
  EXPECT_EQ(11, tools->NumGadgets());
  // Nothing edited: only the New buttons.
  for (int id : order) EXPECT_EQ(id == D::CmNewPopup || id == D::CmNewBar, GadgetEnabled(id)) << id;
  for (int id : {D::IdPrevious, D::IdNext, D::IdMoveUp, D::IdMoveDown, D::IdName, D::IdCaption, D::IdChecked,
                 D::IdAccelerator})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_EQ("Menu:", Text(D::IdMenuKind));
  out = RunBasic("MeEd.Visible = False");
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_FALSE(::IsWindowVisible(Box()));
  EXPECT_EQ("0", BasicValue("MeEd.Visible"));
  RunBasic("MeEd.BringToTop");
  EXPECT_TRUE(::IsWindowVisible(Box()));
}

TEST(MenuEditorPreview, APopupIsTheSingleEntryOfABarThatGoesOnTheNextSwitch) {
  iPopupMenu* pop = NewMenu<iPopupMenu>("PopupMenu", Unique("PreviewPop"), {"one", "two"});
  Edit(pop);
  EXPECT_EQ("PopupMenu:", Text(D::IdMenuKind));
  HMENU bar = ::GetMenu(Box());
  ASSERT_NE(nullptr, bar);
  EXPECT_NE(Dlg().SavedMenu(), bar);
  EXPECT_EQ(1, ::GetMenuItemCount(bar));
  EXPECT_EQ(pop->GetHMenu(), ::GetSubMenu(bar, 0));
  char entry[128] = "";
  ::GetMenuStringA(bar, 0, entry, sizeof entry, MF_BYPOSITION);
  EXPECT_EQ(pop->storeObj()->name(), std::string(entry));
  EXPECT_TRUE(Ed()->stateBit(MenuEditor::kOwnPreview));
  EXPECT_EQ(pop->storeObj(), Dlg().EditedMenu());
  EXPECT_EQ(pop->storeObj()->fullName(), ComboSelText(D::IdMenuCombo).substr(ComboSelText(D::IdMenuCombo).find_first_not_of(' ')));

  // Another menu: the preview bar is destroyed, the popup lives on.
  iMenuBar* empty = NewMenu<iMenuBar>("MenuBar", Unique("EmptyBar"));
  Edit(empty);
  EXPECT_FALSE(::IsMenu(bar));
  EXPECT_FALSE(Ed()->stateBit(MenuEditor::kOwnPreview));
  EXPECT_EQ(pop, iPopupMenu::find(pop->GetHMenu()));
  EXPECT_TRUE(::IsMenu(pop->GetHMenu()));
  EXPECT_EQ(2, ::GetMenuItemCount(pop->GetHMenu()));
  // An empty bar previews as the template's "<no items>".
  EXPECT_EQ(Dlg().SavedMenu(), ::GetMenu(Box()));
  EXPECT_EQ("MenuBar:", Text(D::IdMenuKind));
  // A bar with items is itself the preview.
  iMenuBar* full = NewMenu<iMenuBar>("MenuBar", Unique("FullBar"), {"file"});
  Edit(full);
  EXPECT_EQ(full->GetHMenu(), ::GetMenu(Box()));
  // Nothing: the template's menu again.
  Edit(nullptr);
  EXPECT_EQ(Dlg().SavedMenu(), ::GetMenu(Box()));
  EXPECT_EQ("Menu:", Text(D::IdMenuKind));
  EXPECT_EQ(nullptr, Dlg().EditedMenu());
  // Something that is not a menu is ignored.
  Edit(full);
  InterObj notMenu(ObjectStore::find("MeEd"));
  Ed()->imEdit(&notMenu);
  EXPECT_EQ(full->storeObj(), Dlg().EditedMenu());
}

TEST(MenuEditorSelection, PointingFillsTheFields) {
  iPopupMenu* pop = NewMenu<iPopupMenu>("PopupMenu", Unique("SelPop"), {"alpha", "-", "gamma"});
  iPopupMenu* sub = NewMenu<iPopupMenu>("PopupMenu", Unique("SelSub"), {"deep"});
  {
    InterObj ref(sub->storeObj());
    ASSERT_TRUE(pop->imInsertPopup(&ref, "Sub&menu", -1));
  }
  pop->imCheckItem("gamma", 1);
  Edit(pop);
  HMENU h = pop->GetHMenu();
  // The close notice and the preview's own entry change nothing.
  ::SendMessageA(Box(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  Point(::GetMenu(Box()), 0);
  EXPECT_EQ("", Text(D::IdItemKind));
  EXPECT_EQ(-1, Dlg().Position());

  struct Case {
    int pos;
    const char* kind;
    std::string name, caption;
    bool checkable, checked, accel;
  } cases[] = {
      {0, "Command item", "alpha", "Cap alpha", true, false, true},
      {1, "Separator", "", "", false, false, false},
      {2, "Command item", "gamma", "Cap gamma", true, true, true},
      {3, "Submenu item", sub->storeObj()->name(), "Sub&menu", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    Point(h, c.pos);
    EXPECT_EQ(c.kind, Text(D::IdItemKind));
    EXPECT_EQ(c.name, Text(D::IdName));
    EXPECT_EQ(c.caption, Text(D::IdCaption));
    EXPECT_EQ(c.pos != 1, Enabled(D::IdName));
    EXPECT_EQ(c.checkable, Enabled(D::IdChecked));
    EXPECT_EQ(c.checked, ::IsDlgButtonChecked(Box(), D::IdChecked) == BST_CHECKED);
    EXPECT_EQ(c.accel, Enabled(D::IdAccelerator));
    EXPECT_EQ(c.pos, Dlg().Position());
    EXPECT_EQ(c.pos, ComboSel(D::IdPosition));
    EXPECT_EQ(4, ComboCount(D::IdPosition));
    EXPECT_EQ(c.pos >= 1, Enabled(D::IdPrevious));
    EXPECT_EQ(c.pos >= 1, Enabled(D::IdMoveUp));
    EXPECT_EQ(c.pos < 3, Enabled(D::IdNext));
    EXPECT_EQ(c.pos < 3, Enabled(D::IdMoveDown));
    EXPECT_EQ(pop, Dlg().Container());
    EXPECT_FALSE(Ed()->stateBit(MenuEditor::kBarContainer));
  }
  // "<<" and ">>" walk the items.
  ::SendMessageA(::GetDlgItem(Box(), D::IdPrevious), BM_CLICK, 0, 0);
  EXPECT_EQ(2, Dlg().Position());
  EXPECT_EQ("gamma", Text(D::IdName));
  ::SendMessageA(::GetDlgItem(Box(), D::IdNext), BM_CLICK, 0, 0);
  EXPECT_EQ(3, Dlg().Position());
  // The item names come whole: a long popup name is not cut.
  std::string longName = "L" + std::string(200, 'x') + std::to_string(GetTickCount() % 1000);
  iPopupMenu* longPop = NewMenu<iPopupMenu>("PopupMenu", longName);
  {
    InterObj ref(longPop->storeObj());
    ASSERT_TRUE(pop->imInsertPopup(&ref, "Long", -1));
  }
  Point(h, 4);
  EXPECT_EQ(longName, Text(D::IdName));
}

// Pointing with the real mouse: the bar's entry opens the popup, the item under the mouse
// fills the fields, Escape closes the menu.
TEST(MenuEditorSelection, PointingWithTheMouseInThePreview) {
  iPopupMenu* pop = NewMenu<iPopupMenu>("PopupMenu", Unique("MousePop"), {"first", "second", "third"});
  Edit(pop);
  ::SetForegroundWindow(Box());
  Pump();
  RECT entry{};
  ASSERT_TRUE(::GetMenuItemRect(Box(), ::GetMenu(Box()), 0, &entry));
  int ex = (entry.left + entry.right) / 2, ey = (entry.top + entry.bottom) / 2;
  testkit::InputFeed feed(60);
  feed.MoveTo(ex, ey).Press().Release().Then([] {}).Then([&] {
    RECT item{};
    if (::GetMenuItemRect(Box(), pop->GetHMenu(), 1, &item))
      testkit::MouseTo((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  });
  feed.Then([] {}).Then([] {}).Then([] { testkit::Keystroke(VK_ESCAPE); }).Then([] {
    testkit::Keystroke(VK_ESCAPE);
  });
  ASSERT_TRUE(feed.Run());
  Pump();
  EXPECT_EQ("Command item", Text(D::IdItemKind));
  EXPECT_EQ("second", Text(D::IdName));
  EXPECT_EQ(1, Dlg().Position());
}

// ---- insertion ----

TEST(MenuEditorInsert, TheInsertionTable) {
  struct Case {
    const char* what;
    int select;  // -1: nothing
    const char* shape;
  } cases[] = {
      {"nothing selected", -1, "a:Cap a|b:Cap b|c:Cap c|item:Item"},
      {"the last selected", 2, "a:Cap a|b:Cap b|c:Cap c|item:Item"},
      {"a middle one selected", 1, "a:Cap a|b:Cap b|item:Item|c:Cap c"},
      {"the first selected", 0, "a:Cap a|item:Item|b:Cap b|c:Cap c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    iPopupMenu* pop = NewMenu<iPopupMenu>("PopupMenu", Unique("InsPop"), {"a", "b", "c"});
    Edit(pop);
    if (c.select >= 0) Point(pop->GetHMenu(), c.select);
    iMenu* target = nullptr;
    short pos = 0;
    ASSERT_TRUE(Dlg().InsertionTarget(false, target, pos));
    EXPECT_EQ(pop, target);
    EXPECT_EQ(c.select < 0 || c.select == 2 ? -1 : c.select + 1, pos);
    Command(D::CmInsertItem);
    EXPECT_EQ(c.shape, Shape(pop));
    // The new item is selected.
    EXPECT_EQ("Command item", Text(D::IdItemKind));
    EXPECT_EQ("item", Text(D::IdName));
    EXPECT_EQ(Str(pop->imNameAt(Dlg().Position())), "item");
  }
}

TEST(MenuEditorInsert, AnEmptySubmenuTakesTheItemAtItsEnd) {
  iMenuBar* bar = NewMenu<iMenuBar>("MenuBar", Unique("SubBar"), {"x"});
  iPopupMenu* empty = NewMenu<iPopupMenu>("PopupMenu", Unique("EmptySub"));
  {
    InterObj ref(empty->storeObj());
    ASSERT_TRUE(bar->imInsertPopup(&ref, "Empty", 0));
  }
  Edit(bar);
  Point(bar->GetHMenu(), 0);  // the submenu entry on the bar
  EXPECT_EQ("Submenu item", Text(D::IdItemKind));
  EXPECT_TRUE(Ed()->stateBit(MenuEditor::kBarContainer));
  iMenu* target = nullptr;
  short pos = 0;
  ASSERT_TRUE(Dlg().InsertionTarget(false, target, pos));
  EXPECT_EQ(empty, target);
  EXPECT_EQ(-1, pos);
  Command(D::CmInsertItem);
  EXPECT_EQ("item:Item", Shape(empty));
  EXPECT_EQ("P" + std::string(empty->storeObj()->name()) + ":Empty|x:Cap x", Shape(bar));
  EXPECT_EQ(empty, Dlg().Container());
  EXPECT_FALSE(Ed()->stateBit(MenuEditor::kBarContainer));
}

TEST(MenuEditorInsert, SeparatorsOnlyInPopups) {
  iMenuBar* bar = NewMenu<iMenuBar>("MenuBar", Unique("SepBar"), {"a", "b"});
  Edit(bar);
  EXPECT_FALSE(GadgetEnabled(D::CmInsertSeparator));
  EXPECT_TRUE(GadgetEnabled(D::CmInsertItem));
  EXPECT_TRUE(GadgetEnabled(D::CmInsertPopup));
  EXPECT_FALSE(GadgetEnabled(D::CmRemoveItem));  // nothing selected
  Point(bar->GetHMenu(), 0);
  EXPECT_FALSE(GadgetEnabled(D::CmInsertSeparator));
  EXPECT_TRUE(GadgetEnabled(D::CmRemoveItem));
  // Sent anyway, it does nothing.
  Command(D::CmInsertSeparator);
  EXPECT_EQ("a:Cap a|b:Cap b", Shape(bar));
  // In a popup it inserts after the selection.
  iPopupMenu* pop = NewMenu<iPopupMenu>("PopupMenu", Unique("SepPop"), {"a", "b"});
  Edit(pop);
  EXPECT_TRUE(GadgetEnabled(D::CmInsertSeparator));
  Point(pop->GetHMenu(), 0);
  Command(D::CmInsertSeparator);
  EXPECT_EQ("a:Cap a|-|b:Cap b", Shape(pop));
  EXPECT_EQ("Separator", Text(D::IdItemKind));
  EXPECT_EQ(1, Dlg().Position());
  EXPECT_FALSE(Enabled(D::IdName));
}

TEST(MenuEditorInsert, AnItemOnTheBarShowsInThePreviewAtOnce) {
  iMenuBar* bar = NewMenu<iMenuBar>("MenuBar", Unique("GrowBar"));
  Edit(bar);
  EXPECT_EQ(Dlg().SavedMenu(), ::GetMenu(Box()));
  // The tool box's button pressed with the real mouse.
  TGadget* g = Dlg().ToolBox()->GadgetWithId(D::CmInsertItem);
  ASSERT_NE(nullptr, g);
  GadgetEnabled(D::CmInsertItem);
  TRect b = g->GetBounds();
  POINT p{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  ::ClientToScreen(Dlg().ToolBox()->HWindow, &p);
  testkit::InputFeed feed;
  feed.MoveTo(p.x, p.y).Press().Release().Then([] {});
  ASSERT_TRUE(feed.Run());
  ASSERT_TRUE(testkit::PumpUntil([&] { return bar->pdGetItemCount() == 1; }, 3000));
  EXPECT_EQ(bar->GetHMenu(), ::GetMenu(Box()));
  EXPECT_EQ("item:Item", Shape(bar));
  EXPECT_TRUE(Ed()->stateBit(MenuEditor::kBarContainer));
  EXPECT_EQ(0, Dlg().Position());
  EXPECT_FALSE(Enabled(D::IdChecked));  // no check marks on the bar
  EXPECT_FALSE(Enabled(D::IdAccelerator));
}

// ---- removal ----

TEST(MenuEditorRemove, TheLastItemGoesAndTheFieldsEmpty) {
  iPopupMenu* pop = NewMenu<iPopupMenu>("PopupMenu", Unique("RemPop"), {"a", "b", "c"});
  Edit(pop);
  Command(D::CmRemoveItem);  // nothing selected: nothing happens
  EXPECT_EQ(3, pop->pdGetItemCount());
  Point(pop->GetHMenu(), 2);
  Command(D::CmRemoveItem);
  EXPECT_EQ("a:Cap a|b:Cap b", Shape(pop));
  EXPECT_EQ(1, Dlg().Position());  // the selection stays inside
  EXPECT_EQ("b", Text(D::IdName));
  Command(D::CmRemoveItem);
  Command(D::CmRemoveItem);
  EXPECT_EQ(0, pop->pdGetItemCount());
  EXPECT_EQ("", Text(D::IdName));
  EXPECT_EQ("", Text(D::IdCaption));
  EXPECT_EQ("", Text(D::IdItemKind));
  for (int id : {D::IdName, D::IdCaption, D::IdPosition, D::IdPrevious, D::IdNext, D::IdMoveUp, D::IdMoveDown,
                 D::IdChecked, D::IdAccelerator})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_EQ(0, ComboCount(D::IdPosition));
  EXPECT_EQ(-1, Dlg().Position());
  EXPECT_FALSE(GadgetEnabled(D::CmRemoveItem));
  // The popup is still previewed.
  EXPECT_EQ(pop->GetHMenu(), ::GetSubMenu(::GetMenu(Box()), 0));
}

// ---- "SelectPopup" ----

TEST(MenuEditorSelectPopup, TheHandlerAnswers) {
  iPopupMenu* pop = NewMenu<iPopupMenu>("PopupMenu", Unique("HostPop"), {"a"});
  iPopupMenu* chosen = NewMenu<iPopupMenu>("PopupMenu", Unique("Chosen"), {"z"});
  iMenuBar* notPopup = NewMenu<iMenuBar>("MenuBar", Unique("NotPop"));
  Edit(pop);
  Point(pop->GetHMenu(), 0);
  RunBasic("Set MeEd.Target = " + std::string(pop->storeObj()->name()));
  auto run = [&](int handled, const std::string& name, const std::string& caption) {
    RunBasic("MeEd.Asked = 0");
    RunBasic("MeEd.AnswerHandled = " + std::to_string(handled));
    RunBasic("Set MeEd.Answer = " + name);
    RunBasic("MeEd.AnswerCaption = \"" + caption + "\"");
    PromptAnswerer prompts;
    Command(D::CmInsertPopup);
    EXPECT_EQ("1", BasicValue("MeEd.Asked"));
    return prompts.seen.size();
  };
  // 2: nothing inserted, no prompt.
  EXPECT_EQ(0u, run(2, chosen->storeObj()->name(), "Two"));
  EXPECT_EQ("a:Cap a", Shape(pop));
  EXPECT_EQ("target", BasicValue("MeEd.AskedFor", "String"));
  // 1 with something that is not a popup: nothing inserted.
  size_t reports = App().reports.size();
  EXPECT_EQ(0u, run(1, notPopup->storeObj()->name(), "Bar"));
  EXPECT_EQ("a:Cap a", Shape(pop));
  App().reports.resize(reports);
  // 1 with a popup: inserted with the handler's caption, after the selection.
  EXPECT_EQ(0u, run(1, chosen->storeObj()->name(), "&Chosen one"));
  EXPECT_EQ("a:Cap a|P" + std::string(chosen->storeObj()->name()) + ":&Chosen one", Shape(pop));
  EXPECT_EQ("Submenu item", Text(D::IdItemKind));
  EXPECT_EQ(1, Dlg().Position());
  // 1 with a popup that holds the target: the menu's error is shown, nothing inserted,
  // the fields stay.
  iPopupMenu* outer = NewMenu<iPopupMenu>("PopupMenu", Unique("Outer"));
  {
    InterObj ref(pop->storeObj());
    ASSERT_TRUE(outer->imInsertPopup(&ref, "Host", -1));
  }
  Point(pop->GetHMenu(), 0);
  reports = App().reports.size();
  run(1, outer->storeObj()->name(), "Cycle");
  EXPECT_EQ("a:Cap a|P" + std::string(chosen->storeObj()->name()) + ":&Chosen one", Shape(pop));
  ASSERT_EQ(reports + 1, App().reports.size());
  EXPECT_NE(std::string::npos, App().reports.back().find("would then hold itself")) << App().reports.back();
  EXPECT_EQ("a", Text(D::IdName));
  EXPECT_EQ(0, Dlg().Position());
}

TEST(MenuEditorSelectPopup, UnhandledAsksForTheName) {
  iPopupMenu* pop = NewMenu<iPopupMenu>("PopupMenu", Unique("AskPop"), {"a"});
  iPopupMenu* named = NewMenu<iPopupMenu>("PopupMenu", Unique("Named"), {"n"});
  Edit(pop);
  RunBasic("MeEd.AnswerHandled = 0");
  RunBasic("Set MeEd.Answer = Nothing");
  PromptAnswerer prompts;
  prompts.Type(named->storeObj()->name());
  Command(D::CmInsertPopup);
  ASSERT_EQ(1u, prompts.seen.size());
  EXPECT_EQ("Select Popup", prompts.seen[0].title);
  EXPECT_EQ("Enter name of popup menu to insert", prompts.seen[0].prompt);
  EXPECT_EQ("a:Cap a|P" + std::string(named->storeObj()->name()) + ":" + named->storeObj()->name(), Shape(pop));
  // Cancelled, or a name that is no popup: nothing.
  prompts.Answer([](HWND) { return IDCANCEL; });
  Command(D::CmInsertPopup);
  size_t boxes = Boxes().size();
  prompts.Type("NoSuchPopupAnywhere");
  Command(D::CmInsertPopup);
  EXPECT_EQ(3u, prompts.seen.size());
  EXPECT_EQ(2, pop->pdGetItemCount());
  ASSERT_EQ(boxes + 1, Boxes().size());
  EXPECT_EQ("There is no popup menu named 'NoSuchPopupAnywhere'.", Boxes().back());
}

// ---- the fields write through ----

// The popup named name in the dialog, its first item shown; null when there is none.
iPopupMenu* ShowFirstItem(const std::string& name) {
  iPopupMenu* pop = iPopupMenu::Native(ObjectStore::find(name.c_str()));
  if (!pop) return nullptr;
  Edit(pop);
  Point(pop->GetHMenu(), 0);
  return pop;
}

TEST(MenuEditorFields, EachChangeReachesTheMenuAtOnce) {
  Prepare();
  std::string popName = Unique("FieldPop"), formName = Unique("FieldForm"), barName = Unique("FieldBar");
  std::string error;
  ASSERT_TRUE(ReadObjects("Type " + popName + " From PopupMenu\nEnd Type\n" + "Type " + barName +
                              " From MenuBar\nEnd Type\n" + "Type " + formName +
                              " From Form\n  Dim Clicks As String\n"
                              "  Sub Renamed_Click()\n    Clicks = Clicks & \"R\"\n  End Sub\n"
                              "  Sub open_Click()\n    Clicks = Clicks & \"o\"\n  End Sub\nEnd Type\n"
                              "Begin Code\n  " +
                              popName + ".InsertItem(\"open\", \"&Open\", -1)\n  " + popName +
                              ".InsertItem(\"save\", \"&Save\", -1)\n  " + barName + ".InsertPopup(" + popName +
                              ", \"&File\", -1)\n  " + formName + ".MenuBar = " + barName + "\nEnd Code\n",
                          &error))
      << error;
  iPopupMenu* pop = ShowFirstItem(popName);
  ASSERT_NE(nullptr, pop);
  ASSERT_EQ("open", Text(D::IdName));

  // The name, typed for real into the field.
  HWND name = ::GetDlgItem(Box(), D::IdName);
  ::SetForegroundWindow(Box());
  ::SetFocus(name);
  ::SendMessageA(name, EM_SETSEL, 0, -1);
  testkit::InputFeed feed(20);
  for (char c : std::string("Renamed")) feed.Then([c] { testkit::Keystroke(WORD(VkKeyScanA(c) & 0xFF), false, c >= 'A' && c <= 'Z'); });
  feed.Then([] {});
  ASSERT_TRUE(feed.Run());
  Pump();
  EXPECT_EQ("Renamed", Text(D::IdName));
  EXPECT_EQ("Renamed", BasicValue(popName + ".ItemNameAt(0)", "String"));
  // The form calls the handler under the new name.
  short id = pop->imIdAt(0);
  RunBasic(formName + ".Show");
  InterObjRep* form = ObjectStore::find(formName.c_str());
  HWND formWnd = HWND(LONG_PTR(std::stol("0" + BasicValue(formName + ".hWnd"))));
  ASSERT_NE(nullptr, formWnd);
  ::SendMessageA(formWnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  EXPECT_EQ("R", TextOf(form, "Clicks"));

  // Caption, check mark and accelerator.
  testkit::SetItemText(Box(), D::IdCaption, "Re&named");
  EXPECT_EQ("Re&named", BasicValue(popName + ".ItemCaptionAt(0)", "String"));
  ::SendMessageA(::GetDlgItem(Box(), D::IdChecked), BM_CLICK, 0, 0);
  EXPECT_EQ("1", BasicValue("Abs(" + popName + ".ItemIsChecked(\"Renamed\") <> 0)"));
  ::SendMessageA(::GetDlgItem(Box(), D::IdChecked), BM_CLICK, 0, 0);
  EXPECT_EQ("0", BasicValue("Abs(" + popName + ".ItemIsChecked(\"Renamed\") <> 0)"));
  int f5 = int(::SendDlgItemMessageA(Box(), D::IdAccelerator, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("F5")));
  ASSERT_GT(f5, 0);
  PickCombo(D::IdAccelerator, f5);
  EXPECT_EQ(f5, pop->imGetAccelerator("Renamed"));
  EXPECT_EQ("Re&named\tF5", pop->TextAt(0));
  EXPECT_EQ("Re&named", BasicValue(popName + ".ItemCaptionAt(0)", "String"));

  // Moves: "Move down", "Move up" and the position list.
  ::SendMessageA(::GetDlgItem(Box(), D::IdMoveDown), BM_CLICK, 0, 0);
  EXPECT_EQ("Renamed", BasicValue(popName + ".ItemNameAt(1)", "String"));
  EXPECT_EQ(1, Dlg().Position());
  EXPECT_EQ(1, ComboSel(D::IdPosition));
  EXPECT_FALSE(Enabled(D::IdMoveDown));
  ::SendMessageA(::GetDlgItem(Box(), D::IdMoveUp), BM_CLICK, 0, 0);
  EXPECT_EQ("Renamed", BasicValue(popName + ".ItemNameAt(0)", "String"));
  PickCombo(D::IdPosition, 1);
  EXPECT_EQ("save", BasicValue(popName + ".ItemNameAt(0)", "String"));
  EXPECT_EQ(1, Dlg().Position());

  // The other item by ">>"/"<<", renamed through the field as typing would.
  ::SendMessageA(::GetDlgItem(Box(), D::IdPrevious), BM_CLICK, 0, 0);
  EXPECT_EQ("save", Text(D::IdName));
  testkit::SetItemText(Box(), D::IdName, "open");
  EXPECT_EQ("open", BasicValue(popName + ".ItemNameAt(0)", "String"));
  ::SendMessageA(formWnd, WM_COMMAND, MAKEWPARAM(pop->imIdAt(0), 0), 0);
  EXPECT_EQ("Ro", TextOf(form, "Clicks"));
  RunBasic(formName + ".Hide");

  // A bar's item: its caption redraws the bar.
  iMenuBar* bar = iMenuBar::Native(ObjectStore::find(barName.c_str()));
  Edit(bar);
  Point(bar->GetHMenu(), 0);
  EXPECT_EQ("Submenu item", Text(D::IdItemKind));
  EXPECT_EQ(popName, Text(D::IdName));
  testkit::SetItemText(Box(), D::IdCaption, "F&iles");
  EXPECT_EQ("F&iles", BasicValue(barName + ".ItemCaptionAt(0)", "String"));
}

// Keys typed into a field of the dialog, one at a time, as a person types them.
void TypeKeys(int field, const std::string& text) {
  HWND edit = ::GetDlgItem(Box(), field);
  ::SetForegroundWindow(Box());
  ::SetFocus(edit);
  ::SendMessageA(edit, EM_SETSEL, 0, -1);
  testkit::InputFeed feed(20);
  for (char c : text) {
    SHORT vk = ::VkKeyScanA(c);
    feed.Then([vk] { testkit::Keystroke(WORD(vk & 0xFF), false, (vk & 0x100) != 0); });
  }
  feed.Then([] {});
  ASSERT_TRUE(feed.Run());
  Pump();
}

// Leaves the name field by a click into the caption field.
void LeaveName() {
  RECT r;
  ::GetWindowRect(::GetDlgItem(Box(), D::IdCaption), &r);
  testkit::MouseTo(r.left + 5, (r.top + r.bottom) / 2);
  testkit::LeftButton(true);
  testkit::LeftButton(false);
  Pump();
}

// A command item takes each name the menu accepts as it is typed; one it would refuse
// waits, without a box, until the field is left: then one box names it and the field
// shows the name the item kept. A submenu entry's name applies on leaving only, so that
// a partial name that names another popup re-points nothing.
TEST(MenuEditorFields, TypedNamesAreRefusedOnceWhenTheFieldIsLeft) {
  Prepare();
  const std::string popName = Unique("TypedPop"), barName = Unique("TypedBar");
  const std::string shortName = Unique("Pa"), longName = shortName + "b";
  std::string error;
  ASSERT_TRUE(ReadObjects("Type " + popName + " From PopupMenu\nEnd Type\nType " + shortName +
                              " From PopupMenu\nEnd Type\nType " + longName + " From PopupMenu\nEnd Type\nType " +
                              barName + " From MenuBar\nEnd Type\nBegin Code\n  " + popName +
                              ".InsertItem(\"open\", \"&Open\", -1)\n  " + barName + ".InsertPopup(" + popName +
                              ", \"&File\", -1)\nEnd Code\n",
                          &error))
      << error;
  iPopupMenu* pop = ShowFirstItem(popName);
  ASSERT_NE(nullptr, pop);
  ASSERT_EQ("open", Text(D::IdName));

  struct Case {
    const char* typed;
    const char* kept;  // the item's name after typing, and after leaving the field
    bool refused;
  } cases[] = {
      {"My Item", "My", true},  // "My" applied on the way, the blank waits
      {"1st", "My", true},
      {"Quit", "Quit", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const size_t boxes = Boxes().size();
    TypeKeys(D::IdName, c.typed);
    EXPECT_EQ(boxes, Boxes().size());
    EXPECT_EQ(c.typed, Text(D::IdName));
    EXPECT_EQ(c.kept, BasicValue(popName + ".ItemNameAt(0)", "String"));
    LeaveName();
    if (c.refused) {
      ASSERT_EQ(boxes + 1, Boxes().size());
      EXPECT_EQ("'" + std::string(c.typed) +
                    "' is not a name: a name starts with a letter, followed by letters, digits or underscores.",
                Boxes().back());
    } else {
      EXPECT_EQ(boxes, Boxes().size());
    }
    EXPECT_EQ(c.kept, Text(D::IdName));
    EXPECT_EQ(c.kept, BasicValue(popName + ".ItemNameAt(0)", "String"));
  }

  // The bar's entry: typed through the name of another popup, it is re-pointed once,
  // on leaving, at the popup the whole name names.
  iMenuBar* bar = iMenuBar::Native(ObjectStore::find(barName.c_str()));
  ASSERT_NE(nullptr, bar);
  Edit(bar);
  Point(bar->GetHMenu(), 0);
  ASSERT_EQ(popName, Text(D::IdName));
  size_t boxes = Boxes().size();
  TypeKeys(D::IdName, longName);
  EXPECT_EQ(pop->GetHMenu(), ::GetSubMenu(bar->GetHMenu(), 0));
  LeaveName();
  EXPECT_EQ(boxes, Boxes().size());
  iPopupMenu* chosen = iPopupMenu::Native(ObjectStore::find(longName.c_str()));
  ASSERT_NE(nullptr, chosen);
  EXPECT_EQ(chosen->GetHMenu(), ::GetSubMenu(bar->GetHMenu(), 0));
  EXPECT_EQ(longName, Text(D::IdName));
  // A name that names no popup: one box, the entry as it was.
  TypeKeys(D::IdName, "NoPopupHere");
  LeaveName();
  ASSERT_EQ(boxes + 1, Boxes().size());
  EXPECT_EQ("There is no popup menu named 'NoPopupHere'.", Boxes().back());
  EXPECT_EQ(longName, Text(D::IdName));
  EXPECT_EQ(chosen->GetHMenu(), ::GetSubMenu(bar->GetHMenu(), 0));
}

TEST(MenuEditorFields, CustomAcceleratorText) {
  iPopupMenu* pop = NewMenu<iPopupMenu>("PopupMenu", Unique("CustomPop"), {"odd", "plain"});
  // An accelerator text no "AcceleratorKey" entry names.
  ASSERT_TRUE(::ModifyMenuA(pop->GetHMenu(), 0, MF_BYPOSITION | MF_STRING, UINT_PTR(pop->imIdAt(0)), "Odd\tHyper+Q"));
  Edit(pop);
  Point(pop->GetHMenu(), 0);
  EXPECT_EQ("(custom)", ComboSelText(D::IdAccelerator));
  EXPECT_EQ(ComboCount(D::IdAccelerator) - 1, ComboSel(D::IdAccelerator));
  // Choosing "(custom)" leaves the accelerator as it was.
  PickCombo(D::IdAccelerator, ComboCount(D::IdAccelerator) - 1);
  EXPECT_EQ("Odd\tHyper+Q", pop->TextAt(0));
  // An item without one shows "(nothing)".
  Point(pop->GetHMenu(), 1);
  EXPECT_EQ(0, ComboSel(D::IdAccelerator));
}

// ---- the New commands and their prompts ----

TEST(MenuEditorNew, NewMenusByNameAndTheRefusals) {
  iMenuBar* existingBar = NewMenu<iMenuBar>("MenuBar", Unique("TakenBar"));
  iPopupMenu* existingPop = NewMenu<iPopupMenu>("PopupMenu", Unique("TakenPop"));
  Edit(nullptr);
  struct Case {
    int command;
    std::string name;
    const char* title;
    const char* prompt;
    std::string box;  // "" when none
    bool made;
  } cases[] = {
      {D::CmNewPopup, existingBar->storeObj()->name(), "Create new popup menu", "Enter name for new popup to create/edit",
       "An object '" + std::string(existingBar->storeObj()->name()) + "' already exists, which is not a popup menu",
       false},
      {D::CmNewBar, existingPop->storeObj()->name(), "Create new menu bar", "Enter name for new menu bar to create/edit",
       "An object '" + std::string(existingPop->storeObj()->name()) + "' already exists, which is not a menu bar",
       false},
      {D::CmNewPopup, "1stPopup", "Create new popup menu", "Enter name for new popup to create/edit",
       "'1stPopup' is not a name: a name starts with a letter, followed by letters, digits or underscores.", false},
      {D::CmNewPopup, Unique("FreshPop"), "Create new popup menu", "Enter name for new popup to create/edit", "",
       true},
      {D::CmNewBar, Unique("FreshBar"), "Create new menu bar", "Enter name for new menu bar to create/edit", "",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InterObjRep* before = Dlg().EditedMenu();
    PromptAnswerer prompts;
    prompts.Type(c.name);
    size_t boxes = Boxes().size();
    Command(c.command);
    ASSERT_EQ(1u, prompts.seen.size());
    EXPECT_EQ(c.title, prompts.seen[0].title);
    EXPECT_EQ(c.prompt, prompts.seen[0].prompt);
    if (c.box.empty()) {
      EXPECT_EQ(boxes, Boxes().size());
    } else {
      ASSERT_EQ(boxes + 1, Boxes().size());
      EXPECT_EQ(c.box, Boxes().back());
    }
    InterObjRep* obj = ObjectStore::find(c.name.c_str());
    if (c.made) {
      ASSERT_NE(nullptr, obj);
      EXPECT_EQ(obj, Dlg().EditedMenu());
      InterObjRep* cls = c.command == D::CmNewPopup ? iPopupMenu::PO_GetObject() : iMenuBar::PO_GetObject();
      EXPECT_TRUE(obj->canBeTreatedAs(cls));
    } else {
      EXPECT_EQ(before, Dlg().EditedMenu());
      if (c.name == "1stPopup") {
        EXPECT_EQ(nullptr, obj);
      }
    }
  }
  // An existing popup is edited; the prompt keeps 63 characters.
  PromptAnswerer prompts;
  prompts.Type(existingPop->storeObj()->name());
  Command(D::CmNewPopup);
  EXPECT_EQ(existingPop->storeObj(), Dlg().EditedMenu());
  std::string kept;
  prompts.Answer([&](HWND box) {
    HWND edit = ::GetDlgItem(box, TInputDialog::IdEdit);
    ::SendMessageA(edit, WM_SETTEXT, 0, LPARAM(""));
    for (int i = 0; i < 70; ++i) ::SendMessageA(edit, WM_CHAR, WPARAM('a'), 1);
    kept = testkit::ItemText(box, TInputDialog::IdEdit);
    return IDCANCEL;
  });
  Command(D::CmNewBar);
  EXPECT_EQ(63u, kept.size());
}

// ---- keys ----

// The message loop's pre-processing, as the application's loop runs it.
bool PreProcess(HWND target, UINT message, WPARAM key) {
  MSG msg{target, message, key, 0, 0, {0, 0}};
  return Dlg().PreProcessMsg(msg);
}

TEST(MenuEditorKeys, F1RaisesHelpAndEnterIsConsumed) {
  iPopupMenu* pop = NewMenu<iPopupMenu>("PopupMenu", Unique("KeyPop"), {"a"});
  Edit(pop);
  RunBasic("MeEd.Helped = 0");
  HWND name = ::GetDlgItem(Box(), D::IdName);
  EXPECT_TRUE(PreProcess(name, WM_KEYDOWN, VK_F1));
  EXPECT_EQ("1", BasicValue("MeEd.Helped"));
  EXPECT_TRUE(PreProcess(name, WM_KEYDOWN, VK_RETURN));
  EXPECT_NE(nullptr, Box());  // Enter did not close the dialog
  PreProcess(name, WM_KEYDOWN, 'Q');  // the dialog's own keys: no help
  EXPECT_EQ("1", BasicValue("MeEd.Helped"));
}

// ---- geometry ----

TEST(MenuEditorGeometry, TheAttributesFollowARealDrag) {
  Edit(nullptr);
  RunBasic("MeEd.Show");
  RunBasic("MeEd.Move 100, 80, 420, 300");
  EXPECT_EQ("100", BasicValue("MeEd.Left"));
  EXPECT_EQ("80", BasicValue("MeEd.Top"));
  EXPECT_EQ("420", BasicValue("MeEd.Width"));
  EXPECT_EQ("300", BasicValue("MeEd.Height"));
  RECT r;
  ::GetWindowRect(Box(), &r);
  EXPECT_EQ(100, r.left);
  EXPECT_EQ(80, r.top);
  // Drag the caption by 60, 40.
  ::SetForegroundWindow(Box());
  Pump();
  int x = r.left + 60, y = r.top + ::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYCAPTION) / 2;
  testkit::InputFeed feed;
  feed.MoveTo(x, y).Press().MoveInSteps(x, y, x + 60, y + 40, 6).Release().Then([] {});
  ASSERT_TRUE(feed.Run());
  Pump();
  ::GetWindowRect(Box(), &r);
  ASSERT_EQ(160, r.left);
  ASSERT_EQ(120, r.top);
  EXPECT_EQ("160", BasicValue("MeEd.Left"));
  EXPECT_EQ("120", BasicValue("MeEd.Top"));
  // Left, then Top: both stay.
  RunBasic("MeEd.Left = 50");
  RunBasic("MeEd.Top = 70");
  ::GetWindowRect(Box(), &r);
  EXPECT_EQ(50, r.left);
  EXPECT_EQ(70, r.top);
  EXPECT_EQ(420, r.right - r.left);
  EXPECT_EQ("50", BasicValue("MeEd.Left"));
  EXPECT_EQ("70", BasicValue("MeEd.Top"));
  // Resizing keeps the combo box and the fields along the right edge.
  RunBasic("MeEd.Width = 520");
  RECT combo, nameField, client;
  ::GetWindowRect(::GetDlgItem(Box(), D::IdMenuCombo), &combo);
  ::GetWindowRect(::GetDlgItem(Box(), D::IdName), &nameField);
  ::GetClientRect(Box(), &client);
  POINT origin{0, 0};
  ::ClientToScreen(Box(), &origin);
  EXPECT_EQ(client.right - 16, combo.right - origin.x);
  EXPECT_EQ(combo.right - combo.left, nameField.right - nameField.left);
}

TEST(MenuEditorGeometry, ValuesSetBeforeTheWindowPlaceIt) {
  Prepare();
  std::string error;
  ASSERT_TRUE(ReadObjects("Type PlacedMe From MenuEditor\nEnd Type\n", &error)) << error;
  BasicOutcome out = RunBasic("PlacedMe.Move 30, 40, 400, 280\nPlacedMe.Show");
  ASSERT_TRUE(out.ok) << out.error;
  MenuEditor* ed = MenuEditor::Native(ObjectStore::find("PlacedMe"));
  ASSERT_NE(nullptr, ed);
  ASSERT_NE(nullptr, ed->Dialog().HWindow);
  RECT r;
  ::GetWindowRect(ed->Dialog().HWindow, &r);
  EXPECT_EQ(30, r.left);
  EXPECT_EQ(40, r.top);
  EXPECT_EQ(400, r.right - r.left);
  EXPECT_EQ(280, r.bottom - r.top);
  // Closing the dialog leaves the edited menu's handle alone.
  iPopupMenu* pop = NewMenu<iPopupMenu>("PopupMenu", Unique("ClosePop"), {"a"});
  InterObj ref(pop->storeObj());
  ed->imEdit(&ref);
  HMENU preview = ::GetMenu(ed->Dialog().HWindow);
  ::SendMessageA(ed->Dialog().HWindow, WM_CLOSE, 0, 0);
  EXPECT_EQ(nullptr, ed->Dialog().HWindow);
  EXPECT_FALSE(::IsMenu(preview));
  EXPECT_TRUE(::IsMenu(pop->GetHMenu()));
  EXPECT_EQ(1, ::GetMenuItemCount(pop->GetHMenu()));
  EXPECT_EQ("0", BasicValue("PlacedMe.Visible"));
}

}  // namespace
