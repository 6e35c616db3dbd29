// The picker's table list: the qualifiers and tables of a connection read from the driver
// (and written to the table-list cache file while they are read) or served from a cache
// file whose header matches. The catalogue calls run under the statement lock, the table
// call of a connection with qualifiers under the connection lock as well.
#include "cmglists_internal.h"
#include "sqlodbc_internal.h"

#include "dbsql/cmgdriver.h"
#include "dbutil/jxbos.h"
#include "dbutil/jxmemory.h"

#include <stdio.h>
#include <string.h>

namespace {

enum Step : uint16_t { QUALIFIERS = 0, TABLES = 1, DONE = 2 };

const char* const kTypes[] = {"'TABLE'", "'SYSTEM'", "'SYSTEM TABLE'", "'VIEW'", "'SYNONYM'", "'ALIAS'"};
const uint16_t kTypeKinds[] = {CMG_KIND_TABLE, CMG_KIND_SYSTEM, CMG_KIND_SYSTEM,
                               CMG_KIND_VIEW,  CMG_KIND_SYNONYM, CMG_KIND_SYNONYM};

}  // namespace

struct CmgTableList {
  cmg_capabilities* con;
  uint16_t kinds;
  uint16_t step;
  bool reading;  // served from the cache file
  bool writing;  // the cache file is being written
  int file;
  char path[BOS_NAME_SIZE];
  SQLHSTMT hstmt;
  CmgCacheHeader header;
  // The cache buffer: the bytes of the file from offset filePos on, used of them held,
  // the next one to read at at.
  uint8_t buffer[CMG_CACHE_BUFFER];
  uint32_t used, at, filePos;
  // The driver's row, bound.
  CmgTableRow fetched;
  char type[CMG_LB_NAME_SIZE + 1];
  SQLLEN lengths[5];
};

namespace {

bool hasQualifiers(const cmg_capabilities* con) { return con->maxQualifierName != 0; }

}  // namespace

JxStatus cmgListsCallResult(cmg_capabilities* con, SQLHSTMT h, SQLRETURN rc, bool* unsupported) {
  *unsupported = false;
  if (succeeded(rc)) return 0;
  CmgDriverMessages* m = static_cast<CmgDriverMessages*>(ramAllocZ(sizeof(CmgDriverMessages)));
  if (!m) return 1;
  SQLHDBC hdbc = con->hdbc;
  sqlLookupHdbc(con, &hdbc, h);
  const int32_t state = cmgCollectDriverMessages(con->owner, hdbc, h, m);
  if (state == cmgStateNumber("IM001") || state == cmgStateNumber("S1C00")) {
    *unsupported = true;
    ramFree(m);
    return 0;
  }
  if (m->nativeCode) {
    JxErrorKeeper::addDatabaseError(SQLMSG_DRIVER_NATIVE, static_cast<unsigned long>(m->nativeCode), m->text, JX_ERROR);
  } else {
    JxError* e = sqlErrorById(SQLMSG_DRIVER_ERROR);
    if (e) *e << (m->length ? m->text : "The catalogue call failed.");
  }
  ramFree(m);
  return 1;
}

