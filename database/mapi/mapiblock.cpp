// The caller's records: a message read from them, and the blocks handed out. Each block
// holds its records, strings and entry ids in one allocation, so that one
// MAPIFreeBuffer frees it; the live blocks are counted for the tests.
#include <cstdlib>
#include <cstring>
#include <set>

#include "mapiprovider.h"

namespace mapi {

namespace {

// Callers may leave text fields null; here that reads as empty. The result is a copy, so the
// caller's memory is not needed afterwards.
std::string Str(LPCSTR s) { return s ? s : ""; }

// Lays out a block in two passes: with no base it only counts the bytes.
class BlockWriter {
 public:
  // A null base selects the counting pass, in which take, text and bytes return null but still
  // advance used_.
  explicit BlockWriter(char* base) : base_(base) {}
  template <class T>
  T* take(size_t count) {
    // Rounds up to pointer alignment, since strings of odd length may come before a record. With
    // 8-byte pointers, 13 becomes (13 + 7) & ~7 = 16, and 16 stays 16.
    used_ = (used_ + alignof(void*) - 1) & ~(alignof(void*) - 1);
    char* at = base_ ? base_ + used_ : nullptr;
    used_ += sizeof(T) * count;
    if (at) memset(at, 0, sizeof(T) * count);
    return reinterpret_cast<T*>(at);
  }
  LPSTR text(const std::string& s) {
    char* at = base_ ? base_ + used_ : nullptr;
    // The extra byte is the closing zero, which the copy below takes from c_str().
    used_ += s.size() + 1;
    if (at) memcpy(at, s.c_str(), s.size() + 1);
    return at;
  }
  void* bytes(const std::vector<unsigned char>& b) {
    // No bytes give a null pointer, so an empty entry id is returned as size 0 and null in both
    // passes.
    if (b.empty()) return nullptr;
    char* at = base_ ? base_ + used_ : nullptr;
    used_ += b.size();
    if (at) memcpy(at, b.data(), b.size());
    return at;
  }
  size_t used() const { return used_; }

