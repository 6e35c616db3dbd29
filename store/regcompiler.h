// The typed register code's instruction set and its compiler from linked trees (shared
// by the expression and the loop compilers).
#pragma once

#include <cstring>
#include <deque>

#include "regcode.h"
#include "store/execnode.h"
#include "store/field.h"
#include "store/intrinsics.h"

enum RegOp : unsigned char {
  OP_END,  // the result is register a
  OP_LDS,  // d := Integer local slot
  OP_LDL,  // d := Long local slot
  OP_LDD,  // d := Double local slot
  OP_LDM,  // d := plain member slot (members_), of its compiled type
  OP_LDA,  // d := element a of the one-dimensional array local slot (element type in b)
  OP_K,    // d := k
  OP_CVD,  // d.d := a.l
  OP_ADDS,
  OP_SUBS,
  OP_MULS,
  OP_ADDL,
  OP_SUBL,
  OP_MULL,
  OP_LINL,  // d := ((a + k.lin.add) * k.lin.mul + b) + slot, Longs (fails where a step overflows)
  OP_IDIV,  // Integer or Long \ (the result fits the operands' type)
  OP_MOD,
  OP_ADDD,
  OP_SUBD,
  OP_MULD,
  OP_DIVD,
  OP_EQL,
  OP_NEL,
  OP_GTL,
  OP_LTL,
  OP_GEL,
  OP_LEL,
  OP_EQD,
  OP_NED,
  OP_GTD,
  OP_LTD,
  OP_GED,
  OP_LED,
  OP_AND,
  OP_OR,
  OP_XOR,
  OP_NOT,
  OP_NEGS,
  OP_NEGL,
  OP_NEGD,
  // Conversions and mathematical functions (the general path's rules; a value out of range
  // or of the domain fails).
  OP_CVL,   // d.l := a.d rounded half to even (out of the Long range: fails)
  OP_INTD,  // d.d := Int(a.d) (toward minus infinity)
  OP_FIXD,  // d.d := Fix(a.d) (toward zero)
  OP_ABSS,  // d.l := Abs(a.l) of an Integer
  OP_ABSL,  // the same, Long
  OP_ABSD,
  OP_SQRD,   // d.d := Sqr(a.d)
  OP_SGNL,   // d.l := Sgn(a.l) (an Integer)
  OP_SGND,   // d.l := Sgn(a.d)
  OP_IDIVK,  // d := a \ slot, slot a constant not 0 or -1 (k.magic and b: DivisorMagic)
  OP_MODK,   // d := a Mod slot, the same way
  OP_LINKL,  // d := (a + k.lin.add) * k.lin.mul + slot, Longs (OP_LINL without b)
  OP_LASTUNARY = OP_LINKL,
  // Loop code (RegCode::compileLoop). Jump targets are in slot; a failing instruction
  // hands the current unit back to the tree (see RegCode::Unit).
  OP_STMT,  // a statement starts: cur := unit slot, its line, poll and statement hook
  OP_UNIT,  // cur := unit slot (a condition or a For head), its line when not 0
  OP_EXEC,  // the current unit's statement runs as a tree
  OP_FAIL,  // the current unit runs as a tree
  OP_STS,   // Integer local slot := a (range checked)
  OP_STL,   // Long local slot := a
  OP_STD,   // Double local slot := a
  OP_STM,   // plain member slot (members_) := a (a holds a value of type b)
  OP_MOV,   // d := a
  OP_JMP,   // go to slot
  OP_JF,    // go to slot when the integer a is 0
  OP_JT,    // go to slot when the integer a is not 0
  OP_JFD,   // the same for a Double a
  OP_JTD,
  OP_FORINIT,  // variable (local k.l, type b) := a
  OP_FORTEST,  // leave to slot when the variable is past the end a (step in a + 1)
  OP_FORNEXT,  // variable += step; back to slot unless past the end a
  OP_LINE,     // (no longer made: lines come from the units)
  OP_POLL,     // (no longer made: backward jumps poll)
  OP_RET,      // the loop is done: EXEC_NEXT
  // Held locals and array caches (loop code; see RegCode::Held).
  OP_MOVS,      // d := a, a Long made Integer (range checked)
  OP_LDAS,      // d := element a of the Integer array cached in registers slot, slot + 1
  OP_LDAL,      // the same, Long
  OP_LDAD,      // the same, Double
  OP_STAS,      // element a of the Integer array cached in registers slot, slot + 1 := b
  OP_STAL,      // the same, Long
  OP_STAD,      // the same, Double
  OP_FORTESTR,  // leave to slot when the variable in register d (type b) is past the end a
  OP_FORNEXTR,  // register d += step (a + 1); back to slot unless past the end a
  OP_JMPB,      // back to slot (a loop's backward jump: polls)
  OP_JEQL,      // go to slot when a = b (integers)
  OP_JNEL,
  OP_JGTL,
  OP_JLTL,
  OP_JGEL,
  OP_JLEL,
  // Direct calls (regcode_call.h).
  OP_CALL,  // d := a Basic Function of the current object
  OP_CARG,  // the data of an OP_CALL (never run)
  // String functions and String locals (regcode_string.h).
  OP_STRFN,   // d := Len, InStr or Asc of texts (a counts the data after it)
  OP_SSTORE,  // String local slot := a concatenation of texts (a counts the data)
  OP_STXT,    // the data of a text: a String local, a literal, a slice of one, a Chr
  OP_SREG,    // the data of an integer argument: register a
  // Fused operations (made by the compiler from two).
  OP_MULADDD,  // d := a * b + register slot (Doubles; fails where the product or the sum would)
  // Two-dimensional arrays (their cache: see RegCode::Held).
  OP_IDX2,   // d := the index of element [a, b] of the array cached at slot (out of range: fails)
  OP_CSITE,  // the first data of an OP_CALL: the call's site (never run; reads no register)
  OP_SCHR,   // String local slot := Chr(a) (a loop's usual way to make a one-byte text)
  // Singles: a register holds a Single's value as a Double (exactly), and every result of
  // Single type is rounded to a Single by OP_RNDF, as the general path rounds it.
  OP_LDF,   // d.d := Single local slot
  OP_STF,   // Single local slot := a.d (a Single's value already)
  OP_RNDF,  // d.d := a.d rounded to a Single (finite and past the Single range: fails)
  OP_LDAF,  // d := element a of the Single array cached in registers slot, slot + 1
  OP_STAF,  // element a of the Single array cached in registers slot, slot + 1 := b.d
  OP_ADDF,  // d.d := a.d + b.d rounded to a Single (fails as OP_ADDD then OP_RNDF would)
  OP_SUBF,
  OP_MULF,
  OP_DIVF,
  OP_MATHD,  // d.d := Tan (the MATH_ code in b) of a.d (not finite: fails)
  OP_SMOVE,  // String local slot := the text whose count register a holds (a call's String result)
  OP_POWD,   // d.d := a.d ^ b.d (not finite: fails)
  // A String Function's result read as a text (a call text, STXT_CALL): held in one of a few
  // cells from the call until the instruction that reads it is done.
  OP_SMOVEC,  // call text slot := the text whose count register a holds
  OP_SFREE,   // call texts slot to slot + a - 1 let go
  // For Each over a one-dimensional array cached in registers (RegCode::Held): its elements
  // by offset, as the tree goes through them.
  OP_EACHHEAD,  // d := 0 (the offset), d + 1 := the count of elements of the array cached at
                // slot (0, the array not usable: fails)
  OP_EACH,      // leave to slot when offset a is past that count (in a + 1) or the array cached at
                // b, else d := the element (its type in w; a text: String local k) and a += 1
  // A For over a Double held in register d (the end in a, the step in a + 1).
  OP_FORTESTD,  // leave to slot when the variable is past the end
  OP_FORNEXTD,  // the variable += step (not finite: overflow); back to slot unless past the end
  OP_BOUND,     // d.l := the lower (w 0) or upper bound of dimension b (from 1) of the array local
                // slot (no such dimension: fails)
  OP_SEL,       // d := a when register slot is not 0 (w: a Double), else b (IIf of two typed values)
  // A String Function compiled in place of its call (regcode_inline.cpp): its site follows
  // (an OP_CSITE whose slot is the callee's link stamp), as an OP_CALL's does, then an
  // OP_CSITE whose k is the object the call was last checked on.
  OP_INLINE,  // the call would still call the Function compiled here (k, checked for the
              // signature generation slot; w: on the caller's own object), else fails
  OP_SIND,  // d.d := Sin(a.d), and Cos, Atn, Exp, Log: each its own operation (a call of the
  OP_COSD,  // C library's, as OP_MATHD makes, costs as much as ours); a result that is not
  OP_ATND,  // finite fails (the Log of a number not above 0 too)
  OP_EXPD,
  OP_LOGD,
  // A Static of a body of numbers compiled in place: its persistent cell (k.p), which the
  // guard's link stamp keeps the callee's.
  OP_LDST,  // d := the Static's cell, of type b (holding another type: fails)
  OP_STST,  // the Static's cell := a, of type b (never fails: an OP_LDST of the body checked
            // the cell's type, and nothing between could change it)
  OP_LASTOP = OP_STST
};

