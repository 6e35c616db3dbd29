// "DelimitedAscii" and "FixedAscii": defaults, the width list, refused settings, fitting
// text to columns, stream golden bytes, revisions, clone, and a Dynaset over both kinds
// written inline and unloaded as text.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "parser/ovparse.h"
#include "textkit.h"

namespace {

using namespace textkit;
using storekit::Bytes;
using storekit::LoadBytes;
using storekit::SaveBytes;

using dynkit::PutText;

// Appends a 16-bit number low byte first: 10 becomes 10,0. The switch True is stored this way as
// 0xFFFF, which is -1.
void PutShort(Bytes& b, uint16_t v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)(v >> 8));
}

TEST(TextDatabase, Defaults) {
  // Both objects must exist before the Basic expressions below can name them.
  NewDelimited("DefDelim");
  NewFixed("DefFixed");
  // The bars separate the values; the delimiters themselves stand between them, and the empty end
  // is Connect. IIf turns the switch into a word, since joined directly it would appear as a
  // number.
  EXPECT_EQ(";|;|\r\n|\r\n|True|",
            BasicRunner::ValueOf(
                "DefDelim.FieldDelimiter & \"|\" & DefDelim.FieldDelimiterExpr & \"|\" & "
                "DefDelim.RowDelimiter & \"|\" & DefDelim.RowDelimiterExpr & \"|\" & "
                "IIf(DefDelim.FirstLineAsFieldNames, \"True\", \"False\") & \"|\" & DefDelim.Connect",
                "String"));
  // Four columns of 10 are the start. FieldIndex is 0, so FieldWidth answers for the first of
  // them.
  EXPECT_EQ("10, 10, 10, 10|4|0|10",
            BasicRunner::ValueOf("DefFixed.FieldWidthList & \"|\" & DefFixed.FieldCount & \"|\" & "
                                 "DefFixed.FieldIndex & \"|\" & DefFixed.FieldWidth",
                                 "String"));
}

TEST(TextDatabase, WidthListAndCount) {
  // One object goes through the whole test, so each step starts from the widths and index the step
  // before left.
  iFixedDBase* f = NewFixed("Widths");
  struct Case {
    const char* set;
    const char* list;
    long count;
  } cases[] = {
      {"5,10,3", "5, 10, 3", 3},
      {"5, 10 ,\t3", "5, 10, 3", 3},
      {" 7 ", "7", 1},
  };  // lists that are no widths are refused: TextSource.BadWidthListsAreRefused
  for (const Case& c : cases) {
    // Blanks and tabs around the numbers are accepted; the list reads back in one form, with a
    // comma and a blank between widths.
    f->pdSetFieldWidthList(c.set);
    EXPECT_EQ(c.list, Text(f->pdGetFieldWidthList())) << c.set;
    EXPECT_EQ(c.count, f->pdGetFieldCount()) << c.set;
  }
  // The last case left a single width of 7. The checks below need three columns.
  f->pdSetFieldWidthList("5,10,3");
  EXPECT_NE(std::string::npos,
            StoreErrorOf([&] { f->pdSetFieldCount(-1); }).find("Illegal FieldCount. -1 is no count of fields"));
  EXPECT_EQ("5, 10, 3", Text(f->pdGetFieldWidthList()));
  // The index counts from 0, so 2 is the third column, whose width is 3.
  f->pdSetFieldIndex(2);
  EXPECT_EQ(3, f->pdGetFieldWidth());
  // Outside the columns: refused, so that FieldWidth never changes another column.
  EXPECT_NE(std::string::npos,
            StoreErrorOf([&] { f->pdSetFieldIndex(7); }).find("Illegal FieldIndex. 7 is no field: the fields are 0 to 2."));
  EXPECT_EQ(2, f->pdGetFieldIndex());
  EXPECT_NE(std::string::npos, StoreErrorOf([&] { f->pdSetFieldWidth(-1); }).find("Illegal FieldWidth. -1 is no width"));
  // Growing from three columns to five keeps the first three widths and gives each new one 10. It
  // also takes FieldIndex from 2 back to 0.
  f->pdSetFieldCount(5);
  EXPECT_EQ("5, 10, 3, 10, 10", Text(f->pdGetFieldWidthList()));
  EXPECT_EQ(0, f->pdGetFieldIndex());
  // No fields would leave a list that cannot be set again: refused, the widths stay.
  EXPECT_NE(std::string::npos,
            StoreErrorOf([&] { f->pdSetFieldCount(0); }).find("Illegal FieldCount. 0 is no count of fields"));
  EXPECT_EQ(5, f->pdGetFieldCount());
  // From Basic the same refusal comes out as printed text, not as an exception.
  std::string out = Basic("Widths.FieldCount = -1");
  EXPECT_NE(std::string::npos, out.find("Illegal FieldCount.")) << out;
}

