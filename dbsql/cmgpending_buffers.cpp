// The current row of a forward-only query without a row log kept aside while other rows'
// values pass through its columns: the cursor cannot read the row again.
#include "cmgpending_internal.h"

#include "dbutil/jxmemory.h"

#include <string.h>

namespace {

// Moves the current row of a query out of its column buffers into one heap block per query, and
// links the blocks through next. cmgRowBuffersKeep takes over the long and original values and
// copies the plain buffers, and cmgRowBuffersPutBack hands everything back and frees the chain. In
// between, cmgRowBuffersRetake can replace a block's contents with newer values from the columns.
// Until the put back, the chain owns the values it took over, so it has to end there.
struct KeptColumn {
  int32_t length;
  uint16_t flags;
  uint32_t valueRecord;
  uint8_t* longValue;      // taken over, not copied
  uint8_t* originalValue;  // taken over, not copied
  uint8_t* bytes;          // a copy of the buffer, inside the block
};

const uint32_t kEditFlags = SQLQ_ROW_CHANGED | SQLQ_INSERT_SLOT;

}  // namespace

struct CmgRowBuffers {
  CmgRowBuffers* next;
  sql_qry* query;
  uint32_t currentRow;
  uint32_t rowsFetched;
  uint32_t editFlags;
  uint16_t count;
  KeptColumn* columns;
};

bool cmgForwardWithoutLog(const sql_qry* q) { return !(q->flags & (SQLQ_LOGGING | SQLQ_SCROLLABLE)); }

JxStatus cmgRowBuffersKeep(sql_qry* q, CmgRowBuffers** kept) {
  if (!q || !q->columns || !q->columnCount || !cmgForwardWithoutLog(q)) return 0;
  // One allocation holds the header, the column entries and then the buffers back to back, so a
  // single ramFree releases them together.
  uint32_t size = static_cast<uint32_t>(sizeof(CmgRowBuffers) + q->columnCount * sizeof(KeptColumn));
  for (uint16_t i = 0; i < q->columnCount; ++i) size += q->columns[i]->bufferSize;
  uint8_t* block = static_cast<uint8_t*>(ramAllocZ(size));
  if (!block) return 1;
  CmgRowBuffers* k = reinterpret_cast<CmgRowBuffers*>(block);
  k->query = q;
  k->currentRow = q->currentRow;
  k->rowsFetched = q->rowsFetched;
  k->editFlags = q->flags & kEditFlags;
  // With the edit flags off, rows passing through the columns do not count as edits of this query;
  // the put back restores them.
  q->flags &= ~kEditFlags;
  k->count = q->columnCount;
  k->columns = reinterpret_cast<KeptColumn*>(block + sizeof(CmgRowBuffers));
  uint8_t* bytes = block + sizeof(CmgRowBuffers) + q->columnCount * sizeof(KeptColumn);
  for (uint16_t i = 0; i < q->columnCount; ++i) {
    sql_qry_fld* f = q->columns[i];
    KeptColumn& c = k->columns[i];
    c.length = f->valueLength;
    c.flags = f->flags;
    c.valueRecord = f->valueRecord;
    c.longValue = f->longValue;
    c.originalValue = f->originalValue;
    // Clearing the pointers completes the handover: two owners would free the same value twice.
    f->longValue = nullptr;
    f->originalValue = nullptr;
    c.bytes = bytes;
    if (f->value) memcpy(bytes, f->value, f->bufferSize);
    bytes += f->bufferSize;
  }
  k->next = *kept;
  *kept = k;
  return 0;
}

void cmgRowBuffersRetake(CmgRowBuffers* kept, sql_qry* q) {
  for (; kept; kept = kept->next) {
    if (kept->query != q || kept->currentRow != q->currentRow) continue;
    for (uint16_t i = 0; i < kept->count && i < q->columnCount; ++i) {
      sql_qry_fld* f = q->columns[i];
      KeptColumn& c = kept->columns[i];
      ramFree(c.longValue);
      ramFree(c.originalValue);
      c.originalValue = nullptr;
      c.longValue = f->longValue;
      f->longValue = nullptr;
      c.length = f->valueLength;
      c.valueRecord = f->valueRecord;
      // The values read now are the row's unedited state, so no changed mark is kept with them.
      c.flags = static_cast<uint16_t>(f->flags & ~SQLC_CHANGED);
      if (f->value) memcpy(c.bytes, f->value, f->bufferSize);
    }
    kept->editFlags &= ~SQLQ_ROW_CHANGED;
  }
}

void cmgRowBuffersPutBack(CmgRowBuffers* kept) {
  while (kept) {
    CmgRowBuffers* next = kept->next;
    sql_qry* q = kept->query;
    for (uint16_t i = 0; i < kept->count && i < q->columnCount; ++i) {
      sql_qry_fld* f = q->columns[i];
      const KeptColumn& c = kept->columns[i];
      // Values left behind by the rows that passed through are freed before the kept pointers
      // overwrite them.
      ramFree(f->longValue);
      ramFree(f->originalValue);
      f->longValue = c.longValue;
      f->originalValue = c.originalValue;
      f->valueLength = c.length;
      f->valueRecord = c.valueRecord;
      // Only the changed mark comes from the kept flags; the column's other flags stay as they are
      // now.
      f->flags = (f->flags & ~SQLC_CHANGED) | (c.flags & SQLC_CHANGED);
      if (f->value) memcpy(f->value, c.bytes, f->bufferSize);
    }
    q->currentRow = kept->currentRow;
    q->rowsFetched = kept->rowsFetched;
    q->flags = (q->flags & ~kEditFlags) | kept->editFlags;
    ramFree(kept);
    kept = next;
  }
}
