// "MethodEditor" driven from Basic under Xvfb inside the launcher's loop, the store's
// boxes answered by the test: nothing before the first need, the frame's first place,
// the place set in either order with and without a handle, the member shown and a
// missing one, the selection read and replaced, "Edit(Nothing)" over edited text, the
// colours and shared settings, "TextUnload" read back, "Help", the source lookup, a
// window destroyed by other means, "StopMethod" at a stop, and the stream block (hence
// the lane).
#include "developer/imethodeditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codeeditkit.h"
#include "developer/codeedit.h"
#include "developer/methodeditor.h"
#include "devkit.h"
#include "store/field.h"
#include "store/valstring.h"
#include "testkit/testkit.h"
#include "tool/toolframe.h"

namespace {

using devkit::BasicValue;
using devkit::RunBasic;
using storekit::Bytes;

// Shared by the tests as the object being edited. Work has two additions, so a run stopped between
// them leaves Count at 1, not 11. Count serves as a member without source, Poked as an event the
// editor can show, and Other as a second, empty method.
const char* kTarget =
    "Type MeoTarget\n"
    "  Dim Count As Long\n"
    "  Event Poked()\n"
    "  Sub Work()\n"
    "    Count = Count + 1\n"
    "    Count = Count + 10\n"
    "  End Sub\n"
    "  Sub Other()\n"
    "  End Sub\n"
    "End Type\n";

// The static local runs its initialiser on the first call only, so MeoTarget is read in once per
// process. Drop does not remove it, so whatever a test changes in it is still there for the next
// one.
void Start() {
  static bool started = [] {
    codeeditkit::TheApp();
    std::string error;
    EXPECT_TRUE(devkit::ReadObjects(kTarget, &error)) << error;
    return true;
  }();
  (void)started;
}

// Runs the waiting messages, then sleeps 5 ms, in each round; the default of four rounds takes at
// least about 20 ms. The pauses leave time for messages that arrive as a result of earlier ones.
void Pump(int rounds = 4) {
  for (int i = 0; i < rounds; ++i) {
    codeeditkit::TheApp().PumpWaitingMessages();
    ::Sleep(5);
  }
}

// One counter serves all stems, so no two calls in a process give the same class name, even with
// equal stems: "MeoFresh" may give MeoFresh1 and the next call with "MeoPlace" MeoPlace2.
std::string Unique(const char* stem) {
  static int n = 0;
  return std::string(stem) + std::to_string(++n);
}

// A Basic class derived from "MethodEditor" with body as its members.
IMethodEditor* NewEditor(const std::string& name, const std::string& body = "") {
  // Each test gets its editor here, so MeoTarget exists before any statement names it.
  Start();
  std::string error;
  // The body goes straight in front of "End Type", so a body that isn't empty must end with a
  // newline. EXPECT is used because a fatal ASSERT returns without a value, which a function
  // returning a pointer can't do.
  EXPECT_TRUE(devkit::ReadObjects("Type " + name + " From MethodEditor\n" + body + "End Type\n", &error)) << error;
  return IMethodEditor::Native(ObjectStore::find(name.c_str()));
}

// Destroys the store object that the editor belongs to, and its frame goes with it. Afterwards ed
// and pointers taken from it must not be used, so the tests call this last or save a window handle
// first.
void Drop(IMethodEditor* ed) {
  ed->storeObj()->Destroy();
  Pump(1);
}

// Replaces each '@' of text by name.
std::string With(const std::string& name, std::string text) {
  // The search starts from the beginning after every replacement, so name must not itself contain
  // '@' or the loop would not end. With("E1", "@.Left = 1\n@.Top = 2") gives "E1.Left = 1\nE1.Top
  // = 2".
  for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, name);
  return text;
}

