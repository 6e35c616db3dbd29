// The type maps row by row against the ODBC 2 constants, binding sizes, decimal text,
// timestamps, normalising, the conversion block chain and the API type codes.
#include "dbsql/sqltypemap.h"
#include "dbsql/sqlengine.h"
#include "guarded_buffer.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Each row runs one SQL type through five maps. The types 0 and 99, which the maps do not know,
// must come out as 32767 from all of them, so 32767 is the answer for "no such type" and must not
// be read as a real type code.
TEST(TypeMaps, SqlTypesToLayerAndBufferTypes) {
  struct Case {
    int16_t odbc;
    uint16_t layer;
    // The two fetch maps part only at SQL_DATE and SQL_TIME: the plain one reads them in their own
    // structures, the other as a full TIMESTAMP_STRUCT. Whoever reads a fetched buffer has to know
    // which map bound it.
    int16_t bind, timestampOnly;
    int16_t apiRevision2;
  } cases[] = {
      {SQL_BIT, 5, SQL_C_SHORT, SQL_C_SHORT, 110},
      {SQL_TINYINT, 5, SQL_C_SHORT, SQL_C_SHORT, 109},
      {SQL_SMALLINT, 5, SQL_C_SHORT, SQL_C_SHORT, 5},
      {SQL_BIGINT, 3, SQL_C_CHAR, SQL_C_CHAR, 108},
      {SQL_NUMERIC, 3, SQL_C_CHAR, SQL_C_CHAR, 3},
      {SQL_DECIMAL, 3, SQL_C_CHAR, SQL_C_CHAR, 3},
      {SQL_LONGVARBINARY, 2, SQL_C_BINARY, SQL_C_BINARY, 103},
      {SQL_VARBINARY, 2, SQL_C_BINARY, SQL_C_BINARY, 102},
      {SQL_LONGVARCHAR, 2, SQL_C_CHAR, SQL_C_CHAR, 100},
      {SQL_VARCHAR, 2, SQL_C_CHAR, SQL_C_CHAR, 2},
      {SQL_BINARY, 1, SQL_C_BINARY, SQL_C_BINARY, 101},
      {SQL_CHAR, 1, SQL_C_CHAR, SQL_C_CHAR, 1},
      {SQL_INTEGER, 4, SQL_C_LONG, SQL_C_LONG, 4},
      {SQL_FLOAT, 7, SQL_C_DOUBLE, SQL_C_DOUBLE, 7},
      {SQL_DOUBLE, 7, SQL_C_DOUBLE, SQL_C_DOUBLE, 7},
      {SQL_REAL, 6, SQL_C_FLOAT, SQL_C_FLOAT, 6},
      {SQL_DATE, 8, SQL_C_DATE, SQL_C_TIMESTAMP, 111},
      {SQL_TIME, 8, SQL_C_TIME, SQL_C_TIMESTAMP, 112},
      {SQL_TIMESTAMP, 8, SQL_C_TIMESTAMP, SQL_C_TIMESTAMP, 8},
      {0, 32767, 32767, 32767, 32767},
      {99, 32767, 32767, 32767, 32767},
  };
  cmgInfo env = {};
  env.revision = 2;
  for (const Case& c : cases) {
    EXPECT_EQ(sqlODBCtoSQLdatatype(c.odbc), c.layer) << c.odbc;
    EXPECT_EQ(sqlBindCType(c.odbc), c.bind) << c.odbc;
    // Parameters are expected to use the same C type as the plain fetch map, dates and times
    // included. There is no timestamp-only variant on this side.
    EXPECT_EQ(sqlParamCType(c.odbc), c.bind) << c.odbc;
    EXPECT_EQ(sqlTimestampCType(c.odbc), c.timestampOnly) << c.odbc;
    // With revision 2 the SQL type decides, so an empty type name is enough for the known types.
    // An unknown type still falls through to the lookup by driver kind, layer and name, which
    // finds nothing here because the layer is 32767 too.
    EXPECT_EQ(sqlDBColType(&env, c.odbc, 3, c.layer, ""), c.apiRevision2) << c.odbc;
  }
}

// The rows 101, 111 and 112 are API type codes, not layer types: sqlLayerBinding takes both. They
// are how a caller asks for a binary, date-only or time-only parameter, which the layer types 1 to
// 8 cannot tell apart.
TEST(TypeMaps, LayerTypesToParameterBindings) {
  struct Case {
    uint16_t layer;
    int16_t cType, sqlType;
    int32_t precision;
  } cases[] = {
      {1, SQL_C_CHAR, SQL_VARCHAR, 65023},
      {2, SQL_C_CHAR, SQL_VARCHAR, 65023},
      {3, SQL_C_CHAR, SQL_VARCHAR, 32767},
      {4, SQL_C_LONG, SQL_INTEGER, 10},
      {5, SQL_C_SHORT, SQL_SMALLINT, 5},
      {6, SQL_C_FLOAT, SQL_REAL, 7},
      {7, SQL_C_DOUBLE, SQL_DOUBLE, 15},
      {8, SQL_C_TIMESTAMP, SQL_TIMESTAMP, 32767},
      {101, SQL_C_BINARY, SQL_VARBINARY, 65023},
      {111, SQL_C_DATE, SQL_DATE, 10},
      {112, SQL_C_TIME, SQL_TIME, 8},
  };
  for (const Case& c : cases) {
    SqlLayerBinding b;
    EXPECT_EQ(sqlLayerBinding(c.layer, &b), 1);
    EXPECT_EQ(b.cType, c.cType) << c.layer;
    EXPECT_EQ(b.sqlType, c.sqlType) << c.layer;
    EXPECT_EQ(b.precision, c.precision) << c.layer;
  }
  SqlLayerBinding b;
  EXPECT_EQ(sqlLayerBinding(9, &b), 0);
  // The result is written even when the function returns 0: its C type becomes 32767 rather than
  // staying uninitialised, so the marker can be relied on after a failed lookup.
  EXPECT_EQ(b.cType, 32767);
}