namespace {

void dropStatement(CmgTableList* l) {
  if (!l->hstmt) return;
  sqlDropHstmt(l->con, l->hstmt, SQL_DROP);
  l->hstmt = nullptr;
}

// ---- the cache file ----

void stopCaching(CmgTableList* l, bool remove) {
  if (l->file) bosFileClose(l->file);
  l->file = 0;
  if (remove && bosexist(l->path) && bosFileDelete(l->path)) JxErrorKeeper::clearLastError();
  l->reading = l->writing = false;
}

JxStatus flush(CmgTableList* l) {
  if (!l->used) return 0;
  if (bosFileWrite(l->file, l->filePos, l->buffer, l->used)) return 1;
  l->filePos += l->used;
  l->used = 0;
  return 0;
}

// Appends an entry to the cache; a failing write gives the cache up (the file deleted)
// and the listing goes on from the driver.
void cacheEntry(CmgTableList* l, const CmgTableRow& row) {
  if (!l->writing) return;
  if (l->used + CMG_CACHE_MAX_ENTRY > sizeof l->buffer && flush(l)) {
    JxErrorKeeper::clearLastError();
    stopCaching(l, true);
    return;
  }
  l->used += row.isQualifier ? cmgCacheEncodeQualifier(row, l->buffer + l->used)
                             : cmgCacheEncodeTable(row, l->buffer + l->used);
  if (l->used >= CMG_CACHE_FLUSH_AT && flush(l)) {
    JxErrorKeeper::clearLastError();
    stopCaching(l, true);
  }
}

void markQualifiersEnd(CmgTableList* l) {
  if (l->writing) l->header.endQualifiers = l->filePos + l->used;
}

// The list read to its end: the rest of the buffer and the header written, the file
// closed.
void finishCache(CmgTableList* l) {
  if (!l->writing) {
    stopCaching(l, false);
    return;
  }
  l->header.endTables = l->filePos + l->used;
  uint8_t bytes[CMG_CACHE_HEADER];
  cmgCacheEncodeHeader(l->header, bytes);
  if (flush(l) || bosFileWrite(l->file, 0, bytes, sizeof bytes)) {
    JxErrorKeeper::clearLastError();
    stopCaching(l, true);
    return;
  }
  stopCaching(l, false);
}

// Reads more of the cached section into the buffer when no more than the threshold is
// unread (or when force); never past the end of the tables.
JxStatus refill(CmgTableList* l, bool force) {
  uint32_t unread = l->used - l->at;
  if (!force && unread > CMG_CACHE_REFILL_AT) return 0;
  if (l->filePos + l->used >= l->header.endTables) return 0;
  memmove(l->buffer, l->buffer + l->at, unread);
  l->filePos += l->at;
  l->used = unread;
  l->at = 0;
  uint32_t room = sizeof l->buffer - l->used;
  uint32_t left = l->header.endTables - (l->filePos + l->used);
  uint32_t want = room < left ? room : left;
  unsigned long got = 0;
  if (bosFileRead(l->file, l->filePos + l->used, l->buffer + l->used, want, &got)) return 1;
  if (got != want) return 1;
  l->used += want;
  return 0;
}

// The next cached entry of the section that ends at end (the qualifiers or the tables):
// 0 with *row, 0 with *end at the section's end, 1 when the file cannot be read as a list.
JxStatus nextCached(CmgTableList* l, bool qualifiers, uint32_t sectionEnd, CmgTableRow* row, bool* end) {
  *end = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (refill(l, attempt > 0)) return 1;
    const uint32_t here = l->filePos + l->at;
    if (here >= sectionEnd) {
      *end = true;
      return here == sectionEnd ? 0 : 1;
    }
    uint32_t avail = l->used - l->at;
    if (avail > sectionEnd - here) avail = sectionEnd - here;
    const uint8_t* at = l->buffer + l->at;
    uint32_t n = qualifiers ? cmgCacheDecodeQualifier(at, avail, row) : cmgCacheDecodeTable(at, avail, row);
    if (n) {
      l->at += n;
      return 0;
    }
  }
  return 1;
}

// Reads the whole cached list once to see that every entry lies within its section.
bool cacheReadable(CmgTableList* l, CmgTableRow* scratch) {
  bool end = false;
  while (!end)
    if (nextCached(l, true, l->header.endQualifiers, scratch, &end)) return false;
  end = false;
  while (!end)
    if (nextCached(l, false, l->header.endTables, scratch, &end)) return false;
  l->filePos = CMG_CACHE_HEADER;
  l->used = l->at = 0;
  return true;
}

// Opens the cache for the list: serving from it when its header matches and its entries
// can be read, else writing it anew. A connection without caching keeps no file.
JxStatus openCache(CmgTableList* l, const char* ownerPattern) {
  cmg_capabilities* con = l->con;
  if (con->tableCaching == CMG_CACHE_NONE) return 0;
  if (!con->cacheFile && cmgSetTableCacheFile(con, nullptr)) return 1;
  if (cmgCopyOut("table cache file name", con->cacheFile, l->path, sizeof l->path)) return 1;
  char open[BOS_NAME_SIZE];
  cmgCacheHeaderOf(con, l->kinds, ownerPattern, &l->header);
  strcpy(open, l->path);
  if (bosexist(open) && bosFileOpen(open, BOS_READWRITE, &l->file) == 0) {
    const uint32_t size = bosFileSeek(l->file, 0, SEEK_END);
    uint8_t bytes[CMG_CACHE_HEADER];
    unsigned long got = 0;
    CmgCacheHeader cached;
    if (size != 0xFFFFFFFFu && size >= CMG_CACHE_HEADER && bosFileRead(l->file, 0, bytes, sizeof bytes, &got) == 0 &&
        got == sizeof bytes && cmgCacheDecodeHeader(bytes, &cached) && cached.endQualifiers >= CMG_CACHE_HEADER &&
        cached.endTables >= cached.endQualifiers && cached.endTables <= size && cmgCacheServes(cached, l->header)) {
      l->header.endQualifiers = cached.endQualifiers;
      l->header.endTables = cached.endTables;
      l->filePos = CMG_CACHE_HEADER;
      if (cacheReadable(l, &l->fetched)) {
        l->reading = true;
        return 0;
      }
    }
    bosFileClose(l->file);
    l->file = 0;
  }
  JxErrorKeeper::clearLastError();
  // Made again from the driver: truncated, or created when it went.
  strcpy(open, l->path);
  if (bosFileOpen(open, BOS_CREATE, &l->file)) {
    JxErrorKeeper::clearLastError();
    l->file = 0;
    return 0;
  }
  l->writing = true;
  l->filePos = CMG_CACHE_HEADER;
  l->used = l->at = 0;
  l->header.endQualifiers = l->header.endTables = CMG_CACHE_HEADER;
  return 0;
}

