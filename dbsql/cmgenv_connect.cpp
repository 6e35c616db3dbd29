// The driver connection of a record: the caller's connection string rewritten for the
// driver (the layer's own keywords taken out, the data source filled in), then
// SQLDriverConnect with the requested prompt mode, then the driver profile. A record
// around a handle the program opened itself goes straight to the profile.
#include "cmgenv_internal.h"
#include "dbsql/cmgdriver.h"
#include "dbutil/jxmemory.h"
#include "dbutil/jxstrfunc.h"
#include "dbutil/jxsubstring.h"
#include "dbutil/jxvalueparser.h"

#include <ctype.h>
#include <string.h>

namespace {

// The layer's own keywords of a connection string.
enum ConnectKeyword { KW_OTHER, KW_DLG, KW_DRV, KW_LOGN, KW_REREAD_INSERT, KW_REREAD_UPDATE, KW_ALLOW_LOCKS };

struct KeywordName {
  const char* name;
  ConnectKeyword keyword;
};

// A keyword listed here is kept from the driver; cmgRewriteConnectString needs a case for it,
// since its switch has no default.
const KeywordName kKeywords[] = {
    {"DLG", KW_DLG},
    {"DRV", KW_DRV},
    {"LOGN", KW_LOGN},
    {"REREADAFTERINSERT", KW_REREAD_INSERT},
    {"REREADAFTERUPDATE", KW_REREAD_UPDATE},
    {"ALLOWLOCKS", KW_ALLOW_LOCKS},
};

// Compares with explicit lengths, because a key is a slice of the connection string and need not
// end in a zero. Case is ignored, and the whole name must match: "DRVX" is KW_OTHER.
ConnectKeyword keywordOf(const JxSubString& key) {
  for (const KeywordName& k : kKeywords)
    if (strCompareCi(key.getPtr(), key.getLength(), k.name, static_cast<uint32_t>(strlen(k.name))) == 0)
      return k.keyword;
  return KW_OTHER;
}

// A 16-bit number keyword's value; 2113 when it is none.
JxStatus numberValue(const JxSubString& key, const JxSubString& value, uint16_t* out) {
  // Copied first, as cmgParseNumber needs a terminated text.
  JxString text;
  if (text.initialize(value.getPtr(), value.getLength())) return 1;
  long n = 0;
  // Negative numbers are accepted and wrap in the unsigned result: "-1" is stored as 65535, which
  // the callers' non-zero tests take as set.
  if (!cmgParseNumber(text.c_str(), -32768, 32767, &n)) {
    JxString name;
    if (!name.initialize(key.getPtr(), key.getLength()))
      if (JxError* e = sqlErrorById(SQLMSG_KEYWORD_NOT_NUMBER)) *e << name.c_str() << text.c_str();
    return 1;
  }
  *out = static_cast<uint16_t>(n);
  return 0;
}

JxStatus appendItem(JxString* out, const JxSubString& key, const char* value, uint32_t valueLength) {
  // The separator goes before an item, not after it: "DSN=a" followed by UID and "b" becomes
  // "DSN=a;UID=b", and a first item gets none.
  if (out->getLength() && out->concat(';')) return 1;
  return out->concat(key.getPtr(), key.getLength()) || out->concat('=') || out->concat(value, valueLength);
}

// A text item of the driver (buffer of size bytes) into *dst; empty when the call
// fails and optional is set, else the failure is reported.
JxStatus infoText(cmg_capabilities* con, SQLHDBC hdbc, SQLUSMALLINT item, uint16_t size, bool optional,
                  char** dst) {
  char* buffer = static_cast<char*>(ramAllocZ(size));
  if (!buffer) return 1;
  SQLSMALLINT length = 0;
  SQLRETURN rc = SQLGetInfo(hdbc, item, buffer, static_cast<SQLSMALLINT>(size), &length);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
    if (!optional) {
      cmgSetDriverError(con->owner, hdbc, nullptr, rc);
      ramFree(buffer);
      return 1;
    }
    buffer[0] = 0;
  }
  // Ends the text inside the buffer even if the driver filled it to the last byte.
  buffer[size - 1] = 0;
  // The former text is released only once the new one is ready, so a failure leaves *dst as it
  // was. *dst must therefore hold null or an allocated text on entry, and the caller frees the new
  // one.
  ramFree(*dst);
  *dst = buffer;
  return 0;
}

}  // namespace

