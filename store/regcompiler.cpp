// The compiler's steps that are not short enough to sit in its header.
#include "regcompiler.h"

#include <cstdint>

namespace {

// An Integer or Long constant (not the lowest Long, whose negation overflows).
bool IntConstant(ExprNode* e, int32_t& v) {
  ValueCellVar c;
  if (e->type() == EXPR_LONG) {
    StackFrame none;
    e->eval(none, c.c);
  } else if (e->type() == EXPR_SID && static_cast<Sid*>(e)->bind == BIND_CONST) {
    c.c = *static_cast<const ValueCell*>(static_cast<Sid*>(e)->cache);
  } else {
    return false;
  }
  if (c.c.type == kTypeShort)
    v = c.c.s;
  else if (c.c.type == kTypeLong && c.c.l != INT32_MIN)
    v = c.c.l;
  else
    return false;
  return true;
}
BinaryOp* BinaryOf(ExprNode* e, int op) {
  if (e->type() != EXPR_BINARY) return nullptr;
  BinaryOp* b = static_cast<BinaryOp*>(e);
  return b->op() == op ? b : nullptr;
}
// e is x + c or x - c (c constant): x and c's signed value.
bool AddConstant(ExprNode* e, ExprNode*& x, int32_t& c) {
  BinaryOp* b = BinaryOf(e, BinaryOp::ADD);
  if (!b) b = BinaryOf(e, BinaryOp::SUB);
  if (!b || !IntConstant(b->right(), c)) return false;
  if (b->op() == BinaryOp::SUB) c = -c;
  x = b->left();
  return true;
}
// e is p * c or c * p (c constant): p and c.
bool MulConstant(ExprNode* e, ExprNode*& p, int32_t& c) {
  BinaryOp* b = BinaryOf(e, BinaryOp::MUL);
  if (!b) return false;
  if (IntConstant(b->right(), c)) {
    p = b->left();
    return true;
  }
  if (!IntConstant(b->left(), c)) return false;
  p = b->right();
  return true;
}
// A local, member or constant (compiling it twice changes nothing and costs little).
bool LeafOperand(ExprNode* e) { return e->type() == EXPR_SID || e->type() == EXPR_LONG; }

}  // namespace

