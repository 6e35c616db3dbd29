// The exported entry points: each runs on the global context inside a scope that resets
// the context and gives the store its current module back however the call ends.
#include "parser/ovparse.h"

#include <sstream>
#include <string>
#include <vector>

#include "context.h"
#include "declproc.h"
#include "driver.h"
#include "messages.h"
#include "parser/parseexcept.h"
#include "textobjreader.h"
#include "textobjwriter.h"
#include "store/groups.h"
#include "store/context.h"
#include "store/evalable.h"
#include "store/field_comp.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/procfield.h"
#include "store/signature.h"
#include "store/value.h"
#include "utils/xexception.h"

namespace {

// Turns source text into expressions, blocks, procedures and fields, and passes object files to
// the text object reader and writer. A typical parse opens a ParseScope, starts the shared global
// context on a string stream, pulls one entity of the wanted kind and builds the result from it;
// the scope then resets the context. ParserStart, ParserGetToken and ParserReset work without a
// scope, so the context's state lasts between those calls. Expressions and blocks are parsed with
// the temporary module current, the other scoped parses with the caller's.
const unsigned char kTemporaryModule = 254;

// Resets the global context on the way out, and puts the previous current module back
// when the call switched to the temporary module (also after an exception, so that a
// syntax error does not leave the store in module 254).
class ParseScope {
 public:
  explicit ParseScope(bool temporaryModule) {
    if (temporaryModule) {
      previous_ = ObjectStore::OpenModule(kTemporaryModule);
      switched_ = true;
    }
  }
  ~ParseScope() {
    // An exception leaving a destructor would end the program, so a failing reset is swallowed and
    // the module is still put back below.
    try {
      GlobalParserContext().reset(0);
    } catch (...) {
    }
    if (switched_) ObjectStore::OpenModule(previous_);
  }
  ParseScope(const ParseScope&) = delete;
  ParseScope& operator=(const ParseScope&) = delete;

 private:
  // Meaningful only once switched_ is set; the flag, not a value of 0, decides whether to restore.
  unsigned char previous_ = 0;
  bool switched_ = false;
};

bool Empty(const char* text) { return !text || !*text; }

// The requested entity, or the pending syntax error, or ParserException(messageId).
PEntityRef Require(ParserContext& ctx, int kind, ParserMessageId messageId) {
  PEntityRef e = ctx.nextEntity(kind);
  if (e) return e;
  // nextEntity leaves an entity of another kind in place, so a syntax error is still pending here
  // and takes precedence over the general message.
  ParseDriver::ThrowPendingSyntaxError(ctx);
  throw ParserException(messageId, ctx.currentLine(), nullptr);
}

}  // namespace

EvalableExpr* ParserGetEvalableExpression(const char* text, int) {
  if (Empty(text)) return nullptr;
  ParseScope scope(true);
  // The grammar recognises an expression only inside braces, so "1+2" is read as "{ 1+2 }" and a
  // newline, while start also receives the bare text.
  std::string wrapped = std::string("{ ") + text + " }\n";
  std::istringstream in(wrapped);
  ParserContext& ctx = GlobalParserContext();
  ctx.start(&in, text);
  return ParseDriver::ExpressionText(ctx);
}

EvalableBlock* ParserGetEvalableBlock(const char* text, int) {
  if (Empty(text)) return nullptr;
  ParseScope scope(true);
  std::istringstream in(text);
  ParserContext& ctx = GlobalParserContext();
  ctx.start(&in, text);
  return ParseDriver::BlockText(ctx, false);
}

void ParserExecuteExpression(const char* text, InterObj& obj) {
  // Empty text compiles to no expression: nothing to run.
  EvalableExpr* expr = ParserGetEvalableExpression(text, 0);
  if (!expr) return;
  try {
    // The parse scope closed when the expression was returned, so evaluation runs after the
    // context's reset and the switch back from the temporary module.
    Context context(obj, 1);
    Value* v = expr->eval(context, 0);
    if (v) v->unref();
  } catch (...) {
    delete expr;
    throw;
  }
  delete expr;
}

void ParserParseProcedure(InterProcField*& proc, char* text) {
  ParseScope scope(false);
  ParserContext& ctx = GlobalParserContext();
  std::istringstream in(text ? text : "");
  // A null text starts nothing: the procedure is read from whatever the context was already
  // started on.
  if (text) ctx.start(&in, text);
  // Cleared first, so that finding no procedure leaves null. When the build fails, ProcedureText
  // can put an uncompilable field here before the exception goes on, so a caller that catches it
  // should look at proc.
  proc = nullptr;
  if (!ParseDriver::ProcedureText(ctx, text, proc)) {
    ParseDriver::ThrowPendingSyntaxError(ctx);
    throw ParserException(PMSG_NO_PROCEDURE, ctx.currentLine(), nullptr);
  }
  UTILS_ASSERT(proc);
}

