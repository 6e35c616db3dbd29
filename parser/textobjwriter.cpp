// The text object file writer.
#include "textobjwriter.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

#include "textobjcomments.h"
#include "store/field.h"
#include "store/field_data.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/signature.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/valstring.h"
#include "store/value.h"
#include "utils/rwcstring.h"
#include "utils/xexception.h"

namespace {

int DefaultCopy(const char* from, const char* to, int failIfExists) {
  return CopyFileA(from, to, failIfExists ? TRUE : FALSE) ? 1 : 0;
}

TextObjectWriter::CopyFn g_copy = &DefaultCopy;

std::string Indent(int depth) { return std::string((size_t)(2 * depth + 2), ' '); }

// A published class's own prototype (not an object derived from one): its Type block
// adds to the object the DLL publishes ("Type Name From Name").
bool PublishedByDLL(const InterObjRep& obj) { return obj.progId()[0] && obj.getDefiningDLL(); }

// A library's name as the store knows it: no folder, no ".dll".
std::string LibraryBase(const std::string& name) {
  const size_t slash = name.find_last_of("\\/");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.size() > 4 && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, base.c_str() + base.size() - 4, -1,
                                        ".dll", -1) == CSTR_EQUAL)
    base.resize(base.size() - 4);
  return base;
}

bool SameLibrary(const std::string& a, const std::string& b) {
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, LibraryBase(a).c_str(), -1, LibraryBase(b).c_str(), -1) ==
         CSTR_EQUAL;
}

// The store's own classes come with every module: no line publishes them for a module.
const char kStoreLibrary[] = "ovstore";

// Every line of text, each with the indent in front and a line feed after it (carriage
// returns dropped), the text after the last line feed included.
void WriteLines(const std::string& indent, const char* text, std::string& out) {
  if (!text) return;
  const char* p = text;
  while (*p) {
    const char* end = std::strchr(p, '\n');
    size_t n = end ? (size_t)(end - p) : std::strlen(p);
    size_t keep = n;
    if (keep > 0 && p[keep - 1] == '\r') --keep;
    out += indent;
    out.append(p, keep);
    out += '\n';
    p += n;
    if (*p == '\n') ++p;
  }
}

// The user's comment lines kept with obj at place (member), each under the indent.
void WriteComments(const InterObjRep& obj, InterObjRep::CommentPlace place, const char* member,
                   const std::string& indent, std::string& out) {
  const std::string& text = obj.comment(place, member);
  if (!text.empty()) WriteLines(indent, text.c_str(), out);
}

// A declaration's line with the comment that followed it on its line.
std::string WithEndOfLineComment(const InterObjRep& obj, const char* member, const std::string& line) {
  const std::string& comment = obj.comment(InterObjRep::kCommentEndOfLine, member);
  return comment.empty() ? line : line + "  " + comment;
}

// The line to write for member of obj, whose writer's text is made now: the line as the
// file gave it while the writer's text of every member that line declares is what it was
// when the file was read (an unedited "Static Hits As Long" stays Static, "Dim A, B As
// Long" one line), else made with the member's end-of-line comment. "" when a line
// written already (in written) declares the member.
std::string DeclarationLine(InterObjRep& obj, const char* member, const std::string& made,
                            std::vector<std::string>& written) {
  DeclarationAsWritten as;
  if (!FindDeclarationAsWritten(obj, member, as) || as.made != made)
    return WithEndOfLineComment(obj, member, made);
  if (std::find(written.begin(), written.end(), as.line) != written.end()) return std::string();
  // Every member of the line still the object's, unchanged, its comment the line's.
  int members = 1;
  std::string comments = obj.comment(InterObjRep::kCommentEndOfLine, member);
  SignatureRep* sig = obj.signature();
  for (int i = 0; as.members > 1 && sig && i < sig->fieldCount(); ++i) {
    Field* f = sig->field(i);
    DeclarationAsWritten other;
    if (f->isCompiled() || !f->isData() || f->hasSource() || _stricmp(f->name(), member) == 0 ||
        !FindDeclarationAsWritten(obj, f->name(), other) || other.line != as.line)
      continue;
    if (other.made != TextObjDataDeclaration(obj, *f)) return WithEndOfLineComment(obj, member, made);
    ++members;
    comments += obj.comment(InterObjRep::kCommentEndOfLine, f->name());
  }
  if (members != as.members || comments != TextObjEndOfLineComment(as.line))
    return WithEndOfLineComment(obj, member, made);
  written.push_back(as.line);
  return as.line;
}

