// mapi32.dll: our Simple MAPI provider over a local mail folder (see mapiprovider.h for
// the profile and the files). The ten entry points of the contract, plus
// OvMapiLiveBlocks for the tests. Every call is written to the call log.
#include <cstdio>
#include <cstring>
#include <map>

#include "mapiprovider.h"

// Exports each entry point under its C name, so a program that looks a function up by name in the
// DLL finds it without C++ name mangling.
#define MAPI_EXPORT extern "C" __declspec(dllexport)

using namespace mapi;

namespace {

// Limit on sessions open at one time. MAPILogon compares it with the size of the table, so a
// logoff makes room for another logon.
const size_t kMaxSessions = 16;

// Guards the session table and g_nextSession. The static pointer makes the critical section
// initialise once, on first use, even when two threads arrive together.
CRITICAL_SECTION* SessionLock() {
  static CRITICAL_SECTION* cs = [] {
    static CRITICAL_SECTION c;
    InitializeCriticalSection(&c);
    return &c;
  }();
  return cs;
}

// Call it only while holding SessionLock(). The map is allocated and never deleted, so a call made
// late in process exit still finds it.
std::map<MapiSession, Profile>& Sessions() {
  static std::map<MapiSession, Profile>* s = new std::map<MapiSession, Profile>;
  return *s;
}

// Read and advanced only under SessionLock(). It starts at 1 because MAPILogon writes 0 to the
// caller's handle until a logon succeeds.
MapiSession g_nextSession = 1;

// The session's profile, copied; false when session is not one of ours.
bool SessionProfile(MapiSession session, Profile& out) {
  // The copy is taken inside the lock so that the caller can go on using its profile with no lock
  // held, even if another thread logs the session off meanwhile.
  EnterCriticalSection(SessionLock());
  auto at = Sessions().find(session);
  bool found = at != Sessions().end();
  if (found) out = at->second;
  LeaveCriticalSection(SessionLock());
  return found;
}

// Passes the result through, so an entry point can log and return in one statement. Each return
// path of the session and mail calls goes through here; a new early return must do the same or the
// call is missing from the log.
ULONG Logged(const char* function, ULONG flags, ULONG result) {
  LogCall(function, flags, result);
  return result;
}

// Compares without regard to case. A null a matches nothing, not even an empty b.
bool SameText(const char* a, const std::string& b) { return a && lstrcmpiA(a, b.c_str()) == 0; }

// Gives every recipient without an address the one the address book has for its name.
ULONG ResolveMissing(const Profile& p, std::vector<Person>& people) {
  // Changes the list in place and stops at the first name that fails, leaving the ones before it
  // already filled in. MAPISendMail passes its own copy, so the caller's records stay as they
  // were.
  for (Person& r : people) {
    if (!r.address.empty()) continue;
    Person found;
    ULONG result = Resolve(p, r.name, found);
    if (result != kMapiSuccess) return result;
    r.address = found.address;
    // Reached when both name and address were empty; a name the caller gave is kept even if the
    // book spells it differently.
    if (r.name.empty()) r.name = found.name;
  }
  return kMapiSuccess;
}

// "a; b" into the recipients it names (class To), each resolved.
ULONG PeopleFromLine(const Profile& p, const std::string& line, std::vector<Person>& out) {
  // For "Ann; Bob" (8 characters) the first piece ends at 3 and start becomes 4; the second piece
  // is " Bob", end becomes 8 and start 9, which ends the loop.
  size_t start = 0;
  while (start <= line.size()) {
    size_t end = line.find(';', start);
    if (end == std::string::npos) end = line.size();
    std::string name = line.substr(start, end - start);
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // Blank pieces, as in "a;;b" or after a trailing semicolon, are skipped rather than refused,
    // so an empty line gives an empty list and success.
    if (!name.empty()) {
      Person found;
      ULONG result = Resolve(p, name, found);
      if (result != kMapiSuccess) return result;
      found.cls = kMapiTo;
      out.push_back(found);
    }
    start = end + 1;
  }
  return kMapiSuccess;
}

// Shows the name where there is one, else the address. The result is what the user edits in the
// dialog and what PeopleFromLine splits again, so both must keep to the semicolon as separator.
std::string NamesLine(const std::vector<Person>& people) {
  std::string line;
  for (const Person& r : people) line += (line.empty() ? "" : "; ") + (r.name.empty() ? r.address : r.name);
  return line;
}

// Writes the body into a new file of the temporary folder: its path, or "".
std::string BodyFile(const std::string& body) {
  char dir[MAX_PATH], path[MAX_PATH];
  // With 0 as its number GetTempFileNameA picks an unused name and creates the empty file, which
  // reserves it; the fopen below then opens that same file for writing.
  if (!GetTempPathA(MAX_PATH, dir) || !GetTempFileNameA(dir, "mb", 0, path)) return "";
  FILE* f = fopen(path, "wb");
  if (!f) return "";
  bool ok = fwrite(body.data(), 1, body.size(), f) == body.size();
  // fclose stands first in the condition so that the file is closed even after a short write. Its
  // result counts too, because buffered bytes may reach the disk only here.
  ok = fclose(f) == 0 && ok;
  if (!ok) DeleteFileA(path);
  return ok ? path : "";
}

}  // namespace

