// The editor wrapper on the editor control and, in the copy without the library, on the
// edit class: the class, the text and line functions against one table of cases, search,
// the library's lifetime, validators and the edit commands with their enabling.
#include "owlext/korvoedit.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "editor/korvoedit.h"
#include "korvoeditkit.h"
#include "testkit/testkit.h"
#include "winlib/dialog.h"
#include "winlib/validator.h"

using namespace korvoeditkit;

// Runs the wrapper against live windows and compares the text, selections, messages and focus that
// result. The fixture keeps one parent window for its suite and deletes the child controls after
// each test. Most checks put text in a control, act on it through the wrapper or by sent messages,
// and read the text back with GetWindowText. Tests that need to know which messages went out place
// a SentMessages recorder around the calls. The last test copies the program, takes the library
// away from the copy and runs the fixture's tests there, so expectations that differ between the
// two runs ask WithLibrary().
DEFINE_RESPONSE_TABLE1(TParent, TWindow)
EV_MESSAGE(WM_CHILDINVALID, EvChildInvalid), END_RESPONSE_TABLE;

namespace {

// Lines "alpha beta", "gamma", "", "delta": starts 0, 12, 19, 21; length 26.
const char kText[] = "alpha beta\r\ngamma\r\n\r\ndelta";

class KorvoEditTest : public ::testing::Test {
 protected:
  // One parent for the suite: making and destroying top-level windows is slow here.
  static void SetUpTestSuite() {
    parent_ = new TParent;
    parent_->Create();
  }
  static void TearDownTestSuite() {
    delete parent_;
    parent_ = nullptr;
  }
  // Controls made with new under parent_ need no delete in a test, because this loop deletes them.
  // It ends only when a deleted child has left the parent's list. Windows made directly with
  // CreateWindowExA have no wrapper in that list, so the tests destroy those themselves.
  void TearDown() override {
    while (TWindow* child = parent_->GetFirstChild()) delete child;
    parent_->invalid.clear();
  }
  // A visible control of the parent holding text, its change flag cleared.
  TKorvoEdit& Make(const char* text, bool multiline = true, uint limit = 0) {
    // The id is taken from the number of children before this one joins: 100 for the first control
    // of a test, 101 for a second one.
    auto* edit =
        new TKorvoEdit(parent_, 100 + int(parent_->NumChildren()), "", 10, 10, 380, 200, limit, multiline);
    edit->Create();
    edit->SetWindowText(text);
    edit->ClearModify();
    return *edit;
  }
  static inline TParent* parent_ = nullptr;
};

// Types characters one by one: the editor control runs what it is sent through its own
// queue, so each goes through before the next.
void Type(TKorvoEdit& edit, const std::string& text) {
  // The predicate never becomes true, so the pump runs to its limit of 30 for each character
  // instead of returning early. Typing time therefore grows with the length of the text.
  for (char c : text) {
    edit.SendMessage(WM_CHAR, WPARAM(c), 1);
    testkit::PumpUntil([] { return false; }, 30);
  }
}

// The overloads take exactly bool and long. An int or uint argument converts equally well to both
// and would be ambiguous, which is why the cases below write long(...) around counts and lengths.
std::string Answer(bool b) { return b ? "true" : "false"; }
std::string Answer(long n) { return std::to_string(n); }

TEST_F(KorvoEditTest, TheClassIsTheEditorsWithTheLibraryAndEditWithout) {
  // The styles asked for (the edit class trades the border for a client edge).
  for (bool multiline : {true, false}) {
    // Never created as a window: the constructor alone must set these styles. The bits of the
    // first mask are expected in both forms, those of the second all together when multiline and
    // not at all otherwise. The object lives on the stack and is gone before TearDown deletes the
    // parent's children.
    TKorvoEdit edit(parent_, 90, "", 0, 0, 10, 10, 0, multiline);
    EXPECT_EQ(0x00810080u, edit.Attr.Style & 0x00810080u);
    EXPECT_EQ(multiline ? 0x00300044u : 0u, edit.Attr.Style & 0x00300044u);
  }
  TKorvoEdit& multi = Make("");
  EXPECT_STREQ(ExpectedClass(), multi.GetClassName());
  EXPECT_EQ(WithLibrary(), multi.HasEditorLibrary());
  // Asks Windows for the class of the real window, not the wrapper for the name it would use. The
  // comparison ignores case because the wrapper says "KORVOEDIT" while the registered name reads
  // "KorvoEdit".
  char real[32] = "";
  GetClassNameA(multi.HWindow, real, sizeof real);
  EXPECT_EQ(0, lstrcmpiA(WithLibrary() ? "KorvoEdit" : "Edit", real)) << real;
  // The text given to the constructor is the control's text.
  auto* titled = new TKorvoEdit(parent_, 91, "first\r\nsecond", 10, 10, 200, 80, 0, true);
  titled->Create();
  EXPECT_EQ("first\r\nsecond", titled->GetWindowText());
  EXPECT_EQ(2, titled->GetNumLines());
  // The resource constructor adds nothing to the template's styles.
  TKorvoEdit fromResource(nullptr, 101);
  EXPECT_STREQ(ExpectedClass(), fromResource.GetClassName());
  EXPECT_EQ(0u, fromResource.Attr.Style & 0x00810080u);
}

// A limit of 6 means a buffer of 6 bytes: five characters and the terminator. Nine typed
// characters therefore stop at "axxxx" in the edit class.
TEST_F(KorvoEditTest, TheTextLimitIsOneLessThanTheTransferBuffer) {
  TKorvoEdit& edit = Make("", false, 6);
  if (!WithLibrary()) {  // the editor control keeps no limit of its own
    Type(edit, "axxxxxxxx");
    EXPECT_EQ("axxxx", edit.GetWindowText());
  }
  char buffer[6] = "";
  // Setting the text is not typing and can exceed the limit, so the control may hold all eight
  // letters here. Transfer must do the cutting itself: it writes "abcde" and a terminator, and
  // returns the full 6 bytes.
  edit.SetWindowText("abcdefgh");
  EXPECT_EQ(6u, edit.Transfer(buffer, tdGetData));
  EXPECT_STREQ("abcde", buffer);
}

// One table for both classes: each case starts from kText with a selection, runs one
// operation and gives its answer and the text after it.
TEST_F(KorvoEditTest, EveryOperationAnswersAlikeOnBothClasses) {
  // An empty after means "unchanged", so a case that really empties the text needs another mark:
  // "[]", used by "clear". Operations that return nothing answer "-".
  struct Case {
    const char* what;
    long selStart, selEnd;
    std::function<std::string(TKorvoEdit&)> op;
    std::string answer;
    std::string after;  // empty: the text is unchanged
  };
  // Shared by the operations through capture by reference. In an expression such as
  // Answer(e.GetLine(buf, ...)) + " " + buf the call finishes before the contents of buf are read,
  // so the answer shows what that call wrote.
  char buf[64];
  const Case cases[] = {
      {"line count", 0, 0, [](TKorvoEdit& e) { return Answer(long(e.GetNumLines())); }, "4", ""},
      {"line index 1", 0, 0, [](TKorvoEdit& e) { return Answer(e.GetLineIndex(1)); }, "12", ""},
      {"line index 3", 0, 0, [](TKorvoEdit& e) { return Answer(e.GetLineIndex(3)); }, "21", ""},
      {"line index past the end", 0, 0, [](TKorvoEdit& e) { return Answer(e.GetLineIndex(4)); }, "-1", ""},
      {"line from position", 0, 0, [](TKorvoEdit& e) { return Answer(e.GetLineFromPos(14)); }, "1", ""},
      {"line length 0", 0, 0, [](TKorvoEdit& e) { return Answer(long(e.GetLineLength(0))); }, "10", ""},
      {"line length empty", 0, 0, [](TKorvoEdit& e) { return Answer(long(e.GetLineLength(2))); }, "0", ""},
      {"line length last", 0, 0, [](TKorvoEdit& e) { return Answer(long(e.GetLineLength(3))); }, "5", ""},
      {"line length past the end", 0, 0, [](TKorvoEdit& e) { return Answer(long(e.GetLineLength(9))); }, "0",
       ""},
      {"line length of the caret's", 14, 14, [](TKorvoEdit& e) { return Answer(long(e.GetLineLength(-1))); },
       "5", ""},
      {"get line", 0, 0, [&](TKorvoEdit& e) { return Answer(e.GetLine(buf, sizeof buf, 1)) + " " + buf; },
       "true gamma", ""},
      {"get the caret's line", 22, 22,
       [&](TKorvoEdit& e) { return Answer(e.GetLine(buf, sizeof buf, -1)) + " " + buf; }, "true delta", ""},
      {"selection", 6, 10,
       [](TKorvoEdit& e) {
         long s = -1, t = -1;
         e.GetSelection(s, t);
         return Answer(s) + "," + Answer(t);
       },
       "6,10", ""},
      {"select all", 0, 0,
       [](TKorvoEdit& e) {
         long s = -1, t = -1;
         // An end of -1 stands for the end of the text, which reads back as 26 and not as -1.
         e.SetSelection(0, -1);
         e.GetSelection(s, t);
         return Answer(s) + "," + Answer(t);
       },
       "0,26", ""},
      {"sub-text in a line", 0, 0,
       [&](TKorvoEdit& e) { return Answer(e.GetSubText(buf, sizeof buf, 6, 10)) + " " + buf; }, "true beta",
       ""},
      {"sub-text to the end", 0, 0,
       [&](TKorvoEdit& e) { return Answer(e.GetSubText(buf, sizeof buf, 12, -1)) + " " + buf; },
       "true gamma\r\n\r\ndelta", ""},
      {"sub-text cut to its buffer", 0, 0,
       [&](TKorvoEdit& e) { return Answer(e.GetSubText(buf, 4, 0, 10)) + " " + buf; }, "false alp", ""},
      {"sub-text past the end", 0, 0,
       [&](TKorvoEdit& e) { return Answer(e.GetSubText(buf, sizeof buf, 27, -1)) + " [" + buf + "]"; },
       "false []", ""},
      {"sub-text reversed", 0, 0,
       [&](TKorvoEdit& e) { return Answer(e.GetSubText(buf, sizeof buf, 5, 3)) + " [" + buf + "]"; },
       "false []", ""},
      {"delete sub-text across a line end", 0, 0,
       [](TKorvoEdit& e) { return Answer(e.DeleteSubText(5, 12)); }, "true", "alphagamma\r\n\r\ndelta"},
      {"delete sub-text outside", 0, 0, [](TKorvoEdit& e) { return Answer(e.DeleteSubText(30, 40)); },
       "false", ""},
      {"delete an empty selection", 3, 3, [](TKorvoEdit& e) { return Answer(e.DeleteSelection()); }, "false",
       ""},
      {"delete the selection", 0, 6, [](TKorvoEdit& e) { return Answer(e.DeleteSelection()); }, "true",
       "beta\r\ngamma\r\n\r\ndelta"},
      {"insert over the selection", 0, 5,
       [](TKorvoEdit& e) {
         e.Insert("ALPHA");
         return std::string("-");
       },
       "-", "ALPHA beta\r\ngamma\r\n\r\ndelta"},
      {"delete line 1", 0, 0, [](TKorvoEdit& e) { return Answer(e.DeleteLine(1)); }, "true",
       "alpha beta\r\n\r\ndelta"},
      {"delete the caret's line", 13, 13, [](TKorvoEdit& e) { return Answer(e.DeleteLine(-1)); }, "true",
       "alpha beta\r\n\r\ndelta"},
      {"delete the empty line", 0, 0, [](TKorvoEdit& e) { return Answer(e.DeleteLine(2)); }, "true",
       "alpha beta\r\ngamma\r\ndelta"},
      {"delete the last line", 0, 0, [](TKorvoEdit& e) { return Answer(e.DeleteLine(3)); }, "true",
       "alpha beta\r\ngamma\r\n\r\n"},
      {"delete a line past the end", 0, 0, [](TKorvoEdit& e) { return Answer(e.DeleteLine(7)); }, "false",
       ""},
      {"clear", 4, 8,
       [](TKorvoEdit& e) {
         e.Clear();
         return std::string("-");
       },
       "-", "[]"},
      {"lock a cut copy", 0, 0,
       [](TKorvoEdit& e) {
         // A size of 6 leaves room for five characters and the terminator, hence "alpha". The
         // string is copied before UnlockBuffer, after which the pointer must not be used.
         // Unlocking without the second argument leaves the control's text as it was, although the
         // copy was cut.
         char* text = e.LockBuffer(6);
         std::string s = text;
         e.UnlockBuffer(text);
         return s;
       },
       "alpha", ""},
      {"lock, change, unlock", 0, 0,
       [](TKorvoEdit& e) {
         char* text = e.LockBuffer();
         // The copy has to be taken before the first letter is changed, since text is altered in
         // place. Passing true to UnlockBuffer then puts the altered buffer back as the control's
         // text.
         std::string whole = text;
         text[0] = 'A';
         e.UnlockBuffer(text, true);
         return Answer(whole == kText);
       },
       "true", "Alpha beta\r\ngamma\r\n\r\ndelta"},
  };
  TKorvoEdit& edit = Make(kText);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Text and selection are set again for each case, so no case depends on the edits of the one
    // before. If the selection cannot be set the test stops, because the answers that follow would
    // mean nothing.
    edit.SetWindowText(kText);
    ASSERT_TRUE(edit.SetSelection(c.selStart, c.selEnd));
    // Fills the buffer with no terminator in it, so a string that ends correctly in the answer was
    // ended by the operation itself and not by leftovers from an earlier case.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(c.answer, c.op(edit));
    std::string after = edit.GetWindowText();
    EXPECT_EQ(c.after.empty() ? kText : c.after == "[]" ? "" : c.after, after);
  }
}

