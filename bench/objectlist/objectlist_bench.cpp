// Fills object lists from stores of dynamic objects and prints the rows and the time of
// each fill, for sizes of 1,000 and 10,000 (or the one size given): the styles Sorted,
// Unsorted and Tree over that many roots, the Tree of one root with that many children,
// and the hierarchy opening a row of that many children. A fill that grows in n log n
// takes about ten times as long at ten times the size.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "guiobjects2/objecthierarchy.h"
#include "guiobjects2/objectlist.h"
#include "store/interobj.h"

namespace {

double Now() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) / double(f.QuadPart);
}

// count objects in module 254, named out of order ("Bench" and a scrambled number);
// with a parent, all its children.
std::vector<Faultp<InterObjRep>> Objects(int count, InterObjRep* parent, const char* stem) {
  std::vector<Faultp<InterObjRep>> out;
  out.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    const unsigned scrambled = unsigned(i) * 7919u % unsigned(count);
    out.emplace_back(new InterObjRep(parent, (stem + std::to_string(scrambled)).c_str(), 254));
  }
  return out;
}

void Report(const char* what, int size, int rows, double took) {
  std::printf("%-22s %6d  %6d rows  %9.1f ms  %6.1f us/row\n", what, size, rows, took * 1000,
              rows ? took * 1e6 / rows : 0.0);
}

double Timed(const std::function<void()>& fill) {
  double start = Now();
  fill();
  return Now() - start;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {1000, 10000};
  if (argc > 1) sizes = {std::atoi(argv[1])};
  TWindow* holder = new TWindow(nullptr, "objectlist bench");
  holder->Attr.Style = WS_POPUP;
  holder->Attr.W = holder->Attr.H = 400;
  holder->Create();
  auto* list = new TObjectList(holder, 1, 0, 0, 300, 300);
  list->Create();
  list->SetShowTo(TObjectList::ShowDynamics, 1);
  list->SetRestrictModule(TObjectList::kNoModule);
  auto* tree = new TObjectHierarchy(holder, 2, 0, 0, 300, 300);
  tree->Create();
  tree->SetShowFlags(TObjectHierarchy::ShowDynamics);
  tree->SetRestrictModule(TObjectList::kNoModule);
  const char* names[] = {"Sorted roots", "Unsorted roots", "Tree roots"};
  for (int size : sizes) {
    {
      std::vector<Faultp<InterObjRep>> roots = Objects(size, nullptr, "BenchRoot");
      for (int style = TObjectList::Sorted; style <= TObjectList::Tree; ++style) {
        list->SetStyle(style);
        double took = Timed([&] { list->Reset((IndirObjDList*)nullptr); });
        Report(names[style], size, list->GetCount(), took);
      }
      list->ClearRows();
    }
    Faultp<InterObjRep> root(new InterObjRep(nullptr, "BenchParent", 254));
    std::vector<Faultp<InterObjRep>> children = Objects(size, root.get(), "BenchChild");
    list->SetStyle(TObjectList::Tree);
    double took = Timed([&] { list->Reset(root.get()); });
    Report("Tree of one root", size, list->GetCount(), took);
    list->ClearRows();
    tree->Fill(root.get(), nullptr);
    took = Timed([&] { tree->ExpandRow(0); });
    Report("Hierarchy opening", size, tree->GetCount() - 1, took);
    tree->ClearRows();
    children.clear();
  }
  holder->Destroy();
  delete holder;
  return 0;
}
