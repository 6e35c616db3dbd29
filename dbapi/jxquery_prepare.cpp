// Statements made from query objects and from executed statements: jxQryPrepare opens the
// query's statement and hands its parameters' attributes to the markers of their names;
// jxQBEPrepare opens the text that carries a statement's find conditions. Either
// statement is the library's ordinary statement and lives on by itself.
#include "dbapi/jxquery.h"

#include "jxquery_call.h"
#include "libmessages.h"
#include "libstatement.h"

#include "dbsql/sqlfetch.h"
#include "dbsql/sqlparam.h"
#include "dbsql/sqlqbe.h"
#include "dbutil/jxmemory.h"

#include <string.h>

namespace {

// sqlOpen's options for a query object's statement: parsed, its markers checked.
const uint16_t kPrepareOptions = SQLOPEN_PARSE | SQLOPEN_CHECK_PARAMS;

bool sameName(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

bool slotNamed(const sql_qry* q, const char* name) {
  for (uint16_t i = 0; i < q->paramCount; ++i)
    if (sameName(q->params[i].name, name)) return true;
  return false;
}

bool parameterNamed(const lib_query* o, const char* name) {
  for (uint16_t i = 0; i < o->paramCount; ++i)
    if (sameName(o->params[i]->name, name)) return true;
  return false;
}

// The names of the markers and of the parameters: 1 at the first that does not match.
JxStatus checkNames(const lib_query* o, const sql_qry* q) {
  for (uint16_t i = 0; i < q->paramCount; ++i) {
    if (!q->params[i].name) {
      *libErrorById(LIBMSG_MARKER_UNNAMED) << static_cast<long>(i + 1);
      return 1;
    }
  }
  for (uint16_t i = 0; i < o->paramCount; ++i) {
    if (!o->params[i]->name) {
      *libErrorById(LIBMSG_PARAMETER_UNNAMED) << static_cast<long>(i + 1);
      return 1;
    }
  }
  for (uint16_t i = 0; i < q->paramCount; ++i) {
    if (!parameterNamed(o, q->params[i].name)) {
      *libErrorById(LIBMSG_NO_PARAMETER_FOR) << q->params[i].name;
      return 1;
    }
  }
  return 0;
}

// Copies of the parameter's texts onto the slot, all or none.
JxStatus giveTexts(const lib_query_param* p, SqlParamSlot* slot) {
  char* copies[3] = {nullptr, nullptr, nullptr};
  const char* texts[3] = {p->prompt, p->defaultText, p->format};
  for (int k = 0; k < 3; ++k) {
    if (texts[k] && !(copies[k] = ramAllocStr(texts[k]))) {
      for (char* c : copies) ramFree(c);
      libOutOfMemory();
      return 1;
    }
  }
  char** fields[3] = {&slot->prompt, &slot->defaultText, &slot->format};
  for (int k = 0; k < 3; ++k) {
    if (!copies[k]) continue;
    ramFree(*fields[k]);
    *fields[k] = copies[k];
  }
  return 0;
}

// Each parameter's type to every marker of its name, its texts to the first. A
// parameter no marker names gets the warning 4159 and reaches none.
JxStatus giveAttributes(const lib_query* o, sql_qry* q) {
  for (uint16_t i = 0; i < o->paramCount; ++i) {
    const lib_query_param* p = o->params[i];
    if (!slotNamed(q, p->name)) {
      *libWarningById(LIBMSG_PARAMETER_NOT_FOUND) << p->name;
      continue;
    }
    int32_t first = -1;
    if (sqlParamNum(q, p->name, &first) || first < 0) return 1;
    if (giveTexts(p, &q->params[first])) return 1;
    for (uint16_t s = static_cast<uint16_t>(first); s < q->paramCount; ++s)
      if (sameName(q->params[s].name, p->name)) q->params[s].kind = static_cast<uint8_t>(p->type);
  }
  return 0;
}

// The statement handle for q, prepared from the query object r; q is closed when none
// can be had.
int16_t statementFor(lib_task* task, const lib_handle* r, sql_qry* q) {
  const int16_t handle = libNewStatement(task, r->parent, r->engine, q);
  if (!handle) sqlClose(q);
  return handle;
}

// A connection whose driver allows one active statement is first freed of the others.
JxStatus freeConnection(lib_task* task, cmg_capabilities* con, const lib_handle* self) {
  return libOneStatement(con) ? libFreeConnection(task, con, self) : 0;
}

int16_t prepareQuery(lib_task* task, lib_handle* r) {
  const lib_query* o = libQueryObjectOf(r);
  if (!r->engine) {
    libErrorById(LIBMSG_QUERY_NO_HDBC);
    return 0;
  }
  if (freeConnection(task, r->engine, nullptr)) return 0;
  sql_qry* q = nullptr;
  if (sqlOpen(r->engine, nullptr, o->statement ? o->statement : "", kPrepareOptions, LIB_STMT_AREA,
              LIB_COLUMN_AREA, &q) ||
      !q)
    return 0;
  if (checkNames(o, q) || giveAttributes(o, q)) {
    sqlClose(q);
    return 0;
  }
  return statementFor(task, r, q);
}

int16_t prepareByExample(lib_task* task, lib_handle* r) {
  if (r->flags & LIB_H_CATALOG) {
    libErrorById(LIBMSG_CATALOG_REFUSED);
    return 0;
  }
  if (freeConnection(task, r->engine, r)) return 0;
  sql_qry* q = nullptr;
  if (sqlQBEPrepare(libQueryOf(r), &q) || !q) return 0;
  return statementFor(task, r, q);
}

template <class Make>
int16_t prepareCall(const char* name, int16_t handle, uint16_t kinds, Make make) {
  return libQueryResult<int16_t>(
      handle, LIB_NO_TASK, kinds, 0,
      [&](lib_task* task) { libTraceLine(task, "%s (%i)", name, static_cast<int>(handle)); },
      [&](lib_task* task, lib_thread*, lib_handle* r) { return make(task, r); },
      [&](lib_task* task, int16_t made) { libTraceLine(task, "%s returns (%i)", name, static_cast<int>(made)); });
}

}  // namespace

int16_t jxQryPrepare(int16_t hqry) { return prepareCall("jxQryPrepare", hqry, LIB_H_QUERY, prepareQuery); }

int16_t jxQBEPrepare(int16_t hstmt) {
  return prepareCall("jxQBEPrepare", hstmt, LIB_H_STATEMENT, prepareByExample);
}
