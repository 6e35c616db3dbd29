// Direct calls of Basic Functions from typed loop code: the compiler's part, the run and
// the replay of a unit's calls (see regcode_call.h).
#include "regcode_call.h"

#include <cstring>
#include <new>

#include "regcode_string.h"
#include "regcompiler.h"
#include "store/block.h"
#include "store/interobj.h"
#include "store/procfield.h"

CallReplay* g_callReplay = nullptr;
HeldRegs* g_heldRegs = nullptr;

void FlushHeldRegsNow() {
  // Each record is written back once: the list is empty afterwards, and the callers see
  // their records marked when their calls come back.
  for (HeldRegs* h = g_heldRegs; h; h = h->prev) {
    h->code->writeBack(*h->frame, h->r, h->aliases);
    h->r = nullptr;
  }
  g_heldRegs = nullptr;
}

namespace {

enum { kMaxCallArgs = RegCode::kMaxCallArgs };

// The Function or Sub a name's cached member is (null: anything else).
InterProcField* CachedProcedure(Field* f, const Sid& s) {
  if (!f || s.memberKind != MEMBER_PROC) return nullptr;
  return dynamic_cast<InterProcField*>(f);
}

// A Function's result type; 0 for a Sub.
unsigned char ResultType(InterProcField* fn) {
  InterFuncField* f = dynamic_cast<InterFuncField*>(fn);
  return f ? FieldCellType(f->resultField()) : (unsigned char)0;
}

// Whether fn takes the call as it was compiled (args: the argument data instructions; pure:
// the call is made only to a pure callee).
bool Fits(InterProcField* fn, const RegCode::Instr* args, int n, unsigned char resultType, bool pure) {
  if (!fn->procCode() || fn->parmCount() != n || ResultType(fn) != resultType) return false;
  for (int i = 0; i < n; ++i) {
    Field* param = fn->argument(i);
    const RegCode::Instr& a = args[i];
    if (FieldCellType(param) != (unsigned char)a.k.l) return false;
    const bool byRef = !FieldByValue(param);
    // (A copy given by reference, or written back, only to a by-reference parameter.)
    const bool copy = a.d == CARG_VARIABLE && (a.w & (CARG_OUT | CARG_COPY));
    if (byRef ? a.d == CARG_VARIABLE && !pure && !copy : a.d == CARG_ALIAS || copy) return false;
  }
  return true;
}

}  // namespace

// --- compiling ---------------------------------------------------------------------------

bool RegCompiler::isCall(const Cid* c) const {
  if (c->meFirst() || c->isDotted() || !c->head() || c->head()->type() != EXPR_SID) return false;
  const Sid* s = static_cast<const Sid*>(c->head());
  return s->bind == BIND_NAME && !s->isDotted();
}

InterProcField* RegCompiler::calledProcedure(Cid* c, int target, InterObjRep*& on) {
  on = frame_.me;
  if (target >= 0) {
    // The object the variable holds now. Nothing (as a local set in the body is while the
    // body is compiled, at its start): the tree makes the call and raises any error.
    const ValueCell* held = frame_.vars[target];
    on = held->type == kTypeObject ? held->obj.rep : nullptr;
    if (!on || on->isDestroyed()) return on = nullptr, nullptr;
  }
  Sid& s = *static_cast<Sid*>(c->head());
  return CachedProcedure(CachedField(s, on), s);
}

Cid* RegCompiler::memberCall(ExprNode* e, int& target) const {
  target = -1;
  if (e->type() != EXPR_MID || e->isDotted()) return nullptr;
  const Mid* m = static_cast<const Mid*>(e);
  ExprNode* o = m->object();
  if (m->member()->type() != EXPR_CID || o->isDotted()) return nullptr;
  if (o->type() == EXPR_SID) {
    // An object variable of the procedure (not a Static: the calls could set it). Its slot
    // travels in 7 bits of the call's data.
    const Sid* v = static_cast<const Sid*>(o);
    if (v->bind != BIND_SLOT || !frame_.code || v->slot < 0 || v->slot >= frame_.code->slotCount() ||
        v->slot >= 126)
      return nullptr;
    const SlotInfo& slot = frame_.code->slot(v->slot);
    if (slot.type != kTypeObject || slot.statik >= 0) return nullptr;
    target = v->slot;
  } else if (o->type() != EXPR_ME) {
    return nullptr;
  }
  Cid* c = static_cast<Cid*>(m->member());
  return isCall(c) ? c : nullptr;
}

