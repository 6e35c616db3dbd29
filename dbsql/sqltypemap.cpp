// The type maps, binding sizes, value packing and normalising of fetched values.
#include "dbsql/sqltypemap.h"

#include "bcvdigits_internal.h"

#include "dbsql/bcvkept.h"

#include "dbsql/sqlengine.h"
#include "dbsql/sqlmessages.h"
#include "dbutil/utl_messages.h"

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

short fail(short id) {
  sqlErrorById(static_cast<unsigned short>(id));
  return id;
}

bool isCharacter(int16_t t) { return t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_LONGVARCHAR; }
bool isBinary(int16_t t) { return t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY; }
bool isNumeric(int16_t t) { return t == SQL_BIGINT || t == SQL_NUMERIC || t == SQL_DECIMAL; }
bool isDateTime(int16_t t) { return t == SQL_DATE || t == SQL_TIME || t == SQL_TIMESTAMP; }

// The packed bytes of a decimal up to precision 126, made on the stack.
const size_t kLocalPackedBytes = 64;

}  // namespace

uint16_t sqlODBCtoSQLdatatype(int16_t t) {
  switch (t) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
      return BCV_SHORT;
    case SQL_BIGINT:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      return BCV_DECIMAL;
    case SQL_LONGVARBINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARCHAR:
    case SQL_VARCHAR:
      return BCV_VARCHAR;
    case SQL_BINARY:
    case SQL_CHAR:
      return BCV_CHAR;
    case SQL_INTEGER:
      return BCV_LONG;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return BCV_DOUBLE;
    case SQL_REAL:
      return BCV_FLOAT;
    case SQL_DATE:
    case SQL_TIME:
    case SQL_TIMESTAMP:
      return BCV_DATETIME;
    default:
      return BCV_UNKNOWN;
  }
}

int16_t sqlBindCType(int16_t t) {
  switch (t) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
      return SQL_C_SHORT;
    case SQL_BIGINT:
    case SQL_LONGVARCHAR:
    case SQL_CHAR:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_VARCHAR:
      return SQL_C_CHAR;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return SQL_C_BINARY;
    case SQL_INTEGER:
      return SQL_C_LONG;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return SQL_C_DOUBLE;
    case SQL_REAL:
      return SQL_C_FLOAT;
    case SQL_DATE:
      return SQL_C_DATE;
    case SQL_TIME:
      return SQL_C_TIME;
    case SQL_TIMESTAMP:
      return SQL_C_TIMESTAMP;
    default:
      return BCV_UNKNOWN;
  }
}

int16_t sqlParamCType(int16_t t) { return sqlBindCType(t); }

int16_t sqlTimestampCType(int16_t t) { return isDateTime(t) ? SQL_C_TIMESTAMP : sqlBindCType(t); }

int sqlLayerBinding(uint16_t layer, SqlLayerBinding* out) {
  static const struct {
    uint16_t layer;
    SqlLayerBinding binding;
  } table[] = {
      {BCV_CHAR, {SQL_C_CHAR, SQL_VARCHAR, 65023}},
      {BCV_VARCHAR, {SQL_C_CHAR, SQL_VARCHAR, 65023}},
      {BCV_DECIMAL, {SQL_C_CHAR, SQL_VARCHAR, 32767}},
      {BCV_LONG, {SQL_C_LONG, SQL_INTEGER, 10}},
      {BCV_SHORT, {SQL_C_SHORT, SQL_SMALLINT, 5}},
      {BCV_FLOAT, {SQL_C_FLOAT, SQL_REAL, 7}},
      {BCV_DOUBLE, {SQL_C_DOUBLE, SQL_DOUBLE, 15}},
      {BCV_DATETIME, {SQL_C_TIMESTAMP, SQL_TIMESTAMP, 32767}},
      {BCV_BINARY, {SQL_C_BINARY, SQL_VARBINARY, 65023}},
      {BCV_DATE, {SQL_C_DATE, SQL_DATE, 10}},
      {BCV_TIME, {SQL_C_TIME, SQL_TIME, 8}},
  };
  for (const auto& row : table)
    if (row.layer == layer) {
      *out = row.binding;
      return 1;
    }
  *out = SqlLayerBinding{static_cast<int16_t>(BCV_UNKNOWN), static_cast<int16_t>(BCV_UNKNOWN), 32767};
  return 0;
}

int32_t sqlfldtoODBCprecision(const SqlColumnShape* c) {
  int16_t t = c->odbcType;
  if (t == SQL_BIT) return 1;
  if (t == SQL_TINYINT) return 3;
  if (isNumeric(t)) return c->precision;
  if (isCharacter(t) || isBinary(t)) return c->length;
  switch (t) {
    case SQL_INTEGER:
      return 10;
    case SQL_SMALLINT:
      return 5;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return 15;
    case SQL_REAL:
      return 7;
    case SQL_DATE:
    case SQL_TIMESTAMP:
      return c->length + 1;
    case SQL_TIME:
      return 8;
    default:
      return 0;
  }
}

int32_t sqlColumnBufferLength(const SqlColumnShape* c) {
  int16_t t = c->odbcType;
  if (isCharacter(t)) return c->length + 1;
  if (isNumeric(t)) {
    int32_t p = (c->precision & ~1) + 1, s = c->scale;
    if (s < 0) return p - s + 3;
    return (p > s ? p : s) + 3;
  }
  if (isDateTime(t)) return 16;
  // A fixed number is fetched as its buffer type, which may be wider than the width
  // the driver reports (a bit is 1 wide and fetched as a 16-bit integer).
  int32_t typeSize = 0;
  switch (sqlBindCType(t)) {
    case SQL_C_SHORT:
      typeSize = 2;
      break;
    case SQL_C_LONG:
    case SQL_C_FLOAT:
      typeSize = 4;
      break;
    case SQL_C_DOUBLE:
      typeSize = 8;
      break;
    default:
      break;
  }
  return c->length > typeSize ? c->length : typeSize;
}

int32_t sqlParamLength(int16_t t, int32_t valueLength) {
  if (valueLength <= 0) return valueLength;
  if (isNumeric(t)) return SQL_NTS;
  if (t == SQL_DATE || t == SQL_TIME) return 6;
  if (t == SQL_TIMESTAMP) return 16;
  return valueLength;
}

int32_t sqlDecimalToText(const uint8_t* value, int32_t word, char* out, int32_t outSize) {
  BcvDecimalShape shape = bcvDecimalShape(word);
  int bytes = shape.bytes();
  if (bcvValidateDecimal(value, static_cast<uint16_t>(bytes))) return 0;
  std::string text;
  int nibbles = bytes * 2 - 1;
  int fractionAt = shape.precision - shape.scale;  // digits before the point
  bool any = false, zero = true;
  for (int i = 0; i < shape.precision; i++) {
    int n = i + nibbles - shape.precision;
    char digit = static_cast<char>('0' + ((n % 2 == 0) ? value[n / 2] >> 4 : value[n / 2] & 0xF));
    if (digit != '0') zero = false;
    if (i == fractionAt) {
      if (!any) text += '0';
      text += '.';
      any = true;
    }
    if (!any && digit == '0') continue;  // leading zeros
    text += digit;
    any = true;
  }
  if (zero)
    text = "0";
  else if ((value[bytes - 1] & 0xF) == BCV_MINUS)
    text.insert(text.begin(), '-');
  int32_t needed = static_cast<int32_t>(text.size()) + 1;
  if (needed > outSize) {
    JxError* e = sqlErrorById(SQLMSG_BUFFER_TOO_SMALL);
    if (e) *e << "decimal text" << static_cast<long>(needed) << static_cast<long>(outSize);
    return 0;
  }
  memcpy(out, text.c_str(), needed);
  return needed;
}

