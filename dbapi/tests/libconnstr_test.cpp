// Connect strings on the static build: the merge with the default attributes and the
// prompt flags, and a connect whose allocations fail one by one.
#include "dbapi/jxconnect.h"
#include "dbapi/jxerrors.h"
#include "dbapi/jxlibinit.h"
#include "libconnstr.h"
#include "libframe.h"

#include "dbutil/jxmemory.h"
#include "dbutil/jxpertask.h"
#include "ram_internal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string merged(const char* given, const char* defaults) {
  char* m = libMergeConnect(given, defaults);
  std::string out = m ? m : "<null>";
  ramFree(m);
  return out;
}

TEST(ConnectString, MergeTable) {
  ASSERT_EQ(jxLibInit(), 0);  // the library's heap
  struct Case {
    const char *given, *defaults, *expected;
  } cases[] = {
      {"DSN=x;B=9", "A=1;B=2", "DSN=x;B=9;A=1"},
      {"DSN=x", "A=1;B=2", "DSN=x;A=1;B=2"},
      {"DSN=x;", "A=1", "DSN=x;A=1"},
      {"", "A=1;B=2", "A=1;B=2"},
      {nullptr, "A=1", "A=1"},
      {"DSN=x;UID=u", "ID=7", "DSN=x;UID=u;ID=7"},
      {"DSN=x;PWD=a;ID=b", "ID=7", "DSN=x;PWD=a;ID=b"},
      {"DSN=x;PWD={;A=1}", "A=2", "DSN=x;PWD={;A=1};A=2"},
      {"DSN=x", "A=1;NOEQUALS;B=2", "DSN=x;A=1"},
      {"DSN=x", "  a = 1 ;B=", "DSN=x;a = 1 ;B="},
      {"DSN=x;A=5", "a=1", "DSN=x;A=5"},
      {"DSN=x", "=1;A=2", "DSN=x;A=2"},
      {"DSN=x", "", "DSN=x"},
      {"DSN=x", "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK=v", "DSN=x;KKKKKKKKKKKKKKKKKKKKKKKKKKKKKK=v"},
      {"DSN=x;KKKKKKKKKKKKKKKKKKKKKKKKKKKKKK=w", "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK=v",
       "DSN=x;KKKKKKKKKKKKKKKKKKKKKKKKKKKKKK=w"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(merged(c.given, c.defaults), c.expected) << c.given << " + " << c.defaults;
  std::string longGiven = "DSN=x;PWD=" + std::string(8000, 'p');
  EXPECT_EQ(merged(longGiven.c_str(), "A=1"), longGiven + ";A=1");
  jxLibTerm();
}

TEST(ConnectString, PromptFlags) {
  struct Case {
    const char* text;
    uint16_t flags;
  } cases[] = {
      {"DSN=x;DLG=1", 8},
      {"DSN=x;dlg=2", 2},
      {"DLG=1;DSN=x", 8},
      {"DSN=x; Dlg = 2 ", 2},
      {"DSN=x;PWD=xdlg=1", 0},
      {"DSN=x;PWD={;DLG=1}", 0},
      {"DSN=x;DLG=3", 0},
      {"DSN=x;DLG=", 0},
      {"DSN=x;XDLG=1", 0},
      {nullptr, 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(libPromptFlags(c.text), c.flags) << (c.text ? c.text : "<null>");
}

lib_task* task() { return static_cast<lib_task*>(mdsGetPerTaskData(PTD_API_TASK)); }

int connectionCount(const lib_task* t) {
  int n = 0;
  for (cmg_capabilities* c = t->env->connections; c; c = c->next) ++n;
  return n;
}

// Every allocation of a connect fails in turn: the connect answers 0 with -3 (4100
// when the handle table could not grow) and leaves no connection open, or it succeeds.
TEST(ConnectAllocation, EachFailureIsCleanAndReported) {
  ASSERT_EQ(jxLibInit(), 0);
  std::vector<int16_t> open;
  // Fill the first slots, so that the next connect grows the table.
  while (task()->slotCount == LIB_FIRST_SLOTS && open.size() < LIB_FIRST_SLOTS - 1u) {
    int16_t h = jxConnect("DSN=OrvanelTest");
    ASSERT_GT(h, 0) << jxErrMsg();
    open.push_back(h);
  }
  ASSERT_EQ(task()->slotCount, LIB_FIRST_SLOTS);
  int base = connectionCount(task());
  bool sawTooMany = false, sawMemory = false;
  int successes = 0;
  for (int skip = 0; skip < 400 && successes < 5; ++skip) {
    jxram::failHeapAllocs(skip, 1);
    int16_t h = jxConnect("DSN=OrvanelTest");
    jxram::failHeapAllocs(0, 0);
    if (h > 0) {
      ASSERT_EQ(jxDisconnect(h), 0);
      ++successes;  // a few in a row: the failures are past the connect's allocations
      continue;
    }
    successes = 0;
    int16_t status = jxErr();
    EXPECT_TRUE(status == -3 || status == 4100) << skip << " " << status << " " << jxErrMsg();
    sawTooMany |= status == 4100;
    sawMemory |= status == -3;
    EXPECT_EQ(connectionCount(task()), base) << skip;
  }
  EXPECT_TRUE(sawTooMany);
  EXPECT_TRUE(sawMemory);
  for (int16_t h : open) EXPECT_EQ(jxDisconnect(h), 0);
  jxLibTerm();
}

}  // namespace
