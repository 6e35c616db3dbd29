// The hierarchical list tests' tree: a list over a small model whose rows carry node ids,
// and a top-level window to hold it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "owlext/hierlist.h"
#include "winlib/window.h"

namespace hierlistkit {

struct Node {
  std::string name;
  int level;
  std::vector<int> children;
  bool open = false;
};

// Top rows t0..t7; t1 has 12 children (more than a page), t5 has 3, t2 has c0 with its
// own child c0a (for '*').
inline std::vector<Node> TestTree() {
  std::vector<Node> n;
  auto add = [&](const std::string& name, int level, int parent) {
    n.push_back(Node{name, level, {}});
    if (parent >= 0) n[size_t(parent)].children.push_back(int(n.size()) - 1);
    return int(n.size()) - 1;
  };
  std::vector<int> tops;
  for (int i = 0; i < 8; ++i) tops.push_back(add("t" + std::to_string(i), 0, -1));
  for (int i = 0; i < 12; ++i) add("b" + std::to_string(i), 1, tops[1]);
  for (int i = 0; i < 3; ++i) add("f" + std::to_string(i), 1, tops[5]);
  int c0 = add("c0", 1, tops[2]);
  add("c0a", 2, c0);
  return n;
}

// Rows carry node ids; opening inserts the children's rows, closing removes every deeper
// row below (and closes them).
template <class Base>
class TTreeOf : public Base {
 public:
  template <class... A>
  explicit TTreeOf(A... a) : Base(a...), nodes(TestTree()) {}

  void Fill() {
    this->ClearList();
    for (int i = 0; i < 8; ++i) Insert(i, i);
  }
  void Insert(int node, int row) { this->SendMessage(LB_INSERTSTRING, WPARAM(row), LPARAM(node)); }
  const Node& NodeAt(int row) const { return nodes[size_t(this->GetItemData(row))]; }
  Node& NodeOf(const THierList::TItem& item) { return nodes[size_t(item.data)]; }
  const Node& NodeOf(const THierList::TItem& item) const { return nodes[size_t(item.data)]; }
  std::vector<std::string> Rows() const {
    std::vector<std::string> out;
    for (int i = 0; i < this->GetCount(); ++i) out.push_back(NodeAt(i).name);
    return out;
  }

  bool ItemHasChildren(const THierList::TItem& item) const override { return !NodeOf(item).children.empty(); }
  bool ItemIsOpen(const THierList::TItem& item) const override { return NodeOf(item).open; }
  void ItemOpen(const THierList::TItem& item) override {
    Node& n = NodeOf(item);
    if (n.open) return;
    n.open = true;
    int row = item.index + 1;
    for (int child : n.children) Insert(child, row++);
    ++opens;
  }
  void ItemClose(const THierList::TItem& item) override {
    Node& n = NodeOf(item);
    n.open = false;
    while (item.index + 1 < this->GetCount() && NodeAt(item.index + 1).level > n.level) {
      nodes[size_t(this->GetItemData(item.index + 1))].open = false;
      this->DeleteString(item.index + 1);
    }
  }
  int ItemLevel(const THierList::TItem& item) const override { return NodeOf(item).level; }
  RWCString ItemText(const THierList::TItem& item, tFontSelector& selector, long& colour) const override {
    selector = textSelector;
    colour = textColour;
    return RWCString(NodeOf(item).name.c_str());
  }
  void ItemAction(const THierList::TItem& item) override {
    ++actions;
    Base::ItemAction(item);
  }

  using Base::RowRects;
  using Base::UpdateTopIndex;

  std::vector<Node> nodes;
  int opens = 0, actions = 0;
  tFontSelector textSelector = hfNormal;
  long textColour = -1;
};

typedef TTreeOf<THierList> TTree;

// A borderless top-level window at a fixed place of the screen.
class THost : public TWindow {
 public:
  THost(int w, int h) : TWindow(nullptr, "hierarchical list test") {
    Attr.Style = WS_POPUP | WS_VISIBLE;
    Attr.X = 30;
    Attr.Y = 30;
    Attr.W = w;
    Attr.H = h;
  }
};

}  // namespace hierlistkit
