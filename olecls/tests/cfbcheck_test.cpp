// The compound-file check: files the platform writes are accepted whatever their shape;
// each kind of damage (cuts, broken headers, tables and chains past the end or in loops,
// directory trees with loops or pointers past the table, streams longer than their
// sectors) is refused with its reason, read by the check alone.
#include <windows.h>
#include <ole2.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "olecls/cfbcheck.h"
#include "testkit/testkit.h"

namespace {

// Tests CfbCheckFile on compound files that the platform itself writes, whole and damaged.
// MakeFile builds a file, the fixture keeps its bytes in good_, and each damage case changes a
// copy through Layout, writes it out with checkBytes and compares the CfbReport. Since the damage
// is aimed through the file's own header, table and directory, it hits the intended field wherever
// the platform placed the streams. The helpers take plain ASCII names, widened character by
// character.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A file that cannot be opened gives an empty string, which SetUp catches by its size check.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream b;
  b << in.rdbuf();
  return b.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Returns void because ASSERT_EQ needs it; a failed assertion leaves this helper, not the test
// that called it.
void PutStream(IStorage* stg, const char* name, size_t size) {
  IStream* s = nullptr;
  ASSERT_EQ(S_OK, stg->CreateStream(Wide(name).c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, 0, &s));
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = char('a' + i % 26);
  ULONG done = 0;
  if (size) {
    ASSERT_EQ(S_OK, s->Write(bytes.data(), ULONG(size), &done));
  }
  s->Release();
}

// A compound file written by the platform: a small stream, a large one and a
// sub-storage holding several streams (so that the directory takes several sectors).
void MakeFile(const std::string& path, size_t large = 20000, int substreams = 9) {
  IStorage* root = nullptr;
  ASSERT_EQ(S_OK, StgCreateDocfile(Wide(path).c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, &root));
  PutStream(root, "small", 100);
  // 20000 bytes lie in 40 sectors of their own, whereas streams under 4096 bytes share the
  // small-stream container.
  PutStream(root, "large", large);
  IStorage* sub = nullptr;
  ASSERT_EQ(S_OK, root->CreateStorage(L"sub", STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, 0, &sub));
  // The streams grow by 70 bytes each: s0 has 70, s8 has 630, and with 60 of them s58 and s59 pass
  // 4096 and get sectors of their own.
  for (int i = 0; i < substreams; ++i) PutStream(sub, ("s" + std::to_string(i)).c_str(), 70 * (i + 1));
  // The sub-storage goes before its root; after the root's release the file is closed and can be
  // read.
  sub->Release();
  root->Release();
}

// Just enough of the layout to aim the damage: header fields, FAT entries and directory
// entries found by name, in a file the platform wrote (version 3, 512-byte sectors).
struct Layout {
  // Refers to the caller's bytes, so every put changes the string that is then checked.
  std::string& b;
  uint32_t u32(size_t at) const {
    // Through uint8_t first, because a negative char would spread its sign over the upper bytes.
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
  }
  void put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
  }
  void put16(size_t at, uint16_t v) {
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
  }
  // The header takes the first 512 bytes, so sector 0 starts at 512 and sector 3 at 2048.
  static size_t sector(uint32_t s) { return (size_t(s) + 1) * 512; }
  // The header lists the table sectors from offset 76, and each holds 128 entries: sector 300 is
  // entry 44 of the third table sector, listed at offset 84. This reaches the 109 table sectors
  // listed in the header.
  size_t fatEntry(uint32_t s) const { return sector(u32(76 + 4 * (s / 128))) + 4 * (s % 128); }
  uint32_t fat(uint32_t s) const { return u32(fatEntry(s)); }
  // The directory entry called name: its offset in the file and its number.
  size_t entry(const char* name, uint32_t* index = nullptr) const {
    // The name is compared with its terminator, as UTF-16, so s1 does not match s10.
    std::wstring w = Wide(name);
    uint32_t n = 0;
    // Follows the directory's chain from the first sector, named at offset 48, up to the end mark;
    // n counts entries over all its sectors and so equals the number that sibling and child fields
    // use.
    for (uint32_t s = u32(48); s != 0xFFFFFFFEu; s = fat(s))
      for (size_t e = sector(s); e < sector(s) + 512; e += 128, ++n)
        if (memcmp(&b[e], w.c_str(), w.size() * 2) == 0 && b[e + w.size() * 2] == 0 && b[e + w.size() * 2 + 1] == 0) {
          if (index) *index = n;
          return e;
        }
    ADD_FAILURE() << "no entry " << name;
    return 0;
  }
};

struct Damage {
  const char* what;
  CfbDamage expected;
  std::function<void(Layout&)> apply;
};

