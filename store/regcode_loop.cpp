// The loop compiler: a numeric For loop, a For Each over an array of numbers or a Do loop,
// with everything in its body, into one piece of typed register code. Assignments and
// conditions over typed values compile to typed instructions, nested loops and Ifs to
// jumps; any other statement runs as its tree from the code (an EXEC unit). The locals
// the code uses are held in registers, and the code is made in two forms (see regcode.h):
// the fast one, and the stepping one whose statements each start with their line, the
// poll and the statement hook, so that the debugger sees the same statements as with the
// trees.
#include <algorithm>
#include <typeinfo>

#include "regcode_call.h"
#include "regcode_string.h"
#include "regcompiler.h"
#include "store/block.h"
#include "store/execctrl.h"
#include "store/execnode.h"

class LoopCompiler {
 public:
  LoopCompiler(StackFrame& frame, RegCode& code, bool hold, bool refs, bool members)
      : rc_(frame, code), code_(code) {
    if (hold) rc_.holdLocals(refs);
    if (!members) rc_.leaveMembers();
  }

  // Compiles the loop n (or with n null the block b) as the whole code; false when that
  // is not worth it (force: when it can be done at all).
  bool root(ExecNode* n, BlockRep* b, bool force) {
    bool ok = false;
    if (!n)
      block(b), ok = true;
    else if (typeid(*n) == typeid(ForNext))
      ok = forLoop(static_cast<ForNext*>(n));
    else if (typeid(*n) == typeid(DoLoop))
      ok = doLoop(static_cast<DoLoop*>(n));
    if (!ok || (typed_ == 0 && !force)) return false;
    emit(OP_RET);
    finish();
    return true;
  }

 private:
  struct Loop {
    bool isFor;
    int end;  // label
  };

  int32_t at(int32_t label) const { return label < 0 ? -1 : labels_[(size_t)label]; }
  int newLabel() {
    labels_.push_back(-1);
    return (int)labels_.size() - 1;
  }
  void bind(int label) { labels_[(size_t)label] = (int32_t)code_.code_.size(); }
  void emit(unsigned char op, int d = 0, int a = 0, int b = 0, int32_t slot = 0, int32_t k = 0) {
    code_.code_.push_back(MakeInstr(op, d, a, b, slot, k));
  }
  int newUnit(unsigned char kind, int line, ExecNode* node) {
    RegCode::Unit u;
    u.kind = kind;
    u.line = line;
    u.node = node;
    for (auto it = loops_.rbegin(); it != loops_.rend(); ++it) {
      if (u.exitLoop < 0) u.exitLoop = it->end;
      if (it->isFor && u.exitFor < 0) u.exitFor = it->end;
      if (!it->isFor && u.exitDo < 0) u.exitDo = it->end;
    }
    code_.units_.push_back(u);
    return (int)code_.units_.size() - 1;
  }
  RegCode::Unit& unit(int u) { return code_.units_[(size_t)u]; }
  // The instructions after it belong to unit u (their failures run it, their errors
  // have its line).
  void enter(int u) { emit(OP_UNIT, 0, 0, 0, u); }

  // The type of a local that loop code can keep (0: none).
  unsigned char localType(ExprNode* e, int& slot) {
    if (e->type() != EXPR_SID) return 0;
    Sid* s = static_cast<Sid*>(e);
    ProcCode* pc = rc_.frame().code;
    if (s->bind != BIND_SLOT || !pc || s->slot < 0 || s->slot >= pc->slotCount()) return 0;
    slot = s->slot;
    const unsigned char t = pc->slot(s->slot).type;
    return IsRegType(t) ? t : 0;
  }

  // A unit made by make (emitting from the code's end) first with the Functions compiled in
  // place allowed to write their Statics. Kept when nothing after the first such write can
  // fail, or when the writes can wait for the unit's end: a failure runs the unit as a tree,
  // which would make the call again. Else the unit is made again without.
  template <class Make>
  bool writingStatics(Make make) {
    const size_t from = code_.code_.size(), members = code_.members_.size();
    rc_.allowStaticWrites(true);
    const bool made = make();
    rc_.allowStaticWrites(false);
    if (made && (settledAfterStatics(from) || deferStatics(from))) return true;
    code_.code_.resize(from);
    code_.members_.resize(members);
    return make();
  }
  // Moves the unit's Static writes from from on to its end (before its closing jump): the
  // unit then fails, if it does, before any is made. Not when something after a write reads
  // the Static (another call of its Function, a call that may make one) or writes the
  // register it stores, or jumps within the unit.
  bool deferStatics(size_t from) {
    std::vector<RegCode::Instr>& code = code_.code_;
    size_t end = code.size();
    while (end > from && IsJump(code[end - 1].op)) --end;
    std::vector<RegCode::Instr> writes;
    for (size_t i = from; i < end; ++i) {
      const RegCode::Instr& in = code[i];
      if (in.op == OP_STST) {
        writes.push_back(in);
        continue;
      }
      if (writes.empty()) continue;
      if (in.op == OP_CALL || IsJump(in.op)) return false;
      for (const RegCode::Instr& w : writes)
        if (in.d == w.a || (in.op == OP_LDST && in.k.p == w.k.p)) return false;
    }
    size_t to = from;
    for (size_t i = from; i < end; ++i)
      if (code[i].op != OP_STST) code[to++] = code[i];
    std::copy(writes.begin(), writes.end(), code.begin() + (std::ptrdiff_t)to);
    return true;  // (only jumps follow them now)
  }
  bool settledAfterStatics(size_t from) const {
    const std::vector<RegCode::Instr>& code = code_.code_;
    size_t i = from;
    while (i < code.size() && code[i].op != OP_STST) ++i;
    for (; i < code.size(); ++i) {
      const unsigned char op = code[i].op;
      if (!(Quiet(op) || op == OP_STST || op == OP_JMP || (op >= OP_JF && op <= OP_JTD) ||
            (op >= OP_JEQL && op <= OP_JLEL)))
        return false;
    }
    return true;
  }

  // An expression into a register (fresh: temporaries from the current base, else after
  // those in use); false: not typed (nothing emitted).
  bool value(ExprNode* e, int& reg, unsigned char& type, bool fresh = true) {
    const size_t from = code_.code_.size(), members = code_.members_.size();
    if (fresh) rc_.setRegBase(base_);
    if (rc_.expr(e, reg, type)) return true;
    code_.code_.resize(from);
    code_.members_.resize(members);
    return false;
  }

