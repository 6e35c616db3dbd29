// Values other programs stored, read and written through JXLIB.dll's exports on SQLite and
// PostgreSQL (where its server runs, by the test kit's rule). For every column type of
// the cases, a table made and filled by plain SQL through a connection of the test's own
// (the other program) holds one row per stored value and a plain row after them:
// - every row is read (a walk over the table that no odd value stops): the value read is
//   the database's own text of it (its output function on PostgreSQL, its cast to text on
//   SQLite), the same value by the database's own comparison, or the text the driver gives
//   where the driver gives no other (said in dbapi/README.md);
// - every row is written back with another column changed: no false refusal, and the
//   database's exact form of the value (every byte, every digit, its type on SQLite) is
//   the same afterwards;
// - every row is read again, the other program changes the value by the smallest step it
//   has, and the program's write of that column (of another one where the driver reports
//   the column read-only) is refused with 4510, the other program's value kept; where the
//   driver gives both values alike (said in dbapi/README.md) the write lands.
// Apart: PostgreSQL's numeric without a precision written through jxPutChar and
// jxPutDouble with every digit, read back with psql's own text; a table made again wider
// under a statement that read it.
#include "dbapi/jxlib.h"

#include "jxlib_session.h"

#include "pg_support.h"

#include "testkit/odbcpeer.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// How the value read must agree with the database.
enum Agreement {
  OWN_TEXT,    // jxValChar through the mask is the database's own text of the value
  SAME_VALUE,  // the database finds the text read equal to the value (cond: "%s" the text)
  SAME_NUMBER, // jxValDouble is the number of the database's own text (a float's at its width)
  SAME_BYTES,  // the bytes read are the value's (cond: the database's hexadecimal text)
  DRIVER_TEXT  // the driver gives this text for the value, and the layer no other
};

struct StoredCase {
  const char* type;     // the column's declared type
  const char* stored;   // the value, as SQL
  Agreement agreement;
  const char* mask;     // the mask jxValChar reads through
  const char* expected; // SAME_VALUE: the condition; SAME_BYTES: the hex expression; DRIVER_TEXT: the text
  const char* changed;  // another program's smallest change of the value, as SQL
  const char* written;  // what the program then writes into the column (jxPutChar); null: the
                        // driver reports the column read-only, the program writes note instead
  bool seen;            // the change is told from the value read (else: a driver limit)
};

struct Database {
  const char* name;
  const char* dsn;
  bool postgres;
  const char* ownText;  // the database's own text of v, as SQL
  const char* exact;    // the database's exact form of v (every byte, its storage class), as SQL
  std::vector<StoredCase> cases;
};

