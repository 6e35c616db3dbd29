// String Functions compiled in place of their calls in typed loop code.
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
#include "regcode_call.h"

#include "store/block.h"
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

// An argument that may be read more than once: evaluating it again computes nothing.
bool Plain(const ExprNode* e) {
  return e->type() == EXPR_SID || e->type() == EXPR_LONG || e->type() == EXPR_DOUBLE ||
         e->type() == EXPR_STRING;
}

}  // namespace

InterProcField* RegCompiler::inlineCallee(ExprNode* e, Cid*& c, int& target, InterObjRep*& on,
                                          const Assignment*& body) {
  // Loop code only, as any call (the guard fails to the unit's tree).
  if (code_.units_.empty() || !frame_.me || !frame_.code || scope_) return nullptr;
  target = -1;
  c = e->type() == EXPR_CID ? static_cast<Cid*>(e) : memberCall(e, target);
  if (!c || !isCall(c)) return nullptr;
  InterProcField* fn = calledProcedure(c, target, on);
  if (!fn || (int)c->argCount() != fn->parmCount() || fn->parmCount() > kMaxParameters) return nullptr;
  const ProcCode* code = fn->linkedCode();
  if (!code || code->debugArmed() || code->peer()) return nullptr;
  // The body: one assignment to a local of its own ("Name = ...", "param = ..."), nothing else.
  const BlockRep* block = code->outer();
  if (!block || block->nodeCount() != 1) return nullptr;
  body = dynamic_cast<const Assignment*>(block->node(0));
  if (!body || body->kind() > ASSIGN_LET || body->target()->type() != EXPR_SID ||
      static_cast<const Sid*>(body->target())->bind != BIND_SLOT)
    return nullptr;
  return fn;
}

const InlineScope* RegCompiler::enterInline(InterProcField* fn, Cid* c, ExprNode* value, int target,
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
  const Assignment* body;
  InterProcField* fn = inlineCallee(e, c, target, on, body);
  InterFuncField* f = dynamic_cast<InterFuncField*>(fn);
  if (!f || FieldCellType(f->resultField()) != kTypeString) return nullptr;
  const ProcCode& code = *fn->procCode();
  if (static_cast<const Sid*>(body->target())->slot != code.resultSlot()) return nullptr;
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
  const Assignment* body;
  InterProcField* fn = inlineCallee(e, c, target, on, body);
  if (!fn || dynamic_cast<InterFuncField*>(fn)) return false;
  // The parameter assigned: a String one given a String local by reference (whose
  // variable it is; "(s)" would be a copy).
  const ProcCode& code = *fn->procCode();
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

bool RegCompiler::parameter(Sid* s, int& reg, unsigned char& type) {
  const InlineScope* in = scope_;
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
