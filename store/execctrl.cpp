// Compound statements: If, Select Case, loops, Try/Catch, With.
#include "store/execctrl.h"

#include <new>
#include <strings.h>

#include "interp.h"
#include "regcode.h"
#include "store/basicexcept.h"
#include "store/field_array.h"
#include "store/interobj.h"
#include "store/value.h"

namespace {

// Runs the compound statements as tree nodes. link resolves block numbers to blocks and must come
// before exec, which answers EXEC_NEXT to go on or a code that leaves enclosing constructs. Loops
// consume the exit codes meant for them and pass the others outward. Conditions and loops may run
// in a compiled form kept on the node and dropped at each link. The lineAtOrAfter methods find the
// nearest line at or after a given one, with a negative number for none.
int MinLine(int a, int b) { return a < 0 ? b : (b < 0 ? a : (a < b ? a : b)); }

// A missing block answers -1, which MinLine passes over: MinLine(-1, 12) is 12, MinLine(9, 12) is
// 9.
int BlockLine(const BlockRep* b, int line) { return b ? b->lineAtOrAfter(line) : -1; }

// Restores the frame's With object when a block is left.
struct WithRestore {
  StackFrame& f;
  ValueCell* saved;
  ~WithRestore() { f.with = saved; }
};

}  // namespace

// --- If ---------------------------------------------------------------------------------------

IfClause::IfClause(ExprNode* cond, int line, int block) : cond_(cond), line_(line), block_(block) {}
IfClause::~IfClause() {
  delete cond_;
  RegCode::reset(typed_);
}
void* IfClause::operator new(size_t size) { return ::operator new(size); }
void IfClause::operator delete(void* p) { ::operator delete(p); }

ComplexIfThen::ComplexIfThen(int headLine, int elseLine, int elseBlock, NodeList<IfClause>& clauses)
    : ExecNode(headLine), elseLine_(elseLine), elseBlock_(elseBlock) {
  clauses_.appendAll(clauses);
}

ComplexIfThen::~ComplexIfThen() {}

void ComplexIfThen::link(LinkScope& scope) {
  for (size_t i = 0; i < clauses_.entries(); ++i) {
    IfClause* c = clauses_.at(i);
    c->cond_->link(scope);
    // Whatever was compiled for the condition belongs to the previous linking and is dropped.
    RegCode::reset(c->typed_);
    c->rep_ = scope.block(c->block_);
    // A block number may resolve to nothing; exec then treats the branch as empty.
    if (c->rep_) c->rep_->link(scope);
  }
  else_ = scope.block(elseBlock_);
  if (else_) else_->link(scope);
}

int ComplexIfThen::exec(StackFrame& frame) {
  for (size_t i = 0; i < clauses_.entries(); ++i) {
    IfClause* c = clauses_.at(i);
    // Set before the condition is evaluated, so that an error in an ElseIf is reported at its own
    // line.
    if (i) frame.line = c->line_;
    // The first true clause decides, and later conditions aren't evaluated. The block's code is
    // handed up unchanged, so an Exit or return inside it reaches the construct it is meant for.
    if (TypedTest(frame, c->cond_, c->typed_)) return c->rep_ ? c->rep_->exec(frame) : EXEC_NEXT;
  }
  return else_ ? else_->exec(frame) : EXEC_NEXT;
}

int ComplexIfThen::lineAtOrAfter(int line) const {
  int best = ExecNode::lineAtOrAfter(line);
  for (size_t i = 0; i < clauses_.entries(); ++i) {
    IfClause* c = clauses_.at(i);
    // The line of a clause counts by itself, even when its block is empty.
    if (c->line_ >= line) best = MinLine(best, c->line_);
    best = MinLine(best, BlockLine(c->rep_, line));
  }
  return MinLine(best, BlockLine(else_, line));
}

SimpleIfThen::SimpleIfThen(int line, ExprNode* cond, int thenBlock, int elseBlock)
    : ExecNode(line), cond_(cond), thenNo_(thenBlock), elseNo_(elseBlock) {}
