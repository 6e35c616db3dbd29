// "FontDialog" without running it: its properties from Basic (a table), sizes refused,
// the "Font" reference and the values it gives, the stream block and clone.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "cdlgkit.h"
#include "dialogs/ifontdialog.h"

namespace {

using namespace cdlgkit;

// Objects are told apart by name in Basic, which is why the table test below makes up a new name
// for each row.
iFontDialog* NewFont(const char* name) { return iFontDialog::Native(NewObject("FontDialog", name)); }

// Lowest byte first, as the block stores the flags word.
Bytes U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Replaces every "D." of text with name + ".".
std::string Named(std::string text, const std::string& name) {
  // The search goes on behind the inserted name and its dot. With "FontSet1", "D.Size" becomes
  // "FontSet1.Size" and at moves from 0 to 9, the "S". Without that step a name ending in "D"
  // would be found again and again.
  for (size_t at = 0; (at = text.find("D.", at)) != std::string::npos; at += name.size() + 1)
    text.replace(at, 1, name);
  return text;
}

}  // namespace

TEST(FontDialogProperties, NewObjectReads) {
  iFontDialog* d = NewFont("FreshFont");
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(uint32_t(kFoInitialFlags), d->Data().Flags);
  // The expression is put behind "FreshFont.", so the last row becomes the comparison
  // "FreshFont.Font = Nothing" and reads -1 for True. The Allow properties read -1 from the start,
  // as the initial flags forbid no choice.
  struct Case {
    const char* expression;
    const char* type;
    const char* value;
  } cases[] = {
      {"FaceName", "String", ""},  {"Size", "Single", "0"},        {"Bold", "Long", "0"},
      {"Italic", "Long", "0"},     {"Color", "Long", "16777216"},  {"AllowEffects", "Long", "-1"},
      {"AllowFaceSelect", "Long", "-1"}, {"AllowStyleSelect", "Long", "-1"}, {"AllowSizeSelect", "Long", "-1"},
      {"OnlyTrueType", "Long", "0"}, {"LimitSize", "Long", "0"},  {"SizeMin", "Long", "0"},
      {"Font = Nothing", "Long", "-1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value, BasicValue(std::string("FreshFont.") + c.expression, c.type)) << c.expression;
}

// Each row: statements on a new "FontDialog" named D, an expression and what it reads,
// and the flags word afterwards when it matters.
TEST(FontDialogProperties, SettersFromBasic) {
  // Far longer than a LOGFONT face name, which has room for 31 characters and the terminating
  // null; the row using it expects exactly those 31.
  const std::string longFace(300, 'f');
  // Sizes are kept in tenths: 10.55 reads back as 10.5, and 3276.7 is 32767 tenths, the largest a
  // signed 16-bit number holds. Any nonzero value counts as True, so Italic = 7 reads -1.
  // AllowFaceSelect, AllowStyleSelect and AllowSizeSelect are stored inverted: False sets the
  // matching "No" flag and True clears it, while AllowEffects = False clears kFoEffects.
  struct Case {
    std::string statements;
    std::string expression;
    const char* type;
    std::string value;
    uint32_t flags;  // 0: not checked
  } cases[] = {
      {"D.Size = 10.55", "D.Size", "Single", "10.5", 0},
      {"D.Size = 0", "D.Size", "Single", "0", 0},
      {"D.Size = 8.2", "D.Size", "Single", "8.2", 0},
      {"D.Size = 0.7", "D.Size", "Single", "0.7", 0},
      {"D.Size = 3276.7", "D.Size", "Single", "3276.7", 0},
      {"D.Bold = True", "D.Bold", "Long", "-1", 0},
      {"D.Bold = True\nD.Bold = False", "D.Bold", "Long", "0", 0},
      {"D.Italic = 7", "D.Italic", "Long", "-1", 0},
      {"D.Strikethru = True", "D.Strikethru", "Long", "-1", 0},
      {"D.Underline = True", "D.Underline", "Long", "-1", 0},
      {"D.Color = 255", "D.Color", "Long", "255", 0},
      {"D.FaceName = \"Courier New\"", "D.FaceName", "String", "Courier New", 0},
      {"D.FaceName = \"" + longFace + "\"", "D.FaceName", "String", std::string(31, 'f'), 0},
      {"D.AllowFaceSelect = False", "D.AllowFaceSelect", "Long", "0", kFoInitialFlags | kFoNoFaceSelect},
      {"D.AllowStyleSelect = False", "D.AllowStyleSelect", "Long", "0", kFoInitialFlags | kFoNoStyleSelect},
      {"D.AllowSizeSelect = False", "D.AllowSizeSelect", "Long", "0", kFoInitialFlags | kFoNoSizeSelect},
      {"D.AllowSizeSelect = False\nD.AllowSizeSelect = True", "D.AllowSizeSelect", "Long", "-1", kFoInitialFlags},
      {"D.OnlyAnsi = True", "D.OnlyAnsi", "Long", "-1", kFoInitialFlags | kFoAnsiOnly},
      {"D.OnlyFixedPitch = True", "D.OnlyFixedPitch", "Long", "-1", kFoInitialFlags | kFoFixedPitchOnly},
      {"D.OnlyTrueType = True", "D.OnlyTrueType", "Long", "-1", kFoInitialFlags | kFoTrueTypeOnly},
      {"D.AllowEffects = False", "D.AllowEffects", "Long", "0", kFoInitialFlags & ~uint32_t(kFoEffects)},
      {"D.LimitSize = True", "D.LimitSize", "Long", "-1", kFoInitialFlags | kFoLimitSize},
      {"D.SizeMin = 8\nD.SizeMax = 72", "D.SizeMin & \",\" & D.SizeMax", "String", "8,72", 0},
      {"D.SizeMin = 72\nD.SizeMax = 8", "D.SizeMin & \",\" & D.SizeMax", "String", "72,8", 0},  // as given
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statements);
    // A new object for each row, so the expected flags can be written as a change to
    // kFoInitialFlags and no row depends on the one before.
    const std::string name = "FontSet" + std::to_string(++n);
    iFontDialog* d = NewFont(name.c_str());
    ASSERT_NE(nullptr, d);
    // Clears the changed mark before the statements run; the S_FALSE at the end of the row is then
    // about the setters alone.
    SaveBytes(*d, TRUE);
    BasicOutcome out = RunBasic(Named(c.statements, name));
    ASSERT_TRUE(out.ok) << out.error;
    // Statements and expression must be given the same name, or the value would be read from
    // another object.
    EXPECT_EQ(c.value, BasicValue(Named(c.expression, name), c.type));
    if (c.flags) {
      EXPECT_EQ(c.flags, d->Data().Flags);
    }
    EXPECT_EQ(S_FALSE, d->IsDirty());  // no setter marks the object changed
  }
  // The weight's threshold.
  iFontDialog* w = NewFont("Weights");
  // The limit is strict: 500 is not bold, 501 is. 400 comes last to show that Bold follows the
  // weight back down.
  for (LONG weight : {500L, 501L, 600L, 400L}) {
    // Written straight into the record, because Bold from Basic takes only True or False and
    // cannot give a weight next to the limit.
    w->Data().LogFont.lfWeight = weight;
    EXPECT_EQ(weight > 500 ? "-1" : "0", BasicValue("Weights.Bold")) << weight;
  }
}

// A size whose tenths the dialog cannot hold is refused with a Basic error and the size
// kept; a null face is ignored.
TEST(FontDialogProperties, BadValuesAreRefusedOrIgnored) {
  ASSERT_NE(nullptr, NewFont("Bad"));
  ASSERT_TRUE(RunBasic("Bad.Size = 12\nBad.FaceName = \"Arial\"").ok);
  // 3276.8 would be 32768 tenths, one more than the largest size accepted above, and -0.1 is a
  // single tenth below zero. Together they mark both ends of the range, which zero itself belongs
  // to.
  for (const char* size : {"-5", "1E9", "3276.8", "-0.1"}) {
    BasicOutcome out = RunBasic(std::string("Bad.Size = ") + size);
    EXPECT_FALSE(out.ok) << size;
    EXPECT_NE(std::string::npos, out.error.find("Size")) << out.error;
    // Checked after each refusal, so a bad size that was stored before the error was raised is
    // noticed at once.
    EXPECT_EQ("12", BasicValue("Bad.Size", "Single")) << size;
  }
  // Null is passed to the native method directly, past Basic. An existing face must survive it.
  iFontDialog::Native(ObjectStore::find("Bad"))->pdSetFaceName(nullptr);
  EXPECT_EQ("Arial", BasicValue("Bad.FaceName", "String"));
}

// Only a Font is taken: it gives the face, style and size; Nothing clears it; another
// object is ignored, the Font kept.
TEST(FontDialogProperties, FontReference) {
  // This is the only test here that creates a Font object, so the call comes before
  // NewObject("Font").
  PublishFonts();
  iFontDialog* d = NewFont("Chooser");
  ASSERT_NE(nullptr, NewObject("Font", "ChooserFont"));
  ASSERT_NE(nullptr, NewObject("OpenDialog", "NotAFont"));
  ASSERT_TRUE(RunBasic("ChooserFont.FaceName = \"Courier New\"\nChooserFont.Size = 14\n"
                       "ChooserFont.Italic = True\nSet Chooser.Font = ChooserFont")
                  .ok);
  // Two references compare equal when they name the same object, so this shows that the Font
  // itself is held and not only its values. The three reads after it show the values taken from
  // it.
  EXPECT_EQ("-1", BasicValue("Chooser.Font = ChooserFont"));
  EXPECT_EQ("Courier New", BasicValue("Chooser.FaceName", "String"));
  EXPECT_EQ("14", BasicValue("Chooser.Size", "Single"));
  EXPECT_EQ("-1", BasicValue("Chooser.Italic"));

  // Whether the statement itself succeeds is left open, and its error text is only printed on a
  // failure. What counts is that the earlier Font is still the one referred to.
  BasicOutcome other = RunBasic("Set Chooser.Font = NotAFont");
  EXPECT_EQ("-1", BasicValue("Chooser.Font = ChooserFont")) << other.error;
  ASSERT_TRUE(RunBasic("Set Chooser.Font = Nothing").ok);
  EXPECT_EQ("-1", BasicValue("Chooser.Font = Nothing"));
  EXPECT_EQ("Courier New", BasicValue("Chooser.FaceName", "String"));  // the values stay
  // No clearing save came first, so this also relies on a new object starting out unmarked.
  EXPECT_EQ(S_FALSE, d->IsDirty());
}

// Flags and title only: loaded into an object with other values, the face, size and
// colour are those of a new object.
TEST(FontDialogStream, FlagsAndTitleOnly) {
  iFontDialog* d = NewFont("FontSaved");
  ASSERT_TRUE(RunBasic("FontSaved.Title = \"Type face\"\nFontSaved.OnlyTrueType = True\n"
                       "FontSaved.FaceName = \"Arial\"\nFontSaved.Size = 9\nFontSaved.Color = 255")
                  .ok);
  // Face, size and colour were set above but add nothing to the block. Only OnlyTrueType shows, as
  // a bit in the flags word, and the title.
  const Bytes golden = Cat({{1, 1}, U32(kFoInitialFlags | kFoTrueTypeOnly), Text("Type face")});
  EXPECT_EQ(golden, SaveBytes(*d));
  iFontDialog* back = NewFont("FontLoaded");
  LoadBytes(*back, golden);
  EXPECT_EQ("Type face", BasicValue("FontLoaded.Title", "String"));
  EXPECT_EQ("-1", BasicValue("FontLoaded.OnlyTrueType"));
  EXPECT_EQ("", BasicValue("FontLoaded.FaceName", "String"));
  EXPECT_EQ("0", BasicValue("FontLoaded.Size", "Single"));
  EXPECT_EQ("16777216", BasicValue("FontLoaded.Color"));

  // The first block has good fields behind a class revision that is too new; the second has the
  // right revision but lacks the last byte of its title. Both must be refused in the name of
  // FontDialog.
  for (const Bytes& bad : {Cat({{2, 1}, Bytes(golden.begin() + 2, golden.end())}), Bytes(golden.begin(), golden.end() - 1)}) {
    try {
      LoadBytes(*back, bad);
      ADD_FAILURE() << "loaded";
    } catch (const ObjectLoadFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("FontDialog")) << e.what();
    }
  }
  // After both refusals the object still writes the block it was loaded from.
  EXPECT_EQ(golden, SaveBytes(*back));
}

TEST(FontDialogClone, CopiesTheTitle) {
  iFontDialog* from = NewFont("FontCloneFrom");
  ASSERT_TRUE(RunBasic("FontCloneFrom.Title = \"T\"\nFontCloneFrom.FaceName = \"Arial\"").ok);
  iFontDialog* to = NewFont("FontCloneTo");
  to->clone(*from);
  EXPECT_EQ("T", BasicValue("FontCloneTo.Title", "String"));
  // Clone takes the title along but not the face, so the target still has a new object's empty
  // name.
  EXPECT_EQ("", BasicValue("FontCloneTo.FaceName", "String"));
}
