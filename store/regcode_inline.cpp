// String Functions and small Subs compiled in place of their calls in typed loop code.
//
// A Function giving a String whose body is the one statement "Name = texts" (a
// concatenation of its parameters, literals and what the string instructions compute of
// them) costs a call, a frame of text slots and a text moved out for what is a few more
// texts of the caller's own string instruction. Such a call, where the caller's code reads
// its result as texts (the value of a String local's assignment, a text of a concatenation,
// Len of one, a String argument made of texts), is compiled as its body's texts: a String
// parameter reads the call's argument's texts where the call is, a number parameter the
// argument's value of its type. The body calls nothing and changes nothing, so the texts
// may be read as the string instruction reads all its texts: in one go, when they are all
// known.
//
// The general path's meaning is kept by what is compiled so: every parameter is read (each
// argument is evaluated, with its errors), an argument read twice is a variable or a
// literal, a number's argument calls nothing and is of the parameter's type or widens to it
// without a check. Before the texts are read, OP_INLINE checks that the call would still
// run this body: the name finds the same Function on the object, linked as it was (its
// link stamp), not armed by the debugger, with no statement hook, and with room for its
// frame. Anything else fails, and the tree makes the call: its errors come from the
// callee's lines, "Out of stack space" at the same depth.
//
// A Sub whose body is a few assignments of numbers to its parameters and locals (a Swap of
// two elements, an accumulator) costs a call where its body is a few register moves. Its
// call statement is compiled as its arguments read into registers, its body on them, and
// the variables it writes written back. Until the write-back nothing the caller can see
// changes, so any failure in the body (an overflow, a division by zero) runs the statement
// as a tree, which makes the call and raises the error from the callee's line. What is
// written back keeps the general path's meaning: an element is the tree's copy anyway,
// written back in the order of the arguments; a local is written through its alias, the
// same as its copy written back when no other argument reads it. Data members of the object
// called are read into registers and written back the same way (the call must then be made
// on the caller's own object: the guard checks it). A copy the body writes after its last
// instruction that can fail is no copy at all: the body writes the variable itself. An If
// in the body computes every condition and branch, then gives each variable a branch wrote
// the value of the branch that runs; a branch that can fail but by an overflow (a division
// the If guards) keeps the call.
//
// A Function of a number with such a body, called in an expression, is compiled as its body
// too, its value in the register of its result; it writes nothing back (a variable read
// before the call in the expression would be read after the write-back), so it may write
// only its locals, its value parameters and the copies given to the others.
#include "regcode_call.h"

#include <algorithm>

#include "store/block.h"
#include "store/execctrl.h"
#include "store/interobj.h"
#include "store/procfield.h"

