// The query object's life: opening on a connection, parsing its text, the cursor set-up
// of its statement, the logging and auto-update switches, the deep copy and freeing.
#include "cmgenv_internal.h"
#include "cmgpending_internal.h"
#include "dbsql/cmgdriver.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlhstmt.h"
#include "dbsql/sqllogindex.h"
#include "sqllock_internal.h"
#include "sqlquery_internal.h"
#include "dbutil/jxmemory.h"
#include "dbutil/jxsubstring.h"
#include "sqllockrank_internal.h"

#include <initializer_list>
#include <new>
#include <string.h>

namespace {

// Any nonzero answer makes SqlQueryCall refuse without asking sqlEnterHook; it stays in force
// until sqlSetEntryHookAnswer(0).
short g_hookAnswer;
// The hooks' call counts are a test's: kept only once a test has asked for them, so that
// the calls of a program pay no interlocked operation on these shared words.
volatile long g_counting;
// Entries are counted before the answer is known, leaves just for accepted calls: with three
// calls, one of them refused, entries grow by 3 and leaves by 2.
volatile long g_entries, g_leaves;

// Every owned text field of the query, for freeing and copying.
char* sql_qry::*const kTexts[] = {
    &sql_qry::text,         &sql_qry::parsedText,  &sql_qry::fromText,    &sql_qry::restriction,
    &sql_qry::joins,        &sql_qry::groupByText, &sql_qry::havingText,  &sql_qry::setOperationText,
    &sql_qry::orderByText,  &sql_qry::computeText, &sql_qry::optionsText, &sql_qry::forUpdateText,
    &sql_qry::databaseName, &sql_qry::keyText};

// A zero-filled query behind its caller area, with its row log and lock constructed.
sql_qry* newQuery(uint16_t callerSize) {
  // One block holds the caller area and then the query: with callerSize 16 the query starts at
  // base + 16. Whoever frees it must step back by callerSize first, as sqlFreeQuery does.
  char* base = static_cast<char*>(ramAllocZ(callerSize + static_cast<uint32_t>(sizeof(sql_qry))));
  if (!base) return nullptr;
  // Built in place inside the block, so it ends with an explicit destructor call and ramFree of
  // the block, not with delete.
  sql_qry* q = new (base + callerSize) sql_qry();
  q->callerSize = callerSize;
  q->rowCount = 0xFFFFFFFFu;
  q->rowsAggregated = 0xFFFFFFFFu;
  q->firstRow = 1;
  // The same value sqlPrepareCursor stores for a new statement handle, so that the next fetch
  // binds the columns.
  q->boundColumns = 65535;
  q->tableCount = 1;
  q->logMarker = -1;
  // Undone by sqlRankForget in sqlFreeQuery, before the destructor ends the lock.
  sqlRankRegister(&q->lock, SQLRANK_QUERY);
  return q;
}

// A fresh row-log index path: one zeroed leaf level (the node format is the row log's).
JxStatus newLogPath(sql_qry* q) {
  if (sqlLogIndexReset(q)) return 1;
  q->firstRow = 1;
  return 0;
}

// A null text copies to null and is no failure. The flag is set on failure and not cleared on
// success, so a run of copies can share one flag and test it once at the end.
char* copyText(const char* text, bool* failed) {
  if (!text) return nullptr;
  char* c = ramAllocStr(text);
  if (!c) *failed = true;
  return c;
}

void freeParams(SqlParamEntry* params, uint16_t count) {
  if (!params) return;
  for (uint16_t i = 0; i < count; ++i) ramFree(params[i].name);
  ramFree(params);
}

}  // namespace

// A nonzero test answer short-circuits the real hook. Whichever of the two refuses, the destructor
// then skips sqlLeaveHook, so leaves match the entries that were accepted.
SqlQueryCall::SqlQueryCall(cmgInfo* env) : env_(env) {
  if (g_counting) InterlockedIncrement(&g_entries);
  refused_ = g_hookAnswer != 0 || sqlEnterHook(env) != 0;
}

// Entry points keep this object on the stack, so the leave hook runs on every return path after an
// accepted entry, error returns included.
SqlQueryCall::~SqlQueryCall() {
  if (refused_) return;
  if (g_counting) InterlockedIncrement(&g_leaves);
  sqlLeaveHook(env_);
}

