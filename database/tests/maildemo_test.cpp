// samples/maildemo.obo run by ovrun against a profile made here: the result file it
// writes, the inbox left empty, and our provider's calls in its log.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "mailkit.h"
#include "textkit.h"

namespace {

TEST(MailDemo, SendsReadsBackWritesTheResultAndDeletes) {
  mailkit::MailProfile profile("maildemo");
  testkit::TestDataDir dir("ovdb_maildemo");
  EXPECT_EQ(2u, textkit::RunSample(dir, "maildemo.obo", "mailreport.txt", "MailDemo"));
  EXPECT_EQ(
      "Subject: Quarterly report\r\n"
      "To: Bob Baker <bob@local>\r\n"
      "To: Bea Banks <bea@local>\r\n"
      "File: mailreport.txt\r\n",
      textkit::ReadFile(dir.File("maildemo.txt")));
  EXPECT_TRUE(profile.Messages(profile.Inbox()).empty());
  EXPECT_EQ(1u, profile.Messages(profile.Outbox()).size());
  // The calls went through our provider (Wine's own keeps no such log).
  std::vector<std::string> calls = profile.TakeCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ("MAPILogon 1 0", calls.front());
  EXPECT_EQ("MAPILogoff 0 0", calls.back());
}

}  // namespace
