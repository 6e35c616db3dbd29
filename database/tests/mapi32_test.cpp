// Our Simple MAPI provider on its own, loaded by name as the Message object loads it:
// logon, sending to local recipients, finding in arrival order with the unread filter,
// reading with each flag, saving, deleting, name resolution, the dialogs, the refusals
// of bad profiles, identifiers and files, every block freed, and the call log.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "database/simplemapi.h"
#include "mailkit.h"

namespace {

using mailkit::MailProfile;

// Takes each entry point by name out of mapi32.dll, so whichever copy the loader picks is the one
// tested. If the load fails, every pointer keeps its null default. The module is not unloaded, so
// the pointers stay valid for the life of the process.
struct Provider {
  Provider() {
    module = LoadLibraryA("mapi32.dll");
    if (!module) return;
    Logon = (MapiLogonFn)GetProcAddress(module, "MAPILogon");
    Logoff = (MapiLogoffFn)GetProcAddress(module, "MAPILogoff");
    SendMail = (MapiSendMailFn)GetProcAddress(module, "MAPISendMail");
    FindNext = (MapiFindNextFn)GetProcAddress(module, "MAPIFindNext");
    ReadMail = (MapiReadMailFn)GetProcAddress(module, "MAPIReadMail");
    SaveMail = (MapiSaveMailFn)GetProcAddress(module, "MAPISaveMail");
    DeleteMail = (MapiDeleteMailFn)GetProcAddress(module, "MAPIDeleteMail");
    FreeBuffer = (MapiFreeBufferFn)GetProcAddress(module, "MAPIFreeBuffer");
    Address = (MapiAddressFn)GetProcAddress(module, "MAPIAddress");
    ResolveName = (MapiResolveNameFn)GetProcAddress(module, "MAPIResolveName");
    // Not a Simple MAPI function but an extra export: the number of blocks handed out and not yet
    // freed, which the tests compare before and after their calls.
    LiveBlocks = (LONG(WINAPI*)())GetProcAddress(module, "OvMapiLiveBlocks");
  }
  HMODULE module = nullptr;
  MapiLogonFn Logon = nullptr;
  MapiLogoffFn Logoff = nullptr;
  MapiSendMailFn SendMail = nullptr;
  MapiFindNextFn FindNext = nullptr;
  MapiReadMailFn ReadMail = nullptr;
  MapiSaveMailFn SaveMail = nullptr;
  MapiDeleteMailFn DeleteMail = nullptr;
  MapiFreeBufferFn FreeBuffer = nullptr;
  MapiAddressFn Address = nullptr;
  MapiResolveNameFn ResolveName = nullptr;
  LONG(WINAPI* LiveBlocks)() = nullptr;
};

// The DLL is loaded at the first call and then shared by all the tests of the process. Its block
// count carries over from test to test, so they compare it with a count taken earlier, not with
// zero.
Provider& P() {
  static Provider p;
  return p;
}

// Logs on with no user name and no password, so it needs a live MailProfile without a Password
// line. Zero can stand for failure because a successful logon gives a nonzero session; callers
// assert on that before going on.
MapiSession LogonOrZero() {
  MapiSession s = 0;
  return P().Logon(0, nullptr, nullptr, kMapiLogonUi, 0, &s) == kMapiSuccess ? s : 0;
}

// A message to the given people (name, address) with one attached file.
struct Draft {
  // Keeps only the pointers, so both texts must outlive the Draft; the tests pass literals. The
  // casts are there because the MAPI structures have no const members.
  Draft(const char* subject, const char* text) {
    m.lpszSubject = const_cast<char*>(subject);
    m.lpszNoteText = const_cast<char*>(text);
  }
  // A null address leaves it to the provider to look the name up in the address book when the
  // message is sent.
  void To(const char* name, const char* address, ULONG cls = kMapiTo) {
    MapiRecipDesc r = {};
    r.ulRecipClass = cls;
    r.lpszName = const_cast<char*>(name);
    r.lpszAddress = const_cast<char*>(address);
    recips.push_back(r);
  }
  void Attach(const std::string& path, const char* name) {
    // The path is copied, but its pointer is not stored in the descriptor yet: a later push_back
    // may move the strings, and a short string carries its characters inside itself. get() fills
    // the pointer in.
    paths.push_back(path);
    MapiFileDesc f = {};
    f.nPosition = 0;
    f.lpszFileName = const_cast<char*>(name);
    files.push_back(f);
  }
  // Joins the parts into one message. Call it after the last To or Attach, since either may move
  // the arrays it points to; the result is valid while the Draft lives unchanged. It may be called
  // again, as the save and dialog tests do.
  MapiMessage* get() {
    // files[i] and paths[i] belong together because Attach appends to both.
    for (size_t i = 0; i < files.size(); ++i) files[i].lpszPathName = const_cast<char*>(paths[i].c_str());
    m.nRecipCount = (ULONG)recips.size();
    m.lpRecips = recips.empty() ? nullptr : recips.data();
    m.nFileCount = (ULONG)files.size();
    m.lpFiles = files.empty() ? nullptr : files.data();
    return &m;
  }
  // Zeroed, so that the fields the Draft does not set, such as the originator and the date, reach
  // the provider as null.
  MapiMessage m = {};
  std::vector<MapiRecipDesc> recips;
  std::vector<MapiFileDesc> files;
  std::vector<std::string> paths;
};

// Building a std::string from a null pointer is undefined, so null becomes a visible text. That
// also keeps a null field distinct from an empty one in the comparisons.
std::string Str(const char* s) { return s ? s : "<null>"; }

TEST(Mapi32, IsOurOwnBesideTheProgram) {
  ASSERT_NE(nullptr, P().module) << "mapi32.dll did not load";
  std::string path = mailkit::LoadedMapiPath();
  // Wine's own mapi32 would also load and answer to these names, so the path of the loaded module
  // is what shows which one is under test.
  EXPECT_TRUE(mailkit::SameFolder(path, mailkit::ProgramFolder()))
      << "loaded " << path << "; the environment needs WINEDLLOVERRIDES with mapi32=n";
  // The casts to void* let one loop check pointers of different function types.
  for (void* f : {(void*)P().Logon, (void*)P().Logoff, (void*)P().SendMail, (void*)P().FindNext,
                  (void*)P().ReadMail, (void*)P().SaveMail, (void*)P().DeleteMail, (void*)P().FreeBuffer,
                  (void*)P().Address, (void*)P().ResolveName, (void*)P().LiveBlocks})
    EXPECT_NE(nullptr, f);
}

TEST(Mapi32, LogonAndLogoffAgainstTheProfile) {
  ASSERT_NE(nullptr, P().module);
  MailProfile profile("logon");
  MapiSession s = 0;
  EXPECT_EQ(kMapiSuccess, P().Logon(0, nullptr, nullptr, kMapiLogonUi, 0, &s));
  EXPECT_NE(0u, s);
  MapiSession t = 0;
  // Asks for a session of its own while s is still open, so the two handles must differ.
  EXPECT_EQ(kMapiSuccess, P().Logon(0, const_cast<char*>("Ann Archer"), nullptr, kMapiNewSession, 0, &t));
  EXPECT_NE(s, t);
  EXPECT_EQ(kMapiLoginFailure, P().Logon(0, const_cast<char*>("Somebody"), nullptr, 0, 0, &t));
  EXPECT_EQ(kMapiLoginFailure, P().Logon(0, nullptr, const_cast<char*>("secret"), 0, 0, &t));
  EXPECT_EQ(kMapiSuccess, P().Logoff(s, 0, 0, 0));
  EXPECT_EQ(kMapiInvalidSession, P().Logoff(s, 0, 0, 0));
  char id[kMapiIdSize] = {};
  // The session is checked even for a search: after the logoff, the old handle gives the same
  // refusal as a second logoff.
  EXPECT_EQ(kMapiInvalidSession, P().FindNext(s, 0, nullptr, nullptr, 0, 0, id));
  std::vector<std::string> calls = profile.TakeCalls();
  // Each line is function, flags and result in decimal. "MAPILogon 2 0" is the kMapiNewSession
  // logon that succeeded, 3 is kMapiLoginFailure and 19 is kMapiInvalidSession.
  EXPECT_EQ((std::vector<std::string>{"MAPILogon 1 0", "MAPILogon 2 0", "MAPILogon 0 3", "MAPILogon 0 3",
                                      "MAPILogoff 0 0", "MAPILogoff 0 19", "MAPIFindNext 0 19"}),
            calls);
  // Logged off only after TakeCalls, so this call is not in the list compared above.
  P().Logoff(t, 0, 0, 0);
}

TEST(Mapi32, APasswordOfTheProfileMustBeGiven) {
  // The extra line is written before the address book, so it lands in the [Profile] section.
  MailProfile profile("password", "Password=secret\r\n");
  MapiSession s = 0;
  // kMapiLogonUi does not help here: without the password the logon fails.
  EXPECT_EQ(kMapiLoginFailure, P().Logon(0, nullptr, nullptr, kMapiLogonUi, 0, &s));
  EXPECT_EQ(kMapiLoginFailure, P().Logon(0, nullptr, const_cast<char*>("wrong"), 0, 0, &s));
  // The user may be named by address as well as by display name.
  EXPECT_EQ(kMapiSuccess,
            P().Logon(0, const_cast<char*>("ann@local"), const_cast<char*>("secret"), 0, 0, &s));
  P().Logoff(s, 0, 0, 0);
}

TEST(Mapi32, AMissingOrDamagedProfileRefusesTheLogon) {
  testkit::TestDataDir dir("mail_badprofile");
  struct Case {
    const char* what;
    const char* text;  // null: no file
  } cases[] = {
      {"no file", nullptr},
      {"no folder", "[Profile]\r\nUserName=Ann\r\nAddress=a@b\r\n"},
      {"no user", "[Profile]\r\nFolder=C:\\x\r\nAddress=a@b\r\n"},
      {"no address", "[Profile]\r\nFolder=C:\\x\r\nUserName=Ann\r\n"},
      {"not a settings file", "\x01\x02garbage\r\n\r\n"},
  };
  for (const Case& c : cases) {
    std::string path = dir.File("p.ini");
    // All cases share one path, so the file of the case before must go first; otherwise a case
    // without a file would find the old one.
    DeleteFileA(path.c_str());
    if (c.text) mailkit::WriteAll(path, c.text);
    SetEnvironmentVariableA("OV_MAPI_PROFILE", path.c_str());
    MapiSession s = 0;
    EXPECT_EQ(kMapiLoginFailure, P().Logon(0, nullptr, nullptr, kMapiLogonUi, 0, &s)) << c.what;
    // A refused logon must not hand out a session as well.
    EXPECT_EQ(0u, s) << c.what;
  }
  // Clears the variable for the last case and also for the tests that follow, as no MailProfile is
  // here to do it.
  SetEnvironmentVariableA("OV_MAPI_PROFILE", nullptr);
  MapiSession s = 0;
  EXPECT_EQ(kMapiLoginFailure, P().Logon(0, nullptr, nullptr, 0, 0, &s)) << "no variable";
}

TEST(Mapi32, SendFindReadSaveDeleteWithEveryBlockFreed) {
  MailProfile profile("roundtrip");
  MapiSession s = LogonOrZero();
  ASSERT_NE(0u, s);
  std::string attached = profile.File("notes.txt");
  mailkit::WriteAll(attached, "attached text");
  // Taken after the logon, so that only blocks from the calls below count.
  long blocksBefore = P().LiveBlocks();

  // To two local recipients, one without an address (the address book gives it).
  Draft d("Minutes", "Line one\r\nLine two\r\n");
  d.To("Bob Baker", "bob@local");
  d.To("Bea Banks", nullptr, kMapiCc);
  d.Attach(attached, "notes.txt");
  ASSERT_EQ(kMapiSuccess, P().SendMail(s, 0, d.get(), 0, 0));
  // One send makes one file in the outbox and one in the inbox, although two local recipients are
  // named: they share the inbox.
  EXPECT_EQ(1u, profile.Messages(profile.Outbox()).size());
  ASSERT_EQ(1u, profile.Messages(profile.Inbox()).size());
  std::string file = mailkit::ReadAll(profile.Inbox() + "\\" + profile.Messages(profile.Inbox())[0]);
  EXPECT_NE(std::string::npos, file.find("From: \"Ann Archer\" <ann@local>\r\n")) << file;
  EXPECT_NE(std::string::npos, file.find("To: \"Bob Baker\" <bob@local>\r\n")) << file;
  EXPECT_NE(std::string::npos, file.find("Cc: \"Bea Banks\" <bea@local>\r\n")) << file;
  EXPECT_NE(std::string::npos, file.find("Subject: Minutes\r\n")) << file;
  EXPECT_NE(std::string::npos, file.find("\r\nMessage-ID: <")) << file;
  EXPECT_NE(std::string::npos, file.find("\r\n\r\nLine one\r\nLine two\r\n")) << file;

  char id[kMapiIdSize] = {};
  // A null seed starts the search at the first message.
  ASSERT_EQ(kMapiSuccess, P().FindNext(s, 0, nullptr, nullptr, kMapiUnreadOnly, 0, id));
  // The identifier is the name of the message file without ".eml"; the buffer needs one more byte
  // for the final zero.
  EXPECT_EQ(22u, strlen(id));

  // Peek: everything, and the message stays unread.
  MapiMessage* m = nullptr;
  ASSERT_EQ(kMapiSuccess, P().ReadMail(s, 0, id, kMapiPeek, 0, &m));
  ASSERT_NE(nullptr, m);
  EXPECT_EQ("Minutes", Str(m->lpszSubject));
  EXPECT_EQ("Line one\r\nLine two\r\n", Str(m->lpszNoteText));
  EXPECT_EQ(kMapiUnread, m->flFlags);
  EXPECT_EQ(16u, strlen(m->lpszDateReceived));  // "YYYY/MM/DD HH:MM"
  ASSERT_NE(nullptr, m->lpOriginator);
  EXPECT_EQ("Ann Archer", Str(m->lpOriginator->lpszName));
  EXPECT_EQ("ann@local", Str(m->lpOriginator->lpszAddress));
  ASSERT_EQ(2u, m->nRecipCount);
  EXPECT_EQ("Bob Baker", Str(m->lpRecips[0].lpszName));
  EXPECT_EQ((ULONG)kMapiTo, m->lpRecips[0].ulRecipClass);
  EXPECT_EQ("bea@local", Str(m->lpRecips[1].lpszAddress));
  EXPECT_EQ((ULONG)kMapiCc, m->lpRecips[1].ulRecipClass);
  ASSERT_EQ(1u, m->nFileCount);
  // The path given back is the one that was attached, not that of a copy.
  EXPECT_EQ(attached, Str(m->lpFiles[0].lpszPathName));
  EXPECT_EQ("notes.txt", Str(m->lpFiles[0].lpszFileName));
  // The message with its texts, recipients and files counts as one block, so one FreeBuffer
  // releases it all. Freeing it again is refused and leaves the count alone.
  EXPECT_EQ(blocksBefore + 1, P().LiveBlocks());
  EXPECT_EQ(kMapiSuccess, P().FreeBuffer(m));
  EXPECT_EQ(kMapiFailure, P().FreeBuffer(m)) << "freed twice";
  char unread[kMapiIdSize] = {};
  EXPECT_EQ(kMapiSuccess, P().FindNext(s, 0, nullptr, nullptr, kMapiUnreadOnly, 0, unread));

  // Envelope only, attachments suppressed, body as file.
  struct Case {
    ULONG flags;
    const char* text;
    ULONG files;
  } cases[] = {
      {kMapiPeek | kMapiEnvelopeOnly, "", 0},
      {kMapiPeek | kMapiSuppressAttach, "Line one\r\nLine two\r\n", 0},
      {kMapiPeek | kMapiBodyAsFile, "", 2},
  };
  for (const Case& c : cases) {
    m = nullptr;
    ASSERT_EQ(kMapiSuccess, P().ReadMail(s, 0, id, c.flags, 0, &m)) << c.flags;
    EXPECT_EQ("Minutes", Str(m->lpszSubject)) << c.flags;
    // A body left out comes back as an empty string, not as null, which Str would show as
    // "<null>".
    EXPECT_EQ(c.text, Str(m->lpszNoteText)) << c.flags;
    EXPECT_EQ(c.files, m->nFileCount) << c.flags;
    // The body is put first in the file list, before the attachment, hence two files. The test
    // deletes it before FreeBuffer, because the path lies in the message block.
    if (c.flags & kMapiBodyAsFile) {
      EXPECT_EQ("Line one\r\nLine two\r\n", mailkit::ReadAll(m->lpFiles[0].lpszPathName));
      DeleteFileA(m->lpFiles[0].lpszPathName);
    }
    P().FreeBuffer(m);
  }

  // Read without peek: no longer unread.
  ASSERT_EQ(kMapiSuccess, P().ReadMail(s, 0, id, 0, 0, &m));
  P().FreeBuffer(m);
  EXPECT_EQ(kMapiNoMessages, P().FindNext(s, 0, nullptr, nullptr, kMapiUnreadOnly, 0, unread));

  // Save over the existing identifier, then as a new message.
  Draft changed("Minutes (corrected)", "Only line");
  changed.To("Bob Baker", "bob@local");
  // SaveMail both reads and writes this buffer: a filled one names the message to replace, an
  // empty one receives a new identifier. The copy keeps id intact for the comparison.
  char same[kMapiIdSize];
  lstrcpyA(same, id);
  ASSERT_EQ(kMapiSuccess, P().SaveMail(s, 0, changed.get(), 0, 0, same));
  EXPECT_STREQ(id, same);
  ASSERT_EQ(kMapiSuccess, P().ReadMail(s, 0, id, kMapiPeek, 0, &m));
  EXPECT_EQ("Minutes (corrected)", Str(m->lpszSubject));
  EXPECT_EQ("Only line", Str(m->lpszNoteText));
  P().FreeBuffer(m);
  char fresh[kMapiIdSize] = {};
  ASSERT_EQ(kMapiSuccess, P().SaveMail(s, 0, changed.get(), 0, 0, fresh));
  EXPECT_STRNE(id, fresh);
  // The replaced message and the new one; the first save added no file.
  EXPECT_EQ(2u, profile.Messages(profile.Inbox()).size());

  EXPECT_EQ(kMapiSuccess, P().DeleteMail(s, 0, id, 0, 0));
  EXPECT_EQ(kMapiInvalidMessage, P().DeleteMail(s, 0, id, 0, 0));
  EXPECT_EQ(kMapiInvalidMessage, P().ReadMail(s, 0, id, 0, 0, &m));
  EXPECT_EQ(kMapiSuccess, P().DeleteMail(s, 0, fresh, 0, 0));
  EXPECT_EQ(0u, profile.Messages(profile.Inbox()).size());
  EXPECT_EQ(blocksBefore, P().LiveBlocks());

  std::vector<std::string> calls = profile.TakeCalls();
  ASSERT_GE(calls.size(), 6u);
  // The flags 32 and 128 are kMapiUnreadOnly and kMapiPeek, and the result 2 is the second
  // FreeBuffer refused with kMapiFailure. LiveBlocks was called in between but leaves no line, so
  // these positions hold.
  EXPECT_EQ("MAPILogon 1 0", calls[0]);
  EXPECT_EQ("MAPISendMail 0 0", calls[1]);
  EXPECT_EQ("MAPIFindNext 32 0", calls[2]);
  EXPECT_EQ("MAPIReadMail 128 0", calls[3]);
  EXPECT_EQ("MAPIFreeBuffer 0 0", calls[4]);
  EXPECT_EQ("MAPIFreeBuffer 0 2", calls[5]);
  P().Logoff(s, 0, 0, 0);
}

TEST(Mapi32, FindNextWalksInArrivalOrderAndFiltersUnread) {
  MailProfile profile("order");
  MapiSession s = LogonOrZero();
  ASSERT_NE(0u, s);
  for (const char* subject : {"first", "second", "third"}) {
    Draft d(subject, "x");
    d.To("Ann Archer", "ann@local");
    ASSERT_EQ(kMapiSuccess, P().SendMail(s, 0, d.get(), 0, 0));
  }
  std::vector<std::string> ids;
  // Empty at first, which starts the walk at the beginning. The same buffer is then seed and
  // result, so each call goes on from the message found last.
  char id[kMapiIdSize] = {};
  while (P().FindNext(s, 0, nullptr, id, kMapiGuaranteeFifo, 0, id) == kMapiSuccess) ids.push_back(id);
  ASSERT_EQ(3u, ids.size());
  std::vector<std::string> subjects;
  for (const std::string& each : ids) {
    MapiMessage* m = nullptr;
    // kMapiPeek keeps the three messages unread, which the unread walk below depends on.
    ASSERT_EQ(kMapiSuccess,
              P().ReadMail(s, 0, const_cast<char*>(each.c_str()), kMapiEnvelopeOnly | kMapiPeek, 0, &m));
    // The subject is copied into a string before FreeBuffer takes the block away.
    subjects.push_back(m->lpszSubject);
    P().FreeBuffer(m);
  }
  EXPECT_EQ((std::vector<std::string>{"first", "second", "third"}), subjects);
  // Read the second: the unread walk skips it.
  MapiMessage* m = nullptr;
  ASSERT_EQ(kMapiSuccess, P().ReadMail(s, 0, const_cast<char*>(ids[1].c_str()), 0, 0, &m));
  P().FreeBuffer(m);
  std::vector<std::string> unread;
  // Without this the walk would go on from where the first one ended instead of starting over.
  id[0] = 0;
  while (P().FindNext(s, 0, nullptr, id, kMapiUnreadOnly | kMapiGuaranteeFifo, 0, id) == kMapiSuccess)
    unread.push_back(id);
  EXPECT_EQ((std::vector<std::string>{ids[0], ids[2]}), unread);
  P().Logoff(s, 0, 0, 0);
}

TEST(Mapi32, ResolveNameFoundUnknownAmbiguous) {
  MailProfile profile("resolve");
  MapiSession s = LogonOrZero();
  ASSERT_NE(0u, s);
  long before = P().LiveBlocks();
  struct Case {
    const char* name;
    ULONG result;
    const char* address;
  } cases[] = {
      {"Bob Baker", kMapiSuccess, "bob@local"},   {"bob baker", kMapiSuccess, "bob@local"},
      {"bea@local", kMapiSuccess, "bea@local"},   {"Archer", kMapiSuccess, "ann@local"},
      {"Nobody", kMapiUnknownRecipient, nullptr}, {"", kMapiUnknownRecipient, nullptr},
      {"Ba", kMapiAmbiguousRecipient, nullptr},   {"x@y.org", kMapiSuccess, "x@y.org"},
  };
  for (const Case& c : cases) {
    MapiRecipDesc* r = nullptr;
    EXPECT_EQ(c.result, P().ResolveName(s, 0, const_cast<char*>(c.name), 0, 0, &r)) << c.name;
    if (c.address) {
      ASSERT_NE(nullptr, r) << c.name;
      EXPECT_EQ(c.address, Str(r->lpszAddress)) << c.name;
      P().FreeBuffer(r);
    } else {
      // A failed lookup hands back no block, so there is nothing to free.
      EXPECT_EQ(nullptr, r) << c.name;
    }
  }
  EXPECT_EQ(before, P().LiveBlocks());
  // A recipient without an address that the book does not know stops the send.
  Draft d("s", "t");
  d.To("Nobody", nullptr);
  EXPECT_EQ(kMapiUnknownRecipient, P().SendMail(s, 0, d.get(), 0, 0));
  Draft none("s", "t");
  EXPECT_EQ(kMapiInvalidRecips, P().SendMail(s, 0, none.get(), 0, 0));
  Draft missing("s", "t");
  missing.To("Bob Baker", "bob@local");
  missing.Attach(profile.File("no such file"), "x");
  EXPECT_EQ(kMapiAttachmentNotFound, P().SendMail(s, 0, missing.get(), 0, 0));
  // None of the three refused sends may leave a file behind.
  EXPECT_TRUE(profile.Messages(profile.Outbox()).empty());
  P().Logoff(s, 0, 0, 0);
}

TEST(Mapi32, IdentifiersThatAreNotOursAndDamagedFilesAreRefused) {
  MailProfile profile("badid");
  MapiSession s = LogonOrZero();
  ASSERT_NE(0u, s);
  Draft d("whole", "body");
  d.To("Ann Archer", "ann@local");
  ASSERT_EQ(kMapiSuccess, P().SendMail(s, 0, d.get(), 0, 0));
  char id[kMapiIdSize] = {};
  ASSERT_EQ(kMapiSuccess, P().FindNext(s, 0, nullptr, nullptr, 0, 0, id));
  MapiMessage* m = nullptr;
  // An identifier becomes a file name in the inbox, so one holding a path must not reach the other
  // box. The all-digit one is refused although it has 22 characters, the length of a real one.
  for (const char* bad : {"", "..\\outbox\\x", "20261213063000123-000", "2026121306300012340000", "abc"}) {
    EXPECT_EQ(kMapiInvalidMessage, P().ReadMail(s, 0, const_cast<char*>(bad), 0, 0, &m)) << bad;
    EXPECT_EQ(kMapiInvalidMessage, P().DeleteMail(s, 0, const_cast<char*>(bad), 0, 0)) << bad;
  }
  char seed[kMapiIdSize] = "not ours";
  // Only an empty or null seed means the beginning; an unknown text is refused rather than taken
  // as a fresh start.
  EXPECT_EQ(kMapiInvalidMessage, P().FindNext(s, 0, nullptr, seed, 0, 0, seed));
  // The file cut short at every length inside its headers.
  std::string path = profile.Inbox() + "\\" + id + ".eml";
  std::string whole = mailkit::ReadAll(path);
  size_t headers = whole.find("\r\n\r\n");
  // Cuts at 0, 7, 14 and so on, up to at most two bytes past the last header's text. The blank
  // line that ends the headers is therefore incomplete in each case.
  for (size_t n = 0; n < headers + 3; n += 7) {
    mailkit::WriteAll(path, whole.substr(0, n));
    m = nullptr;
    EXPECT_EQ(kMapiInvalidMessage, P().ReadMail(s, 0, id, kMapiPeek, 0, &m)) << n;
    EXPECT_EQ(nullptr, m);
  }
  // With its bytes restored the message reads again, so the refusals came from the content and
  // left no lasting mark.
  mailkit::WriteAll(path, whole);
  ASSERT_EQ(kMapiSuccess, P().ReadMail(s, 0, id, kMapiPeek, 0, &m));
  P().FreeBuffer(m);
  P().Logoff(s, 0, 0, 0);
}

TEST(Mapi32, AFolderItCannotWriteFailsTheSend) {
  MailProfile profile("readonly");
  // The boxes are plain files: nothing can be written inside them.
  CreateDirectoryA(profile.Folder().c_str(), nullptr);
  mailkit::WriteAll(profile.Outbox(), "in the way");
  mailkit::WriteAll(profile.Inbox(), "in the way");
  // The logon still succeeds: boxes that cannot be used show up only in the calls that need them.
  MapiSession s = LogonOrZero();
  ASSERT_NE(0u, s);
  Draft d("s", "t");
  d.To("Bob Baker", "bob@local");
  EXPECT_EQ(kMapiAccessDenied, P().SendMail(s, 0, d.get(), 0, 0));
  char id[kMapiIdSize] = {};
  EXPECT_EQ(kMapiAccessDenied, P().SaveMail(s, 0, d.get(), 0, 0, id));
  // A search reports an unusable inbox as having no messages, not as an error.
  EXPECT_EQ(kMapiNoMessages, P().FindNext(s, 0, nullptr, nullptr, 0, 0, id));
  P().Logoff(s, 0, 0, 0);
}

TEST(Mapi32, TheDialogsAreAnsweredByTheTest) {
  MailProfile profile("dialogs");
  MapiSession s = LogonOrZero();
  ASSERT_NE(0u, s);
  {
    // The send dialog: the recipients changed to one name, then OK.
    testkit::BoxAnswerer boxes;
    // The answer is set before the send, which waits in its dialog until that is closed. Item 101
    // is the field with the recipients' names.
    boxes.Script(IDOK, [](HWND box) {
      EXPECT_EQ("Bob Baker", testkit::ItemText(box, 101));
      testkit::SetItemText(box, 101, "Bea Banks");
      return 0;
    });
    Draft d("By dialog", "t");
    d.To("Bob Baker", "bob@local");
    EXPECT_EQ(kMapiSuccess, P().SendMail(s, 0, d.get(), kMapiDialog, 0));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Send Mail", boxes.Boxes()[0].caption);
    // Cancelled: nothing is sent.
    boxes.Script(IDCANCEL);
    // The same draft, still addressed to Bob Baker: what was typed into the first dialog did not
    // matter to it, and the abort leaves the outbox at one file.
    EXPECT_EQ(kMapiUserAbort, P().SendMail(s, 0, d.get(), kMapiDialog, 0));
  }
  EXPECT_EQ(1u, profile.Messages(profile.Outbox()).size());
  std::string sent = mailkit::ReadAll(profile.Outbox() + "\\" + profile.Messages(profile.Outbox())[0]);
  // The name typed in the dialog replaced the draft's recipient, and its address came from the
  // book.
  EXPECT_NE(std::string::npos, sent.find("To: \"Bea Banks\" <bea@local>\r\n")) << sent;
  {
    testkit::BoxAnswerer boxes;
    boxes.Script(IDOK, [](HWND box) {
      // Names are separated by a semicolon and resolved one by one; "bob" is enough to find Bob
      // Baker.
      testkit::SetItemText(box, 101, "Ann Archer; bob");
      return 0;
    });
    ULONG count = 0;
    MapiRecipDesc* got = nullptr;
    // The 4 is the number of edit fields, the most that is accepted; the call with 5 below is
    // refused.
    ASSERT_EQ(kMapiSuccess, P().Address(s, 0, nullptr, 4, nullptr, 0, nullptr, 0, 0, &count, &got));
    ASSERT_EQ(2u, count);
    EXPECT_EQ("ann@local", Str(got[0].lpszAddress));
    EXPECT_EQ("Bob Baker", Str(got[1].lpszName));
    // Both recipients came as one array, freed by a single call.
    P().FreeBuffer(got);
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Address Book", boxes.Boxes()[0].caption);
    EXPECT_EQ(kMapiInvalidEditFields, P().Address(s, 0, nullptr, 5, nullptr, 0, nullptr, 0, 0, &count, &got));
  }
  P().Logoff(s, 0, 0, 0);
}

}  // namespace
