// What the two halves of the mask parser share: refusals that carry the text, and the
// date pass the entry point hands date sections to.
#pragma once

#include "dbsql/bcvmask.h"

#include <stdint.h>

#include <string>

namespace bcvparse {

// The text as a message shows it: whole up to a thousand characters (a message
// parameter cannot hold an unbounded one), else its beginning and "...".
std::string shown(const char* text, int32_t n);

// Adds message `id` with the whole text as its parameter and answers `id`.
short refuse(short id, const char* text, int32_t n);

// Reads a date/time text through the date section of `mask` into the 26-character
// date/time text, with the length word that says which parts it has (date only, time
// only or both) for the conversions that take it further. Answers 0 or a message id
// (already reported).
short parseDate(const char* text, int32_t n, const mask_info* mask, char* out26, int32_t* word);

}  // namespace bcvparse
