// The query object behind a query handle (lib_handle::query) and its parameter records,
// the rule of their text fields, and the parameter block they exchange with programs and
// query files. Every change is whole or none: when memory runs short the object stays as
// it was and -3 is on the thread's list.
#pragma once

#include "dbutil/jxerror.h"
#include "dbutil/jxobject.h"
#include "dbutil/jxtypes.h"

#include <stdint.h>

// The four texts of a parameter, in block order.
enum LibQueryText { LIB_QT_NAME = 1, LIB_QT_PROMPT = 2, LIB_QT_DEFAULT = 3, LIB_QT_FORMAT = 4 };
const int LIB_QT_COUNT = 4;

// A block of this size or more is refused (its size is reckoned in 16 bits).
const uint32_t LIB_QUERY_BLOCK_LIMIT = 65536;

// Adds -3 to the thread's list unless memory already ran short there.
void libOutOfMemory();
// Adds message n of the engine's table and answers it for its parameters; when the
// error cannot be allocated, -3 goes on the list instead (the call fails either way)
// and the answer is null.
JxError* libQueryErrorById(unsigned short number);
// The text rule: a null or empty text leaves none, another a heap copy; the old text is
// freed. 1 with -3 when the copy cannot be made, the field as it was.
JxStatus libSetQueryText(char** field, const char* text);

class lib_query_param : public JxObject {
 public:
  lib_query_param();
  ~lib_query_param() override;
  char** text(LibQueryText which);

  char* name;
  uint16_t type;  // 1 when made
  char* prompt;
  char* defaultText;
  char* format;
};

class lib_query : public JxObject {
 public:
  explicit lib_query(uint16_t connection);
  ~lib_query() override;

  // Parameter n (from 1), or null with 4141 and n on the list.
  lib_query_param* param(int16_t n) const;
  // A count below 1 removes every parameter; a higher one adds records of type 1.
  JxStatus setParamCount(int32_t count);
  // The block's size in bytes, and the block written into out (that many bytes).
  uint32_t blockSize() const;
  void writeBlock(char* out) const;
  // Replaces the parameters by the block's entries: at most maxEntries of them (the 0
  // byte ends it earlier). With checkTypes a type outside 1 to 6 is refused with 4148.
  // A block that reaches LIB_QUERY_BLOCK_LIMIT bytes is refused.
  JxStatus readBlock(const char* block, uint32_t maxEntries, bool checkTypes);

  uint16_t connection;  // the connection handle, 0 for none
  char* statement;
  uint16_t paramCount;
  char* fileName;    // named by the last open, save or jxQrySetFileName
  uint32_t fileMark;  // 1 after an open or a save, 0 after creation or a new file name
  char* layoutFile;  // the file whose other tools' sections the next save carries over
  char* source;
  int32_t headerLength;  // of the file last read or written; -1 for none
  lib_query_param** params;
};
