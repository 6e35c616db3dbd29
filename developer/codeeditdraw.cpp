// TCodeEdit: the colour table and the drawing of one line for the editor control.
//
// A line is drawn in one of four ways: selected (the control's own colours, already in
// the device context), as the next statement to run, as a breakpoint line, or token by
// token in the colours of each token's class. The control hands over the row in client
// coordinates with its device context scrolled; the drawing puts the origin back for its
// time, so that the row's rectangle is where it draws.
#include <cstring>
#include <sstream>
#include <string>

#include "developer/codeedit.h"
#include "editor/korvoedit.h"
#include "linetokenizer.h"
#include "parser/ovparse.h"
#include "parser/tokens.h"
#include "store/field.h"
#include "store/objectstore.h"
#include "utils/xexception.h"

int TCodeEdit::animateDelay_ = TCodeEdit::kDefaultAnimateDelay;
long TCodeEdit::highlightSyntax_ = -1;

namespace {

const char kSourceName[] = "CODEEDIT";

// The store's lock state while it shuts down: nothing is tokenized then.
enum { kLockShuttingDown = 3 };

const COLORREF kDefaultColours[kNumSyntaxColors] = {
    0x000000,  0xFFFFFF,   // normal text
    0x000000,  0xFFFFFF,   // kept, not drawn
    0xFFFFFF,  0x800000,   // kept, not drawn
    0xFFFFFF,  0x008000,   // next statement
    0xFFFFFF,  0x0000FF,   // enabled breakpoint
    0xFFFFFF,  0x000080,   // disabled breakpoint
    0x008000,  kNoColour,  // comment
    0x800000,  kNoColour,  // keyword
    kNoColour, kNoColour,  // identifier
    kNoColour, kNoColour,  // string
    kNoColour, kNoColour,  // integer
    kNoColour, kNoColour,  // float
    kNoColour, kNoColour,  // octal
    kNoColour, kNoColour,  // hex
    kNoColour, kNoColour,  // operator
};

// The foreground entry of each syntax class (the background follows it).
int ForegroundOf(SyntaxClass c) {
  switch (c) {
    case SC_IDENTIFIER:
      return kClrIdentifierFG;
    case SC_STRING:
      return kClrStringFG;
    case SC_INTEGER:
      return kClrIntegerFG;
    case SC_FLOAT:
      return kClrFloatFG;
    case SC_OCTAL:
      return kClrOctalFG;
    case SC_HEX:
      return kClrHexFG;
    case SC_OPERATOR:
      return kClrOperatorFG;
    case SC_COMMENT:
      return kClrCommentFG;
    case SC_KEYWORD:
    default:
      return kClrKeywordFG;
  }
}

void CheckIndex(int index) {
  if (index < 0 || index >= kNumSyntaxColors)
    utilsAssert("type >=0 && type < numSyntaxColors", kSourceName, __LINE__);
}

// The system's selection colours, read once.
COLORREF HighlightText() {
  static const COLORREF c = GetSysColor(COLOR_HIGHLIGHTTEXT);
  return c;
}
COLORREF Highlight() {
  static const COLORREF c = GetSysColor(COLOR_HIGHLIGHT);
  return c;
}

void SetColours(HDC dc, COLORREF fg, COLORREF bg) {
  if (fg != kNoColour) SetTextColor(dc, fg);
  if (bg != kNoColour) SetBkColor(dc, bg);
}

int Width(HDC dc, const char* text, int n) {
  if (n <= 0) return 0;
  SIZE size = {0, 0};
  GetTextExtentPoint32A(dc, text, n, &size);
  return size.cx;
}

// One opaque, clipped run of text at x, clipped to [x, right).
void Put(HDC dc, int x, const RECT& row, int right, const char* text, int n) {
  RECT r = {x, row.top, right, row.bottom};
  if (r.right <= r.left) return;
  ExtTextOutA(dc, x, row.top, ETO_OPAQUE | ETO_CLIPPED, &r, text, UINT(n > 0 ? n : 0), nullptr);
}

void Fill(HDC dc, int left, int right, const RECT& row, COLORREF colour) {
  if (right <= left || colour == kNoColour) return;
  RECT r = {left, row.top, right, row.bottom};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// Puts the device context back as it was: colours and origin.
class DcState {
 public:
  explicit DcState(HDC dc) : dc_(dc), text_(GetTextColor(dc)), back_(GetBkColor(dc)) {
    GetViewportOrgEx(dc, &origin_);
    SetViewportOrgEx(dc, 0, 0, nullptr);
  }
  ~DcState() {
    SetTextColor(dc_, text_);
    SetBkColor(dc_, back_);
    SetViewportOrgEx(dc_, origin_.x, origin_.y, nullptr);
  }
  DcState(const DcState&) = delete;
  DcState& operator=(const DcState&) = delete;
  COLORREF text() const { return text_; }
  COLORREF back() const { return back_; }

 private:
  HDC dc_;
  COLORREF text_, back_;
  POINT origin_;
};


}  // namespace

// ---- colours ----

COLORREF TCodeEdit::DefaultColor(int index) {
  CheckIndex(index);
  return kDefaultColours[index];
}

void TCodeEdit::SetColor(int index, COLORREF colour) {
  CheckIndex(index);
  colours_[index] = colour;
  if (!HWindow) return;
  if (index == kClrFore)
    SendMessage(KE_SET_TEXT_COLOUR, 0, LPARAM(colour));
  else if (index == kClrBack)
    SendMessage(KE_SET_WINDOW_COLOUR, 0, LPARAM(colour));
  else
    Invalidate();
}

COLORREF TCodeEdit::GetColor(int index) const {
  CheckIndex(index);
  return colours_[index];
}

void TCodeEdit::ResetColors() {
  for (int i = 0; i < kNumSyntaxColors; ++i) colours_[i] = kDefaultColours[i];
  if (HWindow) Invalidate();
}

void TCodeEdit::SetHighlightSyntax(long on) {
  highlightSyntax_ = on;
  if (HWindow) Invalidate();
}

// ---- drawing ----

LRESULT TCodeEdit::DrawLine(const KorvoDrawItem& item) {
  if (!item.text || !item.item.hDC) return 0;
  HDC dc = item.item.hDC;
  DcState saved(dc);
  const int length = int(std::strlen(item.text));
  // The first character to show: the piece's own, or the first one scrolled into view.
  int first = item.firstChar < 0 ? 0 : item.firstChar > length ? length : item.firstChar;
  int from = item.firstColumn > first ? (item.firstColumn < length ? item.firstColumn : length) : first;

  const bool selected = (item.item.itemState & ODS_SELECTED) ||
                        (saved.text() == HighlightText() && saved.back() == Highlight());
  MethodField* field = host_ ? host_->ShownProcedure() : nullptr;
  const int line = DebuggerLineOf(item.line - 1);
  const bool execution =
      !selected && field && isSuspended() && field == suspendedProc() && line == suspendedLine();
  BreakPoint* bp = !selected && field && line >= 0 ? StopPoints().findBreakpoint(field, line) : nullptr;

  const bool tokens = !selected && !execution && !bp && highlightSyntax_ &&
                      ObjectStore::LockState() != kLockShuttingDown && length <= kParserMaxLineLength;
  if (tokens) {
    DrawTokens(dc, item, from);
  } else if (execution && bp) {
    DrawMarked(dc, item, from, bp);
  } else {
    if (execution)
      SetColours(dc, colours_[kClrNextStmtFG], colours_[kClrNextStmtBG]);
    else if (bp && bp->isActive())
      SetColours(dc, colours_[kClrEnabledBreakFG], colours_[kClrEnabledBreakBG]);
    else if (bp)
      SetColours(dc, colours_[kClrDisabledBreakFG], colours_[kClrDisabledBreakBG]);
    else if (!selected)
      SetColours(dc, colours_[kClrFore], colours_[kClrBack]);
    int x = item.item.rcItem.left + Width(dc, item.text + first, from - first);
    Put(dc, x, item.item.rcItem, item.item.rcItem.right, item.text + from, length - from);
  }
  return 1;
}

// The execution line that holds a breakpoint: the breakpoint's colours around the text,
// which shows in the next statement's colours from its last leading blank on.
void TCodeEdit::DrawMarked(HDC dc, const KorvoDrawItem& item, int from, BreakPoint* bp) {
  const RECT& row = item.item.rcItem;
  const char* text = item.text;
  const int length = int(std::strlen(text));
  int first = item.firstChar < 0 ? 0 : item.firstChar > length ? length : item.firstChar;
  // The line's own left edge (where its first character would be) and the visible one.
  const int left = row.left - Width(dc, text, first);
  const int visible = row.left + Width(dc, text + first, from - first);
  int blanks = 0;
  while (blanks < length && text[blanks] == ' ') ++blanks;
  const int lead = blanks > 0 ? blanks - 1 : 0;
  const int w1 = Width(dc, text, lead);
  const int w2 = Width(dc, text, length);
  COLORREF bpBack = colours_[bp->isActive() ? kClrEnabledBreakBG : kClrDisabledBreakBG];
  if (w1) Fill(dc, visible > left ? visible : left, left + w1, row, bpBack);
  Fill(dc, left + w2 + 16 > visible ? left + w2 + 16 : visible, row.right, row, bpBack);
  SetColours(dc, colours_[kClrNextStmtFG], colours_[kClrNextStmtBG]);
  int start = lead > from ? lead : from;
  int x = left + Width(dc, text, start);
  RECT clip = {x, row.top, left + w2 + 16, row.bottom};
  if (clip.left < visible) clip.left = visible;
  if (clip.right > clip.left)
    ExtTextOutA(dc, x, row.top, ETO_OPAQUE | ETO_CLIPPED, &clip, text + start, UINT(length - start), nullptr);
}

// Token by token in the classes' colours; the part of the line before from is skipped,
// a token that begins before it is cut there.
void TCodeEdit::DrawTokens(HDC dc, const KorvoDrawItem& item, int from) {
  const RECT& row = item.item.rcItem;
  const char* text = item.text;
  const int length = int(std::strlen(text));
  int first = item.firstChar < 0 ? 0 : item.firstChar > length ? length : item.firstChar;
  int x = row.left + Width(dc, text + first, from - first);
  auto draw = [&](int start, int end, int fgEntry) {
    if (end <= from || x >= row.right) return;
    if (start < from) start = from;
    SetColours(dc, colours_[kClrFore], colours_[kClrBack]);
    if (fgEntry >= 0) SetColours(dc, colours_[fgEntry], colours_[fgEntry + 1]);
    int w = Width(dc, text + start, end - start);
    Put(dc, x, row, x + w < row.right ? x + w : row.right, text + start, end - start);
    x += w;
  };

  int done = 0;  // characters drawn or skipped so far
  {
    LineTokenizer tokenizer(text, length);
    if (tokenizer.started()) {
      try {
        // The tokens cover the line without gaps; each piece runs from the end of the one
        // before, so a token that starts early or late cannot leave a hole.
        for (int guard = 0; done < length && guard <= length + 1; ++guard) {
          int start = 0, end = 0;
          short token = ParserGetToken(start, end);
          if (token == TOK_END) break;
          SyntaxClass c = ParserSyntaxClass(token);
          if (c == SC_COMMENT || end > length) end = length;
          if (end <= done) continue;
          draw(done, end, ForegroundOf(c));
          done = end;
          if (c == SC_COMMENT) break;
        }
      } catch (const XException&) {
        // What the tokenizer could not read is drawn plainly below.
      }
    }
  }
  if (done < length) draw(done, length, -1);
}