TEST(PublishedMethodEditor, NothingBeforeTheFirstNeedThenTheFirstPlace) {
  std::string name = Unique("MeoFresh");
  IMethodEditor* ed = NewEditor(name);
  ASSERT_NE(nullptr, ed);
  // The window object exists from the start; it is the frame and the window handle that wait for
  // the first need.
  ASSERT_NE(nullptr, ed->Window());
  for (const char* member : {".hWnd", ".Left", ".Top", ".Width", ".Height", ".Visible", ".SelStart", ".SelLength"}) {
    SCOPED_TRACE(member);
    EXPECT_EQ("0", BasicValue(name + member));
  }
  // None of these makes a frame; ChangeState with Nothing answers 0.
  BasicOutcome out = RunBasic(With(name, "@.Hide()\n@.Left = 300\n@.Move(1, 2, 3, 4)\n@.SelStart = 3\n"
                                         "@.SelText = \"x\"\nIf @.ChangeState(Nothing, \"\") <> 0 Then Error 5\n"
                                         "@.Refresh(\"DeletedObject\")\n@.Edit(Nothing)"));
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ(nullptr, ed->Frame());
  EXPECT_EQ(nullptr, ed->Window()->HWindow);
  EXPECT_EQ("", BasicValue(name + ".SelText", "String"));

  // This is the first need: setting Visible makes the frame, which the statements above did not.
  out = RunBasic(name + ".Visible = True");
  ASSERT_TRUE(out.ok) << out.error;
  Pump();
  TToolFrame* frame = ed->Frame();
  ASSERT_NE(nullptr, frame);
  ASSERT_NE(nullptr, frame->HWindow);
  EXPECT_EQ(0, frame->FocusClient);
  EXPECT_EQ(IMethodEditor::kFrameId, frame->GetId());
  RECT r;
  ::GetWindowRect(frame->HWindow, &r);
  // The first place is at 4, 450 although Left = 300 and Move(1, 2, 3, 4) ran earlier: a place set
  // before there is a frame is not kept for it. With a size of 541 by 250 the far corner is at
  // 545, 700.
  EXPECT_EQ(4, r.left);
  EXPECT_EQ(450, r.top);
  EXPECT_EQ(541, r.right - r.left);
  EXPECT_EQ(250, r.bottom - r.top);
  EXPECT_TRUE(::IsWindowVisible(frame->HWindow));
  // Basic's True is -1, so that is the text a visible window reads back as.
  EXPECT_EQ("-1", BasicValue(name + ".Visible"));
  // The handle becomes an integer of pointer width and is then narrowed to a signed long, so one
  // with the top bit set compares as the negative number Basic shows.
  EXPECT_EQ(std::to_string((long)(LONG_PTR)frame->HWindow), BasicValue(name + ".hWnd"));
  EXPECT_EQ("4", BasicValue(name + ".Left", "Integer"));
  EXPECT_EQ("450", BasicValue(name + ".Top", "Integer"));
  EXPECT_EQ("541", BasicValue(name + ".Width", "Integer"));
  EXPECT_EQ("250", BasicValue(name + ".Height", "Integer"));
  EXPECT_EQ(frame, ed->Window()->Parent);
  // Hidden, then shown in the same frame; closing the frame only hides it.
  ASSERT_TRUE(RunBasic(name + ".Hide()").ok);
  EXPECT_EQ("0", BasicValue(name + ".Visible"));
  ASSERT_TRUE(RunBasic(name + ".Show()\n" + name + ".BringToTop()").ok);
  EXPECT_EQ("-1", BasicValue(name + ".Visible"));
  ::SendMessageA(frame->HWindow, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ("0", BasicValue(name + ".Visible"));
  ASSERT_TRUE(RunBasic(name + ".Show()").ok);
  // Showing after a close must reuse the frame, so the pointer taken before WM_CLOSE has to be the
  // same one.
  EXPECT_EQ(frame, ed->Frame());
  EXPECT_EQ("-1", BasicValue(name + ".Visible"));
  // The frame goes with the object.
  HWND h = frame->HWindow;
  // The handle was copied beforehand because frame no longer points to a live object once the
  // editor is dropped.
  Drop(ed);
  EXPECT_FALSE(::IsWindow(h));
}

// The recorded place follows the window, so one property after another keeps each;
// without a handle the recorded place is what is set.
TEST(PublishedMethodEditor, ThePlaceSetInEitherOrderReadsBack) {
  std::string name = Unique("MeoPlace");
  IMethodEditor* ed = NewEditor(name);
  ASSERT_TRUE(RunBasic(name + ".Show()").ok);
  Pump();
  // The order of the rows matters, as each starts from the place the one before left. The third
  // sets only the size and expects 70, 60 from the second; the first two expect 541 by 250 from
  // the Move ahead of the loop.
  struct Case {
    const char* statements;
    int x, y, w, h;
  } cases[] = {
      {"@.Left = 100\n@.Top = 120", 100, 120, 541, 250},
      {"@.Top = 60\n@.Left = 70", 70, 60, 541, 250},
      {"@.Width = 300\n@.Height = 150", 70, 60, 300, 150},
      {"@.Height = 170\n@.Width = 320", 70, 60, 320, 170},
      {"@.Move(10, 20, 400, 200)", 10, 20, 400, 200},
  };
  // The pass with a handle must come first: the other one destroys the window, and nothing later
  // in the test makes it again.
  for (bool handle : {true, false}) {
    if (!handle) {
      ed->Frame()->Destroy();  // the frame object stays, without its window
      ASSERT_EQ(nullptr, ed->Frame()->HWindow);
    }
    // Puts both passes at the same starting place. Without it the second pass would begin at the
    // last row's 400 by 200, and its first row would not find 541 by 250.
    ASSERT_TRUE(RunBasic(name + ".Move(4, 450, 541, 250)").ok);
    for (const Case& c : cases) {
      std::string text = With(name, c.statements);
      SCOPED_TRACE(text + (handle ? " (handle)" : " (no handle)"));
      BasicOutcome out = RunBasic(text);
      ASSERT_TRUE(out.ok) << out.error;
      Pump();
      EXPECT_EQ(std::to_string(c.x), BasicValue(name + ".Left", "Integer"));
      EXPECT_EQ(std::to_string(c.y), BasicValue(name + ".Top", "Integer"));
      EXPECT_EQ(std::to_string(c.w), BasicValue(name + ".Width", "Integer"));
      EXPECT_EQ(std::to_string(c.h), BasicValue(name + ".Height", "Integer"));
      // Without a window there is no rectangle to compare, so the properties read above are the
      // whole check.
      if (!handle) continue;
      RECT r;
      ::GetWindowRect(ed->Frame()->HWindow, &r);
      EXPECT_EQ(c.x, r.left);
      EXPECT_EQ(c.y, r.top);
      EXPECT_EQ(c.w, r.right - r.left);
      EXPECT_EQ(c.h, r.bottom - r.top);
    }
  }
  // The frame object is still there at this point, but hWnd reports the window handle, which is
  // gone.
  EXPECT_EQ("0", BasicValue(name + ".hWnd"));
  Drop(ed);
}

TEST(PublishedMethodEditor, ChangeStateShowsAMemberAndRefusesAMissingOne) {
  std::string name = Unique("MeoShow");
  IMethodEditor* ed = NewEditor(name);
  // A zero answer is turned into a Basic error, so out.ok covers both the call and its result. The
  // same pattern is used wherever a returned value is checked from Basic.
  BasicOutcome out = RunBasic("If " + name + ".ChangeState(MeoTarget, \"Work\") = 0 Then Error 5");
  ASSERT_TRUE(out.ok) << out.error;
  Pump();
  ASSERT_NE(nullptr, ed->Frame());
  EXPECT_NE(nullptr, ed->Frame()->HWindow);
  EXPECT_EQ("Work", BasicValue(name + ".MethodName", "String"));
  // Compares the objects inside Basic, while the next check compares the pointers natively, so
  // both views of the current object are covered.
  out = RunBasic("If Not (" + name + ".CurObject = MeoTarget) Then Error 5");
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ(ObjectStore::find("MeoTarget"), ed->Window()->CurrentObject());
  EXPECT_NE(std::string::npos, ed->Window()->WholeText().find("Count = Count + 10"));
  // An event of the object is a member it may show.
  out = RunBasic("If " + name + ".ChangeState(MeoTarget, \"Poked\") = 0 Then Error 5");
  EXPECT_TRUE(out.ok) << out.error;
  // Goes back from Poked to Work, so that the refused call below has a known state to leave
  // unchanged.
  ASSERT_TRUE(RunBasic(name + ".ChangeState(MeoTarget, \"Work\")").ok);
  // A member the object lacks: NotFound naming it, the window as it was.
  out = RunBasic(name + ".ChangeState(MeoTarget, \"NoSuchMember\")");
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(32710u, out.errorId) << out.error;
  EXPECT_NE(std::string::npos, out.error.find("NoSuchMember")) << out.error;
  EXPECT_EQ("Work", ed->Window()->MethodName());
  EXPECT_EQ(ObjectStore::find("MeoTarget"), ed->Window()->CurrentObject());
  // Refresh reaches the window.
  EXPECT_TRUE(RunBasic(name + ".Refresh(\"ChangedMethod\")").ok);
  EXPECT_EQ("Work", ed->Window()->MethodName());
  Drop(ed);
}

TEST(PublishedMethodEditor, TheSelectionIsReadAndReplaced) {
  std::string name = Unique("MeoSel");
  IMethodEditor* ed = NewEditor(name);
  ASSERT_TRUE(RunBasic(name + ".ChangeState(MeoTarget, \"Work\")").ok);
  Pump();
  // The expected values are cut from the text the window really holds, not from kTarget, so they
  // don't depend on how the source is laid out when shown.
  const std::string text = ed->Window()->WholeText();
  // Positions 10 to 15 are used below, and substr(15) throws if the text is shorter than that.
  ASSERT_GT(text.size(), 20u);
  BasicOutcome out = RunBasic(With(name, "@.SelStart = 10\n@.SelLength = 5"));
  ASSERT_TRUE(out.ok) << out.error;
  int start = -1, end = -1;
  // The native call gives a start and an end, where Basic gives a start and a length: 10 with a
  // length of 5 ends at 15.
  ed->Window()->GetSelection(start, end);
  EXPECT_EQ(10, start);
  EXPECT_EQ(15, end);
  EXPECT_EQ("10", BasicValue(name + ".SelStart"));
  EXPECT_EQ("5", BasicValue(name + ".SelLength"));
  EXPECT_EQ(text.substr(10, 5), BasicValue(name + ".SelText", "String"));
  out = RunBasic(name + ".SelText = \"<new>\"");
  ASSERT_TRUE(out.ok) << out.error;
  // The characters from 10 up to but not including 15 are replaced, and what lies on either side
  // must be untouched.
  EXPECT_EQ(text.substr(0, 10) + "<new>" + text.substr(15), ed->Window()->WholeText());
  // Taken after the replacement, since the clamping cases measure against the text as it now is.
  const long length = long(ed->Window()->WholeText().size());
  // SelStart selects the empty range; values beyond the text or below 0 are clamped.
  struct Case {
    const char* statements;
    long start, length;
  } cases[] = {
      {"@.SelStart = 3", 3, 0},
      {"@.SelStart = 4\n@.SelLength = 2", 4, 2},
      {"@.SelStart = 100000", length, 0},
      {"@.SelStart = -5", 0, 0},
      {"@.SelStart = 6\n@.SelLength = 100000", 6, length - 6},
      {"@.SelStart = 6\n@.SelLength = -3", 6, 0},
  };
  // Every row sets SelStart first, which drops the previous selection, so the rows don't depend on
  // each other. If the text had 60 characters, SelStart = 6 with SelLength = 100000 would read
  // back as 6 and 54.
  for (const Case& c : cases) {
    std::string statements = With(name, c.statements);
    SCOPED_TRACE(statements);
    out = RunBasic(statements);
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(std::to_string(c.start), BasicValue(name + ".SelStart"));
    EXPECT_EQ(std::to_string(c.length), BasicValue(name + ".SelLength"));
  }
  Drop(ed);
}

// Letting go of the object with Edit(Nothing) asks about edited text like any switch:
// Cancel keeps the text and the object, No lets both go.
TEST(PublishedMethodEditor, EditNothingAsksBeforeEditedTextGoes) {
  std::string name = Unique("MeoEdit");
  IMethodEditor* ed = NewEditor(name);
  ASSERT_TRUE(RunBasic(name + ".Edit(MeoTarget)").ok);
  Pump();
  ASSERT_NE(nullptr, ed->Frame());
  EXPECT_EQ(ObjectStore::find("MeoTarget"), ed->Window()->CurrentObject());
  ASSERT_TRUE(RunBasic(name + ".ChangeState(MeoTarget, \"Work\")").ok);
  // Setting SelStart leaves an empty selection, so SelText inserts at the front instead of
  // replacing anything. The insertion is a comment line with its own line end, and it makes the
  // text need checking.
  ASSERT_TRUE(RunBasic(With(name, "@.SelStart = 0\n@.SelText = \"' edited\" & Chr(13) & Chr(10)")).ok);
  Pump();
  const std::string edited = ed->Window()->WholeText();
  ASSERT_EQ(0u, edited.find("' edited"));
  // Without this state there would be no question to answer, and the rest of the test would prove
  // nothing.
  ASSERT_TRUE(ed->Window()->methodRequiresChecking());

  // Has to exist, with its answer scripted, before the statement that opens the box, because a
  // modal box holds up its caller until it is answered.
  testkit::BoxAnswerer boxes;
  boxes.Script(IDCANCEL);
  BasicOutcome out = RunBasic(name + ".Edit(Nothing)");
  // Cancel is not an error for Basic: the statement succeeds and merely changes nothing.
  EXPECT_TRUE(out.ok) << out.error;
  // Fatal on purpose, as the next line indexes the first box.
  ASSERT_EQ(1u, boxes.Boxes().size());
  EXPECT_EQ("Method needs checking", boxes.Boxes()[0].caption);
  EXPECT_EQ(edited, ed->Window()->WholeText());
  EXPECT_EQ(ObjectStore::find("MeoTarget"), ed->Window()->CurrentObject());
  EXPECT_TRUE(ed->Window()->methodRequiresChecking());
  // Another object while the text needs checking: the window keeps what it shows.
  out = RunBasic(name + ".Edit(" + name + ")");
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ(ObjectStore::find("MeoTarget"), ed->Window()->CurrentObject());

  boxes.Script(IDNO);
  out = RunBasic(name + ".Edit(Nothing)");
  EXPECT_TRUE(out.ok) << out.error;
  // One box came from the cancelled call and one from this call. A total of two therefore also
  // shows that Edit with another object, in between, asked nothing.
  EXPECT_EQ(2u, boxes.Boxes().size());
  EXPECT_EQ(nullptr, ed->Window()->CurrentObject());
  EXPECT_EQ("", ed->Window()->WholeText());
  // The stored member kept its text.
  Field* work = ObjectStore::find("MeoTarget")->findField("Work");
  ASSERT_NE(nullptr, work);
  // Answering No drops the edit from the window without writing it to the store, so MeoTarget is
  // still usable by other tests.
  EXPECT_EQ(std::string::npos, std::string(work->sourceText()).find("' edited"));
  Drop(ed);
}

TEST(PublishedMethodEditor, ColoursAndTheSharedSettings) {
  std::string name = Unique("MeoColour");
  IMethodEditor* ed = NewEditor(name);
  // These two settings belong to all code editors, so the defaults are found here only if earlier
  // tests put them back.
  EXPECT_EQ("100", BasicValue(name + ".AnimateDelay"));
  EXPECT_EQ("-1", BasicValue(name + ".HighlightSyntax"));
  // Pairs a property with its place in the colour table. The values are COLORREFs with red in the
  // lowest byte, so 0x0000FF is red and 0x800000 a dark blue; -1 stands for no colour.
  struct Case {
    const char* property;
    int index;
    long defaultValue;
  } cases[] = {
      {"ForeColor", 0, 0x000000},          {"BackColor", 1, 0xFFFFFF},
      {"ClrNextStmtFG", 6, 0xFFFFFF},      {"ClrNextStmtBG", 7, 0x008000},
      {"ClrEnabledBreakBG", 9, 0x0000FF},  {"ClrDisabledBreakBG", 11, 0x000080},
      {"ClrCommentFG", 12, 0x008000},      {"ClrCommentBG", 13, -1},
      {"ClrKeywordFG", 14, 0x800000},      {"ClrIdentifierFG", 16, -1},
      {"ClrOctalBG", 25, -1},              {"ClrOperatorBG", 29, -1},
  };
  ASSERT_TRUE(RunBasic(name + ".Show()").ok);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    EXPECT_EQ(std::to_string(c.defaultValue), BasicValue(name + "." + c.property));
    BasicOutcome out = RunBasic(name + "." + c.property + " = 1193046");  // 0x123456
    ASSERT_TRUE(out.ok) << out.error;
    // Checking by index, not just by reading the property back, shows that each name reaches its
    // own entry: a getter and setter sharing a wrong index would still agree with each other.
    EXPECT_EQ(COLORREF(0x123456), ed->Window()->GetColor(c.index));
    EXPECT_EQ("1193046", BasicValue(name + "." + c.property));
  }
  ASSERT_TRUE(RunBasic(name + ".ClrKeywordFG = -1").ok);
  // The -1 seen from Basic and kNoColour in the native table are the same state, checked from both
  // sides.
  EXPECT_EQ(kNoColour, ed->Window()->GetColor(kClrKeywordFG));
  EXPECT_EQ("-1", BasicValue(name + ".ClrKeywordFG"));
  ASSERT_TRUE(RunBasic(name + ".ResetDefaultColors()").ok);
  // Goes through the whole table, so entries without a row above are checked too.
  for (int i = 0; i < kNumSyntaxColors; ++i) EXPECT_EQ(TCodeEdit::DefaultColor(i), ed->Window()->GetColor(i)) << i;
  // The shared settings reach every code editor.
  ASSERT_TRUE(RunBasic(With(name, "@.AnimateDelay = 250\n@.HighlightSyntax = False")).ok);
  EXPECT_EQ(250, TCodeEdit::AnimateDelay());
  EXPECT_EQ(0, TCodeEdit::GetHighlightSyntax());
  EXPECT_EQ("0", BasicValue(name + ".HighlightSyntax"));
  // Restores the shared values, which outlive this editor; a later test would otherwise start with
  // a delay of 250 and highlighting off.
  ASSERT_TRUE(RunBasic(With(name, "@.AnimateDelay = 100\n@.HighlightSyntax = True")).ok);
  EXPECT_EQ(-1, TCodeEdit::GetHighlightSyntax());
  Drop(ed);
}

