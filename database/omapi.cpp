// IOMapi: the published "Message": its enumerations, properties and methods.
#include "database/omapi.h"

#include <windows.h>

#include "database/dbdll.h"
#include "omapi_message.h"
#include "store/podefine.h"
#include "store/storeexcept.h"
#include "store/types.h"
#include "store/valstring.h"
#include "utils/xexception.h"

using omapi::HeldFile;
using omapi::HeldMessage;
using omapi::HeldRecipient;
using omapi::Library;
using omapi::MapiLibrary;
using omapi::Raise;

namespace {

// Gives the caller a freshly allocated string; nothing in this class keeps a pointer to it, so a
// later change to message_ cannot alter a text already handed out.
ValStringRep* NewString(const std::string& s) { return new ValStringRep(s); }

// Null counts as empty text, both for Basic arguments and for fields the library leaves unset;
// building a std::string from null would be undefined.
std::string Text(const char* s) { return s ? s : ""; }

// The library with all its entry points, or the "Not supported" error.
const MapiLibrary& Mapi() {
  // Checked at each use rather than at set-up, so a message can still be composed and its
  // properties read where the library is absent; only the calls that need it raise.
  const MapiLibrary& lib = Library();
  if (!lib.complete()) Raise(kMapiNotSupported);
  return lib;
}

// Code after a Check relies on the call having succeeded. The detail goes into the error; only
// resolving a recipient passes one, the name that failed.
void Check(ULONG result, const std::string& detail = std::string()) {
  if (result != kMapiSuccess) Raise(result, detail);
}

// Frees a block that the library handed out, whatever happens next.
struct BlockGuard {
  // May be null, which frees nothing. The block belongs to the library and so must go back through
  // its own freeBuffer.
  void* block;
  ~BlockGuard() {
    if (block) Library().freeBuffer(block);
  }
};

// The longest identifier that fits a kMapiIdSize buffer together with its terminating zero.
const long kIdChars = kMapiIdSize - 1;

// flag when the Basic argument is true.
ULONG When(long on, MapiCallFlag flag) { return on ? (ULONG)flag : 0; }

}  // namespace

Faultp<InterObjRep>* IOMapi::PO_Object = nullptr;
const POClassRow& IOMapi::PO_Row() { return DbDll::Row(kOvdbMessage); }

IOMapi::IOMapi(IUnknown* outer) : POClass(outer) {}

IOMapi::~IOMapi() {
  // Goes round Mapi() and Check() on purpose: both can raise, and an exception leaving a
  // destructor ends the program. A failed logoff is therefore ignored here.
  if (session_ && Library().complete()) Library().logoff(session_, 0, 0, 0);
}

std::string IOMapi::ResultText(unsigned long code) { return omapi::ResultText(code); }

// ---- Basic fields, in declaration order ----

