// New rows in a query with a control-break level on the SQLite DSN: written at once,
// kept in a transaction or held back, the row joins the group of the row it is put in
// front of (the first group at row 1, or a group it starts in an empty result; the last
// group behind the last row) whichever group was current before, so that each group
// keeps its rows and its sum, and the query's total takes the row in once. Taken back
// (a rollback, an undo), the row leaves that group again. Updates and deletes rolled
// back give each group its rows, weight and sums back, also while another connection
// holds the DSN's shared file (the process writes a copy of its own).
#include "dbsql/cmgenv.h"
#include "dbsql/cmgpending.h"
#include "dbsql/cmgtran.h"
#include "dbsql/sqlagg.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqllogindex.h"
#include "dbsql/sqlquery.h"
#include "sql_query_support.h"
#include "shared_file_held.h"
#include "sql_test_support.h"
#include "sqlagg_test_support.h"

#include <gtest/gtest.h>

#include <ctype.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A copy of the fixture of the process's own: the writes of a transaction (kept until its
// rollback) and of a second connection never wait for another program's, nor it for them.
const char* const kSqlite = testkit::OwnFixtureDsn();

// How the new row reaches the log: written at once, kept for the commit of a
// transaction in mode 1, or held back under deferred auto update.
enum Way { WRITTEN, KEPT, HELD };