TEST(TypeMaps, PrecisionsBufferSizesAndParameterLengths) {
  struct Case {
    // The shape's values stand in the order type, scale, length, precision. The last two often
    // agree but are not interchangeable: the BIGINT row has length 20 and precision 19, and its
    // buffer of 22 is 19 + 3.
    SqlColumnShape column;
    // Decimal buffers hold text: the digits made odd plus 3, so precision 7 gives 10 and precision
    // 8 gives 9 + 3 = 12. Character types get one byte for the terminator, binary types none.
    // Dates and times get 16 bytes, a whole TIMESTAMP_STRUCT, so that either fetch map can fill
    // the buffer.
    int32_t precision, buffer, paramLength;  // parameter length of a 7-byte value
  } cases[] = {
      {{SQL_BIT, 0, 1, 1}, 1, 2, 7},  // fetched as a 16-bit integer: two bytes
      {{SQL_TINYINT, 0, 1, 3}, 3, 2, 7},
      {{SQL_INTEGER, 0, 1, 10}, 10, 4, 7},
      {{SQL_DOUBLE, 0, 1, 15}, 15, 8, 7},
      {{SQL_SMALLINT, 0, 2, 5}, 5, 2, 7},
      {{SQL_INTEGER, 0, 4, 10}, 10, 4, 7},
      {{SQL_BIGINT, 0, 20, 19}, 19, 22, SQL_NTS},
      {{SQL_DECIMAL, 2, 7, 7}, 7, 10, SQL_NTS},
      {{SQL_NUMERIC, 2, 8, 8}, 8, 12, SQL_NTS},   // 8 made odd is 9
      {{SQL_NUMERIC, -2, 5, 5}, 5, 10, SQL_NTS},  // 5 + 2 + 3
      {{SQL_NUMERIC, 9, 3, 3}, 3, 12, SQL_NTS},   // the scale is larger
      {{SQL_CHAR, 0, 10, 10}, 10, 11, 7},
      {{SQL_VARCHAR, 0, 255, 255}, 255, 256, 7},
      {{SQL_LONGVARCHAR, 0, 1000, 1000}, 1000, 1001, 7},
      {{SQL_BINARY, 0, 16, 16}, 16, 16, 7},
      {{SQL_VARBINARY, 0, 16, 16}, 16, 16, 7},
      {{SQL_FLOAT, 0, 8, 15}, 15, 8, 7},
      {{SQL_DOUBLE, 0, 8, 15}, 15, 8, 7},
      {{SQL_REAL, 0, 4, 7}, 7, 4, 7},
      {{SQL_DATE, 0, 10, 10}, 11, 16, 6},
      {{SQL_TIME, 0, 8, 8}, 8, 16, 6},
      {{SQL_TIMESTAMP, 0, 26, 26}, 27, 16, 16},
      {{99, 0, 3, 3}, 0, 3, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sqlfldtoODBCprecision(&c.column), c.precision) << c.column.odbcType;
    EXPECT_EQ(sqlColumnBufferLength(&c.column), c.buffer) << c.column.odbcType;
    // The stored length matters only where the stored bytes themselves are sent. Decimals go out
    // as terminated text, hence SQL_NTS, and dates as structures of 6 or 16 bytes, whatever the 7
    // says.
    EXPECT_EQ(sqlParamLength(c.column.odbcType, 7), c.paramLength) << c.column.odbcType;
    // NULL and a length of zero must pass through before the type is looked at. If a NULL decimal
    // were turned into SQL_NTS, the driver would look for a text where there is none.
    EXPECT_EQ(sqlParamLength(c.column.odbcType, SQL_NULL_DATA), SQL_NULL_DATA);
    EXPECT_EQ(sqlParamLength(c.column.odbcType, 0), 0);
  }
}

TEST(DecimalText, BothWays) {
  struct Case {
    // Packed form: two digits a byte, with the sign in the last half byte, C for plus and D for
    // minus. 12 34 5C holds the digits 12345, and scale 2 puts the point before the last two:
    // 123.45. In the last row the scale 3 exceeds the precision 2, so the value takes three
    // digits.
    Bytes bytes;
    int precision, scale;
    const char* text;
  } cases[] = {
      {{0x12, 0x34, 0x5C}, 5, 2, "123.45"}, {{0x00, 0x00, 0x5C}, 5, 2, "0.05"},
      {{0x00, 0x00, 0x0C}, 5, 2, "0"},      {{0x00, 0x00, 0x0D}, 5, 2, "0"},
      {{0x01, 0x5D}, 3, 1, "-1.5"},         {{0x12, 0x34, 0x5D}, 5, 0, "-12345"},
      {{0x12, 0x30, 0x0C}, 3, -2, "12300"},  // five digits: the scale was folded
      {{0x12, 0x3C}, 2, 3, "0.123"},
  };
  for (const Case& c : cases) {
    ThreadErrors errors;
    char text[40];
    int32_t n = sqlDecimalToText(c.bytes.data(), bcvDecimalWord(c.precision, c.scale), text, sizeof text);
    EXPECT_STREQ(text, c.text);
    // The returned length counts the terminator: "123.45" gives 7. Callers that pass the text on
    // to sqlTextToDecimal must take one off.
    EXPECT_EQ(n, static_cast<int32_t>(strlen(c.text) + 1));
    // Minus zero is written as plain "0", so its sign is lost and packing gives 0x0C, not 0x0D.
    // That one row cannot make the way back and is left out of it.
    if (!strcmp(c.text, "0") && c.bytes.back() == 0x0D) continue;
    char buffer[40];
    strcpy(buffer, c.text);
    int32_t length = static_cast<int32_t>(strlen(buffer));
    // The packed value replaces the text in the same buffer. The length is the text's length going
    // in and the packed length coming out, 6 and then 3 for "123.45".
    ASSERT_EQ(sqlTextToDecimal(buffer, sizeof buffer, bcvDecimalWord(c.precision, c.scale), &length), 0)
        << c.text;
    EXPECT_EQ(Bytes(buffer, buffer + length), c.bytes) << c.text;
  }
  // Packing in detail. Blanks before the sign and leading zeros are skipped: "  -007.5" at
  // precision 3 and scale 1 has the digits 075 and packs as 07 5D. An even precision leaves the
  // first half byte as a zero pad, so 2.00 at precision 4 is 00 20 0C. An empty text is zero, not
  // an error.
  struct Packing {
    const char* text;
    int precision, scale;
    short status;
    Bytes bytes;
  } packing[] = {
      {"  -007.5", 3, 1, 0, {0x07, 0x5D}},
      {"+1.994", 4, 2, 0, {0x00, 0x19, 0x9C}},  // fraction digits beyond the scale go
      {"+1.995", 4, 2, 0, {0x00, 0x20, 0x0C}},  // rounded half up at the scale
      {"12345.6", 5, 2, 3512, {}},              // refused, not 345.60
      {"12a", 5, 2, 3525, {}},
      {"", 3, 0, 0, {0x00, 0x0C}},
  };
  for (const Packing& c : packing) {
    ThreadErrors errors;
    char buffer[40];
    strcpy(buffer, c.text);
    int32_t length = static_cast<int32_t>(strlen(buffer));
    EXPECT_EQ(sqlTextToDecimal(buffer, sizeof buffer, bcvDecimalWord(c.precision, c.scale), &length),
              c.status)
        << c.text;
    if (c.status == 0)
      EXPECT_EQ(Bytes(buffer, buffer + length), c.bytes) << c.text;
    else {
      // A refused text must still be in the buffer, because the conversion works in place. The
      // value therefore has to be checked before the first packed byte is written.
      EXPECT_STREQ(buffer, c.text);
      EXPECT_EQ(errors.last(), c.status);
    }
  }
}