namespace {

enum { kMaxParameters = RegCode::kMaxCallArgs };

// Whether the expression e of a body, its parameters' uses counted in uses, holds only
// what compiles in the caller's code: literals, constants, parameters (of a scalar type),
// operators and the intrinsics the typed code computes.
bool BodyExpression(const ProcCode& code, int params, ExprNode* e, int* uses) {
  if (!e) return false;
  switch (e->type()) {
    case EXPR_LONG:
    case EXPR_DOUBLE:
    case EXPR_STRING:
      return true;
    case EXPR_SID: {
      const Sid* s = static_cast<const Sid*>(e);
      if (s->bind == BIND_CONST || s->bind == BIND_TRUE || s->bind == BIND_FALSE) return true;
      if (s->bind != BIND_SLOT || s->slot < 0 || s->slot >= params) return false;
      const unsigned char t = code.slot(s->slot).type;
      if (!IsRegType(t) && t != kTypeString) return false;
      ++uses[s->slot];
      return true;
    }
    case EXPR_BINARY: {
      const BinaryOp* b = static_cast<const BinaryOp*>(e);
      return BodyExpression(code, params, b->left(), uses) && BodyExpression(code, params, b->right(), uses);
    }
    case EXPR_UNARY:
      return BodyExpression(code, params, static_cast<const UnaryOp*>(e)->operand(), uses);
    case EXPR_INTRINSIC: {
      // (Not LBound and UBound: an array is not a parameter here.)
      const IntrinsicNode* f = dynamic_cast<const IntrinsicNode*>(e);
      if (!f || (!dynamic_cast<const IntrString*>(f) && !dynamic_cast<const IntrMath*>(f) &&
                 !dynamic_cast<const IntrIIf*>(f)))
        return false;
      for (int i = 0; i < f->argCount(); ++i)
        if (!BodyExpression(code, params, f->arg(i), uses)) return false;
      return true;
    }
    default:
      return false;
  }
}

// The body of code when it is one assignment to a local of its own ("Name = ...",
// "param = ..."), nothing else; null: another body.
const Assignment* OneAssignment(const ProcCode& code) {
  const BlockRep* block = code.outer();
  if (block->nodeCount() != 1) return nullptr;
  const Assignment* body = dynamic_cast<const Assignment*>(block->node(0));
  if (!body || body->kind() > ASSIGN_LET || body->target()->type() != EXPR_SID ||
      static_cast<const Sid*>(body->target())->bind != BIND_SLOT)
    return nullptr;
  return body;
}

// A body of numbers compiled in place names at most so many slots in so many statements.
enum { kMaxBodyStatements = 8, kMaxBodySlots = 32 };

// The slots of a body of numbers: those it names, those it assigns so far, and the
// locals it reads before assigning them (their value then is the 0 of a new frame); and
// the names of data members it reads or assigns (target), in their order.
struct BodySlots {
  bool named[kMaxBodySlots] = {}, assigned[kMaxBodySlots] = {}, zero[kMaxBodySlots] = {};
  struct Member {
    ExprNode* node;
    bool target;
  };
  std::vector<Member> members;
};

// A name of a data member of the object called ("name", "Me.name", "embedded.name"): what
// RegCode::memberTarget may find a plain member for.
bool MemberName(ExprNode* e) {
  if (e->type() == EXPR_SID) return static_cast<const Sid*>(e)->bind == BIND_NAME;
  if (e->type() != EXPR_MID) return false;
  const Mid* m = static_cast<const Mid*>(e);
  return m->member()->type() == EXPR_SID &&
         (m->object()->type() == EXPR_ME || m->object()->type() == EXPR_SID);
}

// A slot of the callee that a body of numbers may name: a number (a Static too, read from
// its cell before the body and written to it after).
bool NumberSlot(const ProcCode& code, int slot) {
  return slot >= 0 && slot < code.slotCount() && slot < kMaxBodySlots && IsRegType(code.slot(slot).type);
}

// Whether e holds only literals, constants, number slots of the callee and names of data
// members (noted in slots), operators and the mathematical and IIf intrinsics.
bool NumberExpression(const ProcCode& code, ExprNode* e, BodySlots& slots) {
  if (!e) return false;
  if (MemberName(e)) {
    slots.members.push_back(BodySlots::Member{e, false});
    return true;
  }
  switch (e->type()) {
    case EXPR_LONG:
    case EXPR_DOUBLE:
      return true;
    case EXPR_SID: {
      const Sid* s = static_cast<const Sid*>(e);
      if (s->bind == BIND_CONST || s->bind == BIND_TRUE || s->bind == BIND_FALSE) return true;
      if (s->bind != BIND_SLOT || !NumberSlot(code, s->slot)) return false;
      slots.named[s->slot] = true;
      if (!slots.assigned[s->slot]) slots.zero[s->slot] = true;
      return true;
    }
    case EXPR_BINARY: {
      const BinaryOp* b = static_cast<const BinaryOp*>(e);
      return NumberExpression(code, b->left(), slots) && NumberExpression(code, b->right(), slots);
    }
    case EXPR_UNARY:
      return NumberExpression(code, static_cast<const UnaryOp*>(e)->operand(), slots);
    case EXPR_INTRINSIC: {
      const IntrinsicNode* f = dynamic_cast<const IntrinsicNode*>(e);
      if (!f || (!dynamic_cast<const IntrMath*>(f) && !dynamic_cast<const IntrIIf*>(f))) return false;
      for (int i = 0; i < f->argCount(); ++i)
        if (!NumberExpression(code, f->arg(i), slots)) return false;
      return true;
    }
    default:
      return false;
  }
}

// The assignment of a body of numbers that n is ("slot = value", "member = value"; not a
// member's in a Function or in an If's branch), its slots and members noted; null: none.
const Assignment* ScanAssignment(const ProcCode& code, ExecNode* n, BodySlots& slots, bool members) {
  const Assignment* a = dynamic_cast<const Assignment*>(n);
  if (!a || a->kind() > ASSIGN_LET || !NumberExpression(code, a->value(), slots)) return nullptr;
  if (MemberName(a->target())) {
    // (A Function's would be written where its call is: see the by-reference variables.)
    if (!members) return nullptr;
    slots.members.push_back(BodySlots::Member{a->target(), true});
    return a;
  }
  const Sid* t = static_cast<const Sid*>(a->target());
  if (t->type() != EXPR_SID || t->bind != BIND_SLOT || !NumberSlot(code, t->slot)) return nullptr;
  slots.assigned[t->slot] = slots.named[t->slot] = true;
  return a;
}

// The conditions of an If of a body of numbers (null: n is none), each with its block
// (null: the Else's), and the Else's block (null: none).
bool IfParts(ExecNode* n, std::vector<std::pair<ExprNode*, BlockRep*>>& parts, BlockRep*& otherwise) {
  parts.clear();
  if (SimpleIfThen* f = dynamic_cast<SimpleIfThen*>(n)) {
    parts.emplace_back(f->cond(), f->thenRep());
    otherwise = f->elseRep();
    return true;
  }
  ComplexIfThen* f = dynamic_cast<ComplexIfThen*>(n);
  if (!f) return false;
  for (size_t i = 0; i < f->clauseCount(); ++i) parts.emplace_back(f->clause(i)->cond(), f->clause(i)->rep());
  otherwise = f->elseRep();
  return !parts.empty();
}

// Whether statement n of a body of numbers compiles in place: an assignment, or an If whose
// branches are assignments of slots (each branch scanned from what was assigned before the
// If; a slot an If assigns is read by it too: the branch that does not assign it keeps its
// value). function: the body is a Function's.
bool ScanStatement(const ProcCode& code, ExecNode* n, BodySlots& slots, bool function) {
  if (dynamic_cast<const Assignment*>(n)) return ScanAssignment(code, n, slots, !function) != nullptr;
  std::vector<std::pair<ExprNode*, BlockRep*>> parts;
  BlockRep* otherwise;
  if (!IfParts(n, parts, otherwise)) return false;
  bool before[kMaxBodySlots], after[kMaxBodySlots];
  std::copy(slots.assigned, slots.assigned + kMaxBodySlots, before);
  std::copy(before, before + kMaxBodySlots, after);
  parts.emplace_back(nullptr, otherwise);
  for (const std::pair<ExprNode*, BlockRep*>& part : parts) {
    std::copy(before, before + kMaxBodySlots, slots.assigned);
    if (part.first && !NumberExpression(code, part.first, slots)) return false;
    for (size_t i = 0; part.second && i < part.second->nodeCount(); ++i)
      if (!ScanAssignment(code, part.second->node(i), slots, false)) return false;
    for (int s = 0; s < kMaxBodySlots; ++s) after[s] = after[s] || slots.assigned[s];
  }
  for (int s = 0; s < kMaxBodySlots; ++s) {
    if (after[s] && !before[s]) slots.zero[s] = true;
    slots.assigned[s] = after[s];
  }
  return true;
}

// An instruction an If's branch compiled in place may hold: one that fails only on an
// overflow (every branch runs, and a failure runs the call as a tree: a division or a
// function that the If guards would fail there often).
bool Predictable(unsigned char op) {
  return (op >= OP_K && op <= OP_LINL) || (op >= OP_ADDD && op <= OP_MULD) ||
         (op >= OP_EQL && op <= OP_NEGD) || op == OP_INTD || op == OP_FIXD ||
         (op >= OP_ABSS && op <= OP_ABSD) || op == OP_SGNL || op == OP_SGND || op == OP_LINKL ||
         op == OP_MOV || op == OP_SEL || op == OP_MULADDD || op == OP_RNDF ||
         (op >= OP_ADDF && op <= OP_MULF);
}

// Whether instruction in reads register r.
bool ReadsReg(const RegCode::Instr& in, int r) {
  return (ReadsA(in.op) && in.a == r) || (ReadsB(in.op) && in.b == r) ||
         (ReadsSlotReg(in.op) && in.slot == r);
}

// Whether evaluating e may read local slot (what is not known reads it).
bool Reads(ExprNode* e, int slot) {
  switch (e->type()) {
    case EXPR_LONG:
    case EXPR_DOUBLE:
    case EXPR_STRING:
      return false;
    case EXPR_SID: {
      const Sid* s = static_cast<const Sid*>(e);
      return s->bind == BIND_SLOT && s->slot == slot;
    }
    case EXPR_BINARY: {
      const BinaryOp* b = static_cast<const BinaryOp*>(e);
      return Reads(b->left(), slot) || Reads(b->right(), slot);
    }
    case EXPR_UNARY:
      return Reads(static_cast<const UnaryOp*>(e)->operand(), slot);
    case EXPR_CID: {
      Cid* c = static_cast<Cid*>(e);
      if (Reads(c->head(), slot)) return true;
      for (size_t i = 0; i < c->argCount(); ++i)
        if (!c->arg(i) || Reads(c->arg(i), slot)) return true;
      return false;
    }
    case EXPR_INTRINSIC: {
      const IntrinsicNode* f = dynamic_cast<const IntrinsicNode*>(e);
      if (!f) return true;
      for (int i = 0; i < f->argCount(); ++i)
        if (Reads(f->arg(i), slot)) return true;
      return false;
    }
    default:
      return true;
  }
}

// An argument that may be read more than once: evaluating it again computes nothing.
bool Plain(const ExprNode* e) {
  return e->type() == EXPR_SID || e->type() == EXPR_LONG || e->type() == EXPR_DOUBLE ||
         e->type() == EXPR_STRING;
}

}  // namespace

