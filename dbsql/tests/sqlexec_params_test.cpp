// The values that go into statements on real connections: SQL literals as golden texts,
// the substitution of parameters into the text, and parameters on the SQLite DSN (every
// type, pieces sent at execution, named markers and prepared re-execution, the data
// source's parameter settings), on the scripted driver where SQLite cannot tell.
#include "dbsql/bcvconvert.h"
#include "dbsql/cmgenv.h"
#include "dbsql/sqlcatalog.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqlhstmt.h"
#include "dbsql/sqlmessages.h"
#include "dbsql/sqlparam.h"
#include "dbsql/sqlquery.h"
#include "dbsql/sqlscanner.h"
#include "dbutil/jxmemory.h"
#include "fake_driver.h"
#include "sql_test_support.h"
#include "sqlexec_support.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

// --- literals

TEST(SqlLiteral, ValuesAsGoldenStrings) {
  const float third = 1.0f / 3;
  const double dthird = 1.0 / 3, big = 1e20, half = 2.5, tiny = -1.25e-7;
  const int32_t minus = -42;
  const int16_t least = -32768;
  // The low half byte of the last byte is the sign: D makes this one negative, and the positive
  // amounts further down end in C.
  const uint8_t decimal[] = {0x12, 0x34, 0x5D};  // -123.45 in five digits, scale 2
  const uint8_t bytes[] = {0x01, 0xAB, 0x00};
  // What length means depends on the type. Text, binary and plain numbers give a byte count, a
  // decimal gives its digits and scale in one word, and a date-time gives the index of its last
  // character and, if need be, of its first: sqlDateTimeWord(18, 11) takes characters 11 to 18 of
  // "0000-00-00 08:30:15" and so yields a time alone.
  struct Case {
    const void* value;
    uint16_t type;
    int32_t length;
    short quote;
    const char* expected;
  } kCases[] = {
      {"O'Brien", BCV_VARCHAR, 7, 1, "'O''Brien'"},
      {"O'Brien", BCV_CHAR, 7, 0, "O''Brien"},
      {"''", BCV_VARCHAR, 2, 1, "''''''"},
      {"", BCV_VARCHAR, 0, 1, "''"},
      {"2026-12-11", BCV_DATETIME, sqlDateTimeWord(9), 1, "{d '2026-12-11'}"},
      {"2026-12-11 08:30", BCV_DATETIME, sqlDateTimeWord(15), 1, "{ts '2026-12-11 08:30:00'}"},
      {"2026-12-11 08:30:15", BCV_DATETIME, sqlDateTimeWord(18), 1, "{ts '2026-12-11 08:30:15'}"},
      {"2026-12-11 08:30:15.250000", BCV_DATETIME, sqlDateTimeWord(25), 0,
       "{ts '2026-12-11 08:30:15.250000'}"},
      {"0000-00-00 08:30:15", BCV_DATETIME, sqlDateTimeWord(18, 11), 1, "{t '08:30:15'}"},
      {&third, BCV_FLOAT, 4, 1, "0.33333334"},
      {&dthird, BCV_DOUBLE, 8, 1, "0.3333333333333333"},
      {&big, BCV_DOUBLE, 8, 1, "1e+20"},
      {&half, BCV_DOUBLE, 8, 1, "2.5"},
      {&tiny, BCV_DOUBLE, 8, 1, "-1.25e-07"},
      {&minus, BCV_LONG, 4, 1, "-42"},
      {&least, BCV_SHORT, 2, 1, "-32768"},
      {decimal, BCV_DECIMAL, bcvDecimalWord(5, 2), 1, "-123.45"},
      {bytes, BCV_BINARY, 3, 1, "{b'01AB00'}"},
      {bytes, BCV_BINARY, 3, 0, "01AB00"},
      {&minus, 0, 4, 1, ""},
      {&minus, 50, 4, 1, ""},
  };
  // A date-time that stops at the minute, last index 15, gets ":00" appended, because the escape
  // is written with seconds. Types 0 and 50 are expected to answer 0 and leave an empty,
  // terminated text.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    char out[128];
    // The buffer is filled with a visible character so that a terminator the formatter did not
    // write shows up as extra text in the comparison below.
    memset(out, 'x', sizeof out);
    char* w = out;
    ASSERT_EQ(sqlFormatLiteral(&w, c.value, c.type, c.length, c.quote, nullptr), 0);
    EXPECT_STREQ(out, c.expected);
    // The write pointer ends on the terminator, not behind it, so that the next append overwrites
    // it: for 'O''Brien' it has moved 10 bytes.
    EXPECT_EQ(w, out + strlen(c.expected));
  }
  // A damaged decimal is refused.
  ThreadErrors errors;
  // The second half byte is A where a digit belongs; the sign C at the end is valid, so the digit
  // alone causes the refusal.
  const uint8_t damaged[] = {0x1A, 0x34, 0x5C};
  char out[32];
  char* w = out;
  EXPECT_EQ(sqlFormatLiteral(&w, damaged, BCV_DECIMAL, bcvDecimalWord(5, 2), 1, nullptr), 1);
  EXPECT_EQ(errors.last(), 3528);
}

