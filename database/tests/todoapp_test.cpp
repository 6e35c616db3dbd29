// A to-do application as a new user writes it from the guides (the form and menu of
// docs/writing-applications.md, samples/README.md's record set): two text boxes bound
// through a "RecordSet" to a table, a sorted list filled from Row(i) with each row's
// number kept with its item, a click in the list setting CurrentRecordNumber, "Keep"
// calling Update, File > New, Delete and Quit, and UpdateAll when the application closes.
// ovrun runs it on a table of SQLite, of PostgreSQL and on a delimited text file, and the
// test works it by real mouse clicks and keys: forty edits (new tasks, renames, "done"
// changes, deletes), left by "Keep", by a click on another task or on the task already
// shown; then Quit, a new run, and the table or file read back. A Keep that the database
// refuses (another program changed the row since it was read) is dropped by the next move
// or by Quit, and the other edits are written; two copies of the application over one
// table, the second one's change of a row the first changed refused, then dropped by a
// click that shows the first one's.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "formrunkit.h"
#include "odbckit.h"
#include "pg_support.h"
#include "testkit/inputfeed.h"

namespace {

using boundform::Artefact;
using boundform::ChildrenOfClass;
using formrun::ClickAt;
using formrun::ClickCentre;
using formrun::TypeOver;
using odbckit::Peer;

const char kProgram[] = R"(Begin Code
  ModuleManager.PublishObjectDLL("oviui1")
  ModuleManager.PublishObjectDLL("oviui2")
End Code

Type FileMenu From PopupMenu
End Type
Type MainMenu From MenuBar
End Type

Type TodoForm From Form
  Type Rows From RecordSet
  End Type
  Type Tasks From ListBox
  End Type
  Type TaskBox From TextBox
  End Type
  Type DoneBox From TextBox
  End Type
  Type Keep From Button
  End Type

  ' Every task in the list, sorted; each item keeps the number of its row.
  Sub FillList()
    Dim i As Long, k As Integer
    Tasks.Clear
    Rows.MoveLast
    Rows.MoveFirst
    For i = 0 To Rows.RowsRead - 1
      k = Tasks.AddItem(Rows.Row(i).Fields("task").Value())
      Tasks.SetItemData k, i
    Next i
  End Sub

  Sub Tasks_Click()
    Rows.CurrentRecordNumber = Tasks.ItemData(Tasks.ListIndex)
  End Sub

  Sub Keep_Click()
    Rows.Update
    FillList
  End Sub

  Sub NewItem_Click()
    Rows.AddNew
  End Sub

  Sub DeleteItem_Click()
    Rows.Delete
    FillList
  End Sub

  Sub QuitItem_Click()
    UnloadForm
  End Sub
End Type

Type Todo From Application
  Sub Startup()
    MainForm = TodoForm
    TodoForm.FillList
  End Sub

  Function CanClose() As Integer
    TodoForm.Rows.UpdateAll
    CanClose = True
  End Function
End Type

Begin Code
  FileMenu.InsertItem "NewItem", "&New", 0
  FileMenu.InsertItem "DeleteItem", "&Delete", 1
  FileMenu.InsertItem "QuitItem", "&Quit", 2
  MainMenu.InsertPopup FileMenu, "&File", 0
  TodoForm.MenuBar = MainMenu
  TodoForm.Caption = "To do"
  TodoForm.Move 1500, 1500, 7200, 7600
)";

const char kProgramEnd[] = R"(  TodoForm.Tasks.Sorted = True
  TodoForm.Tasks.Move 300, 300, 3000, 6300
  TodoForm.TaskBox.Move 3600, 300, 3000, 400
  TodoForm.TaskBox.DataField = "task"
  Set TodoForm.TaskBox.DataSource = TodoForm.Rows
  TodoForm.DoneBox.Move 3600, 900, 3000, 400
  TodoForm.DoneBox.DataField = "done"
  Set TodoForm.DoneBox.DataSource = TodoForm.Rows
  TodoForm.Keep.Caption = "Keep"
  TodoForm.Keep.Move 3600, 1500, 1500, 500
End Code
)";

// ---- the running application, worked by real input ----

struct Todo {
  DWORD pid = 0;
  HWND form = nullptr, list = nullptr, taskBox = nullptr, doneBox = nullptr, keep = nullptr;
};

