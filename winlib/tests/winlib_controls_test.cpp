// Controls in use: owner-draw and list-box key messages forwarded from the parent,
// controls attached to a dialog template with data transfer, command enabling, the
// gauge's painting and an edit control's validator.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "winlib/applicat.h"
#include "winlib/combobox.h"
#include "winlib/dc.h"
#include "winlib/dialog.h"
#include "winlib/framewin.h"
#include "winlib/gauge.h"
#include "winlib/listbox.h"
#include "winlib/static.h"

namespace {

// Records the owner-draw calls in the order they arrive, so a test can compare the log with an
// exact list. The two key handlers return fixed answers instead, which the parent's SendMessage
// must hand back.
class TDrawnList : public TListBox {
 public:
  TDrawnList(TWindow* parent, int id) : TListBox(parent, id, 0, 0, 100, 100) {
    // Set in the constructor because the system list box takes these styles at creation.
    // LBS_HASSTRINGS makes an owner-drawn list keep its text, so AddString still stores strings.
    Attr.Style |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
  }
  void MeasureItem(MEASUREITEMSTRUCT& m) override {
    // An unusual height, so that reading 17 back from the list shows that this override supplied
    // it.
    m.itemHeight = 17;
    log.push_back("measure");
  }
  void ODADrawEntire(DRAWITEMSTRUCT& d) override { log.push_back("entire " + std::to_string(d.itemID)); }
  void ODASelect(DRAWITEMSTRUCT& d) override { log.push_back("select " + std::to_string(d.itemID)); }
  void ODAFocus(DRAWITEMSTRUCT&) override { log.push_back("focus"); }
  // Maps a letter to a row number: 'c' - 'a' is 2 and 'b' - 'a' is 1, the values the tests expect
  // back through the parent.
  int CharToItem(uint ch, uint) override { return int(ch) - 'a'; }
  int VKeyToItem(uint, uint) override { return -2; }
  std::vector<std::string> log;
};

TEST(WinLibControls, OwnerDrawAndListKeysForwardedToTheControl) {
  TWindow parent(nullptr, "parent");
  parent.Attr.Style = WS_OVERLAPPEDWINDOW;
  // This makes just the C++ object; the list's window comes with parent.Create(), which is when
  // the system asks the parent to measure the items.
  auto* list = new TDrawnList(&parent, 300);
  ASSERT_TRUE(parent.Create());
  EXPECT_EQ(list->GetItemHeight(0), 17);  // measured at creation through the parent
  list->AddString("one");
  list->AddString("two");

  // One row per draw action. The item numbers differ between the first two rows, so a handler
  // given the wrong structure would log the wrong number.
  struct {
    UINT action;
    UINT item;
    const char* want;
  } draws[] = {{ODA_DRAWENTIRE, 1, "entire 1"}, {ODA_SELECT, 0, "select 0"}, {ODA_FOCUS, 1, "focus"}};
  for (auto& d : draws) {
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = 300;
    dis.itemID = d.item;
    dis.itemAction = d.action;
    dis.hwndItem = list->HWindow;
    // Creating the list and adding rows have already logged calls, so the log is emptied before
    // each message. The check then demands exactly one call for one action.
    list->log.clear();
    parent.SendMessage(WM_DRAWITEM, 300, LPARAM(&dis));
    EXPECT_EQ(list->log, std::vector<std::string>{d.want});
  }
  EXPECT_EQ(parent.SendMessage(WM_CHARTOITEM, MAKEWPARAM('c', 0), LPARAM(list->HWindow)), 2);
  EXPECT_EQ(parent.SendMessage(WM_VKEYTOITEM, MAKEWPARAM(VK_DOWN, 0), LPARAM(list->HWindow)), -2);
}

// A window object that joins a control base of its own with a list box (as a published
// list control does) holds two TControl parts: the parent cannot take it for one control
// and hands the owner-draw messages to its list box part.
class TOwnControl : public TControl {};

// Both bases bring a TControl, yet list->HWindow names a single member because TWindow is a shared
// virtual base. There is thus one window but two TControl parts.
class TJoinedList : public TOwnControl, public TDrawnList {
 public:
  TJoinedList(TWindow* parent, int id) : TDrawnList(parent, id) {}
  void DeleteItem(DELETEITEMSTRUCT& d) override { log.push_back("delete " + std::to_string(d.itemID)); }
  DECLARE_RESPONSE_TABLE(TJoinedList);
};
// Has no entries of its own: a lookup goes on through TOwnControl and then TDrawnList, the order
// in which the bases are named here.
DEFINE_RESPONSE_TABLE2(TJoinedList, TOwnControl, TDrawnList)
END_RESPONSE_TABLE;

TEST(WinLibControls, OwnerDrawReachesTheListPartOfAJoinedControl) {
  TWindow parent(nullptr, "parent");
  parent.Attr.Style = WS_OVERLAPPEDWINDOW;
  auto* list = new TJoinedList(&parent, 301);
  ASSERT_TRUE(parent.Create());
  TWindow* w = TWindow::GetWindowPtr(list->HWindow);
  // The lookup by handle gives the shared TWindow part, the same address that is reached by way of
  // the list box.
  ASSERT_EQ(w, static_cast<TWindow*>(static_cast<TListBox*>(list)));
  EXPECT_EQ(dynamic_cast<TControl*>(w), nullptr);  // two controls: the plain cast fails
  EXPECT_EQ(list->GetItemHeight(0), 17);
  list->AddString("one");
  list->AddString("two");
  list->log.clear();
  DRAWITEMSTRUCT dis = {};
  dis.CtlType = ODT_LISTBOX;
  dis.CtlID = 301;
  dis.itemID = 1;
  dis.itemAction = ODA_DRAWENTIRE;
  dis.hwndItem = list->HWindow;
  parent.SendMessage(WM_DRAWITEM, 301, LPARAM(&dis));
  EXPECT_EQ(list->log, std::vector<std::string>{"entire 1"});
  // The list's own deletion of a row tells the parent, which tells the list part.
  list->log.clear();
  // The system list box sends WM_DELETEITEM to its parent for an owner-drawn row, so this call
  // makes the full round trip back to DeleteItem.
  list->DeleteString(0);
  EXPECT_EQ(list->log, std::vector<std::string>{"delete 0"});
  EXPECT_EQ(parent.SendMessage(WM_CHARTOITEM, MAKEWPARAM('b', 0), LPARAM(list->HWindow)), 1);
}

// Controls of a template, attached by id, with their data moved through a buffer.
struct TTestBuffer {
  // The fields stand in the order in which the dialog creates its controls, since the transfer
  // walks the buffer control by control. Being char arrays, they have no padding between them:
  // edit starts at offset 40. Changing one order means changing the other.
  char prompt[40];
  char edit[20];
};

class TTemplateDialog : public TDialog {
 public:
  // The controls get an id and a text size but no position, because their windows come from the
  // template. The dialog keeps the buffer's address and writes to it later, so the buffer must
  // outlive the dialog.
  TTemplateDialog(TTestBuffer* data) : TDialog(nullptr, TInputDialog::ResId, GetWinLibModule()) {
    prompt = new TStatic(this, TInputDialog::IdPrompt, sizeof data->prompt);
    edit = new TEdit(this, TInputDialog::IdEdit, sizeof data->edit);
    SetTransferBuffer(data);
  }
  TStatic* prompt;
  TEdit* edit;
};

TEST(WinLibControls, DialogTemplateControlsAndTransfer) {
  TApplication app("ControlsTest");
  TTestBuffer data;
  std::strcpy(data.prompt, "Prompt text");
  std::strcpy(data.edit, "edit text");
  TTemplateDialog dlg(&data);
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(dlg.edit->HWindow, dlg.GetDlgItem(TInputDialog::IdEdit));
  EXPECT_EQ(TWindow::GetWindowPtr(dlg.edit->HWindow), dlg.edit);
  EXPECT_EQ(dlg.prompt->GetText(), "Prompt text");  // transferred in at set-up
  EXPECT_EQ(dlg.edit->GetText(), "edit text");
  // The edit's limit is the buffer less its terminator.
  dlg.edit->SetText("");
  // EM_REPLACESEL acts like typing and obeys the edit's limit, which setting the whole text does
  // not. Of the 25 characters sent, 20 - 1 = 19 go in.
  dlg.edit->SetSelection(0, 0);
  SendMessageA(dlg.edit->HWindow, EM_REPLACESEL, FALSE, LPARAM("0123456789012345678901234"));
  EXPECT_EQ(dlg.edit->GetText().size(), sizeof data.edit - 1);
  // tdGetData goes from the controls to the buffer, the opposite of the transfer made at set-up.
  dlg.TransferData(tdGetData);
  EXPECT_STREQ(data.edit, "0123456789012345678");

  // A background colour answers the dialog's colour query.
  dlg.SetBkgndColor(TColor::White);
  TClientDC dc(dlg.HWindow);
  auto brush = HBRUSH(dlg.SendMessage(WM_CTLCOLORDLG, WPARAM(HDC(dc)), LPARAM(dlg.HWindow)));
  LOGBRUSH lb = {};
  ASSERT_TRUE(GetObjectA(brush, sizeof lb, &lb));
  EXPECT_EQ(lb.lbColor, RGB(255, 255, 255));

  // Keys of a modeless dialog go through the application's pump: Enter presses OK,
  // which closes it.
  dlg.edit->SetFocus();
  // Posted, not sent: a sent message would go straight to the edit's window procedure and miss the
  // dialog key handling in the pump.
  PostMessageA(dlg.edit->HWindow, WM_KEYDOWN, VK_RETURN, 0);
  // Stops as soon as the dialog has closed. It sleeps only when no message was waiting, so a
  // failure ends after about 3 seconds (300 times 10 ms) instead of hanging.
  for (int i = 0; i < 300 && dlg.HWindow; ++i) {
    if (!app.PumpWaitingMessages()) Sleep(10);
  }
  EXPECT_EQ(dlg.HWindow, nullptr);
}

TEST(WinLibControls, TemplateControlOfALibraryClassIsNotTakenForTheDialog) {
  TWindow parent(nullptr, "registers the gauge class");
  // Creating a gauge first makes its window class known. A dialog template that names an
  // unregistered class cannot be created.
  new TGauge(&parent, nullptr, 1, 0, 0, 50, 10);
  ASSERT_TRUE(parent.Create());
  TDialog dlg(nullptr, 7004);
  ASSERT_TRUE(dlg.Create());
  // The template's gauge is created while the dialog itself is being set up, so this checks that
  // the dialog object got the dialog's handle and not the control's.
  EXPECT_EQ(TWindow::GetWindowPtr(dlg.HWindow), &dlg);
  HWND item = dlg.GetDlgItem(10);
  ASSERT_TRUE(item);
  EXPECT_EQ(TWindow::GetWindowPtr(item), nullptr);  // no object: system defaults only
}

TEST(WinLibControls, DeletingTheClientLeavesTheFrameWithout) {
  auto* client = new TWindow(static_cast<TWindow*>(nullptr), "client");
  TFrameWindow frame(nullptr, "frame", client);
  ASSERT_TRUE(frame.Create());
  // The frame is still alive here, so the client's destructor has to remove it from the frame's
  // child list and from its client pointer. A pointer left behind would be used by the resize
  // below.
  delete client;
  EXPECT_EQ(frame.GetClientWindow(), nullptr);
  EXPECT_EQ(frame.NumChildren(), 0u);
  frame.MoveWindow(0, 0, 200, 100, true);  // resizing no longer touches the client
}

TEST(WinLibControls, ShrinkToClientAndOwnedWindows) {
  auto* client = new TWindow(static_cast<TWindow*>(nullptr), "client");
  // Set before Create, as the frame takes its size from these values. The caption and borders are
  // added outside them, so both client areas measure 150 by 80.
  client->Attr.W = 150;
  client->Attr.H = 80;
  TFrameWindow frame(nullptr, "shrink", client, true);
  frame.Attr.Style = WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME;
  ASSERT_TRUE(frame.Create());
  EXPECT_EQ(frame.GetClientRect().Size(), TSize(150, 80));
  EXPECT_EQ(client->GetClientRect().Size(), TSize(150, 80));

  TWindow owned(nullptr, "owned");
  owned.Attr.Style = WS_POPUP;
  ASSERT_TRUE(owned.CreateWithOwner(&frame));
  EXPECT_EQ(GetWindow(owned.HWindow, GW_OWNER), frame.HWindow);
  // Ownership is the system's link alone: the owned window has no Parent object, although GW_OWNER
  // names the frame.
  EXPECT_EQ(owned.Parent, nullptr);
}

class TEnablingClient : public TWindow {
 public:
  // The cast picks a constructor: a bare nullptr would fit the one taking an HWND as well.
  TEnablingClient() : TWindow(static_cast<TWindow*>(nullptr)) {}
  void CeSave(TCommandEnabler& ce) { ce.Enable(canSave); }
  bool canSave = false;
  DECLARE_RESPONSE_TABLE(TEnablingClient);
};
DEFINE_RESPONSE_TABLE1(TEnablingClient, TWindow)
EV_COMMAND_ENABLE(77, CeSave), END_RESPONSE_TABLE;

TEST(WinLibControls, CommandEnablingThroughFrameAndClient) {
  auto* client = new TEnablingClient;
  TFrameWindow frame(nullptr, "enable", client);
  ASSERT_TRUE(frame.Create());
  for (bool can : {false, true}) {
    client->canSave = can;
    // A new enabler for each pass, so that Handled() tells about this routing and not the one
    // before. Enable(false) counts as handled too.
    TCommandEnabler ce(77);
    frame.RouteCommandEnable(frame.HWindow, ce);
    EXPECT_TRUE(ce.Handled());
    EXPECT_EQ(ce.GetEnabled(), can);
  }
  TCommandEnabler unknown(78);
  frame.RouteCommandEnable(frame.HWindow, unknown);
  EXPECT_FALSE(unknown.Handled());

  // A popup menu's items are greyed or enabled before it shows.
  HMENU popup = CreatePopupMenu();
  AppendMenuA(popup, MF_STRING, 77, "&Save");
  client->canSave = false;
  // The message carries the menu's handle, so the popup need not belong to the frame. The FALSE
  // says that it is not the window menu.
  frame.SendMessage(WM_INITMENUPOPUP, WPARAM(popup), MAKELPARAM(0, FALSE));
  EXPECT_TRUE(GetMenuState(popup, 77, MF_BYCOMMAND) & MF_GRAYED);
  client->canSave = true;
  frame.SendMessage(WM_INITMENUPOPUP, WPARAM(popup), MAKELPARAM(0, FALSE));
  EXPECT_FALSE(GetMenuState(popup, 77, MF_BYCOMMAND) & MF_GRAYED);
  // The menu was never attached to a window, so nothing else destroys it.
  DestroyMenu(popup);
}

TEST(WinLibControls, GaugePaintsItsValue) {
  TWindow parent(nullptr, "gauge parent");
  auto* gauge = new TGauge(&parent, nullptr, 1, 0, 0, 104, 24);
  gauge->SetColor(TColor(255, 0, 0));
  ASSERT_TRUE(parent.Create());
  gauge->SetValue(50);
  TScreenDC screen;
  TMemoryDC dc(screen);
  // Made from the screen's DC: a new memory DC holds a one-pixel monochrome bitmap, and a bitmap
  // compatible with that would lose the colours.
  TBitmap bitmap(screen, 104, 24);
  dc.SelectObject(bitmap);
  TRect all(0, 0, 104, 24);
  gauge->Paint(dc, true, all);
  // At a value of 50 about half of the 104 pixels are filled: x = 20 lies in the filled half and x
  // = 80 in the rest.
  EXPECT_EQ(COLORREF(dc.GetPixel(20, 12)), RGB(255, 0, 0));
  EXPECT_EQ(COLORREF(dc.GetPixel(80, 12)), GetSysColor(COLOR_BTNFACE));
  gauge->SetLed(10, 50);  // segments: gaps between the lit parts
  // Wipes the solid bar of the first painting, so the pixels counted below come from the segmented
  // one.
  dc.FillRect(all, TBrush::Stock(WHITE_BRUSH));
  gauge->Paint(dc, true, all);
  int lit = 0, face = 0;
  // Stays inside the half that was solid red before, clear of the left edge. Finding face-coloured
  // pixels here as well as red ones shows the gaps.
  for (int x = 3; x < 52; ++x) {
    COLORREF c = dc.GetPixel(x, 12);
    lit += c == RGB(255, 0, 0);
    face += c == GetSysColor(COLOR_BTNFACE);
  }
  EXPECT_GT(lit, 10);
  EXPECT_GT(face, 10);
}

// Painting: WM_PAINT reaches Paint with a paint DC; the background colour erases.
class TPainted : public TWindow {
 public:
  TPainted() : TWindow(static_cast<TWindow*>(nullptr), "painted") {
    // A popup without caption or border has a client area as large as the window, which is why the
    // painted rectangle can be compared with 60 by 40.
    Attr.Style = WS_POPUP;
    Attr.X = Attr.Y = 0;
    Attr.W = 60;
    Attr.H = 40;
  }
  void Paint(TDC& dc, bool erase, TRect& rect) override {
    ++paints;
    sawErase = erase;
    painted = rect;
    TBrush red(TColor(255, 0, 0));
    // Fills just the corner, so that the rest of the window shows what the erasing left there.
    dc.FillRect(TRect(0, 0, 20, 20), red);
  }
  int paints = 0;
  bool sawErase = false;
  TRect painted;
};

TEST(WinLibControls, PaintAndBackgroundColour) {
  TPainted w;
  w.SetBkgndColor(TColor(0, 255, 0));
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOWNA);
  w.Invalidate(true);
  // Sends WM_PAINT at once instead of waiting for a message loop, so the counters can be read
  // right after. Showing the window may have painted it already, hence at least one paint and not
  // exactly one.
  w.UpdateWindow();
  EXPECT_GE(w.paints, 1);
  EXPECT_FALSE(w.sawErase);  // the background colour already erased it
  EXPECT_EQ(w.painted, TRect(0, 0, 60, 40));
  testkit::Image shot = testkit::Capture(w.HWindow);
  ASSERT_GE(shot.width, 40);
  EXPECT_EQ(shot.Pixel(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(shot.Pixel(40, 30), RGB(0, 255, 0));
}

TEST(WinLibControls, ListAndComboTransferData) {
  TWindow parent(nullptr, "transfer parent");
  auto* list = new TListBox(&parent, 1, 0, 0, 100, 100);
  // Without sorting, "zeta" stays ahead of "alpha" and the indexes match those in the data.
  list->Attr.Style &= ~uint32_t(LBS_SORT);
  auto* multi = new TListBox(&parent, 2, 100, 0, 100, 100);
  multi->Attr.Style |= LBS_MULTIPLESEL;
  auto* combo = new TComboBox(&parent, 3, 200, 0, 100, 100, CBS_DROPDOWN);
  ASSERT_TRUE(parent.Create());

  TListBoxData rows;
  rows.AddStringItem("zeta", 26);
  rows.AddStringItem("alpha", 1, true);
  TListBoxData multiRows;
  multiRows.AddString("a", true);
  multiRows.AddString("b");
  multiRows.AddString("c", true);
  TComboBoxData comboRows;
  comboRows.AddString("red");
  comboRows.AddString("green");
  comboRows.Selection = "typed";
  // List and combo boxes take a pointer to their data from the buffer, not the data itself. The
  // pointers follow the order in which the controls were created.
  struct {
    TListBoxData* l;
    TListBoxData* m;
    TComboBoxData* c;
  } buffer = {&rows, &multiRows, &comboRows};
  parent.SetTransferBuffer(&buffer);
  parent.TransferData(tdSetData);

  EXPECT_EQ(list->GetString(0), "zeta");  // unsorted: the data's order
  EXPECT_EQ(list->GetItemData(0), 26);
  EXPECT_EQ(list->GetSelIndex(), 1);
  EXPECT_EQ(multi->GetSelIndexes(), (std::vector<int>{0, 2}));
  EXPECT_EQ(combo->GetCount(), 2);
  EXPECT_EQ(combo->GetText(), "typed");

  list->SetSelIndex(0);
  // Adds to the selection instead of replacing it: rows 0 and 2 came from the data, so three are
  // selected now.
  multi->SetSel(1, true);
  combo->SetSelIndex(1);
  parent.TransferData(tdGetData);
  EXPECT_EQ(rows.GetSelString(), "zeta");
  EXPECT_EQ(multiRows.GetSelCount(), 3);
  // Reading back replaces the earlier "typed" with the selected row's text, and the index list
  // with that row.
  EXPECT_EQ(comboRows.Selection, "green");
  EXPECT_EQ(comboRows.SelIndices, std::vector<int>{1});
}

class TDigitsOnly : public TValidator {
 public:
  // An empty string is refused by the first test. For "12a" strspn counts 2 digits against a
  // length of 3, so it is refused too.
  bool IsValid(const char* s) override { return *s && std::strspn(s, "0123456789") == std::strlen(s); }
  // Counts instead of showing a message, so CanClose does not stop for an answer.
  void Error(TWindow*) override { ++errors; }
  int errors = 0;
};

TEST(WinLibControls, EditValidatorDecidesCanClose) {
  TWindow parent(nullptr, "validator parent");
  auto* edit = new TEdit(&parent, 5, "12a", 0, 0, 80, 20);
  auto* validator = new TDigitsOnly;
  edit->SetValidator(validator);
  ASSERT_TRUE(parent.Create());
  EXPECT_FALSE(parent.CanClose());
  EXPECT_EQ(validator->errors, 1);
  edit->SetText("123");
  EXPECT_TRUE(parent.CanClose());
}

}  // namespace