struct Case {
  const char* name;
  Way way;
  std::vector<std::string> rows;  // the table's rows before, as "id, grp, amount"
  uint32_t currentBefore;         // the row standing before the insertion
  uint32_t at;                    // the new row's place
  const char* view;               // per row after: "id:group sum", joined by ";"
  const char* weights;            // the level's group rows' weights, joined by ","
  long total;                     // the query's sum after
  uint32_t counted = 0;           // the rows taken into the groups before (0: every row)
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kFiveRows = {"1, 1, 10", "2, 1, 20", "3, 2, 30", "4, 2, 40", "5, 3, 50"};

const char* const kFiveRowsView = "1:30;2:30;3:70;4:70;5:50";

const Case kCases[] = {
    {"written from the second group", WRITTEN, kFiveRows, 4, 1, "0:35;1:35;2:35;3:70;4:70;5:50", "3,2,1", 155},
    {"written from the last group", WRITTEN, kFiveRows, 5, 1, "0:35;1:35;2:35;3:70;4:70;5:50", "3,2,1", 155},
    {"kept from the second group", KEPT, kFiveRows, 3, 1, "0:35;1:35;2:35;3:70;4:70;5:50", "3,2,1", 155},
    {"held from the last group", HELD, kFiveRows, 5, 1, "0:35;1:35;2:35;3:70;4:70;5:50", "3,2,1", 155},
    {"written into an empty result", WRITTEN, {}, 0, 1, "0:5", "1", 5},
    {"kept into an empty result", KEPT, {}, 0, 1, "0:5", "1", 5},
    // In front of a group's first row, in a group's middle, behind the last row.
    {"written at 3 from the last group", WRITTEN, kFiveRows, 5, 3, "1:30;2:30;0:75;3:75;4:75;5:50", "2,3,1", 155},
    {"kept at 3 from the last group", KEPT, kFiveRows, 5, 3, "1:30;2:30;0:75;3:75;4:75;5:50", "2,3,1", 155},
    {"held at 3 from the last group", HELD, kFiveRows, 5, 3, "1:30;2:30;0:75;3:75;4:75;5:50", "2,3,1", 155},
    {"written at 2 from the second group", WRITTEN, kFiveRows, 4, 2, "1:35;0:35;2:35;3:70;4:70;5:50", "3,2,1", 155},
    {"kept at 4 from the first group", KEPT, kFiveRows, 1, 4, "1:30;2:30;3:75;0:75;4:75;5:50", "2,3,1", 155},
    {"held at 2 from the first group", HELD, kFiveRows, 2, 2, "1:35;0:35;2:35;3:70;4:70;5:50", "3,2,1", 155},
    {"written behind the last row from the second group", WRITTEN, kFiveRows, 3, 6, "1:30;2:30;3:70;4:70;5:55;0:55",
     "2,2,2", 155},
    {"kept behind the last row from the first group", KEPT, kFiveRows, 2, 6, "1:30;2:30;3:70;4:70;5:55;0:55", "2,2,2",
     155},
    // In front of rows in the log that no group has taken in yet.
    {"written at 4 with two rows counted", WRITTEN, kFiveRows, 2, 4, "1:30;2:30;3:75;0:75;4:75;5:50", "2,3,1", 155, 2},
    {"kept at 3 with one row counted", KEPT, kFiveRows, 1, 3, "1:30;2:30;0:75;3:75;4:75;5:50", "2,3,1", 155, 1},
    {"held at 2 with one row counted", HELD, kFiveRows, 1, 2, "1:35;0:35;2:35;3:70;4:70;5:50", "3,2,1", 155, 1},
    {"written behind the last row with two rows counted", WRITTEN, kFiveRows, 2, 6, "1:30;2:30;3:70;4:70;5:55;0:55",
     "2,2,2", 155, 2},
    {"kept behind the last row with three rows counted", KEPT, kFiveRows, 3, 6, "1:30;2:30;3:70;4:70;5:55;0:55",
     "2,2,2", 155, 3},
};

// A query with one break level on grp and sums of amount, per group and in all, over
// the table ed_groups made anew from rows ("id, grp, amount" each).
class GroupedQuery {
 protected:
  JxStatus set(uint16_t i, int32_t v) { return sqlUpdateColumn(q, i, &v, 4); }
  long integer(uint16_t i) const {
    int32_t v = 0;
    memcpy(&v, q->columns[i]->value, 4);
    return v;
  }
  void logOn() {
    logon.reset(new Logon(kSqlite));
    con = logon->con;
    ASSERT_TRUE(con) << errors.lastText();
  }
  void close() {
    if (q) {
      if (con->transactionMode) cmgRollback(con);
      EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
      q = nullptr;
    }
    if (con) exec(con, "DROP TABLE IF EXISTS ed_groups");
  }
  void makeTable(const std::vector<std::string>& rows);
  // readFirst: every row read into the log before the level and the sums are made, so
  // that no group has taken them in.
  void openGrouped(bool readFirst = false);
  // Every row read again by number: its id and its group's sum.
  std::string view(uint32_t rows) {
    std::string out;
    for (uint32_t r = 1; r <= rows; ++r) {
      if (sqlXFetch(q, r) || q->currentRow != r) return out + "<row " + std::to_string(r) + ">";
      if (r > 1) out += ";";
      out += std::to_string(integer(0)) + ":" +
             std::to_string(lround(aggValue(q, levelNumber(q, 1), 2, SQLAGG_SUM).number()));
    }
    return out;
  }
  std::string weights() {
    sql_qry* level = levelNumber(q, 1);
    std::string out;
    for (uint32_t g = 1; g <= sqlLogIndexCount(level); ++g)
      out += (g > 1 ? "," : "") + std::to_string(sqlLogIndexWeight(level, g));
    return out;
  }
  long total() { return lround(aggValue(q, nullptr, 2, SQLAGG_SUM).number()); }

