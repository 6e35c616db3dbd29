// Direct calls of Basic Functions from typed loop code.
//
// A call "Name(args)" of a Function of the current object whose parameters and result are
// Integer, Long, Single or Double compiles to an OP_CALL instruction: the arguments are
// evaluated into registers, go straight into the callee's frame cells (a by-reference
// parameter given a local variable of its own type gets the variable's cell), the callee's
// body runs (typed when it compiles), and the result comes back in a register. A String
// parameter takes a String local's cell (by reference), a share of a local's or a literal's
// text, or a text made of texts (Chr, slices, elements, UCase, a concatenation) when the call
// is made, as a string instruction makes it (CARG_TEXT; a text that cannot be made so sends
// the unit to the tree); a String result comes back as a count of its text held in the
// register, which the OP_SMOVE after the call moves into the String local assigned. The callee
// is bound when the code is compiled and checked again whenever a signature changed; a call
// that does not fit any more (another field, other parameters, a text not compiled, the
// debugger hook on) hands the unit back to the tree, which takes the general path.
//
// Instructions: OP_CALL (d result register, a argument count, b result type, slot the
// signature generation it was checked for, k the function field), then one OP_CSITE with the
// call node in k, its unit's line in slot, in b the arguments passed as aliases (bit i:
// argument i), in a those of them whose locals the caller does not hold (their cells are
// read), in w bit 0 when the call may be made only to a pure callee and above it the local
// holding the object called (its slot + 1; 0: the current object), and in d the aliases
// whose locals the unit read before the call (see below), then one OP_CARG per argument (d
// its mode, a its register, b the register's type, slot the aliased local, k.l the
// parameter's type; for an aliased local the caller holds, w 1 and a the local's register).
// The OP_CSITE and OP_CARGs are data: OP_CALL steps over them. The result register may be a
// held local the result is assigned to: it is written after the locals passed by reference
// are read back.
//
// A callee whose code is pure (RegCode::pure_: it only computes in registers, reads its String
// parameters and builds its String result) gets no frame: the caller's loop runs its code on a
// spare set of registers and text slots (PureTexts). Should one of its instructions fail,
// nothing has changed yet: the caller's unit runs as a tree, which makes the call in full. At
// a poll it gets its frame (RegCallPromote), as a lean callee does.
//
// A unit that fails after one of its calls ran is run again as a tree with the calls' results
// remembered (CallReplay): the tree takes them in place of calling again, so no call runs
// twice. For that to give the same values, the compiler allows before a call only reads of
// locals that are not Static, and of locals the call passes by reference only when the callee's
// code never writes those parameters (RegCode::writtenRefs_); a call after any other read (a
// member, an element, a Static) is made only when its callee is pure, which changes nothing,
// and else the unit runs as a tree. So is a
// call giving a member or an element to a by-reference parameter (the general path writes the
// parameter back to it after the call: the value it had, when nothing changed).
#pragma once

#include <cstring>

#include "regcode.h"
#include "regcode_string.h"
#include "regcompiler.h"
#include "store/interobj.h"
#include "store/procfield.h"

enum CallArgMode : unsigned char {
  CARG_RVALUE = 0,    // a value no parameter could change (an expression, a constant, a call)
  CARG_VARIABLE = 1,  // the value of a variable, member or element: for a ByVal parameter only
  CARG_ALIAS = 2,     // a local variable of the parameter's type, passed as its cell (ByRef)
  CARG_TEXT = 3       // a String made when the call is made of w texts (RegCode::argTexts_ from slot)
};
// The w of a CARG_VARIABLE argument given by reference: an element whose copy the caller's
// code writes back after the call (the callee's parameter is copied into its register when
// the call ends, RegCallCopyOut: only calls run in the caller's loop can do that), or a
// local of a narrower type whose parameter the callee never writes (OP_CSITE's d).
enum : unsigned char { CARG_OUT = 2, CARG_COPY = 4 };
// The w of an OP_CALL: in the detached twin, a call that reads a held member's register
// (it fails); a call given elements the code writes back after it (CARG_OUT).
// A quick call: made on the current object, every argument a value in a register of its
// parameter's type (a local passed by reference is one the caller holds), nothing read from
// cells before it or written back after it (RegCallEnterQuick).
enum : unsigned char { CALL_DETACHED = 1, CALL_WRITES_BACK = 2, CALL_QUICK = 4 };