TEST(SqlLiteral, TextBufferGrowth) {
  ThreadErrors errors;
  // A zeroed buffer is the valid empty state: the first reserve allocates, and the storage is then
  // the caller's to free.
  SqlTextBuffer b{};
  // The capacities expected in this test are multiples of 512: 600 bytes give 1024, and 1000 in
  // use plus 100 more give 1536.
  ASSERT_EQ(sqlTextReserve(&b, 600), 0);
  EXPECT_EQ(b.capacity, 1024);
  EXPECT_EQ(b.write, b.start);
  memset(b.start, 'a', 1000);
  b.write = b.start + 1000;
  ASSERT_EQ(sqlTextReserve(&b, 20), 0);  // 24 left: no growth
  EXPECT_EQ(b.capacity, 1024);
  ASSERT_EQ(sqlTextReserve(&b, 100), 0);
  EXPECT_EQ(b.capacity, 1024 + 512);
  // Growth may move the block, so the fill level is checked as an offset from the new start, and
  // the last old byte shows that the contents came along. A pointer into the buffer taken before a
  // reserve must not be used after it.
  EXPECT_EQ(b.write - b.start, 1000);
  EXPECT_EQ(b.start[999], 'a');
  // Growth past 65000 bytes is refused and the buffer kept.
  char* kept = b.start;
  // 1000 in use plus 64000 makes 65000, and the next multiple of 512 is 65024, past the limit. The
  // refusal leaves start, write position and capacity as they were, so the buffer stays usable and
  // still has to be freed.
  EXPECT_EQ(sqlTextReserve(&b, 64000), 1);
  EXPECT_EQ(errors.last(), 4531);
  EXPECT_EQ(b.start, kept);
  EXPECT_EQ(b.capacity, 1024 + 512);
  ramFree(b.start);
  SqlTextBuffer fresh{};
  // 64600 would need 65024 bytes and is refused with nothing allocated, while 64000 fits in 64512.
  // The same zeroed buffer can be used again after the refusal.
  EXPECT_EQ(sqlTextReserve(&fresh, 64600), 1);
  EXPECT_EQ(errors.last(), 4531);
  EXPECT_EQ(fresh.start, nullptr);
  ASSERT_EQ(sqlTextReserve(&fresh, 64000), 0);
  EXPECT_EQ(fresh.capacity, 64512);
  ramFree(fresh.start);
}