// Waits for the form captioned caption and its windows; "" when found.
std::string FindTodo(Todo& t, const std::string& caption = "To do") {
  t.form = testkit::WaitForForm(caption, 60000);
  if (!t.form) return "no form \"" + caption + "\" within 60 s";
  GetWindowThreadProcessId(t.form, &t.pid);
  std::vector<HWND> edits;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000 && edits.size() != 2; Sleep(20))
    edits = ChildrenOfClass(t.form, "Edit");
  t.list = testkit::FindChildOfClass(t.form, "ListBox");
  t.keep = testkit::FindButton(t.form, "Keep");
  if (edits.size() != 2 || !t.list || !t.keep) return "the form lacks its boxes, list or button";
  RECT a, b;
  GetWindowRect(edits[0], &a);
  GetWindowRect(edits[1], &b);
  t.taskBox = a.top < b.top ? edits[0] : edits[1];
  t.doneBox = a.top < b.top ? edits[1] : edits[0];
  if (HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, t.pid)) {
    WaitForInputIdle(process, 30000);
    CloseHandle(process);
  }
  SetForegroundWindow(t.form);
  return "";
}

std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> items;
  DWORD_PTR n = 0;
  SendMessageTimeoutA(list, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &n);
  for (int i = 0; i < (int)n; ++i) {
    // Asked in UTF-16: the list is a window of the wide kind, whose text another process
    // gets unconverted.
    wchar_t text[128] = L"";
    DWORD_PTR got = 0;
    SendMessageTimeoutW(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, &got);
    std::string item;
    for (const wchar_t* c = text; *c; ++c) item += (char)*c;
    items.push_back(item);
  }
  return items;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

std::string Joined(const std::vector<std::string>& v) {
  std::string all;
  for (const std::string& s : v) all += (all.empty() ? "" : " ") + s;
  return all;
}

// Waits up to 10 s until the list holds the tasks (in any order): "" then, with the items
// in their order in *items. (Asking another process's list for its items is slow: the
// list is read only when it is filled again.)
std::string ListHolds(const Todo& t, const std::vector<std::string>& tasks,
                      std::vector<std::string>* items = nullptr) {
  std::vector<std::string> seen;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20)) {
    seen = ListItems(t.list);
    if (Sorted(seen) != Sorted(tasks)) continue;
    if (items) *items = seen;
    return "";
  }
  return "the list holds " + Joined(Sorted(seen)) + ", not " + Joined(Sorted(tasks));
}

// Waits up to 10 s until the boxes show task and done: "" then.
std::string BoxesShow(const Todo& t, const std::string& task, const std::string& done) {
  std::string seen;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20)) {
    seen = testkit::TextOf(t.taskBox) + "|" + testkit::TextOf(t.doneBox);
    if (seen == task + "|" + done) return "";
  }
  return "the boxes show " + seen + ", not " + task + "|" + done;
}

// Clicks the item that reads text of the list's items (in their order).
std::string ClickItem(const Todo& t, const std::vector<std::string>& items, const std::string& text) {
  auto at = std::find(items.begin(), items.end(), text);
  if (at == items.end()) return "no item \"" + text + "\" in the list";
  const int top = (int)SendMessageA(t.list, LB_GETTOPINDEX, 0, 0);
  const int height = (int)SendMessageA(t.list, LB_GETITEMHEIGHT, 0, 0);
  POINT p = {30, (int)(at - items.begin() - top) * height + height / 2};
  ClientToScreen(t.list, &p);
  ClickAt(p);
  return "";
}

// Chooses File's item of the letter with the keys: "" when the menu showed.
std::string ChooseFromFile(const Todo& t, WORD letter) {
  if (testkit::ChooseFromMenu(t.form, 'F', letter)) return "";
  return std::string("no File menu for ") + (char)letter;
}

// Chooses File > Quit and waits up to 60 s for the program to end.
std::string Quit(const Todo& t) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, t.pid);
  std::string chose = ChooseFromFile(t, 'Q');
  bool ended = chose.empty() && (!process || WaitForSingleObject(process, 60000) == WAIT_OBJECT_0);
  if (process) CloseHandle(process);
  if (!chose.empty()) return chose;
  return ended ? "ok" : "the program did not end within 60 s of File > Quit";
}