  void block(BlockRep* b) {
    if (!b) return;
    for (size_t i = 0; i < b->nodeCount(); ++i) stmt(b->node(i));
  }

  void stmt(ExecNode* n) {
    const int u = newUnit(RegCode::UNIT_STMT, n->line(), n);
    emit(OP_STMT, 0, 0, 0, u);
    const int after = newLabel();
    unit(u).next = after;
    const size_t from = code_.code_.size(), members = code_.members_.size(), units = code_.units_.size();
    const std::type_info& t = typeid(*n);
    bool done = false;
    if (t == typeid(Assignment)) {
      done = writingStatics([&] { return assign(static_cast<Assignment*>(n)); });
      if (!done) {  // a String local's (regcode_string.cpp)
        code_.code_.resize(from);
        code_.members_.resize(members);
        rc_.setRegBase(base_);
        if ((done = rc_.stringAssign(static_cast<Assignment*>(n)))) ++typed_;
      }
    } else if (t == typeid(SimpleIfThen))
      done = simpleIf(static_cast<SimpleIfThen*>(n));
    else if (t == typeid(ComplexIfThen))
      done = complexIf(static_cast<ComplexIfThen*>(n));
    else if (t == typeid(SelectCase))
      done = selectCase(static_cast<SelectCase*>(n));
    else if (t == typeid(ForNext) || t == typeid(DoLoop)) {
      // A loop calling through an object variable set later (as a block is compiled at its
      // start) runs as its tree, which compiles it on its own when it first runs.
      const int late = rc_.lateTargets();
      done = t == typeid(ForNext) ? forLoop(static_cast<ForNext*>(n)) : doLoop(static_cast<DoLoop*>(n));
      done = done && rc_.lateTargets() == late;
    } else if (t == typeid(FunctionCallStmt))
      done = callStmt(static_cast<FunctionCallStmt*>(n));
    if (!done) {
      code_.code_.resize(from);
      code_.members_.resize(members);
      code_.units_.resize(units);
      emit(OP_EXEC);
    }
    bind(after);
  }

  bool assign(Assignment* a) {
    if (a->kind() > ASSIGN_LET) return false;
    const size_t from = code_.code_.size();
    rc_.setRegBase(base_);
    int slot = -1, held = -1, cache = -1, index = -1;
    MemberRef m{};
    InterObjRep* mobj = nullptr;
    Field* mfield = nullptr;
    unsigned char tt = localType(a->target(), slot);
    if (tt) {
      held = rc_.held(slot);
    } else if (rc_.elementTarget(a->target(), cache, index, tt)) {
      // a(i) = value: the index first, then the value after it
    } else if (RegCode::memberTarget(rc_.frame(), a->target(), m, &mobj, &mfield)) {
      tt = m.type;
      held = rc_.heldMember(m, mobj, mfield);  // written as a held local is
    } else {
      return false;
    }
    int reg;
    unsigned char t;
    if (!value(a->value(), reg, t, cache < 0)) return false;
    if (!rc_.roundFor(reg, t, tt)) return false;
    if (held >= 0) {
      if (tt == kTypeDouble && !IsFloating(t))
        emit(OP_CVD, held, reg);
      else
        emit(tt == kTypeShort && t == kTypeLong ? OP_MOVS : OP_MOV, held, reg);
      rc_.fold(from, -1);
      // The value's last instruction writes the local itself (it reads its operands first
      // and writes nothing when it fails).
      std::vector<RegCode::Instr>& code = code_.code_;
      const size_t n = code.size();
      if (code[n - 1].op == OP_MOV && n >= from + 2 && code[n - 1].a != held &&
          code[n - 2].d == code[n - 1].a && WritesD(code[n - 2].op) && isTemp(code[n - 1].a)) {
        code[n - 2].d = (unsigned char)held;
        code.pop_back();
      } else if (slot >= 0 && code[n - 1].op == OP_MOV && n >= from + 3 &&
                 (code[n - 2].op == OP_CARG || code[n - 2].op == OP_CSITE)) {
        // A call's result: the call writes the local (after the locals it passed by reference
        // are read back).
        size_t c = n - 2;
        while (c > from && (code[c].op == OP_CARG || code[c].op == OP_CSITE)) --c;
        if (code[c].op == OP_CALL && c + 2 + code[c].a == n - 1 && code[c].d == code[n - 1].a &&
            code[n - 1].a != held && isTemp(code[n - 1].a)) {
          code[c].d = (unsigned char)held;
          code.pop_back();
        }
      }
    } else {
      if (tt == kTypeDouble && !IsFloating(t)) {
        const int d = rc_.newReg();
        if (d < 0) return false;
        emit(OP_CVD, d, reg);
        reg = d;
        t = kTypeDouble;
      }
      if (cache >= 0)
        emit(StoreElementOp(tt), 0, index, reg, cache);
      else if (slot >= 0)
        emit(tt == kTypeShort   ? OP_STS
             : tt == kTypeLong  ? OP_STL
             : tt == kTypeFloat ? OP_STF
                                : OP_STD,
             0, reg, 0, slot);
      else {
        code_.members_.push_back(m);
        emit(OP_STM, 0, reg, t, (int32_t)code_.members_.size() - 1);
      }
      rc_.fold(from, -1);
    }
    ++typed_;
    return true;
  }

  // "Name args", "Me.Name args" or "Call Name(args)": a Sub, or a Function whose result is
  // dropped.
  bool callStmt(FunctionCallStmt* s) {
    if (s->kind() == CALL_RAISE_EVENT || !s->call()) return false;
    const size_t from = code_.code_.size();
    rc_.setRegBase(base_);
    if (rc_.inlineStatement(s->call())) {
      rc_.fold(from, -1);
      ++typed_;
      return true;
    }
    int reg;
    unsigned char t;
    if (!rc_.callStatement(s->call(), reg, t)) return false;
    rc_.fold(from, -1);
    ++typed_;
    return true;
  }