 private:
  char* base_;
  size_t used_ = 0;
};

// The strings are laid out before r is tested, because the counting pass has no record but must
// still count them.
void FillPerson(BlockWriter& w, MapiRecipDesc* r, const Person& p) {
  LPSTR name = w.text(p.name);
  LPSTR address = w.text(p.address);
  void* id = w.bytes(p.entryId);
  if (!r) return;
  r->ulRecipClass = p.cls;
  r->lpszName = name;
  r->lpszAddress = address;
  r->ulEIDSize = (ULONG)p.entryId.size();
  r->lpEntryID = id;
}

void FillMessage(BlockWriter& w, const Mail& m) {
  // The message record must be taken first: it then lies at offset 0, and the block's address is
  // also the address of the message.
  MapiMessage* msg = w.take<MapiMessage>(1);
  MapiRecipDesc* from = m.hasFrom ? w.take<MapiRecipDesc>(1) : nullptr;
  // Empty lists take no space and leave their pointer null beside a count of 0.
  MapiRecipDesc* recips = m.recipients.empty() ? nullptr : w.take<MapiRecipDesc>(m.recipients.size());
  MapiFileDesc* files = m.files.empty() ? nullptr : w.take<MapiFileDesc>(m.files.size());
  LPSTR subject = w.text(m.subject);
  LPSTR body = w.text(m.body);
  LPSTR type = w.text(m.type);
  LPSTR received = w.text(m.received);
  LPSTR conversation = w.text(m.conversation);
  if (m.hasFrom) FillPerson(w, from, m.from);
  // recips is null while counting, so no offset is added to it then; FillPerson still has to run
  // to count the strings.
  for (size_t i = 0; i < m.recipients.size(); ++i)
    FillPerson(w, recips ? recips + i : nullptr, m.recipients[i]);
  for (size_t i = 0; i < m.files.size(); ++i) {
    LPSTR path = w.text(m.files[i].path);
    LPSTR name = w.text(m.files[i].name);
    if (!files) continue;
    files[i].flFlags = m.files[i].flags;
    files[i].nPosition = m.files[i].position;
    files[i].lpszPathName = path;
    files[i].lpszFileName = name;
  }
  if (!msg) return;
  msg->lpszSubject = subject;
  msg->lpszNoteText = body;
  msg->lpszMessageType = type;
  msg->lpszDateReceived = received;
  msg->lpszConversationID = conversation;
  msg->flFlags = m.flags;
  msg->lpOriginator = from;
  msg->nRecipCount = (ULONG)m.recipients.size();
  msg->lpRecips = recips;
  msg->nFileCount = (ULONG)m.files.size();
  msg->lpFiles = files;
}

// Guards the set of live blocks only; filling a block happens outside it.
CRITICAL_SECTION* Lock() {
  static CRITICAL_SECTION* cs = [] {
    static CRITICAL_SECTION c;
    InitializeCriticalSection(&c);
    return &c;
  }();
  return cs;
}

// Holds the address of each block handed out and not yet freed. Use it only under Lock().
std::set<void*>& Live() {
  static std::set<void*>* live = new std::set<void*>;  // lives until the process ends
  return *live;
}

template <class Fill>
char* MakeBlock(Fill fill) {
  // fill runs twice, first to find the size and then to write. It must make the same requests in
  // the same order both times, or the second pass would run past the allocation.
  BlockWriter count(nullptr);
  fill(count);
  char* base = static_cast<char*>(calloc(1, count.used() ? count.used() : 1));
  if (!base) return nullptr;
  BlockWriter write(base);
  fill(write);
  EnterCriticalSection(Lock());
  // Registered only once it is filled. FreeBlock frees nothing that is not in this set.
  Live().insert(base);
  LeaveCriticalSection(Lock());
  return base;
}

}  // namespace

Person FromRecord(const MapiRecipDesc& r) {
  Person p;
  p.cls = r.ulRecipClass;
  p.name = Str(r.lpszName);
  p.address = Str(r.lpszAddress);
  // An entry id counts only when both its size and its pointer are set; otherwise it stays empty.
  if (r.ulEIDSize && r.lpEntryID) {
    const unsigned char* b = static_cast<const unsigned char*>(r.lpEntryID);
    p.entryId.assign(b, b + r.ulEIDSize);
  }
  return p;
}

// Copies every string and list, so the Mail stays valid after the caller frees or changes its own
// records.
Mail FromRecords(const MapiMessage& m) {
  Mail out;
  out.subject = Str(m.lpszSubject);
  out.body = Str(m.lpszNoteText);
  out.type = Str(m.lpszMessageType);
  out.received = Str(m.lpszDateReceived);
  out.conversation = Str(m.lpszConversationID);
  out.flags = m.flFlags;
  if (m.lpOriginator) {
    out.hasFrom = true;
    out.from = FromRecord(*m.lpOriginator);
  }
  // A null array is read as empty whatever its count says; the same holds for the files below.
  for (ULONG i = 0; m.lpRecips && i < m.nRecipCount; ++i) out.recipients.push_back(FromRecord(m.lpRecips[i]));
  for (ULONG i = 0; m.lpFiles && i < m.nFileCount; ++i) {
    Attachment a;
    a.flags = m.lpFiles[i].flFlags;
    a.position = m.lpFiles[i].nPosition;
    a.path = Str(m.lpFiles[i].lpszPathName);
    a.name = Str(m.lpFiles[i].lpszFileName);
    out.files.push_back(a);
  }
  return out;
}

MapiMessage* MessageBlock(const Mail& m) {
  return reinterpret_cast<MapiMessage*>(MakeBlock([&m](BlockWriter& w) { FillMessage(w, m); }));
}

MapiRecipDesc* RecipientBlock(const std::vector<Person>& people) {
  return reinterpret_cast<MapiRecipDesc*>(MakeBlock([&people](BlockWriter& w) {
    // Keeps room for one zeroed record even with no people, so the pointer returned for an empty
    // list still refers to a whole record.
    MapiRecipDesc* r = w.take<MapiRecipDesc>(people.size() ? people.size() : 1);
    for (size_t i = 0; i < people.size(); ++i) FillPerson(w, r ? r + i : nullptr, people[i]);
  }));
}

bool FreeBlock(void* p) {
  EnterCriticalSection(Lock());
  // Looks the address up without reading through it, so an unknown pointer or a block already
  // freed just returns false. It leaves the set before free, because another thread may get the
  // same address from calloc at once and register it.
  bool known = Live().erase(p) == 1;
  LeaveCriticalSection(Lock());
  if (known) free(p);
  return known;
}

long LiveBlocks() {
  EnterCriticalSection(Lock());
  long n = (long)Live().size();
  LeaveCriticalSection(Lock());
  return n;
}

}  // namespace mapi
