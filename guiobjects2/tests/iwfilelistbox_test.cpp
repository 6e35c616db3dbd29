// "FileListBox" on forms on the X display over a temporary folder tree: the default
// listing, the Show properties and Filter, the selected entry's kind and full path,
// drive rows, long folders, the over-long listing's error, blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "controlkit.h"
#include "filetree.h"
#include "guiobjects2/iwfilelistbox.h"

namespace {

using namespace controlkit;
using filetree::Quoted;
using filetree::TheTree;

// Drives a file list box mostly as a BASIC program would: statements set its properties, Value
// reads an expression back as text, and Rows reads what the list control itself holds. Shown puts
// one box on a visible form over the temporary tree, whose root is the current folder, so a list
// with no Path set has known contents. Within a test the statements build on each other, since the
// form keeps its properties until imUnload. The block and classification checks call the C++ class
// directly.
std::string Value(const std::string& expr, const char* type = "Long") { return RunBasicValue(expr, type); }

// The rows of the list in byte order (the listing comes in the file system's), each
// followed by "|".
std::string Rows(IWFileListBox* l) {
  std::vector<std::string> names;
  for (int i = 0, n = l->GetCount(); i < n; ++i) names.push_back(l->TListBox::GetString(i));
  std::sort(names.begin(), names.end());
  std::string rows;
  for (const std::string& name : names) rows += name + "|";
  return rows;
}

// A shown form with a file list box L.
IWFileListBox* Shown(const std::string& form, IWForm** f, std::initializer_list<const char*> events = {}) {
  EXPECT_TRUE(TheTree().ok());
  *f = FormWith(form, "FileListBox", "L", events);
  // Without a form the result is null, so each caller asserts it before going on; a fatal
  // assertion cannot stand in a function that returns a value.
  if (!*f) return nullptr;
  (*f)->imShow();
  IWFileListBox* l = Embedded<IWFileListBox>(*f, "L");
  return l;
}

// Bit 0 of the mask is drive a, so a mask of 0xC gives "[-c-]|[-d-]|". '-' sorts before '.' and
// the letters, so these rows can stand in front of the file rows that Rows has sorted.
std::string Drives() {
  std::string rows;
  DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i)
    if (mask & (1u << i)) rows += std::string("[-") + char('a' + i) + "-]|";
  return rows;
}

TEST(FileListBox, IsPublishedUnderListBoxWithItsMembers) {
  Published();
  InterObjRep* proto = ObjectStore::find("FileListBox");
  ASSERT_NE(nullptr, proto);
  EXPECT_STREQ("Orvanel.FileListBox", proto->progId());
  EXPECT_EQ(ObjectStore::find("ListBox"), proto->parent());
  for (const char* f : {"Path", "Filter", "ShowDrives", "ShowDirs", "ShowFiles", "SelType", "SelPath", "Refresh",
                        "SelectDrive", "FindString", "ListCount", "MultiSelect"})
    EXPECT_NE(nullptr, proto->findField(f)) << f;
  EXPECT_NE(nullptr, EnumRep::find("FileSelectedType"));
}

// The exclusive listing of archive and read-only files: every file a program made, the
// read-only one and the one with no attribute included; not the hidden or the system
// file, no folders, no drives.
TEST(FileListBox, ANewListShowsTheCurrentFoldersFilesOnly) {
  IWForm* f = nullptr;
  IWFileListBox* l = Shown("FlbNew", &f);
  ASSERT_NE(nullptr, l);
  EXPECT_EQ((uint32_t)IWFileListBox::kDefaultAttributes, l->Attributes());
  // '[' (0x5B) sorts before the lower-case letters, hence "[notes].txt" first.
  EXPECT_EQ("[notes].txt|a.bas|b.txt|plain.txt|", Rows(l));
  EXPECT_EQ(TheTree().Root(), Value("FlbNew.L.Path", "String"));
  EXPECT_EQ("*", Value("FlbNew.L.Filter", "String"));
  EXPECT_EQ("0", Value("FlbNew.L.SelType"));
  EXPECT_EQ("", Value("FlbNew.L.SelPath", "String"));
  f->imUnload();
}