void sqlSetEntryHookAnswer(short answer) {
  g_counting = 1;
  g_hookAnswer = answer;
}

// Asking for the counts is also what starts them, and nothing sets them back to 0: read once
// before the calls of interest and once after, and take the difference. Either pointer may be
// null.
void sqlHookCounts(uint32_t* entries, uint32_t* leaves) {
  g_counting = 1;
  if (entries) *entries = static_cast<uint32_t>(g_entries);
  if (leaves) *leaves = static_cast<uint32_t>(g_leaves);
}

// The layout is that of the query: the column lies behind its caller area in one block. No
// constructor runs, so the fields start as zero bytes. The null test comes before the offset is
// added, as null plus callerSize would look like a valid column.
sql_qry_fld* sqlNewColumn(uint16_t callerSize) {
  char* base = static_cast<char*>(ramAllocZ(callerSize + static_cast<uint32_t>(sizeof(sql_qry_fld))));
  return base ? reinterpret_cast<sql_qry_fld*>(base + callerSize) : nullptr;
}

void sqlFreeColumn(sql_qry_fld* f, uint16_t callerSize) { sqlFreeSqlfld(f, callerSize); }

void sqlFreeColumns(sql_qry* q) {
  // The driver must not write into buffers about to be freed.
  sqlUnbindColumns(q);
  if (q->columns) {
    for (uint16_t i = 0; i < q->columnCount; ++i) sqlFreeColumn(q->columns[i], q->columnCallerSize);
    ramFree(q->columns);
  }
  // Cleared so that a second call, or a later describe, does not meet the freed columns.
  q->columns = nullptr;
  q->columnCount = 0;
}

// The entries lie in the same block as the list, so their three texts go first and the block last.
// The loop trusts count, so code that fills a list must keep count in step with the entries begun.
void sqlFreeTableList(SqlTableList* list) {
  if (!list) return;
  for (uint16_t i = 0; i < list->count; ++i) {
    ramFree(list->entries[i].name);
    ramFree(list->entries[i].alias);
    ramFree(list->entries[i].columns);
  }
  ramFree(list);
}

JxStatus sqlMissing(const char* what, const char* where) { return cmgMissing(what, where); }

// Without a connection the upper-case rule applies. Drivers that fold to upper and to lower case
// share one comparison, since either way the case of a name carries no meaning there.
int sqlNameEqual(const cmg_capabilities* con, const char* a, uint32_t an, const char* b, uint32_t bn) {
  uint16_t rule = con ? con->identifierCase : SQL_IC_UPPER;
  switch (rule) {
    case SQL_IC_UPPER:
    case SQL_IC_LOWER:
      return strCompareCi(a, an, b, bn) == 0;
    case SQL_IC_SENSITIVE:
    case SQL_IC_MIXED:
      // The lengths are compared first, so memcmp reads no further than both names reach.
      return an == bn && memcmp(a, b, an) == 0;
    default:
      return 1;
  }
}

// Also the clean-up of a half-built query: sqlOpen and copy call it at any point after newQuery. A
// handle or lock that fails to drop turns the result to 1 but stops nothing; the memory is freed
// all the same, and q must not be used again.
JxStatus sqlFreeQuery(sql_qry* q) {
  if (!q) return 0;
  cmg_capabilities* con = q->connection;
  JxStatus st = 0;
  if (con) {
    SqlLock lock(con->lock);
    // Walks the links rather than the queries, so removing the head needs no case of its own. A
    // query that was not yet listed is simply not found.
    for (sql_qry** link = reinterpret_cast<sql_qry**>(&con->queries); *link; link = &(*link)->next)
      if (*link == q) {
        *link = q->next;
        break;
      }
  }
  for (SQLHSTMT* h : {&q->hstmt, &q->insertHstmt, &q->thirdHstmt})
    if (*h) {
      // The handles go while the connection is still at hand, and each field is nulled even when
      // the drop fails, so that later steps do not meet a dead handle.
      if (con && sqlDropHstmt(con, *h, SQL_DROP)) st = 1;
      *h = nullptr;
    }
  // Locks still held when the query goes without a close: their statements dropped.
  if (q->lockTree && con) {
    if (sqlLockLetGo(q)) st = 1;
  }
  delete sqlLockSetOf(q);
  q->lockTree = nullptr;
  sqlFreeRowIds(q);
  cmgFreePending(q);
  sqlSeekForgetOrder(q);
  sqlFreeColumns(q);
  // A text field added to the query must be entered in kTexts as well, or it is neither freed here
  // nor carried over by copy.
  for (char* sql_qry::*t : kTexts) ramFree(q->*t);
  sqlParseFree(q->parse);
  sqlFreeParamSlots(q->params, q->paramCount);
  sqlFreeTableList(q->tableList);
  sqlFreeTableList(q->names);
  ramFree(q->logIndexPath);
  ramFree(q->logJournal);
  // Worked out before the destructor runs, while q->callerSize may still be read.
  char* base = reinterpret_cast<char*>(q) - q->callerSize;
  sqlRankForget(&q->lock);
  q->~sql_qry();
  ramFree(base);
  return st;
}

