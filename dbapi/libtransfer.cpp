// The transfer of a column's value: the stored form copied (long values in pieces through
// the engine), or a conversion through the column's compiled mask, which is kept and
// reused while the type, length word and mask text stay the same. The filling of bound
// columns after a fetch, with their trace lines.
#include "libtransfer.h"

#include "libframe.h"
#include "libmessages.h"
#include "libstatement.h"

#include "dbsql/bcvconvert.h"
#include "dbsql/bcvformat.h"
#include "dbsql/bcvkept.h"
#include "dbsql/bcvmask.h"
#include "dbsql/bcvparse.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlmessages.h"
#include "dbutil/jxmemory.h"

#include <stdio.h>
#include <string.h>

namespace {

// Values longer than this are read through the engine in pieces.
const int32_t kLongValue = 255;
// The most a piece of a long value can be (the engine counts a piece in 16 bits).
const uint32_t kMostPiece = 65535;
// The longest text of a value in a trace line.
const uint32_t kTraceText = 80;

bool isText(uint16_t type) { return type == BCV_CHAR; }
bool terminated(uint16_t type) { return type == BCV_CHAR || type == BCV_DATETIME; }

// A long text or binary value: the engine keeps it outside the column's buffer. A length
// the driver did not know (0 or less, as for a long type) may be long too.
bool isLong(const sql_qry_fld* f, uint16_t type) {
  return (type == BCV_CHAR || type == BCV_BINARY) &&
         (f->length > kLongValue || f->length <= 0 || f->valueLength > kLongValue);
}

// The bytes of the current value as the column record keeps them; *n gets their count.
const uint8_t* storedBytes(const sql_qry_fld* f, uint32_t* n) {
  *n = 0;
  if (f->valueLength <= 0) return f->value;
  uint32_t length = static_cast<uint32_t>(f->valueLength);
  if (f->longValue && length > static_cast<uint32_t>(kLongValue)) {
    *n = length;
    return f->longValue;
  }
  if (length > f->bufferSize) length = f->bufferSize;
  *n = length;
  return f->value;
}

void truncated(bool warnings) {
  if (warnings) libWarningById(LIBMSG_TRUNCATED);
}

// A long value from the read offset, in as many pieces as the room asks for.
int32_t copyLong(sql_qry* q, uint16_t column, lib_column_state* c, bool warnings, bool* given, uint32_t* bytes) {
  lib_stmt_state* s = libStateOf(q);
  uint8_t* out = static_cast<uint8_t*>(c->destination);
  const uint32_t room = static_cast<uint32_t>(c->maxLength);
  uint32_t got = 0;
  int16_t answer = SQLMEMO_MORE;
  while (got < room) {
    uint32_t want = room - got;
    uint16_t length = static_cast<uint16_t>(want > kMostPiece ? kMostPiece : want);
    answer = sqlGetSomeMemo(q, column, out + got, &length, s->readOffset);
    if (answer == SQLMEMO_FAILED) {
      *given = false;
      return -2;
    }
    if (answer == SQLMEMO_NULL) {
      *given = false;
      if (warnings) libWarningById(LIBMSG_NULL_VALUE);
      return -2;
    }
    got += length;
    s->readOffset += length;
    if (answer != SQLMEMO_MORE || length == 0) break;
  }
  *given = true;
  *bytes = got;
  if (answer == SQLMEMO_LAST) return static_cast<int32_t>(got);
  if (answer != SQLMEMO_MORE && answer != SQLMEMO_CUT) {
    *given = false;
    if (JxError* e = libErrorById(LIBMSG_DRIVER_ERROR)) *e << "JXLIB Internal Error--contact Technical Support";
    return -2;
  }
  truncated(warnings);
  return -1;
}

// A value kept in the column record, from the read offset.
int32_t copyStored(sql_qry* q, const sql_qry_fld* f, lib_column_state* c, bool warnings, uint32_t* copiedOut) {
  lib_stmt_state* s = libStateOf(q);
  uint32_t n = 0;
  const uint8_t* bytes = storedBytes(f, &n);
  const uint32_t rest = s->readOffset < n ? n - s->readOffset : 0;
  const uint32_t room = static_cast<uint32_t>(c->maxLength);
  const uint32_t copied = rest <= room ? rest : room;
  if (copied) memcpy(c->destination, bytes + s->readOffset, copied);
  s->readOffset += copied;
  *copiedOut = copied;
  if (rest <= room) return static_cast<int32_t>(rest);
  truncated(warnings);
  return -1;
}

// The column's compiled mask for a value of type and word, compiled again when it was
// compiled for another type, length word or mask text. Null on failure. Given the column's
// own mask text (a bound column's copy, or none on both sides), a mask compiled from it is
// reused without comparing texts: the copy changes only with maskFromBind cleared.
const mask_info* columnMask(lib_column_state* c, uint16_t type, int32_t word, const char* mask) {
  const bool own = mask == c->maskText;
  mask_info* m = c->mask;
  if (m && own && c->maskFromBind && bcvMaskValid(m) && m->type == type && m->typeLength == word) return m;
  const char* text = libMaskText(mask);
  if (!m) {
    m = c->mask = static_cast<mask_info*>(ramAllocZ(sizeof(mask_info)));
    if (!m) return nullptr;
  }
  if (!(bcvMaskValid(m) && m->type == type && m->typeLength == word && strcmp(m->mask, text) == 0)) {
    c->maskFromBind = 0;
    if (bcvmskcp(m, text, type, word) != 0) return nullptr;
  }
  // A mask that matched a caller's equal text keeps its standing.
  if (own) c->maskFromBind = 1;
  return m;
}

JxStatus tooSmall(uint32_t needs, uint32_t holds) {
  if (JxError* e = sqlErrorById(SQLMSG_BUFFER_TOO_SMALL))
    *e << "column value" << static_cast<unsigned long>(needs) << static_cast<unsigned long>(holds);
  return 1;
}

// The value (n bytes at src) converted from (type t, word L) to (r, R). *length gets the
// converted length.
JxStatus convert(const uint8_t* src, uint32_t n, lib_column_state* c, uint16_t t, int32_t L, uint16_t r, int32_t R,
                 const char* mask, int32_t* length) {
  const uint32_t room = static_cast<uint32_t>(c->maxLength);
  if (isText(t)) {
    const mask_info* m = columnMask(c, r, R, mask);
    if (!m) return 1;
    int32_t needs = bcvmaxlen(r, R, 0);
    if (r != BCV_DATETIME && needs > 0 && static_cast<uint32_t>(needs) > room) return tooSmall(needs, room);
    return bcvchrto(c->destination, room + (terminated(r) ? 1 : 0), length, reinterpret_cast<const char*>(src),
                    static_cast<int32_t>(n), m) == 0
               ? 0
               : 1;
  }
  if (isText(r)) {
    const mask_info* m = columnMask(c, t, L, mask);
    if (!m) return 1;
    return bcvtochr(static_cast<char*>(c->destination), room + 1, length, src, static_cast<int32_t>(n), m) == 0 ? 0
                                                                                                               : 1;
  }
  const int32_t size = bcvmaxlen(r, R, 0);
  if (size < 0) {
    if (JxError* e = sqlErrorById(SQLMSG_INVALID_VALUE)) *e << "requested type" << static_cast<long>(r);
    return 1;
  }
  if (static_cast<uint32_t>(size) > room) return tooSmall(size, room);
  const uint16_t srcLen = static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n);
  short st = 0;
  void* out = c->destination;
  switch (r) {
    case BCV_DECIMAL:
      st = bcvtodec(out, R, src, srcLen, t, L);
      break;
    case BCV_LONG:
      st = bcvtos32(static_cast<int32_t*>(out), src, srcLen, t, L);
      break;
    case BCV_SHORT:
      st = bcvtos16(static_cast<int16_t*>(out), src, srcLen, t, L);
      break;
    case BCV_FLOAT:
      st = bcvtof32(static_cast<float*>(out), src, srcLen, t, L);
      break;
    case BCV_DOUBLE:
      st = bcvtof64(static_cast<double*>(out), src, srcLen, t, L);
      break;
    case BCV_DATETIME:
      st = bcvtodat(static_cast<char*>(out), src, srcLen, t, L, 1);
      if (st == 0 && room > BCV_DATETIME_LENGTH) static_cast<char*>(out)[BCV_DATETIME_LENGTH] = 0;
      break;
    default:
      if (JxError* e = sqlErrorById(SQLMSG_INVALID_VALUE)) *e << "requested type" << static_cast<long>(r);
      return 1;
  }
  if (st) return 1;
  *length = size;
  return 0;
}

