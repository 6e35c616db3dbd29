// The user's comments of a text object file (see textobjcomments.h).
#include "textobjcomments.h"

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "store/field.h"
#include "store/field_data.h"
#include "store/objectstore.h"
#include "store/signature.h"
#include "utils/rwcstring.h"

const char kTextObjMethodsHeading[] = "' METHODS for object: ";
const char kTextObjReconstructionHeading[] = "' Reconstruction commands for object: ";

namespace {

bool Same(const std::string& a, const char* b) {
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b, -1) == CSTR_EQUAL;
}

bool StartsWith(const std::string& text, const char* head) { return text.compare(0, std::strlen(head), head) == 0; }

std::string Trimmed(const std::string& line) {
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  size_t last = line.find_last_not_of(" \t");
  return line.substr(first, last - first + 1);
}

bool IsComment(const std::string& t) {
  if (!t.empty() && t[0] == '\'') return true;
  return t.size() >= 3 && Same(t.substr(0, 3), "Rem") && (t.size() == 3 || t[3] == ' ' || t[3] == '\t');
}

// The words of a line up to its first "(" (names end there) or its comment, blanks
// between them.
std::vector<std::string> Words(const std::string& t) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < t.size() && words.size() < 4) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    size_t start = i;
    while (i < t.size() && t[i] != ' ' && t[i] != '\t' && t[i] != '(' && t[i] != ',' && t[i] != '=' &&
           t[i] != '\'')
      ++i;
    if (i > start) words.push_back(t.substr(start, i - start));
    if (i < t.size() && t[i] != ' ' && t[i] != '\t') break;
  }
  return words;
}

// A member's name without the type character a declaration may give it ("Limit&").
std::string MemberName(std::string word) {
  while (!word.empty() && std::strchr("%&!#@$", word.back())) word.pop_back();
  return word;
}

// The end of a declaration's words: its end-of-line comment's "'" (quotes hide one; ""
// is a quote in a string), or the line's end.
size_t CommentStart(const std::string& t) {
  bool quoted = false;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '"') quoted = !quoted;
    if (!quoted && t[i] == '\'') return i;
  }
  return t.size();
}

// The names a variable or constant list declares ("A(1 To 3) As Long, B As Long" or
// "A = 1, B = Mid(\"x,y\", 1)"): each part's first word, parts split at the commas
// outside brackets and strings.
std::vector<std::string> ListNames(const std::string& list) {
  std::vector<std::string> names;
  const size_t stop = CommentStart(list);
  size_t part = 0;
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i <= stop; ++i) {
    const char c = i < stop ? list[i] : ',';
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (c != ',' || depth > 0) continue;
    const std::vector<std::string> w = Words(list.substr(part, i - part));
    if (!w.empty()) names.push_back(MemberName(w[0]));
    part = i + 1;
  }
  return names;
}

// The text of t after its first n words.
std::string AfterWords(const std::string& t, size_t n) {
  size_t i = 0;
  for (size_t k = 0; k < n; ++k) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    while (i < t.size() && t[i] != ' ' && t[i] != '\t') ++i;
  }
  return t.substr(i);
}

enum class LineKind { kNone, kProcedure, kDeclaration };

// What a line of a Type block declares, by the grammar's forms: a procedure ("Sub",
// "Function", either after "Private", "Static" or both), or one-line declarations ("Dim"
// and "Static" variables, "Const" and "Global Const", "Event", "Property", "Declare").
LineKind DeclaredMembers(const std::string& t, std::vector<std::string>& names) {
  names.clear();
  const std::vector<std::string> w = Words(t);
  if (w.size() < 2) return LineKind::kNone;
  size_t i = 0;
  while (i < 2 && i + 1 < w.size() && (Same(w[i], "Private") || Same(w[i], "Static"))) ++i;
  if (Same(w[i], "Sub") || Same(w[i], "Function")) {
    if (i + 1 >= w.size()) return LineKind::kNone;
    names.push_back(MemberName(w[i + 1]));
    return LineKind::kProcedure;
  }
  if (Same(w[0], "Dim") || Same(w[0], "Static") || Same(w[0], "Const"))
    names = ListNames(AfterWords(t, 1));
  else if (Same(w[0], "Global") && Same(w[1], "Const"))
    names = ListNames(AfterWords(t, 2));
  else if (Same(w[0], "Event") || Same(w[0], "Property"))
    names.push_back(MemberName(w[1]));
  else if (Same(w[0], "Declare") && w.size() >= 3)
    names.push_back(MemberName(w[2]));
  return names.empty() ? LineKind::kNone : LineKind::kDeclaration;
}

