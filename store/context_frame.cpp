// A stack frame's line for an execution history.
#include <string>

#include "debugger_internal.h"
#include "interp.h"
#include "store/context.h"
#include "store/field.h"
#include "store/interobj.h"
#include "store/numeric.h"
#include "store/procfield.h"
#include "store/valuecell.h"

namespace {

// Strings longer than this show their start and "...".
const size_t kShownStringChars = 16;

std::string ArgumentText(const ValueCell& c) {
  if (IsArrayType(c.type)) return "(array)";
  switch (c.type) {
    case kTypeNone:
    case kTypeNoValue:
      return "Empty";
    case kTypeObject:
      return c.obj.rep ? c.obj.rep->fullName() : "Nothing";
    case kTypeString: {
      std::string s(c.text(), c.textLength());
      // A 20-character string shows its first 16 characters and "..."; one of exactly 16 is shown
      // whole.
      if (s.size() > kShownStringChars) s = s.substr(0, kShownStringChars) + "...";
      return "\"" + s + "\"";
    }
    default:
      return CellToText(c);
  }
}

}  // namespace

std::string StackFrame::lineWithArgs() const {
  FlushHeldRegs();  // the arguments' cells, current
  std::string text;
  if (me) text = me->fullName() + ".";
  if (kind == FRM_BLOCK || !proc) {
    text += "<block>";
  } else {
    text += procName ? procName : proc->name();
    text += "(";
    // A procedure of another field class gives null here, so n is 0 and the line shows empty
    // parentheses.
    const InterProcField* p = dynamic_cast<const InterProcField*>(proc);
    const int n = p ? p->parmCount() : 0;
    for (int i = 0; i < n; ++i) {
      if (i) text += ", ";
      text += p->argument(i)->name();
      // Without a cell the parameter is listed by name alone.
      if (vars && vars[i]) text += " = " + ArgumentText(*vars[i]);
    }
    text += ")";
  }
  // A frame line of 0 converts to -1, which is shown as 0.
  const int shown = DebuggerLine(line);
  return text + " line " + std::to_string(shown < 0 ? 0 : shown);
}