SimpleIfThen::~SimpleIfThen() {
  delete cond_;
  RegCode::reset(typed_);
}

void SimpleIfThen::link(LinkScope& scope) {
  cond_->link(scope);
  RegCode::reset(typed_);
  then_ = scope.block(thenNo_);
  if (then_) then_->link(scope);
  else_ = scope.block(elseNo_);
  if (else_) else_->link(scope);
}

int SimpleIfThen::exec(StackFrame& frame) {
  BlockRep* b = TypedTest(frame, cond_, typed_) ? then_ : else_;
  return b ? b->exec(frame) : EXEC_NEXT;
}

// Just the statement's own line counts; the lines of its blocks aren't searched.
int SimpleIfThen::lineAtOrAfter(int line) const { return ExecNode::lineAtOrAfter(line); }

// --- Select Case -------------------------------------------------------------------------------

SelectCase::SelectCase(int headLine, int endLine, ExprNode* selector, NodeList<ECaseClauseBase>& clauses,
                       int elseBlock, int elseLine)
    : ExecNode(headLine), endLine_(endLine), selector_(selector), elseNo_(elseBlock), elseLine_(elseLine) {
  clauses_.appendAll(clauses);
}

SelectCase::~SelectCase() { delete selector_; }

void SelectCase::link(LinkScope& scope) {
  selector_->link(scope);
  // Kept parallel to clauses_: exec uses the index of the clause that hit.
  blocks_.assign(clauses_.entries(), nullptr);
  BlockRep* current = nullptr;
  for (size_t i = 0; i < clauses_.entries(); ++i) {
    ECaseClauseBase* c = clauses_.at(i);
    if (c->expr1()) c->expr1()->link(scope);
    if (c->expr2()) c->expr2()->link(scope);
    // A successive clause is a further test of the same Case and shares its block, which is linked
    // once. Clauses 1, 2 (successive) and 9 give the blocks A, A, B.
    if (!c->successive()) {
      current = scope.block(c->block());
      if (current) current->link(scope);
    }
    blocks_[i] = current;
  }
  else_ = scope.block(elseNo_);
  if (else_) else_->link(scope);
}

int SelectCase::exec(StackFrame& frame) {
  ValueCellVar sel;
  // Evaluated once; all the tests compare against this copy, even if evaluating a clause changes
  // the variables it came from.
  selector_->eval(frame, sel.c);
  for (size_t i = 0; i < clauses_.entries(); ++i) {
    ECaseClauseBase* c = clauses_.at(i);
    // Successive tests stand on the line of the Case already set.
    if (!c->successive()) frame.line = c->line();
    ValueCellVar a;
    c->expr1()->eval(frame, a.c);
    int cmp = CellCompare(sel.c, a.c);
    bool hit = false;
    switch (c->test()) {
      case ECC_EQUAL:
      case ECC_IS_EQ:
        hit = cmp == 0;
        break;
      case ECC_RANGE: {
        ValueCellVar b;
        c->expr2()->eval(frame, b.c);
        // Both bounds belong to the range: for 5 in 1 To 5, cmp is positive and the second
        // comparison gives 0, a hit. Reversed bounds such as 5 To 1 hit nothing, since no value is
        // both >= 5 and <= 1.
        hit = cmp >= 0 && CellCompare(sel.c, b.c) <= 0;
        break;
      }
      case ECC_IS_GT:
        hit = cmp > 0;
        break;
      case ECC_IS_LT:
        hit = cmp < 0;
        break;
      case ECC_IS_LE:
        hit = cmp <= 0;
        break;
      case ECC_IS_GE:
        hit = cmp >= 0;
        break;
      case ECC_IS_NE:
        hit = cmp != 0;
        break;
      default:
        break;
    }
    // The first hit ends the statement, without falling through to the next Case. A Case with an
    // empty block still counts as the hit and keeps Case Else from running.
    if (hit) return blocks_[i] ? blocks_[i]->exec(frame) : EXEC_NEXT;
  }
  if (else_) {
    frame.line = elseLine_;
    return else_->exec(frame);
  }
  return EXEC_NEXT;
}

