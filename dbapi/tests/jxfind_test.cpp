// Find conditions through JXLIB.dll's exports on the test data sources: the operators as
// the engine's condition list receives them (read white-box), every setter on a column of
// its own type and across types, the refusals, and whole condition values that are never
// cut to the column's length.
#include "dbapi/jxlib.h"

#include "jxfind_support.h"
#include "pg_support.h"

#include "dbsql/bcvconvert.h"

#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>

namespace {

// Each operator 1 to 9 reaches the engine as operator - 1, with its value and the exact
// case flag; operators outside 1 to 9 are refused with their value and set nothing.
TEST(Conditions, OperatorsReachTheEngineLessOne) {
  Library lib;
  Connection c;
  int16_t h = loggedStatement(c.hdbc, kNumbered);
  ASSERT_GT(h, 0) << jxErrMsg();
  for (int16_t op = JXOP_LESS; op <= JXOP_IN_SET; ++op)
    ASSERT_EQ(jxRecSetConditionChar(h, 2, op, "row 7", "", 1), 0) << op << jxErrMsg();
  std::vector<SqlCondition> list = conditionsOf(h, 2);
  ASSERT_EQ(list.size(), 9u);
  for (uint16_t i = 0; i < 9; ++i) {
    EXPECT_EQ(list[i].op, i) << i;
    EXPECT_EQ(valueText(list[i]), "row 7") << i;
    EXPECT_EQ(list[i].caseFlag, SQLCOND_EXACT) << i;
    EXPECT_EQ(list[i].sortPosition, 0) << i;
  }
  for (int16_t bad : {0, 10, -1, 32767}) {
    EXPECT_EQ(jxRecSetConditionLong(h, 1, bad, 1), 4134) << bad;
    EXPECT_NE(std::string(jxErrMsg()).find("Invalid option specified: '" + std::to_string(bad) + "'"),
              std::string::npos)
        << jxErrMsg();
  }
  EXPECT_TRUE(conditionsOf(h, 1).empty());
  EXPECT_EQ(conditionsOf(h, 2).size(), 9u);
  // Columns outside the result.
  EXPECT_EQ(jxRecSetConditionLong(h, 0, JXOP_EQUAL, 1), 4103);
  EXPECT_EQ(jxRecSetConditionLong(h, 4, JXOP_EQUAL, 1), 4103);
  EXPECT_EQ(jxRecClearConditions(h), 0) << jxErrMsg();
  EXPECT_TRUE(conditionsOf(h, 2).empty());
  EXPECT_EQ(jxEndSQL(h), 0);
}

// The operators through their results on "numbered": the rows each finds from the first
// row and from the last, backwards.
TEST(Conditions, OperatorsThroughTheirResults) {
  Library lib;
  Connection c;
  int16_t h = loggedStatement(c.hdbc, kNumbered);
  ASSERT_GT(h, 0) << jxErrMsg();
  struct Case {
    int16_t op;
    int32_t first, last;  // from Begin forwards, from End backwards
  } const cases[] = {
      {JXOP_LESS, 1, 149},     {JXOP_LESS_EQUAL, 1, 150}, {JXOP_GREATER, 151, 300},
      {JXOP_GREATER_EQUAL, 150, 300}, {JXOP_EQUAL, 150, 150},  {JXOP_NOT_EQUAL, 1, 300},
      {JXOP_IN_SET, 150, 150},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(jxRecClearConditions(h), 0);
    ASSERT_EQ(jxRecSetConditionLong(h, 1, k.op, 150), 0) << k.op << jxErrMsg();
    EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), k.first) << k.op << jxErrMsg();
    EXPECT_EQ(jxRecFind(h, JXFIND_END, JXFIND_BACK), k.last) << k.op << jxErrMsg();
  }
  // LIKE and NOT LIKE on the label.
  ASSERT_EQ(jxRecClearConditions(h), 0);
  ASSERT_EQ(jxRecSetConditionChar(h, 2, JXOP_LIKE, "row 2_", "", 1), 0) << jxErrMsg();
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 20);
  EXPECT_EQ(jxRecFind(h, JXFIND_END, JXFIND_BACK), 29);
  ASSERT_EQ(jxRecClearConditions(h), 0);
  ASSERT_EQ(jxRecSetConditionChar(h, 2, JXOP_NOT_LIKE, "row _%", "", 1), 0) << jxErrMsg();
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 0);
  EXPECT_EQ(jxErr(), 0);
  // Two set members on one column: a row equal to either.
  ASSERT_EQ(jxRecClearConditions(h), 0);
  ASSERT_EQ(jxRecSetConditionLong(h, 1, JXOP_IN_SET, 40), 0);
  ASSERT_EQ(jxRecSetConditionLong(h, 1, JXOP_IN_SET, 7), 0);
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 7);
  EXPECT_EQ(jxRecFind(h, JXFIND_CURRENT, JXFIND_SKIP), 40);
  EXPECT_EQ(jxEndSQL(h), 0);
}

