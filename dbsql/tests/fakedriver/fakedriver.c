/* A small scripted ODBC 2 driver for the SQL layer's tests: a native shared object
 * that the host's driver manager loads. It answers what a script file tells it
 * (information items, missing functions, canned result sets, return codes and
 * SQLSTATEs of chosen calls) and writes every call it receives to a log file, so
 * that a test can see what reached the driver. README.md beside it describes the
 * script format and the DSN keys. */
#include <sql.h>
#include <sqlext.h>
#include <odbcinst.h>

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "fakedriver.h"

// A connect call opens the log and parses the script into lists on the connection; later calls
// look up their scripted outcome by name, then answer from those lists or from built-in defaults.
// Statements that execute, prepare or ask for catalogue data go through openResult, which picks a
// canned result by text prefix, and the fetch functions walk its rows into bound buffers. Failures
// queue messages on a handle, and SQLError takes them off one by one. The log has to be opened
// before the script is read. Connections and statements draw their ids from this one counter, so
// dbc1 may be followed by stmt2.
static int g_ids;

/* ---- messages ---- */

void fakePushMessage(Message** list, const char* state, long native, const char* text) {
  // The message goes to the tail of the list, and SQLError reads from the head, so several
  // scripted messages reach the application in the order of the script's lines. When the
  // allocation fails the message is dropped and the call's return code still stands.
  Message* m = calloc(1, sizeof *m);
  Message** end = list;
  if (!m) return;
  snprintf(m->state, sizeof m->state, "%s", state);
  m->native = native;
  m->text = strdup(text ? text : "");
  while (*end) end = &(*end)->next;
  *end = m;
}

// Unlinks each message before freeing it and ends with *list at NULL, so the same list can take
// new messages at once.
void fakeClearMessages(Message** list) {
  while (*list) {
    Message* m = *list;
    *list = m->next;
    free(m->text);
    free(m);
  }
}

/* ---- log ---- */

void fakeLogLine(Dbc* dbc, const char* format, ...) {
  va_list args;
  // Without a connection or an open log this does nothing, so callers need no check of their own.
  // SQLTransact relies on it when it is called with an environment alone.
  if (!dbc || !dbc->log) return;
  fprintf(dbc->log, "dbc%d ", dbc->id);
  va_start(args, format);
  vfprintf(dbc->log, format, args);
  va_end(args);
  fputc('\n', dbc->log);
  // Flushing after each line lets a test read the log while the connection is still open, and
  // keeps the last calls if the process dies.
  fflush(dbc->log);
}

/* ---- script ---- */

static char* trim(char* s) {
  // Works in place and returns a pointer into the caller's buffer, which may lie past its start,
  // so the result must not be freed. A line of blanks gives an empty string, because the backward
  // scan stops at s.
  char* end;
  while (isspace((unsigned char)*s)) ++s;
  end = s + strlen(s);
  while (end > s && isspace((unsigned char)end[-1])) --end;
  *end = 0;
  return s;
}

/* The next word of *p (blank-separated); *p moves past it. */
static char* word(char** p) {
  char* s = *p;
  char* start;
  while (isspace((unsigned char)*s)) ++s;
  start = s;
  while (*s && !isspace((unsigned char)*s)) ++s;
  // Exactly one blank is swallowed behind the word; further blanks stay at the front of the rest.
  // At the end of the line p stays on the terminator, so another call gives an empty word and atoi
  // of it gives 0.
  if (*s) *s++ = 0;
  *p = s;
  return start;
}

static int sqlTypeCode(const char* name) {
  // A number, possibly negative, is taken as the SQL type code itself, so a script can name types
  // that have no word here. A word other than "int" and "short" becomes SQL_VARCHAR.
  if (isdigit((unsigned char)*name) || *name == '-') return atoi(name);
  if (!strcmp(name, "int")) return SQL_INTEGER;
  if (!strcmp(name, "short")) return SQL_SMALLINT;
  return SQL_VARCHAR;
}

/* Splits a row line at "|" into the values; "\N" stands for NULL. */
static void splitRow(char* text, Row* row, int count) {
  int i;
  // With three columns the line "7 | \N" gives "7", NULL and NULL: the second value is the marker,
  // the third was never set and the row came from calloc. An empty field between two bars is an
  // empty string, not NULL. Values beyond the last column are ignored.
  for (i = 0; i < count; ++i) {
    char* bar = strchr(text, '|');
    if (bar) *bar = 0;
    row->values[i] = strcmp(trim(text), "\\N") ? strdup(trim(text)) : NULL;
    if (!bar) break;
    text = bar + 1;
  }
}

static void readScript(Dbc* dbc, const char* path) {
  char line[FAKE_MAX_LINE];
  // The result block that "columns", "times", "keyed" and "row" lines add to. Until the first
  // "result" line it is NULL and such lines are skipped.
  Result* current = NULL;
  FILE* f = fopen(path, "r");
  // A script that cannot be opened does not fail the connection; the driver then runs on its
  // defaults, and this log line is the trace of it.
  if (!f) {
    fakeLogLine(dbc, "no script %s", path);
    return;
  }
  while (fgets(line, sizeof line, f)) {
    char* p = trim(line);
    char* verb;
    if (!*p || *p == '#') continue;
    verb = word(&p);
    if (!strcmp(verb, "info")) {
      Info* info = calloc(1, sizeof *info);
      char* kind;
      info->type = atoi(word(&p));
      kind = word(&p);
      // A kind that is neither "short" nor "int" counts as text, and the text is the whole rest of
      // the line, blanks included.
      info->kind = !strcmp(kind, "short") ? ANSWER_SHORT : !strcmp(kind, "int") ? ANSWER_INT : ANSWER_TEXT;
      if (info->kind == ANSWER_TEXT)
        info->text = strdup(p);
      else
        info->number = (long)strtoul(p, NULL, 0);  // 0xE0000000 and up fit a 32-bit long so
      // New items go to the front, so when two lines name the same type the later one is found
      // first by SQLGetInfo.
      info->next = dbc->script.infos;
      dbc->script.infos = info;
    } else if (!strcmp(verb, "missing")) {
      int id = atoi(word(&p));
      // The bounds keep the id inside the entries that SQLGetFunctions reports, 1 to 99; other ids
      // are ignored.
      if (id > 0 && id < 100) dbc->script.missing[id] = 1;
    } else if (!strcmp(verb, "return") || !strcmp(verb, "once") || !strcmp(verb, "nth")) {
      /* return CALL CODE [STATE NATIVE MESSAGE...], once CALL CODE ... or nth N CALL CODE ... */
      Outcome* o = calloc(1, sizeof *o);
      // Outcomes are appended, unlike the other lists, because fakeOutcome takes the code of the
      // first line that matches.
      Outcome** end = &dbc->script.outcomes;
      o->once = !strcmp(verb, "once");
      if (!strcmp(verb, "nth")) o->nth = atoi(word(&p));
      snprintf(o->call, sizeof o->call, "%s", word(&p));
      o->code = atoi(word(&p));
      // The line was trimmed, so anything left here holds a real word. Without a state the message
      // stays NULL, and fakeOutcome then returns the code without queueing a message.
      if (*p) {
        snprintf(o->state, sizeof o->state, "%s", word(&p));
        o->native = atol(word(&p));
        o->message = strdup(p);
      }
      while (*end) end = &(*end)->next;
      *end = o;
    } else if (!strcmp(verb, "nativesql")) {
      // A later line replaces an earlier one; the first time this frees NULL, which is allowed.
      free(dbc->script.nativeSql);
      dbc->script.nativeSql = strdup(p);
    } else if (!strcmp(verb, "nativerepeat")) {
      dbc->script.nativeRepeat = atoi(p);
    } else if (!strcmp(verb, "rowcount")) {
      /* rowcount PREFIX N */
      RowCount* r = calloc(1, sizeof *r);
      // The prefix is a single word here, as in "rowcount UPDATE 3", while the prefix of a
      // "result" line is the rest of its line and may hold blanks.
      r->prefix = strdup(word(&p));
      r->rows = atol(p);
      r->next = dbc->script.rowCounts;
      dbc->script.rowCounts = r;
    } else if (!strcmp(verb, "waitfor")) {
      free(dbc->script.waitFor);
      dbc->script.waitFor = strdup(p);
    } else if (!strcmp(verb, "onestatement")) {
      dbc->script.enforceOne = 1;
    } else if (!strcmp(verb, "result")) {
      current = calloc(1, sizeof *current);
      current->prefix = strdup(p);
      // Result blocks also go to the front, so openResult tries the last block of the script
      // first. A general prefix belongs above the special ones in the script.
      current->next = dbc->script.results;
      dbc->script.results = current;
    } else if (!strcmp(verb, "columns") && current) {
      /* columns name:type name:type ...  (type int, short or text) */
      while (*p && current->columnCount < FAKE_MAX_COLS) {
        /* name:type[:precision[:scale]]; type may be an SQL type code */
        char* spec = word(&p);
        // For "amount:3:10:2" the first colon ends the name "amount", the second ends the type
        // "3", and the rest splits into precision 10 and scale 2. Each colon is overwritten with a
        // terminator, so sqlTypeCode compares the bare type word.
        char* colon = strchr(spec, ':');
        char* more = NULL;
        if (colon) *colon++ = 0;
        if (colon && (more = strchr(colon, ':'))) *more++ = 0;
        current->names[current->columnCount] = strdup(spec);
        if (more) {
          char* scale = strchr(more, ':');
          if (scale) *scale++ = 0;
          current->precisions[current->columnCount] = atol(more);
          current->scales[current->columnCount] = scale ? atoi(scale) : 0;
        }
        // The count moves on last, so that name, precision, scale and type all land in the same
        // slot. A column without a type is text.
        current->types[current->columnCount++] = sqlTypeCode(colon ? colon : "text");
      }
    } else if (!strcmp(verb, "times") && current) {
      // The number of times openResult may choose this block; 0, the value without such a line,
      // means no limit.
      current->times = atoi(p);
    } else if (!strcmp(verb, "keyed") && current) {
      free(current->keyed);
      current->keyed = strdup(word(&p));
    } else if (!strcmp(verb, "row") && current) {
      Row* row = calloc(1, sizeof *row);
      Row** end = &current->rows;
      // The row is split by the column count known so far, so the "columns" line has to stand
      // above the rows of its block.
      splitRow(p, row, current->columnCount);
      while (*end) end = &(*end)->next;
      *end = row;
    }
  }
  fclose(f);
}

