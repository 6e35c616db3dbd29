// Parameters through JXLIB.dll's exports on the test data sources: every copied and bound
// type as an INSERT read back with the value functions, with the type and declared size
// the engine keeps; bound variables read at each execution; clearing, NULL, the numbers
// refused, named markers, the marker count, the next result set on PostgreSQL and the
// refusal of a catalogue result set.
#include "dbapi/jxlib.h"

#include "jxlib_session.h"
#include "libstatement.h"

#include "dbsql/bcvconvert.h"
#include "dbsql/sqlparam.h"

#include "fake_driver.h"
#include "pg_support.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>

namespace {

const char kTable[] = "jxparams_values";

// The test's own table on the SQLite DSN, made afresh.
void makeTable(int16_t hdbc) {
  int16_t h = jxExecSQL(hdbc, "DROP TABLE IF EXISTS jxparams_values");
  ASSERT_GT(h, 0) << jxErrMsg();
  jxEndSQL(h);
  h = jxExecSQL(
      hdbc,
      "CREATE TABLE jxparams_values(k INTEGER, c VARCHAR(40), b BLOB, dt DATE, tm TIME, ts TIMESTAMP, "
      "n NUMERIC(15,2), dbl DOUBLE, f REAL, i SMALLINT, l INTEGER)");
  ASSERT_GT(h, 0) << jxErrMsg();
  jxEndSQL(h);
}

// The first column of the first row of a query as text through jxValChar ("<null>" for
// NULL, "<none>" without a row).
std::string readBack(int16_t hdbc, const std::string& sql) {
  int16_t h = jxExecSQL(hdbc, sql.c_str());
  if (h <= 0) return std::string("<error> ") + jxErrMsg();
  std::string value = "<none>";
  if (jxFetchNext(h) == 0) {
    const char* v = jxValChar(h, 1, "", 0);
    value = !v ? "<error>" : jxDataLen(h) == -2 ? "<null>" : v;
  }
  jxEndSQL(h);
  return value;
}

std::string readBack(int16_t hdbc, const char* expression, int key) {
  return readBack(
      hdbc, std::string("SELECT ") + expression + " FROM " + kTable + " WHERE k = " + std::to_string(key));
}

// One type: the column it goes to, how it is set and bound, what the engine declares and
// what comes back.
struct ParamCase {
  const char* column;
  std::function<int16_t(int16_t h)> set;   // parameter 2
  std::function<int16_t(int16_t h)> bind;  // parameter 2
  uint16_t type;
  uint32_t size;  // the slot's declared size; ~0u: the connection's character length
  const char* expression;
  const char* expected;
};

TEST(Params, EveryTypeCopiedAndBound) {
  Library lib;
  Connection c;
  makeTable(c.hdbc);

  // The bound variables and their lengths.
  unsigned char bytes[] = {0xDE, 0xAD, 0xBE, 0xEF};
  char text[] = "O'Brien";
  char date[] = "2026-12-11";
  char time[] = "08:30:15";
  char stamp[] = "2026-12-11 08:30:15.250000";
  unsigned char packed[] = {0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x5C};  // 15 digits, scale 2
  double dbl = -2.25;
  float flt = 0.5f;
  int16_t small = -321;
  int32_t large = -123456;
  int32_t four = 4, seven = 7, ten = 10, eight = 8, twentySix = 26, two = 2, fourB = 4, eightB = 8, fourC = 4;

  const uint32_t timeSize = 29u | (11u << 16);
  const uint32_t decimalSize = 15u | (2u << 16);
  const ParamCase kCases[] = {
      {"b", [&](int16_t h) { return jxSetParamBinary(h, 2, bytes, 4); },
       [&](int16_t h) { return jxBindParamBinary(h, 2, bytes, &four); }, BCV_BINARY, 0, "hex(b)", "DEADBEEF"},
      {"c", [&](int16_t h) { return jxSetParamChar(h, 2, text, 20); },
       [&](int16_t h) { return jxBindParamChar(h, 2, text, &seven); }, BCV_CHAR, ~0u, "c", "O'Brien"},
      {"dt", [&](int16_t h) { return jxSetParamDate(h, 2, date); },
       [&](int16_t h) { return jxBindParamDate(h, 2, date, &ten); }, BCV_DATE, 9, "CAST(dt AS TEXT)",
       "2026-12-11"},
      // The set form declares 19 characters ("0000-00-00 HH:MM:SS"); a bound time its own.
      {"tm", [&](int16_t h) { return jxSetParamTime(h, 2, time); },
       [&](int16_t h) { return jxBindParamTime(h, 2, time, &eight); }, BCV_TIME, timeSize, "CAST(tm AS TEXT)",
       "08:30:15"},
      {"ts", [&](int16_t h) { return jxSetParamDateTime(h, 2, stamp, 26); },
       [&](int16_t h) { return jxBindParamDateTime(h, 2, stamp, &twentySix); }, BCV_DATETIME, 25,
       "substr(ts, 1, 23)", "2026-12-11 08:30:15.250"},
      {"n", [&](int16_t h) { return jxSetParamDecimal(h, 2, packed, 15, 2); },
       [&](int16_t h) { return jxBindParamDecimal(h, 2, packed, &eightB, 2); }, BCV_DECIMAL, decimalSize,
       "CAST(n AS TEXT)", "1234567890123.45"},
      {"dbl", [&](int16_t h) { return jxSetParamDouble(h, 2, dbl); },
       [&](int16_t h) { return jxBindParamDouble(h, 2, &dbl, &eight); }, BCV_DOUBLE, 0, "CAST(dbl AS TEXT)",
       "-2.25"},
      {"f", [&](int16_t h) { return jxSetParamFloat(h, 2, flt); },
       [&](int16_t h) { return jxBindParamFloat(h, 2, &flt, &fourB); }, BCV_FLOAT, 0, "CAST(f AS TEXT)",
       "0.5"},
      {"i", [&](int16_t h) { return jxSetParamInt(h, 2, small); },
       [&](int16_t h) { return jxBindParamInt(h, 2, &small, &two); }, BCV_SHORT, 0, "CAST(i AS TEXT)",
       "-321"},
      {"l", [&](int16_t h) { return jxSetParamLong(h, 2, large); },
       [&](int16_t h) { return jxBindParamLong(h, 2, &large, &fourC); }, BCV_LONG, 0, "CAST(l AS TEXT)",
       "-123456"},
  };
  const uint32_t charSize = c.engine()->paramCharLength ? c.engine()->paramCharLength : 254;
  int key = 0;
  for (const ParamCase& pc : kCases) {
    for (bool bound : {false, true}) {
      SCOPED_TRACE(std::string(pc.column) + (bound ? " bound" : " copied"));
      ++key;
      const std::string sql = std::string("INSERT INTO ") + kTable + "(k, " + pc.column + ") VALUES(?, ?)";
      int16_t h = jxSQLPrepare(c.hdbc, sql.c_str());
      ASSERT_GT(h, 0) << jxErrMsg();
      EXPECT_EQ(jxNumParams(h), 2);
      EXPECT_EQ(jxSetParamLong(h, 1, key), 0) << jxErrMsg();
      EXPECT_EQ(bound ? pc.bind(h) : pc.set(h), 0) << jxErrMsg();
      const SqlParamSlot& slot = queryOf(h)->params[1];
      EXPECT_EQ(slot.type, pc.type);
      if (pc.type == BCV_TIME && bound) {
        EXPECT_EQ(slot.size, 18u | (11u << 16));  // 8 characters + 10
      } else {
        EXPECT_EQ(slot.size, pc.size == ~0u ? (charSize > 20 ? charSize : 20) : pc.size);
      }
      EXPECT_EQ(!!(slot.flags & SQLP_BOUND), bound);
      ASSERT_EQ(jxSQLExecute(h), 0) << jxErrMsg();
      EXPECT_EQ(jxNumModRecs(h), 1);
      EXPECT_EQ(jxEndSQL(h), 0);
      EXPECT_EQ(readBack(c.hdbc, pc.expression, key), pc.expected);
    }
  }
  // Numbers read back by the typed value functions too (rows 13, 15, 17, 19: copied).
  int16_t h =
      jxExecSQL(c.hdbc,
                "SELECT a.dbl, b.f, d.i, e.l FROM jxparams_values a, jxparams_values b, jxparams_values d, "
                "jxparams_values e WHERE a.k = 13 AND b.k = 15 AND d.k = 17 AND e.k = 19");
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  EXPECT_EQ(jxValDouble(h, 1), -2.25);
  EXPECT_EQ(jxValFloat(h, 2), 0.5f);
  EXPECT_EQ(jxValInt(h, 3), -321);
  EXPECT_EQ(jxValLong(h, 4), -123456);
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Params, BoundVariablesAreReadAtEachExecution) {
  Library lib;
  Connection c;
  makeTable(c.hdbc);
  int16_t h = jxSQLPrepare(c.hdbc, "INSERT INTO jxparams_values(k, c) VALUES(?, ?)");
  ASSERT_GT(h, 0) << jxErrMsg();
  int32_t key = 1, keyLength = 4;
  char name[16] = "first";
  int32_t nameLength = 5;
  ASSERT_EQ(jxBindParamLong(h, 1, &key, &keyLength), 0) << jxErrMsg();
  ASSERT_EQ(jxBindParamChar(h, 2, name, &nameLength), 0) << jxErrMsg();
  ASSERT_EQ(jxSQLExecute(h), 0) << jxErrMsg();
  key = 2;
  strcpy(name, "second");
  nameLength = 6;
  ASSERT_EQ(jxSQLExecute(h), 0) << jxErrMsg();
  // A NULL through the length variable.
  key = 3;
  nameLength = -1;
  ASSERT_EQ(jxSQLExecute(h), 0) << jxErrMsg();
  EXPECT_EQ(jxEndSQL(h), 0);
  EXPECT_EQ(readBack(c.hdbc, "c", 1), "first");
  EXPECT_EQ(readBack(c.hdbc, "c", 2), "second");
  EXPECT_EQ(readBack(c.hdbc, "c", 3), "<null>");
}

TEST(Params, ClearNullAndRefusedNumbers) {
  Library lib;
  Connection c;
  makeTable(c.hdbc);
  int16_t h = jxSQLPrepare(c.hdbc, "INSERT INTO jxparams_values(k, c) VALUES(?, ?)");
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxSetParamLong(h, 1, 7), 0) << jxErrMsg();
  ASSERT_EQ(jxSetParamChar(h, 2, "seven", 10), 0) << jxErrMsg();
  // Cleared: the engine's missing value at execution.
  ASSERT_EQ(jxClearParam(h, 2), 0) << jxErrMsg();
  EXPECT_EQ(jxSQLExecute(h), 4528);
  EXPECT_NE(std::string(jxErrMsg()).find("not been supplied a value"), std::string::npos) << jxErrMsg();
  // NULL, keeping the type declared before.
  ASSERT_EQ(jxSetParamNull(h, 2, 0, 0, 0), 0) << jxErrMsg();
  ASSERT_EQ(jxSQLExecute(h), 0) << jxErrMsg();
  EXPECT_EQ(readBack(c.hdbc, "c", 7), "<null>");

