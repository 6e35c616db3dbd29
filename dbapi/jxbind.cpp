// Bound columns: the caller's variables tied to the result columns between a statement's
// execution and its first fetch, in column order. The fetch fills them (libtransfer.cpp).
#include "dbapi/jxvalues.h"

#include "jxconvert_internal.h"
#include "libcatalog.h"
#include "libframe.h"
#include "libhandle.h"
#include "libmessages.h"
#include "libstatement.h"
#include "libtransfer.h"

#include "dbsql/bcvconvert.h"
#include "dbsql/sqlmessages.h"
#include "dbutil/jxmemory.h"

namespace {

// What a bind function asks for.
struct BindAsk {
  uint16_t type;  // BcvType; 0: the column's own
  void* address;
  // Carries the size of the variable in bytes on the way in and is overwritten with the usable
  // room by a successful bind. The pointer itself is kept in the column state, so it must stay
  // valid after the call.
  int32_t* length;
  const char* mask;
  int32_t word;  // the requested length word; 0: the column's
};

// BCV_BINARY is left out on purpose: it gets no terminator and keeps its whole room.
bool terminated(uint16_t type) { return type == BCV_CHAR || type == BCV_VARCHAR || type == BCV_DATETIME; }

// The bind worker. A refused bind leaves the counter of bound columns as it was.
void bindColumn(lib_handle* r, uint16_t column, const BindAsk& ask) {
  if (!(r->flags & LIB_S_BINDING_OPEN)) {
    libErrorById(LIBMSG_BIND_LATE);
    return;
  }
  // The length pointer is read and written further down, so a null one has to be stopped here,
  // ahead of the catalogue branch too.
  if (!ask.address || !ask.length) {
    if (JxError* e = sqlErrorById(SQLMSG_MISSING_ARGUMENT)) *e << (ask.address ? "length variable" : "variable") << "a bind";
    return;
  }
  // A catalogue statement holds a lib_catalog instead of a query, so it must branch off before
  // libQueryOf.
  if (r->flags & LIB_H_CATALOG) {
    libCatalogBind(r, column, ask.type, ask.address, ask.length, ask.mask, ask.word);
    return;
  }
  sql_qry* q = libQueryOf(r);
  lib_stmt_state* s = libStateOf(q);
  // With lastColumn at 2 only column 3 passes; binding 2 again or skipping to 4 is refused.
  if (column != s->lastColumn + 1) {
    libErrorById(LIBMSG_COLUMN_ORDER);
    return;
  }
  sql_qry_fld* f = q->columns[column - 1];
  // The resolved type serves the size check only; the column state keeps the type as asked, 0
  // included.
  const uint16_t type = ask.type ? ask.type : libColumnType(f);
  const int32_t word = ask.type ? ask.word : libColumnWord(f);
  // The terminator takes a byte of the room where the variable gets a text.
  int32_t room = *ask.length;
  // A text variable of 20 bytes leaves room for 19. One of 1 byte leaves 0 and is still accepted,
  // while a length of 0 gives -1 and is refused below.
  if (terminated(type)) --room;
  // Text and binary values have no minimum size, so any room from 0 up will do; other types need
  // the full length that bcvmaxlen gives for them.
  const int32_t needs = terminated(type) || type == BCV_BINARY ? 0 : bcvmaxlen(type, word, 0);
  if (room < 0 || room < needs) {
    // Reports the length the caller passed, not the reduced room. Where needs is 0 the message
    // asks for 1 byte, which for text is the terminator.
    if (JxError* e = sqlErrorById(SQLMSG_BUFFER_TOO_SMALL))
      *e << "bound column" << static_cast<unsigned long>(needs > 0 ? needs : 1) << static_cast<long>(*ask.length);
    return;
  }
  char* maskCopy = nullptr;
  // Copied before the column state is touched, so a failed allocation leaves the earlier binding
  // whole. An empty mask counts as none.
  if (ask.mask && ask.mask[0] && !(maskCopy = ramAllocStr(ask.mask))) return;
  lib_column_state* c = libColumnState(q, column);
  ramFree(c->maskText);
  c->maskText = maskCopy;
  c->maskFromBind = 0;
  c->destination = ask.address;
  c->lengthPointer = ask.length;
  c->requestedType = static_cast<int16_t>(ask.type);
  c->requestedLength = ask.type ? ask.word : 0;
  // Excludes the terminator's byte for text types, as does the value handed back through the
  // length variable.
  c->maxLength = room;
  *ask.length = room;
  // Advanced only once every check has passed, so a refused column can be bound again under the
  // same number.
  s->lastColumn = column;
  r->flags |= LIB_S_BOUND;
}

template <class TraceCall>
int16_t bindCall(const char* name, int16_t hstmt, int16_t column, TraceCall traceCall, const BindAsk& ask) {
  return libStatusCall(LIB_NO_TASK, name, traceCall, [&](lib_task* task, lib_thread* thread) {
    lib_handle* r = nullptr;
    // A failed validation returns without a release; after a successful one bindColumn always
    // comes back here, refused or not, and the statement is released.
    if (libValidateColumn(task, thread, hstmt, static_cast<uint16_t>(column), &r)) return;
    bindColumn(r, static_cast<uint16_t>(column), ask);
    libReleaseStatement(task, r);
  });
}

// The typed binds without a mask or length word.
int16_t bindTyped(const char* name, int16_t hstmt, int16_t column, void* address, int32_t* length, uint16_t type) {
  return bindCall(
      name, hstmt, column,
      [&](lib_task* task) {
        libTraceLine(task, "%s (%i, %i, %p, %p)", name, static_cast<int>(hstmt), static_cast<int>(column), address,
                     static_cast<void*>(length));
      },
      BindAsk{type, address, length, nullptr, 0});
}

// The low 32 bits of a pointer, as the trace shows an address.
unsigned long low32(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p) & 0xFFFFFFFFu); }

}  // namespace

