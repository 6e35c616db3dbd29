// Type-ahead selection with keys typed on a list box and on combo boxes: the buffer and
// the selection after each sequence, the combo's edit field showing the buffer.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "inputkit.h"
#include "owlext/typesel.h"
#include "testkit/formdriver.h"
#include "testkit/testkit.h"
#include "winlib/applicat.h"

namespace {

using inputkit::Input;

const char* const kItems[] = {"apple", "abacus", "abc", "abd", "banana", "b c", "cherry"};

class THost : public TWindow {
 public:
  THost() : TWindow(nullptr, "type-ahead test") {
    Attr.Style = WS_POPUP | WS_VISIBLE;
    Attr.X = 40;
    Attr.Y = 40;
    Attr.W = 300;
    Attr.H = 260;
  }
};

struct Step {
  const char* typed;  // characters; '\b' is backspace
  const char* buffer;
  int selected;
};

// Each sequence starts on a fresh buffer (the list cleared and filled again).
struct Sequence {
  const char* name;
  Step steps[4];
};

// The list is unsorted: rows in the order above.
const Sequence kSequences[] = {
    {"the prefix grows", {{"a", "a", 0}, {"b", "ab", 1}, {"c", "abc", 2}, {nullptr, nullptr, 0}}},
    {"a character no row continues",
     {{"ab", "ab", 1}, {"x", "ab", 1}, {"Q", "ab", 1}, {nullptr, nullptr, 0}}},
    // No row starts with "ab ": each space steps to the next row starting with "ab".
    {"space steps after ab", {{"abd", "abd", 3}, {"\b", "ab", 1}, {"  ", "ab", 3}, {nullptr, nullptr, 0}}},
    {"a space that a row continues", {{"b", "b", 4}, {" ", "b ", 5}, {"c", "b c", 5}, {nullptr, nullptr, 0}}},
    {"backspace on an empty buffer",
     {{"\b", "", -1}, {"b\b", "", 0}, {"\b\b", "", 0}, {nullptr, nullptr, 0}}},
    {"case and other characters", {{"CH", "CH", 6}, {"\x1b\t", "CH", 6}, {nullptr, nullptr, 0}}},
};

// Types a step: backspace and escape as keys, the rest as characters.
bool TypeStep(Input& input, const char* typed) {
  for (const char* c = typed; *c; ++c) {
    bool ok = *c == '\b'     ? input.Key(VK_BACK)
              : *c == '\x1b' ? input.Key(VK_ESCAPE)
              : *c == '\t'   ? true
                             : input.Char(*c);
    if (!ok) return false;
  }
  return true;
}

template <class Box>
void Refill(Box& box) {
  box.ClearList();
  for (const char* item : kItems) box.AddString(item);
  box.SetSelIndex(-1);
}

template <class Box>
void RunSequences(Box& box, HWND typingWindow, const std::function<std::string()>& shown) {
  Input input;
  for (const Sequence& s : kSequences) {
    SCOPED_TRACE(s.name);
    Refill(box);
    ASSERT_TRUE(Input::Focus(typingWindow));
    for (const Step& step : s.steps) {
      if (!step.typed) break;
      SCOPED_TRACE(step.typed);
      ASSERT_TRUE(TypeStep(input, step.typed));
      EXPECT_STREQ(box.GetBuffer().data(), step.buffer);
      EXPECT_EQ(box.GetSelIndex(), step.selected);
      if (shown) {
        EXPECT_EQ(shown(), step.buffer);
      }
    }
  }
  EXPECT_NO_THROW(TApplication::ResumeThrow());
}

TEST(TypeSel, TypingSelectsInAListBox) {
  THost host;
  auto* list = new TTypeSelList(&host, 201, 10, 10, 200, 150);
  list->Attr.Style &= ~LBS_SORT;
  ASSERT_TRUE(host.Create());
  RunSequences(*list, list->HWindow, nullptr);

  // Clearing the list empties the buffer: the next character starts a new prefix.
  Input input;
  Refill(*list);
  ASSERT_TRUE(Input::Focus(list->HWindow));
  ASSERT_TRUE(input.Text("ab"));
  EXPECT_STREQ(list->GetBuffer().data(), "ab");
  list->ClearList();
  EXPECT_STREQ(list->GetBuffer().data(), "");
  EXPECT_EQ(list->GetCount(), 0);
  for (const char* item : kItems) list->AddString(item);
  ASSERT_TRUE(input.Char('c'));
  EXPECT_STREQ(list->GetBuffer().data(), "c");
  EXPECT_EQ(list->GetSelIndex(), 6);
}

TEST(TypeSel, TypingSelectsInAComboAndItsEditShowsTheBuffer) {
  THost host;
  auto* combo = new TTypeSelCombo(&host, 202, 10, 10, 200, 150, CBS_DROPDOWN);
  ASSERT_TRUE(host.Create());
  HWND edit = testkit::FindChildOfClass(combo->HWindow, "Edit");
  ASSERT_NE(edit, nullptr);
  RunSequences(*combo, edit, [&] { return combo->GetText(); });

  Input input;
  Refill(*combo);
  ASSERT_TRUE(Input::Focus(edit));
  ASSERT_TRUE(input.Text("ba"));
  EXPECT_EQ(combo->GetText(), "ba");
  EXPECT_EQ(combo->GetSelIndex(), 4);
  combo->ClearList();
  EXPECT_STREQ(combo->GetBuffer().data(), "");
  EXPECT_EQ(combo->GetText(), "");
}

TEST(TypeSel, TypingSelectsInADropDownList) {
  THost host;
  auto* combo = new TTypeSelCombo(&host, 203, 10, 10, 200, 150, CBS_DROPDOWNLIST);
  ASSERT_TRUE(host.Create());
  RunSequences(*combo, combo->HWindow, nullptr);
}

}  // namespace
