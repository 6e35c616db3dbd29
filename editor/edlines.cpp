// Line primitives of the text model.
#include "edlines.h"

#include <string.h>

#include "edmem.h"
#include "edownerdraw.h"
#include "edrecord.h"
#include "edstate.h"
#include "edundo.h"

namespace ked {

namespace {

// Keeps the text as a doubly linked list of line records and keeps the record's other references
// in step with it: current line and its number, line count, view, bookmarks, selection and marks.
// make_line gives an unlinked line, which link_after or link_before_current puts into the text.
// Removal goes through forget_line while the line can still be reached, and then free_line;
// replace_lines instead hands the removed lines back as a chain, which free_chain can release.
// Line numbers start at 1, and 0 goes with a text that has no current line.
HWND box_owner(EditorRecord* rec) { return rec && rec->wnd ? rec->wnd : g_creatingWindow; }

// Lines of a window's text tell an owner-drawn window's owner that they go.
void free_line(EditorRecord* rec, LineRecord* line, bool ofTheText = true) {
  // The owner is told while the record and its text still exist. Chains already out of the text
  // pass ofTheText as false and skip this.
  if (ofTheText && rec && (rec->state & ST_OWNER_DRAWN)) forget_owner_line(rec, line);
  // A borrowed text buffer is left to its holder; the line record itself is freed in either case.
  if (!(line->flags & LF_NOT_OWNED)) free_block(line->text);
  free_block(line);
}

// Drops every reference the record holds to a line that is about to go.
void forget_line(EditorRecord* rec, LineRecord* line) {
  for (TextPosition& mark : rec->bookmarks)
    if (mark.line == line) mark = TextPosition();
  Selection& sel = rec->selection;
  // One end on the departing line is enough to clear the whole selection.
  if (sel.state != SEL_NONE &&
      (sel.anchor.line == line || sel.end.line == line || sel.savedAnchor.line == line))
    sel = Selection();
  // Needs the line's links intact: mark ends move to the next line, or to the previous one at the
  // end of the text.
  LineRecord* neighbour = line->next ? line->next : line->previous;
  if (rec->markFirst == line) rec->markFirst = neighbour;
  if (rec->markLast == line) rec->markLast = neighbour;
  if (line->flags & LF_MARKED) --rec->markedCount;
  if (ViewRecord* view = rec->view) {
    if (view->firstLine == line) {
      // The next line takes over the departing line's number, so firstNumber stays. Only when
      // there is no next line does the view step back and its number drop by one, not below 1.
      view->firstLine = line->next;
      if (!view->firstLine) {
        view->firstLine = line->previous;
        if (view->firstNumber > 1) --view->firstNumber;
      }
    }
    if (view->lastLine == line) view->lastLine = line->previous ? line->previous : line->next;
  }
}

// Walks back from the current line and also answers true for the current line itself, so callers
// rule that case out first. The cost grows with the distance to the top.
bool is_before_current(EditorRecord* rec, LineRecord* line) {
  for (LineRecord* l = rec->currentLine; l; l = l->previous)
    if (l == line) return true;
  return false;
}

}  // namespace

// Rounds up to a multiple of 16 that is greater than the length, leaving room for a terminator: 5
// gives 16, 15 gives 16, 16 gives 32. Length 0 gives 8.
int32_t line_capacity(int32_t length) { return length ? (length / 16 + 1) * 16 : 8; }

// The new line is zero-filled and belongs to the caller until it is linked. In a formatted text it
// takes the format of the current line. Null, after a message box, when either allocation fails.
LineRecord* make_line(int32_t capacity, EditorRecord* rec) {
  if (capacity < 9) capacity = 8;
  LineRecord* line = static_cast<LineRecord*>(alloc_zeroed_silent(sizeof(LineRecord)));
  char* text = line ? static_cast<char*>(alloc_zeroed_silent(capacity)) : nullptr;
  if (!text) {
    free_block(line);
    MessageBoxA(box_owner(rec), "init_line() - MEM_ALLOC returns NULL", "", MB_OK);
    return nullptr;
  }
  line->text = text;
  line->capacity = capacity;
  if (rec && (rec->state & ST_FORMATTED) && rec->currentLine) {
    line->formatIndex = rec->currentLine->formatIndex;
    line->formatHeight = rec->currentLine->formatHeight;
  }
  return line;
}

void link_after(LineRecord* line, LineRecord* after, EditorRecord* rec) {
  if (!after) {
    line->previous = nullptr;
    line->next = rec->firstLine;
    if (rec->firstLine)
      rec->firstLine->previous = line;
    else
      rec->lastLine = line;
    rec->firstLine = line;
    if (rec->currentLine) ++rec->lineNumber;
  } else {
    line->previous = after;
    line->next = after->next;
    if (after->next)
      after->next->previous = line;
    else
      rec->lastLine = line;
    after->next = line;
    if (rec->currentLine && after != rec->currentLine && is_before_current(rec, after)) ++rec->lineNumber;
  }
  ++rec->lineCount;
}

// The new line is known to be above the current one, so the number is raised without the walk that
// link_after may need.
void link_before_current(LineRecord* line, EditorRecord* rec) {
  LineRecord* current = rec->currentLine;
  if (!current) {
    link_after(line, nullptr, rec);
    return;
  }
  line->next = current;
  line->previous = current->previous;
  if (current->previous)
    current->previous->next = line;
  else
    rec->firstLine = line;
  current->previous = line;
  ++rec->lineCount;
  ++rec->lineNumber;
}

// Removes and frees one line and answers the line that takes its place, the next or else the
// previous. The text is not left without a line: a lone line is exchanged for an empty one. Null
// means that this exchange failed and nothing changed.
LineRecord* unlink_line(EditorRecord* rec, LineRecord* line) {
  if (!line->previous && !line->next) {
    // The replacement is made first, so that a failed allocation leaves the text alone.
    LineRecord* fresh = make_line(kEmptyLineCapacity, rec);
    if (!fresh) return nullptr;
    forget_line(rec, line);
    free_line(rec, line);
    rec->firstLine = rec->lastLine = rec->currentLine = fresh;
    rec->lineCount = 1;
    rec->lineNumber = 1;
    rec->caretColumn = 0;
    if (rec->view) {
      rec->view->firstLine = rec->view->lastLine = fresh;
      rec->view->firstNumber = 1;
    }
    ++rec->changes;
    return fresh;
  }
  LineRecord* replacement = line->next ? line->next : line->previous;
  forget_line(rec, line);
  if (line == rec->currentLine) {
    rec->currentLine = replacement;
    // When the next line moves up it inherits the number; stepping back to the previous line
    // lowers it by one.
    if (replacement == line->previous) --rec->lineNumber;
  } else if (is_before_current(rec, line)) {
    --rec->lineNumber;
  }
  if (rec->lineNumber < 1) rec->lineNumber = 1;
  if (line->previous)
    line->previous->next = line->next;
  else
    rec->firstLine = line->next;
  if (line->next)
    line->next->previous = line->previous;
  else
    rec->lastLine = line->previous;
  --rec->lineCount;
  free_line(rec, line);
  ++rec->changes;
  return replacement;
}

// Frees from the given line to the end of the text. Unlike unlink_line it may leave the text with
// no line at all, and then ensure_line can supply one.
void free_list(EditorRecord* rec, LineRecord* from) {
  if (!from) return;
  bool currentGoes = false;
  LineRecord* before = from->previous;
  for (LineRecord* l = from; l;) {
    LineRecord* next = l->next;
    if (l == rec->currentLine) currentGoes = true;
    l->previous = nullptr;  // keeps forget_line from moving references onto freed lines
    l->next = nullptr;
    forget_line(rec, l);
    free_line(rec, l);
    --rec->lineCount;
    l = next;
  }
  if (before)
    before->next = nullptr;
  else
    rec->firstLine = nullptr;
  rec->lastLine = before;
  if (rec->lineCount < 0) rec->lineCount = 0;
  if (currentGoes) {
    rec->currentLine = before;
    // The line before the cut is now the last one, so its number equals the line count.
    rec->lineNumber = before ? rec->lineCount : 0;
  }
}

// For lines already taken out of the text: counts, marks and the owner are not involved.
void free_chain(EditorRecord* rec, LineRecord* first) {
  while (first) {
    LineRecord* next = first->next;
    free_line(rec, first, false);
    first = next;
  }
}

// Exchanges up to `count` lines from `first` for the chain `lines`, which must hold at least one
// line. The removed lines come back as a detached chain that is not freed, so the caller has to
// keep or release it. `firstNumber` must be the true number of `first`, since the current line is
// placed by comparing numbers.
LineRecord* replace_lines(EditorRecord* rec, LineRecord* first, int32_t firstNumber, int32_t count,
                          LineRecord* lines) {
  LineRecord* last = first;
  for (int32_t i = 1; i < count && last->next; ++i) last = last->next;
  LineRecord* linesLast = lines;
  int32_t added = 1;
  for (; linesLast->next; linesLast = linesLast->next) ++added;
  LineRecord* before = first->previous;
  LineRecord* after = last->next;
  bool currentGoes = false;
  int32_t removed = 0;
  for (LineRecord* l = first;; l = l->next) {
    ++removed;
    if (l == rec->currentLine) currentGoes = true;
    if (ViewRecord* view = rec->view) {
      // The view is pointed at the new lines before forget_line runs, which would otherwise move
      // it to a neighbour that may also be going.
      if (view->firstLine == l) view->firstLine = lines;
      if (view->lastLine == l) view->lastLine = linesLast;
    }
    if (rec->markFirst == l) rec->markFirst = after ? after : lines;
    if (rec->markLast == l) rec->markLast = before ? before : linesLast;
    if (l == last) break;
  }
  // forget_line drops bookmarks, a selection and marks; the view and the mark ends no
  // longer name these lines.
  for (LineRecord* l = first;; l = l->next) {
    forget_line(rec, l);
    if (l == last) break;
  }
  bool currentAfter = !currentGoes && rec->lineNumber > firstNumber + removed - 1;
  first->previous = nullptr;
  last->next = nullptr;
  lines->previous = before;
  linesLast->next = after;
  if (before)
    before->next = lines;
  else
    rec->firstLine = lines;
  if (after)
    after->previous = linesLast;
  else
    rec->lastLine = linesLast;
  rec->lineCount += added - removed;
  if (currentGoes) {
    rec->currentLine = lines;
    rec->lineNumber = firstNumber;
  } else if (currentAfter) {
    rec->lineNumber += added - removed;
  }
  ++rec->changes;
  return first;
}

int32_t chain_length(const LineRecord* first) {
  int32_t n = 0;
  for (; first; first = first->next) ++n;
  return n;
}

LineRecord* step_lines(EditorRecord*, LineRecord* from, int32_t n) {
  if (!from) return nullptr;
  for (; n > 0 && from->next; --n) from = from->next;
  for (; n < 0 && from->previous; ++n) from = from->previous;
  return from;
}

// Counts from the top, so the cost grows with the position; 0 means that the line is not in the
// text.
int32_t line_number(EditorRecord* rec, LineRecord* line) {
  int32_t number = 1;
  for (LineRecord* l = rec->firstLine; l; l = l->next, ++number)
    if (l == line) return number;
  return 0;
}

// Gives a record a current line: the first line if there is text, otherwise a new empty one. False
// only when that line cannot be allocated.
bool ensure_line(EditorRecord* rec) {
  if (rec->currentLine) return true;
  if (rec->firstLine) {
    rec->currentLine = rec->firstLine;
    rec->lineNumber = 1;
    return true;
  }
  LineRecord* line = make_line(kEmptyLineCapacity, rec);
  if (!line) return false;
  rec->firstLine = rec->lastLine = rec->currentLine = line;
  rec->lineCount = 1;
  rec->lineNumber = 1;
  return true;
}

// Forgets the lines without freeing them, so they must have been released or handed on before.
// Everything that could still point at them is cleared here too.
void reset_text(EditorRecord* rec) {
  rec->firstLine = rec->lastLine = rec->currentLine = nullptr;
  rec->lineNumber = 0;
  rec->lineCount = 0;
  rec->changes = 0;
  rec->caretColumn = 0;
  rec->caretRow = -1;     // no view yet: the next display update places the line
  undo_clear(rec->undo);  // the records refer to the text that went
  rec->selection = Selection();
  for (TextPosition& mark : rec->bookmarks) mark = TextPosition();
  rec->markedCount = 0;
  rec->markLow = kNoMarkLow;
  rec->markHigh = 0;
  rec->markFirst = rec->markLast = nullptr;
  if (rec->view) rec->view->firstLine = rec->view->lastLine = nullptr;
  rec->caret.row = 1;
  rec->caret.column = 0;
}

}  // namespace ked
