// The rows a connection's statements stand on, kept across its rollback.
//
// The engine's rollback leaves every query before its first row and takes back the
// rows the transaction added and deleted, so that the row a statement stood on may hold
// another number afterwards (a row deleted before it is back, one added before it is
// gone). Each statement's row is noted before the rollback by the values that identify
// it: the key columns its writes chose, else every column whose value is short enough to
// compare; a column's value before the live edit counts, not the edit. Afterwards the
// row is looked for among the rows the statement has read, from its old number outward,
// and the statement stands on it with its values as the database holds them. A row not
// found (gone with the rollback, its key changed in the transaction, nothing to compare)
// or not readable again (a forward-only cursor) leaves the statement without a current
// row: its puts are refused with 4152 until it moves, and its next fetch starts again
// from the first row. A pending new row goes with the rollback.
#pragma once

#include "libstatement.h"

class LibRowNotes {
 public:
  LibRowNotes() = default;
  LibRowNotes(const LibRowNotes&) = delete;
  LibRowNotes& operator=(const LibRowNotes&) = delete;
  ~LibRowNotes();

  // Before the rollback: the row each statement of con stands on, with what identifies
  // it. Under the task lock it takes itself.
  void take(lib_task* task, cmg_capabilities* con);
  // After the rollback: each statement of con stands on its row again, or has none.
  void standAgain(lib_task* task, cmg_capabilities* con);

  // A statement's noted row (librollback.cpp).
  struct Note;

 private:
  Note* notes_ = nullptr;
  uint32_t count_ = 0;
};
