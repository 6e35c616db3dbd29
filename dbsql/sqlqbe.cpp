// Query by example: the SELECT text of a query written again from its parts with its
// find conditions added, and a new query opened on it. One composition runs twice: a
// measuring pass that sums the room every piece can take (literals by their type's
// widest form), then the writing pass into a buffer of that size.
#include "dbsql/sqlqbe.h"

#include "dbsql/bcvconvert.h"
#include "dbsql/sqlcondition.h"
#include "dbsql/sqlexec.h"
#include "sqlcondition_internal.h"
#include "sqlquery_internal.h"
#include "dbutil/jxmemory.h"

#include <string.h>

namespace {

// The text with its terminator fits in 65535 bytes; a few bytes over the measured size
// let the literal writer's own reservation succeed without growing the buffer.
const uint32_t kLongestText = 65535;
const uint32_t kSlack = 16;
const uint32_t kDateTimeSize = 26;

const char* const kOperators[] = {" < ", " <= ", " > ", " >= ", " = ", " <> ", " LIKE ", " NOT LIKE "};
static_assert(sizeof kOperators / sizeof *kOperators == SQLCOND_IN_SET,
              "one text per operator before the set");

bool hasText(const char* t) { return t && *t; }
bool isNull(const SqlCondition& c) { return c.length <= 0 || !c.value; }

const char* columnText(const sql_qry_fld* f) {
  return f->selectText ? f->selectText : f->driverName ? f->driverName : "";
}

// Bytes a value of a fixed-width type must have (0: any length).
int32_t fixedSize(const sql_qry_fld* f) {
  switch (f->layerType) {
    case BCV_DECIMAL:
      return bcvDecimalShape(f->transferLength).bytes();
    case BCV_LONG:
    case BCV_FLOAT:
      return 4;
    case BCV_SHORT:
      return 2;
    case BCV_DOUBLE:
      return 8;
    default:
      return 0;
  }
}

// The room the literal of a condition value can take.
uint32_t literalRoom(const sql_qry_fld* f, const SqlCondition& c) {
  if (isNull(c)) return 4;
  switch (f->layerType) {
    case BCV_CHAR:
    case BCV_VARCHAR:
    case BCV_BINARY:
      return 2 * static_cast<uint32_t>(c.length) + 5;
    case BCV_DECIMAL:
      return static_cast<uint32_t>(bcvDecimalShape(f->transferLength).precision) + 2;
    case BCV_LONG:
      return 11;
    case BCV_SHORT:
      return 6;
    case BCV_FLOAT:
    case BCV_DOUBLE:
      return 32;
    case BCV_DATETIME:
      return 33;
    default:
      return 128;
  }
}

class QbeText {
 public:
  explicit QbeText(const sql_qry* q) : q_(q), con_(q->connection) {}
  ~QbeText() { ramFree(b_.start); }
  QbeText(const QbeText&) = delete;
  QbeText& operator=(const QbeText&) = delete;

  // Ends the measuring pass: the buffer for the writing pass. 1503 at 65535 bytes or more.
  JxStatus startWriting();
  char* take() {
    char* t = b_.start;
    b_.start = nullptr;
    return t;
  }

  JxStatus put(const char* text);
  // The column's text, inside "{fn UCASE(" and ")}" for a case-insensitive condition
  // (4540 when the driver has no upper-case function).
  JxStatus column(const sql_qry_fld* f, bool anyCase);
  JxStatus literal(const sql_qry_fld* f, const SqlCondition& c);