Database Sqlite() {
  return {"SQLite",
          "DSN=OrvanelTest",
          false,
          "CAST(v AS TEXT)",
          "quote(v) || typeof(v)",
          {
              {"INTEGER", "2147483647", OWN_TEXT, "", nullptr, "2147483646", "5", true},
              {"INTEGER", "2147483648", OWN_TEXT, "", nullptr, "2147483649", "5", true},
              {"INTEGER", "4294967296", OWN_TEXT, "", nullptr, "4294967297", "5", true},
              {"INTEGER", "9223372036854775807", OWN_TEXT, "", nullptr, "9223372036854775806", "5", true},
              {"INTEGER", "-9223372036854775808", OWN_TEXT, "", nullptr, "-9223372036854775807", "5", true},
              {"INTEGER", "'abc'", OWN_TEXT, "", nullptr, "'abd'", "5", true},
              {"INTEGER", "2.5", OWN_TEXT, "", nullptr, "2.4", "5", true},
              {"REAL", "0.1 + 0.2", SAME_NUMBER, "", nullptr, "0.3", "5", false},
              {"REAL", "1.2345678901234567", SAME_NUMBER, "", nullptr, "1.2345678901234569", "5", false},
              {"REAL", "0.5", SAME_NUMBER, "", nullptr, "0.50000000000001", "5", true},
              {"REAL", "'abc'", OWN_TEXT, "", nullptr, "'abd'", "5", true},
              {"NUMERIC", "'abc'", OWN_TEXT, "", nullptr, "'abd'", "5", true},
              {"NUMERIC", "1.1 * 1.1", SAME_NUMBER, "", nullptr, "1.21", "5", false},
              {"NUMERIC", "123456789012345678", SAME_NUMBER, "", nullptr, "123456789012345677", "5", true},
              {"DECIMAL(10,2)", "0.1 + 0.2", OWN_TEXT, "", nullptr, "0.3", "5", false},
              {"DECIMAL(10,2)", "1.5", OWN_TEXT, "", nullptr, "1.51", "5", true},
              {"TEXT", "x'00ff41'", SAME_BYTES, "", "hex(v)", "x'00ff42'", "t", true},
              {"TEXT", "'text'", OWN_TEXT, "", nullptr, "'texu'", "t", true},
              {"VARCHAR(5)", "'abcdefghij'", OWN_TEXT, "", nullptr, "'abcdefghik'", "t", true},
              // Longer than a bound buffer keeps: the row is read again unbound, whole.
              {"VARCHAR(5)", "printf('%.300c', 'a')", SAME_VALUE, "", "v = '%s' AND length(v) = 300",
               "printf('%.299c', 'a') || 'b'", "t", true},
              {"DATE", "'2026-01-05'", SAME_VALUE, "YYYY-MM-DD", "v = '%s'", "'2026-01-06'", "1/1/2027", true},
              {"DATE", "'2026-01-05 10:30'", SAME_VALUE, "YYYY-MM-DD", "date(v) = '%s'", "'2026-01-05 10:31'",
               "1/1/2027", true},
              {"DATE", "2461045.5", SAME_VALUE, "YYYY-MM-DD", "date(v) = '%s'", "2461045.50001", "1/1/2027",
               true},
              {"DATE", "1700000000", OWN_TEXT, "", nullptr, "1700000001", "1/1/2027", true},
              {"DATE", "'tomorrow'", OWN_TEXT, "", nullptr, "'tomorrox'", "1/1/2027", true},
              {"TIME", "'10:20:30.5'", SAME_VALUE, "HH:MM:SS.SSSSSS",
               "julianday('2000-01-01 ' || v) = julianday('2000-01-01 %s')",
               "'10:20:30.6'", "1:00:00 AM", true},
              {"TIMESTAMP", "'2026-01-05T10:30:00.123'", SAME_VALUE, "YYYY-MM-DD HH:MM:SS.SSSSSS",
               "julianday(v) = julianday('%s')", "'2026-01-05T10:30:00.124'", "1/1/2027", true},
          }};
}

