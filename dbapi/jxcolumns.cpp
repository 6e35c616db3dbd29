// The description of a statement's result columns, as the engine made it when it
// described the query, and the library's version.
#include "dbapi/jxcolumns.h"

#include "libcatalog.h"
#include "libframe.h"
#include "libhandle.h"
#include "libmessages.h"
#include "libstatement.h"
#include "libtransfer.h"

#include "dbsql/bcvconvert.h"
#include "dbsql/sqlmessages.h"
#include "dbsql/sqltypemap.h"

#include <string.h>

namespace {

// The API's type code of a "timestamp" column on a connection of kind 5, which the type
// map gives as binary.
const int16_t kTimestampCode = 114;
// This is the largest value a signed 16-bit integer holds. jxColWidth cuts wider answers down to
// it when the environment's field one is 1.
const int32_t kWidestWidth = 32767;

// A column of a statement over an engine query, or null with 4133 for a catalogue
// result set (whose description the library does not keep per column).
sql_qry_fld* columnOf(lib_handle* r, uint16_t column) {
  if (r->flags & LIB_H_CATALOG) {
    libErrorById(LIBMSG_CATALOG_REFUSED);
    return nullptr;
  }
  // Column numbers start at 1 and the array at 0. Nothing is checked here, so a caller must have
  // had the number accepted by libValidateColumn first; column 0 would index element -1.
  return libQueryOf(r)->columns[column - 1];
}

// Text fields of a column record may be null, while strlen and the copying below need a real
// string, so null is turned into an empty text.
const char* orEmpty(const char* text) { return text ? text : ""; }

// A description function that answers a number: the call line, the statement and column
// validated, get(record, column record, &value) answering 0 on success, the return line.
// failure when the handle, the column or get is refused.
// A catalogue result set answers through catalogue(entry) when given, else with 4133.
typedef int32_t (*CatalogueNumber)(const lib_catalog_column* entry);
// The text counterpart of CatalogueNumber, taken by columnText. Leaving it out makes a catalogue
// result set fall through to columnOf, which refuses it with 4133.
typedef const char* (*CatalogueText)(const lib_catalog_column* entry);

int32_t entryType(const lib_catalog_column* entry) { return entry->type; }
int32_t entryWidth(const lib_catalog_column* entry) { return static_cast<int32_t>(entry->width); }
const char* entryName(const lib_catalog_column* entry) { return entry->name; }
// Passing this instead of no catalogue function makes the difference between an answer and an
// error: a catalogue column then gives an empty text and 4133 is not raised.
const char* noText(const lib_catalog_column*) { return ""; }

template <class Get>
int32_t columnNumber(const char* name, const char* returnFormat, int16_t hstmt, int16_t column, Get get,
                     CatalogueNumber catalogue = nullptr) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  // LIB_NO_TASK is passed here, where the version functions below pass 0 to have the records made.
  // Either record missing ends the call before anything is traced, and libExit still runs to pair
  // with libEnter.
  if (libEnter(&task, &thread, LIB_NO_TASK) || !task || !thread) {
    libExit(task, thread);
    return 0;
  }
  libTraceLine(task, "%s (%i, %i)", name, static_cast<int>(hstmt), static_cast<int>(column));
  int32_t value = 0;
  lib_handle* r = nullptr;
  // The record r is held from a successful validation until libReleaseStatement, so the release
  // belongs inside this branch and every path through it must reach the release.
  if (libValidateColumn(task, thread, hstmt, static_cast<uint16_t>(column), &r) == 0) {
    // Both conditions are needed: a catalogue statement without a catalogue function goes to the
    // other branch, where columnOf raises 4133 and the answer stays 0.
    if ((r->flags & LIB_H_CATALOG) && catalogue) {
      value = catalogue(&libCatalogOf(r)->columns[column - 1]);
    } else {
      sql_qry_fld* f = columnOf(r, static_cast<uint16_t>(column));
      // The value is set back to 0 because get may have written to it before it failed. A caller
      // therefore cannot tell a refused call from a true 0 by the number alone.
      if (!f || get(r, f, &value)) value = 0;
    }
    libReleaseStatement(task, r);
  }
  libTraceLine(task, returnFormat, static_cast<long>(value));
  libExit(task, thread);
  return value;
}

