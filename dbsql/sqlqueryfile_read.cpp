// The query-file reader: the statement part up to "[PAGE_LAYOUT]" (blank lines held
// back), the parameter lines after "[PARAMETERS]", then the header line taken apart:
// "J+X" (or "J&X"), the version or an older file's OEM text converted, "FOR" and the
// source name; the rest is the statement.
#include "dbsql/sqlmessages.h"
#include "sqlquery_internal.h"
#include "sqlqueryfile_internal.h"
#include "dbutil/jxmemory.h"
#include "dbutil/jxscanner.h"

#include <windows.h>

namespace {

const uint32_t kTextStep = 4096, kTextFree = 2048;
const uint32_t kBlockStep = 512, kBlockFree = 128;
const uint16_t kMostParameters = 65535;
const uint8_t kMostType = 255 - '0';

bool isWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A growing block: it grows by step whenever fewer than minFree bytes are free, and
// always far enough for what is appended. Always zero-terminated while it has bytes.
struct Growing {
  char* data = nullptr;
  uint32_t used = 0, size = 0;
  ~Growing() { ramFree(data); }
  char* take() {
    char* d = data;
    data = nullptr;
    return d;
  }
};

JxStatus append(Growing* g, const char* p, uint32_t n, uint32_t step, uint32_t minFree) {
  if (!g->data) {
    g->data = static_cast<char*>(ramAlloc(step));
    if (!g->data) return 1;
    g->size = step;
  }
  while (g->size - g->used < minFree || g->size - g->used <= n) {
    if (ramResize(reinterpret_cast<void**>(&g->data), g->size + step)) return 1;
    g->size += step;
  }
  memcpy(g->data + g->used, p, n);
  g->used += n;
  g->data[g->used] = 0;
  return 0;
}

JxStatus appendText(Growing* g, const char* p, uint32_t n) { return append(g, p, n, kTextStep, kTextFree); }

// The statement part: every line up to "[PAGE_LAYOUT]" or the end, blank lines held back.
JxStatus readStatementPart(SqlLine* r, Growing* text) {
  SqlBlankHold hold;
  JxSubString line;
  for (int32_t at = 0;; at = -1) {
    if (r->nextLine(&line, at)) return 1;
    if (!line.getLength() || sqlIsLine(*r, line, SQL_QF_PAGE_LAYOUT)) return 0;
    bool release = false;
    if (!hold.take(sqlIsLine(*r, line, SQL_QF_BLANK), &release)) continue;
    if ((release && appendText(text, SQL_QF_BLANK, 2)) || appendText(text, line.getPtr(), line.getLength()))
      return 1;
  }
}

enum ItemResult { ITEM_TAKEN, ITEM_SKIPPED, ITEM_STOP, ITEM_FAILED };

// One parameter line: "WORD ('name', 'prompt', 'default', 'format', T)". A field ends
// before the next "',"; a line that does not hold four of them, a field holding a zero
// byte (it would end the entry early) or a type outside 1 to 207 ends the parameters.
ItemResult readItem(const JxSubString& line, Growing* block) {
  const char* p = line.getPtr();
  const uint32_t n = line.getLength();
  const uint32_t open = line.findChar('(');
  if (open == n) return ITEM_STOP;
  if (open + 1 < n && p[open + 1] == ')') return ITEM_SKIPPED;
  uint32_t place = open + 1, start[4], length[4];
  for (int k = 0; k < 4; ++k) {
    start[k] = place + 1;
    const uint32_t end = line.findSubString("',", start[k]);
    if (end == n) return ITEM_STOP;
    length[k] = end - start[k];
    if (memchr(p + start[k], 0, length[k])) return ITEM_STOP;
    place = end + 3;
  }
  if (place >= n) return ITEM_STOP;
  const uint8_t typeChar = static_cast<uint8_t>(p[place]);
  if (typeChar <= '0' || typeChar - '0' > kMostType) return ITEM_STOP;
  const char type = static_cast<char>(typeChar - '0');
  const char zero = 0;
  if (append(block, &type, 1, kBlockStep, kBlockFree)) return ITEM_FAILED;
  for (int k = 0; k < 4; ++k)
    if (append(block, p + start[k], length[k], kBlockStep, kBlockFree) ||
        append(block, &zero, 1, kBlockStep, kBlockFree))
      return ITEM_FAILED;
  return ITEM_TAKEN;
}

// The parameters: after a "[PARAMETERS]" that follows a blank line, each non-blank line
// up to the end or a "[DEFINITION]" that follows a blank line. A memory failure is the
// call's failure; a malformed line only ends the list.
JxStatus readParameters(SqlLine* r, Growing* block, uint16_t* count) {
  JxSubString line;
  bool afterBlank = false, inside = false;
  for (;;) {
    if (r->nextLine(&line, -1)) return 1;
    if (!line.getLength()) return 0;
    const bool blank = sqlIsLine(*r, line, SQL_QF_BLANK);
    if (!inside) {
      inside = afterBlank && sqlIsLine(*r, line, SQL_QF_PARAMETERS);
    } else if (afterBlank && sqlIsLine(*r, line, SQL_QF_DEFINITION)) {
      return 0;
    } else if (!blank) {
      const uint32_t before = block->used;
      const ItemResult got = *count == kMostParameters ? ITEM_STOP : readItem(line, block);
      if (got == ITEM_STOP || got == ITEM_FAILED) {
        // An entry cut short is dropped; a failed allocation fails the call.
        block->used = before;
        if (block->data) block->data[before] = 0;
        return got == ITEM_FAILED ? 1 : 0;
      }
      if (got == ITEM_TAKEN) ++*count;
    }
    afterBlank = blank;
  }
}

JxStatus missingKeyword(const char* word) {
  JxError* e = sqlErrorById(SQLMSG_MISSING_KEYWORD);
  if (e) *e << word;
  return 1;
}

// The header line at the front of text: "J+X" or "J&X", the version (or, without one,
// the older kind whose text is converted from the OEM code page), "FOR" and the source
// name. *rest: where the statement begins.
JxStatus readHeader(char* text, char** source, char** rest) {
  const char* p = text;
  char token[BUT_BUFFER_SIZE];
  if (buttoken(token, &p, 2 | BUT_TRUNCATE) || strcmp(token, "J") || (p[0] != '+' && p[0] != '&') ||
      p[1] != 'X')
    return missingKeyword("J+X");
  p += 2;
  while (isBlank(*p)) ++p;
  if (isDigit(*p)) {
    for (int i = 0; i < 4 && isDigit(*p); ++i) ++p;
    if (*p) ++p;
    for (int i = 0; i < 4 && isDigit(*p); ++i) ++p;
    while (*p && !isBlank(*p)) ++p;
  } else {
    char* at = const_cast<char*>(p);
    OemToCharBuffA(at, at, static_cast<DWORD>(strlen(at)));
  }
  if (buttoken(token, &p, 2 | BUT_TRUNCATE) || strcmp(token, "FOR")) return missingKeyword("FOR");
  // The source is the rest of the header line, blanks and "-" included, and may be
  // empty; the statement begins on the next line.
  while (isBlank(*p)) ++p;
  const char* end = p;
  while (*end && *end != '\r' && *end != '\n') ++end;
  if (*end) {
    const char* last = end;
    while (last > p && isBlank(last[-1])) --last;
    *source = ramAllocStr(p, static_cast<uint32_t>(last - p));
    if (!*source) return 1;
    p = end;
  } else {
    // A header and statement on one line, as no file of ours is written: the source is
    // one word.
    if (buttoken(token, &p, 2 | BUT_KEEP_CASE | BUT_ALLOCATE)) return 1;
    *source = buttokenText(token);
    if (!*source && !(*source = ramAllocStr(""))) return 1;
  }
  while (isWhite(*p)) ++p;
  *rest = const_cast<char*>(p);
  return 0;
}

}  // namespace