short sqlTextToDecimal(char* buffer, int32_t bufferSize, int32_t word, int32_t* length) {
  BcvDecimalShape shape = bcvDecimalShape(word);
  int32_t textLength = *length < bufferSize ? *length : bufferSize;
  // The packed value is made beside the text it is read from; decimals of usual
  // precisions take no heap block.
  uint8_t local[kLocalPackedBytes];
  const size_t bytes = static_cast<size_t>(shape.bytes());
  uint8_t* packed = bytes <= sizeof local ? local : static_cast<uint8_t*>(malloc(bytes));
  if (!packed) {
    JxErrorKeeper::addMemoryError();
    return MSG_OUT_OF_MEMORY;
  }
  short status = bcvNumberTextToDecimal(buffer, textLength, word, packed);
  if (!status && shape.bytes() > bufferSize) {
    JxError* e = sqlErrorById(SQLMSG_BUFFER_TOO_SMALL);
    if (e) *e << "packed decimal" << static_cast<long>(shape.bytes()) << static_cast<long>(bufferSize);
    status = SQLMSG_BUFFER_TOO_SMALL;
  }
  if (!status) {
    memcpy(buffer, packed, bytes);
    *length = shape.bytes();
  }
  if (packed != local) free(packed);
  return status;
}

short sqlTextToTimestamp(const char* text, int32_t length, int32_t word, TIMESTAMP_STRUCT* out) {
  int start = (static_cast<uint32_t>(word) >> 16) & 0xFFFF;
  if (length > 26) length = 26;
  bool digitsOk = true;
  auto part = [&](int at, int width) {
    int v = 0;
    for (int k = at; k < at + width; k++) {
      if (k >= length) return v * 1;  // a part beyond the text is 0 (its rest too)
      if (text[k] < '0' || text[k] > '9') digitsOk = false;
      v = v * 10 + (text[k] - '0');
    }
    return v;
  };
  struct Field {
    int at, width, low, high;
    short message;
  };
  TIMESTAMP_STRUCT ts = {};
  digitsOk = true;
  int year = part(0, 4);
  bool yearOk = digitsOk;
  digitsOk = true;
  int month = part(5, 2);
  bool monthOk = digitsOk;
  digitsOk = true;
  int day = part(8, 2);
  bool dayOk = digitsOk;
  digitsOk = true;
  int hour = part(11, 2);
  bool hourOk = digitsOk;
  digitsOk = true;
  int minute = part(14, 2);
  bool minuteOk = digitsOk;
  digitsOk = true;
  int second = part(17, 2);
  bool secondOk = digitsOk;
  // Fraction digits scaled to nanoseconds.
  uint32_t fraction = 0;
  bool fractionOk = true;
  int fractionDigits = length > 20 ? length - 20 : 0;
  for (int k = 0; k < fractionDigits; k++) {
    if (text[20 + k] < '0' || text[20 + k] > '9') fractionOk = false;
    fraction = fraction * 10 + (text[20 + k] - '0');
  }
  static const uint32_t factors[] = {0, 100000000, 10000000, 1000000, 100000, 10000, 1000};
  if (fractionDigits > 0) {
    if (!fractionOk || fraction > 999999000u / factors[fractionDigits]) return fail(BCV_INVALID_FRACTION);
    fraction *= factors[fractionDigits];
  }
  if (start <= 0) {
    if (!yearOk || year < 1 || year > 9999) return fail(BCV_INVALID_YEAR);
  }
  if (start <= 5) {
    if (!monthOk || month < 1 || month > 12) return fail(BCV_INVALID_MONTH);
  }
  if (start <= 8) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int last = month >= 1 && month <= 12 ? lengths[month - 1] + (month == 2 && leap) : 31;
    if (!dayOk || day < 1 || day > last) return fail(BCV_INVALID_DAY);
  }
  if (!hourOk || hour >= 24) return fail(BCV_INVALID_HOUR);
  if (!minuteOk || minute >= 60) return fail(BCV_INVALID_MINUTE);
  if (!secondOk || second >= 60) return fail(BCV_INVALID_SECOND);
  ts.year = static_cast<SQLSMALLINT>(year);
  ts.month = static_cast<SQLUSMALLINT>(month);
  ts.day = static_cast<SQLUSMALLINT>(day);
  ts.hour = static_cast<SQLUSMALLINT>(hour);
  ts.minute = static_cast<SQLUSMALLINT>(minute);
  ts.second = static_cast<SQLUSMALLINT>(second);
  ts.fraction = fraction;
  *out = ts;
  return BCV_OK;
}

short sqlTimestampToText(const TIMESTAMP_STRUCT* in, int timeOnly, char* out26) {
  // Only parts that fit their places make a text: a driver's answer outside them is
  // refused rather than written over the neighbouring places.
  if (!timeOnly) {
    if (in->year < 0 || in->year > 9999) return fail(BCV_INVALID_YEAR);
    if (in->month > 12) return fail(BCV_INVALID_MONTH);
    if (in->day > 31) return fail(BCV_INVALID_DAY);
  }
  if (in->hour > 23) return fail(BCV_INVALID_HOUR);
  if (in->minute > 59) return fail(BCV_INVALID_MINUTE);
  if (in->second > 59) return fail(BCV_INVALID_SECOND);
  if (in->fraction > 999999999u) return fail(BCV_INVALID_FRACTION);
  // Every part is in range here, so each fills its places exactly:
  // "yyyy-mm-dd hh:ii:ss.ffffff".
  using bcvfmt::bcvFixedDigits;
  memcpy(out26, "0000-00-00 00:00:00.000000", BCV_DATETIME_LENGTH);
  if (!timeOnly) {
    bcvFixedDigits(static_cast<unsigned>(in->year), 4, out26);
    bcvFixedDigits(in->month, 2, out26 + 5);
    bcvFixedDigits(in->day, 2, out26 + 8);
  }
  // A zero part is already in place: a date's time costs nothing.
  if (in->hour) bcvFixedDigits(in->hour, 2, out26 + 11);
  if (in->minute) bcvFixedDigits(in->minute, 2, out26 + 14);
  if (in->second) bcvFixedDigits(in->second, 2, out26 + 17);
  if (in->fraction >= 1000) bcvFixedDigits(static_cast<unsigned>(in->fraction / 1000), 6, out26 + 20);
  return BCV_OK;
}