// The text of a column, through text(column record): into the thread's result buffer,
// which is emptied first so that a refused call never hands back an older text.
template <class Text>
const char* columnText(const char* name, int16_t hstmt, int16_t column, Text text, CatalogueText catalogue = nullptr) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  if (libEnter(&task, &thread, LIB_NO_TASK) || !task || !thread) {
    libExit(task, thread);
    return nullptr;
  }
  libTraceLine(task, "%s (%i, %i)", name, static_cast<int>(hstmt), static_cast<int>(column));
  if (thread->result) thread->result[0] = 0;
  lib_handle* r = nullptr;
  if (libValidateColumn(task, thread, hstmt, static_cast<uint16_t>(column), &r) == 0) {
    // This is decided once, because a catalogue statement has no sql_qry_fld: f stays null for it,
    // and the text must then come from catalogue and not from text(f).
    const bool listed = (r->flags & LIB_H_CATALOG) && catalogue;
    sql_qry_fld* f = listed ? nullptr : columnOf(r, static_cast<uint16_t>(column));
    if (listed || f) {
      const char* t = orEmpty(listed ? catalogue(&libCatalogOf(r)->columns[column - 1]) : text(f));
      // The count includes the terminating zero. The copy is made while the statement is still
      // held, since t may point into its column record.
      if (libCopyResult(thread, t, static_cast<uint32_t>(strlen(t)) + 1)) JxErrorKeeper::addMemoryError();
    }
    libReleaseStatement(task, r);
  }
  libTraceLine(task, "%s returns (\"%s\")", name, thread->result);
  libExit(task, thread);
  // The pointer leads into the thread's own buffer, so the caller does not free it and must copy
  // the text before the next call on this thread, which empties or refills that buffer.
  return thread->result;
}

// The buffer forms: the call line (traceCall), the text copied into buffer of size bytes,
// emptied first; the status under name.
template <class TraceCall, class Text>
int16_t columnTextBuf(const char* name, int16_t hstmt, char* buffer, uint32_t size, int16_t column,
                      TraceCall traceCall, Text text) {
  // The body has no result of its own: it raises an error and returns, and libStatusCall makes the
  // status. There is no catalogue function here, so the buffer forms refuse catalogue result sets
  // even where the pointer form answers them.
  return libStatusCall(LIB_NO_TASK, name, traceCall, [&](lib_task* task, lib_thread* thread) {
    // This comes before the emptying below, which writes one byte and so needs a buffer of at
    // least that size.
    if (!buffer || size == 0) {
      if (JxError* e = sqlErrorById(SQLMSG_MISSING_ARGUMENT)) *e << "buffer" << name;
      return;
    }
    buffer[0] = 0;
    lib_handle* r = nullptr;
    // A failed validation gives no record to release, hence the plain return. The buffer has been
    // emptied already, so the caller finds an empty text and not its old content.
    if (libValidateColumn(task, thread, hstmt, static_cast<uint16_t>(column), &r)) return;
    if (sql_qry_fld* f = columnOf(r, static_cast<uint16_t>(column))) libCopyBounded(buffer, size, orEmpty(text(f)));
    libReleaseStatement(task, r);
  });
}