InterProcField* RegCompiler::inlineCallee(ExprNode* e, Cid*& c, int& target, InterObjRep*& on) {
  // Loop code only, as any call (the guard fails to the unit's tree).
  if (code_.units_.empty() || !frame_.me || !frame_.code || scope_) return nullptr;
  target = -1;
  c = e->type() == EXPR_CID ? static_cast<Cid*>(e) : memberCall(e, target);
  if (!c || !isCall(c)) return nullptr;
  InterProcField* fn = calledProcedure(c, target, on);
  if (!fn || (int)c->argCount() != fn->parmCount() || fn->parmCount() > kMaxParameters) return nullptr;
  const ProcCode* code = fn->linkedCode();
  if (!code || code->debugArmed() || code->peer() || !code->outer()) return nullptr;
  return fn;
}

InlineScope* RegCompiler::enterInline(InterProcField* fn, Cid* c, ExprNode* value, int target,
                                      InterObjRep* on) {
  const ProcCode* code = fn->procCode();
  scopes_.push_back(InlineScope{nullptr, fn, code, c, value});
  RegCode::Instr guard = MakeInstr(OP_INLINE, 0, 0, 0, (int32_t)g_generation);
  SetInstrPtr(guard, fn);
  RegCode::Instr site = MakeInstr(OP_CSITE, 0, 0, 0, (int32_t)code->linkStamp());
  site.w = (unsigned char)((target + 1) << 1);
  SetInstrPtr(site, c);
  RegCode::Instr checked = MakeInstr(OP_CSITE, 0, 0, 0, -1);  // the object it was checked on
  SetInstrPtr(checked, on);
  code_.code_.push_back(guard);
  code_.code_.push_back(site);
  code_.code_.push_back(checked);
  return &scopes_.back();
}