  // A temporary register (not a held local's or a constant's).
  bool isTemp(int reg) const {
    for (const RegCode::Held& h : code_.held_)
      if (h.reg == reg) return false;
    for (const RegCode::Held& h : code_.arrays_)
      if (reg >= h.reg && reg < h.reg + (h.dims == 2 ? 4 : 2)) return false;
    for (const RegCode::PoolEntry& e : code_.pool_)
      if (e.reg == reg) return false;
    for (const RegCode::HeldMember& h : code_.heldMembers_)
      if (h.reg == reg) return false;
    return true;
  }

  // Whether the integer arguments of the texts of a call's CARG_TEXT argument read one of
  // the registers marked in regs.
  bool textReads(const RegCode::Instr& arg, const bool* regs) const {
    const std::vector<RegCode::Instr>& data = code_.argTexts_;
    int texts = 0;
    for (size_t k = (size_t)arg.slot; k < data.size(); ++k) {
      if (data[k].op == OP_STXT && ++texts > arg.w) break;  // the next argument's
      if (data[k].op == OP_SREG && regs[data[k].a]) return true;
    }
    return false;
  }

  // The detached twin of a form: what touches a held member's register fails instead
  // (an OP_CALL keeps its place and data, marked: the replay must still see it).
  std::vector<RegCode::Instr> detach(const std::vector<RegCode::Instr>& form) const {
    bool member[RegCode::kMaxRegs] = {};
    for (const RegCode::HeldMember& h : code_.heldMembers_) member[h.reg] = true;
    std::vector<RegCode::Instr> out = form;
    for (size_t i = 0; i < out.size(); ++i) {
      RegCode::Instr& in = out[i];
      if (in.op == OP_CALL) {
        const size_t n = (size_t)in.a;
        bool reads = false;
        for (size_t k = i + 2; k < i + 2 + n && k < out.size(); ++k)
          reads = reads || (out[k].d == CARG_TEXT ? textReads(out[k], member) : member[out[k].a]);
        in.w = (unsigned char)((in.w & ~CALL_DETACHED) | (reads ? CALL_DETACHED : 0));
        i += n + 1;
        continue;
      }
      if (in.op == OP_STRFN || in.op == OP_SSTORE) {
        // Its integer arguments are in its data (OP_SREG): the whole instruction fails
        // when one of them is a held member's register.
        const size_t n = (size_t)in.a;
        bool reads = false;
        for (size_t k = i + 1; k < i + 1 + n && k < out.size(); ++k)
          reads = reads || (out[k].op == OP_SREG && member[out[k].a]);
        if (reads) in = MakeInstr(OP_FAIL, 0, 0, 0, 0);
        i += n;
        continue;
      }
      const bool d = WritesD(in.op) || in.op == OP_FORTESTR || in.op == OP_FORNEXTR || in.op == OP_FORTESTD ||
                     in.op == OP_FORNEXTD || in.op == OP_EACH;
      if ((d && member[in.d]) || (ReadsA(in.op) && member[in.a]) || (ReadsB(in.op) && member[in.b]) ||
          (ReadsSlotReg(in.op) && member[in.slot])) {
        in = MakeInstr(OP_FAIL, 0, 0, 0, 0);
      }
    }
    return out;
  }

  // Goes to label jump when cond's truth is jumpWhen (line: the statement's, for errors).
  void cond(ExprNode* e, int jump, bool jumpWhen, int line) {
    const int u = newUnit(RegCode::UNIT_COND, line, nullptr);
    unit(u).cond = e;
    unit(u).jumpWhen = jumpWhen ? 1 : 0;
    unit(u).jump = jump;
    const int next = newLabel();
    unit(u).next = next;
    enter(u);
    const size_t from = code_.code_.size(), members = code_.members_.size();
    if (logical(e)) {
      // And and Or of comparisons: a jump per comparison, the rest skipped once the truth is
      // known, when nothing skipped could raise an error or call.
      if (jumps(e, jump, jumpWhen) && quiet(from)) {
        ++typed_;
        bind(next);
        return;
      }
      code_.code_.resize(from);
      code_.members_.resize(members);
    }
    if (writingStatics([&] { return jumpOn(e, jump, jumpWhen); }))
      ++typed_;
    else
      emit(OP_FAIL);  // the tree decides every time
    bind(next);
  }

  // The value of e and a jump to target when its truth is when; false: not typed (nothing
  // emitted).
  bool jumpOn(ExprNode* e, int target, bool when) {
    const size_t from = code_.code_.size();
    int reg;
    unsigned char t;
    if (!value(e, reg, t)) return false;
    if (IsFloating(t))
      emit(when ? OP_JTD : OP_JFD, 0, reg, 0, target);
    else
      emit(when ? OP_JT : OP_JF, 0, reg, 0, target);
    rc_.fold(from, -1);
    // An integer comparison and its jump make one instruction.
    std::vector<RegCode::Instr>& code = code_.code_;
    const size_t n = code.size();
    if (n >= from + 2 && (code[n - 1].op == OP_JT || code[n - 1].op == OP_JF) && code[n - 2].op >= OP_EQL &&
        code[n - 2].op <= OP_LEL && code[n - 2].d == code[n - 1].a && isTemp(code[n - 1].a)) {
      static const unsigned char kNot[] = {1, 0, 5, 4, 3, 2};  // = <>, > <=, < >=
      int cc = code[n - 2].op - OP_EQL;
      if (code[n - 1].op == OP_JF) cc = kNot[cc];
      RegCode::Instr& in = code[n - 2];
      in.op = (unsigned char)(OP_JEQL + cc);
      in.d = 0;
      in.slot = code[n - 1].slot;
      code.pop_back();
    }
    return true;
  }

