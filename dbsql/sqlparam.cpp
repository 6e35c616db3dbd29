// Parameter slots of a query: declaring and checking their types, giving them values
// (copied, bound, NULL or text), sharing values between slots of one name and handing
// the values to the driver.
#include "dbsql/bcvconvert.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqlhstmt.h"
#include "dbsql/sqlparam.h"
#include "dbsql/sqltypemap.h"
#include "sqlquery_internal.h"
#include "dbutil/jxmemory.h"

#include <initializer_list>
#include <stddef.h>
#include <string.h>

namespace {

// The driver reads this through the length pointer of a NULL value at execution time: it
// lives as long as the library.
SQLLEN g_nullData = SQL_NULL_DATA;

const uint16_t kDefaultCharLimit = 254;

// When this holds, values are not bound to the driver. The setters then clear SQLQ_PREPARED
// instead, because a changed value makes the prepared statement out of date.
bool substitutes(const sql_qry* q) {
  return q->connection->substituteParams || (q->flags & SQLQ_TEXT_PARAMS);
}

// False for a slot and itself, so callers that want the slot included test its index as well.
// Slots without a name never match and so never share a value.
bool sameName(const sql_qry* q, const SqlParamSlot& a, const SqlParamSlot& b) {
  return &a != &b && a.name && b.name && sqlNameCompare(q->connection, a.name, b.name) == 0;
}

bool isDate(uint16_t t) { return t == BCV_DATETIME || t == BCV_DATE || t == BCV_TIME; }
bool isText(uint16_t t) { return t == BCV_CHAR || t == BCV_VARCHAR; }

// The next pointer is read before the node is freed. Caller pointers in a bound node are not
// freed, since the node does not own them.
void freeChain(SqlParamNode* n) {
  while (n) {
    SqlParamNode* next = n->next;
    ramFree(n->data);
    ramFree(n);
    n = next;
  }
}

// Adds the number only when the error object could be made; null is passed on.
JxError* numbered(unsigned short message, uint32_t number) {
  JxError* e = sqlErrorById(message);
  if (e) *e << static_cast<unsigned long>(number);
  return e;
}

// Decimal digits of a length given in bytes.
int32_t digitsOf(int32_t bytes) { return 2 * bytes - 1; }

// Packs a type's length and scale into the one number kept in the slot. A DECIMAL of 5 bytes and
// scale 2 has 9 digits and gives 9 + (2 << 16) = 131081. Text takes the larger of its length and
// the limit: with limit 254, length 100 gives 254 and length 300 gives 300.
uint32_t declaredSize(const cmg_capabilities* con, uint16_t type, int32_t length, int16_t scale) {
  const uint32_t limit = sqlParamCharLimit(con);
  switch (type) {
    case BCV_CHAR:
    case BCV_VARCHAR:
      return length > 0 && static_cast<uint32_t>(length) > limit ? static_cast<uint32_t>(length) : limit;
    case BCV_DECIMAL:
      return (static_cast<uint32_t>(digitsOf(length)) & 0xFFFF) |
             (static_cast<uint32_t>(static_cast<uint16_t>(scale)) << 16);
    case BCV_DATETIME:
    case BCV_DATE:
      return static_cast<uint32_t>(length - 1);
    case BCV_TIME:
      return (static_cast<uint32_t>(length + 10) & 0xFFFF) | (11u << 16);
    default:
      return 0;
  }
}

// Declares the slot's type or checks the given one against it.
JxStatus checkSlot(sql_qry* q, uint16_t number, uint16_t type, int32_t length, int16_t scale, bool bound) {
  // Parsing comes first because it is what makes the slots; before it, paramCount says nothing
  // about the text.
  if (sqlEnsureParsed(q)) return 1;
  if (number >= q->paramCount) {
    numbered(4527, number);
    return 1;
  }
  SqlParamSlot& s = q->params[number];
  // The first use with a type fixes the slot's type and size; later uses are compared with them. A
  // first use without a type is an error, as there is nothing to declare.
  if (!s.type) {
    if (!type) {
      numbered(4533, number);
      return 1;
    }
    s.type = type;
    s.size = declaredSize(q->connection, type, length, scale);
    return 0;
  }
  bool agrees = type == s.type;
  const uint32_t limit = sqlParamCharLimit(q->connection);
  if (agrees) switch (type) {
      case BCV_DECIMAL:
        agrees = s.size == declaredSize(q->connection, type, length, scale);
        break;
      case BCV_DATETIME:
      case BCV_DATE:
        agrees = s.size == static_cast<uint32_t>(length - 1);
        break;
      case BCV_TIME:
        // Only the low half depends on the length; the high half is the same constant for each
        // TIME slot.
        agrees = (s.size & 0xFFFF) == static_cast<uint32_t>(length + 10);
        break;
      case BCV_CHAR:
      case BCV_VARCHAR:
        // With limit 254, a bound value of length 100 does not fit a slot declared with size 300,
        // while a copied one does. A length of 300 needs a slot declared above the limit.
        if (length >= 0 && static_cast<uint32_t>(length) <= limit) {
          if (bound)
            agrees = s.size <= limit;
          else if (static_cast<uint32_t>(length) > s.size)
            s.size = static_cast<uint32_t>(length);
        } else {
          agrees = s.size > limit;
        }
        break;
      default:
        break;
    }
  if (!agrees) {
    numbered(4534, number);
    return 1;
  }
  return 0;
}

// The date-time record of a copied date, time or time stamp text.
JxStatus toRecord(uint16_t type, const char* text, int32_t length, TIMESTAMP_STRUCT* ts) {
  char full[27] = "0000-00-00 00:00:00.000000";
  int32_t word = 0;
  // "12:30:00" becomes "0000-00-00 12:30:00" with length 19. At most 15 characters are copied, so
  // 11 + 15 = 26 stays clear of the terminator in the 27-byte buffer.
  if (type == BCV_TIME && length >= 3 && text[2] == ':') {
    // A time without its date: placed after the zero date.
    int32_t n = length > 15 ? 15 : length;
    memcpy(full + 11, text, static_cast<size_t>(n));
    text = full;
    length = 11 + n;
  }
  if (type == BCV_TIME) word = 11 << 16;
  short st = sqlTextToTimestamp(text, length, word, ts);
  return st ? 1 : 0;
}

// A value node made from the caller's value: bound (pointers kept, buffers for the
// converted forms) or copied.
SqlParamNode* makeNode(const SqlParamSlot& s, bool bind, const void* data, const int32_t* length,
                       int16_t scale) {
  SqlParamNode* n = static_cast<SqlParamNode*>(ramAllocZ(sizeof(SqlParamNode)));
  if (!n) return nullptr;
  const int32_t given = length ? *length : 0;
  n->length = given;
  if (bind) {
    n->callerData = data;
    n->callerLength = length;
  }
  // Frees the half-made node with its buffer, so a failed conversion leaves nothing behind. The
  // slot has not been touched at this point.
  auto fail = [&]() -> SqlParamNode* {
    ramFree(n->data);
    ramFree(n);
    return nullptr;
  };
  if (s.type == BCV_DECIMAL) {
    const int32_t digits = static_cast<int32_t>(s.size & 0xFFFF);
    // Room for the digits, or for the scale if it is larger, plus 4 bytes: 9 digits with scale 2
    // take 13, 3 digits with scale 5 take 9. A negative scale adds its zeros, so 9 digits with
    // scale -2 take 15.
    const uint32_t room =
        static_cast<uint32_t>(scale >= 0 ? (digits > scale ? digits : scale) + 4 : digits - scale + 4);
    if (!(n->data = static_cast<uint8_t*>(ramAllocZ(room)))) return fail();
    if (!bind) {
      if (given < 0) {
        n->length = SQL_NULL_DATA;
      } else {
        int32_t got = sqlDecimalToText(static_cast<const uint8_t*>(data), bcvDecimalWord(digits, scale),
                                       reinterpret_cast<char*>(n->data), static_cast<int32_t>(room));
        // Zero means the conversion failed. Otherwise the count includes one byte more than the
        // text, which the stored length leaves out.
        if (!got) return fail();
        n->length = got - 1;
      }
    }
  } else if (isDate(s.type)) {
    if (!(n->data = static_cast<uint8_t*>(ramAllocZ(sizeof(TIMESTAMP_STRUCT))))) return fail();
    // A date or a time is three 16-bit fields of the record, hence 6 bytes; a time stamp is the
    // whole record.
    n->length = s.type == BCV_DATETIME ? static_cast<SQLLEN>(sizeof(TIMESTAMP_STRUCT)) : 6;
    if (!bind) {
      if (given < 0)
        n->length = SQL_NULL_DATA;
      else if (toRecord(s.type, static_cast<const char*>(data), given,
                        reinterpret_cast<TIMESTAMP_STRUCT*>(n->data)))
        return fail();
    }
  } else if (!bind && given >= 0) {
    const uint32_t bytes = static_cast<uint32_t>(given);
    // An empty value still gets one byte, so its data pointer is not null and it stays distinct
    // from NULL.
    if (!(n->data = static_cast<uint8_t*>(ramAlloc(bytes ? bytes : 1)))) return fail();
    if (bytes) memcpy(n->data, data, bytes);
  }
  return n;
}

// Negative lengths, which mark NULL, add nothing to the total.
uint32_t chainLength(const SqlParamNode* n) {
  uint32_t total = 0;
  for (; n; n = n->next)
    if (n->length > 0) total += static_cast<uint32_t>(n->length);
  return total;
}

// Hands slot i's value (or NULL) to the statement.
JxStatus bindSlot(sql_qry* q, uint16_t i) {
  SqlParamSlot& s = q->params[i];
  cmg_capabilities* con = q->connection;
  if (!s.type && !s.values) return 0;  // nothing declared: nothing to hand over
  SqlLayerBinding b;
  // A slot can hold a text from sqlXSetParam without a declared type; it is then handed over as
  // VARCHAR.
  if (!sqlLayerBinding(s.type ? s.type : uint16_t{BCV_VARCHAR}, &b)) {
    numbered(4533, i);
    return 1;
  }
  const uint32_t limit = sqlParamCharLimit(con);
  SQLSMALLINT cType = b.cType, sqlType = b.sqlType, scale = 0;
  SQLULEN precision = static_cast<SQLULEN>(b.precision);
  SQLPOINTER data = nullptr;
  // NULL is the default: unless a value is found below, the driver gets no data and the NULL
  // marker.
  SQLLEN* length = &g_nullData;
  SQLLEN bufferLength = 0;  // the bytes at data (0: no buffer, NULL or pieces)
  SqlParamNode* n = s.values;
  if (s.flags & SQLP_TEXT) {
    cType = SQL_C_CHAR;
    sqlType = SQL_VARCHAR;
    precision = limit;
    if (n) {
      data = n->data;
      length = &n->length;
      bufferLength = n->length > 0 ? n->length : 0;
    }
  } else if (s.type == BCV_DECIMAL) {
    sqlType = SQL_NUMERIC;
    precision = s.size & 0xFFFF;
    scale = static_cast<SQLSMALLINT>(s.size >> 16);
  } else if (s.type == BCV_DATETIME || s.type == BCV_DATE) {
    // A date goes as the record's first six bytes (year, month, day).
    precision = s.size + 1;
    // The scale is what the size has beyond 20: a declared length of 27 gives size 26 and scale 6,
    // while a length of 11 gives size 10 and scale 0.
    scale = static_cast<SQLSMALLINT>(s.size > 20 ? s.size - 20 : 0);
  } else if (s.type == BCV_TIME) {
    precision = 8;
  }
  if (n && !(s.flags & SQLP_TEXT)) {
    if (n->next) {
      // Several pieces: sent at execution; the driver hands back the slot number.
      const uint32_t total = chainLength(n);
      // With limit 254, pieces of 200 and 100 bytes give a total of 300, so the precision is 300
      // and a text goes as SQL_LONGVARCHAR. The length marker is then -400.
      precision = limit > s.size ? limit : s.size;
      if (total > precision) precision = total;
      if (s.type == BCV_BINARY)
        sqlType = SQL_LONGVARBINARY;
      else if (total > limit)
        sqlType = SQL_LONGVARCHAR;
      data = reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(i));
      // The marker of data at execution with the total length: drivers size their
      // buffer for the pieces from it.
      s.piecesLength = SQL_LEN_DATA_AT_EXEC(static_cast<SQLLEN>(total));
      length = &s.piecesLength;
    } else {
      if (s.type == BCV_DECIMAL || isDate(s.type))
        data = s.type == BCV_TIME ? n->data + offsetof(TIMESTAMP_STRUCT, hour) : n->data;
      else
        data = const_cast<void*>(n->callerData ? n->callerData : n->data);
      length = n->length < 0 ? &g_nullData : &n->length;
      bufferLength = n->length > 0 ? n->length : 0;
      if (isText(s.type) || s.type == BCV_BINARY) {
        const uint32_t l = n->length > 0 ? static_cast<uint32_t>(n->length) : 0;
        precision = l > limit ? l : limit;
        if (l > limit) sqlType = s.type == BCV_BINARY ? SQL_LONGVARBINARY : SQL_LONGVARCHAR;
      }
    }
  } else if (!n && isText(s.type) && s.size > limit) {
    sqlType = SQL_LONGVARCHAR;
  }
  // Bound with the buffer's length: through SQLSetParam the 32-bit driver stack cut or
  // padded text and byte values to 8 bytes (as it did the edit statements' values).
  SqlLock lock(&q->lock);
  // Slots count from 0 here, but ODBC numbers parameters from 1.
  return sqlCheckHstmt(con, q->hstmt,
                       SQLBindParameter(q->hstmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, cType,
                                        sqlType, precision, scale, data, bufferLength, length))
             ? 1
             : 0;
}