int SelectCase::lineAtOrAfter(int line) const {
  int best = ExecNode::lineAtOrAfter(line);
  // blocks_ is filled by link, so before that the Case blocks add no lines. The Case lines
  // themselves aren't offered.
  for (size_t i = 0; i < blocks_.size(); ++i) best = MinLine(best, BlockLine(blocks_[i], line));
  return MinLine(best, BlockLine(else_, line));
}

// --- Do loops ------------------------------------------------------------------------------------

DoLoop::DoLoop(int line, int kind, int block, ExprNode* cond)
    : ExecNode(line), kind_(kind), blockNo_(block), cond_(cond) {}
DoLoop::~DoLoop() {
  delete cond_;
  RegCode::reset(typed_);
  RegCode::reset(loop_);
}

void DoLoop::link(LinkScope& scope) {
  if (cond_) cond_->link(scope);
  RegCode::reset(typed_);
  RegCode::reset(loop_);
  body_ = scope.block(blockNo_);
  if (body_) body_->link(scope);
}

int DoLoop::exec(StackFrame& frame) {
  // loop_ has three states: null for not tried yet, none() for a loop that can't be compiled, and
  // otherwise code that runs the whole loop. The attempt is thus made once per linking, at the
  // first run.
  if (loop_ != RegCode::none()) {
    if (!loop_) loop_ = RegCode::compileLoop(frame, this);
    if (loop_ != RegCode::none()) return loop_->execLoop(frame);
  }
  const bool empty = !body_ || body_->nodeCount() == 0;
  for (;;) {
    // Tests at the head come before the body, which may then not run at all. The kinds not listed
    // here run it at least once, and a loop with no condition ends just by an exit code or an
    // error.
    switch (kind_) {
      case LOOP_WHILE:
      case LOOP_WEND:
        if (!TypedTest(frame, cond_, typed_)) return EXEC_NEXT;
        break;
      case LOOP_UNTIL:
        if (TypedTest(frame, cond_, typed_)) return EXEC_NEXT;
        break;
      default:
        break;
    }
    if (empty) {
      // An empty body runs no statement, so the loop polls by itself on each pass.
      ExecPoll();
    } else {
      int r = body_->exec(frame);
      // Exit codes for this loop end here as EXEC_NEXT. Others, such as an Exit For around this
      // loop, go out unchanged.
      if (r == EXEC_EXIT_DO || r == EXEC_EXIT_LOOP) return EXEC_NEXT;
      if (r != EXEC_NEXT) return r;
    }
    // The body has moved the line; the condition tested next belongs to the loop's own.
    frame.line = line();
    if (kind_ == LOOP_WHILE_AFTER && !TypedTest(frame, cond_, typed_)) return EXEC_NEXT;
    if (kind_ == LOOP_UNTIL_AFTER && TypedTest(frame, cond_, typed_)) return EXEC_NEXT;
  }
}

int DoLoop::lineAtOrAfter(int line) const {
  return MinLine(ExecNode::lineAtOrAfter(line), BlockLine(body_, line));
}

// --- For ---------------------------------------------------------------------------------------------

ForNext::ForNext(int line, int block, ExprNode* var, ExprNode* start, ExprNode* end, ExprNode* step,
                 int nextNamed, int loopType)
    : ExecNode(line),
      blockNo_(block),
      var_(var),
      start_(start),
      end_(end),
      step_(step),
      nextNamed_(nextNamed),
      loopType_(loopType) {}

ForNext::~ForNext() {
  delete var_;
  delete start_;
  delete end_;
  delete step_;
  RegCode::reset(loop_);
}

