// What the end-to-end tests of forms over text files share: ovrun.exe runs a program in
// a test folder while another thread finds its form and works it as a person would
// (boundformkit.h: clicks, typed characters, the program's boxes answered), then the
// file is read back.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "boundformkit.h"

namespace formrun {

using Form = boundform::BoundForm;

// Waits up to 10 s until the box shows text: "" then, otherwise what it showed.
inline std::string BoxShows(HWND box, const std::string& text) {
  std::string seen;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20))
    if ((seen = testkit::TextOf(box)) == text) return "";
  return "\"" + seen + "\"";
}

// Puts text in place of the box's whole text as a paste does (a lone CR or LF stays one).
inline void Paste(HWND box, const std::string& text) {
  SendMessageTimeoutA(box, EM_SETSEL, 0, -1, SMTO_ABORTIFHUNG, 5000, nullptr);
  SendMessageTimeoutA(box, EM_REPLACESEL, TRUE, (LPARAM)text.c_str(), SMTO_ABORTIFHUNG, 5000, nullptr);
}

// Runs "ovrun program -app app" in dir, answering its boxes as boxes says, while drive
// works the form (found by caption and the name box's first text); drive answers "ok"
// or what went wrong, which *seen gets.
inline testkit::ProcessOutcome Run(const std::string& dir, const std::string& program, const std::string& app,
                                   const std::string& caption, const std::string& nameText,
                                   testkit::ProcessBoxes& boxes,
                                   const std::function<std::string(Form&)>& drive, std::string* seen) {
  std::thread driver([&] {
    Form w;
    *seen = boundform::FindBoundForm(w, caption, nameText);
    if (seen->empty()) *seen = drive(w);
    if (*seen == "ok") return;
    testkit::Screenshot(boundform::Artefact(app + "_failed.png"));
    boundform::Terminate(w.pid);
  });
  testkit::ProcessOutcome out = boxes.Run(
      "\"" + testkit::ProgramFolder() + "\\ovrun.exe\" " + program + " -app " + app, 120000, dir.c_str());
  driver.join();
  return out;
}

}  // namespace formrun
