// The record browser sample end to end: ovrun.exe shows samples/recordbrowser.obo's form,
// whose two text boxes are bound through a "RecordSet" to the table "contacts" of the
// ODBC data source "OrvanelTest". The test presses the form's buttons and types into
// its boxes as a person would, from this process, and reads and writes the table
// through ODBC itself before and after the run. A form of the test's own (RecordSet.*)
// holds back changes of three rows while a row is added through its boxes.
#include <gtest/gtest.h>
#include <windows.h>

#include <sql.h>
#include <sqlext.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "boundformkit.h"
#include "testkit/odbcpeer.h"
#include "testkit/postgres.h"

namespace {

using testkit::ProgramFolder;
using testkit::WinePath;
using boundform::Artefact;
using boundform::AwaitBox;
using boundform::ChildrenOfClass;
using boundform::Type;

// The table "contacts" (or another of its columns) through a connection of this
// process's own, to the data source "OrvanelTest" or another.
class Contacts {
 public:
  explicit Contacts(const std::string& dsn = "OrvanelTest", const std::string& name = "contacts")
      : name_(name), postgres_(dsn == "OrvanelPostgres"), peer_("DSN=" + dsn) {}

  bool Connected() const { return peer_.Connected(); }

  // Empties the table and puts the fixture's three rows back.
  bool Reset() {
    if (!Exec("DELETE FROM " + name_)) return false;
    for (const char* row : {"1, 'Avery', 'Leeds'", "2, 'Blake', 'York'", "3, 'Casey', 'Bath'"})
      if (!Exec("INSERT INTO " + name_ + " VALUES(" + row + ")")) return false;
    // The next id the database gives is 4.
    return !postgres_ || Exec("SELECT setval('" + name_ + "_id_seq', 3)");
  }

  // Makes the table anew, its id numbered by the database, with the three rows.
  bool Make() {
    Exec("DROP TABLE IF EXISTS " + name_);
    return Exec("CREATE TABLE " + name_ + "(id " + (postgres_ ? "SERIAL" : "INTEGER") +
                " PRIMARY KEY, name VARCHAR(30) NOT NULL, city VARCHAR(30))") &&
           Reset();
  }
  void Drop() { Exec("DROP TABLE IF EXISTS " + name_); }
  // Leaves the first row alone in the table.
  bool KeepFirst() { return Exec("DELETE FROM " + name_ + " WHERE id > 1"); }
  // Another program's write: "%" in text stands for the table.
  bool Write(std::string text) {
    for (size_t at; (at = text.find('%')) != std::string::npos;) text.replace(at, 1, name_);
    return Exec(text);
  }

  // The rows in id order as "id|name|city" (NULL as "NULL"); one "<error>" entry when the
  // statement fails. The statement is gone afterwards: no lock is left on the table.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    SQLHSTMT h = nullptr;
    if (!Connected() || SQLAllocStmt(peer_.Handle(), &h) != SQL_SUCCESS) return {"<error>"};
    if (!SQL_SUCCEEDED(
            SQLExecDirect(h, (SQLCHAR*)("SELECT id, name, city FROM " + name_ + " ORDER BY id").c_str(), SQL_NTS))) {
      SQLFreeStmt(h, SQL_DROP);
      return {"<error>"};
    }
    while (SQL_SUCCEEDED(SQLFetch(h))) {
      std::string row;
      for (SQLUSMALLINT c = 1; c <= 3; ++c) {
        char buffer[64] = "";
        SQLLEN length = 0;
        SQLGetData(h, c, SQL_C_CHAR, buffer, sizeof buffer, &length);
        if (c > 1) row += "|";
        row += length == SQL_NULL_DATA ? std::string("NULL") : std::string(buffer);
      }
      rows.push_back(row);
    }
    SQLFreeStmt(h, SQL_DROP);
    return rows;
  }

 private:
  bool Exec(const std::string& text) { return peer_.Exec(text).empty(); }

  std::string name_;
  bool postgres_;
  testkit::OdbcPeer peer_;
};

std::string Joined(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& r : rows) out += (out.empty() ? "" : "; ") + r;
  return out;
}

// The running browser's windows, as a person sees them.
struct Browser {
  DWORD pid = 0;
  HWND form = nullptr;
  HWND nameBox = nullptr;   // the "Edit" showing the first row's name
  HWND cityBox = nullptr;   // the one showing its city
  HWND idBox = nullptr;     // the one showing its id
  HWND position = nullptr;  // the label showing "Row ..."
};

// Waits for the form and finds its windows; an error text when something is missing.
std::string FindBrowser(Browser& b) {
  b.form = testkit::WaitForForm("Orvanel record browser", 60000);
  if (!b.form) return "no form \"Orvanel record browser\" within 60 s";
  GetWindowThreadProcessId(b.form, &b.pid);
  std::vector<HWND> boxes = ChildrenOfClass(b.form, "Edit");
  if (boxes.size() != 3) return "the form has " + std::to_string(boxes.size()) + " edit boxes, not 3";
  std::string seen;
  for (HWND box : boxes) {
    std::string text = testkit::TextOf(box);
    (text == "Avery" ? b.nameBox : text == "Leeds" ? b.cityBox : text == "1" ? b.idBox : box) = box;
    seen += " \"" + text + "\"";
  }
  if (!b.nameBox || !b.cityBox || !b.idBox) return "the boxes show" + seen + ", not \"Avery\", \"Leeds\", \"1\"";
  // The label is shown once Startup has moved to the first row.
  for (DWORD start = GetTickCount(); !b.position && GetTickCount() - start < 10000; Sleep(20))
    for (HWND label : ChildrenOfClass(b.form, "OrvanelLabel"))
      if (testkit::TextOf(label).compare(0, 4, "Row ") == 0) b.position = label;
  if (!b.position) return "no label showing \"Row ...\"";
  // The first click waits for the program's own message loop.
  if (HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, b.pid)) {
    WaitForInputIdle(process, 30000);
    CloseHandle(process);
  }
  return "";
}

// Waits up to 10 s until the boxes and the label show name, city and row: "" then,
// otherwise what they showed.
std::string Shows(const Browser& b, const std::string& name, const std::string& city,
                  const std::string& row) {
  std::string seen;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20)) {
    seen = "\"" + testkit::TextOf(b.nameBox) + "\", \"" + testkit::TextOf(b.cityBox) + "\", \"" +
           testkit::TextOf(b.position) + "\"";
    if (seen == "\"" + name + "\", \"" + city + "\", \"" + row + "\"") return "";
  }
  return seen;
}

