// CfbCheckFile: a compound file's structure checked before the platform's storage code
// opens it. That code trusts the file: a directory whose sibling pointers run in a circle
// or a sector chain that comes back to itself sends it into an endless loop, and a chain
// past the end of a cut file can do the same. The check follows only what the structure
// needs (the header, the sector tables, the directory tree and each stream's chain), never
// a stream's contents, and reads nothing twice.
#pragma once

#include <cstdint>
#include <string>

#include "olecls/ovole_api.h"

enum class CfbDamage : int {
  kNone = 0,
  kUnreadable,   // the file could not be opened or read
  kTooShort,     // shorter than a header with its first sectors
  kSignature,    // not a compound file at all
  kHeader,       // byte order, version, sector sizes or counts out of their ranges
  kSectorTable,  // the sector allocation table: sectors past the end, listed twice, a loop
  kChain,        // a chain of sectors leaves the file, comes back to itself or breaks off
  kDirectory,    // directory entries: wrong kinds, tree pointers past the table or in a loop
  kStreamSize,   // a stream longer than the sectors it owns
  kTrailing,     // bytes past what the tables describe (something appended to the file)
};

struct CfbReport {
  CfbDamage damage = CfbDamage::kNone;
  uint64_t offset = 0;  // where in the file the damage was seen
  std::string what;     // a sentence for the user: what is wrong and where
  bool ok() const { return damage == CfbDamage::kNone; }
};

// Checks the compound file at path; a report with damage kNone when it may be opened.
OVOLE_API CfbReport CfbCheckFile(const char* path);
