// Query files in a fresh temporary folder: a new file byte for byte against the golden
// file, reading it back, saving over the same file and under another name with the other
// tools' sections kept, the reader's edge cases as a table (blank lines held back, headers
// only after a blank line, line feeds alone, the older OEM header, "J&X", type codes of 10
// and more, a statement without ";", bad files), parameter texts the layout cannot hold,
// a failure at every file step of the writer, and the same file through its short name.
#include "dbsql/sqlmessages.h"
#include "queryfile_support.h"
#include "testkit/testkit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds a line end in the middle and no ";" at its end. The writer adds the ";" and the reader
// takes it off again, so the same constant serves both as what is saved and as what must come
// back.
const char kNewStatement[] = "SELECT id, name\r\nFROM qbe_rows WHERE qty > :lowest";

// The one entry behind the golden file new_one_parameter.jxf: type code 4, then name, prompt,
// default and format in the order the layout puts them between quotes. The write test saves it and
// the read test expects it, so a change here needs a new golden file.
std::string oneParameter() { return block({entry(4, "lowest", "Lowest quantity", "3", "0")}); }

// The old path is null in this test, so there are no sections to carry over and the writer puts
// out its own empty ones. The header argument goes both ways: 0xFFFFFFFF says that no length is
// known, and after a save it holds the length of the new file's header part.
TEST(QueryFile, NewFileWithOneParameterMatchesTheGoldenFile) {
  ThreadErrors errors;
  testkit::TestDataDir dir("qf-new");
  // Without an extension the path gets ".JXF".
  uint32_t header = 0xFFFFFFFFu;
  ASSERT_EQ(sqlWriteQueryFile(kNewStatement, nullptr, &header, dir.File("made").c_str(), "OrvanelTest",
                              oneParameter().data()),
            0)
      << errors.lastText();
  const std::string want = golden("new_one_parameter.jxf");
  // Stops the test when the golden file could not be read, so that this does not show up as a
  // difference in the written bytes.
  ASSERT_NE(want, "<no file>");
  EXPECT_EQ(fileBytes(dir.File("made.JXF")), want);
  // The length handed back is the offset of "[PAGE_LAYOUT]", that is, the header line plus the
  // statement with its ";" and line end. A later save over the same file takes this number to know
  // where the kept text starts.
  EXPECT_EQ(header, want.find("[PAGE_LAYOUT]"));
  EXPECT_EQ(leftovers(dir.Path()), 0);

  // Without parameters: no clear line; a null block is the same as an empty one.
  for (const char* params : {static_cast<const char*>(nullptr), ""}) {
    // The header variable still holds the length from the save before. With a null old path
    // nothing is copied, and the expected bytes are the bare layout: four section lines with a
    // blank line between them.
    ASSERT_EQ(sqlWriteQueryFile("SELECT 1", nullptr, &header, dir.File("bare.jxf").c_str(), "S", params), 0);
    EXPECT_EQ(fileBytes(dir.File("bare.jxf")),
              "J+X 5.0.4 for S\r\nSELECT 1;\r\n[PAGE_LAYOUT]\r\n\r\n[PARAMETERS]\r\n\r\n[DEFINITION]\r\n\r\n"
              "[USER COMMANDS]\r\n");
  }
}

// Type codes of 10 and more are written as the characters after '9'; a 0 type ends the
// block, so what follows it is not written.
TEST(QueryFile, TypeCodesOfTenAndMore) {
  ThreadErrors errors;
  testkit::TestDataDir dir("qf-types");
  const std::string path = dir.File("types.jxf");
  const std::string params = block({entry(10, "ten", "", "", ""), entry(207, "most", "", "", "")});
  uint32_t header = 0;
  ASSERT_EQ(sqlWriteQueryFile("SELECT 1", nullptr, &header, path.c_str(), "S", (params + "\x05x").data()), 0)
      << errors.lastText();
  const std::string bytes = fileBytes(path);
  // A type is one character, the code added to '0' (48): 10 gives 58, which is ':', and 207 gives
  // 255, which is \xFF. That makes 207 the highest code one byte can hold. The blank line and "["
  // at the end of the searched text show that no third item was written.
  EXPECT_NE(
      bytes.find(
          "PARAMETER.ITEM ('ten', '', '', '', :)\r\nPARAMETER.ITEM ('most', '', '', '', \xFF)\r\n\r\n["),
      std::string::npos)
      << bytes;
  // The round trip compares with params alone, without the bytes added behind its end for the
  // save, so the count is 2.
  QueryFileRead r(path);
  EXPECT_EQ(r.parameters, params);
  EXPECT_EQ(r.count, 2);
}

