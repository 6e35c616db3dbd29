// The undo history.
#include "utils/undomanager.h"

#include <algorithm>
#include <vector>

UndoInfo::~UndoInfo() {}

UndoManager::UndoManager(short undoLimit, short redoLimit)
    : items_(true), cursor_(0), undoLimit_(undoLimit), redoLimit_(redoLimit) {}

// Newest first, as the items were done; the list then has nothing left to destroy.
UndoManager::~UndoManager() {
  while (!items_.isEmpty()) destroyNewest();
}

UndoInfo* UndoManager::item(size_t i) const { return i < items_.entries() ? items_.at(i) : nullptr; }

namespace {

// The items whose undo or redo runs, innermost last, and those of them taken out of their
// history meanwhile, destroyed when their step returns. Kept here, not in the history,
// whose layout the tools rely on.
struct StepItem {
  const UndoManager* history;
  UndoInfo* item;
  bool operator==(const StepItem& o) const { return history == o.history && item == o.item; }
};
std::vector<StepItem> g_running, g_doomed;

bool Holds(const std::vector<StepItem>& list, const StepItem& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

bool UndoManager::running(const UndoInfo* info) const {
  return Holds(g_running, {this, const_cast<UndoInfo*>(info)});
}

// One item's undo or redo: while it runs the item is not destroyed under it.
class UndoManager::Step {
 public:
  Step(UndoManager& history, UndoInfo* info) : me_{&history, info} { g_running.push_back(me_); }
  ~Step() {
    g_running.pop_back();
    auto it = std::find(g_doomed.begin(), g_doomed.end(), me_);
    if (it == g_doomed.end() || Holds(g_running, me_)) return;
    g_doomed.erase(it);
    delete me_.item;
  }
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;

 private:
  StepItem me_;
};

void UndoManager::dispose(UndoInfo* info) {
  if (!running(info)) {
    delete info;
    return;
  }
  if (!Holds(g_doomed, {this, info})) g_doomed.push_back({this, info});
}

// Each removes the item and moves the cursor before the item is destroyed: an item's
// destructor finds the history without it.
void UndoManager::destroyNewest() {
  UndoInfo* info = items_.removeReference(items_.last());
  if (size_t(cursor_) > items_.entries()) cursor_ = short(items_.entries());
  dispose(info);
}

void UndoManager::destroyOldest() {
  UndoInfo* info = items_.get();
  if (cursor_ > 0) --cursor_;
  dispose(info);
}

void UndoManager::destroyRedoSide() {
  while (redoCount() > 0) destroyNewest();
}

void UndoManager::destroyAt(size_t i) {
  if (i >= items_.entries()) return;
  UndoInfo* info = items_.removeReference(items_.at(i));  // each item is in the list once
  if (i < size_t(cursor_)) --cursor_;
  dispose(info);
}

void UndoManager::addItem(UndoInfo* item) {
  if (!item) return;
  if (items_.containsReference(item)) return;  // owning it twice would destroy it twice
  destroyRedoSide();
  items_.append(item);
  ++cursor_;
  while (items_.entries() > limitCount(undoLimit_)) destroyOldest();
}

// The step's own move of the cursor is made only while the item still stands just past
// it (an undo that failed) or at it (a redo): a change of the history the step made meanwhile
// (a new action, a limit, a purge) has placed the cursor already.
void UndoManager::undo() {
  if (cursor_ <= 0) return;
  --cursor_;
  UndoInfo* info = items_.at(size_t(cursor_));
  {
    Step step(*this, info);
    try {
      info->undo();
    } catch (...) {
      if (item(size_t(cursor_)) == info) ++cursor_;  // not taken back: it stays on the undo side
      throw;
    }
  }
  while (redoCount() > limitCount(redoLimit_)) destroyNewest();
}

void UndoManager::redo() {
  if (size_t(cursor_) >= items_.entries()) return;
  UndoInfo* info = items_.at(size_t(cursor_));
  Step step(*this, info);
  info->redo(0);
  if (item(size_t(cursor_)) == info) ++cursor_;
}

const char* UndoManager::nextUndoDescription() {
  if (cursor_ <= 0) return "None";
  return items_.at(size_t(cursor_) - 1)->description();
}

const char* UndoManager::nextRedoDescription() {
  if (size_t(cursor_) >= items_.entries()) return "None";
  return items_.at(size_t(cursor_))->description();
}

void UndoManager::setUndoLimit(short n) {
  undoLimit_ = n;
  if (n < redoLimit_) redoLimit_ = n;
  destroyRedoSide();
  while (items_.entries() > limitCount(n)) destroyOldest();
}

void UndoManager::setRedoLimit(short n) {
  redoLimit_ = n;
  while (redoCount() > limitCount(n)) destroyNewest();
}