enum CallOutcome : unsigned char {
  CALL_MADE,          // the held locals the callee cannot reach are still in their registers only
  CALL_MADE_FLUSHED,  // something looked at the frames: every held local was written back
  CALL_NOT_MADE       // a String argument could not be given (PassArguments): nothing ran
};

// Runs the call at p (an OP_CALL) of code, run on frame with the registers r. The held
// locals outside code's call set stay in r during the call, and are written back if
// anything looks at the frames meanwhile or an error leaves the call.
// fn: the function the call binds (RegCallBind); result: the function's result.
// me: the object called (RegCallBind). CALL_NOT_MADE: a String argument could not be
// given, and nothing ran (the unit then runs as a tree, which makes the call).
CallOutcome RegCallRun(const RegCode& code, StackFrame& frame, const RegCode::Instr* p, Reg* r,
                       InterProcField* fn, InterObjRep* me, Reg& result);

// A frame's typed code waiting in a direct call, with its registers (chained from the
// newest in g_heldRegs while they hold values the frame's cells do not have).
struct HeldRegs {
  HeldRegs* prev;
  StackFrame* frame;
  const RegCode* code;
  const Reg* r;  // null once written back
  bool aliases;  // the locals passed by reference are in r only too (RegCode::aliasHeld_)
};

// A call run inside the caller's dispatch loop. When the callee's body is typed code that
// runs in its caller's loop (RegCode::inLoop_: no held members, no array caches,
// a frame that starts as a copy of its template), RegCode::exec does not call it: it makes
// the callee's frame here, runs the callee's code in the same loop, and goes back to the
// caller's OP_CALL when the body ends. A Basic call then takes no C++ stack, and none of
// the entry and exit work of a C++ call of the dispatch loop. The record, the callee's
// registers and its cells are taken together off the value stack. A lean callee's frame
// (RegCode::lean_) is made only when the callee calls one that is not lean (or reads its
// own cells for a call), runs a tree, fails or polls (RegCallMake); until then only its
// String parameters and result have cells (LeanTexts).
struct InLoopCall {
  // The caller: its code, frame and registers (filled in by RegCallEnter), and where it goes
  // on (by RegCode::exec).
  RegCode* code;
  StackFrame* caller;
  Reg* r;
  InLoopCall* prev;         // the call the caller itself runs in (null: the loop's own code)
  const RegCode::Instr* p;  // the OP_CALL
  const RegCode::Instr* base;
  int mode, members;
  // Made by RegCallEnter.
  RegCode* callee;
  InterProcField* fn;
  InterObjRep* me;  // the object called
  // Whether the callee's frame is made: a lean callee (RegCode::lean_) runs without one
  // until it needs it (RegCallMake), and may end without ever making it.
  bool made;
  // Whether the caller left the locals it passes by reference in its registers only: the
  // callee holds every such parameter and never writes it (only the Statics were written
  // back before the call, and only they are read again after it).
  bool aliasesKept;
  HeldRegs held;  // the caller's registers while it waits (once the frame is made)
  ValueStack::Mark mark;
  StackFrame& frame() { return *reinterpret_cast<StackFrame*>(frameRaw); }
  ValueCell* cells() { return reinterpret_cast<ValueCell*>(this + 1); }
  alignas(StackFrame) unsigned char frameRaw[sizeof(StackFrame)];  // no constructor runs
  Reg regs[RegCode::kMaxRegs];
};

