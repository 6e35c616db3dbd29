// Catalogue lists under allocation failures, on the objects of the library against the
// SQLite DSN (the tables listed in a database file of the test's own): every allocation of a picker listing
// (from the driver, writing the cache, and served from it) and of the function list fails in turn. A failure
// ends the listing with failure, frees its state and leaves the heap's chunk count where it was.
#include "dbsql/cmglists.h"
#include "dbsql/cmgenv.h"
#include "cmglists_support.h"
#include "ram_internal.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const kSqlite = "DSN=OrvanelTest";

// Runs one whole listing with allocation skip+1 failing until one succeeds; answers what
// the successful one listed.
template <class F>
void eachAllocationFails(ThreadErrors& errors, F listing) {
  const uint32_t before = jxram::chunksInUse();
  bool succeeded = false;
  int failures = 0;
  for (int skip = 0; skip < 3000 && !succeeded; ++skip) {
    jxram::failHeapAllocs(skip, 1);
    const bool ok = listing();
    jxram::failHeapAllocs(0, 0);
    if (ok)
      succeeded = true;
    else
      ++failures;
    errors.clear();
    ASSERT_EQ(jxram::chunksInUse(), before) << "skip " << skip;
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GT(failures, 0);
}

TEST(ListsAllocation, PickerListings) {
  ThreadErrors errors;
  // Listings are compared whole: tables of the test's own, in a file of its own, which the
  // suite's other tests (making and dropping tables in the DSN's file) cannot change.
  testkit::OwnDatabase database("lists");
  Logon logon(database.Connect());
  ASSERT_TRUE(logon.con) << errors.lastText();
  for (const char* table : {"alpha", "beta", "gamma"})
    ASSERT_TRUE(
        exec(logon.con, ("CREATE TABLE " + std::string(table) + " (id INTEGER, name VARCHAR(20))").c_str()))
        << errors.lastText();
  JxStatus st = 1;
  const std::vector<PickerEntry> whole = pickAll(logon.env, logon.con, "", "", "*", CMG_KIND_TABLE, &st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(whole.size(), 3u);
  auto listing = [&] {
    JxStatus s = 1;
    std::vector<PickerEntry> got = pickAll(logon.env, logon.con, "", "", "*", CMG_KIND_TABLE, &s);
    if (s == 0) {
      EXPECT_EQ(got.size(), whole.size());
    }
    return s == 0;
  };
  // Served from the cache the first listing wrote.
  eachAllocationFails(errors, listing);
  // From the driver, with no cache.
  ASSERT_EQ(cmgSetTableCaching(logon.con, CMG_CACHE_NONE), 0);
  eachAllocationFails(errors, listing);
}

TEST(ListsAllocation, FunctionList) {
  ThreadErrors errors;
  Logon logon(kSqlite);
  ASSERT_TRUE(logon.con) << errors.lastText();
  eachAllocationFails(errors, [&] {
    // Whole when it ends with the last aggregate.
    std::string last;
    for (int n = 0; n < 1000; ++n) {
      const char* name = cmgGetFunctions(logon.con, nullptr);
      if (!name) break;
      last = name;
    }
    EXPECT_EQ(logon.env->listing, nullptr);
    return last == "SUM()";
  });
}

}  // namespace
