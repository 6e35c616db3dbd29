// The "Bitmap" stream block: golden bytes of a file bitmap and of a memory image, a
// memory image kept byte for byte, blocks passed over to their end, damaged blocks
// refused with the old image kept, a seeded mutation run; the copy; the text unload
// outside a text object file.
#include <gtest/gtest.h>

#include <string>

#include "bitmapkit.h"
#include "store/storeexcept.h"
#include "store/valstring.h"
#include "testkit/testkit.h"

namespace {

using namespace bitmapkit;

// Appends v least significant byte first, whatever the machine's own order, so the expected blocks
// are fixed bytes: 99 becomes 63 00 00 00 in hex.
void U32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// The length written in front counts the closing zero. An empty string therefore takes five bytes,
// a length of 1 and the zero, and "C:\pic.bmp" has a length of 11.
void Str(Bytes& b, const std::string& s) {
  U32(b, uint32_t(s.size() + 1));
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}

// The block's head: revision, kind, flags, stretch mode, name, id.
Bytes Head(uint8_t revision, uint32_t kind, uint8_t flags, uint32_t mode, const std::string& name, uint32_t id) {
  Bytes b{revision};
  U32(b, kind);
  b.push_back(flags);
  U32(b, mode);
  Str(b, name);
  U32(b, id);
  return b;
}

// A 1 x 1 24-bit DIB, blue-green-red 10 20 30: 40 header bytes and one padded row.
Bytes OnePixel() {
  Bytes b;
  BITMAPINFOHEADER h = {sizeof h, 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&h);
  b.assign(p, p + sizeof h);
  // Three colour bytes and one zero, because a DIB row is padded to a multiple of four bytes. The
  // whole image is 44 bytes.
  for (uint8_t v : {10, 20, 30, 0}) b.push_back(v);
  return b;
}

// A 1 x 1 8-bit DIB with two colours (40 + 8 + 4 bytes); colours overrides biClrUsed.
Bytes TwoColours(uint32_t colours = 2) {
  Bytes b;
  // The colour count goes into the header alone; the two colour entries and the row below stay as
  // they are. With 200 the header asks for 40 + 800 + 4 = 844 bytes while 52 are present.
  BITMAPINFOHEADER h = {sizeof h, 1, 1, 1, 8, BI_RGB, 0, 0, 0, colours, 0};
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&h);
  b.assign(p, p + sizeof h);
  for (uint8_t v : {0, 0, 0, 0, 255, 255, 255, 0, 1, 0, 0, 0}) b.push_back(v);
  return b;
}

// Builds the block of a persistent memory image: the head, a marker, the image's size and its
// bytes. A size of 0xFFFFFFFF stands for the true size of dib; another value is written as given,
// so a test can make the size field disagree with the bytes that follow.
Bytes MemoryBlock(const Bytes& dib, uint32_t marker = 99, uint32_t size = 0xFFFFFFFF) {
  Bytes b = Head(1, 3, 2, 3, "", 0xFFFFFFFF);
  U32(b, marker);
  U32(b, size == 0xFFFFFFFF ? uint32_t(dib.size()) : size);
  b.insert(b.end(), dib.begin(), dib.end());
  return b;
}

// Copies the bytes into a movable global block and unlocks it again. The handle is not freed here;
// it passes to the caller, and the tests hand it on to Give.
HGLOBAL Global(const Bytes& b) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, b.size());
  std::memcpy(GlobalLock(g), b.data(), b.size());
  GlobalUnlock(g);
  return g;
}

// Answers empty bytes when there is no DIB, so a lost image shows up as a difference in a
// comparison instead of a null access.
Bytes ImageOf(IWBitmap* b) {
  TDib* dib = b->bitmap().getDib();
  return dib ? Packed(*dib) : Bytes();
}

