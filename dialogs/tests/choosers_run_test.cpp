// The colour and font dialogs run on the system's dialogs and answered by the test kit
// (a colour typed in, a face and size picked; OK or Cancel), and the modeless find
// dialog shown beside the main window while the test pumps the application's loop and
// types into it: "Find" once per Find Next, the window's controls read while it is open,
// Show and Hide, and the object freed with its window.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "dialogs/icolordialog.h"
#include "dialogs/ifinddialog.h"
#include "dialogs/ifontdialog.h"
#include "parser/ovparse.h"
#include "runkit.h"

namespace {

using namespace cdlgkit;
using namespace runkit;

// The colour dialog's red, green and blue edits; the font dialog's face list and size.
enum { kIdRed = 706, kIdGreen = 707, kIdBlue = 708, kIdFace = 1136, kIdSize = 1138 };

// Reads text as a text object file into the test module.
bool ReadObjects(const std::string& text, std::string* error) {
  char dir[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, dir);
  const std::string path = std::string(dir) + "ovcdlg_run_" + std::to_string(GetCurrentProcessId()) + ".obo";
  std::ofstream(path, std::ios::binary) << text;
  OpenModuleResource open(TestModule());
  bool ok = false;
  try {
    InterObj none;
    ok = ParserReadTextObjectFile(path.c_str(), none, 1) != 0;
  } catch (const std::exception& e) {
    *error = e.what();
  }
  DeleteFileA(path.c_str());
  return ok;
}

// Pumps the application's loop (modeless dialog keys go through it) until pred holds.
template <class Pred>
bool PumpApp(Pred pred, DWORD limitMs = 5000) {
  TApplication* app = TestWindows().app;
  DWORD start = GetTickCount();
  while (!pred()) {
    if (GetTickCount() - start > limitMs) return false;
    app->PumpWaitingMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

// Counts "commdlg_FindReplace" messages sent on this thread: the window library's own
// find handling would send one to the owner.
struct FindMessageCounter {
  FindMessageCounter() { hook = SetWindowsHookExA(WH_CALLWNDPROC, &Proc, nullptr, GetCurrentThreadId()); }
  ~FindMessageCounter() { UnhookWindowsHookEx(hook); }
  static LRESULT CALLBACK Proc(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION && reinterpret_cast<CWPSTRUCT*>(lp)->message == TFindReplaceDialog::GetFindReplaceMessage())
      ++Count();
    return CallNextHookEx(nullptr, code, wp, lp);
  }
  static int& Count() {
    static int n = 0;
    return n;
  }
  HHOOK hook;
};

void Type(HWND edit, const char* text) {
  for (const char* c = text; *c; ++c) PostMessageA(edit, WM_CHAR, WPARAM((unsigned char)*c), 1);
}

BOOL CALLBACK CountDialogBox(HWND w, LPARAM p) {
  char cls[16] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (std::string(cls) == "#32770") ++*reinterpret_cast<int*>(p);
  return TRUE;
}

// The dialog boxes of this thread.
int DialogBoxes() {
  int n = 0;
  EnumThreadWindows(GetCurrentThreadId(), &CountDialogBox, LPARAM(&n));
  return n;
}

void PressFindNext(HWND dialog) { PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0); }

}  // namespace

TEST(ColorDialogRun, ConfirmedGivesTheColourAndCancelledKeepsIt) {
  Windows& w = TestWindows();
  iColorDialog* d = iColorDialog::Native(NewObject("ColorDialog", "Painter"));
  ASSERT_NE(nullptr, d);
  ASSERT_TRUE(RunBasic("Painter.Title = \"Pick a colour\"\nPainter.Color = 1056816").ok);
  HWND owner = nullptr;
  testkit::BoxAnswerer boxes;
  boxes.Script(IDOK, [&](HWND box) {
    owner = GetWindow(box, GW_OWNER);
    testkit::SetItemText(box, kIdRed, "200");
    testkit::SetItemText(box, kIdGreen, "100");
    testkit::SetItemText(box, kIdBlue, "50");
    CancelGuard::Arm(box);
    return 0;
  });
  SaveBytes(*d, TRUE);
  EXPECT_EQ("1", BasicValue("Painter.Execute()"));
  EXPECT_EQ(std::to_string(RGB(200, 100, 50)), BasicValue("Painter.Color"));
  EXPECT_EQ(S_OK, d->IsDirty());
  EXPECT_EQ(w.main->HWindow, owner);
  ASSERT_EQ(1u, boxes.Boxes().size());
  EXPECT_EQ("Pick a colour", boxes.Boxes()[0].caption);

  boxes.Script(IDCANCEL, [&](HWND box) {
    testkit::SetItemText(box, kIdRed, "1");
    return 0;
  });
  SaveBytes(*d, TRUE);
  EXPECT_EQ("2", BasicValue("Painter.Execute()"));
  EXPECT_EQ(std::to_string(RGB(200, 100, 50)), BasicValue("Painter.Color"));
  EXPECT_EQ(S_OK, d->IsDirty());  // changed whatever the result
  EXPECT_EQ(uint32_t(CC_RGBINIT), d->Data().Flags & CC_RGBINIT);
}