// Bit 0 of slot i and its namesakes set or cleared.
void markValue(sql_qry* q, uint16_t i, bool has) {
  for (uint16_t j = 0; j < q->paramCount; ++j) {
    SqlParamSlot& t = q->params[j];
    if (j != i && !sameName(q, q->params[i], t)) continue;
    if (has)
      t.flags |= SQLP_HAS_VALUE;
    else
      t.flags &= ~SQLP_HAS_VALUE;
  }
}

// Removes slot i's values (the chain it shares with its namesakes), leaving it with or
// without a value.
void clearSlot(sql_qry* q, uint16_t i, bool hasValue) {
  // Namesakes share one chain, so their pointers are dropped first and the chain is freed once,
  // after the loop. They also take over the slot's type and size, which stay declared.
  SqlParamSlot& s = q->params[i];
  for (uint16_t j = 0; j < q->paramCount; ++j) {
    SqlParamSlot& t = q->params[j];
    if (!sameName(q, s, t)) continue;
    if (t.values != s.values) freeChain(t.values);
    t.values = nullptr;
    t.size = s.size;
    t.type = s.type;
    t.flags &= ~(SQLP_BOUND | SQLP_TEXT);
  }
  freeChain(s.values);
  s.values = nullptr;
  s.flags &= ~(SQLP_BOUND | SQLP_TEXT);
  markValue(q, i, hasValue);
}