TEST(FileListBox, ShowPropertiesAndFilterGiveTheRows) {
  IWForm* f = nullptr;
  IWFileListBox* l = Shown("FlbShow", &f);
  ASSERT_NE(nullptr, l);
  // The cases run in order on one list, each keeping what the earlier ones set. ShowDirs = False
  // gives no rows only because ShowFiles is still False, and Path = "" brings back just a.bas and
  // b.txt because the filter is still "?.*".
  struct Case {
    const char* basic;
    std::string rows;
  } cases[] = {
      {"ShowDirs = True", "[..]|[notes].txt|[sub1]|[sub2]|a.bas|b.txt|plain.txt|"},
      {"Filter = \"*.txt\"", "[notes].txt|b.txt|plain.txt|"},  // folders match the filter too
      {"ShowFiles = False", ""},
      {"Filter = \"sub*\"", "[sub1]|[sub2]|"},
      {"Filter = \"\"", "[..]|[sub1]|[sub2]|"},
      {"ShowDirs = False", ""},
      {"ShowDrives = True", Drives()},
      {"ShowFiles = True", Drives() + "[notes].txt|a.bas|b.txt|plain.txt|"},
      {"ShowDrives = False", "[notes].txt|a.bas|b.txt|plain.txt|"},
      {"Filter = \"?.*\"", "a.bas|b.txt|"},
      {"Path = \"nosuch\"", ""},
      {"Path = \"\"", "a.bas|b.txt|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.basic);
    RunBasic(std::string("FlbShow.L.") + c.basic);
    EXPECT_EQ(c.rows, Rows(l));
  }
  f->imUnload();
}

TEST(FileListBox, ShowFilesSetsAndClearsBothFileBits) {
  IWForm* f = nullptr;
  IWFileListBox* l = Shown("FlbBits", &f);
  ASSERT_NE(nullptr, l);
  RunBasic("FlbBits.L.ShowFiles = False");
  EXPECT_EQ(0u, l->Attributes() & IWFileListBox::kFiles);
  EXPECT_EQ("0", Value("FlbBits.L.ShowFiles"));
  RunBasic("FlbBits.L.ShowFiles = True");
  EXPECT_EQ((uint32_t)IWFileListBox::kFiles, l->Attributes() & IWFileListBox::kFiles);
  // Either bit alone reads True.
  for (uint32_t bit : {IWFileListBox::kReadOnly, IWFileListBox::kArchive}) {
    Owned<IWFileListBox> alone(new IWFileListBox(nullptr));
    Bytes block = SaveBlock(*alone);
    uint32_t attrs = IWFileListBox::kExclusive | bit;
    // The block ends with the four attribute bytes, low byte first. Overwriting them sets one file
    // bit without the other, which the ShowFiles setter does not do.
    memcpy(&block[block.size() - 4], &attrs, 4);
    LoadBlock(*alone, block);
    // -1 is BASIC's True; a getter that wanted both bits at once would give 0 here.
    EXPECT_EQ(-1, alone->pdGetShowFiles()) << bit;
  }
  f->imUnload();
}

TEST(FileListBox, SelTypeAndSelPathOfEachKindOfRow) {
  IWForm* f = nullptr;
  IWFileListBox* l = Shown("FlbSel", &f, {"Click"});
  ASSERT_NE(nullptr, l);
  RunBasic("FlbSel.L.ShowDirs = True\nFlbSel.L.ShowDrives = True");
  const std::string root = TheTree().Root();
  // SelType is 1 for a drive, 2 for a folder, 3 for a file. "[notes].txt" starts like a folder row
  // but is a file. The path of "[..]" is joined, not resolved, and a drive's path is "c:" without
  // a backslash.
  struct Case {
    const char* row;
    const char* type;
    std::string path;
  } cases[] = {
      {"[..]", "2", root + "\\.."},
      {"[sub1]", "2", root + "\\sub1"},
      {"[notes].txt", "3", root + "\\[notes].txt"},
      {"a.bas", "3", root + "\\a.bas"},
      {"[-c-]", "1", "c:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // The row is looked up by its text, because its index depends on the file system's order.
    RunBasic("FlbSel.L.ListIndex = FlbSel.L.ItemIndex(" + Quoted(c.row) + ")");
    EXPECT_EQ(c.type, Value("FlbSel.L.SelType"));
    EXPECT_EQ(c.path, Value("FlbSel.L.SelPath", "String"));
  }
  // A handler moves by setting Path from SelPath.
  RunBasic("FlbSel.L.ListIndex = FlbSel.L.ItemIndex(\"[sub2]\")\nFlbSel.L.Path = FlbSel.L.SelPath");
  EXPECT_EQ(TheTree().Sub2(), Value("FlbSel.L.Path", "String"));
  EXPECT_EQ("f10.txt", Value("FlbSel.L.List(FlbSel.L.ItemIndex(\"f10.txt\"))", "String"));
  // The kinds by the listing's forms alone.
  EXPECT_EQ(IWFileListBox::kSelFile, IWFileListBox::Classify(root, "[nosuch]"));
  // Brackets alone do not make a folder: "[nosuch]" names none under root, and "[-c" lacks the
  // "-]" that closes a drive row. Both count as files, and FullPathOf joins such a row to the
  // folder unchanged.
  EXPECT_EQ(IWFileListBox::kSelFile, IWFileListBox::Classify(root, "[-c"));
  EXPECT_EQ(IWFileListBox::kSelNothing, IWFileListBox::Classify(root, ""));
  EXPECT_EQ(root + "\\[-c", IWFileListBox::FullPathOf(root, "[-c"));
  f->imUnload();
}

TEST(FileListBox, SelectDriveSelectsWithoutClick) {
  IWForm* f = nullptr;
  IWFileListBox* l = Shown("FlbDrive", &f, {"Click"});
  ASSERT_NE(nullptr, l);
  RunBasic("FlbDrive.L.ShowDrives = True");
  // Drops what showing and filling the list may have logged, so that the check at the end sees
  // only events from SelectDrive.
  ClearLog(f);
  // An empty argument or a drive that is not listed leaves the selection at -1, which needs a
  // machine without a drive q.
  RunBasic("FlbDrive.L.SelectDrive \"\"\nFlbDrive.L.SelectDrive \"q\"");
  EXPECT_EQ("-1", Value("FlbDrive.L.ListIndex"));
  RunBasic("FlbDrive.L.SelectDrive \"C\"");
  EXPECT_EQ("[-c-]", Value("FlbDrive.L.Text", "String"));
  // Only the first letter counts, so "dog" means drive d. Where there is none (bit 3 of the mask),
  // the earlier choice of c stays.
  RunBasic("FlbDrive.L.SelectDrive \"dog\"");
  if (GetLogicalDrives() & (1u << 3))
    EXPECT_EQ("[-d-]", Value("FlbDrive.L.Text", "String"));
  else
    EXPECT_EQ("[-c-]", Value("FlbDrive.L.Text", "String"));
  EXPECT_EQ("", Events(f));
  f->imUnload();
}

TEST(FileListBox, PathsOfRootsLongFoldersAndBadInput) {
  IWForm* f = nullptr;
  IWFileListBox* l = Shown("FlbPath", &f);
  ASSERT_NE(nullptr, l);
  // A root with its backslash: one backslash before the pattern.
  RunBasic("FlbPath.L.Path = \"c:\\\"");
  EXPECT_EQ("c:", l->ListingDirectory());
  RunBasic("FlbPath.L.ShowDirs = True\nFlbPath.L.ShowFiles = False");
  EXPECT_NE(std::string::npos, Rows(l).find("[windows]|")) << Rows(l);
  // A folder whose full name has 250 characters: full paths past 260.
  std::string deep = TheTree().Sub1() + "\\";
  while (deep.size() < 250) deep += std::string(std::min<size_t>(60, 250 - deep.size()), 'd') + "\\";
  // The last name is cut to what is left: at 240 characters a pass adds 10 and a backslash, and
  // dropping that backslash leaves 250.
  deep.pop_back();
  ASSERT_EQ(250u, deep.size());
  ASSERT_TRUE(filetree::MakeFolders(deep));
  // The file name has 27 characters, so the full path comes to 250 + 1 + 27 = 278, past the 260 of
  // MAX_PATH.
  ASSERT_TRUE(filetree::MakeLongFile(deep + "\\a-file-with-a-long-name.txt"));
  RunBasic("FlbPath.L.ShowFiles = True\nFlbPath.L.ShowDirs = False\nFlbPath.L.Path = " + Quoted(deep));
  EXPECT_EQ("a-file-with-a-long-name.txt|", Rows(l));
  RunBasic("FlbPath.L.ListIndex = 0");
  std::string full = Value("FlbPath.L.SelPath", "String");
  EXPECT_EQ(deep + "\\a-file-with-a-long-name.txt", full);
  EXPECT_GT(full.size(), 260u);
  // A path of 5,000 characters cannot be made absolute: the current folder is listed.
  RunBasic("FlbPath.L.Path = String$(5000, \"p\")");
  EXPECT_EQ(TheTree().Root(), Value("FlbPath.L.Path", "String"));
  EXPECT_EQ("[notes].txt|a.bas|b.txt|plain.txt|", Rows(l));
  // A folder and filter too long for the listing: the empty list and an error.
  BasicOutcome out = BasicRunner::CompileAndRun("Sub S()\n  FlbPath.L.Filter = String$(5000, \"*\")\nEnd Sub\n", "S");
  EXPECT_FALSE(out.ok);
  EXPECT_NE(std::string::npos, out.error.find("Path")) << out.error;
  EXPECT_NE(std::string::npos, out.error.find("Filter")) << out.error;
  EXPECT_EQ("", Rows(l));
  // With the short root, 300 stars still fit and match like one. With the folder of 250 characters
  // the pattern comes to 250 + 1 + 300 = 551 and is refused, so the limit is on folder and filter
  // joined.
  RunBasic("FlbPath.L.Filter = String$(300, \"*\")");
  EXPECT_EQ("[notes].txt|a.bas|b.txt|plain.txt|", Rows(l));
  out = BasicRunner::CompileAndRun("Sub S()\n  FlbPath.L.Path = " + Quoted(deep) + "\nEnd Sub\n", "S");
  EXPECT_FALSE(out.ok);
  EXPECT_NE(std::string::npos, out.error.find("Filter")) << out.error;
  EXPECT_EQ("", Rows(l));
  // The refused Path stays set, so Refresh meets the error again instead of listing the former
  // folder.
  out = BasicRunner::CompileAndRun("Sub S()\n  FlbPath.L.Refresh\nEnd Sub\n", "S");
  EXPECT_FALSE(out.ok);
  f->imUnload();
  // At set-up the list stays empty without an error.
  IWForm* g = FormWith("FlbSetup", "FileListBox", "L", {});
  ASSERT_NE(nullptr, g);
  RunBasic("FlbSetup.L.Path = " + Quoted(deep) + "\nFlbSetup.L.Filter = String$(300, \"*\")");
  g->imShow();
  IWFileListBox* m = Embedded<IWFileListBox>(g, "L");
  // The window must exist all the same: a listing that does not fit may not keep the form from
  // showing.
  ASSERT_NE(nullptr, m->HWindow);
  EXPECT_EQ("", Rows(m));
  g->imUnload();
}

TEST(FileListBox, BlocksCarryTheListBoxBlockAndTheAttributes) {
  Published();
  Owned<IWListBox> plain(new IWListBox(nullptr));
  Owned<IWFileListBox> l(new IWFileListBox(nullptr));
  l->pdSetShowDirs(-1);
  l->pdSetShowFiles(0);
  l->pdSetPath("c:\\");
  l->pdSetFilter("*.txt");
  Bytes block = SaveBlock(*l);
  // The block nests: this class's revision byte, the whole list box block, then the attributes as
  // four bytes, low byte first, so 0x8010 is written 10 80 00 00.
  Bytes expected = {1};
  Bytes list = SaveBlock(*plain);
  expected.insert(expected.end(), list.begin(), list.end());
  for (uint8_t b : {0x10, 0x80, 0x00, 0x00}) expected.push_back(b);  // exclusive, folders
  EXPECT_EQ(expected, block);
  for (size_t at : {0, 1, 2, 3}) EXPECT_EQ(1, block[at]) << at;  // file list, list, control, window
  Owned<IWFileListBox> copy(new IWFileListBox(nullptr));
  LoadBlock(*copy, block);
  EXPECT_EQ(l->Attributes(), copy->Attributes());
  // Path and filter are not in the block, so the copy reports the current folder and "*", not the
  // "c:\" and "*.txt" of the saved list.
  EXPECT_EQ(TheTree().Root(), ValString(copy->pdGetPath()).str());
  EXPECT_EQ("*", ValString(copy->pdGetFilter()).str());
  EXPECT_EQ(block, SaveBlock(*copy));
  // Clone copies the attributes, the path and the filter.
  Owned<IWFileListBox> twin(new IWFileListBox(nullptr));
  twin->clone(*l);
  EXPECT_EQ(l->Attributes(), twin->Attributes());
  EXPECT_EQ("c:\\", ValString(twin->pdGetPath()).str());
  EXPECT_EQ("*.txt", ValString(twin->pdGetFilter()).str());
  for (size_t at : {0, 1, 2}) {
    Bytes newer = block;
    // Revision 2 in any of these three layers must fail the load, and the message names
    // FileListBox even when a base class's byte is the wrong one.
    newer[at] = 2;
    Owned<IWFileListBox> g(new IWFileListBox(nullptr));
    try {
      LoadBlock(*g, newer);
      ADD_FAILURE() << "loaded a newer revision at " << at;
    } catch (const ObjectLoadFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("'FileListBox'")) << e.what();
    }
    EXPECT_EQ((uint32_t)IWFileListBox::kDefaultAttributes, g->Attributes());
  }
  Bytes cut(block.begin(), block.end() - 2);
  Owned<IWFileListBox> g(new IWFileListBox(nullptr));
  EXPECT_THROW(LoadBlock(*g, cut), ObjectLoadFailed);
}

}  // namespace
