// New column values through JXLIB.dll's exports on the SQLite test data source: every put
// function over the column types of a copy of "alltypes" as one table, checked in the
// database; the columns that cannot be changed with their reasons; the puts of bound
// variables; the key columns of the engine's update and delete statements; and text and
// bytes of any length written and read whole on SQLite and PostgreSQL, a sized column's
// longer value cut with the warning or refused.
#include "dbapi/jxlib.h"

#include "intl_section.h"
#include "jxedit_support.h"
#include "libstatement.h"
#include "long_text_support.h"
#include "pg_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

const char kTypes[] = "SELECT * FROM jxedit_types ORDER BY id";

// One put into a column of row 1, and what the database holds after the row is written.
struct Put {
  const char* what;
  const char* column;  // its name; its number follows the table's order
  std::function<int16_t(int16_t h, int16_t column)> call;
  int16_t status;
  int16_t warning;
  const char* stored;  // as the database gives it back as text; "NULL"
};

int16_t columnNumber(const char* name) {
  static const char* const kNames[] = {"id",        "c_char",      "c_varchar", "c_text",     "c_smallint",
                                       "c_integer", "c_bigint",    "c_tinyint", "c_bit",      "c_real",
                                       "c_float",   "c_double",    "c_numeric", "c_decimal",  "c_date",
                                       "c_time",    "c_timestamp", "c_blob",    "c_varbinary"};
  for (int16_t i = 0; i < 19; ++i)
    if (std::string(kNames[i]) == name) return static_cast<int16_t>(i + 1);
  return 0;
}