void ForNext::link(LinkScope& scope) {
  // Dropped before relinking, so the next exec compiles from the new links.
  RegCode::reset(loop_);
  var_->link(scope);
  if (start_) start_->link(scope);
  if (end_) end_->link(scope);
  if (step_) step_->link(scope);
  body_ = scope.block(blockNo_);
  if (body_) body_->link(scope);
}

int ForNext::lineAtOrAfter(int line) const {
  return MinLine(ExecNode::lineAtOrAfter(line), BlockLine(body_, line));
}

int ForNext::exec(StackFrame& frame) {
  if ((loopType_ == FOR_NUMERIC || loopType_ == FOR_EACH_IN) && loop_ != RegCode::none()) {
    if (!loop_) loop_ = RegCode::compileLoop(frame, this);
    if (loop_ != RegCode::none()) return loop_->execLoop(frame);
  }
  // The fallback when there is no compiled form; the remaining loop types come here directly.
  return loopType_ == FOR_NUMERIC ? execNumeric(frame) : execEach(frame);
}

namespace {

// Runs the body once; answers 1 to go on, 0 when the loop ends normally, or sets r to
// the code that leaves it.
inline int RunBody(StackFrame& frame, BlockRep* body, int& r) {
  if (!body || body->nodeCount() == 0) {
    // Polls in place of the missing statements, so a long empty loop still gets its poll on each
    // pass.
    ExecPoll();
    return 1;
  }
  r = body->exec(frame);
  if (r == EXEC_NEXT) return 1;
  // An exit meant for this loop becomes EXEC_NEXT, so the caller can return r as it is; any other
  // code stays in r for the outer constructs.
  if (r == EXEC_EXIT_FOR || r == EXEC_EXIT_LOOP) r = EXEC_NEXT;
  return 0;
}

}  // namespace

// Bounds and step are evaluated once, before the variable is assigned: with i at 5, For i = 1 To i
// runs to 5. The variable keeps the value that ended the loop, 4 after For i = 1 To 3.
int ForNext::execNumeric(StackFrame& frame) {
  ValueCellVar start, end, step;
  start_->eval(frame, start.c);
  end_->eval(frame, end.c);
  if (step_)
    step_->eval(frame, step.c);
  else
    step.c.setShort(1);
  var_->assign(frame, start.c, 0);
  // Null when the variable has no cell to point to; the loop then reads and writes it by eval and
  // assign.
  ValueCell* v = var_->ref(frame);
  ValueCellVar cur;
  if (!v) var_->eval(frame, cur.c);
  // Taken after the assignment, so the type the variable really holds governs the arithmetic, not
  // the type of the start value.
  unsigned char t = v ? v->type : cur.c.type;
  if (!IsNumericType(t)) throw TypeMismatch("For");
  // End and step are brought to the variable's type once, so the integer loop below can read them
  // directly from the matching member.
  CellConvert(end.c, t);
  CellConvert(step.c, t);
  ValueCellVar zero;
  zero.c.setShort(0);
  // A step of 0 counts as upward: For i = 1 To 5 Step 0 repeats until the body changes i or
  // leaves.
  const bool down = CellCompare(step.c, zero.c) < 0;
  int r = EXEC_NEXT;
  const int line0 = line();
  bool stepFirst = false;  // the general loop takes over after a body has run
  if (v && (t == kTypeLong || t == kTypeShort)) {
    // Integer loops: compare and step without the general arithmetic; the variable is
    // re-read each time, the body may change it.
    const int32_t e = t == kTypeLong ? end.c.l : end.c.s;
    const int32_t s = t == kTypeLong ? step.c.l : step.c.s;
    const int32_t lo = t == kTypeLong ? INT32_MIN : -32768, hi = t == kTypeLong ? INT32_MAX : 32767;
    for (;;) {
      // Reading v->l or v->s is valid only while the cell still has type t.
      if (v->type != t) break;  // the body stored something else: general path below
      int32_t x = t == kTypeLong ? v->l : v->s;
      if (down ? x < e : x > e) return EXEC_NEXT;
      if (!RunBody(frame, body_, r)) return r;
      frame.line = line0;
      if (v->type != t) {
        stepFirst = true;  // this pass's step is still due
        break;
      }
      x = t == kTypeLong ? v->l : v->s;
      // Added in 64 bits, so the range check sees the true sum: 32767 + 1 is 32768 and throws,
      // where a short would wrap to -32768. A Short loop To 32767 therefore raises the overflow
      // after its last pass.
      int64_t nx = (int64_t)x + s;
      if (nx < lo || nx > hi) throw FPException(kMsgIntegerOverflow);
      if (t == kTypeLong)
        v->l = (int32_t)nx;
      else
        v->s = (int16_t)nx;
    }
  }
  // The first pass tests without stepping, unless the integer loop left with its step still due;
  // every later pass steps first.
  for (;; stepFirst = true) {
    if (stepFirst) {
      if (v) {
        // The sum goes to cur first and is then stored, so the cell is not both operand and target
        // of the addition.
        CellBinary(kNumAdd, cur.c, *v, step.c);
        CellStore(*v, cur.c);
      } else {
        var_->eval(frame, cur.c);
        CellBinary(kNumAdd, cur.c, cur.c, step.c);
        var_->assign(frame, cur.c, 0);
      }
    }
    // Read back rather than reusing the sum, since storing may have changed the value.
    if (v)
      cur.c.copyFrom(*v);
    else
      var_->eval(frame, cur.c);
    int c = CellCompare(cur.c, end.c);
    if (down ? c < 0 : c > 0) return EXEC_NEXT;
    if (!RunBody(frame, body_, r)) return r;
    frame.line = line0;
  }
}

