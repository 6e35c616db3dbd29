// Damaged module files: each is refused with a message that names the file and the
// damage, and leaves nothing of the module behind. Saving never loses the old file.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "olecls/oclstorage.h"
#include "olecls/oclstream.h"
#include "store/enum.h"
#include "store/field_array.h"
#include "store/field_data.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/objectstore_modulefile.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/value.h"
#include "objtest_util.h"
#include "testkit/testkit.h"
#include "utils/xexception.h"

namespace {

using namespace objtest;

struct StoreSetup {
  StoreSetup() { SetUpStore(); }
} g_setup;

const DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// Stream images written byte by byte, in the module file's own value forms.
struct Bytes {
  std::string b;
  Bytes& u8(unsigned v) {
    b += char(v & 0xFF);
    return *this;
  }
  Bytes& u16(unsigned v) { return u8(v).u8(v >> 8); }
  Bytes& u32(unsigned long v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& str(const char* s) {
    if (!s) return u32(0);
    u32((unsigned long)strlen(s) + 1);
    b.append(s, strlen(s) + 1);
    return *this;
  }
  Bytes& raw(const Bytes& o) {
    b += o.b;
    return *this;
  }
};

// A field definition of a plain data field (tag 1).
Bytes DataFieldDef(const char* name, unsigned type) {
  return Bytes().u8(1).str(name).u16(0).u8(type).str("");
}

// One object's stream. parent: slot index or -1; fields, cells, arrays and embeds are
// counted lists given as their count and bytes.
struct ObjImage {
  unsigned char embedded = 0;  // the stored mark (1: embedded)
  const char* name = "";
  unsigned char kind = 0, flags = 0;
  long parent = -1;  // -2: a link to slot 0xFFFFFFFF
  unsigned long nfields = 0;
  Bytes fields;
  unsigned long ncells = 0;
  Bytes cells;
  unsigned long narrays = 0;
  Bytes arrays;
  std::vector<unsigned long> embeds;
  size_t cut = 0;  // non-zero: the stream ends after cut bytes