MAPI_EXPORT ULONG WINAPI MAPILogon(ULONG_PTR, LPSTR profileName, LPSTR password, ULONG flags, ULONG,
                                   MapiSession* session) {
  const char* fn = "MAPILogon";
  // Without a place for the handle the session could never be used or closed, so this is refused
  // before anything is loaded.
  if (!session) return Logged(fn, flags, kMapiFailure);
  *session = 0;
  Profile p;
  if (!LoadProfile(p)) return Logged(fn, flags, kMapiLoginFailure);
  // A null or empty profile name accepts the one profile there is. A given name may be either the
  // user's name or the address, in any case.
  if (profileName && *profileName && !SameText(profileName, p.userName) && !SameText(profileName, p.address))
    return Logged(fn, flags, kMapiLoginFailure);
  // A given password must match; none given logs on only to a profile without one.
  std::string given = password ? password : "";
  // Unlike the profile name, the password is compared exactly, including case.
  if (given != p.password) return Logged(fn, flags, kMapiLoginFailure);
  EnterCriticalSection(SessionLock());
  ULONG result = kMapiTooManySessions;
  // The size test, the new number and the insertion share one lock, so two logons at once cannot
  // both take the last place. With 15 sessions open a logon succeeds; with 16 it gets
  // kMapiTooManySessions.
  if (Sessions().size() < kMaxSessions) {
    *session = g_nextSession++;
    // The session keeps its own copy of the profile, and later calls work from that copy rather
    // than loading the profile again.
    Sessions()[*session] = p;
    result = kMapiSuccess;
  }
  LeaveCriticalSection(SessionLock());
  return Logged(fn, flags, result);
}

MAPI_EXPORT ULONG WINAPI MAPILogoff(MapiSession session, ULONG_PTR, ULONG flags, ULONG) {
  EnterCriticalSection(SessionLock());
  // erase returns the number of entries removed, so lookup and removal are one step. A second
  // logoff of the same session finds nothing and gets kMapiInvalidSession.
  bool known = Sessions().erase(session) == 1;
  LeaveCriticalSection(SessionLock());
  return Logged("MAPILogoff", flags, known ? kMapiSuccess : kMapiInvalidSession);
}