// The function the call at p binds when the quick check of its binding fails (the name's
// cache is stale or a signature changed): bound again when it still fits (null: it does not;
// the general path makes the call).
InterProcField* RegCallRebind(const RegCode::Instr* p, InterObjRep* me);
// The value stack's memory for a call, or null when there is none (the general path then
// raises the error with the caller's registers written back).
void* RegCallTakeSlow(size_t bytes);
// The callee's result from its result cell (the body ended in a tree's Exit, or the result
// is not held); a Sub's call answers 0.
void RegCallResult(InLoopCall& call, Reg& result);
// An error leaves the calls from call down to the loop's own code: each frame is left as
// its body's error would leave it (the error told its place, the caller's registers written
// back), then the error goes on out of the loop. Call from a catch handler only.
[[noreturn]] void RegCallUnwind(InLoopCall* call);

// A function frame for a direct call of fn (its code) on the caller's object me: every
// field set in turn (a default-made frame is cleared first as a whole, with a string
// instruction slow to start). The caller keeps me; caller and vars are set by the maker.
__attribute__((always_inline)) inline void StartCallFrame(StackFrame& f, InterObjRep* me, InterProcField* fn,
                                                          ProcCode* code) {
  f.kind = FRM_FUNCTION;
  f.me = me;
  f.proc = fn;
  f.procName = fn->name();
  f.code = code;
  f.result = nullptr;
  f.with = nullptr;
  f.line = 0;
  f.firstLine = 0;
  f.pending = nullptr;
}

// The ns cells of a frame made from its template (plain empty values: copies of the bytes),
// and its slots pointing at them (vars just after the cells); answers vars. The slots in
// kept (a lean callee's text slots, bit s: slot s) are left as they are.
__attribute__((always_inline)) inline ValueCell** CopyFrameTemplate(ValueCell* cells, const ValueCell* tmpl,
                                                                    int ns, uint32_t kept = 0) {
  ValueCell** vars = reinterpret_cast<ValueCell**>(cells + ns);
  for (int i = 0; i < ns; ++i) {
    if (i < 32 && (kept >> i & 1)) continue;
    cells[i] = tmpl[i];
    vars[i] = &cells[i];
  }
  return vars;
}

// Copies n registers (the few of a call's image: inline, where a call of memcpy costs more
// than the copy; the loop is not turned into one).
__attribute__((always_inline, optimize("no-tree-loop-distribute-patterns"))) inline void CopyRegs(
    Reg* to, const Reg* from, size_t n) {
  for (size_t i = 0; i < n; ++i) to[i] = from[i];
}

// The object the call at p (an OP_CALL run on caller) is made on: the current one, or the
// one in the object variable the call names (null: Nothing, destroyed or not an object; the
// general path raises the error). The caller's local holds it while the call runs.
__attribute__((always_inline)) inline InterObjRep* CallTarget(const StackFrame& caller,
                                                              const RegCode::Instr* p) {
  const int at = p[1].w >> 1;
  if (!at) return caller.me;
  const ValueCell* c = caller.vars[at - 1];
  InterObjRep* o = c->type == kTypeObject ? c->obj.rep : nullptr;
  return o && !o->isDestroyed() ? o : nullptr;
}

// The function the call at p (an OP_CALL run on caller) calls now on the object me, the
// call checked against it: its code linked, its by-reference arguments of their parameters'
// types. Null: the call does not fit (the debugger's hook, too, sends calls through the
// general path).
__attribute__((always_inline)) inline InterProcField* RegCallBind(StackFrame& caller, const RegCode::Instr* p,
                                                                  InterObjRep*& me) {
  InterProcField* fn = InstrPtr<InterProcField>(p[0]);
  if (g_execHookFlags || !(me = CallTarget(caller, p))) return nullptr;
  // The binding holds while no signature changed and the name still finds it on this
  // object (the name's cache answers without a look-up then).
  const Sid& s = *static_cast<const Sid*>(InstrPtr<Cid>(p[1])->head());
  if ((uint32_t)p->slot != g_generation || s.memberObj != me || s.memberGen != g_generation ||
      s.memberField != fn) {
    fn = RegCallRebind(p, me);
    if (!fn) return nullptr;
  }
  // (The parameters were checked for this generation: when compiled, or when bound again.
  // A procedure the debugger armed is never bound: arming it starts a new generation.)
  if (!fn->procCode()->linked()) return nullptr;
  const RegCode::Instr* args = p + 2;
  // (A variable the caller holds is of its type: the caller's code checked its cell when it
  // started, and nothing gives a typed local's cell another type.)
  if (p[1].a)
    for (int i = 0; i < p->a; ++i)
      if ((p[1].a >> i & 1) && caller.vars[args[i].slot]->type != (unsigned char)args[i].k.l) return nullptr;
  return fn;
}