  // A comparison, or And or Or of such: each side is -1 or 0, so the side tested first
  // may decide the truth as the tree's bitwise operator would.
  static bool logical(ExprNode* e) {
    if (e->type() != EXPR_BINARY) return false;
    BinaryOp* b = static_cast<BinaryOp*>(e);
    if (b->op() >= BinaryOp::EQ && b->op() <= BinaryOp::LE) return true;
    return (b->op() == BinaryOp::AND || b->op() == BinaryOp::OR) && logical(b->left()) && logical(b->right());
  }
  // The jumps of the logical e to target when its truth is when.
  bool jumps(ExprNode* e, int target, bool when) {
    BinaryOp* b = static_cast<BinaryOp*>(e);
    if (b->op() != BinaryOp::AND && b->op() != BinaryOp::OR) return jumpOn(e, target, when);
    // A true side decides Or, a false one And: past the other side when it decides the other
    // way.
    const bool decides = b->op() == BinaryOp::OR;
    if (when == decides) return jumps(b->left(), target, when) && jumps(b->right(), target, when);
    const int past = newLabel();
    const bool made = jumps(b->left(), past, !when) && jumps(b->right(), target, when);
    bind(past);
    return made;
  }
  // Whether the code from on neither calls nor can raise an error (a failing load only hands
  // the condition to the tree, which evaluates all of it): comparisons of loaded values.
  bool quiet(size_t from) const {
    const std::vector<RegCode::Instr>& code = code_.code_;
    for (size_t i = from; i < code.size(); ++i) {
      const unsigned char op = code[i].op;
      if (op == OP_STRFN && code[i].w == PLAIN_WHOLE) {
        i += (size_t)code[i].a;  // two whole texts (its data)
        continue;
      }
      if (!(op == OP_LDS || op == OP_LDL || op == OP_LDD || op == OP_LDF || op == OP_LDM || op == OP_K ||
            op == OP_MOV || op == OP_CVD || (op >= OP_EQL && op <= OP_LED) ||
            (op >= OP_JMP && op <= OP_JTD) || (op >= OP_JEQL && op <= OP_JLEL)))
        return false;
    }
    return true;
  }

  // The end of an If's or a Select's branches, the last branch's jump to end just made: the
  // Else block (at other), then end. The jump goes when the Else block is empty: a jump to
  // the next instruction would cost a dispatch on every pass through the branch.
  void elseBlock(int other, int end, BlockRep* b) {
    const size_t jump = code_.code_.size() - 1;
    bind(other);
    block(b);
    if (code_.code_.size() == jump + 1) {
      code_.code_.pop_back();
      bind(other);
    }
    bind(end);
  }

  bool simpleIf(SimpleIfThen* n) {
    const int other = newLabel(), end = newLabel();
    cond(n->cond(), other, false, n->line());
    block(n->thenRep());
    emit(OP_JMP, 0, 0, 0, end);
    elseBlock(other, end, n->elseRep());
    return true;
  }

  bool complexIf(ComplexIfThen* n) {
    const int end = newLabel();
    int next = -1;  // past the last clause
    for (size_t i = 0; i < n->clauseCount(); ++i) {
      IfClause* c = n->clause(i);
      if (next >= 0) bind(next);
      next = newLabel();
      cond(c->cond(), next, false, i ? c->line() : n->line());
      block(c->rep());
      emit(OP_JMP, 0, 0, 0, end);
    }
    if (next < 0) {
      block(n->elseRep());
      bind(end);
    } else {
      elseBlock(next, end, n->elseRep());
    }
    return true;
  }

  // Select Case over a typed number whose Case items are typed numbers, or over a text
  // whose items are texts (String locals, literals, slices), none of it calling a procedure:
  // a failing test runs the whole statement as a tree again, which must not repeat a call.
  // The tests run in order to the first that holds, comparing as the tree does (numbers as
  // Doubles when either side is one, texts as the comparison operators compare them).
  bool selectCase(SelectCase* n) {
    const size_t from = code_.code_.size();
    // A text is read again for each test (nothing the tests run can change it).
    const bool text = rc_.textual(n->selector());
    int sel = -1;
    unsigned char st = 0;
    if (!text) {
      if (!value(n->selector(), sel, st)) return false;
      // Folding removes constant loads: each part is folded before any label in it is bound.
      rc_.fold(from, sel);
    }
    // A number's selector may call (its value is in a register before any test, as the
    // tree evaluates it once); the tests may not: a callee could change a variable the
    // selector's register holds, and a text's selector is read again for each test.
    const size_t tests = code_.code_.size();
    int seld = IsFloating(st) ? sel : -1;  // the selector as a Double, once needed
    auto item = [&](ExprNode* e, int& reg, bool& dbl) {
      unsigned char t;
      if (!e || !value(e, reg, t, false)) return false;
      dbl = IsFloating(t) || IsFloating(st);
      if (dbl && !IsFloating(t)) {
        const int d = rc_.newReg();
        if (d < 0) return false;
        emit(OP_CVD, d, reg, 0);
        reg = d;
      }
      if (dbl && seld < 0) {
        if ((seld = rc_.newReg()) < 0) return false;
        emit(OP_CVD, seld, sel, 0);
      }
      return true;
    };
    enum { EQ, NE, GT, LT, GE, LE };  // the order of the comparison operations
    // The selector compared with the item e by cc, and the jump to target when it holds.
    auto jump = [&](int cc, ExprNode* e, int target) {
      int reg;
      if (text) {
        rc_.setRegBase(base_);  // (each test's truth is dead after its jump)
        if (!e || !rc_.textComparison(n->selector(), e, cc, reg)) return false;
        emit(OP_JT, 0, reg, 0, target);
        return true;
      }
      bool dbl;
      if (!item(e, reg, dbl)) return false;
      if (!dbl) {
        emit((unsigned char)(OP_JEQL + cc), 0, sel, reg, target);
        return true;
      }
      const int d = rc_.newReg();
      if (d < 0) return false;
      emit((unsigned char)(OP_EQD + cc), d, seld, reg);
      emit(OP_JT, 0, d, 0, target);
      return true;
    };
    const int other = newLabel(), end = newLabel();
    std::vector<int> bodies(n->clauseCount());
    for (size_t i = 0; i < n->clauseCount(); ++i) {
      ECaseClauseBase* c = n->clause(i);
      bodies[i] = i && c->successive() ? bodies[i - 1] : newLabel();
      const size_t at = code_.code_.size();
      // The comparison of each Case test but a range (ECC_ order: =, To, Is =, >, <, <=,
      // >=, <>).
      static const int kTest[] = {EQ, -1, EQ, GT, LT, LE, GE, NE};
      const int test = c->test();
      int past = -1;  // a range's label past its test
      if (test == ECC_RANGE) {
        past = newLabel();
        if (!jump(LT, c->expr1(), past) || !jump(LE, c->expr2(), bodies[i])) return false;
      } else if (test < 0 || test > ECC_IS_NE || !jump(kTest[test], c->expr1(), bodies[i])) {
        return false;
      }
      rc_.fold(at, -1);
      if (past >= 0) bind(past);
    }
    emit(OP_JMP, 0, 0, 0, other);
    for (size_t i = text ? from : tests; i < code_.code_.size(); ++i)
      if (code_.code_[i].op == OP_CALL) return false;
    for (size_t i = 0; i < n->clauseCount(); ++i) {
      if (i && n->clause(i)->successive()) continue;
      bind(bodies[i]);
      block(n->clauseRep(i));
      emit(OP_JMP, 0, 0, 0, end);
    }
    elseBlock(other, end, n->elseRep());  // (the last instruction is a jump: to end, or to other)
    ++typed_;
    return true;
  }

