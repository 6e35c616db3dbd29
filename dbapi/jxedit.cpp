// New column values for the current row: the put worker behind every put function (the
// checks, NULL, the conversion to the column's type through its compiled mask, the cut
// to the column's length), the puts of the bound variables, and the key columns that
// identify a row in the engine's update and delete statements.
#include "dbapi/jxedit.h"

#include "jxconvert_internal.h"
#include "libframe.h"
#include "libhandle.h"
#include "libmessages.h"
#include "libstatement.h"
#include "libtransfer.h"

#include "dbsql/bcvconvert.h"
#include "dbsql/bcvkept.h"
#include "dbsql/bcvlocale.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlhstmt.h"
#include "dbutil/jxmemory.h"

#include <string.h>

namespace {

// A value handed to the put worker: its type (BcvType), length word, the caller's mask,
// its bytes (null: none) and, for text and binary, its length.
struct PutAsk {
  uint16_t type;
  int32_t word;
  const char* mask;
  const void* value;
  int32_t length;
};

bool isText(uint16_t type) { return type == BCV_CHAR || type == BCV_VARCHAR; }

// Why a column cannot be changed, as the message's second part.
const char* readOnlyReason(const sql_qry* q, const sql_qry_fld* f) {
  if (f->flags & SQLC_EXPRESSION) return "  Computed columns cannot be changed.";
  if (q->flags & SQLQ_DISTINCT) return "  Records returned from Distinct SQL queries cannot be updated.";
  if (q->flags & SQLQ_NOT_SELECT) return "  Records returned by stored procedures cannot be updated.";
  if ((q->flags & SQLQ_READ_ONLY) || (q->openOptions & SQLOPEN_READ_ONLY))
    return "  Records returned from read-only tables cannot be updated.";
  if ((f->flags & SQLC_UPDATABLE_MASK) == SQLC_ATTR_READONLY)
    return "  The column's data type does not permit updating.";
  return "";
}

bool updatable(const sql_qry* q, const sql_qry_fld* f) {
  return !(f->flags & SQLC_READ_ONLY) && !(q->flags & SQLQ_READ_ONLY) &&
         !(q->openOptions & SQLOPEN_READ_ONLY);
}

// The value converted to the column's own type into the thread's result buffer. 1 on
// failure (the conversion's message on the list).
JxStatus convertForColumn(lib_thread* thread, sql_qry* q, uint16_t column, const PutAsk& ask, uint32_t n,
                          int32_t* length) {
  sql_qry_fld* f = q->columns[column - 1];
  const uint16_t type = libColumnType(f);
  const int32_t word = libColumnWord(f);
  int32_t room = bcvmaxlen(type, word, 0);
  if (room < f->valueSize) room = f->valueSize;
  if (room < libPutBound(f)) room = libPutBound(f);
  // A value that a conversion function left in the result buffer is copied first: the
  // buffer is where this conversion writes.
  const char* at = static_cast<const char*>(ask.value);
  const bool inResult = thread->result && at >= thread->result && at < thread->result + thread->resultSize;
  void* copy = nullptr;
  if (inResult) {
    const uint32_t size = isText(ask.type) ? n + 1 : n;
    if (!(copy = ramAlloc(size))) return 1;
    memcpy(copy, ask.value, size);
  }
  JxStatus st = libReserveResult(thread, static_cast<uint32_t>(room) + 1);
  if (!st) {
    // The column's compiled mask is kept in its state; only the destination is the put's.
    lib_column_state* c = libColumnState(q, column);
    lib_column_state put = *c;
    put.destination = thread->result;
    put.maxLength = room;
    st = libConvertValue(&put, copy ? copy : ask.value, n, ask.type, ask.word, type, word, ask.mask, length);
    c->mask = put.mask;
    c->maskFromBind = put.maskFromBind;
  }
  ramFree(copy);
  return st;
}

// A number with more digits than the column's typed form holds (a decimal's scale or
// integer places, a whole number beyond an integer's range where the database keeps
// what it is given): kept whole as its text (bcvkept.h) and written so, for the database
// to keep what its column holds. Text counts when typed plainly through a general mask,
// in the locale's decimal character. True when the value was put so (or the put failed).
bool putWholeNumber(sql_qry* q, uint16_t column, const sql_qry_fld* f, const PutAsk& ask) {
  const uint16_t type = libColumnType(f);
  const bool anyNumber = f->bindType == SQL_C_CHAR;  // a number read as the database's text
  if (!(type == BCV_DECIMAL || ((type == BCV_LONG || type == BCV_SHORT) && anyNumber))) return false;
  char number[80];
  int32_t n = 0;
  if (isText(ask.type)) {
    const char* text = static_cast<const char*>(ask.value);
    if (ask.mask && ask.mask[0] && strcmp(ask.mask, "G") != 0) return false;
    n = bcvPlainNumber(text, static_cast<int32_t>(strlen(text)), bcvLocale().decimal, number, sizeof number);
  } else if (ask.type == BCV_DOUBLE || ask.type == BCV_FLOAT) {
    double v = 0;
    if (ask.type == BCV_DOUBLE) {
      memcpy(&v, ask.value, sizeof v);
    } else {
      float x;
      memcpy(&x, ask.value, sizeof x);
      v = x;
    }
    n = bcvShortestDouble(v, number, sizeof number);
  }
  if (n <= 0 || bcvHoldsNumber(type, libColumnWord(f), number, n)) return false;
  // An integer column takes a fraction as its conversion does (cut toward zero).
  if (type != BCV_DECIMAL && memchr(number, '.', static_cast<size_t>(n))) return false;
  uint8_t kept[sizeof number + 16];
  const int32_t length = bcvKeepText(kept, type, number, n, 0);
  sqlUpdateColumn(q, static_cast<uint16_t>(column - 1), kept, length);
  return true;
}

// The put worker, on a validated statement and column.
void putValue(lib_thread* thread, lib_handle* r, uint16_t column, const PutAsk& ask) {
  if (r->flags & (LIB_S_NO_ROW | LIB_S_INSERT_SLOT)) {
    libErrorById(LIBMSG_NO_CURRENT_ROW);
    return;
  }
  sql_qry* q = libQueryOf(r);
  sql_qry_fld* f = q->columns[column - 1];
  if (!updatable(q, f)) {
    if (JxError* e = libErrorById(LIBMSG_NOT_UPDATABLE)) *e << readOnlyReason(q, f);
    return;
  }
  int32_t length = 0;
  if (isText(ask.type))
    length = ask.value ? static_cast<int32_t>(strlen(static_cast<const char*>(ask.value))) : 0;
  else if (ask.type == BCV_BINARY)
    length = ask.length;
  else
    length = bcvmaxlen(ask.type, ask.word, 0);
  if (!ask.value || length <= 0) {
    sqlUpdateColumn(q, static_cast<uint16_t>(column - 1), nullptr, -1);
    return;
  }
  if (putWholeNumber(q, column, f, ask)) return;
  const uint16_t type = libColumnType(f);
  const bool sameType = ask.type == type || (isText(ask.type) && isText(type));
  if (ask.type != BCV_BINARY && (!sameType || (type == BCV_DECIMAL && ask.word != libColumnWord(f)))) {
    int32_t converted = 0;
    if (convertForColumn(thread, q, column, ask, static_cast<uint32_t>(length), &converted)) return;
    sqlUpdateColumn(q, static_cast<uint16_t>(column - 1), thread->result, converted);
    return;
  }
  const bool cut = ask.type != BCV_DECIMAL && libPutCuts(q, f, length);
  if (cut) length = libPutBound(f);
  if (sqlUpdateColumn(q, static_cast<uint16_t>(column - 1), ask.value, length) == 0 && cut)
    libWarningById(LIBMSG_TRUNCATED);
}

// The checks before a put or key call reaches its column: 4133 for a catalogue result
// set, 4127 for a statement without result columns, 4103 for a column outside the
// result. 0 when the call may go on.
JxStatus checkColumn(lib_handle* r, int16_t column) {
  if (r->flags & LIB_H_CATALOG) {
    libErrorById(LIBMSG_CATALOG_REFUSED);
    return 1;
  }
  sql_qry* q = libQueryOf(r);
  if (!q->columns && sqlSetupColumnInfo(q)) return 1;
  if ((q->flags & SQLQ_NOT_SELECT) && q->columnCount == 0) {
    libErrorById(LIBMSG_NOT_SELECT);
    return 1;
  }
  if (column < 1 || column > q->columnCount) {
    libErrorById(LIBMSG_INVALID_COLUMN);
    return 1;
  }
  return 0;
}

template <class TraceCall, class Work>
int16_t columnCall(const char* name, int16_t hstmt, int16_t column, TraceCall traceCall, Work work) {
  return libStatusCall(LIB_NO_TASK, name, traceCall, [&](lib_task* task, lib_thread* thread) {
    lib_handle* r = nullptr;
    if (libValidate(task, thread, hstmt, LIB_H_STATEMENT, &r)) return;
    if (checkColumn(r, column) == 0) work(thread, r);
    libReleaseStatement(task, r);
  });
}

template <class TraceCall>
int16_t putCall(const char* name, int16_t hstmt, int16_t column, TraceCall traceCall, const PutAsk& ask) {
  return columnCall(name, hstmt, column, traceCall, [&](lib_thread* thread, lib_handle* r) {
    putValue(thread, r, static_cast<uint16_t>(column), ask);
  });
}

// The bound variables of every column put into the current row, by their length
// variables.
void putBound(lib_thread* thread, lib_handle* r) {
  if (r->flags & LIB_H_CATALOG) {
    libErrorById(LIBMSG_CATALOG_REFUSED);
    return;
  }
  sql_qry* q = libQueryOf(r);
  if (libCurrentRow(q) == 0) {
    libErrorById(LIBMSG_NO_ACTIVE_RECORD);
    return;
  }
  const uint32_t before = libErrorCount();
  for (uint16_t column = 1; column <= q->columnCount; ++column) {
    lib_column_state* c = libColumnState(q, column);
    if (!c->destination || !c->lengthPointer) continue;
    const int32_t indicator = *c->lengthPointer;
    if (indicator == JX_PUT_SKIP) continue;
    const uint16_t type =
        c->requestedType ? static_cast<uint16_t>(c->requestedType) : libColumnType(q->columns[column - 1]);
    PutAsk ask{type, 0, c->maskText, c->destination, 0};
    if (indicator == JX_PUT_NULL) ask.value = nullptr;
    if (type == BCV_BINARY) ask.length = indicator;
    if (type == BCV_DECIMAL)
      ask.word = c->requestedType ? c->requestedLength : libColumnWord(q->columns[column - 1]);
    putValue(thread, r, column, ask);
    // The first failure ends the puts; a warning does not.
    if (JxErrorList* list = JxErrorKeeper::getErrorList()) {
      if (list->getCount() > before && JxErrorKeeper::getLastError()->getType() == JX_ERROR) return;
    }
  }
}

// The key mark of a column: set (with its checks) or removed. The engine's identifying
// statement is dropped whenever the marks change, so that it is built again.
void setKey(lib_handle* r, uint16_t column, int16_t on) {
  sql_qry* q = libQueryOf(r);
  sql_qry_fld* f = q->columns[column - 1];
  const uint32_t before = f->flags & SQLC_KEY;
  if (on == 1) {
    if (before) return;
    if (!(f->flags & SQLC_SEARCHABLE_KNOWN) && sqlColSearchable(q, column)) return;
    if (((f->flags & SQLC_SEARCHABLE_MASK) & ~SQLC_SEARCHABLE_KNOWN) == 0) {
      libErrorById(LIBMSG_NOT_SEARCHABLE);
      return;
    }
    f->flags |= SQLC_KEY;
    q->flags |= SQLQ_KEYS_GIVEN;
    if ((f->flags & SQLC_KEYSEARCH_MASK) != SQLC_KEYSEARCH_YES) libWarningById(LIBMSG_KEY_NOT_EXACT);
  } else {
    f->flags &= ~SQLC_KEY;
    // Without a mark left the engine chooses the keys again.
    bool any = false;
    for (uint16_t i = 0; i < q->columnCount; ++i) any = any || (q->columns[i]->flags & SQLC_KEY);
    if (!any) q->flags &= ~SQLQ_KEYS_GIVEN;
  }
  // The identifying statement of the old keys goes: the engine builds it again.
  if (q->thirdHstmt && sqlDropHstmt(q->connection, q->thirdHstmt, SQL_DROP) == 0) q->thirdHstmt = nullptr;
}

}  // namespace

