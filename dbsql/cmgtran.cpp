// Starting, committing and rolling back a connection's transaction, and every query of
// the connection told of its end.
#include "cmgtran_internal.h"

#include "dbsql/cmgdriver.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlhstmt.h"
#include "dbsql/sqllock.h"
#include "dbsql/sqllogindex.h"
#include "dbsql/sqlmessages.h"
#include "dbsql/sqlrowlog.h"
#include "cmgenv_internal.h"
#include "cmgpending_internal.h"
#include "sqlquery_internal.h"
#include "sqlrowlog_internal.h"

#include <initializer_list>

namespace {

bool supportsTransactions(const cmg_capabilities* con) { return (con->flagsB & CMG_B_TRANSACTIONS) != 0; }

JxStatus noTransaction(const char* call) {
  if (JxError* e = sqlErrorById(SQLMSG_NO_TRANSACTION)) *e << call;
  return 1;
}

sql_qry* firstQuery(cmg_capabilities* con) {
  CmgLock lock(con->lock);
  return static_cast<sql_qry*>(con->queries);
}

JxStatus autocommit(cmg_capabilities* con, SQLULEN on) {
  return cmgSetDriverError(con->owner, con->hdbc, nullptr, SQLSetConnectOption(con->hdbc, SQL_AUTOCOMMIT, on)) ? 1
                                                                                                             : 0;
}

JxStatus transact(cmg_capabilities* con, SQLUSMALLINT type) {
  return cmgSetDriverError(con->owner, con->hdbc, nullptr, SQLTransact(con->owner->henv, con->hdbc, type)) ? 1 : 0;
}

// The database took the transaction back after a failed commit; it stays open here.
// Modes 1 and 6 kept every change, so the next commit writes them all again; mode 2
// wrote its changes at once and has nothing left to write them from, so no commit may
// answer success before cmgRollback has taken them back from the view too.
JxStatus takenBack(cmg_capabilities* con, uint16_t mode) {
  con->transactionMode = mode;
  cmgJournalForgetWrites(con);
  if (mode == CMGTX_WRITTEN) con->writesTakenBack = 1;
  sqlErrorById(SQLMSG_NOTHING_COMMITTED);
  return 1;
}

// The rollback after a failed write or commit failed too: the records written before
// may or may not be in the database, so none may count as written at the next commit,
// which first takes the transaction back there (rollbackOwed). Without the journal to
// say so, no commit may answer success before cmgRollback.
JxStatus rollbackFailed(cmg_capabilities* con, uint16_t mode) {
  con->transactionMode = mode;
  if (CmgJournal* j = cmgJournalMake(con))
    j->rollbackOwed = 1;
  else
    con->writesTakenBack = 1;
  return 1;
}

// A commit after rollbackFailed: the database's part of the transaction taken back
// first, then every record counts as not yet written. Mode 2 has nothing left to write
// its changes from (see takenBack).
JxStatus payRollback(cmg_capabilities* con, uint16_t mode, bool supported) {
  CmgJournal* j = static_cast<CmgJournal*>(con->journal);
  if (!j || !j->rollbackOwed) return 0;
  if (supported && transact(con, SQL_ROLLBACK)) return 1;
  j->rollbackOwed = 0;
  cmgJournalForgetWrites(con);
  if (mode != CMGTX_WRITTEN) return 0;
  con->writesTakenBack = 1;
  sqlErrorById(SQLMSG_ROLLBACK_FIRST);
  return 1;
}

// Marks the thread's error list at a commit the database has made: committed() turns
// whatever was added since into warnings behind 2128 (and `why`, when given), so that
// the commit answers success with the later steps' failures told.
class AfterCommit {
 public:
  AfterCommit() : list_(JxErrorKeeper::getErrorList()), mark_(list_ ? list_->getCount() : 0) {}
  JxStatus committed(unsigned short why = 0) {
    if (!why && !failedSince()) return 0;
    JxError* later[64];
    uint32_t n = 0;
    while (list_ && list_->getCount() > mark_ && n < 64) {
      JxError* e = list_->removeLastError();
      if (!e) break;
      later[n++] = e;
    }
    sqlWarningById(SQLMSG_COMMITTED_THEN);
    if (why) sqlWarningById(why);
    while (n) {
      JxError* e = later[--n];
      if (e->isWarning() || e->isStatic()) {
        JxErrorKeeper::addError(e->isStatic() ? nullptr : e);
        continue;
      }
      unsigned short number = e->getNumber();
      if (number == SQLMSG_DRIVER_ERROR) number = SQLMSG_DRIVER_WARNING;
      JxErrorKeeper::addError(new JxError(number, e->getText(), JX_WARNING, e->getValue(), e->getNativeCode()));
      JxError::release(e);
    }
    return 0;
  }

