// The code editor's lines drawn through the draw notification into a bitmap and read back
// cell by cell: token classes, scrolling, selection, breakpoint lines, the switches that
// draw plainly, bad records; the colour table's calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codeeditkit.h"
#include "parser/tokens.h"
#include "devkit.h"
#include "store/field.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "utils/xexception.h"

namespace {

using namespace codeeditkit;

// A colour of each kind of drawing, told apart by its background; letters name them.
struct Look {
  char letter;
  // Index of the foreground in the colour table; the background is the entry after it. With -1
  // SetUp leaves the table alone and the colours are those of the DC.
  int fgEntry;  // -1: the DC's (selected)
  COLORREF fg, bg;
};
// The backgrounds differ from class to class, so one background pixel tells how a cell was drawn.
// The values are COLORREFs, with red in the low byte: 0x0000FF is red.
const Look kLooks[] = {
    {'P', kClrFore, 0x000000, 0xFFFFFF},          // plain: colours 0 and 1
    {'K', kClrKeywordFG, 0x800000, 0xF0E0E0},     // keyword
    {'I', kClrIdentifierFG, 0x004000, 0xE0F0E0},  // identifier
    {'S', kClrStringFG, 0x400040, 0xE0E0F0},      // string
    {'C', kClrCommentFG, 0x008000, 0xD0FFD0},     // comment
    {'N', kClrIntegerFG, 0x000080, 0xC0C0FF},     // integer
    {'F', kClrFloatFG, 0x008080, 0xC0FFFF},       // float
    {'T', kClrOctalFG, 0x808000, 0xFFFFC0},       // octal
    {'H', kClrHexFG, 0x800080, 0xFFC0FF},         // hex
    {'O', kClrOperatorFG, 0x404040, 0xD0D0D0},    // operator
    {'B', kClrEnabledBreakFG, 0xFFFFFF, 0x0000FF},
    {'D', kClrDisabledBreakFG, 0xFFFFFF, 0x000080},
    {'E', kClrNextStmtFG, 0xFFFFFF, 0x008000},
    {'L', -1, kSelText, kSelBack},  // selected: the DC's colours
};

const Look& LookOf(char letter) {
  for (const Look& l : kLooks)
    if (l.letter == letter) return l;
  ADD_FAILURE() << "no look " << letter;
  return kLooks[0];
}

// Checks each visible cell's background (and, for a character other than a blank, that
// its foreground shows) against the letters.
void ExpectCells(const DrawnLine& d, const char* text, int from, const std::string& letters) {
  ASSERT_EQ(1, d.answer);
  // cellLeft holds one edge more than there are cells, the last being the right end: five cells
  // have six edges, an empty line has one.
  ASSERT_EQ(letters.size() + 1, d.cellLeft.size()) << "cells";
  for (size_t i = 0; i < letters.size(); ++i) {
    const Look& look = LookOf(letters[i]);
    SCOPED_TRACE("cell " + std::to_string(i) + " '" + std::string(1, text[from + int(i)]) + "' " +
                 std::string(1, letters[i]));
    EXPECT_EQ(look.bg, d.Background(int(i)));
    if (text[from + int(i)] != ' ') {
      EXPECT_TRUE(d.Shows(int(i), look.fg));
    }
  }
}

class CodeEditDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    editor_.reset(new Editor);
    // Gives the classes in kLooks a foreground and a background each. By default some have no
    // background of their own, and those would look alike.
    for (const Look& l : kLooks)
      if (l.fgEntry >= 0) {
        edit().SetColor(l.fgEntry, l.fg);
        edit().SetColor(l.fgEntry + 1, l.bg);
      }
  }
  void TearDown() override {
    TCodeEdit::SetAnimateDelay(TCodeEdit::kDefaultAnimateDelay);
    editor_.reset();
  }
  TCodeEdit& edit() { return editor_->edit(); }
  Host& host() { return *editor_->host; }
  std::unique_ptr<Editor> editor_;
};

struct TokenCase {
  const char* name;
  const char* text;
  int firstChar, firstColumn;
  const char* cells;  // of the visible characters
};

