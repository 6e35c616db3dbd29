// Table references split and written back, as tables of cases over connections of the
// scripted driver (qualifiers with ".", with "@" and with a separator of their own, with
// and without owners) and of the SQLite DSN; the caller's buffers next to their sizes.
#include "dbsql/cmgtablename.h"
#include "dbsql/sqlmessages.h"
#include "dbutil/jxmemory.h"
#include "fake_driver.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

namespace {

// SQL_MAX_QUALIFIER_NAME_LEN (34) and SQL_QUALIFIER_NAME_SEPARATOR (41) of a script.
std::string qualifiers(const char* separator) {
  // Each script line ends in a newline, so a caller can append further lines, as the test without
  // owners does with "info 32 short 0".
  return std::string("info 34 short 64\ninfo 41 text ") + separator + "\n";
}

// Holds copies of all that one parse wrote, so the cases can compare them after the buffers are
// gone. The status starts at 1, the value of a refusal, so that it cannot pass for success by
// default.
struct Parsed {
  JxStatus status = 1;
  std::string qualifier, owner, table, alias, rest;
  uint16_t quoting = 0;
};

// Runs one parse with roomy buffers. The parser moves its text pointer past what it read, and what
// stands there afterwards becomes rest. A refused reference can go through here too, because the
// parser then leaves its buffers as empty strings.
Parsed parse(cmg_capabilities* con, const char* text, bool withAlias = true) {
  char q[64], o[64], t[64], a[64];
  Parsed p;
  const char* at = text;
  p.status = cmgTableNameParse(con, &at, q, sizeof q, o, sizeof o, t, sizeof t, &p.quoting, withAlias ? a : nullptr,
                               sizeof a);
  p.qualifier = q;
  p.owner = o;
  p.table = t;
  // With a null alias buffer nothing writes to a, so it must not be read here.
  p.alias = withAlias ? a : "";
  p.rest = at;
  return p;
}

// One reference and what the parser must make of it. The quoting field combines the CMG_QUOTED_
// bits of those parts that stood in double quotes; the parts themselves are expected without their
// quotes.
struct Case {
  const char* text;
  const char* qualifier;
  const char* owner;
  const char* table;
  const char* alias;
  uint16_t quoting;
  const char* rest;  // what is left behind the reference
};

// Runs a table of cases over one connection. The ASSERT leaves only this function: after an
// unexpected refusal the rest of the table is skipped, but the calling test goes on.
void runCases(cmg_capabilities* con, const Case* cases, size_t n, ThreadErrors& errors) {
  for (size_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.text);
    Parsed p = parse(con, c.text);
    ASSERT_EQ(p.status, 0) << errors.lastText();
    EXPECT_EQ(p.qualifier, c.qualifier);
    EXPECT_EQ(p.owner, c.owner);
    EXPECT_EQ(p.table, c.table);
    EXPECT_EQ(p.alias, c.alias);
    EXPECT_EQ(p.quoting, c.quoting);
    // The comma that ends a reference is consumed, the blank after it is not: "t1 a, t2 b" leaves
    // " t2 b". A list can therefore be read by calling again with the moved pointer.
    EXPECT_EQ(p.rest, c.rest);
  }
}

// Parts are assigned from the right: "t" is a table, "o.t" has an owner, and only a third part is
// a qualifier. An empty middle part still counts, so in "q..t" q is the qualifier and not the
// owner. A qualifier after "@" is accepted here as well.
TEST(CmgTableName, ParseDottedReferences) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  FakeDriver fake("tablenamedot", qualifiers("."));
  Logon l(fake.connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  const Case kCases[] = {
      {"q.o.t a", "q", "o", "t", "a", 0, ""},
      {"o.t", "", "o", "t", "", 0, ""},
      {"t", "", "", "t", "", 0, ""},
      {"  T1  ", "", "", "T1", "", 0, ""},
      {"\"my.table\"", "", "", "my.table", "", CMG_QUOTED_TABLE, ""},
      {"\"a \"\"b\"\"\" x", "", "", "a \"b\"", "x", CMG_QUOTED_TABLE, ""},
      {"\"Q\".\"O\".t", "Q", "O", "t", "", CMG_QUOTED_QUALIFIER | CMG_QUOTED_OWNER, ""},
      {"q..t", "q", "", "t", "", 0, ""},
      {"t@link", "link", "", "t", "", 0, ""},
      {"o.t@\"link\" a", "link", "o", "t", "a", CMG_QUOTED_QUALIFIER, ""},
      {"t1 a, t2 b", "", "", "t1", "a", 0, " t2 b"},
      {"t1,t2", "", "", "t1", "", 0, "t2"},
      {"t AS a", "", "", "t", "a", 0, ""},      // AS is reserved: never the alias
      {"t WHERE", "", "", "t", "", 0, ""},      // nor WHERE
      {"t \"select\"", "", "", "t", "select", 0, ""},  // a quoted word is a name
  };
  runCases(l.con, kCases, sizeof kCases / sizeof kCases[0], errors);
  // Without an alias buffer the alias is read over, not stored.
  Parsed p = parse(l.con, "o.t a", false);
  // The alias is not compared, since parse itself fills in an empty one when no buffer is passed.
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.table, "t");
}