const InlineScope* RegCompiler::inlined(ExprNode* e) {
  Cid* c;
  int target;
  InterObjRep* on;
  InterProcField* fn = inlineCallee(e, c, target, on);
  InterFuncField* f = dynamic_cast<InterFuncField*>(fn);
  if (!f || FieldCellType(f->resultField()) != kTypeString) return nullptr;
  const ProcCode& code = *fn->procCode();
  const Assignment* body = OneAssignment(code);
  if (!body || static_cast<const Sid*>(body->target())->slot != code.resultSlot()) return nullptr;
  ExprNode* value = body->value();
  if (value->type() != EXPR_BINARY || static_cast<BinaryOp*>(value)->op() != BinaryOp::CAT) return nullptr;
  const int n = fn->parmCount();
  int uses[kMaxParameters] = {};
  if (!BodyExpression(code, n, value, uses)) return nullptr;
  for (int i = 0; i < n; ++i) {
    ExprNode* arg = c->arg((size_t)i);
    if (!arg || uses[i] == 0 || (uses[i] > 1 && !Plain(arg))) return nullptr;
  }
  return enterInline(fn, c, value, target, on);
}

bool RegCompiler::inlineStatement(ExprNode* e) {
  Cid* c;
  int target;
  InterObjRep* on;
  InterProcField* fn = inlineCallee(e, c, target, on);
  if (!fn || dynamic_cast<InterFuncField*>(fn)) return false;
  return inlineText(fn, c, target, on) || inlineNumbers(fn, c, target, on);
}

bool RegCompiler::inlineText(InterProcField* fn, Cid* c, int target, InterObjRep* on) {
  // The parameter assigned: a String one given a String local by reference (whose
  // variable it is; "(s)" would be a copy).
  const ProcCode& code = *fn->procCode();
  const Assignment* body = OneAssignment(code);
  if (!body) return false;
  const int k = static_cast<const Sid*>(body->target())->slot, n = fn->parmCount();
  if (k >= n || code.slot(k).type != kTypeString || code.slot(k).byValue) return false;
  ExprNode* var = c->arg((size_t)k);
  if (!var || var->type() != EXPR_SID || var->isParenthesised() || static_cast<Sid*>(var)->bind != BIND_SLOT)
    return false;
  const int local = static_cast<Sid*>(var)->slot;
  if (local < 0 || local >= frame_.code->slotCount() || frame_.code->slot(local).type != kTypeString ||
      frame_.code->slot(local).statik >= 0)
    return false;
  int uses[kMaxParameters] = {};
  if (!BodyExpression(code, n, body->value(), uses)) return false;
  for (int i = 0; i < n; ++i) {
    ExprNode* arg = c->arg((size_t)i);
    if (i != k && (!arg || uses[i] == 0 || (uses[i] > 1 && !Plain(arg)))) return false;
  }
  const size_t from = code_.code_.size();
  const InlineScope* scope = enterInline(fn, c, body->value(), target, on);
  if (storeTexts(local, nullptr, body->value(), scope)) return true;
  code_.code_.resize(from);
  return false;
}