 private:
  const sql_qry* q_;
  const cmg_capabilities* con_;
  bool measuring_ = true;
  uint32_t size_ = 0;
  SqlTextBuffer b_{};
};

JxStatus QbeText::startWriting() {
  if (size_ >= kLongestText) {
    // The string table's 1503 belongs to the utilities' block: the text is given here.
    JxError* e = new JxError(1503, "The generated statement is too long (65535 bytes or more).", JX_ERROR);
    if (e) JxErrorKeeper::addError(e);
    return 1;
  }
  const uint32_t capacity = size_ + 1 + kSlack > kLongestText ? kLongestText : size_ + 1 + kSlack;
  b_.start = static_cast<char*>(ramAlloc(capacity));
  if (!b_.start) return 1;
  b_.start[0] = 0;
  b_.write = b_.start;
  b_.capacity = static_cast<uint16_t>(capacity);
  measuring_ = false;
  return 0;
}

JxStatus QbeText::put(const char* text) {
  const uint32_t n = static_cast<uint32_t>(strlen(text));
  if (measuring_) {
    size_ += n;
    return 0;
  }
  if (sqlTextReserve(&b_, n + 1)) return 1;
  memcpy(b_.write, text, n);
  b_.write += n;
  *b_.write = 0;
  return 0;
}

JxStatus QbeText::column(const sql_qry_fld* f, bool anyCase) {
  if (!anyCase) return put(columnText(f));
  if (!(con_->flagsA & CMG_A_UCASE)) {
    sqlErrorById(4540);
    return 1;
  }
  return put("{fn UCASE(") || put(columnText(f)) || put(")}");
}

JxStatus QbeText::literal(const sql_qry_fld* f, const SqlCondition& c) {
  if (isNull(c)) return put("NULL");
  const int32_t need = fixedSize(f);
  if (need && c.length < need) return sqlConditionInvalid("length of a condition value", c.length);
  const uint16_t type = f->layerType;
  const bool text = type == BCV_CHAR || type == BCV_VARCHAR || type == BCV_BINARY;
  if (!text && !need && type != BCV_DATETIME) return sqlConditionInvalid("column type of a condition", type);
  if (measuring_) {
    size_ += literalRoom(f, c);
    return 0;
  }
  if (text) {
    // The value whole, at its own length; a column of the binary class in hexadecimal.
    const uint16_t as = type == BCV_BINARY || (f->flags & SQLC_BINARY) ? BCV_BINARY : BCV_VARCHAR;
    if (sqlTextReserve(&b_, 2 * static_cast<uint32_t>(c.length) + 6)) return 1;
    return sqlFormatLiteral(&b_.write, c.value, as, c.length, 1, con_);
  }
  if (type == BCV_DATETIME && c.length < static_cast<int32_t>(kDateTimeSize)) {
    // A shorter date/time text is completed from midnight of year 0 to the whole text
    // the literal writer reads.
    uint8_t whole[kDateTimeSize];
    memcpy(whole, "0000-00-00 00:00:00.000000", kDateTimeSize);
    memcpy(whole, c.value, static_cast<size_t>(c.length));
    return sqlAppendLiteral(&b_, f, c.length, whole, con_);
  }
  return sqlAppendLiteral(&b_, f, c.length, c.value, con_);
}

bool anyCondition(const sql_qry* q) {
  for (uint16_t i = 0; q->conditions && i < q->columnCount; ++i) {
    const SqlColumnConditions* list = sqlColumnConditions(q, i);
    if (list && list->count) return true;
  }
  return false;
}

// The conditions other than set members, column by column in the order set, then one
// " IN (...)" list per column with set members.
JxStatus putConditions(const sql_qry* q, QbeText* t) {
  bool first = true;
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    const SqlColumnConditions* list = sqlColumnConditions(q, i);
    for (uint16_t k = 0; list && k < list->count; ++k) {
      const SqlCondition& c = list->entries[k];
      if (c.op >= SQLCOND_IN_SET) continue;
      const sql_qry_fld* f = q->columns[i];
      const char* op = kOperators[c.op];
      if (isNull(c) && c.op == SQLCOND_EQ) op = " IS ";
      if (isNull(c) && c.op == SQLCOND_NE) op = " IS NOT ";
      if ((!first && t->put(" AND ")) || t->column(f, c.caseFlag == SQLCOND_ANY_CASE) || t->put(op) ||
          t->literal(f, c))
        return 1;
      first = false;
    }
  }
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    const SqlColumnConditions* list = sqlColumnConditions(q, i);
    const sql_qry_fld* f = q->columns[i];
    bool opened = false;
    for (uint16_t k = 0; list && k < list->count; ++k) {
      const SqlCondition& c = list->entries[k];
      if (c.op != SQLCOND_IN_SET) continue;
      if (!opened) {
        if ((!first && t->put(" AND ")) || t->column(f, c.caseFlag == SQLCOND_ANY_CASE) || t->put(" IN ("))
          return 1;
        first = false;
        opened = true;
      } else if (t->put(",")) {
        return 1;
      }
      if (t->literal(f, c)) return 1;
    }
    if (opened && t->put(")")) return 1;
  }
  return 0;
}