// The call line of the buffer forms: the buffer as a pointer ("%p") or as a number ("%li").
auto bufLine(const char* format, int16_t hstmt, const char* buffer, int16_t column) {
  // The arguments are captured by value because the returned function runs after this one has
  // ended; references to the parameters would dangle.
  return [=](lib_task* task) {
    libTraceLine(task, format, static_cast<int>(hstmt), buffer, static_cast<int>(column));
  };
}
auto bufLineNumber(const char* format, int16_t hstmt, const char* buffer, int16_t column) {
  return [=](lib_task* task) {
    // Just the low 32 bits of the address are shown, so that the number fits a 32-bit long. An
    // address of 0x7FF612345678 becomes 0x12345678 and is printed as 305419896.
    libTraceLine(task, format, static_cast<int>(hstmt),
                 static_cast<long>(reinterpret_cast<uintptr_t>(buffer) & 0xFFFFFFFFu), static_cast<int>(column));
  };
}
// The bounded forms trace the size as well, between the buffer and the column, in the order of
// their parameters.
auto bufSizeLine(const char* name, int16_t hstmt, const char* buffer, uint32_t size, int16_t column) {
  return [=](lib_task* task) {
    libTraceLine(task, "%s (%i, %p, %lu, %i)", name, static_cast<int>(hstmt), buffer,
                 static_cast<unsigned long>(size), static_cast<int>(column));
  };
}

// A computed column has no name of its own, so whatever driverName holds for it is not handed out.
// A null driverName is left to orEmpty in the callers.
const char* nameOf(const sql_qry_fld* f) { return (f->flags & SQLC_EXPRESSION) ? "" : f->driverName; }
const char* aliasOf(const sql_qry_fld* f) { return f->alias; }
const char* exprOf(const sql_qry_fld* f) { return f->selectText; }

// The test uses libColumnType, the same type jxColType reports for an engine query, so a column
// reported there as decimal is one whose precision and scale can be asked for.
bool isDecimal(const sql_qry_fld* f) { return libColumnType(f) == BCV_DECIMAL; }
bool isDateTime(const sql_qry_fld* f) { return libColumnType(f) == BCV_DATETIME; }

// A part of the length word of a column of the given kind; 4104 for another type.
template <class Is, class Part>
JxStatus wordPart(const sql_qry_fld* f, int32_t* value, Is is, Part part) {
  // The type must be tested before the word is split, because the same 32 bits mean precision and
  // scale for a decimal but two field codes for a date/time. On refusal the value is left alone
  // and columnNumber answers 0.
  if (!is(f)) {
    libErrorById(LIBMSG_NOT_RELEVANT);
    return 1;
  }
  *value = part(static_cast<uint32_t>(libColumnWord(f)));
  return 0;
}

int32_t searchability(sql_qry* q, uint16_t column, sql_qry_fld* f) {
  // The driver is asked just when none of the searchable bits is set yet. The bits are read
  // further down, after this call, and not before it.
  if (!(f->flags & SQLC_SEARCHABLE_MASK) && sqlColSearchable(q, column)) {
    // A driver that cannot say answers "not searchable"; its error is not the call's.
    JxErrorKeeper::clearLastError();
    return 0;
  }
  const bool like = (f->flags & 0x200) != 0;
  const bool compare = (f->flags & 0x400) != 0;
  // The answer combines the two bits: 0x200 alone gives 1, 0x400 alone gives 2, both (0x600) give
  // 3, and neither gives 0.
  return like && compare ? 3 : like ? 1 : compare ? 2 : 0;
}

