// The shared undo history with a counting item: sequences of edits, undos, redos,
// limits and purges read through the manager's statics and from Basic through
// "ObjectEditorMgr"; replaced windows reaching every item, also from inside a redo;
// every item destroyed exactly once.
#include "developer/objectundomanager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "developer/objecteditormgr.h"
#include "devkit.h"

namespace {

using namespace devkit;

// What the items did, by id.
struct Log {
  std::string calls;                // "u3,r3,..." in call order
  std::map<int, int> destroyed;     // id -> times destroyed
  std::map<int, std::string> told;  // id -> "old>new," per replaceObject
};
Log g_log;

const char kContextA[] = "A", kContextB[] = "B", kContextC[] = "C";

char g_windows[4];
TWindow* Window(int n) { return reinterpret_cast<TWindow*>(&g_windows[n]); }
int WindowNo(TWindow* w) { return int(reinterpret_cast<char*>(w) - g_windows); }

class Counted : public ObjectUndoInfo {
 public:
  Counted(int id, const void* context) : id_(id), context_(context), text_("Edit " + std::to_string(id)) {}
  ~Counted() override { ++g_log.destroyed[id_]; }
  void undo() override { g_log.calls += "u" + std::to_string(id_) + ","; }
  void redo(int arg) override {
    g_log.calls += "r" + std::to_string(id_) + ",";
    EXPECT_EQ(0, arg);
    // As a re-created control does: the history learns of the new window.
    if (tellOnRedo && manager()) manager()->replaceObject(Window(1), Window(2));
  }
  const char* description() override { return text_.c_str(); }
  void replaceObject(TWindow* replaced, TWindow* replacing) override {
    g_log.told[id_] += std::to_string(WindowNo(replaced)) + ">" + std::to_string(WindowNo(replacing)) + ",";
  }
  int keepOnPurge() override { return !context_ || manager()->purgeContext() != context_; }

  bool tellOnRedo = false;

