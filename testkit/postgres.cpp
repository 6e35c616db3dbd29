// Whether a PostgreSQL case can run, and what the test says when it cannot.
#include "testkit/postgres.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace testkit {

namespace {

bool envSet(const char* name) {
  const char* v = getenv(name);
  return v && *v;
}

}  // namespace

bool PostgresServer::running() { return envSet("OV_POSTGRES"); }

bool PostgresServer::available() {
  if (running()) return true;
  if (envSet("OV_POSTGRES_REQUIRED")) {
    ADD_FAILURE() << "the test session started no PostgreSQL server, and this set-up must have one "
                     "(the session's log says why: build tree's pg/server.log or pg/initdb.log)";
    return false;
  }
  // The message names the case: the tests' brief output names no skipped test.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "a test";
  // GTEST_SKIP returns from the function it stands in: the lambda, not the test, so the
  // test is marked skipped and goes on with its other cases.
  [&name] { GTEST_SKIP() << name << ": the test session started no PostgreSQL server: its PostgreSQL cases did not run"; }();
  return false;
}

}  // namespace testkit