// Which operand registers an instruction reads (the For instructions read their end and
// step registers besides; those are never constants).
inline bool ReadsA(unsigned char op) {
  switch (op) {
    case OP_LDS:
    case OP_LDL:
    case OP_LDD:
    case OP_LDF:
    case OP_LDM:
    case OP_K:
    case OP_STMT:
    case OP_UNIT:
    case OP_EXEC:
    case OP_FAIL:
    case OP_JMP:
    case OP_JMPB:
    case OP_LINE:
    case OP_POLL:
    case OP_RET:
    case OP_FORTEST:
    case OP_FORNEXT:
    case OP_FORTESTR:
    case OP_FORNEXTR:
    case OP_FORTESTD:
    case OP_FORNEXTD:
    case OP_CALL:  // a counts its OP_CARGs
    case OP_STRFN:
    case OP_SSTORE:
    case OP_STXT:
    case OP_CSITE:
    case OP_SFREE:
    case OP_BOUND:
    case OP_INLINE:
    case OP_LDST:
      return false;
    default:
      return true;
  }
}
inline bool ReadsB(unsigned char op) {
  return (op >= OP_ADDS && op <= OP_XOR) || (op >= OP_STAS && op <= OP_STAD) ||
         (op >= OP_JEQL && op <= OP_JLEL) || op == OP_MULADDD || op == OP_IDX2 || op == OP_STAF ||
         (op >= OP_ADDF && op <= OP_DIVF) || op == OP_POWD || op == OP_SEL;
}
// The instructions that compute register d from their operands (and write nothing else).
inline bool WritesD(unsigned char op) {
  return (op >= OP_LDS && op <= OP_LASTUNARY) || op == OP_MOV || op == OP_MOVS ||
         (op >= OP_LDAS && op <= OP_LDAD) || op == OP_MULADDD || op == OP_LDF || op == OP_RNDF ||
         op == OP_LDAF || (op >= OP_ADDF && op <= OP_DIVF) || op == OP_MATHD || op == OP_POWD ||
         (op >= OP_SIND && op <= OP_LOGD) || op == OP_SEL || op == OP_LDST;
}
// An instruction that never fails (after a variable was written in place, or a Static,
// nothing may).
inline bool Quiet(unsigned char op) {
  return op == OP_MOV || op == OP_K || op == OP_CVD || (op >= OP_EQL && op <= OP_NOT) || op == OP_SEL;
}
// An instruction that reads a third register, in slot.
inline bool ReadsSlotReg(unsigned char op) { return op == OP_MULADDD || op == OP_SEL; }
inline bool IsJump(unsigned char op) {
  switch (op) {
    case OP_JMP:
    case OP_JF:
    case OP_JT:
    case OP_JFD:
    case OP_JTD:
    case OP_FORTEST:
    case OP_FORNEXT:
    case OP_FORTESTR:
    case OP_FORNEXTR:
    case OP_FORTESTD:
    case OP_FORNEXTD:
    case OP_JMPB:
    case OP_EACH:
      return true;
    default:
      return op >= OP_JEQL && op <= OP_JLEL;
  }
}
// The instructions that jump backwards (and poll).
inline bool IsBackJump(unsigned char op) {
  return op == OP_FORNEXT || op == OP_FORNEXTR || op == OP_FORNEXTD || op == OP_JMPB;
}

// One instruction: operation, destination and operand registers, a slot and a constant.
inline RegCode::Instr MakeInstr(unsigned char op, int d, int a, int b, int32_t slot, int32_t k = 0) {
  RegCode::Instr in{};
  in.op = op;
  in.d = (unsigned char)d;
  in.a = (unsigned char)a;
  in.b = (unsigned char)b;
  in.slot = slot;
  in.k.l = k;
  return in;
}

