// The column description through JXLIB.dll's exports on the test data sources: counts,
// names, types, widths, precision and scale, date parts, attributes, aliases and
// expressions, the database type codes under each Revision, refusals that leave no stale
// text, and the version.
#include "dbapi/jxlib.h"

#include "jxlib_session.h"
#include "pg_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The two tests that use it address columns by number, so the numbers in their calls follow the
// column order of the table itself.
const char kAllTypes[] = "SELECT * FROM alltypes ORDER BY id";

std::string text(const char* p) { return p ? p : "<none>"; }

TEST(Columns, DescriptionOfAllTypes) {
  // Locals are destroyed in reverse order, so the connection, declared second, goes before the
  // library it depends on.
  Library lib;
  Connection c;
  int16_t h = jxExecSQL(c.hdbc, kAllTypes);
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(jxNumCols(h), 19);
  struct Expect {
    int16_t column;
    const char* name;
    int16_t type;
    int32_t width;
  };
  // Column numbers start at 1. Different SQL types can share one code: c_real and c_double are
  // both 7 with width 8, c_date and c_timestamp both 8 with width 27.
  const Expect expected[] = {
      {1, "id", 4, 4},          {2, "c_char", 1, 11},    {3, "c_varchar", 1, 41}, {5, "c_smallint", 5, 2},
      {10, "c_real", 7, 8},     {12, "c_double", 7, 8},  {15, "c_date", 8, 27},   {17, "c_timestamp", 8, 27},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(text(jxColName(h, e.column)), e.name);
    EXPECT_EQ(jxColType(h, e.column), e.type);
    EXPECT_EQ(jxColWidth(h, e.column), e.width);
    EXPECT_EQ(text(jxColAlias(h, e.column)), "");
  }
  // The select list's text for "*": names quoted where the engine quotes them.
  EXPECT_EQ(text(jxColExpr(h, 1)), "id");
  EXPECT_EQ(text(jxColExpr(h, 2)), "\"c_char\"");
  // Precision and scale belong to decimals (BIGINT here), date parts to date/time values.
  EXPECT_EQ(jxColType(h, 7), 3);
  // The largest 64-bit integer, 9223372036854775807, has 19 digits, so a smaller precision could
  // not hold every BIGINT.
  EXPECT_GE(jxColPrecision(h, 7), 19);
  EXPECT_EQ(jxColScale(h, 7), 0);
  // A scale of 0 is also what a refused call returns, so only jxErr tells the valid answer from
  // the refusal of column 6 below, 4104.
  EXPECT_EQ(jxErr(), 0);
  EXPECT_EQ(jxColPrecision(h, 6), 0);
  EXPECT_EQ(jxErr(), 4104);
  EXPECT_EQ(jxColScale(h, 6), 0);
  EXPECT_EQ(jxErr(), 4104);
  // Start and end are zero-based and inclusive: 0 to 9 spans the ten characters of a date such as
  // 2024-01-31, and 11 to 18 the eight of a time such as 12:34:56, after the separator at 10.
  EXPECT_EQ(jxColDateStart(h, 15), 0);
  EXPECT_EQ(jxColDateEnd(h, 15), 9);
  EXPECT_EQ(jxColDateStart(h, 16), 11);
  EXPECT_EQ(jxColDateEnd(h, 16), 18);
  // This 0 equals the valid start of column 15, so the refusal shows only in jxErr.
  EXPECT_EQ(jxColDateStart(h, 2), 0);
  EXPECT_EQ(jxErr(), 4104);
  EXPECT_FALSE(text(jxColDBTypeName(h, 13)).empty());
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Columns, ComputedColumnsAliasesAndExpressions) {
  Library lib;
  Connection c;
  int16_t h = jxExecSQL(c.hdbc, "SELECT 1+1, c_char AS nick FROM alltypes");
  ASSERT_GT(h, 0) << jxErrMsg();
  // A computed column has no name of its own; its text is found through the expression call.
  EXPECT_EQ(text(jxColName(h, 1)), "");
  EXPECT_EQ(text(jxColExpr(h, 1)), "1+1");
  EXPECT_EQ(text(jxColName(h, 2)), "c_char");
  EXPECT_EQ(text(jxColAlias(h, 2)), "nick");
  char buffer[JX_COLUMN_EXPR_SIZE];
  EXPECT_EQ(jxColNameBuf(h, buffer, 2), 0);
  EXPECT_STREQ(buffer, "c_char");
  EXPECT_EQ(jxColAliasBuf(h, buffer, 2), 0);
  EXPECT_STREQ(buffer, "nick");
  EXPECT_EQ(jxColExprBuf(h, buffer, 1), 0);
  EXPECT_STREQ(buffer, "1+1");
  // The bounded forms cut with the warning -1.
  char small[4];
  // Four bytes hold three characters and the terminator, so "c_char" becomes "c_c". The status
  // stays 0; the cut is reported through jxWarning alone.
  EXPECT_EQ(jxColNameBounded(h, small, sizeof small, 2), 0);
  EXPECT_STREQ(small, "c_c");
  EXPECT_EQ(jxWarning(), -1);
  // The expression is given as the statement wrote it, without the quotes that "*" produces; with
  // them the cut would have begun with a quote.
  EXPECT_EQ(jxColExprBounded(h, small, sizeof small, 2), 0);
  EXPECT_STREQ(small, "c_c");
  EXPECT_EQ(jxColAliasBounded(h, small, sizeof small, 2), 0);
  EXPECT_STREQ(small, "nic");
  EXPECT_NE(jxColNameBuf(h, nullptr, 2), 0);
  EXPECT_EQ(jxEndSQL(h), 0);
}

