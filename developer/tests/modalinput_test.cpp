// The name prompt answered by the test: OK, Cancel, the caller's text shown, 63
// characters kept whole, 200 typed or set cut to 63 with nothing written past the text.
#include "developer/modalinput.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "developer/executemodal.h"
#include "testkit/testkit.h"

namespace {

// The caller's text with guard bytes behind it.
struct Guarded {
  // Both members are char arrays, so guard starts right behind text with no padding, and a write
  // one past the end lands in guard[0].
  char text[TModalInput::kTextSize];
  char guard[16];
};

// Set hands over the whole string in one call, Typed sends one character at a time. An edit
// control's own text limit holds back typing but not text set by a program, so the cut to 63 is
// tried both ways.
enum class Entry { Set, Typed };

struct Case {
  const char* name;
  const char* start;  // the caller's text
  std::string enter;  // "" enters nothing
  Entry how;
  int button;
  int result;
  std::string text;  // the caller's text afterwards
};

TEST(NamePrompt, AnswersAndText) {
  const std::string k63(63, 'n'), k200(200, 't');
  const Case cases[] = {
      {"OK with a text", "", "Form1", Entry::Set, IDOK, IDOK, "Form1"},
      {"OK on an empty text", "", "", Entry::Set, IDOK, IDOK, ""},
      {"Cancel with an empty text", "", "", Entry::Set, IDCANCEL, IDCANCEL, ""},
      {"Cancel keeps the caller's text", "Old", "Typed", Entry::Set, IDCANCEL, IDCANCEL, "Old"},
      {"OK keeps the caller's text untouched", "Old", "", Entry::Set, IDOK, IDOK, "Old"},
      {"63 characters kept whole", "", k63, Entry::Typed, IDOK, IDOK, k63},
      {"200 typed keep 63", "", k200, Entry::Typed, IDOK, IDOK, k200.substr(0, 63)},
      {"200 set keep 63", "", k200, Entry::Set, IDOK, IDOK, k200.substr(0, 63)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Guarded g;
    // The fill must come before strcpy, which then overwrites only the start text and its
    // terminator.
    std::memset(&g, 'x', sizeof g);
    std::strcpy(g.text, c.start);
    TModalInput prompt(nullptr, "Add method", "Method name:", g.text);
    std::string shown, title, label;
    testkit::BoxAnswerer answerer;
    // The lambda captures by reference and must be scripted before ExecuteModal, which returns
    // only once the box is closed.
    answerer.Script(c.button, [&](HWND box) {
      char caption[64] = "";
      ::GetWindowTextA(box, caption, sizeof caption);
      title = caption;
      label = testkit::ItemText(box, TInputDialog::IdPrompt);
      shown = testkit::ItemText(box, TInputDialog::IdEdit);
      // The edit keeps what it showed, which is how "Old" comes back after OK.
      if (c.enter.empty()) return 0;
      if (c.how == Entry::Set) {
        testkit::SetItemText(box, TInputDialog::IdEdit, c.enter.c_str());
      } else {
        // Clearing first keeps the typed characters from joining the start text.
        HWND edit = ::GetDlgItem(box, TInputDialog::IdEdit);
        ::SendMessageA(edit, WM_SETTEXT, 0, LPARAM(""));
        for (char ch : c.enter) ::SendMessageA(edit, WM_CHAR, WPARAM(ch), 1);
      }
      return 0;
    });
    EXPECT_EQ(c.result, ExecuteModal(prompt));
    EXPECT_EQ("Add method", title);
    EXPECT_EQ("Method name:", label);
    EXPECT_EQ(c.start, shown);
    EXPECT_EQ(c.text, std::string(g.text));
    // The guard has no terminator, so it is compared by length.
    EXPECT_EQ(std::string(sizeof g.guard, 'x'), std::string(g.guard, sizeof g.guard));
  }
}

}  // namespace
