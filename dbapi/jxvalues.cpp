// The value functions: the columns of the current row read in increasing order, copied
// or converted to the type the caller asks for, one at a time or several joined into one
// text; and the length of the last value.
#include "dbapi/jxvalues.h"

#include "jxconvert_internal.h"
#include "libcatalog.h"
#include "libframe.h"
#include "libhandle.h"
#include "libmessages.h"
#include "libstatement.h"
#include "libtransfer.h"

#include "dbsql/bcvconvert.h"
#include "dbsql/sqlmessages.h"
#include "dbutil/jxmemory.h"

#include <string.h>

namespace {

// What a value call asks of a column.
struct ValueAsk {
  uint16_t type;           // BcvType
  int32_t word;            // the requested length word; 0: the column's
  const char* mask;
  // A length other than 0 is accepted only for text columns.
  int32_t maxLength;       // 0: JX_VALUE_DEFAULT_LENGTH
  void* destination;       // null: the thread's result buffer
  uint32_t room;           // bytes at destination (caller buffers)
};

const uint32_t kMultiBlock = 2048;
// One growth is always enough for the next column, because 2000 is more than kMultiFree.
const uint32_t kMultiGrowth = 2000;
const uint32_t kMultiFree = 1002;  // a column's text, a separator and the terminator

// The error object can be null, so it is tested before the arguments are added.
JxStatus missing(const char* what, const char* call) {
  if (JxError* e = sqlErrorById(SQLMSG_MISSING_ARGUMENT)) *e << what << call;
  return 1;
}

// The value worker: the order of columns, the maximum length, NULL, then the transfer.
// Answers the value's place, or null when no value is given.
void* readValue(lib_thread* thread, lib_handle* r, uint16_t column, const ValueAsk& ask) {
  // These first refusals leave the last length as it was; the column order and maximum length
  // refusals further down set it to -2.
  if (r->flags & LIB_S_NO_ROW) {
    libErrorById(LIBMSG_EOF);
    return nullptr;
  }
  if (r->flags & LIB_S_BOUND) {
    libErrorById(LIBMSG_VALUES_AFTER_BIND);
    return nullptr;
  }
  if (r->flags & LIB_H_CATALOG)
    return libCatalogValue(thread, r, column, ask.destination, ask.room, ask.type, ask.word, ask.mask, ask.maxLength);
  sql_qry* q = libQueryOf(r);
  lib_stmt_state* s = libStateOf(q);
  // Moving to a later column starts it at offset 0, while asking for the same column again keeps
  // its offset. After column 3, column 5 starts fresh, column 3 goes on from its offset, and
  // column 2 is refused.
  if (column > s->lastColumn) {
    s->lastColumn = column;
    s->readOffset = 0;
  } else if (column < s->lastColumn) {
    libErrorById(LIBMSG_COLUMN_ORDER);
    s->lastLength = -2;
    return nullptr;
  }
  // Callers count columns from 1, the array from 0. The index relies on the column having been
  // validated before this call.
  sql_qry_fld* f = q->columns[column - 1];
  int32_t maxLength = ask.maxLength;
  if (maxLength < 0) {
    if (JxError* e = sqlErrorById(SQLMSG_INVALID_VALUE)) *e << "maximum length" << static_cast<long>(maxLength);
    s->lastLength = -2;
    return nullptr;
  }
  // Zero must be handled before the type test: it means the default and suits columns of every
  // type, whereas an explicit length is refused for anything but text.
  if (maxLength == 0) {
    maxLength = JX_VALUE_DEFAULT_LENGTH;
  } else if (libColumnType(f) != BCV_CHAR) {
    libErrorById(LIBMSG_MAX_LENGTH_NOT_TEXT);
    s->lastLength = -2;
    return nullptr;
  }
  void* destination = ask.destination;
  const bool own = destination == nullptr;
  if (own) {
    // The thread's buffer must hold the longer of the maximum length and the converted type's own
    // length, plus one byte. With a maximum of 20 and a type length of 40, 41 bytes are reserved.
    // A type length of 0 or less is ignored.
    int32_t typed = bcvmaxlen(ask.type, ask.word ? ask.word : libColumnWord(f), 1);
    uint32_t room = static_cast<uint32_t>(maxLength) + 1;
    if (typed > 0 && static_cast<uint32_t>(typed) + 1 > room) room = static_cast<uint32_t>(typed) + 1;
    if (libReserveResult(thread, room)) {
      JxErrorKeeper::addMemoryError();
      return nullptr;
    }
    // The value stays in the thread's buffer, so the returned pointer is good only until a later
    // call reuses or replaces that buffer.
    destination = thread->result;
  } else {
    // A caller's buffer: what it holds bounds the value (a text keeps a byte for its
    // terminator).
    const uint32_t terminator = ask.type == BCV_CHAR ? 1 : 0;
    // Refuses a buffer that could not take a single byte of the value: room 0 for every type, and
    // room 1 for text. It also keeps the subtraction below from wrapping.
    if (ask.room <= terminator) {
      missing("buffer room", "a column value");
      return nullptr;
    }
    // The limit is only ever lowered: 11 bytes for a text allow 10 characters, even when the
    // default length is larger.
    if (ask.room - terminator < static_cast<uint32_t>(maxLength)) maxLength = static_cast<int32_t>(ask.room - terminator);
  }
  if (libValueIsNull(f)) {
    libWarningById(LIBMSG_NULL_VALUE);
    s->lastLength = -2;
    // A NULL read as text becomes the empty text. A decimal in the thread's buffer gets a zero
    // first byte and is returned too, but a caller's decimal buffer is left untouched. For other
    // types null is answered, which numberValue turns into 0.
    if (ask.type == BCV_CHAR || (own && ask.type == BCV_DECIMAL)) {
      static_cast<char*>(destination)[0] = 0;
      return own ? destination : nullptr;
    }
    return nullptr;
  }
  // libTransfer takes its request from the column's state, so type, length, destination and limit
  // must all be set before the call.
  lib_column_state* c = libColumnState(q, column);
  c->requestedType = static_cast<int16_t>(ask.type);
  c->requestedLength = ask.word ? ask.word : libColumnWord(f);
  c->destination = destination;
  c->maxLength = maxLength;
  c->lengthPointer = nullptr;
  const bool given = libTransfer(q, column, ask.mask, true);
  // The destination is dropped at once, so that the column's state keeps no pointer to a buffer
  // that may be freed or reused after this call.
  c->destination = nullptr;
  return given ? destination : nullptr;
}

// A value function: entry, the call line when tracing values, the statement and column
// validated, work(thread, record) answering the value, the exit step and the return line
// (given the value and the status).
template <class T, class TraceCall, class Work, class TraceReturn>
T valueFunction(int16_t hstmt, int16_t column, T failure, TraceCall traceCall, Work work,
                TraceReturn traceReturn, int16_t* statusOut = nullptr) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  if (libEnter(&task, &thread, LIB_NO_TASK) || !task || !thread) {
    libExit(task, thread);
    return failure;
  }
  // Asked once, so that a call line and its return line are either both traced or both left out.
  const bool tracing = libTracingValues(task);
  if (tracing) traceCall(task);
  T value = failure;
  lib_handle* r = nullptr;
  if (libValidateColumn(task, thread, hstmt, static_cast<uint16_t>(column), &r) == 0) {
    value = work(thread, r);
    libReleaseStatement(task, r);
  }
  // The exit comes before the return line because it yields the status that the line and statusOut
  // need.
  int16_t status = libExit(task, thread);
  if (tracing) traceReturn(task, thread, value, status);
  if (statusOut) *statusOut = status;
  return value;
}

