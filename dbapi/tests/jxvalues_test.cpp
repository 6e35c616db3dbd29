// The value functions through JXLIB.dll's exports on the test data source: one table over
// the columns of "alltypes" and every value function that may read each (stored form,
// conversions with and without a mask, NULL), the order of columns, long values in pieces
// and beyond 64 KB, and several columns joined into one text.
#include "dbapi/jxlib.h"

#include "intl_section.h"
#include "jxlib_session.h"
#include "pg_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const char kAllTypes[] = "SELECT * FROM alltypes ORDER BY id";

std::string hex(const unsigned char* bytes, size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < n; ++i) out += std::string{digits[bytes[i] >> 4], digits[bytes[i] & 0xF]};
  return out;
}
std::string text(const char* p) { return p ? p : "<none>"; }
template <class T>
std::string num(T v) {
  char out[64];
  snprintf(out, sizeof out, "%.10g", static_cast<double>(v));
  return out;
}

// One read of a column of a row: the value as text, then jxErr, jxWarning and jxDataLen.
struct Read {
  int32_t row;
  int16_t column;
  const char* what;
  std::function<std::string(int16_t h, int16_t column)> call;
  const char* value;
  int16_t status;
  int16_t warning;
  int32_t length;
};

auto valChar(const char* mask, int16_t maxLength = 0) {
  return [=](int16_t h, int16_t c) { return text(jxValChar(h, c, mask, maxLength)); };
}
auto valInt() {
  return [](int16_t h, int16_t c) { return num(jxValInt(h, c)); };
}
auto valLong() {
  return [](int16_t h, int16_t c) { return num(jxValLong(h, c)); };
}
auto valFloat() {
  return [](int16_t h, int16_t c) { return num(jxValFloat(h, c)); };
}
auto valDouble() {
  return [](int16_t h, int16_t c) { return num(jxValDouble(h, c)); };
}
auto valDecimal(int16_t precision, int16_t scale) {
  return [=](int16_t h, int16_t c) {
    const unsigned char* d = jxValDecimal(h, c, precision, scale);
    // NULL gives the empty text in the thread's buffer.
    if (d && jxWarning() == -2) return std::string(reinterpret_cast<const char*>(d));
    return d ? hex(d, static_cast<size_t>(precision / 2 + 1)) : std::string("<none>");
  };
}

