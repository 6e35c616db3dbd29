// Query by example on the SQLite DSN: the text of executed queries with find conditions
// as golden strings (ranges, NULL, set members, case-insensitive values, every literal
// kind, joins and the rest of the WHERE, DISTINCT, GROUP BY with HAVING, ORDER BY, FOR
// UPDATE), the refusals (no FROM, no upper-case function, a decimal that does not
// validate, a value too short for its column) and the rows of the new query against the
// same conditions asked of SQLite directly.
#include "dbsql/bcvconvert.h"
#include "dbsql/sqlcondition.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlmessages.h"
#include "dbsql/sqlqbe.h"
#include "dbsql/sqltypemap.h"
#include "sql_executed.h"
#include "sql_test_support.h"
#include "dbutil/jxmemory.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

// Builds two small tables, runs a select through the layer, attaches conditions to its columns and
// compares the text generated from them with an expected string. Conditions travel as raw value
// bytes: bytesOf() and packedDecimal() make them, setAll() hands them to the query in order, and
// generated() turns the query back into text and releases it. The order of calls matters, because
// the select is executed first and column fields that a test alters are set before the text is
// generated. The last test goes further, preparing and running the new query and comparing its ids
// with those from a plain select.
const char* const kDsn = "DSN=OrvanelTest";

// Tables of their own (the tests of the folder share one database file).
bool makeTables(cmg_capabilities* con) {
  // The results of the two drops are ignored; the creates and inserts below are chained with &&,
  // so the first failure ends the work and the function answers false.
  exec(con, "DROP TABLE IF EXISTS qbe_rows");
  exec(con, "DROP TABLE IF EXISTS qbe_parts");
  // Rows 1 to 40 follow from i, so an expected result can be worked out by hand: row 29 has name
  // 'n29' and qty 29 % 13 = 3, while row 30 has qty 4 but a NULL name, since 30 % 10 is 0. Names
  // ending in 1, 2 and 3 bring in 'abc', 'ABC' and a name with a quote.
  return exec(con,
              "CREATE TABLE qbe_rows(id INTEGER PRIMARY KEY, name VARCHAR(20), qty INTEGER, price "
              "NUMERIC(10,2), "
              "stamp TIMESTAMP, grp INTEGER, ratio DOUBLE)") &&
         exec(con,
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
              "INSERT INTO qbe_rows SELECT i, CASE i % 10 WHEN 0 THEN NULL WHEN 1 THEN 'abc' WHEN 2 THEN "
              "'ABC' "
              "WHEN 3 THEN 'O''Brien' ELSE 'n' || i END, i % 13, i * 1.5, datetime('2020-01-01', '+' || i || "
              "' days'), i % 4, i / 8.0 FROM n") &&
         exec(con, "CREATE TABLE qbe_parts(id INTEGER PRIMARY KEY, row_id INTEGER, label VARCHAR(10))") &&
         exec(con, "INSERT INTO qbe_parts SELECT id + 100, id, 'p' || id FROM qbe_rows WHERE id % 3 = 0");
}