TEST(QueryFile, ReadingTheGoldenFileBack) {
  ThreadErrors errors;
  QueryFileRead r(std::string(QUERYFILE_DATA) + "/new_one_parameter");  // ".JXF" added
  ASSERT_EQ(r.status, 0) << errors.lastText();
  // The golden file has a ";" after the statement. The reader drops that last one, which makes the
  // text equal to what was given to the writer.
  EXPECT_EQ(r.statement, kNewStatement);
  EXPECT_EQ(r.source, "OrvanelTest");
  EXPECT_EQ(r.parameters, oneParameter());
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.headerLength, golden("new_one_parameter.jxf").find("[PAGE_LAYOUT]"));
}

// What a save of statement and params over the foreign golden file gives: its page-layout
// lines (the blank in front of "[PARAMETERS]" dropped) and everything from "[DEFINITION]".
std::string savedOverForeign(const std::string& old, const char* statement, const std::string& params) {
  // Both section marks are looked up together with the line end and blank line before them. Adding
  // 2 steps over the line end of the last layout line and leaves the blank line out; adding 4
  // lands on "[DEFINITION]" itself. The return expression then puts one blank line back before
  // each section, so each line in params must end with its own "\r\n". The result has a clear line
  // even for empty params.
  const size_t layout = old.find("[PAGE_LAYOUT]");
  const size_t parameters = old.find("\r\n\r\n[PARAMETERS]") + 2;
  const size_t definition = old.find("\r\n\r\n[DEFINITION]") + 4;
  return "J+X 5.0.4 for Sales\r\n" + std::string(statement) + ";\r\n" +
         old.substr(layout, parameters - layout) + "\r\n[PARAMETERS]\r\nPARAMETER.CLEAR ()\r\n" + params +
         "\r\n" + old.substr(definition);
}

// Follows the way of an editor: read, change, save with the header length the read gave, and save
// again with the length the first save gave. The old path and the new path are the same, so the
// writer has to take the foreign sections out of the file it is replacing.
TEST(QueryFile, SavingOverTheSameFileKeepsTheForeignSections) {
  ThreadErrors errors;
  testkit::TestDataDir dir("qf-same");
  const std::string old = golden("foreign_sections.jxf");
  const std::string path = dir.File("orders.jxf");
  putFile(path, old);
  QueryFileRead r(path);
  ASSERT_EQ(r.status, 0) << errors.lastText();
  EXPECT_EQ(r.statement, "SELECT * FROM orders");
  EXPECT_EQ(r.source, "Sales");
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(r.parameters, block({entry(2, "region", "Which region?", "North", ""),
                                 entry(8, "since", "From when?", "", "yyyy-mm-dd")}));

  uint32_t header = r.headerLength;
  const std::string params = block({entry(5, "top", "How many?", "10", "#0")});
  ASSERT_EQ(sqlWriteQueryFile("SELECT TOP 5 * FROM orders", path.c_str(), &header, path.c_str(), "Sales",
                              params.data()),
            0)
      << errors.lastText();
  // The two parameters of the old file are replaced by the single new one, not merged with it.
  // Only the page layout and the text from "[DEFINITION]" on come from the old bytes.
  const std::string want = savedOverForeign(old, "SELECT TOP 5 * FROM orders",
                                            "PARAMETER.ITEM ('top', 'How many?', '10', '#0', 5)\r\n");
  EXPECT_EQ(fileBytes(path), want);
  // The new statement is longer than the old one, so "[PAGE_LAYOUT]" has moved. The number has to
  // follow, or the next save would start copying in the middle of the statement.
  EXPECT_EQ(header, want.find("[PAGE_LAYOUT]"));
  EXPECT_EQ(leftovers(dir.Path()), 0);

  // A second save from the new header length gives the same bytes again.
  ASSERT_EQ(sqlWriteQueryFile("SELECT TOP 5 * FROM orders", path.c_str(), &header, path.c_str(), "Sales",
                              params.data()),
            0);
  EXPECT_EQ(fileBytes(path), want);
  QueryFileRead again(path);
  EXPECT_EQ(again.parameters, params);

  // Without a known header length the page layout is found by its line.
  header = 0xFFFFFFFFu;
  ASSERT_EQ(sqlWriteQueryFile("SELECT TOP 5 * FROM orders", path.c_str(), &header, path.c_str(), "Sales",
                              params.data()),
            0);
  EXPECT_EQ(fileBytes(path), want);
}