// A confirmed run writes the face and size chosen into the Font and marks the dialog
// changed; a cancelled one changes neither.
TEST(FontDialogRun, ConfirmedChangesTheFont) {
  TestWindows();
  PublishFonts();
  iFontDialog* d = iFontDialog::Native(NewObject("FontDialog", "Typer"));
  ASSERT_NE(nullptr, NewObject("Font", "TyperFont"));
  ASSERT_TRUE(RunBasic("TyperFont.FaceName = \"Courier New\"\nTyperFont.Size = 10\n"
                       "Typer.OnlyTrueType = True\nSet Typer.Font = TyperFont")
                  .ok);
  std::string face;
  testkit::BoxAnswerer boxes;
  boxes.Script(IDCANCEL, [&](HWND box) {
    testkit::SetItemText(box, kIdSize, "20");
    return 0;
  });
  SaveBytes(*d, TRUE);
  EXPECT_EQ("2", BasicValue("Typer.Execute()"));
  EXPECT_EQ("10", BasicValue("TyperFont.Size", "Single"));
  EXPECT_EQ(S_FALSE, d->IsDirty());

  boxes.Script(IDOK, [&](HWND box) {
    HWND faces = GetDlgItem(box, kIdFace);
    char name[LF_FACESIZE] = "";
    if (SendMessageA(faces, CB_GETCOUNT, 0, 0) > 1) SendMessageA(faces, CB_GETLBTEXT, 1, LPARAM(name));
    face = name;
    testkit::SelectItem(box, kIdFace, name);
    testkit::SetItemText(box, kIdSize, "14");
    CancelGuard::Arm(box);
    return 0;
  });
  EXPECT_EQ("1", BasicValue("Typer.Execute()"));
  ASSERT_FALSE(face.empty()) << "the dialog listed fewer than two faces";
  EXPECT_EQ(face, BasicValue("TyperFont.FaceName", "String"));
  EXPECT_EQ("14", BasicValue("TyperFont.Size", "Single"));
  EXPECT_EQ("14", BasicValue("Typer.Size", "Single"));
  EXPECT_EQ(face, BasicValue("Typer.FaceName", "String"));
  EXPECT_EQ(S_OK, d->IsDirty());
}

// One "Find" per press of Find Next, reading the typed text from the open window; the
// library's own message to the owner never goes.
TEST(FindDialogRun, FindNextRaisesFindWithTheTypedText) {
  Windows& w = TestWindows();
  std::string error;
  ASSERT_TRUE(ReadObjects("Type Finder From FindDialog\n  Dim Hits As Long\n  Dim Seen As String\n"
                          "  Sub Find()\n    Hits = Hits + 1\n    Seen = Seen & Finder.FindString & \",\"\n"
                          "  End Sub\nEnd Type\n",
                          &error))
      << error;
  iFindDialog* d = iFindDialog::Native(ObjectStore::find("Finder"));
  ASSERT_NE(nullptr, d);
  FindMessageCounter::Count() = 0;
  FindMessageCounter counter;
  testkit::BoxAnswerer boxes;
  boxes.Script(testkit::BoxAnswerer::LeaveOpen);
  ASSERT_TRUE(RunBasic("Finder.Title = \"Search\"\nFinder.FindString = \"ab\"\nFinder.Show").ok);
  HWND dialog = d->DialogWindow();
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ(w.main->HWindow, GetWindow(dialog, GW_OWNER));
  EXPECT_TRUE(IsWindowEnabled(w.main->HWindow));  // modeless: nothing disabled
  EXPECT_EQ("ab", testkit::ItemText(dialog, kFiEditFindWhat));
  char caption[32] = "";
  GetWindowTextA(dialog, caption, sizeof caption);
  EXPECT_STREQ("Search", caption);

  HWND edit = GetDlgItem(dialog, kFiEditFindWhat);
  SendMessageA(edit, EM_SETSEL, 0, -1);
  Type(edit, "needle");
  PressFindNext(dialog);
  ASSERT_TRUE(PumpApp([&] { return BasicValue("Finder.Hits") == "1"; }));
  Type(edit, "s");
  PressFindNext(dialog);
  ASSERT_TRUE(PumpApp([&] { return BasicValue("Finder.Hits") == "2"; }));
  EXPECT_EQ("needle,needles,", BasicValue("Finder.Seen", "String"));
  EXPECT_EQ(0, FindMessageCounter::Count());
  EXPECT_EQ(dialog, d->DialogWindow());  // still open

  // A second Show only brings the same window forward.
  ASSERT_TRUE(RunBasic("Finder.Show").ok);
  EXPECT_EQ(dialog, d->DialogWindow());
  ASSERT_TRUE(RunBasic("Finder.Hide").ok);
  EXPECT_EQ(nullptr, d->DialogWindow());
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ("needles", BasicValue("Finder.FindString", "String"));  // the record kept the text
}

