// "FindDialog" without a window: a new object's values, the flag properties (a table),
// the find string's limit, the stream block (flags and title, not the text) and clone.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "cdlgkit.h"
#include "dialogs/ifinddialog.h"
#include "utils/xexception.h"
#include "winlib/applicat.h"

namespace {

using namespace cdlgkit;

// The name also serves as the variable in the Basic statements below, and ObjectStore::find looks
// the object up by it.
iFindDialog* NewFind(const char* name) { return iFindDialog::Native(NewObject("FindDialog", name)); }

// Lowest byte first, as the block stores the flags word.
Bytes U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

}  // namespace

TEST(FindDialogProperties, NewObjectReads) {
  iFindDialog* d = NewFind("FreshFind");
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(uint32_t(kFiDown), d->Data().Flags);
  // Room for 80 characters and the terminating null, which is the limit the find string test below
  // runs into.
  EXPECT_EQ(81, d->Data().BuffSize);
  // Basic's True reads as -1 and False as 0. SearchDown is the one property here that starts as
  // True, because kFiDown is the only flag set.
  EXPECT_EQ("-1", BasicValue("FreshFind.SearchDown"));
  EXPECT_EQ("0", BasicValue("FreshFind.MatchCase"));
  EXPECT_EQ("0", BasicValue("FreshFind.MatchWholeWord"));
  EXPECT_EQ("", BasicValue("FreshFind.FindString", "String"));
  EXPECT_EQ(nullptr, d->DialogWindow());
}

TEST(FindDialogProperties, FlagsFromBasic) {
  struct Case {
    const char* property;
    uint32_t bit;
  } cases[] = {
      {"DisableUpDown", kFiNoUpDown},       {"DisableMatchCase", kFiNoMatchCase},
      {"DisableWholeWord", kFiNoWholeWord}, {"HideUpDown", kFiHideUpDown},
      {"HideMatchCase", kFiHideMatchCase},  {"HideWholeWord", kFiHideWholeWord},
      {"MatchCase", kFiMatchCase},          {"MatchWholeWord", kFiWholeWord},
  };
  iFindDialog* d = NewFind("Flags");
  // Clears the changed mark, so that the S_FALSE at the end says something about the setters.
  SaveBytes(*d, TRUE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    const std::string p = std::string("Flags.") + c.property;
    ASSERT_TRUE(RunBasic(p + " = True").ok);
    // The whole word is compared, not just the bit: a setter that touched a neighbouring flag
    // would fail here. Setting the property back to False returns the word to kFiDown, the state
    // the next row starts from.
    EXPECT_EQ(uint32_t(kFiDown) | c.bit, d->Data().Flags);
    EXPECT_EQ("-1", BasicValue(p));
    ASSERT_TRUE(RunBasic(p + " = False").ok);
    EXPECT_EQ(uint32_t(kFiDown), d->Data().Flags);
    EXPECT_EQ("0", BasicValue(p));
  }
  // SearchDown is kept out of the table because its bit is already set. Clearing it leaves no flag
  // at all.
  ASSERT_TRUE(RunBasic("Flags.SearchDown = False").ok);
  EXPECT_EQ(0u, d->Data().Flags);
  EXPECT_EQ(S_FALSE, d->IsDirty());  // no setter marks the object changed
}

TEST(FindDialogProperties, FindStringKeepsEightyCharacters) {
  ASSERT_NE(nullptr, NewFind("Text"));
  ASSERT_TRUE(RunBasic("Text.FindString = \"" + std::string(100, 'q') + "\"").ok);
  EXPECT_EQ(std::string(80, 'q'), BasicValue("Text.FindString", "String"));
  // Null is passed to the native method directly. It differs from the empty string below, which
  // does clear the text.
  iFindDialog::Native(ObjectStore::find("Text"))->pdSetFindString(nullptr);  // ignored
  EXPECT_EQ(std::string(80, 'q'), BasicValue("Text.FindString", "String"));
  ASSERT_TRUE(RunBasic("Text.FindString = \"\"").ok);
  EXPECT_EQ("", BasicValue("Text.FindString", "String"));
}

TEST(FindDialogStream, FlagsAndTitleButNotTheText) {
  iFindDialog* d = NewFind("FindSaved");
  ASSERT_TRUE(RunBasic("FindSaved.Title = \"Look\"\nFindSaved.MatchCase = True\n"
                       "FindSaved.FindString = \"needle\"")
                  .ok);
  // Class revision, base revision, flags and title. "needle" appears nowhere in the block, so a
  // loaded object starts with an empty find string.
  const Bytes golden = Cat({{1, 1}, U32(kFiDown | kFiMatchCase), Text("Look")});
  EXPECT_EQ(golden, SaveBytes(*d));
  iFindDialog* back = NewFind("FindLoaded");
  LoadBytes(*back, golden);
  EXPECT_EQ("Look", BasicValue("FindLoaded.Title", "String"));
  EXPECT_EQ("-1", BasicValue("FindLoaded.MatchCase"));
  EXPECT_EQ("", BasicValue("FindLoaded.FindString", "String"));
  try {
    // Flags 0 and title "x" differ from what the object holds, so the last comparison would show
    // it if a block of the newer revision were stored in part before being refused.
    LoadBytes(*back, Cat({{2, 1}, U32(0), Text("x")}));
    ADD_FAILURE() << "loaded";
  } catch (const ObjectLoadFailed& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("FindDialog")) << e.what();
  }
  EXPECT_EQ(golden, SaveBytes(*back));
}

TEST(FindDialogClone, CopiesFlagsAndTitle) {
  iFindDialog* from = NewFind("FindCloneFrom");
  ASSERT_TRUE(RunBasic("FindCloneFrom.Title = \"T\"\nFindCloneFrom.HideUpDown = True\n"
                       "FindCloneFrom.FindString = \"x\"")
                  .ok);
  iFindDialog* to = NewFind("FindCloneTo");
  to->clone(*from);
  // Equal blocks mean equal flags and title. The find string is not in the block, so it needs the
  // check of its own that follows.
  EXPECT_EQ(SaveBytes(*from), SaveBytes(*to));
  EXPECT_EQ("", BasicValue("FindCloneTo.FindString", "String"));
}

// Without an application object Show asserts, as the modal run does; Hide before any
// Show does nothing.
TEST(FindDialogShow, HideFirstAndNoApplication) {
  iFindDialog* d = NewFind("Early");
  ASSERT_TRUE(RunBasic("Early.Hide").ok);
  EXPECT_EQ(nullptr, d->DialogWindow());
  // The test depends on no application object having been made earlier in the process. If there is
  // one it stops here, before imShow is called.
  ASSERT_EQ(nullptr, GetApplicationObject());
  try {
    d->imShow();
    ADD_FAILURE() << "shown";
  } catch (const XAssert& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("app")) << e.what();
  }
  // The failed Show must not leave a window pointer behind.
  EXPECT_EQ(nullptr, d->DialogWindow());
}
