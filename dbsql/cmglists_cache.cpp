// The table-list cache file: its 175-byte header and its entries as bytes, whether a
// cached list serves a listing, and the changes after a table was made or dropped.
#include "cmglists_internal.h"

#include "dbutil/jxbos.h"
#include "dbutil/jxmemory.h"
#include "dbutil/jxstrfunc.h"

#include <stdio.h>
#include <string.h>

namespace {

// Fills the whole field with zeros first, so equal texts give equal bytes and a null text becomes
// an empty one. A text of 33 characters or more is cut to 32, which leaves the last byte as
// terminator: 40 characters in, the first 32 kept.
void putText(uint8_t* at, const char* text) {
  memset(at, 0, CMG_CACHE_TEXT);
  if (!text) return;
  size_t n = strlen(text);
  if (n >= CMG_CACHE_TEXT) n = CMG_CACHE_TEXT - 1;
  memcpy(at, text, n);
}

// The terminator must lie inside the 33 bytes before anything is copied, because the header texts
// are later compared with strcmp, which would run on past an unterminated field.
bool getText(const uint8_t* at, char* out) {
  const void* end = memchr(at, 0, CMG_CACHE_TEXT);
  if (!end) return false;
  memcpy(out, at, CMG_CACHE_TEXT);
  return true;
}

// Low byte first whatever the machine's own order, so 0x1234 is stored as 34 12; getU16 reads it
// back the same way.
void putU16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
void putU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t getU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
// Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more shifted by
// 24 as an int would reach the sign bit.
uint32_t getU32(const uint8_t* at) {
  return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

// Appends text and its terminator; answers the bytes written.
uint32_t putField(uint8_t* out, const char* text) {
  size_t n = strlen(text) + 1;
  memcpy(out, text, n);
  return static_cast<uint32_t>(n);
}

// Reads a zero-terminated field of at most size bytes from at (avail bytes); the bytes
// used, 0 when it has no terminator within both limits.
uint32_t getField(const uint8_t* at, uint32_t avail, char* out, uint32_t size) {
  // The smaller limit guards both sides: the search stays within the bytes read and the copy
  // within out. An empty field still uses 1 byte, so 0 can only mean failure; "abc" with its
  // terminator answers 4.
  uint32_t limit = avail < size ? avail : size;
  const void* end = memchr(at, 0, limit);
  if (!end) return 0;
  uint32_t n = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - at) + 1;
  memcpy(out, at, n);
  return n;
}

// Masks out the qualifier and procedure bits a picker request may carry, so the header's kinds
// speak of table rows only.
const uint16_t kTableKinds = CMG_KIND_TABLE | CMG_KIND_VIEW | CMG_KIND_SYSTEM | CMG_KIND_SYNONYM | CMG_KIND_OTHER;

// The qualifier a list is read for: a file-based connection's current directory, else the
// connection's database. A path longer than the field keeps its last characters, where
// directories differ.
void qualifierOf(const cmg_capabilities* con, char* out) {
  out[0] = 0;
  const char* text = nullptr;
  // Declared outside the branch because text may point into it until the copy at the end.
  char cwd[BOS_NAME_SIZE];
  if (con->flagsA & CMG_A_FILE_DRIVER) {
    // When the directory cannot be had, the qualifier stays empty and the error is cleared, so the
    // listing itself does not fail for it.
    if (bosgtcwd(cwd, 0) == 0)
      text = cwd;
    else
      JxErrorKeeper::clearLastError();
  } else {
    text = con->databaseName;
  }
  if (!text) return;
  size_t n = strlen(text);
  if (n >= CMG_CACHE_TEXT) {
    // A 40-character path moves on by 40 - 32 = 8 and keeps its last 32 characters; a database
    // name does not move and keeps its first 32, the same cut putText makes.
    text += (con->flagsA & CMG_A_FILE_DRIVER) ? n - (CMG_CACHE_TEXT - 1) : 0;
    n = CMG_CACHE_TEXT - 1;
  }
  memcpy(out, text, n);
  out[n] = 0;
}

// Deletes a cache file that failed; its name stays with the connection.
void dropCache(const char* path) {
  // Deletion is a best effort: a failure here only has its error cleared, so the caller's own
  // result stands.
  if (bosexist(path) && bosFileDelete(path)) JxErrorKeeper::clearLastError();
}

// Finds the table entry that row names in the table section and marks it deleted.
// A read error answers 1; an entry that cannot be read sets *damaged.
JxStatus markDeleted(int file, const CmgCacheHeader& h, const CmgTableRow& row, bool* found, bool* damaged) {
  *found = false;
  uint8_t buffer[CMG_CACHE_BUFFER];
  uint32_t pos = h.endQualifiers;
  CmgTableRow* cached = static_cast<CmgTableRow*>(ramAlloc(sizeof(CmgTableRow)));
  if (!cached) return 1;
  JxStatus st = 0;
  while (pos < h.endTables) {
    // Every round reads afresh at the entry's start. The buffer of 2048 bytes is larger than the
    // longest entry, so a whole entry fits in one read unless the section ends first.
    uint32_t want = h.endTables - pos < sizeof buffer ? h.endTables - pos : sizeof buffer;
    unsigned long got = 0;
    if (bosFileRead(file, pos, buffer, want, &got)) {
      st = 1;
      break;
    }
    // A short read counts as damage, like an entry that does not decode, because endTables
    // promised those bytes.
    uint32_t n = got == want ? cmgCacheDecodeTable(buffer, want, cached) : 0;
    if (!n) {
      *damaged = true;
      break;
    }
    if (cached->name[0] != CMG_CACHE_DELETED && strCompareCi(cached->name, row.name) == 0 &&
        strCompareCi(cached->owner, row.owner) == 0 && strCompareCi(cached->qualifier, row.qualifier) == 0) {
      // The name follows two terminated texts, hence the 2: with qualifier "db" and owner "me" it
      // starts at pos + 2 + 2 + 2 = pos + 6. Overwriting one byte in place keeps the entry's
      // length, so the entries after it and both end offsets stay valid.
      const uint32_t nameAt = pos + static_cast<uint32_t>(strlen(cached->qualifier) + strlen(cached->owner) + 2);
      const uint8_t mark = CMG_CACHE_DELETED;
      st = bosFileWrite(file, nameAt, &mark, 1);
      *found = true;
      break;
    }
    pos += n;
  }
  ramFree(cached);
  return st;
}

}  // namespace

