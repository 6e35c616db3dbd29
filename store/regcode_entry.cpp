// The ways between the trees and typed code: compiling an expression, an assignment or a
// loop's test for a tree, running loop code from its node, and a unit handed back to its
// tree when its typed instructions cannot go on; the code's lifetime, and its results as
// cells.
#include "regcode.h"

#include <algorithm>

#include "store/execctrl.h"
#include "store/execnode.h"
#include "store/numeric.h"
#include "store/storeexcept.h"

#include "regcode_call.h"
#include "regcompiler.h"

namespace {

RegCode g_none;

}  // namespace

bool g_typedCode = true;

RegCode* RegCode::none() { return &g_none; }

void RegCode::writeBack(StackFrame& frame, const Reg* r, bool aliases) const {
  storeLocals(keptHeld_, frame, r);
  if (aliases) storeLocals(aliasHeld_, frame, r);
}

void RegCode::flushForCall(StackFrame& frame, const Reg* r, bool members, bool aliasesKept) {
  flush(frame, r, members, aliasesKept ? staticHeld_ : callHeld_);
}

void RegCode::raise(StackFrame& frame, const Reg* r, bool members, int mode, size_t pc, int what) {
  flush(frame, r, members, held_);
  const int32_t u = pc < unitAt_[mode].size() ? unitAt_[mode][pc] : -1;
  if (u >= 0) frame.line = units_[(size_t)u].line;
  if (what == kRaiseOverflow) throw FPException(kMsgIntegerOverflow);
  if (what == kRaiseFPOverflow) throw FPException(kMsgFPOverflow);
  throw TypeMismatch("For");
}

RegCode::~RegCode() {
  reset(plain_);
  reset(unref_);
}

void RegCode::reset(RegCode*& code) {
  if (code && code != &g_none) delete code;
  code = nullptr;
}

void RegCode::toCell(const Reg& r, ValueCell& out) const {
  if (type_ == kTypeDouble)
    out.setDouble(r.d);
  else if (type_ == kTypeFloat)
    out.setFloat((float)r.d);
  else if (type_ == kTypeShort)
    out.setShort((int16_t)r.l);
  else
    out.setLong(r.l);
}

RegCode* RegCode::compile(StackFrame& frame, ExprNode* e) {
  if (!e || !g_typedCode) return none();
  RegCode* code = new RegCode;
  try {
    RegCompiler c(frame, *code);
    int reg;
    unsigned char type;
    if (c.expr(e, reg, type) && c.emit(OP_END, 0, reg, 0)) {
      code->type_ = type;
      c.fold(0, -1);
      int ops = 0;
      for (const Instr& in : code->code_) {
        if (in.op == OP_LDM || in.op == OP_LDA) code->pays_ = true;
        if (in.op >= OP_CVD) ++ops;
      }
      if (ops > 1) code->pays_ = true;
      code->code_.shrink_to_fit();
      return code;
    }
  } catch (...) {
  }
  delete code;
  return none();
}

RegCode* RegCode::compileAssign(StackFrame& frame, ExprNode* target, ExprNode* value, int kind) {
  if (kind > ASSIGN_LET || !frame.code || !g_typedCode) return none();
  int slot = -1;
  MemberRef m{};
  try {
    if (target->type() == EXPR_SID && static_cast<Sid*>(target)->bind == BIND_SLOT) {
      slot = static_cast<Sid*>(target)->slot;
      if (slot < 0 || slot >= frame.code->slotCount() || !IsRegType(frame.code->slot(slot).type))
        return none();
    } else if (!memberTarget(frame, target, m)) {
      return none();
    }
  } catch (...) {
    return none();
  }
  RegCode* code = compile(frame, value);
  if (code == none()) return code;
  // Into a local, one operation over locals and constants is no faster than the tree.
  if (slot >= 0 && !code->pays()) {
    delete code;
    return none();
  }
  code->targetSlot_ = slot;
  code->target_ = m;
  return code;
}

bool RegCode::assign(StackFrame& frame, ExprNode* target, int kind) {
  Reg r;
  if (!run(frame, r)) return false;
  if (targetSlot_ >= 0) {
    ValueCell* dst = frame.vars[targetSlot_];
    if (dst->type == type_) {
      RegToCell(r, type_, *dst);
      return true;
    }
    ValueCellVar v;
    toCell(r, v.c);
    CellStore(*dst, v.c, kind);
    return true;
  }
  ValueCellVar v;
  toCell(r, v.c);
  if (target_.type == type_ || target_.type == kTypeDouble) {
    InterObjRep* owner = nullptr;
    if (ValueCell* c = PlainMemberCell(frame, target_, true, &owner)) {
      if (target_.type == kTypeDouble && type_ != kTypeDouble)
        v.c.setDouble(IsFloating(type_) ? r.d : (double)r.l);
      c->copyFrom(v.c);
      owner->changed();
      return true;
    }
  }
  target->assign(frame, v.c, kind);
  return true;
}

