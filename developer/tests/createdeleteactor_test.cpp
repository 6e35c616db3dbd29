// Controls created and deleted through the glass and put into the shared history, on a
// real form under Xvfb: undo and redo bring the control and its field back with its
// values, its window and its selection; items made before a deletion act on the control
// again after it; a deleted control goes with its item only while it is out of the form;
// a name taken meanwhile makes the undo fail without losing anything. Runs alone on the
// display.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "historyglass.h"
#include "store/field.h"
#include "store/signature.h"
#include "winlib/applicat.h"

namespace {

using namespace historykit;

class CreateDelete : public ::testing::Test {
 protected:
  void SetUp() override {
    PublishOvdev();
    ClearHistory();
    f.reset(new HistoryForm);
    ASSERT_NE(nullptr, f->glass);
  }
  void TearDown() override {
    f.reset();
    ClearHistory();
  }
  std::string Member(const std::string& expression, const char* type = "String") {
    return RunBasicValue(f->obj->name() + std::string(".") + expression, type);
  }
  static void Undo() { ObjectEditorMgr::Undo(); }
  static void Redo() { ObjectEditorMgr::Redo(); }
  std::unique_ptr<HistoryForm> f;
};

TEST_F(CreateDelete, ACreatedControlLeavesWithUndoAndComesBackSelectedWithRedo) {
  HistoryGlass* g = f->glass;
  g->templ = ObjectStore::find("Button");
  ASSERT_NE(nullptr, g->templ);
  TWindow* w = g->MakeControl(TRect(300, 150, 380, 180));
  ASSERT_NE(nullptr, w) << (g->errors.empty() ? "" : g->errors.back());
  EXPECT_EQ(nullptr, g->templ);
  InterObjRep* made = f->obj->findEmbed("Button1");
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(w, IWWindow::Native(made));
  EXPECT_NE(nullptr, f->obj->findField("Button1"));
  EXPECT_EQ(0, g->SelectedCount());  // a new control is not selected by its item
  const TRect placed = f->Outer(w);
  EXPECT_EQ(300, placed.left);
  EXPECT_EQ("Create control", NextUndo());
  EXPECT_EQ(1, Cursor());
  EXPECT_EQ((std::vector<std::string>{"B1", "B2", "B3", "Button1"}), f->OnScreen());

  Undo();
  EXPECT_EQ(nullptr, f->obj->findEmbed("Button1"));
  EXPECT_EQ(nullptr, f->obj->findField("Button1"));
  EXPECT_EQ((std::vector<std::string>{"B1", "B2", "B3"}), f->OnScreen());
  EXPECT_EQ("Create control", NextRedo());
  EXPECT_FALSE(made->isDestroyed());

  Redo();
  ASSERT_EQ(made, f->obj->findEmbed("Button1"));
  EXPECT_NE(nullptr, f->obj->findField("Button1"));
  ASSERT_EQ(1, g->SelectedCount());
  EXPECT_EQ(IWWindow::Native(made), g->Selected(0));
  EXPECT_EQ(placed, f->Outer(g->Selected(0)));
  EXPECT_EQ((std::vector<std::string>{"B1", "B2", "B3", "Button1"}), f->OnScreen());
  // No template: nothing is made.
  EXPECT_EQ(nullptr, g->MakeControl(TRect(10, 200, 50, 230)));
  EXPECT_EQ(1, Cursor());
}

TEST_F(CreateDelete, ADeletedControlComesBackWithItsValuesAndGoesAgainWithRedo) {
  HistoryGlass* g = f->glass;
  RunBasic(f->obj->name() + std::string(".B2.Caption = \"Keep me\""));
  IWWindow* b2 = f->Button(1);
  ASSERT_NE(nullptr, b2);
  const TRect where = f->Outer(b2);
  g->Select(b2);
  g->Delete(b2);
  EXPECT_TRUE(g->errors.empty());
  EXPECT_EQ(nullptr, f->obj->findEmbed("B2"));
  EXPECT_EQ(nullptr, f->obj->findField("B2"));
  EXPECT_EQ((std::vector<std::string>{"B1", "B3"}), f->OnScreen());
  EXPECT_EQ("Delete control", NextUndo());

  Undo();
  IWWindow* back = f->Button(1);
  ASSERT_NE(nullptr, back);
  ASSERT_EQ(1, g->SelectedCount());
  EXPECT_EQ(back, g->Selected(0));
  EXPECT_EQ("Keep me", Member("B2.Caption"));
  EXPECT_EQ(where, f->Outer(back));
  EXPECT_EQ((std::vector<std::string>{"B1", "B2", "B3"}), f->OnScreen());
  EXPECT_EQ("Delete control", NextRedo());

  Redo();
  EXPECT_EQ(nullptr, f->obj->findEmbed("B2"));
  EXPECT_EQ(0, g->SelectedCount());
  EXPECT_EQ((std::vector<std::string>{"B1", "B3"}), f->OnScreen());
  EXPECT_EQ("Delete control", NextUndo());
}

// The form's fields, embedded objects and child windows (top first), by name: the order
// the saved text and the tab order follow.
std::string Order(InterObjRep* form, TWindow* client) {
  std::string fields, embeds, windows;
  SignatureRep* sig = form->signature();
  for (int i = 0; i < sig->fieldCount(); ++i)
    if (sig->field(i)->isEmbedObjField()) fields += std::string(sig->field(i)->name()) + " ";
  for (int i = 0; i < form->numEmbeds(); ++i) embeds += std::string(form->embed(i)->name()) + " ";
  for (HWND h = ::GetWindow(client->HWindow, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    IWWindow* w = dynamic_cast<IWWindow*>(TWindow::GetWindowPtr(h));
    if (w && w->storeObj()) windows += std::string(w->storeObj()->name()) + " ";
  }
  return "fields " + fields + "| embeds " + embeds + "| windows " + windows;
}

// The first, the middle and the last control deleted and brought back: each is where it
// was among the fields, the embedded objects and the windows.
TEST_F(CreateDelete, ADeletedControlComesBackAtItsPlaces) {
  for (int i : {0, 1, 2}) {
    SCOPED_TRACE(i);
    HistoryGlass* g = f->glass;
    const std::string before = Order(f->obj, f->client);
    IWWindow* b = f->Button(i);
    ASSERT_NE(nullptr, b);
    g->Select(b);
    g->Delete(b);
    EXPECT_NE(before, Order(f->obj, f->client));
    Undo();
    EXPECT_EQ(before, Order(f->obj, f->client));
    Redo();
    Undo();
    EXPECT_EQ(before, Order(f->obj, f->client));
  }
}

TEST_F(CreateDelete, AMoveBeforeADeletionIsUndoneOnTheControlBroughtBack) {
  HistoryGlass* g = f->glass;
  IWWindow* b1 = f->Button(0);
  const TRect before = f->Outer(b1);
  const float left = b1->pdGetLeft(), top = b1->pdGetTop();
  g->Select(b1);
  TRect moved = before;
  moved.Offset(40, 60);
  g->RecordMoveSize(before, moved);
  EXPECT_EQ(moved, f->Outer(b1));
  g->Delete(b1);
  EXPECT_EQ(2, Cursor());
  Undo();  // the deletion
  IWWindow* back = f->Button(0);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(moved, f->Outer(back));
  Undo();  // the move, on the control brought back
  EXPECT_EQ(before, f->Outer(back));
  EXPECT_FLOAT_EQ(left, back->pdGetLeft());
  EXPECT_FLOAT_EQ(top, back->pdGetTop());
  EXPECT_EQ(std::to_string(int(left)), Member("B1.Left", "Long"));
  // And forward again: the move, then the deletion.
  Redo();
  EXPECT_EQ(moved, f->Outer(back));
  Redo();
  EXPECT_EQ(nullptr, f->Button(0));
}

TEST_F(CreateDelete, ADeletedControlGoesWithItsItemOnlyWhileItIsOutOfTheForm) {
  HistoryGlass* g = f->glass;
  // Deleted, brought back, then the item discarded by a new edit: the control stays.
  IWWindow* b3 = f->Button(2);
  g->Select(b3);
  g->Delete(b3);
  Undo();
  ASSERT_NE(nullptr, f->Button(2));
  g->Select(f->Button(0));
  TRect r = f->Outer(f->Button(0));
  TRect r2 = r;
  r2.Offset(0, 20);
  g->RecordMoveSize(r, r2);  // discards the redo side
  EXPECT_EQ("None", NextRedo());
  InterObjRep* kept = f->obj->findEmbed("B3");
  ASSERT_NE(nullptr, kept);
  EXPECT_FALSE(kept->isDestroyed());
  EXPECT_EQ((std::vector<std::string>{"B1", "B2", "B3"}), f->OnScreen());

  // Made, deleted, and both items discarded while the control is out: it is destroyed.
  const long live = InterObjRep::LiveObjects();
  g->templ = ObjectStore::find("Button");
  TWindow* w = g->MakeControl(TRect(300, 150, 380, 180));
  ASSERT_NE(nullptr, w);
  EXPECT_GT(InterObjRep::LiveObjects(), live);
  g->Select(w);
  g->Delete(w);
  EXPECT_EQ(nullptr, f->obj->findEmbed("Button1"));
  ClearHistory();
  EXPECT_EQ(live, InterObjRep::LiveObjects());
}

TEST_F(CreateDelete, AReAddRefusedForATakenNameKeepsTheControlAndTheItem) {
  HistoryGlass* g = f->glass;
  RunBasic(f->obj->name() + std::string(".B2.Caption = \"Still here\""));
  g->Select(f->Button(1));
  g->Delete(f->Button(1));
  ASSERT_EQ(1, Cursor());
  auto* item = dynamic_cast<DeleteActor*>(ObjectEditorMgr::UndoHistory().item(0));
  ASSERT_NE(nullptr, item);
  InterObjRep* detached = item->Object();
  // A Basic object named like the control is embedded in the form meanwhile.
  InterObjRef squatter;
  {
    OpenModuleResource open(f->obj->module());
    squatter = PrimInterObj(nullptr, "B2Squat", 0);
  }
  squatter->renameObject("B2");
  f->obj->addEmbed(squatter.get());
  try {
    Undo();
    ADD_FAILURE() << "the undo went through";
  } catch (const StoreException& e) {
    EXPECT_STREQ("The name 'B2' is already used.", e.what());
  }
  EXPECT_EQ(1, Cursor());
  EXPECT_EQ("Delete control", NextUndo());
  EXPECT_EQ(detached, item->Object());
  EXPECT_FALSE(detached->isDestroyed());
  EXPECT_EQ(nullptr, detached->embeddedIn());
  EXPECT_EQ(nullptr, f->obj->findField("B2"));
  // Once the other object has another name, the undo brings the control back.
  squatter->renameObject("Other");
  Undo();
  EXPECT_EQ(0, Cursor());
  EXPECT_EQ(detached, f->obj->findEmbed("B2"));
  EXPECT_EQ("Still here", Member("B2.Caption"));
}

TEST_F(CreateDelete, TheFormWrittenAfterCreateDeleteAndUndoReadsBackAsShown) {
  HistoryGlass* g = f->glass;
  g->templ = ObjectStore::find("Button");
  ASSERT_NE(nullptr, g->MakeControl(TRect(300, 150, 380, 180)));
  g->Select(f->Button(0));
  g->Delete(f->Button(0));
  g->Select(f->Button(2));
  g->Delete(f->Button(2));
  Undo();  // B3 comes back
  const std::vector<std::string> shown = f->OnScreen();
  EXPECT_EQ((std::vector<std::string>{"B2", "B3", "Button1"}), shown);
  char dir[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, dir);
  const std::string path = std::string(dir) + "ovdev_undo_" + std::to_string(GetCurrentProcessId()) + ".obo";
  const std::string name = f->obj->name();
  InterObj form(f->obj);
  ParserWriteTextObjectFile(path.c_str(), 0, form);
  std::stringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  EXPECT_EQ(std::string::npos, text.str().find("Type B1")) << text.str();
  form = InterObj();
  f.reset();  // editing ends and the form goes
  ClearHistory();
  ASSERT_EQ(nullptr, ObjectStore::find(name.c_str()));
  {
    OpenModuleResource open(TestModule());
    InterObj none;
    ASSERT_NE(0, ParserReadTextObjectFile(path.c_str(), none, 1));
  }
  DeleteFileA(path.c_str());
  InterObjRep* read = ObjectStore::find(name.c_str());
  ASSERT_NE(nullptr, read);
  std::vector<std::string> controls;
  for (int i = 0; i < read->numEmbeds(); ++i) controls.push_back(read->embed(i)->name());
  std::sort(controls.begin(), controls.end());
  EXPECT_EQ(shown, controls);
  read->Destroy();
}

// A handler of the selection's report (which the deletion runs when it takes the control
// out of the selection) destroys the form or ends the editing, on each road a control is
// taken out: the glass's hook, the undo of a creation, the redo of a deletion. The
// deletion is refused with a message that says why, the control stays where it was, and
// the history keeps the item (or, its editing gone, drops it once the step is done).
TEST_F(CreateDelete, AHandlerEndingTheEditDuringDelete) {
  enum class Road { Hook, UndoCreate, RedoDelete };
  enum class Ending { FormDestroyed, EditingEnded };
  struct Case {
    const char* name;
    Road road;
    Ending ending;
    const char* message;
  } cases[] = {
      {"hook, form destroyed", Road::Hook, Ending::FormDestroyed, "The form of this control has been unloaded."},
      {"hook, editing ended", Road::Hook, Ending::EditingEnded, "The editing of the form ended: 'B2' was not deleted."},
      {"undo of a creation, form destroyed", Road::UndoCreate, Ending::FormDestroyed,
       "The form of this control has been unloaded."},
      {"undo of a creation, editing ended", Road::UndoCreate, Ending::EditingEnded,
       "The editing of the form ended: 'Button1' was not deleted."},
      {"redo of a deletion, form destroyed", Road::RedoDelete, Ending::FormDestroyed,
       "The form of this control has been unloaded."},
      {"redo of a deletion, editing ended", Road::RedoDelete, Ending::EditingEnded,
       "The editing of the form ended: 'B2' was not deleted."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearHistory();
    f.reset(new HistoryForm);
    HistoryGlass* g = f->glass;
    ASSERT_NE(nullptr, g);
    IWWindow* control = f->Button(1);
    if (c.road == Road::UndoCreate) {
      g->templ = ObjectStore::find("Button");
      control = dynamic_cast<IWWindow*>(g->MakeControl(TRect(300, 150, 380, 180)));
    } else if (c.road == Road::RedoDelete) {
      g->Select(control);
      g->Delete(control);
      Undo();  // back, and selected
      control = f->Button(1);
    }
    ASSERT_NE(nullptr, control);
    InterObj held(control->storeObj());
    const std::string name = held->name();
    g->Select(control);
    const int cursor = Cursor();
    std::string formName = f->obj->name();
    g->onReport = [&] {
      if (c.ending == Ending::FormDestroyed) {
        f->obj->Destroy();
      } else {
        g->Destroy();
        TGlass::Release(g);
        f->glass = nullptr;
      }
    };
    std::string refusal;
    if (c.road == Road::Hook) {
      TGlass::Hold hold(g);  // as the glass's own callers hold it
      g->RemoveControl(control);
      if (!g->errors.empty()) refusal = g->errors.back();
    } else {
      try {
        c.road == Road::UndoCreate ? Undo() : Redo();
      } catch (const StoreException& e) {
        refusal = e.what();
      }
    }
    EXPECT_EQ(c.message, refusal);
    EXPECT_EQ(nullptr, g->onReport ? g : nullptr) << "the handler did not run";
    TApplication::DeleteCondemned();
    if (c.ending == Ending::FormDestroyed) {
      EXPECT_EQ(nullptr, ObjectStore::find(formName.c_str()));
      EXPECT_EQ(cursor, Cursor());  // the item stays, to be tried again
    } else {
      // The control is still the form's; the glass's items went with it.
      EXPECT_EQ(held.get(), f->obj->findEmbed(name.c_str()));
      EXPECT_FALSE(held->isDestroyed());
      EXPECT_EQ(0, Cursor());
      EXPECT_EQ("None", NextRedo());
    }
    f.reset();
  }
  ClearHistory();
  f.reset(new HistoryForm);
}

}  // namespace