bool RegCompiler::call(Cid* c, int& reg, unsigned char& type, bool statement, int target) {
  // Only loop code has units to hand a call back to (expression code is evaluated again as
  // a tree, which would call a second time).
  if (code_.units_.empty() || !frame_.me || !frame_.code || !isCall(c)) return false;
  InterObjRep* on;
  InterProcField* fn = calledProcedure(c, target, on);
  if (!on) return ++lateTargets_, false;
  if (!fn || !fn->procCode()) return false;
  // A Sub only as a statement (no result: type 0); a String result only where asked for
  // (not for the calls in this one's arguments).
  const unsigned char rt = ResultType(fn);
  const bool stringResult = stringResult_, pureCall = pureCall_;
  stringResult_ = false;
  pureCall_ = false;
  CallTexts callTexts(*this);  // (its CARG_TEXT arguments' call texts)
  const int n = (int)c->argCount();
  if (!(IsRegType(rt) || (rt == kTypeString && stringResult) ||
        (statement && rt == 0 && !dynamic_cast<InterFuncField*>(fn))) ||
      n != fn->parmCount() || n > kMaxCallArgs)
    return false;
  RegCode::Instr args[kMaxCallArgs];
  // The locals given by reference as copies (bit i: argument i). (One given by reference
  // besides is read before the call: readAliases keeps the callee from writing it.)
  unsigned char copies = 0;
  // The elements given by reference that this code writes back after the call (bit i), and
  // where the code of each begins and ends.
  unsigned char outs = 0;
  ElementOut out[kMaxCallArgs];
  size_t outFrom[kMaxCallArgs], outTo[kMaxCallArgs];
  // The call runs only when the callee is pure (changes nothing: see regcode_call.h), or
  // never writes the parameters given the locals of readAliases (read before it).
  bool needsPure = pureCall;
  unsigned char readAliases = 0;
  // The texts of CARG_TEXT arguments are read when the call is made, after the code of the
  // arguments that follow them and of their own integer arguments: no call there may be
  // given a String variable by reference, nor any call made at all when a text reads a
  // by-reference argument (as InText rules for a string instruction).
  const bool nested = inText_ > 0;  // this call is in the integer arguments of texts
  size_t textsFrom = code_.code_.size();
  bool texts = false, textRefs = false;
  struct Depth {
    int& n;
    int by = 0;
    ~Depth() { n -= by; }
  } depth{inText_};
  for (int i = 0; i < n; ++i) {
    Field* param = fn->argument(i);
    const unsigned char pt = FieldCellType(param);
    const bool byRef = !FieldByValue(param);
    ExprNode* e = c->arg((size_t)i);
    if (pt == kTypeString) {
      const size_t at = code_.code_.size();
      const bool refs = refText_;
      refText_ = false;
      ++inText_;
      bool pureOnly = false;
      const bool given = stringArgument(e, byRef, nested, args[i], pureOnly);
      needsPure = needsPure || pureOnly;
      --inText_;
      const bool readsRef = refText_;
      refText_ = refs;
      if (!given) return false;
      if (args[i].d == CARG_TEXT) {
        textRefs = textRefs || readsRef;
        if (!texts) {
          texts = true;
          textsFrom = at;
          ++inText_;  // for the arguments after it
          depth.by = 1;
        }
      }
      continue;
    }
    if (!IsRegType(pt)) return false;
    unsigned char mode = CARG_RVALUE;
    int inner;  // (a call's own object)
    if (!e->isParenthesised()) {
      if (e->type() == EXPR_SID) {
        Sid* v = static_cast<Sid*>(e);
        if (v->bind == BIND_SLOT) {
          if (v->slot < 0 || v->slot >= frame_.code->slotCount()) return false;
          const unsigned char vt = frame_.code->slot(v->slot).type;
          if (byRef && vt != pt) {
            // Another type is a copy written back after the call. When the copy widens the
            // value of a local only this call can reach (not a Static, nor another frame's
            // variable) and the callee never writes the parameter (checked when the call is
            // made), writing it back changes nothing: the value is given.
            if (!IsRegType(vt) || !Widens(vt, pt) || frame_.code->slot(v->slot).statik >= 0 ||
                ByRefArgument(frame_, v->slot))
              return false;
            copies |= (unsigned char)(1u << i);
            mode = CARG_VARIABLE;
          } else if (byRef) {
            // The variable itself.
            args[i] = MakeInstr(OP_CARG, CARG_ALIAS, 0, pt, v->slot, pt);
            const int hr = held(v->slot);
            if (hr >= 0) {
              args[i].a = (unsigned char)hr;
              args[i].w = 1;
            }
            continue;
          } else {
            mode = CARG_VARIABLE;
          }
        } else if (v->bind == BIND_NAME) {
          mode = CARG_VARIABLE;
        }
      } else if ((e->type() == EXPR_MID && !memberCall(e, inner)) ||
                 (e->type() == EXPR_CID && !isCall(static_cast<Cid*>(e)))) {
        mode = CARG_VARIABLE;
      }
    }
    // A member or element given by reference is written back after the call: the same
    // value unless the callee changes something.
    if (byRef && mode == CARG_VARIABLE && e->type() == EXPR_CID) {
      // An element: its copy is the callee's, written back after the call (as the tree
      // writes it back).
      outFrom[i] = code_.code_.size();
      if (elementOut(static_cast<Cid*>(e), pt, out[i])) {
        outTo[i] = code_.code_.size();
        outs |= (unsigned char)(1u << i);
        args[i] = MakeInstr(OP_CARG, CARG_VARIABLE, out[i].value, pt, -1, pt);
        args[i].w = CARG_OUT;
        continue;
      }
    }
    const bool copied = (copies >> i) & 1;
    if (byRef && mode == CARG_VARIABLE && !copied) needsPure = true;
    int r;
    unsigned char t;
    if (!expr(e, r, t)) return false;
    // A value is converted to the parameter's type as the tree converts it (a member or
    // element given by reference is the tree's to copy and write back when of another type).
    if (!(byRef && mode == CARG_VARIABLE && !copied ? Widens(t, pt) : convertTo(r, t, pt))) return false;
    args[i] = MakeInstr(OP_CARG, mode, r, t, -1, pt);
    if (copied) args[i].w = CARG_COPY;
  }
  // An element's index must not read a local the call may write (given by reference).
  for (int i = 0; i < n; ++i)
    for (int k = 0; (outs >> i & 1) && k < n; ++k)
      if (args[k].d == CARG_ALIAS && args[k].slot < 64 && (out[i].reads >> args[k].slot & 1)) return false;
  if (textRefs && CallsFrom(code_.code_, textsFrom)) return false;
  // What the unit reads before this call must read the same when the unit is run again as
  // a tree after it: no members, elements or Statics (a call may change them), and none of
  // the locals this call passes by reference.
  std::vector<RegCode::Instr>& code = code_.code_;
  size_t from = code.size();
  while (from > 0 && code[from - 1].op != OP_STMT && code[from - 1].op != OP_UNIT) --from;
  int calls = 0;
  for (size_t i = from; i < code.size(); ++i) {
    // (An element written back is read again by the tree after the call: its copy is what
    // the call left there.)
    bool copy = false;
    for (int k = 0; k < n; ++k) copy = copy || ((outs >> k & 1) && i >= outFrom[k] && i < outTo[k]);
    if (copy) continue;
    const RegCode::Instr& in = code[i];
    switch (in.op) {
      case OP_CALL:
        ++calls;
        i += (size_t)in.a + 1;
        break;
      case OP_SMOVEC:  // a call text waits: nothing but a pure callee may run before its reader
      case OP_LDM:
      case OP_LDA:
      case OP_LDAS:
      case OP_LDAL:
      case OP_LDAD:
      case OP_LDAF:
      case OP_BOUND:
        needsPure = true;
        break;
      case OP_STXT:
        // A String variable given by reference and read as a text: the callee's writes to
        // its parameter are not followed (String parameters are never held), so the general
        // path makes the call. A by-reference argument of this procedure read so is another
        // frame's variable, which a call could change as it could a Static.
        if (in.d != STXT_LOCAL) break;
        for (int k = 0; k < n; ++k)
          if (args[k].d == CARG_ALIAS && args[k].b == kTypeString && args[k].slot == in.slot) return false;
        if (ByRefArgument(frame_, in.slot)) needsPure = true;
        break;
      case OP_LDS:
      case OP_LDL:
      case OP_LDD:
      case OP_LDF:
        if (frame_.code->slot(in.slot).statik >= 0) needsPure = true;
        for (int k = 0; k < n; ++k)
          if (args[k].d == CARG_ALIAS && args[k].slot == in.slot) readAliases |= (unsigned char)(1u << k);
        break;
      default:
        break;
    }
  }
  // Held locals are read without an instruction: the same rules from the reads recorded
  // for this unit (a held local read before the call would otherwise give the value the
  // call left, not the one the tree reads).
  for (const HeldRead& hr : heldReads_) {
    if (hr.units != code_.units_.size()) continue;
    if (hr.slot < 0 || frame_.code->slot(hr.slot).statik >= 0) needsPure = true;  // a call may change it
    for (int k = 0; k < n; ++k)
      if (args[k].d == CARG_ALIAS && args[k].slot == hr.slot) readAliases |= (unsigned char)(1u << k);
  }
  if (calls + 1 >= CallReplay::kMaxCalls) return false;
  reg = newReg();
  if (reg < 0) return false;
  // (Bound to an armed procedure, the call is checked again at every run: RegCallRebind
  // refuses it until the debugger lets it go.)
  const uint32_t checked = fn->procCode()->debugArmed() ? g_generation - 1 : g_generation;
  RegCode::Instr head = MakeInstr(OP_CALL, reg, n, rt, (int32_t)checked);
  head.w = outs ? CALL_WRITES_BACK : 0;
  SetInstrPtr(head, fn);
  code.push_back(head);
  unsigned char aliases = 0, inCells = 0;
  for (int i = 0; i < n; ++i) {
    if (args[i].d == CARG_ALIAS) aliases |= (unsigned char)(1u << i);
    // (A String variable's cell is read for its text too: of its type, checked.)
    if ((args[i].d == CARG_ALIAS || (args[i].b == kTypeString && args[i].d != CARG_TEXT)) &&
        args[i].slot >= 0 && !args[i].w)
      inCells |= (unsigned char)(1u << i);
  }
  RegCode::Instr site = MakeInstr(OP_CSITE, 0, inCells, aliases, -1);
  site.w = (unsigned char)((needsPure ? 1 : 0) | (target + 1) << 1);
  site.d = readAliases | copies;
  SetInstrPtr(site, c);
  bool quick = !outs && !inCells && !needsPure && target < 0;
  for (int i = 0; i < n; ++i) {
    const unsigned char pt = (unsigned char)args[i].k.l;
    quick = quick && pt != kTypeString && args[i].d != CARG_TEXT &&
            !(pt == kTypeDouble && !IsFloating(args[i].b));
  }
  if (quick) code[code.size() - 1].w |= CALL_QUICK;
  code.push_back(site);
  for (int i = 0; i < n; ++i) code.push_back(args[i]);
  // The elements' copies written back, in the order of the arguments (as the tree does).
  for (int i = 0; i < n; ++i)
    if (outs >> i & 1)
      emit(StoreElementOp((unsigned char)args[i].k.l), 0, out[i].index, out[i].value, out[i].cache);
  callTexts.release();
  type = rt;
  return true;
}