TEST(QueryFile, SavingUnderAnotherNameCopiesTheSectionsAndLeavesTheOldFile) {
  ThreadErrors errors;
  testkit::TestDataDir dir("qf-other");
  const std::string old = golden("foreign_sections.jxf");
  const std::string from = dir.File("orders.jxf"), to = dir.File("copy.jxf");
  putFile(from, old);
  putFile(to, "an older file of that name, replaced whole");
  // The length is worked out from the bytes here without a read first; the writer needs only the
  // number and the old path.
  uint32_t header = static_cast<uint32_t>(old.find("[PAGE_LAYOUT]"));
  ASSERT_EQ(sqlWriteQueryFile("SELECT 2", from.c_str(), &header, to.c_str(), "Sales", nullptr), 0)
      << errors.lastText();
  EXPECT_EQ(fileBytes(from), old);
  // The helper puts in a clear line, which the writer leaves out when there are no parameters. The
  // expected text is therefore joined from the part up to "[PARAMETERS]" with its line end and the
  // part from the blank line before "[DEFINITION]"; the 2 steps over the line end of the cut clear
  // line.
  const std::string want = savedOverForeign(old, "SELECT 2", "");
  EXPECT_EQ(fileBytes(to),
            want.substr(0, want.find("PARAMETER.CLEAR")) + want.substr(want.find("\r\n\r\n[DEF") + 2));
}

// "[PARAMETERS]" directly under "[PAGE_LAYOUT]" is page-layout text to the writer too.
TEST(QueryFile, AHeaderNotAfterABlankLineIsCopiedAsPageLayout) {
  ThreadErrors errors;
  testkit::TestDataDir dir("qf-layout");
  const std::string path = dir.File("odd.jxf");
  // No blank line stands between the two section lines, so the reader does not take the second as
  // the start of the parameters, and the item below it is not counted.
  const std::string layout = "[PAGE_LAYOUT]\r\n[PARAMETERS]\r\nPARAMETER.ITEM ('n', 'p', 'd', 'f', 3)\r\n";
  putFile(path, "J+X 5.0.4 for S\r\nSELECT 1;\r\n" + layout);
  QueryFileRead r(path);
  ASSERT_EQ(r.status, 0) << errors.lastText();
  EXPECT_EQ(r.count, 0);
  // The length is 28 here: 17 bytes for the header line and 11 for "SELECT 1;", line ends
  // included. What follows, the odd item with it, is copied as page layout, and a proper
  // "[PARAMETERS]" section after a blank line is put behind it.
  uint32_t header = r.headerLength;
  const std::string params = block({entry(1, "a", "", "", "")});
  ASSERT_EQ(sqlWriteQueryFile("SELECT 2", path.c_str(), &header, path.c_str(), "S", params.data()), 0)
      << errors.lastText();
  EXPECT_EQ(fileBytes(path),
            "J+X 5.0.4 for S\r\nSELECT 2;\r\n" + layout +
                "\r\n[PARAMETERS]\r\nPARAMETER.CLEAR ()\r\nPARAMETER.ITEM ('a', '', '', '', 1)\r\n\r\n");
  // The file now has two "[PARAMETERS]" lines. Only the second comes after a blank line, so the
  // new parameter is found and the copied item 'n' is still passed over.
  QueryFileRead again(path);
  EXPECT_EQ(again.parameters, params);
  EXPECT_EQ(again.count, 1);
}