  ThreadErrors errors;
  std::unique_ptr<Logon> logon;
  cmg_capabilities* con = nullptr;
  sql_qry* q = nullptr;
};

void GroupedQuery::makeTable(const std::vector<std::string>& rows) {
  ASSERT_TRUE(exec(con, "DROP TABLE IF EXISTS ed_groups"));
  ASSERT_TRUE(exec(con, "CREATE TABLE ed_groups(id INTEGER PRIMARY KEY, grp INTEGER, amount INTEGER)"));
  for (const std::string& r : rows) ASSERT_TRUE(exec(con, ("INSERT INTO ed_groups VALUES(" + r + ")").c_str()));
}

void GroupedQuery::openGrouped(bool readFirst) {
  q = executedQuery(con, "SELECT id, grp, amount FROM ed_groups ORDER BY id", 3);
  ASSERT_TRUE(q) << errors.lastText();
  if (readFirst) {
    ASSERT_EQ(sqlReadToRowNum(q, 2147483647u), 0) << errors.lastText();
  }
  ASSERT_EQ(sqlBreak(q), 0) << errors.lastText();
  ASSERT_EQ(sqlBreakField(q, 1), 0) << errors.lastText();
  ASSERT_EQ(sqlAggCreate(q, levelNumber(q, 1), 2, SQLAGG_SUM, 0), 0) << errors.lastText();
  ASSERT_EQ(sqlAggCreate(q, nullptr, 2, SQLAGG_SUM, 0), 0) << errors.lastText();
}

// A case's name with only its letters and digits, as gtest takes it.
template <class C>
std::string caseName(const ::testing::TestParamInfo<C>& i) {
  std::string name;
  for (const char* p = i.param.name; *p; ++p)
    if (isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
}

class NewRowInGroups : public ::testing::TestWithParam<Case>, protected GroupedQuery {
 protected:
  void SetUp() override { logOn(); }
  void TearDown() override {
    if (q && GetParam().way == HELD) cmgUndoAll(q);
    close();
  }
  void open(const Case& c, uint16_t mode);
  void insertNewRow(const Case& c);
  void expectJoined(const Case& c);
};

// The query over the case's rows with its level and sums, every row taken in, the case's
// row current; a transaction in mode `mode` started when it is not 0.
void NewRowInGroups::open(const Case& c, uint16_t mode) {
  ASSERT_NO_FATAL_FAILURE(makeTable(c.rows));
  if (c.way == HELD) {
    ASSERT_EQ(cmgSetAutoUpdate(con, 2), 0) << errors.lastText();
  }
  ASSERT_NO_FATAL_FAILURE(openGrouped(c.counted != 0));
  // Every row in the log and the counted ones taken in, then the row the insertion starts
  // from.
  const uint32_t before = static_cast<uint32_t>(c.rows.size());
  if (!c.counted) {
    ASSERT_EQ(sqlReadToRowNum(q, 2147483647u), 0) << errors.lastText();
  }
  ASSERT_EQ(sqlXFetch(q, c.counted ? c.counted : before ? before : 1), 0) << errors.lastText();
  if (c.counted) {
    ASSERT_EQ(q->rowsInLog, before);
    ASSERT_EQ(levelNumber(q, 1)->totalWeight, c.counted);
  }
  if (c.currentBefore) {
    ASSERT_EQ(sqlXFetch(q, c.currentBefore), 0) << errors.lastText();
  }
  if (mode) {
    ASSERT_EQ(cmgStartTransaction(con, mode), 0) << errors.lastText();
  }
}

// The new row (id 0, group 1, amount 5) at the case's place, written, kept or held.
void NewRowInGroups::insertNewRow(const Case& c) {
  ASSERT_EQ(sqlOpenSlot(q, c.at), 0) << errors.lastText();
  ASSERT_EQ(set(0, 0), 0);
  ASSERT_EQ(set(1, 1), 0);
  ASSERT_EQ(set(2, 5), 0);
  if (c.way == HELD) {
    ASSERT_EQ(sqlFinishEdit(q), 0) << errors.lastText();
  } else {
    uint32_t count = 0;
    ASSERT_EQ(sqlUpdateRecord(q, &count), 0) << errors.lastText();
    EXPECT_EQ(count, 1u);
  }
}

// The table, the groups and the sums after the case's new row.
void NewRowInGroups::expectJoined(const Case& c) {
  const uint32_t before = static_cast<uint32_t>(c.rows.size());
  EXPECT_EQ(scalar(con, "SELECT COUNT(*) FROM ed_groups"), std::to_string(before + (c.way == WRITTEN)));
  // Read to the end first: rows no group had taken in join theirs, and the sums are
  // those of whole groups (they grow as rows are read).
  ASSERT_EQ(sqlXFetch(q, before + 1), 0) << errors.lastText();
  EXPECT_EQ(view(before + 1), c.view);
  EXPECT_EQ(weights(), c.weights);
  EXPECT_EQ(levelNumber(q, 1)->totalWeight, before + 1);
  EXPECT_EQ(total(), c.total);
}

TEST_P(NewRowInGroups, TheRowJoinsTheGroupOfItsPlace) {
  const Case& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(open(c, c.way == KEPT ? 1 : 0));
  ASSERT_NO_FATAL_FAILURE(insertNewRow(c));
  expectJoined(c);
}

// The new row taken back while another row is current: a rollback (written in mode 2,
// kept in mode 1) or the undo of the held-back row. The groups, their weights and sums
// and the total are as before the insertion.
TEST_P(NewRowInGroups, TheRowTakenBackLeavesItsGroup) {
  const Case& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(open(c, c.way == KEPT ? 1 : c.way == WRITTEN ? 2 : 0));
  ASSERT_NO_FATAL_FAILURE(insertNewRow(c));
  // Another group current first: the row leaves its own.
  const uint32_t before = static_cast<uint32_t>(c.rows.size());
  ASSERT_EQ(sqlXFetch(q, before + 1), 0) << errors.lastText();
  if (c.way == HELD) {
    ASSERT_EQ(cmgUndoAll(q), 0) << errors.lastText();
  } else {
    ASSERT_EQ(cmgRollback(con), 0) << errors.lastText();
  }
  EXPECT_EQ(scalar(con, "SELECT COUNT(*) FROM ed_groups"), std::to_string(before));
  EXPECT_EQ(weights(), before ? "2,2,1" : "");
  EXPECT_EQ(levelNumber(q, 1)->totalWeight, before);
  EXPECT_EQ(view(before), before ? kFiveRowsView : "");
  EXPECT_EQ(total(), before ? 150 : 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, NewRowInGroups, ::testing::ValuesIn(kCases),
                         caseName<Case>);

// The same rows written or kept by sqlInsertRecord without a slot: the values are set on
// the current row and inserted at the case's place. The new row joins the same groups;
// rows of the log no group took in yet are taken in first without losing the values.
class DirectInsertInGroups : public NewRowInGroups {};

std::vector<Case> directCases() {
  std::vector<Case> out;
  for (const Case& c : kCases)
    if (c.way != HELD && !c.rows.empty()) out.push_back(c);
  return out;
}

TEST_P(DirectInsertInGroups, TheRowJoinsTheGroupOfItsPlace) {
  const Case& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(open(c, c.way == KEPT ? 1 : 0));
  ASSERT_EQ(set(0, 0), 0);
  ASSERT_EQ(set(1, 1), 0);
  ASSERT_EQ(set(2, 5), 0);
  ASSERT_EQ(sqlInsertRecord(q, c.at, SQLINS_AT), 0) << errors.lastText();
  expectJoined(c);
}

INSTANTIATE_TEST_SUITE_P(Ways, DirectInsertInGroups, ::testing::ValuesIn(directCases()), caseName<Case>);


// Updates and deletes of a logged query with groups, then a rollback: each group gets
// back its rows, its weight and its sum, a group a delete emptied comes back, and the
// query's total is as before.
struct RollbackCase {
  const char* name;
  uint16_t mode;       // the transaction's: 1 and 6 keep the edits, 2 writes them
  const char* edits;   // "uR=V" sets row R's amount to V, "dR" deletes row R; by blanks
  const char* view;    // after the edits, as NewRowInGroups' view
  const char* weights;
  long total;
};

void PrintTo(const RollbackCase& c, std::ostream* os) { *os << c.name; }

const RollbackCase kRollbackCases[] = {
    {"kept update", 1, "u2=25", "1:35;2:35;3:70;4:70;5:50", "2,2,1", 155},
    {"merged update", 6, "u4=45", "1:30;2:30;3:75;4:75;5:50", "2,2,1", 155},
    {"written update", 2, "u2=25", "1:35;2:35;3:70;4:70;5:50", "2,2,1", 155},
    {"kept delete in a group", 1, "d2", "1:10;3:70;4:70;5:50", "1,2,1", 130},
    {"kept delete of a group's first row", 1, "d3", "1:30;2:30;4:40;5:50", "2,1,1", 120},
    {"kept delete of a group's only row", 1, "d5", "1:30;2:30;3:70;4:70", "2,2", 100},
    {"merged delete of a group's only row", 6, "d5", "1:30;2:30;3:70;4:70", "2,2", 100},
    {"written delete of a group's only row", 2, "d5", "1:30;2:30;3:70;4:70", "2,2", 100},
    {"written delete in a group", 2, "d4", "1:30;2:30;3:30;5:50", "2,1,1", 110},
    {"kept update then delete", 1, "u2=25 d2", "1:10;3:70;4:70;5:50", "1,2,1", 130},
    {"kept deletes of a whole group", 1, "d1 d1", "3:70;4:70;5:50", "2,1", 120},
    {"written deletes of a whole group", 2, "d2 d1", "3:70;4:70;5:50", "2,1", 120},
    {"kept updates and a delete", 1, "u3=35 u5=55 d4", "1:30;2:30;3:35;5:55", "2,1,1", 120},
    {"merged updates and a delete", 6, "u3=35 u5=55 d4", "1:30;2:30;3:35;5:55", "2,1,1", 120},
};

class RollbackInGroups : public ::testing::TestWithParam<RollbackCase>, protected GroupedQuery {
 protected:
  void SetUp() override { logOn(); }
  void TearDown() override { close(); }
};

TEST_P(RollbackInGroups, EveryGroupGetsItsRowsAndSumsBack) {
  const RollbackCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(makeTable(kFiveRows));
  ASSERT_NO_FATAL_FAILURE(openGrouped());
  ASSERT_EQ(sqlReadToRowNum(q, 2147483647u), 0) << errors.lastText();
  ASSERT_EQ(cmgStartTransaction(con, c.mode), 0) << errors.lastText();
  uint32_t rows = 5;
  for (const char* p = c.edits; *p;) {
    const char kind = *p++;
    char* end = nullptr;
    const uint32_t row = static_cast<uint32_t>(strtoul(p, &end, 10));
    p = end;
    ASSERT_EQ(sqlXFetch(q, row), 0) << errors.lastText();
    uint32_t count = 0;
    if (kind == 'u') {
      ASSERT_EQ(*p++, '=');
      ASSERT_EQ(set(2, static_cast<int32_t>(strtol(p, &end, 10))), 0) << errors.lastText();
      p = end;
      ASSERT_EQ(sqlUpdateRecord(q, &count), 0) << errors.lastText();
    } else {
      ASSERT_EQ(sqlDeleteRecord(q, &count), 0) << errors.lastText();
      --rows;
    }
    // A kept update counts no row yet; a kept delete counts the one it will delete.
    EXPECT_EQ(count, kind == 'u' && c.mode != CMGTX_WRITTEN ? 0u : 1u) << kind << row;
    while (*p == ' ') ++p;
  }
  EXPECT_EQ(weights(), c.weights);
  EXPECT_EQ(view(rows), c.view);
  EXPECT_EQ(total(), c.total);

  ASSERT_EQ(cmgRollback(con), 0) << errors.lastText();
  EXPECT_EQ(scalar(con, "SELECT COUNT(*) || ' ' || SUM(amount) FROM ed_groups"), "5 150");
  EXPECT_EQ(weights(), "2,2,1");
  EXPECT_EQ(levelNumber(q, 1)->totalWeight, 5u);
  EXPECT_EQ(view(5), kFiveRowsView);
  EXPECT_EQ(total(), 150);
}

INSTANTIATE_TEST_SUITE_P(Edits, RollbackInGroups, ::testing::ValuesIn(kRollbackCases),
                         caseName<RollbackCase>);

// Another program holding the DSN's shared file in a write transaction holds none of
// this program's writes up (a written delete in a transaction, the rollback): they go
// to a file of its own.
class HeldSharedFile : public ::testing::Test, protected GroupedQuery {
 protected:
  void SetUp() override { logOn(); }
  void TearDown() override { close(); }
};

TEST_F(HeldSharedFile, WritesAndRollsBackAtOnce) {
  ASSERT_NO_FATAL_FAILURE(makeTable(kFiveRows));
  ASSERT_NO_FATAL_FAILURE(openGrouped());
  ASSERT_EQ(sqlReadToRowNum(q, 2147483647u), 0) << errors.lastText();
  {
    // Held no longer than the transaction: the suite's other programs wait meanwhile.
    SharedFileHeld shared;
    ASSERT_TRUE(shared.held);
    ASSERT_TRUE(shared.refusesWrites());
    ASSERT_EQ(cmgStartTransaction(con, CMGTX_WRITTEN), 0) << errors.lastText();
    ASSERT_EQ(sqlXFetch(q, 4), 0) << errors.lastText();
    uint32_t count = 0;
    ASSERT_EQ(sqlDeleteRecord(q, &count), 0) << errors.lastText();
    ASSERT_EQ(cmgRollback(con), 0) << errors.lastText();
  }
  EXPECT_EQ(view(5), kFiveRowsView);
}

}  // namespace