// The column form: room made first, a character column of the binary class as hex.
TEST(SqlLiteral, ColumnValues) {
  // The column's ODBC type picks the escape: the same 26-character form becomes a date, a time or
  // a timestamp, and a fraction of zeros is dropped. Character text ends at its first zero byte
  // even when the length says more, so "ab\0cd" with length 5 gives 'ab'.
  struct Case {
    uint16_t layer;
    uint32_t flags;
    int16_t odbcType;
    const char* value;
    int32_t length;
    const char* expected;
  } kCases[] = {
      {BCV_VARCHAR, SQLC_CHARACTER, SQL_VARCHAR, "it's", 4, "'it''s'"},
      {BCV_CHAR, SQLC_BINARY, SQL_BINARY, "\x01\x02", 2, "{b'0102'}"},
      {BCV_VARCHAR, SQLC_CHARACTER, SQL_VARCHAR, "ab\0cd", 5, "'ab'"},
      {BCV_DATETIME, SQLC_DATETIME, SQL_DATE, "2026-12-11 00:00:00.000000", 26, "{d '2026-12-11'}"},
      {BCV_DATETIME, SQLC_DATETIME, SQL_TIME, "0000-00-00 08:30:15.000000", 26, "{t '08:30:15'}"},
      {BCV_DATETIME, SQLC_DATETIME, SQL_TIMESTAMP, "2026-12-11 08:30:15.000000", 26,
       "{ts '2026-12-11 08:30:15'}"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    sql_qry_fld f{};
    f.layerType = c.layer;
    f.flags = c.flags;
    f.odbcType = c.odbcType;
    f.valueSize = 30;
    SqlTextBuffer b{};
    // The buffer starts empty and the append reserves its own room, so no sqlTextReserve comes
    // first.
    ASSERT_EQ(sqlAppendLiteral(&b, &f, c.length, reinterpret_cast<const uint8_t*>(c.value), nullptr), 0);
    EXPECT_STREQ(b.start, c.expected);
    ramFree(b.start);
  }
}

// The comparisons answer 0 for equal and 1 for different. They need no logon: a zeroed connection
// with its identifier case set is enough.
TEST(SqlNameCompare, ByIdentifierCase) {
  cmg_capabilities con{};
  struct Case {
    // UPPER and LOWER ignore case, while SENSITIVE and MIXED are both expected to tell "Name" from
    // a spelling in another case. Rule 9 is none of the ODBC values, and its case expects 0 for
    // two different names.
    uint16_t rule;
    const char *a, *b;
    int expected;
  } kCases[] = {
      {SQL_IC_UPPER, "Name", "NAME", 0},
      {SQL_IC_LOWER, "name", "NaMe", 0},
      {SQL_IC_SENSITIVE, "Name", "NAME", 1},
      {SQL_IC_MIXED, "Name", "Name", 0},
      {SQL_IC_MIXED, "Name", "name", 1},
      {SQL_IC_UPPER, "Name", "Names", 1},
      {9, "one", "other", 0},
  };
  for (const Case& c : kCases) {
    con.identifierCase = c.rule;
    EXPECT_EQ(sqlNameCompare(&con, c.a, c.b), c.expected) << c.rule << " " << c.a << " " << c.b;
    EXPECT_EQ(sqlNameCompareCounted(&con, len(c.a), c.a, len(c.b), c.b), c.expected);
    // The token form: the name as the scanner hands it out of a statement.
    const std::string statement = std::string(c.a) + ".col = 1";
    // The scanner works on the statement's own characters, and the name is followed by ".col"
    // there; the token's length is what keeps the comparison from running into the rest.
    SqlScanner scanner(statement.c_str(), static_cast<uint32_t>(statement.size()));
    JxToken token;
    ASSERT_EQ(sqlNextToken(&scanner, &token, SEARCH_IDENTIFIER), 0);
    ASSERT_EQ(token.getLength(), strlen(c.a));
    EXPECT_EQ(sqlNameCompareToken(&con, &token, c.b), c.expected) << c.rule << " " << c.a << " " << c.b;
  }
  con.identifierCase = SQL_IC_SENSITIVE;
  // The counted form looks at the given lengths only: "abcdef" and "abcxyz" are equal over 3
  // bytes.
  EXPECT_EQ(sqlNameCompareCounted(&con, 3, "abcdef", 3, "abcxyz"), 0);
  // A token is compared over its own length only: a longer or shorter name differs.
  const char* statement = "Name,Names";
  SqlScanner scanner(statement, 10);
  JxToken token;
  ASSERT_EQ(sqlNextToken(&scanner, &token, SEARCH_IDENTIFIER), 0);
  EXPECT_EQ(sqlNameCompareToken(&con, &token, "Name"), 0);
  EXPECT_EQ(sqlNameCompareToken(&con, &token, "Names"), 1);
  EXPECT_EQ(sqlNameCompareToken(&con, &token, "Nam"), 1);
  // A null token counts as a different name.
  EXPECT_EQ(sqlNameCompareToken(&con, nullptr, "Name"), 1);
}

// --- substitution

TEST(SqlSubstitute, GoldenTexts) {
  ThreadErrors errors;
  // Locals are destroyed in reverse order, so a Query declared after the Logon is gone before its
  // connection is.
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  // Set on the connection directly, since without it sqlSubstitute hands the text back with its
  // markers in place. The way through the data source's settings has its own test at the end.
  l.con->substituteParams = 1;
  Query q(l.con, "SELECT id FROM numbered WHERE label = ? AND id = ? OR amount = ? OR label = '?' OR id = ?");
  ASSERT_EQ(q.status, 0) << errors.lastText();
  // The text holds five question marks, but the one inside quotes is a character of a literal and
  // not a marker.
  ASSERT_EQ(q->paramCount, 4);
  const int32_t seven = 7;
  const int32_t four = 4, three = 3;
  const uint8_t amount[] = {0x01, 0x23, 0x4C};  // 12.34 in five digits
  // The third argument 0 gives the value by copy, where 1 binds the caller's variables. The length
  // goes in by address in both cases.
  ASSERT_EQ(sqlBindSetParam(q.q, 0, 0, "O'Brien", BCV_VARCHAR, &seven, 0), 0) << errors.lastText();
  // The same variable serves as the value 4 and as its length of 4 bytes.
  ASSERT_EQ(sqlBindSetParam(q.q, 1, 0, &four, BCV_LONG, &four, 0), 0) << errors.lastText();
  ASSERT_EQ(sqlBindSetParam(q.q, 2, 0, amount, BCV_DECIMAL, &three, 2), 0) << errors.lastText();
  // Slot 3 has no value: NULL.
  char* text = sqlSubstitute(q.q, q->parsedText);
  ASSERT_TRUE(text) << errors.lastText();
  EXPECT_STREQ(
      text,
      "SELECT id FROM numbered WHERE label = 'O''Brien' AND id = 4 OR amount = 12.34 OR label = '?' OR "
      "id = NULL");
  ramFree(text);
  // A value sent in pieces is written whole; text values by their kind.
  const int32_t two = 2;
  ASSERT_EQ(sqlBindSetParam(q.q, 0, 0, "Mc", BCV_VARCHAR, &two, 0), 0);  // appended to O'Brien
  // sqlXSetParam counts parameters from 1, unlike sqlBindSetParam, which counts from 0: number 4
  // here is slot 3, the one that was written as NULL above.
  ASSERT_EQ(sqlXSetParam(q.q, nullptr, SQLP_KIND_DATE, 4, nullptr, "2026-12-11"), 0) << errors.lastText();
  EXPECT_TRUE(q->flags & SQLQ_TEXT_PARAMS);
  text = sqlSubstitute(q.q, q->parsedText);
  ASSERT_TRUE(text) << errors.lastText();
  EXPECT_STREQ(
      text,
      "SELECT id FROM numbered WHERE label = 'O''BrienMc' AND id = 4 OR amount = 12.34 OR label = '?' "
      "OR id = {d '2026-12-11'}");
  ramFree(text);
  // Fewer markers than parameters: 4513; more: the extra ones stay.
  EXPECT_EQ(sqlSubstitute(q.q, "a = ? AND b = ?"), nullptr);
  // The query has four parameters and the text only two markers, so some values would have no
  // place; no text is returned.
  EXPECT_EQ(errors.last(), 4513);
  // The four values fill the first four markers, the fifth marker has no parameter and stays, and
  // the quoted one is not counted.
  text = sqlSubstitute(q.q, "?, ?, ?, ?, ?, '?'");
  ASSERT_TRUE(text);
  EXPECT_STREQ(text, "'O''BrienMc', 4, 12.34, {d '2026-12-11'}, ?, '?'");
  // The substituted text is a new allocation that the caller frees with ramFree.
  ramFree(text);
}

TEST(SqlSubstitute, KindsTypesNamesAndTheLimit) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  l.con->substituteParams = 1;
  {
    Query q(l.con, "SELECT ?, ?, ?, ?, ?, ?, ?");
    ASSERT_EQ(q.status, 0);
    ASSERT_EQ(q->paramCount, 7);
    // The first byte is zero, so the value can only come out as {b'00FF'} if its length is used
    // and not a terminator.
    const uint8_t bytes[] = {0x00, 0xFF};
    const int32_t two = 2, eight = 8, four = 4, twentySix = 26, ten = 10;
    const double d = 0.1;
    const float f = 1.5f;
    ASSERT_EQ(sqlBindSetParam(q.q, 0, 0, bytes, BCV_BINARY, &two, 0), 0) << errors.lastText();
    ASSERT_EQ(sqlBindSetParam(q.q, 1, 0, &d, BCV_DOUBLE, &eight, 0), 0);
    ASSERT_EQ(sqlBindSetParam(q.q, 2, 0, &f, BCV_FLOAT, &four, 0), 0);
    ASSERT_EQ(sqlBindSetParam(q.q, 3, 0, "2026-12-11 08:30:15.000000", BCV_DATETIME, &twentySix, 0), 0)
        << errors.lastText();
    ASSERT_EQ(sqlBindSetParam(q.q, 4, 0, "2026-12-11", BCV_DATE, &ten, 0), 0) << errors.lastText();
    // Number 6 is slot 5. The format is stored with the parameter but does not shape the literal:
    // the seconds, which "hh:nn" lacks, are still written.
    ASSERT_EQ(sqlXSetParam(q.q, "hh:nn", SQLP_KIND_TIME, 6, nullptr, "08:30:00"), 0);
    ASSERT_EQ(sqlXSetParam(q.q, nullptr, SQLP_KIND_TIMESTAMP, 7, nullptr, "2026-12-11 08:30:00"), 0);
    char* text = sqlSubstitute(q.q, q->parsedText);
    ASSERT_TRUE(text) << errors.lastText();
    EXPECT_STREQ(text,
                 "SELECT {b'00FF'}, 0.1, 1.5, {ts '2026-12-11 08:30:15'}, {d '2026-12-11'}, {t '08:30:00'}, "
                 "{ts '2026-12-11 08:30:00'}");
    ramFree(text);
    EXPECT_STREQ(q->params[5].format, "hh:nn");
  }
  {
    // Named markers: the names after "?" are skipped; one value for both.
    Query q(l.con, "SELECT id FROM numbered WHERE id = ?key OR id > ?key");
    ASSERT_EQ(q.status, 0);
    // With a name given the number is not used, and one call fills both markers of that name.
    ASSERT_EQ(sqlXSetParam(q.q, nullptr, SQLP_KIND_PLAIN, 0, "key", "it's"), 0) << errors.lastText();
    // The query's text as it was given is passed here, not parsedText, so the names still stand
    // after the markers and must vanish with them.
    char* text = sqlSubstitute(q.q, q->text);
    ASSERT_TRUE(text);
    EXPECT_STREQ(text, "SELECT id FROM numbered WHERE id = 'it''s' OR id > 'it''s'");
    ramFree(text);
    EXPECT_EQ(sqlXSetParam(q.q, nullptr, SQLP_KIND_PLAIN, 0, "nobody", "x"), 1);
    // Numbers run from 1 to 2 in this query, so 3 is out of range.
    EXPECT_EQ(sqlXSetParam(q.q, nullptr, SQLP_KIND_PLAIN, 3, nullptr, "x"), 1);
    EXPECT_EQ(errors.last(), 4522);
  }
  {
    // The size limit: a statement of 65436 bytes or more with its values.
    Query q(l.con, "SELECT ?");
    ASSERT_EQ(q.status, 0);
    // The size is reckoned before the value is written, as if every character were a quote to be
    // doubled. The real text would have only 7 + 32714 + 2 = 32723 bytes and is refused all the
    // same.
    std::string value(32714, 'a');
    const int32_t n = static_cast<int32_t>(value.size());
    // Raised so that the value stays below the length in force for character parameters; the
    // default is 254.
    l.con->paramCharLength = 65000;
    ASSERT_EQ(sqlBindSetParam(q.q, 0, 0, value.c_str(), BCV_VARCHAR, &n, 0), 0) << errors.lastText();
    // "SELECT " 7 + 2 x 32714 + 5 + 1 = 65441 with the room of the quotes.
    errors.clear();
    EXPECT_EQ(sqlSubstitute(q.q, q->parsedText), nullptr);
    EXPECT_EQ(errors.last(), 1503);
    EXPECT_NE(errors.lastText().find("too long"), std::string::npos) << errors.lastText();
    // Preparing goes through the same substitution, so the limit holds there too and the driver
    // gets no statement.
    EXPECT_EQ(sqlXPrepare(q.q), 1);
    EXPECT_EQ(errors.last(), 1503);
    value.resize(32000);
    const int32_t m = 32000;
    // Needed before the new value: a second copy into the slot would be appended to the 32714
    // characters already there.
    ASSERT_EQ(sqlClearParam(q.q, 0), 0);
    ASSERT_EQ(sqlBindSetParam(q.q, 0, 0, value.c_str(), BCV_VARCHAR, &m, 0), 0);
    // By the same reckoning this needs 7 + 64000 + 6 = 64013 bytes, below the limit.
    char* text = sqlSubstitute(q.q, q->parsedText);
    ASSERT_TRUE(text) << errors.lastText();
    EXPECT_EQ(strlen(text), 7u + 32000 + 2);
    ramFree(text);
  }
  // Without substitution the text is copied as it is.
  l.con->substituteParams = 0;
  // The parameter has no value and needs none, as nothing is put in its place. The copy is the
  // caller's to free like a substituted text.
  Query plain(l.con, "SELECT ?");
  char* text = sqlSubstitute(plain.q, "SELECT ?");
  ASSERT_TRUE(text);
  EXPECT_STREQ(text, "SELECT ?");
  ramFree(text);
}