// The current value of a typed column is kept as the database's text (bcvkept.h): it is
// given converted, also as the column's own type.
bool keptValue(const sql_qry_fld* f, uint16_t t) {
  return f->valueLength > 0 && bcvKeptText(f->value, f->valueLength, t, nullptr, nullptr) != BCV_NOT_KEPT;
}

// A kept value the conversion refused: its message says whose value it is.
void nameTheValue(const sql_qry* q, const sql_qry_fld* f) {
  char where[200];
  const char* name = f->alias && *f->alias ? f->alias : f->driverName ? f->driverName : "";
  snprintf(where, sizeof where, " (column '%.120s', row %lu)", name, static_cast<unsigned long>(libCurrentRow(q)));
  JxErrorKeeper::appendTextToLastError(where);
}

}  // namespace

uint16_t libColumnType(const sql_qry_fld* f) {
  return f->layerType == BCV_VARCHAR ? static_cast<uint16_t>(BCV_CHAR) : f->layerType;
}

int32_t libColumnWord(const sql_qry_fld* f) { return f->transferLength; }

int32_t libPutBound(const sql_qry_fld* f) {
  if (f->transferLength > 0) return f->transferLength;
  // Text or bytes of a length the driver did not know: nothing to cut to.
  if (f->flags & (SQLC_CHARACTER | SQLC_BINARY)) return 0;
  return f->valueSize;
}

