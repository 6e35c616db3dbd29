// Procedure, event, property and external declarations, and catch clauses.
#include "declproc.h"

#include <memory>

#include "context.h"
#include "driver.h"
#include "messages.h"
#include "parser/parseexcept.h"
#include "store/block.h"
#include "store/cdllfield.h"
#include "store/execctrl.h"
#include "store/evalable.h"
#include "store/execnode.h"
#include "store/exprnode.h"
#include "store/field_comp.h"
#include "store/field_data.h"
#include "store/interobj.h"
#include "store/procfield.h"
#include "store/signature.h"
#include "utils/xexception.h"

// ---- Sub and Function

ProcDecl::ProcDecl(int line, const char* text, int modifier, const char* name, VarGroupList* args)
    : Decl(line, text), modifier_(modifier), name_(name ? name : ""), args_(args ? args : new VarGroupList) {}

const char* ProcDecl::name() const { return "Procedure Definition"; }

void ProcDecl::addToBlock(BlockBuildRep*, ParserContext&) { utilsAssert("NULL", __FILE__, __LINE__); }

void ProcDecl::declareArguments(ParserContext& ctx, const std::function<void(Field*)>& add) {
  args_->apply(ctx, line_, true, false, [&](Field* f, VarRecord&) { add(f); });
}

// Dead source is recorded in text order: the header first, then what is met while reading the body
// and looking for the terminator. This method holds the new block's count until closeBlock() takes
// it over.
int ProcDecl::readBody(ParserContext& ctx, DeadSourceList* ds, PEType terminator, const char* construct) {
  UTILS_ASSERT(ds);  // "deadSource"
  ds->add(0, text_, DeadSourceList::DECLARATION, 3);
  // MOD_STATIC (5) and MOD_STATIC_PRIVATE (10) give 1; MOD_NONE (0) and MOD_PRIVATE (6) give 0.
  const int flag = isStatic() ? 1 : 0;
  BlockBuildRep* block = new BlockBuildRep(flag);
  block->ref();
  try {
    ParseDriver::ReadBody(ctx, block, ds, flag);
    PEntityRef end = ctx.nextEntity(terminator, ds);
    // The entity that did not match is still pending. If it is a syntax error, that error is
    // thrown first; otherwise the ConstructError names what stands in place of the terminator, or
    // "Nothing" at the end of the text.
    if (!end) {
      ParseDriver::ThrowPendingSyntaxError(ctx);
      throw ConstructError(ctx.currentLine(), construct, terminator, ctx.currentEntityName());
    }
    block->setLine(end->line());
  } catch (...) {
    block->unref();
    throw;
  }
  // This stands outside the try because closeBlock() drops the block's count even when it throws,
  // and the handler above would drop it a second time.
  return ctx.closeBlock(block);
}

// The body must be read first: it puts its block into ctx.blocks() and its source into ds, and the
// field is made from both. The block number is not needed, as the whole table is passed.
InterProcField* SubDecl::build(ParserContext& ctx, DeadSourceList* ds) {
  readBody(ctx, ds, PE_END_SUB, "Sub");
  DeadSource dead(ds->makeRep());
  InterProcField* proc = new InterProcField(name_.c_str(), ctx.ids(), ctx.blocks(), dead);
  try {
    declareArguments(ctx, [&](Field* f) { proc->addArgument(f); });
  } catch (...) {
    delete proc;
    throw;
  }
  return proc;
}

// Neither arguments nor body are touched, so a fault in them that made build() fail cannot come up
// again here.
InterProcField* SubDecl::uncompilable(const char* text, ParserContext&) {
  return new InterProcField(name_.c_str(), text);
}

// The names of one group share its VarDeclInfo, but each has a suffix of its own, so the type is
// resolved per name. No argument fields are made, just type codes and class names.
void ProcDecl::declareParams(CppProcField& field) {
  for (size_t g = 0; g < args_->size(); ++g) {
    VarDeclInfo& info = args_->info(g);
    for (size_t i = 0; i < args_->names(g).size(); ++i) {
      VarRecord& v = args_->names(g).at(i);
      unsigned char type = ResolveDeclType(v.suffix, info.type(), line_);
      // An array is marked by a bit on top of the element type: 0x03 becomes 0x23.
      if (v.flags & VarRecord::ARRAY) type = (unsigned char)(type | 0x20);
      const char* cls = info.className();
      field.addParam(v.name.c_str(), type, !(v.flags & VarRecord::BYVAL), cls ? cls : "");
    }
  }
}

Field* SubDecl::nativeField(const MemberFn& member, ParserContext&) {
  CppProcField* field = new CppProcField(IdString(name_.c_str()).c_str(), member);
  try {
    declareParams(*field);
  } catch (...) {
    delete field;
    throw;
  }
  return field;
}