// --- parameters on the driver

TEST(SqlParams, DeclareAndRecheckMatrix) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  Query q(l.con, "SELECT ?, ?, ?, ?, ?, ?");
  ASSERT_EQ(q.status, 0);
  // The steps run in order on one query, and each depends on what the earlier ones declared: the
  // first accepted declaration fixes a slot's type and size, later ones are only checked against
  // it. Inserting or moving a step changes what the following ones meet.
  struct Step {
    uint16_t slot, type;
    int32_t length;
    int16_t scale;
    unsigned short message;  // 0: accepted
    // A short character length is raised to the default 254; 300 as the first declaration stays
    // 300, and a later 400 is accepted without changing it. Decimals keep digits in the low half
    // and scale in the high half. Date-times keep the last character's index low and the first
    // one's high, so a time is 18 with 11 above it, its place within a full timestamp.
    uint32_t size;           // the declared size afterwards
  } kSteps[] = {
      {6, BCV_LONG, 4, 0, 4527, 0},
      {0, 0, 4, 0, 4533, 0},
      {0, BCV_VARCHAR, 10, 0, 0, 254},
      {0, BCV_LONG, 4, 0, 4534, 254},
      {0, BCV_VARCHAR, 300, 0, 4534, 254},  // longer than the default: must be declared so
      {0, BCV_VARCHAR, 200, 0, 0, 254},
      {1, BCV_DECIMAL, 8, 2, 0, 15 | (2u << 16)},  // 8 bytes: 15 digits
      {1, BCV_DECIMAL, 8, 3, 4534, 15 | (2u << 16)},
      {1, BCV_DECIMAL, 7, 2, 4534, 15 | (2u << 16)},
      {1, BCV_DECIMAL, 8, 2, 0, 15 | (2u << 16)},
      {2, BCV_DATETIME, 26, 6, 0, 25},
      {2, BCV_DATETIME, 19, 0, 4534, 25},
      {2, BCV_DATE, 26, 0, 4534, 25},
      {3, BCV_DATE, 10, 0, 0, 9},
      {3, BCV_DATE, 10, 0, 0, 9},
      {4, BCV_TIME, 8, 0, 0, 18 | (11u << 16)},
      {4, BCV_TIME, 9, 0, 4534, 18 | (11u << 16)},
      {5, BCV_CHAR, 300, 0, 0, 300},
      {5, BCV_CHAR, 400, 0, 0, 300},  // longer than the default and declared longer
      {5, BCV_CHAR, 20, 0, 0, 300},
  };
  for (const Step& s : kSteps) {
    SCOPED_TRACE(testing::Message() << "slot " << s.slot << " type " << s.type << " length " << s.length);
    // Without this an accepted step would find the message of the refused step before it, where 0
    // is expected.
    errors.clear();
    EXPECT_EQ(sqlInitParam(q.q, s.slot, s.type, s.length, s.scale), s.message ? 1 : 0);
    EXPECT_EQ(errors.last(), s.message);
    if (s.message == 4527 || s.message == 4533 || s.message == 4534) {
      EXPECT_NE(errors.lastText().find(std::to_string(s.slot)), std::string::npos) << errors.lastText();
    }
    // Slot 6 lies past the six parameters, so there is no entry to look at.
    if (s.slot < q->paramCount) {
      EXPECT_EQ(q->params[s.slot].size, s.size);
    }
  }
  // A bound character value needs the declared size not above the default.
  char buffer[20] = "bound";
  int32_t n = 5;
  // Slot 5 was declared with 300, above 254, so binding is refused although the value has only 5
  // characters. Slot 0, declared with 254, takes the same buffer.
  EXPECT_EQ(sqlBindSetParam(q.q, 5, 1, buffer, BCV_CHAR, &n, 0), 1);
  EXPECT_EQ(errors.last(), 4534);
  EXPECT_EQ(sqlBindSetParam(q.q, 0, 1, buffer, BCV_VARCHAR, &n, 0), 0) << errors.lastText();
}

