// The form editor's glass on real forms: controls made from templates (names, sizes,
// the Resize handler), copied, deleted (the prototype question, inherited controls,
// the selection left), arrays; and the road of one edit with real mouse and keys,
// Basic driving the editor and a Basic editor listening. Runs alone on the display.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "formeditorkit.h"
#include "guiobjects1/iwscreen.h"

namespace {

using namespace formedkit;

std::string Caption(IWWindow* w) {
  char text[128] = "";
  if (w && w->HWindow) ::GetWindowTextA(w->HWindow, text, sizeof text);
  return text;
}

std::string Str(const TRect& r) { return LogGlass::Text(r); }

TEST(FormGlassMake, NoTemplateMakesNothing) {
  EditorForm f;
  ASSERT_NE(nullptr, f.Glass());
  const int before = Cursor();
  EXPECT_EQ(nullptr, f.Glass()->MakeControl(TRect(300, 100, 380, 130)));
  EXPECT_EQ(before, Cursor());
  EXPECT_EQ(nullptr, f.obj->findEmbed("Button1"));
}

TEST(FormGlassMake, AControlNamedOnTheTemplatesPatternInTheDrawnRectangle) {
  std::string error;
  ASSERT_TRUE(ReadObjects("Type FETools From Form\n  Type Button7 From Button\n  End Type\nEnd Type\n", &error))
      << error;
  EditorForm f;
  ASSERT_NE(nullptr, f.Glass());
  Heard();
  struct Case {
    const char* templ;  // Basic expression of the add object
    TRect band;
    const char* name;
  };
  const Case kCases[] = {
      {"Button", TRect(300, 100, 380, 130), "Button1"},
      // A template inside a tool box: named after its own pattern, not the box.
      {"FETools.Button7", TRect(300, 150, 360, 190), "Button2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.templ);
    f.Basic(f.editorName + ".AddObject = " + c.templ);
    EXPECT_EQ(unsigned(kGlassCreating), f.Glass()->Mode());
    TWindow* made = f.Glass()->MakeControl(c.band);
    ASSERT_NE(nullptr, made);
    // The template is taken once: the glass selects with the next drag.
    EXPECT_TRUE(IsNothing(f.editorName + ".AddObject"));
    EXPECT_EQ(unsigned(kGlassNone), f.Glass()->Mode());
    IWWindow* control = f.Control(c.name);
    ASSERT_NE(nullptr, control);
    EXPECT_EQ(made, control);
    EXPECT_EQ(c.name, Caption(control));
    EXPECT_EQ(Str(c.band), Str(f.Placed(c.name)));
    // The geometry the form saves follows the window.
    const int tx = IWScreen::TwipsPerPixelX(), ty = IWScreen::TwipsPerPixelY();
    EXPECT_EQ(c.band.left * tx, control->twipsLeft());
    EXPECT_EQ(c.band.top * ty, control->twipsTop());
    EXPECT_EQ(c.band.Width() * tx, control->twipsWidth());
    EXPECT_EQ(c.band.Height() * ty, control->twipsHeight());
    EXPECT_EQ("Create control", NextUndo());
  }
  EXPECT_EQ(nullptr, f.obj->findEmbed("FETools1"));
  ObjectStore::find("FETools")->Destroy();
}

// Forms as templates: their own size unless it is 0 or they lay themselves out.
TEST(FormGlassMake, FormTemplatesTakeTheirSizeOrTheDrawnOne) {
  std::string error;
  ASSERT_TRUE(ReadObjects(
      "Type FESized From Form\nEnd Type\nType FEZero From Form\nEnd Type\n"
      "Type FELaidOut From Form\n  Dim Sizes As String\n"
      "  Sub Resize()\n    Sizes = Sizes & ScaleWidth & \"x\" & ScaleHeight & \",\"\n  End Sub\nEnd Type\n",
      &error))
      << error;
  const int tx = IWScreen::TwipsPerPixelX(), ty = IWScreen::TwipsPerPixelY();
  IWWindow::Native(ObjectStore::find("FESized"))->imMove(0, 0, float(100 * tx), float(60 * ty));
  IWWindow::Native(ObjectStore::find("FEZero"))->imMove(0, 0, 0, 0);
  IWWindow::Native(ObjectStore::find("FELaidOut"))->imMove(0, 0, float(200 * tx), float(200 * ty));
  EditorForm f;
  ASSERT_NE(nullptr, f.Glass());
  struct Case {
    const char* templ;
    TRect band;
    const char* name;
    TRect placed;
  };
  const Case kCases[] = {
      {"FESized", TRect(200, 100, 330, 150), "FESized1", TRect(200, 100, 300, 160)},
      {"FEZero", TRect(200, 100, 330, 150), "FEZero1", TRect(200, 100, 330, 150)},
      {"FELaidOut", TRect(200, 100, 320, 190), "FELaidOut1", TRect(200, 100, 320, 190)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.templ);
    f.Basic(f.editorName + ".AddObject = " + c.templ);
    ASSERT_NE(nullptr, f.Glass()->MakeControl(c.band));
    ASSERT_NE(nullptr, f.Control(c.name));
    EXPECT_EQ(Str(c.placed), Str(f.Placed(c.name)));
  }
  // The Resize handler ran once, with the drawn size.
  EXPECT_EQ(std::to_string(120 * tx) + "x" + std::to_string(90 * ty) + ",",
            RunBasicValue(f.formName + ".FELaidOut1.Sizes", "String"));
  for (const char* t : {"FESized", "FEZero", "FELaidOut"}) ObjectStore::find(t)->Destroy();
}

TEST(FormGlassCopy, ACopyLandsBelowByItsHeightAndTheGridStep) {
  EditorForm f;
  ASSERT_NE(nullptr, f.Glass());
  SharedGlassSettings().stepY = 10;
  struct Case {
    const char* source;
    const char* caption;  // the source's caption
    const char* copy;
    const char* copyCaption;
  };
  const Case kCases[] = {
      {"B1", "B1", "B4", "B4"},        // the caption is the name: the copy's is its own name
      {"B2", "Press", "B5", "Press"},  // another caption is kept
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.source);
    f.Basic(f.formName + "." + c.source + ".Caption = \"" + c.caption + "\"");
    f.Basic(f.editorName + ".SelectControl(" + f.formName + "." + c.source + ", False)");
    const TRect from = f.Placed(c.source);
    ASSERT_EQ(30, from.Height());
    f.Basic(f.editorName + ".CopyControls()");
    IWWindow* copy = f.Control(c.copy);
    ASSERT_NE(nullptr, copy);
    TRect expected = from;
    expected.Offset(0, 40);
    EXPECT_EQ(Str(expected), Str(f.Placed(c.copy)));
    EXPECT_EQ(c.copyCaption, Caption(copy));
    EXPECT_EQ((std::vector<std::string>{c.copy}), f.SelectedNames());
    EXPECT_EQ("Create control", NextUndo());
  }
}

// A list box's window lies a pixel inside its place: the copy takes the place, so that
// both lists are the same size on the form and in the saved twips.
TEST(FormGlassCopy, AListBoxCopyIsTheSizeOfItsSource) {
  ObjectStore::PublishObjectDLL("oviui2");
  EditorForm f("  Type L1 From ListBox\n  End Type\n");
  ASSERT_NE(nullptr, f.Glass());
  SharedGlassSettings().stepY = 10;
  IWWindow* source = f.Control("L1");
  ASSERT_NE(nullptr, source);
  source->imMove(300, 1200, 1500, 900);
  f.Basic(f.editorName + ".SelectControl(" + f.formName + ".L1, False)");
  const TRect from = f.Placed("L1");
  f.Basic(f.editorName + ".CopyControls()");
  IWWindow* copy = f.Control("L2");
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(from.Width(), f.Placed("L2").Width());
  EXPECT_EQ(from.Height(), f.Placed("L2").Height());
  EXPECT_EQ(source->twipsWidth(), copy->twipsWidth());
  EXPECT_EQ(source->twipsHeight(), copy->twipsHeight());
  EXPECT_EQ(source->twipsLeft(), copy->twipsLeft());
}

// The form written as a text module, as a save writes it.
std::string SavedText(const EditorForm& f) {
  char dir[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, dir);
  const std::string path = std::string(dir) + "formglass_saved_" + std::to_string(GetCurrentProcessId()) + ".obo";
  InterObj form(f.obj);
  ParserWriteTextObjectFile(path.c_str(), 0, form);
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  DeleteFileA(path.c_str());
  return text.str();
}

// The Move line of a control's With block in a saved form ("" when there is none).
std::string MoveOf(const std::string& text, const std::string& control) {
  const size_t with = text.find("With ." + control + "\n");
  const size_t move = with == std::string::npos ? with : text.find(".Move(", with);
  if (move == std::string::npos) return std::string();
  return text.substr(move, text.find('\n', move) - move);
}

// A list box's window shows whole lines of its font inside its place. A real drag of
// its right handle changes the width alone: the height the user set stays, on the form
// and in the saved module, and an undo gives the width back; a drag of its bottom
// handle changes the height.
TEST(FormGlassSize, AWidthOnlyDragKeepsAListBoxsHeight) {
  ObjectStore::PublishObjectDLL("oviui2");
  std::string error;
  if (!ObjectStore::find("FGSmallFont")) {
    ASSERT_TRUE(ReadObjects("Type FGSmallFont From Font\nEnd Type\n", &error)) << error;
  }
  EditorForm f("  Type L1 From ListBox\n  End Type\n");
  ASSERT_NE(nullptr, f.Glass());
  SharedGlassSettings().gridOn = false;
  f.Basic("FGSmallFont.Size = 8\n" + f.formName + ".L1.Font = FGSmallFont");
  IWWindow* list = f.Control("L1");
  ASSERT_NE(nullptr, list);
  list->imMove(300, 1200, 1500, 1000);
  Pump(50);
  const int tx = IWScreen::TwipsPerPixelX(), ty = IWScreen::TwipsPerPixelY();
  const TRect window = f.Placed("L1");
  ASSERT_LT(window.Height() + 2, 1000 / ty) << "the window shows whole lines inside the place";

  ClickAt(f, window.left + 10, window.top + 5);
  ASSERT_EQ((std::vector<std::string>{"L1"}), f.SelectedNames());
  const TRect bounds = f.Glass()->Bounds();
  const TPoint right(bounds.right - f.Glass()->Margin() / 2 - 1, (bounds.top + bounds.bottom) / 2);
  DragOn(f, right, TPoint(right.x + 40, right.y));
  EXPECT_EQ("Move/Size", NextUndo());
  EXPECT_EQ(window.Width() + 40, f.Placed("L1").Width());
  EXPECT_EQ(window.Height(), f.Placed("L1").Height());
  EXPECT_EQ(1500 + 40 * tx, list->twipsWidth());
  EXPECT_EQ(1000, list->twipsHeight());
  EXPECT_EQ(".Move(300, 1200, " + std::to_string(1500 + 40 * tx) + ", 1000)", MoveOf(SavedText(f), "L1"));

  KeyOn('U');
  EXPECT_EQ(window.Width(), f.Placed("L1").Width());
  EXPECT_EQ(".Move(300, 1200, 1500, 1000)", MoveOf(SavedText(f), "L1"));

  // Three lines more on the bottom handle: the height the window took.
  const TRect frame = f.Glass()->Bounds();
  const TPoint bottom((frame.left + frame.right) / 2, frame.bottom - f.Glass()->Margin() / 2 - 1);
  const int line = (int)::SendMessageA(list->HWindow, LB_GETITEMHEIGHT, 0, 0);
  DragOn(f, bottom, TPoint(bottom.x, bottom.y + 3 * line));
  const TRect taller = f.Placed("L1");
  EXPECT_GT(taller.Height(), window.Height());
  EXPECT_EQ((taller.Height() + 2) * ty, list->twipsHeight());
  EXPECT_EQ(1500, list->twipsWidth());

  // Its undo gives the place back as it was, not the window's height in twips.
  KeyOn('U');
  EXPECT_EQ(window.Height(), f.Placed("L1").Height());
  EXPECT_EQ(1000, list->twipsHeight());
  EXPECT_EQ(".Move(300, 1200, 1500, 1000)", MoveOf(SavedText(f), "L1"));
}

// A list box whose lines changed after its window was fitted to them (a smaller line set
// by its owner) is fitted again by the system when a drag of its right handle sizes it,
// by more than a line below its place: the drag asked for no other height, so the height
// stays, on the form and in the saved module.
TEST(FormGlassSize, AWidthOnlyDragKeepsTheHeightWhateverTheLinesBecame) {
  ObjectStore::PublishObjectDLL("oviui2");
  EditorForm f("  Type L2 From ListBox\n  End Type\n");
  ASSERT_NE(nullptr, f.Glass());
  SharedGlassSettings().gridOn = false;
  IWWindow* list = f.Control("L2");
  ASSERT_NE(nullptr, list);
  list->imMove(300, 1200, 1500, 1000);
  Pump(50);
  const int line = (int)::SendMessageA(list->HWindow, LB_GETITEMHEIGHT, 0, 0);
  ASSERT_GT(line, 6);
  ::SendMessageA(list->HWindow, LB_SETITEMHEIGHT, 0, line - 3);
  const TRect window = f.Placed("L2");
  ClickAt(f, window.left + 10, window.top + 5);
  ASSERT_EQ((std::vector<std::string>{"L2"}), f.SelectedNames());
  const TRect bounds = f.Glass()->Bounds();
  const TPoint right(bounds.right - f.Glass()->Margin() / 2 - 1, (bounds.top + bounds.bottom) / 2);
  DragOn(f, right, TPoint(right.x + 40, right.y));
  EXPECT_EQ(window.Width() + 40, f.Placed("L2").Width());
  EXPECT_EQ(1000, list->twipsHeight()) << "window " << window.Height() << " -> " << f.Placed("L2").Height();
  EXPECT_EQ(".Move(300, 1200, " + std::to_string(1500 + 40 * IWScreen::TwipsPerPixelX()) + ", 1000)",
            MoveOf(SavedText(f), "L2"));
}

TEST(FormGlassDelete, APrototypeControlAsksFirst) {
  EditorForm f;
  ASSERT_NE(nullptr, f.Glass());
  InterObjRep* b1 = f.obj->findEmbed("B1");
  ASSERT_NE(nullptr, b1);
  b1->setFlag(InterObjRep::kFlagPrototype, true);
  for (int answer : {IDNO, IDCANCEL}) {
    SCOPED_TRACE(answer);
    f.Basic(f.editorName + ".SelectControl(" + f.formName + ".B1, False)");
    Boxes().clear();
    Answers().assign({answer});
    const int before = Cursor();
    f.Basic(f.editorName + ".DeleteControl(Nothing)");
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("Prototype object deletions cannot be undone.\n\n Ok to continue?", Boxes()[0].text);
    EXPECT_EQ("Destroy Prototype", Boxes()[0].caption);
    EXPECT_EQ(0x2023u, Boxes()[0].style);
    EXPECT_EQ(b1, f.obj->findEmbed("B1"));
    EXPECT_EQ((std::vector<std::string>{"B1"}), f.SelectedNames());
    EXPECT_EQ(before, Cursor());
  }
  const int before = Cursor();
  const std::string next = NextUndo();
  Boxes().clear();
  Answers().assign({IDYES});
  f.Basic(f.editorName + ".DeleteControl(" + f.formName + ".B1)");
  EXPECT_EQ(1u, Boxes().size());
  EXPECT_EQ(nullptr, f.obj->findEmbed("B1"));
  EXPECT_EQ(nullptr, f.obj->findField("B1"));
  EXPECT_EQ(before, Cursor());  // gone for good: no undo item
  EXPECT_EQ(next, NextUndo());
}

TEST(FormGlassDelete, AnInheritedControlIsRefusedAndStaysSelected) {
  std::string error;
  ASSERT_TRUE(ReadObjects("Type FEBaseForm From Form\n  Type P1 From Button\n  End Type\nEnd Type\n", &error))
      << error;
  {  // the form goes before its class
    EditorForm f("", true, "FEBaseForm");
    ASSERT_NE(nullptr, f.Glass());
    InterObjRep* p1 = f.obj->findEmbed("P1");
    ASSERT_NE(nullptr, p1);
    f.Basic(f.editorName + ".SelectControl(" + f.formName + ".P1, False)");
    Boxes().clear();
    const int before = Cursor();
    f.Basic(f.editorName + ".DeleteControl(Nothing)");
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("Cannot delete inherited controls.", Boxes()[0].text);
    EXPECT_EQ("Cannot Delete", Boxes()[0].caption);
    EXPECT_EQ(0x2030u, Boxes()[0].style);
    EXPECT_EQ(p1, f.obj->findEmbed("P1"));
    EXPECT_TRUE(::IsWindowVisible(IWWindow::Native(p1)->HWindow));
    EXPECT_EQ((std::vector<std::string>{"P1"}), f.SelectedNames());
    EXPECT_EQ(before, Cursor());
  }
  ObjectStore::find("FEBaseForm")->Destroy();
}

// Deleting B1 of the edited form with others deriving from it or its form. A form derived
// from the edited one makes B1 a prototype: one question, and Yes deletes it for good
// with the derived forms' copies (no undo item); an object derived from B1 itself would be
// left deriving from a destroyed one: refused naming it, no question.
TEST(FormGlassDelete, AControlOthersInheritAsksOrIsRefusedNamingThem) {
  enum class Outcome { Deleted, Kept };
  struct Case {
    const char* name;
    std::string (*derive)(const std::string& form);  // Basic text read as a module
    std::vector<int> answers;
    std::vector<std::string> boxes;  // each box's text, "" for the question
    Outcome outcome;
    bool copyKept;  // the derived form's B1 is still there afterwards
  } cases[] = {
      {"derived form, No", [](const std::string& f) { return "Type FEDer1 From " + f + "\nEnd Type\n"; },
       {IDNO}, {""}, Outcome::Kept, true},
      {"derived form, Yes", [](const std::string& f) { return "Type FEDer2 From " + f + "\nEnd Type\n"; },
       {IDYES}, {""}, Outcome::Deleted, false},
      {"object derived from B1", [](const std::string& f) { return "Type FEFromB1 From " + f + ".B1\nEnd Type\n"; },
       {}, {"cannot be deleted: other objects derive from it (FEFromB1)."}, Outcome::Kept, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorForm f;
    ASSERT_NE(nullptr, f.Glass());
    std::string error;
    ASSERT_TRUE(ReadObjects(c.derive(f.formName), &error)) << error;
    const std::string derivedName = c.derive("X").substr(5, c.derive("X").find(' ', 5) - 5);
    InterObjRep* derived = ObjectStore::find(derivedName.c_str());
    ASSERT_NE(nullptr, derived);
    InterObjRep* b1 = f.obj->findEmbed("B1");
    f.Basic(f.editorName + ".SelectControl(" + f.formName + ".B1, False)");
    Boxes().clear();
    Answers().assign(c.answers.begin(), c.answers.end());
    const int before = Cursor();
    const std::string next = NextUndo();
    f.Basic(f.editorName + ".DeleteControl(Nothing)");
    ASSERT_EQ(c.boxes.size(), Boxes().size());
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      if (c.boxes[i].empty()) {
        EXPECT_EQ("Prototype object deletions cannot be undone.\n\n Ok to continue?", Boxes()[i].text);
      } else {
        EXPECT_NE(std::string::npos, Boxes()[i].text.find(c.boxes[i])) << Boxes()[i].text;
        EXPECT_EQ("Cannot Delete", Boxes()[i].caption);
      }
    }
    EXPECT_EQ(before, Cursor());  // no undo item either way
    EXPECT_EQ(next, NextUndo());
    if (c.outcome == Outcome::Kept) {
      EXPECT_EQ(b1, f.obj->findEmbed("B1"));
      EXPECT_EQ((std::vector<std::string>{"B1"}), f.SelectedNames());
    } else {
      EXPECT_EQ(nullptr, f.obj->findEmbed("B1"));
      EXPECT_EQ(nullptr, f.obj->findField("B1"));
    }
    if (derived->isEmbedded() == false && IWWindow::IsAForm(derived)) {
      EXPECT_EQ(c.copyKept, derived->findEmbed("B1") != nullptr);
      // The derived form's other copies stay.
      EXPECT_NE(nullptr, derived->findEmbed("B2"));
    }
    derived->Destroy();
  }
}

TEST(FormGlassDelete, DeletingTheSelectionSelectsWhatTheRightKeyWould) {
  EditorForm f;
  ASSERT_NE(nullptr, f.Glass());
  f.Basic(f.editorName + ".SelectControl(" + f.formName + ".B2, False)");
  f.Basic(f.editorName + ".DeleteControl(Nothing)");
  EXPECT_EQ(nullptr, f.obj->findEmbed("B2"));
  EXPECT_EQ("Delete control", NextUndo());
  ASSERT_EQ(1u, f.SelectedNames().size());
  EXPECT_NE("B2", f.SelectedNames()[0]);
  // Not a window: nothing.
  const int before = Cursor();
  f.Basic(f.editorName + ".DeleteControl(FEListen)");
  EXPECT_EQ(before, Cursor());
  f.Basic(f.editorName + ".Undo()");
  EXPECT_NE(nullptr, f.obj->findEmbed("B2"));
  EXPECT_EQ((std::vector<std::string>{"B2"}), f.SelectedNames());
}

TEST(FormGlassArrays, CreateAndArrange) {
  EditorForm f;
  ASSERT_NE(nullptr, f.Glass());
  f.Basic(f.editorName + ".SelectControl(" + f.formName + ".B1, False)");
  const TRect first = f.Placed("B1");
  f.Basic(f.editorName + ".CreateArray(2, 3, 5, 5, 80, 30, 0)");
  GlassArray a;
  a.rows = 2, a.columns = 3, a.rowGap = 5, a.columnGap = 5, a.width = 80, a.height = 30;
  std::vector<GlassCell> cells = GlassArrayCells(first, a);
  ASSERT_EQ(6u, cells.size());
  EXPECT_EQ(Str(cells[0].rect), Str(f.Placed("B1")));
  for (int i = 1; i < 6; ++i) {
    const std::string name = "B" + std::to_string(i + 3);
    SCOPED_TRACE(name);
    ASSERT_NE(nullptr, f.Control(name.c_str()));
    EXPECT_EQ(Str(cells[(size_t)i].rect), Str(f.Placed(name.c_str())));
  }
  EXPECT_EQ(6u, f.SelectedNames().size());
  EXPECT_EQ(5, Cursor());  // five items, each a control made
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ("Create control", NextUndo());
    ObjectEditorMgr::Undo();
  }
  EXPECT_EQ(nullptr, f.obj->findEmbed("B4"));
  ClearHistory();
  f.Basic(f.editorName + ".SelectControl(" + f.formName + ".B1, False)\n" + f.editorName + ".SelectControl(" +
          f.formName + ".B2, True)\n" + f.editorName + ".SelectControl(" + f.formName + ".B3, True)");
  f.Basic(f.editorName + ".ArrangeArray(3, 1, 5, 5, 80, 30, 0)");
  EXPECT_EQ(1, Cursor());
  EXPECT_EQ("Array arrangement", NextUndo());
}