TEST(PublishedMethodEditor, TextUnloadWritesTheTwentyEightSettings) {
  std::string name = Unique("MeoText");
  IMethodEditor* ed = NewEditor(name);
  ASSERT_TRUE(RunBasic(name + ".Show()").ok);
  // Gives two colours values that can be recognised later; 65793 is 0x010101, unlike the default
  // 0. Left is set to show that even a changed place is not written out.
  ASSERT_TRUE(RunBasic(With(name, "@.ClrStringFG = 255\n@.ForeColor = 65793\n@.Left = 50")).ok);
  ValString cmds("");
  // The first argument is the indent put before each line, and -1 is Basic's True for success.
  EXPECT_EQ(-1, ed->imTextUnload("  ", &cmds));
  const std::string text = cmds.str();
  // Each setting takes one line with its own line end, so counting newlines counts the settings.
  EXPECT_EQ(28, std::count(text.begin(), text.end(), '\n')) << text;
  EXPECT_EQ(0u, text.find("  .AnimateDelay = ")) << text;
  const char* order[] = {".AnimateDelay", ".HighlightSyntax", ".BackColor", ".ForeColor", ".ClrNextStmtFG",
                         ".ClrNextStmtBG", ".ClrCommentFG", ".ClrOperatorFG", ".ClrOperatorBG"};
  // Holds where the previous name was found. Each name must be found at or after it, which checks
  // the relative order without fixing the lines in between.
  size_t last = 0;
  for (const char* n : order) {
    size_t at = text.find(std::string(n) + " = ");
    ASSERT_NE(std::string::npos, at) << n;
    EXPECT_LE(last, at) << n;
    last = at;
  }
  for (const char* never : {".Left", ".SelText", ".Visible", ".SelStart", ".hWnd"})
    EXPECT_EQ(std::string::npos, text.find(std::string(never) + " ")) << never;
  // From Basic too, and back through the text object file reader.
  BasicOutcome out = RunBasic("Dim cmds As String\nIf " + name + ".TextUnload(\"\", cmds) <> -1 Then Error 5\n" +
                              "If Len(cmds) = 0 Then Error 6");
  EXPECT_TRUE(out.ok) << out.error;
  // Clears both colours, so 255 and 65793 can afterwards come only from reading the text back.
  ASSERT_TRUE(RunBasic(With(name, "@.ClrStringFG = 0\n@.ForeColor = 0")).ok);
  std::string error;
  // The written lines start with a dot and name no object, so they need the With block around them
  // to say whose properties they set.
  ASSERT_TRUE(devkit::ReadObjects("Begin Code\nWith " + ed->storeObj()->fullName() + "\n" + text +
                                      "End With\nEnd Code\n",
                                  &error))
      << error;
  EXPECT_EQ("255", BasicValue(name + ".ClrStringFG"));
  EXPECT_EQ("65793", BasicValue(name + ".ForeColor"));
  Drop(ed);
}

