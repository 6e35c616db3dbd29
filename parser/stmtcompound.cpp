// Compound statements: each reads its inner blocks and clauses from the entity stream.
#include "stmtcompound.h"

#include "context.h"
#include "declproc.h"
#include "driver.h"
#include "messages.h"
#include "parser/parseexcept.h"
#include "store/block.h"
#include "store/execctrl.h"
#include "store/execnode.h"
#include "store/intrinsics.h"
#include "store/exprnode.h"
#include "store/nodelist.h"
#include "utils/xexception.h"

namespace {

// A counted block under construction, released unless handed to closeBlock.
class NewBlock {
 public:
  // This constructor takes a reference for the new block, while the adopting one takes none and
  // uses up the caller's.
  explicit NewBlock(int flag) : block_(new BlockBuildRep(flag)) { block_->ref(); }
  explicit NewBlock(BlockBuildRep* adopted) : block_(adopted) {}
  ~NewBlock() {
    if (block_) block_->unref();
  }
  BlockBuildRep* get() const { return block_; }
  // Closes the block into the context's table; its number.
  int close(ParserContext& ctx, int line) {
    // A block that was already closed gives -1, so a number must be asked for once per block.
    if (!block_) return -1;
    block_->setLine(line);
    // The pointer is cleared before the call because closeBlock takes over the reference;
    // otherwise the destructor would release it a second time.
    BlockBuildRep* b = block_;
    block_ = nullptr;
    return ctx.closeBlock(b);
  }
  // Adopts without adding a reference, so a freshly made block needs its own ref() right after
  // this call.
  void replace(BlockBuildRep* adopted) {
    if (block_) block_->unref();
    block_ = adopted;
  }

 private:
  BlockBuildRep* block_;
};

template <class T>
EntityRef<T> Next(ParserContext& ctx, PEType type, DeadSourceList* ds) {
  // Gives a null reference when the next entity is not of the wanted type; the callers use that to
  // end their clause loops and to detect a wrong terminator. The cast is unchecked, so T must be
  // the class that reports this PEType.
  PEntityRef e = ctx.nextEntity(type, ds);
  return EntityRef<T>(static_cast<T*>(e.get()));
}

// A syntax error met while looking for the terminator is the real fault: it goes first.
[[noreturn]] void Unterminated(ParserContext& ctx, const char* construct, PEType expected) {
  ParseDriver::ThrowPendingSyntaxError(ctx);
  throw ConstructError(ctx.currentLine(), construct, expected, ctx.currentEntityName());
}

}  // namespace

// ---- If ... ElseIf ... Else ... End If

PComplexIfThen::~PComplexIfThen() { delete cond_; }

// A clause can become an IfClause only when its block is closed, which happens when the next
// clause or End If arrives. So cond and line always describe the clause whose body is being read.
// For If a, ElseIf b, Else, End If: the ElseIf stores a, the Else stores b and sets inElse, and
// End If closes the last block as elseBlock.
ExecNode* PComplexIfThen::build(ParserContext& ctx, DeadSourceList* ds, int flags) {
  NodeList<IfClause> clauses;
  ExprNode* cond = cond_;
  // From here on the local owns the condition and the catch below frees it; the member is cleared
  // so that the destructor does not free it too.
  cond_ = nullptr;
  int line = line_;
  int elseLine = 0;
  bool inElse = false;
  NewBlock block(flags & 1);
  int elseBlock = -1;
  try {
    for (;;) {
      ParseDriver::ReadBody(ctx, block.get(), ds, flags);
      EntityRef<PElseIf> clause = Next<PElseIf>(ctx, PE_ELSEIF, ds);
      if (!clause) break;
      // Once an Else was seen, a further ElseIf or Else is refused.
      if (inElse) throw ParserException(PMSG_ELSE_NOT_LAST, ctx.currentLine(), nullptr);
      int blockNo = block.close(ctx, clause->line());
      if (cond) {
        IfClause* ifClause = new IfClause(cond, line, blockNo);
        UTILS_ASSERT(ifClause);
        // The IfClause owns the condition now. Clearing the local keeps the catch from deleting it
        // again if append or a later step throws.
        cond = nullptr;
        clauses.append(ifClause);
      }
      cond = clause->takeCondition();
      line = clause->line();
      block.replace(new BlockBuildRep(flags & 1));
      block.get()->ref();
      // The statements on the clause's line open its block as if each stood on a line
      // of its own; the block goes on with the next lines.
      if (EntityRef<StmtList> statements = clause->takeStatements()) ctx.pushStatements(statements.get());
      // A clause without a condition is the Else; the next pass may then find only End If.
      if (!cond) {
        inElse = true;
        elseLine = line;
      }
    }
    EntityRef<InterCons> end = Next<InterCons>(ctx, PE_END_IF, ds);
    if (!end) Unterminated(ctx, "If..Then", PE_END_IF);
    int blockNo = block.close(ctx, end->line());
    if (cond) {
      IfClause* ifClause = new IfClause(cond, line, blockNo);
      UTILS_ASSERT(ifClause);
      cond = nullptr;
      clauses.append(ifClause);
    } else if (inElse) {
      // elseBlock stays -1 when there is no Else, and the node then gets 0 as the Else line.
      elseBlock = blockNo;
    }
  } catch (...) {
    delete cond;
    throw;
  }
  return new ComplexIfThen(line_, inElse ? elseLine : 0, elseBlock, clauses);
}