TEST_F(KorvoEditTest, GetLineCutsToItsBuffer) {
  TKorvoEdit& edit = Make("abcdefgh\r\n\r\nxy");
  char buf[16];
  struct Case {
    int size;
    long line;
    bool answer;
    const char* text;  // null: the buffer is untouched
  } cases[] = {
      {0, 0, false, nullptr}, {-3, 0, false, nullptr}, {2, 0, false, ""},        {3, 2, true, ""},
      {2, 1, true, ""},       {4, 0, false, "abc"},    {9, 0, true, "abcdefgh"}, {8, 0, false, "abcdefg"},
      {16, 1, true, ""},      {16, 5, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " line " << c.line);
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(c.answer, edit.GetLine(buf, c.size, c.line));
    if (c.text)
      EXPECT_STREQ(c.text, buf);
    else
      EXPECT_EQ('#', buf[0]);
  }
}

TEST_F(KorvoEditTest, DeletingTheOnlyEmptyLineEmptiesTheText) {
  TKorvoEdit& edit = Make("");
  EXPECT_TRUE(edit.DeleteLine(0));
  EXPECT_TRUE(edit.DeleteLine(-1));
  EXPECT_EQ("", edit.GetWindowText());
  EXPECT_EQ(1, edit.GetNumLines());
  EXPECT_FALSE(edit.DeleteLine(1));
}

