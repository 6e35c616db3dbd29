// The environment record: its creation with the driver manager's data sources, its
// termination, its own options, and the helpers shared by the connection manager.
#include "cmgenv_internal.h"

#include "dbutil/jxmemory.h"
#include "dbutil/jxsubstring.h"
#include "dbutil/jxvalueparser.h"

#include <ctype.h>
#include <string.h>

namespace {

const char kDescriptionPatternStart[] = "(*.";

// The "*.ext" patterns of a data-source description: from the asterisk of "(*." up to
// the next ")". Null when there is none; *failed on an allocation failure.
char* filePatternOf(const char* description, bool* failed) {
  const char* start = strstr(description, kDescriptionPatternStart);
  if (!start) return nullptr;
  // Steps past the "(" and keeps the asterisk: "Tables (*.dbf;*.ndx)" gives "*.dbf;*.ndx".
  ++start;
  const char* end = strchr(start, ')');
  if (!end) return nullptr;
  // Sets *failed here alone: a description without "(*." or without a later ")" also answers null,
  // but is no error.
  char* pattern = ramAllocStr(start, static_cast<uint32_t>(end - start));
  if (!pattern) *failed = true;
  return pattern;
}

// Frees the texts of entries 0 to count - 1, then the table, so an entry has to be counted before
// a step that can fail on it.
void freeSources(CmgDataSource* sources, uint16_t count) {
  if (!sources) return;
  for (uint16_t i = 0; i < count; ++i) {
    ramFree(sources[i].name);
    ramFree(sources[i].filePattern);
  }
  ramFree(sources);
}

// Lists the data sources of the driver manager into the environment.
JxStatus readSources(cmgInfo* env) {
  // One zeroed entry to begin with: the first source needs no resize, and an empty listing still
  // gives a table.
  CmgDataSource* table = static_cast<CmgDataSource*>(ramAllocZ(sizeof(CmgDataSource)));
  if (!table) return 1;
  uint16_t count = 0;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR description[512];
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    name[0] = description[0] = 0;
    SQLRETURN rc = SQLDataSources(env->henv, direction, name, sizeof name, &nameLength, description,
                                  sizeof description, &descriptionLength);
    if (rc == SQL_NO_DATA) break;
    // The count has 16 bits. With 65535 entries listed, another source is refused, because count++
    // would wrap to 0.
    if (cmgDriverResult(env, nullptr, nullptr, rc) || count == 0xFFFF) {
      freeSources(table, count);
      return 1;
    }
    if (count > 0) {
      // Grown through a copy of the pointer, so that table still names the block to free when the
      // resize fails.
      void* grown = table;
      if (ramResizeZ(&grown, (count + 1u) * sizeof(CmgDataSource))) {
        freeSources(table, count);
        return 1;
      }
      table = static_cast<CmgDataSource*>(grown);
    }
    bool failed = false;
    // Counted before its texts are allocated, so that freeSources below also reaches a half-filled
    // entry.
    CmgDataSource& entry = table[count++];
    entry.name = ramAllocStr(reinterpret_cast<char*>(name));
    entry.filePattern = filePatternOf(reinterpret_cast<char*>(description), &failed);
    if (!entry.name || failed) {
      freeSources(table, count);
      return 1;
    }
    direction = SQL_FETCH_NEXT;
  }
  // Handed over when the list is complete. After a failure above, env->sources stays null and
  // freeEnvironment does not free the same table again.
  env->sources = table;
  env->sourceCount = count;
  return 0;
}

// Also takes a half-built record from cmgInit, hence the test of henv. ODBC wants the connections
// freed before their environment handle; cmgTerm sees to that by logging them off first.
void freeEnvironment(cmgInfo* env) {
  if (env->henv) SQLFreeEnv(env->henv);
  freeSources(env->sources, env->sourceCount);
  cmgFreeListing(env);
  ramFree(env->owned);
  ramFree(env->defaultConnect);
  delete env->lock;
  ramFree(env);
}

}  // namespace

// Answers null on failure, with whatever was built so far released. Until the lock exists a plain
// ramFree does; from then on freeEnvironment undoes the steps, relying on the zeroed allocation
// for those not reached.
cmgInfo* cmgInit(uint16_t callerFlags) {
  CmgCall call(nullptr);
  if (call.refused()) return nullptr;
  cmgInfo* env = static_cast<cmgInfo*>(ramAllocZ(sizeof(cmgInfo)));
  if (!env) return nullptr;
  env->lock = new JxSemaphore;
  if (!env->lock) {
    ramFree(env);
    return nullptr;
  }
  env->callerFlags = callerFlags;
  env->one = 1;
  SQLRETURN rc = SQLAllocEnv(&env->henv);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
    // Cleared because freeEnvironment passes a handle that is not null to SQLFreeEnv.
    env->henv = nullptr;
    JxErrorKeeper::addDatabaseError(SQLMSG_DRIVER_ERROR, 0,
                                    "The ODBC driver manager gave no environment handle.", JX_ERROR);
    freeEnvironment(env);
    return nullptr;
  }
  if (readSources(env)) {
    freeEnvironment(env);
    return nullptr;
  }
  return env;
}