// ---- one-line If

PSimpleIfThen::PSimpleIfThen(int line, ExprNode* cond, BlockBuildRep* thenBlock, BlockBuildRep* elseBlock)
    : PEntityStmt(line), cond_(cond), then_(thenBlock), else_(elseBlock) {}

// Frees only what build() has not handed on, since build() clears each member as it passes it
// over.
PSimpleIfThen::~PSimpleIfThen() {
  delete cond_;
  if (then_) then_->unref();
  if (else_) else_->unref();
}

// The Then block must exist, even if it is empty; the Else block may be null. Each block's
// reference goes to closeBlock, so its member is cleared beforehand.
ExecNode* PSimpleIfThen::build(ParserContext& ctx, DeadSourceList*, int) {
  UTILS_ASSERT(cond_ && (BlockBuildRep*)then_);
  // The else block is closed first and so takes the lower number.
  BlockBuildRep* e = else_;
  else_ = nullptr;
  if (e) e->setLine(line_);
  int elseNo = ctx.closeBlock(e);
  BlockBuildRep* t = then_;
  then_ = nullptr;
  t->setLine(line_);
  int thenNo = ctx.closeBlock(t);
  ExprNode* cond = cond_;
  cond_ = nullptr;
  return new SimpleIfThen(line_, cond, thenNo, elseNo);
}

// ---- Select Case

PSelectCase::~PSelectCase() { delete selector_; }

// The conditions of all clauses end up in one flat list, and only the first condition of each
// clause is given a line and a block number. With "Case 1, 2" in block 5 and "Case 3" in block 6
// the list is 1 (block 5), 2, 3 (block 6), so the order must be kept.
ExecNode* PSelectCase::build(ParserContext& ctx, DeadSourceList* ds, int flags) {
  NodeList<ECaseClauseBase> all;
  int elseBlock = -1;
  int elseLine = 0;
  while (EntityRef<PCaseClause> clause = Next<PCaseClause>(ctx, PE_CASE_CLAUSE, ds)) {
    NewBlock block(flags & 1);
    ParseDriver::ReadBody(ctx, block.get(), ds, flags);
    int blockNo = block.close(ctx, clause->line());
    NodeList<ECaseClauseBase>* conds = clause->takeConditions();
    // Case Else adds nothing to the list; its block and line go to the node separately.
    if (!conds || conds->entries() == 0) {
      delete conds;
      elseBlock = blockNo;
      elseLine = clause->line();
      continue;
    }
    ECaseClauseBase* first = conds->first();
    // The first condition has to be of a type below ECC_SUCCESSIVE, as it is the one that carries
    // the block.
    UTILS_ASSERT(first && (first->type() < ECC_SUCCESSIVE));
    first->setLine(clause->line());
    first->setBlock(blockNo);
    while (ECaseClauseBase* c = conds->removeFirst()) all.append(c);
    delete conds;
  }
  EntityRef<InterCons> end = Next<InterCons>(ctx, PE_END_SELECT, ds);
  if (!end) Unterminated(ctx, "Select..Case", PE_END_SELECT);
  // The selector is given up only after the terminator was found, so a throw before this leaves it
  // to the destructor.
  ExprNode* selector = selector_;
  selector_ = nullptr;
  return new SelectCase(line_, end->line(), selector, all, elseBlock, elseLine);
}

// ---- Do / While loops

PDoLoop::~PDoLoop() { delete cond_; }

