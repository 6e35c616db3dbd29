// SQL literals of the layer's values, the statement text with its parameter values
// written in, the growable SQL text buffer and identifier comparison.
#include "dbsql/bcvconvert.h"
#include "dbsql/bcvkept.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqlparam.h"
#include "dbsql/sqltypemap.h"
#include "sqlquery_internal.h"
#include "dbutil/jxmemory.h"
#include "dbutil/jxstrfunc.h"

#include <stdio.h>
#include <string.h>

namespace {

// Buffer sizes are whole multiples of this, so a run of short appends does not resize the block
// each time.
const uint32_t kTextStep = 512;
const uint32_t kKindFlags = SQLC_CHARACTER | SQLC_NUMBER | SQLC_DATETIME | SQLC_BINARY | SQLC_BIT;

// Copies without a terminator and checks no bounds: the caller must have counted the room
// beforehand.
void put(char** w, const char* text) {
  size_t n = strlen(text);
  memcpy(*w, text, n);
  *w += n;
}

// General form with the given significant digits; the exponent keeps at least two
// digits and no more leading zeros (runtimes differ there).
void putGeneral(char** w, double v, int digits) {
  char text[48];
  snprintf(text, sizeof text, "%.*g", digits, v);
  char* e = strchr(text, 'e');
  if (e && (e[1] == '+' || e[1] == '-')) {
    char* d = e + 2;
    size_t n = strlen(d);
    // Copying n bytes from d + 1 takes the terminator along, so "1e-007" becomes "1e-07" and stays
    // a string.
    while (n > 2 && *d == '0') {
      memmove(d, d + 1, n);
      --n;
    }
  }
  put(w, text);
}

void putHex(char** w, const uint8_t* data, int32_t length) {
  static const char kHex[] = "0123456789ABCDEF";
  for (int32_t i = 0; i < length; ++i) {
    *(*w)++ = kHex[data[i] >> 4];
    *(*w)++ = kHex[data[i] & 15];
  }
}

// A parameter piece's current length and data.
int32_t pieceLength(const SqlParamNode* n) {
  // The caller's length is read through its pointer at each call, so a value changed since binding
  // counts. A negative one on the first piece makes writeParam write NULL.
  if (n->callerLength) return *n->callerLength;
  return static_cast<int32_t>(n->length);
}
const uint8_t* pieceData(const SqlParamNode* n) {
  return static_cast<const uint8_t*>(n->callerData ? n->callerData : n->data);
}

bool isDateType(uint16_t t) { return t == BCV_DATETIME || t == BCV_DATE || t == BCV_TIME; }

// The 26-character text and length word of a date/time parameter: bound values are the
// caller's text, copied ones the driver's record.
JxStatus dateText(const SqlParamSlot& s, const SqlParamNode* n, char* text26, int32_t* word) {
  if (n->callerData) {
    int32_t length = pieceLength(n);
    // A caller's text shorter than 26 characters is filled up with '0'. For "2024-01-02 03:04:05"
    // the places 20 to 25 then read "000000", and the test below leaves the fraction off.
    memset(text26, '0', 26);
    memcpy(text26, n->callerData, static_cast<size_t>(length < 0 ? 0 : length > 26 ? 26 : length));
  } else if (sqlTimestampToText(reinterpret_cast<const TIMESTAMP_STRUCT*>(n->data), s.type == BCV_TIME,
                                text26)) {
    return 1;
  }
  // The word names the first and last character to write: 0 to 9 for a date, 11 to 18 for a time,
  // and for a timestamp up to 18, or up to 25 when the fraction is not zero.
  if (s.type == BCV_DATE)
    *word = sqlDateTimeWord(9);
  else if (s.type == BCV_TIME)
    *word = sqlDateTimeWord(18, 11);
  else
    *word = sqlDateTimeWord(memcmp(text26 + 20, "000000", 6) ? 25 : 18);
  return 0;
}

int32_t decimalWordOf(const SqlParamSlot& s) {
  return bcvDecimalWord(s.size & 0xFFFF, static_cast<int16_t>(s.size >> 16));
}

// Room the literal of one parameter needs (the marker's place counted off elsewhere).
uint32_t literalRoom(const SqlParamSlot& s) {
  // sqlSubstitute allocates once from these figures and writeParam checks no bounds, so a figure
  // here must not be lower than what writeParam can write for the same slot. The 4 is the length
  // of "NULL".
  if (!(s.flags & SQLP_HAS_VALUE) || !s.values) return 4;
  uint32_t sum = 0;
  if (s.flags & SQLP_TEXT) {
    // Twice the length, because a piece may consist of quotes alone and each is doubled.
    for (const SqlParamNode* n = s.values; n; n = n->next) sum += 2 * static_cast<uint32_t>(n->length);
    return sum + 8;  // "{ts '" and "'}"
  }
  switch (s.type) {
    case BCV_CHAR:
    case BCV_VARCHAR:
    case BCV_BINARY:
      for (const SqlParamNode* n = s.values; n; n = n->next) {
        int32_t l = pieceLength(n);
        if (l > 0) sum += 2 * static_cast<uint32_t>(l);
      }
      // The 5 is "{b'" and "'}". It also covers the four characters of "NULL", written when the
      // first piece has a negative length.
      return sum + 5;
    case BCV_DECIMAL:
      return (s.size & 0xFFFF) + 4;
    // The longest number is "-2147483648", 11 characters.
    case BCV_LONG:
      return 11;
    case BCV_SHORT:
      return 6;
    case BCV_FLOAT:
      return 16;
    case BCV_DOUBLE:
      return 24;
    default:
      // "{ts '" takes 5 characters, the full text 26 and "'}" 2, which makes 33.
      return isDateType(s.type) ? 33 : 4;
  }
}

// The literal of one parameter.
JxStatus writeParam(char** w, const SqlParamSlot& s, const cmg_capabilities* con) {
  const SqlParamNode* first = s.values;
  if (!(s.flags & SQLP_HAS_VALUE) || !first || pieceLength(first) < 0) {
    put(w, "NULL");
    return 0;
  }
  if (s.flags & SQLP_TEXT) {
    static const char* const kOpen[] = {"'", "'", "'", "{d '", "{t '", "{ts '"};
    // A kind beyond the last known one counts as plain, which keeps the index inside kOpen.
    const unsigned kind = s.kind <= SQLP_KIND_TIMESTAMP ? unsigned{s.kind} : unsigned{SQLP_KIND_PLAIN};
    put(w, kOpen[kind]);
    // The pieces form one literal: each is written with quote 0, so that only the opening above
    // and the closing below surround the whole.
    for (const SqlParamNode* n = first; n; n = n->next)
      if (sqlFormatLiteral(w, n->data, BCV_VARCHAR, static_cast<int32_t>(n->length), 0, con)) return 1;
    put(w, kind >= SQLP_KIND_DATE ? "'}" : "'");
    return 0;
  }
  switch (s.type) {
    case BCV_CHAR:
    case BCV_VARCHAR:
    case BCV_BINARY:
      put(w, s.type == BCV_BINARY ? "{b'" : "'");
      for (const SqlParamNode* n = first; n; n = n->next) {
        int32_t l = pieceLength(n);
        if (l > 0 && sqlFormatLiteral(w, pieceData(n), s.type, l, 0, con)) return 1;
      }
      put(w, s.type == BCV_BINARY ? "'}" : "'");
      return 0;
    case BCV_DECIMAL:
      // Bound decimals are still in decimal form and are converted; copied ones are already
      // terminated text and go in as they stand.
      if (first->callerData)
        return sqlFormatLiteral(w, first->callerData, BCV_DECIMAL, decimalWordOf(s), 0, con);
      put(w, reinterpret_cast<const char*>(first->data));
      return 0;
    default:
      break;
  }
  if (isDateType(s.type)) {
    char text[26];
    int32_t word = 0;
    if (dateText(s, first, text, &word)) return 1;
    return sqlFormatLiteral(w, text, BCV_DATETIME, word, 1, con);
  }
  return sqlFormatLiteral(w, pieceData(first), s.type, pieceLength(first), 1, con);
}

}  // namespace