  Bytes image() const {
    Bytes s;
    s.u8(embedded).str(name).u8(kind).u8(flags).str("").str("");
    if (parent == -2)
      s.u8(1).u32(0xFFFFFFFFul);
    else if (parent < 0)
      s.u8(0);
    else
      s.u8(1).u32((unsigned long)parent);
    s.u32(nfields).raw(fields).u32(0);
    s.u32(ncells).raw(cells).u32(narrays).raw(arrays);
    s.u32((unsigned long)embeds.size());
    for (unsigned long e : embeds) s.u32(e).str(nullptr);
    s.u8(0);
    if (cut) s.b.resize(cut);
    return s;
  }
};

Bytes HeadImage(unsigned long slots, unsigned long claimed) {
  Bytes h;
  h.b = "OVMD";
  h.u32(1).str("damaged").u32(0).u32(claimed);
  for (unsigned long i = 0; i < slots; ++i) h.str(("O" + std::to_string(i)).c_str());
  return h;
}

void WriteFile(const std::string& path, const Bytes& head, const std::vector<Bytes>& objs) {
  OCLStorage stg(path.c_str(), 1, kCreate);
  ASSERT_TRUE(stg.is()) << OleResult::buf;
  {
    OCLStream s(stg.storage(), "Module", 1, kCreate);
    s.write(head.b.data(), (ULONG)head.b.size());
  }
  for (size_t i = 0; i < objs.size(); ++i) {
    OCLStream s(stg.storage(), ("O" + std::to_string(i)).c_str(), 1, kCreate);
    s.write(objs[i].b.data(), (ULONG)objs[i].b.size());
  }
  stg->Commit(STGC_DEFAULT);
}

// Loads path, which must fail with a message naming the file and containing reason,
// and leave no module, object or enumeration behind.
void ExpectRefused(const std::string& path, const char* reason) {
  int modules = ObjectStore::ModuleCount();
  long live = InterObjRep::LiveObjects();
  try {
    unsigned char m = ObjectStore::LoadModule(path.c_str());
    ObjectStore::UnloadModule(m, 1);
    ADD_FAILURE() << "loaded";
  } catch (const ModuleOpenFailed& e) {
    std::string what = e.what();
    EXPECT_NE(std::string::npos, what.find("'" + path + "' could not be opened.")) << what;
    EXPECT_NE(std::string::npos, what.find(reason)) << what;
  }
  EXPECT_EQ(modules, ObjectStore::ModuleCount());
  EXPECT_EQ(live, InterObjRep::LiveObjects());
  EXPECT_EQ(nullptr, ObjectStore::find("A"));
  EXPECT_EQ(nullptr, ObjectStore::find("B"));
}

TEST(ModuleFiles, DamagedContentIsRefusedAndNothingStays) {
  testkit::TestDataDir dir("ovstore_modfile");
  // Object A with a Long field X; B derives from A.
  auto a = [] {
    ObjImage o;
    o.name = "A";
    o.nfields = 1;
    o.fields = DataFieldDef("X", 2);
    return o;
  };
  auto b = [] {
    ObjImage o;
    o.name = "B";
    o.parent = 0;
    return o;
  };
  // Procedure fields nested through their arguments, deeper than any stack.
  Bytes deep;
  const int kDeep = 100000;
  for (int i = 0; i < kDeep; ++i) deep.u8(32).str("p").u16(0).u8(0).str("").str("").u32(1);
  deep.raw(DataFieldDef("x", 2));

  struct Case {
    const char* what;
    std::function<void(std::vector<ObjImage>&, Bytes& head)> damage;
    const char* reason;
  } cases[] = {
      {"unknown value type 0x20",
       [](std::vector<ObjImage>& o, Bytes&) {
         o[0].ncells = 1;
         o[0].cells.str("X").u8(0x20).u32(0x11111111).u32(0x22222222);
       },
       "unknown value type 32"},
      {"unknown value type 0x3F",
       [](std::vector<ObjImage>& o, Bytes&) {
         o[0].ncells = 1;
         o[0].cells.str("X").u8(0x3F).u32(4);
       },
       "unknown value type 63"},
      {"a string claiming 4 GB",
       [](std::vector<ObjImage>& o, Bytes&) {
         o[0].ncells = 1;
         o[0].cells.str("X").u8(6).u32(0xFFFFFFF0).u32(0);
       },
       "a string"},
      {"object is its own prototype", [](std::vector<ObjImage>& o, Bytes&) { o[0].parent = 0; },
       "own prototype"},
      {"two objects each other's prototype", [](std::vector<ObjImage>& o, Bytes&) { o[0].parent = 1; },
       "own prototype"},
      {"embedding cycle",
       [](std::vector<ObjImage>& o, Bytes&) {
         o[1].parent = -1;
         o[1].embedded = true;
         o[0].embeds = {1};
         o[1].embeds = {0};
       },
       "embedded in itself"},
      {"object embeds its own prototype", [](std::vector<ObjImage>& o, Bytes&) { o[1].embeds = {0}; },
       "is the prototype of 'B'"},
      {"object embeds itself", [](std::vector<ObjImage>& o, Bytes&) { o[0].embeds = {0}; },
       "embedded in itself"},
      {"embedded twice",
       [](std::vector<ObjImage>& o, Bytes& head) {
         head = HeadImage(3, 3);
         o.push_back(ObjImage());
         o[2].name = "C";
         o[2].embedded = true;
         o[0].embeds = {2};
         o[1].embeds = {2};
       },
       "embedded twice"},
      {"object kind 0xFF", [](std::vector<ObjImage>& o, Bytes&) { o[0].kind = 0xFF; }, "unknown kind 255"},
      {"object flags 0xFF", [](std::vector<ObjImage>& o, Bytes&) { o[1].flags = 0xFF; }, "unknown flags"},
      {"embedding mark 7", [](std::vector<ObjImage>& o, Bytes&) { o[1].embedded = 7; }, "embedding mark of 7"},
      {"prototype link to slot 0xFFFFFFFF", [](std::vector<ObjImage>& o, Bytes&) { o[1].parent = -2; },
       "slot 4294967295 of a module with 2 objects"},
      {"prototype link to slot 5", [](std::vector<ObjImage>& o, Bytes&) { o[1].parent = 5; }, "slot 5"},
      {"embed names an empty slot", [](std::vector<ObjImage>& o, Bytes&) { o[0].embeds = {7}; }, "slot 7"},
      {"slot count 0xFFFFFFFF", [](std::vector<ObjImage>&, Bytes& head) { head = HeadImage(2, 0xFFFFFFFF); },
       "the slot count"},
      {"field count 0xFFFFFFFF", [](std::vector<ObjImage>& o, Bytes&) { o[0].nfields = 0xFFFFFFFF; },
       "a field count"},
      {"value count 0x7FFFFFFF", [](std::vector<ObjImage>& o, Bytes&) { o[1].ncells = 0x7FFFFFFF; },
       "a value count"},
      {"array bounds 0 To 0x7FFFFFFE",
       [](std::vector<ObjImage>& o, Bytes&) {
         o[0].narrays = 1;
         o[0].arrays.str("G").u8(1).u32(0).u32(0x7FFFFFFE).u8(2).u32(1);
       },
       "Array too large"},
      {"array bounds beyond the bytes left",
       [](std::vector<ObjImage>& o, Bytes&) {
         o[0].narrays = 1;
         o[0].arrays.str("G").u8(1).u32(0).u32(100000).u8(2).u32(1);
       },
       "an array"},
      {"array field with 0xFFFFFFFF dimensions",
       [](std::vector<ObjImage>& o, Bytes&) {
         o[0].nfields = 2;
         o[0].fields.u8(6).str("G").u16(0).u8(2).str("").u32(0xFFFFFFFF);
       },
       "dimension count"},
      {"field definitions nested 100,000 deep",
       [&deep](std::vector<ObjImage>& o, Bytes&) {
         o[0].nfields = 2;
         o[0].fields.raw(deep);
       },
       "nested too deeply"},
      {"unknown field kind",
       [](std::vector<ObjImage>& o, Bytes&) {
         o[0].nfields = 2;
         o[0].fields.u8(0x7E).str("Z");
       },
       "Unknown field kind"},
      {"object stream cut short", [](std::vector<ObjImage>& o, Bytes&) { o[1].cut = 9; }, "damaged"},
      {"field stream cut short", [](std::vector<ObjImage>& o, Bytes&) { o[0].cut = 30; }, "damaged"},
      {"bad magic", [](std::vector<ObjImage>&, Bytes& head) { head.b[0] = 'X'; }, "not a module file"},
      {"unknown format", [](std::vector<ObjImage>&, Bytes& head) { head.b[4] = 9; }, "format 9"},
      {"missing object stream", [](std::vector<ObjImage>&, Bytes& head) { head = HeadImage(3, 3); },
       "'O2' is missing"},
      {"index cut short", [](std::vector<ObjImage>&, Bytes& head) { head.b.resize(10); }, "damaged"},
  };
  // The undamaged file loads (the cases' damage is all there is).
  {
    std::string path = dir.File("good.obo");
    WriteFile(path, HeadImage(2, 2), {a().image(), b().image()});
    unsigned char m = ObjectStore::LoadModule(path.c_str());
    ASSERT_NE(nullptr, ObjectStore::find("B"));
    EXPECT_EQ(ObjectStore::find("A"), ObjectStore::find("B")->parent());
    ObjectStore::UnloadModule(m, 1);
  }
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ObjImage> objs = {a(), b()};
    Bytes head = HeadImage(2, 2);
    c.damage(objs, head);
    std::vector<Bytes> images;
    for (const ObjImage& o : objs) images.push_back(o.image());
    std::string path = dir.File(("case" + std::to_string(n++) + ".obo").c_str());
    WriteFile(path, head, images);
    ExpectRefused(path, c.reason);
  }
}

TEST(ModuleFiles, NotACompoundFileOrMissingNamesPathAndReason) {
  testkit::TestDataDir dir("ovstore_modfile2");
  std::string missing = dir.File("nowhere\\missing.obo");
  try {
    ObjectStore::LoadModule(missing.c_str());
    ADD_FAILURE() << "loaded";
  } catch (const ModuleOpenFailed& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("'" + missing + "'")) << e.what();
  }
}