namespace {

// Whether index e reads only literals and integer locals of the procedure that no call
// reaches but through its arguments (not Statics, not another frame's variables), with + - *
// and negation; reads gets their slots.
bool PlainIndex(const StackFrame& frame, const ExprNode* e, uint64_t& reads) {
  switch (e->type()) {
    case EXPR_LONG:
      return true;
    case EXPR_SID: {
      const Sid* s = static_cast<const Sid*>(e);
      if (s->bind != BIND_SLOT || s->slot < 0 || s->slot >= frame.code->slotCount() || s->slot >= 64)
        return false;
      const SlotInfo& slot = frame.code->slot(s->slot);
      if ((slot.type != kTypeLong && slot.type != kTypeShort) || slot.statik >= 0 ||
          ByRefArgument(frame, s->slot))
        return false;
      reads |= (uint64_t)1 << s->slot;
      return true;
    }
    case EXPR_BINARY: {
      const BinaryOp* b = static_cast<const BinaryOp*>(e);
      return (b->op() == BinaryOp::ADD || b->op() == BinaryOp::SUB || b->op() == BinaryOp::MUL) &&
             PlainIndex(frame, b->left(), reads) && PlainIndex(frame, b->right(), reads);
    }
    case EXPR_UNARY:
      return PlainIndex(frame, static_cast<const UnaryOp*>(e)->operand(), reads);
    default:
      return false;
  }
}

}  // namespace