  // A numeric For over an Integer or Long local whose start, end and step are typed
  // integers that need no conversion, or over a held Double local.
  bool forLoop(ForNext* f) {
    if (f->loopType() == FOR_EACH_IN) return forEach(f);
    if (f->loopType() != FOR_NUMERIC) return false;
    int slot = -1;
    const unsigned char t = localType(f->var(), slot);
    const bool dbl = t == kTypeDouble;  // (start, end and step any typed numbers, as Doubles)
    if (t != kTypeLong && t != kTypeShort && !dbl) return false;
    // The end and step registers, kept for the whole loop.
    rc_.setRegBase(base_);
    const int R = rc_.newReg();
    if (R < 0 || rc_.newReg() < 0) return false;
    const int u = newUnit(RegCode::UNIT_FORHEAD, f->line(), f);
    unit(u).reg = (unsigned char)R;
    unit(u).type = t;
    enter(u);
    const size_t from = code_.code_.size();
    const int saved = base_;
    base_ = R + 2;
    int rs, re, rst;
    unsigned char ts, te, tst;
    // A value made of the variable's type as the tree converts it (a Double's: made one).
    auto fits = [&](int& reg, unsigned char x) {
      if (!dbl) return rc_.convertTo(reg, x, t);
      if (IsFloating(x)) return true;
      const int d = rc_.newReg();
      if (d < 0) return false;
      emit(OP_CVD, d, reg, 0);
      reg = d;
      return true;
    };
    if (!value(f->start(), rs, ts) || !fits(rs, ts)) return base_ = saved, false;
    if (!value(f->end(), re, te, false) || !fits(re, te)) return base_ = saved, false;
    if (f->step()) {
      if (!value(f->step(), rst, tst, false) || !fits(rst, tst)) return base_ = saved, false;
    } else {
      rst = rc_.newReg();
      if (rst < 0) return base_ = saved, false;
      RegCode::Instr one = MakeInstr(OP_K, rst, 0, 0, 0, 1);
      if (dbl) one.k.d = 1;
      code_.code_.push_back(one);
    }
    const int V = rc_.held(slot);
    if (dbl && V < 0) return base_ = saved, false;
    emit(OP_MOV, R, re);
    emit(OP_MOV, R + 1, rst);
    if (V >= 0)
      emit(OP_MOV, V, rs);
    else
      emit(OP_FORINIT, 0, rs, t, 0, slot);
    rc_.fold(from, -1);
    const int test = newLabel(), body = newLabel(), end = newLabel();
    unit(u).next = test;
    bind(test);
    if (V >= 0)
      emit(dbl ? OP_FORTESTD : OP_FORTESTR, V, R, t, end);
    else
      emit(OP_FORTEST, 0, R, t, end, slot);
    bind(body);
    loops_.push_back(Loop{true, end});
    block(f->body());
    loops_.pop_back();
    enter(newUnit(RegCode::UNIT_LOOP, f->line(), f));
    if (V >= 0)
      emit(dbl ? OP_FORNEXTD : OP_FORNEXTR, V, R, t, body);
    else
      emit(OP_FORNEXT, 0, R, t, body, slot);
    bind(end);
    base_ = saved;
    ++typed_;
    return true;
  }

  // For Each over a one-dimensional array of Integers, Longs, Singles, Doubles or Strings
  // local to the procedure (not an argument, not a Static), into a local of the element
  // type (a number's held in a register): its elements read by offset from the array's
  // cache, no further than the count it had when the loop began. The tree keeps a count on
  // the array and reads it afresh at every pass, up to that count too; the cache is made
  // again wherever something else could have changed the array (a statement run as a tree,
  // the hook, a poll), and only the procedure's own statements could give the local
  // another array: a body that runs any statement as a tree but Exit is not compiled. When
  // the array cannot be read so (not dimensioned, another shape), the tree runs the whole
  // loop.
  bool forEach(ForNext* f) {
    ExprNode* in = f->end() ? f->end() : f->start();
    if (!in || in->type() != EXPR_SID) return false;
    Sid* a = static_cast<Sid*>(in);
    ProcCode* pc = rc_.frame().code;
    if (a->bind != BIND_SLOT || !pc || a->slot < 0 || a->slot >= pc->slotCount()) return false;
    const unsigned char at = pc->slot(a->slot).type, t = at & 0x1F;
    const bool text = t == kTypeString;
    if (!(at & kTypeArrayFlag) || !(IsRegType(t) || text) || pc->slot(a->slot).statik >= 0 ||
        ByRefArgument(rc_.frame(), a->slot))
      return false;
    int slot = -1, V = 0;
    if (text) {
      // A String local (in its cell, which holds nothing else) takes a share of each text.
      ExprNode* v = f->var();
      if (v->type() != EXPR_SID || static_cast<Sid*>(v)->bind != BIND_SLOT) return false;
      slot = static_cast<Sid*>(v)->slot;
      if (slot < 0 || slot >= pc->slotCount() || pc->slot(slot).type != kTypeString ||
          ByRefArgument(rc_.frame(), slot))
        return false;
    } else if (localType(f->var(), slot) != t || (V = rc_.held(slot)) < 0) {
      return false;
    }
    const int cache = rc_.held(a->slot, 1);
    if (cache < 0) return false;
    rc_.setRegBase(base_);
    const int off = rc_.newReg();  // the offset and the count, kept for the whole loop
    if (off < 0 || rc_.newReg() < 0) return false;
    const int end = newLabel(), test = newLabel();
    const int u = newUnit(RegCode::UNIT_EACH, f->line(), f);
    unit(u).next = end;
    enter(u);
    emit(OP_EACHHEAD, off, 0, 0, cache);
    bind(test);
    RegCode::Instr each = MakeInstr(OP_EACH, V, off, cache, end, text ? slot : 0);
    each.w = t;
    code_.code_.push_back(each);
    const size_t body = code_.code_.size();
    const int saved = base_;
    base_ = off + 2;
    loops_.push_back(Loop{true, end});
    block(f->body());
    loops_.pop_back();
    base_ = saved;
    int cur = -1;
    for (size_t i = body; i < code_.code_.size(); ++i) {
      const RegCode::Instr& x = code_.code_[i];
      if (x.op == OP_STMT) cur = x.slot;
      if (x.op == OP_EXEC && (cur < 0 || typeid(*unit(cur).node) != typeid(ExitStmt))) return false;
    }
    enter(newUnit(RegCode::UNIT_LOOP, f->line(), f));
    emit(OP_JMPB, 0, 0, 0, test);
    bind(end);
    ++typed_;
    return true;
  }