// Gets a statement handle if there is none, tries for a driver cursor that scrolls, falls back to
// the row log, then sets the row and time limits. On failure the handle stays in q->hstmt for
// sqlFreeQuery to drop.
JxStatus sqlPrepareCursor(sql_qry* q, cmg_capabilities* con, uint16_t options) {
  if (!q || !con) return sqlMissing(q ? "connection" : "query", "sqlPrepareCursor");
  if (!q->hstmt) {
    if (sqlAllocHstmt(con, &q->hstmt, SQL_HSTMT_ANY)) return 1;
    // A new handle has no column bound: the next fetch binds them to it.
    q->boundColumns = 65535;
  }
  // Logging is the new query's choice of its cursor; afterwards it is the program's
  // (sqlLogOptions), kept when the statement is set up again for another execution.
  const bool chooseLogging = !q->cursorChosen;
  q->flags &= ~(chooseLogging ? SQLQ_SCROLLABLE | SQLQ_LOGGING : SQLQ_SCROLLABLE);
  bool scroll = (options & SQLCUR_MOTION_MASK) == SQLCUR_RANDOM && (con->flagsA & CMG_A_RANDOM_FETCH);
  if (scroll) {
    static const SQLSMALLINT kConcurrency[] = {SQL_CONCUR_READ_ONLY, SQL_CONCUR_LOCK, SQL_CONCUR_VALUES,
                                               SQL_CONCUR_ROWVER};
    // Kinds 0 and 1 both mean a keyset-driven cursor. This table and kCursorType share one index,
    // so their entries must stay in the same order.
    static const SQLINTEGER kKeyset[] = {SQL_SCROLL_KEYSET_DRIVEN, SQL_SCROLL_KEYSET_DRIVEN,
                                         SQL_SCROLL_DYNAMIC, SQL_SCROLL_STATIC};
    static const SQLUINTEGER kCursorType[] = {SQL_CURSOR_KEYSET_DRIVEN, SQL_CURSOR_KEYSET_DRIVEN,
                                              SQL_CURSOR_DYNAMIC, SQL_CURSOR_STATIC};
    // Each masked field indexes a table of four and must come out as 0 to 3. For example, 64 in
    // the kind bits gives 64 >> 5 = 2, a dynamic cursor, and 128 in the concurrency bits gives 128
    // >> 7 = 1, SQL_CONCUR_LOCK.
    unsigned kind = (options & SQLCUR_KIND_MASK) >> 5;
    unsigned concurrency = (options & SQLCUR_CONCURRENCY_MASK) >> 7;
    SqlLock lock(&q->lock);
    SQLRETURN rc =
        SQLSetScrollOptions(q->hstmt, static_cast<SQLUSMALLINT>(kConcurrency[concurrency]), kKeyset[kind], 1);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
      // A driver manager that finds no SQLSetScrollOptions in the driver answers IM001:
      // the same request goes through the statement options.
      int32_t state = sqlCollectState(con, q->hstmt, nullptr, 0);
      // S1C00, the driver's "not capable", earns the second attempt too; any other state is a real
      // error and ends the set-up.
      if (state != cmgStateNumber("IM001") && state != cmgStateNumber("S1C00")) {
        JxError* e = sqlErrorById(SQLMSG_DRIVER_ERROR);
        if (e) *e << "SQLSetScrollOptions failed.";
        return 1;
      }
      // Each option is set only if the one before succeeded, so rc ends as the first failure or as
      // the success of all three.
      rc = SQLSetStmtOption(q->hstmt, SQL_CURSOR_TYPE, kCursorType[kind]);
      if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
        rc = SQLSetStmtOption(q->hstmt, SQL_CONCURRENCY, static_cast<SQLULEN>(kConcurrency[concurrency]));
      if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
        rc = SQLSetStmtOption(q->hstmt, SQL_ROWSET_SIZE, 1);
      if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
        // A driver that cannot scroll this way: the layer scrolls itself through the log.
        sqlCollectState(con, q->hstmt, nullptr, 0);
        // Not an error: the query goes without SQLQ_SCROLLABLE, and on its first set-up the test
        // below then turns the log on.
        scroll = false;
      }
    }
    if (scroll) q->flags |= SQLQ_SCROLLABLE;
  }
  // On the first set-up a query goes without a log only if the driver scrolls and SQLCUR_ROW_LOG
  // is not asked for; a forward-only cursor is logged even without that bit.
  if (chooseLogging && ((options & SQLCUR_ROW_LOG) || !scroll)) q->flags |= SQLQ_LOGGING;
  q->cursorChosen = 1;
  SqlLock lock(&q->lock);
  // Both 0 and 0xFFFFFFFF mean no limit, and the driver is then not asked at all.
  if (q->maxRows && q->maxRows != 0xFFFFFFFFu &&
      sqlCheckHstmt(con, q->hstmt, SQLSetStmtOption(q->hstmt, SQL_MAX_ROWS, q->maxRows)))
    return 1;
  if (q->queryTimeout &&
      sqlCheckHstmt(con, q->hstmt, SQLSetStmtOption(q->hstmt, SQL_QUERY_TIMEOUT, q->queryTimeout)))
    return 1;
  return 0;
}