TEST(BitmapStream, GoldenBytesOfAFileBitmap) {
  std::string n;
  IWBitmap* b = NewBitmap("Filed", &n);
  RunBasic(n + ".FileName = \"C:\\pic.bmp\"\n" + n + ".StretchBltMode = \"Halftone\"");
  Bytes want = Head(1, 2, 2, 4, "C:\\pic.bmp", 0xFFFFFFFF);
  EXPECT_EQ(want, SaveBytes(*b));
  IWBitmap* c = NewBitmap("FiledBack");
  // The returned count must equal the block's length, which shows that the reader used all of it.
  EXPECT_EQ(want.size(), LoadBytes(*c, want));
  EXPECT_EQ("C:\\pic.bmp", c->bitmap().sourceName());
  EXPECT_EQ(4, c->bitmap().stretchMode());
  EXPECT_EQ(1, c->bitmap().reloadFlag()) << "loads from its file on first need";
  // Saved again while the reload is still pending: the block is made from the recorded name and
  // mode, with no image needed.
  EXPECT_EQ(want, SaveBytes(*c));
  // Not persistent: no name, id 0.
  RunBasic(n + ".Persistent = False");
  // Clearing Persistent empties the name and sets the id to 0, and takes the 2 out of the flags
  // byte. The kind and the stretch mode are still written.
  EXPECT_EQ(Head(1, 2, 0, 4, "", 0), SaveBytes(*b));
}

TEST(BitmapStream, GoldenBytesOfAMemoryImageKeptByteForByte) {
  IWBitmap* b = NewBitmap("Memory");
  Give(b, Global(OnePixel()));
  EXPECT_EQ(kBmpFromDib, b->bitmap().sourceKind());
  Bytes want = MemoryBlock(OnePixel());
  EXPECT_EQ(want, SaveBytes(*b));
  // A larger image round trip: the DIB comes back byte for byte.
  IWBitmap* big = NewBitmap("MemoryBig");
  // At 24 bits a row of 13 pixels is 39 bytes and is padded to 40, so this round trip also covers
  // rows with padding.
  Give(big, MakeDib(13, 7, [](int x, int y) { return RGB(x * 19, y * 31, x ^ y); }));
  Bytes saved = SaveBytes(*big);
  IWBitmap* back = NewBitmap("MemoryBack");
  EXPECT_EQ(saved.size(), LoadBytes(*back, saved));
  EXPECT_EQ(ImageOf(big), ImageOf(back));
  EXPECT_EQ(13, back->pdGetWidth());
  EXPECT_EQ(0, back->bitmap().reloadFlag());
  EXPECT_EQ(saved, SaveBytes(*back));
}

TEST(BitmapStream, BlocksWithoutAnImageAreReadToTheirEnd) {
  IWBitmap* b = NewBitmap("Passed");
  Give(b, Global(OnePixel()));
  // Without the persistent flag the block ends after its head: no marker, size or image follows,
  // although the object still holds its picture.
  b->pdSetPersistent(0);
  Bytes plain = SaveBytes(*b);
  EXPECT_EQ(Head(1, 3, 0, 3, "", 0), plain);
  Bytes withTail = plain;
  // One byte that belongs to whatever comes next in the stream. The count returned below must
  // leave it out, or the next object would be read from the wrong place.
  withTail.push_back(0xEE);
  IWBitmap* c = NewBitmap("PassedBack");
  // The target starts with an image, so the check after loading proves that a block without one
  // clears the old picture.
  Give(c, Global(OnePixel()));
  EXPECT_EQ(plain.size(), LoadBytes(*c, withTail));
  EXPECT_FALSE(c->bitmap().bitmapValid());
  // Size 0, and a block of another marker: passed over, no image.
  Bytes empty = MemoryBlock(Bytes());
  EXPECT_EQ(empty.size(), LoadBytes(*c, empty));
  EXPECT_FALSE(c->bitmap().bitmapValid());
  // Marker 7 with nine bytes of content. The reader must use the size to step over them, so the
  // count returned includes those nine bytes.
  Bytes other = MemoryBlock(Bytes(9, 0x55), 7);
  EXPECT_EQ(other.size(), LoadBytes(*c, other));
  EXPECT_FALSE(c->bitmap().bitmapValid());
}