TEST_F(CodeEditDraw, TokensInTheirClassesColours) {
  // A blank takes the colour of the token after it: in "Dim n As Long" the blank before n is I,
  // the one before As is K. The two cases that begin at index 8 start inside the string and must
  // still draw it as one: 17 characters less 8 leave nine S.
  const TokenCase cases[] = {
      {"keywords and an identifier", "Dim n As Long", 0, 0, "KKKIIKKKKKKKK"},
      {"string and comment", "x = \"ab\" ' note", 0, 0, "IOOSSSSSCCCCCCC"},
      {"Rem comment", "Rem all of it", 0, 0, "CCCCCCCCCCCCC"},
      {"numbers", "y = 12 + 1.5 + &H1F + &O17", 0, 0, "IOONNNOOFFFFOOHHHHHOOTTTTT"},
      {"operators", "b = a <> c And a >= 2", 0, 0, "IOOIIOOOIIKKKKIIOOONN"},
      {"keyword-coloured deep assignment", "p := q", 0, 0, "IKKKII"},
      {"scrolled into a string", "s = \"hello world\"", 0, 8, "SSSSSSSSS"},
      {"a piece from the middle", "s = \"hello world\"", 8, 0, "SSSSSSSSS"},
      {"scrolled past the end", "x = 1", 0, 9, ""},
      {"empty line", "", 0, 0, ""},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The later of the two starts counts, held to the text's length: for "x = 1" scrolled to 9 it
    // is 5, and no cell is left.
    int from = c.firstColumn > c.firstChar ? c.firstColumn : c.firstChar;
    if (from > int(strlen(c.text))) from = int(strlen(c.text));
    DrawRequest r;
    r.text = c.text;
    r.firstChar = c.firstChar;
    r.firstColumn = c.firstColumn;
    ExpectCells(Draw(host(), r), c.text, from, c.cells);
  }
}

TEST_F(CodeEditDraw, ClassesWithoutColoursDrawInTheNormalColours) {
  // Takes foreground and background from every entry from the comment colours on, so only the
  // normal pair, P, is left to draw with.
  for (int i = kClrCommentFG; i < kNumSyntaxColors; ++i) edit().SetColor(i, kNoColour);
  DrawRequest r;
  r.text = "x = \"ab\" + 1 ' note";
  ExpectCells(Draw(host(), r), r.text, 0, std::string(strlen(r.text), 'P'));
  // Reset: the defaults again (keywords dark blue on the normal background).
  edit().ResetColors();
  EXPECT_EQ(0x800000u, edit().GetColor(kClrKeywordFG));
  // Keywords have no background of their own by default, so Dim below stands on the normal white.
  EXPECT_EQ(kNoColour, edit().GetColor(kClrKeywordFG + 1));
  r.text = "Dim";
  DrawnLine d = Draw(host(), r);
  EXPECT_EQ(0xFFFFFFu, d.Background(0));
  EXPECT_TRUE(d.Shows(0, 0x800000));
}

TEST_F(CodeEditDraw, PlainWhenSelectedLockedOffOrTooLong) {
  DrawRequest r;
  // With highlighting this line would show four classes, I, O, S and C, so a switch without effect
  // changes the cells.
  r.text = "x = \"ab\" ' note";
  const std::string n(strlen(r.text), 'P');
  {
    SCOPED_TRACE("selected");
    r.selected = true;
    ExpectCells(Draw(host(), r), r.text, 0, std::string(strlen(r.text), 'L'));
    r.selected = false;
  }
  {
    SCOPED_TRACE("lock state 3");
    // The lock state belongs to the store and not to this editor, so it is put back straight after
    // the draw, before the checks.
    int was = ObjectStore::SetLockState(3);
    DrawnLine d = Draw(host(), r);
    ObjectStore::SetLockState(was);
    ExpectCells(d, r.text, 0, n);
  }
  {
    SCOPED_TRACE("highlighting off");
    edit().SetHighlightSyntax(0);
    DrawnLine d = Draw(host(), r);
    edit().SetHighlightSyntax(-1);
    ExpectCells(d, r.text, 0, n);
  }
  {
    SCOPED_TRACE("longer than the tokenizer's line");
    // Six characters over kParserMaxLineLength: five for the assignment and one for the quote at
    // the end.
    std::string longLine = "x = 1" + std::string(kParserMaxLineLength, ' ') + "'";
    r.text = longLine.c_str();
    DrawnLine d = Draw(host(), r);
    ASSERT_EQ(1, d.answer);
    // Highlighted, x would stand on the identifier's 0xE0F0E0; white shows that the line was drawn
    // plainly.
    EXPECT_EQ(0xFFFFFFu, d.Background(0));
    EXPECT_TRUE(d.Shows(0, 0x000000));
  }
  // A record without text draws nothing.
  r.text = nullptr;
  DrawnLine d = Draw(host(), r);
  EXPECT_EQ(0, d.answer);
  EXPECT_EQ(0x123456u, d.At(0, 0));
}