inline bool IsRegType(unsigned char t) {
  return t == kTypeShort || t == kTypeLong || t == kTypeDouble || t == kTypeFloat;
}
// Whether frame slot is one of its procedure's by-reference parameters (its cell then
// another frame's variable).
inline bool ByRefArgument(const StackFrame& frame, int slot) {
  return frame.proc && slot < frame.proc->parmCount() && !frame.code->slot(slot).byValue;
}
// Whether code makes a call at or after from (a text read before would be read after it:
// see InText), or does what a call does: writes a Static of a Function compiled in place.
inline bool CallsFrom(const std::vector<RegCode::Instr>& code, size_t from) {
  for (size_t i = from; i < code.size(); ++i)
    if (code[i].op == OP_CALL || code[i].op == OP_STST) return true;
  return false;
}
// A type whose registers hold Doubles (a Single's value is one).
inline bool IsFloating(unsigned char t) { return t == kTypeDouble || t == kTypeFloat; }
// A register of type from given to a parameter of type to as the general path would
// convert it, without any check: the same type or a widening (a Single's register holds
// a Double already; an integer made a Single is rounded: not a widening).
inline bool Widens(unsigned char from, unsigned char to) {
  if (from == kTypeFloat || to == kTypeFloat) return from == to || to == kTypeDouble;
  return from == to || (from == kTypeShort && to == kTypeLong) || (from != kTypeDouble && to == kTypeDouble);
}
// The instructions reading and writing an element of type t (kTypeShort, kTypeLong,
// kTypeFloat or kTypeDouble) of an array cached in registers.
inline unsigned char LoadElementOp(unsigned char t) {
  return t == kTypeShort ? OP_LDAS : t == kTypeLong ? OP_LDAL : t == kTypeFloat ? OP_LDAF : OP_LDAD;
}
inline unsigned char StoreElementOp(unsigned char t) {
  return t == kTypeShort ? OP_STAS : t == kTypeLong ? OP_STAL : t == kTypeFloat ? OP_STAF : OP_STAD;
}

// A number cell of type t (kTypeShort, kTypeLong, kTypeFloat or kTypeDouble) into
// register out.
inline void CellToReg(const ValueCell& c, unsigned char t, Reg& out) {
  if (t == kTypeDouble)
    out.d = c.d;
  else if (t == kTypeFloat)
    out.d = c.f;
  else if (t == kTypeLong)
    out.l = c.l;
  else
    out.l = c.s;
}

// Register v into a number cell of type t (its type already).
inline void RegToCell(const Reg& v, unsigned char t, ValueCell& c) {
  if (t == kTypeDouble)
    c.d = v.d;
  else if (t == kTypeFloat)
    c.f = (float)v.d;
  else if (t == kTypeLong)
    c.l = v.l;
  else
    c.s = (int16_t)v.l;
}

// A pointer kept in an instruction's constant (the data of calls and text functions).
template <class T>
T* InstrPtr(const RegCode::Instr& in) {
  T* p;
  std::memcpy(static_cast<void*>(&p), &in.k, sizeof p);
  return p;
}

template <class T>
void SetInstrPtr(RegCode::Instr& in, T* p) {
  static_assert(sizeof p <= sizeof in.k, "a pointer fits the constant");
  std::memcpy(static_cast<void*>(&in.k), &p, sizeof p);
}

// A call of a String Function compiled in place (regcode_inline.cpp): in the callee's body
// a name of a parameter reads the call's argument, compiled in the scope outer (null: the
// caller's own).
class InterProcField;
struct InlineScope {
  const InlineScope* outer;
  InterProcField* fn;
  const ProcCode* code;  // the callee's (linked)
  Cid* call;
  ExprNode* value;  // the body's one expression (a body of numbers: null)
  // A body of numbers compiled in place: the register of each of the callee's slots
  // it names (-1: none); its names read those, not the arguments.
  std::vector<signed char> regs;
  // The names of data members in such a body, each with its register.
  std::vector<std::pair<ExprNode*, int>> members;
  ExprNode* arg(int i) const { return call->arg((size_t)i); }
  unsigned char type(int i) const { return code->slot(i).type; }  // parameter i's
};
// A text of a concatenation: its expression, the scope its names are read in, and whether
// it must be a text operand (a String parameter's argument: a number given there is
// converted by the call, not concatenated).
struct TextPiece {
  ExprNode* e;
  const InlineScope* scope;
  bool text;
};

// Compiles a tree into registers; any node it does not know fails the whole expression.
class RegCompiler {
 public:
  RegCompiler(StackFrame& frame, RegCode& code) : frame_(frame), code_(code) {}

  // The register holding e's value and its type; false: not compilable.
  bool expr(ExprNode* e, int& reg, unsigned char& type) {
    switch (e->type()) {
      case EXPR_LONG:
      case EXPR_DOUBLE: {
        // Literals read nothing from the frame.
        StackFrame none;
        ValueCellVar c;
        e->eval(none, c.c);
        return cellConstant(c.c, reg, type);
      }
      case EXPR_SID:
        if (scope_ && static_cast<Sid*>(e)->bind == BIND_SLOT)
          return parameter(static_cast<Sid*>(e), reg, type);
        if (scope_ && !scope_->regs.empty() && static_cast<Sid*>(e)->bind == BIND_NAME)
          return scopeMember(e, reg, type);
        return sid(static_cast<Sid*>(e), reg, type);
      case EXPR_MID: {
        if (scope_ && !scope_->regs.empty()) return scopeMember(e, reg, type);
        int target;
        if (Cid* c = memberCall(e, target))
          return inlinedValue(e, reg, type) || call(c, reg, type, false, target);
        MemberRef m;
        InterObjRep* obj;
        Field* f;
        if (!RegCode::memberTarget(frame_, e, m, &obj, &f)) return false;
        return member(m, obj, f, reg, type);
      }
      case EXPR_CID:
        if (isCall(static_cast<Cid*>(e)))
          return inlinedValue(e, reg, type) || call(static_cast<Cid*>(e), reg, type);
        return element(static_cast<Cid*>(e), reg, type);
      case EXPR_BINARY:
        return binary(static_cast<BinaryOp*>(e), reg, type);
      case EXPR_UNARY:
        return unary(static_cast<UnaryOp*>(e), reg, type);
      case EXPR_INTRINSIC:
        return mathFunction(e, reg, type) || boundFunction(e, reg, type) || choice(e, reg, type) ||
               stringFunction(e, reg, type);
      default:
        return false;
    }
  }

  // "local = text & text ...", the target a String local (regcode_string.cpp).
  bool stringAssign(Assignment* a);
  // The String local target (or its element, when element is the index) := value, whose
  // names are read in scope (regcode_string.cpp).
  bool storeTexts(int target, ExprNode* element, ExprNode* value, const InlineScope* scope);
  // A call statement of a Sub compiled in place (regcode_inline.cpp): a body of one
  // assignment of texts to a String parameter given a String local by reference, as that
  // assignment to the local, or a body of assignments of numbers (inlineNumbers); false:
  // nothing emitted.
  bool inlineStatement(ExprNode* e);
  // A call statement of a Sub or Function of the current object, by name or through Me,
  // or of the object in a local variable (regcode_call.cpp).
  bool callStatement(ExprNode* e, int& reg, unsigned char& type) {
    int target = -1;
    Cid* c = e->type() == EXPR_CID ? static_cast<Cid*>(e) : memberCall(e, target);
    return c && isCall(c) && call(c, reg, type, true, target);
  }

