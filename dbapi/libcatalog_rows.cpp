// The rows of a catalogue result set: one row per fetch from the engine's listing into
// the description's value buffers (data sources, tables, databases, and the column,
// procedure-column and type listings reworked to the library's type codes), the values
// read from them in column order, and the caller's variables bound to them.
#include "libcatalog.h"

#include "libframe.h"
#include "libmessages.h"
#include "libtransfer.h"

#include "dbapi/jxvalues.h"

#include "dbsql/bcvconvert.h"
#include "dbsql/cmgcolumns.h"
#include "dbsql/cmgenv.h"
#include "dbsql/cmglists.h"
#include "dbsql/sqlmessages.h"
#include "dbsql/sqltypemap.h"
#include "dbutil/jxmemory.h"

#include <string.h>

namespace {

// The longest "Extension" key of "ODBC.INI" that is read, and the longest extension.
const uint32_t kIniExtension = 78;
const uint32_t kExtension = 31;
// The table type bit that keeps rows without a table name, and the type word of a
// qualifier row.
const uint16_t kKeepUnnamed = 0x4000;
const uint16_t kQualifierRow = 128;

// A match starts at the parenthesis, so the pattern proper begins one character later.
const char kPatternStart[] = "(*.";

// The length comes from the terminator, so the buffer must already hold a terminated text. An
// empty text gets length 0 here and stays a value, not NULL.
void setText(lib_catalog_column* c) { c->valueLength = static_cast<int32_t>(strlen(c->value)); }
void setTextOrNull(lib_catalog_column* c) {
  setText(c);
  if (c->valueLength == 0) c->valueLength = -1;
}
// Number columns are set to NULL this way too. Only their first byte is cleared, so the length of
// -1 is what tells readers to ignore the buffer.
void setEmptyNull(lib_catalog_column* c) {
  c->value[0] = 0;
  c->valueLength = -1;
}
// Keeps the low 16 bits of v. The copy goes through memcpy because the value buffer is plain bytes
// with no promised alignment.
void setShort(lib_catalog_column* c, int32_t v) {
  int16_t s = static_cast<int16_t>(v);
  memcpy(c->value, &s, sizeof s);
  c->valueLength = sizeof s;
}
void setLong(lib_catalog_column* c, int32_t v) {
  memcpy(c->value, &v, sizeof v);
  c->valueLength = sizeof v;
}
// A NULL column reads as 0, so callers can't tell the two apart.
int32_t shortOf(const lib_catalog_column* c) {
  int16_t s = 0;
  if (c->valueLength >= 0) memcpy(&s, c->value, sizeof s);
  return s;
}
int32_t longOf(const lib_catalog_column* c) {
  int32_t v = 0;
  if (c->valueLength >= 0) memcpy(&v, c->value, sizeof v);
  return v;
}

// Failed engine calls set ended without this message. The fetch after them then gets it from
// makeRow.
void endOfRows(lib_catalog* cat) {
  cat->ended = 1;
  libErrorById(LIBMSG_EOF);
}

// "Extension": the pattern "*.ext" of the description's "(*.ext)", else of the data
// source's "Extension" key in "ODBC.INI"; NULL when neither has one.
void extensionOf(lib_catalog_column* ext, const char* source, const char* description) {
  char key[kIniExtension + 1];
  // For the description "Text Files (*.txt)" the match is at "(", star points to "*", close to
  // ")", and the 5 characters "*.txt" are kept.
  const char* at = strstr(description, kPatternStart);
  if (!at) {
    key[0] = 0;
    GetPrivateProfileStringA(source, "Extension", "", key, sizeof key, "ODBC.INI");
    // The key is searched for the same "(*." form as the description.
    if (key[0]) at = strstr(key, kPatternStart);
  }
  // NULL is set first, so that the early returns below leave a proper NULL column.
  setEmptyNull(ext);
  if (!at) return;
  const char* star = at + 1;
  const char* close = strchr(star, ')');
  if (!close) return;
  // At most 31 characters are kept, so the column's buffer must have room for 32 bytes with the
  // terminator.
  uint32_t n = static_cast<uint32_t>(close - star);
  if (n > kExtension) n = kExtension;
  memcpy(ext->value, star, n);
  ext->value[n] = 0;
  ext->valueLength = static_cast<int32_t>(n);
}

// The first connection handle of the task whose engine record is con; 0 for none.
int16_t connectionHandle(lib_task* task, const cmg_capabilities* con) {
  if (!con) return 0;
  LibTaskLock lock(task);
  // Slot 0 is passed over, which leaves 0 free to mean that no handle was found.
  for (uint16_t h = 1; h < task->slotCount; ++h) {
    const lib_handle* r = task->handles[h];
    // Statement records carry an engine pointer too (tableRow reads it from one), so matching the
    // engine alone could return a statement's handle.
    if (r && (r->flags & LIB_H_IN_USE) && (r->flags & LIB_H_CONNECTION) && !(r->flags & LIB_H_RESERVED) &&
        r->engine == con)
      return static_cast<int16_t>(h);
  }
  return 0;
}

// Makes one data-source row: name, extension, connection handle and remarks. The loop lets sources
// that the argument filters out be passed over within a single fetch.
bool sourceRow(lib_task* task, lib_catalog* cat) {
  lib_catalog_column* source = &cat->columns[0];
  lib_catalog_column* remarks = &cat->columns[3];
  uint16_t direction = SQL_FETCH_NEXT;
  // The mark shares the word with the argument, so it must be cleared before the comparison with 2
  // below: 0x8002 becomes 2.
  if (cat->argument & LIB_CAT_FIRST_FETCH) {
    cat->argument &= static_cast<uint16_t>(~LIB_CAT_FIRST_FETCH);
    direction = SQL_FETCH_FIRST;
  }
  for (;;) {
    int16_t nameLength = 0, descriptionLength = 0;
    // Emptied before each call, because an empty name after a successful call is taken as the end
    // of the list.
    source->value[0] = remarks->value[0] = 0;
    // The whole buffer: a name of as many characters as the column holds comes whole.
    if (cmgSources(task->env, direction, source->value, static_cast<int16_t>(source->width), &nameLength,
                   remarks->value, static_cast<int16_t>(remarks->width), &descriptionLength)) {
      cat->ended = 1;
      return false;
    }
    // Set before a row can be skipped; otherwise the loop would start the list again from its
    // first source.
    direction = SQL_FETCH_NEXT;
    if (!source->value[0]) {
      endOfRows(cat);
      return false;
    }
    // The texts as they stand in the buffers: a cut description is no longer than it.
    setText(source);
    setText(remarks);
    extensionOf(&cat->columns[1], source->value, remarks->value);
    const int16_t hdbc = connectionHandle(task, cmgConFromString(task->env, CMG_FIND_SOURCE_NAME, source->value));
    // Argument 2 keeps only the sources to which this task has a connection handle.
    if (cat->argument == 2 && hdbc == 0) continue;
    setShort(&cat->columns[2], hdbc);
    return true;
  }
}

// The qualifier, owner and name buffers serve twice: the first call takes the search from them,
// and each call leaves its row there.
bool tableRow(lib_task* task, lib_handle* r, lib_catalog* cat) {
  lib_catalog_column* qualifier = &cat->columns[0];
  lib_catalog_column* owner = &cat->columns[1];
  lib_catalog_column* name = &cat->columns[2];
  lib_catalog_column* remarks = &cat->columns[4];
  cmg_capabilities* con = r->engine;
  // Done only while no listing is open, when the buffer still holds the search. Later it holds a
  // row's qualifier, which must not be split.
  if (!cat->names && qualifier->value[0] && (con->flagsB & CMG_B_FILE_PATTERN))
    libCatalogSplitQualifier(qualifier, owner);
  for (;;) {
    // The word goes in as the wanted table types and comes back as the type of the row, so it is
    // made afresh on each turn. The keep-unnamed bit is meant for the test below and is not passed
    // on.
    uint16_t word = static_cast<uint16_t>(cat->argument & ~kKeepUnnamed);
    if (cmgListBoxNames(task->env, &cat->names, con, 0, qualifier->value, owner->value, name->value, remarks->value,
                        &word)) {
      cat->ended = 1;
      return false;
    }
    // Three empty names from a successful call mark the end of the listing.
    if (!qualifier->value[0] && !owner->value[0] && !name->value[0]) {
      endOfRows(cat);
      return false;
    }
    setTextOrNull(qualifier);
    setTextOrNull(owner);
    setTextOrNull(remarks);
    setText(name);
    setShort(&cat->columns[3], word);
    // A row without a table name is passed over unless the argument asks for such rows or the row
    // is a qualifier row.
    if (name->value[0] || (cat->argument & kKeepUnnamed) || word == kQualifierRow) return true;
  }
}

bool databaseRow(lib_task* task, lib_handle* r, lib_catalog* cat) {
  lib_catalog_column* database = &cat->columns[0];
  lib_catalog_column* remarks = &cat->columns[1];
  cmg_capabilities* con = r->engine;
  // Sources whose tables are files give no database rows: the first fetch already ends the result
  // set.
  if (con->filePattern || (con->flagsB & CMG_B_FILE_PATTERN)) {
    setEmptyNull(database);
    setEmptyNull(remarks);
    endOfRows(cat);
    return false;
  }
  // The listing call needs places for an owner and a name. They are not columns of this result set
  // and serve only the end test below.
  char owner[CMG_LB_OWNER_SIZE] = "";
  char name[CMG_LB_NAME_SIZE] = "";
  uint16_t word = kQualifierRow;
  if (cmgListBoxNames(task->env, &cat->names, con, 0, database->value, owner, name, remarks->value, &word)) {
    cat->ended = 1;
    return false;
  }
  if (!database->value[0] && !owner[0] && !name[0]) {
    endOfRows(cat);
    return false;
  }
  setText(database);
  setTextOrNull(remarks);
  return true;
}

// Where the rework of a column-listing row reads and writes (columns, 0-based; -1 none).
struct Rework {
  // The fields sqlType, n, p and s are read; t, dbType, width, attr1 and attr2 are written; the
  // last three are recoded in place. One column may be both source and target, such as 4 and 9 in
  // the column listing, so rework must read a source before it writes there.
  int8_t sqlType, t, dbType, n, p, s, width, attr1, attr2, nullable, columnType, searchable;
};
const Rework kColumnsRework = {4, 4, 6, 12, 13, 9, 5, 8, 9, 10, -1, -1};
// Length, precision and the resulting width share column 3, and there is no scale column, so
// rework takes the scale as 0.
const Rework kTypeInfoRework = {2, 1, 2, 3, 3, -1, 3, 4, 5, 9, -1, 11};
// Without a dbType column, the driver's own type code goes to lengthWord as k.
const Rework kProcColumnsRework = {5, 5, -1, 12, 13, 9, 7, 8, 9, 10, 4, -1};

// The length word of a value type t, and its attribute pair, from a length n, a
// precision p, a scale s and a date/time code k.
void lengthWord(uint16_t t, int32_t n, int32_t p, int32_t s, int32_t k, int32_t* L, int32_t* a1, int32_t* a2) {
  *L = 0;
  *a1 = *a2 = 0;
  // The attributes stay 0 for plain lengths, which rework then shows as NULL. Types not named here
  // keep a length word of 0 and pass on precision and scale.
  switch (t) {
    case BCV_CHAR:
    case BCV_VARCHAR:
    case BCV_LONG:
    case BCV_SHORT:
    case BCV_FLOAT:
    case BCV_DOUBLE:
      *L = n;
      return;
    // Precision sits in the low word and the scale's low byte above it: precision 10 and scale 2
    // give 10 + 2 * 65536 = 131082, with attributes 10 and 2.
    case BCV_DECIMAL:
      *L = p + (s & 0xFF) * 65536;
      *a1 = p;
      *a2 = s;
      return;
    // The attributes are the two halves of the word. Code 11 with precision 23 gives 22, so 0 and
    // 22; code 10 gives 11 and 18; other codes give 0 and 9.
    case BCV_DATETIME:
      *L = k == 11 ? p - 1 : k == 10 ? 11 * 65536 + 18 : 9;
      *a1 = *L >> 16;
      *a2 = *L & 0xFFFF;
      return;
    default:
      *a1 = p;
      *a2 = s;
  }
}

// Turns the driver's row into the library's form within the same buffers. It relies on the
// valueLength that listingRow has set, since NULL columns must read as 0.
void rework(const lib_handle* r, lib_catalog* cat, const Rework& w) {
  lib_catalog_column* c = cat->columns;
  const int16_t sqlType = static_cast<int16_t>(shortOf(&c[w.sqlType]));
  const uint16_t t = sqlODBCtoSQLdatatype(sqlType);
  int32_t k = sqlType;
  if (w.dbType >= 0) {
    const cmg_capabilities* con = r->engine;
    // The text passed comes from column 0 in the type listing and column 7 in the column listing.
    // The answer replaces the driver's code as k, so it also decides which date/time form
    // lengthWord picks.
    k = sqlDBColType(con->owner, sqlType, con->databaseKind, t, c[cat->kind == LIB_CAT_TYPE_INFO ? 0 : 7].value);
    setShort(&c[w.dbType], k);
  }
  // These three must be read before the writes below, which reuse some of the same columns.
  const int32_t n = longOf(&c[w.n]);
  const int32_t p = longOf(&c[w.p]);
  const int32_t s = w.s >= 0 ? shortOf(&c[w.s]) : 0;
  int32_t L = 0, a1 = 0, a2 = 0;
  lengthWord(t, n, p, s, k, &L, &a1, &a2);
  setShort(&c[w.t], t);
  setLong(&c[w.width], bcvmaxlen(t, L, 1));
  // Both attributes at 0 mean that the type has none.
  if (a1 == 0 && a2 == 0) {
    setEmptyNull(&c[w.attr1]);
    setEmptyNull(&c[w.attr2]);
  } else {
    // The type listing shows a second attribute of 0 as NULL: a decimal of precision 10 and scale
    // 0 gives 10 and NULL there, but 10 and 0 in the column listing.
    setShort(&c[w.attr1], a1);
    if (cat->kind == LIB_CAT_TYPE_INFO && a2 == 0)
      setEmptyNull(&c[w.attr2]);
    else
      setShort(&c[w.attr2], a2);
  }
  const int32_t nullable = shortOf(&c[w.nullable]);
  // 0 and 1 pass unchanged, and other codes become 100. A NULL has been read as 0 and so becomes
  // 0.
  setShort(&c[w.nullable], nullable == 0 || nullable == 1 ? nullable : 100);
  if (w.columnType >= 0) {
    const int32_t v = shortOf(&c[w.columnType]);
    // Codes 1, 2 and 3 move up by one; anything else, NULL included, becomes 1.
    setShort(&c[w.columnType], v == 1 ? 2 : v == 2 ? 3 : v == 3 ? 4 : 1);
  }
  // Writing the value back turns a NULL into 0 with a length of 2.
  if (w.searchable >= 0) setShort(&c[w.searchable], shortOf(&c[w.searchable]));
}

bool listingRow(lib_handle* r, lib_catalog* cat) {
  const short answer = cmgColumnsFetch(r->engine, cat->listing);
  // A row with the driver's warnings is a row all the same.
  if (answer != SQL_SUCCESS && answer != SQL_SUCCESS_WITH_INFO) {
    // No more rows and a failed fetch are treated alike: the listing is not fetched from again.
    cat->ended = 1;
    return false;
  }
  // Goes over the work columns as well as the visible ones, because rework reads them. Texts are
  // measured within their buffer, and numbers take their fixed width.
  for (uint16_t i = 0; i < cat->columnCount; ++i) {
    lib_catalog_column* c = &cat->columns[i];
    if (c->driverLength == SQL_NULL_DATA)
      c->valueLength = -1;
    else if (c->type == BCV_CHAR)
      c->valueLength = static_cast<int32_t>(strnlen(c->value, c->width - 1));
    else
      c->valueLength = static_cast<int32_t>(c->width);
  }
  rework(r, cat, cat->kind == LIB_CAT_COLUMNS     ? kColumnsRework
                 : cat->kind == LIB_CAT_TYPE_INFO ? kTypeInfoRework
                                                  : kProcColumnsRework);
  return true;
}

bool makeRow(lib_task* task, lib_handle* r, lib_catalog* cat) {
  // Once the rows have ended the engine is not called again.
  if (cat->ended) {
    libErrorById(LIBMSG_EOF);
    return false;
  }
  switch (cat->kind) {
    case LIB_CAT_SOURCES:
      return sourceRow(task, cat);
    case LIB_CAT_TABLES:
      return tableRow(task, r, cat);
    case LIB_CAT_DATABASES:
      return databaseRow(task, r, cat);
    // The column, procedure-column and type listings share one worker and differ only in their
    // Rework table.
    default:
      return listingRow(r, cat);
  }
}

// A varchar request counts as char, so that a text column is copied directly and not converted.
uint16_t requestedType(const lib_catalog_column* col, const lib_column_state* c) {
  uint16_t r = c->requestedType ? static_cast<uint16_t>(c->requestedType) : col->type;
  return r == BCV_VARCHAR ? static_cast<uint16_t>(BCV_CHAR) : r;
}

// Date/time values are included because they are handed over as terminated text.
bool terminated(uint16_t type) { return type == BCV_CHAR || type == BCV_VARCHAR || type == BCV_DATETIME; }

// The value copy: n bytes of the column's value into the request's destination, in the
// column's own form when the request asks for it (a text cut to the maximum length, the
// terminator not counted in it), else converted. *length gets the length given (-1 cut).
void* copyValue(const lib_catalog_column* col, const char* bytes, int32_t n, lib_column_state* c, const char* mask,
                int32_t* length) {
  const uint16_t t = col->type;
  const uint16_t r = requestedType(col, c);
  char* out = static_cast<char*>(c->destination);
  // The mask plays no part when no conversion is needed.
  if (r == t) {
    int32_t copied = n;
    *length = n;
    // With 10 bytes left and a maximum of 4, 4 bytes and a terminator are written and the length
    // is -1. The destination must therefore hold maxLength + 1 bytes.
    if (t == BCV_CHAR && n > c->maxLength) {
      copied = c->maxLength;
      *length = -1;
      libWarningById(LIBMSG_TRUNCATED);
    }
    if (copied > 0) memcpy(out, bytes, static_cast<size_t>(copied));
    if (t == BCV_CHAR) out[copied] = 0;
    return out;
  }
  const int32_t word = t == BCV_CHAR ? n : static_cast<int32_t>(col->width);
  // A requested length counts only together with a requested type; otherwise the source's own
  // length word is used.
  const int32_t R = c->requestedType && c->requestedLength ? c->requestedLength : word;
  if (libConvertValue(c, bytes, static_cast<uint32_t>(n), t, word, r, R, mask, length)) return nullptr;
  return out;
}

// Fills the bound variables in column order and stops at the first failed conversion. Variables
// before it already hold the new row, though the fetch then reports no row.
bool fillBound(lib_task* task, lib_catalog* cat) {
  const bool tracing = libTracingValues(task);
  for (uint16_t column = 1; column <= cat->visibleCount; ++column) {
    lib_catalog_column* col = &cat->columns[column - 1];
    lib_column_state* c = &col->request;
    if (!c->destination) continue;
    // For NULL only the length is written; the variable keeps its former contents.
    if (col->valueLength < 0) {
      if (c->lengthPointer) *c->lengthPointer = -2;
      if (tracing) libTraceFormat(task, "Bound Value (%i, (NULL))", static_cast<int>(column));
      continue;
    }
    int32_t length = -2;
    const bool given = copyValue(col, col->value, col->valueLength, c, c->maskText, &length) != nullptr;
    if (c->lengthPointer) *c->lengthPointer = given ? length : -2;
    if (!given) return false;
    if (!tracing) continue;
    const uint16_t type = requestedType(col, c);
    if (terminated(type)) {
      libTraceFormat(task, "Bound Value (%i, \"%s\")", static_cast<int>(column), static_cast<const char*>(c->destination));
    } else {
      char text[81];
      const int32_t word = c->requestedLength ? c->requestedLength : static_cast<int32_t>(col->width);
      libValueTraceText(c, c->destination, length, type, word, text);
      libTraceFormat(task, "Bound Value (%i, \"%s\")", static_cast<int>(column), text);
    }
  }
  return true;
}

}  // namespace