Database Postgres() {
  return {"PostgreSQL",
          POSTGRES_DSN,
          true,
          "format('%s', v)",
          "format('%s', v)",
          {
              {"smallint", "-32768", OWN_TEXT, "", nullptr, "-32767", "5", true},
              {"integer", "2147483647", OWN_TEXT, "", nullptr, "2147483646", "5", true},
              {"integer", "-2147483648", OWN_TEXT, "", nullptr, "-2147483647", "5", true},
              {"bigint", "-9223372036854775808", OWN_TEXT, "", nullptr, "-9223372036854775807", "5", true},
              {"bigint", "9223372036854775807", OWN_TEXT, "", nullptr, "9223372036854775806", "5", true},
              {"numeric", "'NaN'", OWN_TEXT, "", nullptr, "0", "5", true},
              {"numeric", "1234567890123456789012345678901234567890", OWN_TEXT, "", nullptr,
               "1234567890123456789012345678901234567891", "5", true},
              {"numeric", "1.23456789", OWN_TEXT, "", nullptr, "1.23456788", "5", true},
              {"numeric", "5", OWN_TEXT, "", nullptr, "5.0", "6", true},
              {"numeric", "-0.000000001", OWN_TEXT, "", nullptr, "-0.000000002", "5", true},
              {"numeric(10,2)", "1.5", OWN_TEXT, "", nullptr, "1.51", "5", true},
              {"numeric(10,2)", "'NaN'", OWN_TEXT, "", nullptr, "0", "5", true},
              {"numeric(10,2)", "-12345678.99", OWN_TEXT, "", nullptr, "-12345678.98", "5", true},
              {"real", "'NaN'", SAME_NUMBER, "", nullptr, "0", "5", true},
              {"real", "'-Infinity'", SAME_NUMBER, "", nullptr, "-3.4028235e38", "5", true},
              {"real", "1.4e-45", SAME_NUMBER, "", nullptr, "2.8e-45", "5", true},
              {"float8", "'NaN'", SAME_NUMBER, "", nullptr, "0", "5", true},
              {"float8", "'Infinity'", SAME_NUMBER, "", nullptr, "1.7976931348623157e308", "5", true},
              {"float8", "4.9e-324", SAME_NUMBER, "", nullptr, "1e-323", "5", true},
              {"float8", "0.30000000000000004", SAME_NUMBER, "", nullptr, "0.3", "5", true},
              {"money", "12.34", SAME_VALUE, "", "v = '%s'::money", "12.35", "5", true},
              {"uuid", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", OWN_TEXT, "", nullptr,
               "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a12'", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a13", true},
              {"bit(8)", "B'10101010'", OWN_TEXT, "", nullptr, "B'10101011'", nullptr, true},
              {"varbit", "B'101'", OWN_TEXT, "", nullptr, "B'100'", "1", true},
              {"bytea", "'\\x00ff00'::bytea", SAME_BYTES, "", "encode(v, 'hex')", "'\\x00ff01'::bytea", "x",
               true},
              {"inet", "'10.0.0.1/32'", OWN_TEXT, "", nullptr, "'10.0.0.2/32'", "10.1.1.1", true},
              {"cidr", "'10.0.0.0/8'", OWN_TEXT, "", nullptr, "'10.0.0.0/9'", "11.0.0.0/8", true},
              {"macaddr", "'08:00:2b:01:02:03'", OWN_TEXT, "", nullptr, "'08:00:2b:01:02:04'", "08:00:2b:01:02:05",
               true},
              {"json", "'{\"b\":2,\"a\":1}'", OWN_TEXT, "", nullptr, "'{\"b\":2,\"a\":2}'", "{}", true},
              {"jsonb", "'{\"b\":2,\"a\":1}'", OWN_TEXT, "", nullptr, "'{\"b\":2,\"a\":2}'", "{}", true},
              {"integer[]", "'{1, 2}'", OWN_TEXT, "", nullptr, "'{1, 3}'", "{4}", true},
              {"interval", "'90 minutes'", OWN_TEXT, "", nullptr, "'90 minutes 1 microsecond'", "1 day", true},
              {"date", "'2026-01-05'", SAME_VALUE, "YYYY-MM-DD", "v = '%s'::date", "'2026-01-06'", "1/1/2027",
               true},
              {"date", "'infinity'", DRIVER_TEXT, "", "0000-00-00", "'-infinity'", "1/1/2027", false},
              {"date", "'-infinity'", DRIVER_TEXT, "", "0000-00-00", "'2026-01-05'", "1/1/2027", true},
              {"date", "'0044-03-15 BC'", DRIVER_TEXT, "YYYY-MM-DD", "0044-03-15", "'0044-03-16 BC'", "1/1/2027",
               true},
              {"timestamp", "'-infinity'", DRIVER_TEXT, "", "9999-01-01 00:00:00 BC", "'infinity'", "1/1/2027",
               true},
              {"timestamp", "'0044-03-15 10:00 BC'", OWN_TEXT, "", nullptr, "'0044-03-15 10:00:01 BC'", "1/1/2027",
               true},
              {"timestamp", "'2026-01-05 10:30:00.123456'", SAME_VALUE, "YYYY-MM-DD HH:MM:SS.SSSSSS",
               "v = '%s'::timestamp", "'2026-01-05 10:30:00.123457'", "1/1/2027", true},
              {"timestamp", "'infinity'", DRIVER_TEXT, "YYYY-MM-DD HH:MM:SS", "9999-12-31 23:59:59",
               "'9999-12-31 23:59:58'", "1/1/2027", true},
              {"timestamptz", "'2026-01-05 10:30:00.5+03'", SAME_VALUE, "YYYY-MM-DD HH:MM:SS.SSSSSS",
               "v = '%s'::timestamptz", "'2026-01-05 10:30:00.500001+03'", "1/1/2027", true},
              {"timestamptz", "'-infinity'", DRIVER_TEXT, "", "9999-01-01 00:00:00 BC", "'infinity'", "1/1/2027",
               true},
              {"timestamptz", "'0044-03-15 10:00+00 BC'", DRIVER_TEXT, "", "0044-03-15 10:00:00 BC",
               "'0044-03-15 10:00:01+00 BC'", "1/1/2027", true},
              {"time", "'10:20:30.123456'", SAME_VALUE, "HH:MM:SS.SSSSSS", "v = '%s'::time", "'10:20:30.123457'",
               "1:00:00 AM", true},
              {"timetz", "'10:20:30.123456+02'", OWN_TEXT, "", nullptr, "'10:20:30.123457+02'", "11:00:00+02",
               true},
              {"char(10)", "'ab'", OWN_TEXT, "", nullptr, "'ac'", "cd", true},
          }};
}

// The condition or expression of a case with the text read put in.
std::string fill(const char* pattern, const std::string& text) {
  std::string out = pattern;
  const size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, text);
  return out;
}

