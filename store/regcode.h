// RegCode: a typed register code for the expressions whose types are known.
//
// The trees stay what the parser builds; a statement that evaluates an expression made
// only of Integer, Long, Single and Double locals, constants and plain data members (its own,
// "Me." ones and those of an embedded object) compiles it, the first time it runs, into
// a short sequence of type-specialised instructions on untagged registers, run by one
// dispatch loop. Nothing in such code has side effects, and every instruction that could
// take another path than the plain one (a local or member whose cell holds another type,
// a member that is not a plain own cell, an overflow, a division by zero, a result that
// is not finite) abandons the run: the caller then evaluates the tree, which gives the
// general rules and raises the errors with their usual texts and lines.
//
// Loop code (a whole loop or procedure block) goes further: the Integer, Long, Single and Double
// locals it uses live in registers from its start to its end (held locals), and the
// one-dimensional arrays it indexes are reached through a cache of their elements and
// bounds kept in registers. The plain data members it uses are held the same way (held
// members: one register for every name of one member; the code runs without held
// locals or members when two of them name one member then, or one cannot be held). The
// cells are written back (flushed) before anything else can look at them: a statement
// run as a tree, the statement hook, the poll, a call, an error, the end of the code;
// and read again afterwards. Around a direct call only the Statics, the locals passed
// by reference and the members are (the callee cannot reach the others); the others
// are written back if anything looks at the frames during the call. A member's cell is written back only when
// its value changed (then its object is marked changed). A held member that cannot be found again after such
// a stop (its object or its cell went, its cell's type changed) is given up for the rest of the run: the code
// goes on in its detached twin, in which every instruction that touches a held member's register hands its
// unit to the tree. Constants sit in registers loaded once at the start. The code exists in two forms with
// the same registers: the fast form, which polls for a user break only at its backward jumps and has no
// per-statement work, and the stepping form, which starts every statement with its line, the poll and the
// debugger's statement hook. The fast form runs while no hook is set; the code moves to the stepping form at
// the next backward jump, tree statement or poll after a hook is set (and back when it is gone), so a
// debugger still sees every statement. The line of a failing or erring instruction comes from a table (the
// unit of each instruction).
#pragma once

#include <cstdint>
#include <vector>

#include "interp.h"

class BlockRep;
class ExecNode;

class InterObjRep;

union Reg {
  int32_t l;  // Integer and Long values (Integer results stay in the 16-bit range)
  double d;
  void* p;  // an array cache: the elements
  struct {
    int32_t lower;
    uint32_t count;  // 0: no usable array (every access takes the tree)
  } bounds;          // an array cache: the one dimension (the register after the elements)
  struct {
    int32_t add, mul;
  } lin;           // the constants of a fused Long step chain (OP_LINL, OP_LINKL)
  uint64_t magic;  // a constant divisor's multiplier (OP_IDIVK, OP_MODK: DivisorMagic)
};

// Division of a Long by a constant d (not 0 or -1) as a multiplication: |n| times magic,
// shifted right by shift, is |n| \ |d| for every |n| up to 2^31 (magic = 2^shift / |d|
// rounded up, shift = 31 + the number of bits |d| - 1 takes: the product fits 64 bits). The quotient
// truncates toward zero, as \ does; idiv costs several times as much.
inline void DivisorMagic(int32_t d, uint64_t& magic, unsigned& shift) {
  const uint64_t ad = d < 0 ? 0 - (uint64_t)(int64_t)d : (uint64_t)d;
  unsigned s = 0;
  while ((uint64_t)1 << s < ad) ++s;
  shift = 31 + s;
  magic = (((uint64_t)1 << shift) + ad - 1) / ad;
}
inline int32_t DivideByConstant(int32_t n, int32_t d, uint64_t magic, unsigned shift) {
  const uint32_t an = n < 0 ? 0u - (uint32_t)n : (uint32_t)n;
  const uint32_t q = (uint32_t)((an * magic) >> shift);
  return (int32_t)((n < 0) != (d < 0) ? 0u - q : q);
}

// A plain data member read or written by the code: of the current object (embed null)
// or of the current object's embedded object named embed.
// The cell last found is kept with what it was found for (the current object, the
// signature generation and the cell layout) and used again while they stay the same.
struct MemberRef {
  Sid* name;
  Sid* embed;
  unsigned char type;  // the member's type when compiled (kTypeShort, kTypeLong, kTypeFloat, kTypeDouble)
  InterObjRep* me = nullptr;
  InterObjRep* owner = nullptr;
  ValueCell* cell = nullptr;
  uint32_t generation = 0, layout = 0;
};

