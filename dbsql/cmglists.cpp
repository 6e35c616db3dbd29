// The environment's lists, one entry per call through its one listing cursor: the logon
// names of the "SQLCONNECT" section of the system profile, the driver manager's data
// sources, the open connections and a driver's scalar functions.
#include "cmglists_internal.h"

#include "dbsql/cmgdriver.h"
#include "dbutil/jxmemory.h"
#include "dbutil/jxscanner.h"
#include "dbutil/jxstrfunc.h"

#include <string.h>

namespace {

const char kConnectSection[] = "SQLCONNECT";
const uint32_t kNamesRead = 1024;     // what the profile is asked for
const uint32_t kNamesBuffer = 1028;   // the cursor's room for the key names
const uint32_t kNativeFirst = 1024;   // the first translation buffer
const uint32_t kNativeLimit = 65435;  // the largest one tried

// The cursor of one listing; its kind says which part is in use.
struct Listing {
  uint16_t kind;  // CmgListingKind
  // Logon names: the key names, each zero-terminated, and the next one.
  char* names;
  uint32_t at;
  // Connections: the next record to look at (checked against the list on every call).
  cmg_capabilities* next;
  // Functions: the names, each ended by a zero, the next one and the one handed out.
  JxString functions;
  uint32_t offset;
  cmg_capabilities* owner;
  char current[BUT_BUFFER_SIZE + 2];
};

Listing* listingOf(cmgInfo* env) { return static_cast<Listing*>(env->listing); }

// The environment's cursor for a listing of kind: the one in progress, or a new one (a
// listing of another kind is given up).
Listing* takeListing(cmgInfo* env, uint16_t kind, bool* fresh) {
  Listing* l = listingOf(env);
  if (l && l->kind == kind) {
    *fresh = false;
    return l;
  }
  cmgFreeListing(env);
  l = static_cast<Listing*>(ramAllocZ(sizeof(Listing)));
  if (!l) return nullptr;
  new (&l->functions) JxString();
  l->kind = kind;
  env->listing = l;
  *fresh = true;
  return l;
}

bool sameText(const char* a, const char* b) { return a && b && strCompareCi(a, b) == 0; }

// Whether a connection of the environment that the key name names is file-based.
bool fileBased(const cmgInfo* env, const char* key) {
  for (const cmg_capabilities* r = env->connections; r; r = r->next)
    if ((sameText(r->sourceName, key) || sameText(r->logonName, key)) && (r->flagsA & CMG_A_FILE_DRIVER))
      return true;
  return false;
}

bool wanted(const cmgInfo* env, uint16_t kinds, const char* key) {
  const uint16_t both = CMG_NAMES_FILE_BASED | CMG_NAMES_OTHERS;
  if ((kinds & both) == 0 || (kinds & both) == both) return true;
  return fileBased(env, key) == ((kinds & CMG_NAMES_FILE_BASED) != 0);
}

// One function group: the information item and its templates by mask bit, in order.
struct Template {
  uint32_t bit;
  const char* text;
};
struct Group {
  SQLUSMALLINT item;
  const Template* templates;
  size_t count;
};

const Template kString[] = {
    {SQL_FN_STR_ASCII, "{fn ASCII(t)} "},       {SQL_FN_STR_CHAR, "{fn CHAR(t)} "},
    {SQL_FN_STR_CONCAT, "{fn CONCAT(s,t)} "},   {SQL_FN_STR_INSERT, "{fn INSERT(s,t,u,v)} "},
    {SQL_FN_STR_LEFT, "{fn LEFT(s,t)} "},       {SQL_FN_STR_LTRIM, "{fn LTRIM(t)} "},
    {SQL_FN_STR_LENGTH, "{fn LENGTH(t)} "},     {SQL_FN_STR_LOCATE, "{fn LOCATE(s,t)} "},
    {SQL_FN_STR_LCASE, "{fn LCASE(t)} "},       {SQL_FN_STR_REPEAT, "{fn REPEAT(s,t)} "},
    {SQL_FN_STR_REPLACE, "{fn REPLACE(s,t,u)} "}, {SQL_FN_STR_RIGHT, "{fn RIGHT(s,t)} "},
    {SQL_FN_STR_RTRIM, "{fn RTRIM(t)} "},       {SQL_FN_STR_SUBSTRING, "{fn SUBSTRING(s,t,u)} "},
    {SQL_FN_STR_UCASE, "{fn UCASE(t)} "}};
const Template kNumeric[] = {
    {SQL_FN_NUM_ABS, "{fn ABS(t)} "},         {SQL_FN_NUM_ACOS, "{fn ACOS(t)} "},
    {SQL_FN_NUM_ASIN, "{fn ASIN(t)} "},       {SQL_FN_NUM_ATAN, "{fn ATAN(t)} "},
    {SQL_FN_NUM_ATAN2, "{fn ATAN2(s,t)} "},   {SQL_FN_NUM_CEILING, "{fn CEILING(t)} "},
    {SQL_FN_NUM_COS, "{fn COS(t)} "},         {SQL_FN_NUM_COT, "{fn COT(t)} "},
    {SQL_FN_NUM_EXP, "{fn EXP(t)} "},         {SQL_FN_NUM_FLOOR, "{fn FLOOR(t)} "},
    {SQL_FN_NUM_LOG, "{fn LOG(t)} "},         {SQL_FN_NUM_MOD, "{fn MOD(s,t)} "},
    {SQL_FN_NUM_PI, "{fn PI()} "},            {SQL_FN_NUM_RAND, "{fn RAND()} "},
    {SQL_FN_NUM_SIGN, "{fn SIGN(t)} "},       {SQL_FN_NUM_SIN, "{fn SIN(t)} "},
    {SQL_FN_NUM_SQRT, "{fn SQRT(t)} "},       {SQL_FN_NUM_TAN, "{fn TAN(t)} "}};
const Template kTimeDate[] = {
    {SQL_FN_TD_NOW, "{fn NOW()} "},               {SQL_FN_TD_CURDATE, "{fn CURDATE()} "},
    {SQL_FN_TD_DAYOFMONTH, "{fn DAYOFMONTH(t)} "}, {SQL_FN_TD_DAYOFWEEK, "{fn DAYOFWEEK(t)} "},
    {SQL_FN_TD_DAYOFYEAR, "{fn DAYOFYEAR(t)} "},   {SQL_FN_TD_MONTH, "{fn MONTH(t)} "},
    {SQL_FN_TD_QUARTER, "{fn QUARTER(t)} "},       {SQL_FN_TD_WEEK, "{fn WEEK(t)} "},
    {SQL_FN_TD_YEAR, "{fn YEAR(t)} "},             {SQL_FN_TD_CURTIME, "{fn CURTIME()} "},
    {SQL_FN_TD_HOUR, "{fn HOUR(t)} "},             {SQL_FN_TD_MINUTE, "{fn MINUTE(t)} "},
    {SQL_FN_TD_SECOND, "{fn SECOND(t)} "}};
const Template kSystem[] = {{SQL_FN_SYS_USERNAME, "{fn USER()} "},
                            {SQL_FN_SYS_DBNAME, "{fn DATABASE()} "},
                            {SQL_FN_SYS_IFNULL, "{fn IFNULL(s,t)} "}};

const Group kGroups[] = {{SQL_STRING_FUNCTIONS, kString, sizeof kString / sizeof kString[0]},
                         {SQL_NUMERIC_FUNCTIONS, kNumeric, sizeof kNumeric / sizeof kNumeric[0]},
                         {SQL_TIMEDATE_FUNCTIONS, kTimeDate, sizeof kTimeDate / sizeof kTimeDate[0]},
                         {SQL_SYSTEM_FUNCTIONS, kSystem, sizeof kSystem / sizeof kSystem[0]}};

const char* const kAggregates[] = {"AVG()", "COUNT()", "MAX()", "MIN()", "SUM()"};

bool isLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 192 && c != 215 && c != 247);
}