MAPI_EXPORT ULONG WINAPI MAPISendMail(MapiSession session, ULONG_PTR uiParam, MapiMessage* message,
                                      ULONG flags, ULONG) {
  const char* fn = "MAPISendMail";
  Profile p;
  if (!SessionProfile(session, p)) return Logged(fn, flags, kMapiInvalidSession);
  if (!message) return Logged(fn, flags, kMapiFailure);
  // Works on a copy from here on: recipients, sender, date and flags are changed below, and the
  // caller's message must not show it.
  Mail m = FromRecords(*message);
  if (flags & kMapiDialog) {
    // The user may change the recipients before it goes.
    std::string to = NamesLine(m.recipients);
    // EditLine returns true only for OK, so Cancel ends the call with nothing written.
    if (!EditLine((HWND)uiParam, "Send Mail", "To:", to)) return Logged(fn, flags, kMapiUserAbort);
    std::vector<Person> people;
    ULONG result = PeopleFromLine(p, to, people);
    if (result != kMapiSuccess) return Logged(fn, flags, result);
    // An unchanged line keeps the original records with their classes and entry ids. An edited
    // line replaces the whole list with people from PeopleFromLine, who all have class To.
    if (to != NamesLine(m.recipients)) m.recipients = people;
  }
  // Checked after the dialog, since the user may have filled in an empty list or cleared a full
  // one.
  if (m.recipients.empty()) return Logged(fn, flags, kMapiInvalidRecips);
  // Render writes headers for To, Cc and Bcc only, so a recipient of another class would be
  // missing from the stored message.
  for (const Person& r : m.recipients)
    if (r.cls < kMapiTo || r.cls > kMapiBcc) return Logged(fn, flags, kMapiBadRecipType);
  ULONG result = ResolveMissing(p, m.recipients);
  if (result != kMapiSuccess) return Logged(fn, flags, result);
  // The stored message records only the path of an attachment, not its contents, so a file that is
  // not there now is refused before either box is written.
  for (const Attachment& a : m.files)
    if (GetFileAttributesA(a.path.c_str()) == INVALID_FILE_ATTRIBUTES)
      return Logged(fn, flags, kMapiAttachmentNotFound);
  // The sender is taken from the session's profile, whatever originator the caller supplied.
  m.hasFrom = true;
  m.from = Person();
  m.from.cls = kMapiOrig;
  m.from.name = p.userName;
  m.from.address = p.address;
  Now(m.dateHeader, m.received);
  // With no Message-ID set, WriteNewMail makes one from the identifier it assigns, separately for
  // the outbox and the inbox copy.
  m.messageIdHeader.clear();
  Mail sent = m;
  // Of the caller's flags only the receipt request is kept; sent and unread are set here according
  // to the box.
  sent.flags = (m.flags & kMapiReceiptRequested) | kMapiSent;
  std::string id;
  // The outbox comes first, so when this write fails nothing is delivered.
  result = WriteNewMail(p, Box::kOutbox, sent, id);
  if (result != kMapiSuccess) return Logged(fn, flags, result);
  bool local = false;
  // One local recipient is enough, and the inbox gets a single copy however many of them are
  // local.
  for (const Person& r : m.recipients) local = local || IsLocal(p, r.address);
  if (local) {
    Mail delivered = m;
    delivered.flags = (m.flags & kMapiReceiptRequested) | kMapiUnread;
    result = WriteNewMail(p, Box::kInbox, delivered, id);
  }
  return Logged(fn, flags, result);
}

MAPI_EXPORT ULONG WINAPI MAPIFindNext(MapiSession session, ULONG_PTR, LPSTR messageType, LPSTR seedId,
                                      ULONG flags, ULONG, LPSTR messageId) {
  const char* fn = "MAPIFindNext";
  Profile p;
  if (!SessionProfile(session, p)) return Logged(fn, flags, kMapiInvalidSession);
  if (!messageId) return Logged(fn, flags, kMapiFailure);
  std::string seed = seedId ? seedId : "";
  // An empty seed means start from the oldest message. A seed only has to have the right form; the
  // message it names may already be deleted, and the walk still goes on from its place.
  if (!seed.empty() && !IsOwnId(seed.c_str())) return Logged(fn, flags, kMapiInvalidMessage);
  std::string type = messageType ? messageType : "";
  // Identifiers are in order of arrival: the walk is always first in, first out.
  for (const std::string& id : ListIds(p, Box::kInbox)) {
    // Identifiers have a fixed width, so comparing them as text compares their times. After a seed
    // ending in 006-0000, the next of the same millisecond ends in 006-0001.
    if (!seed.empty() && id <= seed) continue;
    // The file is opened only when a filter needs its contents. Under a filter, a message that
    // cannot be read is passed over and does not end the walk.
    if ((flags & kMapiUnreadOnly) || !type.empty()) {
      Mail m;
      if (ReadMailFile(p, Box::kInbox, id, m) != kMapiSuccess) continue;
      if ((flags & kMapiUnreadOnly) && !(m.flags & kMapiUnread)) continue;
      if (!type.empty() && m.type != type) continue;
    }
    // The caller's buffer must hold kMapiIdSize characters; lstrcpynA cuts at that size and always
    // ends the text with a zero.
    lstrcpynA(messageId, id.c_str(), kMapiIdSize);
    return Logged(fn, flags, kMapiSuccess);
  }
  return Logged(fn, flags, kMapiNoMessages);
}

