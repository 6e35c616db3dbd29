// Texts of a statement's SELECT: its clauses as the parser kept them, the condition of
// its current row and its native text, each in a pointer form (the thread's result
// buffer) and in buffer forms bounded by the caller's size; and the syntax check.
#include "dbapi/jxclauses.h"

#include "libframe.h"
#include "libhandle.h"
#include "libmessages.h"
#include "libstatement.h"

#include "dbsql/sqlmessages.h"
#include "dbsql/sqlparse.h"
#include "dbutil/jxmemory.h"

#include <string.h>

#include <initializer_list>

namespace {

const char kForUpdate[] = "FOR UPDATE";
const char kForUpdateOf[] = "FOR UPDATE OF ";

void missing(const char* what, const char* call) {
  if (JxError* e = sqlErrorById(SQLMSG_MISSING_ARGUMENT)) *e << what << call;
}

// The SELECT of a statement: 4133 for a catalogue result set; a query neither parsed nor
// executed is parsed first (its failure ends the call with the parser's error); 4127
// for a statement that is not a SELECT. Null when refused.
sql_qry* selectOf(lib_handle* r) {
  if (r->flags & LIB_H_CATALOG) {
    libErrorById(LIBMSG_CATALOG_REFUSED);
    return nullptr;
  }
  sql_qry* q = libQueryOf(r);
  if (!(q->flags & (SQLQ_PARSED | SQLQ_EXECUTED)) && sqlOpenParse(q)) return nullptr;
  if (q->flags & SQLQ_NOT_SELECT) {
    libErrorById(LIBMSG_NOT_SELECT);
    return nullptr;
  }
  return q;
}

// The parts one after the other in a new text (null parts skipped); 1 when memory is
// short.
JxStatus joinParts(std::initializer_list<const char*> parts, char** out) {
  uint32_t length = 0;
  for (const char* p : parts) length += p ? static_cast<uint32_t>(strlen(p)) : 0;
  char* text = static_cast<char*>(ramAlloc(length + 1));
  if (!text) return 1;
  char* at = text;
  for (const char* p : parts) {
    if (!p) continue;
    const size_t n = strlen(p);
    memcpy(at, p, n);
    at += n;
  }
  *at = 0;
  *out = text;
  return 0;
}

bool present(const char* text) { return text && text[0]; }

// Clause 1: as written before execution; afterwards the join conditions split off at
// execution and the rest of the condition.
JxStatus whereText(const sql_qry* q, char** out) {
  if (!(q->flags & SQLQ_EXECUTED)) return joinParts({q->parse ? q->parse->where : nullptr}, out);
  const char* added = q->joins;
  const char* own = q->restriction;
  if (present(added) && present(own)) return joinParts({added, " AND (", own, ")"}, out);
  return joinParts({present(added) ? added : own}, out);
}

// Clause 8: the keywords and the column list, when there is one.
JxStatus forUpdateText(const sql_qry* q, char** out) {
  const char* list = q->forUpdateText;
  if (!list) return joinParts({}, out);
  if (!list[0]) return joinParts({kForUpdate}, out);
  return joinParts({kForUpdateOf, list}, out);
}

JxStatus clauseText(sql_qry* q, int16_t clause, char** out) {
  switch (clause) {
    case JXC_WHERE:
      return whereText(q, out);
    case JXC_GROUP_BY:
      return joinParts({q->groupByText}, out);
    case JXC_HAVING:
      return joinParts({q->havingText}, out);
    case JXC_SET_OPERATION:
      return joinParts({q->setOperationText}, out);
    case JXC_ORDER_BY:
      return joinParts({q->orderByText}, out);
    case JXC_COMPUTE:
      return joinParts({q->computeText}, out);
    case JXC_OPTIONS:
      return joinParts({q->optionsText}, out);
    case JXC_FOR_UPDATE:
      return forUpdateText(q, out);
    default:
      *libErrorById(LIBMSG_INVALID_OPTION) << static_cast<long>(clause);
      return 1;
  }
}

// The condition of the current row: the statement must stand on a row it reached.
JxStatus uniqueWhere(const lib_handle* r, sql_qry* q, char** out) {
  if (!(q->flags & SQLQ_EXECUTED) || q->columnCount == 0 || libCurrentRow(q) == 0) {
    libErrorById(LIBMSG_NOT_ON_A_ROW);
    return 1;
  }
  if (r->flags & LIB_S_NO_ROW) {
    libErrorById(LIBMSG_NO_CURRENT_ROW);
    return 1;
  }
  return sqlUniqueWhere(q, out);
}

// A pointer form: the call line, the result buffer emptied, the statement validated,
// make(record, query, &text) giving an allocated text, copied to the result buffer; the
// return line. Null when the call fails.
template <class TraceCall, class Make>
const char* textCall(const char* name, int16_t hstmt, TraceCall traceCall, Make make) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  if (libEnter(&task, &thread, LIB_NO_TASK) || !task || !thread) {
    libExit(task, thread);
    return nullptr;
  }
  traceCall(task);
  if (thread->result) thread->result[0] = 0;
  bool given = false;
  lib_handle* r = nullptr;
  if (libValidate(task, thread, hstmt, LIB_H_STATEMENT, &r) == 0) {
    char* text = nullptr;
    sql_qry* q = selectOf(r);
    if (q && make(r, q, &text) == 0 && text) {
      if (libCopyResult(thread, text, static_cast<uint32_t>(strlen(text)) + 1))
        JxErrorKeeper::addMemoryError();
      else
        given = true;
    }
    ramFree(text);
    libReleaseStatement(task, r);
  }
  libTraceLine(task, "%s returns (\"%s\")", name, given ? thread->result : nullptr);
  libExit(task, thread);
  return given ? thread->result : nullptr;
}

