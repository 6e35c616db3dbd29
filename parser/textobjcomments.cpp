// The user's comments of a text object file (see textobjcomments.h).
#include "textobjcomments.h"

#include <windows.h>

#include <cctype>
#include <cstring>

#include "store/objectstore.h"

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

// The words of a line up to its first "(" (names end there), blanks between them.
std::vector<std::string> Words(const std::string& t) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < t.size() && words.size() < 4) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    size_t start = i;
    while (i < t.size() && t[i] != ' ' && t[i] != '\t' && t[i] != '(' && t[i] != ',' && t[i] != '=') ++i;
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

// The comment after a declaration on its line ("Dim Count As Long  ' laps"), from its
// "'" on; "" when there is none. Quotes hide a "'" ("" is a quote in a string).
std::string EndOfLineComment(const std::string& t) {
  bool quoted = false;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '"') quoted = !quoted;
    if (!quoted && t[i] == '\'') return Trimmed(t.substr(i));
  }
  return std::string();
}

// The member a line declares and whether it opens a procedure; "" when it declares none.
std::string DeclaredMember(const std::vector<std::string>& w, bool& procedure, bool& declaration) {
  procedure = declaration = false;
  if (w.size() < 2) return std::string();
  if (Same(w[0], "Sub") || Same(w[0], "Function")) {
    procedure = true;
    return MemberName(w[1]);
  }
  if (Same(w[0], "Property") && w.size() >= 3) {
    procedure = true;
    return MemberName(w[2]);
  }
  declaration = true;
  if (Same(w[0], "Dim") || Same(w[0], "Const") || Same(w[0], "Event")) return MemberName(w[1]);
  if (Same(w[0], "Declare") && w.size() >= 3) return MemberName(w[2]);
  declaration = false;
  return std::string();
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
    if (w.size() >= 2 && Same(w[0], "Type")) {
      if (types.empty())
        give(InterObjRep::kCommentHead, "", {w[1]});
      else
        give(InterObjRep::kCommentAbove, w[1], types);
      types.push_back(w[1]);
    } else if (w.size() >= 2 && Same(w[0], "End") && Same(w[1], "Type")) {
      give(InterObjRep::kCommentTail, "", types);
      if (!types.empty()) types.pop_back();
    } else {
      bool procedure = false, declaration = false;
      const std::string member = DeclaredMember(w, procedure, declaration);
      if (!member.empty()) {
        give(InterObjRep::kCommentAbove, member, types);
        if (declaration && !types.empty()) {
          std::string end = EndOfLineComment(t);
          if (!end.empty())
            found.members.push_back(TextObjectComment{types, InterObjRep::kCommentEndOfLine, member, end});
        }
      }
      inProcedure = procedure;
    }
    pending.clear();
  }
  Join(atStart ? found.header : found.code, pending);  // the file's last comments stay with the module
  return found;
}

void TextObjectComments::apply(unsigned char m) const {
  if (!header.empty()) ObjectStore::SetModuleComments(m, ObjectStore::kModuleHeader, header);
  if (!code.empty()) ObjectStore::SetModuleComments(m, ObjectStore::kModuleCode, code);
  for (const TextObjectComment& c : members) {
    InterObjRep* obj = ObjectStore::find(c.path.front().c_str());
    for (size_t i = 1; obj && i < c.path.size(); ++i) obj = obj->findEmbed(c.path[i].c_str());
    if (obj) obj->setComment(c.place, c.member.c_str(), c.text);
  }
}
