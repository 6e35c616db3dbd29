// What the text source's files share: the expression match that never stands still.
#pragma once

#include <cstddef>

#include "utils/rwcregexp.h"
#include "utils/rwcstring.h"

// How far before a chunk's end a delimiter may start and still be cut by it.
const size_t kTextDelimiterReach = 256;

// The first non-empty match of expr in text at or after from (an empty match would cut
// nothing and stand still); RW_NPOS (and *len 0) when none.
size_t TextMatch(const RWCRegexp& expr, const RWCString& text, size_t from, size_t* len);
