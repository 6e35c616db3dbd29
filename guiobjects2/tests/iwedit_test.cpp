// "TextBox" on forms on the X display: the multi-line and scroll-bar styles and the
// window they re-create, the text limit, typing and "Change", the selection over several
// lines, read-only, binding to a record set (the test-only database; a delimited file
// whose rows two boxes follow), damaged blocks.
#include <gtest/gtest.h>

#include <fstream>

#include "controlkit.h"
#include "xferkit.h"

namespace {

using namespace controlkit;

// Looks the class up by its published name, then builds a box of its own to read the starting
// values, so both the published description and the constructor's defaults are pinned here.
TEST(TextBox, IsPublishedUnderLabelWithItsMembers) {
  Published();
  InterObjRep* proto = ObjectStore::find("TextBox");
  ASSERT_NE(nullptr, proto);
  EXPECT_STREQ("Orvanel.TextBox", proto->progId());
  EXPECT_EQ(ObjectStore::find("Label"), proto->parent());
  for (const char* f : {"ScrollBars", "MultiLine", "WordWrap", "ReadOnly", "SelStart", "SelLength", "SelText",
                        "Text", "MaxLength", "LineCount", "Insert", "Undo", "Cut", "Copy", "Paste", "Clear",
                        "TextUnload", "Alignment", "BorderStyle"})
    EXPECT_NE(nullptr, proto->findField(f)) << f;
  EXPECT_NE(nullptr, proto->findEventDef("Change"));
  EnumRep* bars = EnumRep::find("ScrollBarsState");
  ASSERT_NE(nullptr, bars);
  // Built with no parent and never shown, so each answer below comes without a window. A border of
  // 1 is the only default here that is not zero or empty.
  Owned<IWEdit> fresh(new IWEdit(nullptr));
  EXPECT_EQ(0, fresh->pdGetMultiLine());
  EXPECT_EQ(1, fresh->pdGetBorderStyle());
  EXPECT_EQ(0, fresh->pdGetMaxLength());
  EXPECT_EQ(0, fresh->pdGetWordWrap());  // a single line scrolls sideways
  EXPECT_EQ(0, fresh->pdGetSelStart());  // no window: fixed answers
  EXPECT_EQ("", ValString(fresh->pdGetSelText()).str());
  EXPECT_EQ(0, fresh->pdGetLineCount());
}

// Each step: ScrollBars, MultiLine, the style bits of the attributes and of the window,
// whether the window was made again.
TEST(TextBox, ScrollBarsBelongToMultiLineBoxes) {
  // "Setup" is logged so that the end of the test can tell whether making the window again raised
  // it a second time.
  IWForm* f = FormWith("BoxBars", "TextBox", "T", {"Setup"});
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWEdit* t = Embedded<IWEdit>(f, "T");
  ASSERT_NE(nullptr, t->HWindow);
  RunBasic("BoxBars.T.Text = \"kept\"");
  ClearLog(f);
  const uint32_t multi = IWEdit::kMultiLineBits;
  // The rows run in order on one box, and each starts from the state the row before left, so
  // moving or adding a row changes what the later ones must expect. From 2, for example, the
  // values 4 and -1 leave ScrollBars at 2 and the window alone, while 3 adds the horizontal bar
  // and makes a new window.
  struct Step {
    const char* basic;
    long bars, multiLine;
    uint32_t style;  // of multi, ES_AUTOHSCROLL, WS_HSCROLL, WS_VSCROLL
    bool remade;
  } steps[] = {
      {"", 0, 0, ES_AUTOHSCROLL, false},
      {"T.ScrollBars = 3", 0, 0, ES_AUTOHSCROLL, false},  // single line: stays "None"
      {"T.MultiLine = True", 0, -1, multi, true},
      {"T.ScrollBars = 2", 2, -1, multi | WS_VSCROLL, true},
      {"T.ScrollBars = 2", 2, -1, multi | WS_VSCROLL, false},
      {"T.ScrollBars = 4", 2, -1, multi | WS_VSCROLL, false},
      {"T.ScrollBars = -1", 2, -1, multi | WS_VSCROLL, false},
      {"T.ScrollBars = 3", 3, -1, multi | WS_HSCROLL | WS_VSCROLL, true},
      {"T.ScrollBars = 1", 1, -1, multi | WS_HSCROLL, true},
      {"T.WordWrap = False", 1, -1, multi | WS_HSCROLL | ES_AUTOHSCROLL, true},
      {"T.MultiLine = False", 0, 0, ES_AUTOHSCROLL, true},  // both bars go
      {"T.MultiLine = False", 0, 0, ES_AUTOHSCROLL, false},
  };
  // Only these bits are compared. The box may carry other style bits, such as those for being a
  // child or visible, and they must not decide the result.
  const uint32_t watched = multi | ES_AUTOHSCROLL | WS_HSCROLL | WS_VSCROLL;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.basic);
    // Puts a mark on the present window. A window made again does not carry it, so the mark tells
    // a remake from a change in place even if the system gave the new window the same handle
    // value. It is set afresh for each row because the row before may have replaced the window.
    SetWindowLongPtrA(t->HWindow, GWLP_USERDATA, 0x5A);
    // The first row has no statement: it checks the state the form was shown with.
    if (*s.basic) RunBasic(std::string("BoxBars.") + s.basic);
    ASSERT_NE(nullptr, t->HWindow);
    EXPECT_EQ(s.bars, t->pdGetScrollBars());
    EXPECT_EQ(s.multiLine, t->pdGetMultiLine());
    EXPECT_EQ(s.style, t->Attr.Style & watched);
    // The edit control keeps ES_AUTOHSCROLL and the bars as asked; the window's own
    // multi-line bit follows.
    EXPECT_EQ((s.style & ES_MULTILINE) != 0, (StyleOf(t) & ES_MULTILINE) != 0);
    EXPECT_EQ(s.remade, GetWindowLongPtrA(t->HWindow, GWLP_USERDATA) != 0x5A);
    // The text was set once, before the loop, so each remake has to carry it over to the new
    // window.
    EXPECT_EQ("kept", ValString(t->pdGetText()).str());
  }
  EXPECT_EQ("", Events(f));  // no "Setup" again, no "Change" from the re-made windows
  f->imUnload();
}