// Every setter on a column of its own type finds its row of "alltypes" (row 1 holds a
// value in every column, row 2 NULL but for the id).
TEST(Conditions, EverySetterOnItsOwnType) {
  Library lib;
  Connection c;
  int16_t h = loggedStatement(c.hdbc,
                              "SELECT id, c_varchar, c_smallint, c_integer, c_real, c_double, c_numeric, c_varbinary "
                              "FROM alltypes ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  unsigned char decimal[7];
  ASSERT_EQ(jxCharToDecimalBuf(decimal, 12, 3, "12345.678", ""), 0) << jxErrMsg();
  unsigned char otherScale[5];
  ASSERT_EQ(jxCharToDecimalBuf(otherScale, 8, 2, "12345.68", ""), 0) << jxErrMsg();
  const unsigned char blob[] = {0xDE, 0xAD, 0xBE, 0xEF};
  struct Case {
    const char* what;
    std::function<int16_t()> set;
    int32_t row;
  } const cases[] = {
      {"char", [&] { return jxRecSetConditionChar(h, 2, JXOP_EQUAL, "variable", "", 1); }, 1},
      {"int", [&] { return jxRecSetConditionInt(h, 3, JXOP_EQUAL, 12); }, 1},
      {"long", [&] { return jxRecSetConditionLong(h, 4, JXOP_EQUAL, 123456); }, 1},
      {"float", [&] { return jxRecSetConditionFloat(h, 5, JXOP_EQUAL, 1.5f); }, 1},
      {"double", [&] { return jxRecSetConditionDouble(h, 6, JXOP_EQUAL, 3.125); }, 1},
      {"decimal", [&] { return jxRecSetConditionDecimal(h, 7, JXOP_EQUAL, decimal, 12, 3); }, 1},
      // Another precision and scale is converted to the column's: 12345.68 is above 12345.678.
      {"decimal 8,2", [&] { return jxRecSetConditionDecimal(h, 7, JXOP_GREATER, otherScale, 8, 2); }, 0},
      {"decimal 8,2 below", [&] { return jxRecSetConditionDecimal(h, 7, JXOP_LESS, otherScale, 8, 2); }, 1},
      {"binary", [&] { return jxRecSetConditionBinary(h, 8, JXOP_EQUAL, blob, 4); }, 1},
      {"binary shorter", [&] { return jxRecSetConditionBinary(h, 8, JXOP_EQUAL, blob, 2); }, 0},
      {"null", [&] { return jxRecSetConditionNull(h, 4, JXOP_EQUAL); }, 2},
      {"not null", [&] { return jxRecSetConditionNull(h, 4, JXOP_NOT_EQUAL); }, 1},
      // An empty text is NULL, as it is to the put functions.
      {"empty text", [&] { return jxRecSetConditionChar(h, 2, JXOP_EQUAL, "", "", 1); }, 2},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(jxRecClearConditions(h), 0);
    ASSERT_EQ(k.set(), 0) << k.what << ": " << jxErrMsg();
    EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), k.row)
        << k.what << ": " << jxErrMsg() << " (binary column type " << queryOf(h)->columns[7]->layerType << ")";
    EXPECT_EQ(jxErr(), 0) << k.what;
  }
  // The engine keeps each value in the column's type (SQLite's REAL and NUMERIC columns
  // may be doubles), NULL without a value.
  ASSERT_EQ(jxRecClearConditions(h), 0);
  ASSERT_EQ(jxRecSetConditionFloat(h, 5, JXOP_EQUAL, 1.5f), 0);
  ASSERT_EQ(jxRecSetConditionDecimal(h, 7, JXOP_EQUAL, otherScale, 8, 2), 0);
  ASSERT_EQ(jxRecSetConditionNull(h, 4, JXOP_EQUAL), 0);
  ASSERT_EQ(conditionsOf(h, 5).size(), 1u);
  const SqlCondition real = conditionsOf(h, 5)[0];
  if (queryOf(h)->columns[4]->layerType == BCV_FLOAT) {
    ASSERT_EQ(real.length, 4);
    float f = 0;
    memcpy(&f, real.value, 4);
    EXPECT_EQ(f, 1.5f);
  } else {
    ASSERT_EQ(real.length, 8);
    double d = 0;
    memcpy(&d, real.value, 8);
    EXPECT_EQ(d, 1.5);
  }
  ASSERT_EQ(conditionsOf(h, 7).size(), 1u);
  const SqlCondition numeric = conditionsOf(h, 7)[0];
  if (queryOf(h)->columns[6]->layerType == BCV_DECIMAL) {
    ASSERT_EQ(numeric.length, 7);
    EXPECT_EQ(memcmp(numeric.value, "\x00\x00\x01\x23\x45\x68\x0C", 7), 0);
  } else {
    ASSERT_EQ(numeric.length, 8);
    double d = 0;
    memcpy(&d, numeric.value, 8);
    EXPECT_EQ(d, 12345.68);
  }
  ASSERT_EQ(conditionsOf(h, 4).size(), 1u);
  EXPECT_EQ(valueText(conditionsOf(h, 4)[0]), "<null>");
  EXPECT_EQ(jxEndSQL(h), 0);
}