void IOMapi::PO_DeclareFields(SignatureRep& sig) {
  Library();  // looked up once, when the class is first set up
  PO_EnsureEnum(*this, "RecipientClass", {{"Originator", 0}, {"To", 1}, {"Cc", 2}, {"Bcc", 3}});
  PO_EnsureEnum(*this, "FileFlags", {{"None", 0}, {"Ole", 1}, {"Ole Static", 2}});
  // The values are sums of bits, 1 unread, 2 receipt requested and 4 sent, so every combination
  // needs its own name: "Sent, Unread" is 4 + 1 = 5. They are stored in the message as they stand.
  PO_EnsureEnum(*this, "MessageFlags",
                {{"None", 0},
                 {"Unread", 1},
                 {"Receipt requested", 2},
                 {"Unread, Receipt requested", 3},
                 {"Sent", 4},
                 {"Sent, Unread", 5},
                 {"Sent, Receipt requested", 6},
                 {"Sent, Unread, Receipt requested", 7}});
  PO_Property(sig, "Subject", kTypeString, &IOMapi::pdSetSubject, &IOMapi::pdGetSubject);
  PO_Property(sig, "MessageText", kTypeString, &IOMapi::pdSetMessageText, &IOMapi::pdGetMessageText);
  PO_Property(sig, "RecipientIndex", kTypeLong, &IOMapi::pdSetRecipientIndex, &IOMapi::pdGetRecipientIndex);
  // No setter: the count follows from the list, which grows by setting a property at the new
  // position or by AttachRecipient.
  PO_Property(sig, "RecipientCount", kTypeLong, nullptr, &IOMapi::pdGetRecipientCount);
  PO_Property(sig, "Recipient", kTypeString, &IOMapi::pdSetRecipient, &IOMapi::pdGetRecipient);
  PO_Property(sig, "RecipientAddress", kTypeString, &IOMapi::pdSetRecipientAddress,
              &IOMapi::pdGetRecipientAddress);
  PO_EnumProperty(sig, "RecipientClass", "RecipientClass", &IOMapi::pdSetRecipientClass,
                  &IOMapi::pdGetRecipientClass);
  PO_Property(sig, "FileName", kTypeString, &IOMapi::pdSetFileName, &IOMapi::pdGetFileName);
  PO_Property(sig, "FilePath", kTypeString, &IOMapi::pdSetFilePath, &IOMapi::pdGetFilePath);
  PO_Property(sig, "FileIndex", kTypeLong, &IOMapi::pdSetFileIndex, &IOMapi::pdGetFileIndex);
  PO_Property(sig, "FilePosition", kTypeLong, &IOMapi::pdSetFilePosition, &IOMapi::pdGetFilePosition);
  PO_Property(sig, "FileCount", kTypeLong, nullptr, &IOMapi::pdGetFileCount);
  PO_EnumProperty(sig, "FileFlags", "FileFlags", &IOMapi::pdSetFileFlags, &IOMapi::pdGetFileFlags);
  PO_Property(sig, "DateReceived", kTypeString, nullptr, &IOMapi::pdGetDateReceived);
  PO_Property(sig, "Originator", kTypeString, nullptr, &IOMapi::pdGetOriginator);
  PO_Property(sig, "OriginatorAddress", kTypeString, nullptr, &IOMapi::pdGetOriginatorAddress);
  PO_Property(sig, "MessageType", kTypeString, &IOMapi::pdSetMessageType, &IOMapi::pdGetMessageType);
  PO_Property(sig, "MessageThread", kTypeString, &IOMapi::pdSetMessageThread, &IOMapi::pdGetMessageThread);
  PO_Property(sig, "MessageIdentifier", kTypeString, &IOMapi::pdSetMessageIdentifier,
              &IOMapi::pdGetMessageIdentifier);
  PO_EnumProperty(sig, "MessageFlags", "MessageFlags", &IOMapi::pdSetMessageFlags,
                  &IOMapi::pdGetMessageFlags);
  PO_Method(sig, "Sub Send(ByVal DisplayDialog as Long)", &IOMapi::imSend);
  PO_Method(sig, "Sub EditRecipients()", &IOMapi::imEditRecipients);
  PO_Method(sig, "Sub AttachFile(ByVal FileName as string, ByVal Position as long)", &IOMapi::imAttachFile);
  PO_Method(sig, "Sub AttachRecipient(ByVal Name as string, ByVal Class as long)",
            &IOMapi::imAttachRecipient);
  PO_Method(sig, "Sub RemoveFileIndex(ByVal Index as long)", &IOMapi::imRemoveFileIndex);
  PO_Method(sig, "Sub RemoveRecipientIndex(ByVal Index as long)", &IOMapi::imRemoveRecipientIndex);
  // The order of the six arguments must stay that of imReadNext's parameters; all are Long, so a
  // swap would go unnoticed.
  PO_Method(sig,
            "Function ReadNext(ByVal UnreadOnly as Long, ByVal FIFO as Long, ByVal HeaderOnly as Long, "
            "ByVal NoFiles as Long, ByVal BodyAsFile as Long, ByVal Peek as Long) as Long",
            &IOMapi::imReadNext);
  PO_Method(sig,
            "Function Read(ByVal HeaderOnly as Long, ByVal NoFiles as Long, ByVal BodyAsFile as Long, "
            "ByVal Peek as Long) as Long",
            &IOMapi::imRead);
  PO_Method(sig, "Function Delete() as Long", &IOMapi::imDelete);
  PO_Method(sig, "Sub Clear()", &IOMapi::imClear);
  PO_Method(sig, "Function Save() as Long", &IOMapi::imSave);
  PO_Method(sig, "Sub ResolveRecipients()", &IOMapi::imResolveRecipients);
  PO_Method(sig, "Sub ResolveRecipientIndex(ByVal Index as Long)", &IOMapi::imResolveRecipientIndex);
  PO_Method(sig, "Function NewSession(ByVal UserName as String, ByVal Password as String) as Long",
            &IOMapi::imNewSession);
  PO_Method(sig, "Sub EndSession()", &IOMapi::imEndSession);
}

