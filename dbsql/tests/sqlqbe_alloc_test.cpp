// Query by example and the query files on the objects of the library, with the heap's
// chunk counts: a text that fails on a decimal that does not validate is freed; the text,
// the reader and the writer with every allocation failing in turn leave nothing behind
// (the reader's outputs freed by the caller as on any failure) and say why.
#include "dbsql/bcvconvert.h"
#include "dbsql/sqlcondition.h"
#include "dbsql/sqlqbe.h"
#include "dbsql/sqlqueryfile.h"
#include "dbutil/jxmemory.h"
#include "ram_internal.h"
#include "sql_query_support.h"
#include "sql_test_support.h"
#include "testkit/testkit.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

namespace {

const char* const kDsn = "DSN=OrvanelTest";

// The result of the drop is not looked at; only the creation and the insertion decide, and the
// insertion is skipped if the creation fails.
bool makeRows(cmg_capabilities* con) {
  exec(con, "DROP TABLE IF EXISTS qbe_alloc_rows");
  return exec(con, "CREATE TABLE qbe_alloc_rows(id INTEGER PRIMARY KEY, name VARCHAR(20), qty INTEGER)") &&
         exec(con, "INSERT INTO qbe_alloc_rows VALUES (1, 'a', 2), (2, 'b', 3)");
}

TEST(QueryByExampleMemory, FailuresFreeTheText) {
  ThreadErrors errors;
  Logon l(kDsn);
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(makeRows(l.con));
  sql_qry* q = executedQuery(l.con, "SELECT id, name, qty FROM qbe_alloc_rows WHERE id > 0 ORDER BY id", 3);
  ASSERT_TRUE(q) << errors.lastText();
  const int32_t five = 5;
  // Columns count from 0, so 2 is qty and 1 is name. The expected text further down has qty before
  // name: the order in which the conditions were set, not that of the columns.
  ASSERT_EQ(sqlSetCondition(q, 2, SQLCOND_GE, &five, 4, 0, SQLCOND_EXACT), 0);
  ASSERT_EQ(sqlSetCondition(q, 1, SQLCOND_IN_SET, "x'", 2, 0, SQLCOND_EXACT), 0);

  // A decimal that does not validate: the text made so far goes.
  sql_qry_fld* qty = q->columns[2];
  // Kept so that the column can be put back after it has posed as a decimal.
  const uint16_t type = qty->layerType;
  const int32_t word = qty->transferLength;
  qty->layerType = BCV_DECIMAL;  // precision 5: three bytes
  qty->transferLength = bcvDecimalWord(5, 0);
  // Packed digits must be 0 to 9, and the nibbles A to E are not. Setting the condition still
  // succeeds; the refusal comes from generateSql.
  const uint8_t bad[4] = {0xAB, 0xCD, 0xEF, 0x00};
  ASSERT_EQ(sqlSetCondition(q, 2, SQLCOND_LT, bad, 4, 0, SQLCOND_EXACT), 0);
  errors.clear();
  // Taken after the conditions are set, so that what they hold on the heap belongs to the
  // baseline.
  uint32_t before = jxram::chunksInUse();
  char* text = nullptr;
  EXPECT_EQ(q->generateSql(1, &text), 1);
  EXPECT_EQ(text, nullptr);
  EXPECT_FALSE(errors.lastText().empty());
  errors.clear();  // the messages are the thread's, on the same heap
  EXPECT_EQ(jxram::chunksInUse(), before);
  // The type goes back before the conditions are set anew, since five is an integer and the
  // expected text needs it read as one. Clearing also drops the bad decimal, which would otherwise
  // fail every later call.
  qty->layerType = type;
  qty->transferLength = word;
  ASSERT_EQ(sqlClearCondition(q), 0);
  ASSERT_EQ(sqlSetCondition(q, 2, SQLCOND_GE, &five, 4, 0, SQLCOND_EXACT), 0);
  ASSERT_EQ(sqlSetCondition(q, 1, SQLCOND_IN_SET, "x'", 2, 0, SQLCOND_EXACT), 0);

  int failures = 0;
  // Each round lets skip allocations through and fails the next one. If the call makes n of them,
  // rounds 0 to n-1 hit one each and round n succeeds, which ends the loop.
  for (int skip = 0; skip < 40; ++skip) {
    errors.clear();
    before = jxram::chunksInUse();
    text = nullptr;
    jxram::failHeapAllocs(skip, 1);
    const JxStatus st = q->generateSql(1, &text);
    // Disarmed before anything else allocates: after a success the failure is still pending and
    // would strike a later, unrelated allocation.
    jxram::failHeapAllocs(0, 0);
    if (st == 0) {
      EXPECT_STREQ(text,
                   "SELECT id,name,qty FROM qbe_alloc_rows WHERE (id > 0)AND qty >= 5 AND name IN ('x''') "
                   "ORDER BY id");
      ramFree(text);
      EXPECT_EQ(jxram::chunksInUse(), before);
      break;
    }
    ++failures;
    EXPECT_EQ(text, nullptr);
    EXPECT_FALSE(errors.lastText().empty()) << "skip " << skip;
    errors.clear();
    EXPECT_EQ(jxram::chunksInUse(), before) << "skip " << skip;
  }
  EXPECT_GE(failures, 1);
  EXPECT_EQ(sqlClose(q), 0);
}

// Reads in binary mode so that no line end is translated. A missing file gives a marker text,
// which keeps it distinct from an empty one.
std::string fileBytes(const std::string& path) {
  std::string out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "<no file>";
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

TEST(QueryFileMemory, ReaderAndWriterUnderFailingAllocations) {
  ThreadErrors errors;
  testkit::TestDataDir dir("qf-alloc");
  const std::string path = dir.File("q.jxf");
  // The length is given because the block contains zero bytes; built from the pointer alone, the
  // string would stop after two of its 16 bytes.
  const std::string params = std::string("\x02n\0p\0d\0f\0\x03m\0\0\0\0\0", 16);
  uint32_t header = 0;
  ASSERT_EQ(sqlWriteQueryFile("SELECT 1", nullptr, &header, path.c_str(), "S", params.data()), 0)
      << errors.lastText();
  const std::string written = fileBytes(path);

  int failures = 0;
  for (int skip = 0; skip < 40; ++skip) {
    errors.clear();
    const uint32_t before = jxram::chunksInUse();
    // Null at the start because all three are freed below whatever the outcome. On failure only s
    // is required to be null; the other two may still hold memory that the caller has to free.
    char *s = nullptr, *src = nullptr, *block = nullptr;
    uint16_t count = 0;
    uint32_t length = 0;
    jxram::failHeapAllocs(skip, 1);
    const JxStatus st = sqlReadQueryFile(path.c_str(), &s, &src, &block, &count, &length);
    jxram::failHeapAllocs(0, 0);
    if (st == 0) {
      EXPECT_STREQ(s, "SELECT 1");
      EXPECT_EQ(count, 2);
      EXPECT_EQ(memcmp(block, params.data(), params.size()), 0);
    } else {
      ++failures;
      EXPECT_EQ(s, nullptr);
      EXPECT_FALSE(errors.lastText().empty()) << "skip " << skip;
      errors.clear();
    }
    ramFree(s);
    ramFree(src);
    ramFree(block);
    EXPECT_EQ(jxram::chunksInUse(), before) << "skip " << skip;
    // Leaves only after the frees and the count check, so the successful round is checked for
    // leaks as well.
    if (st == 0) break;
  }
  EXPECT_GE(failures, 2);

  failures = 0;
  for (int skip = 0; skip < 40; ++skip) {
    errors.clear();
    const uint32_t before = jxram::chunksInUse();
    // A fresh copy for each round, so that a failed write can be shown to leave the caller's value
    // alone.
    uint32_t h = header;
    jxram::failHeapAllocs(skip, 1);
    // Source and target are the same file, so a failure half-way could destroy the only copy; it
    // must stay byte for byte as first written. A success replaces the content, and the loop has
    // to end there because later comparisons with written would no longer hold.
    const JxStatus st = sqlWriteQueryFile("SELECT 2", path.c_str(), &h, path.c_str(), "S", params.data());
    jxram::failHeapAllocs(0, 0);
    if (st == 0) {
      EXPECT_EQ(jxram::chunksInUse(), before);
      break;
    }
    ++failures;
    EXPECT_EQ(fileBytes(path), written) << "skip " << skip;
    EXPECT_EQ(h, header);
    EXPECT_FALSE(errors.lastText().empty()) << "skip " << skip;
    errors.clear();
    EXPECT_EQ(jxram::chunksInUse(), before) << "skip " << skip;
  }
  EXPECT_GE(failures, 1);
}

}  // namespace