// Waits up to 10 s until the id box shows id: "" then, otherwise what it showed.
std::string ShowsId(const Browser& b, const std::string& id) {
  std::string seen;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20))
    if ((seen = testkit::TextOf(b.idBox)) == id) return "";
  return "the id box shows \"" + seen + "\"";
}

// Presses the button captioned caption; "" when it was there.
std::string Press(const Browser& b, const char* caption) { return boundform::Press(b.form, caption); }

// Runs the sample in a fresh folder, answering its boxes, while drive works its form from
// another thread; drive's report ("ok" or the step that failed) goes to seen. A failed
// step leaves a screenshot and ends the program at once.
testkit::ProcessOutcome RunBrowser(const std::function<std::string(Browser&)>& drive, std::string& seen) {
  testkit::TestDataDir dir("oviui2_recordbrowser");
  if (!CopyFileA((WinePath(OV_SAMPLES_DIR) + "\\recordbrowser.obo").c_str(),
                 dir.File("recordbrowser.obo").c_str(), FALSE)) {
    seen = "the sample could not be copied";
    return {};
  }
  testkit::ProcessBoxes boxes;
  std::thread driver([&] {
    Browser b;
    seen = FindBrowser(b);
    if (seen.empty()) seen = drive(b);
    if (seen == "ok") return;
    testkit::Screenshot(Artefact("recordbrowser_failed.png"));
    boundform::Terminate(b.pid);
  });
  testkit::ProcessOutcome out =
      boxes.Run("\"" + ProgramFolder() + "\\ovrun.exe\" recordbrowser.obo -app RecordBrowser", 120000,
                dir.Path().c_str());
  driver.join();
  return out;
}

// Closes the form and waits up to 60 s for the program to end.
std::string CloseAndWait(const Browser& b) { return boundform::CloseAndWait(b.form, b.pid); }

// Waits up to 10 s until the table holds rows; "" then, otherwise what it held.
std::string TableHolds(Contacts& table, const std::string& rows) {
  std::string seen;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(50))
    if ((seen = Joined(table.Rows())) == rows) return "";
  return seen;
}

// Each case starts from the fixture's three rows and drives one run of the sample.
class RecordBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(table.Connected()) << "no ODBC connection to \"OrvanelTest\"";
    ASSERT_TRUE(table.Reset()) << "the table \"contacts\" could not be reset";
  }
  // The run's outcome; the drive must report "ok".
  testkit::ProcessOutcome Run(const std::function<std::string(Browser&)>& drive) {
    std::string seen;
    testkit::ProcessOutcome out = RunBrowser(drive, seen);
    EXPECT_EQ("ok", seen);
    return out;
  }

  Contacts table;
};

TEST_F(RecordBrowser, ButtonsMoveEditAndAddRows) {
  testkit::ProcessOutcome out = Run([&](Browser& b) -> std::string {
    STEP(Shows(b, "Avery", "Leeds", "Row 1"), "at the start");
    struct Move {
      const char* button;
      const char* name;
      const char* city;
      const char* row;
    } moves[] = {{"Next", "Blake", "York", "Row 2"},
                 {"Last", "Casey", "Bath", "Row 3"},
                 {"Previous", "Blake", "York", "Row 2"},
                 {"First", "Avery", "Leeds", "Row 1"}};
    for (const Move& m : moves) {
      STEP(Press(b, m.button), "moving");
      STEP(Shows(b, m.name, m.city, m.row), std::string("after \"") + m.button + "\"");
    }
    // An edit, written when the record set moves on.
    PostMessageA(b.cityBox, EM_SETSEL, 0, -1);
    Type(b.cityBox, "Hull");
    STEP(Shows(b, "Avery", "Hull", "Row 1"), "typing \"Hull\"");
    STEP(Press(b, "Next"), "after the edit");
    STEP(Shows(b, "Blake", "York", "Row 2"), "\"Next\" after the edit");
    // A new row, written by "Save".
    STEP(Press(b, "Add"), "adding");
    STEP(Shows(b, "", "", "Row 4"), "after \"Add\"");
    Type(b.nameBox, "Dana");
    Type(b.cityBox, "Derby");
    STEP(Shows(b, "Dana", "Derby", "Row 4"), "typing the new row");
    STEP(Press(b, "Save"), "saving");
    std::vector<std::string> rows;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000 && rows.size() < 4; Sleep(50))
      rows = table.Rows();
    if (rows.size() != 4) return "\"Save\" wrote no fourth row: " + Joined(rows);
    STEP(Shows(b, "Dana", "Derby", "Row 4"), "after \"Save\"");
    testkit::Screenshot(Artefact("recordbrowser.png"), b.form);
    return CloseAndWait(b);
  });
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
  EXPECT_EQ(44u, out.exitCode);  // 40 plus the fourth row
  EXPECT_EQ("1|Avery|Hull; 2|Blake|York; 3|Casey|Bath; 4|Dana|Derby", Joined(table.Rows()));
}

TEST_F(RecordBrowser, ARefusedSaveKeepsTheText) {
  testkit::ProcessOutcome out = Run([&](Browser& b) -> std::string {
    STEP(Shows(b, "Avery", "Leeds", "Row 1"), "at the start");
    STEP(Press(b, "Add"), "adding");
    STEP(Shows(b, "", "", "Row 4"), "after \"Add\"");
    Type(b.cityBox, "Nowhere");
    STEP(Shows(b, "", "Nowhere", "Row 4"), "typing the city");
    STEP(Press(b, "Save"), "saving");
    AwaitBox(b.pid);  // the database's refusal, answered
    STEP(Shows(b, "", "Nowhere", "Row 4"), "after the refused \"Save\"");
    // Corrected, the row is written once.
    Type(b.nameBox, "Eve");
    STEP(Shows(b, "Eve", "Nowhere", "Row 4"), "typing the name");
    STEP(Press(b, "Save"), "saving again");
    STEP(TableHolds(table, "1|Avery|Leeds; 2|Blake|York; 3|Casey|Bath; 4|Eve|Nowhere"), "the corrected row");
    // A refused new row can be dropped.
    STEP(Press(b, "Add"), "adding again");
    STEP(Shows(b, "", "", "Row 5"), "after the second \"Add\"");
    Type(b.cityBox, "Void");
    STEP(Shows(b, "", "Void", "Row 5"), "typing the second city");
    STEP(Press(b, "Save"), "saving the second row");
    AwaitBox(b.pid);
    STEP(Press(b, "Delete"), "dropping the refused row");
    STEP(Shows(b, "Eve", "Nowhere", "Row 4"), "after \"Delete\"");
    STEP(Press(b, "Previous"), "moving back");
    STEP(Shows(b, "Casey", "Bath", "Row 3"), "after \"Previous\"");
    return CloseAndWait(b);
  });
  ASSERT_TRUE(out.finished);
  ASSERT_EQ(2u, out.boxes.size());
  for (const auto& box : out.boxes) {
    EXPECT_EQ("DatabaseError", box.caption);
    EXPECT_NE(std::string::npos, box.text.find("NOT NULL")) << box.caption << ": " << box.text;
  }
  EXPECT_EQ(43u, out.exitCode);
  EXPECT_EQ("1|Avery|Leeds; 2|Blake|York; 3|Casey|Bath; 4|Eve|Nowhere", Joined(table.Rows()));
}

