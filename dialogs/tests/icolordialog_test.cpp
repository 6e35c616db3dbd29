// "ColorDialog" without running it: a new object's values, Color marking the object
// changed, the stream block (golden bytes of revisions 1 and 2, the colours round trip,
// newer and cut blocks refused) and clone.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "cdlgkit.h"
#include "dialogs/icolordialog.h"

namespace {

using namespace cdlgkit;

// Basic statements reach the object by this name, so each test here gives its objects names of
// their own.
iColorDialog* NewColor(const char* name) { return iColorDialog::Native(NewObject("ColorDialog", name)); }

// Lowest byte first, the order the block uses for its numbers: U32(0x102030) gives the bytes 30 20
// 10 00.
Bytes U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// The block holds all 16 custom colours, 64 bytes, even when none was set: Customs(0, 0) is what
// an untouched object writes.
Bytes Customs(uint32_t first, uint32_t step) {
  Bytes b;
  for (uint32_t i = 0; i < 16; ++i) b = Cat({b, U32(first + i * step)});
  return b;
}

}  // namespace

TEST(ColorDialogProperties, NewObjectAndColor) {
  iColorDialog* d = NewColor("Colour");
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(std::to_string(0x01000000), BasicValue("Colour.Color"));
  EXPECT_EQ(uint32_t(CC_RGBINIT), d->Data().Flags);
  EXPECT_EQ("", BasicValue("Colour.Title", "String"));
  // Saving with TRUE clears the changed mark, so the S_OK at the end can come only from setting
  // Color.
  SaveBytes(*d, TRUE);
  ASSERT_TRUE(RunBasic("Colour.Color = 3368601").ok);
  EXPECT_EQ(std::to_string(0x336699), BasicValue("Colour.Color"));
  EXPECT_EQ(S_OK, d->IsDirty());
}

TEST(ColorDialogStream, TheColoursAreKept) {
  iColorDialog* d = NewColor("Kept");
  ASSERT_TRUE(RunBasic("Kept.Title = \"Paint\"\nKept.Color = 1056816").ok);
  for (int i = 0; i < 16; ++i) d->Data().CustColors[i] = TColor(COLORREF(0x010101 * i));
  // The first byte is the revision of ColorDialog's own part, the second that of the CommonDialog
  // base. Flags, title, Color and the custom colours follow in that order. 1056816 set from Basic
  // is 0x102030.
  const Bytes golden = Cat({{2, 1}, U32(CC_RGBINIT), Text("Paint"), U32(0x102030), Customs(0, 0x010101)});
  EXPECT_EQ(golden, SaveBytes(*d));

  iColorDialog* back = NewColor("KeptBack");
  SaveBytes(*back, TRUE);
  LoadBytes(*back, golden);
  EXPECT_EQ(golden, SaveBytes(*back));
  EXPECT_EQ(S_FALSE, back->IsDirty());
  EXPECT_EQ(std::to_string(0x102030), BasicValue("KeptBack.Color"));
  EXPECT_EQ(0x0f0f0fu, back->Data().CustColors[15].GetValue());
}

// A block of the first revision ends after the title: flags and title load, the colours
// stay as they were. Revision 0 reads the same and marks the object changed.
TEST(ColorDialogStream, FirstRevisionBlocksLoad) {
  iColorDialog* d = NewColor("Old");
  // CC_FULLOPEN is not among a new object's flags, so finding it after the load proves that the
  // flags came from the block.
  const Bytes old = Cat({{1, 1}, U32(CC_RGBINIT | CC_FULLOPEN), Text("Before")});
  SaveBytes(*d, TRUE);
  LoadBytes(*d, old);
  EXPECT_EQ(S_FALSE, d->IsDirty());
  EXPECT_EQ(uint32_t(CC_RGBINIT | CC_FULLOPEN), d->Data().Flags);
  EXPECT_EQ("Before", BasicValue("Old.Title", "String"));
  EXPECT_EQ(std::to_string(0x01000000), BasicValue("Old.Color"));
  // Written back in the current form.
  EXPECT_EQ(Cat({{2, 1}, U32(CC_RGBINIT | CC_FULLOPEN), Text("Before"), U32(0x01000000), Customs(0, 0)}),
            SaveBytes(*d));

  LoadBytes(*d, Cat({{0, 1}, U32(CC_RGBINIT), Text("Zero")}));
  EXPECT_EQ(S_OK, d->IsDirty());
  EXPECT_EQ("Zero", BasicValue("Old.Title", "String"));
}

TEST(ColorDialogStream, NewerAndDamagedBlocksAreRefused) {
  iColorDialog* d = NewColor("Refuser");
  ASSERT_TRUE(RunBasic("Refuser.Color = 255\nRefuser.Title = \"kept\"").ok);
  const Bytes kept = SaveBytes(*d);
  // The fields without the two revision bytes: put behind another pair, they make a block in which
  // only the revision is wrong.
  const Bytes fields(kept.begin() + 2, kept.end());
  // refusedAs must occur in the exception's text. It tells which level refused the block, the
  // class or its base.
  struct Case {
    const char* what;
    Bytes block;
    const char* refusedAs;
  } cases[] = {
      {"class revision 3", Cat({{3, 1}, fields}), "ColorDialog"},
      {"base revision 2", Cat({{2, 2}, fields}), "CommonDialog"},
      {"revision 2 cut in the custom colours", Bytes(kept.begin(), kept.end() - 3), "ColorDialog"},
      {"revision 2 without colours", Cat({{2, 1}, U32(1), Text("t")}), "ColorDialog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      LoadBytes(*d, c.block);
      ADD_FAILURE() << "loaded";
    } catch (const ObjectLoadFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(c.refusedAs)) << e.what();
    }
    // A refused block must leave the object as it was. The last case shows this best: its title
    // "t" differs from "kept" and would appear here if fields were stored before the whole block
    // had been read.
    EXPECT_EQ(kept, SaveBytes(*d));
  }
  // Every shorter beginning of a good block is tried, from no bytes at all to one byte too few.
  for (size_t n = 0; n < kept.size(); ++n) {
    try {
      LoadBytes(*d, Bytes(kept.begin(), kept.begin() + n));
      ADD_FAILURE() << "loaded the first " << n << " bytes";
    } catch (const ObjectLoadFailed&) {
    }
  }
  EXPECT_EQ(kept, SaveBytes(*d));
}

TEST(ColorDialogClone, CopiesTheTitle) {
  iColorDialog* from = NewColor("CloneFrom");
  ASSERT_TRUE(RunBasic("CloneFrom.Title = \"T\"\nCloneFrom.Color = 99").ok);
  iColorDialog* to = NewColor("CloneTo");
  to->clone(*from);
  EXPECT_EQ("T", BasicValue("CloneTo.Title", "String"));
  // The source's 99 is not carried over; the target keeps a new object's colour.
  EXPECT_EQ(std::to_string(0x01000000), BasicValue("CloneTo.Color"));
}
