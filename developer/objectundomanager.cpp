// The shared undo history: replaced windows, purges and the library's one instance.
#include "developer/objectundomanager.h"

#include "store/storeapp.h"

// Made when the library loads, destroyed with its items when it unloads.
ObjectUndoManager TheObjectUndoManager(5, 5);

void ObjectUndoInfo::replaceObject(TWindow*, TWindow*) {}
int ObjectUndoInfo::keepOnPurge() { return 1; }

void ObjectUndoManager::addItem(ObjectUndoInfo* item) {
  if (!item) return;
  item->manager_ = this;
  UndoManager::addItem(item);
}

void ObjectUndoManager::replaceObject(TWindow* replaced, TWindow* replacing) {
  // By position: an item may add to or trim the history from here.
  for (size_t i = 0; i < entries(); ++i)
    if (auto* info = dynamic_cast<ObjectUndoInfo*>(item(i))) info->replaceObject(replaced, replacing);
}

void ObjectUndoManager::undo() {
  StoreApplication::NotifyBatch batch;
  UndoManager::undo();
  batch.End();
}

void ObjectUndoManager::redo() {
  StoreApplication::NotifyBatch batch;
  UndoManager::redo();
  batch.End();
}

void ObjectUndoManager::purge(const void* context) {
  struct Restore {
    const void*& slot;
    const void* was;
    ~Restore() { slot = was; }
  } restore{purgeContext_, purgeContext_};
  purgeContext_ = context;
  for (size_t i = 0; i < entries();) {
    auto* info = dynamic_cast<ObjectUndoInfo*>(item(i));
    if (!info || info->keepOnPurge())
      ++i;
    else
      destroyAt(i);  // the next item moves into position i (an item whose step runs goes when it returns)
  }
}