// Search from the caret, selecting the match: case, whole words, both directions, plain
// text only, a miss leaving the selection alone.
TEST_F(KorvoEditTest, SearchFindsPlainTextFromTheCaret) {
  // The matches to know are "a.b" at 4 and 27, "Ab" at 8, and "ab" at 12, 16 and 19, the one at 16
  // being inside "cab". From 12 to 14 a whole-word search therefore passes 16 and answers 19,
  // while an upward search from 19 without that option answers 16.
  const char text[] = "axb a.b Ab\r\nab cab ab\r\nend a.b";  // lines start at 0, 12, 23
  struct Case {
    const char* what;
    long selStart, selEnd;
    const char* pattern;
    bool caseSensitive, wholeWord, up;
    long answer;
  } cases[] = {
      {"at the caret", 0, 0, "axb", true, false, false, 0},
      {"a dot is a dot", 0, 0, "a.b", true, false, false, 4},
      {"over the present match", 4, 7, "a.b", true, false, false, 27},
      {"ignoring case", 0, 0, "AB", false, false, false, 8},
      {"with case", 0, 0, "AB", true, false, false, -1},
      {"whole words", 0, 0, "ab", true, true, false, 12},
      {"whole words on the next line", 12, 14, "ab", true, true, false, 19},
      {"upwards", 19, 21, "ab", true, false, true, 16},
      {"upwards across a line", 12, 14, "b", true, false, true, 9},
      {"nothing before the start", 0, 3, "axb", true, false, true, -1},
      {"a miss", 0, 0, "zebra", true, false, false, -1},
      {"no wrap at the end", 27, 30, "a.b", true, false, false, -1},
  };
  TKorvoEdit& edit = Make(text);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    edit.SetSelection(c.selStart, c.selEnd);
    // The leading 0 does not pin the search to the start of the text: with 4 to 7 selected the
    // answer is 27, the next match after the selection.
    EXPECT_EQ(c.answer, edit.Search(0, c.pattern, c.caseSensitive, c.wholeWord, c.up));
    long s = -1, e = -1;
    edit.GetSelection(s, e);
    // A hit selects exactly the match, so 27 for "a.b" gives 27 to 30. A miss must leave both ends
    // where the case put them.
    if (c.answer >= 0) {
      EXPECT_EQ(c.answer, s);
      EXPECT_EQ(c.answer + long(std::strlen(c.pattern)), e);
    } else {
      EXPECT_EQ(c.selStart, s);
      EXPECT_EQ(c.selEnd, e);
    }
  }
}

