// Bound columns through JXLIB.dll's exports on the test data source: the order and time
// of binding, the length variables, every typed bind filled by the fetch (NULL giving -2),
// and the values traced at each fetch against a golden trace.
#include "dbapi/jxlib.h"

#include "intl_section.h"
#include "jxlib_session.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>

#ifndef DBAPI_TEST_DATA
#error DBAPI_TEST_DATA names the folder of the golden files
#endif

namespace {

const char kFour[] = "SELECT id, c_char, c_smallint, c_numeric FROM alltypes ORDER BY id";

class Binding : public IntlSection {};

TEST_F(Binding, OrderAndTime) {
  Library lib;
  Connection c;
  int16_t h = jxExecSQL(c.hdbc, kFour);
  ASSERT_GT(h, 0) << jxErrMsg();
  int32_t id = 0, idLength = 4;
  char text[21];
  int32_t textLength = sizeof text;
  // Column 2 before column 1.
  EXPECT_EQ(jxBindColChar(h, 2, text, &textLength, ""), 4106);
  EXPECT_EQ(textLength, 21);
  EXPECT_EQ(jxBindCol(h, 2, text, &textLength), 4106);
  // Null variables are refused and count nothing.
  EXPECT_NE(jxBindColLong(h, 1, nullptr, &idLength), 0);
  EXPECT_NE(jxBindColLong(h, 1, &id, nullptr), 0);
  // A variable too small for its type.
  int32_t tooSmall = 2;
  EXPECT_EQ(jxBindColLong(h, 1, &id, &tooSmall), 2109);
  EXPECT_EQ(jxBindColLong(h, 1, &id, &idLength), 0) << jxErrMsg();
  EXPECT_EQ(jxBindColLong(h, 1, &id, &idLength), 4106);
  EXPECT_EQ(jxBindColChar(h, 2, text, &textLength, ""), 0) << jxErrMsg();
  // The room left for the text's terminator.
  EXPECT_EQ(textLength, 20);
  EXPECT_EQ(jxBindCol(h, 9, text, &textLength), 4103);
  // Three of four columns, then a fetch.
  int16_t small = 0;
  int32_t smallLength = 2;
  EXPECT_EQ(jxBindColInt(h, 3, &small, &smallLength), 0);
  EXPECT_EQ(jxFetchNext(h), 4112);
  // Values are not read one by one from a statement with bound columns.
  EXPECT_EQ(jxValInt(h, 1), 0);
  EXPECT_EQ(jxErr(), 4166);
  unsigned char d[7];
  int32_t dLength = sizeof d;
  EXPECT_EQ(jxBindColDecimal(h, 4, d, &dLength, 0, 0), 3531);
  EXPECT_EQ(jxBindColDecimal(h, 4, d, &dLength, 12, 3), 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  EXPECT_EQ(id, 1);
  EXPECT_STREQ(text, "fixed");
  EXPECT_EQ(textLength, 5);
  // After the first fetch binding is closed.
  EXPECT_EQ(jxBindColLong(h, 1, &id, &idLength), 4111);
  EXPECT_EQ(jxValChar(h, 2, "", 0), nullptr);
  EXPECT_EQ(jxErr(), 4166);
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST_F(Binding, EveryTypedBindIsFilled) {
  Library lib;
  Connection c;
  int16_t h = jxExecSQL(c.hdbc,
                        "SELECT id, c_char, c_smallint, c_integer, c_real, c_double, c_numeric, c_date "
                        "FROM alltypes ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  int16_t id = -1;
  char text[12];
  int16_t smallint = -1;
  int32_t integer = -1;
  float real = -1;
  double dbl = -1;
  unsigned char numeric[5];
  char date[27];
  int32_t lengths[8] = {2, sizeof text, 2, 4, 4, 8, sizeof numeric, sizeof date};
  ASSERT_EQ(jxBindColInt(h, 1, &id, &lengths[0]), 0) << jxErrMsg();
  ASSERT_EQ(jxBindColChar(h, 2, text, &lengths[1], ""), 0) << jxErrMsg();
  ASSERT_EQ(jxBindColDouble(h, 3, &dbl, &lengths[2]), 2109);  // the room of a 16-bit value
  lengths[2] = 8;
  ASSERT_EQ(jxBindColDouble(h, 3, &dbl, &lengths[2]), 0) << jxErrMsg();
  ASSERT_EQ(jxBindColLong(h, 4, &integer, &lengths[3]), 0) << jxErrMsg();
  ASSERT_EQ(jxBindColFloat(h, 5, &real, &lengths[4]), 0) << jxErrMsg();
  ASSERT_EQ(jxBindColInt(h, 6, &smallint, &lengths[5]), 0) << jxErrMsg();
  ASSERT_EQ(jxBindColDecimal(h, 7, numeric, &lengths[6], 8, 2), 0) << jxErrMsg();
  ASSERT_EQ(jxBindCol(h, 8, date, &lengths[7]), 0) << jxErrMsg();
  EXPECT_EQ(lengths[7], 26);
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  EXPECT_EQ(id, 1);
  EXPECT_STREQ(text, "fixed");
  EXPECT_EQ(dbl, 12.0);
  EXPECT_EQ(integer, 123456);
  EXPECT_EQ(real, 1.5f);
  EXPECT_EQ(smallint, 3);
  EXPECT_EQ(memcmp(numeric, "\x00\x12\x34\x56\x8C", 5), 0);
  EXPECT_STREQ(date, "1999-07-04 00:00:00.000000");
  const int32_t firstRow[8] = {2, 5, 8, 4, 4, 2, 5, 26};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(lengths[i], firstRow[i]) << i;
  // Row 2: NULL everywhere but the id; the variables keep their values.
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  EXPECT_EQ(id, 2);
  EXPECT_EQ(lengths[0], 2);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(lengths[i], -2) << i;
  EXPECT_STREQ(text, "fixed");
  EXPECT_EQ(integer, 123456);
  EXPECT_EQ(jxDataLen(h), -2);
  EXPECT_EQ(jxFetchNext(h), -5);
  EXPECT_EQ(jxEndSQL(h), 0);
}

// A value that does not convert stops the filling and leaves no current row.
TEST_F(Binding, AFailedTransferLeavesNoRow) {
  Library lib;
  Connection c;
  int16_t h = jxExecSQL(c.hdbc, "SELECT id, c_char FROM alltypes ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  int32_t id = 0, idLength = 4, number = 0, numberLength = 4;
  ASSERT_EQ(jxBindColLong(h, 1, &id, &idLength), 0);
  ASSERT_EQ(jxBindColLong(h, 2, &number, &numberLength), 0);
  EXPECT_EQ(jxFetchNext(h), 3525);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(jxRecNum(h), 1);
  EXPECT_EQ(jxFetchNext(h), 0);  // row 2: NULL
  EXPECT_EQ(numberLength, -2);
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST_F(Binding, BoundValuesAreTraced) {
  Library lib;
  const char* trace = "dbapi_bind_trace.txt";
  DeleteFileA(trace);
  int16_t hdbc = jxConnect("DSN=OrvanelTest");
  ASSERT_GT(hdbc, 0) << jxErrMsg();
  int16_t h = jxExecSQL(hdbc, kFour);
  ASSERT_GT(h, 0) << jxErrMsg();
  int32_t id = 0, idLength = 4;
  char text[21];
  int32_t textLength = sizeof text;
  double small = 0;
  int32_t smallLength = 8;
  char numeric[30];
  int32_t numericLength = sizeof numeric;
  ASSERT_EQ(jxBindColLong(h, 1, &id, &idLength), 0);
  ASSERT_EQ(jxBindColChar(h, 2, text, &textLength, ""), 0);
  ASSERT_EQ(jxBindColDouble(h, 3, &small, &smallLength), 0);
  ASSERT_EQ(jxBindColChar(h, 4, numeric, &numericLength, "#,##0.00"), 0);
  // A number bound as text keeps room for the terminator too.
  EXPECT_EQ(numericLength, 29);
  // Only the values: the call lines would show the variables' addresses.
  ASSERT_EQ(jxTraceOn(trace), 0);
  ASSERT_EQ(jxSetTraceOptions(JXT_VALUES), 0);
  EXPECT_EQ(jxFetchNext(h), 0);
  EXPECT_STREQ(numeric, "12,345.68");
  EXPECT_EQ(jxFetchNext(h), 0);
  EXPECT_EQ(jxGetTraceOptions() & JXT_VALUES, JXT_VALUES);
  // The value functions trace under the same option.
  int16_t h2 = jxExecSQL(hdbc, kFour);
  ASSERT_GT(h2, 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(h2), 0);
  EXPECT_STREQ(jxValChar(h2, 1, "000", 0), "001");
  EXPECT_STREQ(jxValChar(h2, 2, "", 3), "fix");
  EXPECT_EQ(jxValDouble(h2, 3), 12.0);
  EXPECT_NE(jxValDecimal(h2, 4, 12, 3), nullptr);
  EXPECT_EQ(jxEndSQL(h2), 0);
  ASSERT_EQ(jxSetTraceOptions(JXT_CALLS), 0);
  EXPECT_EQ(jxEndSQL(h), 0);
  EXPECT_EQ(jxDisconnect(hdbc), 0);
  EXPECT_EQ(jxTraceOff(), 0);
  std::string golden = readAll(std::string(DBAPI_TEST_DATA) + "\\golden\\bind_trace.txt");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(readAll(trace), golden);
  DeleteFileA(trace);
}

}  // namespace