// A character parameter given three times by copy goes to the driver in three pieces at
// execution and arrives whole; binding it afterwards clears the pieces; copying after a
// bind is refused.
TEST(SqlParams, PiecesSentAtExecutionAndBindClearsThem) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(exec(l.con, "CREATE TEMP TABLE pieces(body TEXT)"));
  Query q(l.con, "INSERT INTO pieces VALUES(?)");
  ASSERT_EQ(q.status, 0);
  // Each piece is shorter than the default of 254, while the whole, 250 + 8 + 200 = 458
  // characters, is longer. The quote in the middle piece must arrive single, since the value
  // travels as data and not as a literal.
  std::string parts[3] = {std::string(250, 'a'), "O'Brien ", std::string(200, 'c')};
  for (const std::string& p : parts) {
    const int32_t n = static_cast<int32_t>(p.size());
    ASSERT_EQ(sqlBindSetParam(q.q, 0, 0, p.c_str(), BCV_VARCHAR, &n, 0), 0) << errors.lastText();
  }
  int pieces = 0;
  // Each copy adds one node to the slot's list, in the order in which the pieces are to be joined.
  for (SqlParamNode* n = q->params[0].values; n; n = n->next) ++pieces;
  EXPECT_EQ(pieces, 3);
  // Preset to a value the insertion cannot give, so that the check below proves the count was
  // written.
  uint32_t rows = 99;
  ASSERT_EQ(sqlXExecute(q.q, &rows), 0) << errors.lastText();
  EXPECT_EQ(rows, 1u);
  EXPECT_EQ(scalar(l.con, "SELECT body FROM pieces"), parts[0] + parts[1] + parts[2]);
  // Bound now: one node, the caller's variables read at execution.
  char buffer[32] = "bound value";
  int32_t length = 11;
  ASSERT_EQ(sqlBindSetParam(q.q, 0, 1, buffer, BCV_VARCHAR, &length, 0), 0) << errors.lastText();
  ASSERT_TRUE(q->params[0].values);
  EXPECT_FALSE(q->params[0].values->next);
  EXPECT_TRUE(q->params[0].flags & SQLP_BOUND);
  // Both the characters and the length change after the bind; only an execution that reads the
  // caller's variables at that moment stores "changed" whole and without a remainder of the old
  // text.
  strcpy(buffer, "changed");
  length = 7;
  ASSERT_EQ(sqlXExecute(q.q, &rows), 0) << errors.lastText();
  EXPECT_EQ(scalar(l.con, "SELECT body FROM pieces WHERE rowid = 2"), "changed");
  // A copy after the bind: refused, the binding kept.
  const int32_t one = 1;
  EXPECT_EQ(sqlBindSetParam(q.q, 0, 0, "x", BCV_VARCHAR, &one, 0), 1);
  EXPECT_EQ(errors.last(), 4529);
  EXPECT_TRUE(q->params[0].flags & SQLP_BOUND);
  // The node points at the caller's own buffer, so the buffer and the length variable must outlive
  // every execution made with the binding.
  EXPECT_EQ(q->params[0].values->callerData, buffer);
}