  bool emit(unsigned char op, int d, int a, int b, int32_t slot = 0) {
    code_.code_.push_back(MakeInstr(op, d, a, b, slot));
    return true;
  }
  // Temporaries count up from 0 (or a loop's base); held locals and constants take
  // registers from the top down, above every temporary ever used.
  int newReg() {
    if (next_ >= high_) return -1;
    if (next_ > maxTemp_) maxTemp_ = next_;
    return next_++;
  }
  int highRegs(int n) {
    if (high_ - n <= maxTemp_) return -1;
    high_ -= n;
    return high_;
  }
  // Calls through object variables that held no object when compiled (their statements run
  // as trees) so far: a loop with one is better compiled on its own when it first runs.
  int lateTargets() const { return lateTargets_; }
  // Register a (a Double's value, or an integer's) rounded to a Single, as the general
  // path rounds a result or a value stored (a new register unless it was a Single).
  bool toSingle(int& a, unsigned char& t) {
    if (t == kTypeFloat) return true;
    const int d = newReg();
    if (d < 0) return false;
    if (t != kTypeDouble) emit(OP_CVD, d, a, 0);
    emit(OP_RNDF, d, t != kTypeDouble ? d : a, 0);
    a = d;
    t = kTypeFloat;
    return true;
  }
  // Register a (of type t) rounded for a store into type to, as the general path rounds
  // it: a floating value made a Long half to even (an Integer's range is the store's to
  // check), any value made a Single; a new register unless nothing was to be done.
  bool roundFor(int& a, unsigned char& t, unsigned char to) {
    if (!IsFloating(to) && IsFloating(t)) {
      const int d = newReg();
      if (d < 0) return false;
      emit(OP_CVL, d, a, 0);
      a = d;
      t = kTypeLong;
    }
    return to != kTypeFloat || toSingle(a, t);
  }
  // Register a (of type t) converted to type to as the general path converts a value given
  // to a parameter or a For's bounds: roundFor, then an Integer's range checked (OP_MOVS:
  // the unit runs as a tree, which raises the overflow); a widening is left to the reader.
  bool convertTo(int& a, unsigned char& t, unsigned char to) {
    if (!roundFor(a, t, to)) return false;
    if (to == kTypeShort && t == kTypeLong) {
      const int d = newReg();
      if (d < 0) return false;
      emit(OP_MOVS, d, a, 0);
      a = d;
      t = kTypeShort;
    }
    return Widens(t, to);
  }
  // Members stay in their cells (read and written by OP_LDM and OP_STM).
  void leaveMembers() { holdMembers_ = false; }
  // Whether a Function compiled in place may write its Statics (the caller then checks that
  // nothing after those writes can fail: the tree would make the call again).
  void allowStaticWrites(bool on) { staticWrites_ = on; }
  // Expressions of loop code take their registers from base on.
  void setRegBase(int base) { next_ = base; }
  StackFrame& frame() { return frame_; }

  // Loop code keeps its locals in registers. By-reference arguments stay in their cells,
  // unless refs: the code then runs only on frames whose cells of them are their own (given
  // a copy of a value, see RegCode::execLoop), or is pure and never writes them. An array
  // given by reference is cached as a local one: the cache is made from the cell its slot
  // points at, wherever the array could have changed (a statement run as a tree, a call
  // that makes a frame, a poll).
  void holdLocals(bool refs) {
    hold_ = true;
    const int n = frame_.code ? frame_.code->slotCount() : 0;
    heldReg_.assign((size_t)n, -1);
    bool inCells = false;  // a by-reference argument of a number left in its cell
    for (int i = 0; i < n; ++i)
      if (ByRefArgument(frame_, i) && !(frame_.code->slot(i).type & kTypeArrayFlag) &&
          (!refs || i >= RegCode::kMaxCallArgs)) {
        heldReg_[(size_t)i] = -2;
        inCells = inCells || IsRegType(frame_.code->slot(i).type);
      }
    // Such an argument may be one of the procedure's own Statics (a call of it given the
    // Static by reference): the two names are one cell, so the Statics stay in theirs too.
    for (int i = 0; inCells && i < n; ++i)
      if (frame_.code->slot(i).statik >= 0) heldReg_[(size_t)i] = -2;
  }
  // The register holding local slot (typed scalar or array), made on first use; -1: none.
  // dims: an array's, as indexed (an array indexed both ways is not held).
  int held(int slot, unsigned char dims = 1) {
    if (!hold_ || slot < 0 || (size_t)slot >= heldReg_.size()) return -1;
    int& h = heldReg_[(size_t)slot];
    const unsigned char t = frame_.code->slot(slot).type;
    // (String arrays are held by the string code only, one-dimensional.)
    const bool array =
        (t & kTypeArrayFlag) && (IsRegType(t & 0x1F) || ((t & 0x1F) == kTypeString && dims == 1));
    if (h != -1) {
      if (h >= 0 && array)
        for (RegCode::Held& a : code_.arrays_)
          if (a.slot == slot && a.dims != dims) return -1;
      return h < 0 ? -1 : h;
    }
    if (!array && (!IsRegType(t) || heldCount_ >= kMaxHeld)) return -1;
    const int r = highRegs(!array ? 1 : dims == 2 ? 4 : 2);
    if (r < 0) return -1;  // no room: stays in its cell
    h = r;
    RegCode::Held e{slot, (unsigned char)r, t, dims};
    if (array) {
      code_.arrays_.push_back(e);
    } else {
      code_.held_.push_back(e);
      ++heldCount_;
    }
    return r;
  }

  // The register holding the member m names (obj's field f now), made on first use;
  // -1: none. Every name of one member in the code gets its one register.
  int heldMember(const MemberRef& m, InterObjRep* obj, Field* f) {
    if (!hold_ || !holdMembers_) return -1;
    for (const HeldKey& k : heldKeys_)
      if (k.obj == obj && k.field == f) return k.reg;
    if (heldKeys_.size() >= kMaxHeldMembers) return -1;
    const int r = highRegs(1);
    if (r < 0) return -1;
    heldKeys_.push_back(HeldKey{obj, f, r});
    RegCode::HeldMember h;
    h.m = m;
    h.reg = (unsigned char)r;
    code_.heldMembers_.push_back(h);
    return r;
  }

  // Constants become registers loaded once at the start: the loads of the instructions
  // from on (one statement's) go, and their readers up to the register's next write read
  // the constant's register; keep: a register read after them (its load stays).
  void fold(size_t from, int keep);