namespace {

// Whatever can fail is done first on local copies; the query's texts and parse result are replaced
// after that, so a failed parse leaves the old ones in place. It reads q->text, not the rewritten
// text of an earlier parse.
JxStatus parseInto(sql_qry* q) {
  parsed_sql* parse = nullptr;
  char* rewritten = nullptr;
  if (sqlParse(q->connection, &parse, q->text, &rewritten, 0)) return 1;
  bool failed = false;
  char* texts[] = {copyText(parse->from, &failed),    copyText(parse->groupBy, &failed),
                   copyText(parse->having, &failed),  copyText(parse->setOperation, &failed),
                   copyText(parse->orderBy, &failed), copyText(parse->compute, &failed),
                   copyText(parse->options, &failed), copyText(parse->forUpdate, &failed)};
  // The markers become the query's parameter slots (their names taken over).
  if (failed || (parse->paramCount && sqlMakeParamSlots(q, parse->params, parse->paramCount))) {
    for (char* t : texts) ramFree(t);
    sqlParseFree(parse);
    ramFree(rewritten);
    return 1;
  }
  // Paired with texts by index, so both lists must keep the same order and the same length of 8.
  char* sql_qry::*const fields[] = {&sql_qry::fromText,         &sql_qry::groupByText,  &sql_qry::havingText,
                                    &sql_qry::setOperationText, &sql_qry::orderByText,  &sql_qry::computeText,
                                    &sql_qry::optionsText,      &sql_qry::forUpdateText};
  for (unsigned i = 0; i < 8; ++i) {
    ramFree(q->*fields[i]);
    q->*fields[i] = texts[i];
  }
  ramFree(q->parsedText);
  q->parsedText = rewritten;
  q->parsedLength = static_cast<uint32_t>(strlen(rewritten));
  sqlParseFree(q->parse);
  q->parse = parse;
  q->flags |= parse->flags | SQLQ_PARSED;
  return 0;
}

}  // namespace

// For code already inside a SqlQueryCall: no hook is entered, and a query that was parsed is left
// alone. sqlOpenParse, in contrast, parses anew each time.
JxStatus sqlEnsureParsed(sql_qry* q) { return (q->flags & SQLQ_PARSED) ? 0 : parseInto(q); }

JxStatus sqlOpenParse(sql_qry* q) {
  if (!q) return sqlMissing("query", "sqlOpenParse");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  return parseInto(q);
}

