// The directory listing of list and combo boxes: the folder read with the wide find
// functions (a folder and pattern may pass MAX_PATH), the entries chosen by the DDL_
// bits, named in the ANSI code page the boxes show.
#include "winlib/dirlisting.h"

#include <algorithm>

namespace {

// Turns a file pattern and a set of DDL_ bits into display names. DirectoryEntries walks the
// matches and asks DirectoryListsEntry about each; files come first, then folders in brackets,
// then drives, with files and folders sorted apart. A null, empty or unmatched pattern gives no
// files or folders, but drives can still be listed.
const DWORD kHiddenOrSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// The attributes a file is listed by, each the same bit as its DDL_ value.
const DWORD kFileKinds = FILE_ATTRIBUTE_READONLY | kHiddenOrSystem | FILE_ATTRIBUTE_ARCHIVE;
// DirectoryListsEntry masks attrs directly against file attributes, which works only while these
// bits agree.
static_assert(DDL_READONLY == FILE_ATTRIBUTE_READONLY && DDL_HIDDEN == FILE_ATTRIBUTE_HIDDEN &&
                  DDL_SYSTEM == FILE_ATTRIBUTE_SYSTEM && DDL_ARCHIVE == FILE_ATTRIBUTE_ARCHIVE,
              "the listing's bits are the attributes'");

std::wstring Wide(const char* text) {
  // The count includes the terminator: "abc" gives 4 and is cut to 3 below. A count of 1 is empty
  // text and 0 a failed conversion.
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 1) return std::wstring();
  std::wstring wide((size_t)n, L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], n);
  wide.resize((size_t)n - 1);
  return wide;
}

std::string Ansi(const std::wstring& text) {
  const int n = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string ansi((size_t)n, '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &ansi[0], n, nullptr, nullptr);
  ansi.resize((size_t)n - 1);
  return ansi;
}

void SortIgnoringCase(std::vector<std::wstring>& names) {
  std::sort(names.begin(), names.end(),
            [](const std::wstring& a, const std::wstring& b) { return ::lstrcmpiW(a.c_str(), b.c_str()) < 0; });
}

}  // namespace

bool DirectoryListsEntry(uint attrs, DWORD entryAttributes) {
  // Each hidden or system bit the entry has must also be in attrs, for folders as well as files.
  if (entryAttributes & kHiddenOrSystem & ~attrs) return false;
  if (entryAttributes & FILE_ATTRIBUTE_DIRECTORY) return (attrs & DDL_DIRECTORY) != 0;
  DWORD kinds = entryAttributes & kFileKinds;
  // A file with none of these attributes counts as archive, so an exclusive listing by DDL_ARCHIVE
  // includes it.
  if (!kinds) kinds = FILE_ATTRIBUTE_ARCHIVE;
  if (attrs & DDL_EXCLUSIVE) return (kinds & attrs) != 0;
  // Archive never keeps a file out here; with attrs 0, an archive file is listed and a read-only
  // one is not.
  return (kinds & ~FILE_ATTRIBUTE_ARCHIVE & ~attrs) == 0;
}

std::vector<std::string> DirectoryEntries(uint attrs, const char* fileSpec) {
  std::vector<std::wstring> files, folders;
  WIN32_FIND_DATAW found;
  HANDLE find = fileSpec && *fileSpec ? ::FindFirstFileW(Wide(fileSpec).c_str(), &found) : INVALID_HANDLE_VALUE;
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // Only "." is dropped by name; ".." can pass and shows as "[..]".
      if (name == L"." || !DirectoryListsEntry(attrs, found.dwFileAttributes)) continue;
      (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? folders : files).push_back(name);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
  }
  SortIgnoringCase(files);
  SortIgnoringCase(folders);
  std::vector<std::string> entries;
  for (const std::wstring& name : files) entries.push_back(Ansi(name));
  for (const std::wstring& name : folders) entries.push_back("[" + Ansi(name) + "]");
  if (attrs & DDL_DRIVES) {
    const DWORD drives = ::GetLogicalDrives();
    // Bit 0 is drive A, so bit 2 gives "[-c-]".
    for (int letter = 0; letter < 26; ++letter)
      if (drives & (1u << letter)) entries.push_back(std::string("[-") + char('a' + letter) + "-]");
  }
  return entries;
}
