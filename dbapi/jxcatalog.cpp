// The catalogue functions: each makes a statement whose rows list what a data source
// holds, with a description of its columns (names from the string table, a value
// buffer each) in place of an engine query. The column, procedure-column and type
// listings are bound by the engine to those buffers here; the others begin at the
// first fetch.
#include "dbapi/jxcatalog.h"

#include "libcatalog.h"
#include "libframe.h"
#include "libhandle.h"
#include "libmessages.h"

#include "dbsql/bcvconvert.h"
#include "dbsql/cmgcolumns.h"
#include "dbsql/cmgenv.h"
#include "dbutil/jxmemory.h"

#include <string.h>

namespace {

// Message numbers of the column names.
enum CatalogueName : uint16_t {
  NAME_NONE = 0,  // a work column
  NAME_SOURCE = 22700,
  NAME_HDBC = 22701,
  NAME_TABLE = 22703,
  NAME_TYPE = 22704,
  NAME_COLUMN = 22705,
  NAME_DBTYPE = 22706,
  NAME_WIDTH = 22707,
  NAME_ATTR1 = 22708,
  NAME_ATTR2 = 22709,
  NAME_NULLABLE = 22710,
  NAME_REMARKS = 22711,
  NAME_TABLE_QUALIFIER = 22712,
  NAME_TABLE_OWNER = 22713,
  NAME_TYPE_NAME = 22715,
  NAME_LITERAL_PREFIX = 22717,
  NAME_LITERAL_SUFFIX = 22718,
  NAME_CREATE_PARAMS = 22719,
  NAME_CASE_SENSITIVE = 22720,
  NAME_SEARCHABLE = 22721,
  NAME_UNSIGNED = 22722,
  NAME_MONEY = 22723,
  NAME_AUTO_INCREMENT = 22724,
  NAME_LOCAL_TYPE_NAME = 22725,
  NAME_DATABASE = 22726,
  NAME_PROC_QUALIFIER = 22727,
  NAME_PROC_OWNER = 22728,
  NAME_PROC_NAME = 22729,
  NAME_COLUMN_TYPE = 22730,
  NAME_DATA_TYPE = 22731,
  NAME_EXTENSION = 22732
};

// A column of a listing: its name, its value type and (text) its width.
struct ColumnSpec {
  uint16_t name;
  uint16_t type;
  uint16_t textWidth;
};

const uint16_t kName = 128;  // qualifiers, owners, names
const uint16_t kRemarks = 256;

constexpr ColumnSpec textColumn(uint16_t name, uint16_t width) { return {name, BCV_CHAR, width}; }
constexpr ColumnSpec shortColumn(uint16_t name) { return {name, BCV_SHORT, 0}; }
constexpr ColumnSpec longColumn(uint16_t name) { return {name, BCV_LONG, 0}; }

const ColumnSpec kSources[] = {textColumn(NAME_SOURCE, 32), textColumn(NAME_EXTENSION, 32), shortColumn(NAME_HDBC),
                               textColumn(NAME_REMARKS, 257)};
const ColumnSpec kDatabases[] = {textColumn(NAME_DATABASE, kName), textColumn(NAME_REMARKS, kRemarks)};
const ColumnSpec kTables[] = {textColumn(NAME_TABLE_QUALIFIER, kName), textColumn(NAME_TABLE_OWNER, kName),
                              textColumn(NAME_TABLE, kName), shortColumn(NAME_TYPE), textColumn(NAME_REMARKS, kRemarks)};
const ColumnSpec kColumns[] = {textColumn(NAME_TABLE_QUALIFIER, kName), textColumn(NAME_TABLE_OWNER, kName),
                               textColumn(NAME_TABLE, kName), textColumn(NAME_COLUMN, kName), shortColumn(NAME_TYPE),
                               longColumn(NAME_WIDTH), shortColumn(NAME_DBTYPE), textColumn(NAME_TYPE_NAME, kName),
                               shortColumn(NAME_ATTR1), shortColumn(NAME_ATTR2), shortColumn(NAME_NULLABLE),
                               textColumn(NAME_REMARKS, kRemarks), longColumn(NAME_NONE), longColumn(NAME_NONE), shortColumn(NAME_NONE)};
const ColumnSpec kProcColumns[] = {textColumn(NAME_PROC_QUALIFIER, kName), textColumn(NAME_PROC_OWNER, kName),
                                   textColumn(NAME_PROC_NAME, kName), textColumn(NAME_COLUMN, kName), shortColumn(NAME_COLUMN_TYPE),
                                   shortColumn(NAME_DATA_TYPE), textColumn(NAME_TYPE_NAME, kName), longColumn(NAME_WIDTH),
                                   shortColumn(NAME_ATTR1), shortColumn(NAME_ATTR2), shortColumn(NAME_NULLABLE),
                                   textColumn(NAME_REMARKS, kRemarks), longColumn(NAME_NONE), longColumn(NAME_NONE), shortColumn(NAME_NONE)};
const ColumnSpec kTypeInfo[] = {textColumn(NAME_TYPE_NAME, kName), shortColumn(NAME_TYPE), shortColumn(NAME_DBTYPE), longColumn(NAME_WIDTH),
                                shortColumn(NAME_ATTR1), shortColumn(NAME_ATTR2), textColumn(NAME_LITERAL_PREFIX, kName),
                                textColumn(NAME_LITERAL_SUFFIX, kName), textColumn(NAME_CREATE_PARAMS, kName),
                                shortColumn(NAME_NULLABLE), shortColumn(NAME_CASE_SENSITIVE), shortColumn(NAME_SEARCHABLE),
                                shortColumn(NAME_UNSIGNED), shortColumn(NAME_MONEY), shortColumn(NAME_AUTO_INCREMENT),
                                textColumn(NAME_LOCAL_TYPE_NAME, kName)};

// The columns of the column listings that the program sees; the work columns follow.
const uint16_t kVisibleColumns = 12;

// Where each column of the engine's listings goes (0-based columns of the description),
// in the engine's order (see cmgcolumns.h). The precision and length of a column go to
// the work columns; the radix to the last one.
const uint16_t kColumnsMap[CMG_COLUMNS_COLUMNS] = {0, 1, 2, 3, 4, 7, 13, 12, 9, 14, 10, 11};
const uint16_t kProcColumnsMap[CMG_PROC_COLUMNS_COLUMNS] = {0, 1, 2, 3, 4, 5, 6, 13, 12, 9, 14, 10, 11};
const uint16_t kTypeInfoMap[CMG_TYPE_INFO_COLUMNS] = {0, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

template <size_t N>
uint16_t countOf(const ColumnSpec (&)[N]) {
  return static_cast<uint16_t>(N);
}

// A search pattern into a column's buffer, cut to the column's width; "*" becomes "%"
// when asked.
void storePattern(lib_catalog_column* c, const char* pattern, bool stars) {
  char* out = c->value;
  const uint32_t most = c->width - 1;
  uint32_t n = 0;
  for (; pattern && pattern[n] && n < most; ++n) out[n] = stars && pattern[n] == '*' ? '%' : pattern[n];
  out[n] = 0;
  c->valueLength = static_cast<int32_t>(n);
}

// The engine's listing bound to the value buffers through map.
template <size_t N>
void bindingsOf(lib_catalog* cat, const uint16_t (&map)[N], CmgCatalogueColumn (&out)[N]) {
  for (size_t i = 0; i < N; ++i) {
    lib_catalog_column* c = &cat->columns[map[i]];
    out[i].buffer = c->value;
    out[i].size = static_cast<SQLLEN>(c->width);
    out[i].length = &c->driverLength;
  }
}

// A new catalogue statement of kind on connection (null for the data sources), its
// columns as specs describe them, fill(description) adding the search values and
// binding the engine's listing (0 on success). The handle, or 0.
template <class Fill>
int16_t newCatalogue(lib_task* task, int16_t hdbc, cmg_capabilities* con, uint16_t kind, const ColumnSpec* specs,
                     uint16_t count, uint16_t visible, Fill fill) {
  int16_t handle = libAllocHandle(task, LIB_H_STATEMENT);
  if (!handle) return 0;
  lib_catalog* cat = libCatalogNew(kind, count);
  bool made = cat != nullptr;
  for (uint16_t i = 0; made && i < count; ++i)
    made = libCatalogColumnSetUp(&cat->columns[i], specs[i].name, specs[i].type,
                                 specs[i].type == BCV_CHAR ? specs[i].textWidth + 1u
                                 : specs[i].type == BCV_LONG ? 4u
                                                             : 2u) == 0;
  if (!made) JxErrorKeeper::addMemoryError();
  if (made) {
    cat->visibleCount = visible;
    made = fill(cat) == 0;
  }
  if (!made) {
    libCatalogFree(cat);
    libFreeHandle(task, handle);
    return 0;
  }
  LibTaskLock lock(task);
  lib_handle* r = task->handles[handle];
  r->flags |= LIB_H_CATALOG_BITS;
  r->parent = hdbc;
  r->engine = con;
  r->statement = cat;
  libSetUse(r, 0);
  return handle;
}

// A catalogue function: entry (creating the records), the call line, the connection validated (unless hdbc
// is 0 for the data sources), the statement made, the return line.
template <class TraceCall, class Make>
int16_t catalogueCall(const char* name, int16_t hdbc, bool onConnection, TraceCall traceCall, Make make) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  // May be a program's first call: the records are made here.
  if (libEnter(&task, &thread, 0) || !task || !thread) {
    libExit(task, thread);
    return 0;
  }
  traceCall(task);
  int16_t handle = 0;
  lib_handle* connection = nullptr;
  if (!onConnection) {
    handle = make(task, nullptr);
  } else if (libValidate(task, thread, hdbc, LIB_H_CONNECTION, &connection) == 0) {
    handle = make(task, connection->engine);
    libRelease(connection);
  }
  libTraceLine(task, "%s returns (%i)", name, static_cast<int>(handle));
  libExit(task, thread);
  return handle;
}

const char* orEmpty(const char* text) { return text ? text : ""; }

// jxColumns and jxProcedureColumns: the name the search value of column nameColumn,
// then the engine's listing bound.
template <class Bind>
int16_t columnListing(const char* name, const char* format, int16_t hdbc, const char* reference, uint16_t kind,
                      const ColumnSpec* specs, uint16_t nameColumn, Bind bind) {
  return catalogueCall(
      name, hdbc, true,
      [&](lib_task* task) { libTraceLine(task, format, static_cast<int>(hdbc), orEmpty(reference)); },
      [&](lib_task* task, cmg_capabilities* con) {
        return newCatalogue(task, hdbc, con, kind, specs, 15, kVisibleColumns, [&](lib_catalog* cat) -> JxStatus {
          storePattern(&cat->columns[nameColumn], reference, false);
          return bind(con, cat);
        });
      });
}

}  // namespace