// Frees what readScript allocated and leaves the structure zeroed, so that a connection whose
// attempt failed can read a script again. Statements hold pointers into these results and must not
// fetch afterwards.
static void freeScript(Script* s) {
  while (s->rowCounts) {
    RowCount* r = s->rowCounts;
    s->rowCounts = r->next;
    free(r->prefix);
    free(r);
  }
  while (s->infos) {
    Info* i = s->infos;
    s->infos = i->next;
    free(i->text);
    free(i);
  }
  while (s->outcomes) {
    Outcome* o = s->outcomes;
    s->outcomes = o->next;
    free(o->message);
    free(o);
  }
  while (s->results) {
    Result* r = s->results;
    int c;
    s->results = r->next;
    while (r->rows) {
      Row* row = r->rows;
      r->rows = row->next;
      // Goes over the full width because slots past the row's values are NULL, which free accepts.
      for (c = 0; c < FAKE_MAX_COLS; ++c) free(row->values[c]);
      free(row);
    }
    for (c = 0; c < r->columnCount; ++c) free(r->names[c]);
    free(r->prefix);
    free(r->keyed);
    free(r);
  }
  free(s->nativeSql);
  free(s->waitFor);
  memset(s, 0, sizeof *s);
}

/* The scripted code of a call (SQL_SUCCESS when none); queues its messages. */
SQLRETURN fakeOutcome(Dbc* dbc, Message** list, const char* call, SQLRETURN normal) {
  // Goes through all outcomes of this call's name: the first that applies gives the code, and each
  // that applies adds its message. With a "once" line above a "return" line for the same call, the
  // first call takes the code of "once" and the messages of both, and later calls take "return"
  // alone.
  SQLRETURN code = normal;
  int first = 1;
  Outcome* o;
  if (!dbc) return normal;
  for (o = dbc->script.outcomes; o; o = o->next) {
    if (strcmp(o->call, call)) continue;
    // For "nth" lines used counts the calls seen. With "nth 2 SQLExecute -1" the first call raises
    // it to 1 and is skipped, the second reaches 2 and gets -1, the third makes 3 and is skipped
    // again.
    if (o->nth && ++o->used != o->nth) continue;
    // For "once" lines used is a flag instead: set at the first match, it keeps the line out of
    // later calls.
    if (o->once) {
      if (o->used) continue;
      o->used = 1;
    }
    if (first) code = (SQLRETURN)o->code;
    first = 0;
    if (o->message) fakePushMessage(list, o->state, o->native, o->message);
  }
  // A call that no line applied to leaves no trace here; its own log line, if it writes one, comes
  // from the entry point.
  if (!first) fakeLogLine(dbc, "%s scripted %d", call, (int)code);
  return code;
}

/* ---- the driver's entry points ---- */