// "C:\data" leaves "C" in the qualifier and puts "\data" in the owner. "\data" alone goes to the
// owner whole and empties the qualifier.
void libCatalogSplitQualifier(lib_catalog_column* qualifier, lib_catalog_column* owner) {
  char* colon = strchr(qualifier->value, ':');
  const char* rest = colon ? colon + 1 : qualifier->value;
  const uint32_t room = owner->width - 1;
  uint32_t n = static_cast<uint32_t>(strlen(rest));
  if (n > room) n = room;
  // The copy comes before the qualifier is cut, since without a drive the cut would empty the very
  // text being copied.
  memmove(owner->value, rest, n);
  owner->value[n] = 0;
  if (colon)
    *colon = 0;
  else
    qualifier->value[0] = 0;
}

void libCatalogFetchRow(lib_task* task, lib_handle* r, LibFetchDirection direction, int32_t) {
  lib_catalog* cat = libCatalogOf(r);
  if (direction != LIB_FETCH_NEXT) {
    libErrorById(LIBMSG_CATALOG_REFUSED);
    r->flags |= LIB_S_NO_ROW;
    return;
  }
  // While binding is open, lastColumn counts the bound columns: with 3 of 5 bound the fetch is
  // refused. Binding stays open, so the program can bind the rest and fetch again.
  if ((r->flags & LIB_S_BINDING_OPEN) && (r->flags & LIB_S_BOUND) && cat->lastColumn < cat->visibleCount) {
    libErrorById(LIBMSG_NOT_ALL_BOUND);
    r->flags |= LIB_S_NO_ROW;
    return;
  }
  r->flags &= static_cast<uint16_t>(~LIB_S_NO_ROW);
  bool made = makeRow(task, r, cat);
  if (made) {
    cat->readOffset = 0;
    // Unbound reading starts again at column 1 with each row. With bound columns lastColumn keeps
    // its count.
    if (!(r->flags & LIB_S_BOUND))
      cat->lastColumn = 0;
    else
      made = fillBound(task, cat);
  }
  if (!made) r->flags |= LIB_S_NO_ROW;
  // Reached even when no row was made, so the first fetch that isn't refused closes binding.
  r->flags &= static_cast<uint16_t>(~LIB_S_BINDING_OPEN);
}