TEST(Timestamps, TextToStructure) {
  struct Case {
    const char* text;
    // Index of the first character that counts. At 11 the date part is skipped, so its zeros are
    // no error; at 5 only the year is skipped, and the year 0000 passes there though it gives 3515
    // from start 0.
    int start;
    short status;
    // The fraction is in nanoseconds and follows each digit's place, not the number the digits
    // spell: ".5" is 500000000 and ".05" is 50000000.
    TIMESTAMP_STRUCT ts;
  } cases[] = {
      {"2000-02-29 12:34:56.123456", 0, 0, {2000, 2, 29, 12, 34, 56, 123456000}},
      {"1900-02-29 00:00:00.000000", 0, 3517, {}},
      {"2000-02-30", 0, 3517, {}},
      {"2000-04-31", 0, 3517, {}},
      {"2000-13-01", 0, 3516, {}},
      {"0000-01-01", 0, 3515, {}},
      {"2000-01-01 24:00:00", 0, 3518, {}},
      {"2000-01-01 23:60:00", 0, 3519, {}},
      {"2000-01-01 23:00:60", 0, 3520, {}},
      {"2000-01-01 23:00:00.1x", 0, 3521, {}},
      {"2000-01-01 23:00:00.5", 0, 0, {2000, 1, 1, 23, 0, 0, 500000000}},
      {"2000-01-01 23:00:00.05", 0, 0, {2000, 1, 1, 23, 0, 0, 50000000}},
      {"2000-01-01", 0, 0, {2000, 1, 1, 0, 0, 0, 0}},
      // A time value: the date part is not checked.
      {"0000-00-00 10:20:30.000000", 11, 0, {0, 0, 0, 10, 20, 30, 0}},
      {"0000-00-00 25:20:30.000000", 11, 3518, {}},
      // A significant start at the month checks month and day only.
      {"0000-02-29 00:00:00", 5, 0, {0, 2, 29, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ThreadErrors errors;
    // Filled with ones so that a failing conversion can be shown to leave the caller's structure
    // alone. A function that stored the parts as it read them would leave the year and month
    // behind when the day is refused.
    TIMESTAMP_STRUCT ts = {1, 1, 1, 1, 1, 1, 1};
    TIMESTAMP_STRUCT before = ts;
    // The start goes into the upper half of the word and the index of the last character, 25 of a
    // 26-character text, into the lower. The text may be shorter than that; its real length is
    // passed on its own.
    int32_t word = (c.start << 16) | 25;
    EXPECT_EQ(sqlTextToTimestamp(c.text, static_cast<int32_t>(strlen(c.text)), word, &ts), c.status)
        << c.text;
    const TIMESTAMP_STRUCT& want = c.status ? before : c.ts;
    // Six 16-bit parts and a 32-bit fraction fill the 16 bytes without padding, so comparing raw
    // memory compares just the values.
    EXPECT_EQ(memcmp(&ts, &want, sizeof ts), 0) << c.text;
    if (c.status) {
      EXPECT_EQ(errors.last(), c.status);
    }
  }
}

// The fraction goes from nanoseconds to six digits by cutting, not rounding: 123456789 gives
// .123456 and 999 gives .000000. With timeOnly set, the date is written as zeros whatever the
// structure holds.
TEST(Timestamps, StructureToText) {
  struct Case {
    TIMESTAMP_STRUCT ts;
    int timeOnly;
    const char* text;
  } cases[] = {
      {{2000, 2, 29, 12, 34, 56, 123456789}, 0, "2000-02-29 12:34:56.123456"},
      {{1, 1, 1, 0, 0, 0, 0}, 0, "0001-01-01 00:00:00.000000"},
      {{2000, 2, 29, 7, 8, 9, 1000}, 1, "0000-00-00 07:08:09.000001"},
      // Zero parts among others, and a fraction below a microsecond.
      {{2024, 12, 31, 0, 5, 0, 999}, 0, "2024-12-31 00:05:00.000000"},
      {{2024, 12, 31, 23, 0, 7, 0}, 0, "2024-12-31 23:00:07.000000"},
      {{1999, 7, 4, 0, 0, 0, 0}, 1, "0000-00-00 00:00:00.000000"},
  };
  for (const Case& c : cases) {
    // 26 characters and a terminator. The array starts zeroed, so the comparison finds the end of
    // the text whether or not the function writes one.
    char out[27] = {};
    EXPECT_EQ(sqlTimestampToText(&c.ts, c.timeOnly, out), 0);
    EXPECT_STREQ(out, c.text);
  }
}

TEST(Normalising, EachLayerType) {
  ThreadErrors errors;
  uint8_t fixed[8] = {'a', 'b'}, variable[8] = {'x', 'y', ' ', ' '}, keep[8] = {'x', ' '};
  uint8_t dec[8] = {'-', '1', '.', '5'}, null[8] = {'q'};
  TIMESTAMP_STRUCT ts = {2000, 2, 29, 12, 0, 0, 0}, time = {0, 0, 0, 6, 30, 0, 0};
  // The structure is read from the same buffer that then receives its text. It takes 16 bytes but
  // the text 26, so a buffer sized for the structure alone would not do.
  uint8_t stamp[32], timeBuf[32];
  memcpy(stamp, &ts, sizeof ts);
  memcpy(timeBuf, &time, sizeof time);
  // The slot's values are layer type, SQL type, length word, buffer width, current length, data
  // and C type. The C type is left at zero here, and a time is then read as a full
  // TIMESTAMP_STRUCT; a later test sets it to read the shorter structures.
  SqlValueSlot row[] = {
      {BCV_CHAR, SQL_CHAR, 5, 5, 2, fixed},
      {BCV_VARCHAR, SQL_CHAR, 8, 8, 4, variable},
      {BCV_VARCHAR, SQL_VARCHAR, 8, 8, 2, keep},
      {BCV_DECIMAL, SQL_DECIMAL, bcvDecimalWord(3, 1), 8, 4, dec},
      {BCV_DATETIME, SQL_TIMESTAMP, 26, 32, 16, stamp},
      {BCV_DATETIME, SQL_TIME, 26, 32, 16, timeBuf},
      {BCV_CHAR, SQL_CHAR, 5, 5, SQL_NULL_DATA, null},
  };
  EXPECT_EQ(sqlNormaliseRow(row, 7), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed), row[0].length), "ab   ");
  // Trailing blanks go only when the database column is SQL_CHAR, where they are padding: "xy  "
  // shrinks to 2. In the next row the column is SQL_VARCHAR, the blank is part of the value, and
  // "x " keeps its length 2.
  EXPECT_EQ(row[1].length, 2);
  EXPECT_EQ(row[2].length, 2);
  EXPECT_EQ(Bytes(dec, dec + row[3].length), (Bytes{0x01, 0x5D}));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stamp), row[4].length), "2000-02-29 12:00:00.000000");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(timeBuf), row[5].length), "0000-00-00 06:30:00.000000");
  EXPECT_EQ(row[6].length, SQL_NULL_DATA);
  // For NULL the length is the whole value. The buffer must not be padded or converted, since its
  // contents mean nothing.
  EXPECT_EQ(null[0], 'q');
  EXPECT_TRUE(errors.numbers().empty());
}

