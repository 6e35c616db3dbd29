// Paragraph reformatting on hidden editor windows: a table of (options, text, caret ->
// text, caret), the automatic refill after typed keys and block deletions, undo and redo
// of refills against the recorded history, and word wrap inside a long line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "edlines.h"
#include "edrecord.h"
#include "edstate.h"
#include "edtesthelp.h"
#include "editor/korvoedit.h"
#include "testkit/testkit.h"

using namespace ked;

namespace {

// Checks paragraph refilling by sending messages to hidden editor windows and comparing the whole
// text and the caret afterwards. A test makes a window, sets the options, loads the text, places
// the caret and only then sends a command or keys, because loading the text comes before the caret
// can be put on one of its lines. Text goes in through a window message, but line flags, caret and
// selection are written straight into the window's record and read back from it. Lines count from
// 1 and columns from 0. The long typing tests share a routine that records the state after each
// key and then walks the undo history back and forward.
struct Pos {
  int line, column;
  bool operator==(const Pos& o) const { return line == o.line && column == o.column; }
};
// GoogleTest picks this up for failed comparisons; without it a position would be printed as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Pos& p) {
  return out << "(" << p.line << "," << p.column << ")";
}

// The options a refill reads.
struct Fill {
  // Longest line in characters. With 10, "aaa bbb" (7) cannot take " ccc", which would make 11.
  // Zero and negative values are accepted and put one word on each line.
  int margin;
  // With 0 the runs of blanks between words are kept, so "aa  bb   cc dd" at margin 10 starts with
  // the line "aa  bb".
  int compress;
  int twoSpaces;
  // Widens the gaps until a line reaches the margin: "  aa bb cc" has 10 characters and becomes "
  // aa  bb  cc" at margin 12. The last line of the paragraph is not widened.
  int justify;
  int soft;
};

// Line flags written into the texts of the tables: "<H>" a hard line end, "<C>" a
// centred line, "<P>" a picture line.
struct Marker {
  const char* text;
  uint16_t flag;
};
// SetText compares and skips exactly three characters, so a marker of another length would not
// work. Lines writes the markers of a line in this order, which expected texts have to follow when
// a line has several.
const Marker kMarkers[] = {{"<H>", LF_HARD_BREAK}, {"<C>", LF_CENTRED}, {"<P>", LF_PICTURE}};