// Across types: a number on a character column becomes text through the column's mask,
// a text on a numeric column becomes a number, and the case flag 0 ignores case.
TEST(Conditions, AcrossTypes) {
  Library lib;
  Connection c;
  Words w(c.engine());
  ASSERT_TRUE(w.ok);
  int16_t h = loggedStatement(c.hdbc, kWords);
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxRecSetConditionLong(h, 4, JXOP_EQUAL, 150), 0) << jxErrMsg();
  ASSERT_EQ(conditionsOf(h, 4).size(), 1u);
  EXPECT_EQ(valueText(conditionsOf(h, 4)[0]), "150");
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 1) << jxErrMsg();
  // Exact: "row 1" is not "ROW 1"; with the case flag 0 it is.
  ASSERT_EQ(jxRecClearConditions(h), 0);
  ASSERT_EQ(jxRecSetConditionChar(h, 4, JXOP_EQUAL, "row 1", "", JXFIND_EXACT), 0) << jxErrMsg();
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 0);
  ASSERT_EQ(jxRecClearConditions(h), 0);
  ASSERT_EQ(jxRecSetConditionChar(h, 4, JXOP_EQUAL, "row 1", "", JXFIND_ANY_CASE), 0) << jxErrMsg();
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 2);
  EXPECT_EQ(valueText(conditionsOf(h, 4)[0]), "ROW 1");
  EXPECT_EQ(jxEndSQL(h), 0);

  h = loggedStatement(c.hdbc, kNumbered);
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxRecSetConditionChar(h, 1, JXOP_EQUAL, "150", "", 1), 0) << jxErrMsg();
  ASSERT_EQ(conditionsOf(h, 1).size(), 1u);
  const SqlCondition number = conditionsOf(h, 1)[0];
  ASSERT_EQ(number.length, 4);
  int32_t value = 0;
  memcpy(&value, number.value, 4);
  EXPECT_EQ(value, 150);
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 150) << jxErrMsg();
  // Through the caller's mask.
  ASSERT_EQ(jxRecClearConditions(h), 0);
  ASSERT_EQ(jxRecSetConditionChar(h, 3, JXOP_EQUAL, "187.50", "0.00", 1), 0) << jxErrMsg();
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 150) << jxErrMsg();
  EXPECT_EQ(jxEndSQL(h), 0);
}

