// Database files of a test process's own (include/testkit/owndatabase.h).
#include "testkit/owndatabase.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace testkit {
namespace {

std::string WineName(const std::string& hostPath) { return "Z:" + hostPath; }

// The files SQLite keeps beside a database while it is open.
const char* const kCompanions[] = {"", "-wal", "-shm", "-journal"};

}  // namespace

OwnDatabase::OwnDatabase(const char* prefix, OwnStart start) {
  const char* dir = getenv("ODBCSYSINI");  // where the data sources' files are, a host path
  if (!dir || !*dir) {
    fprintf(stderr, "OwnDatabase: ODBCSYSINI is not set\n");
    return;
  }
  const std::string folder = dir;
  std::string fixture;
  if (start == OwnStart::Fixture) {
    fixture = WineName(folder + "/fixture.db");
    if (GetFileAttributesA(fixture.c_str()) == INVALID_FILE_ATTRIBUTES) {
      fprintf(stderr, "OwnDatabase: no fixture database %s (scripts/setup-prefix.sh makes it)\n",
              fixture.c_str());
      return;
    }
  }
  // Process ids repeat across wineservers (a second display's prefix has its own): the
  // name is taken by creating the file, which fails when it is there.
  const std::string stem = folder + "/own-" + prefix + "-" + std::to_string(GetCurrentProcessId());
  std::string path;
  for (int n = 0; n < 1000 && path.empty(); ++n) {
    const std::string candidate = stem + "-" + std::to_string(n) + ".db";
    HANDLE h = CreateFileA(WineName(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      path = candidate;
    } else if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
      break;
    }
  }
  if (path.empty()) {
    fprintf(stderr, "OwnDatabase: cannot make a file %s-N.db (error %lu)\n", stem.c_str(), GetLastError());
    return;
  }
  path_ = path;
  // A stale journal of an earlier process of that name would be played into the file.
  for (const char* c : kCompanions)
    if (*c) DeleteFileA(WineName(path_ + c).c_str());
  if (!fixture.empty() && !CopyFileA(fixture.c_str(), WineName(path_).c_str(), FALSE)) {
    fprintf(stderr, "OwnDatabase: cannot copy %s (error %lu)\n", fixture.c_str(), GetLastError());
    return;
  }
  connect_ = "DSN=OrvanelTest;Database=" + path_;
}

OwnDatabase::~OwnDatabase() {
  if (path_.empty()) return;
  for (const char* c : kCompanions) DeleteFileA(WineName(path_ + c).c_str());
}

const char* OwnFixtureDsn() {
  static OwnDatabase database("fixture", OwnStart::Fixture);
  return database.Connect();
}

}  // namespace testkit
