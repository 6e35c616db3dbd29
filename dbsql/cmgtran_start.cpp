// The trees of the queries with a row log as the transaction found them. The log's
// journal takes every change of the transaction back at a rollback, and with it the
// log's versions of rows held back before the start; the held-back records themselves
// went with the changes made to those rows inside the transaction (written, undone,
// deleted). A private copy of each tree, taken at the start, lets the rollback undo
// the rows held back then on the log as it was then.
//
// A query without a row log over a static scrollable cursor has no log to take back:
// its view is the cursor's rows, which the transaction does not move, and its tree.
// The tree as it was before the query's first change in the transaction is copied
// then, and a rollback puts the copy in the tree's place: rows inserted since leave,
// rows deleted since come back in their places with the entries and values they had,
// and rows written since show their old values again. The commit frees the copy with
// the journal. A forward-only cursor without a log is given its tree of then back the
// same way; its count of rows read goes with the trees, so that the next fetch reads
// its next row under that row's number.
#include "cmgtran_internal.h"

#include "dbsql/sqlfetch.h"
#include "dbsql/sqllogindex.h"
#include "dbsql/sqlrowlog.h"
#include "dbutil/jxmemory.h"
#include "cmgpending_internal.h"

#include <string.h>

struct CmgStartTree {
  sql_qry* query;
  CmgTree* tree;
  CmgStartTree* next;
};

namespace {

CmgJournal* journalOf(const cmg_capabilities* con) { return static_cast<CmgJournal*>(con->journal); }

JxStatus copyValues(const CmgColumnValue* from, uint16_t count, CmgColumnValue** out) {
  *out = nullptr;
  if (!from || !count) return 0;
  CmgColumnValue* to = static_cast<CmgColumnValue*>(ramAllocZ(count * sizeof(CmgColumnValue)));
  if (!to) return 1;
  *out = to;
  for (uint16_t i = 0; i < count; ++i) {
    to[i].column = from[i].column;
    to[i].length = from[i].length;
    if (from[i].length <= 0 || !from[i].bytes) continue;
    const uint32_t n = static_cast<uint32_t>(from[i].length);
    to[i].bytes = static_cast<uint8_t*>(ramAlloc(n + 1));
    if (!to[i].bytes) return 1;
    memcpy(to[i].bytes, from[i].bytes, n);
    to[i].bytes[n] = 0;
  }
  return 0;
}

// A chain copied record by record, newest first; null with *failed on memory.
CmgChange* copyChain(const CmgChange* c, bool* failed) {
  CmgChange* head = nullptr;
  CmgChange* tail = nullptr;
  for (; c && !*failed; c = c->older) {
    CmgChange* n = cmgCopyChange(c);
    if (!n) {
      *failed = true;
      break;
    }
    n->newer = tail;
    if (tail)
      tail->older = n;
    else
      head = n;
    tail = n;
  }
  if (!*failed) return head;
  for (CmgChange* f = head; f;) {
    CmgChange* older = f->older;
    cmgFreeChange(f);
    f = older;
  }
  return nullptr;
}

// A whole tree copied, keys, base rows and states as they are. Null on memory.
CmgTree* copyTree(CmgTree* from) {
  CmgTree* to = new CmgTree;
  if (!to) return nullptr;
  uint32_t key = 0;
  uint8_t data[CmgTree::ENTRY_SIZE];
  unsigned int found = 0;
  JxStatus st = from->getFirst(&key, data, &found);
  for (; !st && found; st = from->getNext(&key, data, &found)) {
    CmgEntry e{};
    CmgTree::unpack(data, &e);
    bool failed = false;
    e.chain = copyChain(e.chain, &failed);
    if (failed) {
      st = 1;
      break;
    }
    if (to->add(key, e)) {
      for (CmgChange* c = e.chain; c;) {
        CmgChange* older = c->older;
        cmgFreeChange(c);
        c = older;
      }
      st = 1;
      break;
    }
  }
  if (!st) return to;
  cmgFreeTree(to);
  return nullptr;
}

// The copy of query's tree unlinked from the journal's list (null when none, or when
// the query had no tree then; *kept tells the two apart).
CmgTree* unlinkStartTree(CmgJournal* j, const sql_qry* q, bool* kept = nullptr) {
  if (kept) *kept = false;
  for (CmgStartTree** at = j ? &j->startTrees : nullptr; at && *at; at = &(*at)->next) {
    if ((*at)->query != q) continue;
    CmgStartTree* found = *at;
    *at = found->next;
    CmgTree* tree = found->tree;
    ramFree(found);
    if (kept) *kept = true;
    return tree;
  }
  return nullptr;
}

// A copy of tree (none for null) kept in the journal's list for q.
JxStatus keepCopy(CmgJournal* j, sql_qry* q, CmgTree* tree) {
  CmgStartTree* kept = static_cast<CmgStartTree*>(ramAllocZ(sizeof(CmgStartTree)));
  if (!kept) return 1;
  if (tree) {
    kept->tree = copyTree(tree);
    if (!kept->tree) {
      ramFree(kept);
      return 1;
    }
  }
  kept->query = q;
  kept->next = j->startTrees;
  j->startTrees = kept;
  return 0;
}

bool hasStartTree(const CmgJournal* j, const sql_qry* q) {
  for (const CmgStartTree* s = j ? j->startTrees : nullptr; s; s = s->next)
    if (s->query == q) return true;
  return false;
}

// A view row count turned into the cursor's count through the query's tree (toCursor)
// or back; an unknown count stays unknown.
void mapCount(sql_qry* q, uint16_t toCursor) {
  if (!(q->flags & SQLQ_COUNT_KNOWN) || q->rowCount == 0xFFFFFFFFu) return;
  uint32_t n = q->rowCount;
  if (!cmgMapNumRecs(q, toCursor, &n)) q->rowCount = n;
}

}  // namespace