// The guard of a call compiled in place (OP_INLINE at p, run on caller): whether the call
// would run the body compiled there now (see regcode_inline.cpp). Another object than the
// one it was last checked on, or a signature changed since: InlineRebind looks again.
// (Freeing an object changes the generation: an object found where the last one was is
// that one.) A body that names data members (w set) runs only on the caller's own object,
// whose members it was compiled for.
bool InlineRebind(const RegCode::Instr* p, InterObjRep* me);
__attribute__((always_inline)) inline bool InlineHolds(const StackFrame& caller, const RegCode::Instr* p) {
  InterObjRep* me;
  if (g_execHookFlags || g_frameDepth >= kMaxCallDepth || !(me = CallTarget(caller, p)) ||
      (p->w && me != caller.me))
    return false;
  if ((uint32_t)p->slot != g_generation || InstrPtr<InterObjRep>(p[2]) != me) return InlineRebind(p, me);
  return InstrPtr<InterProcField>(p[0])->procCode()->linkStamp() == (uint32_t)p[1].slot;
}

// A call's frame goes: the procedure-left hook, off the execution stack, its n cells let go
// when they may hold counts (clear).
__attribute__((always_inline)) inline void LeaveCallFrame(StackFrame& f, ValueCell* cells, int n,
                                                          bool clear) {
  if (g_execHookFlags) FrameLeftHook(f);
  g_frameTop = f.caller;
  --g_frameDepth;
  if (clear)
    for (int i = 0; i < n; ++i) cells[i].clear();
}

// Takes the caller's record off the chain when the call came back: what its registers are.
__attribute__((always_inline)) inline CallOutcome LeaveHeld(HeldRegs& held) {
  if (!held.r) return CALL_MADE_FLUSHED;
  g_heldRegs = held.prev;
  return CALL_MADE;
}

// The text a String argument a (not an alias) gives: its variable's (checked a String
// when bound) or its literal's, from the constant register.
__attribute__((always_inline)) inline ValStringRep* ArgumentText(const StackFrame& caller,
                                                                 const RegCode::Instr& a, const Reg* r) {
  return a.slot >= 0 ? caller.vars[a.slot]->str : static_cast<ValStringRep*>(r[a.a].p);
}

// The count of a String argument's text for the callee's cell, into out: a share of a
// variable's or literal's text, or the text made of a CARG_TEXT's texts (texts: the
// caller's argTexts_). false when it cannot be made here: a text not readable as the plain
// run reads it, or no memory (the tree then makes the call).
__attribute__((always_inline)) inline bool TakeArgumentText(const StackFrame& caller, const RegCode::Instr& a,
                                                            const Reg* r, const RegCode::Instr* texts,
                                                            ValStringRep*& out) {
  if (a.d == CARG_TEXT) return (out = RegArgumentText(caller.vars, r, texts + a.slot, a.w)) != nullptr;
  return ShareLentText(ArgumentText(caller, a, r), out);
}

