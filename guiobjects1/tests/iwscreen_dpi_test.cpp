// The screen's factors and the scale conversions at a resolution other than the test
// display's 96 dpi. The prefix's "LogPixels" is set to 120 for a child run of this same
// program, which runs the At120Dpi cases and nothing else; the value the prefix had is
// put back whatever happens. Every Wine process reads the value when it starts, so the
// test runs alone (RUN_SERIAL): a neighbour started meanwhile would see 120 too.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "formkit.h"
#include "guiobjects1/iwscreen.h"
#include "guiobjects1/scalerect.h"

namespace {

using formkit::MakeForm;

const char kChildVariable[] = "OV_DPI_CHILD";
const char kDesktopKey[] = "Control Panel\\Desktop";

bool InChild() { return std::getenv(kChildVariable) != nullptr; }

int Caps(int index) {
  HDC dc = GetDC(nullptr);
  int v = GetDeviceCaps(dc, index);
  ReleaseDC(nullptr, dc);
  return v;
}

// The prefix's LogPixels for the time of one scope: the old value (or its absence) is
// written back by the destructor.
class LogPixelsScope {
 public:
  explicit LogPixelsScope(DWORD dpi) {
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_,
                        nullptr) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    DWORD size = sizeof old_, type = 0;
    had_ = RegQueryValueExA(key_, "LogPixels", nullptr, &type, (BYTE*)&old_, &size) == ERROR_SUCCESS &&
           type == REG_DWORD;
    set_ = RegSetValueExA(key_, "LogPixels", 0, REG_DWORD, (const BYTE*)&dpi, sizeof dpi) == ERROR_SUCCESS;
  }
  ~LogPixelsScope() {
    if (!key_) return;
    if (had_)
      RegSetValueExA(key_, "LogPixels", 0, REG_DWORD, (const BYTE*)&old_, sizeof old_);
    else
      RegDeleteValueA(key_, "LogPixels");
    RegCloseKey(key_);
  }
  bool set() const { return set_; }

 private:
  HKEY key_ = nullptr;
  DWORD old_ = 0;
  bool had_ = false, set_ = false;
};

// Runs this program again with the At120Dpi cases only; its exit code, or -1.
long RunChildAt120Dpi() {
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string line = std::string("\"") + self + "\" --gtest_brief=1 --gtest_filter=At120Dpi.*";
  SetEnvironmentVariableA(kChildVariable, "1");
  STARTUPINFOA si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableA(kChildVariable, nullptr);
  if (!started) return -1;
  long code = -1;
  if (WaitForSingleObject(pi.hProcess, 300000) == WAIT_OBJECT_0) {
    DWORD exit = 0;
    GetExitCodeProcess(pi.hProcess, &exit);
    code = (long)exit;
  } else {
    TerminateProcess(pi.hProcess, 99);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

TEST(AnotherDpi, TheCasesPassAt120DotsPerInch) {
  if (InChild()) GTEST_SKIP() << "the child runs the cases themselves";
  long code;
  {
    LogPixelsScope dpi(120);
    ASSERT_TRUE(dpi.set());
    code = RunChildAt120Dpi();
  }
  EXPECT_EQ(0, code) << "a case failed at 120 dpi (its output is above)";
  // The prefix is back at the display's resolution for the processes to come.
  EXPECT_EQ(96, Caps(LOGPIXELSX));
}

// ---- the cases of the child ----

class At120Dpi : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!InChild()) GTEST_SKIP() << "runs in the child at 120 dpi";
    ASSERT_EQ(120, Caps(LOGPIXELSX)) << "the prefix's LogPixels did not reach this process";
    ASSERT_EQ(120, Caps(LOGPIXELSY));
  }
};