// Type 0 makes bindColumn take both type and length word from the result column, so the variable
// must suit that column.
int16_t jxBindCol(int16_t hstmt, int16_t column, void* address, int32_t* length) {
  return bindCall(
      "jxBindCol", hstmt, column,
      [&](lib_task* task) {
        libTraceLine(task, "jxBindCol (%i, %i, %lu, %li)", static_cast<int>(hstmt), static_cast<int>(column),
                     low32(address), static_cast<long>(low32(length)));
      },
      BindAsk{0, address, length, nullptr, 0});
}

int16_t jxBindColChar(int16_t hstmt, int16_t column, char* address, int32_t* length, const char* mask) {
  return bindCall(
      "jxBindColChar", hstmt, column,
      [&](lib_task* task) {
        libTraceLine(task, "jxBindColChar (%i, %i, %p, %p, \"%s\")", static_cast<int>(hstmt), static_cast<int>(column),
                     static_cast<void*>(address), static_cast<void*>(length), mask);
      },
      BindAsk{BCV_CHAR, address, length, mask, 0});
}

int16_t jxBindColInt(int16_t hstmt, int16_t column, int16_t* address, int32_t* length) {
  return bindTyped("jxBindColInt", hstmt, column, address, length, BCV_SHORT);
}
int16_t jxBindColLong(int16_t hstmt, int16_t column, int32_t* address, int32_t* length) {
  return bindTyped("jxBindColLong", hstmt, column, address, length, BCV_LONG);
}
int16_t jxBindColFloat(int16_t hstmt, int16_t column, float* address, int32_t* length) {
  return bindTyped("jxBindColFloat", hstmt, column, address, length, BCV_FLOAT);
}
int16_t jxBindColDouble(int16_t hstmt, int16_t column, double* address, int32_t* length) {
  return bindTyped("jxBindColDouble", hstmt, column, address, length, BCV_DOUBLE);
}

// Does not go through bindCall, because the length word has to be worked out between validation
// and bind.
int16_t jxBindColDecimal(int16_t hstmt, int16_t column, unsigned char* address, int32_t* length, int16_t precision,
                         int16_t scale) {
  return libStatusCall(
      LIB_NO_TASK, "jxBindColDecimal",
      [&](lib_task* task) {
        libTraceLine(task, "jxBindColDecimal (%i, %i, %p, %p, %i, %i)", static_cast<int>(hstmt),
                     static_cast<int>(column), static_cast<void*>(address), static_cast<void*>(length),
                     static_cast<int>(precision), static_cast<int>(scale));
      },
      [&](lib_task* task, lib_thread* thread) {
        lib_handle* r = nullptr;
        if (libValidateColumn(task, thread, hstmt, static_cast<uint16_t>(column), &r)) return;
        int32_t word = 0;
        // When precision and scale give no word, nothing is bound, but the statement is still
        // released.
        if (jxconv::decimalWord(precision, scale, &word))
          bindColumn(r, static_cast<uint16_t>(column), BindAsk{BCV_DECIMAL, address, length, nullptr, word});
        libReleaseStatement(task, r);
      });
}