TEST(ConversionBlocks, ChainGrowsInFortyByteBlocks) {
  SqlConvChain chain = {};
  uint8_t* a = sqlConvReserve(&chain, 7, 1);   // block 1, bytes 0-6
  uint8_t* b = sqlConvReserve(&chain, 16, 4);  // aligned to 8, bytes 8-23
  uint8_t* c = sqlConvReserve(&chain, 16, 4);  // bytes 24-39: fills block 1
  uint8_t* d = sqlConvReserve(&chain, 1, 1);   // block 2
  ASSERT_TRUE(a && b && c && d);
  EXPECT_EQ(chain.count, 2u);
  EXPECT_EQ(b - a, 8);
  EXPECT_EQ(c - a, 24);
  EXPECT_EQ(chain.blocks[0]->used, 40);
  // The links are block numbers counted from one, with 0 as the end of the chain: a next of 2
  // leads to blocks[1].
  EXPECT_EQ(chain.blocks[0]->next, 2u);
  EXPECT_EQ(chain.blocks[1]->next, 0u);
  memset(a, 0x11, 7);
  // The second block already holds one byte, so a request for the full 40 cannot go there and each
  // call opens a new block: 2 + 20 = 22.
  for (int i = 0; i < 20; i++) ASSERT_NE(sqlConvReserve(&chain, 40, 4), nullptr);
  EXPECT_EQ(chain.count, 22u);
  // Bound parameters hold these addresses until the statement runs, so growing the chain must not
  // move data already handed out. The blocks cannot be kept in one array that is reallocated by
  // value.
  EXPECT_EQ(a[6], 0x11);  // earlier values stay where they were handed out
  // A value longer than a block's data gets a block of its own, as long as the value.
  uint8_t* wide = sqlConvReserve(&chain, 41, 1);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(chain.count, 23u);
  EXPECT_EQ(chain.blocks[22]->used, 41);
  memset(wide, 0x22, 41);
  EXPECT_EQ(sqlConvReserve(&chain, 4, 3), nullptr);  // alignments are powers of two up to 8
  EXPECT_EQ(sqlConvReserve(&chain, 4, 16), nullptr);
  sqlConvFree(&chain);
  // Freeing returns the chain to its empty starting state, so the same chain can serve another
  // statement.
  EXPECT_EQ(chain.count, 0u);
  EXPECT_EQ(chain.blocks, nullptr);
}

TEST(ApiTypeCodes, TransferSizes) {
  cmgInfo env = {};
  env.revision = 1;
  struct Xfer {
    int16_t odbc;
    int32_t length, precision;
    int16_t scale;
    uint16_t layer;
    // What the size means depends on the layer type. Characters and numbers give their byte
    // length, and a decimal gives (scale << 16) + precision, its length 9 playing no part. Dates
    // and times give the span of the 26-character text they cover: the time's word says characters
    // 11 to 18.
    int32_t size;
  } xfer[] = {
      {SQL_CHAR, 10, 10, 0, 1, 10},      {SQL_INTEGER, 4, 10, 0, 4, 4},
      {SQL_DOUBLE, 8, 15, 0, 7, 8},      {SQL_DECIMAL, 9, 7, 2, 3, (2 << 16) + 7},
      {SQL_DATE, 10, 10, 0, 8, 9},       {SQL_TIME, 8, 8, 0, 8, (11 << 16) + 18},
      {SQL_TIMESTAMP, 26, 26, 0, 8, 25},
  };
  for (const Xfer& x : xfer) {
    uint16_t layer = 0;
    int32_t size = -7;
    EXPECT_EQ(sqlGetXferType_Length(&env, 3, x.odbc, "", x.length, x.precision, x.scale, &layer, &size), 0);
    EXPECT_EQ(layer, x.layer) << x.odbc;
    EXPECT_EQ(size, x.size) << x.odbc;
  }
  uint16_t layer = 0;
  int32_t size = -7;
  // SQL_BINARY - 100 is no SQL type. The layer is set to 32767 but the size is not written, so a
  // caller must look at the layer before using the size.
  sqlGetXferType_Length(&env, 3, SQL_BINARY - 100, "", 1, 1, 0, &layer, &size);
  EXPECT_EQ(layer, 32767);
  EXPECT_EQ(size, -7);  // unset
}

