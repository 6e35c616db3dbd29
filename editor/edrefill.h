// Paragraph reformatting: the words of a paragraph refilled into lines up to the right
// margin, on command and automatically after typing and block deletions.
#pragma once

#include <windows.h>

namespace ked {

struct EditorRecord;

// Refills the paragraph at the caret. 1 when done (a blank caret line leaves the text as
// it was), 0 for a centred caret line or when memory ran out. The refill is one undo
// record that keeps the paragraph's old lines.
int refill_paragraph(EditorRecord* rec);
// True when typing or a block deletion is followed by a refill: AutoReformat and
// Wordwrap are both on.
bool auto_refill_on(const EditorRecord* rec);
// After typing or a block deletion: refills when auto_refill_on and the caret line is
// wider than RightMargin or the paragraph goes on below it. True when it refilled.
bool auto_refill(EditorRecord* rec);
// Frees the process-wide scratch record (library shutdown).
void free_refill_scratch();

// Commands 0x98F (refill the paragraph at the caret) and 0x990 (refill the whole text).
LRESULT cmd_refill_paragraph(EditorRecord* rec);
LRESULT cmd_refill_text(EditorRecord* rec);

}  // namespace ked
