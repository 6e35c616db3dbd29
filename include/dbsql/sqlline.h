// SqlLine: the query files' line reader. It hands out each line of a file as a view on
// its own 1024-byte buffer, line end included; a line longer than the buffer comes as
// several views of at most 1024 bytes, and a last line without a line end as it stands.
#pragma once

#include "dbsql/jxsql04_api.h"
#include "dbutil/jxsubstring.h"

const uint32_t SQL_LINE_BUFFER = 1024;

class JXSQL04_API SqlLine : public JxObject {
 public:
  SqlLine();
  ~SqlLine() override;  // closes the file and frees the buffer
  SqlLine(const SqlLine&) = delete;
  SqlLine& operator=(const SqlLine&) = delete;

  // Allocates the buffer and opens the file for reading. JxStatus.
  JxStatus initialize(const char* path);
  // The next line as a view on the buffer (valid until the next call); a view of length
  // 0 at the end of the file. position 0 or more starts afresh at that byte of the file;
  // -1 goes on. JxStatus: 1 when reading fails.
  JxStatus nextLine(JxSubString* line, int32_t position);
  // Whether the last view began a line (false for the later pieces of a long line).
  bool startsLine() const { return startsLine_; }

 private:
  char* buffer_;   // SQL_LINE_BUFFER bytes and a terminating zero
  int file_;       // 0: none
  uint32_t held_;  // bytes in the buffer
  uint32_t next_;  // offset of the next line in the buffer
  bool startsLine_;
  bool nextStartsLine_;
};