// Puts the argument registers into the new frame's cells (its own cells: a parameter is
// never Static) or, for aliases, gives it the caller's cells (texts: the caller's
// argTexts_). false when a String argument cannot be given (TakeArgumentText): every cell
// then holds a value of its own for the caller to let go, and nothing else has changed.
__attribute__((always_inline)) inline bool PassArguments(StackFrame& caller, StackFrame& f, ValueCell* cells,
                                                         const RegCode::Instr* args, int n, const Reg* r,
                                                         const RegCode::Instr* texts) {
  for (int i = 0; i < n; ++i) {
    const RegCode::Instr& a = args[i];
    if (a.d == CARG_ALIAS) {
      f.vars[i] = caller.vars[a.slot];
      continue;
    }
    const unsigned char t = (unsigned char)a.k.l;
    if (t == kTypeString) {
      cells[i].type = kTypeString;
      if (!TakeArgumentText(caller, a, r, texts, cells[i].str)) return false;
      continue;
    }
    Reg v = r[a.a];
    if (t == kTypeDouble && !IsFloating(a.b)) v.d = (double)v.l;
    cells[i].type = t;
    RegToCell(v, t, cells[i]);
  }
  return true;
}

// The registers nr of callee for the call at p run on caller with the registers r: its
// image, and its arguments' values in its held parameters' registers. (A variable passed by
// reference gives its value: only code that never writes such a parameter holds it.)
__attribute__((always_inline)) inline void RegCallRegisters(const RegCode& callee, StackFrame& caller,
                                                            const RegCode::Instr* p, const Reg* r, Reg* nr) {
  CopyRegs(nr + callee.imageLo_, callee.image_.data(), callee.image_.size());
  const RegCode::Instr* args = p + 2;
  for (int i = 0; i < p->a; ++i) {
    const RegCode::Instr& a = args[i];
    const int pr = callee.paramReg_[i];
    if (pr < 0) continue;  // not held
    const unsigned char t = (unsigned char)a.k.l;
    Reg v;
    if (a.d != CARG_ALIAS) {
      v = r[a.a];
      if (t == kTypeDouble && !IsFloating(a.b)) v.d = (double)v.l;
    } else if (a.w) {
      v = r[a.a];  // the caller holds the variable in this register
    } else {
      CellToReg(*caller.vars[a.slot], t, v);  // of type t (RegCallBind checked it)
    }
    nr[pr] = v;
  }
}

// The callee's frame (see RegCallEnter) made now: from the template, on the execution stack,
// the caller's registers recorded as waiting. (Its depth was counted when the call entered.)
__attribute__((always_inline)) inline void RegCallMakeFrame(InLoopCall& call) {
  const RegCode* callee = call.callee;
  StackFrame& f = call.frame();
  StartCallFrame(f, call.me, call.fn, call.fn->procCode());
  if (callee->sub_) f.kind = FRM_PROCEDURE;
  f.vars = CopyFrameTemplate(call.cells(), callee->frameTemplate_, callee->frameSlots_);
  if (callee->statics_) PointStatics(*call.fn->procCode(), f.vars);
  call.held = HeldRegs{g_heldRegs, call.caller, call.code, call.r, call.aliasesKept};
  g_heldRegs = &call.held;
  f.caller = g_frameTop;
  g_frameTop = &f;
  call.made = true;
}
// A callee's text slots (RegCode::textSlots_) for the call at p, in cells (by frame slot)
// and vars, the slots pointing at them: a String parameter given a local by reference gets
// the local's cell, any other a cell of its own holding a share of the text or the text its
// texts make (texts: the caller's argTexts_); the result gets an empty String. Every text
// slot's own cell is set, so LetTextsGo may clear them all (PureTexts is the same for a pure
// callee, which is lent what it can be). false when an argument cannot be given
// (TakeArgumentText): nothing is held then.
bool GiveTexts(const RegCode& callee, const StackFrame& caller, const RegCode::Instr* p, const Reg* r,
               const RegCode::Instr* texts, ValueCell* cells, ValueCell** vars);