int16_t jxSources(int16_t listing) {
  return catalogueCall(
      "jxSources", 0, false,
      [&](lib_task* task) { libTraceLine(task, "jxSources (%i)", static_cast<int>(listing)); },
      [&](lib_task* task, cmg_capabilities*) {
        return newCatalogue(task, 0, nullptr, LIB_CAT_SOURCES, kSources, countOf(kSources), countOf(kSources),
                            [&](lib_catalog* cat) -> JxStatus {
                              cat->argument = static_cast<uint16_t>(listing) | LIB_CAT_FIRST_FETCH;
                              return 0;
                            });
      });
}

int16_t jxDatabases(int16_t hdbc) {
  return catalogueCall(
      "jxDatabases", hdbc, true,
      [&](lib_task* task) { libTraceLine(task, "jxDatabases (%i)", static_cast<int>(hdbc)); },
      [&](lib_task* task, cmg_capabilities* con) {
        return newCatalogue(task, hdbc, con, LIB_CAT_DATABASES, kDatabases, countOf(kDatabases),
                            countOf(kDatabases), [](lib_catalog*) -> JxStatus { return 0; });
      });
}

int16_t jxTables(int16_t hdbc, const char* qualifier, const char* owner, const char* name, int16_t types) {
  return catalogueCall(
      "jxTables", hdbc, true,
      [&](lib_task* task) {
        libTraceLine(task, "jxTables (%i, \"%s\", \"%s\", \"%s\", %i)", static_cast<int>(hdbc), orEmpty(qualifier),
                     orEmpty(owner), orEmpty(name), static_cast<int>(types));
      },
      [&](lib_task* task, cmg_capabilities* con) {
        return newCatalogue(task, hdbc, con, LIB_CAT_TABLES, kTables, countOf(kTables), countOf(kTables),
                            [&](lib_catalog* cat) -> JxStatus {
                              cat->argument = static_cast<uint16_t>(types);
                              storePattern(&cat->columns[0], qualifier, true);
                              storePattern(&cat->columns[2], name, true);
                              lib_catalog_column* o = &cat->columns[1];
                              if (owner && owner[0]) {
                                storePattern(o, owner, true);
                              } else if (con->flagsA & CMG_A_NO_OWNERS) {
                                storePattern(o, "", false);
                              } else {
                                // The connection's user owns what is listed.
                                if (cmgGetInfo(con, CMG_INFO_OWNER, o->value, o->width)) return 1;
                                o->value[o->width - 1] = 0;
                                o->valueLength = static_cast<int32_t>(strlen(o->value));
                              }
                              return 0;
                            });
      });
}