// The road of one edit, with the mouse and the keys.
TEST(FormGlassRoad, DrawDragUndoRedoKeysAndDoubleClick) {
  EditorForm f("  Type Button1 From Button\n  End Type\n");
  ASSERT_NE(nullptr, f.Glass());
  f.Control("Button1")->imMove(float(15 * 20), float(15 * 200), 1200, 450);
  SharedGlassSettings().gridOn = true;
  SharedGlassSettings().stepX = SharedGlassSettings().stepY = 10;
  Heard();
  f.Log();

  // A real drag draws "Button2", selected; the template is used once.
  f.Basic(f.editorName + ".AddObject = Button");
  DragOn(f, TPoint(203, 104), TPoint(284, 137));
  IWWindow* made = f.Control("Button2");
  ASSERT_NE(nullptr, made);
  EXPECT_EQ((std::vector<std::string>{"Button2"}), f.SelectedNames());
  EXPECT_TRUE(IsNothing(f.editorName + ".AddObject"));
  EXPECT_EQ("Create control", NextUndo());
  const TRect drawn = f.Placed("Button2");
  EXPECT_EQ(200, drawn.left);
  EXPECT_EQ(100, drawn.top);
  EXPECT_NE(std::string::npos, Heard().find("Edit(Button2),"));

  // The next drag bands: it selects B1 and makes nothing.
  DragOn(f, TPoint(10, 10), TPoint(60, 45));
  EXPECT_EQ(nullptr, f.Control("Button3"));
  EXPECT_EQ((std::vector<std::string>{"B1"}), f.SelectedNames());

  // Button2 dragged: it lands on the grid.
  ClickAt(f, drawn.left + 20, drawn.top + 10);
  EXPECT_EQ((std::vector<std::string>{"Button2"}), f.SelectedNames());
  Heard();
  DragOn(f, TPoint(drawn.left + 20, drawn.top + 10), TPoint(drawn.left + 20 + 43, drawn.top + 10 + 27));
  const TRect moved = f.Placed("Button2");
  EXPECT_EQ(0, moved.left % 10);
  EXPECT_EQ(0, moved.top % 10);
  EXPECT_NE(Str(drawn), Str(moved));
  EXPECT_EQ("Move/Size", NextUndo());
  EXPECT_NE(std::string::npos, Heard().find("Refresh(6),"));

  // U undoes, Shift+U redoes, Ctrl+Z undoes; the handler hears each key.
  Heard();
  KeyOn('U');
  EXPECT_EQ(Str(drawn), Str(f.Placed("Button2")));
  EXPECT_NE(std::string::npos, Heard().find("Refresh(6),"));
  KeyOn('U', false, true);
  EXPECT_EQ(Str(moved), Str(f.Placed("Button2")));
  KeyOn('Z', true);
  EXPECT_EQ(Str(drawn), Str(f.Placed("Button2")));
  // Every release is heard, Shift's and Ctrl's too.
  EXPECT_EQ("KeyUp(85,0),KeyUp(85,1),KeyUp(16,0),KeyUp(90,2),KeyUp(17,0),", f.Log());

  // A handler that sets the key to 0 stops the glass: G toggles nothing, U undoes nothing.
  f.Basic(f.editorName + ".Swallow = 1");
  const int cursor = Cursor();
  KeyOn('G');
  KeyOn('U');
  EXPECT_TRUE(SharedGlassSettings().gridOn);
  EXPECT_EQ(cursor, Cursor());
  EXPECT_EQ("KeyUp(71,0),KeyUp(85,0),", f.Log());
  f.Basic(f.editorName + ".Swallow = 0");
  KeyOn('G');
  EXPECT_FALSE(SharedGlassSettings().gridOn);
  KeyOn('G');
  f.Log();

  // A double click with Ctrl: the control, shift 2, the point in the form's units.
  const TPoint at(drawn.left + 10, drawn.top + 8);
  TPoint s = f.Screen(at.x, at.y);
  testkit::InputFeed feed;
  feed.MoveTo(s.x, s.y).Then([] { testkit::Key(VK_CONTROL, true); }).Then([] { testkit::DoubleClick(); });
  feed.Then([] { testkit::Key(VK_CONTROL, false); });
  feed.Run();
  Pump(100);
  const int tx = IWScreen::TwipsPerPixelX(), ty = IWScreen::TwipsPerPixelY();
  EXPECT_EQ("DblClick(Button2,2," + std::to_string(at.x * tx) + "," + std::to_string(at.y * ty) + "),KeyUp(17,0),",
            f.Log());

  // The module's text holds Button2 where it was dropped.
  const std::string saved = SavedText(f);
  const size_t at2 = saved.find("Button2");
  ASSERT_NE(std::string::npos, at2) << saved;
  EXPECT_NE(std::string::npos, saved.find(std::to_string(drawn.left * tx), at2)) << saved;
  EXPECT_NE(std::string::npos, saved.find(std::to_string(drawn.top * ty), at2)) << saved;
}

}  // namespace