std::string hexOf(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += std::string(1, digits[c >> 4]) + digits[c & 15];
  return out;
}

// A number's text as the database writes it ("NaN", "Infinity", digits).
double numberOf(const std::string& text) {
  if (text == "NaN") return NAN;
  if (text == "Infinity") return INFINITY;
  if (text == "-Infinity") return -INFINITY;
  return strtod(text.c_str(), nullptr);
}

bool sameNumber(double a, double b, bool single) {
  if (isnan(a) || isnan(b)) return isnan(a) && isnan(b);
  return single ? static_cast<float>(a) == static_cast<float>(b) : a == b;
}

// One table per column type: id, v, note; a row per stored value of that type, then a
// plain row (NULL in v).
struct TypeTable {
  TypeTable(testkit::OdbcPeer& peer, const std::string& name, const char* type) : peer(peer), name(name) {
    peer.Exec("DROP TABLE IF EXISTS " + name);
    made = peer.Exec("CREATE TABLE " + name + "(id integer PRIMARY KEY, v " + type + ", note integer)");
  }
  ~TypeTable() { peer.Exec("DROP TABLE IF EXISTS " + name); }
  testkit::OdbcPeer& peer;
  std::string name;
  std::string made;
};

// A statement over text with random fetching and a row log.
int16_t walkOf(int16_t hdbc, const std::string& text) {
  int16_t h = jxExecSQL(hdbc, text.c_str());
  if (h > 0 && jxFetchSetOptions(h, JXF_RANDOM | JXF_LOG) != 0) {
    jxEndSQL(h);
    return 0;
  }
  return h;
}

// The row's statement: every row of the table in order of id.
int16_t walk(int16_t hdbc, const std::string& table) {
  return walkOf(hdbc, "SELECT id, v, note FROM " + table + " ORDER BY id");
}

