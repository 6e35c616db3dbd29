// An editor's undo history: one list of actions with a cursor.
//
// Items before the cursor can be undone (newest first); items from the cursor on can be
// redone. The undo limit bounds the items kept in all, the redo limit the items kept
// after the cursor. The manager owns its items: every item added is destroyed exactly
// once, when it is trimmed by a limit, cut off by a new action, or with the manager.
// Limits are 16-bit and signed, as the tools hand them over; a negative limit keeps
// nothing.
//
// An item's undo or redo may run code that changes the history (a new action, a limit,
// a purge of a derived history). An item taken out of the list while its own step runs
// leaves the list and the cursor at once, but is destroyed only when its step returns;
// the step then leaves the cursor as the change left it.
#pragma once

#include <cstddef>

#include "utils/allocator.h"
#include "utils/ovutil_api.h"
#include "utils/rwtptrslist.h"

// One undoable action. Slot order: destructor, undo, redo, description.
class OVUTIL_API UndoInfo {
 public:
  virtual ~UndoInfo();
  virtual void undo() = 0;
  virtual void redo(int arg) = 0;         // the manager passes 0
  virtual const char* description() = 0;  // shown in menus
};

// The history's links come from the pooled allocator, as the tools' other small objects.
template <>
struct RWTPtrSlist<UndoInfo>::Link : RWIsvSlink, Allocator {
  explicit Link(UndoInfo* p) : item(p) {}
  UndoInfo* item;
};

// Layout, as the tools see it: after the table of virtual operations, the entries (an
// owning PtrList<UndoInfo>, oldest first), then the cursor, the undo limit and the redo
// limit (16-bit signed each).
class OVUTIL_API UndoManager {
 public:
  UndoManager(short undoLimit, short redoLimit);
  virtual ~UndoManager();
  UndoManager(const UndoManager&) = delete;
  UndoManager& operator=(const UndoManager&) = delete;

  // Records an action that has just been done; the manager takes ownership. A null item,
  // or one the manager already holds, is ignored.
  void addItem(UndoInfo* item);
  void undo();  // nothing at cursor 0
  void redo();  // nothing at the end
  // Whether item's undo or redo runs now (in this history).
  bool running(const UndoInfo* item) const;

  // The description of what undo or redo would use, or "None".
  const char* nextUndoDescription();
  const char* nextRedoDescription();

  void setUndoLimit(short n);
  void setRedoLimit(short n);

  short undoLimit() const { return undoLimit_; }
  short redoLimit() const { return redoLimit_; }
  short cursor() const { return cursor_; }
  size_t entries() const { return items_.entries(); }
  // The item at position i (oldest first), or null when i is out of range.
  UndoInfo* item(size_t i) const;

 protected:
  // Removes and destroys the item at i, keeping the cursor on the same neighbours.
  // Does nothing when i is out of range.
  void destroyAt(size_t i);

 private:
  class Step;
  size_t redoCount() const { return items_.entries() - size_t(cursor_); }
  static size_t limitCount(short n) { return n < 0 ? 0 : size_t(n); }
  void destroyNewest();
  void destroyOldest();
  void destroyRedoSide();
  // Destroys an item that has left the list, or keeps it for the end of its step.
  void dispose(UndoInfo* info);

  PtrList<UndoInfo> items_;  // oldest first; owns them
  short cursor_;
  short undoLimit_;
  short redoLimit_;
  // (The steps that run are kept beside the histories: this layout is fixed.)
};