// Yes/no attributes answer 1 or 0, and the updatable and nullable ones can also answer 100. The
// record must be an engine query's, since libQueryOf(r) is used here without a look at the
// catalogue flag.
int32_t attribute(lib_handle* r, uint16_t column, sql_qry_fld* f, int16_t which) {
  switch (which) {
    case JXCA_UPDATABLE: {
      const uint32_t bits = f->flags & SQLC_UPDATABLE_MASK;
      // All bits of the mask set together are a value of their own, answered as 100, so the masked
      // bits are compared as a whole; testing the write bit alone would take that state for a
      // plain 1.
      return bits == SQLC_ATTR_WRITE ? 1 : bits == SQLC_UPDATABLE_MASK ? 100 : 0;
    }
    case JXCA_NULLABLE: {
      const uint32_t bits = f->flags & SQLC_NULLABLE_MASK;
      return bits == SQLC_NULLABLE ? 1 : bits == SQLC_NULLABLE_MASK ? 100 : 0;
    }
    case JXCA_SEARCHABLE:
      return searchability(libQueryOf(r), column, f);
    case JXCA_UNSIGNED:
      return (f->flags & SQLC_UNSIGNED) ? 1 : 0;
    case JXCA_MONEY:
      return (f->flags & SQLC_MONEY) ? 1 : 0;
    case JXCA_AUTO_INCREMENT:
      return (f->flags & SQLC_AUTO_INCREMENT) ? 1 : 0;
    case JXCA_CUT_TO_WIDTH:
      // This asks whether a value one longer than the column's bound would be cut when put.
      // Columns that are neither character nor binary answer 0 without the question being asked.
      return (f->flags & (SQLC_CHARACTER | SQLC_BINARY)) && libPutCuts(libQueryOf(r), f, libPutBound(f) + 1) ? 1 : 0;
    // An unknown attribute code answers 0 and raises no error, just like an attribute that is not
    // set.
    default:
      return 0;
  }
}

}  // namespace

int16_t jxNumCols(int16_t hstmt) {
  return static_cast<int16_t>(libStatementValue("jxNumCols", "jxNumCols returns (%i)", hstmt, 0,
                                                [&](lib_task*, lib_handle* r, int32_t* value) -> JxStatus {
                                                  // A catalogue result set reports its visibleCount
                                                  // and needs no engine description, so this must be
                                                  // settled before libQueryOf is used.
                                                  if (r->flags & LIB_H_CATALOG) {
                                                    *value = libCatalogOf(r)->visibleCount;
                                                    return 0;
                                                  }
                                                  sql_qry* q = libQueryOf(r);
                                                  // The columns are described on first need.
                                                  // columnCount is read after this step, and a failed
                                                  // description ends the call with the default of 0
                                                  // and the error left by the engine.
                                                  if (!q->columns && sqlSetupColumnInfo(q)) return 1;
                                                  *value = q->columnCount;
                                                  return 0;
                                                }));
}

const char* jxColName(int16_t hstmt, int16_t column) {
  return columnText("jxColName", hstmt, column, nameOf, entryName);
}

// No size is passed in, so the caller's buffer must hold JX_COLUMN_NAME_SIZE bytes; longer names
// are bounded to that.
int16_t jxColNameBuf(int16_t hstmt, char* buffer, int16_t column) {
  return columnTextBuf("jxColNameBuf", hstmt, buffer, JX_COLUMN_NAME_SIZE, column,
                       bufLine("jxColNameBuf (%i, %p, %i)", hstmt, buffer, column), nameOf);
}

int16_t jxColNameBounded(int16_t hstmt, char* buffer, uint32_t size, int16_t column) {
  return columnTextBuf("jxColNameBounded", hstmt, buffer, size, column,
                       bufSizeLine("jxColNameBounded", hstmt, buffer, size, column), nameOf);
}

int16_t jxColType(int16_t hstmt, int16_t column) {
  return static_cast<int16_t>(
      columnNumber("jxColType", "jxColType returns (%i)", hstmt, column, [](lib_handle*, sql_qry_fld* f, int32_t* v) {
        *v = libColumnType(f);
        return 0;
      }, entryType));
}

int16_t jxColDBType(int16_t hstmt, int16_t column) {
  return static_cast<int16_t>(columnNumber(
      "jxColDBType", "jxColDBType returns (%i)", hstmt, column, [](lib_handle* r, sql_qry_fld* f, int32_t* v) {
        // The connection and its owner may be null; the type is then mapped with a null
        // environment and kind 0, which also rules out the timestamp case below.
        const cmg_capabilities* con = libQueryOf(r)->connection;
        const cmgInfo* env = con ? con->owner : nullptr;
        const uint16_t kind = con ? con->databaseKind : 0;
        int32_t code = sqlDBColType(env, f->odbcType, kind, f->layerType, orEmpty(f->typeName));
        // The type map's answer is corrected by the column's name, driverName, and not by its type
        // name. The comparison ignores case, and the null test has to come before _stricmp.
        if (code == BCV_BINARY && kind == CMG_DB_SS && f->driverName && _stricmp(f->driverName, "timestamp") == 0)
          code = kTimestampCode;
        *v = code;
        return 0;
      }, entryType));
}