// The "End Type" line of obj's block, with what followed it on its line in the file.
std::string EndTypeLine(const InterObjRep* obj) {
  return "End Type" + (obj ? obj->comment(InterObjRep::kCommentTailEndOfLine) : std::string()) + "\n";
}

// The object's own "TextUnload" member (native classes write their compiled properties
// through it): appends to cmds.
void MemberTextUnload(InterObjRep& obj, const std::string& indent, RWCString& cmds) {
  Field* f = obj.findField("TextUnload");
  if (!f || !f->isMethod()) return;
  ValString text(cmds.data(), cmds.length());
  ValueList args;
  args.ppush(new DirectValue<ValString, kTypeString>(ValString(indent.c_str())));
  args.ppush(new IndirectValue<ValString, kTypeString>(text));
  Value* result = obj.evalIMember("TextUnload", &args);
  if (result) result->unref();
  cmds = RWCString(text.c_str() ? text.c_str() : "", text.length());
}

}  // namespace

bool TextObjectWriter::MethodBefore(const char* a, const char* b) {
  int c = CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a, -1, b, -1);
  if (c != CSTR_EQUAL) return c == CSTR_LESS_THAN;
  int s = std::strcmp(a, b);
  if (s == 0) utilsAssert("cmp", __FILE__, __LINE__);
  return s < 0;
}

TextObjectWriter::CopyFn TextObjectWriter::SetCopyHook(CopyFn hook) {
  CopyFn previous = g_copy;
  g_copy = hook ? hook : &DefaultCopy;
  return previous;
}

TextObjectWriter::TextObjectWriter(const std::vector<InterObjRep*>& objects) {
  for (InterObjRep* obj : objects)
    if (!LibraryCopy(obj)) objects_.push_back(obj);
  // The libraries the objects' modules published from their own text, then those the
  // objects need besides.
  std::vector<unsigned char> modules;
  for (InterObjRep* obj : objects) {
    if (!obj || std::find(modules.begin(), modules.end(), obj->module()) != modules.end()) continue;
    modules.push_back(obj->module());
    for (const std::string& dll : ObjectStore::ModulePublishedDLLs(obj->module())) AddLibrary(dll);
    AddComments(header_, ObjectStore::ModuleComments(obj->module(), ObjectStore::kModuleHeader));
    AddComments(code_, ObjectStore::ModuleComments(obj->module(), ObjectStore::kModuleCode));
  }
  for (InterObjRep* obj : objects_)
    if (obj) AddLibrariesOf(*obj);
}

// The library of obj's class and those of the objects it embeds, at any depth: a form
// holding a Label needs the Label's library too.
void TextObjectWriter::AddLibrariesOf(const InterObjRep& obj) {
  if (const char* dll = obj.getDefiningDLL())
    if (!SameLibrary(dll, kStoreLibrary)) AddLibrary(dll);
  for (int i = 0; i < obj.numEmbeds(); ++i)
    if (InterObjRep* inner = obj.embed(i)) AddLibrariesOf(*inner);
}

// A library's prototype that only sits in the module because the module's text published
// the library while it was read: nothing of it is the module's own.
bool TextObjectWriter::LibraryCopy(InterObjRep* obj) {
  if (!obj || !obj->isTopLevel() || !PublishedByDLL(*obj)) return false;
  std::string body;
  Body(*obj, 0, body);
  return body.empty();
}