// Writes at *write and moves it to the terminator, which the next call overwrites. No bounds are
// checked, so the room must be reserved first. What length means depends on the type: a byte count
// for text and binary, the precision and scale word for decimals, the first and last character for
// date/time; the other numbers ignore it. An unlisted type writes nothing and still returns 0.
JxStatus sqlFormatLiteral(char** write, const void* value, uint16_t type, int32_t length, short quote,
                          const cmg_capabilities*) {
  char*& w = *write;
  const uint8_t* v = static_cast<const uint8_t*>(value);
  switch (type) {
    case BCV_CHAR:
    case BCV_VARCHAR:
      if (quote) *w++ = '\'';
      for (int32_t i = 0; i < length; ++i) {
        // An embedded quote is doubled, so O'Brien becomes 'O''Brien'.
        if (v[i] == '\'') *w++ = '\'';
        *w++ = static_cast<char>(v[i]);
      }
      if (quote) *w++ = '\'';
      break;
    case BCV_DECIMAL: {
      int32_t room = bcvDecimalShape(length).precision + 4;
      int32_t n = sqlDecimalToText(v, length, w, room);
      if (!n) return 1;
      // The count returned includes the terminator, which the next text has to overwrite.
      w += n - 1;
      break;
    }
    case BCV_LONG: {
      int32_t n;
      // Copied out rather than read through a cast, since the value may lie at an unaligned
      // address in a row buffer.
      memcpy(&n, v, 4);
      w += sprintf(w, "%ld", static_cast<long>(n));
      break;
    }
    case BCV_SHORT: {
      int16_t n;
      memcpy(&n, v, 2);
      w += sprintf(w, "%d", n);
      break;
    }
    case BCV_FLOAT: {
      float f;
      memcpy(&f, v, 4);
      // Widened to double, 0.1f is 0.10000000149; eight digits print it as 0.1 again.
      putGeneral(&w, static_cast<double>(f), 8);
      break;
    }
    case BCV_DOUBLE: {
      double d;
      memcpy(&d, v, 8);
      putGeneral(&w, d, 16);
      break;
    }
    case BCV_DATETIME: {
      // The low half is the index of the last character, the high half that of the first one of a
      // time. With 18 and 11, "2024-01-02 03:04:05" gives {t '03:04:05'}; with 9 and 0 it gives {d
      // '2024-01-02'}.
      uint32_t last = static_cast<uint32_t>(length) & 0xFFFF;
      uint32_t timeAt = static_cast<uint32_t>(length) >> 16;
      // Index 25 is the last of the 26-character text; a larger one would read past it.
      if (last > 25) last = 25;
      if (timeAt && timeAt <= last) {
        put(&w, "{t '");
        memcpy(w, v + timeAt, last - timeAt + 1);
        w += last - timeAt + 1;
      } else {
        put(&w, last > 9 ? "{ts '" : "{d '");
        memcpy(w, v, last + 1);
        w += last + 1;
        // Sixteen characters end after the minutes, so the seconds are added to complete the
        // timestamp.
        if (last + 1 == 16) put(&w, ":00");
      }
      put(&w, "'}");
      break;
    }
    case BCV_BINARY:
      if (quote) put(&w, "{b'");
      putHex(&w, v, length);
      if (quote) put(&w, "'}");
      break;
    default:
      break;
  }
  *w = 0;
  return 0;
}