// Revision 1: each type name that a driver kind recognises, once, by the layer type its
// SQL type gives; names in any case, a driver's longer name read by the longest
// recognised name it begins with, and names a kind does not know.
TEST(ApiTypeCodes, RevisionOneNamesOfEveryKind) {
  cmgInfo env = {};
  env.revision = 1;
  // The code depends on kind, layer and name together. DATE is 111 for kind 4 but 8 for kind 8,
  // and TIMESTAMP is 101 for kind 5 in layer 1 but 8 for kind 6 in layer 8. "LONG RAWISH" begins
  // with both LONG and LONG RAW, and the longer one wins with 103. "TEX" is shorter than the
  // recognised TEXT and finds nothing.
  struct Case {
    uint16_t kind, layer;
    const char* name;
    uint16_t code;
  } cases[] = {
      {3, 2, "", 2},
      {3, 3, "", 3},
      {3, 7, "", 7},
      {3, 8, "", 111},
      {3, 4, "", 32767},
      {4, 2, "MEMO", 100},
      {4, 2, "memo", 100},
      {4, 2, "TEXT", 32767},
      {4, 3, "DECIMAL", 32767},
      {19, 2, "", 32767},
      {4, 2, "Memo", 100},
      {4, 2, "CHAR EXPR", 2},
      {4, 3, "float", 1000},
      {4, 3, "NUMERIC", 3},
      {4, 1, "CHAR", 1},
      {4, 5, "LOGICAL", 110},
      {4, 8, "DATE", 111},
      {5, 1, "CHAR", 1},
      {5, 1, "BINARY", 101},
      {5, 1, "TIMESTAMP", 101},
      {5, 2, "VARCHAR", 2},
      {5, 2, "TEXT", 100},
      {5, 2, "VARBINARY", 102},
      {5, 2, "IMAGE", 103},
      {5, 3, "NUMERIC", 3},
      {5, 3, "DECIMAL", 3},
      {5, 3, "MONEY", 3},
      {5, 3, "SMALLMONEY", 3},
      {5, 4, "INTEGER", 4},
      {5, 5, "SMALLINT", 5},
      {5, 5, "TINYINT", 109},
      {5, 7, "FLOAT", 7},
      {5, 8, "DATETIME", 8},
      {5, 8, "SMALLDATETIME", 8},
      {6, 1, "CHAR FOR BIT", 101},
      {6, 2, "VARCHAR FOR", 102},
      {6, 2, "LONG VARCHAR FOR", 103},
      {6, 2, "LONG VARCHAR", 100},
      {6, 8, "TIME", 112},
      {6, 8, "TIMESTAMP", 8},
      {7, 2, "VARCHAR", 2},
      {7, 3, "CURRENCY", 3},
      {7, 5, "LOGICAL", 110},
      {7, 7, "NUMBER", 7},
      {7, 8, "DATETIME", 8},
      {8, 1, "CHAR", 1},
      {8, 1, "ROWID", 1},
      {8, 2, "VARCHAR", 2},
      {8, 2, "LONG", 100},
      {8, 2, "LONG RAW", 103},
      {8, 3, "NUMERIC", 3},
      {8, 3, "DECIMAL", 3},
      {8, 7, "FLOAT", 7},
      {8, 8, "DATE", 8},
      {9, 1, "ALPHANUMERIC", 1},
      {9, 2, "MEMO", 100},
      {9, 2, "BLOB", 103},
      {9, 3, "MONEY", 3},
      {9, 3, "CURRENCY", 3},
      {9, 5, "SMALLINT", 5},
      {9, 7, "NUMBER", 7},
      {9, 8, "DATE", 111},
      {10, 1, "CHAR", 1},
      {10, 2, "VARCHAR", 2},
      {10, 3, "DECIMAL", 3},
      {10, 3, "NUMERIC", 3},
      {10, 4, "INTEGER", 4},
      {10, 5, "SMALLINT", 5},
      {10, 7, "FLOAT", 7},
      {10, 8, "DATE", 111},
      {11, 1, "ZSTRING", 1},
      {11, 1, "LSTRING", 1},
      {11, 2, "LVAR", 100},
      {11, 2, "NOTE", 100},
      {11, 3, "MONEY", 3},
      {11, 3, "CURRENCY", 3},
      {11, 4, "INT(4)", 4},
      {11, 4, "AUTOINC(4)", 4},
      {11, 5, "INT(2)", 5},
      {11, 5, "AUTOINC", 5},
      {11, 5, "AUTOINC(2)", 5},
      {11, 5, "INT(1)", 109},
      {11, 5, "LOGICAL", 110},
      {11, 6, "FLOAT(4)", 6},
      {11, 6, "BFLOAT(4)", 6},
      {11, 7, "FLOAT(8)", 7},
      {11, 7, "BFLOAT", 7},
      {11, 7, "BFLOAT(8)", 7},
      {11, 8, "TIME", 112},
      {12, 2, "ZSTRING", 2},
      {12, 2, "LSTRING", 2},
      {12, 4, "INTEGER", 4},
      {12, 7, "FLOAT", 7},
      {13, 2, "TEXT", 2},
      {13, 2, "LONG VARCHAR", 100},
      {13, 3, "MONEY", 3},
      {13, 5, "INTEGER1", 109},
      {13, 4, "INTEGER", 4},
      {13, 8, "DATE", 8},
      {14, 1, "CHAR FOR BIT", 101},
      {14, 8, "DATE", 111},
      {15, 2, "LONG VARCHAR", 100},
      {15, 8, "DATE", 111},
      {15, 8, "TIME", 112},
      {15, 8, "TIMESTAMP", 8},
      {15, 8, "DATETIME", 8},
      {16, 2, "TEXT", 100},
      {16, 2, "BYTE", 103},
      {16, 3, "MONEY", 3},
      {16, 4, "SERIAL", 4},
      {16, 8, "DATE", 111},
      {16, 8, "DATETIME", 8},
      {17, 1, "CHAR", 1},
      {17, 3, "DECIMAL", 3},
      {17, 4, "INTEGER", 4},
      {17, 5, "LOGICAL", 110},
      {17, 8, "DATE", 111},
      {18, 1, "BYTE", 101},
      {18, 2, "LONG VARCHAR", 100},
      {18, 5, "SMALLINT", 5},
      {18, 7, "FLOAT", 7},
      {19, 1, "BINARY", 101},
      {19, 2, "TEXT", 100},
      {19, 2, "IMAGE", 103},
      {19, 2, "BLOB", 103},
      {19, 5, "TINYINT", 109},
      {19, 8, "TIMESTAMP", 8},
      // Longer driver names, names of another kind or layer, none at all.
      {8, 2, "VARCHAR2", 2},
      {19, 4, "INTEGERS", 4},
      {8, 2, "LONG RAWISH", 103},
      {5, 2, "MEMO", 32767},
      {5, 4, "SMALLINT", 32767},
      {5, 2, "", 32767},
      {5, 2, nullptr, 32767},
      {16, 2, "TEX", 32767},
      {2, 2, "VARCHAR", 32767},
      {20, 2, "VARCHAR", 32767},
      {40, 2, "VARCHAR", 32767},
  };
  // SQL_VARCHAR is passed in every row, even for numbers and dates, which shows that revision 1
  // does not go by the SQL type. The null name is replaced in the message because a null character
  // pointer may not be streamed.
  for (const Case& c : cases)
    EXPECT_EQ(sqlDBColType(&env, SQL_VARCHAR, c.kind, c.layer, c.name), c.code)
        << c.kind << " " << c.layer << " " << (c.name ? c.name : "(null)");
  // Revision 2 goes by the SQL type alone, whatever the kind's table says.
  env.revision = 2;
  EXPECT_EQ(sqlDBColType(&env, SQL_LONGVARCHAR, 5, 2, "TEXT"), 100);
  // The same kind, layer and name give 100 under revision 1. Here SQL_VARCHAR wins and gives 2. In
  // the next line, likewise, the table would say 101 and the SQL type says 8.
  EXPECT_EQ(sqlDBColType(&env, SQL_VARCHAR, 4, 2, "MEMO"), 2);
  EXPECT_EQ(sqlDBColType(&env, SQL_TIMESTAMP, 5, 1, "TIMESTAMP"), 8);
  EXPECT_EQ(sqlDBColType(&env, 99, 4, 2, "MEMO"), 100);  // unknown SQL types go on to the table
}

// Decimal -> text -> decimal is an identity, with a fixed seed.
TEST(DecimalText, RoundTripProperty) {
  ThreadErrors errors;
  uint32_t state = 20261210;
  for (int i = 0; i < 2000; i++) {
    state = state * 1103515245u + 12345u;
    // The upper bits are used because the low bits of such a generator repeat after a few steps.
    // Precisions run from 1 to 18.
    int precision = 1 + (state >> 8) % 18;
    int scale = static_cast<int>((state >> 16) % 23) - 4;  // -4 .. 18
    // The shape holds the digits really stored, after the scale is folded in: precision 18 with
    // scale -4 takes 22 digits and 12 bytes, which still fits the 16 bytes of value. The loops
    // below must go by the shape, not by the precision drawn above.
    BcvDecimalShape shape = bcvDecimalShape(bcvDecimalWord(precision, scale));
    uint8_t value[16] = {};
    uint32_t digits = state;
    for (int k = 0; k < shape.precision; k++) {
      digits = digits * 1664525u + 1013904223u;
      // Half-byte position of digit k, skipping the pad. With precision 4 there are 3 bytes and 5
      // places for digits, so the first digit goes to place 1, the low half of the first byte.
      // With precision 5 it goes to place 0, the high half.
      int n = k + (shape.bytes() * 2 - 1 - shape.precision);
      value[n / 2] |= static_cast<uint8_t>(((digits >> 24) % 10) << ((n % 2) ? 0 : 4));
    }
    // Multiplier and increment are both odd, so the lowest bit of the state flips at each step and
    // the signs alternate between minus and plus.
    value[shape.bytes() - 1] |= (state & 1) ? BCV_MINUS : BCV_PLUS;
    bool zero = true;
    // The last byte is masked to its digit, because its sign half is never zero and would hide a
    // zero value.
    for (int k = 0; k < shape.bytes(); k++)
      zero = zero && (value[k] & (k + 1 == shape.bytes() ? 0xF0 : 0xFF)) == 0;
    // A zero is made positive: its text "0" carries no sign, and a minus would not survive the
    // round trip.
    if (zero) value[shape.bytes() - 1] = (value[shape.bytes() - 1] & 0xF0) | BCV_PLUS;
    char text[64];
    int32_t n = sqlDecimalToText(value, bcvDecimalWord(precision, scale), text, sizeof text);
    ASSERT_GT(n, 0);
    int32_t length = n - 1;
    ASSERT_EQ(sqlTextToDecimal(text, sizeof text, bcvDecimalWord(precision, scale), &length), 0) << text;
    // The packed length follows from the word alone. Zeros that the text leaves out at either end
    // must be put back, or the byte comparison below would fail.
    ASSERT_EQ(length, shape.bytes());
    EXPECT_EQ(memcmp(text, value, length), 0) << precision << " " << scale;
  }
  EXPECT_TRUE(errors.numbers().empty());
}