// The statement set up when the query has none; the query's values are handed over
// then. Else slot i and its namesakes are bound.
JxStatus bindSlotAndNamesakes(sql_qry* q, uint16_t i) {
  // sqlSetupHstmt binds all slots, this one included, so nothing is left to do after it.
  if (!q->hstmt) return sqlSetupHstmt(q);
  for (uint16_t j = 0; j < q->paramCount; ++j)
    if ((j == i || sameName(q, q->params[i], q->params[j])) && bindSlot(q, j)) return 1;
  return 0;
}

// What sqlBindSetParam needs to undo a change. The values pointer is only borrowed; the chain
// still belongs to the slots.
struct Saved {
  SqlParamNode* values;
  uint16_t flags, type;
  uint32_t size;
};

}  // namespace

uint16_t sqlParamCharLimit(const cmg_capabilities* con) {
  // A missing connection or a zero limit falls back to 254.
  return con && con->paramCharLength ? con->paramCharLength : kDefaultCharLimit;
}

// Namesakes are counted singly: one unset name used twice counts as two. A NULL set on purpose is
// not missing.
uint16_t sqlParamsMissing(const sql_qry* q) {
  uint16_t n = 0;
  for (uint16_t i = 0; i < q->paramCount; ++i)
    if (!(q->params[i].flags & SQLP_HAS_VALUE)) ++n;
  return n;
}

