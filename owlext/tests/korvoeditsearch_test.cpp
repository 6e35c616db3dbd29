// Find, replace and find-next of the editor wrapper through the common dialogs, driven by
// the test: the dialog's buttons, the box of a miss, one dialog at a time, replace-all in
// both directions, and the dialog coming back after the window is made again.
#include "owlext/korvoeditsearch.h"

#include <gtest/gtest.h>

#include <string>

#include "korvoeditkit.h"
#include "testkit/testkit.h"
#include "winlib/applicat.h"

using namespace korvoeditkit;

namespace {

// Controls of the system's find and replace dialogs.
enum { IdFindWhat = 1152, IdReplaceWith = 1153, IdReplace = 1024, IdReplaceAll = 1025 };

class KorvoEditSearchTest : public ::testing::Test {
 protected:
  // One application and parent for the suite: making and destroying top-level windows
  // is slow here.
  static void SetUpTestSuite() {
    app_ = new TApplication("EditorSearch");
    parent_ = new TParent;
    parent_->Create();
  }
  static void TearDownTestSuite() {
    delete parent_;
    delete app_;
  }
  void SetUp() override {
    edit_ = new TKorvoEditSearch(parent_, 1, "", 10, 10, 380, 200);
    edit_->Create();
  }
  void TearDown() override { delete edit_; }
  void SetText(const char* text, long caret = 0) {
    edit_->SetWindowText(text);
    edit_->SetSelection(caret, caret);
  }
  std::string Selection() const {
    long s = -1, e = -1;
    edit_->GetSelection(s, e);
    return std::to_string(s) + "," + std::to_string(e);
  }
  void Command(uint id) { edit_->SendMessage(WM_COMMAND, id); }
  // Presses a button of the open dialog as a click would.
  void Press(int id) {
    HWND dialog = edit_->GetSearchDialog()->HWindow;
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
  }
  bool PumpUntilText(const std::string& text) {
    return testkit::PumpUntil([&] { return edit_->GetWindowText() == text; });
  }
  // The boxes answered so far, for a failure's message.
  std::string Answered() const {
    std::string out;
    for (const testkit::AnsweredBox& b : boxes_.Boxes())
      out += "[" + b.caption + ": " + b.text + " -> " + std::to_string(b.answer) + "] ";
    return out;
  }
  // Lets posted messages arrive.
  static void Settle() {
    testkit::PumpUntil([] { return false; }, 150);
  }