// A Buf form: the value function's status is its result.
template <class TraceCall, class Work>
int16_t bufFunction(const char* name, int16_t hstmt, int16_t column, TraceCall traceCall, Work work) {
  // This starting value is the result when entry fails, since valueFunction then returns without
  // setting the status.
  int16_t status = LIBMSG_NO_TASK;
  valueFunction<int16_t>(
      hstmt, column, 0, traceCall, work,
      [name](lib_task* task, lib_thread* thread, int16_t, int16_t st) { libTraceReturn(task, thread, name, st); },
      &status);
  return status;
}

// A number read into the thread's buffer; 0 when none was given.
template <class T>
T numberValue(const char* name, const char* returnFormat, int16_t hstmt, int16_t column, uint16_t type) {
  return valueFunction<T>(
      hstmt, column, T(0),
      [&](lib_task* task) { libTraceFormat(task, "%s (%i, %i)", name, static_cast<int>(hstmt), static_cast<int>(column)); },
      [&](lib_thread* thread, lib_handle* r) -> T {
        ValueAsk ask{type, 0, nullptr, 0, nullptr, 0};
        void* at = readValue(thread, r, static_cast<uint16_t>(column), ask);
        T v = 0;
        // The value is copied out of the byte buffer, which need not be typed or aligned for T.
        // Without a value, v stays 0.
        if (at) memcpy(&v, at, sizeof v);
        return v;
      },
      [&](lib_task* task, lib_thread*, T v, int16_t) {
        if (type == BCV_FLOAT || type == BCV_DOUBLE)
          libTraceFormat(task, returnFormat, static_cast<double>(v));
        else
          libTraceFormat(task, returnFormat, static_cast<long>(v));
      });
}