void sqlFreeParamSlots(SqlParamSlot* slots, uint16_t count) {
  if (!slots) return;
  for (uint16_t i = 0; i < count; ++i) {
    SqlParamSlot& s = slots[i];
    bool shared = false;
    // A chain shared by namesakes is freed at the first slot that holds it. Later slots find the
    // same pointer in an earlier one and skip it; without this the chain would be freed twice.
    for (uint16_t j = 0; j < i && !shared; ++j) shared = s.values && slots[j].values == s.values;
    if (!shared) freeChain(s.values);
    for (char* t : {s.name, s.prompt, s.defaultText, s.format}) ramFree(t);
  }
  ramFree(slots);
}

JxStatus sqlMakeParamSlots(sql_qry* q, SqlParamEntry* entries, uint16_t count) {
  SqlParamSlot* slots = nullptr;
  if (count) {
    slots = static_cast<SqlParamSlot*>(ramAllocZ(static_cast<uint32_t>(sizeof(SqlParamSlot)) * count));
    // Failing here leaves the query's present slots and the entries' names as they were.
    if (!slots) return 1;
    for (uint16_t i = 0; i < count; ++i) {
      slots[i].name = entries[i].name;
      // The name moves to the slot, which frees it later; clearing it keeps the entry from owning
      // it too.
      entries[i].name = nullptr;
    }
  }
  sqlFreeParamSlots(q->params, q->paramCount);
  q->params = slots;
  q->markerCount = q->paramCount = count;
  return 0;
}