// Runs the application on source (the Basic lines that point TodoForm.Rows at its table)
// in dir while drive works it; drive's report ("ok" or the step that failed) goes to seen.
testkit::ProcessOutcome RunTodo(const testkit::TestDataDir& dir, const std::string& source,
                                const std::function<std::string(Todo&)>& drive, std::string& seen) {
  textkit::WriteFile(dir.File("todo.obo"), std::string(kProgram) + source + kProgramEnd);
  testkit::ProcessBoxes boxes;
  std::thread driver([&] {
    Todo t;
    seen = FindTodo(t);
    if (seen.empty()) seen = drive(t);
    if (seen == "ok") return;
    testkit::Screenshot(Artefact("todoapp_failed.png"));
    boundform::Terminate(t.pid);
  });
  testkit::ProcessOutcome out = boxes.Run(
      "\"" + testkit::ProgramFolder() + "\\ovrun.exe\" todo.obo -app Todo", 180000, dir.Path().c_str());
  driver.join();
  return out;
}

// ---- the tasks, and where they are kept ----

const char* const kFirstTasks[] = {"apples", "bills",   "car", "dentist", "email", "fence",
                                   "garden", "haircut", "ink", "jog",     "keys",  "laundry"};

enum class Store { Sqlite, Postgres, Delimited };

struct Source {
  const char* name;
  Store store;
};

// The table "todo" of a data source (made anew with the first tasks), or the file
// todo.txt; its rows read back as "task|done".
class TodoTable {
 public:
  TodoTable(Store store, const testkit::TestDataDir& dir, const std::string& taskType = "TEXT",
            const std::vector<std::string>& tasks = std::vector<std::string>(std::begin(kFirstTasks),
                                                                            std::end(kFirstTasks)))
      : store_(store), dir_(dir) {
    if (store == Store::Delimited) {
      std::string text = "id;task;done\r\n";
      for (size_t i = 0; i < tasks.size(); ++i) text += std::to_string(i + 1) + ";" + tasks[i] + ";no\r\n";
      textkit::WriteFile(dir.File("todo.txt"), text);
      made = true;
      return;
    }
    peer_.reset(new Peer(store == Store::Sqlite ? odbckit::kDsn : "OrvanelPostgres"));
    std::vector<std::string> rows;
    for (size_t i = 0; i < tasks.size(); ++i) rows.push_back(std::to_string(i + 1) + ", '" + tasks[i] + "', 'no'");
    const std::string id = store == Store::Sqlite ? "id INTEGER PRIMARY KEY" : "id SERIAL PRIMARY KEY";
    table_.reset(new odbckit::Table(*peer_, "todo", id + ", task " + taskType + ", done " + taskType, rows));
    made = table_->made;
    if (made && store == Store::Postgres)
      made = peer_->Run("SELECT setval('todo_id_seq', " + std::to_string(tasks.size()) + ")") == 0;
  }
  // The Basic lines of the program that open it.
  std::string Opening() const {
    switch (store_) {
      case Store::Sqlite:
        return "  TodoForm.Rows.Connect = \"OrvanelTest\"\n  TodoForm.Rows.RecordSource = \"todo\"\n";
      case Store::Postgres:
        return "  TodoForm.Rows.Connect = \"OrvanelPostgres\"\n  TodoForm.Rows.RecordSource = \"todo\"\n";
      case Store::Delimited:
        break;
    }
    return "  TodoForm.Rows.DatabaseType = \"DelimitedAscii\"\n  TodoForm.Rows.Connect = \"todo.txt\"\n";
  }
  // Another program's write ("%" stands for the table).
  bool Write(std::string sql) {
    for (size_t at; (at = sql.find('%')) != std::string::npos;) sql.replace(at, 1, "todo");
    return peer_ && peer_->Run(sql) == 0;
  }
  // Every row as "task|done", sorted.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    if (store_ != Store::Delimited) {
      std::string all = peer_->Rows("SELECT task, done FROM todo");
      for (size_t from = 0; !all.empty() && from <= all.size();) {
        size_t end = all.find(';', from);
        if (end == std::string::npos) end = all.size();
        rows.push_back(all.substr(from, end - from));
        from = end + 1;
      }
      return Sorted(rows);
    }
    std::string text = textkit::ReadFile(dir_.File("todo.txt"));
    size_t from = text.find("\r\n");  // past the names
    while (from != std::string::npos && from + 2 < text.size()) {
      size_t end = text.find("\r\n", from + 2);
      std::string line = text.substr(from + 2, end == std::string::npos ? std::string::npos : end - from - 2);
      size_t a = line.find(';'), b = line.find(';', a + 1);
      rows.push_back(line.substr(a + 1, b - a - 1) + "|" + line.substr(b + 1));
      from = end;
    }
    return Sorted(rows);
  }
  bool made = false;

 private:
  Store store_;
  const testkit::TestDataDir& dir_;
  std::unique_ptr<Peer> peer_;
  std::unique_ptr<odbckit::Table> table_;
};