bool RegCompiler::inlineAssign(const Assignment* a, InlineScope& scope, bool fresh) {
  const ProcCode& code = *scope.code;
  int target;
  unsigned char tt;
  const int slot = MemberName(a->target()) ? -1 : static_cast<const Sid*>(a->target())->slot;
  if (slot >= 0) {
    target = scope.regs[(size_t)slot];
    tt = code.slot(slot).type;
  } else if (fresh || !scopeMember(a->target(), target, tt)) {
    return false;
  }
  const size_t at = code_.code_.size();
  const int temps = next_;
  int r;
  unsigned char t;
  if (!expr(a->value(), r, t) || !roundFor(r, t, tt)) return false;
  const unsigned char op = tt == kTypeDouble && !IsFloating(t)  ? OP_CVD
                           : tt == kTypeShort && t == kTypeLong ? OP_MOVS
                                                                : OP_MOV;
  if (fresh) {
    // A branch's value, selected after the If: a new register, or the value's own (nothing
    // in an If writes a register that holds a value from before its assignment).
    if (op == OP_MOV) {
      scope.regs[(size_t)slot] = (signed char)r;
      return true;
    }
    if ((target = newReg()) < 0) return false;
  }
  // A value computed into a temporary of its own is computed into the target (the
  // instruction writes nothing when it fails). Not a constant's load: the statement's
  // constants are pooled, and a load that nothing in the statement reads goes.
  std::vector<RegCode::Instr>& out = code_.code_;
  if (op == OP_MOV && r >= temps && out.size() > at && out.back().d == r && WritesD(out.back().op) &&
      out.back().op != OP_K)
    out.back().d = (unsigned char)target;
  else
    emit(op, target, r, 0);
  if (fresh) scope.regs[(size_t)slot] = (signed char)target;
  return true;
}

bool RegCompiler::inlineIf(ExecNode* n, InlineScope& scope) {
  std::vector<std::pair<ExprNode*, BlockRep*>> parts;
  BlockRep* otherwise;
  if (!IfParts(n, parts, otherwise)) return false;
  const size_t from = code_.code_.size();
  const std::vector<signed char> before = scope.regs;
  // Each branch from the registers before the If, its assignments into new registers; its
  // condition's register and truth's kind, and the registers it leaves.
  struct Branch {
    int cond;
    bool floating;
    std::vector<signed char> regs;
  };
  std::vector<Branch> branches;
  parts.emplace_back(nullptr, otherwise);
  for (const std::pair<ExprNode*, BlockRep*>& part : parts) {
    scope.regs = before;
    Branch b{-1, false, {}};
    unsigned char tc;
    if (part.first && !expr(part.first, b.cond, tc)) return false;
    b.floating = part.first && IsFloating(tc);
    for (size_t i = 0; part.second && i < part.second->nodeCount(); ++i)
      if (!inlineAssign(static_cast<const Assignment*>(part.second->node(i)), scope, true)) return false;
    b.regs = scope.regs;
    branches.push_back(std::move(b));
  }
  for (size_t i = from; i < code_.code_.size(); ++i)
    if (!Predictable(code_.code_[i].op)) return false;
  // Each slot a branch assigned: the value of the first branch whose condition holds (the
  // Else's, or the value before the If), selected from the last branch up into a new
  // register, which the slot's becomes.
  scope.regs = before;
  for (size_t s = 0; s < before.size(); ++s) {
    bool assigned = false;
    for (const Branch& b : branches) assigned = assigned || b.regs[s] != before[s];
    if (!assigned) continue;
    int value = branches.back().regs[s];
    for (size_t k = branches.size() - 1; k-- > 0;) {
      const int d = newReg();
      if (d < 0) return false;
      RegCode::Instr in = MakeInstr(OP_SEL, d, branches[k].regs[s], value, branches[k].cond);
      in.w = branches[k].floating ? 1 : 0;
      code_.code_.push_back(in);
      value = d;
    }
    scope.regs[s] = (signed char)value;
  }
  return true;
}