JxStatus sqlRebindParams(sql_qry* q) {
  if (substitutes(q)) return 0;
  for (uint16_t i = 0; i < q->paramCount; ++i)
    if (bindSlot(q, i)) return 1;
  return 0;
}

JxStatus sqlSetupHstmt(sql_qry* q) {
  if (!q->hstmt) {
    if (sqlPrepareCursor(q, q->connection, q->cursorOptions)) return 1;
    // A new statement has not been prepared yet, whatever the flag said about the one before.
    q->flags &= ~SQLQ_PREPARED;
  }
  return sqlRebindParams(q);
}

JxStatus sqlClearParam(sql_qry* q, uint16_t number) {
  if (!q) return sqlMissing("query", "sqlClearParam");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  if (sqlEnsureParsed(q)) return 1;
  if (number >= q->paramCount) {
    numbered(4527, number);
    return 1;
  }
  // Clears the namesakes as well and marks them all as lacking a value, so sqlParamsMissing counts
  // them again.
  clearSlot(q, number, false);
  if (substitutes(q)) q->flags &= ~SQLQ_PREPARED;
  return 0;
}

JxStatus sqlInitParam(sql_qry* q, uint16_t number, uint16_t type, int32_t length, int16_t scale) {
  if (!q) return sqlMissing("query", "sqlInitParam");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  return checkSlot(q, number, type, length, scale, false);
}

JxStatus sqlSetParamNull(sql_qry* q, uint16_t number, uint16_t type, int32_t length, int16_t scale) {
  if (!q) return sqlMissing("query", "sqlSetParamNull");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  if (sqlEnsureParsed(q)) return 1;
  // Without a type the declared one is used, and length and scale are worked back from the slot's
  // size so that checkSlot finds them in agreement.
  if (!type && number < q->paramCount && q->params[number].type) {
    const SqlParamSlot& s = q->params[number];
    type = s.type;
    switch (type) {
      case BCV_DECIMAL:
        // Reverses digitsOf: 9 digits give (9 + 1) / 2 = 5 bytes.
        length = static_cast<int32_t>(((s.size & 0xFFFF) + 1) / 2);
        scale = static_cast<int16_t>(s.size >> 16);
        break;
      case BCV_DATETIME:
      case BCV_DATE:
        length = static_cast<int32_t>(s.size + 1);
        scale = static_cast<int16_t>(s.size > 20 ? s.size - 20 : 0);
        break;
      case BCV_TIME:
        length = static_cast<int32_t>(s.size & 0xFFFF) - 10;
        break;
      default:
        length = 0;
        break;
    }
  }
  if (checkSlot(q, number, type, length, scale, false)) return 1;
  // Marked as having a value although the chain is empty; bindSlot turns that into NULL.
  clearSlot(q, number, true);
  if (substitutes(q)) {
    q->flags &= ~SQLQ_PREPARED;
    return 0;
  }
  return bindSlotAndNamesakes(q, number);
}