// Takes the warnings -1 and -2 off the thread's list: jxValMultiChar reads on past them.
void clearValueWarnings(lib_thread* thread) {
  JxNode* n = thread->errors.first();
  while (n) {
    // The next node is fetched first, because n may be unlinked and released in this pass.
    JxNode* next = thread->errors.after(n);
    JxError* e = static_cast<JxError*>(n);
    if (e->isWarning() && (e->getNumber() == LIBMSG_TRUNCATED || e->getNumber() == LIBMSG_NULL_VALUE)) {
      thread->errors.unlink(n);
      JxError::release(e);
    }
    n = next;
  }
}

// Columns first to last as one text into *block of *size bytes; with grow the block is
// a heap block that grows by kMultiGrowth bytes while fewer than kMultiFree are free.
// Answers the text's length, or -1 on failure (the block then holds the empty text).
int32_t joinColumns(lib_thread* thread, lib_handle* r, uint16_t first, uint16_t last, const char* mask,
                    const char* dateMask, const char* separator, char** block, uint32_t* size, bool grow) {
  // Both the length so far and the place where the next column is written.
  uint32_t at = 0;
  (*block)[0] = 0;
  sql_qry* q = (r->flags & LIB_H_CATALOG) ? nullptr : libQueryOf(r);
  for (uint32_t column = first; column <= last; ++column) {
    // Checked before each column, so that its text, a separator and the terminator always fit.
    // With 1100 of 2048 bytes used, 948 are free: a fixed buffer fails and reports 2102 bytes
    // needed, a heap block grows to 4048.
    if (*size - at < kMultiFree) {
      if (!grow) {
        if (JxError* e = sqlErrorById(SQLMSG_BUFFER_TOO_SMALL))
          *e << "jxValMultiCharBuf" << static_cast<unsigned long>(at + kMultiFree) << static_cast<unsigned long>(*size);
        (*block)[0] = 0;
        return -1;
      }
      // Growing works on a copy of the pointer; *block and *size change only after success, so on
      // failure the caller still holds the block it has to free.
      void* grown = *block;
      if (ramResize(&grown, *size + kMultiGrowth)) {
        JxErrorKeeper::addMemoryError();
        (*block)[0] = 0;
        return -1;
      }
      *block = static_cast<char*>(grown);
      *size += kMultiGrowth;
    }
    // Only a query's date columns take the date mask; a catalog statement uses the general mask
    // throughout.
    const bool date = q && libColumnType(q->columns[column - 1]) == BCV_DATETIME;
    // Maximum length 0: the default length, which columns of every type take.
    ValueAsk ask{BCV_CHAR, 0, date ? dateMask : mask, 0, *block + at, *size - at};
    // The returned pointer says nothing useful here, as a NULL in a caller's buffer also answers
    // null. Failure is judged by the error list instead.
    readValue(thread, r, static_cast<uint16_t>(column), ask);
    if (thread->errors.holdsError() || thread->errors.hasMemoryError()) {
      (*block)[0] = 0;
      return -1;
    }
    // Cleared after each column, so that a truncated or NULL column does not leave its warning on
    // the joined result.
    clearValueWarnings(thread);
    // A last length of -1 counts as a full default length and -2 adds nothing. Columns "ab", NULL
    // and "c" joined with ";" move the position 2, 3, 3, 4, 5 and give "ab;;c".
    const int32_t length = q ? libStateOf(q)->lastLength : -2;
    if (length == -1)
      at += JX_VALUE_DEFAULT_LENGTH;
    else if (length > 0)
      at += static_cast<uint32_t>(length);
    // Only the separator's first character is used, and none follows the last column. It
    // overwrites the terminator of the text before it.
    if (column < last && separator && separator[0]) (*block)[at++] = separator[0];
  }
  (*block)[at] = 0;
  // Replaces the last column's length, so that jxDataLen answers the length of the whole joined
  // text.
  if (q) libStateOf(q)->lastLength = static_cast<int32_t>(at);
  return static_cast<int32_t>(at);
}