// ---- forty edits by hand ----

// What the test expects: each task and its "done", and the row each list item now
// stands for (the list is filled again only by Keep and Delete: a task renamed and left
// by a click still reads its old name there).
struct Expected {
  std::map<std::string, std::string> done;
  std::map<std::string, std::string> itemTask;
  std::vector<std::string> items;  // the list's items, in their order
  std::string shown;               // the task the boxes show ("" on a new row)

  std::vector<std::string> Tasks() const {
    std::vector<std::string> tasks;
    for (const auto& d : done) tasks.push_back(d.first);
    return tasks;
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (const auto& d : done) rows.push_back(d.first + "|" + d.second);
    return Sorted(rows);
  }
  void Refilled() {
    itemTask.clear();
    for (const auto& d : done) itemTask[d.first] = d.first;
  }
  void Rename(const std::string& from, const std::string& to) {
    done[to] = done[from];
    done.erase(from);
    for (auto& i : itemTask)
      if (i.second == from) i.second = to;
  }
  std::string ItemOf(const std::string& task) const {
    for (const auto& i : itemTask)
      if (i.second == task) return i.first;
    return "";
  }
};

// The edits, in order: R a rename, N a new task, D a "done" change, X a delete; fifteen,
// ten, ten and five.
const char kEdits[] = "RNDRXRDNRDRNXRDRNDRXRNDRDNRXRNDNRDRNXRND";

std::string Number(int k) { return (k < 10 ? "0" : "") + std::to_string(k); }

// After Keep or Delete the list is filled again and the boxes show the first row: "" once
// the list holds every task, with the task shown taken from the boxes.
std::string AfterRefill(const Todo& t, Expected& e) {
  e.Refilled();
  STEP(ListHolds(t, e.Tasks(), &e.items), "the list filled again");
  e.shown = testkit::TextOf(t.taskBox);
  if (!e.done.count(e.shown)) return "the boxes show \"" + e.shown + "\", no task";
  return BoxesShow(t, e.shown, e.done[e.shown]);
}

// Makes a task current for edit k: the task shown when k asks for it and one is, else a
// click on an item; the item clicked (or "") goes to item.
std::string ChooseTask(const Todo& t, Expected& e, int k, bool shownOne, std::string& item) {
  item.clear();
  if (shownOne && e.done.count(e.shown)) return "";
  if (e.items.empty()) return "an empty list";
  item = e.items[(size_t)(k * 5) % e.items.size()];
  STEP(ClickItem(t, e.items, item), "choosing a task");
  e.shown = e.itemTask[item];
  return BoxesShow(t, e.shown, e.done[e.shown]);
}

// Leaves the row just edited as edit k says: Keep, a click on another task, or a click on
// the task already current.
std::string Leave(const Todo& t, Expected& e, int k, const std::string& task) {
  switch (k % 3) {
    case 0:
      ClickCentre(t.keep);
      return AfterRefill(t, e);
    case 1: {
      const std::vector<std::string>& items = e.items;
      for (size_t i = 0; i < items.size(); ++i) {
        const std::string& other = items[(size_t)(k + i) % items.size()];
        if (e.itemTask[other] == task || !e.done.count(e.itemTask[other])) continue;
        STEP(ClickItem(t, items, other), "leaving by another task");
        e.shown = e.itemTask[other];
        return BoxesShow(t, e.shown, e.done[e.shown]);
      }
      return "no other task to click";
    }
    default: {
      std::string item = e.ItemOf(task);
      if (item.empty()) return "no item for \"" + task + "\"";
      STEP(ClickItem(t, e.items, item), "leaving by the task itself");
      e.shown = task;
      return BoxesShow(t, task, e.done[task]);
    }
  }
}

