// The description of a catalogue result set (kept by its statement's handle record in
// place of an engine query) and the workers that make and read its rows: the fetch, the
// value read, the bind, the filling of bound columns and the end.
#pragma once

#include "libstatement.h"

#include "dbsql/sqlengine.h"

// Listings of a catalogue result set.
enum LibCatalogKind : uint16_t {
  LIB_CAT_SOURCES = 1,
  LIB_CAT_TABLES = 2,
  LIB_CAT_COLUMNS = 3,
  LIB_CAT_DATABASES = 4,
  LIB_CAT_TYPE_INFO = 5,
  LIB_CAT_PROC_COLUMNS = 6
};

// The data-source argument's mark that the first fetch is still to come.
const uint16_t LIB_CAT_FIRST_FETCH = 0x8000;

// One column: its name from the string table, its value buffer and the caller's request
// (a bound variable, or the destination of the current value call).
struct lib_catalog_column {
  uint16_t type;        // BcvType: BCV_CHAR, BCV_LONG or BCV_SHORT
  uint32_t width;       // bytes of value: a text's width + 1, 4 or 2
  char* name;           // owned
  char* value;          // owned, width bytes
  int32_t valueLength;  // -1 NULL
  SQLLEN driverLength;  // what the driver wrote for a bound engine listing
  lib_column_state request;
};

struct lib_catalog {
  uint16_t kind;  // LibCatalogKind
  uint16_t argument;
  uint16_t columnCount;   // with the work columns of the column listings
  uint16_t visibleCount;  // the columns the program sees
  uint16_t lastColumn;    // last column read; the count of bound columns while binding
  int32_t lastLength;     // of the last value read: -2 NULL or none, -1 cut, else bytes
  uint32_t readOffset;    // within the last column read
  SQLHSTMT listing;       // the engine's bound column, procedure-column or type listing
  void* names;            // the engine's table or database listing, from the first fetch
  uint16_t ended;         // the rows have ended: every later fetch gives -5
  lib_catalog_column* columns;
};

inline lib_catalog* libCatalogOf(const lib_handle* r) { return static_cast<lib_catalog*>(r->statement); }

// A new description of kind with count columns (all of them visible) and no values; null
// when memory is short.
lib_catalog* libCatalogNew(uint16_t kind, uint16_t count);
// Sets up column (0-based) with the name of message and a value buffer: 1 when memory
// is short.
JxStatus libCatalogColumnSetUp(lib_catalog_column* column, uint16_t message, uint16_t type, uint32_t width);
// Frees the description and everything it owns (the engine's listings are closed first
// by libCatalogEnd).
void libCatalogFree(lib_catalog* catalog);

// The search of a data source whose tables are files: its qualifier "X:\dir" becomes
// qualifier "X" and owner "\dir"; one without a drive becomes the owner entirely.
void libCatalogSplitQualifier(lib_catalog_column* qualifier, lib_catalog_column* owner);

// The catalogue fetch worker (LibCatalogFetch).
void libCatalogFetchRow(lib_task* task, lib_handle* r, LibFetchDirection direction, int32_t row);
// The catalogue end worker (LibCatalogEnd): the engine's listing closed, the description
// freed. 0: the handle may go.
JxStatus libCatalogEnd(lib_task* task, lib_handle* r);
// The catalogue value read, after the value worker's checks for no current row and bound
// columns. The destination (the thread's result buffer when none is given, room bytes
// otherwise), or null when no value is given.
void* libCatalogValue(lib_thread* thread, lib_handle* r, uint16_t column, void* destination, uint32_t room,
                      uint16_t type, int32_t word, const char* mask, int32_t maxLength);
// The catalogue bind, after the check that binding is open (type 0: the column's own).
// 0 on success.
JxStatus libCatalogBind(lib_handle* r, uint16_t column, uint16_t type, void* address, int32_t* length,
                        const char* mask, int32_t word);