// What a refused delete must leave: the form's controls in their order, their windows in
// theirs, the undo list and the selection.
struct FormState {
  std::vector<std::string> embeds, windows, selected;
  int cursor = 0;
  bool operator==(const FormState& o) const {
    return embeds == o.embeds && windows == o.windows && selected == o.selected && cursor == o.cursor;
  }
};
FormState StateOf(const EditorForm& f) {
  FormState s;
  for (int i = 0; i < f.obj->numEmbeds(); ++i) s.embeds.push_back(f.obj->embed(i)->name());
  for (HWND w = ::GetWindow(f.Glass()->Form()->HWindow, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    char text[64] = "";
    ::GetWindowTextA(w, text, sizeof text);
    if (::IsWindowVisible(w)) s.windows.push_back(text);
  }
  s.selected = f.SelectedNames();
  s.cursor = Cursor();
  return s;
}

// A form the editor cannot take every control of: B1 and Box1.In1 (inside an ObjectBox),
// P1 inherited from its class, Pic1 a Bitmap; beside it another form shown but not edited
// ("%G") and a button placed from Basic that got no window ("%S"). In texts, "%F" stands
// for the edited form's name.
struct RefusalForm {
  std::string other, stray;
  std::unique_ptr<EditorForm> f;
  RefusalForm() {
    static int n = 0;
    ++n;
    other = "FERShown" + std::to_string(n);
    stray = "FERStray" + std::to_string(n);
    std::string error;
    if (n == 1) {
      EXPECT_TRUE(ReadObjects("Type FERBase From Form\n  Type P1 From Button\n  End Type\nEnd Type\n", &error))
          << error;
    }
    EXPECT_TRUE(ReadObjects("Type " + stray + " From Button\nEnd Type\n", &error)) << error;
    EXPECT_NE(nullptr, MakeForm(other, "  Type B1 From Button\n  End Type\n"));
    RunBasic(other + ".Show");
    f = std::make_unique<EditorForm>(
        "  Type B1 From Button\n  End Type\n  Type Box1 From ObjectBox\n    Type In1 From Button\n    End Type\n"
        "  End Type\n  Type Pic1 From Bitmap\n  End Type\n",
        true, "FERBase");
    if (f->Glass()) f->Basic(stray + ".Parent = " + f->formName);  // a button cannot be placed so: no window
  }
  ~RefusalForm() {
    ObjectStore::find(stray.c_str())->Destroy();
    ObjectStore::find(other.c_str())->Destroy();
  }
  std::string Named(std::string text) const {
    for (auto [mark, name] : {std::pair<std::string, std::string>{"%F", f->formName}, {"%G", other}, {"%S", stray}})
      for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
        text.replace(at, mark.size(), name);
    return text;
  }
};

// Every delete the editor refuses, through its DeleteControl command: one box with the
// reason, and the form, its windows, the undo list and the selection as they were.
TEST(FormGlassDelete, EveryRefusedDeleteSaysWhyAndChangesNothing) {
  const char* const kInherited = "Cannot delete inherited controls.";
  struct Case {
    const char* name;
    const char* select;  // the control selected first
    const char* target;  // DeleteControl's argument
    const char* text;    // the box's text
    const char* caption;  // for a box of the editor's own
  } cases[] = {
      {"inherited control, selected", "%F.P1", "Nothing", kInherited, "Cannot Delete"},
      {"inherited control, named", "%F.B1", "%F.P1", kInherited, "Cannot Delete"},
      {"the edited form", "%F.B1", "%F", "Cannot delete '%F': it is the form being edited.", nullptr},
      {"an object of the form that is no window", "%F.B1", "%F.Pic1",
       "Cannot delete '%F.Pic1': it is not a control (it has no window).", nullptr},
      {"an object of no form", "%F.B1", "FEListen", "Cannot delete 'FEListen': it is not a control (it has no window).",
       nullptr},
      {"a control inside a box of the form", "%F.B1", "%F.Box1.In1",
       "Cannot delete '%F.Box1.In1': it is inside '%F.Box1'; only the controls placed on '%F' itself can be deleted.",
       nullptr},
      {"a control placed from Basic that got no window", "%F.B1", "%S",
       "Cannot delete '%S': it has no window on '%F'.", nullptr},
      {"a control of another form", "%F.B1", "%G.B1", "Cannot delete '%G.B1': it is not a control of '%F'.", nullptr},
  };
  RefusalForm r;
  EditorForm& f = *r.f;
  ASSERT_NE(nullptr, f.Glass());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.Basic(f.editorName + ".SelectControl(" + r.Named(c.select) + ", False)");
    const FormState before = StateOf(f);
    ASSERT_EQ(1u, before.selected.size());
    Boxes().clear();
    std::vector<std::string>& reports = App().reports;  // the store's error box, recorded
    reports.clear();
    f.Basic(f.editorName + ".DeleteControl(" + r.Named(c.target) + ")");
    ASSERT_EQ(1u, Boxes().size() + reports.size());
    if (c.caption) {
      ASSERT_EQ(1u, Boxes().size());
      EXPECT_EQ(c.caption, Boxes()[0].caption);
      EXPECT_EQ(unsigned(MB_ICONEXCLAMATION), Boxes()[0].style & 0xF0u);
    }
    EXPECT_EQ(r.Named(c.text), Boxes().empty() ? reports[0] : Boxes()[0].text);
    const FormState after = StateOf(f);
    EXPECT_TRUE(before == after);
    EXPECT_EQ(before.embeds, after.embeds);
    EXPECT_EQ(before.windows, after.windows);
    EXPECT_EQ(before.selected, after.selected);
  }
  // The command still deletes what it may: the selection, and a named control.
  f.Basic(f.editorName + ".DeleteControl(" + f.formName + ".B1)");
  EXPECT_EQ(nullptr, f.obj->findEmbed("B1"));
  EXPECT_EQ("Delete control", NextUndo());
}