// Makes sure that need more bytes fit behind b->write, the terminator included in need. The block
// may move, so pointers into the buffer taken before the call must not be used after it.
JxStatus sqlTextReserve(SqlTextBuffer* b, uint32_t need) {
  if (!b) return sqlMissing("buffer", "sqlTextReserve");
  // The step is larger than need: 600 gives 1024, and 512 gives 1024 as well.
  const uint32_t step = need / kTextStep * kTextStep + kTextStep;
  if (!b->start) {
    if (step > SQL_TEXT_LIMIT) {
      sqlErrorById(4531);
      return 1;
    }
    b->start = static_cast<char*>(ramAlloc(step));
    if (!b->start) return 1;
    b->start[0] = 0;
    b->write = b->start;
    b->capacity = static_cast<uint16_t>(step);
    return 0;
  }
  const uint32_t used = static_cast<uint32_t>(b->write - b->start);
  if (b->capacity - used >= need) return 0;
  const uint32_t grown = b->capacity + step;
  // Checked on the 32-bit sum, before the capacity is narrowed to 16 bits below.
  if (grown > SQL_TEXT_LIMIT) {
    sqlErrorById(4531);
    return 1;
  }
  if (ramResize(reinterpret_cast<void**>(&b->start), grown)) return 1;
  // The resize may have moved the block, so the write position is rebuilt from its offset.
  b->write = b->start + used;
  b->capacity = static_cast<uint16_t>(grown);
  return 0;
}

