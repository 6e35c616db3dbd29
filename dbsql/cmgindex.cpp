// The index walk: SQLStatistics read row by row under the connection lock and its
// statement lock, the rows of one index gathered into one description; a walk that
// meets a driver failure leaves nothing behind.
#include "dbsql/cmgindex.h"

#include "cmgcatalogue_internal.h"
#include "dbsql/cmgdriver.h"
#include "dbsql/sqlscanner.h"
#include "dbutil/jxmemory.h"
#include "sqllockrank_internal.h"
#include "sqlodbc_internal.h"

#include <string.h>

namespace {

// SQLStatistics' columns that the walk reads (in this order, as SQLGetData wants).
enum StatisticsColumn : SQLUSMALLINT {
  STAT_OWNER = 2,
  STAT_NON_UNIQUE = 4,
  STAT_INDEX_QUALIFIER = 5,
  STAT_INDEX_NAME = 6,
  STAT_COLUMN_NAME = 9,
  STAT_ASC_OR_DESC = 10
};

// What tells one index from the next.
struct IndexKey {
  uint16_t nonUnique;
  char owner[CMG_INDEX_NAME_SIZE];
  char qualifier[CMG_INDEX_NAME_SIZE];
  char name[CMG_INDEX_NAME_SIZE];
  bool sameIndex(const CmgIndexCursor& c) const {
    return strcmp(owner, c.owner) == 0 && strcmp(qualifier, c.qualifier) == 0 && strcmp(name, c.name) == 0;
  }
};

// The driver calls of one operation of the walk: under the connection lock and its
// statement lock from the first call to the last.
class Walk {
 public:
  Walk(cmg_capabilities* con, SQLHSTMT h) : con_(con), h_(h) {
    sqlRankLock(con_->lock);
    sqlRankLock(con_->statementLock);
  }
  ~Walk() {
    sqlRankUnlock(con_->statementLock);
    sqlRankUnlock(con_->lock);
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  JxStatus check(SQLRETURN rc) { return sqlCheckHstmtLocked(con_, h_, rc) ? 1 : 0; }
  // A text column into a name buffer (empty when NULL); a longer name is refused.
  JxStatus name(SQLUSMALLINT column, const char* what, char* out) {
    SQLLEN got = 0;
    SQLRETURN rc = SQLGetData(h_, column, SQL_C_CHAR, out, CMG_INDEX_NAME_SIZE, &got);
    if (!succeeded(rc)) return check(rc);
    if (got == SQL_NULL_DATA) out[0] = 0;
    if (got != SQL_NULL_DATA && got >= CMG_INDEX_NAME_SIZE) {
      out[0] = 0;
      JxError* e = sqlErrorById(SQLMSG_BUFFER_TOO_SMALL);
      if (e) *e << what << static_cast<unsigned long>(got + 1) << static_cast<unsigned long>(CMG_INDEX_NAME_SIZE);
      return 1;
    }
    return 0;
  }
  // The next row that describes an index (NON_UNIQUE not NULL: the table's statistics
  // row is skipped); *found is false at the end of the rows.
  JxStatus nextIndexRow(IndexKey* key, bool* found) {
    *found = false;
    for (;;) {
      SQLRETURN rc = SQLFetch(h_);
      if (rc == SQL_NO_DATA_FOUND) return 0;
      if (check(rc) || name(STAT_OWNER, "owner", key->owner)) return 1;
      SQLSMALLINT nonUnique = 0;
      SQLLEN got = 0;
      rc = SQLGetData(h_, STAT_NON_UNIQUE, SQL_C_SHORT, &nonUnique, sizeof nonUnique, &got);
      if (check(rc)) return 1;
      if (got == SQL_NULL_DATA) continue;
      if (name(STAT_INDEX_QUALIFIER, "index qualifier", key->qualifier) ||
          name(STAT_INDEX_NAME, "index name", key->name))
        return 1;
      key->nonUnique = static_cast<uint16_t>(nonUnique);
      *found = true;
      return 0;
    }
  }
  // The current row's column, and " DESC" when it is descending, appended to the list.
  JxStatus appendColumn(char** list, uint32_t* used, uint32_t* capacity) {
    for (;;) {
      char piece[256];
      SQLLEN got = 0;
      SQLRETURN rc = SQLGetData(h_, STAT_COLUMN_NAME, SQL_C_CHAR, piece, sizeof piece, &got);
      if (rc == SQL_NO_DATA_FOUND) break;  // the whole name was read
      if (!succeeded(rc)) return check(rc);
      if (got == SQL_NULL_DATA) break;
      // Cut to the piece: the rest comes with the next call.
      const bool more = rc == SQL_SUCCESS_WITH_INFO && (got == SQL_NO_TOTAL || got >= static_cast<SQLLEN>(sizeof piece));
      const uint32_t n = more ? sizeof piece - 1 : static_cast<uint32_t>(got);
      if (sqlAppendText(list, used, capacity, piece, n, 1)) return 1;
      if (!more) break;
    }
    char order[4] = "";
    SQLLEN got = 0;
    SQLRETURN rc = SQLGetData(h_, STAT_ASC_OR_DESC, SQL_C_CHAR, order, sizeof order, &got);
    if (!succeeded(rc)) return check(rc);
    if (got != SQL_NULL_DATA && order[0] == 'D') return sqlAppendText(list, used, capacity, " DESC", 5, 1);
    return 0;
  }

 private:
  cmg_capabilities* con_;
  SQLHSTMT h_;
};

void freeCursor(cmg_capabilities* con, CmgIndexCursor** cursor) {
  if ((*cursor)->hstmt) sqlDropHstmt(con, (*cursor)->hstmt, SQL_DROP);
  ramFree(*cursor);
  *cursor = nullptr;
}

void takeKey(CmgIndexCursor* c, const IndexKey& key) {
  c->nonUnique = key.nonUnique;
  memcpy(c->owner, key.owner, sizeof c->owner);
  memcpy(c->qualifier, key.qualifier, sizeof c->qualifier);
  memcpy(c->name, key.name, sizeof c->name);
}

// Walks the indexes until one has the name; *index then describes it (its column list
// already freed). *found 0 when none has.
JxStatus findIndex(cmg_capabilities* con, const char* reference, const char* indexName, CmgIndex* index,
                   uint16_t* found) {
  *found = 0;
  CmgIndexCursor* cursor = nullptr;
  if (cmgIndexesStart(con, reference, &cursor)) return 1;
  // The walk ends at the last index: past it the driver has no rows to give.
  while (cursor->nonUnique != CMG_NO_INDEX) {
    if (cmgNextIndex(con, &cursor, index)) return 1;
    ramFree(index->columns);
    index->columns = nullptr;
    if (!index->name[0]) break;
    if (strcmp(index->name, indexName) == 0) {
      *found = 1;
      break;
    }
  }
  return cmgIndexesEnd(con, &cursor);
}

}  // namespace

JxStatus cmgIndexesStart(cmg_capabilities* con, const char* reference, CmgIndexCursor** out) {
  if (out) *out = nullptr;
  if (!con || !reference || !out)
    return cmgMissing(!con ? "connection" : !reference ? "table reference" : "cursor", "cmgIndexesStart");
  CmgCall call(con->owner);
  if (call.refused()) return 1;
  CmgCatalogueName table;
  if (table.parse(con, reference)) return 1;
  CmgIndexCursor* cursor = static_cast<CmgIndexCursor*>(ramAllocZ(sizeof(CmgIndexCursor)));
  if (!cursor) return 1;
  if (sqlAllocHstmt(con, &cursor->hstmt, SQL_HSTMT_ANY)) {
    freeCursor(con, &cursor);
    return 1;
  }
  IndexKey key;
  bool found = false;
  JxStatus st;
  {
    Walk walk(con, cursor->hstmt);
    st = walk.check(SQLStatistics(cursor->hstmt, table.qualifierOrNull(), SQL_NTS, table.ownerOrNull(), SQL_NTS,
                                  table.tableText(), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK)) ||
         walk.nextIndexRow(&key, &found);
  }
  if (st) {
    freeCursor(con, &cursor);
    return 1;
  }
  if (found)
    takeKey(cursor, key);
  else
    cursor->nonUnique = CMG_NO_INDEX;
  *out = cursor;
  return 0;
}

JxStatus cmgNextIndex(cmg_capabilities* con, CmgIndexCursor** cursor, CmgIndex* index) {
  if (index) memset(index, 0, sizeof *index);
  if (!con || !cursor || !*cursor || !index)
    return cmgMissing(!con ? "connection" : !index ? "index description" : "cursor", "cmgNextIndex");
  CmgCall call(con->owner);
  if (call.refused()) return 1;
  CmgIndexCursor* c = *cursor;
  if (c->nonUnique == CMG_NO_INDEX) return 0;
  char* list = nullptr;
  uint32_t used = 0, capacity = 0;
  IndexKey key;
  bool found = false;
  JxStatus st = 0;
  {
    Walk walk(con, c->hstmt);
    for (;;) {
      if (walk.appendColumn(&list, &used, &capacity) || walk.nextIndexRow(&key, &found)) {
        st = 1;
        break;
      }
      if (!found || !key.sameIndex(*c)) break;
      if (sqlAppendText(&list, &used, &capacity, ", ", 2, 1)) {
        st = 1;
        break;
      }
    }
  }
  if (st) {
    ramFree(list);
    freeCursor(con, cursor);
    return 1;
  }
  if (!list && !(list = static_cast<char*>(ramAllocZ(1)))) {
    freeCursor(con, cursor);
    return 1;
  }
  ramResize(reinterpret_cast<void**>(&list), used + 1);  // a failure keeps the longer block
  memcpy(index->qualifier, c->qualifier, sizeof index->qualifier);
  memcpy(index->owner, c->owner, sizeof index->owner);
  memcpy(index->name, c->name, sizeof index->name);
  index->unique = c->nonUnique == 0 ? 1 : 0;
  index->columns = list;
  if (found)
    takeKey(c, key);
  else
    c->nonUnique = CMG_NO_INDEX;
  return 0;
}

JxStatus cmgIndexesEnd(cmg_capabilities* con, CmgIndexCursor** cursor) {
  if (!cursor || !*cursor) return 0;
  if (!con) return cmgMissing("connection", "cmgIndexesEnd");
  CmgCall call(con->owner);
  if (call.refused()) return 1;
  JxStatus st = (*cursor)->hstmt ? sqlDropHstmt(con, (*cursor)->hstmt, SQL_DROP) : 0;
  ramFree(*cursor);
  *cursor = nullptr;
  return st;
}

JxStatus cmgIndexExists(cmg_capabilities* con, const char* reference, const char* indexName, uint16_t* found) {
  if (found) *found = 0;
  if (!con || !indexName || !found)
    return cmgMissing(!con ? "connection" : !indexName ? "index name" : "found flag", "cmgIndexExists");
  CmgCall call(con->owner);
  if (call.refused()) return 1;
  CmgIndex index;
  return findIndex(con, reference, indexName, &index, found);
}

JxStatus cmgIndexQualifier(cmg_capabilities* con, const char* reference, const char* indexName, char* qualifier,
                           uint32_t size) {
  if (qualifier && size) qualifier[0] = 0;
  if (!con || !indexName || !qualifier)
    return cmgMissing(!con ? "connection" : !indexName ? "index name" : "qualifier buffer", "cmgIndexQualifier");
  CmgCall call(con->owner);
  if (call.refused()) return 1;
  CmgIndex index;
  uint16_t found = 0;
  if (findIndex(con, reference, indexName, &index, &found)) return 1;
  return found ? cmgCopyOut("index qualifier", index.qualifier, qualifier, size) : 0;
}