// The text is copied, so the caller keeps its own. The result stays null unless every step
// succeeds; a failure after newQuery goes through sqlFreeQuery, which also takes the query off the
// connection's list if it got that far.
JxStatus sqlOpen(cmg_capabilities* con, sql_qry* parent, const char* text, uint16_t options,
                 uint16_t callerSize, uint16_t columnCallerSize, sql_qry** out) {
  if (out) *out = nullptr;
  if (!con || !text || !out)
    return sqlMissing(!con ? "connection" : !text ? "statement" : "result", "sqlOpen");
  SqlQueryCall call(con->owner);
  if (call.refused()) return 1;
  sql_qry* q = newQuery(callerSize);
  if (!q) return 1;
  q->connection = con;
  q->text = ramAllocStr(text);
  if (!q->text || newLogPath(q)) {
    sqlFreeQuery(q);
    return 1;
  }
  {
    // The connection's defaults are read under its lock, so that they belong together; the lock is
    // let go before the driver is called for the cursor.
    SqlLock lock(con->lock);
    q->cursorOptions = q->cursorOptions2 = con->cursorOptions;
    q->queryTimeout = con->queryTimeout;
    q->maxRows = con->maxRows;
    if (con->lockOptions & 1) q->flags |= SQLQ_LOCK_OPTION1;
    if (con->lockOptions & 2) q->flags |= SQLQ_LOCK_OPTION2;
    // 1 is neither update mode, 2 deferred, 3 automatic; the two flags are not set together here.
    // Another value leaves the new query's flags as they are.
    switch (con->autoUpdate) {
      case 1:
        q->flags &= ~(SQLQ_AUTO_UPDATE | SQLQ_DEFERRED_UPDATE);
        break;
      case 2:
        q->flags = (q->flags & ~SQLQ_AUTO_UPDATE) | SQLQ_DEFERRED_UPDATE;
        break;
      case 3:
        q->flags = (q->flags & ~SQLQ_DEFERRED_UPDATE) | SQLQ_AUTO_UPDATE;
        break;
    }
  }
  // The cursor follows the connection's defaults. The options argument plays no part in it: it is
  // kept in openOptions and decides on parsing below.
  if (sqlPrepareCursor(q, con, q->cursorOptions)) {
    sqlFreeQuery(q);
    return 1;
  }
  bool failed = false;
  // Locked by hand, not with SqlLock, because the lock must be released before the failure path:
  // sqlFreeQuery takes it itself.
  sqlRankLock(con->lock);
  if (con->flagsA & CMG_A_NO_FILE_PATTERN) {
    SQLHDBC hdbc = nullptr;
    if (sqlLookupHdbcLocked(con, &hdbc, q->hstmt) || !hdbc) {
      failed = true;
    } else {
      char name[256] = "";
      SQLSMALLINT length = 0;
      SQLRETURN rc = SQLGetInfo(hdbc, SQL_DATABASE_NAME, name, sizeof name, &length);
      // A driver that does not tell its database is no failure: the name stays empty, and
      // sqlXPrepare switches databases only for a name that is not empty.
      if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) name[0] = 0;
      name[sizeof name - 1] = 0;
      q->databaseName = ramAllocStr(name);
      failed = !q->databaseName;
    }
  }
  if (!failed) {
    q->next = static_cast<sql_qry*>(con->queries);
    con->queries = q;
  }
  sqlRankUnlock(con->lock);
  if (failed) {
    sqlFreeQuery(q);
    return 1;
  }
  q->parent = parent;
  q->columnCallerSize = columnCallerSize;
  q->openOptions = options;
  q->logMarker = -1;
  if ((options & SQLOPEN_PARSE) && parseInto(q)) {
    sqlFreeQuery(q);
    return 1;
  }
  *out = q;
  return 0;
}