int32_t RegCode::fallbackReplaying(StackFrame& frame, const Unit& u, const Instr* from, const Instr* to,
                                   Reg* regs) {
  CallReplay replay(frame, from, to, regs);
  return fallback(frame, u, regs);
}

int32_t RegCode::steppingPc(int32_t pc) const {
  // The first compiled position the fast form puts at pc or after: a statement's start
  // comes before its first instruction there (the fast form has no OP_STMT).
  const std::vector<int32_t>& fast = rawTo_[0];
  const size_t at = (size_t)(std::lower_bound(fast.begin(), fast.end(), pc) - fast.begin());
  return rawTo_[1][at < fast.size() ? at : fast.size() - 1];
}

int32_t RegCode::landing(const Unit& u, int result) const {
  int32_t to = -1;
  switch (result) {
    case EXEC_NEXT:
      return u.next;
    case EXEC_EXIT_FOR:
      to = u.exitFor;
      break;
    case EXEC_EXIT_DO:
      to = u.exitDo;
      break;
    case EXEC_EXIT_LOOP:
      to = u.exitLoop;
      break;
    default:
      break;
  }
  return to >= 0 ? to : -1 - result;
}

int32_t RegCode::fallback(StackFrame& frame, const Unit& u, Reg* regs) {
  switch (u.kind) {
    case UNIT_STMT:
      return landing(u, u.node->exec(frame));
    case UNIT_EACH:
      return landing(u, static_cast<ForNext*>(u.node)->execEach(frame));
    case UNIT_COND: {
      ValueCellVar c;
      u.cond->eval(frame, c.c);
      const bool truth = c.c.type == kTypeShort ? c.c.s != 0 : CellIsTrue(c.c);
      return truth == (u.jumpWhen != 0) ? u.jump : u.next;
    }
    default: {
      // The For head as the tree runs it: start, end and step, the variable set to the
      // start, end and step made the variable's type.
      ForNext* f = static_cast<ForNext*>(u.node);
      ValueCellVar start, end, step;
      f->start()->eval(frame, start.c);
      f->end()->eval(frame, end.c);
      if (f->step())
        f->step()->eval(frame, step.c);
      else
        step.c.setShort(1);
      f->var()->assign(frame, start.c, 0);
      CellConvert(end.c, u.type);
      CellConvert(step.c, u.type);
      if (u.type == kTypeDouble) {
        regs[u.reg].d = end.c.d;
        regs[u.reg + 1].d = step.c.d;
        return u.next;
      }
      regs[u.reg].l = u.type == kTypeLong ? end.c.l : end.c.s;
      regs[u.reg + 1].l = u.type == kTypeLong ? step.c.l : step.c.s;
      return u.next;
    }
  }
}

int RegCode::execLoop(StackFrame& frame) {
  if (!refHeld_.empty() && !pure_) {
    // A held by-reference argument that the code may write, whose cell is another frame's
    // (a variable passed to it): the code that leaves those in their cells.
    ValueCell* const own = reinterpret_cast<ValueCell*>(frame.vars) - frame.code->slotCount();
    for (const Held& h : refHeld_)
      if (((writtenRefs_ >> h.slot) & 1) && frame.vars[h.slot] != own + h.slot) {
        if (!unref_) unref_ = compileRoot(frame, rootNode_, rootBlock_, true, true, false);
        if (unref_ != none()) return unref_->execLoop(frame);
        if (rootBlock_) return rootBlock_->exec(frame);
        throw TypeMismatch("For");
      }
  }
  if (!held_.empty() && !canHold(frame)) {
    // A held local's cell holds another type: the same code on the cells.
    if (!plain_) plain_ = compileRoot(frame, rootNode_, rootBlock_, false, true);
    if (plain_ != none()) return plain_->execLoop(frame);
    if (rootBlock_) return rootBlock_->exec(frame);
    throw TypeMismatch("For");
  }
  return exec(frame, nullptr);
}

bool TypedTest(StackFrame& frame, ExprNode* cond, RegCode*& code) {
  if (code != RegCode::none()) {
    if (!code) {
      // A lone comparison of locals and constants is cheaper through the tree's direct path.
      code = RegCode::compile(frame, cond);
      if (code != RegCode::none() && !code->pays()) RegCode::reset(code), code = RegCode::none();
    }
    Reg r;
    if (code != RegCode::none() && code->run(frame, r)) return IsFloating(code->type()) ? r.d != 0 : r.l != 0;
  }
  ValueCellVar c;
  cond->eval(frame, c.c);
  if (c.c.type == kTypeShort) return c.c.s != 0;
  return CellIsTrue(c.c);
}