class Refill : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitEditor(GetModuleHandleA(nullptr)); }
  void SetUp() override { edtest::IniClearOptions(); }
  void TearDown() override {
    // TearDown runs before the members are destroyed, so these windows go while parent_ still
    // exists.
    for (HWND w : windows_) DestroyWindow(w);
  }
  HWND Make(DWORD style = 0) {
    HWND w = edtest::MakeEditor(parent_.Handle(), style);
    windows_.push_back(w);
    // The undo tests depend on this option, so every window of the fixture gets it.
    Option(w, "UndoEnabled", 1);
    return w;
  }
  static LRESULT Send(HWND w, UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageA(w, msg, wp, lp); }
  static void Option(HWND w, const char* key, int value) {
    Send(w, KE_SET_OPTION, value, reinterpret_cast<LPARAM>(key));
  }
  static void Options(HWND w, const Fill& f) {
    Option(w, "RightMargin", f.margin);
    Option(w, "CompressSpaces", f.compress);
    Option(w, "TwoSpaces", f.twoSpaces);
    Option(w, "Justify", f.justify);
    Option(w, "UseSoftReturns", f.soft);
  }
  // Sets the text, lines split at "\n", with the flags of their markers.
  static void SetText(HWND w, const std::string& marked) {
    std::string plain;
    // Starts with one entry because a text without a line break still has one line; each "\n" adds
    // another. "aaa bbb<H>\nccc" gives the plain text "aaa bbb\nccc" and the flags {LF_HARD_BREAK,
    // 0}.
    std::vector<uint16_t> flags(1, 0);
    for (size_t i = 0; i < marked.size();) {
      bool found = false;
      // The loop goes on after a hit, with i already behind the marker. At the end of the text i
      // equals the size, which compare accepts as an empty rest that matches no marker.
      for (const Marker& m : kMarkers)
        if (marked.compare(i, 3, m.text) == 0) {
          flags.back() |= m.flag;
          i += 3;
          found = true;
        }
      // Goes back to the loop condition, since a marker may have been the last thing in the text
      // and there is then no character left to copy.
      if (found) continue;
      if (marked[i] == '\n') flags.push_back(0);
      plain += marked[i++];
    }
    // Has to come before the flags are set, because they are put on the lines that exist after
    // this message.
    Send(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(plain.c_str()));
    EditorRecord* rec = record_of(w);
    size_t k = 0;
    // The flags are added with OR, so those already on a line stay. The walk ends with whichever
    // runs out first, the lines or the flags.
    for (LineRecord* l = rec->firstLine; l && k < flags.size(); l = l->next) l->flags |= flags[k++];
  }
  // The lines joined by "\n", each with the markers of its flags.
  static std::string Lines(HWND w) {
    std::string all;
    for (LineRecord* l = record_of(w)->firstLine; l; l = l->next) {
      if (l != record_of(w)->firstLine) all += "\n";
      // Takes the number of characters from the record's length, not from a terminator.
      all.append(l->text, static_cast<size_t>(l->length));
      for (const Marker& m : kMarkers)
        if (l->flags & m.flag) all += m.text;
    }
    return all;
  }
  static void Place(HWND w, Pos p) {
    EditorRecord* rec = record_of(w);
    rec->currentLine = step_lines(rec, rec->firstLine, p.line - 1);
    rec->lineNumber = p.line;
    rec->caretColumn = p.column;
    Send(w, KE_NOTHING);
  }
  static Pos Caret(HWND w) { return {record_of(w)->lineNumber, record_of(w)->caretColumn}; }
  // Handles whatever the keys have posted before a test looks at the text. PeekMessageA does not
  // wait, so the loop ends once the queue is empty.
  static void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  static void Chars(HWND w, const std::string& text) {
    // Without the cast a character above 127 could be negative and would be sign-extended into a
    // huge WPARAM.
    for (char c : text) Send(w, WM_CHAR, static_cast<unsigned char>(c), 1);
    Pump();
  }
  static void Key(HWND w, WPARAM key) {
    Send(w, WM_KEYDOWN, key, 1);
    // The two top bits mark the key as previously down and now being released, as Windows does for
    // a real WM_KEYUP; the low part is the repeat count 1.
    Send(w, WM_KEYUP, key, 0xC0000001);
    Pump();
  }
  testkit::BoxAnswerer boxes_;
  edtest::Parent parent_;
  std::vector<HWND> windows_;
};

struct RefillCase {
  const char* label;
  Fill fill;
  const char* text;
  Pos start;
  UINT command;
  LRESULT result;
  const char* expected;
  Pos end;
};