const unsigned char kBytes[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

auto putChar(const char* mask, const char* text) {
  return [=](int16_t h, int16_t c) { return jxPutChar(h, c, mask, text); };
}

const Put kPuts[] = {
    {"an empty text puts NULL", "c_varchar", putChar("", ""), 0, 0, "NULL"},
    {"no text puts NULL", "c_varchar", putChar("", nullptr), 0, 0, "NULL"},
    {"a text", "c_varchar", putChar("", "hello"), 0, 0, "hello"},
    {"a text cut to the column's length", "c_char", putChar("", "abcdefghijklmn"), 0, -1, "abcdefghij"},
    {"a number as text for a number column", "c_integer", putChar("", "4711"), 0, 0, "4711"},
    {"a date text through the caller's mask", "c_date", putChar("MM/DD/YYYY", "07/05/2001"), 0, 0,
     "2001-07-05"},
    {"a text that is no number", "c_integer", putChar("", "abc"), 3525, 0, "4711"},
    {"a 16-bit number", "c_smallint", [](int16_t h, int16_t c) { return jxPutInt(h, c, -42); }, 0, 0, "-42"},
    {"a 32-bit number", "c_integer", [](int16_t h, int16_t c) { return jxPutLong(h, c, 70000); }, 0, 0,
     "70000"},
    {"a 32-bit number into text", "c_varchar", [](int16_t h, int16_t c) { return jxPutLong(h, c, 123); }, 0,
     0, "123"},
    {"a float", "c_real", [](int16_t h, int16_t c) { return jxPutFloat(h, c, 0.25f); }, 0, 0, "0.25"},
    {"a double", "c_double", [](int16_t h, int16_t c) { return jxPutDouble(h, c, 2.5); }, 0, 0, "2.5"},
    {"a decimal of the column's own shape", "c_numeric",
     [](int16_t h, int16_t c) { return jxPutDecimal(h, c, 12, 3, jxCharToDecimal(12, 3, "12.5", "")); }, 0, 0,
     "12.5"},
    {"a decimal of another shape", "c_decimal",
     [](int16_t h, int16_t c) { return jxPutDecimal(h, c, 5, 2, jxCharToDecimal(5, 2, "123.45", "")); }, 0, 0,
     "123.45"},
    {"bytes", "c_varbinary", [](int16_t h, int16_t c) { return jxPutBinary(h, c, kBytes, 4); }, 0, 0,
     "01020304"},
    {"bytes cut to the column's length", "c_varbinary",
     [](int16_t h, int16_t c) { return jxPutBinary(h, c, kBytes, 20); }, 0, -1,
     "0102030405060708090A0B0C0D0E0F10"},
    {"no bytes put NULL", "c_varbinary", [](int16_t h, int16_t c) { return jxPutBinary(h, c, kBytes, 0); }, 0,
     0, ""},
    {"NULL", "c_integer", [](int16_t h, int16_t c) { return jxPutNull(h, c); }, 0, 0, "NULL"},
};

class Puts : public IntlSection {};

TEST_F(Puts, EveryFunctionOverTheColumnTypes) {
  set("sDate", "/");
  set("iDate", "0");
  bcvinit();
  Library lib;
  Connection c;
  TypesTable t(c.engine());
  ASSERT_TRUE(t.ok);
  Peer peer;
  for (const Put& p : kPuts) {
    SCOPED_TRACE(p.what);
    const int16_t column = columnNumber(p.column);
    ASSERT_GT(column, 0);
    int16_t h = jxExecSQL(c.hdbc, kTypes);
    ASSERT_GT(h, 0) << jxErrMsg();
    ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
    const int16_t status = p.call(h, column);
    Outcome o;
    EXPECT_EQ(status, p.status) << o.message;
    EXPECT_EQ(o.warning, p.warning) << o.message;
    EXPECT_EQ(jxRecState(h), p.status > 0 ? JXR_UNCHANGED : JXR_CHANGED);
    if (p.status <= 0) {
      EXPECT_EQ(jxRecUpdate(h), 0) << jxErrMsg();
    }
    const std::string select = std::string("SELECT ") +
                               (std::string(p.column) == "c_varbinary" ? "hex(c_varbinary)" : p.column) +
                               " FROM jxedit_types WHERE id = 1";
    EXPECT_EQ(peer.rows(select), p.stored);
    EXPECT_EQ(jxEndSQL(h), 0);
  }
}

// Columns that cannot be changed, each with its reason; puts without a row or outside
// the result.
TEST(PutRefusals, TheReasonsAndTheChecks) {
  Library lib;
  Connection c;
  struct Case {
    const char* what;
    const char* text;
    std::function<void(sql_qry*)> mark;  // the state no test query of SQLite has
    const char* reason;
  } cases[] = {
      {"computed", "SELECT id, id + 1 FROM numbered", nullptr, "  Computed columns cannot be changed."},
      {"computed alone", "SELECT 1+1", nullptr, "  Computed columns cannot be changed."},
      {"distinct", "SELECT DISTINCT label, amount FROM numbered", nullptr,
       "  Records returned from Distinct SQL queries cannot be updated."},
      {"procedure", "SELECT id, label FROM numbered",
       [](sql_qry* q) {
         q->flags |= SQLQ_NOT_SELECT;
         q->columns[1]->flags |= SQLC_READ_ONLY;
       },
       "  Records returned by stored procedures cannot be updated."},
      {"read-only tables", "SELECT id, label FROM numbered", [](sql_qry* q) { q->flags |= SQLQ_READ_ONLY; },
       "  Records returned from read-only tables cannot be updated."},
      {"read-only type", "SELECT id, label FROM numbered",
       [](sql_qry* q) {
         q->columns[1]->flags =
             (q->columns[1]->flags & ~SQLC_UPDATABLE_MASK) | SQLC_ATTR_READONLY | SQLC_READ_ONLY;
       },
       "  The column's data type does not permit updating."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    int16_t h = jxExecSQL(c.hdbc, k.text);
    ASSERT_GT(h, 0) << jxErrMsg();
    ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
    if (k.mark) k.mark(queryOf(h));
    const int16_t column = queryOf(h)->columnCount;
    EXPECT_EQ(jxPutChar(h, column, "", "2"), 4131);
    EXPECT_EQ(
        std::string(jxErrMsg()).find(std::string("You cannot change this column's value.") + k.reason) ==
            std::string::npos,
        false)
        << jxErrMsg();
    queryOf(h)->flags &= ~(SQLQ_NOT_SELECT | SQLQ_READ_ONLY);
    queryOf(h)->columns[column - 1]->flags &= ~SQLC_READ_ONLY;
    EXPECT_EQ(jxEndSQL(h), 0);
  }
  int16_t h = jxExecSQL(c.hdbc, "SELECT id, label FROM numbered ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(jxPutChar(h, 2, "", "x"), 4152);
  ASSERT_EQ(jxFetchNext(h), 0);
  for (int16_t column : {0, 3, -1}) EXPECT_EQ(jxPutLong(h, column, 1), 4103) << column;
  EXPECT_EQ(jxPutDecimal(h, 1, 40, 0, jxIntToDecimal(5, 0, 1)), 3531);
  EXPECT_EQ(jxPutNull(99, 1), 4101);
  EXPECT_EQ(jxEndSQL(h), 0);
}

// The bound variables put into the current row: -9 leaves a column alone, -2 puts NULL.
TEST(PutBound, TheLengthVariablesChooseWhatIsPut) {
  Library lib;
  Connection c;
  Table t(c.engine(), "jxedit_bound", kRowColumns, 3);
  ASSERT_TRUE(t.ok);
  ASSERT_TRUE(exec(c.engine(), "UPDATE jxedit_bound SET extra = 'x'"));
  int16_t h = jxExecSQL(c.hdbc, "SELECT id, label, extra FROM jxedit_bound ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  int32_t id = 0, idLength = 4, labelLength = 20, extraLength = 20;
  char label[20], extra[20];
  ASSERT_EQ(jxBindColLong(h, 1, &id, &idLength), 0) << jxErrMsg();
  ASSERT_EQ(jxBindColChar(h, 2, label, &labelLength, ""), 0) << jxErrMsg();
  ASSERT_EQ(jxBindColChar(h, 3, extra, &extraLength, ""), 0) << jxErrMsg();
  EXPECT_EQ(jxPutUsingBindColumns(h), 4129);
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  EXPECT_EQ(id, 2);
  const char* trace = "dbapi_putbound_trace.txt";
  DeleteFileA(trace);
  ASSERT_EQ(jxTraceOn(trace), 0);
  id = 99;
  idLength = JX_PUT_SKIP;
  strcpy(label, "bound");
  extraLength = JX_PUT_NULL;
  EXPECT_EQ(jxPutUsingBindColumns(h), 0) << jxErrMsg();
  EXPECT_EQ(jxTraceOff(), 0);
  const std::string S = std::to_string(h);
  EXPECT_NE(readAll(trace).find("jxPutUsingBindColumns (" + S + ")\r\njxPutUsingBindBuffers returns (0)\r\n"),
            std::string::npos)
      << readAll(trace);
  DeleteFileA(trace);
  EXPECT_EQ(jxRecUpdate(h), 0) << jxErrMsg();
  Peer peer;
  EXPECT_EQ(peer.rows("SELECT id, label, extra FROM jxedit_bound ORDER BY id"), "1|r1|x;2|bound|NULL;3|r3|x");
  EXPECT_EQ(jxEndSQL(h), 0);
}

// The trace lines of the put functions.
TEST(PutTrace, EachFunctionsLine) {
  Library lib;
  Connection c;
  int16_t h = jxExecSQL(c.hdbc, "SELECT id, label FROM numbered ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  const char* trace = "dbapi_put_trace.txt";
  DeleteFileA(trace);
  ASSERT_EQ(jxTraceOn(trace), 0);
  EXPECT_EQ(jxPutChar(h, 2, "", "x"), 4152);
  EXPECT_EQ(jxPutInt(h, 1, 7), 4152);
  EXPECT_EQ(jxPutLong(h, 1, 70000), 4152);
  EXPECT_EQ(jxPutDouble(h, 1, 1.5), 4152);
  EXPECT_EQ(jxPutFloat(h, 1, 0.5f), 4152);
  EXPECT_EQ(jxPutNull(h, 1), 4152);
  EXPECT_EQ(jxRecSetKey(h, 1, 0), 0);
  EXPECT_EQ(jxRecGetKey(h, 1), 0);
  EXPECT_EQ(jxTraceOff(), 0);
  const std::string S = std::to_string(h);
  const std::string expected = "jxPutChar (" + S + ", 2, \"\", \"x\")\r\njxPutChar returns (4152)\r\n" +
                               "jxPutInt (" + S + ", 1, 7)\r\njxPutInt returns (4152)\r\n" + "jxPutLong (" +
                               S + ", 1, 70000)\r\njxPutLong returns (4152)\r\n" + "jxPutDouble (" + S +
                               ", 1, 1.5)\r\njxPutDouble returns (4152)\r\n" + "jxPutFloat (" + S +
                               ", 1, 0.5)\r\njxPutFloat returns (4152)\r\n" + "jxPutNull (" + S +
                               ", 1)\r\njxPutNull returns (4152)\r\n" + "jxRecSetKey (" + S +
                               ", 1, 0)\r\njxRecSetKey returns (0)\r\n" + "jxRecGetKey (" + S + ", 1)\r\n";
  EXPECT_NE(readAll(trace).find(expected), std::string::npos) << readAll(trace);
  DeleteFileA(trace);
  EXPECT_EQ(jxEndSQL(h), 0);
}

// Key columns chosen by the program on a table without a key: the update and the delete
// find their rows by them.
TEST(Keys, ChosenColumnsIdentifyTheRows) {
  Library lib;
  Connection c;
  ASSERT_TRUE(exec(c.engine(), "DROP TABLE IF EXISTS jxedit_unkeyed"));
  ASSERT_TRUE(exec(c.engine(), "CREATE TABLE jxedit_unkeyed(name VARCHAR(20), qty INTEGER)"));
  ASSERT_TRUE(exec(c.engine(), "INSERT INTO jxedit_unkeyed SELECT * FROM unkeyed"));
  Peer peer;
  int16_t h = loggedStatement(c.hdbc, "SELECT name, qty FROM jxedit_unkeyed");
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(jxRecGetKey(h, 1), 0);
  const int16_t marked = jxRecSetKey(h, 1, 1);
  EXPECT_EQ(marked, 0) << jxErrMsg();
  EXPECT_EQ(jxRecGetKey(h, 1), 1);
  EXPECT_EQ(jxRecGetKey(h, 2), 0);
  EXPECT_EQ(jxRecGetKey(h, 3), -1);
  EXPECT_EQ(jxErr(), 4103);
  // By the name alone: both "apple" rows change.
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  EXPECT_EQ(jxPutLong(h, 2, 9), 0) << jxErrMsg();
  ASSERT_EQ(jxRecUpdate(h), 0) << jxErrMsg();
  EXPECT_EQ(jxNumModRecs(h), 2);
  EXPECT_EQ(peer.rows("SELECT name, qty FROM jxedit_unkeyed ORDER BY rowid"),
            "apple|9;pear|5;apple|9;plum|NULL");
  // By the quantity alone: the name mark removed, the statement built again.
  EXPECT_EQ(jxRecSetKey(h, 1, 0), 0) << jxErrMsg();
  EXPECT_EQ(jxRecGetKey(h, 1), 0);
  const int16_t qty = jxRecSetKey(h, 2, 1);
  EXPECT_EQ(qty, 0) << jxErrMsg();
  ASSERT_EQ(jxFetchRandom(h, 2), 0) << jxErrMsg();
  ASSERT_EQ(jxRecDelete(h), 0) << jxErrMsg();
  EXPECT_EQ(peer.rows("SELECT name, qty FROM jxedit_unkeyed ORDER BY rowid"), "apple|9;apple|9;plum|NULL");
  EXPECT_EQ(jxEndSQL(h), 0);
  exec(c.engine(), "DROP TABLE IF EXISTS jxedit_unkeyed");
}

// A column that cannot be searched is refused; one searched only approximately is
// marked with the warning.
TEST(Keys, SearchabilityDecides) {
  Library lib;
  Connection c;
  int16_t h = jxExecSQL(c.hdbc, "SELECT id, label, amount FROM numbered");
  ASSERT_GT(h, 0) << jxErrMsg();
  sql_qry* q = queryOf(h);
  q->columns[1]->flags = (q->columns[1]->flags & ~SQLC_SEARCHABLE_MASK) | SQLC_SEARCHABLE_KNOWN;
  EXPECT_EQ(jxRecSetKey(h, 2, 1), 4139);
  EXPECT_NE(std::string(jxErrMsg()).find("The specified column is not searchable."), std::string::npos);
  EXPECT_EQ(jxRecGetKey(h, 2), 0);
  q->columns[2]->flags = (q->columns[2]->flags & ~SQLC_KEYSEARCH_MASK) | SQLC_KEYSEARCH_UNKNOWN;
  EXPECT_EQ(jxRecSetKey(h, 3, 1), 0);
  EXPECT_EQ(jxWarning(), 4161);
  EXPECT_NE(std::string(jxErrMsg()).find("may not yield an exact match"), std::string::npos) << jxErrMsg();
  EXPECT_EQ(jxRecGetKey(h, 3), 1);
  q->columns[0]->flags = (q->columns[0]->flags & ~SQLC_KEYSEARCH_MASK) | SQLC_KEYSEARCH_YES;
  EXPECT_EQ(jxRecSetKey(h, 1, 1), 0) << jxErrMsg();
  // A key column already is left alone.
  EXPECT_EQ(jxRecSetKey(h, 1, 1), 0) << jxErrMsg();
  EXPECT_EQ(jxRecGetKey(h, 1), 1);
  EXPECT_EQ(jxEndSQL(h), 0);
}

// Column c of the current row read whole through jxValChar, piece after piece.
std::string wholeValue(int16_t h, int16_t c) {
  std::string out;
  for (;;) {
    const char* piece = jxValChar(h, c, "", 30000);
    if (!piece) return "<none: " + std::string(jxErrMsg()) + ">";
    out += piece;
    if (jxWarning() != -1) return out;
  }
}

// Text of the lengths near the drivers' and the layer's limits, and a megabyte, put with
// jxPutChar and written with jxRecUpdate: the table holds it whole, and a fetch reads it
// whole; bytes 0x01 to 0xFF, a megabyte of them, put with jxPutBinary. A text longer
// than a column declared with a size is cut to it with the warning -1 where the database
// would keep it (SQLite), and goes to the database, which refuses it, where it refuses
// (PostgreSQL): never cut without the warning. JXCA_CUT_TO_WIDTH says which columns cut.
TEST(LongValues, WrittenAndReadWholeThroughPuts) {
  for (const char* dsn : {"DSN=OrvanelTest", POSTGRES_DSN}) {
    const bool pg = dsn == std::string(POSTGRES_DSN);
    if (pg && !PostgresServer::available()) continue;
    SCOPED_TRACE(dsn);
    Library lib;
    Connection c(dsn);
    Peer peer(dsn);
    ASSERT_TRUE(peer.ok);
    const std::string t = "jxedit_long" + (pg ? "_" + std::to_string(GetCurrentProcessId()) : std::string());
    peer.rows("DROP TABLE IF EXISTS " + t);
    ASSERT_NE(peer.rows("CREATE TABLE " + t + "(id integer PRIMARY KEY, tx text, bl " + (pg ? "bytea" : "BLOB") +
                        ", v20 varchar(20))"),
              "<error>");
    ASSERT_NE(peer.rows("INSERT INTO " + t + " VALUES(1, 'short', NULL, 'x')"), "<error>");
    int16_t h = loggedStatement(c.hdbc, "SELECT id, tx, bl, v20 FROM " + t);
    ASSERT_GT(h, 0) << jxErrMsg();
    ASSERT_EQ(jxFetchRandom(h, 1), 0) << jxErrMsg();
    EXPECT_EQ(jxColTypeAttr(h, 2, JXCA_CUT_TO_WIDTH), 0);
    EXPECT_EQ(jxColTypeAttr(h, 3, JXCA_CUT_TO_WIDTH), 0);
    EXPECT_EQ(jxColTypeAttr(h, 4, JXCA_CUT_TO_WIDTH), 1);
    for (size_t n : {8190, 8191, 65535, 65536, 70000, 1048576}) {
      SCOPED_TRACE(n);
      const std::string text = Letters(n);
      ASSERT_EQ(jxFetchRandom(h, 1), 0) << jxErrMsg();
      EXPECT_EQ(jxPutChar(h, 2, "", text.c_str()), 0) << jxErrMsg();
      EXPECT_EQ(jxWarning(), 0);
      ASSERT_EQ(jxRecUpdate(h), 0) << jxErrMsg();
      EXPECT_EQ(peer.rows("SELECT length(tx) FROM " + t + " WHERE tx = " + LettersSql(pg, n)), std::to_string(n));
      ASSERT_EQ(jxFetchRandom(h, 1), 0) << jxErrMsg();
      EXPECT_TRUE(wholeValue(h, 2) == text);
    }
    std::string bytes;
    while (bytes.size() < 1048576)
      for (int b = 1; b <= 255; ++b) bytes += static_cast<char>(b);
    ASSERT_EQ(jxFetchRandom(h, 1), 0) << jxErrMsg();
    EXPECT_EQ(jxPutBinary(h, 3, bytes.data(), static_cast<int32_t>(bytes.size())), 0) << jxErrMsg();
    EXPECT_EQ(jxWarning(), 0);
    ASSERT_EQ(jxRecUpdate(h), 0) << jxErrMsg();
    EXPECT_EQ(peer.rows("SELECT length(bl) FROM " + t), std::to_string(bytes.size()));
    EXPECT_EQ(peer.rows(pg ? "SELECT encode(substring(bl from 1020 for 3), 'hex') FROM " + t
                           : "SELECT hex(substr(bl, 1020, 3)) FROM " + t),
              pg ? "ff0102" : "FF0102");
    // 30 characters into varchar(20).
    const std::string thirty = Letters(30);
    ASSERT_EQ(jxFetchRandom(h, 1), 0) << jxErrMsg();
    EXPECT_EQ(jxPutChar(h, 4, "", thirty.c_str()), 0) << jxErrMsg();
    if (!pg) {
      EXPECT_EQ(jxWarning(), -1);
      ASSERT_EQ(jxRecUpdate(h), 0) << jxErrMsg();
      EXPECT_EQ(peer.rows("SELECT v20 FROM " + t), Letters(20));
    } else {
      EXPECT_EQ(jxWarning(), 0);
      EXPECT_NE(jxRecUpdate(h), 0);
      EXPECT_NE(std::string(jxErrMsg()).find("too long"), std::string::npos) << jxErrMsg();
      EXPECT_EQ(peer.rows("SELECT v20 FROM " + t), "x");
      EXPECT_EQ(jxRecUndo(h), 0) << jxErrMsg();
    }
    EXPECT_EQ(jxEndSQL(h), 0);
    peer.rows("DROP TABLE IF EXISTS " + t);
  }
}

}  // namespace
