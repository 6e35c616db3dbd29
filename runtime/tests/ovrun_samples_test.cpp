// The samples of automation objects and errors, a VBX control and an OLE object, each run
// by ovrun.exe from a folder of its own as a person runs it: its form awaited by the
// caption the sample gives it and closed, and the run's exit code the one its comment
// promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>

#include "launchertest.h"
#include "testkit/formdriver.h"
#include "testkit/testkit.h"
#include "testshapereg.h"

using namespace launchertest;

namespace {

// Runs "ovrun file -app app" on a copy of the sample while drive works its window.
testkit::ProcessOutcome RunSample(const std::string& file, const std::string& app,
                                  const std::function<std::string()>& drive, std::string& seen) {
  testkit::TestDataDir dir("ovrun_sample_" + app);
  if (!CopyFileA((WinePath(OV_SAMPLES_DIR) + "\\" + file).c_str(), dir.File(file).c_str(), FALSE)) {
    seen = "could not copy " + file;
    return testkit::ProcessOutcome();
  }
  return RunOvrunDriven(file + " -app " + app, dir.Path(), drive, seen);
}

// A drive that waits for the form captioned caption and closes it: the caption, or what
// it found instead.
std::function<std::string()> CloseWhenCaptioned(const std::string& caption) {
  return [caption] {
    HWND form = testkit::WaitForForm(caption, 60000);
    if (!form) return "no form captioned \"" + caption + "\"";
    testkit::CloseForm(form);
    return caption;
  };
}

TEST(OvrunSamples, TheAutomationSampleCountsWordsAndCatchesBothErrors) {
  std::string seen;
  testkit::ProcessOutcome out = RunSample(
      "autodemo.obo", "AutoDemo", [] { return std::string(); }, seen);
  ASSERT_TRUE(out.finished) << seen;
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
  EXPECT_EQ(25u, out.exitCode);  // five words, two errors caught
}

// The listing of Try and Catch in docs/writing-applications.md is the sample's code as it
// stands (there inside Startup, four blanks deeper).
TEST(OvrunSamples, TheReadmesErrorListingIsTheAutomationSamples) {
  std::istringstream readme(ReadWholeFile(WinePath(OV_SAMPLES_DIR) + "\\..\\docs\\writing-applications.md"));
  std::string line, listing;
  bool on = false;
  while (std::getline(readme, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!on) {
      on = line == "<!-- from samples/autodemo.obo -->";
    } else if (line.compare(0, 4, "    ") == 0) {
      listing += "    " + line.substr(4) + "\n";
    } else {
      break;
    }
  }
  ASSERT_FALSE(listing.empty());
  std::string sample = ReadWholeFile(WinePath(OV_SAMPLES_DIR) + "\\autodemo.obo");
  sample.erase(std::remove(sample.begin(), sample.end(), '\r'), sample.end());
  EXPECT_NE(std::string::npos, sample.find(listing)) << listing;
}

TEST(OvrunSamples, TheVbxSampleShowsTheMeterAndReadsItsValueBack) {
  std::string seen;
  testkit::ProcessOutcome out = RunSample("vbxdemo.obo", "VbxDemo", CloseWhenCaptioned("Meter at 75%"), seen);
  ASSERT_TRUE(out.finished) << seen;
  EXPECT_EQ("Meter at 75%", seen);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
  EXPECT_EQ(75u, out.exitCode);
}

TEST(OvrunSamples, TheOleSampleEmbedsTheRegisteredShape) {
  TestShapeRegistration server;
  ASSERT_TRUE(server.ok());
  std::string seen;
  testkit::ProcessOutcome out =
      RunSample("oledemo.obo", "OleDemo", CloseWhenCaptioned("A Green shape"), seen);
  ASSERT_TRUE(out.finished) << seen;
  EXPECT_EQ("A Green shape", seen);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
  EXPECT_EQ(1u, out.exitCode);  // "Embedded"
}

}  // namespace
