// The Simple MAPI calling contract as the Message object and our provider (mapi32.dll)
// share it: the three records, the flags, the result codes and the ten entry points'
// signatures. Written here from the published contract; nothing else declares it.
//
// The records hold 32-bit words and pointers only, in this order, with natural
// alignment: 24, 24 and 48 bytes in a 32-bit process (checked below), so that any
// provider built for the contract reads them.
#pragma once

#include <windows.h>

#include <cstddef>

typedef ULONG_PTR MapiSession;  // a logon handle; 0 is none

struct MapiRecipDesc {
  ULONG ulReserved;
  ULONG ulRecipClass;  // MapiRecipClass
  LPSTR lpszName;
  LPSTR lpszAddress;
  ULONG ulEIDSize;  // bytes at lpEntryID
  LPVOID lpEntryID;
};

struct MapiFileDesc {
  ULONG ulReserved;
  ULONG flFlags;  // MapiFileFlag
  ULONG nPosition;
  LPSTR lpszPathName;
  LPSTR lpszFileName;
  LPVOID lpFileType;
};

struct MapiMessage {
  ULONG ulReserved;
  LPSTR lpszSubject;
  LPSTR lpszNoteText;
  LPSTR lpszMessageType;
  LPSTR lpszDateReceived;  // "YYYY/MM/DD HH:MM"
  LPSTR lpszConversationID;
  ULONG flFlags;  // MapiMessageFlag
  MapiRecipDesc* lpOriginator;
  ULONG nRecipCount;
  MapiRecipDesc* lpRecips;
  ULONG nFileCount;
  MapiFileDesc* lpFiles;
};

#if !defined(_WIN64)
static_assert(sizeof(MapiRecipDesc) == 24 && offsetof(MapiRecipDesc, ulRecipClass) == 4 &&
                  offsetof(MapiRecipDesc, lpszName) == 8 && offsetof(MapiRecipDesc, lpszAddress) == 12 &&
                  offsetof(MapiRecipDesc, ulEIDSize) == 16 && offsetof(MapiRecipDesc, lpEntryID) == 20,
              "MapiRecipDesc: the 32-bit layout");
static_assert(sizeof(MapiFileDesc) == 24 && offsetof(MapiFileDesc, flFlags) == 4 &&
                  offsetof(MapiFileDesc, nPosition) == 8 && offsetof(MapiFileDesc, lpszPathName) == 12 &&
                  offsetof(MapiFileDesc, lpszFileName) == 16 && offsetof(MapiFileDesc, lpFileType) == 20,
              "MapiFileDesc: the 32-bit layout");
static_assert(sizeof(MapiMessage) == 48 && offsetof(MapiMessage, lpszSubject) == 4 &&
                  offsetof(MapiMessage, lpszNoteText) == 8 && offsetof(MapiMessage, lpszMessageType) == 12 &&
                  offsetof(MapiMessage, lpszDateReceived) == 16 &&
                  offsetof(MapiMessage, lpszConversationID) == 20 && offsetof(MapiMessage, flFlags) == 24 &&
                  offsetof(MapiMessage, lpOriginator) == 28 && offsetof(MapiMessage, nRecipCount) == 32 &&
                  offsetof(MapiMessage, lpRecips) == 36 && offsetof(MapiMessage, nFileCount) == 40 &&
                  offsetof(MapiMessage, lpFiles) == 44,
              "MapiMessage: the 32-bit layout");
#endif

enum MapiRecipClass : ULONG { kMapiOrig = 0, kMapiTo = 1, kMapiCc = 2, kMapiBcc = 3 };

enum MapiFileFlag : ULONG { kMapiOle = 1, kMapiOleStatic = 2 };

enum MapiMessageFlag : ULONG { kMapiUnread = 1, kMapiReceiptRequested = 2, kMapiSent = 4 };

