// Connection bookkeeping through the stand-in connector: numbering, sharing between
// tasks, the holder set at logoff, finding records, the current connection, and a
// logon racing a logoff.
#include "ram_internal.h"
#include "stand_in_connector.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// The status is checked with EXPECT because ASSERT returns without a value, which does not compile
// in a function that returns a string.
std::string displayName(cmg_capabilities* con) {
  char buffer[200] = "";
  EXPECT_EQ(cmgGetInfo(con, CMG_INFO_DISPLAY_NAME, buffer, sizeof buffer), 0);
  return buffer;
}

// Three logons under one logon name get numbers 1, 2 and 3, and the display name look-up then has
// to tell them apart by number and source.
TEST(Logon, SameLogonNameNumbersTheRecords) {
  ThreadErrors errors;
  StandInEnvironment s;
  ASSERT_NE(s.env, nullptr);
  cmg_capabilities* a = cmgLogon(s.env, "Sales", "DSN=Stock", 0);
  cmg_capabilities* b = cmgLogon(s.env, "Sales", "DSN=Stock", 0);
  // With no name argument the logon name comes from "LOGN=". It is spelled in lower case but still
  // counts on from the two "Sales" records, so names compare without case while the record keeps
  // the spelling it was given.
  cmg_capabilities* c = cmgLogon(s.env, nullptr, "DSN=Stock;LOGN=sales", 0);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->number, 1);
  EXPECT_EQ(b->number, 2);
  EXPECT_EQ(c->number, 3);
  EXPECT_STREQ(c->logonName, "sales");
  EXPECT_EQ(s.env->connections, c);  // new records go to the head
  EXPECT_EQ(displayName(a), "Stock");
  // Record 1 shows the bare source name, and a higher number becomes part of the text, so record 2
  // reads "Stock2-Stock".
  EXPECT_EQ(displayName(b), "Stock2-Stock");
  EXPECT_EQ(cmgConFromString(s.env, CMG_FIND_DISPLAY_NAME, "STOCK2-stock"), b);
  // The part before the number is the logon name here, not the source name that displayName gives,
  // and record 3 is still found.
  EXPECT_EQ(cmgConFromString(s.env, CMG_FIND_DISPLAY_NAME, "Sales3-Stock"), c);
  EXPECT_EQ(cmgConFromString(s.env, CMG_FIND_DISPLAY_NAME, "Stock"), a);
  // Number 2 exists, but the source after the dash has to match as well. The next look-up has the
  // right source, but there is no number 4 until d is made below.
  EXPECT_EQ(cmgConFromString(s.env, CMG_FIND_DISPLAY_NAME, "Stock2-Other"), nullptr);
  EXPECT_EQ(cmgConFromString(s.env, CMG_FIND_DISPLAY_NAME, "Stock4-Stock"), nullptr);
  // Without a logon name, the number counts the records of the data source.
  cmg_capabilities* d = cmgLogon(s.env, nullptr, "DSN=stock", 0);
  cmg_capabilities* e = cmgLogon(s.env, nullptr, "DSN=Other", 0);
  ASSERT_TRUE(d && e);
  // The three "Stock" records count although this string says "stock", so d is 4. The first record
  // of "Other" starts again at 1.
  EXPECT_EQ(d->number, 4);
  EXPECT_EQ(e->number, 1);
  EXPECT_TRUE(errors.numbers().empty());
}