// The refusals: LIKE on a value or a column that is not text, the statements that cannot
// be searched, a text that is no number, a missing text and a case-insensitive
// condition on a number. A refused condition leaves the list as it was.
TEST(Conditions, Refusals) {
  Library lib;
  Connection c;
  int16_t h = loggedStatement(c.hdbc, kNumbered);
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxRecSetConditionLong(h, 1, JXOP_GREATER, 5), 0);
  EXPECT_EQ(jxRecSetConditionChar(h, 1, JXOP_LIKE, "1%", "", 1), 4102);
  EXPECT_STREQ(jxErrMsg(), "LIKE or NOT LIKE requested for a non-character data type.");
  EXPECT_EQ(jxRecSetConditionChar(h, 3, JXOP_NOT_LIKE, "1%", "", 1), 4102);
  EXPECT_EQ(jxRecSetConditionLong(h, 2, JXOP_LIKE, 1), 4102);
  EXPECT_EQ(jxRecSetConditionNull(h, 1, JXOP_LIKE), 4102);
  const int16_t conversion = jxRecSetConditionChar(h, 1, JXOP_EQUAL, "abc", "", 1);
  EXPECT_GT(conversion, 0);
  EXPECT_NE(conversion, 4102);
  EXPECT_EQ(jxRecSetConditionChar(h, 2, JXOP_EQUAL, nullptr, "", 1), 2107);
  EXPECT_EQ(jxRecSetConditionChar(h, 1, JXOP_EQUAL, "5", "", JXFIND_ANY_CASE), 4523);
  EXPECT_EQ(jxRecSetConditionBinary(h, 2, JXOP_EQUAL, nullptr, 4), 2107);
  EXPECT_EQ(jxRecSetConditionDecimal(h, 3, JXOP_EQUAL, nullptr, 5, 2), 2107);
  EXPECT_EQ(jxRecSetConditionDecimal(h, 3, JXOP_EQUAL, reinterpret_cast<const unsigned char*>("\x1C"), 40, 2),
            3531);
  ASSERT_EQ(conditionsOf(h, 1).size(), 1u);
  EXPECT_TRUE(conditionsOf(h, 2).empty());
  EXPECT_TRUE(conditionsOf(h, 3).empty());
  EXPECT_EQ(jxEndSQL(h), 0);

  // A catalogue result set, a statement not yet executed, one that is not a SELECT.
  int16_t tables = jxTables(c.hdbc, nullptr, nullptr, nullptr, 0);
  ASSERT_GT(tables, 0) << jxErrMsg();
  int16_t prepared = jxSQLPrepare(c.hdbc, kNumbered);
  ASSERT_GT(prepared, 0) << jxErrMsg();
  int16_t update = jxExecSQL(c.hdbc, "UPDATE numbered SET label = label WHERE id = 0");
  ASSERT_GT(update, 0) << jxErrMsg();
  struct Statement {
    int16_t h;
    int16_t status;
  } const statements[] = {{tables, 4133}, {prepared, 4144}, {update, 4127}};
  for (const Statement& s : statements) {
    EXPECT_EQ(jxRecClearConditions(s.h), s.status);
    EXPECT_EQ(jxRecSetConditionLong(s.h, 1, JXOP_EQUAL, 1), s.status);
    EXPECT_EQ(jxRecSetConditionChar(s.h, 1, JXOP_EQUAL, "1", "", 1), s.status);
    EXPECT_EQ(jxRecSetConditionNull(s.h, 1, JXOP_EQUAL), s.status);
    EXPECT_EQ(jxRecFind(s.h, JXFIND_BEGIN, JXFIND_NEXT), 0);
    EXPECT_EQ(jxErr(), s.status);
  }
  EXPECT_EQ(jxRecFind(9999, JXFIND_BEGIN, JXFIND_NEXT), 0);
  EXPECT_EQ(jxErr(), 4101);
  EXPECT_EQ(jxEndSQL(tables), 0);
  EXPECT_EQ(jxEndSQL(prepared), 0);
  EXPECT_EQ(jxEndSQL(update), 0);
}