bool RegCompiler::elementOut(Cid* c, unsigned char pt, ElementOut& out) {
  Sid* s;
  unsigned char t;
  if (!arrayLocal(c, s, t) || (t & 0x1F) != pt || frame_.code->slot(s->slot).statik >= 0 ||
      ByRefArgument(frame_, s->slot))
    return false;
  out.reads = 0;
  for (size_t k = 0; k < c->argCount(); ++k)
    if (!PlainIndex(frame_, c->arg(k), out.reads)) return false;
  const size_t from = code_.code_.size();
  unsigned char et;
  if (!elementTarget(c, out.cache, out.index, et) || (out.value = newReg()) < 0) {
    code_.code_.resize(from);
    return false;
  }
  return emit(LoadElementOp(et), out.value, out.index, 0, out.cache);
}

bool RegCompiler::stringArgument(ExprNode* e, bool byRef, bool nested, RegCode::Instr& arg, bool& pureOnly) {
  if (e->type() == EXPR_STRING) {
    // The literal's text from a constant register (never written: read by no other
    // instruction).
    const int k = highRegs(1);
    if (k < 0) return false;
    RegCode::PoolEntry c{(unsigned char)k, Reg{}};
    c.k.p = static_cast<StringConstant*>(e)->rep();
    code_.pool_.push_back(c);
    arg = MakeInstr(OP_CARG, CARG_RVALUE, k, kTypeString, -1, kTypeString);
    return true;
  }
  const Sid* v = e->type() == EXPR_SID ? static_cast<const Sid*>(e) : nullptr;
  if (!v || v->bind != BIND_SLOT || v->slot < 0 || v->slot >= frame_.code->slotCount() ||
      frame_.code->slot(v->slot).type != kTypeString)
    return textArgument(e, byRef, arg, pureOnly);
  // "(s)" given by reference is a copy, as a value is.
  const unsigned char mode = !byRef ? CARG_VARIABLE : e->isParenthesised() ? CARG_RVALUE : CARG_ALIAS;
  if (mode == CARG_ALIAS && nested) return false;
  arg = MakeInstr(OP_CARG, mode, 0, kTypeString, v->slot, kTypeString);
  return true;
}

