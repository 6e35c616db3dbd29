// Position locks of a connection: the lock trees of its queries, handed over when a
// query lets them go while the connection keeps them until its transaction ends, and
// released (their statements dropped) at the end of the transaction or at logoff.
#include "cmgenv_internal.h"
#include "dbsql/sqlhstmt.h"
#include "dbsql/sqlrowlog.h"
#include "sqllock_internal.h"

namespace {

JxArray* listOf(const cmg_capabilities* con) { return static_cast<JxArray*>(con->positionLocks); }

// A statement whose drop failed stays in its tree for the next try.
JxStatus freeTrees(cmg_capabilities* con, JxArray* trees, const sql_qry* owner) {
  for (unsigned short i = 0; i < trees->getCount(); ++i) {
    JxTree* tree = static_cast<JxTree*>(trees->at(i));
    if (tree && sqlLockDropHandles(con, tree, owner)) return 1;
  }
  return 0;
}

}  // namespace

bool cmgKeepsPositionLocks(const cmg_capabilities* con) {
  const bool transaction = (con->transactionMode & ~SQLLOG_APPLYING_PENDING) != 0;
  return transaction && (con->lockOptions & CMG_LOCK_KEEP_POSITION);
}

JxStatus cmgHandOverLocks(cmg_capabilities* con, SqlLockSet* set, const sql_qry* owner) {
  if (!cmgKeepsPositionLocks(con)) {
    if (freeTrees(con, set, owner)) return 1;
    delete set;
    return 0;
  }
  {
    CmgLock lock(con->lock);
    JxArray* list = listOf(con);
    if (!list) {
      list = new JxArray();
      if (!list) return 1;
      con->positionLocks = list;
    }
    for (unsigned short i = 0; i < set->getCount(); ++i) {
      JxTree* tree = static_cast<JxTree*>(set->at(i));
      if (!tree) continue;
      if (list->add(tree)) return 1;  // the rest stays with the caller
      set->takeTree(i);
    }
  }
  // The query's own cursor goes with the query: the trees never hold its handles (a
  // lock by position keeps a null handle), so nothing of them outlives it.
  delete set;
  return 0;
}

JxStatus cmgReleaseLocksOf(cmg_capabilities* con) {
  JxArray* list;
  {
    CmgLock lock(con->lock);
    list = listOf(con);
  }
  if (!list) return 0;
  if (freeTrees(con, list, nullptr)) return 1;
  CmgLock lock(con->lock);
  list->deleteContents();
  delete list;
  con->positionLocks = nullptr;
  return 0;
}

JxStatus cmgReleasePositionLocks(cmg_capabilities* con) {
  if (!con) return cmgMissing("connection", "cmgReleasePositionLocks");
  CmgCall call(con->owner);
  if (call.refused()) return 1;
  return cmgReleaseLocksOf(con);
}
