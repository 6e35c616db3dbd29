// Reading and merging connect strings.
#include "libconnstr.h"

#include "dbsql/sqlengine.h"
#include "dbutil/jxmemory.h"

#include <ctype.h>
#include <string.h>

namespace {

// One attribute of a list: its keyword and value as spans of the text.
struct Attribute {
  const char* keyword;
  uint32_t keywordLength;
  const char* value;
  uint32_t valueLength;
  bool hasEquals;
};

// Reads the attribute at *p (blanks before the keyword skipped) and moves *p past its
// ";". False at the end of the text.
bool nextAttribute(const char** p, Attribute* a) {
  const char* s = *p;
  while (*s == ' ' || *s == '\t') ++s;
  if (!*s) return false;
  a->keyword = s;
  while (*s && *s != '=' && *s != ';') ++s;
  a->keywordLength = static_cast<uint32_t>(s - a->keyword);
  a->hasEquals = *s == '=';
  a->value = s;
  a->valueLength = 0;
  if (a->hasEquals) {
    a->value = ++s;
    if (*s == '{') {
      while (*s && *s != '}') ++s;
      if (*s) ++s;
    }
    while (*s && *s != ';') ++s;
    a->valueLength = static_cast<uint32_t>(s - a->value);
  }
  if (*s == ';') ++s;
  *p = s;
  return true;
}

bool sameKeyword(const char* a, uint32_t aLength, const char* b, uint32_t bLength) {
  while (aLength && (a[aLength - 1] == ' ' || a[aLength - 1] == '\t')) --aLength;
  while (bLength && (b[bLength - 1] == ' ' || b[bLength - 1] == '\t')) --bLength;
  if (aLength != bLength) return false;
  for (uint32_t i = 0; i < aLength; ++i)
    if (toupper(static_cast<unsigned char>(a[i])) != toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The given string's attribute with keyword, or false.
bool findAttribute(const char* text, const char* keyword, uint32_t keywordLength, Attribute* found) {
  Attribute a;
  for (const char* p = text; nextAttribute(&p, &a);) {
    if (a.hasEquals && sameKeyword(a.keyword, a.keywordLength, keyword, keywordLength)) {
      *found = a;
      return true;
    }
  }
  return false;
}

}  // namespace

char* libMergeConnect(const char* given, const char* defaults) {
  if (!given) given = "";
  if (!defaults) defaults = "";
  uint32_t givenLength = static_cast<uint32_t>(strlen(given));
  // The merge never makes more than the two texts and a ";" per attribute.
  uint32_t room = givenLength + 2 * static_cast<uint32_t>(strlen(defaults)) + 2;
  char* out = static_cast<char*>(ramAlloc(room));
  if (!out) return nullptr;
  memcpy(out, given, givenLength);
  uint32_t length = givenLength;
  Attribute a, present;
  for (const char* p = defaults; nextAttribute(&p, &a);) {
    if (!a.hasEquals) break;
    uint32_t keywordLength = a.keywordLength < LIB_KEYWORD_MAX ? a.keywordLength : LIB_KEYWORD_MAX;
    if (keywordLength == 0 || findAttribute(given, a.keyword, keywordLength, &present)) continue;
    if (length > 0 && out[length - 1] != ';') out[length++] = ';';
    memcpy(out + length, a.keyword, keywordLength);
    length += keywordLength;
    out[length++] = '=';
    memcpy(out + length, a.value, a.valueLength);
    length += a.valueLength;
  }
  out[length] = 0;
  return out;
}

uint16_t libPromptFlags(const char* connect) {
  Attribute a;
  if (!connect || !findAttribute(connect, "DLG", 3, &a)) return 0;
  while (a.valueLength && a.value[0] == ' ') ++a.value, --a.valueLength;
  while (a.valueLength && a.value[a.valueLength - 1] == ' ') --a.valueLength;
  if (a.valueLength != 1) return 0;
  if (a.value[0] == '1') return CMG_PROMPT_ALWAYS;
  if (a.value[0] == '2') return CMG_PROMPT_COMPLETE;
  return 0;
}