  // Numbers 0 and count + 1 by every kind of function.
  const std::function<int16_t(int16_t)> kCalls[] = {
      [&](int16_t n) { return jxClearParam(h, n); },
      [&](int16_t n) { return jxSetParamNull(h, n, 4, 4, 0); },
      [&](int16_t n) { return jxSetParamLong(h, n, 1); },
      [&](int16_t n) { return jxSetParamChar(h, n, "x", 1); },
      [&](int16_t n) { return jxSetParamDate(h, n, "2026-12-11"); },
  };
  for (const auto& call : kCalls) {
    EXPECT_EQ(call(0), 4527);
    EXPECT_EQ(call(3), 4141);
    EXPECT_STREQ(jxErrMsg(), "The parameter number supplied '3' is invalid.") << jxErrMsg();
  }

  // A text longer than its declared maximum is cut to it, with the warning -1.
  ASSERT_EQ(jxSetParamLong(h, 1, 8), 0);
  EXPECT_EQ(jxSetParamChar(h, 2, "truncated here", 9), 0) << jxErrMsg();
  EXPECT_EQ(jxWarning(), -1);
  EXPECT_EQ(queryOf(h)->params[1].values->length, 9);
  ASSERT_EQ(jxSQLExecute(h), 0) << jxErrMsg();
  EXPECT_EQ(readBack(c.hdbc, "c", 8), "truncated");