 private:
  // A call of a Basic Function of the current object (regcode_call.cpp).
  bool isCall(const Cid* c) const;
  // The call of "Me.name(args)" (target -1: the same call as "name(args)", the name looked
  // up on the current object either way) or "var.name(args)" on the object in the local
  // variable var (target its slot); null: e is neither.
  Cid* memberCall(ExprNode* e, int& target) const;
  // The Basic procedure the call c names now on the object it is made on (target: the
  // local holding it, -1 the current object), that object in on (null: the local holds no
  // object, and the answer is null too); null: no such procedure.
  InterProcField* calledProcedure(Cid* c, int target, InterObjRep*& on);
  // statement: a Sub may be called (its result type 0); target: the local holding the
  // object called (-1: the current object).
  bool call(Cid* c, int& reg, unsigned char& type, bool statement = false, int target = -1);
  // A String argument of a call (regcode_call.cpp): a local variable's cell (by reference;
  // not when the call is nested in the integer arguments of texts, which it could change),
  // a share of a local's or a literal's text, or a text made of texts when the call is made
  // (CARG_TEXT: not for a variable or member given by reference, which the tree writes back,
  // and for an element so given only to a pure callee, which never writes it: pureOnly is
  // then set); false: none of those.
  bool stringArgument(ExprNode* e, bool byRef, bool nested, RegCode::Instr& arg, bool& pureOnly);
  // An element given by reference that the call's code writes back after the call: its
  // cache, index and value registers, and the slots of the locals its index reads (bit s:
  // slot s).
  struct ElementOut {
    int cache, index, value;
    uint64_t reads;
  };
  // The element c given by reference to a parameter of type pt, when it can be written back
  // by the code (regcode_call.cpp): of a local array of pt (not a Static, not another
  // frame's: no call reaches it), indexed by arithmetic of such integer locals and literals
  // (the same element after the call, unless the call is given one of those locals); its
  // value read. false: nothing emitted.
  bool elementOut(Cid* c, unsigned char pt, ElementOut& out);
  bool textArgument(ExprNode* e, bool byRef, RegCode::Instr& arg, bool& pureOnly);  // (regcode_string.cpp)
  // "s = F(args)" of a Function giving a String into the String local target: the call,
  // then OP_SMOVE (regcode_string.cpp); false: nothing emitted.
  bool stringCall(ExprNode* e, int target);
  // The call e of a Function giving a String, its result's count in reg (pure: made only
  // when its callee is pure); false: not such a call (nothing emitted).
  bool stringResultCall(ExprNode* e, bool pure, int& reg);
  // A String Function's call read as a text (e): the call, made only when its callee is
  // pure, then OP_SMOVEC into a call text, which head (an OP_STXT) reads; false: nothing
  // emitted.
  bool callText(ExprNode* e, RegCode::Instr& head);
  // The texts of the concatenation e (its names read in scope) appended to texts (count of
  // them so far): its operands in their order, or e alone (text: it must be a text); a
  // call compiled in place gives its body's texts; false: more than a string instruction
  // takes.
  bool concatenation(ExprNode* e, TextPiece* texts, int& count, const InlineScope* scope = nullptr,
                     bool text = false);
  // The data of count texts (a string instruction's) appended to data: each a text operand
  // or a typed number; false: one is neither.
  bool textData(const TextPiece* texts, int count, std::vector<RegCode::Instr>& data);
  // Whether textData takes the texts (tried: nothing it compiled kept).
  bool compiles(const TextPiece* texts, int count);
  // The scope of e when it is a call of a String Function that can be compiled in place
  // (regcode_inline.cpp): its guard (OP_INLINE) emitted; null: not such a call, nothing
  // emitted.
  const InlineScope* inlined(ExprNode* e);
  // What inlined and inlineStatement share: the procedure e calls now when it may be
  // compiled in place (linked, not armed, its arguments all given), with its call (c), the
  // local holding the object called (target, -1: the current object) and that object (on).
  InterProcField* inlineCallee(ExprNode* e, Cid*& c, int& target, InterObjRep*& on);
  // The scope of the call c of fn compiled in place (value its body's expression), its guard
  // emitted.
  InlineScope* enterInline(InterProcField* fn, Cid* c, ExprNode* value, int target, InterObjRep* on);
  // The call c of the Sub fn compiled in place when its body is one assignment of texts to
  // a String parameter given a String local by reference; false: nothing emitted.
  bool inlineText(InterProcField* fn, Cid* c, int target, InterObjRep* on);
  // The call c of fn compiled in place when its body is a few assignments of numbers to its
  // parameters and locals: the arguments into registers, the body on them (regcode_inline.cpp).
  // A Sub's call statement (result null) then writes back the variables given by reference
  // that the body writes; a Function's call (of a number) writes none back (it may write
  // only copies) and gives its value's register in result. false: nothing emitted.
  bool inlineNumbers(InterProcField* fn, Cid* c, int target, InterObjRep* on, int* result = nullptr);
  // The call e of a Function of a number compiled in place (inlineNumbers): its value in reg,
  // of its type; false: not such a call, nothing emitted.
  bool inlinedValue(ExprNode* e, int& reg, unsigned char& type);
  // A parameter of the call compiled in place (scope_) read as a number: its argument's
  // value, as the parameter's type.
  bool parameter(Sid* s, int& reg, unsigned char& type);
  // A data member named in the body of numbers compiled in place (scope_): its register.
  bool scopeMember(ExprNode* e, int& reg, unsigned char& type);
  // An assignment of such a body (scope_ scope): its value into the register of its slot
  // or member, or (fresh: in an If's branch, a slot only) into a new one that the slot's
  // register becomes in scope.regs.
  bool inlineAssign(const Assignment* a, InlineScope& scope, bool fresh);
  // An If of such a body: every condition and branch computed, then each slot a branch
  // assigned given the value of the branch that runs (OP_SEL). false: its branches hold
  // what may fail but by an overflow.
  bool inlineIf(ExecNode* n, InlineScope& scope);
  // A register of a body of numbers compiled in place holding a copy of a variable (its
  // home register) that the body writes, read from it by the instruction at mov; done: the
  // body writes the variable itself (writeInPlace).
  struct Copy {
    int reg, home;
    size_t mov;
    bool done = false;
  };
  // The copies whose variable the body may write itself, because nothing after that write
  // can fail (and run the call again as a tree), are done so: the body's instructions from
  // bodyFrom on (its temporaries from register bodyRegs on) name the home register in
  // place of the copy, and the copy's read goes, as does a move of a value into it (the
  // instruction that computes the value writes the variable). The scope's registers follow.
  void writeInPlace(std::vector<Copy>& copies, InlineScope& scope, size_t bodyFrom, int bodyRegs);
  // While it lives, the compiler may compile anything: when it goes, nothing compiled
  // since is kept (a try of a way to compile).
  struct Attempt {
    RegCompiler& rc;
    const size_t code, members, args, reads;
    const int next, calls;
    const bool refs;
    explicit Attempt(RegCompiler& c)
        : rc(c),
          code(c.code_.code_.size()),
          members(c.code_.members_.size()),
          args(c.code_.argTexts_.size()),
          reads(c.heldReads_.size()),
          next(c.next_),
          calls(c.callTexts_),
          refs(c.refText_) {}
    ~Attempt() {
      rc.code_.code_.resize(code);
      rc.code_.members_.resize(members);
      rc.code_.argTexts_.resize(args);
      rc.heldReads_.resize(reads);
      rc.next_ = next;
      rc.callTexts_ = calls;
      rc.refText_ = refs;
    }
  };
  // scope_ set while it lives.
  struct InScope {
    const InlineScope*& at;
    const InlineScope* const was;
    InScope(const InlineScope*& a, const InlineScope* s) : at(a), was(a) { at = s; }
    ~InScope() { at = was; }
  };
  // Abs, Fix, Int, Sgn, Sqr, Atn, Cos, Exp, Log, Sin or Tan of a number.
  bool mathFunction(ExprNode* e, int& reg, unsigned char& type) {
    IntrMath* f = dynamic_cast<IntrMath*>(e);
    if (!f || f->argCount() != 1) return false;
    const int fn = f->function();
    const bool other = fn == MATH_ATN || fn == MATH_COS || fn == MATH_EXP || fn == MATH_LOG ||
                       fn == MATH_SIN || fn == MATH_TAN;
    if (fn != MATH_ABS && fn != MATH_FIX && fn != MATH_INT && fn != MATH_SGN && fn != MATH_SQR && !other)
      return false;
    int a;
    unsigned char t;
    if (!expr(f->arg(0), a, t)) return false;
    if ((fn == MATH_SQR || other) && !toDouble(a, t)) return false;
    if (other) {
      reg = newReg();
      type = kTypeDouble;
      const unsigned char op = fn == MATH_SIN   ? OP_SIND
                               : fn == MATH_COS ? OP_COSD
                               : fn == MATH_ATN ? OP_ATND
                               : fn == MATH_EXP ? OP_EXPD
                               : fn == MATH_LOG ? OP_LOGD
                                                : OP_MATHD;
      return reg >= 0 && emit(op, reg, a, fn);
    }
    if ((fn == MATH_FIX || fn == MATH_INT) && !IsFloating(t)) {
      reg = a;  // an integer is its own Int and Fix
      type = t;
      return true;
    }
    reg = newReg();
    if (reg < 0) return false;
    type = fn == MATH_SGN ? (unsigned char)kTypeShort : t;
    switch (fn) {
      case MATH_ABS:
        return emit(t == kTypeShort ? OP_ABSS : t == kTypeLong ? OP_ABSL : OP_ABSD, reg, a, 0);
      case MATH_FIX:
        return emit(OP_FIXD, reg, a, 0);
      case MATH_INT:
        return emit(OP_INTD, reg, a, 0);
      case MATH_SGN:
        return emit(IsFloating(t) ? OP_SGND : OP_SGNL, reg, a, 0);
      default:
        return emit(OP_SQRD, reg, a, 0);
    }
  }
  // IIf(cond, a, b) of typed values of one type: both computed, then one chosen. The tree
  // computes only the one chosen, so neither may call or write a Static (a Function's
  // compiled in place); an instruction of the other that fails (1 / x where x is 0) sends
  // the unit to the tree, which then gives the right value.
  bool choice(ExprNode* e, int& reg, unsigned char& type) {
    IntrIIf* f = dynamic_cast<IntrIIf*>(e);
    if (!f || f->argCount() != 3) return false;
    const size_t from = code_.code_.size();
    int c, a, b;
    unsigned char tc, tb;
    if (!expr(f->arg(0), c, tc) || !expr(f->arg(1), a, type) || !expr(f->arg(2), b, tb) || tb != type)
      return false;
    if (CallsFrom(code_.code_, from)) return false;
    reg = newReg();
    if (reg < 0) return false;
    RegCode::Instr in = MakeInstr(OP_SEL, reg, a, b, c);
    in.w = IsFloating(tc) ? 1 : 0;
    code_.code_.push_back(in);
    return true;
  }
  // LBound or UBound of an array local (or argument) of any element type, of the first
  // dimension or of the one a literal names: read from the array when the code runs.
  bool boundFunction(ExprNode* e, int& reg, unsigned char& type) {
    IntrBound* f = dynamic_cast<IntrBound*>(e);
    if (!f || f->arg(0)->type() != EXPR_SID) return false;
    const Sid* s = static_cast<const Sid*>(f->arg(0));
    if (s->bind != BIND_SLOT || !frame_.code || s->slot < 0 || s->slot >= frame_.code->slotCount() ||
        !(frame_.code->slot(s->slot).type & kTypeArrayFlag))
      return false;
    int dim = 1;
    if (f->argCount() == 2) {
      if (f->arg(1)->type() != EXPR_LONG) return false;
      StackFrame none;  // (a literal reads nothing from the frame)
      ValueCellVar c;
      f->arg(1)->eval(none, c.c);
      dim = CellToLong(c.c);
      if (dim < 1 || dim > 8) return false;  // the tree raises the error
    } else if (f->argCount() != 1) {
      return false;
    }
    reg = newReg();
    if (reg < 0) return false;
    type = kTypeLong;
    RegCode::Instr in = MakeInstr(OP_BOUND, reg, 0, dim, s->slot);
    in.w = f->function() == BOUND_UPPER ? 1 : 0;
    code_.code_.push_back(in);
    return true;
  }
  // Register a (of type t) as a Long, rounded as the general path rounds a Double (a new
  // register when it held a Double).
  bool toLong(int& a, unsigned char& t) {
    if (!IsFloating(t)) return true;
    int d = newReg();
    if (d < 0) return false;
    emit(OP_CVL, d, a, 0);
    a = d;
    t = kTypeLong;
    return true;
  }
  // Len, InStr or Asc of String locals, literals, elements and slices of them, Str of a
  // number and Chr (regcode_string.cpp).
  bool stringFunction(ExprNode* e, int& reg, unsigned char& type);
  // The text data of e into data; cased: UCase and LCase too (for readers that follow a
  // text's case: concatenations and comparisons).
  bool textOperand(ExprNode* e, bool cased, std::vector<RegCode::Instr>& data);
  // A comparison with a text on one side: both sides such texts, compared as the tree
  // compares strings; false: not typed (nothing emitted).
  bool textComparison(BinaryOp* e, int& reg, unsigned char& type) {
    type = kTypeShort;
    return textComparison(e->left(), e->right(), e->op() - BinaryOp::EQ, reg);
  }

