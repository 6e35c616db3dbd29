// Inside the query files: what the reader and the writer share (the exact lines they
// look for, the blank-line hold-back, the path rule) and the writer's gathered output.
#pragma once

#include "dbsql/sqlline.h"
#include "dbsql/sqlqueryfile.h"
#include "dbutil/jxbos.h"

#include <string.h>

const char SQL_QF_PAGE_LAYOUT[] = "[PAGE_LAYOUT]\r\n";
const char SQL_QF_PARAMETERS[] = "[PARAMETERS]\r\n";
const char SQL_QF_DEFINITION[] = "[DEFINITION]\r\n";
const char SQL_QF_BLANK[] = "\r\n";

// Whether the view is the whole line text (line end included) and begins a line.
inline bool sqlIsLine(const SqlLine& reader, const JxSubString& view, const char* text) {
  const uint32_t n = static_cast<uint32_t>(strlen(text));
  return reader.startsLine() && view.getLength() == n && !memcmp(view.getPtr(), text, n);
}

// The full path of a query file: the default extension "JXF" when it has none.
inline void sqlQueryFilePath(char* out, const char* path) { bospath(out, nullptr, path, "JXF"); }

// The blank-line hold-back: the first blank line of a run waits and goes out only when
// a line that is not blank follows; further blank lines of the run go out at once. So a
// run of blank lines in front of a section header (or the end) loses exactly one.
class SqlBlankHold {
 public:
  // Whether line must go out now; *release: a held blank line goes out first.
  bool take(bool blank, bool* release) {
    *release = false;
    if (blank && !held_) {
      held_ = true;
      return false;
    }
    if (!blank) {
      *release = held_;
      held_ = false;
    }
    return true;
  }
  bool held() const { return held_; }

 private:
  bool held_ = false;
};

// The writer's output: bytes gathered in 78 bytes and written whenever a line feed was
// added or the buffer is full. Counts the bytes put so far.
class SqlQueryOutput {
 public:
  explicit SqlQueryOutput(int file) : file_(file), used_(0), total_(0) {}
  JxStatus put(const char* text, uint32_t n);
  JxStatus put(const char* text) { return put(text, static_cast<uint32_t>(strlen(text))); }
  JxStatus flush();
  uint32_t total() const { return total_; }

 private:
  static const uint32_t kSize = 78;
  int file_;
  uint32_t used_;
  uint32_t total_;
  char buffer_[kSize];
};

// The fault seam's check before each file step of the writer: 1 (with a file error for
// name) when this step is the one set to fail.
JxStatus sqlQueryFileStep(const char* name);
// Starts the step count of a save.
void sqlQueryFileStepsReset();