// The driver's translation of text into *out (allocated), grown while the driver says it
// cut the text. JxStatus.
JxStatus translate(cmg_capabilities* con, const char* text, char** out) {
  *out = nullptr;
  const SQLINTEGER length = static_cast<SQLINTEGER>(strlen(text));
  for (uint32_t size = kNativeFirst;; size = size * 2 > kNativeLimit ? kNativeLimit : size * 2) {
    char* buffer = static_cast<char*>(ramAlloc(size));
    if (!buffer) return 1;
    SQLINTEGER got = 0;
    SQLRETURN rc = SQLNativeSql(con->hdbc, (SQLCHAR*)text, length, (SQLCHAR*)buffer, static_cast<SQLINTEGER>(size),
                                &got);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
      ramFree(buffer);
      cmgSetDriverError(con->owner, con->hdbc, nullptr, rc);
      return 1;
    }
    // A cut text: the driver's length says how much there is (01004 said the same).
    bool cut = rc == SQL_SUCCESS_WITH_INFO && (got >= static_cast<SQLINTEGER>(size) ||
                                               (got < 0 && strlen(buffer) + 1 >= size));
    if (rc == SQL_SUCCESS_WITH_INFO) {
      CmgDriverMessages* m = static_cast<CmgDriverMessages*>(ramAlloc(sizeof(CmgDriverMessages)));
      if (!m) {
        ramFree(buffer);
        return 1;
      }
      if (cmgCollectDriverMessages(con->owner, con->hdbc, nullptr, m) == cmgStateNumber("01004")) cut = true;
      ramFree(m);
    }
    buffer[size - 1] = 0;
    if (!cut) {
      *out = buffer;
      return 0;
    }
    ramFree(buffer);
    if (size >= kNativeLimit) {
      JxError* e = sqlErrorById(SQLMSG_BUFFER_TOO_SMALL);
      if (e) *e << "translated function list" << static_cast<unsigned long>(got) << static_cast<unsigned long>(size);
      return 1;
    }
  }
}