  bool doLoop(DoLoop* d) {
    const int top = newLabel(), end = newLabel();
    bind(top);
    const int kind = d->kind();
    if (kind == LOOP_WHILE || kind == LOOP_WEND) cond(d->cond(), end, false, d->line());
    if (kind == LOOP_UNTIL) cond(d->cond(), end, true, d->line());
    loops_.push_back(Loop{false, end});
    block(d->body());
    loops_.pop_back();
    if (kind == LOOP_WHILE_AFTER) cond(d->cond(), end, false, d->line());
    if (kind == LOOP_UNTIL_AFTER) cond(d->cond(), end, true, d->line());
    enter(newUnit(RegCode::UNIT_LOOP, d->line(), d));
    emit(OP_JMPB, 0, 0, 0, top);
    bind(end);
    return true;
  }

  // Labels become positions, and the two forms are made from the compiled code: the fast
  // one without the statement and unit marks, the stepping one with the statement marks.
  void finish() {
    std::vector<RegCode::Instr>& raw = code_.code_;
    for (RegCode::Instr& in : raw)
      if (IsJump(in.op)) in.slot = labels_[(size_t)in.slot];
    for (RegCode::Unit& u : code_.units_) {
      u.next = at(u.next);
      u.jump = at(u.jump);
      u.exitFor = at(u.exitFor);
      u.exitDo = at(u.exitDo);
      u.exitLoop = at(u.exitLoop);
    }
    // A backward jump counts the statements of one pass towards the next poll.
    for (size_t i = 0; i < raw.size(); ++i) {
      if (!IsBackJump(raw[i].op)) continue;
      int n = 0;
      for (size_t j = (size_t)raw[i].slot; j < i; ++j)
        if (raw[j].op == OP_STMT) ++n;
      raw[i].w = (unsigned char)(n < 1 ? 1 : n > 255 ? 255 : n);
    }
    auto kept = [](unsigned char op, int form) { return op != OP_UNIT && (op != OP_STMT || form == 1); };
    for (int form = 0; form < 2; ++form) {
      std::vector<int32_t>& to = code_.rawTo_[form];
      to.assign(raw.size() + 1, 0);
      int32_t pc = 0;
      for (size_t i = 0; i < raw.size(); ++i) {
        to[i] = pc;
        if (kept(raw[i].op, form)) ++pc;
      }
      to[raw.size()] = pc;
    }
    std::vector<RegCode::Instr> forms[2];
    for (int form = 0; form < 2; ++form) {
      int32_t cur = 0;
      for (size_t i = 0; i < raw.size(); ++i) {
        RegCode::Instr in = raw[i];
        if (in.op == OP_STMT || in.op == OP_UNIT) cur = in.slot;
        if (!kept(in.op, form)) continue;
        int32_t alt = -1;
        if (IsJump(in.op)) {
          alt = code_.rawTo_[1 - form][(size_t)in.slot];
          in.slot = code_.rawTo_[form][(size_t)in.slot];
        } else if (in.op == OP_STMT) {
          alt = code_.rawTo_[0][i];
        }
        forms[form].push_back(in);
        code_.unitAt_[form].push_back(cur);
        code_.alt_[form].push_back(alt);
      }
    }
    // A call's site keeps its unit's line (the caller's line while the call runs).
    for (int form = 0; form < 2; ++form)
      for (size_t i = 0; i < forms[form].size(); ++i)
        if (forms[form][i].op == OP_CALL) {
          forms[form][i + 1].slot = code_.units_[(size_t)code_.unitAt_[form][i]].line;
          i += (size_t)forms[form][i].a + 1;
        }
    // A jump to the end is the end (one dispatch less, on the way out of an If's branch).
    for (int form = 0; form < 2; ++form)
      for (RegCode::Instr& in : forms[form])
        if (in.op == OP_JMP && forms[form][(size_t)in.slot].op == OP_RET) in = forms[form][(size_t)in.slot];
    code_.code_.swap(forms[0]);
    code_.step_.swap(forms[1]);
    if (!code_.heldMembers_.empty()) {
      code_.detached_[0] = detach(code_.code_);
      code_.detached_[1] = detach(code_.step_);
    }
  }

  RegCompiler rc_;
  RegCode& code_;
  std::vector<int32_t> labels_;
  std::vector<Loop> loops_;
  int base_ = 0;
  int typed_ = 0;
};

namespace {

// Whether a direct call from code can reach held local h: a Static, or a local a call of
// the code passes by reference (the only ways into another frame's cells while it runs).
bool CallReachable(const RegCode::Held& h, const std::vector<RegCode::Instr>& code, const ProcCode& proc) {
  if (proc.slot(h.slot).statik >= 0) return true;
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i].op != OP_CALL) continue;
    const size_t n = (size_t)code[i].a;
    for (size_t k = i + 2; k < i + 2 + n && k < code.size(); ++k)
      if (code[k].d == CARG_ALIAS && code[k].slot == h.slot) return true;
    i += n + 1;
  }
  return false;
}

}  // namespace