// "Delete" takes the row shown out of the table and shows the one that followed; an edit
// typed next goes into that row; deleting the last row shows the new last row.
TEST_F(RecordBrowser, DeleteByClick) {
  testkit::ProcessOutcome out = Run([&](Browser& b) -> std::string {
    STEP(Shows(b, "Avery", "Leeds", "Row 1"), "at the start");
    STEP(Press(b, "Next"), "moving");
    STEP(Shows(b, "Blake", "York", "Row 2"), "after \"Next\"");
    STEP(Press(b, "Delete"), "deleting");
    STEP(Shows(b, "Casey", "Bath", "Row 2"), "after \"Delete\"");
    STEP(TableHolds(table, "1|Avery|Leeds; 3|Casey|Bath"), "the table after \"Delete\"");
    PostMessageA(b.cityBox, EM_SETSEL, 0, -1);
    Type(b.cityBox, "Cork");
    STEP(Shows(b, "Casey", "Cork", "Row 2"), "typing \"Cork\"");
    STEP(Press(b, "Previous"), "moving back");
    STEP(Shows(b, "Avery", "Leeds", "Row 1"), "after \"Previous\"");
    STEP(TableHolds(table, "1|Avery|Leeds; 3|Casey|Cork"), "the table after the edit");
    STEP(Press(b, "Last"), "moving last");
    STEP(Shows(b, "Casey", "Cork", "Row 2"), "after \"Last\"");
    STEP(Press(b, "Delete"), "deleting the last row");
    STEP(Shows(b, "Avery", "Leeds", "Row 1"), "after deleting the last row");
    STEP(TableHolds(table, "1|Avery|Leeds"), "the table after the second \"Delete\"");
    return CloseAndWait(b);
  });
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
  EXPECT_EQ(41u, out.exitCode);
  EXPECT_EQ("1|Avery|Leeds", Joined(table.Rows()));
}

// "Delete" on the first row as the form opens, and again after a visit before the first
// row (First, Previous, First): each time the row that followed is shown in its place.
TEST_F(RecordBrowser, DeleteTheFirstRow) {
  testkit::ProcessOutcome out = Run([&](Browser& b) -> std::string {
    STEP(Shows(b, "Avery", "Leeds", "Row 1"), "at the start");
    STEP(Press(b, "Delete"), "deleting at the start");
    STEP(Shows(b, "Blake", "York", "Row 1"), "after \"Delete\" at the start");
    STEP(ShowsId(b, "2"), "after \"Delete\" at the start");
    STEP(TableHolds(table, "2|Blake|York; 3|Casey|Bath"), "the table after the first \"Delete\"");
    for (const char* button : {"First", "Previous", "First"}) STEP(Press(b, button), std::string("pressing ") + button);
    STEP(Shows(b, "Blake", "York", "Row 1"), "back at the first row");
    STEP(Press(b, "Delete"), "deleting after the visit before the first row");
    STEP(Shows(b, "Casey", "Bath", "Row 1"), "after the second \"Delete\"");
    STEP(TableHolds(table, "3|Casey|Bath"), "the table after the second \"Delete\"");
    STEP(ShowsId(b, "3"), "after the second \"Delete\"");
    return CloseAndWait(b);
  });
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
  EXPECT_EQ(41u, out.exitCode);
  EXPECT_EQ("3|Casey|Bath", Joined(table.Rows()));
}

// A saved new row shows the id the database gave it at once, in the row it was typed
// in, and again after moving away and back.
TEST_F(RecordBrowser, AddShowsTheNewId) {
  testkit::ProcessOutcome out = Run([&](Browser& b) -> std::string {
    STEP(Shows(b, "Avery", "Leeds", "Row 1"), "at the start");
    STEP(Press(b, "Add"), "adding");
    STEP(Shows(b, "", "", "Row 4"), "after \"Add\"");
    STEP(ShowsId(b, ""), "after \"Add\"");
    Type(b.nameBox, "Dana");
    Type(b.cityBox, "Derby");
    STEP(Shows(b, "Dana", "Derby", "Row 4"), "typing the new row");
    STEP(Press(b, "Save"), "saving");
    STEP(TableHolds(table, "1|Avery|Leeds; 2|Blake|York; 3|Casey|Bath; 4|Dana|Derby"), "the table after \"Save\"");
    STEP(ShowsId(b, "4"), "after \"Save\"");
    STEP(Shows(b, "Dana", "Derby", "Row 4"), "after \"Save\"");
    STEP(Press(b, "Previous"), "moving back");
    STEP(Shows(b, "Casey", "Bath", "Row 3"), "after \"Previous\"");
    STEP(ShowsId(b, "3"), "after \"Previous\"");
    STEP(Press(b, "Next"), "moving on");
    STEP(Shows(b, "Dana", "Derby", "Row 4"), "after \"Next\"");
    STEP(ShowsId(b, "4"), "after \"Next\"");
    // An edit of the new row goes into it, found by the id it now shows.
    PostMessageA(b.cityBox, EM_SETSEL, 0, -1);
    Type(b.cityBox, "Dover");
    STEP(Press(b, "Save"), "saving the edit");
    STEP(TableHolds(table, "1|Avery|Leeds; 2|Blake|York; 3|Casey|Bath; 4|Dana|Dover"), "the table after the edit");
    return CloseAndWait(b);
  });
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
  EXPECT_EQ(44u, out.exitCode);
  EXPECT_EQ("1|Avery|Leeds; 2|Blake|York; 3|Casey|Bath; 4|Dana|Dover", Joined(table.Rows()));
}