TEST(BitmapStream, DamagedBlocksAreRefusedAndTheOldImageKept) {
  IWBitmap* b = NewBitmap("Guarded");
  Bytes good = MemoryBlock(TwoColours());
  LoadBytes(*b, good);
  const Bytes before = ImageOf(b);
  // Checked before the damaged blocks are tried; if the good block had not loaded, the later
  // comparisons could pass with two empty images.
  ASSERT_EQ(TwoColours(), before);
  Bytes cut = MemoryBlock(OnePixel());
  // The size field still says 44, but 41 bytes are left in the stream.
  cut.resize(cut.size() - 3);
  Bytes shortDib = OnePixel();
  // Half of the 40-byte header, so its fields cannot all be read.
  const Bytes headerOnly(shortDib.begin(), shortDib.begin() + 20);
  // A whole header and two of the row's four bytes. MemoryBlock writes the size as 42, which
  // agrees with the stream, so the fault can be found by working out what the header needs.
  shortDib.resize(42);
  struct Case {
    const char* what;
    Bytes block;
  } cases[] = {
      {"revision 2", [] { Bytes x = MemoryBlock(OnePixel()); x[0] = 2; return x; }()},
      {"size past the end of the stream", MemoryBlock(OnePixel(), 99, 0x7FFFFFF0)},
      {"another marker's size past the end", MemoryBlock(OnePixel(), 5, 1000)},
      {"size short of what the header needs", MemoryBlock(shortDib)},
      {"header claiming more colours than the block", MemoryBlock(TwoColours(200))},
      {"a header only", MemoryBlock(headerOnly)},
      {"bits cut short", cut},
      {"kind 7", Head(1, 7, 2, 3, "x", 1)},
      {"kind 0", Head(1, 0, 2, 3, "x", 1)},
      {"unknown flag bits", Head(1, 2, 0x82, 3, "x", 1)},
      {"empty", Bytes()},
  };
  // All cases run against the same object, so each one also shows that the refusals before it left
  // the object usable and its image unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      LoadBytes(*b, c.block);
      // Reached when LoadBytes returns normally. An exception of another type is not caught here
      // and fails the test as well.
      ADD_FAILURE() << "loaded";
    } catch (const ObjectLoadFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("Bitmap")) << e.what();
    }
    EXPECT_EQ(before, ImageOf(b));
    EXPECT_EQ(kBmpFromDib, b->bitmap().sourceKind());
  }
}