// The final kind may depend on the terminator, so the node is made last. While ... Wend keeps its
// kind and the head's condition.
ExecNode* PDoLoop::build(ParserContext& ctx, DeadSourceList* ds, int flags) {
  NewBlock block(flags & 1);
  ParseDriver::ReadBody(ctx, block.get(), ds, flags);
  int kind = kind_;
  int blockNo;
  if (kind == LOOP_WHILE_WEND) {
    EntityRef<InterCons> end = Next<InterCons>(ctx, PE_WEND, ds);
    if (!end) Unterminated(ctx, "While", PE_WEND);
    blockNo = block.close(ctx, end->line());
  } else {
    EntityRef<PDoLoopEnd> end = Next<PDoLoopEnd>(ctx, PE_LOOP_END, ds);
    if (!end) Unterminated(ctx, "DoLoop", PE_LOOP_END);
    // A bare Do takes kind and condition from its end: with "Loop Until e" kind goes from 2 to 6,
    // with a bare "Loop" to 7.
    if (kind == LOOP_HEAD_PLAIN) {
      if (end->kind() == LOOP_END_WHILE || end->kind() == LOOP_END_UNTIL) {
        kind = end->kind();
        delete cond_;
        cond_ = end->takeCondition();
      } else {
        kind = LOOP_FOREVER;
      }
    } else if (kind == LOOP_HEAD_WHILE || kind == LOOP_HEAD_UNTIL) {
      // A loop has one condition at most, so "Do While a ... Loop Until b" is refused.
      if (end->kind() != LOOP_END_PLAIN) throw ParserException(PMSG_LOOP_ENDING, ctx.currentLine(), nullptr);
    }
    blockNo = block.close(ctx, end->line());
  }
  ExprNode* cond = cond_;
  cond_ = nullptr;
  return new DoLoop(line_, kind, blockNo, cond);
}

// ---- For ... Next

PForNext::~PForNext() {
  delete var_;
  delete start_;
  delete end_;
  delete step_;
}

ExecNode* PForNext::build(ParserContext& ctx, DeadSourceList* ds, int flags) {
  NewBlock block(flags & 1);
  ParseDriver::ReadBody(ctx, block.get(), ds, flags);
  EntityRef<PNextStmt> next = Next<PNextStmt>(ctx, PE_NEXT, ds);
  if (!next) Unterminated(ctx, "For..Next", PE_NEXT);
  int blockNo = block.close(ctx, next->line());
  // The node is told only whether Next named a variable; that expression stays with the PNextStmt
  // and is freed along with it.
  ExecNode* node =
      new ForNext(line_, blockNo, var_, start_, end_, step_, next->variable() ? 1 : 0, loopType_);
  // The node owns the four expressions now; without this the destructor would delete them under
  // it.
  var_ = start_ = end_ = step_ = nullptr;
  return node;
}

// ---- Try ... Catch ... End Try

ExecNode* PTryBlock::build(ParserContext& ctx, DeadSourceList* ds, int flags) {
  // This block holds the body of the Try alone. It is closed after the catch clauses have been
  // built, although it comes first in the source.
  NewBlock block(flags & 1);
  ParseDriver::ReadBody(ctx, block.get(), ds, flags);
  NodeList<CatchClause> clauses;
  int firstCatchLine = -1;
  while (EntityRef<CatchDecl> c = Next<CatchDecl>(ctx, PE_CATCH_CLAUSE, ds)) {
    if (firstCatchLine < 0) firstCatchLine = c->line();
    CatchClause* clause = c->buildClause(ctx, ds, flags);
    UTILS_ASSERT(clause);
    clauses.append(clause);
  }
  EntityRef<InterCons> end = Next<InterCons>(ctx, PE_END_TRY, ds);
  if (!end) Unterminated(ctx, "Try..Catch", PE_END_TRY);
  int blockNo = block.close(ctx, firstCatchLine >= 0 ? firstCatchLine : end->line());
  return new TryBlock(line_, end->line(), blockNo, clauses);
}

// ---- With

PWithBlock::~PWithBlock() { delete object_; }

ExecNode* PWithBlock::build(ParserContext& ctx, DeadSourceList* ds, int flags) {
  NewBlock block(flags & 1);
  ParseDriver::ReadBody(ctx, block.get(), ds, flags);
  EntityRef<InterCons> end = Next<InterCons>(ctx, PE_END_WITH, ds);
  if (!end) Unterminated(ctx, "With..End With", PE_END_WITH);
  int blockNo = block.close(ctx, end->line());
  // As with the other heads, the object stays with the entity until the block is complete, so an
  // error on the way frees it.
  ExprNode* object = object_;
  object_ = nullptr;
  return new WithBlock(line_, blockNo, object);
}

// ---- clause entities

PElseIf::PElseIf(int line, ExprNode* cond, StmtList* statements)
    : line_(line), cond_(cond), statements_(statements) {}

PElseIf::~PElseIf() { delete cond_; }

// This name appears as "received" in a ConstructError, and it stands for a plain Else too, because
// both are this class.
const char* PElseIf::name() const { return "ElseIf"; }

PCaseClause::~PCaseClause() { delete conditions_; }

const char* PCaseClause::name() const { return "Case Clause"; }

// Meaningful only before takeConditions(), which leaves the list null and so makes any clause look
// like Case Else.
bool PCaseClause::isElse() const { return !conditions_ || conditions_->entries() == 0; }

PDoLoopEnd::~PDoLoopEnd() { delete cond_; }

const char* PDoLoopEnd::name() const { return "Do Loop End"; }

PNextStmt::~PNextStmt() { delete var_; }

const char* PNextStmt::name() const { return "Next"; }
