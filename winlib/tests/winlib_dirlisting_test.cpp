// The directory listing of list and combo boxes: which entries the DDL_ bits take, the
// order a list shows them in, a folder that cannot be read, a pattern past MAX_PATH, and
// the list and combo box filled from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "winlib/combobox.h"
#include "winlib/dirlisting.h"
#include "winlib/listbox.h"

namespace {

const DWORD A = FILE_ATTRIBUTE_ARCHIVE, R = FILE_ATTRIBUTE_READONLY, H = FILE_ATTRIBUTE_HIDDEN,
            S = FILE_ATTRIBUTE_SYSTEM, D = FILE_ATTRIBUTE_DIRECTORY, N = FILE_ATTRIBUTE_NORMAL;
const uint X = DDL_EXCLUSIVE, kFiles = DDL_ARCHIVE | DDL_READONLY;

TEST(DirectoryListing, TheBitsChooseTheEntries) {
  struct Case {
    uint asked;
    DWORD entry;
    bool listed;
  } cases[] = {
      // The file list's own listing: every ordinary file, read-only ones too.
      {X | kFiles, A, true},
      {X | kFiles, A | R, true},
      {X | kFiles, R, true},
      {X | kFiles, N, true},  // no attribute: as an archive file
      {X | kFiles, 0, true},
      {X | kFiles, A | H, false},
      {X | kFiles, A | S, false},
      {X | kFiles | DDL_HIDDEN, A | H, true},
      {X | kFiles | DDL_HIDDEN, A | H | S, false},
      {X | kFiles, D, false},
      // Exclusive: only files carrying an asked attribute.
      {X | DDL_READONLY, A, false},
      {X | DDL_READONLY, A | R, true},
      {X | DDL_ARCHIVE, A | R, true},
      {X | DDL_HIDDEN, A | H, true},
      {X | DDL_HIDDEN, A, false},
      {X, A, false},
      {X | DDL_DIRECTORY, A, false},
      {X | DDL_DRIVES, A, false},
      // Not exclusive: read/write files, and read-only ones when asked.
      {0, A, true},
      {0, N, true},
      {0, A | R, false},
      {DDL_READONLY, A | R, true},
      {0, A | H, false},
      {DDL_HIDDEN, A | H, true},
      // Folders with DDL_DIRECTORY, hidden ones when asked.
      {X | DDL_DIRECTORY, D, true},
      {DDL_DIRECTORY, D | R, true},
      {X | kFiles, D | A, false},
      {X | DDL_DIRECTORY, D | H, false},
      {X | DDL_DIRECTORY | DDL_HIDDEN, D | H, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.listed, DirectoryListsEntry(c.asked, c.entry)) << std::hex << "asked " << c.asked << ", entry "
                                                                 << c.entry;
}

bool MakeFile(const std::string& path, DWORD attributes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return SetFileAttributesA(path.c_str(), attributes) != 0;
}

std::string Joined(const std::vector<std::string>& entries) {
  std::string all;
  for (const std::string& e : entries) all += e + "|";
  return all;
}

std::string Drives() {
  std::string rows;
  const DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i)
    if (mask & (1u << i)) rows += std::string("[-") + char('a' + i) + "-]|";
  return rows;
}

// Files first, then folders, each by name whatever the case, then the drives.
TEST(DirectoryListing, FilesThenFoldersThenDrivesInNameOrder) {
  testkit::TestDataDir dir("ovgui1_dirlisting");
  const std::string root = dir.Path();
  for (const char* folder : {"\\Zeta", "\\alpha", "\\.hidden-by-name", "\\empty"})
    ASSERT_TRUE(CreateDirectoryA((root + folder).c_str(), nullptr)) << folder;
  ASSERT_TRUE(SetFileAttributesA((root + "\\.hidden-by-name").c_str(), FILE_ATTRIBUTE_HIDDEN));
  for (const char* file : {"\\b.txt", "\\A.txt", "\\c.dat"}) ASSERT_TRUE(MakeFile(root + file, A)) << file;
  ASSERT_TRUE(MakeFile(root + "\\secret.txt", A | H));
  ASSERT_TRUE(MakeFile(root + "\\kept.txt", A | R));

  const uint files = X | kFiles;
  struct Case {
    uint asked;
    std::string spec;
    std::string entries;
  } cases[] = {
      {files, root + "\\*", "A.txt|b.txt|c.dat|kept.txt|"},
      {files | DDL_DIRECTORY, root + "\\*", "A.txt|b.txt|c.dat|kept.txt|[..]|[alpha]|[empty]|[Zeta]|"},
      {files | DDL_DIRECTORY, root + "\\*.txt", "A.txt|b.txt|kept.txt|"},
      {files | DDL_DIRECTORY | DDL_DRIVES, root + "\\a*", "A.txt|[alpha]|" + Drives()},
      {X | DDL_DRIVES, root + "\\*", Drives()},
      {X | DDL_DIRECTORY, root + "\\empty\\*", "[..]|"},
      {files, root + "\\empty\\*", ""},
      // A folder that does not exist: no files or folders, the drives still.
      {files | DDL_DIRECTORY | DDL_DRIVES, root + "\\missing\\*", Drives()},
      {files, "", ""},
      // A pattern past MAX_PATH.
      {files, root + "\\" + std::string(300, '*'), "A.txt|b.txt|c.dat|kept.txt|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec.size() > root.size() ? c.spec.substr(root.size()) : c.spec);
    EXPECT_EQ(c.entries, Joined(DirectoryEntries(c.asked, c.spec.c_str())));
  }
  SetFileAttributesA((root + "\\kept.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

std::string Rows(const TListBox& list) {
  std::string rows;
  for (int i = 0; i < list.GetCount(); ++i) rows += list.GetString(i) + "|";
  return rows;
}

// A list box and a combo box add the entries as AddString adds a row: an unsorted one
// after its rows, in the listing's order; a sorted one (list or combo) in its own order,
// the order the same rows take when added one by one, so that one box never holds two
// orders. The index of the last one added, or LB_ERR when none was added.
TEST(DirectoryListing, ListsAndCombosAddTheEntriesAsTheyAddARow) {
  testkit::TestDataDir dir("ovgui1_dirlisting_lists");
  const std::string root = dir.Path();
  ASSERT_TRUE(CreateDirectoryA((root + "\\sub").c_str(), nullptr));
  for (const char* file : {"\\b.txt", "\\a.txt"}) ASSERT_TRUE(MakeFile(root + file, A)) << file;
  TWindow parent(nullptr, "listing parent");
  auto* list = new TListBox(&parent, 1, 0, 0, 100, 100);
  list->Attr.Style &= ~uint32_t(LBS_SORT);
  auto* sorted = new TListBox(&parent, 2, 100, 0, 100, 100);
  auto* combo = new TComboBox(&parent, 3, 200, 0, 100, 100, CBS_DROPDOWNLIST | CBS_SORT);
  auto* byHand = new TListBox(&parent, 4, 300, 0, 100, 100);  // sorted, given the rows one by one
  ASSERT_TRUE(parent.Create());
  for (const char* row : {"[sub]", "zz", "b.txt", "[..]", "a.txt"}) byHand->AddString(row);
  const std::string listed = "zz|a.txt|b.txt|[..]|[sub]|";
  const std::string ownOrder = Rows(*byHand);
  ASSERT_NE(listed, ownOrder);  // else the rows could not tell the two orders apart
  const struct {
    TListBox* box;
    std::string rows;
    int last;  // where "[sub]", the last entry listed, lands
  } cases[] = {
      {list, listed, 4},
      {sorted, ownOrder, byHand->FindExactString("[sub]")},
      {combo, ownOrder, byHand->FindExactString("[sub]")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box->GetId());
    c.box->AddString("zz");
    EXPECT_EQ(c.last, c.box->DirectoryList(X | kFiles | DDL_DIRECTORY, (root + "\\*").c_str()));
    EXPECT_EQ(c.rows, Rows(*c.box));
    EXPECT_EQ(LB_ERR, c.box->DirectoryList(X | kFiles, (root + "\\*.none").c_str()));
    EXPECT_EQ(5, c.box->GetCount());
  }
}

}  // namespace