// A refused text call leaves the empty text, not the previous call's.
TEST(Columns, RefusalsLeaveNoStaleText) {
  Library lib;
  Connection c;
  int16_t h = jxExecSQL(c.hdbc, kAllTypes);
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(text(jxColName(h, 2)), "c_char");
  // The statement has 19 columns, so 20 is the first number past the end; 0 and -1 lie below the
  // first.
  for (int16_t column : {0, 20, -1}) {
    SCOPED_TRACE(column);
    EXPECT_EQ(text(jxColName(h, column)), "");
    EXPECT_EQ(jxErr(), 4103);
    // A successful call puts text back before the next refusal, so the empty answer that follows
    // cannot be a leftover of the refusal before it.
    EXPECT_EQ(text(jxColName(h, 2)), "c_char");
    EXPECT_EQ(text(jxColAlias(h, column)), "");
    EXPECT_EQ(text(jxColExpr(h, 3)), "\"c_varchar\"");
    EXPECT_EQ(text(jxColExpr(h, column)), "");
    EXPECT_EQ(text(jxColDBTypeName(h, column)), "");
    char buffer[JX_COLUMN_NAME_SIZE] = "stale";
    // The Buf form returns the error as its status and still overwrites the caller's buffer with
    // the empty text.
    EXPECT_EQ(jxColNameBuf(h, buffer, column), 4103);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(jxColWidth(h, column), 0);
    EXPECT_EQ(jxErr(), 4103);
  }
  // An unknown statement handle has its own error, 4101, apart from 4103 for a bad column on a
  // good handle.
  EXPECT_EQ(text(jxColName(99, 1)), "");
  EXPECT_EQ(jxErr(), 4101);
  EXPECT_EQ(jxNumCols(99), 0);
  EXPECT_EQ(jxErr(), 4101);
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Columns, AttributesOneToSeven) {
  Library lib;
  Connection c;
  int16_t h = jxExecSQL(c.hdbc, "SELECT id, c_char, 1+1 FROM alltypes");
  ASSERT_GT(h, 0) << jxErrMsg();
  // The three columns are an integer, a text and a computed value; the first checks accept a range
  // of answers, since these depend on the driver.
  for (int16_t column = 1; column <= 3; ++column) {
    SCOPED_TRACE(column);
    const int16_t updatable = jxColTypeAttr(h, column, JXCA_UPDATABLE);
    EXPECT_TRUE(updatable == 0 || updatable == 1 || updatable == 100) << updatable;
    const int16_t nullable = jxColTypeAttr(h, column, JXCA_NULLABLE);
    EXPECT_TRUE(nullable == 0 || nullable == 1 || nullable == 100) << nullable;
    const int16_t searchable = jxColTypeAttr(h, column, JXCA_SEARCHABLE);
    EXPECT_TRUE(searchable >= 0 && searchable <= 3) << searchable;
    for (int16_t a : {JXCA_UNSIGNED, JXCA_MONEY, JXCA_AUTO_INCREMENT}) {
      const int16_t v = jxColTypeAttr(h, column, a);
      EXPECT_TRUE(v == 0 || v == 1) << a << " " << v;
    }
    EXPECT_EQ(jxColTypeAttr(h, column, 7), 0);
    EXPECT_EQ(jxErr(), 0);
    EXPECT_EQ(jxColTypeAttr(h, column, 0), 0);
  }
  // The text column can be compared, LIKE included.
  EXPECT_EQ(jxColTypeAttr(h, 2, JXCA_SEARCHABLE), 3);
  // Column 4 is one past the select list, so a valid attribute number does not save the call.
  EXPECT_EQ(jxColTypeAttr(h, 4, 1), 0);
  EXPECT_EQ(jxErr(), 4103);
  EXPECT_EQ(jxEndSQL(h), 0);
}