  bool constant(int& reg, unsigned char& type, unsigned char t, double v) {
    reg = newReg();
    if (reg < 0) return false;
    RegCode::Instr in{};
    in.op = OP_K;
    in.d = (unsigned char)reg;
    if (IsFloating(t))
      in.k.d = v;
    else
      in.k.l = (int32_t)v;
    code_.code_.push_back(in);
    type = t;
    return true;
  }

  // c is a(i) or a(i, j) of a local array of Integers, Longs or Doubles: s the local, t
  // its slot type (kTypeArrayFlag | element).
  bool arrayLocal(Cid* c, Sid*& s, unsigned char& t) const {
    if (c->meFirst() || !c->head() || c->head()->type() != EXPR_SID || c->argCount() < 1 || c->argCount() > 2)
      return false;
    s = static_cast<Sid*>(c->head());
    if (s->bind != BIND_SLOT || !frame_.code || s->slot < 0 || s->slot >= frame_.code->slotCount())
      return false;
    t = frame_.code->slot(s->slot).type;
    return (t & kTypeArrayFlag) && IsRegType(t & 0x1F);
  }

  // The index register of c's element (its integer indexes; of a two-dimensional array, the
  // index OP_IDX2 makes) and its array cache register (-1: none, a one-dimensional array).
  bool index(Cid* c, Sid* s, int& i, int& cache) {
    unsigned char ti;
    if (!expr(c->arg(0), i, ti) || IsFloating(ti)) return false;
    if (c->argCount() == 1) {
      cache = held(s->slot);
      return true;
    }
    int j;
    unsigned char tj;
    if (!expr(c->arg(1), j, tj) || IsFloating(tj)) return false;
    cache = held(s->slot, 2);
    const int k = newReg();
    if (cache < 0 || k < 0) return false;
    emit(OP_IDX2, k, i, j, cache);
    i = k;
    return true;
  }