// ---- the driver ----

JxStatus bindRow(CmgTableList* l) {
  cmg_capabilities* con = l->con;
  SQLHSTMT h = l->hstmt;
  CmgTableRow& r = l->fetched;
  struct Column {
    void* buffer;
    SQLLEN size;
  } columns[5] = {{r.qualifier, sizeof r.qualifier},
                  {r.owner, sizeof r.owner},
                  {r.name, sizeof r.name},
                  {l->type, sizeof l->type},
                  {r.remarks, sizeof r.remarks}};
  SQLRETURN rc = cmgListsLockedCall(con, false, [&]() -> SQLRETURN {
    for (SQLUSMALLINT i = 0; i < 5; ++i) {
      SQLRETURN one = SQLBindCol(h, i + 1, SQL_C_CHAR, columns[i].buffer, columns[i].size, &l->lengths[i]);
      if (!succeeded(one)) return one;
    }
    return SQL_SUCCESS;
  });
  return sqlCheckHstmt(con, h, rc) ? 1 : 0;
}

// Starts the qualifier list (when the connection has qualifiers): the form of SQLTables
// that lists qualifiers. A driver that cannot list them skips the step.
JxStatus startQualifiers(CmgTableList* l, bool* started) {
  *started = false;
  cmg_capabilities* con = l->con;
  if (!hasQualifiers(con)) return 0;
  if (sqlAllocHstmt(con, &l->hstmt, SQL_HSTMT_ANY)) return 1;
  SQLHSTMT h = l->hstmt;
  SQLRETURN rc = cmgListsLockedCall(con, false, [&] {
    return SQLTables(h, (SQLCHAR*)"%", SQL_NTS, (SQLCHAR*)"", 0, (SQLCHAR*)"", 0, (SQLCHAR*)"", 0);
  });
  bool unsupported = false;
  JxStatus st = cmgListsCallResult(con, h, rc, &unsupported);
  if (st || unsupported) {
    dropStatement(l);
    return st;
  }
  *started = true;
  return bindRow(l);
}

// The type list of the kinds asked for; empty when nothing is left.
void typeList(uint16_t kinds, char* out) {
  out[0] = 0;
  for (size_t i = 0; i < sizeof kTypes / sizeof kTypes[0]; ++i) {
    if (!(kinds & kTypeKinds[i])) continue;
    if (out[0]) strcat(out, ",");
    strcat(out, kTypes[i]);
  }
}

JxStatus startTables(CmgTableList* l, bool* started) {
  *started = false;
  cmg_capabilities* con = l->con;
  char types[96];
  const bool every = (l->kinds & CMG_KIND_OTHER) != 0;
  typeList(l->kinds, types);
  if (!every && !types[0]) return 0;
  if (sqlAllocHstmt(con, &l->hstmt, SQL_HSTMT_ANY)) return 1;
  SQLHSTMT h = l->hstmt;
  const bool qualified = hasQualifiers(con) && con->databaseName && con->databaseName[0];
  SQLCHAR* qualifier = qualified ? (SQLCHAR*)con->databaseName : nullptr;
  SQLCHAR* typeText = every ? nullptr : (SQLCHAR*)types;
  SQLRETURN rc = cmgListsLockedCall(con, hasQualifiers(con), [&] {
    return SQLTables(h, qualifier, qualifier ? SQL_NTS : 0, nullptr, 0, nullptr, 0, typeText, typeText ? SQL_NTS : 0);
  });
  if (sqlCheckHstmt(con, h, rc) || bindRow(l)) {
    dropStatement(l);
    return 1;
  }
  *started = true;
  return 0;
}