TEST(TextBox, MaxLengthCutsTheText) {
  IWForm* f = FormWith("BoxLimit", "TextBox", "T", {});
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWEdit* t = Embedded<IWEdit>(f, "T");
  // A limit of 0 means no limit, and -1 is ignored, leaving 5 in force. Setting the limit does not
  // touch the text in the box; the next assignment is what gets cut, so "abcdefgh" stays whole at
  // the second row and becomes "abcde" at the third.
  struct Step {
    const char* basic;
    long limit;
    const char* text;
  } steps[] = {
      {"T.Text = \"abcdefgh\"", 0, "abcdefgh"},
      {"T.MaxLength = 5", 5, "abcdefgh"},  // the text already there stays
      {"T.Text = \"abcdefgh\"", 5, "abcde"},
      {"T.MaxLength = -1", 5, "abcde"},
      {"T.Text = \"xyz\"", 5, "xyz"},
      {"T.MaxLength = 0", 0, "xyz"},
      {"T.Text = \"abcdefgh\"", 0, "abcdefgh"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.basic);
    RunBasic(std::string("BoxLimit.") + s.basic);
    EXPECT_EQ(std::to_string(s.limit), RunBasicValue("BoxLimit.T.MaxLength"));
    EXPECT_EQ(s.text, RunBasicValue("BoxLimit.T.Text", "String"));
  }
  // The limit holds for typing too.
  RunBasic("BoxLimit.T.MaxLength = 5\nBoxLimit.T.Text = \"abc\"\nBoxLimit.T.SelStart = 3");
  // The caret stands after "abc", so two of the five characters fit: "d" and "e" are taken, and
  // "f", "g" and "h" are refused. SendMessage returns once the character is handled, so no message
  // loop has to run before the text is read.
  for (char c : std::string("defgh")) SendMessageA(t->HWindow, WM_CHAR, (WPARAM)c, 1);
  EXPECT_EQ("abcde", ValString(t->pdGetText()).str());
  f->imUnload();
}

