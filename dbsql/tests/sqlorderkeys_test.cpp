// The sort keys of ORDER BY texts on queries of the SQLite DSN: numbers and names with
// their directions, an expression as one key, numbers that name no column, and no more
// keys than the seek's order word can mark.
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlorderkeys.h"
#include "dbutil/jxmemory.h"
#include "sql_executed.h"
#include "seek_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Keys {
  std::vector<std::string> texts;
  std::vector<uint16_t> columns, descending;
};

JxStatus keysOf(sql_qry* q, Keys* out) {
  char** texts = nullptr;
  uint16_t* columns = nullptr;
  uint16_t* descending = nullptr;
  uint16_t count = 0;
  const JxStatus st = sqlOrderKeys(q, 1, &texts, &columns, &descending, &count);
  for (uint16_t i = 0; i < count; ++i) {
    out->texts.push_back(texts[i]);
    out->columns.push_back(columns[i]);
    out->descending.push_back(descending[i]);
  }
  sqlFreeOrderKeys(texts, columns, descending, count);
  return st;
}

TEST(OrderKeys, KeysOfOrderByTexts) {
  ThreadErrors errors;
  Logon l(kSeekDsn);
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(makeSeekRows(l.con));
  struct Case {
    const char* text;
    std::vector<std::string> texts;
    std::vector<uint16_t> columns, descending;
  };
  const uint16_t none = SQLKEY_NO_COLUMN;
  // The DSN compares names exactly (identifier case 3): "NAME" names the column written so.
  const Case cases[] = {
      {"SELECT id, NAME, qty FROM seek_rows ORDER BY 2 DESC, NAME", {"2", "NAME"}, {1, 1}, {1, 0}},
      {"SELECT id, name, qty FROM seek_rows ORDER BY 2 DESC, NAME", {"2", "NAME"}, {1, none}, {1, 0}},
      {"SELECT id, name, qty FROM seek_rows ORDER BY qty asc, 1 desc", {"qty", "1"}, {2, 0}, {0, 1}},
      {"SELECT id, UPPER(name) FROM seek_rows ORDER BY UPPER( name ) DESC", {"UPPER(name)"}, {1}, {1}},
      {"SELECT id, name FROM seek_rows ORDER BY UPPER(name)", {"UPPER(name)"}, {none}, {0}},
      {"SELECT id, name FROM seek_rows ORDER BY substr(name, 1, 2), id", {"substr(name,1,2)", "id"}, {none, 0},
       {0, 0}},
      {"SELECT id, name FROM seek_rows", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Executed e(l.con, c.text, LOGGED);
    ASSERT_EQ(e.status, 0) << errors.lastText();
    Keys k;
    ASSERT_EQ(keysOf(e.q, &k), 0) << errors.lastText();
    EXPECT_EQ(k.texts, c.texts);
    EXPECT_EQ(k.columns, c.columns);
    EXPECT_EQ(k.descending, c.descending);
  }
  EXPECT_TRUE(errors.numbers().empty()) << errors.lastText();
}

// Numbers name columns from 1 to the column count: 0 is looked up as a name and a number
// past the count names none (the driver refuses both at execution: the texts are put in
// place of an executed query's).
TEST(OrderKeys, NumbersOutsideTheColumns) {
  ThreadErrors errors;
  Logon l(kSeekDsn);
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(makeSeekRows(l.con));
  Executed e(l.con, "SELECT id, name FROM seek_rows ORDER BY 1", LOGGED);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  for (const char* text : {"0", "99", "3", "2 DESC, 0"}) {
    SCOPED_TRACE(text);
    ramFree(e.q->orderByText);
    e.q->orderByText = ramAllocStr(text);
    Keys k;
    ASSERT_EQ(keysOf(e.q, &k), 0) << errors.lastText();
    ASSERT_FALSE(k.columns.empty());
    EXPECT_EQ(k.columns.back(), SQLKEY_NO_COLUMN);
  }
}

// The seek's order word marks 16 sort positions: a 17th key is not read.
TEST(OrderKeys, SixteenKeysAtMost) {
  ThreadErrors errors;
  Logon l(kSeekDsn);
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(makeSeekRows(l.con));
  std::string text = std::string(kSeekSelect) + " ORDER BY ";
  for (int i = 1; i <= 17; ++i) text += std::to_string(1 + i % 10) + (i % 2 ? " DESC" : "") + (i < 17 ? ", " : "");
  Executed e(l.con, text.c_str(), LOGGED);
  ASSERT_EQ(e.status, 0) << errors.lastText();
  Keys k;
  ASSERT_EQ(keysOf(e.q, &k), 0) << errors.lastText();
  ASSERT_EQ(k.columns.size(), 16u);
  EXPECT_EQ(k.columns[0], 1);
  EXPECT_EQ(k.descending[0], 1);
  EXPECT_EQ(k.columns[15], 6);
  EXPECT_EQ(k.descending[15], 0);
  // Without the texts.
  uint16_t* columns = nullptr;
  uint16_t* descending = nullptr;
  uint16_t count = 0;
  ASSERT_EQ(sqlOrderKeys(e.q, 0, nullptr, &columns, &descending, &count), 0);
  EXPECT_EQ(count, 16);
  sqlFreeOrderKeys(nullptr, columns, descending, count);
}

}  // namespace
