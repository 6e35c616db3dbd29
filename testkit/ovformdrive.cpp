// ovformdrive: the demo script's hands. Drives a running program's form from outside:
//   ovformdrive click CAPTION BUTTON [NEWCAPTION]   press the button; wait for NEWCAPTION
//   ovformdrive wait CAPTION TEXT                   wait until a window on the form shows TEXT
//   ovformdrive shot CAPTION FILE                   save the form's client area as a PNG file
//   ovformdrive close CAPTION                       close the form (system menu Close)
// It prints what it saw and ends with 0 when everything happened, 1 otherwise, 2 for a
// command line it does not understand. Every wait has a limit.
#include <cstdio>
#include <cstring>
#include <string>

#include "testkit/formdriver.h"
#include "testkit/testkit.h"

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "click") == 0) {
    HWND form = testkit::WaitForForm(argv[2]);
    if (!form) {
      std::printf("no form captioned \"%s\"\n", argv[2]);
      return 1;
    }
    HWND button = testkit::FindButton(form, argv[3]);
    if (!button || !testkit::ClickCentre(button)) {
      std::printf("no button \"%s\" on the form\n", argv[3]);
      return 1;
    }
    bool ok = argc < 5 || testkit::WaitForCaption(form, argv[4]);
    std::printf("clicked \"%s\"; the form's caption is now \"%s\"\n", argv[3],
                testkit::CaptionOf(form).c_str());
    return ok ? 0 : 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "wait") == 0) {
    HWND form = testkit::WaitForForm(argv[2]);
    if (!form) {
      std::printf("no form captioned \"%s\"\n", argv[2]);
      return 1;
    }
    bool ok = testkit::WaitForChildText(form, argv[3]) != nullptr;
    std::printf(ok ? "the form shows \"%s\"\n" : "the form does not show \"%s\"\n", argv[3]);
    return ok ? 0 : 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "shot") == 0) {
    // Drawn by the program itself through the window's DC: an X grab of the window by
    // name finds one of Wine's helper windows of that title, not the form.
    HWND form = testkit::WaitForForm(argv[2]);
    if (!form) {
      std::printf("no form captioned \"%s\"\n", argv[2]);
      return 1;
    }
    RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    bool ok = testkit::Screenshot(argv[3], form);
    std::printf(ok ? "saved \"%s\"\n" : "could not save \"%s\"\n", argv[3]);
    return ok ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
    HWND form = testkit::WaitForForm(argv[2]);
    bool ok = form && testkit::CloseForm(form);
    std::printf(ok ? "closing \"%s\"\n" : "no form captioned \"%s\"\n", argv[2]);
    return ok ? 0 : 1;
  }
  std::printf("usage: ovformdrive click CAPTION BUTTON [NEWCAPTION] | wait CAPTION TEXT | shot CAPTION FILE | close CAPTION\n");
  return 2;
}
