// The Message object's held message, its view for the provider, the library and the
// error texts.
#include "omapi_message.h"

#include "store/storeexcept.h"

namespace omapi {

namespace {

// A std::string may not be built from a null pointer, so both CopyIn functions pass each text
// field through here.
std::string Str(LPCSTR s) { return s ? s : ""; }

// The result points into s itself and nothing is copied, so s must outlive the record and stay
// unchanged. The const_cast only meets the non-const pointer type of the MAPI records.
LPSTR OrNull(const std::string& s) { return s.empty() ? nullptr : const_cast<LPSTR>(s.c_str()); }

// Shallow counterpart of CopyIn: name, address and entry id all point into r. Pass a held
// recipient, not a temporary.
MapiRecipDesc View(const HeldRecipient& r) {
  MapiRecipDesc d = {};
  d.ulReserved = r.reserved;
  d.ulRecipClass = r.cls;
  d.lpszName = OrNull(r.name);
  d.lpszAddress = OrNull(r.address);
  d.ulEIDSize = (ULONG)r.entryId.size();
  d.lpEntryID = r.entryId.empty() ? nullptr : const_cast<unsigned char*>(r.entryId.data());
  return d;
}

// Texts by code; 7 has none.
const char* const kTexts[] = {
    "MAPI: Success",
    "MAPI: User aborted operation",
    "MAPI: Unknown failure",
    "MAPI: Login failure",
    "MAPI: Disk full",
    "MAPI: Insufficient memory",
    "MAPI: Access denied",
    nullptr,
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

// Fn is deduced from the pointer passed as out, so each export takes the type of its MapiLibrary
// field. A missing export stores null, which complete() later detects.
template <class Fn>
void Find(HMODULE m, const char* name, Fn& out) {
  out = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

}  // namespace

HeldRecipient CopyIn(const MapiRecipDesc& r) {
  HeldRecipient h;
  h.reserved = r.ulReserved;
  h.cls = r.ulRecipClass;
  h.name = Str(r.lpszName);
  h.address = Str(r.lpszAddress);
  // Both are needed: a size without a pointer, or a pointer without a size, leaves the entry id
  // empty.
  if (r.ulEIDSize && r.lpEntryID) {
    const unsigned char* b = static_cast<const unsigned char*>(r.lpEntryID);
    h.entryId.assign(b, b + r.ulEIDSize);
  }
  return h;
}

// The result shares no memory with m, so the provider's buffer can be freed once this returns.
HeldMessage CopyIn(const MapiMessage& m) {
  HeldMessage h;
  h.reserved = m.ulReserved;
  h.subject = Str(m.lpszSubject);
  h.noteText = Str(m.lpszNoteText);
  h.messageType = Str(m.lpszMessageType);
  h.dateReceived = Str(m.lpszDateReceived);
  h.conversationId = Str(m.lpszConversationID);
  h.flags = m.flFlags;
  // The flag keeps a message without an originator apart from one whose originator is blank.
  if (m.lpOriginator) {
    h.hasOriginator = true;
    h.originator = CopyIn(*m.lpOriginator);
  }
  // The pointer is tested in the loop condition, so a null array copies nothing even when its
  // count is nonzero. The files below follow the same rule.
  for (ULONG i = 0; m.lpRecips && i < m.nRecipCount; ++i) h.recipients.push_back(CopyIn(m.lpRecips[i]));
  for (ULONG i = 0; m.lpFiles && i < m.nFileCount; ++i) {
    HeldFile f;
    f.reserved = m.lpFiles[i].ulReserved;
    f.flags = m.lpFiles[i].flFlags;
    f.position = m.lpFiles[i].nPosition;
    f.path = Str(m.lpFiles[i].lpszPathName);
    f.name = Str(m.lpFiles[i].lpszFileName);
    h.files.push_back(f);
  }
  return h;
}

// message_ ends up pointing into originator_, recipients_ and files_ of this same object, which is
// why the view can't be copied: a copy's message would still point into the first view.
MapiView::MapiView(const HeldMessage& m) {
  message_.ulReserved = m.reserved;
  message_.lpszSubject = OrNull(m.subject);
  message_.lpszNoteText = OrNull(m.noteText);
  message_.lpszMessageType = OrNull(m.messageType);
  message_.lpszDateReceived = OrNull(m.dateReceived);
  message_.lpszConversationID = OrNull(m.conversationId);
  message_.flFlags = m.flags;
  if (m.hasOriginator) {
    originator_ = View(m.originator);
    message_.lpOriginator = &originator_;
  }
  for (const HeldRecipient& r : m.recipients) recipients_.push_back(View(r));
  for (const HeldFile& f : m.files) {
    MapiFileDesc d = {};
    d.ulReserved = f.reserved;
    d.flFlags = f.flags;
    d.nPosition = f.position;
    d.lpszPathName = OrNull(f.path);
    d.lpszFileName = OrNull(f.name);
    files_.push_back(d);
  }
  // The array addresses are taken only now that both vectors are complete, because an earlier
  // push_back could have moved their storage. An empty vector gives a count of 0 and a null
  // pointer.
  message_.nRecipCount = (ULONG)recipients_.size();
  message_.lpRecips = recipients();
  message_.nFileCount = (ULONG)files_.size();
  message_.lpFiles = files_.empty() ? nullptr : files_.data();
}

bool MapiLibrary::complete() const {
  return module && logon && logoff && sendMail && findNext && readMail && saveMail && deleteMail &&
         freeBuffer && address && resolveName;
}

// The lambda runs on the first call only, and its result is kept even if loading failed, so a
// missing library isn't looked for again.
const MapiLibrary& Library() {
  static const MapiLibrary lib = [] {
    MapiLibrary l;
    l.module = LoadLibraryA("mapi32.dll");
    if (!l.module) return l;  // every call answers "Not supported"
    Find(l.module, "MAPILogon", l.logon);
    Find(l.module, "MAPILogoff", l.logoff);
    Find(l.module, "MAPISendMail", l.sendMail);
    Find(l.module, "MAPIFindNext", l.findNext);
    Find(l.module, "MAPIReadMail", l.readMail);
    Find(l.module, "MAPISaveMail", l.saveMail);
    Find(l.module, "MAPIDeleteMail", l.deleteMail);
    Find(l.module, "MAPIFreeBuffer", l.freeBuffer);
    Find(l.module, "MAPIAddress", l.address);
    Find(l.module, "MAPIResolveName", l.resolveName);
    return l;
  }();
  return lib;
}

const char* ResultText(ULONG code) {
  // The table covers codes 0 to 26. Code 27 fails the bound and code 7 finds the null entry, so
  // both end as "MAPI: Unknown error".
  const char* text = code < sizeof kTexts / sizeof kTexts[0] ? kTexts[code] : nullptr;
  return text ? text : "MAPI: Unknown error";
}

// Throws whatever the code, so callers test for success first. Code 3 with detail "bob" gives
// "MAPI: Login failure bob".
void Raise(ULONG code, const std::string& detail) {
  std::string text = ResultText(code);
  if (!detail.empty()) text += " " + detail;
  throw StoreException(text);
}

}  // namespace omapi