// --- running -----------------------------------------------------------------------------

namespace {

// A result cell keeps the declared type; anything else converts as an assignment would.
void ConvertResult(const ValueCell& res, unsigned char t, Reg& out) {
  ValueCellVar c;
  c.c.copyFrom(res);
  CellConvert(c.c, t);
  CellToReg(c.c, t, out);
}

// A String result: its text's count moves to out.p (the cell, about to go, keeps "").
__attribute__((noinline)) void TakeText(ValueCell& res, Reg& out) {
  if (res.type != kTypeString) CellConvert(res, kTypeString);
  out.p = res.str;
  res.str = nullptr;
}

// The function's result cell into register out, as type t.
inline void TakeResult(ValueCell& res, unsigned char t, Reg& out) {
  if (res.type == t && t != kTypeString)
    CellToReg(res, t, out);
  else if (t == kTypeString)
    TakeText(res, out);
  else
    ConvertResult(res, t, out);
}

// A frame of plain empty cells made from the template and taken off the stack again: no
// per-cell set-up, and no clearing when every cell is a number.
struct LeanFrame {
  StackFrame& f;
  ValueCell* cells;
  int n;
  bool clear;
  ValueStack::Mark mark;
  ~LeanFrame() {
    LeaveCallFrame(f, cells, n, clear);
    ValueStack::release(mark);
  }
};

// The body, as RunProcBody runs it: the typed code straight away when it is made.
inline void RunBody(ProcCode* code, StackFrame& f) {
  RegCode* typed = code->typed();
  if (!typed || typed == RegCode::none() || !code->outer()) {
    RunProcBody(code, f);
    return;
  }
  RunAnnotated(f, [typed, &f] { typed->execFresh(f); });
  if (g_execHookFlags) FrameReturnHook(f);
}

// The caller's record when an error leaves the call: the registers are written back now
// (whoever handles the error reads the cells).
__attribute__((noinline)) void LeaveHeldOnError(HeldRegs& held) {
  if (!held.r) return;
  g_heldRegs = held.prev;
  held.code->writeBack(*held.frame, held.r, held.aliases);
}

// A callee whose frame needs more than copies of its template (arrays, statics, strings).
__attribute__((noinline)) bool CallWithScope(StackFrame& caller, StackFrame& f, ProcCode* code,
                                             const RegCode::Instr* p, Reg* r, const RegCode::Instr* texts,
                                             Reg& result) {
  const RegCode::Instr& in = p[0];
  FrameScope scope(f, *code, FrameScope::kEnterLater);
  if (!PassArguments(caller, f, scope.cells(), p + 2, in.a, r, texts)) return false;  // (the scope clears)
  scope.enter();
  RunProcBody(code, f);
  if (in.b) TakeResult(*f.vars[code->resultSlot()], in.b, result);
  return true;
}

// Makes the call at p of fn (its code) from caller: a frame made from the template (or a
// full frame scope when there is none), the arguments, the body, the result into r. false:
// an argument could not be given (PassArguments), and nothing was done.
__attribute__((always_inline)) inline bool MakeCall(StackFrame& caller, InterObjRep* me, InterProcField* fn,
                                                    ProcCode* code, const RegCode::Instr* p, Reg* r,
                                                    const RegCode::Instr* texts, Reg& result) {
  const RegCode::Instr& in = p[0];
  alignas(StackFrame) unsigned char raw[sizeof(StackFrame)];
  StackFrame& f = *reinterpret_cast<StackFrame*>(raw);
  StartCallFrame(f, me, fn, code);
  if (!in.b) f.kind = FRM_PROCEDURE;  // a Sub
  const ValueCell* tmpl = code->frameTemplate();
  if (!tmpl) {
    f.caller = nullptr;
    f.vars = nullptr;
    return CallWithScope(caller, f, code, p, r, texts, result);
  }
  if (g_frameDepth >= kMaxCallDepth || StackLow()) ThrowCallsTooDeep();
  const int ns = code->slotCount();
  const ValueStack::Mark mark = ValueStack::mark();
  ValueCell* cells =
      static_cast<ValueCell*>(ValueStack::take((size_t)ns * (sizeof(ValueCell) + sizeof(ValueCell*))));
  ValueCell** vars = CopyFrameTemplate(cells, tmpl, ns);
  PointStatics(*code, vars);
  f.vars = vars;
  if (!PassArguments(caller, f, cells, p + 2, in.a, r, texts)) {
    for (int i = 0; i < ns; ++i) cells[i].clear();
    ValueStack::release(mark);
    return false;
  }
  f.caller = g_frameTop;
  g_frameTop = &f;
  ++g_frameDepth;
  LeanFrame lean{f, cells, ns, !code->numericFrame(), mark};
  RunBody(code, f);
  if (in.b) TakeResult(*f.vars[code->resultSlot()], in.b, result);
  return true;
}

}  // namespace