// The length is passed explicitly because the bytes contain zeros: 10 is one byte of 10 and three
// of 0, and a string built up to the first zero would lose them. The bytes are in the machine's
// own order, as the layer keeps integers in a column's value.
std::string bytesOf(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string bytesOf(double v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

// One condition as setAll() passes it on. The column counts from 0 in the select list, so 2 is qty
// in "id, name, qty". The value must have the layout of the column's layer type: four bytes for an
// integer, eight for a double, packed bytes for a decimal, plain text for names and timestamps.
struct Cond {
  uint16_t column, op;
  std::string value;  // "<NULL>" for none
  uint16_t caseFlag;
};
// Recognised by its content in setAll(), so the literal text <NULL> cannot itself be used as a
// condition value.
const std::string kNull = "<NULL>";

// Stops at the first refused condition and answers 1; the ones before it stay on the query. A NULL
// condition is passed as a null pointer with length 0, which keeps it apart from an ordinary
// value.
JxStatus setAll(sql_qry* q, const std::vector<Cond>& conds) {
  for (const Cond& c : conds) {
    const bool null = c.value == kNull;
    if (sqlSetCondition(q, c.column, c.op, null ? nullptr : c.value.data(),
                        null ? 0 : static_cast<int32_t>(c.value.size()), 0, c.caseFlag))
      return 1;
  }
  return 0;
}

// Callers get a plain string to compare: the text itself, "<failed>" when generateSql refuses, or
// "<null>" when it succeeds without a text. The status pointer is optional.
std::string generated(const sql_qry* q, short withConditions, JxStatus* status = nullptr) {
  // Starts as a non-null junk pointer, so the check in the failure branch proves that generateSql
  // itself reset it; a pointer that began as null would pass without that.
  char* text = reinterpret_cast<char*>(1);
  JxStatus st = q->generateSql(withConditions, &text);
  if (status) *status = st;
  if (st) {
    EXPECT_EQ(text, nullptr);
    return "<failed>";
  }
  std::string out = text ? text : "<null>";
  // The text belongs to the caller, so it is released once its content has been copied into out.
  ramFree(text);
  return out;
}

// The word must be the transfer length of the column the value is meant for, as it fixes both the
// scale and the number of bytes returned. A conversion failure is reported with EXPECT, since
// ASSERT cannot be used in a function that returns a value.
std::string packedDecimal(const char* number, int32_t word) {
  uint8_t out[32] = {};
  EXPECT_EQ(bcvNumberTextToDecimal(number, static_cast<int32_t>(strlen(number)), word, out), 0) << number;
  return std::string(reinterpret_cast<char*>(out), bcvDecimalShape(word).bytes());
}

// One select, the conditions put on it and the exact text expected back; what names the case in
// failure messages. With withConditions 0 the conditions are set but must not show in the text.
struct GoldenCase {
  const char* what;
  const char* select;
  std::vector<Cond> conds;
  short withConditions;
  const char* text;
};

TEST(QueryByExample, GoldenTexts) {
  ThreadErrors errors;
  Logon l(kDsn);
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(makeTables(l.con));
  // The SQLite driver names no UCASE among its functions: the texts are written as for a
  // driver that does (nothing here runs them).
  l.con->flagsA |= CMG_A_UCASE;

  // Shared by the cases on a single table; the condition columns are 0 for id, 1 for name and 2
  // for qty. The generated list comes back without the blanks after its commas.
  const char* const rows = "SELECT id, name, qty FROM qbe_rows";
  // The expected strings fix spacing too, such as the missing blank in ")AND". Set members are
  // collected into one IN list behind the other conditions, even when a condition on id is set
  // between them. In the case with set members alone, the any-case 'abc' is upper-cased and the
  // column wrapped in UCASE, while the exact x'y keeps its lower case.
  const GoldenCase cases[] = {
      {"a range on one integer column",
       rows,
       {{2, SQLCOND_LT, bytesOf(10), SQLCOND_EXACT}, {2, SQLCOND_GE, bytesOf(5), SQLCOND_EXACT}},
       1,
       "SELECT id,name,qty FROM qbe_rows WHERE qty < 10 AND qty >= 5"},
      {"conditions not asked for",
       rows,
       {{2, SQLCOND_LT, bytesOf(10), SQLCOND_EXACT}},
       0,
       "SELECT id,name,qty FROM qbe_rows"},
      {"NULL with = and <>",
       rows,
       {{1, SQLCOND_EQ, kNull, SQLCOND_EXACT}, {2, SQLCOND_NE, kNull, SQLCOND_EXACT}},
       1,
       "SELECT id,name,qty FROM qbe_rows WHERE name IS NULL AND qty IS NOT NULL"},
      {"NULL with another operator stays a literal",
       rows,
       {{2, SQLCOND_GT, kNull, SQLCOND_EXACT}},
       1,
       "SELECT id,name,qty FROM qbe_rows WHERE qty > NULL"},
      {"three set members in one list, after the other conditions",
       rows,
       {{2, SQLCOND_IN_SET, bytesOf(1), SQLCOND_EXACT},
        {2, SQLCOND_IN_SET, bytesOf(2), SQLCOND_EXACT},
        {0, SQLCOND_LE, bytesOf(30), SQLCOND_EXACT},
        {2, SQLCOND_IN_SET, bytesOf(3), SQLCOND_EXACT}},
       1,
       "SELECT id,name,qty FROM qbe_rows WHERE id <= 30 AND qty IN (1,2,3)"},
      {"set members alone",
       rows,
       {{1, SQLCOND_IN_SET, "abc", SQLCOND_ANY_CASE}, {1, SQLCOND_IN_SET, "x'y", SQLCOND_EXACT}},
       1,
       "SELECT id,name,qty FROM qbe_rows WHERE {fn UCASE(name)} IN ('ABC','x''y')"},
      {"case-insensitive LIKE and quotes doubled",
       rows,
       {{1, SQLCOND_LIKE, "ab%", SQLCOND_ANY_CASE}, {1, SQLCOND_NOT_LIKE, "O'B%", SQLCOND_EXACT}},
       1,
       "SELECT id,name,qty FROM qbe_rows WHERE {fn UCASE(name)} LIKE 'AB%' AND name NOT LIKE 'O''B%'"},
      {"the rest of the WHERE enclosed",
       "SELECT id, qty FROM qbe_rows WHERE qty > 1 OR id = 2",
       {{0, SQLCOND_GT, bytesOf(3), SQLCOND_EXACT}},
       1,
       "SELECT id,qty FROM qbe_rows WHERE (qty > 1 OR id = 2)AND id > 3"},
      {"the WHERE alone without conditions",
       "SELECT id FROM qbe_rows WHERE qty > 1",
       {},
       1,
       "SELECT id FROM qbe_rows WHERE qty > 1"},
      {"join expressions and the rest",
       "SELECT r.id, p.label FROM qbe_rows r, qbe_parts p WHERE r.id = p.row_id AND r.qty > 1",
       {{0, SQLCOND_LT, bytesOf(20), SQLCOND_EXACT}},
       1,
       "SELECT r.id,p.label FROM qbe_rows r, qbe_parts p WHERE (r.id = p.row_id AND(r.qty > 1))AND r.id < "
       "20"},
      {"join expressions alone",
       "SELECT r.id, p.label FROM qbe_rows r, qbe_parts p WHERE r.id = p.row_id",
       {{1, SQLCOND_EQ, "p3", SQLCOND_EXACT}},
       1,
       "SELECT r.id,p.label FROM qbe_rows r, qbe_parts p WHERE (r.id = p.row_id)AND p.label = 'p3'"},
      {"DISTINCT, GROUP BY with HAVING, ORDER BY",
       "SELECT DISTINCT grp, COUNT(*) FROM qbe_rows WHERE qty > 0 GROUP BY grp HAVING COUNT(*) > 1 ORDER BY "
       "grp",
       {{0, SQLCOND_NE, bytesOf(2), SQLCOND_EXACT}},
       1,
       "SELECT DISTINCT grp,COUNT(*) FROM qbe_rows WHERE (qty > 0)AND grp <> 2 GROUP BY grp HAVING COUNT(*) "
       "> 1 "
       "ORDER BY grp"},
  };
  for (const GoldenCase& c : cases) {
    errors.clear();
    // A new query for each case, so conditions from the previous case cannot leak into this text.
    Executed e(l.con, c.select, LOGGED);
    ASSERT_EQ(e.status, 0) << c.what << ": " << errors.lastText();
    ASSERT_EQ(setAll(e.q, c.conds), 0) << c.what << ": " << errors.lastText();
    // EXPECT lets the remaining cases run after a wrong text, whereas the ASSERTs above end the
    // test because there is no usable query to go on with.
    EXPECT_EQ(generated(e.q, c.withConditions), c.text) << c.what << ": " << errors.lastText();
  }
}

TEST(QueryByExample, LiteralsOfEveryKind) {
  ThreadErrors errors;
  Logon l(kDsn);
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(makeTables(l.con));
  Executed e(l.con, "SELECT price, stamp, ratio, name FROM qbe_rows", LOGGED);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  // SQLite hands NUMERIC out as a double: the column is made the packed decimal that
  // other drivers give for NUMERIC(10,2).
  sql_qry_fld* price = e.q->columns[0];
  price->layerType = API_DECIMAL;
  // Scale in the upper half and precision in the lower, so NUMERIC(10,2) is 2 * 65536 + 10. The
  // condition value below is packed with this same word; a different one would give bytes of
  // another shape.
  price->transferLength = bcvDecimalWord(10, 2);
  // The timestamp conditions below are given as text, and they become {ts ...} literals because of
  // this layer type.
  ASSERT_EQ(e.q->columns[1]->layerType, API_DATETIME);
  ASSERT_EQ(setAll(e.q, {{0, SQLCOND_GE, packedDecimal("-12.5", price->transferLength), SQLCOND_EXACT},
                         {1, SQLCOND_LT, "2020-01-10 12:30:00.000000", SQLCOND_EXACT},
                         {1, SQLCOND_GT, "2020-01-02", SQLCOND_EXACT},
                         {2, SQLCOND_EQ, bytesOf(0.25), SQLCOND_EXACT}}),
            0)
      << errors.lastText();
  // Literals are normalised on the way: -12.5 gains a digit to match scale 2, the zero fraction of
  // the first timestamp is dropped, and the bare date becomes midnight.
  EXPECT_EQ(generated(e.q, 1),
            "SELECT price,stamp,ratio,name FROM qbe_rows WHERE price >= -12.50 AND stamp < {ts '2020-01-10 "
            "12:30:00'} AND stamp > {ts '2020-01-02 00:00:00'} AND ratio = 0.25")
      << errors.lastText();
}

TEST(QueryByExample, ForUpdate) {
  ThreadErrors errors;
  Logon l(kDsn);
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(makeTables(l.con));
  Executed e(l.con, "SELECT id, qty FROM qbe_rows ORDER BY id", LOGGED);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  // SQLite executes no FOR UPDATE: the parts are set as the parser leaves them.
  e.q->forUpdateText = ramAllocStr("");
  EXPECT_EQ(generated(e.q, 1), "SELECT id,qty FROM qbe_rows ORDER BY id FOR UPDATE");
  // The first string is released before the pointer is replaced, as nothing else would refer to it
  // afterwards.
  ramFree(e.q->forUpdateText);
  e.q->forUpdateText = ramAllocStr("qty, id");
  // The column list is copied behind OF as it stands, blank included, unlike the select list,
  // which is rewritten.
  EXPECT_EQ(generated(e.q, 1), "SELECT id,qty FROM qbe_rows ORDER BY id FOR UPDATE OF qty, id");
}

TEST(QueryByExample, Refusals) {
  ThreadErrors errors;
  Logon l(kDsn);
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(makeTables(l.con));

  {
    Executed e(l.con, "SELECT id, name FROM qbe_rows", LOGGED);
    ASSERT_EQ(e.status, 0) << errors.lastText();
    // The pointer is kept aside and put back after the check, because the query still needs its
    // FROM text for the later generation in this block.
    char* from = e.q->fromText;
    e.q->fromText = nullptr;
    errors.clear();
    JxStatus st = 0;
    EXPECT_EQ(generated(e.q, 1, &st), "<failed>");
    EXPECT_EQ(errors.last(), SQLMSG_MISSING_KEYWORD);
    EXPECT_EQ(errors.lastText(), "Missing keyword: 'FROM'");
    e.q->fromText = from;

    // A case-insensitive condition on a driver without an upper-case function.
    ASSERT_EQ(setAll(e.q, {{1, SQLCOND_EQ, "abc", SQLCOND_ANY_CASE}}), 0);
    // Guards the precondition of the next refusal. GoldenTexts sets this flag on a connection of
    // its own, so it must not be seen here.
    ASSERT_FALSE(l.con->flagsA & CMG_A_UCASE) << "the SQLite driver names no UCASE";
    errors.clear();
    EXPECT_EQ(generated(e.q, 1), "<failed>");
    EXPECT_EQ(errors.last(), 4540);
    EXPECT_EQ(errors.lastText(), "Database does not support an uppercase function.");
    // Without the conditions the text needs no upper-case function.
    EXPECT_EQ(generated(e.q, 0), "SELECT id,name FROM qbe_rows");
  }
  {
    Executed e(l.con, "SELECT id, price FROM qbe_rows", LOGGED);
    ASSERT_EQ(e.status, 0) << errors.lastText();
    const int bytes = bcvDecimalShape(e.q->columns[1]->transferLength).bytes();
    // The condition on id is valid, so the refusal has to come from the price value; generated()
    // also checks that no partly built text is handed back.
    ASSERT_EQ(setAll(e.q, {{0, SQLCOND_GT, bytesOf(1), SQLCOND_EXACT},
                           {1, SQLCOND_EQ, std::string(static_cast<size_t>(bytes), '\xFF'), SQLCOND_EXACT}}),
              0);
    errors.clear();
    EXPECT_EQ(generated(e.q, 1), "<failed>");
    EXPECT_NE(errors.last(), 0);
    EXPECT_FALSE(errors.lastText().empty());
    // Without this the price condition would still be there and could cause the next failure,
    // hiding whether the short value is refused.
    ASSERT_EQ(sqlClearCondition(e.q), 0);
    // An integer value of two bytes would be read past its end.
    ASSERT_EQ(setAll(e.q, {{0, SQLCOND_EQ, "ab", SQLCOND_EXACT}}), 0);
    errors.clear();
    EXPECT_EQ(generated(e.q, 1), "<failed>");
    // The 2 in the message is the byte count of "ab"; an id value takes four bytes.
    EXPECT_EQ(errors.lastText(), "The length of a condition value '2' is not valid.");
  }
  errors.clear();
  // A null query is answered with 1 and a message rather than followed.
  EXPECT_EQ(sqlQBEPrepare(nullptr, nullptr), 1);
  EXPECT_EQ(errors.last(), SQLMSG_MISSING_ARGUMENT);
}

// Asks for rows 1, 2, 3 and so on until a fetch fails or the current row is no longer the one
// asked for. A failed fetch therefore looks like the end of the rows and shows up as a list that
// is too short. Column 0 must be a four-byte integer that is not NULL.
std::vector<int32_t> fetchIds(sql_qry* q) {
  std::vector<int32_t> ids;
  for (uint32_t n = 1; sqlXFetch(q, n) == 0 && q->currentRow == n; ++n) {
    int32_t v = 0;
    memcpy(&v, q->columns[0]->value, 4);
    ids.push_back(v);
  }
  return ids;
}

// Gets the expected ids from one comma-separated value, selected in id order to match the ORDER BY
// of the query under test. The condition text is pasted in unchanged, so it must be valid SQLite.
std::vector<int32_t> idsOf(cmg_capabilities* con, const char* where) {
  std::string list = scalar(
      con,
      (std::string("SELECT group_concat(id) FROM (SELECT id FROM qbe_rows WHERE ") + where + " ORDER BY id)")
          .c_str());
  std::vector<int32_t> ids;
  for (size_t at = 0; at < list.size();) {
    size_t comma = list.find(',', at);
    // The last id has no comma behind it, so the end of the list stands in. For "5,7" the pieces
    // are [0,1) and [2,3); at then becomes 4, past the size of 3, and the loop ends.
    if (comma == std::string::npos) comma = list.size();
    ids.push_back(std::stoi(list.substr(at, comma - at)));
    at = comma + 1;
  }
  return ids;
}

TEST(QueryByExample, PreparedQueryReturnsTheMatchingRows) {
  ThreadErrors errors;
  Logon l(kDsn);
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(makeTables(l.con));
  Executed e(l.con, "SELECT id, name, qty FROM qbe_rows WHERE id > 2 ORDER BY id", LOGGED);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  // Chosen so that the set list and the other conditions both matter: of 5, 7, 9, 29 and 30, the
  // last drops out because its name is NULL and LIKE does not match it. The rows left are 5, 7, 9
  // and 29.
  ASSERT_EQ(setAll(e.q, {{2, SQLCOND_GE, bytesOf(3), SQLCOND_EXACT},
                         {2, SQLCOND_LT, bytesOf(11), SQLCOND_EXACT},
                         {1, SQLCOND_LIKE, "n%", SQLCOND_EXACT},
                         {0, SQLCOND_IN_SET, bytesOf(5), SQLCOND_EXACT},
                         {0, SQLCOND_IN_SET, bytesOf(7), SQLCOND_EXACT},
                         {0, SQLCOND_IN_SET, bytesOf(9), SQLCOND_EXACT},
                         {0, SQLCOND_IN_SET, bytesOf(29), SQLCOND_EXACT},
                         {0, SQLCOND_IN_SET, bytesOf(30), SQLCOND_EXACT}}),
            0);
  sql_qry* made = nullptr;
  ASSERT_EQ(sqlQBEPrepare(e.q, &made), 0) << errors.lastText();
  ASSERT_NE(made, nullptr);
  // The new query shares the connection and takes over the sizes of the caller areas.
  EXPECT_EQ(made->connection, e.q->connection);
  EXPECT_EQ(made->callerSize, e.q->callerSize);
  EXPECT_EQ(made->columnCallerSize, e.q->columnCallerSize);
  // The name condition comes before the two on qty although it was set after them: conditions
  // follow column order, and within a column the order in which they were set. The IN list on id
  // still goes last, though id is the first column.
  EXPECT_STREQ(
      made->text,
      "SELECT id,name,qty FROM qbe_rows WHERE (id > 2)AND name LIKE 'n%' AND qty >= 3 AND qty < 11 AND id "
      "IN (5,7,9,29,30) ORDER BY id");
  uint32_t rows = 0;
  // Mode 3 turns the row log on; it is chosen before the query is executed and its rows are
  // fetched.
  ASSERT_EQ(sqlLogOptions(made, 3), 0) << errors.lastText();
  ASSERT_EQ(sqlXExecute(made, &rows), 0) << errors.lastText();
  const std::vector<int32_t> got = fetchIds(made);
  const std::vector<int32_t> want =
      idsOf(l.con, "id > 2 AND qty >= 3 AND qty < 11 AND name LIKE 'n%' AND id IN (5,7,9,29,30)");
  // Two empty lists would compare equal, so this makes sure that the comparison below tests
  // something.
  EXPECT_FALSE(want.empty());
  EXPECT_EQ(got, want);
  // The new query is separate from the one it was made from and is closed on its own.
  EXPECT_EQ(sqlClose(made), 0);
}

}  // namespace
