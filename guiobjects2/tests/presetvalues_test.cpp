// Values of the standard controls set before their window exists, as a text object
// file's Code block sets them: kept in the objects (Basic reads them back), then found in
// the windows once the form shows, without the events a change on a window raises.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controlkit.h"

namespace {

using namespace controlkit;

// Gives null both for a name the form does not hold and for a control whose window is not made
// yet, so a caller can use it to check that a form has not been shown.
HWND WindowOf(IWForm* f, const char* name) {
  IWWindow* w = Embedded<IWWindow>(f, name);
  return w ? w->HWindow : nullptr;
}

std::string Text(HWND h) {
  // Text beyond 255 characters is cut to fit the buffer; a window without text leaves the empty
  // string.
  char text[256] = "";
  GetWindowTextA(h, text, sizeof text);
  return text;
}

// The items of a list box (or, with the combo box's messages, a combo box), "a,b,".
std::string Items(HWND h, UINT count, UINT get) {
  std::string out;
  // The count is -1 when the window does not know the message, for instance a list box message
  // sent to a combo box; the loop then does not run and the result is "".
  int n = (int)SendMessageA(h, count, 0, 0);
  for (int i = 0; i < n; ++i) {
    // The get message carries no buffer size, so items in these tests must stay shorter than 128
    // characters.
    char item[128] = "";
    SendMessageA(h, get, (WPARAM)i, (LPARAM)item);
    out += std::string(item) + ",";
  }
  return out;
}

// The signed conversion makes LB_ERR and CB_ERR, the "no selection" answers, print as "-1".
std::string Number(LRESULT v) { return std::to_string((long)v); }

// Both tests put these controls in their forms, so a control renamed here must be renamed in the
// code block, the handlers and the case tables. The two option buttons share one form because
// setting the second has to clear the first.
const char kControls[] =
    "  Type Opt1 From OptionButton\n  End Type\n"
    "  Type Opt2 From OptionButton\n  End Type\n"
    "  Type Chk From CheckBox\n  End Type\n"
    "  Type Lst From ListBox\n  End Type\n"
    "  Type Sorted From ListBox\n  End Type\n"
    "  Type Cmb From ComboBox\n  End Type\n"
    "  Type Typed From ComboBox\n  End Type\n"
    "  Type Bar From ScrollBar\n  End Type\n"
    "  Type Back From ScrollBar\n  End Type\n"
    "  Type Txt From TextBox\n  End Type\n"
    "  Type Lbl From Label\n  End Type\n";

// Everything set in one Code block after the form's type, before anything shows.
const char kCodeBlock[] =
    "Begin Code\n"
    "  Preset.Opt1.Value = True\n"
    "  Preset.Opt2.Value = True\n"
    "  Preset.Chk.Value = 2\n"
    "  Preset.Lst.AddItem \"pear\"\n"
    "  Preset.Lst.AddItem \"apple\"\n"
    "  Preset.Lst.InsertItem \"fig\", 0\n"
    "  Preset.Lst.SetItemData 2, 77\n"
    "  Preset.Lst.ListIndex = 1\n"
    "  Preset.Sorted.Sorted = True\n"
    "  Preset.Sorted.AddItem \"pear\"\n"
    "  Preset.Sorted.AddItem \"Apple\"\n"
    "  Preset.Sorted.AddItem \"kiwi\"\n"
    "  Preset.Sorted.RemoveItem 2\n"
    "  Preset.Cmb.AddItem \"red\"\n"
    "  Preset.Cmb.AddItem \"green\"\n"
    "  Preset.Cmb.Text = \"green\"\n"
    "  Preset.Typed.AddItem \"one\"\n"
    "  Preset.Typed.Text = \"typed\"\n"
    "  Preset.Typed.SelStart = 1\n"
    "  Preset.Typed.SelLength = 3\n"
    "  Preset.Bar.Max = 100\n"
    "  Preset.Bar.Value = 40\n"
    "  Preset.Back.Min = 100\n"
    "  Preset.Back.Max = 0\n"
    "  Preset.Back.Value = 30\n"
    "  Preset.Txt.Text = \"hello world\"\n"
    "  Preset.Txt.SelStart = 6\n"
    "  Preset.Txt.SelLength = 5\n"
    "  Preset.Lbl.Text = \"label text\"\n"
    "End Code\n";

TEST(PresetValues, ValuesSetInACodeBlockAreKeptAndReachTheWindows) {
  Published();
  // Handlers are attached to controls whose values are preset, for the events that setting a value
  // or a selection could raise; the check of the log at the end rests on them.
  std::string handlers = ControlLogging("Opt1", {"Click"}) + ControlLogging("Opt2", {"Click"}) +
                         ControlLogging("Chk", {"Click"}) + ControlLogging("Lst", {"Click"}) +
                         ControlLogging("Cmb", {"Click", "Change"}) + ControlLogging("Bar", {"Change"}) +
                         ControlLogging("Txt", {"Change"});
  std::string error;
  // The controls come before the handlers inside the form's type, and the code block follows its
  // "End Type", since its statements address the finished object Preset.
  ASSERT_TRUE(ReadObjects(std::string("Type Preset From Form\n  Dim Events As String\n") + kControls +
                              handlers + "End Type\n" + kCodeBlock,
                          &error))
      << error;
  IWForm* f = IWForm::Native(ObjectStore::find("Preset"));
  ASSERT_NE(nullptr, f);
  // Without a window, the first round of reads can only be answered from what the objects keep.
  ASSERT_EQ(nullptr, WindowOf(f, "Chk"));

  // Each row is checked in Basic before and after showing, and once in the window. The two sides
  // may count differently: a set option button is -1 in Basic and 1 in the window, and Back,
  // running from 100 down to 0, has its value 30 at scroll position 100 - 30 = 70.
  struct Case {
    const char* basic;  // read back from Basic, before the form shows and after
    const char* type;
    // One expectation serves both rounds: showing the form must not change what Basic reads.
    const char* value;
    const char* control;  // read from its window after the form shows
    std::function<std::string(HWND)> window;
    const char* shown;
  } cases[] = {
      {"Preset.Opt1.Value", "Long", "0", "Opt1",
       [](HWND h) { return Number(SendMessageA(h, BM_GETCHECK, 0, 0)); }, "0"},
      {"Preset.Opt2.Value", "Long", "-1", "Opt2",
       [](HWND h) { return Number(SendMessageA(h, BM_GETCHECK, 0, 0)); }, "1"},
      {"Preset.Chk.Value", "Long", "2", "Chk",
       [](HWND h) { return Number(SendMessageA(h, BM_GETCHECK, 0, 0)); }, "2"},
      {"Preset.Lst.ListCount", "Long", "3", "Lst", [](HWND h) { return Items(h, LB_GETCOUNT, LB_GETTEXT); },
       "fig,pear,apple,"},
      {"Preset.Lst.Text", "String", "pear", "Lst",
       [](HWND h) { return Number(SendMessageA(h, LB_GETCURSEL, 0, 0)); }, "1"},
      {"Preset.Lst.ItemData(2)", "Long", "77", "Lst",
       [](HWND h) { return Number(SendMessageA(h, LB_GETITEMDATA, 2, 0)); }, "77"},
      {"Preset.Sorted.List(0) & Preset.Sorted.List(1)", "String", "Applekiwi", "Sorted",
       [](HWND h) { return Items(h, LB_GETCOUNT, LB_GETTEXT); }, "Apple,kiwi,"},
      {"Preset.Cmb.ListIndex", "Long", "1", "Cmb", [](HWND h) { return Items(h, CB_GETCOUNT, CB_GETLBTEXT); },
       "red,green,"},
      {"Preset.Cmb.Text", "String", "green", "Cmb", [](HWND h) { return Text(h); }, "green"},
      {"Preset.Typed.Text", "String", "typed", "Typed",
       [](HWND h) { return Text(h) + "|" + Number(SendMessageA(h, CB_GETCURSEL, 0, 0)); }, "typed|-1"},
      {"Preset.Typed.SelStart * 10 + Preset.Typed.SelLength", "Long", "13", "Typed",
       [](HWND h) {
         // The end position is exclusive: SelStart 1 and SelLength 3 give 1..4, and the Basic
         // expression packs the same pair as 1 * 10 + 3 = 13.
         DWORD start = 0, end = 0;
         SendMessageA(h, CB_GETEDITSEL, (WPARAM)&start, (LPARAM)&end);
         return Number(start) + ".." + Number(end);
       },
       "1..4"},
      {"Preset.Bar.Value", "Long", "40", "Bar", [](HWND h) { return Number(GetScrollPos(h, SB_CTL)); }, "40"},
      {"Preset.Back.Value", "Long", "30", "Back", [](HWND h) { return Number(GetScrollPos(h, SB_CTL)); },
       "70"},
      {"Preset.Txt.Text", "String", "hello world", "Txt", [](HWND h) { return Text(h); }, "hello world"},
      {"Preset.Txt.SelText", "String", "world", "Txt",
       [](HWND h) {
         // "world" starts at 6 and is 5 long, so the selection ends at 11.
         DWORD start = 0, end = 0;
         SendMessageA(h, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
         return Number(start) + ".." + Number(end);
       },
       "6..11"},
      {"Preset.Lbl.Text", "String", "label text", "Lbl", [](HWND h) { return Text(h); }, "label text"},
  };
  // The list rows follow from the order of statements: pear, apple, then fig put in at 0 gives
  // fig, pear, apple, with index 1 on pear and the data 77 on apple. The sorted list holds Apple,
  // kiwi, pear whatever the case of the letters, and removing item 2 drops pear.
  for (const Case& c : cases) EXPECT_EQ(c.value, RunBasicValue(c.basic, c.type)) << "before: " << c.basic;

  // Clearing here limits the later check to events raised while the form shows.
  ClearLog(f);
  f->imShow();
  AppPump();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.basic);
    HWND h = WindowOf(f, c.control);
    // A missing window ends the test here, before its handle reaches the row's function.
    ASSERT_NE(nullptr, h) << c.control;
    EXPECT_EQ(c.shown, c.window(h));
    EXPECT_EQ(c.value, RunBasicValue(c.basic, c.type)) << "after";
  }
  // The windows were made with the values: no control reported a change.
  std::string log = Events(f);
  EXPECT_EQ(std::string::npos, log.find("Click,")) << log;
  EXPECT_EQ(std::string::npos, log.find("Change,")) << log;
  f->imUnload();
}

