// The locking SELECT of one table of the current row: the row read again by its keys in
// the driver's locking syntax, compared with the fetched values when the query asks for
// it (sqleditcheck.cpp's comparison), its row identifier read as the key it is held
// under; and the row-identifier table.
#include "dbsql/cmgdriver.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqlhstmt.h"
#include "dbsql/sqlrowlog.h"
#include "dbutil/jxmemory.h"
#include "sqledit_internal.h"
#include "sqllock_internal.h"
#include "sqlodbc_internal.h"

#include <string.h>

namespace {

// A column that the locking SELECT reads.
bool selected(const sql_qry_fld* f, uint16_t table) { return sqlEditReadsColumn(f, table); }

JxStatus invalidAnswer(const char* call, const char* what) {
  JxError* e = sqlErrorById(SQLMSG_DRIVER_ANSWER);
  if (e) *e << call << what;
  return 1;
}

// Every column of the table but the keys, read as the fetch read them, against the
// fetched values.
JxStatus compareRow(sql_qry* q, SQLHSTMT h, uint16_t table, bool* differs) {
  return sqlEditCompareRow(q, h, table, true, differs);
}

// The select list of the table: its columns without qualifier, separated by ",".
JxStatus appendList(SqlEditStatement* st, const sql_qry* q, uint16_t table) {
  return sqlEditAppendColumns(st, q, table);
}

// The next row of the locking statement: extended fetch (and the row locked under the
// cursor) on drivers that have it, else SQLFetch.
SQLRETURN fetchLocked(sql_qry* q, SQLHSTMT h, uint16_t settings, bool lockRow) {
  SqlLock lock(&q->lock);
  if (!(settings & SQLLK_SET_POS)) return SQLFetch(h);
  SQLULEN got = 0;
  SQLUSMALLINT status[1] = {0};
  SQLRETURN rc = SQLExtendedFetch(h, SQL_FETCH_NEXT, 0, &got, status);
  if (lockRow && succeeded(rc)) rc = SQLSetPos(h, 1, SQL_POSITION, SQL_LOCK_EXCLUSIVE);
  return rc;
}

// The row identifier of the row the statement stands on, as the table's key.
JxStatus readIdentifier(sql_qry* q, SQLHSTMT h, SQLUSMALLINT n, uint16_t keyLength, uint8_t* key,
                        uint16_t* answer) {
  uint8_t buffer[SQLLOCK_MAX_KEY + 1];
  SQLLEN got = 0;
  SQLRETURN rc;
  {
    SqlLock lock(&q->lock);
    rc = SQLGetData(h, n, SQL_C_BINARY, buffer, SQLLOCK_MAX_KEY, &got);
  }
  if (rc == SQL_SUCCESS_WITH_INFO) {
    // Truncation ("01004") and other warnings leave the identifier to the length check.
    sqlCollectState(q->connection, h, nullptr, 0);
  } else if (rc != SQL_SUCCESS) {
    *answer = sqlLockDriverFailure(q->connection, h);
    return *answer == SQLLOCK_FAILED;
  }
  if (got == SQL_NULL_DATA) return 0;  // no identifier: held under the all-zero key
  if (got == SQL_NO_TOTAL || got < 0 || got > keyLength) {
    char what[96];
    wsprintfA(what, "a row identifier of %ld bytes for a key of %u", got == SQL_NO_TOTAL ? -4L : long(got),
              unsigned(keyLength));
    *answer = SQLLOCK_FAILED;
    return invalidAnswer("SQLGetData", what);
  }
  memcpy(key, buffer, static_cast<size_t>(got));
  return 0;
}

// The run of the locking statement on its own handle, up to the key of the row.
JxStatus runLock(sql_qry* q, SqlEditStatement* st, SQLHSTMT h, uint16_t table, uint16_t settings,
                 const SqlRowId* id, uint16_t keyLength, uint8_t* key, uint16_t* answer) {
  cmg_capabilities* con = q->connection;
  if (st->bind(h)) return 1;
  SQLRETURN rc;
  {
    SqlLock lock(&q->lock);
    rc = SQLExecute(h);
  }
  if (!succeeded(rc) && rc != SQL_NO_DATA_FOUND) {
    *answer = sqlLockDriverFailure(con, h);
    return *answer == SQLLOCK_FAILED;
  }
  rc = fetchLocked(q, h, settings, true);
  if (rc == SQL_NO_DATA_FOUND) {
    *answer = SQLLOCK_NO_ROW;
    return 0;
  }
  if (!succeeded(rc)) {
    *answer = sqlLockDriverFailure(con, h);
    return *answer == SQLLOCK_FAILED;
  }
  if (settings & SQLLK_COMPARE) {
    bool differs = false;
    if (compareRow(q, h, table, &differs)) return 1;
    if (differs) {
      *answer = SQLLOCK_CHANGED;
      return 0;
    }
  }
  if (id) {
    SQLUSMALLINT n = 1;
    for (uint16_t i = 0; i < q->columnCount; ++i)
      if (selected(q->columns[i], table)) ++n;
    if (readIdentifier(q, h, n, keyLength, key, answer)) return 1;
  }
  rc = fetchLocked(q, h, settings, false);
  if (succeeded(rc)) *answer = SQLLOCK_SEVERAL;
  return 0;
}

}  // namespace

