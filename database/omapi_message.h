// What the Message object's files share: copies of a provider's records into the held
// message, a view of it in the records a provider reads, the Simple MAPI library loaded
// once, and the error texts.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "database/omapi.h"
#include "database/simplemapi.h"

namespace omapi {

// Deep copies of a provider's records (null strings become "").
HeldRecipient CopyIn(const MapiRecipDesc& r);
HeldMessage CopyIn(const MapiMessage& m);

// The held message as the records a provider reads; valid while the view and the held
// message live unchanged. Empty strings go as null, so that a recipient without an
// address is resolved by the provider.
class MapiView {
 public:
  explicit MapiView(const HeldMessage& m);
  MapiView(const MapiView&) = delete;
  MapiView& operator=(const MapiView&) = delete;
  MapiMessage* message() { return &message_; }
  MapiRecipDesc* recipients() { return recipients_.empty() ? nullptr : recipients_.data(); }

 private:
  MapiMessage message_ = {};
  MapiRecipDesc originator_ = {};
  std::vector<MapiRecipDesc> recipients_;
  std::vector<MapiFileDesc> files_;
};

// The ten entry points of "mapi32.dll", looked up once per process. complete() is false
// when the library or any entry point is missing.
struct MapiLibrary {
  HMODULE module = nullptr;
  MapiLogonFn logon = nullptr;
  MapiLogoffFn logoff = nullptr;
  MapiSendMailFn sendMail = nullptr;
  MapiFindNextFn findNext = nullptr;
  MapiReadMailFn readMail = nullptr;
  MapiSaveMailFn saveMail = nullptr;
  MapiDeleteMailFn deleteMail = nullptr;
  MapiFreeBufferFn freeBuffer = nullptr;
  MapiAddressFn address = nullptr;
  MapiResolveNameFn resolveName = nullptr;
  bool complete() const;
};
const MapiLibrary& Library();

// "MAPI: ..." for a result code ("MAPI: Unknown error" for codes without a text).
const char* ResultText(ULONG code);
// Raises the store error of a nonzero result: its text, then detail after a space when
// there is one.
[[noreturn]] void Raise(ULONG code, const std::string& detail = std::string());

}  // namespace omapi
