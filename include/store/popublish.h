// PO_Populate: a publishing library's POD_Populate over its table of classes.
//
// First tells the store every built row's ProgID and class id (the ids are not in the
// registry), so that a class whose published parent comes later in the table (the
// image before the drawable) can make that parent's prototype; then registers each
// built row's class (its PO_InitObject) in table order. A store failure of one class is
// reported through StoreApplication::HandleException and the next class is registered
// all the same. Rows not built are skipped. Calling it again registers nothing new:
// registered classes keep their prototypes.
//
// PO_ClassNotes: a library's POD_ClassNotes over its table of notes, what the class
// reference (docs/classes.md, written by ovclassdoc) says of a class beyond its members.
#pragma once

#include <cstring>
#include <string>

#include "store/objectstore.h"
#include "store/poclass.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"

template <int N>
void PO_Populate(const POClassRow (&rows)[N]) {
  for (const POClassRow& row : rows)
    if (row.init && row.clsid)
      ObjectStore::RegisterProgId((std::string("Orvanel.") + row.name).c_str(), POClassId(row.clsid));
  for (const POClassRow& row : rows) {
    if (!row.init) continue;
    try {
      row.init();
    } catch (StoreException& e) {
      StoreApplication::HandleException(e);
    }
  }
}

struct POClassNotes {
  const char* className;
  const char* text;
};

// The notes of the class named className in notes, or null when there are none.
template <int N>
const char* PO_ClassNotes(const POClassNotes (&notes)[N], const char* className) {
  for (const POClassNotes& n : notes)
    if (className && std::strcmp(n.className, className) == 0) return n.text;
  return nullptr;
}