TEST(DecimalText, BuffersAreKept) {
  ThreadErrors errors;
  const uint8_t value[] = {0x12, 0x34, 0x5D};
  GuardedBuffer small(7), exact(8);
  memset(small.data(), 'x', 7);
  // "-123.45" is seven characters and needs an eighth byte for the terminator. Zero is the failure
  // result, which no success can give because the count includes the terminator.
  EXPECT_EQ(sqlDecimalToText(value, bcvDecimalWord(5, 2), small.text(), 7), 0);
  EXPECT_EQ(std::string(small.text(), 7), "xxxxxxx");
  EXPECT_EQ(errors.last(), 2109);
  EXPECT_EQ(errors.lastText(), "decimal text: the text needs 8 bytes but the buffer holds 7.");
  EXPECT_EQ(sqlDecimalToText(value, bcvDecimalWord(5, 2), exact.text(), 8), 8);
  EXPECT_STREQ(exact.text(), "-123.45");
  // Six hundred digits: wider than any fixed digit array of the layer.
  int32_t word = bcvDecimalWord(600, 2);
  // 600 digits, the sign and a pad make 301 bytes. Every half byte is 1 but for the pad in front
  // and the plus sign at the end, so the text is 598 ones, the point and two more: 601 characters,
  // 602 with the terminator.
  std::vector<uint8_t> wide(bcvmaxlen(BCV_DECIMAL, word, 0), 0x11);
  wide.front() = 0x01;  // an even precision: the first nibble is the pad
  wide.back() = 0x1C;
  std::vector<char> text(604);
  ASSERT_EQ(sqlDecimalToText(wide.data(), word, text.data(), 604), 602);
  EXPECT_EQ(std::string(text.data()), std::string(598, '1') + ".11");
  int32_t length = 601;
  // The packed bytes are written over the very text they are made from, so the conversion must not
  // overwrite digits it has yet to read, and it cannot rely on a working array of fixed size.
  ASSERT_EQ(sqlTextToDecimal(text.data(), 604, word, &length), 0);
  EXPECT_EQ(length, 301);
  EXPECT_EQ(memcmp(text.data(), wide.data(), 301), 0);
  // The packed value must fit the buffer it replaces: 3 bytes into 2 is refused.
  errors.clear();
  GuardedBuffer tiny("7", 1);
  length = 1;
  // The space needed comes from the declared precision, not from the digits present: even the
  // single character "7" becomes three bytes at precision 5.
  EXPECT_EQ(sqlTextToDecimal(tiny.text(), 1, bcvDecimalWord(5, 2), &length), 2109);
  EXPECT_EQ(tiny.text()[0], '7');
  EXPECT_EQ(length, 1);
  EXPECT_EQ(errors.numbers(), std::vector<unsigned short>{2109});
}

TEST(Timestamps, StructuresOutsideTheirPlacesAreRefused) {
  // Limits for writing a structure as text: each part must fit its place, and the fraction must
  // stay below 1000000000. A year of 0 with month and day 0 is accepted here, though reading the
  // text "0000-01-01" is refused.
  struct Case {
    TIMESTAMP_STRUCT ts;
    int timeOnly;
    short status;
  } cases[] = {
      {{10000, 1, 1, 0, 0, 0, 0}, 0, 3515},  {{-1, 1, 1, 0, 0, 0, 0}, 0, 3515},
      {{2000, 13, 1, 0, 0, 0, 0}, 0, 3516},  {{2000, 1, 32, 0, 0, 0, 0}, 0, 3517},
      {{2000, 1, 1, 24, 0, 0, 0}, 0, 3518},  {{2000, 1, 1, 0, 60, 0, 0}, 0, 3519},
      {{2000, 1, 1, 0, 0, 60, 0}, 0, 3520},  {{2000, 1, 1, 0, 0, 0, 1000000000}, 0, 3521},
      {{10000, 13, 32, 1, 2, 3, 0}, 1, 0},  // a time: the date is not its own
      {{0, 0, 0, 0, 0, 0, 999999999}, 0, 0},
  };
  for (const Case& c : cases) {
    ThreadErrors errors;
    char out[27] = "untouched";
    EXPECT_EQ(sqlTimestampToText(&c.ts, c.timeOnly, out), c.status) << c.ts.year;
    if (c.status) {
      // The parts have to be checked before any character is written, so that a refused structure
      // leaves the caller's text as it was.
      EXPECT_STREQ(out, "untouched");
      EXPECT_EQ(errors.last(), c.status);
    } else {
      EXPECT_EQ(strlen(out), 26u);
    }
  }
}

