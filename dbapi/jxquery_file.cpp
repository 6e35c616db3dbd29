// Query objects and query files: a query read from a file, and a query saved to one with
// the other tools' sections carried over from the file it was last read from or saved to.
#include "dbapi/jxquery.h"

#include "jxquery_call.h"
#include "libmessages.h"

#include "dbsql/sqlmessages.h"
#include "dbsql/sqlqueryfile.h"
#include "dbutil/jxmemory.h"

#include <windows.h>

#include <string.h>

namespace {

// What the reader hands out, freed on every road.
struct ReadFile {
  ~ReadFile() {
    ramFree(statement);
    ramFree(source);
    ramFree(parameters);
  }
  char* statement = nullptr;
  char* source = nullptr;
  char* parameters = nullptr;
  uint16_t count = 0;
  uint32_t headerLength = 0;
};

// The query object of the file at path, or null with the reader's message.
lib_query* readQuery(const char* path) {
  ReadFile f;
  if (sqlReadQueryFile(path, &f.statement, &f.source, &f.parameters, &f.count, &f.headerLength)) return nullptr;
  lib_query* q = new lib_query(0);
  if (!q) {
    libOutOfMemory();
    return nullptr;
  }
  // The file's types are kept as they are: a save writes them back unchanged.
  if (libSetQueryText(&q->fileName, path) || libSetQueryText(&q->layoutFile, path) ||
      (f.parameters && q->readBlock(f.parameters, f.count, false)) || libSetQueryText(&q->statement, f.statement) ||
      libSetQueryText(&q->source, f.source)) {
    delete q;
    return nullptr;
  }
  q->fileMark = 1;
  q->headerLength = static_cast<int32_t>(f.headerLength);
  return q;
}

// The file whose sections a save carries over: the layout file while it is there. One
// that has gone since (moved or deleted by its user) leaves the sections empty rather
// than making every save fail.
const char* sectionsFrom(const lib_query* q) {
  if (!q->layoutFile) return nullptr;
  if (GetFileAttributesA(q->layoutFile) != INVALID_FILE_ATTRIBUTES) return q->layoutFile;
  // The writer adds the default extension to a path without one; so does this test.
  char withExtension[MAX_PATH + 8];
  const char* dot = strrchr(q->layoutFile, '.');
  const char* slash = strrchr(q->layoutFile, '\\');
  if ((!dot || (slash && dot < slash)) && strlen(q->layoutFile) < MAX_PATH) {
    strcpy(withExtension, q->layoutFile);
    strcat(withExtension, ".JXF");
    if (GetFileAttributesA(withExtension) != INVALID_FILE_ATTRIBUTES) return q->layoutFile;
  }
  return nullptr;
}

// The save's work: everything the object will hold afterwards is made first, so that a
// shortage of memory writes nothing and changes nothing.
void save(lib_query* q, const char* path) {
  const char* target = path && path[0] ? path : q->fileName;
  if (!target) {
    libErrorById(LIBMSG_NO_SAVE_FILE);
    return;
  }
  char* newName = ramAllocStr(target);
  char* newLayout = ramAllocStr(target);
  char* block = static_cast<char*>(ramAlloc(q->blockSize()));
  if (!newName || !newLayout || !block) {
    libOutOfMemory();
  } else {
    q->writeBlock(block);
    const char* old = sectionsFrom(q);
    uint32_t header = old ? static_cast<uint32_t>(q->headerLength) : 0;
    if (sqlWriteQueryFile(q->statement ? q->statement : "", old, &header, target,
                          q->source ? q->source : "", block) == 0) {
      // The file just written holds the sections from now on.
      q->headerLength = static_cast<int32_t>(header);
      q->fileMark = 1;
      ramFree(q->layoutFile);
      q->layoutFile = newLayout;
      newLayout = nullptr;
      ramFree(q->fileName);
      q->fileName = newName;
      newName = nullptr;
    }
  }
  ramFree(newName);
  ramFree(newLayout);
  ramFree(block);
}

}  // namespace

int16_t jxQryOpenQueryFile(const char* path) {
  lib_task* task = nullptr;
  lib_thread* thread = nullptr;
  if (libEnter(&task, &thread, 0) || !task || !thread) {
    libExit(task, thread);
    return 0;
  }
  libTraceLine(task, "jxQryOpenQueryFile (\"%s\")", path);
  int16_t handle = 0;
  if (!path || !path[0]) {
    if (JxError* e = libQueryErrorById(SQLMSG_MISSING_ARGUMENT))
      *e << "path"
         << "jxQryOpenQueryFile";
  } else if (lib_query* q = readQuery(path)) {
    handle = libNewQueryHandle(task, 0, nullptr, q);
  }
  libTraceLine(task, "jxQryOpenQueryFile returns (%i)", static_cast<int>(handle));
  libExit(task, thread);
  return handle;
}

int16_t jxQrySaveQueryFile(int16_t hqry, const char* path) {
  return libQueryCall(
      "jxQrySaveQueryFile", hqry,
      [&](lib_task* task) {
        libTraceLine(task, "jxQrySaveQueryFile (%i, \"%s\")", static_cast<int>(hqry), path);
      },
      [&](lib_task*, lib_thread*, lib_handle*, lib_query* q) { save(q, path); });
}