int16_t jxPutChar(int16_t hstmt, int16_t column, const char* mask, const char* text) {
  return putCall(
      "jxPutChar", hstmt, column,
      [&](lib_task* task) {
        libTraceLine(task, "jxPutChar (%i, %i, \"%s\", \"%s\")", static_cast<int>(hstmt),
                     static_cast<int>(column), mask, text);
      },
      PutAsk{BCV_CHAR, 0, mask, text, 0});
}

int16_t jxPutBinary(int16_t hstmt, int16_t column, const void* bytes, int32_t length) {
  return putCall(
      "jxPutBinary", hstmt, column,
      [&](lib_task* task) {
        libTraceLine(task, "jxPutBinary (%i, %i, %p, %li)", static_cast<int>(hstmt), static_cast<int>(column),
                     bytes, static_cast<long>(length));
      },
      PutAsk{BCV_BINARY, 0, nullptr, bytes, length});
}

int16_t jxPutDecimal(int16_t hstmt, int16_t column, int16_t precision, int16_t scale,
                     const unsigned char* value) {
  return libStatusCall(
      LIB_NO_TASK, "jxPutDecimal",
      [&](lib_task* task) {
        jxconv::DecimalText text(value, precision, scale);
        libTraceLine(task, "jxPutDecimal (%i, %i, %i, %i, \"%s\")", static_cast<int>(hstmt),
                     static_cast<int>(column), static_cast<int>(precision), static_cast<int>(scale),
                     text.text());
      },
      [&](lib_task* task, lib_thread* thread) {
        lib_handle* r = nullptr;
        if (libValidate(task, thread, hstmt, LIB_H_STATEMENT, &r)) return;
        int32_t word = 0;
        if (checkColumn(r, column) == 0 && jxconv::decimalWord(precision, scale, &word))
          putValue(thread, r, static_cast<uint16_t>(column), PutAsk{BCV_DECIMAL, word, nullptr, value, 0});
        libReleaseStatement(task, r);
      });
}