// A buffer form: the text of make copied into buffer of size bytes (emptied first; a
// longer text cut, with the warning -1); the status under name.
template <class TraceCall, class Make>
int16_t bufferCall(const char* name, int16_t hstmt, char* buffer, uint32_t size, TraceCall traceCall, Make make) {
  return libStatusCall(LIB_NO_TASK, name, traceCall, [&](lib_task* task, lib_thread* thread) {
    if (!buffer || size == 0) {
      missing("buffer", name);
      return;
    }
    buffer[0] = 0;
    lib_handle* r = nullptr;
    if (libValidate(task, thread, hstmt, LIB_H_STATEMENT, &r)) return;
    char* text = nullptr;
    sql_qry* q = selectOf(r);
    if (q && make(r, q, &text) == 0 && text) libCopyBounded(buffer, size, text);
    ramFree(text);
    libReleaseStatement(task, r);
  });
}

auto clauseMaker(int16_t clause) {
  return [=](lib_handle*, sql_qry* q, char** out) { return clauseText(q, clause, out); };
}
auto uniqueMaker() {
  return [](lib_handle* r, sql_qry* q, char** out) { return uniqueWhere(r, q, out); };
}
auto nativeMaker() {
  return [](lib_handle*, sql_qry* q, char** out) { return sqlXNativeSQL(q, out); };
}

// Call lines: the statement and a clause number, a buffer, a size.
auto line(const char* format, int16_t hstmt) {
  return [=](lib_task* task) { libTraceLine(task, format, static_cast<int>(hstmt)); };
}
auto line(const char* format, int16_t hstmt, int16_t clause) {
  return [=](lib_task* task) { libTraceLine(task, format, static_cast<int>(hstmt), static_cast<int>(clause)); };
}
auto bufferLine(const char* format, int16_t hstmt, const char* buffer) {
  return [=](lib_task* task) { libTraceLine(task, format, static_cast<int>(hstmt), buffer); };
}
auto boundedLine(const char* name, int16_t hstmt, const char* buffer, uint32_t size) {
  return [=](lib_task* task) {
    libTraceLine(task, "%s (%i, %p, %lu)", name, static_cast<int>(hstmt), buffer, static_cast<unsigned long>(size));
  };
}