// What SelectControl cannot select it refuses by name, as a Basic error, with the
// selection as it was, appending or not: a following DeleteControl(Nothing) never runs,
// so it cannot delete the selection the refused call left behind.
TEST(FormGlassSelect, EveryRefusedSelectSaysWhyAndKeepsTheSelection) {
  struct Case {
    const char* name;
    const char* target;  // SelectControl's argument
    const char* text;    // the error's text
  } cases[] = {
      {"the edited form", "%F", "Cannot select '%F': it is the form being edited."},
      {"an object of the form that is no window", "%F.Pic1",
       "Cannot select '%F.Pic1': it is not a control (it has no window)."},
      {"an object of no form", "FEListen", "Cannot select 'FEListen': it is not a control (it has no window)."},
      {"a control inside a box of the form", "%F.Box1.In1",
       "Cannot select '%F.Box1.In1': it is inside '%F.Box1'; only the controls placed on '%F' itself can be "
       "selected."},
      {"a control placed from Basic that got no window", "%S", "Cannot select '%S': it has no window on '%F'."},
      {"a control of another form", "%G.B1", "Cannot select '%G.B1': it is not a control of '%F'."},
  };
  RefusalForm r;
  EditorForm& f = *r.f;
  ASSERT_NE(nullptr, f.Glass());
  for (const Case& c : cases) {
    for (const char* append : {"False", "True"}) {
      SCOPED_TRACE(std::string(c.name) + ", append " + append);
      f.Basic(f.editorName + ".SelectControl(" + f.formName + ".B1, False)");
      const FormState before = StateOf(f);
      ASSERT_EQ(1u, before.selected.size());
      Boxes().clear();
      BasicOutcome out = BasicRunner::CompileAndRun("Sub S()\n" + f.editorName + ".SelectControl(" +
                                                        r.Named(c.target) + ", " + append + ")\n" + f.editorName +
                                                        ".DeleteControl(Nothing)\nEnd Sub\n",
                                                    "S");
      EXPECT_FALSE(out.ok);
      EXPECT_NE(std::string::npos, out.error.find(r.Named(c.text))) << out.error;
      EXPECT_TRUE(Boxes().empty());
      const FormState after = StateOf(f);
      EXPECT_TRUE(before == after);
      EXPECT_EQ(before.selected, after.selected);
    }
  }
  // Nothing is no control: ignored. A control of the form is selected, an inherited one too.
  f.Basic(f.editorName + ".SelectControl(Nothing, False)");
  EXPECT_EQ((std::vector<std::string>{"B1"}), f.SelectedNames());
  f.Basic(f.editorName + ".SelectControl(" + f.formName + ".P1, True)");
  EXPECT_EQ((std::vector<std::string>{"B1", "P1"}), f.SelectedNames());
}