TEST_F(Refill, RefillTable) {
  const UINT P = KE_REFORMAT_PARAGRAPH, T = KE_REFORMAT_ALL;
  const Fill plain = {10, 1, 0, 0, 0};
  // clang-format off
  const std::vector<RefillCase> cases = {
      {"margin 10 splits four words", plain, "aaa bbb ccc ddd", {1, 0}, P, 1, "aaa bbb\nccc ddd ", {1, 0}},
      {"short lines are joined", plain, "aaa\nbbb\nccc", {2, 1}, P, 1, "aaa bbb\nccc ", {1, 5}},
      {"two spaces after a full stop", {20, 1, 1, 0, 0}, "One. Two three? Four", {1, 0}, P, 1,
       "One.  Two three?\nFour ", {1, 0}},
      {"spaces kept after each word", {10, 0, 0, 0, 0}, "aa  bb   cc dd", {1, 0}, P, 1, "aa  bb\ncc dd ", {1, 0}},
      {"the line break counts as a space when spaces are kept", {20, 0, 0, 0, 0}, "aa\nbb  cc", {1, 0}, P, 1,
       "aa bb  cc ", {1, 0}},
      {"justified, the indentation kept", {12, 1, 0, 1, 0}, "  aa bb cc dd ee ff", {1, 0}, P, 1,
       "  aa  bb  cc\ndd ee ff ", {1, 0}},
      {"the caret stays on its character when justified", {12, 1, 0, 1, 0}, "  aa bb cc dd ee ff", {1, 9}, P, 1,
       "  aa  bb  cc\ndd ee ff ", {1, 11}},
      {"a blank line stops the refill", plain, "aaa bbb ccc\n\nddd eee fff ggg", {1, 0}, P, 1,
       "aaa bbb\nccc \n\nddd eee fff ggg", {1, 0}},
      {"a centred caret line answers 0", plain, "  title<C>\naaa bbb ccc", {1, 2}, P, 0,
       "  title<C>\naaa bbb ccc", {1, 2}},
      {"a centred line is left alone", plain, "aaa bbb ccc\n   ttt<C>\nddd", {1, 0}, P, 1,
       "aaa bbb\nccc \n   ttt<C>\nddd", {1, 0}},
      {"a picture line is left alone", plain, "aaa bbb ccc\nx<P>\nddd eee fff", {1, 0}, P, 1,
       "aaa bbb\nccc \nx<P>\nddd eee fff", {1, 0}},
      {"soft returns: the last line is marked hard", {10, 1, 0, 0, 1}, "aaa bbb<H>\nccc ddd eee fff", {2, 0}, P, 1,
       "aaa bbb<H>\nccc ddd\neee fff <H>", {2, 0}},
      {"soft returns: a paragraph ended hard loses its final space", {10, 1, 0, 0, 1}, "aa bb cc dd<H>\nee", {1, 0},
       P, 1, "aa bb cc\ndd<H>\nee", {1, 0}},
      {"the caret goes with its character", plain, "aaa bbb ccc ddd", {1, 9}, P, 1, "aaa bbb\nccc ddd ", {2, 1}},
      {"a caret behind the last character", plain, "aaa bbb cccc", {1, 12}, P, 1, "aaa bbb\ncccc ", {2, 4}},
      {"a caret behind a line's blanks stays apart from the next word", {20, 1, 0, 0, 0}, "aaa bbb \nccc", {1, 8},
       P, 1, "aaa bbb  ccc ", {1, 8}},
      {"a caret in free space", plain, "aaa bbb", {1, 9}, P, 1, "aaa bbb ", {1, 8}},
      {"margin 0: one word a line", {0, 1, 0, 0, 0}, "aa bb cc", {1, 0}, P, 1, "aa\nbb\ncc ", {1, 0}},
      {"negative margin: one word a line", {-3, 1, 0, 0, 0}, "aa bb", {1, 0}, P, 1, "aa\nbb ", {1, 0}},
      {"a word longer than the margin stands alone", {5, 1, 0, 0, 0}, "a verylongword b", {1, 0}, P, 1,
       "a\nverylongword\nb ", {1, 0}},
      {"a blank caret line changes nothing", plain, "aaa\n   \nbbb", {2, 1}, P, 1, "aaa\n   \nbbb", {2, 1}},
      {"an empty text changes nothing", plain, "", {1, 0}, P, 1, "", {1, 0}},
      {"no space after code 254", {20, 1, 0, 0, 0}, "a\xFE b", {1, 0}, P, 1, "a\xFE" "b ", {1, 0}},
      {"the whole text: three paragraphs, caret to line 1", plain,
       "aaa bbb ccc\n\nddd\neee fff\n\nggg hhh iii jjj", {5, 2}, T, 1,
       "aaa bbb\nccc \n\nddd eee\nfff \n\nggg hhh\niii jjj ", {1, 0}},
      {"the whole text passes centred lines", plain, "  ttt<C>\naaa bbb ccc", {2, 0}, T, 1,
       "  ttt<C>\naaa bbb\nccc ", {1, 0}},
  };
  // clang-format on
  HWND w = Make();
  // One window serves all cases, so each case sets all five options and the whole text again. The
  // checks do not abort, so a failing case still lets the later ones run.
  for (const RefillCase& c : cases) {
    Options(w, c.fill);
    SetText(w, c.text);
    Place(w, c.start);
    EXPECT_EQ(c.result, Send(w, c.command)) << c.label;
    EXPECT_EQ(c.expected, Lines(w)) << c.label;
    EXPECT_EQ(c.end, Caret(w)) << c.label;
  }
}

TEST_F(Refill, OneUndoRestoresTheParagraphAndRedoRefillsAgain) {
  HWND w = Make();
  Options(w, {10, 1, 0, 0, 0});
  SetText(w, "aaa bbb ccc ddd eee\nfff\n\nggg");
  Place(w, {2, 1});
  // Clears the modified state after loading, so that the 0 expected after the undo shows a return
  // to this point.
  Send(w, KE_EM_SETMODIFY, 0);
  ASSERT_EQ(1, Send(w, KE_REFORMAT_PARAGRAPH));
  EXPECT_EQ("aaa bbb\nccc ddd\neee fff \n\nggg", Lines(w));
  EXPECT_EQ(1, Send(w, KE_UNDO));
  EXPECT_EQ("aaa bbb ccc ddd eee\nfff\n\nggg", Lines(w));
  EXPECT_EQ((Pos{2, 1}), Caret(w));
  EXPECT_EQ(0, Send(w, KE_EM_GETMODIFY)) << "the undo gives back the unchanged state";
  EXPECT_EQ(1, Send(w, KE_REDO));
  EXPECT_EQ("aaa bbb\nccc ddd\neee fff \n\nggg", Lines(w));
  // The caret stood on the second "f" of "fff" at (2,1); behind "eee " in the third line that
  // character is at column 5.
  EXPECT_EQ((Pos{3, 5}), Caret(w));
  // The whole text is one record too.
  SetText(w, "aa bb cc\n\ndd ee ff");
  ASSERT_EQ(1, Send(w, KE_REFORMAT_ALL));
  EXPECT_EQ(1, Send(w, KE_UNDO));
  EXPECT_EQ("aa bb cc\n\ndd ee ff", Lines(w));
}

