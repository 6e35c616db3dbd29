// Connection options, read and written under the connection lock, and the table-name
// cache file.
#include "cmgenv_internal.h"

#include "dbutil/jxbos.h"
#include "dbutil/jxmemory.h"
#include "dbutil/utl_messages.h"

#include <string.h>

namespace {

// Runs f on the record under its lock; a null record is refused with a message.
template <class R, class F>
R withRecord(cmg_capabilities* con, const char* where, R failure, F f) {
  // Checked before con->owner is read. The caller chooses the failure value, so a getter that
  // passes 0 cannot tell its callers a refused call from a stored 0.
  if (!con) {
    cmgMissing("connection", where);
    return failure;
  }
  // Declared before the lock, so on return the lock is released first and the call ends after it.
  CmgCall call(con->owner);
  if (call.refused()) return failure;
  CmgLock lock(con->lock);
  return f();
}

// Opens the named file, creating it when it does not exist, or creates a temporary
// file; closes it and answers its name in *made (allocated).
JxStatus makeCacheFile(const char* name, char** made) {
  char path[BOS_NAME_SIZE];
  int handle = 0;
  if (name && name[0]) {
    // The terminator needs a place too: a name of BOS_NAME_SIZE - 1 characters still fits, one of
    // BOS_NAME_SIZE is refused.
    if (strlen(name) >= sizeof path) {
      if (JxError* e = sqlErrorById(SQLMSG_BUFFER_TOO_SMALL))
        *e << "table cache file name" << static_cast<unsigned long>(strlen(name) + 1)
           << static_cast<unsigned long>(sizeof path);
      return 1;
    }
    strcpy(path, name);
    if (bosFileOpen(path, BOS_READWRITE, &handle)) {
      // Only a file that cannot be opened leads on to creation; any other error ends the call and
      // stays recorded.
      if (JxErrorKeeper::getLastErrorNumber() != MSG_CANNOT_OPEN_FILE) return 1;
      JxErrorKeeper::clearLastError();
      // The open call takes path as a writable buffer, so the name is copied afresh before the
      // second try.
      strcpy(path, name);
      if (bosFileOpen(path, BOS_CREATE, &handle)) return 1;
    }
  } else {
    // With no name given, path serves as output: the name of the temporary file is read back from
    // it below.
    path[0] = 0;
    if (bosFileOpen(path, BOS_TEMP_NAME | BOS_CREATE, &handle)) return 1;
  }
  bosFileClose(handle);
  *made = ramAllocStr(path);
  if (!*made) {
    // Only a temporary file is removed here; a named one may have existed before the call.
    if (!(name && name[0])) bosFileDelete(path);
    return 1;
  }
  return 0;
}

// Under the connection lock.
JxStatus setCacheFile(cmg_capabilities* con, const char* name) {
  char* made = nullptr;
  // The new file comes first, so a failure leaves the record's old name and file as they were.
  if (makeCacheFile(name, &made)) return 1;
  if (con->cacheFile) {
    // The old file is deleted only in temporary mode, and not when both names differ merely in
    // case: replacing "A.TMP" by "a.tmp" would otherwise delete the file just opened.
    if (con->tableCaching == CMG_CACHE_TEMPORARY && strCompareCi(con->cacheFile, made) != 0 &&
        bosexist(con->cacheFile))
      bosFileDelete(con->cacheFile);
    ramFree(con->cacheFile);
  }
  // The record owns this string from here on.
  con->cacheFile = made;
  return 0;
}

}  // namespace

JxStatus cmgSetQueryTimeout(cmg_capabilities* con, uint32_t seconds) {
  return withRecord<JxStatus>(con, "cmgSetQueryTimeout", 1, [&] {
    con->queryTimeout = seconds;
    return JxStatus(0);
  });
}

uint32_t cmgGetQueryTimeout(cmg_capabilities* con) {
  return withRecord<uint32_t>(con, "cmgGetQueryTimeout", 0, [&] { return con->queryTimeout; });
}

JxStatus cmgSetMaxRows(cmg_capabilities* con, uint32_t rows) {
  return withRecord<JxStatus>(con, "cmgSetMaxRows", 1, [&] {
    con->maxRows = rows;
    return JxStatus(0);
  });
}

JxStatus cmgGetMaxRows(cmg_capabilities* con, uint32_t* rows) {
  // The count goes out through a pointer, so a stored 0 differs from a failure, which leaves *rows
  // untouched.
  if (!rows) return cmgMissing("row count", "cmgGetMaxRows");
  return withRecord<JxStatus>(con, "cmgGetMaxRows", 1, [&] {
    *rows = con->maxRows;
    return JxStatus(0);
  });
}