int32_t jxColWidth(int16_t hstmt, int16_t column) {
  return columnNumber("jxColWidth", "jxColWidth returns (%li)", hstmt, column,
                      [](lib_handle* r, sql_qry_fld* f, int32_t* v) {
                        // The width comes from the API type and the length word. A negative answer
                        // is the sign that the type has no such width, and the next line replaces
                        // it.
                        int32_t width = bcvmaxlen(libColumnType(f), libColumnWord(f), 1);
                        if (width < 0) width = f->length + 1;  // binary: its bytes
                        const cmg_capabilities* con = libQueryOf(r)->connection;
                        // The cut comes last so that it also covers the binary width from the line
                        // above: with one equal to 1, a length of 40000 gives 40001 and then
                        // 32767.
                        if (con && con->owner && con->owner->one == 1 && width > kWidestWidth) width = kWidestWidth;
                        *v = width;
                        return 0;
                      },
                      entryWidth);
}

int16_t jxColPrecision(int16_t hstmt, int16_t column) {
  return static_cast<int16_t>(columnNumber("jxColPrecision", "jxColPrecision returns (%i)", hstmt, column,
                                           [](lib_handle*, sql_qry_fld* f, int32_t* v) {
                                             // The precision is the low half of the word:
                                             // 0x0002000A gives 0x000A, which is 10.
                                             return wordPart(f, v, isDecimal,
                                                             [](uint32_t w) { return int32_t(w & 0xFFFF); });
                                           }));
}

int16_t jxColScale(int16_t hstmt, int16_t column) {
  return static_cast<int16_t>(
      columnNumber("jxColScale", "jxColScale returns (%i)", hstmt, column, [](lib_handle*, sql_qry_fld* f, int32_t* v) {
        // The scale is one byte, bits 16 to 23, and is read as signed: 0x0002000A gives 2, while a
        // byte of 0xFE gives -2. Without the int8_t step that would come out as 254.
        return wordPart(f, v, isDecimal, [](uint32_t w) { return int32_t(static_cast<int8_t>((w >> 16) & 0xFF)); });
      }));
}

int16_t jxColDateStart(int16_t hstmt, int16_t column) {
  return static_cast<int16_t>(columnNumber("jxColDateStart", "jxColDateStart returns (%i)", hstmt, column,
                                           [](lib_handle*, sql_qry_fld* f, int32_t* v) {
                                             // The start field is the high half of the word and
                                             // the end field, in jxColDateEnd, the low half:
                                             // 0x00010006 would give 1 here and 6 there.
                                             return wordPart(f, v, isDateTime,
                                                             [](uint32_t w) { return int32_t(w >> 16); });
                                           }));
}

int16_t jxColDateEnd(int16_t hstmt, int16_t column) {
  return static_cast<int16_t>(columnNumber("jxColDateEnd", "jxColDateEnd returns (%i)", hstmt, column,
                                           [](lib_handle*, sql_qry_fld* f, int32_t* v) {
                                             return wordPart(f, v, isDateTime,
                                                             [](uint32_t w) { return int32_t(w & 0xFFFF); });
                                           }));
}

const char* jxColDBTypeName(int16_t hstmt, int16_t column) {
  return columnText(
      "jxColDBTypeName", hstmt, column, [](const sql_qry_fld* f) { return f->typeName; }, noText);
}