void TextObjectWriter::AddComments(std::string& into, const std::string& text) {
  if (text.empty()) return;
  if (!into.empty()) into += "\n";
  into += text;
}

void TextObjectWriter::AddLibrary(const std::string& name) {
  for (const std::string& known : libraries_)
    if (SameLibrary(known, name)) return;
  libraries_.push_back(name);
}

void TextObjectWriter::Body(InterObjRep& obj, int depth, std::string& out) {
  const std::string indent = Indent(depth);
  SignatureRep* sig = obj.signature();
  std::vector<Field*> methods;
  std::vector<std::string> written;  // the lines as written that are out already
  for (int i = 0; sig && i < sig->fieldCount(); ++i) {
    Field* f = sig->field(i);
    if (f->isCompiled()) continue;  // the native class declares it
    if (f->isBasicProcedure()) {
      methods.push_back(f);
      continue;
    }
    if (f->hasSource() || f->isEmbedObjField() || f->isData())
      WriteComments(obj, InterObjRep::kCommentAbove, f->name(), indent, out);
    if (f->hasSource()) {  // a Declare: its declaration, among the fields
      WriteLines(indent, f->sourceText(), out);
    } else if (f->isEmbedObjField()) {
      EmbedObjField* e = static_cast<EmbedObjField*>(f);
      out += indent + DeclarationLine(obj, e->name(), TextObjEmbedDeclaration(*e), written) + "\n";
      InterObjRep* inner = e->embeddedObject(obj);
      if (inner) {
        Body(*inner, depth + 1, out);
        WriteComments(*inner, InterObjRep::kCommentTail, "", Indent(depth + 1), out);
      }
      out += indent + EndTypeLine(inner);
    } else if (f->isData()) {
      const std::string line = DeclarationLine(obj, f->name(), TextObjDataDeclaration(obj, *f), written);
      if (!line.empty()) out += indent + line + "\n";
    }
  }
  for (int i = 0; sig && i < sig->eventCount(); ++i) {
    EventDef* e = sig->eventDef(i);
    if (e->kind() != 0) continue;  // native events come with their class
    WriteComments(obj, InterObjRep::kCommentAbove, e->name(), indent, out);
    out += indent + DeclarationLine(obj, e->name(), TextObjEventDeclaration(*e), written) + "\n";
  }
  if (methods.empty()) return;
  std::sort(methods.begin(), methods.end(),
            [](const Field* a, const Field* b) { return MethodBefore(a->name(), b->name()); });
  out += "\n" + indent + kTextObjMethodsHeading + obj.name() + "\n";
  for (Field* m : methods) {
    WriteComments(obj, InterObjRep::kCommentAbove, m->name(), indent, out);
    WriteLines(indent, m->sourceText(), out);
    out += "\n";
  }
}

void TextObjectWriter::TypeBlock(InterObjRep& obj, std::string& out) {
  WriteComments(obj, InterObjRep::kCommentHead, "", "", out);
  std::vector<std::string> written;
  out += DeclarationLine(obj, "", TextObjTypeHeader(obj), written) + "\n";
  std::string body;
  Body(obj, 0, body);
  WriteComments(obj, InterObjRep::kCommentTail, "", Indent(0), body);
  out += body;  // an object without a body of its own: "End Type" at once
  out += EndTypeLine(&obj);
}