int16_t clauseBuffer(const char* name, int16_t hstmt, int16_t clause, char* buffer, uint32_t size) {
  return bufferCall(
      name, hstmt, buffer, size,
      [&](lib_task* task) {
        if (size == JX_CLAUSE_SIZE)
          libTraceLine(task, "%s (%i, %i, %p)", name, static_cast<int>(hstmt), static_cast<int>(clause), buffer);
        else
          libTraceLine(task, "%s (%i, %i, %p, %lu)", name, static_cast<int>(hstmt), static_cast<int>(clause),
                       buffer, static_cast<unsigned long>(size));
      },
      clauseMaker(clause));
}

}  // namespace

const char* jxClauseGet(int16_t hstmt, int16_t clause) {
  return textCall("jxClauseGet", hstmt, line("jxClauseGet (%i, %i)", hstmt, clause), clauseMaker(clause));
}

int16_t jxClauseGetBuf(int16_t hstmt, int16_t clause, char* buffer) {
  return clauseBuffer("jxClauseGetBuf", hstmt, clause, buffer, JX_CLAUSE_SIZE);
}

int16_t jxClauseGetBounded(int16_t hstmt, int16_t clause, char* buffer, uint32_t size) {
  return clauseBuffer("jxClauseGetBounded", hstmt, clause, buffer, size);
}

const char* jxUniqueWhereClause(int16_t hstmt) {
  return textCall("jxUniqueWhereClause", hstmt, line("jxUniqueWhereClause (%i)", hstmt), uniqueMaker());
}

int16_t jxUniqueWhereClauseBuf(int16_t hstmt, char* buffer) {
  // The same checks as the pointer form: a statement off its rows gives no condition.
  return bufferCall("jxUniqueWhereClauseBuf", hstmt, buffer, JX_UNIQUE_WHERE_SIZE,
                    bufferLine("jxUniqueWhereClauseBuf (%i, %p)", hstmt, buffer), uniqueMaker());
}

int16_t jxUniqueWhereClauseBounded(int16_t hstmt, char* buffer, uint32_t size) {
  return bufferCall("jxUniqueWhereClauseBounded", hstmt, buffer, size,
                    boundedLine("jxUniqueWhereClauseBounded", hstmt, buffer, size), uniqueMaker());
}

const char* jxNativeSQL(int16_t hstmt) {
  return textCall("jxNativeSQL", hstmt, line("jxNativeSQL (%i)", hstmt), nativeMaker());
}

int16_t jxNativeSQLBuf(int16_t hstmt, char* buffer) {
  return bufferCall("jxNativeSQLBuf", hstmt, buffer, JX_NATIVE_SQL_SIZE,
                    bufferLine("jxNativeSQLBuf (%i, %p)", hstmt, buffer), nativeMaker());
}

int16_t jxNativeSQLBounded(int16_t hstmt, char* buffer, uint32_t size) {
  return bufferCall("jxNativeSQLBounded", hstmt, buffer, size, boundedLine("jxNativeSQLBounded", hstmt, buffer, size),
                    nativeMaker());
}

int16_t jxSQLParse(int16_t hdbc, const char* text, uint16_t options) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  if (libEnter(&task, &thread, LIB_NO_TASK) || !task || !thread) return libExit(task, thread);
  lib_handle* connection = nullptr;
  if (libValidate(task, thread, hdbc, LIB_H_CONNECTION, &connection) == 0) {
    // A check only: the parsed form and the rewritten text go at once.
    parsed_sql* parsed = nullptr;
    char* rewritten = nullptr;
    sqlParse(connection->engine, &parsed, text, &rewritten, options);
    sqlParseFree(parsed);
    ramFree(rewritten);
    libRelease(connection);
  }
  return libExit(task, thread);
}
