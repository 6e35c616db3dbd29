// The description of a catalogue result set: made with its columns by the catalogue
// functions, freed with the engine's listing closed when the statement ends.
#include "libcatalog.h"

#include "libmessages.h"

#include "dbsql/cmgcolumns.h"
#include "dbsql/cmglists.h"
#include "dbutil/jxmemory.h"

lib_catalog* libCatalogNew(uint16_t kind, uint16_t count) {
  lib_catalog* cat = static_cast<lib_catalog*>(ramAllocZ(sizeof(lib_catalog)));
  if (!cat) return nullptr;
  cat->columns = static_cast<lib_catalog_column*>(ramAllocZ(static_cast<uint32_t>(count) * sizeof(lib_catalog_column)));
  if (!cat->columns) {
    ramFree(cat);
    return nullptr;
  }
  cat->kind = kind;
  cat->columnCount = count;
  cat->visibleCount = count;
  cat->lastLength = -2;
  return cat;
}

JxStatus libCatalogColumnSetUp(lib_catalog_column* c, uint16_t message, uint16_t type, uint32_t width) {
  char text[LIB_MESSAGE_SIZE];
  text[0] = 0;
  if (message) libLoadMessage(text, message);
  c->name = ramAllocStr(text);
  c->type = type;
  c->width = width;
  c->valueLength = type == 1 ? static_cast<int32_t>(width) - 1 : 0;
  c->value = static_cast<char*>(ramAllocZ(width));
  return c->name && c->value ? 0 : 1;
}

void libCatalogFree(lib_catalog* cat) {
  if (!cat) return;
  for (uint16_t i = 0; cat->columns && i < cat->columnCount; ++i) {
    lib_catalog_column* c = &cat->columns[i];
    ramFree(c->name);
    ramFree(c->value);
    ramFree(c->request.mask);
    ramFree(c->request.maskText);
  }
  ramFree(cat->columns);
  ramFree(cat);
}

JxStatus libCatalogEnd(lib_task* task, lib_handle* r) {
  lib_catalog* cat = libCatalogOf(r);
  if (!cat) return 0;
  // A listing that fails to close has freed what it could; the statement goes all the same.
  if (cat->listing) cmgColumnsClose(r->engine, cat->listing);
  if (cat->names) cmgCloseListBoxNames(task->env, &cat->names, r->engine);
  libCatalogFree(cat);
  r->statement = nullptr;
  return 0;
}