// Expressions that cannot be used are refused, naming the property; the old one stays.
TEST(TextDatabase, UnusableExpressionsAreRefused) {
  iDelimitedDBase* d = NewDelimited("Exprs");
  // "x*" and "a?" can match without taking a character, so they could not separate anything, and
  // "[a" has no closing bracket.
  const struct {
    const char* property;
    const char* value;
  } cases[] = {{"RowDelimiterExpr", "x*"},
               {"RowDelimiterExpr", "[a"},
               {"FieldDelimiterExpr", "a?"},
               {"FieldDelimiter", ""},
               {"RowDelimiter", "$"}};
  for (const auto& c : cases) {
    std::string out = Basic(std::string("Exprs.") + c.property + " = \"" + c.value + "\"");
    EXPECT_NE(std::string::npos, out.find(c.property)) << c.property << " " << c.value << ": " << out;
  }
  // Setting a plain delimiter changes its expression too, as StreamBlocks shows, so both of each
  // pair are read to prove that a refusal leaves neither half changed.
  EXPECT_EQ("\r\n", Text(d->pdGetRowDelimiterExpr()));
  EXPECT_EQ(";", Text(d->pdGetFieldDelimiterExpr()));
  EXPECT_EQ(";", Text(d->pdGetFieldDelimiter()));
  EXPECT_EQ("\r\n", Text(d->pdGetRowDelimiter()));
}

// Fits a text to count columns starting at first. Short text is filled up, with delimiters or with
// blanks; text that is too long is shortened when cut is true and otherwise left whole. The answer
// is the same with and without cut.
TEST(TextDatabase, FitTextToColumns) {
  iDelimitedDBase* d = NewDelimited("FitDelim");
  iFixedDBase* f = NewFixed("FitFixed");
  f->pdSetFieldWidthList("5,10,3");
  // For "a;b;c;d" and two columns, two searches succeed and the text ends before the second
  // delimiter: 2 + 1 = 3. "a" for three columns makes one failed search, so 2, and gets two
  // delimiters added. The fixed kind answers the total width asked for: columns 1 and 2 give 10 +
  // 3 = 13, and column 5, past the list, counts as 10.
  const struct {
    bool fixedKind;
    const char* text;
    long first, count;
    bool cut;
    const char* want;
    long answer;
  } cases[] = {
      // Delimited: the searches made (a failed one included), plus one.
      {false, "a", 0, 1, true, "a", 2},
      {false, "a", 0, 3, true, "a;;", 2},
      {false, "a;b;c;d", 0, 2, true, "a;b", 3},
      {false, "a;b;c;d", 0, 2, false, "a;b;c;d", 3},
      {false, "a;b", 0, 2, true, "a;b", 3},
      {false, "a;b;c", 0, 3, true, "a;b;c", 4},
      {true, "abc", 0, 1, true, "abc  ", 5},
      {true, "abcdefgh", 0, 1, true, "abcde", 5},
      {true, "abcdefgh", 0, 1, false, "abcdefgh", 5},
      {true, "x", 1, 2, true, "x            ", 13},
      {true, "", 5, 1, true, "          ", 10},
  };
  for (const auto& c : cases) {
    // The call changes the text in place, so each case gets its own copy.
    RWCString text(c.text);
    long answer = c.fixedKind ? f->fitTextToColumns(text, c.first, c.count, c.cut)
                              : d->fitTextToColumns(text, c.first, c.count, c.cut);
    // The length is passed along so that the whole buffer is compared, trailing blanks included.
    EXPECT_EQ(c.want, std::string(text.data(), text.length())) << c.text << " " << c.count;
    EXPECT_EQ(c.answer, answer) << c.text;
  }
}