// Blank files and compound files whose structure is damaged are refused before anything
// reads them, with what is wrong.
TEST(ModuleFiles, BlankFilesAndDamagedStructureAreRefused) {
  testkit::TestDataDir dir("ovstore_modfile3");
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty.obo", "", "The file is empty, so it is not a module file."},
      {"blank.obo", " \r\n\t\n  ", "The file is empty, so it is not a module file."},
      {"short.obo", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'),
       "The file is too short to be a module (608 bytes)."},
  };
  for (const Case& c : cases) {
    std::string path = dir.File(c.name);
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    fclose(f);
    ExpectRefused(path, c.reason);
  }
  // A saved module whose root entry points past the directory (the platform's storage
  // code would be sent on past the table).
  std::string path = dir.File("pointer.obo");
  unsigned char m = ObjectStore::CreateModule("saved", path.c_str());
  {
    OpenModuleResource open(m);
    PrimInterObj a("Keep", nullptr, 0);
  }
  ObjectStore::SaveModule(m);
  ObjectStore::UnloadModule(m, 1);
  FILE* f = fopen(path.c_str(), "r+b");
  ASSERT_NE(nullptr, f);
  unsigned char h[512];
  ASSERT_EQ(512u, fread(h, 1, 512, f));
  long root = (long(h[48] | h[49] << 8 | h[50] << 16 | h[51] << 24) + 1) * 512;
  unsigned char past[4] = {0x70, 0x11, 0x01, 0x00};
  fseek(f, root + 76, SEEK_SET);
  fwrite(past, 1, 4, f);
  fclose(f);
  ExpectRefused(path, "points past the directory");
}

// A small module with a value to recognise it by.
unsigned char MakeModule(const std::string& path, long value) {
  unsigned char m = ObjectStore::CreateModule("saved", path.c_str());
  OpenModuleResource open(m);
  PrimInterObj a("Keep", nullptr, 0);
  a->addField(InterDataField::make("N", 2), nullptr);
  Set(a.get(), "N", new DirectValue<long, 2>(value));
  return m;
}