void runCases(const Database& db) {
  SCOPED_TRACE(db.name);
  Library lib;
  Connection c(db.dsn);
  ASSERT_GT(c.hdbc, 0) << jxErrMsg();
  testkit::OdbcPeer peer(db.dsn);
  ASSERT_TRUE(peer.Connected());
  // The cases grouped by type, in the order given: a table per type.
  std::vector<std::pair<std::string, std::vector<const StoredCase*>>> types;
  for (const StoredCase& k : db.cases) {
    if (types.empty() || types.back().first != k.type) types.push_back({k.type, {}});
    types.back().second.push_back(&k);
  }
  int tableNumber = 0;
  for (const auto& t : types) {
    SCOPED_TRACE(t.first);
    const std::string name = "jxstored_" + std::to_string(++tableNumber);
    TypeTable table(peer, name, t.first.c_str());
    ASSERT_EQ("", table.made);
    const std::vector<const StoredCase*>& rows = t.second;
    for (size_t r = 0; r < rows.size(); ++r)
      ASSERT_EQ("", peer.Exec("INSERT INTO " + name + " VALUES(" + std::to_string(r + 1) + ", " + rows[r]->stored +
                              ", 0)"));
    const int plain = static_cast<int>(rows.size()) + 1;
    ASSERT_EQ("", peer.Exec("INSERT INTO " + name + " VALUES(" + std::to_string(plain) + ", NULL, 0)"));
    auto where = [&](size_t r) { return " FROM " + name + " WHERE id = " + std::to_string(r + 1); };
    std::vector<std::string> exact;
    for (size_t r = 0; r < rows.size(); ++r) exact.push_back(peer.Value(std::string("SELECT ") + db.exact + where(r)));

    // The walk: every value read as the database holds it, the plain row at the end too.
    int16_t h = walk(c.hdbc, name);
    ASSERT_GT(h, 0) << jxErrMsg();
    for (size_t r = 0; r < rows.size(); ++r) {
      const StoredCase& k = *rows[r];
      SCOPED_TRACE(std::string(k.stored) + " (row " + std::to_string(r + 1) + ")");
      ASSERT_EQ(jxFetchRandom(h, static_cast<int32_t>(r + 1)), 0) << jxErrMsg();
      EXPECT_EQ(jxValLong(h, 1), static_cast<int32_t>(r + 1));
      const std::string own = peer.Value(std::string("SELECT ") + db.ownText + where(r));
      if (k.agreement == SAME_NUMBER) {
        const double got = jxValDouble(h, 2);
        EXPECT_EQ(jxErr(), 0) << jxErrMsg();
        const bool single = t.first == "real";
        EXPECT_TRUE(sameNumber(got, numberOf(own), single)) << got << " read, the database's text " << own;
        continue;
      }
      char text[1001] = "";
      EXPECT_EQ(jxValCharBuf(h, text, 2, k.mask, 0), 0) << jxErrMsg();
      const std::string read(text, static_cast<size_t>(jxDataLen(h) > 0 ? jxDataLen(h) : 0));
      switch (k.agreement) {
        case OWN_TEXT:
          EXPECT_EQ(read, own);
          break;
        case SAME_VALUE:
          EXPECT_EQ("1", peer.Value("SELECT COUNT(*)" + where(r) + " AND " + fill(k.expected, read)))
              << read << " read, the database's text " << own;
          break;
        case SAME_BYTES:
          EXPECT_EQ(hexOf(read), peer.Value(std::string("SELECT lower(") + k.expected + ")" + where(r)));
          break;
        case DRIVER_TEXT:
          EXPECT_EQ(read, k.expected) << "the database's text " << own;
          break;
        case SAME_NUMBER:
          break;
      }
    }
    ASSERT_EQ(jxFetchRandom(h, plain), 0) << jxErrMsg();
    EXPECT_EQ(jxValLong(h, 1), plain);

    // Each row written back with another column changed: written, the value as it was.
    for (size_t r = 0; r < rows.size(); ++r) {
      SCOPED_TRACE(std::string(rows[r]->stored) + " written back (row " + std::to_string(r + 1) + ")");
      ASSERT_EQ(jxFetchRandom(h, static_cast<int32_t>(r + 1)), 0) << jxErrMsg();
      ASSERT_EQ(jxPutChar(h, 3, "", "1"), 0) << jxErrMsg();
      EXPECT_EQ(jxRecUpdate(h), 0) << jxErrMsg();
      EXPECT_EQ("1", peer.Value("SELECT note" + where(r)));
      EXPECT_EQ(exact[r], peer.Value(std::string("SELECT ") + db.exact + where(r)));
    }
    EXPECT_EQ(jxEndSQL(h), 0);

    // Read again; the other program's smallest change; the program's write of the value.
    h = walk(c.hdbc, name);
    ASSERT_GT(h, 0) << jxErrMsg();
    for (size_t r = 0; r < rows.size(); ++r) {
      const StoredCase& k = *rows[r];
      SCOPED_TRACE(std::string(k.stored) + " changed to " + k.changed + " (row " + std::to_string(r + 1) + ")");
      ASSERT_EQ(jxFetchRandom(h, static_cast<int32_t>(r + 1)), 0) << jxErrMsg();
      ASSERT_EQ("", peer.Exec("UPDATE " + name + " SET v = " + k.changed + " WHERE id = " + std::to_string(r + 1)));
      const std::string theirs = peer.Value(std::string("SELECT ") + db.exact + where(r));
      if (k.written)
        ASSERT_EQ(jxPutChar(h, 2, "", k.written), 0) << jxErrMsg();
      else
        ASSERT_EQ(jxPutChar(h, 3, "", "2"), 0) << jxErrMsg();
      const int16_t status = jxRecUpdate(h);
      const std::string message = jxErrMsg() ? jxErrMsg() : "";
      if (k.seen) {
        EXPECT_EQ(status, 4510) << message;
        EXPECT_NE(message.find("modified or deleted by another user"), std::string::npos) << message;
        EXPECT_EQ(theirs, peer.Value(std::string("SELECT ") + db.exact + where(r)));
        jxRecReread(h);
      } else {
        // The driver gives both values alike: the write lands (dbapi/README.md).
        EXPECT_EQ(status, 0) << message;
      }
    }
    EXPECT_EQ(jxEndSQL(h), 0);
  }
}

TEST(StoredValues, EveryTypeOnSqlite) { runCases(Sqlite()); }