TEST(TextDatabase, StreamBlocks) {
  iDelimitedDBase* d = NewDelimited("StreamDelim");
  d->pdSetConnect("C:\\data\\a.csv");
  // The expression is not set here, yet the block below holds "," twice: FieldDelimiter carries
  // its expression along.
  d->pdSetFieldDelimiter(",");
  d->pdSetFirstLineAsFieldNames(0);
  Bytes want = {1, 1};
  // The order is Connect, the two row texts, then the two field texts. The switch follows as a
  // short, 0 for False.
  for (const char* t : {"C:\\data\\a.csv", "\r\n", "\r\n", ",", ","}) PutText(want, t);
  PutShort(want, 0);
  EXPECT_EQ(want, SaveBytes(*d));
  // The switch False survives a save and load (a database saved by reference).
  iDelimitedDBase* back = NewDelimited("StreamDelimBack");
  LoadBytes(*back, want);
  EXPECT_EQ(0, back->pdGetFirstLineAsFieldNames());
  EXPECT_EQ(",", Text(back->pdGetFieldDelimiterExpr()));
  EXPECT_EQ("C:\\data\\a.csv", Text(back->pdGetConnect()));

  iFixedDBase* f = NewFixed("StreamFixed");
  f->pdSetFieldWidthList("5,10,3");
  Bytes fixedWant = {1, 1};
  for (const char* t : {"", "\r\n", "\r\n"}) PutText(fixedWant, t);
  // The fixed kind has no field delimiters. After its texts come the number of widths, 3, then the
  // widths 5, 10 and 3, then the switch, 0xFFFF for True.
  for (uint16_t v : {3, 5, 10, 3, 0xFFFF}) PutShort(fixedWant, v);
  EXPECT_EQ(fixedWant, SaveBytes(*f));
  iFixedDBase* fixedBack = NewFixed("StreamFixedBack");
  LoadBytes(*fixedBack, fixedWant);
  EXPECT_EQ("5, 10, 3", Text(fixedBack->pdGetFieldWidthList()));
  EXPECT_EQ(-1, fixedBack->pdGetFirstLineAsFieldNames());

  // A newer revision is refused, naming the class.
  Bytes newer = want;
  newer[0] = 2;
  std::string error;
  try {
    LoadBytes(*back, newer);
  } catch (ObjectLoadFailed& e) {
    error = e.what();
  }
  EXPECT_NE(std::string::npos, error.find("DelimitedAscii")) << error;
  newer = fixedWant;
  newer[0] = 2;
  // Cleared so that a load that does not throw leaves it empty and fails the check below.
  error.clear();
  try {
    LoadBytes(*fixedBack, newer);
  } catch (ObjectLoadFailed& e) {
    error = e.what();
  }
  EXPECT_NE(std::string::npos, error.find("FixedAscii")) << error;
}

TEST(TextDatabase, CloneCopiesTheSettings) {
  iDelimitedDBase* d = NewDelimited("CloneDelim");
  d->pdSetFieldDelimiter("|");
  d->pdSetRowDelimiter("\n");
  // A new object has ";" and "\r\n", so the values read from the copy below can have come from
  // clone alone.
  iDelimitedDBase* copy = NewDelimited("CloneDelimCopy");
  copy->clone(*d);
  EXPECT_EQ("|", Text(copy->pdGetFieldDelimiterExpr()));
  EXPECT_EQ("\n", Text(copy->pdGetRowDelimiter()));
  iFixedDBase* f = NewFixed("CloneFixed");
  f->pdSetFieldWidthList("2,4");
  iFixedDBase* fcopy = NewFixed("CloneFixedCopy");
  fcopy->clone(*f);
  EXPECT_EQ("2, 4", Text(fcopy->pdGetFieldWidthList()));
}

