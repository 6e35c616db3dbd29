// The record browser sample end to end: ovrun.exe shows samples/recordbrowser.obo's form,
// whose two text boxes are bound through a "RecordSet" to the table "contacts" of the
// ODBC data source "OrvanelTest". The test presses the form's buttons and types into
// its boxes as a person would, from this process, and reads and writes the table
// through ODBC itself before and after the run.
#include <gtest/gtest.h>
#include <windows.h>

#include <sql.h>
#include <sqlext.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "boundformkit.h"

namespace {

using testkit::ProgramFolder;
using testkit::WinePath;
using boundform::Artefact;
using boundform::AwaitBox;
using boundform::ChildrenOfClass;
using boundform::Type;

// The table "contacts" through a connection of this process's own.
class Contacts {
 public:
  Contacts() {
    SQLAllocEnv(&env_);
    SQLAllocConnect(env_, &dbc_);
    SQLCHAR out[512];
    SQLSMALLINT n = 0;
    ok_ = SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, (SQLCHAR*)"DSN=OrvanelTest", SQL_NTS, out, sizeof out,
                                         &n, SQL_DRIVER_NOPROMPT));
  }
  ~Contacts() {
    if (ok_) SQLDisconnect(dbc_);
    SQLFreeConnect(dbc_);
    SQLFreeEnv(env_);
  }
  Contacts(const Contacts&) = delete;
  Contacts& operator=(const Contacts&) = delete;

  bool Connected() const { return ok_; }

  // Empties the table and puts the fixture's three rows back.
  bool Reset() {
    if (!Exec("DELETE FROM contacts")) return false;
    for (const char* row : {"1, 'Avery', 'Leeds'", "2, 'Blake', 'York'", "3, 'Casey', 'Bath'"})
      if (!Exec(std::string("INSERT INTO contacts VALUES(") + row + ")")) return false;
    return true;
  }

  // The rows in id order as "id|name|city" (NULL as "NULL"); one "<error>" entry when the
  // statement fails. The statement is gone afterwards: no lock is left on the table.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    SQLHSTMT h = nullptr;
    if (!ok_ || SQLAllocStmt(dbc_, &h) != SQL_SUCCESS) return {"<error>"};
    if (!SQL_SUCCEEDED(
            SQLExecDirect(h, (SQLCHAR*)"SELECT id, name, city FROM contacts ORDER BY id", SQL_NTS))) {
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
  bool Exec(const std::string& text) {
    SQLHSTMT h = nullptr;
    if (!ok_ || SQLAllocStmt(dbc_, &h) != SQL_SUCCESS) return false;
    bool done = SQL_SUCCEEDED(SQLExecDirect(h, (SQLCHAR*)text.c_str(), SQL_NTS));
    SQLFreeStmt(h, SQL_DROP);
    return done;
  }

  SQLHENV env_ = nullptr;
  SQLHDBC dbc_ = nullptr;
  bool ok_ = false;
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

}  // namespace