TEST_F(KorvoEditTest, SearchRefusesWhatTheControlCannotTake) {
  TKorvoEdit& edit = Make("abc");
  // The recorder is placed after the control is made, so it holds only what the searches send. The
  // refused patterns must be turned down before any message reaches the window; an answer of -1
  // alone would not tell that from an ordinary miss.
  SentMessages sent(edit.HWindow);
  ASSERT_TRUE(sent.Hooked());
  EXPECT_EQ(-1, edit.Search(0, "", true, false, false));
  EXPECT_EQ(-1, edit.Search(0, nullptr, true, false, false));
  EXPECT_EQ(-1, edit.Search(0, std::string(128, 'a').c_str(), true, false, false));
  EXPECT_EQ(-1, edit.Search(0, "b\r\nc", true, false, false));
  EXPECT_TRUE(sent.all.empty()) << sent.all.size() << " messages";
  // The longest text the control takes is searched.
  edit.SetWindowText(("x" + std::string(127, 'q')).c_str());
  // Marks the limit from the inside: 127 characters are searched, and found at 1 behind the "x",
  // while the 128 above were refused.
  EXPECT_EQ(1, edit.Search(0, std::string(127, 'q').c_str(), true, false, false));
}

// ---- validators ----

class TNoDigits : public TValidator {
 public:
  TNoDigits() { SetOption(voTransfer); }
  // True also for an empty string, so a new control with this validator is valid from the start.
  static bool Plain(const char* s) { return !std::strpbrk(s, "0123456789"); }
  bool IsValid(const char* input) override { return Plain(input); }
  bool IsValidInput(char* input, bool) override { return Plain(input); }
  void Error(TWindow*) override { ++errors; }
  // The data is the text in capitals, 16 bytes; it comes back in small letters.
  uint Transfer(char* text, void* buffer, TTransferDirection direction) override {
    char* data = static_cast<char*>(buffer);
    if (direction == tdGetData) {
      // Clearing all 16 bytes first ends the string, since at most 15 characters are copied over
      // them.
      std::memset(data, 0, 16);
      for (int i = 0; i < 15 && text[i]; ++i) data[i] = char(toupper(text[i]));
    } else if (direction == tdSetData) {
      int i = 0;
      for (; i < 15 && data[i]; ++i) text[i] = char(tolower(data[i]));
      text[i] = 0;
    }
    // The size is the same for both directions. Any other direction touches neither buffer and
    // only reports the size.
    return 16;
  }
  int errors = 0;
};