// Every mutation of a good block loads or is refused with the load error.
TEST(BitmapStream, SeededMutationsLoadOrAreRefused) {
  const Bytes good = MemoryBlock(TwoColours());
  // The seed is fixed, so a failing round can be repeated; the round's number is printed with the
  // size check below.
  testkit::FuzzRandom rnd(0xB17A5);
  IWBitmap* b = NewBitmap("Mutated");
  int loaded = 0, refused = 0;
  for (int i = 0; i < 300; ++i) {
    Bytes m = good;
    // One to four bytes are replaced. Two replacements may hit the same place or write the value
    // already there, so a round can leave the block as it was.
    int flips = 1 + int(rnd.Below(4));
    for (int k = 0; k < flips; ++k) m[rnd.Below(unsigned(m.size()))] = uint8_t(rnd.Next());
    // About one block in five is also cut, possibly to nothing.
    if (rnd.Below(5) == 0) m.resize(rnd.Below(unsigned(m.size())));
    try {
      LoadBytes(*b, m);
      ++loaded;
      if (TDib* dib = b->bitmap().getDib()) {
        // The size worked out from the loaded header must fit in the memory really held, or later
        // use of the image would read past its end. A block that loads without an image has
        // nothing to check.
        EXPECT_LE(IWBitmap::PackedSize(*dib), GlobalSize(dib->GetHandle())) << i;
      }
    } catch (const ObjectLoadFailed&) {
      ++refused;
    }
  }
  // Both counts must be above zero, otherwise the run would have exercised one of the two outcomes
  // and proved nothing about the other.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

TEST(BitmapCopy, MemoryImagesAreCopiedOthersReload) {
  IWBitmap* a = NewBitmap("CopyFrom");
  Give(a, Global(OnePixel()));
  a->pdSetStretchBltMode(4);
  IWBitmap* b = NewBitmap("CopyTo");
  b->clone(*a);
  ASSERT_TRUE(b->bitmap().bitmapValid());
  EXPECT_EQ(OnePixel(), ImageOf(b));
  // The pixels are equal but the handles differ: each object has its own memory, so changing or
  // freeing one image leaves the other intact.
  EXPECT_NE(a->bitmap().getDib()->GetHandle(), b->bitmap().getDib()->GetHandle());
  EXPECT_EQ(4, b->bitmap().stretchMode());
  EXPECT_EQ(kBmpFromDib, b->bitmap().sourceKind());

  IWBitmap* f = NewBitmap("CopyFile");
  // For a resource the clone takes over the kind, name and id and is marked for reload, in place
  // of receiving pixels.
  f->bitmap().setSource(kBmpFromResource, "lib.dll", 12);
  IWBitmap* g = NewBitmap("CopyFileTo");
  g->clone(*f);
  EXPECT_EQ(kBmpFromResource, g->bitmap().sourceKind());
  EXPECT_EQ("lib.dll", g->bitmap().sourceName());
  EXPECT_EQ(12, g->bitmap().resourceId());
  EXPECT_EQ(1, g->bitmap().reloadFlag());
}

TEST(BitmapText, UnloadWritesTheFixedFieldsThenTheSourceByKind) {
  std::string n;
  IWBitmap* b = NewBitmap("Texted", &n);
  // LoadType comes first, because setting FileName while the type is still file-based would try to
  // load lib.dll as a bitmap file.
  RunBasic(n + ".LoadType = \"ResourceBased\"\n" + n + ".FileName = \"lib.dll\"\n" + n + ".ResId = 5");
  ValString text("");
  EXPECT_EQ(-1, b->imTextUnload("  ", &text));
  const std::string t = text.str();
  size_t at = 0;
  // Each search starts at the previous match, so the names must appear in this order. After a miss
  // the position stays, and the remaining names are still checked.
  for (const char* name : {".CacheBitmap", ".Persistent", ".StretchBltMode", ".LoadType", ".FileName", ".ResId"}) {
    size_t found = t.find(name, at);
    EXPECT_NE(std::string::npos, found) << name << " in " << t;
    if (found != std::string::npos) at = found;
  }
  // Read back with a With block: the same source.
  std::string m;
  IWBitmap* c = NewBitmap("TextedBack", &m);
  // The unloaded lines begin with a dot, so the With block supplies the object they apply to.
  RunBasic("With " + m + "\n" + t + "End With");
  EXPECT_EQ(kBmpFromResource, c->bitmap().sourceKind());
  EXPECT_EQ("lib.dll", c->bitmap().sourceName());
  EXPECT_EQ(5, c->bitmap().resourceId());

  // A memory image with no text-resource file: the fixed fields only, the image kept.
  IWBitmap* d = NewBitmap("TextedMemory");
  Give(d, Global(OnePixel()));
  ValString mem("");
  EXPECT_EQ(-1, d->imTextUnload("", &mem));
  EXPECT_EQ(std::string::npos, mem.str().find("FileName")) << mem.str();
  EXPECT_NE(std::string::npos, mem.str().find("LoadType")) << mem.str();
  EXPECT_EQ(OnePixel(), ImageOf(d));
  // Not persistent: the fixed fields only.
  b->pdSetPersistent(0);
  ValString plain("");
  b->imTextUnload("", &plain);
  EXPECT_EQ(std::string::npos, plain.str().find("FileName")) << plain.str();
}

}  // namespace