JxStatus sqlReadQueryFile(const char* path, char** statement, char** source, char** parameters,
                          uint16_t* count, uint32_t* headerLength) {
  if (statement) *statement = nullptr;
  if (source) *source = nullptr;
  if (parameters) *parameters = nullptr;
  if (count) *count = 0;
  if (headerLength) *headerLength = 0;
  if (!path || !statement || !source || !parameters || !count || !headerLength)
    return sqlMissing(!path ? "path" : "result", "sqlReadQueryFile");
  char full[BOS_NAME_SIZE];
  sqlQueryFilePath(full, path);
  Growing text, block;
  SqlLine reader;
  if (appendText(&text, "", 0) || reader.initialize(full) || readStatementPart(&reader, &text)) return 1;
  *headerLength = text.used;
  while (text.used && static_cast<uint8_t>(text.data[text.used - 1]) < 32) text.data[--text.used] = 0;

  uint16_t entries = 0;
  const JxStatus read = readParameters(&reader, &block, &entries);
  const char zero = 0;
  if (!read && append(&block, &zero, 1, kBlockStep, kBlockFree)) return 1;
  if (!read) {
    ramResize(reinterpret_cast<void**>(&block.data), block.used);
    *parameters = block.take();
    *count = entries;
  }
  char* rest = nullptr;
  if (read || readHeader(text.data, source, &rest)) return 1;

  // The statement, its closing ";" removed, moved to the front of the buffer.
  uint32_t n = static_cast<uint32_t>(strlen(rest));
  if (n && rest[n - 1] == ';') --n;
  memmove(text.data, rest, n);
  text.data[n] = 0;
  ramResize(reinterpret_cast<void**>(&text.data), n + 1);
  *statement = text.take();
  return 0;
}