// The database type codes under Revision 1 and 2, on both drivers: Revision 1 knows the
// older type names only (32767 for the others), Revision 2 the driver's type families.
TEST(Columns, DatabaseTypeUnderEachRevision) {
  struct Case {
    const char* dsn;
    const char* settings;
    std::string codes;
  };
  // id, c_char, c_varchar, c_text, c_smallint, c_integer, c_bigint, c_date, c_timestamp
  const Case cases[] = {
      {"DSN=OrvanelTest", "[JXLIB]\r\nRevision=1\r\n", "4 32767 2 100 5 4 32767 111 8"},
      {"DSN=OrvanelTest", "[JXLIB]\r\nRevision=2\r\n", "4 2 2 100 5 4 108 111 8"},
      {POSTGRES_DSN, "[JXLIB]\r\nRevision=1\r\n", "32767 1 2 100 32767 32767 32767 111 8"},
      {POSTGRES_DSN, "[JXLIB]\r\nRevision=2\r\n", "4 1 2 100 5 4 108 111 8"},
  };
  for (const Case& k : cases) {
    // Skipping only the case, not the whole test, keeps the other driver's cases running without a
    // server. The std::string makes this compare characters, not pointers.
    if (k.dsn == std::string(POSTGRES_DSN) && !PostgresServer::available()) continue;
    SCOPED_TRACE(std::string(k.dsn) + " " + k.settings);
    // A new library for each case puts that case's Revision in force before its connection is
    // made.
    Library lib(k.settings);
    Connection c(k.dsn, 0);
    int16_t h = jxExecSQL(c.hdbc,
                          "SELECT id, c_char, c_varchar, c_text, c_smallint, c_integer, c_bigint, c_date, "
                          "c_timestamp FROM alltypes");
    ASSERT_GT(h, 0) << jxErrMsg();
    std::string codes;
    for (int16_t column = 1; column <= 9; ++column) {
      // The codes are joined with blanks, so one failed comparison shows all nine at once.
      codes += (column > 1 ? " " : "") + std::to_string(jxColDBType(h, column));
      EXPECT_EQ(jxErr(), 0) << column;
    }
    EXPECT_EQ(codes, k.codes);
    EXPECT_EQ(jxEndSQL(h), 0);
  }
}

// A binary column named "timestamp" on a connection of kind 5 is the timestamp type.
TEST(Columns, TimestampOfKindFive) {
  Library lib;
  Connection c;
  cmg_capabilities* con = c.engine();
  ASSERT_NE(con, nullptr);
  // Both columns are the same blob under different aliases, so a difference in their codes can
  // only come from the name.
  int16_t h = jxExecSQL(c.hdbc, "SELECT c_blob AS timestamp, c_blob AS other FROM alltypes");
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(jxColDBType(h, 1), 101);
  const uint16_t kind = con->databaseKind;
  // The kind is changed on the open connection after the statement ran: the code is worked out at
  // each call, not kept from jxExecSQL.
  con->databaseKind = 5;
  EXPECT_EQ(jxColDBType(h, 1), 114);
  // The kind alone is not enough: without the name "timestamp" the column stays 101.
  EXPECT_EQ(jxColDBType(h, 2), 101);
  // The true kind is put back before the statement and connection are ended. The checks since the
  // change are EXPECTs, which do not leave the test early, so this line is reached even when one
  // fails.
  con->databaseKind = kind;
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Columns, PostgresNumericAndTimestamp) {
  REQUIRE_POSTGRES();
  Library lib;
  Connection c(POSTGRES_DSN, 0);
  int16_t h = jxExecSQL(c.hdbc, "SELECT c_char, c_numeric, c_timestamp FROM alltypes ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  // Precision counts all digits and scale those after the point: 12 and 3 leave nine before it, as
  // in 123456789.123.
  EXPECT_EQ(jxColPrecision(h, 2), 12);
  EXPECT_EQ(jxColScale(h, 2), 3);
  EXPECT_EQ(jxColType(h, 3), 8);
  EXPECT_EQ(jxColPrecision(h, 1), 0);
  EXPECT_EQ(jxErr(), 4104);
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Columns, Version) {
  Library lib;
  // The version is compared exactly, so a change of the library's version must be made here and in
  // the buffer check below. No connection is needed.
  EXPECT_STREQ(jxVerNum(), "2.0.3");
  char buffer[JX_VERSION_SIZE];
  EXPECT_EQ(jxVerNumBuf(buffer), 0);
  EXPECT_STREQ(buffer, "2.0.3");
  EXPECT_NE(jxVerNumBuf(nullptr), 0);
}

}  // namespace