// Connects a second time when cmgBusyConnectItem names an item to add; without a keyword the first
// connection stands. *connected follows the handle's state, so that the caller knows after a
// failure whether it still has to disconnect.
JxStatus cmgBoundDriverRetries(cmg_capabilities* con, SQLHDBC hdbc, const JxString& rewritten, char* completed,
                               SQLSMALLINT size, SQLSMALLINT* length, bool* connected) {
  const char* keyword = nullptr;
  const char* value = nullptr;
  // A returned length of size or more means the completed string was cut; the rewritten one is
  // examined instead.
  const char* current = *length >= 0 && *length < size ? completed : rewritten.c_str();
  if (cmgBusyConnectItem(hdbc, current, &keyword, &value)) return 1;
  if (!keyword) return 0;
  // The item is added to the string sent the first time, not to the driver's completed one.
  JxSubString view(rewritten.c_str());
  JxValueParser parser(&view, ';', nullptr);
  JxString again;
  if (parser.initialize() || parser.addAttribute(keyword, value) || parser.buildString(&again)) return 1;
  // A connected handle cannot be connected again. If the disconnect fails, *connected stays true
  // and the caller's cleanup tries it once more.
  if (cmgSetDriverError(con->owner, hdbc, nullptr, SQLDisconnect(hdbc))) return 1;
  *connected = false;
  // Writes completed and *length anew, so cmgDriverConnect goes on to keep the string of this
  // second connection.
  SQLRETURN rc = SQLDriverConnect(hdbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(again.c_str())),
                                  SQL_NTS, reinterpret_cast<SQLCHAR*>(completed), size, length,
                                  SQL_DRIVER_NOPROMPT);
  if (cmgSetDriverError(con->owner, hdbc, nullptr, rc)) return 1;
  *connected = true;
  return 0;
}

