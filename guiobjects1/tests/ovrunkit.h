// What the tests that run a program through ovrun.exe share: the module written into a
// fresh folder, ovrun run there with its boxes answered, and a thread that finds the
// program's form and works it as a person would.
#pragma once

#include <windows.h>

#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "testkit/formdriver.h"
#include "testkit/testkit.h"

namespace ovrunkit {

// The centre of a window, in screen pixels.
inline POINT CentreOf(HWND w) {
  RECT r = {};
  GetWindowRect(w, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Writes module as file in a fresh folder and runs "ovrun file -app app" there (at most
// timeoutMs) while drive works the form captioned caption, found within 60 s with the
// program idle; drive answers "" or what went wrong, which *seen gets. A drive that
// failed leaves the program to end by the time limit or by itself.
inline testkit::ProcessOutcome RunDriven(const std::string& file, const std::string& module,
                                         const std::string& app, const std::string& caption,
                                         const std::function<std::string(HWND form, DWORD pid)>& drive,
                                         std::string* seen, DWORD timeoutMs = 120000) {
  testkit::TestDataDir dir("ovrun_" + app);
  {
    std::ofstream f(dir.File(file), std::ios::binary);
    f << module;
  }
  std::thread driver([&] {
    HWND form = testkit::WaitForForm(caption, 60000);
    if (!form) {
      *seen = "no form \"" + caption + "\"";
      return;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(form, &pid);
    if (HANDLE p = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid)) {
      WaitForInputIdle(p, 30000);
      CloseHandle(p);
    }
    *seen = drive(form, pid);
    if (!seen->empty()) testkit::Screenshot(testkit::ProgramFolder() + "\\" + app + "_failed.png");
  });
  testkit::ProcessBoxes boxes;
  testkit::ProcessOutcome out =
      boxes.Run("\"" + testkit::ProgramFolder() + "\\ovrun.exe\" " + file + " -app " + app, timeoutMs,
                dir.Path().c_str());
  driver.join();
  return out;
}

}  // namespace ovrunkit
