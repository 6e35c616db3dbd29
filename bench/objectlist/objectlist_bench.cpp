// Fills an object list from a store of N objects (default 10,000: dynamic objects in a
// tree of ten roots, each with children ten wide) in the styles Sorted, Unsorted and
// Tree, and prints the rows and the time of each fill.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "guiobjects2/objectlist.h"
#include "store/interobj.h"

namespace {

double Now() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) / double(f.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  std::vector<Faultp<InterObjRep>> objects;
  objects.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    // Ten roots; every later object derives from the one i / 10 before it.
    InterObjRep* parent = i < 10 ? nullptr : objects[size_t(i / 10 - 1)].get();
    objects.emplace_back(new InterObjRep(parent, ("Bench" + std::to_string(i)).c_str(), 254));
  }
  TWindow* holder = new TWindow(nullptr, "objectlist bench");
  holder->Attr.Style = WS_POPUP;
  holder->Attr.W = holder->Attr.H = 400;
  holder->Create();
  auto* list = new TObjectList(holder, 1, 0, 0, 300, 300);
  list->Create();
  list->SetShowTo(TObjectList::ShowDynamics, 1);
  list->SetRestrictModule(TObjectList::kNoModule);
  const char* names[] = {"Sorted", "Unsorted", "Tree"};
  for (int style = TObjectList::Sorted; style <= TObjectList::Tree; ++style) {
    list->SetStyle(style);
    double start = Now();
    if (style == TObjectList::Tree) {
      // The tree holds the roots of the given objects and their progeny.
      IndirObjDList roots;
      for (int i = 0; i < 10 && i < count; ++i) roots.insert(IndirectInterObj(objects[size_t(i)].get()));
      list->Reset(&roots);
    } else {
      list->Reset((IndirObjDList*)nullptr);
    }
    double took = Now() - start;
    std::printf("%-8s %6d rows  %8.1f ms  %6.1f us/row\n", names[style], list->GetCount(), took * 1000,
                list->GetCount() ? took * 1e6 / list->GetCount() : 0.0);
  }
  list->ClearRows();
  holder->Destroy();
  delete holder;
  while (!objects.empty()) objects.pop_back();  // the deepest last made, first dropped
  return 0;
}