// A lean callee's text slots set up without its frame (GiveTexts into its cells): the
// frame's slots point at them, the others are made with the frame if it is (RegCallMake).
inline bool LeanTexts(InLoopCall& call, StackFrame& caller, const RegCode::Instr* p, const Reg* r) {
  ValueCell* cells = call.cells();
  ValueCell** vars = reinterpret_cast<ValueCell**>(cells + call.callee->frameSlots_);
  if (!GiveTexts(*call.callee, caller, p, r, call.code->argTexts(), cells, vars)) return false;
  call.frame().vars = vars;
  return true;
}
// The cells of mask (bit s: slot s) of those GiveTexts set up for callee let go; its String
// result, if it has one, goes to result first as a count (result null: it goes too).
__attribute__((always_inline)) inline void LetTextsGo(const RegCode& callee, ValueCell* cells, Reg* result,
                                                      uint32_t mask) {
  if (result && callee.textResult_ >= 0) {
    ValueCell& c = cells[callee.textResult_];
    result->p = c.str;  // (text code writes only Strings there)
    c.str = nullptr;
    mask &= ~(1u << callee.textResult_);  // (nothing left there to let go)
  }
  for (uint32_t m = mask; m; m &= m - 1) cells[__builtin_ctz(m)].clear();
}
// The cells of a lean callee's text slots let go, when its frame was never made.
__attribute__((always_inline)) inline void LeaveLeanTexts(InLoopCall& call, Reg* result) {
  LetTextsGo(*call.callee, call.cells(), result, call.callee->textSlots_);
}

// The text slots of a pure callee (RegCode::pure_), which calls nothing and writes no
// parameter: one set of cells and slots serves every loop, as a pure callee runs nothing
// else. Its arguments are lent where they can be, as nothing can change them while it runs:
// a local given by value lends its cell, a literal its text (the code holds it); only a
// text made of texts and the result hold counts of their own.
// The slots the callee runs with for the call at p (of code whose argTexts_ are texts, run
// on caller with the registers r), or null when a text cannot be given (nothing held then).
ValueCell** PureTexts(const RegCode& callee, const StackFrame& caller, const RegCode::Instr* p, const Reg* r,
                      const RegCode::Instr* texts);
// The pure callee's text cells let go, its String result to result first (null: it goes too).
void LetPureTextsGo(const RegCode& callee, Reg* result);
// A pure callee that reached a poll (it has no frame to poll in), running on the registers
// regs (and its text slots, PureTexts) for the call at p of code (run on caller with the
// registers r, from base in mode with members, in the call prev): its call made one run in
// the caller's loop, as a lean callee's would be, its frame made (with those of the lean
// callers it runs in) and the caller's locals it could reach in their cells. The record has
// the callee's registers as they are and its text slots (what was lent given a share now).
// Null when that cannot be done (no memory, the call would take other code): nothing has
// changed then, the pure text slots are as they were.
InLoopCall* RegCallPromote(RegCode& code, StackFrame& caller, const RegCode::Instr* p, Reg* r,
                           const RegCode::Instr* base, int mode, int members, InLoopCall* prev,
                           const RegCode& callee, const Reg* regs);
// The frames of a lean callee that needs its frame after all (out of the dispatch loop), and
// of the lean callers it runs in whose frames wait too: a lean callee calling another lean
// one leaves its own frame unmade (nothing reads it while only registers are computed), so
// the calls without frames are always the newest of the chain. They are made as the calls
// would have made them one by one: each on its caller's frame, its line the one its call
// set, the registers of its caller recorded as waiting.
void RegCallMake(InLoopCall& call);
// Whether the call at p reads the cells of the frame it is made from: the object variable it
// is made through, or a variable passed by reference that the caller does not hold.
__attribute__((always_inline)) inline bool CallReadsCells(const RegCode::Instr* p) {
  return (p[1].w >> 1) || p[1].a;
}

// The record of a call run in the caller's loop, in the memory mem taken after mark: the
// caller's code, frame and registers r, the callee's code, function and object, whether the
// caller's aliases stay in its registers; its frame not made, but for what lean code reads
// and writes of it before it is: the object (members), and the line its calls set.
__attribute__((always_inline)) inline InLoopCall* StartInLoopCall(void* mem, const ValueStack::Mark& mark,
                                                                  RegCode& code, StackFrame& caller, Reg* r,
                                                                  const RegCode* callee, InterProcField* fn,
                                                                  InterObjRep* me, bool aliasesKept) {
  InLoopCall* call = static_cast<InLoopCall*>(mem);
  call->code = &code;
  call->caller = &caller;
  call->r = r;
  call->callee = const_cast<RegCode*>(callee);
  call->fn = fn;
  call->me = me;
  call->mark = mark;
  call->made = false;
  call->aliasesKept = aliasesKept;
  call->frame().me = me;
  call->frame().line = 0;
  return call;
}