// Takes one driver name per template (count of them) from the translated group text.
JxStatus takeNames(const char* translated, size_t count, JxString* names) {
  const char* p = translated;
  for (size_t i = 0; i < count; ++i) {
    char token[BUT_BUFFER_SIZE];
    const char* scan = p;
    if (buttoken(token, &scan, BUT_KEEP_CASE | BUT_TRUNCATE)) {
      JxErrorKeeper::clearLastError();
      token[0] = 0;
    }
    if (isLetter(static_cast<unsigned char>(token[0]))) {
      if (names->concat(token) || names->concat("()") || names->concat('\0')) return 1;
    }
    const char* close = strstr(p, ") ");
    if (!close) return 0;
    p = close + 2;
  }
  return 0;
}

JxStatus buildFunctions(cmg_capabilities* con, JxString* names) {
  if (names->initialize(static_cast<uint32_t>(256))) return 1;
  for (const Group& g : kGroups) {
    SQLUINTEGER mask = 0;
    SQLRETURN rc;
    {
      CmgLock lock(con->lock);
      rc = SQLGetInfo(con->hdbc, g.item, &mask, sizeof mask, nullptr);
    }
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) continue;
    JxString text;
    size_t used = 0;
    for (size_t i = 0; i < g.count; ++i) {
      if (!(mask & g.templates[i].bit)) continue;
      if (text.concat(g.templates[i].text)) return 1;
      ++used;
    }
    if (!text.getLength()) continue;
    char* translated = nullptr;
    {
      CmgLock lock(con->lock);
      if (translate(con, text.c_str(), &translated)) return 1;
    }
    JxStatus st = takeNames(translated, used, names);
    ramFree(translated);
    if (st) return 1;
  }
  for (const char* a : kAggregates)
    if (names->concat(a) || names->concat('\0')) return 1;
  return 0;
}

}  // namespace

void cmgFreeListing(cmgInfo* env) {
  Listing* l = listingOf(env);
  if (!l) return;
  ramFree(l->names);
  l->functions.~JxString();
  ramFree(l);
  env->listing = nullptr;
}