// --- the row-identifier table

const SqlRowId* sqlRowIdOf(sql_qry* q, uint16_t table) {
  if (table < 1 || table > q->tableCount) return nullptr;
  SqlRowId* ids = static_cast<SqlRowId*>(q->rowIdInfo);
  if (!ids) {
    ids = static_cast<SqlRowId*>(ramAllocZ(static_cast<uint32_t>(sizeof(SqlRowId)) * q->tableCount));
    if (!ids) return nullptr;
    q->rowIdInfo = ids;
  }
  SqlRowId* id = &ids[table - 1];
  if (id->looked) return id;
  char qualifier[260];
  char name[260];
  if (sqlEditCatalogueName(q, table, qualifier, name)) return nullptr;
  cmg_capabilities* con = q->connection;
  SQLHSTMT h = nullptr;
  if (sqlAllocHstmt(con, &h, SQL_HSTMT_ANY)) return nullptr;
  JxStatus st = 0;
  if (q->queryTimeout)
    st = sqlCheckHstmt(con, h, SQLSetStmtOption(h, SQL_QUERY_TIMEOUT, static_cast<SQLULEN>(q->queryTimeout)));
  if (!st && q->databaseName && q->databaseName[0]) st = sqlUseDatabase(con, q->databaseName);
  if (!st) {
    SqlLock lock(&q->lock);
    SQLRETURN rc = SQLSpecialColumns(h, SQL_BEST_ROWID, qualifier[0] ? (SQLCHAR*)qualifier : nullptr,
                                     qualifier[0] ? SQL_NTS : 0, nullptr, 0, (SQLCHAR*)name, SQL_NTS,
                                     SQL_SCOPE_CURROW, SQL_NO_NULLS);
    if (succeeded(rc)) rc = SQLFetch(h);
    SQLLEN got = 0;
    SQLSMALLINT type = 0;
    SQLINTEGER length = 0;
    if (succeeded(rc) && succeeded(SQLGetData(h, 2, SQL_C_CHAR, id->name, sizeof id->name, &got)) &&
        got != SQL_NULL_DATA && succeeded(SQLGetData(h, 3, SQL_C_SHORT, &type, sizeof type, &got)) &&
        succeeded(SQLGetData(h, 6, SQL_C_LONG, &length, sizeof length, &got)) && got != SQL_NULL_DATA &&
        length > 0) {
      id->sqlType = type;
      id->length = static_cast<uint16_t>(length > 0xFFFF ? 0xFFFF : length);
      rc = SQLFetch(h);
      if (succeeded(rc)) id->several = 1;
      if (rc != SQL_NO_DATA_FOUND && !succeeded(rc)) sqlCollectState(con, h, nullptr, 0);
    } else {
      // No identifier the driver can describe: rows of the table go by their number.
      if (rc != SQL_NO_DATA_FOUND) sqlCollectState(con, h, nullptr, 0);
      memset(id, 0, sizeof *id);
    }
  }
  if (sqlDropHstmt(con, h, SQL_DROP)) st = 1;
  if (st) return nullptr;
  id->looked = 1;
  return id;
}

void sqlFreeRowIds(sql_qry* q) {
  ramFree(q->rowIdInfo);
  q->rowIdInfo = nullptr;
}

