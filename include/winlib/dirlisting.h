// The directory listing that list and combo boxes show (TListBox::DirectoryList, which
// a combo box runs through its own row operations), made here rather than by the
// system's LB_DIR / CB_DIR: under Wine those list a file under DDL_EXCLUSIVE only when
// its attributes equal the asked ones exactly, which drops every ordinary file from a
// listing of "archive or read-only files".
//
// The DDL_ bits mean:
// - DDL_DIRECTORY: the folders that match the pattern, as "[name]" ("." never; ".." when
//   the system finds it).
// - DDL_DRIVES: every drive, as "[-x-]" (x the drive letter, lower case), also when the
//   folder cannot be read.
// - Files, without DDL_EXCLUSIVE: read/write files, and those whose read-only, hidden and
//   system attributes are all asked (DDL_READONLY, DDL_HIDDEN, DDL_SYSTEM).
// - Files, with DDL_EXCLUSIVE: those carrying one of the asked attributes among
//   read-only, hidden, system and archive. A file with none of the four counts as an
//   archive file (the archive bit marks a file not yet backed up; what made the file
//   decides it, not what the file is).
// - A hidden or system entry, file or folder, is listed only when its hidden and system
//   attributes are asked.
#pragma once

#include <string>
#include <vector>

#include "defs.h"

// Whether an entry with the system's attributes (FILE_ATTRIBUTE_*) is listed by a
// listing that asks for attrs (DDL_*); folders by their own rule, files by theirs.
OVGUI1_API bool DirectoryListsEntry(uint attrs, DWORD entryAttributes);

// The entries listed for fileSpec (a folder, a backslash and a pattern, in the ANSI code
// page) in the order an unsorted list shows them: the files, then the folders, each in
// name order ignoring case, then the drives (a sorted list puts them in its own order). A
// folder that cannot be read lists no file or folder. The pattern is one pattern, as the
// find functions take it: "*.txt;*.bas" names no file.
OVGUI1_API std::vector<std::string> DirectoryEntries(uint attrs, const char* fileSpec);