// Logs the connections off one by one, then frees the environment. If a logoff fails the answer is
// 1 and env stays valid with the connections still listed, so the caller may call again.
JxStatus cmgTerm(cmgInfo* env) {
  if (!env) return cmgMissing("environment", "cmgTerm");
  {
    CmgCall call(env);
    if (call.refused()) return 1;
    for (;;) {
      cmg_capabilities* con;
      {
        CmgLock lock(env->lock);
        // The head is read afresh in each round: the loop ends only because a successful logoff
        // takes its record off the list. The lock is released before the logoff starts.
        con = env->connections;
      }
      if (!con) break;
      // Remembered because the next line overwrites it, and a failed logoff has to know whether a
      // transaction was open.
      const uint16_t former = con->transactionMode;
      con->transactionMode = 12292;
      if (cmgLogoffRecord(con, true)) {
        // The record stays: an open transaction in mode 1 with its changes kept, a
        // connection without one as it was.
        con->transactionMode = former ? uint16_t(1) : uint16_t(0);
        return 1;
      }
    }
  }
  // Placed after the inner block, so that the call object built on env is gone before env is
  // freed.
  freeEnvironment(env);
  return 0;
}

void cmgSetDllPrefix(cmgInfo* env, const char prefix[2]) {
  if (!env) {
    cmgMissing("environment", "cmgSetDllPrefix");
    return;
  }
  CmgCall call(env);
  if (call.refused()) return;
  CmgLock lock(env->lock);
  env->dllPrefix[0] = prefix ? prefix[0] : 0;
  // The second character is read only after a non-zero first one, so an empty prefix is not read
  // past its end. A null prefix clears both.
  env->dllPrefix[1] = prefix && prefix[0] ? prefix[1] : 0;
}

void cmgSetLoginTimeout(cmgInfo* env, uint32_t seconds) {
  if (!env) {
    cmgMissing("environment", "cmgSetLoginTimeout");
    return;
  }
  CmgCall call(env);
  if (call.refused()) return;
  CmgLock lock(env->lock);
  env->loginTimeout = seconds;
}

// 0 answers a missing environment, a refused call and an unset timeout alike. cmgDriverConnect
// leaves the driver's own timeout in place for 0.
uint32_t cmgGetLoginTimeout(cmgInfo* env) {
  if (!env) {
    cmgMissing("environment", "cmgGetLoginTimeout");
    return 0;
  }
  CmgCall call(env);
  if (call.refused()) return 0;
  CmgLock lock(env->lock);
  return env->loginTimeout;
}

void cmgSetAbortCheck(cmgInfo* env, uint16_t check) {
  if (!env) {
    cmgMissing("environment", "cmgSetAbortCheck");
    return;
  }
  CmgCall call(env);
  if (call.refused()) return;
  CmgLock lock(env->lock);
  env->abortCheck = check;
}

// Answers 1 in either case; the message is added only when the call was not refused.
static JxStatus noDialog(cmgInfo* env) {
  CmgCall call(env);
  if (!call.refused()) sqlErrorById(SQLMSG_NO_CONNECTION_DIALOG);
  return 1;
}

JxStatus cmgDlgClearOptions(cmgInfo* env) { return noDialog(env); }
JxStatus cmgDlgSetOptions(cmgInfo* env, const char*) { return noDialog(env); }
JxStatus cmgDlgBox(cmgInfo* env, HWND) { return noDialog(env); }

void cmgProcessEsc(cmg_capabilities*, uint16_t) {}

// Reduces strcmp's result to -1, 0 or 1, since its size is not defined and might not survive the
// narrowing to short.
short cmgCompare(const char* a, const char* b) {
  int r = strcmp(a, b);
  return r < 0 ? -1 : r > 0;
}

short cmgCompareCi(const char* a, const char* b) { return strCompareCi(a, b); }

// Only the text is folded to upper case, so pattern has to be given in upper case: "uid=" as a
// pattern finds nothing in "UID=x". The result points into text.
const char* cmgFindCi(const char* text, const char* pattern) {
  if (!text || !pattern) return nullptr;
  size_t n = strlen(pattern);
  for (const char* p = text; *p; ++p) {
    size_t i = 0;
    while (i < n && p[i] && toupper(static_cast<unsigned char>(p[i])) == pattern[i]) ++i;
    if (i == n) return p;
  }
  // Reached with an empty pattern only when text is empty too; a non-empty text has matched at its
  // first character by then.
  return n == 0 ? text : nullptr;
}

// The result points into the environment's table and lasts as long as env. Of equal names the
// first one is found. env itself must not be null.
const CmgDataSource* cmgFindSource(const cmgInfo* env, const char* name) {
  if (!name) return nullptr;
  for (uint16_t i = 0; i < env->sourceCount; ++i)
    if (strCompareCi(env->sources[i].name, name) == 0) return &env->sources[i];
  return nullptr;
}