TEST_F(KorvoEditTest, AValidatorRefusesTypedDigitsAndTheClose) {
  TKorvoEdit& edit = Make("", false);
  auto* validator = new TNoDigits;
  edit.SetValidator(validator);
  EXPECT_TRUE(edit.IsValid());
  edit.SetFocus();
  Type(edit, "a1b2");
  EXPECT_EQ("ab", edit.GetWindowText());
  EXPECT_TRUE(edit.CanClose());

  // Text set by the program skips the check on typed input, which is how a digit gets in. From
  // here on only the check of the whole text can refuse it.
  edit.SetWindowText("ab3");
  EXPECT_FALSE(edit.IsValid());
  HWND other = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 220, 50, 20, parent_->HWindow,
                               nullptr, nullptr, nullptr);
  // Moves the focus elsewhere first; otherwise the check that CanClose brings it back to the
  // refused control would pass without proving anything.
  SetFocus(other);
  EXPECT_FALSE(edit.CanClose());
  EXPECT_EQ(edit.HWindow, GetFocus());
  // IsValid above also found the text wrong but did not report it. The one error comes from
  // CanClose, and it is counted before the parent's CanClose is asked.
  EXPECT_EQ(1, validator->errors);
  EXPECT_EQ(&edit, TKorvoEdit::InvalidControl());
  EXPECT_FALSE(parent_->CanClose());
  edit.SetWindowText("fine");
  EXPECT_TRUE(parent_->CanClose());
  DestroyWindow(other);
}

TEST_F(KorvoEditTest, TransferGoesThroughTheValidatorOnOneLine) {
  TKorvoEdit& edit = Make("mixed Case", false, 16);
  edit.SetValidator(new TNoDigits);
  char data[16] = "";
  EXPECT_EQ(16u, edit.Transfer(data, tdGetData));
  EXPECT_STREQ("MIXED CASE", data);
  std::strcpy(data, "BACK AGAIN");
  EXPECT_EQ(16u, edit.Transfer(data, tdSetData));
  EXPECT_EQ("back again", edit.GetWindowText());
  // Two lines: the plain transfer of TextLimit characters.
  TKorvoEdit& multi = Make("one\r\ntwo", true, 16);
  // The validator would turn the text into capitals. The small letters that come back show that a
  // multiline control leaves it out of the transfer.
  multi.SetValidator(new TNoDigits);
  char text[16] = "";
  EXPECT_EQ(16u, multi.Transfer(text, tdGetData));
  EXPECT_STREQ("one\r\ntwo", text);
}

// A derived control that lists the validity handlers.
class TCheckedEdit : public TKorvoEdit {
 public:
  using TKorvoEdit::TKorvoEdit;
  DECLARE_RESPONSE_TABLE(TCheckedEdit);
};
DEFINE_RESPONSE_TABLE1(TCheckedEdit, TKorvoEdit)
EV_WM_KILLFOCUS, EV_WM_SETFOCUS, EV_WM_KEYDOWN, EV_WM_GETDLGCODE, END_RESPONSE_TABLE;