uint16_t cmgTableKind(const char* type) {
  if (!type) return CMG_KIND_OTHER;
  if (strCompareCi(type, "TABLE") == 0) return CMG_KIND_TABLE;
  if (strCompareCi(type, "VIEW") == 0) return CMG_KIND_VIEW;
  if (strCompareCi(type, "SYSTEM TABLE") == 0 || strCompareCi(type, "SYSTEM") == 0) return CMG_KIND_SYSTEM;
  if (strCompareCi(type, "SYNONYM") == 0 || strCompareCi(type, "ALIAS") == 0) return CMG_KIND_SYNONYM;
  return CMG_KIND_OTHER;
}

void cmgCacheHeaderOf(const cmg_capabilities* con, uint16_t kinds, const char* ownerPattern,
                      CmgCacheHeader* out) {
  // Both end offsets stay 0 here; they depend on the file's contents, not on the connection.
  memset(out, 0, sizeof *out);
  uint8_t bytes[CMG_CACHE_TEXT];
  // Each text cut to its field as the file keeps it.
  const char* texts[] = {con->sourceName, con->userId, con->databaseName, nullptr, ownerPattern};
  char* fields[] = {out->source, out->user, out->database, out->qualifier, out->owner};
  for (int i = 0; i < 5; ++i) {
    // The qualifier has its own rule for long texts, so it bypasses putText.
    if (i == 3) {
      qualifierOf(con, out->qualifier);
      continue;
    }
    putText(bytes, texts[i]);
    memcpy(fields[i], bytes, CMG_CACHE_TEXT);
  }
  out->kinds = static_cast<uint16_t>(kinds & kTableKinds);
}