// While the window is open the getters read its controls, not the flags; Show after
// Hide opens it with the current flags.
TEST(FindDialogRun, OpenWindowControlsAndShowAfterHide) {
  TestWindows();
  iFindDialog* d = iFindDialog::Native(NewObject("FindDialog", "Checker"));
  testkit::BoxAnswerer boxes;
  boxes.Script(testkit::BoxAnswerer::LeaveOpen);
  boxes.Script(testkit::BoxAnswerer::LeaveOpen);
  ASSERT_TRUE(RunBasic("Checker.MatchCase = False\nChecker.Show").ok);
  HWND dialog = d->DialogWindow();
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ("0", BasicValue("Checker.MatchCase"));
  testkit::CheckItem(dialog, kFiCheckMatchCase, true);
  EXPECT_EQ("-1", BasicValue("Checker.MatchCase"));
  EXPECT_EQ(0u, d->Data().Flags & kFiMatchCase);  // the flag is not the box
  CheckRadioButton(dialog, 1056, kFiRadioDown, 1056);  // "Up"
  EXPECT_EQ("0", BasicValue("Checker.SearchDown"));
  ASSERT_TRUE(RunBasic("Checker.Hide\nChecker.MatchWholeWord = True\nChecker.Show").ok);
  dialog = d->DialogWindow();
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog, kFiCheckWholeWord));
  EXPECT_EQ("-1", BasicValue("Checker.MatchWholeWord"));
  ASSERT_TRUE(RunBasic("Checker.Hide").ok);
}

// A find dialog is freed once it is destroyed and its last reference goes, with its
// window, after Show, Hide and Show again: its window holds no counted reference back.
TEST(FindDialogRun, TheObjectIsFreedWithItsWindow) {
  TestWindows();
  iFindDialog::PO_GetObject();
  const long live = InterObjRep::LiveObjects();
  const int dialogs = DialogBoxes();
  testkit::BoxAnswerer boxes;
  for (int i = 0; i < 2; ++i) boxes.Script(testkit::BoxAnswerer::LeaveOpen);
  {
    OpenModuleResource open(TestModule());
    PrimInterObj o(iFindDialog::PO_GetObject(), "Passing", 0);
    iFindDialog* d = iFindDialog::Native(o.get());
    ASSERT_NE(nullptr, d);
    d->imShow();
    d->imHide();
    d->imShow();
    ASSERT_NE(nullptr, d->DialogWindow());
    EXPECT_EQ(dialogs + 1, DialogBoxes());
    o->BeginDestroy();
  }
  InterObjRep::DeleteObjects();
  ASSERT_TRUE(PumpApp([&] { return InterObjRep::LiveObjects() <= live; }, 3000))
      << InterObjRep::LiveObjects() << " live, " << live << " before";
  EXPECT_EQ(2u, boxes.Boxes().size());  // two windows made
  EXPECT_EQ(dialogs, DialogBoxes());     // none left
}

// The launcher runs programs without a main form: the find dialog then has a hidden
// owner of the library's own instead of ending the program with an assertion.
TEST(FindDialogRun, WithoutAMainWindowAHiddenOwner) {
  Windows& w = TestWindows();
  iFindDialog* d = iFindDialog::Native(NewObject("FindDialog", "Orphan"));
  w.app->SetMainWindow(nullptr);
  testkit::BoxAnswerer boxes;
  boxes.Script(testkit::BoxAnswerer::LeaveOpen);
  BasicOutcome out = RunBasic("Orphan.Show");
  w.app->SetMainWindow(w.main);
  ASSERT_TRUE(out.ok) << out.error;
  HWND dialog = d->DialogWindow();
  ASSERT_NE(nullptr, dialog);
  EXPECT_TRUE(IsWindowVisible(dialog));
  HWND owner = GetWindow(dialog, GW_OWNER);
  ASSERT_NE(nullptr, owner);
  EXPECT_NE(w.main->HWindow, owner);
  EXPECT_FALSE(IsWindowVisible(owner));
  ASSERT_TRUE(RunBasic("Orphan.Hide").ok);
  EXPECT_EQ(nullptr, d->DialogWindow());
}
