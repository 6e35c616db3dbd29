// The Print statement.
#include "store/execnode.h"

#include "interp.h"
#include "store/iinterobj.h"
#include "store/interobj.h"
#include "store/printlayout.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"

// The result may be null, which Print::exec accepts as having nowhere to print.
Printable* DefaultPrintTarget() { return StoreApplication::App()->FindPrintTarget(); }

Print::Print(int line, ExprNode* target, int last, NodeList<PrintItem>& items)
    : ExecNode(line), target_(target), last_(last) {
  items_.appendAll(items);
}

Print::~Print() { delete target_; }

void Print::link(LinkScope& scope) {
  if (target_) target_->link(scope);
  for (size_t i = 0; i < items_.entries(); ++i)
    if (items_.at(i)->expr()) items_.at(i)->expr()->link(scope);
}

namespace {

// The casts pick the Printable overload that matches the cell's type. Nothing prints as a word,
// other objects as their full name, and types without a case as empty text.
void PrintValue(Printable& p, const ValueCell& c) {
  switch (c.type) {
    case kTypeShort:
      p.Print((short)c.s);
      break;
    case kTypeLong:
      p.Print((long)c.l);
      break;
    case kTypeFloat:
      p.Print(c.f);
      break;
    case kTypeDouble:
      p.Print(c.d);
      break;
    case kTypeCurrency: {
      char buf[32];
      c.currency().toText(buf);
      p.Print((const char*)buf);
      break;
    }
    case kTypeString:
      p.Print(c.text());
      break;
    case kTypeObject:
      if (!c.obj.rep) {
        p.Print("Nothing");
      } else {
        p.Print(c.obj.rep->fullName().c_str());
      }
      break;
    default:
      p.Print("");
      break;
  }
}

// Tab's column or Spc's count: a line of two billion spaces is a mistake, not output.
int ColumnArgument(const ValueCell& c, const char* what) {
  long n = CellToLong(c);
  // The limit is tested on the long, before it is narrowed to int. Only the upper end is checked
  // here; zero and negative numbers are passed on to the target.
  if (n > PrintLayout::kMaxColumns) throw StoreException(kMsgInvalidArgument, what);
  return int(n);
}

}  // namespace

int Print::exec(StackFrame& frame) {
  Printable* p = nullptr;
  // The holder keeps the target object referenced while the items are evaluated and printed.
  ValueCellVar holder;
  if (target_) {
    target_->eval(frame, holder.c);
    InterObjRep* o = CellObject(holder.c, "Print");
    IInterObj* native = o ? o->ROCDataPtr(0) : nullptr;
    p = native ? native->printable() : nullptr;
    if (!p) throw StoreException("The object cannot be printed on.");
  } else {
    p = DefaultPrintTarget();
    // Returning here also means that the items are not evaluated, so functions called in them do
    // not run.
    if (!p) return EXEC_NEXT;  // no print target: the output goes nowhere
  }
  for (size_t i = 0; i < items_.entries(); ++i) {
    PrintItem* item = items_.at(i);
    ValueCellVar v;
    // Each item is printed before the next is evaluated. If the third one fails, the first two are
    // already out and PrintDone is not called.
    if (item->expr()) item->expr()->eval(frame, v.c);
    switch (item->type()) {
      case PRINT_SPC:
        p->PrintSpace(ColumnArgument(v.c, "Spc"));
        break;
      case PRINT_TAB:
        p->PrintTab(ColumnArgument(v.c, "Tab"));
        break;
      default:
        PrintValue(*p, v.c);
        break;
    }
    // A trailing separator is the statement's end: PrintDone gets it, not PrintSeparator.
    bool trailing = i + 1 == items_.entries() && last_ != PrintSepEndOfLine;
    if (!trailing && (item->separator() == PrintSepZone || item->separator() == PrintSepNone))
      p->PrintSeparator((PrintSepType)item->separator());
  }
  // This runs even when there are no items, so a bare Print still finishes its line.
  p->PrintDone((PrintSepType)last_);
  return EXEC_NEXT;
}