TEST(CmgTableName, ParseOtherSeparatorsAndNoOwners) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  {
    // A qualifier of its own syntax: a path with "\\".
    FakeDriver fake("tablenamepath", qualifiers("\\"));
    Logon l(fake.connect());
    ASSERT_TRUE(l.con) << errors.lastText();
    // Makes sure the logon took the separator from the script; with another separator the cases
    // below would test different rules.
    ASSERT_STREQ(l.con->qualifierSeparator, "\\");
    // The last backslash ends the qualifier, so "c:\data\sub\orders x" gives "c:\data\sub" and
    // "orders". A "." after it still divides owner from table, as "data\o.t" shows.
    const Case kCases[] = {
        {"data\\orders", "data", "", "orders", "", 0, ""},
        {"c:\\data\\sub\\orders x", "c:\\data\\sub", "", "orders", "x", 0, ""},
        {"\\data\\orders", "\\data", "", "orders", "", 0, ""},
        {"data\\o.t", "data", "o", "t", "", 0, ""},
        {"\"my dir\"\\orders", "my dir", "", "orders", "", CMG_QUOTED_QUALIFIER, ""},
        {"data\\orders, next", "data", "", "orders", "", 0, " next"},
    };
    runCases(l.con, kCases, sizeof kCases / sizeof kCases[0], errors);
  }
  {
    // No owners (SQL_MAX_OWNER_NAME_LEN 0): the part before the table is the qualifier,
    // and with a separator of its own a "." stays inside the table name.
    FakeDriver fake("tablenamenoowner", qualifiers("\\") + "info 32 short 0\n");
    Logon l(fake.connect());
    ASSERT_TRUE(l.con) << errors.lastText();
    ASSERT_TRUE(l.con->flagsA & CMG_A_NO_OWNERS);
    const Case kCases[] = {
        {"data\\orders.dbf", "data", "", "orders.dbf", "", 0, ""},
        {"orders.dbf a", "", "", "orders.dbf", "a", 0, ""},
    };
    runCases(l.con, kCases, sizeof kCases / sizeof kCases[0], errors);
    // With the separator gone the parser falls back to ".": "q.t" is now split, where "orders.dbf"
    // stayed whole above. The pointer is cleared together with the free so that the connection
    // does not keep a dangling one.
    ramFree(l.con->qualifierSeparator);
    l.con->qualifierSeparator = nullptr;
    const Case kDotted[] = {
        {"q.t", "q", "", "t", "", 0, ""},
        {"\"Q\".t", "Q", "", "t", "", CMG_QUOTED_QUALIFIER, ""},
    };
    runCases(l.con, kDotted, sizeof kDotted / sizeof kDotted[0], errors);
    // Without owners there is no place for a middle part, so three parts are refused.
    EXPECT_EQ(parse(l.con, "q.o.t").status, 1);
  }
  {
    // "@" as the separator with the qualifier after the name: a dotted qualifier.
    FakeDriver fake("tablenameat", qualifiers("@"));
    Logon l(fake.connect());
    ASSERT_TRUE(l.con) << errors.lastText();
    // Set by hand after the logon. With this position and "@" as separator, the dots behind "@"
    // belong to the qualifier, while the dot before it still divides owner and table.
    l.con->qualifierSyntax = CMG_QUALIFIER_AFTER;
    const Case kCases[] = {
        {"o.t@link.example.com a", "link.example.com", "o", "t", "a", 0, ""},
        {"t@db", "db", "", "t", "", 0, ""},
    };
    runCases(l.con, kCases, sizeof kCases / sizeof kCases[0], errors);
  }
}

