// Reading the sort keys out of a query's ORDER BY text, token by token.
#include "dbsql/sqlorderkeys.h"

#include "dbsql/sqlexec.h"
#include "sqlcondition_internal.h"
#include "sqlquery_internal.h"
#include "dbutil/jxmemory.h"
#include "dbutil/jxscanner.h"
#include "dbutil/jxstrfunc.h"
#include "dbutil/jxstring.h"
#include "dbutil/utl_messages.h"

#include <ctype.h>

namespace {

// The three arrays while they grow.
struct KeyArrays {
  char** texts = nullptr;
  uint16_t* columns = nullptr;
  uint16_t* descending = nullptr;
  // Counts finished keys only. While a key is being added the arrays may already be one entry
  // longer, and that last entry must not be read or freed.
  uint16_t count = 0;

  void release() {
    sqlFreeOrderKeys(texts, columns, descending, count);
    texts = nullptr;
    columns = nullptr;
    descending = nullptr;
    count = 0;
  }
};

template <class T>
bool growByOne(T** array, uint16_t count) {
  void* p = *array;
  // The new size covers the entry about to be written: with count 2, a uint16_t array becomes 6
  // bytes. The caller's pointer is replaced only after success.
  const uint32_t size = static_cast<uint32_t>(sizeof(T)) * (count + 1u);
  if (p ? ramResize(&p, size) : !(p = ramAlloc(size))) return false;
  *array = static_cast<T*>(p);
  return true;
}

// The column a key's text names: a number within the column count, else the first
// column whose select text equals it.
uint16_t columnOf(const sql_qry* q, const char* text) {
  // With 5 columns, "2" gives index 1 and "7" gives SQLKEY_NO_COLUMN without a name search. "0"
  // goes on to the name search below.
  if (isdigit(static_cast<unsigned char>(text[0]))) {
    unsigned long number = 0;
    // A text that is not a whole number is looked up as a name; its error goes.
    if (convert(text, &number))
      JxErrorKeeper::clearLastError();
    else if (number >= 1)
      return number <= q->columnCount ? static_cast<uint16_t>(number - 1) : SQLKEY_NO_COLUMN;
  }
  for (uint16_t i = 0; q->columns && i < q->columnCount; ++i) {
    const char* select = q->columns[i]->selectText;
    if (select && sqlNameCompare(q->connection, text, select) == 0) return i;
  }
  return SQLKEY_NO_COLUMN;
}

bool appendKey(KeyArrays& keys, const sql_qry* q, const JxString& text, bool wantTexts, bool descending) {
  char* copy = nullptr;
  if (wantTexts && !(copy = ramAllocStr(text.getPtr(), text.getLength()))) return false;
  // All wanted arrays grow before any is written. If a later one fails, the earlier ones keep a
  // spare entry, which is harmless because count has not moved.
  const bool grown = (!wantTexts || growByOne(&keys.texts, keys.count)) && growByOne(&keys.columns, keys.count) &&
                     growByOne(&keys.descending, keys.count);
  if (!grown) {
    ramFree(copy);
    return false;
  }
  if (wantTexts) keys.texts[keys.count] = copy;
  keys.columns[keys.count] = columnOf(q, text.getPtr());
  keys.descending[keys.count] = descending ? 1 : 0;
  ++keys.count;
  return true;
}

}  // namespace

// Texts may be null, and so may the other arrays, which lets sqlReadOrderKeys free the texts
// alone.
void sqlFreeOrderKeys(char** texts, uint16_t* columns, uint16_t* descending, uint16_t count) {
  for (uint16_t i = 0; texts && i < count; ++i) ramFree(texts[i]);
  ramFree(texts);
  ramFree(columns);
  ramFree(descending);
}

JxStatus sqlOrderKeys(sql_qry* q, short wantTexts, char*** texts, uint16_t** columns, uint16_t** descending,
                      uint16_t* count) {
  if (texts) *texts = nullptr;
  if (columns) *columns = nullptr;
  if (descending) *descending = nullptr;
  if (count) *count = 0;
  // The results are cleared before this check, so a refused or failed call leaves null arrays and
  // a zero count.
  if (!q || !columns || !descending || !count || (wantTexts && !texts))
    return sqlMissing(q ? "result" : "query", "sqlOrderKeys");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  return sqlReadOrderKeys(q, wantTexts != 0, texts, columns, descending, count);
}

JxStatus sqlReadOrderKeys(sql_qry* q, bool wantTexts, char*** texts, uint16_t** columns, uint16_t** descending,
                          uint16_t* count) {
  // Without ORDER BY text the call succeeds and leaves the results untouched, so the caller must
  // have cleared them first, as sqlOrderKeys does.
  if (!q->orderByText || !*q->orderByText) return 0;

  KeyArrays keys;
  JxString text;
  bool failed = text.initialize(static_cast<uint32_t>(32)) != 0;
  JxScanner scanner(q->orderByText);
  JxToken token;
  int depth = 0;
  bool desc = false;
  // Reading stops quietly at SQLKEY_MAX_KEYS: further keys are dropped and the call still
  // succeeds.
  while (!failed && keys.count < SQLKEY_MAX_KEYS) {
    const unsigned short type = scanner.getToken(token);
    const bool end = type == TOK_END;
    // Only a comma outside parentheses ends a key: "f(a, b), c" gives two keys, as the first comma
    // is met at depth 1.
    if (end || (depth == 0 && type == jxOperator(','))) {
      // An empty text adds no key, so "a,,b" gives two keys.
      if (text.getLength() && !appendKey(keys, q, text, wantTexts, desc)) failed = true;
      if (end) break;
      desc = false;
      depth = 0;
      if (text.changeBytes(0, text.getLength(), "", 0)) failed = true;
      continue;
    }
    if (type == TOK_WORD && scanner.isEqualCi(token, "DESC")) {
      desc = true;
      continue;
    }
    if (type == TOK_WORD && scanner.isEqualCi(token, "ASC")) {
      desc = false;
      continue;
    }
    if (type == jxOperator('(')) ++depth;
    if (type == jxOperator(')')) --depth;
    if (text.concat(token.getPtr(), token.getLength())) failed = true;
  }
  // Keys already read are given up too: the caller gets either the whole result or none.
  if (failed) {
    keys.release();
    utlErrorById(MSG_NO_MEMORY_FOR_COMMAND2);
    return 1;
  }
  // From here the caller owns the arrays and the texts, to be freed with sqlFreeOrderKeys.
  if (texts) *texts = keys.texts;
  else sqlFreeOrderKeys(keys.texts, nullptr, nullptr, keys.count);
  *columns = keys.columns;
  *descending = keys.descending;
  *count = keys.count;
  return 0;
}