// The record of the call at p (an OP_CALL of code, run on caller with the registers r) of fn
// (callee: fn's typed code, or null), with the callee's registers (RegCallRegisters), counted in the depth;
// its frame is not made yet (RegCallMakeFrame, or RegCallMake for a lean callee, which may end without one).
// Null when the call cannot run in the caller's loop (then RegCallRun makes it). The caller fills in where it
// goes on.
__attribute__((always_inline)) inline InLoopCall* RegCallEnter(RegCode& code, StackFrame& caller,
                                                               const RegCode::Instr* p, Reg* r,
                                                               InterProcField* fn, InterObjRep* me,
                                                               const RegCode* callee) {
  // A variable given to a held by-reference parameter: the code that leaves it in its cell
  // (made by the general path the first time).
  // (A parameter the callee never writes holds a copy.)
  if (callee && (p[1].b & callee->writtenRefs_)) callee = callee->unrefCode();
  // (Too deep: RegCallRun raises the error with the caller's registers written back.)
  if (!callee || !callee->inLoop_ || g_frameDepth >= kMaxCallDepth) return nullptr;
  const ValueStack::Mark mark = ValueStack::mark();
  void* mem = ValueStack::takeQuick(callee->frameBytes_);
  if (!mem && !(mem = RegCallTakeSlow(callee->frameBytes_))) return nullptr;
  // (The code that leaves the variables in their cells holds none of them: refMask_ 0.)
  InLoopCall* call =
      StartInLoopCall(mem, mark, code, caller, r, callee, fn, me, !(p[1].b & ~callee->refMask_));
  RegCallRegisters(*callee, caller, p, r, call->regs);
  ++g_frameDepth;
  return call;
}

// The record of a quick call (an OP_CALL marked CALL_QUICK at p, of code run on caller with
// the registers r) when it binds as compiled and its callee's code is quickCallee_ and writes
// no parameter given a local by reference: RegCallEnter's work without the cases such a call
// cannot have. Null: the general path makes the call (nothing has changed). The caller must
// have nothing to write back around the call (no held Statics or members).
__attribute__((always_inline)) inline InLoopCall* RegCallEnterQuick(RegCode& code, StackFrame& caller,
                                                                    const RegCode::Instr* p, Reg* r) {
  InterProcField* fn = InstrPtr<InterProcField>(p[0]);
  InterObjRep* me = caller.me;
  const Sid& s = *static_cast<const Sid*>(InstrPtr<Cid>(p[1])->head());
  if (g_execHookFlags || (uint32_t)p->slot != g_generation || s.memberObj != me ||
      s.memberGen != g_generation || s.memberField != fn || g_frameDepth >= kMaxCallDepth)
    return nullptr;
  ProcCode& proc = *fn->procCode();
  const RegCode* callee = proc.typed();
  // (A local given by reference stays in the caller's registers, and one read before the
  // call or given as a copy keeps its value: the callee holds the parameter and never
  // writes it.)
  if (!callee || !callee->quickCallee_ || callee->resultType_ != p->b || !proc.linked() ||
      ((p[1].b | p[1].d) & (callee->writtenRefs_ | (unsigned char)~callee->refMask_)))
    return nullptr;
  const ValueStack::Mark mark = ValueStack::mark();
  void* mem = ValueStack::takeQuick(callee->frameBytes_);
  if (!mem) return nullptr;
  InLoopCall* call = StartInLoopCall(mem, mark, code, caller, r, callee, fn, me, true);
  Reg* nr = call->regs;
  CopyRegs(nr + callee->imageLo_, callee->image_.data(), callee->image_.size());
  const RegCode::Instr* args = p + 2;
  for (int i = 0; i < p->a; ++i) nr[callee->paramReg_[i]] = r[args[i].a];  // (every one held)
  ++g_frameDepth;
  return call;
}