// An unknown name is no error: the status is 0 and the number stays -1. For a name used more than
// once the first slot is given.
JxStatus sqlParamNum(sql_qry* q, const char* name, int32_t* number) {
  if (number) *number = -1;
  if (!q || !name || !number) return sqlMissing(!q ? "query" : !name ? "name" : "result", "sqlParamNum");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  if (sqlEnsureParsed(q)) return 1;
  for (uint16_t i = 0; i < q->paramCount; ++i)
    if (q->params[i].name && sqlNameCompare(q->connection, q->params[i].name, name) == 0) {
      *number = i;
      break;
    }
  return 0;
}

JxStatus sqlBindSetParam(sql_qry* q, uint16_t number, short bind, const void* data, uint16_t type,
                         const int32_t* length, int16_t scale) {
  if (!q) return sqlMissing("query", "sqlBindSetParam");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  if (!length) return sqlMissing("length", "sqlBindSetParam");
  // The value may be null only with a negative length, which means NULL.
  if (!data && *length >= 0) return sqlMissing("value", "sqlBindSetParam");
  if (checkSlot(q, number, type, type == BCV_DECIMAL ? *length : *length, scale, bind != 0)) return 1;
  SqlParamSlot& s = q->params[number];
  // A further copied text or byte value is added to the one already there: "ab" and then "cd" make
  // one value of two pieces, which bindSlot sends at execution. Other values, and bound ones,
  // replace what was there.
  const bool append = !bind && (isText(type) || type == BCV_BINARY) && !(s.flags & SQLP_TEXT);
  // A piece cannot be added to a bound value, whose data belongs to the caller.
  if (append && (s.flags & SQLP_BOUND) && s.values) {
    sqlErrorById(4529);
    return 1;
  }
  SqlParamNode* node = makeNode(s, bind != 0, data, length, scale);
  if (!node) return 1;
  // Everything a failure puts back.
  Saved* saved = static_cast<Saved*>(ramAlloc(static_cast<uint32_t>(sizeof(Saved)) * q->paramCount));
  if (!saved) {
    freeChain(node);
    return 1;
  }
  // Taken after checkSlot, so a type declared by this very call survives a later failure.
  for (uint16_t j = 0; j < q->paramCount; ++j)
    saved[j] = {q->params[j].values, q->params[j].flags, q->params[j].type, q->params[j].size};
  SqlParamNode* old = nullptr;
  SqlParamNode** last = nullptr;
  if (append && s.values) {
    // Ends up at the link that receives the new node, so a failure can cut the node off again.
    last = &s.values;
    while (*last) last = &(*last)->next;
    *last = node;
  } else {
    // The old chain is kept until the driver has accepted the new value, as a failure puts it
    // back.
    old = s.values;
    s.values = node;
  }
  s.flags =
      static_cast<uint16_t>((s.flags & ~(SQLP_BOUND | SQLP_TEXT)) | SQLP_HAS_VALUE | (bind ? SQLP_BOUND : 0));
  for (uint16_t j = 0; j < q->paramCount; ++j) {
    SqlParamSlot& t = q->params[j];
    if (!sameName(q, s, t)) continue;
    // The old chain and the new one are both still needed here; only a different chain held by a
    // namesake is freed.
    if (t.values != old && t.values != s.values) freeChain(t.values);
    t.values = s.values;
    t.flags = s.flags;
    t.type = s.type;
    t.size = s.size;
  }
  JxStatus st = 0;
  if (substitutes(q))
    q->flags &= ~SQLQ_PREPARED;
  else
    st = bindSlotAndNamesakes(q, number);
  if (st) {
    for (uint16_t j = 0; j < q->paramCount; ++j) {
      SqlParamSlot& t = q->params[j];
      t.values = saved[j].values;
      t.flags = saved[j].flags;
      t.type = saved[j].type;
      t.size = saved[j].size;
    }
    // Needed before the node is freed, or the restored chain would end in a freed piece.
    if (last) *last = nullptr;
    freeChain(node);
    // The restored values go back to the driver as they were.
    if (q->hstmt) sqlRebindParams(q);
  } else {
    // Null after an append, as nothing was replaced then.
    freeChain(old);
  }
  ramFree(saved);
  return st;
}