int16_t jxColTypeAttr(int16_t hstmt, int16_t column, int16_t which) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  // The frame is written out here because columnNumber traces two arguments and this call has
  // three; the order of enter, validate, release and exit is the same.
  if (libEnter(&task, &thread, LIB_NO_TASK) || !task || !thread) {
    libExit(task, thread);
    return 0;
  }
  libTraceLine(task, "jxColAttributes (%i, %i, %i)", static_cast<int>(hstmt), static_cast<int>(column),
               static_cast<int>(which));
  int32_t value = 0;
  lib_handle* r = nullptr;
  if (libValidateColumn(task, thread, hstmt, static_cast<uint16_t>(column), &r) == 0) {
    // A catalogue result set is refused by columnOf with 4133, and the answer is then 0, the same
    // number as for an attribute that is not set.
    if (sql_qry_fld* f = columnOf(r, static_cast<uint16_t>(column)))
      value = attribute(r, static_cast<uint16_t>(column), f, which);
    libReleaseStatement(task, r);
  }
  libTraceLine(task, "jxColAttributes returns (%i)", static_cast<int>(value));
  libExit(task, thread);
  return static_cast<int16_t>(value);
}

const char* jxColAlias(int16_t hstmt, int16_t column) {
  return columnText("jxColAlias", hstmt, column, aliasOf, noText);
}

int16_t jxColAliasBuf(int16_t hstmt, char* buffer, int16_t column) {
  return columnTextBuf("jxColAliasBuf", hstmt, buffer, JX_COLUMN_NAME_SIZE, column,
                       bufLineNumber("jxColAliasBuf (%i, %li, %i)", hstmt, buffer, column), aliasOf);
}

int16_t jxColAliasBounded(int16_t hstmt, char* buffer, uint32_t size, int16_t column) {
  return columnTextBuf("jxColAliasBounded", hstmt, buffer, size, column,
                       bufSizeLine("jxColAliasBounded", hstmt, buffer, size, column), aliasOf);
}

// For a catalogue result set the column's name stands in for its expression, while jxColAlias
// answers an empty text there.
const char* jxColExpr(int16_t hstmt, int16_t column) {
  return columnText("jxColExpr", hstmt, column, exprOf, entryName);
}

int16_t jxColExprBuf(int16_t hstmt, char* buffer, int16_t column) {
  return columnTextBuf("jxColExprBuf", hstmt, buffer, JX_COLUMN_EXPR_SIZE, column,
                       bufLineNumber("jxColExprBuf (%i, %li, %i)", hstmt, buffer, column), exprOf);
}

int16_t jxColExprBounded(int16_t hstmt, char* buffer, uint32_t size, int16_t column) {
  return columnTextBuf("jxColExprBounded", hstmt, buffer, size, column,
                       bufSizeLine("jxColExprBounded", hstmt, buffer, size, column), exprOf);
}

// The version functions may be a program's first call: they make the records.
const char* jxVerNum() {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  if (libEnter(&task, &thread, 0) || !task || !thread) {
    libExit(task, thread);
    return nullptr;
  }
  libTraceLine(task, "jxVerNum ()");
  // The text stays null unless the copy succeeds, so a failed call returns null and not an older
  // result of the thread.
  const char* text = nullptr;
  if (libCopyResult(thread, JX_VERSION_TEXT, JX_VERSION_SIZE))
    JxErrorKeeper::addMemoryError();
  else
    text = thread->result;
  libTraceLine(task, "jxVerNum returns (\"%s\")", text);
  libExit(task, thread);
  return text;
}

// There is no size parameter: the caller's buffer must have room for JX_VERSION_SIZE bytes, and
// that many are written whatever the text's length.
int16_t jxVerNumBuf(char* buffer) {
  return libStatusCall(
      0, "jxVerNumBuf",
      [&](lib_task* task) { libTraceLine(task, "jxVerNumBuf (%p)", static_cast<void*>(buffer)); },
      [&](lib_task*, lib_thread*) {
        if (!buffer) {
          if (JxError* e = sqlErrorById(SQLMSG_MISSING_ARGUMENT)) *e << "buffer" << "jxVerNumBuf";
          return;
        }
        memcpy(buffer, JX_VERSION_TEXT, JX_VERSION_SIZE);
      });
}
