// The typed register code: compiler from linked expression trees, and its dispatch loop.
#include "regcode.h"

#include <cmath>
#include <cstring>

#include "store/field.h"
#include "store/execnode.h"
#include "store/field_array.h"
#include "store/execctrl.h"
#include "store/interobj.h"
#include "store/numeric.h"

#include "elementary.h"
#include "interobj_util.h"
#include "regcompiler.h"
#include "regcode_call.h"
#include "regcode_string.h"

namespace {

inline bool FitsShort(int32_t v) { return v >= -32768 && v <= 32767; }

}  // namespace

int RegCode::exec(StackFrame& frame, Reg* out) {
  struct SpareGoes {  // (however the run ends)
    ~SpareGoes() { DropSpareTexts(); }
  } spare;
  return hasCalls_ ? run<true>(frame, out) : run<false>(frame, out);
}

// The registers of a pure callee. One set serves every loop: a pure callee runs nothing
// else, so two never run at once (its text slots: PureTexts).
static Reg s_pureRegs[RegCode::kMaxRegs];

template <bool kCalls>
int RegCode::run(StackFrame& frame, Reg* out) {
  // The code being run and its frame and registers: this code's, or those of a direct call
  // run in this loop (act: the newest such call, null while this code runs).
  RegCode* self = this;
  StackFrame* fp = &frame;
  Reg regs[kMaxRegs];
  Reg* r = regs;
  InLoopCall* act = nullptr;
  Reg callResult;  // the result of a call run in this loop, on its way back
  // A pure callee running in this loop (RegCode::pure_): its call (null: none) and the
  // caller's code, registers and form.
  const Instr* pureAt = nullptr;
  RegCode* pureCode = nullptr;
  Reg* pureR = nullptr;
  const Instr* pureBase = nullptr;
  for (const PoolEntry& e : self->pool_) r[e.reg] = e.k;
  ValueCell** vars = fp->vars;
  // Loop code runs in the fast form (0) or, while a statement hook is set, the stepping
  // form (1).
  int mode = 0;
  const Instr* base = self->code_.data();
// The form of self's code to run in mode m: its own, or (held members given up) the
// detached twin.
#define OV_FORM(m)                                                     \
  (!members && !self->heldMembers_.empty() ? self->detached_[m].data() \
   : (m)                                   ? self->step_.data()        \
                                           : self->code_.data())
  // (An int: a bool kept in memory here was stored as a byte and read back as a word.)
  int members = self->heldMembers_.empty() ? 0 : 1;
  // The object the unheld member stores last marked changed (none after anything else ran).
  InterObjRep* marked = nullptr;
// Held members that cannot be loaded again: the same place in the detached twin.
#define OV_RELOAD() OV_RELOAD_BY(self->load(*fp, r, members, self->held_))
#define OV_RELOAD_BY(loaded)         \
  do {                               \
    if (!(loaded)) {                 \
      const ptrdiff_t at = p - base; \
      members = 0;                   \
      base = OV_FORM(mode);          \
      p = base + at;                 \
    }                                \
  } while (0)
  // The registers the instruction at p names (destination, operands).
#define RD r[p->d]
#define RA r[p->a]
#define RB r[p->b]
  // On to the next instruction: each operation's code dispatches by itself, so that the jump
  // is predicted from where it is made.
#define OV_NEXT() goto* kOps[(++p)->op]
  // Into the callee of a call run in this loop (call, from RegCallEnter): its code runs here
  // from its start, as a frame made from the template runs it (the fast form, no held
  // members, no cells until its frame is made unless it has text slots).
#define OV_ENTER_CALLEE(call)                                     \
  do {                                                            \
    (call)->prev = act;                                           \
    (call)->p = p;                                                \
    (call)->base = base;                                          \
    (call)->mode = mode;                                          \
    (call)->members = members;                                    \
    act = (call);                                                 \
    self = (call)->callee;                                        \
    fp = &(call)->frame();                                        \
    vars = (call)->made || self->textSlots_ ? fp->vars : nullptr; \
    r = (call)->regs;                                             \
    mode = 0;                                                     \
    members = 0;                                                  \
    base = self->code_.data();                                    \
    p = base - 1;                                                 \
  } while (0)
  // Back in the code that made the call run in this loop (call), at its OP_CALL.
#define OV_RESUME_CALLER(call) \
  do {                         \
    act = (call)->prev;        \
    self = (call)->code;       \
    fp = (call)->caller;       \
    vars = fp->vars;           \
    r = (call)->r;             \
    p = (call)->p;             \
    base = (call)->base;       \
    mode = (call)->mode;       \
    members = (call)->members; \
  } while (0)
  // Back from a call whose callee raised the statement hook (a debugger stepping out of it
  // stops at the caller's next statement): the caller goes on in its stepping form, from the
  // same place (p at the call's last data). Not a lean caller still without its frame.
#define OV_FOLLOW_HOOK()                                            \
  do {                                                              \
    if (g_execHookFlags && !mode && (!act || act->made)) {          \
      const int32_t at = self->steppingPc((int32_t)(p + 1 - base)); \
      mode = 1;                                                     \
      base = OV_FORM(1);                                            \
      p = base + at - 1;                                            \
    }                                                               \
  } while (0)
  // Back in the code that called the pure callee running, at its OP_CALL, the callee's text
  // cells let go (its String result to result first).
#define OV_LEAVE_PURE(result)        \
  do {                               \
    if (self->textSlots_) {          \
      LetPureTextsGo(*self, result); \
      vars = fp->vars;               \
    }                                \
    self = pureCode;                 \
    r = pureR;                       \
    base = pureBase;                 \
    p = pureAt;                      \
    pureAt = nullptr;                \
  } while (0)
  if (!out) {
    if (g_execHookFlags) mode = 1;
    const Instr* p = base = OV_FORM(mode);
    OV_RELOAD();
    base = p;
  }
  try {
    for (const Instr* p = base;; ++p) {
      {
        // Threaded dispatch: each operation's code, in the order of the operations (the
        // compiler checks it: the designators must come in order and leave none out); those
        // never run go to the fallback. Only the compiler makes instructions, so no operation
        // lies past the last.
        // clang-format off
        static const void* const kOps[] = {
            [OP_END] = &&l_OP_END, [OP_LDS] = &&l_OP_LDS, [OP_LDL] = &&l_OP_LDL, [OP_LDD] = &&l_OP_LDD,
            [OP_LDM] = &&l_OP_LDM, [OP_LDA] = &&l_OP_LDA, [OP_K] = &&l_OP_K, [OP_CVD] = &&l_OP_CVD,
            [OP_ADDS] = &&l_OP_ADDS, [OP_SUBS] = &&l_OP_SUBS, [OP_MULS] = &&l_OP_MULS,
            [OP_ADDL] = &&l_OP_ADDL, [OP_SUBL] = &&l_OP_SUBL, [OP_MULL] = &&l_OP_MULL,
            [OP_LINL] = &&l_OP_LINL, [OP_IDIV] = &&l_OP_IDIV, [OP_MOD] = &&l_OP_MOD, [OP_ADDD] = &&l_OP_ADDD,
            [OP_SUBD] = &&l_OP_SUBD, [OP_MULD] = &&l_OP_MULD, [OP_DIVD] = &&l_OP_DIVD, [OP_EQL] = &&l_OP_EQL,
            [OP_NEL] = &&l_OP_NEL, [OP_GTL] = &&l_OP_GTL, [OP_LTL] = &&l_OP_LTL, [OP_GEL] = &&l_OP_GEL,
            [OP_LEL] = &&l_OP_LEL, [OP_EQD] = &&l_OP_EQD, [OP_NED] = &&l_OP_NED, [OP_GTD] = &&l_OP_GTD,
            [OP_LTD] = &&l_OP_LTD, [OP_GED] = &&l_OP_GED, [OP_LED] = &&l_OP_LED, [OP_AND] = &&l_OP_AND,
            [OP_OR] = &&l_OP_OR, [OP_XOR] = &&l_OP_XOR, [OP_NOT] = &&l_OP_NOT, [OP_NEGS] = &&l_OP_NEGS,
            [OP_NEGL] = &&l_OP_NEGL, [OP_NEGD] = &&l_OP_NEGD, [OP_CVL] = &&l_OP_CVL, [OP_INTD] = &&l_OP_INTD,
            [OP_FIXD] = &&l_OP_FIXD, [OP_ABSS] = &&l_OP_ABSS, [OP_ABSL] = &&l_OP_ABSL,
            [OP_ABSD] = &&l_OP_ABSD, [OP_SQRD] = &&l_OP_SQRD, [OP_SGNL] = &&l_OP_SGNL,
            [OP_SGND] = &&l_OP_SGND, [OP_IDIVK] = &&l_OP_IDIVK, [OP_MODK] = &&l_OP_MODK,
            [OP_LINKL] = &&l_OP_LINKL, [OP_STMT] = &&l_OP_STMT,
            [OP_UNIT] = &&l_default, [OP_EXEC] = &&l_OP_EXEC, [OP_FAIL] = &&l_OP_FAIL, [OP_STS] = &&l_OP_STS,
            [OP_STL] = &&l_OP_STL, [OP_STD] = &&l_OP_STD, [OP_STM] = &&l_OP_STM, [OP_MOV] = &&l_OP_MOV,
            [OP_JMP] = &&l_OP_JMP, [OP_JF] = &&l_OP_JF, [OP_JT] = &&l_OP_JT, [OP_JFD] = &&l_OP_JFD,
            [OP_JTD] = &&l_OP_JTD, [OP_FORINIT] = &&l_OP_FORINIT, [OP_FORTEST] = &&l_OP_FORTEST,
            [OP_FORNEXT] = &&l_OP_FORNEXT, [OP_LINE] = &&l_default, [OP_POLL] = &&l_default,
            [OP_RET] = &&l_OP_RET, [OP_MOVS] = &&l_OP_MOVS, [OP_LDAS] = &&l_OP_LDAS, [OP_LDAL] = &&l_OP_LDAL,
            [OP_LDAD] = &&l_OP_LDAD, [OP_STAS] = &&l_OP_STAS, [OP_STAL] = &&l_OP_STAL,
            [OP_STAD] = &&l_OP_STAD, [OP_FORTESTR] = &&l_OP_FORTESTR, [OP_FORNEXTR] = &&l_OP_FORNEXTR,
            [OP_JMPB] = &&l_OP_JMPB, [OP_JEQL] = &&l_OP_JEQL, [OP_JNEL] = &&l_OP_JNEL,
            [OP_JGTL] = &&l_OP_JGTL, [OP_JLTL] = &&l_OP_JLTL, [OP_JGEL] = &&l_OP_JGEL,
            [OP_JLEL] = &&l_OP_JLEL, [OP_CALL] = &&l_OP_CALL, [OP_CARG] = &&l_default,
            [OP_STRFN] = &&l_OP_STRFN, [OP_SSTORE] = &&l_OP_SSTORE, [OP_STXT] = &&l_default,
            [OP_SREG] = &&l_default, [OP_MULADDD] = &&l_OP_MULADDD, [OP_IDX2] = &&l_OP_IDX2,
            [OP_CSITE] = &&l_default, [OP_SCHR] = &&l_OP_SCHR, [OP_LDF] = &&l_OP_LDF,
            [OP_STF] = &&l_OP_STF, [OP_RNDF] = &&l_OP_RNDF, [OP_LDAF] = &&l_OP_LDAF,
            [OP_STAF] = &&l_OP_STAF, [OP_ADDF] = &&l_OP_ADDF, [OP_SUBF] = &&l_OP_SUBF,
            [OP_MULF] = &&l_OP_MULF, [OP_DIVF] = &&l_OP_DIVF,
            [OP_MATHD] = &&l_OP_MATHD, [OP_SMOVE] = &&l_OP_SMOVE, [OP_POWD] = &&l_OP_POWD,
            [OP_SMOVEC] = &&l_OP_SMOVEC, [OP_SFREE] = &&l_OP_SFREE, [OP_EACHHEAD] = &&l_OP_EACHHEAD,
            [OP_EACH] = &&l_OP_EACH, [OP_FORTESTD] = &&l_OP_FORTESTD, [OP_FORNEXTD] = &&l_OP_FORNEXTD,
            [OP_BOUND] = &&l_OP_BOUND, [OP_SEL] = &&l_OP_SEL, [OP_INLINE] = &&l_OP_INLINE,
            [OP_SIND] = &&l_OP_SIND, [OP_COSD] = &&l_OP_COSD, [OP_ATND] = &&l_OP_ATND,
            [OP_EXPD] = &&l_OP_EXPD, [OP_LOGD] = &&l_OP_LOGD,
            [OP_LDST] = &&l_OP_LDST, [OP_STST] = &&l_OP_STST
        };
        // clang-format on
        static_assert(sizeof kOps / sizeof *kOps == OP_LASTOP + 1, "an operation without its code");
        goto* kOps[p->op];
      l_OP_END:
        *out = RA;
        return 0;
      l_OP_LDS : {
        const ValueCell* c = vars[p->slot];
        if (c->type != kTypeShort) goto fail;
        RD.l = c->s;
        OV_NEXT();
      }
      l_OP_LDL : {
        const ValueCell* c = vars[p->slot];
        if (c->type != kTypeLong) goto fail;
        RD.l = c->l;
        OV_NEXT();
      }
      l_OP_LDD : {
        const ValueCell* c = vars[p->slot];
        if (c->type != kTypeDouble) goto fail;
        RD.d = c->d;
        OV_NEXT();
      }
      l_OP_LDF : {
        const ValueCell* c = vars[p->slot];
        if (c->type != kTypeFloat) goto fail;
        RD.d = c->f;
        OV_NEXT();
      }
      l_OP_RNDF : {
        // As the general conversion to a Single: a finite value beyond its range overflows.
        const double x = RA.d;
        if (std::fabs(x) > kSingleMax && std::isfinite(x)) goto fail;
        RD.d = (float)x;
        OV_NEXT();
      }
      l_OP_LDM : {
        MemberRef& m = self->members_[(size_t)p->slot];
        const ValueCell* c = m.cell;
        if (!c || m.me != fp->me || m.generation != g_generation || m.layout != g_cellLayout ||
            c->type != m.type) {
          if (kCalls && act && !act->made) {
            RegCallMake(*act);  // a lean callee: its frame before anything else runs
            vars = fp->vars;
          }
          c = PlainMemberCell(*fp, m, false, nullptr);
          if (!c) goto fail;
        }
        CellToReg(*c, m.type, RD);
        OV_NEXT();
      }
      l_OP_LDA : {
        const ArrayData* arr = CellArray(*vars[p->slot]);
        if (!arr || arr->elementType() != p->b || arr->bounds().size() != 1) goto fail;
        const ArrayBound& bd = arr->bounds()[0];
        if (RA.l < bd.lower || RA.l > bd.upper) goto fail;
        ValueCell c;
        c.init();
        arr->getCell(RA.l - bd.lower, c);
        CellToReg(c, c.type, RD);
        OV_NEXT();
      }
      l_OP_K:
        RD = p->k;
        OV_NEXT();
      l_OP_CVD:
        RD.d = RA.l;
        OV_NEXT();
      l_OP_ADDS : {
        const int32_t x = RA.l + RB.l;
        if (!FitsShort(x)) goto fail;
        RD.l = x;
        OV_NEXT();
      }
      l_OP_SUBS : {
        const int32_t x = RA.l - RB.l;
        if (!FitsShort(x)) goto fail;
        RD.l = x;
        OV_NEXT();
      }
      l_OP_MULS : {
        const int32_t x = RA.l * RB.l;  // two 16-bit factors fit 32 bits
        if (!FitsShort(x)) goto fail;
        RD.l = x;
        OV_NEXT();
      }
      l_OP_ADDL : {
        int32_t x;
        if (__builtin_add_overflow(RA.l, RB.l, &x)) goto fail;
        RD.l = x;
        OV_NEXT();
      }
      l_OP_SUBL : {
        int32_t x;
        if (__builtin_sub_overflow(RA.l, RB.l, &x)) goto fail;
        RD.l = x;
        OV_NEXT();
      }
      l_OP_MULL : {
        int32_t x;
        if (__builtin_mul_overflow(RA.l, RB.l, &x)) goto fail;
        RD.l = x;
        OV_NEXT();
      }
      l_OP_LINL : {
        int32_t x;
        if (__builtin_add_overflow(RA.l, p->k.lin.add, &x) || __builtin_mul_overflow(x, p->k.lin.mul, &x) ||
            __builtin_add_overflow(x, RB.l, &x) || __builtin_add_overflow(x, p->slot, &x))
          goto fail;
        RD.l = x;
        OV_NEXT();
      }
      l_OP_LINKL : {
        int32_t x;
        if (__builtin_add_overflow(RA.l, p->k.lin.add, &x) || __builtin_mul_overflow(x, p->k.lin.mul, &x) ||
            __builtin_add_overflow(x, p->slot, &x))
          goto fail;
        RD.l = x;
        OV_NEXT();
      }
      l_OP_IDIV:
        if (RB.l == 0 || RB.l == -1) goto fail;
        RD.l = RA.l / RB.l;
        OV_NEXT();
      l_OP_MOD:
        if (RB.l == 0 || RB.l == -1) goto fail;
        RD.l = RA.l % RB.l;
        OV_NEXT();
      l_OP_IDIVK:
        RD.l = DivideByConstant(RA.l, p->slot, p->k.magic, p->b);
        OV_NEXT();
      l_OP_MODK:  // (n - q d: never past n, in unsigned arithmetic)
        RD.l = (int32_t)((uint32_t)RA.l -
                         (uint32_t)DivideByConstant(RA.l, p->slot, p->k.magic, p->b) * (uint32_t)p->slot);
        OV_NEXT();
      l_OP_ADDD : {
        const double x = RA.d + RB.d;
        if (!std::isfinite(x)) goto fail;
        RD.d = x;
        OV_NEXT();
      }
      l_OP_SUBD : {
        const double x = RA.d - RB.d;
        if (!std::isfinite(x)) goto fail;
        RD.d = x;
        OV_NEXT();
      }
      l_OP_MULD : {
        const double x = RA.d * RB.d;
        if (!std::isfinite(x)) goto fail;
        RD.d = x;
        OV_NEXT();
      }
      // Singles: the Double result rounded to a Single; one not finite, or past the Single
      // range, fails.
#define OV_SINGLE(x)                              \
  do {                                            \
    const double v = (x);                         \
    if (!(std::fabs(v) <= kSingleMax)) goto fail; \
    RD.d = (float)v;                              \
    OV_NEXT();                                    \
  } while (0)
      l_OP_ADDF:
        OV_SINGLE(RA.d + RB.d);
      l_OP_SUBF:
        OV_SINGLE(RA.d - RB.d);
      l_OP_MULF:
        OV_SINGLE(RA.d * RB.d);
      l_OP_DIVF:
        if (RB.d == 0) goto fail;
        OV_SINGLE(RA.d / RB.d);
#undef OV_SINGLE
      l_OP_MULADDD : {
        const double x = RA.d * RB.d;
        if (!std::isfinite(x)) goto fail;
        const double y = x + r[p->slot].d;
        if (!std::isfinite(y)) goto fail;
        RD.d = y;
        OV_NEXT();
      }
      l_OP_DIVD : {
        if (RB.d == 0) goto fail;
        const double x = RA.d / RB.d;
        if (!std::isfinite(x)) goto fail;
        RD.d = x;
        OV_NEXT();
      }
      l_OP_EQL:
        RD.l = RA.l == RB.l ? -1 : 0;
        OV_NEXT();
      l_OP_NEL:
        RD.l = RA.l != RB.l ? -1 : 0;
        OV_NEXT();
      l_OP_GTL:
        RD.l = RA.l > RB.l ? -1 : 0;
        OV_NEXT();
      l_OP_LTL:
        RD.l = RA.l < RB.l ? -1 : 0;
        OV_NEXT();
      l_OP_GEL:
        RD.l = RA.l >= RB.l ? -1 : 0;
        OV_NEXT();
      l_OP_LEL:
        RD.l = RA.l <= RB.l ? -1 : 0;
        OV_NEXT();
      l_OP_EQD:
        RD.l = RA.d == RB.d ? -1 : 0;
        OV_NEXT();
      l_OP_NED:
        RD.l = RA.d != RB.d ? -1 : 0;
        OV_NEXT();
      l_OP_GTD:
        RD.l = RA.d > RB.d ? -1 : 0;
        OV_NEXT();
      l_OP_LTD:
        RD.l = RA.d < RB.d ? -1 : 0;
        OV_NEXT();
      l_OP_GED:
        RD.l = RA.d >= RB.d ? -1 : 0;
        OV_NEXT();
      l_OP_LED:
        RD.l = RA.d <= RB.d ? -1 : 0;
        OV_NEXT();
      l_OP_AND:
        RD.l = RA.l & RB.l;
        OV_NEXT();
      l_OP_OR:
        RD.l = RA.l | RB.l;
        OV_NEXT();
      l_OP_XOR:
        RD.l = RA.l ^ RB.l;
        OV_NEXT();
      l_OP_NOT:
        RD.l = ~RA.l;
        OV_NEXT();
      l_OP_NEGS:
        if (RA.l == -32768) goto fail;
        RD.l = -RA.l;
        OV_NEXT();
      l_OP_NEGL:
        if (RA.l == INT32_MIN) goto fail;
        RD.l = -RA.l;
        OV_NEXT();
      l_OP_NEGD:
        RD.d = -RA.d;
        OV_NEXT();
      l_OP_CVL : {
        const double x = RoundHalfEven(RA.d);
        if (!(x >= -2147483648.0 && x <= 2147483647.0)) goto fail;
        RD.l = (int32_t)x;
        OV_NEXT();
      }
      l_OP_INTD:
        RD.d = std::floor(RA.d);
        OV_NEXT();
      l_OP_FIXD:
        RD.d = std::trunc(RA.d);
        OV_NEXT();
      l_OP_ABSS:
        if (RA.l == -32768) goto fail;
        RD.l = RA.l < 0 ? -RA.l : RA.l;
        OV_NEXT();
      l_OP_ABSL:
        if (RA.l == INT32_MIN) goto fail;
        RD.l = RA.l < 0 ? -RA.l : RA.l;
        OV_NEXT();
      l_OP_ABSD:
        RD.d = std::fabs(RA.d);
        OV_NEXT();
      l_OP_SQRD:
        if (!(RA.d >= 0)) goto fail;
        RD.d = std::sqrt(RA.d);
        OV_NEXT();
      l_OP_MATHD : {
        // As the general path computes it; a result that is not finite fails (the general
        // path then gives its error or its value).
        const double y = ElementaryFunction(p->b, RA.d);
        if (!std::isfinite(y)) goto fail;
        RD.d = y;
        OV_NEXT();
      }
      // Ours, inline: the Log of a number not above 0 is not finite either.
#define OV_ELEMENTARY(op, f)              \
  l_##op : {                              \
    const double y = elementary::f(RA.d); \
    if (!std::isfinite(y)) goto fail;     \
    RD.d = y;                             \
    OV_NEXT();                            \
  }
        OV_ELEMENTARY(OP_SIND, Sine)
        OV_ELEMENTARY(OP_COSD, Cosine)
        OV_ELEMENTARY(OP_ATND, Atan)
        OV_ELEMENTARY(OP_EXPD, Exp)
        OV_ELEMENTARY(OP_LOGD, Log)
#undef OV_ELEMENTARY
      l_OP_POWD : {
        // As the general path computes it; a result that is not finite fails (the general
        // path then gives its error: division by zero, overflow, an invalid operation).
        const double y = PowerOf(RA.d, RB.d);
        if (!std::isfinite(y)) goto fail;
        RD.d = y;
        OV_NEXT();
      }
      l_OP_SGNL:
        RD.l = RA.l > 0 ? 1 : RA.l < 0 ? -1 : 0;
        OV_NEXT();
      l_OP_SGND:
        RD.l = RA.d > 0 ? 1 : RA.d < 0 ? -1 : 0;
        OV_NEXT();
      // --- loop code ---
      l_OP_STMT : {
        // The stepping form only: the statement's line, the poll and the hook.
        const Unit& u = self->units_[(size_t)p->slot];
        fp->line = u.line;
        if (--g_pollCountdown <= 0) {
          self->flush(*fp, r, members, self->held_);
          marked = nullptr;
          ExecPollNow();
          OV_RELOAD();
        }
        if (g_execHookFlags) {
          self->flush(*fp, r, members, self->held_);
          marked = nullptr;
          ExecHookStatement(*fp, u.line);
          OV_RELOAD();
        }
        if (!g_execHookFlags) {
          // The hook is gone: the fast form from this statement on.
          const size_t pc = (size_t)(p - base);
          mode = 0;
          base = OV_FORM(0);
          p = base + self->alt_[1][pc] - 1;
        }
        OV_NEXT();
      }
      l_OP_EXEC:
      l_OP_FAIL:
        goto fail;
      l_OP_STS : {
        ValueCell* c = vars[p->slot];
        if (c->type != kTypeShort || !FitsShort(RA.l)) goto fail;
        c->s = (int16_t)RA.l;
        OV_NEXT();
      }
      l_OP_STL : {
        ValueCell* c = vars[p->slot];
        if (c->type != kTypeLong) goto fail;
        c->l = RA.l;
        OV_NEXT();
      }
      l_OP_STD : {
        ValueCell* c = vars[p->slot];
        if (c->type != kTypeDouble) goto fail;
        c->d = RA.d;
        OV_NEXT();
      }
      l_OP_STF : {
        ValueCell* c = vars[p->slot];
        if (c->type != kTypeFloat) goto fail;
        c->f = (float)RA.d;
        OV_NEXT();
      }
      l_OP_STM : {
        MemberRef& m = self->members_[(size_t)p->slot];
        if (m.type == kTypeShort && !FitsShort(RA.l)) goto fail;
        ValueCell* c = m.cell;
        InterObjRep* owner = m.owner;
        if (!c || m.me != fp->me || m.generation != g_generation || m.layout != g_cellLayout ||
            (c->type != m.type && c->type != kTypeNone)) {
          // (A callee run as pure code: making the cell could throw with no frame of
          // its own to tell; the general path makes the call, and finds the cell.)
          if (kCalls && pureAt) goto fail;
          if (kCalls && act && !act->made) {
            RegCallMake(*act);  // a lean callee: its frame before anything else runs
            vars = fp->vars;
          }
          c = PlainMemberCell(*fp, m, true, &owner);
          if (!c) goto fail;
        }
        c->type = m.type;
        if (m.type == kTypeDouble)
          c->d = IsFloating(p->b) ? RA.d : (double)RA.l;
        else if (m.type == kTypeFloat)
          c->f = (float)RA.d;  // a Single's value (the code rounds what it stores)
        else if (m.type == kTypeLong)
          c->l = RA.l;
        else
          c->s = (int16_t)RA.l;
        // Nothing but this code runs until marked is cleared: one mark is enough.
        if (owner != marked) {
          owner->changed();
          marked = owner;
        }
        OV_NEXT();
      }
      l_OP_MOV:
        RD = RA;
        OV_NEXT();
      l_OP_MOVS:
        if (!FitsShort(RA.l)) goto fail;
        RD.l = RA.l;
        OV_NEXT();
      l_OP_JMP:
        p = base + p->slot - 1;
        OV_NEXT();
      l_OP_JF:
        if (!RA.l) p = base + p->slot - 1;
        OV_NEXT();
      l_OP_JT:
        if (RA.l) p = base + p->slot - 1;
        OV_NEXT();
      l_OP_JFD:
        if (RA.d == 0) p = base + p->slot - 1;
        OV_NEXT();
      l_OP_JTD:
        if (RA.d != 0) p = base + p->slot - 1;
        OV_NEXT();
      l_OP_JEQL:
        if (RA.l == RB.l) p = base + p->slot - 1;
        OV_NEXT();
      l_OP_JNEL:
        if (RA.l != RB.l) p = base + p->slot - 1;
        OV_NEXT();
      l_OP_JGTL:
        if (RA.l > RB.l) p = base + p->slot - 1;
        OV_NEXT();
      l_OP_JLTL:
        if (RA.l < RB.l) p = base + p->slot - 1;
        OV_NEXT();
      l_OP_JGEL:
        if (RA.l >= RB.l) p = base + p->slot - 1;
        OV_NEXT();
      l_OP_JLEL:
        if (RA.l <= RB.l) p = base + p->slot - 1;
        OV_NEXT();
      l_OP_JMPB:
        if ((g_pollCountdown -= p->w) <= 0) goto poll;
        p = base + p->slot - 1;
        OV_NEXT();
      l_OP_LDAS : {
        const Reg& bd = r[p->slot + 1];
        const uint32_t i = (uint32_t)RA.l - (uint32_t)bd.bounds.lower;
        if (i >= bd.bounds.count) goto fail;
        RD.l = static_cast<const int16_t*>(r[p->slot].p)[i];
        OV_NEXT();
      }
      l_OP_LDAL : {
        const Reg& bd = r[p->slot + 1];
        const uint32_t i = (uint32_t)RA.l - (uint32_t)bd.bounds.lower;
        if (i >= bd.bounds.count) goto fail;
        RD.l = static_cast<const int32_t*>(r[p->slot].p)[i];
        OV_NEXT();
      }
      l_OP_LDAD : {
        const Reg& bd = r[p->slot + 1];
        const uint32_t i = (uint32_t)RA.l - (uint32_t)bd.bounds.lower;
        if (i >= bd.bounds.count) goto fail;
        RD.d = static_cast<const double*>(r[p->slot].p)[i];
        OV_NEXT();
      }
      l_OP_LDAF : {
        const Reg& bd = r[p->slot + 1];
        const uint32_t i = (uint32_t)RA.l - (uint32_t)bd.bounds.lower;
        if (i >= bd.bounds.count) goto fail;
        RD.d = static_cast<const float*>(r[p->slot].p)[i];
        OV_NEXT();
      }
      l_OP_IDX2 : {
        // The row-major index of [a, b] in the two-dimensional array cached at slot.
        const Reg& b1 = r[p->slot + 2];
        const Reg& b2 = r[p->slot + 3];
        const uint32_t i = (uint32_t)RA.l - (uint32_t)b1.bounds.lower;
        const uint32_t j = (uint32_t)RB.l - (uint32_t)b2.bounds.lower;
        if (i >= b1.bounds.count || j >= b2.bounds.count) goto fail;
        RD.l = (int32_t)(i * b2.bounds.count + j);
        OV_NEXT();
      }
      l_OP_STAS : {
        const Reg& bd = r[p->slot + 1];
        const uint32_t i = (uint32_t)RA.l - (uint32_t)bd.bounds.lower;
        if (i >= bd.bounds.count || !FitsShort(RB.l)) goto fail;
        static_cast<int16_t*>(r[p->slot].p)[i] = (int16_t)RB.l;
        OV_NEXT();
      }
      l_OP_STAL : {
        const Reg& bd = r[p->slot + 1];
        const uint32_t i = (uint32_t)RA.l - (uint32_t)bd.bounds.lower;
        if (i >= bd.bounds.count) goto fail;
        static_cast<int32_t*>(r[p->slot].p)[i] = RB.l;
        OV_NEXT();
      }
      l_OP_STAD : {
        const Reg& bd = r[p->slot + 1];
        const uint32_t i = (uint32_t)RA.l - (uint32_t)bd.bounds.lower;
        if (i >= bd.bounds.count) goto fail;
        static_cast<double*>(r[p->slot].p)[i] = RB.d;
        OV_NEXT();
      }
      l_OP_STAF : {
        const Reg& bd = r[p->slot + 1];
        const uint32_t i = (uint32_t)RA.l - (uint32_t)bd.bounds.lower;
        if (i >= bd.bounds.count) goto fail;
        static_cast<float*>(r[p->slot].p)[i] = (float)RB.d;
        OV_NEXT();
      }
      l_OP_FORINIT : {
        ValueCell* c = vars[p->k.l];
        if (c->type != p->b) goto fail;
        if (p->b == kTypeLong)
          c->l = RA.l;
        else
          c->s = (int16_t)RA.l;
        OV_NEXT();
      }
      l_OP_FORTEST : {
        const ValueCell* c = vars[p->k.l];
        if (c->type != p->b) self->raise(*fp, r, members, mode, (size_t)(p - base), kRaiseMismatch);
        const int32_t x = c->type == kTypeLong ? c->l : c->s;
        const int32_t step = r[p->a + 1].l;
        if (step < 0 ? x < RA.l : x > RA.l) p = base + p->slot - 1;
        OV_NEXT();
      }
      l_OP_FORNEXT : {
        ValueCell* c = vars[p->k.l];
        if (c->type != p->b) self->raise(*fp, r, members, mode, (size_t)(p - base), kRaiseMismatch);
        const int32_t step = r[p->a + 1].l;
        int32_t x;
        if (c->type == kTypeLong) {
          if (__builtin_add_overflow(c->l, step, &x))
            self->raise(*fp, r, members, mode, (size_t)(p - base), kRaiseOverflow);
          c->l = x;
        } else {
          x = c->s + step;
          if (!FitsShort(x)) self->raise(*fp, r, members, mode, (size_t)(p - base), kRaiseOverflow);
          c->s = (int16_t)x;
        }
        if (step < 0 ? x < RA.l : x > RA.l) OV_NEXT();
        if ((g_pollCountdown -= p->w) <= 0) goto poll;
        p = base + p->slot - 1;
        OV_NEXT();
      }
      l_OP_FORTESTR : {
        const int32_t step = r[p->a + 1].l;
        if (step < 0 ? RD.l < RA.l : RD.l > RA.l) p = base + p->slot - 1;
        OV_NEXT();
      }
      l_OP_FORNEXTR : {
        const int32_t step = r[p->a + 1].l;
        int32_t x;
        if (p->b == kTypeLong) {
          if (__builtin_add_overflow(RD.l, step, &x)) goto overflow;
        } else {
          x = RD.l + step;
          if (!FitsShort(x)) goto overflow;
        }
        RD.l = x;
        if (step < 0 ? x < RA.l : x > RA.l) OV_NEXT();
        if ((g_pollCountdown -= p->w) <= 0) goto poll;
        p = base + p->slot - 1;
        OV_NEXT();
      }
      l_OP_SEL : {
        const Reg& c = r[p->slot];
        const Reg v = (p->w ? c.d != 0 : c.l != 0) ? RA : RB;
        RD = v;
        OV_NEXT();
      }
      l_OP_BOUND : {
        const ArrayData* a = CellArray(*vars[p->slot]);
        if (!a || (size_t)p->b > a->bounds().size()) goto fail;  // the tree raises the error
        const ArrayBound& bound = a->bounds()[(size_t)p->b - 1];
        RD.l = p->w ? bound.upper : bound.lower;
        OV_NEXT();
      }
      l_OP_FORTESTD : {
        const double step = r[p->a + 1].d;
        if (step < 0 ? RD.d < RA.d : RD.d > RA.d) p = base + p->slot - 1;
        OV_NEXT();
      }
      l_OP_FORNEXTD : {
        const double step = r[p->a + 1].d, x = RD.d + step;
        if (!std::isfinite(x)) goto overflow;  // (as the tree's sum raises it)
        RD.d = x;
        if (step < 0 ? x < RA.d : x > RA.d) OV_NEXT();
        if ((g_pollCountdown -= p->w) <= 0) goto poll;
        p = base + p->slot - 1;
        OV_NEXT();
      }
      l_OP_CALL : {
        // The callee can reach the Statics, the locals passed by reference and the
        // members: those go to their cells around the call; the other held locals stay
        // in registers unless the frames are looked at during the call (HeldRegs). A
        // call that cannot be made directly leaves the registers as they were and the
        // unit runs as a tree.
        if (kCalls && p->w == CALL_QUICK && self->staticHeld_.empty() &&
            !(members && !self->heldMembers_.empty())) {
          // The usual call (a recursive Function, a helper given locals and values): bound
          // as compiled to lean code that needs only registers, entered with no more work.
          if (InLoopCall* call = RegCallEnterQuick(*self, *fp, p, r)) {
            marked = nullptr;
            fp->line = p[1].slot;  // the unit's line, kept in the call's site
            OV_ENTER_CALLEE(call);
            OV_NEXT();
          }
        }
        if (p->w & CALL_DETACHED) goto fail;  // it would read a held member's register
        if (kCalls && act && !act->made && CallReadsCells(p)) {
          RegCallMake(*act);  // a lean callee reads its cells for the call: it needs its frame
          vars = fp->vars;
        }
        InterObjRep* callMe;
        InterProcField* fn = RegCallBind(*fp, p, callMe);
        if (!fn) goto fail;  // the call does not fit any more
        const RegCode* const typed = fn->procCode()->typed();
        if (kCalls) {
          // A pure callee (a Function), or one that stores a member of the caller's own
          // object last (the caller then holding no members: its registers would miss the
          // store; and not where only a pure one may be called): no frame, and nothing to
          // write back or read again. The callee's code runs here on the spare registers
          // until its OP_RET (or a failure, see fail).
          const RegCode* callee = typed;
          if (callee && callee->gives(p->b) && g_frameDepth < kMaxCallDepth &&
              ((callee->pure_ && p->b) || (callee->storesLast_ && !(p[1].w & 1) && callMe == fp->me &&
                                           !(members && !self->heldMembers_.empty())))) {
            RegCallRegisters(*callee, *fp, p, r, s_pureRegs);
            if (callee->textSlots_) {
              if (!(vars = PureTexts(*callee, *fp, p, r, self->argTexts()))) {
                vars = fp->vars;
                goto fail;  // a text not given: the tree makes the call
              }
            }
            pureAt = p;
            pureCode = self;
            pureR = r;
            pureBase = base;
            self = const_cast<RegCode*>(callee);
            r = s_pureRegs;
            base = self->code_.data();
            p = base - 1;
            OV_NEXT();
          }
        }
        if (p[1].w & 1) goto fail;  // a call made only when the callee is pure
        if (p[1].d) {
          // Locals read before the call and passed by reference, or given as copies: their
          // parameters must be held ones the callee's code never writes (another's writes
          // are not followed).
          if (!typed || typed == RegCode::none() || (p[1].d & ~(typed->refMask_ & ~typed->writtenRefs_)))
            goto fail;
        }
        marked = nullptr;
        fp->line = p[1].slot;  // the unit's line, kept in the call's site
        // (Entering reads no held local's cell: the callee takes a held variable's value
        // from its register. The held locals the call can reach go to their cells after.)
        if (InLoopCall* call = kCalls ? RegCallEnter(*self, *fp, p, r, fn, callMe, typed) : nullptr) {
          const std::vector<Held>& around = call->aliasesKept ? self->staticHeld_ : self->callHeld_;
          // A lean caller calling a lean callee with nothing to write back keeps its frame
          // waiting (RegCallMake); any other call is made on the caller's frame.
          if (act && !act->made && (!call->callee->lean_ || !around.empty())) {
            RegCallMake(*act);
            vars = fp->vars;
          }
          if (!call->callee->lean_) {
            RegCallMakeFrame(*call);
            if (!PassArguments(*fp, call->frame(), call->cells(), p + 2, p->a, r, self->argTexts())) {
              // A text not given: the frame goes as it came, and the tree makes the call (and
              // raises any error).
              RegCallLeave(*call);
              ValueStack::release(call->mark);
              goto fail;
            }
          } else if (call->callee->textSlots_ && !LeanTexts(*call, *fp, p, r)) {
            ValueStack::release(call->mark);  // a text not given: the tree makes the call
            --g_frameDepth;
            goto fail;
          }
          self->flush(*fp, r, members, around);
          // Its held Statics start from their cells (the image has them empty), after the
          // caller wrote its own back: a recursive call shares them.
          if (call->callee->statics_) call->callee->loadStatics(call->regs);
          OV_ENTER_CALLEE(call);
          OV_NEXT();
        }
        // (Elements written back after the call take the callee's parameters in this loop.)
        if (p->w & CALL_WRITES_BACK) goto fail;
        if (kCalls && act && !act->made) {
          RegCallMake(*act);  // the call is made in full on the caller's frame
          vars = fp->vars;
        }
        self->flush(*fp, r, members, self->callHeld_);
        const CallOutcome made = RegCallRun(*self, *fp, p, r, fn, callMe, callResult);
        if (made == CALL_NOT_MADE) goto fail;  // (the held locals are in their registers still)
        if (made == CALL_MADE)
          OV_RELOAD_BY(self->load(*fp, r, members, self->callHeld_));
        else  // something looked at the frames: every held local was written back
          OV_RELOAD();
        r[p->d] = callResult;  // (after the reload: the result may be a held local's)
        p += p->a + 1;         // its data
        OV_FOLLOW_HOOK();
        OV_NEXT();
      }
      l_OP_STRFN:
        if (p->w == PLAIN_WHOLE) {  // two whole texts compared (in the loop: the usual test)
          const char *a, *b;
          size_t an, bn;
          if (!PlainText(vars, p[1], a, an) || !PlainText(vars, p[2], b, bn)) goto fail;
          RD.l = ComparisonHolds(p->slot, CompareBytes(a, an, b, bn)) ? -1 : 0;
          p += 2;  // its data
          OV_NEXT();
        }
        if (p->w == PLAIN_SLICES) {  // the same, one of them (or both) a slice (apart: the whole
                                     // test's path stays the shorter)
          const char *a, *b;
          size_t an, bn;
          const Instr* q = p + 1;
          if (!SlicedText(vars, r, q, a, an) || !SlicedText(vars, r, q, b, bn)) goto fail;
          RD.l = ComparisonHolds(p->slot, CompareBytes(a, an, b, bn)) ? -1 : 0;
          p += p->a;  // its data
          OV_NEXT();
        }
        if (p->w) {  // PLAIN_LENGTH, PLAIN_ASC (of an empty text: the tree's error)
          const char* a;
          size_t an;
          const Instr* q = p + 1;
          if (!SlicedText(vars, r, q, a, an) || (p->w == PLAIN_ASC && !an)) goto fail;
          RD.l = p->w == PLAIN_ASC ? (unsigned char)a[0] : (int32_t)an;
          p += p->a;  // its data
          OV_NEXT();
        }
        if (!RegStringFunction(vars, p, r)) goto fail;
        p += p->a;  // its data
        OV_NEXT();
      l_OP_SSTORE:
        if (p->w == PLAIN_WHOLE ? RegPlainStore(vars, p, r)
                                : p->w == PLAIN_SLICES && RegSliceStore(vars, p, r)) {
          p += p->a;
          OV_NEXT();
        }
        if (p->b >= SSTORE_ELEMENT
                ? !RegElementStore(vars, p, r)
                : !(p->b == SSTORE_APPEND_LOCAL && RegAppendLocal(vars, p)) && !RegStringStore(vars, p, r))
          goto fail;
        p += p->a;
        OV_NEXT();
      l_OP_SMOVE:
        // (Never fails: the count in the register must not be lost. The local is a
        // String's: its cell never holds another type.)
        {
          ValueCell* c = vars[p->slot];
          ValStringRep* old = c->str;
          c->str = static_cast<ValStringRep*>(RA.p);
          if (old) LetTextGo(old);  // (the next call's result may be made in it)
        }
        OV_NEXT();
      l_OP_SMOVEC:
        g_callTexts[p->slot].adoptString(static_cast<ValStringRep*>(RA.p));  // (never fails)
        OV_NEXT();
      l_OP_SFREE:
        for (int i = 0; i < p->a; ++i) LetCellTextGo(g_callTexts[p->slot + i]);
        OV_NEXT();
      l_OP_SCHR:
        if (!RegChrStore(vars[p->slot], RA.l)) goto fail;
        OV_NEXT();
      l_OP_EACHHEAD:
        if (r[p->slot + 1].bounds.count == 0) goto fail;  // the tree runs the loop
        RD.l = 0;
        r[p->d + 1].l = (int32_t)r[p->slot + 1].bounds.count;
        OV_NEXT();
      l_OP_EACH : {
        // The cache is the array's now (a statement run as a tree, the hook or a poll make
        // it again), so an element changed, or the array dimensioned again in place, is seen
        // as the tree sees it; as the tree, no further than the count the loop began with.
        const uint32_t i = (uint32_t)RA.l;
        if (i >= (uint32_t)r[p->a + 1].l || i >= r[p->b + 1].bounds.count) {
          p = base + p->slot - 1;
          OV_NEXT();
        }
        const void* elements = r[p->b].p;
        switch (p->w) {
          case kTypeShort:
            RD.l = static_cast<const int16_t*>(elements)[i];
            break;
          case kTypeLong:
            RD.l = static_cast<const int32_t*>(elements)[i];
            break;
          case kTypeFloat:
            RD.d = static_cast<const float*>(elements)[i];
            break;
          case kTypeDouble:
            RD.d = static_cast<const double*>(elements)[i];
            break;
          default:  // a String local (slot in k) shares the text, as the tree's assignment
            vars[p->k.l]->setString(static_cast<ValStringRep* const*>(elements)[i]);
            break;
        }
        RA.l = (int32_t)(i + 1);
        OV_NEXT();
      }
      l_OP_INLINE:
        if (!InlineHolds(*fp, p)) goto fail;
        p += 2;  // (its data)
        OV_NEXT();
      l_OP_LDST : {
        const ValueCell* c = static_cast<const ValueCell*>(p->k.p);
        if (c->type != p->b) goto fail;
        CellToReg(*c, p->b, RD);
        OV_NEXT();
      }
      l_OP_STST:
        RegToCell(RA, p->b, *static_cast<ValueCell*>(p->k.p));
        OV_NEXT();
      l_OP_RET:
        if (kCalls && pureAt) {
          Reg result = self->resultReg_ >= 0 ? r[self->resultReg_] : Reg{};
          OV_LEAVE_PURE(&result);
          r[p->d] = result;
          p += p->a + 1;  // its data
          OV_NEXT();
        }
        if (!act) {
          self->flush(*fp, r, members, self->held_);
          return EXEC_NEXT;
        }
        if (!act->made && (self->textResult_ >= 0 || self->resultType_ == act->p->b)) {
          // A lean callee that never made its frame: it changed nothing the caller
          // holds, and nothing saw it.
          Reg result = self->resultReg_ >= 0 ? r[self->resultReg_] : Reg{};
          InLoopCall* call = act;
          const bool statics = self->statics_;
          if (statics) self->storeStatics(r);
          if (self->textSlots_) LeaveLeanTexts(*call, &result);
          if (call->p->w & CALL_WRITES_BACK) RegCallCopyOut(*self, r, *call);
          OV_RESUME_CALLER(call);
          ValueStack::release(call->mark);
          --g_frameDepth;  // (counted when it entered)
          // A caller holding Statics reads them again: a recursive call changed them. (Its
          // cells are current: a call's caller writes its Statics back first.)
          if (statics && self->statics_) self->loadStatics(r);
          r[p->d] = result;  // (after: the result may be a held local's)
          p += p->a + 1;     // its data
          OV_NEXT();
        }
        if (!act->made) {
          RegCallMake(*act);
          vars = fp->vars;
        }
        // The callee's frame goes: its result is taken from its register (the held
        // locals are the callee's own or, in pure code, copies never written).
        if (self->resultReg_ >= 0 && self->resultType_ == act->p->b) {
          callResult = r[self->resultReg_];
          if (self->statics_) self->storeStatics(r);
        } else {
          self->flush(*fp, r, members, self->held_);
          RegCallResult(*act, callResult);
        }
        goto leave;
      l_default:
        goto fail;
      }
    poll:
      // (Cold: the paths of the operations are kept free of the registers these need.)
      __attribute__((cold));
      {
        // A backward jump whose turn it is to poll (with the cells up to date: the poll may
        // stop the run or attach a debugger, which then steps on from the jump's target).
        if (kCalls && pureAt) {
          // A pure callee has no frame to poll in: its call becomes one run in this loop,
          // as a lean callee's would be, and its frame is made.
          InLoopCall* call =
              RegCallPromote(*pureCode, *fp, pureAt, pureR, pureBase, mode, members, act, *self, r);
          if (!call) goto fail;
          pureAt = nullptr;
          act = call;
          fp = &call->frame();
          vars = fp->vars;
          r = call->regs;
          members = 0;  // (a callee run here holds no members)
        }
        const size_t pc = (size_t)(p - base);
        if (kCalls && act && !act->made) {
          RegCallMake(*act);
          vars = fp->vars;
        }
        self->flush(*fp, r, members, self->held_);
        marked = nullptr;
        fp->line = self->units_[(size_t)self->unitAt_[mode][pc]].line;
        ExecPollNow();
        OV_RELOAD();
        const int want = g_execHookFlags ? 1 : 0;
        if (want != mode) {
          const int32_t to = self->alt_[mode][pc];
          mode = want;
          base = OV_FORM(mode);
          p = base + to - 1;
        } else {
          p = base + p->slot - 1;
        }
        continue;
      }
    overflow:
      __attribute__((cold));
      // A held For counter stepped past its type, or a Double one to no finite number (in a
      // lean callee too: its frame is made first, to take the counters and tell the line; a
      // pure callee's call is made by the tree, which raises it).
      if (kCalls && pureAt) goto fail;
      if (kCalls && act && !act->made) {
        RegCallMake(*act);
        vars = fp->vars;
      }
      self->raise(*fp, r, members, mode, (size_t)(p - base),
                  p->op == OP_FORNEXTD ? kRaiseFPOverflow : kRaiseOverflow);
    fail:
      __attribute__((cold));
      {
        // The unit runs as a tree (on the cells), then the code goes on where it lands; the
        // calls the unit already made give their results again instead of being made twice.
        if (kCalls && pureAt) {
          // In a pure callee: back to its call, which the tree makes in full (raising the
          // error, if it is one, in the callee's frame).
          OV_LEAVE_PURE(nullptr);
        }
        // The call texts waiting: the tree makes their calls again.
        if (kCalls) ClearCallTexts();
        if (kCalls && act && !act->made) {
          RegCallMake(*act);  // the tree runs in the lean callee's frame
          vars = fp->vars;
        }
        if (out) return kFail;
        const size_t pc = (size_t)(p - base);
        const int32_t unit = self->unitAt_[mode][pc];
        size_t first = pc;
        while (first > 0 && self->unitAt_[mode][first - 1] == unit) --first;
        const Unit& u = self->units_[(size_t)unit];
        self->flush(*fp, r, members, self->held_);
        marked = nullptr;
        fp->line = u.line;
        const int32_t to = self->fallbackReplaying(*fp, u, base + first, p, r);
        if (to < 0) {
          if (!act) return -1 - to;
          RegCallResult(*act, callResult);  // an Exit from the callee's body
          if (act->p->w & CALL_WRITES_BACK) RegCallParamsFromCells(*self, r, *act);
          goto leave;
        }
        mode = g_execHookFlags ? 1 : 0;
        base = OV_FORM(mode);
        p = base + self->rawTo_[mode][(size_t)to] - 1;
        OV_RELOAD();
        continue;
      }
    leave : {
      // The body of the call run in this loop ended (its cells current): back to the caller
      // after its OP_CALL, with the result.
      InLoopCall* call = act;
      if (call->p->w & CALL_WRITES_BACK) RegCallCopyOut(*self, r, *call);
      const CallOutcome outcome = RegCallLeave(*call);
      const bool aliasesKept = call->aliasesKept;
      OV_RESUME_CALLER(call);
      ValueStack::release(call->mark);
      marked = nullptr;
      if (outcome == CALL_MADE)
        OV_RELOAD_BY(self->load(*fp, r, members, aliasesKept ? self->staticHeld_ : self->callHeld_));
      else
        OV_RELOAD();         // something looked at the frames: every held local was written back
      r[p->d] = callResult;  // (after the reload: the result may be a held local's)
      p += p->a + 1;         // its data
      OV_FOLLOW_HOOK();
    }
    }
  } catch (...) {
    if (kCalls) ClearCallTexts();
    if (!act) throw;
    RegCallUnwind(act);
  }
#undef OV_RELOAD
#undef OV_RELOAD_BY
#undef OV_RESUME_CALLER
#undef OV_FOLLOW_HOOK
#undef OV_LEAVE_PURE
#undef OV_FORM
#undef OV_NEXT
#undef RD
#undef RA
#undef RB
}