// The own cell of a plain data member when it holds m.type (null: take the general path).
// write: the cell is made when missing and the object is given back in owner.
ValueCell* PlainMemberCell(StackFrame& frame, MemberRef& m, bool write, InterObjRep** owner);

// Whether trees are compiled to typed code at all (on unless the process turned it off
// before anything ran: ExecutionStack::setTypedCode).
extern bool g_typedCode;

class RegCode {
 public:
  // The code of e for the frame's procedure, or none() when e is not of that kind.
  static RegCode* compile(StackFrame& frame, ExprNode* e);
  // A member place for a plain data member target (false: not one); obj and field (when
  // given) get the object and field it names now.
  static bool memberTarget(StackFrame& frame, ExprNode* e, MemberRef& out, InterObjRep** obj = nullptr,
                           Field** field = nullptr);
  // Marks a node that was tried and cannot be compiled.
  static RegCode* none();
  // Clears a node's code (at link: slots may have moved).
  static void reset(RegCode*& code);

  // The code of "target = value" (kind ASSIGN_PLAIN or ASSIGN_LET) when the target is a
  // Integer, Long, Single or Double local or plain data member and value compiles; else
  // none().
  static RegCode* compileAssign(StackFrame& frame, ExprNode* target, ExprNode* value, int kind);

  // The typed code of a whole numeric For loop or Do loop (its body included, nested
  // loops and Ifs inline, other statements run as trees from it), or none() when the
  // loop's head cannot be typed or nothing in it would run typed.
  static RegCode* compileLoop(StackFrame& frame, ExecNode* loop);
  // The typed code of a procedure's outer block (its statements as in loop code), or
  // none() when nothing in it would run typed.
  static RegCode* compileBlock(StackFrame& frame, BlockRep* block);
  // Runs loop code in place of the loop node's exec; answers what the node's exec would.
  int execLoop(StackFrame& frame);
  // The same on a frame just made from its procedure's template (the held locals' cells
  // are of their declared types).
  // (A held by-reference argument's cell may be the caller's: execLoop checks it.)
  int execFresh(StackFrame& frame) {
    return heldMembers_.empty() && refHeld_.empty() ? exec(frame, nullptr) : execLoop(frame);
  }
  ~RegCode();

  // Runs; false: the tree must be evaluated instead.
  bool run(StackFrame& frame, Reg& out) { return exec(frame, &out) == 0; }
  // Runs an assignment's code and stores the result (false: nothing was done, the tree
  // must run the statement).
  bool assign(StackFrame& frame, ExprNode* target, int kind);
  unsigned char type() const { return type_; }
  // Worth running in place of a tree that already reads locals and constants in place:
  // more than one operation, or a member or element read.
  bool pays() const { return pays_; }
  // The result as a cell of type().
  void toCell(const Reg& r, ValueCell& out) const;

  enum { kMaxRegs = 64, kMaxCallArgs = 8 };
  struct Instr {
    unsigned char op;
    unsigned char d, a, b;
    // A backward jump: the statements of one pass (the poll's count); an OP_CALL of the
    // detached twin: not 0 when it reads a held member's register (it fails); an OP_STXT: its
    // StringCaseKind.
    unsigned char w;
    int32_t slot;  // a frame slot, an index into members_, a jump target or a register
    Reg k;
  };

