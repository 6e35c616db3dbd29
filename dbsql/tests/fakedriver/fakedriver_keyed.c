/* The rows of a statement's answer: every row of its canned result, or for a "keyed"
 * result only those whose keyed column holds the value the statement gives it. */
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "fakedriver.h"

/* The value the statement's text gives the keyed column: after "NAME = " a literal
 * (quotes taken off) or a marker, whose bound value is taken as text. 0 when none. */
static int keyOf(const Stmt* stmt, const char* name, char* out, size_t size) {
  const char* text = stmt->text;
  size_t n = strlen(name);
  const char* p;
  for (p = text; *p; ++p) {
    const char* v;
    int markers = 0;
    const char* m;
    const Binding* b;
    if (strncasecmp(p, name, n) || (p > text && (isalnum((unsigned char)p[-1]) || p[-1] == '_')) ||
        strncmp(p + n, " = ", 3))
      continue;
    v = p + n + 3;
    if (*v != '?') {
      size_t k = 0;
      char quote = *v == '\'' ? *v++ : 0;
      while (*v && k + 1 < size && (quote ? *v != quote : *v != ' ')) out[k++] = *v++;
      out[k] = 0;
      return 1;
    }
    for (m = text; m < v; ++m)
      if (*m == '?') ++markers;
    if (markers >= FAKE_MAX_PARAMS) return 0;
    b = &stmt->params[markers];
    if (!b->target || (b->indicator && *b->indicator == SQL_NULL_DATA)) return 0;
    switch (b->cType) {
      case SQL_C_LONG:
      case SQL_C_SLONG:
        snprintf(out, size, "%ld", (long)*(SQLINTEGER*)b->target);
        break;
      case SQL_C_SHORT:
      case SQL_C_SSHORT:
        snprintf(out, size, "%d", (int)*(SQLSMALLINT*)b->target);
        break;
      default: {
        SQLLEN len = b->indicator ? *b->indicator : SQL_NTS;
        size_t k = len == SQL_NTS || len < 0 ? strlen((char*)b->target) : (size_t)len;
        if (k >= size) k = size - 1;
        memcpy(out, b->target, k);
        out[k] = 0;
        break;
      }
    }
    return 1;
  }
  return 0;
}

/* Whether a row belongs to the statement's answer: every row, or for a "keyed" result
 * the rows whose keyed column holds the statement's value of it. */
static int rowMatches(const Stmt* stmt, const Row* row) {
  const Result* r = stmt->result;
  char key[256];
  int c;
  if (!r->keyed) return 1;
  if (!keyOf(stmt, r->keyed, key, sizeof key)) return 0;
  for (c = 0; c < r->columnCount; ++c)
    if (!strcasecmp(r->names[c], r->keyed)) return row->values[c] && !strcmp(row->values[c], key);
  return 0;
}

/* The next row of the answer after row (the first with none). */
Row* fakeNextRow(const Stmt* stmt, Row* row) {
  Row* r = row ? row->next : stmt->result->rows;
  while (r && !rowMatches(stmt, r)) r = r->next;
  return r;
}