// New rows one after another, each saved by "Save" or by a move: each is written once,
// no box comes, and every button works afterwards.
TEST_F(RecordBrowser, NewRowsInARow) {
  struct Case {
    const char* name;
    std::vector<const char*> steps;  // buttons; "+" types the next new row's name and city
  } const cases[] = {
      {"AddSaveThreeTimes", {"Add", "+", "Save", "Add", "+", "Save", "Add", "+", "Save"}},
      {"AddSaveAddNext", {"Add", "+", "Save", "Add", "+", "Next"}},
      {"AddSaveFirstAddNext", {"Add", "+", "Save", "First", "Add", "+", "Next"}},
  };
  const char* const names[] = {"Dana", "Eve", "Fay"};
  const char* const cities[] = {"Derby", "Ely", "Fife"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(table.Reset());
    std::string rows = "1|Avery|Leeds; 2|Blake|York; 3|Casey|Bath";
    int added = 0;
    testkit::ProcessOutcome out = Run([&](Browser& b) -> std::string {
      STEP(Shows(b, "Avery", "Leeds", "Row 1"), "at the start");
      for (const char* step : c.steps) {
        if (std::string(step) == "+") {
          Type(b.nameBox, names[added]);
          Type(b.cityBox, cities[added]);
          STEP(Shows(b, names[added], cities[added], "Row " + std::to_string(4 + added)), "typing a new row");
          rows += "; " + std::to_string(4 + added) + "|" + names[added] + "|" + cities[added];
          ++added;
          continue;
        }
        STEP(Press(b, step), std::string("pressing \"") + step + "\"");
        if (std::string(step) == "Add") STEP(Shows(b, "", "", "Row " + std::to_string(4 + added)), "after \"Add\"");
        if (std::string(step) == "Save") {
          STEP(TableHolds(table, rows), "the table after \"Save\"");
          STEP(ShowsId(b, std::to_string(3 + added)), "after \"Save\"");
          STEP(Shows(b, names[added - 1], cities[added - 1], "Row " + std::to_string(3 + added)), "after \"Save\"");
        }
      }
      STEP(TableHolds(table, rows), "the table after the new rows");
      // Every button still works.
      const int last = 3 + added;
      STEP(Press(b, "First"), "pressing \"First\"");
      STEP(Shows(b, "Avery", "Leeds", "Row 1"), "after \"First\"");
      STEP(Press(b, "Next"), "pressing \"Next\"");
      STEP(Shows(b, "Blake", "York", "Row 2"), "after \"Next\"");
      STEP(Press(b, "Last"), "pressing \"Last\"");
      STEP(Shows(b, names[added - 1], cities[added - 1], "Row " + std::to_string(last)), "after \"Last\"");
      STEP(ShowsId(b, std::to_string(last)), "after \"Last\"");
      STEP(Press(b, "Previous"), "pressing \"Previous\"");
      STEP(Shows(b, names[added - 2], cities[added - 2], "Row " + std::to_string(last - 1)), "after \"Previous\"");
      STEP(Press(b, "Add"), "pressing \"Add\" again");
      STEP(Shows(b, "", "", "Row " + std::to_string(last + 1)), "after the last \"Add\"");
      STEP(Press(b, "Delete"), "dropping the empty new row");
      STEP(Shows(b, names[added - 1], cities[added - 1], "Row " + std::to_string(last)), "after \"Delete\"");
      STEP(Press(b, "Delete"), "deleting the last new row");
      STEP(Shows(b, names[added - 2], cities[added - 2], "Row " + std::to_string(last - 1)), "after the second \"Delete\"");
      rows = rows.substr(0, rows.rfind("; "));
      STEP(TableHolds(table, rows), "the table after \"Delete\"");
      return CloseAndWait(b);
    });
    ASSERT_TRUE(out.finished);
    EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
    EXPECT_EQ((unsigned)(40 + 3 + added - 1), out.exitCode);
    EXPECT_EQ(rows, Joined(table.Rows()));
  }
}