TEST(PublishedMethodEditor, HelpIsRaisedAndTheEditorIsTheCaller) {
  std::string name = Unique("MeoHelp");
  // The derived class supplies its own Help that counts its calls, which makes the event visible
  // from outside.
  IMethodEditor* ed = NewEditor(name, "  Dim Asked As Long\n  Sub Help()\n    Asked = Asked + 1\n  End Sub\n");
  ASSERT_TRUE(RunBasic(name + ".Show()").ok);
  Pump();
  EXPECT_EQ(ed->storeObj(), ed->Window()->EditorObject());
  // Raised on the native window, the request has to travel through the editor object checked above
  // to the Basic method, and arrive exactly once.
  ed->Window()->HelpRequest();
  EXPECT_EQ("1", BasicValue(name + ".Asked"));
  Drop(ed);
}

TEST(PublishedMethodEditor, TheSourceOfAMemberForASearch) {
  std::string name = Unique("MeoSource");
  IMethodEditor* ed = NewEditor(name);
  InterObjRep* target = ObjectStore::find("MeoTarget");
  std::string source;
  // Starts at a value that is neither answer, so the 0 checked below must have been written by the
  // call.
  int fromWindow = -1;
  ASSERT_TRUE(ed->MemberSource(target, "Work", source, fromWindow));
  EXPECT_EQ(0, fromWindow);
  EXPECT_EQ(target->findField("Work")->sourceText(), source);
  EXPECT_FALSE(ed->MemberSource(target, "Count", source, fromWindow)) << "a property has no source";
  EXPECT_FALSE(ed->MemberSource(target, "Missing", source, fromWindow));
  EXPECT_EQ(0, fromWindow);
  // Shown and edited: the window's text, unsaved changes included.
  ASSERT_TRUE(RunBasic(With(name, "@.ChangeState(MeoTarget, \"Work\")\n@.SelStart = 0\n@.SelText = \"'x\"")).ok);
  // The same call now takes the window's text, because the window shows this very member;
  // fromWindow tells the caller which of the two sources it got.
  ASSERT_TRUE(ed->MemberSource(target, "Work", source, fromWindow));
  EXPECT_EQ(1, fromWindow);
  EXPECT_EQ(0u, source.find("'x"));
  // Letting the edits go without a question box.
  ed->Window()->SetNeedsChecking(0);
  Drop(ed);
}

