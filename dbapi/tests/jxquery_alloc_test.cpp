// Every heap allocation of the query functions failing in turn, on the library's objects:
// each call either succeeds or answers -3 (no handle, or a null text) with the query as it
// was, nothing written and nothing left allocated.
#include "dbapi/jxlib.h"

#include "jxlib_session.h"
#include "queryfile_support.h"
#include "ram_internal.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Everything a program can read of a query, as one text.
std::string stateOf(int16_t h) {
  std::string s = std::string(jxQryGetStmt(h)) + "|" + jxQryGetSource(h) + "|" + jxQryGetFileName(h) + "|" +
                  std::to_string(jxQryGetFileOffset(h)) + "|" + std::to_string(jxQryGetNumParams(h)) + "|";
  const char* p = jxQryGetParams(h);
  const char* at = p;
  while (*at) {
    ++at;
    for (int k = 0; k < 4; ++k) at += strlen(at) + 1;
  }
  return s + std::string(p, static_cast<size_t>(at - p));
}

class QueryAllocation : public ::testing::Test {
 protected:
  void SetUp() override {
    h = jxQryAllocate(c.hdbc, "SELECT id FROM numbered WHERE id = ?low OR id = ?high");
    ASSERT_GT(h, 0) << jxErrMsg();
    ASSERT_EQ(jxQrySetNumParams(h, 2), 0);
    ASSERT_EQ(jxQrySetParamName(h, 1, "low"), 0);
    ASSERT_EQ(jxQrySetParamPrompt(h, 1, "Lowest?"), 0);
    ASSERT_EQ(jxQrySetParamName(h, 2, "high"), 0);
    ASSERT_EQ(jxQrySetParamDefault(h, 2, "9"), 0);
    ASSERT_EQ(jxQrySaveQueryFile(h, path.c_str()), 0) << jxErrMsg();
    fileBefore = fileBytes(path);
  }
  void TearDown() override { EXPECT_EQ(jxQryFree(h), 0); }

  // The chunks in use once a call has cleared the errors of the one before.
  uint32_t settled() {
    EXPECT_EQ(jxQryGetNumParams(h), 2);
    return jxram::chunksInUse();
  }

  // call fails at each allocation in turn until it needs no more; reset brings the query
  // back after a success. Failures answer -3 and change nothing.
  void eachFailure(const char* what, const std::function<int16_t()>& call, const std::function<void()>& reset) {
    reset();
    const std::string state = stateOf(h);
    const uint32_t before = settled();
    int failures = 0;
    for (int skip = 0; skip < 200; ++skip) {
      jxram::failHeapAllocs(skip, 1);
      const int16_t status = call();
      jxram::failHeapAllocs(0, 0);
      if (status == 0) break;
      ++failures;
      EXPECT_EQ(status, -3) << what << " " << skip << ": " << jxErrMsg();
      EXPECT_EQ(stateOf(h), state) << what << " " << skip;
      EXPECT_EQ(fileBytes(path), fileBefore) << what << " " << skip;
      EXPECT_EQ(settled(), before) << what << " " << skip;
    }
    EXPECT_GT(failures, 0) << what;
    reset();
  }

  Library lib;
  Connection c;
  testkit::TestDataDir dir{"jxquery-alloc"};
  std::string path = dir.File("q.jxf");
  std::string fileBefore;
  int16_t h = 0;
};

TEST_F(QueryAllocation, SettersLeaveTheQueryAsItWas) {
  const auto back = [&] {
    jxQrySetNumParams(h, 2);
    jxQrySetParamPrompt(h, 1, "Lowest?");
    jxQrySetStmt(h, "SELECT id FROM numbered WHERE id = ?low OR id = ?high");
  };
  eachFailure("count", [&] { return jxQrySetNumParams(h, 5); }, back);
  const std::string block("\x02" "a\0b\0c\0d\0\x03" "e\0\0\0\0\x01\0\0\0\0\0", 21);
  eachFailure("block", [&] { return jxQrySetParams(h, block.data()); }, [&] {
    back();
    jxQrySetParams(h, "\x01low\0Lowest?\0\0\0\x01high\0\0" "9\0\0");
  });
  eachFailure("prompt", [&] { return jxQrySetParamPrompt(h, 1, "A new prompt"); }, back);
  eachFailure("statement", [&] { return jxQrySetStmt(h, "SELECT 2"); }, back);
}

TEST_F(QueryAllocation, SaveWritesNothing) {
  ASSERT_EQ(jxQrySetStmt(h, "SELECT 3"), 0);
  fileBefore = fileBytes(path);
  eachFailure("save", [&] { return jxQrySaveQueryFile(h, nullptr); }, [] {});
}

// A call refused for its arguments fails whichever allocation fails, the one of its own
// message too: never a success, never a crash.
TEST_F(QueryAllocation, RefusalsFailWithoutMemoryToo) {
  std::string big = "\x01" + std::string(70000, 'n');
  big.append(5, '\0');
  const struct {
    const char* what;
    std::function<int16_t()> call;
  } calls[] = {
      {"params buffer", [&] { return jxQryGetParamsBuf(h, nullptr); }},
      {"params block", [&] { return jxQrySetParams(h, nullptr); }},
      {"long block", [&] { return jxQrySetParams(h, big.data()); }},
      {"statement buffer", [&] { return jxQryGetStmtBuf(h, nullptr); }},
      {"file", [&] { return jxQryOpenQueryFile(nullptr) ? int16_t(0) : jxErr(); }},
  };
  const std::string state = stateOf(h);
  for (const auto& c : calls) {
    EXPECT_NE(c.call(), 0) << c.what;
    for (int skip = 0; skip < 40; ++skip) {
      jxram::failHeapAllocs(skip, 1);
      const int16_t status = c.call();
      jxram::failHeapAllocs(0, 0);
      EXPECT_NE(status, 0) << c.what << " " << skip;
    }
    EXPECT_EQ(stateOf(h), state) << c.what;
  }
}

TEST_F(QueryAllocation, NoHandleHoldsNothing) {
  const auto handleCall = [&](const std::function<int16_t()>& make) {
    return [&, make]() -> int16_t {
      const int16_t made = make();
      if (!made) return jxErr();
      // A success is taken back at once, in the kind of handle it is.
      if (jxQryFree(made) != 0) jxEndSQL(made);
      return 0;
    };
  };
  // Records of the handle table are kept for reuse, and the engine keeps what it learns of
  // the connection: both are made before counting.
  const auto warm = [&] {
    const int16_t a = jxQryAllocate(c.hdbc, "SELECT 1"), b = jxQryPrepare(h), d = jxQryOpenQueryFile(path.c_str());
    EXPECT_TRUE(a && b && d) << jxErrMsg();
    jxQryFree(a);
    jxEndSQL(b);
    jxQryFree(d);
  };
  eachFailure("allocate", handleCall([&] { return jxQryAllocate(c.hdbc, "SELECT 1"); }), warm);
  eachFailure("open", handleCall([&] { return jxQryOpenQueryFile(path.c_str()); }), warm);
  eachFailure("prepare", handleCall([&] { return jxQryPrepare(h); }), warm);
}

}  // namespace