// A new row typed and left with "Next" is written, and a blank row past the end shows;
// "Last" then shows the new row with its id, "Previous" the row before it and "First"
// the first, with no box: the moves after a new row read its columns afresh. Alone,
// and after a row added and saved before it.
TEST_F(RecordBrowser, AddNextLastShowsEveryRow) {
  struct Case {
    const char* name;
    bool savedBefore;
  } const cases[] = {{"a new row left with Next", false}, {"after a row added and saved", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(table.Reset());
    const std::string last = c.savedBefore ? "5" : "4";
    std::string rows = "1|Avery|Leeds; 2|Blake|York; 3|Casey|Bath";
    if (c.savedBefore) rows += "; 4|Eve|Ely";
    rows += "; " + last + "|Dana|Derby";
    testkit::ProcessOutcome out = Run([&](Browser& b) -> std::string {
      STEP(Shows(b, "Avery", "Leeds", "Row 1"), "at the start");
      if (c.savedBefore) {
        STEP(Press(b, "Add"), "adding the first row");
        STEP(Shows(b, "", "", "Row 4"), "after the first \"Add\"");
        Type(b.nameBox, "Eve");
        Type(b.cityBox, "Ely");
        STEP(Shows(b, "Eve", "Ely", "Row 4"), "typing the first row");
        STEP(Press(b, "Save"), "saving the first row");
        STEP(ShowsId(b, "4"), "after \"Save\"");
      }
      const std::string row = "Row " + last;
      STEP(Press(b, "Add"), "adding");
      STEP(Shows(b, "", "", row), "after \"Add\"");
      Type(b.nameBox, "Dana");
      Type(b.cityBox, "Derby");
      STEP(Shows(b, "Dana", "Derby", row), "typing the new row");
      STEP(Press(b, "Next"), "pressing \"Next\"");
      STEP(Shows(b, "", "", "Row " + std::to_string(std::stoi(last) + 1)), "past the end after \"Next\"");
      STEP(TableHolds(table, rows), "the table after \"Next\"");
      STEP(Press(b, "Last"), "pressing \"Last\"");
      STEP(Shows(b, "Dana", "Derby", row), "after \"Last\"");
      STEP(ShowsId(b, last), "after \"Last\"");
      STEP(Press(b, "Previous"), "pressing \"Previous\"");
      if (c.savedBefore) {
        STEP(Shows(b, "Eve", "Ely", "Row 4"), "after \"Previous\"");
        STEP(ShowsId(b, "4"), "after \"Previous\"");
      } else {
        STEP(Shows(b, "Casey", "Bath", "Row 3"), "after \"Previous\"");
        STEP(ShowsId(b, "3"), "after \"Previous\"");
      }
      STEP(Press(b, "First"), "pressing \"First\"");
      STEP(Shows(b, "Avery", "Leeds", "Row 1"), "after \"First\"");
      STEP(Press(b, "Last"), "pressing \"Last\" again");
      STEP(Shows(b, "Dana", "Derby", row), "after \"Last\" again");
      return CloseAndWait(b);
    });
    ASSERT_TRUE(out.finished);
    EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
    EXPECT_EQ((unsigned)(40 + std::stoi(last)), out.exitCode);
    EXPECT_EQ(rows, Joined(table.Rows()));
  }
}

// A form over a table of the data source: name, city and id boxes bound through Data1;
// "Add", "Save" (Update), "Save all" (UpdateAll) and "Delete" (Delete alone), the moves
// "First", "Previous", "Next" and "Last", "Auto on" (AutoUpdate = True) and "Do", which
// runs the statements `click`. Startup runs the statements given once the rows are read
// ("%" stands for Form1.Data1 in both).
std::string FormProgram(const std::string& dsn, const std::string& table, const std::string& autoUpdate,
                        std::string startup, std::string click = "") {
  for (std::string* text : {&startup, &click})
    for (size_t at; (at = text->find('%')) != std::string::npos;) text->replace(at, 1, "Form1.Data1");
  return "Begin Code\n"
         "  ModuleManager.PublishObjectDLL(\"oviui1\")\n"
         "  ModuleManager.PublishObjectDLL(\"oviui2\")\n"
         "End Code\n"
         "Type Form1 From Form\n"
         "  Type Data1 From RecordSet\n  End Type\n"
         "  Type NameBox From TextBox\n  End Type\n"
         "  Type CityBox From TextBox\n  End Type\n"
         "  Type IdBox From TextBox\n  End Type\n"
         "  Type AddRow From Button\n  End Type\n"
         "  Type SaveRow From Button\n  End Type\n"
         "  Type SaveAll From Button\n  End Type\n"
         "  Type DeleteRow From Button\n  End Type\n"
         "  Type FirstBtn From Button\n  End Type\n"
         "  Type PrevBtn From Button\n  End Type\n"
         "  Type NextBtn From Button\n  End Type\n"
         "  Type LastBtn From Button\n  End Type\n"
         "  Type AutoOn From Button\n  End Type\n"
         "  Type DoBtn From Button\n  End Type\n"
         "  Sub DoBtn_Click()\n" + click + "  End Sub\n"
         "  Sub FirstBtn_Click()\n    Data1.MoveFirst\n  End Sub\n"
         "  Sub PrevBtn_Click()\n    Data1.MovePrev\n  End Sub\n"
         "  Sub NextBtn_Click()\n    Data1.MoveNext\n  End Sub\n"
         "  Sub LastBtn_Click()\n    Data1.MoveLast\n  End Sub\n"
         "  Sub AutoOn_Click()\n    Data1.Database.AutoUpdate = True\n  End Sub\n"
         "  Sub AddRow_Click()\n    Data1.AddNew\n  End Sub\n"
         "  Sub SaveRow_Click()\n    Data1.Update\n  End Sub\n"
         "  Sub SaveAll_Click()\n    Data1.UpdateAll\n  End Sub\n"
         "  Sub DeleteRow_Click()\n    Data1.Delete\n  End Sub\n"
         "End Type\n"
         "Type BoundForm From Application\n"
         "  Sub Startup()\n"
         "    MainForm = Form1\n" +
         startup +
         "  End Sub\n"
         "  Function CanClose() As Integer\n    CanClose = True\n  End Function\n"
         "End Type\n"
         "Begin Code\n"
         "  Form1.Caption = \"Orvanel bound form\"\n"
         "  Form1.Move 1500, 1500, 6200, 4800\n"
         "  Form1.Data1.Connect = \"" + dsn + "\"\n"
         "  Form1.Data1.Database.AutoUpdate = " + autoUpdate + "\n"
         "  Form1.Data1.RecordSource = \"SELECT * FROM " + table + " ORDER BY id\"\n"
         "  Form1.NameBox.Move 300, 300, 3000, 400\n"
         "  Form1.NameBox.DataField = \"name\"\n"
         "  Set Form1.NameBox.DataSource = Form1.Data1\n"
         "  Form1.CityBox.Move 300, 900, 3000, 400\n"
         "  Form1.CityBox.DataField = \"city\"\n"
         "  Set Form1.CityBox.DataSource = Form1.Data1\n"
         "  Form1.IdBox.Move 300, 1500, 1200, 400\n"
         "  Form1.IdBox.DataField = \"id\"\n"
         "  Set Form1.IdBox.DataSource = Form1.Data1\n"
         "  Form1.AddRow.Caption = \"Add\"\n"
         "  Form1.AddRow.Move 300, 2200, 1200, 500\n"
         "  Form1.SaveRow.Caption = \"Save\"\n"
         "  Form1.SaveRow.Move 1600, 2200, 1200, 500\n"
         "  Form1.SaveAll.Caption = \"Save all\"\n"
         "  Form1.SaveAll.Move 2900, 2200, 1200, 500\n"
         "  Form1.DeleteRow.Caption = \"Delete\"\n"
         "  Form1.DeleteRow.Move 4200, 2200, 1200, 500\n"
         "  Form1.FirstBtn.Caption = \"First\"\n"
         "  Form1.FirstBtn.Move 300, 2900, 1000, 500\n"
         "  Form1.PrevBtn.Caption = \"Previous\"\n"
         "  Form1.PrevBtn.Move 1400, 2900, 1000, 500\n"
         "  Form1.NextBtn.Caption = \"Next\"\n"
         "  Form1.NextBtn.Move 2500, 2900, 1000, 500\n"
         "  Form1.LastBtn.Caption = \"Last\"\n"
         "  Form1.LastBtn.Move 3600, 2900, 1000, 500\n"
         "  Form1.AutoOn.Caption = \"Auto on\"\n"
         "  Form1.AutoOn.Move 4700, 2900, 1000, 500\n"
         "  Form1.DoBtn.Caption = \"Do\"\n"
         "  Form1.DoBtn.Move 300, 3500, 1000, 400\n"
         "End Code\n";
}

// The bound form's windows.
struct BoundForm {
  HWND form = nullptr, nameBox = nullptr, cityBox = nullptr, idBox = nullptr;
  DWORD pid = 0;
};

// Waits up to 10 s until the form's boxes show name, city and id: "" then, otherwise
// what they showed.
std::string BoxesShow(const BoundForm& f, const std::string& name, const std::string& city, const std::string& id) {
  std::string seen;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20)) {
    seen = "\"" + testkit::TextOf(f.nameBox) + "\", \"" + testkit::TextOf(f.cityBox) + "\", \"" +
           testkit::TextOf(f.idBox) + "\"";
    if (seen == "\"" + name + "\", \"" + city + "\", \"" + id + "\"") return "";
  }
  return "the boxes show " + seen;
}