// Copies the items in their order, taking out the layer's own and putting their numbers into
// *request. "DRV=JWsales;UID=u;DLG=1" becomes "DSN=JXsales;UID=u". On failure *out may hold part
// of the string.
JxStatus cmgRewriteConnectString(const char* connectString, const char* logonName, uint16_t addModifySql,
                                 JxString* out, CmgConnectRequest* request) {
  // Serves twice: as the zero values every request starts from, and as the place for the numbers
  // when the caller passes no request.
  CmgConnectRequest none = {0, 0, 0};
  if (!request) request = &none;
  *request = none;
  const char* text = connectString ? connectString : "";
  if (out->initialize(static_cast<uint32_t>(strlen(text) + 32))) return 1;
  JxSubString view(text);
  JxValueParser parser(&view, ';', nullptr);
  if (parser.initialize()) return 1;
  // Looked up before the loop, so that a DSN wins even when it comes later: "DRV=a;DSN=b" gives
  // "DSN=b".
  bool hasDsn = parser.isAttributeValue("DSN") != 0;
  bool hasModifySql = parser.isAttributeValue("ModifySql") != 0;
  for (uint32_t i = 0; i < parser.getCount(); ++i) {
    const JxSubString key = *parser.getAttributeKey(i);
    const JxSubString value = *parser.getAttributeValue(key);
    switch (keywordOf(key)) {
      case KW_DLG:
      case KW_LOGN:
        break;
      case KW_DRV: {
        // "DRV=" names the data source unless a "DSN=" does; "JW..." is an older
        // spelling of the layer's "JX..." names.
        if (hasDsn) break;
        JxString name;
        if (name.initialize(value.getPtr(), value.getLength())) return 1;
        // Changed in the local copy, so the caller's string stays as it was. One letter replaces
        // another, which keeps the length valid.
        char* v = const_cast<char*>(name.c_str());
        if (toupper(static_cast<unsigned char>(v[0])) == 'J' &&
            toupper(static_cast<unsigned char>(v[1])) == 'W')
          v[1] = 'X';
        if (appendItem(out, JxSubString("DSN"), v, name.getLength())) return 1;
        // Makes a further DRV item drop out and tells the check after the loop that a source is
        // named.
        hasDsn = true;
        break;
      }
      case KW_REREAD_INSERT:
        if (numberValue(key, value, &request->rereadAfterInsert)) return 1;
        break;
      case KW_REREAD_UPDATE:
        if (numberValue(key, value, &request->rereadAfterUpdate)) return 1;
        break;
      case KW_ALLOW_LOCKS:
        if (numberValue(key, value, &request->allowLocks)) return 1;
        break;
      case KW_OTHER:
        if (appendItem(out, key, value.getPtr(), value.getLength())) return 1;
        break;
    }
  }
  // The logon name stands in as the data source when the string names none; with neither, the
  // connection is refused before the driver is called.
  if (!hasDsn) {
    if (!logonName) {
      if (JxError* e = sqlErrorById(SQLMSG_NEED_DSN)) *e << (connectString ? connectString : "<NULL>");
      return 1;
    }
    if (appendItem(out, JxSubString("DSN"), logonName, static_cast<uint32_t>(strlen(logonName)))) return 1;
  }
  // An explicit ModifySql of the caller takes precedence. Otherwise "DSN=a" becomes
  // "DSN=a;ModifySql=0;", and only for the value 1.
  if (addModifySql == 1 && !hasModifySql) {
    if (out->getLength() && out->concat(';')) return 1;
    if (out->concat("ModifySql=0;")) return 1;
  }
  return 0;
}

// What an adopted handle says of itself, then the profile.
JxStatus cmgDescribeDriver(cmg_capabilities* con, SQLHDBC hdbc, const char*) {
  // Null at first because infoText frees what it replaces, and because the chain below stops at
  // its first failure, leaving the later ones unset.
  char* source = nullptr;
  char* user = nullptr;
  char* database = nullptr;
  JxStatus status = infoText(con, hdbc, SQL_DATA_SOURCE_NAME, 80, false, &source) ||
                    infoText(con, hdbc, SQL_USER_NAME, 80, false, &user) ||
                    infoText(con, hdbc, SQL_DATABASE_NAME, 256, true, &database) ||
                    cmgDriverProfile(con, hdbc, source, user, database);
  // Freed on success too, so nothing may go on using these pointers after the profile call.
  ramFree(source);
  ramFree(user);
  ramFree(database);
  return status;
}