TEST(SqlParams, EveryTypeNullAndReadBack) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(exec(l.con,
                   "CREATE TEMP TABLE vals(k INTEGER, c TEXT, i INTEGER, s SMALLINT, f REAL, d DOUBLE, "
                   "n NUMERIC(15,2), ts TIMESTAMP, dt DATE, tm TIME, b BLOB)"));
  Query q(l.con, "INSERT INTO vals VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  ASSERT_EQ(q.status, 0);
  ASSERT_EQ(q->paramCount, 11);
  // Most of these are byte lengths handed over by address; the key is a value.
  const int32_t key = 1, four = 4, two = 2, eight = 8, twentySix = 26, ten = 10, three = 3;
  const int32_t i = -123456;
  const int16_t s = -321;
  const float f = 0.5f;
  const double d = -2.25;
  // 8 bytes: 15 digits, scale 2: 1234567890123.45
  const uint8_t n[] = {0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x5C};
  const uint8_t bytes[] = {0xDE, 0xAD, 0xBE, 0xEF};
  ASSERT_EQ(sqlBindSetParam(q.q, 0, 0, &key, BCV_LONG, &four, 0), 0) << errors.lastText();
  // The length 3 is shorter than the text, and only "O'B" is stored: the length rules, not the
  // terminator.
  ASSERT_EQ(sqlBindSetParam(q.q, 1, 0, "O'Brien", BCV_VARCHAR, &three, 0), 0);
  ASSERT_EQ(sqlBindSetParam(q.q, 2, 0, &i, BCV_LONG, &four, 0), 0);
  ASSERT_EQ(sqlBindSetParam(q.q, 3, 0, &s, BCV_SHORT, &two, 0), 0);
  ASSERT_EQ(sqlBindSetParam(q.q, 4, 0, &f, BCV_FLOAT, &four, 0), 0);
  ASSERT_EQ(sqlBindSetParam(q.q, 5, 0, &d, BCV_DOUBLE, &eight, 0), 0);
  // Eight bytes hold 16 half bytes, one of them the sign, which leaves 15 digits; the size keeps
  // them with the scale 2 in the upper half.
  ASSERT_EQ(sqlBindSetParam(q.q, 6, 0, n, BCV_DECIMAL, &eight, 2), 0) << errors.lastText();
  EXPECT_EQ(q->params[6].size, 15u | (2u << 16));
  ASSERT_EQ(sqlBindSetParam(q.q, 7, 0, "2026-12-11 08:30:15.000000", BCV_DATETIME, &twentySix, 0), 0)
      << errors.lastText();
  ASSERT_EQ(sqlBindSetParam(q.q, 8, 0, "2026-12-11", BCV_DATE, &ten, 0), 0) << errors.lastText();
  const int32_t timeLength = 8;
  ASSERT_EQ(sqlBindSetParam(q.q, 9, 0, "08:30:15", BCV_TIME, &timeLength, 0), 0) << errors.lastText();
  ASSERT_EQ(sqlBindSetParam(q.q, 10, 0, bytes, BCV_BINARY, &four, 0), 0) << errors.lastText();
  uint32_t rows = 0;
  ASSERT_EQ(sqlXExecute(q.q, &rows), 0) << errors.lastText();
  EXPECT_EQ(rows, 1u);
  struct Expect {
    const char* column;
    const char* value;
  } kValues[] = {{"c", "O'B"},           {"i", "-123456"},
                 {"s", "-321"},          {"f", "0.5"},
                 {"d", "-2.25"},         {"n", "1234567890123.45"},
                 {"hex(b)", "DEADBEEF"}, {"dt", "2026-12-11"},
                 {"tm", "08:30:15"},     {"substr(ts, 1, 19)", "2026-12-11 08:30:15"}};
  // Every value is read back as text. The blob goes through hex() to be readable, and the
  // timestamp is cut to 19 characters so that its fraction does not matter.
  for (const Expect& e : kValues) {
    std::string sql = std::string("SELECT ") + e.column + " FROM vals WHERE k = 1";
    EXPECT_EQ(scalar(l.con, sql.c_str()), e.value) << e.column;
  }
  // NULL for every parameter but the key: the declared types are kept (type 0).
  const int32_t keyTwo = 2;
  // The new key takes the place of the one the first row used, as the count for k = 2 below
  // confirms.
  ASSERT_EQ(sqlBindSetParam(q.q, 0, 0, &keyTwo, BCV_LONG, &four, 0), 0);
  // Type 0 works here because each slot was declared by its first value; on a slot never declared
  // it is refused with 4533.
  for (uint16_t p = 1; p < 11; ++p) ASSERT_EQ(sqlSetParamNull(q.q, p, 0, 0, 0), 0) << p << errors.lastText();
  EXPECT_FALSE(q->params[1].values);
  // NULL is a value with an empty list, and this flag alone tells it from a slot that was never
  // set or has been cleared. Code that looks only at the list would mix up the two.
  EXPECT_TRUE(q->params[1].flags & SQLP_HAS_VALUE);
  EXPECT_EQ(q->params[6].size, 15u | (2u << 16));
  ASSERT_EQ(sqlXExecute(q.q, &rows), 0) << errors.lastText();
  EXPECT_EQ(scalar(l.con,
                   "SELECT count(*) FROM vals WHERE k = 2 AND c IS NULL AND i IS NULL AND n IS NULL AND "
                   "ts IS NULL AND tm IS NULL AND b IS NULL"),
            "1");
  // A slot without a value: 4528 before the driver sees anything.
  ASSERT_EQ(sqlClearParam(q.q, 3), 0);
  EXPECT_EQ(sqlXExecute(q.q, &rows), 1);
  EXPECT_EQ(errors.last(), 4528);
  // Both ways of executing check the slots, so a re-execution does not slip past a cleared
  // parameter.
  EXPECT_EQ(sqlReExecute(q.q), 1);
  EXPECT_EQ(errors.last(), 4528);
  // Eleven parameters have slots 0 to 10, so 11 is the first one out of range.
  EXPECT_EQ(sqlClearParam(q.q, 11), 1);
  EXPECT_EQ(errors.last(), 4527);
}

