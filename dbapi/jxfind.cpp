// Find conditions and the row search: the checks every call shares, the condition worker
// behind the typed setters (the operator and column checked, the value converted to the
// column's type through a mask compiled for the call), and the search that moves the
// statement to the row found and fills its bound columns.
#include "dbapi/jxfind.h"

#include "jxconvert_internal.h"
#include "libframe.h"
#include "libhandle.h"
#include "libmessages.h"
#include "libstatement.h"
#include "libtransfer.h"
#include "libwrite.h"

#include "dbsql/bcvconvert.h"
#include "dbsql/sqlcondition.h"
#include "dbsql/sqlmessages.h"
#include "dbsql/sqlseek.h"
#include "dbutil/jxmemory.h"

#include <string.h>

namespace {

// The length the engine takes as a NULL condition.
const int32_t kNullCondition = -2;
// The longest text of a number through a mask, besides the mask's own characters.
const int32_t kNumberText = 64;
// The most bytes of a binary value a call line shows.
const uint16_t kTraceBytes = 40;

// A condition value handed to the worker: its type (BcvType), length word, the caller's
// mask, its bytes (null: a NULL condition), for binary its length, and the case flag.
struct ConditionAsk {
  uint16_t type;
  int32_t word;
  const char* mask;
  const void* value;
  int32_t length;
  uint16_t caseFlag;
};

bool isText(uint16_t type) { return type == BCV_CHAR || type == BCV_VARCHAR; }

bool validOperator(int16_t op) { return op >= JXOP_LESS && op <= JXOP_IN_SET; }
bool likeOperator(int16_t op) { return op == JXOP_LIKE || op == JXOP_NOT_LIKE; }

JxStatus invalidOption(long value) {
  if (JxError* e = libErrorById(LIBMSG_INVALID_OPTION)) *e << value;
  return 1;
}

// The checks of clearing, setting and finding: 4133 for a catalogue result set, 4144
// before execution, 4127 for a statement that is not a SELECT. 0 when the call may go on.
JxStatus checkSearchable(const lib_handle* r) {
  if (r->flags & LIB_H_CATALOG) {
    libErrorById(LIBMSG_CATALOG_REFUSED);
    return 1;
  }
  const sql_qry* q = libQueryOf(r);
  if (!(q->flags & SQLQ_EXECUTED)) {
    libErrorById(LIBMSG_NOT_EXECUTED);
    return 1;
  }
  if (q->flags & SQLQ_NOT_SELECT) {
    libErrorById(LIBMSG_NOT_SELECT);
    return 1;
  }
  return 0;
}

// The bytes of a value of the caller's own type: the text's length, the given length of
// binary bytes, the size of any other type.
int32_t valueLength(const ConditionAsk& ask) {
  if (isText(ask.type)) return static_cast<int32_t>(strlen(static_cast<const char*>(ask.value)));
  if (ask.type == BCV_BINARY) return ask.length;
  return bcvmaxlen(ask.type, ask.word, 0);
}

// A buffer of the thread's heap that lives for one call.
struct CallBuffer {
  explicit CallBuffer(uint32_t size) : bytes(static_cast<char*>(ramAlloc(size))) {}
  ~CallBuffer() { ramFree(bytes); }
  CallBuffer(const CallBuffer&) = delete;
  CallBuffer& operator=(const CallBuffer&) = delete;
  char* bytes;
};

// The value converted to the column's type and length word into out, through a mask
// compiled for this call only (the column's own mask stays as the value calls left it).
// *length gets the converted length. 1 on failure, the conversion's message on the list.
JxStatus convertForColumn(sql_qry_fld* f, const ConditionAsk& ask, int32_t n, char* out, int32_t room,
                          int32_t* length) {
  lib_column_state call = {};
  call.destination = out;
  call.maxLength = room;
  const JxStatus st = libConvertValue(&call, ask.value, static_cast<uint32_t>(n), ask.type, ask.word,
                                      libColumnType(f), libColumnWord(f), ask.mask, length);
  ramFree(call.mask);
  return st;
}

// The room a converted value needs: the column's longest value of its type, at least
// its buffer's value size; for a text column also the longest text of a number through
// the mask, which may be longer than the column (and is then compared whole).
int32_t conversionRoom(const sql_qry_fld* f, const ConditionAsk& ask) {
  int32_t room = bcvmaxlen(libColumnType(f), libColumnWord(f), 0);
  if (room < f->valueSize) room = f->valueSize;
  if (room < f->transferLength) room = f->transferLength;
  if (isText(libColumnType(f))) {
    const int32_t text = kNumberText + static_cast<int32_t>(ask.mask ? strlen(ask.mask) : 0);
    if (room < text) room = text;
  }
  return room;
}

// The condition worker, on a statement that passed the common checks. The whole value
// reaches the engine: a value of the column's own type is never cut to the column's
// length, for a shorter condition is another condition ("=" 'applesauce' is not
// "=" 'apple', and LIKE '%ppl%e' is not LIKE '%ppl%').
void setCondition(lib_handle* r, int16_t column, int16_t op, const ConditionAsk& ask) {
  sql_qry* q = libQueryOf(r);
  if (!q->columns && sqlSetupColumnInfo(q)) return;
  if (column < 1 || column > q->columnCount) {
    libErrorById(LIBMSG_INVALID_COLUMN);
    return;
  }
  if (!validOperator(op)) {
    invalidOption(op);
    return;
  }
  sql_qry_fld* f = q->columns[column - 1];
  const uint16_t type = libColumnType(f);
  // A NULL condition has no value type of its own: only the column's counts.
  if (likeOperator(op) && (!isText(type) || (ask.value && !isText(ask.type)))) {
    libErrorById(LIBMSG_NOT_CHARACTER);
    return;
  }
  const uint16_t index = static_cast<uint16_t>(column - 1);
  const uint16_t engineOp = static_cast<uint16_t>(op - 1);
  int32_t length = ask.value ? valueLength(ask) : kNullCondition;
  // An empty text is NULL, as it is to the put functions.
  if (!ask.value || (isText(ask.type) && length == 0)) {
    sqlSetCondition(q, index, engineOp, nullptr, kNullCondition, 0, ask.caseFlag);
    return;
  }
  if (length < 0) {
    if (JxError* e = sqlErrorById(SQLMSG_INVALID_VALUE)) *e << "value length" << static_cast<long>(length);
    return;
  }
  const bool sameType = ask.type == type || (isText(ask.type) && isText(type));
  if (ask.type == BCV_BINARY || (sameType && !(type == BCV_DECIMAL && ask.word != libColumnWord(f)))) {
    sqlSetCondition(q, index, engineOp, ask.value, length, 0, ask.caseFlag);
    return;
  }
  const int32_t room = conversionRoom(f, ask);
  CallBuffer buffer(static_cast<uint32_t>(room) + 1);
  if (!buffer.bytes) {
    libErrorById(LIBMSG_OUT_OF_MEMORY);
    return;
  }
  int32_t converted = 0;
  if (convertForColumn(f, ask, length, buffer.bytes, room, &converted)) return;
  sqlSetCondition(q, index, engineOp, buffer.bytes, converted, 0, ask.caseFlag);
}

// A setter: the call line, the statement validated, the common checks, the worker.
template <class TraceCall>
int16_t conditionCall(const char* name, int16_t hstmt, int16_t column, int16_t op, TraceCall traceCall,
                      const ConditionAsk& ask) {
  return libStatementCall(name, hstmt, LIB_H_STATEMENT, traceCall, [&](lib_task*, lib_handle* r) {
    if (checkSearchable(r) == 0) setCondition(r, column, op, ask);
  });
}

// The engine's direction for the API's: forwards includes the start row unless skipped.
uint16_t engineDirection(int16_t direction) {
  uint16_t d = (direction & JXFIND_BACK) ? SQLSEEK_BACKWARDS : SQLSEEK_FORWARDS;
  if (!(direction & JXFIND_SKIP)) d |= SQLSEEK_INCLUDE_CURRENT;
  return d;
}

const char* startName(int16_t start) {
  switch (start) {
    case JXFIND_BEGIN:
      return "Begin";
    case JXFIND_END:
      return "End";
    case JXFIND_CURRENT:
      return "Current";
  }
  return "<unknown>";
}

const char* directionName(int16_t direction) {
  static const char* const names[] = {"Next", "Back", "Next & Skip", "Back & Skip"};
  return direction >= 0 && direction <= 3 ? names[direction] : "<unknown>";
}

// The row search on a statement: the row found (0 for none) in *row. 1 on failure.
JxStatus findRow(lib_task* task, lib_handle* r, int16_t start, int16_t direction, int32_t* row) {
  *row = 0;
  if (checkSearchable(r)) return 1;
  if (start < JXFIND_BEGIN || start > JXFIND_CURRENT) return invalidOption(start);
  if (direction < 0 || direction > (JXFIND_BACK | JXFIND_SKIP)) return invalidOption(direction);
  sql_qry* q = libQueryOf(r);
  lib_stmt_state* s = libStateOf(q);
  if (r->flags & LIB_S_BINDING_OPEN) {
    if ((r->flags & LIB_S_BOUND) && s->lastColumn != q->columnCount) {
      libErrorById(LIBMSG_NOT_ALL_BOUND);
      r->flags |= LIB_S_NO_ROW;
      return 1;
    }
    r->flags &= static_cast<uint16_t>(~LIB_S_BINDING_OPEN);
  }
  if (libWriteBeforeMove(task, r)) return 1;
  libConvertPendingNewRow(r);
  // A pending change is settled by the engine before it searches: the connection is
  // made ready for the write as the write path does, and the passes of a change
  // outside a transaction go round it.
  const bool pending = libChangePending(q);
  cmg_capabilities* con = q->connection;
  if (pending) {
    if (!libInTransaction(con) && libBeforeTransactionPass(task, con, r)) return 1;
    if (libFreeForWrite(task, r)) return 1;
  }
  uint16_t found = SQLSEEK_NOT_FOUND;
  const JxStatus searched = sqlSeek(q, static_cast<uint16_t>(start), engineDirection(direction), SQLSEEK_ORDER_BY,
                                    &found);
  JxStatus st = 0;
  if (searched == 0 && found == SQLSEEK_FOUND) {
    const uint32_t reached = libCurrentRow(q);
    if (reached > s->highestRow) s->highestRow = reached;
    r->flags &= static_cast<uint16_t>(~(LIB_S_NO_ROW | LIB_S_INSERT_SLOT | LIB_S_NEW_ROW));
    s->slotRow = 0;
    // A bound value that does not transfer leaves no current row and ends the call.
    libStartRowValues(task, r);
    if (r->flags & LIB_S_NO_ROW) st = 1;
    *row = static_cast<int32_t>(reached);
  } else if (searched && pending && (q->flags & (SQLQ_ROW_CHANGED | SQLQ_INSERT_SLOT))) {
    // The engine could not write the change: the statement stays on its row with it.
    st = searched;
  } else {
    if (!(r->flags & LIB_S_INSERT_SLOT)) r->flags |= LIB_S_NO_ROW;
    st = searched;
  }
  // Around a pending change: the after-commit pass outside a transaction; inside one a
  // change the engine wrote leaves the transaction with uncommitted changes.
  if (pending) {
    if (!libInTransaction(con)) {
      if (libAfterCommitPass(task, con, r)) st = 1;
    } else if (!libChangePending(q)) {
      con->flagsA |= LIB_A_UNCOMMITTED;
    }
  }
  if (st) *row = 0;
  return st;
}

}  // namespace