// One row of the reader table: the bytes of a file and what a read must hand out. A failing row
// can still expect a source or parameters, since the reader may have found them before it gave up.
struct ReadCase {
  const char* what;
  std::string file;  // the bytes, or "golden:<name>"
  JxStatus status;
  const char* statement;  // null: stays null
  const char* source;
  std::string parameters;  // "" : no block handed out
  uint16_t count;
  int32_t headerLength;  // -1: not checked
  const char* message;   // of a failure
};

// Goes behind a statement line and ends right after the "[PARAMETERS]" line, so a case can append
// its item lines directly. The blank line in the middle is what makes the second section count.
const char kTail[] = "[PAGE_LAYOUT]\r\n\r\n[PARAMETERS]\r\n";

// Each row is written to a file, read and compared. Bad parameter lines are no failure: the list
// ends there, the entries before them stay and the status is 0. Status 1 is for a header line
// without "J+X" or "FOR", and in the "FOR" row the parameters are handed out all the same.
TEST(QueryFile, ReaderCases) {
  const std::string item = "PARAMETER.ITEM ('n', 'p', 'd', 'f', 3)\r\n";
  const std::string longLine(3000, 'x');
  // The header lengths can be counted by hand. In the first row 17 bytes of header line, 14 for
  // "SELECT a" with its three line ends, 9 for "FROM t;" and 2 for one blank line make 42; the
  // second blank line is not in it. Texts in an item end at "'," and not at a lone quote, so
  // "it''s" keeps both quotes and ''' gives one. Strings with zero bytes carry an explicit length
  // (26 and 9), as they would otherwise stop at the first zero.
  const std::vector<ReadCase> cases = {
      {"blank lines held back",
       "J+X 5.0.4 for S\r\nSELECT a\r\n\r\n\r\nFROM t;\r\n\r\n\r\n" + std::string(kTail), 0,
       "SELECT a\r\n\r\n\r\nFROM t", "S", block({}), 0, 42, nullptr},
      {"a header not after a blank line is an ordinary line",
       "J+X 5.0.4 for S\r\nSELECT 1;\r\n[PAGE_LAYOUT]\r\n[PARAMETERS]\r\n" + item, 0, "SELECT 1", "S",
       block({}), 0, 28, nullptr},
      {"blank lines between items skipped; a [DEFINITION] after a blank line ends them",
       "J+X 5.0.4 for S\r\nSELECT 1;\r\n" + std::string(kTail) + item + "\r\n\r\n" + item + "\r\n" +
           "[DEFINITION]\r\n" + item,
       0, "SELECT 1", "S", block({entry(3, "n", "p", "d", "f"), entry(3, "n", "p", "d", "f")}), 2, 28,
       nullptr},
      {"line feeds only", "golden:line_feeds_only.jxf", 0,
       "SELECT 1\nFROM t;\n[PAGE_LAYOUT]\n\n[PARAMETERS]\nPARAMETER.ITEM ('a', 'b', 'c', 'd', 2)", "Src",
       block({}), 0, 102, nullptr},
      {"the older OEM header converted", "golden:older_oem.jxf", 0,
       "SELECT name FROM kunden WHERE ort = 'M\xFCnchen' AND note = 'B\xE4r'",
       "K\xFC"
       "che",
       block({}), 0, 80, nullptr},
      {"J&X", "J&X 4.1 for Old\r\nSELECT 1;\r\n" + std::string(kTail), 0, "SELECT 1", "Old", block({}), 0, -1,
       nullptr},
      {"type codes of 10 and more",
       "J+X 5.0.4 for S\r\nSELECT 1;\r\n" + std::string(kTail) + "PARAMETER.ITEM ('a', '', '', '', :)\r\n" +
           "PARAMETER.ITEM ('b', '', '', '', \xFF)\r\n",
       0, "SELECT 1", "S", block({entry(10, "a", "", "", ""), entry(207, "b", "", "", "")}), 2, -1, nullptr},
      {"a statement without ';' keeps its last character",
       "J+X 5.0.4 for S\r\nSELECT 12\r\n" + std::string(kTail), 0, "SELECT 12", "S", block({}), 0, -1,
       nullptr},
      {"texts with quotes and the command word as it comes",
       "J+X 5.0.4 for S\r\nSELECT 1;\r\n" + std::string(kTail) +
           "ANY WORD ('it''s', 'a, b', '(x)', ''', 6)\r\n",
       0, "SELECT 1", "S", block({entry(6, "it''s", "a, b", "(x)", "'")}), 1, -1, nullptr},
      {"a parameter line without its \"',\" ends the list",
       "J+X 5.0.4 for S\r\nSELECT 1;\r\n" + std::string(kTail) + item +
           "PARAMETER.ITEM ('n', 'p', 'd' 'f', 3)\r\n" + item,
       0, "SELECT 1", "S", block({entry(3, "n", "p", "d", "f")}), 1, -1, nullptr},
      {"a type character out of range ends the list",
       "J+X 5.0.4 for S\r\nSELECT 1;\r\n" + std::string(kTail) + item +
           "PARAMETER.ITEM ('n', 'p', 'd', 'f', 0)\r\n",
       0, "SELECT 1", "S", block({entry(3, "n", "p", "d", "f")}), 1, -1, nullptr},
      {"a type character missing at the end of the line",
       "J+X 5.0.4 for S\r\nSELECT 1;\r\n" + std::string(kTail) + "PARAMETER.ITEM ('n', 'p', 'd', 'f', ", 0,
       "SELECT 1", "S", block({}), 0, -1, nullptr},
      {"a line without '(' ends the list",
       "J+X 5.0.4 for S\r\nSELECT 1;\r\n" + std::string(kTail) + "junk\r\n" + item, 0, "SELECT 1", "S",
       block({}), 0, -1, nullptr},
      {"a zero byte in a text ends the list",
       "J+X 5.0.4 for S\r\nSELECT 1;\r\n" + std::string(kTail) +
           std::string("P ('a\0b', '', '', '', 1)\r\n", 26),
       0, "SELECT 1", "S", block({}), 0, -1, nullptr},
      {"a line longer than the buffer", "J+X 5.0.4 for S\r\nSELECT '" + longLine + "';\r\n" + kTail, 0,
       nullptr, "S", block({}), 0, -1, nullptr},
      {"no line end at all", "J+X 5.0.4 for S SELECT 1;", 0, "SELECT 1", "S", block({}), 0, 25, nullptr},
      {"an empty file", "", 1, nullptr, nullptr, block({}), 0, 0, "Missing keyword: 'J+X'"},
      {"no J+X", "X+J 5.0.4 for S\r\nSELECT 1;\r\n", 1, nullptr, nullptr, block({}), 0, -1,
       "Missing keyword: 'J+X'"},
      {"J without X", "J+Y 5.0.4 for S\r\nSELECT 1;\r\n", 1, nullptr, nullptr, block({}), 0, -1,
       "Missing keyword: 'J+X'"},
      {"no FOR, parameters handed out", "J+X 5.0.4 from S\r\nSELECT 1;\r\n" + std::string(kTail) + item, 1,
       nullptr, nullptr, block({entry(3, "n", "p", "d", "f")}), 1, -1, "Missing keyword: 'FOR'"},
      {"binary bytes", std::string("\x00\x01\xFF\r\n\x00J+X", 9), 1, nullptr, nullptr, block({}), 0, -1,
       "Missing keyword: 'J+X'"},
  };
  testkit::TestDataDir dir("qf-read");
  for (const ReadCase& c : cases) {
    ThreadErrors errors;
    std::string path = dir.File("case.jxf");
    // "golden:" is 7 characters long, and what follows is the name of a file that is read where it
    // lies. Other rows give their bytes directly, written over the same case.jxf each time.
    if (c.file.compare(0, 7, "golden:") == 0)
      path = std::string(QUERYFILE_DATA) + "/" + c.file.substr(7);
    else
      putFile(path, c.file);
    QueryFileRead r(path);
    // A wrong status ends the whole test, since the other fields would then be compared with the
    // results of a different outcome.
    ASSERT_EQ(r.status, c.status) << c.what << ": " << errors.lastText();
    // A null statement is checked only in rows that fail. The row with the 3000-character line
    // succeeds with null here, which means that its text is not compared in the table; it gets its
    // own check after the loop.
    if (c.statement) {
      EXPECT_EQ(r.statement, c.statement) << c.what;
    } else if (c.status) {
      EXPECT_TRUE(r.statementNull) << c.what;
    }
    if (c.source) {
      EXPECT_EQ(r.source, c.source) << c.what;
    } else {
      EXPECT_TRUE(r.sourceNull) << c.what;
    }
    // Compared in failing rows too, because the row without "FOR" expects status 1 together with
    // one entry.
    EXPECT_EQ(r.parameters, c.parameters) << c.what;
    EXPECT_EQ(r.count, c.count) << c.what;
    if (c.headerLength >= 0) {
      EXPECT_EQ(r.headerLength, static_cast<uint32_t>(c.headerLength)) << c.what;
    }
    if (c.message) {
      EXPECT_EQ(errors.lastText(), c.message) << c.what;
    }
  }

  // The long line comes whole into the statement.
  ThreadErrors errors;
  putFile(dir.File("long.jxf"), "J+X 5.0.4 for S\r\nSELECT '" + longLine + "';\r\n" + kTail);
  EXPECT_EQ(QueryFileRead(dir.File("long.jxf")).statement, "SELECT '" + longLine + "'");
  // A file that is not there.
  QueryFileRead missing(dir.File("absent.jxf"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.statementNull && missing.sourceNull && missing.blockNull);
  EXPECT_EQ(missing.count, 0);
  EXPECT_FALSE(errors.lastText().empty());
}

TEST(QueryFile, ParameterTextsTheLayoutCannotHoldAreRefused) {
  testkit::TestDataDir dir("qf-refuse");
  const std::string path = dir.File("kept.jxf");
  const std::string old = golden("foreign_sections.jxf");
  // The cases put an unfit text into prompt, name, default and format in turn, and the last has a
  // type too high: 208 plus 48 is 256, one more than a byte holds. The first has a good parameter
  // before the bad one, to show that one unfit entry stops the whole save.
  struct Case {
    std::string params;
    const char* message;
  } cases[] = {
      {block({entry(2, "ok", "", "", ""), entry(2, "region", "Where', or not?", "", "")}),
       "The parameter 'region' cannot be saved in a query file: its prompt holds a line end or a quote "
       "followed by "
       "a comma."},
      {block({entry(2, "two\r\nlines", "", "", "")}),
       "The parameter 'two\r\nlines' cannot be saved in a query file: its name holds a line end or a quote "
       "followed "
       "by a comma."},
      {block({entry(2, "d", "", "a\nb", "")}),
       "The parameter 'd' cannot be saved in a query file: its default holds a line end or a quote followed "
       "by a "
       "comma."},
      {block({entry(2, "f", "", "", "0',0")}),
       "The parameter 'f' cannot be saved in a query file: its format holds a line end or a quote followed "
       "by a "
       "comma."},
      {block({entry(208, "t", "", "", "")}),
       "The parameter 't' cannot be saved in a query file: its type 208 is outside 1 to 207."},
  };
  for (const Case& c : cases) {
    ThreadErrors errors;
    // Puts the old file back for each case, so that the comparison below does not depend on the
    // case before.
    putFile(path, old);
    uint32_t header = static_cast<uint32_t>(old.find("[PAGE_LAYOUT]"));
    EXPECT_EQ(sqlWriteQueryFile("SELECT 1", path.c_str(), &header, path.c_str(), "S", c.params.data()), 1);
    EXPECT_EQ(errors.lastText(), c.message);
    // A refused save leaves the caller's header length as it was, so it still fits the file on
    // disk and the save can be tried again with other parameters.
    EXPECT_EQ(header, old.find("[PAGE_LAYOUT]"));
    EXPECT_EQ(fileBytes(path), old);
    EXPECT_EQ(leftovers(dir.Path()), 0);
  }
}

// The source is the rest of the header line: blanks, "-" and an empty name come back as
// they were written, and the statement after them whole. A name with a line end is
// refused by name and the old file kept.
TEST(QueryFile, SourceNamesRoundTrip) {
  testkit::TestDataDir dir("qf-source");
  const std::string path = dir.File("source.jxf");
  const std::string params = block({entry(5, "top", "How many?", "10", "#0")});
  for (const char* source : {"Sales Data", "a-b", "", "-", "  two  blanks"}) {
    SCOPED_TRACE(std::string("'") + source + "'");
    ThreadErrors errors;
    uint32_t header = 0;
    ASSERT_EQ(
        sqlWriteQueryFile("SELECT id FROM orders", nullptr, &header, path.c_str(), source, params.data()), 0)
        << errors.lastText();
    QueryFileRead r(path);
    ASSERT_EQ(r.status, 0) << errors.lastText();
    std::string expected = source;
    // Blanks around the name are lost on reading, those inside it stay: "  two  blanks" comes back
    // as "two  blanks". For the empty name find_first_not_of gives npos, and the erase then covers
    // the full size.
    expected.erase(0, expected.find_first_not_of(' ') == std::string::npos ? expected.size()
                                                                           : expected.find_first_not_of(' '));
    // When nothing but blanks was there, find_last_not_of gives npos; adding 1 wraps it to 0 and
    // the erase clears the string, so the empty name needs no case of its own.
    expected.erase(expected.find_last_not_of(' ') + 1);
    EXPECT_EQ(r.source, expected);
    EXPECT_EQ(r.statement, "SELECT id FROM orders");
    EXPECT_EQ(r.count, 1);
  }
  ThreadErrors errors;
  // The file as the last name of the loop left it. The refused save below must keep exactly these
  // bytes.
  const std::string old = fileBytes(path);
  uint32_t header = 0;
  EXPECT_EQ(sqlWriteQueryFile("SELECT 2", path.c_str(), &header, path.c_str(), "two\nlines", params.data()),
            1);
  EXPECT_EQ(errors.lastText(),
            "The source name 'two\nlines' cannot be saved in a query file: it holds a line end.");
  EXPECT_EQ(fileBytes(path), old);
  EXPECT_EQ(leftovers(dir.Path()), 0);
}

// Lets file step 1 fail, then step 2 and so on, until a save comes through because it has fewer
// steps than the number set. The count of steps is thus not written down here, and a writer with
// more or fewer steps is still covered from end to end.
TEST(QueryFile, AFailureAtAnyFileStepLeavesTheOldFile) {
  testkit::TestDataDir dir("qf-fault");
  const std::string old = golden("foreign_sections.jxf");
  const std::string path = dir.File("orders.jxf"), fresh = dir.File("fresh.jxf");
  const std::string params = block({entry(5, "top", "How many?", "10", "#0")});
  uint32_t step = 1;
  for (;; ++step) {
    ThreadErrors errors;
    putFile(path, old);
    uint32_t header = static_cast<uint32_t>(old.find("[PAGE_LAYOUT]"));
    sqlSetQueryFileFault(step);
    const JxStatus st = sqlWriteQueryFile("SELECT TOP 5 * FROM orders", path.c_str(), &header, path.c_str(),
                                          "Sales", params.data());
    const uint32_t taken = sqlQueryFileSteps();
    sqlSetQueryFileFault(0);
    if (st == 0) {
      // Success means the fault was not reached. If a save took 20 steps, the turns 1 to 20 would
      // fail and turn 21 would succeed with 20 steps taken.
      EXPECT_LT(taken, step);
      break;
    }
    // The count stops at the step that failed: no further counted file step may follow it.
    EXPECT_EQ(taken, step);
    EXPECT_FALSE(errors.lastText().empty()) << step;
    EXPECT_EQ(fileBytes(path), old) << step;
    EXPECT_EQ(header, old.find("[PAGE_LAYOUT]")) << step;
    EXPECT_EQ(leftovers(dir.Path()), 0) << step;
    // A new file that fails is not made at all.
    sqlSetQueryFileFault(step);
    // The second save of the turn goes to a name that does not exist yet and gives no known header
    // length, so the writer also has to look for the page layout by its line.
    uint32_t none = 0xFFFFFFFFu;
    sqlWriteQueryFile("SELECT TOP 5 * FROM orders", path.c_str(), &none, fresh.c_str(), "Sales",
                      params.data());
    sqlSetQueryFileFault(0);
    // The status of this save is not looked at; what counts is that no file of that name is there
    // afterwards.
    EXPECT_EQ(GetFileAttributesA(fresh.c_str()), INVALID_FILE_ATTRIBUTES) << step;
    // Removes a file that should not have been there, so that one failed expectation does not
    // spoil the turns after it.
    DeleteFileA(fresh.c_str());
    // Ends the loop if the save does not succeed by step 100, where it would otherwise run on.
    ASSERT_LT(step, 100u);
  }
  // Each line of the new file is one write (a line feed flushes the output), the long
  // ones two, and the replace one more.
  EXPECT_GT(step, 15u);
  // The loop was left right after the successful save, so the file now has the new content, the
  // foreign sections included.
  EXPECT_EQ(fileBytes(path), savedOverForeign(old, "SELECT TOP 5 * FROM orders",
                                              "PARAMETER.ITEM ('top', 'How many?', '10', '#0', 5)\r\n"));
}

// The old path is the long name and the new path the short one. The two strings differ but mean
// one file, and the save has to work as it does with equal paths.
TEST(QueryFile, TheSameFileThroughItsShortName) {
  ThreadErrors errors;
  testkit::TestDataDir dir("qf-short");
  const std::string old = golden("foreign_sections.jxf");
  const std::string longName = dir.File("orders of the north region.jxf");
  putFile(longName, old);
  char shortName[MAX_PATH] = {};
  ASSERT_GT(GetShortPathNameA(longName.c_str(), shortName, sizeof shortName), 0u);
  // Without short names on the volume the call gives the long path back. Both paths would then be
  // the same string and the test would show nothing, so it is skipped before the file is saved.
  if (_stricmp(shortName, longName.c_str()) == 0) GTEST_SKIP() << "no short names on this file system";
  QueryFileRead r(longName);
  ASSERT_EQ(r.status, 0) << errors.lastText();
  uint32_t header = r.headerLength;
  const std::string params = block({entry(5, "top", "How many?", "10", "#0")});
  ASSERT_EQ(sqlWriteQueryFile("SELECT TOP 5 * FROM orders", longName.c_str(), &header, shortName, "Sales",
                              params.data()),
            0)
      << errors.lastText();
  // Read through the long name on purpose: the replaced file must still be found under it with the
  // new content, and not only under the short name used for the save.
  EXPECT_EQ(fileBytes(longName), savedOverForeign(old, "SELECT TOP 5 * FROM orders",
                                                  "PARAMETER.ITEM ('top', 'How many?', '10', '#0', 5)\r\n"));
  EXPECT_EQ(leftovers(dir.Path()), 0);
}

}  // namespace
