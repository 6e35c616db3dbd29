// The parser context: entity stream and block table of one parse.
#include "context.h"

#include <memory>

#include "driver.h"
#include "parser/parseexcept.h"
#include "store/block.h"
#include "store/interobj.h"
#include "utils/xexception.h"

ParserContext::ParserContext() {}

ParserContext::~ParserContext() {
  pending_.reset();
  dropConstScope();
}

// Blocks and the constant scope of an earlier text stay until reset() is called; of the old
// parse's results just the pending entity goes here. text is kept as a bare pointer and must live
// as long as text() is used.
void ParserContext::start(std::istream* in, const char* text) {
  pending_.reset();
  state_ = 0;
  GrammarStart(grammar, lexer, in);
  text_ = text;
}

// full chooses between release() and clear() for the blocks and is passed on to the grammar; the
// pending entity and the constant scope go either way. The context no longer holds an object got
// earlier from constScope().
void ParserContext::reset(int full) {
  if (full)
    blocks_.release();
  else
    blocks_.clear();
  dropConstScope();
  GrammarReset(grammar, lexer, full);
  // What the grammar handed over and nobody took (a compile that failed) goes with it.
  pending_.reset();
  state_ = 0;
  text_ = nullptr;
}

// The result is borrowed from pending_, and repeated calls give the same entity until consume().
// With a pending list of statements A and B, fetch() gives A, consume() removes it, fetch() gives
// B, and the next consume() drops the emptied list, so the following fetch() reads the grammar
// again.
PEntity* ParserContext::fetch() {
  for (;;) {
    if (!pending_) {
      PEntity* out = nullptr;
      int aborted = GrammarParse(*this, lexer, grammar, out);
      if (!out) {
        // Nothing accepted: an unrepaired error carries its syntax error, anything
        // else is the end of the text.
        if (aborted) {
          // The guard frees the error if making the PSyntaxError throws.
          std::unique_ptr<SyntaxError> error(
              grammar.lastError() ? new SyntaxError(*grammar.lastError())
                                  : new SyntaxError(lexer.absLineNumber(), (short)lexer.lastToken(), 0,
                                                    lexer.readPos(), lexer.lineText()));
          out = new PSyntaxError(error.get());
          error.release();
        } else
          out = new InterCons(PE_END_OF_TEXT, lexer.lineNumber());
        // adopt() takes over a count without adding one, so an entity made here needs its own
        // first.
        out->addRef();
      }
      pending_.adopt(out);
      state_ = out->getType();
    }
    if (state_ != PE_STMT_LIST) return pending_.get();
    StmtList* list = static_cast<StmtList*>(pending_.get());
    if (PEntity* first = list->first()) return first;
    pending_.reset();  // an emptied list: read on
    state_ = 0;
  }
}

void ParserContext::consume() {
  if (state_ == PE_STMT_LIST) {
    StmtList* list = static_cast<StmtList*>(pending_.get());
    // removeFirst() hands out the list's count on the member, which is dropped here.
    if (PEntity* first = list->removeFirst()) first->release();
    if (!list->empty()) return;
  }
  pending_.reset();
  state_ = 0;
}

void ParserContext::pushStatements(StmtList* list) {
  UTILS_ASSERT(!pending_);
  if (!list || list->empty()) return;
  pending_ = list;
  state_ = PE_STMT_LIST;
}

static bool KindMatches(int kind, int type) {
  switch (kind) {
    case PE_MEMBER_DECL:
      return type == PE_COMPLEX_VAR_DECL || type == PE_SIMPLE_VAR_DECL || type == PE_CONST_DECL ||
             type == PE_PROPERTY_DECL || type == PE_EVENT_DECL || type == PE_FUNC_DECLARE ||
             type == PE_SUB_DECLARE;
    case PE_PROC_DECL:
      return type == PE_FUNC_DECL || type == PE_SUB_DECL;
    case PE_PROC_DECLARE:
      return type == PE_FUNC_DECLARE || type == PE_SUB_DECLARE;
    default:
      return type == kind;
  }
}

PEntityRef ParserContext::nextEntity(int kind, DeadSourceList* ds) {
  for (;;) {
    PEntity* e = fetch();
    if (!e) return PEntityRef();
    int type = e->getType();
    if (type == PE_COMMENT) {
      if (ds) {
        Comment* c = static_cast<Comment*>(e);
        ds->add(c->position(), c->text(),
                c->flag() ? DeadSourceList::COMMENT_FLAGGED : DeadSourceList::COMMENT, 3);
      }
      consume();
      continue;
    }
    // The entity stays pending, so the caller can ask for another kind or name it in an error
    // message.
    if (!KindMatches(kind, type)) return PEntityRef();
    // result must take its reference before consume() drops the pending one, or the entity could
    // be destroyed in between.
    PEntityRef result(e);
    consume();
    return result;
  }
}

// Comments skipped here are consumed without being recorded, so a later nextEntity() with a ds no
// longer sees them.
PEntity* ParserContext::peek() {
  for (;;) {
    PEntity* e = fetch();
    if (!e || e->getType() != PE_COMMENT) return e;
    consume();
  }
}

const char* ParserContext::currentEntityName() {
  if (!pending_) return "Nothing";
  PEntity* e = state_ == PE_STMT_LIST ? static_cast<StmtList*>(pending_.get())->first() : pending_.get();
  if (!e || e->getType() == PE_END_OF_TEXT) return "Nothing";
  return e->name();
}

PSyntaxError* ParserContext::pendingSyntaxError() {
  if (!pending_ || state_ != PE_SYNTAX_ERROR) return nullptr;
  return static_cast<PSyntaxError*>(pending_.get());
}

// The caller's count is used up on success and on a throw alike, so callers must not unref the
// block afterwards.
int ParserContext::closeBlock(BlockBuildRep* block) {
  if (!block) return -1;
  int index;
  try {
    index = blocks_.close(block);
  } catch (...) {
    block->unref();  // the count is ours either way
    throw;
  }
  block->unref();
  return index;
}

InterObjRep* ParserContext::constScope() {
  if (!constScope_) {
    constScope_ = new InterObjRep(nullptr, "", 254);
    constScope_->ref();
  }
  return constScope_;
}

void ParserContext::dropConstScope() {
  InterObjRep* scope = constScope_;
  constScope_ = nullptr;
  if (scope) scope->unref();
}

IdDynamicVector& ParserContext::ids() { return lexer.ids(); }

const char* ParserContext::idName(int index) {
  if (index < 0 || index >= lexer.ids().entries()) return nullptr;
  return lexer.ids().text(index);
}

int ParserContext::currentLine() const { return lexer.lineNumber(); }

void ParserContext::setCurrentLine(int line) {
  if (!fileLines_) lexer.setLineNumber(line);
}

int ParserContext::absoluteLine() const { return lexer.absLineNumber(); }

ParserContext& GlobalParserContext() {
  static ParserContext ctx;
  return ctx;
}

short ParserContext::nextToken(int& start, int& end) {
  start = lexer.readPos();
  SemVal value;
  value.kind = SV_NONE;
  int token = lexer.next(value);
  if (value.kind == SV_TEXT) delete[] value.text;
  // If reading moves from column 1 to column 4, start is 1 and end is 3.
  end = lexer.readPos() - 1;
  return (short)token;
}