void* libCatalogValue(lib_thread* thread, lib_handle* r, uint16_t column, void* destination, uint32_t room,
                      uint16_t type, int32_t word, const char* mask, int32_t maxLength) {
  lib_catalog* cat = libCatalogOf(r);
  lib_catalog_column* col = &cat->columns[column - 1];
  // Columns may be skipped but not gone back to. Asking for the same column again goes on from
  // readOffset.
  if (column > cat->lastColumn) {
    cat->lastColumn = column;
    cat->readOffset = 0;
  } else if (column < cat->lastColumn) {
    libErrorById(LIBMSG_COLUMN_ORDER);
    return nullptr;
  }
  int32_t m = maxLength;
  if (m < 0) {
    if (JxError* e = sqlErrorById(SQLMSG_INVALID_VALUE)) *e << "maximum length" << static_cast<long>(m);
    return nullptr;
  }
  // Only text columns may be given a maximum of their own; for them 0 stands for the whole width.
  if (m == 0) {
    // A text's whole width; an integer as text takes what the value functions allow.
    m = col->type == BCV_CHAR ? static_cast<int32_t>(col->width) : JX_VALUE_DEFAULT_LENGTH;
  } else if (col->type != BCV_CHAR) {
    libErrorById(LIBMSG_MAX_LENGTH_NOT_TEXT);
    return nullptr;
  }
  if (!destination) {
    // The result buffer must fit the larger of the maximum length and the requested type's own
    // size, each with a byte for a terminator.
    uint32_t size = static_cast<uint32_t>(m) + 1;
    const int32_t typed = bcvmaxlen(type, word ? word : static_cast<int32_t>(col->width), 1);
    if (typed > 0 && static_cast<uint32_t>(typed) + 1 > size) size = static_cast<uint32_t>(typed) + 1;
    if (libReserveResult(thread, size)) {
      JxErrorKeeper::addMemoryError();
      return nullptr;
    }
    destination = thread->result;
  } else {
    // A text needs room for at least one character besides its terminator, so a room of 1 is
    // refused for char. A room of 11 limits the text to 10.
    const uint32_t terminator = type == BCV_CHAR ? 1 : 0;
    if (room <= terminator) {
      if (JxError* e = sqlErrorById(SQLMSG_MISSING_ARGUMENT)) *e << "buffer room" << "a column value";
      return nullptr;
    }
    if (room - terminator < static_cast<uint32_t>(m)) m = static_cast<int32_t>(room - terminator);
  }
  // Tested only after the destination is settled, because a caller's text buffer has to be emptied
  // for NULL as well.
  if (col->valueLength < 0) {
    cat->lastLength = -2;
    libWarningById(LIBMSG_NULL_VALUE);
    // No value; a caller's text buffer is not left holding an older one.
    if (type == BCV_CHAR) static_cast<char*>(destination)[0] = 0;
    return nullptr;
  }
  lib_column_state* c = &col->request;
  c->requestedType = static_cast<int16_t>(type);
  c->requestedLength = word;
  c->destination = destination;
  c->maxLength = m;
  c->lengthPointer = nullptr;
  // A 10-byte text read with a maximum of 4 comes as 4, 4 and 2 bytes, with lengths -1, -1 and 2.
  // The offset moves only after a cut, so a fourth read gives the last 2 bytes again.
  const uint32_t offset = cat->readOffset < static_cast<uint32_t>(col->valueLength) ? cat->readOffset
                                                                                     : static_cast<uint32_t>(col->valueLength);
  int32_t length = -2;
  void* given = copyValue(col, col->value + offset, col->valueLength - static_cast<int32_t>(offset), c, mask, &length);
  // A destination left in the request would make fillBound take the column for a bound one.
  c->destination = nullptr;
  cat->lastLength = given ? length : -2;
  // A cut text: the next read of the column goes on after what this one gave.
  if (given && length == -1) cat->readOffset += static_cast<uint32_t>(m);
  return given;
}

