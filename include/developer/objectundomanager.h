// The developer tools' one undo history and the base of its items.
//
// ObjectUndoInfo     an undoable edit of objects. Besides undo, redo and its description
//                    it learns when a control's window is replaced by the window of a
//                    re-created control (an undone delete makes a new control), and it
//                    says whether it survives the purge of an editing context.
// ObjectUndoManager  the history (an UndoManager) that tells every item of a replaced
//                    window, redo side included, and purges the items of a context that
//                    ends (a glass going away).
// TheObjectUndoManager  the history every editor shares: undo limit 5, redo limit 5 when
//                    the library loads; destroyed with the items it still owns when the
//                    library unloads.
//
// Items may call back into the history while they run: a redo that re-creates a control
// tells the history of the new window. The walks go by position and look each item up
// again, so such a call is safe.
#pragma once

#include "developer/ovdev_api.h"
#include "utils/undomanager.h"

class ObjectUndoManager;
class TWindow;

class OVDEV_API ObjectUndoInfo : public UndoInfo {
 public:
  ObjectUndoInfo() = default;
  ObjectUndoInfo(const ObjectUndoInfo&) = delete;
  ObjectUndoInfo& operator=(const ObjectUndoInfo&) = delete;

  // The window replaced has been replaced by the window replacing (both the window
  // library's windows behind controls). An item that keeps windows by pointer updates
  // them here; the default does nothing.
  virtual void replaceObject(TWindow* replaced, TWindow* replacing);
  // Non-zero keeps the item in a purge. An item of an editing context answers 0 when
  // the manager's purgeContext() is that context; the default keeps it.
  virtual int keepOnPurge();

  // The history that holds the item; null before it is added.
  ObjectUndoManager* manager() const { return manager_; }

 private:
  friend class ObjectUndoManager;
  ObjectUndoManager* manager_ = nullptr;
};

class OVDEV_API ObjectUndoManager : public UndoManager {
 public:
  ObjectUndoManager(short undoLimit, short redoLimit) : UndoManager(undoLimit, redoLimit) {}

  // Takes ownership and sets the item's manager; null is ignored. Hides the base's
  // addItem so that every item of this history is an ObjectUndoInfo.
  void addItem(ObjectUndoInfo* item);

  // The base's undo and redo, the editors told of what the step changed once it is over
  // (one batch of store notifications): what their handlers throw (an error, a stop in
  // the debugger) leaves from there, with the history and the items whole.
  void undo();
  void redo();

  // Tells every item, oldest first, that replaced is now replacing.
  void replaceObject(TWindow* replaced, TWindow* replacing);

  // Destroys the items that answer 0 to keepOnPurge while purgeContext() is context;
  // the cursor stays between the same neighbours. An item purged while its own step runs
  // (Basic that the step ran ended its editing context) leaves the list at once and is
  // destroyed once the step has returned, as the base does for every change of the list.
  void purge(const void* context);
  // The context being purged; null outside a purge.
  const void* purgeContext() const { return purgeContext_; }

 private:
  const void* purgeContext_ = nullptr;
};

extern OVDEV_API ObjectUndoManager TheObjectUndoManager;
