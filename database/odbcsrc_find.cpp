// OdbcSource: finds through the library's find conditions.
#include "database/odbcsrc.h"

#include <string>
#include <vector>

#include "database/iodbcdbase.h"
#include "dbapi/jxerrors.h"
#include "dbapi/jxfind.h"
#include "store/storeexcept.h"

namespace {

// jxRecFind's start and direction of each find.
struct FindWay {
  int16_t start, direction;
};
const FindWay kNext = {JXFIND_CURRENT, JXFIND_SKIP};
const FindWay kFirst = {JXFIND_BEGIN, JXFIND_NEXT};
const FindWay kPrev = {JXFIND_CURRENT, JXFIND_SKIP | JXFIND_BACK};
const FindWay kLast = {JXFIND_END, JXFIND_BACK};

struct Condition {
  long field;
  int op;
  std::string value;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

void OdbcSource::imFindNext(const char* target, const TextDataIndex&) {
  // After a Delete the current row is the one that followed: it is looked at too.
  if (takeUnvisited() && currentRecord_ >= 0 && positionAt(currentRecord_)) {
    find(target, JXFIND_CURRENT, JXFIND_NEXT);
    return;
  }
  find(target, kNext.start, kNext.direction);
}
void OdbcSource::imFindFirst(const char* target, const TextDataIndex&) { find(target, kFirst.start, kFirst.direction); }
void OdbcSource::imFindPrev(const char* target, const TextDataIndex&) { find(target, kPrev.start, kPrev.direction); }
void OdbcSource::imFindLast(const char* target, const TextDataIndex&) { find(target, kLast.start, kLast.direction); }

void OdbcSource::setConditions(char* target) {
  // Conditions in groups joined by AND; within a group, joined by OR.
  std::vector<std::vector<Condition>> groups(1);
  char* pos = target;
  while (true) {
    long field = getFindField(&pos);
    if (field < 0 || field >= fieldCount_) throw StoreException("Invalid Field in Find");
    int op = getFindOp(&pos);
    if (op < 0) throw StoreException("Invalid operation in Find");
    char* value = getFindValue(&pos);
    if (!value || !*value) break;
    groups.back().push_back({field, op, value});
    while (IsBlank(*pos)) ++pos;
    int join = getFindCondition(&pos);
    if (join == kFindOr) continue;
    if (join != kFindAnd) break;
    groups.emplace_back();
  }
  for (const std::vector<Condition>& group : groups) {
    // "=" on one column joined by OR: a set of values, any of which holds.
    bool set = group.size() > 1;
    for (const Condition& c : group)
      if (set && (c.op != kFindEqual || c.field != group.front().field))
        throw StoreException("Invalid operation in Find");
    for (const Condition& c : group) {
      int16_t op = (int16_t)(set ? JXOP_IN_SET : c.op);
      if (jxRecSetConditionChar(hstmt_, (int16_t)(c.field + 1), op, c.value.c_str(), maskOf((int32_t)c.field),
                                JXFIND_EXACT))
        iOdbcDBase::RaiseLibraryError();
    }
  }
}

void OdbcSource::find(const char* target, int16_t start, int16_t direction) {
  dropStaleStatement();
  settleCurrentRow();  // a search from the current row starts there, not where a read left it
  const char* p = target ? target : "";
  while (IsBlank(*p)) ++p;
  if (!*p || !hstmt_) {
    setNoMatch(true);
    return;
  }
  if (jxRecClearConditions(hstmt_)) iOdbcDBase::RaiseLibraryError();
  std::string text = p;
  setConditions(&text[0]);
  int32_t found = jxRecFind(hstmt_, start, direction);
  if (found <= 0) {
    if (jxErr()) iOdbcDBase::RaiseLibraryError();
    setNoMatch(true);
    // The search left the statement without a current row: the current record is
    // fetched again when it is next needed.
    flags_ |= kRefetch;
    return;
  }
  flags_ &= (uint8_t)~kRefetch;
  forgetValues();
  setNoMatch(false);
  if (rowsRead_ < found) rowsRead_ = found;
  setCurrent(found - 1);
  // The search read the row: its columns start again.
  valuesRow_ = found - 1;
}