JxStatus cmgSetLockOptions(cmg_capabilities* con, uint16_t options) {
  return withRecord<JxStatus>(con, "cmgSetLockOptions", 1, [&] {
    con->lockOptions = options;
    return JxStatus(0);
  });
}

uint16_t cmgGetLockOptions(cmg_capabilities* con) {
  return withRecord<uint16_t>(con, "cmgGetLockOptions", 0, [&] { return con->lockOptions; });
}

JxStatus cmgSetAutoUpdate(cmg_capabilities* con, uint16_t autoUpdate) {
  return withRecord<JxStatus>(con, "cmgSetAutoUpdate", 1, [&] {
    con->autoUpdate = autoUpdate;
    return JxStatus(0);
  });
}

uint16_t cmgGetAutoUpdate(cmg_capabilities* con) {
  return withRecord<uint16_t>(con, "cmgGetAutoUpdate", 0, [&] { return con->autoUpdate; });
}

JxStatus cmgSetCursorOptions(cmg_capabilities* con, uint16_t options) {
  return withRecord<JxStatus>(con, "cmgSetCursorOptions", 1, [&] {
    // Two option groups share this field, so only the bits under the mask are replaced. With a
    // mask of 0x0003, a stored 0x0014 and options 0x0009 would give 0x0015.
    con->cursorOptions =
        static_cast<uint16_t>((con->cursorOptions & ~CMG_CURSOR_BITS) | (options & CMG_CURSOR_BITS));
    return JxStatus(0);
  });
}

uint16_t cmgGetCursorOptions(cmg_capabilities* con) {
  return withRecord<uint16_t>(con, "cmgGetCursorOptions", 0,
                              [&] { return uint16_t(con->cursorOptions & CMG_CURSOR_BITS); });
}

JxStatus cmgSetOneHstmtOptions(cmg_capabilities* con, uint16_t options) {
  return withRecord<JxStatus>(con, "cmgSetOneHstmtOptions", 1, [&] {
    // The bits that cmgSetCursorOptions stores outside this mask survive.
    con->cursorOptions =
        static_cast<uint16_t>((con->cursorOptions & ~CMG_ONE_HSTMT_BITS) | (options & CMG_ONE_HSTMT_BITS));
    return JxStatus(0);
  });
}

uint16_t cmgGetOneHstmtOptions(cmg_capabilities* con) {
  return withRecord<uint16_t>(con, "cmgGetOneHstmtOptions", 0,
                              [&] { return uint16_t(con->cursorOptions & CMG_ONE_HSTMT_BITS); });
}

JxStatus cmgSetTableCaching(cmg_capabilities* con, uint16_t mode) {
  // The test relies on CMG_CACHE_KEEP being the lowest mode and CMG_CACHE_NONE the highest.
  if (mode < CMG_CACHE_KEEP || mode > CMG_CACHE_NONE) {
    if (JxError* e = sqlErrorById(SQLMSG_INVALID_VALUE))
      *e << "table caching mode" << static_cast<unsigned long>(mode);
    return 1;
  }
  return withRecord<JxStatus>(con, "cmgSetTableCaching", 1, [&] {
    if (mode == CMG_CACHE_NONE) {
      if (con->tableCaching == CMG_CACHE_TEMPORARY && con->cacheFile) {
        // A file already gone counts as deleted. If deletion fails, name and mode both stay, so
        // the call can be repeated.
        if (bosexist(con->cacheFile) && bosFileDelete(con->cacheFile)) return JxStatus(1);
        ramFree(con->cacheFile);
        con->cacheFile = nullptr;
      }
    } else if (!con->cacheFile && setCacheFile(con, nullptr)) {
      // The old mode stays in force when no file could be made.
      return JxStatus(1);
    }
    // A file already named is kept when the mode changes to temporary, and from then on it is
    // deleted once replaced or once caching is turned off.
    con->tableCaching = mode;
    return JxStatus(0);
  });
}

uint16_t cmgGetTableCaching(cmg_capabilities* con) {
  return withRecord<uint16_t>(con, "cmgGetTableCaching", 0, [&] { return con->tableCaching; });
}

JxStatus cmgSetTableCacheFile(cmg_capabilities* con, const char* name) {
  // A null or empty name selects a new temporary file; the caching mode does not change.
  return withRecord<JxStatus>(con, "cmgSetTableCacheFile", 1, [&] { return setCacheFile(con, name); });
}

JxStatus cmgGetTableCacheFile(cmg_capabilities* con, char* buffer, uint32_t size) {
  return withRecord<JxStatus>(con, "cmgGetTableCacheFile", 1, [&] {
    // Copied while the lock is held, since a setter may free the string afterwards; without a file
    // the caller gets an empty text.
    return cmgCopyOut("table cache file", con->cacheFile ? con->cacheFile : "", buffer, size);
  });
}