// ---- texts ----

ValStringRep* IOMapi::pdGetSubject() { return NewString(message_.subject); }
// Like the other setters, calls changed() without comparing the old and new text.
void IOMapi::pdSetSubject(const char* text) {
  message_.subject = Text(text);
  changed();
}
ValStringRep* IOMapi::pdGetMessageText() { return NewString(message_.noteText); }
void IOMapi::pdSetMessageText(const char* text) {
  message_.noteText = Text(text);
  changed();
}
ValStringRep* IOMapi::pdGetDateReceived() { return NewString(message_.dateReceived); }
// A message composed here need not have an originator; the name and address then read as empty
// text instead of raising.
ValStringRep* IOMapi::pdGetOriginator() {
  return NewString(message_.hasOriginator ? message_.originator.name : std::string());
}
ValStringRep* IOMapi::pdGetOriginatorAddress() {
  return NewString(message_.hasOriginator ? message_.originator.address : std::string());
}
ValStringRep* IOMapi::pdGetMessageType() { return NewString(message_.messageType); }
void IOMapi::pdSetMessageType(const char* text) {
  message_.messageType = Text(text);
  changed();
}
ValStringRep* IOMapi::pdGetMessageThread() { return NewString(message_.conversationId); }
void IOMapi::pdSetMessageThread(const char* text) {
  message_.conversationId = Text(text);
  changed();
}
ValStringRep* IOMapi::pdGetMessageIdentifier() { return NewString(messageId_); }
void IOMapi::pdSetMessageIdentifier(const char* id) {
  // Cut so that it fits the fixed buffer imSave copies it into. Setting it does not touch the held
  // message: only a Read fetches the one it names.
  messageId_ = Text(id).substr(0, kIdChars);
  changed();
}
long IOMapi::pdGetMessageFlags() { return (long)message_.flags; }
void IOMapi::pdSetMessageFlags(long flags) {
  message_.flags = (ULONG)flags;
  changed();
}

// ---- recipients: the count is the new position ----

long IOMapi::pdGetRecipientIndex() { return recipientIndex_; }
void IOMapi::pdSetRecipientIndex(long index) {
  long count = pdGetRecipientCount();
  // The count itself is allowed. With 2 recipients, 0 and 1 select an existing one, 2 is the new
  // position, and -1 or 3 raise the error.
  if (index < 0 || index > count) throw RangeError(kMsgValueOutOfRange, 0, count, index);
  recipientIndex_ = index;
  changed();
}
long IOMapi::pdGetRecipientCount() { return (long)message_.recipients.size(); }

namespace {

// The recipient at index, or null at the new position (an index past it is a program
// error).
template <class List>
auto* At(List& list, long index, const char* assertion) {
  // The index setters refuse such an index, and removing entries or replacing the message pulls
  // the index back, so this fails only when new code shortens a list without doing the same.
  if (index < 0 || (size_t)index > list.size()) utilsAssert(assertion, __FILE__, __LINE__);
  // The pointer goes into the vector itself and holds only until the list next grows or shrinks.
  return (size_t)index == list.size() ? nullptr : &list[(size_t)index];
}

// Only the text reported by the assertion; the test itself is made in At.
const char* const kRecipientAssert = "recipientIndex <= msg.nRecipCount";
const char* const kFileAssert = "fileIndex <= msg.nFileCount";

}  // namespace