TEST_F(KorvoEditTest, LeavingWithRefusedTextTellsTheParent) {
  // Built by hand because Make creates a plain TKorvoEdit, which does not list these handlers. As
  // a child of parent_ it is still deleted by TearDown.
  auto* edit = new TCheckedEdit(parent_, 40, "", 10, 10, 200, 24, 0, false);
  edit->Create();
  edit->SetValidator(new TNoDigits);
  HWND ok = CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE, 220, 10, 50, 24, parent_->HWindow,
                            HMENU(IDOK), nullptr, nullptr);
  HWND other = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 220, 50, 20, parent_->HWindow,
                               HMENU(41), nullptr, nullptr);
  edit->SetWindowText("x9");
  // While its text is refused the control claims the Tab key, so dialog keyboard handling does not
  // move the focus away by itself. Once the text is valid the claim is dropped, as checked near
  // the end.
  EXPECT_NE(0, edit->SendMessage(WM_GETDLGCODE) & DLGC_WANTTAB);
  edit->SetFocus();
  SetFocus(ok);  // the OK button may take the focus
  // The notice to the parent may arrive later through the queue, so the test pumps for a while
  // before it concludes that none came.
  testkit::PumpUntil([] { return false; }, 100);
  EXPECT_TRUE(parent_->invalid.empty());
  edit->SetFocus();
  SetFocus(other);
  ASSERT_TRUE(testkit::PumpUntil([&] { return !parent_->invalid.empty(); }));
  EXPECT_EQ(edit->HWindow, parent_->invalid[0]);
  EXPECT_EQ(edit, TKorvoEdit::InvalidControl());
  // TParent only records the notice, so the test calls the handler itself. It must return the
  // focus to the refused control.
  edit->EvChildInvalid(0, 0);
  EXPECT_EQ(edit->HWindow, GetFocus());
  EXPECT_EQ(nullptr, TKorvoEdit::InvalidControl());  // it has the focus again
  edit->SetWindowText("fine");
  EXPECT_EQ(0, edit->SendMessage(WM_GETDLGCODE) & DLGC_WANTTAB);
  DestroyWindow(ok);
  DestroyWindow(other);
}

// ---- edit commands ----

void PutOnClipboard(HWND owner, const char* text) {
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  // A null text leaves the clipboard open to nothing: it is emptied and stays so, which the paste
  // conditions need.
  if (text) {
    size_t n = std::strlen(text) + 1;
    // Clipboard data must be in movable global memory, and CF_TEXT ends with a null, so n counts
    // the terminator. Once SetClipboardData succeeds the system owns the block, so it is not freed
    // here.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(GlobalLock(mem), text, n);
    GlobalUnlock(mem);
    SetClipboardData(CF_TEXT, mem);
  }
  CloseClipboard();
}

TEST_F(KorvoEditTest, CommandsAreEnabledByTheirConditions) {
  enum State { Empty, Text, Selected, TwoEmptyLines, Typed };
  const uint ids[] = {CM_EDITUNDO, CM_EDITCUT, CM_EDITCOPY, CM_EDITPASTE, CM_EDITDELETE, CM_EDITCLEAR};
  struct Case {
    State state;
    bool clipboardText;
    bool enabled[6];  // in the order of ids
  } cases[] = {
      {Empty, false, {false, false, false, false, false, false}},
      {Empty, true, {false, false, false, true, false, false}},
      {Text, false, {false, false, false, false, false, true}},
      {Selected, true, {false, true, true, true, true, true}},
      {TwoEmptyLines, false, {false, false, false, false, false, true}},
      {Typed, false, {true, false, false, false, false, true}},
  };
  TKorvoEdit& edit = Make("");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " clipboard " << c.clipboardText);
    PutOnClipboard(parent_->HWindow, c.clipboardText ? "clip" : nullptr);
    // Typed starts from an empty text, so its only content is the "k" typed below. TwoEmptyLines
    // shows no characters but is not empty, so clearing is enabled there.
    edit.SetWindowText(c.state == Empty || c.state == Typed ? ""
                       : c.state == TwoEmptyLines           ? "\r\n"
                                                            : "text");
    edit.ClearModify();
    edit.SetSelection(0, c.state == Selected ? 2 : 0);
    if (c.state == Typed) Type(edit, "k");
    for (int i = 0; i < 6; ++i) {
      TCommandEnabler ce(ids[i]);
      edit.EvCommandEnable(ce);
      // A disabled command must count as handled too: the control gives the answer for all six ids
      // itself, whether yes or no.
      EXPECT_TRUE(ce.Handled()) << ids[i];
      EXPECT_EQ(c.enabled[i], ce.GetEnabled()) << ids[i];
    }
  }
}