  // a(i) or a(i, j) of a local array of Integers, Longs or Doubles with integer indexes.
  bool element(Cid* c, int& reg, unsigned char& type) {
    Sid* s;
    unsigned char t;
    if (!arrayLocal(c, s, t)) return false;
    int i, cache;
    if (!index(c, s, i, cache)) return false;
    reg = newReg();
    if (reg < 0) return false;
    type = (unsigned char)(t & 0x1F);
    if (cache >= 0) return emit(LoadElementOp(type), reg, i, 0, cache);
    return emit(OP_LDA, reg, i, type, s->slot);
  }

 public:
  // The array cache register of target a(i) (a one-dimensional array of Integers, Longs
  // or Doubles held by loop code) and the index register; false: not one.
  bool elementTarget(ExprNode* e, int& cache, int& index, unsigned char& type) {
    if (e->type() != EXPR_CID) return false;
    Cid* c = static_cast<Cid*>(e);
    Sid* s;
    unsigned char t;
    if (!arrayLocal(c, s, t)) return false;
    if (c->argCount() == 1 && held(s->slot) < 0) return false;
    if (!this->index(c, s, index, cache) || cache < 0) return false;
    type = (unsigned char)(t & 0x1F);
    return true;
  }
  // Whether e always gives a text when the code runs it: a text operand (textOperand's
  // kinds), or a concatenation of such; "a + b" of two of them concatenates as "&" does
  // (a number on either side would add).
  bool textual(ExprNode* e);
  // The comparison cc (BinaryOp's order from EQ) of the texts left and right, each a text
  // operand, compared as the tree compares strings: reg holds its truth; false: not typed
  // (nothing emitted).
  bool textComparison(ExprNode* left, ExprNode* right, int cc, int& reg);
  // The call texts a string instruction reads are let go after it: the count in use when
  // it started (first), and the instruction that lets go of those made since.
  struct CallTexts {
    RegCompiler& rc;
    const int first;
    explicit CallTexts(RegCompiler& c) : rc(c), first(c.callTexts_) {}
    ~CallTexts() { rc.callTexts_ = first; }
    void release() {
      if (rc.callTexts_ > first) rc.emit(OP_SFREE, 0, rc.callTexts_ - first, 0, first);
      rc.callTexts_ = first;
    }
  };

 private:
  bool cellConstant(const ValueCell& c, int& reg, unsigned char& type) {
    if (c.type == kTypeShort) return constant(reg, type, kTypeShort, c.s);
    if (c.type == kTypeLong) return constant(reg, type, kTypeLong, c.l);
    if (c.type == kTypeDouble) return constant(reg, type, kTypeDouble, c.d);
    if (c.type == kTypeFloat) return constant(reg, type, kTypeFloat, c.f);
    return false;
  }

  bool sid(Sid* s, int& reg, unsigned char& type) {
    switch (s->bind) {
      case BIND_SLOT: {
        if (!frame_.code || s->slot < 0 || s->slot >= frame_.code->slotCount()) return false;
        unsigned char t = frame_.code->slot(s->slot).type;
        if (!IsRegType(t)) return false;
        const int h = held(s->slot);
        if (h >= 0) {
          // No instruction reads a held local: a call later in the unit must know.
          heldReads_.push_back(HeldRead{s->slot, code_.units_.size()});
          reg = h;
          type = t;
          return true;
        }
        reg = newReg();
        if (reg < 0) return false;
        type = t;
        return emit(t == kTypeShort   ? OP_LDS
                    : t == kTypeLong  ? OP_LDL
                    : t == kTypeFloat ? OP_LDF
                                      : OP_LDD,
                    reg, 0, 0, s->slot);
      }
      case BIND_CONST:
        return cellConstant(*static_cast<const ValueCell*>(s->cache), reg, type);
      case BIND_TRUE:
        return constant(reg, type, kTypeShort, -1);
      case BIND_FALSE:
        return constant(reg, type, kTypeShort, 0);
      case BIND_NAME: {
        MemberRef m;
        InterObjRep* obj;
        Field* f;
        if (!RegCode::memberTarget(frame_, s, m, &obj, &f)) return false;
        return member(m, obj, f, reg, type);
      }
      default:
        return false;
    }
  }

  bool member(const MemberRef& m, InterObjRep* obj, Field* f, int& reg, unsigned char& type) {
    const int h = heldMember(m, obj, f);
    if (h >= 0) {
      // Read without an instruction, as a held local (a call later in the unit must know).
      heldReads_.push_back(HeldRead{-1, code_.units_.size()});
      reg = h;
      type = m.type;
      return true;
    }
    reg = newReg();
    if (reg < 0) return false;
    type = m.type;
    code_.members_.push_back(m);
    return emit(OP_LDM, reg, 0, 0, (int32_t)code_.members_.size() - 1);
  }

  // Register a as a Double (a new register when it held an integer; a Single's is one).
  bool toDouble(int& a, unsigned char& t) {
    if (IsFloating(t)) {
      t = kTypeDouble;
      return true;
    }
    int d = newReg();
    if (d < 0) return false;
    emit(OP_CVD, d, a, 0);
    a = d;
    t = kTypeDouble;
    return true;
  }

