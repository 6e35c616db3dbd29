// A value that would end its row in a text table, refused wherever it comes from: Modify
// in Basic, and a bound multi-line box of a form that ovrun runs, typed or pasted into
// as a person would. The refusal names the field and the reason; the row, the box's text
// and the file stay as they were.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "formrunkit.h"
#include "textkit.h"

namespace {

using namespace textkit;

// A kind of table: its settings ("Db." stands for the database), its file, and the
// file's first row.
struct Kind {
  const char* name;
  bool fixed;
  const char* settings;
  const char* bytes;
  const char* firstRow;
};

const Kind kKinds[] = {
    {"Delimited", false, "", "NAME;CITY\r\nAnn;Oslo\r\nBob;Rome\r\n", "Ann;Oslo"},
    {"Fixed", true, "Db.FieldWidthList = \"6,10\"\n",
     "NAME  CITY      \r\nAnn   Oslo      \r\nBob   Rome      \r\n", "Ann   Oslo      "},
    // Rows cut by "|" or "/" (RowDelimiterExpr), written with "|".
    {"DelimitedExpr", false, "Db.RowDelimiter = \"|\"\nDb.RowDelimiterExpr = \"[|/]\"\n",
     "NAME;CITY|Ann;Oslo|Bob;Rome|", "Ann;Oslo"},
    // FixedAscii publishes no RowDelimiter to Basic (its stream block keeps one): set here
    // from C++, and no form can set it.
    {"FixedExpr", true, "Db.FieldWidthList = \"6,10\"\n",
     "NAME  CITY      |Ann   Oslo      |Bob   Rome      |", "Ann   Oslo      "},
};

// A value for the city (or, whole, for the row) and the reason it is refused.
struct Value {
  const char* kind;   // the kinds it is tried on: "" the CR LF ones, "Expr" the others
  std::string basic;  // as a Basic expression
  std::string text;   // the value itself
  bool wholeRow;      // given to the row, not to the field
  const char* why;
};

const std::vector<Value>& Values() {
  static const std::vector<Value> values = {
      {"", "\"Os\" & Chr(13) & \"lo\"", "Os\rlo", false, "holds a line end \"\\r\""},
      {"", "\"Os\" & Chr(10) & \"lo\"", "Os\nlo", false, "holds a line end \"\\n\""},
      {"", "\"Os\" & Chr(13) & Chr(10) & \"lo\"", "Os\r\nlo", false, "holds the row delimiter \"\\r\\n\""},
      {"Expr", "\"Os/lo\"", "Os/lo", false, "holds the row delimiter \"/\""},
      {"Expr", "\"Os|lo\"", "Os|lo", false, "holds the row delimiter \"|\""},
      {"Expr", "\"Os\" & Chr(10) & \"lo\"", "Os\nlo", false, "holds a line end \"\\n\""},
      // Given to the whole row: the field the break falls in is named.
      {"", "\"Eve;Os\" & Chr(13) & Chr(10) & \"lo\"", "", true, "holds the row delimiter \"\\r\\n\""},
  };
  return values;
}

bool Applies(const Kind& k, const Value& v) {
  return (std::string(k.name).find("Expr") != std::string::npos) == (*v.kind != 0);
}

std::string WithDb(const std::string& settings, const std::string& db) {
  std::string s = settings;
  for (size_t at = 0; (at = s.find("Db.", at)) != std::string::npos; at += db.size() + 1)
    s.replace(at, 3, db + ".");
  return s;
}

// The form program: two boxes bound to NAME and CITY, the city's multi-line; "Save"
// writes the file. Closing with edits not written asks (answered "No" by the test).
std::string Program(const Kind& k) {
  return formrun::TableFormProgram("RowBreaks", "Orvanel row breaks", "Row breaks",
                                   k.fixed ? "FixedAscii" : "DelimitedAscii",
                                   WithDb(k.settings, "  Form1.Data1.Database"), true);
}

TEST(TextSource, ARowDelimiterInAValueIsRefused) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    // Modify, of the field and of the whole row: refused, the row and the file as they were.
    testkit::TestDataDir dir(std::string("ovdb_rowbreaks_") + k.name);
    const std::string path = dir.File("people.txt");
    WriteFile(path, k.bytes);
    const std::string ds = std::string("Breaks") + k.name, db = ds + "Db";
    const bool fromCpp = std::string(k.name) == "FixedExpr";
    if (k.fixed) {
      iFixedDBase* f = NewFixed(db);
      if (fromCpp) {
        f->pdSetRowDelimiter("|");
        f->pdSetRowDelimiterExpr("[|/]");
      }
    } else {
      NewDelimited(db);
    }
    iDynaset* dynaset = NewDynaset(ds);
    ASSERT_EQ("", Basic(WithDb(k.settings, db) + db + ".Connect = \"" + path + "\"\nSet " + ds +
                        ".Database = " + db));
    for (const Value& v : Values()) {
      if (!Applies(k, v)) continue;
      SCOPED_TRACE(v.basic);
      std::string target = ds + ".CurrentRecord" + (v.wholeRow ? "" : ".Fields(\"CITY\")");
      std::string out = Basic(target + ".Modify " + v.basic);
      EXPECT_NE(std::string::npos, out.find("Database error: The value of field CITY " + std::string(v.why) +
                                            ": the file cannot hold it."))
          << out;
      InterObj row(dynaset->pdGetCurrentRecord());
      EXPECT_EQ(k.firstRow, Text(iDynaset::Native(row.get())->pdGetValue()));
      EXPECT_EQ("", Basic(ds + ".UpdateAll"));
      EXPECT_EQ(k.bytes, ReadFile(path));
    }
    EXPECT_EQ(2, (dynaset->imMoveLast(), dynaset->pdGetRowsRead()));
    if (fromCpp) continue;