// Answers 1 even when no error object could be had, so that callers can return its result
// directly.
JxStatus cmgMissing(const char* what, const char* where) {
  if (JxError* e = sqlErrorById(SQLMSG_MISSING_ARGUMENT)) *e << what << where;
  return 1;
}

JxStatus cmgCopyOut(const char* what, const char* text, char* buffer, uint32_t size) {
  uint32_t length = static_cast<uint32_t>(strlen(text));
  // The terminator needs room as well: "abc" has length 3 and fails with size 3, reporting 4
  // needed and 3 given. The buffer is left untouched then.
  if (!buffer || length >= size) {
    if (JxError* e = sqlErrorById(SQLMSG_BUFFER_TOO_SMALL))
      *e << what << static_cast<unsigned long>(length + 1) << static_cast<unsigned long>(buffer ? size : 0);
    return 1;
  }
  memcpy(buffer, text, length + 1);
  return 0;
}

namespace {

// The value of keyword read the old way: at an item's start, up to the next ";" (or
// the closing brace). For texts the attribute list cannot read.
JxStatus scanKeywordValue(const char* text, const char* keyword, JxString* out) {
  // Starts out empty, so a keyword that is not found gives an empty text and success.
  if (out->initialize(static_cast<uint32_t>(16))) return 1;
  if (!text) return 0;
  size_t n = strlen(keyword);
  for (const char* p = text; p;) {
    while (*p == ' ' || *p == '\t') ++p;
    const char* found = cmgFindCi(p, keyword);
    // A match counts only at the start of an item: for "UID=", the text "XUID=a;UID=b" is passed
    // over up to the ";" and gives "b".
    if (found == p) {
      const char* v = p + n;
      while (*v == ' ' || *v == '\t') ++v;
      const char* end;
      if (*v == '{') {
        ++v;
        end = strchr(v, '}');
        if (!end) end = v + strlen(v);
      } else {
        end = strchr(v, ';');
        if (!end) end = v + strlen(v);
        while (end > v && (end[-1] == ' ' || end[-1] == '\t')) --end;
      }
      return out->concat(v, static_cast<uint32_t>(end - v));
    }
    p = strchr(p, ';');
    if (p) ++p;
  }
  return 0;
}

}  // namespace

// Gives the value in *out without enclosing braces. An absent keyword and an empty value look the
// same: empty text, result 0. The keyword is written in upper case with its "=", as the fallback
// scan compares it literally.
JxStatus cmgKeywordValue(const char* text, const char* keyword, JxString* out) {
  if (out->initialize(static_cast<uint32_t>(16))) return 1;
  if (!text) return 0;
  // Read as an attribute list, so that a keyword inside a value (quoted, braced or
  // plain) is not taken for an item of its own. The parser's complaints about a text
  // it cannot read go to a list of their own: the old scan stands in then.
  JxSubString view(text);
  JxValueParser parser(&view, ';', nullptr);
  JxErrorList quiet(nullptr, 1);
  // Set around parser.initialize() alone and given up before the result is looked at, because
  // quiet lives on this stack frame.
  JxErrorKeeper::setErrorList(&quiet);
  JxStatus parsed = parser.initialize();
  JxErrorKeeper::giveUpErrorList();
  quiet.deleteNodes();
  if (parsed) return scanKeywordValue(text, keyword, out);
  size_t n = strlen(keyword);
  // The parser's keys carry no "=", so "DSN=" is looked up as "DSN".
  if (n && keyword[n - 1] == '=') --n;
  JxString key;
  if (key.initialize(keyword, static_cast<uint32_t>(n))) return 1;
  const JxSubString* value = parser.getAttributeValue(key.c_str());
  if (!value) return 0;
  const char* v = value->getPtr();
  uint32_t length = value->getLength();
  // "{a;b}" of length 5 becomes "a;b" of length 3. The length test keeps a lone brace from
  // counting as both ends.
  if (length >= 2 && v[0] == '{' && v[length - 1] == '}') {
    ++v;
    length -= 2;
  }
  return out->concat(v, length);
}

// Reads an optional sign and decimal digits, with blanks allowed around them. *out is written only
// on success, so a caller's default survives a refused text.
bool cmgParseNumber(const char* text, long min, long max, long* out) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // At least one digit must follow the sign; an empty text, "-" and "+ 5" are refused.
  if (*p < '0' || *p > '9') return false;
  long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Checked after each digit, so the product cannot overflow a 32-bit long: at most 100000000 *
    // 10 + 9 = 1000000009 is reached before the refusal.
    if (value > 100000000L) return false;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return false;
  if (negative) value = -value;
  // Both bounds are inclusive and apply after the sign: with -32768 to 32767, "-32768" passes and
  // "32768" does not.
  if (value < min || value > max) return false;
  *out = value;
  return true;
}