 private:
  // An error (not a warning) added since the mark.
  bool failedSince() const {
    if (!list_) return false;
    if (list_->hasMemoryError()) return true;
    uint32_t n = 0;
    for (JxNode* e = list_->first(); e; e = list_->after(e))
      if (n++ >= mark_ && !static_cast<JxError*>(e)->isWarning()) return true;
    return false;
  }
  JxErrorList* list_;
  uint32_t mark_;
};

// Every query of the connection told of the end; a query closed for good leaves the
// list, so the next one is taken first. All are told; 1 when any notice failed.
JxStatus tellQueries(cmg_capabilities* con, JxStatus (*notice)(sql_qry*)) {
  JxStatus st = 0;
  for (sql_qry* q = firstQuery(con); q;) {
    sql_qry* next = q->next;
    if (notice(q)) st = 1;
    q = next;
  }
  return st;
}

// The pending state of every query turned into the committed state: the journal's
// records leave the trees, the row log's changes stay.
JxStatus commitWalk(cmg_capabilities* con) {
  JxStatus st = 0;
  for (sql_qry* q = firstQuery(con); q; q = q->next) {
    if (cmgCommitCopies(q)) st = 1;
    if (cmgSettleWritten(q, true)) st = 1;
    if (cmgUnlinkJournal(q, true)) {
      // No record of the journal may stay in a tree that outlives it.
      cmgFreePending(q);
      st = 1;
    }
    if (q->logJournalCount) sqlLogJournalDiscard(q);
  }
  return st;
}

// What every query shows of the transaction taken back: the current edit and the
// held-back changes dropped, the journal's records out of the trees, the row log's
// changes replayed backwards.
JxStatus rollbackWalk(cmg_capabilities* con) {
  JxStatus st = 0;
  for (sql_qry* q = firstQuery(con); q; q = q->next) {
    // Taken before the tree goes: the log is brought back to the start below; a query
    // without a log gets back its tree of before its first change.
    bool viewKept = false;
    CmgTree* viewStart = cmgJournalTakeViewStart(q, &viewKept);
    CmgTree* start = viewKept ? nullptr : cmgJournalTakeStartTree(q);
    // A query whose close waited for the end loses its held-back changes with its
    // close; without a log it has no cursor to read its rows back from.
    const bool open = q->columns && !(q->flags & SQLQ_CLOSE_DEFERRED);
    if (open && cmgUndoAll(q)) st = 1;
    if (viewKept && open) {
      if (cmgRestoreViewStart(q, viewStart)) st = 1;
      continue;
    }
    cmgFreeTree(viewStart);
    // A view without a log loses its rows inserted in the transaction here, before the
    // journal's records leave the chains.
    if (cmgSettleWritten(q, false)) st = 1;
    const bool unlinked = !cmgUnlinkJournal(q, false);
    if (q->logJournalCount && sqlLogRollBackJournal(q)) st = 1;
    // With a row log the tree only chained the kept changes; the view is the log's. No
    // record of the journal may stay in a tree that outlives it.
    if ((q->flags & SQLQ_LOGGING) || !unlinked) cmgFreePending(q);
    if (!unlinked) st = 1;
    if (cmgRestoreStartTree(q, start)) st = 1;
  }
  return st;
}

// A query whose close waited for the end of the transaction is closed for good.
JxStatus closeDeferred(sql_qry* q) {
  cmg_capabilities* con = q->connection;
  const uint16_t mode = con->transactionMode;
  con->transactionMode = SQLLOG_APPLYING;
  const JxStatus st = sqlClose(q);
  con->transactionMode = mode;
  return st;
}

// The driver closed the query's cursors. A query with a row log goes on with the rows
// it has read (a fetch past them finds no cursor); one without can fetch no more.
JxStatus dropClosed(sql_qry* q) {
  if (!(q->flags & SQLQ_LOGGING)) return sqlCloseQuery(q);
  JxStatus st = 0;
  for (SQLHSTMT* h : {&q->hstmt, &q->insertHstmt, &q->thirdHstmt}) {
    if (!*h) continue;
    SQLHSTMT old = *h;
    *h = nullptr;
    if (sqlDropHstmt(q->connection, old, SQL_DROP)) st = 1;
  }
  q->flags &= ~SQLQ_PREPARED;
  return st;
}

JxStatus endNotice(sql_qry* q, uint32_t closesFlag) {
  if (q->flags & SQLQ_CLOSE_DEFERRED) return closeDeferred(q);
  JxStatus st = 0;
  if ((q->connection->flagsA & closesFlag) && dropClosed(q)) st = 1;
  if (sqlFreeLockTree(q)) st = 1;
  return st;
}

}  // namespace