namespace {

// Reads up to `most` digits (at least one) at *p into *value; *digits counts them.
bool readDigits(const char** p, const char* end, int most, uint32_t* value, int* digits = nullptr) {
  uint32_t v = 0;
  int n = 0;
  while (*p < end && n < most && **p >= '0' && **p <= '9') {
    v = v * 10 + static_cast<uint32_t>(**p - '0');
    ++*p;
    ++n;
  }
  if (digits) *digits = n;
  *value = v;
  return n > 0;
}

// "HH:MM[:SS[.fff...]]" at *p into the time of ts.
bool readTimeText(const char** p, const char* end, TIMESTAMP_STRUCT* ts) {
  uint32_t hour = 0, minute = 0, second = 0;
  if (!readDigits(p, end, 2, &hour) || *p >= end || **p != ':') return false;
  ++*p;
  if (!readDigits(p, end, 2, &minute)) return false;
  if (*p < end && **p == ':') {
    ++*p;
    if (!readDigits(p, end, 2, &second)) return false;
    if (*p < end && **p == '.') {
      ++*p;
      uint32_t fraction = 0;
      int digits = 0;
      if (!readDigits(p, end, 9, &fraction, &digits)) return false;
      while (digits++ < 9) fraction *= 10;
      while (*p < end && **p >= '0' && **p <= '9') ++*p;  // places past nanoseconds
      ts->fraction = fraction;
    }
  }
  if (hour > 23 || minute > 59 || second > 59) return false;
  ts->hour = static_cast<SQLUSMALLINT>(hour);
  ts->minute = static_cast<SQLUSMALLINT>(minute);
  ts->second = static_cast<SQLUSMALLINT>(second);
  return true;
}

// A Julian day number (days since noon of 1 January 4713 BC, Julian calendar) as the
// civil date and time it names, to the millisecond (Meeus' conversion).
bool julianDayToTimestamp(double day, TIMESTAMP_STRUCT* ts) {
  if (!(day >= 1721425.5 && day < 5373484.5)) return false;  // years 1 to 9999
  const int64_t ms = static_cast<int64_t>(day * 86400000.0 + 0.5) + 43200000;
  const int64_t z = ms / 86400000;
  const int64_t alpha = static_cast<int64_t>((static_cast<double>(z) - 1867216.25) / 36524.25);
  const int64_t a = z + 1 + alpha - alpha / 4;
  const int64_t b = a + 1524;
  const int64_t c = static_cast<int64_t>((static_cast<double>(b) - 122.1) / 365.25);
  const int64_t d = (36525 * c) / 100;
  const int64_t e = static_cast<int64_t>(static_cast<double>(b - d) / 30.6001);
  const int64_t dayOfMonth = b - d - static_cast<int64_t>(30.6001 * static_cast<double>(e));
  const int64_t month = e < 14 ? e - 1 : e - 13;
  const int64_t year = month > 2 ? c - 4716 : c - 4715;
  const int64_t inDay = ms % 86400000;
  ts->year = static_cast<SQLSMALLINT>(year);
  ts->month = static_cast<SQLUSMALLINT>(month);
  ts->day = static_cast<SQLUSMALLINT>(dayOfMonth);
  ts->hour = static_cast<SQLUSMALLINT>(inDay / 3600000);
  ts->minute = static_cast<SQLUSMALLINT>(inDay / 60000 % 60);
  ts->second = static_cast<SQLUSMALLINT>(inDay / 1000 % 60);
  ts->fraction = static_cast<SQLUINTEGER>(inDay % 1000) * 1000000u;
  return true;
}

// A date or time as a database keeps it in text: "YYYY-MM-DD", alone or followed by a
// blank or "T" and a time; a time alone (on 2000-01-01, the day SQLite's own functions
// give it); a Julian day number. A zone after the time ("Z", "+HH:MM") is passed over.
// False for anything else (no date of the calendar text: an era, an infinity, another
// text), the time stamp untouched.
bool storedTextToTimestamp(const char* text, int32_t length, TIMESTAMP_STRUCT* out) {
  TIMESTAMP_STRUCT ts{};
  const char* p = text;
  const char* end = text + (length > 0 ? length : 0);
  while (p < end && *p == ' ') ++p;
  while (end > p && (end[-1] == ' ' || end[-1] == 0)) --end;
  if (p == end) return false;
  bool number = true;
  for (const char* c = p; c < end && number; ++c) number = (*c >= '0' && *c <= '9') || *c == '.';
  if (number) {
    char digits[64];
    const size_t n = static_cast<size_t>(end - p) < sizeof digits - 1 ? static_cast<size_t>(end - p) : sizeof digits - 1;
    memcpy(digits, p, n);
    digits[n] = 0;
    return julianDayToTimestamp(atof(digits), out);
  }
  const char* start = p;
  uint32_t year = 0, month = 0, dayOfMonth = 0;
  int digits = 0;
  if (readDigits(&p, end, 4, &year, &digits) && digits == 4 && p < end && *p == '-') {
    ++p;
    if (!readDigits(&p, end, 2, &month) || p >= end || *p != '-' || !(++p, readDigits(&p, end, 2, &dayOfMonth)) ||
        month < 1 || month > 12 || dayOfMonth < 1 || static_cast<int>(dayOfMonth) > bcvDaysInMonth(year, month) ||
        year < 1)
      return false;
    ts.year = static_cast<SQLSMALLINT>(year);
    ts.month = static_cast<SQLUSMALLINT>(month);
    ts.day = static_cast<SQLUSMALLINT>(dayOfMonth);
    if (p < end && (*p == ' ' || *p == 'T')) {
      ++p;
      while (p < end && *p == ' ') ++p;
      if (!readTimeText(&p, end, &ts)) return false;
    }
  } else {
    p = start;
    ts.year = 2000;
    ts.month = ts.day = 1;
    if (!readTimeText(&p, end, &ts)) return false;
  }
  while (p < end && *p == ' ') ++p;
  if (p < end && (*p == 'Z' || *p == 'z' || *p == '+' || *p == '-')) {
    // A zone: a sign and digits, colons between them; anything after it is no date.
    for (++p; p < end && ((*p >= '0' && *p <= '9') || *p == ':');) ++p;
  }
  if (p != end) return false;
  *out = ts;
  return true;
}

// The timestamp a fetched date/time buffer holds, by the buffer type it was fetched with.
// A text that is no date of the calendar text answers BCV_BAD_DATE with no message: the
// value is kept as that text.
short readFetchedTimestamp(const SqlValueSlot* slot, TIMESTAMP_STRUCT* ts) {
  int16_t cType = slot->cType ? slot->cType : sqlTimestampCType(slot->odbcType);
  *ts = TIMESTAMP_STRUCT{};
  switch (cType) {
    case SQL_C_CHAR:
      // Read as the database keeps it, whole: a date holding a time and a time with a
      // fraction keep them in the text (shown as the column's type shows them, compared
      // whole), a time has no date.
      if (!storedTextToTimestamp(reinterpret_cast<const char*>(slot->data), slot->length, ts)) return BCV_BAD_DATE;
      if (slot->odbcType == SQL_TIME) ts->year = 0, ts->month = ts->day = 0;
      return BCV_OK;
    case SQL_C_DATE: {
      DATE_STRUCT d;
      if (slot->length < static_cast<int32_t>(sizeof d)) return fail(BCV_BAD_DATE);
      memcpy(&d, slot->data, sizeof d);
      ts->year = d.year, ts->month = d.month, ts->day = d.day;
      return BCV_OK;
    }
    case SQL_C_TIME: {
      TIME_STRUCT t;
      if (slot->length < static_cast<int32_t>(sizeof t)) return fail(BCV_BAD_DATE);
      memcpy(&t, slot->data, sizeof t);
      ts->hour = t.hour, ts->minute = t.minute, ts->second = t.second;
      return BCV_OK;
    }
    case SQL_C_TIMESTAMP:
      if (slot->length < static_cast<int32_t>(sizeof *ts)) return fail(BCV_BAD_DATE);
      memcpy(ts, slot->data, sizeof *ts);
      return BCV_OK;
    default:
      return fail(BCV_BAD_DATE);
  }
}

short bufferTooSmall(const char* what, long needed, long size) {
  JxError* e = sqlErrorById(SQLMSG_BUFFER_TOO_SMALL);
  if (e) *e << what << needed << size;
  return SQLMSG_BUFFER_TOO_SMALL;
}

// The value as the text the driver gave, in place; cut: the driver had more than the
// buffer held.
void keepDriverText(SqlValueSlot* slot, bool cut) {
  int32_t n = slot->length;
  if (cut || n < 0 || n > slot->width) n = slot->width;
  slot->length = bcvKeepText(slot->data, slot->layerType, reinterpret_cast<const char*>(slot->data), n, cut);
}

// A date/time structure the calendar text cannot hold (a year outside 1-9999: an era
// before ours, an infinity as a driver writes it), kept as the driver's parts.
void keepTimestampText(SqlValueSlot* slot, const TIMESTAMP_STRUCT& ts) {
  char text[64];
  int n = snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", ts.year, ts.month, ts.day, ts.hour, ts.minute,
                   ts.second);
  if (ts.fraction) n += snprintf(text + n, sizeof text - n, ".%09u", static_cast<unsigned>(ts.fraction));
  const int32_t room = slot->width;
  const bool cut = bcvKeptSize(slot->layerType, n) > room;
  slot->length = bcvKeepText(slot->data, slot->layerType, text, cut ? room - 1 : n, cut);
}