// A Dynaset over each kind: its inline block, and its text unload read back through the
// text object file reader, with a field delimiter holding a double quote.
TEST(TextDatabase, DynasetInlineBlocksAndTextUnload) {
  iDynaset* ds = NewDynaset("InlineDelim");
  ds->pdSetDatabaseType(kDatabaseDelimited);
  // A double quote as delimiter is the hard case for the unload, which has to write it inside a
  // quoted Basic text.
  ASSERT_EQ("", Basic("InlineDelim.Database.FieldDelimiter = "
                      "Chr$(34)\nInlineDelim.Database.FirstLineAsFieldNames = False"));
  // The third byte differs with the kind of database, 2 here and 3 for the fixed one below. The
  // last four bytes are FirstLineAsFieldNames as a long: zeros for False, 0xFF four times for
  // True.
  Bytes want = {1, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  // Inline, the field texts come before the row texts, the reverse of the database object's own
  // block. Connect follows them.
  for (const char* t : {"\"", "\"", "\r\n", "\r\n", "", ""}) PutText(want, t);
  want.insert(want.end(), {0, 0, 0});
  EXPECT_EQ(want, SaveBytes(*ds));
  iDynaset* loaded = NewDynaset("InlineDelimBack");
  LoadBytes(*loaded, want);
  EXPECT_EQ(kDatabaseDelimited, loaded->pdGetDatabaseType());
  EXPECT_EQ("\"", BasicRunner::ValueOf("InlineDelimBack.Database.FieldDelimiter", "String"));

  iDynaset* fx = NewDynaset("InlineFixed");
  fx->pdSetDatabaseType(kDatabaseFixed);
  ASSERT_EQ("", Basic("InlineFixed.Database.FieldWidthList = \"5,10,3\""));
  Bytes fixedWant = {1, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  // Inline, the widths are kept as the text of the list and not as a count with shorts.
  for (const char* t : {"5, 10, 3", "", ""}) PutText(fixedWant, t);
  fixedWant.insert(fixedWant.end(), {0, 0, 0});
  EXPECT_EQ(fixedWant, SaveBytes(*fx));

  ValString cmds("");
  ds->imTextUnload(" ", &cmds);
  // The type comes first because it decides which settings .Database has. Each plain delimiter
  // comes before its expression, since setting the former also sets the latter. The quote is
  // doubled inside its quotes, making four in a row.
  EXPECT_EQ(
      " .DatabaseType = \"DelimitedAscii\"\n"
      " .Database.FirstLineAsFieldNames := False\n"
      " .Database.FieldDelimiter := \"\"\"\"\n"
      " .Database.FieldDelimiterExpr := \"\"\"\"\n"
      " .Database.RowDelimiter := Chr$(13) & Chr$(10)\n"
      " .Database.RowDelimiterExpr := Chr$(13) & Chr$(10)\n"
      " .Connect = \"\"\n"
      " .RecordSource = \"\"\n",
      cmds.str());
  ValString fixedCmds("");
  fx->imTextUnload(" ", &fixedCmds);
  std::string path = "textdb_unload.txt";
  {
    // The stream lives in a block of its own, so the file is flushed and closed before the reader
    // opens it.
    std::ofstream f(path, std::ios::binary);
    // The unloaded lines start with a dot and name no object. The With blocks supply other
    // Dynasets, so the settings found there later must come from the text.
    f << "Begin Code\n With UnloadedDelim\n"
      << cmds.str() << " End With\n With UnloadedFixed\n"
      << fixedCmds.str() << " End With\nEnd Code\n";
  }
  iDynaset* readDelim = NewDynaset("UnloadedDelim");
  iDynaset* readFixed = NewDynaset("UnloadedFixed");
  // The flag is cleared first, so that a flag found after the read would have been set by the read
  // itself.
  for (iDynaset* d : {readDelim, readFixed}) d->storeObj()->setFlag(InterObjRep::kFlagDirty, false);
  InterObj none;
  OpenModuleResource open(dynkit::TestModule());
  EXPECT_EQ(1, ParserReadTextObjectFile(path.c_str(), none, 1));
  std::remove(path.c_str());
  // Read from text, a Dynaset holds what was unloaded: it comes out unmarked.
  for (iDynaset* d : {readDelim, readFixed}) EXPECT_EQ(0, d->storeObj()->flags() & InterObjRep::kFlagDirty);
  EXPECT_EQ(kDatabaseDelimited, readDelim->pdGetDatabaseType());
  EXPECT_EQ(kDatabaseFixed, readFixed->pdGetDatabaseType());
  EXPECT_EQ("\"|0", BasicRunner::ValueOf("UnloadedDelim.Database.FieldDelimiter & \"|\" & "
                                         "UnloadedDelim.Database.FirstLineAsFieldNames",
                                         "String"));
  EXPECT_EQ("5, 10, 3", BasicRunner::ValueOf("UnloadedFixed.Database.FieldWidthList", "String"));
}

// A Dynaset over a text file, saved as a block and unloaded as text, comes back with the
// file's rows cut by its own settings.
TEST(TextDatabase, SavedSetsComeBackWithTheirRows) {
  struct Case {
    const char* name;
    long type;
    const char* settings;  // Basic, "Db." standing for the Dynaset's database
    std::string bytes;
    const char* fields;
    long rows;
    const char* row1;
  };
  // Rows with a header are named by it and the header is not counted, so SemiHeader has 2 rows;
  // without one the names are FIELD_0 and so on, and BarLf has 3. In FixedHeader the line is cut
  // at 4, 8 and 3: the names lose their blanks, while the row keeps them.
  const Case cases[] = {
      {"SemiHeader", kDatabaseDelimited, "", "Name;City\r\nAnn;Oslo\r\nBob;Rome\r\n", "Name, City", 2, "Bob;Rome"},
      {"BarLf", kDatabaseDelimited,
       "Db.FieldDelimiter = \"|\"\nDb.RowDelimiter = Chr(10)\nDb.FirstLineAsFieldNames = False\n",
       "Ann|Oslo\nBob|Rome\nCy|Lima\n", "FIELD_0, FIELD_1", 3, "Bob|Rome"},
      {"FixedHeader", kDatabaseFixed, "Db.FieldWidthList = \"4,8,3\"\n",
       "NameCity    Zip\r\nAnn Oslo    123\r\nBob Rome    456\r\n", "Name, City, Zip", 2, "Bob Rome    456"},
      {"FixedBare", kDatabaseFixed, "Db.FieldWidthList = \"4,8,3\"\nDb.FirstLineAsFieldNames = False\n",
       "Ann Oslo    123\r\nBob Rome    456\r\n", "FIELD_0, FIELD_1, FIELD_2", 2, "Bob Rome    456"},
  };
  testkit::TestDataDir dir("ovdb_savedsets");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.File(std::string(c.name) + ".txt");
    WriteFile(path, c.bytes);
    std::string ds = std::string("Saved") + c.name;
    iDynaset* original = NewDynaset(ds);
    original->pdSetDatabaseType(c.type);
    std::string settings = c.settings;
    // Each "Db." gives way to the Dynaset's name and ".Database.", which is 10 characters long.
    // The position then moves past the inserted text: for SavedBarLf by 10 + 10 = 20.
    for (size_t at = 0; (at = settings.find("Db.", at)) != std::string::npos; at += ds.size() + 10)
      settings.replace(at, 3, ds + ".Database.");
    // The settings run before Connect, so the file is opened with its delimiters or widths already
    // in place.
    ASSERT_EQ("", Basic(settings + ds + ".Connect = \"" + path + "\"\n"));
    auto check = [&](const std::string& back) {
      // MoveLast comes before RowsRead because the rows are counted as they are read. Row counts
      // from 0, so Row(1) is the second data row.
      EXPECT_EQ(std::string(c.fields) + "\r\n" + std::to_string(c.rows) + "\r\n" + c.row1 + "\r\n",
                Basic("Print " + back + ".FieldList\n" + back + ".MoveLast\nPrint " + back + ".RowsRead\nPrint " +
                      back + ".Row(1).Value()\n"));
    };
    // The original is checked first; if it passes, a failure further down belongs to the save or
    // the unload.
    check(ds);
    // The block.
    iDynaset* loaded = NewDynaset(ds + "Block");
    LoadBytes(*loaded, SaveBytes(*original));
    check(ds + "Block");
    // The text unload, read by the text object file reader.
    ValString cmds("");
    original->imTextUnload(" ", &cmds);
    std::string unload = dir.File(std::string(c.name) + "_unload.txt");
    WriteFile(unload, "Begin Code\n With " + ds + "Text\n" + cmds.str() + " End With\nEnd Code\n");
    // The With block in the file names this Dynaset, so it must exist before the file is read.
    NewDynaset(ds + "Text");
    InterObj none;
    OpenModuleResource open(dynkit::TestModule());
    EXPECT_EQ(1, ParserReadTextObjectFile(unload.c_str(), none, 1));
    check(ds + "Text");
  }
}

}  // namespace