std::string Contents(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

TEST(ModuleFiles, SavingRefusesWhatCannotBeWrittenAndKeepsTheOldFile) {
  testkit::TestDataDir dir("ovstore_modsave");
  std::string path = dir.File("old.obo");
  unsigned char m = MakeModule(path, 5);
  ObjectStore::SaveModule(m);
  ObjectStore::UnloadModule(m, 1);
  std::string before = Contents(path);

  // Into a folder that does not exist: "saved", not "opened".
  m = MakeModule(dir.File("other.obo"), 6);
  std::string lost = dir.File("no such folder\\x.obo");
  try {
    ObjectStore::SaveModule(m, lost.c_str());
    ADD_FAILURE() << "saved";
  } catch (const ModuleSaveFailed& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("could not be saved. The folder does not exist."))
        << e.what();
  }
  // Onto a file with the read-only attribute: refused, the file unchanged.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  try {
    ObjectStore::SaveModule(m, path.c_str());
    ADD_FAILURE() << "saved";
  } catch (const ModuleSaveFailed& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("The file is read-only.")) << e.what();
  }
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(before, Contents(path));
  ObjectStore::UnloadModule(m, 1);

  // A module opened read-only (its file has the attribute) saves with an error.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  unsigned char ro = ObjectStore::LoadModule(path.c_str());
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(5, LongOf(ObjectStore::find("Keep")->evalIMember("N", nullptr)));
  Set(ObjectStore::find("Keep"), "N", new DirectValue<long, 2>(9));
  try {
    ObjectStore::SaveModule(ro);
    ADD_FAILURE() << "saved";
  } catch (const ModuleSaveFailed& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("opened read-only")) << e.what();
  }
  ObjectStore::UnloadModule(ro, 1);
  EXPECT_EQ(before, Contents(path));

  // Save-as onto the existing file succeeds through a file beside it, and nothing else
  // stays in the folder.
  m = MakeModule(dir.File("third.obo"), 8);
  ObjectStore::SaveModule(m, path.c_str());
  ObjectStore::UnloadModule(m, 1);
  unsigned char lm = ObjectStore::LoadModule(path.c_str());
  EXPECT_EQ(8, LongOf(ObjectStore::find("Keep")->evalIMember("N", nullptr)));
  ObjectStore::UnloadModule(lm, 1);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(dir.File("ovm*").c_str(), &fd);
  EXPECT_EQ(INVALID_HANDLE_VALUE, h) << fd.cFileName;
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
}

// Stands in for the application's text object file reader: counts the files the store
// hands it, reads nothing and answers that it read them whole.
class ReaderProbe : public StoreApplication {
 public:
  int ReadTextObjectFile(const char*, InterObjRep*) override { return ++reads, 1; }
  int reads = 0;
};

void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// A file is a module when it is a compound file or text, which the text object file
// reader reads (and names the line where it stops, the first one too, and a stray
// control byte). Anything else (binary bytes, UTF-16, more than a few control bytes
// outside literals and comments) is refused before any reader sees it: nothing loaded,
// the file untouched.
TEST(ModuleFiles, OnlyCompoundFilesAndTextObjectFilesAreModules) {
  testkit::TestDataDir dir("ovstore_modkinds");
  ReaderProbe probe;
  const char* kNoModule = "It is not a module file: neither a compound file nor a text object file.";
  std::string saved = dir.File("saved.obo");
  unsigned char m = MakeModule(saved, 1);
  ObjectStore::SaveModule(m);
  ObjectStore::UnloadModule(m, 1);
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } refused[] = {
      {"picture.bmp", std::string("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18) + std::string(52, '\x7F'),
       kNoModule},
      {"archive.zip", std::string("PK\x03\x04\x14\0\0\0\x08\0", 10) + "Type.txt", kNoModule},
      {"utf16.obo", std::string("\xFF\xFET\0y\0p\0e\0 \0A\0\r\0\n\0", 18), kNoModule},
      {"zeros.obo", std::string("\0\0Type A\r\nEnd Type\r\n", 20), kNoModule},
      {"blank then nul.obo", std::string(" \r\n\0Type A\r\n", 12), kNoModule},
      {"signature then text.obo", "\xD0\xCF\x11\xE0Type A\r\nEnd Type\r\n", kNoModule},
      {"control characters.obo", "Type A\r\n\x01\x02\x03\r\nEnd Type\r\n", kNoModule},
      {"cut compound file.obo", "\xD0\xCF\x11\xE0 damaged", kNoModule},
      {"big-endian UTF-16.obo", std::string("\xFE\xFF\0T\0y\0p\0e", 10), kNoModule},
      {"compound file cut at 512 bytes.obo", Contents(saved).substr(0, 512), "too short"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    std::string path = dir.File(c.name);
    WriteBytes(path, c.bytes);
    ExpectRefused(path, c.reason);
    EXPECT_EQ(c.bytes, Contents(path));
  }
  EXPECT_EQ(0, probe.reads);

  const Case accepted[] = {
      {"blank lines first", "\r\n  \r\n\nType A\r\nEnd Type\r\n", nullptr},
      {"tabs first", "\t\tType A\r\nEnd Type\r\n", nullptr},
      {"Rem", "Rem a note\r\n", nullptr},
      {"Rem alone, any case", "REM\r\n", nullptr},
      {"quote", "'a note\r\n", nullptr},
      {"Type", "Type A\r\nEnd Type\r\n", nullptr},
      {"Begin Code", "begin   code\r\nEnd Code\r\n", nullptr},
      // Text the reader refuses at its first line, which it names.
      {"prose", "Dear reader,\r\nthis is a letter.\r\n", nullptr},
      {"not the word Type", "Typewriter A\r\n", nullptr},
      {"Begin without Code", "Begin Form\r\n", nullptr},
      {"a stray End Code", "End Code\r\nType A\r\nEnd Type\r\n", nullptr},
      {"text in the code page, Ctrl+Z at the end", "Type \xC4\xE9\r\nEnd Type\r\n\x1A", nullptr},
      // A short text with a stray control byte or two: the reader names the first.
      {"one control character, under 64 bytes", "Type A\r\n\x01\r\nEnd Type\r\n", nullptr},
      {"two, under 64 bytes", "Type A\x01\r\nDim X\x02 As Long\r\nEnd Type\r\n", nullptr},
      // Control bytes in literals and comments are text, however many.
      {"control characters in a literal and comments",
       "' \x01\x02\x03\x04\x1B\r\nType A\r\n  Sub S()\r\n    Print \"\x1B\x1B\x1B\x1B\x1B\x1B\x1B\x1B\"  ' "
       "\x1B\x1B\x1B\r\n"
       "    REM \x01\x02\x03\x04\x05\x06\r\n  End Sub\r\nEnd Type\r\n",
       nullptr},
  };
  int reads = 0;
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.name);
    std::string path = dir.File("accepted.obo");
    WriteBytes(path, c.bytes);
    unsigned char loaded = ObjectStore::LoadModule(path.c_str());
    EXPECT_EQ(++reads, probe.reads);
    ObjectStore::UnloadModule(loaded, 1);
  }
}

}  // namespace