std::string Edit(const Todo& t, Expected& e, int k, char what) {
  std::string item;
  switch (what) {
    case 'R': {
      STEP(ChooseTask(t, e, k, k % 4 == 1, item), "a rename");
      const std::string from = e.shown, to = "ren" + Number(k);
      STEP(TypeOver(t.taskBox, to), "typing the new name");
      e.Rename(from, to);
      return Leave(t, e, k, to);
    }
    case 'D': {
      STEP(ChooseTask(t, e, k, k % 4 == 3, item), "a done change");
      const std::string task = e.shown, done = e.done[task] == "no" ? "yes" : "no";
      STEP(TypeOver(t.doneBox, done), "typing done");
      e.done[task] = done;
      return Leave(t, e, k, task);
    }
    case 'N': {
      STEP(ChooseFromFile(t, 'N'), "File > New");
      STEP(BoxesShow(t, "", ""), "a new row");
      const std::string task = "new" + Number(k), done = k % 2 ? "yes" : "no";
      STEP(TypeOver(t.taskBox, task), "typing a new task");
      STEP(TypeOver(t.doneBox, done), "typing its done");
      e.done[task] = done;
      ClickCentre(t.keep);
      return AfterRefill(t, e);
    }
    default: {
      STEP(ChooseTask(t, e, k, k % 2 == 1, item), "a delete");
      e.done.erase(e.shown);
      STEP(ChooseFromFile(t, 'D'), "File > Delete");
      return AfterRefill(t, e);
    }
  }
}

void FortyEdits(const Source& s) {
  SCOPED_TRACE(s.name);
  testkit::TestDataDir dir(std::string("ovdb_todo_") + s.name);
  TodoTable table(s.store, dir);
  ASSERT_TRUE(table.made);
  Expected e;
  for (const char* task : kFirstTasks) e.done[task] = "no";
  e.Refilled();
  std::string seen;
  testkit::ProcessOutcome out = RunTodo(
      dir, table.Opening(),
      [&](Todo& t) -> std::string {
        STEP(AfterRefill(t, e), "at the start");
        for (int k = 0; kEdits[k]; ++k) STEP(Edit(t, e, k, kEdits[k]), "edit " + std::to_string(k + 1));
        return Quit(t);
      },
      seen);
  EXPECT_EQ("ok", seen);
  ASSERT_TRUE(out.finished);
  EXPECT_EQ("", textkit::Boxes(out));
  EXPECT_EQ(17u, e.done.size());
  EXPECT_EQ(Joined(e.Rows()), Joined(table.Rows()));

  // Started again: every task is in the list.
  out = RunTodo(
      dir, table.Opening(),
      [&](Todo& t) -> std::string {
        STEP(ListHolds(t, e.Tasks()), "after the restart");
        return Quit(t);
      },
      seen);
  EXPECT_EQ("ok", seen);
  ASSERT_TRUE(out.finished);
  EXPECT_EQ("", textkit::Boxes(out));
  EXPECT_EQ(Joined(e.Rows()), Joined(table.Rows()));
}

TEST(TodoApp, FortyEditsOnSqlite) { FortyEdits({"sqlite", Store::Sqlite}); }

TEST(TodoApp, FortyEditsOnPostgres) {
  REQUIRE_POSTGRES();
  FortyEdits({"postgres", Store::Postgres});
}

TEST(TodoApp, FortyEditsOnADelimitedFile) { FortyEdits({"delimited", Store::Delimited}); }