  // Copied texts add pieces to the value; a clear starts a new one.
  ASSERT_EQ(jxSetParamLong(h, 1, 9), 0);
  ASSERT_EQ(jxClearParam(h, 2), 0);
  ASSERT_EQ(jxSetParamChar(h, 2, "ab", 10), 0) << jxErrMsg();
  ASSERT_EQ(jxSetParamChar(h, 2, "cd", 10), 0) << jxErrMsg();
  ASSERT_EQ(jxSQLExecute(h), 0) << jxErrMsg();
  EXPECT_EQ(readBack(c.hdbc, "c", 9), "abcd");
  ASSERT_EQ(jxSetParamLong(h, 1, 10), 0);
  ASSERT_EQ(jxClearParam(h, 2), 0);
  ASSERT_EQ(jxSetParamChar(h, 2, "new", 10), 0) << jxErrMsg();
  ASSERT_EQ(jxSQLExecute(h), 0) << jxErrMsg();
  EXPECT_EQ(readBack(c.hdbc, "c", 10), "new");

  // Null values are refused before anything reads them.
  EXPECT_NE(jxSetParamChar(h, 2, nullptr, 5), 0);
  EXPECT_NE(jxSetParamBinary(h, 2, nullptr, 5), 0);
  EXPECT_NE(jxSetParamDecimal(h, 2, nullptr, 5, 0), 0);
  EXPECT_NE(jxSetParamDate(h, 2, nullptr), 0);
  EXPECT_NE(jxSetParamDateTime(h, 2, nullptr, 26), 0);
  EXPECT_NE(jxSetParamTime(h, 2, nullptr), 0);
  EXPECT_NE(jxBindParamLong(h, 1, nullptr, nullptr), 0);
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Params, MalformedDatesFailWithTheConversionsMessage) {
  Library lib;
  Connection c;
  makeTable(c.hdbc);
  int16_t h = jxSQLPrepare(c.hdbc, "INSERT INTO jxparams_values(k, dt, tm) VALUES(1, ?, ?)");
  ASSERT_GT(h, 0) << jxErrMsg();
  // Copied: the text is converted at once; a short text reads no further than its end.
  EXPECT_NE(jxSetParamDate(h, 1, "2026-13-01"), 0);
  EXPECT_NE(std::string(jxErrMsg()).find("month"), std::string::npos) << jxErrMsg();
  EXPECT_NE(jxSetParamDate(h, 1, "2026-1"), 0);
  EXPECT_NE(jxSetParamTime(h, 2, "25:00:00"), 0);
  EXPECT_NE(std::string(jxErrMsg()).find("hour"), std::string::npos) << jxErrMsg();
  // Bound: converted at execution.
  char date[] = "2026-12-32";
  int32_t dateLength = 10;
  ASSERT_EQ(jxBindParamDate(h, 1, date, &dateLength), 0) << jxErrMsg();
  ASSERT_EQ(jxSetParamTime(h, 2, "0000-00-00 10:11:12"), 0) << jxErrMsg();
  EXPECT_NE(jxSQLExecute(h), 0);
  EXPECT_NE(std::string(jxErrMsg()).find("day"), std::string::npos) << jxErrMsg();
  strcpy(date, "2026-12-31");
  ASSERT_EQ(jxSQLExecute(h), 0) << jxErrMsg();
  EXPECT_EQ(readBack(c.hdbc, "dt || ' ' || tm", 1), "2026-12-31 10:11:12");
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Params, NamedMarkersAndTheCount) {
  Library lib;
  Connection c;
  int16_t h = jxSQLPrepare(c.hdbc, "SELECT label FROM numbered WHERE id = ?low OR id = ?high OR id = ?low");
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(jxNumParams(h), 3);
  EXPECT_EQ(jxParamNum(h, "low"), 1);
  EXPECT_EQ(jxParamNum(h, "high"), 2);
  // A name that no marker bears is not taken for the first parameter.
  EXPECT_EQ(jxParamNum(h, "nobody"), 0);
  EXPECT_EQ(jxErr(), 4159);
  EXPECT_STREQ(jxErrMsg(), "JXLIB parameter 'nobody' not found in SQL statement.");
  EXPECT_EQ(jxParamNum(h, nullptr), 0);
  EXPECT_NE(jxErr(), 0);
  EXPECT_EQ(jxEndSQL(h), 0);

  // A text that does not parse has no count.
  h = jxSQLPrepare(c.hdbc, "SELECT label FROM numbered GROUP label");
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(jxNumParams(h), -1);
  EXPECT_STREQ(jxErrMsg(), "Missing keyword: 'BY'") << jxErrMsg();
  EXPECT_EQ(jxEndSQL(h), 0);
  EXPECT_EQ(jxNumParams(h), -1);
  EXPECT_EQ(jxErr(), 4101);
}