TEST(SqlParams, NamedMarkersAndReExecution) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(exec(l.con, "CREATE TEMP TABLE twice(a INTEGER, b INTEGER)"));
  Query q(l.con, "INSERT INTO twice VALUES(?v, ?v + ?step)");
  ASSERT_EQ(q.status, 0);
  // Each marker has a slot of its own, even when its name occurs twice: "v" owns slots 0 and 1,
  // "step" slot 2. The lookup gives the first slot of a name, counted from 0.
  ASSERT_EQ(q->paramCount, 3);
  int32_t number = -1;
  EXPECT_EQ(sqlParamNum(q.q, "step", &number), 0);
  EXPECT_EQ(number, 2);
  EXPECT_EQ(sqlParamNum(q.q, "v", &number), 0);
  EXPECT_EQ(number, 0);
  // An unknown name: no slot (-1), not the first one.
  EXPECT_EQ(sqlParamNum(q.q, "nobody", &number), 0);
  // The call succeeds for an unknown name too, so a caller must check the number before using it
  // as a slot. It held 0 from the lookup before, which shows that -1 was really written.
  EXPECT_EQ(number, -1);
  int32_t v = 10, step = 1;
  const int32_t four = 4;
  ASSERT_EQ(sqlBindSetParam(q.q, 0, 1, &v, BCV_LONG, &four, 0), 0) << errors.lastText();
  // Slots of one name share the same node rather than holding copies, so it must be released once
  // and taken out of all of them together.
  EXPECT_EQ(q->params[1].values, q->params[0].values);
  EXPECT_TRUE(q->params[1].flags & SQLP_HAS_VALUE);
  EXPECT_EQ(q->params[1].type, BCV_LONG);
  ASSERT_EQ(sqlBindSetParam(q.q, 2, 1, &step, BCV_LONG, &four, 0), 0) << errors.lastText();
  // No sqlXExecute came before: the first run may go through sqlReExecute as well.
  ASSERT_EQ(sqlReExecute(q.q), 0) << errors.lastText();
  v = 20;
  step = 5;
  // Nothing is bound again; the new numbers are read through the bindings, and the second row
  // becomes 20 and 20 + 5.
  ASSERT_EQ(sqlReExecute(q.q), 0) << errors.lastText();
  EXPECT_EQ(scalar(l.con, "SELECT group_concat(a || ':' || b, ' ') FROM twice"), "10:11 20:25");
  // Clearing one slot of a name clears both.
  ASSERT_EQ(sqlClearParam(q.q, 1), 0);
  EXPECT_FALSE(q->params[0].flags & SQLP_HAS_VALUE);
  EXPECT_FALSE(q->params[0].values);
  EXPECT_EQ(sqlReExecute(q.q), 1);
  EXPECT_EQ(errors.last(), 4528);
}

// --- the data source's parameter settings

