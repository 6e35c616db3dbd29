// The undo history.
#include "utils/undomanager.h"

UndoInfo::~UndoInfo() {}

UndoManager::UndoManager(short undoLimit, short redoLimit)
    : items_(true), cursor_(0), undoLimit_(undoLimit), redoLimit_(redoLimit) {}

// Newest first, as the items were done; the list then has nothing left to destroy.
UndoManager::~UndoManager() {
  while (!items_.isEmpty()) destroyNewest();
}

UndoInfo* UndoManager::item(size_t i) const { return i < items_.entries() ? items_.at(i) : nullptr; }

// Each removes the item and moves the cursor before the item is destroyed: an item's
// destructor finds the history without it.
void UndoManager::destroyNewest() {
  UndoInfo* info = items_.removeReference(items_.last());
  if (size_t(cursor_) > items_.entries()) cursor_ = short(items_.entries());
  delete info;
}

void UndoManager::destroyOldest() {
  UndoInfo* info = items_.get();
  if (cursor_ > 0) --cursor_;
  delete info;
}

void UndoManager::destroyRedoSide() {
  while (redoCount() > 0) destroyNewest();
}

void UndoManager::destroyAt(size_t i) {
  if (i >= items_.entries()) return;
  UndoInfo* info = items_.removeReference(items_.at(i));  // each item is in the list once
  if (i < size_t(cursor_)) --cursor_;
  delete info;
}

void UndoManager::addItem(UndoInfo* item) {
  if (!item) return;
  if (items_.containsReference(item)) return;  // owning it twice would destroy it twice
  destroyRedoSide();
  items_.append(item);
  ++cursor_;
  while (items_.entries() > limitCount(undoLimit_)) destroyOldest();
}

void UndoManager::undo() {
  if (cursor_ <= 0) return;
  --cursor_;
  try {
    items_.at(size_t(cursor_))->undo();
  } catch (...) {
    ++cursor_;  // not taken back: it stays on the undo side
    throw;
  }
  while (redoCount() > limitCount(redoLimit_)) destroyNewest();
}

void UndoManager::redo() {
  if (size_t(cursor_) >= items_.entries()) return;
  items_.at(size_t(cursor_))->redo(0);
  ++cursor_;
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