JxStatus cmgNames(cmgInfo* env, uint16_t kinds, char* name, uint32_t size) {
  if (!env) return cmgMissing("environment", "cmgNames");
  if (!name || !size) return cmgMissing("name buffer", "cmgNames");
  CmgCall call(env);
  if (call.refused()) return 1;
  CmgLock lock(env->lock);
  bool fresh = false;
  Listing* l = takeListing(env, CMG_LISTING_NAMES, &fresh);
  if (!l) return 1;
  if (fresh) {
    l->names = static_cast<char*>(ramAllocZ(kNamesBuffer));
    if (!l->names) {
      cmgFreeListing(env);
      return 1;
    }
    GetProfileStringA(kConnectSection, nullptr, "", l->names, kNamesRead);
  }
  while (l->names[l->at]) {
    const char* key = l->names + l->at;
    l->at += static_cast<uint32_t>(strlen(key)) + 1;
    if (l->at >= kNamesRead) l->at = kNamesRead - 1;
    if (!wanted(env, kinds, key)) continue;
    JxStatus st = cmgCopyOut("logon name", key, name, size);
    if (st) cmgFreeListing(env);
    return st;
  }
  cmgFreeListing(env);
  name[0] = 0;
  return 0;
}

JxStatus cmgSources(cmgInfo* env, uint16_t direction, char* name, int16_t nameSize, int16_t* nameLength,
                    char* description, int16_t descriptionSize, int16_t* descriptionLength) {
  if (!env) return cmgMissing("environment", "cmgSources");
  CmgCall call(env);
  if (call.refused()) return 1;
  CmgLock lock(env->lock);
  SQLSMALLINT n = 0, d = 0;
  SQLRETURN rc = SQLDataSources(env->henv, direction, (SQLCHAR*)name, nameSize, &n, (SQLCHAR*)description,
                                descriptionSize, &d);
  if (nameLength) *nameLength = n;
  if (descriptionLength) *descriptionLength = d;
  return cmgDriverResult(env, nullptr, nullptr, rc);
}

cmg_capabilities* cmgConnections(cmgInfo* env, uint16_t selection) {
  if (!env) {
    cmgMissing("environment", "cmgConnections");
    return nullptr;
  }
  CmgCall call(env);
  if (call.refused()) return nullptr;
  CmgLock lock(env->lock);
  bool fresh = false;
  Listing* l = takeListing(env, CMG_LISTING_CONNECTIONS, &fresh);
  if (!l) return nullptr;
  cmg_capabilities* r = env->connections;
  if (!fresh) {
    // The record the cursor stands on may have gone since the last call: then the
    // listing ends.
    while (r && r != l->next) r = r->next;
  }
  const uint64_t bit = cmgTaskBit(env);
  for (; r; r = r->next) {
    if ((selection & CMG_SELECT_PROFILED) && (r->flagsA & CMG_A_SOURCE_UNPROFILED)) continue;
    const bool file = (r->flagsA & CMG_A_FILE_DRIVER) != 0;
    if (((selection & CMG_SELECT_FILE_BASED) && file) ||
        ((selection & CMG_SELECT_CONNECTED) && !file && r->hdbc && (r->holders & bit))) {
      l->next = r->next;  // null: the next call reports the end
      return r;
    }
  }
  cmgFreeListing(env);
  return nullptr;
}

const char* cmgGetFunctions(cmg_capabilities* con, const char** name) {
  if (name) *name = nullptr;
  if (!con) {
    cmgMissing("connection", "cmgGetFunctions");
    return nullptr;
  }
  cmgInfo* env = con->owner;
  CmgCall call(env);
  if (call.refused()) return nullptr;
  bool fresh = false;
  Listing* l;
  {
    CmgLock lock(env->lock);
    l = listingOf(env);
    if (l && l->kind == CMG_LISTING_FUNCTIONS && l->owner != con) cmgFreeListing(env);
    l = takeListing(env, CMG_LISTING_FUNCTIONS, &fresh);
    if (!l) return nullptr;
    l->owner = con;
  }
  if (fresh && buildFunctions(con, &l->functions)) {
    CmgLock lock(env->lock);
    cmgFreeListing(env);
    return nullptr;
  }
  CmgLock lock(env->lock);
  if (l->offset >= l->functions.getLength()) {
    cmgFreeListing(env);
    return nullptr;
  }
  const char* at = l->functions.c_str() + l->offset;
  size_t n = strlen(at);
  l->offset += static_cast<uint32_t>(n) + 1;
  if (n >= sizeof l->current) n = sizeof l->current - 1;
  memcpy(l->current, at, n);
  l->current[n] = 0;
  if (name) *name = l->current;
  return l->current;
}