// On success the record holds a connected handle that it owns, the string it was opened with and
// the driver's profile. Failures after the handle is allocated go through fail, which puts the
// handle fields back to null.
JxStatus cmgDriverConnect(cmg_capabilities* con, const char* connectString, uint16_t promptFlags) {
  cmgInfo* env = con->owner;
  SQLHDBC hdbc = nullptr;
  {
    // The environment lock covers the allocation of the handle alone; the connecting itself, which
    // may wait for a server or a dialog, runs without it.
    CmgLock lock(env->lock);
    SQLRETURN rc = SQLAllocConnect(env->henv, &hdbc);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
      cmgSetDriverError(env, nullptr, nullptr, rc);
      return 1;
    }
  }
  con->hdbc = con->spareHdbc = hdbc;
  // Pass true while the handle is connected: ODBC refuses to free a connection handle that has not
  // been disconnected. Clearing the record's fields keeps a later cleanup from using the freed
  // handle.
  auto fail = [&](bool connected) -> JxStatus {
    if (connected) SQLDisconnect(hdbc);
    SQLFreeConnect(hdbc);
    con->hdbc = con->spareHdbc = nullptr;
    con->ownsHdbc = 0;
    return 1;
  };
  // Has to come before SQLDriverConnect, since the timeout governs the login itself. Zero leaves
  // the driver's default.
  if (env->loginTimeout) SQLSetConnectOption(hdbc, SQL_LOGIN_TIMEOUT, env->loginTimeout);

  JxString rewritten;
  CmgConnectRequest request;
  if (cmgRewriteConnectString(connectString, con->logonName, env->addModifySql, &rewritten, &request))
    return fail(false);
  if (request.rereadAfterInsert) con->flagsB |= CMG_B_REREAD_INSERT;
  if (request.rereadAfterUpdate) con->flagsB |= CMG_B_REREAD_UPDATE;

  // CMG_PROMPT_ALWAYS wins when both flags are set. Without either, no window is passed and a
  // string lacking something fails instead of asking.
  bool prompt = (promptFlags & (CMG_PROMPT_COMPLETE | CMG_PROMPT_ALWAYS)) != 0;
  SQLUSMALLINT completion = (promptFlags & CMG_PROMPT_ALWAYS)     ? SQL_DRIVER_PROMPT
                            : (promptFlags & CMG_PROMPT_COMPLETE) ? SQL_DRIVER_COMPLETE
                                                                  : SQL_DRIVER_NOPROMPT;
  // Larger than the driver needs to return: a completed string that still does not
  // fit is not kept cut (the rewritten one stands for it).
  static const SQLSMALLINT kOutSize = 4096;
  char* completed = static_cast<char*>(ramAllocZ(kOutSize));
  if (!completed) return fail(false);
  SQLSMALLINT completedLength = 0;
  SQLRETURN rc = SQLDriverConnect(
      hdbc, prompt ? env->window : nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(rewritten.c_str())),
      SQL_NTS, reinterpret_cast<SQLCHAR*>(completed), kOutSize, &completedLength, completion);
  // The driver manager's answer when the user cancels the dialog. Tested before the general check
  // so that it is reported as a cancellation, not as a driver error.
  if (rc == SQL_NO_DATA_FOUND) {
    sqlErrorById(SQLMSG_CONNECTION_CANCELLED);
    ramFree(completed);
    return fail(false);
  }
  if (cmgSetDriverError(env, hdbc, nullptr, rc)) {
    ramFree(completed);
    return fail(false);
  }
  bool connected = true;
  // Left out after a prompt, because the second connection is made without a dialog. connected
  // then tells fail whether the handle is still open.
  if (!prompt &&
      cmgBoundDriverRetries(con, hdbc, rewritten, completed, kOutSize, &completedLength, &connected)) {
    ramFree(completed);
    return fail(connected);
  }
  con->ownsHdbc = 1;
  if (request.allowLocks) SQLSetConnectOption(hdbc, CMG_OPTION_ALLOW_LOCKS, 1);
  // Keeps the driver's completed string, which includes what the user chose in a dialog.
  con->connectString =
      ramAllocStr(completedLength >= 0 && completedLength < kOutSize ? completed : rewritten.c_str());
  ramFree(completed);
  if (!con->connectString) return fail(true);
  JxString source, user;
  char* database = nullptr;
  // Read from the kept string rather than the caller's, so a source or user picked in the dialog
  // counts. A missing UID gives an empty user and no failure.
  if (cmgKeywordValue(con->connectString, "DSN=", &source) ||
      cmgKeywordValue(con->connectString, "UID=", &user) ||
      infoText(con, hdbc, SQL_DATABASE_NAME, 256, true, &database))
    return fail(true);
  // The status is held back so that database is freed on both outcomes.
  JxStatus profiled = cmgDriverProfile(con, hdbc, source.c_str(), user.c_str(), database);
  ramFree(database);
  return profiled ? fail(true) : 0;
}