// The parts sqlTimestampToText writes (the date's only for a date).
bool timestampFits(const TIMESTAMP_STRUCT& ts, bool timeOnly) {
  if (!timeOnly && (ts.year < 0 || ts.year > 9999 || ts.month > 12 || ts.day > 31)) return false;
  return ts.hour <= 23 && ts.minute <= 59 && ts.second <= 59 && ts.fraction <= 999999999u;
}

// A number read as text (a decimal always; any number where the database keeps what it
// is given, cmg_capabilities::readsAsText) in its typed form, or kept as its text.
void numberFromText(SqlValueSlot* slot) {
  uint8_t packed[256];
  const int32_t size = bcvmaxlen(slot->layerType, slot->word, 0);
  if (size > 0 && size <= static_cast<int32_t>(sizeof packed) && size <= slot->width &&
      bcvExactNumber(packed, slot->layerType, slot->word, reinterpret_cast<const char*>(slot->data), slot->length) ==
          0) {
    memcpy(slot->data, packed, static_cast<size_t>(size));
    slot->length = size;
    return;
  }
  keepDriverText(slot, false);
}

}  // namespace

short sqlNormaliseValue(SqlValueSlot* slot) {
  if (slot->length == SQL_NULL_DATA) return BCV_OK;
  switch (slot->layerType) {
    case BCV_CHAR:
    case BCV_VARCHAR:
      // A value longer than its buffer was cut by the driver to the buffer.
      if (slot->length == SQL_NO_TOTAL || slot->length > slot->width) slot->length = slot->width;
      if (slot->length < 0) return BCV_OK;
      if (slot->odbcType == SQL_GUID) {
        for (int32_t i = 0; i < slot->length; ++i)
          if (slot->data[i] >= 'A' && slot->data[i] <= 'F') slot->data[i] = static_cast<uint8_t>(slot->data[i] + 32);
      }
      if (slot->layerType == BCV_CHAR) {
        // Binary values are never padded with blanks (a driver may describe a
        // variable-length blob as SQL_BINARY).
        const int32_t pad = slot->padTo > 0 && slot->padTo < slot->width ? slot->padTo : slot->width;
        if (slot->length < pad && !isBinary(slot->odbcType)) {
          memset(slot->data + slot->length, ' ', pad - slot->length);
          slot->length = pad;
        }
      } else if (slot->odbcType == SQL_CHAR) {
        while (slot->length > 0 && slot->data[slot->length - 1] == ' ') slot->length--;
      }
      return BCV_OK;
    case BCV_DECIMAL:
    case BCV_LONG:
    case BCV_SHORT:
    case BCV_FLOAT:
    case BCV_DOUBLE: {
      const bool text = slot->cType == SQL_C_CHAR || (slot->layerType == BCV_DECIMAL && !slot->cType);
      if (!text) return BCV_OK;
      // The text of a number cut by the driver is no longer that number: kept cut.
      if (slot->length == SQL_NO_TOTAL || slot->length > slot->width) {
        keepDriverText(slot, true);
        return BCV_OK;
      }
      if (slot->length < 0) return BCV_OK;
      numberFromText(slot);
      return BCV_OK;
    }
    case BCV_DATETIME: {
      if (slot->width < static_cast<int32_t>(BCV_DATETIME_LENGTH))
        return bufferTooSmall("date/time text", BCV_DATETIME_LENGTH, slot->width);
      const bool text = (slot->cType ? slot->cType : sqlTimestampCType(slot->odbcType)) == SQL_C_CHAR;
      if (text && (slot->length == SQL_NO_TOTAL || slot->length > slot->width)) {
        keepDriverText(slot, true);
        return BCV_OK;
      }
      TIMESTAMP_STRUCT ts;
      short status = readFetchedTimestamp(slot, &ts);
      if (status == BCV_BAD_DATE && text) {
        keepDriverText(slot, false);
        return BCV_OK;
      }
      if (status) return status;
      // Parts outside the calendar text's places are no failure of the row: the value
      // is kept as the driver's parts.
      if (!timestampFits(ts, slot->odbcType == SQL_TIME)) {
        keepTimestampText(slot, ts);
        return BCV_OK;
      }
      char out[BCV_DATETIME_LENGTH];
      status = sqlTimestampToText(&ts, slot->odbcType == SQL_TIME, out);
      if (status) return status;
      memcpy(slot->data, out, BCV_DATETIME_LENGTH);
      slot->length = BCV_DATETIME_LENGTH;
      return BCV_OK;
    }
    default:
      return BCV_OK;
  }
}

short sqlNormaliseRow(SqlValueSlot* slots, uint16_t count) {
  short first = 0;
  for (uint16_t i = 0; i < count; i++) {
    short status = sqlNormaliseValue(&slots[i]);
    if (status && !first) first = status;
  }
  return first;
}