// Refuses ranges such as 0 to 3 or 3 to 2. The upper bound is not tested here, because the callers
// pass last to valueFunction as the column to validate.
bool validRange(int16_t first, int16_t last) {
  if (first >= 1 && last >= first) return true;
  libErrorById(LIBMSG_INVALID_COLUMN);
  return false;
}

int16_t multiCharBuf(const char* name, int16_t hstmt, char* buffer, uint32_t size, int16_t first, int16_t last,
                     const char* mask, const char* dateMask, const char* separator) {
  return bufFunction(
      name, hstmt, last > 0 ? last : 0,
      [&](lib_task* task) {
        libTraceFormat(task, "jxValMultiCharBuf (%i, %p, %i, %i, \"%s\", \"%s\", \"%s\")", static_cast<int>(hstmt),
                       static_cast<void*>(buffer), static_cast<int>(first), static_cast<int>(last), mask, dateMask,
                       separator);
      },
      [&](lib_thread* thread, lib_handle* r) -> int16_t {
        if (!buffer || size == 0) {
          missing("buffer", name);
          return 0;
        }
        // Emptied before the range is checked, so that a refused range still leaves a terminated
        // text.
        buffer[0] = 0;
        if (!validRange(first, last)) return 0;
        // joinColumns takes the address of the block pointer; as growing is off, the pointer and
        // size stay the caller's.
        char* block = buffer;
        joinColumns(thread, r, static_cast<uint16_t>(first), static_cast<uint16_t>(last), mask, dateMask, separator,
                     &block, &size, false);
        return 0;
      });
}

}  // namespace

// The text lives in the thread's result buffer: the caller must not free it, and must copy it to
// keep it past later value calls. For a query's column, NULL gives the empty text, so it differs
// from the null pointer of a failure.
const char* jxValChar(int16_t hstmt, int16_t column, const char* mask, int16_t maxLength) {
  return valueFunction<const char*>(
      hstmt, column, nullptr,
      [&](lib_task* task) {
        libTraceFormat(task, "jxValChar (%i, %i, \"%s\", %i)", static_cast<int>(hstmt), static_cast<int>(column),
                       mask, static_cast<int>(maxLength));
      },
      [&](lib_thread* thread, lib_handle* r) -> const char* {
        ValueAsk ask{BCV_CHAR, 0, mask, maxLength, nullptr, 0};
        return static_cast<const char*>(readValue(thread, r, static_cast<uint16_t>(column), ask));
      },
      [&](lib_task* task, lib_thread*, const char* v, int16_t) {
        libTraceFormat(task, "jxValChar returns (\"%s\")", v);
      });
}

