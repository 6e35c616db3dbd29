// The statements the edit calls send, as the scripted driver logs them: texts in
// parameter order with markers and with literals (a driver without SQLSetParam), the
// row read again by its key before an UPDATE or a DELETE (and a row changed or gone
// refused), the kept INSERT prepared once for two rows, a new row found again by its
// values, DELETE by key, the one-row check of keys chosen by type, and the row counts
// that make a write fail. Skipped where the scripted driver is not built.
#include "dbsql/sqledit.h"
#include "dbsql/sqlfetch.h"
#include "fake_driver.h"
#include "sql_query_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

const char* const kRows =
    "result SELECT A, B FROM T\n"
    "columns A:text B:int\n"
    "row x | 1\n"
    "row y | 2\n";

const char* const kRowIdentifier =
    "result SPECIALCOLUMNS\n"
    "columns SCOPE:short COLUMN_NAME:text DATA_TYPE:short\n"
    "row 2 | B | 4\n";

const char* const kOneRowEach = "rowcount UPDATE 1\nrowcount INSERT 1\nrowcount DELETE 1\n";

// A row read again by its key B, as the check before a write reads it.
const char* const kRowByKey =
    "result SELECT A,B FROM T WHERE\n"
    "columns A:text B:int\n"
    "keyed B\n"
    "row x | 1\n"
    "row y | 2\n"
    "row \\N | 3\n";

// The texts after "SQLPrepare stmtN " of the statements that begin with word.
std::vector<std::string> prepared(const FakeDriver& fake, const std::string& word) {
  std::vector<std::string> out;
  for (const std::string& line : fake.logLines("SQLPrepare ")) {
    size_t at = line.find(' ', line.find("stmt"));
    if (at != std::string::npos && line.compare(at + 1, word.size(), word) == 0)
      out.push_back(line.substr(at + 1));
  }
  return out;
}

// The values of each execution, as "SQLParams stmtN" logs them.
std::vector<std::string> params(const FakeDriver& fake) {
  std::vector<std::string> out;
  for (const std::string& line : fake.logLines("SQLParams "))
    out.push_back(line.substr(line.find(' ', line.find("stmt")) + 1));
  return out;
}

struct Scripted {
  Scripted(const char* name, const std::string& script, bool literals = false, bool readAll = true)
      : fake(name, script), logon(fake.connect()) {
    if (!logon.con) return;
    if (literals) logon.con->flagsA &= ~CMG_A_SET_PARAM;
    q = executedQuery(logon.con, "SELECT A, B FROM T", 3);
    if (q) fetched = (!readAll || sqlReadToRowNum(q, 2147483647u) == 0) && sqlXFetch(q, 1) == 0;
  }
  ~Scripted() {
    if (q) sqlClose(q);
  }
  ThreadErrors errors;
  FakeDriver fake;
  Logon logon;
  sql_qry* q = nullptr;
  bool fetched = false;
};

// The first row's A edited and written: refused with number, the edit kept.
void ExpectUpdateRefused(Scripted& s, unsigned short number) {
  ASSERT_EQ(sqlUpdateColumn(s.q, 0, "z", 1), 0);
  uint32_t count = 0;
  EXPECT_EQ(sqlUpdateRecord(s.q, &count), 1);
  EXPECT_EQ(s.errors.last(), number);
  EXPECT_TRUE(s.q->flags & SQLQ_ROW_CHANGED);
}