JxStatus sqlXSetParam(sql_qry* q, const char* format, uint8_t kind, uint16_t number, const char* name,
                      const char* value) {
  if (!q) return sqlMissing("query", "sqlXSetParam");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  if (!value) return sqlMissing("value", "sqlXSetParam");
  if (sqlEnsureParsed(q)) return 1;
  if (number > q->paramCount) {
    numbered(4522, number);
    return 1;
  }
  uint16_t i = 0;
  // Here numbers count from 1, and 0 means the slot is looked up by name; the other calls count
  // from 0.
  if (number) {
    i = static_cast<uint16_t>(number - 1);
  } else {
    bool found = false;
    for (; name && i < q->paramCount && !found;)
      if (q->params[i].name && sqlNameCompare(q->connection, q->params[i].name, name) == 0)
        found = true;
      else
        ++i;
    if (!found) {
      JxError* e = sqlErrorById(SQLMSG_MISSING_ARGUMENT);
      if (e)
        *e << "parameter of that name"
           << "sqlXSetParam";
      return 1;
    }
  }
  SqlParamSlot& s = q->params[i];
  const uint32_t n = static_cast<uint32_t>(strlen(value));
  SqlParamNode* node = static_cast<SqlParamNode*>(ramAllocZ(sizeof(SqlParamNode)));
  char* text = static_cast<char*>(ramAllocStr(value));
  // One copy of the format for each slot that takes the value.
  uint16_t takers = 0;
  for (uint16_t j = 0; j < q->paramCount; ++j)
    if (j == i || sameName(q, s, q->params[j])) ++takers;
  char** formats = static_cast<char**>(ramAllocZ(static_cast<uint32_t>(sizeof(char*)) * takers));
  // All memory is obtained before the slot is changed, so a failure leaves the former value in
  // place.
  bool failed = !node || !text || !formats;
  for (uint16_t k = 0; !failed && format && k < takers; ++k) failed = !(formats[k] = ramAllocStr(format));
  if (failed) {
    for (uint16_t k = 0; formats && k < takers; ++k) ramFree(formats[k]);
    ramFree(formats);
    ramFree(text);
    ramFree(node);
    return 1;
  }
  node->data = reinterpret_cast<uint8_t*>(text);
  node->length = n;
  clearSlot(q, i, true);
  uint16_t k = 0;
  for (uint16_t j = 0; j < q->paramCount; ++j) {
    SqlParamSlot& t = q->params[j];
    if (j != i && !sameName(q, s, t)) continue;
    // The takers share this one node, which is why clearSlot and sqlFreeParamSlots take care to
    // free a chain once.
    t.values = node;
    t.flags |= SQLP_HAS_VALUE | SQLP_TEXT;
    t.kind = kind;
    ramFree(t.format);
    // Each slot owns its copy of the format, or null if none was given. The takers are met in the
    // same number as counted above, so k stays within the array.
    t.format = formats[k++];
  }
  // Frees only the array; the copies now belong to the slots.
  ramFree(formats);
  // From now on substitutes() holds for the whole query, so its other values are no longer bound
  // to the driver either.
  q->flags = (q->flags | SQLQ_TEXT_PARAMS) & ~SQLQ_PREPARED;
  return 0;
}