// After the window object went by other means (its frame deleted), the members read 0
// or "" and do nothing, and ChangeState fails with a store error.
TEST(PublishedMethodEditor, AWindowDestroyedByOtherMeans) {
  std::string name = Unique("MeoGone");
  IMethodEditor* ed = NewEditor(name);
  ASSERT_TRUE(RunBasic(name + ".Show()").ok);
  // The handle is kept because the frame is about to be deleted and can't be asked for it
  // afterwards.
  HWND h = ed->Frame()->HWindow;
  delete ed->Frame();
  EXPECT_FALSE(::IsWindow(h));
  // The editor must notice that its window object went with the frame and answer null, not keep
  // the old pointer; the members below rely on that.
  EXPECT_EQ(nullptr, ed->Window());
  for (const char* member : {".hWnd", ".Visible", ".Left", ".Top", ".Width", ".Height", ".SelStart", ".SelLength",
                             ".ForeColor"}) {
    SCOPED_TRACE(member);
    EXPECT_EQ("0", BasicValue(name + member));
  }
  EXPECT_EQ("", BasicValue(name + ".SelText", "String"));
  EXPECT_EQ("", BasicValue(name + ".MethodName", "String"));
  BasicOutcome out = RunBasic(With(name, "@.Show()\n@.BringToTop()\n@.SetFocus()\n@.Visible = True\n@.Hide()\n"
                                         "@.Move(1, 2, 3, 4)\n@.Left = 5\n@.SelStart = 2\n@.SelText = \"x\"\n"
                                         "@.ClrKeywordFG = 5\n@.ResetDefaultColors()\n@.StopMethod()\n"
                                         "@.Refresh(\"DeletedObject\")\n@.Edit(MeoTarget)"));
  // All the statements succeed without effect, even Show and Edit, which would make a frame for an
  // editor that still had its window object.
  EXPECT_TRUE(out.ok) << out.error;
  out = RunBasic(name + ".ChangeState(MeoTarget, \"\")");
  EXPECT_FALSE(out.ok);
  EXPECT_NE(std::string::npos, out.error.find("method editor window")) << out.error;
  // Neither the statements nor the failed ChangeState made a new window object.
  EXPECT_EQ(nullptr, ed->Window());
  Drop(ed);
}