// Reads before the window give what a window would give for the same calls.
TEST(PresetValues, ListAndTextOperationsBeforeTheWindowAnswerAsTheWindowWould) {
  Published();
  std::string error;
  ASSERT_TRUE(ReadObjects(
      std::string("Type Early From Form\n  Dim Events As String\n") + kControls + "End Type\n", &error))
      << error;
  IWForm* f = IWForm::Native(ObjectStore::find("Early"));
  ASSERT_NE(nullptr, f);
  // The order matters: MaxLength is set before Text, so the ten letters are cut to "abcdefgh". The
  // selection from 2, 3 long, covers "cde", and putting in "X" leaves the caret at 2 + 1 = 3.
  RunBasic(
      "Early.Lst.AddItem \"alpha\"\nEarly.Lst.AddItem \"beta\"\nEarly.Lst.AddItem \"albert\"\n"
      "Early.Txt.MaxLength = 8\nEarly.Txt.Text = \"abcdefghij\"\nEarly.Txt.SelStart = 2\n"
      "Early.Txt.SelLength = 3\nEarly.Txt.SelText = \"X\"\n"
      "Early.Chk.Value = 5\nEarly.Cmb.Style = 2\nEarly.Cmb.AddItem \"only\"\nEarly.Cmb.Text = \"nothing\"");
  // A search starts at the item after the given index: from -1 it meets alpha at 0, from 0 it
  // passes beta and meets albert at 2. RemoveItem(7) names no item of the three, so it answers -1
  // and the list keeps its length.
  const std::pair<const char*, const char*> cases[] = {
      {"Early.Lst.FindString(\"al\", -1)", "0"},  // a prefix, from the top
      {"Early.Lst.FindString(\"AL\", 0)", "2"},   // after the start, any case
      {"Early.Lst.ItemIndex(\"BETA\")", "1"},
      {"Early.Lst.ItemIndex(\"gamma\")", "-1"},
      {"Early.Lst.RemoveItem(7)", "-1"},
      {"Early.Lst.ListIndex", "-1"},
      {"Early.Lst.SelCount", "0"},
      {"Early.Txt.SelStart", "3"},  // the caret after what was put in
      {"Early.Txt.SelLength", "0"},
      {"Early.Chk.Value", "0"},       // outside the states: refused
      {"Early.Cmb.ListIndex", "-1"},  // a drop-down list takes no typed text
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, RunBasicValue(c.first)) << c.first;
  EXPECT_EQ("abXfgh", RunBasicValue("Early.Txt.Text", "String"));  // cut to 8, then "cde" replaced
  f->imShow();
  EXPECT_EQ("abXfgh", Text(WindowOf(f, "Txt")));
  // All three items arrive in the order they were added, which also shows that the refused removal
  // took nothing out.
  EXPECT_EQ("alpha,beta,albert,", Items(WindowOf(f, "Lst"), LB_GETCOUNT, LB_GETTEXT));
  // The text "nothing" matches no item of the drop-down list, so the window opens without a
  // selection too.
  EXPECT_EQ("-1", Number(SendMessageA(WindowOf(f, "Cmb"), CB_GETCURSEL, 0, 0)));
  f->imUnload();
}

}  // namespace