int16_t jxValCharBuf(int16_t hstmt, char* buffer, int16_t column, const char* mask, int16_t maxLength) {
  return bufFunction(
      "jxValCharBuf", hstmt, column,
      [&](lib_task* task) {
        libTraceFormat(task, "jxValCharBuf (%i, %p, %i, \"%s\", %i)", static_cast<int>(hstmt),
                       static_cast<void*>(buffer), static_cast<int>(column), mask, static_cast<int>(maxLength));
      },
      [&](lib_thread* thread, lib_handle* r) -> int16_t {
        if (!buffer) {
          missing("buffer", "jxValCharBuf");
          return 0;
        }
        // No size is passed, so the buffer must hold maxLength + 1 bytes, or the default length +
        // 1 when maxLength is 0. A negative maxLength also gets the default room here, but
        // readValue then refuses it for a query's column.
        const uint32_t room = (maxLength > 0 ? static_cast<uint32_t>(maxLength) : JX_VALUE_DEFAULT_LENGTH) + 1;
        ValueAsk ask{BCV_CHAR, 0, mask, maxLength, buffer, room};
        readValue(thread, r, static_cast<uint16_t>(column), ask);
        return 0;
      });
}

const char* jxValMultiChar(int16_t hstmt, int16_t first, int16_t last, const char* mask, const char* dateMask,
                           const char* separator) {
  return valueFunction<const char*>(
      hstmt, last > 0 ? last : 0, nullptr,
      [&](lib_task* task) {
        libTraceFormat(task, "jxValMultiChar (%i, %i, %i, \"%s\", \"%s\", \"%s\")", static_cast<int>(hstmt),
                       static_cast<int>(first), static_cast<int>(last), mask, dateMask, separator);
      },
      [&](lib_thread* thread, lib_handle* r) -> const char* {
        if (!validRange(first, last)) return nullptr;
        uint32_t size = kMultiBlock;
        char* block = static_cast<char*>(ramAlloc(size));
        if (!block) {
          JxErrorKeeper::addMemoryError();
          return nullptr;
        }
        // The block and its size are passed by address, since growing may move the block; the
        // pointer freed or kept below is the current one.
        if (joinColumns(thread, r, static_cast<uint16_t>(first), static_cast<uint16_t>(last), mask, dateMask,
                        separator, &block, &size, true) < 0) {
          ramFree(block);
          return nullptr;
        }
        // The block becomes the thread's result buffer and its size is recorded with it. Pointers
        // answered earlier from the old buffer are invalid from here on.
        ramFree(thread->result);
        thread->result = block;
        thread->resultSize = size;
        return block;
      },
      [&](lib_task* task, lib_thread*, const char* v, int16_t) {
        libTraceFormat(task, "jxValMultiChar returns (\"%s\")", v);
      });
}

int16_t jxValMultiCharBuf(int16_t hstmt, char* buffer, int16_t first, int16_t last, const char* mask,
                          const char* dateMask, const char* separator) {
  // The buffer is taken to hold JX_MULTI_COLUMN_SIZE bytes for each column: columns 2 to 4 need
  // three times that. A bad range counts as one column here and is refused later.
  const uint32_t count = first >= 1 && last >= first ? static_cast<uint32_t>(last - first + 1) : 1;
  return multiCharBuf("jxValMultiCharBuf", hstmt, buffer, count * JX_MULTI_COLUMN_SIZE, first, last, mask,
                      dateMask, separator);
}

// The same join as jxValMultiCharBuf, but with the buffer's size stated by the caller instead of
// derived from the number of columns.
int16_t jxValMultiCharBounded(int16_t hstmt, char* buffer, uint32_t size, int16_t first, int16_t last,
                              const char* mask, const char* dateMask, const char* separator) {
  return multiCharBuf("jxValMultiCharBounded", hstmt, buffer, size, first, last, mask, dateMask, separator);
}

