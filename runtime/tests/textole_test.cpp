// OLE objects in an application written as text, through ovrun.exe as a program: the
// first run embeds the test shape, pastes a copy, recolours the first and saves; its
// side file appears only then. A second run draws both in their colours, the side file
// read back holding both storages; the text names them through hidden lines.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "launchertest.h"
#include "olecls/oclstorage.h"
#include "testkit/formdriver.h"
#include "testkit/testkit.h"
#include "testshapereg.h"

using namespace launchertest;

namespace {

// The colour on the screen at the middle of an "Ole" control of another process.
COLORREF MiddleOf(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  HDC dc = GetDC(nullptr);
  COLORREF c = GetPixel(dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  ReleaseDC(nullptr, dc);
  return c;
}

// Window enumeration: appends each Ole control to the vector of HWNDs in list. A plain
// function, since the callback is stdcall on the 32-bit build.
BOOL CALLBACK AddOleControl(HWND w, LPARAM list) {
  char cls[64] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (std::string(cls) == "OrvanelOle") reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
  return TRUE;
}

// The form's caption once it no longer reads "Starting", then the two controls' colours.
std::string DriveOleApp(const char* caption) {
  HWND form = testkit::WaitForForm(caption, 90000);
  if (!form) return "no form";
  std::vector<HWND> controls;
  EnumChildWindows(form, AddOleControl, reinterpret_cast<LPARAM>(&controls));
  std::sort(controls.begin(), controls.end(), [](HWND a, HWND b) {
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    return ra.left < rb.left;
  });
  std::string seen = testkit::CaptionOf(form);
  SetForegroundWindow(form);
  Sleep(500);  // the pictures come with the first paint
  for (HWND c : controls) {
    char hex[16];
    snprintf(hex, sizeof hex, "|%06lx", (unsigned long)MiddleOf(c));
    seen += hex;
  }
  testkit::CloseForm(form);
  return seen;
}

std::vector<std::wstring> ControlStorages(const std::string& path) {
  std::vector<std::wstring> names;
  OCLStorage file(path.c_str(), 0, STGM_READ | STGM_SHARE_DENY_WRITE);
  if (!file.is()) return names;
  OCLStorage store(file.storage(), "OleControlStore", 0, STGM_READ | STGM_SHARE_EXCLUSIVE);
  if (!store.is()) return names;
  IEnumSTATSTG* e = nullptr;
  if (FAILED(store.storage()->EnumElements(0, nullptr, 0, &e))) return names;
  STATSTG st;
  while (e->Next(1, &st, nullptr) == S_OK) {
    names.push_back(std::wstring(st.type == STGTY_STORAGE ? L"+" : L"") + st.pwcsName);
    CoTaskMemFree(st.pwcsName);
  }
  e->Release();
  std::sort(names.begin(), names.end());
  return names;
}

const char kGreen[] = "00ff00", kRed[] = "0000ff";  // COLORREF bytes: blue, green, red

TEST(OvrunTextOle, ObjectsOfATextApplicationComeBackFromItsSideFile) {
  TestShapeRegistration shape;
  ASSERT_TRUE(shape.ok());
  testkit::TestDataDir dir("ovrun_textole");
  std::string path = dir.File("oleapp.obo");
  ASSERT_TRUE(CopyFileA((WinePath(OV_TEXTOLE_DIR) + "\\oleapp.obo").c_str(), path.c_str(), FALSE));
  std::string side = path.substr(0, path.rfind('.')) + ".orc";
  ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(side.c_str()));

  std::string seen;
  testkit::ProcessOutcome out = RunOvrunDriven("oleapp.obo -app OleApp", dir.Path(),
                                               [] { return DriveOleApp("Saved -1"); }, seen, 120000);
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
  EXPECT_EQ(std::string("Saved -1|") + kGreen + "|" + kRed, seen);
  std::string text = ReadWholeFile(path);
  EXPECT_NE(std::string::npos, text.find(".OleStorage = 1")) << text;
  EXPECT_NE(std::string::npos, text.find(".OleStorage = 2")) << text;
  EXPECT_EQ((std::vector<std::wstring>{L"+1", L"+2", L"NumberOfOleControls"}), ControlStorages(side));

  out = RunOvrunDriven("oleapp.obo -app OleApp", dir.Path(), [] { return DriveOleApp("Loaded 1 1"); }, seen,
                       120000);
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
  EXPECT_EQ(std::string("Loaded 1 1|") + kGreen + "|" + kRed, seen);
  EXPECT_EQ(text, ReadWholeFile(path)) << "a run without a save writes nothing";

  // The shape's server cannot save: the save fails in one box naming the module (and
  // no box about a partial text), the text and its side file stay as they were; the
  // next run finds both objects.
  const std::string ole = ReadWholeFile(side);
  SetEnvironmentVariableA(testshape::kFailSaveVariable, "1");
  // The failed save ends the start: the program ends after its box.
  out = RunOvrunDriven("oleapp.obo -app FailApp", dir.Path(), [] { return std::string("ended"); }, seen, 120000);
  SetEnvironmentVariableA(testshape::kFailSaveVariable, nullptr);
  ASSERT_TRUE(out.finished);
  std::string boxes;
  for (const auto& b : out.boxes) boxes += "[" + b.caption + ": " + b.text + "]";
  ASSERT_EQ(1u, out.boxes.size()) << boxes;
  EXPECT_NE(std::string::npos, out.boxes[0].text.find("oleapp.obo")) << out.boxes[0].text;
  EXPECT_EQ(text, ReadWholeFile(path));
  EXPECT_EQ(ole, ReadWholeFile(side));
  out = RunOvrunDriven("oleapp.obo -app OleApp", dir.Path(), [] { return DriveOleApp("Loaded 1 1"); }, seen,
                       120000);
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(std::string("Loaded 1 1|") + kGreen + "|" + kRed, seen);
}

}  // namespace