// StopMethod while a run is suspended in the window's debugger ends the run.
TEST(PublishedMethodEditor, StopMethodEndsASuspendedRun) {
  std::string name = Unique("MeoStop");
  IMethodEditor* ed = NewEditor(name);
  InterObjRep* target = ObjectStore::find("MeoTarget");
  MethodField* work = dynamic_cast<MethodField*>(target->findField("Work"));
  ASSERT_NE(nullptr, work);
  // Count is reset because MeoTarget is shared between tests and the result below is an exact
  // number.
  ASSERT_TRUE(RunBasic(With(name, "MeoTarget.Count = 0\n@.ChangeState(MeoTarget, \"Other\")")).ok);
  Pump();
  TCodeEdit& edit = *ed->Window()->Edit();
  testkit::BoxAnswerer boxes;  // the stop's reason
  EXPECT_TRUE(edit.isAttached());  // the window made last debugs
  ASSERT_TRUE(edit.ToggleBreakpoint(work, 2));  // Count = Count + 10
  bool suspended = false;
  BasicOutcome stop;
  // Registered before the run starts, since the run gives control back only through this callback
  // while it is stopped. StopMethod is thus called from a second Basic run nested in the suspended
  // one.
  codeeditkit::WhenSuspended(edit, [&] {
    suspended = ed->Window()->isDebugging();
    stop = RunBasic(name + ".StopMethod()");
  });
  BasicOutcome out;
  codeeditkit::RunInLoop([&] { out = RunBasic("MeoTarget.Work"); });
  // Shows that the callback ran at all; without it, a run that never stopped could be mistaken for
  // one that was ended.
  EXPECT_TRUE(suspended);
  EXPECT_TRUE(stop.ok) << stop.error;
  EXPECT_FALSE(out.ok) << "the run was terminated";
  // The first addition ran and the second, where the breakpoint is, did not: 0 + 1 = 1, where a
  // finished run would give 11.
  EXPECT_EQ("1", BasicValue("MeoTarget.Count"));
  EXPECT_FALSE(edit.isSuspended());
  EXPECT_EQ(nullptr, ed->Window()->DebugObject());
  // Without a suspension StopMethod does nothing.
  EXPECT_TRUE(RunBasic(name + ".StopMethod()").ok);
  // The second toggle takes the breakpoint off again; the method outlives this test, and a later
  // run of Work would otherwise stop there.
  edit.ToggleBreakpoint(work, 2);
  Drop(ed);
}

