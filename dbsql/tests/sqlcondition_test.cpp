// Find conditions: the order of two values of every layer type as a table (NULLs, packed
// decimals of both signs, integers, floats widened, date/time texts, the international
// collation, binary bytes through zero bytes), LIKE and NOT LIKE with a NULL side, the
// set member, and sqlSetCondition on a query of the SQLite DSN (its refusals keep what was
// set, case-insensitive values upper-cased) and of PostgreSQL (fixed-width values padded).
#include "dbsql/sqlcondition.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlmessages.h"
#include "dbsql/sqlseek.h"
#include "dbsql/sqltypemap.h"
#include "pg_support.h"
#include "sql_executed.h"
#include "seek_rows.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

// The overloads copy a number's in-memory bytes, in the machine's own byte order, the form the
// value pointers are read in. The argument's type picks the width, which is why callers cast:
// bytesOf(int16_t(5)) gives two bytes, a bare 5 would give four and no longer fit an API_SHORT
// case.
std::string bytesOf(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string bytesOf(int16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); }
std::string bytesOf(float v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string bytesOf(double v) { return std::string(reinterpret_cast<const char*>(&v), 8); }
// Built from a range and not from a C string, so a leading 0x00 as in 00 01 2C stays part of the
// value.
std::string packed(std::initializer_list<uint8_t> b) { return std::string(b.begin(), b.end()); }

// Stands for NULL in the tables. It is recognised by its content, so no case can use this text as
// a real value.
const std::string kNull = "<NULL>";

// The expected order is that of a relative to b: SQLORD_LOWER means a sorts before b.
struct OrderCase {
  const char* what;
  uint16_t type;
  std::string a, b;
  int16_t order;
};

// NULL is told by a length of -1, while an empty text has length 0. The case "empty text is no
// NULL" rests on that difference.
int32_t lengthOf(const std::string& v) { return v == kNull ? -1 : static_cast<int32_t>(v.size()); }

// Packed decimals hold two digits a byte and the sign in the last low nibble. 12 34 5D against 09
// 99 9D is -12345 against -9999 in units of the last digit, so the greater magnitude is the lower
// value. 00 01 2C against 00 01 3C differ only in the digit that shares its byte with the sign.
// The pair "b" and "C" appears twice: the collation puts b first, the bytes 0x62 and 0x43 put it
// last.
TEST(Condition, TheOrderOfTwoValuesByType) {
  const std::vector<OrderCase> cases = {
      {"NULL against NULL", API_VARCHAR, kNull, kNull, SQLORD_EQUAL},
      {"NULL lower than a value", API_LONG, kNull, bytesOf(int32_t(-5)), SQLORD_LOWER},
      {"a value higher than NULL", API_DOUBLE, bytesOf(-1e300), kNull, SQLORD_HIGHER},
      {"empty text is no NULL", API_VARCHAR, "", kNull, SQLORD_HIGHER},
      // +123.45 and -123.45 and +99.99 in three bytes: digits, sign nibble C or D.
      {"decimal signs differ", API_DECIMAL, packed({0x12, 0x34, 0x5D}), packed({0x00, 0x01, 0x2C}), SQLORD_LOWER},
      {"positive decimals", API_DECIMAL, packed({0x12, 0x34, 0x5C}), packed({0x09, 0x99, 0x9C}), SQLORD_HIGHER},
      {"negative decimals turn round", API_DECIMAL, packed({0x12, 0x34, 0x5D}), packed({0x09, 0x99, 0x9D}),
       SQLORD_LOWER},
      {"equal decimals", API_DECIMAL, packed({0x12, 0x34, 0x5C}), packed({0x12, 0x34, 0x5C}), SQLORD_EQUAL},
      {"decimal digit under the sign", API_DECIMAL, packed({0x00, 0x01, 0x2C}), packed({0x00, 0x01, 0x3C}),
       SQLORD_LOWER},
      {"32-bit signed", API_LONG, bytesOf(int32_t(-70000)), bytesOf(int32_t(3)), SQLORD_LOWER},
      {"32-bit equal", API_LONG, bytesOf(int32_t(70000)), bytesOf(int32_t(70000)), SQLORD_EQUAL},
      {"16-bit signed", API_SHORT, bytesOf(int16_t(5)), bytesOf(int16_t(-5)), SQLORD_HIGHER},
      {"single widened", API_FLOAT, bytesOf(0.5f), bytesOf(0.25f), SQLORD_HIGHER},
      {"single negative", API_FLOAT, bytesOf(-2.5f), bytesOf(1.0f), SQLORD_LOWER},
      {"doubles", API_DOUBLE, bytesOf(-8.5), bytesOf(-0.5), SQLORD_LOWER},
      {"doubles equal", API_DOUBLE, bytesOf(2.25), bytesOf(2.25), SQLORD_EQUAL},
      {"date/time", API_DATETIME, "2020-03-01 00:00:00.000000", "2020-02-29 23:59:59.000000", SQLORD_HIGHER},
      {"date/time equal", API_DATETIME, "1999-07-04 12:30:15.250000", "1999-07-04 12:30:15.250000", SQLORD_EQUAL},
      {"text", API_VARCHAR, "apple", "banana", SQLORD_LOWER},
      {"text by collation, not bytes", API_VARCHAR, "b", "C", SQLORD_LOWER},
      {"text prefix", API_CHAR, "AB", "ABC", SQLORD_LOWER},
      {"text equal", API_VARCHAR, "same", "same", SQLORD_EQUAL},
      // Binary values: bytes in order, unsigned, a zero byte and what follows it too.
      {"binary after a zero byte", API_BINARY, std::string("\x01\0\xAA", 3), std::string("\x01\0\xBB", 3),
       SQLORD_LOWER},
      {"binary equal through a zero", API_BINARY, std::string("\0\0\x7F", 3), std::string("\0\0\x7F", 3),
       SQLORD_EQUAL},
      {"binary shorter is lower", API_BINARY, std::string("\x01\0", 2), std::string("\x01\0\0", 3), SQLORD_LOWER},
      {"binary bytes unsigned", API_BINARY, "\xFF", "\x7F", SQLORD_HIGHER},
      {"binary not by collation", API_BINARY, "b", "C", SQLORD_HIGHER},
      {"no order for another type", API_BIGINT, "a", "b", SQLORD_NONE},
  };
  for (const OrderCase& c : cases) {
    // Pointer and length are passed separately, so zero bytes inside a binary value reach the
    // comparison. For NULL the pointer still leads to the marker's text; only the length of -1
    // says that there is no value.
    EXPECT_EQ(sqlCompareValues(c.type, c.a.data(), lengthOf(c.a), c.b.data(), lengthOf(c.b)), c.order) << c.what;
  }
}

// The row's value is the left side of the operator and the condition's value the right side, so
// "<" with row 1 and value 2 holds. The expected result is 1 or 0.
struct HoldsCase {
  const char* what;
  uint16_t type;
  std::string row;
  uint16_t op;
  std::string value;
  uint16_t caseFlag;
  int16_t holds;
};

// NULL does not follow SQL's three-valued logic here: NULL = NULL holds, NULL <> 0 holds, and NOT
// LIKE is the plain opposite of LIKE, so it holds when either side is NULL. A type without an
// order fails even <>, although its two values differ. The any-case rows give their values in
// upper case already, since sqlSetCondition, which would raise them, is not called here.
TEST(Condition, OperatorsLikeAndCase) {
  const std::vector<HoldsCase> cases = {
      {"<", API_LONG, bytesOf(int32_t(1)), SQLCOND_LT, bytesOf(int32_t(2)), SQLCOND_EXACT, 1},
      {"< equal", API_LONG, bytesOf(int32_t(2)), SQLCOND_LT, bytesOf(int32_t(2)), SQLCOND_EXACT, 0},
      {"<= equal", API_LONG, bytesOf(int32_t(2)), SQLCOND_LE, bytesOf(int32_t(2)), SQLCOND_EXACT, 1},
      {"> lower", API_LONG, bytesOf(int32_t(1)), SQLCOND_GT, bytesOf(int32_t(2)), SQLCOND_EXACT, 0},
      {">= higher", API_LONG, bytesOf(int32_t(3)), SQLCOND_GE, bytesOf(int32_t(2)), SQLCOND_EXACT, 1},
      {"= ", API_DOUBLE, bytesOf(1.5), SQLCOND_EQ, bytesOf(1.5), SQLCOND_EXACT, 1},
      {"<> equal", API_DOUBLE, bytesOf(1.5), SQLCOND_NE, bytesOf(1.5), SQLCOND_EXACT, 0},
      {"<> NULL row", API_LONG, kNull, SQLCOND_NE, bytesOf(int32_t(0)), SQLCOND_EXACT, 1},
      {"= NULL against NULL", API_LONG, kNull, SQLCOND_EQ, kNull, SQLCOND_EXACT, 1},
      {"set member as =", API_SHORT, bytesOf(int16_t(7)), SQLCOND_IN_SET, bytesOf(int16_t(7)), SQLCOND_EXACT, 1},
      {"LIKE AB%", API_VARCHAR, "ABC12", SQLCOND_LIKE, "AB%", SQLCOND_EXACT, 1},
      {"LIKE _B_", API_VARCHAR, "ABC", SQLCOND_LIKE, "_B_", SQLCOND_EXACT, 1},
      {"LIKE exact case", API_VARCHAR, "abc", SQLCOND_LIKE, "AB%", SQLCOND_EXACT, 0},
      {"LIKE any case", API_VARCHAR, "abc", SQLCOND_LIKE, "AB%", SQLCOND_ANY_CASE, 1},
      {"NOT LIKE", API_VARCHAR, "XYZ", SQLCOND_NOT_LIKE, "AB%", SQLCOND_EXACT, 1},
      {"LIKE NULL row", API_VARCHAR, kNull, SQLCOND_LIKE, "%", SQLCOND_EXACT, 0},
      {"NOT LIKE NULL row", API_VARCHAR, kNull, SQLCOND_NOT_LIKE, "%", SQLCOND_EXACT, 1},
      {"LIKE NULL pattern", API_VARCHAR, "abc", SQLCOND_LIKE, kNull, SQLCOND_EXACT, 0},
      {"NOT LIKE NULL pattern", API_VARCHAR, "abc", SQLCOND_NOT_LIKE, kNull, SQLCOND_EXACT, 1},
      {"= any case", API_VARCHAR, "Abc", SQLCOND_EQ, "ABC", SQLCOND_ANY_CASE, 1},
      {"= exact case", API_VARCHAR, "Abc", SQLCOND_EQ, "ABC", SQLCOND_EXACT, 0},
      {"a type outside 1 to 8", API_BIGINT, "a", SQLCOND_NE, "b", SQLCOND_EXACT, 0},
      {"binary = differs after a zero", API_BINARY, std::string("ab\0c", 4), SQLCOND_EQ, std::string("ab\0d", 4),
       SQLCOND_EXACT, 0},
      {"binary <> differs after a zero", API_BINARY, std::string("ab\0c", 4), SQLCOND_NE, std::string("ab\0d", 4),
       SQLCOND_EXACT, 1},
  };
  for (const HoldsCase& c : cases) {
    SqlCondition cond{};
    // The condition takes a pointer to writable bytes and the case is const, so a local copy
    // supplies them. It has to outlive the call to sqlConditionHolds, and the string keeps
    // ownership of the bytes.
    std::string value = c.value;
    cond.op = c.op;
    // A NULL value is marked twice, by the null pointer here and by the length of -1 below.
    cond.value = value == kNull ? nullptr : reinterpret_cast<uint8_t*>(&value[0]);
    cond.length = lengthOf(value);
    cond.caseFlag = c.caseFlag;
    EXPECT_EQ(sqlConditionHolds(c.type, c.row.data(), lengthOf(c.row), &cond), c.holds) << c.what;
  }
}

// A column without conditions may have no list at all, which counts as 0. This lets the same check
// work after sqlClearCondition has dropped everything.
uint16_t countOf(const sql_qry* q, uint16_t column) {
  const SqlColumnConditions* list = sqlColumnConditions(q, column);
  return list ? list->count : 0;
}

// There is no check for a missing list or an index past its end, so k must be below countOf for
// that column. Fetch the entry anew after setting another condition, because the array may have
// been moved to grow.
const SqlCondition& entry(const sql_qry* q, uint16_t column, uint16_t k) {
  return sqlColumnConditions(q, column)->entries[k];
}

// The steps build on each other: the one condition on C_CODE and the two on C_LABEL are what the
// refusals must leave alone and what the row matches are then worked out from.
TEST(Condition, SettingConditionsOnAQuery) {
  ThreadErrors errors;
  Logon l(kSeekDsn);
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(makeSeekRows(l.con));
  Executed e(l.con, kSeekSelect, LOGGED);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  sql_qry* q = e.q;
  ASSERT_EQ(q->columns[C_LABEL]->layerType, API_VARCHAR);

  // A variable-width value as given; a case-insensitive value upper-cased.
  ASSERT_EQ(sqlSetCondition(q, C_CODE, SQLCOND_EQ, "A", 1, 0, SQLCOND_EXACT), 0) << errors.lastText();
  ASSERT_EQ(countOf(q, C_CODE), 1);
  EXPECT_EQ(entry(q, C_CODE, 0).length, 1);
  ASSERT_EQ(sqlSetCondition(q, C_LABEL, SQLCOND_EQ, "abc", 3, 0, SQLCOND_ANY_CASE), 0);
  // The value is upper-cased when it is set, so the stored copy differs from the caller's "abc".
  EXPECT_EQ(std::string(reinterpret_cast<char*>(entry(q, C_LABEL, 0).value), 3), "ABC");
  ASSERT_EQ(sqlSetCondition(q, C_LABEL, SQLCOND_NE, nullptr, 0, 0, SQLCOND_EXACT), 0);
  EXPECT_EQ(entry(q, C_LABEL, 1).value, nullptr);
  // The stored length of a NULL is only required to be below 1, which admits both 0 and -1; the
  // null pointer is what identifies it.
  EXPECT_LT(entry(q, C_LABEL, 1).length, 1);

  // Refusals: the message, and the conditions set before as they were.
  struct Refusal {
    const char* what;
    uint16_t column, op, caseFlag;
    unsigned short message;
  };
  const Refusal refusals[] = {
      {"column past the count", 10, SQLCOND_EQ, SQLCOND_EXACT, 4522},
      {"case-insensitive on a number", C_QTY, SQLCOND_EQ, SQLCOND_ANY_CASE, 4523},
      {"operator 9", C_LABEL, 9, SQLCOND_EXACT, SQLMSG_INVALID_VALUE},
  };
  for (const Refusal& r : refusals) {
    // Clearing first makes sure that the number read below comes from this refusal and not from
    // the case before.
    errors.clear();
    const int32_t v = 1;
    EXPECT_EQ(sqlSetCondition(q, r.column, r.op, &v, 4, 0, r.caseFlag), 1) << r.what;
    EXPECT_EQ(errors.last(), r.message) << r.what;
    // Both columns are counted after each refusal, whichever column was refused, so a change to a
    // neighbour's list shows up as well.
    EXPECT_EQ(countOf(q, C_LABEL), 2) << r.what;
    EXPECT_EQ(countOf(q, C_CODE), 1) << r.what;
  }
  errors.clear();
  ASSERT_EQ(sqlSetCondition(q, 10, SQLCOND_EQ, "1", 1, 0, 1), 1);
  EXPECT_EQ(errors.lastText(), "Field number supplied ('10') is too large.");

  // The row matches when every condition holds; clearing takes them all.
  ASSERT_EQ(sqlXFetch(q, 1), 0);  // label "ABC", code "B"
  // Both label conditions hold, since "ABC" equals the upper-cased value and is not NULL, but code
  // "B" fails = "A", and one failure is enough. Row 51 has the same label with code "A", so all
  // three hold.
  EXPECT_EQ(sqlRowMatches(q), 0);
  ASSERT_EQ(sqlXFetch(q, 51), 0);  // label "ABC", code "A"
  EXPECT_EQ(sqlRowMatches(q), 1) << e.text(C_LABEL) << "/" << e.text(C_CODE);
  ASSERT_EQ(sqlClearCondition(q), 0);
  EXPECT_EQ(countOf(q, C_LABEL), 0);
  EXPECT_EQ(countOf(q, C_CODE), 0);
  // The pointer itself must be null: the whole structure is gone, not merely emptied.
  EXPECT_EQ(q->conditions, nullptr);
  // Without a query the call reports failure with 1 instead of crashing.
  EXPECT_EQ(sqlFreeConditions(nullptr), 1);
}

// PostgreSQL gives CHAR(10) as fixed-width text: a shorter value is padded to the width
// the row's values are padded to (its ten characters, which the driver reports as 40
// bytes), and so equals the row's padded value.
TEST(Condition, FixedWidthValuesArePadded) {
  REQUIRE_POSTGRES();
  ThreadErrors errors;
  Logon l(POSTGRES_DSN);
  ASSERT_TRUE(l.con) << errors.lastText();
  Executed e(l.con, "SELECT id, c_char FROM alltypes ORDER BY id", LOGGED);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  const sql_qry_fld* f = e.q->columns[1];
  ASSERT_EQ(f->layerType, API_CHAR);
  ASSERT_EQ(sqlSetCondition(e.q, 1, SQLCOND_EQ, "fixed", 5, 1, SQLCOND_EXACT), 0) << errors.lastText();
  const SqlCondition& c = entry(e.q, 1, 0);
  // Five characters were given and ten are stored, the last five being blanks. Unpadded, "fixed"
  // would be a shorter text than the row's value, and the order table has a prefix sort lower than
  // the longer text.
  ASSERT_EQ(c.length, 10);
  ASSERT_EQ(f->valueSize, 10);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(c.value), c.length), "fixed     ");
  uint16_t found = 0;
  ASSERT_EQ(sqlSeek(e.q, SQLSEEK_FIRST, SQLSEEK_FORWARDS, 0, &found), 0) << errors.lastText();
  // The status only says that the search ran; whether a row matched comes back separately in
  // found.
  EXPECT_EQ(found, SQLSEEK_FOUND);
  // The seek leaves the query on the row it found, so its id can be read straight away without
  // another fetch.
  EXPECT_EQ(e.integer(0), 1);
}

}  // namespace