class CfbCheck : public ::testing::Test {
 protected:
  CfbCheck() : dir_("cfbcheck") {}
  void SetUp() override {
    path_ = dir_.File("good.stg");
    MakeFile(path_);
    // Cases damage copies of these bytes, so that one does not see another's changes.
    good_ = ReadAll(path_);
    ASSERT_GE(good_.size(), 3 * 512u);
  }
  CfbReport checkBytes(const std::string& bytes) {
    std::string p = dir_.File("damaged.stg");
    WriteAll(p, bytes);
    return CfbCheckFile(p.c_str());
  }

  testkit::TestDataDir dir_;
  std::string path_, good_;
};

TEST_F(CfbCheck, FilesThePlatformWritesAreAccepted) {
  struct Shape {
    const char* name;
    // 8 MiB are 16384 sectors, which need 128 table sectors at 128 entries each, more than the
    // header's 109.
    size_t large;
    int substreams;
  } shapes[] = {
      {"empty", 0, 0}, {"one small stream", 0, 1}, {"mixed", 20000, 9}, {"many entries", 5000, 60},
      // More than 109 table sectors: the table of table sectors continues in a chain.
      {"eight megabytes", 8u << 20, 3},
  };
  for (const Shape& s : shapes) {
    std::string p = dir_.File(std::string(s.name) + ".stg");
    MakeFile(p, s.large, s.substreams);
    CfbReport r = CfbCheckFile(p.c_str());
    EXPECT_TRUE(r.ok()) << s.name << ": " << r.what;
  }
  // A file opened again, a stream shortened and another added: chains after rewriting.
  IStorage* root = nullptr;
  ASSERT_EQ(S_OK, StgOpenStorage(Wide(path_).c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root));
  IStream* s = nullptr;
  ASSERT_EQ(S_OK, root->OpenStream(L"large", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &s));
  ULARGE_INTEGER n;
  n.QuadPart = 3000;  // now small enough for the small-stream container
  ASSERT_EQ(S_OK, s->SetSize(n));
  s->Release();
  PutStream(root, "later", 9000);
  // The exclusive hold on the file ends here, and the check can open it.
  root->Release();
  CfbReport r = CfbCheckFile(path_.c_str());
  EXPECT_TRUE(r.ok()) << r.what;
}