TEST_F(At120Dpi, TheScreenHasTwelveTwipsToThePixel) {
  formkit::TestApp();
  ObjectStore::PublishObjectDLL("oviui1");
  EXPECT_EQ(12, IWScreen::TwipsPerPixelX());
  EXPECT_EQ(12, IWScreen::TwipsPerPixelY());
  EXPECT_EQ("12", formkit::RunBasicValue("Screen.TwipsPerPixelX"));
  EXPECT_EQ("12", formkit::RunBasicValue("Screen.TwipsPerPixelY"));
  EXPECT_EQ(std::to_string(GetSystemMetrics(SM_CXSCREEN) * 12), formkit::RunBasicValue("Screen.Width"));
  EXPECT_EQ(std::to_string(GetSystemMetrics(SM_CYSCREEN) * 12), formkit::RunBasicValue("Screen.Height"));
  // Without a scale, twips and pixels convert through the same factor (half a pixel
  // rounds up).
  LongRect p = ScaleRect::UnitsToPixels(nullptr, {1440, 720, 120, 246});
  EXPECT_EQ(120, p.left);
  EXPECT_EQ(60, p.top);
  EXPECT_EQ(10, p.width);
  EXPECT_EQ(21, p.height);
  LongRect t = ScaleRect::PixelsToTwips({120, 60, 1, -2});
  EXPECT_EQ(1440, t.left);
  EXPECT_EQ(720, t.top);
  EXPECT_EQ(12, t.width);
  EXPECT_EQ(-24, t.height);
}

TEST_F(At120Dpi, AWindowMovedInTwipsTakesTwelveTwipsAPixel) {
  IWForm* f = MakeForm("DpiMoved");
  ASSERT_NE(nullptr, f);
  formkit::RunBasic("  DpiMoved.BorderStyle = 0\n  DpiMoved.Move 1440, 1440, 1440, 720");
  f->imLoad();
  ASSERT_NE(nullptr, f->HWindow);
  RECT r;
  ASSERT_TRUE(GetWindowRect(f->HWindow, &r));
  EXPECT_EQ(120, r.left);
  EXPECT_EQ(120, r.top);
  EXPECT_EQ(120, r.right - r.left);
  EXPECT_EQ(60, r.bottom - r.top);
  // And back: the stored twips are what was set.
  EXPECT_EQ("1440", formkit::RunBasicValue("DpiMoved.Left"));
  EXPECT_EQ("720", formkit::RunBasicValue("DpiMoved.Height"));
  f->imUnload();
}

// The scale modes of a shown form: each unit's twips are fixed, its pixels follow the
// screen (the Character mode keeps 120 by 240 twips).
TEST_F(At120Dpi, TheScaleModesConvertThroughTheScreensFactor) {
  IWForm* f = MakeForm("DpiScaled");
  ASSERT_NE(nullptr, f);
  formkit::RunBasic("  DpiScaled.Move 0, 0, 7200, 4800");
  f->imLoad();
  ASSERT_NE(nullptr, f->HWindow);
  RECT client;
  GetClientRect(f->Client()->HWindow, &client);
  ASSERT_GT(client.right, 0);
  struct Row {
    ScaleMode mode;
    double twipsX, twipsY;  // twips per unit
  } rows[] = {
      {kScaleTwip, 1, 1},
      {kScalePoint, 20, 20},
      {kScalePixel, 12, 12},
      {kScaleCharacter, 120, 240},
      {kScaleInch, 1440, 1440},
      {kScaleMillimeter, 1440 / 25.4, 1440 / 25.4},
      {kScaleCentimeter, 1440 / 2.54, 1440 / 2.54},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.mode));
    f->pdSetScaleMode(row.mode);
    EXPECT_NEAR(client.right * 12 / row.twipsX, f->pdGetScaleWidth(), 1e-3 * client.right);
    EXPECT_NEAR(client.bottom * 12 / row.twipsY, f->pdGetScaleHeight(), 1e-3 * client.bottom);
    // One unit converts to its twips / 12 pixels.
    ScaleRect* s = f->Scale();
    ASSERT_NE(nullptr, s);
    EXPECT_NEAR(row.twipsX / 12, (double)s->PixelsPerUnitX(), 1e-4);
    EXPECT_NEAR(row.twipsY / 12, (double)s->PixelsPerUnitY(), 1e-4);
  }
  f->imUnload();
}

}  // namespace