bool libPutCuts(sql_qry* q, const sql_qry_fld* f, int32_t length) {
  const int32_t most = libPutBound(f);
  return most > 0 && length > most && !sqlTakesAnyLength(q, f);
}

bool libTransfer(sql_qry* q, uint16_t column, const char* mask, bool warnings) {
  sql_qry_fld* f = q->columns[column - 1];
  lib_column_state* c = libColumnState(q, column);
  const uint16_t t = libColumnType(f);
  const int32_t L = libColumnWord(f);
  uint16_t r = c->requestedType ? static_cast<uint16_t>(c->requestedType) : t;
  if (r == BCV_VARCHAR) r = BCV_CHAR;
  const int32_t R = c->requestedType ? c->requestedLength : L;
  bool given = true;
  int32_t length = -2;
  if (!c->destination || c->maxLength < 0) {
    if (JxError* e = sqlErrorById(SQLMSG_MISSING_ARGUMENT)) *e << "destination" << "a column value";
    given = false;
  } else if (r == t && !(r == BCV_DECIMAL && R != L) && !keptValue(f, t)) {
    uint32_t bytes = 0;
    if (isLong(f, t))
      length = copyLong(q, column, c, warnings, &given, &bytes);
    else
      length = copyStored(q, f, c, warnings, &bytes);
    if (given && terminated(r)) static_cast<char*>(c->destination)[bytes] = 0;
  } else {
    uint32_t n = 0;
    const uint8_t* src = storedBytes(f, &n);
    given = convert(src, n, c, t, L, r, R, mask, &length) == 0;
    if (!given) {
      length = -2;
      if (keptValue(f, t)) nameTheValue(q, f);
    }
  }
  libStateOf(q)->lastLength = length;
  if (c->lengthPointer) *c->lengthPointer = length;
  return given;
}

JxStatus libConvertValue(lib_column_state* c, const void* value, uint32_t n, uint16_t t, int32_t L, uint16_t r,
                         int32_t R, const char* mask, int32_t* length) {
  return convert(static_cast<const uint8_t*>(value), n, c, t, L, r, R, mask, length);
}

void libValueTraceText(lib_column_state* c, const void* value, int32_t length, uint16_t type, int32_t word,
                       char out[81]) {
  out[0] = 0;
  const uint32_t keep = libErrorCount();
  mask_info m;
  int32_t n = 0;
  if (type == BCV_BINARY) {
    uint32_t count = length > 0 ? static_cast<uint32_t>(length) : 0;
    if (count > kTraceText / 2) count = kTraceText / 2;
    out[bcvHexify(out, static_cast<const uint8_t*>(value), static_cast<uint16_t>(count))] = 0;
  } else if (bcvmskcp(&m, libMaskText(c->maskText), type, word) != 0 ||
             bcvtochr(out, kTraceText + 1, &n, value, length, &m) != 0) {
    out[0] = 0;
  }
  libTakeBackErrors(keep);
}

void libStartRowValues(lib_task* task, lib_handle* r) {
  lib_stmt_state* s = libStateOf(libQueryOf(r));
  s->readOffset = 0;
  if (!(r->flags & LIB_S_BOUND))
    s->lastColumn = 0;
  else
    libFillBoundColumns(task, r);
}

void libFillBoundColumns(lib_task* task, lib_handle* r) {
  sql_qry* q = libQueryOf(r);
  lib_stmt_state* s = libStateOf(q);
  const bool tracing = libTracingValues(task);
  for (uint16_t column = 1; column <= s->lastColumn && column <= q->columnCount; ++column) {
    sql_qry_fld* f = q->columns[column - 1];
    lib_column_state* c = libColumnState(q, column);
    s->readOffset = 0;
    if (libValueIsNull(f)) {
      s->lastLength = -2;
      if (c->lengthPointer) *c->lengthPointer = -2;
      if (tracing) libTraceFormat(task, "Bound Value (%i, (NULL))", static_cast<int>(column));
      continue;
    }
    if (!libTransfer(q, column, c->maskText, false)) {
      r->flags |= LIB_S_NO_ROW;
      return;
    }
    if (!tracing) continue;
    const uint16_t type = c->requestedType ? static_cast<uint16_t>(c->requestedType) : libColumnType(f);
    if (isText(type) || type == BCV_VARCHAR || type == BCV_DATETIME) {
      libTraceFormat(task, "Bound Value (%i, \"%s\")", static_cast<int>(column),
                     static_cast<const char*>(c->destination));
    } else {
      char text[kTraceText + 1];
      const int32_t word = c->requestedType ? c->requestedLength : libColumnWord(f);
      libValueTraceText(c, c->destination, libStateOf(q)->lastLength, type, word, text);
      libTraceFormat(task, "Bound Value (%i, \"%s\")", static_cast<int>(column), text);
    }
  }
  s->readOffset = 0;
}