MAPI_EXPORT ULONG WINAPI MAPIReadMail(MapiSession session, ULONG_PTR, LPSTR messageId, ULONG flags, ULONG,
                                      MapiMessage** message) {
  const char* fn = "MAPIReadMail";
  Profile p;
  if (!SessionProfile(session, p)) return Logged(fn, flags, kMapiInvalidSession);
  if (!message) return Logged(fn, flags, kMapiFailure);
  *message = nullptr;
  std::string id = messageId ? messageId : "";
  Mail m;
  // A null identifier has become an empty string by now, which ReadMailFile refuses as
  // kMapiInvalidMessage.
  ULONG result = ReadMailFile(p, Box::kInbox, id, m);
  if (result != kMapiSuccess) return Logged(fn, flags, result);
  if (!(flags & kMapiPeek) && (m.flags & kMapiUnread)) {
    // Only the stored copy loses the unread flag. The message handed back is made from m, so the
    // caller still sees that it was unread before this call. With kMapiPeek the file is not
    // touched.
    Mail read = m;
    read.flags &= ~(ULONG)kMapiUnread;
    result = RewriteMail(p, Box::kInbox, id, read);
    if (result != kMapiSuccess) return Logged(fn, flags, result);
  }
  Mail out = m;
  if (flags & kMapiEnvelopeOnly) {
    // Envelope-only takes precedence: the body file and attachment flags are looked at only in the
    // other branch, so no temporary file is made here.
    out.body.clear();
    out.files.clear();
  } else {
    // This must come before the body file is inserted, or suppressing attachments would drop the
    // body as well.
    if (flags & kMapiSuppressAttach) out.files.clear();
    if (flags & kMapiBodyAsFile) {
      std::string path = BodyFile(out.body);
      if (path.empty()) return Logged(fn, flags, kMapiAttachmentWriteFailure);
      Attachment body;
      body.path = path;
      body.position = 0xFFFFFFFF;  // not placed in the text
      // The body file goes first in the list, ahead of the message's own attachments, and the text
      // itself is then left empty.
      out.files.insert(out.files.begin(), body);
      out.body.clear();
    }
  }
  *message = MessageBlock(out);
  return Logged(fn, flags, *message ? kMapiSuccess : kMapiInsufficientMemory);
}

MAPI_EXPORT ULONG WINAPI MAPISaveMail(MapiSession session, ULONG_PTR, MapiMessage* message, ULONG flags,
                                      ULONG, LPSTR messageId) {
  const char* fn = "MAPISaveMail";
  Profile p;
  if (!SessionProfile(session, p)) return Logged(fn, flags, kMapiInvalidSession);
  if (!message || !messageId) return Logged(fn, flags, kMapiFailure);
  Mail m = FromRecords(*message);
  Now(m.dateHeader, m.received);
  ULONG result;
  // An empty identifier asks for a new message, and the one assigned is written back to the same
  // buffer, which therefore needs kMapiIdSize characters. A filled one replaces that message.
  if (!*messageId) {
    std::string id;
    result = WriteNewMail(p, Box::kInbox, m, id);
    if (result == kMapiSuccess) lstrcpynA(messageId, id.c_str(), kMapiIdSize);
  } else {
    Mail old;
    result = ReadMailFile(p, Box::kInbox, messageId, old);
    if (result == kMapiSuccess) {
      // The old file is read first to carry its Message-ID over, so a message keeps the same one
      // through every save. A message that cannot be read is not replaced.
      m.messageIdHeader = old.messageIdHeader;
      result = RewriteMail(p, Box::kInbox, messageId, m);
    }
  }
  return Logged(fn, flags, result);
}

