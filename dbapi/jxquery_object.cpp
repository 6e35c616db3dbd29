// The query object, its parameter records and the parameter block.
#include "jxquery_object.h"

#include "dbapi/jxquery.h"
#include "libmessages.h"

#include "dbsql/sqlmessages.h"
#include "dbutil/jxmemory.h"

#include <string.h>

#include <initializer_list>

namespace {

// Keeps a query object's parameters as a heap array of pointers to heap records, and turns that
// array into a flat byte block and back. Records are freed apart from their array, because
// setParamCount moves the kept ones from the old array to a new one. readBlock walks the block
// twice, first to count and then to collect, builds the records in a second lib_query and swaps
// the arrays. writeBlock checks no size, so its buffer must hold what blockSize answers for the
// same, unchanged parameters.
void destroyParams(lib_query_param** params, uint32_t from, uint32_t to) {
  for (uint32_t i = from; i < to; ++i) delete params[i];
}

// One entry of a block as the walk over it finds it.
struct BlockEntry {
  uint8_t type;
  const char* texts[LIB_QT_COUNT];
};

// Walks the block: the entries (up to max), their count, and whether it ends within the
// limit. Reads no byte at or past the limit.
bool walkBlock(const char* block, uint32_t max, BlockEntry* entries, uint32_t* count) {
  uint32_t at = 0, n = 0;
  while (n < max) {
    if (at >= LIB_QUERY_BLOCK_LIMIT) return false;
    const uint8_t type = static_cast<uint8_t>(block[at]);
    // A zero where a type is due ends the block. Once max entries are taken the loop stops before
    // this test, so a full block needs no closing zero.
    if (!type) break;
    if (entries) entries[n].type = type;
    ++at;
    for (int k = 0; k < LIB_QT_COUNT; ++k) {
      // The texts point into the block itself, so the entries are good only as long as the block
      // is.
      if (entries) entries[n].texts[k] = block + at;
      while (at < LIB_QUERY_BLOCK_LIMIT && block[at]) ++at;
      // A text's closing zero must lie below the limit too: one at offset 65536 is never looked
      // at.
      if (at >= LIB_QUERY_BLOCK_LIMIT) return false;
      ++at;
    }
    ++n;
  }
  *count = n;
  return true;
}

}  // namespace

void libOutOfMemory() {
  JxErrorList* list = JxErrorKeeper::getErrorList();
  if (!list || !list->hasMemoryError()) libErrorById(LIBMSG_OUT_OF_MEMORY);
}

JxError* libQueryErrorById(unsigned short number) {
  JxError* e = sqlErrorById(number);
  if (!e) libOutOfMemory();
  return e;
}

// The copy is made before the old text is freed, so text may point into the value it replaces.
JxStatus libSetQueryText(char** field, const char* text) {
  char* copy = nullptr;
  if (text && text[0] && !(copy = ramAllocStr(text))) {
    libOutOfMemory();
    return 1;
  }
  ramFree(*field);
  *field = copy;
  return 0;
}

lib_query_param::lib_query_param()
    : name(nullptr), type(JXQ_TYPE_FIRST), prompt(nullptr), defaultText(nullptr), format(nullptr) {}

lib_query_param::~lib_query_param() {
  for (int k = LIB_QT_NAME; k <= LIB_QT_FORMAT; ++k) ramFree(*text(static_cast<LibQueryText>(k)));
}

char** lib_query_param::text(LibQueryText which) {
  switch (which) {
    case LIB_QT_NAME:
      return &name;
    case LIB_QT_PROMPT:
      return &prompt;
    case LIB_QT_DEFAULT:
      return &defaultText;
    // Whatever is not one of the first three answers the format, so callers must keep to 1 to 4.
    default:
      return &format;
  }
}

lib_query::lib_query(uint16_t con)
    : connection(con),
      statement(nullptr),
      paramCount(0),
      fileName(nullptr),
      fileMark(0),
      layoutFile(nullptr),
      source(nullptr),
      headerLength(-1),
      params(nullptr) {}

lib_query::~lib_query() {
  destroyParams(params, 0, paramCount);
  ramFree(params);
  for (char* t : {statement, fileName, layoutFile, source}) ramFree(t);
}

lib_query_param* lib_query::param(int16_t n) const {
  if (n < 1 || n > paramCount) {
    *libErrorById(LIBMSG_INVALID_PARAMETER) << static_cast<long>(n);
    return nullptr;
  }
  return params[n - 1];
}

