// A text object file is the application's source: running it never writes it back.
// Each sample is copied to a folder of its own and run twice by ovrun.exe as a program,
// driven and closed from here as a person would; after each run its bytes are those it
// had, no side file appeared, and the second run starts as the first did (the same
// caption after one click, the same exit code).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "launchertest.h"
#include "testkit/formdriver.h"
#include "testkit/testkit.h"

using namespace launchertest;

namespace {

// The form application's run: one click, its caption, then closed.
std::string DriveFormDemo() {
  HWND form = testkit::WaitForForm("Orvanel form demo", 60000);
  if (!form) return "no form";
  HWND button = testkit::FindButton(form, "Click me");
  if (!button || !testkit::ClickCentre(button)) return "no button";
  testkit::WaitForCaption(form, "Clicked 1", 5000);
  std::string seen = testkit::CaptionOf(form);
  testkit::CloseForm(form);
  return seen;
}

// The text application's run: the label as it starts, two keys into the box, closed.
std::string DriveTextDemo() {
  HWND form = testkit::WaitForForm("Orvanel text demo", 60000);
  if (!form) return "no form";
  HWND label = testkit::FindChildOfClass(form, "OrvanelLabel"), box = testkit::FindChildOfClass(form, "Edit");
  if (!label || !box) return "no controls";
  std::string seen = testkit::CaptionOf(label) + "|" + testkit::CaptionOf(box);
  for (char c : std::string("ab")) PostMessageA(box, WM_CHAR, (WPARAM)c, 1);
  testkit::WaitForCaption(label, "You typed: ab", 5000);
  seen += "|" + testkit::CaptionOf(label);
  testkit::CloseForm(form);
  return seen;
}

TEST(OvrunTextSource, RunningASampleTwiceLeavesItsFileAsItWas) {
  struct Case {
    const char* file;
    const char* app;
    std::function<std::string()> drive;
    const char* seen;
    long exitCode;
  } cases[] = {
      {"hello.obo", "Hello", [] { return std::string(); }, "", 120},
      {"formdemo.obo", "FormDemo", DriveFormDemo, "Clicked 1", 41},
      {"textdemo.obo", "TextDemo", DriveTextDemo, "Type below||You typed: ab", 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testkit::TestDataDir dir(std::string("ovrun_textsource_") + c.app);
    std::string path = dir.File(c.file);
    ASSERT_TRUE(CopyFileA((WinePath(OV_SAMPLES_DIR) + "\\" + c.file).c_str(), path.c_str(), FALSE));
    const std::string original = ReadWholeFile(path);
    ASSERT_FALSE(original.empty());
    std::string side = path.substr(0, path.rfind('.')) + ".oro";
    long first = 0;
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE(run);
      std::string seen;
      testkit::ProcessOutcome out =
          RunOvrunDriven(std::string(c.file) + " -app " + c.app, dir.Path(), c.drive, seen);
      ASSERT_TRUE(out.finished);
      EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
      EXPECT_EQ(c.seen, seen);
      long code = (long)out.exitCode;
      EXPECT_EQ(c.exitCode, code);
      if (run == 1) first = code;
      EXPECT_EQ(first, code) << "the second run starts where the first ended";
      EXPECT_TRUE(ReadWholeFile(path) == original) << "the source was written back:\n" << ReadWholeFile(path);
      EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(side.c_str())) << side;
    }
  }
}

// A source the user cannot write, or that went while it ran, closes without a box.
TEST(OvrunTextSource, AReadOnlyOrDeletedSourceClosesWithoutABox) {
  testkit::TestDataDir dir("ovrun_textsource_bad");
  std::string path = dir.File("formdemo.obo");
  ASSERT_TRUE(CopyFileA((WinePath(OV_SAMPLES_DIR) + "\\formdemo.obo").c_str(), path.c_str(), FALSE));
  for (const char* what : {"read-only", "deleted"}) {
    SCOPED_TRACE(what);
    if (std::string(what) == "read-only") SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    std::string mode = what, seen;
    testkit::ProcessOutcome out = RunOvrunDriven(
        "formdemo.obo -app FormDemo", dir.Path(),
        [&] {
          HWND form = testkit::WaitForForm("Orvanel form demo", 60000);
          if (!form) return std::string("no form");
          if (mode == "deleted") {
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path.c_str());
          }
          testkit::ClickCentre(testkit::FindButton(form, "Click me"));
          testkit::WaitForCaption(form, "Clicked 1", 5000);
          std::string caption = testkit::CaptionOf(form);
          testkit::CloseForm(form);
          return caption;
        },
        seen);
    ASSERT_TRUE(out.finished);
    EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
    EXPECT_EQ("Clicked 1", seen);
    EXPECT_EQ(41u, out.exitCode);
  }
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str())) << "a deleted source stays deleted";
}

}  // namespace