TEST(EditGolden, UpdateWithMarkersAndLiterals) {
  REQUIRE_FAKE_DRIVER();
  for (bool literals : {false, true}) {
    SCOPED_TRACE(literals ? "literals" : "markers");
    Scripted s("edit_update", std::string(kRows) + kRowIdentifier + kOneRowEach + kRowByKey, literals);
    ASSERT_TRUE(s.fetched) << s.errors.lastText();
    ASSERT_EQ(sqlUpdateColumn(s.q, 0, nullptr, -1), 0);
    uint32_t count = 0;
    ASSERT_EQ(sqlUpdateRecord(s.q, &count), 0) << s.errors.lastText();
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(s.fake.count("SQLSpecialColumns"), 1u);
    EXPECT_NE(s.fake.log().find("SQLSpecialColumns stmt"), std::string::npos);
    EXPECT_NE(s.fake.logLines("SQLSpecialColumns")[0].find(" 1 - T"), std::string::npos);
    // The row read again by its key and compared first, then written by its key.
    EXPECT_EQ(prepared(s.fake, "SELECT A,B"),
              std::vector<std::string>{literals ? "SELECT A,B FROM T WHERE B = 1" : "SELECT A,B FROM T WHERE B = ?"});
    const std::vector<std::string> texts = prepared(s.fake, "UPDATE");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], literals ? "UPDATE T SET A = NULL WHERE B = 1" : "UPDATE T SET A = NULL WHERE B = ?");
    if (!literals) {
      EXPECT_EQ(params(s.fake), (std::vector<std::string>{"1", "1"}));
    }
    // A changed value and the key in parameter order.
    ASSERT_EQ(sqlXFetch(s.q, 2), 0);
    ASSERT_EQ(sqlUpdateColumn(s.q, 0, "it's", 4), 0);
    ASSERT_EQ(sqlUpdateRecord(s.q, &count), 0) << s.errors.lastText();
    EXPECT_EQ(prepared(s.fake, "UPDATE").back(),
              literals ? "UPDATE T SET A = 'it''s' WHERE B = 2" : "UPDATE T SET A = ? WHERE B = ?");
    if (!literals) {
      EXPECT_EQ(params(s.fake).back(), "'it's' 2");
    }
  }
}

TEST(EditGolden, TheKeptInsertIsPreparedOnce) {
  REQUIRE_FAKE_DRIVER();
  for (bool literals : {false, true}) {
    SCOPED_TRACE(literals ? "literals" : "markers");
    Scripted s("edit_insert", std::string(kRows) + kRowIdentifier + kOneRowEach, literals);
    ASSERT_TRUE(s.fetched) << s.errors.lastText();
    for (int32_t b = 3; b <= 4; ++b) {
      ASSERT_EQ(sqlOpenSlot(s.q, s.q->rowsInLog + 1), 0) << s.errors.lastText();
      ASSERT_EQ(sqlUpdateColumn(s.q, 1, &b, 4), 0);
      uint32_t count = 0;
      ASSERT_EQ(sqlUpdateRecord(s.q, &count), 0) << s.errors.lastText();
      EXPECT_EQ(count, 1u);
    }
    const std::vector<std::string> texts = prepared(s.fake, "INSERT");
    // A database whose numbers the layer cannot ask for: each new row is found again by
    // the values written, and its column written NULL read from it.
    const std::string find = literals ? "SELECT A FROM T WHERE B = " : "SELECT A FROM T WHERE B = ?";
    if (literals) {
      EXPECT_EQ(texts, (std::vector<std::string>{"INSERT INTO T(A,B)VALUES(NULL,3)",
                                                 "INSERT INTO T(A,B)VALUES(NULL,4)"}));
      EXPECT_EQ(prepared(s.fake, "SELECT A FROM"), (std::vector<std::string>{find + "3", find + "4"}));
    } else {
      EXPECT_EQ(texts, std::vector<std::string>{"INSERT INTO T(A,B)VALUES(?,?)"});
      EXPECT_EQ(prepared(s.fake, "SELECT A FROM"), (std::vector<std::string>{find, find}));
      EXPECT_EQ(params(s.fake), (std::vector<std::string>{"NULL 3", "3", "NULL 4", "4"}));
    }
    EXPECT_EQ(s.q->rowsInLog, 4u);
  }
}