// Mode 1 turns the log off, 3 turns it on, and 2 turns it on only where the driver has no random
// fetch. Another mode keeps the current setting, yet still restarts a log that is on.
JxStatus sqlLogOptions(sql_qry* q, uint16_t mode) {
  if (!q) return sqlMissing("query", "sqlLogOptions");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  // Marks the choice as made, so that a later sqlPrepareCursor does not override it.
  q->cursorChosen = 1;
  switch (mode) {
    case 1:
      q->flags &= ~SQLQ_LOGGING;
      break;
    case 2:
      if (q->connection->flagsA & CMG_A_RANDOM_FETCH)
        q->flags &= ~SQLQ_LOGGING;
      else
        q->flags |= SQLQ_LOGGING;
      break;
    case 3:
      q->flags |= SQLQ_LOGGING;
      break;
  }
  if (q->flags & SQLQ_LOGGING) {
    q->rowsInLog = 0;
    if (q->flags & SQLQ_TRUNCATE_LOG) q->rowLog.tmpTruncate();
  }
  return 0;
}

JxStatus sqlLogInit(sql_qry* q) {
  if (!q) return sqlMissing("query", "sqlLogInit");
  SqlQueryCall call(q);
  if (call.refused()) return 1;
  // The break levels above the query are its parents: breakLevels + 1 queries in all.
  sql_qry* level = q;
  // With breakLevels 2 the loop takes i = 0, 1, 2: the query, its parent and its grandparent. It
  // ends sooner where a parent is missing.
  for (uint32_t i = 0; level && i <= q->breakLevels; ++i, level = level->parent) {
    if (level->flags & SQLQ_TRUNCATE_LOG) level->rowLog.tmpTruncate();
    level->rowsInLog = 0;
    if (newLogPath(level)) return 1;
    level->totalWeight = 0;
    // The parents' row counts restart with the log; the query's own is left as it stands.
    if (level != q) level->rowCount = 0;
  }
  return 0;
}

// Touches the automatic flag alone: SQLQ_DEFERRED_UPDATE stays as sqlOpen set it.
void sqlSetAutoUpdate(sql_qry* q, short on) {
  if (!q) return;
  if (on)
    q->flags |= SQLQ_AUTO_UPDATE;
  else
    q->flags &= ~SQLQ_AUTO_UPDATE;
}