// From 3 to 5, records 0 to 2 are kept and 3 and 4 made; from 5 to 2, records 0 and 1 are kept and
// 2 to 4 destroyed.
JxStatus lib_query::setParamCount(int32_t count) {
  const uint32_t want = count < 1 ? 0 : static_cast<uint32_t>(count);
  if (want == paramCount) return 0;
  lib_query_param** made = nullptr;
  if (want) {
    made = static_cast<lib_query_param**>(ramAllocZ(want * sizeof *made));
    if (!made) {
      libOutOfMemory();
      return 1;
    }
    const uint32_t kept = want < paramCount ? want : paramCount;
    for (uint32_t i = kept; i < want; ++i) {
      if (!(made[i] = new lib_query_param)) {
        // Only the new records go: the slots below kept are still null here, and params has not
        // been touched.
        destroyParams(made, kept, i);
        ramFree(made);
        libOutOfMemory();
        return 1;
      }
    }
    // The pointers move, not the records, so a kept record stays at its address. Without the test,
    // params could be null here.
    if (kept) memcpy(made, params, kept * sizeof *made);
  }
  destroyParams(params, want, paramCount);
  ramFree(params);
  params = made;
  paramCount = static_cast<uint16_t>(want);
  return 0;
}

// One byte closes the block, and each entry takes a type byte and four closing zeros. A single
// parameter with only the name "id" gives 1 + 5 + 2 = 8.
uint32_t lib_query::blockSize() const {
  uint32_t size = 1;
  for (uint32_t i = 0; i < paramCount; ++i) {
    size += 1 + LIB_QT_COUNT;
    for (int k = LIB_QT_NAME; k <= LIB_QT_FORMAT; ++k)
      if (const char* t = *params[i]->text(static_cast<LibQueryText>(k))) size += static_cast<uint32_t>(strlen(t));
  }
  return size;
}

void lib_query::writeBlock(char* out) const {
  for (uint32_t i = 0; i < paramCount; ++i) {
    *out++ = static_cast<char>(params[i]->type);
    for (int k = LIB_QT_NAME; k <= LIB_QT_FORMAT; ++k) {
      const char* t = *params[i]->text(static_cast<LibQueryText>(k));
      const size_t n = t ? strlen(t) : 0;
      memcpy(out, t ? t : "", n + 1);
      out += n + 1;
    }
  }
  *out = 0;
}

JxStatus lib_query::readBlock(const char* block, uint32_t maxEntries, bool checkTypes) {
  // paramCount has 16 bits.
  if (maxEntries > 0xFFFF) maxEntries = 0xFFFF;
  uint32_t count = 0;
  if (!walkBlock(block, maxEntries, nullptr, &count)) {
    if (JxError* e = libQueryErrorById(SQLMSG_BUFFER_TOO_SMALL))
      *e << "parameter block" << static_cast<unsigned long>(LIB_QUERY_BLOCK_LIMIT)
         << static_cast<unsigned long>(JX_QRY_PARAMS_SIZE);
    return 1;
  }
  BlockEntry* entries = nullptr;
  if (count && !(entries = static_cast<BlockEntry*>(ramAlloc(count * sizeof *entries)))) {
    libOutOfMemory();
    return 1;
  }
  // The same bytes passed the first walk, so this one cannot fail.
  walkBlock(block, count, entries, &count);
  for (uint32_t i = 0; checkTypes && i < count; ++i) {
    if (entries[i].type > JXQ_TYPE_LAST) {
      *libErrorById(LIBMSG_TYPE_OUT_OF_RANGE) << static_cast<long>(entries[i].type);
      ramFree(entries);
      return 1;
    }
  }
  // The new records are made aside, so that a failure leaves the parameters as they were.
  lib_query made(connection);
  JxStatus status = made.setParamCount(static_cast<int32_t>(count));
  for (uint32_t i = 0; status == 0 && i < count; ++i) {
    made.params[i]->type = entries[i].type;
    for (int k = LIB_QT_NAME; status == 0 && k <= LIB_QT_FORMAT; ++k)
      status = libSetQueryText(made.params[i]->text(static_cast<LibQueryText>(k)), entries[i].texts[k - 1]);
  }
  ramFree(entries);
  if (status) return 1;
  // After the swap made owns the old array, and its destructor frees the old records on return.
  lib_query_param** old = params;
  const uint16_t oldCount = paramCount;
  params = made.params;
  paramCount = made.paramCount;
  made.params = old;
  made.paramCount = oldCount;
  return 0;
}