void Join(std::string& into, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) {
    if (!into.empty()) into += "\n";
    into += l;
  }
}

}  // namespace

TextObjectComments TextObjectComments::Scan(const std::vector<std::string>& lines) {
  TextObjectComments found;
  std::vector<std::string> types;    // the Type blocks open at this line
  std::vector<std::string> pending;  // comment lines waiting for what they stand before
  bool inProcedure = false, inCode = false, atStart = true, skipBareQuote = false;
  auto give = [&](InterObjRep::CommentPlace place, const std::string& member, std::vector<std::string> path) {
    if (pending.empty() || path.empty()) return;
    std::string text;
    Join(text, pending);
    found.members.push_back(TextObjectComment{std::move(path), place, member, text});
  };
  for (const std::string& line : lines) {
    const std::string t = Trimmed(line);
    const bool bareQuote = skipBareQuote && t == "'";
    skipBareQuote = false;
    if (inProcedure) {
      std::vector<std::string> w = Words(t);
      if (w.size() >= 2 && Same(w[0], "End") && (Same(w[1], "Sub") || Same(w[1], "Function") || Same(w[1], "Property")))
        inProcedure = false;
      continue;
    }
    if (t.empty()) {
      // The comments the file starts with, closed by a blank line: its header.
      if (atStart && !pending.empty()) {
        Join(found.header, pending);
        pending.clear();
        atStart = false;
      }
      continue;
    }
    if (IsComment(t)) {
      if (bareQuote || StartsWith(t, kTextObjMethodsHeading)) continue;
      if (StartsWith(t, kTextObjReconstructionHeading)) {
        skipBareQuote = true;
        continue;
      }
      pending.push_back(t);
      continue;
    }
    const std::vector<std::string> w = Words(t);
    const bool beginCode = w.size() >= 2 && Same(w[0], "Begin") && Same(w[1], "Code");
    // The comments the file starts with, right above its first Code block: its header.
    const bool header = atStart && beginCode;
    atStart = false;
    if (inCode || beginCode) {
      Join(header ? found.header : found.code, pending);
      pending.clear();
      if (beginCode) inCode = true;
      if (w.size() >= 2 && Same(w[0], "End") && Same(w[1], "Code")) inCode = false;
      continue;
    }
    auto asWritten = [&](const std::vector<std::string>& path, const std::string& member, int members) {
      found.members.push_back(
          TextObjectComment{path, InterObjRep::kDeclarationAsWritten, member, t + "\n" + std::to_string(members)});
    };
    if (w.size() >= 2 && Same(w[0], "Type")) {
      // A top-level object's own line is its member ""; an embedded one's, its member.
      const std::vector<std::string> owner = types.empty() ? std::vector<std::string>{w[1]} : types;
      const std::string member = types.empty() ? std::string() : w[1];
      give(types.empty() ? InterObjRep::kCommentHead : InterObjRep::kCommentAbove, member, owner);
      asWritten(owner, member, 1);
      const std::string end = TextObjEndOfLineComment(t);
      if (!end.empty()) found.members.push_back(TextObjectComment{owner, InterObjRep::kCommentEndOfLine, member, end});
      types.push_back(w[1]);
    } else if (w.size() >= 2 && Same(w[0], "End") && Same(w[1], "Type")) {
      give(InterObjRep::kCommentTail, "", types);
      // What follows "End Type" as written: the blanks, then the comment.
      const size_t comment = CommentStart(t);
      if (comment < t.size() && !types.empty()) {
        const size_t words = t.find_last_not_of(" \t", comment - 1) + 1;
        found.members.push_back(TextObjectComment{types, InterObjRep::kCommentTailEndOfLine, "", t.substr(words)});
      }
      if (!types.empty()) types.pop_back();
    } else {
      std::vector<std::string> names;
      const LineKind kind = DeclaredMembers(t, names);
      if (!names.empty()) {
        give(InterObjRep::kCommentAbove, names[0], types);
        if (kind == LineKind::kDeclaration && !types.empty()) {
          std::string end = TextObjEndOfLineComment(t);
          if (!end.empty())
            found.members.push_back(TextObjectComment{types, InterObjRep::kCommentEndOfLine, names[0], end});
          for (const std::string& name : names) asWritten(types, name, (int)names.size());
        }
      }
      inProcedure = kind == LineKind::kProcedure;
    }
    pending.clear();
  }
  Join(atStart ? found.header : found.code, pending);  // the file's last comments stay with the module
  return found;
}