int16_t jxRecClearConditions(int16_t hstmt) {
  return libStatementOnlyCall("jxRecClearConditions", hstmt, [&](lib_task*, lib_handle* r) {
    if (checkSearchable(r) == 0) sqlClearCondition(libQueryOf(r));
  });
}

int16_t jxRecSetConditionChar(int16_t hstmt, int16_t column, int16_t op, const char* text, const char* mask,
                              int16_t caseFlag) {
  const char* name = "jxRecSetConditionChar";
  return libStatementCall(
      name, hstmt, LIB_H_STATEMENT,
      [&](lib_task* task) {
        libTraceLine(task, "jxRecSetConditionChar (%i, %i, %i, \"%s\", \"%s\", %i)", static_cast<int>(hstmt),
                     static_cast<int>(column), static_cast<int>(op), text, mask, static_cast<int>(caseFlag));
      },
      [&](lib_task*, lib_handle* r) {
        if (checkSearchable(r)) return;
        // A NULL condition is jxRecSetConditionNull's: a missing text is a mistake.
        if (!text) {
          if (JxError* e = sqlErrorById(SQLMSG_MISSING_ARGUMENT)) *e << "text" << name;
          return;
        }
        setCondition(r, column, op,
                     ConditionAsk{BCV_CHAR, 0, mask, text, 0, static_cast<uint16_t>(caseFlag)});
      });
}