 private:
  int id_;
  const void* context_;
  std::string text_;
};

class History : public ::testing::Test {
 protected:
  void SetUp() override {
    Publish();
    g_log = Log();
    next_ = 0;
  }
  // Empties the history (destroying what it holds) and restores the limits of load.
  void TearDown() override {
    TheObjectUndoManager.setUndoLimit(0);
    TheObjectUndoManager.setUndoLimit(5);
    TheObjectUndoManager.setRedoLimit(5);
    for (int id = 1; id <= next_; ++id) EXPECT_EQ(1, g_log.destroyed[id]) << "item " << id;
  }
  Counted* Add(const void* context = nullptr) {
    Counted* c = new Counted(++next_, context);
    ObjectEditorMgr::AddUndoItem(c);
    return c;
  }
  // Ops: n, a, b add an item (no context, context A, context B); u undo; r redo; P purge
  // A; Q purge C (held by none); 0 adds null.
  void Play(const std::string& ops) {
    for (char op : ops) switch (op) {
        case 'n':
          Add();
          break;
        case 'a':
          Add(kContextA);
          break;
        case 'b':
          Add(kContextB);
          break;
        case 'u':
          ObjectEditorMgr::Undo();
          break;
        case 'r':
          ObjectEditorMgr::Redo();
          break;
        case 'P':
          ObjectEditorMgr::PurgeUndoItems(kContextA);
          break;
        case 'Q':
          ObjectEditorMgr::PurgeUndoItems(kContextC);
          break;
        case '0':
          ObjectEditorMgr::AddUndoItem(nullptr);
          break;
        default:
          FAIL() << "op " << op;
      }
  }
  static std::string Destroyed() {
    std::string s;
    for (auto& d : g_log.destroyed) s += std::to_string(d.first) + (d.second == 1 ? "," : "!,");
    return s;
  }
  int next_ = 0;
};

TEST_F(History, SequencesReadThroughTheManagerAndFromBasic) {
  struct Case {
    const char* name;
    short undoLimit, redoLimit;
    const char* ops;
    int cursor;
    size_t entries;
    const char* nextUndo;
    const char* nextRedo;
    const char* destroyed;  // ids destroyed by the sequence itself
    const char* calls;
  } cases[] = {
      {"six edits at 5/5 forget the first", 5, 5, "nnnnnn", 5, 5, "Edit 6", "None", "1,", ""},
      {"undo limit 0 destroys each at once", 0, 0, "nn", 0, 0, "None", "None", "1,2,", ""},
      {"undo limit 0 then undo and redo", 0, 0, "nur", 0, 0, "None", "None", "1,", ""},
      {"a new edit forgets the undone", 5, 5, "nnnuun", 2, 2, "Edit 4", "None", "2,3,", "u3,u2,"},
      {"redo limit drops the newest undone", 5, 2, "nnnuuu", 0, 2, "None", "Edit 1", "3,", "u3,u2,u1,"},
      {"undo then redo", 5, 5, "nnur", 2, 2, "Edit 2", "None", "", "u2,r2,"},
      {"undo and redo at the ends do nothing", 5, 5, "unrr", 1, 1, "Edit 1", "None", "", ""},
      {"purge below a cursor of 4", 5, 5, "aabbnuP", 2, 3, "Edit 4", "Edit 5", "1,2,", "u5,"},
      {"purge at and after the cursor", 5, 5, "bbbaauuP", 3, 3, "Edit 3", "None", "4,5,", "u5,u4,"},
      {"purge between kept items", 5, 5, "nananuP", 2, 3, "Edit 3", "Edit 5", "2,4,", "u5,"},
      {"purge of a context none holds", 5, 5, "nnbuQ", 2, 3, "Edit 2", "Edit 3", "", "u3,"},
      {"null items are ignored", 5, 5, "n0n0", 2, 2, "Edit 2", "None", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::string set = "ObjectEditorMgr.UndoLimit = " + std::to_string(c.undoLimit) +
                      "\nObjectEditorMgr.RedoLimit = " + std::to_string(c.redoLimit);
    BasicOutcome out = RunBasic(set);
    ASSERT_TRUE(out.ok) << out.error;
    Play(c.ops);
    EXPECT_EQ(c.cursor, TheObjectUndoManager.cursor());
    EXPECT_EQ(c.entries, TheObjectUndoManager.entries());
    EXPECT_EQ(c.destroyed, Destroyed());
    EXPECT_EQ(c.calls, g_log.calls);
    EXPECT_EQ(std::to_string(c.cursor), BasicValue("ObjectEditorMgr.curUndoIndex"));
    EXPECT_EQ(c.nextUndo, BasicValue("ObjectEditorMgr.NextUndoItem", "String"));
    EXPECT_EQ(c.nextRedo, BasicValue("ObjectEditorMgr.NextRedoItem", "String"));
    EXPECT_EQ(nullptr, TheObjectUndoManager.purgeContext());
    TearDown();
  }
}

TEST_F(History, ItemsKnowTheirManagerOnceAdded) {
  Counted* c = new Counted(++next_, nullptr);
  EXPECT_EQ(nullptr, c->manager());
  ObjectEditorMgr::AddUndoItem(c);
  EXPECT_EQ(&TheObjectUndoManager, c->manager());
  EXPECT_EQ(&TheObjectUndoManager, &ObjectEditorMgr::UndoHistory());
  ObjectEditorMgr::AddUndoItem(c);  // held already: not owned twice
  EXPECT_EQ(1u, TheObjectUndoManager.entries());
}

TEST_F(History, ReplacedWindowsReachEveryItemRedoSideIncluded) {
  Play("nnnuu");
  TheObjectUndoManager.replaceObject(Window(0), Window(3));
  for (int id = 1; id <= 3; ++id) EXPECT_EQ("0>3,", g_log.told[id]) << "item " << id;
}

TEST_F(History, ARedoMayTellTheHistoryOfANewWindow) {
  Play("nn");
  Add()->tellOnRedo = true;
  Play("nuuu");  // cursor 1: items 2 to 4 on the redo side
  Play("rr");    // redo 2, then 3, which tells every item
  EXPECT_EQ("u4,u3,u2,r2,r3,", g_log.calls);
  for (int id = 1; id <= 4; ++id) EXPECT_EQ("1>2,", g_log.told[id]) << "item " << id;
  EXPECT_EQ(3, TheObjectUndoManager.cursor());
}

TEST_F(History, AnItemTrimmingTheHistoryWhileToldIsSafe) {
  // An item that answers a replaced window by dropping the redo side (as a new edit
  // would): the walk sees only the items still held.
  struct Trimming : Counted {
    using Counted::Counted;
    void replaceObject(TWindow* replaced, TWindow* replacing) override {
      Counted::replaceObject(replaced, replacing);
      manager()->setRedoLimit(0);
    }
  };
  Play("n");
  TheObjectUndoManager.addItem(new Trimming(++next_, nullptr));
  Play("nnuu");  // items 3 and 4 on the redo side
  TheObjectUndoManager.replaceObject(Window(0), Window(1));
  EXPECT_EQ("0>1,", g_log.told[1]);
  EXPECT_EQ("0>1,", g_log.told[2]);
  EXPECT_EQ("", g_log.told[3]);
  EXPECT_EQ(2u, TheObjectUndoManager.entries());
  EXPECT_EQ("3,4,", Destroyed());
}

TEST_F(History, AHistoryDestroysWhatItHoldsOnce) {
  {
    ObjectUndoManager own(5, 5);
    for (int i = 0; i < 3; ++i) own.addItem(new Counted(++next_, nullptr));
    own.undo();
    EXPECT_EQ("", Destroyed());
  }
  EXPECT_EQ("1,2,3,", Destroyed());
}

}  // namespace