int ForNext::execEach(StackFrame& frame) {
  ValueCellVar coll;
  // The collection is in end_ when that is present, otherwise in start_.
  end_ ? end_->eval(frame, coll.c) : start_->eval(frame, coll.c);
  int r = EXEC_NEXT;
  const int line0 = line();
  if (loopType_ == FOR_EACH_IN) {
    ArrayData* d = CellArray(coll.c);
    if (!d) throw StoreException("For Each ... In needs an array.");
    int32_t total = d->total();
    // Both limits matter: total keeps out elements added while the loop runs, and d->total() stops
    // it in time if the body shrinks the array.
    for (int32_t off = 0; off < total && off < d->total(); ++off) {
      ValueCellVar e;
      ArrayGet(d, off, e.c);
      // Objects are assigned with mode 2, other values with 0; the object loops below use 2 as
      // well.
      var_->assign(frame, e.c, e.c.type == kTypeObject ? 2 : 0);
      if (!RunBody(frame, body_, r)) return r;
      frame.line = line0;
    }
    return EXEC_NEXT;
  }
  InterObjRep* o = CellObject(coll.c, "For Each");
  if (!o) throw StoreException("Object variable is Nothing.");
  // A snapshot: the body may add or remove objects.
  std::vector<Faultp<InterObjRep>> list;
  if (loopType_ == FOR_EACH_EMBEDDED) {
    for (int i = 0; i < o->numEmbeds(); ++i) list.emplace_back(o->embed(i), tIndirectReference);
  } else {
    for (int i = 0; i < o->numChildren(); ++i) list.emplace_back(o->child(i), tIndirectReference);
  }
  for (auto& ref : list) {
    // An object the body deleted shows as a null reference here and is passed over.
    if (ref.isNull()) continue;
    ValueCellVar e;
    e.c.setObject(ref.get());
    var_->assign(frame, e.c, 2);
    if (!RunBody(frame, body_, r)) return r;
    frame.line = line0;
  }
  return EXEC_NEXT;
}

// --- Try / Catch -----------------------------------------------------------------------------------