void ParserCompileProcedure(InterProcField*& proc, char* text) {
  // Null is refused here, whereas ParserParseProcedure would read on from an earlier start.
  UTILS_ASSERT(text);
  ParserParseProcedure(proc, text);
}

void ParserReset(int full) { GlobalParserContext().reset(full); }

void ParserParseCppField(const char* decl, SignatureRep& sig, const MemberFn& member) {
  ParseScope scope(false);
  std::istringstream in(decl ? decl : "");
  ParserContext& ctx = GlobalParserContext();
  ctx.start(&in, decl);
  // The static_cast below is unchecked and relies on the kind requested here, so the two must
  // change together; the same holds for the other calls of Require.
  PEntityRef e = Require(ctx, PE_PROC_DECL, PMSG_NO_PROCEDURE);
  Field* field = static_cast<ProcDecl*>(e.get())->nativeField(member, ctx);
  UTILS_ASSERT(field);  // "proc"
  sig.addField(field, nullptr, 0);
}

void ParserParseCppEvent(const char* decl, SignatureRep& sig) {
  ParseScope scope(false);
  std::istringstream in(decl ? decl : "");
  ParserContext& ctx = GlobalParserContext();
  ctx.start(&in, decl);
  PEntityRef e = Require(ctx, PE_EVENT_DECL, PMSG_NO_EVENT);
  static_cast<EventDecl*>(e.get())->addToSignature(sig);
}

void ParserParseEvent(const char* decl, InterObj& obj) {
  ParseScope scope(false);
  std::istringstream in(decl ? decl : "");
  ParserContext& ctx = GlobalParserContext();
  ctx.start(&in, decl);
  PEntityRef e = Require(ctx, PE_EVENT_DECL, PMSG_NO_EVENT);
  // Tested after the parse, so a text without an event is reported before a null object.
  UTILS_ASSERT(!obj.isNull());
  static_cast<EventDecl*>(e.get())->declareOnto(*obj.get(), ctx);
}

Field* ParserParseProperty(const char* decl) {
  ParseScope scope(false);
  std::istringstream in(decl ? decl : "");
  ParserContext& ctx = GlobalParserContext();
  ctx.start(&in, decl);
  PEntityRef e = Require(ctx, PE_PROPERTY_DECL, PMSG_NO_PROPERTY);
  // The field is built before e and scope are destroyed, while the entity and the context's state
  // still exist.
  return static_cast<PropertyDecl*>(e.get())->dataField(ctx);
}

Field* ParserParseDeclare(const char* decl) {
  ParseScope scope(false);
  std::istringstream in(decl ? decl : "");
  ParserContext& ctx = GlobalParserContext();
  ctx.start(&in, decl);
  PEntityRef e = Require(ctx, PE_PROC_DECLARE, PMSG_NO_DECLARE);
  return static_cast<ProcDeclare*>(e.get())->dataField(ctx);
}

Field* ParserParseInterDataField(const char* decl) {
  ParseScope scope(false);
  std::istringstream in(decl ? decl : "");
  ParserContext& ctx = GlobalParserContext();
  ctx.start(&in, decl);
  PEntityRef e = Require(ctx, PE_SIMPLE_VAR_DECL, PMSG_NO_DECLARATION);
  return static_cast<SimpleVarDecl*>(e.get())->dataField(ctx);
}

// The context stays started after the return so that ParserGetToken can read on, until ParserReset
// or the end of some ParseScope resets it.
void ParserStart(std::istream* in) { GlobalParserContext().start(in, nullptr); }

short ParserGetToken(int& start, int& end) { return GlobalParserContext().nextToken(start, end); }

int ParserReadTextObjectFile(const char* file, InterObj& group, int run) {
  return TextObjectReader(file, group.get(), run).read();
}

int ParserReadTextObjects(const char* file, InterObjRep* group, int run) {
  return TextObjectReader(file, group, run).read();
}

void ParserWriteTextObjects(const char* file, int append, InterObjRep* group) {
  iGroup* g = iGroup::Native(group);
  // A null group pointer from Native stops the call before any writer is made.
  if (!g) utilsAssert("list", __FILE__, __LINE__);
  std::vector<InterObjRep*> objects;
  // These are bare pointers without references of their own, so the members must stay alive until
  // write returns.
  for (const CountedIndirectInterObj& r : g->members()) objects.push_back(r.get());
  TextObjectWriter(objects).write(file, append);
}

void ParserWriteTextObjectsFile(const char* file, int append, InterObj& group) {
  ParserWriteTextObjects(file, append, group.get());
}

void ParserWriteTextObjectFile(const char* file, int append, InterObj& obj) {
  // Passes obj itself as a list of one, even if it is a group, where ParserWriteTextObjects would
  // pass the members.
  std::vector<InterObjRep*> objects{obj.get()};
  TextObjectWriter(objects).write(file, append);
}
