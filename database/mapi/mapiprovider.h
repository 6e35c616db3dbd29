// What the files of our Simple MAPI provider share: the profile, the messages as plain
// records, the mail folder's files, the blocks handed to callers and the call log.
//
// The profile is a settings file named by OV_MAPI_PROFILE:
//   [Profile]     Folder, UserName, Address, Password (optional), LocalDomain (optional;
//                 the domain of Address when missing)
//   [AddressBook] one "name=address" line per entry
// The folder holds "inbox" and "outbox", one file "<identifier>.eml" per message.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "database/simplemapi.h"

namespace mapi {

struct Person {
  ULONG cls = kMapiTo;
  std::string name;
  std::string address;
  std::vector<unsigned char> entryId;
};

struct Attachment {
  ULONG flags = 0;
  ULONG position = 0;
  std::string path;
  std::string name;
};

// A message as the provider keeps it between the caller's records and the files.
struct Mail {
  std::string subject, body, type, received, conversation;
  std::string dateHeader, messageIdHeader;  // as written in the file
  ULONG flags = 0;
  bool hasFrom = false;
  Person from;
  std::vector<Person> recipients;
  std::vector<Attachment> files;
};

// ---- profile ----
struct BookEntry {
  std::string name, address;
};

struct Profile {
  std::string folder, userName, address, password, localDomain;
  std::vector<BookEntry> book;
};

// Reads the profile that OV_MAPI_PROFILE names; false when it is missing or lacks the
// folder, the user name or the address.
bool LoadProfile(Profile& out);
// Looks name up in the address book: exact name or address first (without regard to
// case), then names that contain it. Answers kMapiSuccess with found filled,
// kMapiUnknownRecipient or kMapiAmbiguousRecipient.
ULONG Resolve(const Profile& p, const std::string& name, Person& found);
bool IsLocal(const Profile& p, const std::string& address);

// ---- folder ----
enum class Box { kInbox, kOutbox };

// Whether id has the form the provider gives its messages ("YYYYMMDDhhmmssmmm-nnnn").
bool IsOwnId(const char* id);
std::string BoxPath(const Profile& p, Box box);
// The identifiers of box, oldest first.
std::vector<std::string> ListIds(const Profile& p, Box box);
// The file text of m, and m read back from such text (false when it is cut short or
// damaged).
std::string Render(const Mail& m);
bool Parse(const std::string& text, Mail& m);
// Reads the message id of box: kMapiSuccess, or kMapiInvalidMessage when it is missing or
// damaged.
ULONG ReadMailFile(const Profile& p, Box box, const std::string& id, Mail& m);
// Writes m as a new message of box (its identifier in id) or over the existing id.
ULONG WriteNewMail(const Profile& p, Box box, const Mail& m, std::string& id);
ULONG RewriteMail(const Profile& p, Box box, const std::string& id, const Mail& m);
// The current time as a Date header and as the received text "YYYY/MM/DD HH:MM".
void Now(std::string& dateHeader, std::string& received);

// ---- caller's records ----
Mail FromRecords(const MapiMessage& m);
Person FromRecord(const MapiRecipDesc& r);
// One block holding the whole message (freed by MAPIFreeBuffer); null when out of memory.
MapiMessage* MessageBlock(const Mail& m);
// One block holding the recipients; null when out of memory.
MapiRecipDesc* RecipientBlock(const std::vector<Person>& people);
// Frees a block made here: false when p is not one.
bool FreeBlock(void* p);
long LiveBlocks();

// ---- dialogs ----
// A small modal box with one edit line; false when cancelled. text is in and out.
bool EditLine(HWND owner, const char* caption, const char* label, std::string& text);

// ---- call log ----
// Appends "<function> <flags> <result>" to the file OV_MAPI_LOG names (when it does).
void LogCall(const char* function, ULONG flags, ULONG result);

}  // namespace mapi