int16_t jxPutDouble(int16_t hstmt, int16_t column, double value) {
  return putCall(
      "jxPutDouble", hstmt, column,
      [&](lib_task* task) {
        libTraceLine(task, "jxPutDouble (%i, %i, %lf)", static_cast<int>(hstmt), static_cast<int>(column),
                     value);
      },
      PutAsk{BCV_DOUBLE, 0, nullptr, &value, 0});
}

int16_t jxPutFloat(int16_t hstmt, int16_t column, float value) {
  return putCall(
      "jxPutFloat", hstmt, column,
      [&](lib_task* task) {
        libTraceLine(task, "jxPutFloat (%i, %i, %f)", static_cast<int>(hstmt), static_cast<int>(column),
                     static_cast<double>(value));
      },
      PutAsk{BCV_FLOAT, 0, nullptr, &value, 0});
}

int16_t jxPutInt(int16_t hstmt, int16_t column, int16_t value) {
  return putCall(
      "jxPutInt", hstmt, column,
      [&](lib_task* task) {
        libTraceLine(task, "jxPutInt (%i, %i, %i)", static_cast<int>(hstmt), static_cast<int>(column),
                     static_cast<int>(value));
      },
      PutAsk{BCV_SHORT, 0, nullptr, &value, 0});
}