void RegCompiler::writeInPlace(std::vector<Copy>& copies, InlineScope& scope, size_t bodyFrom, int bodyRegs) {
  std::vector<RegCode::Instr>& code = code_.code_;
  const size_t end = code.size();
  std::vector<char> dropped(end, 0);
  for (Copy& c : copies) {
    // The home may be no other register of the body's: a parameter given the variable's
    // value reads it as it was when the call began.
    bool shared = false;
    for (signed char r : scope.regs) shared = shared || r == c.home;
    for (const std::pair<ExprNode*, int>& m : scope.members) shared = shared || m.second == c.home;
    size_t w = bodyFrom;
    while (w < end && !(WritesD(code[w].op) && code[w].d == c.reg)) ++w;
    bool quiet = !shared && w < end;
    for (size_t i = w + 1; quiet && i < end; ++i) quiet = Quiet(code[i].op);
    if (!quiet) continue;
    for (size_t i = c.mov + 1; i < end; ++i) {
      RegCode::Instr& in = code[i];
      if (ReadsA(in.op) && in.a == c.reg) in.a = (unsigned char)c.home;
      if (ReadsB(in.op) && in.b == c.reg) in.b = (unsigned char)c.home;
      if (ReadsSlotReg(in.op) && in.slot == c.reg) in.slot = c.home;
      if (WritesD(in.op) && in.d == c.reg) in.d = (unsigned char)c.home;
    }
    dropped[c.mov] = 1;
    c.done = true;
    for (signed char& r : scope.regs)
      if (r == c.reg) r = (signed char)c.home;
    for (std::pair<ExprNode*, int>& m : scope.members)
      if (m.second == c.reg) m.second = c.home;
    // "home = temporary": the temporary's instruction writes the home.
    const RegCode::Instr mv = code[w];
    if (mv.op != OP_MOV || w == bodyFrom || mv.a < bodyRegs || mv.a >= next_ || code[w - 1].d != mv.a ||
        !WritesD(code[w - 1].op) || code[w - 1].op == OP_K)
      continue;
    bool read = false;
    for (size_t i = bodyFrom; i < end; ++i) read = read || (i != w && ReadsReg(code[i], mv.a));
    if (read) continue;
    code[w - 1].d = (unsigned char)c.home;
    dropped[w] = 1;
  }
  size_t to = 0;
  for (size_t i = 0; i < end; ++i)
    if (!dropped[i]) code[to++] = code[i];
  code.resize(to);
}

bool RegCompiler::scopeMember(ExprNode* e, int& reg, unsigned char& type) {
  for (const std::pair<ExprNode*, int>& m : scope_->members)
    if (m.first == e) {
      MemberRef ref;
      if (!RegCode::memberTarget(frame_, e, ref)) return false;
      reg = m.second;
      type = ref.type;
      return true;
    }
  return false;
}

bool RegCompiler::parameter(Sid* s, int& reg, unsigned char& type) {
  const InlineScope* in = scope_;
  if (!in->regs.empty()) {
    // A body of numbers: the slot's register.
    if (s->slot < 0 || (size_t)s->slot >= in->regs.size() || in->regs[(size_t)s->slot] < 0) return false;
    reg = in->regs[(size_t)s->slot];
    type = in->type(s->slot);
    return true;
  }
  const unsigned char pt = in->type(s->slot);
  if (!IsRegType(pt)) return false;
  const size_t from = code_.code_.size();
  InScope out(scope_, in->outer);
  int r;
  unsigned char t;
  if (!expr(in->arg(s->slot), r, t) || CallsFrom(code_.code_, from)) return false;
  if (!Widens(t, pt)) return false;  // a conversion with a check: the call's
  type = pt;
  reg = r;
  if (pt != kTypeDouble || IsFloating(t)) return true;
  reg = newReg();
  return reg >= 0 && emit(OP_CVD, reg, r, 0);
}

bool RegCompiler::inlinedValue(ExprNode* e, int& reg, unsigned char& type) {
  Cid* c;
  int target;
  InterObjRep* on;
  InterFuncField* f = dynamic_cast<InterFuncField*>(inlineCallee(e, c, target, on));
  if (!f || !IsRegType(FieldCellType(f->resultField()))) return false;
  const ProcCode& code = *f->procCode();
  if (!NumberSlot(code, code.resultSlot()) || !inlineNumbers(f, c, target, on, &reg)) return false;
  type = code.slot(code.resultSlot()).type;
  return true;
}

