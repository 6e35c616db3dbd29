// Evaluable expressions and statement texts; dead source.
#include "store/evalable.h"

#include <new>
#include <ostream>

#include "interp.h"
#include "store/value.h"

// Evaluates a compiled expression or statement text in a block frame of its own, against the
// object and, if there is one, the frame that a Context names. Each evaluation links the code anew
// to that frame's code, then points the shared names at the frame's own cells, and then runs. The
// dead source is a reference-counted list of text pieces that DeadSource handles share.
DSObj::DSObj(int position, const char* text, int kind, int trim)
    : position_(position), text_(text ? text : ""), kind_(kind), trim_(trim) {}

DSObjList::DSObjList() {}
DSObjList::~DSObjList() {}

DeadSourceRep::DeadSourceRep(DSObjList& list) { pieces_.appendAll(list.pieces()); }
DeadSourceRep::DeadSourceRep(NodeList<DSObj>& list) { pieces_.appendAll(list); }
DeadSourceRep::~DeadSourceRep() {}

DeadSource::DeadSource() : rep_(nullptr) {}
DeadSource::DeadSource(DeadSourceRep* rep) : rep_(rep) {
  if (rep_) rep_->ref();
}
DeadSource::DeadSource(const DeadSource& other) : rep_(other.rep_) {
  if (rep_) rep_->ref();
}
DeadSource& DeadSource::operator=(const DeadSource& other) {
  // The new rep is counted before the old one is released, so assigning a handle to itself can't
  // free the rep in between.
  if (other.rep_) other.rep_->ref();
  if (rep_) rep_->unref();
  rep_ = other.rep_;
  return *this;
}
DeadSource::~DeadSource() {
  if (rep_) rep_->unref();
}

// --- EvalableExpr ------------------------------------------------------------------------

// Compiled expressions alive now (the user-interface thread makes and frees them all).
static long g_liveExprs = 0;

// Takes ownership of node, which must not be null.
EvalableExpr::EvalableExpr(ExprNode* node, IdDynamicVector& ids)
    : node_(node), code_(new ProcCode(ids, nullptr)) {
  UTILS_ASSERT(node_);
  ++g_liveExprs;
}

EvalableExpr::~EvalableExpr() {
  --g_liveExprs;
  delete node_;
  delete code_;
}

long EvalableExpr::live() { return g_liveExprs; }

// The code of the frame a context names (null: a context without a frame).
static const ProcCode* PeerCode(const Context& context) {
  return context.frame() ? context.frame()->code : nullptr;
}

// Points the names of the context's frame at that frame's cells (ProcCode::link).
static void ShareFrameCells(const Context& context, const ProcCode& code, StackFrame& f) {
  if (StackFrame* peer = context.frame()) {
    FlushHeldRegs();
    // The pointers are copied, not the values: an assignment in the evaluated text changes the
    // variable of the suspended procedure itself.
    for (const auto& m : code.peerSlots()) f.vars[m.first] = peer->vars[m.second];
  }
}

Value* EvalableExpr::eval(Context& context, int) {
  // Linked at each evaluation, since the next context may name a frame with other code and other
  // slots. This must precede ShareFrameCells, which reads the slot pairs found here.
  code_->linkExpr(node_, PeerCode(context));
  StackFrame f;
  f.kind = FRM_BLOCK;
  f.me = context.object();
  FrameScope scope(f, *code_);
  ShareFrameCells(context, *code_, f);
  ValueCellVar v;
  RunAnnotated(f, [this, &f, &v] { node_->eval(f, v.c); });
  // The value is made from the cell before v and the frame go out of scope.
  return CountedResult(CellToValue(v.c));
}

void EvalableExpr::print(std::ostream& os) const { node_->print(os, code_); }

// --- EvalableBlock -------------------------------------------------------------------------

EvalableBlock::EvalableBlock(IdDynamicVector& ids, BlockDynamicVector& blocks, DeadSource& dead)
    : code_(new ProcCode(ids, &blocks)), dead_(dead) {}

EvalableBlock::~EvalableBlock() { delete code_; }

BlockRep* EvalableBlock::outer() const { return code_->outer(); }

void EvalableBlock::eval(Context& context, int) {
  // A text without statements does nothing, not even linking.
  if (!code_->outer()) return;
  code_->link(nullptr, nullptr, nullptr, PeerCode(context));
  StackFrame f;
  f.kind = FRM_BLOCK;
  f.me = context.object();
  FrameScope scope(f, *code_);
  ShareFrameCells(context, *code_, f);
  RunAnnotated(f, [this, &f] { code_->outer()->exec(f); });
}
