// IOMapi: the stream block and the copy.
#include <cstdint>
#include <vector>

#include "database/omapi.h"
#include "olecls/oclstream.h"
#include "omapi_message.h"
#include "store/storeexcept.h"

using omapi::HeldFile;
using omapi::HeldMessage;
using omapi::HeldRecipient;

namespace {

// The least a stored recipient and file take: their numbers and empty strings.
const ULONG kRecipientBytes = 5 * 4;
// Two numbers and two strings at 4 bytes each make 16. A recipient has a third number, the entry
// id's size, and so comes to 20.
const ULONG kFileBytes = 4 * 4;

void WriteText(OCLStream& s, const std::string& text) { s.write(text.c_str()); }

// The stream hands over an array that is freed here once copied; a null one reads as "".
std::string ReadText(OCLStream& s) {
  char* raw = nullptr;
  s.read(&raw);
  std::string text = raw ? raw : "";
  delete[] raw;
  return text;
}

ULONG ReadWord(OCLStream& s) {
  ULONG v = 0;
  s.read(&v);
  return v;
}

// Field order and widths must match ReadRecipient exactly. An empty entry id is just its size 0,
// with no bytes after it.
void WriteRecipient(OCLStream& s, const HeldRecipient& r) {
  s.write(r.reserved);
  s.write(r.cls);
  WriteText(s, r.name);
  WriteText(s, r.address);
  s.write((ULONG)r.entryId.size());
  if (!r.entryId.empty()) s.write(r.entryId.data(), (ULONG)r.entryId.size());
}

HeldRecipient ReadRecipient(OCLStream& s) {
  HeldRecipient r;
  r.reserved = ReadWord(s);
  r.cls = ReadWord(s);
  r.name = ReadText(s);
  r.address = ReadText(s);
  ULONG size = ReadWord(s);
  // The size comes from the stream, so it is checked before resize allocates memory for it.
  s.checkCount(size, 1, "an entry id");
  r.entryId.resize(size);
  if (size) s.read(r.entryId.data(), size);
  return r;
}

}  // namespace

// Defines the stored layout: recipients, files, five texts, flags, then the originator. PO_Read
// takes the same order, so a change here needs its twin there. A file's reserved number is not
// stored.
void IOMapi::PO_Write(OCLStream& s) {
  const HeldMessage& m = message_;
  s.write((ULONG)m.recipients.size());
  for (const HeldRecipient& r : m.recipients) WriteRecipient(s, r);
  s.write((ULONG)m.files.size());
  for (const HeldFile& f : m.files) {
    s.write(f.flags);
    s.write(f.position);
    WriteText(s, f.path);
    WriteText(s, f.name);
  }
  WriteText(s, m.subject);
  WriteText(s, m.noteText);
  WriteText(s, m.messageType);
  WriteText(s, m.dateReceived);
  WriteText(s, m.conversationId);
  s.write(m.flags);
  // The flag is written even without an originator, since PO_Read needs it to know whether another
  // recipient record follows.
  s.write((ULONG)(m.hasOriginator ? 1 : 0));
  if (m.hasOriginator) WriteRecipient(s, m.originator);
}

// The unnamed second argument is ignored: each block is read with the one layout that PO_Write
// produces.
void IOMapi::PO_Read(OCLStream& s, unsigned) {
  // Read whole before anything is replaced: a damaged block leaves the object as it was.
  HeldMessage m;
  ULONG count = ReadWord(s);
  // The count is checked against the least space that many recipients can take, before the loop
  // starts to build them.
  s.checkCount(count, kRecipientBytes, "a recipient count");
  for (ULONG i = 0; i < count; ++i) m.recipients.push_back(ReadRecipient(s));
  count = ReadWord(s);
  s.checkCount(count, kFileBytes, "a file count");
  for (ULONG i = 0; i < count; ++i) {
    HeldFile f;
    f.flags = ReadWord(s);
    f.position = ReadWord(s);
    f.path = ReadText(s);
    f.name = ReadText(s);
    m.files.push_back(f);
  }
  m.subject = ReadText(s);
  m.noteText = ReadText(s);
  m.messageType = ReadText(s);
  m.dateReceived = ReadText(s);
  m.conversationId = ReadText(s);
  m.flags = ReadWord(s);
  m.hasOriginator = ReadWord(s) != 0;
  if (m.hasOriginator) m.originator = ReadRecipient(s);
  // The object's held message changes only here, after the last read has succeeded.
  replaceMessage(m);
}

void IOMapi::clone(const IInterObj& source) {
  IInterObj::clone(source);
  const IOMapi* other = dynamic_cast<const IOMapi*>(&source);
  // A source of another class, or this object itself, gets only the base part of the copy; the
  // message stays and changed() isn't called from here.
  if (!other || other == this) return;
  replaceMessage(other->message_);
  changed();
}