ValStringRep* IOMapi::pdGetRecipient() {
  HeldRecipient* r = At(message_.recipients, recipientIndex_, kRecipientAssert);
  return NewString(r ? r->name : std::string());
}
void IOMapi::pdSetRecipient(const char* name) {
  HeldRecipient* r = At(message_.recipients, recipientIndex_, kRecipientAssert);
  // At the new position the first property set appends the entry. The index stays, so it now
  // selects that entry: with 2 recipients and index 2, setting the name makes the count 3, and an
  // address set next goes to the same recipient.
  if (!r) {
    message_.recipients.push_back(HeldRecipient());
    r = &message_.recipients.back();
  }
  r->name = Text(name);
  changed();
}
ValStringRep* IOMapi::pdGetRecipientAddress() {
  HeldRecipient* r = At(message_.recipients, recipientIndex_, kRecipientAssert);
  return NewString(r ? r->address : std::string());
}
void IOMapi::pdSetRecipientAddress(const char* address) {
  HeldRecipient* r = At(message_.recipients, recipientIndex_, kRecipientAssert);
  if (!r) {
    message_.recipients.push_back(HeldRecipient());
    r = &message_.recipients.back();
  }
  r->address = Text(address);
  changed();
}
long IOMapi::pdGetRecipientClass() {
  HeldRecipient* r = At(message_.recipients, recipientIndex_, kRecipientAssert);
  // The new position answers "To", though no recipient exists there yet.
  return r ? (long)r->cls : (long)kMapiTo;
}
void IOMapi::pdSetRecipientClass(long cls) {
  HeldRecipient* r = At(message_.recipients, recipientIndex_, kRecipientAssert);
  if (!r) {
    message_.recipients.push_back(HeldRecipient());
    r = &message_.recipients.back();
  }
  r->cls = (ULONG)cls;
  changed();
}

// ---- files: likewise ----

long IOMapi::pdGetFileIndex() { return fileIndex_; }
void IOMapi::pdSetFileIndex(long index) {
  long count = pdGetFileCount();
  // As for recipients: index equal to count is the new position.
  if (index < 0 || index > count) throw RangeError(kMsgValueOutOfRange, 0, count, index);
  fileIndex_ = index;
  changed();
}
long IOMapi::pdGetFileCount() { return (long)message_.files.size(); }
ValStringRep* IOMapi::pdGetFileName() {
  HeldFile* f = At(message_.files, fileIndex_, kFileAssert);
  return NewString(f ? f->name : std::string());
}
void IOMapi::pdSetFileName(const char* name) {
  HeldFile* f = At(message_.files, fileIndex_, kFileAssert);
  // Setting the name or the path appends a file at the new position; whichever comes first creates
  // it and the other then fills the same entry.
  if (!f) {
    message_.files.push_back(HeldFile());
    f = &message_.files.back();
  }
  f->name = Text(name);
  changed();
}
ValStringRep* IOMapi::pdGetFilePath() {
  HeldFile* f = At(message_.files, fileIndex_, kFileAssert);
  return NewString(f ? f->path : std::string());
}
void IOMapi::pdSetFilePath(const char* path) {
  HeldFile* f = At(message_.files, fileIndex_, kFileAssert);
  if (!f) {
    message_.files.push_back(HeldFile());
    f = &message_.files.back();
  }
  f->path = Text(path);
  changed();
}
long IOMapi::pdGetFilePosition() {
  HeldFile* f = At(message_.files, fileIndex_, kFileAssert);
  return f ? (long)f->position : 0;
}
void IOMapi::pdSetFilePosition(long position) {
  // Unlike name and path, position and flags create no file: at the new position the value is not
  // kept. Set the name or path first.
  if (HeldFile* f = At(message_.files, fileIndex_, kFileAssert)) f->position = (ULONG)position;
  changed();
}
long IOMapi::pdGetFileFlags() {
  HeldFile* f = At(message_.files, fileIndex_, kFileAssert);
  return f ? (long)f->flags : 0;
}
void IOMapi::pdSetFileFlags(long flags) {
  if (HeldFile* f = At(message_.files, fileIndex_, kFileAssert)) f->flags = (ULONG)flags;
  changed();
}

// ---- composing ----

void IOMapi::imAttachFile(const char* path, long position) {
  HeldFile f;
  f.path = Text(path);
  // The position is stored with the file and does not say where it goes in the list: the file is
  // added at the end. fileIndex_ stays, so if it stood at the new position it now selects this
  // file.
  f.position = (ULONG)position;
  message_.files.push_back(f);
  changed();
}

void IOMapi::imAttachRecipient(const char* name, long cls) {
  HeldRecipient r;
  r.name = Text(name);
  r.cls = (ULONG)cls;
  // Added at the end whatever recipientIndex_ is; the index is not moved.
  message_.recipients.push_back(r);
  changed();
}