// A condition value is compared whole: "=" 'applesauce' on a CHAR(5) column holding
// 'apple' finds nothing, and LIKE '%ppl%e' on a VARCHAR(5) column finds 'apple' but not
// 'apply' (a value cut to the column's five characters would find both).
TEST(Conditions, AValueLongerThanTheColumnIsComparedWhole) {
  Library lib;
  Connection c;
  Words w(c.engine());
  ASSERT_TRUE(w.ok);
  int16_t h = loggedStatement(c.hdbc, kWords);
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxRecSetConditionChar(h, 3, JXOP_EQUAL, "applesauce", "", 1), 0) << jxErrMsg();
  EXPECT_EQ(jxWarning(), 0);
  ASSERT_EQ(conditionsOf(h, 3).size(), 1u);
  EXPECT_EQ(valueText(conditionsOf(h, 3)[0]), "applesauce");
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 0);
  EXPECT_EQ(jxErr(), 0);
  EXPECT_EQ(jxRecFind(h, JXFIND_END, JXFIND_BACK), 0);

  ASSERT_EQ(jxRecClearConditions(h), 0);
  ASSERT_EQ(jxRecSetConditionChar(h, 2, JXOP_LIKE, "%ppl%e", "", 1), 0) << jxErrMsg();
  EXPECT_EQ(valueText(conditionsOf(h, 2)[0]), "%ppl%e");
  EXPECT_EQ(walk(h, JXFIND_BEGIN, JXFIND_NEXT, JXFIND_SKIP), std::vector<int32_t>{1});
  EXPECT_EQ(walk(h, JXFIND_END, JXFIND_BACK, JXFIND_BACK | JXFIND_SKIP), std::vector<int32_t>{1});
  // A number converted to text is not cut either.
  ASSERT_EQ(jxRecClearConditions(h), 0);
  ASSERT_EQ(jxRecSetConditionLong(h, 2, JXOP_EQUAL, 1234567), 0) << jxErrMsg();
  EXPECT_EQ(valueText(conditionsOf(h, 2)[0]), "1234567");
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 0);
  EXPECT_EQ(jxEndSQL(h), 0);
}

// The same on PostgreSQL, where CHAR(5) is a fixed-width column: a shorter value is
// padded to the width, a longer one kept whole. A case-insensitive comparison is the
// engine's, whatever collation the server uses.
TEST(Conditions, PostgresComparesWholeValuesAndIgnoresCase) {
  REQUIRE_POSTGRES();
  Library lib;
  Connection c(POSTGRES_DSN);
  Words w(c.engine());
  ASSERT_TRUE(w.ok);
  int16_t h = loggedStatement(c.hdbc, kWords);
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxRecSetConditionChar(h, 3, JXOP_EQUAL, "applesauce", "", 1), 0) << jxErrMsg();
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 0);
  ASSERT_EQ(jxRecClearConditions(h), 0);
  ASSERT_EQ(jxRecSetConditionChar(h, 3, JXOP_EQUAL, "plum", "", 1), 0) << jxErrMsg();
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 3) << jxErrMsg();
  ASSERT_EQ(jxRecClearConditions(h), 0);
  ASSERT_EQ(jxRecSetConditionChar(h, 2, JXOP_LIKE, "%ppl%e", "", 1), 0) << jxErrMsg();
  EXPECT_EQ(walk(h, JXFIND_BEGIN, JXFIND_NEXT, JXFIND_SKIP), std::vector<int32_t>{1});
  EXPECT_EQ(jxEndSQL(h), 0);

  h = loggedStatement(c.hdbc, kNumbered);
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxRecSetConditionChar(h, 2, JXOP_LIKE, "ROW 2_", "", JXFIND_ANY_CASE), 0) << jxErrMsg();
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 20) << jxErrMsg();
  EXPECT_EQ(jxRecFind(h, JXFIND_END, JXFIND_BACK), 29) << jxErrMsg();
  ASSERT_EQ(jxRecClearConditions(h), 0);
  ASSERT_EQ(jxRecSetConditionChar(h, 2, JXOP_EQUAL, "Row 150", "", JXFIND_ANY_CASE), 0) << jxErrMsg();
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 150) << jxErrMsg();
  EXPECT_EQ(jxEndSQL(h), 0);
}

// Binary values, some alike up to a zero byte and differing after it; in their order:
// NULL, 01, 0100AA, 0100AA00, 0100BB, FF.
struct Bytes : OwnTable {
  explicit Bytes(cmg_capabilities* con)
      : OwnTable(con, "jxfind_bytes", "id INTEGER PRIMARY KEY, b BLOB",
                 "(1, X'0100AA'), (2, X'0100BB'), (3, X'01'), (4, X'0100AA00'), (5, X'FF'), (6, NULL)") {}
};