RegCode* RegCode::compileRoot(StackFrame& frame, ExecNode* node, BlockRep* block, bool hold, bool force,
                              bool refs, bool members) {
  if (!frame.code || (!node && !block) || !g_typedCode) return none();
  RegCode* code = new RegCode;
  try {
    LoopCompiler c(frame, *code, hold, refs && block && frame.proc, members);
    if (c.root(node, block, force)) {
      if (!code->heldMembers_.empty() && !code->holdingMembersPays()) {
        // Held members cost a look-up of each at every start and after every call.
        delete code;
        return compileRoot(frame, node, block, hold, force, refs, false);
      }
      for (const Held& h : code->held_) {
        if (!CallReachable(h, code->code_, *frame.code)) {
          code->keptHeld_.push_back(h);
          continue;
        }
        code->callHeld_.push_back(h);
        (frame.code->slot(h.slot).statik >= 0 ? code->staticHeld_ : code->aliasHeld_).push_back(h);
      }
      code->rootNode_ = node;
      code->rootBlock_ = block;
      for (const Instr& in : code->code_) code->hasCalls_ = code->hasCalls_ || in.op == OP_CALL;
      for (const Held& h : code->held_)
        if (ByRefArgument(frame, h.slot)) {
          code->refHeld_.push_back(h);
          code->refMask_ |= (unsigned char)(1u << h.slot);  // (arguments past 8 are never held)
        }
      if (block && hold && code->heldMembers_.empty() && code->arrays_.empty()) {
        code->makeImage(*frame.code);
        const bool params = code->findTextSlots(frame);
        code->lean_ = code->inLoop_ && (code->resultReg_ >= 0 || code->sub_ || code->textResult_ >= 0) &&
                      params && code->onlyRegisters(REGS_CALLS);
        if (!code->lean_) {
          code->textSlots_ = 0;
          code->textResult_ = -1;
        }
        code->pure_ = code->inLoop_ && !code->statics_ && (code->resultReg_ >= 0 || code->textResult_ >= 0) &&
                      code->onlyRegisters(REGS_PURE);
        code->storesLast_ = code->inLoop_ && !code->statics_ && !code->pure_ &&
                            (code->resultReg_ >= 0 || code->sub_) && code->onlyRegisters(REGS_STORES_LAST);
        code->quickCallee_ = code->lean_ && !code->pure_ && !code->storesLast_ && !code->textSlots_ &&
                             code->textResult_ < 0 && !code->statics_ &&
                             (code->resultReg_ >= 0 || code->sub_);
      }
      code->findWrittenRefs(frame);
      return code;
    }
  } catch (...) {
  }
  delete code;
  return none();
}

void RegCode::makeImage(const ProcCode& proc) {
  frameTemplate_ = proc.frameTemplate();
  if (!frameTemplate_) return;
  frameSlots_ = proc.slotCount();
  frameNumeric_ = proc.numericFrame();
  statics_ = !proc.staticSlots().empty();
  for (const Held& h : held_)
    for (const ProcCode::StaticSlot& st : proc.staticSlots())
      if (st.slot == h.slot) staticRegs_.push_back(StaticReg{st.cell, h.reg, h.type});
  frameBytes_ = sizeof(InLoopCall) + (size_t)frameSlots_ * (sizeof(ValueCell) + sizeof(ValueCell*));
  int lo = kMaxRegs;
  for (const PoolEntry& e : pool_) lo = e.reg < lo ? e.reg : lo;
  for (const Held& h : held_) lo = h.reg < lo ? h.reg : lo;
  imageLo_ = lo;
  image_.resize((size_t)(kMaxRegs - lo));
  std::memset(static_cast<void*>(image_.data()), 0, image_.size() * sizeof(Reg));  // 0 and 0.0
  for (const PoolEntry& e : pool_) image_[(size_t)(e.reg - lo)] = e.k;
  for (signed char& r : paramReg_) r = -1;
  for (const Held& h : held_) {
    if (h.slot < kMaxCallArgs) paramReg_[h.slot] = (signed char)h.reg;
    if (h.slot == proc.resultSlot()) {
      resultReg_ = h.reg;
      resultType_ = h.type;
    }
  }
  sub_ = proc.resultSlot() < 0;
  inLoop_ = true;
}

bool RegCode::findTextSlots(const StackFrame& frame) {
  const ProcCode& proc = *frame.code;
  const int args = frame.proc ? frame.proc->parmCount() : 0;
  textSlots_ = 0;
  textResult_ = -1;
  const int rs = proc.resultSlot();
  if (resultReg_ < 0 && rs >= 0 && rs < 32 && proc.slot(rs).type == kTypeString) {
    textSlots_ |= 1u << rs;
    textResult_ = rs;
  }
  if (args > kMaxCallArgs) return false;
  for (int i = 0; i < args; ++i) {
    if (paramReg_[i] >= 0) continue;
    if (proc.slot(i).type != kTypeString) return false;  // in a cell, and no text
    textSlots_ |= 1u << i;
  }
  return true;
}

bool RegCode::textsOnly(size_t i) const {
  const Instr& in = code_[i];
  switch (in.op) {
    case OP_SCHR:
    case OP_SMOVE:
      return in.slot == textResult_;
    case OP_SSTORE:
      if (in.b >= SSTORE_ELEMENT || in.slot != textResult_) return false;
      break;
    case OP_STRFN:
      break;
    default:
      return false;
  }
  const size_t n = in.a < code_.size() - i ? in.a : code_.size() - i - 1;
  return textSlotsOnly(code_.data() + i + 1, n);
}

bool RegCode::textSlotsOnly(const Instr* data, size_t n) const {
  for (size_t k = 0; k < n; ++k) {
    const Instr& t = data[k];
    if (t.op != OP_STXT) continue;  // an integer argument's register
    if (t.d == STXT_ELEMENT || t.d == STXT_CACHED) return false;
    if (t.d == STXT_LOCAL && !(t.slot >= 0 && t.slot < 32 && (textSlots_ >> t.slot & 1))) return false;
  }
  return true;
}

bool RegCode::holdingMembersPays() const {
  bool loops = false;
  for (size_t i = 0; i < code_.size(); ++i) {
    if (code_[i].op == OP_CALL) return false;
    loops = loops || IsBackJump(code_[i].op);
  }
  return loops;
}

