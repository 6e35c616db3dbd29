// The picker's combined list, one entry per call, in phases: drives, query files or data
// files, tables (through the table list), procedures, directories, then the end with
// every output empty. The patterns of the first call are kept in the state.
#include "cmglists_internal.h"

#include "dbsql/cmgdriver.h"
#include "dbutil/jxbos.h"
#include "dbutil/jxmemory.h"
#include "dbutil/jxstrfunc.h"

#include <ctype.h>
#include <string.h>

namespace {

enum Phase : uint16_t {
  START = 0,
  DRIVES = 1,
  TABLES = 2,
  DIRECTORIES = 3,
  PROCEDURES = 4,
  QUERY_FILES = 5,
  DATA_FILES = 6,
  END = 7
};

const char kSingleWildcard = static_cast<char>(173);  // so that "_" matches only itself
const char kQueryFiles[] = "*.jxf";

struct Picker {
  uint16_t phase;
  uint16_t kinds;
  uint16_t switchQualifier;
  char qualifier[CMG_LB_QUALIFIER_PATTERN];
  char owner[CMG_LB_OWNER_PATTERN];
  char name[CMG_LB_NAME_PATTERN];
  void* cursor;  // the file search of the phase
  CmgTableList* tables;
  void* procedures;
  CmgTableRow row;
  char path[BOS_NAME_SIZE];
};

// Output buffers of one call.
struct Out {
  char* qualifier;
  char* owner;
  char* name;
  char* remarks;
  uint16_t* kind;
  void clear() {
    qualifier[0] = owner[0] = name[0] = remarks[0] = 0;
    *kind = 0;
  }
};

bool isFile(const cmg_capabilities* con) { return con && (con->flagsA & CMG_A_FILE_DRIVER); }

void lower(char* s) {
  for (; *s; ++s) *s = static_cast<char>(tolower(static_cast<unsigned char>(*s)));
}

// The extensions of the connection's data-file pattern ("*.a,*.b;*.c"), in order: the
// i-th into out (with its "."), false when there is none.
bool extensionAt(const cmg_capabilities* con, int i, char* out, size_t size) {
  if (!con || !con->filePattern) return false;
  const char* p = con->filePattern;
  for (int k = 0; *p; ++k) {
    size_t n = strcspn(p, ",;");
    const char* dot = static_cast<const char*>(memchr(p, '.', n));
    if (k == i) {
      if (!dot) return false;
      size_t len = n - static_cast<size_t>(dot - p);
      while (len && dot[len - 1] == ' ') --len;
      if (len >= size) return false;
      memcpy(out, dot, len);
      out[len] = 0;
      return true;
    }
    p += n;
    if (*p) ++p;
  }
  return false;
}

int extensionCount(const cmg_capabilities* con) {
  char ext[16];
  int n = 0;
  while (extensionAt(con, n, ext, sizeof ext)) ++n;
  return n;
}

bool endsWithCi(const char* text, const char* tail) {
  size_t a = strlen(text), b = strlen(tail);
  return b && a >= b && strCompareCi(text + a - b, tail) == 0;
}

// Whether text ends with one of the connection's extensions.
bool endsWithExtension(const cmg_capabilities* con, const char* text) {
  char ext[16];
  for (int i = 0; extensionAt(con, i, ext, sizeof ext); ++i)
    if (endsWithCi(text, ext)) return true;
  return false;
}

bool hasExtension(const cmg_capabilities* con, const char* file) {
  const char* dot = strrchr(file, '.');
  char ext[16];
  for (int i = 0; dot && extensionAt(con, i, ext, sizeof ext); ++i)
    if (strCompareCi(dot, ext) == 0) return true;
  return false;
}

// The data-file extension written into names (the first pattern without its "*"), or
// empty when the pattern is "*.*".
void namingExtension(const cmg_capabilities* con, char* out, size_t size) {
  out[0] = 0;
  if (!extensionAt(con, 0, out, size)) return;
  if (strcmp(out, ".*") == 0) out[0] = 0;
}

bool isQueryFilePattern(const char* name) {
  return strCompareCi(name, "*.jxf") == 0 || strCompareCi(name, "%.jxf") == 0;
}

// The name pattern as the table list uses it: "*" as "%", and patterns that stand for
// every name dropped.
void tablePattern(const cmg_capabilities* con, char* name) {
  for (char* p = name; *p; ++p)
    if (*p == '*') *p = '%';
  if (strcmp(name, "%.%") == 0) {
    name[0] = 0;
    return;
  }
  char ext[16];
  if (isFile(con) && extensionCount(con) == 1 && extensionAt(con, 0, ext, sizeof ext) && name[0] == '%' &&
      strCompareCi(name + 1, ext) == 0)
    name[0] = 0;
}

bool matches(const char* text, const char* pattern, bool caseSensitive) {
  if (!pattern[0]) return true;
  return strLike(text, pattern, '%', kSingleWildcard, '\\', caseSensitive ? 1 : 0) != 0;
}

// The name made usable in SQL text into out (CMG_LB_NAME_SIZE bytes). JxStatus.
JxStatus usableName(const cmg_capabilities* con, const char* name, char* out) {
  const char q = static_cast<char>(con->quoteChar);
  char ext[16];
  namingExtension(con, ext, sizeof ext);
  JxString text;
  JxStatus st;
  const char* dot = strrchr(name, '.');
  const size_t length = strlen(name);
  if (q && cmgKeepsFileExtensions(con) && dot && length - static_cast<size_t>(dot - name) <= 4) {
    // A file's table name that keeps its extension: the rest decides.
    JxString base;
    if (base.initialize(name, static_cast<uint32_t>(dot - name))) return 1;
    if (cmgIsValidName(con, base.c_str(), 0))
      st = text.initialize(name);
    else
      st = text.initialize(static_cast<uint32_t>(length + 3)) || text.concat(q) || text.concat(name) ||
           text.concat(q);
  } else if (q) {
    if (cmgIsValidName(con, name, 0))
      st = text.initialize(name);
    else
      st = text.initialize(static_cast<uint32_t>(length + 8)) || text.concat(q) || text.concat(name) ||
           text.concat(ext) || text.concat(q);
  } else {
    st = text.initialize(name) || (isFile(con) ? text.concat(ext) : JxStatus(0));
  }
  if (st) return 1;
  if (cmgCopyOut("table name", text.c_str(), out, CMG_LB_NAME_SIZE)) return 1;
  if (isFile(con)) lower(out);
  return 0;
}

// The phase after the one that ended.
uint16_t nextPhase(const Picker* p, const cmg_capabilities* con) {
  switch (p->phase) {
    case START:
      if ((p->kinds & CMG_KIND_QUALIFIER) && (!con || isFile(con))) return DRIVES;
      // fall through
    case DRIVES:
      if (isQueryFilePattern(p->name)) return QUERY_FILES;
      if (isFile(con) && con->filePattern && p->owner[0] && !endsWithExtension(con, p->owner)) return DATA_FILES;
      if (con) return TABLES;
      // fall through
    case TABLES:
    case QUERY_FILES:
    case DATA_FILES:
      if (con && (p->kinds & CMG_KIND_PROCEDURE)) return PROCEDURES;
      // fall through
    case PROCEDURES:
      if ((!con || isFile(con)) && !(con && endsWithExtension(con, p->owner))) return DIRECTORIES;
      return END;
    default:
      return END;
  }
}

void freePicker(Picker* p, cmg_capabilities* con, bool complete, JxStatus* st) {
  if (!p) return;
  if (p->tables) {
    if (cmgTablesClose(p->tables, complete) && st) *st = 1;
  }
  if (p->procedures) sqlDropHstmt(con, static_cast<SQLHSTMT>(p->procedures), SQL_DROP);
  if (p->cursor) {
    // The file searches end with their cursor: walk them out.
    char name[BOS_NAME_SIZE];
    while (p->cursor) {
      JxStatus one = p->phase == DRIVES         ? bosGetFileSystems(&p->cursor, name)
                     : p->phase == DIRECTORIES ? bosGetDirectoryNames(&p->cursor, name)
                                               : bosFindFiles(&p->cursor, name);
      if (one) break;
    }
  }
  ramFree(p);
}

// The first call's patterns into the state; too long a pattern is refused.
JxStatus keepPattern(const char* text, char* place, size_t size, const char* what) {
  const char* t = text ? text : "";
  if (strlen(t) >= size) {
    JxError* e = sqlErrorById(SQLMSG_BUFFER_TOO_SMALL);
    if (e) *e << what << static_cast<unsigned long>(strlen(t) + 1) << static_cast<unsigned long>(size);
    return 1;
  }
  strcpy(place, t);
  return 0;
}

// One file-system entry of the phase into *target (lower-cased where asked); false at the
// phase's end. JxStatus in *st.
bool nextFileEntry(Picker* p, const cmg_capabilities* con, char* target, size_t size, JxStatus* st) {
  for (;;) {
    if (!p->cursor) {
      // The first call names the pattern.
      strcpy(p->path, p->phase == QUERY_FILES ? kQueryFiles : "*");
    }
    *st = p->phase == DRIVES        ? bosGetFileSystems(&p->cursor, p->path)
          : p->phase == DIRECTORIES ? bosGetDirectoryNames(&p->cursor, p->path)
                                    : bosFindFiles(&p->cursor, p->path);
    if (*st || !p->path[0]) return false;
    if (p->phase == DATA_FILES && !hasExtension(con, p->path)) continue;
    if (strlen(p->path) >= size) continue;  // a name the buffer cannot hold is not offered
    strcpy(target, p->path);
    if (p->phase != DRIVES && p->phase != DIRECTORIES) lower(target);
    return true;
  }
}

// One table-list entry, or false at the phase's end.
bool nextTable(Picker* p, cmg_capabilities* con, Out& out, JxStatus* st) {
  *st = 0;
  if (!p->tables) {
    // A qualifier named outright becomes the connection's current one first, so that the
    // table list is read (and cached) for it.
    if (p->switchQualifier && p->qualifier[0] && !strchr(p->qualifier, '%') && con->maxQualifierName) {
      CmgLock lock(con->lock);
      if ((*st = cmgSwitchDatabaseLocked(con, p->qualifier))) return false;
    }
    p->tables = cmgTablesOpen(con, p->kinds, p->owner);
    if (!p->tables) {
      *st = 1;
      return false;
    }
  }
  const bool nameCase = con->identifierCase == SQL_IC_SENSITIVE && !isFile(con);
  for (;;) {
    bool end = false;
    if ((*st = cmgTablesNext(p->tables, &p->row, &end))) return false;
    if (end) {
      *st = cmgTablesClose(p->tables, false);
      p->tables = nullptr;
      return false;
    }
    CmgTableRow& r = p->row;
    if (r.isQualifier) {
      // A driver may answer the qualifier form with a row of no name: no entry.
      if (!(p->kinds & CMG_KIND_QUALIFIER) || !r.qualifier[0]) continue;
      out.clear();
      strcpy(out.qualifier, r.qualifier);
      strcpy(out.remarks, r.remarks);
      *out.kind = CMG_KIND_QUALIFIER;
      return true;
    }
    if (strcmp(r.owner, "PUBLIC") == 0 && con->userId && strlen(con->userId) < sizeof r.owner)
      strcpy(r.owner, con->userId);
    if (!matches(r.owner, p->owner, false) || !matches(r.name, p->name, nameCase)) continue;
    out.clear();
    if ((*st = usableName(con, r.name, out.name))) return false;
    strcpy(out.qualifier, r.qualifier);
    strcpy(out.owner, r.owner);
    strcpy(out.remarks, r.remarks);
    if (isFile(con)) lower(out.owner);
    *out.kind = r.kind;
    return true;
  }
}

// One entry of the phase p stands in; false at its end.
bool entryOfPhase(Picker* p, cmgInfo* env, cmg_capabilities* con, Out& out, JxStatus* st) {
  *st = 0;
  switch (p->phase) {
    case DRIVES:
      out.clear();
      *out.kind = CMG_KIND_QUALIFIER;
      return nextFileEntry(p, con, out.qualifier, CMG_LB_QUALIFIER_SIZE, st);
    case QUERY_FILES:
      out.clear();
      *out.kind = CMG_KIND_TABLE;
      return nextFileEntry(p, con, out.name, CMG_LB_NAME_SIZE, st);
    case DATA_FILES:
    case DIRECTORIES:
      out.clear();
      *out.kind = CMG_KIND_TABLE;
      return nextFileEntry(p, con, out.owner, CMG_LB_OWNER_SIZE, st);
    case TABLES:
      return nextTable(p, con, out, st);
    case PROCEDURES: {
      if (!p->procedures) {
        out.clear();
        // The qualifier pattern goes to the driver unless it holds "%".
        if (!strchr(p->qualifier, '%')) strcpy(out.qualifier, p->qualifier);
        strcpy(out.owner, p->owner);
        strcpy(out.name, p->name);
      }
      *st = cmgLBProcNames(env, &p->procedures, con, out.qualifier, out.owner, out.name, out.remarks, out.kind);
      return !*st && p->procedures;
    }
    default:
      return false;
  }
}

}  // namespace