// "JxParamCharLength" and "JxSubstituteParams" of the data source's section.
TEST(SqlParams, ProfileSettingsOfTheDataSource) {
  ThreadErrors errors;
  // A length outside the range, such as -5 or 70000, counts as not set, and the limit falls back
  // to 254. Any number but 0 turns substitution on and is stored as 1, as "7" shows; an empty
  // setting leaves it off.
  struct Case {
    const char *length, *substitute;
    uint16_t paramCharLength;
    uint8_t substituteParams;
    // The larger of the length in force and the declared 10: a setting of 100 gives 100, a setting
    // of 1 gives 10.
    uint16_t limit;
  } kCases[] = {
      {nullptr, nullptr, 0, 0, 254}, {"100", "1", 100, 1, 100}, {"65535", "7", 65535, 1, 65535},
      {"-5", "0", 0, 0, 254},        {"70000", "", 0, 0, 254},  {"1", "", 1, 0, 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << (c.length ? c.length : "-") << " "
                                    << (c.substitute ? c.substitute : "-"));
    // The keys are written before the logon, because the connection takes its settings from the
    // section as it is made. A null entry leaves the key out.
    OdbcIniKeys keys("OrvanelTest");
    if (c.length) keys.set("JxParamCharLength", c.length);
    if (c.substitute) keys.set("JxSubstituteParams", c.substitute);
    Logon l(kSqlite);
    ASSERT_TRUE(l.con) << errors.lastText();
    EXPECT_EQ(l.con->paramCharLength, c.paramCharLength);
    EXPECT_EQ(l.con->substituteParams, c.substituteParams);
    // The declared size of a short character parameter is the length in force.
    Query q(l.con, "SELECT ?");
    ASSERT_EQ(sqlInitParam(q.q, 0, BCV_VARCHAR, 10, 0), 0) << errors.lastText();
    EXPECT_EQ(q->params[0].size, c.limit);
  }
  {
    // A length of 100: a value of 150 characters goes as long character data and must
    // be declared so; it arrives whole.
    OdbcIniKeys keys("OrvanelTest");
    keys.set("JxParamCharLength", "100");
    Logon l(kSqlite);
    ASSERT_TRUE(l.con) << errors.lastText();
    ASSERT_TRUE(exec(l.con, "CREATE TEMP TABLE longer(body TEXT)"));
    Query q(l.con, "INSERT INTO longer VALUES(?)");
    const std::string value(150, 'x');
    const int32_t n = 150;
    // The declaration of 10 is raised to the setting's 100, which the value of 150 then exceeds.
    ASSERT_EQ(sqlInitParam(q.q, 0, BCV_VARCHAR, 10, 0), 0);
    errors.clear();
    EXPECT_EQ(sqlBindSetParam(q.q, 0, 1, value.c_str(), BCV_VARCHAR, &n, 0), 1);
    EXPECT_EQ(errors.last(), 4534);
    // A new query has no declaration yet, so the value itself declares the slot with its 150
    // characters.
    Query fresh(l.con, "INSERT INTO longer VALUES(?)");
    ASSERT_EQ(sqlBindSetParam(fresh.q, 0, 0, value.c_str(), BCV_VARCHAR, &n, 0), 0) << errors.lastText();
    EXPECT_EQ(fresh->params[0].size, 150u);
    uint32_t rows = 0;
    ASSERT_EQ(sqlXExecute(fresh.q, &rows), 0) << errors.lastText();
    EXPECT_EQ(scalar(l.con, "SELECT body FROM longer"), value);
  }
  {
    // Substituting: the values are written into the text the driver prepares.
    OdbcIniKeys keys("OrvanelTest");
    keys.set("JxSubstituteParams", "1");
    Logon l(kSqlite);
    ASSERT_TRUE(l.con) << errors.lastText();
    ASSERT_TRUE(exec(l.con, "CREATE TEMP TABLE written(body TEXT, n INTEGER)"));
    Query q(l.con, "INSERT INTO written VALUES(?, ?)");
    const int32_t seven = 7, four = 4, n = 42;
    ASSERT_EQ(sqlBindSetParam(q.q, 0, 0, "O'Brien", BCV_VARCHAR, &seven, 0), 0) << errors.lastText();
    ASSERT_EQ(sqlBindSetParam(q.q, 1, 0, &n, BCV_LONG, &four, 0), 0) << errors.lastText();
    uint32_t rows = 0;
    ASSERT_EQ(sqlXExecute(q.q, &rows), 0) << errors.lastText();
    // The quote was doubled in the literal, and the database reads it back as one.
    EXPECT_EQ(scalar(l.con, "SELECT body || ':' || n FROM written"), "O'Brien:42");
  }
  // Reading the column back cannot tell a substituted value from one sent as a parameter; the
  // scripted driver's log can. Where that driver is not available this part is passed over.
  if (FakeDriver::available()) {
    // The text the driver was given, on the scripted driver.
    OdbcIniKeys keys("OrvanelFake");
    keys.set("JxSubstituteParams", "1");
    FakeDriver fake("substitute", "");
    Logon l(fake.connect());
    ASSERT_TRUE(l.con) << errors.lastText();
    EXPECT_EQ(l.con->substituteParams, 1);
    Query q(l.con, "SELECT a FROM t WHERE a = ? AND b = '?'");
    ASSERT_EQ(q.status, 0) << errors.lastText();
    const int32_t four = 4;
    ASSERT_EQ(sqlBindSetParam(q.q, 0, 0, "it's", BCV_VARCHAR, &four, 0), 0) << errors.lastText();
    // Preparing alone is enough, as the values are put into the text before the driver receives
    // it.
    ASSERT_EQ(sqlXPrepare(q.q), 0) << errors.lastText();
    std::vector<std::string> lines = fake.logLines("SQLPrepare");
    ASSERT_FALSE(lines.empty());
    const std::string sent = "SELECT a FROM t WHERE a = 'it''s' AND b = '?'";
    // Only the end of the log line is compared, because the statement stands last in it.
    EXPECT_EQ(lines.back().substr(lines.back().size() - sent.size()), sent) << lines.back();
  }
}

}  // namespace