// Runs program (the text of FormProgram) by ovrun while drive works the form from another
// thread; drive's report ("ok" or the step that failed) goes to seen, a failed step
// leaves a screenshot and ends the program.
testkit::ProcessOutcome RunForm(const std::string& program, const std::function<std::string(BoundForm&)>& drive,
                                std::string& seen) {
  testkit::TestDataDir dir("oviui2_boundform");
  HANDLE file = CreateFileA(dir.File("boundform.obo").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    seen = "the program could not be written";
    return {};
  }
  DWORD written = 0;
  WriteFile(file, program.data(), (DWORD)program.size(), &written, nullptr);
  CloseHandle(file);
  testkit::ProcessBoxes boxes;
  std::thread driver([&] {
    BoundForm f;
    f.form = testkit::WaitForForm("Orvanel bound form", 60000);
    seen = [&]() -> std::string {
      if (!f.form) return "no form \"Orvanel bound form\" within 60 s";
      GetWindowThreadProcessId(f.form, &f.pid);
      if (HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, f.pid)) {
        WaitForInputIdle(process, 30000);
        CloseHandle(process);
      }
      std::vector<HWND> edits = ChildrenOfClass(f.form, "Edit");
      if (edits.size() != 3) return "the form has " + std::to_string(edits.size()) + " edit boxes, not 3";
      f.nameBox = edits[0];
      f.cityBox = edits[1];
      f.idBox = edits[2];
      return drive(f);
    }();
    if (seen == "ok") return;
    testkit::Screenshot(Artefact("boundform_failed.png"));
    boundform::Terminate(f.pid);
  });
  testkit::ProcessOutcome out = boxes.Run("\"" + ProgramFolder() + "\\ovrun.exe\" boundform.obo -app BoundForm",
                                          120000, dir.Path().c_str());
  driver.join();
  return out;
}

// Changes held back for three rows (Startup changes the city of rows 0, 1 and 2 through
// Row(n), AutoUpdate False) outlive a new row added through the form's boxes: with its id
// left to the database or typed, on SQLite and PostgreSQL, "Save" shows the id in the
// bound box and "Save all" writes the three changes and nothing twice.
TEST(RecordSet, HeldBackEditsSurviveANewRow) {
  for (const char* dsn : {"OrvanelTest", "OrvanelPostgres"}) {
    if (std::string(dsn) == "OrvanelPostgres" && !testkit::PostgresServer::available()) continue;
    for (bool given : {false, true}) {
      SCOPED_TRACE(std::string(dsn) + (given ? ", id typed" : ", id by the database"));
      Contacts table(dsn, "boundform_contacts");
      ASSERT_TRUE(table.Connected());
      ASSERT_TRUE(table.Make());
      const std::string id = given ? "9" : "4";
      const std::string want = "1|Avery|Hull; 2|Blake|Cork; 3|Casey|Kent; " + id + "|Dana|Oslo";
      std::string seen;
      testkit::ProcessOutcome out = RunForm(
          FormProgram(dsn, "boundform_contacts", "False",
                      "    %.Row(0).Fields(\"city\").Modify \"Hull\"\n"
                      "    %.Row(1).Fields(\"city\").Modify \"Cork\"\n"
                      "    %.Row(2).Fields(\"city\").Modify \"Kent\"\n"),
          [&](BoundForm& f) -> std::string {
            STEP(boundform::Press(f.form, "Add"), "adding");
            STEP(BoxesShow(f, "", "", ""), "after \"Add\"");
            if (given) Type(f.idBox, id);
            Type(f.nameBox, "Dana");
            Type(f.cityBox, "Oslo");
            STEP(BoxesShow(f, "Dana", "Oslo", given ? id : ""), "typing the new row");
            STEP(boundform::Press(f.form, "Save"), "saving");
            STEP(BoxesShow(f, "Dana", "Oslo", id), "after \"Save\"");
            STEP(boundform::Press(f.form, "Save all"), "saving all");
            STEP(TableHolds(table, want), "the table after \"Save all\"");
            STEP(BoxesShow(f, "Dana", "Oslo", id), "after \"Save all\"");
            return boundform::CloseAndWait(f.form, f.pid);
          },
          seen);
      EXPECT_EQ("ok", seen);
      ASSERT_TRUE(out.finished);
      EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
      EXPECT_EQ(want, Joined(table.Rows()));
      table.Drop();
    }
  }
}

// "Delete" (Delete alone) on the first row of a form just opened: the row that followed
// shows in the boxes; the only row gone leaves them empty. With AutoUpdate True and
// False, after MoveLast and MoveFirst or before any move, on SQLite and PostgreSQL.
TEST(RecordSet, DeleteOnAFreshForm) {
  struct Case {
    const char* name;
    const char* startup;
    bool onlyRow;
  } const cases[] = {
      {"before any move", "", false},
      {"after MoveLast and MoveFirst", "    %.MoveLast\n    %.MoveFirst\n", false},
      {"the only row", "", true},
  };
  for (const char* dsn : {"OrvanelTest", "OrvanelPostgres"}) {
    if (std::string(dsn) == "OrvanelPostgres" && !testkit::PostgresServer::available()) continue;
    for (const char* autoUpdate : {"True", "False"})
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(dsn) + ", AutoUpdate " + autoUpdate + ", " + c.name);
        Contacts table(dsn, "boundform_contacts");
        ASSERT_TRUE(table.Connected());
        ASSERT_TRUE(table.Make());
        if (c.onlyRow) {
          ASSERT_TRUE(table.KeepFirst());
        }
        const std::string left = c.onlyRow ? "" : "2|Blake|York; 3|Casey|Bath";
        std::string seen;
        testkit::ProcessOutcome out = RunForm(
            FormProgram(dsn, "boundform_contacts", autoUpdate, c.startup),
            [&](BoundForm& f) -> std::string {
              STEP(BoxesShow(f, "Avery", "Leeds", "1"), "at the start");
              STEP(boundform::Press(f.form, "Delete"), "deleting");
              STEP(TableHolds(table, left), "the table after \"Delete\"");
              STEP(c.onlyRow ? BoxesShow(f, "", "", "") : BoxesShow(f, "Blake", "York", "2"), "after \"Delete\"");
              return boundform::CloseAndWait(f.form, f.pid);
            },
            seen);
        EXPECT_EQ("ok", seen);
        ASSERT_TRUE(out.finished);
        EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
        EXPECT_EQ(left, Joined(table.Rows()));
        table.Drop();
      }
  }
}

