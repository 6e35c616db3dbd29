// SqlLine: lines of a file through one fixed buffer. When no line feed is left in the
// buffer the unread rest moves to the front and the buffer is filled up from the file.
#include "dbsql/sqlline.h"

#include "dbutil/jxbos.h"
#include "dbutil/jxmemory.h"

#include <string.h>

SqlLine::SqlLine()
    : buffer_(nullptr), file_(0), held_(0), next_(0), startsLine_(true), nextStartsLine_(true) {}

SqlLine::~SqlLine() {
  if (file_) bosFileClose(file_);
  ramFree(buffer_);
}

JxStatus SqlLine::initialize(const char* path) {
  if (!buffer_) {
    buffer_ = static_cast<char*>(ramAlloc(SQL_LINE_BUFFER + 1));
    if (!buffer_) return 1;
  }
  if (file_) bosFileClose(file_);
  file_ = 0;
  held_ = next_ = 0;
  nextStartsLine_ = true;
  char name[BOS_NAME_SIZE];
  strncpy(name, path, BOS_NAME_SIZE - 1);
  name[BOS_NAME_SIZE - 1] = 0;
  return bosFileOpen(name, 0, &file_);
}

JxStatus SqlLine::nextLine(JxSubString* line, int32_t position) {
  line->set(buffer_, 0);
  if (!buffer_ || !file_) return 1;
  uint32_t offset = BOS_CURRENT;
  if (position >= 0) {
    held_ = next_ = 0;
    nextStartsLine_ = true;
    offset = static_cast<uint32_t>(position);
  }
  const char* lf = static_cast<const char*>(memchr(buffer_ + next_, '\n', held_ - next_));
  if (!lf) {
    memmove(buffer_, buffer_ + next_, held_ - next_);
    held_ -= next_;
    next_ = 0;
    unsigned long got = 0;
    if (bosFileRead(file_, offset, buffer_ + held_, SQL_LINE_BUFFER - held_, &got)) return 1;
    held_ += static_cast<uint32_t>(got);
    buffer_[held_] = 0;
    lf = static_cast<const char*>(memchr(buffer_, '\n', held_));
  }
  startsLine_ = nextStartsLine_;
  if (lf) {
    const uint32_t end = static_cast<uint32_t>(lf - buffer_) + 1;
    line->set(buffer_ + next_, end - next_);
    next_ = end;
    nextStartsLine_ = true;
    return 0;
  }
  // No line end within reach: the rest of the buffer, which is then emptied.
  line->set(buffer_ + next_, held_ - next_);
  nextStartsLine_ = held_ == next_;
  held_ = next_ = 0;
  return 0;
}