TEST(Params, NamedValuesAreShared) {
  Library lib;
  Connection c;
  int16_t h =
      jxSQLPrepare(c.hdbc, "SELECT COUNT(*) FROM numbered WHERE id = ?low OR id = ?high OR id + 1 = ?low");
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxSetParamLong(h, jxParamNum(h, "low"), 5), 0) << jxErrMsg();
  ASSERT_EQ(jxSetParamLong(h, jxParamNum(h, "high"), 9), 0) << jxErrMsg();
  ASSERT_EQ(jxSQLExecute(h), 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  EXPECT_EQ(jxValLong(h, 1), 3);  // 5, 9 and 4
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Params, CatalogueResultSetsAreRefused) {
  Library lib;
  Connection c;
  int16_t h = jxSQLPrepare(c.hdbc, "SELECT label FROM numbered WHERE id = ?");
  ASSERT_GT(h, 0) << jxErrMsg();
  recordOf(h)->flags |= LIB_H_CATALOG;
  unsigned char packed[2] = {0x1C, 0};
  char text[] = "x";
  int32_t length = 1;
  int16_t small = 1;
  int32_t large = 1;
  float flt = 1;
  double dbl = 1;
  const std::function<int16_t()> kCalls[] = {
      [&] { return jxClearParam(h, 1); },
      [&] { return jxSetParamNull(h, 1, 4, 4, 0); },
      [&] { return static_cast<int16_t>(jxParamNum(h, "x") == 0 ? jxErr() : 0); },
      [&] { return static_cast<int16_t>(jxNumParams(h) == -1 ? jxErr() : 0); },
      [&] { return jxMoreResults(h); },
      [&] { return jxBindParamBinary(h, 1, text, &length); },
      [&] { return jxBindParamChar(h, 1, text, &length); },
      [&] { return jxBindParamDate(h, 1, text, &length); },
      [&] { return jxBindParamDateTime(h, 1, text, &length); },
      [&] { return jxBindParamDecimal(h, 1, packed, &length, 0); },
      [&] { return jxBindParamDouble(h, 1, &dbl, &length); },
      [&] { return jxBindParamFloat(h, 1, &flt, &length); },
      [&] { return jxBindParamInt(h, 1, &small, &length); },
      [&] { return jxBindParamLong(h, 1, &large, &length); },
      [&] { return jxBindParamTime(h, 1, text, &length); },
      [&] { return jxSetParamBinary(h, 1, text, 1); },
      [&] { return jxSetParamChar(h, 1, text, 1); },
      [&] { return jxSetParamDate(h, 1, "2026-12-11"); },
      [&] { return jxSetParamDateTime(h, 1, "2026-12-11 00:00:00", 19); },
      [&] { return jxSetParamDecimal(h, 1, packed, 1, 0); },
      [&] { return jxSetParamDouble(h, 1, 1.0); },
      [&] { return jxSetParamFloat(h, 1, 1.0f); },
      [&] { return jxSetParamInt(h, 1, 1); },
      [&] { return jxSetParamLong(h, 1, 1); },
      [&] { return jxSetParamTime(h, 1, "10:00:00"); },
  };
  int index = 0;
  for (const auto& call : kCalls) EXPECT_EQ(call(), 4133) << "call " << index++;
  recordOf(h)->flags &= static_cast<uint16_t>(~LIB_H_CATALOG);
  EXPECT_EQ(jxEndSQL(h), 0);
}