JxStatus libCatalogBind(lib_handle* r, uint16_t column, uint16_t type, void* address, int32_t* length,
                        const char* mask, int32_t word) {
  lib_catalog* cat = libCatalogOf(r);
  // Columns are bound strictly in order from 1, which is what lets lastColumn serve as the count
  // that the first fetch checks.
  if (column != cat->lastColumn + 1) {
    libErrorById(LIBMSG_COLUMN_ORDER);
    return 1;
  }
  // Copied before the column's request is touched, so that a failure here or in the room test
  // leaves the request as it was.
  char* maskCopy = nullptr;
  if (mask && mask[0] && !(maskCopy = ramAllocStr(mask))) {
    JxErrorKeeper::addMemoryError();
    return 1;
  }
  lib_catalog_column* col = &cat->columns[column - 1];
  lib_column_state* c = &col->request;
  const uint16_t requested = type ? type : col->type;
  // The variable must hold a value of its type (a text at least its terminator).
  const int32_t room = *length - (terminated(requested) ? 1 : 0);
  const int32_t needs = terminated(requested) || requested == BCV_BINARY ? 0 : bcvmaxlen(requested, word, 0);
  if (room < 0 || room < needs) {
    ramFree(maskCopy);
    if (JxError* e = sqlErrorById(SQLMSG_BUFFER_TOO_SMALL))
      *e << "bound column" << static_cast<unsigned long>(needs > 0 ? needs : 1) << static_cast<long>(*length);
    return 1;
  }
  ramFree(c->maskText);
  c->maskText = maskCopy;
  c->maskFromBind = 0;
  c->destination = address;
  c->lengthPointer = length;
  c->requestedType = static_cast<int16_t>(requested);
  c->requestedLength = type ? word : 0;
  // The terminator is already taken off: a 20-byte char variable gets a maximum of 19, and
  // copyValue adds the terminator as the twentieth byte.
  c->maxLength = room;
  cat->lastColumn = column;
  r->flags |= LIB_S_BOUND;
  return 0;
}
