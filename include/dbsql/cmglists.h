// Catalogue lists of the environment and of a connection, one entry per call: the logon
// names of the "SQLCONNECT" settings, the driver manager's data sources, the open
// connections, a driver's scalar functions, and the picker's combined list of drives,
// tables, views, procedures, query files, data files and directories with its table-list
// cache file.
#pragma once

#include "dbsql/sqlengine.h"

// Room of the picker's output buffers (terminator included); the caller's buffers must
// hold at least this much.
enum CmgPickerSizes : uint16_t {
  CMG_LB_QUALIFIER_SIZE = 129,
  CMG_LB_OWNER_SIZE = 129,
  CMG_LB_NAME_SIZE = 129,
  CMG_LB_REMARKS_SIZE = 256
};

// The longest patterns (terminator included) that a picker listing keeps.
enum CmgPickerPatternSizes : uint16_t {
  CMG_LB_QUALIFIER_PATTERN = 80,
  CMG_LB_OWNER_PATTERN = 256,
  CMG_LB_NAME_PATTERN = 80
};

// The kind word of the picker, in and out. On output CMG_KIND_TABLE also marks a
// directory, a query file or a data file.
enum CmgPickerKind : uint16_t {
  CMG_KIND_TABLE = 1,
  CMG_KIND_VIEW = 2,
  CMG_KIND_PROCEDURE = 4,
  CMG_KIND_SYSTEM = 8,
  CMG_KIND_SYNONYM = 16,
  CMG_KIND_QUALIFIER = 128,  // drives and qualifiers
  CMG_KIND_OTHER = 0x8000    // every table type; a type none of the named ones
};

// Which logon names cmgNames lists.
enum CmgNameKinds : uint16_t { CMG_NAMES_FILE_BASED = 1, CMG_NAMES_OTHERS = 2 };

// Which connections cmgConnections lists.
enum CmgConnectionSelection : uint16_t {
  CMG_SELECT_FILE_BASED = 1,
  CMG_SELECT_CONNECTED = 2,  // not file-based, connected, held by the calling task
  CMG_SELECT_PROFILED = 4    // leave out connections whose source entry was unprofiled
};

// Operations of cmgModifyListBoxCache.
enum CmgCacheOperation : uint16_t { CMG_CACHE_ADD = 0, CMG_CACHE_REMOVE = 1 };

extern "C" {

// The next key name of the section "SQLCONNECT" of the system profile into name (size
// bytes); kinds chooses names with a file-based connection, the others, or (0 or both
// bits) all. An empty name at the end. JxStatus.
JXSQL04_API JxStatus cmgNames(cmgInfo* env, uint16_t kinds, char* name, uint32_t size);
// One SQLDataSources call on the environment handle with direction (SQL_FETCH_FIRST,
// SQL_FETCH_NEXT); the end adds 4530 and answers 1. JxStatus.
JXSQL04_API JxStatus cmgSources(cmgInfo* env, uint16_t direction, char* name, int16_t nameSize,
                                int16_t* nameLength, char* description, int16_t descriptionSize,
                                int16_t* descriptionLength);
// The next connection of the environment that selection chooses, in list order; null at
// the end (or on failure, with the error added).
JXSQL04_API cmg_capabilities* cmgConnections(cmgInfo* env, uint16_t selection);
// The next scalar function name of the driver ("NAME()"), the aggregates "AVG()" to
// "SUM()" last; also into *name when name is given. Null at the end or on failure (the
// error added). The text stays valid until the next call.
JXSQL04_API const char* cmgGetFunctions(cmg_capabilities* con, const char** name);

// One picker entry. *state starts null; the first call reads the patterns from
// qualifier, owner and name and the kinds from *kind. Each call writes one entry into
// the four buffers (of the CmgPickerSizes) and its kind; at the end every output is empty
// and *state null again. env may be null (the connection's); con may be null (files and
// drives only). With switchQualifier a qualifier pattern without "%" becomes the
// connection's current qualifier before its tables are listed. A failure frees the
// state. JxStatus.
JXSQL04_API JxStatus cmgListBoxNames(cmgInfo* env, void** state, cmg_capabilities* con,
                                     uint16_t switchQualifier, char* qualifier, char* owner, char* name,
                                     char* remarks, uint16_t* kind);
// One procedure of the connection (kind 4) as the picker lists it; *cursor starts null
// with the patterns in qualifier, owner and name, and is null again at the end (every
// output empty). A driver without procedures gives no entries. JxStatus.
JXSQL04_API JxStatus cmgLBProcNames(cmgInfo* env, void** cursor, cmg_capabilities* con, char* qualifier,
                                    char* owner, char* name, char* remarks, uint16_t* kind);
// Ends a picker listing early; a table list being cached is read to its end first so the
// cache is complete. *state becomes null. JxStatus.
JXSQL04_API JxStatus cmgCloseListBoxNames(cmgInfo* env, void** state, cmg_capabilities* con);
// Brings the connection's table-list cache up to date after a table was made (add) or
// dropped (remove). A cache that does not belong to the connection is left alone; one
// that cannot be read or written is deleted. JxStatus.
JXSQL04_API JxStatus cmgModifyListBoxCache(cmg_capabilities* con, uint16_t operation, const char* qualifier,
                                           const char* owner, const char* name, const char* remarks);

}  // extern "C"