// Works out the type, the length word and the largest room of the literal, reserves that room, and
// only then lets sqlFormatLiteral write, which checks nothing itself.
JxStatus sqlAppendLiteral(SqlTextBuffer* b, const sql_qry_fld* f, int32_t length, const uint8_t* data,
                          const cmg_capabilities* con) {
  if (!b || !f || !data) return sqlMissing(!b ? "buffer" : !f ? "column" : "value", "sqlAppendLiteral");
  uint16_t type = f->layerType;
  int32_t word = length;
  uint32_t room = 33;
  const char* kept = nullptr;
  int32_t keptLength = 0;
  if (bcvKeptText(data, length, type, &kept, &keptLength) == BCV_KEPT) {
    // A value kept as the database's text is written as that text, for the database to
    // read as the column's type.
    if (sqlTextReserve(b, 2 * static_cast<uint32_t>(keptLength) + 6)) return 1;
    return sqlFormatLiteral(&b->write, kept, BCV_VARCHAR, keptLength, 1, con);
  }
  switch (type) {
    case BCV_CHAR:
    case BCV_VARCHAR:
      // The buffer holds a short value whole, whatever width the driver gave.
      if (length > f->valueSize && length > f->bufferSize)
        length = f->valueSize > f->bufferSize ? f->valueSize : f->bufferSize;
      if (length < 0) length = 0;
      // Text stops at a terminator the driver left inside the buffer.
      for (int32_t i = 0; i < length; ++i)
        if (!data[i]) length = i;
      // Character data whose kind flags reach above 127 is written as hexadecimal digits. The room
      // below fits both forms: two characters a byte, plus "{b'" and "'}".
      if ((f->flags & kKindFlags) > 127) type = BCV_BINARY;
      word = length;
      room = 2 * static_cast<uint32_t>(length) + 5;
      break;
    case BCV_BINARY:
      if (length > f->valueSize) length = f->valueSize;
      word = length < 0 ? 0 : length;
      room = 2 * static_cast<uint32_t>(word) + 5;
      break;
    case BCV_DECIMAL:
      // The precision and scale come from the column, not from the length passed in.
      word = f->transferLength;
      room = static_cast<uint32_t>(bcvDecimalShape(word).precision) + 4;
      break;
    case BCV_LONG:
    case BCV_SHORT:
      room = 11;
      break;
    case BCV_FLOAT:
    case BCV_DOUBLE:
      room = 32;
      break;
    case BCV_DATETIME:
      if (f->odbcType == SQL_DATE)
        word = sqlDateTimeWord(9);
      else if (f->odbcType == SQL_TIME)
        word = sqlDateTimeWord(18, 11);
      else
        word = sqlDateTimeWord(memcmp(data + 20, "000000", 6) ? 25 : 18);
      break;
    default:
      break;
  }
  // The extra byte is for the terminator.
  if (sqlTextReserve(b, room + 1)) return 1;
  return sqlFormatLiteral(&b->write, data, type, word, 1, con);
}

// Tells only equal (0) from different (1) and gives no order, so it cannot serve for sorting. Two
// null names are equal, one null name differs from any other.
int sqlNameCompare(const cmg_capabilities* con, const char* a, const char* b) {
  if (!a || !b) return a != b;
  return sqlNameCompareCounted(con, static_cast<uint32_t>(strlen(a)), a, static_cast<uint32_t>(strlen(b)), b);
}

int sqlNameCompareCounted(const cmg_capabilities* con, uint32_t an, const char* a, uint32_t bn,
                          const char* b) {
  return sqlNameEqual(con, a, an, b, bn) ? 0 : 1;
}

int sqlNameCompareToken(const cmg_capabilities* con, const JxToken* token, const char* name) {
  if (!token || !name) return !token != !name;
  return sqlNameCompareCounted(con, token->getLength(), token->getPtr(), static_cast<uint32_t>(strlen(name)),
                               name);
}

// Returns a new block that the caller owns, or null after an error. When neither the connection
// nor the query asks for values in the text, it is a plain copy with the markers left in.
char* sqlSubstitute(sql_qry* q, const char* text) {
  if (!q || !text) {
    sqlMissing(q ? "text" : "query", "sqlSubstitute");
    return nullptr;
  }
  const cmg_capabilities* con = q->connection;
  if (!con->substituteParams && !(q->flags & SQLQ_TEXT_PARAMS)) return ramAllocStr(text);
  uint32_t size = static_cast<uint32_t>(strlen(text)) + 1;
  // Each literal takes the place of its one-character marker. "a = ?" with a BCV_LONG needs 6 + 11
  // - 1 = 16 bytes, just enough for "a = -2147483648" and its terminator.
  for (uint16_t i = 0; i < q->paramCount; ++i) size += literalRoom(q->params[i]) - 1;
  if (size >= SQL_SUBSTITUTE_LIMIT) {
    // The string table holds no text for this number (and a text there would shadow the
    // utilities' messages of the same block of sixteen): the text is given here.
    JxError* e = new JxError(
        1503, "The statement with its parameter values is too long (65436 bytes or more).", JX_ERROR);
    if (e) JxErrorKeeper::addError(e);
    return nullptr;
  }
  char* out = static_cast<char*>(ramAlloc(size));
  if (!out) return nullptr;
  char* w = out;
  const char* from = text;
  for (uint16_t i = 0; i < q->paramCount; ++i) {
    // The search goes on in the original text, not in the output, so a '?' inside a value already
    // written is not taken for a marker.
    const char* marker = strFind(from, '?', '\'', 0, 0);
    if (!marker) {
      ramFree(out);
      sqlErrorById(4513);
      return nullptr;
    }
    memcpy(w, from, static_cast<size_t>(marker - from));
    w += marker - from;
    from = marker + 1;
    const SqlParamSlot& s = q->params[i];
    if (s.name && *from == s.name[0]) {
      size_t n = strlen(s.name);
      // strnlen keeps the skip from running past the end of the text when less than the name's
      // length is left.
      from += strnlen(from, n);
    }
    if (writeParam(&w, s, con)) {
      ramFree(out);
      return nullptr;
    }
  }
  strcpy(w, from);
  return out;
}