CallOutcome RegCallRun(const RegCode& callerCode, StackFrame& caller, const RegCode::Instr* p, Reg* r,
                       InterProcField* fn, InterObjRep* me, Reg& result) {
  HeldRegs held{g_heldRegs, &caller, &callerCode, r, false};
  g_heldRegs = &held;
  bool made;
  try {
    made = MakeCall(caller, me, fn, fn->procCode(), p, r, callerCode.argTexts(), result);
  } catch (...) {
    LeaveHeldOnError(held);
    throw;
  }
  const CallOutcome outcome = LeaveHeld(held);
  return made ? outcome : CALL_NOT_MADE;
}

InterProcField* RegCallRebind(const RegCode::Instr* p, InterObjRep* me) {
  const RegCode::Instr& in = p[0];
  InterProcField* fn = InstrPtr<InterProcField>(in);
  Sid& s = *static_cast<Sid*>(InstrPtr<Cid>(p[1])->head());
  Field* field = CachedField(s, me);
  if (field == fn && (uint32_t)in.slot == g_generation) return fn;  // only the name's cache was stale
  // A signature changed since the call was checked: bind again when it still fits.
  // A procedure the debugger armed is called with a frame of its own (the hook sees it).
  InterProcField* now = CachedProcedure(field, s);
  if (!now || !Fits(now, p + 2, in.a, in.b, (p[1].w & 1) != 0) || now->procCode()->debugArmed())
    return nullptr;
  RegCode::Instr& w = const_cast<RegCode::Instr&>(in);
  SetInstrPtr(w, now);
  w.slot = (int32_t)g_generation;
  return now;
}