TEST(CmgTableName, ParseRefusesBadReferences) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  FakeDriver fake("tablenamebad", qualifiers("."));
  Logon l(fake.connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  // The message depends on the part at fault: the same 31 characters are a table name when they
  // stand alone, but an owner when ".t" follows, which gives the general name message.
  const struct {
    const char* text;
    unsigned short message;
  } kCases[] = {
      {"", SQLMSG_BAD_REFERENCE},
      {"   ", SQLMSG_BAD_REFERENCE},
      {".", SQLMSG_BAD_REFERENCE},
      {"..", SQLMSG_BAD_REFERENCE},
      {"o.", SQLMSG_BAD_REFERENCE},
      {",t", SQLMSG_BAD_REFERENCE},
      {"\"open", SQLMSG_BAD_REFERENCE},
      {"o.\"open t", SQLMSG_BAD_REFERENCE},
      {"a.b.c.d", SQLMSG_BAD_REFERENCE},
      {"q.o.t@x", SQLMSG_BAD_REFERENCE},
      {"t@x.y", SQLMSG_BAD_REFERENCE},  // "." after "@" only where qualifiers are dotted
      {"t a b", SQLMSG_BAD_REFERENCE},
      {"t = 1", SQLMSG_BAD_REFERENCE},
      {"abcdefghijabcdefghijabcdefghijK", SQLMSG_TABLE_NAME_TOO_LONG},  // 31 > 30
      {"abcdefghijabcdefghijabcdefghijK.t", SQLMSG_NAME_TOO_LONG},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    // The buffers and the quoting start with other values, so the empty results below must come
    // from the parser.
    char q[64] = "x", o[64] = "x", t[64] = "x", a[64] = "x";
    uint16_t quoting = 7;
    const char* at = c.text;
    errors.clear();
    EXPECT_EQ(cmgTableNameParse(l.con, &at, q, sizeof q, o, sizeof o, t, sizeof t, &quoting, a, sizeof a), 1);
    EXPECT_EQ(errors.last(), c.message) << errors.lastText();
    // A refusal leaves the text pointer at the start, even where the fault lies far into the text,
    // as in "a.b.c.d".
    EXPECT_EQ(at, c.text);
    EXPECT_STREQ(q, "");
    EXPECT_STREQ(o, "");
    EXPECT_STREQ(t, "");
    EXPECT_STREQ(a, "");
    EXPECT_EQ(quoting, 0);
  }
}