JxStatus cmgStartTransaction(cmg_capabilities* con, uint16_t mode) {
  if (!con) return cmgMissing("connection", "cmgStartTransaction");
  CmgCall call(con->owner);
  if (call.refused()) return 1;
  if (mode != CMGTX_DEFERRED && mode != CMGTX_WRITTEN && mode != CMGTX_WRITTEN_ASKED && mode != CMGTX_MERGED) {
    if (JxError* e = sqlErrorById(SQLMSG_INVALID_VALUE)) *e << "transaction mode" << static_cast<unsigned long>(mode);
    return 1;
  }
  if (const uint16_t open = cmgTransactionMode(con)) {
    if (JxError* e = sqlErrorById(SQLMSG_TRANSACTION_OPEN)) *e << static_cast<unsigned long>(open);
    return 1;
  }
  if (!supportsTransactions(con)) {
    sqlErrorById(SQLMSG_NO_TRANSACTIONS);
    con->transactionMode = CMGTX_NONE;
    return 1;
  }
  // What the rows held back now look like is known at a rollback only from here.
  if (cmgJournalKeepStartTrees(con)) {
    cmgJournalFree(con);
    return 1;
  }
  // The transaction runs on the primary connection, in single-statement mode one that
  // no open cursor holds; it is no spare for another statement until the end.
  if (sqlTakeTransactionHdbc(con)) {
    cmgJournalFree(con);
    return 1;
  }
  con->transactionMode = mode == CMGTX_WRITTEN_ASKED ? uint16_t(CMGTX_WRITTEN) : mode;
  if (autocommit(con, SQL_AUTOCOMMIT_OFF)) {
    con->transactionMode = CMGTX_NONE;
    sqlReleaseTransactionHdbc(con);
    cmgJournalFree(con);
    return 1;
  }
  return 0;
}