TEST_F(Refill, ReadOnlyWindowRefusesTheRefill) {
  HWND w = Make();
  SetText(w, "aaa bbb ccc ddd");
  Send(w, KE_EM_SETREADONLY, 1);
  EXPECT_EQ(0, Send(w, KE_REFORMAT_PARAGRAPH));
  EXPECT_EQ(0, Send(w, KE_REFORMAT_ALL));
  EXPECT_EQ("aaa bbb ccc ddd", Lines(w));
}

TEST_F(Refill, TypingRefillsOnlyWithAutoReformatAndWordwrap) {
  struct Mode {
    int autoReformat, wordwrap;
    const char* expected;
  };
  // The typed "x" makes the first line pass the margin of 10.
  const Mode modes[] = {
      {1, 1, "aaa bbb\nxccc ddd\neee "},
      {1, 0, "aaa bbb xccc\nddd eee"},
      {0, 0, "aaa bbb xccc\nddd eee"},
  };
  for (const Mode& m : modes) {
    // A new window for each mode keeps the text and undo history of one mode out of the next.
    HWND w = Make();
    Options(w, {10, 1, 0, 0, 0});
    Option(w, "AutoReformat", m.autoReformat);
    Option(w, "Wordwrap", m.wordwrap);
    SetText(w, "aaa bbb ccc\nddd eee");
    Place(w, {1, 8});
    Chars(w, "x");
    EXPECT_EQ(m.expected, Lines(w)) << m.autoReformat << m.wordwrap;
  }
}

TEST_F(Refill, TypingAtTheEndOfTheLastLineRefillsWhenItPassesTheMargin) {
  HWND w = Make();
  Options(w, {10, 1, 0, 0, 0});
  Option(w, "AutoReformat", 1);
  Option(w, "Wordwrap", 1);
  SetText(w, "");
  // The tenth character just fills the margin and the eleventh passes it, so "ccc" moves down with
  // the caret behind it.
  Chars(w, "aaa bbb ccc");
  EXPECT_EQ("aaa bbb\nccc ", Lines(w));
  EXPECT_EQ((Pos{2, 3}), Caret(w));
  Chars(w, " dd");
  // The caret stands before the blank that the refill left behind "ccc", so the new characters go
  // in front of it and there is still one blank at the end.
  EXPECT_EQ("aaa bbb\nccc dd ", Lines(w));
  EXPECT_EQ((Pos{2, 6}), Caret(w));
}

TEST_F(Refill, AWordTypedAtALineEndStaysApartFromTheNextLine) {
  HWND w = Make();
  Options(w, {20, 1, 0, 0, 0});
  Option(w, "AutoReformat", 1);
  Option(w, "Wordwrap", 1);
  SetText(w, "aaa bbb\nccc");
  Place(w, {1, 7});
  Chars(w, " xy");
  EXPECT_EQ("aaa bbb xy ccc ", Lines(w));
  EXPECT_EQ((Pos{1, 10}), Caret(w));
}

TEST_F(Refill, BlockDeletionByKeyRefills) {
  HWND w = Make();
  Options(w, {10, 1, 0, 0, 0});
  Option(w, "AutoReformat", 1);
  Option(w, "Wordwrap", 1);
  SetText(w, "aaa bbb\nccc\nddd eee");
  // "bbb" and the line break after it selected, then the Delete key.
  EditorRecord* rec = record_of(w);
  Place(w, {2, 0});
  Selection& sel = rec->selection;
  sel = Selection();
  sel.kind = SEL_STREAM | SEL_EXCLUSIVE;
  sel.state = SEL_COMPLETE;
  sel.anchor = sel.savedAnchor = {rec->firstLine, 4, 1};
  sel.end = {rec->firstLine->next, 0, 2};
  Key(w, VK_DELETE);
  EXPECT_EQ("aaa ccc\nddd eee ", Lines(w));
  // A single undo has to take back both the deletion and the refill that followed it.
  EXPECT_EQ(1, Send(w, KE_UNDO));
  EXPECT_EQ("aaa bbb\nccc\nddd eee", Lines(w));
}