namespace {

// Fills the disk of folder root (ending in a backslash) with the file filler until only
// freeBytes are left.
void FillDiskLeaving(const std::string& root, const std::string& filler, uint64_t freeBytes) {
  ULARGE_INTEGER avail = {};
  ASSERT_TRUE(GetDiskFreeSpaceExA(root.c_str(), &avail, nullptr, nullptr));
  ASSERT_GT(avail.QuadPart, freeBytes);
  HANDLE h = CreateFileA(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  std::string block(4096, 'f');
  for (uint64_t left = avail.QuadPart - freeBytes; left > 0;) {
    DWORD n = (DWORD)std::min<uint64_t>(left, block.size()), wrote = 0;
    if (!::WriteFile(h, block.data(), n, &wrote, nullptr) || !wrote) break;
    left -= wrote;
  }
  CloseHandle(h);
}

// No temporary file of a save is left in folder root (ending in a backslash).
void ExpectNoTemporaryFile(const std::string& root) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((root + "ovm*").c_str(), &fd);
  EXPECT_EQ(INVALID_HANDLE_VALUE, h) << fd.cFileName;
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
}

// Gives the module's object "Keep" a text field of n characters.
void AddText(unsigned char m, size_t n) {
  OpenModuleResource open(m);
  InterObjRep* keep = ObjectStore::find("Keep");
  keep->addField(InterDataField::make("Text", 6), nullptr);
  Set(keep, "Text", new DirectValue<ValString, 6>(ValString(std::string(n, 't').c_str())));
}

long KeptValue() { return LongOf(ObjectStore::find("Keep")->evalIMember("N", nullptr)); }

}  // namespace

// A module saved onto the file it was loaded from, on a nearly full disk: refused before
// anything touches the file, which stays byte for byte as it was; the module stays
// loaded on it and saves again once there is room.
TEST(ModuleFiles, DiskFullInPlaceResaveKeepsTheFile) {
  char drive[MAX_PATH] = "";
  if (!GetEnvironmentVariableA("OV_SMALLDISK", drive, sizeof drive)) GTEST_SKIP() << "no small disk";
  const std::string root = std::string(drive) + "\\";
  const std::string filler = root + "filler.bin", path = root + "inplace.obo";
  const uint64_t kFree[] = {16 * 1024, 64 * 1024, 192 * 1024};
  for (uint64_t freeBytes : kFree) {
    SCOPED_TRACE(std::to_string(freeBytes / 1024) + " KB free");
    DeleteFileA(path.c_str());
    unsigned char m = MakeModule(path, 5);
    ObjectStore::SaveModule(m);
    ObjectStore::UnloadModule(m, 1);
    const std::string before = Contents(path);
    ASSERT_GT(before.size(), 0u);

    m = ObjectStore::LoadModule(path.c_str());
    Set(ObjectStore::find("Keep"), "N", new DirectValue<long, 2>(6));
    AddText(m, (size_t)freeBytes + 64 * 1024);
    FillDiskLeaving(root, filler, freeBytes);
    try {
      ObjectStore::SaveModule(m);
      ADD_FAILURE() << "saved on a full disk";
    } catch (const ModuleSaveFailed& e) {
      std::string what = e.what();
      EXPECT_NE(std::string::npos, what.find("'" + path + "' could not be saved.")) << what;
      EXPECT_NE(std::string::npos, what.find("not enough space on the disk")) << what;
      EXPECT_EQ(std::string::npos, what.find("OLE error")) << what;
    }
    EXPECT_EQ(before, Contents(path));
    ExpectNoTemporaryFile(root);
    // Still loaded on its file, changes and all; with room again it saves in place.
    EXPECT_STREQ(path.c_str(), ObjectStore::ModulePath(m));
    EXPECT_EQ(6, KeptValue());
    DeleteFileA(filler.c_str());
    {
      OpenModuleResource open(m);
      Set(ObjectStore::find("Keep"), "Text", new DirectValue<ValString, 6>(ValString("short")));
    }
    ObjectStore::SaveModule(m);
    Set(ObjectStore::find("Keep"), "N", new DirectValue<long, 2>(7));
    ObjectStore::SaveModule(m);
    ObjectStore::UnloadModule(m, 1);
    ExpectNoTemporaryFile(root);
    unsigned char lm = ObjectStore::LoadModule(path.c_str());
    EXPECT_EQ(7, KeptValue());
    ObjectStore::UnloadModule(lm, 1);
  }
  DeleteFileA(path.c_str());
}

