// IOMapi: the published "Message": composes, sends, reads, saves and deletes mail
// through Simple MAPI ("mapi32.dll", loaded by name once per process; on this platform
// our own provider, database/mapi).
//
// It holds one message (subject, text, recipients, attached files, originator, flags),
// the identifier of the current message ("" when none, at most 63 characters) and a mail
// session, opened at the first call that needs one (with the provider's logon) or by
// NewSession, and ended by EndSession or the object's end.
//
// RecipientIndex and FileIndex run from 0 to the count; the count itself is the new
// position: there Recipient, RecipientAddress and RecipientClass read "", "" and To, and
// setting one of them appends a recipient (FileName and FilePath likewise append a file).
// Setting an index outside 0..count raises RangeError 32727.
//
// Every nonzero result of the library raises a store error "MAPI: ..." (the recipient's
// name follows for ResolveRecipientIndex), and the failing call changes nothing of the
// message. When the library or any of its ten entry points is missing, each call that
// would reach it raises "MAPI: Not supported". Send passes the recipients as they are:
// the provider resolves those without an address.
//
// Stream block (revision 1, 32-bit numbers): recipient count, per recipient reserved,
// class, name, address, entry-id size and its bytes; file count, per file flags,
// position, path, name; subject, text, type, date received, conversation id; flags; 1
// and the originator (as a recipient) or 0. Counts and sizes that run past the block,
// and newer revisions, fail with ObjectLoadFailed("Message") and leave the object as it
// was.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "database/ovdb_api.h"
#include "database/simplemapi.h"
#include "store/faultp.h"
#include "store/poclass.h"

class ValStringRep;

namespace omapi {

// The message a Message holds: the Simple MAPI message record with every string and
// entry id owned.
struct HeldRecipient {
  ULONG reserved = 0;
  ULONG cls = kMapiTo;
  std::string name;
  std::string address;
  std::vector<unsigned char> entryId;
};

struct HeldFile {
  ULONG reserved = 0;
  ULONG flags = 0;
  ULONG position = 0;
  std::string path;
  std::string name;
};

struct HeldMessage {
  ULONG reserved = 0;
  std::string subject, noteText, messageType, dateReceived, conversationId;
  ULONG flags = 0;
  bool hasOriginator = false;
  HeldRecipient originator;
  std::vector<HeldRecipient> recipients;
  std::vector<HeldFile> files;
};

}  // namespace omapi

class OVDB_API IOMapi : public POClass<IOMapi> {
 public:
  explicit IOMapi(IUnknown* outer);
  ~IOMapi() override;

  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();
  void PO_DeclareFields(SignatureRep& sig);
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  // Copies the message (not the identifier nor the session).
  void clone(const IInterObj& source) override;

  // ---- Basic: properties ----
  ValStringRep* pdGetSubject();
  void pdSetSubject(const char* text);
  ValStringRep* pdGetMessageText();
  void pdSetMessageText(const char* text);
  long pdGetRecipientIndex();
  void pdSetRecipientIndex(long index);
  long pdGetRecipientCount();
  ValStringRep* pdGetRecipient();
  void pdSetRecipient(const char* name);
  ValStringRep* pdGetRecipientAddress();
  void pdSetRecipientAddress(const char* address);
  long pdGetRecipientClass();
  void pdSetRecipientClass(long cls);
  ValStringRep* pdGetFileName();
  void pdSetFileName(const char* name);
  ValStringRep* pdGetFilePath();
  void pdSetFilePath(const char* path);
  long pdGetFileIndex();
  void pdSetFileIndex(long index);
  long pdGetFilePosition();
  void pdSetFilePosition(long position);
  long pdGetFileCount();
  long pdGetFileFlags();
  void pdSetFileFlags(long flags);
  ValStringRep* pdGetDateReceived();
  ValStringRep* pdGetOriginator();
  ValStringRep* pdGetOriginatorAddress();
  ValStringRep* pdGetMessageType();
  void pdSetMessageType(const char* text);
  ValStringRep* pdGetMessageThread();
  void pdSetMessageThread(const char* text);
  ValStringRep* pdGetMessageIdentifier();
  void pdSetMessageIdentifier(const char* id);
  long pdGetMessageFlags();
  void pdSetMessageFlags(long flags);

  // ---- Basic: methods ----
  void imSend(long displayDialog);
  void imEditRecipients();
  void imAttachFile(const char* path, long position);
  void imAttachRecipient(const char* name, long cls);
  void imRemoveFileIndex(long index);
  void imRemoveRecipientIndex(long index);
  long imReadNext(long unreadOnly, long fifo, long headerOnly, long noFiles, long bodyAsFile, long peek);
  long imRead(long headerOnly, long noFiles, long bodyAsFile, long peek);
  long imDelete();
  void imClear();
  long imSave();
  void imResolveRecipients();
  void imResolveRecipientIndex(long index);
  long imNewSession(const char* userName, const char* password);
  void imEndSession();

  // ---- C++ ----
  // The error text of a library result ("MAPI: Unknown error" for codes without one).
  static std::string ResultText(unsigned long code);
  const omapi::HeldMessage& message() const { return message_; }
  const std::string& messageId() const { return messageId_; }
  ULONG_PTR session() const { return session_; }

 private:
  // Opens a session when there is none (the provider's logon may ask).
  void ensureSession();
  // Replaces the held message; the indexes are cut to the new counts.
  void replaceMessage(const omapi::HeldMessage& m);

  long recipientIndex_ = 0;
  long fileIndex_ = 0;
  omapi::HeldMessage message_;
  std::string messageId_;
  ULONG_PTR session_ = 0;
};
