// The shared undo history: replaced windows, purges and the library's one instance.
#include "developer/objectundomanager.h"

#include <algorithm>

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

void ObjectUndoManager::undo() { step(true); }
void ObjectUndoManager::redo() { step(false); }

void ObjectUndoManager::step(bool back) {
  UndoInfo* running = item(back ? size_t(cursor()) - 1 : size_t(cursor()));
  if (back ? cursor() <= 0 : !running) return;
  running_.push_back(running);
  struct Done {
    ObjectUndoManager& history;
    UndoInfo* item;
    ~Done() {
      history.running_.pop_back();
      for (size_t i = 0; i < history.doomed_.size(); ++i)
        if (history.doomed_[i] == item) {
          history.doomed_.erase(history.doomed_.begin() + (long)i);
          history.destroyItem(item);
          break;
        }
    }
  } done{*this, running};
  if (back)
    UndoManager::undo();
  else
    UndoManager::redo();
}

void ObjectUndoManager::destroyItem(const UndoInfo* doomed) {
  for (size_t i = 0; i < entries(); ++i)
    if (item(i) == doomed) {
      destroyAt(i);
      return;
    }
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
    if (!info || info->keepOnPurge()) {
      ++i;
    } else if (std::find(running_.begin(), running_.end(), info) != running_.end()) {
      if (std::find(doomed_.begin(), doomed_.end(), info) == doomed_.end()) doomed_.push_back(info);
      ++i;  // destroyed when its step returns
    } else {
      destroyAt(i);  // the next item moves into position i
    }
  }
}