bool RegCode::onlyRegisters(RegisterScope scope) const {
  const bool calls = scope == REGS_CALLS;
  // Pure and lean code may loop and use texts; code that stores last only computes, forward.
  const bool loops = scope != REGS_STORES_LAST;
  int stores = 0;
  // (The texts of the calls' String arguments are read from the frame too.)
  if (calls && !textSlotsOnly(argTexts_.data(), argTexts_.size())) return false;
  // No cells but the text slots: every instruction either goes on, calls, or fails (the
  // tree then runs the unit). At a poll lean and pure code make their frames first.
  for (size_t i = 0; i < code_.size(); ++i) {
    const Instr& in = code_[i];
    switch (in.op) {
      case OP_JMPB:
      case OP_FORTESTR:
      case OP_FORNEXTR:
      case OP_FORTESTD:
      case OP_FORNEXTD:
        if (!loops) return false;
        if (!calls && (in.op == OP_FORNEXTR || in.op == OP_FORNEXTD))
          for (const Held& h : refHeld_)
            if (in.d == h.reg) return false;  // a by-reference argument counts
        continue;
      case OP_STRFN:
      case OP_SSTORE:
      case OP_SCHR:
      case OP_SMOVE:
        if (!loops || !textsOnly(i)) return false;
        if (in.op == OP_STRFN || in.op == OP_SSTORE) i += in.a;  // its data
        continue;
      case OP_K:
      case OP_CVD:
      case OP_MOV:
      case OP_MOVS:
      case OP_MULADDD:
      case OP_RNDF:
      case OP_ADDF:
      case OP_SUBF:
      case OP_MULF:
      case OP_DIVF:
      case OP_MATHD:
      case OP_SIND:
      case OP_COSD:
      case OP_ATND:
      case OP_EXPD:
      case OP_LOGD:
      case OP_POWD:
      case OP_SEL:
      case OP_RET:
        break;
      case OP_JMP:
      case OP_JF:
      case OP_JT:
      case OP_JFD:
      case OP_JTD:
      case OP_JEQL:
      case OP_JNEL:
      case OP_JGTL:
      case OP_JLTL:
      case OP_JGEL:
      case OP_JLEL:
        if (!loops && (size_t)in.slot <= i) return false;
        break;
      case OP_CALL:
        if (!calls) return false;
        i += (size_t)in.a + 1;  // its data
        continue;
      case OP_SMOVEC:
      case OP_SFREE:
        if (!calls) return false;
        continue;
      case OP_INLINE:
        // A call compiled in place: its guard finds the object called from the frame's
        // object, which a lean callee's frame has before it is made (not an object
        // variable's cell; pure code runs on its caller's frame).
        if (!calls || i + 2 >= code_.size() || (code_[i + 1].w >> 1)) return false;
        i += 2;  // its data
        continue;
      case OP_LDM:
        if (scope == REGS_PURE) return false;
        break;
      case OP_STM:
        if (calls) break;
        // Stores last: nothing can fail once the member is written.
        if (scope == REGS_PURE || i + 1 >= code_.size() || code_[i + 1].op != OP_RET) return false;
        ++stores;
        continue;  // (its d means nothing)
      case OP_EXEC:
      case OP_FAIL:
        if (!calls) return false;
        break;
      default:
        if (in.op < OP_ADDS || in.op > OP_LASTUNARY) return false;
        break;
    }
    if (!calls && in.op != OP_RET && !IsJump(in.op))
      for (const Held& h : refHeld_)
        if (in.d == h.reg) return false;  // it writes a by-reference argument
  }
  return scope != REGS_STORES_LAST || stores > 0;
}

void RegCode::findWrittenRefs(const StackFrame& frame) {
  writtenRefs_ = refMask_;
  if (refHeld_.empty() || !frame.proc) return;
  const ProcCode& proc = *frame.code;
  const int args = frame.proc->parmCount();
  // (An array given by reference is no number's variable: its elements' stores write none.)
  for (int s = 0; s < proc.slotCount(); ++s)
    if (proc.slot(s).statik >= 0 ||
        (s < args && !proc.slot(s).byValue && !(proc.slot(s).type & kTypeArrayFlag) &&
         (s >= kMaxCallArgs || !(refMask_ & (1u << s)))))
      return;
  unsigned char bitOfReg[kMaxRegs] = {};
  for (const Held& h : refHeld_) bitOfReg[h.reg] = (unsigned char)(1u << h.slot);
  const auto refBit = [&](int32_t slot) {
    return slot >= 0 && slot < kMaxCallArgs ? (unsigned char)(refMask_ & (1u << slot)) : (unsigned char)0;
  };
  // An argument given by reference to this procedure's own parameter to: written when
  // that one is (found below, as often as it changes).
  struct Pass {
    unsigned char from;
    int to;
  };
  std::vector<Pass> passes;
  unsigned char written = 0;
  for (size_t i = 0; i < code_.size(); ++i) {
    const Instr& in = code_[i];
    switch (in.op) {
      case OP_EXEC:
      case OP_FAIL:
        return;  // a statement run as a tree may write any of them
      case OP_STS:
      case OP_STL:
      case OP_STD:
      case OP_STF:
        written |= refBit(in.slot);
        break;
      case OP_FORINIT:
        written |= refBit(in.k.l);
        break;
      case OP_INLINE:
        i += 2;  // (its data: it writes nothing)
        continue;
      case OP_CALL: {
        if (static_cast<const MethodField*>(InstrPtr<InterProcField>(in)) != frame.proc) return;
        for (int k = 0; k < in.a && i + 2 + (size_t)k < code_.size(); ++k) {
          const Instr& a = code_[i + 2 + (size_t)k];
          const unsigned char bit = a.d == CARG_ALIAS ? refBit(a.slot) : 0;
          if (!bit) continue;
          if (!refBit(k)) return;  // (a parameter of its own not held: never, see above)
          passes.push_back(Pass{bit, k});
        }
        written |= bitOfReg[in.d];  // the result goes to it
        i += (size_t)in.a + 1;      // its data
        continue;
      }
      default:
        break;
    }
    if (!IsJump(in.op) && in.op != OP_RET) written |= bitOfReg[in.d];
  }
  for (bool more = true; more;) {
    more = false;
    for (const Pass& p : passes)
      if (((written >> p.to) & 1) && !(written & p.from)) {
        written |= p.from;
        more = true;
      }
  }
  writtenRefs_ = (unsigned char)(written & refMask_);
}

RegCode* RegCode::compileLoop(StackFrame& frame, ExecNode* loop) {
  if (!loop) return none();
  return compileRoot(frame, loop, nullptr, true, false);
}

RegCode* RegCode::compileBlock(StackFrame& frame, BlockRep* block) {
  if (!block) return none();
  return compileRoot(frame, nullptr, block, true, false);
}
