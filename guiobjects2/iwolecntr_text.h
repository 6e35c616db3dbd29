// Text conversions of the OLE container's files: wide strings for OLE calls and back,
// each cut at a limit of characters (a longer text keeps what fits).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// s (null: "") as a terminated wide string of at most limit characters.
std::vector<wchar_t> OleCntrWide(const char* s, size_t limit);
// w (null: "") as a narrow string of at most limit bytes.
std::string OleCntrNarrow(LPCOLESTR w, size_t limit);