FuncDecl::FuncDecl(int line, const char* text, int modifier, const char* name, unsigned char suffix,
                   VarGroupList* args, VarDeclInfo* ret)
    : ProcDecl(line, text, modifier, name, args),
      suffix_(suffix),
      ret_(ret ? ret : new VarDeclInfo(DT_NONE)) {}

unsigned char FuncDecl::returnType() const { return ResolveDeclType(suffix_, ret_->type(), line_); }

Field* FuncDecl::resultField(ParserContext& ctx) {
  VarRecord result("", returnType(), 0, nullptr);
  return ret_->makeField(result, line_, ctx);
}

// The result field is made after the body has been read, so a syntax error in the body is reported
// before a bad return type.
InterProcField* FuncDecl::build(ParserContext& ctx, DeadSourceList* ds) {
  readBody(ctx, ds, PE_END_FUNCTION, "Function");
  std::unique_ptr<Field> result(resultField(ctx));  // the procedure's once it is made
  DeadSource dead(ds->makeRep());
  InterFuncField* proc = new InterFuncField(name_.c_str(), ctx.ids(), ctx.blocks(), result.get(), dead);
  // Released before the arguments are declared: proc owns the field from here on, and deleting
  // proc in the handler must not lead to a second delete.
  result.release();
  try {
    declareArguments(ctx, [&](Field* f) { proc->addArgument(f); });
  } catch (...) {
    delete proc;
    throw;
  }
  return proc;
}

InterProcField* FuncDecl::uncompilable(const char* text, ParserContext& ctx) {
  std::unique_ptr<Field> result;
  try {
    result.reset(resultField(ctx));
  } catch (ParserException&) {
    // Building has already failed, perhaps over this very return type, so a second parser error is
    // swallowed and a DT_LONG field stands in. Other exceptions still pass through.
    result.reset(InterDataField::make("", DT_LONG, 2, nullptr));
  }
  InterProcField* proc = new InterFuncField(name_.c_str(), result.get(), text);
  result.release();
  return proc;
}

// A native function carries its return type as a code and a class name, so no result field is
// made; a missing class name becomes an empty string.
Field* FuncDecl::nativeField(const MemberFn& member, ParserContext&) {
  const char* cls = ret_->className();
  CppFuncField* field = new CppFuncField(name_.c_str(), member, returnType(), cls ? cls : "");
  try {
    declareParams(*field);
  } catch (...) {
    delete field;
    throw;
  }
  return field;
}

// ---- Event

EventDecl::EventDecl(int line, const char* text, const char* name, int kind)
    : MemberDecl(line, text), name_(name ? name : ""), kind_(kind) {}

const char* EventDecl::name() const { return "Event Declaration"; }

void EventDecl::addToBlock(BlockBuildRep*, ParserContext&) {
  throw ParserException(PMSG_EVENT_IN_BLOCK, line_, nullptr);
}

// The closing bracket is searched from the end, so array brackets inside the list do not cut it
// short: "Event E(a() As Long)" gives "(a() As Long)".
std::string EventDecl::parameterText() const {
  size_t open = text_.find('('), close = text_.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return "";
  return text_.substr(open, close - open + 1);
}

void EventDecl::declareOnto(InterObjRep& obj, ParserContext&) {
  InterObjRep* owner = nullptr;
  // The search can also find a definition that belongs to another object, and owner tells whose it
  // is. One that is not obj's own is left in place, and the new definition is added to obj all the
  // same.
  if (obj.findEventDef(name_.c_str(), &owner) && owner == &obj) obj.removeEventDef(name_.c_str());
  obj.addEventDef(new EventDef(name_.c_str(), kind_, parameterText().c_str(), 1));
}

void EventDecl::addToSignature(SignatureRep& sig) {
  SignatureRep* owner = nullptr;
  if (sig.findEventDef(name_.c_str(), &owner) && owner == &sig) sig.removeEventDef(name_.c_str());
  // Declared for a native class (ParseCppEvent): kind 1, written by no text file.
  sig.addEventDef(new EventDef(name_.c_str(), 1, parameterText().c_str(), 0));
}

// ---- Property

PropertyDecl::PropertyDecl(int line, const char* text, const char* name, unsigned char suffix,
                           const char* proc1, const char* proc2, VarDeclInfo* info)
    : MemberDecl(line, text),
      name_(name ? name : ""),
      proc1_(proc1 ? proc1 : ""),
      proc2_(proc2 ? proc2 : ""),
      suffix_(suffix),
      info_(info ? info : new VarDeclInfo(DT_NONE)) {}

const char* PropertyDecl::name() const { return "Procedural Property Definition"; }

