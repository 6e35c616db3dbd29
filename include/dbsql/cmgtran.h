// Transactions of a connection: autocommit switched off at the start and on again at
// the end. In modes 1 and 6 the edits of a query are kept in the connection's journal
// instead of being written (with their key values, which find the row at commit where no
// row log or scrollable cursor can show it again); the commit writes them in the order they were
// made (mode 1 one change at a time, mode 6 each row's changes as one write), and the
// rollback takes back what every query of the connection shows, rows held back before
// the start included. In mode 2 (the caller's 3) every edit is written at once and the
// row log follows it.
//
// Every JxStatus answer is 0 on success and 1 with the message in the thread's error
// list.
#pragma once

#include "dbsql/jxsql04_api.h"
#include "dbsql/sqlengine.h"

struct sql_qry;

// The modes a transaction is started with.
enum CmgTransactionMode : uint16_t {
  CMGTX_NONE = 0,
  CMGTX_DEFERRED = 1,       // changes kept and written at commit, one by one
  CMGTX_WRITTEN = 2,        // changes written at once
  CMGTX_WRITTEN_ASKED = 3,  // the caller's name for mode 2
  CMGTX_MERGED = 6          // changes kept and written at commit, each row's as one write
};

extern "C" {

// Opens a transaction: autocommit off, the mode stored (3 as 2). 2104 for another mode,
// 2120 while one is open (the open one stays), 2108 on a driver without transactions.
// On a driver with one active statement per connection the transaction gets a free
// connection as the primary one, on which the edits run; the end gives it back as the
// spare.
JXSQL04_API JxStatus cmgStartTransaction(cmg_capabilities* con, uint16_t mode);
// Writes the kept changes, commits, tells every query, autocommit on again. A driver
// without transactions has its changes in the database already: success with the
// warning 2108. When the kept changes cannot be written, or the driver refuses the
// commit, the database rolls back and the commit fails with 2121 after the driver's own
// error; the transaction stays open in the layer with its mode. In modes 1 and 6 a
// second commit writes every kept change again; in mode 2 the changes written at once
// are gone from the database, and every commit fails with 2125 until cmgRollback.
JXSQL04_API JxStatus cmgCommit(cmg_capabilities* con);
// Takes back what every query shows of the transaction, rolls back, tells every query,
// autocommit on again.
JXSQL04_API JxStatus cmgRollback(cmg_capabilities* con);

// The rows the open transaction added to the query's view and deleted from it: the most
// any of its rows' numbers can move when the transaction is rolled back. 0 without one.
JXSQL04_API uint32_t cmgTransactionMoves(const sql_qry* query);

// A query told of the commit: the statements the driver closes at commit dropped, its
// row locks let go; a query whose close waited for the end of the transaction is closed
// for good.
JXSQL04_API JxStatus sqlCommitNotice(sql_qry* query);
// A query told of the rollback: as at commit for what the driver closes at rollback,
// and it has no current row any more (the next fetch starts again).
JXSQL04_API JxStatus sqlRollbackNotice(sql_qry* query);

}  // extern "C"