// A database whose numbers the layer cannot ask for: a new row's column written NULL
// (numbered or given a default by the database) is read from the row found again by the
// values written that a condition compares exactly. Two rows holding those values leave
// it NULL rather than show another row's number.
TEST(EditGolden, ANewRowIsFoundAgainByTheValuesWritten) {
  REQUIRE_FAKE_DRIVER();
  for (const char* found : {"row 7\n", "row 7\nrow 8\n"}) {
    SCOPED_TRACE(found);
    Scripted s("edit_found", std::string(kRows) + kRowIdentifier + kOneRowEach +
                                 "result SELECT B FROM T WHERE\ncolumns B:int\n" + found);
    ASSERT_TRUE(s.fetched) << s.errors.lastText();
    ASSERT_EQ(sqlOpenSlot(s.q, 3), 0) << s.errors.lastText();
    ASSERT_EQ(sqlUpdateColumn(s.q, 0, "new", 3), 0);
    uint32_t count = 0;
    ASSERT_EQ(sqlUpdateRecord(s.q, &count), 0) << s.errors.lastText();
    EXPECT_EQ(prepared(s.fake, "SELECT B"), std::vector<std::string>{"SELECT B FROM T WHERE A = ?"});
    EXPECT_EQ(params(s.fake).back(), "'new'");
    ASSERT_EQ(sqlXFetch(s.q, 3), 0) << s.errors.lastText();
    const sql_qry_fld* b = s.q->columns[1];
    if (found[6]) {
      EXPECT_EQ(b->valueLength, SQL_NULL_DATA);
    } else {
      ASSERT_EQ(b->valueLength, 4);
      int32_t number = 0;
      memcpy(&number, b->value, 4);
      EXPECT_EQ(number, 7);
    }
  }
}

TEST(EditGolden, DeleteByKey) {
  REQUIRE_FAKE_DRIVER();
  Scripted s("edit_delete", std::string(kRows) + kRowIdentifier + kOneRowEach + kRowByKey);
  ASSERT_TRUE(s.fetched) << s.errors.lastText();
  ASSERT_EQ(sqlXFetch(s.q, 2), 0);
  uint32_t count = 0;
  ASSERT_EQ(sqlDeleteRecord(s.q, &count), 0) << s.errors.lastText();
  // Read again by the key and compared, then deleted by the key.
  EXPECT_EQ(prepared(s.fake, "SELECT A,B"), std::vector<std::string>{"SELECT A,B FROM T WHERE B = ?"});
  EXPECT_EQ(prepared(s.fake, "DELETE"), std::vector<std::string>{"DELETE FROM T WHERE B = ?"});
  EXPECT_EQ(params(s.fake), (std::vector<std::string>{"2", "2"}));
  EXPECT_EQ(s.q->rowsInLog, 1u);
}

// A row the database no longer holds as it was read (another value, or gone) is
// neither written nor deleted: 4510, nothing sent, the edit kept.
TEST(EditGolden, ARowChangedSinceItWasReadIsNotWritten) {
  REQUIRE_FAKE_DRIVER();
  for (const char* now : {"row w | 1\n", ""}) {
    SCOPED_TRACE(*now ? "changed" : "gone");
    Scripted s("edit_changed", std::string(kRows) + kRowIdentifier + kOneRowEach +
                                   "result SELECT A,B FROM T WHERE\ncolumns A:text B:int\nkeyed B\n" + now);
    ASSERT_TRUE(s.fetched) << s.errors.lastText();
    ExpectUpdateRefused(s, 4510);
    uint32_t count = 0;
    EXPECT_EQ(sqlDeleteRecord(s.q, &count), 1);
    EXPECT_EQ(s.errors.last(), 4510);
    EXPECT_TRUE(prepared(s.fake, "UPDATE").empty());
    EXPECT_TRUE(prepared(s.fake, "DELETE").empty());
  }
}

TEST(EditGolden, KeysChosenByTypeAreCheckedForOneRow) {
  REQUIRE_FAKE_DRIVER();
  for (const char* matches : {"1", "2"}) {
    SCOPED_TRACE(matches);
    // The check reads the rows the keys find: one, or two that the write would both hit.
    Scripted s("edit_fallback", std::string(kRows) + kOneRowEach +
                                    "result SELECT A,B FROM T WHERE\ncolumns A:text B:int\nkeyed B\nrow x | 1\n" +
                                    (matches[0] == '2' ? "row x | 1\n" : ""));
    ASSERT_TRUE(s.fetched) << s.errors.lastText();
    ASSERT_EQ(sqlUpdateColumn(s.q, 0, "z", 1), 0);
    uint32_t count = 0;
    const JxStatus st = sqlUpdateRecord(s.q, &count);
    EXPECT_EQ(prepared(s.fake, "SELECT A,B"), std::vector<std::string>{"SELECT A,B FROM T WHERE A = ? AND B = ?"});
    if (matches[0] == '1') {
      EXPECT_EQ(st, 0) << s.errors.lastText();
      EXPECT_EQ(prepared(s.fake, "UPDATE"),
                std::vector<std::string>{"UPDATE T SET A = ? WHERE A = ? AND B = ?"});
      EXPECT_EQ(params(s.fake), (std::vector<std::string>{"'x' 1", "'z' 'x' 1"}));
    } else {
      EXPECT_EQ(st, 1);
      EXPECT_EQ(s.errors.last(), 4506);
      EXPECT_TRUE(prepared(s.fake, "UPDATE").empty());
    }
  }
}