// Two result sets on PostgreSQL: the second read from row 1 and column 1 again, then the
// end of the results.
TEST(Params, MoreResultsOnPostgres) {
  REQUIRE_POSTGRES();
  OdbcIniKeys keys("OrvanelPostgres");
  keys.set("JxDatabaseDriver", "5");
  keys.set("JxMultipleResults", "1");
  Library lib;
  Connection c(POSTGRES_DSN, kForwardSelect);
  ASSERT_GT(c.hdbc, 0);
  // The parser takes the second statement as part of the set operation.
  int16_t h = jxExecSQL(c.hdbc,
                        "SELECT id, label FROM numbered WHERE id = 1 UNION SELECT id, label FROM numbered "
                        "WHERE id = 2 ORDER BY 1; SELECT 'second' AS word, 7 AS number");
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(jxNumCols(h), 2);
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  EXPECT_EQ(jxValLong(h, 1), 1);
  EXPECT_STREQ(jxValChar(h, 2, "", 0), "row 1");
  ASSERT_EQ(jxMoreResults(h), 0) << jxErrMsg();
  EXPECT_EQ(jxNumCols(h), 2);
  // No row yet: values wait for the first fetch.
  EXPECT_EQ(jxValChar(h, 1, "", 0), nullptr);
  EXPECT_EQ(jxErr(), -5);
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  EXPECT_EQ(jxRecNum(h), 1);
  EXPECT_STREQ(jxValChar(h, 1, "", 0), "second");
  EXPECT_EQ(jxValLong(h, 2), 7);
  EXPECT_EQ(jxFetchNext(h), -5);
  EXPECT_EQ(jxMoreResults(h), -5);
  EXPECT_EQ(jxEndSQL(h), 0);
}

// Before execution there is no next result: the engine's message.
TEST(Params, MoreResultsBeforeExecution) {
  Library lib;
  Connection c;
  int16_t h = jxSQLPrepare(c.hdbc, "SELECT label FROM numbered");
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(jxMoreResults(h), 4524);
  EXPECT_EQ(jxEndSQL(h), 0);
}

}  // namespace
