// What the text source's files share: the expression match that never stands still.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utils/rwcregexp.h"
#include "utils/rwcstring.h"

// No offset: a delimiter that was not added.
const size_t kTextNowhere = (size_t)-1;

// How far before a chunk's end a delimiter may start and still be cut by it.
const size_t kTextDelimiterReach = 256;

// How many of the last bytes read are read again with the next chunk, to tell that the
// file still holds them there.
const size_t kTextTailKept = 64;

// The first non-empty match of expr in text at or after from (an empty match would cut
// nothing and stand still); RW_NPOS (and *len 0) when none.
size_t TextMatch(const RWCRegexp& expr, const RWCString& text, size_t from, size_t* len);

// A running hash of a file's bytes (64-bit FNV-1a): start from kTextHashStart and feed
// the bytes in order, in pieces of any size.
const uint64_t kTextHashStart = 14695981039346656037ULL;
uint64_t TextFileHash(uint64_t hash, const char* bytes, size_t n);
