// Stop points: breakpoints (simple and conditional) and watchpoints, their settings and
// descriptions.
#include <cstdio>
#include <cstring>

#include "store/debugger.h"
#include "store/evalable.h"
#include "store/field.h"

// --- StopPoint -----------------------------------------------------------------------------

StopPoint::StopPoint(unsigned char flags, MethodField* field) : flags_(flags), field_(field) {}

// The action and condition go with the object: both are held by owning members that the take
// methods fill.
StopPoint::~StopPoint() {}

// Takes ownership of cond and frees the condition held before; a null cond leaves the stop point
// without one. A null text is kept as "", so the describing code can append it unchecked.
void StopPoint::takeCondition(EvalableExpr* cond, const char* text) {
  condition_.reset(cond);
  conditionText_ = text ? text : "";
}

void StopPoint::takeAction(EvalableBlock* block, const char* text) {
  action_.reset(block);
  actionText_ = text ? text : "";
}

// A negative count becomes 0, and counting starts afresh. The hook raises hits_ first and stays
// quiet while it is <= passCount_, so with a count of 2 the first two hits pass and the third
// stops.
void StopPoint::takePassCount(int n) {
  passCount_ = n < 0 ? 0 : n;
  hits_ = 0;
}

// Hands over what the constructor of the replacement doesn't receive. The hits go along, so a pass
// count half used up continues. The condition stays behind, because setCondition is just what
// changes it.
void StopPoint::moveInto(StopPoint& other) {
  other.action_ = std::move(action_);
  other.actionText_.swap(actionText_);
  other.passCount_ = passCount_;
  other.hits_ = hits_;
}

// Writes a terminated text of at most size bytes, and nothing for a null or empty buffer.
void StopPoint::description(char* buf, size_t size) const {
  if (!buf || size == 0) return;
  std::string text = describe();
  if (!isActive()) text += " (disabled)";
  if (text.size() >= size) {
    // Cut with "..." so that a list shows it was cut.
    const size_t keep = size > 4 ? size - 4 : 0;
    // With size 10 and a text of 20 characters, keep is 6, and 6 + 3 dots + the terminator fill
    // the 10 bytes. With size 3, keep is 0 and two dots fit; with size 1 just the terminator
    // remains.
    text = text.substr(0, keep) + std::string("...").substr(0, size - 1 - keep);
  }
  std::memcpy(buf, text.c_str(), text.size() + 1);
}

// --- BreakPoint ----------------------------------------------------------------------------

BreakPoint::BreakPoint(unsigned char flags, MethodField* field, int line)
    : StopPoint(flags, field), line_(line) {}

BreakPoint::~BreakPoint() {}

std::string BreakPoint::describe() const {
  const MethodField* f = procedure();
  std::string text = f && f->name() ? f->name() : "?";
  text += ", line " + std::to_string(line_);
  if (passCount() > 0) text += ", pass " + std::to_string(passCount());
  // Empty text counts as no action here, so an action taken with null text isn't shown.
  if (*actionText()) text += std::string(", do '") + actionText() + "'";
  return text;
}

BreakPoint* BreakPoint::setAction(EvalableBlock* block, const char* text) {
  takeAction(block, text);
  return this;
}

BreakPoint* BreakPoint::setPassCount(int n) {
  takePassCount(n);
  return this;
}

SimpleBreakPoint::SimpleBreakPoint(unsigned char flags, MethodField* field, int line)
    : BreakPoint(flags, field, line) {}

// A breakpoint's class tells whether it has a condition, so adding one makes a new object. The
// caller must go on with the returned pointer; this object stays allocated, stripped of its
// action. A null cond changes nothing.
BreakPoint* SimpleBreakPoint::setCondition(EvalableExpr* cond, const char* text) {
  if (!cond) return this;
  ConditionalBreakPoint* now = new ConditionalBreakPoint(flags(), procedure(), line(), cond, text);
  moveInto(*now);
  return now;
}

ConditionalBreakPoint::ConditionalBreakPoint(unsigned char flags, MethodField* field, int line,
                                             EvalableExpr* cond, const char* text)
    : BreakPoint(flags, field, line) {
  takeCondition(cond, text);
}

// Replaces the condition in place, or for a null cond answers a new SimpleBreakPoint that carries
// the action and counts. The old condition stays with this object and dies with it.
BreakPoint* ConditionalBreakPoint::setCondition(EvalableExpr* cond, const char* text) {
  if (cond) {
    takeCondition(cond, text);
    return this;
  }
  SimpleBreakPoint* now = new SimpleBreakPoint(flags(), procedure(), line());
  moveInto(*now);
  return now;
}

std::string ConditionalBreakPoint::describe() const {
  return BreakPoint::describe() + " if " + conditionText();
}

// --- WatchPoint ----------------------------------------------------------------------------

WatchPoint::WatchPoint(unsigned char flags, MethodField* field, int passCount, EvalableExpr* cond,
                       const char* condText, EvalableBlock* action, const char* actionText)
    : StopPoint(flags, field) {
  takeCondition(cond, condText);
  takeAction(action, actionText);
  takePassCount(passCount);
}

void WatchPoint::setCondition(EvalableExpr* cond, const char* text) {
  takeCondition(cond, text);
  // A watchpoint fires when its condition turns from false to true. Without this reset, a true
  // result of the old condition would hide the first true result of the new one.
  wasTrue_ = false;
}

void WatchPoint::setAction(EvalableBlock* block, const char* text) { takeAction(block, text); }

void WatchPoint::setPassCount(int n) { takePassCount(n); }

std::string WatchPoint::describe() const {
  std::string text = std::string("watch '") + conditionText() + "'";
  const MethodField* f = procedure();
  // Without a procedure the watchpoint is tested in whatever frame runs, hence "everywhere".
  text += f ? std::string(" in ") + (f->name() ? f->name() : "?") : " everywhere";
  if (passCount() > 0) text += ", pass " + std::to_string(passCount());
  if (*actionText()) text += std::string(", do '") + actionText() + "'";
  return text;
}
