// Singly linked lists of pointers over the intrusive list.
//
// RWTPtrSlist<T>          an ordered list of T*; each item sits in a link the list
//                         allocates. peel(link) frees a link already removed and hands
//                         back its item. The list never deletes items, except through
//                         clearAndDestroy.
// RWTPtrSlistIterator<T>  a walk from the head; insertAfterPoint puts an item right after
//                         the current one, so that the running walk reaches it next.
// PtrList<T>              an RWTPtrSlist<T> with the "owns its items" flag: its
//                         destructor always unlinks, and deletes the items only when the
//                         flag is set; find, contains and remove by a predicate and a value.
#pragma once

#include <cstddef>

#include "utils/rwisvslist.h"

template <class T>
class RWTPtrSlist {
 public:
  // One list node: the link and the item it carries.
  struct Link : RWIsvSlink {
    explicit Link(T* p) : item(p) {}
    T* item;
  };

  RWTPtrSlist() = default;
  RWTPtrSlist(const RWTPtrSlist&) = delete;
  RWTPtrSlist& operator=(const RWTPtrSlist&) = delete;
  ~RWTPtrSlist() { clear(); }

  size_t entries() const { return links_.entries(); }
  bool isEmpty() const { return links_.isEmpty(); }
  // RWBoundsErr "[INDEX] ..." when i >= entries().
  T* at(size_t i) const { return static_cast<Link*>(links_.at(i))->item; }
  T* first() const { return isEmpty() ? nullptr : static_cast<Link*>(links_.firstLink())->item; }
  T* last() const { return isEmpty() ? nullptr : static_cast<Link*>(links_.lastLink())->item; }

  void append(T* item) { links_.append(new Link(item)); }
  void prepend(T* item) { links_.prepend(new Link(item)); }
  // Removes the first item and hands it back (null when empty).
  T* get() { return peel(static_cast<Link*>(links_.get())); }
  // Removes the first item that is p (the same pointer); p, or null when it is not here.
  T* removeReference(T* p) {
    for (RWIsvSlink* l = links_.firstLink(); l; l = next(l))
      if (static_cast<Link*>(l)->item == p) return peel(static_cast<Link*>(links_.removeReference(l)));
    return nullptr;
  }
  bool containsReference(const T* p) const {
    for (RWIsvSlink* l = links_.firstLink(); l; l = next(l))
      if (static_cast<Link*>(l)->item == p) return true;
    return false;
  }

  // Frees a link that was removed from the list and answers the item it carried (null
  // for a null link).
  static T* peel(Link* link) {
    if (!link) return nullptr;
    T* item = link->item;
    delete link;
    return item;
  }

  // Unlinks every item; the items themselves stay.
  void clear() {
    while (Link* l = static_cast<Link*>(links_.get())) delete l;
  }
  // Unlinks and deletes every item (which must come from new).
  void clearAndDestroy() {
    while (!isEmpty()) delete get();
  }

 protected:
  template <class>
  friend class RWTPtrSlistIterator;
  // The link after l, or null after the last.
  RWIsvSlink* next(RWIsvSlink* l) const { return l == links_.lastLink() ? nullptr : l->next(); }
  RWIsvSlist links_;
};

template <class T>
class RWTPtrSlistIterator {
 public:
  explicit RWTPtrSlistIterator(RWTPtrSlist<T>& list) : list_(&list), walk_(list.links_) {}

  // Advances to the next item: the item, or null past the last.
  T* operator()() { return itemOf(++walk_); }
  T* key() const { return itemOf(walk_.key()); }
  void reset() { walk_.reset(); }
  // Inserts item after the current one (at the head before the first step): the walk
  // reaches it with its next step.
  void insertAfterPoint(T* item) { walk_.insertAfterPoint(new typename RWTPtrSlist<T>::Link(item)); }
  // Removes the current item and answers it; the walk steps back to its predecessor.
  T* remove() { return RWTPtrSlist<T>::peel(static_cast<typename RWTPtrSlist<T>::Link*>(walk_.remove())); }

 private:
  static T* itemOf(RWIsvSlink* l) { return l ? static_cast<typename RWTPtrSlist<T>::Link*>(l)->item : nullptr; }
  RWTPtrSlist<T>* list_;
  RWIsvSlistIterator walk_;
};

template <class T>
class PtrList : public RWTPtrSlist<T> {
 public:
  explicit PtrList(bool ownsItems = true) : owns_(ownsItems) {}
  ~PtrList() {
    if (owns_) this->clearAndDestroy();
  }
  bool ownsItems() const { return owns_; }
  void setOwnsItems(bool owns) { owns_ = owns; }

  // The first item for which pred(item, value) answers true, or null.
  template <class V>
  T* find(bool (*pred)(const T*, V), V value) const {
    for (RWIsvSlink* l = this->links_.firstLink(); l; l = this->next(l)) {
      T* item = static_cast<typename RWTPtrSlist<T>::Link*>(l)->item;
      if (pred(item, value)) return item;
    }
    return nullptr;
  }
  template <class V>
  bool contains(bool (*pred)(const T*, V), V value) const {
    return find(pred, value) != nullptr;
  }
  // Unlinks the first such item and hands it to the caller (not deleted); null, with
  // nothing changed, when none answers true.
  template <class V>
  T* remove(bool (*pred)(const T*, V), V value) {
    T* item = find(pred, value);
    return item ? this->removeReference(item) : nullptr;
  }

 private:
  bool owns_;
};