TEST(CmgTableName, ParseKeepsWithinTheCallersBuffers) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  FakeDriver fake("tablenamebuffers", qualifiers("."));
  Logon l(fake.connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  // Each part in turn longer than its buffer (5 bytes: 4 characters); guard bytes behind.
  const struct {
    const char* text;
    const char* part;
  } kCases[] = {
      {"QUALI.o.t a", "qualifier"},
      {"q.OWNER.t a", "owner"},
      {"q.o.TABLE a", "table"},
      {"q.o.t ALIAS", "alias"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    // Each row has 8 bytes but the parser is told of 5, so bytes 5 to 7 must keep their '#'.
    char buffers[4][8];
    memset(buffers, '#', sizeof buffers);
    uint16_t quoting = 0;
    const char* at = c.text;
    errors.clear();
    EXPECT_EQ(cmgTableNameParse(l.con, &at, buffers[0], 5, buffers[1], 5, buffers[2], 5, &quoting, buffers[3], 5),
              1);
    EXPECT_EQ(errors.last(), SQLMSG_BUFFER_TOO_SMALL);
    EXPECT_NE(errors.lastText().find(c.part), std::string::npos) << errors.lastText();
    for (auto& b : buffers) {
      // All four buffers are emptied, also those whose part would have fitted, such as q, o and t
      // in "q.o.t ALIAS".
      EXPECT_EQ(b[0], 0);
      for (int i = 5; i < 8; ++i) EXPECT_EQ(b[i], '#');
    }
    EXPECT_EQ(at, c.text);
  }
  // Exactly fitting parts are taken.
  char q[5], o[5], t[5], a[5];
  uint16_t quoting = 0;
  const char* at = "QQQQ.OOOO.TTTT AAAA";
  ASSERT_EQ(cmgTableNameParse(l.con, &at, q, 5, o, 5, t, 5, &quoting, a, 5), 0) << errors.lastText();
  EXPECT_STREQ(t, "TTTT");
  EXPECT_STREQ(a, "AAAA");
}

// One logon serves all driver kinds, because the kind and the owner flag are overwritten in the
// connection before each construction.
TEST(CmgTableName, ConstructByDriverKind) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  FakeDriver fake("tablenameconstruct", qualifiers("."));
  Logon l(fake.connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  // CMG_DB_ORA writes the qualifier behind "@", CMG_DB_EE leaves it out, and CMG_DB_XDB drops the
  // owner PUBLIC in either case of letters. CMG_DB_OTHER keeps PUBLIC, and a connection without
  // owners drops any owner given.
  const struct {
    uint16_t kind;
    bool noOwners;
    const char *qualifier, *owner, *table;
    uint16_t quoting;
    const char* expected;
  } kCases[] = {
      {CMG_DB_OTHER, false, "q", "o", "t", 0, "q.o.t"},
      {CMG_DB_OTHER, false, "q", "", "t", 0, "q.t"},
      {CMG_DB_OTHER, false, "", "o", "t", 0, "o.t"},
      {CMG_DB_OTHER, false, "", "", "t", 0, "t"},
      {CMG_DB_OTHER, false, nullptr, nullptr, "t", 0, "t"},
      {CMG_DB_OTHER, false, "my q", "o", "a \"b\"", CMG_QUOTED_TABLE | CMG_QUOTED_QUALIFIER,
       "\"my q\".o.\"a \"\"b\"\"\""},
      {CMG_DB_OTHER, false, "q", "o", "t", CMG_QUOTED_OWNER, "q.\"o\".t"},
      {CMG_DB_OTHER, true, "q", "o", "t", 0, "q.t"},
      {CMG_DB_ORA, false, "q", "", "t", 0, "t@q"},
      {CMG_DB_ORA, false, "q", "o", "t", CMG_QUOTED_QUALIFIER, "o.t@\"q\""},
      {CMG_DB_EE, false, "q", "o", "t", 0, "o.t"},
      {CMG_DB_XDB, false, "q", "PUBLIC", "t", 0, "q.t"},
      {CMG_DB_XDB, false, "", "public", "t", 0, "t"},
      {CMG_DB_XDB, false, "", "sales", "t", 0, "sales.t"},
      {CMG_DB_OTHER, false, "", "PUBLIC", "t", 0, "PUBLIC.t"},
  };
  const uint32_t flags = l.con->flagsA;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    l.con->databaseKind = c.kind;
    // Computed from the saved flags, so a case without owners does not affect the one after it.
    l.con->flagsA = c.noOwners ? flags | CMG_A_NO_OWNERS : flags & ~CMG_A_NO_OWNERS;
    char out[64];
    ASSERT_EQ(cmgTableNameConstruct(l.con, c.qualifier, c.owner, c.table, c.quoting, out, sizeof out), 0)
        << errors.lastText();
    EXPECT_STREQ(out, c.expected);
  }
  // The round trip below needs the logon's own flags and the plain kind again, or "q.o.t" would
  // not come back unchanged.
  l.con->flagsA = flags;
  l.con->databaseKind = CMG_DB_OTHER;
  // What a parse reads, a construction writes back.
  for (const char* text : {"q.o.t", "\"my q\".o.\"a \"\"b\"\"\"", "o.t"}) {
    SCOPED_TRACE(text);
    Parsed p = parse(l.con, text);
    ASSERT_EQ(p.status, 0);
    char out[64];
    // The quoting bits of the parse must be handed on, since the parts no longer hold their
    // quotes. Only texts in this connection's own form survive the trip: "t@link" would come back
    // as "link.t".
    ASSERT_EQ(cmgTableNameConstruct(l.con, p.qualifier.c_str(), p.owner.c_str(), p.table.c_str(), p.quoting, out,
                                    sizeof out),
              0);
    EXPECT_STREQ(out, text);
  }
  // Too small a buffer: refused, nothing past it, the buffer emptied.
  char small[8];
  memset(small, '#', sizeof small);
  // "q.o.table" needs ten bytes with its terminator and the call allows five; small[5] is the
  // first byte it must not touch.
  EXPECT_EQ(cmgTableNameConstruct(l.con, "q", "o", "table", 0, small, 5), 1);
  EXPECT_EQ(errors.last(), SQLMSG_BUFFER_TOO_SMALL);
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(small[5], '#');
}

// The same two calls over a real driver, with no script behind them. Empty qualifier and owner
// must add no separator to the name.
TEST(CmgTableName, OnSqlite) {
  ThreadErrors errors;
  Logon l("DSN=OrvanelTest");
  ASSERT_TRUE(l.con) << errors.lastText();
  Parsed p = parse(l.con, "numbered n");
  ASSERT_EQ(p.status, 0) << errors.lastText();
  EXPECT_EQ(p.table, "numbered");
  EXPECT_EQ(p.alias, "n");
  char out[64];
  ASSERT_EQ(cmgTableNameConstruct(l.con, "", "", "numbered", 0, out, sizeof out), 0);
  EXPECT_STREQ(out, "numbered");
}

}  // namespace
