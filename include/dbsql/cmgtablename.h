// Table references of a connection: "qualifier.owner.table alias" (or "table@qualifier",
// or a qualifier made of a path with the driver's own separator) split into its parts,
// and the parts written back as a reference in the driver's syntax.
#pragma once

#include "dbsql/sqlengine.h"

// Which parts of a reference are (to be) enclosed in the connection's identifier quote
// character.
enum CmgNameQuoting : uint16_t {
  CMG_QUOTED_TABLE = 1,
  CMG_QUOTED_OWNER = 2,
  CMG_QUOTED_QUALIFIER = 4
};

extern "C" {

// Reads one reference at *text: it ends at the end of the text or at a ",", behind
// which *text is then moved (else behind the last token read). Every output is emptied
// first and each comes with its buffer's size; quoted parts lose their quotes (doubled
// quotes inside become single) and set their CmgNameQuoting bit. alias may be null (no
// alias wanted); a reserved word of the connection is never taken as the alias.
// Refused, with nothing copied and *text where it was: a reference without a table
// name (empty, or separators only), an unclosed quote, more parts than qualifier, owner
// and table, text that is no part of a reference (2117); a part longer than the
// driver's maximum for it (4526 for the table and the alias, 2118 for the others); a
// part that does not fit its buffer (2109 naming it). JxStatus.
JXSQL04_API JxStatus cmgTableNameParse(cmg_capabilities* con, const char** text, char* qualifier,
                                       uint32_t qualifierSize, char* owner, uint32_t ownerSize, char* table,
                                       uint32_t tableSize, uint16_t* quoting, char* alias, uint32_t aliasSize);

// Writes the reference of the parts into out (size bytes): "qualifier." (not for driver
// kinds 6 and 8), "owner." (not on a connection without owners, nor "PUBLIC" on kind
// 14; an empty owner writes nothing), the table, and on kind 8 "@qualifier". Parts whose
// CmgNameQuoting bit is set are enclosed in the identifier quote character, quotes
// inside doubled. 2109 when the reference does not fit (out is then empty). JxStatus.
JXSQL04_API JxStatus cmgTableNameConstruct(cmg_capabilities* con, const char* qualifier, const char* owner,
                                           const char* table, uint16_t quoting, char* out, uint32_t size);

}  // extern "C"