TEST(Normalising, CutValuesAndBufferTypes) {
  ThreadErrors errors;
  uint8_t cut[8] = {'a', 'b', 'c', 'd', 'e'}, blanks[8] = {'a', 'b', ' ', ' '}, dec[8] = {'1', '2', '3', '4'};
  uint8_t small[16] = {}, date[32] = {}, time[32] = {}, bad[32] = {}, shortStamp[32] = {};
  DATE_STRUCT d = {1999, 7, 4};
  TIME_STRUCT t = {12, 30, 15};
  TIMESTAMP_STRUCT wrong = {2000, 13, 1, 0, 0, 0, 0};
  memcpy(date, &d, sizeof d);
  memcpy(time, &t, sizeof t);
  memcpy(bad, &wrong, sizeof wrong);
  // In the first three rows the driver's length is larger than the width, or SQL_NO_TOTAL, which
  // means the value was cut. The date and time rows name their C type, because a DATE_STRUCT or
  // TIME_STRUCT holds 6 bytes and must not be read as a timestamp of 16.
  SqlValueSlot row[] = {
      {BCV_CHAR, SQL_CHAR, 4, 4, 9, cut, 0},                           // cut by the driver
      {BCV_VARCHAR, SQL_CHAR, 4, 4, SQL_NO_TOTAL, blanks, 0},          // cut, then trimmed
      {BCV_DECIMAL, SQL_DECIMAL, bcvDecimalWord(5, 0), 4, 6, dec, 0},  // a number cut: kept cut
      {BCV_DATETIME, SQL_TIMESTAMP, 25, 16, 16, small, 0},             // no room for the text
      {BCV_DATETIME, SQL_DATE, 9, 32, 6, date, SQL_C_DATE},
      {BCV_DATETIME, SQL_TIME, (11 << 16) + 18, 32, 6, time, SQL_C_TIME},
      {BCV_DATETIME, SQL_TIMESTAMP, 25, 32, 16, bad, 0},
      {BCV_DATETIME, SQL_TIMESTAMP, 25, 32, 6, shortStamp, SQL_C_TIMESTAMP},
  };
  // One bad value does not stop the row. The fourth value fails with 2109, the ones after it are
  // still converted, and the first failure is what the call returns.
  EXPECT_EQ(sqlNormaliseRow(row, 8), 2109);
  EXPECT_EQ(row[0].length, 4);
  EXPECT_EQ(row[1].length, 2);
  // A number the driver cut is no longer that number: kept as its first part, marked cut
  // (bcvkept.h), which no conversion reads.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dec), row[2].length), "\xFE" "1234");
  // The 26 characters do not fit a width of 16, so the value stays a structure with its old
  // length. The caller must heed the returned error before treating it as text.
  EXPECT_EQ(row[3].length, 16);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(date), row[4].length), "1999-07-04 00:00:00.000000");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(time), row[5].length), "0000-00-00 12:30:15.000000");
  // A structure outside the calendar text's places fails no row: it is kept as the
  // driver's parts.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bad), row[6].length), "\xFF" "2000-13-01 00:00:00");
  // Six bytes are too few for a TIMESTAMP_STRUCT, so nothing is converted. This is the 3509 in the
  // list below, posted after the 2109 that the call returned.
  EXPECT_EQ(row[7].length, 6);
  EXPECT_EQ(errors.numbers(), (std::vector<unsigned short>{2109, 3509}));
}

// Dates and times read as the text the database keeps (a driver that reads them wrongly
// in their C types): every form it accepts becomes the one text of the layer, whole (a
// date's time and a time's fraction are compared, though the column's type shows them
// not); a text that is no date of the calendar text is kept as that text (bcvkept.h).
TEST(Normalising, DatesReadAsTheirStoredText) {
  ThreadErrors errors;
  // A time zone mark is dropped without shifting the time, and digits beyond the sixth are cut. A
  // plain number is read as a Julian day, which begins at noon: 2461045.5 is midnight of 5 January
  // 2026, and 2461046.25 is 0.75 of a day later, 18:00. A time without a date gets 2000-01-01 in a
  // timestamp column and zeros in a time column.
  struct Case {
    int16_t odbcType;
    const char* stored;
    const char* text;
  } const cases[] = {
      {SQL_TIMESTAMP, "2026-01-05 10:30:00", "2026-01-05 10:30:00.000000"},
      {SQL_TIMESTAMP, "2026-01-05T10:30:00", "2026-01-05 10:30:00.000000"},
      {SQL_TIMESTAMP, "2026-01-05 10:30", "2026-01-05 10:30:00.000000"},
      {SQL_TIMESTAMP, "2026-01-05 10:30:00.123456", "2026-01-05 10:30:00.123456"},
      {SQL_TIMESTAMP, "2026-01-05 10:30:00.1234567", "2026-01-05 10:30:00.123456"},
      {SQL_TIMESTAMP, "2026-01-05 10:30:00Z", "2026-01-05 10:30:00.000000"},
      {SQL_TIMESTAMP, "2026-01-05 10:30:00+03:00", "2026-01-05 10:30:00.000000"},
      {SQL_TIMESTAMP, "2026-01-05", "2026-01-05 00:00:00.000000"},
      {SQL_TIMESTAMP, "10:20", "2000-01-01 10:20:00.000000"},
      {SQL_TIMESTAMP, "2461045.5", "2026-01-05 00:00:00.000000"},
      {SQL_TIMESTAMP, "2461046.25", "2026-01-05 18:00:00.000000"},
      {SQL_TIMESTAMP, "tomorrow", "\xFFtomorrow"},
      {SQL_TIMESTAMP, "", "\xFF"},
      {SQL_TIMESTAMP, "1700000000", "\xFF" "1700000000"},  // Unix seconds: no day number
      {SQL_TIMESTAMP, "9999-01-01 00:00:00 BC", "\xFF" "9999-01-01 00:00:00 BC"},
      {SQL_TIMESTAMP, "0000-00-00", "\xFF" "0000-00-00"},
      {SQL_TIMESTAMP, "2026-02-30", "\xFF" "2026-02-30"},
      {SQL_TIMESTAMP, "2026-01-05 10:30:00+05:30", "2026-01-05 10:30:00.000000"},
      {SQL_DATE, "2026-01-05 10:30:00", "2026-01-05 10:30:00.000000"},
      {SQL_DATE, "2461045.5", "2026-01-05 00:00:00.000000"},
      {SQL_TIME, "10:20:30.5", "0000-00-00 10:20:30.500000"},
      {SQL_TIME, "10:20:30.123456", "0000-00-00 10:20:30.123456"},
      {SQL_TIME, "24:00:00", "\xFF" "24:00:00"},
      {SQL_TIME, "2026-01-05 10:30", "0000-00-00 10:30:00.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    uint8_t buffer[256] = {};
    const int32_t length = static_cast<int32_t>(strlen(c.stored));
    memcpy(buffer, c.stored, static_cast<size_t>(length));
    // SQL_C_CHAR is what tells the normaliser that the buffer holds text and not a structure. The
    // width is one less than the buffer, which leaves room for the driver's terminator.
    SqlValueSlot slot{BCV_DATETIME, c.odbcType, 25, 255, length, buffer, SQL_C_CHAR};
    // Zero is expected even for texts that are no date. Keeping such a text behind the byte 0xFF
    // is not an error, so a caller can tell it from a converted value only by that first byte.
    EXPECT_EQ(sqlNormaliseValue(&slot), 0) << errors.lastText();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(slot.length)), c.text);
  }
}

TEST(ApiTypeCodes, NegativeScaleKeepsTheSignBitClear) {
  cmgInfo env = {};
  env.revision = 2;
  uint16_t layer = 0;
  int32_t size = 0;
  // Shifting -2 into the upper half as it is would give 0xFFFE0005, with the topmost bits set. The
  // scale is folded into the precision instead: 5 digits and 2 zeros make the 7 checked below,
  // with no scale left to store.
  EXPECT_EQ(sqlGetXferType_Length(&env, 3, SQL_NUMERIC, "NUMERIC", 5, 5, -2, &layer, &size), 0);
  EXPECT_EQ(layer, BCV_DECIMAL);
  EXPECT_EQ(size, bcvDecimalWord(5, -2));
  EXPECT_EQ(static_cast<uint32_t>(size) & BCV_SIGN_ROOM, 0u);
  EXPECT_EQ(bcvDecimalShape(size).precision, 7);
  EXPECT_FALSE(bcvDecimalShape(size).signRoom);
}