// As with the other number functions, 0 is answered for NULL and for a failure too, so the value
// alone cannot tell these from a stored zero.
int16_t jxValInt(int16_t hstmt, int16_t column) {
  return numberValue<int16_t>("jxValInt", "jxValInt returns (%i)", hstmt, column, BCV_SHORT);
}
int32_t jxValLong(int16_t hstmt, int16_t column) {
  return numberValue<int32_t>("jxValLong", "jxValLong returns (%li)", hstmt, column, BCV_LONG);
}
float jxValFloat(int16_t hstmt, int16_t column) {
  return numberValue<float>("jxValFloat", "jxValFloat returns (%f)", hstmt, column, BCV_FLOAT);
}
double jxValDouble(int16_t hstmt, int16_t column) {
  return numberValue<double>("jxValDouble", "jxValDouble returns (%lf)", hstmt, column, BCV_DOUBLE);
}

const unsigned char* jxValDecimal(int16_t hstmt, int16_t column, int16_t precision, int16_t scale) {
  return valueFunction<const unsigned char*>(
      hstmt, column, nullptr,
      [&](lib_task* task) {
        libTraceFormat(task, "jxValDecimal (%i, %i, %i, %i)", static_cast<int>(hstmt), static_cast<int>(column),
                       static_cast<int>(precision), static_cast<int>(scale));
      },
      [&](lib_thread* thread, lib_handle* r) -> const unsigned char* {
        int32_t word = 0;
        // A precision and scale that make no valid length word end the call before the column is
        // read, so the column order is not advanced.
        if (!jxconv::decimalWord(precision, scale, &word)) return nullptr;
        ValueAsk ask{BCV_DECIMAL, word, nullptr, 0, nullptr, 0};
        return static_cast<const unsigned char*>(readValue(thread, r, static_cast<uint16_t>(column), ask));
      },
      [&](lib_task* task, lib_thread*, const unsigned char* v, int16_t) {
        jxconv::DecimalText text(v, precision, scale);
        libTraceFormat(task, "jxValDecimal returns (\"%s\")", text.text());
      });
}

int16_t jxValDecimalBuf(int16_t hstmt, unsigned char* buffer, int16_t column, int16_t precision, int16_t scale) {
  return bufFunction(
      "jxValDecimalBuf", hstmt, column,
      [&](lib_task* task) {
        libTraceFormat(task, "jxValDecimalBuf (%i, %p, %i, %i, %i)", static_cast<int>(hstmt),
                       static_cast<void*>(buffer), static_cast<int>(column), static_cast<int>(precision),
                       static_cast<int>(scale));
      },
      [&](lib_thread* thread, lib_handle* r) -> int16_t {
        if (!buffer) {
          missing("buffer", "jxValDecimalBuf");
          return 0;
        }
        int32_t word = 0;
        if (!jxconv::decimalWord(precision, scale, &word)) return 0;
        // The buffer must hold as many bytes as a decimal of this precision and scale takes. That
        // size is passed on as its room, with no byte for a terminator.
        const int32_t size = bcvmaxlen(BCV_DECIMAL, word, 0);
        ValueAsk ask{BCV_DECIMAL, word, nullptr, 0, buffer, static_cast<uint32_t>(size)};
        readValue(thread, r, static_cast<uint16_t>(column), ask);
        return 0;
      });
}

// For a query this is what the last read left: -2 after a NULL or a refused column order, the
// total after joined columns, and -1 right after jxSQLExecute. A catalog statement keeps its own
// last length.
int32_t jxDataLen(int16_t hstmt) {
  return libStatementValue("jxDataLen", "jxDataLen returns (%li)", hstmt, 0,
                           [&](lib_task*, lib_handle* r, int32_t* value) -> JxStatus {
                             *value = (r->flags & LIB_H_CATALOG) ? libCatalogOf(r)->lastLength
                                                                 : libStateOf(libQueryOf(r))->lastLength;
                             return 0;
                           });
}