namespace {

// Blocks earlier versions wrote with widths refused now (none after FieldCount = 0, a width
// of 0): each loads with the default widths and one report, and an inline database still
// gets its Connect and reads its rows.
TEST(TextDatabase, StoredWidthsRefusedNowLoadWithTheDefaults) {
  // The list is shared with whatever ran earlier in the process, so the checks compare its size
  // before and after a load instead of expecting it to be empty.
  std::vector<std::string>& reports = dynkit::App().reports;
  const std::vector<std::vector<uint16_t>> lists = {{}, {6, 0}};
  int n = 0;
  for (const auto& widths : lists) {
    SCOPED_TRACE(widths.size());
    Bytes block = {1, 1};
    for (const char* t : {"", "\r\n", "\r\n"}) PutText(block, t);
    // The count goes in as it was stored, 0 for the empty list and 2 for {6, 0}, so the rest of
    // the block keeps its place.
    PutShort(block, (uint16_t)widths.size());
    for (uint16_t w : widths) PutShort(block, w);
    PutShort(block, 0xFFFF);
    iFixedDBase* f = NewFixed("OldWidths" + std::to_string(n++));
    size_t before = reports.size();
    LoadBytes(*f, block);
    // A list with one bad width is dropped whole: the 6 in {6, 0} is not kept either.
    EXPECT_EQ("10, 10, 10, 10", Text(f->pdGetFieldWidthList()));
    // This has to stop the test on failure, because back() on an empty list is undefined.
    ASSERT_EQ(before + 1, reports.size());
    EXPECT_NE(std::string::npos, reports.back().find("Illegal FieldWidthList \"")) << reports.back();
  }

  testkit::TestDataDir dir("ovdb_oldinline");
  const std::string path = dir.File("fixed.txt");
  WriteFile(path, "NAME  CITY      \r\nAnn   Oslo      \r\nBob   Rome      \r\n");
  Bytes inline_ = {1, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  // The texts are the width list, Connect and one more. The empty list is refused while the path
  // after it must still be read.
  for (const std::string& t : {std::string(""), path, std::string("")}) PutText(inline_, t);
  inline_.insert(inline_.end(), {0, 0, 0});
  iDynaset* ds = NewDynaset("OldInlineWidths");
  size_t before = reports.size();
  LoadBytes(*ds, inline_);
  ASSERT_EQ(before + 1, reports.size());
  EXPECT_NE(std::string::npos, reports.back().find("Illegal FieldWidthList \"\"")) << reports.back();
  // Connect stands behind the refused widths in the block, so finding the path here shows that the
  // load went on past them.
  EXPECT_EQ(path + "|10, 10, 10, 10", BasicRunner::ValueOf("OldInlineWidths.Connect & \"|\" & "
                                                           "OldInlineWidths.Database.FieldWidthList",
                                                           "String"));
  ds->imMoveLast();
  // The file has three lines. The first gives the field names, which leaves two rows, and MoveLast
  // has read both.
  EXPECT_EQ(2, ds->pdGetRowsRead());
}

}  // namespace