void* RegCallTakeSlow(size_t bytes) {
  try {
    return ValueStack::take(bytes);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void RegCallCopyOut(const RegCode& code, const Reg* regs, InLoopCall& call) {
  const RegCode::Instr* args = call.p + 2;
  for (int i = 0; i < call.p->a; ++i) {
    const RegCode::Instr& a = args[i];
    if (a.d != CARG_VARIABLE || a.w != CARG_OUT) continue;
    const int pr = code.paramReg_[i];
    if (pr >= 0)
      call.r[a.a] = regs[pr];
    else
      CellToReg(*call.frame().vars[i], (unsigned char)a.k.l, call.r[a.a]);
  }
}

void RegCallParamsFromCells(const RegCode& code, Reg* regs, InLoopCall& call) {
  const RegCode::Instr* args = call.p + 2;
  for (int i = 0; i < call.p->a; ++i) {
    const RegCode::Instr& a = args[i];
    const int pr = code.paramReg_[i];
    if (a.d == CARG_VARIABLE && a.w == CARG_OUT && pr >= 0)
      CellToReg(*call.frame().vars[i], (unsigned char)a.k.l, regs[pr]);
  }
}

void RegCallResult(InLoopCall& call, Reg& result) {
  if (!call.p->b) {
    result.l = 0;  // a Sub
    return;
  }
  StackFrame& f = call.frame();
  TakeResult(*f.vars[f.code->resultSlot()], call.p->b, result);
}

namespace {

// GiveTexts, made once for each callee kind (lend: a pure callee's).
template <bool lend>
__attribute__((always_inline)) inline bool GiveTextsAs(const RegCode& callee, const StackFrame& caller,
                                                       const RegCode::Instr* p, const Reg* r,
                                                       const RegCode::Instr* texts, ValueCell* cells,
                                                       ValueCell** vars, uint32_t& own) {
  const RegCode::Instr* args = p + 2;
  own = 0;  // the cells set, to let go
  for (uint32_t m = callee.textSlots_; m; m &= m - 1) {
    const int s = __builtin_ctz(m);
    const RegCode::Instr* a = s < p->a ? &args[s] : nullptr;  // (null: the result)
    const bool local = a && (a->d == CARG_ALIAS || (lend && a->d != CARG_TEXT && a->slot >= 0));
    if (!local || !lend) {
      cells[s] = callee.frameTemplate_[s];  // an empty String
      own |= 1u << s;
    }
    vars[s] = local ? caller.vars[a->slot] : &cells[s];
    if (!a || local) continue;
    if (lend && a->d != CARG_TEXT) {
      cells[s].str = ArgumentText(caller, *a, r);  // a literal, lent: the code holds it
      own &= ~(1u << s);
      continue;
    }
    if (!TakeArgumentText(caller, *a, r, texts, cells[s].str)) {
      for (own &= ~(1u << s); own; own &= own - 1) cells[__builtin_ctz(own)].clear();
      return false;
    }
  }
  return true;
}

ValueCell s_pureCells[32];
ValueCell* s_pureVars[32];
uint32_t s_pureOwned;  // the cells holding counts of their own (bit s: slot s)

}  // namespace

bool GiveTexts(const RegCode& callee, const StackFrame& caller, const RegCode::Instr* p, const Reg* r,
               const RegCode::Instr* texts, ValueCell* cells, ValueCell** vars) {
  uint32_t own;
  return GiveTextsAs<false>(callee, caller, p, r, texts, cells, vars, own);
}

ValueCell** PureTexts(const RegCode& callee, const StackFrame& caller, const RegCode::Instr* p, const Reg* r,
                      const RegCode::Instr* texts) {
  return GiveTextsAs<true>(callee, caller, p, r, texts, s_pureCells, s_pureVars, s_pureOwned) ? s_pureVars
                                                                                              : nullptr;
}

void LetPureTextsGo(const RegCode& callee, Reg* result) {
  LetTextsGo(callee, s_pureCells, result, s_pureOwned);
}

InLoopCall* RegCallPromote(RegCode& code, StackFrame& caller, const RegCode::Instr* p, Reg* r,
                           const RegCode::Instr* base, int mode, int members, InLoopCall* prev,
                           const RegCode& callee, const Reg* regs) {
  caller.line = p[1].slot;  // (the caller's line, as a call sets it)
  InterObjRep* me = CallTarget(caller, p);
  InLoopCall* call =
      me ? RegCallEnter(code, caller, p, r, InstrPtr<InterProcField>(p[0]), me, &callee) : nullptr;
  if (!call) return nullptr;
  const auto abandon = [call] {  // (as RegCallEnter took it)
    ValueStack::release(call->mark);
    --g_frameDepth;
    return nullptr;
  };
  if (call->callee != &callee) return abandon();  // its by-reference arguments would need other code
  CopyRegs(call->regs, regs, RegCode::kMaxRegs);
  ValueCell* own = call->cells();
  ValueCell** slots = reinterpret_cast<ValueCell**>(own + callee.frameSlots_);
  const RegCode::Instr* args = p + 2;
  // What was lent first: a share of each, none of the null text (the only step that can fail).
  uint32_t shared = 0;
  for (uint32_t m = callee.textSlots_; m; m &= m - 1) {
    const int s = __builtin_ctz(m);
    own[s] = callee.frameTemplate_[s];
    slots[s] = &own[s];
    if ((s_pureOwned >> s & 1) || args[s].d == CARG_ALIAS) continue;
    if (!ShareLentText(s_pureVars[s]->str, own[s].str)) {
      for (; shared; shared &= shared - 1) own[__builtin_ctz(shared)].clear();
      return abandon();
    }
    shared |= 1u << s;
  }
  // The callee's own cells move into the record; a parameter by reference keeps the
  // caller's cell.
  for (uint32_t m = callee.textSlots_; m; m &= m - 1) {
    const int s = __builtin_ctz(m);
    if (s_pureOwned >> s & 1)
      own[s] = s_pureCells[s];  // (its count moved: the pure cell is not let go)
    else if (args[s].d == CARG_ALIAS)
      slots[s] = s_pureVars[s];
  }
  s_pureOwned = 0;
  call->frame().vars = slots;
  call->prev = prev;
  call->p = p;
  call->base = base;
  call->mode = mode;
  call->members = members;
  RegCallMake(*call);
  // What the callee could reach of the caller goes to its cells, as for any call.
  code.flushForCall(caller, r, members, call->aliasesKept);
  return call;
}

void RegCallMake(InLoopCall& newest) {
  // Newest first: each waiting caller's frame and record are already where they will be, so
  // every frame can be linked to its caller's before that one is made.
  StackFrame* const below = g_frameTop;
  HeldRegs* const heldBelow = g_heldRegs;
  for (InLoopCall* c = &newest; c;) {
    InLoopCall* prev = c->prev;
    const bool waits = prev && !prev->made;
    StackFrame& f = c->frame();
    const int line = f.line;
    StartCallFrame(f, c->me, c->fn, c->fn->procCode());
    f.line = line;
    if (c->callee->sub_) f.kind = FRM_PROCEDURE;
    f.vars = CopyFrameTemplate(c->cells(), c->callee->frameTemplate_, c->callee->frameSlots_,
                               c->callee->textSlots_);
    PointStatics(*c->fn->procCode(), f.vars);
    c->held = HeldRegs{waits ? &prev->held : heldBelow, c->caller, c->code, c->r, c->aliasesKept};
    f.caller = waits ? &prev->frame() : below;
    c->made = true;
    c = waits ? prev : nullptr;
  }
  g_heldRegs = &newest.held;
  g_frameTop = &newest.frame();
}

void RegCallUnwind(InLoopCall* call) {
  // As the error would leave each frame through RunAnnotated, the frame's end and
  // RegCallRun's handler: told where it happened, the frame gone, the caller's registers
  // written back. (A lean callee whose frame was never made only gives its memory back.)
  auto leave = [](InLoopCall* c) {
    InLoopCall* prev = c->prev;
    if (c->made) {
      LeaveCallFrame(c->frame(), c->cells(), c->callee->frameSlots_, !c->callee->frameNumeric_);
      LeaveHeldOnError(c->held);
    } else {
      LeaveLeanTexts(*c, nullptr);
      --g_frameDepth;  // (counted when it entered)
    }
    ValueStack::release(c->mark);
    return prev;
  };
  try {
    throw;
  } catch (StoreException& e) {
    for (InLoopCall* c = call; c;) {
      if (c->made) AnnotateException(e, c->frame());
      c = leave(c);
    }
    throw;
  } catch (const std::bad_alloc&) {
    OutOfMemory e;
    for (InLoopCall* c = call; c;) {
      if (c->made) AnnotateException(e, c->frame());
      c = leave(c);
    }
    throw e;
  } catch (...) {
    for (InLoopCall* c = call; c;) c = leave(c);
    throw;
  }
}

// --- replay ------------------------------------------------------------------------------

CallReplay::CallReplay(StackFrame& frame, const RegCode::Instr* from, const RegCode::Instr* to, const Reg* r)
    : frame_(&frame) {
  for (const RegCode::Instr* p = from; p < to; ++p) {
    if (p->op != OP_CALL) continue;
    // (Not a String result: it goes to its local at once, by the instruction after the call,
    // or it is a call text, whose callee is pure: the tree may make that call again.)
    if (n_ < kMaxCalls && p->b != kTypeString) {
      Memo& m = memo_[n_++];
      m.site = InstrPtr<Cid>(p[1]);
      m.value = r[p->d];
      m.type = p->b;
      m.taken = false;
    }
    p += p->a + 1;
  }
  if (n_ == 0) return;
  prev_ = g_callReplay;
  g_callReplay = this;
  active_ = true;
}

CallReplay::~CallReplay() {
  if (active_) g_callReplay = prev_;
}

bool CallReplay::take(StackFrame& frame, const Cid* site, ValueCell& out) {
  CallReplay* c = g_callReplay;
  if (!c || c->frame_ != &frame) return false;
  for (int i = 0; i < c->n_; ++i) {
    Memo& m = c->memo_[i];
    if (m.site != site || m.taken) continue;
    m.taken = true;
    if (m.type == kTypeDouble)
      out.setDouble(m.value.d);
    else if (m.type == kTypeFloat)
      out.setFloat((float)m.value.d);
    else if (m.type == kTypeLong)
      out.setLong(m.value.l);
    else
      out.setShort((int16_t)m.value.l);
    return true;
  }
  return false;
}

bool CallReplayTake(StackFrame& frame, const Cid* site, ValueCell& out) {
  return CallReplay::take(frame, site, out);
}