// Another program renames "bills" between the read and Keep: the database refuses the
// write of the row with its message. The next click in the list drops that edit (the
// "done" change and the new task made after it are written when the application closes),
// or Quit at once drops it and ends the run. The other program's change stays.
TEST(TodoApp, ARefusedKeepIsDroppedAndTheOtherEditsWritten) {
  for (const Source& s : {Source{"sqlite", Store::Sqlite}, Source{"postgres", Store::Postgres}}) {
    if (s.store == Store::Postgres && !PostgresServer::available()) continue;
    for (bool quitAtOnce : {false, true}) {
      SCOPED_TRACE(std::string(s.name) + (quitAtOnce ? ", Quit at once" : ", a click, then Quit"));
      testkit::TestDataDir dir(std::string("ovdb_todo_refused_") + s.name);
      // Columns the write compares with the values read.
      TodoTable table(s.store, dir, "VARCHAR(40)");
      ASSERT_TRUE(table.made);
      std::string seen;
      testkit::ProcessOutcome out = RunTodo(
          dir, table.Opening(),
          [&](Todo& t) -> std::string {
            std::vector<std::string> items;
            STEP(ListHolds(t, std::vector<std::string>(std::begin(kFirstTasks), std::end(kFirstTasks)),
                           &items),
                 "at the start");
            STEP(ClickItem(t, items, "car"), "choosing car");
            STEP(BoxesShow(t, "car", "no"), "car");
            STEP(TypeOver(t.doneBox, "yes"), "car done");
            STEP(ClickItem(t, items, "bills"), "choosing bills");
            STEP(BoxesShow(t, "bills", "no"), "bills");
            if (!table.Write("UPDATE % SET task = 'billsa' WHERE id = 2"))
              return std::string("no write of bills");
            STEP(TypeOver(t.taskBox, "billsb"), "renaming bills");
            ClickCentre(t.keep);
            boundform::AwaitBox(t.pid);  // the refusal, answered
            STEP(BoxesShow(t, "billsb", "no"), "after the refused Keep");
            if (!quitAtOnce) {
              STEP(ClickItem(t, items, "apples"), "choosing apples");
              STEP(BoxesShow(t, "apples", "no"), "apples after the refusal");
              STEP(TypeOver(t.doneBox, "yes"), "apples done");
              STEP(ChooseFromFile(t, 'N'), "File > New");
              STEP(BoxesShow(t, "", ""), "a new row");
              STEP(TypeOver(t.taskBox, "dates"), "typing a new task");
              STEP(TypeOver(t.doneBox, "no"), "typing its done");
            }
            return Quit(t);
          },
          seen);
      EXPECT_EQ("ok", seen);
      ASSERT_TRUE(out.finished);
      ASSERT_EQ(1u, out.boxes.size()) << textkit::Boxes(out);
      EXPECT_NE(std::string::npos, out.boxes[0].text.find("Unable to lock this record"))
          << textkit::Boxes(out);
      std::map<std::string, std::string> want;
      for (const char* task : kFirstTasks) want[task] = "no";
      want.erase("bills");
      want["billsa"] = "no";
      want["car"] = "yes";
      if (!quitAtOnce) {
        want["apples"] = "yes";
        want["dates"] = "no";
      }
      std::vector<std::string> rows;
      for (const auto& w : want) rows.push_back(w.first + "|" + w.second);
      EXPECT_EQ(Joined(Sorted(rows)), Joined(table.Rows()));
    }
  }
}

// ---- two copies over one table ----

// Both copies of the application run at once, side by side: copy A's form captioned
// "To do A", copy B's "To do B" to its right. drive works both; its report ("ok" or the
// step that failed) goes to seen.
struct TwoCopies {
  testkit::ProcessOutcome a, b;
};

// Brings the copy's form to the front before it is worked, so that its clicks and keys
// reach it and not the other copy's: "" once it is the foreground window.
std::string Front(const Todo& t) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(50)) {
    if (GetForegroundWindow() == t.form) return "";
    SetForegroundWindow(t.form);
  }
  return "the form never came to the front";
}

TwoCopies RunTwoCopies(const testkit::TestDataDir& dir, const std::string& opening,
                       const std::function<std::string(Todo&, Todo&)>& drive, std::string& seen) {
  const char* const lines[] = {"  TodoForm.Caption = \"To do A\"\n",
                               "  TodoForm.Caption = \"To do B\"\n  TodoForm.Move 9000, 1500, 7200, 7600\n"};
  const char* const files[] = {"todoa.obo", "todob.obo"};
  for (int i = 0; i < 2; ++i)
    textkit::WriteFile(dir.File(files[i]), std::string(kProgram) + opening + lines[i] + kProgramEnd);
  TwoCopies out;
  testkit::ProcessBoxes boxesA, boxesB;
  const std::string ovrun = "\"" + testkit::ProgramFolder() + "\\ovrun.exe\" ";
  std::thread runA([&] { out.a = boxesA.Run(ovrun + files[0] + " -app Todo", 180000, dir.Path().c_str()); });
  std::thread runB([&] { out.b = boxesB.Run(ovrun + files[1] + " -app Todo", 180000, dir.Path().c_str()); });
  Todo a, b;
  seen = FindTodo(a, "To do A");
  if (seen.empty()) seen = FindTodo(b, "To do B");
  if (seen.empty()) seen = drive(a, b);
  if (seen != "ok") {
    testkit::Screenshot(Artefact("todoapp_copies_failed.png"));
    boundform::Terminate(a.pid);
    boundform::Terminate(b.pid);
  }
  runA.join();
  runB.join();
  return out;
}