CatchClause::CatchClause(ExprNode* expr, int block) : expr_(expr), block_(block) {}
CatchClause::~CatchClause() { delete expr_; }
void* CatchClause::operator new(size_t size) { return ::operator new(size); }
void CatchClause::operator delete(void* p) { ::operator delete(p); }

TryBlock::TryBlock(int line, int endLine, int block, NodeList<CatchClause>& clauses)
    : ExecNode(line), endLine_(endLine), blockNo_(block) {
  clauses_.appendAll(clauses);
}

TryBlock::~TryBlock() {}

void TryBlock::link(LinkScope& scope) {
  body_ = scope.block(blockNo_);
  if (body_) body_->link(scope);
  for (size_t i = 0; i < clauses_.entries(); ++i) {
    CatchClause* c = clauses_.at(i);
    // Cleared first, because a clause that keeps no name takes any error.
    c->name_ = nullptr;
    ExprNode* e = c->expr_;
    // A name with arguments is a Cid; the name to match is in its head.
    if (e && e->type() == EXPR_CID) e = static_cast<Cid*>(e)->head();
    if (e && e->type() == EXPR_SID) c->name_ = scope.idText(static_cast<Sid*>(e)->index());
    c->rep_ = scope.block(c->block_);
    // Clause blocks are linked like the body, although they run just when their clause is chosen.
    if (c->rep_) c->rep_->link(scope);
  }
}

int TryBlock::lineAtOrAfter(int line) const {
  int best = MinLine(ExecNode::lineAtOrAfter(line), BlockLine(body_, line));
  for (size_t i = 0; i < clauses_.entries(); ++i) best = MinLine(best, BlockLine(clauses_.at(i)->rep_, line));
  return best;
}

namespace {

// Does a Catch naming name (none: any) take e?
bool Matches(const char* name, StoreException& e) {
  if (!name || !*name) return true;
  // An exception of the program's own is compared by its name alone, so Catch StoreException
  // doesn't take one called something else.
  if (BasicException* b = dynamic_cast<BasicException*>(&e)) return strcasecmp(b->name().c_str(), name) == 0;
  // For the remaining errors this name takes them all; another name must equal the class name.
  if (strcasecmp(name, "StoreException") == 0) return true;
  return strcasecmp(e.className(), name) == 0;
}

// Binds the caught values to the clause's variables (its block's argument declarations).
void BindCaught(StackFrame& frame, BlockRep* block, StoreException& e) {
  if (!block) return;
  BasicException* b = dynamic_cast<BasicException*>(&e);
  // Counts the argument declarations, so other variables of the block don't shift the positions.
  int k = 0;
  for (size_t i = 0; i < block->varCount(); ++i) {
    if (block->var(i).kind != BV_ARGUMENT) continue;
    int slot = block->varSlot(i);
    ValueCellVar v;
    if (b) {
      // With more variables than values, the surplus ones keep what they held.
      if (k < b->valueCount()) CellFromValue(v.c, b->value(k));
    } else if (k == 0) {
      // A built-in error offers two values: its message for the first variable and its number for
      // the second. Further ones are left alone.
      v.c.setString(ValString(e.what()));
    } else if (k == 1) {
      v.c.setLong((int32_t)e.id());
    }
    ++k;
    if (slot >= 0 && v.c.type != kTypeNone) CellStore(*frame.vars[slot], v.c);
  }
}

// The Try blocks whose bodies run now, the innermost first (the debugger asks whether
// one will take an error before it traps it).
struct ActiveTry {
  // An entry lives on the C++ stack inside its ActiveTryScope, and outer links it to the Try
  // entered before it, across procedure calls too.
  const TryBlock* block;
  ActiveTry* outer;
};
ActiveTry* g_activeTry = nullptr;

// Marks a Try block's body as running for its scope.
class ActiveTryScope {
 public:
  // entry_ takes the old head before the head moves to it. The scopes must end in reverse order,
  // which C++ scoping ensures, also when an error unwinds them.
  explicit ActiveTryScope(const TryBlock* block) : entry_{block, g_activeTry} { g_activeTry = &entry_; }
  ~ActiveTryScope() { g_activeTry = entry_.outer; }
  // A copy would unlink the list a second time, and the list holds the address of this very entry.
  ActiveTryScope(const ActiveTryScope&) = delete;
  ActiveTryScope& operator=(const ActiveTryScope&) = delete;