bool RegCompiler::inlineNumbers(InterProcField* fn, Cid* c, int target, InterObjRep* on, int* result) {
  const ProcCode& code = *fn->procCode();
  const BlockRep* block = code.outer();
  const int n = fn->parmCount();
  if (block->nodeCount() == 0 || block->nodeCount() > kMaxBodyStatements) return false;
  BodySlots slots;
  for (size_t i = 0; i < block->nodeCount(); ++i)
    if (!ScanStatement(code, block->node(i), slots, result != nullptr)) return false;
  // The members named are the caller's own object's, which the call must be made on (the
  // guard checks it).
  if (!slots.members.empty() && on != frame_.me) return false;
  const size_t from = code_.code_.size(), members = code_.members_.size();
  const auto fail = [&] {
    code_.code_.resize(from);
    code_.members_.resize(members);
    return false;
  };
  InlineScope* scope = enterInline(fn, c, nullptr, target, on);
  scope->regs.assign((size_t)std::min(code.slotCount(), (int)kMaxBodySlots), -1);
  // The arguments, in their order, into the parameters' registers. A parameter the body
  // writes gets a register of its own: a copy of a variable given by reference is written
  // back after the body (the variable itself would be changed before a failure that runs
  // the statement again as a tree).
  int heldOf[kMaxParameters];  // a local given by reference and written: its register
  std::vector<Copy> copies;
  ElementOut out[kMaxParameters];
  unsigned char outs = 0;
  for (int i = 0; i < n; ++i) {
    ExprNode* e = c->arg((size_t)i);
    const SlotInfo& p = code.slot(i);
    const unsigned char pt = p.type;
    heldOf[i] = -1;
    if (!e || !IsRegType(pt)) return fail();
    int inner;
    const bool variable = !p.byValue && !e->isParenthesised() &&
                          ((e->type() == EXPR_SID && (static_cast<Sid*>(e)->bind == BIND_SLOT ||
                                                      static_cast<Sid*>(e)->bind == BIND_NAME)) ||
                           (e->type() == EXPR_MID && !memberCall(e, inner)) ||
                           (e->type() == EXPR_CID && !isCall(static_cast<Cid*>(e))));
    int r;
    unsigned char t;
    // (A member given by reference is a copy the tree writes back after the call, over what
    // the body wrote to the member.)
    if (variable && !slots.members.empty() && e->type() != EXPR_CID &&
        (e->type() != EXPR_SID || static_cast<Sid*>(e)->bind != BIND_SLOT))
      return fail();
    if (variable && slots.assigned[i]) {
      // (Written back where the call is in an expression, a variable would be read before
      // the write by what precedes the call there: a held local is read by the instruction
      // that uses it.)
      if (result) return fail();
      if (e->type() == EXPR_CID) {
        // An element: a copy (as the tree makes), written back to the element its index
        // names (the body cannot change that index: it is given no local that the index
        // reads, see below).
        if (!elementOut(static_cast<Cid*>(e), pt, out[i])) return fail();
        outs |= (unsigned char)(1u << i);
        scope->regs[(size_t)i] = (signed char)out[i].value;
        continue;
      }
      // A held local of the parameter's type that no other argument reads: the body's
      // writes to its copy are the only ones it sees, as they would be through the alias.
      Sid* v = static_cast<Sid*>(e);
      const int h = v->bind == BIND_SLOT && v->slot >= 0 && v->slot < frame_.code->slotCount() &&
                            frame_.code->slot(v->slot).type == pt
                        ? held(v->slot)
                        : -1;
      if (h < 0) return fail();
      for (int k = 0; k < n; ++k)
        if (k != i && Reads(c->arg((size_t)k), v->slot)) return fail();
      heldOf[i] = h;
      r = h;
      t = pt;
    } else {
      if (!expr(e, r, t)) return fail();
      // A variable of another type given by reference is the tree's copy, written back
      // after the call: the same value when the copy only widens it.
      if (!(variable ? Widens(t, pt) : convertTo(r, t, pt))) return fail();
    }
    const bool toDouble = IsFloating(pt) && !IsFloating(t);
    if (toDouble || slots.assigned[i]) {
      const int d = newReg();
      if (d < 0) return fail();
      if (heldOf[i] >= 0) copies.push_back(Copy{d, r, code_.code_.size()});
      emit(toDouble ? OP_CVD : OP_MOV, d, r, 0);
      r = d;
    }
    scope->regs[(size_t)i] = (signed char)r;
  }
  // The locals: a register each, 0 where the body reads one before it writes it (a
  // Function's result too, 0 when the body never assigns it). A Static's register is read
  // from its cell, and written back to it after the body (statics).
  if (result) {
    const int s = code.resultSlot();
    slots.zero[s] = slots.zero[s] || !slots.assigned[s];
    slots.named[s] = true;
  }
  std::vector<int> statics;
  for (int s = n; s < (int)scope->regs.size(); ++s) {
    if (!slots.named[s]) continue;
    const int d = newReg();
    if (d < 0) return fail();
    scope->regs[(size_t)s] = (signed char)d;
    const SlotInfo& info = code.slot(s);
    if (info.statik < 0) {
      if (slots.zero[s]) emit(OP_K, d, 0, 0);
      continue;
    }
    // (The caller's own Statics may be held in its registers; and a Function's write is
    // where its call is, which its caller must allow: see allowStaticWrites.)
    if (fn->procCode() == frame_.code || (result && slots.assigned[s] && !staticWrites_)) return fail();
    RegCode::Instr in = MakeInstr(OP_LDST, d, 0, info.type, 0);
    in.k.p = fn->procCode()->staticCell(info.statik);
    code_.code_.push_back(in);
    if (slots.assigned[s]) statics.push_back(s);
  }
  // The Statics the body wrote, after everything else (an OP_STST never fails).
  const auto storeStatics = [&] {
    for (int s : statics) {
      RegCode::Instr in = MakeInstr(OP_STST, 0, scope->regs[(size_t)s], code.slot(s).type, 0);
      in.k.p = fn->procCode()->staticCell(code.slot(s).statik);
      code_.code_.push_back(in);
    }
  };
  // The members: each read once into a register (of its own when the body writes it: it is
  // written back after the body). Nothing before the body can change them (no calls).
  struct Member {
    MemberRef m;
    InterObjRep* obj;
    Field* f;
    int reg, from;  // the body's register, the one read (a held member's, or an OP_LDM's)
    bool written;
    bool cell;  // not held: read by OP_LDM, written back by OP_STM
  };
  std::vector<Member> held;
  for (const BodySlots::Member& b : slots.members) {
    MemberRef m;
    InterObjRep* obj;
    Field* f;
    if (!RegCode::memberTarget(frame_, b.node, m, &obj, &f)) return fail();
    size_t k = 0;
    while (k < held.size() && !(held[k].obj == obj && held[k].f == f)) ++k;
    if (k == held.size()) held.push_back(Member{m, obj, f, -1, -1, false, false});
    held[k].written = held[k].written || b.target;
    scope->members.emplace_back(b.node, (int)k);
  }
  int stores = 0;  // members written back by OP_STM (which may fail: one, the last)
  for (Member& h : held) {
    unsigned char t;
    if (!member(h.m, h.obj, h.f, h.from, t)) return fail();
    h.cell = heldMember(h.m, h.obj, h.f) < 0;
    h.reg = h.from;
    if (!h.written) continue;
    if ((h.reg = newReg()) < 0 || (h.cell && ++stores > 1)) return fail();
    if (!h.cell) copies.push_back(Copy{h.reg, h.from, code_.code_.size()});
    emit(OP_MOV, h.reg, h.from, 0);
  }
  for (std::pair<ExprNode*, int>& m : scope->members) m.second = held[(size_t)m.second].reg;
  const size_t bodyFrom = code_.code_.size();
  const int bodyRegs = next_;
  {
    InScope in(scope_, scope);
    for (size_t i = 0; i < block->nodeCount(); ++i) {
      ExecNode* node = block->node(i);
      if (!(dynamic_cast<const Assignment*>(node)
                ? inlineAssign(static_cast<const Assignment*>(node), *scope, false)
                : inlineIf(node, *scope)))
        return fail();
    }
  }
  if (CallsFrom(code_.code_, from)) return fail();  // (made again by the tree on a failure)
  if (!stores) writeInPlace(copies, *scope, bodyFrom, bodyRegs);
  for (Member& h : held)
    for (const Copy& c : copies)
      if (c.done && h.reg == c.reg) h.reg = c.home;
  if (result) {
    storeStatics();
    *result = scope->regs[(size_t)code.resultSlot()];
    return true;
  }
  // The copies written back in the order of the arguments, as the tree writes them back,
  // and the members the body wrote: nothing after this fails but a member's store, last.
  for (int i = 0; i < n; ++i) {
    if (outs >> i & 1)
      emit(StoreElementOp(code.slot(i).type), 0, out[i].index, scope->regs[(size_t)i], out[i].cache);
    else if (heldOf[i] >= 0 && heldOf[i] != scope->regs[(size_t)i])
      emit(OP_MOV, heldOf[i], scope->regs[(size_t)i], 0);
  }
  for (const Member& h : held)
    if (h.written && !h.cell && h.from != h.reg) emit(OP_MOV, h.from, h.reg, 0);
  for (const Member& h : held) {
    if (!h.written || !h.cell) continue;
    code_.members_.push_back(h.m);
    emit(OP_STM, 0, h.reg, h.m.type, (int32_t)code_.members_.size() - 1);
  }
  storeStatics();                              // (after the member's store, which may fail)
  if (!held.empty()) code_.code_[from].w = 1;  // (the guard's: the object called is the caller's)
  return true;
}

// --- running -----------------------------------------------------------------------------

bool InlineRebind(const RegCode::Instr* p, InterObjRep* me) {
  RegCode::Instr& in = const_cast<RegCode::Instr&>(p[0]);
  InterProcField* fn = InstrPtr<InterProcField>(in);
  Sid& s = *static_cast<Sid*>(InstrPtr<Cid>(p[1])->head());
  // Another field (or one made where the old one was: its link stamp is another).
  if (CachedField(s, me) != fn) return false;
  const ProcCode* code = fn->procCode();
  if (!code || code->linkStamp() != (uint32_t)p[1].slot || code->debugArmed()) return false;
  in.slot = (int32_t)g_generation;
  SetInstrPtr(const_cast<RegCode::Instr&>(p[2]), me);
  return true;
}