CmgChange* cmgCopyChange(const CmgChange* c) {
  CmgChange* n = static_cast<CmgChange*>(ramAllocZ(sizeof(CmgChange)));
  if (!n) return nullptr;
  *n = *c;
  n->values = n->keyValues = nullptr;
  n->newer = n->older = nullptr;
  n->flags &= static_cast<uint16_t>(~CMGCHG_JOURNAL);
  if (copyValues(c->values, c->valueCount, &n->values) ||
      copyValues(c->keyValues, c->keyValueCount, &n->keyValues)) {
    if (!n->values) n->valueCount = 0;
    if (!n->keyValues) n->keyValueCount = 0;
    cmgFreeChange(n);
    return nullptr;
  }
  return n;
}

CmgJournal* cmgJournalMake(cmg_capabilities* con) {
  if (!con->journal) con->journal = ramAllocZ(sizeof(CmgJournal));
  return journalOf(con);
}

JxStatus cmgJournalKeepViewStart(sql_qry* q) {
  cmg_capabilities* con = q->connection;
  if (!con || (q->flags & SQLQ_LOGGING) || !cmgTransactionMode(con) || con->transactionMode == SQLLOG_APPLYING)
    return 0;
  CmgJournal* j = cmgJournalMake(con);
  if (!j) return 1;
  if (hasStartTree(j, q)) return 0;
  // No tree yet: the view was the cursor's rows as they are, which a copy without a
  // tree says.
  return keepCopy(j, q, cmgTreeOf(q));
}

CmgTree* cmgJournalTakeViewStart(sql_qry* q, bool* kept) {
  *kept = false;
  if (!q->connection || (q->flags & SQLQ_LOGGING)) return nullptr;
  return unlinkStartTree(journalOf(q->connection), q, kept);
}

JxStatus cmgRestoreViewStart(sql_qry* q, CmgTree* start) {
  // The cursor did not move: its rows and the tree of before the first change are the
  // view as it was, with every row deleted since back in its place. The counts go with
  // the trees: the view's count through the tree now to the cursor's, and back through
  // the tree of then.
  mapCount(q, 1);
  const bool forward = cmgForwardWithoutLog(q);
  uint32_t read = q->rowsFetched;
  if (forward && cmgMapNumRecs(q, 1, &read)) {
    cmgFreeTree(start);
    return 1;
  }
  cmgFreePending(q);
  q->pendingTree = start;
  mapCount(q, 0);
  // Every entry of a forward-only cursor's tree lies at or before its place, so the
  // count of rows it read maps like the view's count.
  if (forward && !cmgMapNumRecs(q, 0, &read)) q->rowsFetched = read;
  q->currentRow = 0;
  // Rows held back then are undone, as the rollback undid those held back since.
  return cmgUndoAll(q);
}

JxStatus cmgJournalKeepStartTrees(cmg_capabilities* con) {
  for (sql_qry* q = static_cast<sql_qry*>(con->queries); q; q = q->next) {
    CmgTree* tree = cmgTreeOf(q);
    if (!tree || !(q->flags & SQLQ_LOGGING) || (q->flags & SQLQ_CLOSE_DEFERRED)) continue;
    CmgJournal* j = cmgJournalMake(con);
    if (!j || keepCopy(j, q, tree)) return 1;
  }
  return 0;
}

void cmgJournalDropStartTree(sql_qry* q) {
  if (!q->connection) return;
  cmgFreeTree(unlinkStartTree(journalOf(q->connection), q));
}

void cmgJournalFreeStartTrees(CmgJournal* j) {
  while (j && j->startTrees) cmgFreeTree(unlinkStartTree(j, j->startTrees->query));
}

CmgTree* cmgJournalTakeStartTree(sql_qry* q) {
  return q->connection ? unlinkStartTree(journalOf(q->connection), q) : nullptr;
}

JxStatus cmgRestoreStartTree(sql_qry* q, CmgTree* start) {
  if (!start) return 0;
  if (!q->columns || (q->flags & SQLQ_CLOSE_DEFERRED)) {
    cmgFreeTree(start);
    return 0;
  }
  // The log is as the transaction found it: so are the tree's positions. The rows held
  // back then are undone on it, and that undo is no change of the transaction.
  cmgFreePending(q);
  q->pendingTree = start;
  q->currentRow = 0;
  const JxStatus st = cmgUndoAll(q);
  sqlLogJournalDiscard(q);
  return st;
}