JxStatus compose(const sql_qry* q, bool withConditions, QbeText* t) {
  if (t->put((q->flags & SQLQ_DISTINCT) ? "SELECT DISTINCT " : "SELECT ")) return 1;
  for (uint16_t i = 0; q->columns && i < q->columnCount; ++i)
    if ((i && t->put(",")) || t->put(columnText(q->columns[i]))) return 1;
  if (t->put(" FROM ") || t->put(q->fromText)) return 1;

  const bool conditions = withConditions && anyCondition(q);
  const bool joins = hasText(q->joins), rest = hasText(q->restriction);
  if (conditions || joins || rest) {
    if (t->put(" WHERE ")) return 1;
    if (joins || rest) {
      if (conditions && t->put("(")) return 1;
      if (joins && t->put(q->joins)) return 1;
      if (joins && rest && (t->put(" AND(") || t->put(q->restriction) || t->put(")"))) return 1;
      if (!joins && t->put(q->restriction)) return 1;
      if (conditions && t->put(")AND ")) return 1;
    }
    if (conditions && putConditions(q, t)) return 1;
  }
  if (hasText(q->groupByText)) {
    if (t->put(" GROUP BY ") || t->put(q->groupByText)) return 1;
    if (hasText(q->havingText) && (t->put(" HAVING ") || t->put(q->havingText))) return 1;
  }
  if (hasText(q->setOperationText) && (t->put(" ") || t->put(q->setOperationText))) return 1;
  if (hasText(q->orderByText) && (t->put(" ORDER BY ") || t->put(q->orderByText))) return 1;
  if (q->forUpdateText) {
    if (!q->forUpdateText[0]) return t->put(" FOR UPDATE");
    if (t->put(" FOR UPDATE OF ") || t->put(q->forUpdateText)) return 1;
  }
  return 0;
}

JxStatus generate(const sql_qry* q, bool withConditions, char** out) {
  if (!hasText(q->fromText)) {
    JxError* e = sqlErrorById(SQLMSG_MISSING_KEYWORD);
    if (e) *e << "FROM";
    return 1;
  }
  QbeText text(q);
  if (compose(q, withConditions, &text) || text.startWriting() || compose(q, withConditions, &text)) return 1;
  *out = text.take();
  return 0;
}

}  // namespace

JxStatus sql_qry::generateSql(short withConditions, char** out) const {
  if (out) *out = nullptr;
  if (!out) return sqlMissing("result", "generateSql");
  SqlQueryCall call(this);
  if (call.refused()) return 1;
  return generate(this, withConditions != 0, out);
}

JxStatus sqlQBEPrepare(sql_qry* q, sql_qry** out) {
  if (out) *out = nullptr;
  if (!q || !out) return sqlMissing(q ? "result" : "query", "sqlQBEPrepare");
  char* text = nullptr;
  {
    SqlQueryCall call(q);
    if (call.refused() || generate(q, true, &text)) return 1;
  }
  const JxStatus st =
      sqlOpen(q->connection, nullptr, text, q->openOptions, q->callerSize, q->columnCallerSize, out);
  ramFree(text);
  return st;
}