void RegCompiler::fold(size_t from, int keep) {
  std::vector<RegCode::Instr>& code = code_.code_;
  bool isK[RegCode::kMaxRegs] = {};
  Reg k[RegCode::kMaxRegs];
  auto pooled = [&](int reg) {
    for (const RegCode::PoolEntry& e : code_.pool_)
      if (std::memcmp(&e.k, &k[reg], sizeof(Reg)) == 0) return (int)e.reg;
    const int r = highRegs(1);
    if (r >= 0) code_.pool_.push_back(RegCode::PoolEntry{(unsigned char)r, k[reg]});
    return r;
  };
  // A conversion of a constant becomes a constant, kept even when nothing here reads it
  // when it writes a held local ("x = 3" of a Double x); into a temporary nothing reads, it
  // goes like any other load.
  // Sized by what this expression emitted, not by the whole procedure's code: a long
  // procedure folds once per statement.
  std::vector<char> converted(code.size() - from, 0);
  for (size_t i = from; i < code.size(); ++i) {
    RegCode::Instr& in = code[i];
    if (in.op == OP_CVD && isK[in.a]) {
      const int32_t v = k[in.a].l;
      in.op = OP_K;
      in.k = Reg{};
      in.k.d = v;
      converted[i - from] = 1;
    }
    if (in.op == OP_K) {
      isK[in.d] = true;
      k[in.d] = in.k;
      continue;
    }
    // \ and Mod by a constant that cannot fail multiply.
    if ((in.op == OP_IDIV || in.op == OP_MOD) && isK[in.b] && k[in.b].l != 0 && k[in.b].l != -1) {
      unsigned shift;
      in.slot = k[in.b].l;
      DivisorMagic(in.slot, in.k.magic, shift);
      in.op = in.op == OP_IDIV ? OP_IDIVK : OP_MODK;
      in.b = (unsigned char)shift;
    }
    if (ReadsA(in.op) && isK[in.a]) {
      const int r = pooled(in.a);
      if (r >= 0) in.a = (unsigned char)r;
    }
    if (ReadsSlotReg(in.op) && isK[in.slot]) {
      const int r = pooled(in.slot);
      if (r >= 0) in.slot = r;
    }
    if (ReadsB(in.op) && isK[in.b]) {
      const int r = pooled(in.b);
      if (r >= 0) in.b = (unsigned char)r;
    }
    // (A register written again, as a parameter's or local's of a body compiled in
    // place is, holds no constant from here on.)
    if (WritesD(in.op) || in.op == OP_CALL || in.op == OP_STRFN || in.op == OP_BOUND || in.op == OP_IDX2 ||
        in.op == OP_EACHHEAD)
      isK[in.d] = false;
  }
  // The loads still read (the integer arguments of the calls' text arguments too: their
  // data is not in the code, and keeps its registers).
  bool used[RegCode::kMaxRegs] = {};
  if (keep >= 0) used[keep] = true;
  for (const RegCode::Instr& in : code_.argTexts_)
    if (in.op == OP_SREG) used[in.a] = true;
  for (size_t i = from; i < code.size(); ++i) {
    const RegCode::Instr& in = code[i];
    if (ReadsA(in.op)) used[in.a] = true;
    if (ReadsB(in.op)) used[in.b] = true;
    if (ReadsSlotReg(in.op)) used[in.slot] = true;
  }
  size_t w = from;
  for (size_t i = from; i < code.size(); ++i)
    if (code[i].op != OP_K || used[code[i].d] || (converted[i - from] && code[i].d > maxTemp_))
      code[w++] = code[i];
  code.resize(w);
}

bool RegCompiler::linear(BinaryOp* e, int& reg, unsigned char& type) {
  int32_t c1 = 0, c2 = 1, c3 = 0;
  int steps = 0;
  ExprNode* n = e;
  ExprNode* x;
  ExprNode* y = nullptr;
  if (AddConstant(n, x, c3)) {
    n = x;
    ++steps;
  }
  ExprNode* m = n;
  if (BinaryOp* sum = BinaryOf(n, BinaryOp::ADD)) {
    ExprNode* p;
    int32_t k;
    // The product or the constant step goes first; a plain sum is x + y.
    const bool rightShaped = MulConstant(sum->right(), p, k) || AddConstant(sum->right(), p, k);
    const bool leftShaped = MulConstant(sum->left(), p, k) || AddConstant(sum->left(), p, k);
    m = rightShaped && !leftShaped ? sum->right() : sum->left();
    y = m == sum->left() ? sum->right() : sum->left();
    ++steps;
  }
  ExprNode* p = m;
  if (MulConstant(m, p, c2)) ++steps;
  x = p;
  if (AddConstant(p, x, c1)) ++steps;
  if (steps < 2 || !LeafOperand(x) || (y && !LeafOperand(y))) return false;
  const size_t from = code_.code_.size(), members = code_.members_.size();
  const int next = next_;
  int a, b = 0;
  unsigned char ta, tb = kTypeLong;
  if (!expr(x, a, ta) || (y && !expr(y, b, tb)) || ta != kTypeLong || tb != kTypeLong ||
      (reg = newReg()) < 0) {
    code_.code_.resize(from);  // compiled again step by step
    code_.members_.resize(members);
    next_ = next;
    return false;
  }
  RegCode::Instr in = MakeInstr(y ? OP_LINL : OP_LINKL, reg, a, b, c3);
  in.k.lin.add = c1;
  in.k.lin.mul = c2;
  code_.code_.push_back(in);
  type = kTypeLong;
  return true;
}