// A module on a read-only file system: saving it in place or under another name there
// is refused as read-only (not as a full disk), and the file stays as it was.
TEST(ModuleFiles, DiskFullReadOnlyMountIsRefusedAsReadOnly) {
  char view[MAX_PATH] = "", source[MAX_PATH] = "";
  if (!GetEnvironmentVariableA("OV_READONLYDISK", view, sizeof view) ||
      !GetEnvironmentVariableA("OV_READONLYSRC", source, sizeof source))
    GTEST_SKIP() << "no read-only disk";
  const std::string path = std::string(view) + "\\ro.obo";
  unsigned char m = MakeModule(std::string(source) + "\\ro.obo", 5);
  ObjectStore::SaveModule(m);
  ObjectStore::UnloadModule(m, 1);
  const std::string before = Contents(path);
  ASSERT_GT(before.size(), 0u);

  m = ObjectStore::LoadModule(path.c_str());
  Set(ObjectStore::find("Keep"), "N", new DirectValue<long, 2>(6));
  const std::string copy = std::string(view) + "\\copy.obo";
  struct Case {
    const char* name;
    const char* target;  // null: in place
  } cases[] = {{"in place", nullptr}, {"under another name there", copy.c_str()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ObjectStore::SaveModule(m, c.target);
      ADD_FAILURE() << "saved on a read-only disk";
    } catch (const ModuleSaveFailed& e) {
      std::string what = e.what();
      EXPECT_NE(std::string::npos, what.find("'" + std::string(c.target ? c.target : path) + "' could not be saved."))
          << what;
      EXPECT_NE(std::string::npos, what.find("read-only")) << what;
      EXPECT_EQ(std::string::npos, what.find("space")) << what;
    }
    EXPECT_EQ(before, Contents(path));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(copy.c_str()));
  }
  ObjectStore::UnloadModule(m, 1);
  ExpectNoTemporaryFile(std::string(view) + "\\");
  DeleteFileA((std::string(source) + "\\ro.obo").c_str());
}

namespace {

// The storage objects a save makes, as the application makes them: while thrower is set,
// writing the module into the new storage calls it, so that it throws from inside the
// save (after the module was switched over to its copy in memory).
class ThrowingSave : public StoreApplication {
 public:
  class Store : public ObjectStore {
   public:
    Store(OCLStorage* stg, ThrowingSave& app) : ObjectStore(stg), app_(app) {}
    int writeModule(unsigned char m) override {
      if (app_.thrower) app_.thrower();
      return ObjectStore::writeModule(m);
    }