int16_t jxColumns(int16_t hdbc, const char* table) {
  return columnListing("jxColumns", "jxColumns (%i, \"%s\")", hdbc, table, LIB_CAT_COLUMNS, kColumns, 2,
                       [&](cmg_capabilities* con, lib_catalog* cat) {
                         CmgCatalogueColumn bound[CMG_COLUMNS_COLUMNS];
                         bindingsOf(cat, kColumnsMap, bound);
                         return cmgColumnsBind(con, &cat->listing, 0, table, bound, CMG_COLUMNS_COLUMNS);
                       });
}

int16_t jxProcedureColumns(int16_t hdbc, const char* procedure) {
  return columnListing("jxProcedureColumns", "jxProcedureColumns (%i, \"%s\")", hdbc, procedure,
                       LIB_CAT_PROC_COLUMNS, kProcColumns, 2, [&](cmg_capabilities* con, lib_catalog* cat) {
                         CmgCatalogueColumn bound[CMG_PROC_COLUMNS_COLUMNS];
                         bindingsOf(cat, kProcColumnsMap, bound);
                         return cmgProcColBind(con, &cat->listing, procedure, bound, CMG_PROC_COLUMNS_COLUMNS);
                       });
}

int16_t jxTypeInfo(int16_t hdbc) {
  return catalogueCall(
      "jxTypeInfo", hdbc, true,
      [&](lib_task* task) { libTraceLine(task, "jxTypeInfo (%i)", static_cast<int>(hdbc)); },
      [&](lib_task* task, cmg_capabilities* con) {
        return newCatalogue(task, hdbc, con, LIB_CAT_TYPE_INFO, kTypeInfo, countOf(kTypeInfo), countOf(kTypeInfo),
                            [&](lib_catalog* cat) -> JxStatus {
                              CmgCatalogueColumn bound[CMG_TYPE_INFO_COLUMNS];
                              bindingsOf(cat, kTypeInfoMap, bound);
                              return cmgTypeInfoBind(con, &cat->listing, bound, CMG_TYPE_INFO_COLUMNS);
                            });
      });
}