namespace {

// Blocks are allocated two bytes before an 8-byte boundary, so that their data starts
// on one: an offset aligned in the data is aligned in memory too. A value longer than
// a block's 40 bytes gets a block of its own, as long as the value.
const size_t kBlockLead = 2;
static_assert(offsetof(SqlConvBlock, data) + kBlockLead == 8, "block data starts 8-aligned");

SqlConvBlock* newBlock(size_t dataSize) {
  if (dataSize < sizeof(SqlConvBlock::data)) dataSize = sizeof(SqlConvBlock::data);
  uint8_t* raw = static_cast<uint8_t*>(calloc(1, kBlockLead + offsetof(SqlConvBlock, data) + dataSize));
  return raw ? reinterpret_cast<SqlConvBlock*>(raw + kBlockLead) : nullptr;
}

void freeBlock(SqlConvBlock* b) { free(reinterpret_cast<uint8_t*>(b) - kBlockLead); }

short outOfMemory() {
  JxErrorKeeper::addMemoryError();
  return MSG_OUT_OF_MEMORY;
}

}  // namespace

uint8_t* sqlConvReserve(SqlConvChain* chain, uint16_t size, uint16_t align) {
  if (align == 0 || align > 8 || (align & (align - 1)) != 0) return nullptr;
  if (chain->current && size <= sizeof(SqlConvBlock::data)) {
    SqlConvBlock* b = chain->blocks[chain->current - 1];
    uint32_t at = (b->used + align - 1u) / align * align;
    if (at + size <= sizeof b->data) {
      b->used = static_cast<uint16_t>(at + size);
      return b->data + at;
    }
  }
  // Values already handed out stay where they are: only the table of blocks grows.
  if (chain->count == chain->capacity) {
    uint32_t capacity = chain->capacity ? chain->capacity * 2 : 4;
    void* grown = realloc(chain->blocks, capacity * sizeof(SqlConvBlock*));
    if (!grown) return outOfMemory(), nullptr;
    chain->blocks = static_cast<SqlConvBlock**>(grown);
    chain->capacity = capacity;
  }
  SqlConvBlock* b = newBlock(size);
  if (!b) return outOfMemory(), nullptr;
  chain->blocks[chain->count++] = b;
  if (chain->current) chain->blocks[chain->current - 1]->next = chain->count;
  chain->current = chain->count;
  b->used = size;
  return b->data;
}

void sqlConvFree(SqlConvChain* chain) {
  for (uint32_t i = 0; i < chain->count; i++) freeBlock(chain->blocks[i]);
  free(chain->blocks);
  *chain = SqlConvChain{};
}

short sqlParamColumnValue(SqlConvChain* chain, const SqlValueSlot* value, SqlParamValue* out) {
  int16_t t = value->odbcType;
  SqlParamValue p = {value->data, value->length, sqlParamCType(t), t};
  if (value->length == SQL_NULL_DATA) {
    p.data = nullptr;
    *out = p;
    return BCV_OK;
  }
  const char* kept = nullptr;
  int32_t keptLength = 0;
  const int keptKind = bcvKeptText(value->data, value->length, value->layerType, &kept, &keptLength);
  if (keptKind == BCV_KEPT_CUT) return fail(BCV_PARTIAL_VALUE);
  if (keptKind == BCV_KEPT) {
    // A value kept as the database's text goes back as that text, for the driver to
    // read as the column's type.
    char* text = reinterpret_cast<char*>(sqlConvReserve(chain, static_cast<uint16_t>(keptLength + 1), 1));
    if (!text) return MSG_OUT_OF_MEMORY;
    memcpy(text, kept, static_cast<size_t>(keptLength));
    text[keptLength] = 0;
    p.data = text;
    p.length = SQL_NTS;
    p.cType = SQL_C_CHAR;
  } else if (isNumeric(t)) {
    // Sent as text: the driver reads it up to its terminator.
    BcvDecimalShape shape = bcvDecimalShape(value->word);
    if (value->length < shape.bytes()) return fail(BCV_PARTIAL_VALUE);
    short status = bcvValidateDecimal(value->data, static_cast<uint16_t>(shape.bytes()));
    if (status) return status;
    int32_t room = shape.precision + 4;  // sign, "0.", terminator
    if (room > 0xFFFF) return bufferTooSmall("decimal text", room, 0xFFFF);
    char* text = reinterpret_cast<char*>(sqlConvReserve(chain, static_cast<uint16_t>(room), 1));
    if (!text) return MSG_OUT_OF_MEMORY;
    sqlDecimalToText(value->data, value->word, text, room);
    // Without the zeros the scale pads the fraction with: a database that keeps the
    // digits it is given (PostgreSQL's numeric without a scale) keeps 5 as 5.
    if (char* point = strchr(text, '.')) {
      char* last = point + strlen(point) - 1;
      while (last > point && *last == '0') *last-- = 0;
      if (last == point) *point = 0;
    }
    p.data = text;
    p.length = SQL_NTS;
  } else if (isDateTime(t)) {
    TIMESTAMP_STRUCT ts;
    short status =
        sqlTextToTimestamp(reinterpret_cast<const char*>(value->data), value->length, value->word, &ts);
    if (status) return status;
    uint8_t* room = sqlConvReserve(chain, sizeof ts, 4);
    if (!room) return MSG_OUT_OF_MEMORY;
    memcpy(room, &ts, sizeof ts);
    // A date is the structure's first 6 bytes, a time the 6 bytes from the hour.
    p.data = t == SQL_TIME ? room + offsetof(TIMESTAMP_STRUCT, hour) : room;
    p.length = sqlParamLength(t, value->length);
  } else {
    p.length = sqlParamLength(t, value->length);
  }
  *out = p;
  return BCV_OK;
}