SQLRETURN SQL_API SQLAllocEnv(SQLHENV* out) {
  Env* env = calloc(1, sizeof *env);
  if (!env) return SQL_ERROR;
  *out = env;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeEnv(SQLHENV handle) {
  Env* env = handle;
  fakeClearMessages(&env->messages);
  free(env);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLAllocConnect(SQLHENV henv, SQLHDBC* out) {
  Dbc* dbc = calloc(1, sizeof *dbc);
  if (!dbc) return SQL_ERROR;
  // The rest of the connection is zero from calloc: no log, no script, no active statement, and
  // options that read as 0.
  dbc->env = henv;
  dbc->id = ++g_ids;
  *out = dbc;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeConnect(SQLHDBC handle) {
  Dbc* dbc = handle;
  // The log line has to come before the log is closed, and the connection is freed last because
  // the other steps read from it.
  fakeLogLine(dbc, "SQLFreeConnect");
  fakeClearMessages(&dbc->messages);
  freeScript(&dbc->script);
  if (dbc->log) fclose(dbc->log);
  free(dbc);
  return SQL_SUCCESS;
}

/* The value of KEY= in a connection string (first occurrence at an item start). */
static void keyValue(const char* text, const char* key, char* out, size_t size) {
  size_t n = strlen(key);
  const char* p = text;
  out[0] = 0;
  while (p && *p) {
    while (*p == ' ' || *p == ';') ++p;
    // The key must be followed directly by "=", so looking for "DSN" passes over an item such as
    // "DSNX=1". Case does not matter. Without a match out stays an empty string.
    if (!strncasecmp(p, key, n) && p[n] == '=') {
      const char* v = p + n + 1;
      size_t len = strcspn(v, ";");
      // A value in braces may contain semicolons, so its end is the closing brace. The braces stay
      // in the answer: "UID={a;b}" gives "{a;b}".
      if (*v == '{') {
        const char* close = strchr(v, '}');
        if (close) len = (size_t)(close - v) + 1;
      }
      // A value too long for the caller's buffer is cut to size - 1 characters, leaving room for
      // the terminator.
      if (len >= size) len = size - 1;
      memcpy(out, v, len);
      out[len] = 0;
      return;
    }
    p = strchr(p, ';');
  }
}

/* The log and the script: "Log=" and "Script=" of the connection string, else the
 * DSN's keys of the same names. */
static SQLRETURN connectTo(Dbc* dbc, const char* dsn, const char* connectString) {
  char path[1024];
  snprintf(dbc->dsn, sizeof dbc->dsn, "%s", dsn);
  keyValue(connectString, "Log", path, sizeof path);
  if (!path[0]) SQLGetPrivateProfileString(dsn, "Log", "", path, sizeof path, "odbc.ini");
  // Opened for appending, so connections that name the same log add to it in turn; the "dbcN" at
  // the start of each line tells them apart. The log comes before the script because readScript
  // reports a missing script there.
  if (path[0]) dbc->log = fopen(path, "a");
  fakeLogLine(dbc, "SQLDriverConnect %s", connectString);
  keyValue(connectString, "Script", path, sizeof path);
  if (!path[0]) SQLGetPrivateProfileString(dsn, "Script", "", path, sizeof path, "odbc.ini");
  if (path[0]) readScript(dbc, path);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC handle, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength,
                                   SQLCHAR* out, SQLSMALLINT outSize, SQLSMALLINT* outLength,
                                   SQLUSMALLINT completion) {
  Dbc* dbc = handle;
  char text[FAKE_MAX_LINE], dsn[256];
  SQLRETURN rc;
  // The text may come with a length and no terminator, so it is copied and terminated before it is
  // searched and logged.
  size_t n = inLength == SQL_NTS ? strlen((char*)in) : (size_t)inLength;
  (void)window;
  if (n >= sizeof text) n = sizeof text - 1;
  memcpy(text, in, n);
  text[n] = 0;
  keyValue(text, "DSN", dsn, sizeof dsn);
  fakeClearMessages(&dbc->messages);
  connectTo(dbc, dsn, text);
  fakeLogLine(dbc, "DriverCompletion %u", (unsigned)completion);
  if (dbc->script.waitFor) {
    int i;
    // Holds the connect until the file named by "waitfor" exists, so a test can decide when it
    // goes on. It looks up to 3000 times, 10 ms apart, which makes about 30 seconds. A timeout is
    // logged but does not fail the connect.
    for (i = 0; i < 3000 && access(dbc->script.waitFor, F_OK) != 0; ++i) usleep(10000);
    fakeLogLine(dbc, "DriverWaited %s", access(dbc->script.waitFor, F_OK) == 0 ? "found" : "timeout");
  }
  rc = fakeOutcome(dbc, &dbc->messages, "SQLDriverConnect", SQL_SUCCESS);
  // A refused connect undoes what connectTo did, so another try on the same handle opens the log
  // and reads the script anew. The counters of "once" and "nth" lines start over with it, so "once
  // SQLDriverConnect" applies to the next try too. The messages stay for SQLError.
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
    if (dbc->log) fclose(dbc->log);
    dbc->log = NULL;
    freeScript(&dbc->script);
    return rc;
  }
  dbc->connected = 1;
  if (out && outSize > 0) snprintf((char*)out, (size_t)outSize, "%s", text);
  // The full length is reported even when the text was cut to outSize, so the caller can notice
  // the cut.
  if (outLength) *outLength = (SQLSMALLINT)strlen(text);
  return rc;
}

SQLRETURN SQL_API SQLConnect(SQLHDBC handle, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* uid,
                             SQLSMALLINT uidLength, SQLCHAR* pwd, SQLSMALLINT pwdLength) {
  char name[256], text[300];
  size_t n = dsnLength == SQL_NTS ? strlen((char*)dsn) : (size_t)dsnLength;
  (void)uid, (void)uidLength, (void)pwd, (void)pwdLength;
  if (n >= sizeof name) n = sizeof name - 1;
  memcpy(name, dsn, n);
  name[n] = 0;
  // Builds the shortest connection string and takes the common path. It holds no "Log" or
  // "Script", so both come from the data source's keys in odbc.ini. User and password are ignored.
  snprintf(text, sizeof text, "DSN=%s", name);
  return SQLDriverConnect(handle, NULL, (SQLCHAR*)text, SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT);
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC handle) {
  Dbc* dbc = handle;
  // The log and the script stay in place until SQLFreeConnect, so calls after the disconnect are
  // still logged.
  fakeLogLine(dbc, "SQLDisconnect");
  dbc->connected = 0;
  return SQL_SUCCESS;
}

/* Answers of information items that no script overrides. */
static const Info* defaultInfo(int type) {
  // In each entry the number stands before the text, and the kind says which of the two is the
  // answer. The table is static because a pointer into it is returned. The text of
  // SQL_DATA_SOURCE_NAME is left NULL, and SQLGetInfo puts the name of the connected source in its
  // place.
  static Info table[] = {
      {0, SQL_ACTIVE_CONNECTIONS, ANSWER_SHORT, 0, 0},
      {0, SQL_ACTIVE_STATEMENTS, ANSWER_SHORT, 0, 0},
      {0, SQL_DATA_SOURCE_NAME, ANSWER_TEXT, 0, 0},
      {0, SQL_USER_NAME, ANSWER_TEXT, 0, "fake"},
      {0, SQL_DATABASE_NAME, ANSWER_TEXT, 0, "main"},
      {0, SQL_IDENTIFIER_CASE, ANSWER_SHORT, SQL_IC_UPPER, 0},
      {0, SQL_IDENTIFIER_QUOTE_CHAR, ANSWER_TEXT, 0, "\""},
      {0, SQL_TXN_CAPABLE, ANSWER_SHORT, SQL_TC_ALL, 0},
      {0, SQL_OUTER_JOINS, ANSWER_TEXT, 0, "Y"},
      {0, SQL_STRING_FUNCTIONS, ANSWER_INT, SQL_FN_STR_UCASE, 0},
      {0, SQL_CURSOR_COMMIT_BEHAVIOR, ANSWER_SHORT, SQL_CB_PRESERVE, 0},
      {0, SQL_CURSOR_ROLLBACK_BEHAVIOR, ANSWER_SHORT, SQL_CB_PRESERVE, 0},
      {0, SQL_FETCH_DIRECTION, ANSWER_INT, SQL_FD_FETCH_NEXT, 0},
      {0, SQL_MAX_COLUMN_NAME_LEN, ANSWER_SHORT, 30, 0},
      {0, SQL_MAX_CURSOR_NAME_LEN, ANSWER_SHORT, 18, 0},
      {0, SQL_MAX_OWNER_NAME_LEN, ANSWER_SHORT, 30, 0},
      {0, SQL_MAX_PROCEDURE_NAME_LEN, ANSWER_SHORT, 30, 0},
      {0, SQL_MAX_QUALIFIER_NAME_LEN, ANSWER_SHORT, 0, 0},
      {0, SQL_MAX_TABLE_NAME_LEN, ANSWER_SHORT, 30, 0},
      {0, SQL_QUALIFIER_NAME_SEPARATOR, ANSWER_TEXT, 0, "."},
      {0, SQL_SEARCH_PATTERN_ESCAPE, ANSWER_TEXT, 0, "\\"},
      {0, SQL_DRIVER_ODBC_VER, ANSWER_TEXT, 0, "02.00"},
      {0, SQL_ODBC_API_CONFORMANCE, ANSWER_SHORT, SQL_OAC_LEVEL1, 0},
      {0, SQL_ODBC_SQL_CONFORMANCE, ANSWER_SHORT, SQL_OSC_CORE, 0},
      {0, SQL_GETDATA_EXTENSIONS, ANSWER_INT, 0, 0},
      {0, SQL_CURSOR_SENSITIVITY, ANSWER_INT, 0, 0},
  };
  size_t i;
  for (i = 0; i < sizeof table / sizeof table[0]; ++i)
    if (table[i].type == type) return &table[i];
  return NULL;
}

static SQLRETURN putText(const char* text, SQLPOINTER out, SQLSMALLINT size, SQLSMALLINT* length) {
  // The length is that of the whole text, whatever fits. "02.00" has n = 5: a buffer of 6 takes it
  // whole, a buffer of 5 gets "02.0" and SQL_SUCCESS_WITH_INFO, and both report 5. Without a
  // buffer the call is a length query and succeeds.
  size_t n = strlen(text);
  if (length) *length = (SQLSMALLINT)n;
  if (out && size > 0) snprintf(out, (size_t)size, "%s", text);
  return n < (size_t)size || !out ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER out, SQLSMALLINT size,
                             SQLSMALLINT* length) {
  Dbc* dbc = handle;
  const Info* info;
  char call[32];
  SQLRETURN rc;
  fakeClearMessages(&dbc->messages);
  // The item's number is part of the scripted name, so "return SQLGetInfo:6 -1" refuses one item
  // and leaves the others alone.
  snprintf(call, sizeof call, "SQLGetInfo:%u", (unsigned)type);
  rc = fakeOutcome(dbc, &dbc->messages, call, SQL_SUCCESS);
  // A scripted warning also ends the call here, with the caller's buffer untouched.
  if (rc != SQL_SUCCESS) return rc;
  // The script's items are searched before the defaults, so a script can override a default or add
  // an item the table lacks.
  for (info = dbc->script.infos; info && info->type != type; info = info->next) {
  }
  if (!info) info = defaultInfo(type);
  if (!info) {
    fakeLogLine(dbc, "SQLGetInfo %u unknown", (unsigned)type);
    fakePushMessage(&dbc->messages, "S1096", 0, "[fake] information type out of range");
    return SQL_ERROR;
  }
  fakeLogLine(dbc, "SQLGetInfo %u", (unsigned)type);
  if (info->kind == ANSWER_SHORT) {
    // Number answers are stored with the width of their kind, 2 or 4 bytes, without looking at
    // size, so the caller's buffer must be at least that wide.
    if (out) *(SQLUSMALLINT*)out = (SQLUSMALLINT)info->number;
    if (length) *length = 2;
    return SQL_SUCCESS;
  }
  if (info->kind == ANSWER_INT) {
    if (out) *(SQLUINTEGER*)out = (SQLUINTEGER)info->number;
    if (length) *length = 4;
    return SQL_SUCCESS;
  }
  // The NULL text marks the table's own entry. A scripted name, even an empty one, is not NULL and
  // is returned below.
  if (type == SQL_DATA_SOURCE_NAME && !info->text) return putText(dbc->dsn, out, size, length);
  return putText(info->text ? info->text : "", out, size, length);
}

SQLRETURN SQL_API SQLGetFunctions(SQLHDBC handle, SQLUSMALLINT id, SQLUSMALLINT* out) {
  Dbc* dbc = handle;
  if (id == SQL_API_ALL_FUNCTIONS) {
    int i;
    // The caller's array must hold 100 entries, indexed by function id. Functions count as present
    // unless a "missing" line names them.
    for (i = 0; i < 100; ++i) out[i] = dbc->script.missing[i] ? SQL_FALSE : SQL_TRUE;
    return SQL_SUCCESS;
  }
  *out = id < 100 && dbc->script.missing[id] ? SQL_FALSE : SQL_TRUE;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetConnectOption(SQLHDBC handle, SQLUSMALLINT option, SQLULEN value) {
  Dbc* dbc = handle;
  char call[48];
  fakeClearMessages(&dbc->messages);
  fakeLogLine(dbc, "SQLSetConnectOption %u %lu", (unsigned)option, (unsigned long)value);
  // Remembered for SQLGetConnectOption. Options from 200 up are logged but not kept.
  if (option < 200) dbc->options[option] = (long)value;
  snprintf(call, sizeof call, "SQLSetConnectOption:%u", (unsigned)option);
  return fakeOutcome(dbc, &dbc->messages, call, SQL_SUCCESS);
}

SQLRETURN SQL_API SQLGetConnectOption(SQLHDBC handle, SQLUSMALLINT option, SQLPOINTER value) {
  Dbc* dbc = handle;
  fakeClearMessages(&dbc->messages);
  fakeLogLine(dbc, "SQLGetConnectOption %u", (unsigned)option);
  // The qualifier comes from dbc->qualifier, which useQualifier fills after a "USE" statement, and
  // not from the options array. While it is empty the request fails with S1C00.
  if (option == SQL_CURRENT_QUALIFIER) {
    if (dbc->qualifier[0] && value) {
      snprintf(value, 256, "%s", dbc->qualifier);
      return SQL_SUCCESS;
    }
    fakePushMessage(&dbc->messages, "S1C00", 0, "[fake] no qualifiers");
    return SQL_ERROR;
  }
  if (option < 200 && value) *(SQLUINTEGER*)value = (SQLUINTEGER)dbc->options[option];
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLTransact(SQLHENV henv, SQLHDBC handle, SQLUSMALLINT type) {
  Dbc* dbc = handle;
  (void)henv;
  if (dbc) fakeClearMessages(&dbc->messages);
  fakeLogLine(dbc, "SQLTransact %s", type == SQL_COMMIT ? "commit" : "rollback");
  // Without a connection the list is NULL, which is harmless because fakeOutcome returns before it
  // touches the list.
  return fakeOutcome(dbc, dbc ? &dbc->messages : NULL, "SQLTransact", SQL_SUCCESS);
}

SQLRETURN SQL_API SQLNativeSql(SQLHDBC handle, SQLCHAR* in, SQLINTEGER inLength, SQLCHAR* out,
                               SQLINTEGER size, SQLINTEGER* length) {
  Dbc* dbc = handle;
  char text[FAKE_MAX_LINE];
  // Without a "nativesql" line the statement's own text comes back unchanged.
  char* answer = text;
  size_t n = inLength == SQL_NTS ? strlen((char*)in) : (size_t)inLength;
  SQLRETURN rc;
  if (n >= sizeof text) n = sizeof text - 1;
  memcpy(text, in, n);
  text[n] = 0;
  fakeClearMessages(&dbc->messages);
  fakeLogLine(dbc, "SQLNativeSql %s", text);
  if (dbc->script.nativeSql) {
    // With "nativesql AB" and "nativerepeat 3" one is 2, 7 bytes are allocated and the answer is
    // "ABABAB". Repeating lets a short script line produce an answer longer than a line may be.
    // Counts below 2 give the text once.
    int times = dbc->script.nativeRepeat > 1 ? dbc->script.nativeRepeat : 1, i;
    size_t one = strlen(dbc->script.nativeSql);
    answer = malloc(one * (size_t)times + 1);
    if (!answer) return SQL_ERROR;
    for (i = 0; i < times; ++i) memcpy(answer + one * (size_t)i, dbc->script.nativeSql, one);
    answer[one * (size_t)times] = 0;
  }
  // Taken before any cut, so the caller learns how large a buffer the whole answer needs.
  if (length) *length = (SQLINTEGER)strlen(answer);
  if (out && size > 0) snprintf((char*)out, (size_t)size, "%s", answer);
  rc = fakeOutcome(dbc, &dbc->messages, "SQLNativeSql", SQL_SUCCESS);
  /* An answer cut to the caller's buffer says so, as the standard asks. */
  if (rc == SQL_SUCCESS && out && (SQLINTEGER)strlen(answer) >= size) {
    fakePushMessage(&dbc->messages, "01004", 0, "[fake] data truncated");
    fakeLogLine(dbc, "SQLNativeSql truncated at %d", (int)size);
    rc = SQL_SUCCESS_WITH_INFO;
  }
  // The answer is on the heap only when a script supplied it; otherwise it is the local array.
  if (answer != text) free(answer);
  return rc;
}

SQLRETURN SQL_API SQLAllocStmt(SQLHDBC handle, SQLHSTMT* out) {
  Dbc* dbc = handle;
  Stmt* stmt;
  SQLRETURN rc;
  fakeClearMessages(&dbc->messages);
  // Asked before anything is allocated, so a refusal leaves nothing behind. Its messages go to the
  // connection, since there is no statement yet to hold them.
  rc = fakeOutcome(dbc, &dbc->messages, "SQLAllocStmt", SQL_SUCCESS);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return rc;
  stmt = calloc(1, sizeof *stmt);
  if (!stmt) return SQL_ERROR;
  stmt->dbc = dbc;
  stmt->id = ++g_ids;
  fakeLogLine(dbc, "SQLAllocStmt stmt%d", stmt->id);
  *out = stmt;
  return rc;
}

static void closeCursor(Stmt* stmt) {
  // The result and its rows belong to the connection's script, so the pointers are dropped and
  // nothing is freed. Bindings and the statement's text stay. The connection's active mark is
  // cleared only if this statement holds it.
  stmt->result = NULL;
  stmt->row = NULL;
  stmt->started = 0;
  if (stmt->dbc->active == stmt) stmt->dbc->active = NULL;
}

/* The scripted code of SQLFreeStmt: "SQLFreeStmt:OPTION:WORD" for a statement whose
 * text holds WORD, else "SQLFreeStmt:OPTION". */
static SQLRETURN freeOutcome(Stmt* stmt, unsigned option, Message** list) {
  Dbc* dbc = stmt->dbc;
  char call[64];
  Outcome* o;
  // For option 1 the prefix "SQLFreeStmt:1:" is 14 characters long. With the line "return
  // SQLFreeStmt:1:orders -1" the word behind it is "orders", which matches a statement with the
  // text "SELECT * FROM orders".
  int prefix = snprintf(call, sizeof call, "SQLFreeStmt:%u:", option);
  for (o = dbc->script.outcomes; o; o = o->next) {
    if (strncmp(o->call, call, (size_t)prefix) || !strstr(stmt->text, o->call + prefix)) continue;
    // A "once" line already spent is passed over, so that a later line or the plain option name
    // can still apply.
    if (o->once && o->used) continue;
    // fakeOutcome compares whole names, so it needs the full name of the line that matched.
    snprintf(call, sizeof call, "%s", o->call);
    return fakeOutcome(dbc, list, call, SQL_SUCCESS);
  }
  // Cuts the last colon, which turns "SQLFreeStmt:1:" into the plain name "SQLFreeStmt:1".
  call[prefix - 1] = 0;
  return fakeOutcome(dbc, list, call, SQL_SUCCESS);
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT handle, SQLUSMALLINT option) {
  Stmt* stmt = handle;
  Dbc* dbc = stmt->dbc;
  SQLRETURN rc;
  // Scripted messages are gathered apart, so a call without any leaves the statement's earlier
  // messages readable.
  Message* scripted = NULL;
  fakeLogLine(dbc, "SQLFreeStmt stmt%d %u", stmt->id, (unsigned)option);
  rc = freeOutcome(stmt, option, &scripted);
  if (scripted) {
    /* A scripted answer brings its own messages; the statement keeps them. */
    fakeClearMessages(&stmt->messages);
    stmt->messages = scripted;
  }
  // A refused call changes nothing else: the handle, its cursor and its bindings live on, so a
  // refused drop can be tried again.
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return rc;
  // Must run before the statement is freed, or the connection's active pointer would be left aimed
  // at freed memory.
  if (option == SQL_CLOSE || option == SQL_DROP) closeCursor(stmt);
  if (option == SQL_UNBIND) memset(stmt->bindings, 0, sizeof stmt->bindings);
  if (option == SQL_RESET_PARAMS) memset(stmt->params, 0, sizeof stmt->params);
  if (option == SQL_DROP) {
    fakeClearMessages(&stmt->messages);
    free(stmt);
  }
  return rc;
}

/* "USE name" (the name possibly quoted, its doubled quotes single) makes name the
 * connection's current qualifier. */
static void useQualifier(Dbc* dbc, const char* text) {
  const char* p;
  char quote;
  size_t n = 0;
  if (strncasecmp(text, "USE ", 4)) return;
  p = text + 4;
  quote = *p == '"' || *p == '`' || *p == '[' ? *p : 0;
  if (quote) ++p;
  for (; *p && n + 1 < sizeof dbc->qualifier; ++p) {
    if (quote && *p == (quote == '[' ? ']' : quote)) {
      // A closing quote that is not doubled ends the name; a doubled one is copied once. "USE
      // [a]]b]" gives "a]b": the first "]" has a twin and is kept, the last one has none and stops
      // the loop. An unquoted name runs to the end of the text.
      if (p[1] != *p) break;
      ++p;
    }
    dbc->qualifier[n++] = *p;
  }
  dbc->qualifier[n] = 0;
}

/* Makes the result chosen by prefix the statement's cursor. */
static SQLRETURN openResult(Stmt* stmt, const char* call, const char* text) {
  Dbc* dbc = stmt->dbc;
  Result* r;
  SQLRETURN rc;
  fakeClearMessages(&stmt->messages);
  // The script is asked first, so a scripted refusal leaves the statement's former cursor as it
  // was.
  rc = fakeOutcome(dbc, &stmt->messages, call, SQL_SUCCESS);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return rc;
  // With "onestatement" a second statement is refused while another holds a result. Running the
  // same statement again is allowed. Reading to the last row does not release the connection;
  // closing or dropping the statement does.
  if (dbc->script.enforceOne && dbc->active && dbc->active != stmt) {
    fakeLogLine(dbc, "%s stmt%d refused: stmt%d is active", call, stmt->id, dbc->active->id);
    fakePushMessage(&stmt->messages, "S1000", 0, "[fake] connection is busy with another statement");
    return SQL_ERROR;
  }
  closeCursor(stmt);
  // Takes the first block whose prefix begins the text, ignoring case, and which has uses left. If
  // the last of two "SELECT" blocks has "times 1", the first query gets it and the following ones
  // fall back to the block above it.
  for (r = dbc->script.results; r; r = r->next)
    if (!strncasecmp(text, r->prefix, strlen(r->prefix)) && (!r->times || r->used < r->times)) break;
  if (r) ++r->used;
  // Without a matching block the call still succeeds, as for a statement that returns no rows: it
  // has 0 columns and does not hold the connection.
  stmt->result = r;
  if (r) dbc->active = stmt;
  return rc;
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
  Stmt* stmt = handle;
  SQLRETURN rc;
  char copy[FAKE_MAX_LINE];
  size_t n = length == SQL_NTS ? strlen((char*)text) : (size_t)length;
  if (n >= sizeof copy) n = sizeof copy - 1;
  memcpy(copy, text, n);
  copy[n] = 0;
  fakeLogLine(stmt->dbc, "SQLExecDirect stmt%d %s", stmt->id, copy);
  // Kept for later calls: SQLRowCount compares it with the "rowcount" prefixes, and freeOutcome
  // looks for its word in it.
  snprintf(stmt->text, sizeof stmt->text, "%s", copy);
  rc = openResult(stmt, "SQLExecDirect", copy);
  // Only a statement that succeeded may change the current qualifier.
  if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) useQualifier(stmt->dbc, copy);
  return rc;
}

SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT handle, SQLSMALLINT type) {
  Stmt* stmt = handle;
  fakeLogLine(stmt->dbc, "SQLGetTypeInfo stmt%d %d", stmt->id, (int)type);
  // "TYPEINFO" stands in for a statement's text, so the rows come from a block "result TYPEINFO".
  return openResult(stmt, "SQLGetTypeInfo", "TYPEINFO");
}

static const char* part(SQLCHAR* text, SQLSMALLINT length, char* copy, size_t size) {
  size_t n;
  // A null pointer is logged as "-", which keeps it apart from an empty string.
  if (!text) return "-";
  n = length == SQL_NTS ? strlen((char*)text) : (size_t)length;
  if (n >= size) n = size - 1;
  memcpy(copy, text, n);
  copy[n] = 0;
  return copy;
}

/* Logs the parts it was given ("-" for none); the result is scripted as "COLUMNS". */
SQLRETURN SQL_API SQLColumns(SQLHSTMT handle, SQLCHAR* qualifier, SQLSMALLINT qualifierLength, SQLCHAR* owner,
                             SQLSMALLINT ownerLength, SQLCHAR* table, SQLSMALLINT tableLength,
                             SQLCHAR* column, SQLSMALLINT columnLength) {
  Stmt* stmt = handle;
  // The four results of part are alive at the same time in one log call, so each needs a buffer of
  // its own.
  char q[256], o[256], t[256], c[256];
  fakeLogLine(stmt->dbc, "SQLColumns stmt%d %s %s %s %s", stmt->id,
              part(qualifier, qualifierLength, q, sizeof q), part(owner, ownerLength, o, sizeof o),
              part(table, tableLength, t, sizeof t), part(column, columnLength, c, sizeof c));
  return openResult(stmt, "SQLColumns", "COLUMNS");
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT handle, SQLSMALLINT* count) {
  Stmt* stmt = handle;
  *count = stmt->result ? (SQLSMALLINT)stmt->result->columnCount : 0;
  return SQL_SUCCESS;
}

/* The scripted count of the statement's text ("rowcount PREFIX N"), else 0. */
SQLRETURN SQL_API SQLRowCount(SQLHSTMT handle, SQLLEN* count) {
  Stmt* stmt = handle;
  const RowCount* r;
  *count = 0;
  // Later "rowcount" lines are met first, because readScript puts them at the front.
  for (r = stmt->dbc->script.rowCounts; r; r = r->next)
    if (!strncasecmp(stmt->text, r->prefix, strlen(r->prefix))) {
      *count = (SQLLEN)r->rows;
      break;
    }
  fakeLogLine(stmt->dbc, "SQLRowCount stmt%d %ld", stmt->id, (long)*count);
  return fakeOutcome(stmt->dbc, &stmt->messages, "SQLRowCount", SQL_SUCCESS);
}

/* Parameters: logged as "SQLBindParameter stmtN NUMBER CTYPE SQLTYPE PRECISION SCALE";
 * their values are read at execution. */
SQLRETURN SQL_API SQLBindParameter(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT io, SQLSMALLINT cType,
                                   SQLSMALLINT sqlType, SQLULEN precision, SQLSMALLINT scale,
                                   SQLPOINTER value, SQLLEN size, SQLLEN* indicator) {
  Stmt* stmt = handle;
  (void)io;
  (void)size;
  fakeClearMessages(&stmt->messages);
  fakeLogLine(stmt->dbc, "SQLBindParameter stmt%d %u %d %d %lu %d", stmt->id, (unsigned)number, (int)cType,
              (int)sqlType, (unsigned long)precision, (int)scale);
  if (number < 1 || number > FAKE_MAX_PARAMS) {
    fakePushMessage(&stmt->messages, "S1093", 0, "[fake] invalid parameter number");
    return SQL_ERROR;
  }
  // Only the addresses are kept. The caller's value and indicator must stay valid until
  // SQLExecute, where logParams reads them.
  stmt->params[number - 1].cType = cType;
  stmt->params[number - 1].target = value;
  stmt->params[number - 1].indicator = indicator;
  return fakeOutcome(stmt->dbc, &stmt->messages, "SQLBindParameter", SQL_SUCCESS);
}

/* The bound parameters' values as the driver reads them at execution: text quoted,
 * numbers plain, bytes in hexadecimal, NULL. */
static void logParams(Stmt* stmt) {
  char line[FAKE_MAX_LINE];
  size_t at = 0;
  int i;
  line[0] = 0;
  for (i = 0; i < FAKE_MAX_PARAMS; ++i) {
    Binding* b = &stmt->params[i];
    // Without an indicator the value counts as terminated text.
    SQLLEN n = b->indicator ? *b->indicator : SQL_NTS;
    // A slot with neither address was not bound and is left out, so a gap in the numbers does not
    // show in the line.
    if (!b->target && !b->indicator) continue;
    // Keeps at least 80 bytes free for each value, enough for the number formats below, and keeps
    // the subtraction of 8 in the text case from going below zero. Parameters past this point are
    // not logged.
    if (at + 80 >= sizeof line) break;
    if (n == SQL_NULL_DATA || !b->target) {
      at += (size_t)snprintf(line + at, sizeof line - at, " NULL");
      continue;
    }
    switch (b->cType) {
      case SQL_C_LONG:
      case SQL_C_SLONG:
        at += (size_t)snprintf(line + at, sizeof line - at, " %ld", (long)*(SQLINTEGER*)b->target);
        break;
      case SQL_C_SHORT:
      case SQL_C_SSHORT:
        at += (size_t)snprintf(line + at, sizeof line - at, " %d", (int)*(SQLSMALLINT*)b->target);
        break;
      case SQL_C_DOUBLE:
        at += (size_t)snprintf(line + at, sizeof line - at, " %g", *(double*)b->target);
        break;
      case SQL_C_FLOAT:
        at += (size_t)snprintf(line + at, sizeof line - at, " %g", (double)*(float*)b->target);
        break;
      case SQL_C_BINARY: {
        SQLLEN k;
        at += (size_t)snprintf(line + at, sizeof line - at, " x");
        // Each byte needs two digits and the terminator, hence the 3. A negative length leaves a
        // lone "x".
        for (k = 0; k < n && at + 3 < sizeof line; ++k)
          at += (size_t)snprintf(line + at, sizeof line - at, "%02X", ((unsigned char*)b->target)[k]);
        break;
      }
      default: {
        size_t len = n == SQL_NTS || n < 0 ? strlen((char*)b->target) : (size_t)n;
        // The 8 bytes held back cover the blank, the two quotes and the terminator, so a long text
        // is cut but its closing quote still fits.
        if (len > sizeof line - at - 8) len = sizeof line - at - 8;
        at += (size_t)snprintf(line + at, sizeof line - at, " '%.*s'", (int)len, (char*)b->target);
        break;
      }
    }
  }
  // Each value brings its own leading blank, so the line reads "SQLParams stmt2 7 NULL 'abc'".
  // Without bound parameters nothing is logged.
  if (at) fakeLogLine(stmt->dbc, "SQLParams stmt%d%s", stmt->id, line);
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT handle, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT size,
                                 SQLSMALLINT* length, SQLSMALLINT* type, SQLULEN* precision,
                                 SQLSMALLINT* scale, SQLSMALLINT* nullable) {
  Stmt* stmt = handle;
  Result* r = stmt->result;
  if (!r || column < 1 || column > r->columnCount) {
    fakePushMessage(&stmt->messages, "S1002", 0, "[fake] invalid column number");
    return SQL_ERROR;
  }
  putText(r->names[column - 1], name, size, length);
  if (type) *type = (SQLSMALLINT)r->types[column - 1];
  // Columns whose script gives no precision, or gives 0, report 255 for text and 10 for other
  // types.
  if (precision)
    *precision = r->precisions[column - 1]             ? (SQLULEN)r->precisions[column - 1]
                 : r->types[column - 1] == SQL_VARCHAR ? 255
                                                       : 10;
  if (scale) *scale = (SQLSMALLINT)r->scales[column - 1];
  if (nullable) *nullable = SQL_NULLABLE;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target,
                             SQLLEN size, SQLLEN* indicator) {
  Stmt* stmt = handle;
  // Checked against the driver's own limit and not the result's width, since columns may be bound
  // before there is a result.
  if (column < 1 || column > FAKE_MAX_COLS) {
    fakePushMessage(&stmt->messages, "S1002", 0, "[fake] invalid column number");
    return SQL_ERROR;
  }
  {
    /* A scripted refusal of one column ("SQLBindCol:N"). */
    char call[32];
    SQLRETURN code;
    snprintf(call, sizeof call, "SQLBindCol:%d", (int)column);
    code = fakeOutcome(stmt->dbc, &stmt->messages, call, SQL_SUCCESS);
    // A scripted refusal returns before the slot is written, so an earlier binding of the column
    // stays in force.
    if (code != SQL_SUCCESS && code != SQL_SUCCESS_WITH_INFO) return code;
  }
  // Later fetches write through these addresses, so the buffers must outlive the binding.
  stmt->bindings[column - 1].cType = cType;
  stmt->bindings[column - 1].target = target;
  stmt->bindings[column - 1].size = size;
  stmt->bindings[column - 1].indicator = indicator;
  return SQL_SUCCESS;
}

/* One value into a buffer of a C type; the indicator gets the length or SQL_NULL_DATA.
 * Integer columns report their own width (2 for SMALLINT), as some drivers do. */
static void putValue(const char* value, int sqlType, SQLSMALLINT cType, SQLPOINTER target, SQLLEN size,
                     SQLLEN* indicator) {
  // For NULL the target keeps its old content, and the indicator is the one sign of it.
  if (!value) {
    if (indicator) *indicator = SQL_NULL_DATA;
    return;
  }
  switch (cType) {
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
      // Base 0 lets a script write numbers in C notation: "0x10" is 16, and "010" is 8.
      if (target) *(SQLSMALLINT*)target = (SQLSMALLINT)strtol(value, NULL, 0);
      if (indicator) *indicator = 2;
      return;
    case SQL_C_LONG:
    case SQL_C_SLONG:
      if (target) {
        // A SMALLINT column writes 2 bytes even into a 4-byte buffer, and the other two keep what
        // they held. The caller has to go by the indicator, which says 2.
        if (sqlType == SQL_SMALLINT)
          *(SQLSMALLINT*)target = (SQLSMALLINT)strtol(value, NULL, 0);
        else
          *(SQLINTEGER*)target = (SQLINTEGER)strtol(value, NULL, 0);
      }
      if (indicator) *indicator = sqlType == SQL_SMALLINT ? 2 : 4;
      return;
    default:
      // The indicator gets the full length even when the text is cut: "abcdef" into 4 bytes stores
      // "abc" and reports 6.
      if (target && size > 0) snprintf(target, (size_t)size, "%s", value);
      if (indicator) *indicator = (SQLLEN)strlen(value);
      return;
  }
}

/* A scripted failure of the statement's Nth fetch ("SQLFetch:N"), SQLFetch or the
 * SQLExtendedFetch that the driver manager may call for it. */
static SQLRETURN fetchOutcome(Stmt* stmt) {
  char call[32];
  // The number counts the statement's fetches and not the rows of one result, for closeCursor does
  // not reset it. After a two-row result read with three fetches, the first fetch of the next
  // result is "SQLFetch:4".
  snprintf(call, sizeof call, "SQLFetch:%d", ++stmt->fetches);
  return fakeOutcome(stmt->dbc, &stmt->messages, call, SQL_SUCCESS);
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT handle) {
  Stmt* stmt = handle;
  int c;
  fakeClearMessages(&stmt->messages);
  {
    SQLRETURN code = fetchOutcome(stmt);
    if (code != SQL_SUCCESS && code != SQL_SUCCESS_WITH_INFO) return code;
  }
  if (!stmt->result) return SQL_NO_DATA_FOUND; /* nothing scripted: no rows */
  // An unstarted cursor asks for the first row. Once started, a NULL row means the end was
  // reached, and further calls keep answering SQL_NO_DATA_FOUND instead of starting over.
  stmt->row = stmt->started ? (stmt->row ? fakeNextRow(stmt, stmt->row) : NULL) : fakeNextRow(stmt, NULL);
  stmt->started = 1;
  if (!stmt->row) return SQL_NO_DATA_FOUND;
  for (c = 0; c < stmt->result->columnCount; ++c) {
    Binding* b = &stmt->bindings[c];
    // Columns without a target or an indicator are skipped; their values can be read with
    // SQLGetData while the row is current.
    if (b->target || b->indicator)
      putValue(stmt->row->values[c], stmt->result->types[c], b->cType, b->target, b->size, b->indicator);
  }
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target,
                             SQLLEN size, SQLLEN* indicator) {
  Stmt* stmt = handle;
  // Needs a current row, so it fails before the first fetch and after the last row. The row test
  // comes first because without a result there is no column count to read.
  if (!stmt->row || column < 1 || column > stmt->result->columnCount) {
    fakePushMessage(&stmt->messages, "S1002", 0, "[fake] invalid column number");
    return SQL_ERROR;
  }
  {
    /* A scripted failure or warning of one column ("SQLGetData:N"). */
    char call[32];
    SQLRETURN code;
    snprintf(call, sizeof call, "SQLGetData:%d", (int)column);
    code = fakeOutcome(stmt->dbc, &stmt->messages, call, SQL_SUCCESS);
    if (code != SQL_SUCCESS && code != SQL_SUCCESS_WITH_INFO) return code;
    // The value is delivered under a scripted warning as well, and the warning's code is returned
    // with it. No reading position is kept, so a repeated call gets the value from its start
    // again.
    putValue(stmt->row->values[column - 1], stmt->result->types[column - 1], cType, target, size, indicator);
    return code;
  }
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT handle) {
  Stmt* stmt = handle;
  // Only logged; the cursor and the current row stay as they are.
  fakeLogLine(stmt->dbc, "SQLCancel stmt%d", stmt->id);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLError(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR* state, SQLINTEGER* native,
                           SQLCHAR* text, SQLSMALLINT size, SQLSMALLINT* length) {
  // When several handles are given the innermost one decides: the statement, then the connection,
  // then the environment.
  Message** list = hstmt  ? &((Stmt*)hstmt)->messages
                   : hdbc ? &((Dbc*)hdbc)->messages
                   : henv ? &((Env*)henv)->messages
                          : NULL;
  Message* m;
  if (!list || !*list) return SQL_NO_DATA_FOUND;
  // Each call removes the message it reports, so an application calls until SQL_NO_DATA_FOUND to
  // see them all.
  m = *list;
  *list = m->next;
  // Five characters and the terminator, the size of the state buffer that ODBC asks of the caller.
  if (state) snprintf((char*)state, 6, "%s", m->state);
  if (native) *native = (SQLINTEGER)m->native;
  putText(m->text, text, size, length);
  free(m->text);
  free(m);
  return SQL_SUCCESS;
}

/* Catalogue functions: empty results (a script may give rows with "result"). */
SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT handle, SQLCHAR* q, SQLSMALLINT ql, SQLCHAR* o, SQLSMALLINT ol,
                                 SQLCHAR* t, SQLSMALLINT tl) {
  (void)q, (void)ql, (void)o, (void)ol, (void)t, (void)tl;
  // Writes no log line of its own, unlike SQLColumns; the log mentions it when a script line
  // applies or the "onestatement" rule refuses it.
  return openResult(handle, "SQLPrimaryKeys", "PRIMARYKEYS");
}

SQLRETURN SQL_API SQLProcedures(SQLHSTMT handle, SQLCHAR* q, SQLSMALLINT ql, SQLCHAR* o, SQLSMALLINT ol,
                                SQLCHAR* p, SQLSMALLINT pl) {
  (void)q, (void)ql, (void)o, (void)ol, (void)p, (void)pl;
  return openResult(handle, "SQLProcedures", "PROCEDURES");
}

/* The best row identifier of a table: logged as "SQLSpecialColumns stmtN TYPE QUALIFIER
 * TABLE"; its rows are the canned result "SPECIALCOLUMNS". */
SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT handle, SQLUSMALLINT type, SQLCHAR* q, SQLSMALLINT ql,
                                    SQLCHAR* o, SQLSMALLINT ol, SQLCHAR* t, SQLSMALLINT tl,
                                    SQLUSMALLINT scope, SQLUSMALLINT nullable) {
  Stmt* stmt = handle;
  char qc[256], tc[256];
  (void)o, (void)ol, (void)scope, (void)nullable;
  fakeLogLine(stmt->dbc, "SQLSpecialColumns stmt%d %u %s %s", stmt->id, (unsigned)type,
              part(q, ql, qc, sizeof qc), part(t, tl, tc, sizeof tc));
  return openResult(handle, "SQLSpecialColumns", "SPECIALCOLUMNS");
}

/* Statements prepared and described: the canned result chosen by the text's prefix. */
SQLRETURN SQL_API SQLPrepare(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
  Stmt* stmt = handle;
  char copy[FAKE_MAX_LINE];
  size_t n = length == SQL_NTS ? strlen((char*)text) : (size_t)length;
  if (n >= sizeof copy) n = sizeof copy - 1;
  memcpy(copy, text, n);
  copy[n] = 0;
  fakeLogLine(stmt->dbc, "SQLPrepare stmt%d %s", stmt->id, copy);
  snprintf(stmt->text, sizeof stmt->text, "%s", copy);
  // The result is chosen here and not at execution, so the columns can be described before
  // SQLExecute. A block's "times" therefore counts preparations.
  return openResult(stmt, "SQLPrepare", copy);
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT handle) {
  Stmt* stmt = handle;
  fakeLogLine(stmt->dbc, "SQLExecute stmt%d", stmt->id);
  logParams(stmt);
  // Neither opens nor rewinds a result: the fetches that follow work on the cursor SQLPrepare
  // left.
  return fakeOutcome(stmt->dbc, &stmt->messages, "SQLExecute", SQL_SUCCESS);
}

static const char* typeNameOf(int type) {
  switch (type) {
    case SQL_INTEGER:
      return "INTEGER";
    case SQL_SMALLINT:
      return "SMALLINT";
    case SQL_VARCHAR:
      return "VARCHAR";
    default:
      return "UNKNOWN";
  }
}

/* Column attributes: the standard ones from the column's type; the driver-specific
 * 1002 answers 1 unless a script line "return SQLColAttributes:1002 ..." says
 * otherwise; any other attribute fails with S1091. */
SQLRETURN SQL_API SQLColAttributes(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT type, SQLPOINTER text,
                                   SQLSMALLINT size, SQLSMALLINT* length, SQLLEN* number) {
  Stmt* stmt = handle;
  Result* r = stmt->result;
  char call[64];
  SQLRETURN rc;
  int sqlType;
  SQLLEN value = 0;
  fakeClearMessages(&stmt->messages);
  if (!r || column < 1 || column > r->columnCount) {
    fakePushMessage(&stmt->messages, "S1002", 0, "[fake] invalid column number");
    return SQL_ERROR;
  }
  snprintf(call, sizeof call, "SQLColAttributes:%u", (unsigned)type);
  // Asked before the attribute is looked at, so a script can make a single attribute fail. A
  // scripted success does not add an attribute the switch lacks.
  rc = fakeOutcome(stmt->dbc, &stmt->messages, call, SQL_SUCCESS);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return rc;
  sqlType = r->types[column - 1];
  switch (type) {
    case SQL_COLUMN_TYPE_NAME:
      // The one attribute answered as text; number is left untouched.
      putText(typeNameOf(sqlType), text, size, length);
      return rc;
    case SQL_COLUMN_LENGTH:
      // A precision from the script wins over the length derived from the type: 255 for text, 2 or
      // 4 bytes for the integers, 10 for the rest.
      if (r->precisions[column - 1]) {
        value = r->precisions[column - 1];
        break;
      }
      value = sqlType == SQL_VARCHAR ? 255 : sqlType == SQL_SMALLINT ? 2 : sqlType == SQL_INTEGER ? 4 : 10;
      break;
    case SQL_COLUMN_UPDATABLE:
      value = SQL_ATTR_READWRITE_UNKNOWN;
      break;
    case SQL_COLUMN_SEARCHABLE:
      value = SQL_SEARCHABLE;
      break;
    case SQL_COLUMN_MONEY:
    case SQL_COLUMN_UNSIGNED:
    case SQL_COLUMN_AUTO_INCREMENT:
      value = 0;
      break;
    case 1002:
      value = 1;
      break;
    default:
      fakePushMessage(&stmt->messages, "S1091", 0, "[fake] descriptor type out of range");
      return SQL_ERROR;
  }
  if (number) *number = value;
  return rc;
}

/* The records of the private row options 1042-1044, passed by address. */
typedef struct PrivateStart {
  // The driver reads this record straight from the caller's memory, so order and width of the
  // fields have to match what the caller fills in.
  unsigned short option;
  unsigned short column;
} PrivateStart;
typedef struct PrivateValue {
  // Read from the caller's memory as well. The type in paramType tells how the bytes behind value
  // are to be read.
  short paramType;
  int length;
  const void* value;
  unsigned short column;
} PrivateValue;

SQLRETURN SQL_API SQLSetStmtOption(SQLHSTMT handle, SQLUSMALLINT option, SQLULEN value) {
  Stmt* stmt = handle;
  char call[64];
  fakeClearMessages(&stmt->messages);
  // For these options the value is an address. A zero value is not followed and falls through to
  // the plain log line at the end.
  if ((option == 1042 || option == 1044) && value) {
    const PrivateStart* r = (const PrivateStart*)value;
    fakeLogLine(stmt->dbc, "SQLSetStmtOption stmt%d %u {%u,%u}", stmt->id, (unsigned)option, r->option,
                r->column);
  } else if (option == 1043 && value) {
    const PrivateValue* r = (const PrivateValue*)value;
    // Tested first so that a missing value is not read. Text is printed by its length and needs no
    // terminator, and types other than text and long show "?".
    if (r->length < 0 || !r->value)
      fakeLogLine(stmt->dbc, "SQLSetStmtOption stmt%d 1043 {%d,NULL,%u}", stmt->id, r->paramType, r->column);
    else if (r->paramType == SQL_C_CHAR)
      fakeLogLine(stmt->dbc, "SQLSetStmtOption stmt%d 1043 {%d,%d,'%.*s',%u}", stmt->id, r->paramType,
                  r->length, r->length, (const char*)r->value, r->column);
    else if (r->paramType == SQL_C_LONG || r->paramType == SQL_C_SLONG)
      fakeLogLine(stmt->dbc, "SQLSetStmtOption stmt%d 1043 {%d,%d,%ld,%u}", stmt->id, r->paramType, r->length,
                  (long)*(const int*)r->value, r->column);
    else
      fakeLogLine(stmt->dbc, "SQLSetStmtOption stmt%d 1043 {%d,%d,?,%u}", stmt->id, r->paramType, r->length,
                  r->column);
  } else {
    fakeLogLine(stmt->dbc, "SQLSetStmtOption stmt%d %u %lu", stmt->id, (unsigned)option,
                (unsigned long)value);
  }
  snprintf(call, sizeof call, "SQLSetStmtOption:%u", (unsigned)option);
  return fakeOutcome(stmt->dbc, &stmt->messages, call, SQL_SUCCESS);
}

/* The rows of the statement's result (0 without one). */
static long resultRows(const Stmt* stmt) {
  long n = 0;
  const Row* r;
  if (!stmt->result) return 0;
  // Counts from the head of the list, so the position of the cursor plays no part and does not
  // change.
  for (r = stmt->result->rows; r; r = r->next) ++n;
  return n;
}

/* One row at a time: SQL_FETCH_NEXT, or SQL_FETCH_ABSOLUTE to row N (from 1); a row
 * outside the result answers 100 and leaves the cursor before the first row. Other
 * fetch types fail with S1106. Logged as "SQLExtendedFetch stmtN TYPE N"; scripted as
 * "SQLExtendedFetch". */
SQLRETURN SQL_API SQLExtendedFetch(SQLHSTMT handle, SQLUSMALLINT type, SQLLEN row, SQLULEN* count,
                                   SQLUSMALLINT* status) {
  Stmt* stmt = handle;
  SQLRETURN rc;
  int c;
  fakeClearMessages(&stmt->messages);
  fakeLogLine(stmt->dbc, "SQLExtendedFetch stmt%d %u %ld", stmt->id, (unsigned)type, (long)row);
  rc = fakeOutcome(stmt->dbc, &stmt->messages, "SQLExtendedFetch", SQL_SUCCESS);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return rc;
  if (type == SQL_FETCH_NEXT) {
    // Shares its counter with SQLFetch, so "SQLFetch:N" holds whichever of the two is called.
    // Absolute fetches do not count.
    SQLRETURN code = fetchOutcome(stmt);
    if (code != SQL_SUCCESS && code != SQL_SUCCESS_WITH_INFO) return code;
  }
  if (count) *count = 0;
  if (type == SQL_FETCH_NEXT) {
    stmt->row = !stmt->result  ? NULL
                : stmt->started ? (stmt->row ? fakeNextRow(stmt, stmt->row) : NULL)
                                : fakeNextRow(stmt, NULL);
  } else if (type == SQL_FETCH_ABSOLUTE) {
    Row* r = stmt->result && row >= 1 ? stmt->result->rows : NULL;
    long i;
    // Asking for row 3 of a two-row result steps to row 2, then to NULL, and the loop stops there;
    // the call answers 100. A row below 1 starts with NULL already.
    for (i = 1; r && i < row; ++i) r = r->next;
    stmt->row = r;
  } else {
    fakePushMessage(&stmt->messages, "S1106", 0, "[fake] fetch type out of range");
    return SQL_ERROR;
  }
  // After an absolute fetch the cursor counts as started, so a following SQL_FETCH_NEXT goes on
  // from that row.
  stmt->started = 1;
  if (!stmt->row) {
    /* Past either end: the next SQL_FETCH_NEXT starts again at the first row. */
    stmt->started = 0;
    // SQLFetch differs here: at the end it leaves started set and stays at the end.
    return SQL_NO_DATA_FOUND;
  }
  for (c = 0; c < stmt->result->columnCount; ++c) {
    Binding* b = &stmt->bindings[c];
    if (b->target || b->indicator)
      putValue(stmt->row->values[c], stmt->result->types[c], b->cType, b->target, b->size, b->indicator);
  }
  if (count) *count = 1;
  // The rowset is a single row, so only the first status entry is written.
  if (status) status[0] = SQL_ROW_SUCCESS;
  return rc;
}

/* The private statement option 1047: the number of rows of the statement's result.
 * Other options fail with S1092. Logged as "SQLGetStmtOption stmtN OPTION"; scripted
 * as "SQLGetStmtOption:OPTION". */
SQLRETURN SQL_API SQLGetStmtOption(SQLHSTMT handle, SQLUSMALLINT option, SQLPOINTER value) {
  Stmt* stmt = handle;
  char call[64];
  SQLRETURN rc;
  fakeClearMessages(&stmt->messages);
  fakeLogLine(stmt->dbc, "SQLGetStmtOption stmt%d %u", stmt->id, (unsigned)option);
  snprintf(call, sizeof call, "SQLGetStmtOption:%u", (unsigned)option);
  rc = fakeOutcome(stmt->dbc, &stmt->messages, call, SQL_SUCCESS);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return rc;
  // Checked after the script was asked, so a scripted failure of an unsupported option shows its
  // own message instead of S1092.
  if (option != 1047) {
    fakePushMessage(&stmt->messages, "S1092", 0, "[fake] option type out of range");
    return SQL_ERROR;
  }
  if (value) *(SQLULEN*)value = (SQLULEN)resultRows(stmt);
  return rc;
}

// Gives the static openResult a name with external linkage, so that entry points defined elsewhere
// follow the same steps for outcomes, the active statement and the choice of a result.
SQLRETURN fakeOpenResult(Stmt* stmt, const char* call, const char* text) { return openResult(stmt, call, text); }

// Does the same for part; the answer is either copy or the constant "-", so the caller must not
// free it.
const char* fakeNamePart(SQLCHAR* text, SQLSMALLINT length, char* copy, size_t size) {
  return part(text, length, copy, size);
}