// Flags of the calls.
enum MapiCallFlag : ULONG {
  kMapiLogonUi = 0x1,
  kMapiNewSession = 0x2,
  kMapiDialog = 0x8,
  kMapiUnreadOnly = 0x20,
  kMapiEnvelopeOnly = 0x40,
  kMapiPeek = 0x80,
  kMapiGuaranteeFifo = 0x100,
  kMapiBodyAsFile = 0x200,
  kMapiAbNoModify = 0x400,
  kMapiSuppressAttach = 0x800,
  kMapiForceDownload = 0x1000,
  kMapiLongMsgId = 0x4000,
  kMapiPasswordUi = 0x20000,
};

// Result codes (7 is not used by the contract).
enum MapiResult : ULONG {
  kMapiSuccess = 0,
  kMapiUserAbort = 1,
  kMapiFailure = 2,
  kMapiLoginFailure = 3,
  kMapiDiskFull = 4,
  kMapiInsufficientMemory = 5,
  kMapiAccessDenied = 6,
  kMapiTooManySessions = 8,
  kMapiTooManyFiles = 9,
  kMapiTooManyRecipients = 10,
  kMapiAttachmentNotFound = 11,
  kMapiAttachmentOpenFailure = 12,
  kMapiAttachmentWriteFailure = 13,
  kMapiUnknownRecipient = 14,
  kMapiBadRecipType = 15,
  kMapiNoMessages = 16,
  kMapiInvalidMessage = 17,
  kMapiTextTooLarge = 18,
  kMapiInvalidSession = 19,
  kMapiTypeNotSupported = 20,
  kMapiAmbiguousRecipient = 21,
  kMapiMessageInUse = 22,
  kMapiNetworkFailure = 23,
  kMapiInvalidEditFields = 24,
  kMapiInvalidRecips = 25,
  kMapiNotSupported = 26,
};

// A message identifier fits this many bytes with its terminator.
const int kMapiIdSize = 64;

// The ten entry points, found by these names in "mapi32.dll".
typedef ULONG(WINAPI* MapiLogonFn)(ULONG_PTR uiParam, LPSTR profileName, LPSTR password, ULONG flags,
                                   ULONG reserved, MapiSession* session);
typedef ULONG(WINAPI* MapiLogoffFn)(MapiSession session, ULONG_PTR uiParam, ULONG flags, ULONG reserved);
typedef ULONG(WINAPI* MapiSendMailFn)(MapiSession session, ULONG_PTR uiParam, MapiMessage* message,
                                      ULONG flags, ULONG reserved);
typedef ULONG(WINAPI* MapiFindNextFn)(MapiSession session, ULONG_PTR uiParam, LPSTR messageType, LPSTR seedId,
                                      ULONG flags, ULONG reserved, LPSTR messageId);
typedef ULONG(WINAPI* MapiReadMailFn)(MapiSession session, ULONG_PTR uiParam, LPSTR messageId, ULONG flags,
                                      ULONG reserved, MapiMessage** message);
typedef ULONG(WINAPI* MapiSaveMailFn)(MapiSession session, ULONG_PTR uiParam, MapiMessage* message,
                                      ULONG flags, ULONG reserved, LPSTR messageId);
typedef ULONG(WINAPI* MapiDeleteMailFn)(MapiSession session, ULONG_PTR uiParam, LPSTR messageId, ULONG flags,
                                        ULONG reserved);
typedef ULONG(WINAPI* MapiFreeBufferFn)(LPVOID block);
typedef ULONG(WINAPI* MapiAddressFn)(MapiSession session, ULONG_PTR uiParam, LPSTR caption, ULONG editFields,
                                     LPSTR labels, ULONG recipCount, MapiRecipDesc* recips, ULONG flags,
                                     ULONG reserved, ULONG* newCount, MapiRecipDesc** newRecips);
typedef ULONG(WINAPI* MapiResolveNameFn)(MapiSession session, ULONG_PTR uiParam, LPSTR name, ULONG flags,
                                         ULONG reserved, MapiRecipDesc** recip);
