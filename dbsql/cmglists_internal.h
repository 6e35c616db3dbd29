// Inside the catalogue lists: the environment's listing cursor, the picker's state and the
// table list that the picker reads from the driver or from its cache file.
#pragma once

#include "dbsql/cmglists.h"
#include "cmgcatalogue_internal.h"
#include "sqllockrank_internal.h"

// The kind of listing that holds the environment's cursor.
enum CmgListingKind : uint16_t { CMG_LISTING_NAMES = 1, CMG_LISTING_CONNECTIONS = 2, CMG_LISTING_FUNCTIONS = 3 };

// One row of the table list as the driver or the cache gives it, before the picker's
// patterns and name rules.
struct CmgTableRow {
  char qualifier[CMG_LB_QUALIFIER_SIZE];
  char owner[CMG_LB_OWNER_SIZE];
  char name[CMG_LB_NAME_SIZE];
  char remarks[CMG_LB_REMARKS_SIZE];
  uint16_t kind;
  bool isQualifier;  // a row of the qualifier list
};

struct CmgTableList;

// The table list of a connection for the kinds asked for (the picker's table phase):
// served from a matching cache file, or read from the driver and written to the cache
// while it is read. Null on failure (the error added).
CmgTableList* cmgTablesOpen(cmg_capabilities* con, uint16_t kinds, const char* ownerPattern);
// The next row into *row; *end at the end (the statement dropped, the cache completed and
// closed). JxStatus; a failure leaves the list to be closed.
JxStatus cmgTablesNext(CmgTableList* list, CmgTableRow* row, bool* end);
// Frees the list; with complete and a cache being written, the rest is read first.
JxStatus cmgTablesClose(CmgTableList* list, bool complete);

// Runs call under the statement lock (and the connection lock before it when
// connectionLock) and answers its code with the driver's messages still waiting.
template <class F>
SQLRETURN cmgListsLockedCall(cmg_capabilities* con, bool connectionLock, F call) {
  if (connectionLock) sqlRankLock(con->lock);
  SQLRETURN rc;
  {
    CmgLock statements(con->statementLock);
    rc = call();
  }
  if (connectionLock) sqlRankUnlock(con->lock);
  return rc;
}

// The result of a catalogue call on h: 0 success; a driver that does not support the
// call (IM001, S1C00) sets *unsupported and answers 0 with no message; else 1 with the
// driver's messages added.
JxStatus cmgListsCallResult(cmg_capabilities* con, SQLHSTMT h, SQLRETURN rc, bool* unsupported);

// The kind of a table type text (0x8000 for one of no named kind).
uint16_t cmgTableKind(const char* type);

// The cache file's header and its entries.
enum CmgCacheLayout : uint32_t {
  CMG_CACHE_TEXT = 33,                                  // each of the five header texts
  CMG_CACHE_KINDS_AT = 5 * CMG_CACHE_TEXT,              // u16
  CMG_CACHE_END_QUALIFIERS_AT = CMG_CACHE_KINDS_AT + 2,  // u32
  CMG_CACHE_END_TABLES_AT = CMG_CACHE_END_QUALIFIERS_AT + 4,
  CMG_CACHE_HEADER = CMG_CACHE_END_TABLES_AT + 4,  // 175 bytes
  CMG_CACHE_BUFFER = 2048,
  CMG_CACHE_FLUSH_AT = 1406,   // written when this much is waiting
  CMG_CACHE_REFILL_AT = 642,   // read again when no more than this is unread
  CMG_CACHE_DELETED = 1        // first byte of a deleted entry's name
};

// The header fields of a cache file.
struct CmgCacheHeader {
  char source[CMG_CACHE_TEXT];
  char user[CMG_CACHE_TEXT];
  char database[CMG_CACHE_TEXT];
  char qualifier[CMG_CACHE_TEXT];
  char owner[CMG_CACHE_TEXT];
  uint16_t kinds;
  uint32_t endQualifiers;
  uint32_t endTables;
};

// The header of the connection as it is now, for the qualifier the list is read for.
void cmgCacheHeaderOf(const cmg_capabilities* con, uint16_t kinds, const char* ownerPattern,
                      CmgCacheHeader* out);
// Bytes to header and back; decoding fails (false) on a text without its terminator.
void cmgCacheEncodeHeader(const CmgCacheHeader& h, uint8_t out[CMG_CACHE_HEADER]);
bool cmgCacheDecodeHeader(const uint8_t in[CMG_CACHE_HEADER], CmgCacheHeader* out);
// Whether a cached list may serve a listing of the connection with these kinds.
bool cmgCacheServes(const CmgCacheHeader& cached, const CmgCacheHeader& wanted);
// A table entry's bytes: qualifier, owner and name zero-terminated, the kind (u16 little
// endian), remarks zero-terminated. Answers the length; out holds 645 bytes at least.
uint32_t cmgCacheEncodeTable(const CmgTableRow& row, uint8_t* out);
// Reads one table entry from at (avail bytes); the length used, 0 when the entry runs
// past avail or a text is longer than its field.
uint32_t cmgCacheDecodeTable(const uint8_t* at, uint32_t avail, CmgTableRow* row);
// A qualifier entry: qualifier and remarks zero-terminated.
uint32_t cmgCacheEncodeQualifier(const CmgTableRow& row, uint8_t* out);
uint32_t cmgCacheDecodeQualifier(const uint8_t* at, uint32_t avail, CmgTableRow* row);
// The longest entry in bytes.
const uint32_t CMG_CACHE_MAX_ENTRY = CMG_LB_QUALIFIER_SIZE + CMG_LB_OWNER_SIZE + CMG_LB_NAME_SIZE + 2 +
                                     CMG_LB_REMARKS_SIZE;
