// Connect strings as the connecting function reads them: attribute lists of
// "keyword=value" separated by ";", a value in braces running to its closing brace.
// Keywords compare whole and ignoring case, at the start of an attribute only, so that
// "ID" is not found inside "UID" nor "DLG=1" inside a password.
#pragma once

#include <stdint.h>

// Keywords of the defaults longer than this are cut to it.
const uint32_t LIB_KEYWORD_MAX = 30;

// The given string followed by every attribute of defaults whose keyword the given
// string lacks, each written "keyword=value" after a ";" (none when the text before it
// is empty or already ends with one). An attribute of defaults without "=" ends the
// merge. Allocated (ramFree); null when memory is short.
char* libMergeConnect(const char* given, const char* defaults);
// The prompt flags of cmgLogon that the string's "DLG" attribute asks for: 8 for "1",
// 2 for "2", else 0.
uint16_t libPromptFlags(const char* connect);