  static inline TApplication* app_ = nullptr;
  static inline TParent* parent_ = nullptr;
  TKorvoEditSearch* edit_ = nullptr;
  testkit::BoxAnswerer boxes_;
};

TEST_F(KorvoEditSearchTest, TheSearchControlKeepsItsSelectionShown) {
  EXPECT_STREQ(ExpectedClass(), edit_->GetClassName());
  EXPECT_EQ(uint32_t(ES_NOHIDESEL), edit_->Attr.Style & ES_NOHIDESEL);
  EXPECT_EQ(0x00300044u, edit_->Attr.Style & 0x00300044u);
  EXPECT_EQ(uint32_t(FR_DOWN), edit_->GetSearchData().Flags);
  EXPECT_EQ(81, edit_->GetSearchData().BuffSize);
  EXPECT_EQ(0u, edit_->TextLimit);
}

TEST_F(KorvoEditSearchTest, FindAndFindNextThroughTheDialog) {
  SetText("one two\r\none two");
  boxes_.Script(IDOK, [](HWND box) {
    testkit::SetItemText(box, IdFindWhat, "two");
    return 0;
  });
  Command(CM_EDITFIND);
  ASSERT_NE(nullptr, edit_->GetSearchDialog());
  EXPECT_EQ(uint(CM_EDITFIND), edit_->GetSearchCommand());
  ASSERT_TRUE(testkit::PumpUntil([&] { return Selection() == "4,7"; })) << Selection();
  TFindReplaceDialog* dialog = edit_->GetSearchDialog();

  // A second find, or a replace, while the dialog is open does nothing.
  Command(CM_EDITFIND);
  Command(CM_EDITREPLACE);
  EXPECT_EQ(dialog, edit_->GetSearchDialog());
  EXPECT_EQ(uint(CM_EDITFIND), edit_->GetSearchCommand());

  Command(CM_EDITFINDNEXT);
  EXPECT_EQ("13,16", Selection()) << Answered();
  ASSERT_EQ(1u, boxes_.Boxes().size()) << Answered();
  // A miss says so, owned by the dialog, and leaves the selection.
  Command(CM_EDITFINDNEXT);
  EXPECT_EQ("13,16", Selection());
  ASSERT_EQ(2u, boxes_.Boxes().size());
  EXPECT_EQ("Cannot find \"two\".", boxes_.Boxes()[1].text);
  EXPECT_EQ("EditorSearch", boxes_.Boxes()[1].caption);

  // Closing the dialog tells the control; the next find opens another.
  Press(IDCANCEL);
  ASSERT_TRUE(testkit::PumpUntil([&] { return edit_->GetSearchCommand() == 0; }));
  boxes_.Script(testkit::BoxAnswerer::LeaveOpen);
  Command(CM_EDITFIND);
  EXPECT_EQ(uint(CM_EDITFIND), edit_->GetSearchCommand());
  ASSERT_NE(nullptr, edit_->GetSearchDialog());
  EXPECT_NE(nullptr, edit_->GetSearchDialog()->HWindow);
}

TEST_F(KorvoEditSearchTest, ReplaceAndReplaceAllThroughTheDialog) {
  SetText("a cat, a cat\r\nand a.t", 0);
  boxes_.Script(IdReplace, [](HWND box) {
    testkit::SetItemText(box, IdFindWhat, "a.t");
    testkit::SetItemText(box, IdReplaceWith, "dog");
    return 0;
  });
  Command(CM_EDITREPLACE);
  EXPECT_EQ(uint(CM_EDITREPLACE), edit_->GetSearchCommand());
  // Plain text: only the dotted one is replaced.
  ASSERT_TRUE(PumpUntilText("a cat, a cat\r\nand dog")) << edit_->GetWindowText();
  ASSERT_EQ(1u, boxes_.Boxes().size());

  // Replace all, with a replacement that holds the find text: each once, no box.
  SetWindowTextA(GetDlgItem(edit_->GetSearchDialog()->HWindow, IdFindWhat), "cat");
  SetWindowTextA(GetDlgItem(edit_->GetSearchDialog()->HWindow, IdReplaceWith), "cats");
  edit_->SetSelection(0, 0);
  Press(IdReplaceAll);
  ASSERT_TRUE(PumpUntilText("a cats, a cats\r\nand dog")) << edit_->GetWindowText();
  Settle();
  EXPECT_EQ(1u, boxes_.Boxes().size());

  // Replace with nothing left to find: the box.
  Press(IdReplace);
  ASSERT_TRUE(testkit::PumpUntil([&] { return boxes_.Boxes().size() == 2; }));
  EXPECT_EQ("Cannot find \"cat\".", boxes_.Boxes()[1].text);
  EXPECT_EQ("a cats, a cats\r\nand dog", edit_->GetWindowText());
}

// Without a dialog the search data drives the search: replace-all upwards from the caret,
// each match once, and find-next with its box owned by the control.
TEST_F(KorvoEditSearchTest, TheSearchDataWithoutADialog) {
  SetText("xa a\r\naa", 8);
  TFindReplaceDialog::TData& data = edit_->GetSearchData();
  data.SetFindWhat("a");
  data.SetReplaceWith("[a]");
  data.Flags = FR_REPLACEALL | FR_MATCHCASE;  // upwards
  edit_->SendMessage(TFindReplaceDialog::GetFindReplaceMessage(), 0, 0);
  EXPECT_EQ("x[a] [a]\r\n[a][a]", edit_->GetWindowText());
  EXPECT_TRUE(boxes_.Boxes().empty());

  // Find-next searches only, whatever the last button was.
  SetText("one one", 0);
  data.SetFindWhat("one");
  data.Flags = FR_DOWN | FR_REPLACEALL;
  Command(CM_EDITFINDNEXT);
  EXPECT_EQ("0,3", Selection());
  Command(CM_EDITFINDNEXT);
  EXPECT_EQ("4,7", Selection());
  EXPECT_EQ("one one", edit_->GetWindowText());
  Command(CM_EDITFINDNEXT);
  ASSERT_EQ(1u, boxes_.Boxes().size());
  EXPECT_EQ("Cannot find \"one\".", boxes_.Boxes()[0].text);
  EXPECT_EQ("4,7", Selection());
}

// The not-found string is no printf format: its first "%s" takes the find text, every
// other "%" (a second "%s", "%n", "%%") prints as written.
TEST(KorvoEditSearchText, TheFindTextTakesTheFirstPlaceOnly) {
  struct Case {
    const char* format;
    const char* what;
    const char* shown;
  } cases[] = {
      {"%s %s %n", "cat", "cat %s %n"},
      {"Cannot find \"%s\".", "50%s %n", "Cannot find \"50%s %n\"."},
      {"100%% %s", "x", "100%% x"},
      {"no place", "x", "no place"},
      {"", "x", ""},
      {"%s", nullptr, ""},
      {nullptr, "x", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.shown, TKorvoEditSearch::NotFoundText(c.format, c.what)) << (c.format ? c.format : "(null)");
}

// A find text holding "%" shows as typed in the real box.
TEST_F(KorvoEditSearchTest, AFindTextWithPercentSignsShowsAsTyped) {
  SetText("one", 0);
  TFindReplaceDialog::TData& data = edit_->GetSearchData();
  data.SetFindWhat("5%s%n%d");
  data.Flags = FR_DOWN | FR_FINDNEXT;
  Command(CM_EDITFINDNEXT);
  ASSERT_EQ(1u, boxes_.Boxes().size());
  EXPECT_EQ("Cannot find \"5%s%n%d\".", boxes_.Boxes()[0].text);
}

TEST_F(KorvoEditSearchTest, TheDialogComesBackWhenTheWindowIsMadeAgain) {
  boxes_.Script(testkit::BoxAnswerer::LeaveOpen);
  Command(CM_EDITREPLACE);
  ASSERT_NE(nullptr, edit_->GetSearchDialog());
  HWND first = edit_->GetSearchDialog()->HWindow;
  ASSERT_NE(nullptr, first);
  edit_->Destroy();
  ASSERT_EQ(nullptr, edit_->HWindow);
  boxes_.Script(testkit::BoxAnswerer::LeaveOpen);
  edit_->Create();
  ASSERT_TRUE(testkit::PumpUntil([&] {
    return edit_->GetSearchDialog() && edit_->GetSearchDialog()->HWindow &&
           edit_->GetSearchDialog()->HWindow != first;
  }));
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(uint(CM_EDITREPLACE), edit_->GetSearchCommand());
  // The new dialog talks to the new window.
  SetText("find me", 0);
  SetWindowTextA(GetDlgItem(edit_->GetSearchDialog()->HWindow, IdFindWhat), "me");
  Press(IDOK);
  ASSERT_TRUE(testkit::PumpUntil([&] { return Selection() == "5,7"; })) << Selection();
}

}  // namespace