TEST(Logon, FindModes) {
  ThreadErrors errors;
  StandInEnvironment s;
  // The braces keep the ";" inside the FILES value from ending it. Without them "*.ovz" would not
  // belong to the pattern list.
  cmg_capabilities* files = cmgLogon(s.env, "Ledger", "DSN=Books;FILES={*.ovd,*.ovx;*.ovz}", 0);
  cmg_capabilities* plain = cmgLogon(s.env, "Main", "DSN=Server", 0);
  ASSERT_TRUE(files && plain);
  // Names must match whole but in any case: "Serv" does not find "Server". A file name is matched
  // against the patterns, so "ovd" without its dot does not fit "*.ovd".
  struct Case {
    uint16_t mode;
    const char* text;
    cmg_capabilities* expected;
  } cases[] = {
      {CMG_FIND_LOGON_NAME, "ledger", files},    {CMG_FIND_LOGON_NAME, "MAIN", plain},
      {CMG_FIND_LOGON_NAME, "none", nullptr},    {CMG_FIND_FILE_NAME, "d:\\books\\y2024.ovd", files},
      {CMG_FIND_FILE_NAME, "y2024.OVX", files},  // "," separates patterns
      {CMG_FIND_FILE_NAME, "y2024.ovz", files},  // and so does ";"
      {CMG_FIND_FILE_NAME, "y2024.ov", nullptr}, {CMG_FIND_FILE_NAME, "ovd", nullptr},
      {CMG_FIND_SOURCE_NAME, "books", files},    {CMG_FIND_SOURCE_NAME, "SERVER", plain},
      {CMG_FIND_SOURCE_NAME, "Serv", nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cmgConFromString(s.env, c.mode, c.text), c.expected) << c.mode << " " << c.text;
  EXPECT_TRUE(errors.numbers().empty());

  // Modes 1 and 3 see only file-driver records and those the calling task holds.
  s.env->taskNumber = 9;
  // Task 0 made both records, so task 9 holds neither. "Main" has no file patterns and is hidden,
  // while "Books" has them and is found.
  EXPECT_EQ(cmgConFromString(s.env, CMG_FIND_LOGON_NAME, "Main"), nullptr);
  EXPECT_EQ(cmgConFromString(s.env, CMG_FIND_SOURCE_NAME, "Server"), nullptr);
  EXPECT_EQ(cmgConFromString(s.env, CMG_FIND_SOURCE_NAME, "Books"), files);
  // Back to the task that holds "Main", so the null result below comes from the bad mode and not
  // from a hidden record.
  s.env->taskNumber = 0;

  EXPECT_EQ(cmgConFromString(s.env, 4, "Main"), nullptr);
  EXPECT_EQ(errors.last(), SQLMSG_INVALID_VALUE);
  EXPECT_EQ(errors.lastText(), "The connection look-up mode '4' is not valid.");
  EXPECT_EQ(cmgConFromString(s.env, CMG_FIND_LOGON_NAME, nullptr), nullptr);
  EXPECT_EQ(errors.last(), SQLMSG_MISSING_ARGUMENT);
}

TEST(Logon, SingleConnectionDriversAndSharing) {
  ThreadErrors errors;
  StandInEnvironment s;
  s.env->taskNumber = 3;
  cmg_capabilities* first = cmgLogon(s.env, "Solo", "DSN=One;UID=ann;ONE=1", 0);
  ASSERT_NE(first, nullptr);
  // Another task's logon is marked as held for task 0 too.
  EXPECT_EQ(first->holders, (1ull << 3) | 1ull);
  // The mask is 9 at this point, bit 3 for the caller and bit 0 for task 0. This flag marks bit 0
  // as set on another task's behalf, which matters when the last real holder logs off.
  EXPECT_TRUE(first->flagsA & CMG_A_HELD_FOR_TASK0);

  // Each refused row fails one condition for sharing. The row that succeeds comes last, because it
  // adds task 5 to the holders and would change what the others test.
  struct Case {
    uint16_t task;
    uint16_t flags;
    const char* connect;
    bool shared;
  } cases[] = {
      {3, CMG_PROMPT_SHARE, "DSN=One", false},           // the task holds it already
      {5, 0, "DSN=One", false},                          // sharing not asked for
      {5, CMG_PROMPT_SHARE, "DSN=One;UID=bob", false},   // another user
      {5, CMG_PROMPT_SHARE, "DSN=One;SRVR=two", false},  // another data source
      {5, CMG_PROMPT_SHARE, "DSN=One;UID=ANN;SRVR=the one box", true},
  };
  for (const Case& c : cases) {
    errors.clear();
    s.env->taskNumber = c.task;
    // "solo" differs from the record's "Solo" only in case, so it meets the same record and does
    // not start a new one.
    cmg_capabilities* got = cmgLogon(s.env, "solo", c.connect, c.flags);
    if (c.shared) {
      // Sharing hands back the same pointer and adds the caller's bit, with no second record.
      EXPECT_EQ(got, first) << c.connect;
      EXPECT_TRUE(first->holders & (1ull << c.task));
    } else {
      EXPECT_EQ(got, nullptr) << c.connect;
      EXPECT_EQ(errors.numbers(), std::vector<unsigned short>{SQLMSG_LOGON_ONCE}) << c.connect;
    }
  }
  EXPECT_EQ(s.count(), 1u);
  // The refused logons left no bits behind: 8 for task 3, 32 for task 5 and 1 for task 0 make 41.
  EXPECT_EQ(first->holders, (1ull << 3) | (1ull << 5) | 1ull);
}

TEST(Logoff, RecordIsFreedOnlyWhenNoTaskHoldsIt) {
  ThreadErrors errors;
  StandInEnvironment s;
  s.env->taskNumber = 3;
  cmg_capabilities* con = cmgLogon(s.env, "Shared", "DSN=Db;ONE=1", 0);
  ASSERT_NE(con, nullptr);
  s.env->taskNumber = 5;
  ASSERT_EQ(cmgLogon(s.env, "Shared", "DSN=Db", CMG_PROMPT_SHARE), con);
  // Task 0 has not logged on itself, but task 3's logon set its bit, so its request is refused as
  // if it already held the record.
  s.env->taskNumber = 0;
  ASSERT_EQ(cmgLogon(s.env, "Shared", "DSN=Db", CMG_PROMPT_SHARE), nullptr);  // bit 0 is set
  EXPECT_EQ(errors.numbers(), std::vector<unsigned short>{SQLMSG_LOGON_ONCE});
  errors.clear();

  // Task 0 leaves: tasks 3 and 5 still hold the record.
  EXPECT_EQ(cmgLogoff(con), 0);
  // ASSERT rather than EXPECT, since con is read next and would point to freed memory if the
  // record had gone.
  ASSERT_EQ(s.count(), 1u);
  EXPECT_EQ(con->holders, (1ull << 3) | (1ull << 5));
  s.env->taskNumber = 3;
  EXPECT_EQ(cmgLogoff(con), 0);
  ASSERT_EQ(s.count(), 1u);
  EXPECT_EQ(con->holders, 1ull << 5);
  s.env->taskNumber = 5;
  EXPECT_EQ(cmgLogoff(con), 0);
  // Task 5's bit was the last one, so the record is freed and con must not be used until it is
  // assigned again below.
  EXPECT_EQ(s.count(), 0u);

  // Without task 0 leaving: the bit set on another task's behalf does not keep it.
  s.env->taskNumber = 3;
  con = cmgLogon(s.env, "Shared", "DSN=Db", 0);
  ASSERT_NE(con, nullptr);
  s.env->taskNumber = 5;
  ASSERT_EQ(cmgLogon(s.env, "Shared", "DSN=Db", CMG_PROMPT_SHARE), con);
  // Task 5 leaves first, which takes the mask from 41 to 9: task 3 still holds the record.
  EXPECT_EQ(cmgLogoff(con), 0);
  EXPECT_EQ(s.count(), 1u);
  s.env->taskNumber = 3;
  // Only bit 0 is left after this logoff, and nobody logged on for it, so the record goes although
  // the mask is not zero.
  EXPECT_EQ(cmgLogoff(con), 0);
  EXPECT_EQ(s.count(), 0u);
  EXPECT_TRUE(errors.numbers().empty());
}

TEST(Logon, ConnectionStringAndLogonNameAreUsedAsGiven) {
  ThreadErrors errors;
  StandInEnvironment s;
  // The letters run through the alphabet, starting with "n" at length 13, so a copy that is cut or
  // shifted would differ from the original.
  std::string longString = "DSN=Long;PWD=";
  while (longString.size() < 1000) longString += static_cast<char>('a' + longString.size() % 26);
  ASSERT_EQ(longString.size(), 1000u);
  cmg_capabilities* con = cmgLogon(s.env, nullptr, longString.c_str(), 0);
  ASSERT_NE(con, nullptr);
  EXPECT_EQ(StandInConnector::lastString(), longString);

  cmg_capabilities* named = cmgLogon(s.env, "Ledger", "DSN=Plain", 0);
  ASSERT_NE(named, nullptr);
  EXPECT_STREQ(named->logonName, "Ledger");
  EXPECT_EQ(cmgConFromString(s.env, CMG_FIND_LOGON_NAME, "LEDGER"), named);
  // The blank before LOGN, the braces and the trailing blank are not part of the name. The record
  // is number 2 because the one above already has the name "Ledger".
  cmg_capabilities* fromString = cmgLogon(s.env, nullptr, "DSN=Plain; LOGN={Ledger} ", 0);
  ASSERT_NE(fromString, nullptr);
  EXPECT_STREQ(fromString->logonName, "Ledger");
  EXPECT_EQ(fromString->number, 2);

  // A failed connection keeps no record and leaves the driver's message.
  EXPECT_EQ(cmgLogon(s.env, "Bad", "DSN=Plain;FAIL=1", 0), nullptr);
  EXPECT_EQ(errors.numbers(), std::vector<unsigned short>{SQLMSG_DRIVER_ERROR});
  // The long string, the named logon and the one from "LOGN=" make three; "Bad" adds none.
  EXPECT_EQ(s.count(), 3u);
}

// One logon name stands for another, in any spelling, given or from "LOGN=".
TEST(Logon, AliasLogonName) {
  ThreadErrors errors;
  StandInEnvironment s;
  const char* spellings[] = {"DUDeziZiv", "dudeziziv", "DUDEZIZIV"};
  uint16_t number = 0;
  for (const char* name : spellings) {
    // Adds the spelling to any failure message inside the loop, where the line alone would not
    // tell which pass failed.
    SCOPED_TRACE(name);
    cmg_capabilities* con = cmgLogon(s.env, name, "DSN=Plain", 0);
    ASSERT_NE(con, nullptr);
    EXPECT_STREQ(con->logonName, "DizavazaVezuzor");
    // The expected number rises with each pass, 1, 2, 3, so the spellings count as one logon name.
    EXPECT_EQ(con->number, ++number);
  }
  cmg_capabilities* fromString = cmgLogon(s.env, nullptr, "DSN=Plain;LOGN=dUdEzIzIv", 0);
  ASSERT_NE(fromString, nullptr);
  EXPECT_STREQ(fromString->logonName, "DizavazaVezuzor");
  // Four records now carry this name. The look-up gives the newest, which is at the head of the
  // list.
  EXPECT_EQ(cmgConFromString(s.env, CMG_FIND_LOGON_NAME, "dizavazavezuzor"), fromString);
  // Only the whole name.
  cmg_capabilities* longer = cmgLogon(s.env, "DUDeziZivs", "DSN=Plain", 0);
  ASSERT_NE(longer, nullptr);
  EXPECT_STREQ(longer->logonName, "DUDeziZivs");
  EXPECT_TRUE(errors.numbers().empty());
}

TEST(Logon, ConnectionDialogsAreNotOffered) {
  ThreadErrors errors;
  StandInEnvironment s;
  EXPECT_EQ(cmgDlgClearOptions(s.env), 1);
  EXPECT_EQ(cmgDlgSetOptions(s.env, "DSN=x"), 1);
  EXPECT_EQ(cmgDlgBox(s.env, nullptr), 1);
  // Each of the three calls leaves one message. The parentheses matter: braces would make a list
  // of two numbers instead of three equal ones.
  EXPECT_EQ(errors.numbers(), std::vector<unsigned short>(3, SQLMSG_NO_CONNECTION_DIALOG));
}

TEST(Current, OneCurrentRecordPerTask) {
  ThreadErrors errors;
  StandInEnvironment s;
  cmg_capabilities* a = cmgLogon(s.env, nullptr, "DSN=A", 0);
  cmg_capabilities* b = cmgLogon(s.env, nullptr, "DSN=B", 0);
  ASSERT_TRUE(a && b);
  // Logging on does not make a record current; only cmgSetCurrent does.
  EXPECT_EQ(cmgGetCurrent(s.env), nullptr);
  cmgSetCurrent(s.env, a);
  EXPECT_EQ(cmgGetCurrent(s.env), a);
  s.env->taskNumber = 4;
  EXPECT_EQ(cmgGetCurrent(s.env), nullptr);
  cmgSetCurrent(s.env, b);
  EXPECT_EQ(cmgGetCurrent(s.env), b);
  s.env->taskNumber = 0;
  EXPECT_EQ(cmgGetCurrent(s.env), a);
  // A task has one current record, so its bit moves: a drops to 0 and b goes from 16 to 17,
  // keeping task 4's bit.
  cmgSetCurrent(s.env, b);
  EXPECT_EQ(a->current, 0u);
  EXPECT_EQ(b->current, (1ull << 4) | 1ull);
  // A null record clears the calling task's choice only, so bit 4 stays set on b.
  cmgSetCurrent(s.env, nullptr);
  EXPECT_EQ(cmgGetCurrent(s.env), nullptr);
  EXPECT_EQ(b->current, 1ull << 4);
}

TEST(Environment, TermFreesEverything) {
  ThreadErrors errors;
  // Taken outside the inner block, because the environment's destructor has to run before the
  // counts are compared.
  uint32_t before = jxram::chunksInUse();
  {
    StandInEnvironment s;
    ASSERT_NE(s.env, nullptr);
    s.env->taskNumber = 2;
    cmg_capabilities* a = cmgLogon(s.env, "Kept", "DSN=One;UID=u;FILES={*.ovd}", 0);
    ASSERT_NE(a, nullptr);
    s.env->taskNumber = 3;
    ASSERT_EQ(cmgLogon(s.env, "Kept", "DSN=One;UID=u", CMG_PROMPT_SHARE), a);
    ASSERT_NE(cmgLogon(s.env, nullptr, "DSN=Two", 0), nullptr);
    // Gives the record a cache file as well, so that ending the environment has more than the
    // record and its strings to release.
    EXPECT_EQ(cmgSetTableCaching(a, CMG_CACHE_TEMPORARY), 0);
    cmgSetCurrent(s.env, a);
    // ~StandInEnvironment: cmgTerm logs off records other tasks still hold.
  }
  EXPECT_EQ(jxram::chunksInUse(), before);
  EXPECT_TRUE(errors.numbers().empty()) << errors.lastText();
}

// One per thread, so each thread writes only its own failure count and no lock is needed. The test
// reads the counts after both threads have ended.
struct Race {
  cmgInfo* env;
  int rounds;
  int failures;
};

DWORD WINAPI logonLogoff(void* p) {
  Race* r = static_cast<Race*>(p);
  ThreadErrors errors;
  for (int i = 0; i < r->rounds; ++i) {
    cmg_capabilities* con = cmgLogon(r->env, nullptr, "DSN=Churn", 0);
    // The null test comes first, so cmgLogoff is not called for a failed logon. A nonzero logoff
    // status counts as a failure too.
    if (!con || cmgLogoff(con)) ++r->failures;
  }
  return 0;
}

// Never logs off, so its records pile up while the other thread adds and removes records in the
// same list.
DWORD WINAPI logonOnly(void* p) {
  Race* r = static_cast<Race*>(p);
  ThreadErrors errors;
  for (int i = 0; i < r->rounds; ++i)
    if (!cmgLogon(r->env, "Keep", "DSN=Kept", 0)) ++r->failures;
  return 0;
}

TEST(Logon, LogonsAndLogoffsOnTwoThreadsLeaveTheListWhole) {
  StandInEnvironment s;
  Race churn = {s.env, 300, 0}, keep = {s.env, 300, 0};
  HANDLE threads[] = {CreateThread(nullptr, 0, logonLogoff, &churn, 0, nullptr),
                      CreateThread(nullptr, 0, logonOnly, &keep, 0, nullptr)};
  // Waits for both threads, not just one. They use churn, keep and the environment on this stack,
  // and the list is read without a lock below.
  WaitForMultipleObjects(2, threads, TRUE, INFINITE);
  for (HANDLE t : threads) CloseHandle(t);
  EXPECT_EQ(churn.failures, 0);
  EXPECT_EQ(keep.failures, 0);
  // Every kept record is in the list once, numbered 1 to 300.
  std::vector<int> seen(301, 0);
  size_t n = 0;
  for (cmg_capabilities* r = s.env->connections; r; r = r->next, ++n) {
    // The other thread logged off each "Churn" record it made, so only kept ones may remain.
    ASSERT_STREQ(r->sourceName, "Kept");
    // Guards the index on the next line, since seen has entries 0 to 300 only.
    ASSERT_LE(r->number, 300);
    ++seen[r->number];
  }
  EXPECT_EQ(n, 300u);
  // A lost record would show as 0 and a number given twice as 2, even where the total happened to
  // be right.
  for (int i = 1; i <= 300; ++i) EXPECT_EQ(seen[i], 1) << i;
}

}  // namespace