JxStatus cmgListBoxNames(cmgInfo* env, void** state, cmg_capabilities* con, uint16_t switchQualifier,
                         char* qualifier, char* owner, char* name, char* remarks, uint16_t* kind) {
  if (!state) return cmgMissing("picker state", "cmgListBoxNames");
  if (!qualifier || !owner || !name || !remarks || !kind) return cmgMissing("output buffers", "cmgListBoxNames");
  if (!env && con) env = con->owner;
  CmgCall call(env);
  if (call.refused()) return 1;
  Picker* p = static_cast<Picker*>(*state);
  if (!p) {
    p = static_cast<Picker*>(ramAllocZ(sizeof(Picker)));
    if (!p) return 1;
    if (keepPattern(qualifier, p->qualifier, sizeof p->qualifier, "qualifier pattern") ||
        keepPattern(owner, p->owner, sizeof p->owner, "owner pattern") ||
        keepPattern(name, p->name, sizeof p->name, "name pattern")) {
      ramFree(p);
      return 1;
    }
    if (con) tablePattern(con, p->name);
    p->kinds = *kind;
    p->switchQualifier = switchQualifier;
    p->phase = START;
    *state = p;
  }
  Out out = {qualifier, owner, name, remarks, kind};
  for (;;) {
    JxStatus st = 0;
    if (p->phase != START && p->phase != END && entryOfPhase(p, env, con, out, &st)) return 0;
    if (st) {
      freePicker(p, con, false, nullptr);
      *state = nullptr;
      out.clear();
      return 1;
    }
    if (p->phase == END) break;
    p->phase = nextPhase(p, con);
  }
  freePicker(p, con, false, nullptr);
  *state = nullptr;
  out.clear();
  return 0;
}