TEST_F(CfbCheck, DamageIsRefusedWithItsReason) {
  // Far beyond the end of a small file, yet below the reserved marks near 0xFFFFFFFF, so it reads
  // as an ordinary sector number.
  const uint32_t kFar = 0x00FFFFF0u;
  // In the header, 44 is the number of table sectors and 48 the first directory sector. In a
  // directory entry, 66 is the kind, 68 and 72 the siblings, 76 the child, 116 the first sector
  // and 120 the size.
  Damage cases[] = {
      {"cut inside the header", CfbDamage::kTooShort, [](Layout& l) { l.b.resize(100); }},
      {"cut after the header", CfbDamage::kTooShort, [](Layout& l) { l.b.resize(1000); }},
      {"cut in the large stream", CfbDamage::kChain,
       [](Layout& l) { l.b.resize(Layout::sector(l.u32(l.entry("large") + 116) + 4) + 100); }},
      {"not a compound file", CfbDamage::kSignature, [](Layout& l) { l.b[0] = 'M'; }},
      {"byte order", CfbDamage::kHeader, [](Layout& l) { l.put16(28, 0xFEFF); }},
      {"sector shift 0", CfbDamage::kHeader, [](Layout& l) { l.put16(30, 0); }},
      {"sector shift 12 in version 3", CfbDamage::kHeader, [](Layout& l) { l.put16(30, 12); }},
      {"small-sector shift", CfbDamage::kHeader, [](Layout& l) { l.put16(32, 9); }},
      {"no table sectors", CfbDamage::kHeader, [](Layout& l) { l.put32(44, 0); }},
      {"more table sectors than the file", CfbDamage::kHeader, [](Layout& l) { l.put32(44, 100000); }},
      {"table sector past the end", CfbDamage::kChain, [=](Layout& l) { l.put32(76, kFar); }},
      {"table sector listed twice", CfbDamage::kChain, [](Layout& l) {
         l.put32(44, 2);
         l.put32(80, l.u32(76));
       }},
      {"directory past the end", CfbDamage::kChain, [=](Layout& l) { l.put32(48, kFar); }},
      {"directory chain in a loop", CfbDamage::kChain, [](Layout& l) {
         // Needs a directory of at least two sectors: 13 entries at four a sector make four.
         uint32_t first = l.u32(48), second = l.fat(first);
         l.put32(l.fatEntry(second), first);
       }},
      {"large stream's chain in a loop", CfbDamage::kChain, [](Layout& l) {
         uint32_t start = l.u32(l.entry("large") + 116);
         // Counts on the platform having laid the stream out in consecutive sectors.
         l.put32(l.fatEntry(start + 3), start);
       }},
      {"large stream's chain past the end", CfbDamage::kChain, [=](Layout& l) {
         uint32_t start = l.u32(l.entry("large") + 116);
         l.put32(l.fatEntry(start + 1), kFar);
       }},
      {"large stream's chain broken off", CfbDamage::kChain, [](Layout& l) {
         uint32_t start = l.u32(l.entry("large") + 116);
         l.put32(l.fatEntry(start + 1), 0xFFFFFFFFu);
       }},
      {"two streams share sectors", CfbDamage::kChain, [](Layout& l) {
         uint32_t start = l.u32(l.entry("large") + 116);
         // The size must pass 4096, or the start would be taken as a number in the small-stream
         // container.
         l.put32(l.entry("s8") + 120, 5000);
         l.put32(l.entry("s8") + 116, start + 2);
       }},
      {"large stream longer than its chain", CfbDamage::kStreamSize,
       [](Layout& l) { l.put32(l.entry("large") + 120, 10u << 20); }},
      {"small stream past its container", CfbDamage::kChain,
       [](Layout& l) { l.put32(l.entry("small") + 116, 9999); }},
      {"small stream longer than its chain", CfbDamage::kStreamSize,
       [](Layout& l) { l.put32(l.entry("small") + 120, 3000); }},
      {"root entry's kind", CfbDamage::kDirectory, [](Layout& l) { l.b[Layout::sector(l.u32(48)) + 66] = 1; }},
      {"unknown entry kind", CfbDamage::kDirectory, [](Layout& l) { l.b[l.entry("small") + 66] = 7; }},
      {"entry is its own sibling", CfbDamage::kDirectory, [](Layout& l) {
         uint32_t i = 0;
         size_t e = l.entry("s3", &i);
         l.put32(e + 72, i);
       }},
      {"two entries point at each other", CfbDamage::kDirectory, [](Layout& l) {
         uint32_t a = 0, c = 0;
         size_t ea = l.entry("s2", &a), ec = l.entry("s5", &c);
         l.put32(ea + 68, c);
         l.put32(ec + 68, a);
       }},
      {"a storage is its own child", CfbDamage::kDirectory, [](Layout& l) {
         uint32_t i = 0;
         size_t e = l.entry("sub", &i);
         l.put32(e + 76, i);
       }},
      {"sibling past the directory", CfbDamage::kDirectory,
       [](Layout& l) { l.put32(l.entry("s4") + 68, 5000); }},
      {"root's child past the directory", CfbDamage::kDirectory,
       [](Layout& l) { l.put32(Layout::sector(l.u32(48)) + 76, 70000); }},
      {"100 bytes appended", CfbDamage::kTrailing, [](Layout& l) { l.b += std::string(100, 'g'); }},
      {"sectors appended past the table", CfbDamage::kTrailing, [](Layout& l) {
         // Each table sector describes 128 sectors, so this much on top of the file cannot all be
         // covered; a single table sector gives 65536 bytes.
         l.b += std::string(size_t(l.u32(44)) * 128 * 512, 'g');
       }},
  };
  for (const Damage& c : cases) {
    std::string bytes = good_;
    Layout l{bytes};
    c.apply(l);
    CfbReport r = checkBytes(bytes);
    EXPECT_EQ(int(c.expected), int(r.damage)) << c.what << ": " << r.what;
    EXPECT_FALSE(r.what.empty()) << c.what;
    if (r.damage != CfbDamage::kTooShort && r.damage != CfbDamage::kSignature) {
      EXPECT_NE(std::string::npos, r.what.find("damaged at offset")) << c.what << ": " << r.what;
    }
  }
}

// Every cut at a sector boundary and in the middle of one: refused, or, where only
// sectors nothing uses went, accepted; never anything else (and never a hang).
TEST_F(CfbCheck, EveryCutIsRefusedOrHarmless) {
  int refused = 0;
  for (size_t cut = 0; cut < good_.size(); cut += 256) {
    CfbReport r = checkBytes(good_.substr(0, cut));
    if (!r.ok()) ++refused;
  }
  // Leaves room for two accepted cuts, where the lost sectors were in use by nothing.
  EXPECT_GE(refused, int(good_.size() / 256) - 2);
}

TEST_F(CfbCheck, MessagesNameTheSizeAndTheOffset) {
  // 700 bytes hold the header and part of one sector, still too short.
  CfbReport r = checkBytes(good_.substr(0, 700));
  EXPECT_EQ("The file is too short to be a module (700 bytes).", r.what);
  std::string bytes = good_;
  Layout l{bytes};
  l.put16(30, 0);
  r = checkBytes(bytes);
  EXPECT_EQ(30u, r.offset);
  EXPECT_EQ("The file is damaged at offset 30: its sector size is damaged (version 3, sector shift 0).", r.what);
  r = CfbCheckFile(dir_.File("missing.stg").c_str());
  EXPECT_EQ(int(CfbDamage::kUnreadable), int(r.damage));
}

}  // namespace