namespace {

// The writer's text of obj's member (its own "Type" line for ""): "" when obj has no
// such member of its own.
std::string MadeDeclaration(InterObjRep& obj, const std::string& member) {
  if (member.empty()) return TextObjTypeHeader(obj);
  if (Field* f = obj.findField(member.c_str())) {
    if (f->isCompiled() || f->hasSource() || f->isBasicProcedure()) return std::string();
    if (f->isEmbedObjField()) return TextObjEmbedDeclaration(*f);
    return f->isData() ? TextObjDataDeclaration(obj, *f) : std::string();
  }
  InterObjRep* owner = nullptr;
  EventDef* e = obj.findEventDef(member.c_str(), &owner);
  return e && owner == &obj && e->kind() == 0 ? TextObjEventDeclaration(*e) : std::string();
}

}  // namespace

void TextObjectComments::apply(unsigned char m) const {
  if (!header.empty()) ObjectStore::SetModuleComments(m, ObjectStore::kModuleHeader, header);
  if (!code.empty()) ObjectStore::SetModuleComments(m, ObjectStore::kModuleCode, code);
  for (const TextObjectComment& c : members) {
    InterObjRep* obj = ObjectStore::find(c.path.front().c_str());
    for (size_t i = 1; obj && i < c.path.size(); ++i) obj = obj->findEmbed(c.path[i].c_str());
    if (!obj) continue;
    if (c.place != InterObjRep::kDeclarationAsWritten) {
      obj->setComment(c.place, c.member.c_str(), c.text);
      continue;
    }
    // "<line>\n<members>" becomes "<line>\n<made>\n<members>".
    const size_t cut = c.text.rfind('\n');
    const std::string made = MadeDeclaration(*obj, c.member);
    if (!made.empty()) obj->setComment(c.place, c.member.c_str(), c.text.substr(0, cut) + "\n" + made + c.text.substr(cut));
  }
}

bool FindDeclarationAsWritten(const InterObjRep& obj, const char* member, DeclarationAsWritten& out) {
  const std::string& text = obj.comment(InterObjRep::kDeclarationAsWritten, member);
  const size_t first = text.find('\n');
  const size_t last = text.rfind('\n');
  if (first == std::string::npos || first == last) return false;
  out.line = text.substr(0, first);
  out.made = text.substr(first + 1, last - first - 1);
  out.members = std::atoi(text.c_str() + last + 1);
  return true;
}

std::string TextObjEndOfLineComment(const std::string& line) { return Trimmed(line.substr(CommentStart(line))); }

std::string TextObjDataDeclaration(InterObjRep& obj, Field& f) {
  DataField& d = static_cast<DataField&>(f);
  if (!d.hasFlag(Field::kConstant)) return d.declarationText(&obj).data();
  // "Const Limit& = 5": the grammar's form of a constant (its type by the name's suffix)
  // with the value the store holds.
  static const char kSuffix[] = {0, '%', '&', '!', '#', '@', '$'};
  std::string decl = std::string("Const ") + d.name();
  unsigned type = d.typeCode() & 0x1F;
  if (type < sizeof kSuffix && kSuffix[type]) decl += kSuffix[type];
  RWCString line;
  if (d.textValue(obj, line)) {
    std::string assignment = line.data();
    size_t eq = assignment.find(" = ");
    if (eq != std::string::npos) decl += assignment.substr(eq);
  }
  return decl;
}

std::string TextObjEventDeclaration(const EventDef& e) { return std::string("Event ") + e.name() + e.paramText(); }

std::string TextObjEmbedDeclaration(const Field& f) {
  const EmbedObjField& e = static_cast<const EmbedObjField&>(f);
  std::string line = std::string("Type ") + e.name();
  if (*e.className()) line += std::string(" From ") + e.className();
  return line;
}

std::string TextObjTypeHeader(InterObjRep& obj) {
  std::string line = std::string("Type ") + obj.name();
  if (obj.progId()[0] && obj.getDefiningDLL())  // a published class adds to itself
    line += std::string(" From ") + obj.name();
  else if (InterObjRep* parent = obj.parent())
    if (std::strcmp(parent->name(), "Object") != 0) line += " From " + parent->fullName();
  return line;
}
