// Inside the layer: the connection's journal of the open transaction and the changes
// kept in it.
#pragma once

#include "dbsql/cmgtran.h"
#include "dbsql/cmgtree.h"

// Change records live in blocks of this many, each allocated zeroed when its first
// record is needed; record n is in block n / CMGJ_BLOCK at slot n % CMGJ_BLOCK.
const uint32_t CMGJ_BLOCK = 1024;

struct CmgStartTree;

struct CmgJournal {
  uint32_t count;       // records in use
  uint32_t blockCount;  // blocks allocated
  CmgChange** blocks;
  CmgStartTree* startTrees;  // copies of the logged queries' trees at the start
  // A failed write or commit was followed by a rollback that failed too: what the
  // database holds of the transaction is not known, so the next commit rolls back
  // first and then writes every record again.
  uint8_t rollbackOwed;
};

// The transaction mode without the bit of a held-back row being written.
uint16_t cmgTransactionMode(const cmg_capabilities* con);
// Changes of this query are kept in the journal (modes 1 and 6, or a query that keeps
// its changes pending, inside a transaction).
bool cmgKeepsInJournal(const sql_qry* query);

// The connection's journal, made empty when it has none. Null when memory fails.
CmgJournal* cmgJournalMake(cmg_capabilities* con);
// A new zeroed record at the end of the journal (made on the first). Null when memory
// fails.
CmgChange* cmgJournalTake(cmg_capabilities* con);
CmgChange* cmgJournalAt(const cmg_capabilities* con, uint32_t n);
uint32_t cmgJournalCount(const cmg_capabilities* con);
// The journal freed with every record's values.
void cmgJournalFree(cmg_capabilities* con);

// The edit of the current row kept in the journal instead of written (update, insert at
// row, delete of the current row): the row log shows it, the query's tree chains it
// with the row's other kept changes. fromHeld: the row's held-back changes are what is
// kept (cmgApplyAll in a transaction); they are folded into the record, and a held-back
// new row, which the view shows already, keeps its place.
JxStatus cmgRecordDeferred(sql_qry* query, uint16_t operation, uint32_t row, bool fromHeld);
// The kept changes written in journal order (the mode 12292 meanwhile).
JxStatus cmgWriteJournal(cmg_capabilities* con, uint16_t mode);
// Every record counts as not yet written again (the database rolled the writes back).
void cmgJournalForgetWrites(cmg_capabilities* con);
// The records a query without a row log keeps for the rows it wrote or kept in the
// transaction (its view over a static cursor): at commit the newest written one becomes
// the row's committed head; at rollback they come off the chains (the journal's ones
// too) and the rows inserted leave the view.
JxStatus cmgSettleWritten(sql_qry* query, bool committed);
// A query without a row log keeps showing what its transaction kept once it is
// committed: each journal record of its chains is replaced by a written copy of its own
// (a row inserted counts as stored); cmgSettleWritten then makes the newest of each
// chain the row's committed head.
JxStatus cmgCommitCopies(sql_qry* query);
// A tree given up (its query executed again) freed with its chains; the journal's
// records in them stay, linked among themselves only, and are written or taken back
// with the transaction.
void cmgJournalKeepFreeTree(CmgTree* tree);
// The journal's records taken out of every query's tree: a row inserted in the
// transaction counts as stored from now on (commit) or its entry goes (rollback).
JxStatus cmgUnlinkJournal(sql_qry* query, bool committed);

// A record copied with private copies of its values, unlinked and not the journal's.
// Null when memory fails.
CmgChange* cmgCopyChange(const CmgChange* change);
// At the start: a copy of the tree of every query with a row log, as it is.
JxStatus cmgJournalKeepStartTrees(cmg_capabilities* con);
// The copy of the query's tree at the start taken from the journal (null when none).
CmgTree* cmgJournalTakeStartTree(sql_qry* query);
// A query without a row log (a scrollable or a forward-only cursor), before its first
// change in the transaction: its tree as it is (or that it has none) kept, once.
// Nothing outside a transaction or for a query with a row log, whose copy the start
// took.
JxStatus cmgJournalKeepViewStart(sql_qry* query);
// That copy taken from the journal; *kept: the query had one (the tree may be null).
CmgTree* cmgJournalTakeViewStart(sql_qry* query, bool* kept);
// At a rollback, the view given back its tree of before the transaction's first change
// (the query takes it; null: no tree): rows inserted since leave, rows deleted since
// come back, the known count follows (and a forward-only cursor's count of rows read),
// and rows held back then are undone.
JxStatus cmgRestoreViewStart(sql_qry* query, CmgTree* start);
// The copy freed: the query's rows are gone (closed, executed again).
void cmgJournalDropStartTree(sql_qry* query);
void cmgJournalFreeStartTrees(CmgJournal* journal);
// After a rollback has taken the row log back to the start: the tree of the start (the
// query takes it; null does nothing) with its rows held back then undone on the log.
JxStatus cmgRestoreStartTree(sql_qry* query, CmgTree* start);