    // A bound multi-line box: typed (Return gives CR LF) or pasted (a lone CR or LF),
    // then "Save": the refusal names the field, the box keeps the text, the file stays.
    testkit::TestDataDir formDir(std::string("ovdb_rowbreak_form_") + k.name);
    WriteFile(formDir.File("people.txt"), k.bytes);
    WriteFile(formDir.File("rowbreaks.obo"), Program(k));
    testkit::ProcessBoxes boxes;
    boxes.Answer("Row breaks", IDNO);
    std::vector<const Value*> tried;
    std::string seen;
    testkit::ProcessOutcome out = formrun::Run(
        formDir.Path(), "rowbreaks.obo", "RowBreaks", "Orvanel row breaks", "Ann", boxes,
        [&](formrun::Form& w) -> std::string {
          STEP(formrun::BoxShows(w.cityBox, "Oslo"), "at the start");
          for (const Value& v : Values()) {
            if (!Applies(k, v) || v.wholeRow) continue;
            tried.push_back(&v);
            std::string shown = v.text;
            if (v.text == "Os\r\nlo") {
              boundform::SelectAll(w.cityBox);
              boundform::Type(w.cityBox, "Os\rlo");  // Return in a multi-line box
            } else {
              formrun::Paste(w.cityBox, v.text);
            }
            STEP(formrun::BoxShows(w.cityBox, shown), "putting the value in");
            STEP(boundform::Press(w.form, "Save"), "saving");
            boundform::AwaitBox(w.pid);  // the refusal, answered
            STEP(formrun::BoxShows(w.cityBox, shown), "after the refused \"Save\"");
            if (ReadFile(formDir.File("people.txt")) != k.bytes) return std::string("the file changed");
          }
          return boundform::CloseAndWait(w.form, w.pid);
        },
        &seen);
    EXPECT_EQ("ok", seen);
    ASSERT_TRUE(out.finished);
    ASSERT_EQ(tried.size() + 1, out.boxes.size());
    for (size_t i = 0; i < tried.size(); ++i) {
      EXPECT_EQ("DatabaseError", out.boxes[i].caption);
      EXPECT_NE(std::string::npos,
                out.boxes[i].text.find("The value of field CITY " + std::string(tried[i]->why)))
          << out.boxes[i].text;
    }
    EXPECT_EQ("Row breaks", out.boxes.back().caption);  // closing asked; "No"
    EXPECT_EQ(k.bytes, ReadFile(formDir.File("people.txt")));
  }
}

}  // namespace
