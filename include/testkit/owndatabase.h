// SQLite database files of a test process's own, reached through the test data source
// "OrvanelTest" (its driver and settings) with the file named in the connect string.
//
// The data source's own file ($ODBCSYSINI/test.db) is shared by every test program that
// runs at the same time. SQLite lets one writer at a time have it: a program that holds a
// write transaction, or keeps the file's write lock on purpose, makes every other
// program's write wait, and fail past the data source's busy wait ("database is
// locked"). A program that writes the file for a while, or that must never lose a write
// to another program, works on a file of its own instead.
#pragma once

#include <string>

namespace testkit {

// How an OwnDatabase starts.
enum class OwnStart {
  Empty,    // no table (SQLite makes the file at the first connection)
  Fixture,  // a copy of the fixture's tables and rows, as scripts/setup-prefix.sh made
            // them for the shared file ($ODBCSYSINI/fixture.db, never written by a test)
};

// A file beside the data sources' files, named after prefix and made only by this
// object (no other process, in this prefix or another, can be given the same name), and
// deleted with its journal files when the object goes.
class OwnDatabase {
 public:
  explicit OwnDatabase(const char* prefix, OwnStart start = OwnStart::Empty);
  ~OwnDatabase();
  OwnDatabase(const OwnDatabase&) = delete;
  OwnDatabase& operator=(const OwnDatabase&) = delete;

  // "DSN=OrvanelTest;Database=<file>". When no file could be made (the fixture missing,
  // say; the reason went to standard error) it names a file that cannot be opened, so
  // that the logon fails instead of reaching the shared file.
  const char* Connect() const { return connect_.c_str(); }
  // The file as the host names it ("" when none was made).
  const std::string& HostPath() const { return path_; }

 private:
  std::string path_;
  // Until the file is ready, a name SQLite cannot open: a test that goes on regardless
  // fails at its logon rather than writing the shared file unseen.
  std::string connect_ = "DSN=OrvanelTest;Database=/own-unavailable/none.db";
};

// One copy of the fixture per process, made at the first call and deleted when the
// process ends: what most tests that write the data source's tables want.
const char* OwnFixtureDsn();

}  // namespace testkit