// --- one table locked

namespace {

// " FOR UPDATE", bare where the database takes no column list, else with the table's
// columns.
JxStatus lockClause(SqlEditStatement* st, sql_qry* q, uint16_t table) {
  if (q->connection->flagsB & CMG_B_FOR_UPDATE) return st->append(" FOR UPDATE");
  return st->append(" FOR UPDATE OF ") || appendList(st, q, table);
}

}  // namespace

JxStatus sqlLockTable(sql_qry* q, SqlLockSet* set, uint16_t table, uint16_t settings, uint16_t* answer,
                      bool* added) {
  *answer = SQLLOCK_LOCKED;
  *added = false;
  bool any = false;
  for (uint16_t i = 0; i < q->columnCount && !any; ++i) any = selected(q->columns[i], table);
  if (!any) return 0;  // the row shows nothing of the table
  const SqlRowId* id = nullptr;
  if (settings & SQLLK_ROW_IDS) {
    id = sqlRowIdOf(q, table);
    if (!id) return 1;
    if (!id->length) id = nullptr;
  }
  const uint16_t keyLength = sqlLockKeyLength(q, table, settings);
  JxTree* tree = nullptr;
  if (set->makeTree(table, keyLength, &tree)) return 1;
  uint8_t key[SQLLOCK_MAX_KEY] = {0};
  unsigned int found = 0;
  if (!id) {
    // Held under the row number (never 0: the all-zero key is the positioned lock).
    const uint32_t row = q->currentRow;
    for (int b = 0; b < 4; ++b) key[b] = static_cast<uint8_t>(row >> (8 * b));
    if (tree->doesExist(key, &found)) return 1;
    if (found) return set->setRowKey(table, key);
  }
  JxString name;
  if (sqlEditTableName(q, table, &name)) return 1;
  SqlEditStatement st(q);
  bool fallback = false;
  if (st.append("SELECT ") || appendList(&st, q, table) || (id && (st.append(",") || st.append(id->name))) ||
      st.append(" FROM ") || st.append(name.c_str()) ||
      ((settings & SQLLK_HOLDLOCK) && st.append(" HOLDLOCK")) ||
      sqlEditKeyCondition(&st, q, table, &fallback, " WHERE ") ||
      (!(settings & SQLLK_HOLDLOCK) && lockClause(&st, q, table)))
    return 1;
  SQLHSTMT h = nullptr;
  if (st.prepare(&h)) return 1;
  const JxStatus status = runLock(q, &st, h, table, settings, id, keyLength, key, answer);
  bool keep = false;
  if (!status && (*answer == SQLLOCK_LOCKED || *answer == SQLLOCK_SEVERAL)) {
    uint8_t data[sizeof(SQLHSTMT)] = {0};
    if (tree->getData(key, data, &found)) {
      *answer = SQLLOCK_FAILED;
    } else if (!found) {
      // One statement per lock: the open statement is what holds the row.
      keep = (settings & SQLLK_ONE_STATEMENT) != 0;
      const SQLHSTMT held = keep ? h : nullptr;
      if (tree->add(key, &held, &found)) {
        keep = false;
        *answer = SQLLOCK_FAILED;
      } else {
        *added = true;
      }
    }
    if (*answer != SQLLOCK_FAILED && set->setRowKey(table, key)) *answer = SQLLOCK_FAILED;
  }
  if (!keep) {
    SQLHSTMT old = h;
    h = nullptr;
    if (sqlDropHstmt(q->connection, old, SQL_DROP) && *answer != SQLLOCK_FAILED) *answer = SQLLOCK_FAILED;
  }
  return status || *answer == SQLLOCK_FAILED ? 1 : 0;
}

void sqlLockTakeBack(sql_qry* q, SqlLockSet* set, uint16_t table) {
  JxTree* tree = set->tree(table);
  const uint8_t* key = set->rowKey(table);
  if (!tree || !key) return;
  uint8_t data[sizeof(SQLHSTMT)] = {0};
  unsigned int found = 0;
  if (tree->getData(key, data, &found) || !found || sqlLockRemove(tree, key)) return;
  const SQLHSTMT h = sqlLockHandleOf(data);
  if (h) sqlDropHstmt(q->connection, h, SQL_DROP);
}