TEST(ConversionBlocks, DataIsAlignedInMemory) {
  SqlConvChain chain = {};
  uint8_t* a = sqlConvReserve(&chain, 1, 1);
  uint8_t* b = sqlConvReserve(&chain, 16, 8);
  uint8_t* c = sqlConvReserve(&chain, 60, 4);  // a block of its own
  // Block 1 has used 24 of its 40 bytes and could still take these 16, but only the last block is
  // considered. The 60-byte block is full, so a third one is opened.
  uint8_t* e = sqlConvReserve(&chain, 16, 4);  // and a new one after it
  ASSERT_TRUE(a && b && c && e);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 8, 0u);
  EXPECT_EQ(b - a, 8);
  EXPECT_EQ(chain.count, 3u);
  EXPECT_EQ(chain.blocks[0]->next, 2u);
  EXPECT_EQ(chain.blocks[1]->next, 3u);
  EXPECT_EQ(chain.blocks[1]->used, 60);
  EXPECT_EQ(e, chain.blocks[2]->data);
  memset(c, 0x33, 60);
  sqlConvFree(&chain);
}

// The parameter form of stored values, as locking and re-reading statements pass them.
TEST(ParameterValues, ByColumnType) {
  ThreadErrors errors;
  // The first array is -12345 in packed form, read with scale 2 or 0 below. The last one has A
  // where a digit belongs, which must be refused with 3528 rather than turned into text.
  uint8_t dec[] = {0x12, 0x34, 0x5D}, chars[] = {'a', 'b', 'c'}, none[] = {0x0A, 0x00, 0x0C};
  char stamp[] = "2000-02-29 12:34:56.123456", day[] = "2000-02-29 00:00:00.000000";
  char clock[] = "0000-00-00 10:20:30.000000", badDay[] = "1900-02-29 00:00:00.000000";
  int32_t number = 77;
  SqlConvChain chain = {};
  // Dates and times are converted to a whole TIMESTAMP_STRUCT, of which a date passes the first 6
  // bytes and a time the 6 bytes from the hour. The decimal of precision 7 needs 4 bytes but has
  // 3, so it is refused with 3508 before its digits are used.
  struct Case {
    SqlValueSlot slot;
    short status;
    int16_t cType;
    int32_t length;
    const char* text;  // decimals: the text passed
    TIMESTAMP_STRUCT ts;
  } cases[] = {
      {{BCV_DECIMAL, SQL_DECIMAL, bcvDecimalWord(5, 2), 3, 3, dec, 0}, 0, SQL_C_CHAR, SQL_NTS, "-123.45", {}},
      {{BCV_DECIMAL, SQL_NUMERIC, bcvDecimalWord(5, 2), 3, 3, dec, 0}, 0, SQL_C_CHAR, SQL_NTS, "-123.45", {}},
      {{BCV_DECIMAL, SQL_BIGINT, bcvDecimalWord(5, 0), 3, 3, dec, 0}, 0, SQL_C_CHAR, SQL_NTS, "-12345", {}},
      {{BCV_DATETIME, SQL_TIMESTAMP, 25, 26, 26, reinterpret_cast<uint8_t*>(stamp), 0},
       0,
       SQL_C_TIMESTAMP,
       16,
       nullptr,
       {2000, 2, 29, 12, 34, 56, 123456000}},
      {{BCV_DATETIME, SQL_DATE, 9, 26, 26, reinterpret_cast<uint8_t*>(day), 0},
       0,
       SQL_C_DATE,
       6,
       nullptr,
       {2000, 2, 29, 0, 0, 0, 0}},
      {{BCV_DATETIME, SQL_TIME, (11 << 16) + 18, 26, 26, reinterpret_cast<uint8_t*>(clock), 0},
       0,
       SQL_C_TIME,
       6,
       nullptr,
       {0, 0, 0, 10, 20, 30, 0}},
      {{BCV_DATETIME, SQL_DATE, 9, 26, 26, reinterpret_cast<uint8_t*>(badDay), 0}, 3517, 0, 0, nullptr, {}},
      {{BCV_DECIMAL, SQL_DECIMAL, bcvDecimalWord(5, 2), 3, 3, none, 0}, 3528, 0, 0, nullptr, {}},
      {{BCV_DECIMAL, SQL_DECIMAL, bcvDecimalWord(7, 2), 3, 3, dec, 0}, 3508, 0, 0, nullptr, {}},  // 4 bytes
      {{BCV_CHAR, SQL_CHAR, 3, 3, 3, chars, 0}, 0, SQL_C_CHAR, 3, nullptr, {}},
      {{BCV_LONG, SQL_INTEGER, 4, 4, 4, reinterpret_cast<uint8_t*>(&number), 0},
       0,
       SQL_C_LONG,
       4,
       nullptr,
       {}},
      {{BCV_CHAR, SQL_CHAR, 3, 3, SQL_NULL_DATA, chars, 0}, 0, SQL_C_CHAR, SQL_NULL_DATA, nullptr, {}},
  };
  for (const Case& c : cases) {
    errors.clear();
    // Filled with values no conversion gives, so that the check after a failure shows the length
    // was not written.
    SqlParamValue p = {"untouched", -99, -99, -99};
    EXPECT_EQ(sqlParamColumnValue(&chain, &c.slot, &p), c.status) << c.slot.odbcType;
    if (c.status) {
      EXPECT_EQ(p.length, -99);
      EXPECT_EQ(errors.last(), c.status);
      continue;
    }
    EXPECT_EQ(p.cType, c.cType) << c.slot.odbcType;
    EXPECT_EQ(p.sqlType, c.slot.odbcType);
    EXPECT_EQ(p.length, c.length) << c.slot.odbcType;
    if (c.text) {
      EXPECT_STREQ(static_cast<const char*>(p.data), c.text);
    } else if (c.slot.layerType == BCV_DATETIME) {
      // The structure lives in the chain, 4-aligned; a time is passed from its hour.
      const uint8_t* at = static_cast<const uint8_t*>(p.data);
      // The pointer for a time leads into the middle of the structure. Going back by the hour's
      // offset finds its start, which is the address that has to be aligned.
      if (c.slot.odbcType == SQL_TIME) at -= offsetof(TIMESTAMP_STRUCT, hour);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % 4, 0u);
      TIMESTAMP_STRUCT got;
      memcpy(&got, at, sizeof got);
      EXPECT_EQ(memcmp(&got, &c.ts, sizeof got), 0) << c.slot.odbcType;
    } else if (c.slot.length == SQL_NULL_DATA) {
      // A NULL parameter carries no data pointer at all; its C type and SQL type are still filled
      // in, since the driver needs them for the binding.
      EXPECT_EQ(p.data, nullptr);
    } else {
      // No copy is made for these types, so the parameter points into the caller's own buffer.
      // That buffer must outlive the execution of the statement, just as the chain must for
      // converted values.
      EXPECT_EQ(p.data, c.slot.data);  // the stored bytes as they are
    }
  }
  // Three decimal texts of 10 bytes and three 16-byte timestamps: more than one block.
  EXPECT_GE(chain.count, 2u);
  sqlConvFree(&chain);
}

}  // namespace
