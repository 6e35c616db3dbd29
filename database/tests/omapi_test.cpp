// "Message" through Basic over our provider: the index rules of recipients and files,
// the flags that reach the provider (from its call log), the error texts, sending and
// reading back, the dialogs answered by the test, and the failures that change nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "database/omapi.h"
#include "mailkit.h"
#include "textkit.h"

namespace {

using mailkit::MailProfile;
using textkit::Basic;
using textkit::NewObject;

IOMapi* NewMessage(const std::string& name) { return IOMapi::Native(NewObject("Message", name)); }

// Runs the statements on a new Message named name; answers what they printed.
struct Case {
  // The index table runs its cases on one shared object, so a case starts from the recipients,
  // files and indexes the cases before it left behind.
  const char* statements;
  const char* printed;
};

TEST(Message, IsOursAndLoadsOurProvider) {
  ASSERT_NE(nullptr, NewMessage("First"));
  // Making a Message must already have loaded the library, and from the program's folder;
  // otherwise the tests below would talk to another provider.
  std::string path = mailkit::LoadedMapiPath();
  EXPECT_TRUE(mailkit::SameFolder(path, mailkit::ProgramFolder()))
      << "loaded " << path << "; the environment needs WINEDLLOVERRIDES with mapi32=n";
}

TEST(Message, IndexRulesAsATable) {
  // The order of the cases matters. The recipient count runs 2, 3, 4, 5, 4, 4, 3 and the file
  // count 1, 1, 2, 3, 2, so a case added or moved changes what later ones print. An index equal to
  // the count is the new position: reading there gives empty or default values, and setting a
  // recipient's name, address or class there appends one.
  const Case cases[] = {
      // Two recipients, the index at the new position.
      {"R.AttachRecipient \"Bob Baker\", 1\nR.AttachRecipient \"Bea Banks\", 2\nR.RecipientIndex = 2\n"
       "Print R.RecipientCount; \"|\"; R.Recipient; \"|\"; R.RecipientClass; \"|\"; R.RecipientAddress",
       "2||1|\r\n"},
      // Setting Recipient there appends a third of class To.
      {"R.Recipient = \"Carl\"\nPrint R.RecipientCount; \"|\"; R.RecipientIndex; \"|\"; R.Recipient; \"|\"; "
       "R.RecipientClass",
       "3|2|Carl|1\r\n"},
      // RecipientAddress and RecipientClass at the new position append too.
      {"R.RecipientIndex = 3\nR.RecipientAddress = \"d@x\"\nPrint R.RecipientCount; \"|\"; R.Recipient; "
       "\"|\"; "
       "R.RecipientAddress; \"|\"; R.RecipientClass",
       "4||d@x|1\r\n"},
      {"R.RecipientIndex = 4\nR.RecipientClass = 3\nPrint R.RecipientCount; \"|\"; R.RecipientClass",
       "5|3\r\n"},
      // Removing the current, last recipient moves the index to the new count.
      {"R.RemoveRecipientIndex 4\nPrint R.RecipientCount; \"|\"; R.RecipientIndex", "4|4\r\n"},
      // An index at or above the count is ignored.
      {"R.RemoveRecipientIndex 4\nR.RemoveRecipientIndex 99\nR.RemoveRecipientIndex -1\nPrint "
       "R.RecipientCount",
       "4\r\n"},
      {"R.RecipientIndex = 0\nR.RemoveRecipientIndex 0\nPrint R.RecipientCount; \"|\"; R.RecipientIndex; "
       "\"|\"; "
       "R.Recipient",
       "3|0|Bea Banks\r\n"},
      // Files: the same rules.
      {"R.AttachFile \"C:\\a.txt\", 5\nR.FileIndex = 1\nPrint R.FileCount; \"|\"; R.FileName; \"|\"; "
       "R.FilePath; "
       "\"|\"; R.FilePosition; \"|\"; R.FileFlags",
       "1|||0|0\r\n"},
      // Position and flags change existing files only.
      {"R.FilePosition = 9\nR.FileFlags = 1\nPrint R.FileCount; \"|\"; R.FilePosition", "1|0\r\n"},
      {"R.FileName = \"b.txt\"\nPrint R.FileCount; \"|\"; R.FilePath; \"|\"; R.FileName; \"|\"; "
       "R.FilePosition",
       "2||b.txt|0\r\n"},
      {"R.FileIndex = 2\nR.FilePath = \"C:\\c.txt\"\nPrint R.FileCount; \"|\"; R.FilePath; \"|\"; R.FileName",
       "3|C:\\c.txt|\r\n"},
      {"R.FileIndex = 0\nR.FilePosition = 7\nR.FileFlags = 2\nPrint R.FilePath; \"|\"; R.FilePosition; "
       "\"|\"; "
       "R.FileFlags",
       "C:\\a.txt|7|2\r\n"},
      {"R.FileIndex = 2\nR.RemoveFileIndex 2\nPrint R.FileCount; \"|\"; R.FileIndex", "2|2\r\n"},
      // Texts and flags.
      {"R.Subject = \"Hi\"\nR.MessageText = \"Body\"\nR.MessageType = \"IPM\"\nR.MessageThread = \"T1\"\n"
       "R.MessageFlags = 6\nPrint R.Subject; \"|\"; R.MessageText; \"|\"; R.MessageType; \"|\"; "
       "R.MessageThread; "
       "\"|\"; R.MessageFlags",
       "Hi|Body|IPM|T1|6\r\n"},
      {"Print \"[\" & R.DateReceived & R.Originator & R.OriginatorAddress & \"]\"", "[]\r\n"},
  };
  ASSERT_NE(nullptr, NewMessage("R"));
  for (const Case& c : cases) EXPECT_EQ(c.printed, Basic(c.statements)) << c.statements;
}

TEST(Message, IndexesOutsideTheRangeRaiseRangeError) {
  IOMapi* m = NewMessage("Ranged");
  ASSERT_NE(nullptr, m);
  // Two recipients make 0 to 2 the valid indexes, 2 being the new position, so 3 is the first
  // value refused above the range.
  m->imAttachRecipient("a", 1);
  m->imAttachRecipient("b", 1);
  for (long bad : {3L, -1L, 100L}) {
    try {
      m->pdSetRecipientIndex(bad);
      // ADD_FAILURE is reached only when the setter returns normally, so an accepted index fails
      // the test without ending the loop.
      ADD_FAILURE() << bad;
    } catch (RangeError& e) {
      EXPECT_EQ(32727u, e.id());
      EXPECT_EQ(0, e.low());
      EXPECT_EQ(2, e.high());
      EXPECT_EQ(bad, e.value());
    }
    // There are no files, so 0 is the only valid file index: 3 and 100 are turned into 1, the
    // nearest one too high, and -1 is used as it is.
    EXPECT_THROW(m->pdSetFileIndex(bad > 0 ? 1 : bad), RangeError) << bad;
  }
  // The refused values left the index where it was.
  EXPECT_EQ(0, m->pdGetRecipientIndex());
  std::string out = Basic("Ranged.RecipientIndex = 3");
  EXPECT_NE(std::string::npos, out.find("error: ")) << out;
  m->pdSetRecipientIndex(2);
  EXPECT_EQ(2, m->pdGetRecipientIndex());
}

TEST(Message, MessageIdentifierIsCutTo63Characters) {
  ASSERT_NE(nullptr, NewMessage("Ident"));
  // 80 characters are well over the limit; 63 must come back, with no error raised.
  std::string id(80, 'x');
  EXPECT_EQ(std::string(63, 'x') + "\r\n",
            Basic("Ident.MessageIdentifier = \"" + id + "\"\nPrint Ident.MessageIdentifier"));
}

TEST(Message, EveryResultCodeHasItsText) {
  // The position in the table is the result code, so the order must stay: 0 is success, 3 the
  // login failure, 26 "Not supported".
  const char* const texts[] = {
      "MAPI: Success",
      "MAPI: User aborted operation",
      "MAPI: Unknown failure",
      "MAPI: Login failure",
      "MAPI: Disk full",
      "MAPI: Insufficient memory",
      "MAPI: Access denied",
      "MAPI: Unknown error",
      "MAPI: Too many sessions",
      "MAPI: Too many Files",
      "MAPI: Too many Recipients",
      "MAPI: Attachment not found",
      "MAPI: Attachment open failure",
      "MAPI: Attachment write failure",
      "MAPI: Unknown recipient",
      "MAPI: Bad recipient type",
      "MAPI: No Messages",
      "MAPI: Invalid message",
      "MAPI: Text too large",
      "MAPI: Invalid session",
      "MAPI: Type not supported",
      "MAPI: Abiguous recipient",
      "MAPI: Message in use",
      "MAPI: Network failure",
      "MAPI: Invalid edit fields",
      "MAPI: Invalid recipients",
      "MAPI: Not supported",
  };
  for (unsigned long code = 0; code < sizeof texts / sizeof texts[0]; ++code)
    EXPECT_EQ(texts[code], IOMapi::ResultText(code)) << code;
  // 27 is the first code past the table and 0xFFFFFFFF the largest one; both fall back to the text
  // that code 7 has.
  for (unsigned long code : {27UL, 100UL, 0xFFFFFFFFUL})
    EXPECT_EQ("MAPI: Unknown error", IOMapi::ResultText(code));
}

TEST(Message, FlagsReachTheProvider) {
  // The profile's log gives one line a call: the function, its flags and one more number. Taking
  // the calls empties the log, so each check sees just the calls made since the last one.
  MailProfile profile("flags");
  IOMapi* flagged = NewMessage("Flagged");
  ASSERT_NE(nullptr, flagged);
  // NewSession with an empty password passes neither name nor password: an unknown name
  // logs on, while with a password it is refused.
  EXPECT_EQ("1\r\n", Basic("Print Flagged.NewSession(\"Somebody\", \"\")"));
  EXPECT_EQ((std::vector<std::string>{"MAPILogon 3 0"}), profile.TakeCalls());
  std::string refused = Basic("Print Flagged.NewSession(\"Somebody\", \"x\")");
  EXPECT_NE(std::string::npos, refused.find("MAPI: Login failure")) << refused;
  // The session already open is logged off before the new logon is tried, so a refused logon
  // leaves no session at all, which the next check confirms. The last number is now 3 instead of
  // 0, as the name and the password are both passed.
  EXPECT_EQ((std::vector<std::string>{"MAPILogoff 0 0", "MAPILogon 3 3"}), profile.TakeCalls());
  EXPECT_EQ(0u, flagged->session());

  // Send(1): the dialog is answered with OK.
  {
    testkit::BoxAnswerer boxes;
    // The answer is scripted before the call, because Basic does not return until the dialog has
    // been closed.
    boxes.Script(IDOK);
    EXPECT_EQ("", Basic("Flagged.Subject = \"Flags\"\nFlagged.Recipient = \"Bob Baker\"\nFlagged.Send 1"));
    EXPECT_EQ(1u, boxes.Boxes().size());
  }
  // With no session open, Send logs on by itself first, with flag 1 and without the 2 that
  // NewSession adds. The 8 is MAPI_DIALOG, asked for by Send's argument 1.
  EXPECT_EQ((std::vector<std::string>{"MAPILogon 1 0", "MAPISendMail 8 0"}), profile.TakeCalls());

  EXPECT_EQ("0|Flags\r\n", Basic("Print Flagged.ReadNext(1, 1, 0, 0, 0, 1); \"|\"; Flagged.Subject"));
  // ReadNext finds the identifier, reads that message and frees the provider's buffer. The 288 is
  // 256 + 32 and the 128 comes from the last argument, as in the table below.
  EXPECT_EQ((std::vector<std::string>{"MAPIFindNext 288 0", "MAPIReadMail 128 0", "MAPIFreeBuffer 0 0"}),
            profile.TakeCalls());
  // Each argument of Read adds one flag: the first 64, the second 2048, the third 512 and the
  // fourth 128. Read(0, 1, 0, 1) therefore gives 2048 + 128 = 2176.
  struct FlagCase {
    const char* call;
    const char* flags;
  } reads[] = {
      {"Flagged.Read(1, 0, 0, 1)", "MAPIReadMail 192 0"}, {"Flagged.Read(0, 1, 0, 1)", "MAPIReadMail 2176 0"},
      {"Flagged.Read(0, 0, 1, 1)", "MAPIReadMail 640 0"}, {"Flagged.Read(0, 0, 0, 1)", "MAPIReadMail 128 0"},
      {"Flagged.Read(1, 0, 0, 0)", "MAPIReadMail 64 0"},  {"Flagged.Read(0, 1, 0, 0)", "MAPIReadMail 2048 0"},
  };
  for (const FlagCase& r : reads) {
    EXPECT_EQ("0\r\n", Basic(std::string("Print ") + r.call)) << r.call;
    // The buffer must be freed after each read, whatever the flags were.
    EXPECT_EQ((std::vector<std::string>{r.flags, "MAPIFreeBuffer 0 0"}), profile.TakeCalls()) << r.call;
  }
  // With no current message Read makes no call.
  EXPECT_EQ("0\r\n", Basic("Flagged.Clear\nPrint Flagged.Read(0, 0, 0, 0)"));
  EXPECT_TRUE(profile.TakeCalls().empty());
  // The session opened by Send was kept through all the reads, so there is a single logoff here.
  EXPECT_EQ("", Basic("Flagged.EndSession"));
  EXPECT_EQ((std::vector<std::string>{"MAPILogoff 0 0"}), profile.TakeCalls());
}

TEST(Message, SendReadBackSaveAndDelete) {
  MailProfile profile("roundtrip");
  std::string attached = profile.File("report.txt");
  // The attachment has to exist on disk before the message is sent.
  mailkit::WriteAll(attached, "report");
  ASSERT_NE(nullptr, NewMessage("Mail"));
  // Recipient at index 0 appends Bob, and at index 1 Bea, whose class is then changed to 2. The
  // index is still 1 after the names are resolved, so the address printed is Bea's. Clear empties
  // the object at the end, so what is read back below comes from the provider.
  std::string compose =
      "Mail.Subject = \"Report\"\nMail.MessageText = \"See attached.\"\n"
      "Mail.Recipient = \"Bob Baker\"\nMail.RecipientIndex = 1\nMail.Recipient = \"Bea Banks\"\n"
      "Mail.RecipientClass = 2\nMail.AttachFile \"" +
      attached +
      "\", 0\nMail.FileIndex = 0\n"
      "Mail.FileName = \"report.txt\"\nMail.ResolveRecipients\nPrint Mail.RecipientAddress\nMail.Send "
      "0\nMail.Clear";
  EXPECT_EQ("bea@local\r\n", Basic(compose));
  EXPECT_EQ(1u, profile.Messages(profile.Inbox()).size());
  // The lengths expected are those of a date such as "2026/12/13 06:30", 16 characters, and of an
  // identifier such as "20260101000000000-0001", 17 + 1 + 4 = 22.
  std::string read = Basic(
      "Print Mail.ReadNext(1, 1, 0, 0, 0, 0)\n"
      "Print Mail.Subject; \"|\"; Mail.MessageText; \"|\"; Mail.Originator; \"|\"; Mail.OriginatorAddress; "
      "\"|\"; "
      "Mail.RecipientCount; \"|\"; Mail.FileCount; \"|\"; Mail.MessageFlags\n"
      "Mail.RecipientIndex = 1\n"
      "Print Mail.Recipient; \"|\"; Mail.RecipientClass; \"|\"; Mail.FileName; \"|\"; "
      "Len(Mail.DateReceived); \"|\"; "
      "Len(Mail.MessageIdentifier)");
  // The flags are those the message had when it was read: Unread.
  EXPECT_EQ("0\r\nReport|See attached.|Ann Archer|ann@local|2|1|1\r\nBea Banks|2|report.txt|16|22\r\n", read);
  // Save under the same identifier, then delete: the inbox is empty.
  EXPECT_EQ("0\r\n0|Changed\r\n", Basic("Mail.Subject = \"Changed\"\nPrint Mail.Save()\n"
                                        "Print Mail.Read(0, 0, 0, 1); \"|\"; Mail.Subject"));
  // Still one message: Save replaced the stored one and did not add a second.
  EXPECT_EQ(1u, profile.Messages(profile.Inbox()).size());
  // A successful Delete also empties the object, its identifier, recipients and flags included.
  EXPECT_EQ("0|[]|0|0\r\n", Basic("Print Mail.Delete(); \"|[\" & Mail.MessageIdentifier & \"]|\"; "
                                  "Mail.RecipientCount; \"|\"; Mail.MessageFlags"));
  EXPECT_EQ(0u, profile.Messages(profile.Inbox()).size());
  // Nothing more to read.
  std::string none = Basic("Print Mail.ReadNext(0, 1, 0, 0, 0, 0)");
  EXPECT_NE(std::string::npos, none.find("MAPI: No Messages")) << none;
  Basic("Mail.EndSession");
}

TEST(Message, ResolveFailuresNameTheRecipient) {
  MailProfile profile("resolve");
  ASSERT_NE(nullptr, NewMessage("Res"));
  std::string unknown = Basic("Res.Recipient = \"Nobody\"\nRes.ResolveRecipientIndex 0");
  EXPECT_NE(std::string::npos, unknown.find("MAPI: Unknown recipient Nobody")) << unknown;
  // Index 0 already holds "Nobody", so this renames that recipient and appends none. "Ba" fits
  // both Bob Baker and Bea Banks.
  std::string ambiguous = Basic("Res.Recipient = \"Ba\"\nRes.ResolveRecipients");
  EXPECT_NE(std::string::npos, ambiguous.find("MAPI: Abiguous recipient Ba")) << ambiguous;
  // A name that could not be resolved stays as it was typed.
  EXPECT_EQ("Ba\r\n", Basic("Print Res.Recipient"));
  // An index at or above the count is ignored.
  EXPECT_EQ("", Basic("Res.ResolveRecipientIndex 5"));
  Basic("Res.EndSession");
}

// Send used to clear every address but the last: an address the program set (not in the
// address book) must reach the provider.
TEST(Message, SendKeepsTheAddressesTheProgramSet) {
  MailProfile profile("keep");
  ASSERT_NE(nullptr, NewMessage("Keep"));
  // One recipient has an address of its own and the other only a name, so the send must keep the
  // first and fill in the second from the address book.
  EXPECT_EQ(
      "",
      Basic("Keep.Recipient = \"Friend\"\nKeep.RecipientAddress = \"friend@elsewhere\"\n"
            "Keep.RecipientIndex = 1\nKeep.Recipient = \"Bob Baker\"\nKeep.Subject = \"kept\"\nKeep.Send 0"));
  // A fatal check, because the next line takes the first entry of this list.
  ASSERT_EQ(1u, profile.Messages(profile.Outbox()).size());
  std::string sent = mailkit::ReadAll(profile.Outbox() + "\\" + profile.Messages(profile.Outbox())[0]);
  EXPECT_NE(std::string::npos, sent.find("To: \"Friend\" <friend@elsewhere>, \"Bob Baker\" <bob@local>\r\n"))
      << sent;
  Basic("Keep.EndSession");
}

// A failed Read or Delete used to leave the object empty.
TEST(Message, AFailedReadOrDeleteKeepsTheMessage) {
  MailProfile profile("kept");
  ASSERT_NE(nullptr, NewMessage("Held"));
  // The identifier names no message in this profile, so the provider refuses both calls below.
  std::string setup =
      "Held.Subject = \"Kept\"\nHeld.Recipient = \"Bob Baker\"\nHeld.AttachFile \"C:\\x\", 0\n"
      "Held.MessageIdentifier = \"20260101000000000-9999\"";
  EXPECT_EQ("", Basic(setup));
  // Both calls run on the same object: Delete starts from what the failed Read left, and the state
  // is checked after each of them.
  for (const char* call : {"Print Held.Read(0, 0, 0, 0)", "Print Held.Delete()"}) {
    std::string out = Basic(call);
    EXPECT_NE(std::string::npos, out.find("MAPI: Invalid message")) << call << ": " << out;
    EXPECT_EQ("Kept|1|1|20260101000000000-9999\r\n",
              Basic("Print Held.Subject; \"|\"; Held.RecipientCount; \"|\"; Held.FileCount; \"|\"; "
                    "Held.MessageIdentifier"))
        << call;
  }
  Basic("Held.EndSession");
}

TEST(Message, EditRecipientsThroughTheProvidersDialog) {
  MailProfile profile("edit");
  ASSERT_NE(nullptr, NewMessage("Ed"));
  testkit::BoxAnswerer boxes;
  // The function runs while the dialog is open. It checks that the current recipient was handed
  // over, then types a second name before OK is pressed.
  boxes.Script(IDOK, [](HWND box) {
    EXPECT_EQ("Bob Baker", testkit::ItemText(box, 101));
    testkit::SetItemText(box, 101, "Bob Baker; Ann Archer");
    return 0;
  });
  // The second recipient comes back with its address, ann@local, though only the name was typed.
  EXPECT_EQ(
      "2|0|ann@local\r\n",
      Basic(
          "Ed.Recipient = \"Bob Baker\"\nEd.RecipientIndex = 1\nEd.EditRecipients\n"
          "Ed.RecipientIndex = 1\nPrint Ed.RecipientCount; \"|\"; Ed.FileCount; \"|\"; Ed.RecipientAddress"));
  ASSERT_EQ(1u, boxes.Boxes().size());
  EXPECT_EQ("Address Book", boxes.Boxes()[0].caption);
  // Cancelling raises the text of result code 1 and must leave the two recipients from the first
  // dialog in place.
  boxes.Script(IDCANCEL);
  std::string out = Basic("Ed.EditRecipients");
  EXPECT_NE(std::string::npos, out.find("MAPI: User aborted operation")) << out;
  EXPECT_EQ("2\r\n", Basic("Print Ed.RecipientCount"));
  Basic("Ed.EndSession");
}

// Without the library every call that needs it raises "Not supported". Run by the test
// entry ovdb_omapi_nolib_test, whose environment disables mapi32 (so LoadLibrary fails).
TEST(MessageWithoutLibrary, EveryCallIsNotSupported) {
  char child[8] = {};
  // The function answers 0 when the variable is not set, which skips the test. A value too long
  // for the buffer answers the size it needs, so the test still runs.
  if (!GetEnvironmentVariableA("OV_MAPI_NO_LIBRARY", child, sizeof child))
    GTEST_SKIP() << "runs with mapi32 disabled (ovdb_omapi_nolib_test)";
  ASSERT_NE(nullptr, NewMessage("Missing"));
  // Making the object succeeds without the library; only the calls that need it fail.
  EXPECT_EQ(nullptr, GetModuleHandleA("mapi32.dll"));
  MailProfile profile("nolib");
  // The order matters: Read with no identifier makes no call and answers 0, so the identifier is
  // set just before it, and Delete relies on it still being there. In the same way
  // ResolveRecipients gets a recipient to resolve first.
  const char* calls[] = {
      "Missing.Send 0",
      "Missing.EditRecipients",
      "Print Missing.ReadNext(0,0,0,0,0,0)",
      "Print Missing.Save()",
      "Missing.Recipient = \"a\"\nMissing.ResolveRecipients",
      "Print Missing.NewSession(\"\", \"\")",
      "Missing.MessageIdentifier = \"20260101000000000-0001\"\nPrint Missing.Read(0,0,0,0)",
      "Print Missing.Delete()"};
  for (const char* call : calls) {
    std::string out = Basic(call);
    EXPECT_NE(std::string::npos, out.find("MAPI: Not supported")) << call << ": " << out;
  }
  // No session and no message: nothing to call.
  EXPECT_EQ("0\r\n", Basic("Missing.EndSession\nMissing.Clear\nPrint Missing.Read(0,0,0,0)"));
  EXPECT_TRUE(profile.TakeCalls().empty());
}

}  // namespace