TEST_F(CodeEditDraw, BreakpointLinesInTheirColours) {
  std::string error;
  ASSERT_TRUE(devkit::ReadObjects(
      "Type DrawBp\n  Dim n As Long\n  Sub Work()\n    n = 1\n\n    n = 2\n  End Sub\nEnd Type\n", &error))
      << error;
  MethodField* work = dynamic_cast<MethodField*>(ObjectStore::find("DrawBp")->findField("Work"));
  ASSERT_NE(nullptr, work);
  // The draw request gives a line but no method, so the host has to say which method is shown
  // before a breakpoint can be matched to the line.
  host().shown = work;
  // The blank text line 2 stands for the next statement, on text line 3.
  ASSERT_TRUE(edit().ToggleBreakpoint(work, 2));
  DrawRequest r;
  r.text = "    n = 2";
  r.line = 4;
  ExpectCells(Draw(host(), r), r.text, 0, "BBBBBBBBB");
  // Without SPF_ACTIVE the breakpoint stays in place but is drawn as disabled.
  edit().findBreakpoint(work, TCodeEdit::DebuggerLineOf(3))->setFlags(0);
  ExpectCells(Draw(host(), r), r.text, 0, "DDDDDDDDD");
  r.line = 2;
  r.text = "    n = 1";
  {
    SCOPED_TRACE("no breakpoint");
    ExpectCells(Draw(host(), r), r.text, 0, "IIIIIOONN");
  }
  r.line = 4;
  r.text = "    n = 2";
  r.selected = true;
  {
    SCOPED_TRACE("selection before marks");
    ExpectCells(Draw(host(), r), r.text, 0, "LLLLLLLLL");
  }
  // Toggling the blank line again takes the breakpoint away.
  EXPECT_TRUE(edit().ToggleBreakpoint(work, 2));
  EXPECT_EQ(nullptr, edit().findBreakpoint(work, TCodeEdit::DebuggerLineOf(3)));
  host().shown = nullptr;
}

TEST_F(CodeEditDraw, ColourTableCalls) {
  // 30 and -1 are outside the table; the calls throw instead of touching memory there.
  EXPECT_THROW(edit().SetColor(30, 0), XAssert);
  EXPECT_THROW(edit().SetColor(-1, 0), XAssert);
  EXPECT_THROW(edit().GetColor(30), XAssert);
  for (int i = 0; i < kNumSyntaxColors; ++i)
    EXPECT_EQ(TCodeEdit::DefaultColor(i), TCodeEdit(nullptr, nullptr).GetColor(i));
  EXPECT_EQ(0xFFFFFFu, TCodeEdit::DefaultColor(kClrNextStmtFG));
  EXPECT_EQ(0x008000u, TCodeEdit::DefaultColor(kClrNextStmtBG));
  EXPECT_EQ(0x0000FFu, TCodeEdit::DefaultColor(kClrEnabledBreakBG));
  EXPECT_EQ(0x000080u, TCodeEdit::DefaultColor(kClrDisabledBreakBG));
  EXPECT_EQ(kNoColour, TCodeEdit::DefaultColor(kClrOperatorFG + 1));
  // Colours 0 and 1 go to the control itself.
  edit().SetColor(kClrFore, 0x112233);
  edit().SetColor(kClrBack, 0x445566);
  EXPECT_EQ(0x112233u, edit().GetColor(kClrFore));
  EXPECT_EQ(0x445566u, edit().GetColor(kClrBack));
  EXPECT_EQ(TCodeEdit::kStyleBits, edit().Attr.Style & TCodeEdit::kStyleBits);
}

}  // namespace