 private:
  ActiveTry entry_;
};

}  // namespace

// Must decide as exec does, or the debugger would trap errors that the program handles, or miss
// others. The ends of a run are not for a Catch.
bool TryBlock::catches(StoreException& e) const {
  if (dynamic_cast<PauseExecution*>(&e) || dynamic_cast<TerminateExecution*>(&e)) return false;
  for (size_t i = 0; i < clauses_.entries(); ++i)
    if (Matches(clauses_.at(i)->name_, e)) return true;
  return false;
}

bool CatchWillTake(StoreException& e) {
  // From the innermost outward, as the error itself would travel.
  for (const ActiveTry* t = g_activeTry; t; t = t->outer)
    if (t->block->catches(e)) return true;
  return false;
}

int TryBlock::exec(StackFrame& frame) {
  // Remembered so that a clause runs with the With object in force where the Try began.
  ValueCell* with = frame.with;
  try {
    ActiveTryScope active(this);  // gone before a clause runs: its errors are not ours
    try {
      return body_ ? body_->exec(frame) : EXEC_NEXT;
    } catch (const std::bad_alloc&) {
      throw OutOfMemory();  // caught below like any error of the program
    }
  } catch (StoreException& e) {
    // Checked before any clause, since even a Catch without a name must not hold up the end of a
    // run.
    if (dynamic_cast<PauseExecution*>(&e) || dynamic_cast<TerminateExecution*>(&e)) throw;
    frame.with = with;
    AnnotateException(e, frame);
    for (size_t i = 0; i < clauses_.entries(); ++i) {
      CatchClause* c = clauses_.at(i);
      // Clauses are tried in order, so one without a name hides those after it.
      if (!Matches(c->name_, e)) continue;
      BindCaught(frame, c->rep_, e);
      e.handled(1);
      const void* saved = frame.pending;
      // The clause's code can reach the caught error through the frame while it runs. The old
      // pointer comes back on every way out, so a Try nested in a Catch clause leaves the outer
      // error pending again.
      frame.pending = &e;
      struct Restore {
        StackFrame& f;
        const void* p;
        ~Restore() { f.pending = p; }
      } restore{frame, saved};
      return c->rep_ ? c->rep_->exec(frame) : EXEC_NEXT;
    }
    // No clause took it: the same exception object goes on to the next Try outward.
    throw;
  }
}

// --- With ----------------------------------------------------------------------------------------------

WithBlock::WithBlock(int line, int block, ExprNode* object)
    : ExecNode(line), blockNo_(block), object_(object) {}
WithBlock::~WithBlock() { delete object_; }

void WithBlock::link(LinkScope& scope) {
  object_->link(scope);
  body_ = scope.block(blockNo_);
  if (body_) body_->link(scope);
}

int WithBlock::lineAtOrAfter(int line) const {
  return MinLine(ExecNode::lineAtOrAfter(line), BlockLine(body_, line));
}

int WithBlock::exec(StackFrame& frame) {
  // Holds the object for the whole block, so the body may reassign the variable it came from
  // without changing the With target.
  ValueCellVar obj;
  object_->eval(frame, obj.c);
  if (obj.c.type != kTypeObject) throw TypeMismatch("With");
  // Declared after obj, so it is destroyed first: frame.with points elsewhere before the cell
  // goes. Nested With blocks get their outer object back this way, also after an error.
  WithRestore restore{frame, frame.with};
  frame.with = &obj.c;
  return body_ ? body_->exec(frame) : EXEC_NEXT;
}