void TextObjectWriter::Reconstruction(InterObjRep& obj, int depth, std::string& out) {
  const std::string indent = Indent(depth), inner = Indent(depth + 1);
  const std::string full = obj.fullName();
  if (depth == 0) out += kTextObjReconstructionHeading + std::string(obj.name()) + "\n'\n";
  std::string name = full;
  if (depth > 0) {
    size_t dot = full.rfind('.');
    name = dot == std::string::npos ? "." + full : full.substr(dot);
  }
  out += indent + "With " + name + "\n";
  if (obj.findField("TextPreLoad")) out += inner + ".TextPreLoad()\n";
  RWCString cmds;
  obj.textUnload(inner.c_str(), cmds);
  MemberTextUnload(obj, inner, cmds);
  out += cmds.data();
  SignatureRep* sig = obj.signature();
  for (int i = 0; sig && i < sig->fieldCount(); ++i) {
    Field* f = sig->field(i);
    if (!f->isEmbedObjField() || f->isCompiled()) continue;
    InterObjRep* embedded = static_cast<EmbedObjField*>(f)->embeddedObject(obj);
    if (!embedded) utilsAssert("embedPropertyParent.is()", __FILE__, __LINE__);
    Reconstruction(*embedded, depth + 1, out);
  }
  if (obj.findField("TextPostLoad")) out += inner + ".TextPostLoad()\n";
  out += indent + "End With  '" + full + "\n";
}

std::string TextObjectWriter::dllBlock() const {
  std::string lines;
  for (const std::string& dll : libraries_) lines += "  ModuleManager.PublishObjectDLL(\"" + dll + "\")\n";
  return lines.empty() ? lines : "Begin Code\n" + lines + "End Code\n\n";
}

// Each piece goes to put as soon as it is made: a failure leaves what came before it.
void TextObjectWriter::pieces(const std::function<void(const std::string&)>& put) const {
  std::string code;
  // The module's header first, a blank line closing it; its Code-block comments open the
  // written Code block.
  if (!header_.empty()) {
    std::string header;
    WriteLines("", header_.c_str(), header);
    put(header + "\n");
  }
  put(dllBlock());
  WriteLines(Indent(0), code_.c_str(), code);
  for (InterObjRep* obj : objects_) {
    if (!obj || !obj->isTopLevel()) throw StoreException("Cannot write non-toplevel objects");
    std::string block;
    TypeBlock(*obj, block);
    put(block + "\n");
    Reconstruction(*obj, 0, code);
  }
  if (!code.empty()) put("Begin Code\n" + code + "End Code\n");
}

std::string TextObjectWriter::text() const {
  std::string out;
  pieces([&out](const std::string& piece) { out += piece; });
  return out;
}

void TextObjectWriter::write(const char* file, int append) {
  UTILS_ASSERT(file);
  char folder[MAX_PATH + 1];
  DWORD n = GetTempPathA(MAX_PATH, folder);
  if (n == 0 || n > MAX_PATH - 1) std::strcpy(folder, ".");
  char temp[MAX_PATH];
  if (!GetTempFileNameA(folder, "oto", 0, temp)) ThrowSystemError(0, "making a temporary file name");
  DeleteFileA(temp);  // only the name is used
  temporary_ = temp;
  if (append && !g_copy(file, temp, 1)) {
    DWORD error = GetLastError();
    // Appending to a file that is not there yet starts it.
    if (error != ERROR_FILE_NOT_FOUND) ThrowSystemError(error, "copying the file to append to");
  }
  std::ofstream out;
  try {
    out.open(temp, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!out) ThrowSystemError(0, "opening the temporary file");
    pieces([&out](const std::string& piece) { out << piece; });
    // A blank file is not a module: a module without objects still says what it is.
    if (!append && objects_.empty() && out.tellp() == std::streampos(0)) out << "' An empty module.\n";
    out.flush();
    if (!out) ThrowSystemError(0, "writing the temporary file");
    out.close();
    if (!g_copy(temp, file, 0)) ThrowSystemError(GetLastError(), "copying the text over the file");
    DeleteFileA(temp);
  } catch (...) {
    if (out.is_open()) out.close();
    std::string text = std::string("Text write failed, partial write left in:\n\n") + temp;
    StoreApplication::MessageBox(nullptr, text.c_str(), "Text Write Failed",
                                 MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    throw;
  }
}