// Copy A renames "Buy milk" and keeps it. Copy B, whose boxes still show "Buy milk",
// renames it too: its Keep is refused with the product's message, never written over A's.
// A click on the task in B's list (the action the guide names) drops B's edit and shows
// the row as the table holds it, "Buy milk A"; B's other edits, a "done" change of another
// task and a new task, are written, and both copies quit cleanly. One case per database,
// four runs of ovrun.
TEST(TodoApp, TwoCopiesOnSqliteAndPostgres) {
  for (const Source& s : {Source{"sqlite", Store::Sqlite}, Source{"postgres", Store::Postgres}}) {
    if (s.store == Store::Postgres && !PostgresServer::available()) continue;
    SCOPED_TRACE(s.name);
    testkit::TestDataDir dir(std::string("ovdb_todo_copies_") + s.name);
    const std::vector<std::string> tasks = {"Buy milk", "car", "dentist"};
    TodoTable table(s.store, dir, "TEXT", tasks);
    ASSERT_TRUE(table.made);
    std::string seen;
    TwoCopies out = RunTwoCopies(
        dir, table.Opening(),
        [&](Todo& a, Todo& b) -> std::string {
          std::vector<std::string> itemsA, itemsB;
          STEP(ListHolds(a, tasks, &itemsA), "copy A at the start");
          STEP(ListHolds(b, tasks, &itemsB), "copy B at the start");
          STEP(Front(b), "B to the front");
          STEP(ClickItem(b, itemsB, "Buy milk"), "B choosing Buy milk");
          STEP(BoxesShow(b, "Buy milk", "no"), "B showing Buy milk");
          STEP(Front(a), "A to the front");
          STEP(ClickItem(a, itemsA, "Buy milk"), "A choosing Buy milk");
          STEP(BoxesShow(a, "Buy milk", "no"), "A showing Buy milk");
          STEP(TypeOver(a.taskBox, "Buy milk A"), "A renaming");
          ClickCentre(a.keep);
          STEP(ListHolds(a, {"Buy milk A", "car", "dentist"}), "A after Keep");
          STEP(Front(b), "B to the front again");
          STEP(TypeOver(b.taskBox, "Buy milk B"), "B renaming");
          ClickCentre(b.keep);
          boundform::AwaitBox(b.pid);  // the refusal, answered
          STEP(BoxesShow(b, "Buy milk B", "no"), "B after the refused Keep");
          STEP(ClickItem(b, itemsB, "Buy milk"), "B clicking its task again");
          STEP(BoxesShow(b, "Buy milk A", "no"), "B showing the row afresh");
          STEP(ClickItem(b, itemsB, "car"), "B choosing car");
          STEP(BoxesShow(b, "car", "no"), "B showing car");
          STEP(TypeOver(b.doneBox, "yes"), "B car done");
          ClickCentre(b.keep);
          STEP(ListHolds(b, {"Buy milk A", "car", "dentist"}), "B after keeping car");
          STEP(ChooseFromFile(b, 'N'), "B File > New");
          STEP(BoxesShow(b, "", ""), "B's new row");
          STEP(TypeOver(b.taskBox, "eggs"), "B typing a new task");
          STEP(TypeOver(b.doneBox, "no"), "B typing its done");
          ClickCentre(b.keep);
          STEP(ListHolds(b, {"Buy milk A", "car", "dentist", "eggs"}), "B after keeping eggs");
          const std::string quitB = Quit(b);
          if (quitB != "ok") return "B: " + quitB;
          STEP(Front(a), "A to the front at the end");
          const std::string quitA = Quit(a);
          return quitA == "ok" ? quitA : "A: " + quitA;
        },
        seen);
    EXPECT_EQ("ok", seen);
    ASSERT_TRUE(out.a.finished && out.b.finished);
    EXPECT_EQ("", textkit::Boxes(out.a));
    ASSERT_EQ(1u, out.b.boxes.size()) << textkit::Boxes(out.b);
    EXPECT_NE(std::string::npos, out.b.boxes[0].text.find("Unable to lock this record.  It has been modified or "
                                                          "deleted by another user."))
        << textkit::Boxes(out.b);
    EXPECT_EQ("Buy milk A|no car|yes dentist|no eggs|no", Joined(table.Rows()));
  }
}

}  // namespace