int16_t jxRecSetConditionBinary(int16_t hstmt, int16_t column, int16_t op, const void* bytes, int32_t length) {
  return libStatementCall(
      "jxRecSetConditionBinary", hstmt, LIB_H_STATEMENT,
      [&](lib_task* task) {
        // The bytes in hexadecimal, at most the first kTraceBytes of them.
        char text[2 * kTraceBytes + 1] = "";
        if (bytes && length > 0) {
          const uint16_t n = static_cast<uint16_t>(length < kTraceBytes ? length : kTraceBytes);
          text[bcvHexify(text, static_cast<const uint8_t*>(bytes), n)] = 0;
        }
        libTraceLine(task, "jxRecSetConditionBinary (%i, %i, %i, \"%s\", %li)", static_cast<int>(hstmt),
                     static_cast<int>(column), static_cast<int>(op), bytes ? text : nullptr,
                     static_cast<long>(length));
      },
      [&](lib_task*, lib_handle* r) {
        if (checkSearchable(r)) return;
        if (!bytes && length > 0) {
          if (JxError* e = sqlErrorById(SQLMSG_MISSING_ARGUMENT)) *e << "bytes" << "jxRecSetConditionBinary";
          return;
        }
        setCondition(r, column, op, ConditionAsk{BCV_BINARY, 0, nullptr, bytes, length, SQLCOND_EXACT});
      });
}