// Columns of alltypes: 1 id, 2 c_char CHAR(10), 3 c_varchar, 4 c_text, 5 c_smallint,
// 6 c_integer, 7 c_bigint, 8 c_tinyint, 9 c_bit, 10 c_real, 11 c_float, 12 c_double,
// 13 c_numeric (12,3), 14 c_decimal (18,4), 15 c_date, 16 c_time, 17 c_timestamp,
// 18 c_blob, 19 c_varbinary. Row 2 holds only its id. The driver gives REAL and NUMERIC
// as doubles and BIGINT as a decimal.
const Read kReads[] = {
    {1, 1, "id as text", valChar(""), "1", 0, 0, 1},
    {1, 1, "id stored", valLong(), "1", 0, 0, 4},
    {1, 2, "char stored", valChar(""), "fixed", 0, 0, 5},
    {1, 2, "char cut to 3", valChar("", 3), "fix", 0, -1, -1},
    {1, 2, "char to int", valInt(), "0", 3525, 0, -2},
    {1, 3, "varchar stored", valChar(nullptr), "variable", 0, 0, 8},
    {1, 4, "text stored", valChar(""), "some text", 0, 0, 9},
    {1, 5, "smallint stored", valInt(), "12", 0, 0, 2},
    {1, 5, "smallint as text", valChar(""), "12", 0, 0, 2},
    {1, 5, "smallint through a mask", valChar("000.0"), "012.0", 0, 0, 5},
    {1, 5, "smallint with a maximum length", valChar("", 5), "<none>", 4110, 0, -2},
    {1, 5, "smallint as long", valLong(), "12", 0, 0, 4},
    {1, 5, "smallint as double", valDouble(), "12", 0, 0, 8},
    {1, 6, "integer stored", valLong(), "123456", 0, 0, 4},
    {1, 6, "integer too large for int", valInt(), "0", 3511, 0, -2},
    {1, 6, "integer through a mask", valChar("#,##0"), "123,456", 0, 0, 7},
    {1, 7, "bigint as double", valDouble(), "9876543210", 0, 0, 8},
    {1, 7, "bigint as text", valChar(""), "9876543210", 0, 0, 10},
    {1, 10, "real stored", valFloat(), "1.5", 0, 0, 4},
    {1, 10, "real through a mask", valChar("0.00"), "1.50", 0, 0, 4},
    {1, 12, "double stored", valDouble(), "3.125", 0, 0, 8},
    {1, 12, "double as float", valFloat(), "3.125", 0, 0, 4},
    {1, 12, "double through a mask", valChar("0.000"), "3.125", 0, 0, 5},
    {1, 13, "numeric stored", valDecimal(12, 3), "0000012345678C", 0, 0, 7},
    {1, 13, "numeric rescaled", valDecimal(8, 2), "001234568C", 0, 0, 5},
    {1, 13, "numeric through a mask", valChar("#,##0.00"), "12,345.68", 0, 0, 9},
    {1, 13, "numeric as long", valLong(), "12345", 0, 0, 4},
    {1, 13, "decimal of precision 0", valDecimal(0, 0), "<none>", 3531, 0, -1},
    {1, 13, "decimal above the packed limit", valDecimal(32, 0), "<none>", 3531, 0, -1},
    {1, 15, "date through a mask", valChar("YYYY-MM-DD"), "1999-07-04", 0, 0, 10},
    {1, 15, "date through a named mask", valChar("MM/DD/YYYY"), "07/04/1999", 0, 0, 10},
    {1, 17, "timestamp through a mask", valChar("Mmm D, YYYY"), "Jul 4, 1999", 0, 0, 11},
    {1, 17, "a mask that does not compile", valChar("0.0E"), "<none>", 3502, 0, -2},
    {2, 2, "NULL as text", valChar(""), "", 0, -2, -2},
    {2, 5, "NULL as int", valInt(), "0", 0, -2, -2},
    {2, 13, "NULL as decimal", valDecimal(12, 3), "", 0, -2, -2},
    {2, 15, "NULL date", valChar("YYYY-MM-DD"), "", 0, -2, -2},
};

class Values : public IntlSection {};