TEST(EditGolden, RowCountsThatFailTheWrite) {
  REQUIRE_FAKE_DRIVER();
  Scripted s("edit_counts",
             std::string(kRows) + kRowIdentifier + "rowcount UPDATE 0\nrowcount INSERT 0\n" + kRowByKey);
  ASSERT_TRUE(s.fetched) << s.errors.lastText();
  ExpectUpdateRefused(s, 4510);
  uint32_t count = 0;
  ASSERT_EQ(sqlOpenSlot(s.q, 3), 0);  // the changed row is dropped first (neither mode)
  EXPECT_EQ(sqlUpdateRecord(s.q, &count), 1);
  EXPECT_EQ(s.errors.last(), 4511);
  // The kept statement stays kept for the retry.
  EXPECT_TRUE(s.q->insertHstmt);
  EXPECT_TRUE(s.q->flags & SQLQ_INSERT_SLOT);
}

// The private row options: the row written through the query's own cursor while it
// stands on the last row read; no SQL text is prepared but the checks' reads of the row.
TEST(EditGolden, PrivateRowOptionsWithTheirRecords) {
  REQUIRE_FAKE_DRIVER();
  Scripted s("edit_private", std::string(kRows) + "info 1025 int 0xE0000000\n" + kRowByKey, false, false);
  ASSERT_TRUE(s.fetched) << s.errors.lastText();
  ASSERT_TRUE((s.logon.con->flagsB & (CMG_B_DRIVER_BIT7 | CMG_B_DRIVER_BIT6 | CMG_B_DRIVER_BIT5)) ==
              (CMG_B_DRIVER_BIT7 | CMG_B_DRIVER_BIT6 | CMG_B_DRIVER_BIT5));
  ASSERT_EQ(sqlUpdateColumn(s.q, 0, "p", 1), 0);
  uint32_t count = 0;
  ASSERT_EQ(sqlUpdateRecord(s.q, &count), 0) << s.errors.lastText();
  EXPECT_EQ(count, 1u);
  const int32_t b = 3;
  ASSERT_EQ(sqlOpenSlot(s.q, 2), 0) << s.errors.lastText();
  ASSERT_EQ(sqlUpdateColumn(s.q, 1, &b, 4), 0);
  ASSERT_EQ(sqlUpdateRecord(s.q, &count), 0) << s.errors.lastText();
  ASSERT_EQ(s.q->currentRow, 2u);
  ASSERT_EQ(sqlDeleteRecord(s.q, &count), 0) << s.errors.lastText();
  std::vector<std::string> options;
  for (const std::string& line : s.fake.logLines("SQLSetStmtOption ")) {
    const std::string rest = line.substr(line.find(' ', line.find("stmt")) + 1);
    if (rest.compare(0, 2, "10") == 0 && rest.compare(0, 4, "1047") != 0) options.push_back(rest);
  }
  EXPECT_EQ(options,
            (std::vector<std::string>{"1042 {1044,1}", "1043 {1,1,'p',1}", "1044 {1044,1}", "1042 {1040,1}",
                                      "1043 {1,NULL,1}", "1043 {4,4,3,2}", "1040 2", "1041 2"}));
  EXPECT_TRUE(prepared(s.fake, "UPDATE").empty());
  EXPECT_TRUE(prepared(s.fake, "INSERT").empty());
  EXPECT_TRUE(prepared(s.fake, "DELETE").empty());
  // The log follows: row 1 rewritten, row 2 inserted and deleted again.
  EXPECT_EQ(s.q->rowsInLog, 1u);
  ASSERT_EQ(sqlXFetch(s.q, 1), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.q->columns[0]->value), 1), "p");
}

}  // namespace