TEST_F(KorvoEditTest, CommandsEditTheText) {
  TKorvoEdit& edit = Make("one two");
  // With the clipboard emptied, what is pasted can only come from the cut. Cutting 0 to 4 takes
  // "one ", and pasting it at 3 gives "twoone ". Copying leaves the selection in place, so the
  // delete after it removes the same "two", which is then pasted at 4.
  PutOnClipboard(parent_->HWindow, nullptr);
  edit.SetSelection(0, 4);
  edit.SendMessage(WM_COMMAND, CM_EDITCUT);
  EXPECT_EQ("two", edit.GetWindowText());
  edit.SetSelection(3, 3);
  edit.SendMessage(WM_COMMAND, CM_EDITPASTE);
  EXPECT_EQ("twoone ", edit.GetWindowText());
  edit.SetSelection(0, 3);
  edit.SendMessage(WM_COMMAND, CM_EDITCOPY);
  edit.SendMessage(WM_COMMAND, CM_EDITDELETE);
  EXPECT_EQ("one ", edit.GetWindowText());
  edit.SetSelection(4, 4);
  edit.SendMessage(WM_COMMAND, CM_EDITPASTE);
  EXPECT_EQ("one two", edit.GetWindowText());
  edit.SendMessage(WM_COMMAND, CM_EDITCLEAR);
  EXPECT_EQ("", edit.GetWindowText());
  edit.SetWindowText("keep");
  edit.ClearModify();
  edit.SetSelection(4, 4);
  Type(edit, "s");
  EXPECT_EQ("keeps", edit.GetWindowText());
  edit.SendMessage(WM_COMMAND, CM_EDITUNDO);
  EXPECT_EQ("keep", edit.GetWindowText());
}

// ---- with the library only ----

TEST(KorvoEditWithLibrary, RangesAndSearchGoThroughThePrivateMessages) {
  TParent parent;
  parent.Create();
  auto* edit = new TKorvoEdit(&parent, 1, "", 10, 10, 380, 200, 0, true);
  edit->Create();
  edit->SetWindowText("one axb a.b\r\nA.B");
  {
    // The block ends this recorder before the loop makes its own. SentMessages keeps the current
    // recorder in one static pointer, so only one may exist at a time.
    SentMessages sent(edit->HWindow);
    char buf[16];
    long s = 0, e = 0;
    edit->GetSubText(buf, sizeof buf, 4, 7);
    edit->GetSelection(s, e);
    edit->DeleteSubText(0, 0);
    // GetSubText selects the range and fetches the selected text, and GetSelection asks for the
    // offsets. DeleteSubText(0, 0) selects and asks again, and sends nothing more from this range,
    // as the selection is empty.
    EXPECT_EQ((std::vector<UINT>{KE_PM_SELECT_OFFSETS, KE_PM_SELECTED_TEXT, KE_PM_SELECTION_OFFSETS,
                                 KE_PM_SELECT_OFFSETS, KE_PM_SELECTION_OFFSETS}),
              sent.Between(KE_PM_SELECTION_OFFSETS, KE_PM_SELECTED_TEXT));
  }
  // In the flags, 4 | 2 is present throughout, 1 is added when case is ignored and 8 for whole
  // words. From 8 to 11 the only text left to match is "A.B" at 13, so ignoring case answers 13
  // and respecting it answers -1.
  struct Case {
    long selStart, selEnd;  // the present match
    bool caseSensitive, wholeWord;
    long answer;
    unsigned flags;
  } cases[] = {
      {4, 7, true, false, 8, 4 | 2},
      {8, 11, false, false, 13, 4 | 2 | 1},
      {4, 7, true, true, 8, 4 | 2 | 8},
      {8, 11, true, true, -1, 4 | 2 | 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    edit->SetSelection(c.selStart, c.selEnd);
    // Made after SetSelection so that the messages of the setup are not counted.
    SentMessages sent(edit->HWindow);
    EXPECT_EQ(c.answer, edit->Search(0, "a.b", c.caseSensitive, c.wholeWord, false));
    // Stepped over the present match, then searched once with the request.
    EXPECT_EQ((std::vector<UINT>{KE_CHAR_RIGHT, KE_FIND_FORWARD}),
              sent.Between(KE_FIND_FORWARD, KE_CHAR_RIGHT));
    // Stops the test unless exactly one request was caught, since blocks[0] is read next. The
    // recorder copied the bytes while the message was being sent, so they can be examined after
    // Search has returned.
    ASSERT_EQ(1u, sent.blocks.size());
    KorvoSearchRequest request;
    std::memcpy(&request, sent.blocks[0].data(), sizeof request);
    EXPECT_EQ(c.flags, request.flags);
    EXPECT_STREQ("a.b", request.pattern);
    EXPECT_EQ(c.answer >= 0, sent.Saw(KE_CARET_REPORT));
  }
  delete edit;
}

// Each wrapper holds the library: two of them, one made from a dialog resource, keep it
// loaded whichever goes first, and the last unloads it.
TEST(KorvoEditWithLibrary, TheLibraryStaysWhileAnyWrapperLives) {
  // Needs the tests before it in this process to have released their wrappers. GetModuleHandleA
  // takes no reference, so asking does not itself keep the library loaded.
  ASSERT_EQ(nullptr, GetModuleHandleA(TKorvoEdit::LibraryName));
  for (bool resourceFirst : {false, true}) {
    SCOPED_TRACE(resourceFirst ? "the resource wrapper goes first" : "the resource wrapper goes last");
    auto parent = std::make_unique<TParent>();
    parent->Create();
    auto* made = new TKorvoEdit(parent.get(), 1, "made", 10, 10, 200, 40);
    made->Create();
    EXPECT_NE(nullptr, GetModuleHandleA(TKorvoEdit::LibraryName));
    // The dialog owns the wrapper of its control 101, so resetting the dialog also deletes
    // fromResource. The wrapper gets a window only when the dialog is created.
    auto dialog = std::make_unique<TDialog>(nullptr, 200);
    auto* fromResource = new TKorvoEdit(dialog.get(), 101);
    ASSERT_TRUE(dialog->Create());
    ASSERT_NE(nullptr, fromResource->HWindow);
    fromResource->SetWindowText("from the template");

    if (resourceFirst) {
      dialog.reset();
      EXPECT_NE(nullptr, GetModuleHandleA(TKorvoEdit::LibraryName));
      made->SetWindowText("still here");
      EXPECT_EQ("still here", made->GetWindowText());
      delete made;
    } else {
      delete made;
      EXPECT_NE(nullptr, GetModuleHandleA(TKorvoEdit::LibraryName));
      EXPECT_EQ("from the template", fromResource->GetWindowText());
      EXPECT_EQ(0, fromResource->Search(0, "from", true, false, false));
      dialog.reset();
    }
    // The parent window is still alive here; only the editor wrappers are gone, and that has to be
    // enough for the unload.
    EXPECT_EQ(nullptr, GetModuleHandleA(TKorvoEdit::LibraryName));
  }
}

// ---- the run without the library ----

// The folder of this program's copy, with the modules it loaded from its own folder.
std::string CopyThisProgram(const testkit::TestDataDir& dir) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string folder(self, std::strrchr(self, '\\') - self);
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
  // The size field must be filled in before Module32First, which fails without it.
  MODULEENTRY32 entry = {sizeof entry};
  for (BOOL more = Module32First(snap, &entry); more; more = Module32Next(snap, &entry)) {
    std::string path = entry.szExePath;
    size_t slash = path.rfind('\\');
    // Keeps to modules from the program's own folder, compared without regard to case. System
    // libraries are found by the copy in their usual places.
    if (slash != std::string::npos && lstrcmpiA(path.substr(0, slash).c_str(), folder.c_str()) == 0)
      CopyFileA(path.c_str(), dir.File(path.substr(slash + 1)).c_str(), FALSE);
  }
  CloseHandle(snap);
  // Copied by name because the library is loaded only while a wrapper lives, so the list of loaded
  // modules may not contain it.
  CopyFileA((folder + "\\ovkored.dll").c_str(), dir.File("ovkored.dll").c_str(), FALSE);
  CopyFileA(self, dir.File("korvoedit_copy.exe").c_str(), FALSE);
  return dir.File("korvoedit_copy.exe");
}