namespace {

// The kinds a row of the Revision-1 table serves, as bits by kind code.
constexpr uint32_t kinds(uint16_t kind) { return uint32_t(1) << kind; }
constexpr uint32_t kinds(uint16_t a, uint16_t b) { return kinds(a) | kinds(b); }
constexpr uint32_t kinds(uint16_t a, uint16_t b, uint16_t c) { return kinds(a) | kinds(b) | kinds(c); }

// One code of the Revision-1 tables: for the driver kinds, a layer type and a driver
// type name (null: any name) give the API type code.
struct Revision1Code {
  uint32_t kinds;
  uint16_t layerType;
  const char* typeName;
  uint16_t code;
};

// Every driver kind's codes, from the names of the types its driver reports. Layer types
// (BCV_*) come from the column's SQL type: 1 fixed and 2 variable strings (binary ones
// too), 3 decimals, 4 and 5 integers, 6 and 7 floats, 8 dates and times. A layer type or
// name a kind does not list is unknown (32767).
const Revision1Code kRevision1[] = {
    // 3, text files: every column is text, a number or a date; the layer decides.
    {kinds(CMG_DB_TEXT), BCV_VARCHAR, nullptr, API_VARCHAR},
    {kinds(CMG_DB_TEXT), BCV_DECIMAL, nullptr, API_DECIMAL},
    {kinds(CMG_DB_TEXT), BCV_DOUBLE, nullptr, API_DOUBLE},
    {kinds(CMG_DB_TEXT), BCV_DATETIME, nullptr, API_DATE},
    // 4, dBASE files: MEMO fields and character expressions; FLOAT is the file format's
    // own float, kept apart from decimals by its code 1000.
    {kinds(CMG_DB_DBASE), BCV_VARCHAR, "MEMO", API_LONGVARCHAR},
    {kinds(CMG_DB_DBASE), BCV_VARCHAR, "CHAR EXPR", API_VARCHAR},
    {kinds(CMG_DB_DBASE), BCV_DECIMAL, "FLOAT", 1000},
    {kinds(CMG_DB_DBASE), BCV_DECIMAL, "NUMERIC", API_DECIMAL},
    {kinds(CMG_DB_DBASE), BCV_CHAR, "CHAR", API_CHAR},
    {kinds(CMG_DB_DBASE), BCV_SHORT, "LOGICAL", API_BIT},
    {kinds(CMG_DB_DBASE), BCV_DATETIME, "DATE", API_DATE},
    // 5, servers switched with "USE ": TEXT and IMAGE are the long types, TIMESTAMP is a
    // row version of eight bytes, the money types are decimals.
    {kinds(CMG_DB_SS), BCV_CHAR, "CHAR", API_CHAR},
    {kinds(CMG_DB_SS), BCV_CHAR, "BINARY", API_BINARY},
    {kinds(CMG_DB_SS), BCV_CHAR, "TIMESTAMP", API_BINARY},
    {kinds(CMG_DB_SS), BCV_VARCHAR, "VARCHAR", API_VARCHAR},
    {kinds(CMG_DB_SS), BCV_VARCHAR, "TEXT", API_LONGVARCHAR},
    {kinds(CMG_DB_SS), BCV_VARCHAR, "VARBINARY", API_VARBINARY},
    {kinds(CMG_DB_SS), BCV_VARCHAR, "IMAGE", API_LONGVARBINARY},
    {kinds(CMG_DB_SS), BCV_DECIMAL, "NUMERIC", API_DECIMAL},
    {kinds(CMG_DB_SS), BCV_DECIMAL, "DECIMAL", API_DECIMAL},
    {kinds(CMG_DB_SS), BCV_DECIMAL, "MONEY", API_DECIMAL},
    {kinds(CMG_DB_SS), BCV_DECIMAL, "SMALLMONEY", API_DECIMAL},
    {kinds(CMG_DB_SS), BCV_LONG, "INTEGER", API_LONG},
    {kinds(CMG_DB_SS), BCV_SHORT, "SMALLINT", API_SHORT},
    {kinds(CMG_DB_SS), BCV_SHORT, "TINYINT", API_TINYINT},
    {kinds(CMG_DB_SS), BCV_DOUBLE, "FLOAT", API_DOUBLE},
    {kinds(CMG_DB_SS), BCV_DATETIME, "DATETIME", API_DATETIME},
    {kinds(CMG_DB_SS), BCV_DATETIME, "SMALLDATETIME", API_DATETIME},
    // 6, 10 and 14, the DB2 family: binary strings are the "FOR BIT DATA" forms of the
    // character types (their names cut after "FOR" by the drivers).
    {kinds(CMG_DB_EE, CMG_DB_DB2, CMG_DB_XDB), BCV_CHAR, "CHAR", API_CHAR},
    {kinds(CMG_DB_EE, CMG_DB_DB2, CMG_DB_XDB), BCV_CHAR, "CHAR FOR BIT", API_BINARY},
    {kinds(CMG_DB_EE, CMG_DB_DB2, CMG_DB_XDB), BCV_VARCHAR, "VARCHAR", API_VARCHAR},
    {kinds(CMG_DB_EE, CMG_DB_DB2, CMG_DB_XDB), BCV_VARCHAR, "LONG VARCHAR", API_LONGVARCHAR},
    {kinds(CMG_DB_EE, CMG_DB_DB2, CMG_DB_XDB), BCV_VARCHAR, "VARCHAR FOR", API_VARBINARY},
    {kinds(CMG_DB_EE, CMG_DB_DB2, CMG_DB_XDB), BCV_VARCHAR, "LONG VARCHAR FOR", API_LONGVARBINARY},
    {kinds(CMG_DB_EE, CMG_DB_DB2, CMG_DB_XDB), BCV_DECIMAL, "DECIMAL", API_DECIMAL},
    {kinds(CMG_DB_EE, CMG_DB_DB2, CMG_DB_XDB), BCV_DECIMAL, "NUMERIC", API_DECIMAL},
    {kinds(CMG_DB_EE, CMG_DB_DB2, CMG_DB_XDB), BCV_LONG, "INTEGER", API_LONG},
    {kinds(CMG_DB_EE, CMG_DB_DB2, CMG_DB_XDB), BCV_SHORT, "SMALLINT", API_SHORT},
    {kinds(CMG_DB_EE, CMG_DB_DB2, CMG_DB_XDB), BCV_DOUBLE, "FLOAT", API_DOUBLE},
    {kinds(CMG_DB_EE, CMG_DB_DB2, CMG_DB_XDB), BCV_DATETIME, "DATE", API_DATE},
    {kinds(CMG_DB_EE, CMG_DB_DB2, CMG_DB_XDB), BCV_DATETIME, "TIME", API_TIME},
    {kinds(CMG_DB_EE, CMG_DB_DB2, CMG_DB_XDB), BCV_DATETIME, "TIMESTAMP", API_DATETIME},
    // 7, spreadsheets: text, currency, logical and date cells; every other number is a
    // double whatever the driver calls it.
    {kinds(CMG_DB_EXCEL), BCV_VARCHAR, "VARCHAR", API_VARCHAR},
    {kinds(CMG_DB_EXCEL), BCV_DECIMAL, "CURRENCY", API_DECIMAL},
    {kinds(CMG_DB_EXCEL), BCV_SHORT, "LOGICAL", API_BIT},
    {kinds(CMG_DB_EXCEL), BCV_DOUBLE, nullptr, API_DOUBLE},
    {kinds(CMG_DB_EXCEL), BCV_DATETIME, "DATETIME", API_DATETIME},
    // 8, Oracle: LONG and LONG RAW are the long types, ROWID reads as text, a DATE holds
    // the time of day too.
    {kinds(CMG_DB_ORA), BCV_CHAR, "CHAR", API_CHAR},
    {kinds(CMG_DB_ORA), BCV_CHAR, "ROWID", API_CHAR},
    {kinds(CMG_DB_ORA), BCV_VARCHAR, "VARCHAR", API_VARCHAR},
    {kinds(CMG_DB_ORA), BCV_VARCHAR, "LONG", API_LONGVARCHAR},
    {kinds(CMG_DB_ORA), BCV_VARCHAR, "LONG RAW", API_LONGVARBINARY},
    {kinds(CMG_DB_ORA), BCV_DECIMAL, "NUMERIC", API_DECIMAL},
    {kinds(CMG_DB_ORA), BCV_DECIMAL, "DECIMAL", API_DECIMAL},
    {kinds(CMG_DB_ORA), BCV_DOUBLE, "FLOAT", API_DOUBLE},
    {kinds(CMG_DB_ORA), BCV_DATETIME, "DATE", API_DATETIME},
    // 9, Paradox tables: alphanumeric fields, memos and binary large objects, money;
    // every other number is a double.
    {kinds(CMG_DB_PDX), BCV_CHAR, "ALPHANUMERIC", API_CHAR},
    {kinds(CMG_DB_PDX), BCV_VARCHAR, "MEMO", API_LONGVARCHAR},
    {kinds(CMG_DB_PDX), BCV_VARCHAR, "BLOB", API_LONGVARBINARY},
    {kinds(CMG_DB_PDX), BCV_DECIMAL, "MONEY", API_DECIMAL},
    {kinds(CMG_DB_PDX), BCV_DECIMAL, "CURRENCY", API_DECIMAL},
    {kinds(CMG_DB_PDX), BCV_SHORT, "SMALLINT", API_SHORT},
    {kinds(CMG_DB_PDX), BCV_DOUBLE, nullptr, API_DOUBLE},
    {kinds(CMG_DB_PDX), BCV_DATETIME, "DATE", API_DATE},
    // 11 and 12, Btrieve files and their SQL: strings by their storage (zero-ended,
    // length-prefixed, variable and note fields), integers and floats by their byte
    // width, automatic increments as integers.
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_CHAR, "CHAR", API_CHAR},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_CHAR, "ZSTRING", API_CHAR},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_CHAR, "LSTRING", API_CHAR},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_VARCHAR, "ZSTRING", API_VARCHAR},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_VARCHAR, "LSTRING", API_VARCHAR},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_VARCHAR, "LVAR", API_LONGVARCHAR},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_VARCHAR, "NOTE", API_LONGVARCHAR},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_DECIMAL, "DECIMAL", API_DECIMAL},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_DECIMAL, "NUMERIC", API_DECIMAL},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_DECIMAL, "MONEY", API_DECIMAL},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_DECIMAL, "CURRENCY", API_DECIMAL},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_LONG, "INTEGER", API_LONG},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_LONG, "INT(4)", API_LONG},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_LONG, "AUTOINC(4)", API_LONG},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_SHORT, "INT(2)", API_SHORT},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_SHORT, "AUTOINC", API_SHORT},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_SHORT, "AUTOINC(2)", API_SHORT},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_SHORT, "INT(1)", API_TINYINT},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_SHORT, "LOGICAL", API_BIT},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_FLOAT, "FLOAT(4)", API_FLOAT},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_FLOAT, "BFLOAT(4)", API_FLOAT},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_DOUBLE, "FLOAT", API_DOUBLE},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_DOUBLE, "FLOAT(8)", API_DOUBLE},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_DOUBLE, "BFLOAT", API_DOUBLE},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_DOUBLE, "BFLOAT(8)", API_DOUBLE},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_DATETIME, "DATE", API_DATE},
    {kinds(CMG_DB_XQL, CMG_DB_BTRIEVE), BCV_DATETIME, "TIME", API_TIME},
    // 13, Ingres: TEXT is a variable string, INTEGER1 a one-byte integer, MONEY a
    // decimal, DATE a date with the time of day.
    {kinds(CMG_DB_ING), BCV_CHAR, "CHAR", API_CHAR},
    {kinds(CMG_DB_ING), BCV_VARCHAR, "VARCHAR", API_VARCHAR},
    {kinds(CMG_DB_ING), BCV_VARCHAR, "TEXT", API_VARCHAR},
    {kinds(CMG_DB_ING), BCV_VARCHAR, "LONG VARCHAR", API_LONGVARCHAR},
    {kinds(CMG_DB_ING), BCV_DECIMAL, "DECIMAL", API_DECIMAL},
    {kinds(CMG_DB_ING), BCV_DECIMAL, "MONEY", API_DECIMAL},
    {kinds(CMG_DB_ING), BCV_LONG, "INTEGER", API_LONG},
    {kinds(CMG_DB_ING), BCV_SHORT, "SMALLINT", API_SHORT},
    {kinds(CMG_DB_ING), BCV_SHORT, "INTEGER1", API_TINYINT},
    {kinds(CMG_DB_ING), BCV_DOUBLE, "FLOAT", API_DOUBLE},
    {kinds(CMG_DB_ING), BCV_DATETIME, "DATE", API_DATETIME},
    // 15, SQLBase: LONG VARCHAR is the long type; dates, times and both date-time names.
    {kinds(CMG_DB_GUP), BCV_CHAR, "CHAR", API_CHAR},
    {kinds(CMG_DB_GUP), BCV_VARCHAR, "VARCHAR", API_VARCHAR},
    {kinds(CMG_DB_GUP), BCV_VARCHAR, "LONG VARCHAR", API_LONGVARCHAR},
    {kinds(CMG_DB_GUP), BCV_DECIMAL, "DECIMAL", API_DECIMAL},
    {kinds(CMG_DB_GUP), BCV_LONG, "INTEGER", API_LONG},
    {kinds(CMG_DB_GUP), BCV_SHORT, "SMALLINT", API_SHORT},
    {kinds(CMG_DB_GUP), BCV_DOUBLE, "FLOAT", API_DOUBLE},
    {kinds(CMG_DB_GUP), BCV_DATETIME, "DATE", API_DATE},
    {kinds(CMG_DB_GUP), BCV_DATETIME, "TIME", API_TIME},
    {kinds(CMG_DB_GUP), BCV_DATETIME, "TIMESTAMP", API_DATETIME},
    {kinds(CMG_DB_GUP), BCV_DATETIME, "DATETIME", API_DATETIME},
    // 16, Informix: TEXT and BYTE are the long types, SERIAL an integer, MONEY a decimal.
    {kinds(CMG_DB_INF), BCV_CHAR, "CHAR", API_CHAR},
    {kinds(CMG_DB_INF), BCV_VARCHAR, "VARCHAR", API_VARCHAR},
    {kinds(CMG_DB_INF), BCV_VARCHAR, "TEXT", API_LONGVARCHAR},
    {kinds(CMG_DB_INF), BCV_VARCHAR, "BYTE", API_LONGVARBINARY},
    {kinds(CMG_DB_INF), BCV_DECIMAL, "DECIMAL", API_DECIMAL},
    {kinds(CMG_DB_INF), BCV_DECIMAL, "MONEY", API_DECIMAL},
    {kinds(CMG_DB_INF), BCV_LONG, "INTEGER", API_LONG},
    {kinds(CMG_DB_INF), BCV_LONG, "SERIAL", API_LONG},
    {kinds(CMG_DB_INF), BCV_SHORT, "SMALLINT", API_SHORT},
    {kinds(CMG_DB_INF), BCV_DOUBLE, "FLOAT", API_DOUBLE},
    {kinds(CMG_DB_INF), BCV_DATETIME, "DATE", API_DATE},
    {kinds(CMG_DB_INF), BCV_DATETIME, "DATETIME", API_DATETIME},
    // 17, Progress: character, integer, decimal, logical and date fields.
    {kinds(CMG_DB_PRO), BCV_CHAR, "CHAR", API_CHAR},
    {kinds(CMG_DB_PRO), BCV_VARCHAR, "VARCHAR", API_VARCHAR},
    {kinds(CMG_DB_PRO), BCV_DECIMAL, "DECIMAL", API_DECIMAL},
    {kinds(CMG_DB_PRO), BCV_LONG, "INTEGER", API_LONG},
    {kinds(CMG_DB_PRO), BCV_SHORT, "LOGICAL", API_BIT},
    {kinds(CMG_DB_PRO), BCV_DATETIME, "DATE", API_DATE},
    // 18, Teradata: BYTE is a fixed binary string, LONG VARCHAR the long type.
    {kinds(CMG_DB_TDM), BCV_CHAR, "CHAR", API_CHAR},
    {kinds(CMG_DB_TDM), BCV_CHAR, "BYTE", API_BINARY},
    {kinds(CMG_DB_TDM), BCV_VARCHAR, "VARCHAR", API_VARCHAR},
    {kinds(CMG_DB_TDM), BCV_VARCHAR, "LONG VARCHAR", API_LONGVARCHAR},
    {kinds(CMG_DB_TDM), BCV_DECIMAL, "DECIMAL", API_DECIMAL},
    {kinds(CMG_DB_TDM), BCV_LONG, "INTEGER", API_LONG},
    {kinds(CMG_DB_TDM), BCV_SHORT, "SMALLINT", API_SHORT},
    {kinds(CMG_DB_TDM), BCV_DOUBLE, "FLOAT", API_DOUBLE},
    {kinds(CMG_DB_TDM), BCV_DATETIME, "DATE", API_DATE},
    // 19, other drivers: the standard type names only; a driver's own names are unknown.
    {kinds(CMG_DB_OTHER), BCV_CHAR, "CHAR", API_CHAR},
    {kinds(CMG_DB_OTHER), BCV_CHAR, "BINARY", API_BINARY},
    {kinds(CMG_DB_OTHER), BCV_VARCHAR, "VARCHAR", API_VARCHAR},
    {kinds(CMG_DB_OTHER), BCV_VARCHAR, "LONG VARCHAR", API_LONGVARCHAR},
    {kinds(CMG_DB_OTHER), BCV_VARCHAR, "TEXT", API_LONGVARCHAR},
    {kinds(CMG_DB_OTHER), BCV_VARCHAR, "VARBINARY", API_VARBINARY},
    {kinds(CMG_DB_OTHER), BCV_VARCHAR, "IMAGE", API_LONGVARBINARY},
    {kinds(CMG_DB_OTHER), BCV_VARCHAR, "BLOB", API_LONGVARBINARY},
    {kinds(CMG_DB_OTHER), BCV_DECIMAL, "NUMERIC", API_DECIMAL},
    {kinds(CMG_DB_OTHER), BCV_DECIMAL, "DECIMAL", API_DECIMAL},
    {kinds(CMG_DB_OTHER), BCV_LONG, "INTEGER", API_LONG},
    {kinds(CMG_DB_OTHER), BCV_SHORT, "SMALLINT", API_SHORT},
    {kinds(CMG_DB_OTHER), BCV_SHORT, "TINYINT", API_TINYINT},
    {kinds(CMG_DB_OTHER), BCV_DOUBLE, "FLOAT", API_DOUBLE},
    {kinds(CMG_DB_OTHER), BCV_DATETIME, "DATE", API_DATE},
    {kinds(CMG_DB_OTHER), BCV_DATETIME, "TIME", API_TIME},
    {kinds(CMG_DB_OTHER), BCV_DATETIME, "TIMESTAMP", API_DATETIME},
};