JxStatus cmgCloseListBoxNames(cmgInfo* env, void** state, cmg_capabilities* con) {
  if (!state) return cmgMissing("picker state", "cmgCloseListBoxNames");
  if (!env && con) env = con->owner;
  CmgCall call(env);
  if (call.refused()) return 1;
  Picker* p = static_cast<Picker*>(*state);
  *state = nullptr;
  JxStatus st = 0;
  freePicker(p, con, p && p->phase == TABLES && con && con->tableCaching != CMG_CACHE_NONE, &st);
  return st;
}

JxStatus cmgLBProcNames(cmgInfo* env, void** cursor, cmg_capabilities* con, char* qualifier, char* owner,
                        char* name, char* remarks, uint16_t* kind) {
  if (!cursor) return cmgMissing("cursor", "cmgLBProcNames");
  if (!con) return cmgMissing("connection", "cmgLBProcNames");
  if (!qualifier || !owner || !name || !remarks || !kind) return cmgMissing("output buffers", "cmgLBProcNames");
  if (!env) env = con->owner;
  CmgCall call(env);
  if (call.refused()) return 1;
  SQLHSTMT h = static_cast<SQLHSTMT>(*cursor);
  struct Bound {
    SQLLEN lengths[4];
  } bound = {};
  if (!h) {
    const bool none = !(con->flagsA & CMG_A_PROCEDURES);
    if (none) {
      qualifier[0] = owner[0] = name[0] = remarks[0] = 0;
      *kind = 0;
      return 0;
    }
    if (sqlAllocHstmt(con, &h, SQL_HSTMT_ANY)) return 1;
    auto part = [](char* text) { return text[0] ? reinterpret_cast<SQLCHAR*>(text) : nullptr; };
    SQLCHAR* q = part(qualifier);
    SQLCHAR* o = part(owner);
    SQLCHAR* n = part(name);
    SQLRETURN rc = cmgListsLockedCall(con, true, [&] {
      return SQLProcedures(h, q, q ? SQL_NTS : 0, o, o ? SQL_NTS : 0, n, n ? SQL_NTS : 0);
    });
    bool unsupported = false;
    JxStatus st = cmgListsCallResult(con, h, rc, &unsupported);
    if (st || unsupported) {
      sqlDropHstmt(con, h, SQL_DROP);
      qualifier[0] = owner[0] = name[0] = remarks[0] = 0;
      *kind = 0;
      return st;
    }
    *cursor = h;
  }
  qualifier[0] = owner[0] = name[0] = remarks[0] = 0;
  SQLRETURN rc = cmgListsLockedCall(con, false, [&]() -> SQLRETURN {
    SQLRETURN r = SQLFetch(h);
    if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) return r;
    char* texts[] = {qualifier, owner, name};
    const SQLLEN sizes[] = {CMG_LB_QUALIFIER_SIZE, CMG_LB_OWNER_SIZE, CMG_LB_NAME_SIZE};
    for (SQLUSMALLINT i = 0; i < 3; ++i) {
      r = SQLGetData(h, i + 1, SQL_C_CHAR, texts[i], sizes[i], &bound.lengths[i]);
      if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) return r;
      if (bound.lengths[i] == SQL_NULL_DATA) texts[i][0] = 0;
    }
    r = SQLGetData(h, 7, SQL_C_CHAR, remarks, CMG_LB_REMARKS_SIZE, &bound.lengths[3]);
    if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) return r;
    if (bound.lengths[3] == SQL_NULL_DATA) remarks[0] = 0;
    return SQL_SUCCESS;
  });
  if (rc == SQL_NO_DATA_FOUND || sqlCheckHstmt(con, h, rc)) {
    const JxStatus st = rc == SQL_NO_DATA_FOUND ? 0 : 1;
    sqlDropHstmt(con, h, SQL_DROP);
    *cursor = nullptr;
    qualifier[0] = owner[0] = name[0] = remarks[0] = 0;
    *kind = 0;
    return st;
  }
  *kind = CMG_KIND_PROCEDURE;
  return 0;
}
