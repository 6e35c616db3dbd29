// Owning lists and pairs of heap objects, as the parser hands them to the execution nodes.
//
// NodeList<T> an ordered list of T* that deletes what it still holds when destroyed.
//             Nodes that take a list by reference move its items out (the list is left
//             empty); nodes that take a pointer take the list itself over.
//             It keeps its items in a vector, not in the utilities' linked PtrList,
//             because the nodes index it at every evaluation (if clauses, arguments,
//             print items).
// PtrPair<A,B> two owned pointers (a bound pair "lower To upper", either may be null).
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

template <class T>
class NodeList {
 public:
  NodeList() = default;
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;
  NodeList(NodeList&& other) noexcept : items_(std::move(other.items_)) {}
  ~NodeList() { clear(); }

  void append(T* item) { items_.push_back(item); }
  void prepend(T* item) { items_.insert(items_.begin(), item); }
  // Moves every item of other to the end of this list; other is left empty.
  void appendAll(NodeList& other) {
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
    other.items_.clear();
  }
  T* first() const { return items_.empty() ? nullptr : items_.front(); }
  T* last() const { return items_.empty() ? nullptr : items_.back(); }
  // Removes the first item and hands it to the caller (null when empty).
  T* removeFirst() {
    if (items_.empty()) return nullptr;
    T* item = items_.front();
    items_.erase(items_.begin());
    return item;
  }
  size_t entries() const { return items_.size(); }
  bool isEmpty() const { return items_.empty(); }
  T* at(size_t i) const { return items_[i]; }
  T* operator[](size_t i) const { return items_[i]; }
  // Deletes every item.
  void clear() {
    for (T* item : items_) delete item;
    items_.clear();
  }
  // Forgets the items without deleting them (the caller has taken them over).
  void release() { items_.clear(); }

 private:
  std::vector<T*> items_;
};

template <class A, class B>
struct PtrPair {
  PtrPair(A* a, B* b) : first(a), second(b) {}
  PtrPair(const PtrPair&) = delete;
  PtrPair& operator=(const PtrPair&) = delete;
  ~PtrPair() {
    delete first;
    delete second;
  }
  A* first;
  B* second;
};