JxStatus cmgCommit(cmg_capabilities* con) {
  if (!con) return cmgMissing("connection", "cmgCommit");
  CmgCall call(con->owner);
  if (call.refused()) return 1;
  const uint16_t former = cmgTransactionMode(con);
  if (!former) return noTransaction("cmgCommit");
  if (con->writesTakenBack) {
    sqlErrorById(SQLMSG_ROLLBACK_FIRST);
    return 1;
  }
  const bool supported = supportsTransactions(con);
  if (payRollback(con, former, supported)) return 1;
  if (cmgWriteJournal(con, former)) {
    // Nothing of the transaction may reach the database half written: it is rolled
    // back there and stays open here, with its changes.
    con->transactionMode = former;
    if (!supported) return 1;
    if (transact(con, SQL_ROLLBACK)) return rollbackFailed(con, former);
    return takenBack(con, former);
  }
  if (supported && transact(con, SQL_COMMIT)) {
    // The driver may have ended the transaction or kept it open half done: it is rolled
    // back either way, so that a retry starts from what the database had.
    con->transactionMode = former;
    if (transact(con, SQL_ROLLBACK)) return rollbackFailed(con, former);
    return takenBack(con, former);
  }
  // The database holds the transaction's work from here: what fails afterwards is told
  // as warnings, and the commit answers success. A caller that took it for a failure
  // would roll back (nothing is left to take back) and do the work a second time.
  AfterCommit after;
  // Every query told of the commit first (a query whose close waited for it closes, the
  // others let go of the cursors the commit closed and of their locks), then what the
  // queries still open keep of the transaction becomes their committed state.
  tellQueries(con, sqlCommitNotice);
  commitWalk(con);
  cmgJournalFree(con);
  if (!supported) {
    // Each statement was committed by the driver as it ran: the changes are in.
    con->transactionMode = CMGTX_NONE;
    sqlWarningById(SQLMSG_NO_TRANSACTIONS);
    return after.committed();
  }
  if (autocommit(con, SQL_AUTOCOMMIT_ON)) {
    // The driver stays in manual commit, so whatever runs next is in a transaction of
    // its own that only a commit or a rollback ends: it is one of the layer's too, in
    // the same mode, as if started anew. Left for closed, its writes would never be
    // committed.
    if (cmgJournalKeepStartTrees(con)) cmgJournalFree(con);
    con->transactionMode = former;
    return after.committed(SQLMSG_STILL_IN_TRANSACTION);
  }
  con->transactionMode = CMGTX_NONE;
  sqlReleaseTransactionHdbc(con);
  return after.committed();
}

JxStatus cmgRollback(cmg_capabilities* con) {
  if (!con) return cmgMissing("connection", "cmgRollback");
  CmgCall call(con->owner);
  if (call.refused()) return 1;
  const uint16_t former = cmgTransactionMode(con);
  if (!former) return noTransaction("cmgRollback");
  const JxStatus walked = rollbackWalk(con);
  cmgJournalFree(con);
  if (walked) {
    con->transactionMode = former;
    return 1;
  }
  // The view has the changes written at once taken back as the database has.
  con->writesTakenBack = 0;
  if (tellQueries(con, sqlRollbackNotice)) {
    con->transactionMode = former;
    return 1;
  }
  if (!supportsTransactions(con)) {
    sqlErrorById(SQLMSG_NO_TRANSACTIONS);
    con->transactionMode = former;
    return 1;
  }
  con->transactionMode = CMGTX_NONE;
  if (transact(con, SQL_ROLLBACK) || autocommit(con, SQL_AUTOCOMMIT_ON)) {
    con->transactionMode = former;
    return 1;
  }
  return sqlReleaseTransactionHdbc(con);
}

JxStatus sqlCommitNotice(sql_qry* q) {
  if (!q || !q->connection) return sqlMissing("query", "sqlCommitNotice");
  q->flags &= ~SQLQ_CHANGES_PENDING;
  return endNotice(q, CMG_A_COMMIT_CLOSES);
}

JxStatus sqlRollbackNotice(sql_qry* q) {
  if (!q || !q->connection) return sqlMissing("query", "sqlRollbackNotice");
  q->flags &= ~SQLQ_CHANGES_PENDING;
  if (q->flags & SQLQ_CLOSE_DEFERRED) return closeDeferred(q);
  q->flags &= ~(SQLQ_ROW_CHANGED | SQLQ_INSERT_SLOT);
  q->currentRow = 0;
  // A forward-only cursor without a log cannot read its rows again: it keeps its count,
  // so that the next fetch reads its next row under that row's number.
  if (!cmgForwardWithoutLog(q)) q->rowsFetched = 0;
  return endNotice(q, CMG_A_ROLLBACK_CLOSES);
}
