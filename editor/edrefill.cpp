// Paragraph reformatting. The new lines are built in a process-wide scratch record that
// is never shown, then put in place of the paragraph's lines in one step, which one undo
// record keeps.
#include "edrefill.h"

#include <string.h>

#include "edinsert.h"
#include "edlines.h"
#include "edlinetools.h"
#include "edmem.h"
#include "edmove.h"
#include "edpaint.h"
#include "edrecord.h"
#include "edundo.h"

namespace ked {

namespace {

EditorRecord* s_scratch;  // the output lines while a paragraph is refilled

constexpr char kNoSpaceAfter = static_cast<char>(254);  // a word ending so takes no space

bool is_white(char c) { return c == ' ' || c == '\t'; }
bool ends_sentence(char c) { return c == '.' || c == '?' || c == '!' || c == ':'; }

// A line that takes part in a paragraph: not blank, not centred, no picture.
bool fills(const LineRecord* line) {
  return line && !is_blank_line(line) && !(line->flags & (LF_CENTRED | LF_PICTURE));
}

bool ends_hard(const EditorRecord* rec, const LineRecord* line) {
  return rec->options.UseSoftReturns && (line->flags & LF_HARD_BREAK);
}

// The scratch record with the window's options and tab stops, so widths and the
// justification come out as in the window; it records no undo.
EditorRecord* scratch_for(const EditorRecord* rec) {
  if (!s_scratch) s_scratch = static_cast<EditorRecord*>(alloc_zeroed(sizeof(EditorRecord)));
  if (!s_scratch) return nullptr;
  s_scratch->options = rec->options;
  s_scratch->options.UndoEnabled = 0;
  s_scratch->tabCount = rec->tabCount;
  memcpy(s_scratch->tabPositions, rec->tabPositions, sizeof rec->tabPositions);
  memcpy(s_scratch->tabMarks, rec->tabMarks, sizeof rec->tabMarks);
  return s_scratch;
}

// Takes the scratch record's lines as a chain of their own.
LineRecord* take_scratch_lines() {
  LineRecord* chain = s_scratch->firstLine;
  s_scratch->firstLine = s_scratch->lastLine = s_scratch->currentLine = nullptr;
  s_scratch->lineCount = s_scratch->lineNumber = 0;
  return chain;
}

struct Paragraph {
  LineRecord* first;
  int32_t firstNumber;
  int32_t count;
  bool endedHard;
};

Paragraph paragraph_at(const EditorRecord* rec) {
  Paragraph p = {rec->currentLine, rec->lineNumber, 0, false};
  while (fills(p.first->previous) && !ends_hard(rec, p.first->previous)) {
    p.first = p.first->previous;
    --p.firstNumber;
  }
  for (LineRecord* l = p.first;; l = l->next) {
    ++p.count;
    if (ends_hard(rec, l)) {
      p.endedHard = true;
      break;
    }
    if (!fills(l->next)) break;
  }
  return p;
}

// Appends words to the output lines, finishing a line when the next word would pass the
// margin, and keeps track of where the caret's character went.
class Filler {
 public:
  Filler(EditorRecord* out) : out_(out), margin_(out->options.RightMargin) {}

  bool start_line() {
    line_ = make_line(margin_ > 0 ? margin_ + 2 : 8, out_);
    if (!line_) return false;
    link_after(line_, out_->lastLine, out_);
    width_ = 0;
    return true;
  }

  // `n` characters of the word (with the paragraph's indentation, or with the spaces kept
  // after it). The caret goes `trackAt` characters into it, or behind the spaces that
  // follow it (`trackAfter`; `keepApart` then adds one more space behind the caret, so
  // that what is typed there stays apart from the next word). `lineEnd`: the source line
  // ended right behind the word, which keeps no spaces of its own, so the line break
  // stands for one.
  bool append(const char* word, int32_t n, int32_t trackAt, bool trackAfter, bool keepApart, bool lineEnd) {
    if (line_->length > 0 && width_after(word, n, width_) > margin_) {
      finish_line();
      if (!start_line()) return false;
    }
    int32_t at = line_->length;
    if (!put(word, n)) return false;
    if (trackAt >= 0) caret_ = {line_, at + trackAt};
    char last = word[n - 1];
    bool spaced = out_->options.CompressSpaces && last != kNoSpaceAfter;
    if ((spaced || lineEnd) && !put(" ", 1)) return false;
    if (spaced && out_->options.TwoSpaces && ends_sentence(last) && !put(" ", 1)) return false;
    if (trackAfter) caret_ = {line_, line_->length};
    if (trackAfter && keepApart && !put(" ", 1)) return false;
    return true;
  }