Field* PropertyDecl::dataField(ParserContext&) {
  unsigned char type = ResolveDeclType(suffix_, info_->type(), line_);
  // The names go in the reverse of their source order: for "Get A Set B", make() receives B and
  // then A. A missing second name is passed as null, not as an empty string.
  return InterProcDataField::make(name_.c_str(), type, info_->className(),
                                  proc2_.empty() ? nullptr : proc2_.c_str(), proc1_.c_str());
}

void PropertyDecl::addToBlock(BlockBuildRep* block, ParserContext& ctx) {
  block->addStaticField(dataField(ctx));
}

void PropertyDecl::declareOnto(InterObjRep& obj, ParserContext& ctx) { obj.addField(dataField(ctx), 0, 0); }

// ---- Declare

ProcDeclare::ProcDeclare(int line, const char* text, const char* name, const char* lib, const char* alias,
                         VarGroupList* args)
    : MemberDecl(line, text),
      name_(name ? name : ""),
      lib_(lib ? lib : ""),
      alias_(alias ? alias : ""),
      args_(args ? args : new VarGroupList) {}

const char* ProcDeclare::name() const { return "Procedure Declaration"; }

void ProcDeclare::declareArguments(ParserContext& ctx, const std::function<void(Field*)>& add) {
  args_->apply(ctx, line_, true, false, [&](Field* f, VarRecord&) { add(f); });
}

// dataField() is virtual, so SubDeclare and FuncDeclare supply their own kind of field. It makes a
// new one at each call, so a block and an object never share one.
void ProcDeclare::addToBlock(BlockBuildRep* block, ParserContext& ctx) {
  block->addStaticField(dataField(ctx));
}

void ProcDeclare::declareOnto(InterObjRep& obj, ParserContext& ctx) { obj.addField(dataField(ctx), 0, 0); }

Field* SubDeclare::dataField(ParserContext& ctx) {
  std::unique_ptr<CDLLProcField> field(
      new CDLLProcField(name_.c_str(), lib_.c_str(), alias_.empty() ? nullptr : alias_.c_str()));
  declareArguments(ctx, [&](Field* f) { field->addArgument(f); });
  field->setSourceText(text_.c_str());  // the line as written: text files write it back
  return field.release();
}

FuncDeclare::FuncDeclare(int line, const char* text, const char* name, unsigned char suffix, const char* lib,
                         const char* alias, VarGroupList* args, VarDeclInfo* ret)
    : ProcDeclare(line, text, name, lib, alias, args),
      suffix_(suffix),
      ret_(ret ? ret : new VarDeclInfo(DT_NONE)) {}

Field* FuncDeclare::dataField(ParserContext& ctx) {
  unsigned char type = ResolveDeclType(suffix_, ret_->type(), line_);
  std::unique_ptr<CDLLFuncField> field(
      new CDLLFuncField(name_.c_str(), type, lib_.c_str(), alias_.empty() ? nullptr : alias_.c_str()));
  declareArguments(ctx, [&](Field* f) { field->addArgument(f); });
  field->setSourceText(text_.c_str());
  return field.release();
}

// ---- Catch

CatchDecl::CatchDecl(int line, const char* text, ExprNode* catchExpr, VarGroupList* vars)
    : Decl(line, text), catchExpr_(catchExpr), vars_(vars ? vars : new VarGroupList) {}

// catchExpr_ is null once buildClause() has handed it over, so the expression is freed here just
// when no clause took it.
CatchDecl::~CatchDecl() { delete catchExpr_; }

const char* CatchDecl::name() const { return "Catch Clause"; }

// Unlike readBody(), this asks for no terminator: what ends the clause is left for the caller, and
// ds may be null. flags goes whole to ReadBody, while its lowest bit alone picks a static block.
CatchClause* CatchDecl::buildClause(ParserContext& ctx, DeadSourceList* ds, int flags) {
  if (ds) ds->add(line_, text_, DeadSourceList::DECLARATION, 3);
  BlockBuildRep* block = new BlockBuildRep(flags & 1);
  block->ref();
  try {
    // Declared before the body is read, so the body's statements find them.
    vars_->apply(ctx, line_, true, true, [&](Field* f, VarRecord&) { block->addArgumentVar(f); });
    ParseDriver::ReadBody(ctx, block, ds, flags);
  } catch (...) {
    block->unref();
    throw;
  }
  // No end entity is taken here, so the line where reading stopped is used.
  block->setLine(ctx.currentLine());
  int blockNo = ctx.closeBlock(block);
  ExprNode* expr = catchExpr_;
  // Cleared because the CatchClause gets the expression and the destructor would otherwise delete
  // it too. A second call would pass null.
  catchExpr_ = nullptr;
  return new CatchClause(expr, blockNo);
}