// The call's CARG_OUT arguments take the callee's parameters as they are at its end, for
// the caller's code to write back (code: the callee's code that ran, on the registers regs;
// a parameter it does not hold is in its frame's cell). Out of line: only calls marked
// CALL_WRITES_BACK need it, and the return paths stay short.
void RegCallCopyOut(const RegCode& code, const Reg* regs, InLoopCall& call);
// The same call's held parameters read again from their cells into regs, when a statement
// run as a tree left the body (it wrote the cells).
void RegCallParamsFromCells(const RegCode& code, Reg* regs, InLoopCall& call);

// The callee's frame goes (its body ended); what the caller's registers are now. The
// record stays readable until its mark is released.
__attribute__((always_inline)) inline CallOutcome RegCallLeave(InLoopCall& call) {
  LeaveCallFrame(call.frame(), call.cells(), call.callee->frameSlots_, !call.callee->frameNumeric_);
  return LeaveHeld(call.held);
}

// While it lives, the results of the calls the instructions [from, to) of frame's code made
// are what the tree's evaluation of those call nodes in frame answers (once each).
class CallReplay {
 public:
  CallReplay(StackFrame& frame, const RegCode::Instr* from, const RegCode::Instr* to, const Reg* r);
  ~CallReplay();
  CallReplay(const CallReplay&) = delete;
  CallReplay& operator=(const CallReplay&) = delete;
  // Takes the remembered result of site in frame (false: none).
  static bool take(StackFrame& frame, const Cid* site, ValueCell& out);

  enum { kMaxCalls = 16 };  // calls in one unit

 private:
  struct Memo {
    const Cid* site;
    Reg value;
    unsigned char type;
    bool taken;
  };
  StackFrame* frame_;
  Memo memo_[kMaxCalls];
  int n_ = 0;
  CallReplay* prev_ = nullptr;
  bool active_ = false;
};

// What the code raises itself (RegCode::raise).
enum RegRaise { kRaiseOverflow, kRaiseMismatch, kRaiseFPOverflow };

// Held locals, Statics, arrays and members to and from their cells: inline where they are
// used, since calls enter and leave them on every call.
__attribute__((always_inline)) inline void RegCode::loadLocals(const std::vector<Held>& list,
                                                               StackFrame& frame, Reg* r) {
  ValueCell** const vars = frame.vars;
  for (const Held& h : list) {
    CellToReg(*vars[h.slot], h.type, r[h.reg]);
  }
}

__attribute__((always_inline)) inline void RegCode::storeLocals(const std::vector<Held>& list,
                                                                StackFrame& frame, const Reg* r) {
  ValueCell** const vars = frame.vars;
  for (const Held& h : list) {
    RegToCell(r[h.reg], h.type, *vars[h.slot]);
  }
}

__attribute__((always_inline)) inline void RegCode::loadStatics(Reg* r) const {
  for (const StaticReg& s : staticRegs_) CellToReg(*s.cell, s.type, r[s.reg]);
}

__attribute__((always_inline)) inline void RegCode::storeStatics(const Reg* r) const {
  for (const StaticReg& s : staticRegs_) RegToCell(r[s.reg], s.type, *s.cell);
}

__attribute__((always_inline)) inline bool RegCode::load(StackFrame& frame, Reg* r, bool members,
                                                         const std::vector<Held>& locals) {
  loadLocals(locals, frame, r);
  // (After a call too: a Static array may have been dimensioned again by the callee.)
  if (!arrays_.empty()) loadArrays(frame, r);
  return !members || heldMembers_.empty() || loadMembers(frame, r);
}

__attribute__((always_inline)) inline void RegCode::flush(StackFrame& frame, const Reg* r, bool members,
                                                          const std::vector<Held>& locals) {
  storeLocals(locals, frame, r);
  if (members && !heldMembers_.empty()) flushMembers(frame, r);
}
