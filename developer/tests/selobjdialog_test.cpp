// The "Select object" dialog answered by the test: the list of names, type-ahead, the
// preselected name, OK and Cancel, the untyped-reference rules and a long name kept
// whole.
#include "developer/selobjdialog.h"

#include <gtest/gtest.h>

#include <string>

#include "developer/executemodal.h"
#include "devkit.h"
#include "owlext/typesel.h"
#include "testkit/testkit.h"

namespace {

using namespace devkit;

// A list whose fill adds nothing: the dialog over an empty store.
class TEmptySelObj : public TSelObjDialog {
 public:
  using TSelObjDialog::TSelObjDialog;
  // Takes the place of the base fill, so the list stays at 0 rows even though LoadObjects has put
  // its types in the store.
  void FillList() override { ObjectList()->ClearList(); }
};

// 2 + 78 = 80 characters, which still fits the 256-byte buffers below; LB_GETTEXT takes no buffer
// size, so a longer name would need larger ones.
const std::string kLong = "So" + std::string(78, 'x');  // an 80-character name

// The static's initializer runs once per process, so whichever test comes first loads the types
// and the later ones reuse them. A failed load is reported in that first test only and is not
// tried again.
void LoadObjects() {
  static bool done = [] {
    std::string error;
    bool ok = ReadObjects(
        TargetType("SoApple") + TargetType("SoApricot") + TargetType("SoBanana") + TargetType(kLong), &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }();
  (void)done;
}

bool Enabled(HWND box, int id) { return ::IsWindowEnabled(::GetDlgItem(box, id)) != 0; }
bool Checked(HWND box, int id) { return ::IsDlgButtonChecked(box, id) == BST_CHECKED; }
// With nothing selected LB_GETCURSEL gives LB_ERR, which is -1; SelectedText and the
// untyped-reference test rely on that value.
int Selected(HWND box) {
  return int(::SendDlgItemMessageA(box, TSelObjDialog::IdObjects, LB_GETCURSEL, 0, 0));
}
// Gives an empty string when no row is selected.
std::string SelectedText(HWND box) {
  char text[256] = "";
  int sel = Selected(box);
  if (sel >= 0) ::SendDlgItemMessageA(box, TSelObjDialog::IdObjects, LB_GETTEXT, WPARAM(sel), LPARAM(text));
  return text;
}
// BM_CLICK is sent, not posted: the dialog has handled the click by the time this returns, so the
// next line may read the new state.
void Click(HWND box, int id) { ::SendMessageA(::GetDlgItem(box, id), BM_CLICK, 0, 0); }
// Sends the characters straight to the list, each handled before the next, so the result does not
// depend on the real keyboard.
void Type(HWND box, const std::string& text) {
  HWND list = ::GetDlgItem(box, TSelObjDialog::IdObjects);
  ::SetFocus(list);
  for (char c : text) ::SendMessageA(list, WM_CHAR, WPARAM(c), 1);
}

TEST(SelectObject, TheDialogAndItsList) {
  LoadObjects();
  // Only a prefix of "SoBanana": the row preselected at opening must be found from the beginning
  // of the name.
  std::string name = "SoBan";
  int byRef = 0, untyped = 0;
  TSelObjDialog dialog(nullptr, name, &byRef, &untyped);
  std::string caption, preselected, prompt, typed;
  int count = 0;
  bool sorted = true, hasLong = false;
  testkit::BoxAnswerer answerer;
  // The script has to be in place before ExecuteModal, which returns only once the dialog is
  // closed. The lambda therefore copies what it sees into locals, and the checks follow
  // afterwards.
  answerer.Script(IDOK, [&](HWND box) {
    char text[64] = "";
    ::GetWindowTextA(box, text, sizeof text);
    caption = text;
    preselected = SelectedText(box);
    HWND list = ::GetDlgItem(box, TSelObjDialog::IdObjects);
    count = int(::SendMessageA(list, LB_GETCOUNT, 0, 0));
    std::string last;
    for (int i = 0; i < count; ++i) {
      char item[256] = "";
      ::SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(item));
      // The order is compared without regard to case. The empty first value of last lets the first
      // row pass, and equal neighbours count as sorted.
      if (_stricmp(last.c_str(), item) > 0) sorted = false;
      if (kLong == item) hasLong = true;
      last = item;
    }
    // Type-ahead: the first match in sorted order; the prompt shows what was typed.
    Type(box, "soap");
    // "soap" fits both SoApple and SoApricot whatever the case; the fifth letter, p before r, puts
    // SoApple first.
    typed = SelectedText(box);
    prompt = testkit::ItemText(box, TSelObjDialog::IdPrompt);
    return 0;
  });
  EXPECT_EQ(IDOK, ExecuteModal(dialog));
  EXPECT_EQ("Select object", caption);
  EXPECT_EQ("SoBanana", preselected);
  // A lower bound, since the store may hold objects besides the four loaded here.
  EXPECT_GE(count, 4);
  EXPECT_TRUE(sorted);
  EXPECT_TRUE(hasLong);
  EXPECT_EQ("SoApple", typed);
  EXPECT_EQ("soap", prompt);
  // OK writes the selected row back through the caller's string, replacing "SoBan".
  EXPECT_EQ("SoApple", name);
  EXPECT_EQ(0, byRef);
  EXPECT_EQ(0, untyped);
}

TEST(SelectObject, OkCancelAndTheLongName) {
  LoadObjects();
  struct Case {
    const char* what;
    bool empty;          // the empty-list dialog
    std::string select;  // typed into the list ("" nothing)
    // Despite its name, this clicks the untyped-reference box, not "Reference".
    bool tickByRef;
    int button;
    std::string name;  // afterwards
    int byRef;
  };
  // Each case starts from the name "Before", byRef 1 and untyped 0; the last two columns are what
  // the caller's variables must hold once the dialog has closed.
  const Case cases[] = {
      {"an empty list: OK keeps the name", true, "", false, IDOK, "Before", 1},
      {"Cancel changes nothing", false, "SoApr", true, IDCANCEL, "Before", 1},
      {"OK with a reference", false, "SoApr", false, IDOK, "SoApricot", 0},
      {"an 80-character name whole", false, kLong, false, IDOK, kLong, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = "Before";
    int byRef = 1, untyped = 0;
    std::unique_ptr<TSelObjDialog> dialog(c.empty ? new TEmptySelObj(nullptr, name, &byRef, &untyped)
                                                  : new TSelObjDialog(nullptr, name, &byRef, &untyped));
    // Stays -1 if the script never runs, so the empty-list case cannot pass by accident.
    int shown = -1;
    testkit::BoxAnswerer answerer;
    answerer.Script(c.button, [&](HWND box) {
      shown = int(::SendDlgItemMessageA(box, TSelObjDialog::IdObjects, LB_GETCOUNT, 0, 0));
      if (!c.select.empty()) Type(box, c.select);
      // byRef starts at 1, so "Reference" opens ticked and this click clears it: 1 becomes 0 on
      // OK. Cases expecting 1 leave the box alone.
      if (c.button == IDOK && c.byRef == 0) Click(box, TSelObjDialog::IdByReference);
      if (c.tickByRef) Click(box, TSelObjDialog::IdUntypedRef);
      return 0;
    });
    EXPECT_EQ(c.button, ExecuteModal(*dialog));
    if (c.empty) {
      EXPECT_EQ(0, shown);
    }
    EXPECT_EQ(c.name, name);
    EXPECT_EQ(c.byRef, byRef);
    // Holds for Cancel too, where the untyped box was clicked: the tick is dropped with the
    // dialog.
    EXPECT_EQ(0, untyped);
  }
}

TEST(SelectObject, UntypedReference) {
  LoadObjects();
  std::string name = "SoApple";
  int byRef = 0, untyped = 0;
  TSelObjDialog dialog(nullptr, name, &byRef, &untyped);
  struct State {
    bool byRefChecked, byRefEnabled, listEnabled;
    int sel;
  };
  // Reads all four values at one moment, so the states after successive clicks can be compared
  // once the dialog is gone.
  auto stateOf = [](HWND box) {
    return State{Checked(box, TSelObjDialog::IdByReference), Enabled(box, TSelObjDialog::IdByReference),
                 Enabled(box, TSelObjDialog::IdObjects), Selected(box)};
  };
  State ticked{}, unticked{};
  testkit::BoxAnswerer answerer;
  answerer.Script(IDOK, [&](HWND box) {
    Click(box, TSelObjDialog::IdUntypedRef);
    ticked = stateOf(box);
    Click(box, TSelObjDialog::IdUntypedRef);
    unticked = stateOf(box);
    // The third click leaves the box ticked again, so OK is pressed in the untyped state.
    Click(box, TSelObjDialog::IdUntypedRef);
    return 0;
  });
  EXPECT_EQ(IDOK, ExecuteModal(dialog));
  // Ticked: "Reference" checked and disabled, the list disabled without a selection.
  EXPECT_TRUE(ticked.byRefChecked);
  EXPECT_FALSE(ticked.byRefEnabled);
  EXPECT_FALSE(ticked.listEnabled);
  EXPECT_EQ(-1, ticked.sel);
  // Unticked: "Reference" as it was before, both enabled.
  EXPECT_FALSE(unticked.byRefChecked);
  EXPECT_TRUE(unticked.byRefEnabled);
  EXPECT_TRUE(unticked.listEnabled);
  // OK while ticked: a reference naming no object; the caller's name stays.
  EXPECT_EQ(1, untyped);
  // byRef went in as 0 and was never clicked: ticking the untyped box alone makes it a reference.
  EXPECT_EQ(1, byRef);
  EXPECT_EQ("SoApple", name);

  // Opened ticked: both shown as the caller gave them, list and "Reference" enabled.
  int byRef2 = 0, untyped2 = 1;
  std::string name2;
  // Untyped 1 with byRef 0 is a pair that clicking cannot produce, since a tick forces "Reference"
  // on. It shows that the forcing belongs to the click and not to the opening.
  TSelObjDialog again(nullptr, name2, &byRef2, &untyped2);
  State opened{};
  bool untypedShown = false;
  answerer.Script(IDCANCEL, [&](HWND box) {
    opened = stateOf(box);
    untypedShown = Checked(box, TSelObjDialog::IdUntypedRef);
    return 0;
  });
  EXPECT_EQ(IDCANCEL, ExecuteModal(again));
  EXPECT_TRUE(untypedShown);
  EXPECT_FALSE(opened.byRefChecked);
  EXPECT_TRUE(opened.byRefEnabled);
  EXPECT_TRUE(opened.listEnabled);
}

}  // namespace