TEST(TextBox, ReCreatingByMultiLineKeepsTheTextAndTheZOrder) {
  Published();
  IWForm* f = MakeForm("BoxZ",
                       "  Type A From Label\n  End Type\n  Type T From TextBox\n  End Type\n"
                       "  Type C From Label\n  End Type\n");
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWEdit* t = Embedded<IWEdit>(f, "T");
  ASSERT_NE(nullptr, t->HWindow);
  RunBasic("BoxZ.T.Text = \"one line\"");
  // Walks the children of the form's client window from the top of the z-order down and adds the
  // letter of each control it meets, giving a string such as "ATC". The handles are read from the
  // controls on each call, so T is found again under its new window.
  auto order = [&] {
    std::string s;
    for (HWND h = GetWindow(f->Client()->HWindow, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
      for (const char* n : {"A", "T", "C"})
        if (Embedded<IWWindow>(f, n)->HWindow == h) s += n;
    return s;
  };
  std::string start = order();
  // All three controls must be found before the change; otherwise the comparison afterwards could
  // pass with one missing both times.
  ASSERT_EQ(3u, start.size());
  HWND before = t->HWindow;
  RunBasic("BoxZ.T.MultiLine = True");
  EXPECT_NE(before, t->HWindow);
  EXPECT_EQ(start, order());
  EXPECT_EQ("one line", ValString(t->pdGetText()).str());
  EXPECT_TRUE(StyleOf(t) & ES_MULTILINE);
  f->imUnload();
}

TEST(TextBox, TypingRaisesChangeAndSetsDataChangedTheCaptionDoesNot) {
  IWForm* f = FormWith("BoxType", "TextBox", "T", {"Change"});
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWEdit* t = Embedded<IWEdit>(f, "T");
  ASSERT_NE(nullptr, t->HWindow);
  // Drops whatever showing the form logged, so the empty log below speaks for the caption alone.
  ClearLog(f);
  RunBasic("BoxType.T.Caption = \"caption\"");
  EXPECT_EQ("", Events(f));
  EXPECT_EQ("caption", ValString(t->pdGetText()).str());
  // Cleared first, so that the -1 read after the typing can only come from the typing.
  RunBasic("BoxType.T.DataChanged = False");
  // "caption" has seven characters, so position 7 puts the caret at its end and the typed letters
  // are appended.
  RunBasic("BoxType.T.SelStart = 7");
  // Posted rather than sent: the characters wait in the queue until AppPump runs the message loop.
  // Two characters must give two "Change" events, one each.
  for (char c : std::string("ab")) PostMessageA(t->HWindow, WM_CHAR, (WPARAM)c, 1);
  AppPump();
  EXPECT_EQ("Change,Change,", Events(f));
  EXPECT_EQ("captionab", ValString(t->pdGetText()).str());
  EXPECT_EQ("-1", RunBasicValue("BoxType.T.DataChanged"));
  // Text set from Basic: one "Change", from the control's own notification.
  ClearLog(f);
  RunBasic("BoxType.T.Text = \"new\"");
  EXPECT_EQ("Change,", Events(f));
  // Without a window the text box keeps the text for the next one and raises nothing.
  f->imUnload();
  // Cleared after the unload, so events from the window's closing do not count against the
  // assignment that follows.
  ClearLog(f);
  RunBasic("BoxType.T.Text = \"kept\"");
  EXPECT_EQ("", Events(f));
  EXPECT_EQ("kept", RunBasicValue("BoxType.T.Text", "String"));
}

TEST(TextBox, SelectionOverSeveralLines) {
  IWForm* f = FormWith("BoxSel", "TextBox", "T", {});
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWEdit* t = Embedded<IWEdit>(f, "T");
  // Each line break takes two positions, carriage return and line feed, so in this text "two"
  // starts at 5 and "three" at 10. The positions in the rows below count that way.
  RunBasic(
      "BoxSel.T.MultiLine = True\nBoxSel.T.Text = \"one\" & Chr(13) & Chr(10) & \"two\" & Chr(13) & "
      "Chr(10) & \"three\"");
  EXPECT_EQ("3", RunBasicValue("BoxSel.T.LineCount"));
  // The rows build on each other. Length 7 from position 5 takes "two", the break and "th";
  // replacing that with "2" leaves "one", a break and "2ree", with the caret after the new
  // character at 6. An empty SelText deletes the selection, and Insert puts its text at the caret
  // and moves the caret behind it.
  struct Step {
    const char* basic;
    long start, length;
    const char* selText;
    const char* text;
  } steps[] = {
      {"T.SelStart = 5", 5, 0, "", nullptr},           {"T.SelLength = 3", 5, 3, "two", nullptr},
      {"T.SelLength = 7", 5, 7, "two\r\nth", nullptr}, {"T.SelText = \"2\"", 6, 0, "", "one\r\n2ree"},
      {"T.SelStart = 0", 0, 0, "", nullptr},           {"T.SelLength = 3", 0, 3, "one", nullptr},
      {"T.SelText = \"\"", 0, 0, "", "\r\n2ree"},      {"T.Insert \"1\"", 1, 0, "", "1\r\n2ree"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.basic);
    RunBasic(std::string("BoxSel.") + s.basic);
    EXPECT_EQ(std::to_string(s.start), RunBasicValue("BoxSel.T.SelStart"));
    EXPECT_EQ(std::to_string(s.length), RunBasicValue("BoxSel.T.SelLength"));
    EXPECT_EQ(s.selText, RunBasicValue("BoxSel.T.SelText", "String"));
    // Rows that only move the selection have no text to compare.
    if (s.text) {
      EXPECT_EQ(s.text, ValString(t->pdGetText()).str());
    }
  }
  f->imUnload();
}

TEST(TextBox, ReadOnlyWithoutReCreating) {
  IWForm* f = FormWith("BoxRead", "TextBox", "T", {});
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWEdit* t = Embedded<IWEdit>(f, "T");
  // Kept to show that ReadOnly is switched on the living window in both directions: the handle
  // must be the same after each change.
  HWND h = t->HWindow;
  RunBasic("BoxRead.T.Text = \"fixed\"\nBoxRead.T.ReadOnly = True");
  EXPECT_EQ(h, t->HWindow);
  EXPECT_TRUE(StyleOf(t) & ES_READONLY);
  EXPECT_EQ("-1", RunBasicValue("BoxRead.T.ReadOnly"));
  // A read-only edit control drops typed characters, though text set from Basic, as above, still
  // goes in while the box is writable.
  SendMessageA(h, WM_CHAR, 'x', 1);
  EXPECT_EQ("fixed", ValString(t->pdGetText()).str());
  RunBasic("BoxRead.T.ReadOnly = False");
  EXPECT_FALSE(StyleOf(t) & ES_READONLY);
  EXPECT_EQ(h, t->HWindow);
  f->imUnload();
}

TEST(TextBox, AlignmentUsesTheLowTwoBits) {
  IWForm* f = FormWith("BoxAlign", "TextBox", "T", {});
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWEdit* t = Embedded<IWEdit>(f, "T");
  // The property's numbers are not the window's: 2 is centred, which is ES_CENTER with the value
  // 1, and 1 is right, which is ES_RIGHT with the value 2. A 3 is taken as right and reads back as
  // 1. The last row returns to 0 to show that the earlier bits are cleared and not merely added
  // to.
  struct Step {
    long set, got;
    uint32_t bits;
  } steps[] = {{2, 2, ES_CENTER}, {1, 1, ES_RIGHT}, {3, 1, ES_RIGHT}, {0, 0, ES_LEFT}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.set);
    t->pdSetAlignment(s.set);
    EXPECT_EQ(s.got, t->pdGetAlignment());
    EXPECT_EQ(s.bits, t->Attr.Style & 3);
    EXPECT_TRUE(t->Attr.Style & ES_AUTOHSCROLL);  // the bits above are the edit's own
  }
  f->imUnload();
}

// Gives the module of the test-only database. The static is set up on the first call, so
// publishing happens once per process and later calls return the same handle, including a null
// one; the test asserts on it before using any hook.
HMODULE Fake() {
  static HMODULE h = [] {
    Published();
    ObjectStore::PublishObjectDLL("fakerecordset");
    return GetModuleHandleA("fakerecordset.dll");
  }();
  return h;
}

// GetProcAddress knows nothing of types, so F must match the exported function's real signature
// exactly. An unknown name gives a null pointer, which must not be called.
template <class F>
F FakeHook(const char* name) {
  return reinterpret_cast<F>(GetProcAddress(Fake(), name));
}

TEST(TextBox, BoundToARecordSetShowsTheFieldAndWritesWhatWasTyped) {
  ASSERT_NE(nullptr, Fake());
  IWForm* f = FormWith("BoxBound", "TextBox", "T", {});
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWEdit* t = Embedded<IWEdit>(f, "T");
  InterObjRep* set = nullptr;
  {
    OpenModuleResource open(TestModule());
    // The vector is allocated and never deleted, so its entries are not destroyed when the test or
    // the process ends. That matters because r ends with this block while the plain pointer taken
    // from it is used for the rest of the test.
    static std::vector<Faultp<InterObjRep>>* kept = new std::vector<Faultp<InterObjRep>>;
    PrimInterObj r(ObjectStore::find("RecordSet"), "BoxSet", 0);
    kept->push_back(r);
    set = r.get();
  }
  ASSERT_NE(nullptr, set);
  // The two trailing blanks are there on purpose: the box must show "Ada" without them.
  FakeHook<void (*)(InterObjRep*, const char*, const char*)>("fakeSetField")(set, "Name", "Ada  ");
  t->pdSetDataField("Name");
  t->pdSetDataSource(set);
  EXPECT_EQ("Ada", ValString(t->pdGetText()).str());
  // Binding put text into the box; clearing the flag here leaves the typed "m" as the one thing
  // that can set it.
  t->pdSetDataChanged(0);
  RunBasic("BoxBound.T.SelStart = 3");
  for (char c : std::string("m")) PostMessageA(t->HWindow, WM_CHAR, (WPARAM)c, 1);
  AppPump();
  EXPECT_EQ(-1, t->pdGetDataChanged());
  // Typing alone is not checked to reach the record set; this call writes the box's text back, and
  // the field then reads "Adam".
  t->evalUpdateDataSource();
  EXPECT_STREQ("Adam", FakeHook<const char* (*)(InterObjRep*, const char*)>("fakeField")(set, "Name"));
  // The record set outlives the form, so the box is unbound from it before the window goes.
  t->pdSetDataSource(nullptr);
  f->imUnload();
}

// Two text boxes bound to the fields of a delimited text file written here follow the
// record set's moves made from Basic.
TEST(TextBox, TwoBoundBoxesFollowTheRowsOfADelimitedFile) {
  Published();
  char dir[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, dir);
  // The process id keeps test programs running at the same time from writing to each other's file.
  std::string path = std::string(dir) + "textbox_rows_" + std::to_string(GetCurrentProcessId()) + ".csv";
  // Binary mode keeps the line ends as written; text mode would turn each line feed into a further
  // pair. The stream is a temporary, so the file is flushed and closed at the end of this
  // statement, before the record set opens it. The first row names the fields, and the blanks
  // after "Oslo" must not show in the box.
  std::ofstream(path, std::ios::binary) << "NAME;CITY\r\nAnn;Oslo  \r\nBob;Rome\r\nCy;Lima\r\n";
  ASSERT_TRUE(ReadObjects("Type RowsCsv From DelimitedAscii\nEnd Type\n"));
  IWForm* f = MakeForm("BoxRows",
                       "  Type RS From RecordSet\n  End Type\n"
                       "  Type TName From TextBox\n  End Type\n"
                       "  Type TCity From TextBox\n  End Type\n");
  ASSERT_NE(nullptr, f);
  f->imShow();
  RunBasic("RowsCsv.Connect = \"" + path + "\"\nSet BoxRows.RS.Database = RowsCsv\n" +
           "BoxRows.TName.DataField = \"NAME\"\nBoxRows.TCity.DataField = \"CITY\"\n" +
           "Set BoxRows.TName.DataSource = BoxRows.RS\nSet BoxRows.TCity.DataSource = BoxRows.RS");
  IWEdit* name = Embedded<IWEdit>(f, "TName");
  IWEdit* city = Embedded<IWEdit>(f, "TCity");
  // No move has been made yet: binding alone brings the first row into both boxes.
  EXPECT_EQ("Ann", ValString(name->pdGetText()).str());
  EXPECT_EQ("Oslo", ValString(city->pdGetText()).str());
  // Each move starts from the row the last one reached: Ann, then Bob, Cy, back to Bob, and Ann
  // again.
  struct Step {
    const char* move;
    const char* name;
    const char* city;
  } steps[] = {{"MoveNext", "Bob", "Rome"}, {"MoveLast", "Cy", "Lima"}, {"MovePrev", "Bob", "Rome"},
               {"MoveFirst", "Ann", "Oslo"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.move);
    RunBasic(std::string("BoxRows.RS.") + s.move);
    EXPECT_EQ(s.name, ValString(name->pdGetText()).str());
    EXPECT_EQ(s.city, ValString(city->pdGetText()).str());
  }
  // A move made inside an expression counts too: from Ann it goes to Bob's row, gives that row's
  // city, and the bound box follows.
  EXPECT_EQ("Rome", RunBasicValue("BoxRows.RS.MoveNext().Fields(\"CITY\").Value()", "String"));
  EXPECT_EQ("Bob", ValString(name->pdGetText()).str());
  f->imUnload();
  DeleteFileA(path.c_str());
}

TEST(TextBox, ADamagedOrNewerBlockFailsNamingTextBox) {
  Published();
  Owned<IWEdit> good(new IWEdit(nullptr));
  good->pdSetMaxLength(9);
  Bytes block = SaveBlock(*good);
  // Makes sure the four leading revision bytes and the four bytes of the limit at the end do not
  // overlap.
  ASSERT_GT(block.size(), 8u);
  for (size_t at : {0, 1, 2, 3}) EXPECT_EQ(1, block[at]) << at;  // text box, label, control, window
  // MaxLength is the last field of the block, stored as four bytes with the lowest first.
  const uint8_t limit[] = {9, 0, 0, 0};
  EXPECT_TRUE(std::equal(limit, limit + 4, block.end() - 4));
  // Raises one revision byte at a time. Even when the byte belongs to the label, control or window
  // part, the error must name the class being loaded, "TextBox".
  for (size_t at : {0, 1, 2, 3}) {
    Bytes newer = block;
    newer[at] = 2;
    Owned<IWEdit> t(new IWEdit(nullptr));
    try {
      LoadBlock(*t, newer);
      ADD_FAILURE() << "loaded a newer revision at " << at;
    } catch (const ObjectLoadFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("'TextBox'")) << e.what();
    }
    // The block carries 9 and a new box has 0, so 0 shows that the failed load did not set the
    // limit.
    EXPECT_EQ(0, t->pdGetMaxLength());
  }
  Bytes cut(block.begin(), block.end() - 2);  // MaxLength cut short
  Owned<IWEdit> t(new IWEdit(nullptr));
  EXPECT_THROW(LoadBlock(*t, cut), ObjectLoadFailed);
  Owned<IWEdit> copy(new IWEdit(nullptr));
  // The undamaged block loads, so the failures above come from the changed and missing bytes.
  LoadBlock(*copy, block);
  EXPECT_EQ(9, copy->pdGetMaxLength());
}

