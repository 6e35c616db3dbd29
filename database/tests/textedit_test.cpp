// samples/textedit.obo run by ovrun on a copy of samples/letter.txt: the letter
// afterwards and the exit code (1: the closing words were found).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "testkit/testkit.h"
#include "textkit.h"

namespace {

TEST(TextEditSample, EditsReplacesFindsAndSavesTheLetter) {
  testkit::TestDataDir dir("ovdb_textedit");
  EXPECT_EQ(1u, textkit::RunSample(dir, "textedit.obo", "letter.txt", "TextEdit"));
  EXPECT_EQ(textkit::Golden("textedit_letter.txt"), textkit::ReadFile(dir.File("letter.txt")));
}

}  // namespace