// The class a load failure names, or "" when it loaded.
std::string LoadFailure(IMethodEditor& o, const Bytes& b) {
  try {
    // Only ObjectLoadFailed is turned into a name; any other exception goes on to the test and
    // fails it.
    storekit::LoadBytes(o, b);
    return "";
  } catch (const ObjectLoadFailed& e) {
    return e.arg(0);
  }
}

TEST(PublishedMethodEditorStream, TheRevisionByteThenTheEditorBlock) {
  std::string name = Unique("MeoStream");
  IMethodEditor* ed = NewEditor(name);
  ASSERT_NE(nullptr, ed);
  EXPECT_EQ(1, ed->PO_GetRevisionLevel());
  // The first byte is this class's revision, the second that of the ObjectEditor block, and the
  // third the Enabled state, as the loads below show by changing one byte at a time.
  EXPECT_EQ((Bytes{1, 1, 1}), storekit::SaveBytes(*ed));
  EXPECT_EQ("", LoadFailure(*ed, {1, 1, 0}));
  EXPECT_EQ((Bytes{1, 1, 0}), storekit::SaveBytes(*ed));
  EXPECT_EQ("0", BasicValue(name + ".Enabled"));
  // A revision above the known one is refused, and the class named tells which block was at fault:
  // the first byte for MethodEditor, the second for ObjectEditor.
  EXPECT_EQ("MethodEditor", LoadFailure(*ed, {2, 1, 1}));
  EXPECT_EQ("ObjectEditor", LoadFailure(*ed, {1, 2, 1}));
  EXPECT_EQ("", LoadFailure(*ed, {0, 1, 1}));
  EXPECT_TRUE(ed->storeObj()->flags() & InterObjRep::kFlagDirty) << "revision 0 is saved again";
  // Saving always writes the current revision, so the 0 just loaded becomes 1, and the third byte
  // is 1 again from the same load.
  EXPECT_EQ((Bytes{1, 1, 1}), storekit::SaveBytes(*ed));
  Drop(ed);
}

}  // namespace