TEST(StoredValues, EveryTypeOnPostgres) {
  REQUIRE_POSTGRES();
  runCases(Postgres());
}

// PostgreSQL's numeric without a precision (the driver reports 28 digits, 6 of them
// decimals) is written with every digit it is given, through jxPutChar and jxPutDouble,
// and a whole number as it is; psql's own text of the table shows them, and so does the
// library reading them again.
TEST(StoredValues, NumericWithoutPrecisionKeepsEveryDigit) {
  REQUIRE_POSTGRES();
  Library lib;
  Connection c(POSTGRES_DSN);
  ASSERT_GT(c.hdbc, 0) << jxErrMsg();
  testkit::OdbcPeer peer(POSTGRES_DSN);
  ASSERT_TRUE(peer.Connected());
  peer.Exec("DROP TABLE IF EXISTS jxstored_np");
  ASSERT_EQ("", peer.Exec("CREATE TABLE jxstored_np(id integer PRIMARY KEY, v numeric)"));
  struct Put {
    const char* text;   // jxPutChar's text, or null for jxPutDouble
    double number;
    const char* psql;   // psql's own text afterwards
  } const puts[] = {
      {"1.23456789", 0, "1.23456789"},
      {"0.000000001", 0, "0.000000001"},
      {"12345678901234567890.123456789", 0, "12345678901234567890.123456789"},
      {nullptr, 1.23456789, "1.23456789"},
      {"5", 0, "5"},
      {nullptr, 7, "7"},
      {"-2.5", 0, "-2.5"},
  };
  const int n = static_cast<int>(sizeof puts / sizeof puts[0]);
  for (int i = 1; i <= n; ++i)
    ASSERT_EQ("", peer.Exec("INSERT INTO jxstored_np VALUES(" + std::to_string(i) + ", 0)"));
  int16_t h = walkOf(c.hdbc, "SELECT id, v FROM jxstored_np ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  for (int i = 1; i <= n; ++i) {
    const Put& p = puts[i - 1];
    SCOPED_TRACE(p.psql);
    ASSERT_EQ(jxFetchRandom(h, i), 0) << jxErrMsg();
    if (p.text)
      EXPECT_EQ(jxPutChar(h, 2, "", p.text), 0) << jxErrMsg();
    else
      EXPECT_EQ(jxPutDouble(h, 2, p.number), 0) << jxErrMsg();
    EXPECT_EQ(jxWarning(), 0);
    EXPECT_EQ(jxRecUpdate(h), 0) << jxErrMsg();
    EXPECT_EQ(p.psql, peer.Value("SELECT format('%s', v) FROM jxstored_np WHERE id = " + std::to_string(i)));
  }
  EXPECT_EQ(jxEndSQL(h), 0);
  h = jxExecSQL(c.hdbc, "SELECT id, v FROM jxstored_np ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  for (int i = 1; i <= n; ++i) {
    ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
    EXPECT_EQ(jxValLong(h, 1), i);
    const char* v = jxValChar(h, 2, "", 0);
    EXPECT_STREQ(v ? v : "<none>", puts[i - 1].psql);
  }
  EXPECT_EQ(jxEndSQL(h), 0);
  peer.Exec("DROP TABLE IF EXISTS jxstored_np");
}