MAPI_EXPORT ULONG WINAPI MAPIDeleteMail(MapiSession session, ULONG_PTR, LPSTR messageId, ULONG flags, ULONG) {
  const char* fn = "MAPIDeleteMail";
  Profile p;
  if (!SessionProfile(session, p)) return Logged(fn, flags, kMapiInvalidSession);
  // The identifier becomes part of a path below. IsOwnId admits digits and one dash only, so no
  // separator or wildcard gets into it, and a null is refused here too.
  if (!IsOwnId(messageId)) return Logged(fn, flags, kMapiInvalidMessage);
  std::string path = BoxPath(p, Box::kInbox) + "\\" + messageId + ".eml";
  if (DeleteFileA(path.c_str())) return Logged(fn, flags, kMapiSuccess);
  // Read straight after the failed delete, before another call can change it.
  DWORD error = GetLastError();
  bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  return Logged(fn, flags, missing ? kMapiInvalidMessage : kMapiAccessDenied);
}

MAPI_EXPORT ULONG WINAPI MAPIFreeBuffer(LPVOID block) {
  // Freeing null succeeds and does nothing, as free does.
  if (!block) return Logged("MAPIFreeBuffer", 0, kMapiSuccess);
  // Only a block that this DLL handed out and that is still live is freed; other pointers give
  // kMapiFailure.
  return Logged("MAPIFreeBuffer", 0, FreeBlock(block) ? kMapiSuccess : kMapiFailure);
}

MAPI_EXPORT ULONG WINAPI MAPIAddress(MapiSession session, ULONG_PTR uiParam, LPSTR caption, ULONG editFields,
                                     LPSTR, ULONG recipCount, MapiRecipDesc* recips, ULONG flags, ULONG,
                                     ULONG* newCount, MapiRecipDesc** newRecips) {
  const char* fn = "MAPIAddress";
  Profile p;
  if (!SessionProfile(session, p)) return Logged(fn, flags, kMapiInvalidSession);
  if (!newCount || !newRecips) return Logged(fn, flags, kMapiFailure);
  *newCount = 0;
  *newRecips = nullptr;
  // Values from 0 to 4 are accepted. They are not told apart except for 0, which returns no
  // recipients whatever the line says.
  if (editFields > 4) return Logged(fn, flags, kMapiInvalidEditFields);
  std::vector<Person> people;
  // A null array counts as empty even when recipCount is not zero.
  for (ULONG i = 0; recips && i < recipCount; ++i) people.push_back(FromRecord(recips[i]));
  std::string line = NamesLine(people);
  if (!EditLine((HWND)uiParam, caption && *caption ? caption : "Address Book",
                "Recipients (separated by ;):", line))
    return Logged(fn, flags, kMapiUserAbort);
  std::vector<Person> chosen;
  if (editFields > 0) {
    ULONG result = PeopleFromLine(p, line, chosen);
    if (result != kMapiSuccess) return Logged(fn, flags, result);
  }
  // Recipients the user left as they were keep their class and entry id.
  for (Person& c : chosen)
    for (const Person& old : people)
      if (old.address == c.address && old.cls != kMapiOrig) {
        c.cls = old.cls;
        c.entryId = old.entryId;
        break;
      }
  // An empty list still gives a block, so null here always means that memory ran out, and the
  // caller frees the result in the same way with a count of 0.
  MapiRecipDesc* block = RecipientBlock(chosen);
  if (!block) return Logged(fn, flags, kMapiInsufficientMemory);
  *newCount = (ULONG)chosen.size();
  *newRecips = block;
  return Logged(fn, flags, kMapiSuccess);
}

MAPI_EXPORT ULONG WINAPI MAPIResolveName(MapiSession session, ULONG_PTR, LPSTR name, ULONG flags, ULONG,
                                         MapiRecipDesc** recip) {
  const char* fn = "MAPIResolveName";
  Profile p;
  if (!SessionProfile(session, p)) return Logged(fn, flags, kMapiInvalidSession);
  if (!recip) return Logged(fn, flags, kMapiFailure);
  *recip = nullptr;
  Person found;
  ULONG result = Resolve(p, name ? name : "", found);
  if (result != kMapiSuccess) return Logged(fn, flags, result);
  // Returns one record in a block of its own, with class To so that it can go straight into a
  // recipient list.
  found.cls = kMapiTo;
  *recip = RecipientBlock({found});
  return Logged(fn, flags, *recip ? kMapiSuccess : kMapiInsufficientMemory);
}

// Blocks handed out and not yet freed (for the tests).
MAPI_EXPORT LONG WINAPI OvMapiLiveBlocks() { return LiveBlocks(); }