void IOMapi::imRemoveFileIndex(long index) {
  // An index out of range is ignored here, whereas setting FileIndex to one raises an error.
  if (index < 0 || index >= pdGetFileCount()) return;
  message_.files.erase(message_.files.begin() + index);
  // The index keeps its number, not its file. With files A, B, C and index 1 (B), removing A
  // leaves index 1 on C. Only an index past the new count moves: 3 becomes 2, again the new
  // position.
  if (fileIndex_ > pdGetFileCount()) fileIndex_ = pdGetFileCount();
  changed();
}

void IOMapi::imRemoveRecipientIndex(long index) {
  if (index < 0 || index >= pdGetRecipientCount()) return;
  message_.recipients.erase(message_.recipients.begin() + index);
  // Keeps the index within what At accepts; like fileIndex_, it may select another entry
  // afterwards.
  if (recipientIndex_ > pdGetRecipientCount()) recipientIndex_ = pdGetRecipientCount();
  changed();
}

void IOMapi::imClear() {
  // With both lists empty, both indexes come down to 0. The session stays open.
  replaceMessage(HeldMessage());
  messageId_.clear();
  changed();
}

// Indexes still in range are kept; others go to the new position, so index 4 becomes 2 when the
// message has 2 recipients. Calling changed() is left to the caller.
void IOMapi::replaceMessage(const HeldMessage& m) {
  message_ = m;
  if (recipientIndex_ > pdGetRecipientCount()) recipientIndex_ = pdGetRecipientCount();
  if (fileIndex_ > pdGetFileCount()) fileIndex_ = pdGetFileCount();
}

// ---- the library ----

void IOMapi::ensureSession() {
  if (session_) return;
  MapiSession s = 0;
  // With no name or password given, the logon flag lets the library ask the user. session_ is set
  // only after success, so a failed logon is tried again by the next call that needs a session.
  Check(Mapi().logon(0, nullptr, nullptr, kMapiLogonUi, 0, &s));
  session_ = s;
}

void IOMapi::imSend(long displayDialog) {
  ensureSession();
  // Addresses the program set go as they are; the provider resolves missing ones.
  omapi::MapiView view(message_);
  // The view must live until the call returns, as the library reads the message through it. The
  // held message is kept after sending and can be sent or saved again.
  Check(Mapi().sendMail(session_, 0, view.message(), When(displayDialog, kMapiDialog), 0));
}

void IOMapi::imEditRecipients() {
  ensureSession();
  omapi::MapiView view(message_);
  ULONG count = 0;
  MapiRecipDesc* chosen = nullptr;
  // A failure, the user cancelling included, raises here and leaves the recipients as they were.
  Check(Mapi().address(session_, 0, nullptr, 4, nullptr, view.message()->nRecipCount, view.recipients(), 0, 0,
                       &count, &chosen));
  BlockGuard guard{chosen};
  // Copied out before the guard frees the library's block, and swapped in only when complete, so
  // an exception midway leaves the old list whole.
  std::vector<HeldRecipient> copied;
  for (ULONG i = 0; chosen && i < count; ++i) copied.push_back(omapi::CopyIn(chosen[i]));
  message_.recipients.swap(copied);
  recipientIndex_ = 0;
  changed();
}

long IOMapi::imReadNext(long unreadOnly, long fifo, long headerOnly, long noFiles, long bodyAsFile,
                        long peek) {
  ensureSession();
  ULONG flags = When(unreadOnly, kMapiUnreadOnly) | When(fifo, kMapiGuaranteeFifo);
  // Local copies, because the library takes pointers to writable text. An empty one is passed as
  // null: no type asks for the default kind, and no seed starts the search at the beginning.
  std::string seed = messageId_;
  // The filter is the type held now, which an earlier Read replaced along with the rest of the
  // message.
  std::string type = message_.messageType;
  char found[kMapiIdSize] = {};
  Check(Mapi().findNext(session_, 0, type.empty() ? nullptr : &type[0], seed.empty() ? nullptr : &seed[0],
                        flags, 0, found));
  // Stored before the read: if that fails, the old message is still held but the next ReadNext
  // goes on from the one found here.
  messageId_ = std::string(found).substr(0, kIdChars);
  changed();
  return imRead(headerOnly, noFiles, bodyAsFile, peek);
}

