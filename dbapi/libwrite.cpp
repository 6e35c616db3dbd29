// Writing a pending row change: the connection freed for it, the retries of a write on
// a busy connection, and the passes around it.
#include "libwrite.h"

#include "dbsql/cmgdriver.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlfetch.h"

#include <ctype.h>
#include <string.h>

namespace {

const uint16_t LIB_CONCURRENCY_VALUES = 0x0100;

uint16_t concurrency(const sql_qry* q) { return q->cursorOptions & SQLCUR_CONCURRENCY_MASK; }

// Case is ignored and the word may stand inside a longer one: "Connection BUSY" matches from its
// twelfth character on. A null or empty text gives false.
bool mentionsBusy(const char* text) {
  static const char kWord[] = "busy";
  for (const char* p = text; p && *p; ++p) {
    // Matching starts afresh at each position, so "bbusy" is found at its second letter; the test
    // of p[i] keeps a text ending in "bus" from being read past its terminator.
    size_t i = 0;
    while (kWord[i] && p[i] && tolower(static_cast<unsigned char>(p[i])) == kWord[i]) ++i;
    if (!kWord[i]) return true;
  }
  return false;
}

// The text of the newest entry on the thread's list ("" without one).
const char* lastErrorText() {
  JxError* e = JxErrorKeeper::getLastError();
  return e ? e->getText() : "";
}

JxStatus writeOnce(sql_qry* q, LibWriteKind kind) {
  uint32_t count = 0;
  return kind == LIB_WRITE_DELETE ? sqlDeleteRecord(q, &count) : sqlUpdateRecord(q, &count);
}

}  // namespace

bool libConnectionBusy() {
  // libRetryWhileBusy takes the driver state before each attempt, so a state left by an earlier
  // call cannot pass for this failure's.
  return cmgTakeLastDriverState() == cmgStateNumber("S1000") && mentionsBusy(lastErrorText());
}

bool libRetriesBusy(const lib_handle* r) {
  const sql_qry* q = libQueryOf(r);
  return !(libInTransaction(q->connection) && concurrency(q) == 0);
}

JxStatus libFreeForWrite(lib_task* task, lib_handle* r) {
  sql_qry* q = libQueryOf(r);
  cmg_capabilities* con = q->connection;
  if (libOneStatement(con)) return libFreeConnection(task, con, r);
  // All three conditions must hold before a driver with several active statements has anything
  // freed or read here.
  if (!libInTransaction(con) || !(con->flagsA & CMG_A_ACCESS_CONFLICTS) ||
      concurrency(q) != LIB_CONCURRENCY_VALUES)
    return 0;
  if ((q->cursorOptions & LIB_CURSOR_RELEASE_MASK) == LIB_CURSOR_RELEASE_READ)
    return libFreeConnection(task, con, r);
  if (q->flags & (SQLQ_ALL_READ | SQLQ_COUNT_KNOWN)) return 0;
  if (sqlReadToRowNum(q, LIB_LAST_ROW)) return 1;
  // Set only after the read succeeded, so later writes skip it, while a failed read is tried again
  // by the next write.
  q->flags |= SQLQ_ALL_READ;
  return 0;
}

JxStatus libWriteChange(lib_task* task, lib_handle* r, LibWriteKind kind, bool retryBusy) {
  sql_qry* q = libQueryOf(r);
  return libRetryWhileBusy(task, r, retryBusy, [&] { return writeOnce(q, kind) != 0; });
}

JxStatus libWriteSteps(lib_task* task, lib_handle* r, LibWriteKind kind) {
  cmg_capabilities* con = libQueryOf(r)->connection;
  // Both preparations come before the write, so a failure in either returns with the row
  // unwritten.
  if (!libInTransaction(con) && libBeforeTransactionPass(task, con, r)) return 1;
  if (libFreeForWrite(task, r)) return 1;
  return libWriteChange(task, r, kind, libRetriesBusy(r));
}

JxStatus libAfterWrite(lib_task* task, lib_handle* r) {
  cmg_capabilities* con = libQueryOf(r)->connection;
  if (libInTransaction(con)) {
    con->flagsA |= LIB_A_UNCOMMITTED;
    return 0;
  }
  return libAfterCommitPass(task, con, r);
}

JxStatus libWriteBeforeMove(lib_task* task, lib_handle* r) {
  const sql_qry* q = libQueryOf(r);
  const bool engineKeeps = (q->flags & (SQLQ_AUTO_UPDATE | SQLQ_DEFERRED_UPDATE)) != 0;
  // The engine's flags on the query are tested here, the library's own flags on the handle next;
  // either can rule the write out.
  if (engineKeeps || !(q->flags & SQLQ_ROW_CHANGED) || (q->flags & SQLQ_INSERT_SLOT)) return 0;
  if (r->flags & (LIB_S_NO_ROW | LIB_S_INSERT_SLOT | LIB_S_NEW_ROW)) return 0;
  if (libWriteSteps(task, r, LIB_WRITE_ROW)) return 1;
  // A 1 from here comes from the after-commit pass, when the row is already written.
  return libAfterWrite(task, r);
}