// The data sources of the RecordSet cases.
const char* const kDataSources[] = {"OrvanelTest", "OrvanelPostgres"};
// A PostgreSQL row without the session's server: the case fails where the set-up must
// have it, and is marked skipped elsewhere; the SQLite row runs either way.
bool Unreachable(const char* dsn) {
  return std::string(dsn) == "OrvanelPostgres" && !testkit::PostgresServer::available();
}

// Runs program against a table made afresh for dsn; the drive's report must be "ok", no
// box may come, and the table must hold want at the end.
void RunOnTable(Contacts& table, const std::string& program, const std::function<std::string(BoundForm&)>& drive,
                const std::string& want) {
  std::string seen;
  testkit::ProcessOutcome out = RunForm(program, drive, seen);
  EXPECT_EQ("ok", seen);
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
  EXPECT_EQ(want, Joined(table.Rows()));
}

// A form of the record browser's shape on either database: a new row typed and left with
// "Next" (alone, or after a row added and saved), then "Last", "Previous" and "First"
// show every row in its place with no box.
TEST(RecordSet, AddNextLastOnEitherDatabase) {
  for (const char* dsn : kDataSources) {
    if (Unreachable(dsn)) continue;
    for (bool savedBefore : {false, true}) {
      SCOPED_TRACE(std::string(dsn) + (savedBefore ? ", after a row added and saved" : ""));
      Contacts table(dsn, "boundform_contacts");
      ASSERT_TRUE(table.Connected());
      ASSERT_TRUE(table.Make());
      const std::string id = savedBefore ? "5" : "4";
      const std::string want = "1|Avery|Leeds; 2|Blake|York; 3|Casey|Bath; " +
                               std::string(savedBefore ? "4|Eve|Ely; " : "") + id + "|Dana|Derby";
      RunOnTable(table, FormProgram(dsn, "boundform_contacts", "False", ""),
                 [&](BoundForm& f) -> std::string {
                   STEP(BoxesShow(f, "Avery", "Leeds", "1"), "at the start");
                   if (savedBefore) {
                     STEP(boundform::Press(f.form, "Add"), "adding the first row");
                     Type(f.nameBox, "Eve");
                     Type(f.cityBox, "Ely");
                     STEP(BoxesShow(f, "Eve", "Ely", ""), "typing the first row");
                     STEP(boundform::Press(f.form, "Save"), "saving the first row");
                     STEP(BoxesShow(f, "Eve", "Ely", "4"), "after \"Save\"");
                   }
                   STEP(boundform::Press(f.form, "Add"), "adding");
                   Type(f.nameBox, "Dana");
                   Type(f.cityBox, "Derby");
                   STEP(BoxesShow(f, "Dana", "Derby", ""), "typing the new row");
                   STEP(boundform::Press(f.form, "Next"), "pressing \"Next\"");
                   STEP(BoxesShow(f, "", "", ""), "past the end");
                   STEP(TableHolds(table, want), "the table after \"Next\"");
                   STEP(boundform::Press(f.form, "Last"), "pressing \"Last\"");
                   STEP(BoxesShow(f, "Dana", "Derby", id), "after \"Last\"");
                   STEP(boundform::Press(f.form, "Previous"), "pressing \"Previous\"");
                   STEP(savedBefore ? BoxesShow(f, "Eve", "Ely", "4") : BoxesShow(f, "Casey", "Bath", "3"),
                        "after \"Previous\"");
                   STEP(boundform::Press(f.form, "First"), "pressing \"First\"");
                   STEP(BoxesShow(f, "Avery", "Leeds", "1"), "after \"First\"");
                   return boundform::CloseAndWait(f.form, f.pid);
                 },
                 want);
      table.Drop();
    }
  }
}

// Changes held back for three rows (AutoUpdate False), then two new rows typed and saved
// with their ids left to the database, then a held-back change of the first new row
// (Row(3), by "Do"): each new row keeps its own id, and "Save all" writes every row and
// every change.
TEST(RecordSet, TwoNewRowsWithHeldEdits) {
  for (const char* dsn : kDataSources) {
    if (Unreachable(dsn)) continue;
    SCOPED_TRACE(dsn);
    Contacts table(dsn, "boundform_contacts");
    ASSERT_TRUE(table.Connected());
    ASSERT_TRUE(table.Make());
    const std::string want = "1|Avery|Hull; 2|Blake|Cork; 3|Casey|Kent; 4|Dana|Bergen; 5|Eve|Ely";
    RunOnTable(table,
               FormProgram(dsn, "boundform_contacts", "False",
                           "    %.Row(0).Fields(\"city\").Modify \"Hull\"\n"
                           "    %.Row(1).Fields(\"city\").Modify \"Cork\"\n"
                           "    %.Row(2).Fields(\"city\").Modify \"Kent\"\n",
                           "    %.Row(3).Fields(\"city\").Modify \"Bergen\"\n"),
               [&](BoundForm& f) -> std::string {
                 const struct {
                   const char *name, *city, *id;
                 } rows[] = {{"Dana", "Oslo", "4"}, {"Eve", "Ely", "5"}};
                 for (const auto& r : rows) {
                   STEP(boundform::Press(f.form, "Add"), "adding");
                   STEP(BoxesShow(f, "", "", ""), "after \"Add\"");
                   Type(f.nameBox, r.name);
                   Type(f.cityBox, r.city);
                   STEP(BoxesShow(f, r.name, r.city, ""), "typing a new row");
                   STEP(boundform::Press(f.form, "Save"), "saving");
                   STEP(BoxesShow(f, r.name, r.city, r.id), "after \"Save\"");
                 }
                 STEP(boundform::Press(f.form, "Previous"), "moving back");
                 STEP(BoxesShow(f, "Dana", "Oslo", "4"), "the first new row");
                 STEP(boundform::Press(f.form, "Next"), "moving on");
                 STEP(BoxesShow(f, "Eve", "Ely", "5"), "the second new row");
                 STEP(boundform::Press(f.form, "Do"), "changing the first new row's city");
                 STEP(TableHolds(table, "1|Avery|Leeds; 2|Blake|York; 3|Casey|Bath; 4|Dana|Oslo; 5|Eve|Ely"),
                      "the table before \"Save all\"");
                 STEP(boundform::Press(f.form, "Save all"), "saving all");
                 STEP(TableHolds(table, want), "the table after \"Save all\"");
                 STEP(boundform::Press(f.form, "First"), "moving first");
                 STEP(BoxesShow(f, "Avery", "Hull", "1"), "the first row");
                 STEP(boundform::Press(f.form, "Last"), "moving last");
                 STEP(BoxesShow(f, "Eve", "Ely", "5"), "the last row");
                 STEP(boundform::Press(f.form, "Previous"), "moving back");
                 STEP(BoxesShow(f, "Dana", "Bergen", "4"), "the first new row after \"Save all\"");
                 return boundform::CloseAndWait(f.form, f.pid);
               },
               want);
    table.Drop();
  }
}

