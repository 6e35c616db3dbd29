// Parameter values reach the driver whole: a text and a byte string of several thousand
// bytes and a value of every parameter type, copied and bound, inserted through the
// SQLite DSN and read back; then NULL for each. The values are handed to the driver by
// address with their buffer lengths, which the 32-bit driver stack once cut to 8 bytes.
#include "dbsql/bcvconvert.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqlparam.h"
#include "dbsql/sqlquery.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

namespace {

const char* const kSqlite = "DSN=OrvanelTest";

// A text of n characters whose every 8-byte piece differs from the others.
std::string LongText(size_t n) {
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += "<" + std::to_string(i) + "'x>";
  s.resize(n);
  return s;
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

struct Query {
  Query(cmg_capabilities* con, const char* text) {
    status = sqlOpen(con, nullptr, text, SQLOPEN_PARSE, 0, 0, &q);
  }
  ~Query() {
    if (q) {
      EXPECT_EQ(sqlFreeQuery(q), 0);
    }
  }
  sql_qry* q = nullptr;
  JxStatus status = 1;
};

// The columns of the table and what each holds after the row of key 1 or 2.
struct Column {
  const char* sql;  // the read-back expression
  std::string want;
};

TEST(SqlParamBinding, LongValuesAndEveryTypeArriveWhole) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(exec(l.con,
                   "CREATE TEMP TABLE bound(k INTEGER, c TEXT, fc TEXT, b BLOB, i INTEGER, s SMALLINT, "
                   "f REAL, d DOUBLE, n NUMERIC(15,2), ts TIMESTAMP, dt DATE, tm TIME)"));
  Query q(l.con, "INSERT INTO bound VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  ASSERT_EQ(q.status, 0) << errors.lastText();
  ASSERT_EQ(q.q->paramCount, 12);
  const std::string text = LongText(6000), fixed = LongText(300);
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
  const int32_t textLength = static_cast<int32_t>(text.size()),
                fixedLength = static_cast<int32_t>(fixed.size()),
                byteLength = static_cast<int32_t>(bytes.size());
  const int32_t four = 4, two = 2, eight = 8, twentySix = 26, ten = 10, timeLength = 8;
  const int32_t i = -123456;
  const int16_t s = -321;
  const float f = 0.5f;
  const double d = -2.25;
  // 8 bytes: 15 digits, scale 2: 1234567890123.45
  const uint8_t n[] = {0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x5C};
  const Column kColumns[] = {{"c", text},
                             {"length(c)", std::to_string(text.size())},
                             {"fc", fixed},
                             {"hex(b)", Hex(bytes)},
                             {"i", "-123456"},
                             {"s", "-321"},
                             {"f", "0.5"},
                             {"d", "-2.25"},
                             {"n", "1234567890123.45"},
                             {"substr(ts, 1, 19)", "2026-12-11 08:30:15"},
                             {"dt", "2026-12-11"},
                             {"tm", "08:30:15"}};
  for (const short bind : {0, 1}) {
    SCOPED_TRACE(bind ? "bound" : "copied");
    const int32_t key = bind + 1;
    // Copying a text into a slot that holds one appends: start each row from no values.
    for (uint16_t p = 0; p < 12; ++p) ASSERT_EQ(sqlClearParam(q.q, p), 0) << p << errors.lastText();
    ASSERT_EQ(sqlBindSetParam(q.q, 0, 0, &key, BCV_LONG, &four, 0), 0) << errors.lastText();
    ASSERT_EQ(sqlBindSetParam(q.q, 1, bind, text.data(), BCV_VARCHAR, &textLength, 0), 0)
        << errors.lastText();
    ASSERT_EQ(sqlBindSetParam(q.q, 2, bind, fixed.data(), BCV_CHAR, &fixedLength, 0), 0) << errors.lastText();
    ASSERT_EQ(sqlBindSetParam(q.q, 3, bind, bytes.data(), BCV_BINARY, &byteLength, 0), 0)
        << errors.lastText();
    ASSERT_EQ(sqlBindSetParam(q.q, 4, bind, &i, BCV_LONG, &four, 0), 0) << errors.lastText();
    ASSERT_EQ(sqlBindSetParam(q.q, 5, bind, &s, BCV_SHORT, &two, 0), 0) << errors.lastText();
    ASSERT_EQ(sqlBindSetParam(q.q, 6, bind, &f, BCV_FLOAT, &four, 0), 0) << errors.lastText();
    ASSERT_EQ(sqlBindSetParam(q.q, 7, bind, &d, BCV_DOUBLE, &eight, 0), 0) << errors.lastText();
    ASSERT_EQ(sqlBindSetParam(q.q, 8, bind, n, BCV_DECIMAL, &eight, 2), 0) << errors.lastText();
    ASSERT_EQ(sqlBindSetParam(q.q, 9, bind, "2026-12-11 08:30:15.000000", BCV_DATETIME, &twentySix, 0), 0)
        << errors.lastText();
    ASSERT_EQ(sqlBindSetParam(q.q, 10, bind, "2026-12-11", BCV_DATE, &ten, 0), 0) << errors.lastText();
    ASSERT_EQ(sqlBindSetParam(q.q, 11, bind, "08:30:15", BCV_TIME, &timeLength, 0), 0) << errors.lastText();
    uint32_t rows = 0;
    ASSERT_EQ(sqlXExecute(q.q, &rows), 0) << errors.lastText();
    EXPECT_EQ(rows, 1u);
    for (const Column& c : kColumns) {
      const std::string sql = std::string("SELECT ") + c.sql + " FROM bound WHERE k = " + std::to_string(key);
      const std::string got = scalar(l.con, sql.c_str());
      EXPECT_EQ(got.size(), c.want.size()) << c.sql;
      EXPECT_EQ(got, c.want) << c.sql;
    }
  }
  // NULL for every parameter but the key, with the declared types kept.
  const int32_t three = 3;
  ASSERT_EQ(sqlBindSetParam(q.q, 0, 0, &three, BCV_LONG, &four, 0), 0) << errors.lastText();
  for (uint16_t p = 1; p < 12; ++p) ASSERT_EQ(sqlSetParamNull(q.q, p, 0, 0, 0), 0) << p << errors.lastText();
  uint32_t rows = 0;
  ASSERT_EQ(sqlXExecute(q.q, &rows), 0) << errors.lastText();
  EXPECT_EQ(scalar(l.con,
                   "SELECT count(*) FROM bound WHERE k = 3 AND c IS NULL AND fc IS NULL AND b IS NULL AND "
                   "i IS NULL AND s IS NULL AND f IS NULL AND d IS NULL AND n IS NULL AND ts IS NULL AND "
                   "dt IS NULL AND tm IS NULL"),
            "1");
}

// A bound text read at each execution: a longer value after a short one arrives whole.
TEST(SqlParamBinding, BoundTextGrowsBetweenExecutions) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(exec(l.con, "CREATE TEMP TABLE grows(k INTEGER, c TEXT)"));
  Query q(l.con, "INSERT INTO grows VALUES(?, ?)");
  ASSERT_EQ(q.status, 0) << errors.lastText();
  std::string buffer = LongText(5000);
  int32_t key = 1, length = 9;
  const int32_t four = 4;
  ASSERT_EQ(sqlBindSetParam(q.q, 0, 1, &key, BCV_LONG, &four, 0), 0) << errors.lastText();
  ASSERT_EQ(sqlBindSetParam(q.q, 1, 1, buffer.data(), BCV_VARCHAR, &length, 0), 0) << errors.lastText();
  uint32_t rows = 0;
  ASSERT_EQ(sqlXExecute(q.q, &rows), 0) << errors.lastText();
  key = 2;
  length = static_cast<int32_t>(buffer.size());
  ASSERT_EQ(sqlXExecute(q.q, &rows), 0) << errors.lastText();
  EXPECT_EQ(scalar(l.con, "SELECT c FROM grows WHERE k = 1"), buffer.substr(0, 9));
  EXPECT_EQ(scalar(l.con, "SELECT c FROM grows WHERE k = 2"), buffer);
}

}  // namespace