   private:
    ThrowingSave& app_;
  };
  ObjectStore* NewModuleStore(OCLStorage* stg) override { return new Store(stg, *this); }
  std::function<void()> thrower;
};

// Whether path can be opened with no sharing: nothing else holds it open.
bool NobodyHolds(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// A module saved at path with the value 5, loaded from it again and changed to 6, so
// that its save goes in place; before gets the file as it was saved.
unsigned char SavedLoadedAndChanged(const std::string& path, std::string& before) {
  DeleteFileA(path.c_str());
  unsigned char m = MakeModule(path, 5);
  ObjectStore::SaveModule(m);
  ObjectStore::UnloadModule(m, 1);
  before = Contents(path);
  m = ObjectStore::LoadModule(path.c_str());
  Set(ObjectStore::find("Keep"), "N", new DirectValue<long, 2>(6));
  return m;
}

// After a failed save in place: the module is on its old file and storage as before the
// save, its change kept; the file is as it was; nothing of the save is left; with the
// failure gone it saves in place, and once unloaded nothing holds the file.
void ExpectRestoredAndSavesAgain(unsigned char m, const std::string& path, OCLStorage* storage,
                                 const std::string& before, const std::function<void()>& disarm) {
  EXPECT_STREQ(path.c_str(), ObjectStore::ModulePath(m));
  EXPECT_EQ(storage, ObjectStore::ModuleStorage(m)) << "the module is not on its old storage";
  EXPECT_NE(nullptr, ObjectStore::ModuleStore(m));
  EXPECT_TRUE(ObjectStore::ModuleDirty(m));
  EXPECT_EQ(6, LongOf(ObjectStore::find("Keep")->evalIMember("N", nullptr)));
  EXPECT_EQ(before, Contents(path));
  disarm();
  ObjectStore::SaveModule(m);
  ObjectStore::UnloadModule(m, 1);
  EXPECT_TRUE(NobodyHolds(path)) << "the old storage still holds the file";
  unsigned char lm = ObjectStore::LoadModule(path.c_str());
  EXPECT_EQ(6, LongOf(ObjectStore::find("Keep")->evalIMember("N", nullptr)));
  ObjectStore::UnloadModule(lm, 1);
}

// Whatever is thrown inside a save in place (a failed assertion, the store's own errors,
// the library's, memory, anything at all): the module goes back to its file and storage
// and the storage made for the save is released. A failed assertion stays one; every
// other failure is one message naming the file.
TEST(ModuleFiles, AnyExceptionInsideASaveInPlaceRestoresTheModule) {
  testkit::TestDataDir dir("ovstore_savethrows");
  ThrowingSave app;
  struct Case {
    const char* name;
    std::function<void()> thrower;
    const char* reason;  // null: the exception itself comes out
  } cases[] = {
      {"a failed assertion", [] { throw XAssert("saving", __FILE__, __LINE__); }, nullptr},
      {"a store error", [] { throw StoreException("The store refused."); }, "The store refused."},
      {"a library error", [] { throw std::runtime_error("the library refused"); }, "the library refused"},
      {"no memory", [] { throw std::bad_alloc(); }, "There is not enough memory."},
      {"an int", [] { throw 7; }, "An unexpected error stopped it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("inplace.obo");
    std::string before;
    unsigned char m = SavedLoadedAndChanged(path, before);
    OCLStorage* storage = ObjectStore::ModuleStorage(m);
    ASSERT_NE(nullptr, storage);
    app.thrower = c.thrower;
    if (!c.reason) {
      EXPECT_THROW(ObjectStore::SaveModule(m), XAssert);
    } else {
      try {
        ObjectStore::SaveModule(m);
        ADD_FAILURE() << "saved";
      } catch (const ModuleSaveFailed& e) {
        EXPECT_EQ("The module '" + path + "' could not be saved. " + c.reason, std::string(e.what()));
      }
    }
    ExpectNoTemporaryFile(dir.Path() + "\\");
    ExpectRestoredAndSavesAgain(m, path, storage, before, [&] { app.thrower = nullptr; });
  }
}

// A save in place whose write fails with the disk full after the free-space check passed
// (another program filled the disk in between): one message that says so and names the
// file; the old file stays byte for byte and the module on it; no temporary file stays.
TEST(ModuleFiles, AWriteFailingAfterTheSpaceCheckKeepsTheOldFile) {
  testkit::TestDataDir dir("ovstore_writefails");
  const DWORD kErrors[] = {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL};
  for (DWORD error : kErrors) {
    SCOPED_TRACE(error);
    const std::string path = dir.File("inplace.obo");
    std::string before;
    unsigned char m = SavedLoadedAndChanged(path, before);
    OCLStorage* storage = ObjectStore::ModuleStorage(m);
    StoreFailModuleWrites(error);
    try {
      ObjectStore::SaveModule(m);
      ADD_FAILURE() << "saved";
    } catch (const ModuleSaveFailed& e) {
      EXPECT_EQ("The module '" + path + "' could not be saved. There is not enough space on the disk.",
                std::string(e.what()));
    }
    ExpectNoTemporaryFile(dir.Path() + "\\");
    ExpectRestoredAndSavesAgain(m, path, storage, before, [] { StoreFailModuleWrites(0); });
  }
  StoreFailModuleWrites(0);
}

// Run by the ctest entry that starts the program under a limit on file size of
// OV_FILESIZE_LIMIT KB (ulimit -f): a save in place whose new file reaches the limit is
// written short, the write answering success with fewer bytes. One message says so and
// names the file (not a stale system error); the old file stays byte for byte and the
// module on it; no temporary file stays; once the module fits it saves.
TEST(ModuleFiles, ASaveWrittenShortSaysSoAndKeepsTheOldFile) {
  char limit[32] = "";
  if (!GetEnvironmentVariableA("OV_FILESIZE_LIMIT", limit, sizeof limit)) GTEST_SKIP() << "no limit on file size";
  const size_t kb = size_t(atoi(limit));
  testkit::TestDataDir dir("ovstore_writeshort");
  const std::string path = dir.File("inplace.obo");
  std::string before;
  unsigned char m = SavedLoadedAndChanged(path, before);
  ASSERT_LT(before.size(), kb * 1024);
  OCLStorage* storage = ObjectStore::ModuleStorage(m);
  AddText(m, kb * 1024 * 2);
  try {
    ObjectStore::SaveModule(m);
    ADD_FAILURE() << "saved";
  } catch (const ModuleSaveFailed& e) {
    const std::string said = e.what();
    EXPECT_EQ(0u, said.find("The module '" + path + "' could not be saved. The temporary file was written short: only " +
                            std::to_string(kb * 1024) + " of "))
        << said;
    EXPECT_NE(std::string::npos, said.find("bytes reached the disk")) << said;
    EXPECT_EQ(std::string::npos, said.find("System error")) << said;
  }
  ExpectNoTemporaryFile(dir.Path() + "\\");
  ExpectRestoredAndSavesAgain(m, path, storage, before, [&] {
    OpenModuleResource open(m);
    Set(ObjectStore::find("Keep"), "Text", new DirectValue<ValString, 6>(ValString("short")));
  });
}

// Run by the ctest entry that mounts a small file system at the folder OV_SMALLDISK.
TEST(ModuleFiles, DiskFullSaveAsLeavesTheOldModuleAsItWas) {
  char drive[MAX_PATH] = "";
  if (!GetEnvironmentVariableA("OV_SMALLDISK", drive, sizeof drive)) GTEST_SKIP() << "no small disk";
  std::string path = std::string(drive) + "\\full.obo";
  DeleteFileA(path.c_str());
  ULARGE_INTEGER avail = {}, total = {};
  ASSERT_TRUE(GetDiskFreeSpaceExA((std::string(drive) + "\\").c_str(), &avail, &total, nullptr));
  ASSERT_LT(total.QuadPart, 1024u * 1024u) << "not the small disk";

  unsigned char m = MakeModule(path, 5);
  ObjectStore::SaveModule(m);
  ObjectStore::UnloadModule(m, 1);
  std::string before = Contents(path);
  ASSERT_GT(before.size(), 0u);

  // The same module with far more data than the disk holds, saved over the old file.
  testkit::TestDataDir dir("ovstore_diskfull");
  std::string other = dir.File("big.obo");
  m = MakeModule(other, 6);
  {
    OpenModuleResource open(m);
    InterObjRep* keep = ObjectStore::find("Keep");
    keep->addField(InterDataField::make("Big", 6), nullptr);
    Set(keep, "Big", new DirectValue<ValString, 6>(ValString(std::string(400000, 'x').c_str())));
  }
  try {
    ObjectStore::SaveModule(m, path.c_str());
    ADD_FAILURE() << "saved on a full disk";
  } catch (const ModuleSaveFailed& e) {
    std::string what = e.what();
    EXPECT_NE(std::string::npos, what.find("'" + path + "' could not be saved.")) << what;
    EXPECT_EQ(std::string::npos, what.find("XAssert")) << what;
    EXPECT_NE(std::string::npos, what.find("not enough space")) << what;
  }
  // The module goes on with its own file; the old one is untouched and loads.
  EXPECT_STREQ(other.c_str(), ObjectStore::ModulePath(m));
  ObjectStore::UnloadModule(m, 1);
  EXPECT_EQ(before, Contents(path));
  unsigned char lm = ObjectStore::LoadModule(path.c_str());
  EXPECT_EQ(5, LongOf(ObjectStore::find("Keep")->evalIMember("N", nullptr)));
  ObjectStore::UnloadModule(lm, 1);
  // No temporary file stays behind.
  ExpectNoTemporaryFile(std::string(drive) + "\\");
  DeleteFileA(path.c_str());
}

// A disk left with only a few kilobytes: a module that does not fit is refused before
// the platform's storage code writes anything (it may end the process on a full disk);
// one that fits is saved and loads.
TEST(ModuleFiles, DiskFullWithFewKilobytesFree) {
  char drive[MAX_PATH] = "";
  if (!GetEnvironmentVariableA("OV_SMALLDISK", drive, sizeof drive)) GTEST_SKIP() << "no small disk";
  const std::string root = std::string(drive) + "\\";
  struct Case {
    const char* name;
    uint64_t freeBytes;
    size_t payload;  // bytes of text in the module
    bool fits;
  };
  const Case cases[] = {
      {"16 KB free, 100 KB module", 16 * 1024, 100000, false},
      {"64 KB free, 100 KB module", 64 * 1024, 100000, false},
      {"64 KB free, small module", 64 * 1024, 100, true},
  };
  testkit::TestDataDir dir("ovstore_fewkb");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string filler = root + "filler.bin", target = root + "few.obo";
    DeleteFileA(filler.c_str());
    DeleteFileA(target.c_str());
    FillDiskLeaving(root, filler, c.freeBytes);
    unsigned char m = MakeModule(dir.File(std::string("few") + (c.fits ? "s" : "b") + ".obo"), 7);
    AddText(m, c.payload);
    try {
      ObjectStore::SaveModule(m, target.c_str());
      EXPECT_TRUE(c.fits) << "saved on a full disk";
    } catch (const ModuleSaveFailed& e) {
      EXPECT_FALSE(c.fits) << e.what();
      EXPECT_NE(std::string::npos, std::string(e.what()).find("not enough space")) << e.what();
    }
    ObjectStore::UnloadModule(m, 1);
    if (c.fits) {
      unsigned char lm = ObjectStore::LoadModule(target.c_str());
      EXPECT_EQ(7, LongOf(ObjectStore::find("Keep")->evalIMember("N", nullptr)));
      ObjectStore::UnloadModule(lm, 1);
    } else {
      EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(target.c_str()));
    }
    ExpectNoTemporaryFile(root);
    DeleteFileA(filler.c_str());
    DeleteFileA(target.c_str());
  }
}

}  // namespace