  // A piece of loop code and its way back to the tree: when one of its typed
  // instructions cannot go on (nothing has been changed by then), the unit runs as a tree.
  enum UnitKind : unsigned char {
    UNIT_STMT,     // a statement: node->exec, then on after it
    UNIT_COND,     // a loop's or If's condition: the tree's value decides the jump
    UNIT_FORHEAD,  // a For head: start, end and step as the tree evaluates them
    UNIT_LOOP,     // a loop's step and backward jump (never runs as a tree; gives the line)
    UNIT_EACH      // a For Each head: the tree runs the whole loop, then on after it
  };
  // Positions in units are those of the code as compiled (both forms map them: rawTo_).
  struct Unit {
    unsigned char kind = UNIT_STMT;
    unsigned char jumpWhen = 0;  // COND: the truth value that jumps
    unsigned char reg = 0;       // FORHEAD: the end register (the step is in reg + 1)
    unsigned char type = 0;      // FORHEAD: the variable's type
    int line = 0;                // the line the tree has in frame.line there
    ExecNode* node = nullptr;    // STMT, FORHEAD, EACH: the statement
    ExprNode* cond = nullptr;    // COND
    int32_t next = -1;           // pc after the unit (FORHEAD: the loop test)
    int32_t jump = -1;           // COND: where the jump goes
    // STMT: where the exits a statement answers land (-1: out of the code with it).
    int32_t exitFor = -1, exitDo = -1, exitLoop = -1;
  };
  // A local held in a register for the whole loop code: an Integer, Long, Single or Double
  // (type), or a one- or two-dimensional array (type: kTypeArrayFlag | element) whose
  // cache takes reg and reg + 1.
  // A two-dimensional array's cache takes reg + 2 and reg + 3 besides: the bounds of its
  // dimensions (reg + 1 then counts all its elements from 0: OP_IDX2 makes the index).
  struct Held {
    int32_t slot;
    unsigned char reg, type;
    unsigned char dims = 1;  // an array's dimensions
  };
  // A plain data member held in a register (of its type m.type) for the whole loop code.
  struct HeldMember {
    MemberRef m;
    unsigned char reg;
  };

  // A procedure's block whose direct calls run in the caller's loop (no held members, no
  // array caches, a frame made from its template): read by the call path (regcode_call.h).
  // The frame's size with the call's record, its slots and template, whether every slot
  // is a number; the registers a fresh frame starts with from imageLo_ on (the constants,
  // and the held locals' empty values); the register of each held local by slot, read for
  // a call's argument positions (-1: none), and the held result's register (-1: none) and
  // type.
  bool inLoop_ = false;
  // Pure besides: a block that only computes in registers (no cells but the text slots
  // below, no calls or trees), and writes no by-reference argument (given a variable, the
  // register is a copy of it) and no text cell but its String result. Nothing else runs
  // while it runs and any failure changes nothing, so a call of it needs no frame: the
  // caller's loop runs it on spare registers and text cells, and when an instruction fails
  // the caller's unit runs as a tree (which makes the call in full). It may loop: at a poll
  // its call is made one with a frame (RegCallPromote), as a lean callee's would be.
  bool pure_ = false;
  // Pure but for one store of a plain data member of the object called, after which the
  // code ends (every store is followed by the end): a call of it changes nothing until its
  // last step, so it too needs no frame. The caller runs it the same way, when the object
  // called is its own (the member's cell is found from the caller's frame) and it holds no
  // members itself (its registers would miss the store).
  bool storesLast_ = false;
  // Lean: a block whose parameters are all held and whose code reads no cells and has no
  // backward jumps (it may call, and run trees). A call of it makes its frame only when it
  // calls a callee that is not lean, runs a tree or fails; until then nothing can see the
  // frame, so none is needed.
  // A Sub's block may be lean too (it has no result), and lean code may read and write the
  // current object's plain members (OP_LDM, OP_STM: the frame's object is set without it).
  bool lean_ = false;
  // Of a lean block, the String parameters it only reads and its String result, which a
  // call gives cells without making the frame (bit s: frame slot s; see LeanTexts): a
  // parameter by reference the caller's cell, by value one of its own holding a share of
  // the text, the result an empty String. The code writes no other text cell (textsOnly).
  uint32_t textSlots_ = 0;
  int textResult_ = -1;  // the result's slot among them (-1: none)
  // Lean with nothing but registers to give: no text slots, no Statics, its result (if any)
  // held, and neither pure nor storing last (those run without a record). A quick call site
  // (CALL_QUICK) enters it with RegCallEnterQuick.
  bool quickCallee_ = false;
  // Whether a call whose result is of type t (0: none) may take the result this code
  // leaves: in its held result's register, or as its String result's count.
  bool gives(unsigned char t) const { return textResult_ >= 0 ? t == kTypeString : resultType_ == t; }
  // The data of the calls' text arguments (argTexts_).
  const Instr* argTexts() const { return argTexts_.data(); }
  // A Sub's block (its frames are FRM_PROCEDURE).
  bool sub_ = false;
  // The held by-reference arguments by position (bit i: argument i), and the code to run when
  // a call gives one of them another frame's cell (see refHeld_; null: not made yet).
  unsigned char refMask_ = 0;
  // Of those, the ones the code may write (see findWrittenRefs). The others hold a copy of
  // a variable passed to them as well: nothing writes that variable while the code runs.
  unsigned char writtenRefs_ = 0;
  RegCode* unrefCode() const { return unref_ && unref_ != none() ? unref_ : nullptr; }
  bool frameNumeric_ = false;
  // The procedure has Static locals: its frames point them at their own cells, and the
  // code's held ones (staticRegs_) are loaded when a call of it starts and written back when
  // it ends (so it is never pure or storing last: a failure of those must change nothing).
  bool statics_ = false;
  struct StaticReg {
    ValueCell* cell;
    unsigned char reg, type;
  };
  std::vector<StaticReg> staticRegs_;
  void loadStatics(Reg* r) const;
  void storeStatics(const Reg* r) const;
  int frameSlots_ = 0;
  size_t frameBytes_ = 0;
  const ValueCell* frameTemplate_ = nullptr;
  int imageLo_ = kMaxRegs;
  std::vector<Reg> image_;
  signed char paramReg_[kMaxCallArgs];
  int resultReg_ = -1;
  unsigned char resultType_ = 0;