// The next driver row of the statement into l->fetched: 0 with *end at the end.
JxStatus fetchRow(CmgTableList* l, bool* end) {
  *end = false;
  cmg_capabilities* con = l->con;
  SQLHSTMT h = l->hstmt;
  CmgTableRow& r = l->fetched;
  r.qualifier[0] = r.owner[0] = r.name[0] = r.remarks[0] = l->type[0] = 0;
  SQLRETURN rc = cmgListsLockedCall(con, false, [&] { return SQLFetch(h); });
  if (rc == SQL_NO_DATA_FOUND) {
    *end = true;
    return 0;
  }
  if (sqlCheckHstmt(con, h, rc)) return 1;
  char* texts[] = {r.qualifier, r.owner, r.name, l->type, r.remarks};
  for (int i = 0; i < 5; ++i)
    if (l->lengths[i] == SQL_NULL_DATA) texts[i][0] = 0;
  return 0;
}

// The next row of the driver: the qualifiers, then the tables of the kinds asked for.
JxStatus nextFromDriver(CmgTableList* l, CmgTableRow* row, bool* end) {
  *end = false;
  for (;;) {
    if (l->step == DONE) {
      *end = true;
      finishCache(l);
      return 0;
    }
    if (!l->hstmt) {
      bool started = false;
      JxStatus st = l->step == QUALIFIERS ? startQualifiers(l, &started) : startTables(l, &started);
      if (st) return 1;
      if (!started) {
        if (l->step == QUALIFIERS) markQualifiersEnd(l);
        ++l->step;
        continue;
      }
    }
    bool last = false;
    if (fetchRow(l, &last)) return 1;
    if (last) {
      dropStatement(l);
      if (l->step == QUALIFIERS) markQualifiersEnd(l);
      ++l->step;
      continue;
    }
    *row = l->fetched;
    if (l->step == QUALIFIERS) {
      row->owner[0] = row->name[0] = 0;
      row->kind = CMG_KIND_QUALIFIER;
      row->isQualifier = true;
    } else {
      row->kind = cmgTableKind(l->type);
      row->isQualifier = false;
      if (!(row->kind & l->kinds) && !(l->kinds & CMG_KIND_OTHER)) continue;
    }
    cacheEntry(l, *row);
    return 0;
  }
}

}  // namespace

CmgTableList* cmgTablesOpen(cmg_capabilities* con, uint16_t kinds, const char* ownerPattern) {
  CmgTableList* l = static_cast<CmgTableList*>(ramAllocZ(sizeof(CmgTableList)));
  if (!l) return nullptr;
  l->con = con;
  l->kinds = kinds;
  if (openCache(l, ownerPattern)) {
    ramFree(l);
    return nullptr;
  }
  return l;
}

JxStatus cmgTablesNext(CmgTableList* l, CmgTableRow* row, bool* end) {
  if (!l->reading) return nextFromDriver(l, row, end);
  for (;;) {
    const bool qualifiers = l->filePos + l->at < l->header.endQualifiers;
    JxStatus st;
    {
      // Cached reads stand in for fetches: under the statement lock.
      CmgLock statements(l->con->statementLock);
      st = nextCached(l, qualifiers, qualifiers ? l->header.endQualifiers : l->header.endTables, row, end);
    }
    if (st) {
      // Checked when it was opened; a file changed meanwhile ends the listing.
      stopCaching(l, false);
      JxError* e = sqlErrorById(SQLMSG_DRIVER_ANSWER);
      if (e) *e << "The table-list cache file changed while it was read.";
      return 1;
    }
    if (*end) {
      if (qualifiers) continue;
      stopCaching(l, false);
      l->step = DONE;
      return 0;
    }
    if (!row->isQualifier && row->name[0] == CMG_CACHE_DELETED) continue;
    if (!row->isQualifier && !(row->kind & l->kinds) && !(l->kinds & CMG_KIND_OTHER)) continue;
    return 0;
  }
}

JxStatus cmgTablesClose(CmgTableList* l, bool complete) {
  if (!l) return 0;
  JxStatus st = 0;
  if (complete && l->writing) {
    CmgTableRow* row = static_cast<CmgTableRow*>(ramAlloc(sizeof(CmgTableRow)));
    bool end = false;
    if (!row) {
      st = 1;
    } else {
      while (!end && !(st = nextFromDriver(l, row, &end))) {
      }
      ramFree(row);
    }
  }
  dropStatement(l);
  // A list not read to its end leaves no cache that looks complete.
  stopCaching(l, l->writing);
  ramFree(l);
  return st;
}