int16_t jxRecSetConditionDecimal(int16_t hstmt, int16_t column, int16_t op, const unsigned char* value,
                                 int16_t precision, int16_t scale) {
  return libStatementCall(
      "jxRecSetConditionDecimal", hstmt, LIB_H_STATEMENT,
      [&](lib_task* task) {
        jxconv::DecimalText text(value, precision, scale);
        libTraceLine(task, "jxRecSetConditionDecimal (%i, %i, %i, \"%s\", %i, %i)", static_cast<int>(hstmt),
                     static_cast<int>(column), static_cast<int>(op), text.text(), static_cast<int>(precision),
                     static_cast<int>(scale));
      },
      [&](lib_task*, lib_handle* r) {
        if (checkSearchable(r)) return;
        if (!value) {
          if (JxError* e = sqlErrorById(SQLMSG_MISSING_ARGUMENT)) *e << "decimal" << "jxRecSetConditionDecimal";
          return;
        }
        int32_t word = 0;
        if (jxconv::decimalWord(precision, scale, &word))
          setCondition(r, column, op, ConditionAsk{BCV_DECIMAL, word, nullptr, value, 0, SQLCOND_EXACT});
      });
}

int16_t jxRecSetConditionDouble(int16_t hstmt, int16_t column, int16_t op, double value) {
  return conditionCall(
      "jxRecSetConditionDouble", hstmt, column, op,
      [&](lib_task* task) {
        libTraceLine(task, "jxRecSetConditionDouble (%i, %i, %i, %lf)", static_cast<int>(hstmt),
                     static_cast<int>(column), static_cast<int>(op), value);
      },
      ConditionAsk{BCV_DOUBLE, 0, nullptr, &value, 0, SQLCOND_EXACT});
}

int16_t jxRecSetConditionFloat(int16_t hstmt, int16_t column, int16_t op, float value) {
  return conditionCall(
      "jxRecSetConditionFloat", hstmt, column, op,
      [&](lib_task* task) {
        libTraceLine(task, "jxRecSetConditionFloat (%i, %i, %i, %f)", static_cast<int>(hstmt),
                     static_cast<int>(column), static_cast<int>(op), static_cast<double>(value));
      },
      ConditionAsk{BCV_FLOAT, 0, nullptr, &value, 0, SQLCOND_EXACT});
}

int16_t jxRecSetConditionLong(int16_t hstmt, int16_t column, int16_t op, int32_t value) {
  return conditionCall(
      "jxRecSetConditionLong", hstmt, column, op,
      [&](lib_task* task) {
        libTraceLine(task, "jxRecSetConditionLong (%i, %i, %i, %li)", static_cast<int>(hstmt),
                     static_cast<int>(column), static_cast<int>(op), static_cast<long>(value));
      },
      ConditionAsk{BCV_LONG, 0, nullptr, &value, 0, SQLCOND_EXACT});
}

int16_t jxRecSetConditionInt(int16_t hstmt, int16_t column, int16_t op, int16_t value) {
  return conditionCall(
      "jxRecSetConditionInt", hstmt, column, op,
      [&](lib_task* task) {
        libTraceLine(task, "jxRecSetConditionInt (%i, %i, %i, %i)", static_cast<int>(hstmt),
                     static_cast<int>(column), static_cast<int>(op), static_cast<int>(value));
      },
      ConditionAsk{BCV_SHORT, 0, nullptr, &value, 0, SQLCOND_EXACT});
}

int16_t jxRecSetConditionNull(int16_t hstmt, int16_t column, int16_t op) {
  return conditionCall(
      "jxRecSetConditionNull", hstmt, column, op,
      [&](lib_task* task) {
        libTraceLine(task, "jxRecSetConditionNull (%i, %i, %i)", static_cast<int>(hstmt), static_cast<int>(column),
                     static_cast<int>(op));
      },
      ConditionAsk{BCV_LONG, 0, nullptr, nullptr, 0, SQLCOND_EXACT});
}

int32_t jxRecFind(int16_t hstmt, int16_t start, int16_t direction) {
  return libStatementValueCall(
      "jxRecFind returns (%li)", hstmt, 0,
      [&](lib_task* task) {
        libTraceLine(task, "jxRecFind [Start: %s, Direction: %s] (%i)", startName(start), directionName(direction),
                     static_cast<int>(hstmt));
      },
      [&](lib_task* task, lib_handle* r, int32_t* row) { return findRow(task, r, start, direction, row); });
}
