// CmgTree: the changes a query holds back, keyed by the row's position in the query's
// view. Every changed or inserted row has an entry: the row of the fetched result it
// stands for (its base row), the newest record of its chain of changes and its state.
// Positions between two entries map by the offset of the nearest entry before them, so
// an insertion or a deletion moves every later row with one shift of the tree.
//
// The entry data is written field by field: base row (u32), chain (a pointer), state
// (u16): 10 bytes on the 32-bit build, 14 on x86_64.
#pragma once

#include "dbsql/jxsql04_api.h"
#include "dbutil/jxptree.h"

#include <stdint.h>

struct sql_qry;

// One column's value in a change record: a private copy of the bytes; length 0 or
// less is empty or NULL.
struct CmgColumnValue {
  uint16_t column;  // 0-based
  int32_t length;
  uint8_t* bytes;
};

// The kind and state of a change record.
enum CmgChangeFlags : uint16_t {
  CMGCHG_SAVED_ENTRY = 1,          // the deleted-row list holds the entry this delete removed
  CMGCHG_OWN_ENTRY = 2,            // the delete made its own entry
  CMGCHG_APPLIED = 4,              // the database has the change
  CMGCHG_DEFERRED = 8,             // recorded instead of written; written at commit
  CMGCHG_WRITTEN = 16,             // written to the database when it was made
  CMGCHG_PENDING = 32,             // held back under deferred auto update; cmgApplyAll writes it
  CMGCHG_COMMITTED_HEAD = 64,      // newest record of the committed part of a chain
  CMGCHG_REFUSED = 128,            // held back, refused at cmgApplyAll as changed by another
  CMGCHG_JOURNAL = 0x2000,         // a record of the connection's journal, which frees it
  CMGCHG_INSERT_MODIFIED = 0x4000  // an insert in which a column had been given a value
};

enum CmgOperation : uint16_t { CMGOP_INSERT = 1, CMGOP_UPDATE = 2, CMGOP_DELETE = 3 };

// One change of one row. values: for an insert every column, for an update the changed
// ones. keyValues: the values the row had before the change, of the changed columns and
// of the columns that identify the row.
struct CmgChange {
  sql_qry* query;
  uint32_t row;  // view position when the change was made
  CmgColumnValue* values;
  CmgColumnValue* keyValues;
  CmgChange* newer;
  CmgChange* older;
  uint16_t operation;  // CmgOperation
  uint16_t flags;      // CmgChangeFlags
  uint16_t valueCount;
  uint16_t keyValueCount;
};

// The state of a tree entry.
enum CmgRowState : uint16_t {
  CMGROW_INSERTED = 1,   // the row has no row in the fetched result
  CMGROW_BY_DELETE = 2,  // made by a delete (keeps the offset of the rows behind it)
  CMGROW_STORED = 4      // the row is in the database (or in a transaction's keeping)
};

struct CmgEntry {
  uint32_t baseRow;
  CmgChange* chain;  // newest first; null when none
  uint16_t state;    // CmgRowState
};

// Base rows stop here; view positions from 0x80000000 are never mapped.
const uint32_t CMG_MAX_BASE_ROW = 0x7FFFFFFFu;

class JXSQL04_API CmgTree : public JxPTree {
 public:
  enum { ENTRY_SIZE = 4 + sizeof(void*) + 2 };
  CmgTree();
  ~CmgTree() override;

  // The four wrappers with the entry as a record.
  JxStatus add(uint32_t key, const CmgEntry& entry);
  JxStatus getData(uint32_t key, CmgEntry* entry, unsigned int* found);
  JxStatus changeData(uint32_t key, const CmgEntry& entry);
  JxStatus deleteKey(uint32_t key);
  // An entry at position, every later position moved up by one.
  JxStatus addAtPos(uint32_t position, const CmgEntry& entry);
  using JxPTree::addAtPos;

  // The nearest entry at or before key (found 0 when there is none).
  JxStatus entryAtOrBefore(uint32_t key, uint32_t* at, CmgEntry* entry, unsigned int* found);
  // The base row that view position stands for.
  JxStatus baseRowOf(uint32_t position, uint32_t* base);

  // The rows the last cmgApplyAll wrote, unless a failure stopped it.
  uint32_t appliedRows = 0;

  static void pack(const CmgEntry& entry, uint8_t* out);
  static void unpack(const uint8_t* in, CmgEntry* entry);
};

// A change record and its values freed (not unlinked); a journal record is left to the
// journal.
JXSQL04_API void cmgFreeChange(CmgChange* change);
// Every chain of the tree freed, then the tree.
JXSQL04_API void cmgFreeTree(CmgTree* tree);