// Types `text` key by key, keeping the text and caret after each key.
struct State {
  std::string text;
  Pos caret;
};

// The fixture's helpers are protected, so the tests hand them in as pointers. Default arguments do
// not work through a pointer, which is why send is called with all four.
void TypeAndCheckUndo(HWND w, const std::string& typed, int wantRefills, std::string (*lines)(HWND),
                      Pos (*caret)(HWND), void (*chars)(HWND, const std::string&),
                      LRESULT (*send)(HWND, UINT, WPARAM, LPARAM)) {
  // Entry 0 is the state before the first key, so entry i is the state after key i and undoing key
  // i must give entry i - 1.
  std::vector<State> history = {{lines(w), caret(w)}};
  int refills = 0;
  for (char c : typed) {
    int before = record_of(w)->lineCount;
    chars(w, std::string(1, c));
    if (record_of(w)->lineCount != before || lines(w).find('\n') != history.back().text.find('\n')) ++refills;
    history.push_back({lines(w), caret(w)});
  }
  EXPECT_GE(refills, wantRefills) << "the typing should have refilled the paragraph";
  // Every undo steps back one key, to the state before it.
  for (size_t i = history.size() - 1; i > 0; --i) {
    // Stops at the first mismatch, since every later step would start from a wrong state. The
    // abort leaves only this function, not the test that called it.
    ASSERT_EQ(1, send(w, KE_UNDO, 0, 0)) << "undo " << i;
    ASSERT_EQ(history[i - 1].text, lines(w)) << "after undoing key " << i;
    ASSERT_EQ(history[i - 1].caret, caret(w)) << "after undoing key " << i;
  }
  for (size_t i = 1; i < history.size(); ++i) {
    ASSERT_EQ(1, send(w, KE_REDO, 0, 0)) << "redo " << i;
    ASSERT_EQ(history[i].text, lines(w)) << "after redoing key " << i;
  }
}

TEST_F(Refill, UndoStepsBackThroughTypingThatRefilled) {
  HWND w = Make();
  Options(w, {12, 1, 0, 0, 0});
  Option(w, "AutoReformat", 1);
  Option(w, "Wordwrap", 1);
  SetText(w, "aaa bbb ccc ddd\neee fff ggg\nhhh");
  Place(w, {1, 4});
  TypeAndCheckUndo(w, "xx yy zzzz ", 2, Lines, Caret, Chars, Send);
}

TEST_F(Refill, UndoStepsBackThroughALongParagraph) {
  HWND w = Make();
  Options(w, {20, 1, 0, 0, 0});
  Option(w, "AutoReformat", 1);
  Option(w, "Wordwrap", 1);
  std::string text;
  // No blank line separates the 300 lines, so they form one paragraph. Each has ten characters,
  // and two joined by a space make 21, one more than the margin.
  for (int i = 0; i < 300; ++i)
    text += (i ? "\n" : "") + std::string("word") + std::to_string(i % 10) + " more";
  SetText(w, text);
  Place(w, {150, 0});
  TypeAndCheckUndo(w, "abc de ", 1, Lines, Caret, Chars, Send);
}

TEST_F(Refill, WordWrapInsideALongLineKeepsEveryCharacter) {
  HWND w = Make();
  Option(w, "RightMargin", 20);
  Option(w, "Wordwrap", 1);
  Option(w, "AutoReformat", 0);
  std::string tail;
  for (int i = 0; i < 40; ++i) tail += "word" + std::to_string(i % 10) + "xyz ";  // 400 characters
  std::string text = "aaaa bbbb cccc dddd " + tail;
  SetText(w, text);
  Place(w, {1, 21});
  Chars(w, "q");
  // The words before the tail take 20 characters, so column 21 lies behind the "w" of "word0xyz"
  // and the "q" lands there. The blank at the wrap is dropped, and the rest stays one line far
  // beyond the margin because only word wrap is on.
  std::string expectedTail = "wq" + tail.substr(1);
  EXPECT_EQ("aaaa bbbb cccc dddd\n" + expectedTail, Lines(w));
  EXPECT_EQ((Pos{2, 2}), Caret(w));
  EXPECT_EQ(1, Send(w, KE_UNDO));
  EXPECT_EQ(text, Lines(w)) << "one undo gives back the line";
}

}  // namespace