// The Revision-1 code: the row whose name equals the driver's type name (ignoring
// case); else the row with the longest name that the driver's name begins with (over
// that name's own length: "VARCHAR2" reads as "VARCHAR", "LONG RAW" stays "LONG RAW");
// else a row for any name.
uint16_t sqlRevision1Code(uint16_t kind, uint16_t layerType, const char* typeName) {
  if (kind >= 32) return API_UNKNOWN;
  const size_t n = typeName ? strlen(typeName) : 0;
  const Revision1Code* prefix = nullptr;
  const Revision1Code* any = nullptr;
  size_t prefixLength = 0;
  for (const Revision1Code& r : kRevision1) {
    if (!(r.kinds & kinds(kind)) || r.layerType != layerType) continue;
    if (!r.typeName) {
      if (!any) any = &r;
      continue;
    }
    const size_t m = strlen(r.typeName);
    if (m > n || _strnicmp(r.typeName, typeName, m) != 0) continue;
    if (m == n) return r.code;
    if (m > prefixLength) {
      prefix = &r;
      prefixLength = m;
    }
  }
  if (prefix) return prefix->code;
  return any ? any->code : static_cast<uint16_t>(API_UNKNOWN);
}

}  // namespace

uint16_t sqlDBColType(const cmgInfo* env, int16_t odbcType, uint16_t driverKind, uint16_t layerType,
                      const char* typeName) {
  if (env && env->revision > 1) {
    switch (odbcType) {
      case SQL_BIT:
        return API_BIT;
      case SQL_TINYINT:
        return API_TINYINT;
      case SQL_BIGINT:
        return API_BIGINT;
      case SQL_LONGVARBINARY:
        return API_LONGVARBINARY;
      case SQL_VARBINARY:
        return API_VARBINARY;
      case SQL_BINARY:
        return API_BINARY;
      case SQL_LONGVARCHAR:
        return API_LONGVARCHAR;
      case SQL_CHAR:
        return API_CHAR;
      case SQL_NUMERIC:
      case SQL_DECIMAL:
        return API_DECIMAL;
      case SQL_INTEGER:
        return API_LONG;
      case SQL_SMALLINT:
        return API_SHORT;
      case SQL_FLOAT:
      case SQL_DOUBLE:
        return API_DOUBLE;
      case SQL_REAL:
        return API_FLOAT;
      case SQL_DATE:
        return API_DATE;
      case SQL_TIME:
        return API_TIME;
      case SQL_TIMESTAMP:
        return API_DATETIME;
      case SQL_VARCHAR:
        return API_VARCHAR;
      default:
        break;
    }
  }
  return sqlRevision1Code(driverKind, layerType, typeName);
}

short sqlGetXferType_Length(const cmgInfo* env, uint16_t driverKind, int16_t odbcType, const char* typeName,
                            int32_t length, int32_t precision, int16_t scale, uint16_t* layerType,
                            int32_t* size) {
  uint16_t layer = sqlODBCtoSQLdatatype(odbcType);
  (void)env, (void)driverKind, (void)typeName;
  *layerType = layer;
  switch (layer) {
    case BCV_CHAR:
    case BCV_VARCHAR:
    case BCV_LONG:
    case BCV_SHORT:
    case BCV_FLOAT:
    case BCV_DOUBLE:
      *size = length;
      break;
    case BCV_DECIMAL:
      // The scale as the length word's signed byte: a negative scale must not reach
      // bit 31, which keeps room for a sign.
      *size = bcvDecimalWord(precision, scale);
      break;
    case BCV_DATETIME:
      // By the column's SQL type: timestamps and times; dates take 9.
      if (odbcType == SQL_TIMESTAMP)
        *size = precision - 1;
      else if (odbcType == SQL_TIME)
        *size = (11 << 16) + 18;
      else
        *size = 9;
      break;
    default:
      break;
  }
  return 0;
}