int16_t jxPutLong(int16_t hstmt, int16_t column, int32_t value) {
  return putCall(
      "jxPutLong", hstmt, column,
      [&](lib_task* task) {
        libTraceLine(task, "jxPutLong (%i, %i, %li)", static_cast<int>(hstmt), static_cast<int>(column),
                     static_cast<long>(value));
      },
      PutAsk{BCV_LONG, 0, nullptr, &value, 0});
}

int16_t jxPutNull(int16_t hstmt, int16_t column) {
  return putCall(
      "jxPutNull", hstmt, column,
      [&](lib_task* task) {
        libTraceLine(task, "jxPutNull (%i, %i)", static_cast<int>(hstmt), static_cast<int>(column));
      },
      PutAsk{BCV_LONG, 0, nullptr, nullptr, 0});
}

int16_t jxPutUsingBindColumns(int16_t hstmt) {
  return libStatusCall(
      LIB_NO_TASK, "jxPutUsingBindBuffers",
      [&](lib_task* task) { libTraceLine(task, "jxPutUsingBindColumns (%i)", static_cast<int>(hstmt)); },
      [&](lib_task* task, lib_thread* thread) {
        lib_handle* r = nullptr;
        if (libValidate(task, thread, hstmt, LIB_H_STATEMENT, &r)) return;
        putBound(thread, r);
        libReleaseStatement(task, r);
      });
}

int16_t jxRecSetKey(int16_t hstmt, int16_t column, int16_t on) {
  return columnCall(
      "jxRecSetKey", hstmt, column,
      [&](lib_task* task) {
        libTraceLine(task, "jxRecSetKey (%i, %i, %i)", static_cast<int>(hstmt), static_cast<int>(column),
                     static_cast<int>(on));
      },
      [&](lib_thread*, lib_handle* r) { setKey(r, static_cast<uint16_t>(column), on); });
}

int16_t jxRecGetKey(int16_t hstmt, int16_t column) {
  int16_t mark = -1;
  const int16_t status = columnCall(
      "jxRecGetKey", hstmt, column,
      [&](lib_task* task) {
        libTraceLine(task, "jxRecGetKey (%i, %i)", static_cast<int>(hstmt), static_cast<int>(column));
      },
      [&](lib_thread*, lib_handle* r) {
        sql_qry* q = libQueryOf(r);
        mark = (q->columns[column - 1]->flags & SQLC_KEY) ? 1 : 0;
      });
  return status > 0 ? -1 : mark;
}