  // Writes the held locals a direct call can reach back to the frame's cells (for a call
  // that keeps the caller's aliases in its registers, the Statics only).
  void flushForCall(StackFrame& frame, const Reg* r, bool members, bool aliasesKept);
  // Writes the held locals that stayed in r during a direct call back to the frame's
  // cells (for a caller waiting in the call whose registers are needed: see HeldRegs);
  // aliases: the locals passed by reference stayed there too (see aliasHeld_).
  void writeBack(StackFrame& frame, const Reg* r, bool aliases) const;

 private:
  friend class RegCompiler;
  friend class LoopCompiler;
  enum { kFail = -1 };
  // Loop code of a loop node or (node null) a block; hold: keep locals in registers;
  // force: even when nothing in it would run typed.
  // refs: a block holds its by-reference arguments too (see execLoop).
  // members: hold the plain data members too (dropped when that does not pay).
  static RegCode* compileRoot(StackFrame& frame, ExecNode* node, BlockRep* block, bool hold, bool force,
                              bool refs = true, bool members = true);
  // Whether holding the members pays: the code loops (reading them once for many uses) and
  // calls nothing (every call would write them back and find them again).
  bool holdingMembersPays() const;
  // Makes image_ and the rest of what a call run in the caller's loop starts from.
  void makeImage(const ProcCode& proc);
  // Whether the code only computes in registers, forward: pure code (which besides writes no
  // held by-reference argument), lean code (which may also call, run trees and reach plain
  // members), or storesLast_ code (pure but for plain member reads and stores, each store
  // followed by the end).
  enum RegisterScope { REGS_PURE, REGS_CALLS, REGS_STORES_LAST };
  bool onlyRegisters(RegisterScope scope) const;
  // Whether the text instruction at i reads no cells but textSlots_ and writes none but
  // textResult_'s.
  bool textsOnly(size_t i) const;
  // Whether the n instructions of text data at data read no cells but textSlots_.
  bool textSlotsOnly(const Instr* data, size_t n) const;
  // Sets textSlots_ and textResult_ (frame: of the procedure the code is the block of);
  // false when a parameter is neither held nor a String (no call of it can be lean).
  bool findTextSlots(const StackFrame& frame);
  // Sets writtenRefs_ (frame: of the procedure the code is the block of). A held argument is
  // written by an instruction that writes its register, or by this procedure's own call given
  // it by reference where that parameter is written. Every one of them counts as written when
  // the code runs a tree statement or calls another procedure (which could reach the variable
  // passed, a Static's or another parameter's), when the procedure has Statics (its own calls
  // reach them), or when one of its by-reference parameters is not held (its writes are not
  // seen).
  void findWrittenRefs(const StackFrame& frame);
  // Runs expression code (out gets the result; kFail: evaluate the tree) or loop code
  // (out null; answers an ExecResult).
  int exec(StackFrame& frame, Reg* out);
  // The dispatch loop; kCalls: the code makes direct calls, which run in this loop (code
  // without them keeps its frame, code and registers fixed for the whole run).
  template <bool kCalls>
  int run(StackFrame& frame, Reg* out);
  // Where the tree's run of unit u goes on (a pc), or (as -1 - result) the exit it answers.
  int32_t fallback(StackFrame& frame, const Unit& u, Reg* regs);
  // The same with the results of the calls made by the instructions [from, to) given
  // again (out of the dispatch loop: the replay's memory stays off its stack frame).
  __attribute__((noinline)) int32_t fallbackReplaying(StackFrame& frame, const Unit& u, const Instr* from,
                                                      const Instr* to, Reg* regs);
  int32_t landing(const Unit& u, int result) const;
  // The pc of the stepping form where the fast form's pc is (at a statement's start: its
  // OP_STMT).
  int32_t steppingPc(int32_t pc) const;
  // The held locals given (held_, or callHeld_ around a direct call): registers from the
  // cells (and array caches made again), and back; with members, the held members too
  // (load: false when one of them cannot be held now, its register then means nothing).
  bool load(StackFrame& frame, Reg* r, bool members, const std::vector<Held>& locals);
  void flush(StackFrame& frame, const Reg* r, bool members, const std::vector<Held>& locals);
  static void loadLocals(const std::vector<Held>& list, StackFrame& frame, Reg* r);
  static void storeLocals(const std::vector<Held>& list, StackFrame& frame, const Reg* r);
  void loadArrays(StackFrame& frame, Reg* r);
  // The held members' values now, in their order (false: one of them cannot be held, or
  // two name one member).
  bool findMembers(StackFrame& frame, Reg* values);
  // The held members' parts of load, flush and canHold (kept out of the paths of code
  // that holds none: calls enter and leave those on every call).
  __attribute__((noinline)) bool loadMembers(StackFrame& frame, Reg* r);
  __attribute__((noinline)) void flushMembers(StackFrame& frame, const Reg* r);
  __attribute__((noinline)) bool canHoldMembers(StackFrame& frame);
  // Whether the frame's cells of the held locals are the frame's own and of their types,
  // and the held members can be held.
  bool canHold(StackFrame& frame);
  [[noreturn]] void raise(StackFrame& frame, const Reg* r, bool members, int mode, size_t pc, int what);
  std::vector<Unit> units_;
  std::vector<Instr> code_;  // expression code, or the fast form of loop code
  std::vector<MemberRef> members_;
  // Loop code: the stepping form; for each form the unit of every instruction, the pc
  // in the other form of every jump's target, and the pc of every compiled position.
  std::vector<Instr> step_;
  std::vector<int32_t> unitAt_[2], alt_[2], rawTo_[2];
  std::vector<Held> held_;  // Integer, Long, Single and Double locals
  // The held locals a direct call can reach (Statics, and locals that a call of this code
  // passes by reference), and the others, which stay in registers during a call.
  std::vector<Held> callHeld_, keptHeld_;
  // callHeld_ split: the Statics, and the others (locals passed by reference). A call run in
  // this loop whose callee holds every variable passed by reference in a register and never
  // writes it (it reads a copy) cannot see those variables' cells: they stay in registers
  // only, like keptHeld_, and only the Statics go to their cells around it.
  std::vector<Held> staticHeld_, aliasHeld_;
  // Held by-reference arguments (a procedure's block): the code runs only on a frame whose
  // cells of them are its own, or when it is pure (it never writes them). Else unref_ runs: the
  // same code with them in their cells (made when first needed).
  std::vector<Held> refHeld_;
  RegCode* unref_ = nullptr;
  std::vector<Held> arrays_;  // array caches
  std::vector<HeldMember> heldMembers_;
  // With held members: the fast and stepping forms detached from them (the same
  // instructions at the same places, those that touch a held member's register failing).
  std::vector<Instr> detached_[2];
  struct PoolEntry {
    unsigned char reg;
    Reg k;
  };
  std::vector<PoolEntry> pool_;  // constants, loaded into their registers at the start
  // The texts of the calls' String arguments given as text expressions (OP_CARG CARG_TEXT:
  // slot where its data starts, w the number of texts): OP_STXT and OP_SREG as a string
  // instruction's data, read when the call is made.
  std::vector<Instr> argTexts_;
  bool hasCalls_ = false;  // an OP_CALL in the code

  // Loop code: what was compiled, and the same code without held locals (made when the
  // frame's cells cannot be held).
  ExecNode* rootNode_ = nullptr;
  BlockRep* rootBlock_ = nullptr;
  RegCode* plain_ = nullptr;
  unsigned char type_ = 0;
  bool pays_ = false;
  // An assignment's target: a frame slot, or (slot -1) the member target_.
  int targetSlot_ = -1;
  MemberRef target_{};
};

// Evaluates a condition through the node's code when it has one (code: the node's
// field; compiled the first time).
bool TypedTest(StackFrame& frame, ExprNode* cond, RegCode*& code);