  // A finished line loses its trailing spaces and is justified to the margin.
  void finish_line() {
    while (line_->length > 0 && line_->text[line_->length - 1] == ' ') --line_->length;
    line_->text[line_->length] = '\0';
    if (!out_->options.Justify || margin_ <= 0) return;
    // The caret keeps its place among the line's other characters than spaces.
    int32_t ordinal = 0;
    bool afterWord = false;
    if (caret_.line == line_) {
      for (int32_t i = 0; i < caret_.index && i < line_->length; ++i)
        if (line_->text[i] != ' ') ++ordinal;
      afterWord = caret_.index > 0 && caret_.index <= line_->length && line_->text[caret_.index - 1] != ' ';
    }
    // The indentation before the first word does not move.
    if (!justify_line(out_, line_, margin_) || caret_.line != line_ || caret_.index > line_->length ||
        ordinal == 0)
      return;
    int32_t seen = 0, i = 0;
    int32_t wanted = afterWord ? ordinal - 1 : ordinal;
    for (; i < line_->length; ++i)
      if (line_->text[i] != ' ' && seen++ == wanted) break;
    caret_.index = afterWord ? i + 1 : i;
  }

  LineRecord* caret_line() const { return caret_.line; }
  int32_t caret_index() const { return caret_.index; }
  bool tracked() const { return caret_.line != nullptr; }

 private:
  int32_t advance(int32_t column, char c) const {
    return c == '\t' && out_->options.UseRealTabs ? next_tab_stop(out_, column) : column + 1;
  }
  int32_t width_after(const char* text, int32_t n, int32_t column) const {
    for (int32_t i = 0; i < n; ++i) column = advance(column, text[i]);
    return column;
  }
  bool put(const char* text, int32_t n) {
    if (!ensure_room(line_, n)) return false;
    memcpy(line_->text + line_->length, text, static_cast<size_t>(n));
    line_->length += n;
    line_->text[line_->length] = '\0';
    if (memchr(text, '\t', static_cast<size_t>(n))) line_->flags |= LF_HAS_TABS;
    width_ = width_after(text, n, width_);
    return true;
  }