  bool binary(BinaryOp* e, int& reg, unsigned char& type) {
    const int op = e->op();
    switch (op) {
      case BinaryOp::ADD:
      case BinaryOp::SUB:
      case BinaryOp::MUL:
      case BinaryOp::DIV:
      case BinaryOp::IDIV:
      case BinaryOp::MOD:
      case BinaryOp::EQ:
      case BinaryOp::NE:
      case BinaryOp::GT:
      case BinaryOp::LT:
      case BinaryOp::GE:
      case BinaryOp::LE:
      case BinaryOp::AND:
      case BinaryOp::OR:
      case BinaryOp::XOR:
      case BinaryOp::POW:
        break;
      default:
        return false;
    }
    if ((op == BinaryOp::ADD || op == BinaryOp::SUB || op == BinaryOp::MUL) && linear(e, reg, type))
      return true;
    if (op >= BinaryOp::EQ && op <= BinaryOp::LE && textComparison(e, reg, type)) return true;
    int a, b;
    unsigned char ta, tb;
    const int firstTemp = next_;
    if (!expr(e->left(), a, ta)) return false;
    const size_t leftEnd = code_.code_.size();
    if (!expr(e->right(), b, tb)) return false;
    const bool ints = !IsFloating(ta) && !IsFloating(tb);
    const bool shorts = ta == kTypeShort && tb == kTypeShort;
    // A Single with an integer or a Single: the Double result rounded to a Single.
    const bool single = !ints && ta != kTypeDouble && tb != kTypeDouble;
    reg = newReg();
    if (reg < 0) return false;
    switch (op) {
      case BinaryOp::ADD:
      case BinaryOp::SUB:
      case BinaryOp::MUL: {
        const int k = op == BinaryOp::ADD ? 0 : op == BinaryOp::SUB ? 1 : 2;
        if (ints) {
          type = shorts ? kTypeShort : kTypeLong;
          return emit((unsigned char)((shorts ? OP_ADDS : OP_ADDL) + k), reg, a, b);
        }
        if (!toDouble(a, ta) || !toDouble(b, tb)) return false;
        type = kTypeDouble;
        if (single) return type = kTypeFloat, emit((unsigned char)(OP_ADDF + k), reg, a, b);
        if (k == 0 && fuseMulAdd(leftEnd, firstTemp, a, b, reg)) return true;
        return emit((unsigned char)(OP_ADDD + k), reg, a, b);
      }
      case BinaryOp::DIV:
        if (!toDouble(a, ta) || !toDouble(b, tb)) return false;
        type = kTypeDouble;
        if (single) type = kTypeFloat;
        return emit(single ? OP_DIVF : OP_DIVD, reg, a, b);
      case BinaryOp::POW:  // (a Double whatever the operands)
        if (!toDouble(a, ta) || !toDouble(b, tb)) return false;
        type = kTypeDouble;
        return emit(OP_POWD, reg, a, b);
      case BinaryOp::IDIV:
      case BinaryOp::MOD:
      case BinaryOp::AND:
      case BinaryOp::OR:
      case BinaryOp::XOR:
        // Floating operands are rounded to Longs first.
        if (!ints && (!toLong(a, ta) || !toLong(b, tb))) return false;
        type = shorts ? kTypeShort : kTypeLong;
        return emit(op == BinaryOp::IDIV  ? OP_IDIV
                    : op == BinaryOp::MOD ? OP_MOD
                    : op == BinaryOp::AND ? OP_AND
                    : op == BinaryOp::OR  ? OP_OR
                                          : OP_XOR,
                    reg, a, b);
      default: {
        const int k = op - BinaryOp::EQ;
        type = kTypeShort;
        if (ints) return emit((unsigned char)(OP_EQL + k), reg, a, b);
        if (!toDouble(a, ta) || !toDouble(b, tb)) return false;
        return emit((unsigned char)(OP_EQD + k), reg, a, b);
      }
    }
  }

  // Index arithmetic such as a one-dimensional array's, ((x + c1) * c2 + y) + c3 of Long
  // locals or members x and y and constants, in one instruction when it has two steps or more (a missing
  // step: its neutral value). It makes the steps in the tree's order, each failing where the
  // tree's would overflow: where one does, the tree raises the error.
  bool linear(BinaryOp* e, int& reg, unsigned char& type);

  // reg := a + b where a (its code ending at leftEnd) or b is a Double product made just
  // for it: the product's instruction becomes one OP_MULADDD at the end (the product
  // then never goes through a register). Made just for it: in a temporary of the sum's
  // operands (from firstTemp on), not the register of a variable the product was last
  // assigned to (an inlined body's local or a member's copy, read again later).
  bool fuseMulAdd(size_t leftEnd, int firstTemp, int a, int b, int reg) {
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
    // Floating registers wider than a Double (x87) would keep the product unrounded.
    return false;
#endif
    std::vector<RegCode::Instr>& code = code_.code_;
    size_t j;
    int other;
    if (!code.empty() && code.back().op == OP_MULD && code.back().d == b && b != a) {
      j = code.size() - 1;
      other = a;
    } else if (leftEnd > 0 && leftEnd <= code.size() && code[leftEnd - 1].op == OP_MULD &&
               code[leftEnd - 1].d == a && a != b) {
      j = leftEnd - 1;
      other = b;
    } else {
      return false;
    }
    const int product = code[j].d;
    if (product < firstTemp) return false;
    for (size_t i = j + 1; i < code.size(); ++i) {
      const RegCode::Instr& in = code[i];
      if ((ReadsA(in.op) && in.a == product) || (ReadsB(in.op) && in.b == product) || in.d == product)
        return false;
    }
    RegCode::Instr fused = code[j];
    fused.op = OP_MULADDD;
    fused.d = (unsigned char)reg;
    fused.slot = other;
    code.erase(code.begin() + (ptrdiff_t)j);
    code.push_back(fused);
    return true;
  }

  bool unary(UnaryOp* e, int& reg, unsigned char& type) {
    int a;
    unsigned char t;
    if (!expr(e->operand(), a, t)) return false;
    if (e->op() == UNARY_NOT && IsFloating(t)) return false;
    reg = newReg();
    if (reg < 0) return false;
    type = t;
    if (e->op() == UNARY_NOT) return emit(OP_NOT, reg, a, 0);
    return emit(t == kTypeShort ? OP_NEGS : t == kTypeLong ? OP_NEGL : OP_NEGD, reg, a, 0);
  }

  enum { kMaxHeld = 24, kMaxHeldMembers = 12 };
  struct HeldKey {
    InterObjRep* obj;
    Field* field;
    int reg;
  };
  std::vector<HeldKey> heldKeys_;
  StackFrame& frame_;
  RegCode& code_;
  int next_ = 0;
  int high_ = RegCode::kMaxRegs, maxTemp_ = -1;
  bool hold_ = false, holdMembers_ = true;
  int lateTargets_ = 0;
  // Compiling the texts of a string instruction (their integer arguments run before the
  // instruction reads the texts, where the tree reads them first): no call there may be
  // given a String variable by reference, which it could change.
  int inText_ = 0;
  // A call may give a String result (its register then owns a count of the text, which
  // the OP_SMOVE right after it takes): the whole value of an assignment to a String local,
  // or a call text.
  bool stringResult_ = false;
  // The call texts in use (OP_SMOVEC's slots), and whether the call being compiled is
  // made only when its callee is pure (a call text's: made again by the tree when the
  // statement fails after it).
  int callTexts_ = 0;
  bool pureCall_ = false;
  // A text read is a by-reference argument's (see InText in regcode_string.cpp).
  bool refText_ = false;
  // The call compiled in place whose body's names are being compiled (null: none), and
  // the scopes of those calls so far.
  const InlineScope* scope_ = nullptr;
  std::deque<InlineScope> scopes_;
  bool staticWrites_ = false;

  std::vector<int> heldReg_;  // per slot: its register, -1 not yet, -2 never
  // The held locals read so far, with the number of units made when they were read (a
  // unit's reads carry its number + 1); slot -1: a held member.
  struct HeldRead {
    int slot;
    size_t units;
  };
  std::vector<HeldRead> heldReads_;
  int heldCount_ = 0;
};