void cmgCacheEncodeHeader(const CmgCacheHeader& h, uint8_t out[CMG_CACHE_HEADER]) {
  const char* texts[] = {h.source, h.user, h.database, h.qualifier, h.owner};
  // Text i starts at i * 33, so the owner, the fifth, is at 132. Writing field by field keeps the
  // layout free of the struct's padding.
  for (int i = 0; i < 5; ++i) putText(out + i * CMG_CACHE_TEXT, texts[i]);
  putU16(out + CMG_CACHE_KINDS_AT, h.kinds);
  putU32(out + CMG_CACHE_END_QUALIFIERS_AT, h.endQualifiers);
  putU32(out + CMG_CACHE_END_TABLES_AT, h.endTables);
}

// Checks terminators only. The caller must test the two end offsets before using them, and must
// not use *out after false, when it may be partly filled.
bool cmgCacheDecodeHeader(const uint8_t in[CMG_CACHE_HEADER], CmgCacheHeader* out) {
  char* texts[] = {out->source, out->user, out->database, out->qualifier, out->owner};
  for (int i = 0; i < 5; ++i)
    if (!getText(in + i * CMG_CACHE_TEXT, texts[i])) return false;
  out->kinds = getU16(in + CMG_CACHE_KINDS_AT);
  out->endQualifiers = getU32(in + CMG_CACHE_END_QUALIFIERS_AT);
  out->endTables = getU32(in + CMG_CACHE_END_TABLES_AT);
  return true;
}

bool cmgCacheServes(const CmgCacheHeader& cached, const CmgCacheHeader& wanted) {
  if (strcmp(cached.source, wanted.source) || strcmp(cached.user, wanted.user) ||
      strcmp(cached.database, wanted.database) || strCompareCi(cached.qualifier, wanted.qualifier))
    return false;
  // A list read with every type covers every kind.
  if (cached.kinds & CMG_KIND_OTHER) return true;
  // Every wanted bit must be cached: a list of tables and views serves a request for views, but
  // not one for views and synonyms.
  return (cached.kinds & wanted.kinds) == wanted.kinds;
}

// Qualifier "", owner "me", name "t1" and empty remarks take 1 + 3 + 3 + 2 + 1 = 10 bytes. The
// texts must already fit their row fields, since out is not checked here.
uint32_t cmgCacheEncodeTable(const CmgTableRow& row, uint8_t* out) {
  uint32_t n = putField(out, row.qualifier);
  n += putField(out + n, row.owner);
  n += putField(out + n, row.name);
  putU16(out + n, row.kind);
  n += 2;
  return n + putField(out + n, row.remarks);
}

// getField never uses more than it was given, so n stays within avail and avail - n cannot wrap
// below zero.
uint32_t cmgCacheDecodeTable(const uint8_t* at, uint32_t avail, CmgTableRow* row) {
  uint32_t n = 0, k;
  if (!(k = getField(at, avail, row->qualifier, sizeof row->qualifier))) return 0;
  n += k;
  if (!(k = getField(at + n, avail - n, row->owner, sizeof row->owner))) return 0;
  n += k;
  if (!(k = getField(at + n, avail - n, row->name, sizeof row->name))) return 0;
  n += k;
  if (avail - n < 2) return 0;
  row->kind = getU16(at + n);
  n += 2;
  if (!(k = getField(at + n, avail - n, row->remarks, sizeof row->remarks))) return 0;
  row->isQualifier = false;
  return n + k;
}

uint32_t cmgCacheEncodeQualifier(const CmgTableRow& row, uint8_t* out) {
  uint32_t n = putField(out, row.qualifier);
  return n + putField(out + n, row.remarks);
}

uint32_t cmgCacheDecodeQualifier(const uint8_t* at, uint32_t avail, CmgTableRow* row) {
  uint32_t n = getField(at, avail, row->qualifier, sizeof row->qualifier), k;
  if (!n) return 0;
  if (!(k = getField(at + n, avail - n, row->remarks, sizeof row->remarks))) return 0;
  // Qualifier entries store neither owner, name nor kind; these are set here so that nothing
  // remains from a row used before.
  row->owner[0] = row->name[0] = 0;
  row->kind = CMG_KIND_QUALIFIER;
  row->isQualifier = true;
  return n + k;
}