// Copies the definition, not the execution: the copy has no statement handle, no logged rows and
// empty value buffers. Failures are gathered in one flag, and the partial copy is freed at the
// end.
JxStatus sql_qry::copy(sql_qry** out) const {
  if (!out) return sqlMissing("result", "sql_qry::copy");
  *out = nullptr;
  SqlQueryCall call(this);
  if (call.refused()) return 1;
  sql_qry* c = newQuery(callerSize);
  if (!c) return 1;
  // Copied as plain bytes, so a pointer the program keeps in its area is afterwards shared by both
  // queries.
  memcpy(reinterpret_cast<char*>(c) - callerSize, reinterpret_cast<const char*>(this) - callerSize,
         callerSize);
  c->connection = connection;
  // These flags speak of a statement or a row the copy does not have. Were SQLQ_PREPARED kept,
  // sqlXPrepare could return at once without ever setting up a handle.
  c->flags = flags &
             ~(SQLQ_PREPARED | SQLQ_COUNT_KNOWN | SQLQ_HANDLES_DROPPED | SQLQ_ROW_CHANGED | SQLQ_INSERT_SLOT);
  bool failed = newLogPath(c) != 0;
  for (char* sql_qry::*t : kTexts) c->*t = copyText(this->*t, &failed);
  c->parsedLength = parsedLength;
  c->columnCallerSize = columnCallerSize;
  c->tableCount = tableCount;
  c->markerCount = markerCount;
  // The parse result goes with the texts: the select list is built from it again.
  if (!failed && parse) {
    parsed_sql* p = nullptr;
    char* rewritten = nullptr;
    if (sqlParse(connection, &p, text, &rewritten, 0))
      failed = true;
    else {
      ramFree(rewritten);
      // The copy's parameter slots are made from this query's own further down, so the parser's
      // are not needed; pointer and count are cleared so that sqlParseFree does not meet them
      // again.
      freeParams(p->params, p->paramCount);
      p->params = nullptr;
      p->paramCount = 0;
      c->parse = p;
    }
  }
  if (!failed && tableList) {
    uint32_t size = static_cast<uint32_t>(sizeof(SqlTableList) + sizeof(SqlTableEntry) * tableList->count);
    c->tableList = static_cast<SqlTableList*>(ramAllocZ(size));
    if (!c->tableList) failed = true;
    for (uint16_t i = 0; !failed && i < tableList->count; ++i) {
      const SqlTableEntry& from = tableList->entries[i];
      SqlTableEntry& to = c->tableList->entries[i];
      // Raised before the entry's texts are copied, so that after a failure sqlFreeTableList
      // covers this entry too.
      c->tableList->count = static_cast<uint16_t>(i + 1);
      to.name = copyText(from.name, &failed);
      to.alias = copyText(from.alias, &failed);
      if (from.columns) {
        // The names follow one another, each with its terminator, and an empty one ends them. For
        // "ID" and "NAME" n goes 0, 3, 8, and 9 bytes are copied with the final zero.
        uint32_t n = 0;
        while (from.columns[n]) n += static_cast<uint32_t>(strlen(from.columns + n)) + 1;
        to.columns = static_cast<char*>(ramAlloc(n + 1));
        if (to.columns)
          memcpy(to.columns, from.columns, n + 1);
        else
          failed = true;
      }
    }
  }
  if (!failed && columns) {
    c->columns = static_cast<sql_qry_fld**>(
        ramAllocZ(static_cast<uint32_t>(sizeof(sql_qry_fld*)) * (columnCount + 1u)));
    if (!c->columns) failed = true;
    for (uint16_t i = 0; !failed && i < columnCount; ++i) {
      const sql_qry_fld* f = columns[i];
      sql_qry_fld* g = sqlNewColumn(columnCallerSize);
      if (!g) {
        failed = true;
        break;
      }
      c->columns[i] = g;
      // Grows with each column stored, so that freeing after a failure visits just the columns
      // that exist.
      c->columnCount = static_cast<uint16_t>(i + 1);
      memcpy(reinterpret_cast<char*>(g) - columnCallerSize,
             reinterpret_cast<const char*>(f) - columnCallerSize, columnCallerSize);
      // The original value of an edited column is not copied, so the copy must not claim an edit.
      g->flags = f->flags & ~SQLC_CHANGED;
      g->layerType = f->layerType;
      g->transferLength = f->transferLength;
      g->odbcType = f->odbcType;
      g->length = f->length;
      g->tableNumber = f->tableNumber;
      g->valueSize = f->valueSize;
      g->bufferSize = f->bufferSize;
      g->bindType = f->bindType;
      g->paramType = f->paramType;
      g->odbcPrecision = f->odbcPrecision;
      g->precision = f->precision;
      g->scale = f->scale;
      g->alias = copyText(f->alias, &failed);
      g->selectText = copyText(f->selectText, &failed);
      g->typeName = copyText(f->typeName, &failed);
      g->driverName = copyText(f->driverName, &failed);
      if (f->value) {
        // Same size but zeroed, as the current row stays behind; a size of 0 still gets one byte,
        // so that the pointer is not null.
        g->value = static_cast<uint8_t*>(ramAllocZ(f->bufferSize ? f->bufferSize : 1));
        if (!g->value) failed = true;
      }
    }
    if (!failed) c->columnCount = columnCount;
  }
  if (!failed && params && paramCount) {
    c->params =
        static_cast<SqlParamSlot*>(ramAllocZ(static_cast<uint32_t>(sizeof(SqlParamSlot)) * paramCount));
    if (!c->params) failed = true;
    for (uint16_t i = 0; !failed && i < paramCount; ++i) {
      c->paramCount = static_cast<uint16_t>(i + 1);
      // Only the names go over; the rest of each slot stays zero, so the copy needs its parameter
      // values set anew.
      c->params[i].name = copyText(params[i].name, &failed);
    }
    if (!failed) c->paramCount = paramCount;
  }
  c->breakLevels = breakLevels;
  c->currentBreak = currentBreak;
  c->queryTimeout = queryTimeout;
  c->maxRows = maxRows;
  c->cursorOptions = cursorOptions;
  c->cursorOptions2 = cursorOptions2;
  c->openOptions = openOptions;
  c->longValueLimit = longValueLimit;
  c->logMarker = -1;
  if (failed) {
    sqlFreeQuery(c);
    return 1;
  }
  {
    // Listed last, so that no one walking the connection's queries meets a half-built copy.
    SqlLock lock(connection->lock);
    c->next = static_cast<sql_qry*>(connection->queries);
    connection->queries = c;
  }
  *out = c;
  return 0;
}