long IOMapi::imRead(long headerOnly, long noFiles, long bodyAsFile, long peek) {
  // Without an identifier nothing is read and no session is opened. Failures are raised, so 0 is
  // the only value returned.
  if (messageId_.empty()) return 0;
  ensureSession();
  ULONG flags = When(headerOnly, kMapiEnvelopeOnly) | When(noFiles, kMapiSuppressAttach) |
                When(bodyAsFile, kMapiBodyAsFile) | When(peek, kMapiPeek);
  std::string id = messageId_;
  MapiMessage* read = nullptr;
  ULONG result = Mapi().readMail(session_, 0, &id[0], flags, 0, &read);
  // Set up before the result is checked, so that a block is freed even when Check raises.
  BlockGuard guard{read};
  Check(result);
  // Only now is the held message given up.
  HeldMessage copied = read ? omapi::CopyIn(*read) : HeldMessage();
  // messageId_ stays, so a Save or Delete that follows acts on the message just read.
  replaceMessage(copied);
  changed();
  return 0;
}

long IOMapi::imDelete() {
  if (messageId_.empty()) return 0;
  ensureSession();
  std::string id = messageId_;
  // The held message and its identifier are dropped only once the library has deleted the mail.
  // With the identifier empty, the next ReadNext searches from the beginning.
  Check(Mapi().deleteMail(session_, 0, &id[0], 0, 0));
  replaceMessage(HeldMessage());
  messageId_.clear();
  recipientIndex_ = 0;
  fileIndex_ = 0;
  changed();
  return 0;
}

long IOMapi::imSave() {
  ensureSession();
  omapi::MapiView view(message_);
  char id[kMapiIdSize] = {};
  // The buffer works both ways: it passes in the message to overwrite, or an empty identifier to
  // create one, and receives the identifier of what was saved.
  lstrcpynA(id, messageId_.c_str(), kMapiIdSize);
  Check(Mapi().saveMail(session_, 0, view.message(), 0, 0, id));
  // Kept so that a second Save overwrites this message instead of creating another.
  messageId_ = std::string(id).substr(0, kIdChars);
  changed();
  return 0;
}

void IOMapi::imResolveRecipients() {
  // The first name that fails raises and ends the loop: recipients before it stay resolved, those
  // after it are not tried.
  for (long i = 0; i < pdGetRecipientCount(); ++i) imResolveRecipientIndex(i);
}

void IOMapi::imResolveRecipientIndex(long index) {
  if (index < 0 || index >= pdGetRecipientCount()) return;
  ensureSession();
  std::string name = message_.recipients[(size_t)index].name;
  MapiRecipDesc* resolved = nullptr;
  ULONG result = Mapi().resolveName(session_, 0, &name[0], 0, 0, &resolved);
  BlockGuard guard{resolved};
  // The name goes into the error so that the user can tell which recipient failed.
  Check(result, name);
  if (!resolved) return;
  HeldRecipient& r = message_.recipients[(size_t)index];
  // Both texts are copied before the guard frees the block. The name becomes the one the library
  // gives; the class the program chose stays.
  r.address = Text(resolved->lpszAddress);
  r.name = Text(resolved->lpszName);
  changed();
}

long IOMapi::imNewSession(const char* userName, const char* password) {
  // The old session is ended first; if its logoff fails, the error is raised and no new logon is
  // tried.
  imEndSession();
  std::string user = Text(userName), secret = Text(password);
  // Both or neither are passed: a user name with an empty password sends null for both.
  bool both = !user.empty() && !secret.empty();  // else the logon asks for them
  MapiSession s = 0;
  Check(Mapi().logon(0, both ? &user[0] : nullptr, both ? &secret[0] : nullptr,
                     kMapiLogonUi | kMapiNewSession, 0, &s));
  session_ = s;
  return session_ ? 1 : 0;
}

void IOMapi::imEndSession() {
  if (!session_) return;
  MapiSession s = session_;
  // Cleared before the logoff, so that if it fails the handle is not used again, by the destructor
  // or by a later call, and ensureSession logs on afresh.
  session_ = 0;
  Check(Mapi().logoff(s, 0, 0, 0));
}