// Keeps the cache file in step with a single table change: CMG_CACHE_ADD appends an entry, any
// other operation marks one deleted. Without caching or a cache file there is nothing to do and it
// answers 0.
JxStatus cmgModifyListBoxCache(cmg_capabilities* con, uint16_t operation, const char* qualifier, const char* owner,
                               const char* name, const char* remarks) {
  if (!con) return cmgMissing("connection", "cmgModifyListBoxCache");
  if (!name || !name[0]) return cmgMissing("table name", "cmgModifyListBoxCache");
  CmgCall call(con->owner);
  if (call.refused()) return 1;
  CmgLock lock(con->lock);
  if (con->tableCaching == CMG_CACHE_NONE || !con->cacheFile || !bosexist(con->cacheFile)) return 0;
  CmgTableRow* row = static_cast<CmgTableRow*>(ramAllocZ(sizeof(CmgTableRow)));
  if (!row) return 1;
  const char* parts[] = {qualifier, owner, name, remarks};
  char* fields[] = {row->qualifier, row->owner, row->name, row->remarks};
  const uint32_t sizes[] = {sizeof row->qualifier, sizeof row->owner, sizeof row->name, sizeof row->remarks};
  for (int i = 0; i < 4; ++i) {
    // Lengths are tested before the strcpy; a text equal to the field size is refused too, as its
    // terminator would not fit.
    if (parts[i] && strlen(parts[i]) >= sizes[i]) {
      JxError* e = sqlErrorById(SQLMSG_BUFFER_TOO_SMALL);
      if (e) *e << "cmgModifyListBoxCache" << static_cast<unsigned long>(strlen(parts[i]) + 1)
                << static_cast<unsigned long>(sizes[i]);
      ramFree(row);
      return 1;
    }
    strcpy(fields[i], parts[i] ? parts[i] : "");
  }
  row->kind = CMG_KIND_TABLE;
  char path[BOS_NAME_SIZE];
  if (cmgCopyOut("table cache file name", con->cacheFile, path, sizeof path)) {
    ramFree(row);
    return 1;
  }
  int file = 0;
  // A file that cannot be opened would miss this change, so it is dropped rather than left out of
  // date.
  if (bosFileOpen(path, BOS_READWRITE, &file)) {
    ramFree(row);
    dropCache(con->cacheFile);
    return 1;
  }
  JxStatus st = 0;
  uint8_t bytes[CMG_CACHE_HEADER];
  unsigned long got = 0;
  CmgCacheHeader cached, mine;
  // The file's size bounds the header's offsets below: 175 <= endQualifiers <= endTables <= size
  // must hold before any entry is touched.
  const uint32_t size = bosFileSeek(file, 0, SEEK_END);
  bool damaged = false;
  if (bosFileRead(file, 0, bytes, sizeof bytes, &got)) {
    st = 1;
  } else if (got != sizeof bytes || !cmgCacheDecodeHeader(bytes, &cached) || cached.endQualifiers < CMG_CACHE_HEADER ||
             cached.endTables < cached.endQualifiers || cached.endTables > size) {
    // Not a list this layer can read: the next listing makes it again.
    damaged = true;
  } else {
    // Built with the file's own kinds and owner, so the test turns on source, user, database and
    // qualifier. A file for another of these is left untouched.
    cmgCacheHeaderOf(con, cached.kinds, cached.owner, &mine);
    if (cmgCacheServes(cached, mine)) {
      if (operation == CMG_CACHE_ADD) {
        uint8_t entry[CMG_CACHE_MAX_ENTRY];
        uint32_t n = cmgCacheEncodeTable(*row, entry);
        cached.endTables += n;
        cmgCacheEncodeHeader(cached, bytes);
        // The entry goes in at the old end before the header that counts it: with endTables 400
        // and a 10-byte entry, bytes 400 to 409 are written, then a header saying 410. Until then
        // the old header still describes a complete list.
        st = bosFileWrite(file, cached.endTables - n, entry, n) || bosFileWrite(file, 0, bytes, sizeof bytes);
      } else {
        bool found = false;
        st = markDeleted(file, cached, *row, &found, &damaged);
      }
    }
  }
  // Closed before dropCache may delete it.
  bosFileClose(file);
  ramFree(row);
  if (st || damaged) {
    dropCache(con->cacheFile);
    // A damaged file alone leaves st at 0, so the caller sees success once the file has been given
    // up.
    return st;
  }
  return 0;
}