// A binary condition holds the row's bytes against its own with both lengths: a value
// that differs only after a zero byte is another value, and the order is the bytes'
// (NULL below them all), also when the rows are in the binary column's order.
TEST(Conditions, BinaryConditionsCompareEveryByte) {
  Library lib;
  Connection c;
  Bytes t(c.engine());
  ASSERT_TRUE(t.ok);
  int16_t h = loggedStatement(c.hdbc, "SELECT id, b FROM jxfind_bytes ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_NE(queryOf(h)->columns[1]->flags & SQLC_BINARY, 0u);
  const std::string aa("\x01\0\xAA", 3), bb("\x01\0\xBB", 3), aa0("\x01\0\xAA\0", 4), one("\x01", 1);
  struct Case {
    int16_t op;
    std::string value;
    std::vector<int32_t> rows;
  } const cases[] = {
      {JXOP_EQUAL, bb, {2}},
      {JXOP_EQUAL, aa, {1}},
      {JXOP_EQUAL, aa0, {4}},
      {JXOP_EQUAL, one, {3}},
      {JXOP_NOT_EQUAL, aa, {2, 3, 4, 5, 6}},
      {JXOP_LESS, aa0, {1, 3, 6}},
      {JXOP_GREATER, aa, {2, 4, 5}},
      {JXOP_GREATER_EQUAL, std::string("\xFF", 1), {5}},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(jxRecClearConditions(h), 0);
    ASSERT_EQ(jxRecSetConditionBinary(h, 2, k.op, k.value.data(), static_cast<int32_t>(k.value.size())), 0)
        << jxErrMsg();
    EXPECT_EQ(walk(h, JXFIND_BEGIN, JXFIND_NEXT, JXFIND_SKIP), k.rows) << k.op << " " << k.value.size();
  }
  // Set members on one column: a row equal to either.
  ASSERT_EQ(jxRecClearConditions(h), 0);
  ASSERT_EQ(jxRecSetConditionBinary(h, 2, JXOP_IN_SET, one.data(), 1), 0);
  ASSERT_EQ(jxRecSetConditionBinary(h, 2, JXOP_IN_SET, bb.data(), 3), 0);
  EXPECT_EQ(walk(h, JXFIND_BEGIN, JXFIND_NEXT, JXFIND_SKIP), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(jxEndSQL(h), 0);

  // In the column's own order the search narrows by the ordering column and must land
  // on the same rows.
  h = loggedStatement(c.hdbc, "SELECT id, b FROM jxfind_bytes ORDER BY b");
  ASSERT_GT(h, 0) << jxErrMsg();
  const std::string ff("\xFF", 1);
  struct Found {
    const std::string* value;
    int32_t row, id;
  } const found[] = {{&one, 2, 3}, {&aa, 3, 1}, {&aa0, 4, 4}, {&bb, 5, 2}, {&ff, 6, 5}};
  for (const Found& k : found) {
    ASSERT_EQ(jxRecClearConditions(h), 0);
    ASSERT_EQ(
        jxRecSetConditionBinary(h, 2, JXOP_EQUAL, k.value->data(), static_cast<int32_t>(k.value->size())), 0);
    EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), k.row) << k.id << jxErrMsg();
    EXPECT_EQ(jxValLong(h, 1), k.id) << jxErrMsg();
  }
  EXPECT_EQ(jxEndSQL(h), 0);
}

// Conditions set on a statement go with it; clause 1 stays the statement's own WHERE.
TEST(Conditions, TheClauseIsTheStatementsOwn) {
  Library lib;
  Connection c;
  int16_t h = loggedStatement(c.hdbc, "SELECT id, label FROM numbered WHERE id < 50 ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  const std::string before = jxClauseGet(h, JXC_WHERE) ? jxClauseGet(h, JXC_WHERE) : "<null>";
  ASSERT_EQ(jxRecSetConditionLong(h, 1, JXOP_GREATER, 40), 0);
  const char* after = jxClauseGet(h, JXC_WHERE);
  ASSERT_NE(after, nullptr) << jxErrMsg();
  EXPECT_EQ(after, before);
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 41);
  EXPECT_EQ(jxEndSQL(h), 0);
}

}  // namespace