// A new row saved while changes are held back is written and deleted by its id alone:
// another program makes row 2 hold the same name and city, and the new row's edit and
// its "Delete" leave row 2 as it is.
TEST(RecordSet, ANewRowIsWrittenByItsOwnKey) {
  for (const char* dsn : kDataSources) {
    if (Unreachable(dsn)) continue;
    SCOPED_TRACE(dsn);
    Contacts table(dsn, "boundform_contacts");
    ASSERT_TRUE(table.Connected());
    ASSERT_TRUE(table.Make());
    const std::string want = "1|Avery|Hull; 2|Dana|Oslo; 3|Casey|Kent";
    RunOnTable(table,
               FormProgram(dsn, "boundform_contacts", "False",
                           "    %.Row(0).Fields(\"city\").Modify \"Hull\"\n"
                           "    %.Row(2).Fields(\"city\").Modify \"Kent\"\n"),
               [&](BoundForm& f) -> std::string {
                 STEP(boundform::Press(f.form, "Add"), "adding");
                 Type(f.nameBox, "Dana");
                 Type(f.cityBox, "Oslo");
                 STEP(BoxesShow(f, "Dana", "Oslo", ""), "typing the new row");
                 STEP(boundform::Press(f.form, "Save"), "saving");
                 STEP(BoxesShow(f, "Dana", "Oslo", "4"), "after \"Save\"");
                 if (!table.Write("UPDATE % SET name = 'Dana', city = 'Oslo' WHERE id = 2"))
                   return std::string("row 2 could not be changed");
                 boundform::SelectAll(f.cityBox);
                 Type(f.cityBox, "Rome");
                 STEP(BoxesShow(f, "Dana", "Rome", "4"), "typing the new city");
                 STEP(boundform::Press(f.form, "Save"), "saving the new city");
                 STEP(TableHolds(table, "1|Avery|Leeds; 2|Dana|Oslo; 3|Casey|Bath; 4|Dana|Rome"), "after the edit");
                 STEP(boundform::Press(f.form, "Delete"), "deleting the new row");
                 STEP(TableHolds(table, "1|Avery|Leeds; 2|Dana|Oslo; 3|Casey|Bath"), "after \"Delete\"");
                 STEP(boundform::Press(f.form, "Save all"), "saving all");
                 STEP(TableHolds(table, want), "the table after \"Save all\"");
                 return boundform::CloseAndWait(f.form, f.pid);
               },
               want);
    table.Drop();
  }
}

// AutoUpdate switched on while changes are held back: the set keeps holding them back
// until "Save all", which writes them (with a new row added after the switch too), and
// from then on the set follows AutoUpdate: a change is written as its row is left for a
// Modify of another row (a read of another row leaves it as it is).
TEST(RecordSet, AutoUpdateSwitchedOnLosesNoHeldEdit) {
  for (const char* dsn : kDataSources) {
    if (Unreachable(dsn)) continue;
    for (bool newRow : {false, true}) {
      SCOPED_TRACE(std::string(dsn) + (newRow ? ", a new row after the switch" : ""));
      Contacts table(dsn, "boundform_contacts");
      ASSERT_TRUE(table.Connected());
      ASSERT_TRUE(table.Make());
      const std::string edited = "1|Avery|Hull; 2|Blake|Cork; 3|Casey|Kent" + std::string(newRow ? "; 4|Dana|Oslo" : "");
      const std::string want = "1|Avery|Wells; 2|Blake|Cork; 3|Casey|Kent" + std::string(newRow ? "; 4|Dana|Oslo" : "");
      RunOnTable(table,
                 FormProgram(dsn, "boundform_contacts", "False",
                             "    %.Row(0).Fields(\"city\").Modify \"Hull\"\n"
                             "    %.Row(1).Fields(\"city\").Modify \"Cork\"\n"
                             "    %.Row(2).Fields(\"city\").Modify \"Kent\"\n",
                             "    %.Row(0).Fields(\"city\").Modify \"Wells\"\n"
                             "    %.Row(1).Fields(\"city\").Modify \"Cork\"\n"),
                 [&](BoundForm& f) -> std::string {
                   STEP(boundform::Press(f.form, "Auto on"), "switching AutoUpdate on");
                   if (newRow) {
                     STEP(boundform::Press(f.form, "Add"), "adding");
                     Type(f.nameBox, "Dana");
                     Type(f.cityBox, "Oslo");
                     STEP(BoxesShow(f, "Dana", "Oslo", ""), "typing the new row");
                     STEP(boundform::Press(f.form, "Save"), "saving");
                     STEP(BoxesShow(f, "Dana", "Oslo", "4"), "after \"Save\"");
                   }
                   STEP(boundform::Press(f.form, "Save all"), "saving all");
                   STEP(TableHolds(table, edited), "the table after \"Save all\"");
                   // Row 0's change is written as the set leaves it for row 1.
                   STEP(boundform::Press(f.form, "Do"), "changing row 0, then row 1");
                   STEP(TableHolds(table, want), "the table after leaving row 0");
                   return boundform::CloseAndWait(f.form, f.pid);
                 },
                 want);
      table.Drop();
    }
  }
}

}  // namespace