TEST(KorvoEditFallback, TheSameTestsPassWithoutTheLibrary) {
  testkit::TestDataDir dir("korvoedit_fallback");
  std::string program = CopyThisProgram(dir);
  ASSERT_TRUE(MoveFileA(dir.File("ovkored.dll").c_str(), dir.File("ovkored.dll.away").c_str()));
  // The leading minus excludes both suites and runs everything else. Leaving out KorvoEditFallback
  // also keeps the copy from starting a further copy of itself.
  std::string line =
      "\"" + program + "\" --gtest_brief=1 --gtest_filter=-KorvoEditWithLibrary.*:KorvoEditFallback.*";
  // The child inherits this process's environment, so the variable has to be set before
  // CreateProcessA. It is removed right after, so that later tests here do not take themselves for
  // the fallback run.
  SetEnvironmentVariableA("OV_KORVOEDIT_FALLBACK", "1");
  STARTUPINFOA si = {sizeof si};
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi = {};
  BOOL started =
      CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, dir.Path().c_str(), &si, &pi);
  SetEnvironmentVariableA("OV_KORVOEDIT_FALLBACK", nullptr);
  ASSERT_TRUE(started) << GetLastError();
  // Starts as a failure value. If the child runs over the 300000 ms (five minutes) it is ended and
  // code stays as it is, so the final check fails instead of passing by default.
  DWORD code = DWORD(-2);
  if (WaitForSingleObject(pi.hProcess, 300000) == WAIT_OBJECT_0)
    GetExitCodeProcess(pi.hProcess, &code);
  else
    TerminateProcess(pi.hProcess, 99);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(0u, code) << "the tests without the library failed (their output is above)";
}

}  // namespace