  struct Spot {
    LineRecord* line;
    int32_t index;
  };
  EditorRecord* out_;
  int32_t margin_;
  LineRecord* line_ = nullptr;
  int32_t width_ = 0;
  Spot caret_ = {nullptr, 0};
};

// Feeds the paragraph's words to the filler. `caretIndex`: the caret's character in the
// caret line (past its end when the caret stands in free space).
bool fill_words(const EditorRecord* rec, const Paragraph& p, int32_t caretIndex, Filler& filler) {
  bool compress = rec->options.CompressSpaces != 0;
  bool firstWord = true;
  LineRecord* l = p.first;
  for (int32_t k = 0; k < p.count; ++k, l = l->next) {
    const char* t = l->text;
    int32_t n = l->length, pos = 0;
    for (;;) {
      int32_t gap = pos;
      while (pos < n && is_white(t[pos])) ++pos;
      if (pos >= n) break;
      int32_t start = pos;
      while (pos < n && !is_white(t[pos])) ++pos;
      int32_t end = pos, kept = pos;
      if (!compress)
        while (kept < n && t[kept] == ' ') ++kept;
      int32_t next = kept;
      while (next < n && is_white(t[next])) ++next;
      bool lastOfLine = next >= n;
      // The paragraph's indentation goes with its first word.
      int32_t from = firstWord ? gap : start;
      int32_t trackAt = -1;
      bool trackAfter = false;
      if (l == rec->currentLine && !filler.tracked()) {
        if (caretIndex < from)
          trackAt = 0;  // in blanks that go: before the word
        else if (caretIndex <= end || caretIndex < kept)
          trackAt = caretIndex - from;
        else if (lastOfLine)
          trackAfter = true;
      }
      // A caret behind the blanks that end its line stands between this word and the next.
      bool keepApart = trackAfter && k < p.count - 1;
      if (!filler.append(t + from, kept - from, trackAt, trackAfter, keepApart,
                         !compress && lastOfLine && kept == end))
        return false;
      firstWord = false;
      pos = kept;
    }
  }
  return true;
}

bool same_lines(const LineRecord* a, const LineRecord* b, int32_t count) {
  for (int32_t i = 0; i < count; ++i, a = a->next, b = b->next) {
    if (!a || !b || a->length != b->length || memcmp(a->text, b->text, static_cast<size_t>(a->length)) != 0 ||
        (a->flags & LF_HARD_BREAK) != (b->flags & LF_HARD_BREAK))
      return false;
  }
  return !a;
}

// The display column of character index `index` of the line, past its end in free space.
int32_t column_at(const EditorRecord* rec, const LineRecord* line, int32_t index) {
  if (index <= line->length) return column_of_index(rec, line, index);
  return display_length(rec, line) + (index - line->length);
}

struct RefillEnd {
  LineRecord* last;  // the paragraph's last line after the refill
  int32_t lastNumber;
};

// Refills the paragraph at the caret; `end` (when not null) learns where it ends.
int refill_at(EditorRecord* rec, RefillEnd* end) {
  LineRecord* caretLine = rec->currentLine;
  if (end) *end = {caretLine, rec->lineNumber};
  if (!caretLine) return 1;
  if (caretLine->flags & LF_CENTRED) return 0;
  if (!fills(caretLine)) return 1;
  Paragraph p = paragraph_at(rec);
  EditorRecord* out = scratch_for(rec);
  if (!out) return 0;
  int32_t caretIndex = index_of_column(rec, caretLine, rec->caretColumn);
  int32_t beyond = rec->caretColumn - display_length(rec, caretLine);
  if (beyond > 0) caretIndex = caretLine->length + beyond;

  Filler filler(out);
  bool built = filler.start_line() && fill_words(rec, p, caretIndex, filler);
  LineRecord* chain = take_scratch_lines();
  if (!built || !chain) {
    free_chain(out, chain);
    return 0;
  }
  LineRecord* last = nullptr;
  int32_t count = 0, caretOffset = 0;
  for (LineRecord* l = chain; l; l = l->next) {
    if (l == filler.caret_line()) caretOffset = count;
    ++count;
    last = l;
  }
  if (p.endedHard && last->length > 0 && last->text[last->length - 1] == ' ')
    last->text[--last->length] = '\0';
  if (rec->options.UseSoftReturns) last->flags |= LF_HARD_BREAK;

  LineRecord* caretOut = filler.tracked() ? filler.caret_line() : chain;
  int32_t caretOutIndex = filler.tracked() ? filler.caret_index() : 0;
  if (same_lines(chain, p.first, p.count)) {
    // Nothing moves: the text and its undo history stay as they are.
    free_chain(out, chain);
    LineRecord* line = step_lines(rec, p.first, caretOffset);
    rec->currentLine = line;
    rec->lineNumber = p.firstNumber + caretOffset;
    rec->caretColumn = column_at(rec, line, caretOutIndex);
    if (end) *end = {step_lines(rec, p.first, p.count - 1), p.firstNumber + p.count - 1};
    return 1;
  }
  for (LineRecord* l = chain; l; l = l->next) {
    l->formatIndex = p.first->formatIndex;
    l->formatHeight = p.first->formatHeight;
  }
  int32_t before[2] = {rec->lineNumber, rec->caretColumn};
  int32_t after[2] = {p.firstNumber + caretOffset, column_at(out, caretOut, caretOutIndex)};
  bool recorded = undo_record_lines(rec, p.firstNumber, count, p.first, before, after) != nullptr;
  LineRecord* old = replace_lines(rec, p.first, p.firstNumber, p.count, chain);
  if (!recorded) free_chain(rec, old);
  rec->currentLine = caretOut;
  rec->lineNumber = after[0];
  rec->caretColumn = column_at(rec, caretOut, caretOutIndex);
  ++rec->positionChanges;
  invalidate_from_row(rec, 0);
  if (end) *end = {last, p.firstNumber + count - 1};
  return 1;
}

// A copy of every line of the text, for the undo record of a whole-text refill.
LineRecord* copy_text(EditorRecord* rec) {
  LineRecord* first = nullptr;
  LineRecord* tail = nullptr;
  for (LineRecord* l = rec->firstLine; l; l = l->next) {
    LineRecord* copy = make_line(line_capacity(l->length), rec);
    if (!copy) {
      free_chain(rec, first);
      return nullptr;
    }
    memcpy(copy->text, l->text, static_cast<size_t>(l->length) + 1);
    copy->length = l->length;
    copy->flags = l->flags & (LF_HAS_TABS | LF_CENTRED | LF_PICTURE | LF_HARD_BREAK);
    copy->formatIndex = l->formatIndex;
    copy->formatHeight = l->formatHeight;
    copy->previous = tail;
    (tail ? tail->next : first) = copy;
    tail = copy;
  }
  return first;
}

}  // namespace

int refill_paragraph(EditorRecord* rec) { return refill_at(rec, nullptr); }

bool auto_refill_on(const EditorRecord* rec) { return rec->options.AutoReformat && rec->options.Wordwrap; }

bool auto_refill(EditorRecord* rec) {
  LineRecord* line = rec->currentLine;
  if (!auto_refill_on(rec) || (rec->state & ST_READ_ONLY) || !line) return false;
  bool wide = display_length(rec, line) > rec->options.RightMargin;
  bool goesOn = !ends_hard(rec, line) && line->next && !is_blank_line(line->next);
  if (!wide && !goesOn) return false;
  int32_t changes = rec->changes;
  return refill_at(rec, nullptr) == 1 && rec->changes != changes;
}

void free_refill_scratch() {
  if (!s_scratch) return;
  free_list(s_scratch, s_scratch->firstLine);
  free_block(s_scratch);
  s_scratch = nullptr;
}

LRESULT cmd_refill_paragraph(EditorRecord* rec) {
  if (rec->state & ST_READ_ONLY) return 0;
  return refill_paragraph(rec);
}

LRESULT cmd_refill_text(EditorRecord* rec) {
  if (rec->state & ST_READ_ONLY) return 0;
  // Each paragraph is refilled without a record of its own; one record keeps the whole
  // old text, so that one undo gives it back.
  LineRecord* copy = rec->options.UndoEnabled && !undo_replaying() ? copy_text(rec) : nullptr;
  int32_t before[2] = {rec->lineNumber, rec->caretColumn};
  int32_t changes = rec->changes;
  int32_t undoEnabled = rec->options.UndoEnabled;
  rec->options.UndoEnabled = 0;
  rec->currentLine = rec->firstLine;
  rec->lineNumber = 1;
  while (rec->currentLine) {
    rec->caretColumn = 0;
    RefillEnd end;
    refill_at(rec, &end);
    if (!end.last || !end.last->next) break;
    rec->currentLine = end.last->next;
    rec->lineNumber = end.lastNumber + 1;
  }
  rec->options.UndoEnabled = undoEnabled;
  rec->currentLine = rec->firstLine;
  rec->lineNumber = 1;
  rec->caretColumn = 0;
  ++rec->positionChanges;
  if (copy && rec->changes != changes) {
    // The record goes in as if written before the refill: it swaps the old text's lines
    // for the new text's and knows the window's change state from before.
    int32_t after[2] = {1, 0};
    UndoRecord* r = undo_record_lines(rec, 1, rec->lineCount, copy, before, after);
    if (r)
      r->changed = changes != 0;
    else
      free_chain(rec, copy);
  } else {
    free_chain(rec, copy);
  }
  invalidate_from_row(rec, 0);
  return 1;
}

}  // namespace ked