TEST_F(Values, EveryColumnAndFunctionAsATable) {
  Library lib;
  Connection c;
  int16_t h = jxExecSQL(c.hdbc, kAllTypes);
  ASSERT_GT(h, 0) << jxErrMsg();
  for (const Read& r : kReads) {
    SCOPED_TRACE(r.what);
    ASSERT_EQ(jxFetchRandom(h, r.row), 0) << jxErrMsg();
    std::string value = r.call(h, r.column);
    const int16_t status = jxErr();
    const int16_t warning = jxWarning();
    const std::string message = jxErrMsg() ? jxErrMsg() : "";
    EXPECT_EQ(value, r.value);
    EXPECT_EQ(status, r.status) << message;
    EXPECT_EQ(warning, r.warning) << message;
    if (r.status != 3531) {
      EXPECT_EQ(jxDataLen(h), r.length);
    }
  }
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST_F(Values, ColumnsAreReadInIncreasingOrder) {
  Library lib;
  Connection c;
  int16_t h = jxExecSQL(c.hdbc, kAllTypes);
  ASSERT_GT(h, 0) << jxErrMsg();
  // Before the first fetch there is no row.
  EXPECT_EQ(jxValChar(h, 1, "", 0), nullptr);
  EXPECT_EQ(jxErr(), -5);
  ASSERT_EQ(jxFetchNext(h), 0);
  EXPECT_EQ(text(jxValChar(h, 2, "", 0)), "fixed");
  EXPECT_EQ(jxValChar(h, 1, "", 0), nullptr);
  EXPECT_EQ(jxErr(), 4106);
  EXPECT_EQ(jxDataLen(h), -2);
  // The same column again continues where the last read stopped.
  EXPECT_EQ(text(jxValChar(h, 3, "", 3)), "var");
  EXPECT_EQ(jxWarning(), -1);
  EXPECT_EQ(text(jxValChar(h, 3, "", 3)), "iab");
  EXPECT_EQ(text(jxValChar(h, 3, "", 3)), "le");
  EXPECT_EQ(jxWarning(), 0);
  EXPECT_EQ(jxDataLen(h), 2);
  // Skipping columns is allowed; a fetch starts from column 1 again.
  EXPECT_EQ(jxValInt(h, 5), 12);
  ASSERT_EQ(jxFetchNext(h), 0);
  EXPECT_EQ(text(jxValChar(h, 1, "", 0)), "2");
  // Columns outside the result, a bad handle.
  EXPECT_EQ(jxValChar(h, 20, "", 0), nullptr);
  EXPECT_EQ(jxErr(), 4103);
  EXPECT_EQ(jxValInt(h, 0), 0);
  EXPECT_EQ(jxErr(), 4103);
  EXPECT_EQ(jxValInt(h, -1), 0);
  EXPECT_EQ(jxErr(), 4103);
  EXPECT_EQ(jxValLong(99, 1), 0);
  EXPECT_EQ(jxErr(), 4101);
  // Null buffers are refused without a write.
  EXPECT_NE(jxValCharBuf(h, nullptr, 3, "", 0), 0);
  EXPECT_NE(jxValDecimalBuf(h, nullptr, 13, 12, 3), 0);
  EXPECT_EQ(jxEndSQL(h), 0);
}

// The masks of one read of row 1: the date's and the number's (null: none).
struct MaskPair {
  const char* date;
  const char* number;
};

// Row 1's date and number read on h through the masks.
std::string readRowOne(int16_t h, const MaskPair& m) {
  EXPECT_EQ(jxFetchRandom(h, 1), 0) << jxErrMsg();
  std::string date = text(jxValChar(h, 1, m.date, 0));
  return date + " | " + text(jxValChar(h, 2, m.number, 0));
}

// A column keeps the mask it compiled and reuses it for its own mask text (none here)
// without comparing texts: a read with another mask in between compiles that one, and the
// next read without a mask gives the general form again. Each read is compared with a
// statement that has compiled no mask yet.
TEST_F(Values, AColumnsMaskFollowsEachReadsMask) {
  Library lib;
  Connection c;
  const char select[] = "SELECT c_date, c_double FROM alltypes ORDER BY id";
  int16_t h = jxExecSQL(c.hdbc, select);
  ASSERT_GT(h, 0) << jxErrMsg();
  const MaskPair reads[] = {{nullptr, nullptr}, {"DD/MM/YYYY", "0.0"}, {nullptr, nullptr}, {"", ""},
                            {"YYYY", "#,##0.000"}, {nullptr, nullptr}, {"", "0.0"}, {"DD/MM/YYYY", nullptr},
                            {nullptr, ""}};
  for (const MaskPair& m : reads) {
    int16_t fresh = jxExecSQL(c.hdbc, select);
    ASSERT_GT(fresh, 0) << jxErrMsg();
    const std::string expected = readRowOne(fresh, m);
    EXPECT_EQ(jxEndSQL(fresh), 0);
    EXPECT_EQ(readRowOne(h, m), expected) << (m.date ? m.date : "none") << " " << (m.number ? m.number : "none");
  }
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST_F(Values, BufFormsFillTheCallersBuffer) {
  Library lib;
  Connection c;
  int16_t h = jxExecSQL(c.hdbc, kAllTypes);
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(h), 0);
  char buffer[8];
  memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(jxValCharBuf(h, buffer, 3, "", 7), 0);
  EXPECT_STREQ(buffer, "variabl");
  EXPECT_EQ(jxWarning(), -1);
  EXPECT_EQ(jxDataLen(h), -1);
  unsigned char d[7];
  EXPECT_EQ(jxValDecimalBuf(h, d, 13, 12, 3), 0);
  EXPECT_EQ(hex(d, sizeof d), "0000012345678C");
  ASSERT_EQ(jxFetchNext(h), 0);
  memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(jxValCharBuf(h, buffer, 2, "", 7), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(jxWarning(), -2);
  EXPECT_EQ(jxEndSQL(h), 0);
}

// Reads column 2 of the current row with jxValChar in pieces of size characters until a
// read gives no warning -1: the pieces' warnings and lengths, and the text.
struct Pieces {
  std::vector<int32_t> lengths;
  std::string text;
};
Pieces readPieces(int16_t h, int16_t size) {
  Pieces p;
  for (int i = 0; i < 1000; ++i) {
    const char* piece = jxValChar(h, 2, "", size);
    EXPECT_NE(piece, nullptr) << jxErrMsg();
    if (!piece) break;
    const int16_t warning = jxWarning();
    const int32_t length = jxDataLen(h);
    p.lengths.push_back(length);
    p.text += piece;
    EXPECT_EQ(length == -1, warning == -1);
    if (warning != -1) break;
  }
  return p;
}

std::string pattern(const std::string& unit, size_t n) {
  std::string s;
  while (s.size() < n) s += unit;
  return s.substr(0, n);
}

TEST_F(Values, LongValuesInPieces) {
  Library lib;
  Connection c;
  int16_t h = jxExecSQL(c.hdbc, "SELECT id, body FROM memos ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(h), 0);
  Pieces p = readPieces(h, 100);
  std::vector<int32_t> lengths(9, -1);
  lengths.push_back(100);
  EXPECT_EQ(p.lengths, lengths);
  EXPECT_TRUE(p.text == pattern("0123456789", 1000));
  // NULL, then a short value read whole.
  ASSERT_EQ(jxFetchNext(h), 0);
  EXPECT_EQ(text(jxValChar(h, 2, "", 0)), "");
  EXPECT_EQ(jxWarning(), -2);
  EXPECT_EQ(jxDataLen(h), -2);
  ASSERT_EQ(jxFetchNext(h), 0);
  EXPECT_EQ(text(jxValChar(h, 2, "", 0)), "a short memo");
  EXPECT_EQ(jxDataLen(h), 12);
  EXPECT_EQ(jxEndSQL(h), 0);
}

// The 70000-character value by the same loop with pieces as large as a 16-bit length
// allows: whole from the row log; without one, the piece that ends where the engine cut
// the value says so (-1), and the next read gives nothing more.
TEST_F(Values, LongerThan64K) {
  Library lib;
  const std::string body = pattern("abcdefghij", 70000);
  for (uint32_t select : {kRandomSelect, kForwardSelect}) {
    SCOPED_TRACE(select);
    Connection c("DSN=OrvanelTest", select);
    int16_t h = jxExecSQL(c.hdbc, "SELECT id, body FROM memos WHERE id = 4");
    ASSERT_GT(h, 0) << jxErrMsg();
    // Forward fetching without the row log keeps the value in memory only.
    if (select == kForwardSelect) {
      ASSERT_EQ(jxFetchSetOptions(h, 0), 0) << jxErrMsg();
    }
    ASSERT_EQ(jxFetchNext(h), 0);
    Pieces p = readPieces(h, 32767);
    EXPECT_EQ(p.text.size() == body.size(), select == kRandomSelect);
    if (p.text.size() == body.size()) {
      EXPECT_EQ(p.lengths, (std::vector<int32_t>{-1, -1, 70000 - 2 * 32767}));
      EXPECT_TRUE(p.text == body);
    } else {
      // The read stopped at the cap with -1 on the last piece that had bytes.
      EXPECT_EQ(p.text.size(), 65435u);
      EXPECT_TRUE(p.text == body.substr(0, 65435));
      EXPECT_EQ(p.lengths.back(), 0);
      ASSERT_GE(p.lengths.size(), 2u);
      EXPECT_EQ(p.lengths[p.lengths.size() - 2], -1);
    }
    EXPECT_EQ(jxEndSQL(h), 0);
  }
}

TEST_F(Values, SeveralColumnsAsOneText) {
  Library lib;
  Connection c;
  int16_t h = jxExecSQL(c.hdbc, kAllTypes);
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(h), 0);
  // Columns 13 to 17: numeric (a double here), decimal (a text here, copied as it is),
  // date, time (no date part) and timestamp.
  const char* joined = jxValMultiChar(h, 13, 17, "0.0", "YYYY-MM-DD", "|;");
  ASSERT_NE(joined, nullptr) << jxErrMsg();
  EXPECT_STREQ(joined, "12345.7|98765432.1234|1999-07-04|0000-00-00|1999-07-04");
  EXPECT_EQ(jxDataLen(h), static_cast<int32_t>(strlen(joined)));
  // Read already: 4106.
  EXPECT_EQ(jxValMultiChar(h, 13, 17, "", "", ","), nullptr);
  EXPECT_EQ(jxErr(), 4106);
  // NULL columns add nothing and their warnings do not stop the reading.
  ASSERT_EQ(jxFetchNext(h), 0);
  std::vector<char> buffer(5 * JX_MULTI_COLUMN_SIZE, 'x');
  EXPECT_EQ(jxValMultiCharBuf(h, buffer.data(), 1, 5, "", "", ","), 0) << jxErrMsg();
  EXPECT_STREQ(buffer.data(), "2,,,,");
  // A bounded buffer too small for the next column: 2109 and the empty text.
  ASSERT_EQ(jxFetchRandom(h, 1), 0);
  char small[100];
  EXPECT_EQ(jxValMultiCharBounded(h, small, sizeof small, 1, 2, "", "", ","), 2109);
  EXPECT_STREQ(small, "");
  // Bad ranges.
  ASSERT_EQ(jxFetchRandom(h, 1), 0);
  EXPECT_EQ(jxValMultiChar(h, 0, 2, "", "", ","), nullptr);
  EXPECT_EQ(jxErr(), 4103);
  EXPECT_EQ(jxValMultiChar(h, 3, 2, "", "", ","), nullptr);
  EXPECT_EQ(jxErr(), 4103);
  EXPECT_EQ(jxValMultiChar(h, 1, 20, "", "", ","), nullptr);
  EXPECT_EQ(jxErr(), 4103);
  EXPECT_EQ(jxEndSQL(h), 0);
}

}  // namespace

namespace {

// A true decimal column: its stored form, a rescaled decimal and a mask.
TEST_F(Values, DecimalsOnPostgres) {
  REQUIRE_POSTGRES();
  Library lib;
  Connection c(POSTGRES_DSN, 0);
  int16_t h = jxExecSQL(c.hdbc, "SELECT id, c_numeric, c_decimal FROM alltypes ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  const unsigned char* d = jxValDecimal(h, 2, 12, 3);
  ASSERT_NE(d, nullptr) << jxErrMsg();
  EXPECT_EQ(hex(d, 7), "0000012345678C");
  EXPECT_EQ(jxDataLen(h), 7);
  EXPECT_STREQ(jxValChar(h, 3, "#,##0.0", 0), "98,765,432.1");
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  unsigned char buffer[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(jxValDecimalBuf(h, buffer, 2, 8, 2), 0);
  EXPECT_EQ(jxWarning(), -2);
  EXPECT_EQ(jxDataLen(h), -2);
  EXPECT_EQ(buffer[0], 1);  // NULL writes nothing into a decimal
  EXPECT_EQ(jxEndSQL(h), 0);
}

}  // namespace

namespace {

// Bytes with zeros in every place, through the value functions by both cursors, and
// written back through a put: on SQLite a BLOB the driver calls SQL_BINARY, on PostgreSQL
// a bytea the driver calls SQL_LONGVARBINARY without a length.
struct BinarySource {
  const char* dsn;
  const char* type;
  const char* open;  // around the hexadecimal digits of a literal
  const char* close;
  bool unbounded;  // the driver gives the column no length: values past its buffer fit
};
// SQLite's driver gives a BLOB a length of 255, which a longer value does not fit.
const BinarySource kSqliteBinary{"DSN=OrvanelTest", "BLOB", "X'", "'", false};
const BinarySource kPostgresBinary{POSTGRES_DSN, "BYTEA", "decode('", "', 'hex')", true};

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}
// Longer than a column's buffer, with zeros at its start, across the buffer's end and last.
std::string longBytes() {
  std::string out(300, '\0');
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(i % 7 == 0 ? 0 : i);
  return out;
}

struct BinaryRow {
  const char* what;
  bool null;
  std::string value;
};
std::vector<BinaryRow> binaryRows(const BinarySource& s) {
  std::vector<BinaryRow> rows = {
      {"a zero in the middle", false, bytes({1, 0, 0xAA})},
      {"another", false, bytes({1, 0, 0xBB})},
      {"a leading zero", false, bytes({0, 0xFF, 0x10})},
      {"trailing zeros", false, bytes({0xAB, 0, 0})},
      {"all zeros", false, bytes({0, 0, 0})},
      {"one zero", false, bytes({0})},
      {"no bytes", false, ""},
      {"NULL", true, ""},
  };
  if (s.unbounded) rows.push_back({"past the buffer", false, longBytes()});
  return rows;
}

bool run(int16_t hdbc, const std::string& text) {
  int16_t h = jxExecSQL(hdbc, text.c_str());
  return h > 0 && jxEndSQL(h) == 0;
}

std::string literal(const BinarySource& s, const BinaryRow& r) {
  if (r.null) return "NULL";
  return s.open + hex(reinterpret_cast<const unsigned char*>(r.value.data()), r.value.size()) + s.close;
}

// The rows of the table in id order, each as it reads back: its bytes, or "NULL".
std::vector<std::string> readBack(int16_t hdbc) {
  std::vector<std::string> out;
  int16_t h = jxExecSQL(hdbc, "SELECT id, b FROM jxvalues_bytes ORDER BY id");
  EXPECT_GT(h, 0) << jxErrMsg();
  while (h > 0 && jxFetchNext(h) == 0) {
    std::vector<char> buffer(JX_VALUE_DEFAULT_LENGTH + 1, 'x');
    EXPECT_EQ(jxValCharBuf(h, buffer.data(), 2, "", 0), 0) << jxErrMsg();
    const int32_t length = jxDataLen(h);
    out.push_back(length == -2 ? "NULL" : std::string(buffer.data(), length > 0 ? length : 0));
  }
  if (h > 0) {
    EXPECT_EQ(jxEndSQL(h), 0);
  }
  return out;
}

std::string shown(const std::string& value) {
  return value == "NULL" ? value : hex(reinterpret_cast<const unsigned char*>(value.data()), value.size());
}

void bytesWithZeros(const BinarySource& s) {
  Library lib;
  const std::vector<BinaryRow> rows = binaryRows(s);
  for (uint32_t select : {kRandomSelect, kForwardSelect}) {
    SCOPED_TRACE(select);
    Connection c(s.dsn, select);
    run(c.hdbc, "DROP TABLE IF EXISTS jxvalues_bytes");
    ASSERT_TRUE(
        run(c.hdbc, std::string("CREATE TABLE jxvalues_bytes(id INTEGER PRIMARY KEY, b ") + s.type + ")"))
        << jxErrMsg();
    for (size_t i = 0; i < rows.size(); ++i) {
      ASSERT_TRUE(run(c.hdbc, "INSERT INTO jxvalues_bytes VALUES(" + std::to_string(i + 1) + ", " +
                                  literal(s, rows[i]) + ")"))
          << jxErrMsg();
    }
    std::vector<std::string> got = readBack(c.hdbc);
    ASSERT_EQ(got.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(shown(got[i]), shown(rows[i].null ? "NULL" : rows[i].value)) << rows[i].what;
    }

    // Each row's bytes put back reversed (the long one past the buffer) and read again.
    int16_t h = jxExecSQL(c.hdbc, "SELECT id, b FROM jxvalues_bytes ORDER BY id");
    ASSERT_GT(h, 0) << jxErrMsg();
    if (select == kForwardSelect) {
      ASSERT_EQ(jxFetchSetOptions(h, JXF_RANDOM | JXF_LOG), 0) << jxErrMsg();
    }
    std::vector<std::string> written;
    for (const BinaryRow& r : rows) {
      SCOPED_TRACE(r.what);
      ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
      const std::string value(r.value.rbegin(), r.value.rend());
      written.push_back(r.null || value.empty() ? "NULL" : value);
      if (r.null) continue;
      EXPECT_EQ(jxPutBinary(h, 2, value.data(), static_cast<int32_t>(value.size())), 0) << jxErrMsg();
      EXPECT_EQ(jxWarning(), 0) << jxErrMsg();
      EXPECT_EQ(jxRecUpdate(h), 0) << jxErrMsg();
    }
    EXPECT_EQ(jxEndSQL(h), 0);
    got = readBack(c.hdbc);
    ASSERT_EQ(got.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(shown(got[i]), shown(written[i])) << rows[i].what;
    }
    run(c.hdbc, "DROP TABLE jxvalues_bytes");
  }
}

TEST_F(Values, BytesWithZerosOnSqlite) { bytesWithZeros(kSqliteBinary); }

TEST_F(Values, BytesWithZerosOnPostgres) {
  REQUIRE_POSTGRES();
  bytesWithZeros(kPostgresBinary);
}

}  // namespace