// A value a typed read cannot take is refused for itself alone, by the conversion's
// message with the value, the column and the row named; read as text it is the database's
// text, and the rows around it read as ever. Floats that are no numbers read as their
// words.
TEST(StoredValues, AValueATypedReadCannotTakeIsRefusedAlone) {
  struct Read {
    const char* dsn;
    const char* type;
    std::vector<const char*> stored;
  };
  const Read reads[] = {{"DSN=OrvanelTest", "INTEGER", {"5", "'abc'", "7"}},
                        {POSTGRES_DSN, "numeric", {"5", "'NaN'", "7"}}};
  for (const Read& r : reads) {
    SCOPED_TRACE(r.dsn);
    if (strcmp(r.dsn, POSTGRES_DSN) == 0 && !PostgresServer::available()) continue;
    Library lib;
    Connection c(r.dsn);
    ASSERT_GT(c.hdbc, 0) << jxErrMsg();
    testkit::OdbcPeer peer(r.dsn);
    TypeTable table(peer, "jxstored_alone", r.type);
    ASSERT_EQ("", table.made);
    for (size_t i = 0; i < r.stored.size(); ++i)
      ASSERT_EQ("", peer.Exec("INSERT INTO jxstored_alone VALUES(" + std::to_string(i + 1) + ", " + r.stored[i] +
                              ", 0)"));
    int16_t h = walk(c.hdbc, "jxstored_alone");
    ASSERT_GT(h, 0) << jxErrMsg();
    ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
    jxValLong(h, 1);
    EXPECT_EQ(jxValLong(h, 2), 5) << jxErrMsg();
    ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
    jxValLong(h, 1);
    jxValLong(h, 2);
    const std::string message = jxErrMsg() ? jxErrMsg() : "";
    EXPECT_EQ(jxErr(), 3525) << message;
    const std::string text = std::string("'") + (r.stored[1] + 1);
    EXPECT_NE(message.find(text.substr(0, text.size() - 1)), std::string::npos) << message;
    EXPECT_NE(message.find("column 'v', row 2"), std::string::npos) << message;
    ASSERT_EQ(jxFetchRandom(h, 2), 0) << jxErrMsg();
    jxValLong(h, 1);
    const char* v = jxValChar(h, 2, "", 0);
    EXPECT_EQ(std::string(v ? v : "<none>"), std::string(r.stored[1] + 1, strlen(r.stored[1]) - 2));
    ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
    jxValLong(h, 1);
    EXPECT_EQ(jxValLong(h, 2), 7) << jxErrMsg();
    EXPECT_EQ(jxEndSQL(h), 0);
  }
  REQUIRE_POSTGRES();
  Library lib;
  Connection c(POSTGRES_DSN);
  ASSERT_GT(c.hdbc, 0) << jxErrMsg();
  int16_t h = jxExecSQL(c.hdbc, "SELECT 'NaN'::float8, 'Infinity'::float8, '-Infinity'::real");
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  for (const char* word : {"NaN", "Infinity", "-Infinity"}) {
    const char* v = jxValChar(h, static_cast<int16_t>(word[0] == 'N' ? 1 : word[0] == 'I' ? 2 : 3), "", 0);
    EXPECT_STREQ(v ? v : "<none>", word) << jxErrMsg();
  }
  EXPECT_EQ(jxEndSQL(h), 0);
}

// A table another connection made again with a wider column under a statement that read
// it and runs again (its columns described before): the value is read whole, and a put
// measured against the old width is never written cut with success: the write lands
// whole, or the check finds the column wider than read and refuses it (4510), the table
// keeping its value.
TEST(StoredValues, ATableMadeAgainWiderIsReadWholeAndNeverWrittenCut) {
  Library lib;
  Connection c("DSN=OrvanelTest");
  ASSERT_GT(c.hdbc, 0) << jxErrMsg();
  testkit::OdbcPeer peer("DSN=OrvanelTest");
  ASSERT_TRUE(peer.Connected());
  auto make = [&](const char* type, const char* value) {
    peer.Exec("DROP TABLE IF EXISTS jxstored_wider");
    const std::string made = peer.Exec(std::string("CREATE TABLE jxstored_wider(id INTEGER PRIMARY KEY, v ") + type + ")");
    return made + peer.Exec(std::string("INSERT INTO jxstored_wider VALUES(1, '") + value + "')");
  };
  ASSERT_EQ("", make("VARCHAR(3)", "Osl"));
  int16_t h = jxExecSQL(c.hdbc, "SELECT id, v FROM jxstored_wider");
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  ASSERT_EQ("", make("VARCHAR(20)", "Oslo"));
  ASSERT_EQ(jxSQLExecute(h), 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  EXPECT_EQ(jxValLong(h, 1), 1);
  const char* v = jxValChar(h, 2, "", 0);
  EXPECT_STREQ(v ? v : "<none>", "Oslo");
  EXPECT_EQ(jxWarning(), 0);
  jxPutChar(h, 2, "", "Bergen");
  const int16_t status = jxRecUpdate(h);
  const std::string held = peer.Value("SELECT v FROM jxstored_wider");
  EXPECT_TRUE((status == 4510 && held == "Oslo") || (status == 0 && held == "Bergen"))
      << status << " " << (jxErrMsg() ? jxErrMsg() : "") << ": " << held;
  EXPECT_EQ(jxEndSQL(h), 0);
  peer.Exec("DROP TABLE IF EXISTS jxstored_wider");
}

}  // namespace