TEST(TextBox, CopiesTheLimitOnlyFromATextBox) {
  Published();
  Owned<IWEdit> from(new IWEdit(nullptr));
  from->pdSetMaxLength(12);
  from->pdSetCaption("Source");
  Owned<IWEdit> copy(new IWEdit(nullptr));
  copy->clone(*from);
  EXPECT_EQ(12, copy->pdGetMaxLength());
  EXPECT_EQ("Source", ValString(copy->pdGetCaption()).str());
  Owned<IWStatic> label(new IWStatic(nullptr));
  label->pdSetCaption("Label");
  Owned<IWEdit> untouched(new IWEdit(nullptr));
  // A label is not a text box, so nothing is copied, not even the caption that both classes have.
  untouched->clone(*label);
  EXPECT_EQ("", ValString(untouched->pdGetCaption()).str());
}

// Cut and Copy of a selection while another program holds the clipboard open: the OLE
// error, trapped in Basic; the box keeps its text (a cut whose copy failed used to
// delete it) and the clipboard its own. Freed, the cut goes through.
TEST(TextBox, ACutOrCopyTheClipboardRefusesRaisesAndKeepsTheText) {
  IWForm* f = FormWith("BoxClip", "TextBox", "T", {});
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWEdit* t = Embedded<IWEdit>(f, "T");
  // Position 6 with length 5 selects "world".
  RunBasic("BoxClip.T.Text = \"hello world\"\nBoxClip.T.SelStart = 6\nBoxClip.T.SelLength = 5");
  // A known text, so that the check after the refused calls can tell whether they emptied or
  // replaced the clipboard.
  ASSERT_TRUE(xferkit::PutText("before"));
  {
    // Holds the clipboard open for the length of this block, so both methods meet the refusal.
    xferkit::ClipboardHolder holder;
    ASSERT_TRUE(holder.Holding());
    for (const char* method : {"Cut", "Copy"}) {
      SCOPED_TRACE(method);
      // The function returns "no error" unless the Catch branch runs, so the result tells a
      // trapped error from none at all, while ok tells that the error did not escape the Try.
      BasicOutcome out =
          BasicRunner::CompileAndRun(std::string("Function T() As String\n  T = \"no error\"\n"
                                                 "  Try\n    BoxClip.T.") +
                                         method + "\n  Catch\n    T = \"caught\"\n  End Try\nEnd Function\n",
                                     "T");
      EXPECT_TRUE(out.ok) << out.error;
      EXPECT_EQ("caught", out.result);
      EXPECT_EQ("hello world", ValString(t->pdGetText()).str());
      // The selection must survive as well; the second pass, with Copy, relies on it, and so does
      // the Cut after the release.
      EXPECT_EQ("world", RunBasicValue("BoxClip.T.SelText", "String"));
    }
    // Released before the clipboard is read below, since nobody else can open it while it is held.
    EXPECT_EQ(0u, holder.Release());
  }
  EXPECT_EQ("before", xferkit::TextOnTheClipboard());
  RunBasic("BoxClip.T.Cut");
  // The cut takes only the five selected characters, so the blank after "hello" stays.
  EXPECT_EQ("hello ", ValString(t->pdGetText()).str());
  EXPECT_EQ("world", xferkit::TextOnTheClipboard());
  // Nothing selected: nothing to copy, and no clipboard asked.
  RunBasic("BoxClip.T.Copy");
  f->imUnload();
}

}  // namespace
